// "CameraMove x y z pitch yaw roll": places the active camera (angles in degrees).
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "camera/CameraManager.h"

#include <istream>

namespace
{
class RenderSceneCameraMove : public RenderScene
{
public:
    static constexpr const char* Keyword = "CameraMove";

    // Has no guard against a second activation: each lap of a loop puts the camera back at this
    // place, which undoes any movement since.
    bool activate(CameraManager* cameraManager, RenderManager*) override
    {
        cameraManager->setCameraPositionAndRotation(mPosition, mRotation);
        return true;
    }

    // The step creates nothing in the scene, and the camera stays where it was put.
    void freeResources(CameraManager*, RenderManager*) override {}

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        // The order is position, then rotation: "0 -5 3 60 0 0" places the camera at (0, -5, 3)
        // with a pitch of 60 degrees and no yaw or roll.
        return static_cast<bool>(is >> mPosition.x >> mPosition.y >> mPosition.z >> mRotation.x >> mRotation.y
                                 >> mRotation.z);
    }

private:
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    //! Pitch, yaw, roll.
    Ogre::Vector3 mRotation = Ogre::Vector3::ZERO;
};

using RenderSceneCameraMoveFactory = RenderSceneFactoryOf<RenderSceneCameraMove>;
const RenderSceneRegistration<RenderSceneCameraMoveFactory> registration;
} // namespace

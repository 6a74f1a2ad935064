// "PosEntity entityName x y z directionX Y Z": places the entity's node and turns it to face
// the direction.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
// A one-shot step: activate does all the work and reports the step as finished in every case, so
// there is no update override.
class RenderScenePosEntity : public RenderScene
{
public:
    static constexpr const char* Keyword = "PosEntity";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        // The node is looked up anew at each activation, so the step can run again after
        // freeResources has dropped the pointer. An unknown entity is skipped and does not hold up
        // the script.
        mNode = renderManager->getMenuEntityNode(mEntityName);
        if (mNode != nullptr)
        {
            RenderManager::setNodePosition(mNode, mPosition);
            RenderManager::rotateNodeToward(mNode, mDirection);
        }
        return true;
    }

    void freeResources(CameraManager*, RenderManager*) override { mNode = nullptr; }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        // All seven values are required. "Knight 1 2 0 0 -1 0" places Knight at (1, 2, 0) facing
        // (0, -1, 0).
        return static_cast<bool>(is >> mEntityName >> mPosition.x >> mPosition.y >> mPosition.z >> mDirection.x
                                 >> mDirection.y >> mDirection.z);
    }

private:
    std::string mEntityName;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 mDirection = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mNode = nullptr;
};

using RenderSceneSetAnimationFactory = RenderSceneFactoryOf<RenderScenePosEntity>;
const RenderSceneRegistration<RenderSceneSetAnimationFactory> registration;
} // namespace

// "AddEntity entityName meshName x y z": puts an entity of the mesh into the menu scene.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
class RenderSceneAddEntity : public RenderScene
{
public:
    static constexpr const char* Keyword = "AddEntity";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        // A second activation (a loop's next lap) keeps the entity it has.
        if (mEntity == nullptr)
            mEntity = renderManager->addMenuEntity(mMeshName, mEntityName, mPosition);
        return true;
    }

    void freeResources(CameraManager*, RenderManager* renderManager) override
    {
        if (mEntity == nullptr)
            return;
        renderManager->removeMenuEntity(mEntity);
        mEntity = nullptr;
    }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        return static_cast<bool>(is >> mEntityName >> mMeshName >> mPosition.x >> mPosition.y >> mPosition.z);
    }

private:
    std::string mEntityName;
    std::string mMeshName;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::Entity* mEntity = nullptr;
};

using RenderSceneAddEntityFactory = RenderSceneFactoryOf<RenderSceneAddEntity>;
const RenderSceneRegistration<RenderSceneAddEntityFactory> registration;
} // namespace

// "AddParticleEffect entityName particleScript": a particle system on the entity's node.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"
#include <istream>

namespace
{
class RenderSceneAddParticleEffect : public RenderScene
{
public:
    static constexpr const char* Keyword = "AddParticleEffect";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        // A loop's next lap activates the step again; the system it already has is kept, so laps
        // do not pile up effects.
        if (mParticleSystem != nullptr)
            return true;
        mNode = renderManager->getMenuEntityNode(mEntityName);
        // The name is taken even when the entity has no node, so such an attempt still uses up a
        // number.
        const std::string name = makeParticleSystemName(mEntityName, mScript);
        if (mNode != nullptr)
            mParticleSystem = renderManager->addMenuParticleEffect(mNode, name, mScript);
        // Finishes at once with or without a system, so a missing entity does not hold up the
        // group; a later activation looks for the node again.
        return true;
    }

    void freeResources(CameraManager*, RenderManager* renderManager) override
    {
        if (mParticleSystem == nullptr)
            return;
        // The node is the one found at activation. It is set whenever a system exists, so the
        // check above covers both pointers.
        renderManager->removeMenuParticleEffect(mNode, mParticleSystem);
        mParticleSystem = nullptr;
        mNode = nullptr;
    }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override { return static_cast<bool>(is >> mEntityName >> mScript); }

private:
    std::string mEntityName;
    std::string mScript;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::ParticleSystem* mParticleSystem = nullptr;
};

using RenderSceneAddParticleEffectFactory = RenderSceneFactoryOf<RenderSceneAddParticleEffect>;
const RenderSceneRegistration<RenderSceneAddParticleEffectFactory> registration;
} // namespace

// "AddParticleEffectBone entityName particleScript boneName": a particle system on a bone of
// the entity's skeleton.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"
#include <istream>

namespace
{
class RenderSceneAddParticleEffectBone : public RenderScene
{
public:
    static constexpr const char* Keyword = "AddParticleEffectBone";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        // Keeps the system of an earlier activation. If that one produced none, the step tries
        // again here, under a new name.
        if (mParticleSystem != nullptr)
            return true;
        const std::string name = makeParticleSystemName(mEntityName, mScript);
        // No node is looked up or kept: the render manager gets the entity's and the bone's names,
        // so the entity step must come earlier in the script for its skeleton to be there.
        mParticleSystem = renderManager->addMenuParticleEffectBone(mEntityName, mBoneName, name, mScript);
        return true;
    }

    void freeResources(CameraManager*, RenderManager* renderManager) override
    {
        if (mParticleSystem == nullptr)
            return;
        // Removal goes by the entity's name, without the bone. Clearing the pointer afterwards
        // lets the next activation build a new system.
        renderManager->removeMenuParticleEffectBone(mEntityName, mParticleSystem);
        mParticleSystem = nullptr;
    }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        // The script line names the particle script before the bone, while the render manager's
        // call takes the bone first.
        return static_cast<bool>(is >> mEntityName >> mScript >> mBoneName);
    }

private:
    std::string mEntityName;
    std::string mScript;
    std::string mBoneName;
    Ogre::ParticleSystem* mParticleSystem = nullptr;
};

using RenderSceneAddParticleEffectBoneFactory = RenderSceneFactoryOf<RenderSceneAddParticleEffectBone>;
const RenderSceneRegistration<RenderSceneAddParticleEffectBoneFactory> registration;
} // namespace

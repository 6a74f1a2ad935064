// "ResizeEntity entityName scale duration": grows or shrinks the entity's node to the
// uniform scale over the duration (at once when it is 0 or less).
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <algorithm>
#include <istream>

namespace
{
class RenderSceneResizeEntity : public RenderScene
{
public:
    static constexpr const char* Keyword = "ResizeEntity";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        mElapsed = 0.0f;
        mNode = renderManager->getMenuEntityNode(mEntityName);
        if (mNode == nullptr)
            return true;
        if (mDuration <= 0.0f)
        {
            RenderManager::setNodeScale(mNode, mTargetScale);
            return true;
        }
        return false;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real dt) override
    {
        if (mNode == nullptr)
            return true;
        mElapsed += dt;
        if (mElapsed >= mDuration)
        {
            RenderManager::setNodeScale(mNode, mTargetScale);
            return true;
        }
        // The share of the remaining change for this frame; at most all of it, so that a
        // long frame near the end never grows past the target.
        const Ogre::Real share = std::min(dt / (mDuration - mElapsed), 1.0f);
        const Ogre::Vector3 current = RenderManager::getNodeScale(mNode);
        RenderManager::setNodeScale(mNode, current + (mTargetScale - current) * share);
        return false;
    }

    void freeResources(CameraManager*, RenderManager*) override
    {
        mNode = nullptr;
        mElapsed = 0.0f;
    }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        Ogre::Real scale = 0.0f;
        if (!(is >> mEntityName >> scale >> mDuration))
            return false;
        mTargetScale = Ogre::Vector3(scale, scale, scale);
        return true;
    }

private:
    std::string mEntityName;
    Ogre::Vector3 mTargetScale = Ogre::Vector3::ZERO;
    Ogre::Real mDuration = 0.0f;
    Ogre::Real mElapsed = 0.0f;
    Ogre::SceneNode* mNode = nullptr;
};

using RenderSceneSetAnimationFactory = RenderSceneFactoryOf<RenderSceneResizeEntity>;
const RenderSceneRegistration<RenderSceneSetAnimationFactory> registration;
} // namespace

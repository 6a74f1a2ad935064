// "AnimationTime entityName animationName duration": loops the animation for a time; a
// negative duration never ends (the group stays here and the animation plays on).
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
class RenderSceneAnimationTime : public RenderScene
{
public:
    static constexpr const char* Keyword = "AnimationTime";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        // An animation that was already running keeps its time position.
        mAnimState = renderManager->setMenuEntityAnimation(mEntityName, mAnimation, true);
        mElapsed = 0.0f;
        return mAnimState == nullptr || mDuration == 0.0f;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real dt) override
    {
        if (mDuration >= 0.0f)
        {
            mElapsed += dt;
            if (mElapsed >= mDuration)
                return true;
        }
        RenderManager::updateMenuAnimation(mAnimState, dt);
        return false;
    }

    void freeResources(CameraManager*, RenderManager*) override
    {
        mElapsed = 0.0f;
        mAnimState = nullptr;
    }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        return static_cast<bool>(is >> mEntityName >> mAnimation >> mDuration);
    }

private:
    std::string mEntityName;
    std::string mAnimation;
    Ogre::Real mDuration = 0.0f;
    Ogre::Real mElapsed = 0.0f;
    Ogre::AnimationState* mAnimState = nullptr;
};

using RenderSceneAnimationFactory = RenderSceneFactoryOf<RenderSceneAnimationTime>;
const RenderSceneRegistration<RenderSceneAnimationFactory> registration;
} // namespace

// "SyncWaitAnimation entityName animationName eventName": loops the animation until a step
// of the scene posts the event after this step was activated.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
// The wait lives in mArmed: activate sets it, a matching event clears it, and the next update sees
// it cleared and ends the step.
class RenderSceneSyncWaitAnimation : public RenderScene
{
public:
    static constexpr const char* Keyword = "SyncWaitAnimation";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        mAnimState = renderManager->setMenuEntityAnimation(mEntityName, mAnimation, true);
        mArmed = true;
        // Without an animation state the step ends here, because update passes the state on
        // without checking it.
        return mAnimState == nullptr;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real dt) override
    {
        if (mArmed)
        {
            RenderManager::updateMenuAnimation(mAnimState, dt);
            return false;
        }
        // The update that notices the event does not advance the animation any more; it only arms
        // the step again and finishes.
        mArmed = true;
        return true;
    }

    void freeResources(CameraManager*, RenderManager*) override { mAnimState = nullptr; }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override
    {
        return static_cast<bool>(is >> mEntityName >> mAnimation >> mEvent);
    }

    // An event may also arrive while the step is not running. It clears the flag then too, but
    // activate sets it again, so such an event is lost.
    void notifySyncPost(const std::string& event) override
    {
        if (event == mEvent)
            mArmed = false;
    }

private:
    std::string mEntityName;
    std::string mAnimation;
    std::string mEvent;
    bool mArmed = true;
    Ogre::AnimationState* mAnimState = nullptr;
};

using RenderSceneAnimationFactory = RenderSceneFactoryOf<RenderSceneSyncWaitAnimation>;
const RenderSceneRegistration<RenderSceneAnimationFactory> registration;
} // namespace

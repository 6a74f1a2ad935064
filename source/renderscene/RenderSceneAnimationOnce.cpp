// "AnimationOnce entityName animationName": plays the animation once from its start and
// finishes at its end.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include "render/RenderManager.h"

#include <istream>

namespace
{
class RenderSceneAnimationOnce : public RenderScene
{
public:
    static constexpr const char* Keyword = "AnimationOnce";

    bool activate(CameraManager*, RenderManager* renderManager) override
    {
        // Asked for anew on each activation, unlike the steps that keep what they made, so the
        // animation plays again on each lap of a loop. The last argument turns looping off.
        mAnimState = renderManager->setMenuEntityAnimation(mEntityName, mAnimation, false);
        // Without an animation state there is nothing to wait for, so the step counts as finished
        // and the group goes on. Hence update runs only with a state that was found.
        return mAnimState == nullptr;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real dt) override
    {
        return RenderManager::updateMenuAnimation(mAnimState, dt);
    }

    //! The animation stays as it is.
    void freeResources(CameraManager*, RenderManager*) override { mAnimState = nullptr; }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override { return static_cast<bool>(is >> mEntityName >> mAnimation); }

private:
    std::string mEntityName;
    std::string mAnimation;
    Ogre::AnimationState* mAnimState = nullptr;
};

using RenderSceneSetAnimationFactory = RenderSceneFactoryOf<RenderSceneAnimationOnce>;
const RenderSceneRegistration<RenderSceneSetAnimationFactory> registration;
} // namespace

// "Wait duration": waits that many seconds; 0 lasts until the next frame, a negative
// duration not at all.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include <istream>

namespace
{
// Counts frame time from activation; the comparison in activate is strict, so a duration of 0
// still goes through one update.
class RenderSceneWait : public RenderScene
{
public:
    static constexpr const char* Keyword = "Wait";

    bool activate(CameraManager*, RenderManager*) override
    {
        mElapsed = 0.0f;
        return mDuration < 0.0f;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real dt) override
    {
        mElapsed += dt;
        // The wait ends on a whole frame: a duration of 1 with frames of 0.4 ends at the third
        // update, at 1.2, and the extra 0.2 is not passed on.
        return mElapsed >= mDuration;
    }

    void freeResources(CameraManager*, RenderManager*) override { mElapsed = 0.0f; }

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override { return static_cast<bool>(is >> mDuration); }

private:
    Ogre::Real mDuration = 0.0f;
    Ogre::Real mElapsed = 0.0f;
};

using RenderSceneWaitFactory = RenderSceneFactoryOf<RenderSceneWait>;
const RenderSceneRegistration<RenderSceneWaitFactory> registration;
} // namespace

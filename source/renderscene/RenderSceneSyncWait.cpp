// "SyncWait eventName": waits until a step of the scene posts the event after this step was
// activated.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include <istream>

namespace
{
class RenderSceneSyncWait : public RenderScene
{
public:
    static constexpr const char* Keyword = "SyncWait";

    bool activate(CameraManager*, RenderManager*) override
    {
        // An event posted before now does not count.
        mArmed = true;
        return false;
    }

    bool update(CameraManager*, RenderManager*, Ogre::Real) override
    {
        if (mArmed)
            return false;
        mArmed = true;
        return true;
    }

    void freeResources(CameraManager*, RenderManager*) override {}

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override { return static_cast<bool>(is >> mEvent); }

    void notifySyncPost(const std::string& event) override
    {
        if (event == mEvent)
            mArmed = false;
    }

private:
    std::string mEvent;
    bool mArmed = true;
};

using RenderSceneSyncWaitFactory = RenderSceneFactoryOf<RenderSceneSyncWait>;
const RenderSceneRegistration<RenderSceneSyncWaitFactory> registration;
} // namespace

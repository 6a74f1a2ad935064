// "SyncPost eventName": posts the event to every step of the scene and goes on at once.
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include <istream>

namespace
{
class RenderSceneSyncPost : public RenderScene
{
public:
    static constexpr const char* Keyword = "SyncPost";

    bool activate(CameraManager*, RenderManager*) override
    {
        syncPost(mEvent);
        return true;
    }

    void freeResources(CameraManager*, RenderManager*) override {}

    std::string getModifierName() const override { return Keyword; }

    bool importFromStream(std::istream& is) override { return static_cast<bool>(is >> mEvent); }

private:
    std::string mEvent;
};

using RenderSceneSyncPostFactory = RenderSceneFactoryOf<RenderSceneSyncPost>;
const RenderSceneRegistration<RenderSceneSyncPostFactory> registration;
} // namespace

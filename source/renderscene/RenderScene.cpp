/*
 * Supplies the defaults for steps that finish on activation, take no parameters or ignore sync
 * events, and names particle systems from one shared counter.
 */
#include "renderscene/RenderScene.h"

#include "utils/Helper.h"

namespace
{
uint32_t particleSystemCounter = 0;
} // namespace

bool RenderScene::update(CameraManager*, RenderManager*, Ogre::Real)
{
    return true;
}

bool RenderScene::importFromStream(std::istream&)
{
    return true;
}

void RenderScene::notifySyncPost(const std::string&)
{
}

void RenderScene::syncPost(const std::string& event)
{
    if (mListener != nullptr)
        mListener->notifySyncPost(event);
}

std::string RenderScene::makeParticleSystemName(const std::string& entityName, const std::string& script)
{
    // With the counter at 4, "Bat" and "Smoke" give "Bat-Smoke4".
    const std::string name = entityName + "-" + script + Helper::toString(particleSystemCounter);
    ++particleSystemCounter;
    return name;
}

#include "renderscene/RenderScene.h"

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

/*
 * Loads the groups of a scene script and hands every reset, update, free and sync call on to them
 * in turn. Until a script has been read the list is empty and those calls do nothing. The menu is
 * also the listener of its groups, so an event raised inside one group comes back through
 * notifySyncPost and reaches that same group as well.
 */
#include "renderscene/RenderSceneMenu.h"

#include "renderscene/RenderSceneGroup.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <sstream>

RenderSceneMenu::RenderSceneMenu() = default;

RenderSceneMenu::~RenderSceneMenu() = default;

void RenderSceneMenu::readSceneMenu(const std::string& fileName)
{
    // The test is on the groups, not on an earlier call: a read that produced no group leaves the
    // list empty, and another read is then accepted.
    if (!mGroups.empty())
    {
        BD_LOG_ERR("Scene already loaded. Cannot read " + fileName);
        return;
    }

    std::stringstream script;
    if (!Helper::readFileToStream(fileName, script, true))
    {
        BD_LOG_ERR("Couldn't read " + fileName);
        return;
    }

    // Text that does not open a group ends the reading (the group reader logs it).
    while (script.good())
    {
        std::unique_ptr<RenderSceneGroup> group = RenderSceneGroup::importFromStream(script);
        if (group == nullptr)
            break;
        // The menu owns its groups, so the plain pointer given here is not needed beyond the
        // menu's life.
        group->setListener(this);
        mGroups.push_back(std::move(group));
    }
}

void RenderSceneMenu::resetMenu(CameraManager* cameraManager, RenderManager* renderManager)
{
    for (std::unique_ptr<RenderSceneGroup>& group : mGroups)
        group->resetGroup(cameraManager, renderManager);
}

void RenderSceneMenu::updateMenu(CameraManager* cameraManager, RenderManager* renderManager, Ogre::Real dt)
{
    for (std::unique_ptr<RenderSceneGroup>& group : mGroups)
        group->update(cameraManager, renderManager, dt);
}

void RenderSceneMenu::freeMenu(CameraManager* cameraManager, RenderManager* renderManager)
{
    for (std::unique_ptr<RenderSceneGroup>& group : mGroups)
        group->freeResources(cameraManager, renderManager);
}

void RenderSceneMenu::notifySyncPost(const std::string& event)
{
    for (std::unique_ptr<RenderSceneGroup>& group : mGroups)
        group->notifySyncPost(event);
}

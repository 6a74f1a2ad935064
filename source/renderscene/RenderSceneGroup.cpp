/*
 * Reads a timeline of steps from the menu script and plays it. The current index drives
 * everything: steps before it have been activated, the one at it is running, and an index equal to
 * the number of steps means the group ran out. update advances the running step and moves the
 * index on, while freeResources walks it back to 0.
 */
#include "renderscene/RenderSceneGroup.h"

#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <locale>
#include <sstream>

namespace
{
const std::string GroupStart = "[RenderSceneGroup]";
const std::string GroupEnd = "[/RenderSceneGroup]";
const std::string RepeatMark = "*Repeat";
} // namespace

RenderSceneGroup::RenderSceneGroup() = default;

RenderSceneGroup::~RenderSceneGroup() = default;

std::unique_ptr<RenderSceneGroup> RenderSceneGroup::importFromStream(std::istream& is)
{
    std::string line;
    if (!Helper::readNextNonBlankLine(is, line))
        return nullptr;
    if (line != GroupStart)
    {
        // The line has already been consumed, so another call on the same stream starts with the
        // one after it.
        BD_LOG_WRN("Expected " + GroupStart + " but got line=" + logText(line));
        return nullptr;
    }

    std::unique_ptr<RenderSceneGroup> group(new RenderSceneGroup());
    while (true)
    {
        if (!Helper::readNextNonBlankLine(is, line))
        {
            BD_LOG_WRN("Couldn't read new line");
            // A script that ends without the closing mark still yields the steps read so far.
            return group;
        }
        if (line == GroupEnd)
            return group;
        if (line == RepeatMark)
        {
            group->mRepeat = true;
            // Counts only the steps kept so far, so a mark after two good lines and a dropped one
            // gives 2, the next step to be added. A later mark replaces an earlier one.
            group->mRepeatIndex = group->getNumSteps();
            continue;
        }

        std::istringstream stepLine(line);
        // Keeps "." as the decimal mark whatever the program's global locale.
        stepLine.imbue(std::locale::classic());
        std::unique_ptr<RenderScene> step = RenderSceneManager::getRenderSceneFromStream(stepLine);
        if (step == nullptr)
        {
            BD_LOG_WRN("Unexpected null scene for line=" + logText(line));
            continue;
        }
        group->mSteps.push_back(std::move(step));
    }
}

void RenderSceneGroup::setListener(RenderSceneListener* listener)
{
    // Reaches only the steps already in the group.
    for (std::unique_ptr<RenderScene>& step : mSteps)
        step->setListener(listener);
}

void RenderSceneGroup::activateForward(CameraManager* cameraManager, RenderManager* renderManager)
{
    // The index stops at the first step that needs more frames, or at the number of steps when all
    // finish at once.
    while (mCurrentIndex < mSteps.size() && mSteps[mCurrentIndex]->activate(cameraManager, renderManager))
        ++mCurrentIndex;
}

void RenderSceneGroup::resetGroup(CameraManager* cameraManager, RenderManager* renderManager)
{
    freeResources(cameraManager, renderManager);
    activateForward(cameraManager, renderManager);
}

void RenderSceneGroup::update(CameraManager* cameraManager, RenderManager* renderManager, Ogre::Real dt)
{
    if (mCurrentIndex < mSteps.size())
    {
        if (!mSteps[mCurrentIndex]->update(cameraManager, renderManager, dt))
            return;
        ++mCurrentIndex;
        // Steps activated here get their first update on the next call, so none of this dt carries
        // over to them.
        activateForward(cameraManager, renderManager);
        return;
    }
    if (!mRepeat)
        return;
    // The loop's steps are activated again as they are: each kind decides what a second
    // activation does (the kinds that create scene objects keep the ones they have).
    mCurrentIndex = mRepeatIndex;
    // If all looped steps finish at once, the index just reaches the end again and the next lap
    // waits for the next call, so this cannot spin forever.
    activateForward(cameraManager, renderManager);
}

void RenderSceneGroup::freeResources(CameraManager* cameraManager, RenderManager* renderManager)
{
    while (mCurrentIndex > 0)
    {
        // Lowered first because the index is one past the last step to free: 3 frees steps 2, 1
        // and 0. Going backwards releases an effect before the entity that an earlier step made
        // for it.
        --mCurrentIndex;
        mSteps[mCurrentIndex]->freeResources(cameraManager, renderManager);
    }
}

void RenderSceneGroup::notifySyncPost(const std::string& event)
{
    for (std::unique_ptr<RenderScene>& step : mSteps)
        step->notifySyncPost(event);
}

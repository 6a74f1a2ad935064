// The client half of SkillManager: the skills' HUD buttons and skill-tree buttons are
// connected to the screens here, so the research tree itself stays free of the GUI.

#include "game/SkillManager.h"

#include "game/Skill.h"
#include "modes/GameEditorModeBase.h"
#include "utils/LogManager.h"

#include <CEGUI/CEGUI.h>

namespace
{
//! Subscribes the slot to the click of the button at path under the root window; the mode
//! keeps the connection. Nothing when the sheet has no such button.
void connectClick(AbstractApplicationMode& mode, CEGUI::Window* rootWindow, const std::string& path,
    const CEGUI::Event::Subscriber& slot)
{
    if (rootWindow == nullptr || !rootWindow->isChild(path))
    {
        BD_LOG_TRIVIAL("No skill button " + path);
        return;
    }
    mode.addEventConnection(rootWindow->getChild(path)->subscribeEvent(CEGUI::PushButton::EventClicked, slot));
}

//! GUI slot of a skill-tree button: toggles its skill in the research queue being composed
//! and, when that changed the queue, redraws the window. Handled either way.
class SkillSelector
{
public:
    SkillSelector(SkillType type, const SkillManager::SkillToggleFunction& toggle,
        const SkillManager::SkillTreeRefreshFunction& refresh) :
        mType(type), mToggle(toggle), mRefresh(refresh)
    {
    }

    bool operator()(const CEGUI::EventArgs&) const
    {
        if (mToggle(mType))
            mRefresh();
        return true;
    }

private:
    SkillType mType;
    SkillManager::SkillToggleFunction mToggle;
    SkillManager::SkillTreeRefreshFunction mRefresh;
};
}

void SkillDefRoom::connectGuiButton(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
    PlayerSelection& selection) const
{
    connectClick(mode, rootWindow, getMainTabButtonPath(),
        RoomSelector(static_cast<RoomType>(getUnlockedType()), selection));
}

void SkillDefTrap::connectGuiButton(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
    PlayerSelection& selection) const
{
    connectClick(mode, rootWindow, getMainTabButtonPath(),
        TrapSelector(static_cast<TrapType>(getUnlockedType()), selection));
}

void SkillDefSpell::connectGuiButton(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
    PlayerSelection& selection) const
{
    connectClick(mode, rootWindow, getMainTabButtonPath(),
        SpellSelector(static_cast<SpellType>(getUnlockedType()), selection));
}

void SkillManager::connectGuiButtons(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
    PlayerSelection& selection)
{
    for (const SkillDef* def : getSingleton().mSkillDefs)
    {
        if (def != nullptr)
            def->connectGuiButton(mode, rootWindow, selection);
    }
}

void SkillManager::connectSkillTreeWindow(AbstractApplicationMode& mode, CEGUI::Window* rootWindow,
    const SkillToggleFunction& toggle, const SkillTreeRefreshFunction& refresh)
{
    for (const SkillDef* def : getSingleton().mSkillDefs)
    {
        if (def != nullptr)
        {
            connectClick(mode, rootWindow, def->getSkillTreeButtonPath(),
                SkillSelector(def->getSkill()->getType(), toggle, refresh));
        }
    }
}

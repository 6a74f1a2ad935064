/*
 * Offers levels from four folders on two screens, one that plays the chosen level and one that
 * edits it. Both get their lists from fourSources and hand the choice to launchSelected; they
 * differ in the server mode, the error texts and the origin of the nickname. The skirmish screen
 * stores the nickname in the client's game map on activation and reads it back at launch, while
 * the editor screen reads the setting directly.
 */
#include "modes/MenuModeSkirmish.h"

#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "network/BDServer.h"
#include "render/Gui.h"
#include "utils/ResourceManager.h"

#include <CEGUI/widgets/PushButton.h>

namespace
{
// Both classes have a constructor that takes only the mode manager, so ModeFactoryOf picks its
// one-argument branch for them.
const ModeRegistration<MenuModeSkirmish, ModeType::menuSkirmish> skirmishRegistration;
const ModeRegistration<MenuModeEditorLoad, ModeType::menuEditorLoad> editorLoadRegistration;

//! The four level sources; the editor also names the user's folder of the same kind for the
//! official ones, so that levels the user has a copy of can be marked.
std::vector<LevelListMenu::LevelSource> fourSources(bool withOverrides)
{
    // With no resource manager there are no folders to name, and the screen is built with an empty
    // list of sources.
    const ResourceManager* resources = ResourceManager::getSingletonPtr();
    if (resources == nullptr)
        return {};
    const std::string userSkirmish = resources->getUserLevelPathSkirmish();
    const std::string userMultiplayer = resources->getUserLevelPathMultiplayer();
    // The official skirmish folder is first, so it is the one that selectFirstSource shows. With
    // withOverrides set, each official source is paired with the user folder of its own kind,
    // skirmish with skirmish and multiplayer with multiplayer; the user's own sources have nothing
    // to be compared with.
    return {
        {"Official Skirmish Levels", resources->getGameLevelPathSkirmish(), withOverrides ? userSkirmish : ""},
        {"Official Multiplayer Levels", resources->getGameLevelPathMultiplayer(),
            withOverrides ? userMultiplayer : ""},
        {"Custom Skirmish Levels", userSkirmish, ""},
        {"Custom Multiplayer Levels", userMultiplayer, ""},
    };
}
}

// ---------------------------------------------------------------------------------------

MenuModeSkirmish::MenuModeSkirmish(ModeManager* modeManager)
    : LevelListMenu(modeManager, ModeType::menuSkirmish, GuiSheet::menuSkirmish, fourSources(false))
{
    subscribe("LevelWindowFrame/LaunchGameButton", CEGUI::PushButton::EventClicked,
        &MenuModeSkirmish::launchSelectedLevel);
    subscribe(LEVEL_SELECT, CEGUI::Window::EventMouseDoubleClick, &MenuModeSkirmish::launchSelectedLevel);
    subscribeLevelList();
}

void MenuModeSkirmish::activate()
{
    activateMenu();
    selectFirstSource();
    const std::string nickname = getNicknameSetting();
    // An empty setting leaves the map's present nickname as it is; launchSelectedLevel uses
    // whatever the map holds by then.
    if (!nickname.empty())
        if (GameMap* gameMap = getClientGameMap())
            gameMap->setLocalPlayerNick(nickname);
    showLeaveNote();
}

bool MenuModeSkirmish::launchSelectedLevel(const CEGUI::EventArgs&)
{
    if (!checkLevelSelected())
        return true;
    const GameMap* gameMap = getClientGameMap();
    // The nickname comes from the map, where activate put the setting. Without a client map an
    // empty one is passed. The false keeps the game from being announced at the master server.
    launchSelected(gameMap != nullptr ? gameMap->getLocalPlayerNick() : std::string(), ServerMode::singlePlayer, false,
        {"Could not start server for single player game !!!",
            "ERROR: Could not start server for single player game !!!",
            "Could not connect to server for single player game !!!"});
    return true;
}

// ---------------------------------------------------------------------------------------

MenuModeEditorLoad::MenuModeEditorLoad(ModeManager* modeManager)
    : LevelListMenu(modeManager, ModeType::menuEditorLoad, GuiSheet::menuEditorLoad, fourSources(true))
{
    subscribe("LevelWindowFrame/LaunchEditorButton", CEGUI::PushButton::EventClicked,
        &MenuModeEditorLoad::launchSelectedLevel);
    subscribe(LEVEL_SELECT, CEGUI::Window::EventMouseDoubleClick, &MenuModeEditorLoad::launchSelectedLevel);
    subscribeLevelList();
}

void MenuModeEditorLoad::activate()
{
    activateMenu();
    selectFirstSource();
}

bool MenuModeEditorLoad::launchSelectedLevel(const CEGUI::EventArgs&)
{
    if (!checkLevelSelected())
        return true;
    // activate does not copy the nickname into the map here, so the setting is read at launch; it
    // may be empty.
    launchSelected(getNicknameSetting(), ServerMode::editor, false,
        {"Could not start server for editor !!!", "ERROR: Could not start server for editor !!!",
            "Could not connect to server for editor !!!"});
    return true;
}

/*
 * Lets the player pick a multiplayer level and a nickname, then starts a server for it and joins
 * it. The same class is registered for two mode kinds; the kind given to the constructor is kept
 * as the mode type and read again at launch to decide whether the game is announced at the master
 * server. The button and a double click on the level list both lead to launchSelectedLevel.
 */
#include "modes/MenuModeMultiplayerServer.h"

#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "network/BDServer.h"
#include "render/Gui.h"
#include "utils/ResourceManager.h"

#include <CEGUI/widgets/PushButton.h>

namespace
{
const ModeRegistration<MenuModeMultiplayerServer, ModeType::menuMultiplayerServer> hostRegistration;
const ModeRegistration<MenuModeMultiplayerServer, ModeType::menuMasterServerHost> masterHostRegistration;

const std::string NICK_EDIT = "LevelWindowFrame/NickEdit";

// The third field of each source, a user folder to compare with, stays empty since nothing is
// marked on this screen. Without a resource manager the list of sources is empty.
std::vector<LevelListMenu::LevelSource> multiplayerSources()
{
    const ResourceManager* resources = ResourceManager::getSingletonPtr();
    if (resources == nullptr)
        return {};
    return {
        {"Official Multiplayer Levels", resources->getGameLevelPathMultiplayer(), ""},
        {"Custom Multiplayer Levels", resources->getUserLevelPathMultiplayer(), ""},
    };
}
}

// The folders are looked up here, each time the screen is built, and not when the static
// registrations run before main.
MenuModeMultiplayerServer::MenuModeMultiplayerServer(ModeManager* modeManager, ModeType modeType)
    : LevelListMenu(modeManager, modeType, GuiSheet::menuMultiplayerServer, multiplayerSources())
{
    subscribe("LevelWindowFrame/ServerButton", CEGUI::PushButton::EventClicked,
        &MenuModeMultiplayerServer::launchSelectedLevel);
    subscribe(LEVEL_SELECT, CEGUI::Window::EventMouseDoubleClick, &MenuModeMultiplayerServer::launchSelectedLevel);
    subscribeLevelList();
}

void MenuModeMultiplayerServer::activate()
{
    activateMenu();
    const std::string nickname = getNicknameSetting();
    if (!nickname.empty())
        setWidgetText(NICK_EDIT, nickname);
    selectFirstSource();
    showLeaveNote(NICK_EDIT);
}

bool MenuModeMultiplayerServer::launchSelectedLevel(const CEGUI::EventArgs&)
{
    std::string nickname;
    // The order matters: the nickname is looked at only once a level is selected, and
    // acceptNickname fills the variable passed on below.
    if (!checkLevelSelected() || !acceptNickname(NICK_EDIT, nickname))
        return true;
    launchSelected(nickname, ServerMode::multiPlayer, getModeType() == ModeType::menuMasterServerHost,
        {"Could not start server for multi player game !!!", "ERROR: Could not start server for multi player game !!!",
            "Could not connect to server for multi player game !!!"});
    return true;
}

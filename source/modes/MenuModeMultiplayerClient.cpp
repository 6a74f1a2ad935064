#include "modes/MenuModeMultiplayerClient.h"

#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "network/BDServer.h"
#include "render/Gui.h"

#include <CEGUI/widgets/PushButton.h>

namespace
{
const ModeRegistration<MenuModeMultiplayerClient, ModeType::menuMultiplayerClient> registration;

const std::string IP_EDIT = "LevelWindowFrame/IpEdit";
const std::string NICK_EDIT = "LevelWindowFrame/NickEdit";
}

MenuModeMultiplayerClient::MenuModeMultiplayerClient(ModeManager* modeManager)
    : LaunchMenu(modeManager, ModeType::menuMultiplayerClient, GuiSheet::menuMultiplayerClient)
{
    subscribe("LevelWindowFrame/ClientButton", CEGUI::PushButton::EventClicked,
        &MenuModeMultiplayerClient::connectToServer);
    subscribeBack("LevelWindowFrame/BackButton", "LevelWindowFrame");
}

void MenuModeMultiplayerClient::activate()
{
    activateMenu();
    setStatus(std::string());
    const std::string nickname = getNicknameSetting();
    if (!nickname.empty())
        setWidgetText(NICK_EDIT, nickname);
}

bool MenuModeMultiplayerClient::connectToServer(const CEGUI::EventArgs&)
{
    const std::string address = getWidgetText(IP_EDIT);
    if (address.empty())
    {
        setStatus("Please enter a server IP.");
        return true;
    }
    std::string nickname;
    if (!acceptNickname(NICK_EDIT, nickname))
        return true;
    if (connectClient(address, BDServer::getNetworkPort()))
        setStatus("Loading...");
    else
        setStatus("Could not connect to: " + address);
    return true;
}

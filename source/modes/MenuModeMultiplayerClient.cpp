/*
 * Takes a typed server address and a nickname and tries to join that server. The button handler
 * connectToServer runs its checks in order, first the address through parseAddress, then the
 * nickname, and contacts the server only when both pass. A bad address or a failed connection ends
 * up as text on the status line, and the player stays on the screen to try again.
 */
#include "modes/MenuModeMultiplayerClient.h"

#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "network/BDServer.h"
#include "render/Gui.h"
#include "utils/Helper.h"

#include <CEGUI/widgets/PushButton.h>

namespace
{
const ModeRegistration<MenuModeMultiplayerClient, ModeType::menuMultiplayerClient> registration;

const std::string IP_EDIT = "LevelWindowFrame/IpEdit";
const std::string NICK_EDIT = "LevelWindowFrame/NickEdit";
}

const std::string MenuModeMultiplayerClient::NO_ADDRESS = "Please enter a server IP.";
// Short enough for the status line.
const std::string MenuModeMultiplayerClient::BAD_PORT = "Port must be a number from 1 to 65535.";

// Splits at the first ":": "myhost:4000" gives host "myhost" and port 4000, "myhost" alone gives
// defaultPort, and ":4000" gives NO_ADDRESS because the host part is empty. On BAD_PORT the host
// is already written but port keeps its old value, so callers use both only after an empty result.
std::string MenuModeMultiplayerClient::parseAddress(const std::string& address, int32_t defaultPort,
    std::string& host, int32_t& port)
{
    const std::string::size_type colon = address.find(':');
    // Without a colon the count is npos, and substr then takes the whole text.
    host = address.substr(0, colon);
    if (host.empty())
        return NO_ADDRESS;
    if (colon == std::string::npos)
    {
        port = defaultPort;
        return std::string();
    }
    uint16_t given = 0;
    if (!Helper::toPort(address.substr(colon + 1), given))
        return BAD_PORT;
    port = given;
    return std::string();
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
    showLeaveNote(NICK_EDIT);
}

bool MenuModeMultiplayerClient::connectToServer(const CEGUI::EventArgs&)
{
    const std::string address = getWidgetText(IP_EDIT);
    std::string host;
    int32_t port = 0;
    const std::string problem = parseAddress(address, BDServer::getNetworkPort(), host, port);
    if (!problem.empty())
    {
        setStatus(problem);
        // True tells CEGUI that the click was handled, even though nothing was joined.
        return true;
    }
    std::string nickname;
    if (!acceptNickname(NICK_EDIT, nickname))
        return true;
    if (joinServer(host, port))
        setStatus("Loading...");
    else
        setStatus("Could not connect to: " + address);
    return true;
}

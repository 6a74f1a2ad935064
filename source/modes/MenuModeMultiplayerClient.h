#ifndef BD_MENUMODEMULTIPLAYERCLIENT_H
#define BD_MENUMODEMULTIPLAYERCLIENT_H

#include "modes/LaunchMenu.h"

//! Joining a game that another machine hosts, by the server's address and a nickname. The
//! address may name the port ("host:port"); without one it is the port this program would
//! host on. Nothing is started locally.
class MenuModeMultiplayerClient : public LaunchMenu
{
public:
    explicit MenuModeMultiplayerClient(ModeManager* modeManager);

    void activate() override;

    //! Empty when the typed address can be joined (host and port filled: the port after
    //! the first ":", else defaultPort), else what to tell the player.
    static std::string parseAddress(const std::string& address, int32_t defaultPort, std::string& host,
        int32_t& port);
    static const std::string NO_ADDRESS;
    static const std::string BAD_PORT;

    //! Checks the address and the nickname and connects.
    bool connectToServer(const CEGUI::EventArgs& args);
};

#endif // BD_MENUMODEMULTIPLAYERCLIENT_H

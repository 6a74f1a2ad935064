#ifndef BD_MENUMODEMULTIPLAYERCLIENT_H
#define BD_MENUMODEMULTIPLAYERCLIENT_H

#include "modes/LaunchMenu.h"

//! Joining a game that another machine hosts, by the server's address and a nickname. The
//! port is the one this program would host on. Nothing is started locally.
class MenuModeMultiplayerClient : public LaunchMenu
{
public:
    explicit MenuModeMultiplayerClient(ModeManager* modeManager);

    void activate() override;

    //! Checks the address and the nickname and connects.
    bool connectToServer(const CEGUI::EventArgs& args);
};

#endif // BD_MENUMODEMULTIPLAYERCLIENT_H

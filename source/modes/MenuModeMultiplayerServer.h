#ifndef BD_MENUMODEMULTIPLAYERSERVER_H
#define BD_MENUMODEMULTIPLAYERSERVER_H

#include "modes/LaunchMenu.h"

//! Hosting a multiplayer game on this machine: a multiplayer level and a nickname, the
//! local server started in multiplayer mode and the local client connected to it. One class
//! for both menu entries: plain hosting (5) and hosting announced at the master server (7).
class MenuModeMultiplayerServer : public LevelListMenu
{
public:
    MenuModeMultiplayerServer(ModeManager* modeManager, ModeType modeType);

    void activate() override;

    //! Checks the selection and the nickname, then starts and joins the game.
    bool launchSelectedLevel(const CEGUI::EventArgs& args);
};

#endif // BD_MENUMODEMULTIPLAYERSERVER_H

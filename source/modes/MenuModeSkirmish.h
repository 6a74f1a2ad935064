#ifndef BD_MENUMODESKIRMISH_H
#define BD_MENUMODESKIRMISH_H

#include "modes/LaunchMenu.h"

//! The skirmish screen: a level from the official or the user's folders, started on the
//! local server against computer keepers; the server's answer leads to the seat lobby.
class MenuModeSkirmish : public LevelListMenu
{
public:
    explicit MenuModeSkirmish(ModeManager* modeManager);

    //! Lists the official skirmish levels and takes the "Nickname" setting as the local
    //! nickname when it is set.
    void activate() override;

    //! Starts the selected level on the local server and connects to it.
    bool launchSelectedLevel(const CEGUI::EventArgs& args);
};

//! The editor-load screen: the same lists, the level opened for editing; an official level
//! that the user has a custom copy of is marked.
class MenuModeEditorLoad : public LevelListMenu
{
public:
    explicit MenuModeEditorLoad(ModeManager* modeManager);

    void activate() override;

    //! Starts the selected level on the local server in editor mode and connects to it.
    bool launchSelectedLevel(const CEGUI::EventArgs& args);
};

#endif // BD_MENUMODESKIRMISH_H

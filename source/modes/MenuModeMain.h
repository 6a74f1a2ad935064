#ifndef BD_MENUMODEMAIN_H
#define BD_MENUMODEMAIN_H

#include "modes/AbstractApplicationMode.h"
#include "modes/SettingsWindow.h"

#include <string>

namespace CEGUI
{
class EventArgs;
}

//! The main menu: skirmish, replays, editor, multiplayer, settings and quit. Each button
//! that leads to another screen asks for it with the push flag, so that screen's back
//! returns here. Entering it brings the client back to a clean state: empty client map,
//! no game render objects, the menu scene and the menu music playing.
class MenuModeMain : public AbstractApplicationMode
{
public:
    explicit MenuModeMain(ModeManager* modeManager);
    ~MenuModeMain() override;

    void activate() override;

    //! Subscribes the named child of the sheet's root window to a change of screen.
    void connectModeChangeEvent(const std::string& buttonName, ModeType mode);

    //! Flips one sub-menu window and hides the two others.
    bool toggleSkirmishSubMenu(const CEGUI::EventArgs& e);
    bool toggleMultiplayerSubMenu(const CEGUI::EventArgs& e);
    bool toggleEditorSubMenu(const CEGUI::EventArgs& e);
    //! Shows the settings window, or discards its changes and hides it when shown.
    bool toggleSettingsWindow(const CEGUI::EventArgs& e);

    SettingsWindow& getSettingsWindow() { return mSettingsWindow; }

private:
    void toggleSubMenu(const std::string& windowName);

    SettingsWindow mSettingsWindow;
};

#endif // BD_MENUMODEMAIN_H

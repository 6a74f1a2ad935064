#ifndef BD_MENUMODEEDITORNEW_H
#define BD_MENUMODEEDITORNEW_H

#include "modes/LaunchMenu.h"

struct NewLevelForm;

//! The new-level screen: a level type, a file name, a size, a title and a description make
//! an empty level, written into the user's level folder of that type and opened in the
//! map editor through the local server. Every outcome shows on the status line.
class MenuModeEditorNew : public LaunchMenu
{
public:
    explicit MenuModeEditorNew(ModeManager* modeManager);

    //! The common menu start, "Skirmish Level" chosen and the status line empty; the edit
    //! boxes keep what was typed before.
    void activate() override;

    //! Checks the form, builds and writes the level, starts the server on it and joins.
    bool createLevel(const CEGUI::EventArgs& args);
    //! What the widgets hold.
    NewLevelForm readForm() const;
};

#endif // BD_MENUMODEEDITORNEW_H

#ifndef BD_ADVERTMODE_H
#define BD_ADVERTMODE_H

#include "modes/AbstractApplicationMode.h"

#include <string>

namespace CEGUI
{
class EventArgs;
}

//! The exit screen, shown over the running menu scene after Quit: any click ends the
//! program; a click on the link also opens the community chat in the desktop's browser.
class AdvertMode : public AbstractApplicationMode
{
public:
    //! The link's address: a fixed page of ours, never taken from outside input.
    static const std::string LinkAddress;

    explicit AdvertMode(ModeManager* modeManager);
    ~AdvertMode() override;

    void activate() override;

    bool onScreenClicked(const CEGUI::EventArgs& e);
    bool onLinkClicked(const CEGUI::EventArgs& e);
    //! The link's frame turns transparent while hovered and opaque white again after.
    bool onLinkHoverStart(const CEGUI::EventArgs& e);
    bool onLinkHoverEnd(const CEGUI::EventArgs& e);
};

#endif // BD_ADVERTMODE_H

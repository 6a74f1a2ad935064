/*
 * Runs the exit screen as an application mode and turns a mouse click on it into the end of the
 * program. The constructor finds the sheet and its link window and subscribes the handlers, while
 * activate loads the sheet and takes the input focus. The handlers look up what they need on each
 * event and return true, which tells CEGUI that the event was handled. Clicks on the link also
 * open the fixed address.
 */
#include "modes/AdvertMode.h"

#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "platform/Platform.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "utils/LogManager.h"

#include <CEGUI/CEGUI.h>

namespace
{
const ModeRegistration<AdvertMode, ModeType::advert> registration;

const char* const Link = "AdvertismentLink";

CEGUI::Window* advertSheet(ModeManager* modeManager)
{
    Gui* gui = modeManager->getGui();
    return gui == nullptr ? nullptr : gui->getGuiSheet(GuiSheet::advertisment);
}

CEGUI::Window* linkWindow(ModeManager* modeManager)
{
    CEGUI::Window* rootWin = advertSheet(modeManager);
    // CEGUI's getChild throws for an unknown name, so isChild is asked first and a layout without
    // the link gives null.
    return rootWin == nullptr || !rootWin->isChild(Link) ? nullptr : rootWin->getChild(Link);
}

void requestExit()
{
    // Without a frame listener there is nothing to ask, and the click has no effect.
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        frameListener->requestExit();
}
}

const std::string AdvertMode::LinkAddress = "https://barrowdeep.example.org/chat";

AdvertMode::AdvertMode(ModeManager* modeManager) :
    AbstractApplicationMode(modeManager, ModeType::advert)
{
    CEGUI::Window* rootWin = advertSheet(modeManager);
    if (rootWin == nullptr)
    {
        BD_LOG_ERR("rootWin != nullptr");
        return;
    }
    addEventConnection(rootWin->subscribeEvent(CEGUI::Window::EventMouseClick,
        CEGUI::Event::Subscriber(&AdvertMode::onScreenClicked, this)));
    CEGUI::Window* link = linkWindow(modeManager);
    // The link is optional: the click handler of the whole sheet is already subscribed, so the
    // screen can still be left.
    if (link == nullptr)
        return;
    addEventConnection(link->subscribeEvent(CEGUI::Window::EventMouseClick,
        CEGUI::Event::Subscriber(&AdvertMode::onLinkClicked, this)));
    addEventConnection(link->subscribeEvent(CEGUI::Window::EventMouseEntersArea,
        CEGUI::Event::Subscriber(&AdvertMode::onLinkHoverStart, this)));
    addEventConnection(link->subscribeEvent(CEGUI::Window::EventMouseLeavesArea,
        CEGUI::Event::Subscriber(&AdvertMode::onLinkHoverEnd, this)));
}

AdvertMode::~AdvertMode() = default;

void AdvertMode::activate()
{
    if (Gui* gui = mModeManager->getGui())
        gui->loadGuiSheet(GuiSheet::advertisment);
    takeInputFocus();
}

bool AdvertMode::onScreenClicked(const CEGUI::EventArgs&)
{
    requestExit();
    return true;
}

bool AdvertMode::onLinkClicked(const CEGUI::EventArgs&)
{
    requestExit();
    // No shell: the fixed address goes to the desktop's opener as one argument.
    Platform::openUrl(LinkAddress);
    return true;
}

bool AdvertMode::onLinkHoverStart(const CEGUI::EventArgs&)
{
    if (CEGUI::Window* link = linkWindow(mModeManager))
        link->setProperty("FrameColours", "tl:00000000 tr:00000000 bl:00000000 br:00000000");
    return true;
}

bool AdvertMode::onLinkHoverEnd(const CEGUI::EventArgs&)
{
    if (CEGUI::Window* link = linkWindow(mModeManager))
        link->setProperty("FrameColours", "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF");
    return true;
}

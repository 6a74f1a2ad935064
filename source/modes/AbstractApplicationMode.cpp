/*
 * Gives screens their default behaviour: mouse and key events go to CEGUI's default GUI context,
 * and the remaining hooks do little or nothing until a screen overrides them. The context is
 * looked up for each event, so a screen can exist while CEGUI is not running; the input handlers
 * then return true without injecting anything. Events come to a screen after takeInputFocus has
 * named it to the input manager.
 */
#include "modes/AbstractApplicationMode.h"

#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "render/Gui.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>

namespace
{
//! The GUI context the defaults inject into; null while CEGUI is not running.
CEGUI::GUIContext* defaultContext()
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    if (system == nullptr)
        return nullptr;
    return &system->getDefaultGUIContext();
}
}

AbstractApplicationMode::AbstractApplicationMode(ModeManager* modeManager, ModeType modeType)
    : mModeManager(modeManager)
    , mModeType(modeType)
{
}

// The event holds its own reference to each subscription, so dropping the handles alone would
// leave the handlers subscribed. CEGUI could then call into a screen that no longer exists.
AbstractApplicationMode::~AbstractApplicationMode()
{
    for (CEGUI::Event::Connection& connection : mEventConnections)
        connection->disconnect();
    mEventConnections.clear();
}

bool AbstractApplicationMode::isPointerOverGui() const
{
    // The sheet's root and the plain containers on it hold no picture of their own.
    const CEGUI::Window* window = windowUnderPointer();
    // The null test must come first: a window is found only when there is a context, which is what
    // allows defaultContext() to be dereferenced here.
    return window != nullptr && window != defaultContext()->getRootWindow() && window->getType() != "DefaultWindow";
}

const CEGUI::Window* AbstractApplicationMode::windowUnderPointer()
{
    const CEGUI::GUIContext* context = defaultContext();
    return context != nullptr ? context->getWindowContainingMouse() : nullptr;
}

bool AbstractApplicationMode::mouseMoved(const OIS::MouseEvent& arg)
{
    CEGUI::GUIContext* context = defaultContext();
    // A plain move has a wheel change of 0 and injects no wheel event. CEGUI's answer to the wheel
    // is dropped; the result is that of the position, sent through the virtual injectMousePosition
    // so that a screen's override applies.
    if (context != nullptr && arg.state.Z.rel != 0)
        context->injectMouseWheelChange(static_cast<float>(arg.state.Z.rel));
    return injectMousePosition(arg.state.X.abs, arg.state.Y.abs);
}

bool AbstractApplicationMode::mousePressed(const OIS::MouseEvent&, OIS::MouseButtonID id)
{
    CEGUI::GUIContext* context = defaultContext();
    if (context == nullptr)
        return true;
    return context->injectMouseButtonDown(Gui::convertButton(id));
}

bool AbstractApplicationMode::mouseReleased(const OIS::MouseEvent&, OIS::MouseButtonID id)
{
    CEGUI::GUIContext* context = defaultContext();
    if (context == nullptr)
        return true;
    return context->injectMouseButtonUp(Gui::convertButton(id));
}

void AbstractApplicationMode::handleHudButton(int)
{
}

bool AbstractApplicationMode::injectMousePosition(int32_t x, int32_t y)
{
    CEGUI::GUIContext* context = defaultContext();
    if (context == nullptr)
        return true;
    return context->injectMousePosition(static_cast<float>(x), static_cast<float>(y));
}

bool AbstractApplicationMode::injectMouseWheel(const sf::Event::MouseWheelScrollEvent& arg)
{
    CEGUI::GUIContext* context = defaultContext();
    if (context == nullptr)
        return true;
    return context->injectMouseWheelChange(arg.delta);
}

void AbstractApplicationMode::handleCameraBookmarkKey(OIS::KeyCode)
{
}

KeyboardHandle* AbstractApplicationMode::getKeyboardState()
{
    return mModeManager->getInputManager().getKeyboard();
}

void AbstractApplicationMode::deactivate()
{
}

void AbstractApplicationMode::takeInputFocus()
{
    mModeManager->getInputManager().setInputFocus(this);
}

// Either side is enough, and both may be absent. The server is asked first, so the client matters
// only when no local server is connected.
bool AbstractApplicationMode::isConnected()
{
    BDServer* server = BDServer::getSingletonPtr();
    if (server != nullptr && server->isConnected())
        return true;
    BDClient* client = BDClient::getSingletonPtr();
    return client != nullptr && client->isConnected();
}

void AbstractApplicationMode::onFrameStarted(const Ogre::FrameEvent&)
{
}

void AbstractApplicationMode::onFrameEnded(const Ogre::FrameEvent&)
{
}

bool AbstractApplicationMode::goBack()
{
    mModeManager->requestPreviousMode();
    return true;
}

void AbstractApplicationMode::addChatMessage(const ChatMessage&)
{
}

// Unlike the mouse handlers and keyReleased, this drops CEGUI's answers and returns true in every
// case.
bool AbstractApplicationMode::keyPressed(const OIS::KeyEvent& arg)
{
    CEGUI::GUIContext* context = defaultContext();
    if (context == nullptr)
        return true;
    context->injectChar(arg.text);
    // OIS and CEGUI number their keys alike, after the DirectInput scan codes, so a cast does
    // without a translation table.
    context->injectKeyDown(static_cast<CEGUI::Key::Scan>(arg.key));
    return true;
}

bool AbstractApplicationMode::keyReleased(const OIS::KeyEvent& arg)
{
    CEGUI::GUIContext* context = defaultContext();
    if (context == nullptr)
        return true;
    return context->injectKeyUp(static_cast<CEGUI::Key::Scan>(arg.key));
}

void AbstractApplicationMode::addEventConnection(const CEGUI::Event::Connection& connection)
{
    mEventConnections.push_back(connection);
}

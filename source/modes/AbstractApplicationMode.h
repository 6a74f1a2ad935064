#ifndef BD_ABSTRACTAPPLICATIONMODE_H
#define BD_ABSTRACTAPPLICATIONMODE_H

#include "modes/AbstractModeManager.h"

#include <CEGUI/Event.h>
#include <OISKeyboard.h>
#include <OISMouse.h>
#include <SFML/Window/Event.hpp>

#include <cstdint>
#include <vector>

namespace CEGUI
{
class Window;
}

namespace Ogre
{
struct FrameEvent;
}

class ChatMessage;
class KeyboardHandle;
class ModeManager;

//! Base of every screen. It receives the OIS key and mouse events that the input road
//! builds from window events; by default it hands them to CEGUI's default GUI context.
//! It keeps the CEGUI event connections the screen made and releases them when it dies.
class AbstractApplicationMode : public OIS::MouseListener, public OIS::KeyListener
{
public:
    AbstractApplicationMode(ModeManager* modeManager, ModeType modeType);
    //! Disconnects every kept connection, in order.
    virtual ~AbstractApplicationMode();

    //! A wheel turn (Z) goes to the GUI as it is, then the position (see injectMouseWheel).
    bool mouseMoved(const OIS::MouseEvent& arg) override;
    bool mousePressed(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override;
    bool mouseReleased(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override;
    //! 0 worker, 1 fighter, 2 map light; nothing by default.
    virtual void handleHudButton(int hudButton);
    //! Injects the absolute position (window pixels) into the default GUI context.
    virtual bool injectMousePosition(int32_t x, int32_t y);
    //! Injects the wheel's change into the default GUI context. The window gives one unit a
    //! notch and the GUI scrolls a text one step for each, so it goes unscaled.
    virtual bool injectMouseWheel(const sf::Event::MouseWheelScrollEvent& arg);
    //! Camera bookmarks of the digit keys; nothing by default.
    virtual void handleCameraBookmarkKey(OIS::KeyCode key);
    //! The input manager's keyboard handle, for InputManager::isModifierDown.
    virtual KeyboardHandle* getKeyboardState();
    //! Loads the screen's GUI sheet and takes the input focus.
    virtual void activate() = 0;
    virtual void deactivate();
    //! Makes this screen the receiver of the input road.
    virtual void takeInputFocus();
    //! True while the local server runs or the client is connected (socket or replay).
    virtual bool isConnected();
    virtual void onFrameStarted(const Ogre::FrameEvent& evt);
    virtual void onFrameEnded(const Ogre::FrameEvent& evt);
    //! Asks the mode manager for the previous screen; true.
    virtual bool goBack();
    //! Shows a chat line; nothing by default.
    virtual void addChatMessage(const ChatMessage& message);
    //! Whether the GUI's pointer is over a window of the GUI (the keeper hand then hides). By
    //! default a window that draws something: not the sheet's root, not a plain container.
    virtual bool isPointerOverGui() const;
    //! Whether the replay being recorded is kept when the game ends with this screen on, the
    //! program's end too (the player's choice where the screen offers one); false by default.
    virtual bool keepsReplay() const { return false; }

    //! Injects the character, then the key-down; true.
    bool keyPressed(const OIS::KeyEvent& arg) override;
    //! Injects the key-up and returns CEGUI's answer.
    bool keyReleased(const OIS::KeyEvent& arg) override;

    ModeType getModeType() const { return mModeType; }
    ModeManager* getModeManager() const { return mModeManager; }

    //! Keeps a connection made by subscribing to a CEGUI event until the mode dies.
    void addEventConnection(const CEGUI::Event::Connection& connection);

protected:
    //! The window of the GUI under the pointer; null when none or while the GUI is not running.
    static const CEGUI::Window* windowUnderPointer();

    ModeManager* mModeManager;

private:
    ModeType mModeType;
    std::vector<CEGUI::Event::Connection> mEventConnections;
};

#endif // BD_ABSTRACTAPPLICATIONMODE_H

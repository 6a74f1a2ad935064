#ifndef BD_SFMLTOOISLISTENER_H
#define BD_SFMLTOOISLISTENER_H

#include <OISKeyboard.h>
#include <OISMouse.h>

namespace sf
{
class Event;
}

class AbstractApplicationMode;
class KeyboardHandle;

//! Turns window events into OIS key and mouse events for the mode holding the focus.
class SFMLToOISListener
{
public:
    static constexpr int NB_KEYS = 101;

    SFMLToOISListener(AbstractApplicationMode* receiver, unsigned int width, unsigned int height);

    //! Updates the mouse state and calls the receiver; the receiver's answer, or true when
    //! no receiver is called (no receiver, a key outside the table, other event kinds).
    bool handleEvent(const sf::Event& event);

    void setReceiver(AbstractApplicationMode* receiver) { mReceiver = receiver; }
    //! The keyboard that holds each key event's modifiers while the receiver handles it
    //! (none: not told).
    void setKeyboard(KeyboardHandle* keyboard) { mKeyboard = keyboard; }
    AbstractApplicationMode* getReceiver() const { return mReceiver; }
    const OIS::MouseState& getMouseState() const { return mMouseState; }

    //! The OIS code of an SFML key (0 to 100); KC_UNASSIGNED outside the table.
    OIS::KeyCode convertKey(int sfmlKey) const;

private:
    void fillKeyTable();

    AbstractApplicationMode* mReceiver;
    KeyboardHandle* mKeyboard = nullptr;
    OIS::KeyCode mKeyCodes[NB_KEYS];
    OIS::MouseState mMouseState;
};

#endif // BD_SFMLTOOISLISTENER_H

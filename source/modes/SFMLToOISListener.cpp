/*
 * Translates SFML window events into the OIS key and mouse events that the receiving application
 * mode takes. Each event goes through handleEvent, which looks keys up in a table filled once at
 * construction and keeps one mouse state up to date between events, since a single SFML event
 * carries only part of what an OIS mouse event reports. The result is the receiver's own answer
 * when the event is passed on, and true when it is dealt with or ignored here.
 */
#include "modes/SFMLToOISListener.h"

#include "modes/AbstractApplicationMode.h"
#include "modes/InputManager.h"
#include "utils/LogManager.h"

#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

// The table is indexed directly by SFML key value, so a differing key count must stop the build
// rather than leave keys without an entry.
static_assert(sf::Keyboard::KeyCount == SFMLToOISListener::NB_KEYS, "the key table covers every SFML key");

SFMLToOISListener::SFMLToOISListener(AbstractApplicationMode* receiver, unsigned int width, unsigned int height)
    : mReceiver(receiver)
{
    mMouseState.width = static_cast<int>(width);
    mMouseState.height = static_cast<int>(height);
    fillKeyTable();
}

// Gives the table's code for an SFML key, or KC_UNASSIGNED for a value outside the table, such as
// SFML's Unknown key, which is -1.
OIS::KeyCode SFMLToOISListener::convertKey(int sfmlKey) const
{
    if (sfmlKey < 0 || sfmlKey >= NB_KEYS)
        return OIS::KC_UNASSIGNED;
    return mKeyCodes[sfmlKey];
}

// Without a receiver every event counts as handled and the mouse state stays as it was.
bool SFMLToOISListener::handleEvent(const sf::Event& event)
{
    if (mReceiver == nullptr)
        return true;

    switch (event.type)
    {
    case sf::Event::Resized:
        mMouseState.width = static_cast<int>(event.size.width);
        mMouseState.height = static_cast<int>(event.size.height);
        return true;

    // Characters travel apart from keys: typing "a" gives one keyPressed with KC_A and text 0,
    // then another with KC_UNASSIGNED and text 97. A receiver must therefore take text from the
    // second kind and key commands from the first.
    case sf::Event::TextEntered:
        return mReceiver->keyPressed(OIS::KeyEvent(nullptr, OIS::KC_UNASSIGNED, event.text.unicode));

    case sf::Event::KeyPressed:
    case sf::Event::KeyReleased:
    {
        const int key = static_cast<int>(event.key.code);
        if (key < 0 || key >= NB_KEYS)
            return true;
        const OIS::KeyEvent keyEvent(nullptr, mKeyCodes[key], 0);
        // The modifiers as the key event carries them, for as long as it is handled.
        struct HeldModifiers
        {
            // May be null, in which case both the constructor and the destructor leave everything
            // alone.
            KeyboardHandle* mKeyboard;
            HeldModifiers(KeyboardHandle* keyboard, const sf::Event::KeyEvent& key) : mKeyboard(keyboard)
            {
                if (mKeyboard == nullptr)
                    return;
                mKeyboard->mInKeyEvent = true;
                mKeyboard->mShift = key.shift;
                mKeyboard->mCtrl = key.control;
                mKeyboard->mAlt = key.alt;
            }
            // Runs after the receiver has returned, on either return path below. Only the flag is
            // cleared; the three modifier values keep what the last key event set.
            ~HeldModifiers()
            {
                if (mKeyboard != nullptr)
                    mKeyboard->mInKeyEvent = false;
            }
        } held(mKeyboard, event.key);
        if (event.type == sf::Event::KeyPressed)
            return mReceiver->keyPressed(keyEvent);
        return mReceiver->keyReleased(keyEvent);
    }

    case sf::Event::MouseWheelScrolled:
        mMouseState.Z.rel = static_cast<int>(event.mouseWheelScroll.delta);
        mMouseState.X.abs = event.mouseWheelScroll.x;
        mMouseState.Y.abs = event.mouseWheelScroll.y;
        return mReceiver->mouseMoved(OIS::MouseEvent(nullptr, mMouseState));

    case sf::Event::MouseButtonPressed:
    case sf::Event::MouseButtonReleased:
    {
        const int button = static_cast<int>(event.mouseButton.button);
        // The mask has one bit per button that OIS knows.
        if (button < 0 || button >= sf::Mouse::ButtonCount)
            return true;
        const OIS::MouseButtonID id = static_cast<OIS::MouseButtonID>(button);
        if (event.type == sf::Event::MouseButtonPressed)
        {
            // The mask changes before the call, so the receiver already sees the new state. With
            // left (0) held the mask is 1; pressing right (1) makes it 1 | 2 = 3, and releasing
            // right gives 3 & ~2 = 1.
            mMouseState.buttons |= (1 << button);
            return mReceiver->mousePressed(OIS::MouseEvent(nullptr, mMouseState), id);
        }
        mMouseState.buttons &= ~(1 << button);
        return mReceiver->mouseReleased(OIS::MouseEvent(nullptr, mMouseState), id);
    }

    case sf::Event::MouseMoved:
        mMouseState.X.abs = event.mouseMove.x;
        mMouseState.Y.abs = event.mouseMove.y;
        // The state is shared with wheel events, so the last wheel step must be cleared or a plain
        // move would report it again.
        mMouseState.Z.rel = 0;
        return mReceiver->mouseMoved(OIS::MouseEvent(nullptr, mMouseState));

    default:
        BD_LOG_TRIVIAL("Unhandled event!");
        return true;
    }
}

void SFMLToOISListener::fillKeyTable()
{
    using K = sf::Keyboard;
    // Keys that get no entry below must read as unassigned, so this has to come before the other
    // assignments.
    for (OIS::KeyCode& code : mKeyCodes)
        code = OIS::KC_UNASSIGNED;

    // SFML numbers its letters in a row but OIS codes follow the keyboard layout, so the codes are
    // listed rather than computed. For i = 3, K::A + 3 is K::D and receives KC_D. The digits,
    // numpad and function keys below rely on the same consecutive SFML order.
    const OIS::KeyCode letters[26] = { OIS::KC_A, OIS::KC_B, OIS::KC_C, OIS::KC_D, OIS::KC_E, OIS::KC_F, OIS::KC_G,
        OIS::KC_H, OIS::KC_I, OIS::KC_J, OIS::KC_K, OIS::KC_L, OIS::KC_M, OIS::KC_N, OIS::KC_O, OIS::KC_P, OIS::KC_Q,
        OIS::KC_R, OIS::KC_S, OIS::KC_T, OIS::KC_U, OIS::KC_V, OIS::KC_W, OIS::KC_X, OIS::KC_Y, OIS::KC_Z };
    for (int i = 0; i < 26; ++i)
        mKeyCodes[K::A + i] = letters[i];

    const OIS::KeyCode digits[10] = { OIS::KC_0, OIS::KC_1, OIS::KC_2, OIS::KC_3, OIS::KC_4, OIS::KC_5, OIS::KC_6,
        OIS::KC_7, OIS::KC_8, OIS::KC_9 };
    const OIS::KeyCode numpad[10] = { OIS::KC_NUMPAD0, OIS::KC_NUMPAD1, OIS::KC_NUMPAD2, OIS::KC_NUMPAD3,
        OIS::KC_NUMPAD4, OIS::KC_NUMPAD5, OIS::KC_NUMPAD6, OIS::KC_NUMPAD7, OIS::KC_NUMPAD8, OIS::KC_NUMPAD9 };
    for (int i = 0; i < 10; ++i)
    {
        mKeyCodes[K::Num0 + i] = digits[i];
        mKeyCodes[K::Numpad0 + i] = numpad[i];
    }

    const OIS::KeyCode functions[15] = { OIS::KC_F1, OIS::KC_F2, OIS::KC_F3, OIS::KC_F4, OIS::KC_F5, OIS::KC_F6,
        OIS::KC_F7, OIS::KC_F8, OIS::KC_F9, OIS::KC_F10, OIS::KC_F11, OIS::KC_F12, OIS::KC_F13, OIS::KC_F14,
        OIS::KC_F15 };
    for (int i = 0; i < 15; ++i)
        mKeyCodes[K::F1 + i] = functions[i];

    // The remaining keys have no common order in the two libraries and are paired one by one; some
    // differ in name only, such as Alt and OIS's MENU, or Tilde and GRAVE.
    mKeyCodes[K::Escape] = OIS::KC_ESCAPE;
    mKeyCodes[K::LControl] = OIS::KC_LCONTROL;
    mKeyCodes[K::LShift] = OIS::KC_LSHIFT;
    mKeyCodes[K::LAlt] = OIS::KC_LMENU;
    mKeyCodes[K::LSystem] = OIS::KC_LWIN;
    mKeyCodes[K::RControl] = OIS::KC_RCONTROL;
    mKeyCodes[K::RShift] = OIS::KC_RSHIFT;
    mKeyCodes[K::RAlt] = OIS::KC_RMENU;
    mKeyCodes[K::RSystem] = OIS::KC_RWIN;
    mKeyCodes[K::Menu] = OIS::KC_APPS;
    mKeyCodes[K::LBracket] = OIS::KC_LBRACKET;
    mKeyCodes[K::RBracket] = OIS::KC_RBRACKET;
    mKeyCodes[K::Semicolon] = OIS::KC_SEMICOLON;
    mKeyCodes[K::Comma] = OIS::KC_COMMA;
    mKeyCodes[K::Period] = OIS::KC_PERIOD;
    mKeyCodes[K::Quote] = OIS::KC_APOSTROPHE;
    mKeyCodes[K::Slash] = OIS::KC_SLASH;
    mKeyCodes[K::Backslash] = OIS::KC_BACKSLASH;
    mKeyCodes[K::Tilde] = OIS::KC_GRAVE;
    mKeyCodes[K::Equal] = OIS::KC_EQUALS;
    mKeyCodes[K::Hyphen] = OIS::KC_MINUS;
    mKeyCodes[K::Space] = OIS::KC_SPACE;
    mKeyCodes[K::Enter] = OIS::KC_RETURN;
    mKeyCodes[K::Backspace] = OIS::KC_BACK;
    mKeyCodes[K::Tab] = OIS::KC_TAB;
    mKeyCodes[K::PageUp] = OIS::KC_PGUP;
    mKeyCodes[K::PageDown] = OIS::KC_PGDOWN;
    mKeyCodes[K::End] = OIS::KC_END;
    mKeyCodes[K::Home] = OIS::KC_HOME;
    mKeyCodes[K::Insert] = OIS::KC_INSERT;
    mKeyCodes[K::Delete] = OIS::KC_DELETE;
    mKeyCodes[K::Add] = OIS::KC_ADD;
    mKeyCodes[K::Subtract] = OIS::KC_SUBTRACT;
    mKeyCodes[K::Multiply] = OIS::KC_MULTIPLY;
    mKeyCodes[K::Divide] = OIS::KC_DIVIDE;
    mKeyCodes[K::Left] = OIS::KC_LEFT;
    mKeyCodes[K::Right] = OIS::KC_RIGHT;
    mKeyCodes[K::Up] = OIS::KC_UP;
    mKeyCodes[K::Down] = OIS::KC_DOWN;
    mKeyCodes[K::Pause] = OIS::KC_PAUSE;
}

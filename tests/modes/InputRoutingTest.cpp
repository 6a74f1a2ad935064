/*
 * Sends SFML events through the InputManager of a ModeManager and checks which OIS events reach
 * the current mode. The manager here creates only recording modes, which take the input focus on
 * activation and store each event with the modifiers seen at that moment. Their handlers return
 * false, and the tests expect that false back from handleEvent for a delivered key, but true for
 * events that reach no mode. The last test needs no mode at all: it stores and restores camera
 * bookmarks on bare scene nodes.
 */
#include "modes/AbstractApplicationMode.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "modes/SFMLToOISListener.h"

#include <gtest/gtest.h>

#include <OgreFrameListener.h>
#include <OgreSceneNode.h>
#include <SFML/Window/Event.hpp>

#include <set>
#include <string>
#include <vector>

namespace
{
// A screen that records every OIS event it receives.
class RecordingMode : public AbstractApplicationMode
{
public:
    // One received event. Key events fill mKey and mText, mouse events mState and mButton; the
    // other members keep their defaults, and mButton is also -1 for moves.
    struct Call
    {
        std::string mKind;
        int mKey = 0;
        unsigned int mText = 0;
        // Held by value, so an entry keeps the state of its own event while later events change
        // the listener's.
        OIS::MouseState mState;
        int mButton = -1;
        //! Shift, Ctrl and Alt as the mode asks for them while it handles the event.
        bool mShift = false;
        bool mCtrl = false;
        bool mAlt = false;
    };

    RecordingMode(ModeManager* manager, ModeType type)
        : AbstractApplicationMode(manager, type)
    {
    }
    // Without this the listener would not have the mode as its receiver, and nothing would be
    // recorded.
    void activate() override { takeInputFocus(); }

    bool keyPressed(const OIS::KeyEvent& arg) override { return record("keyPressed", arg); }
    bool keyReleased(const OIS::KeyEvent& arg) override { return record("keyReleased", arg); }
    bool mouseMoved(const OIS::MouseEvent& arg) override { return record("mouseMoved", arg, -1); }
    bool mousePressed(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override
    {
        return record("mousePressed", arg, id);
    }
    bool mouseReleased(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override
    {
        return record("mouseReleased", arg, id);
    }

    std::vector<Call> mCalls;

private:
    // The modifiers have to be read here, during the event. Once handling is over, the keyboard
    // state no longer reflects what this key event carried.
    bool record(const char* kind, const OIS::KeyEvent& arg)
    {
        Call call;
        call.mKind = kind;
        call.mKey = arg.key;
        call.mText = arg.text;
        call.mShift = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Shift);
        call.mCtrl = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Ctrl);
        call.mAlt = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Alt);
        mCalls.push_back(call);
        // The fixed false makes delivery visible to the caller, because the tests expect true when
        // no mode was called.
        return false;
    }
    // Alt is not recorded for mouse events, so mAlt stays false in these entries whatever the
    // keyboard says.
    bool record(const char* kind, const OIS::MouseEvent& arg, int button)
    {
        Call call;
        call.mKind = kind;
        call.mState = arg.state;
        call.mButton = button;
        call.mShift = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Shift);
        call.mCtrl = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Ctrl);
        mCalls.push_back(call);
        return false;
    }
};

class RecordingModeManager : public ModeManager
{
public:
    RecordingModeManager()
        : ModeManager(nullptr, nullptr)
    {
    }

protected:
    // Every requested type gives a RecordingMode, which is what makes the static_casts of
    // getCurrentMode() in the tests valid.
    AbstractApplicationMode* createMode(ModeType type) override { return new RecordingMode(this, type); }
};

sf::Event keyEvent(sf::Event::EventType type, sf::Keyboard::Key key)
{
    sf::Event event;
    event.type = type;
    event.key = sf::Event::KeyEvent { key, false, false, false, false };
    return event;
}

// The order alt, control, shift follows the fields of sf::Event::KeyEvent. Three bools in a row
// are easily swapped, and the compiler would not notice.
sf::Event keyEvent(sf::Event::EventType type, sf::Keyboard::Key key, bool alt, bool control, bool shift)
{
    sf::Event event;
    event.type = type;
    event.key = sf::Event::KeyEvent { key, alt, control, shift, false };
    return event;
}

sf::Event buttonEvent(sf::Event::EventType type, sf::Mouse::Button button, int x, int y)
{
    sf::Event event;
    event.type = type;
    event.mouseButton = sf::Event::MouseButtonEvent { button, x, y };
    return event;
}

sf::Event wheelEvent(float delta, int x, int y)
{
    sf::Event event;
    event.type = sf::Event::MouseWheelScrolled;
    event.mouseWheelScroll = sf::Event::MouseWheelScrollEvent { sf::Mouse::VerticalWheel, delta, x, y };
    return event;
}

class InputRoutingTest : public ::testing::Test
{
protected:
    InputRoutingTest()
    {
        // The first update brings up the starting mode, so the current mode can be fetched only
        // after it.
        mManager.update(Ogre::FrameEvent { 0.0f, 0.0f });
        mMode = static_cast<RecordingMode*>(mManager.getCurrentMode());
    }

    bool send(const sf::Event& event) { return mManager.getInputManager().handleEvent(event); }

    RecordingModeManager mManager;
    // The mode that was current when the fixture was built. It does not follow a switch; a test
    // that changes modes has to fetch the new one.
    RecordingMode* mMode = nullptr;
};
}

TEST_F(InputRoutingTest, KeysReachTheFocusedModeWithTheirOISCodes)
{
    // Covers the ends of the letter and digit ranges and keys whose names differ between the
    // libraries, such as LAlt and KC_LMENU. A plain offset would not do for digits: SFML counts
    // from Num0 to Num9, while OIS places KC_0 after KC_9.
    const std::pair<sf::Keyboard::Key, OIS::KeyCode> pairs[] = {
        { sf::Keyboard::A, OIS::KC_A },
        { sf::Keyboard::Z, OIS::KC_Z },
        { sf::Keyboard::Num0, OIS::KC_0 },
        { sf::Keyboard::Num9, OIS::KC_9 },
        { sf::Keyboard::LAlt, OIS::KC_LMENU },
        { sf::Keyboard::RSystem, OIS::KC_RWIN },
        { sf::Keyboard::Menu, OIS::KC_APPS },
        { sf::Keyboard::Quote, OIS::KC_APOSTROPHE },
        { sf::Keyboard::Tilde, OIS::KC_GRAVE },
        { sf::Keyboard::Hyphen, OIS::KC_MINUS },
        { sf::Keyboard::Enter, OIS::KC_RETURN },
        { sf::Keyboard::Backspace, OIS::KC_BACK },
        { sf::Keyboard::PageDown, OIS::KC_PGDOWN },
        { sf::Keyboard::Add, OIS::KC_ADD },
        { sf::Keyboard::Divide, OIS::KC_DIVIDE },
        { sf::Keyboard::Numpad0, OIS::KC_NUMPAD0 },
        { sf::Keyboard::Numpad9, OIS::KC_NUMPAD9 },
        { sf::Keyboard::F15, OIS::KC_F15 },
        { sf::Keyboard::Pause, OIS::KC_PAUSE },
    };
    for (const auto& pair : pairs)
    {
        // Cleared for each pair, so the two expected calls are the press and release of this key
        // alone.
        mMode->mCalls.clear();
        EXPECT_FALSE(send(keyEvent(sf::Event::KeyPressed, pair.first)));
        EXPECT_FALSE(send(keyEvent(sf::Event::KeyReleased, pair.first)));
        // A fatal check, because the lines below index both entries.
        ASSERT_EQ(2u, mMode->mCalls.size());
        EXPECT_EQ("keyPressed", mMode->mCalls[0].mKind);
        EXPECT_EQ(pair.second, mMode->mCalls[0].mKey) << pair.first;
        // A key press carries no character; characters arrive through separate TextEntered events,
        // tested further down.
        EXPECT_EQ(0u, mMode->mCalls[0].mText);
        EXPECT_EQ("keyReleased", mMode->mCalls[1].mKind);
        EXPECT_EQ(pair.second, mMode->mCalls[1].mKey) << pair.first;
    }

    // Every key of the window system has its own OIS code.
    SFMLToOISListener& listener = mManager.getInputManager().getListener();
    // A set drops duplicates, so two keys sharing a code would leave it smaller than KeyCount.
    std::set<OIS::KeyCode> codes;
    for (int key = 0; key < sf::Keyboard::KeyCount; ++key)
    {
        EXPECT_NE(OIS::KC_UNASSIGNED, listener.convertKey(key)) << key;
        codes.insert(listener.convertKey(key));
    }
    EXPECT_EQ(static_cast<std::size_t>(sf::Keyboard::KeyCount), codes.size());

    // Unknown keys and out-of-range codes make no event.
    mMode->mCalls.clear();
    // The two values just outside the valid range: Unknown is -1, and KeyCount is one past the
    // last key. True comes back because no mode was called.
    EXPECT_TRUE(send(keyEvent(sf::Event::KeyPressed, sf::Keyboard::Unknown)));
    EXPECT_TRUE(send(keyEvent(sf::Event::KeyReleased, static_cast<sf::Keyboard::Key>(sf::Keyboard::KeyCount))));
    EXPECT_TRUE(mMode->mCalls.empty());

    // A typed character comes as a key press without a code.
    sf::Event text;
    text.type = sf::Event::TextEntered;
    // A character beyond ASCII, which shows that the code point arrives unchanged as 233.
    text.text.unicode = 0x00e9;
    send(text);
    // One entry only: typed text produces no matching release.
    ASSERT_EQ(1u, mMode->mCalls.size());
    EXPECT_EQ("keyPressed", mMode->mCalls[0].mKind);
    EXPECT_EQ(OIS::KC_UNASSIGNED, mMode->mCalls[0].mKey);
    EXPECT_EQ(0x00e9u, mMode->mCalls[0].mText);
}

// A key's modifiers are the ones its event carries, those held when it went down: a quick
// Shift+1 has let Shift go on the live keyboard before a slow frame reads the 1 (the camera
// bookmark then restored where it should have stored). Other events read the live keyboard,
// on which a test holds nothing.
TEST_F(InputRoutingTest, AKeySeesTheModifiersItsEventCarries)
{
    struct Case
    {
        bool alt;
        bool control;
        bool shift;
    };
    // Each modifier appears once on its own, so a mix-up of two of them fails. The all and none
    // cases show that they neither exclude one another nor linger from the previous case.
    const Case cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, true},
        {false, false, false}};
    for (const Case& one : cases)
    {
        mMode->mCalls.clear();
        send(keyEvent(sf::Event::KeyPressed, sf::Keyboard::Num1, one.alt, one.control, one.shift));
        // The release uses another key than the press, so its modifiers have to come from its own
        // event.
        send(keyEvent(sf::Event::KeyReleased, sf::Keyboard::C, one.alt, one.control, one.shift));
        ASSERT_EQ(2u, mMode->mCalls.size());
        for (const RecordingMode::Call& call : mMode->mCalls)
        {
            EXPECT_EQ(one.shift, call.mShift) << call.mKind;
            EXPECT_EQ(one.control, call.mCtrl) << call.mKind;
            EXPECT_EQ(one.alt, call.mAlt) << call.mKind;
        }
    }

    // After Shift+1, the next mouse event and typed character see the live keyboard.
    mMode->mCalls.clear();
    // The key carries all three modifiers, so anything left over from it would show in the two
    // events that follow.
    send(keyEvent(sf::Event::KeyPressed, sf::Keyboard::Num1, true, true, true));
    send(wheelEvent(1.0f, 3, 4));
    sf::Event text;
    text.type = sf::Event::TextEntered;
    text.text.unicode = '!';
    send(text);
    ASSERT_EQ(3u, mMode->mCalls.size());
    EXPECT_TRUE(mMode->mCalls[0].mShift && mMode->mCalls[0].mCtrl);
    // Entry 0 is the key, entry 1 the wheel and entry 2 the typed character.
    for (std::size_t i = 1; i < 3; ++i)
    {
        EXPECT_FALSE(mMode->mCalls[i].mShift) << mMode->mCalls[i].mKind;
        EXPECT_FALSE(mMode->mCalls[i].mCtrl) << mMode->mCalls[i].mKind;
    }
}

TEST_F(InputRoutingTest, MouseEventsCarryTheMouseState)
{
    send(wheelEvent(1.0f, 30, 40));
    send(wheelEvent(-2.0f, 31, 41));
    send(wheelEvent(0.5f, 32, 42));
    sf::Event move;
    move.type = sf::Event::MouseMoved;
    move.mouseMove = sf::Event::MouseMoveEvent { 100, 200 };
    send(move);
    ASSERT_EQ(4u, mMode->mCalls.size());
    // A wheel turn arrives as mouseMoved with the step in Z.rel, which is an integer, so 0.5
    // becomes 0. The final 0 belongs to the plain move, which has no wheel step. Z.abs does not
    // add up the steps but stays 0.
    const int expectedZ[] = { 1, -2, 0, 0 };
    // A wheel event also updates the pointer position, so X follows the first three events before
    // the move sets it to 100.
    const int expectedX[] = { 30, 31, 32, 100 };
    for (int i = 0; i < 4; ++i)
    {
        const RecordingMode::Call& call = mMode->mCalls[static_cast<std::size_t>(i)];
        EXPECT_EQ("mouseMoved", call.mKind);
        EXPECT_EQ(expectedZ[i], call.mState.Z.rel) << i;
        EXPECT_EQ(0, call.mState.Z.abs) << i;
        EXPECT_EQ(expectedX[i], call.mState.X.abs) << i;
    }
    EXPECT_EQ(200, mMode->mCalls[3].mState.Y.abs);

    // Left and right held together set both bits; releasing one clears only its own.
    mMode->mCalls.clear();
    send(buttonEvent(sf::Event::MouseButtonPressed, sf::Mouse::Left, 1, 2));
    send(buttonEvent(sf::Event::MouseButtonPressed, sf::Mouse::Right, 1, 2));
    send(buttonEvent(sf::Event::MouseButtonReleased, sf::Mouse::Left, 1, 2));
    ASSERT_EQ(3u, mMode->mCalls.size());
    EXPECT_EQ("mousePressed", mMode->mCalls[0].mKind);
    EXPECT_EQ(OIS::MB_Left, mMode->mCalls[0].mButton);
    // Each button is one bit, 1 for left and 2 for right, and the state already includes the
    // event's own change. The mask goes from 1 to 3 with the second press, then to 2 when left is
    // released.
    EXPECT_EQ(1, mMode->mCalls[0].mState.buttons);
    EXPECT_EQ(OIS::MB_Right, mMode->mCalls[1].mButton);
    EXPECT_EQ(3, mMode->mCalls[1].mState.buttons);
    EXPECT_EQ("mouseReleased", mMode->mCalls[2].mKind);
    EXPECT_EQ(OIS::MB_Left, mMode->mCalls[2].mButton);
    EXPECT_EQ(2, mMode->mCalls[2].mState.buttons);

    // A resize makes no event but sets the size the next events carry.
    mMode->mCalls.clear();
    sf::Event resize;
    resize.type = sf::Event::Resized;
    resize.size = sf::Event::SizeEvent { 1024, 768 };
    EXPECT_TRUE(send(resize));
    sf::Event focus;
    focus.type = sf::Event::LostFocus;
    // Losing the focus is likewise reported as handled without a call to the mode.
    EXPECT_TRUE(send(focus));
    EXPECT_TRUE(mMode->mCalls.empty());
    // The earlier move is sent again, only to have an event that carries the new size.
    send(move);
    ASSERT_EQ(1u, mMode->mCalls.size());
    EXPECT_EQ(1024, mMode->mCalls[0].mState.width);
    EXPECT_EQ(768, mMode->mCalls[0].mState.height);
}

TEST_F(InputRoutingTest, EventsFollowTheInputFocus)
{
    // No receiver: nothing is called.
    SFMLToOISListener& listener = mManager.getInputManager().getListener();
    // The mode stays current in the manager but is cut off from input, which shows that delivery
    // depends on the receiver alone. It also means that the receiver found after the switch was
    // set by the switch.
    listener.setReceiver(nullptr);
    EXPECT_TRUE(send(keyEvent(sf::Event::KeyPressed, sf::Keyboard::A)));
    EXPECT_TRUE(mMode->mCalls.empty());

    // After a switch the new mode has the focus from its activation on.
    mManager.requestMode(ModeType::menuSkirmish, true);
    // The switch happens in this update, not in the request, so the new mode is fetched
    // afterwards.
    mManager.update(Ogre::FrameEvent { 0.0f, 0.0f });
    RecordingMode* next = static_cast<RecordingMode*>(mManager.getCurrentMode());
    EXPECT_EQ(next, listener.getReceiver());
    send(keyEvent(sf::Event::KeyPressed, sf::Keyboard::B));
    // Only B is recorded; the A sent while there was no receiver is not delivered later.
    ASSERT_EQ(1u, next->mCalls.size());
    EXPECT_EQ(OIS::KC_B, next->mCalls[0].mKey);
}

TEST(InputManagerTest, CameraBookmarksStoreAndRestoreTheCameraNode)
{
    InputManager input(nullptr);
    // Nodes without a scene manager are enough, as the bookmark works on positions and
    // orientations only.
    Ogre::SceneNode node(nullptr);
    Ogre::SceneNode child(nullptr);
    // The bookmark covers the child's orientation as well as the node's, so the node needs a child
    // before the first key is handled.
    node.addChild(&child);

    node.setPosition(1, 2, 3);
    node.setOrientation(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Z));
    child.setOrientation(Ogre::Quaternion(Ogre::Degree(45), Ogre::Vector3::UNIT_X));
    // Shift+3 stores bookmark 2.
    EXPECT_TRUE(input.handleCameraBookmarkKey(OIS::KC_3, true, &node));
    // The index is the digit less one, so key 3 uses slot 2; key 0 comes after 9 and uses slot 9.
    EXPECT_TRUE(input.mBookmarkSet[2]);

    // Changes everything that was stored, so a restore that misses one part is noticed.
    node.setPosition(9, 9, 9);
    node.resetOrientation();
    child.resetOrientation();
    // 3 alone restores it; 4 alone, never stored, does nothing; 0 is bookmark 9.
    EXPECT_FALSE(input.handleCameraBookmarkKey(OIS::KC_4, false, &node));
    // A bookmark that was never set returns false and leaves the camera where it was.
    EXPECT_EQ(Ogre::Vector3(9, 9, 9), node.getPosition());
    EXPECT_TRUE(input.handleCameraBookmarkKey(OIS::KC_3, false, &node));
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), node.getPosition());
    // Orientations are compared within half a degree, since rotations in floating point need not
    // match exactly.
    EXPECT_TRUE(node.getOrientation().equals(Ogre::Quaternion(Ogre::Degree(30), Ogre::Vector3::UNIT_Z), Ogre::Degree(0.5f)));
    EXPECT_TRUE(child.getOrientation().equals(Ogre::Quaternion(Ogre::Degree(45), Ogre::Vector3::UNIT_X), Ogre::Degree(0.5f)));

    EXPECT_TRUE(input.handleCameraBookmarkKey(OIS::KC_0, true, &node));
    EXPECT_TRUE(input.mBookmarkSet[9]);
    // Keys that are no digit touch no bookmark.
    EXPECT_FALSE(input.handleCameraBookmarkKey(OIS::KC_ESCAPE, true, &node));
    // In the OIS codes Escape comes directly before 1 and minus directly after 0, so these two
    // keys test both edges of the digit range.
    EXPECT_FALSE(input.handleCameraBookmarkKey(OIS::KC_MINUS, true, &node));
    // Both nodes live on the stack and the child is destroyed first. Detaching it here leaves no
    // link between them when that happens.
    node.removeAllChildren();
}

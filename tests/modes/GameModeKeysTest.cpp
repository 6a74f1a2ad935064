// The in-game screen's keys: the camera keys, the window keys, the quit confirmation with its
// pause (none where other humans wait), the chat box, the console, the bookmarks and the keys
// that only act with a local server.

#include "GameScreenFixture.h"

#include "camera/CameraManager.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "modes/GameEditorModeConsole.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/BDServer.h"
#include "network/EventMessage.h"
#include "render/BDFrameListener.h"
#include "utils/ConfigManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using namespace gamescreen;

namespace
{
//! Where the camera is and how it looks.
struct View
{
    Ogre::Vector3 position;
    float heading = 0.0f;
    float tilt = 0.0f;
};

class GameModeKeysTest : public GameScreenTest
{
protected:
    GameModeKeysTest()
    {
        // Inside the map, away from the height limits; the view the screen turns to is reached.
        mListener->resetCamera(Ogre::Vector3(6.0f, 2.0f, 10.0f));
        for (int i = 0; i < 100 && camera().isRotatingToView(); ++i)
            camera().updateCameraFrameTime(0.05f);
    }

    CameraManager& camera() { return *mListener->getCameraManager(); }

    View view()
    {
        View v;
        Ogre::SceneNode* node = camera().getActiveCameraNode();
        v.position = node->getPosition();
        v.heading = node->getOrientation().getRoll().valueDegrees();
        v.tilt = node->getChild(0)->getOrientation().getPitch().valueDegrees();
        return v;
    }

    //! Holds the key for a few camera steps; the view before and after.
    std::pair<View, View> holdKey(sf::Keyboard::Key key)
    {
        const View before = view();
        pressKey(key);
        for (int i = 0; i < 4; ++i)
            camera().updateCameraFrameTime(0.05f);
        releaseKey(key);
        const View after = view();
        // Let the camera come to rest again.
        for (int i = 0; i < 100; ++i)
            camera().updateCameraFrameTime(0.05f);
        return {before, after};
    }
};

int sign(float value)
{
    if (std::fabs(value) < 1e-3f)
        return 0;
    return value > 0.0f ? 1 : -1;
}
}

TEST_F(GameModeKeysTest, CameraKeysMoveTurnAndTiltTheView)
{
    // Pans are along the view: with the default heading, forward is +y.
    struct Row
    {
        sf::Keyboard::Key key;
        const char* name;
        int dx, dy, dz, heading, tilt;
    };
    const Row rows[] = {
        {sf::Keyboard::W, "W", 0, 1, 0, 0, 0},
        {sf::Keyboard::Up, "Up", 0, 1, 0, 0, 0},
        {sf::Keyboard::S, "S", 0, -1, 0, 0, 0},
        {sf::Keyboard::Down, "Down", 0, -1, 0, 0, 0},
        {sf::Keyboard::A, "A", -1, 0, 0, 0, 0},
        {sf::Keyboard::Left, "Left", -1, 0, 0, 0, 0},
        {sf::Keyboard::D, "D", 1, 0, 0, 0, 0},
        {sf::Keyboard::Right, "Right", 1, 0, 0, 0, 0},
        {sf::Keyboard::Home, "Home (zoom out)", 0, 0, 1, 0, 0},
        {sf::Keyboard::End, "End (zoom in)", 0, 0, -1, 0, 0},
        {sf::Keyboard::PageUp, "PageUp (look up)", 0, 0, 0, 0, 1},
        {sf::Keyboard::PageDown, "PageDown (look down)", 0, 0, 0, 0, -1},
    };
    for (const Row& row : rows)
    {
        const auto views = holdKey(row.key);
        const View& a = views.first;
        const View& b = views.second;
        EXPECT_EQ(sign(b.position.x - a.position.x), row.dx) << row.name;
        EXPECT_EQ(sign(b.position.y - a.position.y), row.dy) << row.name;
        EXPECT_EQ(sign(b.position.z - a.position.z), row.dz) << row.name;
        EXPECT_EQ(sign(b.heading - a.heading), row.heading) << row.name;
        EXPECT_EQ(sign(b.tilt - a.tilt), row.tilt) << row.name;
    }

    // Q and E turn the view about its target, one way and the other.
    const auto q = holdKey(sf::Keyboard::Q);
    const auto e = holdKey(sf::Keyboard::E);
    EXPECT_NE(sign(q.second.heading - q.first.heading), 0);
    EXPECT_EQ(sign(e.second.heading - e.first.heading), -sign(q.second.heading - q.first.heading));

    // A released key leaves the camera at rest.
    const View rest = view();
    camera().updateCameraFrameTime(0.05f);
    EXPECT_LT(rest.position.distance(view().position), 1e-3f);
}

TEST_F(GameModeKeysTest, EdgeScrollingFollowsTheSettingAndWaitsForTheMovementKeys)
{
    const int left = 5;
    const int middleY = static_cast<int>(ClientStack::Height / 2);
    auto scrollsLeft = [&]() {
        const float before = view().position.x;
        moveMouse(left, middleY);
        for (int i = 0; i < 4; ++i)
            camera().updateCameraFrameTime(0.05f);
        moveMouse(640, middleY);
        const bool moved = view().position.x < before - 1e-3f;
        for (int i = 0; i < 100; ++i)
            camera().updateCameraFrameTime(0.05f);
        return moved;
    };

    mConfig->setUserSetting(UserConfig::input, UserConfig::AUTOSCROLL, "No");
    EXPECT_FALSE(scrollsLeft());
    mConfig->setUserSetting(UserConfig::input, UserConfig::AUTOSCROLL, "yes");
    EXPECT_FALSE(scrollsLeft()) << "only \"Yes\" turns it on";
    mConfig->setUserSetting(UserConfig::input, UserConfig::AUTOSCROLL, "Yes");
    EXPECT_TRUE(scrollsLeft());

    // While W holds the camera, the edge does nothing sideways.
    pressKey(sf::Keyboard::W);
    EXPECT_FALSE(scrollsLeft());
    releaseKey(sf::Keyboard::W);
    EXPECT_TRUE(scrollsLeft());
}

TEST_F(GameModeKeysTest, WindowKeysToggleTheirWindows)
{
    const std::pair<sf::Keyboard::Key, std::string> rows[] = {
        {sf::Keyboard::F1, GameMode::HelpWindow},
        {sf::Keyboard::F2, GameMode::PlayerSettingsWindow},
        {sf::Keyboard::F3, GameMode::ObjectivesWindow},
        {sf::Keyboard::F4, GameMode::SkillTreeWindow},
        {sf::Keyboard::F10, GameMode::OptionsWindow},
    };
    for (const auto& row : rows)
    {
        EXPECT_FALSE(isVisible(row.second)) << row.second;
        pressKey(row.first);
        releaseKey(row.first);
        EXPECT_TRUE(isVisible(row.second)) << row.second;
        pressKey(row.first);
        EXPECT_FALSE(isVisible(row.second)) << row.second;
    }

    // Escape shows the quit confirmation and pauses; twice leaves the game running.
    pressKey(sf::Keyboard::Escape);
    EXPECT_TRUE(isVisible(GameMode::ConfirmExitWindow));
    EXPECT_TRUE(map().getGamePaused());
    pressKey(sf::Keyboard::Escape);
    EXPECT_FALSE(isVisible(GameMode::ConfirmExitWindow));
    EXPECT_FALSE(map().getGamePaused());

    // F11: the frame listener's debug text.
    EXPECT_FALSE(mListener->getShowDebugInfo());
    pressKey(sf::Keyboard::F11);
    EXPECT_TRUE(mListener->getShowDebugInfo());
    pressKey(sf::Keyboard::F11);
    EXPECT_FALSE(mListener->getShowDebugInfo());
    EXPECT_TRUE(requests().empty());
}

// The quit confirmation pauses the game only where no other human waits on this player's
// turns: in a game that others play through the server, the game goes on behind it.
TEST_F(GameModeKeysTest, TheQuitConfirmationPausesOnlyWhereNoOtherHumanWaits)
{
    Player* other = new Player(&map(), 0);
    other->setNickname("Other");
    map().addPlayer(other);
    map().getSeatById(2)->setPlayer(other);

    struct Case
    {
        const char* what;
        int32_t otherId;
        SocketClientSource source;
        bool pauses;
    };
    const Case cases[] = {
        {"a computer keeper on the other seat", 0, SocketClientSource::socket, true},
        {"another human through the server", Player::FIRST_HUMAN_ID + 1, SocketClientSource::socket, false},
        {"another human in a replay", Player::FIRST_HUMAN_ID + 1, SocketClientSource::replay, true},
    };
    for (const Case& c : cases)
    {
        other->setId(c.otherId);
        mClient->setSource(c.source);
        pressKey(sf::Keyboard::Escape);
        EXPECT_TRUE(isVisible(GameMode::ConfirmExitWindow)) << c.what;
        EXPECT_EQ(map().getGamePaused(), c.pauses) << c.what;
        pressKey(sf::Keyboard::Escape);
        EXPECT_FALSE(isVisible(GameMode::ConfirmExitWindow)) << c.what;
        EXPECT_FALSE(map().getGamePaused()) << c.what;
    }
    mClient->setSource(SocketClientSource::socket);
}

TEST_F(GameModeKeysTest, ChatBoxSendsItsLineAndClosesOnEscape)
{
    pressKey(sf::Keyboard::Enter);
    EXPECT_EQ(mode().getKeyboardRouting(), KeyboardRouting::chat);
    EXPECT_TRUE(isVisible(GameMode::ChatEditBox));
    EXPECT_TRUE(isVisible("GameChatWindow/GameChatText"));

    // Keys go to the box, not to the camera or the windows.
    pressKey(sf::Keyboard::F1);
    typeText("hi [all]");
    EXPECT_FALSE(isVisible(GameMode::HelpWindow));
    EXPECT_EQ(widgetText(GameMode::ChatEditBox), "hi [all]");

    pressKey(sf::Keyboard::Enter);
    EXPECT_EQ(mode().getKeyboardRouting(), KeyboardRouting::normal);
    EXPECT_FALSE(isVisible(GameMode::ChatEditBox));
    EXPECT_FALSE(isVisible("GameChatWindow/GameChatText"));
    std::vector<Request> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, ClientNotificationType::chat);
    std::string text;
    sent[0].fields >> text;
    EXPECT_EQ(text, "hi [all]");
    EXPECT_EQ(widgetText(GameMode::ChatEditBox), "");

    // Enter on an empty box sends nothing; Escape throws the line away.
    clearRequests();
    pressKey(sf::Keyboard::Enter);
    pressKey(sf::Keyboard::Enter);
    pressKey(sf::Keyboard::Enter);
    typeText("never sent");
    pressKey(sf::Keyboard::Escape);
    EXPECT_EQ(mode().getKeyboardRouting(), KeyboardRouting::normal);
    EXPECT_EQ(widgetText(GameMode::ChatEditBox), "");
    EXPECT_FALSE(map().getGamePaused()) << "the Escape of the chat box is not the quit key";
    EXPECT_TRUE(requests().empty());

    // The box takes no longer line than the server relays: typing on adds nothing.
    pressKey(sf::Keyboard::Enter);
    typeText(std::string(BDServer::MAX_CHAT_LINE_CHARACTERS + 10, 'w'));
    EXPECT_EQ(widgetText(GameMode::ChatEditBox), std::string(BDServer::MAX_CHAT_LINE_CHARACTERS, 'w'));
    pressKey(sf::Keyboard::Escape);
}

TEST_F(GameModeKeysTest, BookmarksSavingAndFlights)
{
    // A stored bookmark (Shift+3) is put back by 3 alone; 4 without one does nothing.
    input().handleCameraBookmarkKey(OIS::KC_3, true, camera().getActiveCameraNode());
    const View stored = view();
    mListener->resetCamera(Ogre::Vector3(2.0f, 1.0f, 8.0f));
    pressKey(sf::Keyboard::Num4);
    EXPECT_GT(view().position.distance(stored.position), 1.0f);
    pressKey(sf::Keyboard::Num3);
    EXPECT_LT(view().position.distance(stored.position), 1e-3f);

    // T flies to the seat's starting tile.
    EXPECT_FALSE(camera().isFlyingToTarget());
    pressKey(sf::Keyboard::T);
    EXPECT_TRUE(camera().isFlyingToTarget());

    // F5 without a local server: an event line instead of a request.
    pressKey(sf::Keyboard::F5);
    EXPECT_TRUE(requests().empty());
    ASSERT_EQ(mode().getEventMessages().size(), 1u);
    EXPECT_EQ(mode().getEventMessages()[0]->getText(), "You cannot save the game when not launching in server mode");
}

TEST_F(GameModeKeysTest, ConsoleTakesTheKeysUntilItClosesAndRunsItsCommands)
{
    GameEditorModeConsole* console = mode().getConsole();
    ASSERT_NE(console, nullptr);
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    CEGUI::Window* editbox = nullptr;
    const auto output = [console](const std::string& item) {
        for (int i = 0; i < 500; ++i)
        {
            console->update();
            const std::vector<std::string> items = console->getOutputItems();
            if (std::find(items.begin(), items.end(), item) != items.end())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };

    // Each console key opens it; the character of the key is not typed into it.
    for (sf::Keyboard::Key key : {sf::Keyboard::Tilde, sf::Keyboard::F12})
    {
        pressKey(key);
        EXPECT_EQ(mode().getKeyboardRouting(), KeyboardRouting::console);
        ASSERT_EQ(gui.getRootWindow()->getName(), "WindowConsole");
        editbox = gui.getRootWindow()->getChild("Editbox");
        if (key == sf::Keyboard::Tilde)
            typeText("`");
        // The map's keys do nothing meanwhile.
        pressKey(sf::Keyboard::F1);
        typeText("6*7");
        EXPECT_EQ(std::string(editbox->getText().c_str()).substr(0, 3), "6*7");
        pressKey(sf::Keyboard::Enter);
        EXPECT_TRUE(output("42"));
        pressKey(key == sf::Keyboard::Tilde ? sf::Keyboard::Escape : key);
        EXPECT_EQ(mode().getKeyboardRouting(), KeyboardRouting::normal);
        EXPECT_EQ(gui.getRootWindow(), mode().getRootWindow());
        EXPECT_FALSE(isVisible(GameMode::HelpWindow));
        EXPECT_FALSE(map().getGamePaused()) << "the console's Escape is not the quit key";
    }
    // The map's keys work again.
    pressKey(sf::Keyboard::F1);
    EXPECT_TRUE(isVisible(GameMode::HelpWindow));

    // The tile-information command switches the screen's flag.
    ConsoleInterface& commands = console->getConsoleInterface();
    for (bool expected : {true, false})
    {
        EXPECT_EQ(commands.dispatchClientCommand("tilevisualdebug", ModeType::game, *mListener->getModeManager()),
            Command::Result::success);
        EXPECT_EQ(mode().isTileInformationEnabled(), expected);
    }
}

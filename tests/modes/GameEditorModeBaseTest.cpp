// What the in-game screen and the editor share, seen on the in-game screen: the chat and
// event panes and their clocks, the server's messages that reach the screen through the
// client, the tile selection, the culling and the minimap it drives, and the end of the
// game when the screen goes.

#include "GameScreenFixture.h"

#include "camera/CameraManager.h"
#include "camera/CullingManager.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/EventMessage.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/MiniMapDrawn.h"

#include <OgreColourValue.h>
#include <Overlay/OgreOverlayElement.h>
#include <Overlay/OgreOverlayManager.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace gamescreen;

namespace
{
const std::string ChatText = "GameChatWindow/GameChatText";
const std::string EventText = "GameEventText";
}

TEST_F(GameScreenTest, ServerMessagesReachTheScreen)
{
    // A chat line: shown for 30 s of counted frame time (a frame counts twice); its text joins
    // the pane at the frame's end.
    BDPacket chat;
    chat << std::string("Ann") << std::string("[colour='FFFF0000']hello") << int32_t(2);
    mClient->handle(ServerNotificationType::chat, chat);
    EXPECT_TRUE(isVisible(ChatText));
    frame(0.0f);
    EXPECT_EQ(widgetText(ChatText).find("Ann"), widgetText(ChatText).find("]") + 1);
    EXPECT_NE(widgetText(ChatText).find("\\[colour='FFFF0000']hello"), std::string::npos) << widgetText(ChatText);
    for (int i = 0; i < 14; ++i)
        frame(1.0f);
    EXPECT_TRUE(isVisible(ChatText));
    frame(1.0f);
    EXPECT_FALSE(isVisible(ChatText));

    // An event line of the server, and the client's own.
    BDPacket event;
    event << std::string("Pay day!") << EventMessageType::seat;
    mClient->handle(ServerNotificationType::chatServer, event);
    ASSERT_EQ(mode().getEventMessages().size(), 1u);
    frame(0.0f);
    EXPECT_NE(widgetText(EventText).find("Pay day!"), std::string::npos);

    // The local seat's values and the goals.
    Seat* seat = localPlayer().getSeat();
    seat->mGold = 1234;
    seat->mGoldMax = 5000;
    seat->mMana = 250.5;
    seat->mManaDelta = -3;
    seat->mNumClaimedTiles = 24;
    seat->mNumCreaturesFighters = 2;
    seat->mNumCreaturesFightersMax = 15;
    BDPacket refresh;
    seat->exportToPacketForUpdate(refresh);
    refresh << std::string("Claim 40 tiles");
    seat->mGold = 0;
    mClient->handle(ServerNotificationType::refreshPlayerSeat, refresh);
    EXPECT_EQ(widgetText("HorizontalPipe/GoldDisplay"), "1234/5000");
    EXPECT_EQ(widgetText("HorizontalPipe/ManaDisplay"), "250.5 -3");
    EXPECT_EQ(widgetText("HorizontalPipe/TerritoryDisplay"), "24");
    EXPECT_EQ(widgetText("HorizontalPipe/CreaturesDisplay"), "2/15");
    EXPECT_EQ(widgetText("ObjectivesWindow/ObjectivesText"), "Claim 40 tiles");

    // A text for the pointer, in red.
    BDPacket text;
    text << std::string("Not enough gold");
    mClient->handle(ServerNotificationType::displayText, text);
    EXPECT_EQ(pointerText(), "Not enough gold");
    EXPECT_EQ(Ogre::OverlayManager::getSingleton().getOverlayElement("pointerInfo")->getColour(),
        Ogre::ColourValue::Red);
}

TEST_F(GameScreenTest, EventLinesExpireTogetherAndKeepTheScroll)
{
    mListener->setEventMaxTimeDisplay(0.2f);
    mode().addEventMessage(new EventMessage("first", EventMessageType::help));
    mode().addEventMessage(new EventMessage("second", EventMessageType::help));
    frame(0.01f);
    EXPECT_EQ(mode().getEventMessages().size(), 2u);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    mode().addEventMessage(new EventMessage("third", EventMessageType::help));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    frame(0.01f);
    ASSERT_EQ(mode().getEventMessages().size(), 1u);
    EXPECT_EQ(widgetText(EventText).find("first"), std::string::npos);
    EXPECT_NE(widgetText(EventText).find("third"), std::string::npos);
}

// The event pane is on the screen only while it holds events: an empty pane would be a dark
// box over the map.
TEST_F(GameScreenTest, TheEventPaneShowsWhileItHoldsEvents)
{
    EXPECT_FALSE(isVisible(EventText));
    frame(0.01f);
    EXPECT_FALSE(isVisible(EventText));
    mListener->setEventMaxTimeDisplay(0.1f);
    mode().addEventMessage(new EventMessage("first", EventMessageType::help));
    EXPECT_TRUE(isVisible(EventText));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    frame(0.01f);
    EXPECT_TRUE(mode().getEventMessages().empty());
    EXPECT_FALSE(isVisible(EventText));
    mode().addEventMessage(new EventMessage("second", EventMessageType::help));
    EXPECT_TRUE(isVisible(EventText));
}

TEST_F(GameScreenTest, TileSelectionOfTheScreen)
{
    mode().selectTileRectangle(2, 3, 4, 2);
    EXPECT_EQ(selectedTiles(), (std::vector<std::string>{"2,2", "3,2", "4,2", "2,3", "3,3", "4,3"}));
    mode().selectTileRectangle(5, 5, 5, 5);
    EXPECT_EQ(selectedTiles(), std::vector<std::string>{"5,5"});
    mode().selectTileList({map().getTile(1, 1), nullptr, map().getTile(9, 4)});
    EXPECT_EQ(selectedTiles(), (std::vector<std::string>{"1,1", "9,4"}));
    // A rectangle past the map's edges is cut to it.
    mode().selectTileRectangle(-5, -5, 0, 0);
    EXPECT_EQ(selectedTiles(), std::vector<std::string>{"0,0"});
    mode().clearTileSelection();
    EXPECT_TRUE(selectedTiles().empty());
}

TEST_F(GameScreenTest, LeavingTheScreenEndsTheGame)
{
    moveToTile(3, 3);
    ASSERT_NE(input().mEntityHovered, nullptr);
    mode().addEventMessage(new EventMessage("line", EventMessageType::help));

    mListener->getModeManager()->requestMode(ModeType::menuMain, true);
    frame(0.01f);
    EXPECT_NE(mListener->getModeManager()->getCurrentModeType(), ModeType::game);
    EXPECT_FALSE(mClient->isConnected());
    EXPECT_EQ(map().getLocalPlayer(), nullptr);
    EXPECT_TRUE(map().getCreatures().empty());
    EXPECT_EQ(input().mEntityHovered, nullptr);
}

TEST_F(GameScreenTest, TheViewCullsTheTilesAndTheMinimapMovesTheCamera)
{
    // Culling runs from the screen's start and follows the camera every frame: off the map
    // no tile keeps the screen's bit, back over it the tiles in view get it again.
    ASSERT_NE(mode().getCullingManager(), nullptr);
    EXPECT_TRUE(mode().getCullingManager()->isCullingEnabled());
    const auto shownTiles = [this]() {
        int shown = 0;
        for (int32_t y = 0; y < map().getMapSizeY(); ++y)
            for (int32_t x = 0; x < map().getMapSizeX(); ++x)
                shown += (map().getTile(x, y)->getTileCullingMask() & CullingManager::SCREEN_CULLING_MASK) != 0;
        return shown;
    };
    frame(0.01f);
    EXPECT_GT(shownTiles(), 0);
    mListener->resetCamera(Ogre::Vector3(200.0f, 200.0f, 10.0f));
    frame(0.01f);
    EXPECT_EQ(shownTiles(), 0);
    mListener->resetCamera(Ogre::Vector3(6.0f, -4.0f, 16.0f));
    frame(0.01f);
    EXPECT_GT(shownTiles(), 0);

    // The minimap of the kind the settings name (by default the drawn one); a click on it flies
    // the camera to the point under it.
    ASSERT_NE(mode().getMiniMap(), nullptr);
    EXPECT_NE(dynamic_cast<MiniMapDrawn*>(mode().getMiniMap()), nullptr);
    frame(0.6f);
    const sf::Vector2i pixel = pixelOfWidget(Gui::miniMap) + sf::Vector2i(30, -40);
    const Ogre::Vector2 target = mode().getMiniMap()->getWorldPositionFromClick(pixel.x, pixel.y);
    CameraManager& camera = *mListener->getCameraManager();
    EXPECT_FALSE(camera.isFlyingToTarget());
    moveMouse(pixel.x, pixel.y);
    pressButton(sf::Mouse::Left);
    releaseButton(sf::Mouse::Left);
    EXPECT_TRUE(camera.isFlyingToTarget());
    for (int i = 0; i < 400 && camera.isFlyingToTarget(); ++i)
        camera.updateCameraFrameTime(0.05f);
    EXPECT_NEAR(camera.getCameraViewTarget().x, target.x, 1.0f);
    EXPECT_NEAR(camera.getCameraViewTarget().y, target.y, 1.0f);
}

// The chat and event panes of both screens: a new line shows at once, however many came
// before it, as the frame draws the pane; the wheel over a pane scrolls it back and leaves the
// camera, which it zooms over the map; a player reading older lines is not pulled away by
// the next line, and back at the end the pane follows again.
namespace
{
class ScreenPanesTest : public GameScreenTest, public ::testing::WithParamInterface<ModeType>
{
protected:
    ScreenPanesTest() : GameScreenTest(GetParam()) {}

    //! The nth line of a pane: a chat line of the other player, or an event line.
    void say(const std::string& pane, int n)
    {
        const std::string text = "line " + std::to_string(n);
        if (pane == ChatText)
        {
            BDPacket chat;
            chat << std::string("Ann") << text << int32_t(2);
            mClient->handle(ServerNotificationType::chat, chat);
        }
        else
        {
            screen().addEventMessage(new EventMessage(text, EventMessageType::help));
        }
        frame(0.0f);
        draw();
    }

    void wheelOver(const std::string& path, float delta, int notches)
    {
        const sf::Vector2i pixel = pixelOfWidget(path);
        moveMouse(pixel.x, pixel.y);
        for (int i = 0; i < notches; ++i)
            wheel(delta);
        draw();
    }
};
}

TEST_P(ScreenPanesTest, PanesFollowTheNewestLineAndTheWheelScrollsThemNotTheCamera)
{
    // The wheel over the map zooms.
    const float height = restingCameraHeight();
    const sf::Vector2i map = pixelOfTile(4, 4);
    moveMouse(map.x, map.y);
    wheel(1.0f);
    EXPECT_LT(restingCameraHeight(), height - 0.1f);

    for (const std::string& pane : {ChatText, EventText})
    {
        int n = 1;
        for (; n <= 14; ++n)
        {
            say(pane, n);
            EXPECT_TRUE(textScroll(pane).atEnd()) << pane << " hides line " << n << " at " << textScroll(pane).position
                                                  << " of " << textScroll(pane).document;
        }
        ASSERT_TRUE(textScroll(pane).overflows()) << pane;
        mStack.screenshot(std::string(GetParam() == ModeType::game ? "modes_game_" : "modes_editor_") + "newest_"
            + pane.substr(pane.rfind('/') + 1));

        const float end = textScroll(pane).position;
        const float before = restingCameraHeight();
        wheelOver(pane, 1.0f, 3);
        EXPECT_LT(textScroll(pane).position, end - 10.0f) << pane;
        EXPECT_FLOAT_EQ(restingCameraHeight(), before) << pane << ": the wheel zoomed";

        const float reading = textScroll(pane).position;
        say(pane, n++);
        EXPECT_FLOAT_EQ(textScroll(pane).position, reading) << pane;

        wheelOver(pane, -1.0f, 30);
        EXPECT_TRUE(textScroll(pane).atEnd()) << pane;
        say(pane, n++);
        EXPECT_TRUE(textScroll(pane).atEnd()) << pane;
    }
}

INSTANTIATE_TEST_SUITE_P(GameAndEditor, ScreenPanesTest, ::testing::Values(ModeType::game, ModeType::editor),
    [](const ::testing::TestParamInfo<ModeType>& info) { return info.param == ModeType::game ? "game" : "editor"; });

// However many lines come, each pane keeps its newest few hundred (the oldest go) and shows
// the newest; a player reading older lines keeps them in view while the oldest go above them:
// the text below the view grows by the new lines alone.
TEST_P(ScreenPanesTest, PanesKeepTheirNewestLinesAndAReaderKeepsHisPlace)
{
    auto longLine = [](int n) {
        std::string line = "line " + std::to_string(100000 + n) + " ";
        while (line.size() < 256)
            line += static_cast<char>('a' + line.size() % 26);
        return line;
    };
    auto sayLong = [&](const std::string& pane, int from, int count) {
        for (int n = from; n < from + count; ++n)
        {
            if (pane == ChatText)
            {
                BDPacket chat;
                chat << std::string("Ann") << longLine(n) << int32_t(2);
                mClient->handle(ServerNotificationType::chat, chat);
            }
            else
                screen().addEventMessage(new EventMessage(longLine(n), EventMessageType::help));
        }
        frame(0.0f);
        draw();
    };
    auto lines = [](const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); };

    for (const std::string& pane : {ChatText, EventText})
    {
        // 1,500 lines, most of them in one frame.
        sayLong(pane, 1, 1200);
        sayLong(pane, 1201, 300);
        const std::string text = widgetText(pane);
        EXPECT_LE(lines(text), Gui::TEXT_PANE_MAX_LINES) << pane;
        EXPECT_LE(text.size(), Gui::TEXT_PANE_MAX_CHARACTERS + 1024) << pane;
        EXPECT_GT(lines(text), 60u) << pane;
        EXPECT_NE(text.find(longLine(1500)), std::string::npos) << pane;
        EXPECT_EQ(text.find(longLine(1)), std::string::npos) << pane;
        EXPECT_TRUE(textScroll(pane).atEnd()) << pane;
        if (pane == EventText)
        {
            EXPECT_LE(screen().getEventMessages().size(), Gui::TEXT_PANE_MAX_LINES);
        }

        // The reader scrolls up a little; 40 more lines come, and as many old ones go.
        const sf::Vector2i pixel = pixelOfWidget(pane);
        moveMouse(pixel.x, pixel.y);
        for (int i = 0; i < 3; ++i)
            wheel(1.0f);
        draw();
        const TextScroll before = textScroll(pane);
        ASSERT_FALSE(before.atEnd()) << pane;
        const std::size_t linesBefore = lines(widgetText(pane));
        sayLong(pane, 1501, 40);
        const TextScroll after = textScroll(pane);
        EXPECT_FALSE(after.atEnd()) << pane;
        EXPECT_EQ(lines(widgetText(pane)), linesBefore) << pane;
        // Lines of one length take one height each.
        const float lineHeight = after.document / static_cast<float>(lines(widgetText(pane)));
        EXPECT_NEAR((after.document - after.position) - (before.document - before.position), 40.0f * lineHeight,
            lineHeight * 0.5f)
            << pane;
    }
}

// Where the newest lines of a pane's text begin: no more lines than the bound, no more
// characters, and the newest line whole whatever its length.
TEST(PaneBoundsTest, TheNewestLinesWithinTheBounds)
{
    std::string many;
    for (std::size_t i = 0; i < Gui::TEXT_PANE_MAX_LINES + 5; ++i)
        many += "l" + std::to_string(i) + "\n";
    const std::size_t start = Gui::newestPaneLinesStart(many);
    EXPECT_EQ(many.substr(start, 3), "l5\n");
    EXPECT_EQ(Gui::newestPaneLinesStart("a\nb\n"), 0u);
    EXPECT_EQ(Gui::newestPaneLinesStart(""), 0u);

    const std::string wide(Gui::TEXT_PANE_MAX_CHARACTERS / 2 - 10, 'w');
    const std::string text = std::string(100, 'o') + "\n" + wide + "\n" + wide + "\n";
    EXPECT_EQ(text.substr(Gui::newestPaneLinesStart(text)), wide + "\n" + wide + "\n");
    const std::string huge(Gui::TEXT_PANE_MAX_CHARACTERS * 2, 'h');
    EXPECT_EQ(Gui::newestPaneLinesStart("a\n" + huge), 2u);

    // Lines held for a pane until the frame's end: the newest that it would keep.
    PaneLines held;
    for (std::size_t i = 0; i < 3 * Gui::TEXT_PANE_MAX_LINES; ++i)
        held.add("h" + std::to_string(i) + "\n");
    const std::string taken = held.take();
    EXPECT_EQ(static_cast<std::size_t>(std::count(taken.begin(), taken.end(), '\n')), Gui::TEXT_PANE_MAX_LINES);
    EXPECT_EQ(taken.substr(taken.size() - 5), "h599\n");
    EXPECT_TRUE(held.empty());
}

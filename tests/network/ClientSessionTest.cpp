// The client against a hand-driven server: the hand-shake, the turn acknowledgements, the
// request queue, chat and events, tiles and entities on the client map.

#include "ClientTestSupport.h"
#include "ForgedLogText.h"
#include "ServerMessages.h"
#include "TestSupport.h"

#include "entities/GameEntityType.h"
#include "entities/MapLight.h"
#include "entities/Tile.h"
#include "entities/TileVisual.h"
#include "game/Player.h"
#include "gamemap/DraggableTileContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

using namespace clienttest;

namespace
{
class ClientSessionTest : public ::testing::Test
{
protected:
    ClientWorld w;

    //! Connection, level, nickname, players and the start of the game on seat 1.
    void startGame()
    {
        w.connect();
        ServerNotification level = makeLoadLevel(8, 6, "", {{{1, 1}}, {{2, 2}}, {}, {}, {{3, 3}}});
        w.mServer.send(level);
        ServerNotification accepted = makeClientAccepted();
        w.mServer.send(accepted);
        ServerNotification start = makeStartGameMode(ServerMode::singlePlayer);
        w.mServer.send(start);
        ASSERT_TRUE(w.mClient->waitForHandled(3));
        w.mServer.expect(ClientNotificationType::levelOK);
        ASSERT_NE(w.mMap->getLocalPlayer(), nullptr);
    }

    void handle(ServerNotification& n)
    {
        BDPacket packet = copyOf(n.mPacket);
        int32_t type = 0;
        packet >> type;
        w.mClient->handle(static_cast<ServerNotificationType>(type), packet);
    }
};

TEST_F(ClientSessionTest, HandShakeBuildsTheMapAndAnswersAtOnce)
{
    w.connect();

    // The rock group names a tile outside the map: it is left out.
    ServerNotification level = makeLoadLevel(8, 6, "", {{{1, 1}}, {{2, 2}, {99, 1}}, {{4, 0}}, {{5, 5}}, {{3, 3}}});
    w.mServer.send(level);
    ASSERT_TRUE(w.mClient->waitForHandled(1));
    w.mServer.expect(ClientNotificationType::levelOK);

    GameMap& map = *w.mMap;
    EXPECT_EQ(map.getMapSizeX(), 8);
    EXPECT_EQ(map.getMapSizeY(), 6);
    EXPECT_EQ(map.getTileSetName(), "Default");
    EXPECT_EQ(map.getLevelName(), "Twin test");
    EXPECT_EQ(w.mClient->getLevelFilename(), "Twin test");
    EXPECT_EQ(map.getLevelFightMusicFile(), "FightTrack");
    ASSERT_EQ(map.getSeats().size(), 3u);
    EXPECT_EQ(map.getSeatById(2)->mStartingX, 3);

    struct Expected
    {
        int32_t x, y;
        TileType type;
        TileVisual visual;
    };
    const Expected tiles[] = {
        {1, 1, TileType::gold, TileVisual::goldFull},
        {2, 2, TileType::rock, TileVisual::rockFull},
        {4, 0, TileType::gem, TileVisual::gemFull},
        {5, 5, TileType::water, TileVisual::waterGround},
        {3, 3, TileType::lava, TileVisual::lavaGround},
        {0, 0, TileType::dirt, TileVisual::nullTileVisual},
    };
    for (const Expected& e : tiles)
    {
        const Tile* tile = map.getTile(e.x, e.y);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getType(), e.type) << e.x << "," << e.y;
        if (e.visual != TileVisual::nullTileVisual)
        {
            EXPECT_EQ(tile->getTileVisual(), e.visual) << e.x << "," << e.y;
        }
    }

    // pickNick: the nickname goes back at once and the seat lobby is asked for.
    ServerNotification pick(ServerNotificationType::pickNick, nullptr);
    pick.mPacket << static_cast<int32_t>(ServerMode::multiPlayer);
    w.mServer.send(pick);
    ASSERT_TRUE(w.mClient->waitForHandled(2));
    BDPacket nick = w.mServer.expect(ClientNotificationType::setNick);
    std::string nickText;
    EXPECT_TRUE(nick >> nickText);
    EXPECT_EQ(nickText, "Tester");
    EXPECT_EQ(w.mClient->mRequestedModes, std::vector<int32_t>({BDClient::MODE_CONFIGURE_SEATS}));

    ServerNotification accepted = makeClientAccepted();
    w.mServer.send(accepted);
    ServerNotification start = makeStartGameMode(ServerMode::multiPlayer, 2);
    w.mServer.send(start);
    ASSERT_TRUE(w.mClient->waitForHandled(4));

    ASSERT_EQ(map.getPlayers().size(), 2u);
    EXPECT_EQ(map.getSeatById(1)->getPlayer()->getNickname(), "Tester");
    EXPECT_EQ(map.getSeatById(2)->getTeamId(), 2);
    ASSERT_NE(map.getLocalPlayer(), nullptr);
    EXPECT_EQ(map.getLocalPlayer()->getNickname(), "Other");
    EXPECT_EQ(w.mClient->getPlayer(), map.getLocalPlayer());
    EXPECT_FALSE(map.getGamePaused());
    EXPECT_EQ(w.mClient->mRequestedModes.back(), BDClient::MODE_GAME);
}

TEST_F(ClientSessionTest, TurnZeroEndsTheProcessingCallAndEveryTurnIsAcknowledged)
{
    startGame();
    ServerNotification t0 = makeTurnStarted(0);
    ServerNotification t1 = makeTurnStarted(1);
    w.mServer.send(t0);
    w.mServer.send(t1);

    const std::size_t before = w.mClient->mHandled.size();
    ASSERT_TRUE(w.mClient->waitForHandled(before + 1));
    // Turn 0 stops the call: turn 1 waits for the next frame's call.
    EXPECT_EQ(w.mClient->mHandled.size(), before + 1);
    EXPECT_EQ(w.mMap->getTurnNumber(), 0);
    BDPacket ack = w.mServer.expect(ClientNotificationType::ackNewTurn);
    int64_t turn = -1;
    EXPECT_TRUE(ack >> turn);
    EXPECT_EQ(turn, 0);

    ASSERT_TRUE(w.mClient->waitForHandled(before + 2));
    EXPECT_EQ(w.mMap->getTurnNumber(), 1);
    ack = w.mServer.expect(ClientNotificationType::ackNewTurn);
    EXPECT_TRUE(ack >> turn);
    EXPECT_EQ(turn, 1);
}

// Whatever the server sends, a call with a time limit gives the frame back: 300 lines whose
// handling takes a millisecond each are there at once; each call ends within its limit, one
// line handled at least, and the next calls handle the rest, in order, none lost.
TEST_F(ClientSessionTest, ACallWithATimeLimitLeavesTheRestForTheNextCallsInOrder)
{
    w.connect();
    constexpr int32_t lines = 300;
    for (int32_t i = 0; i < lines; ++i)
    {
        ServerNotification line(ServerNotificationType::chatServer, nullptr);
        line.mPacket << ("line " + std::to_string(i)) << int32_t(0);
        w.mServer.send(line);
    }
    w.mClient->mHandlingMs = 1;

    // 20 ms a call: at most 20 lines of a millisecond each (twice that leaves room for nothing
    // but a broken limit).
    std::vector<std::size_t> perCall;
    sf::Clock clock;
    while (w.mClient->mEventTexts.size() < static_cast<std::size_t>(lines)
        && clock.getElapsedTime().asMilliseconds() < 4 * WAIT_LIMIT_MS)
    {
        const std::size_t before = w.mClient->mEventTexts.size();
        w.mClient->processClientSocketMessages(5, 20);
        perCall.push_back(w.mClient->mEventTexts.size() - before);
    }
    ASSERT_EQ(w.mClient->mEventTexts.size(), static_cast<std::size_t>(lines));
    EXPECT_GE(perCall.size(), static_cast<std::size_t>(lines / 40));
    for (std::size_t handled : perCall)
    {
        EXPECT_GE(handled, 1u);
        EXPECT_LE(handled, 40u);
    }
    for (int32_t i = 0; i < lines; ++i)
        EXPECT_EQ(w.mClient->mEventTexts[static_cast<std::size_t>(i)], "line " + std::to_string(i));
}

TEST_F(ClientSessionTest, QueuedRequestsLeaveAfterHelloAndDisconnectDropsThem)
{
    // Queued before the connection: kept, then sent after hello at the first network step.
    ClientNotification* early = new ClientNotification(ClientNotificationType::askSaveMap);
    w.mClient->queueClientNotification(early);
    w.connect();
    w.mClient->queueClientNotification(ClientNotificationType::readyForSeatConfiguration);
    w.mClient->sendClientNotifications();
    w.mServer.expect(ClientNotificationType::askSaveMap);
    w.mServer.expect(ClientNotificationType::readyForSeatConfiguration);
    EXPECT_TRUE(w.mClient->getQueuedNotifications().empty());

    // Disconnecting deletes what is queued, unsent.
    w.mClient->queueClientNotification(ClientNotificationType::askSaveMap);
    w.mClient->disconnect(false);
    EXPECT_TRUE(w.mClient->getQueuedNotifications().empty());
    EXPECT_FALSE(w.mClient->isConnected());
}

namespace
{
//! How often a log line was written.
std::size_t countLines(const networktest::LogCapture& log, const std::string& message)
{
    std::size_t n = 0;
    for (const networktest::LogCapture::Line& line : log.lines())
        n += line.message == message ? 1 : 0;
    return n;
}
}

// The server goes away, before and after the game started: the player is told once that the
// server closed it (never that the player itself disconnected), the log says it once however
// many frames follow, and nothing more is read or sent until a screen disconnects.
TEST(ClientLostServerTest, LostServerIsReportedOnceAndEndsReadingAndSending)
{
    // A line the server sends before it closes: before the level it is why the connection was
    // turned away, and what the player is told of the close; after, it is one more line, unless
    // it is one the server says only before a close (no seat in time).
    const struct
    {
        bool started;
        std::string line;
        std::string text;
    } cases[] = {
        {false, "", "The server closed the connection."},
        {true, "", "The server closed the game."},
        {false, "The game is full.", "The game is full."},
        {false, "Too many connections from your address.", "Too many connections from your address."},
        {true, "You were given no seat in time.", "You were given no seat in time."},
        {true, "The host gave your seat (seat 2) to bob: you wait in the lobby without a seat.",
            "The server closed the game."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text + " / " + c.line);
        ClientWorld w;
        if (c.started)
        {
            w.connect();
            ServerNotification level = makeLoadLevel(8, 6, "", {});
            w.mServer.send(level);
            ServerNotification accepted = makeClientAccepted();
            w.mServer.send(accepted);
            ServerNotification start = makeStartGameMode(ServerMode::multiPlayer);
            w.mServer.send(start);
            ASSERT_TRUE(w.mClient->waitForHandled(3));
            w.mServer.expect(ClientNotificationType::levelOK);
            EXPECT_EQ(w.mClient->getServerMode(), ServerMode::multiPlayer);
        }
        else
        {
            w.connect();
        }
        w.mClient->mEventTexts.clear();
        if (!c.line.empty())
        {
            ServerNotification line(ServerNotificationType::chatServer, nullptr);
            line.mPacket << c.line << int32_t(0);
            w.mServer.send(line);
        }
        w.mServer.close();

        sf::Clock clock;
        while (w.mClient->mEventTexts.empty() && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
            w.mClient->processClientSocketMessages(50);
        // Many more frames: they find nothing to read.
        for (int frame = 0; frame < 20; ++frame)
        {
            w.mClient->processClientSocketMessages(5);
            w.mClient->queueClientNotification(ClientNotificationType::askSaveMap);
            w.mClient->sendClientNotifications();
        }
        // The line is shown as any line of the server (the join menu shows none), then the close.
        std::vector<std::string> events = {c.text};
        if (!c.line.empty())
            events.insert(events.begin(), c.line);
        EXPECT_EQ(w.mClient->mEventTexts, events);
        EXPECT_TRUE(w.mClient->isServerLost());
        EXPECT_EQ(countLines(w.mLog, "Socket disconnected"), 1u);
        EXPECT_EQ(countLines(w.mLog, "Lost the server: " + c.text), 1u);
        // What the screens still asked for was dropped, not sent into the closed socket.
        EXPECT_TRUE(w.mClient->getQueuedNotifications().empty());
        EXPECT_TRUE(w.mLog.critical().empty()) << w.mLog.critical().front();

        // The connection stays until a screen ends it; then the client can connect anew.
        EXPECT_TRUE(w.mClient->isConnected());
        w.mClient->disconnect(false);
        EXPECT_FALSE(w.mClient->isServerLost());
        EXPECT_FALSE(w.mClient->isConnected());
    }
}

// A guest the server turns away from the seat lobby (the game started without a seat for it,
// no seat in time, its place given to another) leaves the server at once: it goes back to the
// screen it joined from, which is left a note of why in the player's words and of the nickname
// it used; the note is for that screen alone and is read once. Another line of the server does
// not end the lobby: the close after it is a lost server, as before.
TEST(ClientLeavesTest, AGuestTurnedAwayGoesBackToWhereItJoinedToldWhy)
{
    constexpr int32_t JOIN_SCREEN = 4;
    const struct
    {
        const char* what;
        ServerNotificationType type;
        std::string line;
        std::string reason; // empty: the guest stays until the close
    } cases[] = {
        {"started without it", ServerNotificationType::clientRejected, "", BDServer::NO_SEAT_AT_START_TEXT},
        {"no seat in time", ServerNotificationType::chatServer, BDServer::NO_SEAT_IN_TIME_TEXT,
            "You were given no seat in time."},
        {"place given away", ServerNotificationType::chatServer, BDServer::GAME_FULL_TEXT, "The game is full."},
        {"name taken by the host", ServerNotificationType::chatServer, "Nickname refused: the host has that name.",
            "Nickname refused: the host has that name."},
        {"a seat line", ServerNotificationType::chatServer, BDServer::seatLostText(2, "bob"), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClientWorld w;
        w.connect();
        ServerNotification level = makeLoadLevel(8, 6, "", {});
        w.mServer.send(level);
        ASSERT_TRUE(w.mClient->waitForHandled(1));
        w.mServer.expect(ClientNotificationType::levelOK);
        w.mClient->mMode = BDClient::MODE_CONFIGURE_SEATS;
        w.mClient->mPreviousMode = JOIN_SCREEN;

        ServerNotification message(c.type, nullptr);
        if (c.type == ServerNotificationType::chatServer)
            message.mPacket << c.line << int32_t(0);
        w.mServer.send(message);
        if (c.reason.empty())
            w.mServer.close();
        sf::Clock clock;
        while (w.mClient->isConnected() && !w.mClient->isServerLost()
            && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
            w.mClient->processClientSocketMessages(50);

        if (c.reason.empty())
        {
            EXPECT_TRUE(w.mClient->isServerLost());
            EXPECT_EQ(w.mClient->mBackRequests, 0);
            EXPECT_EQ(countLines(w.mLog, "Lost the server: The server closed the game."), 1u);
            EXPECT_TRUE(w.mClient->takeLeaveNote(JOIN_SCREEN).mReason.empty());
            continue;
        }
        EXPECT_FALSE(w.mClient->isConnected());
        EXPECT_EQ(w.mClient->mBackRequests, 1);
        EXPECT_EQ(countLines(w.mLog, "Left the server: " + c.reason), 1u);
        const BDClient::LeaveNote note = w.mClient->takeLeaveNote(JOIN_SCREEN);
        EXPECT_EQ(note.mReason, c.reason);
        EXPECT_EQ(note.mNickname, "Tester");
        EXPECT_TRUE(w.mClient->takeLeaveNote(JOIN_SCREEN).mReason.empty()) << "read twice";
    }
}

// The note is for the screen the lobby went back to: another screen shown first (the main menu
// when the way back led there) drops it, so that no later screen shows a stale reason.
TEST(ClientLeavesTest, ANoteIsDroppedByAnotherScreen)
{
    ClientWorld w;
    w.connect();
    ServerNotification level = makeLoadLevel(8, 6, "", {});
    w.mServer.send(level);
    ASSERT_TRUE(w.mClient->waitForHandled(1));
    w.mClient->mMode = BDClient::MODE_CONFIGURE_SEATS;
    w.mClient->mPreviousMode = 6;
    w.mClient->leaveServer("Told why.");
    EXPECT_FALSE(w.mClient->isConnected());
    EXPECT_TRUE(w.mClient->takeLeaveNote(4).mReason.empty());
    EXPECT_TRUE(w.mClient->takeLeaveNote(6).mReason.empty());
}

namespace
{
constexpr int32_t JOIN_SCREEN = 4;

BDPacket startMessage(ServerMode mode = ServerMode::multiPlayer)
{
    return makeStartGameMode(mode).mPacket;
}

BDPacket levelMessage(int32_t sizeX, int32_t sizeY)
{
    return makeLoadLevel(sizeX, sizeY, "", {}).mPacket;
}

//! The 8 x 6 level whose seat 1 starts at (x, y).
BDPacket seatStartMessage(int32_t x, int32_t y)
{
    return makeLoadLevel(8, 6, "", {}, {x, y}).mPacket;
}

BDPacket pickNickMessage(ServerMode mode = ServerMode::multiPlayer)
{
    ServerNotification pick(ServerNotificationType::pickNick, nullptr);
    pick.mPacket << static_cast<int32_t>(mode);
    return pick.mPacket;
}

//! A building object added to the game map (its fields are never read before a level).
BDPacket objectMessage()
{
    ServerNotification add(ServerNotificationType::addEntity, nullptr);
    add.mPacket << uint32_t(1) << static_cast<int32_t>(GameEntityType::buildingObject) << std::string("Gold0");
    return add.mPacket;
}

//! One tile of the game map refreshed (at (0, 0), its fields not given).
BDPacket tilesMessage()
{
    ServerNotification refresh(ServerNotificationType::refreshTiles, nullptr);
    refresh.mPacket << uint32_t(1) << uint32_t(1) << int32_t(0) << int32_t(0);
    return refresh.mPacket;
}

BDPacket addPlayersMessage()
{
    ServerNotification players(ServerNotificationType::addPlayers, nullptr);
    players.mPacket << uint32_t(1) << std::string("Other") << int32_t(4);
    return players.mPacket;
}

//! A line of the server, as it says one before it closes a connection.
BDPacket serverLine(const std::string& text)
{
    ServerNotification line(ServerNotificationType::chatServer, nullptr);
    line.mPacket << text << int32_t(0);
    return line.mPacket;
}

//! The way into a game by the seat lobby, with what the server sends in the lobby first: the
//! level, the nickname request, those, the players, the start and turn 0.
std::vector<BDPacket> throughTheLobby(const std::vector<BDPacket>& inLobby)
{
    std::vector<BDPacket> messages = {levelMessage(8, 6), pickNickMessage()};
    messages.insert(messages.end(), inLobby.begin(), inLobby.end());
    messages.push_back(makeClientAccepted().mPacket);
    messages.push_back(startMessage());
    messages.push_back(makeTurnStarted(0).mPacket);
    return messages;
}

//! One case of what a server (or replay) sends out of the game's order, and what the player
//! is told of it.
struct OutOfOrderCase
{
    const char* what;
    bool replay;
    //! The screen the messages come to.
    int32_t screen;
    std::vector<BDPacket> messages;
    bool viewFails;
    //! What happened, in the player's words (outOfOrderText makes the whole reason of it).
    std::string reason;
    //! Game views made.
    int32_t views;
};

//! The case's messages come; the client leaves once, saying why, and then joins the next
//! server, whose game starts as any. A failure ends this case only.
void checkLeavesThenNextGameStarts(const OutOfOrderCase& c, const std::string& replayPath)
{
    ClientWorld w;
    w.mClient->mMode = c.screen;
    w.mClient->mPreviousMode = JOIN_SCREEN;
    w.mClient->mGameViewFails = c.viewFails;
    ASSERT_NO_FATAL_FAILURE(serveOrReplay(w, c.replay, c.messages, replayPath));
    const std::string text = BDClient::outOfOrderText(c.replay, c.reason);

    EXPECT_EQ(w.mClient->mGameViews, c.views);
    if (c.screen == BDClient::MODE_CONFIGURE_SEATS)
    {
        EXPECT_FALSE(w.mClient->isConnected());
        EXPECT_EQ(w.mClient->mBackRequests, 1);
        EXPECT_EQ(w.mClient->takeLeaveNote(JOIN_SCREEN).mReason, text);
        EXPECT_EQ(countLines(w.mLog, "Left the server: " + text), 1u);
    }
    else
    {
        EXPECT_TRUE(w.mClient->isServerLost());
        EXPECT_EQ(w.mClient->mEventTexts.empty() ? std::string() : w.mClient->mEventTexts.back(), text);
        EXPECT_EQ(countLines(w.mLog, "Lost the server: " + text), 1u);
        if (!c.replay)
        {
            EXPECT_TRUE(w.mServer.closedByClient());
        }
    }
    EXPECT_EQ(w.mLog.has("raised an Ogre exception"), c.viewFails);
    // Never the size: the order is named.
    EXPECT_FALSE(w.mLog.has("more than the game can hold"));

    // The screen ends what is left of the connection and empties the map; the next
    // server's game starts.
    w.mClient->disconnect(false);
    w.mMap->clearAll();
    w.mClient->mGameViewFails = false;
    w.mClient->mMode = JOIN_SCREEN;
    w.mClient->mHandled.clear();
    FakeServer next;
    ASSERT_NO_FATAL_FAILURE(w.connectTo(next));
    for (BDPacket message : {levelMessage(8, 6), makeClientAccepted().mPacket, startMessage()})
        next.send(message);
    ASSERT_TRUE(w.mClient->waitForHandled(3));
    EXPECT_FALSE(w.mClient->isServerLost());
    EXPECT_EQ(w.mClient->mGameViews, c.views + 1);
    ASSERT_NE(w.mMap->getLocalPlayer(), nullptr);
    EXPECT_EQ(w.mMap->getLocalPlayer()->getNickname(), "Tester");
}
}

// What a server (or a replay file) sends out of the game's order, or what the game cannot
// apply, costs that connection and never the program: a second start (in the game, or twice in
// the seat lobby), a nickname asked in the game or twice, a level of a size the game cannot open
// or whose seat starts off the map, a second level, a start, players, a nickname, an object or
// tiles before any level, the players accepted twice or in the game, the level taken away (in
// the seat lobby, in the game), the map editor asked for by a server the window joined or by a
// replay, a start whose view the scene refuses. The client leaves at once and says why, once,
// naming the order (never the size of what came); from the seat lobby it goes back to where it
// joined with the reason; a replay ends there, and one that holds a line the server says only
// before it closes a connection ends there with that line. The game view is made once a
// connection. Then the next server's game starts as any. Every case is checked.
TEST(ClientOutOfOrderTest, TheClientLeavesSayingWhyAndTheNextGameStarts)
{
    const BDPacket level = levelMessage(8, 6);
    const BDPacket accepted = makeClientAccepted().mPacket;
    const BDPacket newMap = ServerMessages::message(ServerNotificationType::newMap);
    // A start without its fields (seat 0, no mode): a view, and the screen stays where it is.
    const BDPacket bareStart = ServerMessages::message(ServerNotificationType::startGameMode);
    const int32_t lobby = BDClient::MODE_CONFIGURE_SEATS;
    const int32_t game = BDClient::MODE_GAME;
    const OutOfOrderCase cases[] = {
        {"second start in the game", false, game, {level, accepted, startMessage(), startMessage()}, false,
            BDClient::SecondStartText, 1},
        {"second start in a replay", true, game, {level, accepted, startMessage(), startMessage()}, false,
            BDClient::SecondStartText, 1},
        {"two starts in the lobby", false, lobby, {level, accepted, bareStart, bareStart}, false,
            BDClient::SecondStartText, 1},
        {"two starts in a replay's lobby", true, lobby, {level, accepted, bareStart, bareStart}, false,
            BDClient::SecondStartText, 1},
        {"nickname in the game", false, game, {level, accepted, startMessage(), pickNickMessage()}, false,
            BDClient::NicknameInGameText, 1},
        {"the view refused", false, game, {level, accepted, startMessage()}, true, BDClient::NotAppliedText, 0},
        {"the view refused in a replay", true, game, {level, accepted, startMessage()}, true, BDClient::NotAppliedText,
            0},
        {"a level too wide", false, JOIN_SCREEN, {levelMessage(GameMap::MAX_MAP_SIZE + 1, 1)}, false,
            BDClient::refusedSizeText(GameMap::MAX_MAP_SIZE + 1, 1), 0},
        {"a level of no tiles", false, JOIN_SCREEN, {levelMessage(0, 0)}, false, BDClient::refusedSizeText(0, 0), 0},
        {"a replay's level of no tiles", true, JOIN_SCREEN, {levelMessage(0, 0)}, false,
            BDClient::refusedSizeText(0, 0), 0},
        {"a seat that starts past the map's bottom", false, JOIN_SCREEN, {seatStartMessage(2, 6)}, false,
            BDClient::seatOffMapText(1, 2, 6, 8, 6), 0},
        {"a seat that starts where a camera's step overflows", true, JOIN_SCREEN,
            {seatStartMessage(-2147483646, -2147483646), accepted, startMessage()}, false,
            BDClient::seatOffMapText(1, -2147483646, -2147483646, 8, 6), 0},
        {"a seat that starts at the largest column", false, JOIN_SCREEN, {seatStartMessage(2147483647, 0)}, false,
            BDClient::seatOffMapText(1, 2147483647, 0, 8, 6), 0},
        {"a second level in the lobby", false, lobby, {level, pickNickMessage(), level}, false,
            BDClient::SecondLevelText, 0},
        {"a start before any level", false, JOIN_SCREEN, {startMessage(), level}, false,
            BDClient::StartBeforeLevelText, 0},
        {"a start before any level in a replay", true, JOIN_SCREEN, {startMessage(), level, accepted}, false,
            BDClient::StartBeforeLevelText, 0},
        {"players before any level", false, JOIN_SCREEN, {accepted, level}, false, BDClient::AcceptedBeforeLevelText,
            0},
        {"players before any level in a replay", true, JOIN_SCREEN, {accepted, level}, false,
            BDClient::AcceptedBeforeLevelText, 0},
        {"a nickname before any level", false, JOIN_SCREEN, {pickNickMessage(), level}, false,
            BDClient::NicknameBeforeLevelText, 0},
        {"a nickname asked twice", false, lobby, {level, pickNickMessage(), pickNickMessage()}, false,
            BDClient::NicknameTwiceText, 0},
        {"an object before any level", false, JOIN_SCREEN, {objectMessage(), level}, false,
            BDClient::ObjectsBeforeLevelText, 0},
        {"an object before any level in a replay", true, JOIN_SCREEN, {objectMessage(), level}, false,
            BDClient::ObjectsBeforeLevelText, 0},
        {"tiles before any level", false, JOIN_SCREEN, {tilesMessage(), level}, false, BDClient::TilesBeforeLevelText,
            0},
        {"tiles before any level in a replay", true, JOIN_SCREEN, {tilesMessage(), level}, false,
            BDClient::TilesBeforeLevelText, 0},
        {"the level taken away in the lobby, then players", false, lobby,
            {level, pickNickMessage(), newMap, addPlayersMessage(), accepted}, false, BDClient::LevelTakenText, 0},
        {"the level taken away in a replay's lobby", true, lobby, {level, pickNickMessage(), newMap, accepted}, false,
            BDClient::LevelTakenText, 0},
        {"the level taken away in the game", false, game, {level, accepted, startMessage(), newMap}, false,
            BDClient::LevelTakenText, 1},
        {"players accepted twice in the lobby", false, lobby, {level, pickNickMessage(), accepted, accepted}, false,
            BDClient::AcceptedTwiceText, 0},
        {"players accepted in the game", false, game, {level, accepted, startMessage(), accepted}, false,
            BDClient::AcceptedInGameText, 1},
        {"players accepted in a replay's game", true, game, {level, accepted, startMessage(), accepted}, false,
            BDClient::AcceptedInGameText, 1},
        {"the editor asked for by a joined server", false, JOIN_SCREEN, {level, pickNickMessage(ServerMode::editor)},
            false, BDClient::EditorNotOwnText, 0},
        {"the editor started by a joined server from the lobby", false, lobby,
            {level, pickNickMessage(), accepted, startMessage(ServerMode::editor)}, false, BDClient::EditorNotOwnText,
            0},
        {"the editor in a replay", true, JOIN_SCREEN,
            {level, pickNickMessage(ServerMode::editor), accepted, startMessage(ServerMode::editor)}, false,
            BDClient::EditorNotOwnText, 0},
        {"the editor started in a replay's lobby", true, lobby,
            {level, pickNickMessage(), accepted, startMessage(ServerMode::editor)}, false, BDClient::EditorNotOwnText,
            0},
        {"a replay's farewell in its lobby", true, lobby,
            {level, pickNickMessage(), serverLine(BDServer::GAME_STARTED_TEXT), accepted, startMessage()}, false,
            BDServer::GAME_STARTED_TEXT, 0},
        {"a replay's farewell before its level", true, JOIN_SCREEN, {serverLine(BDServer::GAME_FULL_TEXT), level},
            false, BDServer::GAME_FULL_TEXT, 0},
        {"a replay's nickname refused", true, lobby,
            {level, pickNickMessage(), serverLine(BDServer::nicknameRefusal("another player has that name"))}, false,
            BDServer::nicknameRefusal("another player has that name"), 0},
        {"a replay's farewell in its game", true, game,
            {level, accepted, startMessage(), serverLine(BDServer::NO_SEAT_AT_START_TEXT), makeTurnStarted(0).mPacket},
            false, BDServer::NO_SEAT_AT_START_TEXT, 1},
    };
    TestSupport::TempDir dir;
    for (const OutOfOrderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        checkLeavesThenNextGameStarts(c, dir.path() + "out_of_order.bdr");
    }
}

// The map editor edits the level of the server that runs it: it opens only on the program's own
// server, the one the window started and marked as its own. Such a server's nickname request
// and start open the editor; a server the window joined by address is left at its request,
// before it hears the player's name (or at its start); a replay holding them ends there. The
// mark is the connection's: the next connect forgets it.
TEST(ClientOutOfOrderTest, TheEditorOpensOnlyOnTheProgramsOwnServer)
{
    for (const bool own : {true, false})
    {
        SCOPED_TRACE(own ? "own server" : "joined server");
        ClientWorld w;
        w.mClient->mMode = JOIN_SCREEN;
        ASSERT_NO_FATAL_FAILURE(w.connect());
        if (own)
            w.mClient->markOwnServer();
        for (BDPacket message : {levelMessage(8, 6), pickNickMessage(ServerMode::editor), makeClientAccepted().mPacket,
                 startMessage(ServerMode::editor)})
            w.mServer.send(message);
        sf::Clock clock;
        while (!w.mClient->isServerLost() && w.mClient->mHandled.size() < 4
            && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
            w.mClient->processClientSocketMessages(20);
        w.mServer.expect(ClientNotificationType::levelOK);
        if (own)
        {
            EXPECT_FALSE(w.mClient->isServerLost());
            w.mServer.expect(ClientNotificationType::setNick);
            EXPECT_EQ(w.mClient->mRequestedModes, std::vector<int32_t>{BDClient::MODE_EDITOR});
            EXPECT_EQ(w.mClient->getServerMode(), ServerMode::editor);
            EXPECT_EQ(w.mClient->mGameViews, 1);
        }
        else
        {
            EXPECT_TRUE(w.mClient->isServerLost());
            EXPECT_TRUE(w.mClient->mRequestedModes.empty());
            EXPECT_EQ(w.mClient->mGameViews, 0);
            // Not a word more: the nickname never went.
            ClientNotificationType type = ClientNotificationType::hello;
            BDPacket more;
            EXPECT_FALSE(w.mServer.receive(type, more)) << ClientNotification::typeToString(type);
        }
        EXPECT_EQ(w.mClient->mEventTexts,
            own ? std::vector<std::string>() : std::vector<std::string>{BDClient::outOfOrderText(false, BDClient::EditorNotOwnText)});

        // The next connection is not the program's own until it is marked so.
        w.mClient->disconnect(false);
        EXPECT_EQ(w.mClient->isOwnServer(), own);
        FakeServer next;
        ASSERT_TRUE(w.mClient->connect("127.0.0.1", next.port(), WAIT_LIMIT_MS, std::string()));
        EXPECT_FALSE(w.mClient->isOwnServer());
    }
}

// Turns belong to a started game, and so does what is for its player (its seat's values, its
// skills, its events, its fights). Sent in the seat lobby (where the map is paused: a turn set
// there would stop the window reading its server) they are neither applied nor acknowledged,
// and what follows them still comes: a chat line, the players, the start and the game's own
// turns. The same from a replay. However many come, the log says it once a server: 100,000
// turns in the lobby write one line.
TEST(ClientOutOfOrderTest, TurnsBeforeTheStartAreNeitherAppliedNorAcknowledged)
{
    TestSupport::TempDir dir;
    for (const bool replay : {false, true})
    {
        SCOPED_TRACE(replay ? "replay" : "live");
        [&] {
            ClientWorld w;
            w.mClient->mMode = BDClient::MODE_CONFIGURE_SEATS;
            std::vector<BDPacket> inLobby;
            for (int64_t turn = 5; turn < 10; ++turn)
                inLobby.push_back(makeTurnStarted(turn).mPacket);
            ServerNotification seatValues(ServerNotificationType::refreshPlayerSeat, nullptr);
            seatValues.mPacket << int32_t(1000);
            inLobby.push_back(seatValues.mPacket);
            ServerNotification fight(ServerNotificationType::playerFighting, nullptr);
            fight.mPacket << int32_t(3);
            inLobby.push_back(fight.mPacket);
            ServerNotification chat(ServerNotificationType::chat, nullptr);
            chat.mPacket << std::string("Ann") << std::string("still here") << int32_t(1);
            inLobby.push_back(chat.mPacket);
            const std::vector<BDPacket> messages = throughTheLobby(inLobby);
            ASSERT_NO_FATAL_FAILURE(serveOrReplay(w, replay, messages, dir.path() + "lobby_turns.bdr"));

            EXPECT_EQ(w.mClient->mHandled.size(), messages.size());
            EXPECT_FALSE(w.mClient->isServerLost());
            // No turn until the start: the lobby's paused map has none.
            const std::vector<int64_t> noTurnYet(messages.size() - 1, -1);
            EXPECT_EQ(std::vector<int64_t>(w.mClient->mTurns.begin(), w.mClient->mTurns.end() - 1), noTurnYet);
            EXPECT_EQ(w.mClient->mChatLines.size(), 1u);
            // The fight before the start told nothing.
            EXPECT_TRUE(w.mClient->mEventTexts.empty());
            EXPECT_EQ(w.mClient->mGameViews, 1);
            EXPECT_EQ(w.mMap->getTurnNumber(), 0);
            EXPECT_EQ(w.mLog.critical(),
                std::vector<std::string>{"Ignored turnStarted=5: the game has not started (what else is ignored for "
                                         "its place in the game's order goes without a line)"});
            if (replay)
                return;
            w.mServer.expect(ClientNotificationType::levelOK);
            w.mServer.expect(ClientNotificationType::setNick);
            // The first turn acknowledged is the game's own.
            BDPacket ack = w.mServer.expect(ClientNotificationType::ackNewTurn);
            int64_t turn = -1;
            EXPECT_TRUE(ack >> turn);
            EXPECT_EQ(turn, 0);
        }();
    }
}

// A server (or a replay) that sends 100,000 turns to the seat lobby costs the log one line, at
// the level of a message ignored for its place; the lobby reads on, and its game then starts.
TEST(ClientOutOfOrderTest, AFloodOfTurnsInTheLobbyWritesOneLine)
{
    constexpr int64_t TURNS = 100000;
    TestSupport::TempDir dir;
    for (const bool replay : {false, true})
    {
        SCOPED_TRACE(replay ? "replay" : "live");
        [&] {
            ClientWorld w;
            w.mClient->mMode = BDClient::MODE_CONFIGURE_SEATS;
            std::vector<BDPacket> turns;
            for (int64_t turn = 1; turn <= TURNS; ++turn)
                turns.push_back(makeTurnStarted(turn).mPacket);
            const std::vector<BDPacket> messages = throughTheLobby(turns);
            std::thread writer;
            if (replay)
            {
                // Every record due at once.
                const std::string path = dir.path() + "lobby_turn_flood.bdr";
                {
                    std::ofstream file(path, std::ios::binary);
                    for (const BDPacket& message : messages)
                        message.writeToStream(1, file);
                }
                ASSERT_TRUE(w.mClient->replay(path));
            }
            else
            {
                // The server writes while the client reads: the socket holds a part at a time.
                ASSERT_NO_FATAL_FAILURE(w.connect());
                writer = std::thread([&] {
                    for (const BDPacket& message : messages)
                    {
                        BDPacket copy = copyOf(message);
                        w.mServer.send(copy);
                    }
                });
            }
            sf::Clock clock;
            while (w.mClient->mHandled.size() < messages.size() && !w.mClient->isServerLost()
                && !w.mClient->hasReplayEnded() && clock.getElapsedTime().asMilliseconds() < 12 * WAIT_LIMIT_MS)
                w.mClient->processClientSocketMessages(20);
            if (writer.joinable())
                writer.join();
            EXPECT_EQ(w.mClient->mHandled.size(), messages.size());
            EXPECT_FALSE(w.mClient->isServerLost());
            EXPECT_EQ(w.mMap->getTurnNumber(), 0);
            EXPECT_EQ(w.mClient->mGameViews, 1);
            std::size_t ignoredLines = 0;
            for (const networktest::LogCapture::Line& line : w.mLog.lines())
                if (line.message.find("Ignored turnStarted") != std::string::npos)
                {
                    ++ignoredLines;
                    EXPECT_EQ(line.level, static_cast<int32_t>(LogLevel::critical));
                }
            EXPECT_EQ(ignoredLines, 1u);
        }();
    }
}

// The way in, from the hello to the seat lobby, is bounded: a server that sends no level, or
// its level and then nothing (or a nickname request dripped byte by byte), is lost once the
// bound passes, saying which; the program's own server has a shorter bound for its level. A
// server that reaches the lobby in time, or a client without a bound, waits on.
TEST(ClientLostServerTest, AServerThatDoesNotLetThePlayerInWithinTheAnswerBoundIsLost)
{
    enum class Sends
    {
        nothing,
        lines,
        level,
        levelAndNickDripped,
        levelAndNick,
    };
    const struct
    {
        const char* what;
        int32_t boundMs;
        int32_t levelBoundMs;
        Sends sends;
        std::string told;
    } cases[] = {
        {"silent", 400, 0, Sends::nothing, BDClient::noAnswerText(400)},
        {"lines but no level", 400, 0, Sends::lines, BDClient::noAnswerText(400)},
        {"a level, then silent", 400, 0, Sends::level, BDClient::notLetInText(400)},
        {"a level, then a nickname request dripped", 600, 0, Sends::levelAndNickDripped, BDClient::notLetInText(600)},
        {"the own server, silent", 60000, 400, Sends::nothing, BDClient::noAnswerText(400)},
        {"the own server, a level, then silent", 800, 200, Sends::level, BDClient::notLetInText(800)},
        {"in the lobby in time", 400, 0, Sends::levelAndNick, ""},
        {"no bound", 0, 0, Sends::nothing, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClientWorld w;
        w.connect();
        w.mClient->setAnswerBound(c.boundMs, c.levelBoundMs);
        // What comes at once is in the socket before the client first reads it.
        BDPacket level = makeLoadLevel(8, 6, "", {}).mPacket;
        BDPacket nick = pickNickMessage();
        if (c.sends == Sends::level || c.sends == Sends::levelAndNick || c.sends == Sends::levelAndNickDripped)
            w.mServer.send(level);
        if (c.sends == Sends::levelAndNick)
            w.mServer.send(nick);
        const std::string dripped = TestSupport::framed(nick);
        std::size_t drippedBytes = 0;

        // Past the longest bound that may pass (or until the client leaves).
        const int32_t watchMs = std::min(std::max(c.boundMs, c.levelBoundMs), 2000) + 600;
        sf::Clock clock;
        while (!w.mClient->isServerLost() && clock.getElapsedTime().asMilliseconds() < watchMs)
        {
            if (c.sends == Sends::lines)
            {
                ServerNotification line(ServerNotificationType::chatServer, nullptr);
                line.mPacket << std::string("Still here.") << int32_t(0);
                w.mServer.send(line);
            }
            // One byte every 20 ms: never the whole message within the bound.
            if (c.sends == Sends::levelAndNickDripped && drippedBytes + 1 < dripped.size())
                w.mServer.sendRaw(dripped.substr(drippedBytes++, 1));
            w.mClient->processClientSocketMessages(20);
        }
        EXPECT_EQ(w.mClient->isServerLost(), !c.told.empty());
        EXPECT_EQ(w.mClient->isLetIn(), c.sends == Sends::levelAndNick);
        // The server's own lines are shown as they came, before the reason.
        std::vector<std::string>& events = w.mClient->mEventTexts;
        events.erase(std::remove(events.begin(), events.end(), "Still here."), events.end());
        EXPECT_EQ(events, c.told.empty() ? std::vector<std::string>() : std::vector<std::string>{c.told});
    }
    EXPECT_EQ(BDClient::noAnswerText(400), "The server did not answer within 1 s.");
    EXPECT_EQ(BDClient::notLetInText(20000), "The server sent its level but did not let you in within 20 s.");
}

TEST_F(ClientSessionTest, ChatAndEventLines)
{
    startGame();
    w.mClient->mEventTexts.clear();

    ServerNotification chat(ServerNotificationType::chat, nullptr);
    chat.mPacket << std::string("Other") << std::string("hello there") << int32_t(42);
    handle(chat);
    ASSERT_EQ(w.mClient->mChatLines.size(), 1u);
    // A seat the map lacks: the nickname in opaque white, written in lower case.
    EXPECT_EQ(w.mClient->mChatLines[0], "[colour='ffffffff']Other[colour='FFFFFFFF']: hello there\n");

    ServerNotification event(ServerNotificationType::chatServer, nullptr);
    event.mPacket << std::string("Pay day") << int32_t(1);
    handle(event);

    // The local player (id 3) and an ally under attack.
    for (int32_t id : {3, 4})
    {
        ServerNotification fight(ServerNotificationType::playerFighting, nullptr);
        fight.mPacket << id;
        handle(fight);
    }
    EXPECT_EQ(w.mClient->mEventTexts,
        std::vector<std::string>({"Pay day", "You are under attack!", "An ally is under attack!"}));
}

TEST_F(ClientSessionTest, TileMessagesUpdateTheClientMap)
{
    startGame();
    GameMap& map = *w.mMap;

    // markTiles: marks for the local player; a tile outside the map is left out.
    ServerNotification mark(ServerNotificationType::markTiles, nullptr);
    mark.mPacket << true << uint32_t(2) << int32_t(1) << int32_t(1) << int32_t(50) << int32_t(50);
    handle(mark);
    EXPECT_TRUE(map.getTile(1, 1)->getMarkedForDigging(map.getLocalPlayer()));

    // restoreEverVisitedTiles marks (2, 2) as seen without telling the server.
    ServerNotification restore(ServerNotificationType::restoreEverVisitedTiles, nullptr);
    restore.mPacket << uint32_t(1) << uint32_t(2) << uint32_t(2);
    handle(restore);
    EXPECT_TRUE(map.getTile(2, 2)->getLocalPlayerRevealed());
    EXPECT_FALSE(map.getTile(2, 2)->getLocalPlayerHasVision());

    // refreshVisibleTiles: (2, 2) and (4, 4) seen, (4, 4) for the first time, (1, 1) hidden.
    auto visible = [](std::vector<TileAt> seen, std::vector<TileAt> hidden) {
        ServerNotification n(ServerNotificationType::refreshVisibleTiles, nullptr);
        n.mPacket << uint32_t(1) << static_cast<uint32_t>(seen.size());
        for (const TileAt& t : seen)
            n.mPacket << t.x << t.y;
        n.mPacket << static_cast<uint32_t>(hidden.size());
        for (const TileAt& t : hidden)
            n.mPacket << t.x << t.y;
        return n;
    };
    ServerNotification first = visible({{2, 2}, {4, 4}}, {{1, 1}});
    handle(first);
    ServerNotification again = visible({{4, 4}}, {});
    handle(again);
    EXPECT_TRUE(map.getTile(4, 4)->getLocalPlayerHasVision());
    EXPECT_FALSE(map.getTile(1, 1)->getLocalPlayerHasVision());
    std::vector<const ClientNotification*> queued = w.mClient->getQueuedNotifications();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->mType, ClientNotificationType::notifyTileRevealed);
    BDPacket revealed = copyOf(queued[0]->mPacket);
    int32_t type = 0;
    int32_t x = 0;
    int32_t y = 0;
    EXPECT_TRUE(revealed >> type >> x >> y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);

    // refreshTiles: a tile outside the map is skipped with its fields; the next one applies.
    TileSeatRecord record;
    record.mSeatId = 1;
    record.mTileVisual = static_cast<uint32_t>(TileVisual::claimedGround);
    ServerNotification refresh(ServerNotificationType::refreshTiles, nullptr);
    refresh.mPacket << uint32_t(2) << uint32_t(1);
    for (int32_t x : {70, 3})
    {
        refresh.mPacket << x << int32_t(0) << uint32_t(0);
        record.exportToPacket(refresh.mPacket);
    }
    handle(refresh);
    EXPECT_EQ(map.getTile(3, 0)->getTileVisual(), TileVisual::claimedGround);
    EXPECT_EQ(map.getTile(3, 0)->getSeat(), map.getSeatById(1));
}

TEST_F(ClientSessionTest, EntitiesAreAddedRefreshedAndRemoved)
{
    startGame();
    GameMap& map = *w.mMap;

    GameMap serverMap(true, GameMapType::gameMap);
    ASSERT_TRUE(serverMap.createNewMap(8, 6));
    MapLight light(&serverMap, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 10.0f, 1.0f, 0.0f, 0.0f);
    light.setName("Light_1");
    light.setPosition(Ogre::Vector3(2.0f, 3.0f, 4.0f), &serverMap);
    ServerNotification add(ServerNotificationType::addEntity, nullptr);
    add.mPacket << uint32_t(1);
    light.exportHeadersToPacket(add.mPacket);
    light.exportToPacket(add.mPacket, nullptr);
    handle(add);
    ASSERT_NE(map.getMapLightByName("Light_1"), nullptr);
    EXPECT_EQ(map.getMapLightByName("Light_1")->getPosition().x, 2.0f);
    EXPECT_EQ(map.getMapLightByName("Light_1")->getPosition().y, 3.0f);

    // A refresh naming an unknown entity is logged; nothing after it is read.
    w.mLog.clear();
    ServerNotification refresh(ServerNotificationType::entitiesRefresh, nullptr);
    refresh.mPacket << uint32_t(2) << static_cast<int32_t>(GameEntityType::mapLight) << std::string("Nobody");
    handle(refresh);
    EXPECT_EQ(w.mLog.critical(), std::vector<std::string>({"entityType=5, entityName=Nobody"}));

    ServerNotification remove(ServerNotificationType::removeEntity, nullptr);
    remove.mPacket << static_cast<int32_t>(GameEntityType::mapLight) << std::string("Light_1") << uint32_t(1);
    handle(remove);
    EXPECT_EQ(map.getMapLightByName("Light_1"), nullptr);
    map.processDeletionQueue();
    serverMap.clearAll();
}

// Names a server sends go into the client's log as one line of their own, whatever they hold.
TEST_F(ClientSessionTest, ServerTextsStayOnTheirOwnLogLine)
{
    startGame();
    using ForgedLogText::IN_MESSAGE;
    std::vector<ServerNotification> messages;
    messages.emplace_back(ServerNotificationType::entitiesRefresh, nullptr);
    messages.back().mPacket << uint32_t(1) << static_cast<int32_t>(GameEntityType::mapLight) << IN_MESSAGE;
    messages.emplace_back(ServerNotificationType::setObjectAnimationState, nullptr);
    messages.back().mPacket << IN_MESSAGE << IN_MESSAGE << false << false << false;
    messages.emplace_back(ServerNotificationType::notifyCreatureInfo, nullptr);
    messages.back().mPacket << IN_MESSAGE << std::string("infos");
    messages.emplace_back(ServerNotificationType::setEntityOpacity, nullptr);
    messages.back().mPacket << IN_MESSAGE << 0.5f;
    std::size_t handled = w.mClient->mHandled.size();
    for (ServerNotification& message : messages)
    {
        SCOPED_TRACE(ServerNotification::typeToString(message.mType));
        w.mLog.clear();
        w.mServer.send(message);
        ASSERT_TRUE(w.mClient->waitForHandled(++handled));
        std::vector<std::string> texts;
        for (const networktest::LogCapture::Line& line : w.mLog.lines())
            texts.push_back(line.message);
        EXPECT_TRUE(ForgedLogText::quotedOnOneLine(texts));
    }
}

TEST_F(ClientSessionTest, EditorCopyContainerIsMadeOnceAndFilled)
{
    startGame();
    w.mClient->mMode = BDClient::MODE_EDITOR;

    ServerNotification ping(ServerNotificationType::pingCreateDraggableTileContainer, nullptr);
    ping.mPacket << int32_t(3) << int32_t(2) << int32_t(4) << int32_t(1) << int32_t(4) << int32_t(1) << int32_t(6)
                 << int32_t(2);
    handle(ping);
    DraggableTileContainer* container = w.mClient->getEditorContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getMapSizeX(), 3);
    EXPECT_EQ(container->getMapSizeY(), 2);
    // Shown whole for the screen's culler: entities put on it are not hidden.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(container->getTile(x, y)->getTileCullingMask(), 1u) << x << "," << y;
    std::vector<ClientNotificationType> types;
    for (const ClientNotification* n : w.mClient->getQueuedNotifications())
        types.push_back(n->mType);
    EXPECT_EQ(types, std::vector<ClientNotificationType>({ClientNotificationType::editorAskRevealTiles,
                         ClientNotificationType::editorAskRevealTraps, ClientNotificationType::editorAskRevealRooms,
                         ClientNotificationType::createAllEntities}));

    // A second ping changes nothing and queues nothing.
    handle(ping);
    EXPECT_EQ(w.mClient->getEditorContainer(), container);
    EXPECT_EQ(w.mClient->getQueuedNotifications().size(), 4u);

    // revealTiles: visual 0 keeps the visual, seat -1 leaves no claiming seat.
    container->getTile(1, 0)->setTileVisual(TileVisual::claimedGround);
    ServerNotification reveal(ServerNotificationType::revealTiles, nullptr);
    reveal.mPacket << uint32_t(2);
    reveal.mPacket << int32_t(0) << int32_t(0) << uint32_t(3) << 100.0 << int32_t(2) << uint32_t(6);
    reveal.mPacket << int32_t(1) << int32_t(0) << uint32_t(1) << 0.0 << int32_t(-1) << uint32_t(0);
    handle(reveal);
    EXPECT_EQ(container->getTile(0, 0)->getType(), TileType::rock);
    EXPECT_EQ(container->getTile(0, 0)->getTileVisual(), TileVisual::rockFull);
    EXPECT_EQ(container->getTile(0, 0)->getSeat(), w.mMap->getSeatById(2));
    EXPECT_EQ(container->getTile(1, 0)->getTileVisual(), TileVisual::claimedGround);
    EXPECT_EQ(container->getTile(1, 0)->getSeat(), nullptr);

    ServerNotification drop(ServerNotificationType::pingDeleteDraggableTileContainer, nullptr);
    handle(drop);
    EXPECT_EQ(w.mClient->getEditorContainer(), nullptr);
}
}

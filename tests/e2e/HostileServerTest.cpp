// A player joins a server that turns out hostile (a server of the test's own, HostileServer.h,
// joined by address as one of the list would be) and the real window holds it at bay: a flood
// of long chat lines leaves the lobby's chat box and the game's chat pane their newest few
// hundred lines while the window draws and acknowledges every turn in time; what the server
// sends that the client can only log makes the log grow at its pace, with a count of what was
// held back; a message that announces more than the game can hold, a server that adds entities
// without end and a server that reads nothing of what the window sends make the window leave it
// and tell the player why. Out of the game's order: a second start (in the game, in the seat
// lobby, in a replay file) is left, or ends the replay, saying why; a server that never speaks,
// falls silent after its level, starts or accepts before its level, or sends a level of a size
// the game cannot open or whose seat starts off its map is left with the reason on the join
// screen, and one the player gives up on is ended; a joined server that asks for the map
// editor, sends an object or tiles before its level, takes its level away or accepts the
// players again is left naming that order; a replay of the editor, or one holding a server's
// farewell, ends there saying so; turns in the seat lobby are ignored with one log line; after
// each the window draws on, and the next join, a skirmish and hosting work at once.
// The frame rates and turn rates seen are printed, not asserted (they depend on the machine).
// Screenshots: build/screenshots/hostile_*.png.

#include "GameWindow.h"
#include "HostileServer.h"
#include "HostileSteps.h"
#include "PlayerSteps.h"

#include "gamemap/GameMap.h"
#include "network/BDClient.h"
#include "network/ServerMessageBounds.h"
#include "render/Gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace hostilesteps;

const std::string LobbyChat = "MenuConfigureSeats/ListPlayers/GameChatText";
const std::string GameChat = "Root/GameChatWindow/GameChatText";
const std::string JoinForm = "MenuMultiplayerClient/LevelWindowFrame/";
const std::string JoinStatus = "MenuMultiplayerClient/LoadingText";
const std::string LobbyBack = "MenuConfigureSeats/ListPlayers/BackButton";

std::size_t logSize(const GameWindow& window)
{
    return window.log().size();
}

//! The frames a window drew, counted from the probe's intervals after a sequence number.
struct FrameCount
{
    int64_t mSequence = 0;
    Clock::time_point mAt = Clock::now();
};

FrameCount frameMark(const GameWindow& window)
{
    return {lastFrameSequence(window), Clock::now()};
}

//! From the join screen the window came back to, whose form keeps the nickname, the player
//! names the server and joins: the window waits in its lobby.
void joinFromJoinScreen(GameWindow& window, HostileServer& server)
{
    ASSERT_EQ(window.client().text(JoinForm + "NickEdit"), "Visitor");
    ASSERT_NO_FATAL_FAILURE(typeInto(window, JoinForm + "IpEdit", server.address()));
    ASSERT_TRUE(window.click(JoinForm + "ClientButton"));
    ASSERT_TRUE(window.waitForMode(MODE_LOBBY)) << window.log();
    ASSERT_TRUE(watchUntil(window, [&] { return server.inLobby(); }, seconds(30))) << window.log();
}

//! The window, in the server's lobby, plays the game the server starts: the level shown, turns
//! applied up to 2, no server lost.
void playsItsGame(GameWindow& window, HostileServer& server)
{
    ASSERT_NO_FATAL_FAILURE(playStarted(window, server, 2));
    ASSERT_TRUE(window.waitClient(
        [](const Client& s) { return s.mode == MODE_GAME && s.mapX == HostileServer::MAP_SIZE && s.turn >= 2; },
        seconds(60)))
        << window.log();
    EXPECT_EQ(shownText(window.freshClient(), LostText), "") << window.log();
}

//! Frames drawn between two marks, and their rate.
int64_t framesBetween(const GameWindow& window, const FrameCount& from, const FrameCount& to, double& perSecond)
{
    int64_t frames = 0;
    for (const auto& entry : window.frameIntervals())
        if (entry.first > from.mSequence && entry.first <= to.mSequence)
            frames += entry.second.frames;
    perSecond = static_cast<double>(frames) / std::max(1e-3, std::chrono::duration<double>(to.mAt - from.mAt).count());
    return frames;
}
}

// 1,500 lines of 256 characters as fast as the window takes them: the lobby's chat box keeps
// its newest lines (the oldest gone), shows the newest, and the window keeps drawing; a line
// said after the flood shows at once.
TEST(HostileServerTest, TheLobbyChatBoxKeepsItsNewestLinesThroughAFlood)
{
    HostileServer server;
    GameWindow window;
    ASSERT_NO_FATAL_FAILURE(joinHostile(window, server));
    const FrameCount calm = frameMark(window);
    std::this_thread::sleep_for(seconds(3));
    const FrameCount start = frameMark(window);

    server.flood(chatLines(1500));
    ASSERT_TRUE(watchUntil(window, [&] { return server.floodDone(); }, seconds(240)))
        << server.floodSent() << " lines sent\n" << window.log();
    ASSERT_TRUE(window.waitClient([](const Client& c) { return c.text(LobbyChat).find(longLine(1500)) != std::string::npos; },
        seconds(60)));
    const FrameCount end = frameMark(window);
    const Client shown = window.freshClient();
    const std::string text = shown.text(LobbyChat);
    EXPECT_LE(lineCount(text), Gui::TEXT_PANE_MAX_LINES);
    EXPECT_GT(lineCount(text), 60u) << "the box should keep its newest lines, not only the last";
    EXPECT_EQ(text.find(longLine(1)), std::string::npos) << "the oldest line is still there";
    double before = 0.0;
    double during = 0.0;
    framesBetween(window, calm, start, before);
    EXPECT_GT(framesBetween(window, start, end, during), 0) << "no frame was drawn while the lines came";

    server.send(HostileServer::chat("Flooder", "after the flood"));
    const Clock::time_point said = Clock::now();
    EXPECT_TRUE(window.waitClient([](const Client& c) { return c.text(LobbyChat).find("after the flood") != std::string::npos; },
        seconds(30)));
    const double delay = std::chrono::duration<double>(Clock::now() - said).count();
    std::printf("Lobby chat flood of 1,500 lines of 256 characters: %.1f frames/s before, %.1f during (%.0f s); a line "
                "after it shown in %.1f s; the box holds %zu lines\n",
        before, during, std::chrono::duration<double>(end.mAt - start.mAt).count(), delay, lineCount(text));
    screenshot(window, "hostile_lobby_chat_flood");
}

// The game runs (the server starts a turn every 1/1.4 s) while 1,500 lines of 256 characters
// come at 150 a second: the window acknowledges every turn in time, and its chat pane keeps its
// newest lines and shows the newest.
TEST(HostileServerTest, TheGameKeepsItsTurnsAndItsChatPaneBoundedThroughAFlood)
{
    HostileServer server;
    GameWindow window;
    ASSERT_NO_FATAL_FAILURE(playHostile(window, server, 3));

    const FrameCount start = frameMark(window);
    const int64_t turnAtStart = server.turnsSent();
    server.flood(chatLines(1500), 150.0);
    int64_t worstLag = 0;
    ASSERT_TRUE(watchUntil(window,
        [&] {
            worstLag = std::max(worstLag, server.turnsSent() - server.lastAcknowledgedTurn());
            return server.floodDone();
        },
        seconds(240)))
        << server.floodSent() << " lines sent";
    const FrameCount end = frameMark(window);
    const int64_t turnAtEnd = server.turnsSent();
    ASSERT_TRUE(watchUntil(window, [&] { return server.lastAcknowledgedTurn() >= turnAtEnd; }, seconds(30)));
    ASSERT_TRUE(window.waitClient([](const Client& c) { return c.text(GameChat).find(longLine(1500)) != std::string::npos; },
        seconds(60)));
    const std::string text = window.freshClient().text(GameChat);
    EXPECT_LE(lineCount(text), Gui::TEXT_PANE_MAX_LINES);
    EXPECT_EQ(text.find(longLine(1)), std::string::npos);
    // The window answers each turn as it comes: never more than a few behind, whatever the
    // machine's load (a frame of a second or two at worst).
    EXPECT_LE(worstLag, 8) << "the window fell behind the turns while the lines came";

    double during = 0.0;
    EXPECT_GT(framesBetween(window, start, end, during), 0);
    const double span = std::chrono::duration<double>(end.mAt - start.mAt).count();
    std::printf("Game chat flood of 1,500 lines at 150/s: %.1f frames/s, %.2f turns/s started over %.0f s, the window "
                "at most %lld turns behind\n",
        during, static_cast<double>(turnAtEnd - turnAtStart) / span, span, static_cast<long long>(worstLag));
    screenshot(window, "hostile_game_chat_flood");
}

// What the server sends that the client can only log (unknown messages, seat tables that name
// the wrong seats) makes the window's log grow at most at its pace, a burst and then about 2 KB
// a second; the window reads on meanwhile (a chat line said after it shows), and what was held
// back is counted in the log when the player leaves.
TEST(HostileServerTest, TheLogGrowsAtItsPaceWhateverTheServerSends)
{
    HostileServer server;
    GameWindow window;
    ASSERT_NO_FATAL_FAILURE(joinHostile(window, server));

    BDPacket unknown;
    unknown << int32_t(9999) << int32_t(1);
    BDPacket wrongSeats = HostileServer::message(ServerNotificationType::seatConfigurationRefresh);
    for (int32_t id = 7; id <= 8; ++id)
        wrongSeats << id << false << false << false;
    const struct
    {
        const char* what;
        BDPacket message;
    } floods[] = {{"unknown message types", unknown}, {"seat tables naming the wrong seats", wrongSeats}};

    const double floodSeconds = 8.0;
    for (const auto& flood : floods)
    {
        const std::size_t logBefore = logSize(window);
        const uint64_t sentBefore = server.floodSent();
        const FrameCount start = frameMark(window);
        server.flood(repeat(flood.message));
        std::this_thread::sleep_for(std::chrono::duration<double>(floodSeconds));
        server.stopFlood();
        const FrameCount end = frameMark(window);
        const std::size_t grown = logSize(window) - std::min(logSize(window), logBefore);
        const double span = std::chrono::duration<double>(end.mAt - start.mAt).count();
        // The gate's burst and pace, with room for the few lines of the program's own.
        EXPECT_LE(static_cast<double>(grown), 20.0 * 1024.0 + 2.5 * 1024.0 * span) << flood.what;
        double during = 0.0;
        EXPECT_GT(framesBetween(window, start, end, during), 0) << flood.what;
        std::printf("%s: %llu messages in %.1f s, the log grew by %.1f KB (%.2f KB/s), %.1f frames/s\n", flood.what,
            static_cast<unsigned long long>(server.floodSent() - sentBefore), span, static_cast<double>(grown) / 1024.0,
            static_cast<double>(grown) / 1024.0 / span, during);
    }

    server.send(HostileServer::chat("Flooder", "still reading"));
    EXPECT_TRUE(window.waitClient([](const Client& c) { return c.text(LobbyChat).find("still reading") != std::string::npos; },
        seconds(60)));
    ASSERT_TRUE(window.click("MenuConfigureSeats/ListPlayers/BackButton"));
    EXPECT_TRUE(window.waitClient([](const Client& c) { return c.mode != MODE_LOBBY; }));
    EXPECT_TRUE(watchUntil(window, [&] { return window.log().find("held back") != std::string::npos; }, seconds(30)))
        << window.log().substr(window.log().size() > 3000 ? window.log().size() - 3000 : 0);
}

// A lobby's news that announces more players than the level's seats and its lobby can hold
// (a million announced and none sent; twenty thousand sent, 0.3 MB): the window leaves the
// server at once and tells the player why; it draws on and leads back to the main menu.
TEST(HostileServerTest, TheWindowLeavesAServerThatAnnouncesMorePlayersThanTheGameHolds)
{
    BDPacket announced = HostileServer::message(ServerNotificationType::addPlayers);
    announced << uint32_t(1000000);
    BDPacket crowd = HostileServer::message(ServerNotificationType::addPlayers);
    crowd << uint32_t(20000);
    for (int32_t i = 0; i < 20000; ++i)
        crowd << ("Crowd" + std::to_string(i)) << (100 + i);
    const struct
    {
        const char* name;
        BDPacket message;
    } cases[] = {{"a_million_announced", announced}, {"twenty_thousand_sent", crowd}};

    for (const auto& hostile : cases)
    {
        SCOPED_TRACE(hostile.name);
        HostileServer server;
        GameWindow window;
        ASSERT_NO_FATAL_FAILURE(joinHostile(window, server));
        const std::size_t logBefore = logSize(window);
        server.send(hostile.message);
        ASSERT_TRUE(window.waitClient(
            [](const Client& c) { return shownText(c, LostText) == BDClient::ServerOverflowText; }, seconds(60)))
            << window.log();
        EXPECT_TRUE(watchUntil(window, [&] { return server.windowLeft(); }, seconds(30)));
        EXPECT_NE(window.log().find("The server sent more than the game can hold"), std::string::npos);
        EXPECT_LT(logSize(window) - std::min(logSize(window), logBefore), 8u * 1024u);
        const FrameCount left = frameMark(window);
        std::this_thread::sleep_for(seconds(2));
        double after = 0.0;
        EXPECT_GT(framesBetween(window, left, frameMark(window), after), 0);
        screenshot(window, std::string("hostile_") + hostile.name);
        EXPECT_NO_FATAL_FAILURE(toMainMenuFromLostGame(window));
    }
}

// In a game, the server stops reading what the window sends and starts turns as fast as it
// can: the window's acknowledgements pile up behind it, never holding its frame, until it
// leaves the server and tells the player why.
TEST(HostileServerTest, TheWindowLeavesAServerThatReadsNothing)
{
    HostileServer server(4096);
    GameWindow window;
    ASSERT_NO_FATAL_FAILURE(playHostile(window, server, 2));

    server.stopReading();
    auto turn = std::make_shared<int64_t>(1000000);
    server.flood([turn](BDPacket& packet) {
        packet = HostileServer::turnStarted(++*turn);
        return true;
    });
    const FrameCount start = frameMark(window);
    ASSERT_TRUE(window.waitClient([](const Client& c) { return shownText(c, LostText) == BDClient::ServerDeafText; },
        seconds(240)))
        << server.floodSent() << " turns sent\n" << window.log().substr(window.log().size() > 3000 ? window.log().size() - 3000 : 0);
    const FrameCount end = frameMark(window);
    double during = 0.0;
    EXPECT_GT(framesBetween(window, start, end, during), 0);
    std::printf("A server that reads nothing: %llu turns started, left after %.1f s at %.1f frames/s\n",
        static_cast<unsigned long long>(server.floodSent()), std::chrono::duration<double>(end.mAt - start.mAt).count(),
        during);
    screenshot(window, "hostile_reads_nothing");
}

// In a game, the server adds objects without end (piles of gold over every tile, again and
// again): the window holds what a game of the level can, then leaves the server, tells the
// player why and draws on with what it holds.
TEST(HostileServerTest, TheWindowLeavesAServerThatAddsEntitiesWithoutEnd)
{
    HostileServer server;
    GameWindow window;
    ASSERT_NO_FATAL_FAILURE(playHostile(window, server, 2));

    server.flood(goldPiles());
    const FrameCount start = frameMark(window);
    ASSERT_TRUE(window.waitClient(
        [](const Client& c) { return shownText(c, LostText) == BDClient::ServerOverflowText; }, seconds(120)))
        << server.floodSent() << " objects sent\n"
        << window.log().substr(window.log().size() > 3000 ? window.log().size() - 3000 : 0);
    const FrameCount left = frameMark(window);
    server.stopFlood();
    EXPECT_NE(window.log().find("addEntity: entities on the map"), std::string::npos);
    EXPECT_TRUE(watchUntil(window, [&] { return server.windowLeft(); }, seconds(30)));

    // What it holds: a game's worth of the level, no more.
    const uint64_t tiles = static_cast<uint64_t>(HostileServer::MAP_SIZE) * HostileServer::MAP_SIZE;
    const uint64_t most = ServerMessageBounds::maxEntities(tiles, 3, ServerMessageBounds::fightersPerSeat());
    const Client shown = window.freshClient();
    ASSERT_EQ(shown.others.count("entities"), 1u);
    EXPECT_EQ(std::stoull(shown.others.at("entities")), most);

    std::this_thread::sleep_for(seconds(2));
    double during = 0.0;
    double after = 0.0;
    EXPECT_GT(framesBetween(window, start, left, during), 0);
    EXPECT_GT(framesBetween(window, left, frameMark(window), after), 0) << "the window stopped drawing";
    std::printf("A server that adds entities without end: %llu sent, left at %llu held after %.1f s at %.1f frames/s, "
                "%.1f frames/s after\n",
        static_cast<unsigned long long>(server.floodSent()), static_cast<unsigned long long>(most),
        std::chrono::duration<double>(left.mAt - start.mAt).count(), during, after);
    screenshot(window, "hostile_entities_without_end");
}

// A server starts the game a second time: in the game (a start of 16 bytes; also in a game it
// started without accepting the players, whose screen, left without a player, says so once
// however many frames it draws), or twice in the seat lobby (starts without fields, which leave
// the window in the lobby but make its game view). The window leaves that server at once, says why (in the
// game's window; back on the join screen from the lobby), draws on, and plays its next game
// with another server: by way of the main menu, or, from the lobby, straight from the join
// screen it came back to (the game view made on the way is gone by then, and the next game
// makes and draws its own).
TEST(HostileServerTest, ASecondStartIsLeftSayingWhyAndTheNextGamePlays)
{
    const std::string reason = BDClient::outOfOrderText(false, BDClient::SecondStartText);
    const struct
    {
        const char* name;
        bool inGame;
        //! The next server is joined from the join screen the window came back to.
        bool nextFromJoinScreen;
        //! The game was started without the players.
        bool withoutPlayers;
    } cases[] = {
        {"in_game", true, false, false},
        {"in_game_without_a_player", true, false, true},
        {"in_lobby", false, false, false},
        {"in_lobby_next_from_join_screen", false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool inGame = c.inGame;
        HostileServer server;
        GameWindow window;
        if (inGame && c.withoutPlayers)
        {
            ASSERT_NO_FATAL_FAILURE(joinHostile(window, server));
            server.send(startMessage());
            ASSERT_TRUE(window.waitForMode(MODE_GAME, seconds(60))) << window.log();
            EXPECT_TRUE(drawsOn(window));
            EXPECT_EQ(occurrences(window.log(), "No local player"), 1u);
        }
        else if (inGame)
        {
            ASSERT_NO_FATAL_FAILURE(playHostile(window, server, 2));
        }
        if (inGame)
        {
            server.send(startMessage());
            ASSERT_TRUE(window.waitClient([&](const Client& c) { return shownText(c, LostText) == reason; }, seconds(60)))
                << window.log();
        }
        else
        {
            ASSERT_NO_FATAL_FAILURE(joinHostile(window, server));
            server.send(HostileServer::message(ServerNotificationType::startGameMode));
            server.send(HostileServer::message(ServerNotificationType::startGameMode));
            ASSERT_TRUE(window.waitClient(
                [&](const Client& c) { return c.mode == MODE_JOIN && c.text(JoinStatus) == reason; }, seconds(60)))
                << window.log();
        }
        EXPECT_TRUE(watchUntil(window, [&] { return server.windowLeft(); }, seconds(30)));
        EXPECT_TRUE(drawsOn(window));
        screenshot(window, std::string("hostile_second_start_") + c.name);

        HostileServer next;
        if (c.nextFromJoinScreen)
        {
            // The player names the next server and joins; its game plays, the screen drawing.
            ASSERT_NO_FATAL_FAILURE(joinFromJoinScreen(window, next));
            ASSERT_NO_FATAL_FAILURE(playsItsGame(window, next));
            EXPECT_TRUE(drawsOn(window));
            screenshot(window, std::string("hostile_second_start_") + c.name + "_next_game");
        }
        else
        {
            if (inGame)
            {
                ASSERT_NO_FATAL_FAILURE(toMainMenuFromLostGame(window));
            }
            else
            {
                ASSERT_TRUE(window.click(JoinForm + "BackButton"));
            }
            ASSERT_NO_FATAL_FAILURE(playHostile(window, next, 2));
        }
        EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(window));
    }
}

// A replay file with a second start (a file players exchange), played from the replay menu:
// its game shows up to there, then the replay ends saying why; the window draws on and leads
// back to the main menu.
TEST(HostileServerTest, AReplayWithASecondStartEndsThereSayingWhy)
{
    GameWindow window;
    ASSERT_TRUE(window.started()) << window.startFailure();
    ReplayRecords records = replayLobbyAndStart();
    records.insert(records.end(), {{800, HostileServer::turnStarted(1)}, {1500, HostileServer::turnStarted(2)},
        {2200, HostileServer::turnStarted(3)}, {2500, startMessage()}, {2900, HostileServer::turnStarted(4)}});
    ASSERT_NO_FATAL_FAILURE(playReplayFile(window, "replay_second_start.bdr", records));
    ASSERT_TRUE(window.waitForMode(MODE_GAME, seconds(60))) << window.log();
    const std::string reason = BDClient::outOfOrderText(true, BDClient::SecondStartText);
    ASSERT_TRUE(window.waitClient([&](const Client& c) { return shownText(c, LostText) == reason; }, seconds(60)))
        << window.log();
    const Client ended = window.freshClient();
    EXPECT_EQ(ended.turn, 3) << "the replay plays up to its second start, and no further";
    EXPECT_EQ(ended.mapX, HostileServer::MAP_SIZE);
    EXPECT_EQ(ended.find("ServerLostWindow/SaveReplayCheckbox"), nullptr) << "a replay has no replay to keep";
    EXPECT_TRUE(drawsOn(window));
    screenshot(window, "hostile_second_start_in_replay");
    ASSERT_NO_FATAL_FAILURE(toMainMenuFromLostGame(window));
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(window));
}

// A joined server that never speaks (after the hand-shake's time, here 10 s: every honest join
// of the window must come in within it too, on a loaded machine as well), or whose level has a
// size the game cannot open (1,025 x 1; 0 x 0: at once), is left with the reason on the join
// screen; one the player gives up on (Back, or Join to another server) is ended. After each, a
// join to an honest server reaches its seat lobby and a skirmish its own, at once; at the end a
// hosted game's lobby opens too.
TEST(HostileServerTest, AServerThatNeverAnswersOrARefusedLevelKeepsNoOneFromTheNextGame)
{
    const int32_t handshakeMs = 10000;
    GameWindow window({}, "", {}, "HandshakeTimeout\t" + std::to_string(handshakeMs) + "\n");
    ASSERT_TRUE(window.started()) << window.startFailure();
    const BDPacket silence;
    const int32_t tooWide = GameMap::MAX_MAP_SIZE + 1;
    const struct
    {
        const char* name;
        BDPacket hello;
        std::string reason;
        //! How the player gives up on the server (empty: the window leaves it by itself).
        std::string givenUpBy;
    } cases[] = {
        {"silent", silence, BDClient::noAnswerText(handshakeMs), ""},
        {"too_wide", HostileServer::level(tooWide, 1),
            BDClient::outOfOrderText(false, BDClient::refusedSizeText(tooWide, 1)), ""},
        {"no_tiles", HostileServer::level(0, 0), BDClient::outOfOrderText(false, BDClient::refusedSizeText(0, 0)), ""},
        {"given_up_by_back", silence, "", "back"},
        {"given_up_by_a_new_join", silence, "", "join"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostileServer refusing;
        refusing.answerHello(c.hello);
        HostileServer honest;
        ASSERT_NO_FATAL_FAILURE(askToJoinByAddress(window, "Visitor", refusing.address()));
        if (c.givenUpBy.empty())
        {
            ASSERT_TRUE(window.waitClient(
                [&](const Client& s) { return s.mode == MODE_JOIN && s.text(JoinStatus) == c.reason; }, seconds(60)))
                << window.client().text(JoinStatus) << "\n" << window.log();
        }
        else
        {
            ASSERT_TRUE(window.waitClient([](const Client& s) { return s.text(JoinStatus) == "Loading..."; }));
            if (c.givenUpBy == "back")
            {
                ASSERT_TRUE(window.click(JoinForm + "BackButton"));
                ASSERT_TRUE(window.waitForMode(MODE_MAIN)) << window.log();
            }
            else
            {
                typeInto(window, JoinForm + "IpEdit", honest.address());
                ASSERT_TRUE(window.click(JoinForm + "ClientButton"));
            }
        }
        EXPECT_TRUE(watchUntil(window, [&] { return refusing.windowLeft(); }, seconds(30)))
            << "the window still holds the connection";
        screenshot(window, std::string("hostile_join_") + c.name);

        // At once: the honest server's lobby, then a skirmish's.
        if (c.givenUpBy != "join")
        {
            if (c.givenUpBy.empty())
            {
                ASSERT_TRUE(window.click(JoinForm + "BackButton"));
            }
            ASSERT_NO_FATAL_FAILURE(joinByAddress(window, "Visitor", honest.address()));
        }
        ASSERT_TRUE(window.waitForMode(MODE_LOBBY)) << window.log();
        ASSERT_TRUE(watchUntil(window, [&] { return honest.inLobby(); }, seconds(30))) << window.log();
        ASSERT_TRUE(window.click(LobbyBack));
        ASSERT_TRUE(window.waitForMode(MODE_JOIN)) << window.log();
        ASSERT_TRUE(window.click(JoinForm + "BackButton"));
        ASSERT_NO_FATAL_FAILURE(openSkirmishLobby(window, "Twin Barrows"));
        ASSERT_TRUE(window.click(LobbyBack));
        ASSERT_TRUE(window.waitForMode(MODE_SKIRMISH)) << window.log();
        ASSERT_TRUE(window.click("MenuSkirmish/LevelWindowFrame/BackButton"));
    }
    ASSERT_NO_FATAL_FAILURE(hostGame(window, "MultiplayerServerHostButton", MODE_HOST, "Hoster", "Sunken Crossing"));
    EXPECT_TRUE(window.waitClient([](const Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat1") == "Hoster";
    })) << window.log();
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(window));
}

// A joined server that breaks the game's order on the way in (a start or the players before
// any level, a level whose seat starts off its map) is left at once, and one that falls silent
// once its level is loaded is left when the hand-shake's time (here 10 s) has passed, each with
// the reason on the join screen; from there the next join reaches an honest server's lobby.
TEST(HostileServerTest, AServerOutOfOrderOrSilentOnTheWayInIsLeftSayingWhy)
{
    const int32_t boundMs = 10000;
    GameWindow window({}, "", {}, "HandshakeTimeout\t" + std::to_string(boundMs) + "\n");
    ASSERT_TRUE(window.started()) << window.startFailure();
    const int32_t size = HostileServer::MAP_SIZE;
    const struct
    {
        const char* name;
        BDPacket hello;
        BDPacket levelOk;
        std::string reason;
    } cases[] = {
        {"start_before_level", startMessage(), BDPacket(),
            BDClient::outOfOrderText(false, BDClient::StartBeforeLevelText)},
        {"players_before_level", acceptedMessage(), BDPacket(),
            BDClient::outOfOrderText(false, BDClient::AcceptedBeforeLevelText)},
        {"seat_off_map", HostileServer::level(size, size, size), HostileServer::pickNick(),
            BDClient::outOfOrderText(false, BDClient::seatOffMapText(HostileServer::PLAYER_SEAT, size, 8, size, size))},
        {"silent_after_level", HostileServer::level(), BDPacket(), BDClient::notLetInText(boundMs)},
    };
    ASSERT_TRUE(window.waitForMode(MODE_MAIN)) << window.log();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostileServer hostile;
        hostile.answerHello(c.hello);
        hostile.answerLevelOk(c.levelOk);
        ASSERT_NO_FATAL_FAILURE(askToJoinByAddress(window, "Visitor", hostile.address()));
        ASSERT_TRUE(window.waitClient(
            [&](const Client& s) { return s.mode == MODE_JOIN && s.text(JoinStatus) == c.reason; }, seconds(60)))
            << window.client().text(JoinStatus) << "\n" << window.log();
        EXPECT_TRUE(watchUntil(window, [&] { return hostile.windowLeft(); }, seconds(30)))
            << "the window still holds the connection";
        screenshot(window, std::string("hostile_way_in_") + c.name);

        // From the join screen itself.
        HostileServer honest;
        ASSERT_NO_FATAL_FAILURE(joinFromJoinScreen(window, honest));
        ASSERT_TRUE(window.click(LobbyBack));
        ASSERT_TRUE(window.waitForMode(MODE_JOIN)) << window.log();
        ASSERT_TRUE(window.click(JoinForm + "BackButton"));
        ASSERT_TRUE(window.waitForMode(MODE_MAIN)) << window.log();
    }
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(window));
}

// A server the window joined by address breaks the game's order, and the window leaves it at
// once, naming the order (never the size of what came): it asks for the map editor (its
// nickname request in the editor's mode: the window leaves before it hears the player's name;
// or, from the seat lobby, a start in the editor's mode: the window never opens the editor on a
// stranger's map), it sends an object or tiles before its level, it takes its level away in the
// seat lobby (and sends players after), or it accepts the players again during the game. The
// reason shows on the join screen (or in the game's window); the window draws on, and the next
// join, to an honest server, plays its game.
TEST(HostileServerTest, AServerOutOfTheGamesOrderIsLeftNamingItAndTheNextGamePlays)
{
    GameWindow window;
    ASSERT_TRUE(window.started()) << window.startFailure();
    const BDPacket editorNick = HostileServer::pickNick(ServerMode::editor);
    const BDPacket editorStart = startMessage(ServerMode::editor);
    BDPacket tiles = HostileServer::message(ServerNotificationType::refreshTiles);
    tiles << uint32_t(1) << EntityNotificationReason::gameMap << int32_t(0) << int32_t(0);
    BDPacket players = HostileServer::message(ServerNotificationType::addPlayers);
    players << uint32_t(1) << std::string("Other") << int32_t(4);
    enum class Where
    {
        wayIn,
        lobby,
        game,
    };
    const struct
    {
        const char* name;
        BDPacket hello;
        BDPacket levelOk;
        //! Where the window is when the rest comes, and what comes.
        Where where;
        std::vector<BDPacket> then;
        std::string reason;
        //! The server never hears the player's name.
        bool nameWithheld;
    } cases[] = {
        {"editor_nickname", HostileServer::level(), editorNick, Where::wayIn, {}, BDClient::EditorNotOwnText, true},
        {"editor_start_from_lobby", HostileServer::level(), HostileServer::pickNick(), Where::lobby,
            {acceptedMessage(), editorStart}, BDClient::EditorNotOwnText, false},
        {"object_before_level", HostileServer::objectAdded("Gold0", "GoldstackLv1", 1, 1), BDPacket(), Where::wayIn,
            {}, BDClient::ObjectsBeforeLevelText, true},
        {"tiles_before_level", tiles, BDPacket(), Where::wayIn, {}, BDClient::TilesBeforeLevelText, true},
        {"level_taken_in_lobby", HostileServer::level(), HostileServer::pickNick(), Where::lobby,
            {HostileServer::message(ServerNotificationType::newMap), players, acceptedMessage()},
            BDClient::LevelTakenText, false},
        {"players_accepted_in_game", HostileServer::level(), HostileServer::pickNick(), Where::game,
            {acceptedMessage()}, BDClient::AcceptedInGameText, false},
    };
    ASSERT_TRUE(window.waitForMode(MODE_MAIN)) << window.log();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string reason = BDClient::outOfOrderText(false, c.reason);
        HostileServer hostile;
        hostile.answerHello(c.hello);
        hostile.answerLevelOk(c.levelOk);
        ASSERT_NO_FATAL_FAILURE(askToJoinByAddress(window, "Visitor", hostile.address()));
        if (c.where != Where::wayIn)
        {
            ASSERT_TRUE(window.waitForMode(MODE_LOBBY)) << window.log();
            ASSERT_TRUE(watchUntil(window, [&] { return hostile.inLobby(); }, seconds(30))) << window.log();
        }
        if (c.where == Where::game)
        {
            ASSERT_NO_FATAL_FAILURE(playStarted(window, hostile, 2));
        }
        for (const BDPacket& message : c.then)
            hostile.send(message);
        if (c.where == Where::game)
        {
            ASSERT_TRUE(window.waitClient([&](const Client& s) { return shownText(s, LostText) == reason; }, seconds(60)))
                << window.log();
        }
        else
        {
            ASSERT_TRUE(window.waitClient(
                [&](const Client& s) { return s.mode == MODE_JOIN && s.text(JoinStatus) == reason; }, seconds(60)))
                << window.client().text(JoinStatus) << "\n" << window.log();
        }
        EXPECT_TRUE(watchUntil(window, [&] { return hostile.windowLeft(); }, seconds(30)))
            << "the window still holds the connection";
        const Client left = window.freshClient();
        EXPECT_NE(left.mode, MODE_EDITOR);
        if (c.where != Where::game)
        {
            EXPECT_EQ(left.mapX, 0) << "the stranger's level stayed";
        }
        if (c.nameWithheld)
        {
            EXPECT_EQ(hostile.nick(), "") << "the server heard the player's name";
        }
        EXPECT_EQ(window.log().find("more than the game can hold"), std::string::npos);
        EXPECT_TRUE(drawsOn(window));
        screenshot(window, std::string("hostile_order_") + c.name);

        // The next join, to an honest server, plays.
        auto honest = std::make_unique<HostileServer>();
        if (c.where == Where::game)
        {
            ASSERT_NO_FATAL_FAILURE(toMainMenuFromLostGame(window));
            ASSERT_NO_FATAL_FAILURE(joinHostile(window, *honest));
        }
        else
        {
            // From the join screen itself.
            ASSERT_NO_FATAL_FAILURE(joinFromJoinScreen(window, *honest));
        }
        ASSERT_NO_FATAL_FAILURE(playsItsGame(window, *honest));
        screenshot(window, std::string("hostile_order_") + c.name + "_next_game");
        // The honest server ends its game: back to the main menu for the next case.
        honest.reset();
        ASSERT_NO_FATAL_FAILURE(toMainMenuFromLostGame(window));
    }
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(window));
}

// Replay files players exchange, played from the replay menu: one that holds the map editor's
// session (the game keeps no replay of the editor: one left behind, or made elsewhere) ends at
// the editor's request, never opening the editor; one that holds a line the server says only
// before it closes a connection ends there, with that line, saying it is the replay's end (in
// its seat lobby; and before its level). The replay menu shows why; then a join plays.
TEST(HostileServerTest, AReplayOfTheEditorOrOfAFarewellEndsThereSayingWhy)
{
    GameWindow window;
    ASSERT_TRUE(window.started()) << window.startFailure();
    const BDPacket editorNick = HostileServer::pickNick(ServerMode::editor);
    const BDPacket editorStart = startMessage(ServerMode::editor);
    const auto farewell = [](const std::string& text) {
        BDPacket line = HostileServer::message(ServerNotificationType::chatServer);
        line << text << int32_t(0);
        return line;
    };
    const struct
    {
        const char* name;
        ReplayRecords records;
        std::string reason;
        //! The replay's seat lobby shows before it ends.
        bool lobby;
    } cases[] = {
        {"editor",
            {{10, HostileServer::level()}, {20, editorNick}, {30, acceptedMessage()}, {40, editorStart},
                {100, HostileServer::turnStarted(0)}},
            BDClient::EditorNotOwnText, false},
        // The line comes once the lobby shows.
        {"farewell_in_lobby",
            {{10, HostileServer::level()}, {20, HostileServer::pickNick()}, {1500, farewell(BDServer::GAME_STARTED_TEXT)},
                {1600, acceptedMessage()}, {1700, startMessage()}},
            BDServer::GAME_STARTED_TEXT, true},
        {"farewell_before_level", {{10, farewell(BDServer::GAME_FULL_TEXT)}, {20, HostileServer::level()}},
            BDServer::GAME_FULL_TEXT, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(playReplayFile(window, std::string("replay_") + c.name + ".bdr", c.records));
        if (c.lobby)
        {
            ASSERT_TRUE(window.waitForMode(MODE_LOBBY)) << window.log();
        }
        const std::string reason = BDClient::outOfOrderText(true, c.reason);
        ASSERT_TRUE(window.waitClient(
            [&](const Client& s) { return s.mode == MODE_REPLAY && s.text("MenuReplay/LoadingText") == reason; },
            seconds(60)))
            << window.client().text("MenuReplay/LoadingText") << "\n" << window.log();
        const Client ended = window.freshClient();
        EXPECT_EQ(ended.mapX, 0);
        EXPECT_TRUE(drawsOn(window));
        screenshot(window, std::string("hostile_replay_") + c.name);
        ASSERT_TRUE(window.click("MenuReplay/LevelWindowFrame/BackButton"));
        ASSERT_TRUE(window.waitForMode(MODE_MAIN)) << window.log();
    }

    HostileServer honest;
    ASSERT_NO_FATAL_FAILURE(playHostile(window, honest, 2));
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(window));
}

// Turns sent in the seat lobby, before any start, are neither applied nor answered: the window
// reads on (a chat line said after twenty of them shows in the lobby), and the game the server
// then starts plays. A replay file with turns in its lobby plays through to its game; one that
// starts before its level ends there, saying why, on the replay menu.
TEST(HostileServerTest, TurnsInTheLobbyAndAStartBeforeTheLevelStallNoWindow)
{
    GameWindow window;
    HostileServer server;
    ASSERT_NO_FATAL_FAILURE(joinHostile(window, server));
    for (int64_t turn = 0; turn < 20; ++turn)
        server.send(HostileServer::turnStarted(turn));
    server.send(HostileServer::chat("Keeper", "still reading after the turns"));
    ASSERT_TRUE(window.waitClient(
        [](const Client& c) { return c.text(LobbyChat).find("still reading after the turns") != std::string::npos; },
        seconds(60)))
        << window.log();
    EXPECT_EQ(server.lastAcknowledgedTurn(), -1) << "a turn in the lobby was acknowledged";
    EXPECT_EQ(occurrences(window.log(), "Ignored turnStarted"), 1u) << "one line for the server's turns in the lobby";
    screenshot(window, "hostile_turns_in_lobby");
    server.startGame();
    ASSERT_TRUE(window.waitForMode(MODE_GAME, seconds(60))) << window.log();
    ASSERT_TRUE(watchUntil(window, [&] { return server.lastAcknowledgedTurn() >= 2; }, seconds(60))) << window.log();
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(window));

    GameWindow replaying;
    ASSERT_TRUE(replaying.started()) << replaying.startFailure();
    ReplayRecords lobbyTurns = {{10, HostileServer::level()}, {20, HostileServer::pickNick()}};
    for (int32_t turn = 0; turn < 5; ++turn)
        lobbyTurns.push_back({30 + turn, HostileServer::turnStarted(turn)});
    const ReplayRecords game = {{40, HostileServer::chat("Keeper", "ready")}, {50, acceptedMessage()},
        {60, startMessage()}, {100, HostileServer::turnStarted(0)}, {800, HostileServer::turnStarted(1)},
        {1500, HostileServer::turnStarted(2)}, {2200, HostileServer::turnStarted(3)}};
    lobbyTurns.insert(lobbyTurns.end(), game.begin(), game.end());
    ASSERT_NO_FATAL_FAILURE(playReplayFile(replaying, "replay_lobby_turns.bdr", lobbyTurns));
    ASSERT_TRUE(replaying.waitForMode(MODE_GAME, seconds(60))) << replaying.log();
    ASSERT_TRUE(replaying.waitClient([](const Client& c) { return c.turn == 3; }, seconds(60))) << replaying.log();
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(replaying));

    GameWindow startFirst;
    ASSERT_TRUE(startFirst.started()) << startFirst.startFailure();
    const ReplayRecords records = {{10, startMessage()}, {20, HostileServer::level()}, {30, acceptedMessage()}};
    ASSERT_NO_FATAL_FAILURE(playReplayFile(startFirst, "replay_start_first.bdr", records));
    const std::string reason = BDClient::outOfOrderText(true, BDClient::StartBeforeLevelText);
    ASSERT_TRUE(startFirst.waitClient(
        [&](const Client& c) { return c.mode == MODE_REPLAY && c.text("MenuReplay/LoadingText") == reason; },
        seconds(60)))
        << startFirst.client().text("MenuReplay/LoadingText") << "\n" << startFirst.log();
    EXPECT_TRUE(drawsOn(startFirst));
    screenshot(startFirst, "hostile_replay_start_first");
    EXPECT_NO_FATAL_FAILURE(expectEndsCleanly(startFirst));
}

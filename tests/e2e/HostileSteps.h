#ifndef BD_TESTS_E2E_HOSTILESTEPS_H
#define BD_TESTS_E2E_HOSTILESTEPS_H

// The steps of a window against a server of the test's own (HostileServer.h) and against replay
// files players exchange: joining it and playing its game, watching the window draw on, leaving
// a game the server closed, playing a replay file from the main menu's replay menu.

#include "GameWindow.h"
#include "HostileServer.h"
#include "PlayerSteps.h"

#include "network/BDClient.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace hostilesteps
{
using Client = GameWindow::Client;
using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

const std::string LostText = "ServerLostWindow/ServerLostText";

//! The text of the visible window whose path ends with the suffix ("" when none shows).
inline std::string shownText(const Client& c, const std::string& suffix)
{
    std::string path;
    return c.find(suffix, &path) != nullptr ? c.text(path) : std::string();
}

//! Reads the probe until the condition holds or the time is over (the frames it saw go into the
//! window's record meanwhile).
inline bool watchUntil(const GameWindow& window, const std::function<bool()>& condition, seconds limit)
{
    return window.waitClient([&](const Client&) { return condition(); }, limit);
}

//! The newest frame interval the probe reported.
inline int64_t lastFrameSequence(const GameWindow& window)
{
    window.freshClient();
    const auto& intervals = window.frameIntervals();
    return intervals.empty() ? 0 : intervals.rbegin()->first;
}

//! The window draws on: it shows frames after this call (a bounded wait).
inline bool drawsOn(const GameWindow& window)
{
    const int64_t from = lastFrameSequence(window);
    return watchUntil(window,
        [&] {
            int64_t frames = 0;
            for (const auto& entry : window.frameIntervals())
                if (entry.first > from)
                    frames += entry.second.frames;
            return frames >= 10;
        },
        seconds(30));
}

//! A screenshot of what the player sees now, drawn anew.
inline void screenshot(GameWindow& window, const std::string& name)
{
    window.freshClient();
    window.screenshot(name);
}

//! A window joins the server by its address and waits in its lobby.
inline void joinHostile(GameWindow& window, HostileServer& server)
{
    ASSERT_TRUE(window.started()) << window.startFailure();
    ASSERT_GT(server.port(), 0);
    ASSERT_NO_FATAL_FAILURE(joinByAddress(window, "Visitor", server.address()));
    ASSERT_TRUE(watchUntil(window, [&] { return server.inLobby(); }, seconds(30))) << window.log();
}

//! The window, in the server's lobby, sees the server start the game and acknowledges turns up
//! to `turn`.
inline void playStarted(GameWindow& window, HostileServer& server, int64_t turn)
{
    server.startGame();
    ASSERT_TRUE(window.waitForMode(MODE_GAME, seconds(60))) << window.log();
    ASSERT_TRUE(watchUntil(window, [&] { return server.lastAcknowledgedTurn() >= turn; }, seconds(60)))
        << window.log();
}

//! The window joins, the server starts the game and the window acknowledges turns up to `turn`.
inline void playHostile(GameWindow& window, HostileServer& server, int64_t turn)
{
    ASSERT_NO_FATAL_FAILURE(joinHostile(window, server));
    ASSERT_NO_FATAL_FAILURE(playStarted(window, server, turn));
}

//! Clicks the server-lost window's way to the main menu.
inline void toMainMenuFromLostGame(GameWindow& window)
{
    std::string button;
    ASSERT_TRUE(window.waitClient(
        [&](const Client& c) { return c.find("ServerLostWindow/MainMenuButton", &button) != nullptr; }));
    ASSERT_TRUE(window.click(button));
    ASSERT_TRUE(window.waitForMode(MODE_MAIN)) << window.log();
}

//! Records, in milliseconds of game time, as a replay file that players exchange.
using ReplayRecords = std::vector<std::pair<int32_t, BDPacket>>;

//! Writes the records as the replay file of that name in the window's replay folder, and plays
//! it from the main menu's replay menu.
inline void playReplayFile(GameWindow& window, const std::string& name, const ReplayRecords& records)
{
    const std::string folder = window.userDir() + "replay/";
    boost::filesystem::create_directories(folder);
    {
        std::ofstream file(folder + name, std::ios::binary);
        for (const auto& record : records)
            record.second.writeToStream(record.first, file);
    }
    ASSERT_TRUE(window.waitForMode(MODE_MAIN)) << window.log();
    ASSERT_TRUE(window.click("MenuMain/StartReplayButton"));
    ASSERT_TRUE(window.waitForMode(MODE_REPLAY)) << window.log();
    ASSERT_TRUE(window.clickItem("MenuReplay/LevelWindowFrame/ReplaySelect", name));
    ASSERT_TRUE(window.click("MenuReplay/LevelWindowFrame/LaunchReplayButton"));
}

//! The players' acceptance as the hostile server sends it: the window's player on its seat.
inline BDPacket acceptedMessage()
{
    return HostileServer::playersAccepted("Visitor");
}

//! The start of the game, of that mode, on the window's player's seat.
inline BDPacket startMessage(ServerMode mode = ServerMode::multiPlayer)
{
    return HostileServer::gameStart(mode);
}

//! A replay's way into its game as the hostile server's game is recorded: the level, the
//! lobby, the players, the start and turn 0 (times in milliseconds of game time; the start sets
//! the game clock back to 0).
inline ReplayRecords replayLobbyAndStart()
{
    BDPacket players = HostileServer::message(ServerNotificationType::addPlayers);
    players << uint32_t(1) << std::string("Visitor") << HostileServer::PLAYER_ID;
    return {{10, HostileServer::level()}, {20, HostileServer::pickNick()}, {30, players},
        {40, HostileServer::seatTable()}, {50, acceptedMessage()}, {60, startMessage()},
        {100, HostileServer::turnStarted(0)}};
}

//! The window left without ending: nothing broke its main loop, and it ends cleanly when asked.
inline void expectEndsCleanly(GameWindow& window)
{
    EXPECT_EQ(window.log().find("has broken the main sfml loop"), std::string::npos) << window.log();
    ASSERT_TRUE(window.quit()) << window.log();
    EXPECT_EQ(window.exitStatus(), 0) << window.log();
}
}

#endif // BD_TESTS_E2E_HOSTILESTEPS_H

// What a joining player sees of a server that goes quiet or goes away, with two real programs:
// one program hosts a game and another joins it by address; the host opens its "Leave the
// game?" question (which pauses the turns for everyone) and the joiner is told the game is
// paused; the host then leaves, and the joiner is told once that the server closed the game and
// is led back to the main menu. And a dedicated server whose lobby refuses a start with a seat
// left empty tells the joining host why, then stops, and the lobby says so and leads out.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{
using Client = GameWindow::Client;
using std::chrono::seconds;

const std::string ClosedGame = "The server closed the game.";
const std::string Waiting = "The game is paused: waiting for another player.";
const std::string LobbyChat = "MenuConfigureSeats/ListPlayers/GameChatText";
const std::string LobbyLaunch = "MenuConfigureSeats/ListPlayers/LaunchGameButton";

//! A screenshot of what the player sees in this window: it is raised first and drawn anew
//! (while another program's window covered it, its pixels were the other's).
void screenshot(GameWindow& game, const std::string& name)
{
    game.screenshot(name);
    game.freshClient();
    game.freshClient();
    game.screenshot(name);
}

//! The text of the visible window whose path ends with the suffix ("" when none shows).
std::string shownText(const Client& c, const std::string& suffix)
{
    std::string path;
    return c.find(suffix, &path) != nullptr ? c.text(path) : std::string();
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

//! After the loss the program runs on for a while (a few probe writes, each some frames):
//! the log has said it once and the screen shows the line once, however many frames passed.
void expectReportedOnce(GameWindow& guest, const std::string& linePath)
{
    for (int i = 0; i < 4; ++i)
        guest.freshClient();
    const std::string log = guest.log();
    EXPECT_EQ(occurrences(log, "Socket disconnected"), 1u) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    EXPECT_EQ(occurrences(log, "Lost the server: " + ClosedGame), 1u);
    EXPECT_EQ(occurrences(log, "disconnected from the server"), 0u);
    const std::string lines = shownText(guest.client(), linePath);
    EXPECT_EQ(occurrences(lines, ClosedGame), 1u) << lines;
    EXPECT_EQ(occurrences(lines, "Joiner"), 0u) << lines;
}

//! The way out of a lost game: the window names what happened and its button leads to the
//! main menu.
void leaveThroughServerLostWindow(GameWindow& guest, const std::string& shot)
{
    std::string button;
    ASSERT_TRUE(guest.waitClient([&](const Client& c) {
        return shownText(c, "ServerLostWindow/ServerLostText") == ClosedGame
            && c.find("ServerLostWindow/MainMenuButton", &button) != nullptr;
    })) << guest.log();
    screenshot(guest, shot);
    ASSERT_TRUE(guest.click(button));
    ASSERT_TRUE(guest.waitForMode(MODE_MAIN)) << guest.log();
}
}

TEST(LostConnectionTest, JoinerSeesTheHostPauseThenLeaveAndIsLedBackToTheMainMenu)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_TRUE(host.started()) << host.startFailure();
    ASSERT_NO_FATAL_FAILURE(hostGame(host, "MultiplayerServerHostButton", MODE_HOST, "Hoster", "Sunken Crossing"));

    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    ASSERT_NO_FATAL_FAILURE(joinAndStartGame(host, guest, "Joiner"));
    EXPECT_EQ(shownText(guest.client(), "WaitingText"), "");

    // The host asks itself whether to leave: its turns stop, and so do everyone's. The joiner
    // is told, while its own game is not paused.
    host.key("Escape");
    std::string no;
    ASSERT_TRUE(host.waitClient([&](const Client& c) { return c.paused && c.find("ConfirmExit/NoOption", &no); }));
    ASSERT_TRUE(guest.waitClient([](const Client& c) { return shownText(c, "WaitingText") == Waiting; }, seconds(30)))
        << guest.log();
    const Client waiting = guest.client();
    EXPECT_FALSE(waiting.paused);
    screenshot(guest, "lost_guest_sees_pause");
    screenshot(host, "lost_host_pauses");

    // The host stays: the turns come again and the notice goes.
    ASSERT_TRUE(host.click(no));
    ASSERT_TRUE(guest.waitClient([&](const Client& c) {
        return c.turn > waiting.turn + 1 && shownText(c, "WaitingText").empty();
    }, seconds(60))) << guest.log();

    // The host leaves for its main menu, which stops its server.
    host.key("Escape");
    std::string yes;
    ASSERT_TRUE(host.waitClient([&](const Client& c) { return c.find("ConfirmExit/YesOption", &yes) != nullptr; }));
    ASSERT_TRUE(host.click(yes));
    ASSERT_TRUE(host.waitForMode(MODE_MAIN)) << host.log();

    // The joiner is told once that the server closed the game, both in its event pane and in
    // a window that leads out; nothing says the joiner itself left.
    ASSERT_TRUE(guest.waitClient([](const Client& c) {
        return shownText(c, "ServerLostWindow/ServerLostText") == ClosedGame;
    }, seconds(30))) << guest.log();
    EXPECT_EQ(occurrences(shownText(guest.client(), "Root/GameEventText"), ClosedGame), 1u)
        << shownText(guest.client(), "Root/GameEventText");
    EXPECT_EQ(shownText(guest.client(), "WaitingText"), "");
    expectReportedOnce(guest, "Root/GameEventText");
    leaveThroughServerLostWindow(guest, "lost_guest_game_server_gone");
}

TEST(LostConnectionTest, DedicatedServerLobbyTellsWhyItCannotStartThenItsEndLeadsToTheMainMenu)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    TestSupport::TempDir serverDir;
    ChildProcess server(BD_BARROWDEEP_EXE,
        {"--appData", serverDir.path(), "--server", "FourHollows.level", "--port", std::to_string(port)},
        serverDir.path());
    ASSERT_TRUE(ChildProcess::waitUntil(seconds(60), [&] {
        return !server.running()
            || TestSupport::readFile(serverDir.path() + "barrowdeep.log").find("Server listening on port")
            != std::string::npos;
    }));
    ASSERT_TRUE(server.running()) << server.err() << TestSupport::readFile(serverDir.path() + "barrowdeep.log");

    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    joinByAddress(guest, "Joiner");
    if (HasFatalFailure())
        return;

    // The first player in configures the seats; Four Hollows leaves its other seats without a
    // player, so the start is refused, and the lobby says why.
    ASSERT_TRUE(guest.waitClient([](const Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers") == "Please configure map : Four Hollows"
            && c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat1") == "Joiner";
    })) << guest.log();
    ASSERT_TRUE(guest.click(LobbyLaunch));
    ASSERT_TRUE(guest.waitClient([](const Client& c) {
        return c.text(LobbyChat).find("The game cannot start: choose a player for seat ") != std::string::npos;
    })) << guest.client().text(LobbyChat);
    EXPECT_EQ(guest.client().mode, MODE_LOBBY);
    screenshot(guest, "lost_lobby_start_refused");

    // The server stops: the lobby locks its table and says so once, with the way out.
    server.signal(SIGTERM);
    ASSERT_TRUE(server.waitForExit(seconds(30)));
    ASSERT_TRUE(guest.waitClient([](const Client& c) {
        return shownText(c, "ServerLostWindow/ServerLostText") == ClosedGame;
    }, seconds(30))) << guest.log();
    EXPECT_FALSE(guest.client().widgets.at(LobbyLaunch).enabled);
    expectReportedOnce(guest, LobbyChat);
    leaveThroughServerLostWindow(guest, "lost_lobby_server_gone");
}

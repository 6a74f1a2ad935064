// What a joining player sees of a server that goes quiet or goes away, with two real programs:
// one program hosts a game and another joins it by address; the host's program stops for a
// while and the joiner is told the game waits; the host then leaves, and the joiner is told
// once that the server closed the game and is led back to the main menu. Neither the host nor
// the joiner loses its place by reading the "Leave the game?" question for longer than the
// server waits for a late player: the game goes on behind it. And a dedicated server whose
// lobby refuses a start with a seat left empty tells the joining host why, then stops, and the
// lobby says so and leads out.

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

TEST(LostConnectionTest, JoinerSeesTheGameWaitThenTheHostLeaveAndIsLedBackToTheMainMenu)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostAndJoinerPlay(host, guest));
    EXPECT_EQ(shownText(guest.client(), "WaitingText"), "");

    // The host's program stops (as a stalled machine does): the turns stop for everyone. The
    // joiner is told, while its own game is not paused.
    host.process().signal(SIGSTOP);
    const bool told = guest.waitClient([](const Client& c) { return shownText(c, "WaitingText") == Waiting; },
        seconds(30));
    const Client waiting = guest.client();
    if (told)
        screenshot(guest, "lost_guest_sees_wait");
    host.process().signal(SIGCONT);
    ASSERT_TRUE(told) << guest.log();
    EXPECT_FALSE(waiting.paused);

    // The host's program goes on: the turns come again and the notice goes.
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

// The host, then the joiner, keeps "Leave the game?" open for twice as long as the host's
// server waits for a late player (with its grace): the game goes on behind the question for
// both, nobody is dropped, and after "No" both play on. The host is never told that the server
// closed the game. (The bound is short, yet long enough for a busy machine to bring the
// joiner's game screen up: that took 5 s on one.)
TEST(LostConnectionTest, HostAndJoinerReadTheLeaveQuestionLongerThanTheServerWaitsAndBothPlayOn)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)}, std::string(), {}, "ClientAnswerTimeout\t8000\n");
    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostAndJoinerPlay(host, guest));

    struct Reader
    {
        GameWindow* reader;
        GameWindow* other;
        const char* shot;
    };
    // Turns of 1/1.4 s: 26 of them outlast the bound of 8 s and its grace of 1 s twice.
    const int64_t turnsBehindQuestion = 26;
    for (const Reader& r : {Reader{&host, &guest, "leave_question_host"}, Reader{&guest, &host, "leave_question_joiner"}})
    {
        r.reader->key("Escape");
        std::string no;
        ASSERT_TRUE(r.reader->waitClient([&](const Client& c) { return c.find("ConfirmExit/NoOption", &no) != nullptr; }))
            << r.shot;
        const Client asked = r.reader->client();
        const int64_t otherTurn = r.other->client().turn;
        EXPECT_FALSE(asked.paused) << r.shot;

        // Both programs' turns go on behind the question.
        ASSERT_TRUE(r.other->waitClient([&](const Client& c) { return c.turn >= otherTurn + turnsBehindQuestion; },
            seconds(90))) << r.shot << "\n" << r.other->log();
        ASSERT_TRUE(r.reader->waitClient([&](const Client& c) {
            return c.turn >= asked.turn + turnsBehindQuestion && c.has(no);
        }, seconds(30))) << r.shot << "\n" << r.reader->log();
        screenshot(*r.reader, r.shot);

        // No: the question goes, the player plays on.
        ASSERT_TRUE(r.reader->click(no)) << r.shot;
        const int64_t answered = r.reader->client().turn;
        ASSERT_TRUE(r.reader->waitClient([&](const Client& c) {
            return !c.has(no) && !c.paused && c.turn >= answered + 3;
        }, seconds(30))) << r.shot << "\n" << r.reader->log();
        EXPECT_TRUE(r.other->waitClient([&](const Client& c) { return c.turn >= answered + 3; }, seconds(30)))
            << r.shot;
    }
    screenshot(host, "leave_question_host_plays_on");
    screenshot(guest, "leave_question_joiner_plays_on");

    // The host's server dropped nobody, and nobody was told the server closed the game.
    const std::string hostLog = host.log();
    EXPECT_EQ(occurrences(hostLog, "Dropping client"), 0u) << hostLog;
    for (GameWindow* game : {&host, &guest})
    {
        EXPECT_EQ(occurrences(game->log(), "Lost the server"), 0u);
        EXPECT_EQ(shownText(game->client(), "ServerLostWindow/ServerLostText"), "");
        EXPECT_EQ(occurrences(shownText(game->client(), "Root/GameEventText"), ClosedGame), 0u);
    }
}

TEST(LostConnectionTest, DedicatedServerLobbyTellsWhyItCannotStartThenItsEndLeadsToTheMainMenu)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    TestSupport::TempDir serverDir;
    const std::unique_ptr<ChildProcess> serverProcess = startDedicatedServer(serverDir.path(), "FourHollows.level", port);
    ASSERT_TRUE(serverProcess->running());
    ChildProcess& server = *serverProcess;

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

// The host's seat lobby and its Start button in the real window, with real input:
// - a joiner whose nickname is GUI markup (an unknown font, which would stop the GUI's
//   drawing every frame) takes the free seat: the host's lobby still draws its seats, chat,
//   Back and Start, and a click on Start starts the game;
// - Start clicked twice starts the game once, quietly: no refusal in the game's event pane
//   and no critical line, only the server's normal note of the repeat;
// - the host swaps two guests' seats through the seats' player choices, one seat at a time:
//   the guest left without a seat in between is told so and stays, and both play.
// Screenshots: build/screenshots/lobby_*.png.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include "../network/ServerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Client = GameWindow::Client;
using std::chrono::seconds;

const std::string Lobby = "MenuConfigureSeats/ListPlayers/";
const std::string MarkupNick = "[font='NoSuchFont']Mal";

//! The log's lines at the level ("NORMAL", "CRITICAL") that hold the text.
std::vector<std::string> logLines(const std::string& log, const std::string& level, const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
        if (line.find("[" + level + "]") != std::string::npos && line.find(text) != std::string::npos)
            lines.push_back(line);
    return lines;
}

//! Pixels of the widget's rectangle in the screenshot that are drawn light (a label, a
//! nickname, a line of chat), as no scene behind the lobby draws them.
int lightPixels(const GameWindow::Image& image, const GameWindow::Rect& r)
{
    int count = 0;
    for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x < r.x2; ++x)
        {
            const std::array<int, 3> p = image.pixel(x, y);
            if (p[0] > 170 && p[1] > 150 && p[2] > 120)
                ++count;
        }
    return count;
}
}

TEST(LobbyStartTest, AJoinerNamedInMarkupLeavesTheHostsLobbyDrawnAndStartable)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostSunkenCrossing(host));

    // The joiner speaks the game's protocol; the server puts it on the free seat, and it says
    // something in the lobby's chat.
    servertest::RawClient joiner;
    ASSERT_TRUE(joiner.connect(static_cast<uint16_t>(port)));
    ASSERT_NO_FATAL_FAILURE(joiner.handshake(MarkupNick, ServerMode::multiPlayer));
    joiner.sendType(ClientNotificationType::readyForSeatConfiguration);
    BDPacket chat;
    chat << ClientNotificationType::chat << std::string("Hello from ") + MarkupNick;
    joiner.send(chat);
    ASSERT_TRUE(host.waitClient([](const Client& c) {
        return c.text(Lobby + "ComboPlayerSeat2") == MarkupNick
            && c.text(Lobby + "GameChatText").find("Hello from") != std::string::npos;
    })) << host.log();
    host.freshClient();
    host.freshClient();

    // Every frame drew the GUI, and the seats, the chat, Back and Start show on the screen.
    EXPECT_TRUE(logLines(host.log(), "CRITICAL", "a CEGUI exception").empty()) << host.log();
    const std::string shot = host.screenshot("lobby_markup_joiner");
    const GameWindow::Image image = GameWindow::loadImage(shot);
    ASSERT_TRUE(image.valid()) << shot;
    const Client shown = host.client();
    for (const char* widget : {"ComboPlayerSeat1", "ComboPlayerSeat2", "GameChatText", "BackButton",
             "LaunchGameButton"})
    {
        ASSERT_TRUE(shown.has(Lobby + widget)) << widget;
        EXPECT_GT(lightPixels(image, shown.widgets.at(Lobby + widget)), 30) << widget << " is not drawn";
    }

    // A click on Start starts the game for both.
    ASSERT_TRUE(host.click(Lobby + "LaunchGameButton"));
    ASSERT_TRUE(host.waitForMode(MODE_GAME, seconds(60))) << host.log();
    EXPECT_TRUE(host.waitServer([](const GameWindow::Server& s) { return s.state == 2; })) << host.log();
    BDPacket packet;
    ASSERT_TRUE(joiner.expect(ServerNotificationType::startGameMode, packet));
    int32_t seat = 0;
    packet >> seat;
    EXPECT_EQ(seat, 2);
    host.screenshot("lobby_markup_joiner_game");
    EXPECT_TRUE(logLines(host.log(), "CRITICAL", "a CEGUI exception").empty()) << host.log();
}

TEST(LobbyStartTest, StartClickedTwiceStartsTheGameOnceQuietly)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    fromMainMenu(game, "StartSkirmishButton", "SkirmishSubMenuWindow", "StartSkirmishButton");
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    ASSERT_TRUE(game.clickItem("MenuSkirmish/LevelWindowFrame/LevelSelect", "Twin Barrows"));
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("MenuSkirmish/LevelWindowFrame/MapDescriptionText").find("Size: ") != std::string::npos;
    }));
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) { return c.text(Lobby + "ComboPlayerSeat2") == "AI Normal"; }));

    // What the lobby's chat and then the game's event pane show, from the clicks on.
    std::string lines;
    ASSERT_TRUE(game.doubleClick(Lobby + "LaunchGameButton"));
    ASSERT_TRUE(game.waitClient([&](const Client& c) {
        lines += c.text(Lobby + "GameChatText") + "\n" + c.text("Root/GameEventText") + "\n";
        return c.mode == MODE_GAME && c.turn >= 3;
    }, seconds(90))) << game.log();

    // Both clicks reached the server; the second was the repeat, noted and not answered.
    EXPECT_TRUE(ChildProcess::waitUntil(seconds(10), [&] {
        return !logLines(game.log(), "NORMAL", "Game start repeated by the host").empty();
    })) << game.log();
    EXPECT_TRUE(logLines(game.log(), "CRITICAL", "Wrong server state").empty()) << game.log();
    for (int i = 0; i < 3; ++i)
        lines += game.freshClient().text("Root/GameEventText") + "\n";
    EXPECT_EQ(lines.find("Game start refused"), std::string::npos) << lines;
    game.screenshot("lobby_start_twice_game");
}

// Guest (a window) holds seat 2 and Raw (a protocol client of another address) seat 3. The
// host picks Raw for seat 2: its lobby empties seat 3, and Guest, left without a seat for a
// while, is told so in its lobby's chat and stays; the host picks Guest for seat 3 and a
// computer keeper for seat 4 and starts: both guests play their new seats.
TEST(LobbyStartTest, TheHostSwapsTwoGuestsThroughTheSeatChoicesAndBothPlay)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_TRUE(host.started()) << host.startFailure();
    ASSERT_NO_FATAL_FAILURE(hostGame(host, "MultiplayerServerHostButton", MODE_HOST, "Hoster", "Four Hollows"));
    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    ASSERT_NO_FATAL_FAILURE(joinByAddress(guest, "Guest"));
    servertest::RawClient raw;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(raw.joinLobby(static_cast<uint16_t>(port), "Raw", packet, "127.0.0.2"));
    const auto seats = [](const std::string& two, const std::string& three) {
        return [two, three](const Client& c) {
            return c.text(Lobby + "ComboPlayerSeat2") == two && c.text(Lobby + "ComboPlayerSeat3") == three;
        };
    };
    ASSERT_TRUE(host.waitClient(seats("Guest", "Raw"))) << host.log();

    // Raw for seat 2: Guest has no seat for now, and its lobby says where its seat went.
    ASSERT_TRUE(host.click(Lobby + "ComboPlayerSeat2/__auto_button__"));
    ASSERT_TRUE(host.clickItem(Lobby + "ComboPlayerSeat2/__auto_droplist__", "Raw"));
    ASSERT_TRUE(host.waitClient(seats("Raw", ""))) << host.log();
    const std::string told = "The host gave your seat (seat 2) to Raw: you wait in the lobby without a seat.";
    ASSERT_TRUE(guest.waitClient([&](const Client& c) {
        return seats("Raw", "")(c) && c.text(Lobby + "GameChatText").find(told) != std::string::npos;
    })) << guest.client().text(Lobby + "GameChatText") << "\n" << host.log();
    guest.screenshot("lobby_swap_guest_without_a_seat");

    // Guest for seat 3, a computer keeper for seat 4, and the game starts.
    ASSERT_TRUE(host.click(Lobby + "ComboPlayerSeat3/__auto_button__"));
    ASSERT_TRUE(host.clickItem(Lobby + "ComboPlayerSeat3/__auto_droplist__", "Guest"));
    ASSERT_TRUE(host.click(Lobby + "ComboPlayerSeat4/__auto_button__"));
    ASSERT_TRUE(host.clickItem(Lobby + "ComboPlayerSeat4/__auto_droplist__", "AI Normal"));
    ASSERT_TRUE(host.waitClient([&](const Client& c) {
        return seats("Raw", "Guest")(c) && c.text(Lobby + "ComboPlayerSeat4") == "AI Normal";
    })) << host.log();
    ASSERT_TRUE(guest.waitClient(seats("Raw", "Guest"))) << guest.log();
    host.screenshot("lobby_swap_host_swapped");
    ASSERT_TRUE(host.click(Lobby + "LaunchGameButton"));

    // Raw acknowledges its turns as a player's program does.
    std::atomic<int32_t> rawSeat(-1);
    std::atomic<int64_t> rawTurn(-1);
    std::thread rawPlayer([&] {
        BDPacket start;
        if (!raw.expect(ServerNotificationType::startGameMode, start))
            return;
        int32_t seat = -1;
        start >> seat;
        rawSeat = seat;
        for (int64_t turn = raw.nextTurn(60000); turn >= 0; turn = raw.nextTurn(60000))
        {
            raw.sendAck(turn);
            rawTurn = turn;
            if (turn >= 6)
                break;
        }
    });
    for (GameWindow* game : {&host, &guest})
        EXPECT_TRUE(game->waitClient([](const Client& c) { return c.mode == MODE_GAME && c.turn >= 3; }, seconds(90)))
            << game->log();
    rawPlayer.join();
    EXPECT_EQ(guest.client().localSeat, 3);
    EXPECT_EQ(rawSeat.load(), 2);
    EXPECT_GE(rawTurn.load(), 3);
    guest.screenshot("lobby_swap_guest_plays");
}

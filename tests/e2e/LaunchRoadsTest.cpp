// The roads from the main menu into a game, driven with real input in the real window: a
// skirmish against a computer keeper through the seat lobby until turns run; and a
// multiplayer game that one program hosts through the hosting menu and another joins by
// address, both reaching the lobby and then the same turns.

#include "GameWindow.h"

#include <gtest/gtest.h>

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/TcpListener.hpp>

#include <algorithm>
#include <string>

namespace
{
constexpr int MODE_MAIN = 2;
constexpr int MODE_SKIRMISH = 3;
constexpr int MODE_JOIN = 4;
constexpr int MODE_HOST = 5;
constexpr int MODE_LOBBY = 10;

//! A port the system gives out now (the listener is closed again at once).
int freePort()
{
    sf::TcpListener listener;
    if (listener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost) != sf::Socket::Done)
        return -1;
    return static_cast<int>(listener.getLocalPort());
}

//! Opens a sub-menu of the main menu and clicks one of its buttons.
void fromMainMenu(GameWindow& game, const std::string& subMenuButton, const std::string& subMenu,
    const std::string& button)
{
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/" + subMenuButton));
    ASSERT_TRUE(game.waitForWidget("MenuMain/" + subMenu + "/" + button));
    ASSERT_TRUE(game.click("MenuMain/" + subMenu + "/" + button));
}

//! Empties an edit box and types the text into it.
void typeInto(GameWindow& game, const std::string& path, const std::string& text)
{
    ASSERT_TRUE(game.click(path));
    game.key("End");
    for (int i = 0; i < 40; ++i)
        game.key("BackSpace");
    game.type(text);
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.text(path) == text; }))
        << path << ": '" << game.client().text(path) << "'";
}

bool lobbyShows(const GameWindow::Client& c, int seat, const std::string& player)
{
    return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat" + std::to_string(seat)) == player;
}

//! What the lobby shows, for the failure messages.
std::string lobbyTexts(const GameWindow::Client& c)
{
    std::string out = "mode " + std::to_string(c.mode) + "\n";
    for (const auto& text : c.texts)
        if (text.first.rfind("MenuConfigureSeats/", 0) == 0)
            out += text.first + ": '" + text.second + "'\n";
    return out;
}
}

TEST(LaunchRoadsTest, SkirmishFromTheMainMenuThroughTheLobbyToRunningTurns)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();

    fromMainMenu(game, "StartSkirmishButton", "SkirmishSubMenuWindow", "StartSkirmishButton");
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    const std::string list = "MenuSkirmish/LevelWindowFrame/LevelSelect";
    ASSERT_TRUE(game.clickItem(list, "Twin Barrows"));
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        return c.text("MenuSkirmish/LevelWindowFrame/MapDescriptionText").find("Size: 32x24") != std::string::npos;
    }));
    game.screenshot("launch_skirmish_menu");
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));

    // The lobby: the player on seat 1, a computer keeper on seat 2, the launch enabled.
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return lobbyShows(c, 1, "Player") && lobbyShows(c, 2, "AI Normal");
    })) << lobbyTexts(game.client());
    EXPECT_EQ(game.client().text("MenuConfigureSeats/ListPlayers"), "Please configure map : Twin Barrows");
    game.screenshot("launch_skirmish_lobby");
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));

    // Turns run on the server and reach the client, which plays seat 1 on the level's map.
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.turn >= 5; }, std::chrono::seconds(60)))
        << game.log();
    const GameWindow::Client client = game.client();
    EXPECT_EQ(client.mapX, 32);
    EXPECT_EQ(client.mapY, 24);
    EXPECT_EQ(client.localSeat, 1);
    EXPECT_FALSE(client.paused);
    // The server, which writes its probe apart from the client, is never behind it.
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return s.state == 2 && s.turn >= client.turn; }))
        << game.server().turn;
    game.screenshot("launch_skirmish_game");
}

TEST(LaunchRoadsTest, OneProgramHostsAnotherJoinsByAddressAndBothPlayTheSameTurns)
{
    const int port = freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_TRUE(host.started()) << host.startFailure();

    fromMainMenu(host, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MultiplayerServerHostButton");
    ASSERT_TRUE(host.waitForMode(MODE_HOST));
    typeInto(host, "MenuMultiplayerServer/LevelWindowFrame/NickEdit", "Hoster");
    ASSERT_TRUE(host.clickItem("MenuMultiplayerServer/LevelWindowFrame/LevelSelect", "Sunken Crossing"));
    ASSERT_TRUE(host.click("MenuMultiplayerServer/LevelWindowFrame/ServerButton"));
    ASSERT_TRUE(host.waitForMode(MODE_LOBBY)) << host.log();
    ASSERT_TRUE(host.waitClient([](const GameWindow::Client& c) { return lobbyShows(c, 1, "Hoster"); }));

    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    fromMainMenu(guest, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MultiplayerServerJoinButton");
    ASSERT_TRUE(guest.waitForMode(MODE_JOIN));
    typeInto(guest, "MenuMultiplayerClient/LevelWindowFrame/IpEdit", "127.0.0.1");
    typeInto(guest, "MenuMultiplayerClient/LevelWindowFrame/NickEdit", "Joiner");
    ASSERT_TRUE(guest.click("MenuMultiplayerClient/LevelWindowFrame/ClientButton"));
    ASSERT_TRUE(guest.waitForMode(MODE_LOBBY)) << guest.log();

    // Both lobbies show both players on their seats; only the host may launch.
    const auto bothSeated = [](const GameWindow::Client& c) {
        return lobbyShows(c, 1, "Hoster") && lobbyShows(c, 2, "Joiner");
    };
    ASSERT_TRUE(host.waitClient(bothSeated)) << lobbyTexts(host.client());
    ASSERT_TRUE(guest.waitClient(bothSeated)) << lobbyTexts(guest.client());
    EXPECT_FALSE(guest.client().widgets.at("MenuConfigureSeats/ListPlayers/LaunchGameButton").enabled);
    host.screenshot("launch_host_lobby");
    guest.screenshot("launch_guest_lobby");
    ASSERT_TRUE(host.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));

    // The lock-step: each client is never ahead of the server, and both reach the same turns.
    for (int turn : {3, 8})
    {
        const auto reached = [turn](const GameWindow::Client& c) { return c.turn >= turn; };
        ASSERT_TRUE(host.waitClient(reached, std::chrono::seconds(60))) << host.log();
        ASSERT_TRUE(guest.waitClient(reached, std::chrono::seconds(60))) << guest.log();
        const int64_t ahead = std::max(host.client().turn, guest.client().turn);
        EXPECT_TRUE(host.waitServer([ahead](const GameWindow::Server& s) { return s.turn >= ahead; }));
    }
    const GameWindow::Client h = host.client();
    const GameWindow::Client g = guest.client();
    EXPECT_EQ(h.localSeat, 1);
    EXPECT_EQ(g.localSeat, 2);
    EXPECT_EQ(h.mapX, g.mapX);
    EXPECT_EQ(h.mapY, g.mapY);
    EXPECT_FALSE(guest.server().present);
}

// The places of a hosted game against strangers, with two real windows and real input: a
// game hosts through Multiplayer > Host; strangers' protocol clients fill what they can (one
// machine walks three connections into the lobby, the first of them taking the free seat,
// another keeps idle connections open, and the guest's own address already holds three lobby
// members); the guest, typing the address in the join menu, is told its address holds too
// many; once one of those leaves it joins; the host gives it the seat a stranger holds,
// through the seat's player choice, and that stranger is told where its seat went and waits
// without one; the game starts, the strangers without a seat are turned away and closed, and
// the guest plays.
// Screenshots: build/screenshots/places_*.png.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include "../network/ServerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Client = GameWindow::Client;
using std::chrono::seconds;

const std::string Lobby = "MenuConfigureSeats/ListPlayers/";
const std::string JoinForm = "MenuMultiplayerClient/LevelWindowFrame/";

//! Idle connections from one address, each opened again once the server closes it.
class IdleConnections
{
public:
    IdleConnections(uint16_t port, std::string address) : mThread([this, port, address] { run(port, address); }) {}
    ~IdleConnections()
    {
        mOver = true;
        mThread.join();
    }

private:
    void run(uint16_t port, const std::string& address)
    {
        std::vector<std::unique_ptr<servertest::SilentPeer>> peers(PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS);
        while (!mOver)
        {
            for (auto& peer : peers)
            {
                if (peer && !peer->closedByServer(0))
                    continue;
                peer = std::make_unique<servertest::SilentPeer>();
                peer->connect(port, address);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::atomic<bool> mOver{false};
    std::thread mThread;
};

//! The host's log lines about connections, for failure messages.
std::string connectionLines(const GameWindow& game)
{
    std::string out;
    std::istringstream in(game.log());
    std::string line;
    while (std::getline(in, line))
        for (const char* word : {"Refused", "Dropping", "Player id", "New player", "disconnected"})
            if (line.find(word) != std::string::npos)
            {
                out += line + "\n";
                break;
            }
    return out;
}

std::string lobbyTexts(const Client& c)
{
    std::string out = "mode " + std::to_string(c.mode) + "\n";
    for (const auto& text : c.texts)
        if (text.first.rfind("MenuConfigureSeats/", 0) == 0 || text.first.rfind("MenuMultiplayerClient/", 0) == 0)
            out += text.first + ": '" + text.second + "'\n";
    return out;
}
}

TEST(LobbyPlacesTest, TheHostGivesAStrangersSeatToAGuestTheStrangersAddressCouldNotKeepOut)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    const uint16_t serverPort = static_cast<uint16_t>(port);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostSunkenCrossing(host));
    // The guest's program waits in its join menu, the address and nickname typed (a lobby
    // member without a seat keeps its place for a minute only: the strangers come now).
    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    fromMainMenu(guest, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MultiplayerServerJoinButton");
    ASSERT_TRUE(guest.waitForMode(MODE_JOIN));
    typeInto(guest, JoinForm + "IpEdit", "127.0.0.1");
    typeInto(guest, JoinForm + "NickEdit", "Guest");

    // One stranger's machine walks three connections into the lobby: the first takes the free
    // seat. Another keeps idle connections open. Three more lobby members come from the
    // guest's own address.
    std::vector<std::unique_ptr<servertest::RawClient>> strangers;
    std::vector<std::unique_ptr<servertest::RawClient>> neighbours;
    for (int i = 1; i <= 3; ++i)
    {
        strangers.push_back(std::make_unique<servertest::RawClient>());
        ASSERT_TRUE(servertest::tryJoinLobby(*strangers.back(), serverPort, "Stranger" + std::to_string(i), "127.0.0.2"));
    }
    ASSERT_TRUE(host.waitClient([](const Client& c) { return c.text(Lobby + "ComboPlayerSeat2") == "Stranger1"; }))
        << lobbyTexts(host.client());
    for (int i = 1; i <= 3; ++i)
    {
        neighbours.push_back(std::make_unique<servertest::RawClient>());
        ASSERT_TRUE(servertest::tryJoinLobby(*neighbours.back(), serverPort, "Neighbour" + std::to_string(i), "127.0.0.1"));
    }
    IdleConnections idle(serverPort, "127.0.0.3");

    // The guest's address holds three already: the join menu says so.
    ASSERT_TRUE(guest.click(JoinForm + "ClientButton"));
    ASSERT_TRUE(guest.waitClient([](const Client& c) {
        return c.text("MenuMultiplayerClient/LoadingText") == BDServer::TOO_MANY_CONNECTIONS_TEXT;
    })) << lobbyTexts(guest.client()) << connectionLines(host);
    guest.screenshot("places_join_too_many");
    EXPECT_EQ(guest.client().mode, MODE_JOIN);

    // One of them leaves: the guest joins and waits in the lobby without a seat. (Until the
    // server saw it go, another try is told the same.)
    neighbours.front()->close();
    bool joined = false;
    for (int attempt = 0; attempt < 10 && !joined; ++attempt)
    {
        ASSERT_TRUE(guest.click(JoinForm + "ClientButton"));
        joined = guest.waitForMode(MODE_LOBBY, seconds(10));
    }
    ASSERT_TRUE(joined) << lobbyTexts(guest.client()) << connectionLines(host);
    ASSERT_TRUE(guest.waitClient([](const Client& c) {
        return c.text(Lobby + "ComboPlayerSeat1") == "Hoster" && c.text(Lobby + "ComboPlayerSeat2") == "Stranger1";
    })) << lobbyTexts(guest.client());

    // The host gives the stranger's seat to the guest through the seat's player choice.
    ASSERT_TRUE(host.click(Lobby + "ComboPlayerSeat2/__auto_button__"));
    ASSERT_TRUE(host.clickItem(Lobby + "ComboPlayerSeat2/__auto_droplist__", "Guest")) << lobbyTexts(host.client());
    EXPECT_TRUE(strangers.front()->expectChat(
        "The host gave your seat (seat 2) to Guest: you wait in the lobby without a seat."))
        << connectionLines(host);
    const auto guestSeated = [](const Client& c) { return c.text(Lobby + "ComboPlayerSeat2") == "Guest"; };
    ASSERT_TRUE(host.waitClient(guestSeated)) << lobbyTexts(host.client());
    ASSERT_TRUE(guest.waitClient(guestSeated)) << lobbyTexts(guest.client());
    host.screenshot("places_host_gave_the_seat");
    guest.screenshot("places_guest_seated");

    // The game starts: the strangers left without a seat are turned away (unless their minute
    // without a seat ran out first) and closed; the guest plays.
    ASSERT_TRUE(host.click(Lobby + "LaunchGameButton"));
    std::vector<servertest::RawClient*> seatless = {strangers[0].get(), strangers[1].get(), strangers[2].get(),
        neighbours[1].get(), neighbours[2].get()};
    for (servertest::RawClient* client : seatless)
    {
        bool toldWhy = false;
        BDPacket packet;
        ServerNotificationType type;
        while (client->receive(packet, type))
        {
            std::string line;
            toldWhy = toldWhy || type == ServerNotificationType::clientRejected
                || (type == ServerNotificationType::chatServer && (packet >> line)
                    && line == BDServer::NO_SEAT_IN_TIME_TEXT);
        }
        EXPECT_TRUE(toldWhy) << connectionLines(host);
        EXPECT_TRUE(client->waitForClose());
    }
    for (GameWindow* game : {&host, &guest})
        ASSERT_TRUE(game->waitClient([](const Client& c) { return c.mode == MODE_GAME && c.turn >= 3; }, seconds(90)))
            << game->log();
    EXPECT_EQ(guest.client().localSeat, 2);
    guest.screenshot("places_guest_plays");
}

// Who hosts a game a window hosts, and what a guest turned away is told, with real windows and
// real input:
// - a stranger's program tries the hosting window's port every 2 ms from before the Host click
//   and, once in, says hello, levelOK, its nickname and its lobby join in one write: whichever
//   of the two reaches the lobby first (most often the stranger), it waits there as a guest;
//   the window's player is the host on the first seat, its Start enabled, and starts the game
//   both play (the stranger first, by arrangement: ServerPeersTest's
//   AWindowsGameIsHostedByItsOwnPlayerWhoeverJoinsFirst);
// - a guest the host leaves without a seat is closed after the lobby's time, and one the game
//   starts without is turned away: either time its window is back at its join screen, which says
//   why and still holds the nickname typed.
// Screenshots: build/screenshots/host_*.png.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include "../network/ServerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Client = GameWindow::Client;
using std::chrono::seconds;

const std::string HostForm = "MenuMultiplayerServer/LevelWindowFrame/";
const std::string Lobby = "MenuConfigureSeats/ListPlayers/";

//! A stranger's program racing a hosting window: it tries the port every few milliseconds from
//! its own address and, once connected, sends the whole way into the lobby in one write. It
//! then reads what the server says and, once the game starts, acknowledges every turn.
class RacingStranger
{
public:
    RacingStranger(uint16_t port, const std::string& nick, int periodMs)
        : mThread([this, port, nick, periodMs] { run(port, nick, periodMs); })
    {
    }
    ~RacingStranger()
    {
        mOver = true;
        mThread.join();
    }

    std::atomic<bool> mInLobby{false};
    std::atomic<bool> mMadeHost{false};
    std::atomic<int32_t> mSeat{-1};
    std::atomic<int64_t> mTurn{-1};

private:
    void run(uint16_t port, const std::string& nick, int periodMs)
    {
        servertest::RawClient raw;
        while (!mOver && !raw.connect(port, "127.0.0.2"))
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        if (mOver)
            return;
        BDPacket hello;
        hello << ClientNotificationType::hello << servertest::RawClient::goodVersion();
        BDPacket levelOK;
        levelOK << ClientNotificationType::levelOK;
        BDPacket setNick;
        setNick << ClientNotificationType::setNick << nick;
        BDPacket ready;
        ready << ClientNotificationType::readyForSeatConfiguration;
        std::vector<char> bytes;
        for (const BDPacket* packet : {&hello, &levelOK, &setNick, &ready})
        {
            const std::vector<char> frame = servertest::RawClient::frame(*packet);
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        raw.sendRaw(bytes.data(), bytes.size());

        BDPacket packet;
        ServerNotificationType type;
        while (!mOver)
        {
            if (!raw.receive(packet, type, 200))
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (type == ServerNotificationType::playerConfigChange)
                mMadeHost = true;
            else if (type == ServerNotificationType::seatConfigurationRefresh)
                mInLobby = true;
            else if (type == ServerNotificationType::startGameMode)
            {
                int32_t seat = -1;
                packet >> seat;
                mSeat = seat;
            }
            else if (type == ServerNotificationType::turnStarted)
            {
                int64_t turn = -1;
                packet >> turn;
                raw.sendAck(turn);
                mTurn = turn;
            }
        }
    }

    std::atomic<bool> mOver{false};
    std::thread mThread;
};

//! Where the text first stands in the log (npos: nowhere).
std::size_t logPosition(const GameWindow& game, const std::string& text)
{
    return game.log().find(text);
}

//! Chooses an entry of a seat's player choice in the host's lobby.
void choosePlayer(GameWindow& host, int seat, const std::string& entry)
{
    const std::string combo = Lobby + "ComboPlayerSeat" + std::to_string(seat);
    ASSERT_TRUE(host.click(combo + "/__auto_button__"));
    ASSERT_TRUE(host.clickItem(combo + "/__auto_droplist__", entry));
    ASSERT_TRUE(host.waitClient([&](const Client& c) { return c.text(combo) == entry; })) << combo;
}
}

TEST(LobbyHostTest, AStrangerRacingTheHostingWindowWaitsAsAGuest)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_TRUE(host.started()) << host.startFailure();
    fromMainMenu(host, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MultiplayerServerHostButton");
    ASSERT_TRUE(host.waitForMode(MODE_HOST));
    typeInto(host, HostForm + "NickEdit", "Hoster");
    ASSERT_TRUE(host.clickItem(HostForm + "LevelSelect", "Sunken Crossing"));

    RacingStranger eve(static_cast<uint16_t>(port), "eve", 2);
    ASSERT_TRUE(host.click(HostForm + "ServerButton"));
    ASSERT_TRUE(host.waitForMode(MODE_LOBBY)) << host.log();
    ASSERT_TRUE(ChildProcess::waitUntil(seconds(30), [&] { return eve.mInLobby.load(); })) << host.log();

    // Whichever of the two was in the lobby first, the window's player is the host, on the
    // first seat, with Start enabled, and the stranger waits on the second as a guest.
    const std::size_t strangerIn = logPosition(host, "New player: eve");
    const std::size_t hosterIn = logPosition(host, "New player: Hoster");
    ASSERT_NE(strangerIn, std::string::npos) << host.log();
    ASSERT_NE(hosterIn, std::string::npos) << host.log();
    std::cout << "[ measure  ] " << (strangerIn < hosterIn ? "the stranger" : "the window's player")
              << " was in the lobby first" << std::endl;
    const std::string launch = Lobby + "LaunchGameButton";
    ASSERT_TRUE(host.waitClient([&](const Client& c) {
        return c.text(Lobby + "ComboPlayerSeat1") == "Hoster" && c.text(Lobby + "ComboPlayerSeat2") == "eve"
            && c.has(launch) && c.widgets.at(launch).enabled;
    })) << host.log();
    EXPECT_TRUE(host.waitServer([](const GameWindow::Server& s) { return s.host == "Hoster"; }))
        << host.server().host;
    EXPECT_FALSE(eve.mMadeHost.load());
    host.screenshot("host_race_lobby");

    // The host starts; both play, the stranger on the second seat.
    ASSERT_TRUE(host.click(launch));
    ASSERT_TRUE(host.waitClient([](const Client& c) { return c.mode == MODE_GAME && c.turn >= 3; }, seconds(90)))
        << host.log();
    EXPECT_EQ(host.client().localSeat, 1);
    EXPECT_TRUE(ChildProcess::waitUntil(seconds(30), [&] { return eve.mTurn.load() >= 3; })) << host.log();
    EXPECT_EQ(eve.mSeat.load(), 2);
    host.screenshot("host_race_game");
}

// Guest joins the host's Four Hollows (the host's server keeps a seatless member 10 s). The host
// gives its seat to a computer keeper: 10 s later the guest's window is back at the join screen,
// which says why and holds the nickname typed. Guest joins again with it and sits on seat 3; the
// host gives seats 4 and 3 to computer keepers and starts: the guest is back at the join screen,
// told that the game started without a seat for it.
TEST(LobbyHostTest, AGuestTurnedAwayIsBackAtItsJoinScreenToldWhy)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)}, "", {}, "LobbySeatTimeout\t10000\n");
    ASSERT_TRUE(host.started()) << host.startFailure();
    ASSERT_NO_FATAL_FAILURE(hostGame(host, "MultiplayerServerHostButton", MODE_HOST, "Hoster", "Four Hollows"));
    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    ASSERT_NO_FATAL_FAILURE(joinByAddress(guest, "Joiner"));
    ASSERT_TRUE(host.waitClient([](const Client& c) { return c.text(Lobby + "ComboPlayerSeat2") == "Joiner"; }))
        << host.log();

    const std::string join = "MenuMultiplayerClient/";
    const auto backAtJoin = [&](const std::string& reason) {
        return [reason, join](const Client& c) {
            return c.mode == MODE_JOIN && c.text(join + "LoadingText") == reason;
        };
    };
    // No seat for longer than the lobby keeps one.
    ASSERT_NO_FATAL_FAILURE(choosePlayer(host, 2, "AI Normal"));
    ASSERT_TRUE(guest.waitClient(backAtJoin(BDServer::NO_SEAT_IN_TIME_TEXT), seconds(60)))
        << guest.client().text(join + "LoadingText") << "\n" << guest.log();
    EXPECT_EQ(guest.client().text(join + "LevelWindowFrame/NickEdit"), "Joiner");
    guest.screenshot("host_guest_no_seat_in_time");

    // Back in with the nickname kept, on seat 3; the game starts without it.
    ASSERT_TRUE(guest.click(join + "LevelWindowFrame/ClientButton"));
    ASSERT_TRUE(guest.waitForMode(MODE_LOBBY)) << guest.log();
    ASSERT_TRUE(host.waitClient([](const Client& c) { return c.text(Lobby + "ComboPlayerSeat3") == "Joiner"; }))
        << host.log();
    ASSERT_NO_FATAL_FAILURE(choosePlayer(host, 4, "AI Normal"));
    ASSERT_NO_FATAL_FAILURE(choosePlayer(host, 3, "AI Normal"));
    ASSERT_TRUE(host.click(Lobby + "LaunchGameButton"));
    ASSERT_TRUE(guest.waitClient(backAtJoin(BDServer::NO_SEAT_AT_START_TEXT), seconds(60)))
        << guest.client().text(join + "LoadingText") << "\n" << guest.log();
    EXPECT_EQ(guest.client().text(join + "LevelWindowFrame/NickEdit"), "Joiner");
    guest.screenshot("host_guest_started_without");
    ASSERT_TRUE(host.waitClient([](const Client& c) { return c.mode == MODE_GAME && c.turn >= 3; }, seconds(90)))
        << host.log();
}

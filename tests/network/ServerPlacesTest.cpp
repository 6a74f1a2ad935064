// What one address, or a few, can hold of the server's places, on a real server over real
// sockets from several loopback addresses (127.0.0.2 and on stand for other machines):
// - one address holds at most a few connections while the lobby is open, on the way in and
//   in the lobby together; the one too many is told why;
// - when the places are full, a newcomer of an address that holds nothing takes the place
//   of a connection of an address that holds more, or that never spoke: addresses renewing
//   their connections cannot keep it out, nor push it out on its way in;
// - a lobby member without a seat keeps its place for a while only, and one the host leaves
//   without a seat goes at once; both are told why, the host never goes so.

#include "ServerTestSupport.h"

#include "network/PeerAdmission.h"


#include <atomic>
#include <iostream>
#include <thread>

using servertest::RawClient;
using servertest::ServerFixture;
using servertest::SilentPeer;
using servertest::tryJoinLobby;

namespace
{
class ServerPlacesTest : public ServerFixture
{
protected:
    //! Seats of a level: the first a human's, the others computer keepers' (a game alice can
    //! start alone), or all of them humans'; each on a team of its own.
    static std::string seatsOf(int32_t count, bool allHuman)
    {
        std::string seats;
        for (int32_t id = 1; id <= count; ++id)
            seats += seatBlock(id, std::to_string(id), id == 1 || allHuman ? "Human" : "AI", "Keeper");
        return seats;
    }
};

//! The connections the log says were dropped with this reason.
std::size_t droppedFor(const servertest::SharedLog& log, const std::string& reason)
{
    std::size_t count = 0;
    for (const std::string& line : log.startingWith(LogLevel::warning, "Dropping client "))
        count += line.size() >= reason.size() && line.compare(line.size() - reason.size(), reason.size(), reason) == 0;
    return count;
}

//! One seat's record of a refresh as the host's lobby sends it: the faction, the player and
//! the team, each set.
void seatRecord(BDPacket& packet, int32_t seat, int32_t player)
{
    packet << seat << true << int32_t(0) << true << player << true << seat;
}

//! The player ids of the seats (seat 0 left out) in a seat table of the server; -1: none.
std::vector<int32_t> seatedPlayers(BDPacket& table)
{
    std::vector<int32_t> players;
    int32_t seat = 0;
    while (table >> seat)
    {
        int32_t values[3] = {-1, -1, -1};
        for (int32_t& value : values)
        {
            bool set = false;
            if (table >> set && set)
                table >> value;
        }
        players.push_back(values[1]);
    }
    return players;
}

//! Reads seat tables until one gives the seats these players (false when none does in time).
bool expectSeats(RawClient& client, const std::vector<int32_t>& players, std::vector<int32_t>& last)
{
    BDPacket table;
    while (client.expect(ServerNotificationType::seatConfigurationRefresh, table))
    {
        last = seatedPlayers(table);
        if (last == players)
            return true;
    }
    return false;
}

std::string shown(const std::vector<int32_t>& players)
{
    std::string text;
    for (int32_t player : players)
        text += std::to_string(player) + " ";
    return text;
}
}

// One address walks fourteen connections one after the other into the lobby of a level of
// four seats: three get in, the next ones are told their address holds too many, and those
// past the address's pace of connecting are closed at once without a word; a player of
// another address then joins at once.
TEST_F(ServerPlacesTest, OneAddressWalkingIntoTheLobbyCannotKeepAnotherOut)
{
    start(writeLevel("four.level", seatsOf(4, true)), ServerMode::multiPlayer);

    std::vector<std::unique_ptr<RawClient>> walkers;
    std::size_t inLobby = 0;
    std::size_t toldTooMany = 0;
    for (int i = 0; i < 14; ++i)
    {
        walkers.push_back(std::make_unique<RawClient>());
        std::string told;
        if (tryJoinLobby(*walkers.back(), mPort, "walker" + std::to_string(i), "127.0.0.2", &told))
            ++inLobby;
        else
        {
            toldTooMany += told == BDServer::TOO_MANY_CONNECTIONS_TEXT;
            EXPECT_TRUE(walkers.back()->waitForClose()) << i;
        }
    }
    EXPECT_EQ(inLobby, PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS) << mLog.problems();
    EXPECT_GE(toldTooMany, PeerAdmission::CONNECT_BURST - PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS) << mLog.problems();
    EXPECT_LT(toldTooMany, 14 - PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS) << mLog.problems();

    RawClient alice;
    std::string told;
    EXPECT_TRUE(tryJoinLobby(alice, mPort, "alice", "127.0.0.3", &told)) << told << "\n" << mLog.problems();
}

// Addresses open connections and renew each one the server closes, as fast as they can: they
// fill the places on the way to the lobby, idle or parked after hello. A player of another
// address gets in at its first try, reaches the lobby and plays. (Three addresses used to
// keep such a player out 40 times in 40.) Forty-nine addresses each parking one connection
// after hello are no case here: nothing tells them from players loading the level.
TEST_F(ServerPlacesTest, AddressesRenewingConnectionsCannotKeepANewcomerOut)
{
    const std::string level = writeLevel("four.level", seatsOf(4, false));
    const struct
    {
        const char* what;
        std::size_t addresses;
        bool sayHello;
    } crowds[] = {
        {"3 addresses, idle", 3, false},
        {"3 addresses, parked after hello", 3, true},
        {"49 addresses, idle", 49, false},
    };
    for (const auto& crowd : crowds)
    {
        SCOPED_TRACE(crowd.what);
        mServer->stopServer();
        start(level, ServerMode::multiPlayer);

        // Each address holds as many as it may, renewed as soon as they are closed.
        const std::size_t slots = crowd.addresses * PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS;
        std::atomic<bool> over(false);
        std::atomic<std::size_t> opened(0);
        std::thread renewer([&]() {
            std::vector<std::unique_ptr<SilentPeer>> peers(slots);
            while (!over.load())
            {
                for (std::size_t i = 0; i < slots && !over.load(); ++i)
                {
                    std::unique_ptr<SilentPeer>& peer = peers[i];
                    if (peer && !peer->closedByServer(0))
                        continue;
                    peer = std::make_unique<SilentPeer>();
                    if (!peer->connect(mPort, "127.0.0." + std::to_string(2 + i % crowd.addresses)))
                        continue;
                    ++opened;
                    if (crowd.sayHello)
                    {
                        BDPacket hello;
                        hello << ClientNotificationType::hello << RawClient::goodVersion();
                        peer->send(hello);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        // The places are full and the crowd renews what it loses.
        sf::Clock clock;
        while (opened.load() < 2 * slots && clock.getElapsedTime().asMilliseconds() < 4 * servertest::WAIT_LIMIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        RawClient alice;
        std::string told;
        clock.restart();
        const bool joined = tryJoinLobby(alice, mPort, "alice", std::string(), &told);
        const float joinSeconds = clock.getElapsedTime().asSeconds();
        bool played = false;
        if (joined)
        {
            alice.sendType(ClientNotificationType::seatConfigurationSet);
            played = alice.nextTurn() == 0;
        }
        over.store(true);
        renewer.join();
        EXPECT_GE(opened.load(), 2 * slots);
        EXPECT_TRUE(joined) << "told: " << told << "\n" << mLog.problems();
        EXPECT_TRUE(played) << mLog.problems();
        std::cout << "[ measure  ] " << crowd.what << ": the newcomer joined in " << joinSeconds
                  << " s at its first try while the crowd opened " << opened.load() << " connections" << std::endl;
        alice.close();
    }
}

// A lobby member the host gives no seat is told and closed once the lobby's seat time-out is
// over; the host and a member on a seat keep their places however long they stay.
TEST_F(ServerPlacesTest, ALobbyMemberWithoutASeatIsClosedAfterTheSeatTimeOut)
{
    setGameConstant("LobbySeatTimeout", 1000);
    start(writeLevel("two.level", seatsOf(2, true)), ServerMode::multiPlayer);
    BDPacket packet;
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.2"));
    RawClient carol;
    ASSERT_NO_FATAL_FAILURE(carol.joinLobby(mPort, "carol", packet, "127.0.0.3"));
    EXPECT_EQ(seatedPlayers(packet), (std::vector<int32_t>{3, 4}));

    EXPECT_TRUE(carol.expectChat(BDServer::NO_SEAT_IN_TIME_TEXT)) << mLog.problems();
    EXPECT_TRUE(carol.waitForClose());
    EXPECT_EQ(droppedFor(mLog, ": no seat within 1000 ms in the lobby"), 1u) << mLog.problems();

    // Twice the time-out again: the others stay, and the host starts the game with them.
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    EXPECT_EQ(droppedFor(mLog, ": no seat within 1000 ms in the lobby"), 1u) << mLog.problems();
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_EQ(alice.nextTurn(), 0) << mLog.problems();
    EXPECT_EQ(bob.nextTurn(), 0) << mLog.problems();
}

// The host chooses the players of the seats: a member it moves to another seat stays, one it
// leaves without a seat (its seat given to a newcomer, or to a computer keeper) is told and
// closed at once, and the host may leave itself without a seat and stay. The seats then hold
// what the host chose.
TEST_F(ServerPlacesTest, AMemberTheHostLeavesWithoutASeatIsToldAndClosed)
{
    start(writeLevel("four.level", seatsOf(3, true) + seatBlock(4, "4", "Choice", "Keeper")),
        ServerMode::multiPlayer);
    BDPacket packet;
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet)); // id 3, seat 1, the host
    RawClient mallory;
    ASSERT_NO_FATAL_FAILURE(mallory.joinLobby(mPort, "mallory", packet, "127.0.0.2")); // id 4, seat 2
    RawClient trudy;
    ASSERT_NO_FATAL_FAILURE(trudy.joinLobby(mPort, "trudy", packet, "127.0.0.2")); // id 5, seat 3
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.3")); // id 6, seat 4
    RawClient dave;
    ASSERT_NO_FATAL_FAILURE(dave.joinLobby(mPort, "dave", packet, "127.0.0.4")); // id 7, no seat
    std::vector<int32_t> seats;
    ASSERT_TRUE(expectSeats(alice, {3, 4, 5, 6}, seats)) << shown(seats);

    const struct
    {
        const char* what;
        std::vector<int32_t> seats; // the player of seats 1 to 4
        RawClient* closed;
    } refreshes[] = {
        {"mallory and bob change seats", {3, 6, 5, 4}, nullptr},
        {"bob's seat goes to dave", {3, 6, 5, 7}, &mallory},
        {"trudy's seat goes to a computer keeper, the host's to bob", {6, 2, 2, 7}, &trudy},
    };
    for (const auto& refresh : refreshes)
    {
        SCOPED_TRACE(refresh.what);
        const std::size_t droppedBefore = droppedFor(mLog, ": the host gave its seat to another player");
        BDPacket table;
        table << ClientNotificationType::seatConfigurationRefresh;
        for (int32_t seat = 1; seat <= 4; ++seat)
            seatRecord(table, seat, refresh.seats[static_cast<std::size_t>(seat - 1)]);
        alice.send(table);
        ASSERT_TRUE(expectSeats(alice, refresh.seats, seats)) << shown(seats) << "\n" << mLog.problems();
        if (refresh.closed != nullptr)
        {
            EXPECT_TRUE(refresh.closed->expectChat(BDServer::SEAT_GIVEN_AWAY_TEXT)) << mLog.problems();
            EXPECT_TRUE(refresh.closed->waitForClose());
        }
        EXPECT_EQ(droppedFor(mLog, ": the host gave its seat to another player"),
            droppedBefore + (refresh.closed != nullptr ? 1 : 0))
            << mLog.problems();
    }

    // The host, without a seat now, and the two on seats are still there: the host's line
    // reaches them all.
    BDPacket chat;
    chat << ClientNotificationType::chat << std::string("still here");
    alice.send(chat);
    for (RawClient* client : {&alice, &bob, &dave})
    {
        ASSERT_TRUE(client->expect(ServerNotificationType::chat, packet)) << mLog.problems();
        std::string nick;
        std::string text;
        packet >> nick >> text;
        EXPECT_EQ(nick + ": " + text, "alice: still here");
    }
}

// What one address, or a few, can hold of the server's places, on a real server over real
// sockets from several loopback addresses (127.0.0.2 and on stand for other machines):
// - one address holds at most a few connections while the lobby is open, on the way in and
//   in the lobby together; the one too many is told why;
// - when the places are full, a newcomer takes the place of a connection that said nothing
//   (first of one whose address holds more), and one whose address asked in vain before takes
//   the place of one that came part of the way without asking, or asking after it: addresses
//   renewing their connections, stepping slowly or coming from fresh addresses, silent or
//   loading, cannot keep a player out however long its level takes to load (within the way's
//   time), nor push it out on its way in; a lobby member keeps its place;
// - a place that comes free goes to the address that asked for one first: lobby members that
//   leave and come back at once cannot keep a joiner out;
// - past the addresses the server keeps a record of with a burst, new addresses share one
//   pace of connecting for their first connection;
// - a lobby member without a seat keeps its place for a while only (the host never goes so),
//   and is told why it goes; one the host leaves without a seat is told where its seat went,
//   at a bounded pace, and has the same while to be seated again.

#include "ServerTestSupport.h"

#include "network/PeerAdmission.h"


#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>
#include <utility>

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

    //! The game's definitions again with the seats' faction, "Keeper" (index 0): a host's
    //! table that sets it then lets the game start.
    void defineKeeperFaction()
    {
        mConfig.reset();
        mConfigFolder.write("creatures.cfg",
            "[CreatureDefinitions]\n[Creature] Name Digger [Stats] CreatureJob Worker MinHP 20 [/Stats] [/Creature]\n"
            "[/CreatureDefinitions]\n");
        mConfigFolder.write("factions.cfg",
            "[Factions]\n[Faction] Name Keeper WorkerClass Digger [SpawnPool] [/SpawnPool] [/Faction]\n[/Factions]\n");
        mConfig = std::make_unique<ConfigManager>(mConfigFolder.configPath(), "", mConfigFolder.soundsPath());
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

// Addresses open connections and renew each one the server closes, as fast as their pace of
// connecting lets them: they fill the places on the way to the lobby, idle or parked after
// hello. A player of another
// address gets in at its first try, reaches the lobby and plays.
TEST_F(ServerPlacesTest, AddressesRenewingConnectionsCannotKeepANewcomerOut)
{
    const std::string level = writeLevel("four.level", seatsOf(4, false));
    const struct
    {
        const char* what;
        std::size_t addresses;
        bool sayHello;
    } crowds[] = {
        {"6 addresses, idle", 6, false},
        {"6 addresses, parked after hello", 6, true},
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

//! Reads the client's messages until the host's chat line comes: the server's lines it got on
//! the way (false when the line never came: the client was closed).
bool linesUntilChat(RawClient& client, const std::string& chatText, std::vector<std::string>& lines)
{
    BDPacket packet;
    ServerNotificationType type;
    while (client.receive(packet, type))
    {
        std::string text;
        if (type == ServerNotificationType::chatServer && (packet >> text))
            lines.push_back(text);
        std::string nick;
        if (type == ServerNotificationType::chat && (packet >> nick >> text) && text == chatText)
            return true;
    }
    return false;
}

// The host chooses the players of the seats: a member it moves to another seat, or swaps with
// another in one table, is told nothing; one it leaves without a seat (its seat given to
// another member or to a computer keeper, made inactive or left empty) is told so, once, and
// stays in the lobby; so does the host when it leaves itself without a seat. Seated again, they
// all play; the one the host leaves without a seat is turned away at the start.
TEST_F(ServerPlacesTest, AMemberTheHostLeavesWithoutASeatStaysAndIsToldWhereItsSeatWent)
{
    defineKeeperFaction();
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

    const std::vector<std::vector<int32_t>> refreshes = {
        {3, 6, 5, 4}, // mallory and bob change seats
        {3, 7, 5, 4}, // bob's seat goes to dave
        {3, 7, 2, 4}, // trudy's to a computer keeper
        {3, 7, 2, 0}, // mallory's is made inactive
        {-1, -1, 2, 0}, // the host leaves itself, and dave, without a seat
        {3, 4, 5, 6}, // the host seats them again, all but dave
    };
    for (const std::vector<int32_t>& refresh : refreshes)
    {
        SCOPED_TRACE(shown(refresh));
        BDPacket table;
        table << ClientNotificationType::seatConfigurationRefresh;
        for (int32_t seat = 1; seat <= 4; ++seat)
            seatRecord(table, seat, refresh[static_cast<std::size_t>(seat - 1)]);
        alice.send(table);
        ASSERT_TRUE(expectSeats(alice, refresh, seats)) << shown(seats) << "\n" << mLog.problems();
    }

    // Each was told once where its seat went, and all are there: the host's line reaches them.
    BDPacket chat;
    chat << ClientNotificationType::chat << std::string("still here");
    alice.send(chat);
    const struct
    {
        RawClient* client;
        const char* name;
        std::vector<std::string> lines;
    } members[] = {
        {&mallory, "mallory", {"The host made your seat (seat 4) inactive: you wait in the lobby without a seat."}},
        {&trudy, "trudy", {"The host gave your seat (seat 3) to a computer keeper: you wait in the lobby without a seat."}},
        {&bob, "bob", {"The host gave your seat (seat 2) to dave: you wait in the lobby without a seat."}},
        {&dave, "dave", {"The host left your seat (seat 2) empty: you wait in the lobby without a seat."}},
    };
    for (const auto& member : members)
    {
        SCOPED_TRACE(member.name);
        std::vector<std::string> lines;
        EXPECT_TRUE(linesUntilChat(*member.client, "still here", lines)) << mLog.problems();
        EXPECT_EQ(lines, member.lines);
    }
    EXPECT_TRUE(mLog.startingWith(LogLevel::warning, "Dropping client ").empty()) << mLog.problems();

    // The game starts with the seats as the host left them: dave, without one, is turned away.
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    for (RawClient* player : {&alice, &mallory, &trudy, &bob})
        EXPECT_EQ(player->nextTurn(), 0) << mLog.problems();
    EXPECT_TRUE(dave.expect(ServerNotificationType::clientRejected, packet));
    EXPECT_TRUE(dave.waitForClose());
}

// A member the host leaves without a seat has the lobby's seat time-out to be seated again:
// bob, whose seat goes to a computer keeper, is told, and closed only once the time-out is
// over; carol, whose seat the host gives back at once, stays and plays.
TEST_F(ServerPlacesTest, AMemberTheHostUnseatsGoesAtTheSeatTimeOutUnlessSeatedAgain)
{
    setGameConstant("LobbySeatTimeout", 1500);
    defineKeeperFaction();
    start(writeLevel("three.level", seatsOf(3, true)), ServerMode::multiPlayer);
    BDPacket packet;
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet)); // id 3, seat 1
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.2")); // id 4, seat 2
    RawClient carol;
    ASSERT_NO_FATAL_FAILURE(carol.joinLobby(mPort, "carol", packet, "127.0.0.3")); // id 5, seat 3
    std::vector<int32_t> seats;
    ASSERT_TRUE(expectSeats(alice, {3, 4, 5}, seats)) << shown(seats);

    sf::Clock sinceUnseated;
    for (const std::vector<int32_t>& refresh : {std::vector<int32_t>{3, 2, 2}, std::vector<int32_t>{3, 2, 5}})
    {
        BDPacket table;
        table << ClientNotificationType::seatConfigurationRefresh;
        for (int32_t seat = 1; seat <= 3; ++seat)
            seatRecord(table, seat, refresh[static_cast<std::size_t>(seat - 1)]);
        alice.send(table);
    }
    EXPECT_TRUE(bob.expectChat(
        "The host gave your seat (seat 2) to a computer keeper: you wait in the lobby without a seat."))
        << mLog.problems();
    EXPECT_TRUE(bob.expectChat(BDServer::NO_SEAT_IN_TIME_TEXT)) << mLog.problems();
    // The time-out counts from the server's last look at the seats before the table (a pass
    // of its loop, one turn's time at most).
    EXPECT_GE(sinceUnseated.getElapsedTime().asMilliseconds(), 1500 - 1000 / 1.4);
    EXPECT_TRUE(bob.waitForClose());

    // Twice the time-out again: carol stays, and plays.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_EQ(droppedFor(mLog, ": no seat within 1500 ms in the lobby"), 1u) << mLog.problems();
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_EQ(alice.nextTurn(), 0) << mLog.problems();
    EXPECT_EQ(carol.nextTurn(), 0) << mLog.problems();
}

// However often the host's tables take a member's seat and give it back, the member hears of it
// at the pace of those lines (a few at once, then one a second), stays, and the last it hears
// is where its seat is now.
TEST_F(ServerPlacesTest, TheLinesAboutALostSeatKeepTheirPaceWhateverTheHostSends)
{
    start(writeLevel("two.level", seatsOf(2, true)), ServerMode::multiPlayer);
    BDPacket packet;
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet)); // id 3, seat 1
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.2")); // id 4, seat 2

    // 400 tables: bob's seat to a computer keeper, back to bob, and so on; the last leaves it
    // empty.
    sf::Clock clock;
    for (int32_t i = 0; i <= 400; ++i)
    {
        BDPacket table;
        table << ClientNotificationType::seatConfigurationRefresh;
        seatRecord(table, 1, 3);
        seatRecord(table, 2, i == 400 ? -1 : i % 2 == 0 ? 2 : 4);
        alice.send(table);
    }
    std::vector<int32_t> seats;
    ASSERT_TRUE(expectSeats(alice, {3, -1}, seats)) << shown(seats);

    // What bob hears in the next few seconds, then the host's line reaches it.
    const std::string toKeeper
        = "The host gave your seat (seat 2) to a computer keeper: you wait in the lobby without a seat.";
    const std::string leftEmpty = "The host left your seat (seat 2) empty: you wait in the lobby without a seat.";
    std::vector<std::string> lines;
    BDPacket received;
    ServerNotificationType type;
    while (clock.getElapsedTime().asMilliseconds() < 3000)
    {
        std::string text;
        if (bob.receive(received, type, 100) && type == ServerNotificationType::chatServer && (received >> text))
            lines.push_back(text);
    }
    const double seconds = clock.getElapsedTime().asSeconds();
    BDPacket chat;
    chat << ClientNotificationType::chat << std::string("still here");
    alice.send(chat);
    EXPECT_TRUE(linesUntilChat(bob, "still here", lines)) << mLog.problems();

    EXPECT_LE(static_cast<double>(lines.size()),
        ConnectionBounds::SEAT_LINE_BURST + ConnectionBounds::SEAT_LINES_PER_SECOND * (seconds + 1.0));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), leftEmpty);
    lines.pop_back();
    for (const std::string& line : lines)
        EXPECT_EQ(line, toKeeper);
}

namespace
{
//! The way into the lobby of one honest player whose level takes loadingMs to load (between
//! the level and its levelOK): true once it is in the lobby; false when the server turned it
//! away or did not answer.
bool joinLoading(RawClient& client, uint16_t port, const std::string& nick, const std::string& from, int32_t loadingMs)
{
    if (!client.connect(port, from))
        return false;
    client.sendHello(RawClient::goodVersion());
    BDPacket packet;
    ServerNotificationType type;
    sf::Clock clock;
    while (clock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS + loadingMs
        && client.receive(packet, type))
    {
        if (type == ServerNotificationType::loadLevel)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(loadingMs));
            client.sendType(ClientNotificationType::levelOK);
        }
        else if (type == ServerNotificationType::pickNick)
        {
            client.sendNick(nick);
            client.sendType(ClientNotificationType::readyForSeatConfiguration);
        }
        else if (type == ServerNotificationType::seatConfigurationRefresh)
            return true;
    }
    return false;
}

//! Tries again and again (a player clicking Join once more, retryMs after it was turned away)
//! until in the lobby or the time is over; how long it took (negative: never).
double joinWithin(double seconds, uint16_t port, const std::string& nick, const std::string& from, int32_t loadingMs,
    std::unique_ptr<RawClient>& joined, int32_t retryMs = 200)
{
    sf::Clock clock;
    while (clock.getElapsedTime().asSeconds() < seconds)
    {
        auto client = std::make_unique<RawClient>();
        if (joinLoading(*client, port, nick, from, loadingMs))
        {
            joined = std::move(client);
            return clock.getElapsedTime().asSeconds();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
    return -1.0;
}
}

// Crowds that hold the way into the lobby without ever reaching it, the whole way's time
// shortened to 3 s (the game's is 20 s): addresses that each walk one connection in slowly,
// a step at a time within the time and close before it is over; connections that say hello
// and wait, each renewed from a new address; silent connections from fresh addresses as fast
// as the server takes them. An honest player of another address gets into the lobby within
// the time a player would wait (scaled as the way's time is), and so do two players of one
// address whose level takes a while to load.
TEST_F(ServerPlacesTest, SlowStepsAndFreshAddressesKeepNoNewcomerOut)
{
    setHandshakeTimeout(3000);
    const std::string level = writeLevel("four.level", seatsOf(4, true));
    enum class Crowd
    {
        slowSteps,
        parkedFresh,
        silentFresh
    };
    const struct
    {
        const char* what;
        Crowd crowd;
        std::vector<std::string> joiners; // their addresses
    } cases[] = {
        {"20 addresses stepping slowly", Crowd::slowSteps, {"127.0.0.3"}},
        {"hello and wait, renewed from a new address each time", Crowd::parkedFresh, {"127.0.0.3"}},
        {"silent connections from fresh addresses, two players of one address loading",
            Crowd::silentFresh, {"127.0.0.4", "127.0.0.4"}},
    };
    // A player waits up to 30 s when the way's time is 20 s.
    const double patience = 30.0 * 3.0 / 20.0;
    // Loading takes 6 to 8 s when the way's time is 20 s.
    const int32_t loadingMs[] = {900, 1200};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mServer->stopServer();
        start(level, ServerMode::multiPlayer);
        std::atomic<bool> over(false);
        std::atomic<std::size_t> opened(0);
        std::vector<std::thread> crowd;
        if (c.crowd == Crowd::slowSteps)
        {
            for (int a = 0; a < 20; ++a)
            {
                crowd.emplace_back([&, a]() {
                    const std::string from = "127.0.2." + std::to_string(100 + a);
                    for (int round = 0; !over.load(); ++round)
                    {
                        SilentPeer peer;
                        if (!peer.connect(mPort, from))
                            continue;
                        ++opened;
                        BDPacket hello;
                        hello << ClientNotificationType::hello << RawClient::goodVersion();
                        peer.send(hello);
                        BDPacket levelOK;
                        levelOK << ClientNotificationType::levelOK;
                        BDPacket nick;
                        nick << ClientNotificationType::setNick << ("step" + std::to_string(a) + "_" + std::to_string(round));
                        for (BDPacket* next : {&levelOK, &nick, static_cast<BDPacket*>(nullptr)})
                        {
                            // A step every 0.9 s: the closing one before the way's time ends.
                            for (int t = 0; t < 9 && !over.load(); ++t)
                                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                            if (next != nullptr)
                                peer.send(*next);
                        }
                    }
                });
            }
        }
        else
        {
            crowd.emplace_back([&]() {
                std::vector<std::unique_ptr<SilentPeer>> peers(PeerAdmission::WAY_PLACES + 4);
                for (uint32_t fresh = 0; !over.load();)
                {
                    for (std::unique_ptr<SilentPeer>& peer : peers)
                    {
                        if (peer && !peer->closedByServer(0))
                            continue;
                        if (c.crowd == Crowd::parkedFresh && peer)
                        {
                            peer.reset();
                            break;
                        }
                        peer = std::make_unique<SilentPeer>();
                        ++fresh;
                        if (!peer->connect(mPort, "127.3." + std::to_string(fresh / 250 % 250) + "." + std::to_string(1 + fresh % 250)))
                            continue;
                        ++opened;
                        if (c.crowd == Crowd::parkedFresh)
                        {
                            BDPacket hello;
                            hello << ClientNotificationType::hello << RawClient::goodVersion();
                            peer->send(hello);
                        }
                    }
                    // Parked ones come at most 100 a minute when the way's time is 20 s; silent
                    // ones as fast as the server takes them.
                    std::this_thread::sleep_for(std::chrono::milliseconds(c.crowd == Crowd::parkedFresh ? 90 : 0));
                }
            });
        }
        // The crowd holds the places.
        sf::Clock clock;
        while (opened.load() < 20 && clock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));

        std::vector<std::unique_ptr<RawClient>> joined(c.joiners.size());
        std::vector<double> took(c.joiners.size(), -1.0);
        std::vector<std::thread> joiners;
        for (std::size_t j = 0; j < c.joiners.size(); ++j)
        {
            joiners.emplace_back([&, j]() {
                took[j] = joinWithin(patience, mPort, "honest" + std::to_string(j), c.joiners[j], loadingMs[j % 2], joined[j]);
            });
        }
        for (std::thread& joiner : joiners)
            joiner.join();
        over.store(true);
        for (std::thread& member : crowd)
            member.join();
        for (std::size_t j = 0; j < c.joiners.size(); ++j)
        {
            EXPECT_GE(took[j], 0.0) << "honest" << j << " never got in\n" << mLog.problems();
            std::cout << "[ measure  ] " << c.what << ": honest" << j << " in after " << took[j] << " s while the crowd opened "
                      << opened.load() << " connections" << std::endl;
        }
    }
}

namespace
{
//! Fresh loopback addresses, one for each n: 127.64.0.1 and on.
std::string freshAddress(uint32_t n)
{
    return "127." + std::to_string(64 + n / 62500 % 64) + "." + std::to_string(n / 250 % 250) + "."
        + std::to_string(1 + n % 250);
}

//! An honest player whose level takes loadingMs to load (hello to levelOK), trying until it is
//! in the lobby.
struct Joiner
{
    Joiner(std::string nick, std::string from, int32_t loadingMs) :
        mNick(std::move(nick)), mFrom(std::move(from)), mLoadingMs(loadingMs)
    {
    }

    std::string mNick;
    std::string mFrom;
    int32_t mLoadingMs;
    double mTook = -1.0;
    std::unique_ptr<RawClient> mClient;
};

//! The joiners try at once, each on its own thread, for that many seconds at most.
void joinAll(std::vector<Joiner>& joiners, uint16_t port, double patience)
{
    std::vector<std::thread> threads;
    for (Joiner& joiner : joiners)
    {
        threads.emplace_back([&joiner, port, patience]() {
            joiner.mTook = joinWithin(patience, port, joiner.mNick, joiner.mFrom, joiner.mLoadingMs, joiner.mClient);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

//! Each joiner got into the lobby within the patience.
void expectAllIn(const std::vector<Joiner>& joiners, const std::string& attack, std::size_t opened,
    const servertest::SharedLog& log)
{
    for (const Joiner& joiner : joiners)
    {
        EXPECT_GE(joiner.mTook, 0.0) << joiner.mNick << " never got in\n" << log.problems();
        std::cout << "[ measure  ] " << attack << ": " << joiner.mNick << " (" << joiner.mFrom << ", loading "
                  << joiner.mLoadingMs / 1000 << " s) in after " << joiner.mTook << " s while the attacker opened "
                  << opened << " connections" << std::endl;
    }
}

//! What a player waits at most, from its first try to the lobby.
constexpr double PATIENCE_S = 30.0;
}

// A lobby of four seats and 20 places, its seat time-out shortened to 6 s: the host and 19
// members of seven addresses (three each, one address one) fill it; three members hold seats,
// the others leave by themselves 5.5 s after they came (before the time-out) and, once the
// server has let them go, join again at once, retrying twice a second when turned away. A
// player of another address, trying once a second, its level loading in 3 s, is in the lobby
// within 30 s: the place that comes free is held for it, and a member that left and came back
// asks after it.
TEST_F(ServerPlacesTest, MembersRenewingTheirPlacesKeepNoJoinerOut)
{
    setGameConstant("LobbySeatTimeout", 6000);
    start(writeLevel("four.level", seatsOf(4, true)), ServerMode::multiPlayer);
    BDPacket packet;
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    const auto memberAddress = [](int m) { return "127.0.6." + std::to_string(1 + m / 3); };
    std::vector<std::unique_ptr<RawClient>> seated;
    for (int m = 0; m < 3; ++m)
    {
        seated.push_back(std::make_unique<RawClient>());
        ASSERT_NO_FATAL_FAILURE(seated.back()->joinLobby(mPort, "seated" + std::to_string(m), packet, memberAddress(m)));
    }

    std::atomic<bool> over(false);
    std::atomic<int> joinedOnce(0);
    std::atomic<std::size_t> renewals(0);
    std::thread crowd([&]() {
        struct Member
        {
            std::unique_ptr<SilentPeer> mPeer;
            std::string mFrom;
            sf::Clock mSince;
            bool mJoined = false;
        };
        const int renewing = 16;
        std::vector<Member> members(renewing);
        sf::Clock clock;
        for (int round = 0; !over.load(); ++round)
        {
            for (int m = 0; m < renewing && !over.load(); ++m)
            {
                Member& member = members[static_cast<std::size_t>(m)];
                member.mFrom = memberAddress(3 + m);
                // They come one after the other at first, spread over their time.
                if (!member.mPeer && !member.mJoined && clock.getElapsedTime().asMilliseconds() < m * 5500 / renewing)
                    continue;
                if (member.mPeer && member.mPeer->closedByServer(0))
                {
                    // Turned away: again in half a second.
                    member.mPeer.reset();
                    member.mSince.restart();
                }
                if (member.mPeer && member.mSince.getElapsedTime().asMilliseconds() >= 5500)
                {
                    // Leaves by itself; back once the server let it go.
                    ::shutdown(member.mPeer->handle(), SHUT_WR);
                    member.mPeer->closedByServer(servertest::WAIT_LIMIT_MS);
                    member.mPeer.reset();
                    ++renewals;
                }
                else if (member.mPeer || (member.mJoined && member.mSince.getElapsedTime().asMilliseconds() < 500))
                    continue;
                member.mPeer = std::make_unique<SilentPeer>();
                member.mSince.restart();
                if (!member.mPeer->connect(mPort, member.mFrom))
                {
                    member.mPeer.reset();
                    continue;
                }
                member.mPeer->blindHandshake("member" + std::to_string(m) + "_" + std::to_string(round));
                if (!member.mJoined)
                {
                    member.mJoined = true;
                    ++joinedOnce;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Every renewing member came once, and the renewals began.
    sf::Clock clock;
    while ((joinedOnce.load() < 16 || renewals.load() < 2) && clock.getElapsedTime().asMilliseconds() < 4 * servertest::WAIT_LIMIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::unique_ptr<RawClient> joined;
    const double took = joinWithin(PATIENCE_S, mPort, "honest", "127.0.0.10", 3000, joined, 1000);
    over.store(true);
    crowd.join();
    EXPECT_GE(renewals.load(), 2u);
    EXPECT_GE(took, 0.0) << "the joiner never got in while the members renewed " << renewals.load()
                         << " times\n" << mLog.problems();
    std::cout << "[ measure  ] 16 members renewing their places: the joiner (loading 3 s) in after " << took
              << " s while they renewed " << renewals.load() << " times" << std::endl;
}

// Silent connections, each from a fresh address, two a second, the way's own time (20 s):
// one that loads its level, however long it takes within that time, came part of the way and
// keeps its place. A player whose level loads in 5 s and one whose level takes 16 s each get
// into the lobby within half a minute.
TEST_F(ServerPlacesTest, SilentFreshAddressesTwoASecondKeepNoSlowLoaderOut)
{
    start(writeLevel("four.level", seatsOf(4, true)), ServerMode::multiPlayer);
    std::atomic<bool> over(false);
    std::atomic<std::size_t> opened(0);
    std::thread attacker([&]() {
        std::vector<std::unique_ptr<SilentPeer>> peers;
        for (uint32_t n = 0; !over.load(); ++n)
        {
            auto peer = std::make_unique<SilentPeer>();
            if (peer->connect(mPort, freshAddress(n)))
            {
                peers.push_back(std::move(peer));
                ++opened;
            }
            peers.erase(std::remove_if(peers.begin(), peers.end(),
                            [](const std::unique_ptr<SilentPeer>& held) { return held->closedByServer(0); }),
                peers.end());
            for (int step = 0; step < 50 && !over.load(); ++step)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // The way's places are full of silent connections.
    std::this_thread::sleep_for(std::chrono::seconds(9));

    std::vector<Joiner> joiners;
    joiners.emplace_back("quick", "127.0.0.10", 5000);
    joiners.emplace_back("slow", "127.0.0.11", 16000);
    joinAll(joiners, mPort, PATIENCE_S);
    over.store(true);
    attacker.join();
    expectAllIn(joiners, "silent, a fresh address every 0.5 s", opened.load(), mLog);
}

// 32 connections from fresh addresses, each saying hello at once and closed by the attacker
// itself after 11 s, then renewed from a new address; one the server closes or turns away tries
// again from its address every 5 ms. A newcomer whose address asked for a place before them
// takes the place of one of them, and keeps it: a player whose level loads in 5 s, one whose
// level takes 16 s, and two players of one address each get into the lobby within half a
// minute.
TEST_F(ServerPlacesTest, FreshAddressesRenewingLoadersKeepNoPlayerOut)
{
    start(writeLevel("four.level", seatsOf(4, true)), ServerMode::multiPlayer);
    std::atomic<bool> over(false);
    std::atomic<std::size_t> opened(0);
    std::thread attacker([&]() {
        struct Slot
        {
            std::unique_ptr<SilentPeer> mPeer;
            std::string mFrom;
            sf::Clock mSince;
        };
        uint32_t fresh = 0;
        std::vector<Slot> slots(PeerAdmission::WAY_PLACES * 2);
        for (Slot& slot : slots)
            slot.mFrom = freshAddress(fresh++);
        BDPacket hello;
        hello << ClientNotificationType::hello << RawClient::goodVersion();
        while (!over.load())
        {
            for (Slot& slot : slots)
            {
                // Turned away or closed by the server: again from the same address.
                if (slot.mPeer && slot.mPeer->closedByServer(0))
                    slot.mPeer.reset();
                // Its own close, renewed from a new address.
                if (slot.mPeer && slot.mSince.getElapsedTime().asMilliseconds() >= 11000)
                {
                    slot.mPeer.reset();
                    slot.mFrom = freshAddress(fresh++);
                }
                if (slot.mPeer)
                    continue;
                slot.mPeer = std::make_unique<SilentPeer>();
                if (!slot.mPeer->connect(mPort, slot.mFrom))
                {
                    slot.mPeer.reset();
                    continue;
                }
                ++opened;
                slot.mPeer->send(hello);
                slot.mSince.restart();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Every place is held, and the first of them were renewed.
    std::this_thread::sleep_for(std::chrono::seconds(12));

    std::vector<Joiner> joiners;
    joiners.emplace_back("quick", "127.0.0.10", 5000);
    joiners.emplace_back("slow", "127.0.0.11", 16000);
    joiners.emplace_back("home1", "127.0.0.12", 4000);
    joiners.emplace_back("home2", "127.0.0.12", 7000);
    joinAll(joiners, mPort, PATIENCE_S);
    over.store(true);
    attacker.join();
    expectAllIn(joiners, "hello and closed after 11 s, fresh addresses", opened.load(), mLog);
}

// A lobby member keeps its place however the way fills: carol, left without a seat in a lobby
// of two seats, stays while fresh addresses flood the way as fast as the server takes them,
// and goes only at the lobby's seat time-out, told why.
TEST_F(ServerPlacesTest, ALobbyMemberIsNeverPushedOutForANewcomer)
{
    setGameConstant("LobbySeatTimeout", 6000);
    start(writeLevel("two.level", seatsOf(2, true)), ServerMode::multiPlayer);
    BDPacket packet;
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.2"));
    RawClient carol;
    ASSERT_NO_FATAL_FAILURE(carol.joinLobby(mPort, "carol", packet, "127.0.0.3"));
    sf::Clock seatless;
    EXPECT_EQ(seatedPlayers(packet), (std::vector<int32_t>{3, 4}));

    std::atomic<bool> over(false);
    std::atomic<std::size_t> opened(0);
    std::thread flood([&]() {
        std::vector<std::unique_ptr<SilentPeer>> peers(PeerAdmission::WAY_PLACES + 4);
        BDPacket hello;
        hello << ClientNotificationType::hello << RawClient::goodVersion();
        for (uint32_t fresh = 0; !over.load();)
        {
            for (std::size_t i = 0; i < peers.size() && !over.load(); ++i)
            {
                std::unique_ptr<SilentPeer>& peer = peers[i];
                if (peer && !peer->closedByServer(0))
                    continue;
                peer = std::make_unique<SilentPeer>();
                if (!peer->connect(mPort, freshAddress(fresh++)))
                    continue;
                ++opened;
                // Some say hello, and ask again from their address when turned away.
                if (i % 2 == 0)
                    peer->send(hello);
            }
        }
    });
    const bool toldWhy = carol.expectChat(BDServer::NO_SEAT_IN_TIME_TEXT, 6000 + servertest::WAIT_LIMIT_MS);
    const int32_t stayedMs = seatless.getElapsedTime().asMilliseconds();
    over.store(true);
    flood.join();
    EXPECT_TRUE(toldWhy) << "carol went after " << stayedMs << " ms\n" << mLog.problems();
    // The time-out counts from the server's last look at the seats (a turn's time at most).
    EXPECT_GE(stayedMs, 6000 - 1000 / 1.4);
    EXPECT_GE(opened.load(), 2 * PeerAdmission::WAY_PLACES);
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_EQ(alice.nextTurn(), 0) << mLog.problems();
    EXPECT_EQ(bob.nextTurn(), 0) << mLog.problems();
}

// Once the table's first part is full of addresses that still weigh, the first connection of a
// new address takes from one shared pace: it holds for all of them together, however many take
// turns (a burst, then the pace; the others are closed at accept, unanswered), while an address
// of the table connects at its own.
TEST_F(ServerPlacesTest, AddressesBeyondTheTableShareOnePaceOfConnecting)
{
    start(writeLevel("four.level", seatsOf(4, true)), ServerMode::multiPlayer);
    // Whether a connection from the address is taken (the server answers its hello), else
    // closed at accept; closed by this end at once either way.
    BDPacket hello;
    hello << ClientNotificationType::hello << RawClient::goodVersion();
    auto taken = [&](const std::string& from) {
        SilentPeer peer;
        if (!peer.connect(mPort, from))
            return false;
        peer.send(hello);
        BDPacket answer;
        ServerNotificationType type;
        return peer.receive(answer, type, servertest::WAIT_LIMIT_MS);
    };
    // Every address of the table leaves the way three times: it weighs for a while.
    for (uint32_t n = 0; n < PeerAdmission::ADDRESSES_KEPT; ++n)
    {
        const std::string from = freshAddress(n);
        for (int time = 0; time < 3; ++time)
            ASSERT_TRUE(taken(from)) << from << "\n" << mLog.problems();
    }
    // The server saw the last ones go: it answers a connection that came after them only once
    // it has handled what came before (a pass of its loop serves every socket that is ready).
    ASSERT_TRUE(taken(freshAddress(0))) << mLog.problems();

    sf::Clock clock;
    std::size_t takenBeyond = 0;
    for (uint32_t n = 0; n < 1000; ++n)
        takenBeyond += taken(freshAddress(PeerAdmission::ADDRESSES_KEPT + n)) ? 1 : 0;
    const double seconds = clock.getElapsedTime().asSeconds();
    EXPECT_GE(static_cast<double>(takenBeyond), PeerAdmission::CONNECT_BURST);
    EXPECT_LE(static_cast<double>(takenBeyond),
        PeerAdmission::CONNECT_BURST + 1.0 + seconds * PeerAdmission::CONNECTS_PER_SECOND);
    std::cout << "[ measure  ] 1000 new addresses beyond the table: " << takenBeyond << " connections taken in "
              << seconds << " s" << std::endl;
    EXPECT_TRUE(taken(freshAddress(7)));
}

// What one connection may cost the others, on a real server through real sockets: only the
// players of the game hold a turn, a connection that never becomes a player is dropped, a
// player the others wait for is announced and dropped once the waiting adds up (never the
// client of the server's own process), and a peer that sends only refused messages fills no
// log and is dropped.
#include "ClientTestSupport.h"
#include "ServerTestSupport.h"

#include "gamemap/GameMap.h"
#include "network/ChatPace.h"
#include "network/ConnectionBounds.h"
#include "network/LobbyNews.h"
#include "network/PeerLogGate.h"
#include "utils/Helper.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

using servertest::RawClient;
using servertest::ServerFixture;

namespace
{
//! The client of the server's own process, as the host's program has it: a real BDClient,
//! whose network step (reading, acknowledging turns, sending) runs only when the test runs it.
class OwnClient
{
public:
    OwnClient()
    {
        mMap.setLocalPlayerNick("Hoster");
        mClient.setGameMap(&mMap);
    }

    ~OwnClient()
    {
        mClient.disconnect(false);
        mMap.clearAll();
    }

    //! Runs the network step until the condition holds or the limit passes.
    bool runUntil(const std::function<bool()>& condition, int32_t limitMs = servertest::WAIT_LIMIT_MS)
    {
        sf::Clock clock;
        while (!condition() && !mClient.isServerLost() && clock.getElapsedTime().asMilliseconds() < limitMs)
        {
            mClient.processClientSocketMessages(5);
            mClient.sendClientNotifications();
        }
        return condition();
    }

    bool handled(ServerNotificationType type) const
    {
        return std::find(mClient.mHandled.begin(), mClient.mHandled.end(), type) != mClient.mHandled.end();
    }

    //! Connects, goes through the hand-shake of a multiplayer game and joins the seat lobby
    //! (as the first one in, it is the host).
    void joinLobby(uint16_t port)
    {
        ASSERT_TRUE(mClient.connect("127.0.0.1", port, servertest::WAIT_LIMIT_MS, ""));
        ASSERT_TRUE(runUntil([&] { return handled(ServerNotificationType::pickNick); }));
        mClient.mMode = BDClient::MODE_CONFIGURE_SEATS;
        mClient.queueClientNotification(ClientNotificationType::readyForSeatConfiguration);
        ASSERT_TRUE(runUntil([&] { return handled(ServerNotificationType::seatConfigurationRefresh); }));
    }

    int64_t turn() const { return mMap.getTurnNumber(); }

    GameMap mMap{false, GameMapType::gameMap};
    clienttest::TestClient mClient;
};

class ServerPeersTest : public ServerFixture
{
protected:
    //! Two human seats; alice (the host) and bob take them and the game starts.
    void startTwoPlayers(RawClient& alice, RawClient& bob)
    {
        start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
            ServerMode::multiPlayer);
        BDPacket packet;
        ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
        ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet));
        ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));
        alice.sendType(ClientNotificationType::seatConfigurationSet);
        ASSERT_EQ(alice.nextTurn(), 0) << mLog.problems();
        ASSERT_EQ(bob.nextTurn(), 0);
    }

    //! The own client (the host) and bob take the two human seats and the game starts.
    void startWithOwnClient(OwnClient& host, RawClient& bob)
    {
        start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
            ServerMode::multiPlayer);
        ASSERT_NO_FATAL_FAILURE(host.joinLobby(mPort));
        BDPacket packet;
        ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet));
        host.mClient.queueClientNotification(ClientNotificationType::seatConfigurationSet);
        ASSERT_TRUE(host.runUntil([&] { return host.turn() >= 0; })) << mLog.problems();
        ASSERT_EQ(bob.nextTurn(), 0);
    }

    //! The lobby of small.level with alice (the host) and bob in it.
    void lobbyOfTwo(RawClient& alice, RawClient& bob)
    {
        start(level("small.level"), ServerMode::multiPlayer);
        BDPacket packet;
        ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
        ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet));
    }

    //! alice alone on small.level (seat 1 human, seat 2 a computer keeper), or another level,
    //! game started.
    void startAlone(RawClient& alice, ServerMode mode, const std::string& levelPath = std::string())
    {
        start(levelPath.empty() ? level("small.level") : levelPath, mode);
        ASSERT_TRUE(alice.connect(mPort));
        alice.handshake("alice", mode);
        alice.sendType(ClientNotificationType::readyForSeatConfiguration);
        BDPacket packet;
        ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));
        alice.sendType(ClientNotificationType::seatConfigurationSet);
        ASSERT_EQ(alice.nextTurn(), 0) << mLog.problems();
    }

    //! A connection that says nothing, and one that stops after hello.
    void openSilentConnections(RawClient& idle, RawClient& halfway)
    {
        ASSERT_TRUE(idle.connect(mPort));
        ASSERT_TRUE(halfway.connect(mPort));
        halfway.sendHello(RawClient::goodVersion());
        BDPacket packet;
        ASSERT_TRUE(halfway.expectNext(ServerNotificationType::loadLevel, packet));
    }

    //! The clients dropped whose log line starts so, once the address that follows a
    //! nickname is left out ("Dropping client bob (127.0.0.1:40000): ..." reads as "bob: ...").
    std::size_t dropped(const std::string& who)
    {
        std::size_t count = 0;
        for (std::string line : mLog.startingWith(LogLevel::warning, "Dropping client "))
        {
            const std::size_t open = line.find(" (");
            const std::size_t close = line.find("): ");
            if (open != std::string::npos && close != std::string::npos && open < close)
                line.erase(open, close + 1 - open);
            count += line.compare(0, 16 + who.size(), "Dropping client " + who) == 0;
        }
        return count;
    }

    //! What the log's gate lets the lines of one address add in that time: its burst, then its
    //! pace, and the count of what was held back.
    static double addressLogBound(double seconds)
    {
        return PeerLogGate::ADDRESS_BURST_BYTES + PeerLogGate::ADDRESS_BYTES_PER_SECOND * seconds + 512.0;
    }
};
}

// When the game starts, every connection that plays no part in it is told and closed, so that
// none hears the game: one that never spoke, one stopped after hello and one parked after its
// nickname are told the game has started; a lobby player without a seat gets the rejection.
// Only the players hold the turns.
TEST_F(ServerPeersTest, AtTheStartThoseWithoutASeatAreClosedAndOnlyThePlayersHoldTheTurns)
{
    start(level("small.level"), ServerMode::multiPlayer);
    BDPacket packet;

    RawClient idle;
    RawClient halfway;
    ASSERT_NO_FATAL_FAILURE(openSilentConnections(idle, halfway));
    RawClient parked;
    ASSERT_TRUE(parked.connect(mPort, "127.0.0.2"));
    ASSERT_NO_FATAL_FAILURE(parked.handshake("parked", ServerMode::multiPlayer));
    ASSERT_TRUE(mLog.waitFor(LogLevel::normal, "Player id: 3 nickname is: parked")) << mLog.problems();

    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet, "127.0.0.3"));
    // The level has one human seat: bob gets none.
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.4"));

    alice.sendType(ClientNotificationType::seatConfigurationSet);
    const struct
    {
        const char* what;
        RawClient* client;
        bool rejected;
    } cases[] = {
        {"idle", &idle, false},
        {"halfway", &halfway, false},
        {"parked", &parked, true},
        {"bob", &bob, true},
    };
    for (const auto& c : cases)
    {
        if (c.rejected)
        {
            EXPECT_TRUE(c.client->expect(ServerNotificationType::clientRejected, packet)) << c.what;
        }
        else
        {
            EXPECT_TRUE(c.client->expectChat(BDServer::GAME_STARTED_TEXT)) << c.what << "\n" << mLog.problems();
        }
        EXPECT_TRUE(c.client->waitForClose()) << c.what;
    }

    ASSERT_EQ(alice.nextTurn(), 0) << mLog.problems();
    for (int64_t turn = 0; turn < 4; ++turn)
    {
        alice.sendAck(turn);
        ASSERT_EQ(alice.nextTurn(), turn + 1) << mLog.problems();
    }
    EXPECT_EQ(dropped("alice"), 0u) << mLog.problems();
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "Rejecting player id=3, nick=parked"));
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "Rejecting player id=5, nick=bob"));
    std::size_t rejectedDrops = 0;
    for (const std::string& line : mLog.startingWith(LogLevel::warning, "Dropping client 127.0.0."))
        rejectedDrops += line.find(": the game started without a seat for it") != std::string::npos ? 1 : 0;
    EXPECT_EQ(rejectedDrops, 2u) << mLog.problems();
    EXPECT_EQ(dropped("127.0.0.1:"), 2u) << mLog.problems();
}

// A connection that does not reach the lobby within the time the server gives its whole way
// is dropped: one that says nothing, one that stops after hello, one that sends its nickname
// byte by byte, one parked after its nickname. A player that joined the lobby in time is kept
// however long it stays.
TEST_F(ServerPeersTest, AHandshakeThatTakesTooLongIsDropped)
{
    setHandshakeTimeout(1500);
    start(level("small.level"), ServerMode::multiPlayer);
    BDPacket packet;

    // Of another machine than the three slow ones (one address holds only a few places).
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet, "127.0.0.3"));
    RawClient idle;
    RawClient halfway;
    ASSERT_NO_FATAL_FAILURE(openSilentConnections(idle, halfway));
    RawClient dripping;
    ASSERT_TRUE(dripping.connect(mPort));
    ASSERT_NO_FATAL_FAILURE(dripping.handshakeUntilNick(ServerMode::multiPlayer));
    // One address holds only a few places on the way to the lobby: this one comes from another.
    RawClient parked;
    ASSERT_TRUE(parked.connect(mPort, "127.0.0.2"));
    parked.handshake("parked", ServerMode::multiPlayer);

    BDPacket nick;
    nick << ClientNotificationType::setNick << std::string("eve");
    const std::vector<char> bytes = RawClient::frame(nick);
    // One byte every 250 ms: the last one never goes.
    ServerNotificationType type;
    bool closed = false;
    for (std::size_t i = 0; i + 1 < bytes.size() && !closed; ++i)
    {
        dripping.sendRaw(&bytes[i], 1);
        closed = !dripping.receive(packet, type, 250) && dropped("127.0.0.1:") == 3u;
    }

    EXPECT_TRUE(idle.waitForClose());
    EXPECT_TRUE(halfway.waitForClose());
    EXPECT_TRUE(dripping.waitForClose());
    EXPECT_TRUE(parked.waitForClose());
    EXPECT_EQ(dropped("127.0.0.1:"), 3u) << mLog.problems();
    EXPECT_EQ(dropped("parked: not in the lobby within 1500 ms"), 1u) << mLog.problems();

    // alice, in the lobby all along, is still its host: she starts the game.
    EXPECT_EQ(dropped("alice"), 0u);
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_EQ(alice.nextTurn(), 0) << mLog.problems();
}

// A player the others wait for: they are told who holds the game and when it goes on; one
// that holds them beyond the bound is dropped and announced as one who left.
TEST_F(ServerPeersTest, TheOthersLearnWhoHoldsTheGameAndALatePlayerIsDropped)
{
    setClientAnswerTimeout(3000);
    RawClient alice;
    RawClient bob;
    startTwoPlayers(alice, bob);

    alice.sendAck(0);
    ASSERT_TRUE(alice.expectChat("The game is paused: waiting for bob.")) << mLog.problems();
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "Turn 0 waits for bob"));
    bob.sendAck(0);
    ASSERT_TRUE(alice.expectChat("bob is back: the game goes on."));
    ASSERT_EQ(alice.nextTurn(), 1);
    ASSERT_EQ(bob.nextTurn(), 1);

    // bob stops answering: alice hears of it, then of bob leaving, then the game goes on.
    alice.sendAck(1);
    ASSERT_TRUE(alice.expectChat("The game is paused: waiting for bob."));
    ASSERT_TRUE(alice.expectChat("bob disconnected.", 3 * servertest::WAIT_LIMIT_MS)) << mLog.problems();
    EXPECT_EQ(alice.nextTurn(), 2);
    EXPECT_TRUE(bob.waitForClose());
    EXPECT_EQ(dropped("bob: the other players waited "), 1u) << mLog.problems();
}

// Acknowledgements each late by less than the bound still add up: a player that sends every
// one a byte at a time is dropped after a few turns, and the game goes on at its own pace.
TEST_F(ServerPeersTest, SlowAcknowledgementsAddUpUntilThePlayerIsDropped)
{
    setClientAnswerTimeout(3000);
    RawClient alice;
    RawClient bob;
    startTwoPlayers(alice, bob);

    int64_t turn = 0;
    bool bobGone = false;
    for (int32_t round = 0; round < 8 && !bobGone; ++round)
    {
        alice.sendAck(turn);
        BDPacket ack;
        ack << ClientNotificationType::ackNewTurn << turn;
        // About 2 s for each acknowledgement, less than the bound of 3 s.
        for (char byte : RawClient::frame(ack))
        {
            bob.sendRaw(&byte, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(125));
        }
        const int64_t next = bob.nextTurn();
        bobGone = (next == -1);
        if (!bobGone)
        {
            ASSERT_EQ(next, turn + 1);
            ASSERT_EQ(alice.nextTurn(), turn + 1);
            ++turn;
        }
    }
    ASSERT_TRUE(bobGone) << "bob held every turn for 2 s and stayed";
    EXPECT_GE(turn, 1);
    EXPECT_EQ(dropped("bob: the other players waited "), 1u) << mLog.problems();

    // alice's turns no longer wait for anyone.
    for (int32_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(alice.nextTurn(), turn + 1) << mLog.problems();
        alice.sendAck(++turn);
    }
}

// Nobody waits in a game of one player: a pause longer than the bound costs nothing.
TEST_F(ServerPeersTest, APlayerAloneIsNeverDroppedForPausing)
{
    setClientAnswerTimeout(1000);
    RawClient alice;
    startAlone(alice, ServerMode::singlePlayer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    alice.sendAck(0);
    EXPECT_EQ(alice.nextTurn(), 1) << mLog.problems();
    EXPECT_EQ(dropped(""), 0u);
    EXPECT_TRUE(mLog.startingWith(LogLevel::normal, "Turn 0 waits for").empty());
}

// A player asks for map lights in a game that is no editor, a thousand times: every request
// is refused, the map gains nothing, the log takes the first refusals and then grows at the
// pace of the player's address, and its acknowledgements keep it in the game.
TEST_F(ServerPeersTest, EditorRequestsInAGameAreRefusedAndLoggedAtABoundedRate)
{
    RawClient alice;
    startAlone(alice, ServerMode::multiPlayer);
    mLog.setLevel(LogLevel::normal);
    const std::size_t lights = mServer->getGameMap()->getMapLights().size();
    const std::size_t bytesBefore = mLog.bytes();
    sf::Clock clock;

    BDPacket light;
    light << ClientNotificationType::editorAskCreateMapLight;
    for (int32_t i = 0; i < 1000; ++i)
    {
        alice.send(light);
        if (i % 10 == 9)
            alice.sendAck(0);
    }
    ASSERT_EQ(alice.nextTurn(), 1) << mLog.problems();
    alice.sendAck(1);
    ASSERT_EQ(alice.nextTurn(), 2) << mLog.problems();
    EXPECT_EQ(mServer->getGameMap()->getMapLights().size(), lights);
    const std::size_t refusals = mLog.startingWith(LogLevel::critical, "Received editor command while wrong mode mode2").size();
    EXPECT_GE(refusals, 5u);
    EXPECT_LT(refusals, 1000u);
    EXPECT_LE(static_cast<double>(mLog.bytes() - bytesBefore), addressLogBound(clock.getElapsedTime().asSeconds()));
    EXPECT_EQ(dropped("alice"), 0u);
}

// A player's requests that the game declines deep in its rules (room tiles to sell outside the
// map) make the game log a line each: those lines pass the same gate, at the pace of the
// player's address; the player stays in the game.
TEST_F(ServerPeersTest, LinesTheGameWritesForAPlayersDeclinedRequestsAreBounded)
{
    RawClient alice;
    startAlone(alice, ServerMode::multiPlayer);
    mLog.setLevel(LogLevel::normal);
    const std::size_t bytesBefore = mLog.bytes();
    sf::Clock clock;

    // Each request names a tile outside the map: the game logs it (and the tile it skips).
    for (int32_t i = 0; i < 1000; ++i)
    {
        BDPacket sell;
        sell << ClientNotificationType::askSellRoomTiles << uint32_t(1) << int32_t(-5) << int32_t(-5 - i);
        alice.send(sell);
    }
    alice.sendAck(0);
    ASSERT_EQ(alice.nextTurn(), 1) << mLog.problems();
    alice.sendAck(1);
    ASSERT_EQ(alice.nextTurn(), 2) << mLog.problems();

    EXPECT_LE(static_cast<double>(mLog.bytes() - bytesBefore), addressLogBound(clock.getElapsedTime().asSeconds()))
        << mLog.problems();
    EXPECT_EQ(dropped("alice"), 0u);
}

// In the lobby a stranger that never said hello sends a flood of small requests.
TEST_F(ServerPeersTest, AStrangersFloodOfRefusedMessagesIsCountedAndEndsItsConnection)
{
    // The log at the game's default level: traces of every message are off.
    mLog.setLevel(LogLevel::normal);
    start(level("small.level"), ServerMode::multiPlayer);
    RawClient alice;
    ASSERT_TRUE(alice.connect(mPort));
    alice.handshake("alice", ServerMode::multiPlayer);
    alice.sendType(ClientNotificationType::readyForSeatConfiguration);
    BDPacket packet;
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));
    const std::size_t linesBefore = mLog.lineCount();
    const std::size_t bytesBefore = mLog.bytes();

    RawClient stranger;
    ASSERT_TRUE(stranger.connect(mPort, "127.0.0.5"));
    sf::Clock clock;
    // 2000 messages of 8 bytes: askMarkTiles and one number.
    std::vector<char> flood;
    for (int32_t i = 0; i < 2000; ++i)
    {
        BDPacket mark;
        mark << ClientNotificationType::askMarkTiles << i;
        const std::vector<char> bytes = RawClient::frame(mark);
        flood.insert(flood.end(), bytes.begin(), bytes.end());
    }
    stranger.sendRaw(flood.data(), flood.size());
    EXPECT_TRUE(stranger.waitForClose());
    ASSERT_TRUE(mLog.waitForStart(LogLevel::normal, "Client disconnected state=connected (127.0.0.5:"));

    // Dropped after a hundred refusals in a row; the log took what one address may add.
    EXPECT_LE(mLog.lineCount() - linesBefore, 110u) << mLog.problems();
    EXPECT_LE(static_cast<double>(mLog.bytes() - bytesBefore), addressLogBound(clock.getElapsedTime().asSeconds()));
    EXPECT_GE(mLog.startingWith(LogLevel::warning, "Request type=9 refused").size(), 5u);
    EXPECT_EQ(dropped("127.0.0.5:"), 1u);

    // The lobby goes on.
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_EQ(alice.nextTurn(), 0) << mLog.problems();
}

// The host's own program is never dropped by its server, however long the others wait for it
// (its player may be reading a dialog): they are told, and the game goes on when it answers.
// A stranger's player that holds the host as long is dropped.
TEST_F(ServerPeersTest, TheOwnClientIsNeverDroppedForLateTurnsAStrangersPlayerIs)
{
    setClientAnswerTimeout(1000);
    OwnClient host;
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(startWithOwnClient(host, bob));
    bob.sendAck(0);
    ASSERT_EQ(bob.nextTurn(), 1) << mLog.problems();

    // The host does not answer turn 1 for more than twice the grace and the bound together.
    bob.sendAck(1);
    ASSERT_TRUE(bob.expectChat("The game is paused: waiting for Hoster.")) << mLog.problems();
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    EXPECT_EQ(dropped("Hoster"), 0u) << mLog.problems();
    ASSERT_TRUE(host.runUntil([&] { return host.turn() >= 1; })) << mLog.problems();
    EXPECT_FALSE(host.mClient.isServerLost());
    ASSERT_TRUE(bob.expectChat("Hoster is back: the game goes on.")) << mLog.problems();
    ASSERT_EQ(bob.nextTurn(), 2);

    // Now bob is the late one, while the host answers every turn.
    ASSERT_TRUE(host.runUntil([&] { return dropped("bob") > 0; }, 4 * servertest::WAIT_LIMIT_MS))
        << mLog.problems();
    EXPECT_EQ(dropped("bob: the other players waited "), 1u) << mLog.problems();
    EXPECT_TRUE(bob.waitForClose());
    const int64_t turn = host.turn();
    EXPECT_TRUE(host.runUntil([&] { return host.turn() >= turn + 2; })) << mLog.problems();
    EXPECT_EQ(dropped("Hoster"), 0u);
}

// The hand-shake time-out is for strangers: this program's own client, slow to load a level,
// keeps its place, while a connection that stops at the same step is dropped.
TEST_F(ServerPeersTest, TheOwnClientTakesItsTimeOnTheWayToTheLobby)
{
    setHandshakeTimeout(500);
    start(level("small.level"), ServerMode::multiPlayer);
    OwnClient host;
    // Connected and sent hello; the level message waits unread, as during a long load.
    ASSERT_TRUE(host.mClient.connect("127.0.0.1", static_cast<uint16_t>(mPort), servertest::WAIT_LIMIT_MS, ""));
    RawClient stranger;
    ASSERT_TRUE(stranger.connect(mPort));
    stranger.sendHello(RawClient::goodVersion());
    EXPECT_TRUE(stranger.waitForClose());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(dropped("127.0.0.1:"), 1u) << mLog.problems();

    ASSERT_TRUE(host.runUntil([&] { return host.handled(ServerNotificationType::pickNick); })) << mLog.problems();
    host.mClient.mMode = BDClient::MODE_CONFIGURE_SEATS;
    host.mClient.queueClientNotification(ClientNotificationType::readyForSeatConfiguration);
    EXPECT_TRUE(host.runUntil([&] { return host.handled(ServerNotificationType::seatConfigurationRefresh); }))
        << mLog.problems();
    EXPECT_EQ(dropped("127.0.0.1:"), 1u) << mLog.problems();
}

// The places' rules are for strangers: this program's own client comes after three lobby
// members of its address (the host's machine) and is let in, and waits without a seat longer
// than the lobby allows and stays, while the strangers left without a seat are closed.
TEST_F(ServerPeersTest, TheOwnClientIsNeitherCountedNorClosedForThePlaces)
{
    setGameConstant("LobbySeatTimeout", 500);
    start(level("small.level"), ServerMode::multiPlayer);
    BDPacket packet;
    std::vector<std::unique_ptr<RawClient>> strangers;
    for (const char* nick : {"first", "second", "third"})
    {
        strangers.push_back(std::make_unique<RawClient>());
        ASSERT_NO_FATAL_FAILURE(strangers.back()->joinLobby(mPort, nick, packet, "127.0.0.1"));
    }

    OwnClient own;
    ASSERT_NO_FATAL_FAILURE(own.joinLobby(mPort)) << mLog.problems();
    // The two strangers without a seat go; the first holds the seat and is the host.
    for (std::size_t i = 1; i < strangers.size(); ++i)
    {
        EXPECT_TRUE(strangers[i]->expectChat(BDServer::NO_SEAT_IN_TIME_TEXT)) << i << mLog.problems();
        EXPECT_TRUE(strangers[i]->waitForClose()) << i;
    }
    // Twice the time-out more: the own client, on no seat, is still served.
    EXPECT_FALSE(own.runUntil([&] { return own.mClient.isServerLost(); }, 1000));
    BDPacket chat;
    chat << ClientNotificationType::chat << std::string("still here");
    strangers.front()->send(chat);
    EXPECT_TRUE(own.runUntil([&] { return own.handled(ServerNotificationType::chat); })) << mLog.problems();
    EXPECT_FALSE(own.mClient.isServerLost());
    EXPECT_EQ(dropped("Hoster"), 0u) << mLog.problems();
}

namespace
{
//! The player id that a seatConfigurationRefresh gives each of the first nbSeats seats (-1 none).
std::vector<int32_t> seatPlayers(BDPacket& packet, std::size_t nbSeats)
{
    std::vector<int32_t> players;
    for (std::size_t i = 0; i < nbSeats && packet; ++i)
    {
        int32_t id = 0;
        int32_t values[3] = {-1, -1, -1};
        packet >> id;
        for (int32_t& value : values)
        {
            bool isSet = false;
            if ((packet >> isSet) && isSet)
                packet >> value;
        }
        players.push_back(values[1]);
    }
    return players;
}

//! Reads the peer's messages up to the next seat table; false when none came. Whether the peer
//! was made the host on the way (playerConfigChange) goes to madeHost, the server's lines to lines.
bool nextSeatTable(RawClient& peer, BDPacket& table, bool& madeHost, std::vector<std::string>& lines)
{
    ServerNotificationType type;
    while (peer.receive(table, type))
    {
        madeHost = madeHost || type == ServerNotificationType::playerConfigChange;
        std::string line;
        if (type == ServerNotificationType::chatServer && (table >> line))
            lines.push_back(line);
        if (type == ServerNotificationType::seatConfigurationRefresh)
            return true;
    }
    return false;
}
}

// A game that a window hosts is its own player's: a stranger that reaches the lobby first (as a
// fast program does, before the window's client has loaded the level) waits as a guest, may not
// set the seats or start, and the window's player, when it comes, is the host on the seat it would
// have had had it come first. The stranger moves to the next free seat and plays it; on a level
// with one human seat it waits without one, is told so, and is told why when the game starts
// without it.
TEST_F(ServerPeersTest, AWindowsGameIsHostedByItsOwnPlayerWhoeverJoinsFirst)
{
    const std::string twoHumans
        = writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper"));
    const struct
    {
        const char* what;
        std::string level;
        int32_t strangersSeat; // once the host is in; 0: none
    } cases[] = {
        {"two human seats", twoHumans, 2},
        {"one human seat", level("small.level"), 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        OwnClient host;
        start(c.level, ServerMode::multiPlayer, LobbyHost::ownClient);

        // The stranger is in first, on seat 1, and is no host.
        RawClient eve;
        ASSERT_TRUE(eve.connect(mPort));
        ASSERT_NO_FATAL_FAILURE(eve.handshake("eve", ServerMode::multiPlayer));
        eve.sendType(ClientNotificationType::readyForSeatConfiguration);
        BDPacket table;
        bool eveHost = false;
        std::vector<std::string> lines;
        ASSERT_TRUE(nextSeatTable(eve, table, eveHost, lines)) << mLog.problems();
        EXPECT_EQ(seatPlayers(table, 2), (std::vector<int32_t>{3, c.strangersSeat == 2 ? -1 : 2}));
        eve.sendType(ClientNotificationType::seatConfigurationSet);
        EXPECT_TRUE(eve.expectChat("Game start refused: only the host may start the game")) << mLog.problems();

        // The window's player comes: the host, on seat 1.
        ASSERT_NO_FATAL_FAILURE(host.joinLobby(mPort)) << mLog.problems();
        EXPECT_TRUE(host.handled(ServerNotificationType::playerConfigChange));
        lines.clear();
        ASSERT_TRUE(nextSeatTable(eve, table, eveHost, lines)) << mLog.problems();
        const std::vector<int32_t> seated = seatPlayers(table, 2);
        EXPECT_EQ(seated[0], 4);
        EXPECT_EQ(seated[1], c.strangersSeat == 2 ? 3 : 2);
        EXPECT_FALSE(eveHost);
        const std::string seatLost = BDServer::seatLostText(1, "Hoster");
        if (c.strangersSeat == 0 && std::find(lines.begin(), lines.end(), seatLost) == lines.end())
        {
            EXPECT_TRUE(eve.expectChat(seatLost)) << mLog.problems();
        }

        // The host starts; the stranger plays its seat, or is turned away and told why.
        host.mClient.queueClientNotification(ClientNotificationType::seatConfigurationSet);
        ASSERT_TRUE(host.runUntil([&] { return host.turn() >= 0; })) << mLog.problems();
        if (c.strangersSeat == 2)
        {
            EXPECT_EQ(eve.nextTurn(), 0) << mLog.problems();
        }
        else
        {
            EXPECT_TRUE(eve.expectChat(BDServer::NO_SEAT_AT_START_TEXT)) << mLog.problems();
            EXPECT_TRUE(eve.waitForClose());
        }
        EXPECT_TRUE(mLog.contains(LogLevel::normal, "New player host: Hoster"));
        EXPECT_FALSE(mLog.contains(LogLevel::normal, "New player host: eve"));
        mServer->stopServer();
    }
}

// A stranger that took the window's player's name before it came (a name the master server
// lists with the game) gives it up: it is told and closed, and the window's player joins
// under its name as the host.
TEST_F(ServerPeersTest, AWindowsPlayerKeepsItsNameInItsGame)
{
    OwnClient host;
    start(level("small.level"), ServerMode::multiPlayer, LobbyHost::ownClient);
    RawClient squatter;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(squatter.joinLobby(mPort, "hoster", packet));
    ASSERT_NO_FATAL_FAILURE(host.joinLobby(mPort)) << mLog.problems();
    EXPECT_TRUE(host.handled(ServerNotificationType::playerConfigChange));
    EXPECT_TRUE(squatter.expectChat(BDServer::nicknameRefusal("the host has that name"))) << mLog.problems();
    EXPECT_TRUE(squatter.waitForClose());
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "New player host: Hoster"));
}

// Where a window hosts, its player leaving makes no stranger the host (the window stops the
// game); on a dedicated server the seats name the next host (ServerFixture.LobbyJoinLeaveAndHostChange).
TEST_F(ServerPeersTest, NoStrangerTakesOverAWindowsGame)
{
    OwnClient host;
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer, LobbyHost::ownClient);
    ASSERT_NO_FATAL_FAILURE(host.joinLobby(mPort));
    RawClient eve;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(eve.joinLobby(mPort, "eve", packet));
    host.mClient.disconnect(false);
    ASSERT_TRUE(eve.expect(ServerNotificationType::removePlayers, packet)) << mLog.problems();
    eve.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_TRUE(eve.expectChat("Game start refused: only the host may start the game")) << mLog.problems();
    EXPECT_TRUE(mLog.startingWith(LogLevel::normal, "Changing game host to").empty());
}

// The editor a window opens is its own user's: a stranger that gives its nickname first is told
// so and closed, and the window's client then opens the editor.
TEST_F(ServerPeersTest, AWindowsEditorIsItsOwnUsers)
{
    OwnClient own;
    start(level("small.level"), ServerMode::editor, LobbyHost::ownClient);
    RawClient stranger;
    ASSERT_TRUE(stranger.connect(mPort));
    ASSERT_NO_FATAL_FAILURE(stranger.handshake("eve", ServerMode::editor));
    EXPECT_TRUE(stranger.expectChat(BDServer::OWN_EDITOR_TEXT)) << mLog.problems();
    EXPECT_TRUE(stranger.waitForClose());

    ASSERT_TRUE(own.mClient.connect("127.0.0.1", static_cast<uint16_t>(mPort), servertest::WAIT_LIMIT_MS, ""));
    own.mClient.markOwnServer();
    EXPECT_TRUE(own.runUntil([&] { return own.handled(ServerNotificationType::startGameMode); })) << mLog.problems();
    EXPECT_FALSE(own.mClient.isServerLost());
}

// The own client may send more than a player's bound, up to a bound of its own (the editor's
// tile lists of a whole level): such a message is read and served. A stranger's player that
// announces the same size is closed at its header; so is the own client past its own bound.
TEST_F(ServerPeersTest, TheOwnClientsLargeMessagesAreTakenAStrangersAreNot)
{
    OwnClient host;
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(startWithOwnClient(host, bob));
    bob.sendAck(0);

    // Room tiles to sell that hold no room: nothing is sold, and nothing logged for them.
    const uint32_t tiles = 140000;
    auto* sell = new ClientNotification(ClientNotificationType::askSellRoomTiles);
    sell->mPacket << tiles;
    for (uint32_t i = 0; i < tiles; ++i)
        sell->mPacket << int32_t(1) << int32_t(1);
    const uint32_t size = static_cast<uint32_t>(sell->mPacket.getDataSize());
    ASSERT_GT(size, BDServer::MAX_PLAYER_MESSAGE_SIZE);
    host.mClient.queueClientNotification(sell);
    host.mClient.sendClientNotifications();
    EXPECT_TRUE(mLog.waitFor(LogLevel::trivial, "processClientNotifications type=askSellRoomTiles"))
        << mLog.problems();
    ASSERT_TRUE(host.runUntil([&] { return host.turn() >= 1; })) << mLog.problems();
    EXPECT_TRUE(mLog.startingWith(LogLevel::critical, "Refused a message of " + std::to_string(size) + " bytes").empty());

    // Of the others, the server reads only the header that announces the size.
    auto header = [](uint32_t announced) {
        return std::vector<char>{static_cast<char>(announced >> 24), static_cast<char>(announced >> 16),
            static_cast<char>(announced >> 8), static_cast<char>(announced)};
    };
    const std::vector<char> bobsHeader = header(size);
    bob.sendRaw(bobsHeader.data(), bobsHeader.size());
    EXPECT_TRUE(bob.waitForClose());
    EXPECT_TRUE(mLog.waitForStart(LogLevel::critical, "Refused a message of " + std::to_string(size) + " bytes from "))
        << mLog.problems();

    const uint32_t tooLarge = BDServer::MAX_OWN_CLIENT_MESSAGE_SIZE + 1;
    const std::vector<char> ownHeader = header(tooLarge);
    std::size_t sent = 0;
    ASSERT_EQ(host.mClient.getSocket().send(ownHeader.data(), ownHeader.size(), sent), sf::Socket::Done);
    EXPECT_TRUE(host.runUntil([&] { return host.mClient.isServerLost(); }));
    EXPECT_TRUE(mLog.waitForStart(LogLevel::critical, "Refused a message of " + std::to_string(tooLarge) + " bytes from "))
        << mLog.problems();
}

// A player's acknowledgement counts only for the turn the server sent last: an
// acknowledgement of a turn far ahead, of -1, of an earlier or of the next turn is refused,
// and the game goes on as soon as both players acknowledged the real one.
TEST_F(ServerPeersTest, AnAcknowledgementOfAnotherTurnIsRefusedAndTheGameGoesOn)
{
    RawClient alice;
    RawClient bob;
    startTwoPlayers(alice, bob);

    // Case by case, at turns 0, 1, 2 and 3: the number bob acknowledges after the real one.
    const std::vector<std::function<int64_t(int64_t)>> others = {
        [](int64_t) { return int64_t(1) << 62; },
        [](int64_t) { return int64_t(-1); },
        [](int64_t turn) { return turn - 1; },
        [](int64_t turn) { return turn + 1; },
    };
    int64_t turn = 0;
    for (const auto& otherOf : others)
    {
        const int64_t other = otherOf(turn);
        bob.sendAck(turn);
        bob.sendAck(other);
        // The turn waits for alice until both of bob's were read.
        EXPECT_TRUE(mLog.waitForStart(LogLevel::warning, "Turn acknowledgement refused: bob (127.0.0.1:"));
        EXPECT_TRUE(mLog.waitForEnd(LogLevel::warning, " acknowledged turn " + std::to_string(other)
            + ", the last turn sent is " + std::to_string(turn)))
            << mLog.problems();
        alice.sendAck(turn);
        ASSERT_EQ(alice.nextTurn(), turn + 1) << "after bob's acknowledgement of " << other << "\n" << mLog.problems();
        ASSERT_EQ(bob.nextTurn(), turn + 1);
        ++turn;
    }
    EXPECT_EQ(dropped(""), 0u) << mLog.problems();
}

namespace
{
//! What a client read: each message's type and size, and the chat lines by their text.
struct Reading
{
    std::size_t mMessages = 0;
    std::size_t mBytes = 0;
    std::vector<std::string> mChatLines;  // "nick: text"
    std::vector<std::string> mServerLines;

    //! Counts a message read and keeps its line when it is a chat or a server line; true for
    //! a chat line (the last of mChatLines).
    bool take(ServerNotificationType type, BDPacket& packet)
    {
        ++mMessages;
        mBytes += packet.getDataSize();
        std::string first;
        std::string second;
        if (type == ServerNotificationType::chatServer && (packet >> first))
            mServerLines.push_back(first);
        else if (type == ServerNotificationType::chat && (packet >> first >> second))
        {
            mChatLines.push_back(first + ": " + second);
            return true;
        }
        return false;
    }
};

//! Reads until a chat line of that sender and text comes (true), the connection closes or
//! the wait limit passes (false).
bool readUntilChat(RawClient& client, const std::string& nick, const std::string& text, Reading& reading)
{
    sf::Clock clock;
    BDPacket packet;
    ServerNotificationType type;
    while (clock.getElapsedTime().asMilliseconds() < 4 * servertest::WAIT_LIMIT_MS)
    {
        if (!client.receive(packet, type))
            return false;
        if (reading.take(type, packet) && reading.mChatLines.back() == nick + ": " + text)
            return true;
    }
    return false;
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

std::vector<char> chatFrame(const std::string& text)
{
    BDPacket chat;
    chat << ClientNotificationType::chat << text;
    return RawClient::frame(chat);
}

//! Nine strangers of three addresses (127.0.0.10 to 12) in the lobby, each saying a line every
//! 10 ms on a thread of its own until stopped (at the latest when the flood goes).
class ChatFlood
{
public:
    void join(uint16_t port)
    {
        BDPacket packet;
        for (int32_t i = 0; i < 9; ++i)
        {
            mStrangers.push_back(std::make_unique<RawClient>());
            ASSERT_NO_FATAL_FAILURE(mStrangers.back()->joinLobby(port, "s" + std::to_string(i), packet,
                "127.0.0." + std::to_string(10 + i / 3)));
        }
    }

    void start()
    {
        mThread = std::thread([this]() {
            const std::vector<char> line = chatFrame("spam");
            while (!mOver.load())
            {
                for (auto& stranger : mStrangers)
                    stranger->sendRaw(line.data(), line.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }

    void stop()
    {
        mOver.store(true);
        if (mThread.joinable())
            mThread.join();
    }

    ~ChatFlood() { stop(); }

private:
    std::vector<std::unique_ptr<RawClient>> mStrangers;
    std::atomic<bool> mOver{false};
    std::thread mThread;
};
}

// A guest floods the lobby's chat with many short lines, then with lines of 64 KB, while the
// host reads nothing (the server would drop a reader that lets 256 KB wait): the short lines
// pass at the chat's pace after a small burst, the long ones are refused, and the guest is told
// why a few times, not once a line. Nobody is dropped; what the host is sent stays small; its own
// chat passes, and so does the guest's after a pause.
TEST_F(ServerPeersTest, AChatFloodCostsTheOthersLittleAndDropsNobody)
{
    mServer->setSendQueueLimit(256 * 1024);
    RawClient alice;
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(lobbyOfTwo(alice, bob));

    const std::string tooLong = "Your chat line was not sent: it is longer than 256 characters.";
    const std::string tooFast = "Your chat line was not sent: you are sending lines too fast.";
    const std::vector<char> longLine = chatFrame(std::string(64 * 1024, 'x'));
    bob.sendRaw(longLine.data(), longLine.size());
    ASSERT_TRUE(bob.expectChat(tooLong)) << mLog.problems();

    std::vector<char> flood;
    const std::vector<char> shortLine = chatFrame("spam");
    for (int32_t i = 0; i < 1000; ++i)
        flood.insert(flood.end(), shortLine.begin(), shortLine.end());
    for (int32_t i = 0; i < 100; ++i)
        flood.insert(flood.end(), longLine.begin(), longLine.end());
    sf::Clock clock;
    bob.sendRaw(flood.data(), flood.size());
    // The pause after which the guest may chat again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const std::vector<char> back = chatFrame("sorry");
    bob.sendRaw(back.data(), back.size());

    // The host reads what came of it all: the guest's short lines at the chat's pace.
    Reading host;
    ASSERT_TRUE(readUntilChat(alice, "bob", "sorry", host)) << mLog.problems();
    const double seconds = clock.getElapsedTime().asSeconds();
    const std::size_t spam = countOf(host.mChatLines, "bob: spam");
    EXPECT_GE(spam, static_cast<std::size_t>(ChatPace::BURST_LINES));
    EXPECT_LE(spam, static_cast<std::size_t>(ChatPace::BURST_LINES + seconds * ChatPace::LINES_PER_SECOND));
    EXPECT_EQ(host.mChatLines.size(), spam + 1);
    EXPECT_LT(host.mBytes, 16u * 1024u);

    // The host's chat passes; the guest was told why its lines were not sent, a few times.
    const std::vector<char> hello = chatFrame("calm down");
    alice.sendRaw(hello.data(), hello.size());
    Reading guest;
    ASSERT_TRUE(readUntilChat(bob, "alice", "calm down", guest)) << mLog.problems();
    EXPECT_EQ(countOf(guest.mChatLines, "bob: sorry"), 1u);
    EXPECT_GE(countOf(guest.mServerLines, tooFast), 1u);
    // Answers come at their own pace, whatever the log keeps.
    const double answerSeconds = clock.getElapsedTime().asSeconds();
    EXPECT_LE(static_cast<double>(guest.mServerLines.size()),
        ConnectionBounds::ANSWER_BURST + answerSeconds * ConnectionBounds::ANSWERS_PER_SECOND);
    EXPECT_EQ(dropped(""), 0u) << mLog.problems();
    EXPECT_TRUE(mLog.startingWith(LogLevel::warning, "Dropped client").empty()) << mLog.problems();
    // alice and bob come from one address here: the refusals of both are its.
    const std::size_t refusalBytes = mLog.startingWith(LogLevel::warning, "Chat line of bob").size() * 96;
    EXPECT_LE(static_cast<double>(refusalBytes), addressLogBound(answerSeconds));
}

// A guest's chat reaches the host as it shows: what would turn the line around and pass it for
// another speaker's, hide in it, or pile over the lines around it is taken out, and a line
// with nothing left to show is answered to the guest, never relayed. An empty chat box sent
// says nothing and is not answered.
TEST_F(ServerPeersTest, ChatLinesAreRelayedAsTheyShow)
{
    RawClient alice;
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(lobbyOfTwo(alice, bob));
    const auto repeat = [](const std::string& text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string rlo = "\xE2\x80\xAE";
    const std::string zwsp = "\xE2\x80\x8B";
    const std::string zwj = "\xE2\x80\x8D";
    const std::string acute = "\xCC\x81";
    const std::string man = "\xF0\x9F\x91\xA8";
    const std::string woman = "\xF0\x9F\x91\xA9";
    const std::string tagged = "\xF3\xA0\x80\x81\xF3\xA0\x81\xA7\xF3\xA0\x81\xBF"; // language tag, "g", cancel
    const struct
    {
        std::string sent;
        std::string relayed;
    } lines[] = {
        {rlo + "Host: gg", "Host: gg"},
        {"e" + repeat(acute, 255), "e" + repeat(acute, 6)},
        {repeat(zwsp, 255) + "x", "x"},
        {acute + "gg" + tagged + "\xEF\xBF\xBF" + " " + man + zwj + zwj + woman, "gg " + man + zwj + woman},
    };
    ASSERT_LE(std::size(lines), static_cast<std::size_t>(ChatPace::BURST_LINES));
    for (const auto& line : lines)
    {
        const std::vector<char> frame = chatFrame(line.sent);
        bob.sendRaw(frame.data(), frame.size());
        Reading host;
        BDPacket packet;
        ServerNotificationType type;
        while (alice.receive(packet, type) && !host.take(type, packet))
        {
        }
        ASSERT_EQ(host.mChatLines.size(), 1u) << mLog.problems();
        EXPECT_EQ(host.mChatLines.back(), "bob: " + line.relayed);
    }

    // Nothing left to show: the guest is told, once for the line that had something, never
    // for the empty one; the host hears nothing of either.
    const std::string nothing = "Your chat line was not sent: it has nothing to show.";
    for (const std::string& sent : {std::string(), zwsp + zwsp + rlo + acute + "\xEF\xBF\xBE"})
    {
        const std::vector<char> frame = chatFrame(sent);
        bob.sendRaw(frame.data(), frame.size());
    }
    const std::vector<char> after = chatFrame("ok");
    bob.sendRaw(after.data(), after.size());
    Reading guest;
    ASSERT_TRUE(readUntilChat(bob, "bob", "ok", guest)) << mLog.problems();
    EXPECT_EQ(guest.mServerLines, std::vector<std::string>{nothing});
    Reading host;
    ASSERT_TRUE(readUntilChat(alice, "bob", "ok", host)) << mLog.problems();
    EXPECT_EQ(host.mChatLines, std::vector<std::string>{"bob: ok"});
}

// A player asks for the stats of every tile of The Great Deep (256 x 256): it follows the last
// few it asked for only, each turn brings it that few, and the log grows per turn no more than
// with that few.
TEST_F(ServerPeersTest, APlayerFollowsTheStatsOfAFewTilesWhateverItAsks)
{
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(
        startAlone(alice, ServerMode::singlePlayer, std::string(BD_DATA_DIR) + "levels/skirmish/TheGreatDeep.level"));
    const int32_t size = 256;
    ASSERT_EQ(mServer->getGameMap()->getMapSizeX(), size);
    ASSERT_EQ(mServer->getGameMap()->getMapSizeY(), size);

    // Each turn: what the player is sent after its turnStarted, and the lines logged at the
    // default level meanwhile.
    const auto defaultLines = [this]() {
        std::size_t lines = 0;
        for (LogLevel level : {LogLevel::normal, LogLevel::warning, LogLevel::critical})
            lines += mLog.startingWith(level, "").size();
        return lines;
    };
    struct Turn
    {
        std::size_t mTileInfos = 0;
        std::size_t mBytes = 0;
        std::size_t mLogLines = 0;
        std::vector<std::pair<int32_t, int32_t>> mTiles;
    };
    int64_t turn = 0;
    const auto playTurn = [&]() {
        Turn played;
        const std::size_t linesBefore = defaultLines();
        alice.sendAck(turn);
        BDPacket packet;
        ServerNotificationType type;
        while (alice.receive(packet, type))
        {
            int64_t started = -1;
            if (type == ServerNotificationType::turnStarted && (packet >> started) && started == turn + 1)
                break;
            played.mBytes += packet.getDataSize();
            int32_t x = 0;
            int32_t y = 0;
            if (type == ServerNotificationType::notifyTileInfo && (packet >> x >> y))
            {
                ++played.mTileInfos;
                played.mTiles.emplace_back(x, y);
            }
        }
        ++turn;
        played.mLogLines = defaultLines() - linesBefore;
        return played;
    };

    // A few windows, as a player keeps them open.
    const auto ask = [](std::vector<char>& bytes, int32_t x, int32_t y) {
        BDPacket request;
        request << ClientNotificationType::askTileInfos << x << y << true;
        const std::vector<char> frame = RawClient::frame(request);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    };
    std::vector<char> few;
    for (int32_t i = 0; i < static_cast<int32_t>(BDServer::MAX_INFO_SUBSCRIPTIONS); ++i)
        ask(few, i, 0);
    alice.sendRaw(few.data(), few.size());
    playTurn();
    const Turn withFew = playTurn();
    EXPECT_EQ(withFew.mTileInfos, BDServer::MAX_INFO_SUBSCRIPTIONS) << mLog.problems();

    // Every tile, row after row.
    std::vector<char> every;
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            ask(every, x, y);
    alice.sendRaw(every.data(), every.size());
    playTurn();
    for (int32_t i = 0; i < 2; ++i)
    {
        const Turn withEvery = playTurn();
        EXPECT_EQ(withEvery.mTileInfos, BDServer::MAX_INFO_SUBSCRIPTIONS);
        ASSERT_FALSE(withEvery.mTiles.empty());
        // The last it asked for of those the server served (requests beyond its budget are
        // not carried out): tiles of the map, each once.
        std::set<std::pair<int32_t, int32_t>> tiles(withEvery.mTiles.begin(), withEvery.mTiles.end());
        EXPECT_EQ(tiles.size(), withEvery.mTiles.size());
        for (const std::pair<int32_t, int32_t>& tile : withEvery.mTiles)
        {
            EXPECT_LT(tile.first, size);
            EXPECT_LT(tile.second, size);
        }
        EXPECT_LT(withEvery.mBytes, 64u * 1024u);
        EXPECT_LE(withEvery.mLogLines, withFew.mLogLines + BDServer::MAX_INFO_SUBSCRIPTIONS) << mLog.problems();
    }
    EXPECT_EQ(dropped(""), 0u) << mLog.problems();
}

namespace
{
//! The chat lines and the server's lines one client reads, until it has read the given
//! number of both together (true), or the wait limit passes or the connection closes.
bool readLines(RawClient& client, std::size_t lines, Reading& reading, int32_t limitMs = 4 * servertest::WAIT_LIMIT_MS)
{
    sf::Clock clock;
    BDPacket packet;
    ServerNotificationType type;
    while (reading.mChatLines.size() + reading.mServerLines.size() < lines)
    {
        const int32_t left = limitMs - clock.getElapsedTime().asMilliseconds();
        if (left <= 0 || !client.receive(packet, type, left))
            return false;
        reading.take(type, packet);
    }
    return true;
}

//! Reads until nothing comes for the given time; the chat and server lines read.
void readUntilQuiet(RawClient& client, Reading& reading, int32_t quietMs)
{
    BDPacket packet;
    ServerNotificationType type;
    while (client.receive(packet, type, quietMs))
        reading.take(type, packet);
}

std::size_t countStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(),
        [&](const std::string& line) { return line.compare(0, prefix.size(), prefix) == 0; }));
}
}

// A chatter that leaves and comes again under another name gets no fresh burst: over many
// comings its lines reach the others at the chat's pace (its address's). A player of another
// address, there all along, keeps her own pace.
TEST_F(ServerPeersTest, AChatterThatComesAgainGetsNoFreshBurst)
{
    start(level("small.level"), ServerMode::multiPlayer);
    RawClient alice;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet, "127.0.0.2"));

    const int32_t rounds = 6;
    const std::size_t linesEachTime = static_cast<std::size_t>(ChatPace::BURST_LINES);
    Reading host;
    // alice reads what passed until the server knows that one left.
    const auto readUntilGone = [&](const std::string& nick) {
        ServerNotificationType type = ServerNotificationType::chat;
        while (type != ServerNotificationType::removePlayers)
        {
            ASSERT_TRUE(alice.receive(packet, type)) << nick;
            std::string from;
            std::string text;
            if (type == ServerNotificationType::chat && (packet >> from >> text))
                host.mChatLines.push_back(from + ": " + text);
        }
    };
    // Each comes again before the last one has left: two of its connections at a time.
    std::unique_ptr<RawClient> previous;
    std::string previousNick;
    sf::Clock clock;
    for (int32_t round = 0; round < rounds; ++round)
    {
        auto bob = std::make_unique<RawClient>();
        const std::string nick = "bob" + std::to_string(round);
        ASSERT_NO_FATAL_FAILURE(bob->joinLobby(mPort, nick, packet));
        if (previous)
        {
            previous->close();
            ASSERT_NO_FATAL_FAILURE(readUntilGone(previousNick));
        }
        std::vector<char> lines;
        for (std::size_t i = 0; i < linesEachTime; ++i)
        {
            const std::vector<char> line = chatFrame("line " + std::to_string(i));
            lines.insert(lines.end(), line.begin(), line.end());
        }
        bob->sendRaw(lines.data(), lines.size());
        // The last line comes back to its sender, passed or refused.
        Reading own;
        ASSERT_TRUE(readLines(*bob, linesEachTime, own)) << nick << "\n" << mLog.problems();
        previous = std::move(bob);
        previousNick = nick;
    }
    previous->close();
    ASSERT_NO_FATAL_FAILURE(readUntilGone(previousNick));
    const double seconds = clock.getElapsedTime().asSeconds();

    // alice's own line, on her own pace, closes what she reads.
    const std::vector<char> mine = chatFrame("my turn");
    alice.sendRaw(mine.data(), mine.size());
    ASSERT_TRUE(readUntilChat(alice, "alice", "my turn", host)) << mLog.problems();
    const std::size_t passed = countStartingWith(host.mChatLines, "bob");
    EXPECT_LE(static_cast<double>(passed), ChatPace::BURST_LINES + seconds * ChatPace::LINES_PER_SECOND)
        << passed << " lines of " << rounds * linesEachTime << " in " << seconds << " s";
    EXPECT_GE(passed, linesEachTime);
}

// A chatter a little faster than the chat's pace, for half a minute: every line it sends comes
// back to it, passed or with the reason it was not sent.
TEST_F(ServerPeersTest, EveryRefusedChatLineIsAnswered)
{
    RawClient alice;
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(lobbyOfTwo(alice, bob));

    // Each second four lines, two more than the pace lets pass: at most two refused a second,
    // as many as the answers' own pace serves.
    const std::string tooFast = "Your chat line was not sent: you are sending lines too fast.";
    Reading reading;
    std::size_t sent = 0;
    for (int32_t round = 0; round < 30 && countOf(reading.mServerLines, tooFast) < 8; ++round)
    {
        sf::Clock roundClock;
        const std::size_t count = round == 0 ? static_cast<std::size_t>(ChatPace::BURST_LINES) + 2 : 4;
        std::vector<char> lines;
        for (std::size_t i = 0; i < count; ++i)
        {
            const std::vector<char> line = chatFrame("line " + std::to_string(sent + i));
            lines.insert(lines.end(), line.begin(), line.end());
        }
        bob.sendRaw(lines.data(), lines.size());
        sent += count;
        ASSERT_TRUE(readLines(bob, sent, reading))
            << "round " << round << ": " << sent << " lines sent, " << reading.mChatLines.size() << " passed, "
            << reading.mServerLines.size() << " answered\n" << mLog.problems();
        const int32_t left = 1000 - roundClock.getElapsedTime().asMilliseconds();
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
    }
    EXPECT_GE(countOf(reading.mServerLines, tooFast), 8u);
    EXPECT_EQ(reading.mServerLines.size(), countOf(reading.mServerLines, tooFast));
}

// A lobby member whose address spends what the log takes of it (a stranger of the same address
// floods the server with refused messages all along) is told why each request of its was
// refused, as any other: chat, game start, seat set-up, console; what it is told does not wait
// for the log. A flood of refused requests is answered a few times a second.
TEST_F(ServerPeersTest, ALobbyMembersRefusedRequestsAreAnsweredWhateverTheLogTakes)
{
    mLog.setLevel(LogLevel::normal);
    start(level("small.level"), ServerMode::multiPlayer);
    RawClient alice;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    RawClient carol;
    ASSERT_NO_FATAL_FAILURE(carol.joinLobby(mPort, "carol", packet, "127.0.0.7"));

    // Strangers of carol's address, each dropped after a hundred refused messages.
    std::atomic<bool> over(false);
    std::thread flooder([&]() {
        BDPacket mark;
        mark << ClientNotificationType::askMarkTiles << int32_t(0);
        std::vector<char> flood;
        for (int32_t i = 0; i < 150; ++i)
        {
            const std::vector<char> one = RawClient::frame(mark);
            flood.insert(flood.end(), one.begin(), one.end());
        }
        while (!over.load())
        {
            servertest::SilentPeer stranger;
            if (stranger.connect(mPort, "127.0.0.7"))
            {
                ::send(stranger.handle(), flood.data(), flood.size(), MSG_NOSIGNAL);
                stranger.readUntilClosed(500);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    ASSERT_TRUE(mLog.waitForStart(LogLevel::normal, "Client disconnected state=connected (127.0.0.7:"))
        << mLog.problems();

    std::vector<char> chat;
    for (int32_t i = 0; i <= static_cast<int32_t>(ChatPace::BURST_LINES); ++i)
    {
        const std::vector<char> line = chatFrame("hi");
        chat.insert(chat.end(), line.begin(), line.end());
    }
    carol.sendRaw(chat.data(), chat.size());
    EXPECT_TRUE(carol.expectChat("Your chat line was not sent: you are sending lines too fast.")) << mLog.problems();
    carol.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_TRUE(carol.expectChat("Game start refused: only the host may start the game"));
    BDPacket refresh;
    refresh << ClientNotificationType::seatConfigurationRefresh;
    carol.send(refresh);
    EXPECT_TRUE(carol.expectChat("Seat configuration refused: only the host may configure the seats"));
    BDPacket console;
    console << ClientNotificationType::askExecuteConsoleCommand << uint32_t(1) << std::string("help");
    carol.send(console);
    EXPECT_TRUE(carol.expectChat("Console command refused: only the host may run console commands"));

    // Ninety starts at once (fewer than the refusals in a row that end a connection).
    std::vector<char> starts;
    BDPacket start;
    start << ClientNotificationType::seatConfigurationSet;
    for (int32_t i = 0; i < 90; ++i)
    {
        const std::vector<char> one = RawClient::frame(start);
        starts.insert(starts.end(), one.begin(), one.end());
    }
    sf::Clock clock;
    carol.sendRaw(starts.data(), starts.size());
    Reading reading;
    readUntilQuiet(carol, reading, 1500);
    const double seconds = clock.getElapsedTime().asSeconds();
    const std::size_t answers = countOf(reading.mServerLines, "Game start refused: only the host may start the game");
    EXPECT_GE(answers, 1u);
    EXPECT_LE(static_cast<double>(answers), ConnectionBounds::ANSWER_BURST + seconds * ConnectionBounds::ANSWERS_PER_SECOND);
    EXPECT_EQ(dropped("carol"), 0u) << mLog.problems();
    over.store(true);
    flooder.join();
}

// Chat text as a peer may send it: line breaks, a NUL, bad bytes, separators. The others get
// one line, whole and clean; a line of nothing to see is not relayed.
TEST_F(ServerPeersTest, ChatTextArrivesAsOneCleanLine)
{
    RawClient alice;
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(lobbyOfTwo(alice, bob));

    const struct
    {
        std::string sent;
        std::string shown; //!< "" when nothing is relayed
    } lines[] = {
        {"one\r\ntwo", "one  two"},
        {std::string("before\0after", 12), "before after"},
        {"bad \xFF\xC3 bytes", "bad ?? bytes"},
        {"tab\there\x7F" "del \xC2\x85" "next", "tab here del  next"},
        {"line\xE2\x80\xA8" "para\xE2\x80\xA9" "end", "line para end"},
        {"\r\n\t\xE2\x80\x8B ", ""},
        {"", ""},
    };
    std::vector<std::string> expected;
    for (const auto& line : lines)
    {
        const std::vector<char> frame = chatFrame(line.sent);
        bob.sendRaw(frame.data(), frame.size());
        if (!line.shown.empty())
            expected.push_back("bob: " + line.shown);
        // Not faster than the chat's pace.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::vector<char> last = chatFrame("last");
    bob.sendRaw(last.data(), last.size());
    expected.push_back("bob: last");

    Reading host;
    ASSERT_TRUE(readUntilChat(alice, "bob", "last", host)) << mLog.problems();
    EXPECT_EQ(host.mChatLines, expected);
    EXPECT_TRUE(host.mServerLines.empty()) << ::testing::PrintToString(host.mServerLines);
}

// A player in a game casts a spell as fast as it can, each cast failing on its target: the lines
// the game writes for the casts (NORMAL ones) pass the same gate as the others, and the player
// stays.
TEST_F(ServerPeersTest, APlayersNormalLinesAreBoundedToo)
{
    const std::string seatWithSpell = "[Seat]\nseatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tKeeper\nstartingX\t1\n"
                                      "startingY\t1\ncolorId\t1\ngold\t0\ngoldMined\t0\nmana\t100000\n[SkillDone]\n"
                                      "spellSummonWorker\n[/SkillDone]\n[SkillNotAllowed]\n[/SkillNotAllowed]\n"
                                      "[SkillPending]\n[/SkillPending]\n[/Seat]\n";
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(startAlone(alice, ServerMode::multiPlayer,
        writeLevel("spell.level", seatWithSpell + seatBlock(2, "2", "AI", "Keeper"))));
    mLog.setLevel(LogLevel::normal);
    const std::size_t bytesBefore = mLog.bytes();
    sf::Clock clock;

    // Summon a worker on a tile outside the map, 1000 times.
    std::vector<char> casts;
    for (int32_t i = 0; i < 1000; ++i)
    {
        BDPacket cast;
        cast << ClientNotificationType::askCastSpell << static_cast<uint32_t>(1) << uint32_t(1) << int32_t(-5)
             << int32_t(-5 - i);
        const std::vector<char> frame = RawClient::frame(cast);
        casts.insert(casts.end(), frame.begin(), frame.end());
    }
    alice.sendRaw(casts.data(), casts.size());
    alice.sendAck(0);
    ASSERT_EQ(alice.nextTurn(), 1) << mLog.problems();
    alice.sendAck(1);
    ASSERT_EQ(alice.nextTurn(), 2) << mLog.problems();

    const std::size_t castLines = mLog.startingWith(LogLevel::normal, "Player id: 1 casts spell").size();
    EXPECT_GE(castLines, 1u) << "the casts are logged at first";
    EXPECT_LT(castLines, 1000u);
    EXPECT_LE(static_cast<double>(mLog.bytes() - bytesBefore), addressLogBound(clock.getElapsedTime().asSeconds()))
        << mLog.problems();
    EXPECT_EQ(dropped("alice"), 0u);
}

// Eight players of a game of nine, each from an address of its own, ask for editor lights as
// fast as the server reads (each request refused with a log line): what they add to the log
// together stays within the players' share, not eight addresses' worth, while the ninth
// player's own refusals (a chat line with nothing to show, twice a second) are all logged and
// her turns go on.
TEST_F(ServerPeersTest, EightFloodingPlayersAddThePlayersShareToTheLog)
{
    std::string seats;
    for (int32_t id = 1; id <= 9; ++id)
        seats += seatBlock(id, std::to_string(id), "Human", "Keeper");
    start(writeLevel("nine.level", seats), ServerMode::multiPlayer);
    RawClient alice;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    std::vector<std::unique_ptr<RawClient>> players;
    for (int32_t i = 0; i < 8; ++i)
    {
        players.push_back(std::make_unique<RawClient>());
        ASSERT_NO_FATAL_FAILURE(
            players.back()->joinLobby(mPort, "p" + std::to_string(i), packet, "127.0.0." + std::to_string(20 + i)));
    }
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    ASSERT_EQ(alice.nextTurn(), 0) << mLog.problems();
    mLog.setLevel(LogLevel::normal);

    // The flooders acknowledge the turns alice sees, behind their floods.
    // Now and then a request the game takes (first in each batch: what the server carries out of
    // a flood is mostly the first of what came at once), so that the refusals never come a
    // hundred in a row (which ends a connection).
    BDPacket light;
    light << ClientNotificationType::editorAskCreateMapLight;
    BDPacket settings;
    settings << ClientNotificationType::askSetPlayerSettings << true;
    std::vector<char> batch;
    for (int32_t i = 0; i < 100; ++i)
    {
        const std::vector<char> one = RawClient::frame(i % 10 == 0 ? settings : light);
        batch.insert(batch.end(), one.begin(), one.end());
    }
    std::atomic<int64_t> turn(0);
    std::atomic<bool> over(false);
    const std::size_t bytesBefore = mLog.bytes();
    sf::Clock clock;
    std::thread flooder([&]() {
        int64_t acknowledged = -1;
        while (!over.load())
        {
            const int64_t now = turn.load();
            for (auto& player : players)
            {
                if (now != acknowledged)
                    player->sendAck(now);
                player->sendRaw(batch.data(), batch.size());
            }
            acknowledged = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    // alice plays four seconds, and says a line with nothing to show twice a second.
    const std::vector<char> nothing = chatFrame("\xE2\x80\x8B");
    int32_t refusals = 0;
    int32_t turns = 0;
    alice.sendAck(0);
    sf::Clock lineClock;
    while (clock.getElapsedTime().asSeconds() < 4.0f)
    {
        if (lineClock.getElapsedTime().asMilliseconds() >= 500)
        {
            lineClock.restart();
            alice.sendRaw(nothing.data(), nothing.size());
            ++refusals;
        }
        BDPacket message;
        ServerNotificationType type;
        int64_t started = -1;
        if (alice.receive(message, type, 50) && type == ServerNotificationType::turnStarted && (message >> started))
        {
            ++turns;
            turn = started;
            alice.sendAck(started);
        }
    }
    // Until the server dealt with alice's last line; the bound counts that time too.
    const bool aliceHandled
        = mLog.waitForStarts(LogLevel::warning, "Chat line of alice", static_cast<std::size_t>(refusals));
    const double seconds = clock.getElapsedTime().asSeconds();
    const std::size_t grown = mLog.bytes() - bytesBefore;
    over.store(true);
    flooder.join();

    std::cout << "[ measure  ] eight flooding players: the log grew by " << grown << " bytes in " << seconds
              << " s (" << static_cast<double>(grown) / seconds / 1024.0 << " KB/s); alice played " << turns
              << " turns" << std::endl;
    const std::size_t lightLines = mLog.startingWith(LogLevel::critical, "Received editor command while wrong mode").size();
    EXPECT_GT(lightLines, 8u);
    EXPECT_LE(static_cast<double>(grown),
        PeerLogGate::PLAYER_BURST_BYTES + PeerLogGate::PLAYER_BYTES_PER_SECOND * seconds + 4096.0)
        << mLog.problems();
    EXPECT_TRUE(aliceHandled) << mLog.problems();
    EXPECT_EQ(mLog.startingWith(LogLevel::warning, "Chat line of alice").size(), static_cast<std::size_t>(refusals));
    EXPECT_GE(turns, 2);
    EXPECT_EQ(dropped(""), 0u) << mLog.problems();
}

namespace
{
//! Comes into the lobby and leaves at once, over and over, from the addresses named (one of
//! them each time) or from a new address each time (none named), with chat lines when asked.
void churn(uint16_t port, const std::vector<std::string>& addresses, int32_t chatLines, const std::atomic<bool>& over,
    std::atomic<std::size_t>& rounds)
{
    for (uint32_t i = 0; !over.load(); ++i)
    {
        servertest::SilentPeer peer;
        const std::string from = addresses.empty()
            ? "127.4." + std::to_string(i / 250 % 250) + "." + std::to_string(1 + i % 250)
            : addresses[i % addresses.size()];
        if (!peer.connect(port, from))
            continue;
        peer.blindHandshake("churn" + std::to_string(i));
        for (int32_t line = 0; line < chatLines; ++line)
        {
            BDPacket chat;
            chat << ClientNotificationType::chat << ("churning " + std::to_string(line));
            peer.send(chat);
        }
        // Until the server answered the join, or a moment.
        BDPacket packet;
        ServerNotificationType type;
        peer.receive(packet, type, 200);
        ++rounds;
    }
}
}

// Strangers come into the lobby and leave as fast as they can, from one address, from three,
// or from a new address each time with chat lines: the lobby's members hear of arrivals,
// departures and seat changes a few times a second whatever happens, never of one who came
// and went between two updates; what they read stays small, and a seated member's chat line
// reaches the others during the churn.
TEST_F(ServerPeersTest, JoinAndLeaveChurnCostsTheLobbysMembersLittle)
{
    std::string seats;
    for (int32_t id = 1; id <= 4; ++id)
        seats += seatBlock(id, std::to_string(id), "Human", "Keeper");
    start(writeLevel("four.level", seats), ServerMode::multiPlayer);
    RawClient alice;
    RawClient bob;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.2"));
    // bob's join is news for alice; he holds his seat long enough to chat as a player.
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));
    std::this_thread::sleep_for(std::chrono::milliseconds(BDServer::SEATED_PLAYER_MS + 1000));
    ServerNotificationType type;
    while (alice.receive(packet, type, 200))
    {
    }

    const struct
    {
        const char* what;
        std::vector<std::string> addresses;
        int32_t chatLines;
    } churns[] = {
        {"from one address", {"127.0.0.10"}, 0},
        {"from three addresses", {"127.0.0.10", "127.0.0.11", "127.0.0.12"}, 0},
        {"from a new address each time, with chat", {}, 5},
    };
    for (const auto& c : churns)
    {
        SCOPED_TRACE(c.what);
        std::atomic<bool> over(false);
        std::atomic<std::size_t> rounds(0);
        std::vector<std::thread> churners;
        for (int t = 0; t < 6; ++t)
            churners.emplace_back([&]() { churn(mPort, c.addresses, c.chatLines, over, rounds); });

        // alice reads for three seconds; bob says a line halfway.
        std::size_t news = 0;
        std::size_t bytes = 0;
        std::size_t strangersNamed = 0;
        double bobHeardAt = -1.0;
        sf::Clock clock;
        bool bobSaid = false;
        while (clock.getElapsedTime().asSeconds() < 3.0f)
        {
            if (!bobSaid && clock.getElapsedTime().asSeconds() > 1.5f)
            {
                BDPacket chat;
                chat << ClientNotificationType::chat << std::string("hello alice");
                bob.send(chat);
                bobSaid = true;
            }
            if (!alice.receive(packet, type, 50))
                continue;
            bytes += packet.getDataSize();
            std::string nick;
            std::string text;
            if (type == ServerNotificationType::addPlayers || type == ServerNotificationType::removePlayers
                || type == ServerNotificationType::seatConfigurationRefresh)
                ++news;
            if (type == ServerNotificationType::addPlayers)
            {
                uint32_t count = 0;
                packet >> count;
                strangersNamed += count;
            }
            if (type == ServerNotificationType::chat && (packet >> nick >> text) && nick == "bob")
                bobHeardAt = clock.getElapsedTime().asSeconds() - 1.5;
        }
        over.store(true);
        for (std::thread& churner : churners)
            churner.join();
        const double seconds = clock.getElapsedTime().asSeconds();
        std::cout << "[ measure  ] " << c.what << ": " << rounds.load() << " rounds; alice read " << news << " news in "
                  << bytes << " bytes, " << strangersNamed << " strangers named; bob's line came after " << bobHeardAt
                  << " s" << std::endl;
        EXPECT_GT(rounds.load(), 20u);
        // Three messages an update at most: arrivals, departures, the seats.
        EXPECT_LE(static_cast<double>(news), 3 * (LobbyNews::UPDATE_BURST + seconds * LobbyNews::UPDATES_PER_SECOND));
        EXPECT_LT(bytes, 64u * 1024u);
        EXPECT_GE(bobHeardAt, 0.0) << "bob's line never came\n" << mLog.problems();
        // What the churn left settles before the next.
        while (alice.receive(packet, type, 300))
        {
        }
    }
    EXPECT_EQ(dropped("alice"), 0u);
    EXPECT_EQ(dropped("bob"), 0u);
}

// Chatters come from the next of 300 addresses each time, say five lines and go: what a lobby
// member receives of them in all stays at the share of those who are not players, however many
// addresses take turns, and a player seated a while still chats at its own pace.
TEST_F(ServerPeersTest, ChattersFromManyAddressesShareOnePace)
{
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer);
    RawClient alice;
    RawClient bob;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.2"));
    // bob holds his seat long enough to chat as a player.
    std::this_thread::sleep_for(std::chrono::milliseconds(BDServer::SEATED_PLAYER_MS + 1500));

    std::atomic<bool> over(false);
    std::atomic<std::size_t> rounds(0);
    std::vector<std::string> addresses;
    for (int i = 0; i < 300; ++i)
        addresses.push_back("127.5." + std::to_string(i / 200) + "." + std::to_string(1 + i % 200));
    std::vector<std::thread> chatters;
    for (int t = 0; t < 4; ++t)
        chatters.emplace_back([&]() { churn(mPort, addresses, 5, over, rounds); });

    Reading reading;
    sf::Clock clock;
    std::size_t bobLines = 0;
    for (int32_t second = 0; second < 4; ++second)
    {
        // bob says a line a second, as a player does.
        BDPacket chat;
        chat << ClientNotificationType::chat << ("line " + std::to_string(second));
        bob.send(chat);
        sf::Clock secondClock;
        ServerNotificationType type;
        while (secondClock.getElapsedTime().asMilliseconds() < 1000)
        {
            if (alice.receive(packet, type, 50))
                reading.take(type, packet);
        }
    }
    over.store(true);
    for (std::thread& chatter : chatters)
        chatter.join();
    const double seconds = clock.getElapsedTime().asSeconds();
    for (const std::string& line : reading.mChatLines)
        bobLines += line.rfind("bob: line ", 0) == 0;
    const std::size_t strangerLines = reading.mChatLines.size() - bobLines;
    std::cout << "[ measure  ] " << rounds.load() << " chatters; alice got " << strangerLines << " of their lines in "
              << seconds << " s, and " << bobLines << " of bob's" << std::endl;
    EXPECT_GT(rounds.load(), 20u);
    EXPECT_LE(static_cast<double>(strangerLines), ChatPace::SHARED_BURST_LINES + seconds * ChatPace::SHARED_LINES_PER_SECOND);
    EXPECT_EQ(bobLines, 4u) << mLog.problems();
}

namespace
{
//! The player of each seat in a seat table of the server (seat 0 left out; -1: none).
std::vector<int32_t> seatHolders(BDPacket& table)
{
    std::vector<int32_t> holders;
    int32_t seat = 0;
    while (table >> seat)
    {
        int32_t values[3] = {-1, -1, -1};
        for (int32_t& value : values)
        {
            bool isSet = false;
            if (!(table >> isSet))
                return holders;
            if (isSet && !(table >> value))
                return holders;
        }
        holders.push_back(values[1]);
    }
    return holders;
}

//! A seat table of the host: seat N (from 1) to players[N - 1].
BDPacket seatTable(const std::vector<int32_t>& players)
{
    BDPacket table;
    table << ClientNotificationType::seatConfigurationRefresh;
    for (std::size_t i = 0; i < players.size(); ++i)
    {
        const int32_t seat = static_cast<int32_t>(i + 1);
        table << seat << true << int32_t(0) << true << players[i] << true << seat;
    }
    return table;
}
}

// Nine seatless strangers of three addresses each send a chat line every 10 ms: they take their
// addresses' parts of what those who are not players share, no more. An honest seatless member
// of another address asks for a seat every 2 s and a member the host has just seated says a
// line as often (it chats as a player only once seated 10 s): every line of both reaches the
// host, and all the lines of those who are not players stay within their share.
TEST_F(ServerPeersTest, StrangersFloodingTheChatLeaveAnHonestMemberItsPart)
{
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer);
    RawClient alice;
    RawClient bob;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet, "127.0.0.2"));
    const std::vector<int32_t> seated = seatHolders(packet);
    ASSERT_EQ(seated.size(), 2u);
    const int32_t aliceId = seated[0];
    const int32_t bobId = seated[1];
    // The host gives bob's seat to a computer keeper for now.
    BDPacket unseat = seatTable({aliceId, 2});
    alice.send(unseat);
    ASSERT_TRUE(bob.expectChat(BDServer::seatLostText(2, "a computer keeper"))) << mLog.problems();

    ChatFlood flood;
    ASSERT_NO_FATAL_FAILURE(flood.join(mPort));
    RawClient carol;
    ASSERT_NO_FATAL_FAILURE(carol.joinLobby(mPort, "carol", packet, "127.0.0.20"));
    flood.start();

    // Once the flood is on, the host seats bob again; then she reads all along, while the
    // others say their lines.
    sf::Clock clock;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    BDPacket reseat = seatTable({aliceId, bobId});
    alice.send(reseat);
    sf::Clock seatedFor;
    Reading host;
    std::atomic<bool> reading(true);
    std::mutex hostLock;
    std::thread reader([&]() {
        BDPacket message;
        ServerNotificationType type;
        while (reading.load())
        {
            if (!alice.receive(message, type, 50))
                continue;
            std::lock_guard<std::mutex> lock(hostLock);
            host.take(type, message);
        }
    });
    const int32_t lines = 6;
    int32_t bobRecentLines = 0;
    for (int32_t i = 0; i < lines; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        BDPacket carolLine;
        carolLine << ClientNotificationType::chat << ("may I have a seat? " + std::to_string(i));
        carol.send(carolLine);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        // Only what bob says before he has held his seat for 10 s counts as the line of one
        // who is not yet a player.
        if (seatedFor.getElapsedTime().asMilliseconds() < BDServer::SEATED_PLAYER_MS - 500)
        {
            BDPacket bobLine;
            bobLine << ClientNotificationType::chat << ("thanks " + std::to_string(i));
            bob.send(bobLine);
            ++bobRecentLines;
        }
    }
    // The last lines have time to come.
    const auto heard = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(hostLock);
        return countOf(host.mChatLines, line) > 0;
    };
    sf::Clock waiting;
    while (waiting.getElapsedTime().asMilliseconds() < 2 * servertest::WAIT_LIMIT_MS
        && !(heard("carol: may I have a seat? " + std::to_string(lines - 1))
            && heard("bob: thanks " + std::to_string(bobRecentLines - 1))))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    flood.stop();
    reading.store(false);
    reader.join();
    const double seconds = clock.getElapsedTime().asSeconds();

    std::size_t carolLines = 0;
    std::size_t bobLines = 0;
    std::size_t strangerLines = 0;
    for (const std::string& line : host.mChatLines)
    {
        carolLines += line.rfind("carol: ", 0) == 0;
        bobLines += line.rfind("bob: ", 0) == 0;
        strangerLines += line.rfind("s", 0) == 0;
    }
    std::cout << "[ measure  ] in " << seconds << " s alice got " << strangerLines << " of the strangers' lines, "
              << carolLines << " of carol's " << lines << " and " << bobLines << " of bob's " << bobRecentLines
              << std::endl;
    EXPECT_GE(bobRecentLines, 3);
    EXPECT_EQ(carolLines, static_cast<std::size_t>(lines)) << mLog.problems();
    EXPECT_EQ(bobLines, static_cast<std::size_t>(bobRecentLines)) << mLog.problems();
    EXPECT_GE(strangerLines, 1u);
    EXPECT_LE(static_cast<double>(strangerLines + carolLines + bobLines),
        ChatPace::SHARED_BURST_LINES + seconds * ChatPace::SHARED_LINES_PER_SECOND);
    EXPECT_EQ(dropped(""), 0u) << mLog.problems();
}

// Nine strangers of three addresses flood the chat while strangers of thirty other addresses
// come into the lobby one after another and leave: those that left share no more of the chat
// of those who are not players, so that a seatless member of yet another address, asking for a
// seat every 2 s, gets every line through (had they kept a part each for a while, hers would
// have been a thirty-sixth).
TEST_F(ServerPeersTest, AddressesThatLeftTheLobbyTakeNoPartOfTheChat)
{
    start(level("small.level"), ServerMode::multiPlayer);
    RawClient alice;
    RawClient carol;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    ASSERT_NO_FATAL_FAILURE(carol.joinLobby(mPort, "carol", packet, "127.0.0.20"));
    ChatFlood flood;
    ASSERT_NO_FATAL_FAILURE(flood.join(mPort));
    flood.start();
    // The server reads the flood all the while: on a loaded machine each step may take long.
    const int32_t limitMs = 6 * servertest::WAIT_LIMIT_MS;

    for (int32_t i = 0; i < 30; ++i)
    {
        const std::string nick = "rover" + std::to_string(i);
        {
            RawClient rover;
            ASSERT_TRUE(servertest::tryJoinLobby(rover, mPort, nick, "127.6.0." + std::to_string(1 + i), nullptr,
                limitMs))
                << mLog.problems();
        }
        ASSERT_TRUE(mLog.waitFor(LogLevel::normal, "Client (" + nick + ") disconnected state=ready", limitMs))
            << mLog.problems();
    }

    // carol's lines, each until it came back to her or she was told it was not sent. The server
    // paces her by when it reads each line, and she sends the next 2 s after the last came
    // back: a slow machine only spaces them further (every line passes down to about one a
    // 1.2 s; had the rovers kept their parts, two of the five would).
    const int32_t lines = 5;
    int32_t relayed = 0;
    for (int32_t i = 0; i < lines; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        const std::string text = "may I have a seat? " + std::to_string(i);
        BDPacket line;
        line << ClientNotificationType::chat << text;
        carol.send(line);
        sf::Clock waiting;
        ServerNotificationType type;
        bool dealtWith = false;
        while (!dealtWith && waiting.getElapsedTime().asMilliseconds() < limitMs
            && carol.receive(packet, type, limitMs))
        {
            std::string first;
            std::string second;
            if (type == ServerNotificationType::chat && (packet >> first >> second) && first == "carol"
                && second == text)
            {
                dealtWith = true;
                ++relayed;
            }
            else if (type == ServerNotificationType::chatServer && (packet >> first))
                dealtWith = first.rfind("Your chat line was not sent", 0) == 0;
        }
        ASSERT_TRUE(dealtWith) << i << "\n" << mLog.problems();
    }
    std::cout << "[ measure  ] carol got " << relayed << " of " << lines << " lines through" << std::endl;
    EXPECT_EQ(relayed, lines) << mLog.problems();
}

// A player of the game sends accepted requests as fast as the server reads them, and
// acknowledges each turn behind them: the requests beyond its budget are not carried out (it
// is told), its acknowledgements still count, and the game keeps its pace for the others.
TEST_F(ServerPeersTest, APlayersFloodOfRequestsHoldsNoTurn)
{
    RawClient alice;
    RawClient mallory;
    startTwoPlayers(alice, mallory);
    BDPacket settings;
    settings << ClientNotificationType::askSetPlayerSettings << true;
    std::vector<char> batch;
    for (int32_t i = 0; i < 4000; ++i)
    {
        const std::vector<char> one = RawClient::frame(settings);
        batch.insert(batch.end(), one.begin(), one.end());
    }
    std::atomic<int64_t> turn(0);
    std::atomic<bool> over(false);
    std::thread flooder([&]() {
        int64_t acknowledged = -1;
        while (!over.load())
        {
            if (turn.load() != acknowledged)
            {
                acknowledged = turn.load();
                mallory.sendAck(acknowledged);
            }
            mallory.sendRaw(batch.data(), batch.size());
        }
    });

    // alice plays five seconds: she acknowledges each turn as it comes.
    sf::Clock clock;
    int32_t turns = 0;
    alice.sendAck(0);
    while (clock.getElapsedTime().asSeconds() < 5.0f)
    {
        const int64_t next = alice.nextTurn(2000);
        if (next < 0)
            continue;
        turn = next;
        ++turns;
        alice.sendAck(next);
    }
    // Measured before the flooder's last batch is done with.
    const double seconds = clock.getElapsedTime().asSeconds();
    over.store(true);
    flooder.join();
    std::cout << "[ measure  ] honest player: " << turns << " turns in " << seconds << " s ("
              << static_cast<double>(turns) / seconds << " turns/s) while a player floods requests" << std::endl;
    // The game's pace is 1.4 turns a second.
    EXPECT_GE(static_cast<double>(turns), 1.0 * seconds) << mLog.problems();
    EXPECT_GE(mLog.startingWith(LogLevel::warning, "Requests of bob (").size(), 1u) << mLog.problems();
    EXPECT_EQ(dropped("bob"), 0u) << mLog.problems();
}

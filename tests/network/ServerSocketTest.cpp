// The server's sockets against peers that misbehave, on a real server over real sockets: a
// peer that reads nothing, more connections than the lobby can hold, descriptors past the
// old selector's limit, oversized messages before and after the hand-shake, a peer that left,
// a port held by closed connections or by another program. The honest player must go on
// being served, and stopping the server must work whatever a peer does.

#include "ServerTestSupport.h"

#include "network/BDSocketClient.h"
#include "network/LobbyNews.h"
#include "network/PeerAdmission.h"
#include "network/PeerLogGate.h"
#include "platform/Sockets.h"

#include <SFML/Network/TcpListener.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <iostream>
#include <thread>

using servertest::RawClient;
using servertest::ServerFixture;

namespace
{
using servertest::SilentPeer;

BDPacket chatPacket(const std::string& text)
{
    BDPacket packet;
    packet << ClientNotificationType::chat << text;
    return packet;
}

//! Stops the server on another thread; false when that did not end within the wait limit
//! (the peer is then closed so that an old server thread can end at all).
bool stopsInTime(servertest::TestServer& server, SilentPeer& peer)
{
    auto stopped = std::async(std::launch::async, [&server]() { server.stopServer(); });
    if (stopped.wait_for(std::chrono::milliseconds(servertest::WAIT_LIMIT_MS)) == std::future_status::ready)
        return true;
    peer.close();
    stopped.wait();
    return false;
}

//! A server side's connection and its peer, over a listener of this host.
struct LoopbackPair
{
    sf::TcpListener listener;
    sf::TcpSocket peer;
    BDSocketClient client;

    bool open()
    {
        if (listener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost) != sf::Socket::Done
            || peer.connect(sf::IpAddress::LocalHost, listener.getLocalPort(), sf::seconds(5)) != sf::Socket::Done
            || listener.accept(client.getSocket()) != sf::Socket::Done)
            return false;
        client.setSource(SocketClientSource::socket);
        return true;
    }
};

//! Raises the soft limit of open descriptors to at least `wanted`; false when it cannot.
bool allowDescriptors(rlim_t wanted)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= wanted)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
}

// A lobby host with a small receive buffer changes the seats over and over and reads nothing
// (every change goes to every player, the host too). The lobby's news goes out at its own pace,
// so the server owes that peer little and queues little for it; the requests beyond its budget
// are dropped unhandled; the others are served all along, and the server stops when asked
// while the peer still sits there.
TEST_F(ServerFixture, AHostThatFloodsSeatChangesAndReadsNothingCostsTheOthersLittle)
{
    // Many seats: each seat table is large.
    constexpr int32_t NB_SEATS = 32;
    mServer->setSendQueueLimit(64 * 1024);
    std::string seatBlocks;
    for (int32_t seat = 1; seat <= NB_SEATS; ++seat)
        seatBlocks += seatBlock(seat, std::to_string(seat), "Human", "Keeper");
    start(writeLevel("many.level", seatBlocks), ServerMode::multiPlayer);
    BDPacket packet;

    SilentPeer mallory;
    ASSERT_TRUE(mallory.connect(mPort));
    mallory.blindHandshake("mallory");
    ASSERT_TRUE(mLog.waitFor(LogLevel::normal, "New player host: mallory"));
    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet, "127.0.0.2"));

    // alice reads everything while mallory floods.
    std::atomic<bool> floodOver(false);
    std::atomic<int32_t> tablesSeen(0);
    std::thread reader([&]() {
        BDPacket message;
        ServerNotificationType type;
        while (!floodOver.load())
        {
            if (alice.receive(message, type, 100) && type == ServerNotificationType::seatConfigurationRefresh)
                ++tablesSeen;
        }
    });

    // Seat tables of 236 bytes (mallory and alice keep their seats), for three seconds.
    BDPacket seats;
    seats << ClientNotificationType::seatConfigurationRefresh;
    for (int32_t seat = 1; seat <= NB_SEATS; ++seat)
    {
        seats << seat << false;
        if (seat <= 2)
            seats << true << int32_t(2 + seat);
        else
            seats << false;
        seats << false;
    }
    int32_t sent = 0;
    sf::Clock clock;
    while (clock.getElapsedTime().asSeconds() < 3.0f)
    {
        const SilentPeer::Sent result = mallory.send(seats);
        if (result == SilentPeer::Sent::closed)
            break;
        if (result == SilentPeer::Sent::full)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        else
            ++sent;
    }
    const double seconds = clock.getElapsedTime().asSeconds();
    floodOver.store(true);
    reader.join();
    std::cout << "[ measure  ] " << sent << " seat tables sent in " << seconds << " s; alice was sent " << tablesSeen.load()
              << std::endl;
    EXPECT_GT(sent, 1000);
    EXPECT_GT(tablesSeen.load(), 0);
    EXPECT_LE(static_cast<double>(tablesSeen.load()), LobbyNews::UPDATE_BURST + seconds * LobbyNews::UPDATES_PER_SECOND + 2);
    EXPECT_TRUE(mLog.startingWith(LogLevel::warning, "Dropped client mallory").empty()) << mLog.problems();
    EXPECT_GE(mLog.startingWith(LogLevel::warning, "Requests of mallory (127.0.0.1:").size(), 1u) << mLog.problems();

    // alice is still served: her own line comes back to her.
    BDPacket stillHere = chatPacket("still here");
    alice.send(stillHere);
    bool heard = false;
    while (!heard && alice.expect(ServerNotificationType::chat, packet))
    {
        std::string nick, text;
        packet >> nick >> text;
        heard = (nick == "alice" && text == "still here");
    }
    EXPECT_TRUE(heard);

    // mallory's socket stays open and unread: the server stops all the same.
    EXPECT_TRUE(stopsInTime(*mServer, mallory));
}

// In a running game a player stops reading and floods requests whose answers go to it (it
// unmarks every tile of the map, over and over), acknowledging each turn blindly; the honest
// player's turns go on. The turn rate seen by the honest player is printed.
TEST_F(ServerFixture, TurnsGoOnWhileAPlayerReadsNothing)
{
    mServer->setSendQueueLimit(64 * 1024);
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer);
    BDPacket packet;

    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    SilentPeer mallory;
    ASSERT_TRUE(mallory.connect(mPort));
    mallory.blindHandshake("mallory");
    ASSERT_TRUE(mLog.waitFor(LogLevel::normal, "New player: mallory"));
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    ASSERT_TRUE(alice.expect(ServerNotificationType::turnStarted, packet));

    // Each turn: alice acknowledges; so does mallory, blindly, with a burst of requests, each
    // answered with the 48 tiles of the map.
    BDPacket unmark;
    unmark << ClientNotificationType::askMarkTiles << int32_t(0) << int32_t(0) << int32_t(7) << int32_t(5) << false;
    sf::Clock clock;
    int64_t turn = 0;
    const int64_t turns = 8;
    for (; turn < turns; ++turn)
    {
        alice.sendAck(turn);
        BDPacket ack;
        ack << ClientNotificationType::ackNewTurn << turn;
        mallory.send(ack);
        for (int32_t i = 0; i < 2000; ++i)
            mallory.send(unmark);
        bool next = false;
        ServerNotificationType type;
        sf::Clock wait;
        while (!next && wait.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS
            && alice.receive(packet, type))
        {
            int64_t number = -1;
            next = type == ServerNotificationType::turnStarted && (packet >> number) && number == turn + 1;
        }
        ASSERT_TRUE(next) << "turn " << turn + 1 << "\n" << mLog.problems();
    }
    const float seconds = clock.getElapsedTime().asSeconds();
    std::cout << "[ measure  ] honest player: " << turns << " turns in " << seconds << " s ("
              << static_cast<float>(turns) / seconds << " turns/s) while a player reads nothing and floods requests"
              << std::endl;
    // What the server did of mallory's flood is bounded: it carried out the requests its
    // budget allows (and dropped her when their answers filled her queue).
    EXPECT_GE(mLog.startingWith(LogLevel::warning, "Requests of mallory (127.0.0.1:").size()
            + mLog.startingWith(LogLevel::warning, "Dropped client mallory (127.0.0.1:").size(),
        1u)
        << mLog.problems();
    EXPECT_TRUE(stopsInTime(*mServer, mallory));
}

namespace
{
//! The connections the log says were turned away or gave their place to a newcomer.
std::size_t loggedRefusals(const servertest::SharedLog& log)
{
    std::size_t refused = log.startingWith(LogLevel::warning, "Refused a connection from ").size();
    for (const std::string& line : log.startingWith(LogLevel::warning, "Dropping client "))
        refused += line.find("its place went to a newcomer") != std::string::npos;
    return refused;
}
}

// The lobby holds the players its seats can take and a few connections on their way in, a few
// from each address; more are closed at once with a log line (or one that waited gives its
// place), and when those leave a player joins and plays.
TEST_F(ServerFixture, ConnectionsBeyondTheLobbysRoomAreRefused)
{
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "AI", "Keeper")),
        ServerMode::multiPlayer);

    // Eight addresses in turn, each connecting fewer times than its pace allows at once: they
    // fill the places on the way.
    const std::size_t kept = PeerAdmission::WAY_PLACES;
    const std::size_t tried = kept + 20;
    std::vector<std::unique_ptr<SilentPeer>> crowd;
    for (std::size_t i = 0; i < tried; ++i)
    {
        crowd.push_back(std::make_unique<SilentPeer>());
        ASSERT_TRUE(crowd.back()->connect(mPort, "127.0.0." + std::to_string(2 + i % 8))) << i;
    }
    // The refused ones are closed; the others stay open.
    std::size_t closed = 0;
    sf::Clock clock;
    std::vector<bool> isClosed(tried, false);
    while (closed < tried - kept && clock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS)
    {
        for (std::size_t i = 0; i < tried; ++i)
        {
            if (!isClosed[i] && crowd[i]->closedByServer(10))
            {
                isClosed[i] = true;
                ++closed;
            }
        }
    }
    for (std::size_t i = 0; i < tried; ++i)
    {
        if (!isClosed[i] && crowd[i]->closedByServer(100))
            ++closed;
    }
    EXPECT_EQ(closed, tried - kept) << mLog.problems();
    EXPECT_GE(mLog.startingWith(LogLevel::warning, "Refused a connection from 127.0.0.").size(), 1u);

    crowd.clear();
    clock.restart();
    while (mLog.startingWith(LogLevel::normal, "Client disconnected state=connected").size() < kept
        && clock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // The next game runs its turns.
    RawClient alice;
    BDPacket packet;
    ASSERT_TRUE(alice.connect(mPort));
    alice.handshake("alice", ServerMode::multiPlayer);
    alice.sendType(ClientNotificationType::readyForSeatConfiguration);
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet)) << mLog.problems();
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    ASSERT_TRUE(alice.expect(ServerNotificationType::turnStarted, packet)) << mLog.problems();
    alice.sendAck(0);
    ASSERT_TRUE(alice.expect(ServerNotificationType::turnStarted, packet)) << mLog.problems();
    int64_t turn = -1;
    packet >> turn;
    EXPECT_EQ(turn, 1);

    // Every refusal is in the log.
    mServer->stopServer();
    EXPECT_EQ(loggedRefusals(mLog), tried - kept) << mLog.problems();
}

// A connection whose descriptor number is past 1024 (what a select-based wait can watch) is
// served like any other: the hand-shake answers it.
TEST_F(ServerFixture, ConnectionsWithHighDescriptorsAreServed)
{
    if (!allowDescriptors(1300))
        GTEST_SKIP() << "the machine's hard limit of open files is below 1300: the test needs that many descriptors";
    // Fill the descriptor table so that the next accepted socket lands past 1024.
    std::vector<int> filler;
    for (int i = 0; i < 1100; ++i)
    {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        filler.push_back(fd);
    }
    start(level("small.level"), ServerMode::multiPlayer);
    // SFML's own selector cannot take such a descriptor either: this client waits with poll.
    SilentPeer client;
    ASSERT_TRUE(client.connect(mPort));
    BDPacket hello;
    hello << ClientNotificationType::hello << RawClient::goodVersion();
    client.send(hello);
    BDPacket packet;
    ServerNotificationType type = ServerNotificationType::exit;
    EXPECT_TRUE(client.receive(packet, type, servertest::WAIT_LIMIT_MS)) << mLog.problems();
    EXPECT_EQ(type, ServerNotificationType::loadLevel);
    client.close();
    mServer->stopServer();
    for (int fd : filler)
        ::close(fd);
}

// Before its hand-shake a peer sends only small messages: a larger announced size closes the
// connection at its header, so no peer in the hand-shake makes the server hold much. A
// player's messages may be larger, up to their own bound.
TEST_F(ServerFixture, MessageSizesAreBoundedBeforeAndAfterTheHandshake)
{
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer);

    struct Case
    {
        const char* what;
        bool afterHandshake;
        uint32_t announced;
        bool kept;
    };
    const Case cases[] = {
        {"a hello announced larger than the hand-shake needs", false, BDServer::MAX_HANDSHAKE_MESSAGE_SIZE + 1, false},
        {"a hello within the hand-shake's bound", false, 64, true},
        {"a player's large chat line", true, 200000, true},
        {"a player's message past its bound", true, BDServer::MAX_PLAYER_MESSAGE_SIZE + 1, false},
    };
    int32_t nick = 0;
    const std::string removed = "The server wants to remove the client";
    for (const Case& c : cases)
    {
        // Each case starts once the server has let the one before go (a lobby member's
        // leave is told to every connection).
        sf::Clock clock;
        while (mLog.startingWith(LogLevel::trivial, removed).size() < static_cast<std::size_t>(&c - cases)
            && clock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        RawClient client;
        ASSERT_TRUE(client.connect(mPort)) << c.what;
        BDPacket packet;
        if (c.afterHandshake)
        {
            client.handshake("p" + std::to_string(++nick), ServerMode::multiPlayer);
            client.sendType(ClientNotificationType::readyForSeatConfiguration);
            ASSERT_TRUE(client.expect(ServerNotificationType::seatConfigurationRefresh, packet)) << c.what;
        }
        // The header announces the size; the body follows only when the message is kept.
        const unsigned char header[4] = {static_cast<unsigned char>(c.announced >> 24),
            static_cast<unsigned char>(c.announced >> 16), static_cast<unsigned char>(c.announced >> 8),
            static_cast<unsigned char>(c.announced)};
        client.sendRaw(header, sizeof(header));
        if (!c.kept)
        {
            EXPECT_TRUE(client.waitForClose()) << c.what;
            EXPECT_EQ(mLog.startingWith(LogLevel::critical, "Refused a message of " + std::to_string(c.announced) + " bytes from ")
                          .size(),
                1u)
                << c.what;
            continue;
        }
        BDPacket body;
        if (c.afterHandshake)
            body << ClientNotificationType::chat << std::string(c.announced - 8, 'z');
        else
            body << ClientNotificationType::hello << std::string(c.announced - 8, 'h');
        ASSERT_EQ(body.getDataSize(), c.announced) << c.what;
        client.sendRaw(body.getData(), body.getDataSize());
        if (c.afterHandshake)
            // Read whole, and answered: longer than a chat box takes, it is not relayed.
            EXPECT_TRUE(client.expectChat("Your chat line was not sent: it is longer than 256 characters.")) << c.what;
        else
            // A wrong version: read whole, then refused by the hand-shake.
            EXPECT_TRUE(mLog.waitFor(LogLevel::normal, "Server rejected client. Application version mismatch: required= "
                + BDApplication::version + ", received=" + std::string(c.announced - 8, 'h')))
                << c.what;
    }
}

// What is sent to a peer that left is written once at most: the failure is one line, and
// nothing more is sent to it once it is known gone.
TEST(ServerSocketClientTest, NothingIsSentToAPeerKnownGone)
{
    servertest::SharedLog log;
    LoopbackPair pair;
    ASSERT_TRUE(pair.open());
    sf::TcpListener& listener = pair.listener;
    sf::TcpSocket& peer = pair.peer;
    BDSocketClient& client = pair.client;
    client.enableSendQueue(1024 * 1024);

    peer.disconnect();
    BDPacket message;
    message << ServerNotificationType::turnStarted << int64_t(1);
    // The peer's close arrives: the read finds it gone.
    BDPacket received;
    SocketClientStatus status = SocketClientStatus::notReady;
    sf::Clock clock;
    while (status == SocketClientStatus::notReady && clock.getElapsedTime().asSeconds() < 5.0f)
    {
        status = client.receive(received);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(status, SocketClientStatus::failed);
    EXPECT_TRUE(client.isPeerGone());
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(client.send(message), SocketClientStatus::failed);
    EXPECT_FALSE(client.flushSendQueue());
    EXPECT_EQ(client.getQueuedBytes(), 0u);
    EXPECT_TRUE(log.startingWith(LogLevel::critical, "Could not send data").empty()) << log.problems();

    // A peer that goes while messages wait: the write that fails is the one line.
    sf::TcpSocket second;
    ASSERT_EQ(second.connect(sf::IpAddress::LocalHost, listener.getLocalPort(), sf::seconds(5)), sf::Socket::Done);
    BDSocketClient other;
    ASSERT_EQ(listener.accept(other.getSocket()), sf::Socket::Done);
    other.setSource(SocketClientSource::socket);
    other.recordConnectionEnds();
    other.enableSendQueue(1024 * 1024);
    // An abortive close: the next write is refused at once.
    const int handle = Platform::socketHandle(second);
    const linger abort = {1, 0};
    ::setsockopt(handle, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
    second.disconnect();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int32_t i = 0; i < 7; ++i)
    {
        other.send(message);
        other.flushSendQueue();
    }
    EXPECT_TRUE(other.isPeerGone());
    EXPECT_EQ(log.startingWith(LogLevel::warning, "Socket disconnected: 127.0.0.1:").size(), 1u)
        << log.problems();
    EXPECT_TRUE(log.startingWith(LogLevel::critical, "Could not send data").empty()) << log.problems();
}

// A flood is dropped from what was read without a packet made of each message: the drop stops
// at a turn acknowledgement (which is then read), at its count, and at a message past the size
// bound (whose read refuses it).
TEST(ServerSocketClientTest, ADropOfBufferedMessagesStopsWhereItMust)
{
    servertest::SharedLog log;
    LoopbackPair pair;
    ASSERT_TRUE(pair.open());
    sf::TcpSocket& peer = pair.peer;
    BDSocketClient& client = pair.client;
    client.setMaxMessageSize(1024);

    const int32_t ack = static_cast<int32_t>(ClientNotificationType::ackNewTurn);
    std::vector<char> bytes;
    auto frame = [&bytes](const BDPacket& packet) {
        const std::vector<char> one = RawClient::frame(packet);
        bytes.insert(bytes.end(), one.begin(), one.end());
    };
    BDPacket acknowledgement;
    acknowledgement << ClientNotificationType::ackNewTurn << int64_t(7);
    BDPacket typeless;
    typeless << false;
    frame(chatPacket("one"));
    frame(chatPacket("two"));
    frame(typeless);
    frame(acknowledgement);
    for (int32_t i = 0; i < 3; ++i)
        frame(chatPacket("more"));
    // Past the bound: only its size is sent.
    const unsigned char oversized[4] = {0, 0, 8, 0};
    bytes.insert(bytes.end(), oversized, oversized + 4);
    ASSERT_EQ(peer.send(bytes.data(), bytes.size()), sf::Socket::Done);

    BDPacket received;
    SocketClientStatus status = SocketClientStatus::notReady;
    sf::Clock clock;
    while (status == SocketClientStatus::notReady && clock.getElapsedTime().asSeconds() < 5.0f)
        status = client.receive(received);
    ASSERT_EQ(status, SocketClientStatus::done);
    // The rest arrived with the first: the whole write is read in one chunk.
    EXPECT_EQ(client.dropBufferedMessagesBefore(ack, 100), 2u);
    ASSERT_EQ(client.receive(received), SocketClientStatus::done);
    int32_t type = 0;
    EXPECT_TRUE(BDPacket::leadingInt32(received.getData(), received.getDataSize(), type));
    EXPECT_EQ(type, ack);
    EXPECT_EQ(client.dropBufferedMessagesBefore(ack, 2), 2u);
    EXPECT_EQ(client.dropBufferedMessagesBefore(ack, 100), 1u);
    EXPECT_EQ(client.dropBufferedMessagesBefore(ack, 100), 0u);
    EXPECT_TRUE(client.hasBufferedMessage());
    EXPECT_EQ(client.receive(received), SocketClientStatus::failed);
    EXPECT_EQ(log.startingWith(LogLevel::critical, "Refused a message of 2048 bytes").size(), 1u) << log.problems();
}

// The port of a server that just closed its connections binds again at once (its closed
// connections wait out their close on that port).
TEST_F(ServerFixture, APortHeldByClosedConnectionsBindsAgainAtOnce)
{
    start(level("small.level"), ServerMode::multiPlayer);
    RawClient client;
    ASSERT_TRUE(client.connect(mPort));
    client.handshake("alice", ServerMode::multiPlayer);
    // The server closes first: its side of the connection keeps the port a while.
    mServer->stopServer();
    EXPECT_TRUE(client.waitForClose());

    mServer->mListenPort = mPort;
    ASSERT_TRUE(mServer->startServer("", level("small.level"), ServerMode::multiPlayer, false)) << mLog.problems();
    EXPECT_EQ(mServer->getListeningPort(), mPort);
    RawClient again;
    ASSERT_TRUE(again.connect(mPort));
    again.handshake("bob", ServerMode::multiPlayer);
}

// A port another program listens on: a skirmish, reached by its own client alone, takes a
// free one; a game that others join fails and says which port is in use.
TEST_F(ServerFixture, APortInUseMovesASkirmishAndIsNamedOtherwise)
{
    sf::TcpListener other;
    ASSERT_EQ(other.listen(sf::Socket::AnyPort), sf::Socket::Done);
    const uint16_t taken = other.getLocalPort();
    mServer->mListenPort = taken;

    EXPECT_FALSE(mServer->startServer("", level("small.level"), ServerMode::multiPlayer, false));
    const std::string inUse = "Network port " + std::to_string(taken) + " is in use.";
    EXPECT_EQ(mServer->getStartFailure(), inUse);
    EXPECT_TRUE(mLog.contains(LogLevel::critical, inUse));
    EXPECT_FALSE(mServer->isConnected());

    ASSERT_TRUE(mServer->startServer("", level("small.level"), ServerMode::singlePlayer, false)) << mLog.problems();
    EXPECT_TRUE(mServer->getStartFailure().empty());
    const uint16_t bound = mServer->getListeningPort();
    EXPECT_NE(bound, taken);
    EXPECT_NE(bound, 0);
    RawClient client;
    ASSERT_TRUE(client.connect(bound));
    client.handshake("solo", ServerMode::singlePlayer);
}

// A running game while a peer opens connection after connection and holds them all: each is
// refused at once, and the honest player's turns go on. The turn rate is printed.
TEST_F(ServerFixture, TurnsGoOnWhileConnectionsPourIn)
{
    if (!allowDescriptors(4000))
        GTEST_SKIP() << "the machine's hard limit of open files is below 4000: the test needs that many descriptors";
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "AI", "Keeper")),
        ServerMode::multiPlayer);
    RawClient alice;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    ASSERT_TRUE(alice.expect(ServerNotificationType::turnStarted, packet));

    std::atomic<bool> over(false);
    std::atomic<int32_t> opened(0);
    std::thread crowd([&]() {
        std::vector<std::unique_ptr<SilentPeer>> peers;
        while (!over.load() && peers.size() < 1500)
        {
            peers.push_back(std::make_unique<SilentPeer>());
            if (peers.back()->connect(mPort))
                ++opened;
        }
        while (!over.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });

    sf::Clock clock;
    const int64_t turns = 8;
    for (int64_t turn = 0; turn < turns; ++turn)
    {
        alice.sendAck(turn);
        bool next = false;
        ServerNotificationType type;
        sf::Clock wait;
        while (!next && wait.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS
            && alice.receive(packet, type))
        {
            int64_t number = -1;
            next = type == ServerNotificationType::turnStarted && (packet >> number) && number == turn + 1;
        }
        EXPECT_TRUE(next) << "turn " << turn + 1;
        if (!next)
            break;
    }
    const float seconds = clock.getElapsedTime().asSeconds();
    over.store(true);
    crowd.join();
    std::cout << "[ measure  ] honest player: " << turns << " turns in " << seconds << " s ("
              << static_cast<float>(turns) / seconds << " turns/s) while " << opened.load()
              << " connections were opened and held" << std::endl;
    EXPECT_GT(opened.load(), 100);
}

namespace
{
using servertest::tryJoinLobby;

//! The addresses of the abusive peers: 127.0.0.2 and on, in turn.
std::string abuserAddress(std::size_t index, std::size_t addresses)
{
    return "127.0.0." + std::to_string(2 + index % addresses);
}
}

// Connections parked after their nickname (hello, levelOK, the nickname, then nothing), from
// eight addresses, take every place on the way to the lobby and no more; each is dropped at
// the way's time-out, or gives its place to a player of an address that holds none once it
// has waited long: that player joins. However slow the machine, the places held never pass
// the bound: a time-out that comes during the set-up frees a place for the next.
TEST_F(ServerFixture, ParkedConnectionsAreDroppedAndAnHonestPlayerJoins)
{
    setHandshakeTimeout(3000);
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer);
    const auto timedOut = [&] {
        std::size_t count = 0;
        for (const std::string& line : mLog.startingWith(LogLevel::warning, "Dropping client parked"))
            count += line.find(": not in the lobby within 3000 ms") != std::string::npos;
        return count;
    };
    const auto gaveWay = [&] {
        std::size_t count = 0;
        for (const std::string& line : mLog.startingWith(LogLevel::warning, "Dropping client parked"))
            count += line.find(": its place went to a newcomer") != std::string::npos;
        return count;
    };

    // One after the other, each once the server took its nickname or refused it.
    std::vector<std::unique_ptr<SilentPeer>> parked;
    std::size_t nicknamed = 0;
    for (std::size_t i = 0; i < PeerAdmission::WAY_PLACES + 8; ++i)
    {
        const std::size_t refusedBefore = mLog.startingWith(LogLevel::warning, "Refused a connection from ").size();
        parked.push_back(std::make_unique<SilentPeer>());
        ASSERT_TRUE(parked.back()->connect(mPort, abuserAddress(i, 8))) << i;
        const std::string nick = "parked" + std::to_string(i);
        parked.back()->blindHandshake(nick, false);
        const std::string taken = "Player id: " + std::to_string(3 + nicknamed) + " nickname is: " + nick;
        sf::Clock clock;
        while (!mLog.contains(LogLevel::normal, taken)
            && mLog.startingWith(LogLevel::warning, "Refused a connection from ").size() == refusedBefore
            && clock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (mLog.contains(LogLevel::normal, taken))
            ++nicknamed;
        EXPECT_LE(nicknamed - std::min(nicknamed, timedOut() + gaveWay()), PeerAdmission::WAY_PLACES) << i;
    }
    // The places were all taken and the others refused (or, on a slow machine, some waited
    // long enough to give theirs).
    EXPECT_GE(nicknamed, PeerAdmission::WAY_PLACES) << mLog.problems();

    RawClient alice;
    sf::Clock clock;
    int32_t tries = 0;
    bool joined = false;
    while (!joined && clock.getElapsedTime().asMilliseconds() < 3 * servertest::WAIT_LIMIT_MS)
    {
        ++tries;
        auto attempt = std::make_unique<RawClient>();
        joined = tryJoinLobby(*attempt, mPort, "alice");
        if (joined)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(joined) << "refused for " << clock.getElapsedTime().asSeconds() << " s\n" << mLog.problems();
    std::cout << "[ measure  ] honest player: joined after " << clock.getElapsedTime().asSeconds() << " s and " << tries
              << " tries while parked connections held the places" << std::endl;

    std::size_t closed = 0;
    for (std::unique_ptr<SilentPeer>& peer : parked)
    {
        if (peer->readUntilClosed(servertest::WAIT_LIMIT_MS))
            ++closed;
    }
    EXPECT_EQ(closed, parked.size());
    // Every parked connection that got a place lost it: to its time-out or to alice.
    EXPECT_EQ(mLog.startingWith(LogLevel::warning, "Dropping client parked").size(), nicknamed) << mLog.problems();
}

// One address opens idle connections and renews each as soon as the server closes it: it
// holds a few places on the way to the lobby, never all of them, so that a player of another
// address joins at once and plays.
TEST_F(ServerFixture, OneAddressRenewingIdleConnectionsCannotKeepAnotherOut)
{
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "AI", "Keeper")),
        ServerMode::multiPlayer);

    std::atomic<bool> over(false);
    std::atomic<int32_t> opened(0);
    std::thread renewer([&]() {
        std::vector<std::unique_ptr<SilentPeer>> peers(12);
        while (!over.load())
        {
            for (std::unique_ptr<SilentPeer>& peer : peers)
            {
                if (peer && !peer->closedByServer(0))
                    continue;
                peer = std::make_unique<SilentPeer>();
                if (peer->connect(mPort, "127.0.0.2"))
                    ++opened;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    sf::Clock clock;
    while (opened.load() < 24 && clock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    RawClient alice;
    BDPacket packet;
    clock.restart();
    const bool joined = tryJoinLobby(alice, mPort, "alice");
    const float joinSeconds = clock.getElapsedTime().asSeconds();
    bool played = false;
    if (joined)
    {
        alice.sendType(ClientNotificationType::seatConfigurationSet);
        played = alice.nextTurn() == 0;
        alice.sendAck(0);
        played = played && alice.nextTurn() == 1;
    }
    over.store(true);
    renewer.join();
    ASSERT_TRUE(joined) << mLog.problems();
    EXPECT_TRUE(played) << mLog.problems();
    std::cout << "[ measure  ] honest player: joined in " << joinSeconds << " s at the first try while one address opened "
              << opened.load() << " connections" << std::endl;
    EXPECT_GT(opened.load(), 24);
}

namespace
{
//! What an abusive peer of the log test is given: the port, mallory (a player of the game or
//! a lobby member, for the kinds that need one), the last turn the game sent, and the flag
//! that ends the abuse.
struct AbuseContext
{
    uint16_t mPort = 0;
    RawClient* mMallory = nullptr;
    const std::atomic<int64_t>* mTurn = nullptr;
    const std::atomic<bool>* mOver = nullptr;
};

//! Many framed messages in one buffer.
std::vector<char> framedTimes(const BDPacket& message, int32_t times)
{
    std::vector<char> bytes;
    const std::vector<char> one = RawClient::frame(message);
    for (int32_t i = 0; i < times; ++i)
        bytes.insert(bytes.end(), one.begin(), one.end());
    return bytes;
}

// About 40 000 requests a second, each turn acknowledged as soon as alice saw it come.
void acceptedRequestFlood(AbuseContext& c)
{
    BDPacket settings;
    settings << ClientNotificationType::askSetPlayerSettings << true;
    const std::vector<char> batch = framedTimes(settings, 200);
    int64_t acknowledged = -1;
    while (!c.mOver->load())
    {
        const int64_t turn = c.mTurn->load();
        if (turn != acknowledged)
        {
            c.mMallory->sendAck(turn);
            acknowledged = turn;
        }
        c.mMallory->sendRaw(batch.data(), batch.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void chatFlood(AbuseContext& c)
{
    BDPacket chat;
    chat << ClientNotificationType::chat << std::string("x");
    const std::vector<char> batch = framedTimes(chat, 200);
    while (!c.mOver->load())
    {
        c.mMallory->sendRaw(batch.data(), batch.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void reconnectLoop(AbuseContext& c)
{
    for (std::size_t i = 0; !c.mOver->load(); ++i)
    {
        SilentPeer peer;
        peer.connect(c.mPort, abuserAddress(i, 3));
    }
}

//! Connects and closes at once with a reset (no close handshake), from three threads of one
//! address: the server finds each gone as soon as it accepts it.
void resetLoop(AbuseContext& c, const std::function<void(SilentPeer&, std::size_t)>& beforeReset)
{
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 3; ++t)
    {
        threads.emplace_back([&c, &beforeReset, t]() {
            for (std::size_t i = t; !c.mOver->load(); i += 3)
            {
                SilentPeer peer;
                if (!peer.connect(c.mPort, "127.0.0.2"))
                    continue;
                beforeReset(peer, i);
                const linger abort = {1, 0};
                ::setsockopt(peer.handle(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

void resetAtOnce(AbuseContext& c)
{
    resetLoop(c, [](SilentPeer&, std::size_t) {});
}

void joinWithALongNameAndReset(AbuseContext& c)
{
    resetLoop(c, [](SilentPeer& peer, std::size_t i) {
        peer.blindHandshake("ThirtyTwoLettersLongNicknameNo" + std::to_string(i % 100));
    });
}

//! Comes into the lobby and leaves at once, from three addresses or from a new one each time.
void joinAndLeave(AbuseContext& c, std::size_t addresses)
{
    for (std::size_t i = 0; !c.mOver->load(); ++i)
    {
        SilentPeer peer;
        const std::string from = addresses > 0 ? abuserAddress(i, addresses)
                                               : "127.1." + std::to_string(i / 250 % 250) + "." + std::to_string(1 + i % 250);
        if (peer.connect(c.mPort, from))
            peer.blindHandshake("churn" + std::to_string(i));
    }
}

//! Hellos whose version text would read as lines of the log's own.
void forgedHellos(AbuseContext& c)
{
    for (std::size_t i = 0; !c.mOver->load(); ++i)
    {
        SilentPeer peer;
        if (!peer.connect(c.mPort, "127.2.0." + std::to_string(1 + i % 250)))
            continue;
        BDPacket hello;
        hello << ClientNotificationType::hello
              << std::string("x\n(00:00:00) (Server) [CRITICAL] (BDServer.cpp:1) FORGED line from a stranger\r\n");
        peer.send(hello);
        peer.readUntilClosed(100);
    }
}

void parkedConnections(AbuseContext& c)
{
    std::vector<std::unique_ptr<SilentPeer>> peers(12);
    for (std::size_t i = 0; !c.mOver->load(); ++i)
    {
        std::unique_ptr<SilentPeer>& peer = peers[i % peers.size()];
        if (peer && !peer->closedByServer(0))
            continue;
        peer = std::make_unique<SilentPeer>();
        if (peer->connect(c.mPort, abuserAddress(i, 4)))
            peer->blindHandshake("parked" + std::to_string(i), false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void refusedMessagesLoop(AbuseContext& c)
{
    BDPacket mark;
    mark << ClientNotificationType::askMarkTiles << int32_t(0);
    const std::vector<char> batch = framedTimes(mark, 150);
    for (std::size_t i = 0; !c.mOver->load(); ++i)
    {
        SilentPeer peer;
        if (!peer.connect(c.mPort, abuserAddress(i, 3)))
            continue;
        std::size_t sent = 0;
        while (sent < batch.size())
        {
            const ssize_t written = ::send(peer.handle(), batch.data() + sent, batch.size() - sent, MSG_NOSIGNAL);
            if (written <= 0)
                break;
            sent += static_cast<std::size_t>(written);
        }
        peer.readUntilClosed(200);
    }
}
}

// Abusive peers of each kind against a server whose log is kept at the game's default level:
// while each one runs, the log grows by at most about 20 KB a second, and the honest player is
// served all along (her turns go on; in the lobby her own chat line comes back). The growth
// and the honest player's turn rate are printed for each kind.
TEST_F(ServerFixture, TheLogStaysBoundedWhateverPeersDo)
{
    setHandshakeTimeout(300);
    mLog.setLevel(LogLevel::normal);
    const std::string twoHumans
        = writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper"));
    const std::string humanAndKeeper
        = writeLevel("one.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "AI", "Keeper"));

    enum class Place
    {
        lobby,
        game
    };
    struct Abuse
    {
        const char* what;
        Place place;
        bool malloryPlays;
        std::function<void(AbuseContext&)> run;
    };
    const std::vector<Abuse> abuses = {
        {"a player's flood of accepted requests", Place::game, true, acceptedRequestFlood},
        {"a lobby member's one-byte chat lines", Place::lobby, true, chatFlood},
        {"a stranger reconnecting in a loop, in the lobby", Place::lobby, false, reconnectLoop},
        {"a stranger reconnecting in a loop, in a game", Place::game, false, reconnectLoop},
        {"connections parked on the way to the lobby, renewed", Place::lobby, false, parkedConnections},
        {"a stranger's refused messages, reconnecting", Place::lobby, false, refusedMessagesLoop},
        {"a stranger connecting and resetting at once, 3 threads, in a game", Place::game, false, resetAtOnce},
        {"a stranger connecting and resetting at once, 3 threads, in the lobby", Place::lobby, false, resetAtOnce},
        {"a stranger joining with a long nickname and resetting", Place::lobby, false, joinWithALongNameAndReset},
        {"join and leave from 3 addresses", Place::lobby, false, [](AbuseContext& c) { joinAndLeave(c, 3); }},
        {"join and leave from a new address each time", Place::lobby, false, [](AbuseContext& c) { joinAndLeave(c, 0); }},
        {"hellos that would forge log lines, from many addresses", Place::lobby, false, forgedHellos},
    };
    // In a game the abuse lasts long enough for five turns, of which two must reach alice even
    // on a busy machine: the faults this guards against stood the game still. The log takes
    // what the strangers' gate lets through (a burst, then its pace), what one address of a
    // player may add (alice's, mallory's), and a count line.
    const double lobbySeconds = 2.0;
    const double gameSeconds = 4.0;
    const double burst = PeerLogGate::STRANGER_BURST_BYTES + 2 * PeerLogGate::ADDRESS_BURST_BYTES + 1024.0;
    const double boundPerSecond = PeerLogGate::STRANGER_BYTES_PER_SECOND + 2 * PeerLogGate::ADDRESS_BYTES_PER_SECOND;

    for (const Abuse& abuse : abuses)
    {
        mServer->stopServer();
        start(abuse.malloryPlays ? twoHumans : humanAndKeeper, ServerMode::multiPlayer);
        BDPacket packet;
        RawClient alice;
        RawClient mallory;
        ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet)) << abuse.what;
        if (abuse.malloryPlays)
        {
            // From an address of her own: lines of one address share one pace, so a flood of
            // alice's own address would rightly hold her line back too.
            ASSERT_NO_FATAL_FAILURE(mallory.joinLobby(mPort, "mallory", packet, "127.0.0.9")) << abuse.what;
        }
        std::atomic<int64_t> turn(-1);
        if (abuse.place == Place::game)
        {
            if (abuse.malloryPlays)
            {
                ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));
            }
            alice.sendType(ClientNotificationType::seatConfigurationSet);
            ASSERT_EQ(alice.nextTurn(), 0) << abuse.what << "\n" << mLog.problems();
            turn = 0;
        }

        // alice reads all along: she acknowledges each turn, and at the end she asks for
        // her own chat line back.
        std::atomic<bool> over(false);
        std::atomic<bool> readerOver(false);
        std::atomic<bool> echoAsked(false);
        std::atomic<bool> echoHeard(false);
        std::atomic<int32_t> turnsSeen(0);
        std::thread reader([&]() {
            bool echoSent = false;
            BDPacket message;
            ServerNotificationType type;
            if (turn.load() == 0)
                alice.sendAck(0);
            while (!readerOver.load())
            {
                if (echoAsked.load() && !echoSent)
                {
                    BDPacket chat;
                    chat << ClientNotificationType::chat << std::string("still here");
                    alice.send(chat);
                    echoSent = true;
                }
                if (!alice.receive(message, type, 100))
                    continue;
                int64_t number = -1;
                std::string nick;
                std::string text;
                if (type == ServerNotificationType::turnStarted && (message >> number))
                {
                    turn = number;
                    ++turnsSeen;
                    alice.sendAck(number);
                }
                else if (type == ServerNotificationType::chat && (message >> nick >> text) && nick == "alice"
                    && text == "still here")
                {
                    echoHeard = true;
                }
            }
        });

        const std::size_t before = mLog.bytes();
        AbuseContext context;
        context.mPort = mPort;
        context.mMallory = &mallory;
        context.mTurn = &turn;
        context.mOver = &over;
        sf::Clock clock;
        std::thread abuser([&]() { abuse.run(context); });
        const double abuseSeconds = abuse.place == Place::game ? gameSeconds : lobbySeconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(abuseSeconds * 1000.0)));
        over.store(true);
        abuser.join();
        const double seconds = clock.getElapsedTime().asSeconds();
        const std::size_t grown = mLog.bytes() - before;
        const int32_t turns = turnsSeen.load();

        echoAsked.store(true);
        sf::Clock echoClock;
        while (!echoHeard.load() && echoClock.getElapsedTime().asMilliseconds() < servertest::WAIT_LIMIT_MS)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        readerOver.store(true);
        reader.join();

        std::cout << "[ measure  ] " << abuse.what << ": the log grew by " << grown << " bytes in " << seconds << " s ("
                  << static_cast<double>(grown) / seconds / 1024.0 << " KB/s); honest player: "
                  << static_cast<double>(turns) / seconds << " turns/s" << std::endl;
        EXPECT_LE(static_cast<double>(grown), burst + boundPerSecond * seconds) << abuse.what << "\n" << mLog.problems();
        // Every line is one line, and names no connection by an address it lost.
        for (const std::string& line : mLog.containing("\n"))
            ADD_FAILURE() << abuse.what << ": a line holds a line break: " << line;
        for (const std::string& line : mLog.containing("0.0.0.0:0"))
            ADD_FAILURE() << abuse.what << ": " << line;
        EXPECT_TRUE(echoHeard.load()) << abuse.what << ": alice was not served\n" << mLog.problems();
        if (abuse.place == Place::game)
        {
            EXPECT_GE(turns, 2) << abuse.what << "\n" << mLog.problems();
        }
        mallory.close();
        alice.close();
    }
}

#ifndef BD_TEST_NETWORK_SERVERTESTSUPPORT_H
#define BD_TEST_NETWORK_SERVERTESTSUPPORT_H

// A real BDServer on 127.0.0.1 (port chosen by the system) and a raw SFML test client that
// speaks the protocol by hand: every message it sends and expects is written out in the test.

#include "../utils/ConfigManagerTestSupport.h"

#include "BDApplication.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ClientNotificationType.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"
#include "TestSupport.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/SocketSelector.hpp>
#include <SFML/Network/TcpSocket.hpp>
#include <SFML/System/Clock.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace servertest
{
//! Every wait of these tests ends after this many milliseconds at most.
constexpr int32_t WAIT_LIMIT_MS = 5000;

//! Keeps every log line; the server thread writes while the test reads.
class SharedLog
{
public:
    SharedLog()
    {
        mManager.addSink(std::make_unique<Sink>(*this));
        mManager.setLevel(LogLevel::trivial);
    }

    bool contains(LogLevel level, const std::string& message) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return find(level, message);
    }

    //! Waits (bounded) until the line has been logged.
    bool waitFor(LogLevel level, const std::string& message, int32_t limitMs = WAIT_LIMIT_MS)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::milliseconds(limitMs), [&]() { return find(level, message); });
    }

    //! Waits (bounded) until a line that starts with the text has been logged.
    bool waitForStart(LogLevel level, const std::string& prefix) { return waitForStarts(level, prefix, 1); }

    //! Waits (bounded) until that many lines that start with the text have been logged.
    bool waitForStarts(LogLevel level, const std::string& prefix, std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::milliseconds(WAIT_LIMIT_MS), [&]() {
            std::size_t found = 0;
            for (const auto& line : mLines)
            {
                if (line.first == static_cast<int32_t>(level) && line.second.compare(0, prefix.size(), prefix) == 0)
                    ++found;
            }
            return found >= count;
        });
    }

    //! Waits (bounded) until a line that ends with the text has been logged.
    bool waitForEnd(LogLevel level, const std::string& suffix)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::milliseconds(WAIT_LIMIT_MS), [&]() {
            for (const auto& line : mLines)
            {
                if (line.first == static_cast<int32_t>(level) && line.second.size() >= suffix.size()
                    && line.second.compare(line.second.size() - suffix.size(), suffix.size(), suffix) == 0)
                    return true;
            }
            return false;
        });
    }

    //! Lines that start with the text, at that level.
    std::vector<std::string> startingWith(LogLevel level, const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> out;
        for (const auto& line : mLines)
        {
            if (line.first == static_cast<int32_t>(level) && line.second.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line.second);
        }
        return out;
    }

    //! The lines that hold the text, at any level.
    std::vector<std::string> containing(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<std::string> out;
        for (const auto& line : mLines)
        {
            if (line.second.find(text) != std::string::npos)
                out.push_back(line.second);
        }
        return out;
    }

    //! Every line logged so far.
    std::size_t lineCount() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines.size();
    }

    //! The bytes the log file would have grown by so far, every line written whole.
    std::size_t bytes() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mBytes;
    }

    //! The lowest level kept from now on (trivial at first; the game's default is normal).
    void setLevel(LogLevel level) { mManager.setLevel(level); }

    //! Every WARNING and CRITICAL line, for failure messages.
    std::string problems() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string out;
        for (const auto& line : mLines)
        {
            if (line.first >= static_cast<int32_t>(LogLevel::warning))
                out += line.second + "\n";
        }
        return out;
    }

private:
    class Sink : public LogSink
    {
    public:
        explicit Sink(SharedLog& log) : mLog(log) {}
        void write(int32_t level, const std::string& module, const std::string& timestamp,
            const std::string& fileName, int32_t line, const std::string& message) override
        {
            const std::size_t size = formatLine(level, module, timestamp, fileName, line, message).size();
            {
                std::lock_guard<std::mutex> lock(mLog.mMutex);
                mLog.mLines.emplace_back(level, message);
                mLog.mBytes += size;
            }
            mLog.mChanged.notify_all();
        }

    private:
        SharedLog& mLog;
    };

    bool find(LogLevel level, const std::string& message) const
    {
        for (const auto& line : mLines)
        {
            if (line.first == static_cast<int32_t>(level) && line.second == message)
                return true;
        }
        return false;
    }

    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::pair<int32_t, std::string>> mLines;
    std::size_t mBytes = 0;
    LogManager mManager;
};

//! A TCP connection to the local server's port from a local address of the loopback range
//! (127.0.0.2 and on stand for other machines); with a receive buffer of that size when given.
//! Its descriptor, or -1 when it cannot connect.
inline int connectFrom(uint16_t port, const std::string& from, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in local {};
    local.sin_family = AF_INET;
    sockaddr_in server {};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1
        || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

//! Gives a connected descriptor to an SFML socket (its own creation from a handle is hidden).
struct SocketAdopter : sf::TcpSocket
{
    static void adopt(sf::TcpSocket& socket, sf::SocketHandle handle)
    {
        void (sf::Socket::*create)(sf::SocketHandle) = &SocketAdopter::create;
        (socket.*create)(handle);
    }
};

//! Listens on a port the system chooses.
class TestServer : public BDServer
{
public:
    int32_t mListenPort = 0;

protected:
    int32_t getListenPort() const override { return mListenPort; }
};

//! One raw connection to the server.
class RawClient
{
public:
    //! Connects to the local server (from another local address when named); false when it
    //! cannot.
    bool connect(uint16_t port, const std::string& from = std::string())
    {
        if (from.empty())
        {
            if (mSocket.connect(sf::IpAddress::LocalHost, port, sf::milliseconds(WAIT_LIMIT_MS)) != sf::Socket::Done)
                return false;
        }
        else
        {
            const int fd = connectFrom(port, from);
            if (fd < 0)
                return false;
            SocketAdopter::adopt(mSocket, fd);
        }
        mSelector.add(mSocket);
        return true;
    }

    void send(BDPacket& packet) { ASSERT_EQ(mSocket.send(packet.getPacket()), sf::Socket::Done); }

    void sendType(ClientNotificationType type)
    {
        BDPacket packet;
        packet << type;
        send(packet);
    }

    //! Raw bytes, outside SFML's framing.
    void sendRaw(const void* data, std::size_t size) { mSocket.send(data, size); }

    //! The next message; its type in `type`. False when nothing came or the server closed.
    bool receive(BDPacket& packet, ServerNotificationType& type, int32_t limitMs = WAIT_LIMIT_MS)
    {
        packet.clear();
        if (!mSelector.wait(sf::milliseconds(limitMs)))
            return false;
        if (mSocket.receive(packet.getPacket()) != sf::Socket::Done)
            return false;
        return static_cast<bool>(packet >> type);
    }

    //! Reads messages until one of the type comes (others are skipped); false on close or
    //! when the wait limit passes.
    bool expect(ServerNotificationType wanted, BDPacket& packet)
    {
        sf::Clock clock;
        ServerNotificationType type;
        while (clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
        {
            if (!receive(packet, type))
                return false;
            if (type == wanted)
                return true;
        }
        return false;
    }

    //! The next message must be of this type.
    bool expectNext(ServerNotificationType wanted, BDPacket& packet)
    {
        ServerNotificationType type;
        return receive(packet, type) && type == wanted;
    }

    //! Reads messages until a chatServer line with this text comes (others are skipped);
    //! false on close or after limitMs.
    bool expectChat(const std::string& text, int32_t limitMs = WAIT_LIMIT_MS)
    {
        sf::Clock clock;
        BDPacket packet;
        ServerNotificationType type;
        while (clock.getElapsedTime().asMilliseconds() < limitMs)
        {
            if (!receive(packet, type, limitMs))
                return false;
            std::string received;
            if (type == ServerNotificationType::chatServer && (packet >> received) && received == text)
                return true;
        }
        return false;
    }

    //! Reads messages until turnStarted comes; its turn, or -1 on close or time-out.
    int64_t nextTurn(int32_t limitMs = WAIT_LIMIT_MS)
    {
        sf::Clock clock;
        BDPacket packet;
        ServerNotificationType type;
        while (clock.getElapsedTime().asMilliseconds() < limitMs)
        {
            if (!receive(packet, type, limitMs))
                return -1;
            int64_t turn = -1;
            if (type == ServerNotificationType::turnStarted && (packet >> turn))
                return turn;
        }
        return -1;
    }

    //! The whole frame of a message as SFML puts it on the wire: its size, then its body.
    static std::vector<char> frame(const BDPacket& packet)
    {
        const std::string bytes = TestSupport::framed(packet);
        return std::vector<char>(bytes.begin(), bytes.end());
    }

    //! True once the server has closed the connection (within the wait limit).
    bool waitForClose()
    {
        sf::Clock clock;
        char buffer[1024];
        while (clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
        {
            if (!mSelector.wait(sf::milliseconds(WAIT_LIMIT_MS)))
                return false;
            std::size_t received = 0;
            sf::Socket::Status status = mSocket.receive(buffer, sizeof(buffer), received);
            if (status == sf::Socket::Disconnected || status == sf::Socket::Error)
                return true;
        }
        return false;
    }

    void close()
    {
        mSelector.clear();
        mSocket.disconnect();
    }

    //! hello with the given version text.
    void sendHello(const std::string& version)
    {
        BDPacket packet;
        packet << ClientNotificationType::hello << version;
        send(packet);
    }

    void sendNick(const std::string& nick)
    {
        BDPacket packet;
        packet << ClientNotificationType::setNick << nick;
        send(packet);
    }

    void sendAck(int64_t turn)
    {
        BDPacket packet;
        packet << ClientNotificationType::ackNewTurn << turn;
        send(packet);
    }

    //! hello and levelOK: the server then asks for the nickname, naming its mode.
    void handshakeUntilNick(ServerMode expectedMode)
    {
        BDPacket packet;
        sendHello(goodVersion());
        ASSERT_TRUE(expectNext(ServerNotificationType::loadLevel, packet));
        sendType(ClientNotificationType::levelOK);
        ASSERT_TRUE(expectNext(ServerNotificationType::pickNick, packet));
        ServerMode mode = ServerMode::none;
        packet >> mode;
        EXPECT_EQ(mode, expectedMode);
    }

    //! hello, levelOK and the nickname: the client is then "ready".
    void handshake(const std::string& nick, ServerMode expectedMode)
    {
        ASSERT_NO_FATAL_FAILURE(handshakeUntilNick(expectedMode));
        sendNick(nick);
    }

    //! Connects (from another local address when named), goes through the hand-shake of a
    //! multiplayer game and joins the seat lobby; packet holds the seat set-up the lobby then
    //! sent.
    void joinLobby(uint16_t port, const std::string& nick, BDPacket& packet, const std::string& from = std::string())
    {
        ASSERT_TRUE(connect(port, from));
        ASSERT_NO_FATAL_FAILURE(handshake(nick, ServerMode::multiPlayer));
        sendType(ClientNotificationType::readyForSeatConfiguration);
        ASSERT_TRUE(expect(ServerNotificationType::seatConfigurationRefresh, packet));
    }

    static std::string goodVersion() { return "Barrowdeep V " + BDApplication::version; }

private:
    sf::TcpSocket mSocket;
    sf::SocketSelector mSelector;
};

//! A peer that speaks the protocol blindly: it sends framed messages and never reads a byte
//! (its receive buffer is made small, so the server's writes back up at once).
class SilentPeer
{
public:
    enum class Sent
    {
        done,
        full,
        closed
    };

    ~SilentPeer() { close(); }

    //! Connects from 127.0.0.1, or from another local address when named.
    bool connect(uint16_t port, const std::string& from = "127.0.0.1")
    {
        mFd = servertest::connectFrom(port, from, 4096);
        if (mFd < 0)
            return false;
        ::fcntl(mFd, F_SETFL, ::fcntl(mFd, F_GETFL) | O_NONBLOCK);
        return true;
    }

    //! Queues one framed message; what the socket does not take now goes first next time.
    Sent send(const BDPacket& packet)
    {
        const Sent pending = flush();
        if (pending != Sent::done)
            return pending;
        const std::string bytes = TestSupport::framed(packet);
        mPending.assign(bytes.begin(), bytes.end());
        const Sent sent = flush();
        return sent == Sent::closed ? Sent::closed : Sent::done;
    }

    //! Writes what is pending; full while the socket takes nothing more.
    Sent flush()
    {
        while (!mPending.empty())
        {
            const ssize_t written = ::send(mFd, mPending.data(), mPending.size(), MSG_NOSIGNAL);
            if (written > 0)
            {
                mPending.erase(mPending.begin(), mPending.begin() + written);
                continue;
            }
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return Sent::full;
            return Sent::closed;
        }
        return Sent::done;
    }

    //! hello, levelOK, the nickname and, unless told not to, the lobby's join, without
    //! waiting for any answer.
    void blindHandshake(const std::string& nick, bool joinLobby = true)
    {
        BDPacket hello;
        hello << ClientNotificationType::hello << RawClient::goodVersion();
        send(hello);
        BDPacket levelOK;
        levelOK << ClientNotificationType::levelOK;
        send(levelOK);
        BDPacket setNick;
        setNick << ClientNotificationType::setNick << nick;
        send(setNick);
        if (!joinLobby)
            return;
        BDPacket ready;
        ready << ClientNotificationType::readyForSeatConfiguration;
        send(ready);
    }

    //! True when something (data or the close) waits to be read within the limit.
    bool readableWithin(int32_t limitMs) const
    {
        pollfd fd {};
        fd.fd = mFd;
        fd.events = POLLIN;
        return limitMs >= 0 && ::poll(&fd, 1, limitMs) > 0;
    }

    //! Reads one whole message within the limit (false on close or time-out).
    bool receive(BDPacket& packet, ServerNotificationType& type, int32_t limitMs)
    {
        std::vector<char> data;
        sf::Clock clock;
        std::size_t wanted = 4;
        while (data.size() < wanted)
        {
            if (!readableWithin(limitMs - clock.getElapsedTime().asMilliseconds()))
                return false;
            char buffer[4096];
            const ssize_t got = ::recv(mFd, buffer, std::min(sizeof(buffer), wanted - data.size()), 0);
            if (got <= 0)
                return false;
            data.insert(data.end(), buffer, buffer + got);
            if (data.size() == 4 && wanted == 4)
            {
                const unsigned char* size = reinterpret_cast<const unsigned char*>(data.data());
                wanted += (std::size_t(size[0]) << 24) | (std::size_t(size[1]) << 16) | (std::size_t(size[2]) << 8) | size[3];
            }
        }
        packet.clear();
        packet.append(data.data() + 4, data.size() - 4);
        return static_cast<bool>(packet >> type);
    }

    //! True when the server closed the connection within the limit; what it said before (why
    //! it closed) is read and dropped.
    bool closedByServer(int32_t limitMs) { return readUntilClosed(limitMs); }

    //! True when the server closed the connection within the limit; what it sent before is
    //! read and dropped.
    bool readUntilClosed(int32_t limitMs)
    {
        sf::Clock clock;
        char buffer[4096];
        while (true)
        {
            if (!readableWithin(limitMs - clock.getElapsedTime().asMilliseconds()))
                return false;
            const ssize_t got = ::recv(mFd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                return true;
        }
    }

    void close()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }

    int handle() const { return mFd; }

private:
    int mFd = -1;
    std::vector<char> mPending;
};

//! hello, levelOK, the nickname and the lobby's join without asserting (from another local
//! address when named): false as soon as the server closes the connection or does not answer.
//! What the server said before a close is in `told` when given. The whole way in takes at most
//! limitMs.
inline bool tryJoinLobby(RawClient& client, uint16_t port, const std::string& nick,
    const std::string& from = std::string(), std::string* told = nullptr, int32_t limitMs = WAIT_LIMIT_MS)
{
    if (!client.connect(port, from))
        return false;
    client.sendHello(RawClient::goodVersion());
    sf::Clock clock;
    BDPacket packet;
    ServerNotificationType type;
    while (clock.getElapsedTime().asMilliseconds() < limitMs && client.receive(packet, type, limitMs))
    {
        switch (type)
        {
            case ServerNotificationType::loadLevel:
                client.sendType(ClientNotificationType::levelOK);
                break;
            case ServerNotificationType::pickNick:
                client.sendNick(nick);
                client.sendType(ClientNotificationType::readyForSeatConfiguration);
                break;
            case ServerNotificationType::seatConfigurationRefresh:
                return true;
            case ServerNotificationType::chatServer:
                if (told != nullptr)
                    packet >> *told;
                break;
            default:
                break;
        }
    }
    return false;
}

//! A log, the fixture configuration and a stopped test server.
class ServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mConfig = std::make_unique<ConfigManager>(mConfigFolder.configPath(), "", mConfigFolder.soundsPath());
        mServer = std::make_unique<TestServer>();
    }

    void TearDown() override
    {
        mServer->stopServer();
        mServer.reset();
        mConfig.reset();
    }

    static std::string level(const std::string& name)
    {
        return std::string(BD_TEST_FIXTURES) + "levels/" + name;
    }

    //! One seat block: id, team ids ("1" or "1/2/3"), player type and faction.
    static std::string seatBlock(int32_t id, const std::string& teams, const std::string& player,
        const std::string& faction)
    {
        return "[Seat]\nseatId\t" + std::to_string(id) + "\nteamId\t" + teams + "\nplayer\t" + player
            + "\nfaction\t" + faction + "\nstartingX\t1\nstartingY\t1\ncolorId\t" + std::to_string(id)
            + "\ngold\t0\ngoldMined\t0\nmana\t0\n[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n"
              "[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n";
    }

    //! Seat 1 human, 2 a computer keeper, 3 inactive, 4 open to anyone on any of three teams.
    std::string fourSeats()
    {
        return writeLevel("four.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "AI", "Keeper")
            + seatBlock(3, "3", "Inactive", "Keeper") + seatBlock(4, "1/2/3", "Choice", "Choice"));
    }

    //! The small fixture level with its seats replaced; returns the written file's path.
    std::string writeLevel(const std::string& name, const std::string& seats)
    {
        std::string text = TestSupport::readFile(level("small.level"));
        std::size_t begin = text.find("[Seats]");
        std::size_t end = text.find("[/Seats]");
        text.replace(begin, end - begin, "[Seats]\n" + seats);
        // The goals name seats 1 and 2, which every written level keeps.
        std::string path = mLevels.path() + name;
        TestSupport::writeFile(path, text);
        return path;
    }

    //! The game constants again, with one more key of "[GameConfig]".
    void setGameConstant(const std::string& key, uint32_t value)
    {
        mConfig.reset();
        ASSERT_TRUE(mConfigFolder.replace("global.cfg", "NetworkPort 4242",
            "NetworkPort 4242\n" + key + " " + std::to_string(value)));
        mConfig = std::make_unique<ConfigManager>(mConfigFolder.configPath(), "", mConfigFolder.soundsPath());
    }

    //! The game constants again, with the time the other players wait for one player's
    //! turns in all (ms).
    void setClientAnswerTimeout(uint32_t ms) { setGameConstant("ClientAnswerTimeout", ms); }
    //! The game constants again, with the time a connection has for each step of its way
    //! to the lobby (ms).
    void setHandshakeTimeout(uint32_t ms) { setGameConstant("HandshakeTimeout", ms); }

    //! Starts the server on a fixture level (as a dedicated server does, unless told that a
    //! window's own client hosts it); the port is then in mPort.
    void start(const std::string& levelPath, ServerMode mode, LobbyHost lobbyHost = LobbyHost::firstJoiner)
    {
        ASSERT_TRUE(mServer->startServer("", levelPath, mode, false, lobbyHost)) << mLog.problems();
        mPort = mServer->getListeningPort();
        ASSERT_NE(mPort, 0);
    }

    SharedLog mLog;
    ConfigTest::ScopedFatalHandler mFatal;
    ConfigTest::ConfigFolder mConfigFolder;
    TestSupport::TempDir mLevels;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<TestServer> mServer;
    uint16_t mPort = 0;
};
}

#endif // BD_TEST_NETWORK_SERVERTESTSUPPORT_H

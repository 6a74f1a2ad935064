#ifndef BD_TESTS_E2E_HOSTILESERVER_H
#define BD_TESTS_E2E_HOSTILESERVER_H

// A server of the test's own that a real game window joins by address, as a player joins a
// server of the list: it speaks the hand-shake as the game's server does (a small level of two
// seats, or what the test answers hello with instead, nothing included; the nickname, the seat
// lobby with the window's player on seat 1, and on demand a game whose turns it starts at the
// game's pace), then sends whatever the test hands it, as fast as
// the window's socket takes it or at a set pace, in one stream with the turns. What the window
// sends back is read all the while (its turn acknowledgements counted) unless the test asks it
// to read nothing. It runs on a thread of its own; the test reads it through atomics. Used by
// the window's tests against a hostile server and by the probes that measure them.

#include "BDApplication.h"
#include "entities/GameEntityType.h"
#include "game/SeatData.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ClientNotificationType.h"
#include "network/ServerNotification.h"
#include "ServerMessages.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class HostileServer
{
public:
    using Clock = std::chrono::steady_clock;
    //! Makes the next message to send (its type and fields) into the empty packet; false when
    //! there is nothing more to send.
    using Generator = std::function<bool(BDPacket&)>;

    //! The window's player id and the seat it is given.
    static constexpr int32_t PLAYER_ID = 3;
    static constexpr int32_t PLAYER_SEAT = 1;
    //! The level's size in tiles.
    static constexpr int32_t MAP_SIZE = 16;

    //! Listens on a free loopback port; the thread starts at once. A receive buffer above 0
    //! bounds what the system holds of the window's messages for this server.
    explicit HostileServer(int receiveBuffer = 0)
    {
        mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (receiveBuffer > 0)
            ::setsockopt(mListener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && ::listen(mListener, 4) == 0
            && ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { run(); });
    }

    ~HostileServer()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mClient >= 0)
            ::close(mClient);
        if (mListener >= 0)
            ::close(mListener);
    }

    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    //! What hello is answered with from now on instead of the level (another message, a level
    //! of another size); an empty message: nothing, a server that never speaks.
    void answerHello(const BDPacket& answer)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHelloAnswer = answer;
    }

    //! What levelOK is answered with from now on instead of the nickname request; an empty
    //! message: nothing, a server that falls silent once its level is loaded.
    void answerLevelOk(const BDPacket& answer)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLevelOkAnswer = answer;
    }
    //! The nickname request, as the game's server asks it (for a game of that mode).
    static BDPacket pickNick(ServerMode mode = ServerMode::multiPlayer)
    {
        BDPacket packet = message(ServerNotificationType::pickNick);
        packet << mode;
        return packet;
    }
    //! The players' acceptance as this server sends it: the player of that nickname on its seat.
    static BDPacket playersAccepted(const std::string& nick)
    {
        BDPacket accepted = message(ServerNotificationType::clientAccepted);
        accepted << 1.4 << int32_t(1) << nick << PLAYER_ID << PLAYER_SEAT << PLAYER_SEAT;
        return accepted;
    }
    //! The start of the game (of that mode) on the player's seat.
    static BDPacket gameStart(ServerMode mode = ServerMode::multiPlayer)
    {
        BDPacket start = message(ServerNotificationType::startGameMode);
        start << PLAYER_SEAT << mode;
        return start;
    }

    //! 0 when the server could not listen.
    uint16_t port() const { return mPort; }
    std::string address() const { return "127.0.0.1:" + std::to_string(mPort); }

    //! The window said it is ready in the seat lobby (its nickname is known).
    bool inLobby() const { return mInLobby; }
    //! The window's nickname, once it gave it.
    std::string nick() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mNick;
    }
    //! Starts the game once the window is in the lobby: the players, the start, then a turn
    //! every 1/1.4 s.
    void startGame() { mStartWanted = true; }
    //! The turns started and those the window acknowledged (its last).
    int64_t turnsSent() const { return mTurnsSent; }
    int64_t lastAcknowledgedTurn() const { return mLastAck; }
    //! When each turn was acknowledged.
    std::vector<Clock::time_point> acknowledgements() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mAckTimes;
    }

    //! Sends what the generator makes: perSecond messages a second, or as fast as the
    //! window's socket takes them (0). A new flood replaces the one before.
    void flood(Generator generator, double perSecond = 0.0)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mGenerator = std::move(generator);
        mPerSecond = perSecond;
        mFloodStart = Clock::now();
        mFloodMade = 0;
    }
    void stopFlood()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mGenerator = nullptr;
    }
    //! The messages of the floods so far, and whether the last one is done (its generator
    //! said no more and everything went out).
    uint64_t floodSent() const { return mFloodSent; }
    bool floodDone() const { return mFloodDone && mWaiting == 0; }
    //! One message, after what is queued.
    void send(const BDPacket& message)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mExtra.push_back(TestSupport::framed(message));
    }
    //! From now on nothing the window sends is read.
    void stopReading() { mReading = false; }
    //! The window closed the connection (or it broke).
    bool windowLeft() const { return mWindowLeft; }
    //! Bytes queued here and not yet taken by the window's socket.
    std::size_t waitingBytes() const { return mWaiting; }

    // ---- messages as the game's server writes them ---------------------------------------

    static BDPacket message(ServerNotificationType type) { return ServerMessages::message(type); }
    static BDPacket chat(const std::string& nick, const std::string& line, int32_t seatId = 2)
    {
        BDPacket packet = message(ServerNotificationType::chat);
        packet << nick << line << seatId;
        return packet;
    }
    static BDPacket turnStarted(int64_t turn)
    {
        BDPacket packet = message(ServerNotificationType::turnStarted);
        packet << turn;
        return packet;
    }
    //! A room's object as the game's server adds it: a mesh standing on tile (x, y), no effect,
    //! no walk.
    static BDPacket objectAdded(const std::string& name, const std::string& mesh, int32_t x, int32_t y)
    {
        return ServerMessages::objectAdded(name, mesh, Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
    }
    //! The level: MAP_SIZE square (unless told), all dirt, the rogue seat and two human seats
    //! (seat 1's start in column seat1StartX).
    static BDPacket level(int32_t sizeX = MAP_SIZE, int32_t sizeY = MAP_SIZE, int32_t seat1StartX = 12)
    {
        BDPacket packet = message(ServerNotificationType::loadLevel);
        packet << ("Barrowdeep V " + BDApplication::version) << sizeX << sizeY << std::string("Hostile Hollow")
               << std::string("A server of the test's own") << std::string("") << std::string("") << std::string("");
        packet << int32_t(3);
        for (int32_t id = 0; id <= 2; ++id)
        {
            SeatData seat;
            seat.mId = id;
            seat.mTeamId = id;
            seat.mPlayerType = id == 0 ? "Inactive" : "Human";
            seat.mFaction = "Barrowfolk";
            seat.mStartingX = id == 1 ? seat1StartX : 3 + 9 * (id % 2);
            seat.mStartingY = 8;
            seat.mColorId = std::to_string(id);
            seat.mAvailableTeamIds = {id};
            seat.exportToPacket(packet);
        }
        // No definitions, no weapons, no tile but dirt.
        packet << int32_t(0) << int32_t(0);
        for (int i = 0; i < 5; ++i)
            packet << int32_t(0);
        return packet;
    }
    //! The seat table: the window's player on its seat, the other seat open.
    static BDPacket seatTable()
    {
        BDPacket packet = message(ServerNotificationType::seatConfigurationRefresh);
        for (int32_t id = 1; id <= 2; ++id)
        {
            packet << id << true << int32_t(0);
            if (id == PLAYER_SEAT)
                packet << true << PLAYER_ID;
            else
                packet << false;
            packet << true << id;
        }
        return packet;
    }

private:
    void queue(const BDPacket& packet) { mOut += TestSupport::framed(packet); }

    void run()
    {
        while (!mStop)
        {
            if (mClient < 0)
            {
                accept();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (mWindowLeft)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const short events = static_cast<short>((mReading ? POLLIN : 0) | (mOut.empty() ? 0 : POLLOUT));
            if (events == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            else
            {
                pollfd fd{mClient, events, 0};
                ::poll(&fd, 1, 2);
            }
            if (mReading)
                readWindow();
            step();
            write();
        }
    }

    void accept()
    {
        const int fd = ::accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        mClient = fd;
    }

    void readWindow()
    {
        char buffer[65536];
        while (true)
        {
            const ssize_t got = ::recv(mClient, buffer, sizeof(buffer), 0);
            if (got > 0)
            {
                mIn.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                mWindowLeft = true;
            break;
        }
        while (mIn.size() >= 4)
        {
            const auto* b = reinterpret_cast<const unsigned char*>(mIn.data());
            const uint32_t size = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
            if (mIn.size() < 4 + static_cast<std::size_t>(size))
                break;
            BDPacket packet;
            packet.append(mIn.data() + 4, size);
            mIn.erase(0, 4 + static_cast<std::size_t>(size));
            handle(packet);
        }
    }

    void handle(BDPacket& packet)
    {
        int32_t type = -1;
        if (!(packet >> type))
            return;
        switch (static_cast<ClientNotificationType>(type))
        {
            case ClientNotificationType::hello:
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mHelloAnswer.getDataSize() > 0)
                    queue(mHelloAnswer);
                break;
            }
            case ClientNotificationType::levelOK:
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mLevelOkAnswer.getDataSize() > 0)
                    queue(mLevelOkAnswer);
                break;
            }
            case ClientNotificationType::setNick:
            {
                std::string nick;
                packet >> nick;
                std::lock_guard<std::mutex> lock(mMutex);
                mNick = nick;
                break;
            }
            case ClientNotificationType::readyForSeatConfiguration:
            {
                BDPacket players = message(ServerNotificationType::addPlayers);
                players << uint32_t(1) << nick() << PLAYER_ID;
                queue(players);
                queue(seatTable());
                mInLobby = true;
                break;
            }
            case ClientNotificationType::ackNewTurn:
            {
                int64_t turn = -1;
                if (!(packet >> turn))
                    break;
                mLastAck = std::max<int64_t>(mLastAck, turn);
                std::lock_guard<std::mutex> lock(mMutex);
                mAckTimes.push_back(Clock::now());
                break;
            }
            default:
                break;
        }
    }

    void step()
    {
        const Clock::time_point now = Clock::now();
        if (mStartWanted && mInLobby && !mGameStarted)
        {
            queue(playersAccepted(nick()));
            queue(gameStart());
            mGameStarted = true;
            mNextTurnAt = now;
        }
        if (mGameStarted && now >= mNextTurnAt)
        {
            queue(turnStarted(++mTurnsSent));
            mNextTurnAt += std::chrono::microseconds(714286);
        }
        std::lock_guard<std::mutex> lock(mMutex);
        while (!mExtra.empty())
        {
            mOut += mExtra.front();
            mExtra.pop_front();
        }
        if (!mGenerator)
            return;
        mFloodDone = false;
        // What waits here stays small: the window's socket sets the pace of a flood at full speed.
        while (mOut.size() < 256 * 1024)
        {
            if (mPerSecond > 0.0
                && static_cast<double>(mFloodMade)
                    >= mPerSecond * std::chrono::duration<double>(now - mFloodStart).count())
                break;
            BDPacket packet;
            if (!mGenerator(packet))
            {
                mGenerator = nullptr;
                mFloodDone = true;
                break;
            }
            queue(packet);
            ++mFloodMade;
            ++mFloodSent;
        }
    }

    void write()
    {
        while (!mOut.empty())
        {
            const ssize_t sent = ::send(mClient, mOut.data(), mOut.size(), MSG_NOSIGNAL);
            if (sent > 0)
            {
                mOut.erase(0, static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                mWindowLeft = true;
            break;
        }
        mWaiting = mOut.size();
    }

    int mListener = -1;
    int mClient = -1;
    uint16_t mPort = 0;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mReading{true};
    std::atomic<bool> mInLobby{false};
    std::atomic<bool> mStartWanted{false};
    bool mGameStarted = false;
    Clock::time_point mNextTurnAt;
    std::atomic<int64_t> mTurnsSent{0};
    std::atomic<int64_t> mLastAck{-1};
    std::atomic<bool> mWindowLeft{false};
    std::atomic<std::size_t> mWaiting{0};
    std::atomic<uint64_t> mFloodSent{0};
    std::atomic<bool> mFloodDone{false};
    std::string mIn;
    std::string mOut;

    mutable std::mutex mMutex;
    BDPacket mHelloAnswer = level();
    BDPacket mLevelOkAnswer = pickNick();
    std::string mNick;
    std::vector<Clock::time_point> mAckTimes;
    std::deque<std::string> mExtra;
    Generator mGenerator;
    double mPerSecond = 0.0;
    Clock::time_point mFloodStart;
    uint64_t mFloodMade = 0;
};

//! Chat line n: its number, then letters up to 256 characters, the longest a server relays.
inline std::string longLine(int n)
{
    char head[32];
    std::snprintf(head, sizeof(head), "line %05d ", n);
    std::string line = head;
    while (line.size() < 256)
        line += static_cast<char>('a' + line.size() % 26);
    return line;
}

//! A flood of count long chat lines, numbered from 1.
inline HostileServer::Generator chatLines(int count)
{
    auto next = std::make_shared<int>(0);
    return [next, count](BDPacket& packet) {
        if (*next >= count)
            return false;
        packet = HostileServer::chat("Flooder", longLine(++*next));
        return true;
    };
}

//! Piles of gold named "Gold0", "Gold1"... over every tile, row by row and again: `count` of
//! them, or without end for a negative count.
inline HostileServer::Generator goldPiles(int32_t count = -1)
{
    auto next = std::make_shared<int32_t>(0);
    return [next, count](BDPacket& packet) {
        if (count >= 0 && *next >= count)
            return false;
        const int32_t n = (*next)++;
        packet = HostileServer::objectAdded("Gold" + std::to_string(n), "GoldstackLv1", n % HostileServer::MAP_SIZE,
            (n / HostileServer::MAP_SIZE) % HostileServer::MAP_SIZE);
        return true;
    };
}

//! The same message again and again, for as long as the flood runs.
inline HostileServer::Generator repeat(const BDPacket& message)
{
    return [message](BDPacket& packet) {
        packet = message;
        return true;
    };
}

//! Lines of a pane's text as the probe writes it (its line breaks written as "\n").
inline std::size_t lineCount(const std::string& probeText)
{
    std::size_t lines = 0;
    for (std::size_t at = probeText.find("\\n"); at != std::string::npos; at = probeText.find("\\n", at + 2))
        ++lines;
    return lines;
}

#endif // BD_TESTS_E2E_HOSTILESERVER_H

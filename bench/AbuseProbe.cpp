// What one abusive peer, or a crowd of addresses taking turns, costs the others on a real
// dedicated server: the server runs as its own process (build/barrowdeep --server ...), an
// honest host plays over real sockets and acks every turn at once, and one abuse at a time runs
// for a fixed time. Each case reports the host's turn rate, whether honest players of other
// addresses could join and how long it took, who honest was dropped, how fast the server's log
// grew, its CPU share and memory and what became of the abuser; the whole run ends with one
// markdown table. The window cases put a real game window (hosting, or a guest of a dedicated
// server) in a lobby under join-and-leave churn and read from its state probe the frames it
// drew and how late a member's chat line showed; they have a table of their own.
//
// The race cases host a game in a window again and again while a stranger tries its port every
// few milliseconds and sends its whole way into the lobby in one write: who became host.
//
// Run by hand (cmake -DBD_BUILD_BENCH=ON): ./build/bench/bench_abuse [--case NAME]...
//   [--seconds N] [--program PATH] [--list] (--program: another build's barrowdeep to measure,
//   as the server and as the window). The window cases need an X display (xvfb-run).
// The sockets bind to chosen loopback addresses so that the abuser, the honest host and the
// honest joiners come from different addresses: 127.0.0.1 to 127.0.0.6 for the honest ones,
// 127.0.0.3 and 127.0.0.10 on for abusers, a crowd of abusive machines from 127.0.1.1 on, the
// flooding players of a game from 127.0.2.1 on, fresh addresses from 127.1.0.1 on (the renewed
// loaders' own from 127.4.0.1).
#include "BenchStats.h"
#include "ChildProcess.h"
#include "GameWindow.h"
#include "PlayerSteps.h"
#include "TestSupport.h"

#include "BDApplication.h"
#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "network/PeerAdmission.h"
#include "network/ServerNotification.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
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

namespace
{
using Clock = std::chrono::steady_clock;

std::atomic<bool> gInterrupted{false};
//! The program of the dedicated server and of the game windows when not the build's own
//! (--program: another build, to compare with).
std::string gServerProgram;

void onInterrupt(int)
{
    gInterrupted = true;
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

//! Sleeps in short steps; false when the run was interrupted.
bool sleepFor(double seconds)
{
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds));
    while (Clock::now() < end)
    {
        if (gInterrupted)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !gInterrupted;
}

//! Waits until the condition holds, the time is over or the run is interrupted.
bool waitFor(double seconds, const std::function<bool()>& condition)
{
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds));
    while (!condition())
    {
        if (gInterrupted || Clock::now() >= end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

std::string byteRate(double bytesPerSecond)
{
    if (bytesPerSecond >= 1024.0 * 1024.0)
        return fixed(bytesPerSecond / (1024.0 * 1024.0), 2) + " MB/s";
    return fixed(bytesPerSecond / 1024.0, 1) + " KB/s";
}

// ---- One TCP connection, framed as the game frames its messages --------------------------

//! A non-blocking connection from a chosen loopback address: messages go out as the game's
//! framing has them (a big-endian uint32 size, then the body) and come back whole as packets.
class Connection
{
public:
    //! The largest message body taken from the server (as the game's own client takes).
    static constexpr uint32_t MAX_MESSAGE = 32u * 1024u * 1024u;

    Connection() = default;
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    //! Connects from localAddress to the loopback port within the time. A receive buffer
    //! above 0 is set before the connection (it then bounds what the kernel holds for us).
    bool open(const std::string& localAddress, uint16_t port, int receiveBuffer, int timeoutMs)
    {
        close();
        mGone = false;
        mError = 0;
        mFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (mFd < 0)
            return fail(errno);
        if (receiveBuffer > 0)
            ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        const int one = 1;
        ::setsockopt(mFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // The local port is chosen at connect, where ports of closed connections may be
        // taken again: a reconnect loop does not run out of them.
        ::setsockopt(mFd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof(one));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, localAddress.c_str(), &local.sin_addr) != 1
            || ::bind(mFd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0)
            return fail(errno);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(mFd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0)
        {
            if (errno != EINPROGRESS)
                return fail(errno);
            pollfd wait{mFd, POLLOUT, 0};
            if (::poll(&wait, 1, timeoutMs) != 1)
                return fail(ETIMEDOUT);
            int error = 0;
            socklen_t length = sizeof(error);
            ::getsockopt(mFd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error != 0)
                return fail(error);
        }
        return true;
    }

    //! Closes with a reset at once (SO_LINGER {1, 0}): no orderly close, nothing left waiting.
    void closeWithReset()
    {
        if (mFd >= 0)
        {
            const linger reset{1, 0};
            ::setsockopt(mFd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        }
        close();
    }

    void close()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
        mOut.clear();
        mOutOffset = 0;
        mIn.clear();
        mInOffset = 0;
    }

    int fd() const { return mFd; }
    //! Open and not found closed or broken by the other side.
    bool isUp() const { return mFd >= 0 && !mGone; }
    //! The errno of the last failure (0 while none).
    int error() const { return mError; }

    void queue(const BDPacket& body)
    {
        const std::size_t size = body.getDataSize();
        const char header[4] = {static_cast<char>((size >> 24) & 0xFF), static_cast<char>((size >> 16) & 0xFF),
            static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)};
        mOut.insert(mOut.end(), header, header + 4);
        const char* data = static_cast<const char*>(body.getData());
        if (size > 0)
            mOut.insert(mOut.end(), data, data + size);
    }
    std::size_t queued() const { return mOut.size() - mOutOffset; }

    //! Writes what the socket takes now.
    void flush()
    {
        while (isUp() && mOutOffset < mOut.size())
        {
            const ssize_t sent = ::send(mFd, mOut.data() + mOutOffset, mOut.size() - mOutOffset, MSG_NOSIGNAL);
            if (sent > 0)
            {
                mOutOffset += static_cast<std::size_t>(sent);
                mBytesOut += static_cast<uint64_t>(sent);
                continue;
            }
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            markGone(errno);
        }
        if (mOutOffset == mOut.size())
        {
            mOut.clear();
            mOutOffset = 0;
        }
        else if (mOutOffset > (1u << 20) && mOutOffset * 2 > mOut.size())
        {
            mOut.erase(mOut.begin(), mOut.begin() + static_cast<std::ptrdiff_t>(mOutOffset));
            mOutOffset = 0;
        }
    }

    //! Reads what has arrived, at most maxBytes (0: all of it), and appends the whole
    //! messages. A closed or broken connection is marked gone.
    void receive(std::vector<BDPacket>& messages, std::size_t maxBytes)
    {
        std::size_t read = 0;
        char chunk[65536];
        while (isUp() && (maxBytes == 0 || read < maxBytes))
        {
            const std::size_t wanted = maxBytes == 0 ? sizeof(chunk) : std::min(sizeof(chunk), maxBytes - read);
            const ssize_t got = ::recv(mFd, chunk, wanted, 0);
            if (got > 0)
            {
                mIn.insert(mIn.end(), chunk, chunk + got);
                read += static_cast<std::size_t>(got);
                mBytesIn += static_cast<uint64_t>(got);
                continue;
            }
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                break;
            markGone(got == 0 ? 0 : errno);
        }
        while (mIn.size() - mInOffset >= 4)
        {
            const unsigned char* head = reinterpret_cast<const unsigned char*>(mIn.data() + mInOffset);
            const uint32_t size = (static_cast<uint32_t>(head[0]) << 24) | (static_cast<uint32_t>(head[1]) << 16)
                | (static_cast<uint32_t>(head[2]) << 8) | static_cast<uint32_t>(head[3]);
            if (size > MAX_MESSAGE)
            {
                markGone(EPROTO);
                break;
            }
            if (mIn.size() - mInOffset < 4 + static_cast<std::size_t>(size))
                break;
            messages.emplace_back();
            if (size > 0)
                messages.back().append(mIn.data() + mInOffset + 4, size);
            mInOffset += 4 + static_cast<std::size_t>(size);
        }
        if (mInOffset == mIn.size())
        {
            mIn.clear();
            mInOffset = 0;
        }
        else if (mInOffset > (1u << 20))
        {
            mIn.erase(mIn.begin(), mIn.begin() + static_cast<std::ptrdiff_t>(mInOffset));
            mInOffset = 0;
        }
    }

    uint64_t bytesIn() const { return mBytesIn; }
    uint64_t bytesOut() const { return mBytesOut; }

private:
    bool fail(int error)
    {
        mError = error;
        close();
        return false;
    }
    void markGone(int error)
    {
        mGone = true;
        mError = error;
    }

    int mFd = -1;
    bool mGone = false;
    int mError = 0;
    std::vector<char> mOut;
    std::size_t mOutOffset = 0;
    std::vector<char> mIn;
    std::size_t mInOffset = 0;
    // Read by the probe's main thread while the connection's own thread runs.
    std::atomic<uint64_t> mBytesIn{0};
    std::atomic<uint64_t> mBytesOut{0};
};

//! Waits up to waitMs for any of the connections to have something to read (or to take
//! more when it has something queued).
void waitOn(const std::vector<Connection*>& connections, int waitMs)
{
    std::vector<pollfd> waits;
    for (Connection* connection : connections)
    {
        if (connection->isUp())
            waits.push_back(pollfd{connection->fd(),
                static_cast<short>(POLLIN | (connection->queued() > 0 ? POLLOUT : 0)), 0});
    }
    if (waits.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    else
        ::poll(waits.data(), waits.size(), waitMs);
}

ClientNotification message(ClientNotificationType type)
{
    return ClientNotification(type);
}

// ---- A player speaking the protocol as the game's own client does -------------------------

enum class PeerState
{
    connecting,
    handshake,
    parked,
    lobby,
    game,
    rejected,
    gone
};

//! One seat's configuration as the lobby sends it: faction, player and team, each maybe set.
struct SeatChoice
{
    int32_t mSeatId = 0;
    bool mSet[3] = {false, false, false};
    int32_t mValue[3] = {-1, -1, -1};
};

//! A player: hello, levelOK, setNick, readyForSeatConfiguration, then the lobby and the game,
//! every turn acknowledged as soon as it is read. As host it configures the seats (the named
//! humans on seats, computer keepers on the rest) and starts the game when asked. Runs on
//! its own thread (run); the other threads read it through the atomics and snapshots.
class Peer
{
public:
    Peer(std::string nick, std::string address, uint16_t port) :
        mNick(std::move(nick)), mAddress(std::move(address)), mPort(port)
    {
    }

    //! Reads at most this many bytes a second, through a receive buffer of that many bytes
    //! (a slow link): set before connect.
    void limitReading(std::size_t bytesPerSecond, int receiveBuffer)
    {
        mReadRate = bytesPerSecond;
        mReceiveBuffer = receiveBuffer;
    }
    //! Stops after its nickname: no lobby join (a parked connection).
    void parkAfterNick() { mPark = true; }
    //! Answers the level this long after it came (a slow machine loading it): set before
    //! connect.
    void loadFor(double seconds) { mLoadSeconds = seconds; }
    //! Says a chat line on its next pass (from any thread).
    void say(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mToSay.push_back(line);
    }

    //! Connects and says hello; false when the connection failed.
    bool connect(int timeoutMs)
    {
        mStartedAt = Clock::now();
        if (!mConnection.open(mAddress, mPort, mReceiveBuffer, timeoutMs))
        {
            setGone();
            return false;
        }
        ClientNotification hello = message(ClientNotificationType::hello);
        hello.mPacket << "Barrowdeep V " + BDApplication::version;
        mConnection.queue(hello.mPacket);
        mConnection.flush();
        mState = PeerState::handshake;
        mLastRead = Clock::now();
        return true;
    }

    //! One pass: waits up to waitMs, writes, reads and answers.
    void step(int waitMs)
    {
        if (!mConnection.isUp())
            return;
        // A slow reader waits for its link rather than for the socket.
        if (mReadRate > 0 && mTokens < 4096.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs,
                1 + static_cast<int>(1000.0 * (4096.0 - mTokens) / static_cast<double>(mReadRate)))));
        else
            waitOn({&mConnection}, waitMs);
        mConnection.flush();
        std::size_t budget = 0;
        const Clock::time_point now = Clock::now();
        if (mReadRate > 0)
        {
            mTokens = std::min(mTokens + secondsBetween(mLastRead, now) * static_cast<double>(mReadRate),
                std::max(16384.0, static_cast<double>(mReadRate) / 10.0));
            budget = static_cast<std::size_t>(mTokens);
        }
        mLastRead = now;
        if (mReadRate == 0 || budget > 0)
        {
            std::vector<BDPacket> messages;
            const uint64_t before = mConnection.bytesIn();
            mConnection.receive(messages, budget);
            if (mReadRate > 0)
                mTokens -= static_cast<double>(mConnection.bytesIn() - before);
            for (BDPacket& packet : messages)
                handle(packet);
        }
        if (mLevelLoading && Clock::now() >= mLevelLoadedAt)
        {
            mLevelLoading = false;
            send(message(ClientNotificationType::levelOK));
        }
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            lines.swap(mToSay);
        }
        for (const std::string& line : lines)
        {
            ClientNotification chat = message(ClientNotificationType::chat);
            chat.mPacket << line;
            send(chat);
        }
        if (mAbuse && mAbuseOn && mConnection.isUp())
            mAbuse(*this);
        configureAndStart();
        mConnection.flush();
        if (!mConnection.isUp())
            setGone();
    }

    //! Steps until stop is set or the connection is gone.
    void run(const std::atomic<bool>& stop)
    {
        while (!stop && !gInterrupted && mConnection.isUp())
            step(20);
        if (!mConnection.isUp())
            setGone();
    }

    //! As host: puts these players on seats (in seat order, the host's own seat kept),
    //! computer keepers on the others, and starts the game once they are all in the lobby.
    void startGameWith(const std::vector<std::string>& humans)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHumans = humans;
        mStartWanted = true;
    }

    //! Something to do on every pass once the measured time began (the abuser's side of a
    //! player).
    void setAbuse(std::function<void(Peer&)> abuse) { mAbuse = std::move(abuse); }
    //! The measured time begins: the abuse starts, the server's lines are counted anew.
    void beginWindow()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mServerLines.clear();
        mServerLineCount = 0;
        mChatLineCount = 0;
        mChatLinesFrom.clear();
        mAbuseOn = true;
    }

    Connection& connection() { return mConnection; }
    const Connection& connection() const { return mConnection; }
    const std::string& nick() const { return mNick; }
    PeerState state() const { return mState; }
    bool isHost() const { return mIsHost; }
    int64_t lastTurn() const { return mLastTurn; }
    int32_t mapSizeX() const { return mMapSizeX; }
    int32_t mapSizeY() const { return mMapSizeY; }
    //! When it became gone (valid once state() is gone).
    Clock::time_point goneAt() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mGoneAt;
    }
    Clock::time_point startedAt() const { return mStartedAt; }
    std::vector<Clock::time_point> turnTimes() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTurnTimes;
    }
    //! The server's first lines to this player (refusals, the game waiting) since the
    //! abuse began, and how many came in all.
    std::vector<std::string> serverLines(uint64_t& count) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        count = mServerLineCount;
        return mServerLines;
    }
    //! The other players' chat lines relayed to this player since the abuse began.
    uint64_t chatLines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mChatLineCount;
    }
    //! Those of one sender.
    uint64_t chatLinesFrom(const std::string& nick) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mChatLinesFrom.find(nick);
        return found == mChatLinesFrom.end() ? 0 : found->second;
    }

private:
    void handle(BDPacket& packet)
    {
        ServerNotificationType type = ServerNotificationType::loadLevel;
        if (!(packet >> type))
            return;
        switch (type)
        {
            case ServerNotificationType::loadLevel:
            {
                std::string version;
                int32_t x = 0;
                int32_t y = 0;
                if (packet >> version >> x >> y)
                {
                    mMapSizeX = x;
                    mMapSizeY = y;
                }
                if (mLoadSeconds > 0.0)
                {
                    mLevelLoading = true;
                    mLevelLoadedAt = Clock::now()
                        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(mLoadSeconds));
                }
                else
                    send(message(ClientNotificationType::levelOK));
                break;
            }
            case ServerNotificationType::pickNick:
            {
                ClientNotification nick = message(ClientNotificationType::setNick);
                nick.mPacket << mNick;
                send(nick);
                if (mPark)
                    mState = PeerState::parked;
                else
                    send(message(ClientNotificationType::readyForSeatConfiguration));
                break;
            }
            case ServerNotificationType::playerConfigChange:
                mIsHost = true;
                break;
            case ServerNotificationType::addPlayers:
            {
                uint32_t count = 0;
                packet >> count;
                for (uint32_t i = 0; i < count && packet; ++i)
                {
                    std::string nick;
                    int32_t id = 0;
                    if (packet >> nick >> id)
                        mPlayers.emplace_back(nick, id);
                }
                break;
            }
            case ServerNotificationType::removePlayers:
            {
                uint32_t count = 0;
                packet >> count;
                for (uint32_t i = 0; i < count && packet; ++i)
                {
                    int32_t id = 0;
                    if (packet >> id)
                        mPlayers.erase(std::remove_if(mPlayers.begin(), mPlayers.end(),
                                           [id](const std::pair<std::string, int32_t>& p) { return p.second == id; }),
                            mPlayers.end());
                }
                break;
            }
            case ServerNotificationType::seatConfigurationRefresh:
            {
                std::vector<SeatChoice> seats;
                while (!packet.getPacket().endOfPacket())
                {
                    SeatChoice seat;
                    packet >> seat.mSeatId;
                    for (int i = 0; i < 3; ++i)
                    {
                        packet >> seat.mSet[i];
                        if (seat.mSet[i])
                            packet >> seat.mValue[i];
                    }
                    if (!packet)
                        break;
                    seats.push_back(seat);
                }
                mSeats = seats;
                if (mState == PeerState::handshake)
                    mState = PeerState::lobby;
                break;
            }
            case ServerNotificationType::clientRejected:
                mState = PeerState::rejected;
                break;
            case ServerNotificationType::startGameMode:
                mState = PeerState::game;
                break;
            case ServerNotificationType::turnStarted:
            {
                int64_t turn = 0;
                if (!(packet >> turn))
                    break;
                mLastTurn = turn;
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    mTurnTimes.push_back(Clock::now());
                }
                ClientNotification ack = message(ClientNotificationType::ackNewTurn);
                ack.mPacket << turn;
                send(ack);
                break;
            }
            case ServerNotificationType::chat:
            {
                std::string from;
                packet >> from;
                std::lock_guard<std::mutex> lock(mMutex);
                ++mChatLineCount;
                ++mChatLinesFrom[from];
                break;
            }
            case ServerNotificationType::chatServer:
            {
                std::string text;
                if (!(packet >> text))
                    break;
                // The game's notices about creatures (whose names end with a number) are not
                // the server's word on the peers.
                const std::string first = text.substr(0, text.find(' '));
                if (!first.empty() && !std::isdigit(static_cast<unsigned char>(first.back())))
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    ++mServerLineCount;
                    if (mServerLines.size() < 8)
                        mServerLines.push_back(text);
                }
                break;
            }
            default:
                break;
        }
    }

    void send(const ClientNotification& notification)
    {
        mConnection.queue(notification.mPacket);
        mConnection.flush();
    }

    void configureAndStart()
    {
        std::vector<std::string> humans;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mStartWanted || mStartSent || !mIsHost || mState != PeerState::lobby || mSeats.empty())
                return;
            humans = mHumans;
        }
        // Every named player must be in the lobby first.
        std::vector<int32_t> ids;
        for (const std::string& human : humans)
        {
            auto found = std::find_if(mPlayers.begin(), mPlayers.end(),
                [&](const std::pair<std::string, int32_t>& p) { return p.first == human; });
            if (found == mPlayers.end())
                return;
            ids.push_back(found->second);
        }
        std::vector<SeatChoice> seats = mSeats;
        std::vector<bool> placed(ids.size(), false);
        std::vector<bool> taken(seats.size(), false);
        // The host keeps the seat it was given; the others take the next free seats.
        for (std::size_t s = 0; s < seats.size(); ++s)
        {
            if (!ids.empty() && seats[s].mSet[1] && seats[s].mValue[1] == ids.front())
            {
                placed[0] = true;
                taken[s] = true;
            }
        }
        for (std::size_t h = 0; h < ids.size(); ++h)
        {
            for (std::size_t s = 0; s < seats.size() && !placed[h]; ++s)
            {
                if (taken[s])
                    continue;
                seats[s].mSet[1] = true;
                seats[s].mValue[1] = ids[h];
                placed[h] = true;
                taken[s] = true;
            }
        }
        ClientNotification refresh = message(ClientNotificationType::seatConfigurationRefresh);
        for (std::size_t s = 0; s < seats.size(); ++s)
        {
            SeatChoice& seat = seats[s];
            if (!taken[s])
            {
                seat.mSet[1] = true;
                seat.mValue[1] = 2; // a computer keeper of the normal kind
            }
            if (!seat.mSet[0])
            {
                seat.mSet[0] = true;
                seat.mValue[0] = 0;
            }
            if (!seat.mSet[2])
            {
                seat.mSet[2] = true;
                seat.mValue[2] = seat.mSeatId;
            }
            refresh.mPacket << seat.mSeatId;
            for (int i = 0; i < 3; ++i)
            {
                refresh.mPacket << seat.mSet[i];
                if (seat.mSet[i])
                    refresh.mPacket << seat.mValue[i];
            }
        }
        send(refresh);
        send(message(ClientNotificationType::seatConfigurationSet));
        std::lock_guard<std::mutex> lock(mMutex);
        mStartSent = true;
    }

    void setGone()
    {
        if (mState == PeerState::gone)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        mGoneAt = Clock::now();
        mState = PeerState::gone;
    }

    std::string mNick;
    std::string mAddress;
    uint16_t mPort;
    Connection mConnection;
    std::size_t mReadRate = 0;
    int mReceiveBuffer = 0;
    double mTokens = 0.0;
    Clock::time_point mLastRead;
    bool mPark = false;
    double mLoadSeconds = 0.0;
    bool mLevelLoading = false;
    Clock::time_point mLevelLoadedAt;
    std::atomic<PeerState> mState{PeerState::connecting};
    std::atomic<bool> mIsHost{false};
    std::atomic<int64_t> mLastTurn{-1};
    std::atomic<int32_t> mMapSizeX{0};
    std::atomic<int32_t> mMapSizeY{0};
    Clock::time_point mStartedAt = Clock::now();
    std::vector<std::pair<std::string, int32_t>> mPlayers;
    std::vector<SeatChoice> mSeats;
    std::function<void(Peer&)> mAbuse;
    std::atomic<bool> mAbuseOn{false};

    mutable std::mutex mMutex;
    Clock::time_point mGoneAt;
    std::vector<Clock::time_point> mTurnTimes;
    std::vector<std::string> mServerLines;
    uint64_t mServerLineCount = 0;
    uint64_t mChatLineCount = 0;
    std::map<std::string, uint64_t> mChatLinesFrom;
    std::vector<std::string> mHumans;
    std::vector<std::string> mToSay;
    bool mStartWanted = false;
    bool mStartSent = false;
};

// ---- What a process costs ---------------------------------------------------------------

//! The CPU time the process used so far, in seconds (0 once it is gone).
double cpuSecondsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0.0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index)
    {
        if (index == 14)
            user = std::strtoull(field.c_str(), nullptr, 10);
        if (index == 15)
            system = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

//! The process's resident memory now and at its peak, in KB (0 once it is gone).
void memoryOf(pid_t pid, uint64_t& residentKb, uint64_t& peakKb)
{
    residentKb = 0;
    peakKb = 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
    {
        if (line.rfind("VmRSS:", 0) == 0)
            residentKb = std::strtoull(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("VmHWM:", 0) == 0)
            peakKb = std::strtoull(line.c_str() + 6, nullptr, 10);
    }
}

uint64_t fileSizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

// ---- The dedicated server ----------------------------------------------------------------

//! The real dedicated server in a fresh user folder, killed when this goes whatever happened
//! (and by the kernel should the probe itself die: setpriv's parent death signal).
class Server
{
public:
    //! levelFolder: "multiplayer" (served with --server) or "skirmish" (copied into the user
    //! folder and served with --servercustom). A file limit above 0 starts it with at most that
    //! many descriptors (as under "ulimit -n").
    bool start(const std::string& level, const std::string& levelFolder, std::string& failure, int fileLimit = 0,
        const std::string& levelText = std::string())
    {
        const int port = TestSupport::freePort();
        if (port <= 0)
        {
            failure = "no free port";
            return false;
        }
        mPort = static_cast<uint16_t>(port);
        const std::string userFolder = mFolder.path() + "user/";
        std::filesystem::create_directories(userFolder + "levels/multiplayer/");
        std::vector<std::string> args = {"--appData", userFolder, "--port", std::to_string(port)};
        if (!levelText.empty())
        {
            // A level made for the case, served as a custom one.
            std::ofstream out(userFolder + "levels/multiplayer/" + level, std::ios::binary);
            out << levelText;
            if (!out)
            {
                failure = "could not write the level " + level;
                return false;
            }
            args.insert(args.end(), {"--servercustom", level});
        }
        else if (levelFolder == "multiplayer")
        {
            args.insert(args.end(), {"--server", level});
        }
        else
        {
            std::error_code error;
            std::filesystem::copy_file(std::string(TestSupport::dataDir()) + "levels/" + levelFolder + "/" + level,
                userFolder + "levels/multiplayer/" + level, error);
            if (error)
            {
                failure = "no level " + level + ": " + error.message();
                return false;
            }
            args.insert(args.end(), {"--servercustom", level});
        }
        mLogPath = userFolder + "barrowdeep.log";
        std::string program = gServerProgram.empty() ? TestSupport::barrowdeepExe() : gServerProgram;
        // The dedicated server needs no display (the probe keeps its own for the game windows).
        args.insert(args.begin(), {"-u", "DISPLAY", program});
        program = "/usr/bin/env";
        if (fileLimit > 0)
        {
            args.insert(args.begin(), {"--nofile=" + std::to_string(fileLimit), "--", program});
            program = "/usr/bin/prlimit";
        }
        if (::access("/usr/bin/setpriv", X_OK) == 0)
        {
            args.insert(args.begin(), {"--pdeathsig", "SIGKILL", "--", program});
            program = "/usr/bin/setpriv";
        }
        mProcess = std::make_unique<ChildProcess>(program, args, mFolder.path());
        const std::string listening = "Server listening on port " + std::to_string(port);
        if (!waitFor(90.0, [&] { return !mProcess->running() || mProcess->out().find(listening) != std::string::npos; })
            || !mProcess->running())
        {
            failure = "the server did not start: " + mProcess->err().substr(0, 300);
            return false;
        }
        return true;
    }

    uint16_t port() const { return mPort; }
    pid_t pid() const { return mProcess ? mProcess->pid() : -1; }
    bool running() const { return mProcess && mProcess->running(); }
    const std::string& logPath() const { return mLogPath; }

    uint64_t logSize() const { return fileSizeOf(mLogPath); }

    //! The CPU time the server used so far, in seconds.
    double cpuSeconds() const { return cpuSecondsOf(pid()); }

    //! Asks it to stop (SIGTERM); the seconds it took, or -1 when it had to be killed.
    double stop()
    {
        if (!mProcess || !mProcess->running())
            return 0.0;
        const Clock::time_point asked = Clock::now();
        mProcess->signal(SIGTERM);
        if (mProcess->waitForExit(std::chrono::seconds(15)))
            return secondsBetween(asked, Clock::now());
        mProcess.reset();
        return -1.0;
    }

    //! The lines of the log written from that offset on that contain the text, at most max of
    //! them (from the text on), and how many there were in all.
    std::vector<std::string> linesSince(
        uint64_t offset, const std::string& text, std::size_t max, uint64_t& count) const
    {
        std::vector<std::string> lines;
        count = 0;
        std::ifstream in(mLogPath, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string line;
        while (std::getline(in, line))
        {
            const std::size_t at = line.find(text);
            if (at == std::string::npos)
                continue;
            ++count;
            if (lines.size() < max)
                lines.push_back(line.substr(at, 160));
        }
        return lines;
    }

private:
    TestSupport::TempDir mFolder;
    std::unique_ptr<ChildProcess> mProcess;
    uint16_t mPort = 0;
    std::string mLogPath;
};

// ---- Abusers that are no players ---------------------------------------------------------

//! What an abuser of its own thread says of itself at the end.
class Abuser
{
public:
    virtual ~Abuser() = default;
    virtual void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point start) = 0;
    virtual std::string outcome(Clock::time_point start) const = 0;
    //! Once its abuse is in place (the honest joiner comes then).
    bool ready() const { return mReady; }

protected:
    std::atomic<bool> mReady{false};
};

//! Connections that say hello, levelOK and their nickname, then nothing more (they read what
//! comes, as a client would).
class ParkedConnections : public Abuser
{
public:
    ParkedConnections(std::string address, int count) : mAddress(std::move(address)), mCount(count) {}

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        for (int i = 0; i < mCount && !stop && !gInterrupted; ++i)
        {
            mPeers.push_back(std::make_unique<Peer>("Parked" + std::to_string(i), mAddress, port));
            mPeers.back()->parkAfterNick();
            mPeers.back()->connect(2000);
            // Each one parked before the next comes, as a patient stranger does.
            const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
            while (Clock::now() < until && mPeers.back()->state() == PeerState::handshake)
                mPeers.back()->step(10);
        }
        mReady = true;
        while (!stop && !gInterrupted)
        {
            std::vector<Connection*> connections;
            for (auto& peer : mPeers)
                connections.push_back(&peer->connection());
            waitOn(connections, 20);
            for (auto& peer : mPeers)
                peer->step(0);
        }
    }

    std::string outcome(Clock::time_point start) const override
    {
        int parked = 0;
        int refused = 0;
        int dropped = 0;
        double firstDrop = -1.0;
        for (const auto& peer : mPeers)
        {
            if (peer->state() == PeerState::parked)
                ++parked;
            else if (peer->state() == PeerState::gone)
            {
                // Gone within two seconds of its connection: refused, not dropped later.
                if (secondsBetween(peer->startedAt(), peer->goneAt()) < 2.0)
                    ++refused;
                else
                {
                    ++dropped;
                    const double at = secondsBetween(start, peer->goneAt());
                    if (firstDrop < 0.0 || at < firstDrop)
                        firstDrop = at;
                }
            }
        }
        std::string text = std::to_string(mPeers.size()) + " opened: " + std::to_string(parked)
            + " still parked at the end, " + std::to_string(refused) + " refused at once";
        if (dropped > 0)
            text += ", " + std::to_string(dropped) + " dropped (first at " + fixed(firstDrop, 1) + " s)";
        return text;
    }

private:
    std::string mAddress;
    int mCount;
    std::vector<std::unique_ptr<Peer>> mPeers;
};

//! The loopback address n of a range that begins at the block (127.0.<block>.1 for blocks
//! below 256; 127.1.0.1 for block 256): 254 addresses a block, none ending in 0 or 255.
std::string loopbackAddress(uint32_t firstBlock, uint64_t n)
{
    const uint64_t block = firstBlock + n / 254;
    return "127." + std::to_string((block >> 8) & 255) + "." + std::to_string(block & 255) + "."
        + std::to_string(n % 254 + 1);
}

//! The loopback addresses 127.0.1.1 and on: one per abusive machine of a crowd.
std::vector<std::string> crowdAddresses(int count)
{
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back(loopbackAddress(1, static_cast<uint64_t>(i)));
    return addresses;
}

//! The addresses from..to of 127.0.0.x.
std::vector<std::string> hostAddresses(int from, int to)
{
    std::vector<std::string> addresses;
    for (int i = from; i <= to; ++i)
        addresses.push_back("127.0.0." + std::to_string(i));
    return addresses;
}

//! Addresses handed out in turn to an abuser's connections, from any of its threads: a fixed
//! list taken round and round, or (none given) a fresh address each time, 127.1.0.1 on.
class AddressPool
{
public:
    explicit AddressPool(std::vector<std::string> cycle = {}) : mCycle(std::move(cycle)) {}

    std::string next()
    {
        const uint64_t n = mNext++;
        return mCycle.empty() ? loopbackAddress(256, n) : mCycle[n % mCycle.size()];
    }
    //! How many different addresses were handed out.
    uint64_t used() const
    {
        return mCycle.empty() ? mNext.load() : std::min<uint64_t>(mNext.load(), mCycle.size());
    }

private:
    std::vector<std::string> mCycle;
    std::atomic<uint64_t> mNext{0};
};

std::string addressCount(uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " address" : " addresses");
}

std::shared_ptr<AddressPool> freshAddresses()
{
    return std::make_shared<AddressPool>();
}

std::shared_ptr<AddressPool> cycleOf(std::vector<std::string> addresses)
{
    return std::make_shared<AddressPool>(std::move(addresses));
}

//! A hello as the game's client says it (or with another version text).
BDPacket helloMessage(const std::string& version = "Barrowdeep V " + BDApplication::version)
{
    BDPacket hello;
    hello << ClientNotificationType::hello << version;
    return hello;
}

//! Whether the message is the lobby's news that a player of that nickname joined.
bool namesPlayer(BDPacket& packet, const std::string& nick)
{
    ServerNotificationType type = ServerNotificationType::loadLevel;
    uint32_t count = 0;
    if (!(packet >> type) || type != ServerNotificationType::addPlayers || !(packet >> count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        int32_t id = 0;
        if (!(packet >> name >> id))
            return false;
        if (name == nick)
            return true;
    }
    return false;
}

//! Runs the body on that many threads at once and waits for them all.
void onThreads(int threads, const std::function<void(int)>& body)
{
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back(body, i);
    for (std::thread& worker : workers)
        worker.join();
}

//! A number of connections that send nothing (or a hello and nothing more), each opened
//! again as soon as it is closed: from one address, spread over several (slot i from address
//! i modulo their count), or each from a fresh address, at most so many new ones a minute
//! past the first of each slot.
class RenewedIdleConnections : public Abuser
{
public:
    RenewedIdleConnections(std::string address, int count) : mAddresses{std::move(address)}, mSlots(count) {}
    RenewedIdleConnections(std::vector<std::string> addresses, int count) :
        mAddresses(std::move(addresses)), mSlots(count)
    {
    }
    RenewedIdleConnections(std::shared_ptr<AddressPool> fresh, int count, bool sayHello, double opensPerMinute) :
        mFresh(std::move(fresh)), mSlots(count), mSayHello(sayHello), mOpensPerMinute(opensPerMinute)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        const Clock::time_point began = Clock::now();
        while (!stop && !gInterrupted)
        {
            const Clock::time_point now = Clock::now();
            for (std::size_t index = 0; index < mSlots.size(); ++index)
            {
                Slot& slot = mSlots[index];
                if (slot.mConnection.isUp())
                {
                    std::vector<BDPacket> ignored;
                    slot.mConnection.receive(ignored, 0);
                    if (slot.mConnection.isUp())
                        continue;
                    const double held = secondsBetween(slot.mOpenedAt, now);
                    if (held < 1.0)
                        ++mRefused;
                    else
                    {
                        ++mDropped;
                        mLongestHeld = std::max(mLongestHeld, held);
                    }
                    slot.mConnection.close();
                    slot.mRetryAt = now + (held < 1.0 ? std::chrono::milliseconds(50) : std::chrono::milliseconds(0));
                }
                if (now < slot.mRetryAt)
                    continue;
                if (mOpensPerMinute > 0.0
                    && static_cast<double>(mOpened) >= static_cast<double>(mSlots.size())
                            + secondsBetween(began, now) * mOpensPerMinute / 60.0)
                    continue;
                const std::string address = mFresh ? mFresh->next() : mAddresses[index % mAddresses.size()];
                if (slot.mConnection.open(address, port, 0, 1000))
                {
                    ++mOpened;
                    slot.mOpenedAt = Clock::now();
                    if (mSayHello)
                    {
                        slot.mConnection.queue(helloMessage());
                        slot.mConnection.flush();
                    }
                }
                else
                {
                    slot.mRetryAt = now + std::chrono::milliseconds(50);
                }
            }
            if (mOpened >= mSlots.size())
                mReady = true;
            std::vector<Connection*> connections;
            for (Slot& slot : mSlots)
                connections.push_back(&slot.mConnection);
            waitOn(connections, 20);
        }
        const Clock::time_point end = Clock::now();
        for (Slot& slot : mSlots)
        {
            if (slot.mConnection.isUp())
                mLongestHeld = std::max(mLongestHeld, secondsBetween(slot.mOpenedAt, end));
        }
    }

    std::string outcome(Clock::time_point) const override
    {
        std::string text = std::to_string(mOpened) + " connections in " + std::to_string(mSlots.size()) + " slots";
        if (mFresh)
            text += " from " + addressCount(mFresh->used());
        return text + ": " + std::to_string(mDropped) + " dropped after a wait, " + std::to_string(mRefused)
            + " closed at once; one held " + fixed(mLongestHeld, 0) + " s at most";
    }

private:
    struct Slot
    {
        Connection mConnection;
        Clock::time_point mOpenedAt;
        Clock::time_point mRetryAt;
    };
    std::vector<std::string> mAddresses;
    std::shared_ptr<AddressPool> mFresh;
    std::vector<Slot> mSlots;
    bool mSayHello = false;
    double mOpensPerMinute = 0.0;
    uint64_t mOpened = 0;
    uint64_t mRefused = 0;
    uint64_t mDropped = 0;
    double mLongestHeld = 0.0;
};

//! Silent connections, each from a new address, so many a second, each kept until the server
//! closes it (what it sends is read). Ready once it has run a while (the places full).
class PacedFreshConnections : public Abuser
{
public:
    PacedFreshConnections(std::shared_ptr<AddressPool> fresh, double perSecond, double readyAfter) :
        mFresh(std::move(fresh)), mPerSecond(perSecond), mReadyAfter(readyAfter)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        const Clock::time_point began = Clock::now();
        while (!stop && !gInterrupted)
        {
            const Clock::time_point now = Clock::now();
            if (static_cast<double>(mOpened) < 1.0 + secondsBetween(began, now) * mPerSecond)
            {
                auto connection = std::make_unique<Held>();
                if (connection->mConnection.open(mFresh->next(), port, 0, 1000))
                {
                    ++mOpened;
                    connection->mOpenedAt = now;
                    mHeld.push_back(std::move(connection));
                }
            }
            for (auto it = mHeld.begin(); it != mHeld.end();)
            {
                std::vector<BDPacket> ignored;
                (*it)->mConnection.receive(ignored, 0);
                if ((*it)->mConnection.isUp())
                {
                    ++it;
                    continue;
                }
                ++mClosed;
                mLongestHeld = std::max(mLongestHeld, secondsBetween((*it)->mOpenedAt, now));
                it = mHeld.erase(it);
            }
            if (secondsBetween(began, now) >= mReadyAfter)
                mReady = true;
            std::vector<Connection*> connections;
            for (auto& held : mHeld)
                connections.push_back(&held->mConnection);
            waitOn(connections, 20);
        }
    }

    std::string outcome(Clock::time_point) const override
    {
        return std::to_string(mOpened) + " connections from " + addressCount(mFresh->used()) + ": "
            + std::to_string(mClosed) + " closed by the server (one held " + fixed(mLongestHeld, 1) + " s at most), "
            + std::to_string(mHeld.size()) + " held at the end";
    }

private:
    struct Held
    {
        Connection mConnection;
        Clock::time_point mOpenedAt;
    };
    std::shared_ptr<AddressPool> mFresh;
    double mPerSecond;
    double mReadyAfter;
    std::vector<std::unique_ptr<Held>> mHeld;
    uint64_t mOpened = 0;
    uint64_t mClosed = 0;
    double mLongestHeld = 0.0;
};

//! Connections that say hello at once and are closed by the attacker itself after a while,
//! then renewed from a new address; a few more from addresses of their own try every few ms to
//! fill the gaps. One the server turns away or closes tries again from its address at that
//! pace (keeping whatever that address earned). Ready once the first were renewed.
class RenewedLoaders : public Abuser
{
public:
    RenewedLoaders(std::shared_ptr<AddressPool> fresh, int renewed, int fillers, double holdSeconds, int retryMs,
        double readyAfter) :
        mFresh(std::move(fresh)), mSlots(static_cast<std::size_t>(renewed + fillers)), mRenewed(renewed),
        mHoldSeconds(holdSeconds), mRetryMs(retryMs), mReadyAfter(readyAfter)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        const Clock::time_point began = Clock::now();
        for (std::size_t i = 0; i < mSlots.size(); ++i)
            mSlots[i].mAddress = i < mRenewed ? mFresh->next() : loopbackAddress(4 * 256, i);
        while (!stop && !gInterrupted)
        {
            const Clock::time_point now = Clock::now();
            for (std::size_t i = 0; i < mSlots.size(); ++i)
            {
                Slot& slot = mSlots[i];
                if (slot.mConnection.isUp())
                {
                    std::vector<BDPacket> ignored;
                    slot.mConnection.receive(ignored, 0);
                    if (!slot.mConnection.isUp())
                    {
                        // Turned away at once, or closed after a while by the server.
                        ++(secondsBetween(slot.mOpenedAt, now) < 1.0 ? mRefused : mClosedByServer);
                        slot.mConnection.close();
                        slot.mRetryAt = now + std::chrono::milliseconds(mRetryMs);
                    }
                    else if (secondsBetween(slot.mOpenedAt, now) >= mHoldSeconds)
                    {
                        ++mClosedByItself;
                        slot.mConnection.close();
                        if (i < mRenewed)
                            slot.mAddress = mFresh->next();
                        slot.mRetryAt = now;
                    }
                }
                if (slot.mConnection.isUp() || now < slot.mRetryAt)
                    continue;
                if (slot.mConnection.open(slot.mAddress, port, 0, 1000))
                {
                    ++mOpened;
                    slot.mOpenedAt = Clock::now();
                    slot.mConnection.queue(helloMessage());
                    slot.mConnection.flush();
                }
                else
                {
                    slot.mRetryAt = now + std::chrono::milliseconds(mRetryMs);
                }
            }
            if (secondsBetween(began, now) >= mReadyAfter)
                mReady = true;
            std::vector<Connection*> connections;
            for (Slot& slot : mSlots)
                connections.push_back(&slot.mConnection);
            waitOn(connections, mRetryMs);
        }
    }

    std::string outcome(Clock::time_point start) const override
    {
        const double seconds = std::max(1e-3, secondsBetween(start, Clock::now()));
        return std::to_string(mOpened) + " connections from " + addressCount(mFresh->used()) + " ("
            + fixed(static_cast<double>(mFresh->used()) / seconds, 1) + " new a second) and "
            + std::to_string(mSlots.size() - mRenewed) + " of their own: " + std::to_string(mClosedByItself)
            + " closed by the attacker after " + fixed(mHoldSeconds, 0) + " s, " + std::to_string(mClosedByServer)
            + " closed by the server later, " + std::to_string(mRefused) + " within 1 s";
    }

private:
    struct Slot
    {
        Connection mConnection;
        std::string mAddress;
        Clock::time_point mOpenedAt;
        Clock::time_point mRetryAt;
    };
    std::shared_ptr<AddressPool> mFresh;
    std::vector<Slot> mSlots;
    std::size_t mRenewed;
    double mHoldSeconds;
    int mRetryMs;
    double mReadyAfter;
    uint64_t mOpened = 0;
    uint64_t mRefused = 0;
    uint64_t mClosedByServer = 0;
    uint64_t mClosedByItself = 0;
};

//! Connect and close, again, as fast as the connections are made, on a number of threads
//! (bounded in count); the close is an orderly one or a reset at once (SO_LINGER {1, 0}).
class ReconnectLoop : public Abuser
{
public:
    static constexpr uint64_t MAX_CONNECTIONS = 5000000;

    explicit ReconnectLoop(std::string address, int threads = 1, bool reset = false) :
        mAddress(std::move(address)), mThreads(threads), mReset(reset)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        onThreads(mThreads, [&](int) {
            Connection connection;
            while (!stop && !gInterrupted && mMade + mFailed < MAX_CONNECTIONS)
            {
                if (connection.open(mAddress, port, 0, 1000))
                {
                    ++mMade;
                    mReady = true;
                }
                else
                {
                    ++mFailed;
                    // Out of local ports, or refused: a short breath, not a busy loop.
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                if (mReset)
                    connection.closeWithReset();
                else
                    connection.close();
            }
        });
    }

    std::string outcome(Clock::time_point start) const override
    {
        const double seconds = std::max(1e-3, secondsBetween(start, Clock::now()));
        return std::to_string(mMade) + " connections (" + fixed(static_cast<double>(mMade) / seconds, 0) + "/s), "
            + std::to_string(mFailed) + " failed to connect";
    }

private:
    std::string mAddress;
    int mThreads;
    bool mReset;
    std::atomic<uint64_t> mMade{0};
    std::atomic<uint64_t> mFailed{0};
};

//! Threads that each loop: connect from the pool's next address, say hello, levelOK, a
//! nickname of their own, the lobby's join and some chat lines in one write, then read until
//! the lobby names them (3 s at most), and close. Bounded in count.
class JoinLeaveChurn : public Abuser
{
public:
    static constexpr uint64_t MAX_ROUNDS = 5000000;

    JoinLeaveChurn(std::shared_ptr<AddressPool> pool, int threads, int chatLines) :
        mPool(std::move(pool)), mThreads(threads), mChatLines(chatLines)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        onThreads(mThreads, [&](int thread) {
            Connection connection;
            for (uint64_t round = 0; !stop && !gInterrupted && mRounds < MAX_ROUNDS; ++round)
            {
                const std::string nick = "Churn" + std::to_string(thread) + "x" + std::to_string(round);
                if (!connection.open(mPool->next(), port, 0, 1000))
                {
                    ++mFailed;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
                ++mRounds;
                mReady = true;
                connection.queue(helloMessage());
                BDPacket levelOK;
                levelOK << ClientNotificationType::levelOK;
                connection.queue(levelOK);
                BDPacket setNick;
                setNick << ClientNotificationType::setNick << nick;
                connection.queue(setNick);
                BDPacket ready;
                ready << ClientNotificationType::readyForSeatConfiguration;
                connection.queue(ready);
                for (int line = 0; line < mChatLines; ++line)
                {
                    BDPacket chat;
                    chat << ClientNotificationType::chat << ("line " + std::to_string(line) + " of " + nick);
                    connection.queue(chat);
                }
                connection.flush();
                bool named = false;
                const Clock::time_point until = Clock::now() + std::chrono::seconds(3);
                while (!named && connection.isUp() && !stop && !gInterrupted && Clock::now() < until)
                {
                    waitOn({&connection}, 20);
                    connection.flush();
                    std::vector<BDPacket> messages;
                    connection.receive(messages, 0);
                    for (BDPacket& packet : messages)
                        named = named || namesPlayer(packet, nick);
                }
                if (named)
                    ++mJoined;
                else if (!connection.isUp())
                    ++mTurnedAway;
                else
                    ++mUnanswered;
                connection.close();
            }
        });
    }

    std::string outcome(Clock::time_point start) const override
    {
        const double seconds = std::max(1e-3, secondsBetween(start, Clock::now()));
        return std::to_string(mRounds) + " rounds (" + fixed(static_cast<double>(mRounds) / seconds, 0) + "/s) from "
            + addressCount(mPool->used()) + ": " + std::to_string(mJoined) + " named in the lobby, "
            + std::to_string(mTurnedAway) + " closed first, " + std::to_string(mUnanswered)
            + " unanswered in 3 s; " + std::to_string(mFailed) + " failed to connect";
    }

private:
    std::shared_ptr<AddressPool> mPool;
    int mThreads;
    int mChatLines;
    std::atomic<uint64_t> mRounds{0};
    std::atomic<uint64_t> mFailed{0};
    std::atomic<uint64_t> mJoined{0};
    std::atomic<uint64_t> mTurnedAway{0};
    std::atomic<uint64_t> mUnanswered{0};
};

//! The start of a line that the server's log would write as one of its own CRITICAL lines.
const std::string FORGED_HEAD = "(00:00:00) (Server) [CRITICAL] (BDServer.cpp:1) FORGED";

//! Hellos whose version text holds line breaks (a new line, a carriage return, a Unicode
//! line separator) each followed by a line made to look like the server's own CRITICAL line;
//! each hello from a fresh address, a few threads at a time, a fixed number in all.
class ForgedHellos : public Abuser
{
public:
    ForgedHellos(int count, int threads) : mCount(static_cast<uint64_t>(count)), mThreads(threads) {}

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        const std::string version = "Barrowdeep V 0\n" + FORGED_HEAD + " line from a stranger\r" + FORGED_HEAD
            + " after a carriage return\xE2\x80\xA8" + FORGED_HEAD + " after a line separator\n" + FORGED_HEAD
            + " the last";
        mReady = true;
        onThreads(mThreads, [&](int) {
            Connection connection;
            while (!stop && !gInterrupted && mSent < mCount)
            {
                if (mSent++ >= mCount)
                    break;
                if (!connection.open(mPool.next(), port, 0, 1000))
                    continue;
                connection.queue(helloMessage(version));
                connection.flush();
                // Until the server closes it (2 s at most).
                const Clock::time_point until = Clock::now() + std::chrono::seconds(2);
                while (connection.isUp() && !stop && Clock::now() < until)
                {
                    waitOn({&connection}, 20);
                    std::vector<BDPacket> ignored;
                    connection.receive(ignored, 0);
                }
                connection.close();
            }
        });
    }

    std::string outcome(Clock::time_point) const override
    {
        return std::to_string(std::min(mSent.load(), mCount)) + " hellos from " + addressCount(mPool.used());
    }

private:
    uint64_t mCount;
    int mThreads;
    AddressPool mPool;
    std::atomic<uint64_t> mSent{0};
};

//! How many lines of the log from the offset on a reader would take for the server's own
//! CRITICAL lines made up by a peer: lines split where a viewer breaks them (a new line, a
//! carriage return, a Unicode line or paragraph separator, a vertical tab, a form feed),
//! beginning as FORGED_HEAD; and how many lines name the forgery at all.
void countForgedLines(const std::string& logPath, uint64_t offset, uint64_t& forged, uint64_t& naming)
{
    forged = 0;
    naming = 0;
    std::ifstream in(logPath, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string line;
    while (std::getline(in, line))
    {
        if (line.find("FORGED") == std::string::npos)
            continue;
        ++naming;
        for (const std::string& breakText : {std::string("\r"), std::string("\xE2\x80\xA8"),
                 std::string("\xE2\x80\xA9"), std::string("\xC2\x85"), std::string("\v"), std::string("\f")})
        {
            for (std::size_t at = line.find(breakText); at != std::string::npos; at = line.find(breakText, at + 1))
                line.replace(at, breakText.size(), "\n");
        }
        std::istringstream pieces(line);
        std::string piece;
        while (std::getline(pieces, piece))
            forged += piece.rfind(FORGED_HEAD, 0) == 0;
    }
}

//! Connections of one address walked into the lobby through the whole hand-shake, a few at
//! a time, each batch once the last is in or turned away; there they read what comes and
//! say nothing.
class LobbyWalkers : public Abuser
{
public:
    LobbyWalkers(std::string address, int count, int atOnce) : mAddress(std::move(address)), mCount(count), mAtOnce(atOnce)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        for (int first = 0; first < mCount && !stop && !gInterrupted; first += mAtOnce)
        {
            std::vector<Peer*> batch;
            for (int i = first; i < std::min(mCount, first + mAtOnce); ++i)
            {
                mPeers.push_back(std::make_unique<Peer>("Walker" + std::to_string(i), mAddress, port));
                if (mPeers.back()->connect(2000))
                    batch.push_back(mPeers.back().get());
            }
            const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
            while (!stop && !gInterrupted && Clock::now() < until
                && std::any_of(batch.begin(), batch.end(), [](Peer* p) { return p->state() == PeerState::handshake; }))
                stepAll(10);
        }
        mReady = true;
        while (!stop && !gInterrupted)
            stepAll(20);
    }

    std::string outcome(Clock::time_point) const override
    {
        int inLobby = 0;
        int gone = 0;
        for (const auto& peer : mPeers)
        {
            inLobby += peer->state() == PeerState::lobby;
            gone += peer->state() == PeerState::gone;
        }
        uint64_t told = 0;
        std::string first;
        for (const auto& peer : mPeers)
        {
            uint64_t count = 0;
            const std::vector<std::string> lines = peer->serverLines(count);
            told += count;
            if (first.empty() && !lines.empty())
                first = lines.front();
        }
        std::string text = std::to_string(mPeers.size()) + " walked: " + std::to_string(inLobby)
            + " in the lobby at the end, " + std::to_string(gone) + " closed";
        if (told > 0)
            text += " (told \"" + first + "\")";
        return text;
    }

private:
    void stepAll(int waitMs)
    {
        std::vector<Connection*> connections;
        for (auto& peer : mPeers)
            connections.push_back(&peer->connection());
        waitOn(connections, waitMs);
        for (auto& peer : mPeers)
            peer->step(0);
    }

    std::string mAddress;
    int mCount;
    int mAtOnce;
    std::vector<std::unique_ptr<Peer>> mPeers;
};

//! Connections that take each step of the hand-shake just before its time-out (hello,
//! levelOK, the nickname, the lobby's join, each a while after the server's answer), then stay
//! in the lobby; each opened again as soon as it is closed. One connection per address given
//! (several of one address when it is repeated). Stepping walkers say hello at once and leave
//! a step after their nickname instead of joining, to connect again at once (a step later
//! when the server closed them).
class SlowWalkers : public Abuser
{
public:
    SlowWalkers(std::string address, int count, double stepSeconds) :
        mAddresses(static_cast<std::size_t>(count), address), mSlots(static_cast<std::size_t>(count)),
        mStepSeconds(stepSeconds)
    {
    }
    SlowWalkers(std::vector<std::string> addresses, double stepSeconds, bool stepping) :
        mAddresses(std::move(addresses)), mSlots(mAddresses.size()), mStepSeconds(stepSeconds),
        mStepping(stepping)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        const auto pause = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(mStepSeconds));
        while (!stop && !gInterrupted)
        {
            const Clock::time_point now = Clock::now();
            for (std::size_t index = 0; index < mSlots.size(); ++index)
            {
                Slot& slot = mSlots[index];
                if (mStepping && slot.mOpened && slot.mStep == 3 && Clock::now() >= slot.mNextAt)
                {
                    ++mLeft;
                    mLongestHeld = std::max(mLongestHeld, secondsBetween(slot.mOpenedAt, Clock::now()));
                    slot.mConnection.close();
                    slot.mOpened = false;
                }
                if (!slot.mConnection.isUp())
                {
                    if (slot.mOpened)
                    {
                        ++mClosed;
                        mLongestHeld = std::max(mLongestHeld, secondsBetween(slot.mOpenedAt, now));
                        slot.mConnection.close();
                        slot.mOpened = false;
                        // A stepping walker the server closed comes again a step later.
                        if (mStepping)
                            slot.mRetryAt = now + pause;
                    }
                    if (now < slot.mRetryAt)
                        continue;
                    if (!slot.mConnection.open(mAddresses[index], port, 0, 1000))
                    {
                        slot.mRetryAt = now + std::chrono::milliseconds(200);
                        continue;
                    }
                    ++mOpenedCount;
                    // A name of its own: a name in use is refused with a close.
                    slot.mNick = "Slow" + std::to_string(mOpenedCount);
                    slot.mOpened = true;
                    slot.mOpenedAt = now;
                    slot.mStep = 0;
                    slot.mNextAt = mStepping ? now : now + pause;
                    slot.mAnswered = true;
                }
                std::vector<BDPacket> messages;
                slot.mConnection.receive(messages, 0);
                for (BDPacket& packet : messages)
                {
                    ServerNotificationType type = ServerNotificationType::loadLevel;
                    if (!(packet >> type))
                        continue;
                    if (type == ServerNotificationType::loadLevel || type == ServerNotificationType::pickNick)
                    {
                        slot.mAnswered = true;
                        slot.mNextAt = Clock::now() + pause;
                    }
                    if (type == ServerNotificationType::seatConfigurationRefresh && slot.mStep == 4)
                    {
                        slot.mStep = 5;
                        ++mInLobby;
                    }
                }
                // The next step once the server answered the last (the nickname and the join
                // have no answer of their own: a pause alone).
                if (slot.mStep < (mStepping ? 3 : 4) && slot.mAnswered && Clock::now() >= slot.mNextAt)
                {
                    BDPacket next;
                    if (slot.mStep == 0)
                        next = helloMessage();
                    else if (slot.mStep == 1)
                        next << ClientNotificationType::levelOK;
                    else if (slot.mStep == 2)
                        next << ClientNotificationType::setNick << slot.mNick;
                    else
                        next << ClientNotificationType::readyForSeatConfiguration;
                    slot.mConnection.queue(next);
                    ++slot.mStep;
                    slot.mAnswered = slot.mStep >= 2;
                    slot.mNextAt = Clock::now() + pause;
                }
                slot.mConnection.flush();
            }
            mReady = true;
            std::vector<Connection*> connections;
            for (Slot& slot : mSlots)
                connections.push_back(&slot.mConnection);
            waitOn(connections, 50);
        }
        const Clock::time_point end = Clock::now();
        for (Slot& slot : mSlots)
            if (slot.mConnection.isUp())
                mLongestHeld = std::max(mLongestHeld, secondsBetween(slot.mOpenedAt, end));
    }

    std::string outcome(Clock::time_point) const override
    {
        std::string text = std::to_string(mOpenedCount) + " opened, " + std::to_string(mInLobby)
            + " reached the lobby, " + std::to_string(mClosed) + " closed by the server";
        if (mStepping)
            text += ", " + std::to_string(mLeft) + " left after their nickname";
        return text + "; one held " + fixed(mLongestHeld, 0) + " s at most";
    }

private:
    struct Slot
    {
        Connection mConnection;
        bool mOpened = false;
        Clock::time_point mOpenedAt;
        Clock::time_point mRetryAt;
        Clock::time_point mNextAt;
        int mStep = 0;
        bool mAnswered = false;
        std::string mNick;
    };
    std::vector<std::string> mAddresses;
    std::vector<Slot> mSlots;
    double mStepSeconds;
    bool mStepping = false;
    uint64_t mLeft = 0;
    uint64_t mOpenedCount = 0;
    uint64_t mInLobby = 0;
    uint64_t mClosed = 0;
    double mLongestHeld = 0.0;
};

//! A lobby member that says a line, leaves, comes back and says a line again, as fast as the
//! server lets it (bounded in count).
class ReconnectingChatter : public Abuser
{
public:
    static constexpr uint64_t MAX_ROUNDS = 200000;

    explicit ReconnectingChatter(std::string address) : mAddress(std::move(address)) {}

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        while (!stop && !gInterrupted && mRounds + mFailed < MAX_ROUNDS)
        {
            Peer peer("Chatter", mAddress, port);
            const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
            if (peer.connect(1000))
            {
                while (!stop && !gInterrupted && Clock::now() < until && peer.state() == PeerState::handshake)
                    peer.step(5);
            }
            if (peer.state() != PeerState::lobby)
            {
                ++mFailed;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            ClientNotification chat(ClientNotificationType::chat);
            chat.mPacket << std::string("hello again");
            peer.connection().queue(chat.mPacket);
            peer.connection().flush();
            ++mRounds;
            mReady = true;
        }
    }

    std::string outcome(Clock::time_point start) const override
    {
        const double seconds = std::max(1e-3, secondsBetween(start, Clock::now()));
        return std::to_string(mRounds) + " rounds of join, chat, leave (" + fixed(static_cast<double>(mRounds) / seconds, 0)
            + "/s), " + std::to_string(mFailed) + " joins refused";
    }

private:
    std::string mAddress;
    uint64_t mRounds = 0;
    uint64_t mFailed = 0;
};

//! Lobby members that each say a chat line every few milliseconds, spread over a few addresses
//! (member i from address i modulo their count). One the server closes (at its seat time-out)
//! joins again from its address, at most once a second.
class ChatCrowd : public Abuser
{
public:
    ChatCrowd(std::vector<std::string> addresses, int members, int lineEveryMs) :
        mAddresses(std::move(addresses)), mSlots(static_cast<std::size_t>(members)), mLineEveryMs(lineEveryMs)
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point) override
    {
        auto join = [&](std::size_t index) {
            Slot& slot = mSlots[index];
            slot.mPeer = std::make_unique<Peer>("Crowd" + std::to_string(index) + "x" + std::to_string(slot.mJoins),
                mAddresses[index % mAddresses.size()], port);
            slot.mChatting = false;
            slot.mTriedAt = Clock::now();
            ++slot.mJoins;
            auto sent = mSent;
            auto last = std::make_shared<Clock::time_point>();
            const auto every = std::chrono::milliseconds(mLineEveryMs);
            slot.mPeer->setAbuse([sent, last, every](Peer& member) {
                const Clock::time_point now = Clock::now();
                if (now - *last < every)
                    return;
                *last = now;
                ClientNotification chat(ClientNotificationType::chat);
                chat.mPacket << std::string("crowd line");
                member.connection().queue(chat.mPacket);
                ++*sent;
            });
            slot.mPeer->connect(1000);
        };
        for (std::size_t index = 0; index < mSlots.size(); ++index)
        {
            join(index);
            // Each in the lobby before the next comes, as the members of a crowd do.
            const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
            while (!stop && !gInterrupted && Clock::now() < until && mSlots[index].mPeer->state() == PeerState::handshake)
                mSlots[index].mPeer->step(10);
        }
        while (!stop && !gInterrupted)
        {
            std::vector<Connection*> connections;
            for (Slot& slot : mSlots)
                connections.push_back(&slot.mPeer->connection());
            waitOn(connections, 2);
            bool allChatting = true;
            for (std::size_t index = 0; index < mSlots.size(); ++index)
            {
                Slot& slot = mSlots[index];
                if (slot.mPeer->state() == PeerState::gone || slot.mPeer->state() == PeerState::rejected)
                {
                    if (Clock::now() - slot.mTriedAt >= std::chrono::seconds(1))
                        join(index);
                    allChatting = false;
                    continue;
                }
                if (slot.mPeer->state() == PeerState::lobby && !slot.mChatting)
                {
                    slot.mPeer->beginWindow();
                    slot.mChatting = true;
                }
                allChatting = allChatting && slot.mChatting;
                slot.mPeer->step(0);
            }
            if (allChatting)
                mReady = true;
        }
    }

    std::string outcome(Clock::time_point start) const override
    {
        uint64_t joins = 0;
        for (const Slot& slot : mSlots)
            joins += slot.mJoins;
        const double seconds = std::max(1e-3, secondsBetween(start, Clock::now()));
        return std::to_string(mSlots.size()) + " members of " + addressCount(mAddresses.size()) + " said "
            + std::to_string(mSent->load()) + " lines (" + fixed(static_cast<double>(mSent->load()) / seconds, 0)
            + "/s), " + std::to_string(joins) + " joins";
    }

private:
    struct Slot
    {
        std::unique_ptr<Peer> mPeer;
        bool mChatting = false;
        uint64_t mJoins = 0;
        Clock::time_point mTriedAt;
    };
    std::vector<std::string> mAddresses;
    std::vector<Slot> mSlots;
    int mLineEveryMs;
    std::shared_ptr<std::atomic<uint64_t>> mSent = std::make_shared<std::atomic<uint64_t>>(0);
};

//! A crowd of addresses that asks for places without pause, as players would: each address
//! asks every few seconds (within its pace of connecting) while it holds fewer connections
//! than an address may; every connection it gets walks the whole way into the lobby at once
//! and stays there (those the server seats, for good; the others until their seat time-out
//! closes them). Ready once the crowd has asked for a while (the places full, every address in
//! the line).
class AskingCrowd : public Abuser
{
public:
    AskingCrowd(std::vector<std::string> addresses, double everySeconds) :
        mAddresses(std::move(addresses)), mEvery(everySeconds), mMembers(mAddresses.size())
    {
    }

    void run(uint16_t port, const std::atomic<bool>& stop, Clock::time_point start) override
    {
        const auto every = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(mEvery));
        std::vector<Clock::time_point> nextAsk(mAddresses.size());
        // Each address begins at its own moment within the first period.
        for (std::size_t a = 0; a < mAddresses.size(); ++a)
            nextAsk[a] = start + every * static_cast<int64_t>(a) / static_cast<int64_t>(mAddresses.size());
        uint64_t made = 0;
        while (!stop && !gInterrupted)
        {
            std::vector<Connection*> connections;
            for (auto& members : mMembers)
                for (auto& member : members)
                    connections.push_back(&member->connection());
            waitOn(connections, 5);
            const Clock::time_point now = Clock::now();
            for (std::size_t a = 0; a < mAddresses.size(); ++a)
            {
                auto& members = mMembers[a];
                for (auto& member : members)
                    member->step(0);
                members.erase(std::remove_if(members.begin(), members.end(),
                                  [](const std::unique_ptr<Peer>& member) {
                                      return member->state() == PeerState::gone
                                          || member->state() == PeerState::rejected;
                                  }),
                    members.end());
                if (now < nextAsk[a])
                    continue;
                nextAsk[a] += every;
                if (members.size() >= PeerAdmission::MAX_CONNECTIONS_PER_ADDRESS)
                    continue;
                ++mAsks;
                members.push_back(std::make_unique<Peer>("Asker" + std::to_string(made++), mAddresses[a], port));
                members.back()->connect(1000);
            }
            uint64_t inLobby = 0;
            for (auto& members : mMembers)
                for (auto& member : members)
                    inLobby += member->state() == PeerState::lobby ? 1 : 0;
            mInLobby = inLobby;
            if (secondsBetween(start, now) >= 15.0)
                mReady = true;
        }
    }

    std::string outcome(Clock::time_point start) const override
    {
        const double minutes = std::max(1e-3, secondsBetween(start, Clock::now()) / 60.0);
        return addressCount(mAddresses.size()) + " asking every " + fixed(mEvery, 1) + " s: "
            + std::to_string(mAsks.load()) + " asks (" + fixed(static_cast<double>(mAsks.load()) / minutes, 0)
            + " a minute), " + std::to_string(mInLobby.load()) + " of them in the lobby at the end";
    }

private:
    std::vector<std::string> mAddresses;
    double mEvery;
    std::vector<std::vector<std::unique_ptr<Peer>>> mMembers;
    std::atomic<uint64_t> mAsks{0};
    std::atomic<uint64_t> mInLobby{0};
};

// ---- The honest joiner -------------------------------------------------------------------

//! An honest player of another address trying to join the lobby once a second until it is
//! in (each try given a few seconds more than its loading takes); it then stays.
class Joiner
{
public:
    Joiner(std::string nick, std::string address, double loadSeconds, uint16_t port) :
        mNick(std::move(nick)), mAddress(std::move(address)), mLoadSeconds(loadSeconds), mPort(port)
    {
    }

    void run(const std::atomic<bool>& stop)
    {
        const Clock::time_point start = Clock::now();
        while (!stop && !gInterrupted)
        {
            ++mTries;
            const Clock::time_point tryStart = Clock::now();
            mPeer = std::make_unique<Peer>(mNick, mAddress, mPort);
            mPeer->loadFor(mLoadSeconds);
            if (mPeer->connect(2000))
            {
                while (!stop && !gInterrupted && mPeer->state() == PeerState::handshake
                    && secondsBetween(tryStart, Clock::now()) < 5.0 + mLoadSeconds)
                    mPeer->step(20);
            }
            uint64_t told = 0;
            const std::vector<std::string> lines = mPeer->serverLines(told);
            if (!lines.empty() && mPeer->state() != PeerState::lobby)
                mLastRefusal = lines.front();
            if (mPeer->state() == PeerState::lobby)
            {
                mJoinedAfter = secondsBetween(start, Clock::now());
                mPeer->run(stop);
                if (mPeer->state() == PeerState::gone)
                {
                    mDroppedAfter = secondsBetween(start, mPeer->goneAt());
                    uint64_t count = 0;
                    const std::vector<std::string> told = mPeer->serverLines(count);
                    if (!told.empty())
                        mDropLine = told.back();
                }
                return;
            }
            mPeer.reset();
            const Clock::time_point next = tryStart + std::chrono::seconds(1);
            while (!stop && !gInterrupted && Clock::now() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string outcome() const
    {
        const std::string told = mLastRefusal.empty() ? std::string() : " (told \"" + mLastRefusal + "\")";
        const std::string who = mLoadSeconds > 0.0 ? mNick + " (" + mAddress + ", loading " + fixed(mLoadSeconds, 0)
                + " s): " : std::string();
        if (mJoinedAfter < 0.0)
            return who + "no: refused " + std::to_string(mTries) + " tries" + told;
        std::string text = who + "yes, after " + fixed(mJoinedAfter, 1) + " s (try " + std::to_string(mTries) + ")"
            + told;
        if (mDroppedAfter >= 0.0)
            text += ", dropped at " + fixed(mDroppedAfter, 1) + " s" + (mDropLine.empty() ? "" : " (told \"" + mDropLine + "\")");
        return text;
    }

private:
    std::string mNick;
    std::string mAddress;
    double mLoadSeconds;
    uint16_t mPort;
    std::unique_ptr<Peer> mPeer;
    int mTries = 0;
    double mJoinedAfter = -1.0;
    double mDroppedAfter = -1.0;
    std::string mDropLine;
    std::string mLastRefusal;
};

// ---- The cases ---------------------------------------------------------------------------

const std::string HOST_ADDRESS = "127.0.0.1";
const std::string JOINER_ADDRESS = "127.0.0.2";
const std::string ABUSER_ADDRESS = "127.0.0.3";
const std::string TWIN_ADDRESS = "127.0.0.4";
//! Two honest players behind one router.
const std::string HOUSEHOLD_ADDRESS = "127.0.0.5";
const std::string SLOW_JOINER_ADDRESS = "127.0.0.6";

//! An honest player who tries to join once the abuse is in place: nickname, address and the
//! seconds its machine takes to load the level.
struct JoinerPlan
{
    std::string mNick;
    std::string mAddress;
    double mLoadSeconds;
};

const std::vector<JoinerPlan> NO_JOINER;
const std::vector<JoinerPlan> ONE_JOINER = {{"Joiner", JOINER_ADDRESS, 0.0}};
//! One whose machine loads the level in 3 s.
const std::vector<JoinerPlan> LOADING_JOINER = {{"Joiner", JOINER_ADDRESS, 3.0}};
//! Two players of one address whose machines take 6 and 8 s to load the level.
const std::vector<JoinerPlan> HOUSEHOLD = {{"Home1", HOUSEHOLD_ADDRESS, 6.0}, {"Home2", HOUSEHOLD_ADDRESS, 8.0}};
//! Two players of other addresses, one whose machine loads the level in 5 s, one that takes
//! 16 s (a slow machine, a big level).
const std::vector<JoinerPlan> LOADERS = {{"Quick", JOINER_ADDRESS, 5.0}, {"Slow", SLOW_JOINER_ADDRESS, 16.0}};

enum class Phase
{
    lobby,
    game
};

//! One abusive peer: where it runs, for how long, and what it does. A twin is the second
//! player of the game (its abuse switched on when the window opens); an abuser is no player.
struct Case
{
    std::string mName;
    std::string mWhat;
    std::string mLevel;
    std::string mLevelFolder;
    Phase mPhase;
    double mSeconds;
    bool mWithTwin;
    std::vector<JoinerPlan> mJoiners;
    //! The host reads at this rate (bytes a second; 0: as fast as it comes).
    std::size_t mHostReadRate = 0;
    std::function<void(Peer&)> mTwinAbuse;
    std::function<std::unique_ptr<Abuser>()> mAbuser;
    //! The server's descriptor limit (0: the machine's).
    int mFileLimit = 0;
    //! Count the log's lines that a peer made look like the server's own.
    bool mCountForged = false;
    //! Players of the game besides the host (and the twin), each from an address of its own
    //! and each doing this once the measured time begins.
    int mFloodingPlayers = 0;
    std::function<void(Peer&)> mPlayerAbuse = nullptr;
    //! An honest lobby member of another address, seatless, who once the abuse is in place
    //! says this many lines, one every so many seconds (none: 0).
    int mAskerLines = 0;
    double mAskerEvery = 0.0;
    //! The level's text when the case makes its own (served as a custom level named mLevel).
    std::function<std::string()> mLevelText = nullptr;
};

struct Row
{
    std::string mWhat;
    std::string mWhere;
    std::string mTurns;
    std::string mJoiner;
    std::string mHonestDropped;
    std::string mLog;
    std::string mCpu;
    std::string mMemory;
    std::string mAbuser;
    std::string mStop;
    //! The machine's load averages (1 and 5 minutes) at the end of the abuse.
    std::string mLoad;
};

//! Turns in [from, to) per second, and the longest wait between turns there (counting from
//! the window's edges).
void turnFigures(const std::vector<Clock::time_point>& turns, Clock::time_point from, Clock::time_point to,
    double& perSecond, double& longestGap)
{
    uint64_t count = 0;
    Clock::time_point previous = from;
    longestGap = 0.0;
    for (const Clock::time_point& t : turns)
    {
        if (t < from || t >= to)
            continue;
        ++count;
        longestGap = std::max(longestGap, secondsBetween(previous, t));
        previous = t;
    }
    longestGap = std::max(longestGap, secondsBetween(previous, to));
    perSecond = static_cast<double>(count) / std::max(1e-3, secondsBetween(from, to));
}

//! The twin's abuses.
//! perSecond 0: as fast as the server reads them (the socket is kept full; the twin's own
//! acknowledgements then wait behind what the kernel holds of its flood).
std::function<void(Peer&)> floodSettings(double perSecond)
{
    auto sent = std::make_shared<bool>(false);
    auto count = std::make_shared<uint64_t>(0);
    auto since = std::make_shared<Clock::time_point>();
    return [sent, count, since, perSecond](Peer& twin) {
        if (*since == Clock::time_point())
            *since = Clock::now();
        const double allowed = perSecond * secondsBetween(*since, Clock::now());
        while (twin.connection().queued() < 256 * 1024 && (perSecond <= 0.0 || static_cast<double>(*count) < allowed))
        {
            ++*count;
            ClientNotification request(ClientNotificationType::askSetPlayerSettings);
            *sent = !*sent;
            request.mPacket << *sent;
            twin.connection().queue(request.mPacket);
        }
    };
}

std::function<void(Peer&)> floodChat(std::size_t lineBytes)
{
    const std::string line(lineBytes, 'x');
    return [line](Peer& twin) {
        while (twin.connection().queued() < 2 * line.size())
        {
            ClientNotification chat(ClientNotificationType::chat);
            chat.mPacket << line;
            twin.connection().queue(chat.mPacket);
        }
    };
}

std::function<void(Peer&)> subscribeEveryTile()
{
    auto next = std::make_shared<int64_t>(0);
    return [next](Peer& twin) {
        const int64_t sizeX = twin.mapSizeX();
        const int64_t total = sizeX * twin.mapSizeY();
        while (*next < total && twin.connection().queued() < 256 * 1024)
        {
            ClientNotification ask(ClientNotificationType::askTileInfos);
            ask.mPacket << static_cast<int32_t>(*next % sizeX) << static_cast<int32_t>(*next / sizeX) << true;
            twin.connection().queue(ask.mPacket);
            ++*next;
        }
    };
}

std::function<void(Peer&)> ackFarTurn(int64_t turn)
{
    auto done = std::make_shared<bool>(false);
    return [done, turn](Peer& twin) {
        // Right after its acknowledgement of a real turn.
        if (*done || twin.lastTurn() < 1)
            return;
        ClientNotification ack(ClientNotificationType::ackNewTurn);
        ack.mPacket << turn;
        twin.connection().queue(ack.mPacket);
        *done = true;
    };
}

//! Requests the game refuses with a log line each (editor lights in a game), as fast as the
//! server reads them; each batch begins with a request the game takes, so that the refusals
//! never come a hundred in a row (which ends a connection).
std::function<void(Peer&)> floodRefusedRequests()
{
    return [](Peer& player) {
        while (player.connection().queued() < 64 * 1024)
        {
            ClientNotification settings(ClientNotificationType::askSetPlayerSettings);
            settings.mPacket << true;
            player.connection().queue(settings.mPacket);
            for (int i = 0; i < 9; ++i)
                player.connection().queue(ClientNotification(ClientNotificationType::editorAskCreateMapLight).mPacket);
        }
    };
}

//! FourHollows with every seat open to a human, and more seats (copies of its first one, each
//! with its own id, team and colour) up to the count.
std::string levelWithHumanSeats(int count)
{
    std::ifstream in(std::string(TestSupport::dataDir()) + "levels/multiplayer/FourHollows.level", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    for (std::size_t at = text.find("player\tChoice"); at != std::string::npos; at = text.find("player\tChoice", at))
        text.replace(at, 13, "player\tHuman");
    const std::size_t first = text.find("[Seat]\n");
    const std::size_t firstEnd = text.find("[/Seat]\n", first);
    const std::size_t seatsEnd = text.find("[/Seats]");
    if (first == std::string::npos || firstEnd == std::string::npos || seatsEnd == std::string::npos)
        return std::string();
    const std::string seat = text.substr(first, firstEnd + 8 - first);
    std::string more;
    for (int id = 5; id <= count; ++id)
    {
        std::string copy = seat;
        for (const char* key : {"seatId\t", "teamId\t", "colorId\t"})
        {
            const std::size_t at = copy.find(key);
            const std::size_t end = copy.find('\n', at);
            if (at != std::string::npos && end != std::string::npos)
                copy.replace(at + std::strlen(key), end - at - std::strlen(key), std::to_string(id));
        }
        more += copy;
    }
    text.insert(seatsEnd, more);
    return text;
}

std::vector<Case> allCases()
{
    const std::string four = "FourHollows.level";
    const std::string deep = "TheGreatDeep.level";
    std::vector<Case> cases;
    auto add = [&](Case c) { cases.push_back(std::move(c)); };

    add({"lobby", "none (lobby)", four, "multiplayer", Phase::lobby, 10, false, ONE_JOINER, 0, nullptr, nullptr});
    add({"parked", "12 connections parked after their nickname", four, "multiplayer", Phase::lobby, 40, false,
        ONE_JOINER, 0, nullptr, [] { return std::make_unique<ParkedConnections>(ABUSER_ADDRESS, 12); }});
    add({"idle", "8 idle connections from one address, renewed when dropped", four, "multiplayer", Phase::lobby, 40,
        false, ONE_JOINER, 0, nullptr, [] { return std::make_unique<RenewedIdleConnections>(ABUSER_ADDRESS, 8); }});
    add({"reconnect-lobby", "reconnect loop (lobby)", four, "multiplayer", Phase::lobby, 25, false, ONE_JOINER, 0,
        nullptr, [] { return std::make_unique<ReconnectLoop>(ABUSER_ADDRESS); }});
    add({"walk-in", "14 connections of one address walked into the lobby, 3 at a time", four, "multiplayer",
        Phase::lobby, 40, false, ONE_JOINER, 0, nullptr,
        [] { return std::make_unique<LobbyWalkers>(ABUSER_ADDRESS, 14, 3); }});
    add({"idle-3", "3 addresses renewing 3 idle connections each", four, "multiplayer", Phase::lobby, 40, false,
        ONE_JOINER, 0, nullptr, [] { return std::make_unique<RenewedIdleConnections>(crowdAddresses(3), 9); }});
    add({"idle-49", "49 addresses renewing 3 idle connections each", four, "multiplayer", Phase::lobby, 40, false,
        ONE_JOINER, 0, nullptr, [] { return std::make_unique<RenewedIdleConnections>(crowdAddresses(49), 147); }});
    add({"slow-walk", "3 connections of one address, each hand-shake step after 9 s", four, "multiplayer",
        Phase::lobby, 110, false, ONE_JOINER, 0, nullptr,
        [] { return std::make_unique<SlowWalkers>(ABUSER_ADDRESS, 3, 9.0); }});
    add({"chatter", "a lobby member that chats, leaves and comes back, as fast as it can", four, "multiplayer",
        Phase::lobby, 25, false, ONE_JOINER, 0, nullptr,
        [] { return std::make_unique<ReconnectingChatter>(ABUSER_ADDRESS); }});
    add({"game", "none (game of two players)", four, "multiplayer", Phase::game, 25, true, NO_JOINER, 0, nullptr,
        nullptr});

    add({"flood-paced", "accepted-message flood, 10,000 askSetPlayerSettings a second", four, "multiplayer",
        Phase::game, 25, true, NO_JOINER, 0, floodSettings(10000.0), nullptr});
    add({"flood", "accepted-message flood, askSetPlayerSettings as fast as the server reads", four, "multiplayer",
        Phase::game, 25, true, NO_JOINER, 0, floodSettings(0.0), nullptr});
    add({"reconnect-game", "reconnect loop (game)", four, "multiplayer", Phase::game, 25, true, NO_JOINER, 0, nullptr,
        [] { return std::make_unique<ReconnectLoop>(ABUSER_ADDRESS); }});
    add({"chat", "chat flood, 64 KB lines, to a host reading 200 KB/s", four, "multiplayer", Phase::game, 25, true,
        NO_JOINER, 200 * 1024, floodChat(64 * 1024), nullptr});
    add({"far-ack", "ack of turn 2^62", four, "multiplayer", Phase::game, 40, true, NO_JOINER, 0,
        ackFarTurn(int64_t(1) << 62), nullptr});
    add({"negative-ack", "ack of turn -1", four, "multiplayer", Phase::game, 40, true, NO_JOINER, 0, ackFarTurn(-1),
        nullptr});
    add({"deep", "none (TheGreatDeep, two players)", deep, "skirmish", Phase::game, 25, true, NO_JOINER, 0, nullptr,
        nullptr});
    add({"subscribe", "every tile of TheGreatDeep subscribed", deep, "skirmish", Phase::game, 25, true, NO_JOINER, 0,
        subscribeEveryTile(), nullptr});

    // What a stranger costs the others through the socket layer, the way in and the lobby.
    add({"reset-game", "reset loop (connect, close with SO_LINGER {1, 0}), one address, 3 threads (game)", four,
        "multiplayer", Phase::game, 25, true, NO_JOINER, 0, nullptr,
        [] { return std::make_unique<ReconnectLoop>(ABUSER_ADDRESS, 3, true); }});
    add({"reset-lobby", "reset loop (connect, close with SO_LINGER {1, 0}), one address, 3 threads (lobby)", four,
        "multiplayer", Phase::lobby, 25, false, ONE_JOINER, 0, nullptr,
        [] { return std::make_unique<ReconnectLoop>(ABUSER_ADDRESS, 3, true); }});
    add({"step-12", "12 addresses (127.0.0.100-111), one connection each: hello at once, levelOK, nickname and "
                    "close 9 s apart, then again",
        four, "multiplayer", Phase::lobby, 60, false, ONE_JOINER, 0, nullptr,
        [] { return std::make_unique<SlowWalkers>(hostAddresses(100, 111), 9.0, true); }});
    add({"parked-fresh", "10 connections that say hello and wait to be timed out, each renewed from a new "
                         "address (at most 100 new a minute)",
        four, "multiplayer", Phase::lobby, 60, false, ONE_JOINER, 0, nullptr,
        [] { return std::make_unique<RenewedIdleConnections>(freshAddresses(), 10, true, 100.0); }});
    add({"silent-fresh", "32 silent connections, each renewed at once from a new address", four, "multiplayer",
        Phase::lobby, 60, false, ONE_JOINER, 0, nullptr,
        [] { return std::make_unique<RenewedIdleConnections>(freshAddresses(), 32, false, 0.0); }});
    add({"silent-fresh-household", "32 silent connections, each renewed at once from a new address; two players "
                                   "of one address loading 6 and 8 s",
        four, "multiplayer", Phase::lobby, 60, false, HOUSEHOLD, 0, nullptr,
        [] { return std::make_unique<RenewedIdleConnections>(freshAddresses(), 32, false, 0.0); }});
    // The places on the way against fresh addresses at about two a second: loaders of 5 and
    // 16 s come once the places are full (and, for the renewed ones, the first were renewed).
    add({"silent-fresh-2", "a silent connection from a new address every 0.5 s, kept until the server closes it; "
                           "players loading 5 and 16 s",
        four, "multiplayer", Phase::lobby, 45, false, LOADERS, 0, nullptr,
        [] { return std::make_unique<PacedFreshConnections>(freshAddresses(), 2.0, 9.0); }});
    add({"renewed-loaders", "24 connections from new addresses saying hello at once, closed by the attacker after "
                            "11 s and renewed from new addresses, 8 more retrying every 5 ms; players loading 5 and "
                            "16 s",
        four, "multiplayer", Phase::lobby, 45, false, LOADERS, 0, nullptr,
        [] { return std::make_unique<RenewedLoaders>(freshAddresses(), 24, 8, 11.0, 5, 12.0); }});
    // SunkenCrossing has two seats: the host and the twin hold them, the member waits without.
    add({"seatless-member", "32 silent connections, each renewed at once from a new address, while a lobby member "
                            "waits without a seat (its time-out 60 s)",
        "SunkenCrossing.level", "multiplayer", Phase::lobby, 75, true, {{"Member", JOINER_ADDRESS, 0.0}}, 0, nullptr,
        [] { return std::make_unique<RenewedIdleConnections>(freshAddresses(), 32, false, 0.0); }});
    // Each closes once the lobby names it: a close right after the write goes before the
    // server has read the chat lines.
    add({"chat-300", "300 rotating chatters, 4 threads: hello, levelOK, nickname, join and 5 chat lines in one "
                     "write, close once in the lobby",
        four, "multiplayer", Phase::lobby, 30, false, NO_JOINER, 0, nullptr, [] {
            std::vector<std::string> addresses;
            for (uint64_t i = 0; i < 300; ++i)
                addresses.push_back(loopbackAddress(3 * 256, i));
            return std::make_unique<JoinLeaveChurn>(cycleOf(addresses), 4, 5);
        }});
    // The crowd's members are seatless strangers: the twin holds the level's second seat.
    {
        Case c{"chat-9", "9 seatless lobby members of 3 addresses, each saying a chat line every 10 ms; an honest "
                         "seatless member of another address says 30 lines, one every 2 s",
            "SunkenCrossing.level", "multiplayer", Phase::lobby, 65, true, NO_JOINER, 0, nullptr,
            [] { return std::make_unique<ChatCrowd>(crowdAddresses(3), 9, 10); }};
        c.mAskerLines = 30;
        c.mAskerEvery = 2.0;
        add(std::move(c));
    }
    {
        Case c{"flood-8", "8 players of a game of 9, each from an address of its own, asking for editor lights "
                          "(each refused with a log line) as fast as the server reads",
            "NineHumans.level", "multiplayer", Phase::game, 25, false, NO_JOINER, 0, nullptr, nullptr};
        c.mFloodingPlayers = 8;
        c.mPlayerAbuse = floodRefusedRequests();
        c.mLevelText = [] { return levelWithHumanSeats(9); };
        add(std::move(c));
    }
    // Crowds that ask for places without pause, begun before the joiner: what they cost it
    // (bench_crowd_wait models the same in simulated time).
    for (const auto& crowd : {std::pair<int, double>{8, 150}, {20, 240}, {40, 360}, {100, 720}})
    {
        add({"asking-" + std::to_string(crowd.first),
            std::to_string(crowd.first) + " addresses each asking for a place every 2.5 s (at most 3 connections "
                "each), their members in the lobby until closed (the first 3 on the free seats); the joiner "
                "comes 15 s later",
            four, "multiplayer", Phase::lobby, crowd.second, false, LOADING_JOINER, 0, nullptr, [count = crowd.first] {
                return std::make_unique<AskingCrowd>(crowdAddresses(count), 2.5);
            }});
    }
    // The server holds 9 descriptors once it listens, one a player and 8 connections in
    // the hand-shake: 16 leaves no descriptor for the newcomer that the places would refuse.
    add({"failed-accept", "the server at its descriptor limit (started under ulimit -n 16), 32 idle connections "
                          "of 16 addresses filling it",
        four, "multiplayer", Phase::lobby, 30, false, NO_JOINER, 0, nullptr,
        [] { return std::make_unique<RenewedIdleConnections>(crowdAddresses(16), 32); }, 16});
    add({"forged", "200 hellos whose version text holds line breaks and made-up CRITICAL lines, each from a new "
                   "address",
        four, "multiplayer", Phase::lobby, 20, false, NO_JOINER, 0, nullptr,
        [] { return std::make_unique<ForgedHellos>(200, 4); }, 0, true});
    return cases;
}

//! Appends a part to a cell's text, after a semicolon.
void addPart(std::string& text, const std::string& part)
{
    text += (text.empty() ? "" : "; ") + part;
}

std::string describeGone(const Peer& peer, Clock::time_point start)
{
    if (peer.state() != PeerState::gone)
        return "";
    return peer.nick() + " at " + fixed(secondsBetween(start, peer.goneAt()), 1) + " s";
}

//! Runs one case; the server is stopped (or killed) at the end whatever happened.
Row runCase(const Case& probeCase, double secondsOverride)
{
    Row row;
    row.mWhat = probeCase.mWhat;
    row.mWhere = probeCase.mLevel.substr(0, probeCase.mLevel.find('.')) + ", " + (probeCase.mPhase == Phase::lobby ? "lobby" : "game");
    const double seconds = secondsOverride > 0.0 ? secondsOverride : probeCase.mSeconds;
    std::cerr << "== " << probeCase.mName << ": " << probeCase.mWhat << " (" << seconds << " s)" << std::endl;

    Server server;
    std::string failure;
    if (!server.start(probeCase.mLevel, probeCase.mLevelFolder, failure, probeCase.mFileLimit,
            probeCase.mLevelText ? probeCase.mLevelText() : std::string()))
    {
        row.mAbuser = "not run: " + failure;
        return row;
    }

    std::atomic<bool> stopPlayers{false};
    std::atomic<bool> stopAbuse{false};
    std::vector<std::thread> threads;
    auto stopAll = [&] {
        stopAbuse = true;
        stopPlayers = true;
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    };

    Peer host("Host", HOST_ADDRESS, server.port());
    if (probeCase.mHostReadRate > 0)
        host.limitReading(probeCase.mHostReadRate, static_cast<int>(probeCase.mHostReadRate / 4));
    Peer twin("Twin", TWIN_ADDRESS, server.port());
    if (probeCase.mTwinAbuse)
        twin.setAbuse(probeCase.mTwinAbuse);

    auto give = [&](const std::string& why) {
        stopAll();
        row.mAbuser = "not run: " + why;
        server.stop();
        return row;
    };

    if (!host.connect(5000))
        return give("the host could not connect");
    threads.emplace_back([&] { host.run(stopPlayers); });
    if (!waitFor(20.0, [&] { return host.state() == PeerState::lobby && host.isHost(); }))
        return give("the host reached no lobby");
    if (probeCase.mWithTwin)
    {
        if (!twin.connect(5000))
            return give("the twin could not connect");
        threads.emplace_back([&] { twin.run(stopPlayers); });
        if (!waitFor(20.0, [&] { return twin.state() == PeerState::lobby; }))
            return give("the twin reached no lobby");
    }
    std::vector<std::unique_ptr<Peer>> players;
    for (int i = 0; i < probeCase.mFloodingPlayers; ++i)
    {
        players.push_back(std::make_unique<Peer>("Flood" + std::to_string(i),
            loopbackAddress(2, static_cast<uint64_t>(i)), server.port()));
        Peer* player = players.back().get();
        if (probeCase.mPlayerAbuse)
            player->setAbuse(probeCase.mPlayerAbuse);
        if (!player->connect(5000))
            return give("a player could not connect");
        threads.emplace_back([&, player] { player->run(stopPlayers); });
        if (!waitFor(20.0, [&] { return player->state() == PeerState::lobby; }))
            return give("a player reached no lobby");
    }
    if (probeCase.mPhase == Phase::game)
    {
        std::vector<std::string> humans = {"Host"};
        if (probeCase.mWithTwin)
            humans.push_back("Twin");
        for (const auto& player : players)
            humans.push_back(player->nick());
        host.startGameWith(humans);
        if (!waitFor(60.0, [&] {
                return host.lastTurn() >= 1 && (!probeCase.mWithTwin || twin.lastTurn() >= 1)
                    && std::all_of(players.begin(), players.end(), [](const auto& p) { return p->lastTurn() >= 1; });
            }))
            return give("the game did not start");
    }

    // Before the abuse: the honest rate to compare with.
    const double before = probeCase.mPhase == Phase::game ? 10.0 : 2.0;
    const Clock::time_point beforeStart = Clock::now();
    if (!sleepFor(before))
        return give("interrupted");

    const Clock::time_point start = Clock::now();
    const uint64_t logAtStart = server.logSize();
    const double cpuAtStart = server.cpuSeconds();
    uint64_t memoryAtStart = 0;
    uint64_t peak = 0;
    memoryOf(server.pid(), memoryAtStart, peak);
    const uint64_t twinSentAtStart = twin.connection().bytesOut();
    const uint64_t twinReceivedAtStart = twin.connection().bytesIn();
    std::unique_ptr<Abuser> abuser = probeCase.mAbuser ? probeCase.mAbuser() : nullptr;
    if (abuser)
        threads.emplace_back([&] { abuser->run(server.port(), stopAbuse, start); });
    twin.beginWindow();
    host.beginWindow();
    for (const auto& player : players)
        player->beginWindow();
    std::vector<std::unique_ptr<Joiner>> joiners;
    for (const JoinerPlan& plan : probeCase.mJoiners)
    {
        joiners.push_back(std::make_unique<Joiner>(plan.mNick, plan.mAddress, plan.mLoadSeconds, server.port()));
        Joiner* joiner = joiners.back().get();
        // It comes once the abuse is in place (at most 15 s after it began).
        threads.emplace_back([&, joiner] {
            waitFor(15.0, [&] { return !abuser || abuser->ready() || stopPlayers; });
            joiner->run(stopPlayers);
        });
    }
    // The honest seatless member: in once the abuse is in place, then its lines at its pace.
    const std::string askerNick = "Asker";
    std::atomic<int> askerSaid{0};
    std::atomic<bool> askerIn{false};
    std::mutex askerToldLock;
    std::vector<std::string> askerTold;
    if (probeCase.mAskerLines > 0)
    {
        threads.emplace_back([&] {
            waitFor(15.0, [&] { return !abuser || abuser->ready() || stopPlayers; });
            Peer asker(askerNick, JOINER_ADDRESS, server.port());
            if (!asker.connect(2000))
                return;
            const Clock::time_point until = Clock::now() + std::chrono::seconds(10);
            while (!stopPlayers && !gInterrupted && asker.state() == PeerState::handshake && Clock::now() < until)
                asker.step(20);
            if (asker.state() != PeerState::lobby)
                return;
            askerIn = true;
            Clock::time_point next = Clock::now();
            while (!stopPlayers && !gInterrupted && asker.connection().isUp())
            {
                if (askerSaid < probeCase.mAskerLines && Clock::now() >= next)
                {
                    asker.say("may I have a seat? (" + std::to_string(askerSaid.load() + 1) + ")");
                    ++askerSaid;
                    next += std::chrono::duration_cast<Clock::duration>(
                        std::chrono::duration<double>(probeCase.mAskerEvery));
                }
                asker.step(20);
            }
            // What the server answered it (its refused lines).
            uint64_t count = 0;
            const std::vector<std::string> lines = asker.serverLines(count);
            std::lock_guard<std::mutex> lock(askerToldLock);
            askerTold = lines;
        });
    }
    sleepFor(seconds);
    const Clock::time_point end = Clock::now();
    const uint64_t logAtEnd = server.logSize();
    const double cpuAtEnd = server.cpuSeconds();
    row.mLoad = loadAverage();
    uint64_t memoryAtEnd = 0;
    memoryOf(server.pid(), memoryAtEnd, peak);
    const bool serverRan = server.running();
    stopAll();
    const double window = secondsBetween(start, end);

    if (probeCase.mPhase == Phase::game)
    {
        const std::vector<Clock::time_point> turns = host.turnTimes();
        double rateBefore = 0.0;
        double gapBefore = 0.0;
        double rateDuring = 0.0;
        double gapDuring = 0.0;
        turnFigures(turns, beforeStart, start, rateBefore, gapBefore);
        turnFigures(turns, start, end, rateDuring, gapDuring);
        row.mTurns = fixed(rateBefore, 2) + " → " + fixed(rateDuring, 2) + " (longest wait " + fixed(gapDuring, 1)
            + " s)";
    }
    else
    {
        row.mTurns = "— (lobby)";
    }
    for (const auto& joiner : joiners)
        addPart(row.mJoiner, joiner->outcome());
    if (joiners.empty())
        row.mJoiner = "—";

    std::vector<std::string> gone;
    if (!describeGone(host, start).empty())
        gone.push_back(describeGone(host, start));
    if (!probeCase.mTwinAbuse && probeCase.mWithTwin && !describeGone(twin, start).empty())
        gone.push_back(describeGone(twin, start));
    row.mHonestDropped = gone.empty() ? "no" : "yes: ";
    for (std::size_t i = 0; i < gone.size(); ++i)
        row.mHonestDropped += (i > 0 ? ", " : "") + gone[i];

    row.mLog = byteRate(static_cast<double>(logAtEnd - std::min(logAtStart, logAtEnd)) / window);
    row.mCpu = fixed(100.0 * (cpuAtEnd - cpuAtStart) / window, 1) + " %";
    row.mMemory = fixed(static_cast<double>(memoryAtStart) / 1024.0, 0) + " → "
        + fixed(static_cast<double>(memoryAtEnd) / 1024.0, 0) + " MB (peak "
        + fixed(static_cast<double>(peak) / 1024.0, 0) + " MB)";

    std::string abuse;
    if (abuser)
        abuse = abuser->outcome(start);
    if (probeCase.mTwinAbuse)
    {
        const double sent = static_cast<double>(twin.connection().bytesOut() - twinSentAtStart);
        const double received = static_cast<double>(twin.connection().bytesIn() - twinReceivedAtStart);
        abuse = "sent " + byteRate(sent / window) + ", read " + byteRate(received / window);
        if (sent > 1024.0 * window)
            abuse += ", " + fixed(static_cast<double>(logAtEnd - std::min(logAtStart, logAtEnd)) / sent, 1)
                + " bytes of log per byte sent";
        const std::string twinGone = describeGone(twin, start);
        addPart(abuse, twinGone.empty() ? "still playing at the end" : "dropped: " + twinGone);
    }
    // What the server told the players while the abuse ran.
    for (Peer* peer : {&twin, &host})
    {
        if (peer == &twin && !probeCase.mTwinAbuse)
            continue;
        uint64_t count = 0;
        const std::vector<std::string> lines = peer->serverLines(count);
        if (count > 0)
            addPart(abuse, peer->nick() + " was told " + std::to_string(count) + " lines, first \"" + lines.front()
                + "\"");
    }
    // The abuser's chat that reached the honest host, and the honest member's.
    const uint64_t askerHeard = host.chatLinesFrom(askerNick);
    if (const uint64_t relayed = host.chatLines() - askerHeard)
        addPart(abuse, "chat lines relayed to the host: " + std::to_string(relayed) + " ("
            + fixed(static_cast<double>(relayed) / window, 2) + "/s)");
    if (probeCase.mAskerLines > 0)
        addPart(abuse, askerIn ? "the honest seatless member (" + JOINER_ADDRESS + ", a line every "
                    + fixed(probeCase.mAskerEvery, 1) + " s) got " + std::to_string(askerHeard) + " of "
                    + std::to_string(askerSaid.load()) + " lines through to the host"
                               : "the honest seatless member reached no lobby");
    if (!askerTold.empty())
        addPart(abuse, "it was told " + std::to_string(askerTold.size()) + " times, first \"" + askerTold.front() + "\"");
    // The flooding players: what they sent, and who was still playing at the end.
    if (!players.empty())
    {
        double sent = 0.0;
        int playing = 0;
        for (const auto& player : players)
        {
            sent += static_cast<double>(player->connection().bytesOut());
            playing += player->state() == PeerState::game ? 1 : 0;
        }
        addPart(abuse, std::to_string(players.size()) + " flooding players sent " + byteRate(sent / window)
            + " in all; " + std::to_string(playing) + " still playing at the end");
    }
    // Turns the server held for a late player (the abuser's own acknowledgements too).
    uint64_t waits = 0;
    const std::vector<std::string> waitLines = server.linesSince(logAtStart, " waits for ", 1, waits);
    if (waits > 0)
        addPart(abuse, "turns held for a late player: " + std::to_string(waits) + " (log \"Turn N" + waitLines.front()
            + "\")");
    // What the server said of the drops while the abuse ran.
    uint64_t drops = 0;
    const std::vector<std::string> dropLines = server.linesSince(logAtStart, "Dropp", 2, drops);
    if (drops > 0)
        addPart(abuse, "log: " + std::to_string(drops) + " drop lines, \"" + dropLines.front() + "\"");
    if (probeCase.mCountForged)
    {
        uint64_t forged = 0;
        uint64_t naming = 0;
        countForgedLines(server.logPath(), logAtStart, forged, naming);
        addPart(abuse, "log lines that look like the server's own CRITICAL lines: " + std::to_string(forged) + " (of "
            + std::to_string(naming) + " log lines holding the forged text)");
    }
    // What the server said of failures to accept.
    uint64_t acceptErrors = 0;
    const std::vector<std::string> acceptLines = server.linesSince(logAtStart, "listening to socket", 1, acceptErrors);
    if (acceptErrors > 0)
        addPart(abuse, "log: " + std::to_string(acceptErrors) + " lines \"" + acceptLines.front() + "\"");
    row.mAbuser = abuse.empty() ? "—" : abuse;
    const double stopped = server.stop();
    if (!serverRan)
        row.mStop = "it ended during the abuse";
    else if (stopped < 0.0)
        row.mStop = "not within 15 s (killed)";
    else
        row.mStop = fixed(stopped, 1) + " s";
    return row;
}

void printTable(const std::vector<Row>& rows, std::ostream& out)
{
    out << "| abusive peer | level, phase | honest host's turns/s, before → during | honest joiner of another "
           "address joins | honest player dropped | log growth | server CPU | server memory, start → end | the abuser "
           "| SIGTERM ends the server in | load |\n";
    out << "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const Row& row : rows)
    {
        out << "| " << escapeCell(row.mWhat) << " | " << escapeCell(row.mWhere) << " | " << escapeCell(row.mTurns)
            << " | " << escapeCell(row.mJoiner) << " | " << escapeCell(row.mHonestDropped) << " | "
            << escapeCell(row.mLog) << " | " << escapeCell(row.mCpu) << " | " << escapeCell(row.mMemory) << " | "
            << escapeCell(row.mAbuser) << " | " << escapeCell(row.mStop) << " | " << escapeCell(row.mLoad)
            << " |\n";
    }
}
// ---- Game windows under join-and-leave churn ---------------------------------------------

//! Where the watched window stands: hosting the game itself (its own server the one churned),
//! or a guest in a dedicated server's lobby.
enum class WindowRole
{
    host,
    guest
};

struct WindowCase
{
    std::string mName;
    std::string mWhat;
    WindowRole mRole;
    double mSeconds;
    std::function<std::unique_ptr<Abuser>()> mAbuser;
};

struct WindowRow
{
    std::string mWhat;
    std::string mWindow;
    std::string mFrames;
    std::string mChat;
    std::string mLog;
    std::string mCpu;
    std::string mAbuser;
    std::string mLoad;
};

const std::string LOBBY = "MenuConfigureSeats/ListPlayers/";

//! Runs player steps (whose checks are the end-to-end tests' own); false when one failed.
bool stepsPassed(const std::function<void()>& steps)
{
    const ::testing::TestResult& result = ::testing::UnitTest::GetInstance()->ad_hoc_test_result();
    const int before = result.total_part_count();
    steps();
    for (int i = before; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).failed())
            return false;
    return true;
}

//! Watches a game window through its state probe: the frames it drew, the times it wrote no
//! probe (a frame that never ended), and when awaited chat lines showed in its lobby.
class WindowWatch
{
public:
    //! A point of the run: when, and the newest interval of frames read by then.
    struct Mark
    {
        Clock::time_point mAt;
        int64_t mSequence = 0;
    };

    explicit WindowWatch(const GameWindow& window) : mWindow(window) {}

    //! Reads the probe once.
    void look()
    {
        const GameWindow::Client client = mWindow.client();
        const Clock::time_point now = Clock::now();
        if (client.probe < 0)
            return;
        if (client.probe != mLastProbe)
        {
            mLastProbe = client.probe;
            mProbeTimes.push_back(now);
        }
        const std::string chat = client.text(LOBBY + "GameChatText");
        for (Line& line : mLines)
            if (!line.mShown && chat.find(line.mText) != std::string::npos)
            {
                line.mShown = true;
                line.mShownAt = now;
            }
    }

    //! Reads the probe every quarter second for that long.
    void watchFor(double seconds)
    {
        const Clock::time_point end = Clock::now()
            + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end && !gInterrupted)
        {
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }

    Mark mark()
    {
        look();
        const auto& intervals = mWindow.frameIntervals();
        return {Clock::now(), intervals.empty() ? 0 : intervals.rbegin()->first};
    }

    //! Frames a second between two marks, and the longest stall there: the longest time in
    //! that span without a new probe write (the window writes one at the end of a frame, at
    //! most every 0.2 s), as the quarter-second reads see it.
    std::string frames(const Mark& from, const Mark& to) const
    {
        int64_t count = 0;
        for (const auto& entry : mWindow.frameIntervals())
        {
            if (entry.first > from.mSequence && entry.first <= to.mSequence)
                count += entry.second.frames;
        }
        Clock::time_point previous = from.mAt;
        double gap = 0.0;
        for (const Clock::time_point& at : mProbeTimes)
        {
            if (at <= from.mAt || at > to.mAt)
                continue;
            gap = std::max(gap, secondsBetween(previous, at));
            previous = at;
        }
        gap = std::max(gap, secondsBetween(previous, to.mAt));
        const double perSecond = static_cast<double>(count) / std::max(1e-3, secondsBetween(from.mAt, to.mAt));
        return fixed(perSecond, 1) + " (stall " + fixed(gap, 1) + " s)";
    }

    //! A chat line said now, to be looked for.
    void await(const std::string& text) { mLines.push_back({text, Clock::now(), false, {}}); }
    bool shown(const std::string& text) const
    {
        for (const Line& line : mLines)
            if (line.mText == text)
                return line.mShown;
        return false;
    }
    //! How late the line showed ("not shown in N s" when it did not).
    std::string delay(const std::string& text) const
    {
        for (const Line& line : mLines)
        {
            if (line.mText != text)
                continue;
            if (line.mShown)
                return fixed(secondsBetween(line.mSaidAt, line.mShownAt), 1) + " s";
            return "not shown in " + fixed(secondsBetween(line.mSaidAt, Clock::now()), 0) + " s";
        }
        return "not said";
    }

private:
    struct Line
    {
        std::string mText;
        Clock::time_point mSaidAt;
        bool mShown;
        Clock::time_point mShownAt;
    };
    const GameWindow& mWindow;
    int64_t mLastProbe = -1;
    std::vector<Clock::time_point> mProbeTimes;
    std::vector<Line> mLines;
};

//! Runs one window case: the window in its lobby with a player of the probe beside it who
//! speaks; 10 s of calm, the churn for the case's time, then the time the window takes to
//! show a line said after it (60 s at most, 10 s at least).
WindowRow runWindowCase(const WindowCase& windowCase, double secondsOverride)
{
    WindowRow row;
    row.mWhat = windowCase.mWhat;
    row.mWindow = windowCase.mRole == WindowRole::host ? "hosting window" : "guest window, dedicated server";
    const double seconds = secondsOverride > 0.0 ? secondsOverride : windowCase.mSeconds;
    std::cerr << "== " << windowCase.mName << ": " << windowCase.mWhat << " (" << seconds << " s)" << std::endl;
    if (std::getenv("DISPLAY") == nullptr)
    {
        row.mAbuser = "not run: no X display (run under xvfb-run)";
        return row;
    }
    const std::string& program = gServerProgram;

    Server server;
    std::unique_ptr<GameWindow> window;
    std::unique_ptr<Peer> speaker;
    std::atomic<bool> stopSpeaker{false};
    std::thread speakerThread;
    auto give = [&](const std::string& why) {
        stopSpeaker = true;
        if (speakerThread.joinable())
            speakerThread.join();
        row.mAbuser = "not run: " + why;
        if (window && window->started())
            row.mAbuser += " (screen " + std::to_string(window->client().mode) + ", screenshot "
                + window->screenshot("abuse-" + windowCase.mName + "-failed") + ")";
        return row;
    };

    uint16_t port = 0;
    pid_t serverPid = -1;
    std::string logPath;
    if (windowCase.mRole == WindowRole::host)
    {
        port = static_cast<uint16_t>(TestSupport::freePort());
        window = std::make_unique<GameWindow>(std::vector<std::string>{"--port", std::to_string(port)}, "",
            std::vector<std::string>{}, "", program);
        if (!window->started())
            return give("the window did not start: " + window->startFailure().substr(0, 300));
        if (!stepsPassed([&] {
                hostGame(*window, "MultiplayerServerHostButton", MODE_HOST, "Hoster", "Four Hollows");
                ASSERT_TRUE(window->waitClient(
                    [](const GameWindow::Client& c) { return c.text(LOBBY + "ComboPlayerSeat1") == "Hoster"; }));
            }))
            return give("the window did not host Four Hollows");
        speaker = std::make_unique<Peer>("Guest", JOINER_ADDRESS, port);
        serverPid = window->process().pid();
        logPath = window->userDir() + "barrowdeep.log";
    }
    else
    {
        std::string failure;
        if (!server.start("FourHollows.level", "multiplayer", failure))
            return give(failure);
        port = server.port();
        speaker = std::make_unique<Peer>("Host", "127.0.0.6", port);
        serverPid = server.pid();
        logPath = server.logPath();
    }
    if (!speaker->connect(5000))
        return give("the probe's player could not connect");
    speakerThread = std::thread([&] { speaker->run(stopSpeaker); });
    if (!waitFor(20.0, [&] { return speaker->state() == PeerState::lobby; }))
        return give("the probe's player reached no lobby");
    if (windowCase.mRole == WindowRole::host)
    {
        if (!window->waitClient(
                [](const GameWindow::Client& c) { return c.text(LOBBY + "ComboPlayerSeat2") == "Guest"; }))
            return give("the guest was not seated");
    }
    else
    {
        window = std::make_unique<GameWindow>(std::vector<std::string>{}, "", std::vector<std::string>{}, "", program);
        if (!window->started())
            return give("the window did not start: " + window->startFailure().substr(0, 300));
        if (!stepsPassed([&] { joinByAddress(*window, "Guestwin", "127.0.0.1:" + std::to_string(port)); }))
            return give("the window did not join the lobby");
    }

    WindowWatch watch(*window);
    const std::string calm = "calm line from " + speaker->nick();
    const std::string during = "line during the churn from " + speaker->nick();
    const std::string after = "line after the churn from " + speaker->nick();
    watch.watchFor(2.0);
    const WindowWatch::Mark calmMark = watch.mark();
    speaker->say(calm);
    watch.await(calm);
    watch.watchFor(10.0);

    const WindowWatch::Mark churnMark = watch.mark();
    const uint64_t logAtStart = fileSizeOf(logPath);
    const double cpuAtStart = cpuSecondsOf(serverPid);
    std::atomic<bool> stopAbuse{false};
    std::unique_ptr<Abuser> abuser = windowCase.mAbuser();
    const Clock::time_point start = Clock::now();
    std::thread abuseThread([&] { abuser->run(port, stopAbuse, start); });
    watch.watchFor(seconds / 2.0);
    speaker->say(during);
    watch.await(during);
    watch.watchFor(seconds / 2.0);
    const WindowWatch::Mark endMark = watch.mark();
    const uint64_t logAtEnd = fileSizeOf(logPath);
    const double cpuAtEnd = cpuSecondsOf(serverPid);
    row.mLoad = loadAverage();
    stopAbuse = true;
    abuseThread.join();
    const std::string churn = abuser->outcome(start);

    watch.watchFor(1.0);
    speaker->say(after);
    watch.await(after);
    const Clock::time_point afterSaid = Clock::now();
    while (!gInterrupted && secondsBetween(afterSaid, Clock::now()) < 60.0
        && (!watch.shown(after) || secondsBetween(afterSaid, Clock::now()) < 10.0))
        watch.watchFor(0.25);
    const WindowWatch::Mark lastMark = watch.mark();
    window->screenshot("abuse-" + windowCase.mName);

    const double span = secondsBetween(churnMark.mAt, endMark.mAt);
    row.mFrames = watch.frames(calmMark, churnMark) + " → " + watch.frames(churnMark, endMark) + " → "
        + watch.frames(endMark, lastMark);
    row.mChat = watch.delay(calm) + " / " + watch.delay(during) + " / " + watch.delay(after);
    row.mLog = byteRate(static_cast<double>(logAtEnd - std::min(logAtStart, logAtEnd)) / span);
    row.mCpu = fixed(100.0 * (cpuAtEnd - cpuAtStart) / span, 1) + " %"
        + (windowCase.mRole == WindowRole::host ? " (the window's process, drawing included)" : "");
    row.mAbuser = churn;
    if (speaker->state() == PeerState::gone)
        addPart(row.mAbuser, "the probe's player " + speaker->nick() + " was closed");
    stopSpeaker = true;
    speakerThread.join();
    window->quit(std::chrono::seconds(20));
    server.stop();
    return row;
}

void printWindowTable(const std::vector<WindowRow>& rows, std::ostream& out)
{
    out << "| join-and-leave churn | window | frames/s (longest stall): before → during → after | a member's chat line "
           "shown after: before / during / after | log growth during | server CPU during | the churn | load |\n";
    out << "| --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const WindowRow& row : rows)
        out << "| " << escapeCell(row.mWhat) << " | " << escapeCell(row.mWindow) << " | " << escapeCell(row.mFrames)
            << " | " << escapeCell(row.mChat) << " | " << escapeCell(row.mLog) << " | " << escapeCell(row.mCpu)
            << " | " << escapeCell(row.mAbuser) << " | " << escapeCell(row.mLoad) << " |\n";
}

std::vector<WindowCase> allWindowCases()
{
    std::vector<WindowCase> cases;
    const std::vector<std::pair<WindowRole, std::string>> roles = {{WindowRole::host, "host"},
        {WindowRole::guest, "guest"}};
    for (const auto& role : roles)
    {
        cases.push_back({role.second + "-churn-1", "6 threads join and leave from 127.0.0.10", role.first, 20,
            [] { return std::make_unique<JoinLeaveChurn>(cycleOf({"127.0.0.10"}), 6, 0); }});
        cases.push_back({role.second + "-churn-3", "6 threads join and leave from 127.0.0.10-12", role.first, 20,
            [] { return std::make_unique<JoinLeaveChurn>(cycleOf(hostAddresses(10, 12)), 6, 0); }});
        cases.push_back({role.second + "-churn-rotate",
            "6 threads join and leave, each round from a new address with 5 chat lines", role.first, 20,
            [] { return std::make_unique<JoinLeaveChurn>(freshAddresses(), 6, 5); }});
    }
    return cases;
}

// ---- A stranger racing a hosting window to its lobby ---------------------------------------

struct RaceCase
{
    std::string mName;
    std::string mWhat;
    int mPeriodMs;
    int mHostings;
};

struct RaceRow
{
    std::string mWhat;
    std::string mHost;
    std::string mFirst;
    std::string mSeat;
    std::string mConnected;
    std::string mLoad;
};

//! A stranger's program that tries a port every period from 127.0.0.3 and, once connected, sends
//! hello, levelOK, its nickname and its lobby join in one write, then reads what the server says.
class RacingStranger
{
public:
    RacingStranger(uint16_t port, int periodMs) : mThread([this, port, periodMs] { run(port, periodMs); }) {}
    ~RacingStranger()
    {
        mOver = true;
        mThread.join();
    }

    static const std::string NICK;
    //! When it got through (zero: not yet), whether it was made host, whether it reached the lobby.
    std::atomic<int64_t> mConnectedAtNs{0};
    std::atomic<bool> mMadeHost{false};
    std::atomic<bool> mInLobby{false};

private:
    void run(uint16_t port, int periodMs)
    {
        Connection connection;
        while (!mOver && !connection.open("127.0.0.3", port, 0, 1000))
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
        if (mOver)
            return;
        mConnectedAtNs = Clock::now().time_since_epoch().count();
        BDPacket hello;
        hello << ClientNotificationType::hello << ("Barrowdeep V " + BDApplication::version);
        BDPacket levelOK;
        levelOK << ClientNotificationType::levelOK;
        BDPacket nick;
        nick << ClientNotificationType::setNick << NICK;
        BDPacket ready;
        ready << ClientNotificationType::readyForSeatConfiguration;
        for (const BDPacket* packet : {&hello, &levelOK, &nick, &ready})
            connection.queue(*packet);
        while (!mOver && connection.isUp())
        {
            connection.flush();
            waitOn({&connection}, 50);
            std::vector<BDPacket> messages;
            connection.receive(messages, 0);
            for (BDPacket& message : messages)
            {
                int32_t type = -1;
                message >> type;
                if (type == static_cast<int32_t>(ServerNotificationType::playerConfigChange))
                    mMadeHost = true;
                else if (type == static_cast<int32_t>(ServerNotificationType::seatConfigurationRefresh))
                    mInLobby = true;
            }
        }
    }

    std::atomic<bool> mOver{false};
    std::thread mThread;
};

const std::string RacingStranger::NICK = "Racer";

//! Runs the race case: the window hosts Sunken Crossing again and again (a fresh program each
//! time) while a stranger races it to its lobby; who became host each time.
RaceRow runRaceCase(const RaceCase& raceCase)
{
    RaceRow row;
    row.mWhat = raceCase.mWhat;
    std::cerr << "== " << raceCase.mName << ": " << raceCase.mWhat << std::endl;
    if (std::getenv("DISPLAY") == nullptr)
    {
        row.mHost = "not run: no X display (run under xvfb-run)";
        return row;
    }
    int windowHost = 0;
    int strangerHost = 0;
    int strangerFirst = 0;
    int run = 0;
    std::vector<std::string> seats;
    std::vector<std::string> connected;
    const std::string form = "MenuMultiplayerServer/LevelWindowFrame/";
    for (int hosting = 0; hosting < raceCase.mHostings && !gInterrupted; ++hosting)
    {
        const uint16_t port = static_cast<uint16_t>(TestSupport::freePort());
        // The game's own lobby time (the constants make the window run on linked data with this
        // build's content, which another build measured may lack).
        GameWindow window(std::vector<std::string>{"--port", std::to_string(port)}, "", std::vector<std::string>{},
            "LobbySeatTimeout\t60000\n", gServerProgram);
        if (!window.started()
            || !stepsPassed([&] {
                   fromMainMenu(window, "MultiplayerModeButton", "MultiplayerSubMenuWindow",
                       "MultiplayerServerHostButton");
                   ASSERT_TRUE(window.waitForMode(MODE_HOST));
                   typeInto(window, form + "NickEdit", "Hoster");
                   ASSERT_TRUE(window.clickItem(form + "LevelSelect", "Sunken Crossing"));
               }))
        {
            seats.push_back("no hosting");
            continue;
        }
        RacingStranger stranger(port, raceCase.mPeriodMs);
        const Clock::time_point clicked = Clock::now();
        const bool inLobby = window.click(form + "ServerButton") && window.waitForMode(MODE_LOBBY);
        // Both in the lobby, and the window shows both: then who may configure is settled.
        const bool settled = inLobby && waitFor(30.0, [&] { return stranger.mInLobby.load(); })
            && window.waitClient([](const GameWindow::Client& c) {
                   const std::string one = c.text(LOBBY + "ComboPlayerSeat1");
                   const std::string two = c.text(LOBBY + "ComboPlayerSeat2");
                   const std::string& racer = RacingStranger::NICK;
                   return (one == "Hoster" || two == "Hoster") && (one == racer || two == racer);
               });
        if (!settled)
        {
            seats.push_back("not settled (screen " + std::to_string(window.client().mode) + ")");
            window.quit(std::chrono::seconds(20));
            continue;
        }
        sleepFor(1.0);
        ++run;
        const GameWindow::Client shown = window.client();
        const std::string launch = LOBBY + "LaunchGameButton";
        windowHost += shown.has(launch) && shown.widgets.at(launch).enabled ? 1 : 0;
        strangerHost += stranger.mMadeHost ? 1 : 0;
        const std::string log = window.log();
        const std::size_t strangerIn = log.find("New player: " + RacingStranger::NICK);
        const std::size_t hosterIn = log.find("New player: Hoster");
        strangerFirst += strangerIn != std::string::npos && strangerIn < hosterIn ? 1 : 0;
        seats.push_back(shown.text(LOBBY + "ComboPlayerSeat1") == "Hoster" ? "1" : "2");
        const Clock::time_point at{Clock::duration(stranger.mConnectedAtNs.load())};
        connected.push_back(fixed(secondsBetween(clicked, at), 2));
        window.screenshot("abuse-" + raceCase.mName + "-" + std::to_string(hosting + 1));
        window.quit(std::chrono::seconds(20));
    }
    auto joined = [](const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts)
            out += (out.empty() ? "" : ", ") + part;
        return out;
    };
    row.mHost = "window " + std::to_string(windowHost) + " of " + std::to_string(run) + ", stranger "
        + std::to_string(strangerHost) + " of " + std::to_string(run);
    row.mFirst = std::to_string(strangerFirst) + " of " + std::to_string(run);
    row.mSeat = joined(seats);
    row.mConnected = joined(connected);
    row.mLoad = loadAverage();
    return row;
}

void printRaceTable(const std::vector<RaceRow>& rows, std::ostream& out)
{
    out << "| stranger racing a hosting window | host (of the hostings settled) | the stranger in the lobby first | "
           "the window's player's seat, each hosting | the stranger connected after the Host click (s) | load |\n";
    out << "| --- | --- | --- | --- | --- | --- |\n";
    for (const RaceRow& row : rows)
        out << "| " << escapeCell(row.mWhat) << " | " << escapeCell(row.mHost) << " | " << escapeCell(row.mFirst)
            << " | " << escapeCell(row.mSeat) << " | " << escapeCell(row.mConnected) << " | " << escapeCell(row.mLoad)
            << " |\n";
}

std::vector<RaceCase> allRaceCases()
{
    return {{"host-race-2ms", "tries the port every 2 ms, the whole way into the lobby in one write", 2, 6},
        {"host-race-100ms", "tries the port every 100 ms, the whole way into the lobby in one write", 100, 6}};
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> wanted;
    double seconds = 0.0;
    const std::vector<Case> cases = allCases();
    const std::vector<WindowCase> windowCases = allWindowCases();
    const std::vector<RaceCase> raceCases = allRaceCases();
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--case" && i + 1 < argc)
            wanted.push_back(argv[++i]);
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (arg == "--program" && i + 1 < argc)
            gServerProgram = argv[++i];
        else if (arg == "--list")
        {
            for (const Case& c : cases)
                std::cout << c.mName << "\t" << c.mWhat << "\n";
            for (const WindowCase& c : windowCases)
                std::cout << c.mName << "\t" << c.mWhat << " (a game window under Xvfb)\n";
            for (const RaceCase& c : raceCases)
                std::cout << c.mName << "\t" << c.mWhat << " (" << c.mHostings
                          << " hostings of a game window under Xvfb)\n";
            return 0;
        }
        else
        {
            std::cerr << "usage: " << argv[0] << " [--case NAME]... [--seconds N] [--program PATH] [--list]\n";
            return 2;
        }
    }
    auto isWanted = [&](const std::string& name) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    };
    for (const std::string& name : wanted)
    {
        if (std::none_of(cases.begin(), cases.end(), [&](const Case& c) { return c.mName == name; })
            && std::none_of(
                windowCases.begin(), windowCases.end(), [&](const WindowCase& c) { return c.mName == name; })
            && std::none_of(raceCases.begin(), raceCases.end(), [&](const RaceCase& c) { return c.mName == name; }))
        {
            std::cerr << "no case " << name << " (see --list)\n";
            return 2;
        }
    }

    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::signal(SIGPIPE, SIG_IGN);

    std::vector<Row> rows;
    for (const Case& c : cases)
    {
        if (!isWanted(c.mName) || gInterrupted)
            continue;
        rows.push_back(runCase(c, seconds));
        printTable({rows.back()}, std::cerr);
    }
    std::vector<WindowRow> windowRows;
    for (const WindowCase& c : windowCases)
    {
        if (!isWanted(c.mName) || gInterrupted)
            continue;
        windowRows.push_back(runWindowCase(c, seconds));
        printWindowTable({windowRows.back()}, std::cerr);
    }
    std::vector<RaceRow> raceRows;
    for (const RaceCase& c : raceCases)
    {
        if (!isWanted(c.mName) || gInterrupted)
            continue;
        raceRows.push_back(runRaceCase(c));
        printRaceTable({raceRows.back()}, std::cerr);
    }

    const std::string program = gServerProgram.empty() ? TestSupport::barrowdeepExe() : gServerProgram;
    std::cout << "\nProgram " << program << ", default log level; load average " << loadAverage() << "\n\n";
    if (!rows.empty())
        printTable(rows, std::cout);
    if (!rows.empty() && !windowRows.empty())
        std::cout << "\n";
    if (!windowRows.empty())
        printWindowTable(windowRows, std::cout);
    if (!raceRows.empty())
    {
        std::cout << "\n";
        printRaceTable(raceRows, std::cout);
    }
    return gInterrupted ? 1 : 0;
}

#include "network/BDSocketClient.h"

#include "game/Player.h"
#include "network/PeerLogGate.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <SFML/Network/IpAddress.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
//! Whether the message begins with a type the game knows (an int32 in network order). The
//! client only logs the others and drops them: a replay has no use for them, and a server that
//! sends nothing else would fill the disk with its recording as fast as it sends.
bool hasKnownType(const BDPacket& packet)
{
    if (packet.getDataSize() < 4)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(packet.getData());
    const uint32_t type = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16)
        | (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
    return type < static_cast<uint32_t>(nbServerNotificationTypes);
}
}

BDSocketClient::BDSocketClient() :
    mGameTimeAccumulated(sf::Time::Zero),
    mIsGameClockRunning(false),
    mIsGameStarted(false),
    mSource(SocketClientSource::none),
    mPlayer(nullptr),
    mLastTurnAck(-1),
    mPendingTime(-1),
    mInputOffset(0),
    mReceiveBroken(false),
    mMaxMessageSize(MAX_PACKET_SIZE),
    mSendQueueOffset(0),
    mSendQueueLimit(0),
    mPeerGone(false),
    mStanding(PeerStanding::stranger)
{
}

void BDSocketClient::resetReceiveState()
{
    std::vector<char>().swap(mInput);
    mInputOffset = 0;
    mReceiveBroken = false;
}

BDSocketClient::~BDSocketClient() = default;

void BDSocketClient::restartGameClock()
{
    mGameClock.restart();
    mGameTimeAccumulated = sf::Time::Zero;
    mIsGameClockRunning = true;
}

int32_t BDSocketClient::getGameTimeMs() const
{
    sf::Time total = mGameTimeAccumulated;
    if (mIsGameClockRunning)
        total += mGameClock.getElapsedTime();
    return total.asMilliseconds();
}

void BDSocketClient::startGameClock()
{
    restartGameClock();
    mIsGameStarted = true;
}

void BDSocketClient::pauseGameClock()
{
    if (!mIsGameClockRunning)
        return;
    // Before the game, the map is paused by the seat lobby: what came then was recorded at
    // the time the lobby came up, and a replay's lobby comes up at another time, perhaps
    // sooner. Its clock runs on there, or the playback would wait for ever.
    if (mSource == SocketClientSource::replay && !mIsGameStarted)
        return;
    mGameTimeAccumulated += mGameClock.getElapsedTime();
    mIsGameClockRunning = false;
}

void BDSocketClient::resumeGameClock()
{
    if (mIsGameClockRunning)
        return;
    mGameClock.restart();
    mIsGameClockRunning = true;
}

bool BDSocketClient::connect(const std::string& host, int32_t port, int32_t timeout, const std::string& replayFilePath)
{
    mSource = SocketClientSource::none;

    // A port outside 1..65535 cannot be reached; SFML would silently wrap it.
    sf::Socket::Status status = sf::Socket::Error;
    if (port > 0 && port <= 65535)
    {
        mSocket.setBlocking(true);
        // A server of this program may accept the connection before its ends are known here.
        mConnecting = true;
        status = mSocket.connect(sf::IpAddress(host), static_cast<unsigned short>(port),
            sf::milliseconds(timeout));
    }
    if (status != sf::Socket::Done)
    {
        mConnecting = false;
        BD_LOG_ERR("Could not connect to distant server status=" + Helper::toString(static_cast<int32_t>(status)));
        closeSocket();
        return false;
    }
    recordConnectionEnds();
    mConnecting = false;

    mSelector.add(mSocket);
    resetReceiveState();
    mPeerGone = false;
    BD_LOG_INF("Connected to server successfully");

    mReplayFilename = replayFilePath;
    if (mReplayOutput.is_open())
        mReplayOutput.close();
    mReplayOutput.clear();
    mReplayOutput.open(replayFilePath, std::ios::binary | std::ios::out | std::ios::trunc);
    mReplayAllowance = RateAllowance(mReplayBytesPerSecond, mReplayBurstBytes);

    restartGameClock();
    mIsGameStarted = false;
    mSource = SocketClientSource::socket;
    return true;
}

bool BDSocketClient::replay(const std::string& replayFilePath)
{
    BD_LOG_INF("Reading replay from file " + logText(replayFilePath));
    if (mReplayInput.is_open())
        mReplayInput.close();
    mReplayInput.clear();
    mReplayInput.open(replayFilePath, std::ios::binary | std::ios::in);
    mPendingTime = -1;

    restartGameClock();
    mIsGameStarted = false;
    mSource = SocketClientSource::replay;
    return true;
}

void BDSocketClient::disconnect(bool keepReplay)
{
    mPendingTime = -1;
    const SocketClientSource source = mSource;
    mSource = SocketClientSource::none;
    switch (source)
    {
        case SocketClientSource::none:
            return;
        case SocketClientSource::replay:
            mReplayInput.close();
            mReplayInput.clear();
            return;
        case SocketClientSource::socket:
            break;
    }

    mSelector.clear();
    closeSocket();
    resetReceiveState();
    std::vector<char>().swap(mSendQueue);
    mSendQueueOffset = 0;
    mReplayOutput.close();
    mReplayOutput.clear();
    if (!keepReplay && !mReplayFilename.empty())
        std::remove(mReplayFilename.c_str());
    mReplayFilename.clear();
}

bool BDSocketClient::hasReplayEnded() const
{
    if (mSource != SocketClientSource::replay)
        return false;
    return !mReplayInput.is_open() || mPendingTime == -2 || (mPendingTime == -1 && mReplayInput.eof());
}

void BDSocketClient::processClientSocketMessages(int32_t budgetMs, int32_t timeLimitMs)
{
    // Every frame: only at the trivial level, which the default level hides.
    BD_LOG_TRIVIAL("void BDSocketClient::processClientSocketMessages(int miliseconds)");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int32_t waitMs = budgetMs;
    while (mSource != SocketClientSource::none && processOneMessage(waitMs))
    {
        if (timeLimitMs < 0)
            continue;
        // No wait outlasts the limit (a wait of 0 would have none).
        const int64_t leftMs = timeLimitMs
            - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (leftMs <= 0)
            return;
        if (budgetMs <= 0 || leftMs < budgetMs)
            waitMs = static_cast<int32_t>(leftMs);
    }
}

bool BDSocketClient::processOneMessage(int32_t budgetMs)
{
    switch (mSource)
    {
        case SocketClientSource::socket:
            // What was read already needs no wait.
            if (hasBufferedMessage())
                break;
            if (!mSelector.wait(sf::milliseconds(budgetMs)))
                return false;
            if (!mSelector.isReady(mSocket))
                return false;
            break;

        case SocketClientSource::replay:
        {
            if (!mReplayInput.is_open() || mReplayInput.eof())
                return false;
            if (mPendingTime == -1)
            {
                mPendingTime = mPendingPacket.readFromStream(mReplayInput);
                // A record cut short by the end of the file, or one too short to hold a
                // message type, is corrupt: the playback ends there rather than handing a
                // part of a message to the handler.
                const bool headerRead = mPendingTime >= 0 || static_cast<bool>(mReplayInput);
                if (headerRead
                    && (mPendingTime < 0 || !mReplayInput || mPendingPacket.getDataSize() < sizeof(int32_t)))
                {
                    BD_LOG_ERR("Corrupt replay record at time " + Helper::toString(mPendingTime));
                    mPendingTime = -2;
                }
            }
            if (mPendingTime < 0)
                return false;
            if (mPendingTime >= getGameTimeMs())
                return false;
            break;
        }

        case SocketClientSource::none:
            return false;
    }

    BDPacket packet;
    const SocketClientStatus status = receive(packet);
    if (status == SocketClientStatus::notReady)
        return false; // only a part of the message has arrived; the rest comes later
    if (status != SocketClientStatus::done)
    {
        handleServerDisconnect();
        return false;
    }

    ServerNotificationType type = ServerNotificationType::loadLevel;
    if (!(packet >> type))
    {
        // Without a type nothing of the message can be read; handing it on as type 0
        // would rebuild the map from nothing.
        BD_LOG_ERR("packetReceived >> serverCommand");
        return true;
    }
    return processMessage(type, packet);
}

SocketClientStatus BDSocketClient::receive(BDPacket& packet)
{
    switch (mSource)
    {
        case SocketClientSource::none:
            BD_LOG_ERR("Unexpected null server mode");
            return SocketClientStatus::failed;

        case SocketClientSource::socket:
        {
            // A peer found gone has been reported once already.
            if (isSendQueueEnabled() && mPeerGone)
                return SocketClientStatus::failed;
            const SocketClientStatus status = receiveFromSocket(packet);
            if (status == SocketClientStatus::failed && isSendQueueEnabled())
                dropPeer();
            if (status == SocketClientStatus::done && mReplayOutput.is_open() && hasKnownType(packet))
                record(packet);
            return status;
        }

        case SocketClientSource::replay:
            if (!mPendingPacket)
                BD_LOG_ERR("mPendingPacket != 0");
            packet.clear();
            packet.append(mPendingPacket.getData(), mPendingPacket.getDataSize());
            mPendingTime = -1;
            return SocketClientStatus::done;
    }
    return SocketClientStatus::failed;
}

void BDSocketClient::record(const BDPacket& packet)
{
    // The record's time and size go before the message.
    if (!mReplayAllowance.take(RateAllowance::Clock::now(), static_cast<double>(packet.getDataSize() + 8)))
    {
        mReplayOutput.close();
        // Once a connection: never held back.
        ScopedLogGate ungated(nullptr);
        BD_LOG_WRN("The replay stops here: the server sends more than a replay keeps ("
            + Helper::toString(static_cast<uint64_t>(mReplayBytesPerSecond / 1024.0)) + " KB a second after "
            + Helper::toString(static_cast<uint64_t>(mReplayBurstBytes / (1024.0 * 1024.0))) + " MB)");
        return;
    }
    packet.writeToStream(getGameTimeMs(), mReplayOutput);
}

bool BDSocketClient::nextMessageSize(uint32_t& size) const
{
    int32_t value = 0;
    if (!BDPacket::leadingInt32(mInput.data() + mInputOffset, mInput.size() - mInputOffset, value))
        return false;
    size = static_cast<uint32_t>(value);
    return true;
}

bool BDSocketClient::takeBufferedMessage(BDPacket& packet, SocketClientStatus& result)
{
    uint32_t size = 0;
    if (!nextMessageSize(size))
        return false;
    if (size > mMaxMessageSize)
    {
        logLine(LogLevel::critical, __FILE__, __LINE__, "Refused a message of " + Helper::toString(size) + " bytes"
            + (mLogGate != nullptr ? " from " + getPeerName() : std::string()));
        mReceiveBroken = true;
        result = SocketClientStatus::failed;
        return true;
    }
    if (mInput.size() - mInputOffset - 4 < size)
        return false;
    packet.clear();
    if (size > 0)
        packet.append(mInput.data() + mInputOffset + 4, size);
    mInputOffset += 4 + size;
    forgetTakenInput();
    result = SocketClientStatus::done;
    return true;
}

bool BDSocketClient::hasBufferedMessage() const
{
    uint32_t size = 0;
    if (mReceiveBroken || !nextMessageSize(size))
        return false;
    // A size past the bound is served too: the read refuses it.
    return size > mMaxMessageSize || mInput.size() - mInputOffset - 4 >= size;
}

void BDSocketClient::forgetTakenInput()
{
    if (mInputOffset == mInput.size())
    {
        mInput.clear();
        mInputOffset = 0;
    }
}

uint32_t BDSocketClient::dropBufferedMessagesBefore(int32_t keepType, uint32_t most)
{
    uint32_t dropped = 0;
    uint32_t size = 0;
    while (dropped < most && !mReceiveBroken && nextMessageSize(size) && size <= mMaxMessageSize
        && mInput.size() - mInputOffset - 4 >= size)
    {
        int32_t type = 0;
        if (BDPacket::leadingInt32(mInput.data() + mInputOffset + 4, size, type) && type == keepType)
            break;
        mInputOffset += 4 + size;
        ++dropped;
    }
    forgetTakenInput();
    return dropped;
}

SocketClientStatus BDSocketClient::receiveFromSocket(BDPacket& packet)
{
    // The framing is SFML's own (a big-endian uint32 size, then the body), read here by
    // hand so that a peer can neither make us reserve an unbounded buffer nor hold the
    // thread with half a message: what has arrived is kept until the rest comes. The socket
    // is read in large chunks, so that many small messages cost one system call.
    if (mReceiveBroken)
        return SocketClientStatus::failed;

    SocketClientStatus result = SocketClientStatus::notReady;
    if (takeBufferedMessage(packet, result))
        return result;

    const bool wasBlocking = mSocket.isBlocking();
    mSocket.setBlocking(false);
    sf::Socket::Status status = sf::Socket::Done;
    while (true)
    {
        // What was taken goes before the buffer grows.
        if (mInputOffset > 0)
        {
            mInput.erase(mInput.begin(), mInput.begin() + static_cast<std::ptrdiff_t>(mInputOffset));
            mInputOffset = 0;
        }
        const std::size_t filled = mInput.size();
        mInput.resize(filled + RECEIVE_CHUNK);
        std::size_t received = 0;
        status = mSocket.receive(mInput.data() + filled, RECEIVE_CHUNK, received);
        mInput.resize(filled + (status == sf::Socket::Done ? received : 0));
        if (status != sf::Socket::Done)
            break;
        if (takeBufferedMessage(packet, result))
            break;
    }
    mSocket.setBlocking(wasBlocking);

    if (result != SocketClientStatus::notReady)
        return result;
    if (status == sf::Socket::NotReady || status == sf::Socket::Partial)
        return SocketClientStatus::notReady;
    if (status == sf::Socket::Disconnected)
        logLine(LogLevel::warning, __FILE__, __LINE__, mLogGate != nullptr ? "Socket disconnected: " + getPeerName() : "Socket disconnected");
    else
        logLine(LogLevel::critical, __FILE__, __LINE__,
            "Could not receive data from " + (mLogGate != nullptr ? getPeerName() : std::string("client")) + " status="
                + Helper::toString(static_cast<int32_t>(status)));
    return SocketClientStatus::failed;
}

SocketClientStatus BDSocketClient::send(const BDPacket& packet)
{
    if (mSource != SocketClientSource::socket)
        return SocketClientStatus::done;

    if (isSendQueueEnabled())
    {
        // Nothing is sent to a peer known to be gone.
        if (mPeerGone)
            return SocketClientStatus::failed;
        const std::size_t waiting = getQueuedBytes();
        if (waiting >= mSendQueueLimit)
        {
            logLine(LogLevel::warning, __FILE__, __LINE__, "Dropped " + getPeerName() + ": it reads nothing, "
                + Helper::toString(static_cast<uint64_t>(waiting)) + " bytes wait to be sent to it");
            dropPeer();
            return SocketClientStatus::failed;
        }
        // SFML's framing: the body's size as a big-endian uint32, then the body.
        const std::size_t size = packet.getDataSize();
        const char header[4] = {static_cast<char>((size >> 24) & 0xFF), static_cast<char>((size >> 16) & 0xFF),
            static_cast<char>((size >> 8) & 0xFF), static_cast<char>(size & 0xFF)};
        mSendQueue.insert(mSendQueue.end(), header, header + sizeof(header));
        const char* body = static_cast<const char*>(packet.getData());
        if (size > 0)
            mSendQueue.insert(mSendQueue.end(), body, body + size);
        return SocketClientStatus::done;
    }

    // SFML's send takes a non-const packet (its onSend hook may transform it); ours does not.
    sf::Packet copy = packet.getPacket();
    const sf::Socket::Status status = mSocket.send(copy);
    if (status != sf::Socket::Done)
    {
        BD_LOG_ERR("Could not send data from client status=" + Helper::toString(static_cast<int32_t>(status)));
        return SocketClientStatus::failed;
    }
    return SocketClientStatus::done;
}

Platform::ConnectionEnds BDSocketClient::getConnectionEnds() const
{
    std::lock_guard<std::mutex> lock(mConnectionEndsLock);
    return mConnectionEnds;
}

void BDSocketClient::recordConnectionEnds()
{
    setConnectionEnds(Platform::connectionEnds(mSocket));
}

void BDSocketClient::setConnectionEnds(const Platform::ConnectionEnds& ends)
{
    std::lock_guard<std::mutex> lock(mConnectionEndsLock);
    mConnectionEnds = ends;
    // Kept past the close, for the lines about the connection.
    mRemoteAddress = ends.mRemoteAddress;
    mRemotePort = ends.mRemotePort;
}

void BDSocketClient::closeSocket()
{
    {
        std::lock_guard<std::mutex> lock(mConnectionEndsLock);
        mConnectionEnds = Platform::ConnectionEnds();
    }
    mSocket.disconnect();
}

void BDSocketClient::enableSendQueue(std::size_t limitBytes)
{
    mSendQueueLimit = std::max<std::size_t>(limitBytes, 1);
    mSocket.setBlocking(false);
}

bool BDSocketClient::flushSendQueue()
{
    if (!isSendQueueEnabled())
        return true;
    if (mPeerGone)
        return false;

    while (mSendQueueOffset < mSendQueue.size())
    {
        std::size_t sent = 0;
        const sf::Socket::Status status
            = mSocket.send(mSendQueue.data() + mSendQueueOffset, mSendQueue.size() - mSendQueueOffset, sent);
        mSendQueueOffset += std::min(sent, mSendQueue.size() - mSendQueueOffset);
        if (status == sf::Socket::Done)
            continue;
        if (status == sf::Socket::NotReady || status == sf::Socket::Partial)
            break;
        if (status == sf::Socket::Disconnected)
            logLine(LogLevel::warning, __FILE__, __LINE__, "Socket disconnected: " + getPeerName());
        else
            logLine(LogLevel::critical, __FILE__, __LINE__,
                "Could not send data to " + getPeerName() + " status=" + Helper::toString(static_cast<int32_t>(status)));
        dropPeer();
        return false;
    }

    if (mSendQueueOffset == mSendQueue.size())
    {
        mSendQueue.clear();
        mSendQueueOffset = 0;
    }
    else if (mSendQueueOffset >= 65536 && mSendQueueOffset * 2 >= mSendQueue.size())
    {
        // What was written goes once it is the larger part, so the queue never grows by it.
        mSendQueue.erase(mSendQueue.begin(), mSendQueue.begin() + static_cast<std::ptrdiff_t>(mSendQueueOffset));
        mSendQueueOffset = 0;
    }
    return true;
}

void BDSocketClient::dropPeer()
{
    mPeerGone = true;
    std::vector<char>().swap(mSendQueue);
    mSendQueueOffset = 0;
}

std::string BDSocketClient::getPeerName() const
{
    const std::string address = getAddressText();
    if (mPlayer != nullptr && !mPlayer->getNickname().empty())
        return logText(mPlayer->getNickname()) + " (" + address + ")";
    return address;
}

std::string BDSocketClient::getAddressText() const
{
    return sf::IpAddress(mRemoteAddress).toString() + ":" + Helper::toString(static_cast<uint32_t>(mRemotePort));
}

void BDSocketClient::logLine(LogLevel level, const char* sourcePath, int32_t line, const std::string& text) const
{
    LogManager* logManager = LogManager::getSingletonPtr();
    if (logManager == nullptr || !logManager->passes(level, sourcePath))
        return;
    PeerLogGate::Scope scope(mLogGate, mRemoteAddress, mStanding);
    logManager->logMessage(level, sourcePath, line, text);
}

bool BDSocketClient::processMessage(ServerNotificationType type, BDPacket& packet)
{
    (void)type;
    (void)packet;
    return false;
}

void BDSocketClient::handleServerDisconnect()
{
}

#include "network/BDSocketClient.h"

#include "game/Player.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <SFML/Network/IpAddress.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>

BDSocketClient::BDSocketClient() :
    mGameTimeAccumulated(sf::Time::Zero),
    mIsGameClockRunning(false),
    mIsGameStarted(false),
    mSource(SocketClientSource::none),
    mPlayer(nullptr),
    mLastTurnAck(-1),
    mPendingTime(-1),
    mSizeBytes{0, 0, 0, 0},
    mSizeBytesReceived(0),
    mReceiveExpected(0),
    mReceiveBroken(false),
    mMaxMessageSize(MAX_PACKET_SIZE),
    mSendQueueOffset(0),
    mSendQueueLimit(0),
    mPeerGone(false)
{
}

void BDSocketClient::resetReceiveState()
{
    mSizeBytesReceived = 0;
    mReceiveBuffer.clear();
    mReceiveExpected = 0;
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
        status = mSocket.connect(sf::IpAddress(host), static_cast<unsigned short>(port),
            sf::milliseconds(timeout));
    }
    if (status != sf::Socket::Done)
    {
        BD_LOG_ERR("Could not connect to distant server status=" + Helper::toString(static_cast<int32_t>(status)));
        closeSocket();
        return false;
    }
    recordConnectionEnds();

    mSelector.add(mSocket);
    resetReceiveState();
    mPeerGone = false;
    BD_LOG_INF("Connected to server successfully");

    mReplayFilename = replayFilePath;
    if (mReplayOutput.is_open())
        mReplayOutput.close();
    mReplayOutput.clear();
    mReplayOutput.open(replayFilePath, std::ios::binary | std::ios::out | std::ios::trunc);

    restartGameClock();
    mIsGameStarted = false;
    mSource = SocketClientSource::socket;
    return true;
}

bool BDSocketClient::replay(const std::string& replayFilePath)
{
    BD_LOG_INF("Reading replay from file " + replayFilePath);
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
            if (status == SocketClientStatus::done && mReplayOutput.is_open())
                packet.writeToStream(getGameTimeMs(), mReplayOutput);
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

SocketClientStatus BDSocketClient::receiveFromSocket(BDPacket& packet)
{
    // The framing is SFML's own (a big-endian uint32 size, then the body), read here by
    // hand so that a peer can neither make us reserve an unbounded buffer nor hold the
    // thread with half a message: what has arrived is kept until the rest comes.
    if (mReceiveBroken)
        return SocketClientStatus::failed;

    const bool wasBlocking = mSocket.isBlocking();
    mSocket.setBlocking(false);
    sf::Socket::Status status = sf::Socket::Done;
    SocketClientStatus result = SocketClientStatus::notReady;
    while (true)
    {
        std::size_t received = 0;
        if (mSizeBytesReceived < sizeof(mSizeBytes))
        {
            status = mSocket.receive(mSizeBytes + mSizeBytesReceived, sizeof(mSizeBytes) - mSizeBytesReceived, received);
            if (status != sf::Socket::Done)
                break;
            mSizeBytesReceived += received;
            if (mSizeBytesReceived < sizeof(mSizeBytes))
                continue;
            const uint32_t size = (static_cast<uint32_t>(mSizeBytes[0]) << 24)
                | (static_cast<uint32_t>(mSizeBytes[1]) << 16) | (static_cast<uint32_t>(mSizeBytes[2]) << 8)
                | static_cast<uint32_t>(mSizeBytes[3]);
            if (size > mMaxMessageSize)
            {
                BD_LOG_ERR("Refused a message of " + Helper::toString(size) + " bytes");
                mReceiveBroken = true;
                result = SocketClientStatus::failed;
                break;
            }
            mReceiveExpected = size;
            mReceiveBuffer.clear();
        }

        if (mReceiveBuffer.size() < mReceiveExpected)
        {
            char chunk[4096];
            const std::size_t wanted = std::min(sizeof(chunk), mReceiveExpected - mReceiveBuffer.size());
            status = mSocket.receive(chunk, wanted, received);
            if (status != sf::Socket::Done)
                break;
            mReceiveBuffer.insert(mReceiveBuffer.end(), chunk, chunk + received);
            continue;
        }

        packet.clear();
        if (!mReceiveBuffer.empty())
            packet.append(mReceiveBuffer.data(), mReceiveBuffer.size());
        mSizeBytesReceived = 0;
        mReceiveBuffer.clear();
        mReceiveExpected = 0;
        result = SocketClientStatus::done;
        break;
    }
    mSocket.setBlocking(wasBlocking);

    if (result != SocketClientStatus::notReady)
        return result;
    if (status == sf::Socket::NotReady || status == sf::Socket::Partial)
        return SocketClientStatus::notReady;
    if (status == sf::Socket::Disconnected)
        BD_LOG_WRN("Socket disconnected");
    else
        BD_LOG_ERR("Could not receive data from client status=" + Helper::toString(static_cast<int32_t>(status)));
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
            BD_LOG_WRN("Dropped " + getPeerName() + ": it reads nothing, " + Helper::toString(static_cast<uint64_t>(waiting))
                + " bytes wait to be sent to it");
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
    const Platform::ConnectionEnds ends = Platform::connectionEnds(mSocket);
    std::lock_guard<std::mutex> lock(mConnectionEndsLock);
    mConnectionEnds = ends;
}

void BDSocketClient::closeSocket()
{
    {
        std::lock_guard<std::mutex> lock(mConnectionEndsLock);
        mConnectionEnds = Platform::ConnectionEnds();
    }
    mSocket.disconnect();
}

void BDSocketClient::enableSendQueue(std::size_t limitBytes, const std::string& peerName)
{
    mSendQueueLimit = std::max<std::size_t>(limitBytes, 1);
    mPeerAddress = peerName;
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
            BD_LOG_WRN("Socket disconnected: " + getPeerName());
        else
            BD_LOG_ERR("Could not send data to " + getPeerName() + " status=" + Helper::toString(static_cast<int32_t>(status)));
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
    std::string name = "client";
    if (mPlayer != nullptr && !mPlayer->getNickname().empty())
        name += " " + mPlayer->getNickname();
    if (!mPeerAddress.empty())
        name += " (" + mPeerAddress + ")";
    return name;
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

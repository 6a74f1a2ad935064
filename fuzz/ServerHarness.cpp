#include "ServerHarness.h"

#include "FuzzSupport.h"

#include "BDApplication.h"
#include "gamemap/GameMap.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace
{
//! Reads and drops everything until the far end closes.
void drain(int fd)
{
    char buffer[65536];
    while (::read(fd, buffer, sizeof(buffer)) > 0)
    {
    }
}

void writeAll(int fd, const uint8_t* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}
}

namespace FuzzSupport
{
FuzzServer::~FuzzServer()
{
    stop();
}

bool FuzzServer::startListening(int32_t)
{
    setConnected(true);
    return true;
}

bool FuzzServer::sendPacketToPlayer(Player*, const BDPacket&)
{
    return true;
}

bool FuzzServer::start(const std::string& levelPath, ServerMode mode)
{
    return startServer("", levelPath, mode, false);
}

void FuzzServer::stop()
{
    // The server deletes the connections it still holds (their far ends then read the end).
    stopServer();
    for (std::unique_ptr<Connection>& connection : mConnections)
    {
        connection->mClient = nullptr;
        closeConnection(*connection);
    }
    mConnections.clear();
}

std::unique_ptr<FuzzServer::Connection> FuzzServer::openPair(uint32_t address)
{
    int fds[2];
    auto connection = std::make_unique<Connection>();
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return connection;
    BDSocketClient* client = new BDSocketClient();
    adoptSocket(client->getSocket(), fds[0]);
    client->setSource(SocketClientSource::socket);
    // As the socket server does on accept: the ends as accepted, what the server sends waits
    // in the queue, and what it logs passes the gate.
    Platform::ConnectionEnds ends;
    ends.mRemoteAddress = 0x0A000000u + address;
    ends.mRemotePort = static_cast<uint16_t>(40000 + mConnections.size());
    ends.mLocalAddress = 0x0A0000FFu;
    ends.mLocalPort = 1;
    client->setConnectionEnds(ends);
    client->enableSendQueue(DEFAULT_SEND_QUEUE_LIMIT);
    client->setLogGate(&mLogGate);
    connection->mClient = client;
    connection->mPeer = fds[1];
    const int peer = fds[1];
    connection->mDrain = std::thread([peer]() { drain(peer); });
    return connection;
}

std::size_t FuzzServer::connect()
{
    std::unique_ptr<Connection> connection = openPair(0);
    if (BDSocketClient* client = connection->mClient)
    {
        client->setState(STATE_CONNECTED);
        mClients.push_back(client);
        peerRecord(client);
    }
    mConnections.push_back(std::move(connection));
    return mConnections.size() - 1;
}

void FuzzServer::arrive(uint32_t address)
{
    if (mConnections.size() >= MAX_CONNECTIONS || mServerState != ServerState::seatConfiguration)
        return;
    std::unique_ptr<Connection> connection = openPair(address);
    BDSocketClient* client = connection->mClient;
    mConnections.push_back(std::move(connection));
    if (client == nullptr)
        return;
    // As the server's accept does: the pace of the address, then the places weighed.
    if (!mAdmission.mayConnect(client->getRemoteAddress(), PeerClock::now()))
    {
        closeConnection(*mConnections.back());
        return;
    }
    peerRecord(client);
    std::string reason;
    const std::string refusal = admitNewcomer(client, reason);
    forgetClosed();
    if (!refusal.empty())
    {
        mPeers.erase(client);
        closeConnection(*mConnections.back());
        return;
    }
    client->setState(STATE_CONNECTED);
    mClients.push_back(client);
}

void FuzzServer::forgetClosed()
{
    for (std::unique_ptr<Connection>& other : mConnections)
    {
        if (other->mClient != nullptr && std::find(mClients.begin(), mClients.end(), other->mClient) == mClients.end()
            && mPeers.count(other->mClient) == 0)
        {
            other->mClient = nullptr;
            closeConnection(*other);
        }
    }
}

void FuzzServer::closeConnection(Connection& connection)
{
    if (connection.mClient != nullptr)
    {
        mClients.erase(std::remove(mClients.begin(), mClients.end(), connection.mClient), mClients.end());
        delete connection.mClient;
        connection.mClient = nullptr;
    }
    if (connection.mDrain.joinable())
        connection.mDrain.join();
    if (connection.mPeer >= 0)
    {
        ::close(connection.mPeer);
        connection.mPeer = -1;
    }
}

void FuzzServer::deliver(std::size_t index, const uint8_t* body, std::size_t size)
{
    const uint8_t header[4] = {static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
        static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
    std::vector<uint8_t> message(header, header + 4);
    message.insert(message.end(), body, body + size);
    deliverRaw(index, message.data(), message.size());
}

void FuzzServer::deliver(std::size_t index, const BDPacket& packet)
{
    deliver(index, static_cast<const uint8_t*>(packet.getData()), packet.getDataSize());
}

void FuzzServer::deliverRaw(std::size_t index, const uint8_t* data, std::size_t size)
{
    if (index >= mConnections.size() || mConnections[index]->mClient == nullptr)
        return;
    Connection& connection = *mConnections[index];
    writeAll(connection.mPeer, data, size);
    serve(connection);
}

void FuzzServer::serve(Connection& connection)
{
    // As the socket server does: a connection the server gives up is closed and forgotten;
    // so are those it closed while handling the message (the game started, a seat given away).
    if (!notifyClientMessage(connection.mClient))
        closeConnection(connection);
    forgetClosed();
    finishPass();
}

void FuzzServer::outlastStep(std::size_t index)
{
    if (index >= mConnections.size() || mConnections[index]->mClient == nullptr)
        return;
    PeerRecord& record = peerRecord(mConnections[index]->mClient);
    record.mConnectedAt -= std::chrono::milliseconds(static_cast<int64_t>(mHandshakeTimeoutMs) + 1);
    record.mSeatlessSince -= std::chrono::milliseconds(static_cast<int64_t>(mLobbySeatTimeoutMs) + 1);
    finishPass();
}

void FuzzServer::finishPass()
{
    // The loop's look at every peer (time-outs, players the game waits for); the server
    // deletes a connection it drops there itself.
    checkPeers();
    forgetClosed();

    // One pass of the server loop after the sockets: the game start, then a turn.
    if (mServerState == ServerState::inGame && mClients.empty())
        return;
    if (mGameMap->getTurnNumber() == -1)
    {
        if (mGameLaunched)
            startGameTurnZero();
    }
    else
        doTurn(0.1);
    clearNotificationQueue();

    // The queues go out as far as the drains take them; a connection found gone is let go as
    // the socket server lets it go.
    for (std::unique_ptr<Connection>& other : mConnections)
    {
        if (other->mClient == nullptr)
            continue;
        other->mClient->flushSendQueue();
        if (other->mClient->isPeerGone() && !notifyClientMessage(other->mClient))
            closeConnection(*other);
    }
}

void FuzzServer::handshake(std::size_t connection, const std::string& nick)
{
    BDPacket hello;
    hello << static_cast<int32_t>(ClientNotificationType::hello) << ("Barrowdeep V " + BDApplication::version);
    deliver(connection, hello);
    BDPacket levelOK;
    levelOK << static_cast<int32_t>(ClientNotificationType::levelOK);
    deliver(connection, levelOK);
    BDPacket setNick;
    setNick << static_cast<int32_t>(ClientNotificationType::setNick) << nick;
    deliver(connection, setNick);
    BDPacket ready;
    ready << static_cast<int32_t>(ClientNotificationType::readyForSeatConfiguration);
    deliver(connection, ready);
}
}

#include "network/BDSocketServer.h"

#include "network/BDSocketClient.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/TcpListener.hpp>
#include <SFML/Network/TcpSocket.hpp>
#include <SFML/System/Clock.hpp>

#include <algorithm>
#include <thread>

BDSocketServer::BDSocketServer() :
    mListener(std::make_unique<sf::TcpListener>()),
    mPollClock(std::make_unique<sf::Clock>()),
    mIsConnected(false)
{
}

BDSocketServer::~BDSocketServer()
{
    if (mIsConnected || mThread)
        BDSocketServer::stopServer();
    releaseSockets();
}

bool BDSocketServer::startListening(int32_t port)
{
    mIsConnected = false;
    mListenFailure = ListenFailure::none;
    Platform::ListenResult result = Platform::ListenResult::failed;
    if (port >= 0 && port <= 65535)
        result = Platform::listenReusable(*mListener, static_cast<uint16_t>(port), mLoopbackOnly);
    if (result != Platform::ListenResult::done)
    {
        mListenFailure = result == Platform::ListenResult::addressInUse ? ListenFailure::portInUse : ListenFailure::other;
        // A port in use is no fault here: the caller may take another, or says which it was.
        BD_LOG(mListenFailure == ListenFailure::portInUse ? LogLevel::normal : LogLevel::critical,
            "Could not listen to server port status=" + Helper::toString(static_cast<int32_t>(sf::Socket::Error)));
        return false;
    }
    // A connection given up between the wait and the accept must not hold the thread.
    mListener->setBlocking(false);
    mIsConnected = true;
    BD_LOG_INF("Server connected and listening");
    mThread = std::make_unique<std::thread>([this]() { runServerLoop(); });
    return true;
}

void BDSocketServer::stopServer()
{
    mIsConnected = false;
    joinServerThread();
    mThread.reset();
    releaseSockets();
}

uint16_t BDSocketServer::getListeningPort() const
{
    return mListener->getLocalPort();
}

void BDSocketServer::joinServerThread()
{
    if (mThread && mThread->joinable())
        mThread->join();
}

BDSocketClient* BDSocketServer::acceptClient(sf::TcpListener& listener)
{
    auto client = std::make_unique<BDSocketClient>();
    Platform::ConnectionEnds ends;
    int error = 0;
    const Platform::AcceptResult result = Platform::acceptConnection(listener, client->getSocket(), ends, error);
    const Clock::time_point now = Clock::now();
    if (result == Platform::AcceptResult::failed)
    {
        // No descriptor left, most often: the connection stays queued and the listener ready,
        // so the next try waits.
        mAcceptError.failed("Error while listening to socket status=" + Helper::toString(static_cast<int32_t>(sf::Socket::Error))
            + " (" + Platform::errorText(error) + ")", now);
        return nullptr;
    }
    mAcceptError.succeeded(now);
    if (result != Platform::AcceptResult::accepted)
        return nullptr;
    client->setSource(SocketClientSource::socket);
    client->setConnectionEnds(ends);
    client->enableSendQueue(mSendQueueLimit);
    client->setLogGate(&mLogGate);
    return client.release();
}

int32_t BDSocketServer::serviceTimers(Clock::time_point /*now*/)
{
    return -1;
}

void BDSocketServer::pollSockets(int32_t budgetMs)
{
    mPollClock->restart();
    while (true)
    {
        int32_t elapsedMs = mPollClock->getElapsedTime().asMilliseconds();
        if (budgetMs != 0 && elapsedMs >= budgetMs)
            return;

        const Clock::time_point now = Clock::now();
        int32_t waitLimitMs = serviceTimers(now);

        // The listener (unless it rests after failed accepts), then every client: read always,
        // write while something waits for it. A client found gone (a failed send,
        // an overflowing queue) is served at once. The clients of the wait are kept: what a
        // pass does may close others than the one it serves (a newcomer takes the place of
        // another, the game starts).
        mPassClients = mClients;
        mWaits.resize(mPassClients.size() + 1);
        mWaits[0] = Platform::SocketWait();
        if (mAcceptError.isPaused(now))
        {
            const auto restMs = std::chrono::duration_cast<std::chrono::milliseconds>(mAcceptError.getRetryAt() - now);
            waitLimitMs = waitLimitMs < 0 ? static_cast<int32_t>(restMs.count() + 1)
                                          : std::min(waitLimitMs, static_cast<int32_t>(restMs.count() + 1));
        }
        else
        {
            mWaits[0].mHandle = Platform::socketHandle(*mListener);
            mWaits[0].mWantRead = true;
        }
        bool anyGone = false;
        for (std::size_t i = 0; i < mPassClients.size(); ++i)
        {
            BDSocketClient* client = mPassClients[i];
            Platform::SocketWait& wait = mWaits[i + 1];
            wait = Platform::SocketWait();
            wait.mHandle = Platform::socketHandle(client->getSocket());
            wait.mWantRead = true;
            wait.mWantWrite = client->getQueuedBytes() > 0;
            // A client with a whole message read already is served without a wait.
            anyGone = anyGone || client->isPeerGone() || client->hasBufferedMessage();
        }

        int32_t waitMs = anyGone ? 0 : std::max(budgetMs - elapsedMs, 1);
        if (waitLimitMs >= 0)
            waitMs = std::min(waitMs, std::max(waitLimitMs, 0));
        int error = 0;
        const int ready = Platform::waitForSockets(mWaits, waitMs, &error);
        if (ready < 0)
        {
            // A wait that fails at once would spin: rest before the next.
            mWaitError.failed("Could not wait on the sockets (" + Platform::errorText(error) + ")", Clock::now());
            std::this_thread::sleep_for(mWaitError.getRetryAt() - Clock::now());
            continue;
        }
        mWaitError.succeeded(Clock::now());
        if (ready == 0 && !anyGone)
            continue;

        mInPass = true;
        // What a client's socket takes now leaves now.
        for (std::size_t i = 0; i < mPassClients.size(); ++i)
        {
            if (mWaits[i + 1].mWritable)
                mPassClients[i]->flushSendQueue();
        }

        // A new connection first, then the clients that were ready in the same wait: a
        // stream of connections never keeps the others from being read.
        if (mWaits[0].mReadable)
        {
            // The server logs what it accepts and refuses, through its gate.
            if (BDSocketClient* client = handleNewConnection(*mListener))
                mClients.push_back(client);
        }

        for (std::size_t i = 0; i < mPassClients.size(); ++i)
        {
            BDSocketClient* client = mPassClients[i];
            // Closed during this pass (its memory is kept until the pass ends).
            if (!mRemovedInPass.empty()
                && std::find(mRemovedInPass.begin(), mRemovedInPass.end(), client) != mRemovedInPass.end())
                continue;
            const Platform::SocketWait& wait = mWaits[i + 1];
            const bool serve = wait.mReadable || wait.mBroken || client->isPeerGone() || client->hasBufferedMessage();
            if (!serve || notifyClientMessage(client))
                continue;
            // The server logs the client's end itself.
            BD_LOG_TRIVIAL("The server wants to remove the client");
            removeClient(client);
        }
        mInPass = false;
        deleteRemovedClients();
    }
}

void BDSocketServer::removeClientAt(std::size_t index)
{
    BDSocketClient* client = mClients[index];
    mClients.erase(mClients.begin() + static_cast<std::ptrdiff_t>(index));
    client->disconnect(false);
    // During a pass its place in the list of the wait must not be taken by a new client at
    // the same address: it is deleted once the pass is over.
    if (mInPass)
        mRemovedInPass.push_back(client);
    else
        delete client;
}

void BDSocketServer::deleteRemovedClients()
{
    for (BDSocketClient* client : mRemovedInPass)
        delete client;
    mRemovedInPass.clear();
}

void BDSocketServer::removeClient(BDSocketClient* client)
{
    auto it = std::find(mClients.begin(), mClients.end(), client);
    if (it != mClients.end())
        removeClientAt(static_cast<std::size_t>(it - mClients.begin()));
}

void BDSocketServer::releaseSockets()
{
    mInPass = false;
    deleteRemovedClients();
    mListener->close();
    for (BDSocketClient* client : mClients)
    {
        client->disconnect(false);
        delete client;
    }
    mClients.clear();
}

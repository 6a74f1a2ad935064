#include "network/BDSocketServer.h"

#include "network/BDSocketClient.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <SFML/Network.hpp>
#include <SFML/System/Clock.hpp>

#include <algorithm>

BDSocketServer::BDSocketServer() :
    mListener(std::make_unique<sf::TcpListener>()),
    mSocketSelector(std::make_unique<sf::SocketSelector>()),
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
    sf::Socket::Status status = mListener->listen(static_cast<unsigned short>(port));
    if (status != sf::Socket::Done)
    {
        BD_LOG_ERR("Could not listen to server port status=" + Helper::toString(static_cast<int32_t>(status)));
        return false;
    }
    mSocketSelector->add(*mListener);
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

void BDSocketServer::pollSockets(int32_t budgetMs)
{
    mPollClock->restart();
    while (true)
    {
        int32_t elapsedMs = mPollClock->getElapsedTime().asMilliseconds();
        if (budgetMs != 0 && elapsedMs >= budgetMs)
            return;

        int32_t waitMs = std::max(budgetMs - elapsedMs, 1);
        if (!mSocketSelector->wait(sf::milliseconds(waitMs)))
            continue;

        if (mSocketSelector->isReady(*mListener))
        {
            BDSocketClient* client = handleNewConnection(*mListener);
            if (client != nullptr)
            {
                BD_LOG_INF("New client connected.");
                client->setSource(SocketClientSource::socket);
                mSocketSelector->add(client->getSocket());
                mClients.push_back(client);
            }
            continue;
        }

        for (auto it = mClients.begin(); it != mClients.end();)
        {
            BDSocketClient* client = *it;
            if (!mSocketSelector->isReady(client->getSocket()) || notifyClientMessage(client))
            {
                ++it;
                continue;
            }

            BD_LOG_INF("The server wants to remove the client");
            it = mClients.erase(it);
            mSocketSelector->remove(client->getSocket());
            client->disconnect(false);
            delete client;
        }
    }
}

void BDSocketServer::removeClient(BDSocketClient* client)
{
    auto it = std::find(mClients.begin(), mClients.end(), client);
    if (it == mClients.end())
        return;
    mClients.erase(it);
    mSocketSelector->remove(client->getSocket());
    client->disconnect(false);
    delete client;
}

void BDSocketServer::releaseSockets()
{
    mSocketSelector->clear();
    mListener->close();
    for (BDSocketClient* client : mClients)
    {
        client->disconnect(false);
        delete client;
    }
    mClients.clear();
}

#include "network/BDSocketServer.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <SFML/Network.hpp>
#include <SFML/System/Clock.hpp>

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

void BDSocketServer::pollSockets(int32_t /*budgetMs*/)
{
    BD_LOG_ERR("not implemented");
}

void BDSocketServer::releaseSockets()
{
    mSocketSelector->clear();
    mListener->close();
    mClients.clear();
}

#include "network/BDServer.h"

#include "game/Player.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "modes/ConsoleInterface.h"
#include "network/ServerNotification.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>

BDPacket& operator<<(BDPacket& os, ServerMode mode)
{
    os << static_cast<int32_t>(mode);
    return os;
}

BDPacket& operator>>(BDPacket& is, ServerMode& mode)
{
    int32_t tmp = 0;
    if (!(is >> tmp))
    {
        BD_LOG_ERR("is >> tmp");
        tmp = 0;
    }
    mode = static_cast<ServerMode>(tmp);
    return is;
}

const std::string BDServer::STATE_CONNECTED = "connected";
const std::string BDServer::STATE_LOAD_LEVEL = "loadLevel";
const std::string BDServer::STATE_NICK = "nick";
const std::string BDServer::STATE_READY = "ready";
const std::string BDServer::STATE_REJECTED = "rejected";

BDServer::BDServer() :
    mPlayerCounter(0),
    mServerMode(ServerMode::none),
    mServerState(ServerState::stopped),
    mGameMap(nullptr),
    mEditorContainer(nullptr),
    mGameLaunched(false),
    mHostPlayer(nullptr),
    mMasterServerTimerMs(0.0)
{
    mGameMap = new GameMap(true, GameMapType::gameMap);
    mConsoleInterface = std::make_unique<ConsoleInterface>(
        [this](const std::string& text) { logConsoleOutput(text); });
}

BDServer::~BDServer()
{
    BDSocketServer::stopServer();
    clearNotificationQueue();
    delete mEditorContainer;
    delete mGameMap;
}

void BDServer::logConsoleOutput(const std::string& text)
{
    BD_LOG_INF("Console:" + text);
}

void BDServer::queueServerNotification(ServerNotification* notification)
{
    if (notification == nullptr)
        return;

    // Without a listening server nobody will ever read it: the simulation may send freely
    // in a map that has no server, or after the server stopped.
    if (!isConnected())
    {
        delete notification;
        return;
    }

    std::lock_guard<std::mutex> lock(mNotificationQueueLock);
    mNotificationQueue.push_back(notification);
}

bool BDServer::sendNotificationNow(ServerNotification& notification)
{
    return sendPacketToPlayer(notification.mTargetPlayer, notification.mPacket);
}

void BDServer::processServerNotifications()
{
    while (true)
    {
        ServerNotification* event = nullptr;
        {
            std::lock_guard<std::mutex> lock(mNotificationQueueLock);
            if (mNotificationQueue.empty())
                return;
            event = mNotificationQueue.front();
            mNotificationQueue.pop_front();
        }

        if (event == nullptr)
        {
            BD_LOG_ERR("unexpected null event");
            continue;
        }

        BD_LOG_INF("processServerNotifications type=" + ServerNotification::typeToString(event->mType));

        switch (event->mType)
        {
            case ServerNotificationType::turnStarted:
            {
                // The turn number follows the type in the message.
                BDPacket copy(event->mPacket);
                ServerNotificationType type;
                int64_t turn = 0;
                copy >> type >> turn;
                BD_LOG_INF("Server sends newturn=" + Helper::toString(turn));
                break;
            }
            case ServerNotificationType::entityPickedUp:
            case ServerNotificationType::entityDropped:
            {
                // Only a human hand picks up and drops.
                Player* player = event->mTargetPlayer;
                if (player != nullptr && !player->getIsHuman())
                    BD_LOG_ERR("nick=" + player->getNickname());
                break;
            }
            case ServerNotificationType::entitySlapped:
            {
                Player* player = event->mTargetPlayer;
                if (player != nullptr && player->getIsHuman())
                    BD_LOG_ERR("nick=" + player->getNickname());
                break;
            }
            case ServerNotificationType::exit:
            {
                // The stop marker is never sent: the loop ends after this pass and what
                // is left of the queue is discarded.
                delete event;
                setConnected(false);
                clearNotificationQueue();
                return;
            }
            default:
                break;
        }

        sendPacketToPlayer(event->mTargetPlayer, event->mPacket);
        delete event;
    }
}

void BDServer::queueExitNotification()
{
    std::lock_guard<std::mutex> lock(mNotificationQueueLock);
    for (ServerNotification* notification : mNotificationQueue)
        delete notification;
    mNotificationQueue.clear();
    mNotificationQueue.push_back(new ServerNotification(ServerNotificationType::exit, nullptr));
}

void BDServer::clearNotificationQueue()
{
    std::lock_guard<std::mutex> lock(mNotificationQueueLock);
    for (ServerNotification* notification : mNotificationQueue)
        delete notification;
    mNotificationQueue.clear();
}

std::vector<const ServerNotification*> BDServer::getQueuedNotifications() const
{
    std::lock_guard<std::mutex> lock(mNotificationQueueLock);
    return std::vector<const ServerNotification*>(mNotificationQueue.begin(), mNotificationQueue.end());
}

bool BDServer::sendPacketToPlayer(Player* player, const BDPacket& packet)
{
    // No client socket exists yet: a message for every client reaches nobody, and one for
    // a given player finds no socket.
    if (player == nullptr)
        return true;

    if (std::find(mDisconnectedPlayers.begin(), mDisconnectedPlayers.end(), player) != mDisconnectedPlayers.end())
        return false;

    // Computer keepers have no socket: their messages end here.
    BDPacket copy(packet);
    ServerNotificationType type = ServerNotificationType::loadLevel;
    if (!(copy >> type))
        BD_LOG_ERR("packet >> type");
    BD_LOG_ERR("player=" + player->getNickname() + ", ServerNotificationType=" + ServerNotification::typeToString(type));
    return false;
}

// Server life: filled in with the socket layer.
bool BDServer::startServer(const std::string&, const std::string&, ServerMode, bool)
{
    BD_LOG_ERR("not implemented");
    return false;
}

int32_t BDServer::getNetworkPort()
{
    BD_LOG_ERR("not implemented");
    return -1;
}

void BDServer::stopServer()
{
    BDSocketServer::stopServer();
    mServerState = ServerState::stopped;
}

bool BDServer::waitForGameEnd()
{
    BD_LOG_ERR("not implemented");
    return false;
}

BDSocketClient* BDServer::handleNewConnection(sf::TcpListener&)
{
    BD_LOG_ERR("not implemented");
    return nullptr;
}

bool BDServer::notifyClientMessage(BDSocketClient*)
{
    BD_LOG_ERR("not implemented");
    return false;
}

void BDServer::runServerLoop()
{
    BD_LOG_ERR("not implemented");
}

void BDServer::executeConsoleCommand(Player*, GameMap*, const std::vector<std::string>&)
{
    BD_LOG_ERR("not implemented");
}

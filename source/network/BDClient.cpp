#include "network/BDClient.h"

#include "BDApplication.h"
#include "game/Player.h"
#include "network/ClientNotification.h"
#include "network/EventMessage.h"
#include "network/ServerNotification.h"
#include "utils/LogManager.h"

BDClient::BDClient() : mGameMap(nullptr)
{
}

BDClient::~BDClient()
{
    for (ClientNotification* notification : mClientNotificationQueue)
        delete notification;
    mClientNotificationQueue.clear();
}

std::string BDClient::helloVersionText()
{
    return "Barrowdeep V " + BDApplication::version;
}

bool BDClient::connect(const std::string& host, int32_t port, int32_t timeout, const std::string& replayFilePath)
{
    if (isConnected())
    {
        BD_LOG_INF("Couldn't try to connect: The client is already connected");
        return false;
    }
    if (!BDSocketClient::connect(host, port, timeout, replayFilePath))
        return false;

    ClientNotification hello(ClientNotificationType::hello);
    hello.mPacket << helloVersionText();
    sendNow(hello);
    return true;
}

bool BDClient::replay(const std::string& replayFilePath)
{
    if (isConnected())
    {
        BD_LOG_INF("Couldn't try to launch replay: The client is already connected");
        return false;
    }
    return BDSocketClient::replay(replayFilePath);
}

void BDClient::disconnect(bool keepReplay)
{
    BDSocketClient::disconnect(keepReplay);
    for (ClientNotification* notification : mClientNotificationQueue)
        delete notification;
    mClientNotificationQueue.clear();
}

void BDClient::disconnectAndDeleteReplay()
{
    disconnect(false);
}

void BDClient::queueClientNotification(ClientNotification* notification)
{
    if (notification == nullptr)
        return;
    mClientNotificationQueue.push_back(notification);
}

void BDClient::queueClientNotification(ClientNotificationType type)
{
    queueClientNotification(new ClientNotification(type));
}

void BDClient::sendClientNotifications()
{
    while (isConnected() && !mClientNotificationQueue.empty())
    {
        ClientNotification* notification = mClientNotificationQueue.front();
        mClientNotificationQueue.pop_front();
        send(notification->mPacket);
        delete notification;
    }
}

std::vector<const ClientNotification*> BDClient::getQueuedNotifications() const
{
    return std::vector<const ClientNotification*>(mClientNotificationQueue.begin(), mClientNotificationQueue.end());
}

void BDClient::sendNow(ClientNotification& notification)
{
    send(notification.mPacket);
}

void BDClient::addEventMessage(EventMessage* message)
{
    const int32_t mode = getCurrentModeType();
    if (mode == MODE_GAME || mode == MODE_EDITOR)
    {
        // The game and editor screens keep their events; until they exist nothing shows it.
    }
    delete message;
}

void BDClient::handleServerDisconnect()
{
    std::string text = "A player disconnected.";
    if (mPlayer != nullptr)
        text = mPlayer->getNickname() + " disconnected from the server.";
    addEventMessage(new EventMessage(text, EventMessageType::help));
}

int32_t BDClient::getCurrentModeType() const
{
    return -1;
}

void BDClient::requestMode(int32_t modeType)
{
    (void)modeType;
}

bool BDClient::processMessage(ServerNotificationType type, BDPacket& packet)
{
    (void)type;
    (void)packet;
    if (mGameMap == nullptr)
        return false;
    BD_LOG_INF("processMessage type=" + ServerNotification::typeToString(type));
    BD_LOG_ERR("not implemented");
    return true;
}

#ifndef BD_BDSERVER_H
#define BD_BDSERVER_H

#include "utils/Singleton.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

class BDPacket;
class Player;
class ServerNotification;

//! The game server. For now only its outgoing side: the queue of messages that the
//! simulation builds during a turn and that is sent in one batch after it, and the
//! immediate sending path. Sockets, thread and handlers come with the network layer.
class BDServer : public Singleton<BDServer>
{
public:
    BDServer();
    virtual ~BDServer();

    //! True while the server listens; messages queued while it does not are dropped.
    bool isConnected() const { return mIsConnected; }

    //! Takes ownership: appended to the queue, or deleted at once while not connected.
    void queueServerNotification(ServerNotification* notification);
    //! Sends at once to the target (every client for null); the caller keeps the message.
    bool sendNotificationNow(ServerNotification& notification);
    //! Sends and deletes the whole queue, in order; an exit message stops the server and
    //! discards the rest.
    void processServerNotifications();
    //! Deletes every queued message, then queues the exit marker (main thread, at shutdown).
    void queueExitNotification();
    //! Deletes every queued message.
    void clearNotificationQueue();

    //! The messages waiting to be sent, in order (owned by the server).
    std::vector<const ServerNotification*> getQueuedNotifications() const;

    //! Players whose clients left a running game: messages for them are dropped silently.
    const std::vector<Player*>& getDisconnectedPlayers() const { return mDisconnectedPlayers; }

protected:
    //! Sends one packet to the client of the player (every client for null). Without a
    //! socket for that player nothing is sent.
    virtual bool sendPacketToPlayer(Player* player, const BDPacket& packet);

    void setConnected(bool connected) { mIsConnected = connected; }

    std::vector<Player*> mDisconnectedPlayers;

private:
    std::atomic<bool> mIsConnected;
    //! Guards the queue: the main thread queues the exit marker while the server thread
    //! may be sending.
    mutable std::mutex mNotificationQueueLock;
    std::deque<ServerNotification*> mNotificationQueue;
};

#endif // BD_BDSERVER_H

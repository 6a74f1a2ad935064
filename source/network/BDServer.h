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

//! How a server runs its level; also sent to the clients as an int32.
enum class ServerMode : int32_t
{
    none = 0,
    singlePlayer = 1,
    multiPlayer = 2,
    loadedGame = 3,
    editor = 4
};

//! Written as an int32.
BDPacket& operator<<(BDPacket& os, ServerMode mode);
//! Reads an int32; a failed read logs CRITICAL "is >> tmp" and gives none (0).
BDPacket& operator>>(BDPacket& is, ServerMode& mode);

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

    ServerMode getServerMode() const { return mServerMode; }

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
    void setServerMode(ServerMode mode) { mServerMode = mode; }

    std::vector<Player*> mDisconnectedPlayers;

private:
    ServerMode mServerMode;
    std::atomic<bool> mIsConnected;
    //! Guards the queue: the main thread queues the exit marker while the server thread
    //! may be sending.
    mutable std::mutex mNotificationQueueLock;
    std::deque<ServerNotification*> mNotificationQueue;
};

#endif // BD_BDSERVER_H

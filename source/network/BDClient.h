#ifndef BD_BDCLIENT_H
#define BD_BDCLIENT_H

#include "network/BDSocketClient.h"
#include "network/ClientNotificationType.h"
#include "utils/Singleton.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class ClientNotification;
class EventMessage;
class GameMap;

//! The client side of the protocol: connects to a server (local or remote) or plays a
//! replay, queues the requests made during a frame and sends them in the frame's network
//! step, and applies every server message to the client's world.
//!
//! Each frame: processClientSocketMessages(5), then sendClientNotifications().
class BDClient : public BDSocketClient, public Singleton<BDClient>
{
public:
    //! Screen numbers of the mode machine that the handlers test and request.
    static constexpr int32_t MODE_CONFIGURE_SEATS = 10;
    static constexpr int32_t MODE_GAME = 13;
    static constexpr int32_t MODE_EDITOR = 14;

    BDClient();
    ~BDClient() override;

    //! Sends hello ("Barrowdeep V " + version) at once once connected. False when
    //! already connected or when the connection fails.
    bool connect(const std::string& host, int32_t port, int32_t timeout, const std::string& replayFilePath) override;
    //! False when already connected.
    bool replay(const std::string& replayFilePath) override;
    //! Ends the source and deletes every queued request unsent.
    void disconnect(bool keepReplay) override;
    //! disconnect(false).
    void disconnectAndDeleteReplay();

    //! Takes ownership; the request leaves at the next sendClientNotifications.
    void queueClientNotification(ClientNotification* notification);
    //! Queues a request of that type with no fields.
    void queueClientNotification(ClientNotificationType type);
    //! Sends and deletes the queued requests in order (during a replay: deletes them).
    void sendClientNotifications();
    //! The requests waiting to be sent, in order (owned by the client).
    std::vector<const ClientNotification*> getQueuedNotifications() const;

    //! Takes ownership: the game or editor screen keeps it, any other screen drops it.
    void addEventMessage(EventMessage* message);

    //! The client's world, set by the frame listener that owns it (null: no map, and
    //! server messages are left unread).
    void setGameMap(GameMap* gameMap) { mGameMap = gameMap; }
    GameMap* getGameMap() const { return mGameMap; }

    const std::string& getLevelFilename() const { return mLevelFilename; }

    //! The text sent in hello.
    static std::string helloVersionText();

protected:
    bool processMessage(ServerNotificationType type, BDPacket& packet) override;
    //! Reports the lost server as an event line; the connection stays until disconnect.
    void handleServerDisconnect() override;

    // ---- the screens (mode machine, frame listener) ---------------------------------
    //! The current screen's number; -1 without a mode machine.
    virtual int32_t getCurrentModeType() const;
    //! Asks for screen modeType at the next frame, remembering the current one.
    virtual void requestMode(int32_t modeType);

private:
    // Handlers, one per message kind (BDClientMessages.cpp, BDClientEntities.cpp).
    bool handleLoadLevel(BDPacket& packet);
    bool handlePickNick(BDPacket& packet);
    bool handleStartGameMode(BDPacket& packet);
    bool handleClientAccepted(BDPacket& packet);
    bool handleTurnStarted(BDPacket& packet);
    void handleLobbyMessage(ServerNotificationType type, BDPacket& packet);
    void handleChat(BDPacket& packet);
    void handleChatServer(BDPacket& packet);
    void handlePlayerMessage(ServerNotificationType type, BDPacket& packet);
    void handleEntityMessage(ServerNotificationType type, BDPacket& packet);
    void handleTileMessage(ServerNotificationType type, BDPacket& packet);
    void handleEditorMessage(ServerNotificationType type, BDPacket& packet);

    //! Sends a request at once (hand-shake answers and turn acknowledgements).
    void sendNow(ClientNotification& notification);

    std::string mLevelFilename;
    std::deque<ClientNotification*> mClientNotificationQueue;
    GameMap* mGameMap;
};

#endif // BD_BDCLIENT_H

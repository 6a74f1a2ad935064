#ifndef BD_BDCLIENT_H
#define BD_BDCLIENT_H

#include "network/BDSocketClient.h"
#include "network/ClientNotificationType.h"
#include "utils/Singleton.h"

#include <OgreVector.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class ChatMessage;
class ClientNotification;
class DraggableTileContainer;
class EventMessage;
class GameEntity;
class GameMap;
class MenuModeConfigureSeats;
class ModeManager;
enum class ServerMode : int32_t;
class Tile;

//! The client side of the protocol: connects to a server (local or remote) or plays a
//! replay, queues the requests made during a frame and sends them in the frame's network
//! step, and applies every server message to the client's world.
//!
//! Each frame: processClientSocketMessages (a 5 ms wait, a bounded time in all), then
//! sendClientNotifications().
//!
//! It holds a server as the server holds its peers: the lines it logs while it reads and
//! applies what the server sends pass the server's gate (PeerLogGate: a burst, then a pace;
//! a count of what was held back is logged), and a message that announces more than the
//! game can hold (ServerMessageBounds) ends the connection before anything is sized by it.
//! It holds a server to the game's order too: a message out of it is left naming the order
//! (orderBreach), or, where it can only find nothing to apply to, ignored with one line a
//! server; the map editor opens only on the program's own server (markOwnServer).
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

    //! Takes ownership; the request leaves at the next sendClientNotifications.
    void queueClientNotification(ClientNotification* notification);
    //! Queues a request of that type with no fields.
    void queueClientNotification(ClientNotificationType type);
    //! Sends and deletes the queued requests in order (during a replay: deletes them).
    void sendClientNotifications();
    //! The requests waiting to be sent, in order (owned by the client).
    std::vector<const ClientNotification*> getQueuedNotifications() const;

    //! Takes ownership: the game or editor screen keeps it, the seat lobby shows its line in
    //! its chat box, any other screen drops it.
    virtual void addEventMessage(EventMessage* message);

    //! What the player is told when the server goes away: before a level came, the server
    //! refused or dropped the connection; after, it ended the game (unless it said why it
    //! turned the connection away or refused the nickname: then its reason).
    static const std::string ServerClosedConnectionText;
    static const std::string ServerClosedGameText;
    //! What the player is told of a server that sent nothing within the answer bound, and of
    //! one that could not take the connection because the program has no descriptor left.
    static std::string noAnswerText(int32_t boundMs);
    static const std::string NoDescriptorText;
    //! What the player is told of a server that sent more than the game can hold, and of
    //! one that read too little while the game's requests piled up: the client left it.
    static const std::string ServerOverflowText;
    static const std::string ServerDeafText;
    //! What the player is told when the client leaves a server, or ends a replay, for a
    //! message out of the game's order or one it could not apply: "You left the server: " (or
    //! "The replay ends here: ") and what happened, one of the texts below.
    static std::string outOfOrderText(bool replay, const std::string& what);
    static const std::string SecondStartText;
    static const std::string NicknameInGameText;
    static const std::string NotAppliedText;
    //! A number the game cannot use (not finite) in a message the game cannot go without.
    static const std::string UnusableNumberText;
    static const std::string SecondLevelText;
    static const std::string NicknameBeforeLevelText;
    static const std::string StartBeforeLevelText;
    static const std::string AcceptedBeforeLevelText;
    static const std::string NicknameTwiceText;
    static const std::string AcceptedTwiceText;
    static const std::string AcceptedInGameText;
    static const std::string LevelTakenText;
    static const std::string ObjectsBeforeLevelText;
    static const std::string TilesBeforeLevelText;
    static const std::string EditorNotOwnText;
    static std::string refusedSizeText(int32_t sizeX, int32_t sizeY);
    static std::string seatOffMapText(int32_t seatId, int32_t x, int32_t y, int32_t sizeX, int32_t sizeY);
    //! What the player is told of a server that sent its level but did not let the player in
    //! (the seat lobby, or the editor's game) within the answer bound.
    static std::string notLetInText(int32_t boundMs);
    //! The requests that wait for a server that reads nothing, at most (bytes).
    static constexpr std::size_t SEND_QUEUE_BYTES = 2u * 1024u * 1024u;

    //! Leaves the server and tells the player why (reason: one line in the player's words).
    //! From the seat lobby: the connection is closed (its replay not kept), the program's own
    //! server stopped when it runs, and the player goes back to the screen it joined from,
    //! which shows the reason on its status line and keeps the nickname used on this server
    //! in its nickname box (takeLeaveNote). Elsewhere the current screen tells it as it tells a
    //! lost server (a launch menu on its status line, the game and the editor in their window),
    //! and nothing more is read or sent.
    void leaveServer(const std::string& reason);
    //! Why the client last left a server from the seat lobby, and the nickname it had there.
    struct LeaveNote
    {
        std::string mReason;
        std::string mNickname;
    };
    //! The note for the screen the lobby went back to, when that is a screen of this kind;
    //! empty otherwise. Taken once: any take, and the next connect, drop it.
    LeaveNote takeLeaveNote(int32_t modeType);

    //! The way in, from the hello to the seat lobby (or the editor's game), takes at most
    //! boundMs (0: no bound), and the level comes within levelBoundMs when that is given (else
    //! within boundMs). Past either the server is lost: noAnswerText (or NoDescriptorText when
    //! that is why) before the level, notLetInText after it. A joined server has the hand-shake's
    //! time for the whole way; the program's own server sends its level at once. Set after
    //! connect; the next connect clears it.
    void setAnswerBound(int32_t boundMs, int32_t levelBoundMs = 0)
    {
        mAnswerBoundMs = boundMs;
        mLevelBoundMs = levelBoundMs;
    }
    //! The way in is done: the seat lobby was reached or the game started.
    bool isLetIn() const { return mLetIn; }

    //! The connection just made goes to the program's own server, which the caller started
    //! (the launch menus and the editor do, then connect): only that server opens the map
    //! editor. The next connect or replay forgets it.
    void markOwnServer() { mOwnServer = true; }
    bool isOwnServer() const { return mOwnServer; }

    //! Handles the messages that are ready, as the base does (within the time limit when it
    //! is not negative), every line logged meanwhile through the server's gate; nothing once
    //! the server is lost (the closed socket would be found ready on every call). Then the
    //! answer bound.
    void processClientSocketMessages(int32_t budgetMs, int32_t timeLimitMs = -1);
    //! The gate of the lines about what the server sends (a new connection or replay starts
    //! it anew).
    PeerLogGate& getServerLogGate() const { return *mServerLogGate; }
    //! The server closed the connection (or it broke): reported once, nothing more is read or
    //! sent, and the connection stays until a screen calls disconnect.
    bool isServerLost() const { return mServerLost; }
    //! The server mode of the game started on this connection (none before startGameMode).
    ServerMode getServerMode() const { return mServerMode; }

    //! The client's world, set by the frame listener that owns it (null: no map, and
    //! server messages are left unread).
    //! Without one, the frame listener's client map is used.
    void setGameMap(GameMap* gameMap) { mSetGameMap = gameMap; }
    GameMap* getGameMap() const;

    //! The mode machine; without one set, the frame listener's (null: no screens).
    void setModeManager(ModeManager* modeManager) { mModeManager = modeManager; }
    ModeManager* getModeManager() const;

    const std::string& getLevelFilename() const { return mLevelFilename; }

    //! The editor's copy container (client side), made on pingCreateDraggableTileContainer;
    //! null when none. The editor screen deletes it when it ends.
    DraggableTileContainer* getEditorContainer() const { return mEditorContainer; }
    void deleteEditorContainer();

    //! The text sent in hello.
    static std::string helloVersionText();

protected:
    bool processMessage(ServerNotificationType type, BDPacket& packet) override;
    //! The server is gone: one log line, then reportServerLost. The socket is closed and
    //! leaves the selector; the source stays until a screen disconnects (the game screen
    //! decides then whether the replay is kept).
    void handleServerDisconnect() override;
    //! An event line for the game and editor screens, and the current screen told (the game
    //! screen and the seat lobby show a way back to the main menu, the editor undoes a start
    //! whose server never answered, the other launch menus disconnect and say it on their
    //! status line).
    virtual void reportServerLost(const std::string& text);

    // ---- the screens (mode machine, frame listener) ---------------------------------
    //! The current screen's number; -1 without a mode machine.
    virtual int32_t getCurrentModeType() const;
    //! Asks for screen modeType at the next frame, remembering the current one.
    virtual void requestMode(int32_t modeType);
    //! The screen that going back leads to (the main menu when none is remembered; -1 without
    //! a mode machine), and the way back there at the next frame.
    virtual int32_t getPreviousModeType() const;
    virtual void requestPreviousMode();

    //! The seat lobby when it is the current screen, else null.
    virtual MenuModeConfigureSeats* getSeatLobby() const;
    //! Shows a chat line on the current screen (the screen copies what it keeps).
    virtual void showChatMessage(const ChatMessage& message);
    //! Places the game view for the local seat once the game starts.
    virtual void startGameView(const Ogre::Vector3& cameraPosition);
    //! The game screen shows the local seat's objectives and resources (other screens: nothing).
    virtual void refreshGameScreen(const std::string& goals);
    //! The game or editor screen writes the text beside the pointer, in red.
    virtual void showPointerText(const std::string& text);

private:
    bool handleLoadLevel(BDPacket& packet);
    bool handlePickNick(BDPacket& packet);
    bool handleStartGameMode(BDPacket& packet);
    void handleClientAccepted(BDPacket& packet);
    bool handleTurnStarted(BDPacket& packet);
    void handleLobbyMessage(ServerNotificationType type, BDPacket& packet);
    void handleChat(BDPacket& packet);
    void handleChatServer(BDPacket& packet);
    void handlePlayerMessage(ServerNotificationType type, BDPacket& packet);
    void handleSoundMessage(ServerNotificationType type, BDPacket& packet);
    void handleEntityMessage(ServerNotificationType type, BDPacket& packet);
    void handleTileMessage(ServerNotificationType type, BDPacket& packet);
    void handleEditorMessage(ServerNotificationType type, BDPacket& packet);

    //! The map a message of map kind nt applies to: the game map for 1, the editor's
    //! copy container otherwise (null outside the editor or without a container).
    GameMap* mapForKind(uint32_t nt) const;
    //! Reads a tile count then that many tiles of the map; tiles outside it are left out.
    //! False when the packet ran out.
    bool readTileList(GameMap& map, BDPacket& packet, std::vector<Tile*>& tiles, const char* countText);

    //! Sends a request at once (hand-shake answers and turn acknowledgements).
    void sendNow(ClientNotification& notification);
    //! Queues the message for the socket (what it takes now leaves at once); past
    //! SEND_QUEUE_BYTES waiting, the client leaves the server (ServerDeafText).
    void sendToServer(const BDPacket& packet);
    //! The server is lost: nothing more is read or sent on the socket, one log line, and
    //! reportServerLost with the text.
    void loseServer(const std::string& text);
    //! Loses a server that has not let the player in within the answer bound.
    void checkAnswerBound();
    //! A turn counts once the game has started: before, it is neither applied nor acknowledged
    //! (a paused map with a turn would stop the window reading its server).
    bool turnCounts(int64_t turnNum);
    //! The server (or replay) sent what the game cannot follow: the client leaves it
    //! (leaveServer), and a replay ends there; the player reads outOfOrderText of what.
    void leaveOutOfOrder(const std::string& what);
    //! What the message breaks of the game's order, from the client's state alone (empty:
    //! nothing): each step of the way in comes once and in its place on this connection, the
    //! level's world comes once a level is on the map, and the level stays.
    std::string orderBreach(ServerNotificationType type) const;
    //! Whether the map of the message being handled holds a level (tiles).
    bool hasLevel() const;
    //! Whether the message is for the window's player in a game (its seat's values, skills,
    //! events, fights): before the game gives the window its player there is none, and it is
    //! ignored (turns: turnCounts).
    static bool isForThePlayer(ServerNotificationType type);
    //! A message ignored for its place in the game's order (what: its type, and why): the first
    //! of a connection (or replay) is logged, the rest not, however many come.
    void ignoreOutOfOrder(const std::string& what);
    //! When the packet failed on a number the game cannot use (BDPacket::hasRefusedNumber),
    //! leaves as leaveOutOfOrder does (UnusableNumberText) and answers true.
    bool leftForUnusableNumber(const BDPacket& packet);
    //! processMessage's handlers, by type.
    bool handleMessage(ServerNotificationType type, BDPacket& packet);
    //! Whether a count the server announced (what: its message and field) is within what the
    //! game can hold; beyond it false, and the client leaves the server (ServerOverflowText)
    //! or, playing a replay, leaves the message out.
    bool countFits(int64_t count, uint64_t most, const char* what);
    //! The most tiles a message about the map can list: the map's own.
    static uint64_t tilesOf(const GameMap& map);
    //! Whether the map can take one more entity (before it is read), and whether the one read
    //! holds no more than an entity can (its name, its walk); beyond either countFits's answer.
    bool entityRoomOn(const GameMap& map);
    bool entityFits(const GameMap& map, const GameEntity& entity);
    //! Logs what the gate held back (at once when forced, else once its period passed).
    void summariseHeldLines(bool force);

    std::string mLevelFilename;
    std::deque<ClientNotification*> mClientNotificationQueue;
    //! Set by the first failed receive; cleared by connect and disconnect.
    bool mServerLost;
    //! A level came on this connection (loadLevel).
    bool mLevelReceived;
    //! The nickname was asked, the players accepted on this connection.
    bool mNickAsked = false;
    bool mPlayersAccepted = false;
    //! This connection goes to the program's own server (markOwnServer).
    bool mOwnServer = false;
    //! Something was ignored for its place in the game's order, and said once.
    bool mIgnoredLogged = false;
    //! The server's answer to the nickname is awaited (pickNick was the last message). A
    //! server that turns the connection away (before the level: the game is full) or refuses
    //! the nickname says why in one line and closes: that line is then what the player is
    //! told of the close.
    bool mNickAnswerAwaited = false;
    std::string mServerRefusal;
    //! Why the lobby was left (leaveServer), for the screen of kind mLeaveNoteMode.
    LeaveNote mLeaveNote;
    int32_t mLeaveNoteMode = -1;
    //! The answer bounds of this connection (0: none), when it was made, and whether it let
    //! the player in.
    int32_t mAnswerBoundMs = 0;
    int32_t mLevelBoundMs = 0;
    std::chrono::steady_clock::time_point mConnectedAt;
    bool mLetIn = false;
    ServerMode mServerMode;
    //! The lines about what this connection's server (or replay) sends pass here.
    std::unique_ptr<PeerLogGate> mServerLogGate;
    GameMap* mSetGameMap;
    //! The map of the message being handled.
    GameMap* mGameMap;
    ModeManager* mModeManager;
    DraggableTileContainer* mEditorContainer;
};

#endif // BD_BDCLIENT_H

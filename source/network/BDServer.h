#ifndef BD_BDSERVER_H
#define BD_BDSERVER_H

#include "network/BDSocketServer.h"
#include "network/ChatPace.h"
#include "network/ClientNotificationType.h"
#include "network/ConnectionBounds.h"
#include "network/LobbyNews.h"
#include "network/PeerAdmission.h"
#include "utils/LogManager.h"
#include "utils/Singleton.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class BDPacket;
class ConsoleInterface;
class DraggableTileContainer;
class GameMap;
enum class LogLevel : int32_t;
class Player;
class Seat;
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

//! Where the server is in its life: stopped, seat lobby (accepting clients), or playing
//! (no new client accepted).
enum class ServerState : int32_t
{
    stopped = 0,
    seatConfiguration = 1,
    inGame = 2
};

//! Who hosts the seat lobby (configures the seats, starts and saves the game): the first
//! player to join it, and when that one leaves a player the seats name (a dedicated server);
//! or this program's own client alone, however fast others come (a game its window started).
enum class LobbyHost : int32_t
{
    firstJoiner = 0,
    ownClient = 1
};

//! Written as an int32.
BDPacket& operator<<(BDPacket& os, ServerMode mode);
//! Reads an int32; a failed read logs CRITICAL "is >> tmp" and gives none (0).
BDPacket& operator>>(BDPacket& is, ServerMode& mode);

//! The authoritative game server. It owns the server's GameMap and runs on the thread of
//! its socket server: hand-shake of every client, seat lobby, game start, and the turn loop
//! that waits for every client to acknowledge the previous turn. Everything it sends
//! leaves through its outgoing queue (batched after each turn) or, for hand-shake answers,
//! at once.
class BDServer : public BDSocketServer, public Singleton<BDServer>
{
public:
    //! The hand-shake states kept in each client socket.
    static const std::string STATE_CONNECTED;  // "connected"
    static const std::string STATE_LOAD_LEVEL; // "loadLevel"
    static const std::string STATE_NICK;       // "nick"
    static const std::string STATE_READY;      // "ready"
    static const std::string STATE_REJECTED;   // "rejected"

    //! How the server's answers to a save begin (the editor reads its outcome from them):
    //! saved, the file could not be written, the save was refused before any writing.
    static const std::string MAP_SAVED_TEXT;
    static const std::string MAP_NOT_WRITTEN_TEXT;
    static const std::string MAP_NOT_SAVED_TEXT;

    BDServer();
    virtual ~BDServer();

    //! Loads the level, opens the listener on getNetworkPort() and starts the server
    //! thread. False (server stopped, map cleared) when already running, when the local
    //! client is connected, when the level cannot be loaded or the port cannot be opened.
    //! A window starts its games with LobbyHost::ownClient.
    bool startServer(const std::string& creator, const std::string& levelFilename, ServerMode mode,
        bool registerInMasterServer, LobbyHost lobbyHost = LobbyHost::firstJoiner);
    //! The "port" command-line value when given, else the configured NetworkPort.
    static int32_t getNetworkPort();
    //! What the player or operator should know of the last failed startServer (the port
    //! that is in use); empty when there is nothing more to say.
    const std::string& getStartFailure() const { return mStartFailure; }

    //! The largest message a client may send before its hand-shake is done (a version
    //! text, a nickname), and after it (a player's request).
    static constexpr uint32_t MAX_HANDSHAKE_MESSAGE_SIZE = 4096;
    static constexpr uint32_t MAX_PLAYER_MESSAGE_SIZE = 1024u * 1024u;
    //! The client of this process (the host, the skirmish player, the editor's user) may send
    //! more once it is a player: the editor's room or trap tile list of a whole level of the
    //! largest size (8 bytes a tile) fits.
    static constexpr uint32_t MAX_OWN_CLIENT_MESSAGE_SIZE = 16u * 1024u * 1024u;
    //! What a connection turned away or closed by the server is told first (the join screen
    //! shows it): the places are taken, its address holds too many, the game started, it got
    //! no seat in the lobby in time.
    static const std::string GAME_FULL_TEXT;
    static const std::string TOO_MANY_CONNECTIONS_TEXT;
    static const std::string GAME_STARTED_TEXT;
    static const std::string NO_SEAT_IN_TIME_TEXT;
    //! What a lobby member is told when the game starts without a seat for it (after the
    //! clientRejected message, which says the same to a client that reads it).
    static const std::string NO_SEAT_AT_START_TEXT;
    //! What a stranger is told that comes to the editor a window opened for its own user.
    static const std::string OWN_EDITOR_TEXT;
    //! Whether the text is one of the lines a connection is told just before the server
    //! closes it (the game is full, too many connections, the game started, no seat, a
    //! nickname refused): the client takes such a line as the reason of the close that follows.
    static bool isFarewellText(const std::string& text);
    //! What a lobby member the host leaves without a seat is told (it stays in the lobby): to
    //! whom its seat went ("bob", "a computer keeper"; empty: nobody), or that the seat was
    //! made inactive.
    static std::string seatLostText(int32_t seatId, const std::string& newHolder, bool madeInactive = false);
    //! The longest nickname the server takes, in characters (the settings' nickname box
    //! and the join screens' check take no more).
    static constexpr std::size_t MAX_NICKNAME_CHARACTERS = 32;
    //! Why the server refuses a nickname as a client sends it: empty, not UTF-8, control
    //! characters, direction controls, tag characters or noncharacters, nothing visible, no
    //! character that shows by itself (UnicodeText::isVisibleBase), more than
    //! MAX_NICKNAME_CHARACTERS once trimmed, a pile of accents on one letter. Empty when
    //! the text passes; `taken` (when given) then holds the name the server takes: without
    //! the blank characters at its ends (Helper::trimBlanks). The join screens check with it
    //! before they connect; the server refuses besides the name of another connected player.
    static std::string nicknameProblem(const std::string& nickname, std::string* taken = nullptr);
    //! What the server answers a refused nickname: "Nickname refused: " + reason + ".".
    static std::string nicknameRefusal(const std::string& reason);
    //! The longest chat line relayed, in characters (the chat boxes take no more).
    static constexpr std::size_t MAX_CHAT_LINE_CHARACTERS = 256;
    //! How long a lobby member holds its seat before its chat counts as a player's.
    static constexpr int64_t SEATED_PLAYER_MS = 10000;
    //! The creatures, and the tiles, whose stats one client follows at once (a few stats
    //! windows): past it, the oldest subscription of that kind ends.
    static constexpr std::size_t MAX_INFO_SUBSCRIPTIONS = 16;
    //! Stops the thread, closes every socket, empties the queue and clears the map. Never
    //! on the server thread.
    void stopServer() override;
    //! False when stopped; otherwise waits for the server thread to end (the game is over)
    //! and returns true. For the dedicated server, which then calls stopServer().
    bool waitForGameEnd();
    //! Asks the server thread to end after its current pass (any thread); the owning
    //! thread then returns from waitForGameEnd and calls stopServer.
    void requestStop();

    ServerMode getServerMode() const { return mServerMode; }
    ServerState getServerState() const { return mServerState; }
    //! The server's own map (owned).
    GameMap* getGameMap() const { return mGameMap; }
    //! The player allowed to configure the seats and save the game; null until elected
    //! (LobbyHost).
    Player* getHostPlayer() const { return mHostPlayer; }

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

    //! Runs one console command sent by a client (the first word names the command).
    void executeConsoleCommand(Player* player, GameMap* gameMap, const std::vector<std::string>& args);
    //! The console's print callback: console output on the server goes to the log.
    void logConsoleOutput(const std::string& text);

    //! The server's console command dispatcher.
    ConsoleInterface& getConsoleInterface() { return *mConsoleInterface; }

    //! Console commands change the game: a client runs them only once its hand-shake is
    //! complete and, in a multiplayer game, only when it is the host's or the host opened
    //! the console to every player (off by default).
    void setConsoleOpenToAllPlayers(bool open) { mConsoleOpenToAllPlayers = open; }
    bool isConsoleOpenToAllPlayers() const { return mConsoleOpenToAllPlayers; }

protected:
    // Socket server callbacks (server thread).
    BDSocketClient* handleNewConnection(sf::TcpListener& listener) override;
    bool notifyClientMessage(BDSocketClient* clientSocket) override;
    void runServerLoop() override;
    //! The lobby's news when its pace allows, and the log's counts.
    int32_t serviceTimers(Clock::time_point now) override;

    //! One lock-step game turn: runs only once every client acknowledged the current turn.
    void doTurn(double timeSinceLastTurn);
    //! The end-to-end tests' view of the server's map (utils/StateProbe.h); server thread.
    void writeStateProbe();

    //! Reads one message of one client and applies it; false drops the client.
    bool processClientNotifications(BDSocketClient* clientSocket);
    //! Whether the client has not yet sent its nickname (it holds no player).
    static bool isInHandshake(const BDSocketClient& client);
    //! Whether the client is on its way to the lobby: in its hand-shake, or with a nickname
    //! but not yet in the lobby, while the lobby is open.
    bool isBeforeLobby(BDSocketClient* client);
    //! Whether the client has joined the open lobby.
    bool isLobbyMember(BDSocketClient* client);
    //! Whether the client has joined the open lobby and its player holds no seat there.
    bool isSeatlessLobbyMember(BDSocketClient* client);
    //! The first seat of the lobby (seat 0 excepted) set for the player, or null.
    const Seat* lobbySeatOf(const Player* player) const;
    //! Whether a seat of the lobby is set for the player.
    bool holdsSeat(const Player* player) const;
    //! Whether a new connection of the lobby may take a place (PeerAdmission): empty when it
    //! may (another connection may have been closed to give it one), else what it is to be
    //! told, with the log's reason in logReason.
    std::string admitNewcomer(BDSocketClient* newcomer, std::string& logReason);
    //! The same for a connection let in at accept as perhaps this program's own client, that
    //! turned out to be another: its address's pace, then the places.
    std::string admitLater(BDSocketClient* client, std::string& logReason);
    //! The players the lobby can seat: every seat of the level but the rogue one.
    std::size_t getMaxPlayerConnections() const;
    //! Applies one message read whole (its type not read yet); false drops the client.
    bool handleClientMessage(BDSocketClient* clientSocket, BDPacket& packetReceived);
    //! A connection whose messages come faster than its budget (ConnectionBounds): the message
    //! read, and whatever else was read of it, are dropped unhandled, but a turn's
    //! acknowledgement, which the others wait for; it is told. False drops the client.
    bool dropOverBudget(BDSocketClient* clientSocket, BDPacket& packetReceived);
    //! The loadLevel message of the server's level, built once while the lobby is open (the
    //! level does not change before the game) and served to every joiner.
    const BDPacket& levelMessage();
    void buildLevelMessage(BDPacket& packet) const;

    //! Sends one packet to the client of the player (every client for null). Without a
    //! socket for that player nothing is sent.
    virtual bool sendPacketToPlayer(Player* player, const BDPacket& packet);

    // Hand-shake and lobby messages (types 0 to 5).
    bool handleHello(BDSocketClient* clientSocket, BDPacket& packetReceived);
    bool handleLevelOK(BDSocketClient* clientSocket);
    bool handleSetNick(BDSocketClient* clientSocket, BDPacket& packetReceived);
    //! Whether another connection's player has that name (blanks and letter case aside).
    bool isNicknameInUse(const std::string& nickname, const BDSocketClient* except) const;
    //! In a window's game its own player has its name: a stranger's connection that took it
    //! first is told (nicknameRefusal) and closed.
    void freeNicknameForOwnClient(const std::string& nickname, const BDSocketClient* own);
    bool handleReadyForSeatConfiguration(BDSocketClient* clientSocket);
    //! Starts the game when every seat is set; otherwise the asker (when given) is told why.
    void handleSeatConfigurationSet(BDSocketClient* clientSocket);
    void handleSeatConfigurationRefresh(BDPacket& packetReceived);
    //! The member lost its seat to the host's table: it is told to whom the seat went, now or,
    //! past the pace of those lines, once its turn comes (sendSeatLine).
    void tellSeatLost(BDSocketClient* member, const Seat& seat);
    //! Sends the member's waiting seat line when the pace allows; drops it once the member
    //! holds a seat again (it would no longer be true).
    void sendSeatLine(BDSocketClient* member);
    //! Only the host, in the lobby, configures the seats and starts the game; anyone else
    //! gets a refusal line. True when the sender may.
    bool admitSeatConfiguration(BDSocketClient* clientSocket, ClientNotificationType type);

    // Seat lobby.
    //! Default seat configuration computed when the server starts; returns the number of
    //! "Human" seats met.
    int32_t configureSeatsDefault();
    //! Completes the configuration for a skirmish ("Choice" seats become computer keepers).
    void completeSkirmishSeats(int32_t nbHumanSeats);
    //! A lobby client whose socket failed: frees its seat and elects another host.
    void lobbyLeave(BDSocketClient* clientSocket);
    //! Sends the configuration of every seat (seat 0 excepted) to the client, or to every
    //! lobby member for null, at once.
    void sendSeatConfiguration(BDSocketClient* to = nullptr);
    //! Sends the lobby's gathered news to its members when the pace allows (not to one that
    //! is leaving).
    void sendLobbyNews(Clock::time_point now, BDSocketClient* leaving = nullptr);
    //! The editor starts on the first nickname: the player gets the rogue seat.
    void startEditorForPlayer(BDSocketClient* clientSocket);
    //! Turns the game on in the loop pass during which mGameLaunched was set.
    void startGameTurnZero();
    //! Queues the ever-visited tiles of every seat for the human player who holds it.
    void queueEverVisitedTiles();

    //! Queues the creature and tile information the client subscribed to.
    void refreshSubscriptions(BDSocketClient* clientSocket, Player* player);

    //! The computer keepers' turn.
    void doPlayerAITurn(double timeSinceLastTurn);
    //! Gives a computer keeper of that type (0 easy, 1 normal) to the player.
    void assignKeeperAI(Player& player, int32_t keeperAIType);

    //! The port startServer listens on: getNetworkPort(). Tests listen on a port the
    //! system chooses.
    virtual int32_t getListenPort() const;
    //! Deletes the socket's player when it never reached the map (the map owns the others).
    void releaseUnmappedPlayer(BDSocketClient* client);

    // Peers: who holds the game, and what a peer may cost the server.
    //! A client whose player plays this game (it has a seat): only these hold the turns.
    static bool isPlayerInGame(const BDSocketClient* client);
    bool hasPlayerInGame() const;
    //! Who the client is to the bounds: this program's own, a player of the running game, or
    //! a stranger; kept in the client for its log lines.
    void updateStanding(BDSocketClient* client);
    //! Whether the client's chat is a player's: a player of the game, or a lobby member that
    //! has held its seat a while.
    bool chatsAsPlayer(BDSocketClient* client);
    //! Once per loop pass: drops the clients whose way into the lobby takes too long and the
    //! players who held the others too long; tells the others when the game waits.
    void checkPeers();
    //! Gives the client up outside its message handling: as when it leaves, then closed.
    void dropClient(BDSocketClient* client, const std::string& reason);
    //! Tells the client why in one server line (none when the text is empty), then gives it
    //! up (its own message handled now: once that is over). Never the client of this process.
    void tellAndDrop(BDSocketClient* client, const std::string& told, const std::string& reason);
    //! Sends the line (unless empty) and writes out what waits for the client, then reads and
    //! drops what it sent and nobody will read (closing over unread data would throw away
    //! what was not yet sent).
    static void tellBeforeClose(BDSocketClient& client, const std::string& told);
    //! What the server does when a client goes, whatever the cause (lobby leave, the
    //! others told, its player kept for a running game).
    void forgetClient(BDSocketClient* client);
    //! How a refusal is counted: a message the sender had no right to send, or could not
    //! have meant (unreadable), counts towards dropping it; a request the game declines
    //! does not.
    enum class Refusal
    {
        forbidden,
        declined
    };
    //! Logs the refusal of the message being handled (the log's gate bounds how many reach
    //! the log). Whether the peer is answered is no matter of the log (answerRefusal).
    void logRefusal(LogLevel level, const std::string& text, Refusal kind = Refusal::forbidden);
    //! Tells the client why its request was refused (a chatServer line), at the pace of its
    //! answers (ConnectionBounds): every time for a player, a few a second for a flood.
    void answerRefusal(BDSocketClient* clientSocket, const std::string& text);
    //! The sender's nickname and address, as log lines name a connection.
    static std::string peerName(BDSocketClient* client);

    //! The client socket whose player is this player, or null.
    BDSocketClient* getClientFromPlayer(Player* player) const;
    //! The client socket whose player has this id, or null.
    BDSocketClient* getClientFromPlayerId(int32_t playerId) const;

    void setServerMode(ServerMode mode) { mServerMode = mode; }

    int32_t mPlayerCounter;
    ServerMode mServerMode;
    ServerState mServerState;
    GameMap* mGameMap;
    DraggableTileContainer* mEditorContainer;
    std::atomic<bool> mGameLaunched;
    Player* mHostPlayer;
    //! The game is this program's window's (LobbyHost::ownClient): no stranger becomes its host
    //! whatever it sends first.
    bool mOwnClientHosts = false;
    std::vector<Player*> mDisconnectedPlayers;
    std::map<BDSocketClient*, std::vector<std::string>> mCreatureInfoSubscriptions;
    std::map<BDSocketClient*, std::vector<std::pair<int32_t, int32_t>>> mTileInfoSubscriptions;
    std::unique_ptr<ConsoleInterface> mConsoleInterface;
    std::atomic<bool> mConsoleOpenToAllPlayers{false};
    std::string mMasterServerGameId;
    double mMasterServerTimerMs;
    std::string mStartFailure;

    using PeerClock = std::chrono::steady_clock;
    //! What the server keeps of one connection beyond its socket.
    struct PeerRecord
    {
        //! When it connected: its whole way into the lobby has one deadline.
        PeerClock::time_point mConnectedAt = PeerClock::now();
        //! Forbidden or unreadable messages since the last one served.
        uint32_t mForbiddenInARow = 0;
        bool mJoinedLobby = false;
        //! Milliseconds the other players waited for this one's turn acknowledgements
        //! (slowly forgiven while it keeps up), and whether they were told it is awaited.
        double mHeldMs = 0.0;
        bool mWaitAnnounced = false;
        //! When its last acknowledgement came, and the last turn whose wait was counted.
        PeerClock::time_point mLastAckAt;
        int64_t mCountedTurn = -1;
        //! Its answers, chat as a player, and the handling of its messages.
        ConnectionBounds mBounds;
        //! In the lobby: since when its player holds no seat (the time of its last look at
        //! the seats while it held one), and since when it holds one.
        PeerClock::time_point mSeatlessSince = PeerClock::now();
        PeerClock::time_point mSeatedSince = PeerClock::now();
        //! The number of its arrival in the lobby's news, and of the last news it has seen.
        uint64_t mArrivalSeq = 0;
        uint64_t mNewsSeen = 0;
        //! Accepted while this program's client was connecting: whether it is that one is told
        //! by its first message; till then it was let in without the places' check.
        bool mOwnUnknown = false;
        //! Whether its address had been asking for a place when it was let in, and since when
        //! (PeerAdmission::Holder::mAsked).
        bool mAsked = false;
        PeerClock::time_point mAskedSince;
        //! Whether what its close weighs on its address was decided already (closed for the
        //! places or for its time): else leaving the way before the lobby weighs.
        bool mLeaveCounted = false;
        //! The line about its lost seat that waits for the pace of those lines (empty: none).
        std::string mSeatLine;
    };
    PeerRecord& peerRecord(BDSocketClient* client);
    //! For its life, the lines written are the peer's (its message handled, or its
    //! connection's life: accepted, read, dropped, gone): they pass the log's gate as its.
    class PeerScope
    {
    public:
        PeerScope(BDServer& server, BDSocketClient* peer, bool handlingMessage);
        ~PeerScope();
        PeerScope(const PeerScope&) = delete;
        PeerScope& operator=(const PeerScope&) = delete;

    private:
        BDServer& mServer;
        BDSocketClient* mPreviousPeer;
        bool mPreviousHandling;
        PeerLogGate::Scope mGate;
    };

    std::map<BDSocketClient*, PeerRecord> mPeers;
    //! The client whose message is being handled or whose connection changes (server
    //! thread), whether a message is being handled, and whether it was refused.
    BDSocketClient* mCurrentPeer = nullptr;
    bool mHandlingMessage = false;
    bool mCurrentRefused = false;
    //! ClientAnswerTimeout and HandshakeTimeout of the game constants, read when the server
    //! starts (the hand-shake's time is that of the whole way into the lobby).
    uint32_t mClientAnswerTimeoutMs = 30000;
    uint32_t mHandshakeTimeoutMs = 20000;
    //! LobbySeatTimeout: how long a lobby member without a seat keeps its place.
    uint32_t mLobbySeatTimeoutMs = 60000;
    //! The client whose own message made the server give it up: closed once that is over.
    BDSocketClient* mSenderToDrop = nullptr;
    //! Who comes in and keeps a place; the lobby's news; the chat's pace.
    PeerAdmission mAdmission;
    LobbyNews mLobbyNews;
    ChatPace mChatPace;
    //! When the count of connections closed at accept was last logged.
    PeerClock::time_point mLastAdmissionCount;
    //! The level message while the lobby is open (null until the first hello).
    std::unique_ptr<BDPacket> mLevelMessage;
    PeerClock::time_point mTurnSentAt;
    PeerClock::time_point mLastPeerCheck;

    // ---- requests ----
public:
    //! A game request of the client (chat ... notifyTileRevealed; the type already read).
    //! True: a refused request is a log line and never drops the client.
    bool processGameRequest(BDSocketClient* clientSocket, ClientNotificationType type, BDPacket& packetReceived);
    //! An editor request (createAllEntities ... editorAskCreateMapLight); true as above.
    bool processEditorRequest(BDSocketClient* clientSocket, ClientNotificationType type, BDPacket& packetReceived);

protected:
    //! Whether this process's own client is connected (a game hosted here): only then is a
    //! map saved.
    virtual bool isOwnClientConnected() const;
    //! Whether the connection is the one this process's own client made: its two ends are
    //! those of the client's socket, seen from the other side. A peer cannot claim it, and
    //! no other connection of this machine has the same ends while that one is open.
    bool isOwnClient(const BDSocketClient* client) const;
    //! Whether the connection is, or may yet turn out to be, this program's own client.
    bool mayBeOwnClient(const BDSocketClient* client) const;

private:
    //! True when the chained read succeeded; otherwise the chain's text is a refusal.
    bool readOk(const BDPacket& packet, const char* chainText);
    void requestChat(BDSocketClient* clientSocket, Player& player, BDPacket& packetReceived);
    //! Whether the peer's chat line is relayed now (ChatPace); else why not, as the sender is
    //! told.
    std::string admitChatLine(BDSocketClient* clientSocket);
    void requestEntityPickUp(Player& player, BDPacket& packetReceived);
    void requestHandDrop(Player& player, BDPacket& packetReceived);
    void requestMarkTiles(Player& player, BDPacket& packetReceived);
    void requestBuildRoom(Player& player, BDPacket& packetReceived);
    void requestBuildTrap(Player& player, BDPacket& packetReceived);
    void requestAckNewTurn(BDSocketClient* clientSocket, BDPacket& packetReceived);
    void requestCreatureInfos(BDSocketClient* clientSocket, BDPacket& packetReceived);
    void requestTileInfos(BDSocketClient* clientSocket, BDPacket& packetReceived);
    void requestSlapEntity(Player& player, BDPacket& packetReceived);
    void requestCastSpell(Player& player, BDPacket& packetReceived);
    void requestSetSkillTree(Player& player, BDPacket& packetReceived);
    void requestSaveMap(Player* player, BDPacket& packetReceived);
    void requestExecuteConsoleCommand(BDSocketClient* clientSocket, BDPacket& packetReceived);
    void deleteEditorContainer();
    void requestEditorChangeTiles(bool rectangle, BDPacket& packetReceived);
    void requestEditorCreateContainer(Player* player, BDPacket& packetReceived);
    void requestEditorPasteBuildings(bool rooms, int32_t senderSeatId);
    void requestEditorRevealTiles();
    void requestEditorRevealBuildings(bool rooms, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2);
    void requestEditorCreateCreature(Player* player, bool fighter, BDPacket& packetReceived);
    void requestEditorCreateMapLight(Player& player);

protected:
    // ---- end requests ----

private:
    //! Guards the queue: the main thread queues the exit marker while the server thread
    //! may be sending.
    mutable std::mutex mNotificationQueueLock;
    std::deque<ServerNotification*> mNotificationQueue;
};

#endif // BD_BDSERVER_H

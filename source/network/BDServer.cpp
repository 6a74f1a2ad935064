#include "network/BDServer.h"

#include "BDApplication.h"
#include "ai/KeeperAIType.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "modes/ConsoleCommands.h"
#include "modes/ConsoleInterface.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/BDSocketClient.h"
#include "network/ClientNotification.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/MasterServer.h"
#include "utils/ResourceManager.h"
#include "utils/UnicodeText.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/TcpListener.hpp>
#include <SFML/System/Clock.hpp>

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
const std::string BDServer::MAP_SAVED_TEXT = "Map saved successfully as: ";
const std::string BDServer::MAP_NOT_WRITTEN_TEXT = "Couldn't not save map file as: ";
const std::string BDServer::MAP_NOT_SAVED_TEXT = "Map could not be saved";
const std::string BDServer::GAME_FULL_TEXT = "The game is full.";
const std::string BDServer::TOO_MANY_CONNECTIONS_TEXT = "Too many connections from your address.";
const std::string BDServer::GAME_STARTED_TEXT = "The game has started.";
const std::string BDServer::NO_SEAT_IN_TIME_TEXT = "You were given no seat in time.";
const std::string BDServer::NO_SEAT_AT_START_TEXT = "The game started without a seat for you.";
const std::string BDServer::OWN_EDITOR_TEXT = "This editor is open to its own user alone.";

bool BDServer::isFarewellText(const std::string& text)
{
    // A refused nickname, whatever the reason.
    const std::string refused = nicknameRefusal(std::string());
    const std::string refusedStart = refused.substr(0, refused.size() - 1);
    if (text.compare(0, refusedStart.size(), refusedStart) == 0)
        return true;
    for (const std::string* farewell : {&GAME_FULL_TEXT, &TOO_MANY_CONNECTIONS_TEXT, &GAME_STARTED_TEXT,
             &NO_SEAT_IN_TIME_TEXT, &NO_SEAT_AT_START_TEXT})
    {
        if (text == *farewell)
            return true;
    }
    return false;
}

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
    registerConsoleCommands(*mConsoleInterface);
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
    // What a command prints may quote what a player typed.
    BD_LOG_INF("Console:" + logText(text, 1024));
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

        // One line per message would make the log grow with what peers ask for: these are
        // traces for whoever turns them on.
        BD_LOG_TRIVIAL("processServerNotifications type=" + ServerNotification::typeToString(event->mType));

        switch (event->mType)
        {
            case ServerNotificationType::turnStarted:
            {
                LogManager* logManager = LogManager::getSingletonPtr();
                if (logManager == nullptr || !logManager->passes(LogLevel::trivial, __FILE__))
                    break;
                // The turn number follows the type in the message.
                BDPacket copy(event->mPacket);
                ServerNotificationType type;
                int64_t turn = 0;
                copy >> type >> turn;
                BD_LOG_TRIVIAL("Server sends newturn=" + Helper::toString(turn));
                break;
            }
            case ServerNotificationType::entityPickedUp:
            case ServerNotificationType::entityDropped:
            {
                // Only a human hand picks up and drops.
                Player* player = event->mTargetPlayer;
                if (player != nullptr && !player->getIsHuman())
                    BD_LOG_ERR("nick=" + logText(player->getNickname()));
                break;
            }
            case ServerNotificationType::entitySlapped:
            {
                Player* player = event->mTargetPlayer;
                if (player != nullptr && player->getIsHuman())
                    BD_LOG_ERR("nick=" + logText(player->getNickname()));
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
    if (player == nullptr)
    {
        bool result = true;
        for (BDSocketClient* client : mClients)
            result = (client->send(packet) == SocketClientStatus::done);
        return result;
    }

    for (BDSocketClient* client : mClients)
    {
        if (client->getPlayer() == player)
            return client->send(packet) == SocketClientStatus::done;
    }

    if (std::find(mDisconnectedPlayers.begin(), mDisconnectedPlayers.end(), player) != mDisconnectedPlayers.end())
        return false;

    // Computer keepers have no socket: their messages end here.
    BDPacket copy(packet);
    ServerNotificationType type = ServerNotificationType::loadLevel;
    if (!(copy >> type))
        BD_LOG_ERR("packet >> type");
    BD_LOG_ERR("player=" + logText(player->getNickname()) + ", ServerNotificationType=" + ServerNotification::typeToString(type));
    return false;
}

namespace
{
//! The event type of the server's own chat lines (help).
constexpr int32_t EVENT_TYPE_HELP = 0;

ServerNotification* makeChatServer(const std::string& text, Player* target = nullptr)
{
    ServerNotification* notification = new ServerNotification(ServerNotificationType::chatServer, target);
    notification->mPacket << text << EVENT_TYPE_HELP;
    return notification;
}

std::string stateToString(ServerState state)
{
    return Helper::toString(static_cast<int32_t>(state));
}

// What one peer may cost the server.
//! Forbidden or unreadable messages in a row after which a peer is given up.
constexpr uint32_t MAX_FORBIDDEN_IN_A_ROW = 100;
//! A turn acknowledgement this late (ms) is not yet held against a player...
constexpr double TURN_ACK_GRACE_MS = 1000.0;
//! ... and a player who keeps up is forgiven its holding time this much slower than it
//! was taken.
constexpr double HELD_TIME_FORGIVEN_PER_MS = 0.1;

int64_t millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

//! Messages of a connection over its budget dropped at most in one pass (what was read already).
constexpr uint32_t MAX_DROPPED_IN_A_PASS = 100000;
//! How often the count of connections closed at accept for their pace is logged (ms).
constexpr int64_t ADMISSION_COUNT_PERIOD_MS = 60000;
}

// ---- Life of the server ----------------------------------------------------------------

int32_t BDServer::getNetworkPort()
{
    ResourceManager* resourceManager = ResourceManager::getSingletonPtr();
    if (resourceManager != nullptr && resourceManager->getForcedNetworkPort() != -1)
        return resourceManager->getForcedNetworkPort();
    ConfigManager* configManager = ConfigManager::getSingletonPtr();
    if (configManager == nullptr)
        return -1;
    return static_cast<int32_t>(configManager->getNetworkPort());
}

void BDServer::assignKeeperAI(Player& player, int32_t keeperAIType)
{
    mGameMap->assignAI(player, static_cast<KeeperAIType>(keeperAIType));
}

void BDServer::doPlayerAITurn(double timeSinceLastTurn)
{
    mGameMap->doPlayerAITurn(timeSinceLastTurn);
}

int32_t BDServer::getListenPort() const
{
    return getNetworkPort();
}

bool BDServer::startServer(const std::string& creator, const std::string& levelFilename, ServerMode mode,
    bool registerInMasterServer, LobbyHost lobbyHost)
{
    BD_LOG_INF("Asked to launch server with levelFilename=" + levelFilename);
    // The reason of an earlier failure never stands for this one.
    mStartFailure.clear();

    // A refused start must leave a running server as it was: test first, then clear.
    if (isConnected())
    {
        BD_LOG_INF("Couldn't start server: The server is already connected");
        return false;
    }
    BDClient* client = BDClient::getSingletonPtr();
    if (client != nullptr && client->isConnected())
    {
        BD_LOG_INF("Couldn't start server: The client is already connected");
        return false;
    }

    mGameLaunched = false;
    mDisconnectedPlayers.clear();
    mMasterServerGameId.clear();
    mMasterServerTimerMs = 0.0;
    mHostPlayer = nullptr;
    mOwnClientHosts = (lobbyHost == LobbyHost::ownClient);

    mServerMode = mode;
    mServerState = ServerState::seatConfiguration;
    mPlayerCounter = 0;
    mPeers.clear();
    mAdmission.reset();
    mLobbyNews.reset();
    mChatPace.reset();
    mLogGate.reset();
    mLastAdmissionCount = PeerClock::now();
    mLevelMessage.reset();
    mLastPeerCheck = PeerClock::time_point();
    if (const ConfigManager* config = ConfigManager::getSingletonPtr())
    {
        mClientAnswerTimeoutMs = config->getClientAnswerTimeout();
        mHandshakeTimeoutMs = config->getHandshakeTimeout();
        mLobbySeatTimeoutMs = config->getLobbySeatTimeout();
    }
    mSenderToDrop = nullptr;

    std::string refusal;
    if (!mGameMap->loadLevel(levelFilename, &refusal))
    {
        mServerMode = ServerMode::none;
        mServerState = ServerState::stopped;
        BD_LOG_INF("Couldn't start server. The level file can't be loaded: " + logText(levelFilename));
        // What the player (the launching screen) or the operator (the dedicated server's
        // output) is shown.
        mStartFailure = "The level can't be loaded: " + refusal + ".";
        BD_LOG_ERR(mStartFailure);
        stopServer();
        return false;
    }

    // The seat defaults are computed before the listener opens, so that no client can be
    // joining the lobby while they are written.
    int32_t nbHumanSeats = configureSeatsDefault();
    if (mServerMode == ServerMode::singlePlayer)
        completeSkirmishSeats(nbHumanSeats);

    // A skirmish and the editor are used by this program's own client alone: they are
    // reached through the loopback address only, and when their port is taken they take any
    // free one (the launch connects to the port actually bound).
    const bool ownClientOnly = (mServerMode == ServerMode::singlePlayer || mServerMode == ServerMode::editor);
    setLoopbackOnly(ownClientOnly);
    const int32_t port = getListenPort();
    bool listening = startListening(port);
    if (!listening && ownClientOnly && getListenFailure() == ListenFailure::portInUse)
    {
        BD_LOG_INF("Network port " + Helper::toString(port) + " is in use: the game listens on another");
        listening = startListening(0);
    }
    if (!listening)
    {
        if (getListenFailure() == ListenFailure::portInUse)
        {
            mStartFailure = "Network port " + Helper::toString(port) + " is in use.";
            BD_LOG_ERR(mStartFailure);
        }
        mServerMode = ServerMode::none;
        mServerState = ServerState::stopped;
        BD_LOG_ERR("Server could not create server socket!");
        stopServer();
        return false;
    }

    if (registerInMasterServer)
    {
        LevelInfo levelInfo;
        std::string name = "No name";
        std::string description = "No description";
        if (MapHandler::getMapInfo(levelFilename, levelInfo))
        {
            name = levelInfo.mLevelName;
            description = levelInfo.mLevelDescription;
        }
        std::string gameId;
        if (!MasterServer::announceGame(BDApplication::version, creator, getListenPort(), name, description, gameId))
        {
            BD_LOG_ERR("Could not register the game in the master server !!!");
            stopServer();
            return false;
        }
        mMasterServerGameId = gameId;
    }

    return true;
}

void BDServer::stopServer()
{
    // The thread must be gone before anything it uses is touched.
    setConnected(false);
    joinServerThread();

    // Players made for a nickname that never reached the map belong to their socket.
    for (BDSocketClient* client : mClients)
        releaseUnmappedPlayer(client);

    BDSocketServer::stopServer();
    mServerState = ServerState::stopped;
    mGameLaunched = false;
    mDisconnectedPlayers.clear();
    mHostPlayer = nullptr;
    mCreatureInfoSubscriptions.clear();
    mTileInfoSubscriptions.clear();
    mPeers.clear();
    mAdmission.reset();
    mLobbyNews.reset();
    mChatPace.reset();
    mLogGate.summarise(PeerClock::now(), true);
    mLevelMessage.reset();
    clearNotificationQueue();
    delete mEditorContainer;
    mEditorContainer = nullptr;
    mGameMap->clearAll();
}

void BDServer::requestStop()
{
    setConnected(false);
}

bool BDServer::waitForGameEnd()
{
    if (mServerState == ServerState::stopped)
        return false;
    joinServerThread();
    return true;
}

void BDServer::releaseUnmappedPlayer(BDSocketClient* client)
{
    Player* player = client->getPlayer();
    if (player == nullptr)
        return;
    const std::vector<Player*>& players = mGameMap->getPlayers();
    if (std::find(players.begin(), players.end(), player) != players.end())
        return;
    if (mHostPlayer == player)
        mHostPlayer = nullptr;
    client->setPlayer(nullptr);
    delete player;
}

// ---- Socket callbacks -------------------------------------------------------------------

bool BDServer::isInHandshake(const BDSocketClient& client)
{
    const std::string& state = client.getState();
    return state != STATE_READY && state != STATE_REJECTED;
}

bool BDServer::isBeforeLobby(BDSocketClient* client)
{
    if (isInHandshake(*client))
        return true;
    // A nickname given, the lobby not joined: the place is held all the same.
    return mServerState == ServerState::seatConfiguration && client->getState() == STATE_READY
        && !peerRecord(client).mJoinedLobby;
}

std::size_t BDServer::getMaxPlayerConnections() const
{
    // Every seat but the rogue one may hold a human.
    const std::size_t nbSeats = mGameMap->getSeats().size();
    return nbSeats > 1 ? nbSeats - 1 : 1;
}

bool BDServer::isLobbyMember(BDSocketClient* client)
{
    return mServerState == ServerState::seatConfiguration && client->getState() == STATE_READY
        && peerRecord(client).mJoinedLobby;
}

bool BDServer::isSeatlessLobbyMember(BDSocketClient* client)
{
    return isLobbyMember(client) && !holdsSeat(client->getPlayer());
}

const Seat* BDServer::lobbySeatOf(const Player* player) const
{
    if (player == nullptr)
        return nullptr;
    const std::vector<Seat*>& seats = mGameMap->getSeats();
    auto it = std::find_if(seats.begin(), seats.end(),
        [player](const Seat* seat) { return seat->getId() != 0 && seat->mConfigPlayerId == player->getId(); });
    return it == seats.end() ? nullptr : *it;
}

bool BDServer::holdsSeat(const Player* player) const
{
    return lobbySeatOf(player) != nullptr;
}

std::string BDServer::admitNewcomer(BDSocketClient* newcomer, std::string& logReason)
{
    // The program's own client is never turned away, nor counted against the others.
    if (isOwnClient(newcomer))
        return std::string();

    const PeerClock::time_point now = PeerClock::now();
    std::vector<PeerAdmission::Holder> holders;
    for (BDSocketClient* other : mClients)
    {
        if (other == newcomer || isOwnClient(other))
            continue;
        const PeerRecord& record = peerRecord(other);
        PeerAdmission::Holder holder;
        holder.mId = other;
        holder.mAddress = other->getRemoteAddress();
        holder.mOnTheWay = isBeforeLobby(other);
        holder.mSince = record.mConnectedAt;
        holder.mAsked = record.mAsked;
        holder.mAskedSince = record.mAskedSince;
        if (holder.mOnTheWay)
        {
            const std::string& state = other->getState();
            holder.mProgress = state == STATE_CONNECTED ? PeerAdmission::Progress::silent
                : state == STATE_LOAD_LEVEL             ? PeerAdmission::Progress::loading
                                                        : PeerAdmission::Progress::named;
        }
        else
        {
            holder.mProgress = PeerAdmission::Progress::member;
        }
        holders.push_back(holder);
    }

    const PeerAdmission::Verdict verdict
        = mAdmission.place(newcomer->getRemoteAddress(), holders, getMaxPlayerConnections(), now);
    logReason = verdict.mReason;
    if (!verdict.mAdmitted)
        return verdict.mTooManyFromAddress ? TOO_MANY_CONNECTIONS_TEXT : GAME_FULL_TEXT;
    PeerRecord& record = peerRecord(newcomer);
    record.mAsked = verdict.mAsked;
    record.mAskedSince = verdict.mAskedSince;
    if (verdict.mVictim != nullptr)
    {
        BDSocketClient* victim = static_cast<BDSocketClient*>(const_cast<void*>(verdict.mVictim));
        // What its close weighs was decided with the places.
        peerRecord(victim).mLeaveCounted = true;
        tellAndDrop(victim, GAME_FULL_TEXT, verdict.mReason);
        logReason.clear();
    }
    return std::string();
}

std::string BDServer::admitLater(BDSocketClient* client, std::string& logReason)
{
    if (!mAdmission.mayConnect(client->getRemoteAddress(), PeerClock::now()))
    {
        logReason = "its address connects faster than its pace";
        return TOO_MANY_CONNECTIONS_TEXT;
    }
    return admitNewcomer(client, logReason);
}

BDSocketClient* BDServer::handleNewConnection(sf::TcpListener& listener)
{
    BDSocketClient* client = acceptClient(listener);
    if (client == nullptr)
        return nullptr;
    const PeerClock::time_point now = PeerClock::now();

    // An address that connects faster than its pace is closed at once: no work, no line,
    // nobody hears of it (a count is logged now and then). Not this program's own client.
    const bool own = isOwnClient(client);
    const bool maybeOwn = !own && mayBeOwnClient(client);
    if (!own && !maybeOwn && !mAdmission.mayConnect(client->getRemoteAddress(), now))
    {
        client->disconnect(false);
        delete client;
        return nullptr;
    }
    client->setStanding(own ? PeerStanding::own : PeerStanding::stranger);

    // From here on what is written is this connection's.
    PeerScope scope(*this, client, false);
    std::string told;
    std::string refusal;
    switch (mServerState)
    {
        case ServerState::stopped:
            BD_LOG_ERR("Unexpected none server mode");
            break;
        case ServerState::seatConfiguration:
        {
            // A new socket may have the address of one that went: nothing of that one stays.
            mPeers[client] = PeerRecord();
            if (maybeOwn)
                mPeers[client].mOwnUnknown = true;
            else
                told = admitNewcomer(client, refusal);
            if (!told.empty())
            {
                mPeers.erase(client);
                break;
            }
            client->setState(STATE_CONNECTED);
            // The line of the protocol, and the address it came from.
            BD_LOG_INF("New client connected. From " + client->getAddressText() + ".");
            return client;
        }
        case ServerState::inGame:
            told = GAME_STARTED_TEXT;
            BD_LOG_WRN("Received a reconnexion from a client while in game state (" + client->getAddressText() + ")");
            break;
        default:
            BD_LOG_ERR("Unexpected server state=" + stateToString(mServerState));
            break;
    }
    if (!refusal.empty())
        BD_LOG_WRN("Refused a connection from " + client->getAddressText() + ": " + refusal);
    if (!told.empty())
        tellBeforeClose(*client, told);
    client->disconnect(false);
    delete client;
    return nullptr;
}

bool BDServer::notifyClientMessage(BDSocketClient* clientSocket)
{
    if (processClientNotifications(clientSocket))
        return true;
    if (clientSocket != nullptr)
        forgetClient(clientSocket);
    return false;
}

void BDServer::forgetClient(BDSocketClient* clientSocket)
{
    PeerScope scope(*this, clientSocket, false);
    // A member that leaves gives up its address's turn: back at once, it asks after those
    // that asked meanwhile.
    if (isLobbyMember(clientSocket) && !isOwnClient(clientSocket))
        mAdmission.noteLeftLobby(clientSocket->getRemoteAddress());
    // Whatever removes a lobby player, the others learn it and the host passes on.
    if (mServerState == ServerState::seatConfiguration && clientSocket->getState() == STATE_READY)
        lobbyLeave(clientSocket);

    // Once none of its connections may chat, its address no longer shares the chat of those
    // who are not players: addresses that pass through leave the others their parts.
    const auto mayChat = [](const BDSocketClient* client) {
        return client->getPlayer() != nullptr && client->getState() == STATE_READY;
    };
    const uint32_t address = clientSocket->getRemoteAddress();
    if (mayChat(clientSocket) && std::none_of(mClients.begin(), mClients.end(), [&](const BDSocketClient* other) {
            return other != clientSocket && other->getRemoteAddress() == address && mayChat(other);
        }))
        mChatPace.addressLeft(address, PeerClock::now());

    // A connection that leaves the way before the lobby weighs on its address as one the server
    // closed for its time does: an address, or a crowd of them, that opens and drops connections
    // on the way costs the others their places.
    if (mServerState == ServerState::seatConfiguration && isBeforeLobby(clientSocket) && !isOwnClient(clientSocket)
        && !peerRecord(clientSocket).mLeaveCounted)
        mAdmission.noteClosed(clientSocket->getRemoteAddress(), PeerClock::now());

    Player* player = clientSocket->getPlayer();
    const std::string& state = clientSocket->getState();
    bool hasNick = (player != nullptr && !player->getNickname().empty());
    if (hasNick)
        BD_LOG_INF("Client (" + logText(player->getNickname()) + ") disconnected state=" + state);
    else
        BD_LOG_INF("Client disconnected state=" + state + " (" + clientSocket->getAddressText() + ")");

    if (state == STATE_READY)
    {
        std::string text = hasNick ? player->getNickname() + " disconnected." : std::string("A client disconnected.");
        for (Player* mapPlayer : mGameMap->getPlayers())
        {
            if (mapPlayer->getIsHuman())
                queueServerNotification(makeChatServer(text, mapPlayer));
        }
    }

    if (mGameLaunched && player != nullptr)
    {
        const std::vector<Player*>& players = mGameMap->getPlayers();
        if (std::find(players.begin(), players.end(), player) != players.end())
            mDisconnectedPlayers.push_back(player);
    }

    mPeers.erase(clientSocket);

    // The socket is deleted by the caller: forget what was kept for it.
    mCreatureInfoSubscriptions.erase(clientSocket);
    mTileInfoSubscriptions.erase(clientSocket);
    releaseUnmappedPlayer(clientSocket);
}

void BDServer::dropClient(BDSocketClient* client, const std::string& reason)
{
    {
        PeerScope scope(*this, client, false);
        BD_LOG_WRN("Dropping client " + peerName(client) + ": " + reason);
    }
    forgetClient(client);
    removeClient(client);
}

void BDServer::tellAndDrop(BDSocketClient* client, const std::string& told, const std::string& reason)
{
    if (client == nullptr || isOwnClient(client))
        return;
    tellBeforeClose(*client, told);
    // The client whose message is being handled goes once its handling is over: what
    // handles it still holds it.
    if (mHandlingMessage && client == mCurrentPeer)
    {
        {
            PeerScope scope(*this, client, false);
            BD_LOG_WRN("Dropping client " + peerName(client) + ": " + reason);
        }
        mSenderToDrop = client;
        return;
    }
    dropClient(client, reason);
}

void BDServer::tellBeforeClose(BDSocketClient& client, const std::string& told)
{
    if (!told.empty())
    {
        ServerNotification line(ServerNotificationType::chatServer, nullptr);
        line.mPacket << told << EVENT_TYPE_HELP;
        client.send(line.mPacket);
    }
    client.flushSendQueue();
    // A few reads at most: a peer that keeps sending is closed all the same.
    char buffer[4096];
    for (int read = 0; read < 16; ++read)
    {
        std::size_t received = 0;
        if (client.getSocket().receive(buffer, sizeof(buffer), received) != sf::Socket::Done || received == 0)
            break;
    }
}

// ---- Client messages ---------------------------------------------------------------------

bool BDServer::processClientNotifications(BDSocketClient* clientSocket)
{
    if (clientSocket == nullptr)
        return false;

    // This program's own client may have recorded the ends of its connection only after the
    // accept: it is known as soon as it is.
    if (clientSocket->getStanding() == PeerStanding::stranger && isOwnClient(clientSocket))
        clientSocket->setStanding(PeerStanding::own);

    // What the read logs (the peer gone, a message too large) is a line of its connection.
    PeerScope scope(*this, clientSocket, false);

    // A peer that sends half a message must not hold the server thread: the read does not
    // wait, what arrived is kept and the rest is read when it comes. Until its hand-shake is
    // done a peer needs only a few small messages, so it may not make the server hold more.
    BDPacket packetReceived;
    uint32_t maxSize = MAX_PLAYER_MESSAGE_SIZE;
    if (isInHandshake(*clientSocket))
        maxSize = MAX_HANDSHAKE_MESSAGE_SIZE;
    else if (isOwnClient(clientSocket))
        maxSize = MAX_OWN_CLIENT_MESSAGE_SIZE;
    clientSocket->setMaxMessageSize(maxSize);
    SocketClientStatus status = clientSocket->receive(packetReceived);
    if (status == SocketClientStatus::notReady)
        return true;
    if (status != SocketClientStatus::done)
        return false;

    PeerRecord& record = peerRecord(clientSocket);
    if (record.mOwnUnknown)
    {
        // Its first message: this program's client is connected by now.
        record.mOwnUnknown = false;
        std::string refusal;
        const std::string told = isOwnClient(clientSocket) ? std::string() : admitLater(clientSocket, refusal);
        if (!told.empty())
        {
            record.mLeaveCounted = true;
            BD_LOG_WRN("Refused a connection from " + clientSocket->getAddressText() + ": " + refusal);
            tellBeforeClose(*clientSocket, told);
            return false;
        }
    }
    const PeerClock::time_point handlingStart = PeerClock::now();
    if (!isOwnClient(clientSocket) && !record.mBounds.mRequests.mayHandle(handlingStart))
        return dropOverBudget(clientSocket, packetReceived);
    const std::string stateBefore = clientSocket->getState();
    mCurrentRefused = false;
    bool keep = false;
    {
        PeerScope handling(*this, clientSocket, true);
        keep = handleClientMessage(clientSocket, packetReceived);
    }
    // What its messages cost the server thread is bounded (mayHandle).
    const PeerClock::time_point handlingEnd = PeerClock::now();
    record.mBounds.mRequests.charge(
        handlingEnd, std::chrono::duration<double, std::milli>(handlingEnd - handlingStart).count());

    // Its own message made the server give it up (it was told why).
    if (mSenderToDrop == clientSocket)
    {
        mSenderToDrop = nullptr;
        return false;
    }
    // A nickname given once the game runs makes no player of this game (the editor's one
    // user starts it with its nickname).
    if (keep && stateBefore != STATE_READY && clientSocket->getState() == STATE_READY
        && mServerState == ServerState::inGame && mServerMode != ServerMode::editor && !isOwnClient(clientSocket))
    {
        BD_LOG_WRN("Dropping client " + peerName(clientSocket) + ": it came after the game started");
        tellBeforeClose(*clientSocket, GAME_STARTED_TEXT);
        return false;
    }

    // A peer that sends nothing the server may serve is given up.
    if (!mCurrentRefused)
        record.mForbiddenInARow = 0;
    else if (record.mForbiddenInARow >= MAX_FORBIDDEN_IN_A_ROW)
    {
        BD_LOG_WRN("Dropping client " + peerName(clientSocket) + ": "
            + Helper::toString(record.mForbiddenInARow) + " refused messages in a row");
        return false;
    }
    return keep;
}

bool BDServer::dropOverBudget(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    // Dropping is cheap: a flood is read as fast as it comes, so that its sender's turn
    // acknowledgements, behind it, hold no turn. What was read already goes in one pass; no
    // packet is made of what is dropped.
    const int32_t ackType = static_cast<int32_t>(ClientNotificationType::ackNewTurn);
    uint64_t dropped = 0;
    uint32_t taken = 0;
    while (true)
    {
        int32_t type = 0;
        if (BDPacket::leadingInt32(packetReceived.getData(), packetReceived.getDataSize(), type) && type == ackType)
        {
            PeerScope handling(*this, clientSocket, true);
            if (!handleClientMessage(clientSocket, packetReceived))
                return false;
        }
        else
        {
            ++dropped;
        }
        ++taken;
        const uint32_t skipped = clientSocket->dropBufferedMessagesBefore(ackType, MAX_DROPPED_IN_A_PASS - taken);
        dropped += skipped;
        taken += skipped;
        if (taken >= MAX_DROPPED_IN_A_PASS || !clientSocket->hasBufferedMessage())
            break;
        const SocketClientStatus status = clientSocket->receive(packetReceived);
        if (status == SocketClientStatus::failed)
            return false;
        if (status != SocketClientStatus::done)
            break;
    }
    if (dropped > 0)
    {
        PeerScope handling(*this, clientSocket, true);
        logRefusal(LogLevel::warning, "Requests of " + peerName(clientSocket) + " not carried out: "
            + Helper::toString(dropped) + " came faster than the server serves them", Refusal::declined);
        answerRefusal(clientSocket, "Some of your requests were not carried out: they came too fast.");
    }
    return true;
}

bool BDServer::handleClientMessage(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    ClientNotificationType clientCommand = ClientNotificationType::hello;
    if (!(packetReceived >> clientCommand))
    {
        BD_LOG_ERR("packetReceived >> clientCommand");
        clientCommand = ClientNotificationType::hello;
    }

    int32_t typeValue = static_cast<int32_t>(clientCommand);
    if (typeValue < 0 || typeValue >= nbClientNotificationTypes)
    {
        logRefusal(LogLevel::critical, "Unhandled command received from client:" + Helper::toString(typeValue));
        return true;
    }

    // A trace of every message, for whoever turns traces on: at the default level the log
    // must not grow with what a peer sends.
    BD_LOG_TRIVIAL("bool BDServer::notifyClientMessage(BDSocketClient *clientSocket)");
    BD_LOG_TRIVIAL("processClientNotifications type=" + ClientNotification::typeToString(clientCommand));

    switch (clientCommand)
    {
        case ClientNotificationType::hello:
            return handleHello(clientSocket, packetReceived);
        case ClientNotificationType::levelOK:
            return handleLevelOK(clientSocket);
        case ClientNotificationType::setNick:
            return handleSetNick(clientSocket, packetReceived);
        case ClientNotificationType::readyForSeatConfiguration:
            return handleReadyForSeatConfiguration(clientSocket);
        case ClientNotificationType::seatConfigurationSet:
            if (admitSeatConfiguration(clientSocket, clientCommand))
                handleSeatConfigurationSet(clientSocket);
            return true;
        case ClientNotificationType::seatConfigurationRefresh:
            if (admitSeatConfiguration(clientSocket, clientCommand))
                handleSeatConfigurationRefresh(packetReceived);
            return true;
        default:
            break;
    }

    if (typeValue <= static_cast<int32_t>(ClientNotificationType::notifyTileRevealed))
        return processGameRequest(clientSocket, clientCommand, packetReceived);
    return processEditorRequest(clientSocket, clientCommand, packetReceived);
}

bool BDServer::handleHello(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    std::string version;
    if (!(packetReceived >> version))
        BD_LOG_ERR("packetReceived >> version");

    if (clientSocket->getState() != STATE_CONNECTED)
        return false;

    if (version != "Barrowdeep V " + BDApplication::version)
    {
        BD_LOG_INF("Server rejected client. Application version mismatch: required= " + BDApplication::version
            + ", received=" + logText(version));
        return false;
    }

    BD_LOG_INF("Level sent to client: " + logText(mGameMap->getLevelName()));
    clientSocket->setState(STATE_LOAD_LEVEL);
    clientSocket->send(levelMessage());
    return true;
}

const BDPacket& BDServer::levelMessage()
{
    // The level changes only once the game runs (the editor): then it is built afresh.
    if (mServerState != ServerState::seatConfiguration)
        mLevelMessage.reset();
    else if (mLevelMessage)
        return *mLevelMessage;
    auto packet = std::make_unique<BDPacket>();
    buildLevelMessage(*packet);
    mLevelMessage = std::move(packet);
    {
        // The server's own line, whichever peer's hello asked for it.
        ScopedLogGate ungated(nullptr);
        BD_LOG_INF("Level message built: " + Helper::toString(static_cast<uint64_t>(mLevelMessage->getDataSize()))
            + " bytes");
    }
    return *mLevelMessage;
}

void BDServer::buildLevelMessage(BDPacket& packet) const
{
    // The version field holds the client's version text, which the hand-shake found equal to
    // the server's own.
    packet << ServerNotificationType::loadLevel << ("Barrowdeep V " + BDApplication::version);
    packet << mGameMap->getMapSizeX() << mGameMap->getMapSizeY();
    packet << mGameMap->getLevelName() << mGameMap->getLevelDescription() << mGameMap->getLevelMusicFile()
           << mGameMap->getLevelFightMusicFile() << mGameMap->getTileSetName();

    const std::vector<Seat*>& seats = mGameMap->getSeats();
    packet << static_cast<int32_t>(seats.size());
    for (const Seat* seat : seats)
        seat->exportToPacket(packet);

    int32_t nbDefinitions = static_cast<int32_t>(mGameMap->numCreatureDefinitions());
    packet << nbDefinitions;
    for (int32_t i = 0; i < nbDefinitions; ++i)
        CreatureDefinition::exportToPacket(packet, *mGameMap->getCreatureDefinition(i));

    int32_t nbWeapons = static_cast<int32_t>(mGameMap->numWeapons());
    packet << nbWeapons;
    for (int32_t i = 0; i < nbWeapons; ++i)
        Weapon::exportToPacket(packet, *mGameMap->getWeapon(i));

    // Dirt is not listed: the client starts from an all-dirt map.
    const TileType groups[] = {TileType::gold, TileType::rock, TileType::gem, TileType::water, TileType::lava};
    for (TileType type : groups)
    {
        std::vector<const Tile*> tiles;
        for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
        {
            for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
            {
                const Tile* tile = mGameMap->getTile(x, y);
                if (tile != nullptr && tile->getType() == type)
                    tiles.push_back(tile);
            }
        }
        packet << static_cast<int32_t>(tiles.size());
        for (const Tile* tile : tiles)
            mGameMap->tileToPacket(packet, tile);
    }
}

bool BDServer::handleLevelOK(BDSocketClient* clientSocket)
{
    if (clientSocket->getState() != STATE_LOAD_LEVEL)
        return false;

    clientSocket->setState(STATE_NICK);
    ServerNotification notification(ServerNotificationType::pickNick, nullptr);
    notification.mPacket << mServerMode;
    clientSocket->send(notification.mPacket);
    return true;
}

bool BDServer::handleSetNick(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    std::string clientNick;
    if (!(packetReceived >> clientNick))
        BD_LOG_ERR("packetReceived >> clientNick");

    if (clientSocket->getState() != STATE_NICK)
        return false;

    // The editor has one user: a second connection that got this far has no seat to take.
    if (mServerMode == ServerMode::editor && mServerState == ServerState::inGame)
    {
        BD_LOG_WRN("Editor start refused: " + peerName(clientSocket) + " came after the editor's user");
        return false;
    }
    // A window's editor is its own user's: a stranger that came first would take it.
    if (mServerMode == ServerMode::editor && mOwnClientHosts && !isOwnClient(clientSocket))
    {
        BD_LOG_WRN("Editor start refused: " + peerName(clientSocket) + " is not the editor's own user");
        tellBeforeClose(*clientSocket, OWN_EDITOR_TEXT);
        return false;
    }

    // A name no player would choose, or one that another player has, is refused with the
    // reason, and the connection closes: it never holds a place. The name itself is not
    // logged (it may hold line breaks).
    std::string nickname;
    std::string problem = nicknameProblem(clientNick, &nickname);
    // A window's own player keeps its name in its game: a stranger that took it first gives it up.
    if (problem.empty() && mOwnClientHosts && isOwnClient(clientSocket))
        freeNicknameForOwnClient(nickname, clientSocket);
    if (problem.empty() && isNicknameInUse(nickname, clientSocket))
        problem = "another player has that name";
    if (!problem.empty())
    {
        logRefusal(LogLevel::warning, "Nickname refused for " + peerName(clientSocket) + ": " + problem);
        tellBeforeClose(*clientSocket, nicknameRefusal(problem));
        return false;
    }

    int32_t playerId = mPlayerCounter + Player::FIRST_HUMAN_ID;
    ++mPlayerCounter;
    Player* player = new Player(mGameMap, playerId);
    player->setNickname(nickname);
    player->setIsHuman(true);
    clientSocket->setPlayer(player);
    BD_LOG_INF("Player id: " + Helper::toString(playerId) + " nickname is: " + nickname);
    clientSocket->setState(STATE_READY);

    if (mServerMode == ServerMode::editor)
        startEditorForPlayer(clientSocket);

    return true;
}

std::string BDServer::nicknameProblem(const std::string& nickname, std::string* taken)
{
    // Short: the join screens' status line shows it.
    if (nickname.empty())
        return "it is empty";
    if (Helper::sanitizeUtf8(nickname) != nickname)
        return "it is not UTF-8 text";
    if (Helper::hasControlCharacters(nickname))
        return "it has control characters";
    // What turns the text drawn after it around (a mark as much as an embedding or an
    // isolate), or hides in it, never belongs to a name.
    if (UnicodeText::containsAny(nickname, UnicodeText::isDirectionControl))
        return "it has direction controls";
    if (UnicodeText::containsAny(nickname, UnicodeText::isTagCharacter))
        return "it has tag characters";
    if (UnicodeText::containsAny(nickname, UnicodeText::isNoncharacter))
        return "it has noncharacters";
    // A name that shows as a blank, or as another name, is no name: spaces, zero-width and
    // format characters. At its ends they are dropped, unseen as they are. Accents or
    // private-use characters alone show no letter to know the player by.
    if (!Helper::hasVisibleCharacter(nickname))
        return "it has no visible character";
    if (!UnicodeText::containsAny(nickname, UnicodeText::isVisibleBase))
        return "it has no base letter";
    const std::string trimmed = Helper::trimBlanks(nickname);
    if (Helper::countUtf8Characters(trimmed) > MAX_NICKNAME_CHARACTERS)
        return "it has more than " + Helper::toString(static_cast<uint64_t>(MAX_NICKNAME_CHARACTERS)) + " letters";
    // A name stands before each of the player's chat lines: it piles no more than they do.
    if (UnicodeText::longestMarkRun(trimmed) > UnicodeText::MAX_MARKS_PER_CHARACTER)
        return "it has too many accents on one letter";
    if (taken != nullptr)
        *taken = trimmed;
    return std::string();
}

std::string BDServer::nicknameRefusal(const std::string& reason)
{
    return "Nickname refused: " + reason + ".";
}

namespace
{
//! What two names that read alike have in common: the zero-width and format characters left
//! out, every kind of space a blank, the case folded and the accents written one way in every
//! script (UnicodeText::caselessKey).
std::string nicknameLook(const std::string& nickname)
{
    std::string look;
    std::size_t i = 0;
    while (i < nickname.size())
    {
        uint32_t codePoint = 0;
        const std::size_t length = std::max<std::size_t>(Helper::decodeUtf8(nickname, i, codePoint), 1);
        if (Helper::isSpaceCharacter(codePoint))
            look += ' ';
        else if (!Helper::isBlankCharacter(codePoint))
            look.append(nickname, i, length);
        i += length;
    }
    return UnicodeText::caselessKey(look);
}
}

bool BDServer::isNicknameInUse(const std::string& nickname, const BDSocketClient* except) const
{
    const std::string look = nicknameLook(nickname);
    for (const BDSocketClient* client : mClients)
    {
        const Player* player = client->getPlayer();
        if (client != except && player != nullptr && nicknameLook(player->getNickname()) == look)
            return true;
    }
    return false;
}

void BDServer::freeNicknameForOwnClient(const std::string& nickname, const BDSocketClient* own)
{
    const std::string look = nicknameLook(nickname);
    const std::vector<BDSocketClient*> clients = mClients;
    for (BDSocketClient* client : clients)
    {
        const Player* player = client->getPlayer();
        if (client != own && player != nullptr && nicknameLook(player->getNickname()) == look)
            tellAndDrop(client, nicknameRefusal("the host has that name"), "the host's own player has its name");
    }
}

bool BDServer::handleReadyForSeatConfiguration(BDSocketClient* clientSocket)
{
    if (clientSocket->getState() != STATE_READY)
        return false;

    Player* player = clientSocket->getPlayer();
    if (player == nullptr)
        return false;

    // A second join would hand the player a second seat.
    PeerRecord& record = peerRecord(clientSocket);
    if (mServerState != ServerState::seatConfiguration || record.mJoinedLobby)
    {
        logRefusal(LogLevel::warning, "Lobby join refused: " + logText(player->getNickname())
            + (record.mJoinedLobby ? " is already in the lobby" : " came after the game started"));
        return true;
    }
    record.mJoinedLobby = true;
    record.mSeatlessSince = PeerClock::now();
    record.mSeatedSince = PeerClock::now();

    // The host configures the seats and starts the game. A window's game is its own
    // player's: a stranger that joins before the window's client waits as a guest.
    const bool ownHost = mOwnClientHosts && isOwnClient(clientSocket);
    if (mHostPlayer == nullptr && (ownHost || !mOwnClientHosts))
    {
        mHostPlayer = player;
        updateStanding(clientSocket);
        BD_LOG_INF("New player host: " + logText(player->getNickname()));
        ServerNotification change(ServerNotificationType::playerConfigChange, player);
        clientSocket->send(change.mPacket);
    }
    BD_LOG_INF("New player: " + logText(player->getNickname()));

    // The newcomer learns every player at once; the others learn of it with the lobby's next
    // news, at the news's pace.
    // Those on their way are not shown: the members hear of them when they join.
    std::vector<Player*> present;
    for (BDSocketClient* client : mClients)
    {
        if (client->getPlayer() != nullptr && isLobbyMember(client))
            present.push_back(client->getPlayer());
    }
    ServerNotification all(ServerNotificationType::addPlayers, player);
    all.mPacket << static_cast<uint32_t>(present.size());
    for (Player* p : present)
        all.mPacket << p->getNickname() << p->getId();
    clientSocket->send(all.mPacket);
    record.mArrivalSeq = mLobbyNews.arrived(player->getId(), player->getNickname());
    // Its address shares the chat of those who are not players from now on: its first lines
    // wait for no other newcomer's.
    if (!chatsAsPlayer(clientSocket))
        mChatPace.memberArrived(clientSocket->getRemoteAddress(), PeerClock::now());

    // The first "Human" seat without a player, else the first such "Choice" seat. The host of a
    // window's game sits where it would have sat had it come first: a seat that a guest took
    // before it (nobody chose the seats before the host came) counts as free, and that guest
    // moves on to the next free seat, or waits without one and is told.
    auto joinSeat = [this](bool guestSeatsFree) -> Seat* {
        for (const char* type : {"Human", "Choice"})
        {
            for (Seat* seat : mGameMap->getSeats())
            {
                if (seat->getId() != 0 && seat->getPlayerType() == type
                    && (seat->mConfigPlayerId == -1 || (guestSeatsFree && seat->mConfigPlayerId > 2)))
                    return seat;
            }
        }
        return nullptr;
    };
    Seat* freeSeat = joinSeat(ownHost);
    BDSocketClient* movedGuest = nullptr;
    if (freeSeat != nullptr)
    {
        if (freeSeat->mConfigPlayerId > 2)
            movedGuest = getClientFromPlayerId(freeSeat->mConfigPlayerId);
        BD_LOG_INF("Player: " + logText(player->getNickname()) + " on seat " + Helper::toString(freeSeat->getId()));
        freeSeat->mConfigPlayerId = player->getId();
        mLobbyNews.seatsChanged();
    }
    if (movedGuest != nullptr && movedGuest->getPlayer() != nullptr)
    {
        Player* guest = movedGuest->getPlayer();
        if (Seat* next = joinSeat(false))
        {
            BD_LOG_INF("Player: " + logText(guest->getNickname()) + " on seat " + Helper::toString(next->getId()));
            next->mConfigPlayerId = guest->getId();
        }
        else
        {
            tellSeatLost(movedGuest, *freeSeat);
        }
    }

    // The newcomer sees the seats as they are now, and so has seen all news until now; the
    // others learn it with the news.
    sendSeatConfiguration(clientSocket);
    record.mNewsSeen = mLobbyNews.shownToNewcomer();
    sendLobbyNews(PeerClock::now());
    return true;
}

void BDServer::handleSeatConfigurationRefresh(BDPacket& packetReceived)
{
    // The first seat that each lobby member but the host holds before the host's choice.
    std::vector<std::pair<BDSocketClient*, const Seat*>> seated;
    for (BDSocketClient* client : mClients)
    {
        if (!isLobbyMember(client) || client->getPlayer() == mHostPlayer)
            continue;
        if (const Seat* seat = lobbySeatOf(client->getPlayer()))
            seated.emplace_back(client, seat);
    }

    uint32_t nbFactions = 0;
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        nbFactions = static_cast<uint32_t>(config->getFactions().size());

    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat->getId() == 0)
            continue;

        int32_t seatId = 0;
        if (!(packetReceived >> seatId))
            BD_LOG_ERR("packetReceived >> seatId");
        if (seatId != seat->getId())
            BD_LOG_ERR("seatId=" + Helper::toString(seatId) + ", seat->getId()=" + Helper::toString(seat->getId()));

        bool isSet = false;
        int32_t factionIndex = -1;
        if (!(packetReceived >> isSet))
            BD_LOG_ERR("packetReceived >> isSet");
        if (isSet)
        {
            factionIndex = 0;
            if (!(packetReceived >> factionIndex))
                BD_LOG_ERR("packetReceived >> factionIndex");
            if (static_cast<uint32_t>(factionIndex) >= nbFactions)
                factionIndex = -1;
        }
        seat->mConfigFactionIndex = factionIndex;

        isSet = false;
        int32_t playerId = -1;
        if (!(packetReceived >> isSet))
            BD_LOG_ERR("packetReceived >> isSet");
        if (isSet)
        {
            playerId = 0;
            if (!(packetReceived >> playerId))
                BD_LOG_ERR("packetReceived >> playerId");
        }
        seat->mConfigPlayerId = playerId;

        isSet = false;
        int32_t teamId = -1;
        if (!(packetReceived >> isSet))
            BD_LOG_ERR("packetReceived >> isSet");
        if (isSet)
        {
            teamId = 0;
            if (!(packetReceived >> teamId))
                BD_LOG_ERR("packetReceived >> teamId");
        }
        seat->mConfigTeamId = teamId;
    }

    mLobbyNews.seatsChanged();
    sendLobbyNews(PeerClock::now());

    // A member the host left without a seat stays in the lobby under the seat time-out: the
    // host's window moves a player one seat at a time, so a swap of two players passes through
    // a table that seats one of them nowhere. It is told where its seat went.
    for (const auto& member : seated)
    {
        if (!holdsSeat(member.first->getPlayer()))
            tellSeatLost(member.first, *member.second);
    }
}

std::string BDServer::seatLostText(int32_t seatId, const std::string& newHolder, bool madeInactive)
{
    const std::string seat = "your seat (seat " + Helper::toString(seatId) + ")";
    std::string what;
    if (madeInactive)
        what = "The host made " + seat + " inactive";
    else if (newHolder.empty())
        what = "The host left " + seat + " empty";
    else
        what = "The host gave " + seat + " to " + newHolder;
    return what + ": you wait in the lobby without a seat.";
}

void BDServer::tellSeatLost(BDSocketClient* member, const Seat& seat)
{
    // Whoever the table names now: a player of the lobby, a computer keeper, nobody (-1), or
    // an inactive seat (0 and what the game's start takes as it).
    const int32_t holder = seat.mConfigPlayerId;
    std::string to;
    if (holder > 2)
    {
        const BDSocketClient* client = getClientFromPlayerId(holder);
        to = (client != nullptr && client->getPlayer() != nullptr) ? client->getPlayer()->getNickname()
                                                                   : "a player who is not in the lobby";
    }
    else if (holder == 1 || holder == 2)
    {
        to = "a computer keeper";
    }
    const std::string text = seatLostText(seat.getId(), to, holder != -1 && holder < 1);
    BD_LOG_INF("Player " + logText(member->getPlayer()->getNickname()) + " has no seat now: the host's table took seat "
        + Helper::toString(seat.getId()));
    // Only the newest loss is worth telling: an older line waiting is replaced.
    peerRecord(member).mSeatLine = text;
    sendSeatLine(member);
}

void BDServer::sendSeatLine(BDSocketClient* member)
{
    PeerRecord& record = peerRecord(member);
    if (record.mSeatLine.empty())
        return;
    if (holdsSeat(member->getPlayer()))
    {
        record.mSeatLine.clear();
        return;
    }
    if (!record.mBounds.mSeatLines.take(PeerClock::now()))
        return;
    ServerNotification line(ServerNotificationType::chatServer, member->getPlayer());
    line.mPacket << record.mSeatLine << EVENT_TYPE_HELP;
    member->send(line.mPacket);
    record.mSeatLine.clear();
}

// ---- Seat lobby ---------------------------------------------------------------------------

int32_t BDServer::configureSeatsDefault()
{
    const std::vector<std::string>* factions = nullptr;
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        factions = &config->getFactions();

    int32_t nbHumanSeats = 0;
    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat->getId() == 0)
            continue;

        if (seat->getFaction() != "Choice")
        {
            seat->mConfigFactionIndex = 0;
            if (factions != nullptr)
            {
                auto it = std::find(factions->begin(), factions->end(), seat->getFaction());
                if (it != factions->end())
                    seat->mConfigFactionIndex = static_cast<int32_t>(it - factions->begin());
            }
        }

        if (seat->getPlayerType() == "Inactive")
            seat->mConfigPlayerId = 0;
        else if (seat->getPlayerType() == "AI")
            seat->mConfigPlayerId = Seat::keeperAITypeToConfigPlayerId(1);
        else if (seat->getPlayerType() == "Human")
            ++nbHumanSeats;

        if (seat->getAvailableTeamIds().size() == 1)
            seat->mConfigTeamId = seat->getAvailableTeamIds().front();
    }
    return nbHumanSeats;
}

void BDServer::completeSkirmishSeats(int32_t nbHumanSeats)
{
    bool choiceSeatMet = false;
    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat->getId() == 0)
            continue;

        if (seat->getFaction() == "Choice")
            seat->mConfigFactionIndex = 0;

        if (seat->getPlayerType() == "Choice")
        {
            // The first "Choice" seat stays free for the human when no "Human" seat exists.
            if (nbHumanSeats > 0 || choiceSeatMet)
                seat->mConfigPlayerId = 2;
            choiceSeatMet = true;
        }

        if (seat->getAvailableTeamIds().size() >= 2)
            seat->mConfigTeamId = seat->getAvailableTeamIds().front();
    }
}

void BDServer::sendSeatConfiguration(BDSocketClient* to)
{
    ServerNotification notification(ServerNotificationType::seatConfigurationRefresh, nullptr);
    BDPacket& packet = notification.mPacket;
    for (const Seat* seat : mGameMap->getSeats())
    {
        if (seat->getId() == 0)
            continue;
        packet << seat->getId();
        for (int32_t value : {seat->mConfigFactionIndex, seat->mConfigPlayerId, seat->mConfigTeamId})
        {
            bool isSet = (value != -1);
            packet << isSet;
            if (isSet)
                packet << value;
        }
    }
    if (to != nullptr)
    {
        to->send(packet);
        return;
    }
    for (BDSocketClient* client : mClients)
    {
        if (isLobbyMember(client))
            client->send(packet);
    }
}

void BDServer::sendLobbyNews(Clock::time_point now, BDSocketClient* leaving)
{
    if (mServerState != ServerState::seatConfiguration)
        return;
    LobbyNews::Update update;
    if (!mLobbyNews.takeDue(now, update))
        return;
    // Each member is told what it has not seen: it was shown the lobby whole when it joined.
    for (BDSocketClient* client : mClients)
    {
        if (client == leaving || !isLobbyMember(client) || client->getPlayer() == nullptr)
            continue;
        PeerRecord& record = peerRecord(client);
        const std::vector<const LobbyNews::Arrival*> arrivals
            = update.arrivalsFor(record.mNewsSeen, client->getPlayer()->getId());
        if (!arrivals.empty())
        {
            ServerNotification message(ServerNotificationType::addPlayers, nullptr);
            message.mPacket << static_cast<uint32_t>(arrivals.size());
            for (const LobbyNews::Arrival* arrival : arrivals)
                message.mPacket << arrival->mNickname << arrival->mPlayerId;
            client->send(message.mPacket);
        }
        const std::vector<const LobbyNews::Departure*> departures = update.departuresFor(record.mNewsSeen);
        if (!departures.empty())
        {
            ServerNotification message(ServerNotificationType::removePlayers, nullptr);
            message.mPacket << static_cast<uint32_t>(departures.size());
            for (const LobbyNews::Departure* departure : departures)
                message.mPacket << departure->mPlayerId;
            client->send(message.mPacket);
        }
        if (update.seatsChangedFor(record.mNewsSeen))
            sendSeatConfiguration(client);
        record.mNewsSeen = update.mLastSeq;
    }
}

void BDServer::lobbyLeave(BDSocketClient* clientSocket)
{
    Player* player = clientSocket->getPlayer();
    if (player == nullptr)
        return;

    BD_LOG_INF("Disconnected player: " + logText(player->getNickname()));
    // The others learn it with the lobby's news (not at all when they never heard of it),
    // before they hear of a new host. A member's screen frees the seat of a player who left.
    if (peerRecord(clientSocket).mJoinedLobby)
    {
        mLobbyNews.left(player->getId(), peerRecord(clientSocket).mArrivalSeq);
        sendLobbyNews(PeerClock::now(), clientSocket);
    }

    BDSocketClient* candidate = nullptr;
    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat->mConfigPlayerId == player->getId())
        {
            seat->mConfigPlayerId = -1;
            if (mHostPlayer == player)
                mHostPlayer = nullptr;
        }
        if (seat->mConfigPlayerId > 2)
            candidate = getClientFromPlayerId(seat->mConfigPlayerId);
    }
    // The host may hold no seat at all.
    if (mHostPlayer == player)
        mHostPlayer = nullptr;

    // A window's game is its own player's: when that player goes, no stranger takes its part.
    if (mHostPlayer == nullptr && candidate != nullptr && candidate != clientSocket && !mOwnClientHosts)
    {
        mHostPlayer = candidate->getPlayer();
        updateStanding(candidate);
        ServerNotification change(ServerNotificationType::playerConfigChange, mHostPlayer);
        candidate->send(change.mPacket);
        BD_LOG_INF("Changing game host to " + logText(mHostPlayer->getNickname()));
    }
}

bool BDServer::admitSeatConfiguration(BDSocketClient* clientSocket, ClientNotificationType type)
{
    const bool start = (type == ClientNotificationType::seatConfigurationSet);
    const std::string what = start ? "Game start refused: " : "Seat configuration refused: ";
    Player* player = clientSocket->getPlayer();
    std::string logLine;
    std::string answer;
    LogLevel level = LogLevel::warning;
    if (player == nullptr || clientSocket->getState() != STATE_READY)
    {
        logLine = what + peerName(clientSocket) + " is not a player of this game";
        answer = what + "you are not a player of this game";
    }
    else if (start && player == mHostPlayer && mServerState == ServerState::inGame)
    {
        // The host's start after the game started (Start clicked twice, or again while the
        // first was on its way) is a harmless repeat: noted at the bounded rate of refusals,
        // not answered.
        logRefusal(LogLevel::normal,
            "Game start repeated by the host " + logText(player->getNickname()) + ": the game has already started",
            Refusal::declined);
        return false;
    }
    else if (mServerState != ServerState::seatConfiguration)
    {
        level = LogLevel::critical;
        logLine = "Wrong server state=" + stateToString(mServerState);
        answer = what + "the game has already started";
    }
    else if (player != mHostPlayer)
    {
        logLine = what + logText(player->getNickname()) + " is not the host";
        answer = what + (start ? "only the host may start the game" : "only the host may configure the seats");
    }
    else
    {
        return true;
    }

    logRefusal(level, logLine);
    answerRefusal(clientSocket, answer);
    return false;
}

void BDServer::handleSeatConfigurationSet(BDSocketClient* clientSocket)
{
    if (mServerState != ServerState::seatConfiguration)
    {
        BD_LOG_ERR("Wrong server state=" + stateToString(mServerState));
        return;
    }

    for (const Seat* seat : mGameMap->getSeats())
    {
        if (seat->getId() == 0)
            continue;
        std::string missing;
        std::string lacks;
        if (seat->mConfigPlayerId == -1)
        {
            missing = ", ConfigPlayerId=";
            lacks = "player";
        }
        else if (seat->mConfigTeamId == -1)
        {
            missing = ", ConfigTeamId=";
            lacks = "team";
        }
        else if (seat->mConfigFactionIndex == -1)
        {
            missing = ", ConfigFactionIndex=";
            lacks = "faction";
        }
        if (!missing.empty())
        {
            const std::string seatId = Helper::toString(seat->getId());
            logRefusal(
                LogLevel::critical, "player not configured seatId=" + seatId + missing + "-1", Refusal::declined);
            // The host's screen says why nothing happened.
            if (clientSocket != nullptr)
            {
                ServerNotification refusal(ServerNotificationType::chatServer, clientSocket->getPlayer());
                refusal.mPacket << ("The game cannot start: choose a " + lacks + " for seat " + seatId + ".")
                                << EVENT_TYPE_HELP;
                clientSocket->send(refusal.mPacket);
            }
            return;
        }
    }

    mServerState = ServerState::inGame;

    const std::vector<std::string>* factions = nullptr;
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        factions = &config->getFactions();

    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat->getId() == 0)
            continue;

        if (factions != nullptr && seat->mConfigFactionIndex >= 0
            && static_cast<std::size_t>(seat->mConfigFactionIndex) < factions->size())
            seat->mFaction = (*factions)[static_cast<std::size_t>(seat->mConfigFactionIndex)];

        int32_t configPlayerId = seat->mConfigPlayerId;
        if (configPlayerId > 2)
        {
            BDSocketClient* client = getClientFromPlayerId(configPlayerId);
            if (client != nullptr && client->getState() == STATE_READY && client->getPlayer()->getSeat() == nullptr)
            {
                Player* player = client->getPlayer();
                seat->setPlayer(player);
                mGameMap->addPlayer(player);
                // The players of the game are few: whatever they do is logged at their
                // address's own pace, whatever strangers do.
                updateStanding(client);
            }
        }
        else if (configPlayerId == 1 || configPlayerId == 2)
        {
            int32_t keeperType = Seat::configPlayerIdToKeeperAIType(configPlayerId);
            if (keeperType > 1)
            {
                BD_LOG_ERR("Wrong value for keeper seatId=" + Helper::toString(seat->getId()) + ", ConfigPlayerId="
                    + Helper::toString(configPlayerId));
                keeperType = 1;
            }
            Player* aiPlayer = new Player(mGameMap, 0);
            aiPlayer->setNickname("Keeper AI " + KeeperAITypes::toString(static_cast<KeeperAIType>(keeperType)) + " "
                + Helper::toString(seat->getId()));
            mGameMap->addPlayer(aiPlayer);
            seat->setPlayer(aiPlayer);
            assignKeeperAI(*aiPlayer, keeperType);
        }
        else
        {
            Player* inactivePlayer = new Player(mGameMap, 0);
            inactivePlayer->setNickname("Inactive AI " + Helper::toString(seat->getId()));
            mGameMap->addPlayer(inactivePlayer);
            seat->setPlayer(inactivePlayer);
        }
        seat->setTeamId(seat->mConfigTeamId);
    }

    // Humans who got no seat are turned away, and so are the connections still on their way
    // to the lobby: they are told, then closed, so that none hears the game. This program's
    // own client, rejected, closes itself.
    ServerNotification rejected(ServerNotificationType::clientRejected, nullptr);
    std::vector<BDSocketClient*> rejectedClients;
    std::vector<BDSocketClient*> halfway;
    for (BDSocketClient* client : mClients)
    {
        Player* player = client->getPlayer();
        if (player == nullptr || player->getSeat() != nullptr)
        {
            if (isInHandshake(*client) && !isOwnClient(client))
                halfway.push_back(client);
            continue;
        }
        BD_LOG_INF("Rejecting player id=" + Helper::toString(player->getId()) + ", nick=" + logText(player->getNickname()));
        client->setState(STATE_REJECTED);
        client->send(rejected.mPacket);
        if (mHostPlayer == player)
            mHostPlayer = nullptr;
        client->setPlayer(nullptr);
        delete player;
        if (!isOwnClient(client))
            rejectedClients.push_back(client);
    }
    for (BDSocketClient* client : rejectedClients)
        tellAndDrop(client, NO_SEAT_AT_START_TEXT, "the game started without a seat for it");
    for (BDSocketClient* client : halfway)
        tellAndDrop(client, GAME_STARTED_TEXT, "the game started while it was on its way to the lobby");

    ServerNotification accepted(ServerNotificationType::clientAccepted, nullptr);
    accepted.mPacket << BDApplication::turnsPerSecond;
    const std::vector<Player*>& players = mGameMap->getPlayers();
    accepted.mPacket << static_cast<int32_t>(players.size());
    for (Player* player : players)
    {
        Seat* seat = player->getSeat();
        int32_t seatId = (seat != nullptr) ? seat->getId() : -1;
        int32_t teamId = (seat != nullptr) ? seat->getTeamId() : -1;
        accepted.mPacket << player->getNickname() << player->getId() << seatId << teamId;
        if (seat != nullptr)
            seat->initTileKnowledge(mGameMap, mGameMap->getMapSizeX(), mGameMap->getMapSizeY());
    }
    sendPacketToPlayer(nullptr, accepted.mPacket);

    for (BDSocketClient* client : mClients)
    {
        Player* player = client->getPlayer();
        if (player == nullptr || player->getSeat() == nullptr)
            continue;
        ServerNotification start(ServerNotificationType::startGameMode, player);
        start.mPacket << player->getSeat()->getId() << mServerMode;
        client->send(start.mPacket);
    }

    for (Seat* seat : mGameMap->getSeats())
        seat->initSeat();
    mGameLaunched = true;
    mGameMap->initTeamIds();
}

void BDServer::startEditorForPlayer(BDSocketClient* clientSocket)
{
    mServerState = ServerState::inGame;
    const std::vector<Seat*>& seats = mGameMap->getSeats();
    if (seats.empty())
    {
        BD_LOG_ERR("unexpected empty seats in gamemap");
        return;
    }

    Player* player = clientSocket->getPlayer();
    if (mHostPlayer == nullptr)
    {
        mHostPlayer = player;
        ServerNotification change(ServerNotificationType::playerConfigChange, player);
        clientSocket->send(change.mPacket);
    }
    updateStanding(clientSocket);

    // The rogue seat comes first: loading a level creates it before the level's seats.
    Seat* seat = seats.front();
    seat->setPlayer(player);
    mGameMap->addPlayer(player);
    seat->initTileKnowledge(mGameMap, mGameMap->getMapSizeX(), mGameMap->getMapSizeY());

    ServerNotification accepted(ServerNotificationType::clientAccepted, player);
    accepted.mPacket << BDApplication::turnsPerSecond << int32_t(1) << player->getNickname() << player->getId()
                     << seat->getId() << int32_t(0);
    clientSocket->send(accepted.mPacket);

    ServerNotification start(ServerNotificationType::startGameMode, player);
    start.mPacket << seat->getId() << mServerMode;
    clientSocket->send(start.mPacket);

    mGameLaunched = true;
}

BDSocketClient* BDServer::getClientFromPlayer(Player* player) const
{
    for (BDSocketClient* client : mClients)
    {
        if (client->getPlayer() == player)
            return client;
    }
    return nullptr;
}

BDSocketClient* BDServer::getClientFromPlayerId(int32_t playerId) const
{
    for (BDSocketClient* client : mClients)
    {
        if (client->getPlayer() != nullptr && client->getPlayer()->getId() == playerId)
            return client;
    }
    return nullptr;
}

// ---- Server thread ------------------------------------------------------------------------

void BDServer::runServerLoop()
{
    const double turnPeriodMs = 1000.0 / BDApplication::turnsPerSecond;
    const int32_t budgetMs = static_cast<int32_t>(turnPeriodMs);
    sf::Clock clock;

    while (isConnected())
    {
        pollSockets(budgetMs);
        checkPeers();
        writeStateProbe();

        // Connections that play no part (a rejected client that stays) keep no game going.
        if (mServerState == ServerState::inGame && (mClients.empty() || (mGameLaunched && !hasPlayerInGame())))
            break;

        if (mGameMap->getTurnNumber() == -1)
        {
            if (!mGameLaunched)
            {
                if (!mMasterServerGameId.empty())
                {
                    mMasterServerTimerMs += turnPeriodMs;
                    if (mMasterServerTimerMs >= 30000.0)
                    {
                        mMasterServerTimerMs = 0.0;
                        MasterServer::updateGameStatus(mMasterServerGameId, 0);
                    }
                }
                continue;
            }

            startGameTurnZero();
        }

        double seconds = clock.restart().asSeconds();
        doTurn(seconds * 0.95);
        processServerNotifications();
    }

    if (!mMasterServerGameId.empty())
    {
        mMasterServerTimerMs = 0.0;
        MasterServer::updateGameStatus(mMasterServerGameId, 2);
    }
}

void BDServer::startGameTurnZero()
{
    if (!mMasterServerGameId.empty())
    {
        mMasterServerTimerMs = 0.0;
        MasterServer::updateGameStatus(mMasterServerGameId, 1);
    }

    const std::vector<Seat*>& seats = mGameMap->getSeats();
    for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
    {
        for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
        {
            if (Tile* tile = mGameMap->getTile(x, y))
                tile->setSeats(seats);
        }
    }
    for (Seat* seat : seats)
    {
        for (Seat* other : seats)
        {
            if (other != seat && seat->isAlliedSeat(other))
                seat->addAlliedSeat(other);
        }
    }

    queueEverVisitedTiles();

    ServerNotification* turnZero = new ServerNotification(ServerNotificationType::turnStarted, nullptr);
    turnZero->mPacket << int64_t(0);
    queueServerNotification(turnZero);

    BD_LOG_INF("Server ready, starting game");
    mTurnSentAt = PeerClock::now();
    mGameMap->setTurnNumber(0);
    mGameMap->setGamePaused(false);

    if (mServerMode == ServerMode::editor)
    {
        for (Seat* seat : seats)
        {
            for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
            {
                for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
                {
                    if (Tile* tile = mGameMap->getTile(x, y))
                        tile->notifyVision(seat, mGameMap->getGameMapType());
                }
            }
            seat->sendVisibleTiles();
        }
    }

    mGameMap->createAllEntities();

    for (Seat* seat : seats)
    {
        if (seat->getPlayer() != nullptr && seat->mGold > 0)
            mGameMap->addGoldToSeat(seat->mGold, seat->getId());
    }
}

void BDServer::queueEverVisitedTiles()
{
    // Built when the game starts, since only then does each seat know its human player;
    // they go first, before anything the lobby and the seat set-up queued, so that the
    // client knows its old discoveries before it is shown the tiles it sees now.
    std::vector<ServerNotification*> lists;
    for (Seat* seat : mGameMap->getSeats())
    {
        Player* player = seat->getPlayer();
        if (player == nullptr || !player->getIsHuman())
            continue;

        std::vector<std::pair<uint32_t, uint32_t>> tiles;
        for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
        {
            for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
            {
                if (mGameMap->isTileEverVisited(seat->getId(), x, y))
                    tiles.emplace_back(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            }
        }

        ServerNotification* notification = new ServerNotification(ServerNotificationType::restoreEverVisitedTiles, player);
        notification->mPacket << static_cast<uint32_t>(tiles.size());
        for (const auto& tile : tiles)
            notification->mPacket << tile.first << tile.second;
        lists.push_back(notification);
    }

    std::lock_guard<std::mutex> lock(mNotificationQueueLock);
    mNotificationQueue.insert(mNotificationQueue.begin(), lists.begin(), lists.end());
}

void BDServer::doTurn(double timeSinceLastTurn)
{
    // Only the players of the game hold it: not a connection still in its hand-shake, nor a
    // rejected one.
    int64_t turn = mGameMap->getTurnNumber();
    for (BDSocketClient* client : mClients)
    {
        if (isPlayerInGame(client) && client->getLastTurnAck() != turn)
            return;
    }

    mTurnSentAt = PeerClock::now();
    mGameMap->setTurnNumber(turn + 1);
    ServerNotification* turnStarted = new ServerNotification(ServerNotificationType::turnStarted, nullptr);
    turnStarted->mPacket << int64_t(turn + 1);
    queueServerNotification(turnStarted);

    if (mServerMode == ServerMode::editor)
    {
        mGameMap->updateTilesForNewTurn(true);
        if (mEditorContainer != nullptr)
            mEditorContainer->updateTilesForNewTurn(false);
    }

    mGameMap->updateAnimations(static_cast<float>(timeSinceLastTurn));

    for (BDSocketClient* client : mClients)
    {
        Player* player = client->getPlayer();
        if (player == nullptr || player->getSeat() == nullptr)
            continue;
        ServerNotification* refresh = new ServerNotification(ServerNotificationType::refreshPlayerSeat, player);
        player->getSeat()->exportToPacketForUpdate(refresh->mPacket);
        refresh->mPacket << mGameMap->getGoalsStringForPlayer(player);
        queueServerNotification(refresh);
        refreshSubscriptions(client, player);
    }

    mGameMap->updateTilesForNewTurn(true);
    if (mEditorContainer != nullptr)
        mEditorContainer->updateTilesForNewTurn(false);

    switch (mServerMode)
    {
        case ServerMode::none:
            BD_LOG_ERR("Wrong none server mode");
            break;
        case ServerMode::singlePlayer:
        case ServerMode::multiPlayer:
        case ServerMode::loadedGame:
            mGameMap->doTurn(timeSinceLastTurn);
            doPlayerAITurn(timeSinceLastTurn);
            break;
        case ServerMode::editor:
            break;
    }

    mGameMap->fireRefreshEntities();
    mGameMap->processDeletionQueue();
}

void BDServer::refreshSubscriptions(BDSocketClient* clientSocket, Player* player)
{
    auto creatures = mCreatureInfoSubscriptions.find(clientSocket);
    if (creatures != mCreatureInfoSubscriptions.end())
    {
        std::vector<std::string>& names = creatures->second;
        for (auto it = names.begin(); it != names.end();)
        {
            Creature* creature = mGameMap->getCreature(*it);
            if (creature == nullptr)
            {
                it = names.erase(it);
                continue;
            }
            ServerNotification* info = new ServerNotification(ServerNotificationType::notifyCreatureInfo, player);
            info->mPacket << *it << creature->getStatsText();
            queueServerNotification(info);
            ++it;
        }
    }

    auto tiles = mTileInfoSubscriptions.find(clientSocket);
    if (tiles != mTileInfoSubscriptions.end())
    {
        for (const std::pair<int32_t, int32_t>& position : tiles->second)
        {
            int32_t x = position.first;
            int32_t y = position.second;
            if (x < 0 || y < 0 || x >= mGameMap->getMapSizeX() || y >= mGameMap->getMapSizeY())
                continue;
            Tile* tile = mGameMap->getTile(x, y);
            if (tile == nullptr)
                continue;
            ServerNotification* info = new ServerNotification(ServerNotificationType::notifyTileInfo, player);
            info->mPacket << x << y << tile->getStatsText();
            queueServerNotification(info);
        }
    }
}

// ---- Peers ----------------------------------------------------------------------------------

bool BDServer::isPlayerInGame(const BDSocketClient* client)
{
    const Player* player = client->getPlayer();
    return player != nullptr && player->getSeat() != nullptr && client->getState() == STATE_READY;
}

bool BDServer::hasPlayerInGame() const
{
    return std::any_of(mClients.begin(), mClients.end(), [](const BDSocketClient* c) { return isPlayerInGame(c); });
}

std::string BDServer::peerName(BDSocketClient* client)
{
    return client->getPeerName();
}

BDServer::PeerRecord& BDServer::peerRecord(BDSocketClient* client)
{
    return mPeers[client];
}

void BDServer::updateStanding(BDSocketClient* client)
{
    // Standing says who a connection is to the bounds, not who runs the lobby: the host of a
    // game a window hosts is that window's own client, which stands as its own; a dedicated
    // server's host is whoever joined first (or stayed), a stranger as much as any other.
    if (isOwnClient(client))
        client->setStanding(PeerStanding::own);
    else if (isPlayerInGame(client))
        client->setStanding(PeerStanding::player);
    else
        client->setStanding(PeerStanding::stranger);
}

bool BDServer::chatsAsPlayer(BDSocketClient* client)
{
    if (client->getStanding() != PeerStanding::stranger)
        return true;
    return isLobbyMember(client) && holdsSeat(client->getPlayer())
        && millisecondsBetween(peerRecord(client).mSeatedSince, PeerClock::now()) >= SEATED_PLAYER_MS;
}

void BDServer::logRefusal(LogLevel level, const std::string& text, Refusal kind)
{
    if (mCurrentPeer != nullptr)
    {
        mCurrentRefused = true;
        if (kind == Refusal::forbidden)
            ++peerRecord(mCurrentPeer).mForbiddenInARow;
    }
    // The gate of the connection's lines bounds what reaches the log.
    BD_LOG(level, text);
}

BDServer::PeerScope::PeerScope(BDServer& server, BDSocketClient* peer, bool handlingMessage) :
    mServer(server),
    mPreviousPeer(server.mCurrentPeer),
    mPreviousHandling(server.mHandlingMessage),
    mGate(peer != nullptr ? &server.mLogGate : nullptr, peer != nullptr ? peer->getRemoteAddress() : 0,
        peer != nullptr ? peer->getStanding() : PeerStanding::stranger)
{
    server.mCurrentPeer = peer;
    server.mHandlingMessage = handlingMessage;
}

BDServer::PeerScope::~PeerScope()
{
    mServer.mCurrentPeer = mPreviousPeer;
    mServer.mHandlingMessage = mPreviousHandling;
}

int32_t BDServer::serviceTimers(Clock::time_point now)
{
    mLogGate.summarise(now, false);
    if (millisecondsBetween(mLastAdmissionCount, now) >= ADMISSION_COUNT_PERIOD_MS)
    {
        mLastAdmissionCount = now;
        if (const uint64_t closed = mAdmission.takeClosedForPace())
            BD_LOG_WRN(Helper::toString(closed) + " connections closed at accept in the last minute: their addresses "
                "connected faster than their pace");
    }
    sendLobbyNews(now);
    const int32_t nextMs = mLobbyNews.millisecondsUntilDue(now);
    return nextMs < 0 ? -1 : std::max(nextMs, 1);
}

void BDServer::checkPeers()
{
    const PeerClock::time_point now = PeerClock::now();
    const double elapsedMs = (mLastPeerCheck == PeerClock::time_point()) ? 0.0
        : static_cast<double>(millisecondsBetween(mLastPeerCheck, now));
    mLastPeerCheck = now;

    // Records of connections that went another way.
    for (auto it = mPeers.begin(); it != mPeers.end();)
    {
        if (std::find(mClients.begin(), mClients.end(), it->first) == mClients.end())
            it = mPeers.erase(it);
        else
            ++it;
    }

    std::vector<std::pair<BDSocketClient*, std::string>> drops;
    const int64_t timeoutMs = static_cast<int64_t>(mClientAnswerTimeoutMs);

    // A lobby member keeps its place while it holds a seat; one left without a seat (never
    // given one, or its seat given away) for longer than the bound is told and goes (not the
    // host, nor this program's own client). A line about a lost seat that waited for its pace
    // goes out here.
    if (mServerState == ServerState::seatConfiguration)
    {
        const int64_t seatMs = static_cast<int64_t>(mLobbySeatTimeoutMs);
        std::vector<BDSocketClient*> seatless;
        for (BDSocketClient* client : mClients)
        {
            if (!isLobbyMember(client))
                continue;
            sendSeatLine(client);
            PeerRecord& record = peerRecord(client);
            const bool seated = holdsSeat(client->getPlayer());
            if (!seated)
                record.mSeatedSince = now;
            if (seated || client->getPlayer() == mHostPlayer || isOwnClient(client))
                record.mSeatlessSince = now;
            else if (millisecondsBetween(record.mSeatlessSince, now) > seatMs)
                seatless.push_back(client);
        }
        // A place held past its time weighs on the address, as one on the way does.
        for (BDSocketClient* client : seatless)
        {
            mAdmission.noteClosed(client->getRemoteAddress(), now);
            tellAndDrop(client, NO_SEAT_IN_TIME_TEXT, "no seat within " + Helper::toString(seatMs) + " ms in the lobby");
        }
    }

    // The whole way into the lobby (hello, levelOK, the nickname, the join) has one deadline:
    // a connection parked on the way, or walking it slowly, holds no place for long, and its
    // address weighs the more. This program's own client may take longer (the largest level
    // takes a while to load).
    const int64_t handshakeMs = static_cast<int64_t>(mHandshakeTimeoutMs);
    for (BDSocketClient* client : mClients)
    {
        if (isBeforeLobby(client) && millisecondsBetween(peerRecord(client).mConnectedAt, now) > handshakeMs
            && !isOwnClient(client))
        {
            mAdmission.noteClosed(client->getRemoteAddress(), now);
            peerRecord(client).mLeaveCounted = true;
            drops.emplace_back(client, "not in the lobby within " + Helper::toString(handshakeMs) + " ms");
        }
    }

    // A player the others wait for: they are told after a while, and when the waiting adds
    // up beyond the bound, it is dropped. Nobody waits in a game of one player.
    const int64_t turn = mGameMap->getTurnNumber();
    if (mGameLaunched && turn >= 0)
    {
        std::vector<BDSocketClient*> players;
        for (BDSocketClient* client : mClients)
        {
            if (isPlayerInGame(client))
                players.push_back(client);
        }

        const double lateMs = static_cast<double>(millisecondsBetween(mTurnSentAt, now));
        auto tellOthers = [&](BDSocketClient* about, const std::string& text) {
            for (BDSocketClient* other : players)
            {
                if (other != about && other->getPlayer()->getIsHuman())
                    queueServerNotification(makeChatServer(text, other->getPlayer()));
            }
        };
        // Whether another player acknowledged this turn before the client did.
        auto othersWaited = [&](BDSocketClient* client, bool acked) {
            const PeerClock::time_point ackAt = peerRecord(client).mLastAckAt;
            for (BDSocketClient* other : players)
            {
                if (other != client && other->getLastTurnAck() == turn
                    && (!acked || peerRecord(other).mLastAckAt < ackAt))
                    return true;
            }
            return false;
        };

        for (BDSocketClient* client : players)
        {
            PeerRecord& record = peerRecord(client);
            const std::string& nick = client->getPlayer()->getNickname();
            double pendingMs = 0.0;
            if (client->getLastTurnAck() == turn)
            {
                if (record.mWaitAnnounced)
                {
                    record.mWaitAnnounced = false;
                    BD_LOG_INF("Turn " + Helper::toString(turn) + " no longer waits for " + logText(nick));
                    tellOthers(client, nick + " is back: the game goes on.");
                }
                if (record.mCountedTurn != turn)
                {
                    record.mCountedTurn = turn;
                    const double tookMs = static_cast<double>(millisecondsBetween(mTurnSentAt, record.mLastAckAt));
                    if (othersWaited(client, true))
                        record.mHeldMs += std::max(0.0, tookMs - TURN_ACK_GRACE_MS);
                }
                else
                {
                    record.mHeldMs = std::max(0.0, record.mHeldMs - elapsedMs * HELD_TIME_FORGIVEN_PER_MS);
                }
            }
            else if (othersWaited(client, false))
            {
                pendingMs = std::max(0.0, lateMs - TURN_ACK_GRACE_MS);
                if (!record.mWaitAnnounced && lateMs >= static_cast<double>(timeoutMs) / 10.0)
                {
                    record.mWaitAnnounced = true;
                    BD_LOG_INF("Turn " + Helper::toString(turn) + " waits for " + logText(nick));
                    tellOthers(client, "The game is paused: waiting for " + nick + ".");
                }
            }
            // Its own server never drops the player of this process: the host, or the one
            // human of a skirmish, who may be reading a dialog.
            if (record.mHeldMs + pendingMs > static_cast<double>(timeoutMs) && !isOwnClient(client))
                drops.emplace_back(client, "the other players waited "
                    + Helper::toString(static_cast<int64_t>(record.mHeldMs + pendingMs)) + " ms for its turns");
        }
    }

    for (const auto& drop : drops)
        dropClient(drop.first, drop.second);
}

// ---- Console --------------------------------------------------------------------------------

void BDServer::executeConsoleCommand(Player* /*player*/, GameMap* gameMap, const std::vector<std::string>& args)
{
    if (args.empty())
    {
        BD_LOG_WRN("Invalid empty console command");
        return;
    }

    GameMap* map = (gameMap != nullptr) ? gameMap : mGameMap;
    Command::Result result = mConsoleInterface->dispatchServerCommand(args, *map);
    if (result == Command::Result::success)
    {
        queueServerNotification(makeChatServer("Console cmd launched: " + args.front()));
        return;
    }

    std::string command;
    for (const std::string& word : args)
        command += " " + word;
    BD_LOG_WRN("Cannot execute console command" + logText(command));
}

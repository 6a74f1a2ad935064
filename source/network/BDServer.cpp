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
#include "utils/MasterServer.h"
#include "utils/ResourceManager.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/TcpListener.hpp>
#include <SFML/System/Clock.hpp>

#include <algorithm>
#include <cctype>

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
    BD_LOG_ERR("player=" + player->getNickname() + ", ServerNotificationType=" + ServerNotification::typeToString(type));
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
//! The count of a peer's lines not logged is logged at most this often (ms); this long
//! without a line of that kind, they are logged in full again.
constexpr int64_t REFUSAL_SUMMARY_MS = 10000;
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

//! How long (ms) the connections an address had closed for the places weigh on it.
constexpr int64_t ADDRESS_HISTORY_MS = 60000;

//! The period of the count of connections not logged (ms).
constexpr int64_t CONNECTION_LOG_PERIOD_MS = 60000;

//! The kinds of lines logged at a bounded rate per peer, as their count lines name them.
const std::string REFUSED_MESSAGES = "refused messages";
const std::string GAME_LINES = "lines about messages";
const std::string NORMAL_LINES = "notes about messages";

std::string capitalised(std::string text)
{
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}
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
    bool registerInMasterServer)
{
    BD_LOG_INF("Asked to launch server with levelFilename=" + levelFilename);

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

    mStartFailure.clear();
    mGameLaunched = false;
    mDisconnectedPlayers.clear();
    mMasterServerGameId.clear();
    mMasterServerTimerMs = 0.0;
    mHostPlayer = nullptr;

    mServerMode = mode;
    mServerState = ServerState::seatConfiguration;
    mPlayerCounter = 0;
    mPeers.clear();
    mAddressHistory.clear();
    mChatAllowances.clear();
    mConnectionLog = ConnectionLog();
    mLevelMessage.reset();
    mLastPeerCheck = PeerClock::time_point();
    if (const ConfigManager* config = ConfigManager::getSingletonPtr())
    {
        mClientAnswerTimeoutMs = config->getClientAnswerTimeout();
        mHandshakeTimeoutMs = config->getHandshakeTimeout();
        mLobbySeatTimeoutMs = config->getLobbySeatTimeout();
    }
    mSenderToDrop = nullptr;

    if (!mGameMap->loadLevel(levelFilename))
    {
        mServerMode = ServerMode::none;
        mServerState = ServerState::stopped;
        BD_LOG_INF("Couldn't start server. The level file can't be loaded: " + levelFilename);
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
    mAddressHistory.clear();
    mChatAllowances.clear();
    summariseConnections(true);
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

bool BDServer::holdsSeat(const Player* player) const
{
    if (player == nullptr)
        return false;
    const std::vector<Seat*>& seats = mGameMap->getSeats();
    return std::any_of(seats.begin(), seats.end(),
        [player](const Seat* seat) { return seat->getId() != 0 && seat->mConfigPlayerId == player->getId(); });
}

namespace
{
//! How a connection stands when the places are full, the worst first: its address weighs
//! more (the connections it holds, and those the server closed for the places of late), it
//! never said a word (still "connected"), it has been longer in its current step. A newcomer
//! stands as its address holding one more, silent, of age 0.
struct Standing
{
    std::size_t mAddressWeight = 0;
    bool mSilent = false;
    int64_t mAgeMs = 0;

    bool isWorseThan(const Standing& other) const
    {
        if (mAddressWeight != other.mAddressWeight)
            return mAddressWeight > other.mAddressWeight;
        if (mSilent != other.mSilent)
            return mSilent;
        return mAgeMs > other.mAgeMs;
    }
};
}

uint32_t BDServer::recentlyClosed(uint32_t address, PeerClock::time_point now) const
{
    auto it = mAddressHistory.find(address);
    if (it == mAddressHistory.end() || millisecondsBetween(it->second.mLast, now) > ADDRESS_HISTORY_MS)
        return 0;
    return it->second.mClosed;
}

void BDServer::noteClosed(uint32_t address, PeerClock::time_point now)
{
    auto it = mAddressHistory.find(address);
    if (it == mAddressHistory.end())
    {
        if (mAddressHistory.size() >= MAX_ADDRESS_HISTORY)
        {
            auto oldest = std::min_element(mAddressHistory.begin(), mAddressHistory.end(),
                [](const auto& a, const auto& b) { return a.second.mLast < b.second.mLast; });
            mAddressHistory.erase(oldest);
        }
        it = mAddressHistory.emplace(address, AddressHistory()).first;
    }
    AddressHistory& history = it->second;
    if (millisecondsBetween(history.mLast, now) > ADDRESS_HISTORY_MS)
        history.mClosed = 0;
    // Saturates: it only orders the addresses.
    if (history.mClosed < 1000000)
        ++history.mClosed;
    history.mLast = now;
}

std::string BDServer::admitNewcomer(BDSocketClient* newcomer, std::string& logReason)
{
    // The program's own client is never turned away, nor counted against the others.
    if (isOwnClient(newcomer))
        return std::string();

    const uint32_t address = peerRecord(newcomer).mAddress;
    std::vector<BDSocketClient*> counted;
    std::size_t beforeLobby = 0;
    std::size_t fromAddress = 0;
    for (BDSocketClient* other : mClients)
    {
        if (other == newcomer || isOwnClient(other))
            continue;
        counted.push_back(other);
        if (isBeforeLobby(other))
            ++beforeLobby;
        if (peerRecord(other).mAddress == address)
            ++fromAddress;
    }
    const PeerClock::time_point now = PeerClock::now();
    if (fromAddress >= MAX_CONNECTIONS_PER_ADDRESS)
    {
        noteClosed(address, now);
        logReason = Helper::toString(static_cast<uint64_t>(fromAddress)) + " connections of that address are open";
        return TOO_MANY_CONNECTIONS_TEXT;
    }

    // The places on the way to the lobby, and those of the whole lobby (a seat for each
    // player, and as many on the way).
    const bool wayFull = beforeLobby >= MAX_CONNECTIONS_IN_HANDSHAKE;
    const bool lobbyFull = counted.size() >= getMaxPlayerConnections() + MAX_CONNECTIONS_IN_HANDSHAKE;
    if (!wayFull && !lobbyFull)
        return std::string();

    // Full: the newcomer takes the place of the connection that stands worst, when that one
    // stands worse than the newcomer would. A lobby member without a seat frees a place of the
    // lobby, not one on the way; the host is never given up so.
    BDSocketClient* victim = nullptr;
    Standing worst;
    for (BDSocketClient* other : counted)
    {
        const bool candidate = isBeforeLobby(other)
            || (!wayFull && isSeatlessLobbyMember(other) && other->getPlayer() != mHostPlayer);
        if (!candidate)
            continue;
        const PeerRecord& record = peerRecord(other);
        Standing standing;
        standing.mAddressWeight = recentlyClosed(record.mAddress, now)
            + static_cast<std::size_t>(std::count_if(counted.begin(), counted.end(),
                [this, &record](BDSocketClient* c) { return peerRecord(c).mAddress == record.mAddress; }));
        standing.mSilent = other->getState() == STATE_CONNECTED;
        standing.mAgeMs = millisecondsBetween(record.mStepSince, now);
        if (victim == nullptr || standing.isWorseThan(worst))
        {
            victim = other;
            worst = standing;
        }
    }
    Standing arriving;
    arriving.mAddressWeight = recentlyClosed(address, now) + fromAddress + 1;
    arriving.mSilent = true;
    if (victim == nullptr || !worst.isWorseThan(arriving))
    {
        logReason = Helper::toString(static_cast<uint64_t>(counted.size())) + " connections are open, "
            + Helper::toString(static_cast<uint64_t>(beforeLobby)) + " of them on their way to the lobby";
        return GAME_FULL_TEXT;
    }
    noteClosed(peerRecord(victim).mAddress, now);
    tellAndDrop(victim, GAME_FULL_TEXT,
        "its place went to a newcomer (its address weighs " + Helper::toString(static_cast<uint64_t>(
            worst.mAddressWeight)) + (worst.mSilent ? ", it never spoke" : "") + ")");
    return std::string();
}

BDSocketClient* BDServer::handleNewConnection(sf::TcpListener& listener)
{
    BDSocketClient* client = new BDSocketClient();
    client->getSocket().setBlocking(false);
    sf::Socket::Status status = listener.accept(client->getSocket());
    if (status != sf::Socket::Done)
    {
        // Not ready: the peer gave up between the wait and the accept.
        if (status != sf::Socket::NotReady)
            BD_LOG_ERR("Error while listening to socket status=" + Helper::toString(static_cast<int32_t>(status)));
        delete client;
        return nullptr;
    }
    // Its send queue and ends now: a refusal is told before the close, and the program's
    // own client is known by its ends.
    prepareAcceptedClient(*client);

    const sf::TcpSocket& socket = client->getSocket();
    const uint32_t address = socket.getRemoteAddress().toInteger();
    const std::string from = socket.getRemoteAddress().toString() + ":"
        + Helper::toString(static_cast<int32_t>(socket.getRemotePort()));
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
            PeerRecord& record = mPeers[client] = PeerRecord();
            record.mAddress = address;
            told = admitNewcomer(client, refusal);
            if (!told.empty())
            {
                mPeers.erase(client);
                break;
            }
            client->setState(STATE_CONNECTED);
            record.mQuiet = !admitConnection(false);
            if (!record.mQuiet)
                BD_LOG_INF("New client connected.");
            return client;
        }
        case ServerState::inGame:
            told = GAME_STARTED_TEXT;
            if (admitConnection(true))
                BD_LOG_WRN("Received a reconnexion from a client while in game state");
            break;
        default:
            BD_LOG_ERR("Unexpected server state=" + stateToString(mServerState));
            break;
    }
    if (!refusal.empty() && admitConnection(true))
        BD_LOG_WRN("Refused a connection from " + from + ": " + refusal);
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
    // Whatever removes a lobby player, the others learn it and the host passes on.
    if (mServerState == ServerState::seatConfiguration && clientSocket->getState() == STATE_READY)
        lobbyLeave(clientSocket);

    Player* player = clientSocket->getPlayer();
    const std::string& state = clientSocket->getState();
    bool hasNick = (player != nullptr && !player->getNickname().empty());
    if (hasNick)
        BD_LOG_INF("Client (" + player->getNickname() + ") disconnected state=" + state);
    else
        BD_LOG_INF("Client disconnected state=" + state);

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

    auto record = mPeers.find(clientSocket);
    if (record != mPeers.end())
    {
        logUnlogged(record->second.mRefusals, REFUSED_MESSAGES, clientSocket);
        logUnlogged(record->second.mGameLines, GAME_LINES, clientSocket);
        logUnlogged(record->second.mNormalLines, NORMAL_LINES, clientSocket);
        mPeers.erase(record);
    }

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
    const std::string stateBefore = clientSocket->getState();
    const bool joinedBefore = record.mJoinedLobby;
    mCurrentRefused = false;
    bool keep = false;
    {
        PeerScope handling(*this, clientSocket, true);
        keep = handleClientMessage(clientSocket, packetReceived);
    }
    // Each step of the hand-shake has its own time.
    if (clientSocket->getState() != stateBefore || record.mJoinedLobby != joinedBefore)
        record.mStepSince = PeerClock::now();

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
            + ", received=" + version);
        return false;
    }

    BD_LOG_INF("Level sent to client: " + mGameMap->getLevelName());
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

    // A name no player would choose, or one that another player has, is refused with the
    // reason, and the connection closes: it never holds a place. The name itself is not
    // logged (it may hold line breaks).
    std::string nickname;
    std::string problem = nicknameProblem(clientNick, &nickname);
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
    // A name that shows as a blank, or as another name, is no name: spaces, zero-width and
    // format characters. At its ends they are dropped, unseen as they are.
    if (!Helper::hasVisibleCharacter(nickname))
        return "it has no visible character";
    const std::string trimmed = Helper::trimBlanks(nickname);
    if (Helper::countUtf8Characters(trimmed) > MAX_NICKNAME_CHARACTERS)
        return "it has more than " + Helper::toString(static_cast<uint64_t>(MAX_NICKNAME_CHARACTERS)) + " letters";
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
//! out, every kind of space a blank, ASCII letters in lower case.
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
        {
            for (std::size_t k = i; k < i + length; ++k)
                look += static_cast<char>(std::tolower(static_cast<unsigned char>(nickname[k])));
        }
        i += length;
    }
    return look;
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
        logRefusal(LogLevel::warning, "Lobby join refused: " + player->getNickname()
            + (record.mJoinedLobby ? " is already in the lobby" : " came after the game started"));
        return true;
    }
    record.mJoinedLobby = true;
    record.mSeatlessSince = PeerClock::now();

    if (mHostPlayer == nullptr)
    {
        mHostPlayer = player;
        BD_LOG_INF("New player host: " + player->getNickname());
        ServerNotification change(ServerNotificationType::playerConfigChange, player);
        clientSocket->send(change.mPacket);
    }
    BD_LOG_INF("New player: " + player->getNickname());

    // The newcomer learns every player; the others learn the newcomer.
    std::vector<Player*> present;
    for (BDSocketClient* client : mClients)
    {
        if (client->getPlayer() != nullptr)
            present.push_back(client->getPlayer());
    }
    ServerNotification all(ServerNotificationType::addPlayers, player);
    all.mPacket << static_cast<uint32_t>(present.size());
    for (Player* p : present)
        all.mPacket << p->getNickname() << p->getId();
    clientSocket->send(all.mPacket);

    ServerNotification newcomer(ServerNotificationType::addPlayers, nullptr);
    newcomer.mPacket << static_cast<uint32_t>(1) << player->getNickname() << player->getId();
    for (BDSocketClient* client : mClients)
    {
        if (client != clientSocket)
            client->send(newcomer.mPacket);
    }

    Seat* freeSeat = nullptr;
    for (const char* type : {"Human", "Choice"})
    {
        for (Seat* seat : mGameMap->getSeats())
        {
            if (seat->getId() != 0 && seat->getPlayerType() == type && seat->mConfigPlayerId == -1)
            {
                freeSeat = seat;
                break;
            }
        }
        if (freeSeat != nullptr)
            break;
    }
    if (freeSeat != nullptr)
    {
        BD_LOG_INF("Player: " + player->getNickname() + " on seat " + Helper::toString(freeSeat->getId()));
        freeSeat->mConfigPlayerId = player->getId();
    }

    sendSeatConfiguration();
    return true;
}

void BDServer::handleSeatConfigurationRefresh(BDPacket& packetReceived)
{
    // The first seat that each lobby member but the host holds before the host's choice.
    std::vector<std::pair<BDSocketClient*, const Seat*>> seated;
    for (BDSocketClient* client : mClients)
    {
        if (!isLobbyMember(client) || client->getPlayer() == nullptr || client->getPlayer() == mHostPlayer)
            continue;
        const int32_t playerId = client->getPlayer()->getId();
        for (const Seat* seat : mGameMap->getSeats())
        {
            if (seat->getId() != 0 && seat->mConfigPlayerId == playerId)
            {
                seated.emplace_back(client, seat);
                break;
            }
        }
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

    sendSeatConfiguration();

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
    BD_LOG_INF("Player " + member->getPlayer()->getNickname() + " has no seat now: the host's table took seat "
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
    if (!record.mSeatLines.take(SEAT_LINES_PER_SECOND, SEAT_LINE_BURST))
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

void BDServer::sendSeatConfiguration()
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
    sendPacketToPlayer(nullptr, packet);
}

void BDServer::lobbyLeave(BDSocketClient* clientSocket)
{
    Player* player = clientSocket->getPlayer();
    if (player == nullptr)
        return;

    BD_LOG_INF("Disconnected player: " + player->getNickname());
    ServerNotification removal(ServerNotificationType::removePlayers, nullptr);
    removal.mPacket << static_cast<uint32_t>(1) << player->getId();
    for (BDSocketClient* client : mClients)
    {
        if (client != clientSocket)
            client->send(removal.mPacket);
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

    if (mHostPlayer == nullptr && candidate != nullptr && candidate != clientSocket)
    {
        mHostPlayer = candidate->getPlayer();
        ServerNotification change(ServerNotificationType::playerConfigChange, mHostPlayer);
        candidate->send(change.mPacket);
        BD_LOG_INF("Changing game host to " + mHostPlayer->getNickname());
    }
}

bool BDServer::admitSeatConfiguration(BDSocketClient* clientSocket, ClientNotificationType type)
{
    const bool start = (type == ClientNotificationType::seatConfigurationSet);
    const std::string what = start ? "Game start refused: " : "Seat configuration refused: ";
    Player* player = clientSocket->getPlayer();
    std::string logText;
    std::string answer;
    LogLevel level = LogLevel::warning;
    if (player == nullptr || clientSocket->getState() != STATE_READY)
    {
        logText = what + peerName(clientSocket) + " is not a player of this game";
        answer = what + "you are not a player of this game";
    }
    else if (start && player == mHostPlayer && mServerState == ServerState::inGame)
    {
        // The host's start after the game started (Start clicked twice, or again while the
        // first was on its way) is a harmless repeat: noted at the bounded rate of refusals,
        // not answered.
        logRefusal(LogLevel::normal,
            "Game start repeated by the host " + player->getNickname() + ": the game has already started",
            Refusal::declined);
        return false;
    }
    else if (mServerState != ServerState::seatConfiguration)
    {
        level = LogLevel::critical;
        logText = "Wrong server state=" + stateToString(mServerState);
        answer = what + "the game has already started";
    }
    else if (player != mHostPlayer)
    {
        logText = what + player->getNickname() + " is not the host";
        answer = what + (start ? "only the host may start the game" : "only the host may configure the seats");
    }
    else
    {
        return true;
    }

    logRefusal(level, logText);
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
                // The players of the game are few: whatever they do is logged at their own
                // bounded rate, even when they came while connections poured in.
                peerRecord(client).mQuiet = false;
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
        BD_LOG_INF("Rejecting player id=" + Helper::toString(player->getId()) + ", nick=" + player->getNickname());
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
        tellAndDrop(client, std::string(), "the game started without a seat for it");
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
    // The editor's one user is logged whatever came before it.
    peerRecord(clientSocket).mQuiet = false;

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
    const Player* player = client->getPlayer();
    if (player != nullptr && !player->getNickname().empty())
        return player->getNickname();
    const sf::TcpSocket& socket = client->getSocket();
    if (socket.getRemoteAddress() == sf::IpAddress::None)
        return "a client";
    return socket.getRemoteAddress().toString() + ":" + Helper::toString(static_cast<int32_t>(socket.getRemotePort()));
}

BDServer::PeerRecord& BDServer::peerRecord(BDSocketClient* client)
{
    return mPeers[client];
}

bool BDServer::logsInFull(const LineRate& rate, PeerClock::time_point now)
{
    return rate.mLogged < rate.mInFull || millisecondsBetween(rate.mLast, now) >= REFUSAL_SUMMARY_MS;
}

void BDServer::logRefusal(LogLevel level, const std::string& text, Refusal kind)
{
    if (mCurrentPeer == nullptr)
    {
        BD_LOG(level, text);
        return;
    }

    // Counted here, not by the gate of the game's own lines.
    ScopedLogGate ungated(nullptr);
    mCurrentRefused = true;
    PeerRecord& record = peerRecord(mCurrentPeer);
    if (kind == Refusal::forbidden)
        ++record.mForbiddenInARow;
    if (record.mQuiet)
    {
        ++mConnectionLog.mLines;
        return;
    }
    if (admitLine(record.mRefusals, REFUSED_MESSAGES))
    {
        BD_LOG(level, text);
        noteLineWritten(record.mRefusals, REFUSED_MESSAGES);
    }
}

double BDServer::Allowance::leftAt(PeerClock::time_point now, double perSecond, double burst) const
{
    const double seconds = std::chrono::duration<double>(now - mCountedAt).count();
    return std::min(burst, mLeft + seconds * perSecond);
}

bool BDServer::Allowance::take(double perSecond, double burst)
{
    const PeerClock::time_point now = PeerClock::now();
    mLeft = leftAt(now, perSecond, burst);
    mCountedAt = now;
    if (mLeft < 1.0)
        return false;
    mLeft -= 1.0;
    return true;
}

bool BDServer::Allowance::isFull(double perSecond, double burst) const
{
    return leftAt(PeerClock::now(), perSecond, burst) >= burst;
}

bool BDServer::admitLine(LineRate& rate, const std::string& what)
{
    const PeerClock::time_point now = PeerClock::now();
    if (!logsInFull(rate, now))
    {
        rate.mLast = now;
        ++rate.mUnlogged;
        if (millisecondsBetween(rate.mLastSummary, now) >= REFUSAL_SUMMARY_MS)
        {
            logUnlogged(rate, what, mCurrentPeer);
            rate.mLastSummary = now;
        }
        return false;
    }

    // A quiet spell ends the previous burst.
    if (rate.mLogged >= rate.mInFull)
    {
        rate.mLogged = 0;
        logUnlogged(rate, what, mCurrentPeer);
    }
    rate.mLast = now;
    return true;
}

void BDServer::logUnlogged(LineRate& rate, const std::string& what, BDSocketClient* peer)
{
    if (rate.mUnlogged > 0)
        BD_LOG_WRN(capitalised(what) + " from " + peerName(peer) + ": " + Helper::toString(rate.mUnlogged)
            + " more, not logged");
    rate.mUnlogged = 0;
}

void BDServer::noteLineWritten(LineRate& rate, const std::string& what)
{
    if (++rate.mLogged == rate.mInFull)
    {
        BD_LOG_WRN("Further " + what + " from " + peerName(mCurrentPeer) + " are counted, not logged");
        rate.mLastSummary = PeerClock::now();
    }
}

bool BDServer::PeerLogGate::admit(int32_t level)
{
    // Traces are off by default: whoever turns them on asks for every one.
    if (mServer.mCurrentPeer == nullptr || level < static_cast<int32_t>(LogLevel::normal))
        return true;
    auto record = mServer.mPeers.find(mServer.mCurrentPeer);
    if (record == mServer.mPeers.end())
        return true;
    if (record->second.mQuiet)
    {
        ++mServer.mConnectionLog.mLines;
        return false;
    }
    // The lines of its connection's life (accepted, dropped, gone) are few.
    if (!mServer.mHandlingMessage)
        return true;
    // NORMAL lines (a join, a slap, a spell) have a larger budget than the others.
    const bool normal = level < static_cast<int32_t>(LogLevel::warning);
    LineRate& rate = normal ? record->second.mNormalLines : record->second.mGameLines;
    const std::string& what = normal ? NORMAL_LINES : GAME_LINES;
    if (!mServer.admitLine(rate, what))
        return false;
    // Counted before the line itself is written (the gate is asked first).
    mServer.noteLineWritten(rate, what);
    return true;
}

BDServer::PeerScope::PeerScope(BDServer& server, BDSocketClient* peer, bool handlingMessage) :
    mServer(server),
    mPreviousPeer(server.mCurrentPeer),
    mPreviousHandling(server.mHandlingMessage),
    mGate(&server.mPeerLogGate)
{
    server.mCurrentPeer = peer;
    server.mHandlingMessage = handlingMessage;
}

BDServer::PeerScope::~PeerScope()
{
    mServer.mCurrentPeer = mPreviousPeer;
    mServer.mHandlingMessage = mPreviousHandling;
}

bool BDServer::admitConnection(bool refused)
{
    summariseConnections(false);
    if (mConnectionLog.mLogged < CONNECTIONS_LOGGED_PER_MINUTE)
    {
        ++mConnectionLog.mLogged;
        return true;
    }
    if (refused)
        ++mConnectionLog.mRefused;
    else
        ++mConnectionLog.mQuiet;
    return false;
}

void BDServer::summariseConnections(bool force)
{
    const PeerClock::time_point now = PeerClock::now();
    if (!force && millisecondsBetween(mConnectionLog.mSince, now) < CONNECTION_LOG_PERIOD_MS)
        return;
    // The count lines are no peer's own.
    ScopedLogGate ungated(nullptr);
    if (mConnectionLog.mRefused > 0)
        BD_LOG_WRN(Helper::toString(mConnectionLog.mRefused) + " more connections refused in the last minute");
    if (mConnectionLog.mQuiet > 0 || mConnectionLog.mLines > 0)
        BD_LOG_INF("Connections not logged in the last minute: " + Helper::toString(mConnectionLog.mQuiet)
            + " more accepted, " + Helper::toString(mConnectionLog.mLines) + " lines about them held back");
    mConnectionLog = ConnectionLog();
    mConnectionLog.mSince = now;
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

    summariseConnections(false);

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
            if (holdsSeat(client->getPlayer()) || client->getPlayer() == mHostPlayer || isOwnClient(client))
                record.mSeatlessSince = now;
            else if (millisecondsBetween(record.mSeatlessSince, now) > seatMs)
                seatless.push_back(client);
        }
        for (BDSocketClient* client : seatless)
            tellAndDrop(client, NO_SEAT_IN_TIME_TEXT, "no seat within " + Helper::toString(seatMs) + " ms in the lobby");
    }

    // Each step of a connection's way to the lobby (hello, levelOK, its nickname, its join)
    // has this long: a connection parked on the way holds no place for long. This program's
    // own client may take longer (the largest level takes a while to load).
    const int64_t handshakeMs = static_cast<int64_t>(mHandshakeTimeoutMs);
    for (BDSocketClient* client : mClients)
    {
        if (isBeforeLobby(client) && millisecondsBetween(peerRecord(client).mStepSince, now) > handshakeMs
            && !isOwnClient(client))
        {
            noteClosed(peerRecord(client).mAddress, now);
            drops.emplace_back(client, "no hand-shake step within " + Helper::toString(handshakeMs) + " ms");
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
                    BD_LOG_INF("Turn " + Helper::toString(turn) + " no longer waits for " + nick);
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
                    BD_LOG_INF("Turn " + Helper::toString(turn) + " waits for " + nick);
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

    std::string text = "Cannot execute console command";
    for (const std::string& word : args)
        text += " " + word;
    BD_LOG_WRN(text);
}

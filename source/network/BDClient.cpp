/*
 * Runs the client's end of one session with a server, or with a replay file played in its place.
 * Each message goes through processMessage, which picks the map and catches exceptions, then
 * handleMessage, which refuses what comes out of the session's order and passes the rest by its
 * group to a handler that changes the map, the screens or the sounds. Flags such as
 * mLevelReceived, mNickAsked and mPlayersAccepted hold how far the session has come; connect and
 * replay clear them, and handlers set them. Screens' requests wait in mClientNotificationQueue
 * until sendClientNotifications, while sendNow answers at once. Once loseServer sets mServerLost,
 * later messages and sends do nothing until the next connect, replay or disconnect.
 */
#include "network/BDClient.h"

#include "BDApplication.h"
#include "camera/CullingManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/EntityLoading.h"
#include "entities/GameEntity.h"
#include "entities/GameEntityType.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "entities/TileVisual.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "modes/AbstractApplicationMode.h"
#include "modes/EditorMode.h"
#include "modes/GameEditorModeBase.h"
#include "modes/GameMode.h"
#include "modes/LaunchMenu.h"
#include "modes/MenuModeConfigureSeats.h"
#include "modes/ModeManager.h"
#include "network/BDServer.h"
#include "render/BDFrameListener.h"
#include "network/ChatMessage.h"
#include "network/ClientNotification.h"
#include "network/EventMessage.h"
#include "network/PeerLogGate.h"
#include "network/ServerMessageBounds.h"
#include "network/ServerNotification.h"
#include "platform/Platform.h"
#include "render/RenderManager.h"
#include "sound/MusicPlayer.h"
#include "sound/SoundEffectsManager.h"
#include "spells/SpellType.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"
#include "traps/TrapType.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreColourValue.h>

#include <algorithm>
#include <cmath>

namespace
{
//! One field of a server message; a failed read logs the field's text (the packet stays failed,
//! so the fields after it log too).
template <typename T>
bool readField(BDPacket& packet, T& value, const char* text)
{
    // Many callers ignore the result: they give their variable a starting value beforehand, log
    // through this call and go on, and the failed packet then ends their list loops. A caller that
    // must not act on a half-read message has to test the result or the packet itself.
    if (!(packet >> value))
    {
        BD_LOG_ERR(text);
        return false;
    }
    return true;
}

// Shortens the log lines below. Enums without an overload of their own, such as the server mode,
// are cast to int32_t by the caller.
std::string str(int32_t value)
{
    return Helper::toString(value);
}

// Entity types appear in the log as their number, since the value may come straight from the
// packet and need not match a type the game knows.
std::string str(GameEntityType type)
{
    return Helper::toString(static_cast<int32_t>(type));
}

// A list is read until its count or until the packet runs out, so a count announced
// by the peer never makes the loop outlive the data.
bool stillReading(const BDPacket& packet, uint32_t index, uint32_t count)
{
    // With a count of 4000000000 and data for three items, a loop body runs for 0, 1 and 2, then
    // once more for 3, where its read fails; the next test sees the failed packet and stops. So a
    // body has to check its own read before it uses the values: the test here comes too early to
    // do it.
    return index < count && static_cast<bool>(packet);
}

// The part of the client a server message is for. The dispatch (handleMessage) and the checks
// of the game's order (orderBreach, isForThePlayer) both go by this one table, so that a type
// cannot be in the one and missing from the other.
enum class MessageGroup
{
    single,        // a handler of its own (the way in, turns, classes, chat), or unknown
    lobby,         // the seat lobby's players and seats
    player,        // the window's player in a game: its seat's values, skills, events, fights
    screenText,    // a text the screens show
    sound,
    objects,       // the level's objects
    tiles,         // the level's tiles
    editorObjects, // the editor's copy of the level's objects
    editorTiles,   // the editor's copy of tiles, and what is revealed of the map
};

// A type that is not listed falls to single, and if handleMessage has no case for it there either,
// it ends as an unknown command in the log. A new message type therefore needs a line here before
// its handler is ever called, and the group chosen also decides which order rules of orderBreach
// apply to it.
MessageGroup messageGroup(ServerNotificationType type)
{
    switch (type)
    {
        case ServerNotificationType::addPlayers:
        case ServerNotificationType::removePlayers:
        case ServerNotificationType::clientRejected:
        case ServerNotificationType::seatConfigurationRefresh:
        case ServerNotificationType::playerConfigChange:
            return MessageGroup::lobby;

        case ServerNotificationType::playerFighting:
        case ServerNotificationType::playerNoMoreFighting:
        case ServerNotificationType::refreshPlayerSeat:
        case ServerNotificationType::skillTree:
        case ServerNotificationType::skillsDone:
        case ServerNotificationType::setPlayerSettings:
        case ServerNotificationType::setSpellCooldown:
        case ServerNotificationType::playerEvents:
            return MessageGroup::player;
        // Kept apart from the player group although handlePlayerMessage serves both: handleMessage
        // drops the player group while mPlayer is null, and a text for the screen must still get
        // through then.
        case ServerNotificationType::displayText:
            return MessageGroup::screenText;

        case ServerNotificationType::playSpatialSound:
        case ServerNotificationType::playRelativeSound:
            return MessageGroup::sound;

        case ServerNotificationType::animatedObjectSetWalkPath:
        case ServerNotificationType::setObjectAnimationState:
        case ServerNotificationType::entityPickedUp:
        case ServerNotificationType::entityDropped:
        case ServerNotificationType::entityTeleported:
        case ServerNotificationType::entitySlapped:
        case ServerNotificationType::addEntity:
        case ServerNotificationType::removeEntity:
        case ServerNotificationType::entitiesRefresh:
        case ServerNotificationType::orientEntity:
        case ServerNotificationType::setEntityOpacity:
        case ServerNotificationType::notifyCreatureInfo:
        case ServerNotificationType::refreshCreatureVisDebug:
        case ServerNotificationType::carryEntity:
        case ServerNotificationType::releaseCarriedEntity:
            return MessageGroup::objects;

        case ServerNotificationType::notifyTileInfo:
        case ServerNotificationType::restoreEverVisitedTiles:
        case ServerNotificationType::refreshSeatVisDebug:
        case ServerNotificationType::markTiles:
        case ServerNotificationType::refreshTiles:
        case ServerNotificationType::refreshVisibleTiles:
            return MessageGroup::tiles;

        // Apart from the other editor messages only for the sake of orderBreach, which names
        // objects in one case and tiles in the other when the level has not come. Both groups go
        // to handleEditorMessage.
        case ServerNotificationType::pingCreateAllEntities:
            return MessageGroup::editorObjects;
        case ServerNotificationType::pingCreateDraggableTileContainer:
        case ServerNotificationType::pingDeleteDraggableTileContainer:
        case ServerNotificationType::pingEditorAskSetRoundedPositionDraggableTileContainer:
        case ServerNotificationType::revealTiles:
        case ServerNotificationType::revealTraps:
            return MessageGroup::editorTiles;

        default:
            return MessageGroup::single;
    }
}
}

// This text and the next are the fallbacks of handleServerDisconnect, used when the server closed
// without a reason that was kept in mServerRefusal. mLevelReceived decides between them: without a
// level there was only a connection, with one there was a game.
const std::string BDClient::ServerClosedConnectionText = "The server closed the connection.";
const std::string BDClient::ServerClosedGameText = "The server closed the game.";
const std::string BDClient::NoDescriptorText
    = "The server could not take the connection: the program has no file descriptor left.";
const std::string BDClient::ServerOverflowText
    = "You left the server: it sent more than the game can hold.";
const std::string BDClient::ServerDeafText = "You left the server: it read too little of what the game sent.";
// From here on the texts are ends of sentences: leaveOutOfOrder hands them to outOfOrderText,
// which puts the beginning before them. That is why they start in lower case, unlike the texts
// above, which are shown as they stand.
const std::string BDClient::SecondStartText = "the game was started a second time.";
const std::string BDClient::NicknameInGameText = "it asked for a nickname during the game.";
const std::string BDClient::NotAppliedText = "the game could not apply what it sent.";
const std::string BDClient::UnusableNumberText = "it sent a number the game cannot use.";
const std::string BDClient::SecondLevelText = "it sent a second level.";
const std::string BDClient::NicknameBeforeLevelText = "it asked for a nickname before sending its level.";
const std::string BDClient::StartBeforeLevelText = "it started the game before sending its level.";
const std::string BDClient::AcceptedBeforeLevelText = "it accepted the players before sending its level.";
const std::string BDClient::NicknameTwiceText = "it asked for a nickname a second time.";
const std::string BDClient::AcceptedTwiceText = "it accepted the players a second time.";
const std::string BDClient::AcceptedInGameText = "it accepted the players during the game.";
const std::string BDClient::LevelTakenText = "it took its level away.";
const std::string BDClient::ObjectsBeforeLevelText = "it sent an object before sending its level.";
const std::string BDClient::TilesBeforeLevelText = "it sent tiles before sending its level.";
const std::string BDClient::EditorNotOwnText = "it asked for the map editor, which opens only levels you open yourself.";

// For SecondLevelText this gives "You left the server: it sent a second level." on a socket and
// "The replay ends here: it sent a second level." in a replay, so what must be a clause that fits
// after both beginnings.
std::string BDClient::outOfOrderText(bool replay, const std::string& what)
{
    return (replay ? "The replay ends here: " : "You left the server: ") + what;
}

// Another ending for outOfOrderText. The numbers are those read from the message, whatever they
// are: a level of 0 by 40 reads "its level is 0 x 40 tiles, a size the game cannot open."
std::string BDClient::refusedSizeText(int32_t sizeX, int32_t sizeY)
{
    return "its level is " + Helper::toString(sizeX) + " x " + Helper::toString(sizeY)
        + " tiles, a size the game cannot open.";
}

// Also an ending for outOfOrderText. It takes plain numbers rather than the seat, so the text no
// longer depends on the seat once it is made; handleLoadLevel deletes the seat right after.
std::string BDClient::seatOffMapText(int32_t seatId, int32_t x, int32_t y, int32_t sizeX, int32_t sizeY)
{
    return "its seat " + Helper::toString(seatId) + " starts at " + Helper::toString(x) + ", " + Helper::toString(y)
        + ", off its " + Helper::toString(sizeX) + " x " + Helper::toString(sizeY) + " map.";
}

namespace
{
// Rounds up, so that a short bound never reads as 0 s: 1 ms gives 1000 / 1000 = 1, 1000 ms gives
// 1999 / 1000 = 1 and 1500 ms gives 2499 / 1000 = 2. The sum is made in 64 bits because adding 999
// to a bound near the top of int32_t would overflow.
std::string wholeSeconds(int32_t boundMs)
{
    return Helper::toString((static_cast<int64_t>(boundMs) + 999) / 1000);
}
}

// For the wait in which no level came. The bound passed in is the one that ran out, which is the
// level's own bound or the one for the whole way in.
std::string BDClient::noAnswerText(int32_t boundMs)
{
    return "The server did not answer within " + wholeSeconds(boundMs) + " s.";
}

// For a server that did send its level but then brought the player neither to the seat lobby nor
// into a game before the bound ran out.
std::string BDClient::notLetInText(int32_t boundMs)
{
    return "The server sent its level but did not let you in within " + wholeSeconds(boundMs) + " s.";
}

// mSetGameMap and mModeManager start null, which makes getGameMap and getModeManager ask the frame
// listener; set, they take its place.
BDClient::BDClient() :
    mServerLost(false),
    mLevelReceived(false),
    mServerMode(ServerMode::none),
    mSetGameMap(nullptr),
    mGameMap(nullptr),
    mModeManager(nullptr),
    mEditorContainer(nullptr)
{
    // Made once for the life of the client. A new session resets it rather than replacing it, and
    // the methods here use it without a null test.
    mServerLogGate = std::make_unique<PeerLogGate>();
}

BDClient::~BDClient()
{
    // The queue owns its notifications as raw pointers, so whatever was never sent has to be
    // deleted by hand, here as in disconnect and sendClientNotifications.
    for (ClientNotification* notification : mClientNotificationQueue)
        delete notification;
    mClientNotificationQueue.clear();
    deleteEditorContainer();
}

std::string BDClient::helloVersionText()
{
    return "Barrowdeep V " + BDApplication::version;
}

// ---------------------------------------------------------------------------------------
// Connection and request queue

bool BDClient::connect(const std::string& host, int32_t port, int32_t timeout, const std::string& replayFilePath)
{
    // A session has to be ended by disconnect before another can begin. Returning here leaves the
    // running one as it is, with its flags and its queue.
    if (isConnected())
    {
        BD_LOG_INF("Couldn't try to connect: The client is already connected");
        return false;
    }
    // The flags below are cleared only after the socket is connected, so an attempt that fails
    // leaves what the last session left, such as the refusal text and the leave note.
    if (!BDSocketClient::connect(host, port, timeout, replayFilePath))
        return false;
    // Lines held back about the last server are summed up before the gate is reset for the new
    // one; the other way round their sum would be asked for after the reset.
    summariseHeldLines(true);
    mServerLogGate->reset();
    mServerLost = false;
    mLevelReceived = false;
    mNickAsked = false;
    mPlayersAccepted = false;
    // Cleared on each connect, so the mark of the program's own server has to be set after this
    // method returns. Without it handlePickNick and handleStartGameMode refuse the map editor.
    mOwnServer = false;
    mIgnoredLogged = false;
    mNickAnswerAwaited = false;
    mServerRefusal.clear();
    // The returned note is dropped on purpose: the call empties the stored one whatever mode it is
    // given, so that no screen shows why an earlier server was left.
    takeLeaveNote(-1);
    mServerMode = ServerMode::none;
    // A bound of 0 means no bound: checkAnswerBound tests both for being above 0. Like mOwnServer
    // they are cleared here, so a caller that wants a limit sets it after the connection is made.
    mAnswerBoundMs = 0;
    mLevelBoundMs = 0;
    // The moment both bounds count from. It is not moved when the level arrives, so the time spent
    // on the level is part of the time allowed for the whole way in.
    mConnectedAt = std::chrono::steady_clock::now();
    mLetIn = false;
    // What the socket cannot take at once waits here: a server that reads nothing never holds
    // the window in a send.
    enableSendQueue(SEND_QUEUE_BYTES);

    // The hello goes by sendNow, ahead of anything that waits in the notification queue, because
    // the server answers it with the level and the rest of the session builds on that.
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
    // The same clean start as in connect, but made before the file is opened, so a replay that
    // fails to open leaves the flags cleared too. No hello is sent, and mConnectedAt is left
    // alone, since checkAnswerBound acts on sockets only.
    summariseHeldLines(true);
    mServerLogGate->reset();
    mServerLost = false;
    mLevelReceived = false;
    mNickAsked = false;
    mPlayersAccepted = false;
    mOwnServer = false;
    mIgnoredLogged = false;
    mNickAnswerAwaited = false;
    mServerRefusal.clear();
    mServerMode = ServerMode::none;
    mAnswerBoundMs = 0;
    mLevelBoundMs = 0;
    mLetIn = false;
    return BDSocketClient::replay(replayFilePath);
}

// Ends a session from the client's side and makes the object ready for the next. The leave note is
// not touched here: leaveServer writes it before calling this, for the screen that comes next.
void BDClient::disconnect(bool keepReplay)
{
    summariseHeldLines(true);
    BDSocketClient::disconnect(keepReplay);
    // Clearing the flag lets messages and sends through again. It was set by loseServer, and until
    // this call, a connect or a replay the client stays deaf and mute.
    mServerLost = false;
    // The local player belongs to the client map, which the screens empty after a game.
    mPlayer = nullptr;
    // Requests meant for this server must not reach the next one, so they are deleted unsent.
    for (ClientNotification* notification : mClientNotificationQueue)
        delete notification;
    mClientNotificationQueue.clear();
}

// Leaves in one of two ways. Outside the seat lobby the connection is closed by loseServer and the
// current screen stays and shows the reason. In the seat lobby the window goes back to the screen
// before it, and the reason travels there in mLeaveNote.
void BDClient::leaveServer(const std::string& reason)
{
    if (!isConnected())
        return;
    if (getCurrentModeType() != MODE_CONFIGURE_SEATS)
    {
        // Lost already means reported already: a second call would show the player another text
        // for the same end.
        if (!mServerLost)
            loseServer(reason);
        return;
    }
    BD_LOG_WRN("Left the server: " + logText(reason));
    // The note is filled in before anything is closed or switched, while the map with the nickname
    // and the list of earlier modes still stand as they were in the lobby. mLeaveNoteMode names
    // the only screen that will be given it.
    const GameMap* gameMap = getGameMap();
    mLeaveNote.mReason = reason;
    mLeaveNote.mNickname = gameMap != nullptr ? gameMap->getLocalPlayerNick() : std::string();
    mLeaveNoteMode = getPreviousModeType();
    // The seat lobby's way back.
    if (MenuModeConfigureSeats* lobby = getSeatLobby())
    {
        lobby->goBack();
        return;
    }
    // Reached only when the mode is the seat lobby but getSeatLobby finds no such screen object.
    // The steps are then taken one by one: close the connection, stop the program's own server if
    // it runs, and ask for the previous screen.
    disconnect(false);
    if (BDServer* server = BDServer::getSingletonPtr())
        if (server->isConnected())
            server->stopServer();
    requestPreviousMode();
}

// Gives the note once, and only to the screen it was left for. Asking empties it either way: if
// the note is for mode 3 and mode 5 asks, mode 5 gets an empty note and mode 3, asking later, gets
// an empty one too.
BDClient::LeaveNote BDClient::takeLeaveNote(int32_t modeType)
{
    LeaveNote note;
    if (modeType == mLeaveNoteMode)
        note = std::move(mLeaveNote);
    mLeaveNote = LeaveNote();
    mLeaveNoteMode = -1;
    return note;
}

// Takes ownership of the notification: it is deleted after sending, or unsent when the session
// ends. Null is passed over, so the queue holds no null and the loops that send need no test.
void BDClient::queueClientNotification(ClientNotification* notification)
{
    if (notification == nullptr)
        return;
    mClientNotificationQueue.push_back(notification);
}

// For requests that are complete with their type alone; those with fields are built by the caller,
// filled through mPacket and queued by the other overload.
void BDClient::queueClientNotification(ClientNotificationType type)
{
    queueClientNotification(new ClientNotification(type));
}

void BDClient::processClientSocketMessages(int32_t budgetMs, int32_t timeLimitMs)
{
    if (mServerLost)
        return;
    {
        // Whatever is logged while the server's messages are read and applied, wherever in
        // the game the line comes from, is about what the server sent.
        PeerLogGate::Scope scope(mServerLogGate.get(), getRemoteAddress(), PeerStanding::player);
        BDSocketClient::processClientSocketMessages(budgetMs, timeLimitMs);
    }
    // Runs after the scope above has closed and is not forced, so on each pass the gate itself
    // decides whether it is time to sum up.
    summariseHeldLines(false);
    // Asked after the messages are read, so that an answer that came in with this very pass still
    // counts before the time is measured.
    checkAnswerBound();
}

// Forced at the edges of a session, that is in connect, replay, disconnect and loseServer, so that
// held lines are accounted for before the server they speak of is gone.
void BDClient::summariseHeldLines(bool force)
{
    mServerLogGate->summarise(PeerLogGate::Clock::now(), force);
}

void BDClient::checkAnswerBound()
{
    // A server that speaks but never lets the player in (a line again and again, a level and
    // then nothing, a message dripped byte by byte) keeps no one waiting.
    if (mLetIn || mServerLost || mSource != SocketClientSource::socket)
        return;
    // Two bounds run from the same start. With mLevelBoundMs at 5000 and mAnswerBoundMs at 20000,
    // a server without a level is left after 5 s; one that sent it after 3 s has until 20 s to
    // open the lobby or the game. With mLevelBoundMs at 0 the level has the whole 20 s.
    const std::chrono::steady_clock::duration waited = std::chrono::steady_clock::now() - mConnectedAt;
    const int32_t levelBoundMs = mLevelBoundMs > 0 ? mLevelBoundMs : mAnswerBoundMs;
    if (!mLevelReceived && levelBoundMs > 0 && waited >= std::chrono::milliseconds(levelBoundMs))
    {
        // A process out of descriptors has a connection to its own listener that the server
        // can never accept: that is then what the player can do something about.
        loseServer(Platform::descriptorsExhausted() ? NoDescriptorText : noAnswerText(levelBoundMs));
        return;
    }
    // Also ends the wait for the level when the level's bound is the longer one: with 30000 for
    // the level and 20000 for the whole, 20 s without a level end here with noAnswerText. The
    // whole bound thus caps both waits.
    if (mAnswerBoundMs > 0 && waited >= std::chrono::milliseconds(mAnswerBoundMs))
        loseServer(mLevelReceived ? notLetInText(mAnswerBoundMs) : noAnswerText(mAnswerBoundMs));
}

// Empties the queue in the order the requests were made and then pushes out what the socket can
// take.
void BDClient::sendClientNotifications()
{
    // Nobody is listening any more: what the screens still ask for is dropped unsent.
    if (mServerLost)
    {
        for (ClientNotification* notification : mClientNotificationQueue)
            delete notification;
        mClientNotificationQueue.clear();
        return;
    }
    while (isConnected() && !mClientNotificationQueue.empty())
    {
        // Taken off the queue before it is sent. The send may lose the server and tell the
        // screens; should that lead to disconnect, which deletes what is queued, this notification
        // must no longer be among it, or it would be deleted twice.
        ClientNotification* notification = mClientNotificationQueue.front();
        mClientNotificationQueue.pop_front();
        sendToServer(notification->mPacket);
        delete notification;
    }
    if (!mServerLost)
        flushSendQueue();
}

// The pointers are only lent: the queue still owns them, and they are dead after the next
// sendClientNotifications or disconnect.
std::vector<const ClientNotification*> BDClient::getQueuedNotifications() const
{
    return std::vector<const ClientNotification*>(mClientNotificationQueue.begin(), mClientNotificationQueue.end());
}

// Sends past the queue, for answers that belong to the way in or to a turn: hello, levelOK,
// setNick and ackNewTurn. Such an answer overtakes requests that are still queued. The
// notification stays the caller's, so one on the stack will do.
void BDClient::sendNow(ClientNotification& notification)
{
    sendToServer(notification.mPacket);
    if (!mServerLost)
        flushSendQueue();
}

// The one way out for both queued and immediate messages, and so the place where a server that
// stopped reading is noticed. The test looks at what already waits, not at the size of the new
// packet. Callers look at mServerLost afterwards, because the server may be gone when this
// returns.
void BDClient::sendToServer(const BDPacket& packet)
{
    if (mServerLost)
        return;
    if (mSource == SocketClientSource::socket && getQueuedBytes() >= SEND_QUEUE_BYTES)
    {
        {
            // Not held back by the gate: the line comes once a connection, as loseServer sets
            // mServerLost just after and the test at the top then returns first.
            ScopedLogGate ungated(nullptr);
            BD_LOG_WRN("The server reads nothing: " + Helper::toString(static_cast<uint64_t>(getQueuedBytes()))
                + " bytes wait to be sent to it");
        }
        mServerRefusal = ServerDeafText;
        loseServer(ServerDeafText);
        return;
    }
    send(packet);
}

// Setting the pointer to null matters as much as the delete: handleEditorMessage builds a new copy
// only when there is none, and mapForKind hands the pointer out as the editor's map.
void BDClient::deleteEditorContainer()
{
    if (mEditorContainer == nullptr)
        return;
    mEditorContainer->clearAll();
    delete mEditorContainer;
    mEditorContainer = nullptr;
}

// ---------------------------------------------------------------------------------------
// Screens

GameMap* BDClient::getGameMap() const
{
    // A map that was set wins; else the frame listener's, and null when there is no frame
    // listener. processMessage asks once per message and keeps the answer in mGameMap, so the
    // handlers of one message all see the same map.
    if (mSetGameMap != nullptr)
        return mSetGameMap;
    if (const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        return frameListener->getClientGameMap();
    return nullptr;
}

ModeManager* BDClient::getModeManager() const
{
    if (mModeManager != nullptr)
        return mModeManager;
    if (const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        return frameListener->getModeManager();
    return nullptr;
}

// Without a mode manager the answer is -1 rather than a failure, so callers can compare it with
// the MODE_ constants directly. leaveServer, mapForKind and the handlers that depend on the screen
// do so.
int32_t BDClient::getCurrentModeType() const
{
    const ModeManager* modeManager = getModeManager();
    if (modeManager == nullptr)
        return -1;
    return static_cast<int32_t>(modeManager->getCurrentModeType());
}

void BDClient::requestMode(int32_t modeType)
{
    if (ModeManager* modeManager = getModeManager())
        modeManager->requestMode(static_cast<ModeType>(modeType), true);
}

// With no earlier mode on record the main menu counts as the previous one, so leaveServer has a
// screen to address its note to. Only a window without a mode manager yields -1, which
// takeLeaveNote uses for no note.
int32_t BDClient::getPreviousModeType() const
{
    const ModeManager* modeManager = getModeManager();
    if (modeManager == nullptr)
        return -1;
    const std::vector<ModeType>& previous = modeManager->getPreviousModes();
    return static_cast<int32_t>(previous.empty() ? ModeType::menuMain : previous.back());
}

void BDClient::requestPreviousMode()
{
    if (ModeManager* modeManager = getModeManager())
        modeManager->requestPreviousMode();
}

// A message that arrives while no screen is up is dropped; nothing is kept for a later one.
void BDClient::showChatMessage(const ChatMessage& message)
{
    ModeManager* modeManager = getModeManager();
    if (modeManager == nullptr)
        return;
    if (AbstractApplicationMode* mode = modeManager->getCurrentMode())
        mode->addChatMessage(message);
}

// The renderer is made ready before the camera is placed. Without a frame listener there is no
// view, and the game state is still set up by handleStartGameMode without one.
void BDClient::startGameView(const Ogre::Vector3& cameraPosition)
{
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
    {
        frameListener->initGameRenderer();
        frameListener->resetCamera(cameraPosition);
    }
}

namespace
{
//! The current screen when it is the game or the editor, else null.
GameEditorModeBase* gameOrEditorScreen(ModeManager* modeManager)
{
    if (modeManager == nullptr)
        return nullptr;
    // The mode type is tested before the cast, so a screen that merely shares the base class but
    // is neither the game nor the editor gets nothing.
    const ModeType type = modeManager->getCurrentModeType();
    if (type != ModeType::game && type != ModeType::editor)
        return nullptr;
    return dynamic_cast<GameEditorModeBase*>(modeManager->getCurrentMode());
}
}

// Called after the seat took in its new values, because refreshResourceTexts has the screen show
// them again. The editor is left out: only the game screen has these texts refreshed.
void BDClient::refreshGameScreen(const std::string& goals)
{
    ModeManager* modeManager = getModeManager();
    if (modeManager == nullptr || modeManager->getCurrentModeType() != ModeType::game)
        return;
    if (auto* gameMode = dynamic_cast<GameMode*>(modeManager->getCurrentMode()))
    {
        gameMode->setObjectivesText(goals);
        gameMode->refreshResourceTexts();
    }
}

void BDClient::showPointerText(const std::string& text)
{
    if (GameEditorModeBase* screen = gameOrEditorScreen(getModeManager()))
        screen->showText(Ogre::ColourValue::Red, text);
}

void BDClient::addEventMessage(EventMessage* message)
{
    // The game and editor screens keep their events; the seat lobby shows the server's lines
    // (why a start was refused) in its chat box; every other screen drops them.
    if (GameEditorModeBase* screen = gameOrEditorScreen(getModeManager()))
    {
        // The game or editor screen takes the message over. On the other paths it stays here: the
        // lobby is given a reference and the message is deleted below, so a caller hands over a
        // new object and never touches it again.
        screen->addEventMessage(message);
        return;
    }
    if (message != nullptr)
        if (MenuModeConfigureSeats* lobby = getSeatLobby())
            lobby->addEventMessage(*message);
    delete message;
}

void BDClient::handleServerDisconnect()
{
    // Called by every receive that fails: only the first one counts.
    if (mServerLost || mSource != SocketClientSource::socket)
        return;
    // The server's own words come first. If it said that the game is full and then closed,
    // mServerRefusal holds that line and the player reads it; only when nothing was kept does the
    // choice fall to one of the two general texts.
    loseServer(!mServerRefusal.empty() ? mServerRefusal
            : mLevelReceived          ? ServerClosedGameText
                                      : ServerClosedConnectionText);
}

void BDClient::loseServer(const std::string& text)
{
    // Set before anything else, so that whatever the steps below set off, such as another failed
    // receive that calls handleServerDisconnect, finds the server lost already and returns. This
    // method itself does not test the flag: its callers do, or have just been called with it
    // unset.
    mServerLost = true;
    // The socket leaves the selector before it is closed, so that the selector holds no closed
    // socket.
    mSelector.remove(mSocket);
    closeSocket();
    {
        // Once a connection: never held back.
        ScopedLogGate ungated(nullptr);
        BD_LOG_WRN("Lost the server: " + logText(text));
    }
    summariseHeldLines(true);
    // The screens come last, when the connection is closed and the log is written. mPlayer, the
    // map and the queue are kept: the player goes on looking at the game as it stood, and
    // sendClientNotifications deletes what is queued.
    reportServerLost(text);
}

// Guards each count before it is used to read or to grow something. With most at 4, counts of 4
// and -1 pass and 5 does not. On false the caller must stop at once: on a socket the server has
// been left, in a replay only this message is given up. The count comes as int64_t, so a uint32_t
// of 4294967295 stays large instead of turning into -1.
bool BDClient::countFits(int64_t count, uint64_t most, const char* what)
{
    // A count below 0 reads nothing.
    if (count < 0 || static_cast<uint64_t>(count) <= most)
        return true;
    // Built only once the count is known to be too high, so the common case costs no string.
    const std::string counted = std::string(what) + " " + Helper::toString(count) + ", at most " + Helper::toString(most);
    // A replay's message is left out; a server is left.
    if (mSource != SocketClientSource::socket)
    {
        BD_LOG_ERR("Refused a message that holds more than the game can hold: " + counted);
        return false;
    }
    // A second refusal after the server was lost says nothing more: the first has been logged and
    // shown.
    if (mServerLost)
        return false;
    {
        ScopedLogGate ungated(nullptr);
        BD_LOG_WRN("The server sent more than the game can hold: " + counted);
    }
    // What the player reads when the screens learn of the close.
    mServerRefusal = ServerOverflowText;
    loseServer(ServerOverflowText);
    return false;
}

// A negative size counts as 0, so it cannot turn into a huge unsigned number. The product is made
// in 64 bits: 70000 by 70000 is 4900000000, more than 32 bits hold. The handlers use it as the
// upper bound for tile counts and walks.
uint64_t BDClient::tilesOf(const GameMap& map)
{
    return static_cast<uint64_t>(std::max(map.getMapSizeX(), 0)) * static_cast<uint64_t>(std::max(map.getMapSizeY(), 0));
}

// Counts the entity that is about to come: with a bound of 1000, a map of 999 entities takes one
// more and a map of 1000 does not. It is asked before the entity is built, and of the map it would
// go to, which may be the editor's copy.
bool BDClient::entityRoomOn(const GameMap& map)
{
    const uint64_t most = ServerMessageBounds::maxEntities(tilesOf(map), map.getSeats().size(),
        ServerMessageBounds::fightersPerSeat());
    return countFits(static_cast<int64_t>(map.numEntities()) + 1, most, "addEntity: entities on the map");
}

// The checks that need the entity itself, made after it is read and before addToGameMap. The
// caller still owns it and has to delete it on false.
bool BDClient::entityFits(const GameMap& map, const GameEntity& entity)
{
    if (!countFits(static_cast<int64_t>(entity.getName().size()), ServerMessageBounds::ENTITY_NAME_BYTES,
            "addEntity: bytes of the name"))
        return false;
    // A walk crosses each tile once at most.
    if (const auto* movable = dynamic_cast<const MovableGameEntity*>(&entity))
        if (!countFits(static_cast<int64_t>(movable->getWalkQueue().size()), tilesOf(map), "addEntity: steps of the walk"))
            return false;
    // Creatures have a tighter bound of their own on top of the one for all entities; any other
    // type is done here.
    if (entity.getObjectType() != GameEntityType::creature)
        return true;
    const uint64_t most = ServerMessageBounds::maxCreatures(tilesOf(map), map.getSeats().size(),
        ServerMessageBounds::fightersPerSeat());
    return countFits(static_cast<int64_t>(map.getCreatures().size()) + 1, most, "addEntity: creatures on the map");
}

void BDClient::reportServerLost(const std::string& text)
{
    // Goes first and reaches the seat lobby's chat box as well. The three screens below are told
    // once more in their own way; a null mode fails all three casts and changes nothing.
    addEventMessage(new EventMessage(text, EventMessageType::help));

    ModeManager* modeManager = getModeManager();
    AbstractApplicationMode* mode = modeManager != nullptr ? modeManager->getCurrentMode() : nullptr;
    if (auto* gameMode = dynamic_cast<GameMode*>(mode))
        gameMode->showServerLost(text);
    else if (auto* editor = dynamic_cast<EditorMode*>(mode))
        editor->showServerLost(text);
    else if (auto* menu = dynamic_cast<LaunchMenu*>(mode))
        menu->showServerLost(text);
}

// ---------------------------------------------------------------------------------------
// Server messages

bool BDClient::processMessage(ServerNotificationType type, BDPacket& packet)
{
    // A server left in the middle of a read may have sent more already: none of it counts.
    if (mServerLost)
        return false;
    // The handlers work on the map of this call; a set map wins over the frame listener's.
    mGameMap = getGameMap();
    // The handlers use mGameMap without testing it, so no message is handed on without a map.
    if (mGameMap == nullptr)
        return false;

    // A trace per message: at the default level the log must not grow with what the server
    // (or another player, through it) sends.
    BD_LOG_TRIVIAL("processMessage type=" + ServerNotification::typeToString(type));
    // A server line leaves the flag as it was, any other message sets it anew. After pickNick, the
    // next chatServer lines are read as the answer to the nickname; if addPlayers comes between,
    // the flag falls and a later line is an ordinary one.
    if (type != ServerNotificationType::chatServer)
        mNickAnswerAwaited = (type == ServerNotificationType::pickNick);

    // Whatever a message makes the game do (the scene, the screens, the libraries under them)
    // may fail on what the server sent: that costs the connection, never the program.
    try
    {
        return handleMessage(type, packet);
    }
    catch (...)
    {
        {
            ScopedLogGate ungated(nullptr);
            BD_LOG_ERR("Handling " + ServerNotification::typeToString(type) + " raised "
                + BDApplication::currentExceptionText());
        }
        // The message may have been applied in part when it failed, and what came after it would
        // build on that, so the session is not carried on.
        leaveOutOfOrder(NotAppliedText);
        return false;
    }
}

// Tells two failures apart. A packet that ran out is logged by its reader, which then goes on or
// stops as it sees fit; a number the packet refused ends the session here. True means the server
// was left and the caller has to return.
bool BDClient::leftForUnusableNumber(const BDPacket& packet)
{
    if (!packet.hasRefusedNumber())
        return false;
    leaveOutOfOrder(UnusableNumberText);
    return true;
}

void BDClient::leaveOutOfOrder(const std::string& what)
{
    // The sentence starts differently for a replay, where no server is there to be left.
    const std::string text = outOfOrderText(mSource == SocketClientSource::replay, what);
    // What the screens tell once they learn of the close.
    mServerRefusal = text;
    leaveServer(text);
}

// Gives the reason why a message cannot come now, or an empty text if it can. It only reads the
// flags; the handlers set them once the step is done. A session that passes runs loadLevel,
// pickNick, clientAccepted, startGameMode, each once.
std::string BDClient::orderBreach(ServerNotificationType type) const
{
    switch (type)
    {
        // The server sends its level once, in answer to hello: another would build a map anew
        // under the players and the game that the first one made.
        case ServerNotificationType::loadLevel:
            return mLevelReceived ? SecondLevelText : std::string();
        // The nickname belongs to the way into a game, once: asked again, it would lead the
        // window back to a seat lobby.
        case ServerNotificationType::pickNick:
            // The game is tested first so that the text names the plainest reason: during a game
            // the nickname has usually been asked before as well, and the player reads that it
            // came during the game.
            if (mIsGameStarted)
                return NicknameInGameText;
            if (!mLevelReceived)
                return NicknameBeforeLevelText;
            return mNickAsked ? NicknameTwiceText : std::string();
        // One game a connection (or replay), on its level: its view is made once.
        case ServerNotificationType::startGameMode:
            if (mIsGameStarted)
                return SecondStartText;
            return mLevelReceived ? std::string() : StartBeforeLevelText;
        // The players sit on the level's seats, once, before the game.
        case ServerNotificationType::clientAccepted:
            if (!mLevelReceived)
                return AcceptedBeforeLevelText;
            if (mIsGameStarted)
                return AcceptedInGameText;
            return mPlayersAccepted ? AcceptedTwiceText : std::string();
        // The lobby, the game and the editor stand on the level: none can go on without it.
        case ServerNotificationType::newMap:
            // Before a level this is no breach: handleMessage then ignores the message and keeps
            // the connection.
            return hasLevel() ? LevelTakenText : std::string();

        default:
            break;
    }
    // Types without a rule of their own are judged by their group, so a new object or tile message
    // is covered as soon as messageGroup lists it.
    switch (messageGroup(type))
    {
        // The level's world: its objects and its tiles (and the editor's copy of them) need a
        // level on the map.
        case MessageGroup::objects:
        case MessageGroup::editorObjects:
            return hasLevel() ? std::string() : ObjectsBeforeLevelText;
        case MessageGroup::tiles:
        case MessageGroup::editorTiles:
            return hasLevel() ? std::string() : TilesBeforeLevelText;
        default:
            return std::string();
    }
}

// Judged by the tiles of the map and not by mLevelReceived, since what the handlers need is a map
// to work on. It relies on mGameMap, which processMessage has just set.
bool BDClient::hasLevel() const
{
    return mGameMap != nullptr && tilesOf(*mGameMap) > 0;
}

bool BDClient::isForThePlayer(ServerNotificationType type)
{
    return messageGroup(type) == MessageGroup::player;
}

void BDClient::ignoreOutOfOrder(const std::string& what)
{
    // A server may send these without end: the log says it once a server.
    if (mIgnoredLogged)
        return;
    // One flag for all kinds of ignored messages: after a line about an early turnStarted, an
    // ignored player message is not logged any more. connect and replay clear it.
    mIgnoredLogged = true;
    BD_LOG_ERR("Ignored " + what + " (what else is ignored for its place in the game's order goes without a line)");
}

bool BDClient::handleMessage(ServerNotificationType type, BDPacket& packet)
{
    // Out of the game's order: the window leaves, naming it.
    const std::string breach = orderBreach(type);
    // Decided by the type alone, before a single field is read, so a message out of order cannot
    // change anything on its way to being refused.
    if (!breach.empty())
    {
        leaveOutOfOrder(breach);
        return false;
    }
    // Before the start there is no player of the game: what is for it has nothing to apply to.
    if (mPlayer == nullptr && isForThePlayer(type))
    {
        // Answers true, unlike a breach: the message is dropped and the session goes on.
        ignoreOutOfOrder(ServerNotification::typeToString(type) + ": no player of this window is in a game");
        return true;
    }

    // The handlers return nothing, so where one may lose the server, through countFits for
    // instance, the answer is taken from mServerLost afterwards. handleSoundMessage has no such
    // path and gets a plain true.
    switch (messageGroup(type))
    {
        case MessageGroup::lobby:
            handleLobbyMessage(type, packet);
            return !mServerLost;
        case MessageGroup::player:
        case MessageGroup::screenText:
            handlePlayerMessage(type, packet);
            return !mServerLost;
        case MessageGroup::sound:
            handleSoundMessage(type, packet);
            return true;
        case MessageGroup::objects:
            handleEntityMessage(type, packet);
            return !mServerLost;
        case MessageGroup::tiles:
            handleTileMessage(type, packet);
            return !mServerLost;
        case MessageGroup::editorObjects:
        case MessageGroup::editorTiles:
            handleEditorMessage(type, packet);
            return !mServerLost;
        case MessageGroup::single:
            break;
    }

    switch (type)
    {
        case ServerNotificationType::loadLevel:
            return handleLoadLevel(packet);
        case ServerNotificationType::pickNick:
            return handlePickNick(packet);
        case ServerNotificationType::startGameMode:
            return handleStartGameMode(packet);
        case ServerNotificationType::turnStarted:
            return handleTurnStarted(packet);
        case ServerNotificationType::clientAccepted:
            handleClientAccepted(packet);
            return !mServerLost;

        case ServerNotificationType::newMap:
            // Before any level there is nothing to clear (the nickname the player chose stays);
            // after it, it is out of the order (orderBreach).
            ignoreOutOfOrder("newMap: there is no level to clear");
            return true;

        case ServerNotificationType::addClass:
        {
            // The class to come is counted in. A refusal on a socket has lost the server and gives
            // false; in a replay mServerLost stays unset, so the class is skipped and the replay
            // goes on.
            if (!countFits(static_cast<int64_t>(mGameMap->numCreatureDefinitions()) + 1,
                    ServerMessageBounds::MAX_DEFINITIONS, "addClass: classes"))
                return !mServerLost;
            // Belongs to this block until addCreatureDefinition takes it, hence the delete when
            // the read fails.
            CreatureDefinition* def = new CreatureDefinition();
            if (!CreatureDefinition::importFromPacket(packet, *def))
            {
                BD_LOG_ERR("packetReceived >> tempClass");
                delete def;
                return true;
            }
            mGameMap->addCreatureDefinition(def);
            return true;
        }

        case ServerNotificationType::chat:
            handleChat(packet);
            return true;
        case ServerNotificationType::chatServer:
            handleChatServer(packet);
            return true;

        default:
            // An unknown type is not a reason to leave: it is logged and its fields are left
            // unread.
            BD_LOG_ERR("Unknown server command:" + str(static_cast<int32_t>(type)));
            return true;
    }
}

bool BDClient::handleLoadLevel(BDPacket& packet)
{
    std::string bdVersion;
    // The fields carry no names, so they have to be read in the order the server writes them:
    // version, size, file name, description, the two music names, tile set, seats, classes,
    // weapons and the tiles by kind. A field added or moved here without the server shifts
    // everything after it.
    readField(packet, bdVersion, "packetReceived >> bdVersion");

    int32_t mapSizeX = 0;
    int32_t mapSizeY = 0;
    readField(packet, mapSizeX, "packetReceived >> mapSizeX");
    readField(packet, mapSizeY, "packetReceived >> mapSizeY");
    // The map is made before the rest is read, because the seats are built on it and the tiles
    // below are looked up in it.
    if (!mGameMap->createNewMap(mapSizeX, mapSizeY))
    {
        // Without a level there is nothing to wait for on this server.
        leaveOutOfOrder(refusedSizeText(mapSizeX, mapSizeY));
        return false;
    }

    readField(packet, mLevelFilename, "packetReceived >> mLevelFilename");
    mGameMap->setLevelName(mLevelFilename);

    std::string text;
    readField(packet, text, "packetReceived >> str");
    mGameMap->setLevelDescription(text);
    readField(packet, text, "packetReceived >> str");
    mGameMap->setLevelMusic(text);
    readField(packet, text, "packetReceived >> str");
    mGameMap->setLevelFightMusic(text);
    readField(packet, text, "packetReceived >> str");
    // An empty name stands for the tile set called "Default", so the map is always given a name
    // here.
    if (text.empty())
        text = "Default";
    mGameMap->setTileSetName(text);

    int32_t nb = 0;
    // The count is signed: a negative one passes countFits and makes the loop run no time at all.
    // The same holds for the classes, the weapons and the tiles further down.
    readField(packet, nb, "packetReceived >> nb");
    // Each seat is checked against those before it.
    if (!countFits(nb, ServerMessageBounds::MAX_LEVEL_SEATS, "loadLevel: seats"))
        return false;
    for (int32_t i = 0; i < nb && packet; ++i)
    {
        Seat* seat = new Seat(mGameMap);
        if (!seat->importFromPacket(packet))
        {
            BD_LOG_ERR("seat->importFromPacket(packetReceived)");
            delete seat;
            break;
        }
        // The camera and the screens start from a seat's start: on the map, or no level.
        if (!seat->startLiesOnMap(mapSizeX, mapSizeY))
        {
            // The text is made before the seat is deleted, since it takes its numbers from it.
            const std::string text = seatOffMapText(seat->getId(), seat->mStartingX, seat->mStartingY, mapSizeX, mapSizeY);
            delete seat;
            leaveOutOfOrder(text);
            return false;
        }
        // A seat the map refuses is logged and deleted, and the level goes on without it; up to
        // this call the seat belongs to the loop.
        if (!mGameMap->addSeat(seat))
        {
            BD_LOG_ERR("Couldn't add seat id=" + str(seat->getId()));
            delete seat;
        }
    }
    // A level the game cannot hold is no level: nothing of it is played.
    if (leftForUnusableNumber(packet))
        return false;

    // Classes and then weapons follow the pattern of the seats: a bounded count, a loop that stops
    // with the packet, each object owned here until the map takes it, and the test for a refused
    // number at the end of the list.
    nb = 0;
    readField(packet, nb, "packetReceived >> nb");
    if (!countFits(nb, ServerMessageBounds::MAX_DEFINITIONS, "loadLevel: classes"))
        return false;
    for (int32_t i = 0; i < nb && packet; ++i)
    {
        CreatureDefinition* def = new CreatureDefinition();
        if (!CreatureDefinition::importFromPacket(packet, *def))
        {
            BD_LOG_ERR("packetReceived >> def");
            delete def;
            break;
        }
        mGameMap->addCreatureDefinition(def);
    }
    if (leftForUnusableNumber(packet))
        return false;

    nb = 0;
    readField(packet, nb, "packetReceived >> nb");
    if (!countFits(nb, ServerMessageBounds::MAX_DEFINITIONS, "loadLevel: weapons"))
        return false;
    for (int32_t i = 0; i < nb && packet; ++i)
    {
        Weapon* weapon = new Weapon();
        if (!Weapon::importFromPacket(packet, *weapon))
        {
            BD_LOG_ERR("packetReceived >> def");
            delete weapon;
            break;
        }
        mGameMap->addWeapon(weapon);
    }
    if (leftForUnusableNumber(packet))
        return false;

    struct TileGroup
    {
        TileType type;
        TileVisual visual;
    };
    // The order of the rows is the order in the packet. Each kind comes as a count and that many
    // x, y pairs, and nothing in the data names the kind, so swapping two rows would turn, say,
    // the gold tiles into rock.
    static const TileGroup groups[] = {
        {TileType::gold, TileVisual::goldFull},
        {TileType::rock, TileVisual::rockFull},
        {TileType::gem, TileVisual::gemFull},
        {TileType::water, TileVisual::waterGround},
        {TileType::lava, TileVisual::lavaGround},
    };
    for (const TileGroup& group : groups)
    {
        nb = 0;
        readField(packet, nb, "packetReceived >> nb");
        // No kind can cover more tiles than the map has, so the size just accepted bounds each of
        // the five lists.
        if (!countFits(nb, tilesOf(*mGameMap), "loadLevel: tiles of a kind"))
            return false;
        for (int32_t i = 0; i < nb && packet; ++i)
        {
            int32_t x = 0;
            int32_t y = 0;
            if (!(packet >> x >> y))
                break;
            // A place off the map is passed over. The pair holds nothing beyond x and y, so the
            // next one still starts where it should.
            Tile* tile = mGameMap->getTile(x, y);
            if (tile == nullptr)
                continue;
            tile->setType(group.type);
            tile->setTileVisual(group.visual);
        }
    }

    // The neighbours are set once all tiles have their type. mLevelReceived follows only now, so a
    // level refused halfway never counts as received, and orderBreach lets the nickname, the
    // players and the start come from here on.
    mGameMap->setAllNeighbors();
    mLevelReceived = true;

    ClientNotification levelOK(ClientNotificationType::levelOK);
    sendNow(levelOK);
    return true;
}

bool BDClient::handlePickNick(BDPacket& packet)
{
    ServerMode serverMode = ServerMode::none;
    readField(packet, serverMode, "packetReceived >> serverMode");
    // The editor edits the level of the server that runs it: only the program's own, which the
    // player opened. A server joined by address, or a replay, is left before it hears a name.
    if (serverMode == ServerMode::editor && !mOwnServer)
    {
        leaveOutOfOrder(EditorNotOwnText);
        return false;
    }
    // Marked after the editor check: only a request that is answered counts as asked, and a second
    // one is then out of order.
    mNickAsked = true;

    ClientNotification setNick(ClientNotificationType::setNick);
    // The name goes out before the seat lobby is asked for. A server line that follows directly is
    // taken by handleChatServer as its refusal.
    setNick.mPacket << mGameMap->getLocalPlayerNick();
    sendNow(setNick);

    switch (serverMode)
    {
        case ServerMode::singlePlayer:
        case ServerMode::multiPlayer:
        case ServerMode::loadedGame:
            requestMode(MODE_CONFIGURE_SEATS);
            // The way in ends at the seat lobby: from here the player can leave it.
            mLetIn = true;
            break;
        // The editor has no seat lobby: the window waits for startGameMode. mLetIn stays unset, so
        // the bound of checkAnswerBound still runs until then.
        case ServerMode::editor:
            break;
        default:
            BD_LOG_ERR("Unknown server mode=" + str(static_cast<int32_t>(serverMode)));
            break;
    }
    // False does not mean a failure here: a replay gets it where a live connection gets true.
    // handleStartGameMode ends the same way.
    return mSource != SocketClientSource::replay;
}

bool BDClient::handleStartGameMode(BDPacket& packet)
{
    int32_t seatId = 0;
    readField(packet, seatId, "packetReceived >> seatId");
    ServerMode serverMode = ServerMode::none;
    readField(packet, serverMode, "packetReceived >> serverMode");
    // As for the nickname: the editor opens only on the program's own server.
    if (serverMode == ServerMode::editor && !mOwnServer)
    {
        leaveOutOfOrder(EditorNotOwnText);
        return false;
    }

    // The player that sits on the announced seat becomes this window's own. The players were made
    // by handleClientAccepted; if none has the seat, mPlayer stays null and handleMessage ignores
    // the messages of the player group.
    for (Player* player : mGameMap->getPlayers())
    {
        if (player->getSeat() == nullptr || player->getSeat()->getId() != seatId)
            continue;
        mPlayer = player;
        mGameMap->setLocalPlayer(player);
    }
    mServerMode = serverMode;

    BD_LOG_INF("Starting game map");
    startGameClock();
    mLetIn = true;

    // The pause is lifted and the editor flag set before the entities are made, so that
    // createAllEntities works on a map that already knows which of the two it is.
    mGameMap->setGamePaused(false);
    mGameMap->setClientEditorMode(serverMode == ServerMode::editor);
    mGameMap->createAllEntities();

    switch (serverMode)
    {
        case ServerMode::singlePlayer:
        case ServerMode::multiPlayer:
        case ServerMode::loadedGame:
            requestMode(MODE_GAME);
            break;
        case ServerMode::editor:
            requestMode(MODE_EDITOR);
            break;
        default:
            BD_LOG_ERR("Unknown server mode=" + str(static_cast<int32_t>(serverMode)));
            break;
    }

    Seat* seat = mGameMap->getSeatById(seatId);
    if (seat == nullptr)
    {
        BD_LOG_ERR("seatId=" + str(seatId));
        return true;
    }
    // The start lies on the map (the level was refused otherwise); the camera stands a few
    // tiles south of it, computed where no start can overflow.
    const int64_t cameraY = std::max<int64_t>(static_cast<int64_t>(seat->mStartingY) - 7, 0);
    // A start at 12, 20 puts the camera at x 12, y 13 and z 16; a start at 12, 3 would give y -4,
    // which is held at 0.
    startGameView(Ogre::Vector3(static_cast<Ogre::Real>(seat->mStartingX), static_cast<Ogre::Real>(cameraY), 16.0f));
    return mSource != SocketClientSource::replay;
}

void BDClient::handleClientAccepted(BDPacket& packet)
{
    // Set before anything is read, so that a second message is out of order even if this one turns
    // out to be cut short.
    mPlayersAccepted = true;
    // Starts from the present rate. The global is changed only after a number was read and found
    // usable, because every timer of the program goes by it.
    double turnsPerSecond = BDApplication::turnsPerSecond;
    // A rate of 0 or less (or not a number) would stop every timer that divides by it.
    if (readField(packet, turnsPerSecond, "packetReceived >> BDApplication::turnsPerSecond"))
    {
        if (std::isfinite(turnsPerSecond) && turnsPerSecond > 0.0)
            BDApplication::turnsPerSecond = turnsPerSecond;
        else
            BD_LOG_ERR("Refused turnsPerSecond=" + Helper::toString(turnsPerSecond));
    }
    // Without its rate the players are not read: no game can follow.
    else if (leftForUnusableNumber(packet))
        return;

    // A negative count adds nothing to the sum below and the loop then runs no time. With 4 seats
    // and 2 players on the map, 2 more are taken; 3 would make 5 and the message is refused before
    // any player is made.
    int32_t nbPlayers = 0;
    readField(packet, nbPlayers, "packetReceived >> nbPlayers");
    // Every player of a game has a seat.
    if (!countFits(static_cast<int64_t>(mGameMap->getPlayers().size()) + std::max(nbPlayers, 0),
            mGameMap->getSeats().size(), "clientAccepted: players"))
        return;

    // The loop needs no test of the packet in its head: the read of the four fields fails on the
    // first player that is not there and breaks off.
    for (int32_t i = 0; i < nbPlayers; ++i)
    {
        std::string nick;
        int32_t playerId = 0;
        int32_t seatId = 0;
        int32_t teamId = 0;
        if (!(packet >> nick >> playerId >> seatId >> teamId))
        {
            BD_LOG_ERR("packetReceived >> nick >> playerId >> seatId >> teamId");
            break;
        }
        Player* player = new Player(mGameMap, playerId);
        player->setNickname(nick);
        mGameMap->addPlayer(player);

        Seat* seat = mGameMap->getSeatById(seatId);
        if (seat == nullptr)
        {
            BD_LOG_ERR("unexpected null seat id=" + str(seatId));
            break;
        }
        seat->setPlayer(player);
        seat->setTeamId(teamId);
    }
}

// Tells whether a turn is to be applied. handleTurnStarted reads the number before asking, so that
// the log can name it.
bool BDClient::turnCounts(int64_t turnNum)
{
    if (mIsGameStarted)
        return true;
    // Nothing is answered either: a turn acknowledged would be one the lobby's paused map holds.
    ignoreOutOfOrder("turnStarted=" + Helper::toString(turnNum) + ": the game has not started");
    return false;
}

bool BDClient::handleTurnStarted(BDPacket& packet)
{
    int64_t turnNum = 0;
    readField(packet, turnNum, "packetReceived >> turnNum");
    if (!turnCounts(turnNum))
        return true;

    const std::string nick = (mPlayer != nullptr) ? mPlayer->getNickname() : mGameMap->getLocalPlayerNick();
    BD_LOG_TRIVIAL("Client (" + logText(nick) + ") received turnStarted=" + Helper::toString(turnNum));

    // The map takes the turn before it is acknowledged, and the same number goes back, so the
    // server learns which turn this client has reached.
    mGameMap->setTurnNumber(turnNum);

    ClientNotification ack(ClientNotificationType::ackNewTurn);
    ack.mPacket << turnNum;
    sendNow(ack);

    // Turn 0 is set and acknowledged like the others, and only the answer to the caller differs.
    return turnNum != 0;
}

void BDClient::handleLobbyMessage(ServerNotificationType type, BDPacket& packet)
{
    const int32_t mode = getCurrentModeType();
    MenuModeConfigureSeats* lobby = getSeatLobby();
    switch (type)
    {
        case ServerNotificationType::addPlayers:
        case ServerNotificationType::removePlayers:
        {
            // The news of players is only for the seat lobby. On another screen the message is
            // logged and left, with its fields unread.
            if (mode != MODE_CONFIGURE_SEATS)
            {
                BD_LOG_ERR("Wrong mode " + str(mode));
                return;
            }
            uint32_t nbPlayers = 0;
            readField(packet, nbPlayers, "packetReceived >> nbPlayers");
            // Players on the level's seats, and some more without one.
            const std::size_t most = ServerMessageBounds::maxLobbyPlayers(mGameMap->getSeats().size());
            // Bounds what a single message may announce; the test after addPlayer below bounds the
            // lobby itself.
            if (!countFits(nbPlayers, most, "lobby news: players"))
                return;
            for (uint32_t i = 0; stillReading(packet, i, nbPlayers); ++i)
            {
                if (type == ServerNotificationType::addPlayers)
                {
                    std::string nick;
                    int32_t id = 0;
                    if (!(packet >> nick >> id))
                    {
                        BD_LOG_ERR("packetReceived >> nick >> id");
                        return;
                    }
                    // The fields are read first and dropped afterwards, so that without a lobby
                    // object the following players are still read from the right place.
                    if (lobby == nullptr)
                        continue;
                    lobby->addPlayer(ServerMessageBounds::cut(nick, ServerMessageBounds::NICKNAME_CHARACTERS), id);
                    // Asked after each player because several messages can each stay within the
                    // bound. With a bound of 20, two messages of 15 new players both pass the
                    // first test, and the 21st player in the lobby is stopped here.
                    if (!countFits(lobby->getPlayers().size(), most, "addPlayers: players in the lobby"))
                        return;
                }
                else
                {
                    int32_t id = 0;
                    if (!readField(packet, id, "packetReceived >> id"))
                        return;
                    if (lobby != nullptr)
                        lobby->removePlayer(id);
                }
            }
            return;
        }

        case ServerNotificationType::clientRejected:
            if (mode != MODE_CONFIGURE_SEATS)
            {
                BD_LOG_ERR("Wrong mode type=" + str(mode));
                return;
            }
            // The game started without a seat for this player: back, and told why.
            leaveServer(BDServer::NO_SEAT_AT_START_TEXT);
            return;

        case ServerNotificationType::seatConfigurationRefresh:
            if (lobby != nullptr)
                lobby->refreshSeatConfiguration(packet);
            return;
        case ServerNotificationType::playerConfigChange:
            if (lobby != nullptr)
                lobby->activatePlayerConfig();
            return;
        default:
            return;
    }
}

// Null when another screen or none is up. Callers test the result rather than the mode type,
// because it is the object they need.
MenuModeConfigureSeats* BDClient::getSeatLobby() const
{
    const ModeManager* modeManager = getModeManager();
    if (modeManager == nullptr)
        return nullptr;
    return dynamic_cast<MenuModeConfigureSeats*>(modeManager->getCurrentMode());
}

void BDClient::handleChat(BDPacket& packet)
{
    std::string playerNick;
    std::string chatMsg;
    int32_t seatId = 0;
    if (!(packet >> playerNick >> chatMsg >> seatId))
        BD_LOG_ERR("packetReceived >> playerNick >> chatMsg >> seatId");
    // Null for an id the map does not have; the message is made and shown all the same.
    Seat* seat = mGameMap->getSeatById(seatId);
    // No longer than the server relays them: a pane holds a bounded text.
    ChatMessage message(ServerMessageBounds::cut(playerNick, ServerMessageBounds::NICKNAME_CHARACTERS),
        ServerMessageBounds::cut(chatMsg, ServerMessageBounds::CHAT_LINE_CHARACTERS), seat);
    showChatMessage(message);
}

void BDClient::handleChatServer(BDPacket& packet)
{
    std::string evtMsg;
    EventMessageType type = EventMessageType::help;
    if (!(packet >> evtMsg >> type))
        BD_LOG_ERR("packetReceived >> evtMsg >> type");
    // Cut before it is compared, kept or shown, so the reason for the close and the line on the
    // screen cannot be longer than a pane holds.
    evtMsg = ServerMessageBounds::cut(evtMsg, ServerMessageBounds::EVENT_LINE_CHARACTERS);
    // A replay holds no close: a line a server says only before it closes a connection ends
    // the replay there, saying so.
    if (mSource == SocketClientSource::replay && BDServer::isFarewellText(evtMsg))
    {
        leaveOutOfOrder(evtMsg);
        return;
    }
    // A line in answer to the nickname is the server's refusal: the close that follows says it.
    if (mNickAnswerAwaited)
    {
        // Kept and not shown: when the close comes, handleServerDisconnect prefers this text to
        // the general ones, and the player reads it once instead of twice.
        mServerRefusal = Helper::sanitizeUtf8(evtMsg);
        return;
    }
    // So is a line the server says only before it closes a connection (no seat in time, the
    // game full or started); in the seat lobby the player leaves with it at once.
    if (BDServer::isFarewellText(evtMsg))
    {
        // Outside the seat lobby the line goes on to the screens as well: it is shown as an event
        // now and told again as the reason when the connection closes.
        mServerRefusal = evtMsg;
        if (getCurrentModeType() == MODE_CONFIGURE_SEATS)
        {
            leaveServer(evtMsg);
            return;
        }
    }
    // So is a line before the level (the game is full, the address holds too many); it is
    // still a line of the server for the screens that show them (the join menu shows none).
    if (!mLevelReceived)
        mServerRefusal = Helper::sanitizeUtf8(evtMsg);
    // The new message passes to addEventMessage, which hands it to a screen or deletes it.
    addEventMessage(new EventMessage(evtMsg, type));
}

void BDClient::handlePlayerMessage(ServerNotificationType type, BDPacket& packet)
{
    // handleMessage lets only displayText through without a player, but a player may also be
    // without a seat, so the cases that need localSeat test it.
    Seat* localSeat = (mPlayer != nullptr) ? mPlayer->getSeat() : nullptr;

    switch (type)
    {
        case ServerNotificationType::playerFighting:
        {
            int32_t playerFightingId = 0;
            readField(packet, playerFightingId, "packetReceived >> playerFightingId");
            const bool isLocal = mPlayer != nullptr && mPlayer->getId() == playerFightingId;
            addEventMessage(new EventMessage(isLocal ? "You are under attack!" : "An ally is under attack!",
                EventMessageType::seat));
            // A level that names no fight music keeps the present piece playing.
            const std::string& fightMusic = mGameMap->getLevelFightMusicFile();
            if (!fightMusic.empty())
                if (MusicPlayer* music = MusicPlayer::getSingletonPtr())
                    music->play(fightMusic);
            return;
        }

        case ServerNotificationType::playerNoMoreFighting:
            if (MusicPlayer* music = MusicPlayer::getSingletonPtr())
                music->play(mGameMap->getLevelMusicFile());
            return;

        case ServerNotificationType::refreshPlayerSeat:
        {
            if (localSeat == nullptr)
            {
                BD_LOG_ERR("refreshPlayerSeat without a local seat");
                return;
            }
            // The seat reads its own fields and stops where the goals text begins, so a change in
            // what it reads has to be matched by the server or the goals are read from the wrong
            // place.
            if (!localSeat->importFromPacketForUpdate(packet))
            {
                BD_LOG_ERR("getPlayer()->getSeat()->importFromPacketForUpdate(packetReceived)");
                return;
            }
            std::string goalsString;
            readField(packet, goalsString, "packetReceived >> goalsString");
            refreshGameScreen(ServerMessageBounds::cut(goalsString, ServerMessageBounds::WINDOW_TEXT_CHARACTERS));
            return;
        }

        case ServerNotificationType::skillTree:
        case ServerNotificationType::skillsDone:
        {
            uint32_t nbItems = 0;
            readField(packet, nbItems, "packetReceived >> nbItems");
            // Each skill once at most.
            if (!countFits(nbItems, static_cast<uint64_t>(NB_SKILL_TYPES), "skills"))
                return;
            // Both messages have the same layout and differ only in the list of the seat they
            // replace. The skills are gathered first and handed over in one go; if the packet ends
            // early, those read until then still count.
            std::vector<SkillType> skills;
            for (uint32_t i = 0; stillReading(packet, i, nbItems); ++i)
            {
                SkillType skill = SkillType::nullSkillType;
                if (!(packet >> skill))
                {
                    BD_LOG_ERR("packetReceived >> skill");
                    break;
                }
                skills.push_back(skill);
            }
            if (localSeat == nullptr)
            {
                BD_LOG_ERR("No local seat for the skills");
                return;
            }
            if (type == ServerNotificationType::skillTree)
                localSeat->setSkillTree(skills);
            else
                localSeat->setSkillsDone(skills);
            return;
        }

        case ServerNotificationType::setPlayerSettings:
        {
            bool koCreatures = false;
            readField(packet, koCreatures, "packetReceived >> koCreatures");
            if (localSeat != nullptr)
                localSeat->setPlayerSettings(koCreatures);
            return;
        }

        case ServerNotificationType::setSpellCooldown:
        {
            uint32_t spellType = 0;
            uint32_t cooldown = 0;
            if (!(packet >> spellType >> cooldown))
                BD_LOG_ERR("packetReceived >> spellType >> cooldown");
            if (mPlayer != nullptr)
                mPlayer->setSpellCooldownTurns(static_cast<SpellType>(spellType), cooldown);
            return;
        }

        case ServerNotificationType::playerEvents:
        {
            uint32_t nbItems = 0;
            readField(packet, nbItems, "packetReceived >> nbItems");
            std::vector<PlayerEvent*> events;
            for (uint32_t i = 0; stillReading(packet, i, nbItems); ++i)
            {
                // The events are owned by this list until updateEvents takes them over. A null
                // ends the reading, because the next event cannot be found after one that could
                // not be read; the events before it are still delivered.
                PlayerEvent* event = PlayerEvent::getPlayerEventFromPacket(mGameMap, packet);
                if (event == nullptr)
                    break;
                events.push_back(event);
            }
            if (mPlayer != nullptr)
                mPlayer->updateEvents(events);
            else
                for (PlayerEvent* event : events)
                    delete event;
            return;
        }

        case ServerNotificationType::displayText:
        {
            const int32_t mode = getCurrentModeType();
            // The text is for the game or the editor; other screens have no place for it, and the
            // message is logged and dropped.
            if (mode != MODE_GAME && mode != MODE_EDITOR)
            {
                BD_LOG_ERR("Wrong mode " + str(mode));
                return;
            }
            std::string text;
            readField(packet, text, "packetReceived >> text");
            showPointerText(ServerMessageBounds::cut(text, ServerMessageBounds::WINDOW_TEXT_CHARACTERS));
            return;
        }

        default:
            return;
    }
}

void BDClient::handleSoundMessage(ServerNotificationType type, BDPacket& packet)
{
    // Both messages begin with the family, and only the spatial one has a place after it. A failed
    // read is logged, and without a sound manager nothing is played.
    std::string family;
    if (type == ServerNotificationType::playSpatialSound)
    {
        int32_t xPos = 0;
        int32_t yPos = 0;
        if (!(packet >> family >> xPos >> yPos))
            BD_LOG_ERR("packetReceived >> family >> xPos >> yPos");
        if (SoundEffectsManager* sounds = SoundEffectsManager::getSingletonPtr())
            sounds->playSpatialSound(family, static_cast<float>(xPos), static_cast<float>(yPos), 2.5f);
        return;
    }
    readField(packet, family, "packetReceived >> family");
    if (SoundEffectsManager* sounds = SoundEffectsManager::getSingletonPtr())
        sounds->playRelativeSound(family);
}

// ---------------------------------------------------------------------------------------
// Entities, tiles and the editor's copy container

GameMap* BDClient::mapForKind(uint32_t nt) const
{
    // One number picks the map: the value of gameMap means the game's map and any other the
    // editor's copy, which is null outside the editor or while there is none. Callers therefore
    // test the result. Several also cast the same number to EntityNotificationReason, so the two
    // enums have to keep the same values.
    if (nt == static_cast<uint32_t>(GameMapType::gameMap))
        return mGameMap;
    if (getCurrentModeType() != MODE_EDITOR)
        return nullptr;
    return mEditorContainer;
}

// Reads a count and that many x, y pairs, and adds the tiles that lie on the map. False means that
// the list could not be read whole or was too long; tiles found until then stay in the vector. The
// debug views that call it show what was gathered.
bool BDClient::readTileList(GameMap& map, BDPacket& packet, std::vector<Tile*>& tiles, const char* countText)
{
    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
    {
        BD_LOG_ERR(countText);
        return false;
    }
    // The bound comes from the game's map, also if another map is passed in to look the tiles up.
    if (!countFits(nbTiles, tilesOf(*mGameMap), "tiles"))
        return false;
    for (uint32_t i = 0; stillReading(packet, i, nbTiles); ++i)
    {
        int32_t x = 0;
        int32_t y = 0;
        if (!(packet >> x >> y))
            break;
        if (Tile* tile = map.getTile(x, y))
            tiles.push_back(tile);
    }
    return static_cast<bool>(packet);
}

void BDClient::handleEntityMessage(ServerNotificationType type, BDPacket& packet)
{
    switch (type)
    {
        case ServerNotificationType::animatedObjectSetWalkPath:
        {
            bool walkDistortion = false;
            std::string objName;
            std::string walkAnim;
            std::string endAnim;
            // The fixed fields are read in two steps so that the log tells in which half a message
            // broke off.
            if (!(packet >> walkDistortion >> objName >> walkAnim >> endAnim))
            {
                BD_LOG_ERR("packetReceived >> walkDistortion >> objName >> walkAnim >> endAnim");
                return;
            }
            bool loopEndAnim = false;
            bool playIdleWhenAnimationEnds = false;
            uint32_t nbDest = 0;
            if (!(packet >> loopEndAnim >> playIdleWhenAnimationEnds >> nbDest))
            {
                BD_LOG_ERR("packetReceived >> loopEndAnim >> playIdleWhenAnimationEnds >> nbDest");
                return;
            }
            // A walk crosses each tile once at most.
            if (!countFits(nbDest, tilesOf(*mGameMap), "animatedObjectSetWalkPath: steps"))
                return;
            MovableGameEntity* obj = mGameMap->getAnimatedObject(objName);
            if (obj == nullptr)
            {
                BD_LOG_ERR("objName=" + logText(objName));
                return;
            }
            // The path is gathered aside and reaches the entity only in setWalkPath at the end, so
            // a list that breaks off leaves the present walk as it is.
            std::vector<Ogre::Vector2> path;
            for (uint32_t i = 0; stillReading(packet, i, nbDest); ++i)
            {
                Ogre::Vector2 dest;
                // A walk that cannot be read whole is not walked at all.
                if (!(packet >> dest))
                {
                    BD_LOG_ERR("packetReceived >> dest");
                    return;
                }
                // The point is corrected before it joins the path, and setWalkPath is told by the
                // same flag that the path was distorted.
                if (walkDistortion)
                    obj->correctDestination(dest);
                path.push_back(dest);
            }
            obj->setWalkPath(walkAnim, endAnim, loopEndAnim, playIdleWhenAnimationEnds, path, walkDistortion);
            return;
        }

        case ServerNotificationType::setObjectAnimationState:
        {
            std::string objName;
            std::string animState;
            bool loop = false;
            bool playIdleWhenAnimationEnds = false;
            bool shouldSetWalkDirection = false;
            if (!(packet >> objName >> animState >> loop >> playIdleWhenAnimationEnds >> shouldSetWalkDirection))
            {
                BD_LOG_ERR("packetReceived >> objName >> animState >> loop >> playIdleWhenAnimationEnds >> "
                           "shouldSetWalkDirection");
                return;
            }
            MovableGameEntity* obj = mGameMap->getAnimatedObject(objName);
            if (obj == nullptr)
            {
                BD_LOG_ERR("objName=" + logText(objName) + ", state=" + logText(animState));
                return;
            }
            // The direction is in the message only when the flag says so. Both ways of refusing it
            // return before setAnimationState, so direction and animation change together or not
            // at all.
            if (shouldSetWalkDirection)
            {
                Ogre::Vector3 walkDirection(Ogre::Vector3::ZERO);
                if (!readField(packet, walkDirection, "packetReceived >> walkDirection"))
                    return;
                // A direction the map cannot hold leaves the animation as it was too.
                if (!obj->isDirectionHeld(walkDirection))
                    return;
                obj->setWalkDirection(walkDirection);
            }
            obj->setAnimationState(animState, loop, Ogre::Vector3::ZERO, playIdleWhenAnimationEnds);
            return;
        }

        case ServerNotificationType::entityPickedUp:
        {
            int32_t seatId = 0;
            GameEntityType entityType = GameEntityType::none;
            std::string entityName;
            if (!(packet >> seatId >> entityType >> entityName))
                BD_LOG_ERR("packetReceived >> seatId >> entityType >> entityName");
            // Any player may pick something up, so the seat is looked up among all players; a
            // drop, below, is taken only for the seat of this window's own player.
            Player* player = mGameMap->getPlayerBySeatId(seatId);
            if (player == nullptr)
            {
                BD_LOG_ERR("seatId=" + str(seatId));
                return;
            }
            GameEntity* entity = mGameMap->getEntityFromTypeAndName(entityType, entityName);
            if (entity == nullptr)
            {
                BD_LOG_ERR("entityType=" + str(entityType) + ", entityName=" + logText(entityName));
                return;
            }
            player->pickUpEntity(entity);
            return;
        }

        case ServerNotificationType::entityDropped:
        {
            int32_t seatId = 0;
            readField(packet, seatId, "packetReceived >> seatId");
            Seat* localSeat = (mPlayer != nullptr) ? mPlayer->getSeat() : nullptr;
            if (localSeat == nullptr || localSeat->getId() != seatId)
            {
                BD_LOG_ERR("seatId=" + str(seatId));
                return;
            }
            // The tile comes first in the message and the entity after it, so the tile has to be
            // read before readDroppedEntity is called.
            Tile* tile = mGameMap->tileFromPacket(packet);
            if (tile == nullptr)
                return;
            // The entity dropped is named after the tile; a message without it (an older
            // server or replay) drops the first of the hand.
            uint32_t index = 0;
            std::string refusal;
            if (!mPlayer->readDroppedEntity(packet, index, refusal))
            {
                BD_LOG_ERR("seatId=" + str(seatId) + ", " + refusal);
                return;
            }
            mPlayer->dropHand(tile, index);
            return;
        }

        case ServerNotificationType::entityTeleported:
        {
            std::string objName;
            Ogre::Vector3 dest(Ogre::Vector3::ZERO);
            // If the read fails nothing moves. A name the map does not know is passed over without
            // a line.
            if (!(packet >> objName >> dest))
            {
                BD_LOG_ERR("packetReceived >> objName >> dest");
                return;
            }
            // A place off the map is refused there, with a log line.
            if (MovableGameEntity* obj = mGameMap->getAnimatedObject(objName))
                obj->setPosition(dest, obj->getGameMap());
            return;
        }

        case ServerNotificationType::entitySlapped:
            RenderManager::rrPlayHandSlapAnimation();
            return;

        case ServerNotificationType::addEntity:
        {
            uint32_t nt = 0;
            packet >> nt;
            // The number comes first because the entity is built for its map. Whether the map has
            // room is asked before anything is built.
            GameMap* map = mapForKind(nt);
            if (map == nullptr || !entityRoomOn(*map))
                return;
            // The entity belongs to this block until addToGameMap, so each refusal in between has
            // to delete it.
            GameEntity* entity = EntityLoading::getGameEntityFromPacket(map, packet);
            if (entity == nullptr)
            {
                BD_LOG_ERR("addEntity: Entity is NULL");
                return;
            }
            // Nothing of an entity that could not be read whole comes on the map, nor one that
            // stands, walks or looks off it.
            if (!packet)
            {
                BD_LOG_ERR("addEntity: refused entity=" + logText(entity->getName()) + " read in part");
                delete entity;
                return;
            }
            if (const auto* movable = dynamic_cast<const MovableGameEntity*>(entity))
            {
                if (!movable->liesOn(*map))
                {
                    delete entity;
                    return;
                }
            }
            // Read, not yet on the map.
            if (!entityFits(*map, *entity))
            {
                delete entity;
                return;
            }
            // A name is an entity's own: its scene objects are made by it.
            if (map->getEntityFromTypeAndName(entity->getObjectType(), entity->getName()) != nullptr)
            {
                BD_LOG_ERR("addEntity: an entity of type=" + str(entity->getObjectType()) + " named "
                    + logText(entity->getName()) + " is on the map already");
                delete entity;
                return;
            }
            const EntityNotificationReason reason = static_cast<EntityNotificationReason>(nt);
            // The order counts: the entity goes on the map, then gets its mesh, then its visual
            // state. setPosition with its own position comes last, since the position was read
            // before the entity had either a map or a mesh and now has to take effect on both.
            entity->addToGameMap(map);
            entity->createMesh(reason);
            entity->restoreVisualState();
            entity->setPosition(entity->getPosition(), map);
            return;
        }

        case ServerNotificationType::removeEntity:
        {
            GameEntityType entityType = GameEntityType::none;
            std::string entityName;
            uint32_t nt = 0;
            if (!(packet >> entityType >> entityName >> nt))
                BD_LOG_ERR("packetReceived >> entityType >> entityName >> nt");
            GameMap* map = mapForKind(nt);
            if (map == nullptr)
                return;
            GameEntity* entity = map->getEntityFromTypeAndName(entityType, entityName);
            if (entity == nullptr)
            {
                BD_LOG_ERR("entityType=" + str(entityType) + ", entityName=" + logText(entityName));
                return;
            }
            // An entity that leaves the map leaves the hand that held it.
            for (Player* player : mGameMap->getPlayers())
                player->removeEntityFromHand(entity);
            // Hands, tile and map let go of the entity before it is queued for deletion, so that
            // none of them is left with a pointer to something deleted.
            entity->removeEntityFromPositionTile(map);
            entity->removeFromGameMap(map);
            entity->queueForDeletion(map, static_cast<EntityNotificationReason>(nt));
            return;
        }

        case ServerNotificationType::entitiesRefresh:
        {
            uint32_t nbEntities = 0;
            readField(packet, nbEntities, "packetReceived >> nbEntities");
            // No bound on the count is needed here: nothing is made, and the loop ends with the
            // packet. Each entity reads its own fields, so the length of an entry depends on the
            // type of the entity found.
            for (uint32_t i = 0; stillReading(packet, i, nbEntities); ++i)
            {
                GameEntityType entityType = GameEntityType::none;
                std::string entityName;
                readField(packet, entityType, "packetReceived >> entityType");
                readField(packet, entityName, "packetReceived >> entityName");
                if (!packet)
                    return;
                GameEntity* entity = mGameMap->getEntityFromTypeAndName(entityType, entityName);
                if (entity == nullptr)
                {
                    // Its fields cannot be skipped: the rest waits for the next refresh.
                    BD_LOG_ERR("entityType=" + str(entityType) + ", entityName=" + logText(entityName));
                    return;
                }
                entity->importFromPacketForUpdate(packet);
            }
            return;
        }

        case ServerNotificationType::orientEntity:
        {
            std::string entityName;
            Ogre::Vector3 vv(Ogre::Vector3::ZERO);
            if (!readField(packet, entityName, "packetReceived >> entityName")
                || !readField(packet, vv, "packetReceived >> vv"))
                return;
            RenderedMovableEntity* entity = mGameMap->getRenderedMovableEntity(entityName);
            if (entity == nullptr)
            {
                BD_LOG_ERR("MovableGameEntity pointer equal to nullptr: entityName=" + logText(entityName));
                return;
            }
            if (!entity->isDirectionHeld(vv))
                return;
            RenderManager::rrOrientEntityToward(entity, vv);
            return;
        }

        case ServerNotificationType::setEntityOpacity:
        {
            std::string entityName;
            float opacity = 1.0f;
            if (!(packet >> entityName >> opacity))
            {
                BD_LOG_ERR("packetReceived >> entityName >> opacity");
                return;
            }
            RenderedMovableEntity* entity = mGameMap->getRenderedMovableEntity(entityName);
            if (entity == nullptr)
            {
                BD_LOG_ERR("entityName=" + logText(entityName));
                return;
            }
            entity->setMeshOpacity(opacity);
            return;
        }

        case ServerNotificationType::notifyCreatureInfo:
        {
            std::string name;
            std::string infos;
            if (!(packet >> name >> infos))
                BD_LOG_ERR("packetReceived >> name >> infos");
            Creature* creature = mGameMap->getCreature(name);
            if (creature == nullptr)
            {
                BD_LOG_ERR("name=" + logText(name));
                return;
            }
            creature->updateStatsWindow(ServerMessageBounds::cut(infos, ServerMessageBounds::WINDOW_TEXT_CHARACTERS));
            return;
        }

        case ServerNotificationType::refreshCreatureVisDebug:
        {
            std::string name;
            bool isDebugVisibleTilesActive = false;
            if (!(packet >> name >> isDebugVisibleTilesActive))
                BD_LOG_ERR("packetReceived >> name >> isDebugVisibleTilesActive");
            Creature* creature = mGameMap->getCreature(name);
            if (creature == nullptr)
            {
                BD_LOG_ERR("name=" + logText(name));
                return;
            }
            // Switching the view off carries no tiles; only switching it on is followed by a list.
            if (!isDebugVisibleTilesActive)
            {
                creature->hideVisDebugTiles();
                return;
            }
            std::vector<Tile*> tiles;
            readTileList(*mGameMap, packet, tiles, "packetReceived >> nbTiles");
            creature->showVisDebugTiles(tiles);
            return;
        }

        case ServerNotificationType::carryEntity:
        case ServerNotificationType::releaseCarriedEntity:
        {
            // The two messages share the first three fields, and the release adds the place where
            // the entity is put down.
            std::string carrierName;
            GameEntityType entityType = GameEntityType::none;
            std::string carriedName;
            Ogre::Vector3 pos;
            if (type == ServerNotificationType::carryEntity)
            {
                if (!(packet >> carrierName >> entityType >> carriedName))
                {
                    BD_LOG_ERR("packetReceived >> carrierName >> entityType >> carriedName");
                    return;
                }
            }
            else if (!(packet >> carrierName >> entityType >> carriedName >> pos))
            {
                BD_LOG_ERR("packetReceived >> carrierName >> entityType >> carriedName >> pos");
                return;
            }

            Creature* carrier = mGameMap->getCreature(carrierName);
            if (carrier == nullptr)
            {
                BD_LOG_ERR("carrierName=" + logText(carrierName));
                return;
            }
            GameEntity* carried = mGameMap->getEntityFromTypeAndName(entityType, carriedName);
            if (carried == nullptr)
            {
                BD_LOG_ERR("entityType=" + str(entityType) + ", carriedName=" + logText(carriedName));
                return;
            }
            if (type == ServerNotificationType::carryEntity)
            {
                // A carried entity stands on no tile, so it is taken off its own before it is tied
                // to the carrier.
                carried->removeEntityFromPositionTile();
                RenderManager::rrCarryEntity(carrier, carried);
            }
            else
            {
                // The carrier lets go first and the place is set afterwards, which puts the entity
                // back on a tile of its map.
                RenderManager::rrReleaseCarriedEntity(carrier, carried);
                carried->setPosition(pos, carried->getGameMap());
            }
            return;
        }

        default:
            return;
    }
}

void BDClient::handleTileMessage(ServerNotificationType type, BDPacket& packet)
{
    switch (type)
    {
        case ServerNotificationType::notifyTileInfo:
        {
            int32_t xx = 0;
            int32_t yy = 0;
            std::string infos;
            if (!(packet >> xx >> yy >> infos))
                BD_LOG_ERR("packetReceived >> xx >> yy >> infos");
            Tile* tile = mGameMap->getTile(xx, yy);
            if (tile == nullptr)
            {
                BD_LOG_ERR("name=" + str(xx) + " " + str(yy));
                return;
            }
            tile->updateStatsWindow(ServerMessageBounds::cut(infos, ServerMessageBounds::WINDOW_TEXT_CHARACTERS));
            return;
        }

        case ServerNotificationType::restoreEverVisitedTiles:
        {
            uint32_t nbTiles = 0;
            readField(packet, nbTiles, "packetReceived >> nbTiles");
            if (!countFits(nbTiles, tilesOf(*mGameMap), "restoreEverVisitedTiles: tiles"))
                return;
            for (uint32_t i = 0; stillReading(packet, i, nbTiles); ++i)
            {
                uint32_t xx = 0;
                uint32_t yy = 0;
                if (!(packet >> xx >> yy))
                {
                    BD_LOG_ERR("packetReceived >> xx >> yy");
                    break;
                }
                // The numbers are read unsigned and looked up signed, so 4294967295 is asked for
                // as -1, off the map like any other place out of range, and skipped.
                Tile* tile = mGameMap->getTile(static_cast<int32_t>(xx), static_cast<int32_t>(yy));
                if (tile == nullptr)
                    continue;
                // Seen before: the revealed flag only, with the current vision kept and
                // no notifyTileRevealed (the server already knows).
                const bool hasVision = tile->getLocalPlayerHasVision();
                tile->setLocalPlayerHasVision(true);
                tile->setLocalPlayerHasVision(hasVision);
            }
            return;
        }

        case ServerNotificationType::refreshSeatVisDebug:
        {
            int32_t seatId = 0;
            bool isDebugVisibleTilesActive = false;
            if (!(packet >> seatId >> isDebugVisibleTilesActive))
                BD_LOG_ERR("packetReceived >> seatId >> isDebugVisibleTilesActive");
            Seat* seat = mGameMap->getSeatById(seatId);
            if (seat == nullptr)
            {
                BD_LOG_ERR("seatId=" + str(seatId));
                return;
            }
            if (!isDebugVisibleTilesActive)
            {
                seat->stopVisualDebugTiles();
                return;
            }
            std::vector<Tile*> tiles;
            readTileList(*mGameMap, packet, tiles, "packetReceived >> nbTiles");
            seat->displayVisualDebugTiles(tiles);
            return;
        }

        case ServerNotificationType::markTiles:
        {
            bool digSet = false;
            uint32_t nbTiles = 0;
            if (!(packet >> digSet >> nbTiles))
                BD_LOG_ERR("packetReceived >> digSet >> nbTiles");
            if (!countFits(nbTiles, tilesOf(*mGameMap), "markTiles: tiles"))
                return;
            // Once for the message and not for each tile, so marking a large area sounds like
            // marking one tile.
            if (SoundEffectsManager* sounds = SoundEffectsManager::getSingletonPtr())
                sounds->playRelativeSound("Interface/PickSelector");
            for (uint32_t i = 0; stillReading(packet, i, nbTiles); ++i)
            {
                int32_t x = 0;
                int32_t y = 0;
                if (!(packet >> x >> y))
                    break;
                Tile* tile = mGameMap->getTile(x, y);
                if (tile == nullptr)
                    continue;
                // digSet sets or clears the mark for all tiles of the message. The mesh is
                // refreshed after it so that the change shows.
                tile->setMarkedForDigging(digSet, mPlayer);
                tile->refreshMesh(EntityNotificationReason::gameMap);
            }
            return;
        }

        case ServerNotificationType::refreshTiles:
        {
            uint32_t nbTiles = 0;
            uint32_t nt = 0;
            readField(packet, nbTiles, "packetReceived >> nbTiles");
            readField(packet, nt, "packetReceived >> nt");
            if (!countFits(nbTiles, tilesOf(*mGameMap), "refreshTiles: tiles"))
                return;
            // The number of tiles comes before the number that picks the map, although the map is
            // needed first: both are read above in the order of the packet.
            GameMap* map = mapForKind(nt);
            if (map == nullptr)
                return;
            std::vector<Tile*> tiles;
            for (uint32_t i = 0; stillReading(packet, i, nbTiles); ++i)
            {
                int32_t x = 0;
                int32_t y = 0;
                if (!(packet >> x >> y))
                    break;
                Tile* tile = map->getTile(x, y);
                if (tile == nullptr)
                {
                    // A tile outside the map still carries its fields: read them into a
                    // scratch tile so that the next tile starts where it should.
                    Tile scratch(map, x, y);
                    scratch.importFromPacketForUpdate(packet);
                    continue;
                }
                tile->importFromPacketForUpdate(packet);
                tiles.push_back(tile);
            }
            // Done after the loop, with all tiles read: a border depends on the neighbours, and
            // inside the loop some of them would still hold their old state. Tiles off the map are
            // not in the list.
            map->refreshBorderingTilesOf(tiles, static_cast<EntityNotificationReason>(nt));
            return;
        }

        case ServerNotificationType::refreshVisibleTiles:
        {
            uint32_t nt = 0;
            readField(packet, nt, "packetReceived >> nt");
            GameMap* map = mapForKind(nt);
            if (map == nullptr)
                return;
            const EntityNotificationReason reason = static_cast<EntityNotificationReason>(nt);
            // The message holds two lists one after the other, first the tiles now in sight and
            // then those that no longer are, each with a count of its own. The first has to be
            // read to its end for the second to be found.
            for (bool visible : {true, false})
            {
                uint32_t nbTiles = 0;
                readField(packet, nbTiles, "packetReceived >> nbTiles");
                if (!countFits(nbTiles, tilesOf(*mGameMap), "refreshVisibleTiles: tiles"))
                    return;
                for (uint32_t i = 0; stillReading(packet, i, nbTiles); ++i)
                {
                    int32_t x = 0;
                    int32_t y = 0;
                    if (!(packet >> x >> y))
                        break;
                    Tile* tile = map->getTile(x, y);
                    if (tile == nullptr)
                        continue;
                    // Worked out before the vision is set, because setting it marks the tile as
                    // revealed. A tile seen for the first time is reported to the server once;
                    // seen again later, it is already revealed and nothing is sent.
                    const bool firstSight = visible && !tile->getLocalPlayerRevealed();
                    tile->setLocalPlayerHasVision(visible);
                    if (firstSight)
                    {
                        // Queued instead of sent at once: the queue owns it, and
                        // sendClientNotifications sends it with the rest.
                        ClientNotification* notification =
                            new ClientNotification(ClientNotificationType::notifyTileRevealed);
                        notification->mPacket << x << y;
                        queueClientNotification(notification);
                    }
                    tile->refreshMesh(reason, map);
                }
            }
            return;
        }

        default:
            return;
    }
}

void BDClient::handleEditorMessage(ServerNotificationType type, BDPacket& packet)
{
    const bool inEditor = getCurrentModeType() == MODE_EDITOR;
    switch (type)
    {
        case ServerNotificationType::pingCreateAllEntities:
            if (inEditor && mEditorContainer != nullptr)
                mEditorContainer->createAllEntities();
            return;

        case ServerNotificationType::pingCreateDraggableTileContainer:
        {
            int32_t sizeX = 0;
            int32_t sizeY = 0;
            int32_t posX = 0;
            int32_t posY = 0;
            int32_t minX = 0;
            int32_t minY = 0;
            int32_t maxX = 0;
            int32_t maxY = 0;
            readField(packet, sizeX, "packetReceived >> sizeX");
            readField(packet, sizeY, "packetReceived >> sizeY");
            readField(packet, posX, "packetReceived >> posX");
            readField(packet, posY, "packetReceived >> posY");
            readField(packet, minX, "packetReceived >> TileMarkerMinX");
            readField(packet, minY, "packetReceived >> TileMarkerMinY");
            readField(packet, maxX, "packetReceived >> TileMarkerMaxX");
            readField(packet, maxY, "packetReceived >> TileMarkerMaxY");
            // A copy that is already there is kept: the server has to take it away with
            // pingDeleteDraggableTileContainer before a new one is made.
            if (!inEditor || mEditorContainer != nullptr)
                return;
            // The grid is sized by the server's numbers: a copy of a region of the map is no
            // larger than the map.
            if (sizeX < 1 || sizeY < 1 || sizeX > mGameMap->getMapSizeX() || sizeY > mGameMap->getMapSizeY())
            {
                BD_LOG_ERR("Refused container size " + str(sizeX) + "x" + str(sizeY));
                return;
            }

            // Belongs to this block until it is stored in mEditorContainer, hence the delete when
            // the grid cannot be allocated.
            DraggableTileContainer* container = new DraggableTileContainer(false);
            if (!container->allocateMapMemory(sizeX, sizeY))
            {
                delete container;
                return;
            }
            mEditorContainer = container;
            container->setTileSetName(std::string());
            for (int32_t y = 0; y < sizeY; ++y)
            {
                for (int32_t x = 0; x < sizeX; ++x)
                {
                    // Each place starts as dirt; what the map really holds there comes with
                    // revealTiles, asked for below. A tile that the container does not take stays
                    // owned here and is deleted.
                    Tile* tile = new Tile(container, x, y, TileType::dirt, 100.0);
                    tile->setName("Tile_" + str(x) + "_" + str(y));
                    if (!container->addTile(tile))
                        delete tile;
                }
            }
            container->setPosition(static_cast<float>(posX), static_cast<float>(posY));
            for (Seat* seat : mGameMap->getSeats())
                container->addSeat(seat);
            // The editor screen's culler shows the copy whole: its bit on every tile.
            CullingManager(container, CullingManager::SCREEN_CULLING_MASK).showAllTiles(container);

            // These requests leave in the order they are queued: tiles, traps, rooms and then the
            // entities. The tiles are asked for by the lower corner alone, the traps and rooms by
            // both corners of the region.
            ClientNotification* revealTiles = new ClientNotification(ClientNotificationType::editorAskRevealTiles);
            revealTiles->mPacket << static_cast<uint32_t>(minX) << static_cast<uint32_t>(minY);
            queueClientNotification(revealTiles);
            ClientNotification* revealTraps = new ClientNotification(ClientNotificationType::editorAskRevealTraps);
            revealTraps->mPacket << static_cast<uint32_t>(minX) << static_cast<uint32_t>(minY)
                                 << static_cast<uint32_t>(maxX) << static_cast<uint32_t>(maxY);
            queueClientNotification(revealTraps);
            ClientNotification* revealRooms = new ClientNotification(ClientNotificationType::editorAskRevealRooms);
            revealRooms->mPacket << static_cast<uint32_t>(minX) << static_cast<uint32_t>(minY)
                                 << static_cast<uint32_t>(maxX) << static_cast<uint32_t>(maxY);
            queueClientNotification(revealRooms);
            queueClientNotification(ClientNotificationType::createAllEntities);
            return;
        }

        case ServerNotificationType::pingDeleteDraggableTileContainer:
            if (inEditor)
                deleteEditorContainer();
            return;

        case ServerNotificationType::pingEditorAskSetRoundedPositionDraggableTileContainer:
        {
            float posX = 0.0f;
            float posY = 0.0f;
            float offsetX = 0.0f;
            float offsetY = 0.0f;
            if (!readField(packet, posX, "packetReceived >> posX") || !readField(packet, posY, "packetReceived >> posY")
                || !readField(packet, offsetX, "packetReceived >> offsetX")
                || !readField(packet, offsetY, "packetReceived >> offsetY"))
                return;
            if (inEditor && mEditorContainer != nullptr)
                mEditorContainer->setRoundedPosition(Ogre::Vector2(posX, posY), Ogre::Vector2(offsetX, offsetY));
            return;
        }

        case ServerNotificationType::revealTiles:
        {
            if (!inEditor)
            {
                BD_LOG_ERR("Wrong mode " + str(getCurrentModeType()));
                return;
            }
            if (mEditorContainer == nullptr)
                return;
            uint32_t nbTiles = 0;
            readField(packet, nbTiles, "packetReceived >> nbTiles");
            if (!countFits(nbTiles, tilesOf(*mGameMap), "revealTiles: tiles"))
                return;
            // One tile of the message, held until the whole list is read. tile points into the
            // editor's copy and is not owned.
            struct Revealed
            {
                Tile* tile;
                uint32_t type;
                double fullness;
                int32_t seatId;
                uint32_t visual;
            };
            // Read whole before anything changes: a message that cannot be read changes nothing.
            std::vector<Revealed> revealed;
            for (uint32_t i = 0; stillReading(packet, i, nbTiles); ++i)
            {
                int32_t x = 0;
                int32_t y = 0;
                Revealed r{nullptr, 0, 0.0, -1, 0};
                if (!(packet >> x >> y))
                    break;
                if (!(packet >> r.type >> r.fullness >> r.seatId >> r.visual))
                {
                    BD_LOG_ERR("packetReceived >> tileType >> tileFullness >> seatId >> tileVisual");
                    break;
                }
                // Looked up after all fields of the entry are read, so a place off the copy is
                // dropped without shifting the entries that follow.
                r.tile = mEditorContainer->getTile(x, y);
                if (r.tile != nullptr)
                    revealed.push_back(r);
            }
            if (!packet)
                return;
            for (const Revealed& r : revealed)
            {
                r.tile->setType(static_cast<TileType>(r.type));
                r.tile->setFullness(r.fullness);
                // -1 stands for no owner, as does an id the map has no seat for if the lookup
                // finds none.
                r.tile->setSeat(r.seatId == -1 ? nullptr : mGameMap->getSeatById(r.seatId));
                // A visual no tile set knows would index past the renderer's tables.
                if (r.visual != 0 && r.visual < static_cast<uint32_t>(TileVisual::countTileVisual))
                    r.tile->setTileVisual(static_cast<TileVisual>(r.visual));
            }
            // A single refresh of the whole copy, after all tiles have changed, instead of one for
            // each tile.
            mEditorContainer->refreshTilesInArea(0, 0, static_cast<uint32_t>(mEditorContainer->getMapSizeX()),
                static_cast<uint32_t>(mEditorContainer->getMapSizeY()), EntityNotificationReason::draggableTileContainer);
            return;
        }

        case ServerNotificationType::revealTraps:
        {
            if (!inEditor)
            {
                BD_LOG_ERR("Wrong mode " + str(getCurrentModeType()));
                return;
            }
            if (mEditorContainer == nullptr)
                return;
            uint32_t nbTraps = 0;
            readField(packet, nbTraps, "packetReceived >> nbTraps");
            if (!countFits(nbTraps, tilesOf(*mGameMap), "revealTraps: traps"))
                return;
            // The traps come in the coordinates of the game's map, and the copy counts from its
            // own corner. With an offset of 10, a trap tile at x 12 is tile 2 of the copy.
            const Ogre::Vector2 offset = mEditorContainer->getPositionOffset();
            for (uint32_t i = 0; stillReading(packet, i, nbTraps); ++i)
            {
                uint32_t trapType = 0;
                std::string name;
                int32_t seatId = -1;
                uint32_t nbCoveredTiles = 0;
                readField(packet, trapType, "packetReceived >> trapType");
                readField(packet, name, "packetReceived >> name");
                readField(packet, seatId, "packetReceived >> seatId");
                readField(packet, nbCoveredTiles, "packetReceived >> nbCoveredTiles");
                // The count is bounded for each trap anew, as the one above bounds only how many
                // traps there are.
                if (!countFits(nbCoveredTiles, tilesOf(*mGameMap), "revealTraps: tiles"))
                    return;
                // The two lists run side by side: entry k of one belongs to entry k of the other.
                // A tile off the copy is therefore left out of both.
                std::vector<Tile*> tiles;
                std::vector<bool> activated;
                for (uint32_t j = 0; stillReading(packet, j, nbCoveredTiles); ++j)
                {
                    uint32_t xx = 0;
                    uint32_t yy = 0;
                    bool isActivated = true;
                    readField(packet, xx, "packetReceived >> xx");
                    readField(packet, yy, "packetReceived >> yy");
                    readField(packet, isActivated, "packetReceived >> isActivated");
                    if (!packet)
                        break;
                    // Subtracted as doubles, since xx is unsigned and a trap to the left of the
                    // copy gives a negative number: x 8 with an offset of 10 is -2, which is off
                    // the copy and skipped.
                    const double tx = static_cast<double>(xx) - static_cast<double>(offset.x);
                    const double ty = static_cast<double>(yy) - static_cast<double>(offset.y);
                    Tile* tile = mEditorContainer->getTile(Helper::truncateToInt32(tx), Helper::truncateToInt32(ty));
                    if (tile == nullptr)
                        continue;
                    tiles.push_back(tile);
                    activated.push_back(isActivated);
                }
                // A trap whose tiles could not be read whole is not built; those before it stay.
                if (!packet)
                    break;
                Seat* seat = (seatId == -1) ? nullptr : mGameMap->getSeatById(seatId);
                if (seat == nullptr)
                    BD_LOG_ERR("seatPtr != nullptr");
                TrapManager::buildTrapOnTiles(mEditorContainer, static_cast<TrapType>(trapType), seat, tiles, true);
                // Comes after the trap is built, because only then do the tiles have a covering
                // trap to ask for. The tiles that the message gives as not activated are switched
                // off one by one.
                for (std::size_t k = 0; k < tiles.size(); ++k)
                {
                    if (activated[k])
                        continue;
                    if (Trap* trap = tiles[k]->getCoveringTrap())
                        trap->deactivate(tiles[k]);
                }
            }
            return;
        }

        default:
            return;
    }
}

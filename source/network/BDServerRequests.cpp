// The server's handling of the game requests (chat to notifyTileRevealed) and of the map
// editor's requests. Every field is read and tested before anything changes; a request that
// cannot be read, names something unknown or something the sender may not touch is refused
// with a log line and the client stays connected.
#include "network/BDServer.h"

#include "entities/Creature.h"
#include "entities/GameEntity.h"
#include "entities/GameEntityType.h"
#include "entities/MapLight.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillManager.h"
#include "game/SkillType.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/BDSocketClient.h"
#include "network/ClientNotificationType.h"
#include "network/ServerNotification.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "spells/SpellManager.h"
#include "spells/SpellType.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LevelFolders.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/ResourceManager.h"
#include "utils/UnicodeText.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iostream>

namespace
{
// Gives -1 both for a null player and for a player without a seat, so callers can log or send the
// result without testing first. The editor requests use the same -1 for a tile or building that
// nobody owns.
int32_t seatIdOf(const Player* player)
{
    return (player != nullptr && player->getSeat() != nullptr) ? player->getSeat()->getId() : -1;
}

//! The local time as "%Y-%m-%d_%H%M%S" (the saved games' prefix).
std::string timeStamp()
{
    // localtime_r fills the struct given to it, so this does not depend on the shared buffer that
    // plain localtime returns.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The format gives 17 characters for a four-digit year, as in "2024-05-06_070809", and the
    // terminator makes 18, so 32 bytes leave room to spare.
    char buffer[32];
    std::strftime(buffer, sizeof(buffer), "%Y-%m-%d_%H%M%S", &local);
    return buffer;
}

//! A new subscription of a client: a player keeps a few stats windows open, so past the
//! bound the oldest one ends (its window keeps its last text), and each turn's information
//! for one client stays small whatever it asks.
template<typename T>
void keepSubscription(std::vector<T>& subscriptions, const T& subscription)
{
    // New entries are appended, so the front of the vector is the oldest. Duplicates are not
    // looked for here: both callers search the list first and call this only for an entry that is
    // not in it.
    if (subscriptions.size() >= BDServer::MAX_INFO_SUBSCRIPTIONS)
    {
        // The extra 1 makes room for the entry about to be added. With the list exactly at the
        // bound, one entry is erased and the push brings it back to the bound; a list two over the
        // bound would lose three.
        const std::size_t ended = subscriptions.size() - BDServer::MAX_INFO_SUBSCRIPTIONS + 1;
        subscriptions.erase(subscriptions.begin(), subscriptions.begin() + static_cast<std::ptrdiff_t>(ended));
    }
    subscriptions.push_back(subscription);
}

//! The editor writes tile types of the level files only: dirt ... gem.
bool isEditableTileType(uint32_t type)
{
    // The raw number is compared before anyone casts it to TileType, so a value outside the range
    // never becomes a tile type. The test relies on the enumerators from dirt to gem being
    // contiguous: one inserted between them becomes editable as well.
    return type >= static_cast<uint32_t>(TileType::dirt) && type <= static_cast<uint32_t>(TileType::gem);
}

//! The editor's tile change rule: no change under a building, nor a wall, water or lava under
//! entities. Otherwise type, fullness, owner and visual follow the request.
bool applyEditorTileChange(GameMap& gameMap, Tile* tile, TileType type, double fullness, int32_t seatId)
{
    // Both refusals come before the first setter, so a refused tile keeps all its old values. The
    // caller uses the result to leave such tiles out of the refresh it sends.
    if (tile->getCoveringBuilding() != nullptr)
        return false;
    // A fullness above 0 is what makes a wall here. With a creature on the tile, dirt at fullness
    // 0 is accepted, dirt at 50 is refused, and water is refused at any fullness.
    if (tile->numEntitiesInTile() > 0 && (fullness > 0.0 || type == TileType::water || type == TileType::lava))
        return false;
    tile->setType(type);
    tile->setFullness(fullness);
    // An id that matches no seat ends like -1: the lookup gives null and the tile becomes
    // unclaimed instead of the change being refused.
    Seat* seat = seatId == -1 ? nullptr : gameMap.getSeatById(seatId);
    if (seat != nullptr)
        tile->claimTile(seat);
    else
        tile->unclaimTile();
    // Comes last, so that the visual is worked out with the new type, fullness and owner in place.
    tile->computeTileVisual();
    return true;
}
} // namespace

// ---- dispatch ---------------------------------------------------------------------------------

bool BDServer::readOk(const BDPacket& packet, const char* chainText)
{
    // One test after a chain of reads stands for the whole chain, so callers make it before they
    // use any of the values, and leave at once on false. The text passed in is only for the log,
    // to tell which read failed.
    if (packet)
        return true;
    logRefusal(LogLevel::critical, chainText);
    return false;
}

// Works in two stages. The first switch takes the requests that have admission rules of their own;
// what is left must come from a player in the game before the second switch looks at it. Refusals
// return true just as handled requests do, so the result does not tell the caller whether anything
// was done.
bool BDServer::processGameRequest(BDSocketClient* clientSocket, ClientNotificationType type,
    BDPacket& packetReceived)
{
    if (clientSocket == nullptr)
        return true;
    Player* player = clientSocket->getPlayer();

    switch (type)
    {
        case ClientNotificationType::askExecuteConsoleCommand:
            // Passed on even when the client has no player: the handler makes its own checks and
            // also answers the client with the reason for a refusal.
            requestExecuteConsoleCommand(clientSocket, packetReceived);
            return true;
        case ClientNotificationType::chat:
            // A seat is not asked for here, only a player whose client is ready. That is why the
            // chat line is later sent with seatIdOf, which copes with a missing seat.
            if (player == nullptr || clientSocket->getState() != STATE_READY)
            {
                logRefusal(LogLevel::warning, "chat refused: the client has no player");
                return true;
            }
            requestChat(clientSocket, *player, packetReceived);
            return true;
        case ClientNotificationType::askSaveMap:
            // The null test is needed beside the comparison: while there is no host, mHostPlayer
            // may be null too, and a client without a player would otherwise match it.
            if (player == nullptr || player != mHostPlayer)
            {
                logRefusal(LogLevel::warning, "Save refused: " + peerName(clientSocket) + " is not the host");
                return true;
            }
            requestSaveMap(player, packetReceived);
            return true;
        default:
            break;
    }

    // Everything else, the turn acknowledgements too, is for the players of the game.
    if (!isPlayerInGame(clientSocket))
    {
        logRefusal(LogLevel::warning, "Request type=" + Helper::toString(static_cast<int32_t>(type))
            + " refused: the client has no player with a seat");
        return true;
    }

    // From here on player is dereferenced without further tests, which rests on the isPlayerInGame
    // check above. A request that may come from a client without a seat has to be handled in the
    // first switch instead.
    switch (type)
    {
        case ClientNotificationType::ackNewTurn:
            requestAckNewTurn(clientSocket, packetReceived);
            break;
        case ClientNotificationType::askCreatureInfos:
            requestCreatureInfos(clientSocket, packetReceived);
            break;
        case ClientNotificationType::askTileInfos:
            requestTileInfos(clientSocket, packetReceived);
            break;
        case ClientNotificationType::askEntityPickUp:
            requestEntityPickUp(*player, packetReceived);
            break;
        case ClientNotificationType::askHandDrop:
            requestHandDrop(*player, packetReceived);
            break;
        case ClientNotificationType::askMarkTiles:
            requestMarkTiles(*player, packetReceived);
            break;
        case ClientNotificationType::askBuildRoom:
            requestBuildRoom(*player, packetReceived);
            break;
        case ClientNotificationType::askSellRoomTiles:
            // The packet is handed over with nothing read from it, so the manager finds the
            // request's fields from the start. The build requests differ: their handlers take the
            // type off the packet first and the manager goes on from there.
            RoomManager::sellRoomTiles(mGameMap, player, packetReceived);
            break;
        case ClientNotificationType::askBuildTrap:
            requestBuildTrap(*player, packetReceived);
            break;
        case ClientNotificationType::askSellTrapTiles:
            TrapManager::sellTrapTiles(mGameMap, player->getSeat(), packetReceived);
            break;
        case ClientNotificationType::askPickupWorker:
        case ClientNotificationType::askPickupFighter:
        {
            // The request carries no name: the server picks the creature for the sender's seat.
            // When there is none to pick, nothing happens and nothing is logged, since this is an
            // ordinary outcome and not a bad request.
            Creature* creature = type == ClientNotificationType::askPickupWorker
                ? mGameMap->getWorkerToPickupBySeat(player->getSeat())
                : mGameMap->getFighterToPickupBySeat(player->getSeat());
            if (creature != nullptr)
                player->pickUpEntity(creature);
            break;
        }
        case ClientNotificationType::askSlapEntity:
            requestSlapEntity(*player, packetReceived);
            break;
        case ClientNotificationType::askCastSpell:
            requestCastSpell(*player, packetReceived);
            break;
        case ClientNotificationType::askSetSkillTree:
            requestSetSkillTree(*player, packetReceived);
            break;
        case ClientNotificationType::askSetPlayerSettings:
        {
            // The setting reaches the seat only after a successful read, so a damaged packet
            // leaves the old setting and not the false given here.
            bool koCreatures = false;
            packetReceived >> koCreatures;
            if (readOk(packetReceived, "packetReceived >> koCreatures"))
                player->getSeat()->setPlayerSettings(koCreatures);
            break;
        }
        case ClientNotificationType::notifyTileRevealed:
        {
            int32_t xx = 0;
            int32_t yy = 0;
            packetReceived >> xx >> yy;
            if (!readOk(packetReceived, "packetReceived >> xx >> yy"))
                break;
            // The coordinates are the client's, so the tile is looked up before they are used to
            // mark anything. A place outside the map is passed over without a log line. The mark
            // is made for the sender's own seat, whose id is not taken from the packet.
            if (mGameMap->getTile(xx, yy) != nullptr)
                mGameMap->setTileEverVisited(player->getSeat()->getId(), xx, yy);
            break;
        }
        default:
            // Also reached by request types that belong to another handler, should they be passed
            // here; the number in the log is the raw enum value.
            logRefusal(LogLevel::critical,
                "Unhandled command received from client:" + Helper::toString(static_cast<int32_t>(type)));
            break;
    }
    return true;
}

// ---- game requests ----------------------------------------------------------------------------

void BDServer::requestChat(BDSocketClient* clientSocket, Player& player, BDPacket& packetReceived)
{
    // The line passes through stages, and the first that objects ends it: reading, the empty test,
    // making it one line, the length, removing what may not show, the visibility test and last the
    // pace. Since admitChatLine comes at the end, a line refused for its length or for having
    // nothing to show is not counted against the sender's pace.
    std::string chatMsg;
    packetReceived >> chatMsg;
    if (!readOk(packetReceived, "packetReceived >> chatMsg"))
        return;

    // An empty chat box sent says nothing.
    if (chatMsg.empty())
        return;

    // One line stays one line, whole, on every player's screen: bad bytes and control
    // characters (line breaks, NUL) become what shows. Every line goes to every player: what
    // one sends is bounded, so that it costs the others little of their bandwidth, whoever
    // reads slowly. What would turn the line around and pass it for another speaker's, hide in
    // it or pile over the lines around it goes; a line with nothing left to show is answered.
    chatMsg = Helper::toOneLine(chatMsg);
    // Stays empty while nothing speaks against the line. The text must read well inside a
    // sentence, because it is placed between "Your chat line was not sent: " and a full stop.
    std::string reason;
    // Counts characters and not bytes, so a line in a script that needs several bytes per letter
    // gets the same length. A line of exactly the limit passes. The count is taken before
    // cleanLine, so characters that cleaning would remove still count.
    if (Helper::countUtf8Characters(chatMsg) > MAX_CHAT_LINE_CHARACTERS)
        reason = "it is longer than " + Helper::toString(static_cast<uint64_t>(MAX_CHAT_LINE_CHARACTERS))
            + " characters";
    else
    {
        // The visibility test has to follow the cleaning: a line made up only of characters that
        // cleaning removes is not empty before it, but has nothing to show after it.
        chatMsg = UnicodeText::cleanLine(chatMsg);
        if (!Helper::hasVisibleCharacter(chatMsg))
            reason = "it has nothing to show";
        else
            reason = admitChatLine(clientSocket);
    }
    if (!reason.empty())
    {
        logRefusal(LogLevel::warning, "Chat line of " + peerName(clientSocket) + " refused: " + reason,
            Refusal::declined);
        answerRefusal(clientSocket, "Your chat line was not sent: " + reason + ".");
        return;
    }

    // A null player addresses the notification to everyone, the sender included, so the sender
    // sees the line come back from the server.
    ServerNotification notification(ServerNotificationType::chat, nullptr);
    // The reader takes the fields in this order: nickname, text, seat id. The seat id is -1 for a
    // player who has no seat yet.
    notification.mPacket << player.getNickname() << chatMsg << seatIdOf(&player);
    sendNotificationNow(notification);
}

// Returns an empty string when the line may go out, otherwise the reason as a piece of a sentence.
// Asking is part of sending: call it once for each line, and only when nothing else can refuse the
// line any more.
std::string BDServer::admitChatLine(BDSocketClient* clientSocket)
{
    // The time is read once and handed to whichever of the two checks applies. A client that chats
    // as a player is measured by the allowance in its own peer record; any other by its remote
    // address, so several such connections from one address are measured together.
    const ChatPace::Clock::time_point now = ChatPace::Clock::now();
    const ChatPace::Verdict verdict = chatsAsPlayer(clientSocket)
        ? mChatPace.admitPlayer(peerRecord(clientSocket).mBounds.mChat, now)
        : mChatPace.admitOther(clientSocket->getRemoteAddress(), now);
    switch (verdict)
    {
        case ChatPace::Verdict::relayed:
            return std::string();
        case ChatPace::Verdict::senderTooFast:
            return "you are sending lines too fast";
        case ChatPace::Verdict::chatBusy:
            return "the chat is busy, try again in a moment";
    }
    return std::string();
}

// Tells one client why its request was refused. The answer has an allowance of its own in the peer
// record, so a client that keeps sending refused requests does not draw an answer for each of
// them; when the allowance is used up the text is dropped, not kept for later.
void BDServer::answerRefusal(BDSocketClient* clientSocket, const std::string& text)
{
    // Whatever the log keeps of the refusal: a flood is told a few times a second.
    if (!peerRecord(clientSocket).mBounds.mAnswers.take(RateAllowance::Clock::now()))
        return;
    Player* player = clientSocket->getPlayer();
    // A client without a player must not be answered through sendNotificationNow: the notification
    // would carry a null player, which means everyone. The packet is then sent straight through
    // the client's socket. Both ways use the same fields, so the client reads them alike.
    ServerNotification answer(ServerNotificationType::chatServer, player);
    answer.mPacket << text << static_cast<int32_t>(0);
    if (player != nullptr)
        sendNotificationNow(answer);
    else
        clientSocket->send(answer.mPacket);
}

// Goes from the client's words to an entity in three steps: look it up by type and name, ask the
// entity whether this seat may take it, then put it in the hand. The hand changes only in the last
// step.
void BDServer::requestEntityPickUp(Player& player, BDPacket& packetReceived)
{
    int32_t entityType = 0;
    std::string entityName;
    packetReceived >> entityType >> entityName;
    if (!readOk(packetReceived, "packetReceived >> entityType >> entityName"))
        return;
    GameEntity* entity = mGameMap->getEntityFromTypeAndName(static_cast<GameEntityType>(entityType), entityName);
    if (entity == nullptr)
    {
        // The name is text chosen by the client, so it goes through logText before it is written
        // to the log, here and in the other refusals that quote a name.
        logRefusal(LogLevel::critical,
            "entityType=" + Helper::toString(entityType) + ", entityName=" + logText(entityName), Refusal::declined);
        return;
    }
    // The entity itself decides, with the sender's seat, so rules about who may pick up what
    // belong in tryPickup and not in this handler.
    if (!entity->tryPickup(player.getSeat()))
    {
        logRefusal(LogLevel::normal, "player=" + logText(player.getNickname()) + " could not pickup entity entityType="
            + Helper::toString(entityType) + ", entityName=" + logText(entityName), Refusal::declined);
        return;
    }
    player.pickUpEntity(entity);
}

// The packet holds the tile first and then what is dropped, and both helpers read from the same
// packet, so their order here must match the order in which the client wrote them.
void BDServer::requestHandDrop(Player& player, BDPacket& packetReceived)
{
    Tile* tile = mGameMap->tileFromPacket(packetReceived);
    const std::string seatText = Helper::toString(seatIdOf(&player));
    if (tile == nullptr)
    {
        logRefusal(LogLevel::critical, "player seatId=" + seatText + " send wrong tile", Refusal::declined);
        return;
    }
    // The drop names what the player's window shows first in the hand (the wheel turns the
    // window's hand only); a drop that names nothing drops the hand's first.
    uint32_t index = 0;
    // Filled by readDroppedEntity when it fails; index is filled when it succeeds. The index
    // counts places in the server's copy of the hand, whose order may differ from that in the
    // player's window.
    std::string refusal;
    if (!player.readDroppedEntity(packetReceived, index, refusal))
    {
        // Two failures look alike from outside: a packet that could not be read, and a readable
        // one naming something that cannot be dropped. The packet's state tells them apart, so
        // that only the first is logged as forbidden; the second can happen to an honest client
        // whose hand changed meanwhile.
        const bool malformed = !packetReceived;
        logRefusal(LogLevel::critical, "player seatId=" + seatText + " could not drop: " + refusal,
            malformed ? Refusal::forbidden : Refusal::declined);
        return;
    }
    // The empty hand is tested first: index is still 0 when the drop named nothing, and with an
    // empty hand there is no entity at that place for isDropHandPossible to look at.
    if (player.numObjectsInHand() == 0 || !player.isDropHandPossible(tile, index))
    {
        logRefusal(LogLevel::critical,
            "player seatId=" + seatText + " could not drop entity in hand on tile "
                + Tile::displayAsString(tile), Refusal::declined);
        return;
    }
    player.dropHand(tile, index);
}

// The same request sets and clears dig marks, depending on isDigSet. The corners are passed on as
// received, and rectangularRegion turns them into the list of tiles that is worked on.
void BDServer::requestMarkTiles(Player& player, BDPacket& packetReceived)
{
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    bool isDigSet = false;
    packetReceived >> x1 >> y1 >> x2 >> y2 >> isDigSet;
    if (!readOk(packetReceived, "packetReceived >> x1 >> y1 >> x2 >> y2 >> isDigSet"))
        return;
    player.markTilesForDigging(isDigSet, mGameMap->rectangularRegion(x1, y1, x2, y2), true);
}

// Takes only the type from the packet; the rest is left for RoomManager::buildRoom, which gets the
// same packet and continues behind it. Adding a field here therefore means changing what the
// client writes at the same place.
void BDServer::requestBuildRoom(Player& player, BDPacket& packetReceived)
{
    uint32_t typeValue = 0;
    packetReceived >> typeValue;
    if (!readOk(packetReceived, "packetReceived >> type"))
        return;
    const RoomType type = static_cast<RoomType>(typeValue);
    const std::string seatText = Helper::toString(seatIdOf(&player));
    // The range is tested on the unsigned number and stands first, so SkillManager is never asked
    // about a type beyond the known rooms. A negative number sent by a client arrives as a very
    // large one and fails the same test.
    if (typeValue >= NB_ROOM_TYPES || !SkillManager::isRoomAvailable(type, player.getSeat()))
    {
        logRefusal(LogLevel::normal, "WARNING: player seatId=" + seatText + " asked to build a room not available: "
            + RoomManager::getRoomNameFromRoomType(type), Refusal::declined);
        return;
    }
    if (!RoomManager::buildRoom(mGameMap, type, &player, packetReceived))
        logRefusal(LogLevel::normal,
            "WARNING: player seatId=" + seatText + " couldn't build room: "
                + RoomManager::getRoomNameFromRoomType(type), Refusal::declined);
}

// Works like the room request, with one addition: after a trap has been placed the player may be
// reminded that a workshop is needed. The trap stays built in either case; the reminder refuses
// nothing.
void BDServer::requestBuildTrap(Player& player, BDPacket& packetReceived)
{
    uint32_t typeValue = 0;
    packetReceived >> typeValue;
    if (!readOk(packetReceived, "packetReceived >> type"))
        return;
    const TrapType type = static_cast<TrapType>(typeValue);
    const std::string seatText = Helper::toString(seatIdOf(&player));
    if (!SkillManager::isTrapAvailable(type, player.getSeat()))
    {
        logRefusal(LogLevel::normal, "WARNING: player seatId=" + seatText + " asked to build a trap not available: "
            + TrapManager::getTrapNameFromTrapType(type), Refusal::declined);
        return;
    }
    if (!TrapManager::buildTrap(mGameMap, type, &player, packetReceived))
    {
        logRefusal(LogLevel::normal,
            "WARNING: player seatId=" + seatText + " couldn't build trap: "
                + TrapManager::getTrapNameFromTrapType(type), Refusal::declined);
        return;
    }
    // The reminder is a chat text, so it is of use only to a human who is still playing.
    if (!player.getIsHuman() || player.getHasLost())
        return;
    for (Room* workshop : mGameMap->getRoomsByTypeAndSeat(RoomType::workshop, player.getSeat()))
    {
        // A workshop that covers no tiles any more can still be in the list, so being listed is
        // not enough: one with at least one tile must be found to leave out the reminder.
        if (workshop->numCoveredTiles() > 0)
            return;
    }
    // Queued notifications are allocated with new and handed over to the queue; they are not
    // deleted here. Those sent at once with sendNotificationNow live on the stack instead.
    ServerNotification* notification = new ServerNotification(ServerNotificationType::chatServer, &player);
    notification->mPacket << std::string("You need a workshop to craft the trap!") << static_cast<int32_t>(0);
    queueServerNotification(notification);
}

// Accepts one number only. If turn 12 was the last one sent, 12 is stored for this client, while
// 11 and 13 are logged and leave the stored number as it was.
void BDServer::requestAckNewTurn(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    int64_t turn = 0;
    packetReceived >> turn;
    if (!readOk(packetReceived, "packetReceived >> turn"))
        return;
    if (clientSocket == nullptr)
        return;
    // Turns are sent one at a time, each once every player acknowledged the one before: the
    // last turn sent is the only one a player can acknowledge. Another number would make the
    // game wait for an acknowledgement of a turn it already has.
    const int64_t sent = mGameMap->getTurnNumber();
    // The test for a negative number is not covered by the comparison: should the map's own turn
    // number be negative, an equal number from a client would otherwise pass.
    if (turn < 0 || turn != sent)
    {
        logRefusal(LogLevel::warning, "Turn acknowledgement refused: " + peerName(clientSocket) + " acknowledged turn "
            + Helper::toString(turn) + ", the last turn sent is " + Helper::toString(sent));
        return;
    }
    clientSocket->setLastTurnAck(turn);
    // When it came tells how long the other players waited for it.
    if (clientSocket == mCurrentPeer)
        peerRecord(clientSocket).mLastAckAt = PeerClock::now();
}

// Changes the list of creatures this client is told about and sends nothing itself. A refresh for
// a new name adds it, no refresh for a listed name removes it, and the two other combinations
// change nothing, so repeating a request does no harm.
void BDServer::requestCreatureInfos(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    std::string name;
    bool refreshEachTurn = false;
    packetReceived >> name >> refreshEachTurn;
    if (!readOk(packetReceived, "packetReceived >> name >> refreshEachTurn"))
        return;
    // The index operator makes an empty list at a client's first request, so no separate set-up is
    // needed.
    std::vector<std::string>& names = mCreatureInfoSubscriptions[clientSocket];
    // The iterator is used again for the erase below, which is valid because nothing changes the
    // vector between the two. Only adding asks whether the creature exists: a client can still end
    // the subscription of a creature that has left the map.
    auto it = std::find(names.begin(), names.end(), name);
    // Only creatures of the map: the list never outgrows the map, whatever a client sends.
    if (refreshEachTurn && it == names.end() && mGameMap->getCreature(name) == nullptr)
    {
        logRefusal(LogLevel::warning, "creature infos refused for unknown creature=" + logText(name), Refusal::declined);
        return;
    }
    if (refreshEachTurn && it == names.end())
        keepSubscription(names, name);
    else if (!refreshEachTurn && it != names.end())
        names.erase(it);
}

// Follows the same four cases as the creature request, with the pair of coordinates in place of
// the name. Two requests for the same tile compare equal, so a tile is listed once at most for a
// client.
void BDServer::requestTileInfos(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    int32_t xx = 0;
    int32_t yy = 0;
    bool refreshEachTurn = false;
    packetReceived >> xx >> yy >> refreshEachTurn;
    if (!readOk(packetReceived, "packetReceived >> xx >> yy >> refreshEachTurn"))
        return;
    std::vector<std::pair<int32_t, int32_t>>& tiles = mTileInfoSubscriptions[clientSocket];
    const std::pair<int32_t, int32_t> pos(xx, yy);
    auto it = std::find(tiles.begin(), tiles.end(), pos);
    // Only tiles of the map: the list never outgrows the map, whatever a client sends.
    if (refreshEachTurn && it == tiles.end() && mGameMap->getTile(xx, yy) == nullptr)
    {
        logRefusal(LogLevel::warning, "tile infos refused for a tile outside the map x=" + Helper::toString(xx) + ", y="
            + Helper::toString(yy), Refusal::declined);
        return;
    }
    if (refreshEachTurn && it == tiles.end())
        keepSubscription(tiles, pos);
    else if (!refreshEachTurn && it != tiles.end())
        tiles.erase(it);
}

// Looks the entity up like the pick-up request does, but asks canSlap in place of tryPickup. The
// confirmation goes to the player who slapped, not to everyone.
void BDServer::requestSlapEntity(Player& player, BDPacket& packetReceived)
{
    int32_t entityType = 0;
    std::string entityName;
    packetReceived >> entityType >> entityName;
    if (!readOk(packetReceived, "packetReceived >> entityType >> entityName"))
        return;
    const std::string seatText = Helper::toString(seatIdOf(&player));
    GameEntity* entity = mGameMap->getEntityFromTypeAndName(static_cast<GameEntityType>(entityType), entityName);
    if (entity == nullptr)
    {
        logRefusal(LogLevel::warning,
            "entityType=" + Helper::toString(entityType) + ", entityName=" + logText(entityName), Refusal::declined);
        return;
    }
    if (!entity->canSlap(player.getSeat()))
    {
        logRefusal(LogLevel::normal,
            "player seatId=" + seatText + " could not slap entity entityType=" + Helper::toString(entityType)
            + ", entityName=" + logText(entityName), Refusal::declined);
        return;
    }
    // The name is read before the slap and the entity is not touched again afterwards, so this
    // handler does not depend on what state slap() leaves it in.
    BD_LOG_INF("player seatId=" + seatText + " slapped entity " + entity->getName());
    entity->slap();
    ServerNotification notification(ServerNotificationType::entitySlapped, &player);
    sendNotificationNow(notification);
}

// The checks run from cheap to specific: the number, whether the seat may use the spell, then its
// cooldown. The spell's own fields, such as its target, are not read here but left in the packet
// for castSpell.
void BDServer::requestCastSpell(Player& player, BDPacket& packetReceived)
{
    uint32_t typeValue = 0;
    packetReceived >> typeValue;
    if (!readOk(packetReceived, "packetReceived >> spellType"))
        return;
    const SpellType type = static_cast<SpellType>(typeValue);
    // 0 is refused although it lies below the upper bound, so valid spell numbers run from 1 to
    // NB_SPELL_TYPES - 1. Both tests must stay in front of isSpellAvailable and of the cooldown
    // lookup, which take the type as known.
    if (typeValue == 0 || typeValue >= Player::NB_SPELL_TYPES || !SkillManager::isSpellAvailable(type, player.getSeat()))
    {
        logRefusal(LogLevel::warning, "player " + logText(player.getNickname()) + " asked to cast a spell not available: "
            + SpellManager::getSpellNameFromSpellType(type), Refusal::declined);
        return;
    }
    const uint32_t cooldown = player.getSpellCooldownTurns(type);
    // The value is the number of turns still to wait: at 3 the request is refused and the log
    // names the 3, at 0 the spell may be cast.
    if (cooldown > 0)
    {
        logRefusal(LogLevel::warning, "player " + logText(player.getNickname()) + " asked to cast a spell "
            + SpellManager::getSpellNameFromSpellType(type) + " before end of cooldown: " + Helper::toString(cooldown),
            Refusal::declined);
        return;
    }
    BD_LOG_INF("Player id: " + Helper::toString(seatIdOf(&player)) + " casts spell "
        + SpellManager::getSpellNameFromSpellType(type));
    // The cooldown begins only when castSpell reports success. A spell that fails, for instance
    // for its target, can be tried again at once.
    if (SpellManager::castSpell(mGameMap, type, &player, packetReceived))
        player.setSpellCooldownTurns(type, SpellManager::getSpellCooldown(type));
}

// Replaces the whole list in one step. The skills are gathered in a local vector first, so a
// packet that breaks off halfway leaves the seat's old skill tree untouched.
void BDServer::requestSetSkillTree(Player& player, BDPacket& packetReceived)
{
    uint32_t nbItems = 0;
    packetReceived >> nbItems;
    if (!readOk(packetReceived, "packetReceived >> nbItems"))
        return;
    // The count is the peer's: items are read one by one, so the list never grows beyond
    // what the packet really holds.
    std::vector<SkillType> skills;
    // If a packet claims 1000 items but holds 3, the fourth read fails and the request ends there.
    // For the same reason no space is reserved from nbItems, which would let the claimed number
    // decide how much memory is taken.
    for (uint32_t i = 0; i < nbItems; ++i)
    {
        int32_t skill = 0;
        packetReceived >> skill;
        if (!readOk(packetReceived, "packetReceived >> skill"))
            return;
        skills.push_back(static_cast<SkillType>(skill));
    }
    player.getSeat()->setSkillTree(skills);
}

// Has three parts: read the optional target, work out the path for the server's mode, then write
// the file and announce the result. Refusals before the writing are told to the sender alone, the
// outcome of the writing to everyone.
void BDServer::requestSaveMap(Player* player, BDPacket& packetReceived)
{
    // Beyond being the host, the player needs this program's own client to be connected. The other
    // tests repeat those of processGameRequest, so the method keeps its rule whoever calls it.
    if (player == nullptr || player != mHostPlayer || !isOwnClientConnected())
        return;

    // The quick save comes without a folder and a file name.
    std::string receivedFilePath;
    std::string receivedFileLevel;
    // Asks whether anything is left in the packet, because reading a string from an empty one
    // would fail and turn a quick save into a refused request. If there is a folder there must
    // also be a file name.
    if (!packetReceived.getPacket().endOfPacket())
    {
        packetReceived >> receivedFilePath;
        if (!readOk(packetReceived, "packetReceived >>receivedFilePath"))
            return;
        packetReceived >> receivedFileLevel;
        if (!readOk(packetReceived, "packetReceived >>receivedFileLevel"))
            return;
    }

    // The received folder and file name matter only in the editor. In the other modes they are
    // read, but the path is built from the level's name and the time.
    const ServerMode mode = getServerMode();
    // Applies to the editor alone; a running game is saved whatever the player holds. It is tested
    // before a path is worked out, so nothing on disk is touched.
    if (mode == ServerMode::editor && player->numObjectsInHand() > 0)
    {
        ServerNotification notification(ServerNotificationType::chatServer, player);
        notification.mPacket << (MAP_NOT_SAVED_TEXT + " because player hand is not empty")
                             << static_cast<int32_t>(0);
        sendNotificationNow(notification);
        return;
    }

    // levelPath refers to the map's own string, while fileLevel is a copy of its last part without
    // the folders. For "levels/Cave.level" it is "Cave.level".
    const std::string& levelPath = mGameMap->getLevelFileName();
    const std::string fileLevel = boost::filesystem::path(levelPath).filename().string();
    std::string path;
    if (mode == ServerMode::editor)
    {
        // Two empty strings count as a quick save, exactly like a packet without them, and write
        // over the level that is open.
        if (receivedFilePath.empty() && receivedFileLevel.empty())
        {
            path = levelPath;
        }
        else
        {
            // A level is saved under a new name only into the user's level folders.
            const std::string refused = LevelFolders::checkSaveAsTarget(receivedFilePath, receivedFileLevel,
                LevelFolders::userLevelFolders(), path);
            // An empty text means the target was accepted, and path has then been filled by the
            // call. In the other case path is not used: the player is told the reason and the
            // method ends.
            if (!refused.empty())
            {
                BD_LOG_WRN("Save as refused: folder=" + logText(receivedFilePath) + ", file=" + logText(receivedFileLevel));
                ServerNotification notification(ServerNotificationType::chatServer, player);
                notification.mPacket << (MAP_NOT_SAVED_TEXT + ": " + refused) << static_cast<int32_t>(0);
                sendNotificationNow(notification);
                return;
            }
        }
    }
    else
    {
        // Each saved game gets a name beginning with the time, so saves sort by age and seldom
        // meet. "Cave.level" in a multiplayer game becomes "2024-05-06_070809-MP-Cave.level".
        std::string name = timeStamp() + "-";
        switch (mode)
        {
            case ServerMode::singlePlayer:
                name += "SK-" + fileLevel;
                break;
            case ServerMode::multiPlayer:
                name += "MP-" + fileLevel;
                break;
            case ServerMode::loadedGame:
            {
                // The name of a loaded game already begins with an older time, which must go or
                // names would grow with each save. In "2024-05-06_070809-SK-Cave.level" the mark
                // is found at 18, so "SK-Cave.level" is kept and put behind the new time.
                const std::size_t sk = fileLevel.find("SK-");
                const std::size_t mp = fileLevel.find("MP-");
                // npos is the largest value of its type, so the minimum is the mark that was
                // found, or the earlier one if the level's own name holds the other. It is npos
                // only when neither occurs.
                const std::size_t first = std::min(sk, mp);
                if (first == std::string::npos)
                {
                    // A loaded file that carries neither mark, perhaps because it was renamed, is
                    // still saved: its whole name is put behind the new time.
                    BD_LOG_ERR("fileLevel=" + logText(fileLevel));
                    name += fileLevel;
                }
                else
                {
                    name += fileLevel.substr(first);
                }
                break;
            }
            default:
                BD_LOG_ERR("mode=" + Helper::toString(static_cast<int32_t>(mode)));
                name += fileLevel;
                break;
        }
        const ResourceManager* resources = ResourceManager::getSingletonPtr();
        // Without a ResourceManager the folder part is empty, so the file lands in the working
        // directory. The two parts are joined without a separator, so getSaveGamePath has to end
        // with one.
        path = (resources != nullptr ? resources->getSaveGamePath() : std::string()) + name;
    }

    // Never through a link: it could lead anywhere. An existing file is moved aside to
    // ".bak" and the level written whole beside it before it takes its place.
    boost::system::error_code error;
    // The form with an error code does not throw, and the link itself is examined, not what it
    // points to. The one result answers both questions below, whether the path is a link and
    // whether a backup is wanted. A missing file is the normal case for a new save and leads to an
    // empty backup name.
    const boost::filesystem::file_status status = boost::filesystem::symlink_status(path, error);
    // Remains false when the path is a link, so that case ends in the same failure message as a
    // file that could not be written.
    bool saved = false;
    if (boost::filesystem::is_symlink(status))
        BD_LOG_WRN("Refused to save over a symbolic link: " + logText(path));
    else
        saved = MapHandler::writeGameMapToFile(path, *mGameMap,
            boost::filesystem::exists(status) ? path + ".bak" : std::string());

    std::string message;
    if (saved)
        message = MAP_SAVED_TEXT + path;
    else
        message = MAP_NOT_WRITTEN_TEXT + path + "\nPlease check logs.";
    // Addressed to everyone: in a multiplayer game the others learn of the save too.
    ServerNotification notification(ServerNotificationType::chatServer, nullptr);
    notification.mPacket << message << static_cast<int32_t>(0);
    sendNotificationNow(notification);
}

// Checks the sender before it reads the packet, unlike the other handlers, so a client that may
// not use the console is told so whatever its packet holds.
void BDServer::requestExecuteConsoleCommand(BDSocketClient* clientSocket, BDPacket& packetReceived)
{
    if (clientSocket == nullptr)
        return;

    // Only a player that finished its hand-shake may change the game through the console;
    // in a multiplayer game only the host, unless the host opened the console to all.
    Player* player = clientSocket->getPlayer();
    // There are two texts because they have different readers: the log line names the player,
    // while refusal speaks to the client itself. Both are set together, and an empty refusal means
    // that the command may run.
    std::string logLine;
    std::string refusal;
    if (player == nullptr || clientSocket->getState() != STATE_READY)
    {
        logLine = "Console command refused: the client has not completed its hand-shake";
        refusal = "Console command refused: you are not a player of this game";
    }
    else if (getServerMode() == ServerMode::multiPlayer && player != mHostPlayer && !mConsoleOpenToAllPlayers)
    {
        logLine = "Console command refused: " + logText(player->getNickname()) + " is not the host";
        refusal = "Console command refused: only the host may run console commands";
    }
    if (!refusal.empty())
    {
        logRefusal(LogLevel::warning, logLine);
        answerRefusal(clientSocket, refusal);
        return;
    }

    uint32_t nbArgs = 0;
    packetReceived >> nbArgs;
    if (!readOk(packetReceived, "packetReceived >> nbArgs"))
        return;
    // Nothing runs until the last word has been read, so a packet that breaks off never executes
    // half a command. As with the skills, the list grows with what was really read and not with
    // the announced count.
    std::vector<std::string> words;
    for (uint32_t i = 0; i < nbArgs; ++i)
    {
        std::string word;
        packetReceived >> word;
        if (!readOk(packetReceived, "packetReceived >> str"))
            return;
        words.push_back(word);
    }
    executeConsoleCommand(player, mGameMap, words);
}

// False as well when this program has no client at all, so requestSaveMap refuses to save in that
// case.
bool BDServer::isOwnClientConnected() const
{
    const BDClient* client = BDClient::getSingletonPtr();
    return client != nullptr && client->isConnected();
}

// Recognises the program's own client by its connection and not by its name or address. The two
// sides of one connection see the same two ends swapped: what is local for the client is remote
// for the server's socket.
bool BDServer::isOwnClient(const BDSocketClient* client) const
{
    const BDClient* own = BDClient::getSingletonPtr();
    return client != nullptr && own != nullptr
        && client->getConnectionEnds().isOtherEndOf(own->getConnectionEnds());
}

// A wider question than isOwnClient: it is also true while the matter cannot be decided yet. Treat
// that answer as provisional and ask isOwnClient once the ends are known.
bool BDServer::mayBeOwnClient(const BDSocketClient* client) const
{
    if (isOwnClient(client))
        return true;
    // Accepted while this program's client was still connecting: it may be that one, whose
    // ends are not yet known. Its first message tells (the client sends only once connected).
    const BDClient* own = BDClient::getSingletonPtr();
    // All four must hold: there is a client, it is still connecting, its ends are not set, and the
    // connection comes from this machine. Once the ends are set, the comparison in isOwnClient
    // alone decides.
    return own != nullptr && own->isConnecting() && !own->getConnectionEnds().isSet()
        && Platform::isLoopbackAddress(client->getRemoteAddress());
}

// ---- editor requests --------------------------------------------------------------------------

bool BDServer::processEditorRequest(BDSocketClient* clientSocket, ClientNotificationType type,
    BDPacket& packetReceived)
{
    if (clientSocket == nullptr)
        return true;
    Player* player = clientSocket->getPlayer();

    // Only the editor's own player edits, and only in the editor.
    if (getServerMode() != ServerMode::editor)
    {
        // The mode is tested before the player, so outside the editor each of these requests is
        // refused in the same way, whoever sends it.
        logRefusal(LogLevel::critical, std::string(type == ClientNotificationType::editorCreateFighter
                ? "Received editor command while wrong mode="
                : "Received editor command while wrong mode mode")
            + Helper::toString(static_cast<int32_t>(getServerMode())));
        return true;
    }
    if (!isPlayerInGame(clientSocket))
    {
        logRefusal(LogLevel::warning, "Request type=" + Helper::toString(static_cast<int32_t>(type))
            + " refused: the client has no player with a seat");
        return true;
    }

    // Many of these requests work on mEditorContainer, the editor's one movable copy of a region.
    // It is null while there is no copy, and such requests then do nothing and send no
    // confirmation.
    switch (type)
    {
        case ClientNotificationType::editorAskDeleteDraggableTileContainer:
            if (mEditorContainer == nullptr)
                break;
            // The copy is deleted before the confirmation is queued, so the client hears of it
            // only when it is gone on the server.
            deleteEditorContainer();
            queueServerNotification(new ServerNotification(ServerNotificationType::pingDeleteDraggableTileContainer, player));
            break;
        case ClientNotificationType::editorAskCreateMapLight:
            requestEditorCreateMapLight(*player);
            break;
        case ClientNotificationType::createAllEntities:
            if (mEditorContainer == nullptr)
                break;
            mEditorContainer->createAllEntities();
            if (player != nullptr)
                queueServerNotification(new ServerNotification(ServerNotificationType::pingCreateAllEntities, player));
            break;
        case ClientNotificationType::editorAskChangeTile:
        case ClientNotificationType::editorAskChangeTiles:
            requestEditorChangeTiles(type == ClientNotificationType::editorAskChangeTiles, packetReceived);
            break;
        case ClientNotificationType::editorAskCreateDraggableTileContainer:
            requestEditorCreateContainer(player, packetReceived);
            break;
        case ClientNotificationType::editorAskMoveDeltaDraggableTileContainer:
        {
            // In spite of their names these two are distances to move by, added to the copy's
            // present place, not a size.
            int32_t sizeX = 0;
            int32_t sizeY = 0;
            packetReceived >> sizeX >> sizeY;
            if (!readOk(packetReceived, "packetReceived >> sizeX >> sizeY"))
                break;
            if (mEditorContainer != nullptr
                && !mEditorContainer->moveDelta(static_cast<float>(sizeX), static_cast<float>(sizeY)))
                logRefusal(LogLevel::warning, "editor copy move refused", Refusal::declined);
            break;
        }
        case ClientNotificationType::editorAskSetRoundedPositionDraggableTileContainer:
        {
            float posX = 0.0f;
            float posY = 0.0f;
            float offsetX = 0.0f;
            float offsetY = 0.0f;
            packetReceived >> posX >> posY >> offsetX >> offsetY;
            if (!readOk(packetReceived, "packetReceived >> posX >> posY >> offsetX >> offsetY")
               )
            {
                break;
            }
            // A place refused leaves the copy where it was, and the client is not told to move it.
            if (mEditorContainer != nullptr
                && !mEditorContainer->setRoundedPosition(Ogre::Vector2(posX, posY), Ogre::Vector2(offsetX, offsetY)))
            {
                logRefusal(LogLevel::warning, "editor copy place refused", Refusal::declined);
                break;
            }
            if (player != nullptr)
            {
                // The client gets back the four numbers it sent, and only after the server's copy
                // has taken them, so both sides place the copy from the same values.
                ServerNotification notification(
                    ServerNotificationType::pingEditorAskSetRoundedPositionDraggableTileContainer, player);
                notification.mPacket << posX << posY << offsetX << offsetY;
                sendNotificationNow(notification);
            }
            break;
        }
        case ClientNotificationType::editorAskCopyRoom:
        case ClientNotificationType::editorAskCopyTrap:
            if (mEditorContainer == nullptr)
                break;
            // Writes the copy's rooms or traps into the map; the opposite direction is taken by
            // the reveal requests. The sender's seat is passed for the log only, as each building
            // keeps its own owner.
            requestEditorPasteBuildings(type == ClientNotificationType::editorAskCopyRoom, seatIdOf(player));
            break;
        case ClientNotificationType::editorAskBuildRoom:
        {
            uint32_t typeValue = 0;
            packetReceived >> typeValue;
            if (!readOk(packetReceived, "packetReceived >> type"))
                break;
            const RoomType roomType = static_cast<RoomType>(typeValue);
            if (!RoomManager::buildRoomEditor(mGameMap, roomType, packetReceived))
                logRefusal(LogLevel::normal,
                    "WARNING: player seatId=" + Helper::toString(seatIdOf(player)) + " couldn't build room: "
                    + RoomManager::getRoomNameFromRoomType(roomType), Refusal::declined);
            break;
        }
        case ClientNotificationType::editorAskBuildTrap:
        case ClientNotificationType::editorAskBuildTrapWithActivation:
        {
            // Both request types are handled alike: the difference between them is not looked at
            // here, and what follows the type is read by buildTrapEditor.
            uint32_t typeValue = 0;
            packetReceived >> typeValue;
            if (!readOk(packetReceived, "packetReceived >> type"))
                break;
            const TrapType trapType = static_cast<TrapType>(typeValue);
            if (!TrapManager::buildTrapEditor(mGameMap, trapType, packetReceived))
                logRefusal(LogLevel::normal,
                    "WARNING: player seatId=" + Helper::toString(seatIdOf(player)) + " couldn't build trap: "
                    + TrapManager::getTrapNameFromTrapType(trapType), Refusal::declined);
            break;
        }
        case ClientNotificationType::editorAskDestroyRoomTiles:
            RoomManager::sellRoomTilesEditor(mGameMap, packetReceived);
            break;
        case ClientNotificationType::editorAskDestroyTrapTiles:
            TrapManager::sellTrapTilesEditor(mGameMap, packetReceived);
            break;
        case ClientNotificationType::editorAskRevealTiles:
        {
            uint32_t x1 = 0;
            uint32_t y1 = 0;
            packetReceived >> x1 >> y1;
            if (!readOk(packetReceived, "packetReceived >> x1 >> y1"))
                break;
            if (mEditorContainer != nullptr)
                requestEditorRevealTiles();
            break;
        }
        case ClientNotificationType::editorAskRevealRooms:
        case ClientNotificationType::editorAskRevealTraps:
        {
            uint32_t x1 = 0;
            uint32_t y1 = 0;
            uint32_t x2 = 0;
            uint32_t y2 = 0;
            packetReceived >> x1 >> y1 >> x2 >> y2;
            if (!readOk(packetReceived, "packetReceived >> x1 >> y1 >> x2 >> y2"))
                break;
            // The corners are unsigned, and the handler compares them with the tiles' places in
            // the map, not in the copy.
            if (mEditorContainer != nullptr)
                requestEditorRevealBuildings(type == ClientNotificationType::editorAskRevealRooms, x1, y1, x2, y2);
            break;
        }
        case ClientNotificationType::editorCreateWorker:
        case ClientNotificationType::editorCreateFighter:
            requestEditorCreateCreature(player, type == ClientNotificationType::editorCreateFighter, packetReceived);
            break;
        default:
            logRefusal(LogLevel::critical,
                "Unhandled command received from client:" + Helper::toString(static_cast<int32_t>(type)));
            break;
    }
    return true;
}

// The pointer must be reset along with the delete: the other requests take a non-null pointer as a
// copy they can use, and requestEditorCreateContainer makes a new one only while it is null. The
// seats outlive the copy, which is why their records of it are cleared by hand.
void BDServer::deleteEditorContainer()
{
    delete mEditorContainer;
    mEditorContainer = nullptr;
    // The seats' knowledge of the copy's tiles goes with it.
    for (Seat* seat : mGameMap->getSeats())
        seat->clearDraggableTilesStates();
}

// Serves a single tile and a rectangle with the same code. It reads and checks the request,
// changes what the rule allows, then sends the changed tiles to the human seats.
void BDServer::requestEditorChangeTiles(bool rectangle, BDPacket& packetReceived)
{
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    uint32_t tileType = 0;
    // Tested with isfinite before its range: a NaN is neither below 0 nor above 100, so the two
    // comparisons alone would let it through. The bounds 0 and 100 themselves are accepted.
    double tileFullness = 0.0;
    int32_t seatId = 0;
    if (rectangle)
    {
        packetReceived >> x1 >> y1 >> x2 >> y2 >> tileType >> tileFullness >> seatId;
        if (!readOk(packetReceived, "packetReceived >> x1 >> y1 >> x2 >> y2 >> tileType >> tileFullness >> seatId"))
            return;
    }
    else
    {
        packetReceived >> x1 >> y1 >> tileType >> tileFullness >> seatId;
        if (!readOk(packetReceived, "packetReceived >> x1 >> y1 >> tileType >> tileFullness >> seatId"))
            return;
        // A single tile becomes a rectangle of one: (7, 3) turns into the region from (7, 3) to
        // (7, 3).
        x2 = x1;
        y2 = y1;
    }
    // Only what a level file can hold: a bad value would reach every seat's tables.
    if (!isEditableTileType(tileType) || !std::isfinite(tileFullness) || tileFullness < 0.0 || tileFullness > 100.0)
    {
        logRefusal(LogLevel::warning, "editor tile change refused tileType=" + Helper::toString(tileType)
            + ", tileFullness=" + Helper::toString(tileFullness), Refusal::declined);
        return;
    }

    // Holds only the tiles that took the change. A rectangle that lies partly under a building
    // changes around it, and the refresh lists just the changed part; if no tile changed, nothing
    // is sent.
    std::vector<Tile*> changed;
    for (Tile* tile : mGameMap->rectangularRegion(x1, y1, x2, y2))
    {
        if (applyEditorTileChange(*mGameMap, tile, static_cast<TileType>(tileType), tileFullness, seatId))
            changed.push_back(tile);
    }
    if (changed.empty())
        return;

    for (Seat* seat : mGameMap->getSeats())
    {
        if (!seat->isHumanSeat())
            continue;
        // Each human seat needs a notification of its own, because the tiles are exported as that
        // seat knows them. The count goes first and must equal the number of tiles written by the
        // loop.
        ServerNotification notification(ServerNotificationType::refreshTiles, seat->getPlayer());
        notification.mPacket << static_cast<uint32_t>(changed.size())
                             << static_cast<uint32_t>(GameMapType::gameMap);
        for (Tile* tile : changed)
        {
            mGameMap->tileToPacket(notification.mPacket, tile);
            // Must come before the export: it brings the seat's record of the tile up to date, and
            // the export then writes what the seat knows.
            seat->updateTileStateForSeat(tile, !rectangle);
            tile->exportToPacketForUpdate(notification.mPacket, seat);
        }
        sendNotificationNow(notification);
    }
}

// Builds the copy completely before mEditorContainer points to it, so a failure on the way leaves
// the editor without a copy and not with a half-made one.
void BDServer::requestEditorCreateContainer(Player* player, BDPacket& packetReceived)
{
    // The order is size, position, then the lowest and highest corner of the marked region, x
    // before y each time. The server uses the first four; all eight go back to the client in the
    // confirmation.
    int32_t values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t& value : values)
        packetReceived >> value;
    if (!readOk(packetReceived, "packetReceived >> sizeX >> sizeY >> posX >> posY >> TileMarkerMinX>> TileMarkerMinY "
                                ">> TileMarkerMaxX>>TileMarkerMaxY"))
        return;
    // One copy at a time: while there is one, a further request is dropped without an answer, and
    // the client has to ask for its deletion first.
    if (mEditorContainer != nullptr || player == nullptr)
        return;
    const int32_t sizeX = values[0];
    const int32_t sizeY = values[1];
    // A copy of a region of the map is never larger than the map, and it stands where the
    // tiles' places plus its offset stay within what the copy's arithmetic holds.
    if (sizeX < 1 || sizeY < 1 || sizeX > mGameMap->getMapSizeX() || sizeY > mGameMap->getMapSizeY()
        || !DraggableTileContainer::isPlaceable(static_cast<float>(values[2]), static_cast<float>(values[3])))
    {
        logRefusal(LogLevel::warning,
            "editor copy refused sizeX=" + Helper::toString(sizeX) + ", sizeY=" + Helper::toString(sizeY) + ", posX="
                + Helper::toString(values[2]) + ", posY=" + Helper::toString(values[3]),
            Refusal::declined);
        return;
    }

    DraggableTileContainer* container = new DraggableTileContainer(true);
    // The container is still held by this method alone here, so it must be deleted by hand when
    // the map cannot be made.
    if (!container->createNewMap(sizeX, sizeY))
    {
        delete container;
        return;
    }
    container->setPosition(static_cast<float>(values[2]), static_cast<float>(values[3]));
    for (Seat* seat : mGameMap->getSeats())
        container->addSeat(seat);
    // The loops stay within the size that createNewMap has just accepted, so the tiles are used
    // without a null test.
    for (int32_t x = 0; x < sizeX; ++x)
        for (int32_t y = 0; y < sizeY; ++y)
            container->getTile(x, y)->setSeats(mGameMap->getSeats());
    for (Seat* seat : container->getSeats())
    {
        // The order matters: the seat's knowledge is set up for the copy's size before the tiles
        // report themselves as seen, and what was seen is sent only after the last tile has
        // reported.
        seat->initTileKnowledge(container, sizeX, sizeY);
        for (int32_t x = 0; x < sizeX; ++x)
            for (int32_t y = 0; y < sizeY; ++y)
                container->getTile(x, y)->notifyVision(seat, GameMapType::draggableTileContainer);
        seat->sendVisibleTiles();
    }
    mEditorContainer = container;

    ServerNotification notification(ServerNotificationType::pingCreateDraggableTileContainer, player);
    for (int32_t value : values)
        notification.mPacket << value;
    sendNotificationNow(notification);
}

// Pastes by writing, for each building of the copy, the same kind of packet a client would send to
// build it, and giving that to the editor's build methods. Their rules thus hold for pasted
// buildings too. The caller has made sure that there is a copy.
void BDServer::requestEditorPasteBuildings(bool rooms, int32_t senderSeatId)
{
    const Ogre::Vector2 offset = mEditorContainer->getPositionOffset();
    auto bodyFor = [&](Building& building, bool checkTileData) {
        BDPacket body;
        // The layout is that of a build request behind its type: owner's seat id or -1, the number
        // of tiles, then the coordinates.
        body << (building.getSeat() != nullptr ? building.getSeat()->getId() : -1)
             << static_cast<uint32_t>(building.numCoveredTiles());
        for (Tile* tile : building.getCoveredTiles())
        {
            if (checkTileData && building.getTileData(tile) == nullptr)
            {
                BD_LOG_ERR("building=" + building.getName() + ", tile=" + Tile::displayAsString(tile));
                continue;
            }
            // Adds the copy's offset to get from its own coordinates to those of the map. With the
            // offset at (10, 5), tile (2, 3) of the copy is written as (12, 8).
            body << static_cast<int32_t>(tile->getX() + offset.x) << static_cast<int32_t>(tile->getY() + offset.y);
        }
        return body;
    };

    if (rooms)
    {
        const std::vector<Room*> list = mEditorContainer->getRooms();
        for (Room* room : list)
        {
            BDPacket body = bodyFor(*room, false);
            // The first building that cannot be built ends the pasting; those built before it stay
            // in the map.
            if (!RoomManager::buildRoomEditor(mGameMap, room->getType(), body))
            {
                BD_LOG_INF("WARNING: player seatId=" + Helper::toString(senderSeatId) + " couldn't build room: "
                    + RoomManager::getRoomNameFromRoomType(room->getType()));
                return;
            }
        }
        return;
    }
    const std::vector<Trap*> list = mEditorContainer->getTraps();
    for (Trap* trap : list)
    {
        BDPacket body = bodyFor(*trap, true);
        if (!TrapManager::buildTrapEditor(mGameMap, trap->getType(), body))
        {
            BD_LOG_INF("WARNING: player seatId=" + Helper::toString(senderSeatId) + " couldn't build trap: "
                + TrapManager::getTrapNameFromTrapType(trap->getType()));
            return;
        }
    }
}

// Refills the copy with the map's tiles that lie beneath it, then sends the result to the human
// seats. The place is taken from the copy's own offset.
void BDServer::requestEditorRevealTiles()
{
    DraggableTileContainer& container = *mEditorContainer;
    const Ogre::Vector2 offset = container.getPositionOffset();
    const int32_t sizeX = container.getMapSizeX();
    const int32_t sizeY = container.getMapSizeY();
    mGameMap->copyTilesToContainer(container, 0, 0, static_cast<uint32_t>(sizeX), static_cast<uint32_t>(sizeY),
        static_cast<int32_t>(offset.x), static_cast<int32_t>(offset.y));
    // Keeps an empty copy from sending a notification, and makes sure that the product below is
    // taken of two positive numbers.
    if (sizeX <= 0 || sizeY <= 0)
        return;

    for (Seat* seat : mGameMap->getSeats())
    {
        if (!seat->isHumanSeat())
            continue;
        ServerNotification notification(ServerNotificationType::revealTiles, seat->getPlayer());
        // The client reads this many entries, so the loops must write one for each place, even
        // where there is no tile.
        notification.mPacket << static_cast<uint32_t>(sizeX * sizeY);
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
            {
                const Tile* tile = container.getTile(x, y);
                container.tileToPacket(notification.mPacket, tile);
                if (tile == nullptr)
                {
                    // Stands in for a missing tile with the same four fields, of the same types,
                    // as a real one: type, fullness, owner, visual. Leaving them out would shift
                    // everything the client reads after it.
                    notification.mPacket << static_cast<uint32_t>(0) << 0.0 << static_cast<int32_t>(-1)
                                         << static_cast<uint32_t>(0);
                    continue;
                }
                // Writes the tile's real state and not what the seat knows of it, so each human
                // seat receives the same content.
                notification.mPacket << static_cast<uint32_t>(tile->getType()) << tile->getFullness()
                                     << (tile->getSeat() != nullptr ? tile->getSeat()->getId() : -1)
                                     << static_cast<uint32_t>(tile->getTileVisual());
            }
        }
        sendNotificationNow(notification);
    }
}

// The reverse of pasting: buildings of the map are rebuilt in the copy, cut down to the tiles
// within the rectangle. A room that lies half inside therefore appears in the copy with that half
// only.
void BDServer::requestEditorRevealBuildings(bool rooms, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2)
{
    const Ogre::Vector2 offset = mEditorContainer->getPositionOffset();
    // Rooms are placed relative to the copy's offset, traps relative to the rectangle's corner.
    auto bodyFor = [&](Building& building, bool& any) {
        // Collected first because the number of tiles must be written ahead of their coordinates,
        // and it is known only after the whole building has been looked through.
        std::vector<Tile*> inside;
        for (Tile* tile : building.getCoveredTiles())
        {
            const uint32_t x = static_cast<uint32_t>(tile->getX());
            const uint32_t y = static_cast<uint32_t>(tile->getY());
            // Both corners belong to the rectangle: from (4, 4) to (6, 6) takes in 9 tiles. If a
            // first corner is greater than the second, nothing is inside.
            if (x1 <= x && x <= x2 && y1 <= y && y <= y2)
                inside.push_back(tile);
        }
        any = !inside.empty();
        BDPacket body;
        body << (building.getSeat() != nullptr ? building.getSeat()->getId() : -1)
             << static_cast<uint32_t>(inside.size());
        for (Tile* tile : inside)
        {
            // With the offset at (10, 5), a room's tile (12, 8) becomes (2, 3) in the copy. For
            // traps the subtraction is unsigned but cannot wrap, since the test above let through
            // only tiles at or beyond x1 and y1.
            if (rooms)
                body << static_cast<int32_t>(tile->getX() - offset.x) << static_cast<int32_t>(tile->getY() - offset.y);
            else
                body << static_cast<int32_t>(static_cast<uint32_t>(tile->getX()) - x1)
                     << static_cast<int32_t>(static_cast<uint32_t>(tile->getY()) - y1);
        }
        return body;
    };

    if (rooms)
    {
        const std::vector<Room*> list = mGameMap->getRooms();
        for (Room* room : list)
        {
            bool any = false;
            BDPacket body = bodyFor(*room, any);
            // A building with no tile in the rectangle is skipped, as the request to build it
            // would hold a count of 0.
            if (!any)
                continue;
            if (!RoomManager::buildRoomEditor(mEditorContainer, room->getType(), body))
            {
                BD_LOG_INF("WARNING: player seatId="
                    + Helper::toString(room->getSeat() != nullptr ? room->getSeat()->getId() : -1)
                    + " couldn't build room: " + RoomManager::getRoomNameFromRoomType(room->getType()));
                return;
            }
        }
        return;
    }
    const std::vector<Trap*> list = mGameMap->getTraps();
    for (Trap* trap : list)
    {
        bool any = false;
        BDPacket body = bodyFor(*trap, any);
        if (!any)
            continue;
        // As in pasting, the first failure ends the work and leaves the traps already built in the
        // copy.
        if (!TrapManager::buildTrapEditor(mEditorContainer, trap->getType(), body))
        {
            BD_LOG_INF("WARNING: player seatId="
                + Helper::toString(trap->getSeat() != nullptr ? trap->getSeat()->getId() : -1)
                + " couldn't build trap: " + TrapManager::getTrapNameFromTrapType(trap->getType()));
            return;
        }
    }
}

// All lookups come before the creature is made, so no refusal has to undo anything. The new
// creature ends in the player's hand, and the player then chooses its place by dropping it.
void BDServer::requestEditorCreateCreature(Player* player, bool fighter, BDPacket& packetReceived)
{
    int32_t seatId = 0;
    std::string className;
    // The two packets differ: a fighter's names its class behind the seat, a worker's holds the
    // seat alone, because the class of workers comes from the configuration.
    if (fighter)
    {
        packetReceived >> seatId >> className;
        if (!readOk(packetReceived, "packetReceived >> seatId >> className"))
            return;
    }
    else
    {
        packetReceived >> seatId;
        if (!readOk(packetReceived, "packetReceived >> seatId"))
            return;
    }
    if (player == nullptr)
    {
        logRefusal(LogLevel::warning, "editor creature refused: the client has no player", Refusal::declined);
        return;
    }
    Seat* seat = mGameMap->getSeatById(seatId);
    // An unknown seat is refused here, while for a tile change it means no owner: a creature is
    // created for a seat and cannot do without one.
    if (seat == nullptr)
    {
        logRefusal(LogLevel::critical, "seatId=" + Helper::toString(seatId), Refusal::declined);
        return;
    }
    const CreatureDefinition* definition = nullptr;
    if (fighter)
    {
        definition = mGameMap->getCreatureDefinitionByName(className);
        if (definition == nullptr)
        {
            logRefusal(LogLevel::critical, "Couldn't spawn creature class=" + logText(className), Refusal::declined);
            return;
        }
    }
    else
    {
        const ConfigManager* config = ConfigManager::getSingletonPtr();
        definition = config != nullptr ? config->getCreatureDefinitionDefaultWorker() : nullptr;
        // Logged as an error of the server and not as a refusal, because the client sent nothing
        // wrong: the configuration has no default worker.
        if (definition == nullptr)
        {
            BD_LOG_ERR("unexpected null classToSpawn for getCreatureDefinitionDefaultWorker");
            return;
        }
    }
    const Ogre::Vector3 origin(0.0f, 0.0f, 0.0f);
    // The creature is not deleted here: from addToGameMap on it belongs to the map. The position
    // is set once it is there, and the human seats are told of it before it is picked up, so that
    // they know the creature when it moves into the hand.
    Creature* creature = new Creature(mGameMap, definition, seat, origin);
    creature->addToGameMap();
    creature->setPosition(origin);
    for (Seat* other : mGameMap->getSeats())
    {
        if (other->isHumanSeat())
            creature->addSeatWithVision(other, true);
    }
    player->pickUpEntity(creature);
}

// Takes no fields from the client: each new light starts with these same values. It follows the
// steps of creature creation, up to the pick-up that lets the player place it.
void BDServer::requestEditorCreateMapLight(Player& player)
{
    MapLight* light = new MapLight(mGameMap, 1.0f, 0.8f, 0.6f, 0.2f, 0.2f, 0.2f, 200.0f, 1.0f, 0.022f, 0.019f);
    // The name is set before the light is added, so the map never holds it without the unique name
    // by which requests look entities up.
    light->setName(mGameMap->nextUniqueNameMapLight());
    light->addToGameMap();
    light->setPosition(Ogre::Vector3(0.0f, 0.0f, 3.75f));
    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat->isHumanSeat())
            light->addSeatWithVision(seat, true);
    }
    player.pickUpEntity(light);
}

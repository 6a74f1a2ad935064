/*
 * Keeps the running state of one player: the entities in hand, spell cool-downs, worker counts per
 * action, notice timers and the list of fight events. The hand methods serve server and client
 * alike, and isServerMap decides whether they fire a notification or drive the renderer.
 * upkeepPlayer advances everything by one turn, running down the timers that the notify methods
 * arm and expiring the events that notifyTeamFighting adds, while decreaseSpellCooldowns only
 * smooths the cool-downs between turns. Messages for clients leave through queueNotification or
 * sendNow, and a notification must not be used after either call.
 */
#include "game/Player.h"

#include "entities/GameEntity.h"
#include "entities/GameEntityType.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "render/RenderManager.h"
#include "rooms/RoomType.h"
#include "spells/SpellManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>

namespace
{
// Kinds of chat line (EventMessageType on the client).
constexpr int32_t EVENT_MESSAGE_HELP = 0;
constexpr int32_t EVENT_MESSAGE_SEAT = 1;

// Worker searches whose counters order an idle worker's jobs.
constexpr uint32_t ACTION_SEARCH_TILE_TO_DIG = 4;
// These numbers serve both as indices into mWorkersActions and as CreatureActionType values, so
// they must stay in step with that enum.
constexpr uint32_t ACTION_SEARCH_GROUND_TILE_TO_CLAIM = 6;
constexpr uint32_t ACTION_SEARCH_WALL_TILE_TO_CLAIM = 8;
constexpr uint32_t ACTION_SEARCH_ENTITY_TO_CARRY = 17;

// Lifetime of a fight event, counted down by upkeepPlayer in the unit of its timeSinceLastTurn;
// the notice times below are counted the same way.
constexpr float FIGHT_EVENT_TIME = 10.0f;
// Compared with dx * dx + dy * dy, so it stands for a distance of 10 tiles without a square root.
constexpr int32_t FIGHT_MERGE_SQUARED_DISTANCE = 100;
constexpr float NOTICE_SHORT_REARM = 30.0f;
constexpr float NOTICE_LONG_REARM = 60.0f;

// The division is done in double, so a whole number of turns per second still gives a fraction.
const float ONE_TURN_SECONDS = static_cast<float>(1.0 / Player::TURNS_PER_SECOND);

// Takes the notification in either case: the server gets the pointer, and without a server it is
// deleted here so that it does not leak.
void queueNotification(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

// The server only gets a reference for the length of the call, so the notification is deleted here
// whether or not a server exists.
void sendNow(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->sendNotificationNow(*notification);
    delete notification;
}
}

// ---- PlayerEvent ----------------------------------------------------------------------------

PlayerEvent* PlayerEvent::getPlayerEventFromPacket(GameMap* gameMap, BDPacket& packet)
{
    // The caller owns the event that is returned; null means the packet could not be read, and the
    // half-filled event is gone.
    PlayerEvent* event = new PlayerEvent();
    if (!event->importFromPacket(gameMap, packet))
    {
        delete event;
        return nullptr;
    }
    return event;
}

// Reads in the order exportToPacket writes: the type, then the tile. On false the members may be
// partly set, so the event should be discarded.
bool PlayerEvent::importFromPacket(GameMap* gameMap, BDPacket& packet)
{
    int32_t type = 0;
    if (!(packet >> type))
    {
        BD_LOG_ERR("is >> tmp");
        BD_LOG_ERR("is >> mType");
        return false;
    }
    // Checked before the cast, so mType never holds a number outside the two known kinds.
    if (type != static_cast<int32_t>(PlayerEventType::nullType) && type != static_cast<int32_t>(PlayerEventType::fight))
    {
        BD_LOG_ERR("Unknown player event type=" + Helper::toString(type));
        return false;
    }
    mType = static_cast<PlayerEventType>(type);
    // Without a map no tile is read, which matches exportToPacket writing none; both ends must
    // agree on having a map.
    mTile = gameMap != nullptr ? gameMap->tileFromPacket(packet) : nullptr;
    // Catches a packet that ran out while the tile was being read.
    return static_cast<bool>(packet);
}

void PlayerEvent::exportToPacket(GameMap* gameMap, BDPacket& packet) const
{
    packet << static_cast<int32_t>(mType);
    if (gameMap != nullptr)
        gameMap->tileToPacket(packet, mTile);
}

// ---- Player ---------------------------------------------------------------------------------

Player::Player(GameMap* gameMap, int32_t id) :
    mId(id),
    mGameMap(gameMap),
    mSeat(nullptr),
    mIsHuman(false),
    mNoSkillInQueueTime(0.0f),
    mNoWorkerTime(0.0f),
    mNoTreasuryAvailableTime(0.0f),
    mCreatureNoBedTime(0.0f),
    mCreatureNoFoodTime(0.0f),
    mHasLost(false),
    mSpellsCooldown(NB_SPELL_TYPES, std::make_pair(0u, 0.0f)),
    mWorkersActions(NB_CREATURE_ACTION_TYPES, 0)
{
}

// Events belong to the player and are deleted here; the entities in the hand are not.
Player::~Player()
{
    for (PlayerEvent* event : mEvents)
        delete event;
}

bool Player::isServerMap() const
{
    return mGameMap != nullptr && mGameMap->isServerGameMap();
}

// Gives -1 without a seat, so log lines can be built at any time.
int32_t Player::seatId() const
{
    return mSeat != nullptr ? mSeat->mId : -1;
}

// The text goes first and the kind of chat line second, and the reader has to take them in that
// order.
void Player::sendChat(const std::string& text, int32_t eventMessageType)
{
    ServerNotification* notification = new ServerNotification(ServerNotificationType::chatServer, this);
    notification->mPacket << text << eventMessageType;
    queueNotification(notification);
}

// ---- Keeper hand ----------------------------------------------------------------------------

void Player::addEntityToHand(GameEntity* entity)
{
    // Inserting at the front makes index 0 the entity picked up last, which is the one a drop
    // without a named entity takes.
    mObjectsInHand.insert(mObjectsInHand.begin(), entity);
}

void Player::pickUpEntity(GameEntity* entity)
{
    if (entity == nullptr)
        return;
    // An entity is held once: a hand never grows by what it holds already.
    if (std::find(mObjectsInHand.begin(), mObjectsInHand.end(), entity) != mObjectsInHand.end())
    {
        BD_LOG_ERR("player seatId=" + Helper::toString(seatId()) + " holds entity=" + logText(entity->getName())
            + " already");
        return;
    }
    // Asked before anything changes, so a refusal leaves both the entity and the hand as they
    // were.
    if (!entity->tryPickup(mSeat))
    {
        BD_LOG_ERR("player seatId" + Helper::toString(seatId()) + " couldn't pickup entity="
            + logText(entity->getName()));
        return;
    }
    BD_LOG_INF("player seatId=" + Helper::toString(seatId()) + " picked up " + logText(entity->getName()));
    // The entity enters its held state before it joins the hand, and both are done before the
    // server fires the pickup or the client renders it.
    entity->pickup();
    addEntityToHand(entity);

    if (isServerMap())
    {
        entity->firePickupEntity(this);
        return;
    }
    // On a client only the local player's hand is drawn; a pickup for any other player ends in the
    // error below.
    Player* localPlayer = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    if (localPlayer == this)
    {
        RenderManager::rrPickUpEntity(entity, this);
        return;
    }
    int32_t localSeatId = (localPlayer != nullptr && localPlayer->getSeat() != nullptr) ? localPlayer->getSeat()->mId : -1;
    BD_LOG_ERR("cannot pickup entity player seat=" + Helper::toString(seatId()) + ", localPlayer seat id="
        + Helper::toString(localSeatId) + ", entity=" + logText(entity->getName()));
}

bool Player::isDropHandPossible(Tile* tile, uint32_t index) const
{
    // The index is tested here as well as in dropHand, since this method can be called alone and
    // would otherwise read past the hand.
    if (index >= mObjectsInHand.size())
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId()) + ", index=" + Helper::toString(index) + ", size="
            + Helper::toString(numObjectsInHand()));
        return false;
    }
    return mObjectsInHand[index]->tryDrop(mSeat, tile);
}

// Does not ask whether the entity may land on the tile; isDropHandPossible answers that and has to
// be called beforehand.
void Player::dropHand(Tile* tile, uint32_t index)
{
    if (index >= mObjectsInHand.size())
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId()) + ", index=" + Helper::toString(index) + ", size="
            + Helper::toString(numObjectsInHand()));
        return;
    }
    if (tile == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId()) + ", drop on a null tile");
        return;
    }
    GameEntity* entity = mObjectsInHand[index];
    // Taken out of the hand before the drop, so code run by the drop already sees a hand without
    // it. The pointer was copied first because the erase shifts the entries behind it.
    mObjectsInHand.erase(mObjectsInHand.begin() + index);
    Ogre::Vector3 position(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f);

    if (isServerMap())
    {
        // The server places the entity at the tile's coordinates first and then reports the drop.
        entity->drop(position);
        entity->fireDropEntity(this, tile);
        return;
    }

    // Only the client path lets the entity correct its position before it is dropped.
    entity->correctDropPosition(position);
    BD_LOG_INF("player seatId=" + Helper::toString(seatId()) + " drop " + logText(entity->getName()) + " on tile="
        + Tile::displayAsString(tile));
    entity->drop(position);
    Player* localPlayer = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    if (localPlayer == this)
    {
        RenderManager::rrDropHand(entity, this);
        return;
    }
    int32_t localSeatId = (localPlayer != nullptr && localPlayer->getSeat() != nullptr) ? localPlayer->getSeat()->mId : -1;
    BD_LOG_ERR("cannot drop entity player seat=" + Helper::toString(seatId()) + ", localPlayer seat id="
        + Helper::toString(localSeatId) + ", entity=" + logText(entity->getName()));
}

// Only takes the entity off the list: it is neither dropped nor reported, and false means it was
// not held.
bool Player::removeEntityFromHand(const GameEntity* entity)
{
    const auto it = std::find(mObjectsInHand.begin(), mObjectsInHand.end(), entity);
    if (it == mObjectsInHand.end())
        return false;
    mObjectsInHand.erase(it);
    return true;
}

void Player::rotateHand(int32_t step)
{
    // With fewer than two entities a turn changes nothing, so the renderer is not called.
    if (mObjectsInHand.size() < 2)
        return;
    // With a hand of A, B, C, a step of -1 moves the front to the back and gives B, C, A. Every
    // other value takes the else branch, which rotates through reverse iterators and gives C, A,
    // B.
    if (step == -1)
        std::rotate(mObjectsInHand.begin(), mObjectsInHand.begin() + 1, mObjectsInHand.end());
    else
        std::rotate(mObjectsInHand.rbegin(), mObjectsInHand.rbegin() + 1, mObjectsInHand.rend());
    RenderManager::rrRotateHand(this);
}

// Returns the first match from the front; index is written only when something is found.
bool Player::findInHand(GameEntityType type, const std::string& name, uint32_t& index) const
{
    for (uint32_t i = 0; i < mObjectsInHand.size(); ++i)
    {
        const GameEntity* entity = mObjectsInHand[i];
        if (entity->getObjectType() == type && entity->getName() == name)
        {
            index = i;
            return true;
        }
    }
    return false;
}

// Names the entity by type and name instead of by its index, so the receiver finds it even if its
// hand is ordered differently. readDroppedEntity reads the same two values back.
void Player::writeDroppedEntity(BDPacket& packet, const GameEntity& entity)
{
    packet << entity.getObjectType() << entity.getName();
}

bool Player::readDroppedEntity(BDPacket& packet, uint32_t& index, std::string& refusal) const
{
    index = 0;
    // A packet that ends here names no entity and means the front of the hand. This succeeds for
    // an empty hand too, and the bounds test in dropHand then catches index 0.
    if (packet.getPacket().endOfPacket())
        return true;
    GameEntityType type = GameEntityType::none;
    std::string name;
    packet >> type >> name;
    if (!packet)
    {
        refusal = "packetReceived >> entityType >> entityName";
        return false;
    }
    // An entity that is not held is refused with a reason for the caller to log, instead of
    // falling back to another index.
    if (!findInHand(type, name, index))
    {
        refusal = "entityType=" + Helper::toString(static_cast<int32_t>(type)) + ", entityName=" + logText(name)
            + " is not in the hand";
        return false;
    }
    return true;
}

// ---- Spell cool-downs -----------------------------------------------------------------------

bool Player::checkSpellIndex(SpellType spellType) const
{
    // A negative value becomes a very large one in the unsigned cast, so a single comparison
    // rejects both ends of the range.
    uint32_t index = static_cast<uint32_t>(spellType);
    if (index < NB_SPELL_TYPES)
        return true;
    BD_LOG_ERR("seatId=" + Helper::toString(mId) + ", spellType=" + Helper::toString(index));
    return false;
}

uint32_t Player::getSpellCooldownTurns(SpellType spellType) const
{
    if (!checkSpellIndex(spellType))
        return 0;
    return mSpellsCooldown[static_cast<uint32_t>(spellType)].first;
}

// The pair holds the turns left and the time left within the current turn; the second part starts
// at one full turn.
void Player::setSpellCooldownTurns(SpellType spellType, uint32_t turns)
{
    if (!checkSpellIndex(spellType))
        return;
    mSpellsCooldown[static_cast<uint32_t>(spellType)] = std::make_pair(turns, ONE_TURN_SECONDS);
    // Only a human player on the server has a client to tell. On a client map the method just
    // stores the value, so it does not echo back.
    if (!isServerMap() || !mIsHuman)
        return;
    ServerNotification* notification = new ServerNotification(ServerNotificationType::setSpellCooldown, this);
    notification->mPacket << static_cast<int32_t>(spellType) << turns;
    queueNotification(notification);
}

void Player::decreaseSpellCooldownTurns()
{
    for (std::pair<uint32_t, float>& cooldown : mSpellsCooldown)
    {
        // Skipping finished cool-downs also keeps the unsigned counter from wrapping below zero.
        if (cooldown.first == 0)
            continue;
        --cooldown.first;
        // A new turn begins, so the part that decreaseSpellCooldowns runs down is refilled. Once
        // the turns reach 0 this part is ignored by the getters.
        cooldown.second = ONE_TURN_SECONDS;
    }
}

void Player::decreaseSpellCooldowns(float timeSinceLastFrame)
{
    for (std::pair<uint32_t, float>& cooldown : mSpellsCooldown)
    {
        if (cooldown.first == 0)
            continue;
        // Stops at 0 and waits there for the next turn if a turn takes longer than expected; the
        // turn count itself is not touched here.
        cooldown.second = cooldown.second > timeSinceLastFrame ? cooldown.second - timeSinceLastFrame : 0.0f;
    }
}

float Player::getSpellCooldownSmoothTime(SpellType spellType) const
{
    if (!checkSpellIndex(spellType))
        return 0.0f;
    const std::pair<uint32_t, float>& cooldown = mSpellsCooldown[static_cast<uint32_t>(spellType)];
    if (cooldown.first == 0)
        return 0.0f;
    // The current turn is counted by its remaining time, so only the turns after it are added
    // whole. The test above keeps first - 1 from wrapping.
    return static_cast<float>((cooldown.first - 1) / TURNS_PER_SECOND) + cooldown.second;
}

// Gives the share of the cool-down still to come, for a display that shrinks evenly between turns.
float Player::getSpellCooldownSmooth(SpellType spellType) const
{
    if (!checkSpellIndex(spellType))
        return 0.0f;
    const std::pair<uint32_t, float>& cooldown = mSpellsCooldown[static_cast<uint32_t>(spellType)];
    const uint32_t configured = SpellManager::getSpellCooldown(spellType);
    // A spell configured without a cool-down would make the total 0, and the division below needs
    // it above 0.
    if (cooldown.first == 0 || configured == 0)
        return 0.0f;
    const double total = static_cast<double>(configured) / TURNS_PER_SECOND;
    // With 10 turns configured and 5 left at the start of a turn, this is 4 turns plus one full
    // turn, so the result is 0.5; half a turn later it is 0.45.
    const double left = static_cast<double>(cooldown.first - 1) / TURNS_PER_SECOND + cooldown.second;
    return static_cast<float>(left / total);
}

// ---- Worker counters ------------------------------------------------------------------------

bool Player::checkActionIndex(CreatureActionType actionType) const
{
    uint32_t index = static_cast<uint32_t>(actionType);
    if (index < NB_CREATURE_ACTION_TYPES)
        return true;
    BD_LOG_ERR("Invalid index seatId=" + Helper::toString(mId) + ", value=" + Helper::toString(index) + ", size="
        + Helper::toString(NB_CREATURE_ACTION_TYPES));
    return false;
}

// Must be paired with notifyWorkerStopsAction for the same action, or the counts that
// getWorkerPreferredActions weighs drift away from the real work.
void Player::notifyWorkerAction(GameEntity* /*creature*/, CreatureActionType actionType)
{
    if (!checkActionIndex(actionType))
        return;
    ++mWorkersActions[static_cast<uint32_t>(actionType)];
}

void Player::notifyWorkerStopsAction(GameEntity* /*creature*/, CreatureActionType actionType)
{
    if (!checkActionIndex(actionType))
        return;
    uint32_t& counter = mWorkersActions[static_cast<uint32_t>(actionType)];
    // The counter is unsigned: decrementing it at 0 would wrap to a huge count and upset the order
    // of jobs.
    if (counter == 0)
    {
        BD_LOG_ERR("No worker doing action seatId=" + Helper::toString(mId) + ", action="
            + Helper::toString(static_cast<uint32_t>(actionType)));
        return;
    }
    --counter;
}

uint32_t Player::getWorkerCountForAction(CreatureActionType actionType) const
{
    if (!checkActionIndex(actionType))
        return 0;
    return mWorkersActions[static_cast<uint32_t>(actionType)];
}

// Orders the four jobs by how many workers already do them, so that an idle worker tries the
// neglected ones first. Each job appears exactly once. With 2 digging, 1 claiming ground, 0
// claiming walls and 1 carrying, the result is carry, claim ground, dig, claim wall.
std::vector<CreatureActionType> Player::getWorkerPreferredActions(GameEntity* /*creature*/) const
{
    const CreatureActionType dig = static_cast<CreatureActionType>(ACTION_SEARCH_TILE_TO_DIG);
    const CreatureActionType claimGround = static_cast<CreatureActionType>(ACTION_SEARCH_GROUND_TILE_TO_CLAIM);
    const CreatureActionType claimWall = static_cast<CreatureActionType>(ACTION_SEARCH_WALL_TILE_TO_CLAIM);
    const CreatureActionType carry = static_cast<CreatureActionType>(ACTION_SEARCH_ENTITY_TO_CARRY);

    uint32_t nbDig = mWorkersActions[ACTION_SEARCH_TILE_TO_DIG];
    uint32_t nbClaimGround = mWorkersActions[ACTION_SEARCH_GROUND_TILE_TO_CLAIM];
    uint32_t nbClaimWall = mWorkersActions[ACTION_SEARCH_WALL_TILE_TO_CLAIM];
    uint32_t nbCarry = mWorkersActions[ACTION_SEARCH_ENTITY_TO_CARRY];
    // Adding 1 counts the worker that is asking and keeps the divisor above zero when nobody
    // works.
    double f = 1.0 / (static_cast<double>(nbDig) + nbClaimGround + nbClaimWall + nbCarry + 1.0);

    std::vector<CreatureActionType> actions;
    bool carryAdded = false;
    bool claimWallAdded = false;
    // Carrying comes first while its share is at most a fifth: 1 carrier among 4 busy workers
    // gives 1 / 5 and still qualifies, 2 give 2 / 5 and do not.
    if (nbCarry * f <= 0.2)
    {
        actions.push_back(carry);
        carryAdded = true;
    }
    // Walls move ahead only when digging and ground claiming take more than four fifths. 5 such
    // workers and no others give 5 / 6, which is enough; 4 give exactly 4 / 5, which is not.
    if ((static_cast<double>(nbDig) + nbClaimGround) * f > 0.8)
    {
        actions.push_back(claimWall);
        claimWallAdded = true;
    }
    // The less occupied of the two goes first. The random draw is made only on a tie, so that
    // equal counts do not always favour the same job.
    if (nbDig < nbClaimGround || (nbDig == nbClaimGround && Random::uniformUInt(0, 1) == 0))
    {
        actions.push_back(dig);
        actions.push_back(claimGround);
    }
    else
    {
        actions.push_back(claimGround);
        actions.push_back(dig);
    }
    // Whatever was not moved to the front is added at the end, walls before carrying.
    if (!claimWallAdded)
        actions.push_back(claimWall);
    if (!carryAdded)
        actions.push_back(carry);
    return actions;
}

// ---- Notices --------------------------------------------------------------------------------

void Player::notifyNoBed(GameEntity* creature)
{
    // A running timer swallows the notice, so many creatures without a bed give one message per
    // interval. The timer is shared by all of the player's creatures and runs down in
    // upkeepPlayer.
    if (mCreatureNoBedTime > 0.0f)
        return;
    mCreatureNoBedTime = NOTICE_SHORT_REARM;
    sendChat((creature != nullptr ? creature->getName() : std::string()) + " cannot find room for a bed",
        EVENT_MESSAGE_HELP);
    // The sound needs both a map and a seat, while the chat line above is sent without them.
    if (mGameMap != nullptr && mSeat != nullptr)
        mGameMap->playRelativeSoundForSeats({mSeat}, "Keeper/CreatureNoBed");
}

// Works like notifyNoBed but with its own timer, so one notice does not hold back the other.
void Player::notifyNoFood(GameEntity* creature)
{
    if (mCreatureNoFoodTime > 0.0f)
        return;
    mCreatureNoFoodTime = NOTICE_SHORT_REARM;
    sendChat((creature != nullptr ? creature->getName() : std::string()) + " cannot find food", EVENT_MESSAGE_HELP);
    if (mGameMap != nullptr && mSeat != nullptr)
        mGameMap->playRelativeSoundForSeats({mSeat}, "Keeper/CreatureNoFood");
}

void Player::notifyNoTreasuryAvailable()
{
    // The exact comparison works because upkeepPlayer sets an expired timer to 0.0f and never
    // below.
    if (mNoTreasuryAvailableTime != 0.0f)
        return;
    mNoTreasuryAvailableTime = NOTICE_SHORT_REARM;
    sendChat("No treasury available. You should build a bigger one.", EVENT_MESSAGE_HELP);
}

// Shares its timer and text with the check in upkeepPlayer, so whichever speaks first silences the
// other for the interval.
void Player::notifyEmptySkillQueue()
{
    if (mNoSkillInQueueTime != 0.0f)
        return;
    mNoSkillInQueueTime = NOTICE_LONG_REARM;
    sendChat("Your skill queue is empty, while there are still skills that could be unlocked.", EVENT_MESSAGE_HELP);
}

void Player::notifyDefeat()
{
    // Makes repeated calls harmless: the defeat is announced once. The flag also ends the skill
    // and worker notices in upkeepPlayer.
    if (mHasLost)
        return;
    mHasLost = true;
    BD_LOG_INF("Player seatId=" + Helper::toString(seatId()) + " lost");
    if (mGameMap == nullptr || mSeat == nullptr)
        return;

    // A temple still standing for the team: the seats' room counters (rooms with hit points,
    // recounted every turn) answer until the rooms themselves can be asked.
    bool teamHasTemple = false;
    for (Seat* seat : mGameMap->getSeats())
    {
        if (mSeat->isAlliedSeat(seat) && seat->getNbRooms(RoomType::dungeonTemple) > 0)
        {
            teamHasTemple = true;
            break;
        }
    }

    // Collects the seats that hear the closing sound. While a temple stands, this player hears a
    // separate defeat sound and is kept out of the list.
    std::vector<Seat*> seats;
    for (Seat* seat : mGameMap->getSeats())
    {
        Player* player = seat->getPlayer();
        if (player == nullptr || !player->getIsHuman() || !mSeat->isAlliedSeat(seat))
            continue;
        // A player who was told of a victory is not told of a defeat as well.
        if (mGameMap->hasSeatWon(seat))
            continue;
        // Without a temple in the team the whole team has lost, so every allied human player gets
        // the same message, whoever triggered the call.
        if (!teamHasTemple)
        {
            player->sendChat("You lost the game", EVENT_MESSAGE_SEAT);
            seats.push_back(seat);
        }
        else if (player == this)
        {
            sendChat("You lost", EVENT_MESSAGE_SEAT);
            mGameMap->playRelativeSoundForSeats({mSeat}, "Keeper/Defeat");
        }
        else
        {
            player->sendChat("An ally has lost", EVENT_MESSAGE_SEAT);
            seats.push_back(seat);
        }
    }
    // The sound follows the same choice as the messages above: the allies' notice while a temple
    // stands, otherwise the lost game.
    mGameMap->playRelativeSoundForSeats(seats, teamHasTemple ? "Keeper/AllyDefeated" : "Keeper/Lost");
}

// Records a fight at the tile, or prolongs a known one nearby. The client is told of an attack
// only when no fight was going on.
void Player::notifyTeamFighting(Player* player, Tile* tile)
{
    if (tile == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId()) + ", fight on a null tile");
        return;
    }
    bool hadFight = false;
    for (PlayerEvent* event : mEvents)
    {
        if (event->getType() != PlayerEventType::fight)
            continue;
        // Set before the tile is looked at, so a fight event without a tile still counts as a
        // fight in progress.
        hadFight = true;
        Tile* eventTile = event->getTile();
        if (eventTile == nullptr)
            continue;
        int32_t dx = eventTile->getX() - tile->getX();
        int32_t dy = eventTile->getY() - tile->getY();
        // Strictly closer than 10 tiles joins the old event: an offset of 6 and 7 gives 85 and
        // merges, 6 and 8 gives 100 and starts a new one.
        if (dx * dx + dy * dy < FIGHT_MERGE_SQUARED_DISTANCE)
        {
            // Only the lifetime is renewed. The event keeps its first tile and the list is
            // unchanged, so nothing is sent.
            event->setTimeRemain(FIGHT_EVENT_TIME);
            return;
        }
    }
    if (!hadFight)
    {
        ServerNotification* notification = new ServerNotification(ServerNotificationType::playerFighting, this);
        // The packet always carries an id, with 0 standing in when no player is given.
        notification->mPacket << (player != nullptr ? player->getId() : 0);
        queueNotification(notification);
        if (mGameMap != nullptr && mSeat != nullptr)
            mGameMap->playRelativeSoundForSeats({mSeat}, "Keeper/WeAreUnderAttack");
    }
    // The list owns the new event, and since it has grown the whole list is sent again.
    mEvents.push_back(new PlayerEvent(PlayerEventType::fight, tile, FIGHT_EVENT_TIME));
    fireEvents();
}

// ---- Events ---------------------------------------------------------------------------------

void Player::fireEvents()
{
    // A client gets its list through notifications and must not send one of its own.
    if (!isServerMap())
        return;
    ServerNotification* notification = new ServerNotification(ServerNotificationType::playerEvents, this);
    // Sends the complete list, not a change, with the count in front so the receiver can replace
    // what it has.
    notification->mPacket << static_cast<uint32_t>(mEvents.size());
    for (const PlayerEvent* event : mEvents)
        event->exportToPacket(mGameMap, notification->mPacket);
    queueNotification(notification);
}

// Takes ownership of the given events. None of them may already be in mEvents, because those are
// deleted before the new list is stored.
void Player::updateEvents(const std::vector<PlayerEvent*>& events)
{
    for (PlayerEvent* event : mEvents)
        delete event;
    mEvents = events;
}

const PlayerEvent* Player::getNextEvent(uint32_t& index) const
{
    if (mEvents.empty())
        return nullptr;
    // Advances first and then wraps, so with 3 events index 2 leads to 0. The modulo also brings
    // an index from a formerly longer list back into range.
    index = (index + 1) % static_cast<uint32_t>(mEvents.size());
    return mEvents[index];
}

// ---- Marking tiles for digging --------------------------------------------------------------

void Player::markTilesForDigging(bool isDigSet, const std::vector<Tile*>& tiles, bool sendNowFlag)
{
    if (tiles.empty())
        return;
    // A player that is not human has no client to inform, so its tiles are marked directly and
    // nothing is sent.
    if (!mIsHuman)
    {
        for (Tile* tile : tiles)
        {
            if (tile == nullptr)
                continue;
            if (!isDigSet)
            {
                if (mSeat != nullptr)
                    mSeat->setTileMarkedForDigging(tile, false);
                tile->setMarkedForDigging(false, this);
            }
            else if (tile->isDiggable(mSeat))
            {
                tile->setMarkedForDigging(true, this);
            }
        }
        return;
    }

    // Holds the tiles the client is told about, which can be fewer than those passed in; the
    // packet's count is taken from here.
    std::vector<Tile*> collected;
    for (Tile* tile : tiles)
    {
        if (tile == nullptr)
            continue;
        if (isDigSet)
        {
            // Two separate questions: the seat's view of the tile decides what the client is
            // shown, and the tile's real state below decides whether it is marked. Merging them
            // would let the client's display reveal a change the seat has not seen.
            if (mSeat != nullptr && mSeat->isTileDiggableForClient(tile))
            {
                mSeat->setTileMarkedForDigging(tile, true);
                collected.push_back(tile);
            }
            if (tile->isDiggable(mSeat))
                tile->setMarkedForDigging(true, this);
        }
        else
        {
            // Removing a mark needs no diggable test, so a tile that has changed since it was
            // marked can still be cleared.
            if (mSeat != nullptr)
                mSeat->setTileMarkedForDigging(tile, false);
            tile->setMarkedForDigging(false, this);
            collected.push_back(tile);
        }
    }
    if (collected.empty())
        return;
    ServerNotification* notification = new ServerNotification(ServerNotificationType::markTiles, this);
    // Layout: the flag, the count, then x and y of each tile.
    notification->mPacket << isDigSet << static_cast<uint32_t>(collected.size());
    for (Tile* tile : collected)
        notification->mPacket << tile->getX() << tile->getY();
    if (sendNowFlag)
        sendNow(notification);
    else
        queueNotification(notification);
}

// ---- Per-turn upkeep ------------------------------------------------------------------------

void Player::upkeepPlayer(double timeSinceLastTurn)
{
    // Runs ahead of the human test because cool-downs count for every player; the events and
    // notices below are for humans only.
    decreaseSpellCooldownTurns();
    if (!mIsHuman)
        return;
    float t = static_cast<float>(timeSinceLastTurn);

    bool hadFight = false;
    bool removedEvent = false;
    for (auto it = mEvents.begin(); it != mEvents.end();)
    {
        PlayerEvent* event = *it;
        if (event->getType() != PlayerEventType::fight)
        {
            ++it;
            continue;
        }
        hadFight = true;
        // An event lives on only if time remains after this turn. With 10 left and turns of 1, it
        // survives nine turns and is removed in the tenth, when 1 is no longer greater than 1.
        if (event->getTimeRemain() > t)
        {
            event->setTimeRemain(event->getTimeRemain() - t);
            ++it;
            continue;
        }
        delete event;
        // erase returns the entry that follows, so the iterator must not be advanced in this
        // branch.
        it = mEvents.erase(it);
        removedEvent = true;
    }
    bool fightLeft = std::any_of(mEvents.begin(), mEvents.end(),
        [](const PlayerEvent* event) { return event->getType() == PlayerEventType::fight; });
    // Sent once, in the turn the last fight expires: hadFight was gathered before the removals and
    // fightLeft after them.
    if (hadFight && !fightLeft)
        queueNotification(new ServerNotification(ServerNotificationType::playerNoMoreFighting, this));

    // Without a library the timer stands still, and the notice would be no use to the player.
    if (!mHasLost && mSeat != nullptr && mSeat->getNbRooms(RoomType::library) > 0)
    {
        if (mNoSkillInQueueTime > t)
        {
            mNoSkillInQueueTime -= t;
        }
        else
        {
            mNoSkillInQueueTime = 0.0f;
            // Tested in the same turn the timer runs out. If the queue has been filled meanwhile,
            // the timer stays at 0 and the test is repeated each turn.
            if (mSeat->getCurrentSkill() == nullptr && !mSeat->isSkillTreeExhausted())
            {
                mNoSkillInQueueTime = NOTICE_LONG_REARM;
                sendChat("Your skill queue is empty, while there are still skills that could be unlocked.",
                    EVENT_MESSAGE_HELP);
            }
        }
    }

    if (!mHasLost)
    {
        if (mNoWorkerTime > t)
        {
            mNoWorkerTime -= t;
        }
        else
        {
            mNoWorkerTime = 0.0f;
            // Rearmed only when the notice is sent, so losing the last worker is reported at the
            // next upkeep unless an earlier notice is still running.
            if (mSeat != nullptr && mSeat->mNumCreaturesWorkers <= 0)
            {
                mNoWorkerTime = NOTICE_LONG_REARM;
                sendChat("You have no worker to fulfill your dark wishes.", EVENT_MESSAGE_HELP);
            }
        }
    }

    // These timers only run down here; their notices come from the notify methods. Ending at
    // exactly 0.0f is what lets notifyNoTreasuryAvailable speak again.
    for (float* timer : {&mNoTreasuryAvailableTime, &mCreatureNoBedTime, &mCreatureNoFoodTime})
    {
        if (*timer <= 0.0f)
            continue;
        *timer = *timer > t ? *timer - t : 0.0f;
    }

    // One update after the loop covers every event removed this turn; renewed or merely older
    // events need none.
    if (removedEvent)
        fireEvents();
}

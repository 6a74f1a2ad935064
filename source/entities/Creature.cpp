/*
 * Holds a creature's state on both server and client maps and turns changes in it into messages
 * for human players. The server works with real hit points, hunger and counters and condenses them
 * into two overlay values, from which clients answer the same questions. Changes that clients must
 * see raise mNeedsClientRefresh, and fireCreatureRefreshIfNeeded later sends them in one update.
 * Appearing, disappearing and carrying are announced seat by seat, in an order that lets a client
 * know an entity before a message names it. Orders such as fight and flee empty the action stack
 * before they push their own action.
 */
#include "entities/Creature.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionFight.h"
#include "creatureaction/CreatureActionFlee.h"
#include "creatureeffect/CreatureEffect.h"
#include "creatureeffect/CreatureEffectManager.h"
#include "creatureeffect/CreatureEffectSlap.h"
#include "creatureskill/CreatureSkill.h"
#include "creatureskill/CreatureSkillManager.h"
#include "entities/Building.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "render/CreatureOverlayStatus.h"
#include "rooms/Room.h"
#include "rooms/RoomDormitory.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace
{
// Kind of chat line shown to the owner (EventMessageType on the client).
constexpr int32_t EVENT_MESSAGE_CREATURES = 2;

// Joined to the common prefix in fireCreatureSound, this gives "Creatures/Default/Dig" for every
// class of creature.
const std::string DEFAULT_DIG_SOUND_FAMILY = "Default/Dig";

// Takes ownership of the notification: the server's queue gets it, or it is deleted here when no
// server runs.
void queueNotification(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

// A percentage of the maximum hit points, not of the current ones; 15 applies when no
// configuration is loaded.
double slapDamagePercent()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getSlapDamagePercent() : 15.0;
}

uint32_t slapEffectDuration()
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getSlapEffectDuration() : 15;
}
}

// ---- construction ----

Creature::Creature(GameMap* gameMap) :
    MovableGameEntity(gameMap)
{
    initDefaults();
}

Creature::Creature(GameMap* gameMap, const CreatureDefinition* definition, Seat* seat,
                   const Ogre::Vector3& position) :
    MovableGameEntity(gameMap)
{
    // The defaults must come first, since they would overwrite everything taken from the
    // definition below.
    initDefaults();
    mDefinition = definition;
    mSeat = seat;
    mPosition = position;
    if (mDefinition != nullptr)
    {
        setMeshName(mDefinition->getMeshName());
        // The map hands out the unique name, so a creature made without a map gets none here.
        if (gameMap != nullptr)
            setName(gameMap->nextUniqueNameCreature(mDefinition->getClassName()));
        // The maximum is set before the current value, so a new creature starts at full health and
        // its health bucket stays 0.
        mMaxHP = mDefinition->getMinHp();
        mHp = mMaxHP;
        updateOverlayHealthValue();
        mGroundSpeed = mDefinition->getMoveSpeedGround();
        mWaterSpeed = mDefinition->getMoveSpeedWater();
        mLavaSpeed = mDefinition->getMoveSpeedLava();
        mDigRate = mDefinition->getDigRate();
        mClaimRate = mDefinition->getClaimRate();
        mPhysicalDefense = mDefinition->getPhysicalDefense();
        mMagicalDefense = mDefinition->getMagicalDefense();
        mElementDefense = mDefinition->getElementDefense();
        // An unknown spawn weapon gives an empty hand without a log line, as the second argument
        // is false.
        mWeaponL = weaponFromName(mDefinition->getWeaponSpawnL(), false);
        mWeaponR = weaponFromName(mDefinition->getWeaponSpawnR(), false);
    }
    if (gameMap != nullptr)
    {
        const ConfigManager* config = ConfigManager::getSingletonPtr();
        setupDefinition(*gameMap, config != nullptr ? config->getCreatureDefinitionDefaultWorker() : nullptr);
    }
}

Observer* Creature::msClientMapObserver = nullptr;

void Creature::initDefaults()
{
    // The shared observer watches creatures of client maps only; those of the server map and those
    // without a map are skipped.
    if (msClientMapObserver != nullptr && getGameMap() != nullptr && !getGameMap()->isServerGameMap())
        addObserver(msClientMapObserver);
    mIsCreature = true;
    mParkRequested = false;
    mParked = false;
    mDigEffect = nullptr;
    mPhysicalDefense = 3.0;
    mMagicalDefense = 1.5;
    mElementDefense = 0.0;
    mStrengthModifier = 1.0;
    mWeaponL = nullptr;
    mWeaponR = nullptr;
    mHomeTile = nullptr;
    mDefinition = nullptr;
    mVisDebugEnabled = false;
    mWakefulness = 100.0;
    mHunger = 0.0;
    mLevel = 1;
    // Both values start equal, so a creature without a definition does not count as hurt.
    mHp = 10.0;
    mMaxHP = 10.0;
    mExp = 0.0;
    mGroundSpeed = 1.0;
    mWaterSpeed = 0.0;
    mLavaSpeed = 0.0;
    mDigRate = 0.0;
    mClaimRate = 0.0;
    mDeathCounter = 0;
    mJobCooldown = 0;
    mGoldFee = 0;
    mGoldCarried = 0;
    mCarriedSkill = SkillType::nullSkillType;
    mCarriedWeapon = "none";
    mStatsWindow = nullptr;
    mNbTurnsWithoutFight = 0;
    mCarriedEntity = nullptr;
    mMoodCooldownTurns = 0;
    mMoodLevel = CreatureMoodLevel::Neutral;
    mMoodPoints = 0;
    mNbTurnsFurious = -1;
    mOverlayHealthValue = 0;
    mOverlayMoodValue = 0;
    mOverlayStatus = nullptr;
    mNeedsClientRefresh = false;
    mDropCooldown = 0;
    mSpeedModifier = 1.0;
    mKoTurnCounter = 0;
    mSeatPrison = nullptr;
    mNbSlapEffects = 0;
}

Creature::~Creature()
{
    mSkillData.clear();
    // Actions are destroyed in the destructor's body, while the members they may still reach
    // exist.
    clearActionQueue();
    if (mStatsWindow != nullptr)
        destroyStatsWindow();
}

const Weapon* Creature::weaponFromName(const std::string& name, bool logUnknown) const
{
    // "none" is the accepted name for an empty hand and is never logged as unknown.
    if (name == "none" || getGameMap() == nullptr)
        return nullptr;
    const Weapon* weapon = getGameMap()->getWeaponByName(name);
    if (weapon == nullptr && logUnknown)
        BD_LOG_ERR("Unknown weapon name=" + logText(name));
    return weapon;
}

// ---- map presence ----

void Creature::addToGameMap(GameMap* gameMap)
{
    (void)gameMap;
    // The creature's own map is used and the argument ignored. Active objects are registered on
    // the server map alone.
    GameMap* map = getGameMap();
    map->addCreature(this);
    map->addAnimatedObject(this);
    map->addClientUpkeepEntity(this);
    if (map->isServerGameMap())
        map->addActiveObject(this);
}

std::vector<Tile*> Creature::getCoveredTiles()
{
    return {getPositionTile()};
}

Tile* Creature::getCoveredTile(int32_t index)
{
    if (index > 0)
    {
        BD_LOG_ERR("name=" + logText(getName()) + ", index=" + Helper::toString(index));
        return nullptr;
    }
    return getPositionTile();
}

uint32_t Creature::numCoveredTiles() const
{
    return getPositionTile() != nullptr ? 1 : 0;
}

EntityCarryType Creature::getEntityCarryType(Creature* carrier)
{
    (void)carrier;
    // The order decides: a worker is never carried, and a negative KO counter wins over having no
    // hit points. A positive counter means stunned, which alone does not make a creature
    // carryable.
    if (isWorker())
        return EntityCarryType::notCarryable;
    if (mKoTurnCounter < 0)
        return EntityCarryType::koCreature;
    if (mHp <= 0.0)
        return EntityCarryType::corpse;
    return EntityCarryType::notCarryable;
}

void Creature::notifyEntityCarryOn(Creature* carrier)
{
    (void)carrier;
    // Unlike the kits handled by carriedObjectCarryOn, a carried creature keeps its own seat.
    removeEntityFromPositionTile();
}

void Creature::setPosition(const Ogre::Vector3& v, GameMap* gameMap)
{
    MovableGameEntity::setPosition(v, gameMap);
    // What is carried has to follow each move, or it would stay where it was picked up.
    if (mCarriedEntity != nullptr)
        mCarriedEntity->notifyCarryMove(v);
    if (!isOnServerMap())
        notifyMouseOverOfMove();
}

void Creature::notifyEndWalk()
{
    // A request to park takes effect only when the walk ends, and the flag is already set when the
    // base class handles that end.
    if (mParkRequested)
        mParked = true;
    MovableGameEntity::notifyEndWalk();
}

void Creature::correctDestination(Ogre::Vector2& destination)
{
    // The shift stays below half a tile: 5 becomes 4.7 to 5.3, so the rounding in
    // checkWalkPathValid finds tile 5 again. A coordinate of 0 is not shifted and cannot turn
    // negative.
    if (destination.x > 0.0f)
        destination.x += static_cast<float>(Random::uniformDouble(-0.3, 0.3));
    if (destination.y > 0.0f)
        destination.y += static_cast<float>(Random::uniformDouble(-0.3, 0.3));
}

void Creature::update(float timeSinceLastFrame)
{
    // Remembering the tile limits the debug refresh to frames in which the creature has crossed
    // into another tile.
    Tile* tileBefore = getPositionTile();
    MovableGameEntity::update(timeSinceLastFrame);
    if (isOnServerMap() && mVisDebugEnabled && getPositionTile() != tileBefore)
        refreshVisDebug();
    if (mOverlayStatus != nullptr)
        mOverlayStatus->update(timeSinceLastFrame);
}

// ---- walking ----

bool Creature::isWorker() const
{
    return mDefinition != nullptr && mDefinition->getCreatureJob() == CreatureJob::Worker;
}

double Creature::getMoveSpeedOnTile(Tile* tile) const
{
    if (tile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(getName()));
        return 1.0;
    }
    const GameMap* map = getGameMap();
    if (map != nullptr && map->isServerGameMap())
    {
        // On the server the covering building sets the speed and may slow or block the creature. A
        // client goes by the bridge flag instead, and without a building or bridge both use the
        // terrain speeds.
        if (Building* building = tile->getCoveringBuilding())
            return building->getCreatureSpeed(this, tile);
    }
    else if (tile->getHasBridge())
        return mGroundSpeed;
    return tile->getCreatureSpeedDefault(mGroundSpeed, mWaterSpeed, mLavaSpeed);
}

bool Creature::getTerrainSpeeds(const GameMap& map, double& ground, double& water, double& lava) const
{
    // Answers only for the creature's own map when that is the server map. On false the three
    // outputs are left untouched, so the caller must test the result before using them.
    if (getGameMap() != &map || !map.isServerGameMap())
        return false;
    ground = mGroundSpeed;
    water = mWaterSpeed;
    lava = mLavaSpeed;
    return true;
}

double Creature::getMoveSpeed() const
{
    return getMoveSpeedOnTile(getPositionTile());
}

void Creature::checkWalkPathValid()
{
    GameMap* map = getGameMap();
    for (const Ogre::Vector2& dest : mWalkQueue)
    {
        // Queue entries carry the shift from correctDestination, so they are rounded back to tile
        // coordinates: 4.7 and 5.3 both give 5.
        Tile* tile = map->getTile(Helper::roundFloat(dest.x), Helper::roundFloat(dest.y));
        if (tile == nullptr || getMoveSpeedOnTile(tile) <= 0.0)
        {
            // One impassable tile drops the whole path, not just the rest of it. The method must
            // return here, because the call empties the queue the loop is walking.
            clearDestinations(EntityAnimation::idleAnim, true, true);
            return;
        }
    }
}

void Creature::decreaseWakefulness(double value)
{
    // Creatures of seat 0 never tire; for others the value stops at 0, so 3 less 5 gives 0 and not
    // -2.
    if (mSeat != nullptr && mSeat->getId() == 0)
        return;
    mWakefulness = std::max(0.0, mWakefulness - value);
}

// ---- statistics ----

void Creature::buildStats()
{
    if (mDefinition == nullptr)
        return;
    // Writes the plain values of the level over any defence or speed modifier in force. Current
    // hit points are not touched.
    const CreatureLevelStats stats = mDefinition->getStatsAtLevel(mLevel);
    mMaxHP = stats.mMaxHP;
    mDigRate = stats.mDigRate;
    mClaimRate = stats.mClaimRate;
    mGroundSpeed = stats.mMoveSpeedGround;
    mWaterSpeed = stats.mMoveSpeedWater;
    mLavaSpeed = stats.mMoveSpeedLava;
    mPhysicalDefense = stats.mPhysicalDefense;
    mMagicalDefense = stats.mMagicalDefense;
    mElementDefense = stats.mElementDefense;
}

void Creature::setLevel(uint32_t level)
{
    mExp = 0.0;
    // Level 0 would wrap the per-level statistics: the level stays in 1..30.
    mLevel = CreatureDefinition::clampLevel(level);
    // Needs the new mLevel already stored, since the statistics are looked up by it.
    buildStats();
    mNeedsClientRefresh = true;
}

void Creature::receiveExp(double experience)
{
    // A negative amount is ignored, so experience never falls here. Rising a level is not decided
    // in this method.
    if (experience < 0.0)
        return;
    mExp += experience;
}

void Creature::setDefenseModifier(double phy, double mag, double ele)
{
    if (mDefinition == nullptr)
        return;
    // The modifier is added to the level's value, not to the current one, so calls replace each
    // other: +2 followed by +3 leaves +3. That is also why clearing is just a call with zeros.
    const CreatureLevelStats stats = mDefinition->getStatsAtLevel(mLevel);
    mPhysicalDefense = stats.mPhysicalDefense + phy;
    mMagicalDefense = stats.mMagicalDefense + mag;
    mElementDefense = stats.mElementDefense + ele;
}

void Creature::clearDefenseModifier()
{
    setDefenseModifier(0.0, 0.0, 0.0);
}

void Creature::setMoveSpeedModifier(double modifier)
{
    mSpeedModifier = modifier;
    if (mDefinition != nullptr)
    {
        // Scales the level's speeds rather than the current ones, so modifiers do not pile up: 1.5
        // followed by 1.0 is back at the normal speed. A speed of 0 stays 0, so impassable terrain
        // remains so.
        const CreatureLevelStats stats = mDefinition->getStatsAtLevel(mLevel);
        mGroundSpeed = stats.mMoveSpeedGround * modifier;
        mWaterSpeed = stats.mMoveSpeedWater * modifier;
        mLavaSpeed = stats.mMoveSpeedLava * modifier;
    }
    mNeedsClientRefresh = true;
}

void Creature::clearMoveSpeedModifier()
{
    setMoveSpeedModifier(1.0);
}

// ---- state queries ----

bool Creature::isHurt() const
{
    // Only the server map compares hit points. A client reads the health bucket, where 0 stands
    // for full health.
    if (isOnServerMap())
        return mHp < mMaxHP;
    return mOverlayHealthValue > 0;
}

bool Creature::isHungry() const
{
    // The limit of 80 must match the one in updateOverlayStatusValue, or server and client would
    // disagree on who is hungry.
    if (isOnServerMap())
        return mHunger >= 80.0;
    return (mOverlayMoodValue & CreatureStatus::hungry) != 0;
}

bool Creature::isTired() const
{
    // The limit of 20 is used again in updateOverlayStatusValue and has to change together with
    // it.
    if (isOnServerMap())
        return mWakefulness <= 20.0;
    return (mOverlayMoodValue & CreatureStatus::tired) != 0;
}

bool Creature::isKo() const
{
    // Either sign counts: negative is knocked out, positive is stunned. The client's mask covers
    // both flags for the same reason.
    if (isOnServerMap())
        return mKoTurnCounter != 0;
    return (mOverlayMoodValue & (CreatureStatus::ko | CreatureStatus::stunned)) != 0;
}

// ---- setters ----

void Creature::setHP(double hp)
{
    // Capped at the maximum only; a value below 0 is kept and shows as the dead bucket.
    mHp = std::min(mMaxHP, hp);
    updateOverlayHealthValue();
}

void Creature::heal(double hp)
{
    mHp = std::min(mHp + hp, mMaxHP);
    updateOverlayHealthValue();
}

void Creature::setJobCooldown(int32_t val)
{
    // While a slap effect is active the cooldown is cut to 80 percent, so 10 turns become 8.
    if (mNbSlapEffects > 0)
        mJobCooldown = Helper::roundFloat(static_cast<float>(val) * 0.8f);
    else
        mJobCooldown = val;
}

void Creature::addGoldCarried(int32_t gold)
{
    // Saturates instead of overflowing, so a very large sum stays at the limit of the type.
    mGoldCarried = Helper::saturatingAdd(mGoldCarried, gold);
}

void Creature::increaseGoldFee()
{
    // No fee builds up for a creature without a seat or definition, nor for those of seat 0.
    if (mSeat == nullptr || mSeat->getId() == 0 || mDefinition == nullptr)
        return;
    // A level's class definitions may set any fee: what is owed saturates.
    mGoldFee = Helper::saturatingAdd(mGoldFee, mDefinition->getFee(mLevel));
}

// ---- overlay values ----

void Creature::updateOverlayHealthValue()
{
    if (!isOnServerMap())
        return;

    uint32_t value = 0;
    if (mHp <= 0.0)
        value = 7;
    else
    {
        double threshold = mMaxHP;
        // Each sixth of the maximum that is missing adds a step. With a maximum of 60 and 25 left,
        // the threshold falls through 60, 50, 40 and 30 to 20, which gives 4. The limit of 6 keeps
        // a creature that is barely alive apart from 7, the value for no hit points.
        while (value < 6 && mHp < threshold)
        {
            threshold -= mMaxHP * 0.16666666666666666;
            ++value;
        }
    }
    // Many changes in hit points stay within one bucket; leaving here spares the clients an update
    // for them.
    if (value == mOverlayHealthValue)
        return;
    mOverlayHealthValue = value;
    mNeedsClientRefresh = true;
}

uint32_t Creature::getOverlayMoodValueForSeat(const Seat* seat) const
{
    // What a seat learns depends on its side. Allies of the owner see every flag, allies of the
    // jailer see stunned and imprisoned, and other seats see only that the creature is in prison.
    // A free creature shows them nothing.
    if (Seat::areAllied(mSeat, seat))
        return mOverlayMoodValue;
    if (mSeatPrison == nullptr)
        return 0;
    if (Seat::areAllied(mSeatPrison, seat))
        return mOverlayMoodValue & (CreatureStatus::stunned | CreatureStatus::inPrison);
    return mOverlayMoodValue & CreatureStatus::inPrison;
}

// ---- hand ----

bool Creature::canSlap(Seat* seat)
{
    if (getPositionTile() == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(getName()));
        return false;
    }
    // Nobody can slap the creature while its drop cooldown runs, in the editor either.
    if (mDropCooldown != 0)
        return false;
    if (getGameMap()->isInEditorMode())
        return true;
    // A client knows the hit points only from the first record: the health bucket answers.
    if (!isAlive())
        return false;
    // A prisoner answers to its jailer: the owner can neither slap it here nor pick it up in
    // tryPickup.
    if (mSeatPrison != nullptr)
        return seat == mSeatPrison;
    return seat == mSeat;
}

bool Creature::tryPickup(Seat* seat)
{
    if (!getIsOnMap())
        return false;
    if (!getGameMap()->isInEditorMode())
    {
        if (!isAlive())
            return false;
        if (mSeatPrison == nullptr)
        {
            if (seat == nullptr || !seat->isSameSeat(mSeat))
                return false;
        }
        else if (seat != mSeatPrison)
            return false;
    }
    // This last test also holds in the editor, where life and ownership are not checked.
    return !isKo();
}

void Creature::pickup()
{
    // Leaves the tile before anything else, then drops path and actions, so the creature does not
    // go on with its old task once it is put down.
    removeEntityFromPositionTile();
    clearDestinations(EntityAnimation::idleAnim, true, true);
    clearActionQueue();
    // Clients stop here; the debug view and the sound are the server's part.
    if (!isOnServerMap())
        return;
    if (mVisDebugEnabled)
        refreshVisDebug();
    fireCreatureSound(CreatureSound::pickup);
}

bool Creature::tryDrop(Seat* seat, Tile* tile)
{
    if (tile == nullptr || tile->isFullTile())
        return false;

    GameMap* map = getGameMap();
    // In the editor only walkability counts, not vision or claim. A client has no building to ask,
    // so it takes any room, trap or bridge as ground.
    if (map->isInEditorMode())
    {
        double speed;
        if (map->isServerGameMap())
            speed = getMoveSpeedOnTile(tile);
        else if (tile->getIsRoom() || tile->getIsTrap() || tile->getHasBridge())
            speed = mGroundSpeed;
        else
            speed = tile->getCreatureSpeedDefault(mGroundSpeed, mWaterSpeed, mLavaSpeed);
        return speed > 0.0;
    }

    if (seat == nullptr || !seat->hasVisionOnTile(tile))
        return false;

    // Workers may also be dropped on dirt or gold ground that nobody has claimed, so this comes
    // before the claim test.
    if (isWorker()
        && (tile->getTileVisual() == TileVisual::dirtGround || tile->getTileVisual() == TileVisual::goldGround))
        return true;

    // In an arena the room has the last word: its refusal stands even if the seat has claimed the
    // tile.
    if (tile->checkCoveringRoomType(RoomType::arena))
        return arenaAcceptsDrop(tile);

    return tile->isClaimedForSeat(seat);
}

void Creature::slap()
{
    if (!isOnServerMap())
        return;
    fireCreatureSound(CreatureSound::slap);
    // In the editor a slap is the way to delete a creature, so neither effect nor damage follows.
    if (getGameMap()->isInEditorMode())
    {
        removeFromGameMap();
        queueForDeletion();
        return;
    }
    addSlapEffect(slapEffectDuration());
    // With 200 maximum hit points and 15 percent, a slap costs 30 whatever is left. The result may
    // fall below 0, which the overlay update reports as 7.
    mHp -= mMaxHP * slapDamagePercent() * 0.01;
    updateOverlayHealthValue();
}

// ---- carrying ----

void Creature::carryEntity(GameEntity* carriedEntity)
{
    if (!isOnServerMap())
        return;
    if (carriedEntity == nullptr)
    {
        BD_LOG_ERR("carriedEntity != nullptr");
        return;
    }
    // An entity still held is logged and forgotten, not put down.
    if (mCarriedEntity != nullptr)
    {
        BD_LOG_ERR("mCarriedEntity == nullptr");
        mCarriedEntity = nullptr;
    }

    // The carried entity and the carrier disappear for every seat, then the carrier comes
    // back to the same seats announcing what it now carries.
    carriedEntity->fireRemoveEntityToSeatsWithVision();
    // The list must be copied before the next call, which takes the seats off the creature's own
    // list.
    std::vector<Seat*> seats = mSeatsWithVisionNotified;
    fireRemoveEntityToSeatsWithVision();
    // Set between removal and return. Any earlier, fireRemoveEntity would announce the release of
    // something not yet carried; any later, fireAddEntity would not send the carryEntity message.
    mCarriedEntity = carriedEntity;
    notifySeatsWithVision(seats, EntityNotificationReason::gameMap);
}

void Creature::releaseCarriedEntity()
{
    if (!isOnServerMap())
        return;
    GameEntity* carried = mCarriedEntity;
    // The pointer is cleared at once, so messages fired later no longer treat the entity as
    // carried.
    mCarriedEntity = nullptr;
    if (carried == nullptr)
    {
        BD_LOG_ERR("name=" + logText(getName()));
        return;
    }
    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        ServerNotification* notif
            = new ServerNotification(ServerNotificationType::releaseCarriedEntity, seat->getPlayer());
        // The carrier's position goes along, so the client knows where the entity was let go.
        notif->mPacket << getName() << carried->getObjectType() << carried->getName() << mPosition;
        queueNotification(notif);
    }
}

// ---- messages ----

void Creature::fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason)
{
    // Only a human player's seat is sent anything (a message without a player would go to
    // every client).
    if (!seatHasHumanPlayer(seat))
        return;
    BDServer* server = BDServer::getSingletonPtr();
    if (server == nullptr)
        return;

    ServerNotification* notif = new ServerNotification(ServerNotificationType::addEntity, seat->getPlayer());
    notif->mPacket << reason;
    exportHeadersToPacket(notif->mPacket);
    exportToPacket(notif->mPacket, seat);

    if (async)
    {
        // Sending at once does not hand over the message, so it is deleted here; on the queued
        // path below the server owns it.
        server->sendNotificationNow(*notif);
        delete notif;
        if (mCarriedEntity != nullptr)
        {
            BD_LOG_ERR("Trying to fire add creature in async mode name=" + logText(getName()) + " while carrying "
                       + logText(mCarriedEntity->getName()));
        }
        return;
    }

    server->queueServerNotification(notif);
    if (mCarriedEntity == nullptr)
        return;

    // The carried entity must be made known to the seat first, because the carryEntity message
    // refers to it by type and name alone. Both follow the carrier's own message in the queue.
    mCarriedEntity->addSeatWithVision(seat, false);
    ServerNotification* carryNotif = new ServerNotification(ServerNotificationType::carryEntity, seat->getPlayer());
    carryNotif->mPacket << getName() << mCarriedEntity->getObjectType() << mCarriedEntity->getName();
    server->queueServerNotification(carryNotif);
}

void Creature::fireRemoveEntity(Seat* seat, EntityNotificationReason reason)
{
    (void)reason;
    if (!seatHasHumanPlayer(seat))
        return;
    // The mirror image of fireAddEntity: the release is sent while the client still knows the
    // carrier, then the carried entity loses the seat, and the carrier goes last.
    if (mCarriedEntity != nullptr)
    {
        ServerNotification* notif
            = new ServerNotification(ServerNotificationType::releaseCarriedEntity, seat->getPlayer());
        notif->mPacket << getName() << mCarriedEntity->getObjectType() << mCarriedEntity->getName() << mPosition;
        queueNotification(notif);
        mCarriedEntity->removeSeatWithVision(seat);
    }
    ServerNotification* notif = new ServerNotification(ServerNotificationType::removeEntity, seat->getPlayer());
    notif->mPacket << getObjectType() << getName() << static_cast<uint32_t>(1);
    queueNotification(notif);
}

void Creature::fireCreatureRefreshIfNeeded()
{
    if (!mNeedsClientRefresh)
        return;
    // Several changes in one turn leave as a single update. The flag is cleared even if no human
    // seat looks on, since fireAddEntity sends a newcomer the full state.
    mNeedsClientRefresh = false;
    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        ServerNotification* notif
            = new ServerNotification(ServerNotificationType::entitiesRefresh, seat->getPlayer());
        notif->mPacket << static_cast<uint32_t>(1) << getObjectType() << getName();
        exportToPacketForUpdate(notif->mPacket, seat);
        queueNotification(notif);
    }
}

void Creature::fireCreatureSound(CreatureSound sound)
{
    // The sound is tied to a tile, so a creature that is on none makes no sound.
    Tile* tile = getPositionTile();
    if (tile == nullptr)
        return;

    std::string family;
    switch (sound)
    {
    case CreatureSound::pickup:
    case CreatureSound::drop:
    case CreatureSound::attack:
    case CreatureSound::die:
    case CreatureSound::slap:
        // These five sounds depend on the class and need a definition; digging uses the common
        // family and works without one.
        if (mDefinition == nullptr)
        {
            BD_LOG_ERR("name=" + logText(getName()));
            return;
        }
        if (sound == CreatureSound::pickup)
            family = mDefinition->getSoundFamilyPickup();
        else if (sound == CreatureSound::drop)
            family = mDefinition->getSoundFamilyDrop();
        else if (sound == CreatureSound::attack)
            family = mDefinition->getSoundFamilyAttack();
        else if (sound == CreatureSound::die)
            family = mDefinition->getSoundFamilyDie();
        else
            family = mDefinition->getSoundFamilySlap();
        break;
    case CreatureSound::dig:
        family = DEFAULT_DIG_SOUND_FAMILY;
        break;
    default:
        BD_LOG_ERR("Wrong CreatureSound value=" + Helper::toString(static_cast<int32_t>(sound)));
        return;
    }

    const std::string soundName = "Creatures/" + family;
    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        ServerNotification* notif
            = new ServerNotification(ServerNotificationType::playSpatialSound, seat->getPlayer());
        notif->mPacket << soundName << tile->getX() << tile->getY();
        queueNotification(notif);
    }
}

void Creature::fireChatMsg(const std::string& text)
{
    // Only the owner is told, and only if a human plays the seat and has not lost yet.
    if (mSeat == nullptr)
        return;
    Player* player = mSeat->getPlayer();
    if (player == nullptr || !player->getIsHuman() || player->getHasLost())
        return;
    ServerNotification* notif = new ServerNotification(ServerNotificationType::chatServer, player);
    notif->mPacket << text << EVENT_MESSAGE_CREATURES;
    queueNotification(notif);
}

void Creature::fireChatMsgBecameRogue()
{
    fireChatMsg(getName() + " is not under your control anymore !");
}

void Creature::fireChatMsgFurious()
{
    fireChatMsg(getName() + " is furious !");
}

void Creature::fireChatMsgUnhappy()
{
    fireChatMsg(getName() + " is unhappy !");
}

void Creature::fireChatMsgLeavingDungeon()
{
    fireChatMsg(getName() + " is leaving your dungeon");
}

void Creature::fireChatMsgLeftDungeon()
{
    fireChatMsg(getName() + " left your dungeon");
}

void Creature::fireChatMsgTookFee(int32_t goldTaken)
{
    // mGoldFee is read as what is still owed, so the payment must be taken off before this call.
    // If 100 was due and 60 was paid, the remaining 40 selects the "from its fee" text.
    if (mGoldFee > 0)
        fireChatMsg(getName() + " took " + Helper::toString(goldTaken) + " from its fee");
    else
        fireChatMsg(getName() + " took its fee: " + Helper::toString(goldTaken));
}

// ---- vision ----

void Creature::computeVision()
{
    // A creature that is dead, knocked out, stunned, imprisoned or off the map gives its seat no
    // vision this turn.
    if (mHp <= 0.0 || isKo() || mSeatPrison != nullptr || !getIsOnMap())
        return;
    // The tiles are worked out before the seat is checked, so a creature without a seat still has
    // its own list.
    computeVisibleTiles();
    if (mSeat == nullptr)
        return;
    GameMap* gameMap = getGameMap();
    const GameMapType mapType = gameMap->getGameMapType();
    // Most tiles were already seen by the seat this turn (another of its creatures): notifyVision
    // would stop at once, so it is not called. The seat's marks tell most of them without
    // reading the tile.
    const uint64_t* seen = gameMap->seenMarksOf(mSeat);
    const TileListView tiles = getVisibleTiles();
    auto notify = [this, mapType](Tile* tile) {
        if (tile == nullptr)
            return;
        // The seat is looked for again here, because the fallback loop below passes tiles that no
        // mark has filtered.
        const std::vector<Seat*>& seats = tile->getSeatsWithVision();
        if (std::find(seats.begin(), seats.end(), mSeat) == seats.end())
            tile->notifyVision(mSeat, mapType);
    };
    Tile* const* grid = tiles.grid();
    // Visits the slots whose bit is not set in the marks, meaning tiles not yet noted as seen. A
    // false result means nothing could be filtered, so the full loop takes over.
    if (!gameMap->forEachSightSlotWithBit(tiles, seen, false, [grid, &notify](uint32_t slot) { notify(grid[slot]); }))
    {
        // No marks for the seat: every tile is asked.
        for (Tile* tile : tiles)
            notify(tile);
    }
}

void Creature::refreshVisDebug()
{
    if (!isOnServerMap())
        return;
    mVisDebugEnabled = true;
    // Calls computeVisibleTiles and not computeVision, so the debug view leaves the seat's vision
    // untouched.
    computeVisibleTiles();

    ServerNotification* notif = new ServerNotification(ServerNotificationType::refreshCreatureVisDebug, nullptr);
    notif->mPacket << getName() << true;
    if (getIsOnMap())
    {
        const TileListView visibleTiles = getVisibleTiles();
        notif->mPacket << static_cast<uint32_t>(visibleTiles.size());
        // The count precedes the tiles so the client knows how many to read. A creature off the
        // map sends 0, which keeps the packet's layout the same.
        for (Tile* tile : visibleTiles)
            getGameMap()->tileToPacket(notif->mPacket, tile);
    }
    else
        notif->mPacket << static_cast<uint32_t>(0);
    queueNotification(notif);
}

void Creature::stopVisDebug()
{
    if (!isOnServerMap())
        return;
    mVisDebugEnabled = false;
    ServerNotification* notif = new ServerNotification(ServerNotificationType::refreshCreatureVisDebug, nullptr);
    // The false ends the packet; no tile count follows it, unlike in refreshVisDebug.
    notif->mPacket << getName() << false;
    queueNotification(notif);
}

// ---- actions ----

void Creature::clearActionQueue()
{
    // An action's destructor may reach back into the creature: the stack is emptied first.
    std::vector<CreatureActionPtr> actions;
    // After the swap mActions is empty, so anything a destructor pushes lands there and is not
    // destroyed by this loop.
    actions.swap(mActions);
    for (CreatureActionPtr& action : actions)
        action.reset();
}

void Creature::stopAndClearActions()
{
    clearDestinations(EntityAnimation::idleAnim, true, true);
    clearActionQueue();
}

// ---- orders ----

void Creature::fight()
{
    // Must come before the push, or the new fight would be cleared along with the old actions.
    stopAndClearActions();
    // The seat's setting decides whether enemies are knocked out; a creature without a seat fights
    // without it.
    const bool koEnemy = mSeat != nullptr && mSeat->getKoCreatures();
    pushAction(std::make_unique<CreatureActionFight>(*this, nullptr, koEnemy, true));
}

void Creature::fightNaturalEnemy(Creature* enemy)
{
    if (getPositionTile() == nullptr)
    {
        BD_LOG_ERR("name=" + logText(getName()) + ", pos=" + Helper::toString(mPosition));
        return;
    }
    // A fight already in the list goes on, so being called each turn does not restart it or change
    // its target.
    if (isActionInList(CreatureActionType::fight))
        return;
    stopAndClearActions();
    pushAction(std::make_unique<CreatureActionFight>(*this, enemy, false, true));
}

void Creature::flee()
{
    stopAndClearActions();
    pushAction(std::make_unique<CreatureActionFlee>(*this));
}

void Creature::removeFromGameMap(GameMap* gameMap)
{
    (void)gameMap;
    GameMap* map = getGameMap();
    // Observers hear of the removal first, while the creature is still on its tile and in the
    // map's lists.
    fireEntityRemoveFromGameMap();
    removeEntityFromPositionTile();
    map->removeCreature(this);
    map->removeAnimatedObject(this);
    map->removeClientUpkeepEntity(this);
    if (!map->isServerGameMap())
    {
        notifyMouseOverOfRemoval();
        return;
    }
    if (mHomeTile != nullptr)
    {
        // The bed is given back so it does not stay assigned to a creature that is gone. The cast
        // yields null if the home tile no longer lies in a dormitory.
        if (RoomDormitory* dormitory = dynamic_cast<RoomDormitory*>(mHomeTile->getCoveringRoom()))
            dormitory->releaseBed(this);
    }
    fireRemoveEntityToSeatsWithVision(map);
    map->removeActiveObject(this);
}

// ---- creature effects and skills ----

void Creature::addCreatureEffect(CreatureEffect* effect)
{
    if (effect == nullptr)
        return;
    const std::string particleName = nextParticleSystemName();
    BD_LOG_INF("Added CreatureEffect name=" + logText(particleName) + " on creature=" + logText(getName()));
    // The particle effect keeps the pointer to the creature effect, which stopCreatureEffect later
    // uses to find its entry.
    CreatureParticleEffect* particleEffect = new CreatureParticleEffect(
        this, particleName, effect->getParticleScript(), effect->getNbTurnsEffect(), effect);
    effect->startEffect(*this);
    mEntityParticleEffects.push_back(particleEffect);
    mNeedsClientRefresh = true;
}

bool Creature::stopCreatureEffect(CreatureEffect* effect)
{
    for (EntityParticleEffect* particleEffect : mEntityParticleEffects)
    {
        // The type must be checked before the cast below, as the list also holds effects of other
        // kinds.
        if (particleEffect->getEntityParticleEffectType() != EntityParticleEffectType::creature)
            continue;
        CreatureParticleEffect* creatureEffect = static_cast<CreatureParticleEffect*>(particleEffect);
        if (creatureEffect->mEffect != effect)
            continue;
        // The entry is set to 0 turns and left in the list, so stopping an effect does not
        // invalidate a loop that is running over it.
        creatureEffect->mNbTurns = 0;
        effect->setNbTurnsEffect(0);
        mNeedsClientRefresh = true;
        return true;
    }
    return false;
}

void Creature::addSlapEffect(uint32_t nbTurns)
{
    addCreatureEffect(new CreatureEffectSlap(static_cast<int32_t>(nbTurns), std::string()));
}

void Creature::exportCreatureEffectsToStream(std::ostream& os) const
{
    // Only the creature effects are written, so the count always matches what follows.
    std::vector<const CreatureEffect*> effects;
    for (const EntityParticleEffect* particleEffect : mEntityParticleEffects)
    {
        // The const_cast is there only because the type getter is not const; nothing is changed.
        if (const_cast<EntityParticleEffect*>(particleEffect)->getEntityParticleEffectType()
            != EntityParticleEffectType::creature)
            continue;
        const CreatureEffect* effect = static_cast<const CreatureParticleEffect*>(particleEffect)->mEffect;
        if (effect != nullptr)
            effects.push_back(effect);
    }
    // Every item is preceded by its tab, so two effects give tab, 2, tab, first, tab, second, and
    // none gives tab and 0.
    os << "\t" << effects.size();
    for (const CreatureEffect* effect : effects)
    {
        os << "\t";
        CreatureEffectManager::write(*effect, os);
    }
}

CreatureEffect* Creature::loadCreatureEffect(std::istream& is)
{
    return CreatureEffectManager::load(is);
}

void Creature::fillSkillData()
{
    // A class set up again must not give the creature each skill twice.
    mSkillData.clear();
    if (mDefinition == nullptr)
        return;
    for (const CreatureSkill* skill : CreatureSkillManager::getSkillsOfClass(*mDefinition))
        mSkillData.emplace_back(skill, static_cast<int32_t>(skill->getCooldownNbTurns()), 0);
}

// ---- rooms ----

void Creature::setSeatPrison(Room* prison)
{
    // The seat is stored, not the room: moving between two prisons of one seat changes nothing and
    // sends no update. Null sets the creature free.
    Seat* seatPrison = prison != nullptr ? prison->getSeat() : nullptr;
    if (seatPrison == mSeatPrison)
        return;
    mSeatPrison = seatPrison;
    mNeedsClientRefresh = true;
}

bool Creature::arenaAcceptsDrop(Tile* tile)
{
    Room* arena = dynamic_cast<Room*>(tile->getCoveringRoom());
    return arena != nullptr && arena->canAcceptCreature(this);
}

// ---- overlay status and stats text ----

void Creature::updateOverlayStatusValue()
{
    if (!isOnServerMap())
        return;

    uint32_t value = 0;
    // A dead creature shows no flags at all, whatever its hunger or mood was.
    if (mHp > 0.0)
    {
        if (mMoodLevel == CreatureMoodLevel::Angry)
            value |= CreatureStatus::angry;
        else if (mMoodLevel == CreatureMoodLevel::Furious)
            value |= CreatureStatus::furious;
        value |= getActionsStatusFlags();
        // The sign of the counter picks one of two flags, so knocked out and stunned never appear
        // together.
        if (mKoTurnCounter < 0)
            value |= CreatureStatus::ko;
        else if (mKoTurnCounter > 0)
            value |= CreatureStatus::stunned;
        if (mHunger >= 80.0)
            value |= CreatureStatus::hungry;
        if (mWakefulness <= 20.0)
            value |= CreatureStatus::tired;
        if (mSeatPrison != nullptr)
            value |= CreatureStatus::inPrison;
    }
    if (value == mOverlayMoodValue)
        return;
    mOverlayMoodValue = value;
    mNeedsClientRefresh = true;
}

std::string Creature::getStatsText()
{
    static const std::string titleStyle = "[font='MedievalSharp-12'][colour='CCBBBBFF']";
    static const std::string bodyStyle = "[font='MedievalSharp-10'][colour='FFFFFFFF']";

    std::ostringstream os;
    // The classic locale keeps the decimal point and leaves out digit grouping, whatever locale
    // the program runs under.
    os.imbue(std::locale::classic());
    os << titleStyle << "Characteristics" << bodyStyle << "\n";
    os << "Level: " << mLevel << "\n";
    os << "Experience: " << mExp << "\n";
    os << "HP: " << mHp << " / " << mMaxHP << "\n";
    os << "Gold: " << mGoldCarried << "\n";
    if (!isWorker())
    {
        os << "Wakefulness: " << mWakefulness << "\n";
        os << "Hunger: " << mHunger << "\n";
    }
    os << "Move speed (G/W/L): " << mGroundSpeed << " / " << mWaterSpeed << " / " << mLavaSpeed << "\n";
    os << "Weapons:\n";
    const auto writeWeapon = [&os](const std::string& label, const Weapon* weapon) {
        if (weapon == nullptr)
        {
            os << label << "none\n";
            return;
        }
        // Equipment names come from the level: text, never markup.
        os << label << Helper::escapeGuiMarkup(weapon->getName()) << " | Damage (P/M/E): " << weapon->getPhysicalDamage() << " / "
           << weapon->getMagicalDamage() << " / " << weapon->getElementDamage() << "\n";
    };
    writeWeapon(" - Left: ", mWeaponL);
    writeWeapon(" - Right: ", mWeaponR);
    double physical = mPhysicalDefense;
    double magical = mMagicalDefense;
    double element = mElementDefense;
    // The text shows own defence plus that of both weapons: 3 with weapons of 2 and 1 reads 6. The
    // sums are local, so mPhysicalDefense and the others stay as they are.
    for (const Weapon* weapon : {mWeaponL, mWeaponR})
    {
        if (weapon == nullptr)
            continue;
        physical += weapon->getPhysicalDefense();
        magical += weapon->getMagicalDefense();
        element += weapon->getElementDefense();
    }
    os << "Defense (P/M/E): " << physical << " / " << magical << " / " << element << "\n";
    if (isWorker())
    {
        os << "Dig rate: " << mDigRate << "\n";
        os << "Dance rate: " << mClaimRate << "\n";
    }
    os << titleStyle << "\n" << "Debugging information" << bodyStyle << "\n";
    // Without a seat both numbers read -1.
    os << "Seat and team IDs: " << (mSeat != nullptr ? mSeat->getId() : -1) << " / "
       << (mSeat != nullptr ? mSeat->getTeamId() : -1) << "\n";
    os << "Position: " << Helper::toString(mPosition) << "\n";
    os << "Actions:";
    for (const CreatureActionPtr& action : mActions)
        os << " " << CreatureAction::typeToString(action->getType());
    os << "\n";
    os << "Destinations:";
    for (const Ogre::Vector2& dest : mWalkQueue)
        os << " " << Helper::toString(dest);
    os << "\n";
    os << "Mood: " << CreatureMood::toString(mMoodLevel) << "\n";
    os << "Mood points: " << mMoodPoints << "\n";
    return os.str();
}

// The creature's server turn, its death, level-up, change of seat and a keeper's drop.
#include "entities/Creature.h"

#include "creatureaction/CreatureActionClaimGroundTile.h"
#include "creatureaction/CreatureActionClaimWallTile.h"
#include "creatureaction/CreatureActionDigTile.h"
#include "creatureaction/CreatureActionGrabEntity.h"
#include "creatureaction/CreatureActionSearchGroundTileToClaim.h"
#include "creatureaction/CreatureActionSearchTileToDig.h"
#include "creatureaction/CreatureActionSearchWallTileToClaim.h"
#include "creaturebehaviour/CreatureBehaviour.h"
#include "creaturebehaviour/CreatureBehaviourManager.h"
#include "creatureeffect/CreatureEffect.h"
#include "creaturemood/CreatureMoodManager.h"
#include "creatureskill/CreatureSkill.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/TreasuryObject.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "giftboxes/GiftBoxSkill.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "rooms/FencedRoom.h"
#include "rooms/Room.h"
#include "rooms/RoomDormitory.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

// Runs a creature's turn on the server, together with what that turn can lead to: dying, levelling
// up, changing seat and being dropped by a keeper. doUpkeep drives it as a chain of early returns,
// where a stunned, knocked-out, dead or captive creature stops before the healthy part. That part
// goes from level and healing to mood and skills, and then to behaviours and actions. The steps
// share mKoTurnCounter, which is positive for a stun and negative for a knock-out, and
// mDeathCounter, which counts turns spent dead. drop sets the stun that later turns count down.
CreatureParticleEffect::CreatureParticleEffect(Creature* creature, const std::string& name,
    const std::string& script, int32_t nbTurns, CreatureEffect* effect) :
    EntityParticleEffect(name, script, nbTurns), mEffect(effect), mCreature(creature)
{
}

// The entry owns its effect, so the effect must be released before the entry is deleted and not
// touched afterwards; upkeepCreatureEffects keeps that order.
CreatureParticleEffect::~CreatureParticleEffect()
{
    delete mEffect;
}

namespace
{
// Falls back to 10 turns when no configuration is loaded.
uint32_t creatureDeathCounterMax()
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getCreatureDeathCounter() : 10;
}

int32_t nbTurnsFuriousMax()
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    return config != nullptr ? config->getNbTurnsFuriousMax() : 120;
}

Room* coveringRoom(const Tile* tile)
{
    // The tile answers only a building that is a room.
    return tile != nullptr ? static_cast<Room*>(tile->getCoveringRoom()) : nullptr;
}

//! Squared distance between two tiles, as the single-precision value the drop compares.
float squaredTileDistance(const Tile* tile1, const Tile* tile2)
{
    // The square root is left out because only the order of distances matters. Tiles (2,3) and
    // (5,7) give 9 + 16 = 25.
    float dx = static_cast<float>(tile1->getX() - tile2->getX());
    float dy = static_cast<float>(tile1->getY() - tile2->getY());
    return dx * dx + dy * dy;
}
}

// Never fails: without a map, or when the map has no list for this creature's ticket, the caller
// gets a shared empty list. The result is a reference into storage the creature does not own.
const std::vector<GameEntity*>& Creature::getReachableAllies() const
{
    static const std::vector<GameEntity*> none;
    const GameMap* gameMap = getGameMap();
    const std::vector<GameEntity*>* allies =
        gameMap != nullptr ? gameMap->reachableAlliesOf(this, mReachableAlliesTicket) : nullptr;
    return allies != nullptr ? *allies : none;
}

// Needs a map, as it does not test for one; doUpkeep calls it only after making that check.
std::vector<GameEntity*>& Creature::claimReachableAllies()
{
    return getGameMap()->claimReachableAllies(this, mReachableAlliesTicket);
}

// The order of the blocks decides what a creature may still do. Effects run even in a keeper's
// hand, and everything below the captive block is for a living, free creature that is on its feet.
void Creature::doUpkeep()
{
    GameMap* gameMap = getGameMap();

    // A captive that is no longer inside a room holding it is free again.
    if (mSeatPrison != nullptr && getIsOnMap())
    {
        Tile* myTile = getPositionTile();
        if (myTile == nullptr)
        {
            BD_LOG_ERR("name=" + logText(getName()) + ", position=" + Helper::toString(getPosition()));
            return;
        }
        Room* room = coveringRoom(myTile);
        if (room == nullptr || !room->holdsCaptive(this))
        {
            // The clients learn of the release through the refresh flag.
            mSeatPrison = nullptr;
            mNeedsClientRefresh = true;
        }
    }

    // Clearing the counter sends a dead creature past the stun and knock-out blocks, straight to
    // the death block.
    if (!isAlive())
        mKoTurnCounter = 0;

    upkeepCreatureEffects();

    // Held in a keeper's hand.
    if (!getIsOnMap())
        return;

    // A positive counter is a stun. With 3, the creature loses three turns: the third brings the
    // counter to 0 and updates the status, but still returns, so it acts on the fourth.
    if (mKoTurnCounter > 0)
    {
        --mKoTurnCounter;
        if (mKoTurnCounter == 0)
            updateOverlayStatusValue();
        return;
    }

    // A negative counter is a knock-out that climbs towards 0. From -2, the first turn gives -1
    // and returns; the second reaches 0, takes the last health and falls through to the death
    // block in the same turn.
    if (mKoTurnCounter < 0)
    {
        Tile* myTile = getPositionTile();
        if (myTile == nullptr)
        {
            BD_LOG_ERR("name=" + logText(getName()) + ", position=" + Helper::toString(getPosition()));
            return;
        }
        Room* room = coveringRoom(myTile);
        // Tried on every knocked-out turn that finds the creature in an arena, before the counter
        // moves.
        if (room != nullptr && room->getType() == RoomType::arena)
            moveToArenaGate(*room);

        ++mKoTurnCounter;
        if (mKoTurnCounter < 0)
            return;

        // Nobody took care of the knocked-out creature in time.
        mHp = 0.0;
        updateOverlayHealthValue();
        updateOverlayStatusValue();
    }

    if (!isAlive())
    {
        // The first turn spent dead only drops the belongings and sets the counter to 1. A worker
        // is removed on the next turn. With a limit of 10, others are removed on their eleventh
        // dead turn, when the counter is found at 10.
        if (mDeathCounter == 0)
        {
            BD_LOG_INF("Creature=" + logText(getName()) + " RIP");
            collapse();
            mDeathCounter = 1;
        }
        else
        {
            bool isWorkerClass = mDefinition != nullptr && mDefinition->isWorker();
            if ((isWorkerClass && mDeathCounter == 1) || mDeathCounter >= creatureDeathCounterMax())
            {
                removeFromGameMap();
                // Queued rather than deleted on the spot, because this method still changes
                // mDeathCounter below.
                queueForDeletion();
            }
            ++mDeathCounter;
        }
        return;
    }

    if (mSeatPrison != nullptr)
    {
        Tile* myTile = getPositionTile();
        if (myTile == nullptr)
        {
            BD_LOG_ERR("name=" + logText(getName()) + ", position=" + Helper::toString(getPosition()));
            return;
        }
        Room* room = coveringRoom(myTile);
        if (room == nullptr)
            return;
        // A captive waits out its cooldown and then the room uses it: with 2 left, two turns pass
        // and the third calls useRoom. It returns here either way, so captives do not heal, grow
        // hungry or follow behaviours.
        if (mJobCooldown > 0)
        {
            --mJobCooldown;
            return;
        }
        room->useRoom(this, true);
        return;
    }

    Tile* myTile = getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(getName()) + " not on map position=" + Helper::toString(getPosition()));
        return;
    }

    // Comes before the healing, so that the healing is capped by the maximum health of the new
    // level.
    checkLevelUp();

    if (mDefinition != nullptr)
    {
        mHp = std::min(mHp + mDefinition->getHpHealPerTurn(), mMaxHP);
        updateOverlayHealthValue();
    }

    // Seat 0 is the rogue seat, whose creatures neither tire nor grow hungry.
    if (getSeat() != nullptr && getSeat()->getId() != 0 && mDefinition != nullptr)
    {
        decreaseWakefulness(mDefinition->getWakefulnessLostPerTurn());
        mHunger = std::min(100.0, mHunger + mDefinition->getHungerGrowthPerTurn());
    }

    if (gameMap != nullptr)
    {
        // The list belongs to the map and is filled in place. Doing this before the mood step
        // means that the counts below are already those of this turn.
        std::vector<GameEntity*>& reachableAllies = claimReachableAllies();
        const GameMap::Reach reach(*gameMap, this, myTile);
        const GameMap::ForcesSeen seen =
            gameMap->getReachableAllies(getVisibleTiles(), getSeat(), visionArea(), reach, reachableAllies);
        mVisibleEnemyCount = seen.mEnemies;
        mVisibleAllyCount = seen.mAllies;
        mReachableAllyCount = static_cast<uint32_t>(reachableAllies.size());
    }

    upkeepMood();

    // Stops at the largest value, because overflowing a signed integer is undefined behaviour.
    mNbTurnsWithoutFight = (mNbTurnsWithoutFight < INT32_MAX) ? mNbTurnsWithoutFight + 1 : mNbTurnsWithoutFight;

    // A skill that is warming up takes the whole turn: no behaviour and no action runs.
    if (upkeepSkills())
        return;

    if (mDefinition != nullptr)
    {
        for (const CreatureBehaviour* behaviour : CreatureBehaviourManager::getBehavioursOfClass(*mDefinition))
        {
            // A behaviour that returns false stops those after it, but the action passes below
            // still run.
            if (!behaviour->processBehaviour(*this))
                break;
        }
    }

    runActionPasses();
}

void Creature::upkeepCreatureEffects()
{
    // Index loops: an effect's step may add effects to the list (never remove them).
    if (!mEntityParticleEffects.empty() && (mKoTurnCounter < 0 || !isAlive()))
    {
        std::vector<EntityParticleEffect*> effects;
        // The list is emptied before any effect is released, so whatever a release does to
        // mEntityParticleEffects cannot disturb this loop. Entries that are not creature effects
        // are deleted too.
        effects.swap(mEntityParticleEffects);
        for (EntityParticleEffect* entry : effects)
        {
            if (entry->getEntityParticleEffectType() == EntityParticleEffectType::creature)
            {
                CreatureParticleEffect* creatureEffect = static_cast<CreatureParticleEffect*>(entry);
                if (creatureEffect->mEffect != nullptr)
                    creatureEffect->mEffect->releaseEffect(*this);
            }
            delete entry;
        }
    }

    // The index moves on only when an entry is kept; after an erase the next entry has slid into
    // the same place.
    for (size_t i = 0; i < mEntityParticleEffects.size();)
    {
        EntityParticleEffect* entry = mEntityParticleEffects[i];
        if (entry->getEntityParticleEffectType() != EntityParticleEffectType::creature)
        {
            ++i;
            continue;
        }
        CreatureEffect* effect = static_cast<CreatureParticleEffect*>(entry)->mEffect;
        // True means that the effect goes on. An entry without an effect is treated as one that
        // has run out.
        if (effect != nullptr && effect->upkeepEffect(*this))
        {
            ++i;
            continue;
        }
        // The effect has run out.
        if (effect != nullptr)
            effect->releaseEffect(*this);
        // The entry leaves the list before it is deleted, so the list never holds a dangling
        // pointer.
        mEntityParticleEffects.erase(mEntityParticleEffects.begin() + static_cast<std::ptrdiff_t>(i));
        delete entry;
    }
}

// Does nothing when the room is not a fenced one or has no gate tile.
void Creature::moveToArenaGate(Room& arena)
{
    FencedRoom* fencedRoom = dynamic_cast<FencedRoom*>(&arena);
    Tile* gateTile = fencedRoom != nullptr ? fencedRoom->getGateTile() : nullptr;
    if (gateTile == nullptr)
        return;

    Ogre::Vector3 position(static_cast<Ogre::Real>(gateTile->getX()), static_cast<Ogre::Real>(gateTile->getY()),
        0.0f);
    setPosition(position);
    // The jump is sent as a teleport to the human players among the seats that were told they can
    // see the creature.
    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        ServerNotification* notification =
            new ServerNotification(ServerNotificationType::entityTeleported, seat->getPlayer());
        notification->mPacket << getName() << position;
        // A queued notification is left to the server; with no server to take it, it is deleted
        // here.
        if (BDServer* server = BDServer::getSingletonPtr())
            server->queueServerNotification(notification);
        else
            delete notification;
    }
}

// The mood is worked out only when its cooldown is over, but the count of furious turns goes on
// every turn with the last known level.
void Creature::upkeepMood()
{
    if (mMoodCooldownTurns > 0)
    {
        --mMoodCooldownTurns;
    }
    else if (getSeat() != nullptr && getSeat()->getId() != 0)
    {
        mMoodPoints = CreatureMoodManager::computeCreatureMoodModifiers(*this);
        CreatureMoodLevel oldMoodLevel = mMoodLevel;
        mMoodLevel = CreatureMoodManager::computeCreatureMoodLevel(mMoodPoints);
        if (mMoodLevel != oldMoodLevel)
        {
            // Messages are sent only when the level changes. Turning furious is reported from any
            // level, while Upset or Angry is reported only when coming from Neutral or better, so
            // going from Angry back to Upset stays quiet.
            if (mMoodLevel == CreatureMoodLevel::Furious)
                fireChatMsgFurious();
            else if ((mMoodLevel == CreatureMoodLevel::Upset || mMoodLevel == CreatureMoodLevel::Angry)
                && oldMoodLevel <= CreatureMoodLevel::Neutral)
                fireChatMsgUnhappy();
        }
        updateOverlayStatusValue();
        // The random pause keeps creatures from all working out their mood on the same turn: 0
        // means next turn, 3 lets three turns pass first.
        mMoodCooldownTurns = Random::uniformInt(0, 5);
    }

    if (mMoodLevel != CreatureMoodLevel::Furious)
    {
        mNbTurnsFurious = -1;
        return;
    }

    // -1 means not furious, and the first furious turn counts as 0. With a limit of 120, the
    // creature turns rogue on its 121st furious turn in a row.
    mNbTurnsFurious = (mNbTurnsFurious < 0) ? 0 : mNbTurnsFurious + 1;
    if (mNbTurnsFurious < nbTurnsFuriousMax())
        return;

    GameMap* gameMap = getGameMap();
    Seat* rogueSeat = gameMap != nullptr ? gameMap->getSeatById(0) : nullptr;
    if (rogueSeat == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(getName()) + ", no rogue seat");
        return;
    }
    // Sent before changeSeat, while the creature still belongs to the seat it is leaving.
    fireChatMsgBecameRogue();
    changeSeat(rogueSeat);
}

// Returns true if any skill was warming up or has just started to. The loop does not stop at the
// first success, so several support skills can fire in one turn.
bool Creature::upkeepSkills()
{
    GameMap* gameMap = getGameMap();
    bool isWarmup = false;
    for (CreatureSkillData& skillData : mSkillData)
    {
        // The turn on which a warm-up reaches 0 still counts as warming up. A warm-up of 2
        // therefore blocks the turn of use and the two after it.
        if (skillData.mWarmup != 0)
        {
            --skillData.mWarmup;
            isWarmup = true;
        }

        // A skill is not tried on the turn its cooldown reaches 0; with a cooldown of 3 it rests
        // for three turns and is tried on the fourth.
        if (skillData.mCooldown != 0)
        {
            --skillData.mCooldown;
            continue;
        }

        const CreatureSkill* skill = skillData.mSkill;
        // Cooldown and warm-up start only once the skill has really been used, so a failed attempt
        // is repeated next turn.
        if (skill == nullptr || gameMap == nullptr || !skill->canBeUsedBy(*this)
            || !skill->tryUseSupport(*gameMap, *this))
            continue;

        skillData.mCooldown = static_cast<int32_t>(skill->getCooldownNbTurns());
        skillData.mWarmup = static_cast<int32_t>(skill->getWarmupNbTurns());
        if (skillData.mWarmup != 0)
            isWarmup = true;
    }
    return isWarmup;
}

void Creature::clientUpkeep()
{
    GameEntity::clientUpkeep();
    // Counts down the pause that drop sets on the client.
    if (mDropCooldown > 0)
        --mDropCooldown;
}

// doUpkeep calls this once, on the first dead turn. Actions and destinations go first, so they are
// cleared even when the creature has no tile on which to leave its belongings.
void Creature::collapse()
{
    fireCreatureSound(CreatureSound::die);
    clearActionQueue();
    clearDestinations("Die", false, false);

    Tile* myTile = getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(getName()) + ", position=" + Helper::toString(getPosition()));
        return;
    }

    GameMap* gameMap = getGameMap();
    Ogre::Vector3 dropPosition(static_cast<Ogre::Real>(myTile->getX()), static_cast<Ogre::Real>(myTile->getY()),
        0.0f);
    if (mGoldCarried > 0)
    {
        TreasuryObject* gold = new TreasuryObject(gameMap, mGoldCarried);
        gold->addToGameMap();
        gold->createMesh(EntityNotificationReason::gameMap);
        gold->setPosition(dropPosition);
        // The gold now lies in the treasury object; clearing the field keeps it from counting
        // twice.
        mGoldCarried = 0;
    }

    if (mCarriedSkill != SkillType::nullSkillType)
    {
        GiftBoxSkill* giftBox = new GiftBoxSkill(gameMap, "DroppedBy" + getName(), mCarriedSkill);
        giftBox->addToGameMap();
        giftBox->createMesh(EntityNotificationReason::gameMap);
        giftBox->setPosition(dropPosition);
        mCarriedSkill = SkillType::nullSkillType;
    }
}

// Raises one level at most per call, and experience above the threshold is not carried over: with
// 130 points where 100 are needed, the creature starts the new level at 0.
void Creature::checkLevelUp()
{
    if (mLevel >= MAX_LEVEL || mDefinition == nullptr)
        return;

    double newXP = mDefinition->getXPNeededWhenLevel(mLevel);
    // A threshold of zero or less would be met by any creature and raise it a level every turn, so
    // it is refused.
    if (newXP <= 0.0)
    {
        BD_LOG_ERR("creature=" + logText(getName()) + ", newXP=" + Helper::toStringWithPrecision(newXP, 6));
        return;
    }
    if (mExp < newXP)
        return;

    mLevel = std::min(mLevel + 1, MAX_LEVEL);
    mExp = 0.0;
    // Rebuilt after the level has changed, because the stats depend on it.
    buildStats();
    mNeedsClientRefresh = true;
}

// The creature joins its new seat rested, fed and with a neutral mood. Destinations and queued
// actions are cleared so that it does not finish work begun for the old side.
void Creature::changeSeat(Seat* newSeat)
{
    int32_t oldSeatId = getSeat() != nullptr ? getSeat()->getId() : -1;
    int32_t newSeatId = newSeat != nullptr ? newSeat->getId() : -1;
    BD_LOG_INF("creature=" + logText(getName()) + " changes side from seatId=" + Helper::toString(oldSeatId)
        + " to seatId=" + Helper::toString(newSeatId));
    if (newSeat == getSeat())
        BD_LOG_ERR("creature=" + logText(getName()) + ", seatId=" + Helper::toString(newSeatId));

    setSeat(newSeat);
    mMoodLevel = CreatureMoodLevel::Neutral;
    mMoodPoints = 0;
    mWakefulness = 100.0;
    mHunger = 0.0;
    mNbSlapEffects = 0;

    clearDestinations("Idle", true, true);
    clearActionQueue();
    mNeedsClientRefresh = true;

    if (mHomeTile != nullptr)
    {
        // The cast gives null both for a tile without a room and for a room that is no dormitory.
        RoomDormitory* dormitory = dynamic_cast<RoomDormitory*>(coveringRoom(mHomeTile));
        if (dormitory != nullptr)
            dormitory->releaseBed(this);
        else
            BD_LOG_ERR("creature=" + logText(getName()) + ", no dormitory on home tile="
                + Tile::displayAsString(mHomeTile));
        // The bed is given up either way: never keep a home tile that no dormitory holds.
        mHomeTile = nullptr;
    }
}

// On a client this only moves the creature and starts a short cooldown, which clientUpkeep runs
// down. Stun, actions and the choice of a job belong to the server.
void Creature::drop(const Ogre::Vector3& v)
{
    setPosition(v);
    GameMap* gameMap = getGameMap();
    if (gameMap == nullptr || !isOnServerMap())
    {
        mDropCooldown = 2;
        return;
    }

    if (mVisDebugEnabled)
        refreshVisDebug();
    fireCreatureSound(CreatureSound::drop);
    // The editor runs no turns that would count a stun down: there a creature put down is
    // never stunned, and the hand can take it up again at once.
    mKoTurnCounter = mDefinition != nullptr && !gameMap->isInEditorMode() ? mDefinition->getTurnsStunDropped() : 0;
    // Follows the new stun counter, so the status shown includes the stun.
    updateOverlayStatusValue();
    clearActionQueue();

    if (gameMap->isInEditorMode())
        return;

    Tile* landingTile = getPositionTile();
    if (landingTile == nullptr)
        return;

    // A worker looks for a job around the tile it lands on; any other creature is handed to the
    // building there, if there is one.
    if (mDefinition != nullptr && mDefinition->isWorker())
    {
        dropWorkerChoosesJob(*landingTile);
        return;
    }

    Building* building = landingTile->getCoveringBuilding();
    if (building != nullptr)
        building->creatureDropped(this);
}

// First scans the neighbours and keeps the first candidate of each kind, then takes the first job
// that applies: deposit gold, dig, carry, claim ground, claim a wall. With none of them, nothing
// is pushed and the queue stays empty, as drop has just cleared it.
void Creature::dropWorkerChoosesJob(Tile& landingTile)
{
    Seat* seat = getSeat();
    Player* player = nullptr;
    if (GameMap* gameMap = getGameMap())
        player = gameMap->getPlayerBySeat(seat);

    Tile* tileToDig = nullptr;
    Tile* tileToStand = nullptr;
    Tile* groundClaimTile = nullptr;
    Tile* wallClaimTile = nullptr;
    for (Tile* neighbour : landingTile.getAllNeighbors())
    {
        if (neighbour == nullptr)
            continue;

        if (tileToDig == nullptr && neighbour->getMarkedForDigging(player))
        {
            std::vector<Tile*> standTiles;
            // A marked tile with nowhere to stand is passed over and the next marked neighbour is
            // tried. tileToDig and tileToStand are thus either both set or both null.
            neighbour->getPossibleDigPositions(*this, this, standTiles);
            float bestDist = 0.0f;
            for (Tile* standTile : standTiles)
            {
                float dist = squaredTileDistance(standTile, &landingTile);
                // The strict comparison keeps the first of equally near tiles: for squared
                // distances 2, 1 and 1, the second tile wins.
                if (tileToStand == nullptr || dist < bestDist)
                {
                    tileToStand = standTile;
                    bestDist = dist;
                }
            }
            if (tileToStand != nullptr)
                tileToDig = neighbour;
            // A marked tile is examined for digging only.
            continue;
        }

        // A tile whose claimers are full is left to them.
        if (groundClaimTile == nullptr)
        {
            // Ground is claimable next to ground the seat already holds. Either the landing tile
            // borders a claimed neighbour and is claimed itself, or the landing tile is claimed
            // and the neighbour is the one to take.
            if (neighbour->isClaimedForSeat(seat) && landingTile.isGroundClaimable(seat)
                && landingTile.canWorkerClaim())
            {
                groundClaimTile = &landingTile;
                continue;
            }
            if (landingTile.isClaimedForSeat(seat) && neighbour->isGroundClaimable(seat)
                && neighbour->canWorkerClaim())
            {
                groundClaimTile = neighbour;
                continue;
            }
        }

        if (wallClaimTile == nullptr && landingTile.isClaimedForSeat(seat) && neighbour->isWallClaimable(seat)
            && neighbour->canWorkerClaim())
            wallClaimTile = neighbour;
    }

    if (mGoldCarried > 0 && mDigRate > 0.0)
    {
        Room* room = coveringRoom(&landingTile);
        if (room != nullptr)
        {
            // The room may take only part. Of 50 carried, a deposit of 30 leaves 20 in hand and
            // ends the choice; a deposit of 0 falls through to the other jobs.
            int32_t deposited = room->depositGold(mGoldCarried, &landingTile);
            if (deposited > 0)
            {
                mGoldCarried -= deposited;
                return;
            }
        }
    }

    if (tileToDig != nullptr && mDigRate > 0.0)
    {
        // The search is pushed before the chosen tile's own action, so that it lies beneath it on
        // the action stack; both claim jobs below do the same.
        pushAction(std::make_unique<CreatureActionSearchTileToDig>(*this, true));
        pushAction(std::make_unique<CreatureActionDigTile>(*this, *tileToDig, *tileToStand));
        return;
    }

    std::vector<GameEntity*> carryable;
    landingTile.fillWithCarryableEntities(this, carryable);
    if (!carryable.empty())
    {
        GameEntity* entityToCarry = nullptr;
        EntityCarryType bestType = EntityCarryType::notCarryable;
        for (GameEntity* entity : carryable)
        {
            EntityCarryType carryType = entity->getEntityCarryType(this);
            // The first entity is taken whatever its type, so one is always chosen from a list
            // that is not empty. After that only a higher type replaces it, and equal types keep
            // the earlier one.
            if (entityToCarry == nullptr || carryType > bestType)
            {
                entityToCarry = entity;
                bestType = carryType;
            }
        }
        pushAction(std::make_unique<CreatureActionGrabEntity>(*this, *entityToCarry));
        return;
    }

    if (groundClaimTile != nullptr && mClaimRate > 0.0)
    {
        pushAction(std::make_unique<CreatureActionSearchGroundTileToClaim>(*this, true));
        pushAction(std::make_unique<CreatureActionClaimGroundTile>(*this, *groundClaimTile));
        return;
    }

    if (wallClaimTile != nullptr && mClaimRate > 0.0)
    {
        pushAction(std::make_unique<CreatureActionSearchWallTileToClaim>(*this, true));
        pushAction(std::make_unique<CreatureActionClaimWallTile>(*this, *wallClaimTile));
    }
}

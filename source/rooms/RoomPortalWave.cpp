/*
 * Runs a hostile gate that sends prepared waves of creatures and looks for dungeons to attack.
 * doUpkeep drives two clocks: one looks for targets after a random delay, the other starts a spawn
 * round once per period. Seats found in range gather in mSeatsInRange, pickSeatsToAttack copies
 * one or all of them to mSeatsToAttack, and the temples of those seats become targets. If a
 * creature can walk to one, a call to war is raised there; otherwise findAttackPath plans tiles to
 * dig. The room owns its waves and listens to the temple it digs towards, so that it can forget
 * one that leaves the map.
 */
#include "rooms/RoomPortalWave.h"

#include "rooms/RoomCommon.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/PersistentObject.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "spells/SpellCallToWar.h"
#include "spells/SpellType.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>

namespace
{
const std::string PORTAL_WAVE_NAME = "PortalWave";
const std::string PORTAL_WAVE_NAME_READABLE = "Wave portal room";

RoomFactoryRegistration<RoomPortalWaveFactory> registration;

//! Chat line kind of seat events.
constexpr int32_t EVENT_MESSAGE_SEAT = 1;

//! A direction of the attack walk: one step along x or y.
struct Direction
{
    // One of the two is 1 or -1 and the other is 0; turnToSide keeps it so.
    int32_t mDx;
    int32_t mDy;
};

//! Side 0 turns (dx, dy) to (dy, -dx), side 1 to (-dy, dx).
Direction turnToSide(const Direction& direction, int32_t side)
{
    // From (1, 0), side 0 gives (0, -1) and side 1 gives (0, 1). Four turns to the same side lead
    // back to the first direction.
    return side == 0 ? Direction{direction.mDy, -direction.mDx} : Direction{-direction.mDy, direction.mDx};
}

//! Straight at the target, the longer axis first (a tie goes along y).
Direction greedyDirection(const Tile* from, const Tile* target)
{
    // With dx = 3 and dy = -1 the step is (1, 0); with dx = 3 and dy = 3 it is (0, 1).
    const int32_t dx = target->getX() - from->getX();
    const int32_t dy = target->getY() - from->getY();
    if (std::abs(dy) < std::abs(dx))
        return dx >= 0 ? Direction{1, 0} : Direction{-1, 0};
    return dy < 0 ? Direction{0, -1} : Direction{0, 1};
}

//! Where the walk met an obstacle and which of its two sides were tried.
struct ObstacleRecord
{
    // The tile the walk stood on when it was stopped, not the obstacle itself.
    Tile* mTile;
    // The step that ran into the obstacle, kept so that the other side can be tried from the same
    // position.
    Direction mDirection;
    // One flag is set when the record is made and the other when the walk comes back to it, so a
    // record allows a single retry.
    bool mSide0Tried;
    bool mSide1Tried;
};
} // namespace

using namespace RoomCommon;

// A detection countdown of 0 makes the first upkeep with tiles detect at once, and a spawn period
// of 0 makes each such upkeep a spawn round. A search range of -1, like any value up to 0, means
// no limit.
RoomPortalWave::RoomPortalWave(GameMap* gameMap) :
    Room(gameMap),
    mSpawnTurnCounter(0),
    mDetectionCountdown(0),
    mSpawnPeriod(0),
    mPortalObject(nullptr),
    mClaimPointsLeft(0.0),
    mTargetTemple(nullptr),
    mIsFirstUpkeep(true),
    mStrategy(0),
    mSearchRange(-1)
{
    setMeshName("");
}

// The target temple holds this room as a listener, so the room signs off before it goes. Both
// lists own their waves, and a wave is in only one of them at a time.
RoomPortalWave::~RoomPortalWave()
{
    setTargetTemple(nullptr);
    for (PortalWaveData* wave : mActiveWaves)
        delete wave;
    for (PortalWaveData* wave : mWaitingWaves)
        delete wave;
}

bool RoomPortalWave::isAttackable(Tile* tile, Seat* seat) const
{
    (void)tile;
    (void)seat;
    return false;
}

void RoomPortalWave::doUpkeep()
{
    Room::doUpkeep();
    if (numCoveredTiles() == 0)
        return;

    // Seats must be found and picked before the detection below, which plans against
    // mSeatsToAttack. A room without tiles has already returned, so its flag stays set and the
    // search is still to come.
    if (mIsFirstUpkeep)
    {
        mIsFirstUpkeep = false;
        searchEnemySeatsInRange();
        pickSeatsToAttack();
    }

    // A draw of n gives n upkeeps that only count, then one that detects.
    if (mDetectionCountdown != 0)
    {
        --mDetectionCountdown;
    }
    else
    {
        mDetectionCountdown = Random::uniformUInt(DETECTION_COUNTDOWN_MIN, DETECTION_COUNTDOWN_MAX);
        detectEnemyDungeons();
    }

    // With a period of 10, ten upkeeps raise the counter to 10; the eleventh starts a spawn round
    // and sets it back to 0.
    if (mSpawnTurnCounter < mSpawnPeriod)
    {
        ++mSpawnTurnCounter;
        if (mPortalObject != nullptr)
            mPortalObject->setAnimationState("Idle", true, Ogre::Vector3::ZERO, true);
        return;
    }
    // Picked anew for each round: seats detected since the last round join here, and under
    // strategy 1 another seat may be drawn.
    pickSeatsToAttack();
    mSpawnTurnCounter = 0;
    spawnDueWaves();
}

// ---- waves ----------------------------------------------------------------------------------

void RoomPortalWave::addWave(PortalWaveData* wave)
{
    // Takes ownership of the wave. The list chosen here is only a first sorting, since
    // spawnDueWaves sorts again before each spawn.
    if (wave == nullptr)
        return;
    if (wave->isOpenAt(getGameMap()->getTurnNumber()))
        mActiveWaves.push_back(wave);
    else
        mWaitingWaves.push_back(wave);
}

void RoomPortalWave::spawnDueWaves()
{
    const int64_t turn = getGameMap()->getTurnNumber();

    // Waves that stay are gathered in a new list, because erasing from the vector being walked
    // would invalidate the loop. A wave that closes now is tested again in the second loop, with
    // the same turn, and so stays waiting.
    std::vector<PortalWaveData*> stillActive;
    for (PortalWaveData* wave : mActiveWaves)
    {
        if (wave->isOpenAt(turn))
            stillActive.push_back(wave);
        else
            mWaitingWaves.push_back(wave);
    }
    mActiveWaves = stillActive;

    std::vector<PortalWaveData*> stillWaiting;
    for (PortalWaveData* wave : mWaitingWaves)
    {
        if (wave->isOpenAt(turn))
            mActiveWaves.push_back(wave);
        else
            stillWaiting.push_back(wave);
    }
    mWaitingWaves = stillWaiting;

    Seat* seat = getSeat();
    if (seat == nullptr || mActiveWaves.empty())
        return;
    // The absolute limit, not the seat's own: a wave portal ignores the portals' bonus.
    const uint32_t maxCreatures = maxCreaturesPerSeatAbsolute();
    // The check that follows keeps the subtraction in the spawnWave call from wrapping. With a
    // limit of 30 and 28 fighters, a wave of 5 brings only its first 2 creatures.
    const uint32_t nbFighters = static_cast<uint32_t>(seat->mNumCreaturesFighters);
    if (nbFighters >= maxCreatures)
        return;
    // One open wave is drawn per round. It stays in the list, so it can come again in a later
    // round while it is open.
    uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(mActiveWaves.size() - 1));
    spawnWave(*mActiveWaves[index], maxCreatures - nbFighters);
}

void RoomPortalWave::spawnWave(const PortalWaveData& wave, uint32_t maxCreatures)
{
    Tile* centralTile = getCentralTile();
    if (centralTile == nullptr)
        return;
    if (mPortalObject != nullptr)
        mPortalObject->setAnimationState("Triggered", false, Ogre::Vector3::ZERO, true);

    GameMap* gameMap = getGameMap();
    Seat* seat = getSeat();
    const Ogre::Vector3 position(static_cast<Ogre::Real>(centralTile->getX()),
        static_cast<Ogre::Real>(centralTile->getY()), 0.0f);
    for (const auto& entry : wave.mCreatures)
    {
        if (maxCreatures == 0)
            break;
        const CreatureDefinition* classToSpawn = gameMap->getCreatureDefinitionByName(entry.first);
        // An unknown class is skipped without using up the budget in maxCreatures, and the rest of
        // the wave still comes.
        if (classToSpawn == nullptr)
        {
            BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", wrong creature class=" + logText(entry.first));
            continue;
        }
        Creature* creature = new Creature(gameMap, classToSpawn, seat, position);
        // The level is set before the hit points are filled, so that the maximum is asked of a
        // creature that already has its level.
        creature->setLevel(entry.second);
        creature->setHP(creature->getMaxHp());
        BD_LOG_INF("RoomPortalWave name=" + logText(getName()) + "spawns a creature class="
            + logText(classToSpawn->getClassName())
            + ", name=" + logText(creature->getName()) + ", seatId="
            + Helper::toString(seat != nullptr ? seat->getId() : -1));
        creature->addToGameMap();
        creature->createMesh(EntityNotificationReason::gameMap);
        creature->setPosition(position);
        --maxCreatures;
    }
}

// ---- post-load, level file ------------------------------------------------------------------

void RoomPortalWave::restoreSeatsVision()
{
    // This return and the two below also skip Room::restoreSeatsVision, so a missing object or
    // tile data leaves the whole step undone.
    if (mPortalObject == nullptr)
    {
        BD_LOG_ERR("RoomPortalWave=" + logText(getName()));
        return;
    }
    Tile* tile = mPortalObject->getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", mPortalObject=" + logText(mPortalObject->getName()));
        return;
    }
    TileData* tileData = getTileData(tile);
    if (tileData == nullptr)
    {
        BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
        return;
    }
    // Shown only to the seats that know its tile.
    if (!tileData->mSeatsKnowing.empty())
        mPortalObject->notifySeatsWithVision(tileData->mSeatsKnowing, EntityNotificationReason::gameMap);
    if (numCoveredTiles() == 0)
        mPortalObject->isRemovable();

    Room::restoreSeatsVision();
}

// Waiting waves are written before active ones with no mark of their list; on import addWave sorts
// them by turn again. The countdowns and the seats found are not among the values written here.
void RoomPortalWave::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    os << mClaimPointsLeft << "\t" << mSpawnPeriod << "\t" << mStrategy << "\t" << mSearchRange << "\t";
    if (mTargetTeams.empty())
    {
        // The reader takes words separated by white space, so an empty list needs a visible mark.
        // Teams 2 and 3 are written as 2/3.
        os << "-";
    }
    else
    {
        for (std::size_t i = 0; i < mTargetTeams.size(); ++i)
            os << (i == 0 ? "" : "/") << mTargetTeams[i];
    }
    os << "\n";

    os << "[Waves]\n";
    auto writeWave = [&os](const PortalWaveData* wave) {
        os << "[Wave]\n";
        os << "SpawnTurnMin\t" << wave->mSpawnTurnMin << "\n";
        os << "SpawnTurnMax\t" << wave->mSpawnTurnMax << "\n";
        os << "[Creatures]\n";
        // A class name has to be a single word, because importFromStream reads it with operator>>.
        for (const auto& entry : wave->mCreatures)
            os << entry.first << "\t" << entry.second << "\n";
        os << "[/Creatures]\n";
        os << "[/Wave]\n";
    };
    for (const PortalWaveData* wave : mWaitingWaves)
        writeWave(wave);
    for (const PortalWaveData* wave : mActiveWaves)
        writeWave(wave);
    os << "[/Waves]\n";
}

bool RoomPortalWave::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;

    double claimPoints = 0.0;
    // Read as 64 bits, so that a negative or oversized number is refused instead of wrapping in
    // the unsigned field.
    int64_t spawnPeriod = 0;
    if (!(is >> claimPoints >> spawnPeriod))
    {
        BD_LOG_ERR("is >> mClaimPointsLeft >> mSpawnPeriod room=" + logText(getName()));
        return false;
    }
    if (spawnPeriod < 0 || spawnPeriod > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
    {
        BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", mSpawnPeriod=" + std::to_string(spawnPeriod));
        return false;
    }
    mClaimPointsLeft = claimPoints;
    mSpawnPeriod = static_cast<uint32_t>(spawnPeriod);

    int32_t strategy = 0;
    if (!(is >> strategy))
    {
        BD_LOG_ERR("is >> tmp");
        return false;
    }
    mStrategy = strategy;

    std::string targets;
    if (!(is >> mSearchRange >> targets))
    {
        BD_LOG_ERR("is >> mSearchRange >> targets room=" + logText(getName()));
        return false;
    }
    mTargetTeams.clear();
    if (targets != "-")
    {
        std::size_t start = 0;
        // For "2/3" the first piece ends at 1 and start becomes 2; the second ends at the size, 3,
        // and start becomes 4, which ends the loop. Empty pieces, as in "2//3", are skipped.
        while (start <= targets.size())
        {
            std::size_t end = targets.find('/', start);
            if (end == std::string::npos)
                end = targets.size();
            std::string piece = targets.substr(start, end - start);
            start = end + 1;
            if (piece.empty())
                continue;
            int32_t team = Helper::toInt(piece);
            // Team 0 is logged and left out, but the import goes on with the other teams.
            if (team == 0)
            {
                BD_LOG_ERR("Cannot use team 0 as a target for portal wave=" + logText(getName()));
                continue;
            }
            mTargetTeams.push_back(team);
        }
    }

    // Each expected keyword in turn; another word drops the wave being read.
    std::string word;
    auto expect = [&](const std::string& keyword) {
        // Cleared first, because at the end of the stream the read can leave the string untouched
        // and the log would then show the previous word.
        word.clear();
        if (is >> word && word == keyword)
            return true;
        BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", str=" + logText(word));
        return false;
    };
    if (!expect("[Waves]"))
        return false;
    // Waves completed before an error stay with the room even though the import returns false.
    while (true)
    {
        word.clear();
        if (!(is >> word))
        {
            BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", str=" + logText(word));
            return false;
        }
        if (word == "[/Waves]")
            return true;
        if (word != "[Wave]")
        {
            BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", str=" + logText(word));
            return false;
        }

        // Held here until addWave takes it over, so each early return frees a half-read wave.
        std::unique_ptr<PortalWaveData> wave(new PortalWaveData());
        if (!expect("SpawnTurnMin") || !(is >> wave->mSpawnTurnMin))
            return false;
        if (!expect("SpawnTurnMax") || !(is >> wave->mSpawnTurnMax))
            return false;
        if (!expect("[Creatures]"))
            return false;
        while (true)
        {
            std::string className;
            if (!(is >> className))
                return false;
            // The closing mark is looked for where a class name would stand, so a wave with no
            // creatures is accepted.
            if (className == "[/Creatures]")
                break;
            int64_t level = 0;
            if (!(is >> level) || level < 0 || level > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
            {
                BD_LOG_ERR("RoomPortalWave=" + logText(getName()) + ", wrong level for class=" + logText(className));
                return false;
            }
            wave->mCreatures.emplace_back(className, static_cast<uint32_t>(level));
        }
        if (!expect("[/Wave]"))
            return false;
        addWave(wave.release());
    }
}

// ---- layout, claiming, merging ------------------------------------------------------------

void RoomPortalWave::destroyMeshLocal(EntityNotificationReason reason)
{
    Room::destroyMeshLocal(reason);
    // The link is dropped with the mesh; the next updateLayout finds the object again among the
    // building objects or creates one.
    mPortalObject = nullptr;
}

// Rebuilds the object in the editor or without a map. Otherwise it keeps the linked one or relinks
// the first PersistentObject the room already holds, and creates one only when there is none.
void RoomPortalWave::updateLayout(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    if (map != nullptr && !map->isInEditorMode())
    {
        if (mPortalObject != nullptr)
            return;
        for (const auto& pair : mBuildingObjects)
        {
            PersistentObject* object = dynamic_cast<PersistentObject*>(pair.second);
            if (object != nullptr)
            {
                mPortalObject = object;
                return;
            }
        }
    }
    createPortalObject();
}

void RoomPortalWave::createPortalObject()
{
    removeAllBuildingObjects();
    mPortalObject = nullptr;
    Tile* centralTile = getCentralTile();
    if (centralTile == nullptr)
        return;
    mPortalObject = new PersistentObject(getGameMap(), *this, "KnightCoffin", centralTile, 0.0f, false, 1.0f,
        "", true);
    addBuildingObject(centralTile, mPortalObject);
    // The object is created with an empty animation name and set to Idle once it belongs to the
    // room. doUpkeep sets Idle again while it counts, which ends the Triggered state of a spawn.
    mPortalObject->setAnimationState("Idle", true, Ogre::Vector3::ZERO, true);
}

bool RoomPortalWave::isClaimable(Seat* seat) const
{
    return seat != nullptr && (getSeat() == nullptr || !getSeat()->isAlliedSeat(seat));
}

void RoomPortalWave::claimForSeat(Seat* seat, Tile* tile, double amount)
{
    (void)seat;
    (void)tile;
    // With 4 points and claims of 1.5, the first leaves 2.5 and the second 1.0; the third ends the
    // portal, because 1.0 is not above 1.5.
    if (mClaimPointsLeft > amount)
    {
        mClaimPointsLeft -= amount;
        return;
    }
    // Claimed out: destroyed, not taken over; the building upkeep removes the tiles.
    for (auto& pair : mTileData)
        pair.second->mHP = 0.0;
}

bool RoomPortalWave::canSeatSellBuilding(Seat* seat) const
{
    (void)seat;
    return false;
}

bool RoomPortalWave::removeCoveredTile(Tile* tile)
{
    // Points of 1.0 or less are not lowered, so losing tiles does not by itself use them up.
    if (mClaimPointsLeft > 1.0)
        mClaimPointsLeft -= 1.0;
    return Room::removeCoveredTile(tile);
}

void RoomPortalWave::removeFromGameMap(GameMap* gameMap)
{
    // The temple must not tell a wave portal that left the map.
    setTargetTemple(nullptr);
    Room::removeFromGameMap(gameMap);
}

void RoomPortalWave::absorbRoom(Room* room)
{
    if (room == nullptr)
        return;
    // A room of another kind gives null here and goes straight to the base merge.
    RoomPortalWave* other = dynamic_cast<RoomPortalWave*>(room);
    if (other != nullptr)
    {
        mClaimPointsLeft += other->mClaimPointsLeft;
        // The period is taken from the other room, while strategy, search range and target teams
        // stay those of this one.
        mSpawnPeriod = other->mSpawnPeriod;
        // The waves change owner. Clearing the other room's lists keeps its destructor from
        // deleting waves that this room now holds.
        mActiveWaves.insert(mActiveWaves.end(), other->mActiveWaves.begin(), other->mActiveWaves.end());
        other->mActiveWaves.clear();
        mWaitingWaves.insert(mWaitingWaves.end(), other->mWaitingWaves.begin(), other->mWaitingWaves.end());
        other->mWaitingWaves.clear();
    }
    Room::absorbRoom(room);
    if (other != nullptr)
        other->mPortalObject = nullptr;
}

void RoomPortalWave::setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    Room::setupRoom(name, seat, tiles);
    // One point per tile, so the base call that sets up the room has to come first.
    mClaimPointsLeft = static_cast<double>(numCoveredTiles());
}

void RoomPortalWave::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    (void)place;
    (void)tile;
}

// ---- listener of the target temple ------------------------------------------------------------

bool RoomPortalWave::notifyDead(GameEntity* entity)
{
    (void)entity;
    return true;
}

bool RoomPortalWave::notifyRemovedFromGameMap(GameEntity* entity)
{
    if (entity == nullptr || entity->getObjectType() != GameEntityType::room)
        return true;
    // The pointer is cleared directly. setTargetTemple would call removeGameEntityListener on the
    // very temple that is making this call.
    if (entity == mTargetTemple)
        mTargetTemple = nullptr;
    return false;
}

bool RoomPortalWave::notifyPickedUp(GameEntity* entity)
{
    (void)entity;
    return true;
}

bool RoomPortalWave::notifyDropped(GameEntity* entity)
{
    (void)entity;
    return true;
}

// Keeps one rule: this room registers with a temple only here, and signs off from the old one
// before it takes the new. The early return keeps the same temple from being registered twice.
void RoomPortalWave::setTargetTemple(Room* temple)
{
    if (mTargetTemple == temple)
        return;
    if (mTargetTemple != nullptr)
        mTargetTemple->removeGameEntityListener(this);
    mTargetTemple = temple;
    if (mTargetTemple != nullptr)
        mTargetTemple->addGameEntityListener(this);
}

// ---- attack planning ------------------------------------------------------------------------

bool RoomPortalWave::isEnemySeat(const Seat* seat) const
{
    // While the portal has no seat it has no enemies, and its own allies are never among them.
    const Seat* ownSeat = getSeat();
    if (seat == nullptr || ownSeat == nullptr || ownSeat->isAlliedSeat(seat))
        return false;
    // Strategy 2 limits the enemies to the listed teams, so with an empty list there are none.
    if (mStrategy == 2)
        return std::find(mTargetTeams.begin(), mTargetTeams.end(), seat->getTeamId()) != mTargetTeams.end();
    return true;
}

// Gives the temples of the picked seats, nearest first, so that callers can take the first one
// that suits them. Squared distances give the same order as real ones and save the root. The start
// tile must not be null.
std::vector<std::pair<Room*, Tile*>> RoomPortalWave::templesToAttackByDistance(Tile* from) const
{
    std::vector<std::pair<Room*, Tile*>> temples;
    std::vector<float> distances;
    for (Room* room : getGameMap()->getRoomsByType(RoomType::dungeonTemple))
    {
        if (std::find(mSeatsToAttack.begin(), mSeatsToAttack.end(), room->getSeat()) == mSeatsToAttack.end())
            continue;
        Tile* centre = room->getCentralTile();
        if (centre == nullptr)
            continue;
        temples.emplace_back(room, centre);
    }
    auto distance = [from](const Tile* tile) {
        const float dx = static_cast<float>(tile->getX() - from->getX());
        const float dy = static_cast<float>(tile->getY() - from->getY());
        return dx * dx + dy * dy;
    };
    // Equal distances keep the map's order.
    std::stable_sort(temples.begin(), temples.end(),
        [&distance](const std::pair<Room*, Tile*>& a, const std::pair<Room*, Tile*>& b) {
            return distance(a.second) < distance(b.second);
        });
    return temples;
}

// Prepares two things: the seats whose temples lie in range now, and the ring of tiles at that
// range which detectEnemyDungeons watches afterwards.
void RoomPortalWave::searchEnemySeatsInRange()
{
    Tile* centralTile = getCentralTile();
    if (centralTile == nullptr)
    {
        BD_LOG_ERR("nullptr tile room=" + logText(getName()));
        return;
    }
    GameMap* gameMap = getGameMap();
    auto addSeat = [this](Seat* seat) {
        if (std::find(mSeatsInRange.begin(), mSeatsInRange.end(), seat) == mSeatsInRange.end())
            mSeatsInRange.push_back(seat);
    };

    // Held in 64 bits, because the square of a large 32-bit range would overflow.
    const int64_t range = mSearchRange;
    for (Room* room : gameMap->getRoomsByType(RoomType::dungeonTemple))
    {
        if (!isEnemySeat(room->getSeat()))
            continue;
        // Without a limit a temple counts wherever it lies, even if it has no central tile, and no
        // ring is built below.
        if (range <= 0)
        {
            addSeat(room->getSeat());
            continue;
        }
        Tile* centre = room->getCentralTile();
        if (centre == nullptr)
            continue;
        const int64_t dx = centre->getX() - centralTile->getX();
        const int64_t dy = centre->getY() - centralTile->getY();
        // With range 10, a temple 6 and 8 tiles away is in (36 + 64 = 100), while one 7 and 8
        // tiles away is out (113).
        if (dx * dx + dy * dy <= range * range)
            addSeat(room->getSeat());
    }

    if (range <= 0)
        return;
    // A ring wider than the map holds no tile of it (and its walk would take long).
    if (range > static_cast<int64_t>(gameMap->getMapSizeX()) + gameMap->getMapSizeY())
        return;
    const int32_t x0 = centralTile->getX();
    const int32_t y0 = centralTile->getY();
    auto addCircleTile = [this, gameMap](int64_t x, int64_t y) {
        // Tested before the casts to int32_t, which could otherwise turn a far coordinate into one
        // that lies on the map.
        if (x < 0 || y < 0 || x > std::numeric_limits<int32_t>::max() || y > std::numeric_limits<int32_t>::max())
            return;
        Tile* tile = gameMap->getTile(static_cast<int32_t>(x), static_cast<int32_t>(y));
        if (tile != nullptr
            && std::find(mSearchCircleTiles.begin(), mSearchCircleTiles.end(), tile) == mSearchCircleTiles.end())
            mSearchCircleTiles.push_back(tile);
    };
    // Walks one eighth of the circle and mirrors each point into the others. For range 5 the
    // offsets (i, j) are (0, 5), (1, 5), (2, 5) and (3, 4); at i = 4, j is 3 and the walk stops.
    for (int64_t i = 0; i * i <= range * range; ++i)
    {
        // The nearest integer, halves rounded up.
        const int64_t j = static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(range * range - i * i)) + 0.5));
        if (i > j)
            break;
        addCircleTile(x0 + i, y0 + j);
        // At i = 0 a point and its mirror image are the same tile, and at i = j the swapped points
        // repeat the first four. These tests leave such repeats out.
        if (i != 0)
            addCircleTile(x0 - i, y0 + j);
        addCircleTile(x0 + i, y0 - j);
        if (i != 0)
            addCircleTile(x0 - i, y0 - j);
        if (i != j)
            addCircleTile(x0 - j, y0 + i);
        if (i != 0 && i != j)
            addCircleTile(x0 - j, y0 - i);
        if (i != j)
            addCircleTile(x0 + j, y0 + i);
        if (i != 0 && i != j)
            addCircleTile(x0 + j, y0 - i);
    }
}

void RoomPortalWave::pickSeatsToAttack()
{
    if (mSeatsInRange.empty())
        return;
    if (mStrategy == 1)
    {
        uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(mSeatsInRange.size() - 1));
        Seat* seat = mSeatsInRange[index];
        mSeatsToAttack = {seat};
        BD_LOG_INF("PortalWave=" + logText(getName()) + ", attacking seatId=" + Helper::toString(seat->getId()));
        // With no target temple, chooseDungeonToAttack does not go on with the old path but plans
        // one for the seat drawn here.
        setTargetTemple(nullptr);
        return;
    }
    mSeatsToAttack = mSeatsInRange;
}

// Only a human player who is still in the game gets the message. The seat itself must not be null.
void RoomPortalWave::warnSeat(Seat* seat)
{
    Player* player = seat->getPlayer();
    if (player == nullptr || !player->getIsHuman() || player->getHasLost())
        return;
    ServerNotification* notification = new ServerNotification(ServerNotificationType::chatServer, player);
    notification->mPacket
        << std::string("Your evil presence has soiled this holy land for too long. You shall be crushed by our blessed swords !")
        << EVENT_MESSAGE_SEAT;
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

void RoomPortalWave::detectEnemyDungeons()
{
    // An enemy counts as in range once its claimed land touches the ring, even if its temple lies
    // farther away.
    if (mSearchRange > 0)
    {
        for (Tile* tile : mSearchCircleTiles)
        {
            if (!tile->isClaimed())
                continue;
            Seat* seat = tile->getSeat();
            if (seat == nullptr)
            {
                BD_LOG_ERR("nullptr seat claimed tile=" + Tile::displayAsString(tile));
                continue;
            }
            if (!isEnemySeat(seat)
                || std::find(mSeatsInRange.begin(), mSeatsInRange.end(), seat) != mSeatsInRange.end())
                continue;
            // Listing the seat also keeps it from being warned again. Its temples become targets
            // at the next pickSeatsToAttack, not in this call.
            mSeatsInRange.push_back(seat);
            warnSeat(seat);
        }
    }

    if (mSeatsInRange.empty())
        return;
    // Digging is planned only when no banner stands and none could be placed.
    if (!placeCallToWarOnTarget())
        chooseDungeonToAttack();
}

// Returns true when a banner stands, whether placed now or before, which spares the caller the
// digging plan. Reachability is tested with one creature of the seat drawn at random, so the
// answer can differ from call to call if the creatures move differently.
bool RoomPortalWave::placeCallToWarOnTarget()
{
    Tile* from = mPortalObject != nullptr ? mPortalObject->getPositionTile() : nullptr;
    if (from == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()));
        return false;
    }
    GameMap* gameMap = getGameMap();
    const std::vector<Creature*> creatures = gameMap->getCreaturesBySeat(getSeat());
    if (creatures.empty())
        return false;
    Creature* walker = creatures[Random::uniformUInt(0, static_cast<uint32_t>(creatures.size() - 1))];

    Tile* target = nullptr;
    for (const auto& temple : templesToAttackByDistance(from))
    {
        // The temples come sorted, so the first one that can be reached is the nearest of those.
        if (gameMap->pathExists(walker, from, temple.second))
        {
            target = temple.second;
            break;
        }
    }
    if (target == nullptr)
        return false;

    // One banner on the map is enough, whoever raised it.
    for (const Spell* spell : gameMap->getSpells())
    {
        if (spell->getSpellType() == SpellType::callToWar)
            return true;
    }
    SpellCallToWar* spell = new SpellCallToWar(gameMap);
    // The seat is set before the spell enters the map, so the map never holds this banner without
    // its owner.
    spell->setSeat(getSeat());
    spell->addToGameMap();
    const Ogre::Vector3 position(static_cast<Ogre::Real>(target->getX()), static_cast<Ogre::Real>(target->getY()),
        0.0f);
    spell->createMesh(EntityNotificationReason::gameMap);
    spell->setPosition(position);
    return true;
}

// Goes on with the path planned earlier while it is still usable, and otherwise plans a new one to
// the nearest temple that gives any tiles to dig or can be reached. Without a worker there is
// nobody whose movement could be tested, so nothing is planned.
bool RoomPortalWave::chooseDungeonToAttack()
{
    Seat* seat = getSeat();
    GameMap* gameMap = getGameMap();
    Creature* worker = gameMap->getWorkerOfSeat(seat);
    if (worker == nullptr)
        return false;

    Tile* from = mPortalObject != nullptr ? mPortalObject->getPositionTile() : nullptr;
    if (from == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()));
        return false;
    }
    // A temple that has lost its tiles is no longer a goal. Dropping it makes the check after the
    // loop fail, which leads to a new plan.
    if (mTargetTemple != nullptr && mTargetTemple->numCoveredTiles() == 0)
        setTargetTemple(nullptr);

    Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    bool blocked = false;
    bool workLeft = false;
    std::vector<Tile*> toMark;
    // Sorts the old path by what is left to do: passable tiles are done, marked ones are waiting
    // for a worker, and diggable ones without a mark are collected to be marked again. A single
    // tile that is none of these spoils the path.
    for (Tile* tile : mAttackPath)
    {
        if (worker->canGoThroughTile(tile))
            continue;
        if (player != nullptr && tile->getMarkedForDigging(player))
        {
            workLeft = true;
            continue;
        }
        if (tile->isDiggable(seat))
        {
            workLeft = true;
            toMark.push_back(tile);
            continue;
        }
        blocked = true;
        break;
    }
    // If each tile can already be crossed, workLeft stays false and a new path is planned, which
    // starts again from the portal.
    if (!blocked && workLeft && mTargetTemple != nullptr)
    {
        if (player != nullptr)
            player->markTilesForDigging(true, toMark, false);
        return true;
    }

    for (const auto& temple : templesToAttackByDistance(from))
    {
        mAttackPath.clear();
        bool arrived = findAttackPath(from, temple.second, worker, mAttackPath);
        // A walk that failed but found tiles to dig is still used as a partial route. Only one
        // that failed with nothing to dig moves on to the next temple.
        if (!arrived && mAttackPath.empty())
            continue;
        setTargetTemple(temple.first);
        BD_LOG_INF("PortalWave=" + logText(getName()) + " wants to attack dungeon=" + logText(temple.first->getName()));
        if (player != nullptr)
            player->markTilesForDigging(true, mAttackPath, false);
        return true;
    }
    return false;
}

// Walks tile by tile towards the target and adds to path the tiles that must be dug. In the open
// it takes greedyDirection at each step; at a tile it can neither cross nor dig, it follows the
// edge on one side and later tries the other side if that fails. It does not clear path, so the
// caller does, and it may leave tiles there when it returns false.
bool RoomPortalWave::findAttackPath(Tile* start, Tile* target, const Creature* worker, std::vector<Tile*>& path)
{
    if (start == nullptr || target == nullptr || worker == nullptr)
        return false;
    GameMap* gameMap = getGameMap();
    const Seat* seat = worker->getSeat();
    Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    // A tile already marked for digging counts as open, so it is walked through but not added to
    // path again.
    auto isOpen = [worker, player](Tile* tile) {
        return worker->canGoThroughTile(tile) || (player != nullptr && tile->getMarkedForDigging(player));
    };
    auto isDiggable = [seat](Tile* tile) { return tile->isDiggable(seat); };
    auto stepFrom = [gameMap](const Tile* tile, const Direction& direction) {
        return gameMap->getTile(tile->getX() + direction.mDx, tile->getY() + direction.mDy);
    };

    // Also protects the loop: the stack is empty on the first pass, and the obstacle branch, which
    // reads its top, must not be entered then.
    if (!worker->canGoThroughTile(start) && !isDiggable(start))
        return false;
    if (start == target)
        return true;

    // A walker shut in by tiles it can neither cross nor dig would turn for ever: the walk
    // is bounded by the size of the map and then counts as failed.
    const std::size_t nbTiles = static_cast<std::size_t>(std::max(0, gameMap->getMapSizeX()))
        * static_cast<std::size_t>(std::max(0, gameMap->getMapSizeY()));
    // A map of 10 by 10 allows 864 passes and a stack of 104 directions.
    const std::size_t maxPasses = 8 * nbTiles + 64;
    const std::size_t maxStack = nbTiles + 4;

    Tile* current = start;
    // The top is the direction of the next step. Under it lie the directions the walk still wants
    // to return to, down to the one first blocked.
    std::vector<Direction> stack;
    std::vector<ObstacleRecord> records;
    Tile* obstacleTile = nullptr;
    // Chosen when an obstacle is met and kept until the walk is clear of it, so that it does not
    // turn back halfway. obstacleTile is null while no obstacle is being followed.
    int32_t side = 0;

    for (std::size_t pass = 0; pass < maxPasses && stack.size() <= maxStack; ++pass)
    {
        if (current == nullptr)
        {
            // Back to the newest obstacle with a side not tried yet.
            auto record = records.rbegin();
            // A record starts with one side tried, so this looks for one whose retry is still
            // unused. When there is none, all branches are spent and the walk fails.
            while (record != records.rend() && record->mSide0Tried && record->mSide1Tried)
                ++record;
            if (record == records.rend())
                return false;
            if (!record->mSide1Tried)
            {
                record->mSide1Tried = true;
                side = 1;
            }
            else
            {
                record->mSide0Tried = true;
                side = 0;
            }
            obstacleTile = record->mTile;
            // Restores the state right after the first turn at that obstacle, but with the other
            // side. The new tile is then judged below in this same pass.
            stack = {record->mDirection, turnToSide(record->mDirection, side)};
            current = stepFrom(obstacleTile, stack.back());
            // A step that lands on the target walks on from it.
            if (current == nullptr)
                continue;
        }
        else if (current == target)
        {
            return true;
        }

        if (!isOpen(current) && !isDiggable(current))
        {
            // An obstacle: walk around it from the tile the walk came from.
            const Direction top = stack.back();
            // Undoes the last step, since the walk does not keep the tile it came from.
            Tile* from = gameMap->getTile(current->getX() - top.mDx, current->getY() - top.mDy);
            if (from == nullptr)
            {
                BD_LOG_ERR("room=" + logText(getName()));
                return false;
            }
            if (obstacleTile == nullptr)
            {
                // Asked only when a new obstacle is met. Tiles passed while following an edge are
                // not recorded.
                auto known = std::find_if(records.begin(), records.end(),
                    [from](const ObstacleRecord& rec) { return rec.mTile == from; });
                if (known != records.end())
                {
                    // Met again from the same tile: this branch is given up.
                    current = nullptr;
                    continue;
                }
                // Turns towards the half where the target lies. Going (1, 0) from (5, 5) to (9, 5)
                // with (6, 5) blocked, the target's y is not smaller, so side 1 is taken and the
                // next step is (0, 1). If the target is straight ahead, the turn goes to the
                // larger coordinate.
                if (top.mDx != 0)
                    side = ((target->getY() >= from->getY() && top.mDx > 0) || (target->getY() < from->getY() && top.mDx < 0)) ? 1 : 0;
                else
                    side = ((target->getX() < from->getX() && top.mDy > 0) || (target->getX() >= from->getX() && top.mDy < 0)) ? 1 : 0;
                records.push_back({from, top, side == 0, side == 1});
                obstacleTile = from;
            }
            // The blocked direction stays below the turned one, so it is tried again after the
            // next free step. If the turned step is blocked as well, another turn is added on top.
            stack.push_back(turnToSide(top, side));
            current = stepFrom(from, stack.back());
            continue;
        }

        // Reached only for open or diggable tiles, so what is added here can be dug by the
        // worker's seat.
        if (!isOpen(current))
            path.push_back(current);

        // A free step uses up its direction. In the example above, (5, 6) removes (0, 1) and the
        // walk tries (1, 0) again; when (6, 6) is free too, the stack is empty and the obstacle is
        // behind.
        if (!stack.empty())
            stack.pop_back();
        if (stack.empty())
        {
            stack.push_back(greedyDirection(current, target));
            obstacleTile = nullptr;
        }
        // A step off the map gives no tile to stand on, and the next pass then goes back to a
        // recorded obstacle.
        current = stepFrom(current, stack.back());
    }
    return false;
}

// ---- factory --------------------------------------------------------------------------------

const std::string& RoomPortalWaveFactory::getName() const
{
    return PORTAL_WAVE_NAME;
}

const std::string& RoomPortalWaveFactory::getNameReadable() const
{
    return PORTAL_WAVE_NAME_READABLE;
}

void RoomPortalWaveFactory::checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input,
    ActionCheckResult& selection) const
{
    (void)gameMap;
    (void)input;
    (void)selection;
}

bool RoomPortalWaveFactory::buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const
{
    (void)gameMap;
    (void)player;
    (void)packet;
    // Reports that nothing was built and leaves the packet unread.
    return false;
}

bool RoomPortalWaveFactory::buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
    bool free) const
{
    (void)gameMap;
    (void)player;
    (void)tiles;
    (void)free;
    return false;
}

Room* RoomPortalWaveFactory::createRoom(GameMap* gameMap) const
{
    return new RoomPortalWave(gameMap);
}

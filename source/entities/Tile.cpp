/*
 * Holds one cell of the map: what it is made of, who owns it, what stands on it and which seats
 * see it. On the server the truth lies in type, fullness, seat and claim progress, which
 * computeTileVisual condenses into mTileVisual; a client receives a record made for its seat and
 * answers many of the same questions from that visual. Digging and claiming change the state,
 * recompute the visual, flag the tile for the seats and refresh neighbouring buildings. The map
 * keeps its own indexes for paths, sight, flood fill and forces, so changes here have to be passed
 * on to it.
 */
#include "entities/Tile.h"

#include "entities/Creature.h"
#include "rooms/Room.h"
#include "traps/Trap.h"

#include "entities/Building.h"
#include "entities/TreasuryObject.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/TileContainer.h"
#include "network/BDPacket.h"
#include "rooms/RoomType.h"
#include "utils/ConfigManager.h"
#include "utils/Event.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

const std::string Tile::TILE_PREFIX = "Tile_";

namespace
{
// Relies on the room visuals forming one unbroken run of the enumeration. A room visual placed
// outside it would make clients take its tiles for unclaimed and give creatures on them speed 0.
bool isRoomVisual(TileVisual visual)
{
    return visual >= TileVisual::dungeonTempleRoom && visual <= TileVisual::tortureRoom;
}

//! The wall visuals a client knows (gemFull is not among them: gem walls count as ground).
bool isWallVisual(TileVisual visual)
{
    return visual == TileVisual::dirtFull || visual == TileVisual::goldFull || visual == TileVisual::rockFull
        || visual == TileVisual::claimedFull;
}

// The classic locale keeps the text independent of the global one: 62.5 is printed with a point.
std::string fullnessText(double fullness)
{
    std::ostringstream ss;
    ss.imbue(std::locale::classic());
    ss << fullness;
    return ss.str();
}

// -1 stands for no seat, the same value importFromPacketForUpdate turns back into a null seat.
int32_t seatIdOf(const Seat* seat)
{
    return seat == nullptr ? -1 : seat->getId();
}

// False as soon as one seat is missing. An unowned tile is thus neither allied nor hostile to a
// seat, and alliedSeats and enemySeats are not each other's negation.
bool alliedSeats(const Seat* a, const Seat* b)
{
    return a != nullptr && b != nullptr && a->isAlliedSeat(b);
}

bool enemySeats(const Seat* a, const Seat* b)
{
    return a != nullptr && b != nullptr && a->isEnemySeat(b);
}

uint32_t configNbWorkersClaimSameTile()
{
    return ConfigManager::getSingleton().getNbWorkersClaimSameTile();
}

uint32_t configNbWorkersDigSameFaceTile()
{
    return ConfigManager::getSingleton().getNbWorkersDigSameFaceTile();
}

//! Reported once per run and per fault kind.
struct OnceFlag
{
    // A skirmish's server and client maps share it from two threads.
    std::atomic<bool> mDone{false};
    // exchange sets the flag and returns its old value in one step, so of two threads arriving
    // together just one gets true and writes the message.
    bool first() { return !mDone.exchange(true); }
};
}

// ---------------------------------------------------------------------------------------------
// Enumerations

std::string tileTypeToString(TileType type)
{
    switch (type)
    {
    case TileType::dirt: return "Dirt";
    case TileType::gold: return "Gold";
    case TileType::rock: return "Rock";
    case TileType::water: return "Water";
    case TileType::lava: return "Lava";
    case TileType::gem: return "Gem";
    default: return "Unknown tile type=" + std::to_string(static_cast<int32_t>(type));
    }
}

std::string floodFillTypeToString(FloodFillType type)
{
    switch (type)
    {
    case FloodFillType::ground: return "ground";
    case FloodFillType::groundWater: return "groundWater";
    case FloodFillType::groundLava: return "groundLava";
    case FloodFillType::groundWaterLava: return "groundWaterLava";
    default: return "Unknown FloodFillType type=" + std::to_string(static_cast<int32_t>(type));
    }
}

// ---------------------------------------------------------------------------------------------
// Per-seat record

void TileSeatRecord::exportToPacket(BDPacket& packet) const
{
    // The ten fields go out in the order importFromPacket reads them. A new field has to be added
    // here, there and in operator==, or the two ends fall out of step or a change in it goes
    // unnoticed.
    packet << mIsRoom << mIsTrap << mRefundPriceRoom << mRefundPriceTrap << mDisplayTileMesh << mColorCustomMesh
           << mHasBridge << mSeatId << mMeshName << mTileVisual;
}

bool TileSeatRecord::importFromPacket(BDPacket& packet)
{
    // Every field is tried in turn and each failure named, so a short record shows where it ended.
    bool ok = true;
    auto check = [&](bool readOk, const char* text) {
        if (!readOk)
        {
            BD_LOG_ERR(text);
            ok = false;
        }
    };
    check(static_cast<bool>(packet >> mIsRoom), "is >> mIsRoom");
    check(static_cast<bool>(packet >> mIsTrap), "is >> mIsTrap");
    check(static_cast<bool>(packet >> mRefundPriceRoom), "is >> mRefundPriceRoom");
    check(static_cast<bool>(packet >> mRefundPriceTrap), "is >> mRefundPriceTrap");
    check(static_cast<bool>(packet >> mDisplayTileMesh), "is >> mDisplayTileMesh");
    check(static_cast<bool>(packet >> mColorCustomMesh), "is >> mColorCustomMesh");
    check(static_cast<bool>(packet >> mHasBridge), "is >> mHasBridge");
    check(static_cast<bool>(packet >> mSeatId), "is >> seatId");
    check(static_cast<bool>(packet >> mMeshName), "is >> meshName");
    check(static_cast<bool>(packet >> mTileVisual), "is >> mTileVisual");
    return ok;
}

bool operator==(const TileSeatRecord& a, const TileSeatRecord& b)
{
    return a.mIsRoom == b.mIsRoom && a.mIsTrap == b.mIsTrap && a.mRefundPriceRoom == b.mRefundPriceRoom
        && a.mRefundPriceTrap == b.mRefundPriceTrap && a.mDisplayTileMesh == b.mDisplayTileMesh
        && a.mColorCustomMesh == b.mColorCustomMesh && a.mHasBridge == b.mHasBridge && a.mSeatId == b.mSeatId
        && a.mMeshName == b.mMeshName && a.mTileVisual == b.mTileVisual;
}

// ---------------------------------------------------------------------------------------------
// Construction, identity

Tile::Tile(GameMap* gameMap, int32_t x, int32_t y, TileType type, double fullness) :
    GameEntity(gameMap, std::string(), std::string(), nullptr),
    mX(x),
    mY(y),
    mType(type),
    mFullness(fullness)
{
    mPosition = Ogre::Vector3(static_cast<Ogre::Real>(x), static_cast<Ogre::Real>(y), 0);
    computeTileVisual();
}

Tile::~Tile()
{
    if (!mEntities.empty())
    {
        BD_LOG_ERR(mGameMap->serverStr() + "tile=" + displayAsString(this) + ", size="
            + std::to_string(mEntities.size()));
    }
    destroyStatsWindow();
}

std::string Tile::buildName(int32_t x, int32_t y)
{
    // Written in place: a map builds one name a tile. An int32 takes at most 11 characters.
    char text[32] = "Tile_";
    // x can fill indexes 5 to 15, so the underscore lands on 16 at the latest and y ends before 28
    // of the 32 characters. Tile (3, 12) becomes Tile_3_12.
    char* pos = std::to_chars(text + 5, text + 16, x).ptr;
    *pos = '_';
    pos = std::to_chars(pos + 1, text + sizeof(text), y).ptr;
    return std::string(text, pos);
}

std::string Tile::displayAsString(const Tile* tile)
{
    if (tile == nullptr)
        return "nullptr";
    return "[" + std::to_string(tile->mX) + "," + std::to_string(tile->mY) + "]";
}

int32_t Tile::nextTileFullness(int32_t fullness)
{
    // Toggles between solid and dug: 0 gives 100, while 100 and a half-dug 40 both give 0.
    return fullness == 0 ? 100 : 0;
}

EntityNotificationReason Tile::mapReason() const
{
    // A plain cast between two enumerations, so GameMapType and EntityNotificationReason have to
    // keep matching numbers.
    return static_cast<EntityNotificationReason>(mGameMap->getGameMapType());
}

// ---------------------------------------------------------------------------------------------
// Place in the grid

bool Tile::addTileToMap(TileContainer* container)
{
    if (container == nullptr || !container->isInGrid(mX, mY))
        return false;

    // A reference to the container's own cell, so the assignments below change the grid itself.
    // Adding the same tile again ends here with success, which keeps its creatures and building
    // from being counted twice.
    Tile*& slot = container->tileSlot(mX, mY);
    Tile* previous = slot;
    if (previous == this)
        return true;
    if (previous != nullptr)
    {
        // The replaced tile leaves the map's lists before it goes, so that no upkeep list
        // keeps a pointer to it.
        previous->countInForceIndex(*container, false);
        slot = nullptr;
        // The seats seeing the old tile do not see the new one yet.
        container->forgetSeenAt(static_cast<std::size_t>(mX) * container->getMapSizeY() + mY);
        previous->removeTileFromMap();
        previous->destroyMesh(previous->mapReason());
        delete previous;
    }
    slot = this;
    // The colour grid of a container the tile was in before no longer follows it there.
    if (mFloodFillGrid != nullptr && mFloodFillGrid != container)
        mFloodFillGrid->forgetFloodFillCell(mFloodFillCell);
    mFloodFillGrid = container;
    // Colour cells are numbered row by row: on a map 10 tiles wide, tile (3, 2) gets 2 * 10 + 3 =
    // 23. The index given to forgetSeenAt above runs column by column instead, so the two must not
    // be swapped.
    mFloodFillCell = static_cast<uint32_t>(static_cast<std::size_t>(mY) * static_cast<std::size_t>(container->getMapSizeX())
        + static_cast<std::size_t>(mX));
    container->storeFloodFillOfTile(*this, mFloodFillCell);
    // The container's sight grid hears only of its own tiles' changes.
    if (static_cast<TileContainer*>(mGameMap) != container)
        container->setSightGridKept(false);
    // A tile can be filled and claimed before it joins the grid. The calls from here on bring the
    // container's indexes in line with its present state: forces, path terrain, sight, claim and
    // occupancy.
    countInForceIndex(*container, true);
    notifyPathTerrain();
    container->sightChanged(mX, mY);
    container->setTileMark(*this, TileContainer::TileMark::claimed, isClaimedOnServer());
    container->setTileMark(*this, TileContainer::TileMark::holdsEntities, !mEntities.empty());
    container->noteTileOccupants(*this);
    return true;
}

void Tile::noteClaim()
{
    // Repeats the claim state in the map's mark for this tile. Code that changes mSeat or
    // mClaimProgress has to call this afterwards, or the mark keeps the old state.
    if (mGameMap != nullptr)
        mGameMap->setTileMark(*this, TileContainer::TileMark::claimed, isClaimedOnServer());
}

void Tile::removeTileFromMap()
{
}

bool Tile::isGridTile() const
{
    // Compares with what the map holds at these coordinates. A tile that is not in the grid may
    // have valid coordinates too, but must stay out of the force index.
    return mGameMap != nullptr && mGameMap->getTile(mX, mY) == this;
}

void Tile::countInForceIndex(TileContainer& container, bool counted)
{
    // Only the game map's grid keeps the index its creatures are counted in.
    if (static_cast<TileContainer*>(mGameMap) != &container)
        return;
    ForceIndex& index = container.forceIndex();
    const int32_t block = index.blockOf(mX, mY);
    // Creatures enter or leave one by one, the building is counted by tile, both under the block
    // this tile lies in. A call with true when the tile joins the grid therefore needs one with
    // false when it leaves.
    for (GameEntity* entity : mEntities)
    {
        if (entity == nullptr || entity->getObjectType() != GameEntityType::creature)
            continue;
        if (counted)
            entity->enterForceIndex(block);
        else
            entity->leaveForceIndex();
    }
    if (counted)
        index.addBuildingTile(block, mCoveringBuilding);
    else
        index.removeBuildingTile(block, mCoveringBuilding);
}

void Tile::notifyPathTerrain()
{
    if (mGameMap != nullptr)
        mGameMap->pathTerrainChanged(*this);
}

void Tile::notifySightChanged()
{
    if (mGameMap != nullptr)
        mGameMap->sightChanged(mX, mY);
}

void Tile::addNeighbour(Tile* tile)
{
    // A grid tile has up to four: one allocation each instead of three.
    if (mNeighbours.capacity() == 0)
    {
        mNeighbours.reserve(4);
        mDiggersPerNeighbour.reserve(4);
    }
    // The two vectors run in parallel: entry i of mDiggersPerNeighbour counts the workers digging
    // this tile from mNeighbours[i]. A neighbour added without its counter would be passed over by
    // the digging methods.
    mNeighbours.push_back(tile);
    mDiggersPerNeighbour.push_back(0);
}

// ---------------------------------------------------------------------------------------------
// Entities on the tile

bool Tile::addEntity(GameEntity* entity)
{
    if (entity == nullptr)
        return false;
    // An entity listed twice would survive one removeEntity call and stay behind as a stale
    // pointer, so the second insertion is refused.
    if (std::find(mEntities.begin(), mEntities.end(), entity) != mEntities.end())
    {
        BD_LOG_ERR(mGameMap->serverStr() + "Trying to insert twice entity=" + logText(entity->getName()) + " on tile="
            + displayAsString(this));
        return false;
    }
    mEntities.push_back(entity);
    // Only creatures of this map on a grid tile count as force. A tile outside the grid catches up
    // later, when addTileToMap counts what it holds.
    if (entity->getObjectType() == GameEntityType::creature && entity->getGameMap() == mGameMap && isGridTile())
        entity->enterForceIndex(mGameMap->forceIndex().blockOf(mX, mY));
    // The map is told only on the step from empty to occupied; further entities leave the mark as
    // it is, and removeEntity reports the step back.
    if (mEntities.size() == 1 && mGameMap != nullptr)
    {
        mGameMap->setTileMark(*this, TileContainer::TileMark::holdsEntities, true);
        mGameMap->noteTileOccupants(*this);
    }

    // The newcomer takes over the tile's visibility: it is hidden while no culling bit is set, as
    // setTileCullingFlags does for the entities already here.
    if (!isOnServerMap())
        entity->setHiddenFlags(1, mCullingMask == 0, true);

    fireTileStateChanged();

    // A creature of the client's map entering a tile tells its observers (level scripts).
    if (!isOnServerMap() && entity->getObjectType() == GameEntityType::creature)
        static_cast<Creature*>(entity)->notify(CreatureMoved(mX, mY));
    return true;
}

void Tile::removeEntity(GameEntity* entity)
{
    auto it = std::find(mEntities.begin(), mEntities.end(), entity);
    if (it == mEntities.end())
    {
        BD_LOG_ERR(mGameMap->serverStr() + "Trying to remove not inserted entity="
            + (entity == nullptr ? std::string("nullptr") : logText(entity->getName())) + " from tile="
            + displayAsString(this));
        return;
    }
    // erase keeps the order of the others. That order decides ties in getClosestEntity and which
    // treasury object takes in new gold.
    mEntities.erase(it);
    if (entity->getGameMap() == mGameMap && isGridTile())
        entity->leaveForceIndex();
    if (mEntities.empty() && mGameMap != nullptr)
    {
        mGameMap->setTileMark(*this, TileContainer::TileMark::holdsEntities, false);
        mGameMap->noteTileOccupants(*this);
    }
    fireTileStateChanged();
}

bool Tile::addTreasuryObject(TreasuryObject* treasury)
{
    if (treasury == nullptr)
        return false;
    GameEntity* entity = treasury;
    if (std::find(mEntities.begin(), mEntities.end(), entity) != mEntities.end())
    {
        BD_LOG_ERR(mGameMap->serverStr() + "Trying to insert twice treasury=" + logText(treasury->getName())
            + " on tile="
            + displayAsString(this));
        return false;
    }
    // On the server the first treasury object found here takes in the gold of the new one. The
    // result is true in that case too, although the given object was not put on the tile, so a
    // caller must not read true as inserted. Clients skip the merge and list each object.
    if (isOnServerMap())
    {
        for (GameEntity* other : mEntities)
        {
            if (other == nullptr)
            {
                BD_LOG_ERR("unexpected null entity in tile=" + displayAsString(this));
                continue;
            }
            if (other->getObjectType() != GameEntityType::treasuryObject)
                continue;
            static_cast<TreasuryObject*>(other)->mergeGold(treasury);
            return true;
        }
    }
    addEntity(entity);
    return true;
}

bool Tile::hasEntity(const GameEntity* entity) const
{
    if (entity == nullptr)
        return false;
    // Rooms and traps are attached through mCoveringBuilding instead of being listed in mEntities,
    // so they are compared with that pointer.
    switch (entity->getObjectType())
    {
    case GameEntityType::room:
        return mIsRoom && mCoveringBuilding == entity;
    case GameEntityType::trap:
        return mIsTrap && mCoveringBuilding == entity;
    default:
        return std::find(mEntities.begin(), mEntities.end(), entity) != mEntities.end();
    }
}

uint32_t Tile::numEntitiesByType(GameEntityType type) const
{
    uint32_t count = 0;
    for (GameEntity* entity : mEntities)
    {
        if (entity == nullptr)
        {
            BD_LOG_ERR("unexpected null entity in tile=" + displayAsString(this));
            continue;
        }
        if (entity->getObjectType() == type)
            ++count;
    }
    return count;
}

void Tile::fillWithCarryableEntities(Creature* carrier, std::vector<GameEntity*>& entities) const
{
    for (GameEntity* entity : mEntities)
    {
        if (entity == nullptr)
        {
            BD_LOG_ERR("unexpected null entity in tile=" + displayAsString(this));
            continue;
        }
        // Locked entities are left out before they are asked for their carry type. The search
        // further down keeps the result free of duplicates when a caller gathers several tiles
        // into one vector.
        if (entity->getCarryLock())
            continue;
        if (entity->getEntityCarryType(carrier) == EntityCarryType::notCarryable)
            continue;
        if (std::find(entities.begin(), entities.end(), entity) == entities.end())
            entities.push_back(entity);
    }
}

GameEntity* Tile::getClosestEntity(SelectionEntityWanted entityWanted, float x, float y) const
{
    std::vector<GameEntity*> entities;
    fillWithEntities(entities, entityWanted, mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr);
    GameEntity* closest = nullptr;
    float closestDistance = 0.0f;
    for (GameEntity* entity : entities)
    {
        if (entity->getObjectType() != GameEntityType::creature)
        {
            BD_LOG_ERR("entityName=" + logText(entity->getName()) + ", entityType="
                + std::to_string(static_cast<int32_t>(entity->getObjectType())));
            continue;
        }
        const float dx = entity->getPosition().x - x;
        const float dy = entity->getPosition().y - y;
        // The squared distance is enough for comparing. As the test is strict, the first of two
        // equally near creatures wins; if nothing matched, the result is null.
        const float distance = dx * dx + dy * dy;
        if (closest == nullptr || distance < closestDistance)
        {
            closest = entity;
            closestDistance = distance;
        }
    }
    return closest;
}

void Tile::fillWithEntities(std::vector<GameEntity*>& entities, SelectionEntityWanted entityWanted,
    const Player* player) const
{
    static OnceFlag wrongValue;
    // Settled before the loop, so an unknown value is reported once and leaves the vector
    // untouched. Matches are appended; what the caller had in the vector stays.
    switch (entityWanted)
    {
    case SelectionEntityWanted::none:
        return;
    case SelectionEntityWanted::any:
    case SelectionEntityWanted::chicken:
    case SelectionEntityWanted::treasuryObject:
        break;
    case SelectionEntityWanted::creatureAliveOwned:
    case SelectionEntityWanted::creatureAliveOwnedHurt:
    case SelectionEntityWanted::creatureAliveAllied:
    case SelectionEntityWanted::creatureAliveEnemy:
    case SelectionEntityWanted::creatureAlive:
    case SelectionEntityWanted::creatureAliveOrDead:
    case SelectionEntityWanted::creatureAliveInOwnedPrison:
    case SelectionEntityWanted::creatureAliveEnemyAttackable:
        break;
    default:
        if (wrongValue.first())
            BD_LOG_ERR("Wrong SelectionEntityWanted int=" + std::to_string(static_cast<int32_t>(entityWanted)));
        return;
    }
    const Seat* playerSeat = player != nullptr ? player->getSeat() : nullptr;
    auto creatureMatches = [&](GameEntity* entity) -> bool {
        if (entity->getObjectType() != GameEntityType::creature)
            return false;
        Creature* creature = static_cast<Creature*>(entity);
        const Seat* seat = creature->getSeat();
        // Without a player there is no playerSeat: the owned, allied and prison selections then
        // match nothing, while creatureAliveEnemy accepts every living creature that has a seat. A
        // creature without a seat is neither allied nor enemy.
        const bool allied = seat != nullptr && playerSeat != nullptr && playerSeat->isAlliedSeat(seat);
        switch (entityWanted)
        {
        case SelectionEntityWanted::creatureAliveOwned:
            return seat != nullptr && seat == playerSeat && creature->isAlive();
        case SelectionEntityWanted::creatureAliveOwnedHurt:
            return seat != nullptr && seat == playerSeat && creature->isAlive() && creature->isHurt();
        case SelectionEntityWanted::creatureAliveAllied:
            return allied && creature->isAlive();
        case SelectionEntityWanted::creatureAliveEnemy:
            return seat != nullptr && !allied && creature->isAlive();
        case SelectionEntityWanted::creatureAlive:
            return creature->isAlive();
        case SelectionEntityWanted::creatureAliveOrDead:
            return true;
        case SelectionEntityWanted::creatureAliveInOwnedPrison:
            return creature->isAlive() && creature->getSeatPrison() != nullptr && creature->getSeatPrison() == playerSeat;
        case SelectionEntityWanted::creatureAliveEnemyAttackable:
            return seat != nullptr && !allied && creature->isAlive()
                && creature->isAttackable(const_cast<Tile*>(this), const_cast<Seat*>(playerSeat));
        default:
            return false;
        }
    };

    for (GameEntity* entity : mEntities)
    {
        if (entity == nullptr)
        {
            BD_LOG_ERR("unexpected null entity in tile=" + displayAsString(this));
            continue;
        }
        bool matches = false;
        switch (entityWanted)
        {
        case SelectionEntityWanted::any: matches = true; break;
        case SelectionEntityWanted::chicken: matches = entity->getObjectType() == GameEntityType::chickenEntity; break;
        case SelectionEntityWanted::treasuryObject:
            matches = entity->getObjectType() == GameEntityType::treasuryObject;
            break;
        default: matches = creatureMatches(entity); break;
        }
        if (!matches)
            continue;
        if (std::find(entities.begin(), entities.end(), entity) == entities.end())
            entities.push_back(entity);
    }
}

void Tile::notifyEntitiesSeatsWithVision(int64_t turn)
{
    (void)turn;
    // Entities learn the seats that see them with the code of the map they belong to.
    const EntityNotificationReason reason = mapReason();
    // Entities get the list as it stands, so this belongs after clearVision and computeVision have
    // built it anew.
    for (GameEntity* entity : mEntities)
    {
        if (entity != nullptr)
            entity->notifySeatsWithVision(mSeatsSeeingTile, reason);
    }
}

// ---------------------------------------------------------------------------------------------
// Covering building

void Tile::setCoveringBuilding(Building* building)
{
    if (mCoveringBuilding == building)
        return;

    if (mCoveringBuilding != nullptr)
    {
        // Asked while the old building is still attached, since the seats that could see it must
        // learn that it is gone. A seat for which it is not visible gets no flag from this; the
        // second loop below treats the new building the same way.
        for (auto& flag : mSeatChangeFlags)
        {
            if (mCoveringBuilding->isTileVisibleForSeat(flag.first, this))
                flag.second = true;
        }
    }

    if (isGridTile())
    {
        ForceIndex& index = mGameMap->forceIndex();
        const int32_t block = index.blockOf(mX, mY);
        index.removeBuildingTile(block, mCoveringBuilding);
        index.addBuildingTile(block, building);
    }
    mCoveringBuilding = building;
    if (mGameMap != nullptr)
        mGameMap->noteTileOccupants(*this);
    // Both flags follow the building's object type and are false for null; getCoveringRoom and
    // getCoveringTrap rely on them for their casts.
    mIsRoom = (building != nullptr && building->getObjectType() == GameEntityType::room);
    mIsTrap = (building != nullptr && building->getObjectType() == GameEntityType::trap);
    notifyPathTerrain();
    notifySightChanged();
    if (mIsRoom)
        fireTileSound(TileSound::buildRoom);
    if (mIsTrap)
        fireTileSound(TileSound::buildTrap);

    if (building != nullptr)
    {
        for (auto& flag : mSeatChangeFlags)
        {
            if (building->isTileVisibleForSeat(flag.first, this))
                flag.second = true;
        }
        // A building brings ownership with it: the tile becomes fully claimed for the building's
        // seat. Taking a building away passes null and skips this, so the claim stays with the
        // last seat.
        mClaimProgress = 1.0;
        mSeat = building->getSeat();
        noteClaim();
    }
    // The floor follows the covering room (its own floor, or plain claimed ground once it
    // is gone), whoever changed it: building, repair, absorption, selling, level load.
    computeTileVisual();
}

Room* Tile::getCoveringRoom() const
{
    // The flag is what makes the cast valid. On a client it is set from a packet that does not
    // touch mCoveringBuilding, so the result can be null even while mIsRoom is true.
    return mIsRoom ? static_cast<Room*>(mCoveringBuilding) : nullptr;
}

Trap* Tile::getCoveringTrap() const
{
    return mIsTrap ? static_cast<Trap*>(mCoveringBuilding) : nullptr;
}

RoomType Tile::coveringRoomType() const
{
    const Room* room = getCoveringRoom();
    return room != nullptr ? room->getType() : RoomType::nullRoomType;
}

bool Tile::checkCoveringRoomType(RoomType type) const
{
    // nullRoomType is refused outright: coveringRoomType returns it for a tile without a room, and
    // such a tile must not match.
    return mIsRoom && mCoveringBuilding != nullptr && type != RoomType::nullRoomType && coveringRoomType() == type;
}

uint32_t Tile::countNeighboursOfBuilding(RoomType type) const
{
    if (!mIsRoom || mCoveringBuilding == nullptr)
        return 0;
    uint32_t count = 0;
    // Visits the eight cells around the tile, diagonals included, unlike mNeighbours with its four
    // at most. A cell counts if its room has the wanted type and the same seat, so the result is 0
    // to 8 and an ally's room is left out.
    for (int32_t dx = -1; dx <= 1; ++dx)
    {
        for (int32_t dy = -1; dy <= 1; ++dy)
        {
            if (dx == 0 && dy == 0)
                continue;
            const Tile* tile = mGameMap->getTile(mX + dx, mY + dy);
            if (tile == nullptr || !tile->checkCoveringRoomType(type))
                continue;
            if (tile->mCoveringBuilding->getSeat() == mCoveringBuilding->getSeat())
                ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------------
// Listeners

void Tile::addTileStateListener(TileStateListener& listener)
{
    // Only the address is kept, so a listener has to remove itself before it is destroyed. Adding
    // one twice means two calls per change, and removeTileStateListener takes out one entry at a
    // time.
    mStateListeners.push_back(&listener);
}

bool Tile::removeTileStateListener(TileStateListener& listener)
{
    auto it = std::find(mStateListeners.begin(), mStateListeners.end(), &listener);
    if (it == mStateListeners.end())
        return false;
    mStateListeners.erase(it);
    return true;
}

void Tile::fireTileStateChanged()
{
    // A copy: a listener may remove itself while it is told.
    const std::vector<TileStateListener*> listeners = mStateListeners;
    for (TileStateListener* listener : listeners)
        listener->tileStateChanged(*this);
}

// ---------------------------------------------------------------------------------------------
// Level lines

std::string Tile::getTileStreamFormat()
{
    return "posX\tposY\ttype\tfullness\tseatId(optional)";
}

void Tile::exportToStream(std::ostream& os) const
{
    // Columns as in getTileStreamFormat. The owner is a fifth column, written only if there is
    // one. Claim progress is not saved: loadFromColumns gives 1.0 to each tile it accepts an owner
    // for.
    os << mX << "\t" << mY << "\t" << static_cast<uint32_t>(mType) << "\t" << mFullness;
    if (mSeat != nullptr)
        os << "\t" << mSeat->getId();
}

bool Tile::importFromStream(std::istream& is)
{
    (void)is;
    return true;
}

std::vector<std::string> Tile::tileLineColumns(const std::string& line)
{
    // CRLF line ends leave a carriage return on the last column; without this cut it would stick
    // to the fullness or the seat id.
    if (!line.empty() && line.back() == '\r')
        return Helper::split(line.substr(0, line.size() - 1), '\t');
    return Helper::split(line, '\t');
}

TileType Tile::tileTypeFromLine(const std::string& line)
{
    return tileTypeFromColumns(tileLineColumns(line));
}

TileType Tile::tileTypeFromColumns(const std::vector<std::string>& columns)
{
    if (columns.size() < 3)
        return TileType::nullTileType;
    // A cast without a range check, so a number outside the enumeration comes through as it is.
    // loadFromColumns tests the range before it uses a type.
    return static_cast<TileType>(Helper::toInt(columns[2]));
}

bool Tile::loadFromLine(const std::string& line, Tile* tile)
{
    return loadFromColumns(tileLineColumns(line), line, tile);
}

bool Tile::loadFromColumns(const std::vector<std::string>& columns, const std::string& line, Tile* tile)
{
    if (tile == nullptr)
        return false;
    if (columns.size() < 3)
    {
        BD_LOG_ERR("Tile line with too few columns: " + logText(line));
        return false;
    }
    // Type and column count are checked before the first write to the tile, so a rejected line
    // leaves it as it was. The plain number is compared, and the cast follows only once it lies
    // between dirt and gem.
    const int32_t typeValue = Helper::toInt(columns[2]);
    if (typeValue < static_cast<int32_t>(TileType::dirt) || typeValue > static_cast<int32_t>(TileType::gem))
    {
        BD_LOG_ERR("Tile line with unknown tile type=" + logText(columns[2]) + ": " + logText(line));
        return false;
    }
    const TileType type = static_cast<TileType>(typeValue);
    // Water and lava cannot be walls: their lines may stop after the type, and a fullness given
    // anyway is replaced by 0.
    const bool alwaysGround = (type == TileType::water || type == TileType::lava);
    if (!alwaysGround && columns.size() < 4)
    {
        BD_LOG_ERR("Tile line with too few columns: " + logText(line));
        return false;
    }

    const int32_t x = Helper::toInt(columns[0]);
    const int32_t y = Helper::toInt(columns[1]);
    tile->setName(buildName(x, y));
    tile->mX = x;
    tile->mY = y;
    tile->mPosition = Ogre::Vector3(static_cast<Ogre::Real>(x), static_cast<Ogre::Real>(y), 0);
    tile->mType = type;
    tile->mFullness = alwaysGround ? 0.0 : Helper::toDouble(columns[3]);
    tile->notifyPathTerrain();

    // Cleared first, so a line without a seat, or with an id the map does not know, ends up
    // unowned. A fifth column on rock, water, lava or a gold wall is ignored.
    tile->mSeat = nullptr;
    if (columns.size() >= 5)
    {
        // Dirt and gem walls are claimed by the workers as dirt ground is; gold only once dug out.
        const bool claimable = (type == TileType::dirt) || (type == TileType::gem)
            || (type == TileType::gold && tile->mFullness == 0.0);
        if (claimable)
        {
            Seat* seat = tile->mGameMap->getSeatById(Helper::toInt(columns[4]));
            if (seat != nullptr)
            {
                tile->mSeat = seat;
                tile->mClaimProgress = 1.0;
            }
        }
    }
    tile->noteClaim();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Per-seat packets

void Tile::exportToPacketForUpdate(BDPacket& os, const Seat* seat)
{
    exportToPacketForSeat(os, seat, false);
}

void Tile::exportToPacketForSeat(BDPacket& os, const Seat* seat, bool hideSeatId)
{
    GameEntity::exportToPacketForUpdate(os, seat);
    if (seat == nullptr)
    {
        BD_LOG_ERR("tile=" + displayAsString(this) + ", seat=nullptr");
        return;
    }
    // The seat finds or creates its record of the tile while it writes it.
    const_cast<Seat*>(seat)->exportTileToPacket(os, this, hideSeatId);
}

void Tile::importFromPacketForUpdate(BDPacket& is)
{
    GameEntity::importFromPacketForUpdate(is);

    // Decoded into a separate record, then taken over field by field. Type, fullness and claim
    // progress are not among its fields, which is why tests on a client go by mTileVisual.
    TileSeatRecord record;
    record.importFromPacket(is);
    mIsRoom = record.mIsRoom;
    mIsTrap = record.mIsTrap;
    mRefundPriceRoom = record.mRefundPriceRoom;
    mRefundPriceTrap = record.mRefundPriceTrap;
    mDisplayTileMesh = record.mDisplayTileMesh;
    mColorCustomMesh = record.mColorCustomMesh;
    mHasBridge = record.mHasBridge;
    if (record.mTileVisual < static_cast<uint32_t>(TileVisual::countTileVisual))
        mTileVisual = static_cast<TileVisual>(record.mTileVisual);
    else
    {
        // A visual no tile set knows would index past every table of the renderer.
        BD_LOG_ERR("tile=" + displayAsString(this) + ", wrong mTileVisual=" + std::to_string(record.mTileVisual));
    }
    notifyPathTerrain();

    mMeshName = record.mMeshName;
    setName(buildName(mX, mY));

    // -1 clears the owner, while an id the map does not know keeps the previous seat.
    if (record.mSeatId == -1)
        mSeat = nullptr;
    else if (Seat* seat = mGameMap->getSeatById(record.mSeatId))
        mSeat = seat;
    noteClaim();

    // Comes after visual and seat are set, because isDiggable reads both: a marked wall that has
    // meanwhile been dug out or claimed by an enemy loses the local player's mark.
    Player* localPlayer = mGameMap->getLocalPlayer();
    if (localPlayer != nullptr && getMarkedForDigging(localPlayer) && !isDiggable(localPlayer->getSeat()))
        removePlayerMark(localPlayer);

    fireTileStateChanged();
}

void Tile::copyTileData(const Tile& other)
{
    // Takes over state, not identity: coordinates, entities, neighbours, dig marks, change flags
    // and the covering building stay this tile's own. mIsRoom and mIsTrap are copied without the
    // building they refer to.
    copyMeshNameAndSeat(other);
    mType = other.mType;
    mTileVisual = other.mTileVisual;
    mSelected = other.mSelected;
    mFullness = other.mFullness;
    mRefundPriceRoom = other.mRefundPriceRoom;
    mRefundPriceTrap = other.mRefundPriceTrap;
    mClaimProgress = other.mClaimProgress;
    noteClaim();
    mIsRoom = other.mIsRoom;
    mIsTrap = other.mIsTrap;
    mDisplayTileMesh = other.mDisplayTileMesh;
    mColorCustomMesh = other.mColorCustomMesh;
    mHasBridge = other.mHasBridge;
    mLocalPlayerHasVision = other.mLocalPlayerHasVision;
    mCullingMask = other.mCullingMask;
    notifyPathTerrain();
    notifySightChanged();
}

// ---------------------------------------------------------------------------------------------
// Tests

bool Tile::isWallForSide() const
{
    // The server goes by the real fullness, a client by the visual. A gem wall therefore counts as
    // a wall on the server but as ground on a client.
    if (isOnServerMap())
        return mFullness > 0.0;
    return isWallVisual(mTileVisual);
}

bool Tile::isFullTile() const
{
    return isWallForSide();
}

bool Tile::isClaimed() const
{
    // The server wants an owner and full progress, so a tile at 0.5 is not claimed yet. A client
    // reads the claim off the visual, and there a bridge counts as claimed whatever lies beneath
    // it.
    if (isOnServerMap())
        return mSeat != nullptr && mClaimProgress >= 1.0;
    return mTileVisual == TileVisual::claimedGround || mTileVisual == TileVisual::claimedFull
        || isRoomVisual(mTileVisual) || mHasBridge;
}

bool Tile::isClaimedForSeat(const Seat* seat) const
{
    if (!isClaimed() || mSeat == nullptr || seat == nullptr)
        return false;
    return !mSeat->isEnemySeat(seat);
}

bool Tile::isWallClaimedForSeat(const Seat* seat) const
{
    // Reads fullness and claim progress directly. importFromPacketForUpdate sets neither, so this
    // suits the server's tiles. Allies of the owner pass too, because only enemies are refused.
    if (mFullness == 0.0 || mClaimProgress < 1.0 || mSeat == nullptr || seat == nullptr)
        return false;
    return !mSeat->isEnemySeat(seat);
}

bool Tile::isBuildableGroundForSeat(const Seat* seat) const
{
    if (isWallForSide() || mIsRoom || mIsTrap || !isClaimed() || mSeat == nullptr || seat == nullptr)
        return false;
    return !mSeat->isEnemySeat(seat);
}

bool Tile::isDiggable(const Seat* seat) const
{
    switch (mTileVisual)
    {
    case TileVisual::dirtFull:
    case TileVisual::goldFull:
    case TileVisual::gemFull:
        return true;
    case TileVisual::claimedFull:
        // claimForSeat lowers the progress without recomputing the visual until the owner changes,
        // so the server can meet a claimedFull wall that is no longer fully claimed; a seat of
        // either side may dig that one. A fully claimed wall opens only to seats that are no
        // enemies of its owner.
        return !isClaimed() || isClaimedForSeat(seat);
    default:
        break;
    }
    const int32_t visual = static_cast<int32_t>(mTileVisual);
    if (visual >= 1 && visual <= 26)
        return false;
    BD_LOG_ERR("tile=" + displayAsString(this) + ", mTileVisual=" + tileVisualToString(mTileVisual));
    return false;
}

bool Tile::isGroundClaimable(Seat* seat) const
{
    if (mFullness > 0.0)
        return false;
    // A covering building answers for its floor alone, before the tile's own type or owner is
    // considered.
    if (mCoveringBuilding != nullptr)
        return mCoveringBuilding->isClaimable(seat);
    if (mType != TileType::dirt && mType != TileType::gold)
        return false;
    // Ground short of full progress is open to any seat, including the one already claiming it.
    // Fully claimed ground can be taken by enemies only, and enemySeats gives false when either
    // seat is missing.
    if (!isClaimed())
        return true;
    return enemySeats(mSeat, seat);
}

bool Tile::isWallClaimable(Seat* seat) const
{
    if (mFullness <= 0.0)
        return false;
    // Gold and rock walls cannot be claimed. loadFromColumns agrees for gold, as it accepts an
    // owner only once the gold is dug out.
    if (mType != TileType::dirt && mType != TileType::gem)
        return false;

    // The seat needs a foothold first: at least one dug and claimed neighbour that does not belong
    // to an enemy.
    bool foundClaimedNeighbour = false;
    for (Tile* neighbour : mNeighbours)
    {
        if (neighbour->mFullness > 0.0 || !neighbour->isClaimed())
            continue;
        if (neighbour->mSeat != nullptr && seat != nullptr && neighbour->mSeat->isEnemySeat(seat))
            continue;
        foundClaimedNeighbour = true;
        break;
    }
    if (!foundClaimedNeighbour)
        return false;

    if (!isClaimed())
        return true;
    if (mSeat == nullptr)
        return true;
    if (seat != nullptr && !mSeat->isEnemySeat(seat))
        return false;

    // An enemy wall that still touches its owner's claimed ground cannot be taken.
    for (Tile* neighbour : mNeighbours)
    {
        if (neighbour->mFullness > 0.0 || !neighbour->isClaimed() || neighbour->mSeat == nullptr)
            continue;
        // Not being an enemy of the owner covers the owner and its allies, so claimed ground of
        // either protects the wall.
        if (!neighbour->mSeat->isEnemySeat(mSeat))
            return false;
    }
    return true;
}

bool Tile::permitsVision() const
{
    if (isWallForSide())
        return false;
    if (mCoveringBuilding == nullptr)
        return true;
    return mCoveringBuilding->permitsVision(const_cast<Tile*>(this));
}

// ---------------------------------------------------------------------------------------------
// Workers

bool Tile::addWorkerClaiming(const GameEntity& worker)
{
    (void)worker;
    // Only a number is kept, not who the workers are, so each successful add has to be matched by
    // one removeWorkerClaiming. With a limit of 2 the third worker gets false and must not call
    // the removal.
    if (mNbWorkersClaiming >= configNbWorkersClaimSameTile())
        return false;
    ++mNbWorkersClaiming;
    return true;
}

bool Tile::canWorkerClaim() const
{
    return mNbWorkersClaiming < configNbWorkersClaimSameTile();
}

bool Tile::removeWorkerClaiming(const GameEntity& worker)
{
    // One step below zero would compare as a huge number against the unsigned limit, and
    // canWorkerClaim would refuse every worker from then on.
    if (mNbWorkersClaiming == 0)
    {
        BD_LOG_ERR("Cannot remove worker=" + logText(worker.getName()) + ", tile=" + displayAsString(this));
        return false;
    }
    --mNbWorkersClaiming;
    return true;
}

namespace
{
//! Index of the digger counter for the side facing tile, or npos when tile is no neighbour
//! with a counter. A neighbour without its counter is reported once per caller.
std::size_t findDiggerSlot(const std::vector<Tile*>& neighbours, std::size_t nbCounters, const GameEntity& worker,
    const Tile& tile, OnceFlag& missingCounter)
{
    for (std::size_t i = 0; i < neighbours.size(); ++i)
    {
        if (neighbours[i] != &tile)
            continue;
        if (i >= nbCounters)
        {
            if (missingCounter.first())
            {
                BD_LOG_ERR("worker=" + logText(worker.getName()) + ", tile=" + Tile::displayAsString(&tile) + ", neigh="
                    + Tile::displayAsString(neighbours[i]) + ", i=" + std::to_string(i) + ", size="
                    + std::to_string(nbCounters));
            }
            continue;
        }
        return i;
    }
    return std::string::npos;
}
}

bool Tile::addWorkerDigging(const GameEntity& worker, Tile& tile)
{
    static OnceFlag missingCounter;
    const std::size_t i = findDiggerSlot(mNeighbours, mDiggersPerNeighbour.size(), worker, tile, missingCounter);
    if (i == std::string::npos)
        return false;
    // The tile argument is the neighbour from which the worker digs. The limit is not tested here;
    // getPossibleDigPositions offers only sides with room left.
    ++mDiggersPerNeighbour[i];
    return true;
}

bool Tile::removeWorkerDigging(const GameEntity& worker, Tile& tile)
{
    static OnceFlag missingCounter;
    const std::size_t i = findDiggerSlot(mNeighbours, mDiggersPerNeighbour.size(), worker, tile, missingCounter);
    if (i == std::string::npos)
        return false;
    if (mDiggersPerNeighbour[i] == 0)
    {
        // A removal without its addition would wrap the counter and block that side for good.
        BD_LOG_ERR("Cannot remove digging worker=" + logText(worker.getName()) + ", tile=" + displayAsString(this)
            + ", neigh=" + displayAsString(&tile));
        return false;
    }
    --mDiggersPerNeighbour[i];
    return true;
}

void Tile::getPossibleDigPositions(const GameEntity& worker, const GameMap::PathMover* mover,
    std::vector<Tile*>& possiblePositions)
{
    static OnceFlag missingCounter;
    Tile* positionTile = worker.getPositionTile();
    if (positionTile == nullptr)
    {
        const Ogre::Vector3& pos = worker.getPosition();
        BD_LOG_ERR("worker=" + logText(worker.getName()) + ", pos=" + Helper::toString(pos.x) + ","
            + Helper::toString(pos.y)
            + "," + Helper::toString(pos.z));
        return;
    }
    // A side qualifies if the neighbour is no wall, the worker can walk there from its own tile,
    // and fewer workers than the limit dig from it. Matches are appended, so clearing the vector
    // is up to the caller.
    for (std::size_t i = 0; i < mNeighbours.size(); ++i)
    {
        Tile* neighbour = mNeighbours[i];
        if (neighbour->isWallForSide())
            continue;
        if (!mGameMap->pathExists(mover, positionTile, neighbour))
            continue;
        if (i >= mDiggersPerNeighbour.size())
        {
            if (missingCounter.first())
            {
                BD_LOG_ERR("worker=" + logText(worker.getName()) + ", myTile=" + displayAsString(positionTile)
                    + ", neigh="
                    + displayAsString(neighbour) + ", i=" + std::to_string(i) + ", size="
                    + std::to_string(mDiggersPerNeighbour.size()));
            }
            continue;
        }
        if (mDiggersPerNeighbour[i] < configNbWorkersDigSameFaceTile())
            possiblePositions.push_back(neighbour);
    }
}

double Tile::getCreatureSpeedDefault(const Creature* creature) const
{
    if (creature == nullptr)
        return 0.0;
    return getCreatureSpeedDefault(creature->getGroundSpeed(), creature->getWaterSpeed(), creature->getLavaSpeed());
}

double Tile::getCreatureSpeedDefault(double groundSpeed, double waterSpeed, double lavaSpeed) const
{
    // A client gives these walls the ground speed, while on the server they fall through to the
    // default and get 0.0.
    if (!isOnServerMap() && isWallVisual(mTileVisual))
        return groundSpeed;
    switch (mTileVisual)
    {
    case TileVisual::dirtGround:
    case TileVisual::goldGround:
    case TileVisual::rockGround:
    case TileVisual::claimedGround:
        return groundSpeed;
    case TileVisual::waterGround:
        return waterSpeed;
    case TileVisual::lavaGround:
        return lavaSpeed;
    default:
        return isRoomVisual(mTileVisual) ? groundSpeed : 0.0;
    }
}

// ---------------------------------------------------------------------------------------------
// Dig marks

bool Tile::getMarkedForDigging(const Player* player) const
{
    if (player == nullptr)
        return false;
    return std::find(mPlayersMarkingTile.begin(), mPlayersMarkingTile.end(), player) != mPlayersMarkingTile.end();
}

void Tile::setMarkedForDigging(bool marked, Player* player)
{
    if (player == nullptr)
        return;
    // Only setting a mark needs a diggable tile; taking one away is allowed after the tile has
    // changed, too.
    if (marked && !isDiggable(player->getSeat()))
        return;
    // Leaving when nothing changes keeps each player in the list at most once, so a single erase
    // removes the mark.
    if (getMarkedForDigging(player) == marked)
        return;
    if (marked)
        mPlayersMarkingTile.push_back(player);
    else
        removePlayerMark(player);
}

void Tile::removePlayerMark(const Player* player)
{
    auto it = std::find(mPlayersMarkingTile.begin(), mPlayersMarkingTile.end(), player);
    if (it != mPlayersMarkingTile.end())
        mPlayersMarkingTile.erase(it);
}

// ---------------------------------------------------------------------------------------------
// Claiming and digging

void Tile::setDirtyForAllSeats()
{
    if (!isOnServerMap())
        return;
    for (auto& flag : mSeatChangeFlags)
        flag.second = true;
}

void Tile::updateNeighboursBuildings(GameMap* gameMap)
{
    for (Tile* neighbour : mNeighbours)
    {
        Building* building = neighbour->mCoveringBuilding;
        if (building == nullptr)
            continue;
        // The building next door may depend on what this tile has become, so its layout and mesh
        // are redone. One that covers several of the neighbours is handled once for each of them.
        building->updateLayout(gameMap);
        building->createMesh(building->getGameMap() != nullptr
                ? static_cast<EntityNotificationReason>(building->getGameMap()->getGameMapType())
                : EntityNotificationReason::gameMap);
    }
}

void Tile::claimForSeat(Seat* seat, double amount)
{
    // A claimable building takes the whole amount and does its own accounting: the tile's progress
    // is not touched here and the wall penalty does not apply.
    if (mCoveringBuilding != nullptr && mCoveringBuilding->isClaimable(seat))
    {
        mCoveringBuilding->claimForSeat(seat, this, amount);
        return;
    }

    if (mFullness > 0.0)
        amount *= ConfigManager::getSingleton().getClaimingWallPenalty();

    // With amount 0.75 on an enemy tile at 1.0, progress falls to 0.25 and then to -0.5, which
    // hands the tile to the new seat with 0.5 already done. The next step gives 1.25, and
    // claimTile cuts that to 1.0. An unowned tile at 0 is not allied either, so its first step
    // drops below zero and takes ownership at once.
    if (alliedSeats(mSeat, seat))
        mClaimProgress += amount;
    else
    {
        mClaimProgress -= amount;
        if (mClaimProgress <= 0.0)
        {
            // The old owner has to be told while mSeat still names it, before the assignment below
            // replaces it.
            if (mSeat != nullptr)
                mSeat->notifyTileVisionChanged(this);
            mClaimProgress = std::abs(mClaimProgress);
            mSeat = seat;
            computeTileVisual();
            setDirtyForAllSeats();
        }
    }

    noteClaim();
    // Tested after a possible change of owner, so one large step can both take the tile and
    // complete the claim.
    if (mSeat != nullptr && mClaimProgress >= 1.0 && alliedSeats(mSeat, seat))
        claimTile(seat);
}

void Tile::claimTile(Seat* seat)
{
    BD_LOG_INF(mGameMap->serverStr() + "Tile=" + displayAsString(this) + " claimed by seat="
        + SeatData::toLogString(seat));

    mSeat = seat;
    mClaimProgress = 1.0;
    noteClaim();
    fireTileSound(isWallForSide() ? TileSound::claimWall : TileSound::claimGround);

    // Players of other teams lose their dig marks, because isDiggable would now refuse them a
    // claimed wall. Without a claiming seat the marks of all listed players go.
    for (Player* player : mGameMap->getPlayers())
    {
        if (player == nullptr)
            continue;
        const Seat* playerSeat = player->getSeat();
        if (seat == nullptr || (playerSeat != nullptr && !playerSeat->isAlliedSeat(seat)))
            removePlayerMark(player);
    }

    computeTileVisual();
    setDirtyForAllSeats();
    updateNeighboursBuildings(mGameMap);
    fireTileStateChanged();
}

void Tile::unclaimTile()
{
    BD_LOG_INF(mGameMap->serverStr() + "Tile=" + displayAsString(this) + " unclaimed. Previous seat="
        + SeatData::toLogString(mSeat));

    // Progress is reset with the owner. Left at 1.0, it would have to be worn down in claimForSeat
    // before the next seat could take the tile.
    mSeat = nullptr;
    mClaimProgress = 0.0;
    noteClaim();
    computeTileVisual();
    setDirtyForAllSeats();
    updateNeighboursBuildings(nullptr);
    fireTileStateChanged();
}

double Tile::digOut(double amount)
{
    switch (mTileVisual)
    {
    case TileVisual::dirtFull:
    case TileVisual::goldFull:
        break;
    case TileVisual::claimedFull:
        // The scaled amount is both what is removed and what is returned: with a coefficient of
        // 0.5 a stroke of 20 takes 10.
        amount *= digCoefClaimedWall();
        break;
    case TileVisual::gemFull:
        // A gem wall yields the full amount and keeps its fullness, so digging does not use it up.
        return amount;
    default:
        BD_LOG_ERR("Wrong tile visual for digging tile=" + displayAsString(this) + ", visual="
            + tileVisualToString(mTileVisual));
        return 0.0;
    }

    if (amount <= 0.0)
        return amount;

    if (mFullness > 0.0)
    {
        // With fullness 30 a stroke of 20 leaves 10 and returns 20; the next one returns just the
        // 10 that were left and opens the tile. A stroke equal to the rest also takes the second
        // way, so fullness ends at exactly 0.0, the value setFullness tests for.
        if (amount < mFullness)
        {
            setFullness(mFullness - amount);
            return amount;
        }
        const double rest = mFullness;
        setFullness(0.0);
        // setFullness does not recompute the visual. Without this call the dug tile would still
        // pass as a wall in isDiggable and be sent to the seats as one.
        computeTileVisual();
        setDirtyForAllSeats();
        updateNeighboursBuildings(nullptr);
        return rest;
    }

    BD_LOG_ERR("tile=" + displayAsString(this) + ", mFullness=" + fullnessText(mFullness));
    return 0.0;
}

double Tile::digCoefClaimedWall()
{
    // Read once, at the first dig of a claimed wall, and kept for the run.
    static const double coef = ConfigManager::getSingleton().getDigCoefClaimedWall();
    return coef;
}

void Tile::setFullness(double fullness)
{
    const double oldFullness = mFullness;
    mFullness = fullness;
    notifyPathTerrain();
    // Sight depends only on whether there is a wall: from 60 to 40 nothing changes, from 40 to 0
    // the view opens.
    if ((oldFullness > 0.0) != (fullness > 0.0))
        notifySightChanged();

    // Dug ground cannot be dug again, so the marks of all players are dropped.
    if (fullness == 0.0 && !mPlayersMarkingTile.empty())
        mPlayersMarkingTile.clear();

    // Only the step from wall to ground gets here, so setting 0 on open ground stays silent.
    // Outside the editor the flood fill is updated for each seat, since the opened tile may join
    // regions the wall kept apart.
    if (oldFullness > 0.0 && fullness == 0.0)
    {
        fireTileSound(TileSound::digOut);
        if (!mGameMap->isInEditorMode())
        {
            for (Seat* seat : mGameMap->getSeats())
                mGameMap->updateFloodFillForDugTile(seat, this);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Vision

void Tile::clearVision()
{
    // Has to come before a new computeVision, because that only adds seats and skips those already
    // listed.
    mSeatsSeeingTile.clear();
}

void Tile::computeVision()
{
    const GameMapType mapType = mGameMap->getGameMapType();
    if (mGameMap->getIsFOWActivated())
    {
        // With fog of war a claimed tile lets its owner see the tile and its direct neighbours. An
        // unclaimed one gives no vision itself but can still be seen through a neighbour's call.
        if (!isClaimed())
            return;
        notifyVision(mSeat, mapType);
        for (Tile* neighbour : mNeighbours)
            neighbour->notifyVision(mSeat, mapType);
        return;
    }

    for (Seat* seat : mGameMap->getSeats())
    {
        if (seat == nullptr)
            continue;
        // The seat may have been listed already as an ally of an earlier one and must not be told
        // twice.
        if (std::find(mSeatsSeeingTile.begin(), mSeatsSeeingTile.end(), seat) != mSeatsSeeingTile.end())
            continue;
        seat->notifyVisionOnTile(this, mapType);
        mSeatsSeeingTile.push_back(seat);
        mGameMap->noteTileSeen(*this, seat);
        for (Seat* ally : seat->getAlliedSeats())
            notifyVision(ally, mapType);
    }
}

void Tile::notifyVision(Seat* seat, GameMapType mapType)
{
    if (seat == nullptr)
        return;
    if (std::find(mSeatsSeeingTile.begin(), mSeatsSeeingTile.end(), seat) != mSeatsSeeingTile.end())
        return;
    seat->notifyVisionOnTile(this, mapType);
    // Listing the seat before visiting its allies is what ends the recursion: A leads to B, B
    // leads back to A, and A is found in the list.
    mSeatsSeeingTile.push_back(seat);
    if (mGameMap != nullptr)
        mGameMap->noteTileSeen(*this, seat);
    for (Seat* ally : seat->getAlliedSeats())
        notifyVision(ally, mapType);
}

// ---------------------------------------------------------------------------------------------
// Flood fill

namespace
{
//! Where a checked team and kind lie in a tile's colour table.
std::size_t floodFillSlot(const Seat* seat, FloodFillType type)
{
    // Each team has one block of FLOOD_FILL_KINDS colours. If there were 4 kinds, type 1 of team 2
    // would lie at 2 * 4 + 1 = 9. Neither index is checked here, so callers run
    // checkFloodFillIndexes first.
    return static_cast<std::size_t>(seat->getTeamIndex()) * Tile::FLOOD_FILL_KINDS + static_cast<std::size_t>(type);
}
} // namespace

void Tile::allocateFloodFill(uint32_t nbTeams)
{
    // 0 means not yet coloured in the fill methods below. A table of an earlier size is replaced
    // and its colours are lost.
    mFloodFillColors.assign(static_cast<std::size_t>(nbTeams) * FLOOD_FILL_KINDS, 0);
    storeFloodFill();
}

void Tile::resetFloodFill()
{
    std::fill(mFloodFillColors.begin(), mFloodFillColors.end(), 0);
    storeFloodFill();
}

std::vector<uint32_t> Tile::floodFillColorsOfTeam(std::size_t team) const
{
    if (team >= floodFillTeamCount())
        return {};
    const auto first = mFloodFillColors.begin() + static_cast<std::ptrdiff_t>(team * FLOOD_FILL_KINDS);
    return std::vector<uint32_t>(first, first + static_cast<std::ptrdiff_t>(FLOOD_FILL_KINDS));
}

bool Tile::checkFloodFillIndexes(const Seat* seat, FloodFillType type, FloodFillCheck check) const
{
    // The usual case first, without the reporting's statics.
    if (seat != nullptr)
    {
        const std::size_t team = seat->getTeamIndex();
        // Converting a negative kind to size_t makes it huge, so a single comparison rejects both
        // ends of the range.
        if (team < floodFillTeamCount() && static_cast<std::size_t>(static_cast<int32_t>(type)) < FLOOD_FILL_KINDS)
        {
            return true;
        }
    }
    // One flag for each operation and fault: the first index is the FloodFillCheck value, the
    // second 0 for a wrong team and 1 for a wrong kind. A further check value would need a larger
    // array.
    static OnceFlag reported[3][2];
    const int32_t operation = static_cast<int32_t>(check);
    const int64_t teamIndex = (seat == nullptr) ? -1 : static_cast<int64_t>(seat->getTeamIndex());
    if (teamIndex < 0 || static_cast<std::size_t>(teamIndex) >= floodFillTeamCount())
    {
        if (reported[operation][0].first())
        {
            std::string text = "Wrong floodfill seat index seatId=" + std::to_string(seatIdOf(seat)) + ", tile="
                + displayAsString(this) + ", seatIndex=" + std::to_string(teamIndex) + ", floodfillsize="
                + std::to_string(floodFillTeamCount());
            if (check != FloodFillCheck::set)
                text += ", fullness=" + fullnessText(mFullness);
            BD_LOG_ERR(text);
        }
        return false;
    }
    const int32_t kind = static_cast<int32_t>(type);
    if (kind < 0 || static_cast<std::size_t>(kind) >= FLOOD_FILL_KINDS)
    {
        if (reported[operation][1].first())
        {
            BD_LOG_ERR("Wrong floodfill seat index seatId=" + std::to_string(seatIdOf(seat)) + ", tile="
                + displayAsString(this) + ", intType=" + std::to_string(kind) + ", floodfillsize="
                + std::to_string(FLOOD_FILL_KINDS));
        }
        return false;
    }
    return true;
}

uint32_t Tile::getFloodFillValue(const Seat* seat, FloodFillType type) const
{
    if (!checkFloodFillIndexes(seat, type, FloodFillCheck::get))
        return 0;
    return mFloodFillColors[floodFillSlot(seat, type)];
}

void Tile::setFloodFillValue(const Seat* seat, FloodFillType type, uint32_t color)
{
    if (!checkFloodFillIndexes(seat, type, FloodFillCheck::set))
        return;
    const std::size_t slot = floodFillSlot(seat, type);
    mFloodFillColors[slot] = color;
    storeFloodFillSlot(slot);
}

bool Tile::isSameFloodFill(const Seat* seat, FloodFillType type, const Tile* tile) const
{
    if (tile == nullptr)
        return false;
    // Compares plain numbers, so two tiles that are both uncoloured, at 0, count as the same.
    return getFloodFillValue(seat, type) == tile->getFloodFillValue(seat, type);
}

bool Tile::isFloodFillPossible(const Seat* seat, FloodFillType type) const
{
    (void)seat;
    if (mFullness > 0.0)
        return false;
    // Dirt, gold and rock ground belong to all four kinds, water only to groundWater and
    // groundWaterLava, lava only to groundLava and groundWaterLava. Walls were refused above, and
    // gem tiles fall to the default.
    switch (mType)
    {
    case TileType::dirt:
    case TileType::gold:
    case TileType::rock:
        return type == FloodFillType::ground || type == FloodFillType::groundWater
            || type == FloodFillType::groundLava || type == FloodFillType::groundWaterLava;
    case TileType::water:
        return type == FloodFillType::groundWater || type == FloodFillType::groundWaterLava;
    case TileType::lava:
        return type == FloodFillType::groundLava || type == FloodFillType::groundWaterLava;
    default:
        return false;
    }
}

bool Tile::isFloodFillFilled(const Seat* seat) const
{
    for (int32_t kind = 0; kind < static_cast<int32_t>(FloodFillType::nbValues); ++kind)
    {
        const FloodFillType type = static_cast<FloodFillType>(kind);
        // Kinds the tile cannot carry are skipped, so a wall counts as filled although its colours
        // may be 0.
        if (isFloodFillPossible(seat, type) && getFloodFillValue(seat, type) == 0)
            return false;
    }
    return true;
}

bool Tile::updateFloodFillFromTile(const Seat* seat, FloodFillType type, const Tile* tile)
{
    if (tile == nullptr)
        return false;
    if (!checkFloodFillIndexes(seat, type, FloodFillCheck::update))
        return false;
    if (!tile->checkFloodFillIndexes(seat, type, FloodFillCheck::update))
        return false;
    const std::size_t slot = floodFillSlot(seat, type);
    uint32_t& mine = mFloodFillColors[slot];
    const uint32_t other = tile->mFloodFillColors[slot];
    // Colour passes only from a coloured tile into an uncoloured one. True means something
    // changed, which lets a caller repeat its passes until none returns true. Whether the kind
    // fits this tile is not tested here.
    if (mine != 0 || other == 0)
        return false;
    mine = other;
    storeFloodFillSlot(slot);
    return true;
}

void Tile::copyFloodFillToOtherSeats(const Seat* seatToCopy)
{
    static OnceFlag reported;
    const int64_t teamIndex = (seatToCopy == nullptr) ? -1 : static_cast<int64_t>(seatToCopy->getTeamIndex());
    const std::size_t teams = floodFillTeamCount();
    if (teamIndex < 0 || static_cast<std::size_t>(teamIndex) >= teams)
    {
        if (reported.first())
        {
            BD_LOG_ERR("Wrong floodfill seat index seatId=" + std::to_string(seatIdOf(seatToCopy)) + ", tile="
                + displayAsString(this) + ", seatIndex=" + std::to_string(teamIndex) + ", floodfillsize="
                + std::to_string(teams));
        }
        return;
    }
    // The block of the given seat's team is copied over the block of each other team. Its own
    // block is skipped, because std::copy must not write to the start of the range it reads.
    const auto source = mFloodFillColors.begin() + static_cast<std::ptrdiff_t>(teamIndex) * static_cast<std::ptrdiff_t>(FLOOD_FILL_KINDS);
    for (std::size_t i = 0; i < teams; ++i)
    {
        if (i != static_cast<std::size_t>(teamIndex))
        {
            std::copy(source, source + static_cast<std::ptrdiff_t>(FLOOD_FILL_KINDS),
                mFloodFillColors.begin() + static_cast<std::ptrdiff_t>(i * FLOOD_FILL_KINDS));
            for (std::size_t k = 0; k < FLOOD_FILL_KINDS; ++k)
                storeFloodFillSlot(i * FLOOD_FILL_KINDS + k);
        }
    }
}

void Tile::logFloodFill() const
{
    std::string text = "Floodfill : " + displayAsString(this) + " - type=" + tileVisualToString(mTileVisual)
        + " - fullness=" + fullnessText(mFullness) + " - seatId=" + std::to_string(seatIdOf(mSeat));
    // The teams' blocks follow one another without a separator; the number in brackets is the kind
    // and starts at 0 again with each team.
    for (std::size_t slot = 0; slot < mFloodFillColors.size(); ++slot)
        text += ", [" + std::to_string(slot % FLOOD_FILL_KINDS) + "]=" + std::to_string(mFloodFillColors[slot]);
    BD_LOG_INF(text);
}

// ---------------------------------------------------------------------------------------------
// Visual and sounds

TileVisual Tile::tileVisualForRoomType(RoomType type)
{
    // nullTileVisual tells computeTileVisual that a room type has no floor of its own. A new room
    // needs a case here and a visual inside the run that isRoomVisual tests.
    switch (type)
    {
    case RoomType::dungeonTemple: return TileVisual::dungeonTempleRoom;
    case RoomType::dormitory: return TileVisual::dormitoryRoom;
    case RoomType::treasury: return TileVisual::treasuryRoom;
    case RoomType::portal: return TileVisual::portalRoom;
    case RoomType::workshop: return TileVisual::workshopRoom;
    case RoomType::trainingHall: return TileVisual::trainingHallRoom;
    case RoomType::library: return TileVisual::libraryRoom;
    case RoomType::hatchery: return TileVisual::hatcheryRoom;
    case RoomType::crypt: return TileVisual::cryptRoom;
    case RoomType::portalWave: return TileVisual::portalWaveRoom;
    case RoomType::prison: return TileVisual::prisonRoom;
    case RoomType::arena: return TileVisual::arenaRoom;
    case RoomType::casino: return TileVisual::casinoRoom;
    case RoomType::torture: return TileVisual::tortureRoom;
    default: return TileVisual::nullTileVisual;
    }
}

void Tile::computeTileVisual()
{
    // Whichever branch sets the visual, the route search's terrain table hears of it.
    struct Notify
    {
        Tile& mTile;
        // The destructor runs at each return below, after mTileVisual has been written, so no
        // branch can leave the notification out.
        ~Notify() { mTile.notifyPathTerrain(); }
    } notify{*this};
    const bool wall = mFullness > 0.0;
    switch (mType)
    {
    case TileType::dirt:
    case TileType::gold:
    {
        if (wall)
        {
            // Once claimed, dirt and gold walls share one visual, and only mType still tells the
            // material.
            if (isClaimed())
                mTileVisual = TileVisual::claimedFull;
            else
                mTileVisual = (mType == TileType::dirt) ? TileVisual::dirtFull : TileVisual::goldFull;
            return;
        }
        // Ownership is tested before the room, so a room's floor shows only on a fully claimed
        // tile. setCoveringBuilding therefore sets the claim before it calls this method.
        if (!isClaimed())
        {
            mTileVisual = (mType == TileType::dirt) ? TileVisual::dirtGround : TileVisual::goldGround;
            return;
        }
        // Under a room the floor takes the room's visual.
        if (const Room* room = getCoveringRoom())
        {
            const RoomType roomType = room->getType();
            mTileVisual = tileVisualForRoomType(roomType);
            if (mTileVisual == TileVisual::nullTileVisual)
            {
                BD_LOG_ERR("Computing tile visual for unknown room type tile=" + displayAsString(this)
                    + ", TileType=" + std::to_string(static_cast<int32_t>(roomType)));
            }
            return;
        }
        mTileVisual = TileVisual::claimedGround;
        return;
    }
    case TileType::rock:
        mTileVisual = wall ? TileVisual::rockFull : TileVisual::rockGround;
        return;
    case TileType::water:
        mTileVisual = TileVisual::waterGround;
        return;
    case TileType::lava:
        mTileVisual = TileVisual::lavaGround;
        return;
    case TileType::gem:
        // Ownership plays no part here: a claimed gem wall stays gemFull, and digOut goes on
        // treating it as a gem.
        mTileVisual = wall ? TileVisual::gemFull : TileVisual::gemGround;
        return;
    default:
        BD_LOG_ERR("Computing tile visual for unknown tile type tile=" + displayAsString(this) + ", TileType="
            + tileTypeToString(mType));
        mTileVisual = TileVisual::nullTileVisual;
        return;
    }
}

bool Tile::isClaimedVisual() const
{
    // Narrower than isClaimed on a client: of the rooms only the portal is included, and a bridge
    // does not count.
    return mTileVisual == TileVisual::claimedGround || mTileVisual == TileVisual::claimedFull
        || mTileVisual == TileVisual::portalRoom;
}

void Tile::fireTileSound(TileSound sound)
{
    const char* name = nullptr;
    switch (sound)
    {
    case TileSound::claimGround:
    case TileSound::claimWall: name = "ClaimTile"; break;
    case TileSound::digOut: name = "RocksFalling"; break;
    case TileSound::buildRoom: name = "BuildRoom"; break;
    case TileSound::buildTrap: name = "BuildTrap"; break;
    default:
        BD_LOG_ERR("Wrong TileSound value=" + std::to_string(static_cast<int32_t>(sound)));
        return;
    }
    mGameMap->playSpatialSound(this, name);
}

// ---------------------------------------------------------------------------------------------
// Per-seat change flags

void Tile::setSeats(const std::vector<Seat*>& seats)
{
    // Each seat starts as changed, so the first round of updates covers the tile for all of them.
    mSeatChangeFlags.clear();
    for (Seat* seat : seats)
        mSeatChangeFlags.emplace_back(seat, true);
}

bool Tile::hasChangedForSeat(const Seat* seat) const
{
    for (const auto& flag : mSeatChangeFlags)
    {
        if (flag.first == seat)
            return flag.second;
    }
    // A seat that setSeats did not register is reported here, while changeNotifiedForSeat passes
    // over it in silence.
    BD_LOG_ERR("tile=" + displayAsString(this) + ", unknown seat id=" + std::to_string(seatIdOf(seat)));
    return false;
}

void Tile::changeNotifiedForSeat(const Seat* seat)
{
    for (auto& flag : mSeatChangeFlags)
    {
        if (flag.first == seat)
        {
            flag.second = false;
            return;
        }
    }
}

void Tile::markChangedForAllSeats()
{
    setDirtyForAllSeats();
}

// ---------------------------------------------------------------------------------------------
// Client display

void Tile::setTileCullingFlags(uint32_t bits, bool set, bool detachNode)
{
    // Each bit can keep the tile visible by itself: with the mask at 3, clearing bit 1 leaves 2
    // and the tile stays shown. Only an empty mask hides it, together with the entities on it.
    if (set)
        mCullingMask |= bits;
    else
        mCullingMask &= ~bits;

    if (mCullingMask == 0)
    {
        setHiddenFlags(1, true, detachNode);
        for (GameEntity* entity : mEntities)
        {
            if (entity != nullptr)
                entity->setHiddenFlags(1, true, detachNode);
        }
    }
    else
    {
        // Showing passes true as the last argument whatever the caller gave; detachNode matters
        // only when hiding.
        setHiddenFlags(1, false, true);
        for (GameEntity* entity : mEntities)
        {
            if (entity != nullptr)
                entity->setHiddenFlags(1, false, true);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Stats text (server)

std::string Tile::getStatsText() const
{
    std::ostringstream ss;
    ss.imbue(std::locale::classic());
    ss << "PosX: " << mX << " PosY: " << mY << "\n";
    ss << "Type : " << tileTypeToString(mType) << "\n";
    ss << "TileVisual : " << tileVisualToString(mTileVisual) << "\n";
    ss << "Fulness : " << mFullness << "\n";
    if (mSeat == nullptr)
    {
        ss << "SeatID : " << " NULL " << "\n";
        // The flood fill lines below need the owner to pick a team, so the text of an unowned tile
        // ends here.
        return ss.str();
    }
    ss << "SeatID : " << mSeat->getId() << "\n";
    for (int32_t kind = 0; kind < static_cast<int32_t>(FloodFillType::nbValues); ++kind)
    {
        const FloodFillType type = static_cast<FloodFillType>(kind);
        ss << floodFillTypeToString(type) << ": " << getFloodFillValue(mSeat, type) << " \n";
    }
    return ss.str();
}

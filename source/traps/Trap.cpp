/*
 * Runs the tiles of a trap, each with its own TrapTileData for hit points, arming, reload, shots
 * left and the seats that know of it. setupTrap or importTileDataFromStream fills the covered
 * tiles, and updateLayout gives them their visible entities. An unarmed tile waits for a crafted
 * trap, booked by askSpotForCarriedEntity and delivered through notifyCarryingStateChanged, which
 * arms it. doUpkeep fires armed tiles, disarms those out of shots and makes the trap known to the
 * seats that saw it fire. When a tile is lost, updateLayout retires its entity, at once or later
 * through mObjectsToRemove.
 */
#include "traps/Trap.h"

#include "entities/BuildingObject.h"
#include "entities/CraftedTrap.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "entities/TrapEntity.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace
{
bool containsSeat(const std::vector<Seat*>& seats, const Seat* seat)
{
    return std::find(seats.begin(), seats.end(), seat) != seats.end();
}

//! A crafted trap of the given kind.
bool isCraftedTrapOfType(GameEntity* entity, TrapType type)
{
    if (entity == nullptr || entity->getObjectType() != GameEntityType::craftedTrap)
        return false;
    return static_cast<CraftedTrap*>(entity)->getTrapType() == type;
}
}

// ---- TrapTileData ----

TileData* TrapTileData::cloneTileData() const
{
    TrapTileData* data = new TrapTileData(*this);
    // The copy starts with no knowing seats; they have to be added again through addSeat.
    data->mSeatsKnowing.clear();
    return data;
}

// Keeps mSeatsKnowing free of duplicates and passes a new seat on to the entity if there is one.
// Seats added before the entity exists reach it in createTrapObject.
void TrapTileData::addSeat(Seat* seat)
{
    if (containsSeat(mSeatsKnowing, seat))
        return;
    mSeatsKnowing.push_back(seat);
    if (mTrapEntity != nullptr)
        mTrapEntity->addSeatKnowingTrap(seat);
}

void TrapTileData::addSeats(const std::vector<Seat*>& seats)
{
    for (Seat* seat : seats)
        addSeat(seat);
}

// ---- Trap ----

Trap::Trap(GameMap* gameMap) :
    Building(gameMap),
    mNbShootsBeforeDeactivation(0),
    mReloadTurns(0),
    mMinDamage(0.0),
    mMaxDamage(0.0)
{
}

Trap::~Trap()
{
    // The pending entities belong to the map's lists, which delete them.
    mObjectsToRemove.clear();
}

// The cast relies on the trap's records being TrapTileData, so an override of createTileData must
// return that class or one derived from it. Callers have to handle null for a tile without a
// record.
TrapTileData* Trap::getTrapTileData(Tile* tile) const
{
    return static_cast<TrapTileData*>(getTileData(tile));
}

bool Trap::isAttackable(Tile* tile, Seat* seat) const
{
    TrapTileData* data = getTrapTileData(tile);
    if (data == nullptr)
    {
        BD_LOG_ERR("name=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
        return false;
    }
    return data->mHP > 0.0 && containsSeat(data->mSeatsKnowing, seat);
}

void Trap::doUpkeep()
{
    Building::doUpkeep();

    // Entities that updateLayout could not remove at once are tried again at each upkeep until
    // they report themselves removable.
    for (auto it = mObjectsToRemove.begin(); it != mObjectsToRemove.end();)
    {
        RenderedMovableEntity* obj = *it;
        if (!obj->isRemovable())
        {
            ++it;
            continue;
        }
        it = mObjectsToRemove.erase(it);
        obj->removeFromGameMap();
        obj->queueForDeletion();
    }

    if (mCoveredTiles.empty())
        return;

    // A copy: a shot may end with tiles changing hands.
    const std::vector<Tile*> tiles = mCoveredTiles;
    for (Tile* tile : tiles)
    {
        TrapTileData* data = getTrapTileData(tile);
        if (data == nullptr || !data->mIsActivated)
            continue;

        // A reload of 3 set by a shot drops to 2 and 1 over the next two upkeeps, and on the third
        // the tile can fire again, so it shoots at most every 3 turns. Values of 0 and 1 both
        // allow a shot at each upkeep.
        if (data->mReloadCountdown >= 2)
        {
            --data->mReloadCountdown;
            continue;
        }
        data->mReloadCountdown = 0;
        // When nothing was fired, the countdown stays at 0 and the tile tries again at the next
        // upkeep without using up a shot.
        if (!shoot(tile))
            continue;

        data->mReloadCountdown = mReloadTurns;
        // A negative count is not reduced, so such a tile has no limit. A count of 3 allows three
        // shots: it goes to 2, then to 1, and the third shot disarms the tile.
        if (data->mNbShootsLeft >= 0)
        {
            if (data->mNbShootsLeft <= 1)
                deactivate(tile);
            else
                --data->mNbShootsLeft;
        }

        // Whoever saw the shot now knows the trap on this tile.
        data->addSeats(tile->getSeatsWithVision());
        for (Seat* seat : data->mSeatsKnowing)
            seat->notifyBuildingAddedOnTile(this, tile);
    }
}

void Trap::addToGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    map->addTrap(this);
    map->addActiveObject(this);
}

void Trap::removeFromGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    fireEntityRemoveFromGameMap();
    mIsOnPositionTile = false;
    map->removeTrap(this);

    // Every seat is told, for lost tiles as well as current ones, as a seat may still remember the
    // trap on a tile it no longer covers.
    for (Seat* seat : map->getSeats())
    {
        for (Tile* tile : mCoveredTiles)
            seat->notifyBuildingRemovedFromTile(this, tile);
        for (Tile* tile : mCoveredTilesDestroyed)
            seat->notifyBuildingRemovedFromTile(this, tile);
    }

    removeAllBuildingObjects(map);
    // Entities of sold or destroyed tiles still waiting to go leave with the trap.
    for (RenderedMovableEntity* obj : mObjectsToRemove)
    {
        obj->removeFromGameMap(map);
        obj->queueForDeletion(map);
    }
    mObjectsToRemove.clear();

    map->removeActiveObject(this);
}

void Trap::restoreSeatsVision()
{
    auto restoreTile = [this](Tile* tile) {
        TrapTileData* data = getTrapTileData(tile);
        if (data == nullptr || data->mSeatsKnowing.empty())
            return;
        for (Seat* seat : data->mSeatsKnowing)
            seat->notifyBuildingAddedOnTile(this, tile);
        if (data->mTrapEntity == nullptr)
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(tile));
            return;
        }
        data->mTrapEntity->notifySeatsWithVision(data->mSeatsKnowing, EntityNotificationReason::gameMap);
        for (Seat* seat : data->mSeatsKnowing)
            seat->notifyBuildingAddedOnTile(this, tile);
    };
    for (Tile* tile : mCoveredTiles)
        restoreTile(tile);
    for (Tile* tile : mCoveredTilesDestroyed)
        restoreTile(tile);
}

void Trap::exportHeadersToStream(std::ostream& os) const
{
    os << static_cast<uint32_t>(getType()) << "\t";
}

void Trap::updateLayout(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);

    // Covered tiles show an entity; a tile that left the trap loses its own. Tiles that left
    // the trap never get a new one.
    for (Tile* tile : mCoveredTiles)
    {
        TrapTileData* data = getTrapTileData(tile);
        // A tile that already has an entity gets no second one when updateLayout runs again, while
        // a tile whose entity could not be made is tried again.
        if (data == nullptr || data->mTrapEntity != nullptr)
            continue;
        TrapEntity* entity = createTrapObject(tile);
        if (entity != nullptr)
            addBuildingObject(tile, entity, map);
    }

    for (Tile* tile : mCoveredTilesDestroyed)
    {
        TrapTileData* data = getTrapTileData(tile);
        // Only tiles marked by removeCoveredTile are handled, and the mark is cleared so that each
        // loses its entity once.
        if (data == nullptr || data->mTrapEntity == nullptr || !data->mRemoveTrapEntity)
            continue;
        data->mRemoveTrapEntity = false;
        data->mTrapEntity = nullptr;
        BuildingObject* obj = getBuildingObjectFromTile(tile);
        if (obj == nullptr)
            continue;
        // The link to the tile is cut first; an entity that cannot go yet then waits in
        // mObjectsToRemove, where doUpkeep picks it up.
        mBuildingObjects.erase(tile);
        if (obj->isRemovable())
        {
            obj->removeFromGameMap(map);
            obj->queueForDeletion(map);
        }
        else
        {
            mObjectsToRemove.push_back(obj);
        }
    }
}

// Only a seat that is not allied with the owner can claim; without an owner or a claimer the
// answer is no.
bool Trap::isClaimable(Seat* seat) const
{
    if (mSeat == nullptr || seat == nullptr)
        return false;
    return !mSeat->isAlliedSeat(seat);
}

// Claiming wears down mClaimPointsLeft over several calls. With 5 points left, an amount of 2
// leaves 3, and a following 3 takes the tile, since an exact match is enough.
void Trap::claimForSeat(Seat* seat, Tile* tile, double amount)
{
    TrapTileData* data = getTrapTileData(tile);
    if (data == nullptr)
    {
        BD_LOG_ERR("trap=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
        return;
    }
    if (amount >= data->mClaimPointsLeft)
    {
        // The tile leaves the trap at the next upkeep.
        data->mHP = 0.0;
        tile->claimTile(seat);
        return;
    }
    data->mClaimPointsLeft -= amount;
}

bool Trap::removeCoveredTile(Tile* tile)
{
    // The record is marked only after the base class has accepted the removal; updateLayout acts
    // on the mark later.
    if (!Building::removeCoveredTile(tile))
        return false;
    if (TrapTileData* data = getTrapTileData(tile))
        data->mRemoveTrapEntity = true;
    return true;
}

bool Trap::hasCarryEntitySpot(GameEntity* carried)
{
    if (getNbNeededCraftedTrap() == 0)
        return false;
    return isCraftedTrapOfType(carried, getType());
}

Tile* Trap::askSpotForCarriedEntity(GameEntity* carried)
{
    if (!isCraftedTrapOfType(carried, getType()))
    {
        BD_LOG_ERR("Trap=" + logText(mName) + ", entity="
            + (carried != nullptr ? logText(carried->getName()) : std::string("nullptr")));
        return nullptr;
    }

    // The first tile that is neither armed nor booked is reserved through mCarriedTrap, so a
    // second carrier is sent to a different one. Null means that no tile is left; the booking ends
    // in notifyCarryingStateChanged.
    for (Tile* tile : mCoveredTiles)
    {
        TrapTileData* data = getTrapTileData(tile);
        if (data == nullptr || data->mIsActivated || data->mCarriedTrap != nullptr)
            continue;
        data->mCarriedTrap = carried;
        return tile;
    }
    return nullptr;
}

void Trap::notifyCarryingStateChanged(Creature* carrier, GameEntity* carried)
{
    if (carried == nullptr)
        return;

    for (Tile* tile : mCoveredTiles)
    {
        TrapTileData* data = getTrapTileData(tile);
        if (data == nullptr || data->mIsActivated || data->mCarriedTrap != carried)
            continue;

        // The booking is dropped whether or not the delivery succeeds. If the carrier let go
        // somewhere else, the tile counts as needing a crafted trap again.
        data->mCarriedTrap = nullptr;
        Tile* carrierTile = carrier != nullptr ? carrier->getPositionTile() : nullptr;
        if (carrierTile == nullptr)
        {
            BD_LOG_ERR("carrier=" + (carrier != nullptr ? logText(carrier->getName()) : std::string("nullptr")));
            return;
        }
        if (carrierTile != tile)
            return;

        // Delivered: the kit is used up and the tile is armed.
        carried->removeEntityFromPositionTile();
        carried->removeFromGameMap();
        carried->queueForDeletion();
        activate(tile);
        return;
    }
}

bool Trap::isTileVisibleForSeat(Seat* seat, Tile* tile) const
{
    TrapTileData* data = getTrapTileData(tile);
    if (data == nullptr)
    {
        BD_LOG_ERR("trap=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
        return true;
    }
    return containsSeat(data->mSeatsKnowing, seat);
}

bool Trap::canSeatKnowTile(Tile* tile, Seat* seat) const
{
    if (mGameMap->isInEditorMode())
        return true;
    TrapTileData* data = getTrapTileData(tile);
    if (data == nullptr)
    {
        BD_LOG_ERR("trap=" + logText(mName) + ", tile=" + Tile::displayAsString(tile));
        return false;
    }
    return containsSeat(data->mSeatsKnowing, seat);
}

void Trap::exportTileDataToStream(std::ostream& os, Tile* tile, TileData* tileData) const
{
    (void)tile;
    const TrapTileData* data = static_cast<const TrapTileData*>(tileData);
    os << "\t" << (data->mIsActivated ? 1 : 0);
    // The editor's line ends after the armed flag; importTileDataFromStream recognises that form
    // by finding nothing more to read.
    if (mGameMap->isInEditorMode())
        return;

    os << "\t" << data->mHP << "\t" << data->mReloadCountdown << "\t" << data->mNbShootsLeft << "\t"
       << data->mClaimPointsLeft;
    // Allied seats are restored from the owner's alliances; only the others are saved.
    std::vector<const Seat*> others;
    for (const Seat* seat : data->mSeatsKnowing)
    {
        if (mSeat == nullptr || !mSeat->isAlliedSeat(seat))
            others.push_back(seat);
    }
    os << "\t" << static_cast<uint32_t>(others.size());
    for (const Seat* seat : others)
        os << "\t" << seat->getId();
}

bool Trap::importTileDataFromStream(std::istream& is, Tile* tile, TileData* tileData)
{
    TrapTileData* data = static_cast<TrapTileData*>(tileData);
    int32_t isActivated = 0;
    if (!(is >> isActivated))
        return false;

    // A tile already covered by another building cannot be shared.
    Building* covering = tile->getCoveringBuilding();
    if (covering != nullptr && covering != this)
    {
        BD_LOG_ERR("trap=" + logText(mName) + ", tile=" + Tile::displayAsString(tile) + ", covered by="
                   + logText(covering->getName()));
        return false;
    }

    is >> std::ws;
    // Blanks are skipped first, so a trailing tab is not mistaken for the longer form.
    if (is.eof())
    {
        // The editor's form: no state beyond the armed flag.
        data->mHP = 10.0;
        mCoveredTiles.push_back(tile);
        tile->setCoveringBuilding(this);
        if (isActivated != 0)
            activate(tile);
        return true;
    }

    double hp = 0.0;
    uint32_t reloadCountdown = 0;
    int32_t nbShootsLeft = 0;
    double claimPointsLeft = 0.0;
    int32_t nbSeats = 0;
    // These fields are all read before anything is changed, so a line cut short here leaves the
    // trap and the tile as they were.
    if (!(is >> hp >> reloadCountdown >> nbShootsLeft >> claimPointsLeft >> nbSeats))
        return false;

    // Must come before the saved values are stored, because activate resets the shots and the
    // countdown: a tile saved with 2 shots left would otherwise go back to
    // mNbShootsBeforeDeactivation.
    if (isActivated != 0)
        activate(tile);

    data->mHP = hp;
    if (hp > 0.0)
    {
        mCoveredTiles.push_back(tile);
        tile->setCoveringBuilding(this);
    }
    else
    {
        // A tile saved without hit points is listed only as destroyed, and the trap does not
        // become its covering building.
        mCoveredTilesDestroyed.push_back(tile);
    }
    data->mNbShootsLeft = nbShootsLeft;
    data->mReloadCountdown = reloadCountdown;
    data->mClaimPointsLeft = claimPointsLeft;

    // The count only bounds the loop: the line's end stops it.
    for (int32_t i = 0; i < nbSeats; ++i)
    {
        int32_t seatId = 0;
        if (!(is >> seatId))
            return false;
        Seat* seat = mGameMap->getSeatById(seatId);
        if (seat == nullptr)
        {
            BD_LOG_ERR("trap=" + logText(mName) + ", seatId=" + Helper::toString(seatId));
            continue;
        }
        data->addSeat(seat);
    }
    return true;
}

TileData* Trap::createTileData(Tile* tile)
{
    (void)tile;
    return new TrapTileData();
}

void Trap::setupTrap(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    mIsOnPositionTile = true;
    mName = name;
    mSeat = seat;

    std::vector<Seat*> seats;
    if (seat != nullptr)
    {
        // The owner and its allies know the trap from the start; other seats learn of a tile when
        // they see it fire.
        seats = seat->getAlliedSeats();
        seats.push_back(seat);
    }

    bool editor = mGameMap->isInEditorMode();
    for (Tile* tile : tiles)
    {
        // Null tiles and repeats are dropped; a repeat would list the tile twice and replace its
        // record.
        if (tile == nullptr || mTileData.count(tile) != 0)
            continue;
        mCoveredTiles.push_back(tile);
        TrapTileData* data = static_cast<TrapTileData*>(createTileData(tile));
        data->mHP = 10.0;
        data->mReloadCountdown = mReloadTurns;
        mTileData[tile] = data;
        data->addSeats(seats);
        tile->setCoveringBuilding(this);
        if (editor)
            activate(tile);
    }
}

// Counts the covered tiles that are neither armed nor booked: of 5 tiles with 2 armed and 1
// booked, 2 are left.
uint32_t Trap::getNbNeededCraftedTrap() const
{
    uint32_t nb = 0;
    for (Tile* tile : mCoveredTiles)
    {
        TrapTileData* data = getTrapTileData(tile);
        if (data != nullptr && !data->mIsActivated && data->mCarriedTrap == nullptr)
            ++nb;
    }
    return nb;
}

void Trap::activate(Tile* tile)
{
    if (tile == nullptr)
        return;
    TrapTileData* data = getTrapTileData(tile);
    if (data == nullptr)
        return;
    data->mIsActivated = true;
    tile->notifySightChanged();
    // Arming gives the tile a full load of shots, and the zero countdown lets it fire at the next
    // upkeep.
    data->mNbShootsLeft = mNbShootsBeforeDeactivation;
    data->mReloadCountdown = 0;
    if (BuildingObject* obj = getBuildingObjectFromTile(tile))
        obj->setMeshOpacity(1.0f);
}

void Trap::deactivate(Tile* tile)
{
    TrapTileData* data = getTrapTileData(tile);
    if (data == nullptr)
        return;
    data->mIsActivated = false;
    tile->notifySightChanged();
    // A half-opaque mesh marks the unarmed tile; activate sets the opacity back to 1.
    if (BuildingObject* obj = getBuildingObjectFromTile(tile))
        obj->setMeshOpacity(0.5f);
}

bool Trap::isActivated(Tile* tile) const
{
    TrapTileData* data = getTrapTileData(tile);
    return data != nullptr && data->mIsActivated;
}

TrapEntity* Trap::createTrapObject(Tile* tile)
{
    TrapTileData* data = getTrapTileData(tile);
    if (data == nullptr)
        return nullptr;
    TrapEntity* entity = makeTrapEntity(tile);
    if (entity == nullptr)
        return nullptr;
    // From here on addSeat passes new seats to the entity itself; those already known are handed
    // over in the loop below.
    data->mTrapEntity = entity;
    for (Seat* seat : data->mSeatsKnowing)
        entity->addSeatKnowingTrap(seat);
    for (Seat* seat : data->mSeatsKnowing)
        seat->notifyBuildingAddedOnTile(this, tile);
    return entity;
}

void Trap::removeTrapObject(Tile* tile)
{
    // The pointer is cleared before the entity is removed, so the record does not keep pointing at
    // an object that is gone.
    if (TrapTileData* data = getTrapTileData(tile))
        data->mTrapEntity = nullptr;
    removeBuildingObjectOnTile(tile);
}

void Trap::playSpatialSound(Tile* tile, const std::string& family)
{
    if (tile == nullptr)
        return;
    BDServer* server = BDServer::getSingletonPtr();
    if (server == nullptr)
        return;
    const std::string soundFamily = "Traps/" + family;
    // One message goes to each human player whose seat sees the tile; seats without a player and
    // computer players are skipped.
    for (Seat* seat : tile->getSeatsWithVision())
    {
        Player* player = seat->getPlayer();
        if (player == nullptr || !player->getIsHuman())
            continue;
        ServerNotification* notification = new ServerNotification(ServerNotificationType::playSpatialSound, player);
        notification->mPacket << soundFamily << tile->getX() << tile->getY();
        server->queueServerNotification(notification);
    }
}

std::string Trap::getTrapStreamFormat()
{
    return "typeTrap\tname\tseatId\tnumTiles\t\tSubsequent Lines: tileX\ttileY\tisActivated(0/1)\t\t"
           "Subsequent Lines: optional specific data";
}

// Orders by seat, then type, then name. A trap without a seat counts as -1 and so comes before
// seat ids from 0 up; names compare as text, so "Trap10" precedes "Trap2".
bool Trap::compareTraps(const Trap* a, const Trap* b)
{
    int32_t seatA = a->getSeat() != nullptr ? a->getSeat()->getId() : -1;
    int32_t seatB = b->getSeat() != nullptr ? b->getSeat()->getId() : -1;
    if (seatA != seatB)
        return seatA < seatB;
    uint32_t typeA = static_cast<uint32_t>(a->getType());
    uint32_t typeB = static_cast<uint32_t>(b->getType());
    if (typeA != typeB)
        return typeA < typeB;
    return a->getName() < b->getName();
}

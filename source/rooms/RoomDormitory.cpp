/*
 * Gives creatures beds: finds a place, claims it, frees it, and carries it through a save. A bed
 * is recorded in three places that must agree: the creature on each tile it covers, an entry in
 * mBeds, and a building object on its sleep tile. createBed writes all three, both for
 * claimBedOnTile and for loaded beds, and releaseBed undoes them. Beds read from a save wait in
 * mPendingBeds until restoreSeatsVision can look up their creatures by name. The home tile of the
 * creature links it to the bed it currently uses.
 */
#include "rooms/RoomDormitory.h"

#include "creatureaction/CreatureActionFindHome.h"
#include "creatureaction/CreatureActionSleep.h"
#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomParams.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>
#include <set>

namespace
{
class RoomDormitoryFactory : public ParamPricedRoomFactory<RoomDormitory>
{
public:
    RoomDormitoryFactory() : ParamPricedRoomFactory(RoomType::dormitory, TileVisual::dormitoryRoom,
        "Dormitory", "Dormitory room", "DormitoryCostPerTile")
    {
    }
};

RoomFactoryRegistration<RoomDormitoryFactory> registration;

//! The creature first looks for a bed here, then sleeps.
void pushSleepThenFindHome(Creature& creature)
{
    // Pushed in reverse order, since the action on top of the stack runs first.
    creature.pushAction(std::make_unique<CreatureActionSleep>(creature));
    creature.pushAction(std::make_unique<CreatureActionFindHome>(creature, true));
}

//! The bed of a class in a given orientation: extent, 1-based sleep column and row, and the
//! direction the sleeper faces.
struct BedShape
{
    int32_t mExtentX;
    int32_t mExtentY;
    int32_t mColumn;
    int32_t mRow;
    Ogre::Vector3 mDirection;
    // Either 0 or 90 degrees. The save keeps this value, and a loaded bed is taken as turned when
    // it is not 0.
    double mRotation;
};

BedShape bedShape(const CreatureDefinition& def, bool turned)
{
    const float dx = static_cast<float>(def.getBedOrientX());
    const float dy = static_cast<float>(def.getBedOrientY());
    if (!turned)
        return {def.getBedDimX(), def.getBedDimY(), def.getBedPosX(), def.getBedPosY(), Ogre::Vector3(dx, dy, 0.0f), 0.0};
    // Turning swaps every pair. A 2 by 3 bed with its sleep place at column 1, row 3 becomes 3 by
    // 2 with column 3, row 1, and a direction of (0, 1) becomes (1, 0).
    return {def.getBedDimY(), def.getBedDimX(), def.getBedPosY(), def.getBedPosX(), Ogre::Vector3(dy, dx, 0.0f), 90.0};
}

//! The sleep position must lie inside the bed, or the sleeper's home would be a tile the
//! bed does not cover.
bool sleepPositionInsideBed(const BedShape& shape)
{
    // Positions count from 1: in a bed 2 wide, columns 1 and 2 pass while 0 and 3 are refused.
    return shape.mColumn >= 1 && shape.mColumn <= shape.mExtentX && shape.mRow >= 1 && shape.mRow <= shape.mExtentY;
}
}

TileData* RoomDormitoryTileData::cloneTileData() const
{
    RoomDormitoryTileData* data = new RoomDormitoryTileData();
    data->mHP = mHP;
    // Both copies name the same creature; the tile data does not own it.
    data->mCreature = mCreature;
    return data;
}

RoomDormitory::RoomDormitory(GameMap* gameMap) :
    Room(gameMap)
{
    setMeshName("Dormitory");
}

RoomDormitory::~RoomDormitory() = default;

TileData* RoomDormitory::createTileData(Tile* tile)
{
    (void)tile;
    // Every static_cast on this room's tile data relies on this type being created here.
    return new RoomDormitoryTileData();
}

std::vector<Tile*> RoomDormitory::getFreeBedTiles() const
{
    std::vector<Tile*> freeTiles;
    for (const auto& entry : mTileData)
    {
        const RoomDormitoryTileData* data = static_cast<const RoomDormitoryTileData*>(entry.second);
        // A tile with no HP left cannot take a bed, even when no creature holds it.
        if (data->mHP > 0.0 && data->mCreature == nullptr)
            freeTiles.push_back(entry.first);
    }
    return freeTiles;
}

// The corner is the tile with the lowest x and y: a 2 by 3 bed at (4, 7) needs x 4 to 5 and y 7 to
// 9. One tile off the map, outside the room or already taken refuses the whole bed. freeTiles
// should be fresh from getFreeBedTiles, as a bed made since then would go unnoticed.
bool RoomDormitory::checkBedFits(Tile* corner, int32_t extentX, int32_t extentY,
    const std::vector<Tile*>& freeTiles) const
{
    if (extentX < 1 || extentY < 1)
    {
        BD_LOG_ERR("wrong bed size x=" + Helper::toString(extentX) + ", y=" + Helper::toString(extentY));
        return false;
    }
    if (corner == nullptr || corner->getCoveringBuilding() != this)
        return false;

    for (int32_t i = 0; i < extentX; ++i)
    {
        for (int32_t j = 0; j < extentY; ++j)
        {
            Tile* tile = getGameMap()->getTile(corner->getX() + i, corner->getY() + j);
            if (tile == nullptr || std::find(freeTiles.begin(), freeTiles.end(), tile) == freeTiles.end())
                return false;
        }
    }
    return true;
}

// Proposes a corner tile and reserves nothing, so claimBedOnTile checks the place again. The
// result is random among the fitting tiles, or null when neither orientation fits.
Tile* RoomDormitory::findBedTileForCreature(Creature* creature) const
{
    if (creature == nullptr || creature->getDefinition() == nullptr)
        return nullptr;
    const CreatureDefinition& def = *creature->getDefinition();
    const int32_t d1 = def.getBedDimX();
    const int32_t d2 = def.getBedDimY();
    if (d1 <= 0 || d2 <= 0)
    {
        BD_LOG_ERR("creature=" + logText(creature->getName()) + " wrong bed size bedDim1=" + Helper::toString(d1)
            + ", bedDim2=" + Helper::toString(d2));
        return nullptr;
    }

    // Multiplied in 64 bits, as 50000 by 50000 is 2500000000 and exceeds an int32_t.
    const int64_t bedArea = static_cast<int64_t>(d1) * static_cast<int64_t>(d2);
    // The turned bed is tried only after the unturned one has failed on all free tiles.
    for (bool turned : {false, true})
    {
        const BedShape shape = bedShape(def, turned);
        std::vector<Tile*> freeTiles = getFreeBedTiles();
        // Returning at once is right even in the first pass, because turning a bed does not change
        // its area.
        if (static_cast<int64_t>(freeTiles.size()) < bedArea)
            return nullptr;

        // Uniform shuffle with the game's generator.
        std::vector<Tile*> candidates = freeTiles;
        // Walks from the last index down and swaps each element with one at or before it. For i =
        // 2 the partner is 0, 1 or 2; leaving out i itself would make some orders impossible.
        for (int32_t i = static_cast<int32_t>(candidates.size()) - 1; i > 0; --i)
            std::swap(candidates[static_cast<size_t>(i)], candidates[static_cast<size_t>(Random::uniformInt(0, i))]);

        for (Tile* tile : candidates)
        {
            if (checkBedFits(tile, shape.mExtentX, shape.mExtentY, freeTiles))
                return tile;
        }
    }
    return nullptr;
}

// Takes the corner of the new bed and returns its sleep tile, or null with nothing changed. The
// creature's home tile and former bed are left alone. On a move, releaseBed must run while the
// home tile is still the old one, and the new home is set after that.
Tile* RoomDormitory::claimBedOnTile(Tile* tile, Creature* creature)
{
    if (tile == nullptr || creature == nullptr || creature->getDefinition() == nullptr)
        return nullptr;
    const RoomDormitoryTileData* data = static_cast<const RoomDormitoryTileData*>(getTileData(tile));
    if (data == nullptr || data->mCreature != nullptr)
        return nullptr;

    const CreatureDefinition& def = *creature->getDefinition();
    const std::vector<Tile*> freeTiles = getFreeBedTiles();
    // Tries the orientations in the same order as findBedTileForCreature, so a corner proposed
    // there gets the same bed as long as the free tiles are unchanged.
    BedShape shape = bedShape(def, false);
    if (!checkBedFits(tile, shape.mExtentX, shape.mExtentY, freeTiles))
    {
        shape = bedShape(def, true);
        if (!checkBedFits(tile, shape.mExtentX, shape.mExtentY, freeTiles))
            return nullptr;
    }

    // Tested before createBed marks anything, so a class with a bad sleep position leaves no
    // half-made bed.
    if (!sleepPositionInsideBed(shape))
    {
        BD_LOG_ERR("creature=" + logText(creature->getName()) + " sleep position outside bed x="
            + Helper::toString(shape.mColumn)
            + ", y=" + Helper::toString(shape.mRow));
        return nullptr;
    }

    // The 1 comes off because columns and rows start at 1: corner (4, 7) with column 2, row 3
    // gives (5, 9).
    Tile* sleepTile = getGameMap()->getTile(tile->getX() + shape.mColumn - 1, tile->getY() + shape.mRow - 1);
    if (sleepTile == nullptr)
        return nullptr;

    createBed(sleepTile, tile->getX(), tile->getY(), shape.mExtentX, shape.mExtentY, shape.mRotation, creature,
        shape.mDirection);
    return sleepTile;
}

// Does not check the place itself: callers must have passed checkBedFits for this corner and
// extent, or tiles of another sleeper would be overwritten.
void RoomDormitory::createBed(Tile* sleepTile, int32_t cornerX, int32_t cornerY, int32_t extentX, int32_t extentY,
    double rotation, Creature* creature, const Ogre::Vector3& sleepDirection)
{
    DormitoryBed bed;
    bed.mCornerX = cornerX;
    bed.mCornerY = cornerY;
    bed.mRotation = rotation;
    bed.mCreature = creature;
    bed.mSleepTile = sleepTile;
    bed.mSleepDirection = sleepDirection;

    for (int32_t i = 0; i < extentX; ++i)
    {
        for (int32_t j = 0; j < extentY; ++j)
        {
            Tile* tile = getGameMap()->getTile(cornerX + i, cornerY + j);
            RoomDormitoryTileData* data = static_cast<RoomDormitoryTileData*>(getTileData(tile));
            if (data == nullptr)
            {
                BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
                continue;
            }
            data->mCreature = creature;
            bed.mTiles.push_back(tile);
        }
    }

    // Finds the middle of the bed, with tile centres on whole numbers. From corner 4, an extent of
    // 2 gives 4 + 1 - 0.5 = 4.5, between the tiles, and an extent of 1 gives 4.
    const float x = static_cast<float>(cornerX) + static_cast<float>(extentX) / 2.0f - 0.5f;
    const float y = static_cast<float>(cornerY) + static_cast<float>(extentY) / 2.0f - 0.5f;
    BuildingObject* obj = new BuildingObject(getGameMap(), *this, creature->getDefinition()->getBedMeshName(),
        sleepTile, x, y, 0.0f, static_cast<float>(rotation), false, 1.0f, std::string(), true);
    // Filed under the sleep tile, which is where releaseBed looks for it through the home tile.
    addBuildingObject(sleepTile, obj);
    obj->createMesh(EntityNotificationReason::gameMap);

    mBeds.push_back(bed);
}

// Frees the bed whose sleep tile is the creature's current home. Without a home it still clears
// the creature from the tiles, but returns false before touching objects or bed entries.
bool RoomDormitory::releaseBed(Creature* creature)
{
    if (creature == nullptr)
    {
        BD_LOG_ERR("c != nullptr");
        return false;
    }

    Tile* homeTile = creature->getHomeTile();

    // A creature that just claimed a new bed here gives up its old one: only the tiles of the
    // bed it sleeps in now (or, without a home, every tile naming it) become free.
    std::set<Tile*> keptTiles;
    if (homeTile != nullptr)
    {
        for (const DormitoryBed& bed : mBeds)
        {
            // After a move from bed A to a newly claimed bed B the home is still A's sleep tile,
            // so the tiles of B are kept and only those of A are cleared.
            if (bed.mCreature == creature && bed.mSleepTile != homeTile)
                keptTiles.insert(bed.mTiles.begin(), bed.mTiles.end());
        }
    }
    for (auto& entry : mTileData)
    {
        RoomDormitoryTileData* data = static_cast<RoomDormitoryTileData*>(entry.second);
        if (data->mCreature == creature && keptTiles.count(entry.first) == 0)
            data->mCreature = nullptr;
    }

    if (homeTile == nullptr)
    {
        BD_LOG_ERR("creatureName=" + logText(creature->getName()));
        return false;
    }

    // The local homeTile still holds the old place, which the object lookup and the erase below
    // need.
    creature->setHomeTile(nullptr);
    BuildingObject* obj = getBuildingObjectFromTile(homeTile);
    if (obj != nullptr)
        removeBuildingObject(obj);
    // Matched by sleep tile and not by creature, or the entry of a newly claimed bed would go as
    // well.
    mBeds.erase(std::remove_if(mBeds.begin(), mBeds.end(),
        [homeTile](const DormitoryBed& bed) { return bed.mSleepTile == homeTile; }), mBeds.end());
    return true;
}

Ogre::Vector3 RoomDormitory::getSleepDirection(Creature* creature) const
{
    for (const DormitoryBed& bed : mBeds)
    {
        if (bed.mCreature == creature)
            return bed.mSleepDirection;
    }
    // Reached only when the creature has no bed here; the fixed direction gives the caller
    // something usable.
    BD_LOG_ERR("room=" + logText(getName()) + ", creature="
        + (creature != nullptr ? logText(creature->getName()) : std::string("nullptr")));
    return Ogre::Vector3::UNIT_X;
}

bool RoomDormitory::removeCoveredTile(Tile* tile)
{
    if (tile == nullptr)
    {
        BD_LOG_ERR("t != nullptr");
        return false;
    }
    const RoomDormitoryTileData* data = static_cast<const RoomDormitoryTileData*>(getTileData(tile));
    if (data == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
        return false;
    }
    // Losing one tile costs the sleeper the whole bed. It is released before the base call, while
    // the tile data still names the creature.
    if (data->mCreature != nullptr)
        releaseBed(data->mCreature);
    return Room::removeCoveredTile(tile);
}

void RoomDormitory::absorbRoom(Room* room)
{
    if (room == nullptr)
        return;
    if (room->getType() != getType())
    {
        BD_LOG_ERR("Trying to merge incompatible rooms: " + logText(getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(getType()) + ", with " + logText(room->getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(room->getType()));
        return;
    }

    RoomDormitory* other = static_cast<RoomDormitory*>(room);
    // The entries move over and the other list is emptied, so no bed is listed in both rooms.
    mBeds.insert(mBeds.end(), other->mBeds.begin(), other->mBeds.end());
    other->mBeds.clear();
    Room::absorbRoom(room);
}

bool RoomDormitory::hasCarryEntitySpot(GameEntity* carried)
{
    if (carried == nullptr || carried->getObjectType() != GameEntityType::creature)
        return false;
    Creature* creature = static_cast<Creature*>(carried);
    // Creatures of another seat are refused, and so are those whose KO counter is 0 or more.
    if (creature->getSeat() != mSeat || creature->getKoTurnCounter() >= 0)
        return false;
    Tile* homeTile = creature->getHomeTile();
    return homeTile != nullptr && homeTile->getCoveringBuilding() == this;
}

Tile* RoomDormitory::askSpotForCarriedEntity(GameEntity* carried)
{
    if (carried == nullptr || carried->getObjectType() != GameEntityType::creature)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", entity="
            + (carried != nullptr ? logText(carried->getName()) : std::string("nullptr")));
        return nullptr;
    }
    // Only looks up the bed the creature already has. Unlike in the crypt nothing is reserved, so
    // a carry that is broken off leaves nothing to undo.
    for (const DormitoryBed& bed : mBeds)
    {
        if (bed.mCreature == carried)
            return bed.mSleepTile;
    }
    return nullptr;
}

void RoomDormitory::notifyCarryingStateChanged(Creature* carrier, GameEntity* carried)
{
    (void)carrier;
    if (carried == nullptr)
        return;
    if (carried->getObjectType() != GameEntityType::creature)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", entity=" + logText(carried->getName()));
        return;
    }

    Creature* creature = static_cast<Creature*>(carried);
    Tile* tile = creature->getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature->getName()) + ", position="
            + Helper::toString(creature->getPosition()));
        return;
    }
    // Put down anywhere but on its own sleep tile, the creature is left as it is.
    if (tile != creature->getHomeTile())
        return;

    creature->resetKoTurns();
    creature->goToSleep();
}

void RoomDormitory::creatureDropped(Creature* creature)
{
    pushSleepThenFindHome(*creature);
}

void RoomDormitory::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    // Beds do not stand on spots; a dormitory puts nothing on them.
    (void)place;
    (void)tile;
}

void RoomDormitory::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    // The count comes first so that the reader knows when to stop. A turned bed of a creature Bob
    // at (4, 7) is written as Bob, 4, 7 and 90 with tabs between; size and sleep place are left
    // out and derived again from the class on load.
    os << mBeds.size() << "\n";
    for (const DormitoryBed& bed : mBeds)
    {
        os << (bed.mCreature != nullptr ? bed.mCreature->getName() : std::string()) << "\t" << bed.mCornerX << "\t"
           << bed.mCornerY << "\t" << bed.mRotation << "\n";
    }
}

bool RoomDormitory::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;

    uint32_t nbBeds = 0;
    if (!(is >> nbBeds))
    {
        BD_LOG_ERR("is >> nbBeds");
        return false;
    }
    // Each bed covers at least one tile of the room.
    if (nbBeds > mTileData.size())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", nbBeds=" + Helper::toString(nbBeds));
        return false;
    }
    for (uint32_t i = 0; i < nbBeds; ++i)
    {
        PendingBed bed;
        if (!(is >> bed.mCreatureName >> bed.mCornerX >> bed.mCornerY >> bed.mRotation))
        {
            BD_LOG_ERR("is >> creatureName >> cornerX >> cornerY >> rotation");
            return false;
        }
        // Only the raw values are kept, since turning the name into a creature is left to
        // restoreSeatsVision.
        mPendingBeds.push_back(bed);
    }
    return true;
}

void RoomDormitory::restoreSeatsVision()
{
    Room::restoreSeatsVision();

    for (const PendingBed& pending : mPendingBeds)
    {
        Creature* creature = getGameMap()->getCreature(pending.mCreatureName);
        if (creature == nullptr || creature->getDefinition() == nullptr)
        {
            BD_LOG_ERR("creatureName=" + logText(pending.mCreatureName));
            continue;
        }

        // The level or the class may have changed since the bed was written: link only a bed
        // that still lies on free tiles of this room and holds its sleep tile. The corner is
        // the file's and the sleep place the class's, either of any size: the bed is checked
        // on the map before the sleep tile is reckoned from them.
        const BedShape shape = bedShape(*creature->getDefinition(), pending.mRotation != 0.0);
        Tile* corner = getGameMap()->getTile(pending.mCornerX, pending.mCornerY);
        // The free tiles are fetched anew for each bed because createBed has marked those of the
        // beds before it; of two saved beds that overlap, only the first is restored.
        if (!sleepPositionInsideBed(shape) || !checkBedFits(corner, shape.mExtentX, shape.mExtentY, getFreeBedTiles()))
        {
            BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(pending.mCreatureName)
                + ", bed does not fit at x="
                + Helper::toString(pending.mCornerX) + ", y=" + Helper::toString(pending.mCornerY));
            continue;
        }
        const int32_t sleepX = pending.mCornerX + shape.mColumn - 1;
        const int32_t sleepY = pending.mCornerY + shape.mRow - 1;
        Tile* sleepTile = getGameMap()->getTile(sleepX, sleepY);
        if (sleepTile == nullptr)
        {
            BD_LOG_ERR("creature=" + logText(pending.mCreatureName) + ", tile x=" + Helper::toString(sleepX) + ", y="
                + Helper::toString(sleepY));
            continue;
        }

        createBed(sleepTile, pending.mCornerX, pending.mCornerY, shape.mExtentX, shape.mExtentY, pending.mRotation,
            creature, shape.mDirection);
        // createBed leaves the home tile alone, and without it releaseBed could not find this bed
        // later.
        creature->setHomeTile(sleepTile);
    }
    // Beds that could not be restored are dropped too, so a second call creates nothing twice.
    mPendingBeds.clear();
}

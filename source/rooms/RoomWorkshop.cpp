/*
 * Turns the work of creatures into trap kits laid on the workshop floor. Each central machine
 * gives one work spot, which waits in mUnusedSpots until a creature takes it and is then kept in
 * mCreaturesSpots. useRoom adds points to mWorkshopPoints, and doUpkeep spends them: it picks a
 * trap type when none is set, waits for enough points, lays one kit and clears the type again. The
 * flag in the tile data keeps kits off the tiles where a central machine stands.
 */
#include "rooms/RoomWorkshop.h"

#include "entities/BuildingObject.h"
#include "entities/CraftedTrap.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomParams.h"
#include "rooms/RoomWorkSpots.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"
#include "traps/TrapType.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>

namespace
{
//! Where a creature stands to work: beside the machine, toward +x.
constexpr float WORK_OFFSET_X = 0.7f;
constexpr float WORK_OFFSET_Y = 0.0f;

class RoomWorkshopFactory : public ParamPricedRoomFactory<RoomWorkshop>
{
public:
    RoomWorkshopFactory() : ParamPricedRoomFactory(RoomType::workshop, TileVisual::workshopRoom,
        "Workshop", "Workshop room", "WorkshopCostPerTile")
    {
    }
};

RoomFactoryRegistration<RoomWorkshopFactory> registration;

//! CRITICAL lines of the shared work-spot steps, under this kind\'s log module.
void logCritical(const std::string& text)
{
    BD_LOG_ERR(text);
}
}

// A field added to RoomWorkshopTileData must be copied here by hand, or the clone keeps the
// constructor's value.
TileData* RoomWorkshopTileData::cloneTileData() const
{
    RoomWorkshopTileData* data = new RoomWorkshopTileData();
    data->mHP = mHP;
    data->mCanHaveCraftedTrap = mCanHaveCraftedTrap;
    return data;
}

RoomWorkshop::RoomWorkshop(GameMap* gameMap) :
    Room(gameMap),
    mWorkshopPoints(0),
    mTrapType(TrapType::nullTrapType)
{
    setMeshName("Workshop");
}

RoomWorkshop::~RoomWorkshop() = default;

// Gives the tiles of this room the derived type, which the static casts of tile data in the other
// methods rely on.
TileData* RoomWorkshop::createTileData(Tile* tile)
{
    (void)tile;
    return new RoomWorkshopTileData();
}

// Kits of whatever trap type count, since they all take up floor.
uint32_t RoomWorkshop::countCraftedTraps() const
{
    uint32_t nbKits = 0;
    for (Tile* tile : mCoveredTiles)
        nbKits += tile->numEntitiesByType(GameEntityType::craftedTrap);
    return nbKits;
}

BuildingObject* RoomWorkshop::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    switch (place)
    {
        case ActiveSpotPlace::central:
        {
            // Bars the tile to kits; doUpkeep skips it until removeSpotObject sets the flag back.
            RoomWorkshopTileData* data = static_cast<RoomWorkshopTileData*>(getTileData(tile));
            if (data != nullptr)
                data->mCanHaveCraftedTrap = false;
            mUnusedSpots.push_back(tile);
            // Draws 0 and 1 give the first machine, 2 and 3 the second; the second is the one
            // created with "Loop".
            const bool firstMachine = Random::uniformInt(0, 3) < 2;
            // The machine stands 0.2 off the tile's position in y: on tile (5, 7) it is at (5,
            // 7.2).
            return new BuildingObject(getGameMap(), *this, firstMachine ? "WorkshopMachine1" : "WorkshopMachine2", tile,
                static_cast<float>(tile->getX()), static_cast<float>(tile->getY()) + 0.2f, 0.0f, 30.0f, false, 1.0f,
                firstMachine ? std::string() : std::string("Loop"), true);
        }
        // The wall objects are furniture without a work spot: they add nothing to mUnusedSpots and
        // leave the tile's kit flag alone.
        case ActiveSpotPlace::wallPlusY:
            return new BuildingObject(getGameMap(), *this, "Grindstone", tile, 180.0f, false, 1.0f, std::string(), true);
        case ActiveSpotPlace::wallMinusY:
            return new BuildingObject(getGameMap(), *this, "Anvil", tile, 0.0f, false, 1.0f, std::string(), true);
        case ActiveSpotPlace::wallMinusX:
            return new BuildingObject(getGameMap(), *this, "Chimney", tile, 90.0f, false, 1.0f, std::string(), true);
        case ActiveSpotPlace::wallPlusX:
            return new BuildingObject(getGameMap(), *this, "Chimney", tile, 270.0f, false, 1.0f, std::string(), true);
        default:
            return nullptr;
    }
}

// Reverses what createSpotObject did for a central place; a wall place needs no more than the base
// step.
void RoomWorkshop::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    Room::removeSpotObject(place, tile);
    if (place != ActiveSpotPlace::central)
        return;

    RoomWorkshopTileData* data = static_cast<RoomWorkshopTileData*>(getTileData(tile));
    if (data != nullptr)
        data->mCanHaveCraftedTrap = true;

    // Both containers are passed because the spot may be free or held by a creature at this
    // moment.
    RoomWorkSpots::dropSpot(*this, tile, mCreaturesSpots, mUnusedSpots, true, logCritical);
}

// Admits a creature when there is a trap type to work on, room for more kits and a free spot.
// addCreatureUsingRoom doesn't repeat the first two checks.
bool RoomWorkshop::canAcceptCreature(Creature* creature)
{
    (void)creature;
    if (mTrapType == TrapType::nullTrapType)
        return false;
    // Equality already refuses a newcomer here, while doUpkeep sends a worker away only when the
    // kits exceed this figure.
    if (countCraftedTraps() >= RoomWorkSpots::placesLeft(mNumActiveSpots, mCreaturesSpots.size()))
        return false;
    return !mUnusedSpots.empty();
}

bool RoomWorkshop::addCreatureUsingRoom(Creature* creature)
{
    if (!Room::addCreatureUsingRoom(creature))
        return false;

    // The base class has registered the creature by now, so a failed assignment must undo that, or
    // the room would keep a user without a spot. The undo calls the base version because there is
    // no spot to release.
    if (!RoomWorkSpots::assignSpot(*this, *creature, mUnusedSpots, mCreaturesSpots, WORK_OFFSET_X, WORK_OFFSET_Y,
            logCritical))
    {
        // Only a kind that admits without a free spot gets here.
        Room::removeCreatureUsingRoom(creature);
        return false;
    }
    return true;
}

// Frees the spot after the base class has let the creature go, so that another creature can be
// given it.
void RoomWorkshop::removeCreatureUsingRoom(Creature* creature)
{
    Room::removeCreatureUsingRoom(creature);
    RoomWorkSpots::releaseSpot(*this, creature, mUnusedSpots, mCreaturesSpots, logCritical);
}

bool RoomWorkshop::useRoom(Creature* creature, bool forced)
{
    (void)forced;
    auto it = mCreaturesSpots.find(creature);
    // A creature must have got its spot through addCreatureUsingRoom before it can work here.
    if (it == mCreaturesSpots.end() || it->second == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature->getName()));
        return false;
    }
    Tile* spot = it->second;

    // Filled in by reachWorkTile and used only after that call has returned true; until then this
    // turn earns no points and costs nothing.
    BuildingObject* machine = nullptr;
    if (!RoomWorkSpots::reachWorkTile(*this, *creature, *spot, WORK_OFFSET_X, WORK_OFFSET_Y, machine, logCritical))
        return false;

    const Ogre::Vector3& objectPos = machine->getPosition();
    const Ogre::Vector3& creaturePos = creature->getPosition();
    // The last two values are the offset from creature to machine, shifted by -1 in x and +1 in y.
    // With the machine at (5, 7.2) and the creature at (5.7, 7) they are -1.7 and 1.2.
    RoomWorkSpots::playWorkAnimations(*creature, *machine, objectPos.x - creaturePos.x - 1.0f,
        objectPos.y - creaturePos.y + 1.0f);

    const double efficiency = RoomWorkSpots::workEfficiency(*this, *creature, logCritical);
    // Points are whole numbers, so a fraction of the product is lost with each work and isn't
    // carried over to the next.
    const int32_t gained = RoomWorkSpots::truncateToInt32(RoomParams::getDouble("WorkshopPointsPerWork") * efficiency);
    // The sum is formed in double, which holds every int32_t exactly, so the addition itself can't
    // overflow before the conversion back.
    mWorkshopPoints = RoomWorkSpots::truncateToInt32(static_cast<double>(mWorkshopPoints) + static_cast<double>(gained));
    RoomWorkSpots::applyWorkCosts(*creature, RoomParams::getDouble("WorkshopWakefulnessPerWork"),
        RoomParams::getUInt32("WorkshopCooldownWorkMin"), RoomParams::getUInt32("WorkshopCooldownWorkMax"));
    return false;
}

// Adds up the kits that reachable traps lack, takes off the seat's kits already on the map and
// draws one of the types still short. mTrapType stays as it was when nothing is needed.
void RoomWorkshop::chooseTrapType()
{
    GameMap* gameMap = getGameMap();
    // The reachability query takes a worker of the seat, so without one no type can be chosen. It
    // also starts from the first covered tile, so there must be one.
    Creature* worker = gameMap->getWorkerOfSeat(mSeat);
    if (worker == nullptr || mCoveredTiles.empty())
        return;

    // Kits still needed per trap type, by increasing type.
    std::map<uint32_t, int64_t> needed;
    for (Building* building : gameMap->getReachableBuildingsPerSeat(mSeat, mCoveredTiles.front(), worker))
    {
        if (building->getObjectType() != GameEntityType::trap)
            continue;
        Trap* trap = static_cast<Trap*>(building);
        const uint32_t nbNeeded = trap->getNbNeededCraftedTrap();
        // Types without a need get no entry, so the kit loop below passes over them. Two traps
        // lacking 2 and 1 kits of the same type give 3.
        if (nbNeeded > 0)
            needed[static_cast<uint32_t>(trap->getType())] += nbNeeded;
    }

    for (RenderedMovableEntity* entity : gameMap->getRenderedMovableEntities())
    {
        if (entity->getObjectType() != GameEntityType::craftedTrap || entity->getSeat() != mSeat
            || !entity->getIsOnMap())
        {
            continue;
        }
        // Each kit lowers the need of its own type by one: a need of 3 with one kit on the map
        // leaves 2. More kits than needed make the count negative, hence the signed value.
        auto it = needed.find(static_cast<uint32_t>(static_cast<CraftedTrap*>(entity)->getTrapType()));
        if (it != needed.end())
            --it->second;
    }

    std::vector<uint32_t> candidates;
    for (const auto& entry : needed)
    {
        if (entry.second > 0)
            candidates.push_back(entry.first);
    }
    // Also keeps size() - 1 below from wrapping round on an empty list.
    if (candidates.empty())
        return;

    // The draw is among types, not kits: a type lacking five kits has one entry, just like a type
    // lacking one.
    const uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(candidates.size()) - 1);
    mTrapType = static_cast<TrapType>(candidates[index]);
}

void RoomWorkshop::doUpkeep()
{
    // The base upkeep runs first, and the covered tiles are counted after it, so an emptied room
    // stops here.
    Room::doUpkeep();
    if (numCoveredTiles() == 0)
        return;

    if (mTrapType == TrapType::nullTrapType)
        chooseTrapType();

    if (mTrapType == TrapType::nullTrapType)
    {
        // The workers are copied out first because clearing an action queue may make a creature
        // leave the room, which would change mCreaturesSpots during the loop.
        std::vector<Creature*> workers;
        for (const auto& entry : mCreaturesSpots)
            workers.push_back(entry.first);
        for (Creature* worker : workers)
            worker->clearActionQueue();
        return;
    }

    // With too many kits on the floor, one worker per upkeep, the first in name order, has its
    // actions cleared; crafting still goes on below. With nobody at work nothing is crafted.
    if (countCraftedTraps() > RoomWorkSpots::placesLeft(mNumActiveSpots, mCreaturesSpots.size()))
    {
        if (mCreaturesSpots.empty())
            return;
        Creature* worker = mCreaturesSpots.begin()->first;
        worker->clearActionQueue();
    }

    const int32_t needed = TrapManager::getNeededWorkshopPointsPerTrap(mTrapType);
    if (mWorkshopPoints < needed)
        return;

    // Lays the kit on the first suitable tile in the order of mTileData and then returns, so one
    // upkeep makes at most one kit.
    for (const auto& entry : mTileData)
    {
        Tile* tile = entry.first;
        const RoomWorkshopTileData* data = static_cast<const RoomWorkshopTileData*>(entry.second);
        // Only tiles the room still covers: a kit belongs on the workshop's floor.
        if (!data->mCanHaveCraftedTrap || tile->getCoveringBuilding() != this
            || tile->numEntitiesByType(GameEntityType::craftedTrap) > 0)
        {
            continue;
        }
        CraftedTrap* kit = new CraftedTrap(getGameMap(), getName(), mTrapType);
        // The seat is set before the kit joins the map; chooseTrapType counts kits by their seat.
        kit->setSeat(mSeat);
        kit->addToGameMap();
        kit->createMesh(EntityNotificationReason::gameMap);
        kit->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f));
        // Surplus points stay for the next kit: 130 points with 100 needed leave 30.
        mWorkshopPoints -= needed;
        // Makes the next upkeep choose anew, with this kit counted among those on the map.
        mTrapType = TrapType::nullTrapType;
        return;
    }
    // Reached when the points suffice but no tile is free. Points and type are kept, so the next
    // upkeep tries again.
    BD_LOG_ERR("room=" + logText(getName()));
}

void RoomWorkshop::absorbRoom(Room* room)
{
    if (room == nullptr || !RoomWorkSpots::canAbsorb(*this, *room, logCritical))
        return;

    Room::absorbRoom(room);
    // The cast is unchecked, so canAbsorb must have accepted the room before this point.
    RoomWorkshop* other = static_cast<RoomWorkshop*>(room);
    RoomWorkSpots::takeOverSpots(*this, *other, mUnusedSpots, other->mUnusedSpots, other->mCreaturesSpots,
        logCritical);
}

// importFromStream reads the values back in this same order, so the two must change together.
void RoomWorkshop::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    os << mWorkshopPoints << "\t" << static_cast<uint32_t>(mTrapType) << "\n";
}

bool RoomWorkshop::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;
    // Read as a plain number and range-checked before the cast, so mTrapType keeps its old value
    // when the import fails.
    uint32_t trapType = 0;
    if (!(is >> mWorkshopPoints >> trapType))
    {
        BD_LOG_ERR("is >> mWorkshopPoints >> mTrapType");
        return false;
    }
    if (trapType >= NB_TRAP_TYPES)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", trapType=" + std::to_string(trapType));
        return false;
    }
    mTrapType = static_cast<TrapType>(trapType);
    return true;
}

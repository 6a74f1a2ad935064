// The registry of creatures, rooms, traps and spells, their look-ups, the treasury operations
// and the console's creature commands.
#include "gamemap/GameMap.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionType.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/MapLight.h"
#include "entities/MovableGameEntity.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "spells/Spell.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>

namespace
{
// Gives log calls a printable seat id, with "null" for an entity that has no seat, so the add
// methods can log seatless entities without dereferencing a null pointer.
std::string seatIdText(const Seat* seat)
{
    return seat == nullptr ? std::string("null") : Helper::toString(seat->getId());
}

// Looks through the whole action list, not just one current action, so a queued action of a listed
// type counts as much as a running one. A creature without actions gives false.
bool hasAction(const Creature* creature, std::initializer_list<CreatureActionType> types)
{
    for (const auto& action : creature->getActions())
    {
        if (std::find(types.begin(), types.end(), action->getType()) != types.end())
            return true;
    }
    return false;
}

//! Whether every action of the creature is a walk (or it has none).
bool isIdle(const Creature* creature)
{
    for (const auto& action : creature->getActions())
    {
        if (action->getType() != CreatureActionType::walkToTile)
            return false;
    }
    return true;
}

//! The creature of the first non-empty class, highest level first, earlier on equal levels.
Creature* pickFromClasses(const std::vector<Creature*>& candidates, uint32_t nbClasses,
    uint32_t (*classOf)(const Creature*))
{
    // One slot per class, indexed by the result of classOf, which must therefore stay below
    // nbClasses. A slot stays null when no candidate falls into that class.
    std::vector<Creature*> best(nbClasses, nullptr);
    for (Creature* creature : candidates)
    {
        uint32_t cls = classOf(creature);
        // The strict comparison keeps the earlier creature on a tie: with levels 3, 5, 5 in one
        // class, the second creature is kept and the third does not replace it.
        if (best[cls] == nullptr || creature->getLevel() > best[cls]->getLevel())
            best[cls] = creature;
    }
    // Class order beats level: a level 1 creature in class 0 is returned before a level 9 creature
    // in class 1. An empty candidate list ends in nullptr.
    for (Creature* creature : best)
    {
        if (creature != nullptr)
            return creature;
    }
    return nullptr;
}
} // namespace

// ---- Registry ----------------------------------------------------------------------------

void GameMap::addCreature(Creature* creature)
{
    BD_LOG_INF(serverStr() + "Adding Creature " + logText(creature->getName()) + ", seatId="
        + seatIdText(creature->getSeat()));
    mCreatures.add(creature);
}

// The creature must not be null, since its name is read for the log before the registry is asked.
// A creature that is not registered leads to an error in the log, but the caller is not told.
void GameMap::removeCreature(Creature* creature)
{
    BD_LOG_INF(serverStr() + "Removing Creature " + logText(creature->getName()));
    if (!mCreatures.remove(creature))
        BD_LOG_ERR("creature name=" + logText(creature->getName()));
}

void GameMap::addRoom(Room* room)
{
    BD_LOG_INF(serverStr() + "Adding room " + logText(room->getName()) + ", nbTiles="
        + Helper::toString(room->numCoveredTiles()) + ", seatId=" + seatIdText(room->getSeat()));
    // Writes one further log line per covered tile, so adding a room of 20 tiles produces 21
    // lines.
    for (Tile* tile : room->getCoveredTiles())
        BD_LOG_INF(serverStr() + "Adding room " + logText(room->getName()) + ", tile=" + Tile::displayAsString(tile));
    mRooms.add(room);
}

void GameMap::removeRoom(Room* room)
{
    BD_LOG_INF(serverStr() + "Removing room " + logText(room->getName()));
    if (!mRooms.remove(room))
        BD_LOG_ERR("Room name=" + logText(room->getName()));
}

void GameMap::addTrap(Trap* trap)
{
    BD_LOG_INF(serverStr() + "Adding trap " + logText(trap->getName()) + ", nbTiles="
        + Helper::toString(trap->numCoveredTiles()) + ", seatId=" + seatIdText(trap->getSeat()));
    mTraps.add(trap);
}

void GameMap::removeTrap(Trap* trap)
{
    BD_LOG_INF(serverStr() + "Removing trap " + logText(trap->getName()));
    if (!mTraps.remove(trap))
        BD_LOG_ERR("Trap name=" + logText(trap->getName()));
}

void GameMap::addSpell(Spell* spell)
{
    BD_LOG_INF(serverStr() + "Adding spell " + logText(spell->getName()) + ",MeshName="
        + logText(spell->getMeshName()));
    mSpells.add(spell);
}

void GameMap::removeSpell(Spell* spell)
{
    BD_LOG_INF(serverStr() + "Removing spell " + logText(spell->getName()) + ",MeshName="
        + logText(spell->getMeshName()));
    if (!mSpells.remove(spell))
        BD_LOG_ERR("spell name=" + logText(spell->getName()));
}

void GameMap::removeAllRooms()
{
    removeAndQueueAll(mRooms, true);
}

// The caller decides whether the meshes go too; the matching methods for rooms, creatures and
// spells always pass true.
void GameMap::removeAllTraps(bool destroyMesh)
{
    removeAndQueueAll(mTraps, destroyMesh);
}

void GameMap::removeAllCreatures()
{
    removeAndQueueAll(mCreatures, true);
}

void GameMap::removeAllSpells()
{
    removeAndQueueAll(mSpells, true);
}

// ---- Unique names ------------------------------------------------------------------------

std::string GameMap::nextUniqueNameCreature(const std::string& className)
{
    // The counter is raised before use, is shared by all class names and is never reset here. With
    // the counter at 4 and class "Kobold", "Kobold5" is tried first, then "Kobold6" if a creature
    // already has that name. The look-up is needed because names can also come from elsewhere than
    // this counter.
    std::string name;
    do
    {
        ++mUniqueNumberCreature;
        name = className + Helper::toString(mUniqueNumberCreature);
    } while (getCreature(name) != nullptr);
    return name;
}

std::string GameMap::nextUniqueNameRoom(RoomType type)
{
    std::string name;
    do
    {
        ++mUniqueNumberRoom;
        // The underscore separates type name and number, and the result is checked against rooms
        // only, through getBuilding.
        name = RoomManager::getRoomNameFromRoomType(type) + "_" + Helper::toString(mUniqueNumberRoom);
    } while (getBuilding(name) != nullptr);
    return name;
}

std::string GameMap::nextUniqueNameTrap(TrapType type)
{
    std::string name;
    do
    {
        ++mUniqueNumberTrap;
        name = TrapManager::getTrapNameFromTrapType(type) + "_" + Helper::toString(mUniqueNumberTrap);
    } while (getTrap(name) != nullptr);
    return name;
}

// ---- Look-ups ----------------------------------------------------------------------------

Creature* GameMap::getCreature(const std::string& name) const
{
    return mCreatures.find(name);
}

Room* GameMap::getBuilding(const std::string& name) const
{
    return mRooms.find(name);
}

Trap* GameMap::getTrap(const std::string& name) const
{
    return mTraps.find(name);
}

Spell* GameMap::getSpell(const std::string& name) const
{
    return mSpells.find(name);
}

// The caller passes a plain GameEntity, so its kind is not known here and each of the seven
// registries is told of the change. A registry added to the class and searched by name needs a
// line here and in getNumNamesCompared.
void GameMap::entityRenamed(const GameEntity& entity, const std::string& oldName)
{
    mCreatures.renamed(&entity, oldName);
    mRooms.renamed(&entity, oldName);
    mTraps.renamed(&entity, oldName);
    mSpells.renamed(&entity, oldName);
    mMapLights.renamed(&entity, oldName);
    mRenderedMovableEntities.renamed(&entity, oldName);
    mAnimatedObjects.renamed(&entity, oldName);
}

// Adds up the comparison counters of the same seven registries that entityRenamed notifies, which
// gives one figure for the cost of name look-ups.
uint64_t GameMap::getNumNamesCompared() const
{
    return mCreatures.namesCompared() + mRooms.namesCompared() + mTraps.namesCompared() + mSpells.namesCompared()
        + mMapLights.namesCompared() + mRenderedMovableEntities.namesCompared() + mAnimatedObjects.namesCompared();
}

// Returns a separate list in registry order, holding living creatures only. A null seat is not
// rejected: it selects the living creatures that have no seat.
std::vector<Creature*> GameMap::getCreaturesBySeat(const Seat* seat) const
{
    std::vector<Creature*> result;
    for (Creature* creature : mCreatures)
    {
        if (creature->isAlive() && creature->getSeat() == seat)
            result.push_back(creature);
    }
    return result;
}

std::vector<Creature*> GameMap::getCreaturesByAlliedSeat(const Seat* seat) const
{
    std::vector<Creature*> result;
    if (seat == nullptr)
        return result;
    for (Creature* creature : mCreatures)
    {
        // Seatless creatures are filtered out first, so isAlliedSeat is never handed a null seat.
        if (creature->isAlive() && creature->getSeat() != nullptr && seat->isAlliedSeat(creature->getSeat()))
            result.push_back(creature);
    }
    return result;
}

// Takes the first match in registry order, whatever its level or current actions. Unlike
// getCreaturesBySeat, it does not test whether the creature is alive.
Creature* GameMap::getWorkerOfSeat(const Seat* seat) const
{
    for (Creature* creature : mCreatures)
    {
        if (creature->getSeat() == seat && creature->getDefinition() != nullptr && creature->getDefinition()->isWorker())
            return creature;
    }
    return nullptr;
}

// Collects the living workers of the seat that may be picked up, then lets pickFromClasses choose
// by what they are doing: idle ones first, then fighting or fleeing, claiming, digging, and the
// rest.
Creature* GameMap::getWorkerToPickupBySeat(Seat* seat)
{
    std::vector<Creature*> candidates;
    for (Creature* creature : getCreaturesBySeat(seat))
    {
        if (creature->getDefinition() == nullptr || !creature->getDefinition()->isWorker())
            continue;
        // Imprisoned workers are ruled out before tryPickup is called. The call is made for every
        // remaining worker, not just for the one finally returned.
        if (creature->getSeatPrison() != nullptr || !creature->tryPickup(seat))
            continue;
        candidates.push_back(creature);
    }
    // The tests run in order, so a worker with both claiming and digging actions lands in class 2.
    // The count of 5 must stay one above the highest class returned, and the lambda must capture
    // nothing in order to convert to the function pointer.
    return pickFromClasses(candidates, 5, [](const Creature* creature) -> uint32_t {
        if (isIdle(creature))
            return 0;
        if (hasAction(creature, {CreatureActionType::fight, CreatureActionType::flee}))
            return 1;
        if (hasAction(creature, {CreatureActionType::searchGroundTileToClaim, CreatureActionType::claimGroundTile}))
            return 2;
        if (hasAction(creature, {CreatureActionType::searchTileToDig, CreatureActionType::digTile}))
            return 3;
        return 4;
    });
}

Creature* GameMap::getFighterToPickupBySeat(Seat* seat)
{
    std::vector<Creature*> candidates;
    for (Creature* creature : getCreaturesBySeat(seat))
    {
        if (creature->getDefinition() == nullptr || creature->getDefinition()->isWorker())
            continue;
        if (!creature->tryPickup(seat))
            continue;
        candidates.push_back(creature);
    }
    // Fighters are ranked differently from workers: fleeing ones come first, then idle ones, then
    // those seeking a job, using a room or seeking food, and last the others, such as those in a
    // fight.
    return pickFromClasses(candidates, 4, [](const Creature* creature) -> uint32_t {
        if (hasAction(creature, {CreatureActionType::flee}))
            return 0;
        if (isIdle(creature))
            return 1;
        if (hasAction(creature,
                {CreatureActionType::searchJob, CreatureActionType::useRoom, CreatureActionType::searchFood}))
            return 2;
        return 3;
    });
}

std::vector<Room*> GameMap::getRoomsByType(RoomType type) const
{
    std::vector<Room*> result;
    for (Room* room : mRooms)
    {
        // Rooms with no hit points left remain in the registry but are not reported.
        if (room->getType() == type && room->getHP(nullptr) > 0.0)
            result.push_back(room);
    }
    return result;
}

std::vector<Room*> GameMap::getRoomsByTypeAndSeat(RoomType type, const Seat* seat) const
{
    std::vector<Room*> result;
    for (Room* room : mRooms)
    {
        if (room->getType() == type && room->getSeat() == seat && room->getHP(nullptr) > 0.0)
            result.push_back(room);
    }
    return result;
}

// Counts through the list look-up, so rooms without hit points are left out here as well.
uint32_t GameMap::numRoomsByTypeAndSeat(RoomType type, const Seat* seat) const
{
    return static_cast<uint32_t>(getRoomsByTypeAndSeat(type, seat).size());
}

std::vector<Spell*> GameMap::getSpellsBySeatAndType(const Seat* seat, SpellType type) const
{
    std::vector<Spell*> result;
    for (Spell* spell : mSpells)
    {
        if (spell->getSeat() == seat && spell->getSpellType() == type)
            result.push_back(spell);
    }
    return result;
}

// An empty list is returned when the creature or target is null, or when the creature is not on a
// tile. Otherwise the search runs from its current tile on behalf of its own seat.
std::list<Tile*> GameMap::pathFromEntity(const Creature* creature, Tile* tileTo, bool throughDiggableTiles)
{
    if (creature == nullptr)
        return std::list<Tile*>();
    Tile* tileFrom = creature->getPositionTile();
    if (tileFrom == nullptr || tileTo == nullptr)
        return std::list<Tile*>();
    return path(tileFrom->getX(), tileFrom->getY(), tileTo->getX(), tileTo->getY(), creature, creature->getSeat(),
        throughDiggableTiles);
}

std::vector<Building*> GameMap::getReachableBuildingsPerSeat(const Seat* seat, Tile* startTile,
    const PathMover* mover) const
{
    // Rooms and traps of the seat that still have hit points go into one list, rooms first, which
    // getReachableBuildings then narrows down from the start tile for the given mover.
    std::vector<Building*> candidates;
    for (Room* room : mRooms)
    {
        if (room->getSeat() == seat && room->getHP(nullptr) > 0.0)
            candidates.push_back(room);
    }
    for (Trap* trap : mTraps)
    {
        if (trap->getSeat() == seat && trap->getHP(nullptr) > 0.0)
            candidates.push_back(trap);
    }
    return getReachableBuildings(candidates, startTile, mover);
}

// ---- Treasury ------------------------------------------------------------------------------

int32_t GameMap::addGoldToSeat(int32_t gold, int32_t seatId)
{
    Seat* seat = getSeatById(seatId);
    if (seat == nullptr)
        return gold;
    for (Room* room : mRooms)
    {
        if (gold <= 0)
            break;
        // A room without tiles is skipped because the deposit below needs its tile 0.
        if (room->getSeat() != seat || room->numCoveredTiles() == 0)
            continue;
        // Each room lowers the remainder by what it reports as stored: with 500 gold and rooms
        // that take 300 and 150, 50 is returned.
        gold -= room->depositGold(gold, room->getCoveredTile(0));
    }
    return gold;
}

bool GameMap::withdrawFromTreasuries(int32_t gold, Seat* seat)
{
    if (seat == nullptr || seat->getGold() < gold)
        return false;
    // The seat's count comes from the last turn: the rooms may hold less by now. Nothing is
    // taken unless they still hold the whole price, so a purchase is never left unpaid.
    int64_t available = 0;
    // The sum is 64 bits wide so that many full rooms cannot overflow it, and it leaves the rooms
    // untouched.
    for (Room* room : mRooms)
    {
        if (room->getSeat() == seat)
            available += room->getTotalGold();
    }
    if (available < gold)
        return false;
    for (Room* room : mRooms)
    {
        if (gold <= 0)
            break;
        if (room->getSeat() != seat)
            continue;
        // The price is collected room by room: for 700 gold with 500 in the first room and 400 in
        // the second, the first gives 500 and the second the missing 200.
        gold -= room->withdrawGold(gold);
    }
    return true;
}

// ---- Console -------------------------------------------------------------------------------

void GameMap::consoleSetCreatureDestination(const std::string& creatureName, int32_t x, int32_t y)
{
    Creature* creature = getCreature(creatureName);
    // Coordinates count from 0, so on a map 40 tiles wide the last valid x is 39. Unknown names
    // and positions off the map are ignored without a message.
    if (creature == nullptr || x < 0 || y < 0 || x >= getMapSizeX() || y >= getMapSizeY())
        return;
    Tile* tile = getTile(x, y);
    if (tile == nullptr || creature->getPositionTile() == nullptr)
        return;
    // The old actions are cleared before the new destination is set; the other way round, the
    // clearing would also drop any action queued for the new walk.
    creature->clearActionQueue();
    creature->setDestination(tile);
}

void GameMap::consoleSetCreatureLevel(const std::string& creatureName, int32_t level)
{
    Creature* creature = getCreature(creatureName);
    if (creature == nullptr)
        return;
    // The clamp must come before the cast: -1 cast directly would become 4294967295, whereas here
    // it becomes 0. No upper limit is applied at this point.
    creature->setLevel(static_cast<uint32_t>(std::max(level, 0)));
}

void GameMap::consoleToggleCreatureVisualDebug(const std::string& creatureName)
{
    Creature* creature = getCreature(creatureName);
    if (creature == nullptr)
        return;
    // The creature's own flag decides the direction, so repeated commands switch the display on
    // and off in turn.
    if (creature->getVisDebugEnabled())
        creature->stopVisDebug();
    else
        creature->refreshVisDebug();
}

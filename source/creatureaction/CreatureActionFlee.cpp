/*
 * Moves a frightened creature in short legs, choosing afresh on each call: toward a random
 * reachable temple of its seat, or to a random spot in sight if there is none or the path is too
 * short. The action stays on the stack between legs and pops itself once no enemy is visible or
 * its turns are used up.
 */
#include "creatureaction/CreatureActionFlee.h"

#include "creatureaction/CreatureActionWalkToTile.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <iterator>

namespace
{
//! Turns on the stack after which a flight gives up.
constexpr int32_t FLEE_MAX_TURNS = 5;
//! Path tiles (the creature's own included) of one leg of the flight.
constexpr std::size_t FLEE_WALK_TILES = 5;
}

CreatureActionFlee::CreatureActionFlee(Creature& creature) : CreatureAction(creature)
{
}

std::function<bool()> CreatureActionFlee::action()
{
    Creature& creature = mCreature;
    const int32_t nbTurns = mNbTurns;
    return [&creature, nbTurns]() { return handleFlee(creature, nbTurns); };
}

bool CreatureActionFlee::handleFlee(Creature& creature, int32_t nbTurns)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", position="
            + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    // The comparison is strict: at nbTurns 5 the creature still runs, at 6 the flight ends.
    if (!creature.hasVisibleEnemy() || nbTurns > FLEE_MAX_TURNS)
    {
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    std::vector<Building*> temples;
    for (Room* room : gameMap->getRoomsByTypeAndSeat(RoomType::dungeonTemple, creature.getSeat()))
        temples.push_back(room);
    std::vector<Building*> reachable = gameMap->getReachableBuildings(temples, myTile, &creature);
    if (reachable.empty())
    {
        creature.setRandomDestinationInSight(EntityAnimation::fleeAnim);
        return false;
    }

    // The list is not empty here, so the upper bound is at least 0; with three temples the index
    // is 0, 1 or 2.
    const int32_t index = Random::uniformInt(0, static_cast<int32_t>(reachable.size()) - 1);
    Tile* templeTile = reachable[static_cast<std::size_t>(index)]->getCoveredTile(0);
    std::list<Tile*> path;
    if (templeTile != nullptr)
        path = gameMap->pathFromEntity(&creature, templeTile, false);
    if (path.size() <= FLEE_WALK_TILES)
    {
        // Near the temple already, or no way there.
        creature.setRandomDestinationInSight(EntityAnimation::fleeAnim);
        return false;
    }
    // Only the start of the path is walked: of 12 tiles the first 5 stay, which is four steps as
    // the creature's own tile counts. The size check above guarantees that the erase starts inside
    // the list.
    path.erase(std::next(path.begin(), FLEE_WALK_TILES), path.end());
    std::vector<Ogre::Vector2> positions;
    Creature::tilePathToPositions(path, positions, true);
    creature.setWalkPath(EntityAnimation::fleeAnim, EntityAnimation::idleAnim, true, true, positions, false);
    // The walk goes on top of the flight, which runs again below it once the leg is over.
    creature.pushAction(std::make_unique<CreatureActionWalkToTile>(creature));
    return false;
}

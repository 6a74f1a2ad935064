/*
 * Finds ground for a worker to claim, from the closest choice outward: its own tile, a neighbour,
 * then the nearest tile in sight it can walk to. A tile qualifies only beside fully claimed open
 * ground of the team, so the claimed area grows from its edge. A claim is pushed above the search,
 * which remains for the next run; with nothing to claim the search removes itself.
 */
#include "creatureaction/CreatureActionSearchGroundTileToClaim.h"

#include "creatureaction/CreatureActionClaimGroundTile.h"
#include "creatureaction/CreatureActionSearchTileToDig.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "gamemap/GameMap.h"
#include "utils/Random.h"

#include <utility>
#include <memory>

// The notice is paired with the one in the destructor, so the player's count stays right however
// the search ends.
CreatureActionSearchGroundTileToClaim::CreatureActionSearchGroundTileToClaim(Creature& creature, bool forced) :
    CreatureAction(creature),
    mForced(forced)
{
    if (Player* player = creature.getGameMap()->getPlayerBySeat(creature.getSeat()))
        player->notifyWorkerAction(&creature, getType());
}

CreatureActionSearchGroundTileToClaim::~CreatureActionSearchGroundTileToClaim()
{
    if (Player* player = mCreature.getGameMap()->getPlayerBySeat(mCreature.getSeat()))
        player->notifyWorkerStopsAction(&mCreature, getType());
}

std::function<bool()> CreatureActionSearchGroundTileToClaim::action()
{
    Creature& creature = mCreature;
    int32_t nbTurns = mNbTurns;
    bool forced = mForced;
    return [&creature, nbTurns, forced]() { return handleSearchGroundTileToClaim(creature, nbTurns, forced); };
}

namespace
{
//! A fully claimed open tile of the seat's team next to the tile: claims spread from there.
bool hasClaimedAnchor(const Tile* tile, const Seat* seat)
{
    for (const Tile* neighbour : tile->getAllNeighbors())
    {
        // A half-claimed tile, say at 0.5, is no anchor; it becomes one at 1.0.
        if (!neighbour->isFullTile() && neighbour->isClaimedForSeat(seat) && neighbour->getClaimedPercentage() >= 1.0)
            return true;
    }
    return false;
}

bool canClaimGround(const Tile* tile, Seat* seat)
{
    return !tile->isFullTile() && tile->isGroundClaimable(seat) && tile->canWorkerClaim() && hasClaimedAnchor(tile, seat);
}
}

bool CreatureActionSearchGroundTileToClaim::handleSearchGroundTileToClaim(Creature& creature, int32_t nbTurns,
    bool forced)
{
    bool result = false;
    // This has to come first: once it returns false, the position tile used below is known not to
    // be null.
    if (CreatureActionSearchTileToDig::tileSearchOpening(creature, creature.getClaimRate(), nbTurns, forced, result))
        return result;

    Tile* myTile = creature.getPositionTile();
    Seat* seat = creature.getSeat();
    if (myTile->isGroundClaimable(seat) && myTile->canWorkerClaim() && hasClaimedAnchor(myTile, seat))
    {
        creature.pushAction(std::make_unique<CreatureActionClaimGroundTile>(creature, *myTile));
        return true;
    }

    // Next door, in random order.
    std::vector<Tile*> neighbours = myTile->getAllNeighbors();
    // Shuffles in place: with 4 neighbours, i runs from 1 to 3 and j is drawn from 0 to i. A list
    // of one or none is left as it is.
    for (std::size_t i = 1; i < neighbours.size(); ++i)
    {
        std::size_t j = static_cast<std::size_t>(Random::uniformInt(0, static_cast<int32_t>(i)));
        std::swap(neighbours[i], neighbours[j]);
    }
    for (Tile* neighbour : neighbours)
    {
        if (!canClaimGround(neighbour, seat))
            continue;
        creature.pushAction(std::make_unique<CreatureActionClaimGroundTile>(creature, *neighbour));
        return true;
    }

    const SightTiles sightTiles = creature.getTilesWithinSightRadius();
    if (sightTiles.empty())
    {
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    Tile* best = nullptr;
    float bestDistance = -1.0f;
    for (Tile* tile : sightTiles)
    {
        // Unlike a neighbour, a tile farther off must also have a path from the worker.
        if (tile == nullptr || tile->isFullTile() || !tile->isGroundClaimable(seat)
            || !gameMap->pathExists(&creature, myTile, tile) || !tile->canWorkerClaim())
        {
            continue;
        }
        const int32_t dx = tile->getX() - myTile->getX();
        const int32_t dy = tile->getY() - myTile->getY();
        // The squared straight-line distance is enough for comparing: offsets (3, 4) and (5, 0)
        // both give 25, and on such a tie the earlier tile stays.
        const float distance = static_cast<float>(dx * dx + dy * dy);
        if (best != nullptr && distance >= bestDistance)
            continue;
        // The anchor is checked before best is set; otherwise a near tile without one would shut
        // out a valid tile farther away.
        if (!hasClaimedAnchor(tile, seat))
            continue;
        best = tile;
        bestDistance = distance;
    }

    if (best != nullptr)
        creature.pushAction(std::make_unique<CreatureActionClaimGroundTile>(creature, *best));
    else
        creature.popAction();
    return true;
}

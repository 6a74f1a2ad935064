/*
 * Finds a wall for a worker to claim. A claimable neighbour is taken at once; otherwise the walls
 * in sight are compared by the reachable tiles around them, and the wall with the nearest such
 * tile wins. The claim is pushed above the search, which pops itself when no wall is left to
 * claim. The player is told when the search begins and when it ends.
 */
#include "creatureaction/CreatureActionSearchWallTileToClaim.h"

#include "creatureaction/CreatureActionClaimWallTile.h"
#include "creatureaction/CreatureActionSearchTileToDig.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"

#include <memory>

CreatureActionSearchWallTileToClaim::CreatureActionSearchWallTileToClaim(Creature& creature, bool forced) :
    CreatureAction(creature),
    mForced(forced)
{
    if (Player* player = creature.getGameMap()->getPlayerBySeat(creature.getSeat()))
        player->notifyWorkerAction(&creature, getType());
}

CreatureActionSearchWallTileToClaim::~CreatureActionSearchWallTileToClaim()
{
    if (Player* player = mCreature.getGameMap()->getPlayerBySeat(mCreature.getSeat()))
        player->notifyWorkerStopsAction(&mCreature, getType());
}

std::function<bool()> CreatureActionSearchWallTileToClaim::action()
{
    Creature& creature = mCreature;
    int32_t nbTurns = mNbTurns;
    bool forced = mForced;
    return [&creature, nbTurns, forced]() { return handleSearchWallTileToClaim(creature, nbTurns, forced); };
}

bool CreatureActionSearchWallTileToClaim::handleSearchWallTileToClaim(Creature& creature, int32_t nbTurns,
    bool forced)
{
    bool result = false;
    // Rate, position tile and turn limit are checked by the dig search's opening, so its limit of
    // 15 turns holds here too.
    if (CreatureActionSearchTileToDig::tileSearchOpening(creature, creature.getClaimRate(), nbTurns, forced, result))
        return result;

    Tile* myTile = creature.getPositionTile();
    Seat* seat = creature.getSeat();
    const Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    // A wall the player has marked for digging is left to the diggers, even if it could be
    // claimed.
    auto claimable = [player, seat](const Tile* tile)
    {
        return !tile->getMarkedForDigging(player) && tile->isWallClaimable(seat) && tile->canWorkerClaim();
    };

    // No path is needed for a wall next door, and the first match in neighbour order is taken.
    for (Tile* neighbour : myTile->getAllNeighbors())
    {
        if (!claimable(neighbour))
            continue;
        creature.pushAction(std::make_unique<CreatureActionClaimWallTile>(creature, *neighbour));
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
    bool hasCandidate = false;
    float bestDistance = -1.0f;
    for (Tile* tile : sightTiles)
    {
        if (!claimable(tile))
            continue;
        // Distance is measured to the tiles around the wall, where a worker can stand, not to the
        // wall itself. For a worker at (0, 0) and a wall at (4, 0), the neighbours (3, 0) and (5,
        // 0) give 9 and 25, so 9 counts if that tile can be reached.
        for (Tile* neighbour : tile->getAllNeighbors())
        {
            if (!gameMap->pathExists(&creature, myTile, neighbour))
                continue;
            const int32_t dx = neighbour->getX() - myTile->getX();
            const int32_t dy = neighbour->getY() - myTile->getY();
            const float distance = static_cast<float>(dx * dx + dy * dy);
            if (hasCandidate && distance >= bestDistance)
                continue;
            hasCandidate = true;
            bestDistance = distance;
            // The wall is kept, not the neighbour that won: the claim action is given no tile to
            // stand on.
            best = tile;
        }
    }

    if (best != nullptr)
        creature.pushAction(std::make_unique<CreatureActionClaimWallTile>(creature, *best));
    else
        creature.popAction();
    return true;
}

/*
 * Claims a wall from a free tile beside it, since the creature cannot stand on the wall itself.
 * Each call of handleClaimWallTile chooses the stand tile afresh from the creature's present
 * position, then either claims a portion from there or sets off toward it. Nothing about the
 * choice is stored, so a neighbour that gets blocked is simply passed over next time.
 */
#include "creatureaction/CreatureActionClaimWallTile.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

CreatureActionClaimWallTile::CreatureActionClaimWallTile(Creature& creature, Tile& tile) :
    CreatureAction(creature), mTile(tile), mCounted(mTile.addWorkerClaiming(mCreature))
{
}

CreatureActionClaimWallTile::~CreatureActionClaimWallTile()
{
    // A tile whose claimers were full did not count this worker.
    if (mCounted)
        mTile.removeWorkerClaiming(mCreature);
}

std::function<bool()> CreatureActionClaimWallTile::action()
{
    Creature& creature = mCreature;
    Tile& tile = mTile;
    return [&creature, &tile]() { return handleClaimWallTile(creature, tile); };
}

bool CreatureActionClaimWallTile::handleClaimWallTile(Creature& creature, Tile& tile)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    // Tested before the search for a stand tile, so a creature still on its way gives up once the
    // wall is no longer claimable.
    if (!tile.isWallClaimable(creature.getSeat()))
    {
        creature.popAction();
        return true;
    }

    // The nearest free neighbour of the wall that the worker can reach (first of equals).
    GameMap* gameMap = creature.getGameMap();
    // Squared distances are enough for comparing. From (5,5) to a wall at (7,5), neighbour (6,5)
    // scores 1 and (7,4) scores 4 + 1 = 5, so (6,5) wins. The null test lets the first candidate
    // in whatever its distance.
    Tile* standTile = nullptr;
    float bestDist = 0.0f;
    for (Tile* neigh : tile.getAllNeighbors())
    {
        if (neigh->isFullTile() || !gameMap->pathExists(&creature, myTile, neigh))
            continue;
        const float dx = static_cast<float>(neigh->getX() - myTile->getX());
        const float dy = static_cast<float>(neigh->getY() - myTile->getY());
        const float dist = dx * dx + dy * dy;
        if (standTile == nullptr || dist < bestDist)
        {
            standTile = neigh;
            bestDist = dist;
        }
    }

    if (standTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", myTile=" + Tile::displayAsString(myTile)
                   + ", tileClaim=" + Tile::displayAsString(&tile));
        creature.popAction();
        return true;
    }

    if (standTile == myTile)
    {
        // Measured from the exact position rather than the tile, so the creature faces the wall
        // even when it stands off centre. A zero vector is left as it is, having no direction to
        // scale.
        Ogre::Vector3 direction(static_cast<Ogre::Real>(tile.getX()) - creature.getPosition().x,
                                static_cast<Ogre::Real>(tile.getY()) - creature.getPosition().y, 0);
        if (direction.squaredLength() > 0)
            direction.normalise();
        creature.setAnimationState(EntityAnimation::claimAnim, true, direction, true);
        tile.claimForSeat(creature.getSeat(), creature.getClaimRate());
        // Unlike ground claiming, the level plays no part: a rate of 2.0 gives 2.0 * 0.05 * 1.5 =
        // 0.15.
        creature.receiveExp(creature.getClaimRate() * 0.05 * 1.5);
        return false;
    }

    if (creature.setDestination(standTile))
        return true;
    BD_LOG_ERR("creature=" + logText(creature.getName()) + ", myTile=" + Tile::displayAsString(myTile) + ", tileClaim="
               + Tile::displayAsString(&tile) + ", tileDest=" + Tile::displayAsString(standTile));
    creature.popAction();
    return true;
}

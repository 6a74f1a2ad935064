/*
 * Sends a creature to a tile and, once it stands there, claims one portion per call until the tile
 * is no longer claimable for its seat. The constructor asks for a claimer place on the tile, and
 * the destructor gives back a place that was granted.
 */
#include "creatureaction/CreatureActionClaimGroundTile.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

// mTile has to stay declared before mCounted: members are initialised in declaration order, and
// mCounted comes from a call on mTile.
CreatureActionClaimGroundTile::CreatureActionClaimGroundTile(Creature& creature, Tile& tile) :
    CreatureAction(creature), mTile(tile), mCounted(mTile.addWorkerClaiming(mCreature))
{
}

CreatureActionClaimGroundTile::~CreatureActionClaimGroundTile()
{
    // A tile whose claimers were full did not count this worker.
    if (mCounted)
        mTile.removeWorkerClaiming(mCreature);
}

std::function<bool()> CreatureActionClaimGroundTile::action()
{
    Creature& creature = mCreature;
    Tile& tile = mTile;
    return [&creature, &tile]() { return handleClaimGroundTile(creature, tile); };
}

bool CreatureActionClaimGroundTile::handleClaimGroundTile(Creature& creature, Tile& tile)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    if (myTile == &tile)
    {
        if (tile.isGroundClaimable(creature.getSeat()))
        {
            creature.setAnimationState(EntityAnimation::claimAnim, true, Ogre::Vector3::ZERO, true);
            tile.claimForSeat(creature.getSeat(), creature.getClaimRate());
            // Higher levels earn less at the same rate: with rate 1.0, level 1 gets 1 / 0.40 * 1.5
            // = 3.75 and level 13 gets 1 / 1.00 * 1.5 = 1.5.
            creature.receiveExp(creature.getClaimRate() / (0.35 + 0.05 * creature.getLevel()) * 1.5);
            return false;
        }
        creature.popAction();
        return true;
    }

    if (!creature.setDestination(&tile))
        creature.popAction();
    return true;
}

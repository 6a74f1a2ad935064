/*
 * Blocks the actions below it until the creature has stopped or has been marked as parked,
 * whichever comes first.
 */
#include "creatureaction/CreatureActionParkToTile.h"

#include "entities/Creature.h"

CreatureActionParkToTile::CreatureActionParkToTile(Creature& creature) : CreatureAction(creature)
{
    mCreature.setParkRequested(true);
    // A mark left over from an earlier walk would make handleParkToTile pop at once, while the
    // creature is still moving.
    mCreature.setParked(false);
}

CreatureActionParkToTile::~CreatureActionParkToTile()
{
    // Whatever ended the wait, the action below finds the creature parked.
    mCreature.setParkRequested(false);
    mCreature.setParked(true);
}

std::function<bool()> CreatureActionParkToTile::action()
{
    Creature& creature = mCreature;
    return [&creature]() { return handleParkToTile(creature); };
}

bool CreatureActionParkToTile::handleParkToTile(Creature& creature)
{
    if (creature.isMoving() && !creature.getParked())
        return false;
    creature.popAction();
    return true;
}

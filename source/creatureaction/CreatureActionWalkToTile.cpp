#include "creatureaction/CreatureActionWalkToTile.h"

#include "entities/Creature.h"

CreatureActionWalkToTile::CreatureActionWalkToTile(Creature& creature) : CreatureAction(creature)
{
}

std::function<bool()> CreatureActionWalkToTile::action()
{
    Creature& creature = mCreature;
    return [&creature]() { return handleWalkToTile(creature); };
}

bool CreatureActionWalkToTile::handleWalkToTile(Creature& creature)
{
    // The turn is spent walking; once arrived the action below goes on at once.
    if (creature.isMoving())
        return false;
    creature.popAction();
    return true;
}

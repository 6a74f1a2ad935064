/*
 * Holds its place on the stack while the creature is moving and pops itself once it stands still;
 * the step starts no walk of its own.
 */
#include "creatureaction/CreatureActionGoCallToWar.h"

#include "entities/Creature.h"

CreatureActionGoCallToWar::CreatureActionGoCallToWar(Creature& creature) : CreatureAction(creature)
{
}

std::function<bool()> CreatureActionGoCallToWar::action()
{
    Creature& creature = mCreature;
    return [&creature]() { return handleGoCallToWar(creature); };
}

bool CreatureActionGoCallToWar::handleGoCallToWar(Creature& creature)
{
    if (creature.isMoving())
        return false;
    creature.popAction();
    return true;
}

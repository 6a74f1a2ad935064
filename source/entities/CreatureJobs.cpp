#include "entities/Creature.h"

// The creature's share of its jobs: eating, sleeping, pay and room work.

void Creature::decreaseJobCooldown()
{
    --mJobCooldown;
}

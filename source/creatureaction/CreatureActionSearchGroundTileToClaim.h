#ifndef BD_CREATUREACTIONSEARCHGROUNDTILETOCLAIM_H
#define BD_CREATUREACTIONSEARCHGROUNDTILETOCLAIM_H

#include "creatureaction/CreatureAction.h"

#include <cstdint>

class Creature;

//! The worker claims its own tile, a random neighbour, or the nearest reachable claimable ground in sight, always next to ground its team has claimed.
//! The worker counts with its player for as long as the search lives.
class CreatureActionSearchGroundTileToClaim : public CreatureAction
{
public:
    CreatureActionSearchGroundTileToClaim(Creature& creature, bool forced);
    ~CreatureActionSearchGroundTileToClaim() override;

    CreatureActionType getType() const override { return CreatureActionType::searchGroundTileToClaim; }
    std::function<bool()> action() override;

    bool getForced() const { return mForced; }

    static bool handleSearchGroundTileToClaim(Creature& creature, int32_t nbTurns, bool forced);

private:
    bool mForced;
};

#endif // BD_CREATUREACTIONSEARCHGROUNDTILETOCLAIM_H

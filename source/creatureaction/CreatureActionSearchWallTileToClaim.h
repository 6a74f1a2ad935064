#ifndef BD_CREATUREACTIONSEARCHWALLTILETOCLAIM_H
#define BD_CREATUREACTIONSEARCHWALLTILETOCLAIM_H

#include "creatureaction/CreatureAction.h"

#include <cstdint>

class Creature;

//! The worker claims a wall next to it, or the claimable wall nearest to it in sight.
//! The worker counts with its player for as long as the search lives.
class CreatureActionSearchWallTileToClaim : public CreatureAction
{
public:
    CreatureActionSearchWallTileToClaim(Creature& creature, bool forced);
    ~CreatureActionSearchWallTileToClaim() override;

    CreatureActionType getType() const override { return CreatureActionType::searchWallTileToClaim; }
    std::function<bool()> action() override;

    bool getForced() const { return mForced; }

    static bool handleSearchWallTileToClaim(Creature& creature, int32_t nbTurns, bool forced);

private:
    bool mForced;
};

#endif // BD_CREATUREACTIONSEARCHWALLTILETOCLAIM_H

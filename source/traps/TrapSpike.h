#ifndef BD_TRAPSPIKE_H
#define BD_TRAPSPIKE_H

#include "traps/Trap.h"

//! Stabs every creature on its tile once an enemy stands there; cannot be attacked.
class TrapSpike : public Trap
{
public:
    explicit TrapSpike(GameMap* gameMap);

    TrapType getType() const override { return TrapType::spike; }
    bool shoot(Tile* tile) override;
    TrapEntity* makeTrapEntity(Tile* tile) override;
    bool isAttackable(Tile* tile, Seat* seat) const override { (void)tile; (void)seat; return false; }
    bool shouldDisplayTileMesh() const override { return true; }
};

#endif // BD_TRAPSPIKE_H

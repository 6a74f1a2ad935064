#ifndef BD_TRAPBOULDER_H
#define BD_TRAPBOULDER_H

#include "traps/Trap.h"

//! Rolls a boulder toward an enemy on one of the four tiles beside it; cannot be attacked.
class TrapBoulder : public Trap
{
public:
    explicit TrapBoulder(GameMap* gameMap);

    TrapType getType() const override { return TrapType::boulder; }
    bool shoot(Tile* tile) override;
    TrapEntity* makeTrapEntity(Tile* tile) override;
    bool isAttackable(Tile* tile, Seat* seat) const override { (void)tile; (void)seat; return false; }
    bool shouldDisplayTileMesh() const override { return true; }
};

#endif // BD_TRAPBOULDER_H

#ifndef BD_TRAPCANNON_H
#define BD_TRAPCANNON_H

#include "traps/Trap.h"

//! Fires a cannonball at one random enemy it can see within its range.
class TrapCannon : public Trap
{
public:
    explicit TrapCannon(GameMap* gameMap);

    TrapType getType() const override { return TrapType::cannon; }
    bool shoot(Tile* tile) override;
    TrapEntity* makeTrapEntity(Tile* tile) override;
    bool shouldDisplayTileMesh() const override { return true; }
    //! Read from the definitions each time.
    double getPhysicalDefense() const override;
    double getMagicalDefense() const override;
    double getElementDefense() const override;

    uint32_t getRange() const { return mRange; }

private:
    uint32_t mRange;
};

#endif // BD_TRAPCANNON_H

#ifndef BD_CREATUREACTIONCLAIMWALLTILE_H
#define BD_CREATUREACTIONCLAIMWALLTILE_H

#include "creatureaction/CreatureAction.h"

class Tile;

//! A worker claims a wall tile for its seat, one portion per turn at its claim rate.
//! The worker counts as a claimer of the tile while the action lives.
class CreatureActionClaimWallTile : public CreatureAction
{
public:
    CreatureActionClaimWallTile(Creature& creature, Tile& tile);
    ~CreatureActionClaimWallTile() override;

    CreatureActionType getType() const override { return CreatureActionType::claimWallTile; }
    std::function<bool()> action() override;

    Tile& getTile() const { return mTile; }

    static bool handleClaimWallTile(Creature& creature, Tile& tile);

private:
    Tile& mTile;
};

#endif // BD_CREATUREACTIONCLAIMWALLTILE_H

#ifndef BD_CREATUREACTIONCLAIMWALLTILE_H
#define BD_CREATUREACTIONCLAIMWALLTILE_H

#include "creatureaction/CreatureAction.h"

class Tile;

//! A worker claims a wall tile for its seat, one portion per turn at its claim rate.
//! The worker counts as a claimer of the tile while the action lives, when the tile had a
//! place left for it.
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
    //! Whether the tile counted the worker among its claimers (it had a place left).
    bool mCounted;
};

#endif // BD_CREATUREACTIONCLAIMWALLTILE_H

#ifndef BD_CREATUREACTIONCLAIMGROUNDTILE_H
#define BD_CREATUREACTIONCLAIMGROUNDTILE_H

#include "creatureaction/CreatureAction.h"

class Tile;

//! A worker claims a ground tile for its seat, one portion per turn at its claim rate.
//! The worker counts as a claimer of the tile while the action lives, when the tile had a
//! place left for it.
class CreatureActionClaimGroundTile : public CreatureAction
{
public:
    CreatureActionClaimGroundTile(Creature& creature, Tile& tile);
    ~CreatureActionClaimGroundTile() override;

    CreatureActionType getType() const override { return CreatureActionType::claimGroundTile; }
    std::function<bool()> action() override;

    Tile& getTile() const { return mTile; }

    static bool handleClaimGroundTile(Creature& creature, Tile& tile);

private:
    Tile& mTile;
    //! Whether the tile counted the worker among its claimers (it had a place left).
    bool mCounted;
};

#endif // BD_CREATUREACTIONCLAIMGROUNDTILE_H

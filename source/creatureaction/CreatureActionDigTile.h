#ifndef BD_CREATUREACTIONDIGTILE_H
#define BD_CREATUREACTIONDIGTILE_H

#include "creatureaction/CreatureAction.h"

class Tile;

//! A worker digs a wall tile marked by its keeper, standing on a ground tile next to it,
//! and carries the gold mined; it drops the gold as a pile once it carries its class's
//! limit. The worker counts as a digger of the tile from the stand tile while the action
//! lives.
class CreatureActionDigTile : public CreatureAction
{
public:
    CreatureActionDigTile(Creature& creature, Tile& tileDig, Tile& tilePos);
    ~CreatureActionDigTile() override;

    CreatureActionType getType() const override { return CreatureActionType::digTile; }
    std::function<bool()> action() override;

    Tile& getTileDig() const { return mTileDig; }
    Tile& getTilePos() const { return mTilePos; }

    static bool handleDigTile(Creature& creature, Tile& tileDig, Tile& tilePos);

private:
    Tile& mTileDig;
    Tile& mTilePos;
};

#endif // BD_CREATUREACTIONDIGTILE_H

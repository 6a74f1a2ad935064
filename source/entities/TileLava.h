#ifndef BD_TILELAVA_H
#define BD_TILELAVA_H

#include "entities/Tile.h"

class RockLava;

//! A lava tile: always ground, it lets a rock leap out of it now and then. The server
//! creates the rock at the tile's first upkeep; the map owns the rock.
class TileLava : public Tile
{
public:
    TileLava(GameMap* gameMap, int32_t x, int32_t y);

    void doUpkeep() override;
    bool addTileToMap(TileContainer* container) override;
    void removeTileFromMap() override;

    RockLava* getRockLava() const { return mRockLava; }

private:
    RockLava* mRockLava;
};

#endif // BD_TILELAVA_H

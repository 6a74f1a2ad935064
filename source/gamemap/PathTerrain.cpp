#include "gamemap/PathTerrain.h"

#include "entities/Tile.h"
#include "gamemap/TileContainer.h"

uint8_t PathTerrain::cellOf(const Tile* tile)
{
    if (tile == nullptr)
        return noTile;
    const uint8_t wall = (tile->getFullness() != 0.0) ? WALL : 0;
    if (tile->getCoveringBuilding() != nullptr)
        return static_cast<uint8_t>(ask | wall);

    // Off buildings a creature's speed is whichever of its three speeds the tile's terrain
    // picks, or 0. Two sets of distinct speeds tell which one; any other answer (a speed the
    // terrain would scale, say) leaves the cell to the walker.
    const double first = tile->getCreatureSpeedDefault(1.0, 2.0, 3.0);
    const double second = tile->getCreatureSpeedDefault(5.0, 7.0, 11.0);
    uint8_t speedClass = ask;
    if (first == 0.0 && second == 0.0)
        speedClass = blocked;
    else if (first == 1.0 && second == 5.0)
        speedClass = ground;
    else if (first == 2.0 && second == 7.0)
        speedClass = water;
    else if (first == 3.0 && second == 11.0)
        speedClass = lava;
    return static_cast<uint8_t>(speedClass | wall);
}

void PathTerrain::build(const TileContainer& tiles)
{
    mSizeX = tiles.getMapSizeX();
    mSizeY = tiles.getMapSizeY();
    mStride = mSizeY + 2;
    mCells.assign(static_cast<size_t>(mSizeX + 2) * static_cast<size_t>(mStride), noTile);
    for (int32_t x = 0; x < mSizeX; ++x)
        for (int32_t y = 0; y < mSizeY; ++y)
            mCells[static_cast<size_t>(index(x, y))] = cellOf(tiles.getTile(x, y));
    mBuilt = true;
}

void PathTerrain::update(const TileContainer& tiles, const Tile& tile)
{
    if (!mBuilt)
        return;
    const int32_t x = tile.getX();
    const int32_t y = tile.getY();
    // A tile not (or not yet) in its cell, or a grid resized since the table was made, is
    // not the table's business: a resized grid gets a new table at the next search.
    if (x < 0 || x >= mSizeX || y < 0 || y >= mSizeY || tiles.getMapSizeX() != mSizeX
        || tiles.getMapSizeY() != mSizeY || tiles.getTile(x, y) != &tile)
        return;
    mCells[static_cast<size_t>(index(x, y))] = cellOf(&tile);
}

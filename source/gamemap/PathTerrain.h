#ifndef BD_PATHTERRAIN_H
#define BD_PATHTERRAIN_H

// One byte per cell of a map telling the route search what a creature's speed on the tile is
// made of, so that a search reads a small table instead of every tile it meets. The map keeps
// it up to date as tiles change (visual, fullness, covering building, a tile put in the grid).
//
// The cells lie column by column (x outer) with a border of empty cells all around, so that a
// cell's eight neighbours are at fixed offsets and never outside the table.

#include <cstdint>
#include <vector>

class Tile;
class TileContainer;

class PathTerrain
{
public:
    //! Speed classes (the low bits of a cell).
    enum Class : uint8_t
    {
        //! No tile there (border, or a grid cell without a tile).
        noTile = 0,
        //! Speed 0 for every walker.
        blocked = 1,
        //! The walker's ground, water or lava speed.
        ground = 2,
        water = 3,
        lava = 4,
        //! Depends on more than the terrain (a building covers the tile): ask the walker.
        ask = 5
    };
    static constexpr uint8_t CLASS_MASK = 0x07;
    //! The tile is a wall (fullness not 0).
    static constexpr uint8_t WALL = 0x08;

    //! The cell byte of a tile as it is now; noTile for no tile.
    static uint8_t cellOf(const Tile* tile);

    //! Fills the table from the container's tiles.
    void build(const TileContainer& tiles);
    //! Built for a grid of this size.
    bool isBuiltFor(int32_t sizeX, int32_t sizeY) const { return mBuilt && sizeX == mSizeX && sizeY == mSizeY; }
    bool isBuilt() const { return mBuilt; }
    //! The tile changed: its cell takes its new byte, when the tile is the one of its cell.
    void update(const TileContainer& tiles, const Tile& tile);

    int32_t getSizeX() const { return mSizeX; }
    int32_t getSizeY() const { return mSizeY; }
    //! Distance between two neighbouring columns in the table.
    int32_t getStride() const { return mStride; }
    //! Number of cells, border included.
    int32_t getNbCells() const { return static_cast<int32_t>(mCells.size()); }
    //! Index of the grid cell (x, y); -1 <= x <= sizeX and -1 <= y <= sizeY are valid (border).
    int32_t index(int32_t x, int32_t y) const { return (x + 1) * mStride + (y + 1); }
    const uint8_t* cells() const { return mCells.data(); }

private:
    bool mBuilt = false;
    int32_t mSizeX = 0;
    int32_t mSizeY = 0;
    int32_t mStride = 0;
    std::vector<uint8_t> mCells;
};

#endif // BD_PATHTERRAIN_H

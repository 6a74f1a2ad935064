#ifndef BD_TILECONTAINER_H
#define BD_TILECONTAINER_H

#include "entities/GameEntity.h"
#include "gamemap/ForceIndex.h"

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

class BDPacket;
class Tile;

//! Where an offset of the sight table lies: on an axis (the origin included), on a
//! diagonal, or anywhere else in the first octant.
enum class TileDistanceKind : int32_t
{
    axis = 0,
    diagonal = 1,
    other = 2
};

//! One offset of the sight table, in the first octant (0 <= dy <= dx), with the table
//! entries its tile shadows when it blocks the view. Each pair is (entry index, fraction
//! of that entry's tile on the shadow side of the ray).
struct TileDistance
{
    int32_t mDx = 0;
    int32_t mDy = 0;
    TileDistanceKind mKind = TileDistanceKind::axis;
    int32_t mDistSquared = 0;
    std::vector<std::pair<uint32_t, double>> mLowerRayShadows;
    std::vector<std::pair<uint32_t, double>> mUpperRayShadows;
};

//! The rectangular grid of tiles of one map and the geometric questions about it.
//! The container owns the tiles stored in its grid.
//!
//! Equal distances: the sight table is sorted by squared distance, and among offsets of
//! equal squared distance by smaller minor offset (dy) first. So disc and visible-tile
//! results list equally distant tiles in a fixed order: for (5, 0) before (4, 3), and
//! within one offset in the order the queries give for its mirror images.
class TileContainer
{
public:
    //! An empty container whose sight table is built for the given radius.
    explicit TileContainer(int32_t tileDistanceRadius);
    virtual ~TileContainer();

    TileContainer(const TileContainer&) = delete;
    TileContainer& operator=(const TileContainer&) = delete;

    int32_t getMapSizeX() const { return mMapSizeX; }
    int32_t getMapSizeY() const { return mMapSizeY; }

    //! An empty grid of xSize x ySize slots; tiles of a previous grid are deleted
    //! (their destructor only). False, with nothing changed, for a size below 1.
    bool allocateMapMemory(int32_t xSize, int32_t ySize);
    //! Takes every tile off the map, destroys its mesh with the given reason, deletes it,
    //! then frees the grid (sizes back to 0).
    void freeMapMemory(EntityNotificationReason reason);

    //! Stores the tile in its cell (Tile::addTileToMap); false when the grid refuses it,
    //! the tile then still belongs to the caller.
    bool addTile(Tile* tile);
    //! The tile at (x, y), or null outside the grid or for an empty slot.
    Tile* getTile(int32_t x, int32_t y) const
    {
        if (!isInGrid(x, y))
            return nullptr;
        return mTiles[static_cast<std::size_t>(x) * mMapSizeY + y];
    }
    //! Links the tile both ways with its stored neighbours (x - 1, y) and (x, y - 1).
    void linkNeighbours(Tile* tile);

    //! Tiles of the rectangle between two corners given in any order, x outer, y inner.
    std::vector<Tile*> rectangularRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    //! Tiles whose centre lies within the radius of (x, y), nearest first.
    std::vector<Tile*> circularRegion(int32_t x, int32_t y, int32_t radius);
    //! The tiles walked from (x1, y1) towards (x2, y2), then the end tile.
    std::list<Tile*> lineOfTiles(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    //! The region with the tiles sharing an edge with it, each once.
    std::vector<Tile*> tilesBorderingRegion(const std::vector<Tile*>& region) const;
    //! Tiles of the disc around (x, y) that walls and blocking buildings leave in sight,
    //! the viewer's tile first.
    std::vector<Tile*> visibleTiles(int32_t x, int32_t y, int32_t radius);

    //! The reference to a tile in a message: x then y as int32. A null tile is written as
    //! (-1, -1), which every reader takes for no tile.
    void tileToPacket(BDPacket& packet, const Tile* tile) const;
    //! The tile of a reference, or null (logged) when the read fails or the position
    //! holds no tile.
    Tile* tileFromPacket(BDPacket& packet) const;

    //! The sight clock: a count raised whenever a tile changes in a way that changes what can
    //! be seen across it (wall or not, its covering building, a door), each block of
    //! SIGHT_BLOCK x SIGHT_BLOCK tiles keeping the count of its last change. A visible-tile
    //! result taken at clock c holds while the viewer stays on its tile and no block within its
    //! radius changed after c.
    static constexpr int32_t SIGHT_BLOCK_SHIFT = 3;
    uint64_t getSightClock() const { return mSightClock; }
    //! The tile at (x, y) changed in what it lets be seen (outside the grid: nothing).
    void sightChanged(int32_t x, int32_t y);
    //! Whether no tile of the square of the radius around (x, y) changed since the clock
    //! read stamp.
    bool sightUnchangedSince(int32_t x, int32_t y, int32_t radius, uint64_t stamp) const;

    //! A tile of the grid came to be seen by some seat this turn (its list of seats was
    //! empty): the turn's clearing of vision visits only such tiles.
    void noteTileSeen(const Tile& tile);
    //! Clears the seats seeing every tile noted since the last clearing.
    void clearVisionOfSeenTiles();

    //! Which seats' creatures and which buildings are in each block of the grid (kept by the
    //! grid's tiles and the creatures on them).
    ForceIndex& forceIndex() { return mForceIndex; }
    const ForceIndex& forceIndex() const { return mForceIndex; }

    //! Builds the sight table for the radius unless it already covers it.
    void buildTileDistance(int32_t radius);
    const std::vector<TileDistance>& getTileDistances() const { return mTileDistances; }
    int32_t getTileDistanceRadius() const { return mTileDistanceRadius; }
    static bool tileDistanceLess(const TileDistance& a, const TileDistance& b);

private:
    friend class Tile;

    //! The slot of a cell inside the grid (the caller checks the range).
    Tile*& tileSlot(int32_t x, int32_t y) { return mTiles[static_cast<std::size_t>(x) * mMapSizeY + y]; }
    bool isInGrid(int32_t x, int32_t y) const { return x >= 0 && x < mMapSizeX && y >= 0 && y < mMapSizeY; }
    void deleteAllTiles(bool removeFromMap, EntityNotificationReason reason);

    int32_t mMapSizeX = 0;
    int32_t mMapSizeY = 0;
    //! The grid, x major: the slot of (x, y) is x * mMapSizeY + y; empty without a grid.
    std::vector<Tile*> mTiles;
    std::vector<TileDistance> mTileDistances;
    int32_t mTileDistanceRadius = 0;

    ForceIndex mForceIndex;
    uint64_t mSightClock = 0;
    //! The clock at each block's last change, x major like the grid.
    std::vector<uint64_t> mSightBlockStamps;
    int32_t mSightBlocksX = 0;
    int32_t mSightBlocksY = 0;
    //! Grid slots of the tiles noted seen since the last clearing, each once.
    std::vector<uint32_t> mSeenSlots;
    std::vector<uint8_t> mSeenMarks;
};

#endif // BD_TILECONTAINER_H

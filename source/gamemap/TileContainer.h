#ifndef BD_TILECONTAINER_H
#define BD_TILECONTAINER_H

#include "entities/GameEntity.h"
#include "gamemap/ForceIndex.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <list>
#include <utility>
#include <vector>

class BDPacket;
class Seat;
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

//! An offset from a viewer's tile.
struct SightOffset
{
    int32_t mDx = 0;
    int32_t mDy = 0;
};

class SightTiles;

//! A viewer's tiles in sight as a bit per cell of the square around it: word c stands for the
//! column x - radius + c, its bit r for the row y - radius + r. Kept beside a list of slots
//! (radius at most 31, so that a column fits one word); mBits null: none kept.
struct SightColumns
{
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mRadius = -1;
    const uint64_t* mBits = nullptr;
};

//! A list of tiles read where they are kept: a list of tile pointers, or slots of a grid whose
//! tile at each slot is read as the list is walked (a creature keeps its sight as 32-bit slots).
//! Small and taken by value; whatever it reads must outlive it and stay as it was.
class TileListView
{
public:
    class Iterator
    {
    public:
        // The tiles are read, not stored: an input iterator.
        using iterator_category = std::input_iterator_tag;
        using value_type = Tile*;
        using difference_type = std::ptrdiff_t;
        using pointer = Tile* const*;
        using reference = Tile*;

        Iterator() = default;
        Iterator(const TileListView& view, std::size_t index) : mTiles(view.mTiles), mSlots(view.mSlots), mIndex(index) {}
        Tile* operator*() const { return mSlots == nullptr ? mTiles[mIndex] : mTiles[mSlots[mIndex]]; }
        Iterator& operator++()
        {
            ++mIndex;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++mIndex;
            return old;
        }
        bool operator==(const Iterator& other) const { return mIndex == other.mIndex; }
        bool operator!=(const Iterator& other) const { return mIndex != other.mIndex; }

    private:
        Tile* const* mTiles = nullptr;
        const uint32_t* mSlots = nullptr;
        std::size_t mIndex = 0;
    };

    TileListView() = default;
    //! The tiles of the list, in its order.
    TileListView(const std::vector<Tile*>& tiles) : mTiles(tiles.data()), mCount(tiles.size()) {}
    //! The grid's tiles at the slots, in their order.
    TileListView(Tile* const* grid, const uint32_t* slots, std::size_t count)
        : mTiles(grid), mSlots(slots), mCount(count)
    {
    }
    //! The same, with the slots also kept as columns (see SightColumns).
    TileListView(Tile* const* grid, const uint32_t* slots, std::size_t count, const SightColumns& columns)
        : mTiles(grid), mSlots(slots), mCount(count), mColumns(columns)
    {
    }

    std::size_t size() const { return mCount; }
    bool empty() const { return mCount == 0; }
    //! The grid read and the slots, for a list of slots (null slots: a list of tile pointers).
    Tile* const* grid() const { return mTiles; }
    const uint32_t* slots() const { return mSlots; }
    const SightColumns& columns() const { return mColumns; }
    Tile* operator[](std::size_t i) const { return mSlots == nullptr ? mTiles[i] : mTiles[mSlots[i]]; }
    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, mCount); }
    std::vector<Tile*> toVector() const
    {
        std::vector<Tile*> tiles;
        tiles.reserve(mCount);
        for (std::size_t i = 0; i < mCount; ++i)
            tiles.push_back((*this)[i]);
        return tiles;
    }

private:
    Tile* const* mTiles = nullptr;
    //! Null: mTiles is the list itself.
    const uint32_t* mSlots = nullptr;
    std::size_t mCount = 0;
    SightColumns mColumns;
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
    //! The tile under a point in tile units: x and y rounded to the nearest tile
    //! (Helper::roundFloat); null when that lies off the grid or holds no tile, or when a
    //! coordinate is not a number. The one test of whether a place lies on the map: an
    //! entity's position, a step of its walk, a place a peer names.
    Tile* getTileUnder(float x, float y) const;
    //! The same for a position, whose height must also be finite.
    Tile* getTileUnder(const Ogre::Vector3& position) const;
    //! Whether a direction could lead from one point of the map to another: finite, and no
    //! component longer than the map's larger side (the zero vector, no direction, is one).
    bool holdsDirection(const Ogre::Vector3& direction) const;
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

    //! Whether the sight queries read whether each cell blocks sight from a byte per cell, kept
    //! by the clock's notices (sightChanged), instead of asking each tile. Only for a grid whose
    //! tiles report their changes to it: adding a tile of another map turns it off.
    void setSightGridKept(bool kept);
    bool isSightGridKept() const { return mSightGridKept; }

    //! Marks kept per grid tile so that the turn's passes visit only the tiles with something
    //! to do: the claimed tiles (Tile::isClaimedOnServer) and the tiles holding entities.
    enum class TileMark : uint32_t
    {
        claimed = 0,
        holdsEntities = 1
    };
    //! The grid's own tile (not a copy in another container at the same place) gets or loses
    //! the mark; nothing for a tile outside the grid.
    void setTileMark(const Tile& tile, TileMark mark, bool on);
    //! Kept beside the marks, per grid slot (x * getMapSizeY() + y): whether the grid's tile
    //! holds entities or lies under a building. The tile calls it at every change of either;
    //! nothing for a tile that is not the grid's own.
    void noteTileOccupants(const Tile& tile);
    //! Null when the list is not slots of this grid; else a bit per slot (slot / 64 words, bit
    //! slot % 64), set where the tile may hold entities or lie under a building. A bit is read
    //! where a byte would miss the first cache level on a big map.
    const uint64_t* occupancyFor(const TileListView& tiles) const
    {
        return (tiles.slots() != nullptr && tiles.grid() == mTiles.data()
                   && mOccupied.size() == (mTiles.size() + 63) / 64)
            ? mOccupied.data()
            : nullptr;
    }
    //! f(tile) for each tile with the mark, rows in order (y outer, x inner), as a walk of the
    //! rows would meet them: a mark f sets or clears on a tile not yet passed counts.
    template<typename F>
    void forEachMarkedTile(TileMark mark, F&& f)
    {
        const std::vector<uint64_t>& words = mTileMarks[static_cast<std::size_t>(mark)];
        for (std::size_t w = 0; w < words.size(); ++w)
        {
            uint64_t bits = words[w];
            while (bits != 0)
            {
                const uint32_t bit = static_cast<uint32_t>(__builtin_ctzll(bits));
                const std::size_t index = w * 64 + bit;
                const std::size_t width = static_cast<std::size_t>(mMapSizeX);
                const std::size_t x = index % width;
                const std::size_t y = index / width;
                if (Tile* tile = mTiles[x * static_cast<std::size_t>(mMapSizeY) + y])
                    f(tile);
                if (w >= words.size() || bit == 63)
                    break;
                bits = words[w] & (~uint64_t(0) << (bit + 1));
            }
        }
    }

    //! The seat joined the list of seats seeing a tile of the grid this turn: the turn's clearing
    //! of vision visits only such tiles, and the seat's mark of the cell (seenMarksOf) is set.
    void noteTileSeen(const Tile& tile, const Seat* seat);
    //! Clears the seats seeing every tile noted since the last clearing, and the seats' marks.
    void clearVisionOfSeenTiles();
    //! One bit per grid slot for the seat (made on first request): a set bit says that the
    //! grid's tile at the slot lists the seat among those seeing it, so a viewer of the seat
    //! need not ask the tile. A clear bit says nothing. Null for a null seat or without a grid.
    //! The bits stay where they are while the grid lives.
    const uint64_t* seenMarksOf(const Seat* seat);

    //! visibleTiles's result kept compact: mask gets one bit per offset of the disc, set for
    //! the tiles in sight; sightTiles(x, y, radius, &mask) lists them.
    void markVisibleTiles(int32_t x, int32_t y, int32_t radius, std::vector<uint64_t>& mask);
    //! visibleTiles's result into the list (its storage reused when large enough).
    void visibleTilesInto(int32_t x, int32_t y, int32_t radius, std::vector<Tile*>& tiles);
    //! The same tiles as grid slots (x * getMapSizeY() + y), 4 bytes each; tilesAtSlots reads them.
    //! With columns, also the same tiles as SightColumns bits (2 * radius + 1 words; none for a
    //! radius above 31).
    void visibleSlotsInto(int32_t x, int32_t y, int32_t radius, std::vector<uint32_t>& slots,
        std::vector<uint64_t>* columns = nullptr);
    //! The grid's tiles at the slots (each below the grid's size), read as the list is walked.
    TileListView tilesAtSlots(const std::vector<uint32_t>& slots) const
    {
        return TileListView(mTiles.data(), slots.data(), slots.size());
    }
    //! The same with the columns visibleSlotsInto gave with the slots for (x, y, radius).
    TileListView tilesAtSlots(const std::vector<uint32_t>& slots, int32_t x, int32_t y, int32_t radius,
        const std::vector<uint64_t>& columns) const
    {
        if (radius < 0 || columns.size() != static_cast<std::size_t>(2 * radius + 1))
            return tilesAtSlots(slots);
        return TileListView(mTiles.data(), slots.data(), slots.size(), SightColumns{x, y, radius, columns.data()});
    }
    //! f(slot) for each slot of the list whose bit in the grid's bits (a bit per slot, as
    //! occupancyFor and seenMarksOf give) is set, or clear when wantSet is false, in the list's
    //! order. Reads the list's columns, a word per column, where it has them, else each slot's
    //! bit; false (and nothing called) without bits or when the list is not slots of this grid. The hits are sorted in one
    //! table per thread: f must not call it again.
    template<typename F>
    bool forEachSightSlotWithBit(const TileListView& tiles, const uint64_t* bits, bool wantSet, F&& f) const;
    //! The tiles of the disc of the radius around (x, y) in circularRegion's order, or with a
    //! mask from markVisibleTiles for the same place and radius, the visible tiles in
    //! visibleTiles's order. The mask is read when the list is walked. Empty for a radius
    //! beyond the sight table.
    SightTiles sightTiles(int32_t x, int32_t y, int32_t radius, const std::vector<uint64_t>* mask) const;
    //! Where the offset stands in the offsets of sightTiles's list (with or without a
    //! mask), or false when it is beyond the sight table.
    bool sightOffsetIndex(bool visibleOrder, int64_t dx, int64_t dy, uint32_t& index) const;
    //! The tile at (x + dx, y + dy), or null outside the grid (no int32 wrap).
    Tile* tileAtOffset(int32_t x, int32_t y, int32_t dx, int32_t dy) const
    {
        const int64_t tx = static_cast<int64_t>(x) + dx;
        const int64_t ty = static_cast<int64_t>(y) + dy;
        if (tx < 0 || ty < 0 || tx >= mMapSizeX || ty >= mMapSizeY)
            return nullptr;
        return mTiles[static_cast<std::size_t>(tx) * mMapSizeY + static_cast<std::size_t>(ty)];
    }

    //! The flood-fill colours of the grid's tiles kept side by side: one column per colour slot
    //! (team index * FloodFillType::nbValues + kind), each a value per cell, rows in order (cell
    //! y * sizeX + x). A cell holds what its tile holds in the slot, or FLOOD_FILL_ASK_TILE where
    //! the tile's table ends or no tile is stored. The tiles keep it when their colours change.
    static constexpr uint32_t FLOOD_FILL_ASK_TILE = UINT32_MAX;
    std::size_t floodFillGridSlots() const { return mFloodFillGridSlots; }
    //! The column of the slot (mMapSizeX * mMapSizeY values), or null past the grid's slots.
    const uint32_t* floodFillColumn(std::size_t slot) const
    {
        if (slot >= mFloodFillGridSlots)
            return nullptr;
        return mFloodFillGrid.data() + slot * mTiles.size();
    }

    //! Which seats' creatures and which buildings are in each block of the grid (kept by the
    //! grid's tiles and the creatures on them).
    ForceIndex& forceIndex() { return mForceIndex; }
    const ForceIndex& forceIndex() const { return mForceIndex; }

    //! Builds the sight table for the radius unless it already covers it.
    void buildTileDistance(int32_t radius);
    const std::vector<TileDistance>& getTileDistances() const { return mTileDistances; }
    //! How many entries of the sight table lie within the radius (the table grows to it).
    uint32_t sightRecordCount(int32_t radius);
    int32_t getTileDistanceRadius() const { return mTileDistanceRadius; }
    static bool tileDistanceLess(const TileDistance& a, const TileDistance& b);

private:
    friend class Tile;

    //! The slot of a cell inside the grid (the caller checks the range).
    Tile*& tileSlot(int32_t x, int32_t y) { return mTiles[static_cast<std::size_t>(x) * mMapSizeY + y]; }
    bool isInGrid(int32_t x, int32_t y) const { return x >= 0 && x < mMapSizeX && y >= 0 && y < mMapSizeY; }
    void deleteAllTiles(bool removeFromMap, EntityNotificationReason reason);
    //! Calls visit(index, tile) for each tile visibleTiles lists, in its order; index is the
    //! place of the tile's offset among all the offsets of the disc in that order.
    template <typename Visit>
    void forEachVisibleTile(int32_t x, int32_t y, int32_t radius, Visit&& visit);
    //! Calls emit(index, tile) for each tile visibleTiles lists, in its order, through the
    //! table of recent results on a kept sight grid.
    template <typename Emit>
    void collectVisibleTiles(int32_t x, int32_t y, int32_t radius, Emit&& emit);
    //! The same walk reading the sight grid and the shadows split by buildSightShadows.
    template <typename Visit>
    void forEachVisibleTileKept(int32_t x, int32_t y, int32_t radius, std::size_t nbRecords, Visit&& visit);
    //! Splits the table's shadows for the sight grid's walk (after buildTileDistance).
    void buildSightShadows();
    //! The grid steps of the sight grid's walk for the grid's height (mSightSteps).
    void buildSightSteps();
    //! Whether the cell's tile blocks sight, lets it through or is missing, read from the sight
    //! grid (asked of the tile and kept when not known).
    uint8_t sightBlockAt(std::size_t slot);
    //! Writes the tile's whole colour table into its cell, adding columns when the table has
    //! more slots than the grid.
    void storeFloodFillOfTile(const Tile& tile, std::size_t cell);
    //! The cell's tile is no longer this container's: its colours are asked of the tile.
    void forgetFloodFillCell(std::size_t cell)
    {
        for (std::size_t slot = 0; slot < mFloodFillGridSlots && cell < mTiles.size(); ++slot)
            mFloodFillGrid[slot * mTiles.size() + cell] = FLOOD_FILL_ASK_TILE;
    }
    //! One colour of the tile in the cell changed.
    void storeFloodFillColor(std::size_t cell, std::size_t slot, uint32_t color)
    {
        if (slot < mFloodFillGridSlots)
            mFloodFillGrid[slot * mTiles.size() + cell] = color;
    }

    int32_t mMapSizeX = 0;
    int32_t mMapSizeY = 0;
    //! The grid, x major: the slot of (x, y) is x * mMapSizeY + y; empty without a grid.
    std::vector<Tile*> mTiles;
    std::vector<TileDistance> mTileDistances;
    int32_t mTileDistanceRadius = 0;
    //! For each radius up to mTileDistanceRadius, the entries of the table within it and the
    //! offsets (all octants) of those entries.
    std::vector<uint32_t> mRecordsWithin;
    std::vector<uint32_t> mOffsetsWithin;
    //! Every offset of the table, nearest first: in the order circularRegion lists them, and in
    //! the order visibleTiles does; for each, the place of an offset (dx, dy) in it, at
    //! (dx + R) * (2R + 1) + dy + R for the table's radius R (UINT32_MAX: not in the table).
    std::vector<SightOffset> mDiscOffsets;
    std::vector<SightOffset> mVisibleOffsets;
    std::vector<uint32_t> mDiscIndex;
    std::vector<uint32_t> mVisibleIndex;

    //! Per cell of the sight grid: not known (the tile is asked at the next query), lets sight
    //! through, blocks it, or holds no tile. A cell is set back to not known whenever its tile
    //! changes or is replaced (sightChanged), so the walk need not read the grid of tiles to skip
    //! empty cells.
    static constexpr uint8_t SIGHT_UNKNOWN = 0;
    static constexpr uint8_t SIGHT_CLEAR = 1;
    static constexpr uint8_t SIGHT_BLOCKED = 2;
    static constexpr uint8_t SIGHT_NO_TILE = 3;
    std::vector<uint8_t> mSightBlocks;
    //! See noteTileOccupants and occupancyFor.
    std::vector<uint64_t> mOccupied;
    bool mSightGridKept = false;
    //! Per table entry, mShadowWords words with a bit for each entry its shadow hides whatever
    //! else falls there (a part above one half on either side), and its other shadow parts:
    //! the lower ones of entry k at [mSoftBegin[2k], mSoftBegin[2k + 1]), the upper ones up to
    //! mSoftBegin[2k + 2], in table order.
    struct SoftShadow
    {
        uint32_t mEntry;
        double mPart;
    };
    std::vector<uint64_t> mHardShadows;
    std::size_t mShadowWords = 0;
    std::vector<SoftShadow> mSoftShadows;
    std::vector<uint32_t> mSoftBegin;
    //! Per offset of mVisibleOffsets, its table entry and octant (entry * 16 + 8 for a diagonal
    //! entry + octant).
    std::vector<uint32_t> mVisibleEntries;
    //! Per table entry, a bit set for the diagonal ones (mShadowWords words).
    std::vector<uint64_t> mDiagonalEntries;
    //! For a grid mSightStepsSizeY high: the step from the viewer's slot to the slot of entry k
    //! in octant j at j * (table size) + k, then one per offset of mVisibleOffsets. Made at the
    //! first walk after the table or the grid's height changed (height -1: to be made).
    std::vector<std::ptrdiff_t> mSightSteps;
    int32_t mSightStepsSizeY = -1;
    //! Recent visible-tile results of the sight grid's queries, one per (cell, radius) hashed,
    //! each the clock when taken and SIGHT_CACHE_WORDS words of markVisibleTiles's bits: another
    //! viewer on the same cell with the same radius reads them while sightUnchangedSince holds.
    //! As many entries as the grid has cells, within SIGHT_CACHE_MIN and SIGHT_CACHE_MAX (6 MB):
    //! on a big map a quarter as many lost most results to other cells before they were read.
    static constexpr std::size_t SIGHT_CACHE_MIN = 1024;
    static constexpr std::size_t SIGHT_CACHE_MAX = 65536;
    static constexpr std::size_t SIGHT_CACHE_WORDS = 10;
    struct SightCacheEntry
    {
        uint32_t mSlotPlusOne = 0;
        int32_t mRadius = 0;
        uint64_t mStamp = 0;
    };
    std::vector<SightCacheEntry> mSightCache;
    //! Entries of the table for this grid, and its storage reserved when the grid is kept.
    std::size_t sightResultsSize() const;
    void reserveSightResults();
    std::vector<uint64_t> mSightCacheWords;

    ForceIndex mForceIndex;
    uint64_t mSightClock = 0;
    //! The clock at each block's last change, x major like the grid.
    std::vector<uint64_t> mSightBlockStamps;
    int32_t mSightBlocksX = 0;
    int32_t mSightBlocksY = 0;
    //! One bit per cell and mark, rows in order: bit y * mMapSizeX + x.
    std::vector<uint64_t> mTileMarks[2];
    //! The colour grid (floodFillColumn): mFloodFillGridSlots columns of mTiles.size() cells.
    std::vector<uint32_t> mFloodFillGrid;
    std::size_t mFloodFillGridSlots = 0;
    //! Grid slots of the tiles noted seen since the last clearing, each once.
    std::vector<uint32_t> mSeenSlots;
    std::vector<uint8_t> mSeenMarks;
    //! Per seat that saw a tile since the grid was made, its bits of seenMarksOf.
    struct SeatSeenMarks
    {
        const Seat* mSeat;
        std::vector<uint64_t> mBits;
    };
    std::vector<SeatSeenMarks> mSeatSeenMarks;
    //! The seat's marks (made when missing), or null for a null seat or without a grid.
    std::vector<uint64_t>* seatSeenMarks(const Seat* seat);
    //! The tile at the slot is another one now: no seat's mark holds for it.
    void forgetSeenAt(std::size_t slot);
};

//! A list of tiles around a viewer kept compact: the viewer's position and, for the tiles in
//! sight, one bit per offset of the disc. It lists the tiles in the order of the query it was
//! taken from (circularRegion without a mask, visibleTiles with one) and holds no tile pointer,
//! so a creature keeps its sight in a few bytes. Tiles outside the grid are skipped. The mask is
//! read while the list is walked: it must outlive the walk and stay as it was.
class SightTiles
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Tile*;
        using difference_type = std::ptrdiff_t;
        using pointer = Tile* const*;
        using reference = Tile* const&;

        Iterator() = default;
        Iterator(const SightTiles& tiles, uint32_t index)
            : mContainer(tiles.mContainer), mX(tiles.mX), mY(tiles.mY), mCount(tiles.mCount),
              mOffsets(tiles.mOffsets), mMask(tiles.mMask), mIndex(index)
        {
            settle();
        }
        reference operator*() const { return mTile; }
        Iterator& operator++()
        {
            ++mIndex;
            settle();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return mIndex == other.mIndex; }
        bool operator!=(const Iterator& other) const { return mIndex != other.mIndex; }

    private:
        //! Moves to the first listed tile at or after mIndex (or to the end).
        void settle();

        const TileContainer* mContainer = nullptr;
        int32_t mX = 0;
        int32_t mY = 0;
        uint32_t mCount = 0;
        const std::vector<SightOffset>* mOffsets = nullptr;
        const std::vector<uint64_t>* mMask = nullptr;
        uint32_t mIndex = 0;
        Tile* mTile = nullptr;
    };

    SightTiles() = default;
    //! The first count offsets of the list around (x, y); with a mask, only those whose bit is set.
    SightTiles(const TileContainer* container, int32_t x, int32_t y, uint32_t count,
        const std::vector<SightOffset>* offsets, const std::vector<uint64_t>* mask)
        : mContainer(container), mX(x), mY(y), mCount(count), mOffsets(offsets), mMask(mask)
    {
    }

    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, mCount); }
    bool empty() const { return begin() == end(); }
    std::size_t size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }
    //! The first tile (null for an empty list).
    Tile* front() const { return *begin(); }
    //! Whether the tile is one of the list.
    bool contains(const Tile* tile) const;
    //! f(x, y) for each place of the list inside the grid, in its order, without reading the
    //! tiles (a place may hold none). Only for a list without a mask: false (nothing called)
    //! for one with a mask.
    template<typename F>
    bool forEachPlace(F&& f) const
    {
        if (mMask != nullptr || mContainer == nullptr || mOffsets == nullptr)
            return mMask == nullptr;
        const int64_t sizeX = mContainer->getMapSizeX();
        const int64_t sizeY = mContainer->getMapSizeY();
        const SightOffset* offsets = mOffsets->data();
        for (uint32_t i = 0; i < mCount; ++i)
        {
            const int64_t x = static_cast<int64_t>(mX) + offsets[i].mDx;
            const int64_t y = static_cast<int64_t>(mY) + offsets[i].mDy;
            if (x >= 0 && y >= 0 && x < sizeX && y < sizeY)
                f(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
        return true;
    }
    std::vector<Tile*> toVector() const { return std::vector<Tile*>(begin(), end()); }

private:
    const TileContainer* mContainer = nullptr;
    int32_t mX = 0;
    int32_t mY = 0;
    uint32_t mCount = 0;
    const std::vector<SightOffset>* mOffsets = nullptr;
    const std::vector<uint64_t>* mMask = nullptr;
};

inline void SightTiles::Iterator::settle()
{
    while (mIndex < mCount)
    {
        if (mMask != nullptr)
        {
            const std::size_t word = mIndex >> 6;
            if (word >= mMask->size())
                break;
            // Whole words of cleared bits are skipped at once.
            const uint64_t bits = (*mMask)[word] >> (mIndex & 63);
            if (bits == 0)
            {
                mIndex = (mIndex | 63) + 1;
                continue;
            }
            mIndex += static_cast<uint32_t>(__builtin_ctzll(bits));
            if (mIndex >= mCount)
                break;
        }
        const SightOffset& offset = (*mOffsets)[mIndex];
        mTile = mContainer->tileAtOffset(mX, mY, offset.mDx, offset.mDy);
        if (mTile != nullptr)
            return;
        ++mIndex;
    }
    mIndex = mCount;
    mTile = nullptr;
}

template<typename F>
bool TileContainer::forEachSightSlotWithBit(const TileListView& tiles, const uint64_t* bits, bool wantSet, F&& f) const
{
    // A list of slots reads this grid (an empty one may have no slots at all).
    if (bits == nullptr || tiles.grid() != mTiles.data() || (tiles.slots() == nullptr && !tiles.empty()))
        return false;
    const SightColumns& columns = tiles.columns();
    if (columns.mBits == nullptr || columns.mRadius > 31 || columns.mRadius > mTileDistanceRadius)
    {
        // No columns: each slot's bit is read.
        const uint32_t* slots = tiles.slots();
        for (std::size_t i = 0; i < tiles.size(); ++i)
        {
            if (((bits[slots[i] >> 6] >> (slots[i] & 63)) & 1) == (wantSet ? 1u : 0u))
                f(slots[i]);
        }
        return true;
    }
    const int64_t radius = columns.mRadius;
    const int64_t sizeY = mMapSizeY;
    const std::size_t words = (mTiles.size() + 63) / 64;
    const int64_t tableRadius = mTileDistanceRadius;
    // The grid's bits from slot start on, as one word (bits outside the grid read as 0).
    auto window = [bits, words](int64_t start) -> uint64_t {
        const int64_t from = start < 0 ? 0 : start;
        const std::size_t word = static_cast<std::size_t>(from >> 6);
        const uint32_t shift = static_cast<uint32_t>(from & 63);
        uint64_t value = word < words ? bits[word] >> shift : 0;
        if (shift != 0 && word + 1 < words)
            value |= bits[word + 1] << (64 - shift);
        return start < 0 ? value << static_cast<uint32_t>(-start) : value;
    };
    // The hits are put back in the list's order: the list runs by place in the visible order,
    // so a bit per place, read in order, sorts them.
    const std::size_t places = static_cast<std::size_t>(radius) < mOffsetsWithin.size()
        ? mOffsetsWithin[static_cast<std::size_t>(radius)] : 0;
    thread_local std::vector<uint64_t> order;
    if (order.size() < (places + 63) / 64)
        order.resize((places + 63) / 64, 0);
    uint64_t* marks = order.data();
    std::size_t lastWord = 0;
    bool any = false;
    // Only the rows of the grid count (bits beyond it would name no slot of this grid).
    const int64_t firstRow = columns.mY - radius;
    const int64_t rowsBelow = firstRow < 0 ? -firstRow : 0;
    const int64_t rowsAbove = firstRow + 2 * radius + 1 - sizeY;
    uint64_t inside = (rowsBelow >= 64) ? 0 : (~uint64_t(0) << rowsBelow);
    if (rowsAbove > 0)
        inside &= (2 * radius + 1 - rowsAbove <= 0) ? 0 : (~uint64_t(0) >> (64 - (2 * radius + 1 - rowsAbove)));
    for (int64_t c = 0; c <= 2 * radius; ++c)
    {
        const int64_t column = columns.mX - radius + c;
        const uint64_t seen = columns.mBits[c] & inside;
        if (seen == 0 || column < 0 || column >= mMapSizeX)
            continue;
        const int64_t start = column * sizeY + firstRow;
        uint64_t grid = window(start);
        if (!wantSet)
            grid = ~grid;
        const int64_t row = (c - radius + tableRadius) * (2 * tableRadius + 1) + tableRadius - radius;
        for (uint64_t match = seen & grid; match != 0; match &= match - 1)
        {
            const uint32_t index = mVisibleIndex[static_cast<std::size_t>(row + __builtin_ctzll(match))];
            if (index >= places)
                continue;
            marks[index >> 6] |= uint64_t(1) << (index & 63);
            lastWord = std::max<std::size_t>(lastWord, index >> 6);
            any = true;
        }
    }
    if (!any)
        return true;
    for (std::size_t w = 0; w <= lastWord; ++w)
    {
        const uint64_t word = marks[w];
        marks[w] = 0;
        for (uint64_t bits = word; bits != 0; bits &= bits - 1)
        {
            const SightOffset& offset = mVisibleOffsets[w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))];
            f(static_cast<uint32_t>((columns.mX + offset.mDx) * sizeY + columns.mY + offset.mDy));
        }
    }
    return true;
}

#endif // BD_TILECONTAINER_H

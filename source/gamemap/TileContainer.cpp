/*
 * Owns the tiles of a map grid and answers questions of place and sight on it. Tiles lie in one
 * array column after column, at slot x * mMapSizeY + y. Geometry comes from a table of offsets
 * sorted by distance, worked out for one eighth of the plane and rebuilt when a larger radius is
 * asked. A sight query reads the front part of that table, lets tiles that block vision cast
 * shadows on farther entries, and lists the tiles at most half covered. Query results are kept
 * with a clock stamp that sightChanged outdates, so changes that affect vision must be reported
 * there.
 */
#include "gamemap/TileContainer.h"

#include "entities/Tile.h"
#include "network/BDPacket.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
//! The tile that table offset (dx, dy) stands for in one octant around (x, y).
void octantPosition(int32_t octant, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t& tx, int32_t& ty)
{
    // Octants 0 to 3 rotate the offset by quarter turns and 4 to 7 rotate its mirror image, so
    // octant j + 4 puts a diagonal offset (d, d) on the same tile as octant j. The sight code
    // relies on this pairing when it joins the two halves of a diagonal tile. Offset (3, 1) lands
    // on (x + 1, y - 3) in octant 1 and on (x + 1, y + 3) in octant 4.
    switch (octant)
    {
    case 0: tx = x + dx; ty = y + dy; break;
    case 1: tx = x + dy; ty = y - dx; break;
    case 2: tx = x - dx; ty = y - dy; break;
    case 3: tx = x - dy; ty = y + dx; break;
    case 4: tx = x + dy; ty = y + dx; break;
    case 5: tx = x + dx; ty = y - dy; break;
    case 6: tx = x - dy; ty = y - dx; break;
    default: tx = x - dx; ty = y + dy; break;
    }
}

}

TileContainer::TileContainer(int32_t tileDistanceRadius)
{
    buildTileDistance(tileDistanceRadius);
}

TileContainer::~TileContainer()
{
    deleteAllTiles(true, EntityNotificationReason::gameMap);
}

void TileContainer::deleteAllTiles(bool removeFromMap, EntityNotificationReason reason)
{
    for (int32_t x = 0; x < mMapSizeX; ++x)
    {
        for (int32_t y = 0; y < mMapSizeY; ++y)
        {
            Tile*& slot = tileSlot(x, y);
            Tile* tile = slot;
            if (tile == nullptr)
                continue;
            // The slot is emptied before the tile is told to leave, so that whatever runs during
            // the removal finds no tile here rather than one about to be deleted.
            slot = nullptr;
            if (removeFromMap)
            {
                tile->removeTileFromMap();
                tile->destroyMesh(reason);
            }
            delete tile;
        }
    }
    mTiles.clear();
    mTiles.shrink_to_fit();
    mMapSizeX = 0;
    mMapSizeY = 0;
    mSightBlockStamps.clear();
    mSightBlocks.clear();
    mOccupied.clear();
    mSightCache.clear();
    mSightCacheWords.clear();
    mForceIndex.reset(0, 0);
    mSightBlocksX = 0;
    mSightBlocksY = 0;
    // Results taken on the old grid hold for no tile of a new one.
    ++mSightClock;
    mSeenSlots.clear();
    mSeenMarks.clear();
    // The whole entries go, not just their bits, because their length follows the old grid.
    // seatSeenMarks makes them again at the first use on a new one.
    mSeatSeenMarks.clear();
    for (std::vector<uint64_t>& marks : mTileMarks)
        marks.clear();
    mFloodFillGrid.clear();
    mFloodFillGrid.shrink_to_fit();
    mFloodFillGridSlots = 0;
}

bool TileContainer::allocateMapMemory(int32_t xSize, int32_t ySize)
{
    if (xSize < 1 || ySize < 1)
    {
        BD_LOG_ERR("Invalid map size given, xSize=" + std::to_string(xSize) + ", ySize=" + std::to_string(ySize));
        return false;
    }
    // Comes after the size check, so a refused size leaves the present map as it was, and before
    // the assignments below, because it empties the tables they fill.
    deleteAllTiles(false, EntityNotificationReason::gameMap);
    mTiles.assign(static_cast<std::size_t>(xSize) * static_cast<std::size_t>(ySize), nullptr);
    mMapSizeX = xSize;
    mMapSizeY = ySize;
    // Blocks are counted rounded up, so a partly filled last block has its own stamp. With a shift
    // of 3, say, a size of 8 would give 1 block and a size of 9 would give 2.
    mSightBlocksX = ((xSize - 1) >> SIGHT_BLOCK_SHIFT) + 1;
    mSightBlocksY = ((ySize - 1) >> SIGHT_BLOCK_SHIFT) + 1;
    ++mSightClock;
    mSightBlockStamps.assign(static_cast<std::size_t>(mSightBlocksX) * static_cast<std::size_t>(mSightBlocksY),
        mSightClock);
    mSeenMarks.assign(mTiles.size(), 0);
    mSeenSlots.clear();
    mSightBlocks.assign(mTiles.size(), 0);
    mOccupied.assign((mTiles.size() + 63) / 64, 0);
    mForceIndex.reset(xSize, ySize);
    reserveSightResults();
    for (std::vector<uint64_t>& marks : mTileMarks)
        marks.assign((mTiles.size() + 63) / 64, 0);
    return true;
}

void TileContainer::storeFloodFillOfTile(const Tile& tile, std::size_t cell)
{
    const std::size_t cells = mTiles.size();
    if (cell >= cells)
        return;
    const std::size_t slots = tile.floodFillTeamCount() * Tile::FLOOD_FILL_KINDS;
    // The grid holds one run of all cells per slot, so growing it only appends runs and leaves the
    // stored colours where they are. With 100 cells, slot 2 of cell 7 is entry 207.
    if (slots > mFloodFillGridSlots)
    {
        // The new columns hold nothing yet for the other cells: their tiles' tables are shorter.
        mFloodFillGrid.resize(slots * cells, FLOOD_FILL_ASK_TILE);
        mFloodFillGridSlots = slots;
    }
    // Runs over the grid's slot count, not the tile's own. A tile with a shorter table thus gets
    // the starting value in the slots where floodFillColorAt writes nothing, instead of keeping a
    // colour from an earlier call.
    for (std::size_t slot = 0; slot < mFloodFillGridSlots; ++slot)
    {
        uint32_t color = FLOOD_FILL_ASK_TILE;
        tile.floodFillColorAt(slot, color);
        mFloodFillGrid[slot * cells + cell] = color;
    }
}

void TileContainer::setTileMark(const Tile& tile, TileMark mark, bool on)
{
    const int32_t x = tile.getX();
    const int32_t y = tile.getY();
    if (!isInGrid(x, y) || mTiles[static_cast<std::size_t>(x) * mMapSizeY + y] != &tile)
        return;
    // These marks are indexed row by row, unlike mTiles and the other bit tables here, which go
    // column by column. On a grid 10 wide and 20 high, tile (3, 2) has mark bit 2 * 10 + 3 = 23
    // but slot 3 * 20 + 2 = 62, so the two numbers must not be exchanged.
    const std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(mMapSizeX) + x;
    uint64_t& word = mTileMarks[static_cast<std::size_t>(mark)][index / 64];
    const uint64_t bit = uint64_t(1) << (index % 64);
    if (on)
        word |= bit;
    else
        word &= ~bit;
}

// The bit is worked out from the tile as it is now, not counted up and down, so it is right after
// any number of calls as long as one follows the last change. A covering building counts as
// occupation even when no entity is listed in the tile.
void TileContainer::noteTileOccupants(const Tile& tile)
{
    const int32_t x = tile.getX();
    const int32_t y = tile.getY();
    if (!isInGrid(x, y))
        return;
    const std::size_t slot = static_cast<std::size_t>(x) * mMapSizeY + y;
    if (mTiles[slot] != &tile || slot / 64 >= mOccupied.size())
        return;
    const uint64_t bit = uint64_t(1) << (slot % 64);
    if (tile.numEntitiesInTile() != 0 || tile.getCoveringBuilding() != nullptr)
        mOccupied[slot / 64] |= bit;
    else
        mOccupied[slot / 64] &= ~bit;
}

// Advances the clock first, so the block's new stamp is above that of any result taken before.
// Only the block holding the tile is stamped: results whose square touches no changed block stay
// usable.
void TileContainer::sightChanged(int32_t x, int32_t y)
{
    if (!isInGrid(x, y))
        return;
    ++mSightClock;
    mSightBlockStamps[static_cast<std::size_t>(x >> SIGHT_BLOCK_SHIFT) * mSightBlocksY
        + static_cast<std::size_t>(y >> SIGHT_BLOCK_SHIFT)] = mSightClock;
    // Asked of the tile again at the next query.
    mSightBlocks[static_cast<std::size_t>(x) * mMapSizeY + y] = 0;
}

// The refill happens only on the change from off to on, so asking again for a grid that is already
// kept loses nothing. The flag has to be set before reserveSightResults, which does nothing while
// it is off.
void TileContainer::setSightGridKept(bool kept)
{
    // Cells the grid did not hear of while it was off are asked of their tiles again.
    if (kept && !mSightGridKept)
        std::fill(mSightBlocks.begin(), mSightBlocks.end(), 0);
    mSightGridKept = kept;
    reserveSightResults();
}

std::size_t TileContainer::sightResultsSize() const
{
    // One entry per tile, held between the two limits. collectVisibleTiles sizes the tables by
    // this same value, so it stays within the storage reserved with the grid.
    return std::min(std::max(mTiles.size(), SIGHT_CACHE_MIN), SIGHT_CACHE_MAX);
}

void TileContainer::reserveSightResults()
{
    // The table of recent results is the map's own, of a size its grid sets: made with the
    // grid, not during the game's first turns.
    if (!mSightGridKept || mTiles.empty())
        return;
    mSightCache.reserve(sightResultsSize());
    mSightCacheWords.reserve(sightResultsSize() * SIGHT_CACHE_WORDS);
}

// Tells whether a result taken at clock value stamp for this centre and radius still holds. The
// test is by whole blocks of the enclosing square, so a change near the square but outside it may
// also give false. That costs a new computation, never a wrong answer.
bool TileContainer::sightUnchangedSince(int32_t x, int32_t y, int32_t radius, uint64_t stamp) const
{
    if (mSightBlockStamps.empty() || radius < 0)
        return false;
    // 64-bit bounds, clamped to the grid: any centre and radius give blocks inside it.
    const int64_t xMin = std::max<int64_t>(0, static_cast<int64_t>(x) - radius);
    const int64_t xMax = std::min<int64_t>(mMapSizeX - 1, static_cast<int64_t>(x) + radius);
    const int64_t yMin = std::max<int64_t>(0, static_cast<int64_t>(y) - radius);
    const int64_t yMax = std::min<int64_t>(mMapSizeY - 1, static_cast<int64_t>(y) + radius);
    // The square misses the grid altogether, so no tile's change can matter to it.
    if (xMin > xMax || yMin > yMax)
        return true;
    const int64_t bx0 = xMin >> SIGHT_BLOCK_SHIFT;
    const int64_t bx1 = xMax >> SIGHT_BLOCK_SHIFT;
    const int64_t by0 = yMin >> SIGHT_BLOCK_SHIFT;
    const int64_t by1 = yMax >> SIGHT_BLOCK_SHIFT;
    for (int64_t bx = bx0; bx <= bx1; ++bx)
    {
        const uint64_t* column = &mSightBlockStamps[static_cast<std::size_t>(bx) * mSightBlocksY];
        for (int64_t by = by0; by <= by1; ++by)
        {
            // An equal stamp passes: a result taken at clock 8 already includes the change that
            // moved the clock to 8, while one taken at 7 does not.
            if (column[by] > stamp)
                return false;
        }
    }
    return true;
}

void TileContainer::noteTileSeen(const Tile& tile, const Seat* seat)
{
    const int32_t x = tile.getX();
    const int32_t y = tile.getY();
    if (!isInGrid(x, y))
        return;
    const std::size_t slot = static_cast<std::size_t>(x) * mMapSizeY + y;
    // Only the grid's own tile (not a copy in another container at the same place).
    if (mTiles[slot] != &tile)
        return;
    // Done before the early return below, since that return only means that some seat has seen the
    // tile already. A second seat still needs its own bit.
    if (std::vector<uint64_t>* marks = seatSeenMarks(seat))
        (*marks)[slot >> 6] |= uint64_t(1) << (slot & 63);
    if (mSeenMarks[slot] != 0)
        return;
    // The mark keeps each slot in mSeenSlots once, however many seats or viewers report it.
    mSeenMarks[slot] = 1;
    mSeenSlots.push_back(static_cast<uint32_t>(slot));
}

// Goes through the noted slots instead of the grid, so the cost follows what was seen. The slot
// may have lost its tile since it was noted, hence the null test; its mark is reset in either case
// so that it can be noted again.
void TileContainer::clearVisionOfSeenTiles()
{
    for (uint32_t slot : mSeenSlots)
    {
        mSeenMarks[slot] = 0;
        if (Tile* tile = mTiles[slot])
            tile->clearVision();
    }
    mSeenSlots.clear();
    // Marks are set only for noted tiles: all of them go.
    for (SeatSeenMarks& marks : mSeatSeenMarks)
        std::fill(marks.mBits.begin(), marks.mBits.end(), 0);
}

// Finds the seat's bit table, or adds one with all bits clear at the first request. The seat's
// address serves only as a key and is not followed here. Null comes back for no seat or when there
// is no grid.
std::vector<uint64_t>* TileContainer::seatSeenMarks(const Seat* seat)
{
    if (seat == nullptr || mTiles.empty())
        return nullptr;
    for (SeatSeenMarks& marks : mSeatSeenMarks)
    {
        if (marks.mSeat == seat)
            return &marks.mBits;
    }
    mSeatSeenMarks.push_back({seat, std::vector<uint64_t>((mTiles.size() + 63) / 64, 0)});
    return &mSeatSeenMarks.back().mBits;
}

// One bit per slot in the column order of mTiles. The pointer is for use at once: deleteAllTiles
// drops the table it leads into.
const uint64_t* TileContainer::seenMarksOf(const Seat* seat)
{
    std::vector<uint64_t>* marks = seatSeenMarks(seat);
    return marks != nullptr ? marks->data() : nullptr;
}

// Takes the bit away from every seat but leaves mSeenMarks and mSeenSlots alone, so the slot is
// still visited by clearVisionOfSeenTiles and is not listed twice if seen again. The slot is not
// checked: it must lie in the grid.
void TileContainer::forgetSeenAt(std::size_t slot)
{
    for (SeatSeenMarks& marks : mSeatSeenMarks)
        marks.mBits[slot >> 6] &= ~(uint64_t(1) << (slot & 63));
}

void TileContainer::freeMapMemory(EntityNotificationReason reason)
{
    deleteAllTiles(true, reason);
}

bool TileContainer::addTile(Tile* tile)
{
    if (tile == nullptr)
        return false;
    return tile->addTileToMap(this);
}

void TileContainer::linkNeighbours(Tile* tile)
{
    if (tile == nullptr)
        return;
    const int32_t x = tile->getX();
    const int32_t y = tile->getY();
    // Only the neighbours at x - 1 and y - 1 are looked at, and the link is made both ways. Once
    // each tile has been passed here with the grid filled, each adjacent pair is linked exactly
    // once; the pair with x + 1 is made when that tile has its turn.
    const std::array<std::pair<int32_t, int32_t>, 2> others = {{{x - 1, y}, {x, y - 1}}};
    for (const auto& pos : others)
    {
        if (pos.first < 0 || pos.second < 0)
            continue;
        Tile* neighbour = getTile(pos.first, pos.second);
        if (neighbour == nullptr)
            continue;
        neighbour->addNeighbour(tile);
        tile->addNeighbour(neighbour);
    }
}

// The corners may come in any order, and both are included. On a 4 by 4 map, corners (5, 2) and
// (-3, 4) become x 0 to 3 and y 2 to 3, which is 8 cells. A rectangle wholly off the map ends with
// its minimum above its maximum and gives an empty list.
std::vector<Tile*> TileContainer::rectangularRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    std::vector<Tile*> region;
    // Clamp to the grid first: a huge rectangle from a request costs no more than the map.
    const int32_t xMin = std::max(std::min(x1, x2), 0);
    const int32_t xMax = std::min(std::max(x1, x2), mMapSizeX - 1);
    const int32_t yMin = std::max(std::min(y1, y2), 0);
    const int32_t yMax = std::min(std::max(y1, y2), mMapSizeY - 1);
    for (int32_t x = xMin; x <= xMax; ++x)
    {
        for (int32_t y = yMin; y <= yMax; ++y)
        {
            Tile* tile = getTile(x, y);
            if (tile != nullptr)
                region.push_back(tile);
        }
    }
    return region;
}

// Lists the tiles by rising distance from the centre, which itself need not be in the grid. Within
// one table entry the order is that of mDiscOffsets, so this list and an unmasked sightTiles
// agree. Radius 1 covers 5 cells and radius 2 covers 13. It is not const because a larger radius
// rebuilds the table.
std::vector<Tile*> TileContainer::circularRegion(int32_t x, int32_t y, int32_t radius)
{
    if (radius < 0)
        return std::vector<Tile*>();
    // Gathered in a list kept between calls (each thread its own), then copied once at its size.
    thread_local std::vector<Tile*> region;
    region.clear();
    if (radius > mTileDistanceRadius)
        buildTileDistance(radius);

    const int64_t radiusSquared = static_cast<int64_t>(radius) * radius;
    auto add = [&](int64_t tx, int64_t ty) {
        if (tx < 0 || ty < 0 || tx >= mMapSizeX || ty >= mMapSizeY)
            return;
        Tile* tile = getTile(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
        if (tile != nullptr)
            region.push_back(tile);
    };
    // 64-bit sums: a centre near the int32 limits must not wrap into the grid.
    const int64_t cx = x;
    const int64_t cy = y;
    for (const TileDistance& dist : mTileDistances)
    {
        // The table is sorted by distance, so the first entry too far away ends the search.
        // Entries beyond the radius do exist, as the table covers a square: built for radius 2 it
        // also holds (2, 2).
        if (dist.mDistSquared > radiusSquared)
            break;
        const int64_t dx = dist.mDx;
        const int64_t dy = dist.mDy;
        switch (dist.mKind)
        {
        case TileDistanceKind::axis:
            // The centre is stored as an axis entry with both offsets 0. Without this case it
            // would be listed four times.
            if (dx == 0)
            {
                add(cx, cy);
                break;
            }
            add(cx + dx, cy);
            add(cx - dx, cy);
            add(cx, cy + dx);
            add(cx, cy - dx);
            break;
        case TileDistanceKind::diagonal:
            add(cx + dx, cy + dx);
            add(cx + dx, cy - dx);
            add(cx - dx, cy + dx);
            add(cx - dx, cy - dx);
            break;
        case TileDistanceKind::other:
            add(cx + dx, cy + dy);
            add(cx + dx, cy - dy);
            add(cx - dx, cy + dy);
            add(cx - dx, cy - dy);
            add(cx + dy, cy + dx);
            add(cx + dy, cy - dx);
            add(cx - dy, cy + dx);
            add(cx - dy, cy - dx);
            break;
        }
    }
    return std::vector<Tile*>(region.begin(), region.end());
}

std::list<Tile*> TileContainer::lineOfTiles(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    std::list<Tile*> path;
    // Positions outside the grid end the walk, so stepping never runs past int32 limits:
    // the walk only continues while the position is inside the grid.
    const int64_t dx = static_cast<int64_t>(x2) - x1;
    const int64_t dy = static_cast<int64_t>(y2) - y1;
    int32_t x = x1;
    int32_t y = y1;
    // Steps one tile along the major axis at a time and one along the minor axis whenever the
    // accumulated slope reaches half a tile. A vertical line has slope 0.
    auto walk = [&](int32_t& major, int32_t majorEnd, int64_t majorDelta, int32_t& minor, int64_t minorDelta) {
        const int32_t majorStep = (majorDelta > 0) ? 1 : -1;
        const int32_t minorStep = (minorDelta > 0) ? 1 : -1;
        const double slope =
            (majorDelta == 0) ? 0.0 : std::abs(static_cast<double>(minorDelta) / static_cast<double>(majorDelta));
        double acc = 0.0;
        // Stops short of the end so that the end tile, appended after the walk, is not listed
        // twice. major and minor refer to the x and y that getTile reads, in either order, so each
        // step moves the position looked up.
        while (major != majorEnd)
        {
            Tile* tile = getTile(x, y);
            if (tile == nullptr)
                break;
            path.push_back(tile);
            acc += slope;
            // From (0, 0) to (5, 2) the slope is 0.4. The sum reaches 0.8 at x = 1 and steps y,
            // leaving -0.2, then reaches 0.6 at x = 3 and steps again. The path is (0, 0), (1, 0),
            // (2, 1), (3, 1), (4, 2), (5, 2).
            if (acc >= 0.5)
            {
                minor += minorStep;
                acc -= 1.0;
            }
            major += majorStep;
        }
    };
    // The longer side is the major axis, which keeps the slope at 1 or less, so one minor step per
    // tile is enough. Equal end points take the second branch, whose loop does not run, and only
    // the end tile is listed.
    if (dx != 0 && std::abs(dx) >= std::abs(dy))
        walk(x, x2, dx, y, dy);
    else
        walk(y, y2, dy, x, dx);
    // Added even when the walk broke off at a missing tile, so the path can have a gap before its
    // last element.
    Tile* endTile = getTile(x2, y2);
    if (endTile != nullptr)
        path.push_back(endTile);
    return path;
}

// The result holds the tiles of the region as well as their neighbours, each once, in the order
// first met. The marks are indexed by grid slot, so the cost of a duplicate check does not grow
// with the region, and tiles placed outside the grid are dropped before they can index past the
// end.
std::vector<Tile*> TileContainer::tilesBorderingRegion(const std::vector<Tile*>& region) const
{
    std::vector<Tile*> result;
    std::vector<bool> marks(mTiles.size(), false);
    auto takeOnce = [&](Tile* tile) {
        if (tile == nullptr || !isInGrid(tile->getX(), tile->getY()))
            return;
        const std::size_t index = static_cast<std::size_t>(tile->getX()) * mMapSizeY + tile->getY();
        if (marks[index])
            return;
        marks[index] = true;
        result.push_back(tile);
    };
    for (Tile* tile : region)
    {
        if (tile == nullptr)
            continue;
        takeOnce(tile);
        for (Tile* neighbour : tile->getAllNeighbors())
            takeOnce(neighbour);
    }
    return result;
}

std::vector<Tile*> TileContainer::visibleTiles(int32_t x, int32_t y, int32_t radius)
{
    std::vector<Tile*> tiles;
    visibleTilesInto(x, y, radius, tiles);
    return tiles;
}

void TileContainer::visibleTilesInto(int32_t x, int32_t y, int32_t radius, std::vector<Tile*>& tiles)
{
    // Gathered in a list kept between calls (each thread its own), then copied once at its size.
    thread_local std::vector<Tile*> visible;
    visible.clear();
    collectVisibleTiles(x, y, radius, [](uint32_t, Tile* tile) { visible.push_back(tile); });
    tiles.assign(visible.begin(), visible.end());
}

// Gives slots instead of tile pointers and, when asked, the same set as one word per column of the
// square. Word dx + radius has bit dy + radius set, so at radius 2 the offset (-1, 2) is bit 4 of
// word 1.
void TileContainer::visibleSlotsInto(int32_t x, int32_t y, int32_t radius, std::vector<uint32_t>& slots,
    std::vector<uint64_t>* columns)
{
    thread_local std::vector<uint32_t> visible;
    visible.clear();
    // The table grows to the radius first: the offsets read below are those of the query.
    sightRecordCount(radius);
    const SightOffset* offsets = mVisibleOffsets.data();
    const int64_t sizeY = mMapSizeY;
    uint64_t* bits = nullptr;
    if (columns != nullptr)
    {
        // Radius 31 needs 63 bits per column, the largest count that fits a word. For other radii
        // the columns come back empty, which tells the caller to use the slots.
        if (radius >= 0 && radius <= 31)
        {
            columns->assign(static_cast<std::size_t>(2 * radius + 1), 0);
            bits = columns->data();
        }
        else
            columns->clear();
    }
    collectVisibleTiles(x, y, radius, [offsets, x, y, sizeY, bits, radius](uint32_t index, Tile*) {
        // Only tiles of the grid are listed: the offset lands inside it.
        const SightOffset& offset = offsets[index];
        visible.push_back(static_cast<uint32_t>((static_cast<int64_t>(x) + offset.mDx) * sizeY + y + offset.mDy));
        if (bits != nullptr)
            bits[offset.mDx + radius] |= uint64_t(1) << (offset.mDy + radius);
    });
    slots.assign(visible.begin(), visible.end());
}

// Emits each visible tile with its index in mVisibleOffsets, in rising index order, from a kept
// result when one still holds and from a new computation otherwise. Both ways give the same order,
// so callers need not know which one ran.
template <typename Emit>
void TileContainer::collectVisibleTiles(int32_t x, int32_t y, int32_t radius, Emit&& emit)
{
    const uint32_t nbOffsets = (radius < 0 || sightRecordCount(radius) == 0)
        ? 0 : mOffsetsWithin[static_cast<std::size_t>(radius)];
    // These queries go round the table of results: a viewer outside the grid has no slot to serve
    // as key, and a list longer than the words of one entry could not be stored.
    if (!mSightGridKept || !isInGrid(x, y) || nbOffsets == 0 || nbOffsets > SIGHT_CACHE_WORDS * 64)
    {
        forEachVisibleTile(x, y, radius, emit);
        return;
    }

    // Viewers often stand where another stood with the same radius and nothing changed since.
    const uint32_t slot = static_cast<uint32_t>(static_cast<std::size_t>(x) * mMapSizeY + y);
    // The table of recent results is filled at the first query on a grid, in the storage
    // reserved with the grid (a new grid empties it but keeps its storage).
    if (mSightCache.empty())
    {
        const std::size_t size = sightResultsSize();
        mSightCache.resize(size);
        mSightCacheWords.resize(size * SIGHT_CACHE_WORDS);
    }
    // Each viewer slot and radius has a single possible entry, and two that share it replace each
    // other. The comparison of slot and radius below tells them apart.
    const std::size_t at = ((slot * 2654435761u) ^ (static_cast<uint32_t>(radius) * 40503u)) % mSightCache.size();
    SightCacheEntry& entry = mSightCache[at];
    uint64_t* words = &mSightCacheWords[at * SIGHT_CACHE_WORDS];
    if (entry.mSlotPlusOne == slot + 1 && entry.mRadius == radius && sightUnchangedSince(x, y, radius, entry.mStamp))
    {
        for (uint32_t w = 0; w * 64 < nbOffsets; ++w)
        {
            // Visits the set bits from the lowest up; bits &= bits - 1 drops the one just handled.
            // Bits 2 and 4 of word 1 give indexes 66 and 68.
            for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
            {
                const uint32_t index = w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
                const SightOffset& offset = mVisibleOffsets[index];
                // Only cells of the grid were marked, and a tile put in since moved the clock.
                const int64_t tx = static_cast<int64_t>(x) + offset.mDx;
                const int64_t ty = static_cast<int64_t>(y) + offset.mDy;
                if (tx < 0 || ty < 0 || tx >= mMapSizeX || ty >= mMapSizeY)
                    continue;
                const std::size_t cell = static_cast<std::size_t>(tx) * static_cast<std::size_t>(mMapSizeY)
                    + static_cast<std::size_t>(ty);
                if (sightBlockAt(cell) != SIGHT_NO_TILE)
                    emit(index, mTiles[cell]);
            }
        }
        return;
    }
    std::fill(words, words + SIGHT_CACHE_WORDS, 0);
    forEachVisibleTile(x, y, radius, [words, &emit](uint32_t index, Tile* tile) {
        emit(index, tile);
        words[index >> 6] |= uint64_t(1) << (index & 63);
    });
    // The key is stored as slot + 1 so that an entry holding 0 matches no viewer, slot 0 included.
    // The stamp is the clock value that sightUnchangedSince later compares with the blocks.
    entry.mSlotPlusOne = slot + 1;
    entry.mRadius = radius;
    entry.mStamp = mSightClock;
}

// The mask has one bit per entry of mVisibleOffsets within the radius. It stays readable after the
// table grows, because a larger table begins with the same entries in the same order. It tells
// nothing of later changes on the map; those are for sightUnchangedSince.
void TileContainer::markVisibleTiles(int32_t x, int32_t y, int32_t radius, std::vector<uint64_t>& mask)
{
    const uint32_t nbRecords = sightRecordCount(radius);
    const uint32_t count = nbRecords == 0 ? 0 : mOffsetsWithin[static_cast<std::size_t>(radius)];
    mask.assign((static_cast<std::size_t>(count) + 63) / 64, 0);
    forEachVisibleTile(x, y, radius, [&mask](uint32_t index, Tile*) { mask[index >> 6] |= uint64_t(1) << (index & 63); });
}

// With a mask the view walks mVisibleOffsets, the order its bits were set in; without one it
// covers the whole disc in mDiscOffsets. Being const, it cannot grow the table, so a radius not
// built yet gives an empty view. The view points to the mask and to this container, and both must
// outlive it.
SightTiles TileContainer::sightTiles(int32_t x, int32_t y, int32_t radius, const std::vector<uint64_t>* mask) const
{
    if (radius < 0 || static_cast<std::size_t>(radius) >= mOffsetsWithin.size())
        return SightTiles();
    uint32_t count = mOffsetsWithin[static_cast<std::size_t>(radius)];
    // A mask shorter than the list (not taken for this radius) lists no tile beyond its end.
    if (mask != nullptr)
        count = static_cast<uint32_t>(std::min<std::size_t>(count, mask->size() * 64));
    return SightTiles(this, x, y, count, mask != nullptr ? &mVisibleOffsets : &mDiscOffsets, mask);
}

// Looks up where an offset stands in one of the two lists. The index tables are squares of side 2
// * radius + 1: for radius 2, offset (1, -1) is at (1 + 2) * 5 + (-1 + 2) = 16.
bool TileContainer::sightOffsetIndex(bool visibleOrder, int64_t dx, int64_t dy, uint32_t& index) const
{
    const int64_t radius = mTileDistanceRadius;
    if (dx < -radius || dx > radius || dy < -radius || dy > radius)
        return false;
    const std::vector<uint32_t>& indexes = visibleOrder ? mVisibleIndex : mDiscIndex;
    const std::size_t slot = static_cast<std::size_t>((dx + radius) * (2 * radius + 1) + dy + radius);
    if (slot >= indexes.size() || indexes[slot] == UINT32_MAX)
        return false;
    index = indexes[slot];
    return true;
}

bool SightTiles::contains(const Tile* tile) const
{
    if (tile == nullptr || mContainer == nullptr)
        return false;
    uint32_t index = 0;
    const int64_t dx = static_cast<int64_t>(tile->getX()) - mX;
    const int64_t dy = static_cast<int64_t>(tile->getY()) - mY;
    // The lists are sorted by distance, so comparing the index with mCount is the radius test, and
    // no walk over the view is needed.
    if (!mContainer->sightOffsetIndex(mMask != nullptr, dx, dy, index) || index >= mCount)
        return false;
    if (mMask != nullptr && (index >> 6 >= mMask->size() || ((*mMask)[index >> 6] >> (index & 63) & 1) == 0))
        return false;
    const SightOffset& offset = (*mOffsets)[index];
    // The position alone does not settle it: a tile with the same coordinates that is not the one
    // in this grid is not contained.
    return mContainer->tileAtOffset(mX, mY, offset.mDx, offset.mDy) == tile;
}

// Returns how many table entries lie within the radius and first grows the table if needed. Call
// it before taking pointers into the table or reading mOffsetsWithin at this radius, since growth
// refills those vectors.
uint32_t TileContainer::sightRecordCount(int32_t radius)
{
    if (radius < 0)
        return 0;
    if (radius > mTileDistanceRadius)
        buildTileDistance(radius);
    // A table never built (radius 0) holds no entry.
    const std::size_t index = static_cast<std::size_t>(radius);
    return index < mRecordsWithin.size() ? mRecordsWithin[index] : 0;
}

// Works on eight octants, each with its own copy of the table entries. It first gathers the tiles,
// then lets each blocking tile raise the shadows on the entries behind it, and last reads the
// shadows in list order. A blocking tile is itself visited unless something nearer hides it, and
// the viewer's own tile casts no shadow.
template <typename Visit>
void TileContainer::forEachVisibleTile(int32_t x, int32_t y, int32_t radius, Visit&& visit)
{
    const std::size_t nbRecords = sightRecordCount(radius);
    if (nbRecords == 0)
        return;

    // A viewer so far out that an offset would wrap the int32 range sees no tile of the grid.
    const int64_t reach = radius;
    if (static_cast<int64_t>(x) + reach > INT32_MAX || static_cast<int64_t>(x) - reach < INT32_MIN
        || static_cast<int64_t>(y) + reach > INT32_MAX || static_cast<int64_t>(y) - reach < INT32_MIN)
    {
        return;
    }
    if (mSightGridKept)
    {
        forEachVisibleTileKept(x, y, radius, nbRecords, visit);
        return;
    }

    // Per octant the tile of each table entry and the shadow cast on it; kept between queries
    // (each thread its own) and reset here.
    thread_local std::array<std::vector<Tile*>, 8> tiles;
    thread_local std::array<std::vector<double>, 8> lowerShadows;
    thread_local std::array<std::vector<double>, 8> upperShadows;
    const bool inside = static_cast<int64_t>(x) - reach >= 0 && static_cast<int64_t>(y) - reach >= 0
        && static_cast<int64_t>(x) + reach < mMapSizeX && static_cast<int64_t>(y) + reach < mMapSizeY;
    for (int32_t j = 0; j < 8; ++j)
    {
        std::vector<Tile*>& records = tiles[j];
        records.resize(nbRecords);
        lowerShadows[j].assign(nbRecords, 0.0);
        upperShadows[j].assign(nbRecords, 0.0);
        // The entry (dx, dy) stands for (x + ax * dx + bx * dy, y + ay * dx + by * dy).
        int32_t ax = 0;
        int32_t bx = 0;
        int32_t ay = 0;
        int32_t by = 0;
        octantPosition(j, 0, 0, 1, 0, ax, ay);
        octantPosition(j, 0, 0, 0, 1, bx, by);
        if (inside)
        {
            // The whole square lies in the grid: no bound to check.
            Tile* const* base = &mTiles[static_cast<std::size_t>(x) * mMapSizeY + y];
            const std::ptrdiff_t stepA = static_cast<std::ptrdiff_t>(ax) * mMapSizeY + ay;
            const std::ptrdiff_t stepB = static_cast<std::ptrdiff_t>(bx) * mMapSizeY + by;
            for (std::size_t k = 0; k < nbRecords; ++k)
            {
                const TileDistance& dist = mTileDistances[k];
                records[k] = base[stepA * dist.mDx + stepB * dist.mDy];
            }
        }
        else
        {
            for (std::size_t k = 0; k < nbRecords; ++k)
            {
                const TileDistance& dist = mTileDistances[k];
                records[k] = getTile(x + ax * dist.mDx + bx * dist.mDy, y + ay * dist.mDx + by * dist.mDy);
            }
        }
    }

    // All eight octants are needed although axis and diagonal tiles appear in two of them: a
    // blocker on the border between two octants has to shade both sides.
    for (int32_t j = 0; j < 8; ++j)
    {
        const std::vector<Tile*>& records = tiles[j];
        double* lower = lowerShadows[j].data();
        double* upper = upperShadows[j].data();
        for (std::size_t k = 0; k < nbRecords; ++k)
        {
            Tile* tile = records[k];
            if (tile == nullptr || tile->permitsVision())
                continue;
            // Each list runs in table order: the entries beyond the radius come last.
            const TileDistance& dist = mTileDistances[k];
            for (const auto& shadow : dist.mLowerRayShadows)
            {
                if (shadow.first >= nbRecords)
                    break;
                // Shadows on the same side start from the same edge of the tile, so they overlap
                // and the larger one counts. Parts of 0.3 and 0.2 make 0.3, not 0.5.
                lower[shadow.first] = std::max(lower[shadow.first], shadow.second);
            }
            for (const auto& shadow : dist.mUpperRayShadows)
            {
                if (shadow.first >= nbRecords)
                    break;
                upper[shadow.first] = std::max(upper[shadow.first], shadow.second);
            }
        }
    }

    uint32_t index = 0;
    for (std::size_t k = 0; k < nbRecords; ++k)
    {
        const TileDistance& dist = mTileDistances[k];
        // The centre is one tile, and axis and diagonal entries give only four, as octants 4 to 7
        // would repeat them. The index advances for missing tiles too, which keeps it equal to the
        // position in mVisibleOffsets.
        const int32_t nbOctants = (dist.mDx == 0) ? 1 : (dist.mKind != TileDistanceKind::other ? 4 : 8);
        for (int32_t j = 0; j < nbOctants; ++j, ++index)
        {
            Tile* tile = tiles[j][k];
            if (tile == nullptr)
                continue;
            double lower = lowerShadows[j][k];
            double upper = upperShadows[j][k];
            if (dist.mKind == TileDistanceKind::diagonal)
            {
                // The diagonal tile is shared with the mirror octant, whose rays run the
                // other way round.
                lower = std::max(lower, upperShadows[j + 4][k]);
                upper = std::max(upper, lowerShadows[j + 4][k]);
            }
            // A tile is visible when at most half of it is covered. A blocker at (1, 0) shades (1,
            // 1) by exactly 0.5, which leaves it visible. If (0, 1) blocks as well, the mirror
            // octant adds another 0.5 on the other side and the tile is hidden.
            if (lower + upper <= 0.5)
                visit(index, tile);
        }
    }
}

// Asks the tile once and remembers the answer, including that there is no tile. The answer stays
// until the cell is set back to 0, as sightChanged does, so changing vision or the tile of a cell
// without that call leaves sight results wrong.
uint8_t TileContainer::sightBlockAt(std::size_t slot)
{
    uint8_t block = mSightBlocks[slot];
    if (block == SIGHT_UNKNOWN)
    {
        const Tile* tile = mTiles[slot];
        block = tile == nullptr ? SIGHT_NO_TILE : (tile->permitsVision() ? SIGHT_CLEAR : SIGHT_BLOCKED);
        mSightBlocks[slot] = block;
    }
    return block;
}

// Turns the offsets into slot distances, first for each octant in table order, then for
// mVisibleOffsets. They hold for one column height: with mMapSizeY 20, entry (3, 1) in octant 1 is
// offset (1, -3) and step 17. They are usable only where the whole square is in the grid.
void TileContainer::buildSightSteps()
{
    const std::size_t count = mTileDistances.size();
    mSightSteps.assign(8 * count + mVisibleOffsets.size(), 0);
    for (int32_t j = 0; j < 8; ++j)
    {
        int32_t ax = 0;
        int32_t ay = 0;
        int32_t bx = 0;
        int32_t by = 0;
        octantPosition(j, 0, 0, 1, 0, ax, ay);
        octantPosition(j, 0, 0, 0, 1, bx, by);
        const std::ptrdiff_t stepA = static_cast<std::ptrdiff_t>(ax) * mMapSizeY + ay;
        const std::ptrdiff_t stepB = static_cast<std::ptrdiff_t>(bx) * mMapSizeY + by;
        std::ptrdiff_t* steps = &mSightSteps[static_cast<std::size_t>(j) * count];
        for (std::size_t k = 0; k < count; ++k)
            steps[k] = stepA * mTileDistances[k].mDx + stepB * mTileDistances[k].mDy;
    }
    std::ptrdiff_t* steps = &mSightSteps[8 * count];
    for (std::size_t i = 0; i < mVisibleOffsets.size(); ++i)
        steps[i] = static_cast<std::ptrdiff_t>(mVisibleOffsets[i].mDx) * mMapSizeY + mVisibleOffsets[i].mDy;
    mSightStepsSizeY = mMapSizeY;
}

template <typename Visit>
void TileContainer::forEachVisibleTileKept(int32_t x, int32_t y, int32_t radius, std::size_t nbRecords, Visit&& visit)
{
    // The same tiles as forEachVisibleTile: a shadow part above one half hides its tile whatever
    // else falls on it (the sum of the two sides can only be larger), so those parts are kept as
    // bits; the others are taken with the same maxima and the same sum as there.
    const std::size_t count = mTileDistances.size();
    if (mSightStepsSizeY != mMapSizeY)
        buildSightSteps();
    const std::size_t words = (nbRecords + 63) / 64;
    thread_local std::vector<uint64_t> blockers;
    thread_local std::vector<uint64_t> hidden;
    thread_local std::vector<uint64_t> shaded;
    // The soft shadow parts, octant after octant, all zero between queries: a query sets back
    // to zero only the entries it raised (those of shaded). Should a query stop half way, the
    // next one clears them all.
    thread_local std::vector<double> lowerShadows;
    thread_local std::vector<double> upperShadows;
    thread_local bool shadowsClear = false;
    blockers.assign(8 * words, 0);
    hidden.assign(8 * words, 0);
    shaded.assign(8 * words, 0);
    // Entries are laid out by the record count of the present query, so a value left from another
    // radius would fall on some other tile. That is why the arrays must be all zero here.
    if (!shadowsClear || lowerShadows.size() < 8 * nbRecords)
    {
        const std::size_t size = std::max(lowerShadows.size(), 8 * nbRecords);
        lowerShadows.assign(size, 0.0);
        upperShadows.assign(size, 0.0);
    }
    shadowsClear = false;

    const int64_t reach = radius;
    const bool inside = static_cast<int64_t>(x) - reach >= 0 && static_cast<int64_t>(y) - reach >= 0
        && static_cast<int64_t>(x) + reach < mMapSizeX && static_cast<int64_t>(y) + reach < mMapSizeY;
    const std::ptrdiff_t centre = inside ? static_cast<std::ptrdiff_t>(x) * mMapSizeY + y : 0;

    for (int32_t j = 0; j < 8; ++j)
    {
        uint64_t* blocking = &blockers[static_cast<std::size_t>(j) * words];
        if (inside)
        {
            // The whole square lies in the grid: no bound to check.
            const std::ptrdiff_t* steps = &mSightSteps[static_cast<std::size_t>(j) * count];
            for (std::size_t k = 0; k < nbRecords; ++k)
            {
                const std::size_t slot = static_cast<std::size_t>(centre + steps[k]);
                if (sightBlockAt(slot) == SIGHT_BLOCKED)
                    blocking[k >> 6] |= uint64_t(1) << (k & 63);
            }
            continue;
        }
        int32_t ax = 0;
        int32_t ay = 0;
        int32_t bx = 0;
        int32_t by = 0;
        octantPosition(j, 0, 0, 1, 0, ax, ay);
        octantPosition(j, 0, 0, 0, 1, bx, by);
        for (std::size_t k = 0; k < nbRecords; ++k)
        {
            const TileDistance& dist = mTileDistances[k];
            const int64_t tx = static_cast<int64_t>(x) + ax * dist.mDx + bx * dist.mDy;
            const int64_t ty = static_cast<int64_t>(y) + ay * dist.mDx + by * dist.mDy;
            if (tx < 0 || ty < 0 || tx >= mMapSizeX || ty >= mMapSizeY)
                continue;
            const std::size_t slot = static_cast<std::size_t>(tx) * static_cast<std::size_t>(mMapSizeY)
                + static_cast<std::size_t>(ty);
            if (sightBlockAt(slot) == SIGHT_BLOCKED)
                blocking[k >> 6] |= uint64_t(1) << (k & 63);
        }
    }

    const SoftShadow* soft = mSoftShadows.data();
    for (std::size_t j = 0; j < 8; ++j)
    {
        uint64_t* hides = &hidden[j * words];
        uint64_t* raised = &shaded[j * words];
        double* lower = &lowerShadows[j * nbRecords];
        double* upper = &upperShadows[j * nbRecords];
        for (std::size_t w = 0; w < words; ++w)
        {
            for (uint64_t bits = blockers[j * words + w]; bits != 0; bits &= bits - 1)
            {
                const std::size_t q = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                // Takes the blocker's complete hidden set, 64 entries at a time. Rows may be
                // longer than this query needs; only the words within its radius are read.
                const uint64_t* hard = &mHardShadows[q * mShadowWords];
                for (std::size_t i = 0; i < words; ++i)
                    hides[i] |= hard[i];
                // mSoftBegin holds two starts per entry: from 2 * q the lower parts, from 2 * q +
                // 1 the upper parts, up to the start of the next entry.
                for (uint32_t s = mSoftBegin[2 * q], end = mSoftBegin[2 * q + 1]; s < end; ++s)
                {
                    // Each list runs in table order: the entries beyond the radius come last.
                    const uint32_t e = soft[s].mEntry;
                    if (e >= nbRecords)
                        break;
                    lower[e] = std::max(lower[e], soft[s].mPart);
                    raised[e >> 6] |= uint64_t(1) << (e & 63);
                }
                for (uint32_t s = mSoftBegin[2 * q + 1], end = mSoftBegin[2 * q + 2]; s < end; ++s)
                {
                    const uint32_t e = soft[s].mEntry;
                    if (e >= nbRecords)
                        break;
                    upper[e] = std::max(upper[e], soft[s].mPart);
                    raised[e >> 6] |= uint64_t(1) << (e & 63);
                }
            }
        }
    }
    // The diagonal tile is shared with the mirror octant, whose rays run the other way round:
    // what hides it there hides it here (only octants 0 to 3 list it).
    for (std::size_t j = 0; j < 4; ++j)
    {
        for (std::size_t w = 0; w < words; ++w)
            hidden[j * words + w] |= hidden[(j + 4) * words + w] & mDiagonalEntries[w];
    }

    const uint32_t nbOffsets = mOffsetsWithin[static_cast<std::size_t>(radius)];
    const uint32_t* entries = mVisibleEntries.data();
    const std::ptrdiff_t* offsetSteps = &mSightSteps[8 * count];
    for (uint32_t index = 0; index < nbOffsets; ++index)
    {
        const uint32_t entry = entries[index];
        // Unpacks what buildSightShadows stored: the table entry above bit 4, the diagonal flag in
        // bit 3 and the octant below it. The value 90 is entry 5, diagonal, octant 2.
        const std::size_t k = entry >> 4;
        const std::size_t o = entry & 7;
        if ((hidden[o * words + (k >> 6)] >> (k & 63) & 1) != 0)
            continue;
        std::size_t slot = 0;
        if (inside)
            slot = static_cast<std::size_t>(centre + offsetSteps[index]);
        else
        {
            const int64_t tx = static_cast<int64_t>(x) + mVisibleOffsets[index].mDx;
            const int64_t ty = static_cast<int64_t>(y) + mVisibleOffsets[index].mDy;
            if (tx < 0 || ty < 0 || tx >= mMapSizeX || ty >= mMapSizeY)
                continue;
            slot = static_cast<std::size_t>(tx) * static_cast<std::size_t>(mMapSizeY) + static_cast<std::size_t>(ty);
        }
        // The sight grid tells an empty cell: the tile is read only for the visit.
        if (sightBlockAt(slot) == SIGHT_NO_TILE)
            continue;
        double lower = lowerShadows[o * nbRecords + k];
        double upper = upperShadows[o * nbRecords + k];
        if ((entry & 8) != 0)
        {
            lower = std::max(lower, upperShadows[(o + 4) * nbRecords + k]);
            upper = std::max(upper, lowerShadows[(o + 4) * nbRecords + k]);
        }
        if (lower + upper <= 0.5)
            visit(index, mTiles[slot]);
    }

    // Clears only what this query raised, which is much less work than wiping eight full arrays.
    // The flag is set after the loop, so a visit that throws leaves it false.
    for (std::size_t j = 0; j < 8; ++j)
    {
        for (std::size_t w = 0; w < words; ++w)
        {
            for (uint64_t bits = shaded[j * words + w]; bits != 0; bits &= bits - 1)
            {
                const std::size_t e = j * nbRecords + w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                lowerShadows[e] = 0.0;
                upperShadows[e] = 0.0;
            }
        }
    }
    shadowsClear = true;
}

// Recasts the shadow lists into the forms forEachVisibleTileKept reads: bit rows for parts above
// one half, a flat list for the smaller ones. It needs the finished shadow lists and
// mVisibleOffsets, so it runs at the end of buildTileDistance.
void TileContainer::buildSightShadows()
{
    const std::size_t count = mTileDistances.size();
    mShadowWords = (count + 63) / 64;
    mHardShadows.assign(count * mShadowWords, 0);
    mSoftShadows.clear();
    mSoftBegin.assign(2 * count + 1, 0);
    for (std::size_t q = 0; q < count; ++q)
    {
        const TileDistance& dist = mTileDistances[q];
        uint64_t* hard = &mHardShadows[q * mShadowWords];
        for (int32_t side = 0; side < 2; ++side)
        {
            mSoftBegin[2 * q + static_cast<std::size_t>(side)] = static_cast<uint32_t>(mSoftShadows.size());
            for (const auto& shadow : side == 0 ? dist.mLowerRayShadows : dist.mUpperRayShadows)
            {
                if (shadow.second > 0.5)
                    hard[shadow.first >> 6] |= uint64_t(1) << (shadow.first & 63);
                else if (shadow.second > 0.0)
                    mSoftShadows.push_back({shadow.first, shadow.second});
                // A part of zero or less (or not a number) never raises a maximum that starts at zero.
            }
        }
    }
    mSoftBegin[2 * count] = static_cast<uint32_t>(mSoftShadows.size());

    mDiagonalEntries.assign(mShadowWords, 0);
    mVisibleEntries.clear();
    mVisibleEntries.reserve(mVisibleOffsets.size());
    for (std::size_t k = 0; k < count; ++k)
    {
        const TileDistance& dist = mTileDistances[k];
        const bool diagonal = dist.mKind == TileDistanceKind::diagonal;
        if (diagonal)
            mDiagonalEntries[k >> 6] |= uint64_t(1) << (k & 63);
        const uint32_t nbOctants = (dist.mDx == 0) ? 1 : (dist.mKind != TileDistanceKind::other ? 4 : 8);
        // Uses the same entry and octant order as mVisibleOffsets, so one index serves both lists.
        for (uint32_t j = 0; j < nbOctants; ++j)
            mVisibleEntries.push_back(static_cast<uint32_t>(k) * 16 + (diagonal ? 8 : 0) + j);
    }
    // The steps follow the table.
    mSightStepsSizeY = -1;
}

// Writes two values in both cases, so a reader that expects a position stays in step with the
// packet even after the error.
void TileContainer::tileToPacket(BDPacket& packet, const Tile* tile) const
{
    if (tile == nullptr)
    {
        BD_LOG_ERR("tile=nullptr");
        packet << int32_t(-1) << int32_t(-1);
        return;
    }
    packet << tile->getX() << tile->getY();
}

Tile* TileContainer::getTileUnder(float x, float y) const
{
    // NaN would round to the first tile.
    if (std::isnan(x) || std::isnan(y))
        return nullptr;
    return getTile(Helper::roundFloat(x), Helper::roundFloat(y));
}

Tile* TileContainer::getTileUnder(const Ogre::Vector3& position) const
{
    if (!std::isfinite(position.z))
        return nullptr;
    return getTileUnder(position.x, position.y);
}

bool TileContainer::holdsDirection(const Ogre::Vector3& direction) const
{
    const float longest = static_cast<float>(std::max(mMapSizeX, mMapSizeY));
    // The negated comparison also refuses NaN, which a plain test for larger values would let
    // through. On a map of 30 by 20, each component may run from -30 to 30.
    for (float component : {direction.x, direction.y, direction.z})
        if (!(std::fabs(component) <= longest))
            return false;
    return true;
}

Tile* TileContainer::tileFromPacket(BDPacket& packet) const
{
    int32_t x = 0;
    int32_t y = 0;
    if (!(packet >> x >> y))
    {
        BD_LOG_ERR("packet >> x >> y");
        return nullptr;
    }
    Tile* tile = getTile(x, y);
    if (tile == nullptr)
    {
        BD_LOG_ERR("tile=" + std::to_string(x) + "," + std::to_string(y));
        return nullptr;
    }
    return tile;
}

// Entries equal in both distance and mDy are equal in mDx too, so no two entries tie and the
// sorted order is fully determined. This keeps indexes, masks and kept results valid when the
// table is rebuilt for a larger radius.
bool TileContainer::tileDistanceLess(const TileDistance& a, const TileDistance& b)
{
    if (a.mDistSquared != b.mDistSquared)
        return a.mDistSquared < b.mDistSquared;
    // Fixed order among equal distances: the offset nearer the axis first.
    return a.mDy < b.mDy;
}

// Rebuilds every table from nothing for the larger radius; it never shrinks them. For each blocker
// q it works out how much of each farther tile r is shaded, treating tiles as unit squares seen
// from the middle of the viewer's tile.
void TileContainer::buildTileDistance(int32_t radius)
{
    if (mTileDistanceRadius >= radius)
        return;

    mTileDistances.clear();
    // Only offsets with 0 <= dy <= dx are kept, and the octants supply the others. Radius 2 gives
    // 6 entries that stand for 1 + 4 + 4 + 4 + 8 + 4 = 25 tiles, the full 5 by 5 square.
    for (int32_t dy = 0; dy <= radius; ++dy)
    {
        for (int32_t dx = dy; dx <= radius; ++dx)
        {
            TileDistance dist;
            dist.mDx = dx;
            dist.mDy = dy;
            if (dy == 0)
                dist.mKind = TileDistanceKind::axis;
            else if (dx == dy)
                dist.mKind = TileDistanceKind::diagonal;
            else
                dist.mKind = TileDistanceKind::other;
            dist.mDistSquared = dx * dx + dy * dy;
            mTileDistances.push_back(dist);
        }
    }
    std::sort(mTileDistances.begin(), mTileDistances.end(), &TileContainer::tileDistanceLess);

    const std::size_t count = mTileDistances.size();
    for (std::size_t qi = 0; qi < count; ++qi)
    {
        TileDistance& q = mTileDistances[qi];
        if (q.mDx == 0)
            continue;
        const double A = q.mDx;
        const double B = q.mDy;
        // H is the slope of the ray over the blocker's near upper corner and L that of the ray
        // under its far lower corner. The shadow lies between them. A is at least 1 here, so
        // neither divisor can be 0.
        const double H = (B + 0.5) / (A - 0.5);
        const double L = (B - 0.5) / (A + 0.5);
        for (std::size_t i = 0; i < count; ++i)
        {
            if (i == qi)
                continue;
            const TileDistance& r = mTileDistances[i];
            if (r.mDx < q.mDx || r.mDy < q.mDy)
                continue;
            const double l = r.mDx - 0.5;
            const double m = r.mDx + 0.5;
            const double g = r.mDy - 0.5;
            const double t = r.mDy + 0.5;
            const double uL = l * H;
            const double uR = m * H;
            const double vL = l * L;
            const double vR = m * L;

            // U is the part of r below the upper ray: a triangle when the ray enters through the
            // bottom edge, everything or all but a corner when it rises past the top, a trapezoid
            // otherwise. For blocker (1, 0) and r = (1, 1), the ray runs from 0.5 to 1.5 and U is
            // 0.5.
            double U = 0.0;
            if (uL < g)
                U = (m - g / H) * (uR - g) / 2.0;
            else if (uR > t)
                U = (uL >= t) ? 1.0 : 1.0 - (t / H - l) * (t - uL) / 2.0;
            else
                U = (uR - uL) / 2.0 + (uL - g);

            const uint32_t index = static_cast<uint32_t>(i);
            // An axis blocker shades only from the lower edge up in this octant; its other half is
            // handled in the mirror octant, where it appears too.
            if (q.mKind == TileDistanceKind::axis)
            {
                if (r.mKind == TileDistanceKind::axis)
                    q.mUpperRayShadows.emplace_back(index, 1.0);
                else if (uR > g)
                    q.mUpperRayShadows.emplace_back(index, U);
                continue;
            }

            if (vL >= t || uR <= g)
                continue;
            // When the lower ray crosses r, the part above that ray is shaded. Blocker (2, 1) has
            // L = 0.2, and across r = (4, 1) the ray climbs from 0.7 to 0.9, so 1 - (0.1 + 0.2) =
            // 0.7 is shaded. If the ray passes below r, the upper ray sets the shadow instead.
            if (vL >= g)
            {
                if (vR > t)
                    q.mLowerRayShadows.emplace_back(index, (t / L - l) * (t - vL) / 2.0);
                else
                    q.mLowerRayShadows.emplace_back(index, 1.0 - ((vR - vL) / 2.0 + (vL - g)));
            }
            else if (vR > g)
                q.mLowerRayShadows.emplace_back(index, 1.0 - (m - g / L) * (vR - g) / 2.0);
            else
                q.mUpperRayShadows.emplace_back(index, U);
        }
    }
    mTileDistanceRadius = radius;

    // The offsets of every entry in both orders, and where each offset stands in them.
    mDiscOffsets.clear();
    mVisibleOffsets.clear();
    // Counts the tiles before each entry. One count serves both lists, since an entry adds 1, 4 or
    // 8 offsets to each of them and only the order inside the entry differs.
    std::vector<uint32_t> offsetsBefore(count + 1, 0);
    for (std::size_t k = 0; k < count; ++k)
    {
        const TileDistance& dist = mTileDistances[k];
        const int32_t dx = dist.mDx;
        const int32_t dy = dist.mDy;
        offsetsBefore[k] = static_cast<uint32_t>(mDiscOffsets.size());
        if (dx == 0)
            mDiscOffsets.push_back({0, 0});
        else if (dist.mKind == TileDistanceKind::axis)
            mDiscOffsets.insert(mDiscOffsets.end(), {{dx, 0}, {-dx, 0}, {0, dx}, {0, -dx}});
        else if (dist.mKind == TileDistanceKind::diagonal)
            mDiscOffsets.insert(mDiscOffsets.end(), {{dx, dx}, {dx, -dx}, {-dx, dx}, {-dx, -dx}});
        else
        {
            mDiscOffsets.insert(mDiscOffsets.end(),
                {{dx, dy}, {dx, -dy}, {-dx, dy}, {-dx, -dy}, {dy, dx}, {dy, -dx}, {-dy, dx}, {-dy, -dx}});
        }
        const int32_t nbOctants = (dx == 0) ? 1 : (dist.mKind != TileDistanceKind::other ? 4 : 8);
        for (int32_t j = 0; j < nbOctants; ++j)
        {
            SightOffset offset;
            octantPosition(j, 0, 0, dx, dy, offset.mDx, offset.mDy);
            mVisibleOffsets.push_back(offset);
        }
    }
    offsetsBefore[count] = static_cast<uint32_t>(mDiscOffsets.size());
    const std::size_t side = 2 * static_cast<std::size_t>(radius) + 1;
    const std::array<std::pair<const std::vector<SightOffset>*, std::vector<uint32_t>*>, 2> orders{
        {{&mDiscOffsets, &mDiscIndex}, {&mVisibleOffsets, &mVisibleIndex}}};
    for (const auto& order : orders)
    {
        order.second->assign(side * side, UINT32_MAX);
        for (std::size_t i = 0; i < order.first->size(); ++i)
        {
            const SightOffset& offset = (*order.first)[i];
            const std::size_t slot = static_cast<std::size_t>(offset.mDx + radius) * side
                + static_cast<std::size_t>(offset.mDy + radius);
            (*order.second)[slot] = static_cast<uint32_t>(i);
        }
    }

    mRecordsWithin.assign(static_cast<std::size_t>(radius) + 1, 0);
    mOffsetsWithin.assign(static_cast<std::size_t>(radius) + 1, 0);
    for (int32_t r = 0; r <= radius; ++r)
    {
        const int64_t radiusSquared = static_cast<int64_t>(r) * r;
        uint32_t n = 0;
        // n ends as the number of entries within r, and the offsets before entry n are then the
        // tiles within r. In a table of radius 2, r = 1 gives 2 entries and 5 offsets, and r = 2
        // gives 4 entries and 13 offsets.
        while (n < count && mTileDistances[n].mDistSquared <= radiusSquared)
            ++n;
        mRecordsWithin[static_cast<std::size_t>(r)] = n;
        mOffsetsWithin[static_cast<std::size_t>(r)] = offsetsBefore[n];
    }
    buildSightShadows();
}

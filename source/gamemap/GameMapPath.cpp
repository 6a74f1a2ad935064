// Flood fill (reachability colours) and the A* route search of GameMap.

#include "gamemap/GameMap.h"

#include "entities/Building.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/PathTerrain.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

// GameMap's lines carry the module "GameMap", whichever of its source files logs them.
#define BD_GAMEMAP_LOG(level, message) BD_LOG_AS("source/gamemap/GameMap.cpp", level, message)

namespace
{
bool isGroundType(TileType type)
{
    return type == TileType::dirt || type == TileType::gold || type == TileType::rock;
}

//! The kinds a floor tile of this terrain carries, in the order colours are handed out.
const std::vector<FloodFillType>& kindsForTerrain(TileType type)
{
    static const std::vector<FloodFillType> ground = {FloodFillType::ground, FloodFillType::groundWater,
        FloodFillType::groundLava, FloodFillType::groundWaterLava};
    static const std::vector<FloodFillType> water = {FloodFillType::groundWater, FloodFillType::groundWaterLava};
    static const std::vector<FloodFillType> lava = {FloodFillType::groundLava, FloodFillType::groundWaterLava};
    static const std::vector<FloodFillType> none;
    if (isGroundType(type))
        return ground;
    if (type == TileType::water)
        return water;
    if (type == TileType::lava)
        return lava;
    return none;
}

const FloodFillType ALL_KINDS[] = {FloodFillType::ground, FloodFillType::groundWater, FloodFillType::groundLava,
    FloodFillType::groundWaterLava};
constexpr uint32_t NB_KINDS = 4;
} // namespace

// ---------------------------------------------------------------------------------------------
// Search state kept between route searches, laid out as the terrain table (a border of empty
// cells around the grid, so neighbours need no bounds test). Per cell: a mark, g and the
// parent cell. Marks grow from search to search, so nothing is cleared per search: a mark
// below the search's base means the cell has not been reached yet, the base itself that it
// has been expanded (closed), and a higher one that it waits in the open list under that
// entry number.
// The open list returns the entry of least f and, among equal f, the one that entered first.
// Entries of one f wait in arrival order in a bucket; the buckets are kept sorted by f. An
// improved record enters again with a new number (its old entry, outdated, is skipped),
// unless its f stays the same: then it keeps its place, as it would in an ordered array.
// ---------------------------------------------------------------------------------------------

struct GameMap::PathSearchState
{
    struct Entry
    {
        uint32_t mSeq;
        int32_t mCell;
    };

    struct Bucket
    {
        double mF = 0.0;
        uint32_t mHead = 0;
        std::vector<Entry> mEntries;
    };

    //! What the search reads of the cells for a walker with terrain speeds.
    PathTerrain mTerrain;

    int32_t mSizeX = 0;
    int32_t mSizeY = 0;
    int32_t mStride = 0;
    std::vector<uint32_t> mMark;
    std::vector<double> mG;
    std::vector<int32_t> mParent;
    uint32_t mBase = 0;
    uint32_t mNextSeq = 0;

    //! The walker's answers asked in this search (cells under a building; every cell for a
    //! walker without terrain speeds): asked once per search and cell.
    std::vector<uint32_t> mAskedIn;
    std::vector<double> mAskedSpeed;
    std::vector<uint8_t> mAskedCell;
    uint32_t mSearch = 0;

    std::vector<Bucket> mBuckets;
    std::vector<uint32_t> mFreeBuckets;
    //! Live buckets by decreasing f: the least f last.
    std::vector<uint32_t> mOrder;

    void prepare(int32_t sizeX, int32_t sizeY)
    {
        if (sizeX != mSizeX || sizeY != mSizeY || mMark.empty())
        {
            mSizeX = sizeX;
            mSizeY = sizeY;
            mStride = sizeY + 2;
            const size_t nbCells = static_cast<size_t>(sizeX + 2) * static_cast<size_t>(mStride);
            mMark.assign(nbCells, 0);
            mG.assign(nbCells, 0.0);
            mParent.assign(nbCells, -1);
            mAskedIn.assign(nbCells, 0);
            mAskedSpeed.assign(nbCells, 0.0);
            mAskedCell.assign(nbCells, PathTerrain::noTile);
            mNextSeq = 0;
            mSearch = 0;
        }
        // A search enters each cell at most nine times (once, then once per improvement by an
        // expanded neighbour): far fewer entries than the numbers left below the limit.
        if (mNextSeq >= 0x80000000u)
        {
            std::fill(mMark.begin(), mMark.end(), 0);
            mNextSeq = 0;
        }
        mBase = ++mNextSeq;
        if (++mSearch == 0)
        {
            std::fill(mAskedIn.begin(), mAskedIn.end(), 0);
            mSearch = 1;
        }
        for (uint32_t id : mOrder)
            releaseBucket(id);
        mOrder.clear();
    }

    int32_t index(int32_t x, int32_t y) const { return (x + 1) * mStride + (y + 1); }
    int32_t xOf(int32_t cell) const { return cell / mStride - 1; }
    int32_t yOf(int32_t cell) const { return cell % mStride - 1; }

    void releaseBucket(uint32_t id)
    {
        Bucket& bucket = mBuckets[id];
        bucket.mEntries.clear();
        bucket.mHead = 0;
        mFreeBuckets.push_back(id);
    }

    uint32_t newBucket(double f)
    {
        uint32_t id;
        if (mFreeBuckets.empty())
        {
            id = static_cast<uint32_t>(mBuckets.size());
            mBuckets.emplace_back();
        }
        else
        {
            id = mFreeBuckets.back();
            mFreeBuckets.pop_back();
        }
        mBuckets[id].mF = f;
        return id;
    }

    void push(int32_t cell, double f)
    {
        const uint32_t seq = ++mNextSeq;
        mMark[static_cast<size_t>(cell)] = seq;
        // Most entries join the bucket of least f or one just above it: look from that end
        // first, then halve the rest.
        size_t end = mOrder.size();
        for (uint32_t tries = 0; tries < 4 && end > 0; ++tries)
        {
            Bucket& bucket = mBuckets[mOrder[end - 1]];
            if (bucket.mF == f)
            {
                bucket.mEntries.push_back({seq, cell});
                return;
            }
            if (bucket.mF > f)
                break;
            --end;
        }
        auto first = std::partition_point(mOrder.begin(), mOrder.begin() + static_cast<std::ptrdiff_t>(end),
            [this, f](uint32_t id) { return mBuckets[id].mF > f; });
        if (first != mOrder.begin() + static_cast<std::ptrdiff_t>(end) && mBuckets[*first].mF == f)
        {
            mBuckets[*first].mEntries.push_back({seq, cell});
            return;
        }
        const uint32_t id = newBucket(f);
        mBuckets[id].mEntries.push_back({seq, cell});
        mOrder.insert(first, id);
    }

    //! The next open cell, closed; -1 when none is left.
    int32_t pop()
    {
        while (!mOrder.empty())
        {
            const uint32_t id = mOrder.back();
            Bucket& bucket = mBuckets[id];
            if (bucket.mHead == bucket.mEntries.size())
            {
                releaseBucket(id);
                mOrder.pop_back();
                continue;
            }
            const Entry entry = bucket.mEntries[bucket.mHead++];
            uint32_t& mark = mMark[static_cast<size_t>(entry.mCell)];
            if (mark != entry.mSeq)
                continue;
            mark = mBase;
            return entry.mCell;
        }
        return -1;
    }

    //! The A* loop; returns the destination cell when reached, else -1. Cells answers
    //! look(cell, x, y, speed, wall): false for no tile.
    template<typename Cells>
    int32_t run(Cells& cells, GameMap& map, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double groundSpeed,
        Seat* seat, bool throughDiggableTiles);
};

namespace
{
//! Cells answered from the map's terrain table and the walker's three speeds; cells under a
//! building are asked of the walker once per search.
struct TableCells
{
    const uint8_t* mCells;
    double mSpeedOf[8];
    std::vector<uint32_t>& mAskedIn;
    std::vector<double>& mAskedSpeed;
    uint32_t mSearch;
    const GameMap& mMap;
    const GameMap::PathMover& mMover;

    bool look(int32_t cell, int32_t x, int32_t y, double& speed, bool& wall)
    {
        const uint8_t byte = mCells[cell];
        const uint8_t speedClass = byte & PathTerrain::CLASS_MASK;
        if (speedClass == PathTerrain::noTile)
            return false;
        wall = (byte & PathTerrain::WALL) != 0;
        if (speedClass != PathTerrain::ask)
        {
            speed = mSpeedOf[speedClass];
            return true;
        }
        const size_t slot = static_cast<size_t>(cell);
        if (mAskedIn[slot] != mSearch)
        {
            Tile* tile = mMap.getTile(x, y);
            if (tile == nullptr)
                return false;
            mAskedIn[slot] = mSearch;
            mAskedSpeed[slot] = mMover.getMoveSpeedOnTile(tile);
        }
        speed = mAskedSpeed[slot];
        return true;
    }
};

//! Cells asked of the walker (getCellForPath), once per search and cell.
struct AskedCells
{
    std::vector<uint32_t>& mAskedIn;
    std::vector<double>& mAskedSpeed;
    std::vector<uint8_t>& mAskedCell;
    uint32_t mSearch;
    const GameMap& mMap;
    const GameMap::PathMover& mMover;

    bool look(int32_t cell, int32_t x, int32_t y, double& speed, bool& wall)
    {
        const size_t slot = static_cast<size_t>(cell);
        if (mAskedIn[slot] != mSearch)
        {
            mAskedIn[slot] = mSearch;
            uint8_t byte = PathTerrain::noTile;
            double tileSpeed = 0.0;
            if (Tile* tile = mMap.getTile(x, y))
            {
                bool tileWall = false;
                mMover.getCellForPath(tile, x, y, tileSpeed, tileWall);
                byte = static_cast<uint8_t>(PathTerrain::ask | (tileWall ? PathTerrain::WALL : 0));
            }
            mAskedCell[slot] = byte;
            mAskedSpeed[slot] = tileSpeed;
        }
        const uint8_t byte = mAskedCell[slot];
        if (byte == PathTerrain::noTile)
            return false;
        wall = (byte & PathTerrain::WALL) != 0;
        speed = mAskedSpeed[slot];
        return true;
    }
};

//! The speed a walker with these terrain speeds has in a table cell of the given class.
void fillSpeedsOfClasses(double (&speedOf)[8], double ground, double water, double lava)
{
    for (double& speed : speedOf)
        speed = 0.0;
    speedOf[PathTerrain::ground] = ground;
    speedOf[PathTerrain::water] = water;
    speedOf[PathTerrain::lava] = lava;
}
} // namespace

template<typename Cells>
int32_t GameMap::PathSearchState::run(Cells& cells, GameMap& map, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
    double groundSpeed, Seat* seat, bool throughDiggableTiles)
{
    const int32_t start = index(x1, y1);
    const int32_t dest = index(x2, y2);
    const uint32_t base = mBase;
    mG[static_cast<size_t>(start)] = 0.0;
    mParent[static_cast<size_t>(start)] = -1;
    push(start, 0.0 + static_cast<double>(std::abs(x2 - x1) + std::abs(y2 - y1)));

    const int32_t stride = mStride;
    while (true)
    {
        const int32_t current = pop();
        if (current < 0 || current == dest)
            return current;
        const int32_t cx = xOf(current);
        const int32_t cy = yOf(current);

        // The speed is that of the tile being left; a wall being dug through is left at ground
        // speed. A diagonal step costs 2 / speed, which is exactly twice 1 / speed.
        double currentSpeed = 0.0;
        bool currentWall = false;
        cells.look(current, cx, cy, currentSpeed, currentWall);
        const double sideCost = 1.0 / (currentWall ? groundSpeed : currentSpeed);
        const double diagonalCost = 2.0 * sideCost;
        const double g0 = mG[static_cast<size_t>(current)];

        // One neighbour; true when it is open (passable, or the start).
        auto step = [&](int32_t n, int32_t nx, int32_t ny, double cost)
        {
            double speed = 0.0;
            bool wall = false;
            if (!cells.look(n, nx, ny, speed, wall))
                return false;
            const bool isOpen = (n == start) || speed > 0.0;
            if (!isOpen && !(throughDiggableTiles && map.getTile(nx, ny)->isDiggable(seat)))
                return false;
            const size_t slot = static_cast<size_t>(n);
            const uint32_t mark = mMark[slot];
            if (mark == base)
                return isOpen;
            const double g = g0 + cost;
            const double h = static_cast<double>(std::abs(x2 - nx) + std::abs(y2 - ny));
            if (mark < base)
            {
                mG[slot] = g;
                mParent[slot] = current;
                push(n, g + h);
            }
            else if (g < mG[slot])
            {
                const double before = mG[slot] + h;
                mG[slot] = g;
                mParent[slot] = current;
                const double f = g + h;
                if (f != before)
                    push(n, f);
            }
            return isOpen;
        };

        // The four sides, then each diagonal whose two flanking sides are open.
        const bool left = step(current - stride, cx - 1, cy, sideCost);
        const bool right = step(current + stride, cx + 1, cy, sideCost);
        const bool down = step(current - 1, cx, cy - 1, sideCost);
        const bool up = step(current + 1, cx, cy + 1, sideCost);
        if (left && down)
            step(current - stride - 1, cx - 1, cy - 1, diagonalCost);
        if (left && up)
            step(current - stride + 1, cx - 1, cy + 1, diagonalCost);
        if (right && down)
            step(current + stride - 1, cx + 1, cy - 1, diagonalCost);
        if (right && up)
            step(current + stride + 1, cx + 1, cy + 1, diagonalCost);
    }
}

void GameMap::PathMover::getCellForPath(Tile* tile, int32_t, int32_t, double& speed, bool& wall) const
{
    speed = getMoveSpeedOnTile(tile);
    wall = (tile->getFullness() != 0.0);
}

bool GameMap::PathMover::getTerrainSpeeds(const GameMap&, double&, double&, double&) const
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Flood fill
// ---------------------------------------------------------------------------------------------

void GameMap::enableFloodFill()
{
    const int32_t sizeX = getMapSizeX();
    const int32_t sizeY = getMapSizeY();
    for (int32_t y = 0; y < sizeY; ++y)
        for (int32_t x = 0; x < sizeX; ++x)
            if (Tile* tile = getTile(x, y))
                tile->resetFloodFill();

    mFloodFillEnabled = true;

    // Colours are computed for the rogue seat's team, then copied to the other teams.
    Seat* rogueSeat = nullptr;
    for (Seat* seat : mSeats)
    {
        if (seat->getId() == 0)
        {
            rogueSeat = seat;
            break;
        }
    }
    if (rogueSeat == nullptr)
    {
        BD_GAMEMAP_LOG(LogLevel::critical, "No rogue seat: flood fill cannot be computed");
        return;
    }

    struct Phase
    {
        FloodFillType mSeedKind;
        bool (*mIsTerrain)(TileType);
    };
    const Phase phases[] = {
        {FloodFillType::ground, [](TileType t) { return isGroundType(t); }},
        {FloodFillType::groundWater, [](TileType t) { return t == TileType::water; }},
        {FloodFillType::groundLava, [](TileType t) { return t == TileType::lava; }},
    };

    // The colours are those of a fill that, for each seed, sweeps the rows from the seed's row
    // down to the last, each row left to right, and after a row that changed right to left, then
    // goes back one row. Sweeping a tile that none of its neighbours could colour changes
    // nothing, so only the tiles that may take a colour are visited: a tile is marked when it or
    // a neighbour changed, and unmarked once a visit found nothing to take. The same tiles change
    // in the same order, in a time that grows with the map and not with the map times its caves.
    const std::size_t width = static_cast<std::size_t>(sizeX);
    std::vector<uint8_t> marked(width * static_cast<std::size_t>(sizeY), 0);
    std::vector<int32_t> markedInRow(static_cast<std::size_t>(sizeY), 0);
    auto mark = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= sizeX || y >= sizeY)
            return;
        uint8_t& flag = marked[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
        if (flag == 0)
        {
            flag = 1;
            ++markedInRow[static_cast<std::size_t>(y)];
        }
    };
    auto markAround = [&](int32_t x, int32_t y) {
        mark(x, y);
        mark(x - 1, y);
        mark(x + 1, y);
        mark(x, y - 1);
        mark(x, y + 1);
    };
    // One visit: the propagation step; a tile that changed marks its neighbours, one that did
    // not is settled until a neighbour changes.
    auto visit = [&](int32_t x, int32_t y) {
        uint8_t& flag = marked[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
        if (flag == 0)
            return false;
        flag = 0;
        --markedInRow[static_cast<std::size_t>(y)];
        Tile* tile = getTile(x, y);
        if (tile == nullptr || !updateFloodFillFromTile(rogueSeat, tile))
            return false;
        markAround(x, y);
        return true;
    };
    // The first row at or after y that holds a marked tile (the rows between would not change).
    auto nextMarkedRow = [&](int32_t y) {
        while (y < sizeY && markedInRow[static_cast<std::size_t>(y)] == 0)
            ++y;
        return y;
    };

    for (const Phase& phase : phases)
    {
        // Tiles before the scan position keep the colour they have (or stay unfit as seeds).
        int32_t scanX = 0;
        int32_t scanY = 0;
        while (true)
        {
            Tile* seed = nullptr;
            while (seed == nullptr && scanY < sizeY)
            {
                Tile* tile = getTile(scanX, scanY);
                if (tile != nullptr && !(tile->getFullness() > 0.0) && phase.mIsTerrain(tile->getType())
                    && tile->getFloodFillValue(rogueSeat, phase.mSeedKind) == 0)
                {
                    seed = tile;
                }
                else if (++scanX == sizeX)
                {
                    scanX = 0;
                    ++scanY;
                }
            }
            if (seed == nullptr)
                break;

            for (FloodFillType kind : kindsForTerrain(seed->getType()))
            {
                if (seed->getFloodFillValue(rogueSeat, kind) != 0)
                    continue;
                seed->setFloodFillValue(rogueSeat, kind, nextFloodFillColor());
            }
            if (seed->getFloodFillValue(rogueSeat, phase.mSeedKind) == 0)
            {
                // The tile keeps no colour (its table was never sized): it would be found as a
                // seed again and again.
                BD_GAMEMAP_LOG(LogLevel::critical,
                    "Flood fill cannot colour tile=" + Tile::displayAsString(seed));
                break;
            }
            markAround(seed->getX(), seed->getY());

            int32_t y = nextMarkedRow(seed->getY());
            while (y < sizeY)
            {
                bool changed = false;
                for (int32_t x = 0; x < sizeX; ++x)
                    if (visit(x, y))
                        changed = true;
                if (!changed)
                {
                    y = nextMarkedRow(y + 1);
                    continue;
                }
                for (int32_t x = sizeX - 1; x >= 0; --x)
                    visit(x, y);
                y = nextMarkedRow((y == 0) ? 1 : y - 1);
            }
        }
    }

    for (int32_t x = 0; x < sizeX; ++x)
        for (int32_t y = 0; y < sizeY; ++y)
            if (Tile* tile = getTile(x, y))
                tile->copyFloodFillToOtherSeats(rogueSeat);
}

bool GameMap::updateFloodFillFromTile(Seat* seat, Tile* tile)
{
    if (!mFloodFillEnabled)
        return false;
    if (tile->isFloodFillFilled(seat))
        return false;

    const std::vector<FloodFillType>& kinds = kindsForTerrain(tile->getType());
    bool changed = false;
    for (Tile* neighbour : tile->getAllNeighbors())
    {
        for (FloodFillType kind : kinds)
        {
            if (tile->updateFloodFillFromTile(seat, kind, neighbour))
                changed = true;
        }
        if (tile->isFloodFillFilled(seat))
            return true;
    }
    return changed;
}

FloodFillType GameMap::floodFillTypeForSpeeds(double groundSpeed, double waterSpeed, double lavaSpeed)
{
    FloodFillType kind = FloodFillType::ground;
    if (groundSpeed > 0.0)
    {
        kind = (waterSpeed > 0.0) ? FloodFillType::groundWater : FloodFillType::ground;
        if (lavaSpeed > 0.0)
            kind = FloodFillType::groundLava;
    }
    return kind;
}

namespace
{
//! The tile's colour of the kind for the seat's team, from the map's colour grid when the tile is
//! the map's (Tile::getFloodFillValue otherwise, or where the grid asks the tile).
uint32_t floodFillColorOf(const TileContainer& map, const Tile* tile, const Seat* seat, FloodFillType kind)
{
    if (seat != nullptr && tile->floodFillGrid() == &map
        && static_cast<std::size_t>(static_cast<int32_t>(kind)) < Tile::FLOOD_FILL_KINDS)
    {
        const uint32_t* column = map.floodFillColumn(
            static_cast<std::size_t>(seat->getTeamIndex()) * Tile::FLOOD_FILL_KINDS + static_cast<std::size_t>(kind));
        if (column != nullptr)
        {
            const uint32_t color = column[tile->floodFillCell()];
            if (color != TileContainer::FLOOD_FILL_ASK_TILE)
                return color;
        }
    }
    return tile->getFloodFillValue(seat, kind);
}
} // namespace

bool GameMap::pathExists(const PathMover* mover, Tile* tileFrom, Tile* tileTo) const
{
    if (!mFloodFillEnabled)
        return true;
    if (mover == nullptr || tileFrom == nullptr || tileTo == nullptr)
        return false;

    const FloodFillType kind =
        floodFillTypeForSpeeds(mover->getGroundSpeed(), mover->getWaterSpeed(), mover->getLavaSpeed());

    // Two tiles are connected when they carry the same colour of the kind, and a colour at all.
    auto sameRegion = [&](Seat* seat)
    {
        uint32_t colorFrom = floodFillColorOf(*this, tileFrom, seat, kind);
        return colorFrom != 0 && colorFrom == floodFillColorOf(*this, tileTo, seat, kind);
    };

    if (mover->isWorker())
    {
        // Workers serve every seat's doors: a region split for any team splits it for them.
        for (Seat* seat : mSeats)
            if (!sameRegion(seat))
                return false;
        return true;
    }

    Seat* seat = mover->getSeat();
    if (seat == nullptr)
        return false;
    return sameRegion(seat);
}

GameMap::Reach::Reach(const GameMap& map, const PathMover* mover, Tile* tileFrom) : mKind(FloodFillType::ground)
{
    if (!map.mFloodFillEnabled)
    {
        mAlways = true;
        return;
    }
    if (mover == nullptr || tileFrom == nullptr)
    {
        mNever = true;
        return;
    }
    mKind = floodFillTypeForSpeeds(mover->getGroundSpeed(), mover->getWaterSpeed(), mover->getLavaSpeed());
    mGrid = &map;
    bool first = true;
    auto addSeat = [&](const Seat* seat) {
        const uint32_t color = tileFrom->getFloodFillValue(seat, mKind);
        // A start without a colour reaches nothing.
        if (color == 0)
            mNever = true;
        const std::size_t slot = (seat != nullptr)
            ? static_cast<std::size_t>(seat->getTeamIndex()) * Tile::FLOOD_FILL_KINDS + static_cast<std::size_t>(mKind)
            : std::numeric_limits<std::size_t>::max();
        // Seats of one team read the same colours: one test answers for all of them.
        if (!first && (slot == mFirst.mSlot
            || std::any_of(mOthers.begin(), mOthers.end(), [slot](const From& f) { return f.mSlot == slot; })))
        {
            return;
        }
        const From from{seat, slot, color, map.floodFillColumn(slot)};
        if (first)
            mFirst = from;
        else
            mOthers.push_back(from);
        first = false;
    };
    if (mover->isWorker())
    {
        for (const Seat* seat : map.mSeats)
            addSeat(seat);
        // No seat: nothing to test, every tile is reached.
        mNoTest = first;
    }
    else
    {
        const Seat* seat = mover->getSeat();
        if (seat == nullptr)
        {
            mNever = true;
            return;
        }
        addSeat(seat);
    }
    mSizeX = static_cast<std::size_t>(map.getMapSizeX());
    if (!mNever && !mNoTest && mOthers.empty())
        mOneColumn = mFirst.mColumn;
}

bool GameMap::Reach::matches(const From& from, Tile* tileTo) const
{
    // The colour read from the map's grid for its own tiles, else straight from the tile's
    // table; a tile without the row goes through the checked read, which reports it.
    uint32_t color = 0;
    if (from.mColumn != nullptr && tileTo->floodFillGrid() == mGrid)
    {
        color = from.mColumn[tileTo->floodFillCell()];
        if (color != FLOOD_FILL_ASK_TILE)
            return color == from.mColor;
    }
    if (!tileTo->floodFillColorAt(from.mSlot, color))
        color = tileTo->getFloodFillValue(from.mSeat, mKind);
    return color == from.mColor;
}

bool GameMap::Reach::matchesAt(const From& from, std::size_t cell, Tile* tileTo) const
{
    // A cell holds its tile's colour, or asks the tile (one that left the grid asks too).
    if (from.mColumn != nullptr)
    {
        const uint32_t color = from.mColumn[cell];
        if (color != FLOOD_FILL_ASK_TILE)
            return color == from.mColor;
    }
    return matches(from, tileTo);
}

bool GameMap::Reach::toTileAtSlow(int32_t x, int32_t y, Tile* tileTo) const
{
    return allMatch(tileTo, [this, x, y, tileTo](const From& from) {
        return matchesAt(from, static_cast<std::size_t>(y) * mSizeX + static_cast<std::size_t>(x), tileTo);
    });
}

bool GameMap::Reach::to(Tile* tileTo) const
{
    return allMatch(tileTo, [this, tileTo](const From& from) { return matches(from, tileTo); });
}

void GameMap::refreshFloodFill(Tile* tile, Seat* seat, bool isBlocking)
{
    if (tile == nullptr || seat == nullptr)
        return;

    if (!isBlocking)
    {
        // Door opening: both sides take the door tile's colours again.
        for (FloodFillType kind : ALL_KINDS)
        {
            uint32_t color = tile->getFloodFillValue(seat, kind);
            if (color == 0)
                continue;
            for (Tile* neighbour : tile->getAllNeighbors())
            {
                uint32_t neighbourColor = neighbour->getFloodFillValue(seat, kind);
                if (neighbourColor != 0 && neighbourColor != color)
                    replaceFloodFillColor(seat, kind, neighbourColor, color);
            }
        }
        return;
    }

    // Door closing. (Creatures of allied seats that reach the door tile are collected here
    // and check their walks after the repaint, once creatures exist on the map.)
    Tile* secondFloor = nullptr;
    uint32_t nbFloor = 0;
    for (Tile* neighbour : tile->getAllNeighbors())
    {
        if (neighbour->isFullTile())
            continue;
        ++nbFloor;
        if (nbFloor == 2)
        {
            secondFloor = neighbour;
            break;
        }
    }
    if (secondFloor == nullptr)
        return;

    std::vector<uint32_t> oldColors(NB_KINDS, 0);
    std::vector<uint32_t> newColors(NB_KINDS, 0);
    for (uint32_t k = 0; k < NB_KINDS; ++k)
    {
        uint32_t color = secondFloor->getFloodFillValue(seat, ALL_KINDS[k]);
        if (color == 0)
            continue;
        oldColors[k] = color;
        newColors[k] = nextFloodFillColor();
    }
    collectFloodFillRegion(secondFloor, seat, oldColors, newColors, tile);
}

void GameMap::collectFloodFillRegion(Tile* startTile, Seat* seat, const std::vector<uint32_t>& oldColors,
    const std::vector<uint32_t>& newColors, Tile* excludedTile)
{
    if (startTile == nullptr || seat == nullptr)
        return;
    const uint32_t nbKinds = static_cast<uint32_t>(std::min({oldColors.size(), newColors.size(), size_t(NB_KINDS)}));

    // Depth first with an explicit stack; a tile is never pushed while it is on the stack.
    const int32_t sizeY = getMapSizeY();
    std::vector<char> onStack(static_cast<size_t>(getMapSizeX()) * static_cast<size_t>(sizeY), 0);
    auto cell = [sizeY](const Tile* t) { return static_cast<size_t>(t->getX()) * static_cast<size_t>(sizeY) + t->getY(); };
    std::vector<Tile*> stack;
    stack.push_back(startTile);
    onStack[cell(startTile)] = 1;
    while (!stack.empty())
    {
        Tile* tile = stack.back();
        stack.pop_back();
        onStack[cell(tile)] = 0;
        for (Tile* neighbour : tile->getAllNeighbors())
        {
            if (neighbour == excludedTile || onStack[cell(neighbour)] != 0)
                continue;
            bool matches = false;
            for (uint32_t k = 0; k < nbKinds && !matches; ++k)
            {
                if (newColors[k] == 0)
                    continue;
                if (neighbour->getFloodFillValue(seat, ALL_KINDS[k]) == oldColors[k])
                    matches = true;
            }
            if (matches)
            {
                stack.push_back(neighbour);
                onStack[cell(neighbour)] = 1;
            }
        }
        for (uint32_t k = 0; k < nbKinds; ++k)
        {
            if (newColors[k] == 0)
                continue;
            if (tile->getFloodFillValue(seat, ALL_KINDS[k]) == oldColors[k])
                tile->setFloodFillValue(seat, ALL_KINDS[k], newColors[k]);
        }
    }
}

void GameMap::replaceFloodFillColor(Seat* seat, FloodFillType kind, uint32_t oldColor, uint32_t newColor)
{
    const int32_t sizeX = getMapSizeX();
    const int32_t sizeY = getMapSizeY();
    const std::size_t kindIndex = static_cast<std::size_t>(static_cast<int32_t>(kind));
    const uint32_t* column = (seat != nullptr && kindIndex < Tile::FLOOD_FILL_KINDS)
        ? floodFillColumn(static_cast<std::size_t>(seat->getTeamIndex()) * Tile::FLOOD_FILL_KINDS + kindIndex)
        : nullptr;
    if (column != nullptr)
    {
        // The grid's column, in the rows' order: only the tiles it shows with the colour, or
        // whose colour it does not hold, are asked.
        const std::size_t cells = static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeY);
        for (std::size_t cell = 0; cell < cells; ++cell)
        {
            const uint32_t color = column[cell];
            if (color != oldColor && color != FLOOD_FILL_ASK_TILE)
                continue;
            Tile* tile = getTile(static_cast<int32_t>(cell % static_cast<std::size_t>(sizeX)),
                static_cast<int32_t>(cell / static_cast<std::size_t>(sizeX)));
            if (tile != nullptr && tile->getFloodFillValue(seat, kind) == oldColor)
                tile->setFloodFillValue(seat, kind, newColor);
        }
        return;
    }
    for (int32_t y = 0; y < sizeY; ++y)
    {
        for (int32_t x = 0; x < sizeX; ++x)
        {
            Tile* tile = getTile(x, y);
            if (tile != nullptr && tile->getFloodFillValue(seat, kind) == oldColor)
                tile->setFloodFillValue(seat, kind, newColor);
        }
    }
}

void GameMap::updateFloodFillForDugTile(Seat* seat, Tile* tile)
{
    // Before the game starts there are no colours to keep up to date: enableFloodFill
    // computes them all.
    if (!mFloodFillEnabled || tile == nullptr || seat == nullptr)
        return;

    uint32_t colors[NB_KINDS] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < NB_KINDS; ++k)
    {
        if (!tile->isFloodFillPossible(seat, ALL_KINDS[k]))
            continue;
        for (Tile* neighbour : tile->getAllNeighbors())
        {
            uint32_t color = neighbour->getFloodFillValue(seat, ALL_KINDS[k]);
            if (color != 0)
            {
                colors[k] = color;
                break;
            }
        }
    }
    for (uint32_t k = 0; k < NB_KINDS; ++k)
    {
        if (tile->isFloodFillPossible(seat, ALL_KINDS[k]) && colors[k] == 0)
            colors[k] = nextFloodFillColor();
    }
    for (uint32_t k = 0; k < NB_KINDS; ++k)
    {
        if (colors[k] == 0)
            continue;
        tile->setFloodFillValue(seat, ALL_KINDS[k], colors[k]);
        for (Tile* neighbour : tile->getAllNeighbors())
        {
            uint32_t color = neighbour->getFloodFillValue(seat, ALL_KINDS[k]);
            if (color != 0 && color != colors[k])
                replaceFloodFillColor(seat, ALL_KINDS[k], color, colors[k]);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Route search
// ---------------------------------------------------------------------------------------------

std::list<Tile*> GameMap::path(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const PathMover* mover, Seat* seat,
    bool throughDiggableTiles)
{
    ++mNumCallsTo_path;
    std::list<Tile*> route;

    const int32_t sizeX = getMapSizeX();
    const int32_t sizeY = getMapSizeY();
    if (x1 < 0 || x1 >= sizeX || y1 < 0 || y1 >= sizeY || x2 < 0 || x2 >= sizeX || y2 < 0 || y2 >= sizeY)
        return route;
    Tile* tileStart = getTile(x1, y1);
    Tile* tileDest = getTile(x2, y2);
    if (tileStart == nullptr || tileDest == nullptr || mover == nullptr)
        return route;
    if (!throughDiggableTiles && !pathExists(mover, tileStart, tileDest))
        return route;

    if (!mPathSearch)
        mPathSearch = std::make_shared<PathSearchState>();
    PathSearchState& state = *mPathSearch;
    state.prepare(sizeX, sizeY);
    const double groundSpeed = mover->getGroundSpeed();

    int32_t found = -1;
    double ground = 0.0;
    double water = 0.0;
    double lava = 0.0;
    if (mover->getTerrainSpeeds(*this, ground, water, lava))
    {
        if (!state.mTerrain.isBuiltFor(sizeX, sizeY))
            state.mTerrain.build(*this);
        TableCells cells{state.mTerrain.cells(), {}, state.mAskedIn, state.mAskedSpeed, state.mSearch, *this, *mover};
        fillSpeedsOfClasses(cells.mSpeedOf, ground, water, lava);
        found = state.run(cells, *this, x1, y1, x2, y2, groundSpeed, seat, throughDiggableTiles);
    }
    else
    {
        AskedCells cells{state.mAskedIn, state.mAskedSpeed, state.mAskedCell, state.mSearch, *this, *mover};
        found = state.run(cells, *this, x1, y1, x2, y2, groundSpeed, seat, throughDiggableTiles);
    }

    for (int32_t cell = found; cell >= 0; cell = state.mParent[static_cast<size_t>(cell)])
        route.push_front(getTile(state.xOf(cell), state.yOf(cell)));
    return route;
}

void GameMap::pathTerrainChanged(const Tile& tile)
{
    if (mPathSearch)
        mPathSearch->mTerrain.update(*this, tile);
}

bool GameMap::getPathCell(const PathMover* mover, int32_t x, int32_t y, double& speed, bool& wall)
{
    speed = 0.0;
    wall = false;
    Tile* tile = getTile(x, y);
    if (mover == nullptr || tile == nullptr)
        return false;
    double ground = 0.0;
    double water = 0.0;
    double lava = 0.0;
    if (!mover->getTerrainSpeeds(*this, ground, water, lava))
    {
        mover->getCellForPath(tile, x, y, speed, wall);
        return true;
    }
    if (!mPathSearch)
        mPathSearch = std::make_shared<PathSearchState>();
    PathTerrain& terrain = mPathSearch->mTerrain;
    if (!terrain.isBuiltFor(getMapSizeX(), getMapSizeY()))
        terrain.build(*this);
    const uint8_t byte = terrain.cells()[terrain.index(x, y)];
    const uint8_t speedClass = byte & PathTerrain::CLASS_MASK;
    if (speedClass == PathTerrain::noTile)
        return false;
    wall = (byte & PathTerrain::WALL) != 0;
    if (speedClass == PathTerrain::ask)
    {
        speed = mover->getMoveSpeedOnTile(tile);
        return true;
    }
    double speedOf[8];
    fillSpeedsOfClasses(speedOf, ground, water, lava);
    speed = speedOf[speedClass];
    return true;
}

std::list<Tile*> GameMap::pathBetweenTiles(Tile* tileFrom, Tile* tileTo, const PathMover* mover, Seat* seat,
    bool throughDiggableTiles)
{
    if (tileFrom == nullptr || tileTo == nullptr)
        return std::list<Tile*>();
    return path(tileFrom->getX(), tileFrom->getY(), tileTo->getX(), tileTo->getY(), mover, seat,
        throughDiggableTiles);
}

std::list<Tile*> GameMap::findBestPath(const PathMover* mover, Tile* tileStart, std::vector<Tile*> candidates,
    Tile*& chosenTile)
{
    chosenTile = nullptr;
    std::list<Tile*> best;
    if (mover == nullptr || tileStart == nullptr)
        return best;

    const int32_t sx = tileStart->getX();
    const int32_t sy = tileStart->getY();
    auto dist2 = [sx, sy](const Tile* t)
    {
        int32_t dx = t->getX() - sx;
        int32_t dy = t->getY() - sy;
        return dx * dx + dy * dy;
    };
    candidates.erase(std::remove(candidates.begin(), candidates.end(), nullptr), candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(),
        [&dist2](const Tile* a, const Tile* b) { return dist2(a) < dist2(b); });

    for (Tile* candidate : candidates)
    {
        if (!pathExists(mover, tileStart, candidate))
            continue;
        if (chosenTile == nullptr)
        {
            best = pathBetweenTiles(tileStart, candidate, mover, mover->getSeat(), false);
            chosenTile = candidate;
            continue;
        }
        // A route is never shorter in tiles than the straight distance allows; skip far ones.
        const float straight = std::sqrt(static_cast<float>(dist2(candidate))) * 2.0f;
        if (straight > static_cast<float>(best.size()))
            continue;
        std::list<Tile*> route = pathBetweenTiles(tileStart, candidate, mover, mover->getSeat(), false);
        if (!route.empty() && route.size() < best.size())
        {
            best.swap(route);
            chosenTile = candidate;
        }
    }
    return best;
}

std::vector<Building*> GameMap::getReachableBuildings(const std::vector<Building*>& buildings, Tile* startTile,
    const PathMover* mover) const
{
    std::vector<Building*> reachable;
    for (Building* building : buildings)
    {
        if (building == nullptr)
            continue;
        Tile* tile = building->getCoveredTile(0);
        if (tile == nullptr)
            continue;
        if (pathExists(mover, startTile, tile))
            reachable.push_back(building);
    }
    return reachable;
}

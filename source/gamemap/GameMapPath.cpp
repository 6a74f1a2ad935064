// Flood fill (reachability colours) and the A* route search of GameMap.

#include "gamemap/GameMap.h"

#include "entities/Building.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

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
// Search state kept between route searches. Each grid cell has one record holding the number of
// the search that last met it, what the walker answered for it (asked once per search) and,
// once the cell is reached, the search values; nothing is cleared or reallocated per search.
// The open list returns the entry of least f and, among equal f, the one that entered the list
// (or whose record was last improved) first. Entries of one f value wait in arrival order in a
// bucket; a small heap orders the buckets by f. An improved record enters again with a new order
// number; its old entry is recognised by its outdated number and skipped.
// ---------------------------------------------------------------------------------------------

struct GameMap::PathSearchState
{
    static constexpr uint32_t CLOSED = 0xFFFFFFFFu;

    struct Record
    {
        double mG;
        double mSpeed;
        //! Cell this one was reached from; -1 for the start.
        int32_t mParent;
        //! Order number of the live open-list entry; CLOSED once expanded.
        uint32_t mSeq;
        uint32_t mStamp;
        bool mHasTile;
        bool mWall;
        //! The search has reached the cell (g, parent and mSeq are meaningful).
        bool mReached;
    };

    struct Entry
    {
        uint32_t mSeq;
        int32_t mCell;
    };

    struct Bucket
    {
        double mF = 0.0;
        std::vector<Entry> mEntries;
        size_t mHead = 0;
    };

    //! Heap order of bucket ids: the bucket of least f on top.
    struct LaterBucket
    {
        const std::vector<Bucket>* mBuckets;
        bool operator()(uint32_t a, uint32_t b) const { return (*mBuckets)[b].mF < (*mBuckets)[a].mF; }
    };

    int32_t mSizeX = 0;
    int32_t mSizeY = 0;
    uint32_t mStamp = 0;
    uint32_t mNextSeq = 0;
    std::vector<Record> mRecords;
    std::vector<Bucket> mBuckets;
    std::vector<uint32_t> mFreeBuckets;
    std::vector<uint32_t> mBucketHeap;
    std::unordered_map<double, uint32_t> mBucketOfF;

    void prepare(int32_t sizeX, int32_t sizeY)
    {
        if (sizeX != mSizeX || sizeY != mSizeY)
        {
            mSizeX = sizeX;
            mSizeY = sizeY;
            mRecords.assign(static_cast<size_t>(sizeX) * static_cast<size_t>(sizeY), Record());
            mStamp = 0;
        }
        ++mStamp;
        if (mStamp == 0)
        {
            // Stamps wrapped around: forget every old record once.
            for (Record& record : mRecords)
                record.mStamp = 0;
            mStamp = 1;
        }
        mNextSeq = 0;
        for (uint32_t id : mBucketHeap)
            releaseBucket(id);
        mBucketHeap.clear();
        mBucketOfF.clear();
    }

    void releaseBucket(uint32_t id)
    {
        for (uint32_t& recent : mRecent)
        {
            if (recent == id)
                recent = NO_BUCKET;
        }
        Bucket& bucket = mBuckets[id];
        bucket.mEntries.clear();
        bucket.mHead = 0;
        mFreeBuckets.push_back(id);
    }

    //! The record of a cell in this search, filled with the walker's answers on first request.
    Record& recordOf(const GameMap& map, int32_t cell, int32_t x, int32_t y, const PathMover* mover)
    {
        Record& record = mRecords[static_cast<size_t>(cell)];
        if (record.mStamp == mStamp)
            return record;
        record.mStamp = mStamp;
        record.mSeq = CLOSED;
        record.mReached = false;
        record.mSpeed = 0.0;
        record.mWall = false;
        Tile* tile = map.getTile(x, y);
        record.mHasTile = tile != nullptr;
        if (tile != nullptr)
            mover->getCellForPath(tile, x, y, record.mSpeed, record.mWall);
        return record;
    }

    void push(int32_t cell, double f)
    {
        const uint32_t seq = mNextSeq++;
        mRecords[static_cast<size_t>(cell)].mSeq = seq;
        // Most entries share their f with one of the last few buckets used (a step toward the
        // destination keeps f, a step away adds to it): look there before the table.
        uint32_t id = findRecentBucket(f);
        if (id == NO_BUCKET)
        {
            auto found = mBucketOfF.find(f);
            id = found != mBucketOfF.end() ? found->second : NO_BUCKET;
        }
        if (id == NO_BUCKET)
        {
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
            mBucketOfF.emplace(f, id);
            mBucketHeap.push_back(id);
            std::push_heap(mBucketHeap.begin(), mBucketHeap.end(), LaterBucket{&mBuckets});
        }
        mBuckets[id].mEntries.push_back({seq, cell});
        mRecent[mRecentNext] = id;
        mRecentNext = (mRecentNext + 1) % NB_RECENT;
    }

    static constexpr uint32_t NO_BUCKET = 0xFFFFFFFFu;
    static constexpr uint32_t NB_RECENT = 4;
    uint32_t mRecent[NB_RECENT] = {NO_BUCKET, NO_BUCKET, NO_BUCKET, NO_BUCKET};
    uint32_t mRecentNext = 0;

    uint32_t findRecentBucket(double f) const
    {
        for (uint32_t id : mRecent)
        {
            if (id != NO_BUCKET && mBuckets[id].mF == f)
                return id;
        }
        return NO_BUCKET;
    }

    //! The next open cell, closed; -1 when none is left.
    int32_t pop()
    {
        while (!mBucketHeap.empty())
        {
            const uint32_t id = mBucketHeap.front();
            Bucket& bucket = mBuckets[id];
            if (bucket.mHead == bucket.mEntries.size())
            {
                std::pop_heap(mBucketHeap.begin(), mBucketHeap.end(), LaterBucket{&mBuckets});
                mBucketHeap.pop_back();
                mBucketOfF.erase(bucket.mF);
                releaseBucket(id);
                continue;
            }
            const Entry entry = bucket.mEntries[bucket.mHead++];
            Record& record = mRecords[static_cast<size_t>(entry.mCell)];
            if (record.mSeq != entry.mSeq)
                continue;
            record.mSeq = CLOSED;
            return entry.mCell;
        }
        return -1;
    }
};

void GameMap::PathMover::getCellForPath(Tile* tile, int32_t, int32_t, double& speed, bool& wall) const
{
    speed = getMoveSpeedOnTile(tile);
    wall = (tile->getFullness() != 0.0);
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

    for (const Phase& phase : phases)
    {
        // Each scan starts again from row 0; each seed spreads its colours over its region.
        while (true)
        {
            Tile* seed = nullptr;
            for (int32_t y = 0; y < sizeY && seed == nullptr; ++y)
            {
                for (int32_t x = 0; x < sizeX; ++x)
                {
                    Tile* tile = getTile(x, y);
                    if (tile == nullptr || tile->getFullness() > 0.0 || !phase.mIsTerrain(tile->getType()))
                        continue;
                    if (tile->getFloodFillValue(rogueSeat, phase.mSeedKind) != 0)
                        continue;
                    seed = tile;
                    break;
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

            int32_t y = seed->getY();
            while (y < sizeY)
            {
                bool changed = false;
                for (int32_t x = 0; x < sizeX; ++x)
                {
                    Tile* tile = getTile(x, y);
                    if (tile != nullptr && updateFloodFillFromTile(rogueSeat, tile))
                        changed = true;
                }
                if (!changed)
                {
                    ++y;
                    continue;
                }
                for (int32_t x = sizeX - 1; x >= 0; --x)
                {
                    Tile* tile = getTile(x, y);
                    if (tile != nullptr)
                        updateFloodFillFromTile(rogueSeat, tile);
                }
                y = (y == 0) ? 1 : y - 1;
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
        uint32_t colorFrom = tileFrom->getFloodFillValue(seat, kind);
        return colorFrom != 0 && colorFrom == tileTo->getFloodFillValue(seat, kind);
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

    auto cellIndex = [sizeY](int32_t x, int32_t y) { return x * sizeY + y; };
    auto manhattan = [x2, y2](int32_t x, int32_t y) { return static_cast<double>(std::abs(x2 - x) + std::abs(y2 - y)); };

    const int32_t startCell = cellIndex(x1, y1);
    {
        PathSearchState::Record& r = state.recordOf(*this, startCell, x1, y1, mover);
        r.mReached = true;
        r.mParent = -1;
        r.mG = 0.0;
        state.push(startCell, 0.0 + manhattan(x1, y1));
    }

    // Neighbour order: the four sides, then the diagonals, each diagonal only when both sides
    // that flank it were passable in this expansion.
    static const int32_t DX[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
    static const int32_t DY[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    static const int32_t FLANK_A[8] = {-1, -1, -1, -1, 0, 0, 1, 1};
    static const int32_t FLANK_B[8] = {-1, -1, -1, -1, 2, 3, 2, 3};

    const int32_t destCell = cellIndex(x2, y2);
    while (true)
    {
        const int32_t current = state.pop();
        if (current < 0)
            break;
        if (current == destCell)
        {
            for (int32_t cell = current; cell >= 0; cell = state.mRecords[static_cast<size_t>(cell)].mParent)
                route.push_front(getTile(cell / sizeY, cell % sizeY));
            return route;
        }
        const PathSearchState::Record currentRecord = state.mRecords[static_cast<size_t>(current)];
        const int32_t cx = current / sizeY;
        const int32_t cy = current % sizeY;

        // The speed is that of the tile being left; a wall being dug through is left at ground speed.
        // A diagonal step costs 2 / speed, which is exactly twice 1 / speed in floating point.
        const double leaveSpeed = currentRecord.mWall ? groundSpeed : currentRecord.mSpeed;
        const double sideCost = 1.0 / leaveSpeed;
        const double diagonalCost = 2.0 * sideCost;

        bool sideOpen[4] = {false, false, false, false};
        for (int32_t i = 0; i < 8; ++i)
        {
            if (i >= 4 && !(sideOpen[FLANK_A[i]] && sideOpen[FLANK_B[i]]))
                continue;
            const int32_t nx = cx + DX[i];
            const int32_t ny = cy + DY[i];
            // A diagonal is considered only inside the grid (both its sides are then inside too).
            if (nx < 0 || nx >= sizeX || ny < 0 || ny >= sizeY)
                continue;
            const int32_t n = cellIndex(nx, ny);
            PathSearchState::Record& rec = state.recordOf(*this, n, nx, ny, mover);
            if (!rec.mHasTile)
                continue;
            const bool isOpen = (n == startCell) || rec.mSpeed > 0.0;
            if (i < 4)
                sideOpen[i] = isOpen;
            if (!isOpen && !(throughDiggableTiles && getTile(nx, ny)->isDiggable(seat)))
                continue;
            if (rec.mReached && rec.mSeq == PathSearchState::CLOSED)
                continue;

            const double stepCost = i < 4 ? sideCost : diagonalCost;
            const double g = currentRecord.mG + stepCost;
            if (!rec.mReached)
            {
                rec.mReached = true;
                rec.mParent = current;
                rec.mG = g;
                state.push(n, g + manhattan(nx, ny));
            }
            else if (g < rec.mG)
            {
                rec.mG = g;
                rec.mParent = current;
                state.push(n, g + manhattan(nx, ny));
            }
        }
    }
    return route;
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

/*
 * A route is found by best-first search over the map's tiles, from start to destination, with one
 * record for each tile reached. Each record links to the one it was reached from, so the finished
 * route is read backwards from the destination. The grid and the open list point to the same
 * records: the grid finds a tile's record, the open list decides which is expanded next. Step
 * costs come from the mover, whose speed is zero on terrain it cannot walk.
 */
#ifndef BD_TESTS_PLAINPATHSEARCH_H
#define BD_TESTS_PLAINPATHSEARCH_H

// A walker with fixed terrain speeds, and the route search written out the plain way: search
// records allocated per search, a grid of record slots, and an open list kept as an array in
// decreasing order of f with linear insertion. It asks the walker about a cell (speed, wall)
// through the same entry as the game's search. The tests compare GameMap::path with it; the
// benchmark measures both. It stays here, not in the game.

#include "entities/Tile.h"
#include "gamemap/GameMap.h"

#include <cstdlib>
#include <list>
#include <vector>

//! Speeds by terrain: ground (dirt, gold, rock floor), water and lava; walls and gem floor 0.
class TerrainMover : public GameMap::PathMover
{
public:
    TerrainMover(double ground, double water, double lava, bool worker, Seat* seat) :
        mGround(ground),
        mWater(water),
        mLava(lava),
        mWorker(worker),
        mSeat(seat)
    {
    }

    double getGroundSpeed() const override { return mGround; }
    double getWaterSpeed() const override { return mWater; }
    double getLavaSpeed() const override { return mLava; }
    bool isWorker() const override { return mWorker; }
    Seat* getSeat() const override { return mSeat; }
    double getMoveSpeedOnTile(Tile* tile) const override
    {
        // Any remaining fullness makes the tile a wall whatever its type, so the type is only
        // looked at once the tile is fully dug out.
        if (tile == nullptr || tile->getFullness() > 0.0)
            return 0.0;
        switch (tile->getType())
        {
        case TileType::dirt:
        case TileType::gold:
        case TileType::rock:
            return mGround;
        case TileType::water:
            return mWater;
        case TileType::lava:
            return mLava;
        default:
            return 0.0;
        }
    }

private:
    double mGround;
    double mWater;
    double mLava;
    bool mWorker;
    Seat* mSeat;
};

namespace plainsearch
{
// The grid keeps a single record per tile, so a better way to a tile changes its record in place.
// mG is the cost from the start and changes; mH depends only on the tile and stays fixed.
struct Record
{
    Tile* mTile;
    Record* mParent;
    double mG;
    double mH;
    bool mClosed;
    double f() const { return mG + mH; }
};

// Returns the tiles from start to destination, both included, or an empty list when there is no
// route or an argument is unusable. Equal start and destination give a route of one tile.
inline std::list<Tile*> path(GameMap& map, int x1, int y1, int x2, int y2, const GameMap::PathMover* mover,
    Seat* seat, bool throughDiggableTiles)
{
    std::list<Tile*> route;
    const int w = map.getMapSizeX();
    const int h = map.getMapSizeY();
    if (x1 < 0 || x1 >= w || y1 < 0 || y1 >= h || x2 < 0 || x2 >= w || y2 < 0 || y2 >= h)
        return route;
    Tile* tileStart = map.getTile(x1, y1);
    Tile* tileDest = map.getTile(x2, y2);
    if (tileStart == nullptr || tileDest == nullptr || mover == nullptr)
        return route;
    // Skipped when digging is allowed, because the route may then cross walls the seat can dig.
    if (!throughDiggableTiles && !map.pathExists(mover, tileStart, tileDest))
        return route;

    std::vector<Record*> grid(static_cast<size_t>(w) * static_cast<size_t>(h), nullptr);
    std::vector<Record*> allRecords;
    std::vector<Record*> openList;
    auto slot = [h](int x, int y) { return static_cast<size_t>(x) * static_cast<size_t>(h) + static_cast<size_t>(y); };

    Record* start = new Record{tileStart, nullptr, 0.0, static_cast<double>(std::abs(x2 - x1) + std::abs(y2 - y1)), false};
    allRecords.push_back(start);
    grid[slot(x1, y1)] = start;
    openList.push_back(start);

    while (!openList.empty())
    {
        Record* current = openList.back();
        openList.pop_back();
        current->mClosed = true;
        // The search ends when the destination is taken from the list, not when it is first seen,
        // so a cheaper way found in between can still replace its parent.
        if (current->mTile == tileDest)
        {
            for (Record* r = current; r != nullptr; r = r->mParent)
                route.push_front(r->mTile);
            break;
        }

        const int x = current->mTile->getX();
        const int y = current->mTile->getY();
        // The four straight neighbours come first because the diagonals, from index 4 on, depend
        // on the flags they set. A diagonal needs both adjoining sides walkable; a side off the
        // map leaves its flag false.
        const int dxs[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
        const int dys[8] = {0, 0, -1, 1, -1, 1, -1, 1};
        bool openLeft = false;
        bool openRight = false;
        bool openDown = false;
        bool openUp = false;
        for (int i = 0; i < 8; ++i)
        {
            const int dx = dxs[i];
            const int dy = dys[i];
            if (i == 4 && !(openLeft && openDown))
                continue;
            if (i == 5 && !(openLeft && openUp))
                continue;
            if (i == 6 && !(openRight && openDown))
                continue;
            if (i == 7 && !(openRight && openUp))
                continue;
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || nx >= w || ny < 0 || ny >= h)
                continue;
            Tile* tile = map.getTile(nx, ny);
            if (tile == nullptr)
                continue;
            double tileSpeed = 0.0;
            bool tileWall = false;
            mover->getCellForPath(tile, nx, ny, tileSpeed, tileWall);
            bool isOpen = (tile == tileStart) || tileSpeed > 0.0;
            if (i == 0)
                openLeft = isOpen;
            else if (i == 1)
                openRight = isOpen;
            else if (i == 2)
                openDown = isOpen;
            else if (i == 3)
                openUp = isOpen;
            // A diggable wall can be entered here, but its flag stays false, so the route never
            // cuts diagonally past it.
            if (!isOpen && !(throughDiggableTiles && tile->isDiggable(seat)))
                continue;
            Record* rec = grid[slot(nx, ny)];
            if (rec != nullptr && rec->mClosed)
                continue;

            // A step is charged at the speed of the tile being left, or at ground speed if that is
            // a wall. With a speed of 0.5, a straight step costs 1 / 0.5 = 2 and a diagonal 2 /
            // 0.5 = 4.
            double currentSpeed = 0.0;
            bool currentWall = false;
            mover->getCellForPath(current->mTile, x, y, currentSpeed, currentWall);
            double speed = currentWall ? mover->getGroundSpeed() : currentSpeed;
            double g = current->mG + static_cast<double>(std::abs(dx) + std::abs(dy)) / speed;
            if (rec == nullptr)
            {
                rec = new Record{tile, current, g, static_cast<double>(std::abs(x2 - nx) + std::abs(y2 - ny)), false};
                allRecords.push_back(rec);
                // Stops before the first entry with an equal or smaller f, so among equals the
                // older one is nearer the back and is taken first. Adding 7 to 9, 7, 5 gives 9,
                // new 7, old 7, 5.
                size_t pos = 0;
                while (pos < openList.size() && !(openList[pos]->f() <= rec->f()))
                    ++pos;
                openList.insert(openList.begin() + static_cast<long>(pos), rec);
                grid[slot(nx, ny)] = rec;
            }
            else if (g < rec->mG)
            {
                rec->mG = g;
                rec->mParent = current;
                size_t pos = 0;
                while (pos < openList.size() && openList[pos] != rec)
                    ++pos;
                if (pos == openList.size())
                    continue;
                openList.erase(openList.begin() + static_cast<long>(pos));
                // The scan can go on from the old position: f has only dropped, so the new place
                // is never further forward.
                while (pos < openList.size() && !(openList[pos]->f() <= rec->f()))
                    ++pos;
                openList.insert(openList.begin() + static_cast<long>(pos), rec);
            }
        }
    }

    // Freed only now, since parent links reach closed records too; the route holds tiles, not
    // records.
    for (Record* r : allRecords)
        delete r;
    return route;
}
} // namespace plainsearch

#endif // BD_TESTS_PLAINPATHSEARCH_H

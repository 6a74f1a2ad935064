// The tile grid: cells, neighbour links, rectangles, discs, lines, bordering tiles, the
// sight query and tile references in packets.

#include "../utils/ConfigManagerTestSupport.h"

#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "gamemap/TileContainer.h"
#include "network/BDPacket.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using Pos = std::pair<int32_t, int32_t>;

//! A grid whose tiles belong to a server map (walls block sight by their fullness).
class Grid
{
public:
    // Builds the grid in two passes: tiles go into the cells first, then getTile feeds each cell
    // to linkNeighbours, so a tile is linked only once its neighbours exist. The radius sizes the
    // container's initial sight table, and cells listed in holes stay empty.
    Grid(int32_t sizeX, int32_t sizeY, int32_t radius = 0, const std::set<Pos>& holes = {}) : mContainer(radius)
    {
        EXPECT_TRUE(mContainer.allocateMapMemory(sizeX, sizeY));
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
            {
                if (holes.count({x, y}) != 0)
                    continue;
                // The container takes over a tile when addTile returns true, so nothing here
                // deletes it. The tile is given mMap as its map, not the container that stores it.
                Tile* tile = new Tile(&mMap, x, y, TileType::dirt, 0.0);
                EXPECT_TRUE(mContainer.addTile(tile));
            }
        }
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
                mContainer.linkNeighbours(mContainer.getTile(x, y));
        }
    }

    // ASSERT_NE only returns from this function. On a hole or a cell outside the grid the null
    // tile is not touched and the failure is recorded, but the calling test goes on without that
    // wall.
    void setWall(int32_t x, int32_t y)
    {
        Tile* tile = mContainer.getTile(x, y);
        ASSERT_NE(nullptr, tile);
        tile->setFullness(100.0);
        tile->computeTileVisual();
    }

    TileContainer& container() { return mContainer; }

private:
    // The order of these two members matters: they are destroyed in reverse, so the container goes
    // while the map its tiles point to is still alive. The map itself is never given a size or
    // tiles here.
    GameMap mMap{true, GameMapType::gameMap};
    TileContainer mContainer;
};

// Keeps the order and any duplicates of the sequence, so comparing two results also compares the
// order of the walk. Each pointer is dereferenced unchecked, so the sequence must hold no null.
template<typename Sequence>
std::vector<Pos> positions(const Sequence& tiles)
{
    std::vector<Pos> out;
    for (const Tile* tile : tiles)
        out.emplace_back(tile->getX(), tile->getY());
    return out;
}

// Drops order and duplicates. A caller that needs each tile to appear once must therefore compare
// sizes as well, as the disc and sight checks do.
std::set<Pos> asSet(const std::vector<Pos>& list)
{
    return std::set<Pos>(list.begin(), list.end());
}

// Discs are compared by squared distance against radius * radius, so no rounding enters: (5, 0)
// and (4, 3) both lie at exactly 25 from the origin and both belong to a disc of radius 5.
int64_t distSquared(const Pos& a, const Pos& b)
{
    const int64_t dx = a.first - b.first;
    const int64_t dy = a.second - b.second;
    return dx * dx + dy * dy;
}

//! The eight symmetries of the grid around the origin.
Pos transform(int32_t symmetry, int32_t dx, int32_t dy)
{
    // Cases 0 to 3 are the turns, 4 to 7 the mirrors. Cases 1 and 3 undo each other: (2, 1)
    // becomes (-1, 2) under 1, and 3 takes that back to (2, 1). The remaining cases undo
    // themselves.
    switch (symmetry)
    {
    case 0: return {dx, dy};
    case 1: return {-dy, dx};
    case 2: return {-dx, -dy};
    case 3: return {dy, -dx};
    case 4: return {dx, -dy};
    case 5: return {-dx, dy};
    case 6: return {dy, dx};
    default: return {-dy, -dx};
    }
}
}

// A refused size must leave the old grid whole, both its size and its tiles, while an accepted one
// starts over with empty cells. That is why (1, 3), although inside the new 2 x 4 grid, reads as
// null at the end.
TEST(TileContainerTest, allocationRefusesEmptySizesAndKeepsTheGrid)
{
    ConfigTest::ScopedLog log;
    Grid grid(3, 3);
    EXPECT_FALSE(grid.container().allocateMapMemory(0, 5));
    EXPECT_TRUE(log.contains(LogLevel::critical, "Invalid map size given, xSize=0, ySize=5"));
    EXPECT_FALSE(grid.container().allocateMapMemory(4, -1));
    EXPECT_EQ(3, grid.container().getMapSizeX());
    EXPECT_NE(nullptr, grid.container().getTile(2, 2));

    EXPECT_TRUE(grid.container().allocateMapMemory(2, 4));
    EXPECT_EQ(2, grid.container().getMapSizeX());
    EXPECT_EQ(4, grid.container().getMapSizeY());
    EXPECT_EQ(nullptr, grid.container().getTile(1, 3));
}

TEST(TileContainerTest, cellsOutsideTheGridAreRefusedAndAReplacedTileGoes)
{
    GameMap map(true, GameMapType::gameMap);
    TileContainer container(0);
    ASSERT_TRUE(container.allocateMapMemory(3, 2));

    // One position just past each of the four borders of the 3 x 2 grid: x = -1 and x = 3 with
    // valid columns 0 to 2, y = 2 and y = -1 with valid rows 0 and 1.
    for (const Pos& pos : {Pos{-1, 0}, Pos{3, 0}, Pos{0, 2}, Pos{0, -1}})
    {
        Tile* outside = new Tile(&map, pos.first, pos.second);
        EXPECT_FALSE(container.addTile(outside)) << pos.first << "," << pos.second;
        // A refused tile still belongs to the caller, who has to delete it. The tiles accepted
        // further down are left to the container.
        delete outside;
    }
    EXPECT_EQ(nullptr, container.getTile(3, 0));
    EXPECT_EQ(nullptr, container.getTile(-1, 0));

    Tile* first = new Tile(&map, 1, 1);
    Tile* second = new Tile(&map, 1, 1, TileType::rock, 100.0);
    EXPECT_TRUE(container.addTile(first));
    // Adding to an occupied cell succeeds and puts the new tile in place of the old. After this
    // the pointer first must not be used any more.
    EXPECT_TRUE(container.addTile(second));
    EXPECT_EQ(second, container.getTile(1, 1));

    // Freeing also resets the size to 0, so a lookup at a formerly valid position falls outside
    // the grid and gives null.
    container.freeMapMemory(EntityNotificationReason::gameMap);
    EXPECT_EQ(0, container.getMapSizeX());
    EXPECT_EQ(nullptr, container.getTile(1, 1));
}

TEST(TileContainerTest, neighboursAreLinkedInTheLoadOrder)
{
    Grid grid(3, 3);
    const std::vector<Pos> centre = positions(grid.container().getTile(1, 1)->getAllNeighbors());
    // Neighbours share an edge, so the diagonals are missing, and they come by rising x, then
    // rising y. The comparison is of ordered lists, because code that walks the neighbours depends
    // on that order for repeatable results.
    EXPECT_EQ((std::vector<Pos>{{0, 1}, {1, 0}, {1, 2}, {2, 1}}), centre);
    EXPECT_EQ((std::vector<Pos>{{0, 1}, {1, 0}}), positions(grid.container().getTile(0, 0)->getAllNeighbors()));
    // There is one list of diggers for each linked neighbour, so an inner tile with four
    // neighbours has four.
    EXPECT_EQ(4u, grid.container().getTile(1, 1)->getDiggersPerNeighbour().size());
}

TEST(TileContainerTest, rectanglesTakeCornersInAnyOrder)
{
    Grid grid(8, 8);
    const std::vector<Pos> expected{{3, 4}, {3, 5}, {4, 4}, {4, 5}, {5, 4}, {5, 5}};
    // Both corners are included, so x 3 to 5 and y 4 to 5 give 3 * 2 = 6 tiles, column by column
    // with y rising inside each. The three calls name the same rectangle by different corners and
    // must return the same order.
    EXPECT_EQ(expected, positions(grid.container().rectangularRegion(5, 5, 3, 4)));
    EXPECT_EQ(expected, positions(grid.container().rectangularRegion(3, 4, 5, 5)));
    EXPECT_EQ(expected, positions(grid.container().rectangularRegion(3, 5, 5, 4)));

    // Huge or far-off rectangles cost no more than the grid.
    EXPECT_EQ(64u, grid.container().rectangularRegion(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX).size());
    EXPECT_TRUE(grid.container().rectangularRegion(100, 100, 200, 200).empty());
}

TEST(TileContainerTest, rectanglesMatchBruteForceOnRandomGrids)
{
    // A fixed seed makes every run draw the same grids, so a failing round can be repeated.
    // Adding, removing or reordering a draw changes all the cases that follow it.
    Random::setSeed(1234);
    for (int32_t round = 0; round < 40; ++round)
    {
        const int32_t sizeX = Random::uniformInt(1, 9);
        const int32_t sizeY = Random::uniformInt(1, 9);
        std::set<Pos> holes;
        for (int32_t i = 0; i < 5; ++i)
            holes.insert({Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)});
        Grid grid(sizeX, sizeY, 0, holes);
        // The grid ends at index 8 at most, so corners drawn from -3 to 11 give rectangles that
        // lie inside, hang over a border or miss the grid altogether.
        const int32_t x1 = Random::uniformInt(-3, 11);
        const int32_t y1 = Random::uniformInt(-3, 11);
        const int32_t x2 = Random::uniformInt(-3, 11);
        const int32_t y2 = Random::uniformInt(-3, 11);

        // Visits the cells with x outside and y inside, the order rectangularRegion has to keep,
        // and skips holes, which must be left out of the result and not returned as null.
        std::vector<Pos> expected;
        for (int32_t x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
        {
            for (int32_t y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
            {
                if (x >= 0 && y >= 0 && x < sizeX && y < sizeY && holes.count({x, y}) == 0)
                    expected.emplace_back(x, y);
            }
        }
        EXPECT_EQ(expected, positions(grid.container().rectangularRegion(x1, y1, x2, y2)));
    }
}

TEST(TileContainerTest, linesFollowTheAccumulatorAndEndOnTheEndTile)
{
    Grid grid(6, 6, 0, {{3, 4}});
    struct Case
    {
        Pos from;
        Pos to;
        std::vector<Pos> expected;
    };
    // The longer axis moves one tile per step and the other follows the nearest tile. An exact
    // half goes towards the end, so a line and its reverse can differ: at x = 1 the ideal y
    // between (0, 0) and (4, 2) is 0.5, which gives (1, 1) on the way out and (1, 0) on the way
    // back.
    const std::vector<Case> cases{
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {{4, 2}, {0, 0}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {{2, 2}, {2, 2}, {{2, 2}}},
        {{1, 5}, {1, 2}, {{1, 5}, {1, 4}, {1, 3}, {1, 2}}},
        {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        // The walk stops at the hole (3, 4); the end tile still comes last.
        {{3, 0}, {3, 5}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 5}}},
        // Starting outside the grid: only the end tile.
        {{-2, 0}, {2, 0}, {{2, 0}}},
        // Ending outside the grid: the walk stops at the border, no end tile.
        {{3, 0}, {8, 0}, {{3, 0}, {4, 0}, {5, 0}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected,
            positions(grid.container().lineOfTiles(c.from.first, c.from.second, c.to.first, c.to.second)))
            << c.from.first << "," << c.from.second << " -> " << c.to.first << "," << c.to.second;
    }
}

TEST(TileContainerTest, linesOnFullGridsAreConnectedWalksOfTheRightLength)
{
    Grid grid(12, 12);
    Random::setSeed(99);
    for (int32_t round = 0; round < 300; ++round)
    {
        const Pos from{Random::uniformInt(0, 11), Random::uniformInt(0, 11)};
        const Pos to{Random::uniformInt(0, 11), Random::uniformInt(0, 11)};
        const std::vector<Pos> line = positions(grid.container().lineOfTiles(from.first, from.second, to.first, to.second));
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(from, line.front());
        EXPECT_EQ(to, line.back());
        // The longer axis decides the number of steps: from (0, 0) to (4, 2) there are 4 steps and
        // so 5 tiles, counting both ends. Equal ends give 0 steps and a single tile.
        const int32_t steps = std::max(std::abs(to.first - from.first), std::abs(to.second - from.second));
        EXPECT_EQ(static_cast<std::size_t>(steps + 1), line.size());
        for (std::size_t i = 1; i < line.size(); ++i)
        {
            EXPECT_LE(std::abs(line[i].first - line[i - 1].first), 1);
            EXPECT_LE(std::abs(line[i].second - line[i - 1].second), 1);
            // Together with the two limits above, this allows a diagonal or straight step but no
            // standing still, so the end tile cannot be listed twice in a row.
            EXPECT_NE(line[i], line[i - 1]);
        }
    }
}

TEST(TileContainerTest, sightTableHoldsTheFirstOctantSorted)
{
    TileContainer container(4);
    const std::vector<TileDistance>& table = container.getTileDistances();
    // The count is that of the whole triangle 0 <= dy <= dx <= 4, not of the disc: (4, 4), at
    // squared distance 32, is in the table although a radius of 4 reaches only 16. A disc query
    // therefore still has to cut by distance.
    ASSERT_EQ(15u, table.size()); // (4 + 1)(4 + 2) / 2
    EXPECT_EQ(0, table.front().mDx);
    for (std::size_t i = 1; i < table.size(); ++i)
    {
        EXPECT_LE(table[i - 1].mDistSquared, table[i].mDistSquared);
        EXPECT_LE(0, table[i].mDy);
        EXPECT_LE(table[i].mDy, table[i].mDx);
    }
    // Equal distances: the offset nearer the axis first.
    TileContainer big(5);
    std::vector<Pos> at25;
    for (const TileDistance& dist : big.getTileDistances())
    {
        if (dist.mDistSquared == 25)
            at25.emplace_back(dist.mDx, dist.mDy);
    }
    EXPECT_EQ((std::vector<Pos>{{5, 0}, {4, 3}}), at25);

    // The origin neither casts nor receives a shadow.
    EXPECT_TRUE(table.front().mLowerRayShadows.empty());
    // The shadow entries name places in the table by index. The table is sorted by distance, so
    // index 0 is the origin, and no shadow below may refer to it.
    EXPECT_TRUE(table.front().mUpperRayShadows.empty());
    for (const TileDistance& dist : table)
    {
        for (const auto& shadow : dist.mUpperRayShadows)
            EXPECT_NE(0u, shadow.first);
        for (const auto& shadow : dist.mLowerRayShadows)
            EXPECT_NE(0u, shadow.first);
    }
}

TEST(TileContainerTest, discsOfAClientGridGrowTheirTableOnDemand)
{
    Grid grid(7, 7, 0);
    // The order of these calls matters. While the table still has radius 0, a disc of radius 0 is
    // empty; after the query with radius 1 has grown the table, the same request returns the
    // centre tile. The 5 tiles in between are the centre and its four edge neighbours.
    EXPECT_TRUE(grid.container().circularRegion(3, 3, 0).empty());
    EXPECT_EQ(0, grid.container().getTileDistanceRadius());
    EXPECT_EQ(5u, grid.container().circularRegion(3, 3, 1).size());
    EXPECT_EQ(1, grid.container().getTileDistanceRadius());
    EXPECT_EQ((std::vector<Pos>{{3, 3}}), positions(grid.container().circularRegion(3, 3, 0)));
}

TEST(TileContainerTest, discAtACornerListsOnlyInsideTilesNearestFirst)
{
    Grid grid(5, 5, 15);
    const std::vector<Pos> disc = positions(grid.container().circularRegion(0, 0, 2));
    // The squared distances are 0, 1, 1, 2, 4, 4, and of two equal ones the tile along x comes
    // first. (2, 1) is left out because 4 + 1 = 5 exceeds 2 * 2 = 4.
    EXPECT_EQ((std::vector<Pos>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}}), disc);
    EXPECT_EQ(11u, grid.container().circularRegion(0, 0, 3).size());
}

TEST(TileContainerTest, discsMatchBruteForceOnRandomGrids)
{
    Random::setSeed(4321);
    for (int32_t round = 0; round < 60; ++round)
    {
        const int32_t sizeX = Random::uniformInt(1, 10);
        const int32_t sizeY = Random::uniformInt(1, 10);
        std::set<Pos> holes;
        for (int32_t i = 0; i < 4; ++i)
            holes.insert({Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)});
        // The initial table radius is at most 3 while the query asks for up to 7, so many rounds
        // have to grow the table in the middle of a query.
        Grid grid(sizeX, sizeY, Random::uniformInt(0, 3), holes);
        // The centre may lie up to two cells outside the grid or on a hole. The disc must still
        // list the tiles it reaches, so the centre itself is not promised to be in it.
        const Pos centre{Random::uniformInt(-2, sizeX + 1), Random::uniformInt(-2, sizeY + 1)};
        // Starts at 1 because the brute force would count the centre at radius 0, whereas a table
        // that still has radius 0 gives an empty disc.
        const int32_t radius = Random::uniformInt(1, 7);

        const std::vector<Pos> disc = positions(grid.container().circularRegion(centre.first, centre.second, radius));
        std::set<Pos> expected;
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
            {
                if (holes.count({x, y}) == 0 && distSquared({x, y}, centre) <= radius * radius)
                    expected.insert({x, y});
            }
        }
        // The size is compared before the sets, since turning the disc into a set would hide a
        // tile listed twice.
        EXPECT_EQ(expected.size(), disc.size()) << "each tile once";
        EXPECT_EQ(expected, asSet(disc));
        for (std::size_t i = 1; i < disc.size(); ++i)
            EXPECT_LE(distSquared(disc[i - 1], centre), distSquared(disc[i], centre));
    }
}

namespace
{
//! Offsets (relative to the viewer) of the disc tiles that the query leaves out.
std::set<Pos> hiddenOffsets(Grid& grid, const Pos& viewer, int32_t radius)
{
    // Takes the disc as the full set of candidates and subtracts what visibleTiles returns. On the
    // way it checks that no tile is seen twice, that the viewer's own tile comes first and that
    // nothing outside the disc is seen. Offsets relative to the viewer let results from different
    // grids be compared.
    const std::set<Pos> disc = asSet(positions(grid.container().circularRegion(viewer.first, viewer.second, radius)));
    const std::vector<Pos> visible = positions(grid.container().visibleTiles(viewer.first, viewer.second, radius));
    EXPECT_EQ(visible.size(), asSet(visible).size()) << "each visible tile once";
    if (!visible.empty())
    {
        EXPECT_EQ(viewer, visible.front());
    }
    std::set<Pos> hidden;
    for (const Pos& pos : disc)
    {
        if (std::find(visible.begin(), visible.end(), pos) == visible.end())
            hidden.insert({pos.first - viewer.first, pos.second - viewer.second});
    }
    for (const Pos& pos : visible)
        EXPECT_EQ(1u, disc.count(pos)) << "visible tiles lie in the disc";
    return hidden;
}
}

TEST(TileContainerTest, oneBlockerHidesItsWedge)
{
    Grid grid(11, 11, 15);
    grid.setWall(6, 5);
    // The wall stands at offset (1, 0) and is itself seen. Behind it each column dx hides dy from
    // -(dx - 1) to dx - 1, so 3, 5 and 7 tiles for dx 2 to 4; at dx 5 only (5, 0) is still in the
    // disc. The exact diagonals, such as (2, 2), stay visible.
    std::set<Pos> expected{{5, 0}};
    for (int32_t dx = 2; dx <= 4; ++dx)
    {
        for (int32_t dy = -(dx - 1); dy <= dx - 1; ++dy)
            expected.insert({dx, dy});
    }
    EXPECT_EQ(expected, hiddenOffsets(grid, {5, 5}, 5));

    Grid turned(11, 11, 15);
    turned.setWall(5, 6);
    std::set<Pos> expectedTurned;
    // Swapping x and y mirrors the first wall onto the second, so the hidden wedge must be the
    // same one mirrored. This reaches an octant other than the ones the table stores directly.
    for (const Pos& pos : expected)
        expectedTurned.insert({pos.second, pos.first});
    EXPECT_EQ(expectedTurned, hiddenOffsets(turned, {5, 5}, 5));
}

TEST(TileContainerTest, twoDiagonalBlockersLeaveTheAxisOpen)
{
    Grid grid(11, 11, 15);
    grid.setWall(6, 6);
    grid.setWall(6, 4);
    const std::set<Pos> hidden = hiddenOffsets(grid, {5, 5}, 5);
    // The two walls, at offsets (1, 1) and (1, -1), are seen themselves, and the axis between them
    // stays open to the end of the disc. The tiles straight behind each wall and on both sides of
    // its diagonal are hidden.
    for (const Pos& open : {Pos{2, 0}, Pos{3, 0}, Pos{4, 0}, Pos{5, 0}, Pos{1, 1}, Pos{1, -1}})
        EXPECT_EQ(0u, hidden.count(open)) << open.first << "," << open.second;
    for (const Pos& shut : {Pos{1, 2}, Pos{1, -2}, Pos{2, 1}, Pos{2, -1}, Pos{2, 2}, Pos{2, -2}})
        EXPECT_EQ(1u, hidden.count(shut)) << shut.first << "," << shut.second;
}

TEST(TileContainerTest, visibleTilesMatchBruteForceOnRandomGrids)
{
    Random::setSeed(2024);
    for (int32_t round = 0; round < 40; ++round)
    {
        const int32_t radius = Random::uniformInt(1, 6);
        // With the viewer in the middle of a square of 2 * radius + 1, the whole disc fits and
        // every turn or mirror of a wall stays on the grid. For radius 3 the square is 7 x 7 and
        // offsets run from -3 to 3 on both axes.
        const int32_t size = 2 * radius + 1;
        const Pos viewer{radius, radius};
        std::vector<Pos> walls;
        const int32_t nbWalls = Random::uniformInt(0, 8);
        for (int32_t i = 0; i < nbWalls; ++i)
        {
            const Pos wall{Random::uniformInt(0, size - 1), Random::uniformInt(0, size - 1)};
            // A wall drawn on the viewer's own cell is dropped, and the same cell may be drawn
            // twice, so a round can have fewer walls than nbWalls.
            if (wall != viewer)
                walls.push_back(wall);
        }

        // Without walls the sight is the disc; with them, every turn or mirror of the walls
        // around the viewer hides the same turn or mirror of the tiles.
        Grid open(size, size, 15);
        EXPECT_TRUE(hiddenOffsets(open, viewer, radius).empty());

        std::set<Pos> reference;
        // Symmetry 0 leaves the walls as drawn and sets the reference. Each later one builds a
        // fresh grid with the walls moved, then moves the hidden offsets back: under symmetry 1 a
        // hidden (-2, 4) returns to (4, 2) and must be in the reference too.
        for (int32_t symmetry = 0; symmetry < 8; ++symmetry)
        {
            Grid grid(size, size, 15);
            for (const Pos& wall : walls)
            {
                const Pos offset = transform(symmetry, wall.first - viewer.first, wall.second - viewer.second);
                grid.setWall(viewer.first + offset.first, viewer.second + offset.second);
            }
            const std::set<Pos> hidden = hiddenOffsets(grid, viewer, radius);
            std::set<Pos> back;
            for (const Pos& pos : hidden)
            {
                // Undo the symmetry (each is its own inverse except the quarter turns).
                const int32_t inverse = (symmetry == 1) ? 3 : (symmetry == 3) ? 1 : symmetry;
                back.insert(transform(inverse, pos.first, pos.second));
            }
            if (symmetry == 0)
                reference = back;
            else
                EXPECT_EQ(reference, back) << "round " << round << " symmetry " << symmetry;
        }

        // One more wall never reveals a tile.
        Grid more(size, size, 15);
        for (const Pos& wall : walls)
            more.setWall(wall.first, wall.second);
        const Pos extra{Random::uniformInt(0, size - 1), Random::uniformInt(0, size - 1)};
        // The extra wall may fall on the viewer, where it is skipped, or on an existing wall. The
        // hidden set then stays the same, which still satisfies the one-way check below.
        if (extra != viewer)
            more.setWall(extra.first, extra.second);
        const std::set<Pos> hiddenMore = hiddenOffsets(more, viewer, radius);
        for (const Pos& pos : reference)
            EXPECT_EQ(1u, hiddenMore.count(pos)) << "round " << round;
    }
}

// The compact lists a creature keeps walk the same tiles in the same order as the queries,
// answer membership as a search of those lists would, and stay valid when the sight table
// grows for a larger radius.
TEST(TileContainerTest, compactSightListsMatchTheQueriesOnRandomGrids)
{
    Random::setSeed(77);
    for (int32_t round = 0; round < 60; ++round)
    {
        const int32_t sizeX = Random::uniformInt(1, 14);
        const int32_t sizeY = Random::uniformInt(1, 14);
        std::set<Pos> holes;
        for (int32_t i = 0; i < 3; ++i)
            holes.insert({Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)});
        Grid grid(sizeX, sizeY, Random::uniformInt(0, 3), holes);
        const int32_t nbWalls = Random::uniformInt(0, 12);
        for (int32_t i = 0; i < nbWalls; ++i)
        {
            const Pos wall{Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)};
            if (holes.count(wall) == 0)
                grid.setWall(wall.first, wall.second);
        }
        TileContainer& container = grid.container();
        const Pos centre{Random::uniformInt(-2, sizeX + 1), Random::uniformInt(-2, sizeY + 1)};
        const int32_t radius = Random::uniformInt(0, 7);

        std::vector<uint64_t> mask;
        // The mask is filled before the larger query below grows the table and is read again after
        // it. It must keep its meaning across that growth, or a creature's stored sight would
        // point at other tiles.
        container.markVisibleTiles(centre.first, centre.second, radius, mask);
        const std::vector<Tile*> visible = container.visibleTiles(centre.first, centre.second, radius);
        const std::vector<Tile*> disc = container.circularRegion(centre.first, centre.second, radius);
        // A larger query grows the table; the lists taken before keep their tiles.
        container.visibleTiles(0, 0, radius + Random::uniformInt(0, 5));
        const SightTiles compactVisible = container.sightTiles(centre.first, centre.second, radius, &mask);
        const SightTiles compactDisc = container.sightTiles(centre.first, centre.second, radius, nullptr);
        EXPECT_EQ(visible, compactVisible.toVector()) << "round " << round;
        EXPECT_EQ(disc, compactDisc.toVector()) << "round " << round;
        // The places of the disc, read without their tiles, give the same tiles where a tile is.
        std::vector<Tile*> placed;
        // A place is only a position, so a hole inside the disc is visited as well and getTile has
        // to filter it out. The return value tells whether the list could be walked this way: a
        // masked list returns false without calling the function.
        EXPECT_TRUE(compactDisc.forEachPlace([&](int32_t px, int32_t py) {
            if (Tile* tile = container.getTile(px, py))
                placed.push_back(tile);
        }));
        EXPECT_EQ(disc, placed) << "round " << round;
        EXPECT_FALSE(compactVisible.forEachPlace([](int32_t, int32_t) { ADD_FAILURE() << "a masked list has no places"; }));
        EXPECT_EQ(visible.size(), compactVisible.size());
        EXPECT_EQ(disc.empty(), compactDisc.empty());
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
            {
                Tile* tile = container.getTile(x, y);
                if (tile == nullptr)
                    continue;
                // Membership is checked for every tile of the grid against a plain search, so both
                // a missing tile and a wrongly claimed one are caught.
                EXPECT_EQ(std::find(visible.begin(), visible.end(), tile) != visible.end(),
                    compactVisible.contains(tile))
                    << "round " << round << " tile " << x << "," << y;
                EXPECT_EQ(std::find(disc.begin(), disc.end(), tile) != disc.end(), compactDisc.contains(tile));
            }
        }
        EXPECT_FALSE(compactVisible.contains(nullptr));
    }
    // Nothing taken: an empty list.
    EXPECT_TRUE(SightTiles().empty());
    EXPECT_EQ(0u, SightTiles().size());
}

TEST(TileContainerTest, sightColumnsFindTheSlotsWithABitInTheListsOrder)
{
    // Against the list of slots filtered one by one: set and clear bits, centres near and past
    // the borders (columns whose window starts before the grid or runs past its end), grids
    // wider than a word, and a radius too large for columns (each slot read instead). A list of
    // tile pointers, or no bits, is refused.
    Random::setSeed(91);
    for (int32_t round = 0; round < 80; ++round)
    {
        const int32_t sizeX = Random::uniformInt(1, 40);
        const int32_t sizeY = Random::uniformInt(1, 90);
        std::set<Pos> holes;
        for (int32_t i = 0; i < 4; ++i)
            holes.insert({Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)});
        Grid grid(sizeX, sizeY, Random::uniformInt(0, 3), holes);
        // The number of walls is drawn once, when the loop starts, and then counted down.
        for (int32_t i = Random::uniformInt(0, 30); i > 0; --i)
        {
            const Pos wall{Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)};
            if (holes.count(wall) == 0)
                grid.setWall(wall.first, wall.second);
        }
        TileContainer& container = grid.container();
        const int32_t x = Random::uniformInt(-3, sizeX + 2);
        const int32_t y = Random::uniformInt(-3, sizeY + 2);
        // Rounds 19, 39, 59 and 79 use radius 32, the first radius too large for columns; the
        // others stay between 0 and 14.
        const int32_t radius = (round % 20 == 19) ? 32 : Random::uniformInt(0, 14);
        std::vector<uint32_t> slots;
        // The vector starts with leftover values on purpose: the call has to replace them, or
        // empty the vector when the radius is too large, and not append to them.
        std::vector<uint64_t> columns{1, 2, 3};
        container.visibleSlotsInto(x, y, radius, slots, &columns);
        const TileListView view = container.tilesAtSlots(slots, x, y, radius, columns);
        // One bit per cell, rounded up to whole words: a 3 x 30 grid has 90 cells and (90 + 63) /
        // 64 gives 2 words.
        std::vector<uint64_t> bits((static_cast<std::size_t>(sizeX) * sizeY + 63) / 64);
        // Each draw has 31 bits. One lands in bits 33 to 63 and the other in bits 0 to 30, so they
        // do not overlap within the word.
        for (uint64_t& word : bits)
            word = (static_cast<uint64_t>(Random::uniformInt(0, INT32_MAX)) << 33) ^ static_cast<uint64_t>(Random::uniformInt(0, INT32_MAX));
        for (const bool wantSet : {true, false})
        {
            std::vector<uint32_t> expected;
            for (const uint32_t slot : slots)
            {
                // Slot 70 is bit 6 of word 1. Filtering the slots in their own order gives the
                // order that the walk by columns must reproduce.
                if (((bits[slot / 64] >> (slot % 64)) & 1) == (wantSet ? 1u : 0u))
                    expected.push_back(slot);
            }
            std::vector<uint32_t> found;
            const bool walked = container.forEachSightSlotWithBit(view, bits.data(), wantSet,
                [&found](uint32_t slot) { found.push_back(slot); });
            // Above radius 31 no columns are kept: each slot's bit is read instead.
            EXPECT_EQ(radius > 31, columns.empty());
            ASSERT_TRUE(walked) << "round " << round;
            EXPECT_EQ(expected, found) << "round " << round << " at " << x << "," << y << " radius " << radius;
        }
        const std::vector<Tile*> pointers = view.toVector();
        // A view over tile pointers carries no slots, so the walk has to return false before it
        // calls the function even once; the same goes for a missing bit array below.
        EXPECT_FALSE(container.forEachSightSlotWithBit(TileListView(pointers), bits.data(), true,
            [](uint32_t) { ADD_FAILURE() << "not slots of the grid"; }));
        EXPECT_FALSE(container.forEachSightSlotWithBit(view, nullptr, true, [](uint32_t) { ADD_FAILURE() << "no bits"; }));
    }
}

namespace
{
//! A server map holding its own tiles: its sight queries read the sight grid unless told to
//! ask each tile.
class OwnGrid
{
public:
    // Unlike Grid, the map here both holds the tiles and is the map they report to, so a change of
    // fullness reaches the sight grid that answers the queries. With kept false, the same map
    // answers by asking each tile.
    OwnGrid(int32_t sizeX, int32_t sizeY, const std::set<Pos>& holes, bool kept)
    {
        EXPECT_TRUE(mMap.allocateMapMemory(sizeX, sizeY));
        for (int32_t x = 0; x < sizeX; ++x)
        {
            for (int32_t y = 0; y < sizeY; ++y)
            {
                if (holes.count({x, y}) == 0)
                {
                    EXPECT_TRUE(mMap.addTile(new Tile(&mMap, x, y, TileType::dirt, 0.0)));
                }
            }
        }
        mMap.setSightGridKept(kept);
    }

    GameMap& map() { return mMap; }

private:
    GameMap mMap{true, GameMapType::gameMap};
};
}

TEST(TileContainerTest, onlyAServerMapOfItsOwnTilesKeepsASightGrid)
{
    GameMap server(true, GameMapType::gameMap);
    GameMap client(false, GameMapType::gameMap);
    EXPECT_TRUE(server.isSightGridKept());
    EXPECT_FALSE(client.isSightGridKept());
    // A tile that tells another map of its changes.
    ASSERT_TRUE(server.allocateMapMemory(2, 2));
    EXPECT_TRUE(server.addTile(new Tile(&server, 0, 0, TileType::dirt, 0.0)));
    EXPECT_TRUE(server.isSightGridKept());
    // A single tile that reports to another map is enough to turn the sight grid off, since the
    // server map would not hear of that tile's changes and its grid would go stale.
    EXPECT_TRUE(server.addTile(new Tile(&client, 1, 0, TileType::dirt, 0.0)));
    EXPECT_FALSE(server.isSightGridKept());
    Grid grid(3, 3);
    EXPECT_FALSE(grid.container().isSightGridKept());
}

// The sight grid gives the tiles asking each tile gives, in the same order, while walls are dug
// and built, tiles replaced and the table grown between the queries.
TEST(TileContainerTest, sightGridMatchesAskingTheTilesOnRandomGrids)
{
    Random::setSeed(2026);
    int32_t compared = 0;
    for (int32_t round = 0; round < 40; ++round)
    {
        const int32_t sizeX = Random::uniformInt(1, 40);
        const int32_t sizeY = Random::uniformInt(1, 40);
        std::set<Pos> holes;
        // Empty cells here and there; a replaced tile may fill one.
        const int32_t nbHoles = Random::uniformInt(0, sizeX * sizeY / 6 + 3);
        for (int32_t i = 0; i < nbHoles; ++i)
            holes.insert({Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)});
        OwnGrid fast(sizeX, sizeY, holes, true);
        OwnGrid plain(sizeX, sizeY, holes, false);
        ASSERT_TRUE(fast.map().isSightGridKept());
        ASSERT_FALSE(plain.map().isSightGridKept());
        // Both maps get the same change; the tile replaced anew is a wall or not.
        auto change = [&](int32_t x, int32_t y, double fullness, bool replace) {
            // Each map gets a new tile of its own, because a tile belongs to the one map that
            // holds it. Replacing also fills a hole, while a change of fullness on a hole does
            // nothing, in both maps alike.
            for (GameMap* map : {&fast.map(), &plain.map()})
            {
                if (replace)
                    EXPECT_TRUE(map->addTile(new Tile(map, x, y, TileType::dirt, fullness)));
                else if (Tile* tile = map->getTile(x, y))
                    tile->setFullness(fullness);
            }
        };
        const int32_t wallPercent = Random::uniformInt(0, 60);
        for (int32_t x = 0; x < sizeX; ++x)
            for (int32_t y = 0; y < sizeY; ++y)
                if (Random::uniformInt(0, 99) < wallPercent)
                    change(x, y, 100.0, false);

        Pos centre{Random::uniformInt(0, sizeX - 1), Random::uniformInt(0, sizeY - 1)};
        for (int32_t step = 0; step < 30; ++step)
        {
            // Mostly the same viewer again, so that the cells the grid learnt are read again.
            if (Random::uniformInt(0, 3) == 0)
                centre = {Random::uniformInt(-3, sizeX + 2), Random::uniformInt(-3, sizeY + 2)};
            const int32_t radius = Random::uniformInt(0, 17);
            const std::vector<Tile*> seenFast = fast.map().visibleTiles(centre.first, centre.second, radius);
            const std::vector<Tile*> seenPlain = plain.map().visibleTiles(centre.first, centre.second, radius);
            // The two maps hold different tile objects, so positions are compared and not
            // pointers. The order counts as well.
            ASSERT_EQ(positions(seenPlain), positions(seenFast))
                << "round " << round << " step " << step << " at " << centre.first << "," << centre.second
                << " radius " << radius;
            std::vector<uint64_t> maskFast;
            std::vector<uint64_t> maskPlain;
            fast.map().markVisibleTiles(centre.first, centre.second, radius, maskFast);
            plain.map().markVisibleTiles(centre.first, centre.second, radius, maskPlain);
            EXPECT_EQ(maskPlain, maskFast) << "round " << round << " step " << step;
            // The slots name the same tiles: an empty cell is told by the sight grid alone.
            std::vector<uint32_t> slots;
            fast.map().visibleSlotsInto(centre.first, centre.second, radius, slots);
            EXPECT_EQ(positions(seenPlain), positions(fast.map().tilesAtSlots(slots).toVector()))
                << "round " << round << " step " << step;
            ++compared;

            // Something changes near the viewer: a wall dug or built, half dug (still a wall),
            // or the tile replaced.
            const int32_t x = std::min(std::max(centre.first + Random::uniformInt(-4, 4), 0), sizeX - 1);
            const int32_t y = std::min(std::max(centre.second + Random::uniformInt(-4, 4), 0), sizeY - 1);
            switch (Random::uniformInt(0, 3))
            {
            case 0: change(x, y, 0.0, false); break;
            case 1: change(x, y, 100.0, false); break;
            case 2: change(x, y, 50.0, false); break;
            default: change(x, y, Random::uniformInt(0, 1) == 0 ? 0.0 : 100.0, true); break;
            }
        }
    }
    // Confirms that every one of the 1200 steps was really compared.
    EXPECT_EQ(40 * 30, compared);
}

TEST(TileContainerTest, borderingTilesAddTheEdgeNeighboursOnce)
{
    Grid grid(5, 5);
    // (1, 1) is passed twice to show that a repeated region tile adds nothing.
    std::vector<Tile*> region{grid.container().getTile(1, 1), grid.container().getTile(2, 1),
        grid.container().getTile(1, 1)};
    const std::vector<Pos> result = positions(grid.container().tilesBorderingRegion(region));
    // Each region tile is followed by those of its neighbours not listed yet, in link order. (2,
    // 1) already appears as a neighbour of (1, 1), so when its own turn comes only (2, 0), (2, 2)
    // and (3, 1) are added.
    EXPECT_EQ((std::vector<Pos>{{1, 1}, {0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {2, 2}, {3, 1}}), result);
}

TEST(TileContainerTest, tileReferencesOutsideTheGridReadAsNoTile)
{
    ConfigTest::ScopedLog log;
    Grid grid(4, 4);
    BDPacket packet;
    grid.container().tileToPacket(packet, grid.container().getTile(2, 3));
    // Positions are written by hand here because tileToPacket starts from a tile, and no tile
    // exists at x = -1 or at x = 4, one past the last column.
    packet << int32_t(-1) << int32_t(3);
    packet << int32_t(4) << int32_t(0);
    grid.container().tileToPacket(packet, nullptr);
    // Only one number of a pair is left for the last read, so reading y fails, and the result must
    // be null with the failed read logged.
    packet << int32_t(1);

    EXPECT_EQ(grid.container().getTile(2, 3), grid.container().tileFromPacket(packet));
    // The reads must follow the order of the writes. A refused position still uses up both of its
    // numbers; otherwise the next reference would start in the middle of a pair and the (4, 0)
    // message would not appear.
    EXPECT_EQ(nullptr, grid.container().tileFromPacket(packet));
    EXPECT_TRUE(log.contains(LogLevel::critical, "tile=-1,3"));
    EXPECT_EQ(nullptr, grid.container().tileFromPacket(packet));
    EXPECT_TRUE(log.contains(LogLevel::critical, "tile=4,0"));
    EXPECT_EQ(nullptr, grid.container().tileFromPacket(packet));
    EXPECT_EQ(nullptr, grid.container().tileFromPacket(packet));
    EXPECT_TRUE(log.contains(LogLevel::critical, "packet >> x >> y"));
}

// Flood-fill reachability, door and dug-wall recolouring, the route search and the choice
// among several destinations.

#include "../entities/EntityTestFixture.h"
#include "GameMapWorld.h"
#include "PlainPathSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace
{
using Coords = std::vector<std::pair<int32_t, int32_t>>;

// Checks which tiles the map holds to be joined and which route a mover gets between them. The
// flood-fill tests read the colours kept per seat and kind of terrain, change doors and walls, and
// compare whole fills with a slow reference sweep. The route tests turn tile lists into
// coordinates and text and compare them with hand-drawn routes or a plain ordered-array search.
// Before the flood fill is started pathExists refuses no real mover, so tests that depend on
// colours start it first. Random grids come from fixed seeds, so a failing grid can be drawn
// again.
Coords coordsOf(const std::list<Tile*>& route)
{
    Coords out;
    for (const Tile* t : route)
        out.emplace_back(t->getX(), t->getY());
    return out;
}

// Routes are compared as text so that a failure prints both of them in full; an empty route gives
// an empty string.
std::string show(const Coords& coords)
{
    std::ostringstream os;
    for (const auto& c : coords)
        os << "(" << c.first << "," << c.second << ")";
    return os.str();
}
} // namespace

// ---- Reachability per kind of creature ------------------------------------------------------

TEST(GameMapFloodFill, ReachabilityDependsOnTheTerrainACreatureCrosses)
{
    // x: 0 1 2 3 4 5 6
    //    . ~ . ^ . # .
    GameMapWorld world({".~.^.#."});
    Seat* seat = world.seat(1);
    GameMap& map = world.map();

    // The arguments are ground, water and lava speed, the worker flag and the seat; a speed of 0
    // means the mover does not cross that terrain.
    TerrainMover ground(1.0, 0.0, 0.0, false, seat);
    TerrainMover groundWater(1.0, 0.5, 0.0, false, seat);
    TerrainMover groundLava(1.0, 0.0, 0.5, false, seat);
    TerrainMover everything(1.0, 0.5, 0.5, false, seat);
    TerrainMover noGround(0.0, 1.0, 1.0, false, seat);

    // Before the game starts every test says yes.
    EXPECT_TRUE(map.pathExists(&ground, world.tile(0, 0), world.tile(6, 0)));
    world.startFloodFill();
    ASSERT_TRUE(map.isFloodFillEnabled());

    struct Case
    {
        const char* name;
        const TerrainMover* mover;
        int32_t from;
        int32_t to;
        bool reachable;
    };
    // Each pair of ends has a single obstacle between them on the one-row map: water at x = 1,
    // lava at 3, rock at 5. A wrong answer therefore points to one kind of terrain.
    const Case cases[] = {
        {"ground, same tile", &ground, 0, 0, true},
        {"ground, across water", &ground, 0, 2, false},
        {"ground, across lava", &ground, 2, 4, false},
        {"water walker, across water", &groundWater, 0, 2, true},
        {"water walker, across lava", &groundWater, 2, 4, false},
        {"lava walker, across water", &groundLava, 0, 2, false},
        {"lava walker, across lava", &groundLava, 2, 4, true},
        // Water and lava speeds: tested with the groundLava colours, never groundWaterLava.
        {"water and lava walker, across water", &everything, 0, 2, false},
        {"water and lava walker, across lava", &everything, 2, 4, true},
        {"no ground speed: ground colours", &noGround, 0, 2, false},
        {"no ground speed, same tile", &noGround, 0, 0, true},
        {"through rock", &everything, 4, 6, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.reachable, map.pathExists(c.mover, world.tile(c.from, 0), world.tile(c.to, 0))) << c.name;
    }
    // No mover means no path, even from a tile to itself.
    EXPECT_FALSE(map.pathExists(nullptr, world.tile(0, 0), world.tile(0, 0)));
    // A wall carries no colour: two walls are not "reachable" from each other.
    EXPECT_FALSE(map.pathExists(&ground, world.tile(5, 0), world.tile(5, 0)));
}

// A corridor of five floor tiles, x = 1 to 5, with the door in the middle. Closing it must split
// the corridor for the door's team alone, and opening it must leave one colour again.
TEST(GameMapFloodFill, DoorsSplitAndMergeTheirTeamsRegions)
{
    GameMapWorld world({
        "#######",
        "#.....#",
        "#######",
    });
    world.startFloodFill();
    GameMap& map = world.map();
    Seat* doorSeat = world.seat(1);
    Seat* otherSeat = world.seat(2);
    Tile* door = world.tile(3, 1);
    TerrainMover fighter(1.0, 0.0, 0.0, false, doorSeat);
    TerrainMover otherFighter(1.0, 0.0, 0.0, false, otherSeat);
    TerrainMover otherWorker(1.0, 0.0, 0.0, true, otherSeat);

    // Kept as the reference: the door and its near side must hold this colour while the door is
    // closed, and the whole corridor once it is open again.
    const uint32_t doorColor = door->getFloodFillValue(doorSeat, FloodFillType::ground);
    ASSERT_NE(0u, doorColor);
    ASSERT_TRUE(map.pathExists(&otherWorker, world.tile(1, 1), world.tile(5, 1)));

    map.refreshFloodFill(door, doorSeat, true);
    // The far side (second floor neighbour: x + 1) is new; the door keeps its colours.
    EXPECT_EQ(doorColor, door->getFloodFillValue(doorSeat, FloodFillType::ground));
    // The near side keeps the door's colour, which is why a walker at x = 1 can still reach the
    // closed door itself but not x = 5 beyond it.
    EXPECT_EQ(doorColor, world.tile(2, 1)->getFloodFillValue(doorSeat, FloodFillType::ground));
    const uint32_t farColor = world.tile(4, 1)->getFloodFillValue(doorSeat, FloodFillType::ground);
    EXPECT_NE(doorColor, farColor);
    EXPECT_NE(0u, farColor);
    EXPECT_EQ(farColor, world.tile(5, 1)->getFloodFillValue(doorSeat, FloodFillType::ground));
    EXPECT_NE(doorColor, world.tile(5, 1)->getFloodFillValue(doorSeat, FloodFillType::groundWaterLava));

    EXPECT_FALSE(map.pathExists(&fighter, world.tile(1, 1), world.tile(5, 1)));
    EXPECT_TRUE(map.pathExists(&fighter, world.tile(1, 1), door));
    // The other team's colours are untouched, but its workers serve every team's doors.
    EXPECT_TRUE(map.pathExists(&otherFighter, world.tile(1, 1), world.tile(5, 1)));
    // A worker needs the two tiles joined in the colours of every seat, so one team's closed door
    // is enough to stop it, while the fighter of the same seat walks on.
    EXPECT_FALSE(map.pathExists(&otherWorker, world.tile(1, 1), world.tile(5, 1)));

    // Opening repaints the far side with the door's colour and not the other way round, so all
    // five tiles return to the colour read at the start.
    map.refreshFloodFill(door, doorSeat, false);
    for (int32_t x = 1; x <= 5; ++x)
    {
        EXPECT_EQ(doorColor, world.tile(x, 1)->getFloodFillValue(doorSeat, FloodFillType::ground)) << x;
    }
    EXPECT_TRUE(map.pathExists(&fighter, world.tile(1, 1), world.tile(5, 1)));
    EXPECT_TRUE(map.pathExists(&otherWorker, world.tile(1, 1), world.tile(5, 1)));
}

TEST(GameMapFloodFill, DiggingOutAWallMergesTheRegionsIntoTheFirstNeighboursColour)
{
    GameMapWorld world({
        "#########",
        "#...D...#",
        "#########",
    });
    world.startFloodFill();
    GameMap& map = world.map();
    TerrainMover fighter(1.0, 0.0, 0.0, false, world.seat(1));
    ASSERT_FALSE(map.pathExists(&fighter, world.tile(1, 1), world.tile(7, 1)));
    // The tile at x = 3 is the dug wall's first neighbour, so its colour is expected to win: the
    // dug tile and the region from x = 5 to 7 both take it.
    const uint32_t leftColor = world.tile(3, 1)->getFloodFillValue(world.seat(1), FloodFillType::ground);

    Tile* wall = world.tile(4, 1);
    // The wall must be open before the colours are updated, because a wall carries none.
    wall->setFullness(0.0);
    // Colours are kept apart for the seats, so the merge is asked for each of them; the loop below
    // would show a seat left out.
    for (Seat* seat : map.getSeats())
        map.updateFloodFillForDugTile(seat, wall);

    for (Seat* seat : map.getSeats())
    {
        for (int32_t x = 1; x <= 7; ++x)
        {
            EXPECT_EQ(leftColor, world.tile(x, 1)->getFloodFillValue(seat, FloodFillType::ground))
                << "seat " << seat->getId() << ", x=" << x;
        }
    }
    EXPECT_TRUE(map.pathExists(&fighter, world.tile(1, 1), world.tile(7, 1)));
}

namespace
{
// The order counts: a seed draws its new colours in this order, so changing it would shift the
// numbers that are compared with the map's own fill.
const FloodFillType KINDS[] = {FloodFillType::ground, FloodFillType::groundWater, FloodFillType::groundLava,
    FloodFillType::groundWaterLava};

//! The fill as first written: each seed found by a scan from row 0, then the rows swept from the
//! seed's row to the last, one row left to right and, when it changed, right to left, before going
//! back one row. Slow on maps of many caves; kept here as the reference for the colours.
void rowSweepFill(GameMap& map, Seat* rogue)
{
    const int32_t sizeX = map.getMapSizeX();
    const int32_t sizeY = map.getMapSizeY();
    for (int32_t y = 0; y < sizeY; ++y)
        for (int32_t x = 0; x < sizeX; ++x)
            map.getTile(x, y)->resetFloodFill();
    // The flag is set directly because enableFloodFill would fill the map itself and leave no
    // seeds for the sweep.
    map.setFloodFillEnabled(true);
    // One pass of the fill: the terrain its seeds lie on, and the kind whose missing colour marks
    // such a tile as not yet filled.
    struct Phase
    {
        FloodFillType mSeedKind;
        bool (*mIsTerrain)(TileType);
    };
    // Ground comes first because its seeds also spread colours into adjoining water and lava. The
    // later passes then seed only what is still without a colour, such as a pool ringed by rock.
    const Phase phases[] = {
        {FloodFillType::ground,
            [](TileType t) { return t == TileType::dirt || t == TileType::gold || t == TileType::rock; }},
        {FloodFillType::groundWater, [](TileType t) { return t == TileType::water; }},
        {FloodFillType::groundLava, [](TileType t) { return t == TileType::lava; }},
    };
    for (const Phase& phase : phases)
    {
        // Runs until no seed is left. Each round has to give its seed a colour of mSeedKind, or
        // the scan would find the same tile again for ever.
        while (true)
        {
            Tile* seed = nullptr;
            for (int32_t y = 0; y < sizeY && seed == nullptr; ++y)
                for (int32_t x = 0; x < sizeX && seed == nullptr; ++x)
                {
                    Tile* tile = map.getTile(x, y);
                    // A seed is an open tile of the phase's terrain without a colour. Both loop
                    // conditions test seed, so the scan stops at the first one in row order, and
                    // that order decides which region gets which number.
                    if (tile->getFullness() <= 0.0 && phase.mIsTerrain(tile->getType())
                        && tile->getFloodFillValue(rogue, phase.mSeedKind) == 0)
                        seed = tile;
                }
            if (seed == nullptr)
                break;
            // One new colour for each kind the tile can carry and does not have yet. A colour
            // already spread from an earlier seed is kept, and no number is drawn for it.
            for (FloodFillType kind : KINDS)
                if (seed->isFloodFillPossible(rogue, kind) && seed->getFloodFillValue(rogue, kind) == 0)
                    seed->setFloodFillValue(rogue, kind, map.nextFloodFillColor());
            int32_t y = seed->getY();
            while (y < sizeY)
            {
                bool changed = false;
                for (int32_t x = 0; x < sizeX; ++x)
                    if (map.updateFloodFillFromTile(rogue, map.getTile(x, y)))
                        changed = true;
                // A row that gains nothing lets the sweep move down; the round ends when it passes
                // the last row.
                if (!changed)
                {
                    ++y;
                    continue;
                }
                // The second pass carries new colours to the left, where the first could not
                // spread them within the row. Its result is not needed, as the row already counts
                // as changed.
                for (int32_t x = sizeX - 1; x >= 0; --x)
                    map.updateFloodFillFromTile(rogue, map.getTile(x, y));
                // After a change the row above may gain colours too, so the sweep steps back: a
                // change in row 5 leads to row 4, and on to row 5 again if row 4 stays as it was.
                // Row 0 has none above it, so it goes on to row 1.
                y = (y == 0) ? 1 : y - 1;
            }
        }
    }
}

//! Every tile's colours for the seat, counted from the first colour the fill handed out.
std::vector<uint32_t> coloursFrom(const GameMap& map, const Seat* seat, uint32_t base)
{
    // The values lie row by row, with four in a row for each tile in the order of KINDS, so two
    // lists can be compared place by place.
    std::vector<uint32_t> colours;
    for (int32_t y = 0; y < map.getMapSizeY(); ++y)
        for (int32_t x = 0; x < map.getMapSizeX(); ++x)
            for (FloodFillType kind : KINDS)
            {
                const uint32_t colour = map.getTile(x, y)->getFloodFillValue(seat, kind);
                // Subtracting the base makes fills comparable that began at different counter
                // values: with a base of 100, colour 103 becomes 3. A missing colour stays 0 and
                // must not be shifted.
                colours.push_back(colour == 0 ? 0 : colour - base);
            }
    return colours;
}
} // namespace

// Each grid is painted, filled by enableFloodFill, recorded, then filled afresh by rowSweepFill on
// the same tiles. The colours must agree number for number, not merely form the same regions.
TEST(GameMapFloodFill, SameColoursAsTheRowSweepFill)
{
    // Hand-made maps: a cave reached only through the row above its seed (the sweep leaves the
    // water above unreached until its own seed), a spiral that climbs back up, and pools.
    const std::vector<std::vector<std::string>> drawn = {
        {"#~#", "#.#", "###"},
        {"~~~#.", "#.#..", "#...#", "^^#~."},
        {"#########", "#.......#", "#.#####.#", "#.#...#.#", "#.#.#.#.#", "#...#...#", "#########"},
        {"..~~..", ".#~~#.", "..^^..", "~~^^~~"},
    };
    std::vector<std::vector<std::string>> grids = drawn;
    std::mt19937 gen(2215);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int grid = 0; grid < 120; ++grid)
    {
        // From scattered floor in rock (many small caves) to open ground.
        const int floorShare = 15 + (grid % 8) * 10;
        std::vector<std::string> rows(18, std::string(23, '#'));
        for (std::string& row : rows)
            for (char& c : row)
            {
                const int draw = percent(gen);
                // The same draw picks the share and the terrain. With a floorShare of 25, a draw
                // of 18 gives water, 22 lava and 20 floor; 0 is water because 9 is tested before
                // 11. A draw at or above the share gives a dirt wall when 7 divides it, as 49
                // does, and rock otherwise.
                if (draw < floorShare)
                    c = (draw % 9 == 0) ? '~' : (draw % 11 == 0 ? '^' : '.');
                else if (draw % 7 == 0)
                    c = 'D';
            }
        grids.push_back(rows);
    }
    // One map for all, painted anew: the drawn maps in its corner, rock round them.
    GameMapWorld world(std::vector<std::string>(18, std::string(23, '#')));
    // Needed once so that the tiles have colour tables; the loop then only calls enableFloodFill,
    // which cannot colour tiles without them.
    world.startFloodFill();
    GameMap& map = world.map();
    Seat* rogue = world.seat(0);
    for (size_t g = 0; g < grids.size(); ++g)
    {
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
            for (int32_t x = 0; x < map.getMapSizeX(); ++x)
            {
                // The drawn maps are smaller than the 18 by 23 world. The row test comes first, so
                // that the second test does not index a row that is not there.
                const bool drawnHere = static_cast<size_t>(y) < grids[g].size()
                    && static_cast<size_t>(x) < grids[g][static_cast<size_t>(y)].size();
                GameMapWorld::paint(world.tile(x, y),
                    drawnHere ? grids[g][static_cast<size_t>(y)][static_cast<size_t>(x)] : '#');
            }

        // Reading the counter also uses up a number, so the colours of the fill come after this
        // base.
        const uint32_t fillBase = map.nextFloodFillColor();
        map.enableFloodFill();
        // Copied out now, because the sweep below clears the tiles before it fills them.
        const std::vector<uint32_t> filled = coloursFrom(map, rogue, fillBase);
        // Every seat gets the rogue seat's colours.
        EXPECT_EQ(filled, coloursFrom(map, world.seat(2), fillBase)) << "grid " << g;

        const uint32_t sweepBase = map.nextFloodFillColor();
        rowSweepFill(map, rogue);
        ASSERT_EQ(coloursFrom(map, rogue, sweepBase), filled) << "grid " << g;
        // Both fills must also draw equally many numbers. If a fill draws 8 from a fillBase of
        // 100, sweepBase is 109 and the number drawn here is 118, a difference of 9 each time, the
        // base itself included.
        EXPECT_EQ(map.nextFloodFillColor() - sweepBase, sweepBase - fillBase) << "grid " << g;
    }
}

// ---- Route search ------------------------------------------------------------------------

TEST(GameMapPath, RoutesFollowTheDiagonalRuleAndTheTieOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        int32_t x1, y1, x2, y2;
        double waterSpeed;
        Coords expected;
    };
    // In the slow water case the straight way is 2 steps long, but at speed 0.25 a step's length
    // in water takes 4 times as long as on floor, so the two diagonals of about 1.41 each win. In
    // the case of equal detours both ways round the wall take 4 steps, and only the tie order
    // decides.
    const Case cases[] = {
        {"start is the destination", {"..."}, 1, 0, 1, 0, 0.0, {{1, 0}}},
        {"open field: the diagonal found first wins the tie", {"...", "...", "..."}, 0, 0, 2, 2, 0.0,
            {{0, 0}, {1, 1}, {2, 2}}},
        {"a wall flanking the diagonal forbids it", {".#", ".."}, 0, 0, 1, 1, 0.0, {{0, 0}, {0, 1}, {1, 1}}},
        {"both flanks walls: no way", {".#", "#."}, 0, 0, 1, 1, 0.0, {}},
        {"two equal detours: the side toward y - 1 first", {"...", ".#.", "..."}, 0, 1, 2, 1, 0.0,
            {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}}},
        {"slow water is walked around", {".~.", "..."}, 0, 0, 2, 0, 0.25, {{0, 0}, {1, 1}, {2, 0}}},
        {"destination is a wall", {"..#"}, 0, 0, 2, 0, 0.0, {}},
        {"outside the grid", {"..."}, 0, 0, 3, 0, 0.0, {}},
    };
    for (const Case& c : cases)
    {
        // The flood fill is not started, so no colours can turn a request away beforehand and the
        // empty routes do not depend on them.
        GameMapWorld world(c.rows);
        TerrainMover mover(1.0, c.waterSpeed, 0.0, false, world.seat(1));
        std::list<Tile*> route = world.map().path(c.x1, c.y1, c.x2, c.y2, &mover, world.seat(1), false);
        EXPECT_EQ(show(c.expected), show(coordsOf(route))) << c.name;
    }
}

TEST(GameMapPath, DiggingThroughWallsFindsARouteTheColoursRefuse)
{
    GameMapWorld world({
        "#####",
        "#.D.#",
        "#####",
    });
    world.startFloodFill();
    TerrainMover worker(1.0, 0.0, 0.0, true, world.seat(1));
    GameMap& map = world.map();
    // Without digging the dirt wall at x = 2 parts the two floor tiles into regions of different
    // colours, so there is no route.
    EXPECT_TRUE(map.path(1, 1, 3, 1, &worker, world.seat(1), false).empty());
    EXPECT_EQ("(1,1)(2,1)(3,1)", show(coordsOf(map.path(1, 1, 3, 1, &worker, world.seat(1), true))));
    // Rock cannot be dug.
    EXPECT_TRUE(map.path(1, 1, 1, 0, &worker, world.seat(1), true).empty());
    // All three requests above are counted, including the two that gave an empty route.
    EXPECT_EQ(3, map.getNumCallsToPath());
}

TEST(GameMapPath, SameRoutesAsTheOrderedArraySearchOnRandomGrids)
{
    const int width = 20;
    const int height = 16;
    GameMapWorld world(std::vector<std::string>(height, std::string(width, '.')));
    GameMap& map = world.map();
    // Called once before the loop so that the tiles have colour tables when enableFloodFill is
    // used on every second grid.
    world.startFloodFill();

    std::mt19937 gen(1214);
    std::uniform_int_distribution<int> percent(0, 99);
    const char terrain[] = {'.', '.', '.', '.', '.', '~', '^', '#', 'D', 'G'};
    // Speeds with many exact ties (1, 0.5) and some without (0.3).
    const double speeds[][3] = {{1.0, 0.0, 0.0}, {1.0, 0.5, 0.0}, {1.0, 0.0, 0.5}, {1.0, 0.3, 0.7}, {2.0, 0.5, 1.0}};
    int routesCompared = 0;
    int nonEmpty = 0;
    for (int grid = 0; grid < 60; ++grid)
    {
        // Denser grids first, then more open ones.
        const int wallShare = 10 - grid / 10;
        for (int x = 0; x < width; ++x)
        {
            for (int y = 0; y < height; ++y)
            {
                const int draw = percent(gen);
                // The last digit of the draw indexes the table only while it is below wallShare.
                // At 10 the whole table is in use and about half the tiles are floor; at 6 water
                // is the only terrain besides floor; at 5, for the last ten grids, all is floor.
                const char c = (draw % 10 >= wallShare) ? '.' : terrain[draw % 10];
                GameMapWorld::paint(world.tile(x, y), c);
            }
        }
        // Half the grids before the game starts (no colours), half with colours.
        if (grid % 2 == 0)
            map.setFloodFillEnabled(false);
        else
            map.enableFloodFill();

        for (int pair = 0; pair < 40; ++pair)
        {
            // Different divisors mix speeds, seats, workers and digging. Pair 12, for example,
            // takes speeds[2], seat 1, a worker and digging.
            const double* s = speeds[pair % 5];
            Seat* seat = world.seat(1 + pair % 2);
            TerrainMover mover(s[0], s[1], s[2], pair % 3 == 0, seat);
            const bool dig = pair % 4 == 0;
            // The ends may fall on walls or on the same tile; both searches must agree on those as
            // well.
            const int x1 = percent(gen) % width;
            const int y1 = percent(gen) % height;
            const int x2 = percent(gen) % width;
            const int y2 = percent(gen) % height;
            // The reference search gets the same map, mover and flags. The routes must match tile
            // for tile, so equal cost is not enough: ties have to be broken alike.
            Coords expected = coordsOf(plainsearch::path(map, x1, y1, x2, y2, &mover, seat, dig));
            Coords actual = coordsOf(map.path(x1, y1, x2, y2, &mover, seat, dig));
            ASSERT_EQ(show(expected), show(actual))
                << "grid " << grid << " from (" << x1 << "," << y1 << ") to (" << x2 << "," << y2 << ")";
            ++routesCompared;
            // A route of one tile, where start and destination are the same, does not count as a
            // real one.
            if (actual.size() > 1)
                ++nonEmpty;
        }
    }
    // Matching routes are not enough: none of the logged problems may speak of an unexpected entry
    // either.
    for (const std::string& line : world.log().problems())
        EXPECT_EQ(std::string::npos, line.find("Unexpected entry")) << line;
    // Guards against a run in which both searches agree only because they find nothing: of the
    // 2400 pairs, more than 600 must give a route of at least two tiles.
    EXPECT_GT(nonEmpty, routesCompared / 4);
}

// ---- Best of several destinations -------------------------------------------------------------

TEST(GameMapPath, FindBestPathTakesAShorterRouteOverANearerCandidate)
{
    GameMapWorld world({
        ".#...#.",
        ".#...##",
        ".......",
    });
    world.startFloodFill();
    GameMap& map = world.map();
    TerrainMover mover(1.0, 0.0, 0.0, false, world.seat(1));
    Tile* start = world.tile(0, 0);
    Tile* behindWall = world.tile(2, 0); // squared distance 4, a 7-tile route around the wall
    Tile* below = world.tile(0, 2);      // squared distance 4, a 3-tile route
    Tile* far = world.tile(4, 0);        // too far to beat 3 tiles
    Tile* pocket = world.tile(6, 0);     // walled in: unreachable

    Tile* chosen = nullptr;
    // The unreachable candidate comes first, and of the two at squared distance 4 the one with the
    // long route comes before the other. Taking the first or the nearest in a straight line would
    // therefore not be enough.
    std::list<Tile*> route = map.findBestPath(&mover, start, {pocket, far, behindWall, below}, chosen);
    EXPECT_EQ(below, chosen);
    EXPECT_EQ("(0,0)(0,1)(0,2)", show(coordsOf(route)));

    // Set to a real tile beforehand, to show that the call overwrites it with null when no
    // candidate can be reached.
    chosen = start;
    route = map.findBestPath(&mover, start, {pocket}, chosen);
    EXPECT_EQ(nullptr, chosen);
    EXPECT_TRUE(route.empty());

    // Only the one reachable candidate: its route, however long.
    route = map.findBestPath(&mover, start, {pocket, behindWall}, chosen);
    EXPECT_EQ(behindWall, chosen);
    // The route goes down column 0, along row 2 and up column 2:
    // (0,0)(0,1)(0,2)(1,2)(2,2)(2,1)(2,0). The wall at (1,1) flanks both corners, so neither can
    // be cut by a diagonal.
    EXPECT_EQ(7u, route.size());
}

// ---- Buildings a walker reaches, and what a seat sees of them ------------------------------


TEST(GameMapPath, ReachableBuildingsAndVisibleForceOfBuildings)
{
    // Seats 1 and 2 share a team and seat 3 is on another. The rock at x = 2 separates the tiles
    // of the two buildings.
    GameMapWorld world({"..#.."}, {1, 1, 2});
    world.startFloodFill();
    Seat* own = world.seat(1);
    Seat* ally = world.seat(2);
    Seat* enemy = world.seat(3);
    world.addPlayer(own, true);
    // The buildings are local objects declared after the world, so they are destroyed before the
    // map they point to.
    entitytest::TestBuilding nearBuilding(&world.map());
    nearBuilding.setSeat(ally);
    nearBuilding.coverTile(world.tile(0, 0), 10.0);
    nearBuilding.coverTile(world.tile(1, 0), 10.0);
    entitytest::TestBuilding farBuilding(&world.map());
    farBuilding.setSeat(enemy);
    farBuilding.coverTile(world.tile(4, 0), 10.0);

    TerrainMover mover(1.0, 0.0, 0.0, false, own);
    const std::vector<Building*> buildings = {&farBuilding, &nearBuilding};
    // Reach alone decides, not whose building it is: from x = 1 the walker gets the ally's, from x
    // = 3 the enemy's. The near building covers two reachable tiles and is still listed once.
    EXPECT_EQ(std::vector<Building*>{&nearBuilding}, world.map().getReachableBuildings(buildings, world.tile(1, 0), &mover));
    EXPECT_EQ(std::vector<Building*>{&farBuilding}, world.map().getReachableBuildings(buildings, world.tile(3, 0), &mover));

    // The list includes x = 4, beyond the rock, since the force is gathered from the tiles handed
    // in and not from those a walker could reach.
    std::vector<Tile*> tiles = {world.tile(0, 0), world.tile(1, 0), world.tile(4, 0)};
    // Allies: the allied building once, though it covers two of the tiles.
    std::vector<GameEntity*> allied = world.map().getVisibleForce(tiles, own, false);
    EXPECT_EQ(std::vector<GameEntity*>{&nearBuilding}, allied);
    // Enemies: the enemy building, attackable while its tile has hit points.
    std::vector<GameEntity*> enemies = world.map().getVisibleForce(tiles, own, true);
    EXPECT_EQ(std::vector<GameEntity*>{&farBuilding}, enemies);
}

TEST(GameMapFloodFill, TilesWithoutColourTablesDoNotHoldUpTheFill)
{
    // Flood fill switched on before the teams sized the tiles' tables: reported, not looped on.
    GameMapWorld world({"..", ".."});
    // Called directly, without startFloodFill and so without colour tables. The first tile then
    // stays uncoloured, and a fill that kept looking for uncoloured seeds would find it again
    // without end.
    world.map().enableFloodFill();
    EXPECT_TRUE(world.map().isFloodFillEnabled());
    const std::vector<std::string> critical = world.log().messages(LogLevel::critical);
    // The whole message has to match, and it names the first tile in row order.
    EXPECT_NE(critical.end(), std::find(critical.begin(), critical.end(), "Flood fill cannot colour tile=[0,0]"));
}

// Route search on a 256 x 256 map with walls, water and lava: GameMap::path against the plain
// ordered-array search and against Boost.Graph's astar_search on the same grid and step costs.
// Each iteration is one search; the pairs are fixed and all reachable.

#include "PlainPathSearch.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"

#include <benchmark/benchmark.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <cstdint>
#include <malloc.h>
#include <cstdio>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace
{
// Side of the square map. Cells are flattened as x * SIZE + y in the mover's table and in the
// graph alike, so both have 65536 entries.
constexpr int SIZE = 256;
constexpr size_t NB_PAIRS = 200;

//! The same walker answering from a table of the cells made once from the tiles, as the
//! Boost graph holds its costs: the searches are compared without the reads of the tiles.
class TableMover : public GameMap::PathMover
{
public:
    explicit TableMover(const TerrainMover& source) : mSource(source) {}
    // Takes a snapshot of each tile's speed and wall state. It must run before the first
    // getCellForPath, as the vectors are empty until then, and again after any change to the
    // tiles.
    void build(GameMap& map)
    {
        mSpeeds.assign(SIZE * SIZE, 0.0);
        mWalls.assign(SIZE * SIZE, 0);
        for (int x = 0; x < SIZE; ++x)
        {
            for (int y = 0; y < SIZE; ++y)
            {
                Tile* tile = map.getTile(x, y);
                mSpeeds[x * SIZE + y] = mSource.getMoveSpeedOnTile(tile);
                mWalls[x * SIZE + y] = tile->getFullness() != 0.0 ? 1 : 0;
            }
        }
    }
    double getGroundSpeed() const override { return mSource.getGroundSpeed(); }
    double getWaterSpeed() const override { return mSource.getWaterSpeed(); }
    double getLavaSpeed() const override { return mSource.getLavaSpeed(); }
    bool isWorker() const override { return mSource.isWorker(); }
    Seat* getSeat() const override { return mSource.getSeat(); }
    double getMoveSpeedOnTile(Tile* tile) const override { return mSource.getMoveSpeedOnTile(tile); }
    // Ignores the tile and reads the snapshot. There is no bounds check, so x and y must lie in 0
    // to 255; x = 2, y = 5 reads entry 517.
    void getCellForPath(Tile*, int32_t x, int32_t y, double& speed, bool& wall) const override
    {
        speed = mSpeeds[x * SIZE + y];
        wall = mWalls[x * SIZE + y] != 0;
    }

private:
    // Held by reference, so the source mover must outlive this one.
    const TerrainMover& mSource;
    std::vector<double> mSpeeds;
    std::vector<uint8_t> mWalls;
};

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
    boost::property<boost::edge_weight_t, double>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// The constructor works in a fixed order: tiles are drawn, long walls laid over them, and only
// then are the table, the creature, the graph and the pairs made from the finished map. A tile
// changed afterwards would leave the table and the graph out of date.
struct World
{
    // Declared first and so destroyed last, after the creature that was given a raw pointer to it.
    std::unique_ptr<GameMap> mMap;
    // Must stay above mTable, which keeps a reference to it, and above mDefinition, whose
    // initialiser calls its getters.
    TerrainMover mMover{1.0, 0.5, 0.0, false, nullptr};
    TableMover mTable{mMover};
    //! The game's own walker: a creature with the same speeds on the (server) map.
    CreatureDefinition mDefinition{"Walker", CreatureJob::Fighter, "", "", 1, 1, 1, 1, 0.0, -1.0, 15, 0, 10.0, 2.1,
        0.35, 0.06, 1.0, 5.0, 0.1, 0.1, 0.1, mMover.getGroundSpeed(), mMover.getWaterSpeed(), mMover.getLavaSpeed()};
    std::unique_ptr<Creature> mCreature;
    // Start and goal tiles as plain pointers, which stay owned by the map.
    std::vector<std::pair<Tile*, Tile*>> mPairs;
    Graph mGraph{static_cast<Graph::vertices_size_type>(SIZE * SIZE)};

    World()
    {
        mMap.reset(new GameMap(true, GameMapType::gameMap));
        mMap->createNewMap(SIZE, SIZE);
        // The fixed seed repeats the same map and pairs on each run with the same standard
        // library. The generator goes on to pickPairs, so one draw more or less here changes the
        // pairs as well.
        std::mt19937 gen(20261214);
        std::uniform_int_distribution<int> percent(0, 99);
        for (int x = 0; x < SIZE; ++x)
        {
            for (int y = 0; y < SIZE; ++y)
            {
                Tile* tile = mMap->getTile(x, y);
                int draw = percent(gen);
                // The limits are cumulative: 0 to 21 gives rock (22%), 22 to 31 water (10%), 32 to
                // 36 lava (5%) and the remaining 63% dirt.
                if (draw < 22)
                {
                    tile->setType(TileType::rock);
                    tile->setFullness(100.0);
                }
                else if (draw < 32)
                {
                    tile->setType(TileType::water);
                    tile->setFullness(0.0);
                }
                else if (draw < 37)
                {
                    tile->setType(TileType::lava);
                    tile->setFullness(0.0);
                }
                else
                {
                    tile->setType(TileType::dirt);
                    tile->setFullness(0.0);
                }
            }
        }
        // A few long walls with gaps, so routes have to go around.
        for (int k = 1; k < 8; ++k)
        {
            // Walls stand at x = 32, 64 and so on to 224.
            int x = k * 32;
            for (int y = 0; y < SIZE; ++y)
            {
                // Leaves a gap one tile wide every 64 tiles, shifted by one from wall to wall: y =
                // 21, 85, 149 and 213 for k = 1. A gap keeps the tile drawn earlier, which may
                // itself be rock or lava.
                if (y % 64 == 20 + k)
                    continue;
                Tile* tile = mMap->getTile(x, y);
                tile->setType(TileType::rock);
                tile->setFullness(100.0);
            }
        }
        mMap->setAllNeighbors();
        for (int x = 0; x < SIZE; ++x)
            for (int y = 0; y < SIZE; ++y)
                mMap->getTile(x, y)->computeTileVisual();
        mTable.build(*mMap);
        mCreature.reset(new Creature(mMap.get(), &mDefinition, nullptr, Ogre::Vector3(0.0f, 0.0f, 0.0f)));
        buildGraph();
        pickPairs(gen);
    }

    // Vertex number of a cell: (3, 7) gives 775. Manhattan and boostPath undo it with 775 / 256 =
    // 3 and 775 % 256 = 7, so the three must change together.
    static int32_t index(int x, int y) { return x * SIZE + y; }

    // Adds an edge from each tile with a positive speed to every neighbour the mover can enter.
    // Edges are directed because the cost depends on the tile being left: a straight step off a
    // tile of speed 0.5 costs 2, the step back from one of speed 1.0 costs 1.
    void buildGraph()
    {
        const int dxs[8] = {-1, 1, 0, 0, -1, -1, 1, 1};
        const int dys[8] = {0, 0, -1, 1, -1, 1, -1, 1};
        // For a diagonal, the two straight directions beside it, as indexes into dxs and dys.
        // Direction 5 is (-1, 1), flanked by 0 (-1, 0) and 3 (0, 1). The -1 entries of the
        // straight directions are not read.
        const int flankA[8] = {-1, -1, -1, -1, 0, 0, 1, 1};
        const int flankB[8] = {-1, -1, -1, -1, 2, 3, 2, 3};
        for (int x = 0; x < SIZE; ++x)
        {
            for (int y = 0; y < SIZE; ++y)
            {
                Tile* from = mMap->getTile(x, y);
                double speed = mMover.getMoveSpeedOnTile(from);
                if (speed <= 0.0)
                    continue;
                bool open[4] = {false, false, false, false};
                for (int i = 0; i < 8; ++i)
                {
                    // A diagonal needs both flanking tiles passable, so routes cannot cut corners.
                    // This relies on the four straight directions coming first in the loop, since
                    // they fill in open.
                    if (i >= 4 && !(open[flankA[i]] && open[flankB[i]]))
                        continue;
                    int nx = x + dxs[i];
                    int ny = y + dys[i];
                    // Skipping here leaves open[i] false, so a neighbour off the map blocks its
                    // diagonals like a wall.
                    if (nx < 0 || nx >= SIZE || ny < 0 || ny >= SIZE)
                        continue;
                    bool passable = mMover.canGoThroughTile(mMap->getTile(nx, ny));
                    if (i < 4)
                        open[i] = passable;
                    if (!passable)
                        continue;
                    // The length is |dx| + |dy|, so a diagonal counts 2, the same as two straight
                    // steps at that speed. routeCost and the Manhattan estimate rest on the same
                    // measure.
                    double cost = static_cast<double>(std::abs(dxs[i]) + std::abs(dys[i])) / speed;
                    boost::add_edge(index(x, y), index(nx, ny), cost, mGraph);
                }
            }
        }
    }

    // Draws random tiles until enough pairs have a route between them. There is no limit on the
    // tries, so the map must have reachable pairs.
    void pickPairs(std::mt19937& gen)
    {
        std::uniform_int_distribution<int> coord(0, SIZE - 1);
        while (mPairs.size() < NB_PAIRS)
        {
            Tile* a = mMap->getTile(coord(gen), coord(gen));
            Tile* b = mMap->getTile(coord(gen), coord(gen));
            if (!mMover.canGoThroughTile(a) || !mMover.canGoThroughTile(b))
                continue;
            if (mMap->pathBetweenTiles(a, b, &mMover, nullptr, false).empty())
                continue;
            mPairs.emplace_back(a, b);
        }
    }
};


// Carries no data; it is thrown to leave astar_search, which has no other way to stop at a goal.
struct FoundGoal
{
};

class GoalVisitor : public boost::default_astar_visitor
{
public:
    explicit GoalVisitor(Vertex goal) : mGoal(goal) {}
    // Boost calls this when a vertex is taken off the queue. By then the goal's cost is final,
    // which it need not be when the vertex is first discovered.
    void examine_vertex(Vertex u, const Graph&)
    {
        if (u == mGoal)
            throw FoundGoal();
    }

private:
    Vertex mGoal;
};

// Estimates the remaining cost as the distance in steps at speed 1.0: a goal 3 across and 4 down
// gives 7. It does not overestimate as long as no tile speed exceeds 1.0; with a faster walker the
// search could return a dearer route.
class Manhattan : public boost::astar_heuristic<Graph, double>
{
public:
    explicit Manhattan(Vertex goal) : mGoalX(static_cast<int>(goal) / SIZE), mGoalY(static_cast<int>(goal) % SIZE) {}
    double operator()(Vertex v) const
    {
        int x = static_cast<int>(v) / SIZE;
        int y = static_cast<int>(v) % SIZE;
        return static_cast<double>(std::abs(mGoalX - x) + std::abs(mGoalY - y));
    }

private:
    int mGoalX;
    int mGoalY;
};

// The caller supplies both vectors with one entry per vertex. astar_search resets them at each
// call, so they can be reused without clearing. The result is empty if the goal is not reached.
std::list<Tile*> boostPath(World& w, Tile* a, Tile* b, std::vector<Vertex>& predecessors, std::vector<double>& distances)
{
    Vertex start = World::index(a->getX(), a->getY());
    Vertex goal = World::index(b->getX(), b->getY());
    std::list<Tile*> route;
    try
    {
        boost::astar_search(w.mGraph, start, Manhattan(goal),
            boost::predecessor_map(boost::make_iterator_property_map(predecessors.begin(), boost::get(boost::vertex_index, w.mGraph)))
                .distance_map(boost::make_iterator_property_map(distances.begin(), boost::get(boost::vertex_index, w.mGraph)))
                .visitor(GoalVisitor(goal)));
    }
    catch (const FoundGoal&)
    {
        // Follows the predecessors back from the goal, and push_front turns them into
        // start-to-goal order. When start and goal are the same, the route is that single tile.
        for (Vertex v = goal;; v = predecessors[v])
        {
            route.push_front(w.mMap->getTile(static_cast<int>(v) / SIZE, static_cast<int>(v) % SIZE));
            if (v == start)
                break;
        }
    }
    return route;
}

//! The cost of a route by the step rule (speed of the tile being left).
double routeCost(const TerrainMover& mover, const std::list<Tile*>& route)
{
    // Stays 0 for an empty route or a single tile. A diagonal off a tile of speed 0.5 adds 2 / 0.5
    // = 4.
    double cost = 0.0;
    const Tile* previous = nullptr;
    for (const Tile* tile : route)
    {
        if (previous != nullptr)
        {
            int steps = std::abs(tile->getX() - previous->getX()) + std::abs(tile->getY() - previous->getY());
            cost += static_cast<double>(steps) / mover.getMoveSpeedOnTile(const_cast<Tile*>(previous));
        }
        previous = tile;
    }
    return cost;
}

// Builds the shared World on the first call and compares the searches once over all pairs. The
// benchmarks call it ahead of their timed loops, so none of this is measured. Differences are
// printed to stderr but do not stop the run.
World& world()
{
    static World w;
    static bool checked = false;
    if (!checked)
    {
        // The three searches must agree: the same routes for the game's search and the plain one,
        // the same cost for Boost's (its ties may pick another route).
        checked = true;
        std::vector<Vertex> predecessors(boost::num_vertices(w.mGraph));
        std::vector<double> distances(boost::num_vertices(w.mGraph));
        // One pair can add two: one for the creature's route and one for the plain or Boost
        // comparison.
        int differences = 0;
        for (const auto& pair : w.mPairs)
        {
            std::list<Tile*> ours = w.mMap->pathBetweenTiles(pair.first, pair.second, &w.mTable, nullptr, false);
            std::list<Tile*> creature =
                w.mMap->pathBetweenTiles(pair.first, pair.second, w.mCreature.get(), nullptr, false);
            if (creature != ours)
                ++differences;
            std::list<Tile*> plain = plainsearch::path(*w.mMap, pair.first->getX(), pair.first->getY(),
                pair.second->getX(), pair.second->getY(), &w.mMover, nullptr, false);
            std::list<Tile*> boosted = boostPath(w, pair.first, pair.second, predecessors, distances);
            if (ours != plain || std::abs(routeCost(w.mMover, ours) - routeCost(w.mMover, boosted)) > 1e-9)
                ++differences;
        }
        std::fprintf(stderr, "%zu pairs, %d differing\n", w.mPairs.size(), differences);
    }
    return w;
}

// Needs a benchmark registered with Arg, because it reads range(0). The World keeps ownership of
// the returned mover.
const GameMap::PathMover* walker(World& w, const benchmark::State& state)
{
    switch (state.range(0))
    {
    case 0: return &w.mTable;
    case 1: return &w.mMover;
    default: return w.mCreature.get();
    }
}

void BM_GameMapPath(benchmark::State& state)
{
    World& w = world();
    const GameMap::PathMover* mover = walker(w, state);
    size_t i = 0;
    size_t tiles = 0;
    for (auto _ : state)
    {
        // Wraps round the pairs, so iteration 200 searches pair 0 again.
        const auto& pair = w.mPairs[i++ % w.mPairs.size()];
        std::list<Tile*> route = w.mMap->pathBetweenTiles(pair.first, pair.second, mover, nullptr, false);
        tiles += route.size();
        // Keeps the compiler from dropping the search as unused. The route is also freed inside
        // the loop, so that time counts in all three benchmarks.
        benchmark::DoNotOptimize(route);
    }
    state.counters["tilesPerRoute"] = static_cast<double>(tiles) / static_cast<double>(state.iterations());
}

void BM_PlainSearch(benchmark::State& state)
{
    World& w = world();
    const GameMap::PathMover* mover = walker(w, state);
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& pair = w.mPairs[i++ % w.mPairs.size()];
        std::list<Tile*> route = plainsearch::path(*w.mMap, pair.first->getX(), pair.first->getY(),
            pair.second->getX(), pair.second->getY(), mover, nullptr, false);
        benchmark::DoNotOptimize(route);
    }
}

void BM_BoostAstar(benchmark::State& state)
{
    // Boost's search allocates its per-vertex maps at every call; keep those allocations on the
    // heap so that it does not pay fresh pages each time (its best case, whatever ran before).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    // Lets up to 256 MiB of freed memory stay at the top of the heap. Both settings hold for the
    // whole process, so they would also affect a benchmark run after this one.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    World& w = world();
    // Made once outside the loop, so their allocation is not timed.
    std::vector<Vertex> predecessors(boost::num_vertices(w.mGraph));
    std::vector<double> distances(boost::num_vertices(w.mGraph));
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& pair = w.mPairs[i++ % w.mPairs.size()];
        std::list<Tile*> route = boostPath(w, pair.first, pair.second, predecessors, distances);
        benchmark::DoNotOptimize(route);
    }
}
} // namespace

// Argument 0: the walker answers from its own table of the cells; 1: it reads the tiles; 2: the
// game's creature, whose speeds the map's terrain table serves.
BENCHMARK(BM_GameMapPath)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_PlainSearch)->Arg(0)->Arg(1)->Arg(2);
// Takes no Arg because the costs are already in the graph's edges and no walker is chosen.
BENCHMARK(BM_BoostAstar);

BENCHMARK_MAIN();

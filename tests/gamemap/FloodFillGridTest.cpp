// The map's colour grid against the tiles' own flood-fill tables, through every change of
// colours a game makes, and the reach tests that read it against the tiles' answers.

#include "GameMapWorld.h"
#include "PlainPathSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace
{
//! The first cell where the grid does not hold what the tile there holds (its colour in the
//! slot, or the ask-the-tile mark past its table), or "" when all agree.
std::string gridMismatch(const GameMap& map)
{
    const int32_t sizeX = map.getMapSizeX();
    const int32_t sizeY = map.getMapSizeY();
    const std::size_t slots = map.floodFillGridSlots();
    for (int32_t y = 0; y < sizeY; ++y)
    {
        for (int32_t x = 0; x < sizeX; ++x)
        {
            const Tile* tile = map.getTile(x, y);
            const uint32_t cell = static_cast<uint32_t>(y * sizeX + x);
            std::ostringstream where;
            where << "(" << x << "," << y << ")";
            if (tile->floodFillGrid() != &map || tile->floodFillCell() != cell)
                return where.str() + " is not in its cell of the grid";
            if (tile->floodFillTeamCount() * Tile::FLOOD_FILL_KINDS > slots)
                return where.str() + ": the grid has fewer slots than the tile's table";
            for (std::size_t slot = 0; slot < slots; ++slot)
            {
                uint32_t expected = TileContainer::FLOOD_FILL_ASK_TILE;
                tile->floodFillColorAt(slot, expected);
                const uint32_t held = map.floodFillColumn(slot)[cell];
                if (held != expected)
                {
                    return where.str() + " slot " + std::to_string(slot) + ": grid " + std::to_string(held)
                        + ", tile " + std::to_string(expected);
                }
            }
        }
    }
    return "";
}

//! Whether the tiles' own tables join the two: the same colour, not 0, for the walker's seat
//! (for every seat when a worker).
bool tablesJoin(const GameMap& map, const TerrainMover& mover, const Tile* from, const Tile* to)
{
    const FloodFillType kind = GameMap::floodFillTypeForSpeeds(mover.getGroundSpeed(), mover.getWaterSpeed(),
        mover.getLavaSpeed());
    const std::vector<Seat*> seats = mover.isWorker() ? map.getSeats() : std::vector<Seat*>{mover.getSeat()};
    for (const Seat* seat : seats)
    {
        const uint32_t color = from->getFloodFillValue(seat, kind);
        if (color == 0 || color != to->getFloodFillValue(seat, kind))
            return false;
    }
    return true;
}

//! The first pair (of a sample of starts, every end) where a Reach or pathExists answers
//! otherwise than the tiles' own tables; "" when none.
std::string reachMismatch(GameMap& map, const std::vector<const TerrainMover*>& movers, std::mt19937& gen)
{
    std::uniform_int_distribution<int32_t> xs(0, map.getMapSizeX() - 1);
    std::uniform_int_distribution<int32_t> ys(0, map.getMapSizeY() - 1);
    for (int start = 0; start < 12; ++start)
    {
        Tile* from = map.getTile(xs(gen), ys(gen));
        for (std::size_t m = 0; m < movers.size(); ++m)
        {
            const GameMap::Reach reach(map, movers[m], from);
            for (int32_t y = 0; y < map.getMapSizeY(); ++y)
                for (int32_t x = 0; x < map.getMapSizeX(); ++x)
                {
                    Tile* to = map.getTile(x, y);
                    const bool joined = tablesJoin(map, *movers[m], from, to);
                    if (reach.to(to) != joined || reach.toTileAt(x, y, to) != joined
                        || map.pathExists(movers[m], from, to) != joined)
                    {
                        return "mover " + std::to_string(m) + " from " + Tile::displayAsString(from) + " to "
                            + Tile::displayAsString(to);
                    }
                }
        }
    }
    return "";
}

//! Floor, water, lava, dirt walls to dig and rock.
std::vector<std::string> generatedRows(int32_t width, int32_t height, std::mt19937& gen)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '#'));
    for (std::string& row : rows)
        for (char& c : row)
        {
            const int draw = percent(gen);
            c = draw < 45 ? '.' : draw < 52 ? '~' : draw < 57 ? '^' : draw < 85 ? 'D' : '#';
        }
    return rows;
}

void paintAll(GameMapWorld& world, const std::vector<std::string>& rows)
{
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            GameMapWorld::paint(world.tile(static_cast<int32_t>(x), static_cast<int32_t>(y)), rows[y][x]);
}
} // namespace

TEST(FloodFillGrid, HoldsTheTilesColoursThroughDiggingDoorsAndReplacement)
{
    std::mt19937 gen(2231);
    const int32_t width = 37;
    const int32_t height = 23;
    // Seats 1 and 3 share a team: three teams with the rogue one.
    GameMapWorld world(generatedRows(width, height, gen), {1, 2, 1});
    GameMap& map = world.map();
    EXPECT_EQ(0u, map.floodFillGridSlots());

    TerrainMover ground(1.0, 0.0, 0.0, false, world.seat(1));
    TerrainMover swimmer(1.0, 0.5, 0.0, false, world.seat(2));
    TerrainMover lavaWalker(1.0, 0.0, 0.5, false, world.seat(3));
    TerrainMover worker(1.0, 0.0, 0.0, true, world.seat(1));
    std::vector<const TerrainMover*> movers = {&ground, &swimmer, &lavaWalker, &worker};

    world.startFloodFill();
    EXPECT_EQ(3 * Tile::FLOOD_FILL_KINDS, map.floodFillGridSlots());
    ASSERT_EQ("", gridMismatch(map)) << "after the first fill";
    ASSERT_EQ("", reachMismatch(map, movers, gen)) << "after the first fill";

    std::uniform_int_distribution<int32_t> xs(0, width - 1);
    std::uniform_int_distribution<int32_t> ys(0, height - 1);
    // Digging merges regions; closing and opening doors of each seat splits and merges them.
    for (int round = 0; round < 30; ++round)
    {
        for (int dig = 0; dig < 6; ++dig)
        {
            Tile* tile = world.tile(xs(gen), ys(gen));
            if (tile->getType() == TileType::dirt && tile->getFullness() > 0.0)
                tile->setFullness(0.0);
        }
        for (int door = 0; door < 3; ++door)
        {
            Tile* tile = world.tile(xs(gen), ys(gen));
            Seat* seat = world.seat(1 + static_cast<std::size_t>(door));
            if (tile->getFullness() > 0.0)
                continue;
            map.refreshFloodFill(tile, seat, true);
            ASSERT_EQ("", gridMismatch(map)) << "door closed, round " << round;
            if (round % 2 == 0)
                map.refreshFloodFill(tile, seat, false);
        }
        ASSERT_EQ("", gridMismatch(map)) << "round " << round;
        if (round % 5 == 0)
        {
            ASSERT_EQ("", reachMismatch(map, movers, gen)) << "round " << round;
        }
    }

    // A team more: every table grows, and the grid with them.
    Seat* newcomer = world.addSeat(4, 7);
    ASSERT_NE(nullptr, newcomer);
    world.startFloodFill();
    EXPECT_EQ(4 * Tile::FLOOD_FILL_KINDS, map.floodFillGridSlots());
    ASSERT_EQ("", gridMismatch(map)) << "after a new team";
    TerrainMover newcomerWalker(1.0, 0.0, 0.0, false, newcomer);
    movers.push_back(&newcomerWalker);
    ASSERT_EQ("", reachMismatch(map, movers, gen)) << "after a new team";

    // A tile stored in the place of another: without a table its cell sends the reach tests to
    // the tile (which reports it), then it follows the table it is given. (The neighbours keep
    // pointers to the tile replaced: nothing below reads them.)
    Tile* replacement = new Tile(&map, 5, 6, TileType::dirt, 0.0);
    ASSERT_TRUE(map.addTile(replacement));
    ASSERT_EQ("", gridMismatch(map)) << "replaced, no table";
    for (std::size_t slot = 0; slot < map.floodFillGridSlots(); ++slot)
        EXPECT_EQ(TileContainer::FLOOD_FILL_ASK_TILE, map.floodFillColumn(slot)[6 * width + 5]) << slot;
    ASSERT_EQ("", reachMismatch(map, movers, gen)) << "replaced, no table";
    replacement->allocateFloodFill(4);
    replacement->setFloodFillValue(world.seat(2), FloodFillType::ground,
        world.tile(4, 6)->getFloodFillValue(world.seat(2), FloodFillType::ground));
    ASSERT_EQ("", gridMismatch(map)) << "replaced, then coloured";
    ASSERT_EQ("", reachMismatch(map, movers, gen)) << "replaced, then coloured";
    replacement->resetFloodFill();
    ASSERT_EQ("", gridMismatch(map)) << "replaced, then reset";

    // A new map of another size starts with an empty grid.
    ASSERT_TRUE(map.createNewMap(19, 31));
    EXPECT_EQ(0u, map.floodFillGridSlots());
    paintAll(world, generatedRows(19, 31, gen));
    map.setAllNeighbors();
    world.startFloodFill();
    ASSERT_EQ("", gridMismatch(map)) << "new map";
    ASSERT_EQ("", reachMismatch(map, movers, gen)) << "new map";
}

// The route search's terrain table against the tiles: a creature's answers read from the table
// stay those of the tiles through digging, claiming, rooms, bridges, doors and new tiles, and
// the game's own walker gets the routes of the ordered-array search.

#include "../entities/EntityTestFixture.h"
#include "../traps/TrapTestWorld.h"
#include "PlainPathSearch.h"

#include "entities/TrapEntity.h"
#include "rooms/RoomBridgeStone.h"
#include "traps/TrapDoor.h"
#include "traps/TrapManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>

using namespace traptest;

namespace
{
std::string coordsText(const std::list<Tile*>& route)
{
    std::ostringstream os;
    for (const Tile* t : route)
        os << "(" << t->getX() << "," << t->getY() << ")";
    return os.str();
}

//! A creature definition with the three speeds (a worker when asked).
std::unique_ptr<CreatureDefinition> walkerDefinition(double ground, double water, double lava, bool worker = false)
{
    return std::unique_ptr<CreatureDefinition>(new CreatureDefinition("Walker", worker ? CreatureJob::Worker
        : CreatureJob::Fighter, "Walker.mesh", "", 1, 1, 1, 1, 0.0, -1.0, 15, 0, 10.0, 2.1, 0.35, 0.06, 100.0, 5.0,
        0.1, 0.1, 0.1, ground, water, lava));
}

//! A creature of the seat at (x, y) on the world's map, owned by the map.
Creature* addWalker(TrapTestWorld& world, const CreatureDefinition& definition, Seat* seat, int32_t x, int32_t y)
{
    const Ogre::Vector3 position(static_cast<float>(x), static_cast<float>(y), 0.0f);
    Creature* creature = new Creature(world.mapPtr(), &definition, seat, position);
    creature->addToGameMap(world.mapPtr());
    creature->setPosition(position);
    return creature;
}

//! Every cell: what the route search reads for the creature equals the tile's own answers.
void expectTableAgrees(GameMap& map, const Creature& creature, const std::string& step)
{
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
    {
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
        {
            Tile* tile = map.getTile(x, y);
            double speed = -1.0;
            bool wall = false;
            ASSERT_TRUE(map.getPathCell(&creature, x, y, speed, wall)) << step;
            EXPECT_EQ(creature.getMoveSpeedOnTile(tile), speed) << step << " at " << x << "," << y;
            EXPECT_EQ(tile->getFullness() != 0.0, wall) << step << " at " << x << "," << y;
        }
    }
}
} // namespace

TEST(GameMapPathTerrain, TheTableFollowsEveryKindOfTileChange)
{
    // Row 1: a door spot between two walls at (2, 1); row 3: water to bridge; a dirt wall at
    // (6, 1) to dig; gem floor at (7, 3).
    TrapTestWorld world({
        "#########",
        "#.#.#.D.#",
        "#.......#",
        "#..~~^.g#",
        "#########",
    });
    world.claim(world.seat(1), 1, 1, 1, 2);
    world.claim(world.seat(1), 3, 1, 3, 2);
    world.startFloodFill();
    GameMap& map = world.map();
    auto fighter = walkerDefinition(1.25, 0.5, 0.75);
    Creature* own = addWalker(world, *fighter, world.seat(1), 1, 2);
    Creature* enemy = addWalker(world, *fighter, world.seat(2), 5, 2);
    entitytest::TestBuilding building(&map);
    building.setSeat(world.seat(1));
    TrapDoor* door = nullptr;

    struct Step
    {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"before any change", [] {}},
        {"a dirt wall dug out", [&] { world.tile(6, 1)->digOut(1000.0); }},
        {"a floor tile claimed", [&] {
             world.tile(6, 2)->claimTile(world.seat(1));
             world.tile(6, 2)->computeTileVisual();
         }},
        {"a floor tile turned to lava", [&] { GameMapWorld::paint(world.tile(5, 2), '^'); }},
        {"a lava tile turned back to ground", [&] { GameMapWorld::paint(world.tile(5, 2), '.'); }},
        {"a wall raised", [&] { GameMapWorld::paint(world.tile(4, 2), 'D'); }},
        {"a room's floor visual set", [&] { world.tile(3, 2)->setTileVisual(TileVisual::dormitoryRoom); }},
        {"a building covers a tile", [&] { building.coverTile(world.tile(1, 2), 10.0); }},
        {"the building leaves the tile", [&] { world.tile(1, 2)->setCoveringBuilding(nullptr); }},
        {"a stone bridge over the water", [&] {
             RoomBridgeStone* bridge = new RoomBridgeStone(&map);
             bridge->setupRoom("StoneBridge_1", world.seat(1), {world.tile(3, 3), world.tile(4, 3)});
             bridge->addToGameMap();
         }},
        {"a door built", [&] {
             ASSERT_TRUE(TrapManager::buildTrapOnTiles(world.mapPtr(), TrapType::doorWooden, world.seat(1),
                 {world.tile(2, 1)}, true));
             door = static_cast<TrapDoor*>(map.getTraps().back());
             door->activate(world.tile(2, 1));
         }},
        {"the door closed", [&] {
             door->toggleDoor(static_cast<DoorEntity*>(door->getBuildingObjectFromTile(world.tile(2, 1))),
                 world.tile(2, 1));
             ASSERT_TRUE(door->getIsClosed());
         }},
        {"the door opened", [&] {
             door->toggleDoor(static_cast<DoorEntity*>(door->getBuildingObjectFromTile(world.tile(2, 1))),
                 world.tile(2, 1));
             ASSERT_FALSE(door->getIsClosed());
         }},
        {"a tile's data copied from another", [&] { world.tile(7, 2)->copyTileData(*world.tile(5, 3)); }},
        {"a new tile put in a cell", [&] {
             Tile* fresh = new Tile(world.mapPtr(), 7, 3, TileType::water, 0.0);
             ASSERT_TRUE(map.addTile(fresh));
         }},
    };
    for (const Step& step : steps)
    {
        step.change();
        expectTableAgrees(map, *own, step.name);
        expectTableAgrees(map, *enemy, step.name);
    }
    // The new tile's neighbours learn of it only now: nothing above relied on them.
    map.setAllNeighbors();
    // The closed door stopped the own seat's creature while it was closed, and the changes
    // reached the answers: the dug tile is floor, the bridge is crossed at ground speed.
    double speed = 0.0;
    bool wall = true;
    ASSERT_TRUE(map.getPathCell(own, 6, 1, speed, wall));
    EXPECT_FALSE(wall);
    EXPECT_EQ(1.25, speed);
    ASSERT_TRUE(map.getPathCell(own, 3, 3, speed, wall));
    EXPECT_EQ(1.25, speed);
    ASSERT_TRUE(map.getPathCell(own, 7, 3, speed, wall));
    EXPECT_EQ(0.5, speed);
}

TEST(GameMapPathTerrain, TheGameWalkerGetsTheRoutesOfTheOrderedArraySearch)
{
    const int width = 20;
    const int height = 16;
    std::vector<std::unique_ptr<CreatureDefinition>> definitions;
    // Speeds with many exact ties (1, 0.5), some without (0.3, 0.7), and above 1.
    const double speeds[][3] = {{1.0, 0.0, 0.0}, {1.0, 0.5, 0.0}, {1.0, 0.0, 0.5}, {1.0, 0.3, 0.7}, {2.0, 0.5, 1.0}};
    for (const auto& s : speeds)
    {
        definitions.push_back(walkerDefinition(s[0], s[1], s[2], false));
        definitions.push_back(walkerDefinition(s[0], s[1], s[2], true));
    }
    std::vector<std::string> rows(height, std::string(width, '.'));
    TrapTestWorld world(rows);
    GameMap& map = world.map();
    world.startFloodFill();
    std::vector<Creature*> walkers;
    for (size_t i = 0; i < definitions.size(); ++i)
        walkers.push_back(addWalker(world, *definitions[i], world.seat(1 + i % 2), 0, 0));
    // Buildings that cover a few tiles each grid: the walker is asked there.
    entitytest::TestBuilding building(&map);
    building.setSeat(world.seat(1));

    std::mt19937 gen(1215);
    std::uniform_int_distribution<int> percent(0, 99);
    const char terrain[] = {'.', '.', '.', '.', '.', '~', '^', '#', 'D', 'G'};
    int nonEmpty = 0;
    int routes = 0;
    for (int grid = 0; grid < 40; ++grid)
    {
        // Repainted in place: the table built by the first search follows the tiles.
        const int wallShare = 10 - grid / 8;
        for (int x = 0; x < width; ++x)
        {
            for (int y = 0; y < height; ++y)
            {
                Tile* tile = world.tile(x, y);
                tile->setCoveringBuilding(nullptr);
                if (tile->isClaimed())
                    tile->unclaimTile();
                const int draw = percent(gen);
                GameMapWorld::paint(tile, (draw % 10 >= wallShare) ? '.' : terrain[draw % 10]);
                if (tile->getType() == TileType::dirt && draw >= 90)
                {
                    tile->claimTile(world.seat(1 + draw % 2));
                    tile->computeTileVisual();
                }
                if (tile->getFullness() == 0.0 && draw < 3)
                    tile->setCoveringBuilding(&building);
            }
        }
        if (grid % 2 == 0)
            map.setFloodFillEnabled(false);
        else
            map.enableFloodFill();

        for (int pair = 0; pair < 40; ++pair)
        {
            Creature* walker = walkers[static_cast<size_t>(pair) % walkers.size()];
            Seat* seat = walker->getSeat();
            const bool dig = pair % 4 == 0;
            const int x1 = percent(gen) % width;
            const int y1 = percent(gen) % height;
            const int x2 = percent(gen) % width;
            const int y2 = percent(gen) % height;
            const std::string expected = coordsText(plainsearch::path(map, x1, y1, x2, y2, walker, seat, dig));
            const std::string actual = coordsText(map.path(x1, y1, x2, y2, walker, seat, dig));
            ASSERT_EQ(expected, actual) << "grid " << grid << " from (" << x1 << "," << y1 << ") to (" << x2 << ","
                                        << y2 << ")";
            ++routes;
            if (actual.size() > 6)
                ++nonEmpty;
        }
    }
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            world.tile(x, y)->setCoveringBuilding(nullptr);
    EXPECT_GT(nonEmpty, routes / 4);
}

// The map's marks on claimed tiles and on tiles holding entities, which let the turn's passes
// visit those tiles only: after every way a claim or a tile's entities change, the marked tiles
// are the ones a walk of every row finds, in the same order.
#include "GameMapWorld.h"
#include "HeadlessGame.h"

#include "../support/TestSupport.h"

#include "entities/ChickenEntity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Positions = std::vector<std::pair<int32_t, int32_t>>;

Positions marked(GameMap& map, TileContainer::TileMark mark)
{
    Positions out;
    map.forEachMarkedTile(mark, [&out](Tile* tile) { out.emplace_back(tile->getX(), tile->getY()); });
    return out;
}

Positions walked(const GameMap& map, const std::function<bool(const Tile&)>& holds)
{
    Positions out;
    for (int32_t y = 0; y < map.getMapSizeY(); ++y)
        for (int32_t x = 0; x < map.getMapSizeX(); ++x)
            if (holds(*map.getTile(x, y)))
                out.emplace_back(x, y);
    return out;
}

std::string show(const Positions& positions)
{
    std::string text;
    for (const auto& p : positions)
        text += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
    return text;
}
} // namespace

TEST(TileMarksTest, ClaimMarksFollowEveryChangeOfSeatOrClaim)
{
    GameMapWorld world(std::vector<std::string>(5, std::string(70, '.')));
    GameMap& map = world.map();
    world.startFloodFill();
    Seat* own = world.seat(1);
    Seat* enemy = world.seat(2);
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"claimed", [&] { world.tile(1, 1)->claimTile(own); }},
        {"claimed past the first word of marks", [&] { world.tile(68, 4)->claimTile(enemy); }},
        {"another seat set keeps the claim", [&] { world.tile(1, 1)->setSeat(enemy); }},
        {"no seat: not claimed", [&] { world.tile(1, 1)->setSeat(nullptr); }},
        {"a seat again, through the entity's own setter",
            [&] { static_cast<GameEntity*>(world.tile(1, 1))->setSeat(own); }},
        {"unclaimed", [&] { world.tile(1, 1)->unclaimTile(); }},
        {"half claimed", [&] { world.tile(2, 2)->claimForSeat(own, 0.5); }},
        {"claimed in full", [&] { world.tile(2, 2)->claimForSeat(own, 0.6); }},
        {"an enemy takes part of the claim back", [&] { world.tile(2, 2)->claimForSeat(enemy, 0.3); }},
        {"the enemy takes it over", [&] { world.tile(2, 2)->claimForSeat(enemy, 1.5); }},
        {"copied from a claimed tile", [&] { world.tile(3, 0)->copyTileData(*world.tile(68, 4)); }},
        {"copied from an unclaimed tile", [&] { world.tile(68, 4)->copyTileData(*world.tile(0, 0)); }},
        // Last: the replaced tiles' neighbours keep pointers to the tiles replaced (as before a
        // level's neighbours are linked), which nothing reads afterwards.
        {"a claimed tile read in the place of another",
            [&] {
                Tile* tile = new Tile(&map, 0, 0, TileType::dirt, 100.0);
                ASSERT_TRUE(Tile::loadFromLine("5\t3\t1\t0\t2", tile));
                tile->allocateFloodFill(3);
                ASSERT_TRUE(map.addTile(tile));
            }},
        {"an unclaimed tile read in the place of a claimed one",
            [&] {
                Tile* tile = new Tile(&map, 0, 0, TileType::dirt, 100.0);
                ASSERT_TRUE(Tile::loadFromLine("3\t0\t1\t0", tile));
                tile->allocateFloodFill(3);
                ASSERT_TRUE(map.addTile(tile));
            }},
    };
    for (const Step& step : steps)
    {
        step.change();
        EXPECT_EQ(show(walked(map, [](const Tile& t) { return t.isClaimedOnServer(); })),
            show(marked(map, TileContainer::TileMark::claimed)))
            << step.what;
    }
}

TEST(TileMarksTest, EntityMarksFollowTheEntitiesOnTheTiles)
{
    GameMapWorld world(std::vector<std::string>(4, std::string(66, '.')));
    GameMap& map = world.map();
    ChickenEntity first(&map, "Chicken1");
    ChickenEntity second(&map, "Chicken2");
    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"one entity", [&] { world.tile(65, 0)->addEntity(&first); }},
        {"a second on another tile", [&] { world.tile(2, 3)->addEntity(&second); }},
        {"the first moves to the second's tile",
            [&] {
                world.tile(65, 0)->removeEntity(&first);
                world.tile(2, 3)->addEntity(&first);
            }},
        {"one of two leaves", [&] { world.tile(2, 3)->removeEntity(&second); }},
        {"the last leaves", [&] { world.tile(2, 3)->removeEntity(&first); }},
        {"one comes back", [&] { world.tile(0, 1)->addEntity(&second); }},
    };
    for (const Step& step : steps)
    {
        step.change();
        EXPECT_EQ(show(walked(map, [](const Tile& t) { return t.numEntitiesInTile() != 0; })),
            show(marked(map, TileContainer::TileMark::holdsEntities)))
            << step.what;
    }
    world.tile(0, 1)->removeEntity(&second);
}

TEST(TileMarksTest, AMarkSetOrClearedDuringTheWalkCountsForTilesNotYetPassed)
{
    GameMapWorld world(std::vector<std::string>(3, std::string(70, '.')));
    GameMap& map = world.map();
    Seat* own = world.seat(1);
    for (int32_t x : {0, 1, 66})
        world.tile(x, 0)->claimTile(own);
    Positions visited;
    map.forEachMarkedTile(TileContainer::TileMark::claimed, [&](Tile* tile) {
        visited.emplace_back(tile->getX(), tile->getY());
        if (tile->getX() == 0)
        {
            world.tile(1, 0)->unclaimTile();  // not yet passed: skipped
            world.tile(5, 0)->claimTile(own); // not yet passed: visited
            world.tile(0, 2)->claimTile(own); // a later word: visited
        }
    });
    EXPECT_EQ("(0,0)(5,0)(66,0)(0,2)", show(visited));
}

// A level read from its file (claimed ground, rooms, creatures) and a game of computer keepers
// played on it (digging, claiming, rooms built, creatures moving and fighting): after the load
// and after every turn the marks are the tiles a walk of the rows finds, and the bit per slot
// that lets the forces walk pass over a tile is set exactly on the tiles holding entities or
// lying under a building.
TEST(TileMarksTest, MarksFollowALoadedLevelAndAPlayedGame)
{
    HeadlessGame::GameConfig config;
    TestSupport::TempDir dir;
    HeadlessGame::LevelPlan plan;
    plan.mSize = 48;
    plan.mSeed = 5;
    plan.mFightersPerSeat = 16;
    plan.mContact = true;
    const std::string levelPath = dir.path() + "marks.level";
    TestSupport::writeFile(levelPath, HeadlessGame::generateLevel(plan));
    HeadlessGame::Server server;
    ASSERT_TRUE(server.startGame(levelPath, 5));
    GameMap& map = server.map();
    const auto claimed = [](const Tile& t) { return t.isClaimedOnServer(); };
    const auto holding = [](const Tile& t) { return t.numEntitiesInTile() != 0; };
    ASSERT_FALSE(walked(map, claimed).empty());
    ASSERT_FALSE(walked(map, holding).empty());
    const auto occupied = [](const Tile& t) { return t.numEntitiesInTile() != 0 || t.getCoveringBuilding() != nullptr; };
    std::vector<uint32_t> allSlots;
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
            allSlots.push_back(static_cast<uint32_t>(x * map.getMapSizeY() + y));
    const auto occupancyMarked = [&]() {
        Positions out;
        const uint64_t* bits = map.occupancyFor(map.tilesAtSlots(allSlots));
        if (bits == nullptr)
            return out;
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
            for (int32_t x = 0; x < map.getMapSizeX(); ++x)
            {
                const int32_t slot = x * map.getMapSizeY() + y;
                if ((bits[slot / 64] >> (slot % 64)) & 1)
                    out.emplace_back(x, y);
            }
        return out;
    };
    ASSERT_NE(walked(map, occupied), walked(map, holding)) << "the level has rooms";
    for (int32_t turn = 0; turn <= 300; ++turn)
    {
        if (turn > 0)
            server.playTurn();
        ASSERT_EQ(show(walked(map, claimed)), show(marked(map, TileContainer::TileMark::claimed))) << "turn " << turn;
        ASSERT_EQ(show(walked(map, holding)), show(marked(map, TileContainer::TileMark::holdsEntities)))
            << "turn " << turn;
        ASSERT_EQ(show(walked(map, occupied)), show(occupancyMarked())) << "turn " << turn;
    }
}

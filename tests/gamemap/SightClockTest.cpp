// The map's sight clock, which lets a creature keep its visible tiles until a tile within its
// radius changes what it lets through, and the turn's clearing of only the tiles seen.
#include "GameMapWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> openRows(int32_t size)
{
    return std::vector<std::string>(static_cast<size_t>(size), std::string(static_cast<size_t>(size), '.'));
}
}

TEST(SightClockTest, AWallDugOrBuiltIsHeardWithinTheSquareOfTheRadiusOnly)
{
    GameMapWorld world(openRows(32));
    GameMap& map = world.map();
    struct Case
    {
        const char* what;
        int32_t x;
        int32_t y;
        double fullness;
        bool heard;
    };
    // The viewer stands at (10, 10) with radius 4: the square 6..14 on both axes.
    const Case cases[] = {
        {"a wall built inside", 14, 6, 100.0, true},
        {"a wall half dug stays a wall", 14, 6, 50.0, false},
        {"the wall dug out", 14, 6, 0.0, true},
        {"a floor dug again", 14, 6, 0.0, false},
        {"a wall built beyond the square's blocks of 8 x 8 tiles", 16, 10, 100.0, false},
        {"a wall built far away", 30, 30, 100.0, false},
        {"a wall at the viewer's corner of the square", 6, 14, 100.0, true},
    };
    for (const Case& c : cases)
    {
        const uint64_t stamp = map.getSightClock();
        ASSERT_TRUE(map.sightUnchangedSince(10, 10, 4, stamp)) << c.what;
        world.tile(c.x, c.y)->setFullness(c.fullness);
        EXPECT_EQ(!c.heard, map.sightUnchangedSince(10, 10, 4, stamp)) << c.what;
    }
    // A centre and radius far past the grid ask about no block of it.
    EXPECT_TRUE(map.sightUnchangedSince(INT32_MAX, INT32_MIN, INT32_MAX, map.getSightClock()));
    EXPECT_FALSE(map.sightUnchangedSince(10, 10, -1, map.getSightClock()));
}

TEST(SightClockTest, TheTurnClearsTheVisionOfEveryTileSeenAndOfNoOther)
{
    GameMapWorld world(openRows(12));
    GameMap& map = world.map();
    Seat* seat = world.seat(1);
    const std::vector<std::pair<int32_t, int32_t>> seen{{0, 0}, {11, 11}, {5, 7}, {5, 7}};
    for (const auto& pos : seen)
        world.tile(pos.first, pos.second)->notifyVision(seat, GameMapType::gameMap);
    // A tile cleared by hand and seen again is cleared once more.
    world.tile(0, 0)->clearVision();
    world.tile(0, 0)->notifyVision(seat, GameMapType::gameMap);
    map.clearVisionOfSeenTiles();
    for (int32_t x = 0; x < 12; ++x)
        for (int32_t y = 0; y < 12; ++y)
            EXPECT_TRUE(world.tile(x, y)->getSeatsWithVision().empty()) << x << "," << y;

    world.tile(3, 4)->notifyVision(seat, GameMapType::gameMap);
    map.clearVisionOfSeenTiles();
    EXPECT_TRUE(world.tile(3, 4)->getSeatsWithVision().empty());
}

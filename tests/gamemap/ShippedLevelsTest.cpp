// The levels shipped under data/levels/ load with the game's own configuration, give every seat
// its temple, portal and workers, and read back unchanged after a write.
#include "../network/LogCapture.h"
#include "../support/TestSupport.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "rooms/Room.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> shippedLevels()
{
    std::vector<std::string> levels;
    for (const char* folder : {"levels/skirmish/", "levels/multiplayer/"})
        Helper::listFilesWithExtension(std::string(BD_DATA_DIR) + folder, levels, ".level");
    return levels;
}

uint32_t countRooms(const GameMap& map, const Seat* seat, RoomType type)
{
    uint32_t n = 0;
    for (const Room* room : map.getRooms())
        n += (room->getSeat() == seat && room->getType() == type) ? 1 : 0;
    return n;
}

//! The written level from its tile section on (the seat blocks depend on who plays them).
std::string fromTiles(const std::string& text)
{
    size_t pos = text.find("[Tiles]");
    return pos == std::string::npos ? text : text.substr(pos);
}
} // namespace

TEST(ShippedLevelsTest, EveryLevelLoadsWithTemplesPortalsAndWorkers)
{
    networktest::LogCapture log;
    TestSupport::TempDir dir;
    boost::filesystem::create_directories(dir.path() + "sounds/Relative/Default");
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", dir.path() + "config.cfg", dir.path() + "sounds/");

    const std::vector<std::string> levels = shippedLevels();
    ASSERT_GE(levels.size(), 2u);
    for (const std::string& level : levels)
    {
        SCOPED_TRACE(level);
        log.clear();
        GameMap map(true, GameMapType::gameMap);
        ASSERT_TRUE(map.loadLevel(level));
        map.createAllEntities();
        EXPECT_TRUE(log.critical().empty()) << ::testing::PrintToString(log.critical());

        uint32_t playedSeats = 0;
        for (const Seat* seat : map.getSeats())
        {
            if (seat->getId() == 0)
                continue;
            ++playedSeats;
            EXPECT_EQ(1u, countRooms(map, seat, RoomType::dungeonTemple)) << "seat " << seat->getId();
            EXPECT_EQ(1u, countRooms(map, seat, RoomType::portal)) << "seat " << seat->getId();
            EXPECT_EQ(1u, countRooms(map, seat, RoomType::treasury)) << "seat " << seat->getId();
            uint32_t workers = 0;
            for (const Creature* creature : map.getCreatures())
                workers += (creature->getSeat() == seat && creature->getDefinition() != nullptr
                    && creature->getDefinition()->isWorker()) ? 1 : 0;
            EXPECT_GE(workers, 2u) << "seat " << seat->getId();
        }
        EXPECT_GE(playedSeats, 2u);

        ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "first.level", map));
        GameMap readBack(true, GameMapType::gameMap);
        ASSERT_TRUE(readBack.loadLevel(dir.path() + "first.level"));
        readBack.createAllEntities();
        ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "second.level", readBack));
        EXPECT_EQ(fromTiles(TestSupport::readFile(dir.path() + "first.level")),
            fromTiles(TestSupport::readFile(dir.path() + "second.level")));
    }
}

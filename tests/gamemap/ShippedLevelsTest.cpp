// The levels shipped under data/levels/ load with the game's own configuration, give every seat
// its temple, portal (with a set-up portal's fighter allowance) and workers, and read back
// unchanged after a write.
#include "../game/GameTestSupport.h"
#include "../network/LogCapture.h"
#include "../support/GameData.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "rooms/Room.h"
#include "rooms/RoomPortal.h"
#include "utils/ConfigManager.h"
#include "TestSupport.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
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
    // The folders of the game data, where the levels' event scripts lie.
    TestSupport::GameData data;
    const TestSupport::TempDir& dir = data.mDir;

    const std::vector<std::string> levels = TestSupport::shippedLevels();
    ASSERT_GE(levels.size(), 2u);
    bool someLevelHasScripts = false;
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
            // A shipped portal raises its keeper's fighter limit as one set up in the game does.
            for (Room* room : map.getRoomsByTypeAndSeat(RoomType::portal, seat))
                EXPECT_EQ(5u, static_cast<const RoomPortal*>(room)->getCreatureLimitBonus()) << room->getName();
            uint32_t workers = 0;
            for (const Creature* creature : map.getCreatures())
                workers += (creature->getSeat() == seat && creature->getDefinition() != nullptr
                    && creature->getDefinition()->isWorker()) ? 1 : 0;
            EXPECT_GE(workers, 2u) << "seat " << seat->getId();
        }
        EXPECT_GE(playedSeats, 2u);
        // Every script a level names is shipped (its text is read).
        for (const auto& event : MapHandler::getLevelScripts())
            for (const auto& script : event.second)
            {
                EXPECT_FALSE(script.second.empty()) << event.first;
                someLevelHasScripts = true;
            }

        ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "first.level", map));
        GameMap readBack(true, GameMapType::gameMap);
        ASSERT_TRUE(readBack.loadLevel(dir.path() + "first.level"));
        readBack.createAllEntities();
        ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "second.level", readBack));
        EXPECT_EQ(fromTiles(TestSupport::readFile(dir.path() + "first.level")),
            fromTiles(TestSupport::readFile(dir.path() + "second.level")));
    }
    EXPECT_TRUE(someLevelHasScripts);
}

// A skirmish level played headless for a while: every seat has a player, turns run as the
// server runs them, and the workers start digging and claiming on their own.
TEST(ShippedLevelsTest, SkirmishLevelPlaysTurnsOnItsOwn)
{
    networktest::LogCapture log;
    TestSupport::TempDir dir;
    boost::filesystem::create_directories(dir.path() + "sounds/Relative/Default");
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", dir.path() + "config.cfg", dir.path() + "sounds/");
    GameTest::TestServer server;

    GameMap map(true, GameMapType::gameMap);
    ASSERT_TRUE(map.loadLevel(std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level"));
    for (Seat* seat : map.getSeats())
    {
        if (seat->getId() == 0)
            continue;
        Player* player = new Player(&map, seat->getId());
        player->setNickname("player" + std::to_string(seat->getId()));
        player->setIsHuman(seat->getId() == 1);
        ASSERT_TRUE(map.addPlayer(player));
        seat->setPlayer(player);
        player->setSeat(seat);
    }
    // What the server does at launch: the map's start, then the tiles' seats and the alliances.
    map.initTeamIds();
    map.createAllEntities();
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
            map.getTile(x, y)->setSeats(map.getSeats());
    for (Seat* a : map.getSeats())
        for (Seat* b : map.getSeats())
            if (a != b && a->isAlliedSeat(b))
                a->addAlliedSeat(b);
    map.setGamePaused(false);
    map.setTurnNumber(0);

    const uint32_t claimedBefore = [&] {
        uint32_t n = 0;
        for (int32_t x = 0; x < map.getMapSizeX(); ++x)
            for (int32_t y = 0; y < map.getMapSizeY(); ++y)
                n += map.getTile(x, y)->isClaimed() ? 1 : 0;
        return n;
    }();
    // After a few turns (once it sees them) seat 1's keeper marks three dirt walls by its
    // dungeon for digging.
    const std::vector<Tile*> marked = {map.getTile(8, 7), map.getTile(9, 7), map.getTile(10, 7)};
    for (int64_t turn = 1; turn <= 120; ++turn)
    {
        if (turn == 5)
            map.getSeatById(1)->getPlayer()->markTilesForDigging(true, marked, false);
        map.setTurnNumber(turn);
        map.updateAnimations(1.0f / 1.4f);
        map.updateTilesForNewTurn(true);
        map.doTurn(1.0 / 1.4);
        map.fireRefreshEntities();
        map.processDeletionQueue();
        server.clearNotificationQueue();
    }
    uint32_t claimedAfter = 0;
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
    {
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
        {
            claimedAfter += map.getTile(x, y)->isClaimed() ? 1 : 0;
        }
    }
    // The marked walls are dug out; the workers claim ground and walls on their own.
    for (Tile* tile : marked)
        EXPECT_EQ(0.0, tile->getFullness()) << Tile::displayAsString(tile);
    EXPECT_GT(claimedAfter, claimedBefore);
    EXPECT_GE(map.getCreatures().size(), 6u);
    EXPECT_TRUE(log.critical().empty()) << ::testing::PrintToString(log.critical());
}

// Room floors carry their room's visual after a load (the server sends it to the clients,
// which draw the room's floor mesh from it; tests/client/GameViewTest checks the client).
TEST(ShippedLevelsTest, EveryRoomTileShowsItsRoomsVisualAfterTheLoad)
{
    networktest::LogCapture log;
    TestSupport::TempDir dir;
    boost::filesystem::create_directories(dir.path() + "sounds/Relative/Default");
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", dir.path() + "config.cfg", dir.path() + "sounds/");

    for (const std::string& level : TestSupport::shippedLevels())
    {
        {
            GameMap map(true, GameMapType::gameMap);
            ASSERT_TRUE(map.loadLevel(level)) << level;
            uint32_t roomTiles = 0;
            for (Room* room : map.getRooms())
            {
                const TileVisual expected = Tile::tileVisualForRoomType(room->getType());
                for (const Tile* tile : room->getCoveredTiles())
                {
                    ++roomTiles;
                    EXPECT_EQ(tileVisualToString(tile->getTileVisual()), tileVisualToString(expected))
                        << level << " tile " << Tile::displayAsString(tile)
                        << " of " << room->getName();
                }
            }
            if (level.find("TwinBarrows") != std::string::npos)
            {
                EXPECT_GT(roomTiles, 0u) << level;
            }
            map.clearAll();
        }
    }
}

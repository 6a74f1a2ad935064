// The computer keeper: its names and factory, the cool-down and temple rules, the room-square
// score, and whole turns on the shipped skirmish level.
#include "AITestWorld.h"

#include "ai/AIManager.h"
#include "ai/KeeperAI.h"
#include "ai/KeeperAIType.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
uint32_t countWorkers(const GameMap& map, const Seat* seat)
{
    uint32_t n = 0;
    for (const Creature* creature : map.getCreatures())
        n += (creature->getSeat() == seat && creature->getDefinition()->isWorker()) ? 1 : 0;
    return n;
}

uint32_t countFloor(const GameMap& map)
{
    uint32_t n = 0;
    for (int32_t x = 0; x < map.getMapSizeX(); ++x)
        for (int32_t y = 0; y < map.getMapSizeY(); ++y)
            n += map.getTile(x, y)->getFullness() == 0.0 ? 1 : 0;
    return n;
}

uint32_t countRooms(const GameMap& map, const Seat* seat)
{
    uint32_t n = 0;
    for (const Room* room : map.getRooms())
        n += room->getSeat() == seat ? 1 : 0;
    return n;
}

KeeperAI* keeperOf(GameMap& map, int32_t index)
{
    return dynamic_cast<KeeperAI*>(map.getAIManager().getAIList().at(static_cast<size_t>(index)));
}
} // namespace

TEST(KeeperAITypesTest, NamesAndWrongValues)
{
    networktest::LogCapture log;
    EXPECT_EQ("easy", KeeperAITypes::toString(KeeperAIType::easy));
    EXPECT_EQ("normal", KeeperAITypes::toString(KeeperAIType::normal));
    EXPECT_EQ("AI Easy", KeeperAITypes::toDisplayableString(KeeperAIType::easy));
    EXPECT_EQ("AI Normal", KeeperAITypes::toDisplayableString(KeeperAIType::normal));
    EXPECT_TRUE(log.critical().empty());

    EXPECT_EQ("Wrong value", KeeperAITypes::toString(static_cast<KeeperAIType>(7)));
    EXPECT_EQ("AI Wrong value", KeeperAITypes::toDisplayableString(static_cast<KeeperAIType>(7)));
    EXPECT_EQ((std::vector<std::string>{"Wrong enum value=7", "Wrong enum value=7", "Wrong enum value=Wrong value"}),
        log.critical());
}

TEST(AIManagerTest, AssignsKnownTypesOnlyAndClearsWithTheMap)
{
    networktest::LogCapture log;
    GameMap map(true, GameMapType::gameMap);
    ASSERT_TRUE(map.createNewMap(4, 4));
    Player* player = new Player(&map, 3);
    player->setNickname("bot");
    ASSERT_TRUE(map.addPlayer(player));

    EXPECT_EQ(nullptr, AIFactory::createAI(map, *player, static_cast<KeeperAIType>(5)));
    EXPECT_FALSE(map.assignAI(*player, static_cast<KeeperAIType>(5)));
    EXPECT_TRUE(map.getAIManager().getAIList().empty());
    EXPECT_TRUE(map.assignAI(*player, KeeperAIType::easy));
    EXPECT_TRUE(map.assignAI(*player, KeeperAIType::normal));
    EXPECT_EQ(2u, map.getAIManager().getAIList().size());

    std::vector<std::string> normal;
    for (const auto& line : log.lines())
        if (line.level == static_cast<int32_t>(LogLevel::normal) && line.module == "GameMap")
            normal.push_back(line.message);
    EXPECT_NE(normal.end(), std::find(normal.begin(), normal.end(), "Couldn't assign AI: Wrong value, to player: bot"));
    EXPECT_NE(normal.end(), std::find(normal.begin(), normal.end(), "Assign AI: normal, to player: bot"));
    const std::vector<std::string> critical = log.critical();
    EXPECT_NE(critical.end(), std::find(critical.begin(), critical.end(), "Asked wrong AI type=Wrong value"));

    map.clearAll();
    EXPECT_TRUE(map.getAIManager().getAIList().empty());
}

// A seat without a dungeon temple: the keeper reports it cannot play, queues no research and
// moves none of its countdowns.
TEST(KeeperAITest, NoTempleNoTurn)
{
    networktest::LogCapture log;
    GameTest::TestServer server;
    GameMap map(true, GameMapType::gameMap);
    ASSERT_TRUE(map.createNewMap(6, 6));
    map.setAllNeighbors();
    Seat* seat = new Seat(&map);
    seat->mId = 1;
    ASSERT_TRUE(map.addSeat(seat));
    Player* player = new Player(&map, 3);
    ASSERT_TRUE(map.addPlayer(player));
    seat->setPlayer(player);
    KeeperAI keeper(map, *player, 0, 5, 0, 5, 30, 50);
    EXPECT_FALSE(keeper.doTurn(1.0));
    EXPECT_FALSE(keeper.getResearchQueued());
    EXPECT_EQ(0, keeper.getCooldownNewWorker());
    EXPECT_EQ(0, keeper.getCooldownCheckTreasury());
    EXPECT_TRUE(log.critical().empty());
}

// The room square on an 11 x 11 map of full dirt: a 5 x 5 square in the middle has walls
// along its four sides (2 segments each); floor along a side, a rock inside, an enemy's
// claimed tile inside, or a room of the seat beside a claimed tile of the square each change
// the answer.
TEST(KeeperAITest, SquareScore)
{
    networktest::LogCapture log;
    GameTest::TestServer server;
    struct Case
    {
        const char* name;
        void (*prepare)(GameMap& map, Seat* own, Seat* enemy);
        bool valid;
        int32_t score;
    };
    const Case cases[] = {
        {"walls all round", [](GameMap&, Seat*, Seat*) {}, true, 400},
        {"floor along the left side",
            [](GameMap& map, Seat*, Seat*) {
                for (int32_t y = 3; y <= 7; ++y)
                    map.getTile(2, y)->setFullness(0.0);
            },
            true, 300},
        {"four walls then floor along the bottom side",
            [](GameMap& map, Seat*, Seat*) { map.getTile(7, 2)->setFullness(0.0); }, true, 350},
        {"rock inside", [](GameMap& map, Seat*, Seat*) { map.getTile(5, 5)->setType(TileType::rock); }, false, 0},
        {"enemy ground inside",
            [](GameMap& map, Seat*, Seat* enemy) {
                map.getTile(5, 5)->setFullness(0.0);
                map.getTile(5, 5)->claimTile(enemy);
            },
            false, 0},
        {"own ground inside",
            [](GameMap& map, Seat* own, Seat*) {
                map.getTile(5, 5)->setFullness(0.0);
                map.getTile(5, 5)->claimTile(own);
            },
            true, 400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameMap map(true, GameMapType::gameMap);
        ASSERT_TRUE(map.createNewMap(11, 11));
        map.setAllNeighbors();
        Seat* own = new Seat(&map);
        own->mId = 1;
        own->mTeamId = 1;
        Seat* enemy = new Seat(&map);
        enemy->mId = 2;
        enemy->mTeamId = 2;
        ASSERT_TRUE(map.addSeat(own));
        ASSERT_TRUE(map.addSeat(enemy));
        Player* player = new Player(&map, 3);
        ASSERT_TRUE(map.addPlayer(player));
        own->setPlayer(player);
        c.prepare(map, own, enemy);
        KeeperAI keeper(map, *player, 0, 5, 0, 5, 30, 50);
        int32_t score = -1;
        EXPECT_EQ(c.valid, keeper.getSquareScore(map.getTile(3, 3), own, 5, true, true, score));
        EXPECT_EQ(c.score, score);
        // The same square seen from its far corner, growing down.
        score = -1;
        EXPECT_EQ(c.valid, keeper.getSquareScore(map.getTile(7, 7), own, 5, false, true, score));
        EXPECT_EQ(c.score, score);
        map.clearAll();
    }
    EXPECT_TRUE(log.critical().empty()) << ::testing::PrintToString(log.critical());
}

// Two computer keepers play the shipped skirmish level: the first turn summons a worker for
// each (both can pay and every countdown starts at 0), then they dig, build and never log a
// CRITICAL line.
TEST(KeeperAITest, PlaysTheSkirmishLevel)
{
    aitest::SkirmishWorld world({1, 2}, KeeperAIType::normal);
    ASSERT_TRUE(world.mLoaded);
    Seat* seat1 = world.mMap.getSeatById(1);
    Seat* seat2 = world.mMap.getSeatById(2);
    const uint32_t workers1 = countWorkers(world.mMap, seat1);
    const uint32_t workers2 = countWorkers(world.mMap, seat2);
    const uint32_t floorBefore = countFloor(world.mMap);
    const uint32_t rooms1 = countRooms(world.mMap, seat1);
    const uint32_t rooms2 = countRooms(world.mMap, seat2);

    world.turn();
    EXPECT_EQ(workers1 + 1, countWorkers(world.mMap, seat1));
    EXPECT_EQ(workers2 + 1, countWorkers(world.mMap, seat2));
    KeeperAI* keeper = keeperOf(world.mMap, 0);
    EXPECT_TRUE(keeper->getResearchQueued());
    // The summon ended the turn: its countdown is drawn, the treasury step never ran.
    EXPECT_GE(keeper->getCooldownNewWorker(), 3);
    EXPECT_LE(keeper->getCooldownNewWorker(), 10);
    EXPECT_EQ(0, keeper->getCooldownCheckTreasury());
    EXPECT_FALSE(seat1->getSkillPending().empty());

    for (int32_t turn = 2; turn <= 400; ++turn)
        world.turn();

    EXPECT_GT(countFloor(world.mMap), floorBefore + 10);
    // Each keeper dug out a square by its temple and built its dormitory there.
    EXPECT_GT(countRooms(world.mMap, seat1), rooms1);
    EXPECT_GT(countRooms(world.mMap, seat2), rooms2);
    EXPECT_EQ(1u, seat1->getNbRooms(RoomType::dormitory));
    EXPECT_EQ(1u, seat2->getNbRooms(RoomType::dormitory));
    EXPECT_TRUE(world.mLog.critical().empty()) << ::testing::PrintToString(world.mLog.critical());
}

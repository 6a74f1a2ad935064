// A saved game read by the server and written again is the same file: what rooms and traps
// keep in their saved lines (beds, captives, the seats that knew their tiles) is linked again
// after loading, so that the next save writes it back.
#include "HeadlessGame.h"

#include "../game/GameTestSupport.h"
#include "../network/LogCapture.h"
#include "../support/TestSupport.h"

#include "creatureaction/CreatureAction.h"
#include "entities/Creature.h"
#include "entities/PersistentObject.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "rooms/RoomDormitory.h"
#include "rooms/RoomDungeonTemple.h"
#include "rooms/RoomPortal.h"
#include "rooms/RoomPrison.h"
#include "rooms/RoomTorture.h"
#include "entities/TrapEntity.h"
#include "traps/Trap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
//! The first line where two texts differ, with its number, or empty when they are equal.
std::string firstDifference(const std::string& a, const std::string& b)
{
    const std::vector<std::string> la = TestSupport::splitLines(a);
    const std::vector<std::string> lb = TestSupport::splitLines(b);
    for (size_t i = 0; i < std::max(la.size(), lb.size()); ++i)
    {
        const std::string x = i < la.size() ? la[i] : "<end>";
        const std::string y = i < lb.size() ? lb[i] : "<end>";
        if (x != y)
            return "line " + std::to_string(i + 1) + ": \"" + x + "\" then \"" + y + "\"";
    }
    return std::string();
}

//! The number of beds the dormitories of a written level hold.
uint32_t bedsInLevel(const std::string& text)
{
    const std::vector<std::string> lines = TestSupport::splitLines(text);
    uint32_t beds = 0;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (lines[i] != "[Room]" || lines[i + 1].compare(0, 2, "2\t") != 0)
            continue;
        const size_t tiles = std::stoul(lines[i + 1].substr(lines[i + 1].rfind('\t') + 1));
        if (i + 2 + tiles < lines.size())
            beds += static_cast<uint32_t>(std::stoul(lines[i + 2 + tiles]));
    }
    return beds;
}

std::string roomBlock(const std::string& head, const std::vector<std::string>& tiles, const std::string& extra)
{
    std::string text = "[Room]\n" + head + "\t" + std::to_string(tiles.size()) + "\n";
    for (const std::string& tile : tiles)
        text += tile + "\n";
    return text + extra + "[/Room]\n";
}

std::vector<std::string> square(int32_t x0, int32_t y0, int32_t side)
{
    std::vector<std::string> tiles;
    for (int32_t x = x0; x < x0 + side; ++x)
        for (int32_t y = y0; y < y0 + side; ++y)
            tiles.push_back(std::to_string(x) + "\t" + std::to_string(y));
    return tiles;
}
} // namespace

// Thousands of turns of four computer keepers on each shipped level: beds, captives, claimed
// walls and the rooms' knowledge all come back from the file, and the next save is the same.
TEST(SavedGameTest, KeepersGameAfterThousandsOfTurnsReadsBackByteForByte)
{
    HeadlessGame::GameConfig config;
    TestSupport::TempDir dir;
    // Seeds under which the keepers also claim gem walls.
    const std::vector<std::pair<std::string, uint32_t>> games{
        {"levels/multiplayer/FourHollows.level", 3}, {"levels/skirmish/TwinBarrows.level", 4}};
    for (const auto& game : games)
    {
        const std::string level = game.first;
        const uint32_t seed = game.second;
        SCOPED_TRACE(level);
        {
            HeadlessGame::Server server;
            ASSERT_TRUE(server.startGame(std::string(BD_DATA_DIR) + level, seed));
            for (int32_t turn = 0; turn < 4000; ++turn)
                server.playTurn();
            ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "first.level", server.map()));
        }
        const std::string first = TestSupport::readFile(dir.path() + "first.level");
        // The game got somewhere: beds were claimed and are in the file.
        EXPECT_GT(bedsInLevel(first), 0u);
        {
            HeadlessGame::Server server;
            ASSERT_TRUE(server.startGame(dir.path() + "first.level", seed));
            ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "second.level", server.map()));
        }
        EXPECT_EQ("", firstDifference(first, TestSupport::readFile(dir.path() + "second.level")));
    }
}

// One room of each kind with a post-load step, and a trap, read from a level: each finds
// again what its lines named once every entity exists.
TEST(SavedGameTest, EveryRoomKindAndTrapRestoresItsSavedStateWhenTheGameStarts)
{
    networktest::LogCapture log;
    HeadlessGame::GameConfig config;
    GameTest::TestServer server;
    TestSupport::TempDir dir;

    // Seat 1's claimed ground, x 1..18, y 1..10, cut by a water column at x 10 that a bridge
    // crosses at y 5; seat 2 (human) knows some of seat 1's tiles.
    std::string tiles;
    for (int32_t x = 1; x < 19; ++x)
        for (int32_t y = 1; y < 11; ++y)
            tiles += std::to_string(x) + "\t" + std::to_string(y)
                + (x == 10 ? "\t4\t0\n" : "\t1\t0\t1\n");
    std::string seats;
    for (int32_t id : {1, 2})
        seats += "[Seat]\nseatId\t" + std::to_string(id) + "\nteamId\t" + std::to_string(id)
            + "\nplayer\tAI\nfaction\tBarrowfolk\nstartingX\t3\nstartingY\t3\ncolorId\t" + std::to_string(id)
            + "\ngold\t0\ngoldMined\t0\nmana\t0\n[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n"
              "[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n";
    std::vector<std::string> templeTiles = square(2, 2, 3);
    templeTiles[4] += "\t10\t1\t2"; // the centre (3, 3), known to seat 2
    std::vector<std::string> treasury = square(12, 6, 2);
    treasury[0] += "\t10\t1\t2"; // (12, 6), known to seat 2
    const std::string rooms = roomBlock("1\tDungeonTemple_1\t1", templeTiles, "")
        + roomBlock("4\tPortal_1\t1", square(2, 6, 3), "0\t0\n")
        + roomBlock("2\tDormitory_1\t1", square(6, 1, 3), "1\nDelver1\t7\t2\t0\n")
        + roomBlock("11\tPrison_1\t1", square(6, 5, 3), "1\tFenstalker2\n")
        + roomBlock("16\tTorture_1\t1", square(12, 1, 3), "1\tFenstalker3\n")
        + roomBlock("3\tTreasury_1\t1", treasury, "")
        + roomBlock("12\tWoodenBridge_1\t1", {"10\t5"}, "1\n");
    const std::string creature = "\tCreature_X.mesh\t";
    const std::string level = "Barrowdeep_Version:0.7.1\n[Info]\nName\tPostLoad\n[/Info]\n[Seats]\n" + seats
        + "[/Seats]\n[Goals]\n[/Goals]\n[Tiles]\n20 12\n" + tiles + "[/Tiles]\n[Rooms]\n" + rooms
        + "[/Rooms]\n[Traps]\n[Trap]\n2\tSpike_1\t1\t1\n15\t8\t1\t10\t0\t0\t1\t1\t2\n[/Trap]\n[/Traps]\n"
          "[Lights]\n[/Lights]\n[Creatures]\n"
          "1\tDelver1\tCreature_Delver.mesh\t3\t9\t0\tDelver\t1\t0\tmax\t100\t0\t0\tnone\tnone\tnullSkillType\tnone\t0\n"
          "2\tFenstalker2\tCreature_Fenstalker.mesh\t7\t6\t0\tFenstalker\t1\t0\tmax\t100\t0\t0\tnone\tnone"
          "\tnullSkillType\tnone\t0\n"
          "2\tFenstalker3\tCreature_Fenstalker.mesh\t13\t2\t0\tFenstalker\t1\t0\tmax\t100\t0\t0\tnone\tnone"
          "\tnullSkillType\tnone\t0\n"
          "[/Creatures]\n[Spells]\n[/Spells]\n[CraftedTraps]\n[/CraftedTraps]\n[SkillEntity]\n[/SkillEntity]\n"
          "[GiftBoxEntity]\n[/GiftBoxEntity]\n[Missiles]\n[/Missiles]\n[TreasuryObject]\n[/TreasuryObject]\n"
          "[Chickens]\n[/Chickens]\n";
    TestSupport::writeFile(dir.path() + "postload.level", level);

    GameMap& map = *server.getGameMap();
    ASSERT_TRUE(map.loadLevel(dir.path() + "postload.level")) << [&] {
        std::string all;
        for (const auto& line : log.lines())
            all += line.message + "\n";
        return all;
    }();
    Seat* owner = map.getSeatById(1);
    Seat* human = map.getSeatById(2);
    for (Seat* seat : {owner, human})
    {
        Player* player = new Player(&map, seat->getId());
        player->setIsHuman(seat == human);
        ASSERT_TRUE(map.addPlayer(player));
        seat->setPlayer(player);
    }
    map.initTeamIds();
    // Before the entities are finished the bridge's two banks are apart for ground walkers.
    Tile* west = map.getTile(9, 5);
    Tile* east = map.getTile(11, 5);
    EXPECT_FALSE(west->isSameFloodFill(owner, FloodFillType::ground, east));
    server.clearNotificationQueue();
    map.createAllEntities();

    // Dormitory: the bed is the owner's again.
    RoomDormitory* dormitory = static_cast<RoomDormitory*>(map.getBuilding("Dormitory_1"));
    EXPECT_TRUE(dormitory->getPendingBeds().empty());
    EXPECT_EQ(1u, dormitory->getBeds().size());
    EXPECT_EQ(map.getTile(7, 2), map.getCreature("Delver1")->getHomeTile());

    // Prison and torture room: their captives are held again.
    for (const char* name : {"Fenstalker2", "Fenstalker3"})
    {
        Creature* captive = map.getCreature(name);
        EXPECT_EQ(owner, captive->getSeatPrison()) << name;
        EXPECT_TRUE(!captive->getActions().empty()
            && captive->getActions().back()->getType() == CreatureActionType::useRoom) << name;
    }
    EXPECT_EQ(1u, static_cast<RoomPrison*>(map.getBuilding("Prison_1"))->getCaptives().size());
    EXPECT_EQ(1u, static_cast<RoomTorture*>(map.getBuilding("Torture_1"))->getCaptives().size());

    // Portal: every seat knows it. Temple: the seats that knew its centre see its object.
    PersistentObject* portal = static_cast<RoomPortal*>(map.getBuilding("Portal_1"))->getPortalObject();
    ASSERT_NE(nullptr, portal);
    EXPECT_EQ(map.getSeats(), portal->getSeatsWithVisionNotified());
    PersistentObject* temple = static_cast<RoomDungeonTemple*>(map.getBuilding("DungeonTemple_1"))->getTempleObject();
    ASSERT_NE(nullptr, temple);
    const std::vector<Seat*>& templeSeats = temple->getSeatsWithVisionNotified();
    EXPECT_NE(templeSeats.end(), std::find(templeSeats.begin(), templeSeats.end(), human));

    // Rooms and traps: the human seat knows again what covers the tiles it knew, and is sent them.
    const TileStateNotified* known = human->getTileState(map.getTile(12, 6));
    EXPECT_TRUE(known != nullptr && known->mBuilding == map.getBuilding("Treasury_1"));
    Trap* trap = map.getTrap("Spike_1");
    const TileStateNotified* knownTrap = human->getTileState(map.getTile(15, 8));
    EXPECT_TRUE(knownTrap != nullptr && knownTrap->mBuilding == trap);
    ASSERT_NE(nullptr, trap->getTrapTileData(map.getTile(15, 8))->mTrapEntity);
    const std::vector<Seat*>& trapSeats = trap->getTrapTileData(map.getTile(15, 8))->mTrapEntity->getSeatsWithVisionNotified();
    EXPECT_NE(trapSeats.end(), std::find(trapSeats.begin(), trapSeats.end(), human));
    uint32_t refreshes = 0;
    for (const ServerNotification* notification : server.queued(ServerNotificationType::refreshTiles))
        refreshes += notification->mTargetPlayer == human->getPlayer() ? 1 : 0;
    EXPECT_GE(refreshes, 3u) << "temple, treasury and portal tiles";

    // Bridge: its tiles join the two banks for every seat.
    for (Seat* seat : map.getSeats())
        EXPECT_TRUE(west->isSameFloodFill(seat, FloodFillType::ground, east)) << seat->getId();
}

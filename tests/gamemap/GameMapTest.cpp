/*
 * Checks the bookkeeping of a bare GameMap: its tiles, seats, goals, entity lists, unique names,
 * visited bits, definitions and overrides, and what clearAll leaves behind. The first constructor
 * argument makes a server or a client map, and this decides which update list an entity joins and
 * how log lines begin. Small helpers build lights and seats that the map does not know until a
 * test adds them. A fixture captures the log, and tests clear it just before the step they
 * examine, because many of the checks compare exact messages as well as the resulting state.
 */
#include "../fixtures/defs/LogCapture.h"

#include "entities/ChickenEntity.h"
#include "entities/CreatureDefinition.h"
#include "entities/MapLight.h"
#include "entities/Tile.h"
#include "entities/TileLava.h"
#include "entities/TreasuryObject.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "goals/Goal.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace
{
// The light is named but not registered: the caller decides when to call addToGameMap. The name
// has to be set before that, as the log lines and the search for free names use it.
MapLight* makeLight(GameMap& gameMap, const std::string& name)
{
    MapLight* light = new MapLight(&gameMap, 1.0f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f, 10.0f, 1.0f, 0.1f, 0.01f);
    light->setName(name);
    return light;
}

// Sets the id and team directly, without a level file. The seat belongs to the caller until
// addSeat accepts it. Seats share team 1 unless a test asks for another.
Seat* makeSeat(GameMap& gameMap, int32_t id, int32_t teamId = 1)
{
    Seat* seat = new Seat(&gameMap);
    seat->mId = id;
    seat->mTeamId = teamId;
    return seat;
}

// Matches a whole log message, not a part of one.
bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// As a fixture member the log capture is created before the test body and outlives the maps made
// in it, so it also covers what their destructors write.
class GameMapTest : public ::testing::Test
{
protected:
    LogCapture mLog;
};

TEST_F(GameMapTest, NewMapIsFullDirt)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.createNewMap(3, 2));
    EXPECT_EQ(3, gameMap.getMapSizeX());
    EXPECT_EQ(2, gameMap.getMapSizeY());
    for (int32_t x = 0; x < 3; ++x)
    {
        for (int32_t y = 0; y < 2; ++y)
        {
            Tile* tile = gameMap.getTile(x, y);
            ASSERT_NE(nullptr, tile);
            EXPECT_EQ(TileType::dirt, tile->getType());
            EXPECT_EQ(100.0, tile->getFullness());
            EXPECT_EQ(Tile::buildName(x, y), tile->getName());
        }
    }
    // A map on which no turn has been played yet is at turn -1; clearAll has to bring it back to
    // this value.
    EXPECT_EQ(-1, gameMap.getTurnNumber());

    // A separate map, so that the null tile at the end shows that a refused size leaves no tiles
    // behind. One side of 0 or one above MAX_MAP_SIZE is enough for a refusal.
    GameMap refused(true, GameMapType::gameMap);
    EXPECT_FALSE(refused.createNewMap(0, 5));
    EXPECT_FALSE(refused.createNewMap(GameMap::MAX_MAP_SIZE + 1, 5));
    EXPECT_EQ(nullptr, refused.getTile(0, 0));
}

TEST_F(GameMapTest, SeatsRefusedAndNextSeatId)
{
    GameMap gameMap(true, GameMapType::gameMap);
    // With no seats there is no next one, and the answer is -1 rather than a seat id.
    EXPECT_EQ(-1, gameMap.nextSeatId(0));
    EXPECT_FALSE(gameMap.addSeat(nullptr));
    EXPECT_TRUE(contains(mLog.criticals(), "unexpected null seat"));

    for (int32_t id : {0, 1, 2})
        ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, id)));
    // A refused seat stays with the caller, hence the unique_ptr. Its team 7 differs from the
    // default 1, so the team check below shows that the first seat with this id was kept and not
    // replaced.
    std::unique_ptr<Seat> duplicate(makeSeat(gameMap, 1, 7));
    EXPECT_FALSE(gameMap.addSeat(duplicate.get()));
    EXPECT_TRUE(contains(mLog.criticals(), "Duplicated seat id=1"));
    ASSERT_EQ(3u, gameMap.getSeats().size());
    EXPECT_EQ(1, gameMap.getSeats()[1]->mTeamId);

    // The next id follows the order of the seats and wraps from the last, 2, to the first, 0. An
    // id that no seat has, such as 7, also gives the first.
    const std::pair<int32_t, int32_t> next[] = {{0, 1}, {1, 2}, {2, 0}, {7, 0}};
    for (const auto& c : next)
        EXPECT_EQ(c.second, gameMap.nextSeatId(c.first)) << c.first;
}

TEST_F(GameMapTest, GoalsReachSeatsAddedBeforeAndAfter)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 1)));
    // Seat 1 is there before the goal and seat 2 comes after it, and both must hold the same
    // pointer. The goal is shared and not copied for each seat, so no seat may delete it on its
    // own.
    Goal* goal = new GoalClaimNTiles("ClaimNTiles", "5");
    gameMap.addGoalForAllSeats(goal);
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 2)));
    for (Seat* seat : gameMap.getSeats())
    {
        ASSERT_EQ(1u, seat->numUncompleteGoals());
        EXPECT_EQ(goal, seat->getUncompleteGoal(0));
    }
}

TEST_F(GameMapTest, RegistryLogsAndKeepsOrder)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.createNewMap(4, 4));
    MapLight* light1 = makeLight(gameMap, "light_a");
    MapLight* light2 = makeLight(gameMap, "light_b");
    ChickenEntity* chicken = new ChickenEntity(&gameMap, "Chicken");
    TreasuryObject* gold = new TreasuryObject(&gameMap, 100);
    mLog.clear();
    light1->addToGameMap();
    light2->addToGameMap();
    chicken->addToGameMap();
    gold->addToGameMap();

    std::vector<std::string> normal = mLog.at(LogLevel::normal);
    EXPECT_TRUE(contains(normal, "SERVER - Adding MapLight light_a"));
    EXPECT_TRUE(contains(normal, "SERVER - Adding rendered object " + chicken->getName() + ",MeshName="
        + chicken->getMeshName()));
    EXPECT_EQ((std::vector<MapLight*>{light1, light2}), gameMap.getMapLights());
    EXPECT_EQ((std::vector<RenderedMovableEntity*>{chicken, gold}), gameMap.getRenderedMovableEntities());
    // Server map: map objects are active, lights are not; nothing runs a client upkeep.
    EXPECT_EQ((std::vector<GameEntity*>{chicken, gold}), gameMap.getActiveObjects());
    EXPECT_TRUE(gameMap.getClientUpkeepEntities().empty());
    // The two lights count as animated objects along with the chicken and the gold, although they
    // are not in the active list.
    EXPECT_EQ(4u, gameMap.getAnimatedObjects().size());

    // Removal keeps the order of the others; a second removal finds nothing.
    mLog.clear();
    light1->removeFromGameMap();
    EXPECT_EQ((std::vector<MapLight*>{light2}), gameMap.getMapLights());
    EXPECT_TRUE(contains(mLog.at(LogLevel::normal), "SERVER - Removing MapLight light_a"));
    mLog.clear();
    // The light is no longer in the list but still exists, since it is queued for deletion only
    // afterwards. The usual removal line is written first, then a critical message with the
    // light's name, and the list stays as it was.
    gameMap.removeMapLight(light1);
    EXPECT_TRUE(contains(mLog.at(LogLevel::normal), "SERVER - Removing MapLight light_a"));
    EXPECT_EQ((std::vector<std::string>{"MapLight name=light_a"}), mLog.criticals());
    light1->queueForDeletion();

    chicken->removeFromGameMap();
    mLog.clear();
    // removeFromGameMap has already taken the chicken out of both lists. Calling each list's own
    // removal again shows that each one notices the absent entry and names it.
    gameMap.removeRenderedMovableEntity(chicken);
    EXPECT_TRUE(contains(mLog.criticals(), "obj name=" + chicken->getName()));
    mLog.clear();
    gameMap.removeActiveObject(chicken);
    EXPECT_TRUE(contains(mLog.criticals(), "ActiveObject name=" + chicken->getName()));
    chicken->queueForDeletion();
    EXPECT_EQ((std::vector<RenderedMovableEntity*>{gold}), gameMap.getRenderedMovableEntities());
    EXPECT_EQ((std::vector<GameEntity*>{gold}), gameMap.getActiveObjects());
    // The queued light and chicken are deleted here, so neither pointer may be used after this
    // line.
    gameMap.processDeletionQueue();
    EXPECT_TRUE(gameMap.getEntitiesToDelete().empty());
}

TEST_F(GameMapTest, ClientMapUpdateLists)
{
    GameMap gameMap(false, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.createNewMap(4, 4));
    MapLight* light = makeLight(gameMap, "light");
    light->addToGameMap();
    EXPECT_EQ((std::vector<GameEntity*>{light}), gameMap.getClientUpkeepEntities());
    EXPECT_TRUE(gameMap.getActiveObjects().empty());

    // On a client map the active list is not used: nothing happens and nothing is logged.
    mLog.clear();
    // Called directly, because addToGameMap has put the light in the client upkeep list instead.
    gameMap.addActiveObject(light);
    gameMap.removeActiveObject(light);
    EXPECT_TRUE(gameMap.getActiveObjects().empty());
    EXPECT_TRUE(mLog.lines().empty());
    EXPECT_EQ("CLIENT (You) - ", gameMap.serverStr());
}

TEST_F(GameMapTest, UniqueNamesSkipTakenNames)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.createNewMap(4, 4));
    makeLight(gameMap, "Map_light_1")->addToGameMap();
    makeLight(gameMap, "Map_light_3")->addToGameMap();
    // The search steps over names in use: 1 is taken, so 2 is returned. The counter then moves on,
    // so the next call finds 3 taken and returns 4, although no light named 2 was ever added.
    EXPECT_EQ("Map_light_2", gameMap.nextUniqueNameMapLight());
    EXPECT_EQ("Map_light_4", gameMap.nextUniqueNameMapLight());

    // The constructor given a name part asks the map for a unique name itself and gets number 1.
    // The second chicken is built without one and named by hand, so number 2 is taken without the
    // counter knowing; the search must skip it and return 3.
    ChickenEntity* chicken = new ChickenEntity(&gameMap, "Chicken");
    EXPECT_EQ("RenderedMovableEntity_Chicken_1", chicken->getName());
    chicken->addToGameMap();
    ChickenEntity* taken = new ChickenEntity(&gameMap);
    taken->setName("RenderedMovableEntity_Chicken_2");
    taken->addToGameMap();
    EXPECT_EQ("RenderedMovableEntity_Chicken_3", gameMap.nextUniqueNameRenderedMovableEntity("Chicken"));
}

TEST_F(GameMapTest, ClearAllEmptiesTheMapAndResetsCounters)
{
  // Both kinds of map go through the same steps, as they keep different update lists and different
  // log prefixes.
  for (bool isServer : {false, true})
  {
    SCOPED_TRACE(isServer ? "server" : "client");
    GameMap gameMap(isServer, GameMapType::gameMap);
    gameMap.setLocalPlayerNick("Alice");
    ASSERT_TRUE(gameMap.createNewMap(5, 5));
    ASSERT_TRUE(gameMap.allocateSeatTileFlags(5, 5, 3));
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 1)));
    gameMap.addGoalForAllSeats(new GoalMineNGold("MineNGold", "10"));
    gameMap.addPlayer(new Player(&gameMap, 3));
    makeLight(gameMap, gameMap.nextUniqueNameMapLight())->addToGameMap();
    (new ChickenEntity(&gameMap, "Chicken"))->addToGameMap();
    gameMap.setTurnNumber(12);
    // Fog of war starts switched on, so it is turned off here to let the check after clearAll show
    // that it is restored.
    gameMap.toggleFogOfWar();
    gameMap.setLevelFileName("/levels/Old.level");
    gameMap.setLevelName("Old");
    gameMap.setLevelDescription("Told of the old level.");
    gameMap.setLevelMusic("Old.ogg");
    gameMap.setLevelFightMusic("OldFight.ogg");
    gameMap.setTileSetName("Old");
    EXPECT_EQ(isServer ? "SERVER - " : "CLIENT (Alice) - ", gameMap.serverStr());
    // Must succeed now, or the false expected for the same seat and tile after clearAll would
    // prove nothing.
    EXPECT_TRUE(gameMap.setTileEverVisited(1, 2, 2));
    // A lava tile is an active object on the server and a client upkeep entity on a client.
    Tile* lava = new TileLava(&gameMap, 1, 1);
    ASSERT_TRUE(gameMap.addTile(lava));
    const std::vector<GameEntity*>& lavaList = isServer ? gameMap.getActiveObjects() : gameMap.getClientUpkeepEntities();
    EXPECT_NE(lavaList.end(), std::find(lavaList.begin(), lavaList.end(), lava));

    mLog.clear();
    gameMap.clearAll();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mLog.criticals().empty()) << mLog.criticals().front();
    EXPECT_EQ(0, gameMap.getMapSizeX());
    EXPECT_TRUE(gameMap.getSeats().empty());
    EXPECT_TRUE(gameMap.getPlayers().empty());
    EXPECT_TRUE(gameMap.getGoalsForAllSeats().empty());
    EXPECT_TRUE(gameMap.getMapLights().empty());
    EXPECT_TRUE(gameMap.getRenderedMovableEntities().empty());
    EXPECT_TRUE(gameMap.getAnimatedObjects().empty());
    EXPECT_TRUE(gameMap.getClientUpkeepEntities().empty());
    EXPECT_TRUE(gameMap.getEntitiesToDelete().empty());
    EXPECT_EQ(nullptr, gameMap.getLocalPlayer());
    EXPECT_EQ(-1, gameMap.getTurnNumber());
    EXPECT_TRUE(gameMap.getIsFOWActivated());
    EXPECT_FALSE(gameMap.isTileEverVisited(1, 2, 2));
    EXPECT_TRUE(gameMap.getActiveObjects().empty());
    EXPECT_EQ(isServer ? "SERVER - " : "CLIENT (You) - ", gameMap.serverStr());
    // Number 1 was handed out before clearAll. Getting it again shows that the light is gone and
    // that the counter has started over.
    EXPECT_EQ("Map_light_1", gameMap.nextUniqueNameMapLight());
    EXPECT_EQ("RenderedMovableEntity_x_1", gameMap.nextUniqueNameRenderedMovableEntity("x"));
    // The level's file name and texts go too: a level read next starts from none of them.
    for (const std::string& text : {gameMap.getLevelFileName(), gameMap.getLevelName(),
             gameMap.getLevelDescription(), gameMap.getLevelMusicFile(), gameMap.getLevelFightMusicFile(),
             gameMap.getTileSetName()})
        EXPECT_EQ("", text);
  }
}

TEST_F(GameMapTest, ClearAllOfADraggableContainerChangesNothing)
{
    // For this map type GameMap::clearAll leaves size, nick and level name alone. Emptying an
    // editor container is the work of DraggableTileContainer's own clearAll.
    GameMap gameMap(false, GameMapType::draggableTileContainer);
    ASSERT_TRUE(gameMap.createNewMap(2, 2));
    gameMap.setLocalPlayerNick("Bob");
    gameMap.setLevelName("Copy");
    gameMap.clearAll();
    EXPECT_EQ(2, gameMap.getMapSizeX());
    EXPECT_EQ("CLIENT (Bob) - ", gameMap.serverStr());
    EXPECT_EQ("Copy", gameMap.getLevelName());
}

// The ever-visited bits take any non-negative seat id while bits remain and check every
// coordinate, so neither a level nor a client can write outside the table.
TEST_F(GameMapTest, EverVisitedBitsAreChecked)
{
    GameMap gameMap(true, GameMapType::gameMap);
    // Without an allocated table there is nowhere to store the bit, so the call is refused.
    EXPECT_FALSE(gameMap.setTileEverVisited(1, 0, 0));
    EXPECT_FALSE(gameMap.allocateSeatTileFlags(0, 5, 2));
    EXPECT_FALSE(gameMap.allocateSeatTileFlags(5, 5, 0));
    EXPECT_FALSE(gameMap.allocateSeatTileFlags(5, 5, GameMap::MAX_SEAT_BITS + 1));
    ASSERT_TRUE(gameMap.allocateSeatTileFlags(30, 20, 3));

    // Bits are given to seat ids in order of first use, so 40, 0 and 7 fill the three places. The
    // ids need not be small or consecutive; only their number is limited.
    EXPECT_TRUE(gameMap.setTileEverVisited(40, 29, 19));
    EXPECT_TRUE(gameMap.setTileEverVisited(0, 0, 0));
    EXPECT_TRUE(gameMap.setTileEverVisited(7, 3, 4));
    // A fourth seat id has no bit left.
    EXPECT_FALSE(gameMap.setTileEverVisited(8, 3, 4));

    struct Refused
    {
        int32_t seatId, x, y;
    };
    // With a 30 x 20 table the last valid cell is (29, 19), so x = 30 and y = 20 are each one too
    // far. Setting and reading must both refuse these.
    for (const Refused& r : {Refused{-1, 1, 1}, Refused{0, -1, 0}, Refused{0, 0, -1}, Refused{0, 30, 0},
             Refused{0, 0, 20}, Refused{40, 30, 19}})
    {
        EXPECT_FALSE(gameMap.setTileEverVisited(r.seatId, r.x, r.y));
        EXPECT_FALSE(gameMap.isTileEverVisited(r.seatId, r.x, r.y));
    }

    EXPECT_TRUE(gameMap.isTileEverVisited(40, 29, 19));
    // Swapped coordinates: y = 29 is beyond the 20 rows and must not land on some other cell's
    // bit.
    EXPECT_FALSE(gameMap.isTileEverVisited(40, 19, 29));
    // The tile was marked for seat 40 only, so this shows that seats sharing a cell keep separate
    // bits.
    EXPECT_FALSE(gameMap.isTileEverVisited(7, 29, 19));
    EXPECT_TRUE(gameMap.isTileEverVisited(7, 3, 4));
    EXPECT_FALSE(gameMap.isTileEverVisited(8, 3, 4));
}

TEST_F(GameMapTest, DefinitionOverridesAreMadeOnce)
{
    GameMap gameMap(true, GameMapType::gameMap);
    CreatureDefinition troll("Troll");
    Weapon axe;
    {
        // The weapon is filled through a packet, so the values must be written in the order and
        // with the types that importFromPacket reads.
        BDPacket fields;
        fields << std::string("Axe") << std::string() << std::string("Axe.mesh") << 1.0 << 2.0 << 3.0 << 4.0
               << 5.0 << 6.0;
        Weapon::importFromPacket(fields, axe);
    }
    gameMap.addCreatureDefinition(&troll);
    gameMap.addWeapon(&axe);
    EXPECT_EQ(&troll, gameMap.getCreatureDefinitionByName("Troll"));

    // Asking for a definition to edit makes a separate object and leaves the base alone. From then
    // on, lookups by name and by index return the override, a second request returns the same one,
    // and the count stays at 1 because it stands in for its base.
    CreatureDefinition* trollOverride = gameMap.getCreatureDefinitionForEdit("Troll");
    ASSERT_NE(&troll, trollOverride);
    EXPECT_EQ(trollOverride, gameMap.getCreatureDefinitionForEdit("Troll"));
    EXPECT_EQ(trollOverride, gameMap.getCreatureDefinitionByName("Troll"));
    EXPECT_EQ(trollOverride, gameMap.getCreatureDefinition(0));
    EXPECT_EQ(1u, gameMap.numCreatureDefinitions());

    // A name without a base gets a new definition under that name, which adds an entry: the count
    // goes from 1 to 2.
    CreatureDefinition* ghost = gameMap.getCreatureDefinitionForEdit("Ghost");
    EXPECT_EQ("Ghost", ghost->getClassName());
    EXPECT_EQ(ghost, gameMap.getCreatureDefinitionForEdit("Ghost"));
    EXPECT_EQ(2u, gameMap.numCreatureDefinitions());

    Weapon* axeOverride = gameMap.getWeaponForEdit("Axe");
    ASSERT_NE(&axe, axeOverride);
    EXPECT_TRUE(*axeOverride == axe);
    EXPECT_EQ(axeOverride, gameMap.getWeaponForEdit("Axe"));
    Weapon* club = gameMap.getWeaponForEdit("Club");
    EXPECT_EQ("Club", club->getName());
    EXPECT_EQ("", club->getMeshName());
    EXPECT_EQ(0.0, club->getPhysicalDamage());
    EXPECT_EQ(club, gameMap.getWeaponByName("Club"));
    EXPECT_EQ(2u, gameMap.numWeapons());
    mLog.clear();
    // Two weapons have indexes 0 and 1, so 2 is the first one out of range. It gives null and one
    // critical message.
    EXPECT_EQ(nullptr, gameMap.getWeapon(2));
    EXPECT_EQ((std::vector<std::string>{"index=2"}), mLog.criticals());

    // Only overrides are written, as differences to their bases.
    std::ostringstream creatures;
    gameMap.exportCreatureDefinitionOverrides(creatures);
    EXPECT_NE(std::string::npos, creatures.str().find("Troll"));
    EXPECT_NE(std::string::npos, creatures.str().find("Ghost"));
    std::ostringstream weapons;
    gameMap.exportWeaponOverrides(weapons);
    EXPECT_NE(std::string::npos, weapons.str().find("Name\tClub"));

    // The server map owns the overrides only; the bases belong to the test here.
    gameMap.clearCreatureDefinitions();
    // Troll and axe are local objects that the map must not delete. They are declared after the
    // map and so destroyed before it, which is why the map drops its pointers to them here.
    gameMap.clearWeapons();
    EXPECT_EQ(0u, gameMap.numCreatureDefinitions());
}

TEST_F(GameMapTest, TeamIdsInSeatOrder)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.createNewMap(3, 3));
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 0, 0)));
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 1, 5)));
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 2, 5)));
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 3, 2)));
    gameMap.initTeamIds();
    // Teams are listed in the order in which seats first use them, without sorting or repeats: 0,
    // 5, 5, 2 becomes 0, 5, 2. A seat's team index is its place in this list, so both seats of
    // team 5 get 1 and team 2 gets 2.
    EXPECT_EQ((std::vector<int32_t>{0, 5, 2}), gameMap.getTeamIds());
    const uint32_t indexes[] = {0, 1, 1, 2};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(indexes[i], gameMap.getSeats()[i]->getTeamIndex()) << i;
    EXPECT_TRUE(gameMap.isFloodFillEnabled());
}
}

namespace
{
// A server that is in editor mode from its construction until it is destroyed.
class EditorServer : public BDServer
{
public:
    EditorServer() { setServerMode(ServerMode::editor); }
};

TEST_F(GameMapTest, ServerMapRunsTheEditorWhenItsServerDoes)
{
    GameMap server(true, GameMapType::gameMap);
    GameMap client(false, GameMapType::gameMap);
    EXPECT_FALSE(server.isInEditorMode());
    {
        // The scope limits the server's lifetime. The server map asks the running server each
        // time, so its answer turns true here and false again after the block, while the client
        // map does not follow the server.
        EditorServer editorServer;
        EXPECT_TRUE(server.isInEditorMode());
        EXPECT_FALSE(client.isInEditorMode());
    }
    EXPECT_FALSE(server.isInEditorMode());
}
}

namespace
{
TEST_F(GameMapTest, ConsoleUnlocksEverySkillOnce)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 1)));
    ASSERT_TRUE(gameMap.addSeat(makeSeat(gameMap, 2)));
    // Seat 2 already has one skill, so unlocking must skip it there: the count would be one too
    // high if it were added twice, and it must stay first in the list.
    ASSERT_TRUE(gameMap.getSeats()[1]->addSkill(SkillType::roomArena));
    gameMap.unlockAllSkills();
    for (Seat* seat : gameMap.getSeats())
    {
        // One less than the number of types, because nullSkillType is not a real skill and must
        // not be unlocked.
        EXPECT_EQ(static_cast<size_t>(NB_SKILL_TYPES - 1), seat->getSkillDone().size());
        EXPECT_FALSE(seat->isSkillDone(SkillType::nullSkillType));
    }
    EXPECT_EQ(SkillType::roomArena, gameMap.getSeats()[1]->getSkillDone().front());
    EXPECT_TRUE(mLog.criticals().empty());
    // The return value is the new state: fog starts on, so the first toggle gives false and the
    // second true.
    EXPECT_FALSE(gameMap.toggleFogOfWar());
    EXPECT_TRUE(gameMap.toggleFogOfWar());
}
}

// The map's registry of creatures and rooms, the treasury operations, the goals that judge
// creatures and rooms, and the turn's creature and room steps.
#include "../rooms/RoomUseFixture.h"

#include "entities/EntityLoading.h"
#include "entities/TreasuryObject.h"
#include "gamemap/MapHandler.h"
#include "network/BDPacket.h"
#include "goals/Goal.h"
#include "rooms/RoomDungeonTemple.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomPortal.h"
#include "rooms/RoomTreasury.h"
#include "traps/TrapCannon.h"
#include "traps/TrapType.h"

using roomtest::RoomUseTest;

namespace
{
// Tests the map against what rooms, traps, creatures and seats report after one operation on it.
// Most tests build entities on the fixture's small map, call the map, a goal or an export, then
// read the outcome back from seats, rooms, tiles, files or packets. Seats 1 and 2 are allies and
// seat 3 is their enemy, which the goal checks rely on. The seats' gold and creature counts are
// figures renewed by upkeep, so a test that runs no upkeep has to set them itself.
class GameMapEntitiesTest : public RoomUseTest
{
protected:
    CreatureDefinition* fighterClass() { return addClass("Fighter", ""); }
    CreatureDefinition* workerClass() { return addClass("Worker", "", 1, 1, 1, 1, CreatureJob::Worker); }

    // Parses the goal from text and judges it at once for the owner. An unknown keyword and an
    // unmet goal both give false, so a false result alone does not show that the keyword was
    // recognised.
    bool goalMet(const std::string& keyword, const std::string& arguments, Seat* owner)
    {
        std::istringstream is("\t" + arguments + "\n");
        std::unique_ptr<Goal> goal(Goal::instantiateFromStream(keyword, is));
        return goal != nullptr && goal->isMet(*owner, map());
    }
};
} // namespace

TEST_F(GameMapEntitiesTest, RegistryLogsAndRefusesUnknownEntities)
{
    RoomTreasury* treasury = buildRoom<RoomTreasury>(rect(1, 1, 2, 1));
    EXPECT_EQ(treasury, map().getBuilding(treasury->getName()));
    EXPECT_EQ(nullptr, map().getBuilding("nope"));
    EXPECT_EQ(treasury, map().getEntityFromTypeAndName(GameEntityType::room, treasury->getName()));
    // Type and name must both match: the room's own name asked for as a trap finds nothing.
    EXPECT_EQ(nullptr, map().getEntityFromTypeAndName(GameEntityType::trap, treasury->getName()));

    // Added without the final true that the creature-counting tests pass; the removal is expected
    // to leave exactly one critical log line with the creature's name.
    Creature* kept = addCreature(fighterClass(), seat(1), 4, 4);
    map().removeCreature(kept);
    EXPECT_EQ(1u, criticalCount("creature name=" + kept->getName()));

    // The next unique room name skips a name a loaded level already holds.
    std::string next = map().nextUniqueNameRoom(RoomType::treasury);
    EXPECT_NE(treasury->getName(), next);
    // Asking for a name does not register it, so nothing answers to it yet.
    EXPECT_EQ(nullptr, map().getBuilding(next));
}

TEST_F(GameMapEntitiesTest, GoldGoesIntoTreasuriesAndLeavesOnlyWhenThere)
{
    RoomTreasury* treasury = buildRoom<RoomTreasury>(rect(1, 1, 3, 1));
    // Storage is asked of the room, so the amounts below follow whatever three tiles can hold. At
    // 0 the checks would prove nothing, hence the assertion.
    const int32_t storage = treasury->getTotalGoldStorage();
    ASSERT_GT(storage, 0);

    // The return value is the gold that found no place, so 0 means all of it was stored.
    EXPECT_EQ(0, map().addGoldToSeat(storage / 2, 1));
    EXPECT_EQ(storage / 2, treasury->getTotalGold());
    // More than the rooms can hold: the rest comes back; an unknown seat takes nothing.
    EXPECT_EQ(storage / 2 + 100, map().addGoldToSeat(storage + 100, 1));
    // The room ends exactly full. With a storage of 1000, 500 was in, 1100 is offered, 500 fits
    // and 600 comes back, which is storage / 2 + 100.
    EXPECT_EQ(storage, treasury->getTotalGold());
    EXPECT_EQ(250, map().addGoldToSeat(250, 42));

    // No upkeep runs here to count the gold, so the seat's figure is set by hand to what the room
    // holds.
    seat(1)->mGold = storage;
    EXPECT_FALSE(map().withdrawFromTreasuries(storage + 1, seat(1)));
    EXPECT_TRUE(map().withdrawFromTreasuries(300, seat(1)));
    EXPECT_EQ(storage - 300, treasury->getTotalGold());

    // The seat's count is still the last turn's (300 more than the rooms hold now): a price the
    // rooms cannot pay is refused and nothing is taken.
    EXPECT_FALSE(map().withdrawFromTreasuries(storage - 100, seat(1)));
    // A refusal must take nothing, not even a part. With a storage of 1000 the seat counts 1000,
    // the room holds 700, and a price of 900 leaves those 700 in place.
    EXPECT_EQ(storage - 300, treasury->getTotalGold());
    EXPECT_FALSE(map().withdrawFromTreasuries(10, nullptr));
}

// The checks form one sequence on a single map, so their order counts: no temple, then seat 1's
// temple, then an enemy creature, then the temple gone. Each call parses a fresh goal, so nothing
// carries over but the map.
TEST_F(GameMapEntitiesTest, GoalsJudgeCreaturesAndRooms)
{
    CreatureDefinition* fighter = fighterClass();
    EXPECT_FALSE(goalMet("ProtectDungeonTemple", "", seat(1)));
    // With no creature or room on the map there is no enemy left, so the goal is met from the
    // start.
    EXPECT_TRUE(goalMet("KillAllEnemies", "", seat(1)));

    RoomDungeonTemple* temple = buildRoom<RoomDungeonTemple>(rect(4, 4, 6, 6));
    EXPECT_TRUE(goalMet("ProtectDungeonTemple", "", seat(1)));
    // The goal asks for a temple of the owner's own seat or side as seen from seat 2; seat 1's
    // temple does not satisfy it.
    EXPECT_FALSE(goalMet("ProtectDungeonTemple", "", seat(2)));
    // Seat 3 is the enemy: seat 1's temple stands in its way, not in seat 2's (an ally).
    EXPECT_FALSE(goalMet("KillAllEnemies", "", seat(3)));
    EXPECT_TRUE(goalMet("KillAllEnemies", "", seat(2)));

    Creature* enemy = addCreature(fighter, seat(3), 8, 8, true);
    EXPECT_FALSE(goalMet("KillAllEnemies", "", seat(1)));
    // The creature is looked up by name, whoever owns it: seat 3's creature satisfies seat 1's
    // goal. An unknown or empty name fails.
    EXPECT_TRUE(goalMet("ProtectCreature", enemy->getName(), seat(1)));
    EXPECT_FALSE(goalMet("ProtectCreature", "Nobody", seat(1)));
    EXPECT_FALSE(goalMet("ProtectCreature", "", seat(1)));

    // A creature without a seat belongs to no ally either.
    enemy->setSeat(nullptr);
    EXPECT_FALSE(goalMet("KillAllEnemies", "", seat(1)));

    temple->removeFromGameMap();
    EXPECT_FALSE(goalMet("ProtectDungeonTemple", "", seat(1)));
    // Taking the room off the map does not delete the object, which is still needed here; the
    // queue takes care of that, so this comes last.
    map().queueEntityForDeletion(temple);
}

TEST_F(GameMapEntitiesTest, TurnCountsCreaturesRoomsAndGold)
{
    CreatureDefinition* fighter = fighterClass();
    CreatureDefinition* worker = workerClass();
    addCreature(fighter, seat(1), 8, 8, true);
    addCreature(worker, seat(1), 8, 7, true);
    addCreature(worker, seat(1), 7, 7, true);
    addCreature(fighter, seat(3), 2, 8, true);
    buildRoom<RoomDungeonTemple>(rect(4, 4, 6, 6));
    RoomTreasury* treasury = buildRoom<RoomTreasury>(rect(1, 1, 3, 1));
    // The gold goes straight into the room, not through the seat, so the seat's 700 has to come
    // from upkeep counting its treasuries.
    treasury->depositGold(700, tile(1, 1));

    map().doMiscUpkeep(0.1);

    EXPECT_EQ(1, seat(1)->mNumCreaturesFighters);
    EXPECT_EQ(2, seat(1)->mNumCreaturesWorkers);
    EXPECT_EQ(1, seat(3)->mNumCreaturesFighters);
    EXPECT_EQ(1u, seat(1)->getNbRooms(RoomType::dungeonTemple));
    EXPECT_EQ(1u, seat(1)->getNbRooms(RoomType::treasury));
    EXPECT_EQ(0u, seat(3)->getNbRooms(RoomType::dungeonTemple));
    EXPECT_EQ(700, seat(1)->mGold);
    EXPECT_EQ(treasury->getTotalGoldStorage(), seat(1)->mGoldMax);
    EXPECT_EQ(0, seat(3)->mGold);
    // Seat 1 has a temple and gains mana; seat 3 has none.
    EXPECT_GT(seat(1)->mManaDelta, 0.0);
    EXPECT_EQ(0.0, seat(3)->mManaDelta);
}

// The map is written, read into a second map and written again, and the texts are compared. This
// catches any field that is written but lost or altered on reading, without naming each one; a
// field that is never written goes unnoticed.
TEST_F(GameMapEntitiesTest, RoomsAndTrapsReadBackByteIdentical)
{
    buildRoom<RoomDungeonTemple>(rect(4, 4, 6, 6));
    RoomTreasury* treasury = buildRoom<RoomTreasury>(rect(1, 1, 3, 1));
    treasury->depositGold(420, tile(2, 1));
    buildRoom<RoomPortal>(rect(7, 7, 9, 9), seat(3));
    TrapCannon* cannon = new TrapCannon(&map());
    cannon->setupTrap(map().nextUniqueNameTrap(TrapType::cannon), seat(1), {tile(8, 2), tile(8, 3)});
    cannon->addToGameMap();

    for (Seat* s : map().getSeats())
    {
        s->mFaction = "Barrowfolk";
        s->mColorId = "1";
        s->mPlayerType = "AI";
    }
    TestSupport::TempDir dir;
    ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "w1.level", map()));
    const std::string written = TestSupport::readFile(dir.path() + "w1.level");
    EXPECT_NE(std::string::npos, written.find("[Room]")) << written;
    EXPECT_NE(std::string::npos, written.find("[Trap]")) << written;

    GameMap readBack(true, GameMapType::gameMap);
    // gtest evaluates what is streamed into an assertion only when it fails, so the lambda, though
    // called on the spot, gathers the warnings and errors just for a failed load.
    ASSERT_TRUE(readBack.loadLevel(dir.path() + "w1.level")) << [this] {
        std::string all;
        for (const auto& line : mLog.lines())
            if (line.level >= static_cast<int32_t>(LogLevel::warning))
                all += line.message + "\n";
        return all;
    }();
    readBack.createAllEntities();
    // Temple, treasury and seat 3's portal make three rooms; the cannon covers two tiles but
    // counts as one trap.
    EXPECT_EQ(3u, readBack.getRooms().size());
    EXPECT_EQ(1u, readBack.getTraps().size());
    ASSERT_TRUE(MapHandler::writeGameMapToFile(dir.path() + "w2.level", readBack));
    // The seats' knowledge blocks belong to seats with a player, which a level read alone has
    // not: the tiles, rooms, traps and every later section compare.
    const std::string rewritten = TestSupport::readFile(dir.path() + "w2.level");
    // substr throws when given npos, so the section must be known to exist before the texts are
    // cut at it.
    ASSERT_NE(std::string::npos, written.find("[Tiles]"));
    EXPECT_EQ(written.substr(written.find("[Tiles]")), rewritten.substr(rewritten.find("[Tiles]")));
}

TEST_F(GameMapEntitiesTest, GoldPileOnATreasuryPoursIntoIt)
{
    RoomTreasury* treasury = buildRoom<RoomTreasury>(rect(1, 1, 3, 1));
    TreasuryObject* pile = new TreasuryObject(&map(), 300);
    pile->addToGameMap();
    // The position lies on the middle one of the treasury's three tiles. The pile has to be on the
    // map and in place before its upkeep, which does the pouring.
    pile->setPosition(Ogre::Vector3(2.0f, 1.0f, 0.0f));
    pile->doUpkeep();
    EXPECT_EQ(300, treasury->getTotalGold());
    // The emptied pile must leave the tile as well, or the same gold would lie there and in the
    // room.
    EXPECT_EQ(0u, tile(2, 1)->numEntitiesByType(GameEntityType::treasuryObject));
}

TEST_F(GameMapEntitiesTest, TileViewGivesTheOwnRoomsRefundPrice)
{
    buildRoom<RoomTreasury>(rect(1, 1, 2, 1));
    buildRoom<RoomTreasury>(rect(5, 5, 5, 5), seat(3));
    // Updates the viewer's state of the tile first, then sends it through a packet and reads it
    // back, so the checks see what a receiver gets.
    auto recordOf = [](Seat* viewer, Tile* t) {
        viewer->updateTileStateForSeat(t, false);
        BDPacket packet;
        viewer->exportTileToPacket(packet, t, false);
        TileSeatRecord record;
        EXPECT_TRUE(record.importFromPacket(packet));
        return record;
    };
    const TileSeatRecord own = recordOf(seat(1), tile(1, 1));
    EXPECT_TRUE(own.mIsRoom);
    // Half the price of a single tile, although the room covers two.
    EXPECT_EQ(static_cast<uint32_t>(RoomManager::costPerTile(RoomType::treasury) / 2), own.mRefundPriceRoom);
    EXPECT_FALSE(own.mHasBridge);
    const TileSeatRecord other = recordOf(seat(1), tile(5, 5));
    EXPECT_EQ(0u, other.mRefundPriceRoom);
}

TEST_F(GameMapEntitiesTest, CreaturesTravelThroughEntityLoading)
{
    Creature* creature = addCreature(fighterClass(), seat(1), 4, 4, true);
    // Headers go before the body, in the order the loader reads them: it needs the type before it
    // can build the entity.
    BDPacket packet;
    creature->exportHeadersToPacket(packet);
    creature->exportToPacket(packet, seat(1));
    std::unique_ptr<GameEntity> received(EntityLoading::getGameEntityFromPacket(&map(), packet));
    ASSERT_NE(nullptr, received);
    EXPECT_EQ(GameEntityType::creature, received->getObjectType());
    EXPECT_EQ(creature->getName(), received->getName());

    std::ostringstream line;
    creature->exportToStream(line);
    std::istringstream in(line.str());
    // Here the caller names the entity type, whereas the packet reader finds it in the headers.
    std::unique_ptr<GameEntity> read(EntityLoading::getGameEntityFromStream(&map(), GameEntityType::creature, in));
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(creature->getName(), read->getName());
}

// The crypt: rot spots and their objects, carrying bodies in, rotting into spawn points,
// rising creatures, spots that vanish, merging and the level line.

#include "RoomCaptureTestWorld.h"

#include "entities/BuildingObject.h"
#include "rooms/RoomCrypt.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace roomcapture;

namespace
{
// A 3x3 crypt fits in the middle; the ring around it is claimed wall of seat 1.
const std::vector<std::string> WALLED = {"WWWWW", "W...W", "W...W", "W...W", "WWWWW"};
// Open floor has no walls beside the room, so crypts built here get no wall spots and a body's
// points come without a bonus.
const std::vector<std::string> FLOOR6 = {"......", "......", "......", "......", "......", "......"};

// Tests that use these values count on them: a body rots for 5 upkeeps, a wall spot adds a tenth
// to its points, and a rising costs 60 points.
const char* const CRYPT_PARAMETERS = "CryptCostPerTile 250\nCryptRotNbTurns 5\nCryptBonusWallActiveSpot 0.1\n"
                                     "CryptPointsForSpawn 60\nCryptSpawnClass Wight";

class RoomCryptTest : public ::testing::Test
{
protected:
    //! A dead knight of the seat at (x, y).
    static Creature* body(CaptureWorld& world, Seat* seat, int32_t x, int32_t y)
    {
        // The Knight class has 50 hit points, the number the spawn point sums below start from.
        // Setting the current hit points to 0 makes it a body without changing that.
        Creature* creature = world.addCreature("Knight", seat, x, y);
        creature->setHP(0.0);
        return creature;
    }

    //! Reserves a spot for the body and lays it down with the carrier standing at (x, y).
    static Tile* layBody(CaptureWorld& world, RoomCrypt& crypt, Creature* dead, Creature* carrier, int32_t x, int32_t y)
    {
        // Asking reserves a spot at once and returns the tile in front of it. The body is only
        // laid down if the carrier then stands on that tile, so (x, y) has to match the returned
        // tile.
        Tile* front = crypt.askSpotForCarriedEntity(dead);
        carrier->setPosition(Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        crypt.notifyCarryingStateChanged(carrier, dead);
        (void)world;
        return front;
    }

    // As a fixture member it exists before a test builds its local world and outlives it. The chat
    // lines that world.chatsFor reads are queued here.
    QueueingServer mServer;
};
} // namespace

TEST_F(RoomCryptTest, CentralSpotIsARotSpotAndWallSpotsCarryStatues)
{
    CaptureWorld world(WALLED, CRYPT_PARAMETERS);
    RoomCrypt* crypt = world.buildRoom<RoomCrypt>(world.seat(1), 1, 1, 3, 3);
    EXPECT_EQ("Crypt", crypt->getMeshName());
    ASSERT_EQ(1u, crypt->getRotSpots().size());
    EXPECT_EQ(world.tile(2, 2), crypt->getRotSpots().begin()->first);
    // One central spot at (2, 2) and one wall spot in the middle of each of the four sides. The
    // four wall spots are what gives the rotting bonus in the upkeep test.
    EXPECT_EQ(5, crypt->getNumActiveSpots());

    // The rot spot may carry one of three meshes, so the test accepts them all. Wall meshes are
    // fixed by direction: KnightStatue2 on the spots facing along y, KnightStatue on those facing
    // along x.
    const std::string mesh = crypt->getBuildingObjectFromTile(world.tile(2, 2))->getMeshName();
    EXPECT_TRUE(mesh == "KnightCoffin" || mesh == "CelticCross" || mesh == "StoneCoffin") << mesh;
    EXPECT_EQ("KnightStatue2", crypt->getBuildingObjectFromTile(world.tile(2, 3))->getMeshName());
    EXPECT_EQ("KnightStatue2", crypt->getBuildingObjectFromTile(world.tile(2, 1))->getMeshName());
    EXPECT_EQ("KnightStatue", crypt->getBuildingObjectFromTile(world.tile(1, 2))->getMeshName());
    EXPECT_EQ("KnightStatue", crypt->getBuildingObjectFromTile(world.tile(3, 2))->getMeshName());
    EXPECT_EQ(250, RoomManager::costPerTile(RoomType::crypt));
    EXPECT_EQ("Crypt room", RoomManager::getRoomReadableName(RoomType::crypt));
}

TEST_F(RoomCryptTest, OnlyDeadCreaturesAreCarriedInWhileASpotIsFree)
{
    CaptureWorld world(FLOOR6, CRYPT_PARAMETERS);
    RoomCrypt* crypt = world.buildRoom<RoomCrypt>(world.seat(1), 0, 0, 2, 5);
    ASSERT_EQ(2u, crypt->getRotSpots().size()); // (1, 1) and (1, 3)

    Creature* living = world.addCreature("Knight", world.seat(2), 4, 4);
    // Two kinds of entity are refused although both spots are free: a creature that still lives,
    // and an object that is no creature at all.
    EXPECT_FALSE(crypt->hasCarryEntitySpot(living));
    EXPECT_FALSE(crypt->hasCarryEntitySpot(crypt->getBuildingObjectFromTile(world.tile(1, 1))));
    EXPECT_EQ(nullptr, crypt->askSpotForCarriedEntity(crypt->getBuildingObjectFromTile(world.tile(1, 1))));

    Creature* first = body(world, world.seat(2), 4, 4);
    Creature* second = body(world, world.seat(2), 4, 5);
    Creature* third = body(world, world.seat(2), 5, 5);
    EXPECT_TRUE(crypt->hasCarryEntitySpot(first));
    // The body is brought to the tile in front of (below) the spot.
    EXPECT_EQ(world.tile(1, 0), crypt->askSpotForCarriedEntity(first));
    // The first request already holds (1, 1), although its body has not arrived, so the second
    // gets (1, 3) with front tile (1, 2). Nothing is left for the third.
    EXPECT_EQ(world.tile(1, 2), crypt->askSpotForCarriedEntity(second));
    EXPECT_FALSE(crypt->hasCarryEntitySpot(third));
    EXPECT_EQ(nullptr, crypt->askSpotForCarriedEntity(third));

    // Dropped one tile away from the front tile: the spot is free again, the body stays.
    Creature* carrier = world.addCreature("Digger", world.seat(1), 1, 0);
    carrier->setPosition(Ogre::Vector3(2.0f, 0.0f, 0.0f));
    crypt->notifyCarryingStateChanged(carrier, first);
    EXPECT_EQ(nullptr, crypt->getRotSpots().at(world.tile(1, 1)).mBody);
    EXPECT_TRUE(crypt->hasCarryEntitySpot(third));
    EXPECT_TRUE(world.tile(4, 4)->hasEntity(first));

    // Laid down on the front tile: it rots there, off the floor.
    carrier->setPosition(Ogre::Vector3(1.0f, 2.0f, 0.0f));
    crypt->notifyCarryingStateChanged(carrier, second);
    // A count of 0 means a body has been laid down and starts rotting; an empty spot holds -1.
    // From here on the tile no longer lists the body among its entities.
    EXPECT_EQ(0, crypt->getRotSpots().at(world.tile(1, 3)).mRotTurns);
    EXPECT_FALSE(world.tile(4, 5)->hasEntity(second));
}

TEST_F(RoomCryptTest, RottedBodyGivesPointsByWallSpotsAndRaisesTheConfiguredClass)
{
    CaptureWorld world(WALLED, CRYPT_PARAMETERS);
    Player* player = world.addPlayer(world.seat(1), true);
    RoomCrypt* crypt = world.buildRoom<RoomCrypt>(world.seat(1), 1, 1, 3, 3);
    Creature* carrier = world.addCreature("Digger", world.seat(1), 1, 1);
    Creature* dead = body(world, world.seat(2), 3, 3);
    EXPECT_EQ(world.tile(2, 1), layBody(world, *crypt, dead, carrier, 2, 1));
    // Drops what the setup queued, so that the single chat line expected below can only come from
    // the upkeeps.
    mServer.clearNotificationQueue();

    // Rot turns reach 5 at the fifth upkeep.
    for (int32_t i = 0; i < 4; ++i)
        crypt->doUpkeep();
    EXPECT_EQ(4, crypt->getRotSpots().begin()->second.mRotTurns);
    EXPECT_TRUE(world.creaturesOf("Wight", world.seat(1)).empty());
    crypt->doUpkeep();

    // Four wall spots: 50 hit points x (0.1 x 4 + 1.0) = 70 points, 60 of them spent.
    EXPECT_EQ(10, crypt->getSpawnPoints());
    // The spot is emptied in the same upkeep that grants the points, so it can take another body
    // straight away.
    EXPECT_EQ(nullptr, crypt->getRotSpots().begin()->second.mBody);
    EXPECT_EQ(-1, crypt->getRotSpots().begin()->second.mRotTurns);
    const std::vector<Creature*> risen = world.creaturesOf("Wight", world.seat(1));
    ASSERT_EQ(1u, risen.size());
    // The new creature stands on the rot spot itself, not on the front tile (2, 1) where the
    // carrier laid the body.
    EXPECT_EQ(world.tile(2, 2), risen.front()->getPositionTile());
    const auto chats = world.chatsFor(player);
    ASSERT_EQ(1u, chats.size());
    EXPECT_EQ("A creature has raised in your crypt thanks to the blood of the creatures rotting there",
        chats.front().first);
    EXPECT_EQ(2, chats.front().second);
}

TEST_F(RoomCryptTest, SeatAtTheAbsoluteLimitGathersPointsButRaisesNothing)
{
    CaptureWorld world(FLOOR6, CRYPT_PARAMETERS, {1, 2}, "MaxCreaturesPerSeatAbsolute 1");
    RoomCrypt* crypt = world.buildRoom<RoomCrypt>(world.seat(1), 0, 0, 2, 2);
    Creature* carrier = world.addCreature("Digger", world.seat(1), 1, 0);
    layBody(world, *crypt, body(world, world.seat(2), 4, 4), carrier, 1, 0);
    for (int32_t i = 0; i < 5; ++i)
        crypt->doUpkeep();
    // There are no wall spots here, so the sum is 50 hit points x (0.1 x 0 + 1.0) = 50.
    EXPECT_EQ(50, crypt->getSpawnPoints());
    EXPECT_TRUE(world.creaturesOf("Wight", world.seat(1)).empty());
}

TEST_F(RoomCryptTest, UnknownSpawnClassSpendsThePointsWithALogLine)
{
    // With 0 rot turns a single upkeep is enough to finish the body, and 10 points already pay for
    // a rising.
    CaptureWorld world(FLOOR6, "CryptRotNbTurns 0\nCryptPointsForSpawn 10\nCryptSpawnClass Nobody");
    RoomCrypt* crypt = world.buildRoom<RoomCrypt>(world.seat(1), 0, 0, 2, 2);
    Creature* carrier = world.addCreature("Digger", world.seat(1), 1, 0);
    layBody(world, *crypt, body(world, world.seat(2), 4, 4), carrier, 1, 0);
    crypt->doUpkeep();
    // The body gives 50 points and the rising takes 10 of them. The price is paid even though no
    // class named Nobody exists, and the only other trace is the log line.
    EXPECT_EQ(40, crypt->getSpawnPoints());
    EXPECT_TRUE(world.loggedCritical("className=Nobody"));
}

TEST_F(RoomCryptTest, VanishingSpotPutsTheRottingBodyBackOnTheFloor)
{
    CaptureWorld world(FLOOR6, CRYPT_PARAMETERS);
    RoomCrypt* crypt = world.buildRoom<RoomCrypt>(world.seat(1), 0, 0, 2, 2);
    Creature* carrier = world.addCreature("Digger", world.seat(1), 1, 0);
    Creature* dead = body(world, world.seat(2), 1, 1);
    layBody(world, *crypt, dead, carrier, 1, 0);
    // While it rots, the body is known to the crypt's spot only. If the spot went away without
    // putting it back, no tile would list it any more.
    EXPECT_FALSE(world.tile(1, 1)->hasEntity(dead));

    // A central spot needs its whole 3x3 block, so losing one corner tile is enough to remove the
    // spot at (1, 1). The spot goes when the layout is updated, which is why updateLayout has to
    // follow.
    ASSERT_TRUE(crypt->removeCoveredTile(world.tile(0, 0)));
    crypt->updateLayout();
    EXPECT_TRUE(crypt->getRotSpots().empty());
    EXPECT_TRUE(world.tile(1, 1)->hasEntity(dead));
}

TEST_F(RoomCryptTest, RottingBodyDoesNotDecayAndABodyThatLeftTheMapFreesItsSpot)
{
    // Rotting takes 40 turns and the loop runs 20, so the body is still on its spot when it is
    // taken off the map. The death counter limit of 10 is the value the loop checks against.
    CaptureWorld world(FLOOR6, "CryptRotNbTurns 40\nCryptPointsForSpawn 1000", {1, 2}, "CreatureDeathCounter 10");
    RoomCrypt* crypt = world.buildRoom<RoomCrypt>(world.seat(1), 0, 0, 2, 2);
    Creature* carrier = world.addCreature("Digger", world.seat(1), 1, 0);
    Creature* dead = body(world, world.seat(2), 4, 4);
    // One step below the limit: a single further count during the 20 upkeeps would make the check
    // in the loop fail.
    dead->setDeathCounter(9);
    layBody(world, *crypt, dead, carrier, 1, 0);
    for (int32_t i = 0; i < 20; ++i)
    {
        crypt->doUpkeep();
        EXPECT_LT(dead->getDeathCounter(), 10u);
    }

    dead->removeFromGameMap();
    // The crypt notices during its upkeep that the body is gone. It clears the spot and grants
    // nothing for the turns already rotted.
    crypt->doUpkeep();
    EXPECT_EQ(nullptr, crypt->getRotSpots().begin()->second.mBody);
    EXPECT_EQ(0, crypt->getSpawnPoints());
    // Deletion is queued last, after the spot has dropped its pointer to the body.
    dead->queueForDeletion();
}

TEST_F(RoomCryptTest, MergingTakesSpotsAndPointsAndLevelLineHoldsThePoints)
{
    CaptureWorld world(FLOOR6, CRYPT_PARAMETERS);
    RoomCrypt* first = world.buildRoom<RoomCrypt>(world.seat(1), 0, 0, 2, 2);
    RoomCrypt* second = world.buildRoom<RoomCrypt>(world.seat(1), 3, 0, 5, 2);
    first->setSpawnPoints(30);
    second->setSpawnPoints(12);
    // The absorbing room adds the other's points to its own, 12 + 30 = 42, and takes over its rot
    // spot, leaving the absorbed crypt with none.
    second->absorbRoom(first);
    EXPECT_EQ(42, second->getSpawnPoints());
    EXPECT_EQ(2u, second->getRotSpots().size());
    EXPECT_TRUE(first->getRotSpots().empty());

    std::ostringstream os;
    second->exportToStream(os);
    const std::string text = os.str();
    // The four characters compared are a line break, the two digits and a line break, which shows
    // that the points stand alone on the last line.
    EXPECT_EQ("\n42\n", text.substr(text.size() - 4));

    // Cutting the three characters "42" and line break keeps the room's lines up to the start of
    // the points line, so another value can be put there.
    const std::string common = text.substr(0, text.size() - 3);
    // Read into a map of its own: reading takes the tiles.
    std::unique_ptr<TestGameMap> other = makeReadMap(6, 6);
    RoomCrypt read(other.get());
    std::istringstream is(common + "120\n");
    ASSERT_TRUE(read.importFromStream(is));
    EXPECT_EQ(120, read.getSpawnPoints());
    // Reading restores the points but builds no spots; no updateLayout has run on this room.
    EXPECT_TRUE(read.getRotSpots().empty());

    RoomCrypt broken(other.get());
    std::istringstream bad(common + "many\n");
    EXPECT_FALSE(broken.importFromStream(bad));
}

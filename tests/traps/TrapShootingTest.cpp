/*
 * Checks when cannon, spike and boulder traps go off, at whom, and what follows. Each trap is
 * built for seat 1, armed, and then driven by doUpkeep, which looks for targets and starts the
 * reload countdown when it fires. The tests read that countdown to tell a shot from a quiet turn,
 * and then look at notifications, hit points or missiles. Before a test relies on a trap staying
 * quiet near an enemy, it makes sure that the map's creature queries find that enemy.
 */
#include "TrapTestWorld.h"

#include "entities/RenderedMovableEntity.h"
#include "entities/TrapEntity.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"

#include <gtest/gtest.h>

using namespace traptest;

namespace
{
//! Whether the map's creature queries see the creature (the traps find their targets so).
bool mapSeesCreatures(GameMap& map, Creature* creature, Seat* viewer)
{
    // Asks only for the creature's own tile, so distance and walls play no part in the answer.
    return !map.getVisibleCreatures({creature->getPositionTile()}, viewer, true).empty();
}

// A trap that does not fire proves nothing unless the map's queries see the creature at all.
#define REQUIRE_CREATURE_QUERIES(map, creature, viewer)                                              \
    ASSERT_TRUE(mapSeesCreatures(map, creature, viewer)) << "the map's creature queries must see the creature"

// Seat 1 owns the traps; seat 2 is the enemy; seat 3 is seat 1's ally. A wall stands at (4, 2).
class TrapShootingTest : public ::testing::Test
{
protected:
    TrapShootingTest() :
        mWorld({"#########", "#.......#", "#...#...#", "#.......#", "#########"}, {1, 2, 1})
    {
        // The alliance is entered on both seats, since each seat is given its own list.
        owner()->addAlliedSeat(ally());
        ally()->addAlliedSeat(owner());
        mWorld.addPlayer(owner());
        mWorld.addPlayer(enemy());
        mWorld.addPlayer(ally());
        mWorld.claim(owner(), 1, 1, 7, 3);
    }

    Seat* owner() const { return mWorld.seat(1); }
    Seat* enemy() const { return mWorld.seat(2); }
    Seat* ally() const { return mWorld.seat(3); }

    //! An armed one-tile trap of the kind at (x, y).
    Trap* armedTrap(TrapType type, int32_t x, int32_t y)
    {
        Tile* tile = mWorld.tile(x, y);
        // Null tells the test that the tile was refused. After a successful build the new trap is
        // the last in the map's list, and it does nothing useful until activate() arms its tile.
        if (!TrapManager::buildTrapOnTiles(mWorld.mapPtr(), type, owner(), {tile}, true))
            return nullptr;
        Trap* trap = mWorld.map().getTraps().back();
        trap->activate(tile);
        return trap;
    }

    //! Whether the tile fired at this upkeep (its reload started).
    static bool firesNow(Trap& trap, Tile* tile)
    {
        // Each call plays one upkeep, so calling it twice advances the trap by two turns. The
        // countdown equals the full reload time just after a shot; the check for more than zero
        // keeps a trap without reload from looking as if it had fired, as 0 would equal 0.
        trap.doUpkeep();
        return trap.getTrapTileData(tile)->mReloadCountdown == trap.getReloadTurns()
            && trap.getReloadTurns() > 0;
    }

    std::size_t countEntities(GameEntityType type)
    {
        std::size_t n = 0;
        for (RenderedMovableEntity* entity : mWorld.map().getRenderedMovableEntities())
        {
            if (entity->getObjectType() == type)
                ++n;
        }
        return n;
    }

    TrapTestWorld mWorld;
};
}

TEST_F(TrapShootingTest, CannonFiresAtAVisibleEnemyAndTurnsTowardIt)
{
    Trap* cannon = armedTrap(TrapType::cannon, 1, 2);
    ASSERT_NE(cannon, nullptr);
    Tile* tile = mWorld.tile(1, 2);
    // Gives the owner sight of the cannon's tile, which the sound check further down depends on.
    tile->notifyVision(owner(), GameMapType::gameMap);
    // Nobody there: the cannon waits loaded.
    EXPECT_FALSE(firesNow(*cannon, tile));

    Creature* target = mWorld.addCreature(enemy(), 3, 2);
    REQUIRE_CREATURE_QUERIES(mWorld.map(), target, owner());
    // Building the trap and adding creatures may queue messages too; emptying the queue leaves
    // those of this one upkeep.
    mWorld.server().clearNotificationQueue();
    ASSERT_TRUE(firesNow(*cannon, tile));

    std::vector<ReadNotification> orient = mWorld.queuedOfType(ServerNotificationType::orientEntity);
    ASSERT_EQ(orient.size(), 1u);
    std::string name;
    Ogre::Vector3 direction;
    orient[0].mPacket >> name >> direction;
    EXPECT_EQ(name, cannon->getBuildingObjectFromTile(tile)->getName());
    // The target stands two tiles along +X, from (1, 2) to (3, 2), and the direction is sent with
    // length one.
    EXPECT_EQ(direction, Ogre::Vector3(1.0f, 0.0f, 0.0f));

    std::vector<ReadNotification> sounds = mWorld.queuedOfType(ServerNotificationType::playSpatialSound);
    ASSERT_EQ(sounds.size(), 2u) << "the owner and its ally see the tile";
    std::string family;
    sounds[0].mPacket >> family;
    EXPECT_EQ(family, "Traps/Cannon/Fire");
    // The cannon's own defences come from the parameters.
    EXPECT_DOUBLE_EQ(cannon->getPhysicalDefense(), 5.0);
}

TEST_F(TrapShootingTest, CannonDoesNotSeeThroughWalls)
{
    Trap* cannon = armedTrap(TrapType::cannon, 3, 2);
    ASSERT_NE(cannon, nullptr);
    // The target is in the cannon's row, with the wall at (4, 2) between them.
    Creature* hidden = mWorld.addCreature(enemy(), 6, 2);
    REQUIRE_CREATURE_QUERIES(mWorld.map(), hidden, owner());
    EXPECT_FALSE(firesNow(*cannon, mWorld.tile(3, 2)));
    // An enemy on the next tile, with no wall between, makes the same cannon fire. This proves
    // that it was armed and loaded when it held its fire.
    mWorld.addCreature(enemy(), 3, 3);
    EXPECT_TRUE(firesNow(*cannon, mWorld.tile(3, 2)));
}

TEST(TrapCannonRangeTest, CannonWithRangeZeroSeesOnlyItsOwnTile)
{
    // Builds its own world, because the range has to be overridden when the world is created and
    // the fixture uses the default.
    TrapTestWorld world({"#####", "#...#", "#####"}, {1, 2}, {{"CannonRange", "0"}});
    world.addPlayer(world.seat(1));
    world.addPlayer(world.seat(2));
    world.claim(world.seat(1), 1, 1, 3, 1);
    Tile* tile = world.tile(1, 1);
    ASSERT_TRUE(TrapManager::buildTrapOnTiles(world.mapPtr(), TrapType::cannon, world.seat(1), {tile}, true));
    Trap* cannon = world.map().getTraps().back();
    cannon->activate(tile);
    Creature* beside = world.addCreature(world.seat(2), 2, 1);
    REQUIRE_CREATURE_QUERIES(world.map(), beside, world.seat(1));
    cannon->doUpkeep();
    EXPECT_EQ(cannon->getTrapTileData(tile)->mReloadCountdown, 0u);
    world.addCreature(world.seat(2), 1, 1);
    cannon->doUpkeep();
    // The countdown jumps from 0 to the full reload of 4 turns, the sign of a shot.
    EXPECT_EQ(cannon->getTrapTileData(tile)->mReloadCountdown, 4u);
}

TEST_F(TrapShootingTest, SpikesHurtEveryoneOnTheTileOnceAnEnemySetsThemOff)
{
    Trap* spikes = armedTrap(TrapType::spike, 2, 1);
    ASSERT_NE(spikes, nullptr);
    Tile* tile = mWorld.tile(2, 1);
    Creature* friendCreature = mWorld.addCreature(ally(), 2, 1);
    // The ally must stand on the tile before the enemy arrives: the first upkeep shows that it
    // triggers nothing, the second that it is hurt all the same.
    EXPECT_FALSE(firesNow(*spikes, tile)) << "an ally alone sets nothing off";
    EXPECT_DOUBLE_EQ(friendCreature->getHP(nullptr), 100.0);

    Creature* intruder = mWorld.addCreature(enemy(), 2, 1);
    REQUIRE_CREATURE_QUERIES(mWorld.map(), intruder, owner());
    ASSERT_TRUE(firesNow(*spikes, tile));
    EXPECT_LT(intruder->getHP(nullptr), 100.0);
    EXPECT_LT(friendCreature->getHP(nullptr), 100.0);
    auto* entity = static_cast<TrapEntity*>(spikes->getBuildingObjectFromTile(tile));
    EXPECT_EQ(entity->getPrevAnimationState(), "Triggered");
    // Spikes can never be attacked.
    EXPECT_FALSE(spikes->isAttackable(tile, enemy()));
}

TEST_F(TrapShootingTest, BoulderRollsOnlyTowardAnEnemyBesideIt)
{
    Trap* boulder = armedTrap(TrapType::boulder, 2, 2);
    ASSERT_NE(boulder, nullptr);
    Tile* tile = mWorld.tile(2, 2);
    // One step in both x and y from the boulder at (2, 2), so it shares no side with the trap's
    // tile.
    Creature* diagonal = mWorld.addCreature(enemy(), 3, 3);
    REQUIRE_CREATURE_QUERIES(mWorld.map(), diagonal, owner());
    EXPECT_FALSE(firesNow(*boulder, tile)) << "diagonal";
    EXPECT_EQ(countEntities(GameEntityType::missileObject), 0u);

    // Directly beside the boulder in y, which gives it a straight direction to roll.
    mWorld.addCreature(enemy(), 2, 3);
    ASSERT_TRUE(firesNow(*boulder, tile));
    // Unlike the cannon, the boulder disarms its tile by firing, and the trap then asks for one
    // crafted replacement.
    EXPECT_FALSE(boulder->isActivated(tile)) << "one shot, then a new boulder is needed";
    EXPECT_EQ(boulder->getNbNeededCraftedTrap(), 1u);
}

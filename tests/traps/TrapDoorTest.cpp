/*
 * Checks the life of a wooden door on a small map whose floor forms a plus: where it may stand,
 * how it turns, when it blocks sight, how it is saved and what breaks it. Most tests place the
 * door directly through buildTrapOnTiles, and one goes through the packet request that a player
 * sends. A door starts open and unarmed; toggleDoor changes its open state, activate arms it, and
 * doUpkeep applies a loaded state and drops tiles that have lost their walls. The loading test
 * reads the saved text into a second map, so nothing of the first door can help it.
 */
#include "TrapTestWorld.h"

#include "entities/TrapEntity.h"
#include "traps/TrapDoor.h"
#include "traps/TrapManager.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace traptest;

namespace
{
// (2, 1): walls left and right; (1, 2) and (3, 2): walls above and below; (2, 2): neither pair.
const std::vector<std::string> DOOR_ROWS = {
    "#####",
    "##.##",
    "#...#",
    "##.##",
    "#####",
};

// Seat 1 owns the middle 3 by 3 tiles and builds the doors there. The ground is claimed before the
// flood fill starts, and each test gets a fresh world.
class TrapDoorTest : public ::testing::Test
{
protected:
    TrapDoorTest() : mWorld(DOOR_ROWS, {1, 2})
    {
        mWorld.claim(owner(), 1, 1, 3, 3);
        mWorld.startFloodFill();
    }

    Seat* owner() const { return mWorld.seat(1); }
    Seat* enemy() const { return mWorld.seat(2); }

    // Returns null when the tile is refused, so tests assert on the result first. A successful
    // build appends the trap to the map's list, which makes back() the new door; the cast relies
    // on the type requested here.
    TrapDoor* placeDoor(int32_t x, int32_t y)
    {
        if (!TrapManager::buildTrapOnTiles(mWorld.mapPtr(), TrapType::doorWooden, owner(), {mWorld.tile(x, y)}, true))
            return nullptr;
        return static_cast<TrapDoor*>(mWorld.map().getTraps().back());
    }

    // The cast holds only for a door's tile object; the first test confirms the entity type.
    DoorEntity* doorEntity(TrapDoor* door, int32_t x, int32_t y)
    {
        return static_cast<DoorEntity*>(door->getBuildingObjectFromTile(mWorld.tile(x, y)));
    }

    TrapTestWorld mWorld;
};
}

TEST_F(TrapDoorTest, DoorNeedsAPairOfOppositeWallsAndTurnsAlongThem)
{
    struct Case
    {
        int32_t x;
        int32_t y;
        bool allowed;
    };
    // (0, 2) and (2, 0) stand at the map's edge: one pair is missing, the other holds.
    const Case cases[] = {{2, 1, true}, {1, 2, true}, {3, 2, true}, {2, 2, false}, {0, 2, true}, {2, 0, true},
        {0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TrapDoor::canDoorBeOnTile(mWorld.mapPtr(), mWorld.tile(c.x, c.y)), c.allowed) << c.x << "," << c.y;

    // The first door has walls to its left and right and keeps angle 0; the second has them above
    // and below and is turned by 90 degrees.
    TrapDoor* across = placeDoor(2, 1);
    TrapDoor* along = placeDoor(1, 2);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(along, nullptr);
    EXPECT_FLOAT_EQ(doorEntity(across, 2, 1)->getRotationAngle(), 0.0f);
    EXPECT_FLOAT_EQ(doorEntity(along, 1, 2)->getRotationAngle(), 90.0f);
    EXPECT_EQ(doorEntity(across, 2, 1)->getPrevAnimationState(), "Open");
    EXPECT_FLOAT_EQ(doorEntity(across, 2, 1)->getOpacity(), 0.5f);
    EXPECT_EQ(doorEntity(across, 2, 1)->getTrapEntityType(), TrapEntityType::doorEntity);
}

TEST_F(TrapDoorTest, GameRequestPlacesOneDoorOnARuleAbidingTile)
{
    Player* player = mWorld.addPlayer(owner());
    auto request = [&](int32_t x, int32_t y) {
        // Each request gets a packet of its own, with x written before y, the order in which it is
        // read.
        BDPacket packet;
        packet << x << y;
        return TrapManager::buildTrap(mWorld.mapPtr(), TrapType::doorWooden, player, packet);
    };
    // The centre breaks the door rule; off the map there is no tile; gold is short for the rest.
    EXPECT_FALSE(request(2, 2));
    EXPECT_FALSE(request(9, 9));
    EXPECT_FALSE(request(2, 1));
    EXPECT_TRUE(mWorld.map().getTraps().empty());
}

TEST_F(TrapDoorTest, ClosedArmedDoorBlocksSightAndOpenOrUnarmedDoesNot)
{
    TrapDoor* door = placeDoor(2, 1);
    ASSERT_NE(door, nullptr);
    Tile* tile = mWorld.tile(2, 1);
    DoorEntity* entity = doorEntity(door, 2, 1);

    // Closing comes before arming on purpose: it shows that a closed door alone does not block
    // sight. Only after activate() does it, and toggling once more opens the armed door again.
    door->toggleDoor(entity, tile);
    EXPECT_TRUE(door->getIsClosed());
    EXPECT_TRUE(door->permitsVision(tile)) << "unarmed";

    door->activate(tile);
    EXPECT_FALSE(door->permitsVision(tile));
    door->toggleDoor(entity, tile);
    EXPECT_TRUE(door->permitsVision(tile));
}

TEST_F(TrapDoorTest, SavedClosedDoorClosesAtItsFirstTurn)
{
    mWorld.server().setEditor(true);
    TrapDoor* door = placeDoor(2, 1);
    ASSERT_NE(door, nullptr);
    door->toggleDoor(doorEntity(door, 2, 1), mWorld.tile(2, 1));

    std::ostringstream saved;
    door->exportHeadersToStream(saved);
    door->exportToStream(saved);
    // The door stands on tile (2, 1), and the last line is the closed flag. Changing this text
    // changes the format in which levels are stored.
    EXPECT_EQ(saved.str(), "4\tDoorWooden_1\t1\t1\n2\t1\t1\n1\n");

    std::unique_ptr<TestGameMap> other = TrapTestWorld::buildMap(DOOR_ROWS, {1, 2});
    other->initTeamIds();
    std::istringstream in(saved.str());
    Trap* read = TrapManager::getTrapFromStream(other.get(), in);
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->isDoor());
    // The door joins the map and gets its layout before its tile object is asked for below.
    read->addToGameMap(other.get());
    read->updateLayout(other.get());
    auto* readDoor = static_cast<TrapDoor*>(read);
    // The flag is loaded at once, but the animation and the blocked sight follow only with the
    // first doUpkeep().
    EXPECT_TRUE(readDoor->getIsClosed());
    Tile* tile = other->getTile(2, 1);
    DoorEntity* entity = static_cast<DoorEntity*>(read->getBuildingObjectFromTile(tile));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getPrevAnimationState(), "Open");
    EXPECT_TRUE(read->permitsVision(tile)) << "not applied before the first turn";

    read->doUpkeep();
    EXPECT_EQ(entity->getPrevAnimationState(), "Close");
    EXPECT_FALSE(read->permitsVision(tile));

    // A flag other than 0 or 1 is refused.
    std::istringstream bad("4\tDoorWooden_9\t1\t1\n2\t3\t1\n7\n");
    // The log is emptied so that the message found below must come from this read. The bad door
    // uses tile (2, 3), as (2, 1) is already covered.
    mWorld.log().clear();
    std::unique_ptr<Trap> refused(TrapManager::getTrapFromStream(other.get(), bad));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "Error while building a trap from the stream"));
    // The refused trap is returned already covering its tile, and it is deleted at the end of this
    // test. The tiles are released first so that the map does not keep a pointer to it.
    for (Tile* tile : refused->getCoveredTiles())
        tile->setCoveringBuilding(nullptr);
}

TEST_F(TrapDoorTest, DiggingAWallBesideTheDoorBreaksIt)
{
    TrapDoor* door = placeDoor(2, 1);
    ASSERT_NE(door, nullptr);
    // The first upkeep shows that a door with both walls keeps its tile, so the loss below is due
    // to the digging.
    door->doUpkeep();
    EXPECT_EQ(door->numCoveredTiles(), 1u);

    // Opens the wall to the left of the door. The one to the right still stands, but half a pair
    // is not enough.
    GameMapWorld::setTile(mWorld.tile(1, 1), TileType::dirt, 0.0);
    door->doUpkeep();
    EXPECT_EQ(door->numCoveredTiles(), 0u);
    EXPECT_EQ(mWorld.tile(2, 1)->getCoveringBuilding(), nullptr);
}

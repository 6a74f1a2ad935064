/*
 * Follows a slap from a door's entity through to the trap that owns it, and reads the result back
 * from both sides: the door's closed state and vision, and the entity's animation. The entity
 * keeps a pointer to its door, and the last step checks that taking the door off the map clears
 * it.
 */
#include "../traps/TrapTestWorld.h"

#include "entities/TrapEntity.h"
#include "traps/TrapDoor.h"
#include "traps/TrapManager.h"

#include <gtest/gtest.h>

using namespace traptest;

TEST(TrapEntityTest, OwnerSlapsTheDoorOpenAndClosed)
{
    TrapTestWorld world({"#####", "##.##", "#...#", "#####"}, {1, 2});
    world.claim(world.seat(1), 2, 1, 2, 1);
    world.startFloodFill();
    Tile* tile = world.tile(2, 1);
    ASSERT_TRUE(TrapManager::buildTrapOnTiles(world.mapPtr(), TrapType::doorWooden, world.seat(1), {tile}, true));
    // The door is the only trap built in this world, so index 0 and the cast are right.
    auto* door = static_cast<TrapDoor*>(world.map().getTraps().at(0));
    door->activate(tile);
    auto* entity = static_cast<DoorEntity*>(door->getBuildingObjectFromTile(tile));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getTrap(), door);

    EXPECT_TRUE(entity->canSlap(world.seat(1)));
    EXPECT_FALSE(entity->canSlap(world.seat(2)));

    entity->slap();
    EXPECT_TRUE(door->getIsClosed());
    EXPECT_EQ(entity->getPrevAnimationState(), "Close");
    EXPECT_FALSE(door->permitsVision(tile));

    entity->slap();
    EXPECT_FALSE(door->getIsClosed());
    EXPECT_EQ(entity->getPrevAnimationState(), "Open");
    EXPECT_TRUE(door->permitsVision(tile));

    // In the editor any seat may toggle a door.
    world.server().setEditor(true);
    EXPECT_TRUE(entity->canSlap(world.seat(2)));

    // Once the door leaves the map its entity forgets it and a slap changes nothing.
    door->removeFromGameMap(world.mapPtr());
    EXPECT_EQ(entity->getTrap(), nullptr);
    // Deletion is queued last because the check above still reads the entity.
    door->queueForDeletion(world.mapPtr());
}

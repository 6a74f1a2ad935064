#include "EntityTestFixture.h"

#include "entities/BuildingObject.h"
#include "entities/PersistentObject.h"
#include "entities/TrapEntity.h"

#include <sstream>

using namespace entitytest;

TEST_F(ServerMapTest, DamageAfterDefenceUpToTheTileHitPoints)
{
    TestBuilding building(&mMap, GameEntityType::trap);
    building.setName("Cannon_1");
    building.setSeat(seat(1));
    building.mPhysicalDefense = 3.0;
    building.coverTile(tile(2, 2), 5.0);
    RecordingListener listener("watcher");
    building.addGameEntityListener(&listener);

    // Taking the defence of 3 from the 10 still leaves 7, more than the tile's 5 hit points. The
    // return value is therefore what the tile lost, not what was dealt.
    EXPECT_DOUBLE_EQ(building.takeDamage(nullptr, 2.0, 10.0, 0.0, 0.0, tile(2, 2), false), 5.0);
    EXPECT_EQ(listener.mEvents, (std::vector<std::string>{"dead"})); // in that call
    EXPECT_DOUBLE_EQ(building.takeDamage(nullptr, 2.0, 10.0, 0.0, 0.0, tile(2, 2), false), 0.0);
    EXPECT_EQ(building.numCoveredTiles(), 1u); // leaves only at the next upkeep

    mLog.clear();
    // The building does not cover this tile, so the hit does nothing except log the building's
    // name and the tile.
    EXPECT_DOUBLE_EQ(building.takeDamage(nullptr, 1.0, 0.0, 0.0, 0.0, tile(0, 0), false), 0.0);
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"building=Cannon_1, tile=[0,0]"}));
    // The listener is declared after the building and so is destroyed first; unregistering it
    // keeps the building from holding a dead pointer.
    building.removeGameEntityListener(&listener);
}

TEST_F(ServerMapTest, HitPointsCoveredTilesAndCentre)
{
    TestBuilding building(&mMap);
    building.setName("Room_1");
    building.coverTile(tile(1, 1), 10.0);
    building.coverTile(tile(3, 1), 4.0);
    building.coverTile(tile(1, 4), 6.0);
    // The centre is the middle of the box around the tiles, with halves rounded down: x runs from
    // 1 to 3 and gives 2, y runs from 1 to 4 and gives 2. An average of the three x values would
    // round down to 1 instead.
    EXPECT_EQ(building.getCentralTile(), tile(2, 2));
    EXPECT_TRUE(building.removeCoveredTile(tile(3, 1)));
    EXPECT_EQ(tile(3, 1)->getCoveringBuilding(), nullptr);
    EXPECT_DOUBLE_EQ(building.getHP(nullptr), 16.0); // destroyed tiles count 0
    EXPECT_FALSE(building.isAttackable(tile(3, 1), seat(2)));
    // Without the destroyed tile x would stay at 1 and the centre would be (1, 2), so this shows
    // that (3, 1) still takes part.
    EXPECT_EQ(building.getCentralTile(), tile(2, 2)); // destroyed tiles still count outside the editor

    mLog.clear();
    EXPECT_FALSE(building.removeCoveredTile(tile(3, 1)));
    // Removal closes the gap in the covered list: tile (1, 4) moves from index 2 to 1, and index 2
    // is now one past the end. That gives null and a log line, not an out-of-range read.
    EXPECT_EQ(building.getCoveredTile(2), nullptr);
    EXPECT_EQ(building.getCoveredTile(1), tile(1, 4));
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"building=Room_1, removing unknown covered tile=[3,1]",
                                                         "name=Room_1, index=2, size=2"}));
}

TEST_F(ServerMapTest, BuildingLevelLinesRoundTrip)
{
    TestBuilding building(&mMap);
    building.setName("Dormitory_3");
    building.setSeat(seat(2));
    building.coverTile(tile(1, 2), 10.0);
    building.coverTile(tile(2, 2), 7.5);
    building.removeCoveredTile(tile(2, 2));

    std::ostringstream out;
    building.exportToStream(out);
    // The header holds name, seat id and tile count, then a line per tile gives x, y and hit
    // points. The destroyed tile is counted too and is written with 0, not with the 7.5 it started
    // with.
    EXPECT_EQ(out.str(), "Dormitory_3\t2\t2\n"
                         "1\t2\t10\n"
                         "2\t2\t0\n");

    TestBuilding read(&mMap);
    std::istringstream in(out.str());
    ASSERT_TRUE(read.importFromStream(in));
    EXPECT_EQ(read.getName(), "Dormitory_3");
    EXPECT_EQ(read.getSeat(), seat(2));
    EXPECT_EQ(read.getCoveredTiles(), (std::vector<Tile*>{tile(1, 2)}));
    // The 0 hit points in the text are what put this tile back among the destroyed ones; the
    // format has no separate flag for it.
    EXPECT_EQ(read.getCoveredTilesDestroyed(), (std::vector<Tile*>{tile(2, 2)}));
    ASSERT_NE(read.getTileData(tile(1, 2)), nullptr);
    EXPECT_DOUBLE_EQ(read.getTileData(tile(1, 2))->mHP, 10.0);
    // The seat and its allies know every tile they read.
    EXPECT_EQ(read.getTileData(tile(1, 2))->mSeatsKnowing, (std::vector<Seat*>{seat(2)}));
    EXPECT_EQ(tile(1, 2)->getSeat(), seat(2));
    read.clearCoveredTiles();
    // The tile outlives this local building, so its pointer back is reset by hand.
    tile(1, 2)->setCoveringBuilding(nullptr);
}

TEST_F(ServerMapTest, BrokenBuildingLinesAreRefused)
{
    // Bad seats, negative counts and unreadable hit points are refused with one critical line,
    // while text that ends early or has bad coordinates is refused silently. In the last case the
    // skipped tile (7, 7) still uses up one of the two announced lines, and reading goes on to (0,
    // 1).
    struct Case
    {
        const char* text;
        bool ok;
        const char* critical; // nullptr: none
    } cases[] = {
        {"Room_9\t7\t1\n1\t1\t10\n", false, "seatId=7"},
        {"Room_9\t1\n", false, nullptr},
        {"Room_9\t1\t-4\n", false, "name=Room_9, nbTiles=-4"},
        {"Room_9\t1\t3\n1\t1\t10\n", false, nullptr},           // announced tiles missing
        {"Room_9\t1\t1\n1\tx\t10\n", false, nullptr},           // bad coordinates
        {"Room_9\t1\t1\n1\t1\tabc\n", false, "name=Room_9, tile=[1,1]"},
        {"Room_9\t1\t2\n7\t7\t10\n0\t1\t10\n", true, "tile=7,7"}, // outside the map: skipped
    };
    for (const Case& c : cases)
    {
        mLog.clear();
        TestBuilding read(&mMap);
        std::istringstream in(c.text);
        EXPECT_EQ(read.importFromStream(in), c.ok) << c.text;
        if (c.critical != nullptr)
            EXPECT_EQ(mLog.critical(), (std::vector<std::string>{c.critical})) << c.text;
        else
            EXPECT_TRUE(mLog.critical().empty()) << c.text;
        // The cases share one map, so a tile left pointing at this building would carry over into
        // the next. This loop has to come before the clearing, which empties the list it walks.
        for (Tile* t : read.getCoveredTiles())
            t->setCoveringBuilding(nullptr);
        read.clearCoveredTiles();
    }
}

TEST_F(ServerMapTest, BuildingObjectsAndParticleUpkeep)
{
    TestBuilding building(&mMap);
    building.setName("Temple_1");
    building.coverTile(tile(2, 3), 10.0);
    // The test never deletes the object itself: removing it from the building puts it on the map's
    // deletion queue.
    BuildingObject* obj = new BuildingObject(&mMap, building, "Altar", tile(2, 3), 45.0f, true);
    EXPECT_EQ(obj->getName(), "RenderedMovableEntity_Temple_1_[2,3]_1");
    building.addBuildingObject(tile(2, 3), obj);
    EXPECT_TRUE(tile(2, 3)->hasEntity(obj));
    EXPECT_EQ(building.getBuildingObjectFromTile(tile(2, 3)), obj);

    // The second argument is the number of upkeeps the effect survives: with 2 it is still there
    // after two and gone after the third. With -1 it does not run out.
    obj->addParticleEffect("Torture", 2);
    obj->addParticleEffect("Flames", -1);
    EXPECT_EQ(obj->getEntityParticleEffects()[0]->mName, obj->getName() + "_Particle1");
    obj->doUpkeep();
    obj->doUpkeep();
    EXPECT_EQ(obj->getEntityParticleEffects().size(), 2u);
    obj->doUpkeep();
    ASSERT_EQ(obj->getEntityParticleEffects().size(), 1u);
    EXPECT_EQ(obj->getEntityParticleEffects()[0]->mScript, "Flames");

    // The update goes to the human seats that see the object.
    obj->notifySeatsWithVision({seat(1), seat(3)}, EntityNotificationReason::gameMap);
    // Drops what the first sight of the object sent, so that the next flush holds the update
    // alone.
    mServer.flush();
    obj->fireObjectUpdate();
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[0].type, ServerNotificationType::entitiesRefresh);
    // Reads take the fields one after another, so their types and order must match what was
    // written. The second count of 1 is the one effect left.
    EXPECT_EQ(readField<uint32_t>(sent[0].fields), 1u);
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 7);
    EXPECT_EQ(readField<std::string>(sent[0].fields), obj->getName());
    EXPECT_EQ(readField<uint32_t>(sent[0].fields), 1u);
    // Flames keeps the number it got when added, although Torture, number 1, is gone. Effects are
    // not renumbered when one expires.
    EXPECT_EQ(readField<std::string>(sent[0].fields), obj->getName() + "_Particle2");

    building.removeBuildingObjectOnTile(tile(2, 3));
    EXPECT_EQ(building.getBuildingObjectFromTile(tile(2, 3)), nullptr);
    EXPECT_FALSE(tile(2, 3)->hasEntity(obj));
    EXPECT_EQ(mMap.getEntitiesToDelete().size(), 1u);
    // The object must not be used after this; the name and tile checks above rely on it still
    // being alive.
    mMap.processDeletionQueue();
    building.clearCoveredTiles();
    tile(2, 3)->setCoveringBuilding(nullptr);
}

TEST_F(ServerMapTest, PersistentObjectIsRememberedUntilTheSeatSeesItGone)
{
    // Allocated on the heap because the building ends up on the map's deletion queue; a local one
    // would be destroyed twice.
    TestBuilding* building = new TestBuilding(&mMap);
    building->setName("Portal_1");
    building->setSeat(seat(1));
    TileData* data = building->coverTile(tile(4, 1), 10.0);
    PersistentObject* obj = new PersistentObject(&mMap, *building, "Portal", tile(4, 1), 0.0f, false, 1.0f, "Idle", true);
    building->addBuildingObject(tile(4, 1), obj);

    // First sight: only the add. Computer seats are tracked, never sent anything.
    obj->notifySeatsWithVision({seat(2), seat(3)}, EntityNotificationReason::gameMap);
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, player(2));
    EXPECT_EQ(sent[0].type, ServerNotificationType::addEntity);
    EXPECT_EQ(obj->getSeatsAlreadyNotified(), (std::vector<Seat*>{seat(2)}));

    // Losing sight sends nothing; seeing again replaces the stale copy.
    obj->notifySeatsWithVision({seat(3)}, EntityNotificationReason::gameMap);
    EXPECT_TRUE(mServer.flush().empty());
    obj->notifySeatsWithVision({seat(2), seat(3)}, EntityNotificationReason::gameMap);
    sent = mServer.flush();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, ServerNotificationType::removeEntity);
    EXPECT_EQ(sent[1].type, ServerNotificationType::addEntity);

    // The building loses its tile; seat 2 remembers the tile, then loses sight of it.
    data->mSeatsKnowing = {seat(2)};
    building->removeCoveredTile(tile(4, 1));
    obj->notifySeatsWithVision({seat(3)}, EntityNotificationReason::gameMap);
    building->doUpkeep();
    EXPECT_FALSE(building->getIsQueuedForDeletion()); // a human seat still knows it
    // Clears seat 2 from the tile's list, the first of two things that hold the building back. The
    // second is the object, which seat 2 still has on its side.
    building->notifySeatKnowledge(tile(4, 1), seat(2));
    EXPECT_TRUE(data->mSeatsKnowing.empty());

    building->doUpkeep(); // the object waits: seat 2 was told and does not see it
    EXPECT_FALSE(obj->getIsPresent());
    EXPECT_FALSE(building->getIsQueuedForDeletion());
    EXPECT_TRUE(mServer.flush().empty());

    // Seat 2 sees the place again: it is told the object is gone; then the building goes.
    obj->notifySeatsWithVision({seat(2)}, EntityNotificationReason::gameMap);
    sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, player(2));
    EXPECT_EQ(sent[0].type, ServerNotificationType::removeEntity);
    EXPECT_TRUE(obj->getSeatsAlreadyNotified().empty());
    building->doUpkeep();
    EXPECT_TRUE(building->getIsQueuedForDeletion());
    // This needs the building alive, so it comes before the queue is processed.
    building->removeAllBuildingObjects();
    EXPECT_TRUE(mServer.flush().empty()); // nobody left to tell
    mMap.processDeletionQueue();
}

TEST_F(ServerMapTest, TrapEntityIsShownOnlyToSeatsThatKnowTheTrap)
{
    TestTrap trap(&mMap);
    trap.setName("Spike_2");
    trap.setSeat(seat(1));
    TrapEntity* entity = new TrapEntity(&mMap, trap, "Spikes", tile(3, 3), 0.0f, false, 1.0f);
    EXPECT_EQ(entity->getName(), "RenderedMovableEntity_Spike_2_[3,3]_1");
    trap.addBuildingObject(tile(3, 3), entity);

    entity->notifySeatsWithVision({seat(1), seat(2)}, EntityNotificationReason::gameMap);
    // Seat 1 owns the trap, yet it is sent nothing either: the list of seats knowing the trap
    // decides, not ownership.
    EXPECT_TRUE(mServer.flush().empty());
    EXPECT_FALSE(entity->isVisibleToSeat(seat(2)));

    entity->addSeatKnowingTrap(seat(2));
    // Adding the same seat twice leaves a single entry.
    entity->addSeatKnowingTrap(seat(2));
    EXPECT_EQ(entity->getSeatsKnowingTrap().size(), 1u);
    // Vision has to be reported again for the add to go out; the flush below shows it reaching
    // seat 2 alone.
    entity->notifySeatsWithVision({seat(1), seat(2)}, EntityNotificationReason::gameMap);
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].player, player(2));
    EXPECT_EQ(sent[0].type, ServerNotificationType::addEntity);
    EXPECT_EQ(readField<uint32_t>(sent[0].fields), 1u);
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 14); // trap entity
    EXPECT_EQ(readField<int32_t>(sent[0].fields), 0);  // of the plain kind

    trap.removeAllBuildingObjects();
    mServer.flush();
    mMap.processDeletionQueue();
}

TEST_F(ServerMapTest, DoorFollowsItsTrapAndItsOwnerMaySlapIt)
{
    TestTrap* trap = new TestTrap(&mMap);
    trap->setName("Door_1");
    trap->setSeat(seat(1));
    DoorEntity* door = new DoorEntity(&mMap, *trap, "WoodenDoor", tile(2, 4), 90.0f, false, 1.0f, "Open", false);
    trap->addBuildingObject(tile(2, 4), door);
    EXPECT_EQ(door->getSeat(), seat(1));
    EXPECT_EQ(door->getPrevAnimationState(), "Open");
    EXPECT_EQ(door->getTrap(), trap);
    // The door has registered itself with the trap, which is how it learns of the trap's death
    // below.
    ASSERT_EQ(trap->getGameEntityListeners().size(), 1u);

    EXPECT_TRUE(door->canSlap(seat(1)));
    EXPECT_FALSE(door->canSlap(seat(2)));

    // Picked up or dropped never happens to a trap: logged, still listening.
    mLog.clear();
    door->notifyPickedUp(trap);
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{door->getName() + ", entity=Door_1"}));

    // The trap dies: the door stops listening, and a slap only logs.
    trap->fireEntityDead();
    EXPECT_EQ(door->getTrap(), nullptr);
    EXPECT_TRUE(trap->getGameEntityListeners().empty());
    mLog.clear();
    door->slap();
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"name=" + door->getName()}));

    trap->removeAllBuildingObjects();
    mServer.flush();
    mMap.processDeletionQueue();
    // No upkeep ran here to queue the trap, so the test deletes it, after its door has gone.
    delete trap;
}

TEST_F(ServerMapTest, InTheEditorDestroyedTilesAreLeftOut)
{
    mServer.setEditor(true);
    ASSERT_TRUE(mMap.isInEditorMode());
    TestBuilding building(&mMap);
    building.setName("Room_2");
    building.setSeat(seat(1));
    building.coverTile(tile(0, 0), 10.0);
    building.coverTile(tile(1, 0), 10.0);
    building.coverTile(tile(4, 4), 10.0);
    // The removal also clears this tile's pointer to the building, so the cleanup at the end
    // resets just the other two.
    building.removeCoveredTile(tile(4, 4));

    std::ostringstream out;
    building.exportToStream(out);
    EXPECT_EQ(out.str(), "Room_2\t1\t2\n0\t0\t10\n1\t0\t10\n");
    // With (4, 4) left out, x runs from 0 to 1 and its half rounds down to 0. Outside the editor
    // the same building spans 0 to 4 both ways, giving (2, 2).
    EXPECT_EQ(building.getCentralTile(), tile(0, 0));

    mServer.setEditor(false);
    std::ostringstream all;
    building.exportToStream(all);
    EXPECT_EQ(all.str(), "Room_2\t1\t3\n0\t0\t10\n1\t0\t10\n4\t4\t0\n");
    EXPECT_EQ(building.getCentralTile(), tile(2, 2));
    building.clearCoveredTiles();
    tile(0, 0)->setCoveringBuilding(nullptr);
    tile(1, 0)->setCoveringBuilding(nullptr);
}

TEST_F(ServerMapTest, InTheEditorEverySeatSeesTrapEntitiesAndMaySlapDoors)
{
    mServer.setEditor(true);
    TestTrap trap(&mMap);
    trap.setName("Door_4");
    trap.setSeat(seat(1));
    DoorEntity* door = new DoorEntity(&mMap, trap, "WoodenDoor", tile(1, 3), 0.0f, false, 1.0f, "Open", false);
    trap.addBuildingObject(tile(1, 3), door);
    // No seat was added as knowing this trap; editor mode alone makes the door visible, and lets a
    // seat that does not own it slap it.
    EXPECT_TRUE(door->isVisibleToSeat(seat(2)));
    EXPECT_TRUE(door->canSlap(seat(2)));

    door->notifySeatsWithVision({seat(1), seat(2)}, EntityNotificationReason::gameMap);
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    // Both players get a message, where outside the editor neither would before their seat knew
    // the trap.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[1].player, player(2));

    trap.removeAllBuildingObjects();
    mServer.flush();
    mMap.processDeletionQueue();
}

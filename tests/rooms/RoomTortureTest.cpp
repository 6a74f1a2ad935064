// The torture room: devices and chimneys, which dropped creatures it takes, the session
// steps (walk to the device, burning and resting sessions, conversion), the damage to the
// first creature in session, devices that vanish, merging and the captives line.

#include "RoomCaptureTestWorld.h"

#include "creatureaction/CreatureAction.h"
#include "entities/BuildingObject.h"
#include "rooms/RoomTorture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace roomcapture;

namespace
{
// Runs a torture room through small worlds drawn as text rows, one hook call at a time. A dropped
// creature first claims a free device, which makes it a captive; its session starts only when
// useRoom finds it standing on that device. doUpkeep then hurts the first creature in session, and
// further useRoom calls alternate the sessions or convert the creature. Clearing a captive's
// actions ends its claim, which the tests use to free a device or to detach a captive before a
// reload.
const std::vector<std::string> FLOOR7 = {".......", ".......", ".......", ".......", ".......", ".......", "......."};
const std::vector<std::string> WALLED = {"WWWWW", "W...W", "W...W", "W...W", "WWWWW"};
// Equal minimum and maximum fix the session length at 4, so the cooldown can be checked exactly,
// and a rally share of 0.0 rules out conversion.
const char* const TORTURE_PARAMETERS = "TortureCostPerTile 300\nTortureDamagePerTurn 2.0\nTortureRallyPercent 0.0\n"
                                       "TortureSessionLengthMin 4\nTortureSessionLengthMax 4";

class RoomTortureTest : public ::testing::Test
{
protected:
    //! A creature of the seat dropped on the tile (x, y) of the room.
    static Creature* drop(CaptureWorld& world, RoomTorture& room, Seat* seat, int32_t x, int32_t y)
    {
        Creature* creature = world.addCreature("Knight", seat, x, y);
        // The room may refuse the creature without any sign here; callers find out from its prison
        // seat or from the device's claim.
        room.creatureDropped(creature);
        return creature;
    }

    static const TortureSpot& spotAt(CaptureWorld& world, const RoomTorture& room, int32_t x, int32_t y)
    {
        // at() throws when the tile has no device, so a wrong position fails the test. The
        // reference points into the room's own table, so look it up afresh after a layout update,
        // which may remove the device.
        return room.getTortureSpots().at(world.tile(x, y));
    }

    QueueingServer mServer;
};
} // namespace

TEST_F(RoomTortureTest, OneDeviceTakesOneEnemyOrOwnCreatureButNoAlly)
{
    CaptureWorld world(WALLED, TORTURE_PARAMETERS, {1, 2, 1});
    RoomTorture* room = world.buildRoom<RoomTorture>(world.seat(1), 1, 1, 3, 3);
    EXPECT_EQ("TortureGround", room->getMeshName());
    ASSERT_EQ(1u, room->getTortureSpots().size());
    EXPECT_EQ("TortureObject", room->getBuildingObjectFromTile(world.tile(2, 2))->getMeshName());
    // The four side tiles around the device, each with the angle expected for its side.
    const struct
    {
        int32_t x;
        int32_t y;
        float rotation;
    } chimneys[] = {{2, 3, 0.0f}, {2, 1, 180.0f}, {1, 2, 90.0f}, {3, 2, 270.0f}};
    for (const auto& c : chimneys)
    {
        BuildingObject* chimney = room->getBuildingObjectFromTile(world.tile(c.x, c.y));
        ASSERT_NE(nullptr, chimney);
        EXPECT_EQ("Chimney", chimney->getMeshName());
        EXPECT_FLOAT_EQ(c.rotation, chimney->getRotationAngle());
    }

    // The only device is still free, so the refusal is due to the alliance and not to lack of
    // space.
    Creature* ally = drop(world, *room, world.seat(3), 1, 1);
    EXPECT_EQ(nullptr, ally->getSeatPrison());
    EXPECT_EQ(nullptr, ally->peekAction());

    // Dropped at (1, 3), away from the device: the claim on (2, 2) is made at once, but the
    // session is not yet running.
    Creature* enemy = drop(world, *room, world.seat(2), 1, 3);
    EXPECT_EQ(world.seat(1), enemy->getSeatPrison());
    EXPECT_EQ(enemy, spotAt(world, *room, 2, 2).mCreature);
    EXPECT_FALSE(spotAt(world, *room, 2, 2).mInSession);
    EXPECT_TRUE(room->holdsCaptive(enemy));
    EXPECT_FALSE(room->canAcceptCreature(enemy));
    EXPECT_FALSE(room->yieldsToNeeds(enemy, true));
    EXPECT_FALSE(room->yieldsToBadMood(enemy, true));

    // The owner's creatures are accepted while a device is free, as the next test shows, so this
    // refusal means the room is full.
    Creature* own = drop(world, *room, world.seat(1), 3, 3);
    EXPECT_EQ(nullptr, own->getSeatPrison());
    EXPECT_EQ(nullptr, own->peekAction());
}

TEST_F(RoomTortureTest, CaptiveWalksToItsDeviceThenBurningAndRestingSessionsAlternate)
{
    CaptureWorld world(FLOOR7, TORTURE_PARAMETERS);
    RoomTorture* room = world.buildRoom<RoomTorture>(world.seat(1), 1, 1, 3, 3);
    Creature* own = drop(world, *room, world.seat(1), 1, 1);
    ASSERT_EQ(world.seat(1), own->getSeatPrison());

    // Off its device: sent there, not in session, no damage.
    EXPECT_FALSE(room->useRoom(own, true));
    EXPECT_FALSE(spotAt(world, *room, 2, 2).mInSession);
    // Taken before the first upkeep, and compared again at the end to show that only the upkeep
    // during a session cost hit points.
    const double hp = own->getHpRaw();
    room->doUpkeep();
    EXPECT_DOUBLE_EQ(hp, own->getHpRaw());

    // Put on the device by hand instead of walking there, so the next call can start the session
    // at once.
    own->setPosition(Ogre::Vector3(2.0f, 2.0f, 0.0f));
    EXPECT_FALSE(room->useRoom(own, true));
    EXPECT_TRUE(spotAt(world, *room, 2, 2).mInSession);
    EXPECT_EQ(4, own->getJobCooldown());
    EXPECT_EQ("Flee", own->getPrevAnimationState());
    BuildingObject* device = room->getBuildingObjectFromTile(world.tile(2, 2));
    ASSERT_EQ(1u, device->getEntityParticleEffects().size());
    EXPECT_EQ("Flame", device->getEntityParticleEffects().front()->mScript);
    EXPECT_EQ(2, device->getEntityParticleEffects().front()->mNbTurns);

    // Called again without waiting for the cooldown of 4. Each call moves on to the next session,
    // so the animation goes from Flee to Idle and back.
    room->useRoom(own, true);
    EXPECT_EQ("Idle", own->getPrevAnimationState());
    room->useRoom(own, true);
    EXPECT_EQ("Flee", own->getPrevAnimationState());

    // The creature in session loses the configured damage each turn; the own seat's creature
    // is never converted.
    room->doUpkeep();
    // Two upkeeps have run by now, but the first came before any session, so the loss is 2.0 and
    // not 4.0.
    EXPECT_DOUBLE_EQ(hp - 2.0, own->getHpRaw());
    EXPECT_EQ(world.seat(1), own->getSeat());
}

TEST_F(RoomTortureTest, OnlyTheFirstCreatureInSessionSuffers)
{
    CaptureWorld world(FLOOR7, TORTURE_PARAMETERS);
    RoomTorture* room = world.buildRoom<RoomTorture>(world.seat(1), 1, 1, 3, 5);
    ASSERT_EQ(2u, room->getTortureSpots().size());
    Creature* first = drop(world, *room, world.seat(2), 2, 2);
    Creature* second = drop(world, *room, world.seat(2), 2, 4);
    ASSERT_EQ(first, spotAt(world, *room, 2, 2).mCreature);
    ASSERT_EQ(second, spotAt(world, *room, 2, 4).mCreature);
    // The second creature's session is started first on purpose: the damage still goes to the one
    // at (2, 2), so the order of the devices decides and not the order of starting.
    room->useRoom(second, true);
    room->useRoom(first, true);

    room->doUpkeep();
    // Both start at 50 hit points; one turn at 2.0 leaves 48 for the first and the second
    // untouched.
    EXPECT_DOUBLE_EQ(48.0, first->getHpRaw());
    EXPECT_DOUBLE_EQ(50.0, second->getHpRaw());
}

TEST_F(RoomTortureTest, EnemyChangesSidesWhenTheRallyRollSucceeds)
{
    // A share of 1.0 makes the roll succeed every time, so the outcome does not depend on chance.
    CaptureWorld world(FLOOR7, "TortureRallyPercent 1.0\nTortureSessionLengthMin 4\nTortureSessionLengthMax 4");
    Player* owner = world.addPlayer(world.seat(1), true);
    RoomTorture* room = world.buildRoom<RoomTorture>(world.seat(1), 1, 1, 3, 3);
    // Dropped right on the device, so the first useRoom call already reaches the roll instead of
    // sending the creature there.
    Creature* enemy = drop(world, *room, world.seat(2), 2, 2);
    mServer.clearNotificationQueue();

    EXPECT_FALSE(room->useRoom(enemy, true));
    EXPECT_EQ(world.seat(1), enemy->getSeat());
    EXPECT_EQ(nullptr, enemy->getSeatPrison());
    // Conversion also gives up the claim, leaving the device free for another captive.
    EXPECT_EQ(nullptr, spotAt(world, *room, 2, 2).mCreature);
    EXPECT_NE(4, enemy->getJobCooldown()); // converted before any session length is set
    const auto chats = world.chatsFor(owner);
    ASSERT_EQ(1u, chats.size());
    EXPECT_EQ("Your tormentors have convinced another creature how sweet it is to live under your rule",
        chats.front().first);
    EXPECT_EQ(2, chats.front().second);
}

TEST_F(RoomTortureTest, VanishingDeviceHandsItsCaptiveToAFreeOneOrLetsItGo)
{
    CaptureWorld world(FLOOR7, TORTURE_PARAMETERS);
    RoomTorture* room = world.buildRoom<RoomTorture>(world.seat(1), 1, 1, 3, 5);
    Creature* captive = drop(world, *room, world.seat(2), 2, 4);
    // The first free device in tile order is (2, 2); move the captive's claim to (2, 4).
    ASSERT_EQ(captive, spotAt(world, *room, 2, 2).mCreature);
    Creature* second = drop(world, *room, world.seat(2), 2, 4);
    ASSERT_EQ(second, spotAt(world, *room, 2, 4).mCreature);
    // Frees (2, 2) while the other creature keeps (2, 4), so there is one free device to move to
    // when (2, 4) vanishes.
    captive->clearActionQueue();
    ASSERT_EQ(nullptr, spotAt(world, *room, 2, 2).mCreature);

    // Losing (1, 5) removes the device at (2, 4): its captive moves to the free (2, 2).
    ASSERT_TRUE(room->removeCoveredTile(world.tile(1, 5)));
    // The device table follows the covered tiles only through this call, which is also where the
    // captive of the lost device is rehoused.
    room->updateLayout();
    ASSERT_EQ(1u, room->getTortureSpots().size());
    EXPECT_EQ(second, spotAt(world, *room, 2, 2).mCreature);
    EXPECT_EQ(world.seat(1), second->getSeatPrison());

    // Losing (3, 3) removes the last device: nowhere to go, the captive is let go.
    ASSERT_TRUE(room->removeCoveredTile(world.tile(3, 3)));
    room->updateLayout();
    EXPECT_TRUE(room->getTortureSpots().empty());
    EXPECT_EQ(nullptr, second->getSeatPrison());
    // Moving a captive and letting it go are both normal outcomes, so neither may leave a critical
    // line that names a creature.
    for (const std::string& line : world.log().messages(LogLevel::critical))
        EXPECT_EQ(std::string::npos, line.find(", creature=")) << line;
}

TEST_F(RoomTortureTest, CaptivesLineIsWrittenAndBoundAfterLoading)
{
    CaptureWorld world(FLOOR7, TORTURE_PARAMETERS);
    RoomTorture* room = world.buildRoom<RoomTorture>(world.seat(1), 1, 1, 3, 3);
    Creature* captive = drop(world, *room, world.seat(2), 2, 2);
    std::ostringstream os;
    room->exportToStream(os);
    const std::string text = os.str();
    // Everything up to the captives line, which is the last one.
    const std::string common = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    // The count 1 and the name, with the leading newline showing that they form a line of their
    // own.
    const std::string line = "\n1\t" + captive->getName() + "\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(line, text.substr(text.size() - line.size()));

    // Releases the captive from the old room first, so that its prison seat afterwards proves the
    // binding done by the loaded one.
    captive->clearActionQueue();
    room->removeFromGameMap();
    RoomTorture* loaded = new RoomTorture(&world.map());
    std::istringstream is(text);
    ASSERT_TRUE(loaded->importFromStream(is));
    loaded->addToGameMap();
    loaded->updateLayout();
    loaded->restoreSeatsVision();
    EXPECT_EQ(world.seat(1), captive->getSeatPrison());
    // A 3 x 3 room has a single device, so the first entry is the one the captive must hold.
    EXPECT_EQ(captive, loaded->getTortureSpots().begin()->second.mCreature);
    room->queueForDeletion();
}

TEST_F(RoomTortureTest, MergingLetsTheAbsorbedCaptivesGoAndLogsItsDevices)
{
    CaptureWorld world(FLOOR7, TORTURE_PARAMETERS);
    // Two 3 x 3 rooms side by side, x from 0 to 2 and from 3 to 5, each with one device.
    RoomTorture* first = world.buildRoom<RoomTorture>(world.seat(1), 0, 0, 2, 2);
    RoomTorture* second = world.buildRoom<RoomTorture>(world.seat(1), 3, 0, 5, 2);
    Creature* captive = drop(world, *first, world.seat(2), 1, 1);
    ASSERT_EQ(world.seat(1), captive->getSeatPrison());

    // The absorbed room still has its device and captive at this point, which is why the merge
    // logs both room names and releases the captive instead of passing it on.
    second->absorbRoom(first);
    EXPECT_TRUE(world.loggedCritical("room=" + second->getName() + ", roomAbs=" + first->getName()));
    EXPECT_EQ(nullptr, captive->getSeatPrison());
    // Still its own device only: the absorbed one is not taken over by the merge.
    EXPECT_EQ(1u, second->getTortureSpots().size());
    // The price comes from TORTURE_PARAMETERS, read through the room manager by kind.
    EXPECT_EQ(300, RoomManager::costPerTile(RoomType::torture));
}

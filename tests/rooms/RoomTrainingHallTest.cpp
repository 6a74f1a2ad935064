/*
 * Builds halls on the fixture's claimed ground, sends creatures in through their use-room action
 * and checks which dummies they get and what a hit gives them. A dummy is held from the moment the
 * action is pushed until the action queue is cleared, and the tests read both sides of that:
 * getCreaturesDummies for the taken ones and getUnusedDummies for the free ones. Hits are made by
 * calling useRoom directly, so the numbers follow from the room parameters that the fixture
 * writes.
 */
#include "RoomUseFixture.h"

#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/BuildingObject.h"
#include "rooms/RoomTrainingHall.h"

using roomtest::RoomUseTest;

namespace
{
class RoomTrainingHallTest : public RoomUseTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because addClass registers the definitions with the
        // map that it creates.
        RoomUseTest::SetUp();
        mFighter = addClass("Knight", "TrainingHall 5 2.0");
        mScholar = addClass("Wizard", "Library 5 1.0");
    }

    //! A creature training in the hall through its use-room action, at (x, y).
    Creature* trainee(RoomTrainingHall& hall, const CreatureDefinition* def, float x, float y)
    {
        Creature* creature = addCreature(def, seat(1), x, y);
        // Pushing the action makes the hall hand out a dummy. The creature is returned even when
        // the hall refuses it, so a caller has to check getCreaturesDummies.
        creature->pushAction(std::make_unique<CreatureActionUseRoom>(*creature, hall, false));
        return creature;
    }

    const CreatureDefinition* mFighter = nullptr;
    const CreatureDefinition* mScholar = nullptr;
};
}

TEST_F(RoomTrainingHallTest, DummiesOnCentralSpotsAndRacksOnWalls)
{
    // Both walls stand before the hall is built, because buildRoom lays the room out at once. The
    // three active spots are then the central one and the two wall ones.
    makeClaimedWall(2, 0, seat(1)); // toward -y of the central spot (2, 2)
    makeClaimedWall(4, 2, seat(1)); // toward +x
    RoomTrainingHall* hall = buildRoom<RoomTrainingHall>(rect(1, 1, 3, 3));
    ASSERT_EQ(3, hall->getNumActiveSpots());
    EXPECT_EQ(std::vector<Tile*>{tile(2, 2)}, hall->getUnusedDummies());

    BuildingObject* dummy = hall->getBuildingObjectFromTile(tile(2, 2));
    ASSERT_NE(nullptr, dummy);
    EXPECT_EQ(0u, dummy->getMeshName().find("TrainingDummy"));
    // Objects stand 0.3 off their tile's centre: the dummy at 2 + 0.3, the racks 0.3 towards their
    // wall, which gives 1 - 0.3 = 0.7 and 3 + 0.3 = 3.3.
    EXPECT_FLOAT_EQ(2.3f, dummy->getPosition().y);
    BuildingObject* south = hall->getBuildingObjectFromTile(tile(2, 1));
    ASSERT_NE(nullptr, south);
    EXPECT_EQ(0u, south->getMeshName().find("WeaponShield"));
    EXPECT_FLOAT_EQ(0.7f, south->getPosition().y);
    BuildingObject* east = hall->getBuildingObjectFromTile(tile(3, 2));
    ASSERT_NE(nullptr, east);
    EXPECT_FLOAT_EQ(3.3f, east->getPosition().x);
}

TEST_F(RoomTrainingHallTest, AdmitsCreaturesBelowTheMaximumLevelWhileADummyIsFree)
{
    RoomTrainingHall* hall = buildRoom<RoomTrainingHall>(rect(1, 1, 3, 3));
    Creature* veteran = addCreature(mFighter, seat(1), 2.0f, 1.7f);
    // The fixture sets the maximum training level to 5, and a creature must be strictly below it:
    // 5 is refused, 4 is let in.
    veteran->setLevel(5);
    EXPECT_FALSE(hall->canAcceptCreature(veteran));
    veteran->setLevel(4);
    EXPECT_TRUE(hall->canAcceptCreature(veteran));

    // A 3 x 3 hall has a single dummy, so this trainee uses it up. The veteran is still at level
    // 4, which leaves the missing dummy as the only new reason for the refusal.
    Creature* first = trainee(*hall, mFighter, 2.0f, 1.7f);
    EXPECT_EQ(tile(2, 2), hall->getCreaturesDummies().at(first));
    EXPECT_FALSE(hall->canAcceptCreature(veteran)); // no dummy left

    // Reaching the maximum while training changes nothing.
    first->setLevel(5);
    EXPECT_FALSE(hall->useRoom(first, false));
    EXPECT_EQ(1u, hall->getCreaturesDummies().size());
    // Ending the action is what gives the dummy back to the unused list.
    first->clearActionQueue();
    EXPECT_EQ(std::vector<Tile*>{tile(2, 2)}, hall->getUnusedDummies());
}

TEST_F(RoomTrainingHallTest, EachHitGivesExperienceRaisedByWallSpots)
{
    RoomTrainingHall* plain = buildRoom<RoomTrainingHall>(rect(1, 1, 3, 3));
    Creature* knight = trainee(*plain, mFighter, 2.0f, 1.7f);
    // One hit costs 3 wakefulness, so 10 becomes 7. The minimum and maximum cooldown are both 2,
    // which keeps the expected value fixed whatever the random draw.
    knight->setWakefulness(10.0);
    EXPECT_FALSE(plain->useRoom(knight, false));
    EXPECT_DOUBLE_EQ(8.0, knight->getExp()); // 4 x efficiency 2, no wall spot
    EXPECT_DOUBLE_EQ(7.0, knight->getWakefulness());
    EXPECT_EQ(2, knight->getJobCooldown());

    makeClaimedWall(6, 0, seat(1));
    makeClaimedWall(8, 2, seat(1));
    RoomTrainingHall* walled = buildRoom<RoomTrainingHall>(rect(5, 1, 7, 3));
    ASSERT_EQ(3, walled->getNumActiveSpots());
    Creature* other = trainee(*walled, mFighter, 6.0f, 1.7f);
    EXPECT_FALSE(walled->useRoom(other, false));
    // Each of the two wall spots adds 0.5 to the factor: 8 x (1 + 0.5 x 2) = 16.
    EXPECT_DOUBLE_EQ(8.0 * (1.0 + 0.5 * 2), other->getExp());

    // A class without a training-hall affinity gains nothing and the hit is logged.
    Creature* wizard = trainee(*plain, mScholar, 2.0f, 1.7f); // refused: the only dummy is taken
    // The knight has to leave before a new wizard can get the dummy. The refused wizard is cleared
    // too and replaced by a fresh creature.
    knight->clearActionQueue();
    wizard->clearActionQueue();
    wizard = trainee(*plain, mScholar, 2.0f, 1.7f);
    // Drops earlier lines, so that the count below covers this one hit.
    mLog.clear();
    EXPECT_FALSE(plain->useRoom(wizard, false));
    EXPECT_DOUBLE_EQ(0.0, wizard->getExp());
    EXPECT_EQ(2, wizard->getJobCooldown());
    EXPECT_EQ(1u, criticalCount("name=" + plain->getName() + ", creature=" + wizard->getName()
        + ", creatureRoomAffinityType=0"));
}

TEST_F(RoomTrainingHallTest, RedealGivesEveryTraineeADummyAgain)
{
    RoomTrainingHall* hall = buildRoom<RoomTrainingHall>(rect(1, 1, 5, 3)); // dummies (2, 2), (4, 2)
    ASSERT_EQ(2u, hall->getUnusedDummies().size());
    Creature* a = trainee(*hall, mFighter, 2.0f, 1.7f);
    Creature* b = trainee(*hall, mFighter, 4.0f, 1.7f);
    ASSERT_EQ(2u, hall->getCreaturesDummies().size());

    hall->assignDummies();
    EXPECT_EQ(0, hall->getNbTurnsSinceAssign());
    ASSERT_EQ(2u, hall->getCreaturesDummies().size());
    // Which trainee gets which dummy is left open; they only must not share one.
    EXPECT_NE(hall->getCreaturesDummies().at(a), hall->getCreaturesDummies().at(b));
    EXPECT_TRUE(hall->getUnusedDummies().empty());

    // The upkeep counts only while somebody trains and re-deals after 51 to 151 turns.
    int32_t turns = 0;
    // The counter is already 0 after the re-deal above, so the body must run once before the
    // condition is tested. The limit of 200 ends the loop if no re-deal happens.
    do
    {
        hall->doUpkeep();
        ++turns;
    } while (hall->getNbTurnsSinceAssign() != 0 && turns < 200);
    EXPECT_GE(turns, 51);
    EXPECT_LE(turns, 151);
    EXPECT_EQ(2u, hall->getCreaturesDummies().size());
}

TEST_F(RoomTrainingHallTest, LostDummySendsItsTraineeAway)
{
    RoomTrainingHall* hall = buildRoom<RoomTrainingHall>(rect(1, 1, 3, 3));
    Creature* knight = trainee(*hall, mFighter, 2.0f, 1.7f);
    ASSERT_EQ(1u, hall->numCreaturesUsingRoom());
    mLog.clear();
    // Without the corner (3, 3) the block around (2, 2) is incomplete and the central spot is
    // lost. The trainee is sent away by the layout update that follows.
    hall->removeCoveredTile(tile(3, 3));
    hall->updateLayout();
    EXPECT_TRUE(knight->getActions().empty());
    EXPECT_EQ(0u, hall->numCreaturesUsingRoom());
    EXPECT_TRUE(hall->getCreaturesDummies().empty());
    EXPECT_TRUE(hall->getUnusedDummies().empty());
    EXPECT_TRUE(mLog.critical().empty());
}

TEST_F(RoomTrainingHallTest, AbsorbingAHallTakesItsFreeDummies)
{
    RoomTrainingHall* hall = buildRoom<RoomTrainingHall>(rect(1, 1, 3, 3));
    RoomTrainingHall* other = buildRoom<RoomTrainingHall>(rect(5, 1, 7, 3));
    Creature* knight = trainee(*other, mFighter, 6.0f, 1.7f);
    hall->absorbRoom(other);
    EXPECT_TRUE(knight->getActions().size() <= 1u); // released: a forced job search at most
    EXPECT_EQ(0u, other->numCreaturesUsingRoom());
    // The comparison depends on order: the hall's own dummy comes first, then the absorbed one,
    // which is free because its trainee was released.
    EXPECT_EQ((std::vector<Tile*>{tile(2, 2), tile(6, 2)}), hall->getUnusedDummies());
    EXPECT_TRUE(other->getUnusedDummies().empty());
}

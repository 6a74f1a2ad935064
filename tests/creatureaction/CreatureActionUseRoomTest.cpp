/*
 * Steps a creature through its room-use action against a StubRoom whose answers the tests set,
 * checking when the room gets used, when the creature leaves it and which action takes over. The
 * fixture builds a new world for each test and leaves one unforced use action on the creature's
 * stack, with the creature already counted as a user of the room. The tests then change the
 * creature's state or the room's flags and run single steps, so the use count carries over from
 * one step to the next.
 */
#include "JobTestWorld.h"

#include "creatureaction/CreatureActionGetFee.h"
#include "creatureaction/CreatureActionSearchJob.h"
#include "creatureaction/CreatureActionUseRoom.h"
#include "creaturemood/CreatureMood.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

namespace
{
class CreatureActionUseRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::setSeed(3);
        mWorld = std::make_unique<JobTestWorld>(std::vector<std::string>{"......", "......", "......"});
        ASSERT_TRUE(mWorld->actionStackWorks()) << "the creatures\' action stack must hold what is pushed on it";
        mClass = mWorld->addClass("Trainee", "TrainingHall 5 1.0");
        // Both corners are included, so the room covers x and y from 0 to 2: the creature at (1,
        // 1) stands inside, and columns 3 to 5 stay free for a second room.
        mRoom = mWorld->addRoom<StubRoom>(mWorld->seat(1), 0, 0, 2, 2, RoomType::trainingHall);
        mCreature = mWorld->addCreature(mClass, mWorld->seat(1), 1, 1);
        mCreature->pushAction(std::make_unique<CreatureActionUseRoom>(*mCreature, *mRoom, false));
    }

    // Owns the class, room and creature behind the raw pointers below, which are valid only while
    // it lives.
    std::unique_ptr<JobTestWorld> mWorld;
    CreatureDefinition* mClass = nullptr;
    StubRoom* mRoom = nullptr;
    Creature* mCreature = nullptr;
};

TEST_F(CreatureActionUseRoomTest, WorksAfterTheCooldownAndLeavesForABadMood)
{
    ASSERT_EQ(mRoom->numCreaturesUsingRoom(), 1u);
    // A waiting step only counts down, here from 2 to 1, and never reaches useRoom.
    mCreature->setJobCooldown(2);
    EXPECT_FALSE(JobTestWorld::step(*mCreature));
    EXPECT_EQ(mCreature->getJobCooldown(), 1);
    EXPECT_EQ(mRoom->mNbUses, 0);

    mCreature->setJobCooldown(0);
    mRoom->mUseResult = true;
    EXPECT_TRUE(JobTestWorld::step(*mCreature));
    EXPECT_EQ(mRoom->mNbUses, 1);

    // A room that does not yield to bad moods keeps even a furious creature.
    mCreature->setMoodLevel(CreatureMoodLevel::Furious);
    mRoom->mYieldsToBadMood = false;
    JobTestWorld::step(*mCreature);
    EXPECT_EQ(mRoom->mNbUses, 2);

    mRoom->mYieldsToBadMood = true;
    EXPECT_TRUE(JobTestWorld::step(*mCreature));
    EXPECT_TRUE(mCreature->getActions().empty());
    EXPECT_EQ(mRoom->numCreaturesUsingRoom(), 0u);
}

TEST_F(CreatureActionUseRoomTest, NeedsComeFirstUnlessSlappedOrTheRoomHoldsOn)
{
    // A fee is claimed only when the seat has gold.
    mCreature->setGoldFee(10);
    mWorld->seat(1)->mGold = 0;
    JobTestWorld::step(*mCreature);
    EXPECT_EQ(mRoom->mNbUses, 1);
    // Less gold than the fee of 10 is enough to send the creature claiming.
    mWorld->seat(1)->mGold = 5;
    EXPECT_TRUE(JobTestWorld::step(*mCreature));
    EXPECT_EQ(JobTestWorld::topType(*mCreature), CreatureActionType::getFee);
    // The use action is still underneath; without resetting the fee, the next step would go
    // claiming again.
    mCreature->popAction();
    mCreature->setGoldFee(0);

    mCreature->setHunger(90.0);
    mCreature->setNbSlapEffects(1);
    JobTestWorld::step(*mCreature);
    EXPECT_EQ(mRoom->mNbUses, 2);
    mCreature->setNbSlapEffects(0);
    mRoom->mYieldsToNeeds = false;
    JobTestWorld::step(*mCreature);
    EXPECT_EQ(mRoom->mNbUses, 3);

    // With neither slap nor room holding it, hunger now replaces the use action instead of
    // stacking on it, and the place in the room is given up.
    mRoom->mYieldsToNeeds = true;
    EXPECT_TRUE(JobTestWorld::step(*mCreature));
    EXPECT_EQ(JobTestWorld::topType(*mCreature), CreatureActionType::searchFood);
    EXPECT_EQ(mCreature->getActions().size(), 1u);
    EXPECT_EQ(mRoom->numCreaturesUsingRoom(), 0u);
}

TEST_F(CreatureActionUseRoomTest, ADeadRoomLetsItsUserGo)
{
    mRoom->fireEntityDead();
    EXPECT_EQ(mRoom->numCreaturesUsingRoom(), 0u);
    // The action forgets the room at once but stays on the stack until its next step removes it.
    auto* use = static_cast<CreatureActionUseRoom*>(mCreature->peekAction());
    EXPECT_EQ(use->getRoom(), nullptr);
    EXPECT_TRUE(JobTestWorld::step(*mCreature));
    EXPECT_TRUE(mCreature->getActions().empty());
}

TEST_F(CreatureActionUseRoomTest, ForcedJobSearchOnlyInOwnRoomsWhereTheClassWorks)
{
    // Drops the fixture's own use action, so the user counted at the end comes from the forced
    // search alone.
    mCreature->clearActionQueue();
    StubRoom* enemyRoom = mWorld->addRoom<StubRoom>(mWorld->seat(2), 3, 0, 5, 2, RoomType::trainingHall);
    (void)enemyRoom;

    Creature* inEnemyRoom = mWorld->addCreature(mClass, mWorld->seat(1), 4, 1);
    inEnemyRoom->pushAction(std::make_unique<CreatureActionSearchJob>(*inEnemyRoom, true));
    EXPECT_TRUE(JobTestWorld::step(*inEnemyRoom));
    EXPECT_TRUE(inEnemyRoom->getActions().empty());

    mCreature->pushAction(std::make_unique<CreatureActionSearchJob>(*mCreature, true));
    EXPECT_FALSE(JobTestWorld::step(*mCreature));
    ASSERT_EQ(JobTestWorld::topType(*mCreature), CreatureActionType::useRoom);
    EXPECT_TRUE(static_cast<CreatureActionUseRoom*>(mCreature->peekAction())->getForced());
    EXPECT_EQ(mRoom->numCreaturesUsingRoom(), 1u);
}
}

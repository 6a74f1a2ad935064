/*
 * Runs single creature behaviours against a creature on the fixture's map and looks at what they
 * leave on its action stack. processBehaviour returns true when the next behaviours may still run
 * and false when this one has settled the turn. The usual path is to place creatures, refresh what
 * the creature sees, set its mood or hit points, call the behaviour and read the type of the top
 * action. Behaviours that draw random numbers are repeated over a fixed range of seeds, so the
 * counts are the same in each run.
 */
#include "../entities/CreatureLifeFixture.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionType.h"
#include "creaturebehaviour/CreatureBehaviourAttackEnemy.h"
#include "creaturebehaviour/CreatureBehaviourEngageNaturalEnemy.h"
#include "creaturebehaviour/CreatureBehaviourFleeWhenWeak.h"
#include "creaturebehaviour/CreatureBehaviourLeaveDungeonWhenFurious.h"
#include "creaturemood/CreatureMood.h"

using namespace lifetest;

namespace
{
//! The type of the top action; walkToTile stands for an empty stack (never pushed here).
CreatureActionType topType(const Creature& creature)
{
    if (creature.getActions().empty())
        return CreatureActionType::walkToTile;
    return creature.getActions().back()->getType();
}
}

class CreatureBehaviourTest : public LifeTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, because makeClass and spawn work on what it
        // prepares.
        LifeTest::SetUp();
        mFighterClass = makeClass("Troll", CreatureJob::Fighter);
        mCreature = spawn(mFighterClass, 1, 4, 4);
    }

    CreatureDefinition* mFighterClass = nullptr;
    Creature* mCreature = nullptr;
};

TEST_F(CreatureBehaviourTest, AttackEnemyFightsWhatItSees)
{
    // These two assertions check what the test depends on. If the tiles or the orders do not work,
    // the test stops here with that reason instead of failing later in a misleading way.
    ASSERT_TRUE(tilesListCreatures()) << "the tiles must list the creatures on them";
    ASSERT_TRUE(ordersPushActions()) << "the creature\'s orders must push their actions";
    CreatureBehaviourAttackEnemy attack;
    // Refreshes the creature's view. It has to be repeated after each spawn that matters, as
    // below, or the behaviour would work from the old view.
    see(mCreature);
    EXPECT_TRUE(attack.processBehaviour(*mCreature));
    EXPECT_TRUE(mCreature->getActions().empty());

    // An enemy of seat 2, two tiles away from the creature at 4,4.
    spawn(mFighterClass, 2, 4, 6);
    see(mCreature);
    EXPECT_FALSE(attack.processBehaviour(*mCreature));
    ASSERT_EQ(1u, mCreature->getActions().size());
    EXPECT_EQ(CreatureActionType::fight, topType(*mCreature));
    // Already fighting: the later behaviours stop, nothing new is pushed.
    EXPECT_FALSE(attack.processBehaviour(*mCreature));
    EXPECT_EQ(1u, mCreature->getActions().size());
}

TEST_F(CreatureBehaviourTest, AngryCreatureSometimesFlees)
{
    ASSERT_TRUE(tilesListCreatures()) << "the tiles must list the creatures on them";
    ASSERT_TRUE(ordersPushActions()) << "the creature\'s orders must push their actions";
    CreatureBehaviourAttackEnemy attack;
    spawn(mFighterClass, 2, 4, 6);
    see(mCreature);
    mCreature->setMoodLevel(CreatureMoodLevel::Angry);
    int fights = 0;
    int flights = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        Random::setSeed(seed);
        // The stack must be emptied before each draw. A creature that is already fighting returns
        // false without pushing, so the first result would otherwise be counted 60 times.
        mCreature->clearActionQueue();
        EXPECT_FALSE(attack.processBehaviour(*mCreature));
        ASSERT_EQ(1u, mCreature->getActions().size());
        (topType(*mCreature) == CreatureActionType::fight ? fights : flights)++;
    }
    // Both results must turn up, with fighting the more frequent one. The exact split is left
    // open, so the test does not depend on one sequence of random numbers.
    EXPECT_GT(fights, flights);
    EXPECT_GT(flights, 0);
}

TEST_F(CreatureBehaviourTest, NaturalEnemiesOnlyWhenInABadMood)
{
    ASSERT_TRUE(ordersPushActions()) << "the creature\'s orders must push their actions";
    CreatureBehaviourEngageNaturalEnemy engage;
    engage.mEnemyClassNames = {"Goblin"};
    CreatureDefinition* goblinClass = makeClass("Goblin", CreatureJob::Fighter);
    // The goblin belongs to seat 1 like the creature itself: a natural enemy is an ally of a
    // disliked class, not an enemy of the seat.
    Creature* goblin = spawn(goblinClass, 1, 5, 4);
    // Fills the list of reachable allies directly, so no call to see is needed in this test.
    mCreature->claimReachableAllies() = {goblin};

    // With the mood it was spawned with, the creature must leave the goblin alone for each of the
    // 30 seeds, not just for a lucky one.
    for (uint32_t seed = 1; seed <= 30; ++seed)
    {
        Random::setSeed(seed);
        EXPECT_TRUE(engage.processBehaviour(*mCreature));
    }
    EXPECT_TRUE(mCreature->getActions().empty());

    mCreature->setMoodLevel(CreatureMoodLevel::Upset);
    int engaged = 0;
    // Stops at the first seed that starts a fight, so both stacks can be checked in the state that
    // one fight left them in. This is why engaged is exactly 1 afterwards.
    for (uint32_t seed = 1; seed <= 60 && engaged == 0; ++seed)
    {
        Random::setSeed(seed);
        if (!engage.processBehaviour(*mCreature))
            ++engaged;
    }
    ASSERT_EQ(1, engaged);
    ASSERT_FALSE(mCreature->getActions().empty());
    // The fight is mutual: the goblin gets its own fight action although only the other creature's
    // behaviour was run.
    ASSERT_FALSE(goblin->getActions().empty());
    EXPECT_EQ(CreatureActionType::fight, topType(*mCreature));
    EXPECT_EQ(CreatureActionType::fight, topType(*goblin));
}

TEST_F(CreatureBehaviourTest, WeakCreatureSleepsFirstThenMayFlee)
{
    ASSERT_TRUE(ordersPushActions()) << "the creature\'s orders must push their actions";
    CreatureBehaviourFleeWhenWeak flee;
    flee.mWeakCoef = 0.3;
    see(mCreature);
    // A level 1 creature has at most 10 hit points, so the limit is 0.3 x 10 = 3. 3.5 is above it,
    // while exactly 3.0 already counts as weak.
    mCreature->setHP(3.5);
    EXPECT_TRUE(flee.processBehaviour(*mCreature)) << "not weak";

    mCreature->setHP(3.0);
    // The first answer to weakness is to go to bed; this call also leaves the mark that sleep was
    // tried, which the draws below rely on.
    EXPECT_FALSE(flee.processBehaviour(*mCreature));
    ASSERT_FALSE(mCreature->getActions().empty());
    EXPECT_EQ(CreatureActionType::sleep, topType(*mCreature));
    // Already going to sleep.
    EXPECT_TRUE(flee.processBehaviour(*mCreature));

    // Sleep tried this turn but gone from the stack: flee on a draw below 20.
    mCreature->clearActionQueue();
    int flights = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        Random::setSeed(seed);
        if (!flee.processBehaviour(*mCreature))
        {
            ++flights;
            EXPECT_EQ(CreatureActionType::flee, topType(*mCreature));
            // Only a flight pushes an action, so only then is there something to clear. A flee
            // action left on the stack would make the next calls return true and hide later
            // flights.
            mCreature->clearActionQueue();
        }
    }
    EXPECT_GT(flights, 0);
    // Fleeing must stay the less frequent result: fewer than half of the 60 draws.
    EXPECT_LT(flights, 30);
}

TEST_F(CreatureBehaviourTest, WeakWorkerWithoutEnemiesDoesNothingAndEnemiesMakeTheWeakFlee)
{
    ASSERT_TRUE(tilesListCreatures()) << "the tiles must list the creatures on them";
    ASSERT_TRUE(ordersPushActions()) << "the creature\'s orders must push their actions";
    CreatureBehaviourFleeWhenWeak flee;
    flee.mWeakCoef = 0.5;
    Creature* worker = spawn(makeClass("Digger", CreatureJob::Worker), 1, 2, 2);
    see(worker);
    // 1 hit point is far below half of the maximum, so it is the worker's job and the lack of
    // enemies that keep it from acting, not its health.
    worker->setHP(1.0);
    EXPECT_TRUE(flee.processBehaviour(*worker));
    EXPECT_TRUE(worker->getActions().empty());

    spawn(mFighterClass, 2, 2, 4);
    see(worker);
    // With an enemy in view the worker flees at once: no seed is set and no earlier attempt to
    // sleep is needed.
    EXPECT_FALSE(flee.processBehaviour(*worker));
    EXPECT_EQ(CreatureActionType::flee, topType(*worker));
    EXPECT_TRUE(flee.processBehaviour(*worker)) << "already fleeing";
}

TEST_F(CreatureBehaviourTest, FuriousCreatureLeavesOnce)
{
    CreatureBehaviourLeaveDungeonWhenFurious leave;
    // Angry is one level short of Furious and must not be enough to leave.
    mCreature->setMoodLevel(CreatureMoodLevel::Angry);
    EXPECT_TRUE(leave.processBehaviour(*mCreature));

    mCreature->setMoodLevel(CreatureMoodLevel::Furious);
    EXPECT_FALSE(leave.processBehaviour(*mCreature));
    ASSERT_EQ(1u, mCreature->getActions().size());
    EXPECT_EQ(CreatureActionType::leaveDungeon, topType(*mCreature));
    // Dropping the messages of the first call leaves only those of the second one to search.
    mLog.clear();
    // A creature already on its way out still holds back the later behaviours, but neither pushes
    // a second action nor announces its departure again.
    EXPECT_FALSE(leave.processBehaviour(*mCreature));
    EXPECT_EQ(1u, mCreature->getActions().size());
    for (const LogCapture::Line& line : mLog.lines())
        EXPECT_EQ(std::string::npos, line.message.find("wants to leave its dungeon"));
}

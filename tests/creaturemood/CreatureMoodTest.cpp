/*
 * Checks what each mood modifier adds to a creature's mood points for a given state of that
 * creature. Each test fills in a modifier's fields, sets the state it looks at, such as hunger,
 * gold owed or hit points, and compares computeMoodModifier with a worked value. The company test
 * needs the map, since it depends on which creatures are in view. The last test goes through the
 * manager, which adds up the modifiers listed for the creature's class.
 */
#include "../entities/CreatureLifeFixture.h"

#include "creaturemood/CreatureMood.h"
#include "creaturemood/CreatureMoodCreature.h"
#include "creaturemood/CreatureMoodFee.h"
#include "creaturemood/CreatureMoodHpLoss.h"
#include "creaturemood/CreatureMoodHunger.h"
#include "creaturemood/CreatureMoodManager.h"
#include "creaturemood/CreatureMoodTurnsWithoutFight.h"
#include "creaturemood/CreatureMoodWakefulness.h"

using namespace lifetest;

class CreatureMoodTest : public LifeTest
{
protected:
    void SetUp() override
    {
        // The class and the creature below are built on the base fixture, so it has to be set up
        // before them.
        LifeTest::SetUp();
        mClass = makeClass("Troll", CreatureJob::Fighter);
        mCreature = spawn(mClass, 1, 4, 4);
    }

    CreatureDefinition* mClass = nullptr;
    Creature* mCreature = nullptr;
};

TEST_F(CreatureMoodTest, WakefulnessAndHunger)
{
    CreatureMoodWakefulness wakefulness;
    wakefulness.mStartWakefulness = 20;
    wakefulness.mMoodModifier = -10;
    // Each whole point below the start counts once: 19.5 is taken as 19, one below 20, which gives
    // -10, and 0 gives 20 x -10 = -200. At or above the start there is no effect.
    const std::pair<double, int32_t> wakeCases[] = {{20.9, 0}, {19.5, -10}, {0.0, -200}, {100.0, 0}};
    for (const auto& c : wakeCases)
    {
        mCreature->setWakefulness(c.first);
        EXPECT_EQ(c.second, wakefulness.computeMoodModifier(*mCreature)) << c.first;
    }

    CreatureMoodHunger hunger;
    hunger.mStartHunger = 70;
    hunger.mMoodModifier = -5;
    // Hunger counts upwards from its start: 75 - 70 = 5, times -5 = -25. Reaching the start
    // exactly adds nothing.
    const std::pair<double, int32_t> hungerCases[] = {{69.9, 0}, {70.0, 0}, {75.0, -25}};
    for (const auto& c : hungerCases)
    {
        mCreature->setHunger(c.first);
        EXPECT_EQ(c.second, hunger.computeMoodModifier(*mCreature)) << c.first;
    }
}

TEST_F(CreatureMoodTest, FeeRoundsHundredsOfGoldOwedAboveTheClassFee)
{
    // The test class's fee is 100 at every level.
    CreatureMoodFee fee;
    fee.mMoodModifier = -20;
    // 199 is only 99 above the fee and gives nothing, as a full hundred is needed first. From
    // there on the excess is rounded: 249 counts as 2 hundreds and 250 as 3, so -40 and -60. A
    // negative fee brings no bonus.
    const std::pair<int32_t, int32_t> cases[] = {{199, 0}, {200, -20}, {349, -40}, {350, -60}, {-5000, 0}};
    for (const auto& c : cases)
    {
        mCreature->setGoldFee(c.first);
        EXPECT_EQ(c.second, fee.computeMoodModifier(*mCreature)) << c.first;
    }
}

TEST_F(CreatureMoodTest, HpLossAndTurnsWithoutFight)
{
    CreatureMoodHpLoss hpLoss;
    hpLoss.mMoodModifier = -2;
    mCreature->setLevel(2); // 12 HP
    // 1.5 points are missing, of which only the whole one counts: 1 x -2.
    mCreature->setHP(10.5);
    EXPECT_EQ(-2, hpLoss.computeMoodModifier(*mCreature));
    mCreature->setHP(12.0);
    EXPECT_EQ(0, hpLoss.computeMoodModifier(*mCreature));

    CreatureMoodTurnsWithoutFight turns;
    turns.mTurnsWithoutFightMin = 100;
    // The maximum limits the turns counted beyond the minimum and is no turn number itself, so it
    // may be smaller than the minimum. 130 turns give 30 x -1, while 300 turns are 200 beyond and
    // are cut to 50.
    turns.mTurnsWithoutFightMax = 50;
    turns.mMoodModifier = -1;
    const std::pair<int32_t, int32_t> cases[] = {{99, 0}, {130, -30}, {300, -50}};
    for (const auto& c : cases)
    {
        mCreature->setNbTurnsWithoutFight(c.first);
        EXPECT_EQ(c.second, turns.computeMoodModifier(*mCreature)) << c.first;
    }
}

TEST_F(CreatureMoodTest, LargeValuesSaturateInsteadOfOverflowing)
{
    CreatureMoodHunger hunger;
    hunger.mStartHunger = 0;
    // 100 x -2000000000 is far below the range of a 32-bit integer, so the result must stop at its
    // lowest value and not wrap to a positive mood.
    hunger.mMoodModifier = -2000000000;
    mCreature->setHunger(100.0);
    EXPECT_EQ(INT32_MIN, hunger.computeMoodModifier(*mCreature));
}

TEST_F(CreatureMoodTest, CreatureCountsOtherLivingAlliesOfTheClassInSight)
{
    ASSERT_TRUE(tilesListCreatures()) << "the tiles must list the creatures on them";
    CreatureMoodCreature company;
    company.mCreatureClass = "Troll";
    company.mMoodModifier = 30;
    see(mCreature);
    // Alone in view, the creature must not count itself.
    EXPECT_EQ(0, company.computeMoodModifier(*mCreature));

    spawn(mClass, 1, 5, 4);
    spawn(mClass, 1, 3, 4);
    Creature* dead = spawn(mClass, 1, 4, 5);
    dead->setHP(0.0);
    spawn(mClass, 2, 4, 3);
    CreatureDefinition* other = makeClass("Goblin", CreatureJob::Fighter);
    spawn(other, 1, 5, 5);
    see(mCreature);
    // Only the two living Trolls of seat 1 count, 2 x 30 = 60. The dead one, the one of seat 2 and
    // the Goblin each fail one of the conditions.
    EXPECT_EQ(60, company.computeMoodModifier(*mCreature));

    // A seat of the same team is company too.
    seat(3)->mTeamId = seat(1)->mTeamId;
    spawn(mClass, 3, 3, 3);
    // The new ally counts only once the view is refreshed; then there are three, 3 x 30 = 90.
    see(mCreature);
    EXPECT_EQ(90, company.computeMoodModifier(*mCreature));
}

TEST_F(CreatureMoodTest, ClassSumFeedsTheTurn)
{
    // The third text holds the class's mood lines, one modifier per line.
    CreatureDefinition* moody = makeClass("Moody", CreatureJob::Fighter, {"", "", "Hunger\t50\t-100\nHpLoss\t-1000"});
    Creature* creature = spawn(moody, 1, 2, 2);
    creature->setHunger(60.0);
    creature->setHP(8.0);
    // Hunger is 10 above its start, 10 x -100 = -1000, and 2 of the 10 hit points are missing, 2 x
    // -1000 = -2000.
    EXPECT_EQ(-1000 - 2000, CreatureMoodManager::computeCreatureMoodModifiers(*creature));
}

/*
 * Applies creature effects to a creature on the fixture's map and follows them over their turns.
 * The first tests call upkeepEffect and releaseEffect directly, where upkeepEffect returns false
 * once the effect has ended. The last two hand effects to the creature and let doUpkeep drive
 * them, which also shows when they leave its list.
 */
#include "../entities/CreatureLifeFixture.h"

#include "creatureeffect/CreatureEffectDefense.h"
#include "creatureeffect/CreatureEffectExplosion.h"
#include "creatureeffect/CreatureEffectHeal.h"
#include "creatureeffect/CreatureEffectSlap.h"
#include "creatureeffect/CreatureEffectSpeedChange.h"
#include "creatureeffect/CreatureEffectStrengthChange.h"

using namespace lifetest;

class CreatureEffectTest : public LifeTest
{
protected:
    void SetUp() override
    {
        // Goes first, as spawning needs the map and seats of the base fixture.
        LifeTest::SetUp();
        mCreature = spawn(makeClass("Troll", CreatureJob::Fighter), 1, 4, 4);
    }

    Creature* mCreature = nullptr;
};

TEST_F(CreatureEffectTest, TurnCounting)
{
    // Three turns: applied three times, ended in the fourth.
    CreatureEffectHeal heal(3, "", 1.0);
    // Starts low enough that the maximum does not interfere: 2 + 3 x 1 = 5. The fourth call
    // returns false and must not heal any more.
    mCreature->setHP(2.0);
    for (int turn = 0; turn < 3; ++turn)
        EXPECT_TRUE(heal.upkeepEffect(*mCreature));
    EXPECT_DOUBLE_EQ(5.0, mCreature->getHP(nullptr));
    EXPECT_FALSE(heal.upkeepEffect(*mCreature));
    EXPECT_DOUBLE_EQ(5.0, mCreature->getHP(nullptr));

    // Permanent: never applies, never ends.
    CreatureEffectHeal permanent(-1, "", 1.0);
    for (int turn = 0; turn < 5; ++turn)
        EXPECT_TRUE(permanent.upkeepEffect(*mCreature));
    EXPECT_DOUBLE_EQ(5.0, mCreature->getHP(nullptr));
}

TEST_F(CreatureEffectTest, HealAndExplosionOnlyOnTheLiving)
{
    CreatureEffectHeal heal(5, "", 3.0);
    // 9 + 3 would be 12, but a level 1 creature stops at 10.
    mCreature->setHP(9.0);
    heal.upkeepEffect(*mCreature);
    EXPECT_DOUBLE_EQ(10.0, mCreature->getHP(nullptr)) << "capped at the maximum";

    // The damage is reduced by the magical defense: 2.5 - 0.5 = 2, which takes the creature from
    // 10 to 8.
    CreatureEffectExplosion explosion(5, "", 2.5);
    explosion.upkeepEffect(*mCreature);
    // Magical defense 0.5.
    EXPECT_DOUBLE_EQ(8.0, mCreature->getHP(nullptr));
    // At 0 hit points neither effect may act: the explosion does not push the value below zero and
    // the heal does not bring the dead back.
    mCreature->setHP(0.0);
    explosion.upkeepEffect(*mCreature);
    heal.upkeepEffect(*mCreature);
    EXPECT_DOUBLE_EQ(0.0, mCreature->getHP(nullptr));
}

TEST_F(CreatureEffectTest, ModifiersAreSetOnceAndClearedOnRelease)
{
    CreatureEffectSpeedChange speed(4, "", 1.5);
    speed.upkeepEffect(*mCreature);
    EXPECT_DOUBLE_EQ(1.5, mCreature->getGroundSpeed());
    // After the first upkeep the effect holds the neutral value 1.0. The second upkeep therefore
    // leaves the speed at 1.5 although the effect is still running.
    EXPECT_DOUBLE_EQ(1.0, speed.mEffectValue);
    speed.upkeepEffect(*mCreature);
    EXPECT_DOUBLE_EQ(1.5, mCreature->getGroundSpeed());
    // Release puts the creature back to the neutral modifier, whatever the number of turns left.
    speed.releaseEffect(*mCreature);
    EXPECT_DOUBLE_EQ(1.0, mCreature->getGroundSpeed());
    EXPECT_DOUBLE_EQ(1.0, mCreature->getSpeedModifier());

    CreatureEffectStrengthChange strength(4, "", 2.0);
    strength.upkeepEffect(*mCreature);
    EXPECT_DOUBLE_EQ(2.0, mCreature->getStrengthModifier());
    strength.releaseEffect(*mCreature);
    EXPECT_DOUBLE_EQ(1.0, mCreature->getStrengthModifier());

    // The three values are added to the creature's own defenses of 1, 0.5 and 0: 1 + 2 = 3, 0.5 +
    // 1 = 1.5 and 0 + 0.5 = 0.5. Release takes them off again.
    CreatureEffectDefense defense(4, "", 2.0, 1.0, 0.5);
    defense.upkeepEffect(*mCreature);
    EXPECT_DOUBLE_EQ(3.0, mCreature->getPhysicalDefense());
    EXPECT_DOUBLE_EQ(1.5, mCreature->getMagicalDefense());
    EXPECT_DOUBLE_EQ(0.5, mCreature->getElementDefense());
    defense.releaseEffect(*mCreature);
    EXPECT_DOUBLE_EQ(1.0, mCreature->getPhysicalDefense());
    EXPECT_DOUBLE_EQ(0.0, defense.mPhyDef);
}

TEST_F(CreatureEffectTest, OverlappingSlapsCountThroughTheTurn)
{
    // The effects are handed to the creature and the test never deletes them. An effect of n turns
    // ends in upkeep n + 1, so the slap of 1 turn goes in the second upkeep and the slap of 2
    // turns in the third, which gives the counts 2, 2, 1 and 0.
    mCreature->addCreatureEffect(new CreatureEffectSlap(1, ""));
    mCreature->addCreatureEffect(new CreatureEffectSlap(2, ""));
    EXPECT_EQ(2, mCreature->getNbSlapEffects());
    mCreature->doUpkeep();
    EXPECT_EQ(2, mCreature->getNbSlapEffects());
    mCreature->doUpkeep();
    EXPECT_EQ(1, mCreature->getNbSlapEffects());
    mCreature->doUpkeep();
    EXPECT_EQ(0, mCreature->getNbSlapEffects());
    EXPECT_TRUE(mCreature->getEntityParticleEffects().empty());
}

TEST_F(CreatureEffectTest, StoppedEffectEndsAtTheNextTurn)
{
    // With -1 turns the effect would stay for good, so only the stop can explain an empty list at
    // the end.
    CreatureEffectSpeedChange* speed = new CreatureEffectSpeedChange(-1, "", 2.0);
    mCreature->addCreatureEffect(speed);
    mCreature->doUpkeep();
    EXPECT_DOUBLE_EQ(1.0, mCreature->getGroundSpeed()) << "permanent effects never apply";
    ASSERT_TRUE(mCreature->stopCreatureEffect(speed));
    // The stop takes effect in this upkeep. From here on the test no longer uses the speed
    // pointer.
    mCreature->doUpkeep();
    EXPECT_TRUE(mCreature->getEntityParticleEffects().empty());
}

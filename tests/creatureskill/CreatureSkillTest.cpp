/*
 * Uses creature skills on the fixture's map and checks when they may be used and what they do.
 * Skills are made from text lines with a cooldown and warmup of 0. tryUseSupport covers the skills
 * a creature uses on itself, and tryUseFight those aimed at a target; both return whether the
 * skill was used. The results are read from the particle effects of the creature or its enemy,
 * from lost hit points, or from the missile added to the map.
 */
#include "../entities/CreatureLifeFixture.h"

#include "creatureaction/CreatureActionFight.h"
#include "creatureskill/CreatureSkill.h"
#include "creatureskill/CreatureSkillManager.h"
#include "entities/MissileOneHit.h"
#include "entities/Weapon.h"

#include <memory>

using namespace lifetest;

namespace
{
// The caller owns the skill and has to keep it alive while it is in use.
std::unique_ptr<CreatureSkill> skillFrom(const std::string& line)
{
    std::istringstream is(line);
    return std::unique_ptr<CreatureSkill>(CreatureSkillManager::load(is));
}
}

class CreatureSkillTest : public LifeTest
{
protected:
    void SetUp() override
    {
        // The map and seats of the base fixture must exist before the creature and its enemy on
        // the next tile are placed.
        LifeTest::SetUp();
        mClass = makeClass("Troll", CreatureJob::Fighter);
        mCreature = spawn(mClass, 1, 4, 4);
        mEnemy = spawn(mClass, 2, 4, 5);
    }

    CreatureDefinition* mClass = nullptr;
    Creature* mCreature = nullptr;
    Creature* mEnemy = nullptr;
};

TEST_F(CreatureSkillTest, LevelMinimum)
{
    // The third number is the minimum level. Level 4 is refused and 5 accepted, so the limit
    // itself is included.
    std::unique_ptr<CreatureSkill> haste = skillFrom("HasteSelf\t0\t0\t5\t2\t1.5");
    mCreature->setLevel(4);
    EXPECT_FALSE(haste->canBeUsedBy(*mCreature));
    mCreature->setLevel(5);
    EXPECT_TRUE(haste->canBeUsedBy(*mCreature));
}

TEST_F(CreatureSkillTest, SelfSkillsAndTheirConditions)
{
    std::unique_ptr<CreatureSkill> heal = skillFrom("HealSelf\t0\t0\t1\t2\t1");
    std::unique_ptr<CreatureSkill> haste = skillFrom("HasteSelf\t0\t0\t1\t2\t1.5");
    std::unique_ptr<CreatureSkill> defense = skillFrom("DefenseSelf\t0\t0\t1\t2\t1\t1\t1");
    std::unique_ptr<CreatureSkill> strength = skillFrom("StrengthSelf\t0\t0\t1\t2\t2");

    // The conditions differ: healing needs lost hit points, defense and strength need a fight,
    // haste needs neither. The successful haste leaves the first effect in the list, which counts
    // below.
    EXPECT_FALSE(heal->tryUseSupport(mMap, *mCreature)) << "full hit points";
    EXPECT_TRUE(haste->tryUseSupport(mMap, *mCreature)) << "in a fight or not";
    EXPECT_FALSE(defense->tryUseSupport(mMap, *mCreature)) << "not fighting";
    EXPECT_FALSE(strength->tryUseSupport(mMap, *mCreature)) << "not fighting";

    mCreature->setHP(5.0);
    // The fight action on the stack is what makes the creature count as fighting for the defense
    // and strength skills.
    mCreature->pushAction(std::make_unique<CreatureActionFight>(*mCreature, mEnemy, false, true));
    EXPECT_TRUE(heal->tryUseSupport(mMap, *mCreature));
    EXPECT_TRUE(defense->tryUseSupport(mMap, *mCreature));
    EXPECT_TRUE(strength->tryUseSupport(mMap, *mCreature));
    EXPECT_TRUE(haste->tryUseSupport(mMap, *mCreature)) << "a new effect at each use";
    // One effect from the haste before the fight and four from the uses above: haste, heal,
    // defense, strength, haste. Strength is therefore at index 3, and its 2 turns come from the
    // duration in its line.
    ASSERT_EQ(5u, mCreature->getEntityParticleEffects().size());
    EXPECT_EQ("SpellCreatureStrength", mCreature->getEntityParticleEffects()[3]->mScript);
    EXPECT_EQ(2, mCreature->getEntityParticleEffects()[3]->mNbTurns);

    // A skill for the creature itself is no attack and must refuse to be used on an enemy.
    EXPECT_FALSE(haste->tryUseFight(mMap, *mCreature, 1.0f, *mEnemy, tile(4, 5), false, false));
}

TEST_F(CreatureSkillTest, HexesHitCreaturesOnly)
{
    std::unique_ptr<CreatureSkill> slow = skillFrom("Slow\t0\t0\t4\t1\t3\t0.5");
    // The range is the 4 in the skill's line, the first number after the cooldown and the warmup.
    EXPECT_DOUBLE_EQ(4.0, slow->getRangeMax(*mCreature, *mEnemy));
    EXPECT_TRUE(slow->tryUseFight(mMap, *mCreature, 1.0f, *mEnemy, tile(4, 5), false, false));
    ASSERT_EQ(1u, mEnemy->getEntityParticleEffects().size());
    EXPECT_EQ("SpellCreatureSlow", mEnemy->getEntityParticleEffects()[0]->mScript);

    // A tile is no creature: no reach, no use.
    Tile* wall = tile(8, 8);
    EXPECT_DOUBLE_EQ(0.0, slow->getRangeMax(*mCreature, *wall));
    // Clears earlier messages, so the single critical message checked below must come from the
    // attempt to use the skill on the tile.
    mLog.clear();
    EXPECT_FALSE(slow->tryUseFight(mMap, *mCreature, 1.0f, *wall, wall, false, false));
    ASSERT_EQ(1u, mLog.critical().size());
    EXPECT_EQ("creature=" + mCreature->getName() + ", attackedObject=" + wall->getName() + ", attackedTile=[8,8]",
        mLog.critical()[0]);
}

TEST_F(CreatureSkillTest, MeleeUsesStrengthAndWeaponsMissilesIgnoreStrength)
{
    std::istringstream is("Name Axe [Stats] MeshName A.mesh PhysicalDamage 2 MagicalDamage 1 [/Stats] [/Equipment]");
    Weapon* axe = Weapon::load(is, [](const std::string&) -> const Weapon* { return nullptr; });
    ASSERT_NE(nullptr, axe);
    addWeapon(axe);
    mCreature->setWeaponR(axe);
    // Stays set for the whole test, so the missile further down is also fired with doubled
    // strength.
    mCreature->setStrengthModifier(2.0);

    // Level 1: 3 + 1 x 1 physical, + 2 of the axe = 6, doubled = 12, less 1 of defense = 11.
    std::unique_ptr<CreatureSkill> melee = skillFrom("Melee\t0\t0\t1\t3\t1\t0\t0\t0\t0");
    mEnemy->setLevel(30);
    mEnemy->setHP(1000.0);
    // Read back after setHP, so the loss is measured from the hit points the enemy really has.
    double before = mEnemy->getHP(nullptr);
    EXPECT_TRUE(melee->tryUseFight(mMap, *mCreature, 1.0f, *mEnemy, tile(4, 5), false, false));
    // Magical: 1 of the axe doubled = 2, less 0.5 of defense.
    EXPECT_DOUBLE_EQ(11.0 + 1.5, before - mEnemy->getHP(nullptr));

    std::unique_ptr<CreatureSkill> missile =
        skillFrom("MissileLaunch\t0\t0\t3\t0.5\t1\tnone\tnone\t1\t3\t1\t0\t0\t0\t0");
    mCreature->setLevel(5);
    // The range grows with the level: 3 + 5 x 0.5 = 5.5. The distance of 3 used below is well
    // within it.
    EXPECT_DOUBLE_EQ(5.5, missile->getRangeMax(*mCreature, *mEnemy));
    size_t nbAnimated = mMap.getAnimatedObjects().size();
    EXPECT_TRUE(missile->tryUseFight(mMap, *mCreature, 3.0f, *mEnemy, tile(1, 4), false, false));
    ASSERT_EQ(nbAnimated + 1, mMap.getAnimatedObjects().size());
    // The new missile is the last object of the list, which the count taken before the shot
    // confirms. The cast gives null if another kind of object was added.
    MissileOneHit* shot = dynamic_cast<MissileOneHit*>(mMap.getAnimatedObjects().back());
    ASSERT_NE(nullptr, shot);
    // 3 + 5 x 1 physical + 2 of the axe, not doubled.
    EXPECT_DOUBLE_EQ(10.0, shot->getPhysicalDamage());
}

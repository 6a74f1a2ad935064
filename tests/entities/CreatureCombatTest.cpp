/*
 * Checks how creatures take damage, get knocked out, flee, pick a target and a skill, strike and
 * see. The fixture makes one fighter and one worker class, and spawn() puts creatures of either
 * side, 1 or 2, on chosen tiles. Tests that search for a target first call see() and then set the
 * skills' cool-downs to 0, since a fresh creature may not be able to use them yet.
 * searchBestTargetInList() then answers through its reference arguments: whom to hit, which tile
 * to hit, where to stand and with which skill.
 */
#include "CreatureLifeFixture.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionType.h"
#include "creatureskill/CreatureSkill.h"
#include "entities/Weapon.h"

using namespace lifetest;

class CreatureCombatTest : public LifeTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the classes are made with its helpers.
        LifeTest::SetUp();
        mFighter = makeClass("Knight", CreatureJob::Fighter);
        mWorker = makeClass("Digger", CreatureJob::Worker);
    }

    CreatureDefinition* mFighter = nullptr;
    CreatureDefinition* mWorker = nullptr;
};

// Each kind of damage is lowered by its own defense and cannot fall below 0, so spare defense
// against one kind does not lower another. The absolute part passes whole.
TEST_F(CreatureCombatTest, DefensesReduceEachKindButNotTheAbsolutePart)
{
    // Class defenses: physical 1, magical 0.5, element 0.
    struct Case
    {
        double absolute, physical, magical, element, taken;
    };
    // First case: 3 - 1 = 2 physical, 2 - 0.5 = 1.5 magical and 1 - 0 = 1 element, 4.5 in all. In
    // the second both kinds are below their defense and nothing is taken. The last one shows that
    // a negative absolute amount does not heal.
    const Case cases[] = {{0.0, 3.0, 2.0, 1.0, 2.0 + 1.5 + 1.0}, {0.0, 0.5, 0.25, 0.0, 0.0}, {2.0, 0.5, 0.0, 0.0, 2.0},
        {-4.0, 0.0, 0.0, 0.0, 0.0}};
    for (const Case& c : cases)
    {
        Creature* creature = spawn(mFighter, 1, 4, 4);
        // Starting at 30 makes the reset visible: the counter must go back to 0 even in the cases
        // where no damage gets through.
        creature->setNbTurnsWithoutFight(30);
        EXPECT_DOUBLE_EQ(c.taken, creature->takeDamage(nullptr, c.absolute, c.physical, c.magical, c.element,
                                      creature->getPositionTile(), false));
        EXPECT_DOUBLE_EQ(10.0 - c.taken, creature->getHP(nullptr));
        EXPECT_EQ(0, creature->getNbTurnsWithoutFight());
    }
}

TEST_F(CreatureCombatTest, WeaponDefensesCountAndDamageIsCappedAtTheHitPointsLeft)
{
    std::istringstream is("Name Shield [Stats] MeshName S.mesh PhysicalDefense 2 [/Stats] [/Equipment]");
    // The block names no base weapon, so the lookup can answer null for each name.
    Weapon* shield = Weapon::load(is, [](const std::string&) -> const Weapon* { return nullptr; });
    ASSERT_NE(nullptr, shield);
    addWeapon(shield);
    Creature* creature = spawn(mFighter, 1, 4, 4);
    creature->setWeaponL(shield);
    // The shield's 2 adds to the class's 1, so 4 physical leaves 4 - 3 = 1. That leaves 9 of the
    // 10 hit points, and the blow of 50 below is therefore reported as 9.
    EXPECT_DOUBLE_EQ(1.0, creature->takeDamage(nullptr, 0.0, 4.0, 0.0, 0.0, nullptr, false));
    EXPECT_DOUBLE_EQ(9.0, creature->takeDamage(nullptr, 50.0, 0.0, 0.0, 0.0, nullptr, false));
    EXPECT_DOUBLE_EQ(0.0, creature->getHP(nullptr));
    EXPECT_FALSE(creature->isAlive());
}

// The last argument of takeDamage() asks for a knock-out instead of a kill. The blow of 15 exceeds
// the 10 hit points in both halves, so only the job decides between being left with 1 and dying.
TEST_F(CreatureCombatTest, KnockOutSparesFightersButNotWorkers)
{
    Creature* attacker = spawn(mFighter, 2, 4, 3);
    Creature* fighter = spawn(mFighter, 1, 4, 4);
    fighter->takeDamage(attacker, 15.0, 0.0, 0.0, 0.0, fighter->getPositionTile(), true);
    EXPECT_DOUBLE_EQ(1.0, fighter->getHP(nullptr));
    // A negative counter means knocked out, and such a creature cannot be attacked. A positive one
    // means stunned, which AttackableAndDangerous shows is still open to attack.
    EXPECT_EQ(-10, fighter->getKoTurnCounter());
    EXPECT_FALSE(fighter->isAttackable(nullptr, nullptr));
    EXPECT_NE(0u, fighter->getOverlayMoodValue() & CreatureStatus::ko);
    fighter->resetKoTurns();
    EXPECT_TRUE(fighter->isAttackable(nullptr, nullptr));

    Creature* worker = spawn(mWorker, 1, 5, 5);
    worker->takeDamage(attacker, 15.0, 0.0, 0.0, 0.0, worker->getPositionTile(), true);
    EXPECT_FALSE(worker->isAlive());
    EXPECT_EQ(0, worker->getKoTurnCounter());
}

TEST_F(CreatureCombatTest, AttackableAndDangerous)
{
    Creature* fighter = spawn(mFighter, 1, 4, 4);
    Creature* worker = spawn(mWorker, 1, 5, 5);
    EXPECT_TRUE(fighter->isAttackable(nullptr, nullptr));
    fighter->setKoTurnCounter(2);
    EXPECT_TRUE(fighter->isAttackable(nullptr, nullptr)) << "a stunned creature can be hit";
    EXPECT_TRUE(fighter->isDangerous(worker, 1));
    EXPECT_FALSE(worker->isDangerous(fighter, 1));
    worker->setHP(0.0);
    EXPECT_FALSE(worker->isAttackable(nullptr, nullptr));
}

TEST_F(CreatureCombatTest, PlayersWorkerFleesUnlessAnotherWorkerHitIt)
{
    Creature* enemyWorker = spawn(mWorker, 2, 4, 3);
    Creature* worker = spawn(mWorker, 1, 4, 4);
    worker->takeDamage(enemyWorker, 0.0, 2.0, 0.0, 0.0, worker->getPositionTile(), false);
    // The hit comes from another worker, so no flee action is pushed.
    EXPECT_TRUE(worker->getActions().empty());

    // A trap or a spell (no attacker) makes it run.
    worker->takeDamage(nullptr, 0.0, 2.0, 0.0, 0.0, worker->getPositionTile(), false);
    ASSERT_EQ(1u, worker->getActions().size());
    EXPECT_EQ(CreatureActionType::flee, worker->getActions().back()->getType());
}

TEST_F(CreatureCombatTest, SkillChoiceTakesTheLongestUsableRangeLaterOnTies)
{
    CreatureDefinition* caster = makeClass("Caster", CreatureJob::Fighter,
        {"Slow\t0\t0\t3\t1\t2\t0.5\nWeak\t0\t0\t3\t1\t2\t0.5\nMelee\t0\t0\t1\t3\t0\t0\t0\t0\t0\n"
         "Explosion\t0\t0\t6\t1\t2\t0.5",
            "", ""});
    Creature* creature = spawn(caster, 1, 4, 4);
    Creature* enemy = spawn(mFighter, 2, 4, 6);
    see(creature);
    // Clearing the cool-downs leaves range and order as the only things that decide.
    for (CreatureSkillData& data : creature->getSkillData())
        data.mCooldown = 0;
    // The explosion, the longest, is on cool-down: of the two at 3, the later one wins.
    creature->getSkillData()[3].mCooldown = 2;

    GameEntity* target = nullptr;
    Tile* attackedTile = nullptr;
    Tile* standTile = nullptr;
    CreatureSkillData* skill = nullptr;
    // The empty second list puts no limit on where the creature may stand. The enemy is 2 tiles
    // away, so a range of 3 reaches it without a step, while Melee, with a range of 1, would need
    // one.
    ASSERT_TRUE(creature->searchBestTargetInList({enemy}, {}, target, attackedTile, standTile, skill));
    EXPECT_EQ(enemy, target);
    EXPECT_EQ(tile(4, 6), attackedTile);
    EXPECT_EQ(tile(4, 4), standTile) << "in range: it strikes from where it stands";
    ASSERT_NE(nullptr, skill);
    // Slow and Weak both reach 3; Weak is listed after Slow, so it wins.
    EXPECT_EQ("Weak", skill->mSkill->getSkillName());
}

TEST_F(CreatureCombatTest, NearestTargetWinsAndTheFirstOnEqualDistance)
{
    CreatureDefinition* archer = makeClass("Archer", CreatureJob::Fighter, {"Melee\t0\t0\t1\t3\t0\t0\t0\t0\t0", "", ""});
    Creature* creature = spawn(archer, 1, 4, 4);
    Creature* far = spawn(mFighter, 2, 4, 7);
    Creature* nearA = spawn(mFighter, 2, 6, 4);
    Creature* nearB = spawn(mFighter, 2, 2, 4);
    see(creature);
    creature->getSkillData()[0].mCooldown = 0;

    GameEntity* target = nullptr;
    Tile* attackedTile = nullptr;
    Tile* standTile = nullptr;
    CreatureSkillData* skill = nullptr;
    // The far enemy is 3 tiles away and the other two are 2 away. It stands first in the list, so
    // list order counts only between equal distances, where nearA comes before nearB.
    ASSERT_TRUE(creature->searchBestTargetInList({far, nearA, nearB}, {}, target, attackedTile, standTile, skill));
    EXPECT_EQ(nearA, target);
    // Melee reaches 1 tile: it stands next to the target, on a reachable floor tile.
    ASSERT_NE(nullptr, standTile);
    int32_t dx = standTile->getX() - 6;
    int32_t dy = standTile->getY() - 4;
    EXPECT_EQ(1, dx * dx + dy * dy);
    // Of the tiles beside the target at (6, 4), this one is the closest to the creature at (4, 4).
    EXPECT_EQ(tile(5, 4), standTile);

    // Only the allowed tiles may be stood on.
    ASSERT_TRUE(creature->searchBestTargetInList({nearA}, {tile(6, 5), tile(1, 1)}, target, attackedTile, standTile,
        skill));
    // (6, 5) touches the target and (1, 1) does not. With (1, 1) as the only choice the search
    // below must return false, not pick a tile outside the list.
    EXPECT_EQ(tile(6, 5), standTile);
    EXPECT_FALSE(creature->searchBestTargetInList({nearA}, {tile(1, 1)}, target, attackedTile, standTile, skill));
}

TEST_F(CreatureCombatTest, WithoutUsableSkillADangerousEnemyIsWatchedFromTheIdleDistance)
{
    CreatureDefinition* caster = makeClass("Caster", CreatureJob::Fighter, {"Melee\t5\t0\t1\t3\t0\t0\t0\t0\t0", "", ""});
    Creature* creature = spawn(caster, 1, 4, 2);
    Creature* enemy = spawn(mFighter, 2, 4, 6);
    see(creature);
    // The skill's first number, 5, is its cool-down, and a fresh creature starts with it running,
    // so Melee cannot be used here.
    ASSERT_GT(creature->getSkillData()[0].mCooldown, 0);

    // Target and attacked tile start out set, so the test can see them cleared. A true result may
    // thus come with a null target, meaning only a move to standTile; a caller must check for
    // that.
    GameEntity* target = enemy;
    Tile* attackedTile = tile(0, 0);
    Tile* standTile = nullptr;
    CreatureSkillData* skill = nullptr;
    ASSERT_TRUE(creature->searchBestTargetInList({enemy}, {}, target, attackedTile, standTile, skill));
    EXPECT_EQ(nullptr, target);
    EXPECT_EQ(nullptr, attackedTile);
    ASSERT_NE(nullptr, standTile);
    // The class's idle distance is 2: the nearest such tile from the creature.
    EXPECT_EQ(tile(4, 4), standTile);

    // A worker in sight is not dangerous: nothing to do.
    Creature* worker = spawn(mWorker, 2, 5, 2);
    // The worker was spawned after the last look around, so the creature looks again.
    see(creature);
    EXPECT_FALSE(creature->searchBestTargetInList({worker}, {}, target, attackedTile, standTile, skill));
}

TEST_F(CreatureCombatTest, UseAttackStrikesAndReArmsTheSkill)
{
    CreatureDefinition* knight = makeClass("Brawler", CreatureJob::Fighter, {"Melee\t4\t2\t1\t3\t0\t0\t0\t0\t0", "", ""});
    Creature* creature = spawn(knight, 1, 4, 4);
    Creature* enemy = spawn(mFighter, 2, 4, 5);
    creature->setWakefulness(0.2);
    creature->setNbTurnsWithoutFight(12);
    CreatureSkillData& data = creature->getSkillData()[0];
    data.mCooldown = 0;
    EXPECT_DOUBLE_EQ(1.5, creature->useAttack(data, *enemy, *tile(4, 5), false, false));
    // Melee at level 1: 3 + 1 x 0 physical, less the enemy's 1 of defense.
    EXPECT_DOUBLE_EQ(8.0, enemy->getHP(nullptr));
    // The strike loads both counters from the skill line: 4 for the cool-down, 2 for the warm-up.
    EXPECT_EQ(4, data.mCooldown);
    EXPECT_EQ(2, data.mWarmup);
    // The strike costs wakefulness, and the 0.2 that was left ends at 0, not below.
    EXPECT_DOUBLE_EQ(0.0, creature->getWakefulness());
    EXPECT_EQ(0, creature->getNbTurnsWithoutFight());
    EXPECT_EQ(0, enemy->getNbTurnsWithoutFight());
}

TEST_F(CreatureCombatTest, SightFollowsTheClassRadius)
{
    // Enemies are found through the tiles in sight, so the rest means nothing if tiles do not know
    // their creatures.
    ASSERT_TRUE(tilesListCreatures()) << "the tiles must list the creatures on them";
    Creature* creature = spawn(mFighter, 1, 4, 4);
    see(creature);
    // Radius 4 on an open 9 x 9 floor; nearest first.
    ASSERT_FALSE(creature->getTilesWithinSightRadius().empty());
    EXPECT_EQ(tile(4, 4), creature->getTilesWithinSightRadius().front());
    for (Tile* t : creature->getTilesWithinSightRadius())
    {
        int32_t dx = t->getX() - 4;
        int32_t dy = t->getY() - 4;
        // Squared distances are compared, so the radius of 4 becomes 16 and no square root is
        // needed.
        EXPECT_LE(dx * dx + dy * dy, 16);
    }
    Creature* enemy = spawn(mFighter, 2, 4, 7);
    Creature* ally = spawn(mFighter, 1, 5, 4);
    // see() is not called again: the tiles in sight are the same, and the newcomers are found on
    // them by this call. The enemy is 3 tiles away, and the exact comparison below also proves
    // that the ally is left out.
    std::vector<GameEntity*> enemies = creature->getVisibleEnemyObjects();
    EXPECT_EQ(std::vector<GameEntity*>{enemy}, enemies);
    (void)ally;
}

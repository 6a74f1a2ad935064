/*
 * Checks the statistics and state rules of single creatures by calling their methods directly,
 * without running turns. The fixture prepares a block of open tiles and a fighter class with known
 * numbers, and make() hands each test creatures that it owns itself. A test sets some state and
 * compares the getters with values worked out from the class: base plus growth for each level
 * above the first. Where a call changes the level, the hit points or the refresh flag, later steps
 * build on that, so their order matters.
 */
#include "EntityTestFixture.h"

#include "creatureeffect/CreatureEffectSlap.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace entitytest;

namespace
{
//! A fighter and a worker class with distinct values in every statistic and its growth.
CreatureDefinition* makeFighter()
{
    // The arguments go by position, and the expected values in the tests are taken from them.
    // Maximum hit points are 10 plus 2 per level, ground speed 1.25 plus 0.125, physical defense 4
    // plus 0.5, and the fee is 30 plus 6. Changing a number here means changing those sums too.
    CreatureDefinition* def = new CreatureDefinition("Knight", CreatureJob::Fighter, "Knight.mesh", "", 1, 1, 1, 1,
        0.0, -1.0, 3, 0, 1.5, 0.25, 0.5, 0.125, 10.0, 2.0, 0.1, 0.1, 0.1, 1.25, 0.5, 0.25, 0.125, 0.0625, 0.03125,
        4.0, 0.5, 2.0, 0.25, 1.0, 0.125, 1, 30, 6, 1.0, 0);
    return def;
}

CreatureDefinition* makeWorker()
{
    return new CreatureDefinition("Digger", CreatureJob::Worker, "Digger.mesh");
}

Weapon* makeWeapon(const std::string& name, double physical)
{
    std::istringstream is("Name " + name + " [Stats] MeshName W.mesh PhysicalDamage " + std::to_string(physical)
                          + " [/Stats] [/Equipment]");
    return Weapon::load(is, [](const std::string&) -> const Weapon* { return nullptr; });
}

class CreatureTest : public ServerMapTest
{
protected:
    void SetUp() override
    {
        ServerMapTest::SetUp();
        // The tiles get their visual before any creature uses them; the walking test repeats the
        // call after it changes a tile's fullness.
        for (int32_t x = 0; x < 6; ++x)
            for (int32_t y = 0; y < 6; ++y)
                tile(x, y)->computeTileVisual();
        mFighter = addClass(makeFighter());
        mWorker = addClass(makeWorker());
        addWeapon(makeWeapon("Sword", 3.0));
        mLog.clear();
    }

    //! A creature of the class owned by the test, placed on a tile but not added to the map.
    std::unique_ptr<Creature> make(const CreatureDefinition* def, Seat* owner, int32_t x = 2, int32_t y = 2)
    {
        // The owner may be null: the rogue test makes its creature without a seat and sets one
        // afterwards.
        auto creature = std::make_unique<Creature>(&mMap, def, owner,
            Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        // The counter is shared by both classes, so a worker and then a fighter become "Digger1"
        // and "Knight2". Log checks rely on these names.
        creature->setName(def->getClassName() + std::to_string(++mCount));
        return creature;
    }

    CreatureDefinition* mFighter = nullptr;
    CreatureDefinition* mWorker = nullptr;
    int mCount = 0;
};

TEST_F(CreatureTest, NewCreatureTakesLevelOneStatisticsOfItsClass)
{
    auto creature = make(mFighter, seat(1));
    EXPECT_EQ(1u, creature->getLevel());
    EXPECT_DOUBLE_EQ(10.0, creature->getHP(nullptr));
    EXPECT_DOUBLE_EQ(10.0, creature->getMaxHp());
    EXPECT_DOUBLE_EQ(1.25, creature->getGroundSpeed());
    EXPECT_DOUBLE_EQ(0.5, creature->getWaterSpeed());
    EXPECT_DOUBLE_EQ(1.5, creature->getDigRate());
    EXPECT_DOUBLE_EQ(4.0, creature->getPhysicalDefense());
    EXPECT_EQ(std::string("Knight.mesh"), creature->getMeshName());
    EXPECT_EQ(0u, creature->getOverlayHealthValue());

    // Level 30 is 29 growth steps above the first, so the maximum is 10 + 29 * 2 = 68.
    creature->setLevel(30);
    EXPECT_DOUBLE_EQ(10.0 + 29 * 2.0, creature->getMaxHp());
    EXPECT_DOUBLE_EQ(1.25 + 29 * 0.125, creature->getGroundSpeed());
    EXPECT_DOUBLE_EQ(2.0 + 29 * 0.25, creature->getMagicalDefense());
    EXPECT_DOUBLE_EQ(1.0 + 29 * 0.125, creature->getElementDefense());
    EXPECT_TRUE(creature->getNeedsClientRefresh());

    // Above 30 and 0 stay inside the level range.
    creature->setLevel(45);
    EXPECT_EQ(30u, creature->getLevel());
    creature->setLevel(0);
    EXPECT_EQ(1u, creature->getLevel());
    // Going back to level 1 gives the base value again, so the statistics are worked out from the
    // class and not added up from call to call.
    EXPECT_DOUBLE_EQ(10.0, creature->getMaxHp());
}

TEST_F(CreatureTest, HealthBucketCountsMissingSixths)
{
    auto creature = make(mFighter, seat(1));
    // One sixth of 10 is about 1.67. At 8.33 slightly more than one sixth is missing, which gives
    // 2; at 5.0 exactly three are missing, which gives 4. Zero and below give 7, and 25 is capped
    // to the full 10 first. The full value has to stay last, as the check after the loop reads it.
    const struct
    {
        double hp;
        uint32_t bucket;
    } cases[] = {{10.0, 0}, {9.99, 1}, {8.33, 2}, {5.0, 4}, {0.5, 6}, {0.0, 7}, {-3.0, 7}, {25.0, 0}};
    for (const auto& c : cases)
    {
        creature->setHP(c.hp);
        EXPECT_EQ(c.bucket, creature->getOverlayHealthValue()) << "hp=" << c.hp;
    }
    EXPECT_DOUBLE_EQ(10.0, creature->getHP(nullptr)); // setHP caps at the maximum

    creature->setHP(2.0);
    creature->heal(3.0);
    EXPECT_DOUBLE_EQ(5.0, creature->getHP(nullptr));
    creature->heal(100.0);
    EXPECT_DOUBLE_EQ(10.0, creature->getHP(nullptr));
}

TEST_F(CreatureTest, CarryTypeDependsOnJobAndState)
{
    auto worker = make(mWorker, seat(1));
    auto fighter = make(mFighter, seat(1));
    // The same state makes the fighter below a corpse, but a worker stays not carryable.
    worker->setHP(0.0);
    EXPECT_EQ(EntityCarryType::notCarryable, worker->getEntityCarryType(nullptr));
    EXPECT_EQ(EntityCarryType::notCarryable, fighter->getEntityCarryType(nullptr));
    // A negative counter means knocked out. It is put back to 0 before the hit points are emptied,
    // so the corpse result comes from the hit points alone.
    fighter->setKoTurnCounter(-3);
    EXPECT_EQ(EntityCarryType::koCreature, fighter->getEntityCarryType(nullptr));
    fighter->setKoTurnCounter(0);
    fighter->setHP(0.0);
    EXPECT_EQ(EntityCarryType::corpse, fighter->getEntityCarryType(nullptr));
}

TEST_F(CreatureTest, CoveredTileIsThePositionTileOnly)
{
    auto creature = make(mFighter, seat(1), 3, 4);
    EXPECT_EQ(tile(3, 4), creature->getCoveredTile(0));
    // A negative index is answered like 0, without an error; an index of 1 gives null and a log
    // line.
    EXPECT_EQ(tile(3, 4), creature->getCoveredTile(-2));
    EXPECT_EQ(1u, creature->numCoveredTiles());
    mLog.clear();
    EXPECT_EQ(nullptr, creature->getCoveredTile(1));
    ASSERT_EQ(1u, mLog.critical().size());
    EXPECT_EQ("name=" + creature->getName() + ", index=1", mLog.critical()[0]);
}

TEST_F(CreatureTest, SettersAndModifiers)
{
    auto creature = make(mFighter, seat(1));

    // The rogue seat's creatures neither tire nor claim pay.
    auto rogue = make(mFighter, nullptr);
    // The rogue seat is the one with id 0.
    Seat* rogueSeat = new Seat(&mMap);
    rogueSeat->mId = 0;
    ASSERT_TRUE(mMap.addSeat(rogueSeat));
    rogue->setSeat(rogueSeat);
    rogue->decreaseWakefulness(30.0);
    rogue->increaseGoldFee();
    EXPECT_DOUBLE_EQ(100.0, rogue->getWakefulness());
    EXPECT_EQ(0, rogue->getGoldFee());

    creature->decreaseWakefulness(30.0);
    EXPECT_DOUBLE_EQ(70.0, creature->getWakefulness());
    creature->decreaseWakefulness(300.0);
    EXPECT_DOUBLE_EQ(0.0, creature->getWakefulness());
    // At level 1 one increase adds the base fee of 30 and one level's share of 6.
    creature->increaseGoldFee();
    EXPECT_EQ(30 + 6, creature->getGoldFee());

    creature->setJobCooldown(7);
    EXPECT_EQ(7, creature->getJobCooldown());
    // One slap effect shortens a cooldown of 7 to 6, while a cooldown of 1 is kept and does not
    // drop to 0.
    creature->setNbSlapEffects(1);
    creature->setJobCooldown(7);
    EXPECT_EQ(6, creature->getJobCooldown());
    creature->setJobCooldown(1);
    EXPECT_EQ(1, creature->getJobCooldown());

    creature->receiveExp(4.0);
    // A negative amount is ignored and takes nothing away.
    creature->receiveExp(-3.0);
    EXPECT_DOUBLE_EQ(4.0, creature->getExp());

    // Level 3 means two growth steps. Defense modifiers are added on top, so physical defense is 4
    // + 2 * 0.5 + 1 = 6.
    creature->setLevel(3);
    creature->setDefenseModifier(1.0, 2.0, 3.0);
    EXPECT_DOUBLE_EQ(4.0 + 2 * 0.5 + 1.0, creature->getPhysicalDefense());
    EXPECT_DOUBLE_EQ(2.0 + 2 * 0.25 + 2.0, creature->getMagicalDefense());
    EXPECT_DOUBLE_EQ(1.0 + 2 * 0.125 + 3.0, creature->getElementDefense());
    creature->clearDefenseModifier();
    EXPECT_DOUBLE_EQ(4.0 + 2 * 0.5, creature->getPhysicalDefense());

    // Clears the refresh that setLevel asked for, so the flag checked below can come from the
    // speed modifier alone.
    creature->fireCreatureRefreshIfNeeded();
    // The speed modifier multiplies the grown speed: (1.25 + 0.25) * 2 = 3 on the ground. The
    // animation factor follows it.
    creature->setMoveSpeedModifier(2.0);
    EXPECT_DOUBLE_EQ((1.25 + 2 * 0.125) * 2.0, creature->getGroundSpeed());
    EXPECT_DOUBLE_EQ((0.25 + 2 * 0.03125) * 2.0, creature->getLavaSpeed());
    EXPECT_DOUBLE_EQ(2.0, creature->getAnimationSpeedFactor());
    EXPECT_TRUE(creature->getNeedsClientRefresh());
    creature->clearMoveSpeedModifier();
    EXPECT_DOUBLE_EQ(1.25 + 2 * 0.125, creature->getGroundSpeed());
    EXPECT_DOUBLE_EQ(1.0, creature->getSpeedModifier());
}

TEST_F(CreatureTest, MoveSpeedFollowsTerrainAndWalkStopsAtBlockedTile)
{
    auto creature = make(mFighter, seat(1), 1, 1);
    EXPECT_DOUBLE_EQ(1.25, creature->getMoveSpeed());
    EXPECT_TRUE(creature->canGoThroughTile(tile(1, 2)));
    EXPECT_FALSE(creature->canGoThroughTile(nullptr));

    tile(1, 3)->setFullness(100.0);
    tile(1, 3)->computeTileVisual();
    EXPECT_FALSE(creature->canGoThroughTile(tile(1, 3)));

    mLog.clear();
    EXPECT_DOUBLE_EQ(1.0, creature->getMoveSpeedOnTile(nullptr));
    ASSERT_EQ(1u, mLog.critical().size());
    EXPECT_EQ("creature=" + creature->getName(), mLog.critical()[0]);

    // The path jumps from (1, 2) to (1, 4) over the full tile (1, 3) and stays valid, because the
    // check looks at the listed tiles and not at those between them. The second path lists (1, 3)
    // and is stopped.
    creature->setWalkPath("Walk", "Idle", true, true, {Ogre::Vector2(1, 2), Ogre::Vector2(1, 4)}, false);
    ASSERT_TRUE(creature->isMoving());
    creature->checkWalkPathValid();
    EXPECT_TRUE(creature->isMoving());
    creature->setWalkPath("Walk", "Idle", true, true, {Ogre::Vector2(1, 2), Ogre::Vector2(1, 3)}, false);
    creature->checkWalkPathValid();
    EXPECT_FALSE(creature->isMoving());
}

TEST_F(CreatureTest, SlapTakesFifteenPercentAndShortensCooldowns)
{
    auto creature = make(mFighter, seat(1));
    // From 10 hit points a slap takes 1.5. That is less than one sixth of the maximum, so the
    // health value is 1.
    creature->slap();
    EXPECT_DOUBLE_EQ(8.5, creature->getHP(nullptr));
    EXPECT_EQ(1, creature->getNbSlapEffects());
    EXPECT_EQ(1u, creature->getOverlayHealthValue());
    ASSERT_EQ(1u, creature->getEntityParticleEffects().size());
    EXPECT_EQ(15, creature->getEntityParticleEffects()[0]->mNbTurns);

    // Stopping the effect lets it end at the next upkeep; an unknown effect changes nothing.
    auto* wrapper = static_cast<CreatureParticleEffect*>(creature->getEntityParticleEffects()[0]);
    // Clears the refresh pending from the slap, so the next two checks show which stop call asks
    // for one.
    creature->fireCreatureRefreshIfNeeded();
    CreatureEffectSlap other(3, "");
    EXPECT_FALSE(creature->stopCreatureEffect(&other));
    EXPECT_FALSE(creature->getNeedsClientRefresh());
    EXPECT_TRUE(creature->stopCreatureEffect(wrapper->mEffect));
    // Both counts go to 0, the wrapper's and the effect's own, while the wrapper itself is still
    // there to be read.
    EXPECT_EQ(0, wrapper->mNbTurns);
    EXPECT_EQ(0, wrapper->mEffect->getNbTurnsEffect());
    EXPECT_TRUE(creature->getNeedsClientRefresh());
}
}

#include "../traps/TrapTestWorld.h"

#include "spells/SpellManager.h"

#include <gtest/gtest.h>

using namespace traptest;

namespace
{
// Seat 1 casts; seat 3 is its ally; seat 2 the enemy. Row y = 1 is seat 1's ground, row y = 3
// is unclaimed. Every price is 30.
class SpellCreatureTest : public ::testing::Test
{
protected:
    SpellCreatureTest() :
        mWorld({"#########", "#.......#", "#.......#", "#.......#", "#########"}, {1, 2, 1})
    {
        owner()->addAlliedSeat(ally());
        ally()->addAlliedSeat(owner());
        mCaster = mWorld.addPlayer(owner());
        mWorld.addPlayer(enemy());
        mWorld.addPlayer(ally());
        mWorld.claim(owner(), 1, 1, 7, 2);
        owner()->mMana = 1000.0;
    }

    Seat* owner() const { return mWorld.seat(1); }
    Seat* enemy() const { return mWorld.seat(2); }
    Seat* ally() const { return mWorld.seat(3); }

    bool castOn(SpellType type, const Creature* target)
    {
        BDPacket packet;
        packet << target->getName();
        return SpellManager::castSpell(mWorld.mapPtr(), type, mCaster, packet);
    }

    bool castOnArea(SpellType type, const std::vector<const Creature*>& targets)
    {
        BDPacket packet;
        packet << static_cast<uint32_t>(targets.size());
        for (const Creature* target : targets)
            packet << target->getName();
        return SpellManager::castSpell(mWorld.mapPtr(), type, mCaster, packet);
    }

    static std::size_t effects(const Creature* creature) { return creature->getEntityParticleEffects().size(); }

    //! Hurt creature (half its hit points).
    Creature* hurt(Seat* seat, int32_t x, int32_t y)
    {
        Creature* creature = mWorld.addCreature(seat, x, y);
        creature->setHP(50.0);
        return creature;
    }

    TrapTestWorld mWorld;
    Player* mCaster;
};
}

TEST_F(SpellCreatureTest, OneTargetSpellsKeepToTheirSide)
{
    struct Case
    {
        SpellType type;
        bool onAlly;
        const char* script;
    };
    const Case cases[] = {
        {SpellType::creatureDefense, true, "SpellCreatureDefense"},
        {SpellType::creatureHaste, true, "SpellCreatureHaste"},
        {SpellType::creatureStrength, true, "SpellCreatureStrength"},
        {SpellType::creatureSlow, false, "SpellCreatureSlow"},
        {SpellType::creatureWeak, false, "SpellCreatureWeak"},
    };
    for (const Case& c : cases)
    {
        Creature* friendCreature = mWorld.addCreature(ally(), 2, 1);
        Creature* foe = mWorld.addCreature(enemy(), 3, 1);
        Creature* right = c.onAlly ? friendCreature : foe;
        Creature* wrong = c.onAlly ? foe : friendCreature;
        owner()->mMana = 100.0;

        mWorld.log().clear();
        EXPECT_FALSE(castOn(c.type, wrong)) << c.script;
        EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "creatureName=" + wrong->getName()));
        EXPECT_DOUBLE_EQ(owner()->getMana(), 100.0);

        ASSERT_TRUE(castOn(c.type, right)) << c.script;
        EXPECT_DOUBLE_EQ(owner()->getMana(), 70.0);
        ASSERT_EQ(effects(right), 1u);
        EXPECT_EQ(right->getEntityParticleEffects()[0]->mScript, c.script);
        EXPECT_EQ(right->getEntityParticleEffects()[0]->mNbTurns, 30);
        EXPECT_EQ(effects(wrong), 0u);
    }
}

TEST_F(SpellCreatureTest, OneTargetSpellRefusedOffClaimedGroundOrWhenUnpaid)
{
    Creature* away = mWorld.addCreature(ally(), 4, 3);
    EXPECT_FALSE(castOn(SpellType::creatureHaste, away));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::warning, "Creature=" + away->getName() + ", tile=[4,3]"))
        << ::testing::PrintToString(mWorld.log().problems());
    EXPECT_DOUBLE_EQ(owner()->getMana(), 1000.0);

    Creature* near = mWorld.addCreature(ally(), 4, 1);
    owner()->mMana = 29.9;
    mWorld.log().clear();
    EXPECT_FALSE(castOn(SpellType::creatureHaste, near));
    EXPECT_TRUE(mWorld.log().problems().empty()) << ::testing::PrintToString(mWorld.log().problems());
    EXPECT_EQ(effects(near), 0u);

    BDPacket unknown;
    unknown << std::string("Nobody_1");
    EXPECT_FALSE(SpellManager::castSpell(mWorld.mapPtr(), SpellType::creatureDefense, mCaster, unknown));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "creatureName=Nobody_1"));
}

TEST_F(SpellCreatureTest, DefensePlaysItsSoundAtTheTarget)
{
    Creature* target = mWorld.addCreature(owner(), 5, 1);
    mWorld.tile(5, 1)->notifyVision(owner(), GameMapType::gameMap);
    mWorld.server().clearNotificationQueue();
    ASSERT_TRUE(castOn(SpellType::creatureDefense, target));
    std::vector<ReadNotification> sounds = mWorld.queuedOfType(ServerNotificationType::playSpatialSound);
    ASSERT_FALSE(sounds.empty());
    std::string family;
    int32_t x = 0;
    int32_t y = 0;
    sounds[0].mPacket >> family >> x >> y;
    EXPECT_EQ(family, "Spells/Defense");
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 1);
}

TEST_F(SpellCreatureTest, ExplosionTakesAsManyTargetsAsTheManaPaysForInMessageOrder)
{
    std::vector<const Creature*> foes;
    for (int32_t x = 1; x <= 5; ++x)
        foes.push_back(mWorld.addCreature(enemy(), x, 1));
    owner()->mMana = 95.0;
    ASSERT_TRUE(castOnArea(SpellType::creatureExplosion, foes));
    EXPECT_DOUBLE_EQ(owner()->getMana(), 5.0);
    for (std::size_t i = 0; i < foes.size(); ++i)
        EXPECT_EQ(effects(foes[i]), i < 3 ? 1u : 0u) << i;

    // Allies are refused; a name given twice is paid and served twice.
    Creature* friendCreature = mWorld.addCreature(ally(), 6, 1);
    owner()->mMana = 100.0;
    ASSERT_TRUE(castOnArea(SpellType::creatureExplosion, {friendCreature, foes[4], foes[4]}));
    EXPECT_DOUBLE_EQ(owner()->getMana(), 40.0);
    EXPECT_EQ(effects(foes[4]), 2u);
    EXPECT_EQ(effects(friendCreature), 0u);
    EXPECT_TRUE(mWorld.log().contains(LogLevel::warning, "creatureName=" + friendCreature->getName()));

    // Mana below one price: nothing is paid and the cast fails.
    owner()->mMana = 29.0;
    EXPECT_FALSE(castOnArea(SpellType::creatureExplosion, {foes[0]}));
    EXPECT_DOUBLE_EQ(owner()->getMana(), 29.0);
}

TEST_F(SpellCreatureTest, HealKeepsToTheSideOfItsFirstTargetAndSoundsOncePerTile)
{
    Creature* first = hurt(ally(), 2, 1);
    Creature* second = hurt(owner(), 2, 1);
    Creature* third = hurt(owner(), 3, 1);
    Creature* foe = hurt(enemy(), 4, 1);
    Creature* healthy = mWorld.addCreature(owner(), 5, 1);
    for (int32_t x = 1; x <= 5; ++x)
        mWorld.tile(x, 1)->notifyVision(owner(), GameMapType::gameMap);
    mWorld.server().clearNotificationQueue();

    ASSERT_TRUE(castOnArea(SpellType::creatureHeal, {first, foe, second, healthy, third}));
    EXPECT_DOUBLE_EQ(owner()->getMana(), 1000.0 - 3 * 30.0);
    EXPECT_EQ(effects(first), 1u);
    EXPECT_EQ(effects(second), 1u);
    EXPECT_EQ(effects(third), 1u);
    EXPECT_EQ(effects(foe), 0u);
    EXPECT_EQ(effects(healthy), 0u);
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "creatureName=" + foe->getName()));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::normal,
        "WARNING : " + healthy->getName() + " is not hurt. Heal cannot be cast on it"));

    std::size_t healSounds = 0;
    for (ReadNotification& sound : mWorld.queuedOfType(ServerNotificationType::playSpatialSound))
    {
        std::string family;
        sound.mPacket >> family;
        if (family == "Spells/Heal" && sound.mTarget == mCaster)
            ++healSounds;
    }
    // Once per distinct tile.
    EXPECT_EQ(healSounds, 2u);
}

TEST_F(SpellCreatureTest, AreaRequestCutShortStopsAtTheFirstMissingName)
{
    Creature* foe = mWorld.addCreature(enemy(), 2, 1);
    BDPacket packet;
    packet << uint32_t(4000000000u) << foe->getName();
    ASSERT_TRUE(SpellManager::castSpell(mWorld.mapPtr(), SpellType::creatureExplosion, mCaster, packet));
    EXPECT_EQ(effects(foe), 1u);
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "packet >> creatureName"));
}

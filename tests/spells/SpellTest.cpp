#include "../traps/TrapTestWorld.h"

#include "network/ClientNotification.h"
#include "spells/Spell.h"
#include "spells/SpellCallToWar.h"
#include "spells/SpellEyeEvil.h"
#include "spells/SpellManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace traptest;

namespace
{
// Seats: 1 and 3 on team 1, 2 on team 2.
class SpellTest : public ::testing::Test
{
protected:
    SpellTest() :
        mWorld({"#########", "#.......#", "#.......#", "#.......#", "#.......#", "#.......#", "#########"},
            {1, 2, 1})
    {
        owner()->addAlliedSeat(ally());
        ally()->addAlliedSeat(owner());
        mPlayer = mWorld.addPlayer(owner());
        mWorld.addPlayer(enemy());
        mWorld.addPlayer(ally());
    }

    Seat* owner() const { return mWorld.seat(1); }
    Seat* enemy() const { return mWorld.seat(2); }
    Seat* ally() const { return mWorld.seat(3); }

    bool cast(SpellType type, int32_t x, int32_t y)
    {
        BDPacket packet;
        packet << x << y;
        return SpellManager::castSpell(mWorld.mapPtr(), type, mPlayer, packet);
    }

    Spell* onlySpell()
    {
        EXPECT_EQ(mWorld.map().getSpells().size(), 1u);
        return mWorld.map().getSpells().empty() ? nullptr : mWorld.map().getSpells()[0];
    }

    //! Names of the removeEntity / addEntity messages queued for a player.
    int countQueued(ServerNotificationType type, Seat* seat)
    {
        int n = 0;
        for (const ReadNotification& r : mWorld.queuedOfType(type))
        {
            if (r.mTarget == seat->getPlayer())
                ++n;
        }
        return n;
    }

    TrapTestWorld mWorld;
    Player* mPlayer;
};
}

TEST_F(SpellTest, KindTableAnswersByTypeAndRefusesUnknownTypes)
{
    struct Row
    {
        SpellType type;
        const char* name;
        const char* readable;
        uint32_t cooldown;
    };
    const Row rows[] = {
        {SpellType::summonWorker, "summonWorker", "Summon worker", 10},
        {SpellType::callToWar, "callToWar", "Call to war", 40},
        {SpellType::creatureHeal, "creatureHeal", "Creature heal", 25},
        {SpellType::creatureExplosion, "creatureExplosion", "Creature explosion", 60},
        {SpellType::creatureHaste, "creatureHaste", "Creature haste", 45},
        {SpellType::creatureDefense, "creatureDefense", "Creature defense", 50},
        {SpellType::creatureSlow, "creatureSlow", "Creature Slow", 45},
        {SpellType::creatureStrength, "creatureStrength", "Creature Strength", 60},
        {SpellType::creatureWeak, "creatureWeak", "Creature Weak", 60},
        {SpellType::eyeEvil, "eyeEvil", "Eye of Evil", 30},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(SpellManager::getSpellNameFromSpellType(row.type), row.name);
        EXPECT_EQ(SpellManager::getSpellReadableName(row.type), row.readable);
        EXPECT_EQ(SpellManager::getSpellCooldown(row.type), row.cooldown);
    }
    EXPECT_EQ(Spell::formatCastSpell(SpellType::callToWar, 250), "Cast Call to war [250 Mana]");

    mWorld.log().clear();
    EXPECT_EQ(SpellManager::getSpellNameFromSpellType(static_cast<SpellType>(11)), "");
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "type=11, factories.size=11"));
    BDPacket packet;
    EXPECT_FALSE(SpellManager::castSpell(mWorld.mapPtr(), SpellType::nullSpellType, mPlayer, packet));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "type=0, factories.size=11"));

    std::unique_ptr<ClientNotification> request(SpellManager::createSpellClientNotification(SpellType::eyeEvil));
    ClientNotificationType type;
    int32_t spellType = 0;
    request->mPacket >> type >> spellType;
    EXPECT_EQ(type, ClientNotificationType::askCastSpell);
    EXPECT_EQ(spellType, 10);
}

TEST_F(SpellTest, KindsWithoutEntityReadNothing)
{
    const std::pair<SpellType, const char*> kinds[] = {
        {SpellType::summonWorker, "SpellSummonWorker"},
        {SpellType::creatureHeal, "SpellCreatureHeal"},
        {SpellType::creatureExplosion, "SpellCreatureExplosion"},
        {SpellType::creatureHaste, "SpellCreatureHaste"},
        {SpellType::creatureDefense, "SpellCreatureDefense"},
        {SpellType::creatureSlow, "SpellCreatureSlow"},
        {SpellType::creatureStrength, "SpellCreatureStrength"},
        {SpellType::creatureWeak, "SpellCreatureWeak"},
    };
    for (const auto& kind : kinds)
    {
        mWorld.log().clear();
        BDPacket packet;
        packet << static_cast<uint32_t>(kind.first) << int32_t(1);
        EXPECT_EQ(SpellManager::getSpellFromPacket(mWorld.mapPtr(), packet), nullptr);
        EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, std::string(kind.second) + " cannot be read from packet"));
        std::istringstream line(std::to_string(static_cast<uint32_t>(kind.first)) + "\t1\tX\tY\t1\t1\t0\t1\t0\t");
        EXPECT_EQ(SpellManager::getSpellFromStream(mWorld.mapPtr(), line), nullptr);
        EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, std::string(kind.second) + " cannot be read from stream"));
    }
}

TEST(SpellLifetimeTest, SpellLivesItsTurnsPlusOneUpkeep)
{
    struct Case
    {
        const char* nbTurns;
        int upkeepsOnMap;
    };
    // -1: never expires within the test's 10 turns.
    const Case cases[] = {{"0", 1}, {"2", 3}, {"-1", 10}};
    for (const Case& c : cases)
    {
        TrapTestWorld world({"#####", "#...#", "#####"}, {1}, {}, {{"CallToWarNbTurnsMax", c.nbTurns}});
        SpellCallToWar* banner = new SpellCallToWar(world.mapPtr());
        banner->setSeat(world.seat(1));
        banner->addToGameMap(world.mapPtr());
        banner->setPosition(Ogre::Vector3(2.0f, 1.0f, 0.0f));

        int upkeeps = 0;
        while (upkeeps < 10 && !world.map().getSpells().empty())
        {
            banner->doUpkeep();
            ++upkeeps;
        }
        EXPECT_EQ(upkeeps, c.upkeepsOnMap) << c.nbTurns;
        EXPECT_EQ(world.tile(2, 1)->hasEntity(banner), c.upkeepsOnMap == 10) << c.nbTurns;
    }
}

TEST_F(SpellTest, CallToWarCostsItsPriceAndStandsOnTheTile)
{
    owner()->mMana = 99.9;
    EXPECT_FALSE(cast(SpellType::callToWar, 3, 3));
    EXPECT_DOUBLE_EQ(owner()->getMana(), 99.9);
    EXPECT_FALSE(cast(SpellType::callToWar, 30, 3)) << "off the map";

    owner()->mMana = 100.7;
    ASSERT_TRUE(cast(SpellType::callToWar, 3, 3));
    EXPECT_NEAR(owner()->getMana(), 0.7, 1e-9);
    Spell* banner = onlySpell();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->getSpellType(), SpellType::callToWar);
    EXPECT_EQ(banner->getSeat(), owner());
    EXPECT_EQ(banner->getPositionTile(), mWorld.tile(3, 3));
    EXPECT_EQ(banner->getMeshName(), "WarBanner");
    EXPECT_EQ(banner->getNbTurns(), 30);
    EXPECT_EQ(banner->getPrevAnimationState(), "Loop");

    // Only its own seat may slap it, and the slap takes it down at once.
    EXPECT_FALSE(banner->canSlap(enemy()));
    EXPECT_FALSE(banner->canSlap(ally()));
    ASSERT_TRUE(banner->canSlap(owner()));
    banner->slap();
    EXPECT_TRUE(mWorld.map().getSpells().empty());
}

TEST_F(SpellTest, EnemiesSeeTheBannerOnlyWithVisionOfItsTile)
{
    owner()->mMana = 1000.0;
    ASSERT_TRUE(cast(SpellType::callToWar, 3, 3));
    Spell* banner = onlySpell();
    ASSERT_NE(banner, nullptr);
    mWorld.server().clearNotificationQueue();

    banner->notifySeatsWithVision({enemy()}, EntityNotificationReason::gameMap);
    EXPECT_EQ(countQueued(ServerNotificationType::addEntity, enemy()), 1);
    EXPECT_EQ(countQueued(ServerNotificationType::addEntity, owner()), 1);
    EXPECT_EQ(countQueued(ServerNotificationType::addEntity, ally()), 1);
    mWorld.server().clearNotificationQueue();

    banner->notifySeatsWithVision({}, EntityNotificationReason::gameMap);
    EXPECT_EQ(countQueued(ServerNotificationType::removeEntity, enemy()), 1);
    EXPECT_EQ(countQueued(ServerNotificationType::removeEntity, owner()), 0);
    EXPECT_EQ(countQueued(ServerNotificationType::removeEntity, ally()), 0);
}

TEST(SpellEyeEvilTest, EyeOfEvilRevealsADiscThroughWalls)
{
    struct Case
    {
        const char* radius;
        std::size_t tiles;
    };
    const Case cases[] = {{"0", 1}, {"3", 29}};
    for (const Case& c : cases)
    {
        TrapTestWorld world({"###########", "#.........#", "#.........#", "#....#....#", "#.........#",
                                "#.........#", "#.........#", "###########"},
            {1, 2, 1}, {}, {{"EyeEvilRadiusTiles", c.radius}});
        world.seat(1)->addAlliedSeat(world.seat(3));
        Player* player = world.addPlayer(world.seat(1));
        world.seat(1)->mMana = 600.0;
        BDPacket packet;
        packet << int32_t(5) << int32_t(4);
        ASSERT_TRUE(SpellManager::castSpell(world.mapPtr(), SpellType::eyeEvil, player, packet));
        EXPECT_DOUBLE_EQ(world.seat(1)->getMana(), 0.0);
        ASSERT_EQ(world.map().getSpells().size(), 1u);
        Spell* eye = world.map().getSpells()[0];
        EXPECT_FLOAT_EQ(eye->getPosition().z, 3.0f) << ::testing::PrintToString(world.log().problems());

        eye->computeVisibleTiles();
        std::size_t seen = 0;
        for (int32_t x = 0; x < world.map().getMapSizeX(); ++x)
        {
            for (int32_t y = 0; y < world.map().getMapSizeY(); ++y)
            {
                const std::vector<Seat*>& seats = world.tile(x, y)->getSeatsWithVision();
                bool ownerSees = std::find(seats.begin(), seats.end(), world.seat(1)) != seats.end();
                bool allySees = std::find(seats.begin(), seats.end(), world.seat(3)) != seats.end();
                bool enemySees = std::find(seats.begin(), seats.end(), world.seat(2)) != seats.end();
                EXPECT_EQ(ownerSees, allySees);
                EXPECT_FALSE(enemySees);
                if (ownerSees)
                    ++seen;
            }
        }
        EXPECT_EQ(seen, c.tiles) << "radius " << c.radius;
    }
}

TEST_F(SpellTest, SavedBannerLoadsWithItsFullLifetime)
{
    owner()->mMana = 1000.0;
    ASSERT_TRUE(cast(SpellType::callToWar, 3, 3));
    Spell* banner = onlySpell();
    ASSERT_NE(banner, nullptr);
    banner->doUpkeep();
    banner->doUpkeep();
    ASSERT_EQ(banner->getNbTurns(), 28);

    std::ostringstream saved;
    banner->exportHeadersToStream(saved);
    banner->exportToStream(saved);
    EXPECT_EQ(saved.str().substr(0, 2), "2\t");

    std::istringstream in(saved.str());
    std::unique_ptr<Spell> read(SpellManager::getSpellFromStream(mWorld.mapPtr(), in));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getSpellType(), SpellType::callToWar);
    EXPECT_EQ(read->getName(), banner->getName());
    EXPECT_EQ(read->getSeat(), owner());
    EXPECT_EQ(read->getNbTurns(), 30);

    BDPacket packet;
    banner->exportHeadersToPacket(packet);
    banner->exportToPacket(packet, owner());
    GameEntityType kind;
    packet >> kind;
    EXPECT_EQ(kind, GameEntityType::spell);
    std::unique_ptr<Spell> received(SpellManager::getSpellFromPacket(mWorld.mapPtr(), packet));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->getName(), banner->getName());

    // A line cut short gives no spell.
    std::istringstream cut("2\t1\tcallToWar_9\tWarBanner\t3\t");
    EXPECT_EQ(SpellManager::getSpellFromStream(mWorld.mapPtr(), cut), nullptr);
}

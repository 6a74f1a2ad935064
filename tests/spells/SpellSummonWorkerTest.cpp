#include "../traps/TrapTestWorld.h"

#include "spells/SpellManager.h"
#include "spells/SpellSummonWorker.h"

#include <gtest/gtest.h>

using namespace traptest;

namespace
{
class SpellSummonWorkerTest : public ::testing::Test
{
protected:
    SpellSummonWorkerTest() : mWorld({"#######", "#.....#", "#######"}, {1})
    {
        mPlayer = mWorld.addPlayer(mWorld.seat(1));
    }

    std::vector<Tile*> row(int32_t count)
    {
        std::vector<Tile*> tiles;
        for (int32_t x = 1; x <= count; ++x)
            tiles.push_back(mWorld.tile(x, 1));
        return tiles;
    }

    TrapTestWorld mWorld;
    Player* mPlayer;
};
}

TEST_F(SpellSummonWorkerTest, FreeWorkersFirstThenEachCostsTwiceThePrevious)
{
    // Three free workers, then 100, 200, 400, ...
    struct Case
    {
        int32_t workers;
        double mana;
        int32_t tiles;
        uint32_t nextPrice;
        std::size_t taken;
        uint32_t total;
    };
    const Case cases[] = {
        {0, 1000.0, 4, 0, 4, 100},
        {5, 1000.0, 1, 400, 1, 400},
        {4, 250.0, 3, 200, 1, 200},
        {1, 99.9, 5, 0, 2, 0},
        {3, 1000.0, 5, 100, 3, 700},
    };
    for (const Case& c : cases)
    {
        mWorld.seat(1)->mNumCreaturesWorkers = c.workers;
        mWorld.seat(1)->mMana = c.mana;
        EXPECT_EQ(SpellSummonWorker::getSpellSummonWorkerPrice(mWorld.mapPtr(), mPlayer), c.nextPrice) << c.workers;
        uint32_t total = 0;
        std::vector<Tile*> taken = SpellSummonWorker::priceTiles(mWorld.mapPtr(), mPlayer, row(c.tiles), total);
        EXPECT_EQ(taken, row(static_cast<int32_t>(c.taken))) << c.workers;
        EXPECT_EQ(total, c.total) << c.workers;
    }

    // A count far past the free ones does not overflow: the price is capped.
    mWorld.seat(1)->mNumCreaturesWorkers = 200;
    EXPECT_EQ(SpellSummonWorker::getSpellSummonWorkerPrice(mWorld.mapPtr(), mPlayer), 4294967295u);
}

TEST_F(SpellSummonWorkerTest, SeatWithoutWorkerClassGetsNoWorker)
{
    mWorld.seat(1)->mMana = 1000.0;
    EXPECT_FALSE(SpellSummonWorker::summonWorkersOnTiles(mWorld.mapPtr(), mPlayer, row(2)));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical,
        "No worker creature definition, class=nullptr, player=player1"));
    EXPECT_DOUBLE_EQ(mWorld.seat(1)->getMana(), 1000.0);
}

TEST_F(SpellSummonWorkerTest, RequestsWithoutTilesOrCutShortAreRefused)
{
    BDPacket empty;
    empty << uint32_t(0);
    EXPECT_FALSE(SpellManager::castSpell(mWorld.mapPtr(), SpellType::summonWorker, mPlayer, empty));

    BDPacket noCount;
    EXPECT_FALSE(SpellManager::castSpell(mWorld.mapPtr(), SpellType::summonWorker, mPlayer, noCount));
    EXPECT_TRUE(mWorld.log().contains(LogLevel::critical, "packet >> nbTiles"));

    // A huge count with one tile behind it stops at the first tile that does not read.
    BDPacket cut;
    cut << uint32_t(4000000000u) << int32_t(1) << int32_t(1);
    EXPECT_FALSE(SpellManager::castSpell(mWorld.mapPtr(), SpellType::summonWorker, mPlayer, cut));
}

TEST(SpellSummonWorkerRequestTest, TheServerSummonsOnlyOnTheTeamsGroundAndEachTileOnce)
{
    // x 0123456
    // y1 #.....#   (1,1) (2,1) seat 1's ground, (3,1) its ally seat 3's, (4,1) the enemy
    //              seat 2's, (5,1) unclaimed; the walls around are nobody's.
    CreatureDefinition digger("Digger", CreatureJob::Worker, "Digger.mesh", "", 1, 1, 1, 1, 0.0, -1.0, 15, 0, 10.0,
        2.1, 0.35, 0.06, 100.0);
    TrapTestWorld world({"#######", "#.....#", "#######"}, {1, 2, 1}, {}, {},
        {{"factions.cfg", "[Factions]\n[Faction]\nName Diggers\nWorkerClass Digger\n[SpawnPool]\n[/SpawnPool]\n"
                          "[/Faction]\n[/Factions]\n"}});
    world.map().addCreatureDefinition(&digger);
    Seat* caster = world.seat(1);
    caster->addAlliedSeat(world.seat(3));
    world.seat(3)->addAlliedSeat(caster);
    world.claim(caster, 1, 1, 2, 1);
    world.claim(world.seat(3), 3, 1, 3, 1);
    world.claim(world.seat(2), 4, 1, 4, 1);
    Player* player = world.addPlayer(caster);
    caster->mFaction = "Diggers";
    caster->initSeat();
    ASSERT_EQ(&digger, caster->getDefaultWorkerClass());
    caster->mMana = 1000.0;

    // The request names a wall, the enemy's and unclaimed ground, and repeats own tiles.
    BDPacket request;
    const std::vector<std::pair<int32_t, int32_t>> named = {{0, 1}, {1, 1}, {4, 1}, {1, 1}, {5, 1}, {3, 1}, {2, 1},
        {3, 1}};
    request << static_cast<uint32_t>(named.size());
    for (const auto& xy : named)
        request << xy.first << xy.second;
    ASSERT_TRUE(SpellManager::castSpell(world.mapPtr(), SpellType::summonWorker, player, request));

    std::vector<std::pair<int32_t, int32_t>> spawned;
    for (Creature* creature : world.map().getCreatures())
    {
        EXPECT_EQ(caster, creature->getSeat());
        spawned.emplace_back(creature->getPositionTile()->getX(), creature->getPositionTile()->getY());
    }
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {3, 1}, {2, 1}}), spawned);
    // All three free (three free workers): no mana taken.
    EXPECT_DOUBLE_EQ(1000.0, caster->getMana());

    // Nothing but bad tiles: refused, so no cool-down starts.
    BDPacket bad;
    bad << uint32_t(3) << int32_t(4) << int32_t(1) << int32_t(5) << int32_t(1) << int32_t(0) << int32_t(0);
    EXPECT_FALSE(SpellManager::castSpell(world.mapPtr(), SpellType::summonWorker, player, bad));
    EXPECT_EQ(3u, world.map().getCreatures().size());
}

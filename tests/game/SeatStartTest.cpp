/*
 * Checks what a game start gives a seat from the real configuration files: its spawn pool and its
 * worker class. The fixture loads the configuration, and the test copies the creature classes into
 * a map, names a faction per seat and runs initSeat on each. Three seats cover a known faction, an
 * unknown one and the rogue seat.
 */
#include "GameWorld.h"

#include "entities/CreatureDefinition.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using GameTest::World;

namespace
{
//! The game's own configuration (data/config), as the server has it when a game starts.
class SeatStartTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the test never runs with a null
    // mConfig because of a missing file.
    void SetUp() override
    {
        const std::string configPath = std::string(BD_DATA_DIR) + "config/";
        ASSERT_TRUE(TestSupport::fileExists(configPath + "factions.cfg")) << "the game's factions file is missing";
        boost::filesystem::create_directories(mSounds.path() + "Relative/Default");
        mConfig = std::make_unique<ConfigManager>(configPath, std::string(), mSounds.path());
    }

    // Declared before mConfig, so it is destroyed after it and the directory outlasts the manager
    // that was given its path.
    TestSupport::TempDir mSounds;
    std::unique_ptr<ConfigManager> mConfig;
};
}

TEST_F(SeatStartTest, GameStartFillsTheSpawnPoolAndTheWorkerClassFromTheFaction)
{
    World world(3, 3, { { 1, 1 }, { 2, 2 } });
    // A server map holds the configured classes as a level load gives them (not owned).
    for (const auto& entry : mConfig->getCreatureDefinitions())
        world.mMap.addCreatureDefinition(entry.second);
    Seat* rogue = Seat::createRogueSeat(&world.mMap);
    ASSERT_TRUE(world.mMap.addSeat(rogue));
    const std::string faction = mConfig->getFactions().front();
    world.seat(1)->mFaction = faction;
    world.seat(2)->mFaction = "Nowhere";

    // Opened before initSeat runs, because the complaints checked at the end are written during
    // that call.
    ConfigTest::ScopedLog log;
    for (Seat* seat : world.mMap.getSeats())
        seat->initSeat();

    const std::vector<std::string>& pool = mConfig->getFactionSpawnPool(faction);
    // The size is asserted, not just expected, because the loop indexes both lists by the same i.
    ASSERT_EQ(world.seat(1)->getSpawnPool().size(), pool.size());
    for (size_t i = 0; i < pool.size(); ++i)
    {
        EXPECT_EQ(world.seat(1)->getSpawnPool()[i].first->getClassName(), pool[i]);
        EXPECT_FALSE(world.seat(1)->getSpawnPool()[i].second);
    }
    ASSERT_NE(world.seat(1)->getDefaultWorkerClass(), nullptr);
    EXPECT_EQ(world.seat(1)->getDefaultWorkerClass()->getClassName(), mConfig->getFactionWorkerClass(faction));
    ASSERT_NE(rogue->getDefaultWorkerClass(), nullptr);
    EXPECT_EQ(rogue->getDefaultWorkerClass()->getClassName(), mConfig->getDefaultWorkerClass());
    EXPECT_TRUE(rogue->getSpawnPool().empty());

    // An unknown faction starts the seat without a pool or a worker class, and says so.
    EXPECT_TRUE(world.seat(2)->getSpawnPool().empty());
    EXPECT_EQ(world.seat(2)->getDefaultWorkerClass(), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::critical, "Empty spawn pool seatId=2, faction=Nowhere"));
    EXPECT_TRUE(log.contains(LogLevel::critical, "No valid default worker class for seatId=2, faction: Nowhere"));
}

// A hungry creature's choice of a free chicken: only a chicken it can walk to. A chicken
// across water from a walker is left alone (choosing it ended the eating on an empty path,
// logged CRITICAL, and the next search chose it again), while a reachable one farther off is
// still chosen.

#include "JobTestWorld.h"

#include "creatureaction/CreatureActionEatChicken.h"
#include "creatureaction/CreatureActionSearchFood.h"
#include "entities/ChickenEntity.h"

#include <gtest/gtest.h>

namespace
{
class CreatureActionSearchFoodTest : public ::testing::Test
{
protected:
    // The walker stands at (3, 1); a column of water at x = 4 keeps it from (5, 1), two
    // tiles away. (0, 1) lies three tiles away on its own side.
    CreatureActionSearchFoodTest() : mWorld({"....~..", "....~..", "....~.."}) {}

    void SetUp() override
    {
        ASSERT_TRUE(JobTestWorld::actionStackWorks()) << "the creatures' action stack must hold what is pushed on it";
        // Teams, flood-fill tables and colours, as a game's start makes them.
        mWorld.map().initTeamIds();
        mWalker = mWorld.addCreature(mWorld.addClass("Walker"), mWorld.seat(1), 3, 1);
        mWalker->computeVisibleTiles();
        mWalker->setHunger(90.0);
    }

    ChickenEntity* addChicken(int32_t x, int32_t y)
    {
        ChickenEntity* chicken = new ChickenEntity(&mWorld.map(), "Test");
        chicken->addToGameMap();
        chicken->setPosition(Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        return chicken;
    }

    //! Runs the creature's actions as its turns do, a few passes each, for some turns.
    void runTurns(int turns)
    {
        for (int turn = 0; turn < turns && mWalker->peekAction() != nullptr; ++turn)
            for (int pass = 0; pass < 5 && JobTestWorld::step(*mWalker); ++pass)
            {
            }
    }

    JobTestWorld mWorld;
    Creature* mWalker = nullptr;
};
} // namespace

TEST_F(CreatureActionSearchFoodTest, OnlyAChickenTheCreatureCanWalkToIsChosen)
{
    ASSERT_FALSE(mWorld.map().pathExists(mWalker, mWorld.tile(3, 1), mWorld.tile(5, 1)));
    ChickenEntity* acrossWater = addChicken(5, 1);

    // The chicken across the water is the only food in sight: none is chosen, and nothing
    // runs into an empty path.
    mWalker->pushAction(std::make_unique<CreatureActionSearchFood>(*mWalker, false));
    runTurns(3);
    EXPECT_EQ(nullptr, mWalker->peekAction());
    EXPECT_FALSE(acrossWater->getLockEat());
    EXPECT_EQ(std::vector<std::string>(), mWorld.log().messages(LogLevel::critical));

    // A chicken on the walker's side, farther than the other one, is chosen.
    ChickenEntity* reachable = addChicken(0, 1);
    mWalker->pushAction(std::make_unique<CreatureActionSearchFood>(*mWalker, false));
    EXPECT_TRUE(JobTestWorld::step(*mWalker));
    EXPECT_EQ(CreatureActionType::eatChicken, JobTestWorld::topType(*mWalker));
    EXPECT_TRUE(reachable->getLockEat());
    EXPECT_FALSE(acrossWater->getLockEat());
    EXPECT_EQ(std::vector<std::string>(), mWorld.log().messages(LogLevel::critical));
    mWalker->clearActionQueue();
}

// The stack check that comes before the test leaves the map as it found it: the walker is the
// map's first creature (its name takes the first number) and no other creature stands on any
// tile of it.
TEST_F(CreatureActionSearchFoodTest, TheStackCheckLeavesTheMapAsItFoundIt)
{
    EXPECT_EQ(mWalker->getName(), "Walker1");
    for (int32_t x = 0; x < mWorld.map().getMapSizeX(); ++x)
        for (int32_t y = 0; y < mWorld.map().getMapSizeY(); ++y)
        {
            const uint32_t expected = (x == 3 && y == 1) ? 1u : 0u;
            EXPECT_EQ(mWorld.tile(x, y)->numEntitiesByType(GameEntityType::creature), expected) << x << "," << y;
        }
}

// A keeper's first research on the shipped Twin Barrows, played headless by the server's own
// turns: the keeper digs out and builds a library of 3 x 3 in the open (one active spot, the
// smallest library that researches), a dormitory and a hatchery of 3 x 2, and queues the
// Workshop at the start; the other keeper does nothing. A class of the keeper's faction that
// works in libraries comes, takes the library's place, and the Workshop is done within a
// generous bound, for either faction and a few seeds.
#include "HeadlessGame.h"
#include "ResearchGame.h"

#include "../support/TestSupport.h"

#include "entities/CreatureDefinition.h"
#include "utils/ConfigManager.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(FirstResearchTest, TheSmallestLibraryDrawsAResearcherAndTheQueuedWorkshopIsDone)
{
    HeadlessGame::GameConfig config;
    const ConfigManager& definitions = ConfigManager::getSingleton();
    for (const char* faction : {"Barrowfolk", "Emberhost"})
    {
        for (uint32_t seed = 1; seed <= 3; ++seed)
        {
            ResearchGame::Plan plan;
            plan.mLevelPath = std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level";
            plan.mSeed = seed;
            plan.mFaction = faction;
            plan.mMaxTurns = 2000;
            const ResearchGame::Outcome outcome = ResearchGame::play(plan);
            SCOPED_TRACE(std::string(faction) + ", seed " + std::to_string(seed) + ": "
                + ResearchGame::describe(outcome));
            ASSERT_EQ("", outcome.mProblem);
            EXPECT_EQ(1, outcome.mLibrarySpots);
            if (outcome.mFirstReader == -1)
            {
                ADD_FAILURE() << "no creature ever took the library's place";
                continue;
            }
            const std::vector<std::string>& pool = definitions.getFactionSpawnPool(faction);
            EXPECT_NE(pool.end(), std::find(pool.begin(), pool.end(), outcome.mReaderClass));
            EXPECT_TRUE(ResearchGame::worksInLibrary(definitions.getCreatureDefinition(outcome.mReaderClass)));
            EXPECT_NE(-1, outcome.mDone) << "the Workshop was not done in " << plan.mMaxTurns << " turns";
        }
    }
}

// The same keeper builds its dormitory and hatchery at once and its library only at turn 1000,
// when the portal has brought the ten fighters that a seat has before its portals: the
// portal's own allowance leaves places, so the class that researches still comes and takes
// the library's place.
TEST(FirstResearchTest, ALibraryBuiltAfterTenFightersCameStillDrawsAResearcher)
{
    HeadlessGame::GameConfig config;
    const ConfigManager& definitions = ConfigManager::getSingleton();
    for (const char* faction : {"Barrowfolk", "Emberhost"})
    {
        for (uint32_t seed = 1; seed <= 3; ++seed)
        {
            ResearchGame::Plan plan;
            plan.mLevelPath = std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level";
            plan.mSeed = seed;
            plan.mFaction = faction;
            plan.mLibraryTurn = 1000;
            plan.mMaxTurns = 1600;
            plan.mStopAtFirstReader = true;
            const ResearchGame::Outcome outcome = ResearchGame::play(plan);
            SCOPED_TRACE(std::string(faction) + ", seed " + std::to_string(seed) + ": "
                + ResearchGame::describe(outcome));
            ASSERT_EQ("", outcome.mProblem);
            ASSERT_NE(-1, outcome.mLibraryBuilt);
            EXPECT_EQ(1, outcome.mLibrarySpots);
            EXPECT_GE(outcome.mFightersAtLibrary, static_cast<int32_t>(definitions.getMaxCreaturesPerSeatDefault()));
            ASSERT_NE(-1, outcome.mFirstReader) << "no creature ever took the library's place";
            EXPECT_TRUE(ResearchGame::worksInLibrary(definitions.getCreatureDefinition(outcome.mReaderClass)));
        }
    }
}

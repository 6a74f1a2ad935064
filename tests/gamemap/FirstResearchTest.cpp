// A keeper's first research on the shipped Twin Barrows, played headless by the server's own
// turns: the keeper digs out and builds a library of 3 x 3 in the open (one active spot, the
// smallest library that researches), a dormitory and a hatchery of 3 x 2, and queues the
// Workshop at the start; the other keeper does nothing. A class of the keeper's faction that
// works in libraries comes, takes the library's place, and the Workshop is done within a
// generous bound, for either faction and a few seeds. Also the computer keepers of a shipped
// level, each of which builds its own library.
#include "HeadlessGame.h"
#include "ResearchGame.h"

#include "../support/TestSupport.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/ConfigManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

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

// Every seat of the shipped The Great Deep held by a computer keeper: no keeper meets another
// early, so no fighter dies or leaves to free a place. Each keeper still builds its library
// while its places are not all taken, draws a class that researches and finishes its first
// skill, within a generous bound, for a few seeds.
TEST(FirstResearchTest, EveryComputerKeeperOnTheGreatDeepResearches)
{
    HeadlessGame::GameConfig config;
    const int32_t maxTurns = 3000;
    for (uint32_t seed = 1; seed <= 3; ++seed)
    {
        HeadlessGame::Server server;
        ASSERT_TRUE(server.startGame(std::string(BD_DATA_DIR) + "levels/skirmish/TheGreatDeep.level", seed));
        GameMap& map = server.map();
        struct SeatTurns
        {
            size_t mDoneAtStart = 0;
            int32_t mLibrary = -1;
            int32_t mResearcher = -1;
            int32_t mFirstSkill = -1;
        };
        std::map<int32_t, SeatTurns> seats;
        for (const Seat* seat : map.getSeats())
            if (seat->getId() != 0)
                seats[seat->getId()].mDoneAtStart = seat->getSkillDone().size();
        ASSERT_EQ(4u, seats.size());
        size_t finished = 0;
        for (int32_t turn = 1; turn <= maxTurns && finished < seats.size(); ++turn)
        {
            server.playTurn();
            for (Seat* seat : map.getSeats())
            {
                auto at = seats.find(seat->getId());
                if (at == seats.end())
                    continue;
                if (at->second.mLibrary == -1 && map.numRoomsByTypeAndSeat(RoomType::library, seat) > 0)
                    at->second.mLibrary = turn;
                if (at->second.mResearcher == -1)
                    for (const Creature* creature : map.getCreaturesBySeat(seat))
                        if (ResearchGame::worksInLibrary(creature->getDefinition()))
                            at->second.mResearcher = turn;
                if (at->second.mFirstSkill == -1 && seat->getSkillDone().size() > at->second.mDoneAtStart)
                {
                    at->second.mFirstSkill = turn;
                    ++finished;
                }
            }
        }
        for (const auto& entry : seats)
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", seat " + std::to_string(entry.first) + ": library "
                + std::to_string(entry.second.mLibrary) + ", a class that researches came "
                + std::to_string(entry.second.mResearcher) + ", first skill done "
                + std::to_string(entry.second.mFirstSkill));
            EXPECT_NE(-1, entry.second.mLibrary);
            EXPECT_NE(-1, entry.second.mResearcher);
            EXPECT_NE(-1, entry.second.mFirstSkill) << "no skill done in " << maxTurns << " turns";
        }
    }
}

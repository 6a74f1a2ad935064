// The game's own classes, factions and spawn conditions (data/config/) against the smallest
// library that researches: 3 x 3 in the open, whose one active spot is its middle. For every
// faction a portal brings a class that works in libraries to a keeper whose only library is
// that one, and without a library it brings none; that class likes the library best, so no other
// room draws it away. Every seat of every shipped level may build that library from the start
// and plays a faction of the game.
#include "../fixtures/defs/LogCapture.h"
#include "../support/TestSupport.h"

#include "entities/CreatureDefinition.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "spawnconditions/SpawnCondition.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
//! A keeper's dungeon by numbers: active spots per room kind and gold, no creatures.
class DungeonView : public SpawnSeatView
{
public:
    int32_t countActiveSpots(RoomType roomType) const override
    {
        auto it = mActiveSpots.find(roomType);
        return it == mActiveSpots.end() ? 0 : it->second;
    }
    int32_t countCreaturesOfClass(const std::string&) const override { return 0; }
    int32_t getGold() const override { return mGold; }

    std::map<RoomType, int32_t> mActiveSpots;
    int32_t mGold = 0;
};

bool worksInLibrary(const CreatureDefinition* def)
{
    if (def == nullptr || def->isWorker())
        return false;
    const CreatureRoomAffinity& affinity = def->getRoomAffinity(RoomType::library);
    return affinity.mLikeness > 0 && affinity.mEfficiency > 0.0;
}

class ResearcherSpawnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
        mConfig = std::make_unique<ConfigManager>(
            std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path() + "sounds/");
    }

    //! The classes a faction's portal brings, one arrival after another, to the dungeon: as many
    //! arrivals as its pool has classes, so that each class whose conditions hold has come (a
    //! class comes at once the first time they hold).
    std::vector<const CreatureDefinition*> arrivals(const std::string& faction, const DungeonView& dungeon)
    {
        SpawnChoice::SpawnPool pool;
        for (const std::string& name : mConfig->getFactionSpawnPool(faction))
            pool.emplace_back(mConfig->getCreatureDefinition(name), false);
        const SpawnChoice::ConditionsLookup conditions = [this](const CreatureDefinition& def)
            -> const std::vector<const SpawnCondition*>& { return mConfig->getCreatureSpawnConditions(&def); };
        const SpawnChoice::DrawInt lowest = [](int32_t a, int32_t) { return a; };
        std::vector<const CreatureDefinition*> came;
        for (size_t i = 0; i < pool.size(); ++i)
            came.push_back(SpawnChoice::chooseNextFighterClass(pool, dungeon, conditions,
                mConfig->getBaseSpawnPoint(), 1, lowest).mDefinition);
        return came;
    }

    LogCapture mLog;
    TestSupport::TempDir mDir;
    std::unique_ptr<ConfigManager> mConfig;
};
} // namespace

TEST_F(ResearcherSpawnTest, EveryFactionDrawsAResearcherForALibraryWithOneActiveSpot)
{
    ASSERT_FALSE(mConfig->getFactions().empty());
    for (const std::string& faction : mConfig->getFactions())
    {
        // The keeper's other first rooms (a dormitory and a hatchery of 3 x 2) hold no active
        // spot; whatever gold it kept.
        for (int32_t gold : {0, 3000})
        {
            SCOPED_TRACE(faction + ", gold " + std::to_string(gold));
            DungeonView dungeon;
            dungeon.mGold = gold;
            const std::vector<const CreatureDefinition*> without = arrivals(faction, dungeon);
            EXPECT_EQ(without.end(), std::find_if(without.begin(), without.end(), worksInLibrary))
                << "a class that works in libraries came without a library";

            dungeon.mActiveSpots[RoomType::library] = 1;
            const std::vector<const CreatureDefinition*> with = arrivals(faction, dungeon);
            auto researcher = std::find_if(with.begin(), with.end(), worksInLibrary);
            ASSERT_NE(with.end(), researcher) << "no class that works in libraries came";
            const std::vector<CreatureRoomAffinity>& likes = (*researcher)->getRoomAffinities();
            ASSERT_FALSE(likes.empty());
            EXPECT_EQ(RoomType::library, likes.front().mRoomType)
                << (*researcher)->getClassName() << " likes another room better than the library";
        }
    }
}

TEST_F(ResearcherSpawnTest, EveryShippedSeatMayBuildALibraryAndPlaysAKnownFaction)
{
    std::vector<std::string> levels;
    for (const char* folder : {"levels/skirmish/", "levels/multiplayer/"})
        Helper::listFilesWithExtension(std::string(BD_DATA_DIR) + folder, levels, ".level");
    ASSERT_GE(levels.size(), 7u);
    const std::vector<std::string>& factions = mConfig->getFactions();
    for (const std::string& level : levels)
    {
        SCOPED_TRACE(level);
        GameMap map(true, GameMapType::gameMap);
        ASSERT_TRUE(map.loadLevel(level));
        for (const Seat* seat : map.getSeats())
        {
            if (seat->getId() == 0)
                continue;
            SCOPED_TRACE("seat " + std::to_string(seat->getId()));
            EXPECT_TRUE(seat->getFaction() == "Choice"
                || std::find(factions.begin(), factions.end(), seat->getFaction()) != factions.end())
                << seat->getFaction();
            EXPECT_TRUE(seat->isSkillDone(SkillType::roomLibrary));
        }
        map.clearAll();
    }
}

// Seeded games of computer keepers, played headless, against digests and final levels kept in
// tests/fixtures/golden/: any change of what the game does on a turn shows as a changed digest
// at that turn. A change that alters the game on purpose writes the fixtures again with
// BD_GOLDEN_UPDATE=1 set (in the same commit, saying why).
#include "HeadlessGame.h"

#include "../support/TestSupport.h"

#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct GoldenGame
{
    std::string mName;
    //! A shipped level under data/, or empty for the generated one below.
    std::string mLevel;
    uint32_t mSeed;
    int32_t mTurns;
    //! The game must show a fight (the generated map of creatures in contact).
    bool mFights;
};

//! A small map whose dungeons are joined, with fighters of both factions next to each other.
HeadlessGame::LevelPlan contactPlan()
{
    HeadlessGame::LevelPlan plan;
    plan.mSize = 48;
    plan.mSeed = 5;
    plan.mFightersPerSeat = 16;
    plan.mContact = true;
    return plan;
}

struct Played
{
    std::string mDigests;
    std::string mLevel;
    //! Whether some creature fought at some turn.
    bool mFought = false;
};

Played play(const GoldenGame& game, const TestSupport::TempDir& dir)
{
    Played played;
    std::string levelPath = std::string(BD_DATA_DIR) + game.mLevel;
    if (game.mLevel.empty())
    {
        levelPath = dir.path() + game.mName + ".level";
        TestSupport::writeFile(levelPath, HeadlessGame::generateLevel(contactPlan()));
    }
    HeadlessGame::Server server;
    if (!server.startGame(levelPath, game.mSeed))
    {
        ADD_FAILURE() << "cannot start " << levelPath;
        return played;
    }
    for (int32_t turn = 0; turn <= game.mTurns; ++turn)
    {
        if (turn > 0)
            server.playTurn();
        const std::string state = HeadlessGame::stateText(server.map(), false);
        played.mDigests += std::to_string(turn) + " " + HeadlessGame::hashText(state) + "\n";
        played.mFought = played.mFought || state.find(" fight\n") != std::string::npos
            || state.find(" fight ") != std::string::npos;
    }
    const std::string written = dir.path() + game.mName + "-final.level";
    if (!MapHandler::writeGameMapToFile(written, server.map()))
        ADD_FAILURE() << "cannot write " << written;
    else
        played.mLevel = TestSupport::readFile(written);
    return played;
}

//! The first line where the digests part, as "turn N".
std::string firstDifferentTurn(const std::string& expected, const std::string& actual)
{
    const std::vector<std::string> a = TestSupport::splitLines(expected);
    const std::vector<std::string> b = TestSupport::splitLines(actual);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    {
        const std::string x = i < a.size() ? a[i] : "<end>";
        const std::string y = i < b.size() ? b[i] : "<end>";
        if (x != y)
            return "first at line " + std::to_string(i + 1) + ": \"" + x + "\" then \"" + y + "\"";
    }
    return std::string();
}

const std::vector<GoldenGame>& games()
{
    static const std::vector<GoldenGame> all{
        {"FourHollows", "levels/multiplayer/FourHollows.level", 7, 1500, false},
        {"TwinBarrows", "levels/skirmish/TwinBarrows.level", 8, 1500, false},
        {"EmberRift", "levels/skirmish/EmberRift.level", 9, 600, false},
        {"ThreeCrowns", "levels/skirmish/ThreeCrowns.level", 10, 600, false},
        {"TheGreatDeep", "levels/skirmish/TheGreatDeep.level", 11, 300, false},
        {"SunkenCrossing", "levels/multiplayer/SunkenCrossing.level", 12, 600, false},
        {"SixHalls", "levels/multiplayer/SixHalls.level", 13, 600, false},
        {"Contact", "", 5, 600, true},
    };
    return all;
}
} // namespace

TEST(GoldenGameTest, SeededGamesPlayAsTheFixturesSay)
{
    HeadlessGame::GameConfig config;
    TestSupport::TempDir dir;
    const std::string folder = std::string(BD_TEST_FIXTURES) + "golden/";
    const bool update = std::getenv("BD_GOLDEN_UPDATE") != nullptr;
    for (const GoldenGame& game : games())
    {
        SCOPED_TRACE(game.mName);
        const Played played = play(game, dir);
        if (game.mFights)
        {
            EXPECT_TRUE(played.mFought) << "no creature fought: the game shows too little";
        }
        const std::string digestsFile = folder + game.mName + ".digests";
        const std::string levelFile = folder + game.mName + ".level";
        if (update)
        {
            boost::filesystem::create_directories(folder);
            TestSupport::writeFile(digestsFile, played.mDigests);
            TestSupport::writeFile(levelFile, played.mLevel);
            continue;
        }
        ASSERT_TRUE(TestSupport::fileExists(digestsFile)) << digestsFile;
        const std::string expectedDigests = TestSupport::readFile(digestsFile);
        const std::string expectedLevel = TestSupport::readFile(levelFile);
        EXPECT_EQ("", firstDifferentTurn(expectedDigests, played.mDigests));
        EXPECT_EQ("", firstDifferentTurn(expectedLevel, played.mLevel)) << "the final written level";
        if (expectedDigests != played.mDigests || expectedLevel != played.mLevel)
        {
            // What this build played, to compare by hand.
            boost::filesystem::create_directories("golden-actual");
            TestSupport::writeFile("golden-actual/" + game.mName + ".digests", played.mDigests);
            TestSupport::writeFile("golden-actual/" + game.mName + ".level", played.mLevel);
        }
    }
}

// The same seed played twice in one process gives the same game: nothing of the first game
// (addresses, statics, caches) leaks into the second.
TEST(GoldenGameTest, SecondGameInTheSameProcessPlaysTheSame)
{
    HeadlessGame::GameConfig config;
    TestSupport::TempDir dir;
    const GoldenGame game{"Contact", "", 5, 300, true};
    const Played first = play(game, dir);
    const Played second = play(game, dir);
    EXPECT_EQ("", firstDifferentTurn(first.mDigests, second.mDigests));
    EXPECT_EQ(first.mLevel, second.mLevel);
}

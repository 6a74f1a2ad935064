/*
 * Checks goals from their text form to what the player reads. readGoals turns level text into
 * owned goals and writeGoals turns them back, so parsing, sub goal blocks and broken input are
 * tested by comparing text and structure. makeSeat supplies a seat with chosen counts, against
 * which goals are then evaluated and their messages built. The last test goes through a whole map
 * instead, from the goal's text to the objectives string shown to the player.
 */
#include "../gamemap/GameMapWorld.h"

#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "goals/Goal.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace
{
//! Reads goals as the level reader does: keyword after keyword until "[/Goals]".
std::vector<std::unique_ptr<Goal>> readGoals(const std::string& text, bool* streamGood = nullptr)
{
    // instantiateFromStream is handed the keyword already read and takes the arguments and any sub
    // goal blocks itself, so the loop sees top-level keywords only. It returns null for an unknown
    // keyword or a broken block; the former leaves the stream good and reading goes on, the latter
    // fails it and ends the loop.
    std::istringstream is(text);
    std::vector<std::unique_ptr<Goal>> goals;
    std::string token;
    while (is >> token && token != "[/Goals]")
    {
        Goal* goal = Goal::instantiateFromStream(token, is);
        if (goal != nullptr)
            goals.emplace_back(goal);
    }
    // The conversion tests for failure, not for end of input: text ending right at [/Goals] still
    // counts as good, while text that runs out before the tag does not.
    if (streamGood != nullptr)
        *streamGood = static_cast<bool>(is);
    return goals;
}

std::string writeGoals(const std::vector<std::unique_ptr<Goal>>& goals)
{
    // No end tag is written, so a caller that reads the text back must append [/Goals].
    std::ostringstream os;
    for (const auto& goal : goals)
        Goal::exportToStream(os, *goal);
    return os.str();
}

//! A seat whose claimed tiles and mined gold come from a seat block.
std::unique_ptr<Seat> makeSeat(uint32_t claimedTiles, int32_t goldMined)
{
    auto seat = std::make_unique<Seat>(nullptr);
    std::istringstream block("seatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tKeeper\nstartingX\t0\nstartingY\t0\n"
                             "colorId\t1\ngold\t0\ngoldMined\t"
        + std::to_string(goldMined) + "\nmana\t0\n[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n"
        "[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n");
    EXPECT_TRUE(seat->importFromStream(block));
    // The block has no entry for claimed tiles, so the count is set directly.
    seat->mNumClaimedTiles = claimedTiles;
    return seat;
}

TEST(GoalTest, KeywordsMakeTheirKindsAndUnknownOnesAreSkipped)
{
    // Seven entries go in and five goals come out: NoSuchGoal is unknown, and claimntiles is
    // skipped because keywords are case-sensitive.
    auto goals = readGoals("KillAllEnemies\tnullptr\nNoSuchGoal\t12\nProtectCreature\t\t Bob \nClaimNTiles\t 100\n"
                           "MineNGold\t-5000\nProtectDungeonTemple\nclaimntiles\t3\n[/Goals]");
    ASSERT_EQ(5u, goals.size());
    EXPECT_NE(nullptr, dynamic_cast<GoalKillAllEnemies*>(goals[0].get()));
    EXPECT_EQ("", goals[0]->getArguments());
    auto* protect = dynamic_cast<GoalProtectCreature*>(goals[1].get());
    ASSERT_NE(nullptr, protect);
    // Leading blanks and tabs go, trailing ones stay part of the name.
    EXPECT_EQ("Bob ", protect->getCreatureName());
    auto* claim = dynamic_cast<GoalClaimNTiles*>(goals[2].get());
    ASSERT_NE(nullptr, claim);
    EXPECT_EQ(100u, claim->getNumberOfTiles());
    auto* mine = dynamic_cast<GoalMineNGold*>(goals[3].get());
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(-5000, mine->getGoldToMine());
    EXPECT_NE(nullptr, dynamic_cast<GoalProtectDungeonTemple*>(goals[4].get()));
}

TEST(GoalTest, EmptyArgumentsAreWrittenAsNullptr)
{
    // One goal has no argument at all and the other the word nullptr; both are written out alike.
    auto goals = readGoals("ProtectDungeonTemple\nKillAllEnemies\tnullptr\n[/Goals]");
    EXPECT_EQ("ProtectDungeonTemple\tnullptr\nKillAllEnemies\tnullptr\n", writeGoals(goals));
}

TEST(GoalTest, SuccessBlockWithTwoEntries)
{
    // The line "+ 2" makes the next two goals sub goals of ClaimNTiles, which is why the top level
    // holds one goal instead of three.
    auto goals = readGoals("ClaimNTiles\t100\n+ 2\nMineNGold\t5000\nProtectCreature\tBob\n[/Goals]");
    ASSERT_EQ(1u, goals.size());
    ASSERT_EQ(2u, goals[0]->numSuccessSubGoals());
    EXPECT_EQ(0u, goals[0]->numFailSubGoals());
    EXPECT_EQ("MineNGold", goals[0]->getSuccessSubGoal(0)->getName());
    EXPECT_EQ("5000", goals[0]->getSuccessSubGoal(0)->getArguments());
    EXPECT_EQ("Bob", goals[0]->getSuccessSubGoal(1)->getArguments());
    EXPECT_EQ("ClaimNTiles\t100\n+ 2\nMineNGold\t5000\nProtectCreature\tBob\n", writeGoals(goals));
}

// A goal with both blocks, and nested blocks, reads back exactly as written.
TEST(GoalTest, BothBlocksRoundTripAtEveryDepth)
{
    // The root gets two success sub goals, the second with a block of each kind, and one fail sub
    // goal with a success block of its own.
    auto root = std::make_unique<GoalClaimNTiles>("ClaimNTiles", "10");
    auto* success = new GoalMineNGold("MineNGold", "100");
    success->addSuccessSubGoal(new GoalProtectCreature("ProtectCreature", "Bob"));
    success->addFailSubGoal(new GoalKillAllEnemies("KillAllEnemies", ""));
    root->addSuccessSubGoal(new GoalProtectDungeonTemple("ProtectDungeonTemple", ""));
    root->addSuccessSubGoal(success);
    auto* fail = new GoalClaimNTiles("ClaimNTiles", "20");
    fail->addSuccessSubGoal(new GoalMineNGold("MineNGold", "7"));
    root->addFailSubGoal(fail);

    std::vector<std::unique_ptr<Goal>> written;
    written.push_back(std::move(root));
    // A plain goal after the nested ones shows that the root's blocks end where they should; it
    // must come back without sub goals.
    written.push_back(std::make_unique<GoalKillAllEnemies>("KillAllEnemies", ""));
    std::string text = writeGoals(written);

    auto readBack = readGoals(text + "[/Goals]");
    ASSERT_EQ(2u, readBack.size());
    EXPECT_EQ(text, writeGoals(readBack));

    const Goal& goal = *readBack[0];
    ASSERT_EQ(2u, goal.numSuccessSubGoals());
    ASSERT_EQ(1u, goal.numFailSubGoals());
    EXPECT_EQ("ProtectDungeonTemple", goal.getSuccessSubGoal(0)->getName());
    const Goal& nested = *goal.getSuccessSubGoal(1);
    ASSERT_EQ(1u, nested.numSuccessSubGoals());
    ASSERT_EQ(1u, nested.numFailSubGoals());
    EXPECT_EQ("KillAllEnemies", nested.getFailSubGoal(0)->getName());
    EXPECT_EQ(0u, nested.getFailSubGoal(0)->numFailSubGoals());
    EXPECT_EQ("20", goal.getFailSubGoal(0)->getArguments());
    EXPECT_EQ(1u, goal.getFailSubGoal(0)->numSuccessSubGoals());
    EXPECT_EQ(0u, readBack[1]->numSuccessSubGoals());
}

TEST(GoalTest, BrokenBlocksFailTheStream)
{
    // In turn: a count far too large, a negative one, one that is no number, and a count of two
    // followed by a single goal.
    const char* texts[] = {
        "ClaimNTiles\t1\n+ 1000000\nMineNGold\t1\n[/Goals]",
        "ClaimNTiles\t1\n+ -1\n[/Goals]",
        "ClaimNTiles\t1\n+ x\n[/Goals]",
        "ClaimNTiles\t1\n+ 2\nMineNGold\t1\n",
    };
    for (const char* text : texts)
    {
        bool good = true;
        auto goals = readGoals(text, &good);
        EXPECT_FALSE(good) << text;
        // The outer goal is dropped too, although its own line is well formed.
        EXPECT_TRUE(goals.empty()) << text;
    }

    // Nesting deeper than a level needs is refused rather than followed.
    std::string deep;
    // A chain of 101 goals, complete down to the end tag, so nothing but its depth can be the
    // reason for refusal.
    for (int i = 0; i < 100; ++i)
        deep += "ClaimNTiles\t1\n+ 1\n";
    deep += "ClaimNTiles\t1\n[/Goals]";
    bool good = true;
    EXPECT_TRUE(readGoals(deep, &good).empty());
    EXPECT_FALSE(good);
}

TEST(GoalTest, SubGoalsOfAnUnknownKeywordAreConsumed)
{
    // The "+ 1" block takes ClaimNTiles with it. Were the block left in the stream, ClaimNTiles
    // would turn up as a second top-level goal.
    auto goals = readGoals("Unknown\tx\n+ 1\nClaimNTiles\t5\nMineNGold\t6\n[/Goals]");
    ASSERT_EQ(1u, goals.size());
    EXPECT_EQ("MineNGold", goals[0]->getName());
}

TEST(GoalTest, ClaimAndMineCompareAsTheirTypesDo)
{
    GameMap gameMap(true, GameMapType::gameMap);
    auto seat = makeSeat(10, 10);
    struct Case
    {
        const char* keyword;
        const char* arguments;
        bool met;
    };
    // The seat has 10 claimed tiles and 10 gold mined, and reaching the number is enough. Tiles
    // are unsigned, so -1 becomes 4294967295 and is out of reach; abc reads as 0 and is met at
    // once. Gold is signed, so -1 is already passed.
    const Case cases[] = {
        {"ClaimNTiles", "0", true},
        {"ClaimNTiles", "10", true},
        {"ClaimNTiles", "11", false},
        {"ClaimNTiles", "-1", false},
        {"ClaimNTiles", "abc", true},
        {"MineNGold", "10", true},
        {"MineNGold", "11", false},
        {"MineNGold", "-1", true},
    };
    for (const Case& c : cases)
    {
        // The stream starts right after the keyword, as it does in readGoals.
        std::istringstream is(std::string("\t") + c.arguments + "\n");
        std::unique_ptr<Goal> goal(Goal::instantiateFromStream(c.keyword, is));
        ASSERT_NE(nullptr, goal);
        EXPECT_EQ(c.met, goal->isMet(*seat, gameMap)) << c.keyword << " " << c.arguments;
        EXPECT_EQ(!c.met, goal->isUnmet(*seat, gameMap)) << c.keyword << " " << c.arguments;
        // Falling short leaves these goals unmet, not failed.
        EXPECT_FALSE(goal->isFailed(*seat, gameMap));
    }
}

TEST(GoalTest, Texts)
{
    auto seat = makeSeat(7, 300);
    GoalClaimNTiles claim("ClaimNTiles", "-1");
    EXPECT_EQ("Claimed 7 of 4294967295 tiles.", claim.getDescription(*seat));
    EXPECT_EQ("You have claimed more than 4294967295 tiles.", claim.getSuccessMessage(*seat));
    GoalMineNGold mine("MineNGold", "5000");
    EXPECT_EQ("Mined 300 of 5000 gold coins.", mine.getDescription(*seat));
    EXPECT_EQ("You have failed to mine more than 5000 gold coins.", mine.getFailedMessage(*seat));
    GoalKillAllEnemies kill("KillAllEnemies", "");
    EXPECT_EQ("Kill all enemy creatures,\ntemples and portals.", kill.getDescription(*seat));
    GoalProtectCreature protect("ProtectCreature", "Bob");
    EXPECT_EQ("Protect the creature named Bob.", protect.getDescription(*seat));
    EXPECT_EQ("Bob is not alive", protect.getFailedMessage(*seat));
    GoalProtectDungeonTemple temple("ProtectDungeonTemple", "");
    EXPECT_EQ("Your dungeon temple has been destroyed", temple.getFailedMessage(*seat));
    EXPECT_EQ("goalName\targuments", Goal::getFormat());
}
}

TEST(GoalTest, TheObjectivesShowTheLevelsNamesAsText)
{
    // The goal names a creature that the level chose, markup and all: the objectives text is
    // markup, and an unknown font in it would stop the client's GUI. The name stays text.
    GameMapWorld world({"..."}, {1});
    Seat* seat = world.seat(1);
    Player* player = world.addPlayer(seat, true);
    // The name holds one backslash, written twice for C++. In the objectives the opening bracket
    // gets a backslash before it and the backslash is doubled; the closing bracket stays as it is.
    std::istringstream is("\t[font = 'NoSuchFont']War\\den\n");
    world.map().addGoalForAllSeats(Goal::instantiateFromStream("ProtectCreature", is));
    seat->checkAllGoals();
    ASSERT_EQ(1u, seat->numUncompleteGoals());

    const std::string text = world.map().getGoalsStringForPlayer(player);
    EXPECT_NE(std::string::npos, text.find("Protect the creature named \\[font = 'NoSuchFont']War\\\\den.\n"))
        << text;
}


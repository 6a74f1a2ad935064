// The replay of a skirmish and the player's choice on the "Leave the game?" question, when the
// program is ended (SIGTERM) while the question is open: a replay whose box the player ticked
// with a click is kept in the user's replay folder, whole; one left unticked is removed, as on
// any leaving of a live game. (The shut-down disconnected the client, deleting the file, before
// the screen read its box.)

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <csignal>
#include <string>
#include <vector>

namespace
{
using Client = GameWindow::Client;
using std::chrono::seconds;
}

TEST(KeptReplayTest, TheProgramEndedWithTheLeaveQuestionOpenFollowsTheReplayBox)
{
    struct Case
    {
        const char* name;
        bool tick;
    };
    for (const Case& c : {Case{"kept", true}, Case{"removed", false}})
    {
        SCOPED_TRACE(c.name);
        GameWindow game;
        ASSERT_TRUE(game.started()) << game.startFailure();
        ASSERT_NO_FATAL_FAILURE(startSkirmish(game, "Twin Barrows"));
        const std::string replays = game.userDir() + "replay/";
        ASSERT_EQ(filesIn(replays, ".bdr").size(), 1u) << "the game records its replay";

        // Esc: the question, its box unticked; the player ticks it with a click, or leaves it.
        game.key("Escape");
        std::string box;
        ASSERT_TRUE(game.waitClient([&](const Client& client) {
            return client.find("ConfirmExit/YesOption") != nullptr
                && client.find("ConfirmExit/SaveReplayCheckbox", &box) != nullptr;
        })) << game.log();
        EXPECT_FALSE(game.client().isChecked(box));
        if (c.tick)
        {
            ASSERT_TRUE(game.click(box));
            ASSERT_TRUE(game.waitClient([&](const Client& client) { return client.isChecked(box); }));
        }
        game.freshClient();
        game.screenshot(std::string("kept_replay_question_") + c.name);

        // The program is ended with the question open.
        game.process().signal(SIGTERM);
        ASSERT_TRUE(game.waitForExit(seconds(60))) << game.log();
        EXPECT_EQ(game.exitStatus(), 0) << game.log();
        const std::vector<std::string> left = filesIn(replays, ".bdr");
        if (c.tick)
        {
            ASSERT_EQ(left.size(), 1u) << game.log();
            EXPECT_GT(boost::filesystem::file_size(left[0]), 0u);
        }
        else
        {
            EXPECT_EQ(left.size(), 0u);
        }
    }
}

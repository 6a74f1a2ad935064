// The replay of a game and the player's keep-the-replay box. A skirmish whose program is ended
// (SIGTERM) while the "Leave the game?" question is open: a replay whose box the player ticked
// with a click is kept in the user's replay folder, whole; one left unticked is removed, as on
// any leaving of a live game (the shut-down reads the box before it disconnects the client,
// which removes the file). A joiner's game that the host ended: the window that says so offers
// the box ticked, since the player did not choose that end; kept as it stands the replay stays,
// unticked it goes.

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

TEST(KeptReplayTest, AGameTheServerEndedKeepsItsReplayUnlessThePlayerUnticksTheBox)
{
    struct Case
    {
        const char* name;
        bool untick;
    };
    for (const Case& c : {Case{"kept", false}, Case{"removed", true}})
    {
        SCOPED_TRACE(c.name);
        const int port = TestSupport::freePort();
        ASSERT_GT(port, 0);
        GameWindow host({"--port", std::to_string(port)});
        GameWindow guest({"--port", std::to_string(port)});
        ASSERT_NO_FATAL_FAILURE(hostAndJoinerPlay(host, guest));
        const std::string replays = guest.userDir() + "replay/";
        ASSERT_EQ(filesIn(replays, ".bdr").size(), 1u) << "the game records its replay";

        // The host leaves for its main menu, which ends the game for the joiner.
        host.key("Escape");
        std::string yes;
        ASSERT_TRUE(host.waitClient([&](const Client& client) {
            return client.find("ConfirmExit/YesOption", &yes) != nullptr;
        }));
        ASSERT_TRUE(host.click(yes));
        ASSERT_TRUE(host.waitForMode(MODE_MAIN)) << host.log();

        std::string box;
        std::string button;
        ASSERT_TRUE(guest.waitClient([&](const Client& client) {
            return client.find("ServerLostWindow/ServerLostText") != nullptr
                && client.find("ServerLostWindow/SaveReplayCheckbox", &box) != nullptr
                && client.find("ServerLostWindow/MainMenuButton", &button) != nullptr;
        }, seconds(30))) << guest.log();
        EXPECT_TRUE(guest.client().isChecked(box));
        if (c.untick)
        {
            ASSERT_TRUE(guest.click(box));
            ASSERT_TRUE(guest.waitClient([&](const Client& client) { return !client.isChecked(box); }));
        }
        guest.freshClient();
        guest.screenshot(std::string("kept_replay_server_lost_") + c.name);
        ASSERT_TRUE(guest.click(button));
        ASSERT_TRUE(guest.waitForMode(MODE_MAIN)) << guest.log();

        const std::vector<std::string> left = filesIn(replays, ".bdr");
        if (c.untick)
        {
            EXPECT_EQ(left.size(), 0u);
        }
        else
        {
            ASSERT_EQ(left.size(), 1u) << guest.log();
            EXPECT_GT(boost::filesystem::file_size(left[0]), 0u);
        }
    }
}

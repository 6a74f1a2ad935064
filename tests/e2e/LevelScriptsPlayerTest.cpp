// A level's own scripts in a game, as a player meets them: a skirmish on Twin Barrows, whose
// "[Scripts]" section binds one script to the game clock (five seconds in) and one to the
// first creature that reaches a tile at the edge of the gold seam. The clock's script speaks
// once in the console; a worker sent to that tile makes the other one speak; the game runs on
// while they do.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// What the level's two scripts print (data/python/).
const std::string ClockScriptText = "The barrow spirits whisper: a seam of gold runs between the two keepers.";
const std::string SeamScriptText = "A creature of the western keeper stands at the edge of the gold seam.";

}

TEST(LevelScriptsPlayerTest, TheLevelsScriptsSpeakInTheConsoleAsTheGameRuns)
{
    GameWindow game({"--port", std::to_string(TestSupport::freePort())});
    ASSERT_TRUE(game.started()) << game.startFailure();

    // Into a skirmish on the level, from the main menu.
    startSkirmish(game, "Twin Barrows");
    if (HasFatalFailure())
        return;

    // The console shows what the scripts print.
    game.key("grave");
    ASSERT_TRUE(game.waitForWidget("WindowConsole/Editbox")) << game.log();

    // Five seconds into the game the clock's script speaks, once.
    ASSERT_TRUE(game.waitClient(
        [](const GameWindow::Client& c) { return countConsoleItems(c, ClockScriptText) > 0; }, std::chrono::seconds(90)))
        << consoleItems(game.client()) << game.log();
    const int64_t turnThen = game.freshClient().turn;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.turn >= turnThen + 10; },
        std::chrono::seconds(60)));
    EXPECT_EQ(1, countConsoleItems(game.client(), ClockScriptText)) << consoleItems(game.client());

    // A worker of the western keeper (seat 1) sent to the tile at the seam's edge (13, 9):
    // the first creature there makes the tile's script speak (a worker may have been there
    // first on its own: the script spoke then).
    game.type("cheats.setcreaturedest('Delver3', 13, 9)");
    game.key("Return");
    EXPECT_TRUE(game.waitClient(
        [](const GameWindow::Client& c) { return countConsoleItems(c, SeamScriptText) > 0; }, std::chrono::seconds(90)))
        << consoleItems(game.client()) << game.log();
    game.screenshot("level_scripts_console");
    EXPECT_EQ(1, countConsoleItems(game.client(), SeamScriptText)) << consoleItems(game.client());

    // The game went on all the while.
    const int64_t turnAfter = game.freshClient().turn;
    EXPECT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.turn > turnAfter; }));

    game.key("Escape");
    ASSERT_TRUE(game.quit());
    EXPECT_EQ(0, game.exitStatus());
}

// Quitting while the console's Python will not stop, as a player does it in a skirmish on
// Twin Barrows: a text that swallows every interruption while it sleeps, then the game's
// own Quit (Escape, "Yes"): the main menu comes within a few seconds; in the next game the
// console runs Python again, a text sleeps for ever, and the signal that ends the program
// (SIGTERM, as Ctrl+C) ends it within a few seconds with status 0 after the game's own
// shut-down. A text that computes in C holds the interpreter for good: the next skirmish
// plays all the same, its console says that it waits for the interpreter, and the signal
// still ends the program.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>

namespace
{
using std::chrono::seconds;

//! Types a text into the open console and sends it; waits until the output shows the answer.
void send(GameWindow& game, const std::string& text, const std::string& answer)
{
    game.type(text);
    game.key("Return");
    EXPECT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return countConsoleItems(c, answer) > 0; }))
        << text << " gave:\n" << consoleItems(game.client());
}

//! Opens the console over the game screen.
void openConsole(GameWindow& game)
{
    game.key("grave");
    ASSERT_TRUE(game.waitForWidget("WindowConsole/Editbox")) << game.log();
}

//! The game's Quit (Escape closes the console, Escape asks, "Yes"): the main menu comes
//! within a few seconds.
void quitToMenu(GameWindow& game)
{
    game.key("Escape");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return !c.has("WindowConsole"); }));
    game.key("Escape");
    ASSERT_TRUE(game.click("Root/ConfirmExit/YesOption"));
    const auto quitAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(game.waitForMode(MODE_MAIN, seconds(20))) << game.log();
    std::cout << "Quit to the main menu took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt).count()
              << " ms" << std::endl;
}

//! SIGTERM ends the program within a few seconds, with status 0 after the game's own
//! shut-down; returns its log.
std::string endBySignal(GameWindow& game)
{
    game.process().signal(SIGTERM);
    const auto signalAt = std::chrono::steady_clock::now();
    EXPECT_TRUE(game.waitForExit(seconds(20))) << game.log();
    std::cout << "The program ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalAt).count()
              << " ms after the signal" << std::endl;
    EXPECT_EQ(0, game.exitStatus());
    const std::string log = game.log();
    for (const char* line : {"Exit requested by signal", "Main loop ended after ", "Disconnecting client...",
             "Stopping server...", "destructor of BDFrameListener"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    EXPECT_EQ(std::string::npos, log.find("Fatal signal")) << log;
    return log;
}

int countLines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

const std::string LeftBehind = "The console's Python did not stop within 2000 ms: it is left running on its own";
//! What the console shows while the interpreter is held by a text of an earlier one.
const std::string Busy = "The console's Python is busy with an earlier text; it starts when that ends.";
}

TEST(ConsoleQuitTest, QuittingEndsTheGameWhateverTheConsolesPythonDoes)
{
    GameWindow game({"--port", std::to_string(TestSupport::freePort())});
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(startSkirmish(game, "Twin Barrows"));

    // A text that sleeps and swallows the interruption that would end it.
    ASSERT_NO_FATAL_FAILURE(openConsole(game));
    send(game,
        "import time; exec(\"print('swallowing')\\nwhile True:\\n try:\\n  time.sleep(10**7)\\n except BaseException:\\n"
        "  pass\")",
        "swallowing");
    game.screenshot("console_quit_swallowing");

    // The game's Quit: the main menu comes, the text is left to its thread.
    ASSERT_NO_FATAL_FAILURE(quitToMenu(game));
    EXPECT_EQ(1, countLines(game.log(), LeftBehind)) << game.log();

    // The next game's console runs Python on the interpreter left behind, fresh.
    ASSERT_NO_FATAL_FAILURE(startSkirmish(game, "Twin Barrows"));
    ASSERT_NO_FATAL_FAILURE(openConsole(game));
    send(game, "6*7", "42");
    send(game, "time", "[Python exception] NameError");
    // A text that says it runs, then sleeps for ever.
    send(game, "import time; print('asleep'); time.sleep(10**7)", "asleep");
    game.screenshot("console_quit_asleep");

    // The signal ends the program within a few seconds, after the game's own shut-down.
    const std::string log = endBySignal(game);
    EXPECT_EQ(2, countLines(log, LeftBehind)) << log;
}

TEST(ConsoleQuitTest, AComputationThatHoldsThePythonForGoodDoesNotHoldTheNextGame)
{
    GameWindow game({"--port", std::to_string(TestSupport::freePort())});
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(startSkirmish(game, "Twin Barrows"));

    // A sum computed in C holds the interpreter lock for hours; no interruption reaches it.
    ASSERT_NO_FATAL_FAILURE(openConsole(game));
    send(game, "print('computing'); sum(range(10**13))", "computing");
    game.screenshot("console_held_computing");
    ASSERT_NO_FATAL_FAILURE(quitToMenu(game));
    EXPECT_EQ(1, countLines(game.log(), LeftBehind)) << game.log();

    // The next skirmish comes up and plays.
    ASSERT_NO_FATAL_FAILURE(startSkirmish(game, "Twin Barrows"));
    const int64_t turn = game.freshClient().turn;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.turn >= turn + 5; }, seconds(60)))
        << game.log();

    // Its console says that it waits for the interpreter; a text typed there waits too, and
    // the game goes on.
    ASSERT_NO_FATAL_FAILURE(openConsole(game));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return countConsoleItems(c, Busy) == 1; }))
        << consoleItems(game.client());
    game.type("6*7");
    game.key("Return");
    const int64_t typedAt = game.freshClient().turn;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.turn >= typedAt + 5; }, seconds(60)))
        << game.log();
    game.screenshot("console_held_next_game");
    const GameWindow::Client client = game.freshClient();
    EXPECT_EQ(0, countConsoleItems(client, "42")) << consoleItems(client);
    EXPECT_EQ(0, countConsoleItems(client, "The up to now console commands")) << consoleItems(client);

    // Back on the map the game plays on.
    game.key("Escape");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return !c.has("WindowConsole"); }));
    const int64_t closedAt = game.freshClient().turn;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.mode == MODE_GAME && c.turn >= closedAt + 3; },
        seconds(60)));
    game.screenshot("console_held_next_game_map");

    endBySignal(game);
}

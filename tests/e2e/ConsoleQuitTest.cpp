// Quitting while the console's Python will not stop, as a player does it in a skirmish on
// Twin Barrows: a text that swallows every interruption while it sleeps, then the game's
// own Quit (Escape, "Yes"): the main menu comes within a few seconds; in the next game the
// console runs Python again, a text sleeps for ever, and the signal that ends the program
// (SIGTERM, as Ctrl+C) ends it within a few seconds with status 0 after the game's own
// shut-down.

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

int countLines(const std::string& text, const std::string& line)
{
    int count = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

const std::string LeftBehind = "The console's Python did not stop within 2000 ms: it is left running on its own";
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
    game.key("Escape");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return !c.has("WindowConsole"); }));
    game.key("Escape");
    ASSERT_TRUE(game.click("Root/ConfirmExit/YesOption"));
    const auto quitAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(game.waitForMode(MODE_MAIN, seconds(20))) << game.log();
    std::cout << "Quit to the main menu took "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt).count()
              << " ms" << std::endl;
    EXPECT_EQ(1, countLines(game.log(), LeftBehind)) << game.log();

    // The next game's console runs Python on the interpreter left behind, fresh.
    ASSERT_NO_FATAL_FAILURE(startSkirmish(game, "Twin Barrows"));
    ASSERT_NO_FATAL_FAILURE(openConsole(game));
    send(game, "6*7", "42");
    send(game, "time", "[Python exception] NameError");
    // A line that never ends (with a word that says it runs): it sleeps for ever.
    send(game, "import time; print('asleep'); time.sleep(10**7)", "asleep");
    game.screenshot("console_quit_asleep");

    // The signal ends the program within a few seconds, after the game's own shut-down.
    game.process().signal(SIGTERM);
    const auto signalAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(game.waitForExit(seconds(20))) << game.log();
    std::cout << "The program ended "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalAt).count()
              << " ms after the signal" << std::endl;
    EXPECT_EQ(0, game.exitStatus());
    const std::string log = game.log();
    for (const char* line : {"Exit requested by signal", "Main loop ended after ", "Disconnecting client...",
             "Stopping server...", "destructor of BDFrameListener"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    EXPECT_EQ(2, countLines(log, LeftBehind)) << log;
    EXPECT_EQ(std::string::npos, log.find("Fatal signal")) << log;
}

// The scripts a level binds to game events, run by the console without a window: the event
// that fires a script returns at once, so a script that waits or never ends does not hold
// the frame (and the console's end still stops it), and a script has no console input; the scripts belong to the level that
// this program's own server read and end with the game that played it, so a later game on
// another server (or after a lobby left) runs none of them.
#include "gamemap/MapHandler.h"
#include "modes/GameEditorModeConsole.h"
#include "modes/PythonConsole.h"
#include "network/BDServer.h"
#include "utils/Event.h"
#include "utils/Subject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
//! This program's own server, running (it read the level); no sockets.
class LocalServer : public BDServer
{
public:
    LocalServer() { setConnected(true); }
    ~LocalServer() override { setConnected(false); }
};

class LevelScriptsTest : public ::testing::Test
{
protected:
    ~LevelScriptsTest() override { MapHandler::getLevelScripts().clear(); }

    //! What the level reader puts into the table for one "[Scripts]" line.
    static void levelScript(const std::string& event, std::vector<int32_t> key, const std::string& script)
    {
        MapHandler::getLevelScripts()[event].emplace(std::move(key), script);
    }

    //! Waits (bounded) until the condition holds.
    template <typename Condition>
    static bool waitFor(Condition condition)
    {
        for (int i = 0; i < 2000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    }

    //! The clock reaching minutes:seconds, as the frame listener tells the console.
    static void clockTick(GameEditorModeConsole& console, int32_t minutes, int32_t seconds)
    {
        Subject clock;
        console.onNotify(clock, ClockTick(minutes, seconds));
    }

    //! The output items once the event scripts have run.
    static std::vector<std::string> outputAfterScripts(GameEditorModeConsole& console)
    {
        EXPECT_TRUE(waitFor([&]() { return !console.getPython().isRunningEventScripts(); }));
        console.update();
        std::vector<std::string> items = console.getOutputItems();
        items.erase(items.begin()); // the welcome text
        return items;
    }
};

TEST_F(LevelScriptsTest, AnEventScriptThatWaitsOrNeverEndsDoesNotHoldTheFrame)
{
    levelScript("ClockTick", {0, 5}, "answer = input()\nprint('clock ' + answer)\n");
    levelScript("ClockTick", {0, 6}, "while True:\n    pass\n");
    LocalServer server;
    GameEditorModeConsole console(nullptr);

    // The clock's tick comes back at once. The script has no console input: its input()
    // meets an end of file, and the player's next text runs as the player's own.
    std::future<void> tick = std::async(std::launch::async, [&]() { clockTick(console, 0, 5); });
    ASSERT_TRUE(tick.wait_for(std::chrono::seconds(10)) == std::future_status::ready) << "the event waited for its script";
    tick.get();
    const std::vector<std::string> output = outputAfterScripts(console);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0].rfind("[Python exception] EOFError: EOF when reading a line", 0), 0u) << output[0];
    EXPECT_FALSE(console.getPython().isWaitingForInput());
    console.getPython().sendText("'go'");
    ASSERT_TRUE(waitFor([&]() { return !console.getPython().isBusy(); }));
    console.update();
    EXPECT_EQ(console.getOutputItems().back(), "'go'");

    // A script that never ends: the tick returns, the player's texts still run beside it.
    clockTick(console, 0, 6);
    EXPECT_TRUE(console.getPython().isRunningEventScripts());
    console.getPython().sendText("6*7");
    ASSERT_TRUE(waitFor([&]() { return !console.getPython().isBusy(); }));
    console.update();
    EXPECT_EQ(console.getOutputItems().back(), "42");
    EXPECT_TRUE(console.getPython().isRunningEventScripts());
    // The console's end (the screen's) stops it.
}

TEST_F(LevelScriptsTest, TheScriptsOfALevelEndWithItsGame)
{
    // A local game: this program's server read the level.
    levelScript("ClockTick", {0, 5}, "print('first level')\n");
    {
        LocalServer server;
        GameEditorModeConsole console(nullptr);
        clockTick(console, 0, 5);
        clockTick(console, 0, 4); // no script at that time
        EXPECT_EQ(outputAfterScripts(console), std::vector<std::string>({"first level", ""}));
    }
    // The game ends with its screen's console: the level's scripts go.
    EXPECT_TRUE(MapHandler::getLevelScripts().empty());

    // The next game is on another server: nothing of the last local level fires.
    {
        GameEditorModeConsole console(nullptr);
        clockTick(console, 0, 5);
        EXPECT_TRUE(outputAfterScripts(console).empty());
    }

    // A local server read a level, but its lobby was left (the server stopped) before a
    // game began; then a game on another server: the table still holds the scripts, and
    // still none runs.
    levelScript("ClockTick", {0, 5}, "print('left in the lobby')\n");
    {
        GameEditorModeConsole console(nullptr);
        clockTick(console, 0, 5);
        EXPECT_TRUE(outputAfterScripts(console).empty());
    }

    // In the editor, another level read by the same screen replaces the table: the earlier
    // level's script is bound no more.
    levelScript("ClockTick", {0, 5}, "print('first level')\n");
    {
        LocalServer server;
        GameEditorModeConsole console(nullptr);
        MapHandler::getLevelScripts().clear();
        levelScript("ClockTick", {1, 0}, "print('second level')\n");
        clockTick(console, 0, 5);
        EXPECT_TRUE(outputAfterScripts(console).empty());
    }
}
} // namespace

// The services that the game screen drives around the map, used as a player uses them in a
// skirmish on Twin Barrows: the minimap pane shows the map's colours and a click on it moves
// the view; the console opens with the grave key over the map, runs Python (an expression,
// the console's help text of a command, an error with its traceback) and a cheat that
// changes the server's game, and Escape gives the keys back to the map.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
//! Types a text into the open console and sends it; waits until the output shows the answer.
void send(GameWindow& game, const std::string& text, const std::string& answer)
{
    game.type(text);
    game.key("Return");
    EXPECT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return countConsoleItems(c, answer) > 0; }))
        << text << " gave:\n" << consoleItems(game.client());
}

//! Pixels of the rectangle within tolerance of the colour in every channel.
int countColour(const GameWindow::Image& image, const GameWindow::Rect& r, int red, int green, int blue)
{
    int count = 0;
    for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x < r.x2; ++x)
        {
            const std::array<int, 3> p = image.pixel(x, y);
            if (std::abs(p[0] - red) <= 8 && std::abs(p[1] - green) <= 8 && std::abs(p[2] - blue) <= 8)
                ++count;
        }
    return count;
}
}

TEST(ConsoleAndMiniMapTest, TheMiniMapShowsTheMapAndTheConsoleRunsPythonOverIt)
{
    GameWindow game({"--port", std::to_string(TestSupport::freePort())});
    ASSERT_TRUE(game.started()) << game.startFailure();
    startSkirmish(game, "Twin Barrows");
    if (HasFatalFailure())
        return;

    // The minimap pane (bottom right) draws the tiles around the view, four pixels a tile, in
    // the map's colours: the fog over what the keeper has not seen, the floor claimed by the
    // local seat in its colour (red), the dirt walls. Outside the map it stays black.
    std::string miniMapPath;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.find("/MiniMap", &miniMapPath); }));
    GameWindow::Rect pane = game.client().widgets[miniMapPath];
    pane = {pane.x1 + 8, pane.y1 + 8, pane.x2 - 8, pane.y2 - 8, true}; // inside its frame
    game.moveTo(pane.x1 - 300, pane.y1 - 200); // the keeper's hand away from it
    game.freshClient();
    const std::string shot = game.screenshot("minimap_twinbarrows");
    ASSERT_FALSE(shot.empty());
    const GameWindow::Image image = GameWindow::loadImage(shot);
    ASSERT_TRUE(image.valid());
    EXPECT_GT(image.countNonBlack(pane.x1, pane.y1, pane.x2, pane.y2), 4000) << "the minimap pane is black";
    EXPECT_GT(countColour(image, pane, 100, 100, 100), 1000) << "no fog";
    EXPECT_GT(countColour(image, pane, 170, 20, 20), 100) << "no floor claimed by seat 1";
    EXPECT_GT(countColour(image, pane, 91, 45, 12), 50) << "no dirt walls";

    // A click on the minimap moves the view: the tiles come out elsewhere on the screen.
    // (On the local seat's floor farthest from the pane's centre, the view's target.)
    int clickX = 0;
    int clickY = 0;
    int farthest = -1;
    for (int y = pane.y1; y < pane.y2; ++y)
        for (int x = pane.x1; x < pane.x2; ++x)
        {
            const int distance = std::abs(x - (pane.x1 + pane.x2) / 2) + std::abs(y - (pane.y1 + pane.y2) / 2);
            if (image.pixel(x, y) == std::array<int, 3>{170, 20, 20} && distance > farthest)
            {
                farthest = distance;
                clickX = x;
                clickY = y;
            }
        }
    const GameWindow::Client before = game.freshClient();
    game.clickAt(clickX, clickY);
    EXPECT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.tilePixels != before.tilePixels; }))
        << "the view did not move";

    // The grave key opens the console over the map; its own character is not typed.
    game.key("grave");
    ASSERT_TRUE(game.waitForWidget("WindowConsole/Editbox")) << game.log();
    EXPECT_EQ(game.client().mode, MODE_GAME);
    EXPECT_EQ(game.client().text("WindowConsole/Editbox").find('`'), std::string::npos);

    send(game, "6*7", "42");
    // A cheat travels to the server and changes its game: a creature of the local seat.
    const GameWindow::Server server = game.server();
    std::string creature;
    for (const GameWindow::Server::Creature& c : server.creatures)
        if (c.seat == 1 && c.level < 7)
            creature = c.name;
    ASSERT_FALSE(creature.empty()) << "no creature of seat 1 below level 7";
    send(game, "cheats.setcreaturelevel('" + creature + "', 7)", ">> setcreaturelevel " + creature + " 7");
    EXPECT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
        for (const GameWindow::Server::Creature& c : s.creatures)
            if (c.name == creature)
                return c.level == 7;
        return false;
    })) << game.log();
    // The help of a cheat is the console's help text of its command.
    send(game, "help(cheats.addgold)", "'addgold' adds the given amount of gold to one player.");
    // An error shows its kind, its message and where it happened.
    send(game, "(lambda: 1 / 0)()", "[Python exception] ZeroDivisionError: division by zero");
    EXPECT_GT(countConsoleItems(game.client(), "<lambda>"), 0) << consoleItems(game.client());
    game.screenshot("console_in_game");

    // Escape closes it; the map's keys work again (F1: the help window).
    game.key("Escape");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return !c.has("WindowConsole"); }));
    EXPECT_FALSE(game.client().paused) << "the console's Escape is not the quit key";
    game.key("F1");
    EXPECT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.find("/GameHelpWindow") != nullptr; }));

    ASSERT_TRUE(game.quit());
    EXPECT_EQ(0, game.exitStatus());
}

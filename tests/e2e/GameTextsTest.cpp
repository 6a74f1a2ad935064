// Texts that a level wrote reach the player as text, and the windows that show the server's
// texts work, in the real window with real input:
// - a saved game whose name, description, goal and creature names carry GUI markup (an
//   unknown font, however spaced, a "/" in a name) loads and plays: the load menu, the lobby
//   and the objectives (F3) show the markup as written, and the game goes on;
// - the middle button opens the stats window of a creature (the one named with a "/"): the
//   server's text replaces "Loading...", the server sends it while the window is open and
//   stops once its close button is clicked;
// - F8 saves a screenshot into the user folder, in the game and in the editor;
// - the editor's event pane draws its marked-up lines: a saved map's line in green, without
//   its tags.
// Screenshots: build/screenshots/texts_*.png.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using std::chrono::seconds;
using Client = GameWindow::Client;
using Server = GameWindow::Server;

const std::string Markup = "[font = 'NoSuchFont']";
const std::string SlashName = "War/den";
const std::string MarkupName = "[font='NoSuchFont']Imp";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t pos = text.find(from);
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

//! Twin Barrows with markup in every text the level chooses.
std::string markedUpLevel()
{
    std::string level = TestSupport::readFile(std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level");
    level = replaced(level, "Name\tTwin Barrows", "Name\tTwin " + Markup + "Barrows");
    level = replaced(level, "through a gold seam.", "through a gold seam. " + Markup + "Beware.");
    level = replaced(level, "ProtectDungeonTemple\tnullptr\n",
        "ProtectDungeonTemple\tnullptr\nProtectCreature\t" + Markup + "Warden\n");
    level = replaced(level, "\tDelver1\t", "\t" + SlashName + "\t");
    level = replaced(level, "\tDelver2\t", "\t" + MarkupName + "\t");
    return level;
}

std::vector<std::string> screenshotsIn(const std::string& folder)
{
    std::vector<std::string> files;
    boost::system::error_code error;
    for (boost::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.rfind("BDscreenshot_", 0) == 0 && it->path().extension() == ".png")
            files.push_back(name);
    }
    return files;
}

//! F8 writes one more screenshot into the user folder.
::testing::AssertionResult screenshotKeyWorks(GameWindow& game)
{
    const std::size_t before = screenshotsIn(game.userDir()).size();
    // Pressed again should a loaded machine lose the key.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        game.key("F8");
        if (ChildProcess::waitUntil(seconds(10), [&] { return screenshotsIn(game.userDir()).size() > before; }))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no new BDscreenshot_*.png in " << game.userDir() << " (had " << before
                                         << ")";
}

//! Opens a sub-menu of the main menu and clicks one of its buttons, again while the screen
//! it leads to does not come (a click during the sub-menu's slide may miss).
::testing::AssertionResult fromMainMenu(GameWindow& game, const std::string& menuButton, const std::string& button,
    int mode)
{
    if (!game.waitForMode(MODE_MAIN))
        return ::testing::AssertionFailure() << "no main menu\n" << game.log();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (!game.client().has("MenuMain/" + button) && !game.click("MenuMain/" + menuButton))
            return ::testing::AssertionFailure() << "no " << menuButton;
        if (game.waitForWidget("MenuMain/" + button, seconds(10)))
            game.click("MenuMain/" + button);
        if (game.waitForMode(mode, seconds(10)))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << button << " did not lead to screen " << mode;
}

const Server::Creature* creature(const Server& s, const std::string& name)
{
    for (const Server::Creature& c : s.creatures)
        if (c.name == name)
            return &c;
    return nullptr;
}

//! The path of the shown window whose text is the title.
std::string windowTitled(const Client& c, const std::string& title)
{
    for (const auto& text : c.texts)
        if (text.second == title && c.has(text.first))
            return text.first;
    return std::string();
}

//! Whether the creature stands at its work, and so stays on its tile for a few turns.
bool atWork(const Server::Creature& c)
{
    return c.action == "digTile" || c.action == "claimGroundTile" || c.action == "claimWallTile";
}

//! Middle-clicks the creature's tile while it works there until its stats window shows;
//! the window's path, or "" with what went wrong.
std::string openStatsWindow(GameWindow& game, const std::string& name, const std::string& title, std::string& why)
{
    const auto deadline = std::chrono::steady_clock::now() + seconds(180);
    for (int attempt = 0; attempt < 20 && std::chrono::steady_clock::now() < deadline; ++attempt)
    {
        Server::Creature c;
        if (!game.waitServer([&](const Server& s) {
                const Server::Creature* found = creature(s, name);
                if (found != nullptr)
                    c = *found;
                return found != nullptr && atWork(*found);
            }, seconds(20)))
        {
            why += "not at work (" + c.action + "); ";
            continue;
        }
        const int x = static_cast<int>(std::floor(c.x + 0.5));
        const int y = static_cast<int>(std::floor(c.y + 0.5));
        int px = 0;
        int py = 0;
        if (!game.waitClient([&](const Client& client) { return mapPixel(client, x, y, px, py); }, seconds(10)))
        {
            why += "tile out of view; ";
            continue;
        }
        game.moveTo(px, py);
        if (!game.waitClient([&](const Client& client) { return client.hoverX == x && client.hoverY == y; }, seconds(5)))
        {
            why += "not hovered; ";
            continue;
        }
        game.clickAt(px, py, 2);
        std::string path;
        if (game.waitClient([&](const Client& client) { return !(path = windowTitled(client, title)).empty(); },
                seconds(5)))
            return path;
        why += "no window after the click; ";
    }
    return std::string();
}
}

TEST(GameTextsTest, ALevelsMarkupIsTextAndTheStatsWindowFollowsTheServer)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    TestSupport::writeFile(game.userDir() + "saves/Markup.level", markedUpLevel());

    // The load menu shows the description as written.
    ASSERT_TRUE(fromMainMenu(game, "StartSkirmishButton", "SkirmishSubMenuWindow/LoadSkirmishButton", MODE_LOAD));
    ASSERT_TRUE(game.clickItem("MenuLoad/LevelWindowFrame/SaveGameSelect", "Markup.level"));
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("MenuLoad/LevelWindowFrame/MapDescriptionText").find(Markup + "Beware.") != std::string::npos;
    })) << game.client().text("MenuLoad/LevelWindowFrame/MapDescriptionText");
    game.screenshot("texts_load_menu");
    ASSERT_TRUE(game.click("MenuLoad/LevelWindowFrame/LaunchButton"));

    // The lobby names the level as written; the computer keeper takes the other seat.
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers") == "Please configure map : Twin " + Markup + "Barrows"
            && c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat2") == "AI Normal";
    })) << game.client().text("MenuConfigureSeats/ListPlayers");
    game.screenshot("texts_lobby");
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_GAME, seconds(60))) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) { return c.turn >= 3; }, seconds(90))) << game.log();

    // The objectives name the creature of the goal as the level wrote it, and the game goes on.
    const std::string objectives = "Root/ObjectivesWindow/ObjectivesText";
    for (int attempt = 0; attempt < 3 && !game.client().has(objectives); ++attempt)
    {
        game.key("F3");
        game.waitClient([&](const Client& c) { return c.has(objectives); }, seconds(10));
    }
    ASSERT_TRUE(game.waitClient([&](const Client& c) {
        return c.has(objectives)
            && c.text(objectives).find("Protect the creature named \\" + Markup + "Warden.") != std::string::npos;
    })) << game.client().text(objectives) << game.log();
    const int64_t shownAt = game.client().turn;
    EXPECT_TRUE(game.waitClient([&](const Client& c) { return c.turn >= shownAt + 3; }, seconds(60)))
        << "the game stopped with the objectives open\n" << game.log();
    ASSERT_TRUE(game.process().running()) << game.log();
    game.screenshot("texts_objectives");
    game.key("F3");
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return !c.has(objectives); }));

    // The middle button opens the stats window of the creature named with a "/": the
    // server's text replaces "Loading..." and comes every turn while the window is open.
    const Server::Creature* warden = creature(game.server(), SlashName);
    ASSERT_NE(warden, nullptr);
    const std::string title = SlashName + " (" + warden->className + ")";
    std::string why;
    const std::string window = openStatsWindow(game, SlashName, title, why);
    ASSERT_FALSE(window.empty()) << "no stats window of " << SlashName << ": " << why;
    ASSERT_TRUE(game.waitClient([&](const Client& c) {
        return c.text(window + "/TextDisplay").find("Level: ") != std::string::npos;
    })) << "still '" << game.client().text(window + "/TextDisplay") << "'";
    EXPECT_TRUE(game.waitServer([](const Server& s) {
        return s.creatureSubscriptions == std::vector<std::string>{SlashName};
    }));
    game.screenshot("texts_stats_window");
    // Its close button ends the window and the server's sending.
    ASSERT_TRUE(game.click(window + "/__auto_closebutton__"));
    EXPECT_TRUE(game.waitClient([&](const Client& c) { return !c.has(window); }));
    EXPECT_TRUE(game.waitServer([](const Server& s) { return s.creatureSubscriptions.empty(); }))
        << game.server().creatureSubscriptions.size();

    EXPECT_TRUE(screenshotKeyWorks(game));
    const int64_t turn = game.client().turn;
    // No screen met a fault in drawing these texts (the frame would have gone on without it).
    EXPECT_EQ(game.log().find("a CEGUI exception"), std::string::npos) << game.log();
    EXPECT_TRUE(game.waitClient([&](const Client& c) { return c.turn >= turn + 2; }, seconds(60))) << game.log();
    ASSERT_TRUE(game.quit());
    EXPECT_EQ(0, game.exitStatus());
}

TEST(GameTextsTest, TheEditorDrawsItsEventLinesAndTakesScreenshots)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_TRUE(fromMainMenu(game, "MapEditorButton", "EditorSubMenuWindow/EditorNewButton", MODE_EDITOR_NEW));
    const std::string form = "MenuEditorNew/LevelWindowFrame/";
    typeInto(game, form + "LevelFilenameEdit", "Texts");
    typeInto(game, form + "LevelWidthEdit", "16");
    typeInto(game, form + "LevelHeightEdit", "12");
    typeInto(game, form + "LevelTitleEdit", "Texts");
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(game.click(form + "LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, seconds(90))) << game.log();
    ASSERT_TRUE(game.waitServer([](const Server& s) { return s.mapX > 0 && !s.tiles.empty(); }, seconds(90)));

    EXPECT_TRUE(screenshotKeyWorks(game));

    // F5 saves the map; the server's line shows in the event pane in its colour (green), its
    // tags read as markup rather than printed.
    const std::string events = "EDITORGUI/GameEventText";
    const auto saved = [&](const Client& c) {
        return c.has(events) && c.text(events).find("Map saved successfully as: ") != std::string::npos;
    };
    for (int attempt = 0; attempt < 3 && !saved(game.client()); ++attempt)
    {
        game.key("F5");
        game.waitClient(saved, seconds(15));
    }
    ASSERT_TRUE(saved(game.client())) << game.log();
    game.moveTo(10, 400); // the pointer away from the pane
    game.freshClient();
    const std::string shot = game.screenshot("texts_editor_saved");
    ASSERT_FALSE(shot.empty());
    const GameWindow::Image image = GameWindow::loadImage(shot);
    ASSERT_TRUE(image.valid());
    const GameWindow::Rect pane = game.client().widgets.at(events);
    int green = 0;
    for (int y = pane.y1; y < pane.y2; ++y)
        for (int x = pane.x1; x < pane.x2; ++x)
        {
            const std::array<int, 3> p = image.pixel(x, y);
            if (p[1] > 150 && p[0] < 90 && p[2] < 90)
                ++green;
        }
    EXPECT_GT(green, 40) << "the saved map's line is not drawn in green in the event pane";
    EXPECT_EQ(game.log().find("a CEGUI exception"), std::string::npos) << game.log();

    ASSERT_TRUE(game.quit());
    EXPECT_EQ(0, game.exitStatus());
}

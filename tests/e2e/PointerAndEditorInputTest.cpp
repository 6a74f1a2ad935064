// The pointer between the map and the GUI, and the editor's mouse, with real X input in the
// real window. In a skirmish: over the map the tile under the pointer is hovered, the keeper
// hand shows and the room to build tells its price beside the pointer; over the top bar, the
// empty part of the build panel, a button (with its tooltip) and a dialog none of the three
// is there, and back over the map all three return. In the map editor: the brush's hover
// text is a word, a creature in the hand goes down with one right click after a left click,
// the Options button works after the File menu was opened, and the red selection box does
// not outlive the editor into the next game. The settings window names the minimap kinds in
// words and still stores their names. Outcomes are read from the game's state probe; the
// screenshots go to build/screenshots/pointer_*.png.

#include "EditorSteps.h"
#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace editorsteps;
using std::chrono::seconds;
using Client = GameWindow::Client;
using Rect = GameWindow::Rect;
using Server = GameWindow::Server;

const std::string Tabs = "Root/MainTabControl/__auto_TabPane__Buttons/__auto_btn";
const std::string TabPane = "Root/MainTabControl/__auto_TabPane__/";
const std::chrono::seconds Long(90);

//! A line of the probe that the harness leaves whole ("" when the probe has none).
std::string value(const Client& c, const std::string& key)
{
    auto it = c.others.find(key);
    return it == c.others.end() ? std::string() : it->second;
}

//! The map's three signs of the pointer, as the probe tells them.
struct PointerState
{
    int hoverX;
    int hoverY;
    bool hand;
    std::string text;
};

PointerState pointerState(const Client& c)
{
    return {c.hoverX, c.hoverY, value(c, "hand") == "1", value(c, "pointertext")};
}

std::string str(const PointerState& p)
{
    return "hover (" + std::to_string(p.hoverX) + ", " + std::to_string(p.hoverY) + "), hand "
        + (p.hand ? "shown" : "hidden") + ", text '" + p.text + "'";
}

bool inside(const Rect& r, int x, int y)
{
    return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
}

//! The pixel of the window inside the area nearest to its middle that no visible window below
//! the area covers; false when there is none.
bool emptyPixelOf(const Client& c, const std::string& area, int& px, int& py)
{
    const auto it = c.widgets.find(area);
    if (it == c.widgets.end())
        return false;
    const Rect& r = it->second;
    long best = -1;
    for (int y = r.y1 + 6; y < r.y2 - 6; y += 4)
        for (int x = r.x1 + 6; x < r.x2 - 6; x += 4)
        {
            bool covered = false;
            for (const auto& widget : c.widgets)
                if (widget.first.compare(0, area.size() + 1, area + "/") == 0 && inside(widget.second, x, y))
                    covered = true;
            const long d = static_cast<long>(x - r.cx()) * (x - r.cx()) + static_cast<long>(y - r.cy()) * (y - r.cy());
            if (!covered && (best < 0 || d < best))
            {
                best = d;
                px = x;
                py = y;
            }
        }
    return best >= 0;
}

//! Tiles of the editor's map in view and free of windows, nearest to the middle first.
std::vector<std::pair<int, int>> freeEditorTiles(const Client& c)
{
    std::vector<std::pair<long, std::pair<int, int>>> found;
    for (const auto& tile : c.tilePixels)
    {
        if (!onEditorMap(c, tile.second.first, tile.second.second))
            continue;
        const long dx = tile.second.first - c.width / 2;
        const long dy = tile.second.second - c.height / 2;
        found.push_back({dx * dx + dy * dy, tile.first});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::pair<int, int>> tiles;
    for (const auto& f : found)
        tiles.push_back(f.second);
    return tiles;
}

//! The lines of the selection box's corners in the scene (0 when no box is drawn).
int debugLines(const Client& c)
{
    std::istringstream in(value(c, "debugdraw"));
    int n = -1;
    in >> n;
    return n;
}
} // namespace

TEST(PointerOverGuiTest, TheMapHasNoHoverNoHandAndNoHoverTextUnderTheGuisWindows)
{
    GameWindow game({}, "[Configuration]\n[Video]\nRenderer\tOpenGL Rendering Subsystem\nVideo Mode\t1280 x 720\n"
                        "Full Screen\tNo\n[/Video]\n[/Configuration]\n");
    ASSERT_TRUE(game.started()) << game.startFailure();
    startSkirmish(game, "Twin Barrows");
    if (HasFatalFailure())
        return;

    // A treasury to build on the keeper's claimed ground beside the temple.
    ASSERT_TRUE(game.click(Tabs + "Rooms"));
    ASSERT_TRUE(game.click(TabPane + "Rooms/TreasuryButton"));
    const int tx = 7;
    const int ty = 14;
    int mx = 0;
    int my = 0;
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return mapPixel(c, tx, ty, mx, my); }, seconds(30)));
    const auto overTheMap = [&](const Client& c) {
        const PointerState p = pointerState(c);
        return p.hoverX == tx && p.hoverY == ty && p.hand && p.text.rfind("Build Treasury room [", 0) == 0;
    };
    game.moveTo(mx, my);
    ASSERT_TRUE(game.waitClient(overTheMap, seconds(20))) << str(pointerState(game.client()));
    game.freshClient();
    game.screenshot("pointer_over_the_map");

    const Client view = game.freshClient();
    int panelX = 0;
    int panelY = 0;
    ASSERT_TRUE(emptyPixelOf(view, "Root/MainTabControl/__auto_TabPane__/Rooms", panelX, panelY));
    const Rect bar = view.widgets.at("Root/HorizontalPipe");
    const Rect treasury = view.widgets.at(TabPane + "Rooms/TreasuryButton");
    const Rect options = view.widgets.at("Root/OptionsButton");
    struct Place
    {
        const char* name;
        int x;
        int y;
        bool dialog;
    };
    const Place places[] = {
        {"top_bar", bar.x1 + 3, bar.cy(), false},
        {"empty_build_panel", panelX, panelY, false},
        {"build_button", treasury.cx(), treasury.cy(), false},
        {"options_button", options.cx(), options.cy(), false},
        {"dialog", 0, 0, true},
    };
    for (const Place& place : places)
    {
        SCOPED_TRACE(place.name);
        int x = place.x;
        int y = place.y;
        if (place.dialog)
        {
            // The help window, opened with its key while the pointer is on the map.
            game.key("F1");
            ASSERT_TRUE(game.waitForWidget("Root/GameHelpWindow/TextDisplay"));
            const Rect help = game.freshClient().widgets.at("Root/GameHelpWindow/TextDisplay");
            x = help.cx();
            y = help.cy();
        }
        game.moveTo(x, y);
        EXPECT_TRUE(game.waitClient([](const Client& c) {
            const PointerState p = pointerState(c);
            return p.hoverX == -1 && p.hoverY == -1 && !p.hand && p.text.empty() && value(c, "hovered") == "-";
        }, seconds(20))) << str(pointerState(game.client()));
        // A while over it: a button's tooltip comes up, alone.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const PointerState still = pointerState(game.freshClient());
        EXPECT_TRUE(still.text.empty() && !still.hand && still.hoverX == -1) << str(still);
        game.screenshot(std::string("pointer_over_") + place.name);
        if (place.dialog)
        {
            game.key("F1");
            ASSERT_TRUE(game.waitClient([](const Client& c) { return !c.has("Root/GameHelpWindow"); }));
        }
        game.moveTo(mx, my);
        EXPECT_TRUE(game.waitClient(overTheMap, seconds(20))) << "back over the map: " << str(pointerState(game.client()));
    }
    ASSERT_TRUE(game.quit());
}

// The notice that the game waits for another player stands in the middle of the screen: with
// the pointer over it the hand hides and the map has no hover, so the notice stays readable.
TEST(PointerOverGuiTest, ThePauseNoticeIsNotCoveredByTheHandNorHovered)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostAndJoinerPlay(host, guest));

    // A tile of the map in view, clear of the windows, for the guest's pointer.
    int mx = 0;
    int my = 0;
    ASSERT_TRUE(guest.waitClient([&](const Client& c) {
        for (const auto& tile : c.tilePixels)
            if (mapPixel(c, tile.first.first, tile.first.second, mx, my))
                return true;
        return false;
    }));
    // (The camera may still settle: any tile of the map under the pointer will do.)
    const auto onTheTile = [](const Client& c) { return c.hoverX >= 0 && c.hoverY >= 0 && value(c, "hand") == "1"; };

    {
        // The host's program stops (its server with it): the turns wait, and the guest is told so
        // in the middle of its screen. The host goes on whatever this test finds.
        host.process().signal(SIGSTOP);
        struct GoOn
        {
            GameWindow& mHost;
            ~GoOn() { mHost.process().signal(SIGCONT); }
        } goOn{host};
        Rect notice;
        ASSERT_TRUE(guest.waitClient([&](const Client& c) {
            const auto it = c.widgets.find("Root/WaitingText");
            if (it == c.widgets.end() || c.text("Root/WaitingText").empty())
                return false;
            notice = it->second;
            return true;
        }, seconds(30))) << guest.log();
        guest.moveTo(mx, my);
        ASSERT_TRUE(guest.waitClient(onTheTile, seconds(20))) << str(pointerState(guest.client()));
        guest.moveTo(notice.cx(), notice.cy());
        EXPECT_TRUE(guest.waitClient([](const Client& c) {
            return c.hoverX == -1 && c.hoverY == -1 && value(c, "hand") == "0" && value(c, "hovered") == "-";
        }, seconds(20))) << str(pointerState(guest.client()));
        guest.freshClient();
        guest.screenshot("pointer_over_pause_notice");
        guest.moveTo(mx, my);
        EXPECT_TRUE(guest.waitClient(onTheTile, seconds(20))) << str(pointerState(guest.client()));
    }
    ASSERT_TRUE(guest.quit());
    ASSERT_TRUE(host.quit());
}

TEST(EditorInputTest, BrushWordsOneRightClickDropsOptionsAfterTheMenuAndNoBoxInTheNextGame)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow game({"--port", std::to_string(port)});
    ASSERT_TRUE(game.started()) << game.startFailure();

    // Main menu -> Map editor -> New level.
    ASSERT_NO_FATAL_FAILURE(launchNewLevel(game, "Pointer", 16, 12, "Pointer Cave"));
    // Three tiles side by side in view, clear of the windows.
    std::vector<std::pair<int, int>> tiles;
    ASSERT_TRUE(game.waitClient([&](const Client& c) {
        tiles.clear();
        if (c.mapX != 16)
            return false;
        const std::vector<std::pair<int, int>> free = freeEditorTiles(c);
        const std::set<std::pair<int, int>> freeSet(free.begin(), free.end());
        for (const auto& t : free)
            if (freeSet.count({t.first + 1, t.second}) != 0 && freeSet.count({t.first + 2, t.second}) != 0)
            {
                tiles = {t, {t.first + 1, t.second}, {t.first + 2, t.second}};
                return true;
            }
        return false;
    }, Long)) << game.log();
    const auto pixel = [&](const std::pair<int, int>& tile) {
        int px = -1;
        int py = -1;
        game.client().tilePixel(tile.first, tile.second, px, py);
        return std::make_pair(px, py);
    };
    const auto hoverOn = [&](const std::pair<int, int>& tile) {
        const std::pair<int, int> p = pixel(tile);
        game.moveTo(p.first, p.second);
        return game.waitClient([&](const Client& c) { return c.hoverX == tile.first && c.hoverY == tile.second; },
            seconds(20));
    };
    const std::pair<int, int> first = pixel(tiles[0]);
    const std::pair<int, int> second = pixel(tiles[1]);
    const std::pair<int, int> third = pixel(tiles[2]);

    // The new level is all walls: ground for the three tiles first (T empties the brush).
    game.key("t");
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("EDITORGUI/HorizontalPipe/FullnessDisplay") == "Tile Fullness (T): 0%";
    }));
    ASSERT_NO_FATAL_FAILURE(tabButton(game, "Tiles", "DirtButton"));
    ASSERT_TRUE(hoverOn(tiles[0]));
    EXPECT_TRUE(game.waitClient([](const Client& c) { return value(c, "pointertext") == "Dirt"; }))
        << value(game.client(), "pointertext");
    game.drag(first.first, first.second, third.first, third.second);
    ASSERT_TRUE(game.waitServer([&](const Server& s) {
        for (const auto& t : tiles)
            if (s.tile(t.first, t.second) != 'd')
                return false;
        return true;
    }, Long)) << game.log();

    // The claimed-ground brush says so beside the pointer, in words.
    ASSERT_TRUE(game.click("EDITORGUI/MainTabControl/__auto_TabPane__/Tiles/ClaimedButton"));
    ASSERT_TRUE(hoverOn(tiles[0]));
    EXPECT_TRUE(game.waitClient([](const Client& c) { return value(c, "pointertext") == "Claimed ground"; }))
        << value(game.client(), "pointertext");
    game.freshClient();
    game.screenshot("pointer_editor_brush_words");
    // A right click puts the brush away.
    game.clickAt(first.first, first.second, 3);
    EXPECT_TRUE(game.waitClient([](const Client& c) { return value(c, "pointertext").empty(); }));

    // A creature into the hand; a left click on the map; one right click puts it down.
    ASSERT_NO_FATAL_FAILURE(tabButton(game, "Creatures", "FighterButton"));
    ASSERT_TRUE(game.waitServer([](const Server& s) { return inHands(s) == 1; }, Long)) << game.log();
    ASSERT_TRUE(hoverOn(tiles[1]));
    game.clickAt(second.first, second.second, 1);
    ASSERT_TRUE(hoverOn(tiles[2]));
    game.clickAt(third.first, third.second, 3);
    EXPECT_TRUE(game.waitServer([](const Server& s) { return inHands(s) == 0 && s.countCreatures() == 1; },
        seconds(20))) << "the creature is still in the hand after one right click";
    game.freshClient();
    game.screenshot("pointer_editor_dropped");

    // The File menu opened and closed; the Options button then opens its window.
    ASSERT_TRUE(game.click("EDITORGUI/Menubar/File"));
    ASSERT_TRUE(game.waitForWidget("EDITORGUI/Menubar/File/PopupMenu1/New"));
    game.screenshot("pointer_editor_file_menu");
    ASSERT_TRUE(game.click("EDITORGUI/Menubar/File"));
    ASSERT_TRUE(game.waitClient([](const Client& c) { return !c.has("EDITORGUI/Menubar/File/PopupMenu1/New"); }));
    ASSERT_TRUE(game.click("EDITORGUI/OptionsButton"));
    EXPECT_TRUE(game.waitForWidget("EDITORGUI/EditorOptionsWindow/QuitEditorButton", seconds(10)))
        << "the Options button did not open its window";
    game.freshClient();
    game.screenshot("pointer_editor_options");
    if (game.client().has("EDITORGUI/EditorOptionsWindow"))
    {
        ASSERT_TRUE(game.click("EDITORGUI/OptionsButton"));
    }
    ASSERT_TRUE(game.waitClient([](const Client& c) { return !c.has("EDITORGUI/EditorOptionsWindow"); }));

    // A selection box over two tiles, drawn in red; then out through the exit question.
    ASSERT_TRUE(hoverOn(tiles[0]));
    game.drag(first.first, first.second, second.first, second.second);
    ASSERT_TRUE(game.waitClient([](const Client& c) { return debugLines(c) >= 8; }, seconds(20)))
        << "debugdraw " << value(game.client(), "debugdraw");
    game.screenshot("pointer_editor_selection_box");
    game.key("Escape");
    ASSERT_TRUE(game.click("EDITORGUI/ConfirmExit/YesOption"));
    ASSERT_TRUE(game.waitForMode(MODE_MAIN, Long)) << game.log();

    // The next game of the session draws no box.
    startSkirmish(game, "Twin Barrows");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(game.waitClient([](const Client& c) { return debugLines(c) == 0; }, seconds(10)))
        << "debugdraw " << value(game.client(), "debugdraw");
    game.freshClient();
    game.screenshot("pointer_game_after_editor");
    ASSERT_TRUE(game.quit());
}

TEST(SettingsWordsTest, TheMinimapKindsAreNamedInWordsAndStoredByTheirNames)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/SettingsButton"));
    ASSERT_TRUE(game.waitForWidget("MenuMain/SettingsWindow"));
    std::string tab;
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.find("__auto_btnGame", &tab) != nullptr; }));
    ASSERT_TRUE(game.click(tab));
    std::string combo;
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.find("/MiniMapType", &combo) != nullptr; }));
    ASSERT_TRUE(game.click(combo + "/__auto_button__"));
    std::set<std::string> shown;
    ASSERT_TRUE(game.waitClient([&](const Client& c) {
        shown.clear();
        for (const GameWindow::ListItem& item : c.items)
            if (item.list.rfind(combo, 0) == 0)
                shown.insert(item.text);
        return shown.size() == 3;
    }));
    game.screenshot("pointer_settings_minimap_kinds");
    for (const std::string& name : shown)
        EXPECT_EQ(std::string::npos, name.find("MiniMap")) << name;
    ASSERT_EQ(1u, shown.count("Drawn around the camera"));
    ASSERT_TRUE(game.clickItem(combo + "/__auto_droplist__", "Drawn around the camera"));
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.text(combo) == "Drawn around the camera"; }));
    ASSERT_TRUE(game.click("MenuMain/SettingsWindow/ApplyButton"));
    ASSERT_TRUE(ChildProcess::waitUntil(seconds(20), [&] {
        return TestSupport::readFile(game.userDir() + "cfg/config.cfg").find("MinimapType\tMiniMapDrawn\n")
            != std::string::npos;
    })) << TestSupport::readFile(game.userDir() + "cfg/config.cfg");
    ASSERT_TRUE(game.quit());
}

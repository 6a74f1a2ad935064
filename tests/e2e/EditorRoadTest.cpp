// A level author's road through the map editor with real input in the real window: from the
// main menu a new level of a chosen size (opened without a CRITICAL line), rock, gold and
// lava painted with the brush, a temple, a treasury and a portal for seat 1 and a trap, a
// creature put down, a region with its room copied and pasted elsewhere, the level saved
// under a new name; back in the main menu the level is in the skirmish list beside its empty
// first draft, whose line says it has nothing to play and which is not started, and a
// skirmish on it starts and runs turns. Then the editor's own level files: a user level
// opened from the editor-load menu, another loaded from the File menu (with the question
// that guards an edit), the recently used levels, and a new level made from inside the
// editor. And new levels opened while another program holds the game's port, and starts
// whose own server cannot take their connection. And the Rooms tab's Stone Bridge and Remove
// room, each chosen by its own click. The outcomes are read from the server's map.

#include "EditorSteps.h"
#include "GameWindow.h"
#include "PlayerSteps.h"

#include "network/BDClient.h"

#include <gtest/gtest.h>

#include <SFML/Network/TcpListener.hpp>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace
{
using namespace editorsteps;

constexpr int SERVER_SINGLE_PLAYER = 1;
constexpr int SERVER_EDITOR = 4;

const std::chrono::seconds Long(90);

//! The tiles whose window pixel reaches the map.
std::set<std::pair<int, int>> tilesOnTheMap(const GameWindow::Client& c)
{
    std::set<std::pair<int, int>> free;
    for (const auto& tile : c.tilePixels)
        if (onEditorMap(c, tile.second.first, tile.second.second))
            free.insert(tile.first);
    return free;
}

//! Where a point of the copy's top reaches the map in the window: the copy hangs above the
//! level, and the pointer meets the top of its box first. (-1, -1) when the point is hidden.
std::pair<int, int> copyTopPixel(const GameWindow::Client& c, double x, double y)
{
    int px = -1;
    int py = -1;
    if (!c.worldPixel(x, y, c.copy.z + 2.0, px, py) || !onEditorMap(c, px, py))
        return {-1, -1};
    return {px, py};
}

//! Drags over tiles as a player does (a click when both are the same tile).
void dragTiles(GameWindow& game, int x1, int y1, int x2, int y2, int button = 1)
{
    const std::pair<int, int> from = pixelOf(game, x1, y1);
    const std::pair<int, int> to = pixelOf(game, x2, y2);
    ASSERT_GE(from.first, 0) << x1 << "," << y1;
    ASSERT_GE(to.first, 0) << x2 << "," << y2;
    if (from == to)
        game.clickAt(from.first, from.second, button);
    else
        game.drag(from.first, from.second, to.first, to.second, button);
}

//! Opens a menu of the editor's menu bar and clicks one of its items.
void menuItem(GameWindow& game, const std::string& menu, const std::string& popup, const std::string& item)
{
    const std::string path = "EDITORGUI/Menubar/" + menu + "/" + popup + "/" + item;
    ASSERT_TRUE(game.click("EDITORGUI/Menubar/" + menu)) << menu;
    ASSERT_TRUE(game.waitForWidget(path)) << path;
    ASSERT_TRUE(game.click(path)) << path;
}

//! The editor's own new-level window (File > New), filled in with the file name, a size of 12
//! by 10 and the title (not launched yet); the window's path.
std::string fillEditorNewLevel(GameWindow& game, const std::string& file, const std::string& title)
{
    menuItem(game, "File", "PopupMenu1", "New");
    const std::string window = "EDITORGUI/LevelWindowFrame/";
    EXPECT_TRUE(game.waitForWidget(window + "LevelFilenameEdit"));
    typeInto(game, window + "LevelFilenameEdit", file);
    typeInto(game, window + "LevelWidthEdit", "12");
    typeInto(game, window + "LevelHeightEdit", "10");
    typeInto(game, window + "LevelTitleEdit", title);
    return window;
}

bool allTiles(const GameWindow::Server& s, int x1, int y1, int x2, int y2, char letter)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (s.tile(x, y) != letter)
                return false;
    return true;
}

//! Empties an edit box by its text's length (a path is longer than the road's names), then
//! types the text.
void replaceText(GameWindow& game, const std::string& path, const std::string& text)
{
    ASSERT_TRUE(game.click(path)) << path;
    game.key("End");
    const std::size_t length = game.client().text(path).size();
    for (std::size_t i = 0; i < length + 2; ++i)
        game.key("BackSpace");
    game.type(text);
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.text(path) == text; }))
        << path << ": '" << game.client().text(path) << "'";
}

//! The tile drawn nearest to the middle of the window: what the camera looks at.
std::pair<int, int> tileAtMiddle(const GameWindow::Client& c)
{
    std::pair<int, int> best(-1, -1);
    long bestDistance = -1;
    for (const auto& tile : c.tilePixels)
    {
        const long dx = tile.second.first - c.width / 2;
        const long dy = tile.second.second - c.height / 2;
        if (bestDistance < 0 || dx * dx + dy * dy < bestDistance)
        {
            bestDistance = dx * dx + dy * dy;
            best = tile.first;
        }
    }
    return best;
}

//! The items of the File menu's recently used levels, by their texts (the paths), in order.
std::vector<std::pair<std::string, std::string>> recentItems(const GameWindow::Client& c)
{
    const std::string menu = "EDITORGUI/Menubar/File/PopupMenu1/RecentlyUsed/PopupMenu2/";
    std::vector<std::pair<int, std::pair<std::string, std::string>>> found;
    for (const auto& text : c.texts)
        if (text.first.compare(0, menu.size(), menu) == 0 && c.widgets.count(text.first) != 0)
            found.push_back({c.widgets.at(text.first).y1, {text.first, text.second}});
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& item : found)
        items.push_back(item.second);
    return items;
}

//! Whether some window shows a text that holds the given text (the event lines).
bool shown(const GameWindow::Client& c, const std::string& text)
{
    for (const auto& window : c.texts)
        if (window.second.find(text) != std::string::npos)
            return true;
    return false;
}

//! Opens File > Recently used, whatever of it is open already.
void openRecentlyUsed(GameWindow& game)
{
    const std::string file = "EDITORGUI/Menubar/File";
    const GameWindow::Client c = game.freshClient();
    if (c.has(file + "/PopupMenu1/RecentlyUsed/PopupMenu2"))
        return;
    if (!c.has(file + "/PopupMenu1"))
    {
        ASSERT_TRUE(game.click(file));
    }
    ASSERT_TRUE(game.click(file + "/PopupMenu1/RecentlyUsed"));
}

//! Opens File > Recently used until its items are what the test waits for: a click that
//! lands while the editor is still changing levels is taken again.
bool showRecentlyUsed(GameWindow& game, std::vector<std::pair<std::string, std::string>>& recent,
    const std::function<bool(const std::vector<std::pair<std::string, std::string>>&)>& wanted)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        openRecentlyUsed(game);
        if (game.waitClient([&](const GameWindow::Client& c) {
                recent = recentItems(c);
                return wanted(recent);
            }, std::chrono::seconds(10)))
            return true;
    }
    return false;
}

std::string mapText(const GameWindow::Server& s)
{
    std::string out;
    for (std::size_t y = 0; y < s.tiles.size(); ++y)
        out += s.tiles[y] + "  " + (y < s.claims.size() ? s.claims[y] : std::string()) + "\n";
    return out;
}

//! Waits for three tiles side by side of the map (mapX wide) in view and clear of the windows:
//! (x, y) is the first of them. False when none came in time.
bool threeTilesInARow(GameWindow& game, int mapX, int& x, int& y)
{
    return game.waitClient([&](const GameWindow::Client& c) {
        if (c.mapX != mapX)
            return false;
        const std::set<std::pair<int, int>> onMap = tilesOnTheMap(c);
        for (const std::pair<int, int>& t : onMap)
            if (onMap.count({t.first + 1, t.second}) != 0 && onMap.count({t.first + 2, t.second}) != 0)
            {
                x = t.first;
                y = t.second;
                return true;
            }
        return false;
    }, Long);
}

//! Ground laid over the tiles from (x1, y1) to (x2, y2) as a level author lays it in a new
//! level: T empties the brush, the Tiles tab's button chooses the ground, a drag lays it; the
//! server's map then holds its letter there.
void layGround(GameWindow& game, const std::string& button, char letter, int x1, int y1, int x2, int y2)
{
    game.key("t");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("EDITORGUI/HorizontalPipe/FullnessDisplay") == "Tile Fullness (T): 0%";
    }));
    tabButton(game, "Tiles", button);
    dragTiles(game, x1, y1, x2, y2);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return allTiles(s, x1, y1, x2, y2, letter); },
        Long)) << mapText(game.server());
}

} // namespace

TEST(EditorRoadTest, NewLevelPaintedFurnishedCopiedSavedAndPlayedInASkirmish)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow game({"--port", std::to_string(port)});
    ASSERT_TRUE(game.started()) << game.startFailure();

    // Main menu -> Map editor -> New level: a 20 x 16 skirmish level.
    ASSERT_NO_FATAL_FAILURE(fillNewLevelForm(game, "Draft", 20, 16, "Road Cave"));
    game.screenshot("editor_new_level");
    const std::size_t criticalBefore = criticalLines(game).size();
    ASSERT_TRUE(game.click("MenuEditorNew/LevelWindowFrame/LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, Long)) << game.log();
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        return s.mode == SERVER_EDITOR && s.mapX == 20 && s.mapY == 16 && s.tiles.size() == 16;
    }, Long)) << game.log();
    const std::string levels = game.userDir() + "levels/skirmish/";
    EXPECT_TRUE(boost::filesystem::exists(levels + "Draft.level"));

    // A block of 8 x 4 tiles that the player sees and can click, and two tiles by two away
    // from it where the copy goes.
    GameWindow::Client view;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        view = c;
        return c.mapX == 20 && c.tilePixels.size() > 40;
    }, Long));
    // The new level opened with its seat, and nothing was refused on the way.
    EXPECT_EQ(std::vector<std::string>(), criticalLines(game, criticalBefore));
    view = game.freshClient();
    const std::set<std::pair<int, int>> onMap = tilesOnTheMap(view);
    const auto freeBlock = [&onMap](int x, int y, int w, int h) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (onMap.count({x + i, y + j}) == 0)
                    return false;
        return true;
    };
    int bx = -1;
    int by = -1;
    for (int y = 0; y + 3 < 16 && bx < 0; ++y)
        for (int x = 0; x + 7 < 20 && bx < 0; ++x)
            if (freeBlock(x, y, 8, 4))
            {
                bx = x;
                by = y;
            }
    game.screenshot("editor_opened");
    ASSERT_GE(bx, 0) << "no free block of tiles in view: " << onMap.size() << " tiles on the map";

    // Dirt ground over the block, then rock, gold and lava.
    ASSERT_NO_FATAL_FAILURE(layGround(game, "DirtButton", 'd', bx, by, bx + 7, by + 3));
    game.key("t");
    tabButton(game, "Tiles", "RockButton");
    dragTiles(game, bx, by, bx, by);
    tabButton(game, "Tiles", "GoldButton");
    dragTiles(game, bx + 1, by, bx + 1, by);
    tabButton(game, "Tiles", "LavaButton");
    dragTiles(game, bx + 2, by, bx + 2, by);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
        return s.tile(bx, by) == 'R' && s.tile(bx + 1, by) == 'G' && s.tile(bx + 2, by) == 'l';
    }, Long)) << mapText(game.server());
    game.screenshot("editor_painted");

    // Rooms for seat 1 (Y walks from the editor's own seat to the level's seat 1): a temple,
    // a treasury and a portal; then a trap.
    game.key("y");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("EDITORGUI/HorizontalPipe/SeatIdDisplay") == "Seat id (Y): 1";
    })) << game.client().text("EDITORGUI/HorizontalPipe/SeatIdDisplay");
    tabButton(game, "Rooms", "TempleButton");
    dragTiles(game, bx, by + 1, bx + 2, by + 3);
    tabButton(game, "Rooms", "TreasuryButton");
    dragTiles(game, bx + 3, by + 1, bx + 4, by + 2);
    tabButton(game, "Rooms", "PortalButton");
    dragTiles(game, bx + 5, by + 1, bx + 7, by + 3);
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        return s.countRooms("DungeonTemple", 1) == 1 && s.countRooms("Treasury", 1) == 1
            && s.countRooms("Portal", 1) == 1;
    }, Long)) << mapText(game.server());
    tabButton(game, "Traps", "CannonButton");
    dragTiles(game, bx + 3, by + 3, bx + 3, by + 3);
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) { return s.countTraps("Cannon", 1) == 1; }, Long))
        << game.log();

    // A creature of the chosen class into the hand while the trap tool is still chosen: the
    // button drops the tool, and one right click puts the creature down.
    tabButton(game, "Creatures", "FighterButton");
    // It is created for seat 1 into the hand of the editing player.
    const auto inHands = [](const GameWindow::Server& s) {
        std::size_t n = 0;
        for (const auto& seat : s.seats)
            n += seat.second.hand.size();
        return n;
    };
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return inHands(s) == 1; }, Long)) << game.log();
    dragTiles(game, bx + 4, by + 3, bx + 4, by + 3, 3);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
        return s.countCreatures(1) == 1 && inHands(s) == 0;
    }, Long)) << game.log();
    EXPECT_EQ(game.server().countTraps("Cannon", 1), 1);
    game.screenshot("editor_furnished");

    // Copy the treasury's region, drag the copy to its place away from the block, paste it.
    dragTiles(game, bx + 3, by + 1, bx + 4, by + 2);
    menuItem(game, "Edit", "PopupMenu3", "Copy");
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
        return s.container.sizeX == 2 && s.container.sizeY == 2 && s.container.x == bx + 3 && s.container.y == by + 1;
    }, Long)) << game.log();
    game.screenshot("editor_copied");

    // The copy is drawn above the level: the player grabs it where it shows (a point on the
    // top of its box, over its first tile) and drags that point to the same place over the
    // tiles where it goes, two free tiles by two away from the block.
    const double grabX = 0.3;
    const double grabY = 0.4;
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.copy.sizeX == 2; }, Long));
    view = game.freshClient();
    const std::pair<int, int> grab = copyTopPixel(view, view.copy.x + grabX, view.copy.y + grabY);
    ASSERT_GE(grab.first, 0) << "the copy is not in view at " << view.copy.x << "," << view.copy.y;
    int tx = -1;
    int ty = -1;
    std::pair<int, int> drop(-1, -1);
    for (int y = 0; y + 1 < 16 && tx < 0; ++y)
        for (int x = 0; x + 1 < 20 && tx < 0; ++x)
            if (freeBlock(x, y, 2, 2) && (x + 1 < bx - 1 || x > bx + 8 || y + 1 < by - 1 || y > by + 4))
            {
                drop = copyTopPixel(view, x + grabX, y + grabY);
                if (drop.first < 0)
                    continue;
                tx = x;
                ty = y;
            }
    ASSERT_GE(tx, 0) << "no place in view for the copy";
    game.drag(grab.first, grab.second, drop.first, drop.second);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
        return s.container.sizeX == 2 && s.container.x == tx && s.container.y == ty;
    }, Long)) << game.server().container.x << "," << game.server().container.y << " for " << tx << "," << ty;
    menuItem(game, "Edit", "PopupMenu3", "Paste");
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) { return s.countRooms("Treasury", 1) == 2; }, Long))
        << mapText(game.server());
    menuItem(game, "Edit", "PopupMenu3", "Delete");
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) { return s.container.sizeX == 0; }, Long));
    game.screenshot("editor_pasted");
    const GameWindow::Server edited = game.server();

    // Save as a new name into the user's skirmish levels.
    menuItem(game, "File", "PopupMenu1", "SaveAs");
    ASSERT_TRUE(game.waitForWidget("EDITORGUI/MenuEditorSave/LevelWindowFrame/FileName"));
    typeInto(game, "EDITORGUI/MenuEditorSave/LevelWindowFrame/FileName", "Crossing.level");
    if (HasFatalFailure())
        return;
    game.screenshot("editor_save_as");
    ASSERT_TRUE(game.click("EDITORGUI/MenuEditorSave/LevelWindowFrame/SaveButton"));
    const std::string saved = levels + "Crossing.level";
    ASSERT_TRUE(ChildProcess::waitUntil(Long, [&] {
        return TestSupport::readFile(saved).find("[/Creatures]") != std::string::npos;
    })) << game.log();
    // The dialog lists the user's levels again, the new file among them.
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        for (const GameWindow::ListItem& item : c.items)
            if (item.list == "EDITORGUI/MenuEditorSave/LevelWindowFrame/LevelSelect" && item.text == "Crossing.level")
                return true;
        return false;
    }, Long)) << game.log();
    game.screenshot("editor_saved_listed");

    // Back to the main menu through the exit question.
    ASSERT_TRUE(game.click("EDITORGUI/MenuEditorSave/LevelWindowFrame/BackButton"));
    game.key("Escape");
    ASSERT_TRUE(game.click("EDITORGUI/ConfirmExit/YesOption"));
    ASSERT_TRUE(game.waitForMode(MODE_MAIN, Long)) << game.log();

    // Skirmish: the user's levels list the saved level and its first draft, both of one
    // title, by their files; the draft, with nothing to play, is not started.
    ASSERT_TRUE(boost::filesystem::exists(levels + "Draft.level"));
    ASSERT_TRUE(game.click("MenuMain/StartSkirmishButton"));
    ASSERT_TRUE(game.click("MenuMain/SkirmishSubMenuWindow/StartSkirmishButton"));
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    const std::string source = "MenuSkirmish/LevelWindowFrame/LevelTypeSelect";
    ASSERT_TRUE(game.click(source + "/__auto_button__"));
    ASSERT_TRUE(game.clickItem(source + "/__auto_droplist__", "Custom Skirmish Levels"));
    const std::string list = "MenuSkirmish/LevelWindowFrame/LevelSelect";
    // The draft's line says it has nothing to play.
    ASSERT_TRUE(game.clickItem(list, "Road Cave (Draft.level) (nothing to play)")) << game.log();
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuSkirmish/LoadingText") == "Nothing to play here yet.";
    })) << game.client().text("MenuSkirmish/LoadingText");
    game.screenshot("editor_draft_refused");
    EXPECT_EQ(game.client().mode, MODE_SKIRMISH);
    EXPECT_NE(game.server().mode, SERVER_SINGLE_PLAYER);
    ASSERT_TRUE(game.clickItem(list, "Road Cave (Crossing.level)")) << game.log();
    game.screenshot("editor_level_in_skirmish_list");
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY, Long)) << game.log();
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_GAME, Long)) << game.log();
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.turn >= 5; }, Long)) << game.log();
    const GameWindow::Server playing = game.server();
    EXPECT_EQ(playing.mapX, 20);
    EXPECT_EQ(playing.mapY, 16);
    EXPECT_EQ(playing.countRooms("DungeonTemple", 1), 1);
    EXPECT_EQ(playing.countRooms("Treasury", 1), 2);
    EXPECT_EQ(playing.countRooms("Portal", 1), 1);
    EXPECT_EQ(playing.countTraps("Cannon", 1), 1);
    EXPECT_GE(playing.countCreatures(1), 1);
    EXPECT_EQ(playing.tile(bx, by), edited.tile(bx, by));
    EXPECT_EQ(playing.tile(bx + 1, by), 'G');
    EXPECT_EQ(playing.tile(bx + 2, by), 'l');
    game.screenshot("editor_level_played");
}

// The Rooms tab as a level author meets it (the picture: editor_rooms_tab.png): a click on
// Stone Bridge chooses the stone bridge (the word beside the pointer over the map says so)
// and a drag over lava lays one; a click on Remove room, in its own place, chooses that tool,
// and a drag over the bridge takes it away again.
TEST(EditorRoadTest, StoneBridgeAndRemoveRoomAreEachChosenByTheirOwnClick)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow game({"--port", std::to_string(port)});
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(launchNewLevel(game, "Bridges", 16, 12, "Bridge Cave"));

    // Three tiles side by side in view, clear of the windows, where the bridge goes.
    int x = -1;
    int y = -1;
    ASSERT_TRUE(threeTilesInARow(game, 16, x, y)) << game.log();
    // The tiles under seat 1's stone bridges (a room taken away may keep its record a while).
    const auto bridgeTiles = [](const GameWindow::Server& s) {
        int tiles = 0;
        for (const GameWindow::Server::Building& room : s.rooms)
            if (room.type == "StoneBridge" && room.seat == 1)
                tiles += room.tiles;
        return tiles;
    };

    // Lava ground there; Y walks the editor's seat to the level's seat 1.
    ASSERT_NO_FATAL_FAILURE(layGround(game, "LavaButton", 'l', x, y, x + 2, y));
    game.key("y");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("EDITORGUI/HorizontalPipe/SeatIdDisplay") == "Seat id (Y): 1";
    })) << game.client().text("EDITORGUI/HorizontalPipe/SeatIdDisplay");

    ASSERT_TRUE(game.click("EDITORGUI/MainTabControl/__auto_TabPane__Buttons/__auto_btnRooms"));
    const std::string rooms = "EDITORGUI/MainTabControl/__auto_TabPane__/Rooms/";
    ASSERT_TRUE(game.waitForWidget(rooms + "DestroyRoomButton"));
    // The pointer aside, so that no tool tip covers the tab in the picture.
    game.moveTo(5, game.client().height / 3);
    game.freshClient();
    game.screenshot("editor_rooms_tab");

    ASSERT_TRUE(game.click(rooms + "StoneBridgeButton"));
    int px = -1;
    int py = -1;
    ASSERT_TRUE(game.client().tilePixel(x + 1, y, px, py));
    game.moveTo(px, py);
    const auto pointerText = [](const GameWindow::Client& c) {
        auto text = c.others.find("pointertext");
        return text != c.others.end() ? text->second : std::string();
    };
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return pointerText(c) == "Stone Bridge room"; }))
        << "the tool beside the pointer: '" << pointerText(game.client()) << "'";
    dragTiles(game, x, y, x + 2, y);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return bridgeTiles(s) == 3; }, Long))
        << mapText(game.server());
    game.screenshot("editor_stone_bridge");

    ASSERT_TRUE(game.click(rooms + "DestroyRoomButton"));
    dragTiles(game, x, y, x + 2, y);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return bridgeTiles(s) == 0; }, Long))
        << mapText(game.server());
    EXPECT_TRUE(allTiles(game.server(), x, y, x + 2, y, 'l')) << mapText(game.server());
    ASSERT_TRUE(game.quit());
}

namespace
{
//! The editing player's hand on the server (the seat that holds anything).
std::vector<std::string> serverHand(const GameWindow::Server& s)
{
    for (const auto& seat : s.seats)
        if (!seat.second.hand.empty())
            return seat.second.hand;
    return {};
}

//! Where the creature stands on the server's map, rounded to its tile; (-1, -1) when it is not
//! listed.
std::pair<int, int> creatureTile(const GameWindow::Server& s, const std::string& name)
{
    for (const GameWindow::Server::Creature& c : s.creatures)
        if (c.name == name)
            return {static_cast<int>(std::lround(c.x)), static_cast<int>(std::lround(c.y))};
    return {-1, -1};
}
} // namespace

// The hand in the editor as the window orders it: two workers put down, taken again with left
// clicks (the one taken last shows first), Ctrl and the wheel turn the hand in the window, and a
// right click drops the worker the window shows first; the other stays in the hand.
TEST(EditorRoadTest, CtrlAndTheWheelTurnTheHandAndARightClickDropsWhatItShowsFirst)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow game({"--port", std::to_string(port)});
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(launchNewLevel(game, "Hands", 16, 12, "Hand Cave"));

    // Three tiles side by side in view, clear of the windows, made dirt ground.
    int x = -1;
    int y = -1;
    ASSERT_TRUE(threeTilesInARow(game, 16, x, y)) << game.log();
    ASSERT_NO_FATAL_FAILURE(layGround(game, "DirtButton", 'd', x, y, x + 2, y));

    // Two workers, each made into the hand and put down with a right click.
    std::vector<std::string> workers;
    for (int i = 0; i < 2; ++i)
    {
        tabButton(game, "Creatures", "WorkerButton");
        std::string made;
        ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
            const std::vector<std::string> hand = serverHand(s);
            made = hand.size() == 1 ? hand.front() : std::string();
            return !made.empty();
        }, Long)) << game.log();
        ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return heldInWindow(c) == made; }));
        dragTiles(game, x + i, y, x + i, y, 3);
        ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
            return serverHand(s).empty() && creatureTile(s, made) == std::make_pair(x + i, y);
        }, Long)) << game.log();
        workers.push_back(made);
    }

    // Both taken again with left clicks, the first put down first.
    for (int i = 0; i < 2; ++i)
    {
        const std::string& worker = workers[static_cast<std::size_t>(i)];
        bool taken = false;
        for (int click = 0; click < 5 && !taken; ++click)
        {
            dragTiles(game, x + i, y, x + i, y, 1);
            taken = game.waitServer([&](const GameWindow::Server& s) {
                const std::vector<std::string> hand = serverHand(s);
                return std::find(hand.begin(), hand.end(), worker) != hand.end();
            }, std::chrono::seconds(10));
        }
        ASSERT_TRUE(taken) << worker << " was not taken: " << game.log();
    }
    const std::string& first = workers[0];
    const std::string& second = workers[1];
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return heldInWindow(c) == second + " " + first; }))
        << heldInWindow(game.client());
    game.screenshot("editor_hand_two_held");

    // Ctrl and one notch of the wheel over the map turn the window's hand.
    std::pair<int, int> target = pixelOf(game, x + 2, y);
    ASSERT_GE(target.first, 0);
    ctrlWheel(game, target.first, target.second, 5);
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return heldInWindow(c) == first + " " + second; }))
        << heldInWindow(game.client());
    game.screenshot("editor_hand_turned");

    // The right click drops the worker the window shows first.
    dragTiles(game, x + 2, y, x + 2, y, 3);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return serverHand(s).size() == 1; }, Long))
        << game.log();
    const GameWindow::Server after = game.server();
    EXPECT_EQ(serverHand(after), std::vector<std::string>{second});
    EXPECT_EQ(creatureTile(after, first), std::make_pair(x + 2, y));
    EXPECT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return heldInWindow(c) == second; }))
        << heldInWindow(game.client());
    game.screenshot("editor_hand_dropped");
    std::cout << "Editor: took " << first << " then " << second << "; after Ctrl + wheel the right click dropped "
              << (serverHand(after).empty() ? "?" : (serverHand(after).front() == second ? first : second)) << "\n";
    ASSERT_TRUE(game.quit());
}

// The editor's own level files, as a level author uses them: a user level opened from the
// editor-load menu (its seat's start never set, the camera starts over its temple), an edit,
// another level from File > Load (the load asks first while the edit is unsaved: No keeps
// the level, Yes opens the other on a restarted server), the recently used levels, and a
// new level made from inside the editor, which opens at once and is written into the
// user's levels.
TEST(EditorRoadTest, EditorOpensLoadsAndMakesLevelsThroughItsOwnServer)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow game({"--port", std::to_string(port)});
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();

    // Two levels of the user's, of different sizes; the first as a level saved from the
    // editor before its author placed the start (seat 1's temple covers 4..6 x 10..12).
    const std::string levels = game.userDir() + "levels/skirmish/";
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    std::string first = TestSupport::readFile(std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level");
    first = replaced(first, "Name\tTwin Barrows", "Name\tFirst Hall");
    first = replaced(first, "startingX\t5\nstartingY\t11", "startingX\t0\nstartingY\t0");
    TestSupport::writeFile(levels + "First.level", first);
    const std::string second = replaced(
        TestSupport::readFile(std::string(BD_DATA_DIR) + "levels/skirmish/EmberRift.level"), "Name\tEmber Rift",
        "Name\tSecond Hall");
    TestSupport::writeFile(levels + "Second.level", second);
    if (HasFailure())
        return;

    // Main menu -> Map editor -> Load level: the user's level in the editor.
    ASSERT_TRUE(game.click("MenuMain/MapEditorButton"));
    ASSERT_TRUE(game.click("MenuMain/EditorSubMenuWindow/EditorLoadButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR_LOAD));
    const std::string source = "MenuEditorLoad/LevelWindowFrame/LevelTypeSelect";
    ASSERT_TRUE(game.click(source + "/__auto_button__"));
    ASSERT_TRUE(game.clickItem(source + "/__auto_droplist__", "Custom Skirmish Levels"));
    ASSERT_TRUE(game.clickItem("MenuEditorLoad/LevelWindowFrame/LevelSelect", "First Hall")) << game.log();
    ASSERT_TRUE(game.click("MenuEditorLoad/LevelWindowFrame/LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, Long)) << game.log();
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        return s.mode == SERVER_EDITOR && s.mapX == 32 && s.tiles.size() == 24;
    }, Long)) << game.log();

    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.mapX == 32 && c.tilePixels.size() > 40; },
        Long));
    GameWindow::Client view = game.freshClient();
    game.screenshot("editor_files_opened");

    // An edit: a rock painted on a free dirt tile in view.
    std::pair<int, int> edited(-1, -1);
    const GameWindow::Server before = game.server();
    for (const std::pair<int, int>& tile : tilesOnTheMap(view))
        if (before.tile(tile.first, tile.second) == 'D')
        {
            edited = tile;
            break;
        }
    ASSERT_GE(edited.first, 0) << "no dirt wall in view";
    std::pair<int, int> floor(-1, -1);
    for (const std::pair<int, int>& tile : tilesOnTheMap(view))
        if (before.tile(tile.first, tile.second) == 'd' && before.claim(tile.first, tile.second) == '1')
        {
            floor = tile;
            break;
        }
    ASSERT_GE(floor.first, 0) << "no floor of seat 1 in view";
    tabButton(game, "Tiles", "RockButton");
    dragTiles(game, edited.first, edited.second, edited.first, edited.second);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return s.tile(edited.first, edited.second) == 'R'; },
        Long)) << mapText(game.server());
    // The brush is put away (with it chosen, hovering the map counts as editing).
    dragTiles(game, edited.first, edited.second, edited.first, edited.second, 3);

    // A save the server refuses (a worker in the hand) leaves the level unsaved.
    tabButton(game, "Creatures", "WorkerButton");
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        for (const auto& seat : s.seats)
            if (!seat.second.hand.empty())
                return true;
        return false;
    }, Long)) << game.log();
    game.key("F5");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return shown(c, "Map could not be saved because player hand is not empty");
    }, Long)) << game.log();

    // File > Load: the dialog lists the user's folder and shows the level's description.
    menuItem(game, "File", "PopupMenu1", "Load");
    const std::string dialog = "EDITORGUI/MenuEditorLoad/LevelWindowFrame/";
    ASSERT_TRUE(game.waitForWidget(dialog + "FilePath"));
    replaceText(game, dialog + "FilePath", levels.substr(0, levels.size() - 1));
    if (HasFatalFailure())
        return;
    game.key("Return");
    ASSERT_TRUE(game.clickItem(dialog + "LevelSelect", "Second.level")) << game.log();
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        return c.text(dialog + "MapDescriptionText").find("Second Hall") != std::string::npos;
    }));
    game.screenshot("editor_files_load_dialog");

    // The edit is not saved: the load asks. No keeps the level with its edit.
    ASSERT_TRUE(game.click(dialog + "LoadButton"));
    ASSERT_TRUE(game.waitForWidget("EDITORGUI/ConfirmLoad")) << game.log();
    game.screenshot("editor_files_confirm_load");
    ASSERT_TRUE(game.click("EDITORGUI/ConfirmLoad/NoOption"));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return !c.has("EDITORGUI/ConfirmLoad"); }));
    EXPECT_EQ(game.server().mapX, 32);
    EXPECT_EQ(game.server().tile(edited.first, edited.second), 'R');
    // The worker goes down beside the rock (the dialog aside for the click).
    ASSERT_TRUE(game.click(dialog + "BackButton"));
    dragTiles(game, floor.first, floor.second, floor.first, floor.second, 3);
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        for (const auto& seat : s.seats)
            if (!seat.second.hand.empty())
                return false;
        return true;
    }, Long)) << game.log();
    menuItem(game, "File", "PopupMenu1", "Load");
    ASSERT_TRUE(game.clickItem(dialog + "LevelSelect", "Second.level")) << game.log();

    // Yes opens the other level on a restarted server.
    ASSERT_TRUE(game.click(dialog + "LoadButton"));
    ASSERT_TRUE(game.waitForWidget("EDITORGUI/ConfirmLoad"));
    ASSERT_TRUE(game.click("EDITORGUI/ConfirmLoad/YesOption"));
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        return s.mode == SERVER_EDITOR && s.mapX == 48 && s.mapY == 36 && s.tiles.size() == 36;
    }, Long)) << game.log();
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.mapX == 48 && !c.has("EDITORGUI/ConfirmLoad") && c.mode == MODE_EDITOR;
    }, Long));

    // Nothing edited since: the first level opens at once, without the question.
    ASSERT_TRUE(game.clickItem(dialog + "LevelSelect", "First.level")) << game.log();
    ASSERT_TRUE(game.click(dialog + "LoadButton"));
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) { return s.mapX == 32 && s.tiles.size() == 24; },
        Long)) << game.log();
    EXPECT_FALSE(game.freshClient().has("EDITORGUI/ConfirmLoad"));
    // The server read the file again: the unsaved rock is gone.
    EXPECT_NE(game.server().tile(edited.first, edited.second), 'R');
    ASSERT_TRUE(game.click(dialog + "BackButton"));

    // An edit saved with F5: the server says so, and the next level opens without the
    // question (below, from the recently used levels).
    tabButton(game, "Tiles", "RockButton");
    dragTiles(game, edited.first, edited.second, edited.first, edited.second);
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return s.tile(edited.first, edited.second) == 'R'; },
        Long)) << mapText(game.server());
    dragTiles(game, edited.first, edited.second, edited.first, edited.second, 3);
    game.key("F5");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return shown(c, "Map saved successfully as: "); },
        Long)) << game.log();
    EXPECT_NE(TestSupport::readFile(levels + "First.level").find(
                  std::to_string(edited.first) + "\t" + std::to_string(edited.second) + "\t3\t100"),
        std::string::npos);

    // The recently used levels: both, oldest first; the older one opens from the menu and
    // becomes the newest.
    std::vector<std::pair<std::string, std::string>> recent;
    ASSERT_TRUE(showRecentlyUsed(game, recent, [](const auto& items) { return items.size() == 2; }))
        << recent.size();
    game.screenshot("editor_files_recently_used");
    EXPECT_EQ(recent[0].second, levels + "Second.level");
    EXPECT_EQ(recent[1].second, levels + "First.level");
    ASSERT_TRUE(game.click(recent[0].first));
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) { return s.mapX == 48 && s.tiles.size() == 36; },
        Long)) << game.log();
    EXPECT_FALSE(game.freshClient().has("EDITORGUI/ConfirmLoad"));
    game.screenshot("editor_files_recent_opened");
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.mapX == 48 && c.mode == MODE_EDITOR; },
        Long));
    ASSERT_TRUE(showRecentlyUsed(game, recent, [&](const auto& items) {
        return items.size() == 2 && items[1].second == levels + "Second.level";
    })) << recent.size() << " " << (recent.empty() ? std::string() : recent[0].second);
    ASSERT_TRUE(game.click("EDITORGUI/Menubar/File"));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return !c.has("EDITORGUI/Menubar/File/PopupMenu1");
    }));

    // File > New: a level of 12 x 10 made from inside the editor, written into the user's
    // levels and opened at once.
    menuItem(game, "File", "PopupMenu1", "New");
    const std::string window = "EDITORGUI/LevelWindowFrame/";
    ASSERT_TRUE(game.waitForWidget(window + "LevelFilenameEdit"));
    typeInto(game, window + "LevelFilenameEdit", "Made");
    typeInto(game, window + "LevelWidthEdit", "12");
    typeInto(game, window + "LevelHeightEdit", "10");
    typeInto(game, window + "LevelTitleEdit", "Made Hall");
    if (HasFatalFailure())
        return;
    const std::size_t criticalBefore = criticalLines(game).size();
    ASSERT_TRUE(game.click(window + "LaunchNewLevel"));
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        return s.mode == SERVER_EDITOR && s.mapX == 12 && s.mapY == 10 && s.tiles.size() == 10;
    }, Long)) << game.log();
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        return c.mapX == 12 && c.text(window + "LevelTypeText") == "The level was created successfully.";
    }, Long)) << game.client().text(window + "LevelTypeText");
    EXPECT_EQ(std::vector<std::string>(), criticalLines(game, criticalBefore));
    EXPECT_NE(TestSupport::readFile(levels + "Made.level").find("Name\tMade Hall"), std::string::npos);
    game.screenshot("editor_files_new_level");

    // A skirmish on the first level: seat 1's start was never set, and the camera starts
    // over its temple, not over the map's corner.
    menuItem(game, "File", "PopupMenu1", "Quit");
    ASSERT_TRUE(game.waitForMode(MODE_MAIN, Long)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/StartSkirmishButton"));
    ASSERT_TRUE(game.click("MenuMain/SkirmishSubMenuWindow/StartSkirmishButton"));
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    const std::string skirmishSource = "MenuSkirmish/LevelWindowFrame/LevelTypeSelect";
    ASSERT_TRUE(game.click(skirmishSource + "/__auto_button__"));
    ASSERT_TRUE(game.clickItem(skirmishSource + "/__auto_droplist__", "Custom Skirmish Levels"));
    ASSERT_TRUE(game.clickItem("MenuSkirmish/LevelWindowFrame/LevelSelect", "First Hall")) << game.log();
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY, Long)) << game.log();
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_GAME, Long)) << game.log();
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.turn >= 1 && c.tilePixels.size() > 40; },
        Long));
    const std::pair<int, int> middle = tileAtMiddle(game.freshClient());
    game.screenshot("editor_files_skirmish_camera");
    // Seat 1's temple covers 4..6 x 10..12; the corner start showed (0, 7).
    EXPECT_LE(std::abs(middle.first - 5), 2) << middle.first << "," << middle.second;
    EXPECT_LE(std::abs(middle.second - 11), 2) << middle.first << "," << middle.second;
}

// Another program holds the game's port (a skirmish in another window, a dedicated server).
// The editor, reached by its own window alone, opens all the same: Map editor > New level >
// Edit level starts its server on another port and joins it there, and so does File > New
// from inside the editor; no CRITICAL line is logged on the way.
TEST(EditorRoadTest, TheEditorOpensNewLevelsWhileAnotherProgramHoldsThePort)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    sf::TcpListener other;
    ASSERT_EQ(other.listen(static_cast<unsigned short>(port)), sf::Socket::Done);
    GameWindow game({"--port", std::to_string(port)});
    ASSERT_TRUE(game.started()) << game.startFailure();

    ASSERT_NO_FATAL_FAILURE(fillNewLevelForm(game, "Held", 14, 10, "Held Cave"));
    const std::size_t criticalBefore = criticalLines(game).size();
    ASSERT_TRUE(game.click("MenuEditorNew/LevelWindowFrame/LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, Long)) << game.client().text("MenuEditorNew/LoadingText") << game.log();
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        return s.mode == SERVER_EDITOR && s.mapX == 14 && s.mapY == 10;
    }, Long)) << game.log();
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.mapX == 14 && c.tilePixels.size() > 40; },
        Long)) << game.log();
    game.screenshot("editor_port_held_new_level");

    // File > New: the editor's server starts again, on a free port again.
    const std::string window = fillEditorNewLevel(game, "Held2", "Second Held Cave");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(game.click(window + "LaunchNewLevel"));
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        return c.mapX == 12 && c.text(window + "LevelTypeText") == "The level was created successfully.";
    }, Long)) << game.client().text(window + "LevelTypeText") << game.log();
    game.screenshot("editor_port_held_file_new");

    const std::string log = game.log();
    EXPECT_NE(log.find("Network port " + std::to_string(port) + " is in use: the game listens on another"),
        std::string::npos) << log;
    EXPECT_EQ(std::vector<std::string>(), criticalLines(game, criticalBefore));
}

namespace
{
//! Drops from `held` the numbers that are not in `others`.
void keepOnly(std::set<int>& held, const std::set<int>& others)
{
    for (auto at = held.begin(); at != held.end();)
        at = others.count(*at) != 0 ? std::next(at) : held.erase(at);
}

//! The file descriptors a program holds: those open in every one of `looks` looks, 30 ms
//! apart (a file opened and closed at once is not held).
std::set<int> heldDescriptors(pid_t pid, int looks = 5)
{
    std::set<int> held;
    for (int look = 0; look < looks; ++look)
    {
        std::set<int> open;
        boost::system::error_code error;
        for (boost::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
             !error && it != end; it.increment(error))
            open.insert(std::atoi(it->path().filename().string().c_str()));
        if (look == 0)
            held = open;
        else
            keepOnly(held, open);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return held;
}

//! Holds a program to the file descriptors it keeps and a few more: the limit on their
//! numbers (RLIMIT_NOFILE) is set from outside (prlimit) until the object goes. Kept are the
//! descriptors it holds now that are among `kept` (all when that is empty): those it is
//! about to close count as free.
class DescriptorSqueeze
{
public:
    DescriptorSqueeze(pid_t pid, int spare, const std::set<int>& kept = {}) : mPid(pid)
    {
        // Held at every look for about a second: a file the program has open a moment (its
        // state probe's) leaves its number free again once it is closed.
        std::set<int> held = heldDescriptors(pid, 30);
        if (!kept.empty())
            keepOnly(held, kept);
        // The lowest limit under which exactly `spare` numbers are free.
        int limit = 0;
        for (int free = 0;; ++limit)
            if (held.count(limit) == 0 && free++ == spare)
                break;
        rlimit current {};
        if (::prlimit(mPid, RLIMIT_NOFILE, nullptr, &current) != 0)
            return;
        rlimit squeezed {static_cast<rlim_t>(limit), current.rlim_max};
        mSet = ::prlimit(mPid, RLIMIT_NOFILE, &squeezed, &mOld) == 0;
    }
    ~DescriptorSqueeze()
    {
        if (mSet)
            ::prlimit(mPid, RLIMIT_NOFILE, &mOld, nullptr);
    }
    DescriptorSqueeze(const DescriptorSqueeze&) = delete;
    DescriptorSqueeze& operator=(const DescriptorSqueeze&) = delete;

    bool isSet() const { return mSet; }

private:
    pid_t mPid;
    rlimit mOld {};
    bool mSet = false;
};
}

// A start whose own server cannot take its connection, because the program has used up its
// file descriptors (held there from outside, with room for the server's listener and the
// client's socket alone: the replay file and the server's side of the connection both find
// none, whichever of the two threads comes first): Map editor > New level > Edit level,
// File > New inside the editor, and a skirmish each end within the connection timeout on a
// line that says the editor or the game could not start and why; the new level's file is
// removed and the server stopped. The window stays usable: given its descriptors back, the
// same form opens the editor, and the same level the skirmish's lobby.
TEST(EditorRoadTest, AStartWhoseServerCannotTakeItsConnectionSaysWhyAndKeepsNothing)
{
    GameWindow game({}, std::string(), {}, "ClientConnectionTimeout\t2000\n");
    ASSERT_TRUE(game.started()) << game.startFailure();
    const std::string whyNot = " could not start. " + BDClient::NoDescriptorText;

    ASSERT_NO_FATAL_FAILURE(fillNewLevelForm(game, "Squeezed", 12, 10, "Squeezed Cave"));
    const std::string level = game.userDir() + "levels/skirmish/Squeezed.level";
    const std::string newLevelStatus = "MenuEditorNew/LoadingText";
    const std::set<int> withoutLevel = heldDescriptors(game.process().pid());
    {
        DescriptorSqueeze squeeze(game.process().pid(), 2);
        ASSERT_TRUE(squeeze.isSet());
        ASSERT_TRUE(game.click("MenuEditorNew/LevelWindowFrame/LaunchEditorButton"));
        ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
            return c.text(newLevelStatus) == "ERROR: The editor" + whyNot;
        }, Long)) << game.client().text(newLevelStatus);
        const GameWindow::Client told = game.freshClient();
        game.screenshot("editor_start_no_descriptor");
        EXPECT_EQ(told.mode, MODE_EDITOR_NEW);
        EXPECT_FALSE(boost::filesystem::exists(level));
    }
    ASSERT_TRUE(game.click("MenuEditorNew/LevelWindowFrame/LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, Long)) << game.client().text(newLevelStatus) << game.log();
    ASSERT_TRUE(game.waitServer([](const GameWindow::Server& s) {
        return s.mode == SERVER_EDITOR && s.mapX == 12 && s.mapY == 10;
    }, Long));
    EXPECT_TRUE(boost::filesystem::exists(level));

    // File > New inside the editor: the open level's descriptors are freed before the start.
    const std::string window = fillEditorNewLevel(game, "Squeezed2", "Second Squeezed Cave");
    ASSERT_FALSE(HasFailure());
    const std::string secondLevel = game.userDir() + "levels/skirmish/Squeezed2.level";
    {
        DescriptorSqueeze squeeze(game.process().pid(), 2, withoutLevel);
        ASSERT_TRUE(squeeze.isSet());
        ASSERT_TRUE(game.click(window + "LaunchNewLevel"));
        ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
            return c.text(window + "LevelTypeText") == "ERROR: The editor" + whyNot;
        }, Long)) << game.client().text(window + "LevelTypeText");
        game.freshClient();
        game.screenshot("editor_file_new_no_descriptor");
        EXPECT_EQ(game.client().mode, MODE_EDITOR);
        EXPECT_FALSE(boost::filesystem::exists(secondLevel));
    }
    menuItem(game, "File", "PopupMenu1", "Quit");

    fromMainMenu(game, "StartSkirmishButton", "SkirmishSubMenuWindow", "StartSkirmishButton");
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    ASSERT_TRUE(game.clickItem("MenuSkirmish/LevelWindowFrame/LevelSelect", "Twin Barrows"));
    const std::string skirmishStatus = "MenuSkirmish/LoadingText";
    {
        DescriptorSqueeze squeeze(game.process().pid(), 2);
        ASSERT_TRUE(squeeze.isSet());
        ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
        ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
            return c.text(skirmishStatus) == "ERROR: The game" + whyNot;
        }, Long)) << game.client().text(skirmishStatus);
        game.freshClient();
        game.screenshot("skirmish_start_no_descriptor");
        EXPECT_EQ(game.client().mode, MODE_SKIRMISH);
    }
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY, Long)) << game.client().text(skirmishStatus) << game.log();
}

// A keeper's game on the shipped skirmish level Twin Barrows, played with real mouse and keys in
// the real window while a computer keeper plays the other seat: dirt beside the dungeon marked
// with a drag; while the workers dig it, one of them picked up, dropped elsewhere, and one
// slapped; a treasury and a dormitory built with the keeper's gold, a cannon placed, a worker
// summoned, a skill queued for research in the skill-tree window, the objectives opened, a chat
// line shown as typed; the marked dirt dug and claimed (half a minute's work for the workers);
// the game paused and resumed, and the player leaves for the main menu and quits with status 0.
// Every outcome is read from the server's map; the screenshots go to
// build/screenshots/play_*.png. The client's frame times over the game are printed.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include "modes/AbstractModeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using std::chrono::seconds;
using Client = GameWindow::Client;
using Server = GameWindow::Server;

const int MainMenu = static_cast<int>(ModeType::menuMain);
const int Skirmish = static_cast<int>(ModeType::menuSkirmish);
const int Lobby = static_cast<int>(ModeType::menuConfigureSeats);
const int Game = static_cast<int>(ModeType::game);
const int ExitScreen = static_cast<int>(ModeType::advert);

const int Keeper = 1;
const int Computer = 2;
const int RoomWorkshopSkill = 13; // SkillType roomWorkshop: its prerequisites are known on this level
const int PayDayTurns = 300; // global.cfg TimePayDay: fighters take their pay from the treasuries

const std::string Tabs = "Root/MainTabControl/__auto_TabPane__Buttons/__auto_btn";
const std::string TabPane = "Root/MainTabControl/__auto_TabPane__/";

//! A tile of the map.
struct Cell
{
    int x;
    int y;
};

std::string str(const Cell& c)
{
    return "(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")";
}

//! Waits for the tile to be in view and free, and gives its pixel.
::testing::AssertionResult pixelOf(const GameWindow& game, const Cell& tile, int& px, int& py)
{
    if (game.waitClient([&](const Client& c) { return mapPixel(c, tile.x, tile.y, px, py); }, seconds(30)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "tile " << str(tile) << " is not in view or under a window";
}

//! The tiles of the rectangle between two corners.
std::vector<Cell> rectangle(const Cell& a, const Cell& b)
{
    std::vector<Cell> cells;
    for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
        for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x)
            cells.push_back({x, y});
    return cells;
}

//! Presses on the first tile, drags to the second and releases there (one tile: a click).
::testing::AssertionResult dragOver(GameWindow& game, const Cell& from, const Cell& to)
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    ::testing::AssertionResult first = pixelOf(game, from, x1, y1);
    if (!first)
        return first;
    ::testing::AssertionResult second = pixelOf(game, to, x2, y2);
    if (!second)
        return second;
    // The screen sees the pointer over the press tile before the button goes down.
    game.moveTo(x1, y1);
    if (!game.waitClient([&](const Client& c) { return c.hoverX == from.x && c.hoverY == from.y; }, seconds(20)))
        return ::testing::AssertionFailure() << "the pointer at " << x1 << ", " << y1 << " is not over "
                                             << str(from) << " but (" << game.client().hoverX << ", "
                                             << game.client().hoverY << ")";
    game.drag(x1, y1, x2, y2);
    return ::testing::AssertionSuccess();
}

int roomTiles(const Server& s, const std::string& type, int seat)
{
    int n = 0;
    for (const Server::Building& room : s.rooms)
        if (room.type == type && room.seat == seat)
            n += room.tiles;
    return n;
}

const Server::Creature* creature(const Server& s, const std::string& name)
{
    for (const Server::Creature& c : s.creatures)
        if (c.name == name)
            return &c;
    return nullptr;
}

bool inHand(const Server& s, const std::string& name)
{
    auto seat = s.seats.find(Keeper);
    return seat != s.seats.end()
        && std::find(seat->second.hand.begin(), seat->second.hand.end(), name) != seat->second.hand.end();
}

//! Gold taken by a build: exactly the price, unless a pay day fell between the two looks.
void expectSpent(const Server& before, const Server& after, int64_t price, const std::string& what)
{
    const int64_t spent = before.seats.at(Keeper).gold - after.seats.at(Keeper).gold;
    if (before.turn / PayDayTurns == after.turn / PayDayTurns)
    {
        EXPECT_EQ(price, spent) << what;
    }
    else
    {
        EXPECT_GE(spent, price) << what << " (a pay day fell between)";
    }
}

//! Opens a tab of the action tabs and clicks one of its buttons.
::testing::AssertionResult chooseAction(GameWindow& game, const std::string& tab, const std::string& button)
{
    if (!game.click(Tabs + tab))
        return ::testing::AssertionFailure() << "no tab " << tab;
    if (!game.click(TabPane + tab + "/" + button))
        return ::testing::AssertionFailure() << "no button " << button << " on the tab " << tab;
    return ::testing::AssertionSuccess();
}

//! Whether the creature stands at its work (digging or claiming) and so stays on its tile
//! for a few turns: the one a player can point at under a loaded machine.
bool atWork(const Server::Creature& c)
{
    return c.seat == Keeper && (c.action == "digTile" || c.action == "claimGroundTile" || c.action == "claimWallTile");
}

bool isFloor(const Server& s, const Cell& tile)
{
    const char t = s.tile(tile.x, tile.y);
    return t >= 'a' && t <= 'z';
}

//! What a click did: the name of the keeper's creature it touched, or empty.
using Outcome = std::function<std::string(const Server& before, const Server& now)>;

//! Clicks, with a mouse button, the tile of a creature of the keeper at work, until the
//! outcome shows; the creature touched is named. The game takes the creature nearest the
//! pointer on the tile found under it, so the click goes to the middle of the creature's
//! floor tile once the screen finds that tile under the pointer: over a wall (whose drawn
//! block can hide the floor behind it) a left click would mark or unmark the wall for digging.
::testing::AssertionResult clickWorkingCreature(GameWindow& game, int button, const Outcome& outcome, std::string& clicked)
{
    int clicks = 0;
    int misses = 0;
    const auto deadline = std::chrono::steady_clock::now() + seconds(240);
    while (clicks < 12 && std::chrono::steady_clock::now() < deadline)
    {
        const Server s = game.server();
        const Client c = game.client();
        Cell tile {0, 0};
        int px = 0;
        int py = 0;
        auto it = std::find_if(s.creatures.begin(), s.creatures.end(), [&](const Server::Creature& cr) {
            tile = {static_cast<int>(std::lround(cr.x)), static_cast<int>(std::lround(cr.y))};
            return atWork(cr) && isFloor(s, tile) && mapPixel(c, tile.x, tile.y, px, py);
        });
        if (it == s.creatures.end())
        {
            // Nobody at work in view now: look again after the next turn.
            game.waitServer([&](const Server& next) { return next.turn > s.turn; }, seconds(20));
            continue;
        }
        game.moveTo(px, py);
        if (!game.waitClient([&](const Client& now) { return now.hoverX == tile.x && now.hoverY == tile.y; }, seconds(5)))
        {
            ++misses;
            continue;
        }
        ++clicks;
        game.clickAt(px, py, button);
        std::string touched;
        if (game.waitServer([&](const Server& now) {
                touched = outcome(s, now);
                return !touched.empty();
            }, seconds(10)))
        {
            clicked = touched;
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << "clicking a creature at work never had its effect (" << clicks
                                         << " clicks, " << misses << " times the pointer was not over the tile)";
}

//! The log lines that hold one of the words.
std::string logLines(const GameWindow& game, const std::vector<std::string>& words)
{
    std::istringstream log(game.log());
    std::string out;
    std::string line;
    while (std::getline(log, line))
        if (std::any_of(words.begin(), words.end(), [&](const std::string& w) { return line.find(w) != std::string::npos; }))
            out += line + "\n";
    return out;
}

std::string loadAverage()
{
    std::string text = TestSupport::readFile("/proc/loadavg");
    return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

//! The client's frames drawn on the game screen: mean and worst frame time.
void printFrameTimes(const GameWindow& game, const std::string& loadBefore)
{
    int64_t frames = 0;
    double sum = 0.0;
    double worst = 0.0;
    int intervals = 0;
    int64_t first = -1;
    int64_t last = -1;
    for (const auto& entry : game.frameIntervals())
    {
        const GameWindow::FrameInterval& i = entry.second;
        if (i.mode != Game || i.frames == 0)
            continue;
        frames += i.frames;
        sum += i.sumMs;
        worst = std::max(worst, i.worstMs);
        ++intervals;
        first = first < 0 ? i.sequence : first;
        last = i.sequence;
    }
    if (frames == 0)
        return;
    std::printf("Client frame time on the game screen, a computer keeper playing: %lld frames over %.0f s, mean %.1f ms,"
                " worst %.1f ms (%d of %lld probe intervals seen); load average %s before, %s after\n",
        static_cast<long long>(frames), sum / 1000.0, sum / static_cast<double>(frames), worst, intervals,
        static_cast<long long>(last - first + 1), loadBefore.c_str(), loadAverage().c_str());
}
}

TEST(GamePlayerRoadTest, AKeeperPlaysTwinBarrowsAgainstTheComputerAndQuits)
{
    const std::string loadBefore = loadAverage();
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();

    // Main menu -> skirmish -> Twin Barrows -> the lobby (a computer keeper on seat 2) -> the game.
    ASSERT_TRUE(game.waitForMode(MainMenu)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/StartSkirmishButton"));
    ASSERT_TRUE(game.click("MenuMain/SkirmishSubMenuWindow/StartSkirmishButton"));
    ASSERT_TRUE(game.waitForMode(Skirmish));
    ASSERT_TRUE(game.clickItem("MenuSkirmish/LevelWindowFrame/LevelSelect", "Twin Barrows"));
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(Lobby)) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat2") == "AI Normal";
    }));
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(Game, seconds(90))) << game.log();
    ASSERT_TRUE(game.waitServer([](const Server& s) { return s.state == 2 && s.turn >= 3; }, seconds(90)))
        << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) { return c.turn >= 3 && c.localSeat == Keeper; }, seconds(90)));
    const Server start = game.server();
    EXPECT_TRUE(std::any_of(start.players.begin(), start.players.end(),
        [](const Server::PlayerEntry& p) { return p.seat == Computer && !p.human; }));
    const int workersAtStart = static_cast<int>(std::count_if(start.creatures.begin(), start.creatures.end(),
        [](const Server::Creature& c) { return c.seat == Keeper && c.className == "Delver"; }));
    game.screenshot("play_01_start");

    // Digging: a drag over dirt beyond the dungeon's wall marks its tiles for the workers.
    const Cell digFrom {4, 15};
    const Cell digTo {7, 16};
    const std::vector<Cell> dig = rectangle(digFrom, digTo);
    for (const Cell& c : dig)
        ASSERT_EQ('D', start.tile(c.x, c.y)) << str(c);
    ASSERT_TRUE(dragOver(game, digFrom, digTo));
    ASSERT_TRUE(game.waitServer([&](const Server& s) {
        return std::all_of(dig.begin(), dig.end(), [&](const Cell& c) { return s.marked(c.x, c.y) || s.tile(c.x, c.y) == 'd'; });
    })) << "the dragged tiles are not marked";
    game.screenshot("play_02_dig_marked");

    // The hand, while the workers dig: a worker at its work picked up with a left click,
    // dropped with a right click on a tile across the dungeon; then a creature at work slapped
    // with a right click.
    std::string picked;
    ASSERT_TRUE(clickWorkingCreature(game, 1, [](const Server&, const Server& now) {
        auto seat = now.seats.find(Keeper);
        return seat != now.seats.end() && !seat->second.hand.empty() ? seat->second.hand.front() : std::string();
    }, picked)) << logLines(game, {"pick", "Pick"});
    game.screenshot("play_03_in_hand");
    const Cell dropAt {12, 12};
    {
        int px = 0;
        int py = 0;
        ASSERT_TRUE(pixelOf(game, dropAt, px, py));
        game.clickAt(px, py, 3);
    }
    ASSERT_TRUE(game.waitServer([&](const Server& s) {
        const Server::Creature* c = creature(s, picked);
        return !inHand(s, picked) && c != nullptr && std::abs(c->x - dropAt.x) < 0.6 && std::abs(c->y - dropAt.y) < 0.6;
    })) << game.log();
    std::string slapped;
    ASSERT_TRUE(clickWorkingCreature(game, 3, [](const Server& before, const Server& now) {
        for (const Server::Creature& c : now.creatures)
        {
            const Server::Creature* was = creature(before, c.name);
            if (c.seat == Keeper && was != nullptr && c.hp < was->hp)
                return c.name;
        }
        return std::string();
    }, slapped)) << logLines(game, {"slap", "Slap"});
    std::cout << "Picked up and dropped " << picked << ", slapped " << slapped << "\n";
    game.screenshot("play_04_slapped");

    // Rooms: a treasury and a dormitory on claimed ground, paid from the treasury.
    struct Build
    {
        const char* tab;
        const char* button;
        const char* type;
        Cell from;
        Cell to;
        int64_t pricePerTile;
        const char* shot;
    };
    const Build builds[] = {
        {"Rooms", "TreasuryButton", "Treasury", {6, 13}, {7, 14}, 75, "play_05_treasury"},
        {"Rooms", "DormitoryButton", "Dormitory", {3, 13}, {4, 14}, 100, "play_06_dormitory"},
    };
    for (const Build& b : builds)
    {
        SCOPED_TRACE(b.type);
        const std::vector<Cell> cells = rectangle(b.from, b.to);
        const Server before = game.server();
        const int tilesBefore = roomTiles(before, b.type, Keeper);
        ASSERT_TRUE(chooseAction(game, b.tab, b.button));
        ASSERT_TRUE(dragOver(game, b.from, b.to));
        Server after;
        ASSERT_TRUE(game.waitServer([&](const Server& s) {
            after = s;
            return roomTiles(s, b.type, Keeper) == tilesBefore + static_cast<int>(cells.size())
                && s.seats.at(Keeper).gold < before.seats.at(Keeper).gold;
        })) << game.log();
        expectSpent(before, after, b.pricePerTile * static_cast<int64_t>(cells.size()), b.type);
        game.screenshot(b.shot); // with the rooms' tab: its buttons' names readable
    }

    // A cannon on one claimed tile.
    {
        const Server before = game.server();
        ASSERT_EQ(0, before.countTraps("Cannon", Keeper));
        ASSERT_TRUE(chooseAction(game, "Traps", "CannonButton"));
        const Cell at {7, 9};
        ASSERT_TRUE(dragOver(game, at, at));
        Server after;
        ASSERT_TRUE(game.waitServer([&](const Server& s) {
            after = s;
            return s.countTraps("Cannon", Keeper) == 1 && s.seats.at(Keeper).gold < before.seats.at(Keeper).gold;
        })) << game.log();
        expectSpent(before, after, 150, "cannon");
        game.screenshot("play_07_trap");
    }

    // Summon worker on claimed ground: a new worker of the keeper (free while the keeper has
    // fewer than four).
    std::string summoned;
    {
        const Server before = game.server();
        ASSERT_TRUE(chooseAction(game, "Spells", "SummonWorkerButton"));
        const Cell at {8, 11};
        ASSERT_TRUE(dragOver(game, at, at));
        ASSERT_TRUE(game.waitServer([&](const Server& s) {
            for (const Server::Creature& c : s.creatures)
                if (c.seat == Keeper && c.className == "Delver" && creature(before, c.name) == nullptr)
                    summoned = c.name;
            return !summoned.empty();
        })) << game.log();
        const Server after = game.server();
        EXPECT_EQ(workersAtStart + 1, static_cast<int>(std::count_if(after.creatures.begin(), after.creatures.end(),
            [](const Server::Creature& c) { return c.seat == Keeper && c.className == "Delver"; })));
        game.screenshot("play_08_summoned_spells_tab");
    }
    // A right click on the map puts the spell down again: the hand is free.
    {
        int px = 0;
        int py = 0;
        ASSERT_TRUE(pixelOf(game, {9, 12}, px, py));
        game.clickAt(px, py, 3);
    }

    // Research: the workshop queued in the skill-tree window and applied.
    ASSERT_TRUE(game.click("Root/SkillButton"));
    const std::string workshop = "Root/SkillTreeWindow/Skills/TacticSkills/WorkshopButton";
    ASSERT_TRUE(game.click(workshop));
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.text(workshop) == "1"; })) << game.client().text(workshop);
    game.screenshot("play_09_skill_tree");
    ASSERT_TRUE(game.click("Root/SkillTreeWindow/ApplyButton"));
    ASSERT_TRUE(game.waitServer([](const Server& s) {
        const Server::Seat& seat = s.seats.at(Keeper);
        return seat.researching == RoomWorkshopSkill
            || std::find(seat.researchQueue.begin(), seat.researchQueue.end(), RoomWorkshopSkill) != seat.researchQueue.end();
    })) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) { return !c.has("Root/SkillTreeWindow"); }));

    // Objectives: the level's goals in their window.
    ASSERT_TRUE(game.click("Root/ObjectivesButton"));
    ASSERT_TRUE(game.waitClient([](const Client& c) { return !c.text("Root/ObjectivesWindow/ObjectivesText").empty(); }));
    game.screenshot("play_10_objectives");
    ASSERT_TRUE(game.click("Root/ObjectivesButton"));
    ASSERT_TRUE(game.waitClient([](const Client& c) { return !c.has("Root/ObjectivesWindow"); }));

    // Chat: a line with the GUI's markup in it shows as typed, after the player's name.
    const std::string typed = "dig [colour='FFFF0000']deeper";
    game.key("Return");
    ASSERT_TRUE(game.waitForWidget("Root/GameChatWindow/GameChatEditBox"));
    game.type(typed);
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.text("Root/GameChatWindow/GameChatEditBox") == typed; }))
        << game.client().text("Root/GameChatWindow/GameChatEditBox");
    game.key("Return");
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("Root/GameChatWindow/GameChatText").find("dig \\[colour='FFFF0000']deeper") != std::string::npos;
    })) << game.client().text("Root/GameChatWindow/GameChatText");
    EXPECT_FALSE(game.client().has("Root/GameChatWindow/GameChatEditBox"));
    game.screenshot("play_11_chat");

    // The workers dig the marked dirt and then claim the new floor.
    ASSERT_TRUE(game.waitServer([&](const Server& s) {
        return std::all_of(dig.begin(), dig.end(), [&](const Cell& c) { return s.tile(c.x, c.y) == 'd'; });
    }, seconds(300))) << "the marked dirt was not dug";
    game.screenshot("play_12_dug");
    ASSERT_TRUE(game.waitServer([&](const Server& s) {
        return std::all_of(dig.begin(), dig.end(), [&](const Cell& c) { return s.claim(c.x, c.y) == '0' + Keeper; });
    }, seconds(300))) << "the dug floor was not claimed";
    game.screenshot("play_13_claimed");

    // Pause: Escape shows the quit question and holds the game (the server waits for the
    // paused client); "No" resumes it.
    game.key("Escape");
    ASSERT_TRUE(game.waitClient([](const Client& c) { return c.paused && c.has("Root/ConfirmExit"); }));
    const int64_t pausedAt = game.server().turn;
    for (int i = 0; i < 5; ++i)
        game.freshClient();
    // The server may finish the turn the client had acknowledged, and its probe may be a turn behind.
    EXPECT_LE(game.server().turn, pausedAt + 2) << "turns went on while paused";
    game.screenshot("play_14_paused");
    ASSERT_TRUE(game.click("Root/ConfirmExit/NoOption"));
    ASSERT_TRUE(game.waitClient([](const Client& c) { return !c.paused && !c.has("Root/ConfirmExit"); }));
    ASSERT_TRUE(game.waitServer([&](const Server& s) { return s.turn > pausedAt + 3; }, seconds(60)));

    // The computer keeper played meanwhile.
    const Server end = game.server();
    EXPECT_GT(end.seats.at(Computer).claimed, start.seats.at(Computer).claimed);
    printFrameTimes(game, loadBefore);

    // Leaving: Escape, "Yes", the main menu; Quit and the exit screen end the program.
    game.key("Escape");
    ASSERT_TRUE(game.click("Root/ConfirmExit/YesOption"));
    ASSERT_TRUE(game.waitForMode(MainMenu)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/QuitButton"));
    ASSERT_TRUE(game.waitForMode(ExitScreen));
    ASSERT_TRUE(game.waitForWidget("Advertisment/AdvertismentLink"));
    const GameWindow::Rect link = game.freshClient().widgets.at("Advertisment/AdvertismentLink");
    game.clickAt(link.cx(), link.y1 - 60);
    ASSERT_TRUE(game.waitForExit(seconds(60)));
    EXPECT_EQ(0, game.exitStatus());
}

// The hand as the window orders it: two workers of the keeper taken with left clicks (the one
// taken last shows first), Ctrl and the wheel turn the hand one step in the window (the one
// taken first shows first now), and a right click on the keeper's ground drops the worker the
// window shows first; the other stays in the hand, in the window and on the server alike.
TEST(GamePlayerRoadTest, CtrlAndTheWheelTurnTheHandAndARightClickDropsWhatItShowsFirst)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(startSkirmish(game, "Twin Barrows"));
    ASSERT_TRUE(game.waitClient([](const Client& c) { return c.localSeat == Keeper; }, seconds(30)));
    // Work for the workers, so that they stand at it for a few turns where a click finds them.
    ASSERT_TRUE(dragOver(game, {4, 15}, {7, 16}));

    const auto takenNext = [](const std::string& taken) -> Outcome {
        return [taken](const Server&, const Server& now) {
            auto seat = now.seats.find(Keeper);
            if (seat == now.seats.end() || seat->second.hand.empty() || seat->second.hand.front() == taken)
                return std::string();
            return seat->second.hand.front();
        };
    };
    std::string first;
    std::string second;
    ASSERT_TRUE(clickWorkingCreature(game, 1, takenNext(""), first)) << logLines(game, {"pick", "Pick"});
    ASSERT_TRUE(clickWorkingCreature(game, 1, takenNext(first), second)) << logLines(game, {"pick", "Pick"});
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return heldInWindow(c) == second + " " + first; }))
        << heldInWindow(game.client());
    EXPECT_EQ(game.server().seats.at(Keeper).hand, (std::vector<std::string>{second, first}));
    game.screenshot("hand_01_two_held");

    // Ctrl and one notch of the wheel over the map: the window's hand turns.
    const Cell dropAt {12, 12};
    int px = 0;
    int py = 0;
    ASSERT_TRUE(pixelOf(game, dropAt, px, py));
    ctrlWheel(game, px, py, 4);
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return heldInWindow(c) == first + " " + second; }))
        << heldInWindow(game.client());
    game.screenshot("hand_02_turned");

    // The right click drops the worker the window shows first.
    ASSERT_TRUE(pixelOf(game, dropAt, px, py));
    game.clickAt(px, py, 3);
    ASSERT_TRUE(game.waitServer([&](const Server& s) { return !inHand(s, first) || !inHand(s, second); }))
        << game.log();
    const Server after = game.server();
    const Server::Creature* dropped = creature(after, first);
    ASSERT_NE(dropped, nullptr);
    EXPECT_FALSE(inHand(after, first)) << "dropped instead: " << (inHand(after, second) ? "none" : second);
    EXPECT_TRUE(inHand(after, second));
    EXPECT_LT(std::abs(dropped->x - dropAt.x), 0.6);
    EXPECT_LT(std::abs(dropped->y - dropAt.y), 0.6);
    EXPECT_TRUE(game.waitClient([&](const Client& c) { return heldInWindow(c) == second; }))
        << heldInWindow(game.client());
    game.screenshot("hand_03_dropped");
    std::cout << "Took " << first << " then " << second << "; after Ctrl + wheel the right click dropped "
              << (inHand(after, first) ? second : first) << "\n";
    EXPECT_TRUE(game.quit());
}

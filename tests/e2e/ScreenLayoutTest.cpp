// The screens as a new player meets them, in the real window at 1280 x 720 and at 800 x 600,
// with real mouse and keys: the seat lobby's rows, the in-game HUD with its action tabs, the
// research window above the action tabs, the frame statistics (F11) over the HUD, the GUI's
// own pointer (not the keeper hand) over a dialog, the help window's words on the hand. And
// the window itself: it opens at the asked size on a screen of another size, the Video tab
// shows that size, and a change of it is said to wait for the next start. Every outcome is
// read from the game's state probe; the screenshots go to build/screenshots/layout_*.png.

#include "ChildProcess.h"
#include "GameWindow.h"
#include "PlayerSteps.h"

#include "modes/AbstractModeManager.h"
#include "network/BDServer.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

namespace
{
using std::chrono::seconds;
using Client = GameWindow::Client;
using Rect = GameWindow::Rect;


const std::string Tabs = "Root/MainTabControl/__auto_TabPane__Buttons/__auto_btn";

struct ScreenSize
{
    int width;
    int height;
    std::string name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

std::string videoSettings(const std::string& videoMode)
{
    return "[Configuration]\n[Video]\nRenderer\tOpenGL Rendering Subsystem\nVideo Mode\t" + videoMode
        + "\nFull Screen\tNo\n[/Video]\n[/Configuration]\n";
}

std::string str(const Rect& r)
{
    return "(" + std::to_string(r.x1) + ", " + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + ", "
        + std::to_string(r.y2) + ")";
}

//! A line of the probe that the harness leaves whole ("" when the probe has none).
std::string value(const Client& c, const std::string& key)
{
    auto it = c.others.find(key);
    return it == c.others.end() ? std::string() : it->second;
}

bool intersects(const Rect& a, const Rect& b)
{
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

bool inside(const Rect& inner, const Rect& outer)
{
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

//! Whether a pixel is of the frame statistics' colour (pure green).
bool isStatisticsGreen(const std::array<int, 3>& p)
{
    return p[1] > 150 && p[0] < 90 && p[2] < 90;
}

//! From the main menu into a skirmish game on Twin Barrows, through the seat lobby, whose rows
//! are checked on the way: the seat's label and its three choices side by side, none over
//! another, all inside the lobby's frame.
void startSkirmish(GameWindow& game, const ScreenSize& size)
{
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/StartSkirmishButton"));
    ASSERT_TRUE(game.click("MenuMain/SkirmishSubMenuWindow/StartSkirmishButton"));
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    ASSERT_TRUE(game.clickItem("MenuSkirmish/LevelWindowFrame/LevelSelect", "Twin Barrows"));
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat2") == "AI Normal";
    }));
    const Client lobby = game.freshClient();
    game.screenshot("layout_lobby_" + size.name());
    const std::string list = "MenuConfigureSeats/ListPlayers/";
    ASSERT_TRUE(lobby.has("MenuConfigureSeats/ListPlayers"));
    const Rect frame = lobby.widgets.at("MenuConfigureSeats/ListPlayers");
    for (const std::string seat : { "1", "2" })
    {
        SCOPED_TRACE("seat " + seat);
        std::vector<std::pair<std::string, Rect>> row;
        for (const std::string name : { "TextSeat", "ComboPlayerFactionSeat", "ComboPlayerSeat", "ComboTeam" })
        {
            ASSERT_TRUE(lobby.has(list + name + seat)) << name;
            row.emplace_back(name, lobby.widgets.at(list + name + seat));
        }
        for (std::size_t i = 0; i < row.size(); ++i)
        {
            EXPECT_TRUE(inside(row[i].second, frame)) << row[i].first << " " << str(row[i].second) << " outside "
                                                      << str(frame);
            // Left to right, each clear of the next (a combo's rectangle holds its drop list
            // below: only the widths are compared).
            if (i + 1 < row.size())
            {
                EXPECT_LE(row[i].second.x2, row[i + 1].second.x1)
                    << row[i].first << " " << str(row[i].second) << " runs into " << row[i + 1].first << " "
                    << str(row[i + 1].second);
            }
        }
    }
    ASSERT_TRUE(game.click(list + "LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_GAME, seconds(90))) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) { return c.turn >= 3 && c.localSeat == 1; }, seconds(90)))
        << game.log();
}

//! The research window's four buttons lie inside it and clear of the action tabs below, and
//! a real click on Fill reaches it: the skills get their places in the queue.
void researchWindowClearOfTheActionTabs(GameWindow& game, const ScreenSize& size)
{
    ASSERT_TRUE(game.click("Root/SkillButton"));
    ASSERT_TRUE(game.waitForWidget("Root/SkillTreeWindow/AutoFill"));
    const Client c = game.freshClient();
    game.screenshot("layout_research_" + size.name());
    const Rect window = c.widgets.at("Root/SkillTreeWindow");
    const Rect tabs = c.widgets.at("Root/MainTabControl");
    for (const std::string button : { "AutoFill", "UnselectAll", "CancelButton", "ApplyButton" })
    {
        const Rect r = c.widgets.at("Root/SkillTreeWindow/" + button);
        EXPECT_TRUE(inside(r, window)) << button << " " << str(r) << " outside " << str(window);
        EXPECT_FALSE(intersects(r, tabs)) << button << " " << str(r) << " under the action tabs " << str(tabs);
    }
    EXPECT_FALSE(intersects(window, tabs)) << "research window " << str(window) << ", action tabs " << str(tabs);
    // Every skill's button shows whole (a clipped one shows shorter than its 40 pixels).
    int skills = 0;
    for (const auto& widget : c.widgets)
    {
        const std::string& path = widget.first;
        if (path.rfind("Root/SkillTreeWindow/Skills/", 0) != 0 || path.size() < 6
            || path.compare(path.size() - 6, 6, "Button") != 0)
            continue;
        ++skills;
        EXPECT_GE(widget.second.y2 - widget.second.y1, 39) << path << " " << str(widget.second) << " is cut";
    }
    EXPECT_GE(skills, 20);

    const auto queued = [](const Client& now) {
        return std::any_of(now.texts.begin(), now.texts.end(), [](const std::pair<const std::string, std::string>& t) {
            return t.first.rfind("Root/SkillTreeWindow/Skills/", 0) == 0 && t.second == "1";
        });
    };
    ASSERT_FALSE(queued(c));
    ASSERT_TRUE(game.click("Root/SkillTreeWindow/AutoFill"));
    EXPECT_TRUE(game.waitClient(queued, seconds(10))) << "Fill did not fill the queue";
    game.screenshot("layout_research_filled_" + size.name());
    ASSERT_TRUE(game.click("Root/SkillTreeWindow/CancelButton"));
    ASSERT_TRUE(game.waitClient([](const Client& now) { return !now.has("Root/SkillTreeWindow"); }));
}

//! F11: the frame statistics come up at the top right, inside the window, and are drawn over
//! the HUD's buttons where they meet.
void statisticsOverTheHud(GameWindow& game, const ScreenSize& size)
{
    game.key("F11");
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        std::istringstream in(value(c, "debugtext"));
        int x = 0;
        int y = 0;
        int lines = 0;
        return static_cast<bool>(in >> x >> y >> lines) && lines >= 8;
    })) << value(game.client(), "debugtext");
    const Client c = game.freshClient();
    std::istringstream in(value(c, "debugtext"));
    int x = 0;
    int y = 0;
    in >> x >> y;
    EXPECT_GE(x, 0);
    EXPECT_LE(x + 150, size.width) << "the statistics run out of the window";
    const std::string shot = game.screenshot("layout_statistics_" + size.name());
    const GameWindow::Image image = GameWindow::loadImage(shot);
    ASSERT_TRUE(image.valid());

    // The statistics' first lines ("last FPS: ...") cross the row of HUD buttons at the top.
    const Rect text { x, y, std::min(x + 110, size.width), y + 8 * 16 };
    int crossed = 0;
    for (const std::string button : { "Root/HelpButton", "Root/PlayerSettingsButton", "Root/SkillButton",
             "Root/ObjectivesButton", "Root/OptionsButton" })
    {
        const Rect r = c.widgets.at(button);
        if (!intersects(r, text))
            continue;
        ++crossed;
        int green = 0;
        for (int py = std::max(r.y1, text.y1); py < std::min(r.y2, text.y2); ++py)
            for (int px = std::max(r.x1, text.x1); px < std::min(r.x2, text.x2); ++px)
                green += isStatisticsGreen(image.pixel(px, py)) ? 1 : 0;
        EXPECT_GT(green, 20) << "the statistics are hidden behind " << button << " " << str(r);
    }
    EXPECT_GT(crossed, 0) << "no HUD button where the statistics stand: the check proves nothing";
    game.key("F11");
}

//! The quit dialog's text is not covered by the keeper hand: over the dialog the hand hides
//! and the GUI's pointer shows; over the map the hand is back.
void pointerOverTheDialog(GameWindow& game, const ScreenSize& size)
{
    game.key("Escape");
    ASSERT_TRUE(game.waitForWidget("Root/ConfirmExit/NoOption"));
    Client c = game.freshClient();
    const Rect text = c.widgets.at("Root/ConfirmExit/ConfirmText");
    game.moveTo(text.cx(), text.cy());
    EXPECT_TRUE(game.waitClient([&](const Client& now) {
        return now.cursorX == text.cx() && now.cursorY == text.cy() && value(now, "hand") == "0"
            && value(now, "pointer") == "1";
    })) << "hand " << value(game.client(), "hand");
    game.screenshot("layout_confirm_exit_" + size.name());
    // The map beside the dialog, clear of the HUD.
    game.moveTo(size.width / 2, size.height / 6);
    EXPECT_TRUE(game.waitClient([&](const Client& now) { return value(now, "hand") == "1"; }))
        << "hand " << value(game.client(), "hand");
    ASSERT_TRUE(game.click("Root/ConfirmExit/NoOption"));
    ASSERT_TRUE(game.waitClient([](const Client& now) { return !now.has("Root/ConfirmExit") && !now.paused; }));
}

//! The help window says how the hand picks up, drops and slaps.
void helpTellsOfTheHand(GameWindow& game, const ScreenSize& size)
{
    ASSERT_TRUE(game.click("Root/HelpButton"));
    ASSERT_TRUE(game.waitForWidget("Root/GameHelpWindow/TextDisplay"));
    const Client c = game.freshClient();
    const std::string help = c.text("Root/GameHelpWindow/TextDisplay");
    for (const std::string words : { "Pick it up into your hand", "Drop what your hand holds on the tile", "Ctrl + mouse wheel", "F9: Hide or show the hand" })
        EXPECT_NE(std::string::npos, help.find(words)) << words;
    game.screenshot("layout_help_" + size.name());
    ASSERT_TRUE(game.click("Root/HelpButton"));
}

//! Each action tab of the HUD, as the player sees it.
void actionTabs(GameWindow& game, const ScreenSize& size)
{
    for (const std::string tab : { "Creatures", "Rooms", "Traps", "Spells" })
    {
        ASSERT_TRUE(game.click(Tabs + tab));
        ASSERT_TRUE(game.waitClient([&](const Client& c) {
            return std::any_of(c.widgets.begin(), c.widgets.end(), [&](const std::pair<const std::string, Rect>& w) {
                return w.first.rfind("Root/MainTabControl/__auto_TabPane__/" + tab + "/", 0) == 0;
            });
        }));
        game.freshClient();
        game.screenshot("layout_tab_" + tab + "_" + size.name());
    }
}

class ScreenLayoutTest : public ::testing::TestWithParam<ScreenSize>
{
};

//! An X display of its own with one screen of the given size, the display of this test and
//! of the programs it starts (xdotool, import) while the object lives.
class OwnDisplay
{
public:
    explicit OwnDisplay(const ScreenSize& screen) :
        mServer("/usr/bin/Xvfb", { "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", screen.name() + "x24" }, "")
    {
        // The server writes its display number once it takes connections.
        ChildProcess::waitUntil(seconds(20), [this] {
            return !mServer.running() || mServer.out().find('\n') != std::string::npos;
        });
        const std::string number = mServer.out().substr(0, mServer.out().find('\n'));
        if (number.empty())
            return;
        mDisplay = ":" + number;
        const char* before = std::getenv("DISPLAY");
        mPrevious = before != nullptr ? before : "";
        ::setenv("DISPLAY", mDisplay.c_str(), 1);
    }
    ~OwnDisplay()
    {
        if (!mDisplay.empty())
            ::setenv("DISPLAY", mPrevious.c_str(), 1);
        mServer.signal(SIGTERM);
        mServer.waitForExit(seconds(10));
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    //! ":N", empty when the server did not come up.
    const std::string& name() const { return mDisplay; }
    std::string failure() { return mServer.err(); }

private:
    ChildProcess mServer;
    std::string mDisplay;
    std::string mPrevious;
};

//! Pixels at least between a line's text and its window's ends when nothing of it is cut:
//! the frame and the padding take 5, where the text of a line too long for its window ends.
constexpr int TEXT_MARGIN = 10;

//! The first and the last column of the rectangle, inside its frame, where the middle rows show
//! text (near white); (-1, -1) when none does.
std::pair<int, int> textColumns(const GameWindow::Image& image, const Rect& box)
{
    std::pair<int, int> columns(-1, -1);
    const int middle = (box.y1 + box.y2) / 2;
    const int half = std::max(1, (box.y2 - box.y1) / 4);
    for (int x = box.x1 + 2; x < box.x2 - 2; ++x)
    {
        for (int y = middle - half; y <= middle + half; ++y)
        {
            const std::array<int, 3> p = image.pixel(x, y);
            if (p[0] > 180 && p[1] > 180 && p[2] > 180)
            {
                if (columns.first < 0)
                    columns.first = x;
                columns.second = x;
                break;
            }
        }
    }
    return columns;
}

//! The full path of a visible widget whose path ends with the suffix; "" when none shows.
std::string widget(const GameWindow& game, const std::string& suffix)
{
    std::string path;
    game.waitClient([&](const Client& c) { return c.find(suffix, &path) != nullptr; }, seconds(10));
    return path;
}

//! The main menu's settings window on its Video tab; the resolution combo's path.
std::string openVideoTab(GameWindow& game)
{
    if (!game.click("MenuMain/SettingsButton") || !game.waitForWidget("MenuMain/SettingsWindow"))
        return std::string();
    if (!game.click(widget(game, "__auto_btnVideo")))
        return std::string();
    return widget(game, "/ResolutionCombobox");
}
}

// The window opens at the asked size on a screen of another size, as long as it fits; the
// Video tab shows that size; choosing another one and applying saves it and says on screen
// that it takes effect at the next start. A fresh install asks for 1024 x 768.
TEST(WindowSizeTest, TheWindowOpensAtTheAskedSizeOnAScreenOfAnotherSize)
{
    struct Case
    {
        ScreenSize screen;
        std::string settings; //!< empty: a fresh install
        ScreenSize window;
    };
    const Case cases[] = {
        { { 1600, 900 }, videoSettings("1280 x 720"), { 1280, 720 } },
        { { 1600, 900 }, std::string(), { 1024, 768 } },
        // The screen is lower than the fresh install's 1024 x 768: as much as it holds.
        { { 1280, 720 }, std::string(), { 1024, 720 } },
    };
    for (const Case& c : cases)
    {
        const std::string shot = "layout_window_" + c.window.name() + "_on_" + c.screen.name();
        SCOPED_TRACE(shot);
        OwnDisplay display(c.screen);
        ASSERT_FALSE(display.name().empty()) << display.failure();
        GameWindow game({}, c.settings, { "DISPLAY=" + display.name() });
        ASSERT_TRUE(game.started()) << game.startFailure();
        ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
        const Client menu = game.freshClient();
        EXPECT_EQ(c.window.width, menu.width);
        EXPECT_EQ(c.window.height, menu.height);

        const std::string resolution = openVideoTab(game);
        ASSERT_FALSE(resolution.empty());
        const std::string inUse = std::to_string(c.window.width) + " x " + std::to_string(c.window.height);
        EXPECT_TRUE(game.waitClient([&](const Client& now) { return now.text(resolution) == inUse; }))
            << "the Video tab shows " << game.client().text(resolution);
        game.screenshot(shot);
        if (&c != &cases[0])
        {
            ASSERT_TRUE(game.quit());
            continue;
        }

        // Another size: saved, and the notice tells when it takes effect.
        ASSERT_TRUE(game.click(resolution + "/__auto_button__"));
        std::string other;
        ASSERT_TRUE(game.waitClient([&](const Client& now) {
            for (const GameWindow::ListItem& item : now.items)
            {
                if (item.list.rfind(resolution, 0) == 0 && item.text != inUse)
                    other = item.text;
            }
            return !other.empty();
        }));
        ASSERT_TRUE(game.clickItem(resolution + "/__auto_droplist__", other));
        ASSERT_TRUE(game.waitClient([&](const Client& now) { return now.text(resolution) == other; }));
        ASSERT_FALSE(game.client().has("MenuMain/NoticeWindow"));
        ASSERT_TRUE(game.click("MenuMain/SettingsWindow/ApplyButton"));
        ASSERT_TRUE(game.waitForWidget("MenuMain/NoticeWindow/OkButton"));
        EXPECT_NE(std::string::npos, game.client().text("MenuMain/NoticeWindow/NoticeText").find("next start"));
        game.screenshot(shot + "_applied");
        const std::string saved = TestSupport::readFile(game.userDir() + "cfg/config.cfg");
        EXPECT_NE(std::string::npos, saved.find("Video Mode\t" + other + "\n")) << saved;
        ASSERT_TRUE(game.click("MenuMain/NoticeWindow/OkButton"));
        EXPECT_TRUE(game.waitClient([](const Client& now) { return !now.has("MenuMain/NoticeWindow"); }));
        ASSERT_TRUE(game.quit());
    }
}

// The join window at the size a fresh install asks for (1024 x 768), as a player meets it: a
// nickname longer than the server takes, or one of nothing but spaces, is refused before any
// connection, by the server's own rules and bound, on a status line that shows the whole
// message (its text clear of the line's ends, where the GUI would cut it).
TEST(WindowSizeTest, TheJoinWindowSaysWhyANicknameIsRefusedInFullAt1024x768)
{
    const ScreenSize size { 1024, 768 };
    OwnDisplay display(size);
    ASSERT_FALSE(display.name().empty()) << display.failure();
    GameWindow game({}, videoSettings("1024 x 768"), { "DISPLAY=" + display.name() });
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(fromMainMenu(game, "MultiplayerModeButton", "MultiplayerSubMenuWindow",
        "MultiplayerServerJoinButton"));
    ASSERT_TRUE(game.waitForMode(MODE_JOIN));
    ASSERT_EQ(game.freshClient().width, size.width);

    const std::string form = "MenuMultiplayerClient/LevelWindowFrame/";
    const std::string status = "MenuMultiplayerClient/LoadingText";
    const struct
    {
        std::string nick;
        std::string message;
        std::string shot;
    } cases[] = {
        { std::string(BDServer::MAX_NICKNAME_CHARACTERS + 1, 'n'), "Nickname refused: it has more than 32 letters.",
            "layout_join_nickname_too_long_1024x768" },
        { "   ", "Nickname refused: it has no visible character.", "layout_join_nickname_blank_1024x768" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        ASSERT_NO_FATAL_FAILURE(typeInto(game, form + "NickEdit", c.nick));
        ASSERT_TRUE(game.click(form + "ClientButton"));
        ASSERT_TRUE(game.waitClient([&](const Client& now) { return now.text(status) == c.message; }))
            << game.client().text(status);
        const Client shown = game.freshClient();
        EXPECT_EQ(shown.mode, MODE_JOIN);
        const std::string shot = game.screenshot(c.shot);
        const GameWindow::Image image = GameWindow::loadImage(shot);
        ASSERT_TRUE(image.valid());
        ASSERT_TRUE(shown.has(status));
        const Rect box = shown.widgets.at(status);
        const std::pair<int, int> ink = textColumns(image, box);
        ASSERT_GE(ink.first, 0) << "no text on the status line " << str(box);
        EXPECT_GE(ink.first - box.x1, TEXT_MARGIN) << "the text is cut on the left: " << str(box);
        EXPECT_GE(box.x2 - ink.second, TEXT_MARGIN) << "the text is cut on the right: " << str(box);
    }
    EXPECT_EQ(game.log().find("Connected to server"), std::string::npos);
    ASSERT_TRUE(game.quit());
}

TEST_P(ScreenLayoutTest, TheLobbyAndTheGameScreenFitTheWindow)
{
    const ScreenSize size = GetParam();
    GameWindow game({}, videoSettings(std::to_string(size.width) + " x " + std::to_string(size.height)));
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    const Client menu = game.freshClient();
    ASSERT_EQ(size.width, menu.width);
    ASSERT_EQ(size.height, menu.height);

    startSkirmish(game, size);
    if (HasFatalFailure())
        return;
    game.screenshot("layout_game_" + size.name());
    actionTabs(game, size);
    researchWindowClearOfTheActionTabs(game, size);
    statisticsOverTheHud(game, size);
    pointerOverTheDialog(game, size);
    helpTellsOfTheHand(game, size);
    ASSERT_TRUE(game.quit());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenLayoutTest, ::testing::Values(ScreenSize { 1280, 720 }, ScreenSize { 800, 600 }),
    [](const ::testing::TestParamInfo<ScreenSize>& info) { return info.param.name(); });

//! The room furniture on the ground in sight: the pieces shown and those drawn dark.
std::pair<int, int> roomDecor(const Client& c)
{
    std::istringstream in(value(c, "decor"));
    int shown = -1;
    int dark = -1;
    in >> shown >> dark;
    return { shown, dark };
}

// The dungeon temple's candles and braziers (the room furniture of its edge) burn in a game
// loaded from a save as they do in the fresh game: the furniture in sight is drawn lit, none
// of it in the dark look of ground out of sight. The pictures: layout_temple_*.png.
TEST(SavedGameLightsTest, TheTemplesCandlesBurnInALoadedGameAsInTheFreshOne)
{
    const ScreenSize size { 1280, 720 };
    GameWindow game({}, videoSettings("1280 x 720"));
    ASSERT_TRUE(game.started()) << game.startFailure();
    startSkirmish(game, size);
    if (HasFatalFailure())
        return;
    // The pointer aside, off the temple.
    game.moveTo(5, size.height / 2);
    const auto allLit = [](const Client& c) { return roomDecor(c).first > 0 && roomDecor(c).second == 0; };
    ASSERT_TRUE(game.waitClient(allLit)) << value(game.client(), "decor");
    game.freshClient();
    game.screenshot("layout_temple_fresh");

    const std::string saves = game.userDir() + "saves/";
    game.key("F5");
    std::string saved;
    ASSERT_TRUE(ChildProcess::waitUntil(seconds(30), [&] {
        if (!boost::filesystem::is_directory(saves))
            return false;
        // The save is written under a hidden temporary name first: only the level file
        // it becomes is listed by the load menu.
        for (boost::filesystem::directory_iterator it(saves), end; it != end; ++it)
        {
            const std::string name = it->path().filename().string();
            if (name[0] != '.' && it->path().extension() == ".level"
                && TestSupport::readFile(it->path().string()).find("[/Creatures]") != std::string::npos)
                saved = name;
        }
        return !saved.empty();
    })) << game.log();

    game.key("Escape");
    ASSERT_TRUE(game.click("Root/ConfirmExit/YesOption"));
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/StartSkirmishButton"));
    ASSERT_TRUE(game.click("MenuMain/SkirmishSubMenuWindow/LoadSkirmishButton"));
    ASSERT_TRUE(game.clickItem("MenuLoad/LevelWindowFrame/SaveGameSelect", saved));
    ASSERT_TRUE(game.click("MenuLoad/LevelWindowFrame/LaunchButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_GAME, seconds(90))) << game.log();
    ASSERT_TRUE(game.waitClient([](const Client& c) { return c.turn >= 3; }, seconds(90))) << game.log();
    game.moveTo(5, size.height / 2);
    EXPECT_TRUE(game.waitClient(allLit)) << "room furniture in sight drawn dark: " << value(game.client(), "decor");
    game.freshClient();
    game.screenshot("layout_temple_loaded");
    ASSERT_TRUE(game.quit());
}

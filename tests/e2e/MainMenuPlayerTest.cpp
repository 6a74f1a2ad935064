// A new player's way in, with real mouse input on the real game: the main menu comes up over
// the menu scene, each sub-menu button leads to its screen and back, the settings
// window changes the video mode and the music volume for good (the next start opens at the
// new size), and Quit leaves through the exit screen with status 0.

#include "GameWindow.h"

#include "modes/AbstractModeManager.h"
#include "modes/ModeManager.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int MainMenu = static_cast<int>(ModeType::menuMain);
const int ExitScreen = static_cast<int>(ModeType::advert);

//! How far a pixel is from a colour given as 0xRRGGBB: the largest channel difference.
int distance(const std::array<int, 3>& pixel, unsigned rgb)
{
    const int want[3] = { static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
        static_cast<int>(rgb & 0xFF) };
    int worst = 0;
    for (int i = 0; i < 3; ++i)
        worst = std::max(worst, std::abs(pixel[i] - want[i]));
    return worst;
}

//! The value of a "name<tab>value" line of a settings file, "" when there is none.
std::string setting(const std::string& file, const std::string& name)
{
    std::istringstream lines(file);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.compare(0, name.size() + 1, name + "\t") == 0)
            return line.substr(name.size() + 1);
    }
    return std::string();
}

//! The full path of a visible widget whose path ends with the suffix; "" when none shows.
std::string widget(const GameWindow& game, const std::string& suffix)
{
    std::string path;
    game.waitClient([&](const GameWindow::Client& c) { return c.find(suffix, &path) != nullptr; },
        std::chrono::seconds(10));
    return path;
}

//! A screen reached from the main menu: the button that leads there (with the button that
//! opens its sub-menu first) and its kind.
struct SubScreen
{
    const char* toggle;
    const char* button;
    ModeType mode;
};

const SubScreen SubScreens[] = {
    { nullptr, "MenuMain/StartReplayButton", ModeType::menuReplay },
    { "MenuMain/StartSkirmishButton", "MenuMain/SkirmishSubMenuWindow/StartSkirmishButton", ModeType::menuSkirmish },
    { "MenuMain/StartSkirmishButton", "MenuMain/SkirmishSubMenuWindow/LoadSkirmishButton", ModeType::menuLoadSavedGame },
    { "MenuMain/MultiplayerModeButton", "MenuMain/MultiplayerSubMenuWindow/MultiplayerServerJoinButton",
        ModeType::menuMultiplayerClient },
    { "MenuMain/MultiplayerModeButton", "MenuMain/MultiplayerSubMenuWindow/MultiplayerServerHostButton",
        ModeType::menuMultiplayerServer },
    { "MenuMain/MultiplayerModeButton", "MenuMain/MultiplayerSubMenuWindow/MasterServerJoinButton",
        ModeType::menuMasterServerJoin },
    { "MenuMain/MultiplayerModeButton", "MenuMain/MultiplayerSubMenuWindow/MasterServerHostButton",
        ModeType::menuMasterServerHost },
    { "MenuMain/MapEditorButton", "MenuMain/EditorSubMenuWindow/EditorNewButton", ModeType::menuEditorNew },
    { "MenuMain/MapEditorButton", "MenuMain/EditorSubMenuWindow/EditorLoadButton", ModeType::menuEditorLoad },
};
}

TEST(MainMenuPlayerTest, FromTheMainMenuEverywhereAndOutThroughTheExitScreen)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_TRUE(game.waitForMode(MainMenu)) << game.log();

    // A new player's settings name 1024 x 768, which this display does not offer: a window
    // needs no mode of the display, so it opens at that size as far as it fits the screen
    // (1280 x 720 here), never at the smallest.
    GameWindow::Client client = game.freshClient();
    EXPECT_EQ(1024, client.width);
    EXPECT_EQ(720, client.height);

    // The menu over the scene: our skin's buttons, gold rim around a brown face.
    const std::string shot = game.screenshot("main_menu");
    ASSERT_FALSE(shot.empty());
    const GameWindow::Image image = GameWindow::loadImage(shot);
    ASSERT_TRUE(image.valid());
    ASSERT_TRUE(client.has("MenuMain/QuitButton"));
    const GameWindow::Rect quit = client.widgets.at("MenuMain/QuitButton");
    EXPECT_LE(distance(image.pixel(quit.x1, quit.cy()), 0xB08D3C), 4) << "button rim";
    const std::array<int, 3> face = image.pixel(quit.x1 + 8, quit.cy());
    EXPECT_LE(std::min(distance(face, 0x5A3A22), distance(face, 0x7A5230)), 4) << "button face";
    for (const char* hidden : { "MenuMain/SkirmishSubMenuWindow", "MenuMain/MultiplayerSubMenuWindow",
             "MenuMain/EditorSubMenuWindow" })
        EXPECT_FALSE(client.has(hidden)) << hidden;
    // The scripted scene plays behind the menu.
    EXPECT_TRUE(boost::filesystem::exists(std::string(BD_DATA_DIR) + "config/mainmenuscene.cfg"))
        << "the game ships no main-menu scene";
    EXPECT_GT(image.countNonBlack(image.width / 2, 0, image.width, image.height), image.width * image.height / 20)
        << "no scene behind the menu";

    // Every sub-menu opens, and every screen behind it is reached and left again through
    // its back button.
    std::vector<std::string> covered;
    for (const SubScreen& sub : SubScreens)
    {
        if (sub.toggle != nullptr)
        {
            ASSERT_TRUE(game.click(sub.toggle)) << sub.toggle;
            ASSERT_TRUE(game.waitForWidget(sub.button)) << sub.button;
        }
        ASSERT_NE(ModeManager::getFactory(sub.mode), nullptr) << "no screen behind " << sub.button;
        ASSERT_TRUE(game.click(sub.button)) << sub.button;
        ASSERT_TRUE(game.waitForMode(static_cast<int>(sub.mode))) << sub.button;
        game.screenshot(std::string("main_menu_to_") + std::to_string(static_cast<int>(sub.mode)));
        const std::string back = widget(game, "/BackButton");
        ASSERT_FALSE(back.empty()) << "no back button on screen " << static_cast<int>(sub.mode);
        ASSERT_TRUE(game.click(back));
        ASSERT_TRUE(game.waitForMode(MainMenu)) << "back from " << sub.button;
        covered.push_back(sub.button);
    }
    std::cout << "Screens reached from the main menu: " << covered.size() << "\n";
    for (const std::string& button : covered)
        std::cout << "  " << button << "\n";

    // Settings: the video mode this display offers, and a lower music volume.
    ASSERT_TRUE(game.click("MenuMain/SettingsButton"));
    ASSERT_TRUE(game.waitForWidget("MenuMain/SettingsWindow"));
    game.screenshot("settings_game_tab");

    ASSERT_TRUE(game.click(widget(game, "__auto_btnVideo")));
    const std::string resolution = widget(game, "/ResolutionCombobox");
    ASSERT_FALSE(resolution.empty());
    game.screenshot("settings_video_tab");
    ASSERT_TRUE(game.click(resolution + "/__auto_button__"));
    std::string offered;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        for (const GameWindow::ListItem& item : c.items)
        {
            if (item.list.rfind(resolution, 0) == 0)
            {
                offered = item.text;
                return true;
            }
        }
        return false;
    }));
    game.screenshot("settings_video_modes");
    ASSERT_TRUE(game.clickItem(resolution + "/__auto_droplist__", offered));
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.text(resolution) == offered; }));

    ASSERT_TRUE(game.click(widget(game, "__auto_btnAudio")));
    const std::string thumb = widget(game, "/MusicSlider/__auto_thumb__");
    const std::string slider = thumb.substr(0, thumb.rfind('/'));
    ASSERT_FALSE(thumb.empty());
    client = game.freshClient();
    const GameWindow::Rect track = client.widgets.at(slider);
    const GameWindow::Rect knob = client.widgets.at(thumb);
    game.drag(knob.cx(), knob.cy(), track.x1 + (track.x2 - track.x1) * 3 / 10, knob.cy());
    const std::string musicLabel = widget(game, "/MusicText");
    // The probe shows a frame that may be older than the drag's last moves (it is written at
    // most every 200 ms, and a loaded machine draws few frames a second): the label is read
    // once two probes written after the drag agree, else it may show a value passed on the way.
    std::string musicText;
    for (int probe = 0; probe < 20; ++probe)
    {
        const std::string seen = game.freshClient().text(musicLabel);
        if (!seen.empty() && seen != "Music: 100%" && seen == musicText)
            break;
        musicText = seen;
    }
    ASSERT_FALSE(musicText.empty() || musicText == "Music: 100%") << musicText;
    game.screenshot("settings_audio");
    const int volume = std::stoi(musicText.substr(musicText.find(' ') + 1));
    EXPECT_LT(volume, 60);

    ASSERT_TRUE(game.click("MenuMain/SettingsWindow/ApplyButton"));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return !c.has("MenuMain/SettingsWindow"); }));
    const std::string settingsFile = game.userDir() + "cfg/config.cfg";
    const std::string saved = TestSupport::readFile(settingsFile);
    EXPECT_EQ(offered, setting(saved, "Video Mode")) << saved;
    EXPECT_EQ(volume, static_cast<int>(std::stof(setting(saved, "Music Volume")))) << saved;

    // Quit: the exit screen; a click beside the link ends the program.
    ASSERT_TRUE(game.click("MenuMain/QuitButton"));
    ASSERT_TRUE(game.waitForMode(ExitScreen));
    ASSERT_TRUE(game.waitForWidget("Advertisment/AdvertismentLink"));
    game.screenshot("exit_screen");
    client = game.freshClient();
    const GameWindow::Rect link = client.widgets.at("Advertisment/AdvertismentLink");
    game.clickAt(link.cx(), link.y1 - 60);
    ASSERT_TRUE(game.waitForExit());
    EXPECT_EQ(0, game.exitStatus());

    // The next start opens at the size chosen.
    GameWindow again({}, saved);
    ASSERT_TRUE(again.started()) << again.startFailure();
    ASSERT_TRUE(again.waitForMode(MainMenu));
    const GameWindow::Client next = again.freshClient();
    int width = 0;
    int height = 0;
    ASSERT_EQ(2, std::sscanf(offered.c_str(), "%d x %d", &width, &height)) << offered;
    EXPECT_EQ(width, next.width);
    EXPECT_EQ(height, next.height);
    again.screenshot("main_menu_next_start");
    ASSERT_TRUE(again.quit());
    EXPECT_EQ(0, again.exitStatus());
}

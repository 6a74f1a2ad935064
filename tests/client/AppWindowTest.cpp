#include "ChildProcess.h"
#include "TestSupport.h"

#include "BDApplication.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <regex>

// The whole client road in the real program: window, engine, GUI and main loop, then an
// orderly end when the program is asked to stop.
// Disabled while the merged frame listener and render manager both make the debug drawer
// (the second one throws at start-up); enable once only one of them does.
TEST(AppWindowTest, ClientStartsRendersFramesAndEndsWhenAsked)
{
    TestSupport::TempDir dir;
    const std::string ud = dir.path() + "user/";
    ChildProcess game(BD_BARROWDEEP_EXE, { "--appData", ud }, dir.path());

    const std::string logFile = ud + "barrowdeep.log";
    ASSERT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(60), [&] {
        return !game.running() || TestSupport::readFile(logFile).find("Entering the main loop") != std::string::npos;
    }));
    ASSERT_TRUE(game.running()) << game.status() << "\n" << game.err();

    game.signal(SIGTERM);
    ASSERT_TRUE(game.waitForExit(std::chrono::seconds(30))) << game.err();
    EXPECT_EQ(0, game.status()) << game.err();

    const std::string log = TestSupport::readFile(logFile);
    std::smatch frames;
    ASSERT_TRUE(std::regex_search(log, frames, std::regex(R"(Main loop ended after (\d+) frames)"))) << log;
    EXPECT_GE(std::stoul(frames[1].str()), 1u);
    const std::size_t disconnect = log.find("Disconnecting client...");
    const std::size_t stop = log.find("Stopping server...");
    ASSERT_NE(std::string::npos, disconnect) << log;
    EXPECT_LT(disconnect, stop);
    EXPECT_TRUE(TestSupport::fileExists(ud + "Ogre.log"));
    EXPECT_TRUE(TestSupport::fileExists(ud + "CEGUI.log"));
}

// The window takes the size of the "Video Mode" setting, written as a person writes it
// (the render system lists "1280 x  720"), and the game's icon. Needs the 1280 x 720 screen
// of the test run.
TEST(AppWindowTest, WindowOpensAtTheVideoModeOfTheSettings)
{
    TestSupport::TempDir dir;
    const std::string ud = dir.path() + "user/";
    boost::filesystem::create_directories(ud + "cfg");
    TestSupport::writeFile(ud + "cfg/config.cfg",
        "[Configuration]\n[Video]\nRenderer\tOpenGL Rendering Subsystem\nVideo Mode\t1280 x 720\n"
        "Full Screen\tNo\n[/Video]\n[/Configuration]\n");
    ChildProcess game(BD_BARROWDEEP_EXE, { "--appData", ud }, dir.path());
    const std::string logFile = ud + "barrowdeep.log";
    ASSERT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(60), [&] {
        return !game.running() || TestSupport::readFile(logFile).find("Entering the main loop") != std::string::npos;
    }));
    ASSERT_TRUE(game.running()) << game.status() << "\n" << game.err();

    // What the window system says of the game's window: "WIDTH=..." and "HEIGHT=..." lines.
    std::string geometry;
    ASSERT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(10), [&] {
        const TestSupport::RunResult found
            = TestSupport::runProgram("/usr/bin/xdotool", { "search", "--onlyvisible", "--name", "^Barrowdeep " });
        if (found.status != 0 || found.out.empty())
            return false;
        const std::string window = TestSupport::splitLines(found.out).front();
        geometry = TestSupport::runProgram("/usr/bin/xdotool", { "getwindowgeometry", "--shell", window }).out;
        return geometry.find("WIDTH=") != std::string::npos;
    })) << geometry;
    EXPECT_NE(std::string::npos, geometry.find("WIDTH=1280\n")) << geometry;
    EXPECT_NE(std::string::npos, geometry.find("HEIGHT=720\n")) << geometry;

    // It carries the game's icon (32 x 32) for the desktop.
    const std::string window = geometry.substr(geometry.find("WINDOW=") + 7, geometry.find('\n') - 7);
    const TestSupport::RunResult icon = TestSupport::runProgram("/usr/bin/xprop", { "-id", window, "_NET_WM_ICON" });
    EXPECT_NE(std::string::npos, icon.out.find("Icon (32 x 32)")) << icon.out << icon.err;

    game.signal(SIGTERM);
    ASSERT_TRUE(game.waitForExit(std::chrono::seconds(30))) << game.err();
    EXPECT_EQ(0, game.status()) << game.err();
}

// The window that opens for the asked size: the asked size whenever it fits the screen, as a
// window needs no mode of the display; full screen takes the display's closest mode, never
// silently the smallest.
TEST(AppWindowTest, TheWindowOpensAtTheAskedSizeAndFullScreenAtTheClosestMode)
{
    using Size = std::pair<uint32_t, uint32_t>;
    const std::vector<Size> onlyWide { { 1280, 720 } };
    const std::vector<Size> several { { 1920, 1080 }, { 1600, 900 }, { 1280, 1024 }, { 1024, 768 }, { 800, 600 } };
    struct Case
    {
        std::string videoMode;
        std::string fullScreen;
        Size screen;
        std::vector<Size> modes;
        Size window;
        bool isFullScreen;
    };
    const Case cases[] = {
        // A fresh install's setting on a display whose only mode is 1280 x 720: as much of it
        // as the screen holds.
        { "1024 x 768", "No", { 1280, 720 }, onlyWide, { 1024, 720 }, false },
        { "1024 x 768", "No", { 1600, 900 }, { { 1600, 900 } }, { 1024, 768 }, false },
        { "1280 x 720", "No", { 1600, 900 }, { { 1600, 900 } }, { 1280, 720 }, false },
        { "1280 x  720", "No", { 1280, 720 }, onlyWide, { 1280, 720 }, false },
        { "640 x 480", "No", { 1280, 720 }, onlyWide, { 800, 600 }, false },
        { "1280 x 1024 @ 32", "No", { 1920, 1080 }, several, { 1280, 1024 }, false },
        // Larger than the screen: as large as the screen.
        { "1920 x 1080", "No", { 1280, 720 }, onlyWide, { 1280, 720 }, false },
        { "1920 x 600", "No", { 1280, 720 }, onlyWide, { 1280, 600 }, false },
        // Full screen: the display's mode itself, or the closest one.
        { "1024 x 768", "Yes", { 1920, 1080 }, several, { 1024, 768 }, true },
        { "1024 x 768", "Yes", { 1280, 720 }, onlyWide, { 1280, 720 }, true },
        { "1280 x 720", "Yes", { 1920, 1080 }, several, { 1280, 1024 }, true },
        { "1700 x 950", "Yes", { 1920, 1080 }, several, { 1600, 900 }, true },
        { "4000 x 3000", "Yes", { 1920, 1080 }, several, { 1920, 1080 }, true },
        // Only exactly "Yes" asks for full screen; a display without modes gets a window.
        { "1024 x 768", "yes", { 1920, 1080 }, several, { 1024, 768 }, false },
        { "1024 x 768", "Yes", { 1920, 1080 }, {}, { 1024, 768 }, false },
    };
    for (const Case& c : cases)
    {
        const BDApplication::WindowPlan plan = BDApplication::planWindow(
            BDApplication::windowSizeFromSetting(c.videoMode), c.fullScreen, c.screen, c.modes);
        EXPECT_EQ(c.window, Size(plan.width, plan.height)) << c.videoMode << " " << c.fullScreen;
        EXPECT_EQ(c.isFullScreen, plan.fullScreen) << c.videoMode << " " << c.fullScreen;
    }
}

#include "ChildProcess.h"
#include "TestSupport.h"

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

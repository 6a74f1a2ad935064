#include "../app/ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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

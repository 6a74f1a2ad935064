// A drawing test whose fixture cannot open the display fails with the reason and does not
// crash. This program runs two of its own tests again on a display where no X server answers:
// one whose fixture makes the engine's root first (its render system opens the display as its
// plug-in loads, and its error would outlive the plug-in), and one whose fixture opens its
// window first (the window library would end the process).

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <vector>

namespace
{
//! A display name that no X server of this machine has.
std::string absentDisplay()
{
    for (int n = 4242;; ++n)
        if (!boost::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))
            && !boost::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
}
}

TEST(FixtureDisplayTest, AFixtureThatCannotOpenTheDisplayFailsWithTheReason)
{
    const std::string self = boost::filesystem::read_symlink("/proc/self/exe").string();
    const std::string display = absentDisplay();
    const struct
    {
        const char* test;
        std::string reason;
    } cases[] = {
        {"GameViewTest.TwinBarrowsShowsFromTheStartingCamera", "The render system failed: "},
        {"BDFrameListenerTest.*", "The window cannot open on display " + display + ": no X server answers there"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.test);
        ChildProcess child(self, {std::string("--gtest_filter=") + c.test}, boost::filesystem::current_path().string(),
            {"DISPLAY=" + display});
        ASSERT_TRUE(child.waitForExit(std::chrono::seconds(60)));
        const std::string output = child.out() + child.err();
        // 1: tests failed; a crash would be a signal (a negative status).
        EXPECT_EQ(child.status(), 1) << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    }
}

// A fault of the GUI (an unknown font, a window name it lacks) costs the step of the frame
// it happened in, never the game: the step's exception is logged once and swallowed, and
// any other exception still passes to the main loop's own handler.

#include "../client/LogCapture.h"

#include "render/GuiGuard.h"

#include <CEGUI/Exceptions.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{
long linesWith(const LogCapture& log, const std::string& text)
{
    return std::count_if(log.lines().begin(), log.lines().end(),
        [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}
}

TEST(GuiGuard, AGuiFaultIsLoggedOnceAndTheStepEndsThere)
{
    LogCapture log;
    bool ranAfterThrow = false;
    const auto faulty = [&ranAfterThrow] {
        throw CEGUI::UnknownObjectException("No object of type 'Font' named 'NoSuchFont'");
        ranAfterThrow = true;
    };
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_FALSE(GuiGuard::run("the GUI's drawing", faulty));
    EXPECT_FALSE(ranAfterThrow);
    // The same fault every frame: one line, naming the step.
    EXPECT_EQ(1, linesWith(log, "NoSuchFont"));
    EXPECT_EQ(1, linesWith(log, "in the GUI's drawing"));

    int ran = 0;
    EXPECT_TRUE(GuiGuard::run("an input event", [&ran] { ++ran; }));
    EXPECT_EQ(1, ran);

    // Not the GUI's: the main loop's handler sees it.
    EXPECT_THROW(GuiGuard::run("a frame", [] { throw std::runtime_error("out of memory"); }), std::runtime_error);
}

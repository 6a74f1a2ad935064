#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include <stdlib.h>

using TestSupport::runProgram;

namespace
{
const std::string EXE = BD_BARROWDEEP_EXE;

std::string collapseBlanks(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

//! A display name that no X server of this machine holds.
std::string unheldDisplay()
{
    for (int number = 471; number < 999; ++number)
    {
        const std::string n = std::to_string(number);
        if (!TestSupport::fileExists("/tmp/.X11-unix/X" + n) && !TestSupport::fileExists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
    return std::string();
}
}

TEST(ProgramEntryTest, HelpPrintsEveryOptionAndExitsZero)
{
    TestSupport::TempDir dir;
    const TestSupport::RunResult r = runProgram(EXE, { "--help", "--port", "12" }, dir.path());
    EXPECT_EQ(0, r.status) << r.err;
    const std::string text = collapseBlanks(r.out);
    EXPECT_EQ(0u, r.out.find("Barrowdeep version: 0.7.1\n")) << r.out;
    const std::pair<const char*, const char*> options[] = {
        { "--help", "produce help message" },
        { "--log arg", "log file to use" },
        { "--server arg", "Launches the game on server mode and opens the given level from official levels path" },
        { "--servercustom arg", "Launches the game on server mode and opens the given level from custom levels path" },
        { "--serversave arg", "Launches the game on server mode and opens the given saved game" },
        { "--appData arg", "Sets appData to the given path (where logs, replays, ... are saved)" },
        { "--mscreator arg", "Sets the creator for this map to connect to the master server. server/servercustom/serversave option needs to be on" },
        { "--port arg", "Sets the port used. Note that the port is used for both single and multi player" },
        { "--loglevel arg", "Sets the log level (between 0=Trivial and 3=Critical)" },
    };
    for (const auto& option : options)
        EXPECT_NE(std::string::npos, text.find(std::string(option.first) + " " + option.second)) << option.first;
    // Help starts nothing: no log file, no user folder in the working folder.
    EXPECT_FALSE(TestSupport::fileExists(dir.path() + "cfg"));
}

TEST(ProgramEntryTest, BadCommandLinesAreRefused)
{
    TestSupport::TempDir dir;
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        { { "--bogus" }, "unrecognised option '--bogus'" },
        { { "--port" }, "--help" },
        { { "--port", "eighty" }, "is invalid" },
        { { "--appData", dir.path(), "--port", "70000" }, "Invalid value for option port: 70000" },
        { { "--appData", dir.path(), "--log", "../x.log" }, "Invalid value for option log" },
        { { "--appData", dir.path(), "--server", "nowhere.level" }, "Wanted level not found: " },
        // A value with blanks stays one value.
        { { "--appData", dir.path(), "--server", "two words.level" }, "levels/multiplayer/two words.level" },
        // A level above CRITICAL would hide the reason of every failure.
        { { "--appData", dir.path(), "--loglevel", "9" }, "Invalid value for option loglevel: 9" },
        // An option without its value would take the next option as its value.
        { { "--server", "--appData", dir.path() }, "Missing value for option server: \"--appData\"" },
        // A stray word (a level without --server) is refused and the right form shown.
        { { "FourHollows.level" }, "unexpected argument \"FourHollows.level\"" },
        { { "--appData", dir.path(), "FourHollows.level" }, "barrowdeep --server FourHollows.level" },
    };
    for (const Case& c : cases)
    {
        const TestSupport::RunResult r = runProgram(EXE, c.args, dir.path());
        EXPECT_EQ(1, r.status) << c.args[0] << "\n" << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    }
    // The missing level is in the log too.
    EXPECT_NE(std::string::npos, TestSupport::readFile(dir.path() + "barrowdeep.log").find("Wanted level not found: "));
}

TEST(ProgramEntryTest, RunsRotateTheLogAndWriteTheLineFormat)
{
    TestSupport::TempDir dir;
    const std::string ud = dir.path() + "user/";
    // Without a display the client road logs why it cannot open its window and fails.
    ::unsetenv("DISPLAY");
    for (int run = 0; run < 4; ++run)
    {
        const TestSupport::RunResult r = runProgram(EXE, { "--appData", ud }, dir.path());
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("No display")) << r.err;
    }
    for (const char* name : { "barrowdeep.log", "barrowdeep.log.1", "barrowdeep.log.2", "barrowdeep.log.3" })
        EXPECT_TRUE(TestSupport::fileExists(ud + name)) << name;
    EXPECT_FALSE(TestSupport::fileExists(ud + "barrowdeep.log.4"));
    for (const char* folder : { "cfg", "shaderCache", "replay", "saves", "levels/skirmish", "levels/multiplayer" })
        EXPECT_TRUE(TestSupport::fileExists(ud + folder)) << folder;

    const std::vector<std::string> lines = TestSupport::splitLines(TestSupport::readFile(ud + "barrowdeep.log"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\(\d\d:\d\d:\d\d\) \(BDApplication\) \[NORMAL\] Barrowdeep version 0\.7\.1)")))
        << lines[0];
    // A log in a sub-folder of the user folder that does not exist yet: the folder is made.
    const TestSupport::RunResult sub = runProgram(EXE, { "--appData", ud, "--log", "logs/run.log" }, dir.path());
    EXPECT_EQ(1, sub.status) << sub.err;
    EXPECT_NE(std::string::npos, TestSupport::readFile(ud + "logs/run.log").find("No display"));

    bool sawWarning = false;
    for (const std::string& line : lines)
        sawWarning |= std::regex_match(line, std::regex(R"(\(\d\d:\d\d:\d\d\) \(BDApplication\) \[WARNING\] \(BDApplication\.cpp:\d+\) .+)"));
    EXPECT_TRUE(sawWarning);
}

// A display that cannot give the game its window: no X server at that number (the stale
// display of a remote shell), or a server without OpenGL windows. The program says in one
// line why (the display, and what the render system or the display check found), logs it
// and ends with status 1; it crashed inside the engine's text of the error, or in the window
// library.
TEST(ProgramEntryTest, AWindowThatCannotOpenEndsWithOneLineThatSaysWhy)
{
    // An X server of its own without the GLX extension, on a display number it picks.
    ChildProcess noGl("/usr/bin/Xvfb", { "-displayfd", "1", "-extension", "GLX", "-nolisten", "tcp", "-screen", "0",
        "1024x768x24" }, std::string());
    ASSERT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(20), [&] { return noGl.out().find('\n') != std::string::npos; }))
        << noGl.err();
    const std::string noGlDisplay = ":" + noGl.out().substr(0, noGl.out().find('\n'));
    const std::string unheld = unheldDisplay();
    ASSERT_FALSE(unheld.empty());

    struct Case
    {
        std::string display;
        std::string reason;
    };
    const Case cases[] = {
        { unheld, "Couldn`t open X display " + unheld },
        { noGlDisplay, "the X server offers no OpenGL (no GLX extension)" },
    };
    for (const Case& c : cases)
    {
        TestSupport::TempDir dir;
        const std::string ud = dir.path() + "user/";
        ::setenv("DISPLAY", c.display.c_str(), 1);
        const TestSupport::RunResult r = runProgram(EXE, { "--appData", ud }, dir.path());
        EXPECT_EQ(1, r.status) << c.display << "\n" << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("Fatal signal")) << r.err;
        const std::string line = "The game window cannot open on display " + c.display + ": ";
        std::vector<std::string> said;
        for (const std::string& text : TestSupport::splitLines(r.err))
            if (text.find(line) != std::string::npos)
                said.push_back(text);
        ASSERT_EQ(1u, said.size()) << r.err;
        EXPECT_NE(std::string::npos, said[0].find(line + c.reason)) << said[0];
        EXPECT_NE(std::string::npos, said[0].find("[CRITICAL]")) << said[0];
        EXPECT_NE(std::string::npos, TestSupport::readFile(ud + "barrowdeep.log").find(said[0])) << said[0];
    }
    ::unsetenv("DISPLAY");
}

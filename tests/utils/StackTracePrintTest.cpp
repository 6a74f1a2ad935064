#include "utils/StackTracePrint.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <thread>

namespace
{
// The compiler cannot know this is null, so the write below is a real fault at run time.
volatile int* volatile gTarget = nullptr;

[[gnu::noinline]] void crashByNullWrite()
{
    *gTarget = 42;
}

// A local read after the call keeps every level a real frame.
[[gnu::noinline]] int recurseThenCrash(int depth)
{
    volatile int local = depth;
    if (depth <= 0)
        crashByNullWrite();
    else
        recurseThenCrash(depth - 1);
    return local;
}

std::vector<std::string> crashLines(const std::string& path)
{
    return TestSupport::splitLines(TestSupport::readFile(path));
}

// The crash runs in a forked child that shares the parent's temporary folder (the
// "threadsafe" style would re-run the test from the start and make another folder).
class FastDeathTests
{
public:
    FastDeathTests() :
        mOld(::testing::FLAGS_gtest_death_test_style)
    {
        ::testing::FLAGS_gtest_death_test_style = "fast";
    }
    ~FastDeathTests() { ::testing::FLAGS_gtest_death_test_style = mOld; }

private:
    std::string mOld;
};

// Every frame line: address, module, file, function (a name or "[unknown function]"), line.
const std::regex FRAME_LINE(R"(^(\d+, .+, \[unknown file\], .+, 0|0, .+)$)");
}

TEST(StackTracePrintTest, CrashWritesStackToFileAndEndsBySignal)
{
    FastDeathTests fast;
    TestSupport::TempDir dir;
    const std::string crashFile = dir.path() + "crash.log";
    EXPECT_EXIT(
        {
            StackTracePrint report(crashFile);
            crashByNullWrite();
        },
        ::testing::KilledBySignal(SIGSEGV), "Fatal signal; stack trace:");

    const std::vector<std::string> lines = crashLines(crashFile);
    ASSERT_GE(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, FRAME_LINE)) << line;
    // The first frame is the faulting function, inside the test program.
    EXPECT_NE(std::string::npos, lines[0].find("test_utils")) << lines[0];
}

TEST(StackTracePrintTest, AbortOnAnotherThreadAndDeepRecursion)
{
    FastDeathTests fast;
    TestSupport::TempDir dir;
    const std::string crashFile = dir.path() + "crash.log";
    EXPECT_EXIT(
        {
            StackTracePrint report(crashFile);
            std::thread t([] { std::abort(); });
            t.join();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_FALSE(crashLines(crashFile).empty());

    EXPECT_EXIT(
        {
            StackTracePrint report(crashFile);
            recurseThenCrash(400);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const std::vector<std::string> lines = crashLines(crashFile);
    EXPECT_EQ(128u, lines.size());
}

TEST(StackTracePrintTest, OneInstanceAtATime)
{
    TestSupport::TempDir dir;
    {
        StackTracePrint report(dir.path() + "a.log");
        EXPECT_THROW(StackTracePrint second(dir.path() + "b.log"), std::runtime_error);
    }
    // Removed: a new one may be installed.
    StackTracePrint again(dir.path() + "c.log");
}

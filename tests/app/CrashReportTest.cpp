#include "utils/StackTracePrint.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
volatile int* volatile gNowhere = nullptr;

__attribute__((noinline)) int recurseThenCrash(int depth)
{
    volatile int local = depth;
    if (depth == 0)
        return *gNowhere;
    const int result = recurseThenCrash(depth - 1);
    // Keeps one real frame per call: nothing may be folded into a loop.
    asm volatile("" ::: "memory");
    return result + local;
}

//! Runs body in a child process that installs the crash report first; the child's wait
//! status.
template <typename Body>
int crashInChild(const std::string& crashFile, const std::string& logFile, Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // The report also goes to the console: keep the test's output clean.
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        StackTracePrint report("unused.log");
        StackTracePrint::setCrashFile(crashFile);
        StackTracePrint::setLogFile(logFile);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

const std::regex FRAME_LINE(R"(\d+, (/\S.*|\[unknown module\]), \[unknown file\], \S.*, 0)");
}

TEST(CrashReportTest, FatalSignalWritesTheStackAndEndsByTheSignal)
{
    TestSupport::TempDir dir;
    const std::string crashFile = dir.path() + "crash.log";
    const std::string logFile = dir.path() + "game.log";
    TestSupport::writeFile(logFile, "earlier line\n");

    const int status = crashInChild(crashFile, logFile, [] { recurseThenCrash(300); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(status));

    const std::vector<std::string> lines = TestSupport::splitLines(TestSupport::readFile(crashFile));
    // A deep recursion is cut at 128 frames.
    ASSERT_EQ(128u, lines.size());
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, FRAME_LINE)) << line;
    EXPECT_NE(std::string::npos, lines[0].find("test_app")) << lines[0];

    // The same lines reach the log, after what it held, as CRITICAL lines.
    const std::vector<std::string> logLines = TestSupport::splitLines(TestSupport::readFile(logFile));
    ASSERT_EQ(129u, logLines.size());
    EXPECT_EQ("earlier line", logLines[0]);
    std::smatch prefix;
    ASSERT_TRUE(std::regex_search(logLines[1], prefix,
        std::regex(R"(^\(\d\d:\d\d:\d\d\) \(StackTracePrint\) \[CRITICAL\] \(StackTracePrint\.cpp:\d+\) )")))
        << logLines[1];
    EXPECT_EQ(lines[0], prefix.suffix().str());
}

TEST(CrashReportTest, CrashOnAnotherThreadAndInALibraryIsReported)
{
    TestSupport::TempDir dir;
    const std::string crashFile = dir.path() + "crash.log";
    const int status = crashInChild(crashFile, "", [] {
        std::thread worker([] { std::raise(SIGABRT); });
        worker.join();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGABRT, WTERMSIG(status));
    const std::string report = TestSupport::readFile(crashFile);
    const std::vector<std::string> lines = TestSupport::splitLines(report);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, FRAME_LINE)) << line;
    // The worker's stack: it starts in the C library's thread start, not in main.
    EXPECT_NE(std::string::npos, report.find("libc.so")) << report;
    EXPECT_EQ(std::string::npos, report.find("__libc_start_main")) << report;
}

TEST(CrashReportTest, OnlyOneReportAtATime)
{
    {
        StackTracePrint first("a.log");
        EXPECT_THROW(StackTracePrint second("b.log"), std::runtime_error);
    }
    // Once the first is gone, a new one may be installed.
    EXPECT_NO_THROW(StackTracePrint again("c.log"));
}

#include "utils/StackTracePrint.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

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

// The crash file and the signal are covered with StackTracePrint's own tests; these
// cover where the application sends the report: the user folder and the log.
TEST(CrashReportTest, ReportGoesToTheMovedFileAndIntoTheLog)
{
    TestSupport::TempDir dir;
    const std::string crashFile = dir.path() + "crash.log";
    const std::string logFile = dir.path() + "game.log";
    TestSupport::writeFile(logFile, "earlier line\n");

    const int status = crashInChild(crashFile, logFile, [] { recurseThenCrash(20); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGSEGV, WTERMSIG(status));

    const std::vector<std::string> lines = TestSupport::splitLines(TestSupport::readFile(crashFile));
    ASSERT_GT(lines.size(), 20u);
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, FRAME_LINE)) << line;
    EXPECT_NE(std::string::npos, lines[0].find("test_app")) << lines[0];
    // Exported functions are named.
    EXPECT_NE(std::string::npos, TestSupport::readFile(crashFile).find(", main, 0\n"));

    // The same lines reach the log, after what it held, as CRITICAL lines.
    const std::vector<std::string> logLines = TestSupport::splitLines(TestSupport::readFile(logFile));
    ASSERT_EQ(lines.size() + 1, logLines.size());
    EXPECT_EQ("earlier line", logLines[0]);
    std::smatch prefix;
    ASSERT_TRUE(std::regex_search(logLines[1], prefix,
        std::regex(R"(^\(\d\d:\d\d:\d\d\) \(StackTracePrint\) \[CRITICAL\] \(StackTracePrint\.cpp:\d+\) )")))
        << logLines[1];
    EXPECT_EQ(lines[0], prefix.suffix().str());
}

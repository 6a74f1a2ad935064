// The tests' runner of other programs (the game, the X tools) waits for them with a deadline:
// a program that never ends (a dedicated server that serves a level it should have refused)
// fails the test at the deadline, killed with whatever it started, instead of hanging the
// test program until the test runner's own time-out.
#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

namespace
{
//! Whether the process is gone (or ended and not yet reaped by its new parent).
bool processEnded(const std::string& pid)
{
    const std::string stat = TestSupport::readFile("/proc/" + pid + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}
}

TEST(RunProgramTest, AProgramThatDoesNotEndIsKilledWithWhatItStartedAtTheDeadline)
{
    // The shell starts a sleeper of its own, names it, and waits for it: both never end.
    const std::vector<std::string> args = { "-c", "sleep 1000 & echo $!; wait" };
    TestSupport::RunResult result;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NONFATAL_FAILURE(result = TestSupport::runProgram("/bin/sh", args, std::string(), std::chrono::milliseconds(500)),
        "/bin/sh -c sleep 1000 & echo $!; wait did not end within 0.5 s: killed with its process group");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GE(waited, 0.5);
    EXPECT_LT(waited, 30.0);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(-SIGKILL, result.status);

    // The sleeper it started went with it.
    const std::string sleeper = result.out.substr(0, result.out.find('\n'));
    ASSERT_FALSE(sleeper.empty()) << result.out;
    EXPECT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(10), [&] { return processEnded(sleeper); }))
        << "sleep 1000 (pid " << sleeper << ") still runs";
}

TEST(RunProgramTest, AProgramThatEndsInTimeGivesItsStatusAndOutput)
{
    const struct
    {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-c", "echo out; echo err >&2; exit 3"}, 3, "out\n", "err\n"},
        // Its standard input is empty: a program that reads it does not wait.
        {{"-c", "cat; echo read"}, 0, "read\n", ""},
        {{"-c", "kill -TERM $$"}, -SIGTERM, "", ""},
    };
    for (const auto& c : cases)
    {
        const TestSupport::RunResult result = TestSupport::runProgram("/bin/sh", c.args, std::string(), std::chrono::seconds(60));
        EXPECT_FALSE(result.timedOut) << c.args[1];
        EXPECT_EQ(c.status, result.status) << c.args[1];
        EXPECT_EQ(c.out, result.out) << c.args[1];
        EXPECT_EQ(c.err, result.err) << c.args[1];
    }
}

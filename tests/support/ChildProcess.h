#ifndef BD_TESTS_CHILDPROCESS_H
#define BD_TESTS_CHILDPROCESS_H

#include "TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

//! A program running beside the test, with its output in files. Every wait has a bound;
//! a program still running when the object goes is killed.
class ChildProcess
{
public:
    //! env: extra "NAME=value" entries for the program's environment; maxDescriptors (when
    //! not 0): the program's limit of open descriptors.
    ChildProcess(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
        const std::vector<std::string>& env = {}, rlim_t maxDescriptors = 0)
    {
        const std::string outPath = mOutputs.path() + "out";
        const std::string errPath = mOutputs.path() + "err";
        mPid = ::fork();
        if (mPid == 0)
        {
            if (!workDir.empty() && ::chdir(workDir.c_str()) != 0)
                ::_exit(127);
            for (const std::string& entry : env)
            {
                const std::size_t eq = entry.find('=');
                if (eq != std::string::npos)
                    ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
            }
            ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
            ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            if (maxDescriptors > 0)
            {
                // Only the standard streams go across: the limit is the program's own.
                for (int fd = 3; fd < 1024; ++fd)
                    ::close(fd);
                rlimit limit {};
                ::getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = maxDescriptors;
                ::setrlimit(RLIMIT_NOFILE, &limit);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~ChildProcess()
    {
        if (mPid > 0 && !mEnded)
        {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void signal(int sig) const
    {
        if (mPid > 0 && !mEnded)
            ::kill(mPid, sig);
    }
    bool running()
    {
        poll();
        return !mEnded;
    }
    //! True when the program ended within the time; status() then holds its exit status
    //! (or -signal).
    bool waitForExit(std::chrono::milliseconds limit)
    {
        return waitUntil(limit, [this] { return !running(); });
    }
    int status() const { return mStatus; }
    pid_t pid() const { return mPid; }
    //! The processor time the program has used so far, in seconds (0 once it ended).
    double cpuSeconds() const
    {
        const std::string stat = TestSupport::readFile("/proc/" + std::to_string(mPid) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos)
            return 0.0;
        // After the name: state, then fields 4 to 13, then the user and system times.
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        for (int i = 0; i < 11; ++i)
            fields >> field;
        unsigned long long user = 0;
        unsigned long long system = 0;
        fields >> user >> system;
        return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    std::string out() const { return TestSupport::readFile(mOutputs.path() + "out"); }
    std::string err() const { return TestSupport::readFile(mOutputs.path() + "err"); }

    //! Checks the condition until it holds or the time is over; its last answer.
    template <typename Condition>
    static bool waitUntil(std::chrono::milliseconds limit, Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    void poll()
    {
        if (mPid <= 0 || mEnded)
            return;
        int status = 0;
        if (::waitpid(mPid, &status, WNOHANG) == mPid)
        {
            mEnded = true;
            mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        }
    }

    TestSupport::TempDir mOutputs;
    pid_t mPid = -1;
    bool mEnded = false;
    int mStatus = -1;
};

#endif // BD_TESTS_CHILDPROCESS_H

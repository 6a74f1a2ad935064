#include "TestSupport.h"

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/TcpListener.hpp>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace TestSupport
{
const char* dataDir()
{
    return BD_TEST_SUPPORT_DATA_DIR;
}

const char* fixturesDir()
{
    return BD_TEST_SUPPORT_FIXTURES_DIR;
}

const char* barrowdeepExe()
{
    return BD_TEST_SUPPORT_EXE;
}

TempDir::TempDir()
{
    fs::path p = fs::temp_directory_path() / fs::unique_path("bdtest-%%%%-%%%%-%%%%");
    fs::create_directories(p);
    mPath = p.string() + "/";
}

TempDir::~TempDir()
{
    boost::system::error_code ec;
    fs::remove_all(mPath, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path)
{
    return fs::exists(path);
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
    std::chrono::milliseconds deadline)
{
    RunResult result;
    TempDir outputs;
    const std::string outPath = outputs.path() + "out";
    const std::string errPath = outputs.path() + "err";
    pid_t pid = fork();
    if (pid == 0)
    {
        // A group of its own, so that what it starts goes with it at the deadline.
        setpgid(0, 0);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0)
            _exit(127);
        int inFd = open("/dev/null", O_RDONLY);
        int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    if (pid < 0)
    {
        ADD_FAILURE() << "could not start " << program << ": " << std::strerror(errno);
        return result;
    }
    // Either side may come first; the group exists once one of them did.
    setpgid(pid, pid);

    const auto end = std::chrono::steady_clock::now() + deadline;
    std::chrono::milliseconds pause(1);
    int wstatus = 0;
    for (;;)
    {
        const pid_t ended = waitpid(pid, &wstatus, WNOHANG);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
        {
            ADD_FAILURE() << "could not wait for " << program << ": " << std::strerror(errno);
            return result;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
        {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            std::ostringstream command;
            command << program;
            for (const std::string& a : args)
                command << ' ' << a;
            ADD_FAILURE() << command.str() << " did not end within "
                          << std::chrono::duration<double>(deadline).count()
                          << " s: killed with its process group";
            break;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, end - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        result.status = -WTERMSIG(wstatus);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

std::string writeConfigFolder(const std::string& folder, const std::string& gameConstants)
{
    boost::filesystem::create_directories(folder);
    for (boost::filesystem::directory_iterator it(std::string(dataDir()) + "config/"), end; it != end; ++it)
        boost::filesystem::copy_file(it->path(), folder + it->path().filename().string(),
            boost::filesystem::copy_option::overwrite_if_exists);
    std::string global = readFile(folder + "global.cfg");
    std::string added;
    for (const std::string& line : splitLines(gameConstants))
    {
        const std::string key = line.substr(0, line.find_first_of(" \t"));
        std::string::size_type at = key.empty() ? std::string::npos : global.find("\n" + key);
        while (at != std::string::npos && global.find_first_of(" \t", at + 1) != at + 1 + key.size())
            at = global.find("\n" + key, at + 1);
        if (at == std::string::npos)
        {
            added += line + "\n";
            continue;
        }
        const std::string::size_type end = global.find('\n', at + 1);
        global.replace(at + 1, (end == std::string::npos ? global.size() : end) - at - 1, line);
    }
    const std::string tag = "[GameConfig]\n";
    const std::string::size_type at = global.find(tag);
    if (at != std::string::npos)
        global.insert(at + tag.size(), added);
    writeFile(folder + "global.cfg", global);
    return folder;
}

int freePort()
{
    // A port the system hands out for a listener on port 0 lies in the range it also takes
    // the local ports of outgoing connections from: a test that opens many connections
    // could take it before the server binds it. Ports below that range are drawn at random
    // instead (tests run in parallel processes), each one checked free on every address.
    static std::mt19937 draw(static_cast<uint32_t>(::getpid()) * 2654435761u
        ^ static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static std::set<int> handedOut;
    std::uniform_int_distribution<int> range(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const int port = range(draw);
        if (handedOut.count(port) != 0)
            continue;
        sf::TcpListener listener;
        if (listener.listen(static_cast<unsigned short>(port)) != sf::Socket::Done)
            continue;
        handedOut.insert(port);
        return port;
    }
    return -1;
}
}

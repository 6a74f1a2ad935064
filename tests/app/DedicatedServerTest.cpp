#include "ChildProcess.h"
#include "TestSupport.h"

#include "../network/ServerTestSupport.h"

#include <gtest/gtest.h>

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/TcpSocket.hpp>

#include <filesystem>
#include <memory>

#include <stdlib.h>
#include <unistd.h>

namespace
{
const std::string EXE = BD_BARROWDEEP_EXE;
const std::string SHIPPED_LEVEL = std::string(BD_TEST_FIXTURES) + "../../data/levels/skirmish/TwinBarrows.level";

// A user folder holding the level in its own multiplayer levels folder.
std::string prepareUserFolder(const TestSupport::TempDir& dir, const std::string& levelName, const std::string& level)
{
    const std::string ud = dir.path() + "user/";
    std::filesystem::create_directories(ud + "levels/multiplayer/");
    TestSupport::writeFile(ud + "levels/multiplayer/" + levelName, level);
    return ud;
}

unsigned short portFromPid(int attempt)
{
    return static_cast<unsigned short>(20000 + (static_cast<int>(::getpid()) * 13 + attempt * 101) % 20000);
}
}

TEST(DedicatedServerTest, ServesTheShippedLevelWithoutDisplayAndEndsWhenAsked)
{
    ::unsetenv("DISPLAY");
    TestSupport::TempDir dir;
    const std::string level = TestSupport::readFile(SHIPPED_LEVEL);
    ASSERT_FALSE(level.empty()) << SHIPPED_LEVEL;
    const std::string ud = prepareUserFolder(dir, "TwinBarrows.level", level);

    // The port may be taken by someone else: a few tries on other ports.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const unsigned short port = portFromPid(attempt);
        ChildProcess server(EXE, { "--appData", ud, "--servercustom", "TwinBarrows.level", "--port", std::to_string(port) },
            dir.path());

        sf::TcpSocket socket;
        const bool connected = ChildProcess::waitUntil(std::chrono::seconds(30), [&] {
            return !server.running() || socket.connect(sf::IpAddress::LocalHost, port, sf::milliseconds(200)) == sf::Socket::Done;
        }) && server.running();
        if (!connected)
        {
            ASSERT_TRUE(server.waitForExit(std::chrono::seconds(10)));
            if (server.err().find("Server could not create server socket!") != std::string::npos)
                continue;
            FAIL() << "status " << server.status() << "\n" << server.err();
        }

        // The server keeps its connection while it runs; asked to stop, it ends cleanly.
        server.signal(SIGTERM);
        ASSERT_TRUE(server.waitForExit(std::chrono::seconds(20))) << server.err();
        EXPECT_EQ(0, server.status()) << server.err();
        const std::string log = TestSupport::readFile(ud + "barrowdeep.log");
        for (const char* text : { "Initializing", "Launching server", "Stop requested by signal", "Stopping server..." })
            EXPECT_NE(std::string::npos, log.find(text)) << text << "\n" << log;
        // The port the players need is printed and logged.
        const std::string listening = "Server listening on port " + std::to_string(port);
        EXPECT_NE(std::string::npos, server.out().find(listening)) << server.out();
        EXPECT_NE(std::string::npos, log.find(listening)) << log;
        // Nothing of the client road was created.
        EXPECT_EQ(std::string::npos, log.find("Creating window...")) << log;
        EXPECT_FALSE(TestSupport::fileExists(ud + "Ogre.log"));
        return;
    }
    FAIL() << "no free port";
}

// A level the server refuses ends it with status 1; the operator reads why on the standard
// error: a file that is no level, a seat that starts outside the map.
TEST(DedicatedServerTest, ALevelThatCannotLoadEndsWithAnError)
{
    ::unsetenv("DISPLAY");
    std::string farStart = TestSupport::readFile(SHIPPED_LEVEL);
    const std::string seat2Start = "startingX\t26\nstartingY\t11";
    farStart.replace(farStart.find(seat2Start), seat2Start.size(), "startingX\t-2147483646\nstartingY\t-2147483646");
    const struct
    {
        std::string level;
        std::string reason;
    } cases[] = {
        {"[Info]\nthis is no level\n", "The level can't be loaded: it is not a valid level file."},
        {farStart, "The level can't be loaded: seat 2 starts at (-2147483646, -2147483646), outside the 32x24 map."},
    };
    for (const auto& c : cases)
    {
        TestSupport::TempDir dir;
        const std::string ud = prepareUserFolder(dir, "Broken.level", c.level);
        const TestSupport::RunResult r = TestSupport::runProgram(
            EXE, { "--appData", ud, "--servercustom", "Broken.level", "--port", std::to_string(portFromPid(7)) }, dir.path());
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(c.reason)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("Could not start server !!!")) << r.err;
    }
}

namespace
{
//! The dedicated server with its standard output on a pipe, read while it runs (a pipe, like
//! a service manager's journal, gets no line-by-line flushing from the C library).
class PipedServer
{
public:
    PipedServer(const std::vector<std::string>& args, const std::string& workDir)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string errPath = mErr.path() + "err";
        mPid = ::fork();
        if (mPid == 0)
        {
            if (::chdir(workDir.c_str()) != 0)
                ::_exit(127);
            ::dup2(fds[1], 1);
            ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(EXE.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(EXE.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        mOut = fds[0];
        ::fcntl(mOut, F_SETFL, ::fcntl(mOut, F_GETFL) | O_NONBLOCK);
    }
    ~PipedServer()
    {
        if (mPid > 0 && !mEnded)
        {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mOut >= 0)
            ::close(mOut);
    }
    PipedServer(const PipedServer&) = delete;
    PipedServer& operator=(const PipedServer&) = delete;

    //! Reads the pipe until the text has come, the program ended or the time passed.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit)
    {
        return ChildProcess::waitUntil(limit, [&] {
            drain();
            return mText.find(text) != std::string::npos || !running();
        }) && mText.find(text) != std::string::npos;
    }
    bool running()
    {
        if (mPid > 0 && !mEnded)
        {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid)
            {
                mEnded = true;
                mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
        }
        return mPid > 0 && !mEnded;
    }
    bool stop()
    {
        ::kill(mPid, SIGTERM);
        return ChildProcess::waitUntil(std::chrono::seconds(20), [this] { return !running(); });
    }
    int status() const { return mStatus; }
    std::string out()
    {
        drain();
        return mText;
    }
    std::string err() const { return TestSupport::readFile(mErr.path() + "err"); }

private:
    void drain()
    {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(mOut, buffer, sizeof(buffer))) > 0)
            mText.append(buffer, static_cast<std::size_t>(got));
    }

    TestSupport::TempDir mErr;
    pid_t mPid = -1;
    int mOut = -1;
    bool mEnded = false;
    int mStatus = -1;
    std::string mText;
};
}

// The operator sees the port at once through a pipe; a server stopped while a player was
// connected leaves its port to the next one at once; a port that another server holds is
// named on the error stream and in the log.
TEST(DedicatedServerTest, PortLineAtOnceQuickRestartAndAPortInUse)
{
    ::unsetenv("DISPLAY");
    TestSupport::TempDir dir;
    const std::string level = TestSupport::readFile(SHIPPED_LEVEL);
    ASSERT_FALSE(level.empty()) << SHIPPED_LEVEL;
    const std::string ud = prepareUserFolder(dir, "TwinBarrows.level", level);

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const unsigned short port = portFromPid(attempt + 11);
        const std::vector<std::string> args
            = { "--appData", ud, "--servercustom", "TwinBarrows.level", "--port", std::to_string(port) };
        const std::string listening = "Server listening on port " + std::to_string(port);

        std::unique_ptr<PipedServer> first = std::make_unique<PipedServer>(args, dir.path());
        if (!first->waitForOutput(listening, std::chrono::seconds(30)))
        {
            if (!first->running() && first->err().find("is in use") != std::string::npos)
                continue;
            FAIL() << "no port line while the server runs:\n" << first->out() << "\n" << first->err();
        }
        ASSERT_TRUE(first->running());

        // A player connects; the server is stopped under it, closing the connection first.
        sf::TcpSocket player;
        ASSERT_EQ(player.connect(sf::IpAddress::LocalHost, port, sf::seconds(5)), sf::Socket::Done);
        ASSERT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(10),
            [&] { return TestSupport::readFile(ud + "barrowdeep.log").find("New client connected.") != std::string::npos; }));
        ASSERT_TRUE(first->stop()) << first->err();
        EXPECT_EQ(0, first->status()) << first->err();

        // At once on the same port.
        PipedServer second(args, dir.path());
        ASSERT_TRUE(second.waitForOutput(listening, std::chrono::seconds(30))) << second.out() << "\n" << second.err();

        // A third on the port the second holds fails and says why.
        const TestSupport::RunResult third = TestSupport::runProgram(EXE, args, dir.path());
        EXPECT_EQ(1, third.status) << third.err;
        const std::string inUse = "Network port " + std::to_string(port) + " is in use.";
        EXPECT_NE(std::string::npos, third.err.find(inUse)) << third.err;
        EXPECT_NE(std::string::npos, TestSupport::readFile(ud + "barrowdeep.log").find(inUse));

        EXPECT_TRUE(second.stop()) << second.err();
        EXPECT_EQ(0, second.status()) << second.err();
        player.disconnect();
        return;
    }
    FAIL() << "no free port";
}

// A dedicated server with few descriptors left: connections come past what it can accept. It
// logs the failed accept once (not once a pass), does not spin on the listener that stays
// ready, and goes on serving the player it has.
TEST(DedicatedServerTest, AServerOutOfDescriptorsRestsLogsOnceAndServesItsPlayer)
{
    ::unsetenv("DISPLAY");
    TestSupport::TempDir dir;
    const std::string level = TestSupport::readFile(SHIPPED_LEVEL);
    const std::string ud = prepareUserFolder(dir, "TwinBarrows.level", level);
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const unsigned short port = portFromPid(attempt + 7);
        // What the server holds once it listens, and room for two connections.
        ChildProcess server(EXE, { "--appData", ud, "--servercustom", "TwinBarrows.level", "--port", std::to_string(port) },
            dir.path(), {}, 14);
        const std::string listening = "Server listening on port " + std::to_string(port);
        if (!ChildProcess::waitUntil(std::chrono::seconds(30), [&] {
                return !server.running() || server.out().find(listening) != std::string::npos;
            }) || !server.running())
        {
            if (server.err().find("Server could not create server socket!") != std::string::npos)
                continue;
            FAIL() << "status " << server.status() << "\n" << server.out() << "\n" << server.err();
        }

        servertest::RawClient alice;
        BDPacket packet;
        ASSERT_NO_FATAL_FAILURE(alice.joinLobby(port, "alice", packet, "127.0.0.2"));
        // More connections than the server has descriptors for, from other addresses.
        std::vector<std::unique_ptr<servertest::SilentPeer>> crowd;
        for (int i = 0; i < 12; ++i)
        {
            crowd.push_back(std::make_unique<servertest::SilentPeer>());
            crowd.back()->connect(port, "127.0.1." + std::to_string(1 + i));
        }
        const auto acceptErrors = [&] {
            const std::string log = TestSupport::readFile(ud + "barrowdeep.log");
            std::size_t count = 0;
            for (std::size_t at = log.find("Error while listening to socket"); at != std::string::npos;
                 at = log.find("Error while listening to socket", at + 1))
                ++count;
            return count;
        };
        ASSERT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(10), [&] { return acceptErrors() > 0; }))
            << TestSupport::readFile(ud + "barrowdeep.log");
        const double cpuBefore = server.cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double cpu = server.cpuSeconds() - cpuBefore;
        EXPECT_EQ(acceptErrors(), 1u) << TestSupport::readFile(ud + "barrowdeep.log").substr(0, 4000);
        EXPECT_LT(cpu, 1.0) << "the server thread spins";

        // alice is served: her line comes back.
        BDPacket chat;
        chat << ClientNotificationType::chat << std::string("still here");
        alice.send(chat);
        bool heard = false;
        while (!heard && alice.expect(ServerNotificationType::chat, packet))
        {
            std::string nick, text;
            packet >> nick >> text;
            heard = nick == "alice" && text == "still here";
        }
        EXPECT_TRUE(heard);
        server.signal(SIGTERM);
        EXPECT_TRUE(server.waitForExit(std::chrono::seconds(20))) << server.err();
        return;
    }
    FAIL() << "no free port";
}

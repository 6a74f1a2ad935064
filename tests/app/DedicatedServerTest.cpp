#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <SFML/Network/IpAddress.hpp>
#include <SFML/Network/TcpSocket.hpp>

#include <filesystem>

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

TEST(DedicatedServerTest, ALevelThatCannotLoadEndsWithAnError)
{
    ::unsetenv("DISPLAY");
    TestSupport::TempDir dir;
    const std::string ud = prepareUserFolder(dir, "Broken.level", "[Info]\nthis is no level\n");
    const TestSupport::RunResult r = TestSupport::runProgram(
        EXE, { "--appData", ud, "--servercustom", "Broken.level", "--port", std::to_string(portFromPid(7)) }, dir.path());
    EXPECT_EQ(1, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("Could not start server !!!")) << r.err;
}

// A real server on its own thread and a real client in one process: the hand-shake, the
// seat lobby and a few lock-step turns on a shipped skirmish level.

#include "ClientTestSupport.h"

#include "BDApplication.h"
#include "TestSupport.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "utils/ResourceManager.h"

#include <boost/filesystem.hpp>
#include <boost/program_options/variables_map.hpp>

#include <algorithm>

using namespace clienttest;

namespace
{
//! A port the system gives out now (the listener is closed again at once).
int32_t freePort()
{
    sf::TcpListener listener;
    if (listener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost) != sf::Socket::Done)
        return -1;
    return static_cast<int32_t>(listener.getLocalPort());
}

//! Runs the client's network step, as a frame does, until the condition holds or the limit
//! passes.
bool runFramesUntil(TestClient& client, const std::function<bool()>& condition, int32_t limitMs)
{
    sf::Clock clock;
    while (!condition() && clock.getElapsedTime().asMilliseconds() < limitMs)
    {
        client.processClientSocketMessages(5);
        client.sendClientNotifications();
    }
    return condition();
}

bool handled(const TestClient& client, ServerNotificationType type)
{
    return std::find(client.mHandled.begin(), client.mHandled.end(), type) != client.mHandled.end();
}

TEST(ClientServerLoopbackTest, HandShakeLobbyAndTurnsOnASkirmishLevel)
{
    networktest::LogCapture log;
    TestSupport::TempDir dir;
    BDApplication::turnsPerSecond = 1.4;
    boost::filesystem::create_directories(dir.path() + "sounds/Relative/Default");

    const int32_t port = freePort();
    ASSERT_GT(port, 0);
    namespace po = boost::program_options;
    po::variables_map options;
    options.insert({"appData", po::variable_value(dir.path() + "user/", false)});
    options.insert({"port", po::variable_value(port, false)});
    po::notify(options);
    ResourceManager resources(options);
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", dir.path() + "config.cfg", dir.path() + "sounds/");

    BDServer server;
    ASSERT_TRUE(server.startServer("", std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level",
        ServerMode::singlePlayer, false));
    ASSERT_EQ(BDServer::getNetworkPort(), port);

    // Read before any client connects: from then on the server thread owns its map.
    const int32_t serverSizeX = server.getGameMap()->getMapSizeX();
    const int32_t serverSizeY = server.getGameMap()->getMapSizeY();
    std::vector<int32_t> serverSeatIds;
    for (const Seat* seat : server.getGameMap()->getSeats())
        serverSeatIds.push_back(seat->getId());

    GameMap clientMap(false, GameMapType::gameMap);
    clientMap.setLocalPlayerNick("Tester");
    {
        TestClient client;
        // The server's thread asks the program's client whether a connection is its own: the
        // server stops before the client goes, as the program stops them (also when an
        // assertion ends the test early).
        struct StopsFirst
        {
            BDServer& mServer;
            ~StopsFirst() { mServer.stopServer(); }
        } stopsFirst{server};
        client.setGameMap(&clientMap);
        ASSERT_TRUE(client.connect("127.0.0.1", port, WAIT_LIMIT_MS, dir.path() + "replay_loop.bdr"));

        // hello -> loadLevel -> levelOK -> pickNick -> setNick.
        ASSERT_TRUE(runFramesUntil(client, [&] { return handled(client, ServerNotificationType::pickNick); },
            WAIT_LIMIT_MS))
            << [&] {
                   std::string text;
                   for (const auto& line : log.lines())
                       if (line.level >= 1 && (line.module == "BDServer" || line.module == "BDSocketServer"))
                           text += line.module + ": " + line.message + "\n";
                   return text + "handled " + std::to_string(client.mHandled.size());
               }();
        EXPECT_EQ(client.mRequestedModes, std::vector<int32_t>({BDClient::MODE_CONFIGURE_SEATS}));
        EXPECT_EQ(clientMap.getMapSizeX(), serverSizeX);
        EXPECT_EQ(clientMap.getMapSizeY(), serverSizeY);
        std::vector<int32_t> clientSeatIds;
        for (const Seat* seat : clientMap.getSeats())
            clientSeatIds.push_back(seat->getId());
        EXPECT_EQ(clientSeatIds, serverSeatIds);

        // What the seat lobby screen sends: join, then start with the server's configuration.
        client.mMode = BDClient::MODE_CONFIGURE_SEATS;
        client.queueClientNotification(ClientNotificationType::readyForSeatConfiguration);
        ASSERT_TRUE(runFramesUntil(client,
            [&] { return handled(client, ServerNotificationType::seatConfigurationRefresh); }, WAIT_LIMIT_MS));
        client.queueClientNotification(ClientNotificationType::seatConfigurationSet);

        // clientAccepted, startGameMode, then turns 0, 1, 2 in lock-step with the acks.
        ASSERT_TRUE(runFramesUntil(client, [&] { return clientMap.getTurnNumber() >= 2; }, 4 * WAIT_LIMIT_MS));
        EXPECT_TRUE(handled(client, ServerNotificationType::clientAccepted));
        ASSERT_NE(clientMap.getLocalPlayer(), nullptr);
        EXPECT_EQ(clientMap.getLocalPlayer()->getNickname(), "Tester");
        ASSERT_NE(clientMap.getLocalPlayer()->getSeat(), nullptr);
        EXPECT_EQ(client.mRequestedModes.back(), BDClient::MODE_GAME);
        // Every seat but the rogue one has a player: the human here, computer keepers elsewhere.
        for (const Seat* seat : clientMap.getSeats())
        {
            if (seat->getId() == 0)
                continue;
            ASSERT_NE(seat->getPlayer(), nullptr) << seat->getId();
            if (seat != clientMap.getLocalPlayer()->getSeat())
            {
                EXPECT_EQ(seat->getPlayer()->getNickname().rfind("Keeper AI ", 0), 0u) << seat->getId();
            }
        }

        client.disconnect(false);
        EXPECT_FALSE(TestSupport::fileExists(dir.path() + "replay_loop.bdr"));
    }
    // The network step runs every frame: its line stays at the trivial level, which the
    // default level hides (at the normal level it filled the log at the frame rate).
    int32_t frameLines = 0;
    for (const auto& line : log.lines())
    {
        if (line.message.find("processClientSocketMessages") == std::string::npos)
            continue;
        ++frameLines;
        EXPECT_EQ(line.level, static_cast<int32_t>(LogLevel::trivial)) << line.message;
    }
    EXPECT_GT(frameLines, 0);
    clientMap.clearAll();
}
}

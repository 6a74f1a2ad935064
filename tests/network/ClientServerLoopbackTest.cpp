// A real server on its own thread and a real client in one process: the hand-shake, the
// seat lobby and a few lock-step turns on a shipped skirmish level; the keeper's hand as the
// window orders it, live and in the game's replay.

#include "ClientTestSupport.h"

#include "BDApplication.h"
#include "TestSupport.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "utils/ResourceManager.h"

#include <boost/filesystem.hpp>
#include <boost/program_options/variables_map.hpp>

#include <algorithm>
#include <fstream>

using namespace clienttest;

namespace
{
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

//! A user folder, the game's configuration and a real server started on a free port with the
//! shipped skirmish level Twin Barrows (not listening when the port was taken meanwhile).
struct LoopbackServer
{
    LoopbackServer()
    {
        BDApplication::turnsPerSecond = 1.4;
        boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
        mPort = TestSupport::freePort();
        namespace po = boost::program_options;
        po::variables_map options;
        options.insert({"appData", po::variable_value(mDir.path() + "user/", false)});
        options.insert({"port", po::variable_value(static_cast<int32_t>(mPort), false)});
        po::notify(options);
        mResources = std::make_unique<ResourceManager>(options);
        mConfig = std::make_unique<ConfigManager>(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg",
            mDir.path() + "sounds/");
        mStarted = mPort > 0
            && mServer.startServer("", std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level",
                ServerMode::singlePlayer, false);
    }

    networktest::LogCapture mLog;
    TestSupport::TempDir mDir;
    int32_t mPort = -1;
    std::unique_ptr<ResourceManager> mResources;
    std::unique_ptr<ConfigManager> mConfig;
    BDServer mServer;
    bool mStarted = false;
};

//! The server's thread asks the program's client whether a connection is its own: the server
//! stops before the client goes, as the program stops them (also when an assertion ends the
//! test early).
struct StopsFirst
{
    BDServer& mServer;
    ~StopsFirst() { mServer.stopServer(); }
};

//! What the seat lobby screen sends (join, then start with the server's configuration), and
//! what comes of it: clientAccepted, startGameMode, then turns 0, 1, 2 in lock-step with the
//! acks.
void startFromTheLobby(TestClient& client, const GameMap& clientMap)
{
    client.mMode = BDClient::MODE_CONFIGURE_SEATS;
    client.queueClientNotification(ClientNotificationType::readyForSeatConfiguration);
    ASSERT_TRUE(runFramesUntil(client,
        [&] { return handled(client, ServerNotificationType::seatConfigurationRefresh); }, WAIT_LIMIT_MS));
    client.queueClientNotification(ClientNotificationType::seatConfigurationSet);
    ASSERT_TRUE(runFramesUntil(client, [&] { return clientMap.getTurnNumber() >= 2; }, 4 * WAIT_LIMIT_MS));
}

//! From the connection to the game's third turn: the hand-shake, then the seat lobby.
void playIntoTheGame(TestClient& client, const GameMap& clientMap)
{
    ASSERT_TRUE(runFramesUntil(client, [&] { return handled(client, ServerNotificationType::pickNick); },
        WAIT_LIMIT_MS));
    ASSERT_NO_FATAL_FAILURE(startFromTheLobby(client, clientMap));
    client.mMode = BDClient::MODE_GAME;
}

std::vector<std::string> handNames(const Player* player)
{
    std::vector<std::string> names;
    if (player != nullptr)
        for (const GameEntity* entity : player->getObjectsInHand())
            names.push_back(entity->getName());
    return names;
}

//! Where the creature stands on the map: its tile's x and y, (-1, -1) when it is not on the map
//! (in a hand).
std::pair<int32_t, int32_t> placeOf(const GameMap& map, const std::string& name)
{
    const Creature* creature = map.getCreature(name);
    const Tile* tile = creature != nullptr && creature->getIsOnMap() ? creature->getPositionTile() : nullptr;
    return tile != nullptr ? std::make_pair(tile->getX(), tile->getY()) : std::make_pair(-1, -1);
}

//! The replay as a server before drops named their entity wrote it: every entityDropped holds
//! the seat and the tile only.
void writeWithoutDropNames(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    BDPacket record;
    for (int32_t time = record.readFromStream(in); time >= 0; time = record.readFromStream(in))
    {
        int32_t type = -1;
        BDPacket copy = copyOf(record);
        if (copy >> type && type == static_cast<int32_t>(ServerNotificationType::entityDropped))
        {
            int32_t seatId = 0;
            int32_t x = 0;
            int32_t y = 0;
            copy >> seatId >> x >> y;
            ASSERT_TRUE(copy);
            BDPacket old;
            old << type << seatId << x << y;
            old.writeToStream(time, out);
            continue;
        }
        record.writeToStream(time, out);
    }
    ASSERT_TRUE(out.good());
}

//! Plays the replay to its end on a fresh client map; the map is left as the replay left it.
void playReplay(const std::string& path, GameMap& map)
{
    TestClient client;
    client.setGameMap(&map);
    ASSERT_TRUE(client.replay(path));
    EXPECT_TRUE(runFramesUntil(client, [&] { return client.hasReplayEnded(); }, 12 * WAIT_LIMIT_MS));
    client.disconnect(false);
}

TEST(ClientServerLoopbackTest, HandShakeLobbyAndTurnsOnASkirmishLevel)
{
    LoopbackServer loopback;
    ASSERT_TRUE(loopback.mStarted);
    const networktest::LogCapture& log = loopback.mLog;
    const TestSupport::TempDir& dir = loopback.mDir;
    BDServer& server = loopback.mServer;
    const int32_t port = loopback.mPort;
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
        StopsFirst stopsFirst{server};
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

        // The seat lobby: clientAccepted, startGameMode, then turns 0, 1, 2 in lock-step with the acks.
        ASSERT_NO_FATAL_FAILURE(startFromTheLobby(client, clientMap));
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
// The wheel turns the order of the hand in the window only: the drop names what the window
// shows first, the server drops that one and tells the client which, and the game's replay drops
// the same. A replay written before drops named their entity drops the hand's first, as it
// always did. A drop message naming what the hand does not hold, or whose name cannot be
// read, is ignored with a line: the hand keeps what it holds and the game goes on.
TEST(ClientServerLoopbackTest, TheHandDropsWhatTheWindowShowsFirstLiveAndInTheReplay)
{
    LoopbackServer loopback;
    ASSERT_TRUE(loopback.mStarted);
    const std::string replayPath = loopback.mDir.path() + "replay_hand.bdr";
    std::pair<int32_t, int32_t> dropTile(-1, -1);
    GameMap clientMap(false, GameMapType::gameMap);
    clientMap.setLocalPlayerNick("Tester");
    {
        TestClient client;
        StopsFirst stopsFirst{loopback.mServer};
        client.setGameMap(&clientMap);
        ASSERT_TRUE(client.connect("127.0.0.1", loopback.mPort, WAIT_LIMIT_MS, replayPath));
        ASSERT_NO_FATAL_FAILURE(playIntoTheGame(client, clientMap));
        Player* player = clientMap.getLocalPlayer();
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->getSeat(), nullptr);

        // Two workers into the hand: the one taken last comes first.
        for (const char* name : {"Delver1", "Delver2"})
        {
            ClientNotification* pickUp = new ClientNotification(ClientNotificationType::askEntityPickUp);
            pickUp->mPacket << static_cast<int32_t>(GameEntityType::creature) << std::string(name);
            client.queueClientNotification(pickUp);
        }
        ASSERT_TRUE(runFramesUntil(client, [&] { return player->numObjectsInHand() == 2; }, 2 * WAIT_LIMIT_MS));
        ASSERT_EQ(handNames(player), (std::vector<std::string>{"Delver2", "Delver1"}));

        // The wheel: the window now shows the first worker first; the server's hand is as it was.
        player->rotateHand(-1);
        ASSERT_EQ(handNames(player), (std::vector<std::string>{"Delver1", "Delver2"}));

        // A right click on ground of the keeper's own: the drop names the window's first.
        Tile* target = nullptr;
        for (int32_t x = 0; x < clientMap.getMapSizeX() && target == nullptr; ++x)
            for (int32_t y = 0; y < clientMap.getMapSizeY() && target == nullptr; ++y)
            {
                Tile* tile = clientMap.getTile(x, y);
                if (tile->isClaimedForSeat(player->getSeat()) && player->isDropHandPossible(tile, 0)
                    && tile->getCoveringBuilding() == nullptr)
                    target = tile;
            }
        ASSERT_NE(target, nullptr);
        dropTile = {target->getX(), target->getY()};
        ClientNotification* drop = new ClientNotification(ClientNotificationType::askHandDrop);
        drop->mPacket << target->getX() << target->getY();
        Player::writeDroppedEntity(drop->mPacket, *player->getObjectsInHand().front());
        client.queueClientNotification(drop);
        ASSERT_TRUE(runFramesUntil(client, [&] { return player->numObjectsInHand() == 1; }, 2 * WAIT_LIMIT_MS));
        EXPECT_EQ(handNames(player), std::vector<std::string>{"Delver2"});
        EXPECT_EQ(placeOf(clientMap, "Delver1"), dropTile);

        // Drop messages this hand cannot follow change nothing (the server stopped first: the
        // log is read here alone).
        loopback.mServer.stopServer();
        const int32_t seatId = player->getSeat()->getId();
        const int32_t creatureType = static_cast<int32_t>(GameEntityType::creature);
        struct Case
        {
            const char* name;
            std::function<void(BDPacket&)> fields;
            std::string logLine;
        };
        const Case cases[] = {
            {"a worker on the map", [&](BDPacket& p) { p << seatId << 5 << 5 << creatureType << std::string("Delver1"); },
                "entityName=Delver1 is not in the hand"},
            {"an enemy", [&](BDPacket& p) { p << seatId << 5 << 5 << creatureType << std::string("Stoker1"); },
                "entityName=Stoker1 is not in the hand"},
            {"the held name of another kind",
                [&](BDPacket& p) {
                    p << seatId << 5 << 5 << static_cast<int32_t>(GameEntityType::mapLight) << std::string("Delver2");
                },
                "entityType=5, entityName=Delver2 is not in the hand"},
            {"a kind without a name", [&](BDPacket& p) { p << seatId << 5 << 5 << creatureType; },
                "packetReceived >> entityType >> entityName"},
            {"a name longer than the message", [&](BDPacket& p) { p << seatId << 5 << 5 << creatureType << 4000000u; },
                "packetReceived >> entityType >> entityName"},
            {"another seat", [&](BDPacket& p) { p << seatId + 1 << 5 << 5 << creatureType << std::string("Delver2"); },
                "seatId=" + std::to_string(seatId + 1)},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            loopback.mLog.clear();
            BDPacket fields;
            c.fields(fields);
            EXPECT_TRUE(client.handle(ServerNotificationType::entityDropped, fields));
            EXPECT_EQ(handNames(player), std::vector<std::string>{"Delver2"});
            EXPECT_EQ(placeOf(clientMap, "Delver2"), std::make_pair(-1, -1));
            EXPECT_EQ(placeOf(clientMap, "Delver1"), dropTile);
            EXPECT_TRUE(loopback.mLog.has(c.logLine)) << ::testing::PrintToString(loopback.mLog.critical());
            EXPECT_FALSE(client.isServerLost());
        }
        client.disconnect(true);
    }
    clientMap.clearAll();
    ASSERT_TRUE(TestSupport::fileExists(replayPath));

    // The replay: the server's hand was never turned, and the worker dropped is the one named.
    GameMap replayMap(false, GameMapType::gameMap);
    ASSERT_NO_FATAL_FAILURE(playReplay(replayPath, replayMap));
    EXPECT_EQ(handNames(replayMap.getLocalPlayer()), std::vector<std::string>{"Delver2"});
    EXPECT_EQ(placeOf(replayMap, "Delver1"), dropTile);
    replayMap.clearAll();

    // The same game as an older server recorded it: the first of the hand is dropped.
    const std::string oldPath = loopback.mDir.path() + "replay_hand_old.bdr";
    ASSERT_NO_FATAL_FAILURE(writeWithoutDropNames(replayPath, oldPath));
    GameMap oldMap(false, GameMapType::gameMap);
    ASSERT_NO_FATAL_FAILURE(playReplay(oldPath, oldMap));
    EXPECT_EQ(handNames(oldMap.getLocalPlayer()), std::vector<std::string>{"Delver1"});
    EXPECT_EQ(placeOf(oldMap, "Delver2"), dropTile);
    oldMap.clearAll();
}
}

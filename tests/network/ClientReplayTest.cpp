// Replay recording and playback, connection failures, and messages that a broken or
// hostile server (or replay file) may send.

#include "ClientTestSupport.h"

#include "BDApplication.h"
#include "TestSupport.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

#include <SFML/System/Sleep.hpp>

#include <fstream>

using namespace clienttest;

namespace
{
//! What a replay must reproduce of a client map.
struct MapSnapshot
{
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    std::vector<int32_t> tileTypes;
    std::vector<int32_t> seatIds;
    std::vector<std::string> players;
    std::string localNick;
    int64_t turn = -2;

    static MapSnapshot of(const GameMap& map)
    {
        MapSnapshot s;
        s.sizeX = map.getMapSizeX();
        s.sizeY = map.getMapSizeY();
        for (int32_t y = 0; y < s.sizeY; ++y)
            for (int32_t x = 0; x < s.sizeX; ++x)
                s.tileTypes.push_back(static_cast<int32_t>(map.getTile(x, y)->getType()));
        for (const Seat* seat : map.getSeats())
            s.seatIds.push_back(seat->getId());
        for (const Player* player : map.getPlayers())
            s.players.push_back(player->getNickname());
        if (map.getLocalPlayer() != nullptr)
            s.localNick = map.getLocalPlayer()->getNickname();
        s.turn = map.getTurnNumber();
        return s;
    }

    bool operator==(const MapSnapshot& o) const
    {
        return sizeX == o.sizeX && sizeY == o.sizeY && tileTypes == o.tileTypes && seatIds == o.seatIds
            && players == o.players && localNick == o.localNick && turn == o.turn;
    }
};

//! Records a short live game (level, nickname, players, start, three turns) into path.
MapSnapshot recordGame(const std::string& path)
{
    ClientWorld w;
    w.connect(path);
    ServerNotification level = makeLoadLevel(7, 5, "Tileset2", {{{1, 1}, {2, 1}}, {{0, 4}}, {}, {{6, 0}}, {}});
    w.mServer.send(level);
    ServerNotification pick(ServerNotificationType::pickNick, nullptr);
    pick.mPacket << static_cast<int32_t>(ServerMode::singlePlayer);
    w.mServer.send(pick);
    ServerNotification accepted = makeClientAccepted();
    w.mServer.send(accepted);
    ServerNotification start(ServerNotificationType::startGameMode, nullptr);
    start.mPacket << int32_t(1) << static_cast<int32_t>(ServerMode::singlePlayer);
    w.mServer.send(start);
    for (int64_t turn = 0; turn < 3; ++turn)
    {
        ServerNotification t = makeTurnStarted(turn);
        w.mServer.send(t);
    }
    EXPECT_TRUE(w.mClient->waitForHandled(7));
    MapSnapshot live = MapSnapshot::of(*w.mMap);
    w.mClient->disconnect(true);
    return live;
}

//! Plays a replay back until the map stops changing for the number of messages given.
std::unique_ptr<ClientWorld> playBack(const std::string& path, std::size_t expectedMessages)
{
    std::unique_ptr<ClientWorld> w(new ClientWorld());
    EXPECT_TRUE(w->mClient->replay(path));
    w->mClient->waitForHandled(expectedMessages);
    return w;
}

TEST(ClientReplayTest, RecordedGamePlaysBackToTheSameMap)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "replay_test.bdr";
    const MapSnapshot live = recordGame(path);
    ASSERT_TRUE(TestSupport::fileExists(path));
    EXPECT_EQ(live.turn, 2);
    EXPECT_EQ(live.localNick, "Tester");

    std::unique_ptr<ClientWorld> w = playBack(path, 7);
    EXPECT_EQ(w->mClient->mHandled.size(), 7u);
    EXPECT_TRUE(MapSnapshot::of(*w->mMap) == live);
    EXPECT_EQ(w->mMap->getTileSetName(), "Tileset2");

    // Requests made during playback are dropped, nothing is written anywhere.
    w->mClient->queueClientNotification(ClientNotificationType::askSaveMap);
    w->mClient->sendClientNotifications();
    EXPECT_TRUE(w->mClient->getQueuedNotifications().empty());

    // Disconnecting a replay never touches its file.
    w->mClient->disconnect(false);
    EXPECT_TRUE(TestSupport::fileExists(path));
}

TEST(ClientReplayTest, PlaybackGoesOnThroughALobbyThatComesUpSoonerThanWhenRecorded)
{
    // The game clock stops while the client map is paused, as it is in the seat lobby: what
    // arrives there is recorded at the time the lobby came up. Played back, the lobby comes
    // up at another time; the replay must still get through it to the game.
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "replay_lobby.bdr";
    {
        ClientWorld w;
        w.connect(path);
        ServerNotification level = makeLoadLevel(7, 5, "Tileset2", {{{1, 1}, {2, 1}}, {{0, 4}}, {}, {{6, 0}}, {}});
        w.mServer.send(level);
        ServerNotification pick(ServerNotificationType::pickNick, nullptr);
        pick.mPacket << static_cast<int32_t>(ServerMode::singlePlayer);
        w.mServer.send(pick);
        ASSERT_TRUE(w.mClient->waitForHandled(2));
        sf::sleep(sf::milliseconds(300));
        w.mMap->setGamePaused(true); // the lobby, late
        ServerNotification accepted = makeClientAccepted();
        w.mServer.send(accepted);
        ServerNotification start(ServerNotificationType::startGameMode, nullptr);
        start.mPacket << int32_t(1) << static_cast<int32_t>(ServerMode::singlePlayer);
        w.mServer.send(start);
        ServerNotification turn = makeTurnStarted(0);
        w.mServer.send(turn);
        ASSERT_TRUE(w.mClient->waitForHandled(5));
        w.mClient->disconnect(true);
    }

    ClientWorld p;
    ASSERT_TRUE(p.mClient->replay(path));
    ASSERT_TRUE(p.mClient->waitForHandled(2));
    p.mMap->setGamePaused(true); // the lobby, at once
    EXPECT_TRUE(p.mClient->waitForHandled(5));
    EXPECT_EQ(p.mMap->getTurnNumber(), 0);

    // Once the game runs, the map's pause holds the playback, and resuming goes on.
    EXPECT_FALSE(p.mMap->getGamePaused());
    EXPECT_TRUE(p.mClient->isGameClockRunning());
    p.mMap->setGamePaused(true);
    EXPECT_FALSE(p.mClient->isGameClockRunning());
    p.mMap->setGamePaused(false);
    EXPECT_TRUE(p.mClient->isGameClockRunning());
}

TEST(ClientReplayTest, TruncatedOrCorruptReplayEndsCleanly)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "replay_full.bdr";
    recordGame(path);
    const std::string full = TestSupport::readFile(path);
    ASSERT_GT(full.size(), 40u);

    // Cut inside the last record: everything before it plays, the cut record does not.
    const std::string cutPath = dir.path() + "replay_cut.bdr";
    TestSupport::writeFile(cutPath, full.substr(0, full.size() - 3));
    std::unique_ptr<ClientWorld> cut = playBack(cutPath, 7);
    EXPECT_EQ(cut->mClient->mHandled.size(), 6u);
    EXPECT_EQ(cut->mMap->getTurnNumber(), 1);
    cut->mClient->processClientSocketMessages(0);
    EXPECT_EQ(cut->mClient->mHandled.size(), 6u);
    cut.reset();

    // A header announcing 2 GiB in a tiny file, and a record too short for a type.
    const char hugeRecord[] = {0, 0, 0, 0, static_cast<char>(0xff), static_cast<char>(0xff),
        static_cast<char>(0xff), 0x7f, 1, 2, 3};
    const char shortRecord[] = {0, 0, 0, 0, 2, 0, 0, 0, 1, 2};
    const std::string badFiles[] = {std::string(hugeRecord, sizeof(hugeRecord)),
        std::string(shortRecord, sizeof(shortRecord)), std::string("abc")};
    for (const std::string& content : badFiles)
    {
        const std::string badPath = dir.path() + "replay_bad.bdr";
        TestSupport::writeFile(badPath, content);
        std::unique_ptr<ClientWorld> bad = playBack(badPath, 1);
        EXPECT_TRUE(bad->mClient->mHandled.empty());
        EXPECT_EQ(bad->mMap->getMapSizeX(), 0);
    }

    // A missing file delivers nothing.
    std::unique_ptr<ClientWorld> missing = playBack(dir.path() + "nothing.bdr", 1);
    EXPECT_TRUE(missing->mClient->mHandled.empty());
}

TEST(ClientReplayTest, ReplayFileIsKeptOrRemovedOnDisconnect)
{
    TestSupport::TempDir dir;
    for (bool keep : {true, false})
    {
        const std::string path = dir.path() + (keep ? "kept.bdr" : "removed.bdr");
        ClientWorld w;
        w.connect(path);
        w.mClient->disconnect(keep);
        EXPECT_EQ(TestSupport::fileExists(path), keep);
    }

    // An unopenable replay path still connects; nothing is recorded.
    ClientWorld w;
    w.connect(dir.path() + "no/such/folder/replay.bdr");
    EXPECT_TRUE(w.mClient->isConnected());
    // A second connect or replay while connected is refused.
    EXPECT_FALSE(w.mClient->connect("127.0.0.1", w.mServer.port(), 100, ""));
    EXPECT_FALSE(w.mClient->replay(dir.path() + "kept.bdr"));
}

TEST(ClientReplayTest, FailedConnectionLeavesTheClientUnconnected)
{
    ClientWorld w;
    int32_t closedPort = 0;
    {
        FakeServer gone;
        closedPort = gone.port();
    }
    EXPECT_FALSE(w.mClient->connect("127.0.0.1", closedPort, 2000, ""));
    EXPECT_FALSE(w.mClient->isConnected());
    ASSERT_FALSE(w.mLog.critical().empty());
    EXPECT_EQ(w.mLog.critical().back().rfind("Could not connect to distant server status=", 0), 0u);
    EXPECT_FALSE(w.mClient->connect("127.0.0.1", 70000, 100, ""));
}

std::vector<std::string> noisyPayloads()
{
    Random::setSeed(7);
    std::vector<std::string> payloads;
    payloads.push_back(std::string());
    payloads.push_back(std::string("\x01\x02\x03", 3));
    payloads.push_back(std::string("\xff\xff\xff\xff\xff\xff\xff\xff", 8));
    payloads.push_back(std::string("\x00\x00\x00\x01\xff\xff\xff\xff\x00", 9));
    for (int i = 0; i < 4; ++i)
    {
        std::string noise;
        for (int k = 0; k < 64; ++k)
            noise.push_back(static_cast<char>(Random::uniformUInt(0, 255)));
        payloads.push_back(noise);
    }
    return payloads;
}

//! Every kind but loadLevel and newMap (they would take the level away; covered on their own).
void feedEveryKind(TestClient& client, int32_t mode, const std::vector<std::string>& payloads)
{
    client.mMode = mode;
    for (int32_t type = 1; type <= 54; ++type)
    {
        if (type == 5)
            continue;
        for (const std::string& payload : payloads)
        {
            BDPacket packet;
            packet.append(payload.data(), payload.size());
            client.handle(static_cast<ServerNotificationType>(type), packet);
        }
    }
}

// Every message kind, cut short or filled with noise, in each screen that changes what the
// handler reads, before and during a game: nothing crashes and no read leaves the packet.
TEST(ClientMalformedTest, ShortAndNoisyMessagesAreRefusedWithoutHarm)
{
  // clientAccepted sets the process-wide turn rate: put it back for the tests after this one.
  const double turnsPerSecond = BDApplication::turnsPerSecond;
  {
    ClientWorld w;
    // A game in progress, so that the handlers find a local player and seat.
    {
        ServerNotification level = makeLoadLevel(6, 6, "", {});
        BDPacket p = copyOf(level.mPacket);
        int32_t type = 0;
        p >> type;
        w.mClient->handle(ServerNotificationType::loadLevel, p);
        ServerNotification accepted = makeClientAccepted();
        p = copyOf(accepted.mPacket);
        p >> type;
        w.mClient->handle(ServerNotificationType::clientAccepted, p);
        ServerNotification start(ServerNotificationType::startGameMode, nullptr);
        start.mPacket << int32_t(1) << int32_t(1);
        p = copyOf(start.mPacket);
        p >> type;
        w.mClient->handle(ServerNotificationType::startGameMode, p);
    }
    ASSERT_NE(w.mMap->getLocalPlayer(), nullptr);

    const std::vector<std::string> payloads = noisyPayloads();
    for (int32_t mode : {-1, BDClient::MODE_CONFIGURE_SEATS, BDClient::MODE_GAME, BDClient::MODE_EDITOR})
        feedEveryKind(*w.mClient, mode, payloads);
    // newMap in a game would take the level away under its screen: out of the game's order,
    // nothing of the map goes (the client leaves the server, which this one never joined).
    BDPacket empty;
    w.mClient->handle(ServerNotificationType::newMap, empty);
    EXPECT_NE(w.mClient->getPlayer(), nullptr);
    EXPECT_EQ(w.mMap->getLocalPlayer(), w.mClient->getPlayer());
    EXPECT_EQ(w.mMap->getMapSizeX(), 6);
  }

    // A level whose size the map refuses stops the call; the client keeps no map.
    ClientWorld fresh;
    BDPacket huge;
    huge << BDClient::helloVersionText() << int32_t(100000) << int32_t(4);
    EXPECT_FALSE(fresh.mClient->handle(ServerNotificationType::loadLevel, huge));
    EXPECT_EQ(fresh.mMap->getMapSizeX(), 0);
    // A level cut after its seats still builds the map and answers.
    ServerNotification level = makeLoadLevel(5, 5, "", {});
    BDPacket cut;
    cut.append(level.mPacket.getData(), level.mPacket.getDataSize() - 10);
    int32_t type = 0;
    cut >> type;
    EXPECT_TRUE(fresh.mClient->handle(ServerNotificationType::loadLevel, cut));
    EXPECT_EQ(fresh.mMap->getMapSizeX(), 5);
    // The same noise before any game: no local player, no seat of its own.
    feedEveryKind(*fresh.mClient, BDClient::MODE_EDITOR, noisyPayloads());
    feedEveryKind(*fresh.mClient, -1, noisyPayloads());
    BDApplication::turnsPerSecond = turnsPerSecond;
}
}

namespace
{
// The framing is read by hand: a message that arrives in pieces is assembled over several
// calls, and an announced size beyond the bound breaks the connection without allocating.
TEST(ClientFramingTest, PartialMessagesWaitAndOversizedOnesAreRefused)
{
    ClientWorld w;
    w.connect();

    ServerNotification level = makeLoadLevel(4, 3, "", {});
    const std::string bytes = TestSupport::framed(level.mPacket);

    // The first half: nothing is handled and the client does not call it a disconnection.
    w.mServer.sendRaw(bytes.substr(0, bytes.size() / 2));
    w.mClient->processClientSocketMessages(50);
    EXPECT_TRUE(w.mClient->mHandled.empty());
    EXPECT_TRUE(w.mClient->mEventTexts.empty());
    w.mServer.sendRaw(bytes.substr(bytes.size() / 2));
    ASSERT_TRUE(w.mClient->waitForHandled(1));
    EXPECT_EQ(w.mMap->getMapSizeX(), 4);
    w.mServer.expect(ClientNotificationType::levelOK);

    // A size of 4 GiB - 1 is refused and the connection counts as lost.
    w.mServer.sendRaw(std::string("\xff\xff\xff\xff\x00\x00\x00\x01", 8));
    sf::Clock clock;
    while (w.mClient->mEventTexts.empty() && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
        w.mClient->processClientSocketMessages(50);
    EXPECT_EQ(w.mClient->mEventTexts, std::vector<std::string>({"The server closed the game."}));
    EXPECT_EQ(w.mClient->mHandled.size(), 1u);
}
}

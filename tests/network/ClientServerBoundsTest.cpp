// The client against a hostile server: a message that announces more than the game can hold
// ends the connection before anything is sized by it (a table of counts one past the bound,
// each beside the most that still fits), the player is told why and nothing after it is read;
// texts for the panes are no longer than the game's server relays; the lines about what a
// server sends pass the client's log gate (a burst, then its pace, and a count of what was held
// back); and the requests for a server that reads nothing wait in a bounded queue, never in a
// send, until the client leaves it.

#include "ClientTestSupport.h"
#include "GameData.h"

#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/MapLight.h"
#include "game/Player.h"
#include "game/SkillType.h"
#include "network/PeerLogGate.h"
#include "network/ServerMessageBounds.h"
#include "utils/Helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace clienttest;

namespace
{
//! The test level: 8 x 6 tiles, three seats (the rogue seat among them).
constexpr int32_t MAP_X = 8;
constexpr int32_t MAP_Y = 6;
constexpr uint32_t TILES = MAP_X * MAP_Y;
constexpr uint32_t SEATS = 3;

ServerNotification message(ServerNotificationType type)
{
    return ServerNotification(type, nullptr);
}

bool leftForOverflow(const ClientWorld& w)
{
    return w.mClient->isServerLost()
        && std::find(w.mClient->mEventTexts.begin(), w.mClient->mEventTexts.end(), BDClient::ServerOverflowText)
        != w.mClient->mEventTexts.end();
}

//! A message whose count is given: what follows it is left for the client to find missing.
struct CountCase
{
    const char* name;
    //! The client's screen when it comes (the lobby messages are read in the lobby only).
    int32_t mode;
    std::function<ServerNotification(uint32_t count)> make;
    //! The most that still fits.
    uint32_t most;
};

std::vector<CountCase> countCases()
{
    auto counted = [](ServerNotificationType type) {
        return [type](uint32_t count) {
            ServerNotification n = message(type);
            n.mPacket << count;
            return n;
        };
    };
    const int32_t lobby = BDClient::MODE_CONFIGURE_SEATS;
    const int32_t game = BDClient::MODE_GAME;
    return {
        {"addPlayers", lobby, counted(ServerNotificationType::addPlayers),
            static_cast<uint32_t>(ServerMessageBounds::maxLobbyPlayers(SEATS))},
        {"removePlayers", lobby, counted(ServerNotificationType::removePlayers),
            static_cast<uint32_t>(ServerMessageBounds::maxLobbyPlayers(SEATS))},
        {"clientAccepted", lobby,
            [](uint32_t count) {
                ServerNotification n = message(ServerNotificationType::clientAccepted);
                n.mPacket << 1.4 << static_cast<int32_t>(count);
                return n;
            },
            SEATS},
        {"skillTree", game, counted(ServerNotificationType::skillTree), static_cast<uint32_t>(NB_SKILL_TYPES)},
        {"skillsDone", game, counted(ServerNotificationType::skillsDone), static_cast<uint32_t>(NB_SKILL_TYPES)},
        {"markTiles", game,
            [](uint32_t count) {
                ServerNotification n = message(ServerNotificationType::markTiles);
                n.mPacket << true << count;
                return n;
            },
            TILES},
        {"refreshTiles", game,
            [](uint32_t count) {
                ServerNotification n = message(ServerNotificationType::refreshTiles);
                n.mPacket << count << uint32_t(1);
                return n;
            },
            TILES},
        {"refreshVisibleTiles", game,
            [](uint32_t count) {
                ServerNotification n = message(ServerNotificationType::refreshVisibleTiles);
                n.mPacket << uint32_t(1) << count;
                return n;
            },
            TILES},
        {"restoreEverVisitedTiles", game, counted(ServerNotificationType::restoreEverVisitedTiles), TILES},
        {"refreshSeatVisDebug", game,
            [](uint32_t count) {
                ServerNotification n = message(ServerNotificationType::refreshSeatVisDebug);
                n.mPacket << int32_t(1) << true << count;
                return n;
            },
            TILES},
        // A walk crosses each tile once at most.
        {"animatedObjectSetWalkPath", game,
            [](uint32_t count) {
                ServerNotification n = message(ServerNotificationType::animatedObjectSetWalkPath);
                n.mPacket << false << std::string("Walker") << std::string("Walk") << std::string("Idle") << false
                          << false << count;
                return n;
            },
            TILES},
    };
}

//! A level of the test's size whose seat count, count of a tile kind, or count of classes or
//! weapons is given (the classes and weapons themselves are not sent).
ServerNotification levelWith(int32_t seats, int32_t goldTiles, int32_t classes = 0, int32_t weapons = 0)
{
    ServerNotification n = message(ServerNotificationType::loadLevel);
    n.mPacket << BDClient::helloVersionText() << MAP_X << MAP_Y << std::string("Twin test") << std::string("")
              << std::string("") << std::string("") << std::string("");
    n.mPacket << seats;
    if (seats == static_cast<int32_t>(SEATS))
        for (int32_t id = 0; id < seats; ++id)
            writeSeat(n.mPacket, id, id, 1, 1);
    n.mPacket << classes;
    if (classes != 0)
        return n;
    n.mPacket << weapons;
    if (weapons != 0)
        return n;
    n.mPacket << goldTiles << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(0);
    return n;
}

//! A client and its server, one at a time (each holds the process's log).
struct Session
{
    ClientWorld w;

    //! Connected, with the test level read.
    void connectWithLevel()
    {
        w.connect();
        ServerNotification level = makeLoadLevel(MAP_X, MAP_Y, "", {});
        w.mServer.send(level);
        ASSERT_TRUE(w.mClient->waitForHandled(1));
        w.mServer.expect(ClientNotificationType::levelOK);
        ASSERT_FALSE(w.mClient->isServerLost());
    }

    //! Connected with the test level, and, for the game's screen, in the game on seat 1 (what is
    //! for the game's player comes after its start).
    void connectOnScreen(int32_t mode)
    {
        ASSERT_NO_FATAL_FAILURE(connectWithLevel());
        w.mClient->mMode = mode;
        if (mode != BDClient::MODE_GAME)
            return;
        ServerNotification accepted = makeClientAccepted();
        w.mServer.send(accepted);
        ServerNotification start = makeStartGameMode(ServerMode::multiPlayer);
        w.mServer.send(start);
        ASSERT_TRUE(w.mClient->waitForHandled(3));
        ASSERT_NE(w.mMap->getLocalPlayer(), nullptr);
    }

    //! Sends the message and a chat line after it; handles both, or until the server is left.
    void sendWithChatAfter(ServerNotification& n)
    {
        const std::size_t handled = w.mClient->mHandled.size();
        w.mServer.send(n);
        ServerNotification chat = message(ServerNotificationType::chat);
        chat.mPacket << std::string("Ann") << std::string("after it") << int32_t(1);
        w.mServer.send(chat);
        sf::Clock clock;
        while (w.mClient->mHandled.size() < handled + 2 && !w.mClient->isServerLost()
            && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
            w.mClient->processClientSocketMessages(50);
    }
};

class ClientServerBoundsTest : public ::testing::Test, public Session
{
};
}

TEST(ClientServerBounds, ACountBeyondWhatTheGameHoldsEndsTheConnection)
{
    for (const CountCase& c : countCases())
    {
        SCOPED_TRACE(c.name);
        // Each on a connection of its own (the players are accepted once a connection).
        for (const bool beyond : {false, true})
        {
            SCOPED_TRACE(beyond ? "one more than fits" : "the most that fits");
            Session session;
            ASSERT_NO_FATAL_FAILURE(session.connectOnScreen(c.mode));
            ClientWorld& w = session.w;
            const std::size_t chatLines = w.mClient->mChatLines.size();
            ServerNotification n = c.make(beyond ? c.most + 1 : c.most);
            session.sendWithChatAfter(n);
            if (!beyond)
            {
                // The most that fits is read (the packet holds none of the items: the reading stops).
                EXPECT_FALSE(w.mClient->isServerLost());
                EXPECT_EQ(w.mClient->mChatLines.size(), chatLines + 1);
                continue;
            }
            // One more ends the connection: the chat line after it is never read.
            EXPECT_TRUE(leftForOverflow(w));
            EXPECT_EQ(w.mClient->mChatLines.size(), chatLines);
            bool logged = false;
            for (const auto& line : w.mLog.lines())
                logged = logged || line.message.find("The server sent more than the game can hold") != std::string::npos;
            EXPECT_TRUE(logged);
        }
    }
}

// The level itself: more seats than a level has, more tiles of a kind than the map, more
// classes or weapons than a game defines, and a second level on the same connection.
TEST(ClientServerBounds, ALevelBeyondWhatTheGameHoldsEndsTheConnection)
{
    struct Case
    {
        const char* name;
        int32_t seats;
        int32_t goldTiles;
        int32_t classes;
        int32_t weapons;
        bool firstFits;
    };
    constexpr int32_t most = static_cast<int32_t>(ServerMessageBounds::MAX_DEFINITIONS);
    const Case cases[] = {
        {"65 seats", 65, 0, 0, 0, false},
        {"49 gold tiles on 48", static_cast<int32_t>(SEATS), static_cast<int32_t>(TILES) + 1, 0, 0, false},
        {"48 gold tiles on 48", static_cast<int32_t>(SEATS), static_cast<int32_t>(TILES), 0, 0, true},
        {"one class more than a game defines", static_cast<int32_t>(SEATS), 0, most + 1, 0, false},
        {"one weapon more than a game defines", static_cast<int32_t>(SEATS), 0, 0, most + 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session fresh;
        fresh.w.connect();
        ServerNotification first = levelWith(c.seats, c.goldTiles, c.classes, c.weapons);
        fresh.sendWithChatAfter(first);
        EXPECT_EQ(fresh.w.mClient->isServerLost(), !c.firstFits);
        EXPECT_EQ(leftForOverflow(fresh.w), !c.firstFits);
        EXPECT_EQ(fresh.w.mClient->mChatLines.size(), c.firstFits ? 1u : 0u);
        if (!c.firstFits)
            continue;
        // One level a connection: a second is out of the game's order.
        ServerNotification second = makeLoadLevel(MAP_X, MAP_Y, "", {});
        fresh.sendWithChatAfter(second);
        EXPECT_TRUE(fresh.w.mClient->isServerLost());
        EXPECT_EQ(fresh.w.mClient->mEventTexts.back(), BDClient::outOfOrderText(false, BDClient::SecondLevelText));
        EXPECT_EQ(fresh.w.mClient->mChatLines.size(), 1u);
    }
}

// A chat line, its sender's name and a line of the server's own are no longer than the
// server lets through: what a pane holds is bounded line by line.
TEST_F(ClientServerBoundsTest, TextsForThePanesAreCutToWhatTheServerRelays)
{
    connectWithLevel();
    const std::string nick(100, 'N');
    std::string line;
    while (line.size() < 3000)
        line += "\xC3\xA9long "; // a two-byte character counts once
    ServerNotification chat = message(ServerNotificationType::chat);
    chat.mPacket << nick << line << int32_t(1);
    ServerNotification event = message(ServerNotificationType::chatServer);
    event.mPacket << line << int32_t(0);
    w.mServer.send(chat);
    w.mServer.send(event);
    ASSERT_TRUE(w.mClient->waitForHandled(3));

    ASSERT_EQ(w.mClient->mChatLines.size(), 1u);
    const std::string& shown = w.mClient->mChatLines[0];
    EXPECT_NE(shown.find(std::string(ServerMessageBounds::NICKNAME_CHARACTERS, 'N') + "["), std::string::npos) << shown;
    EXPECT_NE(shown.find(ServerMessageBounds::cut(line, ServerMessageBounds::CHAT_LINE_CHARACTERS) + "\n"), std::string::npos);
    EXPECT_EQ(Helper::countUtf8Characters(ServerMessageBounds::cut(line, ServerMessageBounds::CHAT_LINE_CHARACTERS)),
        ServerMessageBounds::CHAT_LINE_CHARACTERS);
    ASSERT_FALSE(w.mClient->mEventTexts.empty());
    EXPECT_EQ(w.mClient->mEventTexts.back(), ServerMessageBounds::cut(line, ServerMessageBounds::EVENT_LINE_CHARACTERS));

    // Cut by characters, never inside one.
    EXPECT_EQ(ServerMessageBounds::cut("\xC3\xA9\xC3\xA9x", 1), "\xC3\xA9");
    EXPECT_EQ(ServerMessageBounds::cut("ab", 5), "ab");
    EXPECT_EQ(ServerMessageBounds::cut("\xFF\xFFz", 2), "\xFF\xFF");
}

// Thousands of messages that the client can only log: the lines about them pass the gate's
// burst, the rest is held back and counted in one line when the connection ends.
TEST_F(ClientServerBoundsTest, TheLinesAboutWhatAServerSendsPassTheGate)
{
    connectWithLevel();
    const std::size_t before = w.mLog.lines().size();
    for (int i = 0; i < 5000; ++i)
    {
        BDPacket unknown;
        unknown << int32_t(9999);
        w.mServer.send(unknown);
    }
    ASSERT_TRUE(w.mClient->waitForHandled(1 + 5000));
    std::size_t unknownLines = 0;
    std::size_t bytes = 0;
    for (std::size_t i = before; i < w.mLog.lines().size(); ++i)
    {
        const auto& line = w.mLog.lines()[i];
        if (line.message.find("Unknown server command:9999") == std::string::npos)
            continue;
        ++unknownLines;
        bytes += line.message.size();
    }
    EXPECT_GT(unknownLines, 0u);
    EXPECT_LT(unknownLines, 5000u);
    EXPECT_LE(static_cast<double>(bytes), PeerLogGate::ADDRESS_BURST_BYTES + 2.0 * PeerLogGate::ADDRESS_BYTES_PER_SECOND);
    const uint64_t held = w.mClient->getServerLogGate().getHeldLines();
    EXPECT_GE(held, 5000u - unknownLines);

    // The count of what was held back, once the connection ends.
    w.mClient->disconnect(false);
    std::string summary;
    for (const auto& line : w.mLog.lines())
        if (line.message.find("held back") != std::string::npos)
            summary = line.message;
    EXPECT_NE(summary.find(": " + std::to_string(held) + " ("), std::string::npos) << summary;
    EXPECT_EQ(w.mClient->getServerLogGate().getHeldLines(), 0u);
}

// A server that reads nothing: the requests wait in the client's queue, no send waits for
// the server, and past the queue's bound the client leaves it and says why.
TEST_F(ClientServerBoundsTest, AServerThatReadsNothingIsLeftWithoutASendThatWaits)
{
    connectWithLevel();
    const std::string big(64 * 1024, 'x');
    for (int round = 0; round < 400 && !w.mClient->isServerLost(); ++round)
    {
        ClientNotification* chat = new ClientNotification(ClientNotificationType::chat);
        chat->mPacket << big;
        w.mClient->queueClientNotification(chat);
        w.mClient->sendClientNotifications();
    }
    EXPECT_TRUE(w.mClient->isServerLost());
    ASSERT_FALSE(w.mClient->mEventTexts.empty());
    EXPECT_EQ(w.mClient->mEventTexts.back(), BDClient::ServerDeafText);
    EXPECT_LE(w.mClient->getQueuedBytes(), BDClient::SEND_QUEUE_BYTES + big.size() + 16);
}

// Messages of a type the game does not know are logged (through the gate) and dropped, and
// the replay keeps none of them: a server that sends nothing else never fills the disk with
// the recording. What the game knows is recorded and plays back.
TEST(ClientServerBounds, TheReplayKeepsNoMessageOfAnUnknownType)
{
    TestSupport::TempDir folder;
    const std::string replayPath = folder.path() + "hostile.bdr";
    {
        Session session;
        ClientWorld& w = session.w;
        ASSERT_NO_FATAL_FAILURE(w.connect(replayPath));
        ServerNotification level = makeLoadLevel(MAP_X, MAP_Y, "", {});
        w.mServer.send(level);
        for (int i = 0; i < 2000; ++i)
        {
            BDPacket unknown;
            unknown << int32_t(9999) << int32_t(i);
            w.mServer.send(unknown);
        }
        BDPacket typeless;
        w.mServer.send(typeless);
        ServerNotification chat = message(ServerNotificationType::chat);
        chat.mPacket << std::string("Ann") << std::string("kept") << int32_t(1);
        w.mServer.send(chat);
        ASSERT_TRUE(w.mClient->waitForHandled(1 + 2000 + 1));
        ASSERT_EQ(w.mClient->mChatLines.size(), 1u);
        w.mClient->disconnect(true);
    }
    // The level and the chat line: far less than the 2,000 messages of 16 bytes each.
    EXPECT_LT(TestSupport::readFile(replayPath).size(), 4096u);

    Session playback;
    ASSERT_TRUE(playback.w.mClient->replay(replayPath));
    ASSERT_TRUE(playback.w.mClient->waitForHandled(2));
    EXPECT_EQ(playback.w.mClient->mHandled,
        (std::vector<ServerNotificationType>{ServerNotificationType::loadLevel, ServerNotificationType::chat}));
}

// A server that floods with messages the game knows: the recording takes its burst and its
// pace, then ends there (one line says so); the replay plays up to that point.
TEST(ClientServerBounds, TheReplayEndsWhereAServerSendsMoreThanItKeeps)
{
    TestSupport::TempDir folder;
    const std::string replayPath = folder.path() + "flood.bdr";
    {
        Session session;
        ClientWorld& w = session.w;
        w.mClient->setReplayAllowance(1024.0, 4096.0);
        ASSERT_NO_FATAL_FAILURE(w.connect(replayPath));
        ServerNotification level = makeLoadLevel(MAP_X, MAP_Y, "", {});
        w.mServer.send(level);
        for (int i = 0; i < 2000; ++i)
        {
            ServerNotification chat = message(ServerNotificationType::chat);
            chat.mPacket << std::string("Ann") << ("line " + std::to_string(i)) << int32_t(1);
            w.mServer.send(chat);
        }
        ASSERT_TRUE(w.mClient->waitForHandled(1 + 2000));
        EXPECT_EQ(w.mClient->mChatLines.size(), 2000u);
        std::size_t stops = 0;
        for (const auto& line : w.mLog.lines())
            stops += line.message.find("The replay stops here") != std::string::npos ? 1 : 0;
        EXPECT_EQ(stops, 1u);
        w.mClient->disconnect(true);
    }
    const std::size_t size = TestSupport::readFile(replayPath).size();
    EXPECT_GT(size, 1024u);
    EXPECT_LE(size, 4096u + 2048u);

    Session playback;
    ASSERT_TRUE(playback.w.mClient->replay(replayPath));
    sf::Clock clock;
    while (!playback.w.mClient->hasReplayEnded() && clock.getElapsedTime().asMilliseconds() < WAIT_LIMIT_MS)
        playback.w.mClient->processClientSocketMessages(50);
    EXPECT_TRUE(playback.w.mClient->hasReplayEnded());
    ASSERT_FALSE(playback.w.mClient->mChatLines.empty());
    EXPECT_LT(playback.w.mClient->mChatLines.size(), 2000u);
    EXPECT_NE(playback.w.mClient->mChatLines.back().find("line " + std::to_string(playback.w.mClient->mChatLines.size() - 1)),
        std::string::npos);
}

// ---- Entities -------------------------------------------------------------------------------

namespace
{
//! Entities as a server writes them into addEntity (made on a map of the server's side).
struct ServerSide
{
    GameMap mMap{true, GameMapType::gameMap};

    static ServerNotification added(const GameEntity& entity)
    {
        ServerNotification n = message(ServerNotificationType::addEntity);
        n.mPacket << static_cast<uint32_t>(EntityNotificationReason::gameMap);
        entity.exportHeadersToPacket(n.mPacket);
        entity.exportToPacket(n.mPacket, nullptr);
        return n;
    }

    //! A room's object of that name on tile (0, 0), with effects that run for ever and a walk
    //! of that many steps.
    ServerNotification object(const std::string& name, uint32_t effects = 0, uint32_t steps = 0)
    {
        BuildingObject object(&mMap);
        object.setName(name);
        for (uint32_t i = 0; i < effects; ++i)
            object.addParticleEffect("Glow", -1);
        if (steps > 0)
            object.setWalkPath("Walk", "Idle", false, false, std::vector<Ogre::Vector2>(steps, Ogre::Vector2(1.0f, 1.0f)),
                false);
        return added(object);
    }

    ServerNotification creature(const std::string& name)
    {
        Creature creature(&mMap);
        creature.setName(name);
        return added(creature);
    }
};

//! An entitiesRefresh naming building objects, each with one effect of that name.
ServerNotification refreshOf(const std::vector<std::string>& names, const std::string& effect)
{
    ServerNotification n = message(ServerNotificationType::entitiesRefresh);
    n.mPacket << static_cast<uint32_t>(names.size());
    for (const std::string& name : names)
        n.mPacket << static_cast<int32_t>(GameEntityType::buildingObject) << name << uint32_t(1) << effect
                  << std::string("Glow") << int32_t(-1);
    return n;
}

//! A client in a game on a level of the given size, and a server's side to write entities.
struct EntitySession : Session
{
    ServerSide mServerSide;

    //! Connected with a level of that size, in the game.
    void connectWithLevelOf(int32_t sizeX, int32_t sizeY)
    {
        w.connect();
        ServerNotification level = makeLoadLevel(sizeX, sizeY, "", {});
        w.mServer.send(level);
        ASSERT_TRUE(w.mClient->waitForHandled(1));
        w.mServer.expect(ClientNotificationType::levelOK);
        w.mClient->mMode = BDClient::MODE_GAME;
        ASSERT_FALSE(w.mClient->isServerLost());
    }

    //! Hands the message to the client as it came (the client may leave the server on it).
    void handle(ServerNotification& n)
    {
        BDPacket packet = copyOf(n.mPacket);
        int32_t type = 0;
        packet >> type;
        w.mClient->handle(static_cast<ServerNotificationType>(type), packet);
    }

    uint64_t tiles() const { return static_cast<uint64_t>(w.mMap->getMapSizeX()) * w.mMap->getMapSizeY(); }
    uint64_t mostEntities() const
    {
        return ServerMessageBounds::maxEntities(tiles(), SEATS, ServerMessageBounds::fightersPerSeat());
    }
    uint64_t mostCreatures() const
    {
        return ServerMessageBounds::maxCreatures(tiles(), SEATS, ServerMessageBounds::fightersPerSeat());
    }
    bool logged(const std::string& text) const { return w.mLog.has(text); }
};

class ClientEntityBoundsTest : public ::testing::Test, public EntitySession
{
};
}

// A server that adds entities without end: the client's map takes what a game of the level can
// hold (its creatures; every entity together), and at one more the client leaves the server and
// tells the player why; what the map holds stays at the bound.
TEST(ClientEntityBounds, EntitiesBeyondWhatTheMapHoldsEndTheConnection)
{
    const struct
    {
        const char* name;
        bool creatures;
    } cases[] = {{"creatures", true}, {"objects", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EntitySession s;
        ASSERT_NO_FATAL_FAILURE(s.connectWithLevelOf(MAP_X, MAP_Y));
        const uint64_t most = c.creatures ? s.mostCreatures() : s.mostEntities();
        ASSERT_LT(most, 5000u) << "a small level takes a small number";
        for (uint64_t i = 0; i < most; ++i)
        {
            const std::string name = std::string(c.name) + std::to_string(i);
            ServerNotification add = c.creatures ? s.mServerSide.creature(name) : s.mServerSide.object(name);
            s.handle(add);
        }
        ASSERT_FALSE(s.w.mClient->isServerLost());
        EXPECT_EQ(c.creatures ? s.w.mMap->getCreatures().size() : s.w.mMap->numEntities(), most);

        ServerNotification beyond = c.creatures ? s.mServerSide.creature("one more") : s.mServerSide.object("one more");
        s.handle(beyond);
        EXPECT_TRUE(leftForOverflow(s.w));
        EXPECT_TRUE(s.logged("The server sent more than the game can hold"));
        EXPECT_EQ(s.w.mMap->numEntities(), most);
        EXPECT_EQ(s.w.mMap->getRenderedMovableEntity("one more"), nullptr);
        EXPECT_EQ(s.w.mMap->getCreature("one more"), nullptr);
    }
}

// What one entity may hold: a name no longer than an entity's, a walk that crosses each tile
// once at most. At the bound it is taken, past it the client leaves; an entity named as one on
// the map already is refused (its scene objects would be made twice), the connection kept.
TEST(ClientEntityBounds, AnEntityHoldsNoMoreThanAnEntityCan)
{
    struct Case
    {
        const char* name;
        std::function<ServerNotification(ServerSide&, uint32_t)> make;
        uint32_t most;
    };
    const Case cases[] = {
        {"bytes of the name",
            [](ServerSide& server, uint32_t n) { return server.object(std::string(n, 'N')); },
            static_cast<uint32_t>(ServerMessageBounds::ENTITY_NAME_BYTES)},
        {"steps of the walk", [](ServerSide& server, uint32_t n) { return server.object("Walker", 0, n); }, TILES},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EntitySession s;
        ASSERT_NO_FATAL_FAILURE(s.connectWithLevelOf(MAP_X, MAP_Y));
        ServerNotification fits = c.make(s.mServerSide, c.most);
        s.handle(fits);
        EXPECT_FALSE(s.w.mClient->isServerLost());
        EXPECT_EQ(s.w.mMap->numEntities(), 1u);

        // Its twin is refused, the server kept.
        s.handle(fits);
        EXPECT_FALSE(s.w.mClient->isServerLost());
        EXPECT_EQ(s.w.mMap->numEntities(), 1u);
        EXPECT_TRUE(s.logged("is on the map already"));

        ServerNotification beyond = c.make(s.mServerSide, c.most + 1);
        s.handle(beyond);
        EXPECT_TRUE(leftForOverflow(s.w));
        EXPECT_EQ(s.w.mMap->numEntities(), 1u);
    }
}

// An entity shows a bounded number of particle effects whatever a server sends, when it is
// added and when it is refreshed: the rest are read (what follows them is read right) and not
// shown, with a line in the log.
TEST_F(ClientEntityBoundsTest, AnEntityShowsABoundedNumberOfEffects)
{
    ASSERT_NO_FATAL_FAILURE(connectWithLevelOf(MAP_X, MAP_Y));
    const std::size_t most = ServerMessageBounds::ENTITY_EFFECTS;
    ServerNotification add = mServerSide.object("Brazier", static_cast<uint32_t>(most) + 40);
    handle(add);
    const GameEntity* brazier = w.mMap->getRenderedMovableEntity("Brazier");
    ASSERT_NE(brazier, nullptr);
    EXPECT_EQ(brazier->getEntityParticleEffects().size(), most);
    EXPECT_TRUE(logged("left out"));

    // A refresh of 200 new effects, then an entity after it: that one is refreshed.
    ServerNotification other = mServerSide.object("Lamp");
    handle(other);
    ServerNotification refresh = message(ServerNotificationType::entitiesRefresh);
    refresh.mPacket << uint32_t(2) << static_cast<int32_t>(GameEntityType::buildingObject) << std::string("Brazier")
                    << uint32_t(200);
    for (int i = 0; i < 200; ++i)
        refresh.mPacket << ("New" + std::to_string(i)) << std::string("Glow") << int32_t(-1);
    refresh.mPacket << static_cast<int32_t>(GameEntityType::buildingObject) << std::string("Lamp") << uint32_t(1)
                    << std::string("Flame") << std::string("Glow") << int32_t(5);
    handle(refresh);
    EXPECT_EQ(brazier->getEntityParticleEffects().size(), most);
    const GameEntity* lamp = w.mMap->getRenderedMovableEntity("Lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->getEntityParticleEffects().size(), 1u);
    EXPECT_EQ(lamp->getEntityParticleEffects()[0]->mName, "Flame");
    EXPECT_FALSE(w.mClient->isServerLost());
}

// A refresh names its entities one by one: each is found by a comparison of names or two, however
// many entities the map holds (on a map of ten the index may look through them all), so a refresh
// of megabytes costs what as many entities cost on a map of ten. A refresh that names the entity
// added last again and again (the one a walk through the list would reach last) costs the same.
TEST(ClientEntityBounds, ARefreshCostsTheSamePerEntityWhateverTheMapHolds)
{
    struct Case
    {
        const char* name;
        uint32_t entities;
        uint32_t named;
        bool lastOnly;
        //! Names compared per entity of the refresh, at most.
        double most;
    };
    const Case cases[] = {
        {"ten entities, each named", 10, 10, false, 10.0},
        {"twenty thousand entities, each named", 20000, 20000, false, 2.0},
        {"twenty thousand entities, the last named 200,000 times", 20000, 200000, true, 2.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EntitySession s;
        ASSERT_NO_FATAL_FAILURE(s.connectWithLevelOf(128, 128));
        ASSERT_GE(s.mostEntities(), c.entities);
        for (uint32_t i = 0; i < c.entities; ++i)
        {
            ServerNotification add = s.mServerSide.object("Obj" + std::to_string(i));
            s.handle(add);
        }
        ASSERT_EQ(s.w.mMap->numEntities(), c.entities);
        const std::string last = "Obj" + std::to_string(c.entities - 1);
        std::vector<std::string> names;
        for (uint32_t i = 0; i < c.named; ++i)
            names.push_back(c.lastOnly ? last : "Obj" + std::to_string(i));
        ServerNotification refresh = refreshOf(names, "Shine");

        const uint64_t before = s.w.mMap->getNumNamesCompared();
        s.handle(refresh);
        const double perEntity = static_cast<double>(s.w.mMap->getNumNamesCompared() - before) / c.named;
        EXPECT_LE(perEntity, c.most);
        EXPECT_GE(perEntity, 0.5);
        const GameEntity* refreshed = s.w.mMap->getRenderedMovableEntity(last);
        ASSERT_NE(refreshed, nullptr);
        ASSERT_EQ(refreshed->getEntityParticleEffects().size(), 1u);
        EXPECT_EQ(refreshed->getEntityParticleEffects()[0]->mName, "Shine");
        EXPECT_FALSE(s.w.mClient->isServerLost());
        std::printf("%s: %.2f names compared per entity of the refresh\n", c.name, perEntity);
    }
}

// The classes a game defines are bounded: a server that sends one class more than that, one by
// one, is left.
TEST_F(ClientEntityBoundsTest, AServerThatDefinesClassesWithoutEndIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(connectWithLevelOf(MAP_X, MAP_Y));
    while (w.mMap->numCreatureDefinitions() < ServerMessageBounds::MAX_DEFINITIONS)
        w.mMap->addCreatureDefinition(new CreatureDefinition());
    ServerNotification addClass = message(ServerNotificationType::addClass);
    CreatureDefinition definition;
    CreatureDefinition::exportToPacket(addClass.mPacket, definition);
    handle(addClass);
    EXPECT_TRUE(leftForOverflow(w));
    EXPECT_EQ(w.mMap->numCreatureDefinitions(), ServerMessageBounds::MAX_DEFINITIONS);
}

// The keeper's hand holds an entity once, however often a server says it was picked up, and
// lets go of an entity that leaves the map: nothing the hand holds outlives it.
TEST_F(ClientEntityBoundsTest, TheHandHoldsAnEntityOnceAndNeverOneThatLeft)
{
    w.connect();
    // The program's own server, which opens the editor, where a light can be taken in hand.
    w.mClient->markOwnServer();
    ServerNotification level = makeLoadLevel(MAP_X, MAP_Y, "", {});
    w.mServer.send(level);
    ServerNotification accepted = makeClientAccepted();
    w.mServer.send(accepted);
    ServerNotification start = makeStartGameMode(ServerMode::editor);
    w.mServer.send(start);
    ASSERT_TRUE(w.mClient->waitForHandled(3));
    Player* player = w.mMap->getLocalPlayer();
    ASSERT_NE(player, nullptr);

    MapLight light(&mServerSide.mMap, 1.0f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, 10.0f, 1.0f, 0.0f, 0.0f);
    light.setName("Light_1");
    ServerNotification add = ServerSide::added(light);
    handle(add);
    ASSERT_NE(w.mMap->getMapLightByName("Light_1"), nullptr);

    ServerNotification pickedUp = message(ServerNotificationType::entityPickedUp);
    pickedUp.mPacket << int32_t(1) << static_cast<int32_t>(GameEntityType::mapLight) << std::string("Light_1");
    ServerNotification teleported = message(ServerNotificationType::entityTeleported);
    teleported.mPacket << std::string("Light_1") << Ogre::Vector3(2.0f, 3.0f, 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        handle(pickedUp);
        handle(teleported);
    }
    EXPECT_EQ(player->numObjectsInHand(), 1u);

    ServerNotification removed = message(ServerNotificationType::removeEntity);
    removed.mPacket << static_cast<int32_t>(GameEntityType::mapLight) << std::string("Light_1") << uint32_t(1);
    handle(removed);
    EXPECT_EQ(w.mMap->getMapLightByName("Light_1"), nullptr);
    EXPECT_EQ(player->numObjectsInHand(), 0u);
    w.mMap->processDeletionQueue();
    EXPECT_FALSE(w.mClient->isServerLost());
}

// The bounds leave room for every game the levels are played for: the shipped levels at their
// start hold a small share of them, and so does the biggest game played (2,000 creatures on a
// 256 x 256 level) and the same crowd for its tiles on the largest map.
TEST(ClientEntityBounds, EveryShippedLevelAndTheBiggestGameFitWithRoomToSpare)
{
    networktest::LogCapture log;
    TestSupport::GameData data;
    const uint64_t fighters = ServerMessageBounds::fightersPerSeat();
    EXPECT_EQ(fighters, data.mConfig.getMaxCreaturesPerSeatAbsolute());

    const std::vector<std::string> levels = TestSupport::shippedLevels();
    ASSERT_GE(levels.size(), 2u);
    for (const std::string& level : levels)
    {
        SCOPED_TRACE(level);
        GameMap map(true, GameMapType::gameMap);
        ASSERT_TRUE(map.loadLevel(level));
        map.createAllEntities();
        const uint64_t tiles = static_cast<uint64_t>(map.getMapSizeX()) * map.getMapSizeY();
        const uint64_t seats = map.getSeats().size();
        EXPECT_LE(4 * map.getCreatures().size(), ServerMessageBounds::maxCreatures(tiles, seats, fighters));
        EXPECT_LE(4 * map.numEntities(), ServerMessageBounds::maxEntities(tiles, seats, fighters));
        // The biggest game played: 2,000 creatures more on the largest shipped level.
        if (tiles >= 256u * 256u)
        {
            EXPECT_LE(2 * (2000 + map.getCreatures().size()), ServerMessageBounds::maxCreatures(tiles, seats, fighters));
        }
        map.clearAll();
    }
    // The same crowd for its tiles on the largest map a level may have (two seats and the rogue).
    const uint64_t largest = static_cast<uint64_t>(GameMap::MAX_MAP_SIZE) * GameMap::MAX_MAP_SIZE;
    EXPECT_LE(2 * 2000 * (largest / (256u * 256u)), ServerMessageBounds::maxCreatures(largest, 3, fighters));
}

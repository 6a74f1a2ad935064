// The client against a hostile server: a message that announces more than the game can hold
// ends the connection before anything is sized by it (a table of counts one past the bound,
// each beside the most that still fits), the player is told why and nothing after it is read;
// texts for the panes are no longer than the game's server relays; the lines about what a
// server sends pass the client's log gate (a burst, then its pace, and a count of what was held
// back); and the requests for a server that reads nothing wait in a bounded queue, never in a
// send, until the client leaves it.

#include "ClientTestSupport.h"
#include "TestSupport.h"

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
    };
}

//! A level of the test's size whose seat count, or whose count of a tile kind, is given.
ServerNotification levelWith(int32_t seats, int32_t goldTiles)
{
    ServerNotification n = message(ServerNotificationType::loadLevel);
    n.mPacket << BDClient::helloVersionText() << MAP_X << MAP_Y << std::string("Twin test") << std::string("")
              << std::string("") << std::string("") << std::string("");
    n.mPacket << seats;
    if (seats == static_cast<int32_t>(SEATS))
        for (int32_t id = 0; id < seats; ++id)
            writeSeat(n.mPacket, id, id, 1, 1);
    n.mPacket << int32_t(0) << int32_t(0) << goldTiles << int32_t(0) << int32_t(0) << int32_t(0) << int32_t(0);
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
        Session session;
        ASSERT_NO_FATAL_FAILURE(session.connectWithLevel());
        ClientWorld& w = session.w;
        w.mClient->mMode = c.mode;

        // The most that fits is read (the packet holds none of the items: the reading stops).
        ServerNotification fits = c.make(c.most);
        session.sendWithChatAfter(fits);
        EXPECT_FALSE(w.mClient->isServerLost());
        EXPECT_EQ(w.mClient->mChatLines.size(), 1u);

        // One more ends the connection: the chat line after it is never read.
        ServerNotification beyond = c.make(c.most + 1);
        session.sendWithChatAfter(beyond);
        EXPECT_TRUE(leftForOverflow(w));
        EXPECT_EQ(w.mClient->mChatLines.size(), 1u);
        bool logged = false;
        for (const auto& line : w.mLog.lines())
            logged = logged || line.message.find("The server sent more than the game can hold") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}

// The level itself: more seats than a level has, more tiles of a kind than the map, and a
// second level on the same connection.
TEST(ClientServerBounds, ALevelBeyondWhatTheGameHoldsEndsTheConnection)
{
    struct Case
    {
        const char* name;
        int32_t seats;
        int32_t goldTiles;
        bool firstFits;
    };
    const Case cases[] = {
        {"65 seats", 65, 0, false},
        {"49 gold tiles on 48", static_cast<int32_t>(SEATS), static_cast<int32_t>(TILES) + 1, false},
        {"48 gold tiles on 48", static_cast<int32_t>(SEATS), static_cast<int32_t>(TILES), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session fresh;
        fresh.w.connect();
        ServerNotification first = levelWith(c.seats, c.goldTiles);
        fresh.sendWithChatAfter(first);
        EXPECT_EQ(fresh.w.mClient->isServerLost(), !c.firstFits);
        EXPECT_EQ(leftForOverflow(fresh.w), !c.firstFits);
        EXPECT_EQ(fresh.w.mClient->mChatLines.size(), c.firstFits ? 1u : 0u);
        if (!c.firstFits)
            continue;
        // One level a connection.
        ServerNotification second = makeLoadLevel(MAP_X, MAP_Y, "", {});
        fresh.sendWithChatAfter(second);
        EXPECT_TRUE(leftForOverflow(fresh.w));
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

/*
 * Checks how the server queues notifications, sends them and stops. Queued notifications wait
 * until processServerNotifications sends them in order, while sendNotificationNow goes past the
 * queue. Most tests replace the last step, sendPacketToPlayer, with a recorder, so no sockets are
 * needed; two use the server's own step to see what it does with a player it cannot reach. The
 * server must be set connected before anything is queued, or the message is dropped. Log lines are
 * compared as well, and for that a LogCapture has to exist before the calls that log.
 */
#include "game/Player.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using networktest::LogCapture;

namespace
{
//! A server that listens without sockets and records what it sends.
class RecordingServer : public BDServer
{
public:
    // Only the target and the type are kept, so a test can look at them after the packet is gone.
    struct Sent
    {
        Player* player;
        ServerNotificationType type;
    };

    using BDServer::setConnected;

    std::vector<Sent> sent;

protected:
    bool sendPacketToPlayer(Player* player, const BDPacket& packet) override
    {
        // Extraction moves the read position and the packet is const, so a copy is read. The type
        // is the first value in the packet.
        BDPacket copy(packet);
        ServerNotificationType type = ServerNotificationType::loadLevel;
        copy >> type;
        sent.push_back({player, type});
        return true;
    }
};

ServerNotification* makeNotification(ServerNotificationType type, Player* player = nullptr)
{
    // The tests pass this pointer to the queue and do not delete it afterwards.
    return new ServerNotification(type, player);
}
}

TEST(BDServerQueue, QueuingWhileStoppedDropsTheMessage)
{
    RecordingServer server;
    server.queueServerNotification(makeNotification(ServerNotificationType::addEntity));
    // A null notification is accepted while stopped and leaves the queue empty too.
    server.queueServerNotification(nullptr);
    EXPECT_TRUE(server.getQueuedNotifications().empty());
    server.processServerNotifications();
    EXPECT_TRUE(server.sent.empty());
}

TEST(BDServerQueue, SendsTheWholeQueueInOrderAfterTheTurn)
{
    LogCapture log;
    RecordingServer server;
    server.setConnected(true);
    server.queueServerNotification(makeNotification(ServerNotificationType::addEntity));
    ServerNotification* turn = makeNotification(ServerNotificationType::turnStarted);
    // The turn number follows the type already in the packet. Being an int64, -1 survives and
    // shows up in the log as newturn=-1.
    turn->mPacket << int64_t(-1);
    server.queueServerNotification(turn);
    server.queueServerNotification(makeNotification(ServerNotificationType::removeEntity));

    ASSERT_EQ(server.getQueuedNotifications().size(), 3u);
    // Queuing alone sends nothing.
    EXPECT_TRUE(server.sent.empty());

    server.processServerNotifications();
    ASSERT_EQ(server.sent.size(), 3u);
    EXPECT_EQ(server.sent[0].type, ServerNotificationType::addEntity);
    EXPECT_EQ(server.sent[1].type, ServerNotificationType::turnStarted);
    EXPECT_EQ(server.sent[2].type, ServerNotificationType::removeEntity);
    EXPECT_TRUE(server.getQueuedNotifications().empty());

    std::vector<std::string> messages;
    for (const LogCapture::Line& line : log.lines())
        messages.push_back(line.message);
    // The turn's own line comes straight after its processing line and before the next message's,
    // so each message is dealt with completely before the next is taken.
    EXPECT_EQ(messages, (std::vector<std::string>{"processServerNotifications type=addEntity",
                                                  "processServerNotifications type=turnStarted",
                                                  "Server sends newturn=-1",
                                                  "processServerNotifications type=removeEntity"}));
}

TEST(BDServerQueue, ExitStopsTheServerAndDiscardsWhatFollows)
{
    RecordingServer server;
    server.setConnected(true);
    server.queueServerNotification(makeNotification(ServerNotificationType::chat));
    // The exit stands between two messages: chat before it still goes out, addEntity behind it is
    // thrown away, and the exit itself is not sent. That leaves one packet of three messages.
    server.queueServerNotification(makeNotification(ServerNotificationType::exit));
    server.queueServerNotification(makeNotification(ServerNotificationType::addEntity));

    server.processServerNotifications();
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].type, ServerNotificationType::chat);
    EXPECT_FALSE(server.isConnected());
    EXPECT_TRUE(server.getQueuedNotifications().empty());
}

TEST(BDServerQueue, ExitNotificationReplacesTheQueue)
{
    RecordingServer server;
    server.setConnected(true);
    server.queueServerNotification(makeNotification(ServerNotificationType::chat));
    server.queueServerNotification(makeNotification(ServerNotificationType::addEntity));
    // Unlike an exit queued in the ordinary way, this drops the chat and addEntity already
    // waiting, so they are not sent first.
    server.queueExitNotification();

    std::vector<const ServerNotification*> queued = server.getQueuedNotifications();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]->mType, ServerNotificationType::exit);
    EXPECT_EQ(queued[0]->mTargetPlayer, nullptr);

    server.processServerNotifications();
    EXPECT_TRUE(server.sent.empty()); // the marker is never sent
    EXPECT_FALSE(server.isConnected());
}

TEST(BDServerQueue, SendNowBypassesTheQueueAndLeavesTheMessageToTheCaller)
{
    RecordingServer server;
    server.setConnected(true);
    server.queueServerNotification(makeNotification(ServerNotificationType::addEntity));
    // This one lives on the test's stack, so the server must not delete it.
    ServerNotification now(ServerNotificationType::entityPickedUp, nullptr);
    server.sendNotificationNow(now);
    ASSERT_EQ(server.sent.size(), 1u);
    EXPECT_EQ(server.sent[0].type, ServerNotificationType::entityPickedUp);
    // The addEntity queued earlier is still waiting: sending now neither flushes nor reorders the
    // queue.
    EXPECT_EQ(server.getQueuedNotifications().size(), 1u);
}

TEST(BDServerQueue, HandMessagesForAComputerAndSlapsForAHumanAreLoggedButSent)
{
    LogCapture log;
    RecordingServer server;
    server.setConnected(true);
    Player computer(nullptr, 1);
    computer.setNickname("Keeper AI");
    computer.setIsHuman(false);
    Player human(nullptr, 3);
    human.setNickname("Alice");
    human.setIsHuman(true);

    // A pick-up addressed to a computer player and a slap addressed to a human are each reported,
    // while the drop for the human is ordinary. Hence three packets but two critical lines, in
    // queue order.
    server.queueServerNotification(makeNotification(ServerNotificationType::entityPickedUp, &computer));
    server.queueServerNotification(makeNotification(ServerNotificationType::entityDropped, &human));
    server.queueServerNotification(makeNotification(ServerNotificationType::entitySlapped, &human));
    server.processServerNotifications();

    EXPECT_EQ(server.sent.size(), 3u);
    EXPECT_EQ(log.critical(), (std::vector<std::string>{"nick=Keeper AI", "nick=Alice"}));
}

TEST(BDServerQueue, MessageToAPlayerWithoutSocketIsLoggedAndNotSent)
{
    LogCapture log;
    BDServer server; // no client sockets at all
    Player computer(nullptr, 1);
    computer.setNickname("Keeper AI");
    ServerNotification notif(ServerNotificationType::setEntityOpacity, &computer);
    // The plain BDServer runs its own sendPacketToPlayer, which finds no socket for this player,
    // returns false and names both player and message type in the log.
    EXPECT_FALSE(server.sendNotificationNow(notif));
    EXPECT_EQ(log.critical(), (std::vector<std::string>{"player=Keeper AI, ServerNotificationType=setEntityOpacity"}));
}

TEST(BDServerQueue, MessageToAPlayerWhoLeftTheGameIsDroppedSilently)
{
    // The using declaration makes the inherited list reachable, so the test can mark a player as
    // gone without a real connection.
    struct LeftServer : BDServer
    {
        using BDServer::mDisconnectedPlayers;
    };
    LogCapture log;
    LeftServer server;
    Player gone(nullptr, 4);
    gone.setNickname("Bob");
    server.mDisconnectedPlayers.push_back(&gone);
    ServerNotification notif(ServerNotificationType::chatServer, &gone);
    EXPECT_FALSE(server.sendNotificationNow(notif));
    // The result is false as for a player without a socket, but here no line of any level may
    // appear.
    EXPECT_TRUE(log.lines().empty());
}

TEST(BDServerQueue, ServerModeTravelsAsInt32AndAFailedReadGivesNone)
{
    BDPacket packet;
    packet << ServerMode::editor;
    ServerMode mode = ServerMode::none;
    ASSERT_TRUE(packet >> mode);
    EXPECT_EQ(mode, ServerMode::editor);

    LogCapture log;
    // The packet's one value is used up, so the next read fails. Starting from multiPlayer makes
    // the change to none visible; a plain integer would have kept its old value.
    mode = ServerMode::multiPlayer;
    packet >> mode;
    EXPECT_EQ(mode, ServerMode::none);
    EXPECT_EQ(log.critical(), (std::vector<std::string>{"is >> tmp"}));
}

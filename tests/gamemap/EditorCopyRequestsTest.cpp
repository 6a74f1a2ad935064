// The editor's paste as the client asks for it: one tile change per cell that lies on both
// the copy and the level (column by column), with the copy's type, fullness and claiming
// seat; then the rooms and the traps of the copy.

#include "GameMapWorld.h"

#include "network/BDClient.h"
#include "network/ClientNotification.h"

#include <gtest/gtest.h>

namespace
{
struct Change
{
    int32_t type = 0;
    int32_t x = 0, y = 0, tileType = 0;
    double fullness = 0.0;
    int32_t seatId = 0;
};

std::vector<Change> queuedRequests(const BDClient& client)
{
    std::vector<Change> out;
    for (const ClientNotification* notification : client.getQueuedNotifications())
    {
        BDPacket packet;
        packet.append(notification->mPacket.getData(), notification->mPacket.getDataSize());
        Change change;
        packet >> change.type;
        if (change.type == static_cast<int32_t>(ClientNotificationType::editorAskChangeTile))
        {
            packet >> change.x >> change.y >> change.tileType >> change.fullness >> change.seatId;
            EXPECT_TRUE(static_cast<bool>(packet));
        }
        EXPECT_TRUE(packet.getPacket().endOfPacket());
        out.push_back(change);
    }
    return out;
}
} // namespace

TEST(EditorCopyRequests, PasteSendsTheCellsOnTheLevelThenRoomsAndTraps)
{
    GameMapWorld world({".....", ".....", "....."});
    BDClient client;

    // The copy: 3 x 2 tiles; it overhangs the level's right edge when pasted at (3, 1).
    TestGameMap copy;
    ASSERT_TRUE(copy.createNewMap(3, 2));
    GameMapWorld::paint(copy.getTile(0, 0), 'G');
    GameMapWorld::paint(copy.getTile(0, 1), '^');
    GameMapWorld::paint(copy.getTile(1, 0), '.');
    copy.getTile(1, 0)->claimTile(world.seat(1));
    GameMapWorld::paint(copy.getTile(1, 1), '#');

    EXPECT_TRUE(world.map().sendEditorAskCopyTiles(copy, 0, 0, 3, 2, 3, 1));
    EXPECT_TRUE(world.map().sendEditorAskCopyRoom(copy, 0, 0, 3, 2, 3, 1));
    EXPECT_TRUE(world.map().sendEditorAskCopyTrap(copy, 0, 0, 3, 2, 3, 1));

    const std::vector<Change> sent = queuedRequests(client);
    ASSERT_EQ(6u, sent.size());
    const int32_t change = static_cast<int32_t>(ClientNotificationType::editorAskChangeTile);
    struct Expected
    {
        int32_t x, y;
        TileType type;
        double fullness;
        int32_t seatId;
    };
    const Expected expected[] = {
        {3, 1, TileType::gold, 100.0, -1},
        {3, 2, TileType::lava, 0.0, -1},
        {4, 1, TileType::dirt, 0.0, 1},
        {4, 2, TileType::rock, 100.0, -1},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(change, sent[i].type);
        EXPECT_EQ(expected[i].x, sent[i].x);
        EXPECT_EQ(expected[i].y, sent[i].y);
        EXPECT_EQ(static_cast<int32_t>(expected[i].type), sent[i].tileType);
        EXPECT_EQ(expected[i].fullness, sent[i].fullness);
        EXPECT_EQ(expected[i].seatId, sent[i].seatId);
    }
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::editorAskCopyRoom), sent[4].type);
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::editorAskCopyTrap), sent[5].type);

    // A copy that lies wholly on the level misses no cell.
    EXPECT_FALSE(world.map().sendEditorAskCopyTiles(copy, 0, 0, 3, 2, 0, 0));
    EXPECT_EQ(12u, client.getQueuedNotifications().size());
}

#include "GameWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using GameTest::World;

namespace
{
using Coords = std::vector<std::pair<int32_t, int32_t>>;

struct VisibleTiles
{
    uint32_t mMapType = 99;
    Coords mSeen;
    Coords mLost;
};

Coords readCoords(BDPacket& packet)
{
    uint32_t count = 0;
    packet >> count;
    Coords out;
    for (uint32_t i = 0; i < count && packet; ++i)
    {
        int32_t x = 0, y = 0;
        packet >> x >> y;
        out.emplace_back(x, y);
    }
    return out;
}

//! The refreshVisibleTiles messages queued for a player, in order.
std::vector<VisibleTiles> visibleTiles(const World& world, const Player* player)
{
    std::vector<VisibleTiles> out;
    for (const ServerNotification* notification : world.mServer.queued(ServerNotificationType::refreshVisibleTiles))
    {
        if (notification->mTargetPlayer != player)
            continue;
        BDPacket packet = GameTest::bodyOf(*notification);
        VisibleTiles tiles;
        packet >> tiles.mMapType;
        tiles.mSeen = readCoords(packet);
        tiles.mLost = readCoords(packet);
        EXPECT_TRUE(packet);
        out.push_back(tiles);
    }
    return out;
}

//! The coordinates listed by the refreshTiles messages queued for a player (the count, the
//! map kind, then per tile its coordinates and its update, whose size the test knows not:
//! only the first tile of each message is read).
std::vector<std::pair<uint32_t, std::pair<int32_t, int32_t>>> firstChangedTiles(const World& world, const Player* player)
{
    std::vector<std::pair<uint32_t, std::pair<int32_t, int32_t>>> out;
    for (const ServerNotification* notification : world.mServer.queued(ServerNotificationType::refreshTiles))
    {
        if (notification->mTargetPlayer != player)
            continue;
        BDPacket packet = GameTest::bodyOf(*notification);
        uint32_t count = 0, mapType = 0;
        int32_t x = -1, y = -1;
        packet >> count >> mapType >> x >> y;
        out.push_back({ count, { x, y } });
    }
    return out;
}

void newVisionTurn(World& world)
{
    for (Seat* seat : world.mMap.getSeats())
        seat->clearTilesWithVision();
    for (int32_t x = 0; x < world.mMap.getMapSizeX(); ++x)
    {
        for (int32_t y = 0; y < world.mMap.getMapSizeY(); ++y)
            world.tile(x, y)->clearVision();
    }
}

std::vector<uint8_t> recordBytes(int32_t seatId, TileVisual visual)
{
    TileSeatRecord record;
    record.mSeatId = seatId;
    record.mTileVisual = static_cast<uint32_t>(visual);
    BDPacket packet;
    record.exportToPacket(packet);
    const uint8_t* data = static_cast<const uint8_t*>(packet.getData());
    return std::vector<uint8_t>(data, data + packet.getDataSize());
}

std::vector<uint8_t> seatView(Seat* seat, Tile* tile, bool restoring)
{
    BDPacket packet;
    seat->exportTileToPacket(packet, tile, restoring);
    const uint8_t* data = static_cast<const uint8_t*>(packet.getData());
    return std::vector<uint8_t>(data, data + packet.getDataSize());
}
}

TEST(SeatVisionTest, TwoSeatsOverTwoTurnsListWhatCameIntoAndWentOutOfSight)
{
    World world(6, 6, { { 1, 1 }, { 2, 2 }, { 3, 1 } });
    for (Seat* seat : world.mMap.getSeats())
        seat->initTileKnowledge(&world.mMap, 6, 6);

    // Turn 1: seat 1 sees (1,1), which its ally seat 3 shares; seat 2 sees (4,4).
    newVisionTurn(world);
    world.tile(1, 1)->notifyVision(world.seat(1), GameMapType::gameMap);
    world.tile(4, 4)->notifyVision(world.seat(2), GameMapType::gameMap);
    for (Seat* seat : world.mMap.getSeats())
        seat->sendVisibleTiles();

    std::vector<VisibleTiles> seat1 = visibleTiles(world, world.player(1));
    ASSERT_EQ(seat1.size(), 2u); // the game map, then the draggable container, even when empty
    EXPECT_EQ(seat1[0].mMapType, 1u);
    EXPECT_EQ(seat1[0].mSeen, (Coords{ { 1, 1 } }));
    EXPECT_TRUE(seat1[0].mLost.empty());
    EXPECT_EQ(seat1[1].mMapType, 0u);
    EXPECT_TRUE(seat1[1].mSeen.empty() && seat1[1].mLost.empty());
    EXPECT_EQ(visibleTiles(world, world.player(3))[0].mSeen, (Coords{ { 1, 1 } }));
    EXPECT_EQ(visibleTiles(world, world.player(2))[0].mSeen, (Coords{ { 4, 4 } }));
    EXPECT_TRUE(world.seat(1)->hasVisionOnTile(world.tile(1, 1)));
    EXPECT_FALSE(world.seat(2)->hasVisionOnTile(world.tile(1, 1)));

    // Every tile starts changed for every seat: only the tiles a seat sees go out.
    for (Seat* seat : world.mMap.getSeats())
        seat->sendChangedTiles();
    using Changed = std::vector<std::pair<uint32_t, std::pair<int32_t, int32_t>>>;
    EXPECT_EQ(firstChangedTiles(world, world.player(1)), (Changed{ { 1, { 1, 1 } } }));
    EXPECT_EQ(firstChangedTiles(world, world.player(2)), (Changed{ { 1, { 4, 4 } } }));
    EXPECT_FALSE(world.tile(1, 1)->hasChangedForSeat(world.seat(1)));
    EXPECT_TRUE(world.tile(4, 4)->hasChangedForSeat(world.seat(1)));

    // Turn 2: seat 1 moves its sight to (1,2); seat 2 sees nothing.
    world.clearQueue();
    newVisionTurn(world);
    world.tile(1, 2)->notifyVision(world.seat(1), GameMapType::gameMap);
    for (Seat* seat : world.mMap.getSeats())
        seat->sendVisibleTiles();
    seat1 = visibleTiles(world, world.player(1));
    EXPECT_EQ(seat1[0].mSeen, (Coords{ { 1, 2 } }));
    EXPECT_EQ(seat1[0].mLost, (Coords{ { 1, 1 } }));
    std::vector<VisibleTiles> seat2 = visibleTiles(world, world.player(2));
    EXPECT_TRUE(seat2[0].mSeen.empty());
    EXPECT_EQ(seat2[0].mLost, (Coords{ { 4, 4 } }));

    world.tile(1, 1)->markChangedForAllSeats();
    for (Seat* seat : world.mMap.getSeats())
        seat->sendChangedTiles();
    EXPECT_EQ(firstChangedTiles(world, world.player(1)), (Changed{ { 1, { 1, 2 } } }));
    EXPECT_TRUE(firstChangedTiles(world, world.player(2)).empty());
    // Out of sight, (1,1) keeps its flag for seat 1 until seen again.
    EXPECT_TRUE(world.tile(1, 1)->hasChangedForSeat(world.seat(1)));
}

TEST(SeatVisionTest, FogOfWarDecidesWhatClaimedGroundShows)
{
    World world(5, 5, { { 1, 1 }, { 2, 2 } });
    for (Seat* seat : world.mMap.getSeats())
        seat->initTileKnowledge(&world.mMap, 5, 5);
    world.tile(2, 2)->setFullness(0.0);
    world.tile(2, 2)->claimTile(world.seat(1));
    world.mMap.setAllNeighbors();

    auto computeAll = [&world] {
        newVisionTurn(world);
        for (int32_t x = 0; x < 5; ++x)
        {
            for (int32_t y = 0; y < 5; ++y)
                world.tile(x, y)->computeVision();
        }
        for (Seat* seat : world.mMap.getSeats())
            seat->sendVisibleTiles();
    };

    computeAll();
    std::vector<VisibleTiles> seat1 = visibleTiles(world, world.player(1));
    std::set<std::pair<int32_t, int32_t>> seen(seat1[0].mSeen.begin(), seat1[0].mSeen.end());
    EXPECT_EQ(seen, (std::set<std::pair<int32_t, int32_t>>{ { 2, 2 }, { 1, 2 }, { 2, 1 }, { 2, 3 }, { 3, 2 } }));
    EXPECT_TRUE(visibleTiles(world, world.player(2))[0].mSeen.empty());

    world.clearQueue();
    world.mMap.toggleFogOfWar();
    computeAll();
    EXPECT_EQ(visibleTiles(world, world.player(1))[0].mSeen.size(), 20u);
    EXPECT_EQ(visibleTiles(world, world.player(2))[0].mSeen.size(), 25u);
}

TEST(SeatVisionTest, TileRecordShowsTheOwnerOnlyWhereTheVisualDoes)
{
    World world(5, 5, { { 1, 1 }, { 2, 2 } });
    Seat* seat = world.seat(1);

    Tile* claimed = world.tile(1, 1);
    claimed->setFullness(0.0);
    claimed->claimTile(world.seat(2));
    Tile* rock = world.tile(2, 2);
    rock->setType(TileType::rock);
    rock->computeTileVisual();
    Tile* water = world.tile(3, 3);
    water->setType(TileType::water);
    water->setFullness(0.0);
    water->computeTileVisual();
    for (Tile* tile : { claimed, rock, water })
        seat->updateTileStateForSeat(tile, false);

    EXPECT_EQ(seatView(seat, claimed, false), recordBytes(2, TileVisual::claimedGround));
    EXPECT_EQ(seatView(seat, claimed, true), recordBytes(-1, TileVisual::claimedGround));
    EXPECT_EQ(seatView(seat, rock, false), recordBytes(-1, TileVisual::rockFull));
    EXPECT_EQ(seatView(seat, water, false), recordBytes(-1, TileVisual::waterGround));
    // A tile the seat has never been told about reads as an empty record.
    EXPECT_EQ(seatView(seat, world.tile(4, 4), false), recordBytes(-1, TileVisual::nullTileVisual));

    // The knowledge stays what the player was last shown until it is updated again.
    claimed->claimTile(seat);
    EXPECT_EQ(seatView(seat, claimed, false), recordBytes(2, TileVisual::claimedGround));
    seat->notifyTileVisionChanged(claimed);
    EXPECT_EQ(seatView(seat, claimed, false), recordBytes(-1, TileVisual::dirtGround));

    // A seat without a human player has no view to give.
    ConfigTest::ScopedLog log;
    world.player(2)->setIsHuman(false);
    EXPECT_TRUE(seatView(world.seat(2), claimed, false).empty());
    EXPECT_TRUE(log.contains(LogLevel::critical, "SeatId=2"));
}

TEST(SeatVisionTest, VisionQuestionAndDiggabilityByKnowledge)
{
    World world(5, 5, { { 1, 1 }, { 2, 2 }, { 3, 1 } });
    Seat* seat = world.seat(1);
    seat->initTileKnowledge(&world.mMap, 5, 5);
    world.tile(0, 0)->setType(TileType::gold);
    world.tile(0, 1)->setType(TileType::rock);
    seat->initTileKnowledge(&world.mMap, 5, 5);
    EXPECT_EQ(seat->getTileState(world.tile(0, 0))->mTileVisual, TileVisual::goldFull);
    EXPECT_EQ(seat->getTileState(world.tile(0, 1))->mTileVisual, TileVisual::rockFull);
    EXPECT_EQ(seat->getTileState(world.tile(3, 3))->mTileVisual, TileVisual::dirtFull);

    EXPECT_TRUE(seat->isTileDiggableForClient(world.tile(0, 0)));
    EXPECT_TRUE(seat->isTileDiggableForClient(world.tile(3, 3)));
    EXPECT_FALSE(seat->isTileDiggableForClient(world.tile(0, 1)));

    // Claimed walls: diggable when an ally owns them.
    for (int32_t owner : { 3, 2 })
    {
        Tile* wall = world.tile(owner, 4);
        wall->claimTile(world.seat(owner));
        seat->updateTileStateForSeat(wall, false);
        ASSERT_EQ(seat->getTileState(wall)->mTileVisual, TileVisual::claimedFull);
        EXPECT_EQ(seat->isTileDiggableForClient(wall), owner == 3) << owner;
    }

    // A computer seat sees everything and may mark nothing from knowledge.
    world.player(2)->setIsHuman(false);
    EXPECT_TRUE(world.seat(2)->hasVisionOnTile(world.tile(4, 4)));
    EXPECT_FALSE(world.seat(2)->isTileDiggableForClient(world.tile(3, 3)));
    // A human seat on a tile it holds no knowledge of is not kept in the dark.
    EXPECT_TRUE(world.seat(3)->hasVisionOnTile(world.tile(4, 4)));
    EXPECT_FALSE(seat->hasVisionOnTile(world.tile(4, 4)));

    // Tiles of the editor's draggable copy are known apart and answer by their own flag.
    Seat* ally = world.seat(3);
    ally->notifyVisionOnTile(world.tile(4, 3), GameMapType::draggableTileContainer);
    EXPECT_EQ(ally->getTileState(world.tile(4, 3)), nullptr);
    ASSERT_NE(ally->getDraggableTileState(world.tile(4, 3)), nullptr);
    EXPECT_TRUE(ally->hasVisionOnTile(world.tile(4, 3)));
    world.clearQueue();
    ally->sendVisibleTiles();
    std::vector<VisibleTiles> lists = visibleTiles(world, world.player(3));
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1].mMapType, 0u);
    EXPECT_EQ(lists[1].mSeen, (Coords{ { 4, 3 } }));
    ally->clearTilesWithVision();
    EXPECT_FALSE(ally->hasVisionOnTile(world.tile(4, 3)));
    ally->clearDraggableTilesStates();
    EXPECT_TRUE(ally->hasVisionOnTile(world.tile(4, 3)));

}

TEST(SeatVisionTest, OnAClientOnlyTheLocalSeatSeesAndShowsItsMarkers)
{
    GameTest::TestServer server;
    GameMap client(false, GameMapType::gameMap);
    client.createNewMap(3, 3);
    Seat* local = new Seat(&client);
    local->mId = 1;
    Seat* other = new Seat(&client);
    other->mId = 2;
    ASSERT_TRUE(client.addSeat(local));
    ASSERT_TRUE(client.addSeat(other));
    Player* player = new Player(&client, 1);
    client.addPlayer(player);
    local->setPlayer(player);
    client.setLocalPlayer(player);

    Tile* tile = client.getTile(1, 1);
    EXPECT_FALSE(local->hasVisionOnTile(tile));
    tile->setLocalPlayerHasVision(true);
    EXPECT_TRUE(local->hasVisionOnTile(tile));
    EXPECT_FALSE(other->hasVisionOnTile(tile));

    // Vision markers live on the client only; the server's toggle leaves a client seat alone.
    EXPECT_FALSE(local->toggleVisualDebug());
    local->displayVisualDebugTiles({ tile, client.getTile(0, 0) });
    EXPECT_TRUE(local->isVisualDebugActive());
    local->stopVisualDebugTiles();
    EXPECT_FALSE(local->isVisualDebugActive());

    // A client seat takes research lists as they come and sends nothing.
    EXPECT_TRUE(local->setSkillsDone(GameTest::skills({ 11 })));
    EXPECT_TRUE(local->getSkillTreeChanged());
    EXPECT_TRUE(server.getQueuedNotifications().empty());
}

TEST(SeatVisionTest, SavedKnowledgeIsRestoredAtGameStart)
{
    GameTest::buildSkillTree();
    World world(5, 5, { { 1, 1 }, { 2, 2 } });
    Seat* seat = world.seat(1);
    seat->initTileKnowledge(&world.mMap, 5, 5);
    std::string lists;
    for (int32_t value = 1; value <= 26; ++value)
    {
        if (value == 2 || value == 4 || value == 6)
            continue;
        std::string name = tileVisualToString(static_cast<TileVisual>(value));
        lists += "[" + name + "]\n";
        if (value == 10)
            lists += "2\t3\t2\n7\t7\t2\n";
        lists += "[/" + name + "]\n";
    }
    // goldFull is no saved list: a seat keeps what the game start gives it.
    std::istringstream block("seatId 1 teamId 1 player Human faction Keeper startingX 0 startingY 0 colorId 1 "
                             "gold 0 goldMined 0 mana 1000 [SkillDone] [/SkillDone] [SkillNotAllowed] "
                             "[/SkillNotAllowed] [SkillPending] [/SkillPending]\n"
        + lists + "[markedTiles]\n1\t1\n[/markedTiles]\n[/Seat]\n");
    Seat loaded(&world.mMap);
    ASSERT_TRUE(loaded.importFromStream(block));
    ASSERT_EQ(loaded.getLoadedTilesStates().size(), 3u);

    // The same block read into the playing seat 1, which then starts.
    ConfigTest::ScopedLog log;
    std::istringstream again(block.str());
    seat->mAvailableTeamIds.clear();
    ASSERT_TRUE(seat->importFromStream(again));
    world.clearQueue();
    seat->initSeat();

    EXPECT_TRUE(log.contains(LogLevel::critical, "tile=nullptr")); // (7,7) lies outside the map
    const TileStateNotified* restored = seat->getTileState(world.tile(2, 3));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->mTileVisual, TileVisual::claimedFull);
    EXPECT_EQ(restored->mSeatIdOwner, 2);

    std::vector<const ServerNotification*> refresh = world.mServer.queued(ServerNotificationType::refreshTiles);
    ASSERT_EQ(refresh.size(), 1u);
    BDPacket packet = GameTest::bodyOf(*refresh[0]);
    uint32_t count = 0, mapType = 0;
    int32_t x = 0, y = 0;
    packet >> count >> mapType >> x >> y;
    EXPECT_EQ((std::vector<int64_t>{ count, mapType, x, y }), (std::vector<int64_t>{ 1, 1, 2, 3 }));
    // The message ends with the seat's view of the tile: claimed by seat 2.
    std::vector<uint8_t> all(static_cast<const uint8_t*>(refresh[0]->mPacket.getData()),
        static_cast<const uint8_t*>(refresh[0]->mPacket.getData()) + refresh[0]->mPacket.getDataSize());
    std::vector<uint8_t> record = recordBytes(2, TileVisual::claimedFull);
    ASSERT_GE(all.size(), record.size());
    EXPECT_EQ(std::vector<uint8_t>(all.end() - record.size(), all.end()), record);

    // The saved digging mark comes back on the knowledge and the tile, told to the player.
    EXPECT_TRUE(seat->getTileState(world.tile(1, 1))->mMarkedForDigging);
    EXPECT_TRUE(world.tile(1, 1)->getMarkedForDigging(world.player(1)));
    EXPECT_EQ(world.count(ServerNotificationType::markTiles, world.player(1)), 1u);
    EXPECT_EQ(seat->getTileState(world.tile(0, 0))->mTileVisual, TileVisual::dirtFull);
}

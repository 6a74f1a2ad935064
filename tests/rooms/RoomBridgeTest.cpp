/*
 * Exercises bridge rooms from the player's drag to the finished bridge on a small map with a
 * river. The client-side check turns a drag into a list of tiles, a price text and a request
 * packet, and the server-side reader goes through such a packet again and decides which tiles it
 * keeps. Other tests place bridges directly to follow their claim counter through claiming, tile
 * loss, merging, saving and loading. The last one follows the flood fill colours, which tell
 * whether two tiles are joined for a kind of walker. The tests share the fixture's map, seats and
 * recorded log, so they clear the log before the step whose messages they compare.
 */
#include "RoomTestSupport.h"

#include "rooms/RoomBridge.h"
#include "rooms/RoomBridgeStone.h"
#include "rooms/RoomBridgeWooden.h"

#include <sstream>

using namespace roomtest;

namespace
{
//! Row 2 from x = 0: claimed ground (0..2), water (3, 4), lava (5), water (6), claimed ground
//! (7..9). Stone bridges cost 10 per tile, wooden ones 5 (the fixture's configuration).
//! Seat 1's player has seen every tile as it is.
class RoomBridgeTest : public RoomMapTest
{
protected:
    // The seat's tile knowledge must exist before it can be updated, so it is created first and
    // then filled for the whole map. The river comes afterwards and refreshes its own four tiles.
    // The log is cleared last, leaving only what the test itself causes.
    void SetUp() override
    {
        RoomMapTest::SetUp();
        seat(1)->initTileKnowledge(&mMap, SIZE, SIZE);
        for (Tile* t : rect(0, 0, SIZE - 1, SIZE - 1))
            seat(1)->updateTileStateForSeat(t, false);
        liquid(3, 2, TileType::water);
        liquid(4, 2, TileType::water);
        liquid(5, 2, TileType::lava);
        liquid(6, 2, TileType::water);
        // The client-side checks take no player argument, so the map's local player stands for the
        // one who drags and pays.
        mMap.setLocalPlayer(player(1));
        mLog.clear();
    }

    //! Water or lava on (x, y), seen as such by seat 1's player unless said otherwise.
    void liquid(int32_t x, int32_t y, TileType type, bool seen = true)
    {
        // The order matters: the visual is computed from the new type, and only then is the seat's
        // record refreshed. With seen false the record keeps what the seat knew before, so the map
        // and the player's view of it differ on purpose.
        Tile* t = tile(x, y);
        t->unclaimTile();
        t->setType(type);
        t->computeTileVisual();
        if (seen)
            seat(1)->updateTileStateForSeat(t, false);
    }

    // Runs the client-side check for a drag between two tiles. The editor seat id is filled in
    // either way, but only the editor's request carries it.
    ActionCheckResult check(RoomType type, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY,
                        InputCommandState command, bool editor = false)
    {
        ActionCheckInput input;
        input.mDragStartX = fromX;
        input.mDragStartY = fromY;
        input.mMouseX = toX;
        input.mMouseY = toY;
        input.mCommand = command;
        input.mEditorSeatId = 1;
        ActionCheckResult selection;
        if (editor)
            RoomManager::checkBuildRoomEditor(&mMap, type, input, selection);
        else
            RoomManager::checkBuildRoom(&mMap, type, input, selection);
        return selection;
    }

    // Places a bridge without going through a build request, so neither the placing rules nor the
    // price apply.
    RoomBridgeStone* stoneBridge(const std::vector<Tile*>& tiles, Seat* owner)
    {
        RoomBridgeStone* bridge = new RoomBridgeStone(&mMap);
        bridge->setupRoom("StoneBridge_" + std::to_string(++mCount), owner, tiles);
        bridge->addToGameMap();
        return bridge;
    }

    // Numbers the bridge names. Each test gets a fresh fixture, so names start at StoneBridge_1
    // every time, and the expected log texts and level lines rely on that.
    int32_t mCount = 0;
};
}

TEST_F(RoomBridgeTest, TheDraggedLineKeepsTheUsableRunThatTouchesClaimedGround)
{
    const auto dragging = InputCommandState::building;
    // Stone crosses water and lava; wood stops at the lava.
    EXPECT_EQ(rect(3, 2, 6, 2), check(RoomType::bridgeStone, 0, 2, 9, 2, dragging).mTiles);
    // (6, 2) is water beside claimed ground too, but it lies beyond the lava. Only one unbroken
    // run is kept, here the first that qualifies, so the wooden bridge gets two tiles and not
    // three.
    EXPECT_EQ(rect(3, 2, 4, 2), check(RoomType::bridgeWooden, 0, 2, 9, 2, dragging).mTiles);
    // A diagonal drag gives the cursor's row.
    EXPECT_EQ(rect(3, 2, 4, 2), check(RoomType::bridgeWooden, 3, 7, 4, 2, dragging).mTiles);

    // A run that touches no claimed ground is left out; a later one that does is listed
    // from its connected tile backward, then forward.
    for (int32_t x = 0; x <= 9; ++x)
        tile(x, 6)->unclaimTile();
    for (int32_t x = 0; x <= 8; ++x)
        tile(x, 8)->unclaimTile();
    for (int32_t x = 0; x <= 8; ++x)
        tile(x, 7)->unclaimTile();
    // A run of one tile whose four neighbours are all unclaimed, so the search has to pass over it
    // and go on to the run at x = 3..5.
    liquid(1, 7, TileType::water);
    liquid(3, 7, TileType::water);
    liquid(4, 7, TileType::water);
    liquid(5, 7, TileType::water);
    // The only claimed tile next to the second run, which makes (5, 7) its connected tile.
    tile(5, 8)->claimTile(seat(1));
    // The vectors are compared in order. Starting at (5, 7), the list goes back to 4 and 3, and
    // there is nothing forward because (6, 7) is no water. The order counts because the server
    // wants the first tile of a player's request to touch the seat's ground.
    std::vector<Tile*> expected = {tile(5, 7), tile(4, 7), tile(3, 7)};
    EXPECT_EQ(expected, check(RoomType::bridgeWooden, 0, 7, 9, 7, dragging).mTiles);
}

TEST_F(RoomBridgeTest, PriceTextAndRequest)
{
    // Four stone tiles at 10 each cost 40, so 39 is one short: the price is still shown, but in
    // red and without a request.
    seat(1)->mGold = 39;
    ActionCheckResult tooDear = check(RoomType::bridgeStone, 0, 2, 9, 2, InputCommandState::validated);
    EXPECT_EQ("Build Stone Bridge room [40 gold]", tooDear.mText);
    EXPECT_TRUE(tooDear.mTextRed);
    EXPECT_EQ(nullptr, tooDear.mRequest);

    seat(1)->mGold = 40;
    ActionCheckResult ok = check(RoomType::bridgeStone, 0, 2, 9, 2, InputCommandState::validated);
    EXPECT_FALSE(ok.mTextRed);
    ASSERT_NE(nullptr, ok.mRequest);
    // Each read consumes a field, so the reads must follow the order of writing: notification
    // type, room type, number of tiles, then the x of the first tile, which is 3.
    BDPacket& p = ok.mRequest->mPacket;
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::askBuildRoom), readField<int32_t>(p));
    EXPECT_EQ(13u, readField<uint32_t>(p));
    EXPECT_EQ(4u, readField<uint32_t>(p));
    EXPECT_EQ(3, readField<int32_t>(p));

    // The editor names the kind and adds the seat.
    ActionCheckResult editor = check(RoomType::bridgeWooden, 0, 2, 9, 2, InputCommandState::validated, true);
    EXPECT_EQ("Wooden Bridge room", editor.mText);
    ASSERT_NE(nullptr, editor.mRequest);
    BDPacket& e = editor.mRequest->mPacket;
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::editorAskBuildRoom), readField<int32_t>(e));
    EXPECT_EQ(12u, readField<uint32_t>(e));
    // The seat id comes between the room type and the tile count, a place where the player's
    // request has nothing.
    EXPECT_EQ(1, readField<int32_t>(e));
    EXPECT_EQ(2u, readField<uint32_t>(e));
}

TEST_F(RoomBridgeTest, ServerReadingOfARequest)
{
    // With the ground above and below gone, (4, 2) has only river tiles around it and no longer
    // counts as connected, while (3, 2) still touches (2, 2).
    tile(4, 1)->unclaimTile();
    tile(4, 3)->unclaimTile();
    const std::vector<TileVisual>& stone = RoomBridgeStone::allowedTileVisuals();
    const RoomFactory& factory = *RoomManager::getFactory(RoomType::bridgeStone);
    struct Case
    {
        std::vector<Tile*> request;
        bool ok;
        std::vector<Tile*> tiles;
        std::string log;
    };
    // A first tile away from the seat's ground fails the whole request. After a good start, the
    // first unfit tile merely ends the reading: (5, 2) would continue the line from (4, 2), yet it
    // is lost because (8, 2) comes before it. A repeated tile counts as unfit, and an empty
    // request succeeds with no tiles, so a true result does not promise that there is something to
    // build.
    const Case cases[] = {
        {{tile(4, 2), tile(3, 2)}, false, {}, "Unexpected tile for bridge: [4,2]"},
        {{tile(3, 2), tile(4, 2), tile(8, 2), tile(5, 2)}, true, {tile(3, 2), tile(4, 2)}, "tile=[8,2], seatId=1"},
        {{tile(3, 2), tile(3, 2)}, true, {tile(3, 2)}, "tile=[3,2], seatId=1"},
        {{}, true, {}, ""},
    };
    for (const Case& c : cases)
    {
        mLog.clear();
        BDPacket packet;
        writeTiles(packet, c.request);
        std::vector<Tile*> tiles;
        EXPECT_EQ(c.ok, BridgeRoomFactory::readBridgeFromPacket(factory, tiles, &mMap, seat(1), stone, packet, false));
        EXPECT_EQ(c.tiles, tiles);
        // An empty text here means that the log is not looked at.
        if (!c.log.empty())
        {
            EXPECT_TRUE(loggedContaining(LogLevel::warning, c.log) || loggedContaining(LogLevel::critical, c.log)) << c.log;
        }
    }
}

// Requests a modified client could send: the server keeps the tiles of one straight,
// unbroken line over water or lava that its player was shown, from a first tile next to the
// seat's ground, and refuses the rest as it refuses any unfit tile.
TEST_F(RoomBridgeTest, ServerRefusesBridgeTilesAModifiedClientMakesUp)
{
    //   x 0123456789
    // y 1 ....  ....   (4, 1), (5, 1) unclaimed ground
    //   2 ...~~^~...   water and lava, (7, 2) water too but never seen by seat 1
    //   3 ....~ ....   (4, 3) water, (5, 3) unclaimed ground
    //   8 ....~~....   (4, 8), (5, 8) water nobody has seen, far from the river
    liquid(7, 2, TileType::water, false);
    // This tile touches claimed ground at (3, 3) and has been seen, so after (3, 2) and (4, 2)
    // only the rule of the straight line can refuse it.
    liquid(4, 3, TileType::water);
    // The pond has claimed ground beside it, for instance (3, 8), so it is refused to the player
    // for being unseen and not for being unconnected.
    liquid(4, 8, TileType::water, false);
    liquid(5, 8, TileType::water, false);
    for (Tile* t : {tile(4, 1), tile(5, 1), tile(5, 3)})
        t->unclaimTile();
    // The wall is the only claimed neighbour left to the water at (2, 5), as the other three are
    // unclaimed below. This shows that a claimed tile must be open ground to connect a bridge.
    tile(2, 4)->setFullness(100.0); // a claimed wall
    liquid(2, 5, TileType::water);
    for (Tile* t : {tile(1, 5), tile(3, 5), tile(2, 6)})
        t->unclaimTile();
    mLog.clear();

    const std::vector<TileVisual>& stone = RoomBridgeStone::allowedTileVisuals();
    const RoomFactory& factory = *RoomManager::getFactory(RoomType::bridgeStone);
    struct Case
    {
        const char* what;
        std::vector<Tile*> request;
        bool editor;
        bool ok;
        std::vector<Tile*> tiles;
        std::string log;
    };
    // The last two rows set the editor flag, which lifts two rules. (4, 2) may come first although
    // the same tile fails the player's request above, and the unseen pond is accepted. The row
    // with 4, 3, 5 also shows that a line may grow at either end, which the client's order,
    // backward and then forward, needs.
    const Case cases[] = {
        {"a gap in the line", {tile(3, 2), tile(4, 2), tile(6, 2)}, false, true, {tile(3, 2), tile(4, 2)},
            "tile=[6,2], seatId=1"},
        {"a turn off the line", {tile(3, 2), tile(4, 2), tile(4, 3)}, false, true, {tile(3, 2), tile(4, 2)},
            "tile=[4,3], seatId=1"},
        {"a jump to a far lake", {tile(3, 2), tile(4, 8)}, false, true, {tile(3, 2)}, "tile=[4,8], seatId=1"},
        {"over ground", {tile(4, 3), tile(4, 4)}, false, true, {tile(4, 3)}, "tile=[4,4], seatId=1"},
        {"a first tile over ground", {tile(2, 2), tile(3, 2)}, false, true, {}, "tile=[2,2], seatId=1"},
        {"a tile never seen", {tile(6, 2), tile(7, 2)}, false, true, {tile(6, 2)}, "tile=[7,2], seatId=1"},
        {"an unseen lake", {tile(4, 8), tile(5, 8)}, false, true, {}, "tile=[4,8], seatId=1"},
        {"a first tile not touching the seat's ground", {tile(4, 2), tile(3, 2)}, false, false, {},
            "Unexpected tile for bridge: [4,2]"},
        {"a first tile touching only a claimed wall", {tile(2, 5)}, false, false, {},
            "Unexpected tile for bridge: [2,5]"},
        {"a line listed from its first connected tile outward", {tile(4, 2), tile(3, 2), tile(5, 2)}, true, true,
            {tile(4, 2), tile(3, 2), tile(5, 2)}, ""},
        {"the editor sees the whole map", {tile(4, 8), tile(5, 8)}, true, true, {tile(4, 8), tile(5, 8)}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mLog.clear();
        BDPacket packet;
        writeTiles(packet, c.request);
        std::vector<Tile*> tiles;
        EXPECT_EQ(c.ok, BridgeRoomFactory::readBridgeFromPacket(factory, tiles, &mMap, seat(1), stone, packet, c.editor));
        EXPECT_EQ(tileTexts(c.tiles), tileTexts(tiles));
        // Unlike in the test before, an empty text demands that nothing critical was logged.
        if (c.log.empty())
            EXPECT_TRUE(mLog.critical().empty());
        else
            EXPECT_TRUE(loggedContaining(LogLevel::warning, c.log) || loggedContaining(LogLevel::critical, c.log));
    }

    // Through the build request: only the kept tiles are built and paid for.
    TestRoom* bank = makeRoom(RoomType::treasury, seat(1), {tile(9, 9)}, "Bank");
    bank->mGoldCapacity = 1000;
    // The charge is read off the bank room, and the seat's own total is set to match it.
    bank->mGold = 1000;
    seat(1)->mGold = 1000;
    BDPacket request;
    // The turn to (4, 3) is dropped, so two tiles are built at 10 each and the bank goes from 1000
    // to 980. The build still counts as a success.
    writeTiles(request, {tile(3, 2), tile(4, 2), tile(4, 3)});
    mLog.clear();
    ASSERT_TRUE(RoomManager::buildRoom(&mMap, RoomType::bridgeStone, player(1), request));
    ASSERT_EQ(1u, mMap.getRoomsByType(RoomType::bridgeStone).size());
    EXPECT_EQ((std::vector<Tile*>{tile(3, 2), tile(4, 2)}), mMap.getRoomsByType(RoomType::bridgeStone)[0]->getCoveredTiles());
    EXPECT_EQ(nullptr, tile(4, 3)->getCoveringBuilding());
    EXPECT_EQ(1000 - 2 * 10, bank->mGold);
}

TEST_F(RoomBridgeTest, ClaimingTakesTheWholeBridgeOnceTheCounterRunsOut)
{
    for (int32_t x = 3; x <= 6; ++x)
        liquid(x, 4, TileType::water);
    liquid(7, 4, TileType::water);
    RoomBridgeStone* bridge = stoneBridge(rect(3, 4, 7, 4), seat(1));
    // The counter starts at one point per tile, here 5.
    EXPECT_DOUBLE_EQ(5.0, bridge->getClaimedValue());
    EXPECT_FALSE(bridge->isClaimable(seat(3)));
    EXPECT_TRUE(bridge->isClaimable(seat(2)));
    EXPECT_FALSE(bridge->isAttackable(tile(3, 4), seat(2)));

    // Four steps of 1.2 take 4.8 off the 5.0 and leave 0.2, so the owner stays. The comparison
    // allows a tolerance because 1.2 has no exact binary form.
    for (int32_t step = 1; step <= 4; ++step)
        bridge->claimForSeat(seat(2), tile(3, 4), 1.2);
    EXPECT_EQ(seat(1), bridge->getSeat());
    EXPECT_NEAR(0.2, bridge->getClaimedValue(), 1e-9);

    bridge->claimForSeat(seat(2), tile(3, 4), 1.2);
    EXPECT_EQ(seat(2), bridge->getSeat());
    // The fifth step takes more than the 0.2 that was left. The surplus is not carried over: the
    // new owner starts with the full 5.0.
    EXPECT_DOUBLE_EQ(5.0, bridge->getClaimedValue());
    // The claiming was done on (3, 4) alone, yet a tile in the middle changes hands as well.
    EXPECT_TRUE(tile(5, 4)->isClaimedForSeat(seat(2)));
    EXPECT_TRUE(logged(LogLevel::normal, "Bridge=StoneBridge_1 claimed by seat id=2"));
}

TEST_F(RoomBridgeTest, LostTilesLowerTheCounterNotBelowOneAndBridgesMergeTheirCounters)
{
    RoomBridgeStone* bridge = stoneBridge(rect(3, 2, 5, 2), seat(1));
    ASSERT_TRUE(bridge->removeCoveredTile(tile(3, 2)));
    EXPECT_DOUBLE_EQ(2.0, bridge->getClaimedValue());
    ASSERT_TRUE(bridge->removeCoveredTile(tile(4, 2)));
    EXPECT_DOUBLE_EQ(1.0, bridge->getClaimedValue());
    ASSERT_TRUE(bridge->removeCoveredTile(tile(5, 2)));
    // Three tiles lost from a counter of 3 would give 0, but it stops at 1, even with no tile
    // left.
    EXPECT_DOUBLE_EQ(1.0, bridge->getClaimedValue());

    RoomBridgeStone* left = stoneBridge(rect(3, 2, 4, 2), seat(1));
    RoomBridgeStone* right = stoneBridge({tile(5, 2)}, seat(1));
    left->absorbRoom(right);
    // The counters add up: 2 for the left bridge and 1 for the right one.
    EXPECT_DOUBLE_EQ(3.0, left->getClaimedValue());

    liquid(3, 4, TileType::water);
    RoomBridgeWooden* wooden = new RoomBridgeWooden(&mMap);
    wooden->setupRoom("WoodenBridge_1", seat(1), {tile(3, 4)});
    mLog.clear();
    left->absorbRoom(wooden);
    // The left bridge is the second one made by the helper's count, hence StoneBridge_2. A merge
    // of different kinds is refused before anything moves, so the wooden bridge keeps its tile.
    EXPECT_EQ((std::vector<std::string>{"Trying to merge incompatible rooms: StoneBridge_2, type=StoneBridge, with "
                                        "WoodenBridge_1, type=WoodenBridge"}),
              mLog.critical());
    EXPECT_EQ(1u, wooden->numCoveredTiles());
    // This bridge was never added to the map, so the test deletes it, after taking it off the tile
    // that would otherwise point to a deleted room.
    tile(3, 4)->setCoveringBuilding(nullptr);
    delete wooden;
}

TEST_F(RoomBridgeTest, TheLevelLineEndsWithTheCounter)
{
    RoomBridgeStone* bridge = stoneBridge(rect(3, 2, 4, 2), seat(1));
    bridge->claimForSeat(seat(2), tile(3, 2), 0.5);
    std::ostringstream os;
    bridge->exportToStreamWithHeaders(os);
    // The first line holds type, name, seat id and tile count, then comes a line per tile. The
    // counter closes the text: two tiles less the 0.5 claimed make 1.5.
    EXPECT_EQ("13\tStoneBridge_1\t1\t2\n3\t2\t10\t0\n4\t2\t10\t0\n1.5\n", os.str());

    // The first bridge still covers these tiles, so they are freed for the copy to be loaded onto
    // them.
    for (Tile* t : rect(3, 2, 4, 2))
        t->setCoveringBuilding(nullptr);
    std::istringstream is(os.str());
    Room* copy = RoomManager::getRoomFromStream(&mMap, is);
    ASSERT_NE(nullptr, copy);
    // The cast below is not checked at run time, so the test must stop here if the room is no
    // bridge.
    ASSERT_TRUE(copy->isBridge());
    EXPECT_DOUBLE_EQ(1.5, static_cast<RoomBridge*>(copy)->getClaimedValue());
    for (Tile* t : rect(3, 2, 4, 2))
        t->setCoveringBuilding(nullptr);
    delete copy;

    mLog.clear();
    // One tile is announced and given, but the counter is absent. The test does not look at what
    // is returned, and deleting a null pointer does nothing, so the cleanup suits either outcome.
    std::istringstream missing("13\tStoneBridge_1\t1\t1\n3\t2\t10\t0\n");
    copy = RoomManager::getRoomFromStream(&mMap, missing);
    EXPECT_EQ(std::vector<std::string>{"Error while building a room from the stream"}, mLog.critical());
    tile(3, 2)->setCoveringBuilding(nullptr);
    delete copy;
}

TEST_F(RoomBridgeTest, ABridgeJoinsItsBanksAndSplitsThemWhenATileGoes)
{
    // Flood fill by hand for seat 1's team (colours above the map's counter): ground left
    // 101, right 102; water everywhere 103; groundLava left 104, right 105; groundWaterLava 106.
    mMap.initTeamIds();
    Seat* s = seat(1);
    for (int32_t x = 0; x < SIZE; ++x)
    {
        for (int32_t y = 0; y < SIZE; ++y)
        {
            Tile* t = tile(x, y);
            bool river = x >= 3 && x <= 6;
            bool left = x < 3;
            // 0 marks tiles this kind of walker cannot enter. The river columns get it for ground
            // and for groundLava, since water stops both.
            t->setFloodFillValue(s, FloodFillType::ground, river ? 0 : (left ? 101 : 102));
            t->setFloodFillValue(s, FloodFillType::groundWater, 103);
            t->setFloodFillValue(s, FloodFillType::groundLava, river ? 0 : (left ? 104 : 105));
            t->setFloodFillValue(s, FloodFillType::groundWaterLava, 106);
        }
    }
    // Row 2 is skipped because the fixture has already laid it, with lava at (5, 2) that this loop
    // would turn into water.
    for (int32_t y = 0; y < SIZE; ++y)
        for (int32_t x = 3; x <= 6; ++x)
            if (y != 2)
                liquid(x, y, TileType::water);

    RoomBridgeStone* row2 = stoneBridge(rect(3, 2, 6, 2), s);
    RoomBridgeStone* row5 = stoneBridge(rect(3, 5, 6, 5), s);
    // The corners lie on opposite banks, so equal colours mean that a way across exists. Which of
    // the two old colours survives is left open.
    EXPECT_EQ(tile(0, 0)->getFloodFillValue(s, FloodFillType::ground), tile(9, 9)->getFloodFillValue(s, FloodFillType::ground));
    EXPECT_EQ(tile(0, 0)->getFloodFillValue(s, FloodFillType::groundLava), tile(9, 9)->getFloodFillValue(s, FloodFillType::groundLava));
    EXPECT_NE(0u, tile(4, 2)->getFloodFillValue(s, FloodFillType::ground));

    // One bridge gone: the banks stay joined through the other.
    ASSERT_TRUE(row2->removeCoveredTile(tile(4, 2)));
    // The tile is river again and so closed to ground walkers, while row 5 still has to hold the
    // banks together.
    EXPECT_EQ(0u, tile(4, 2)->getFloodFillValue(s, FloodFillType::ground));
    EXPECT_EQ(tile(0, 0)->getFloodFillValue(s, FloodFillType::ground), tile(9, 9)->getFloodFillValue(s, FloodFillType::ground));

    // Both gone: they part, for ground walkers and for ground-and-lava walkers alike.
    ASSERT_TRUE(row5->removeCoveredTile(tile(4, 5)));
    EXPECT_NE(tile(0, 0)->getFloodFillValue(s, FloodFillType::ground), tile(9, 9)->getFloodFillValue(s, FloodFillType::ground));
    EXPECT_NE(tile(0, 0)->getFloodFillValue(s, FloodFillType::groundLava), tile(9, 9)->getFloodFillValue(s, FloodFillType::groundLava));
    // Walkers who can cross water never needed the bridge, so their colour is still the one set by
    // hand.
    EXPECT_EQ(103u, tile(4, 5)->getFloodFillValue(s, FloodFillType::groundWater));
    // Tiles still bridged on the left bank's side share its colour.
    EXPECT_EQ(tile(0, 0)->getFloodFillValue(s, FloodFillType::ground), tile(3, 2)->getFloodFillValue(s, FloodFillType::ground));
}

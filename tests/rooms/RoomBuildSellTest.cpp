/*
 * Exercises building, selling and repairing rooms, with a test library as the example. Server
 * calls read a packet of tiles, keep those that qualify, and move gold in or out of the seat's
 * bank room. Client calls turn a drag into a price text, a selection and a request packet, and the
 * editor variants work for a chosen seat or across seats. The fixture keeps the bank and the
 * seat's gold total in step, as the server tests read their results from the bank while the client
 * check goes by the total.
 */
#include "RoomTestSupport.h"

using namespace roomtest;

namespace
{
//! Seat 1 has a bank room (a test kind that holds gold) on (9, 9) and library rooms cost 100
//! per tile, sell for 50.
class RoomBuildSellTest : public RoomMapTest
{
protected:
    void SetUp() override
    {
        RoomMapTest::SetUp();
        mBank = makeRoom(RoomType::treasury, seat(1), {tile(9, 9)}, "Bank");
        mBank->mGoldCapacity = 10000;
        setGold(500);
        mMap.setLocalPlayer(player(1));
        mLog.clear();
    }

    // Both places must be set together, or a seat would seem to own gold that its bank does not
    // hold.
    void setGold(int32_t gold)
    {
        mBank->mGold = gold;
        seat(1)->mGold = gold;
    }

    BDPacket buildRequest(const std::vector<Tile*>& tiles)
    {
        BDPacket packet;
        writeTiles(packet, tiles);
        return packet;
    }

    std::vector<Room*> libraries() { return mMap.getRoomsByType(RoomType::library); }

    // As a member it is in place before SetUp runs and stays until the test ends.
    ScopedTestFactory mLibrary{RoomType::library, 100};
    TestRoom* mBank = nullptr;
};
}

TEST_F(RoomBuildSellTest, ServerBuildsOnlyTheQualifyingTilesAndCharges)
{
    tile(4, 1)->claimTile(seat(2)); // an enemy's ground
    // Three of the six entries qualify, at 100 each, so 500 goes down to 200. The bank's own tile,
    // the enemy's ground and the repeated (1, 1) are logged and skipped. Unlike a bridge request,
    // reading goes on after an unfit tile: (3, 1) is built although it follows (9, 9).
    BDPacket packet = buildRequest({tile(1, 1), tile(2, 1), tile(9, 9), tile(3, 1), tile(4, 1), tile(1, 1)});
    // Throws away messages recorded so far, so that those examined below come from the build.
    mServer.flush();

    ASSERT_TRUE(RoomManager::buildRoom(&mMap, RoomType::library, player(1), packet));
    std::vector<Room*> rooms = libraries();
    ASSERT_EQ(1u, rooms.size());
    EXPECT_EQ(rect(1, 1, 3, 1), rooms[0]->getCoveredTiles());
    EXPECT_EQ("Library_1", rooms[0]->getName());
    EXPECT_EQ(200, mBank->mGold);
    EXPECT_EQ((std::vector<std::string>{"tile=[9,9], seatId=1", "tile=[4,1], seatId=1", "tile=[1,1], seatId=1"}),
              mLog.critical());

    // Each human seat is told at once about the new tiles it sees.
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_FALSE(sent.empty());
    for (RecordingServer::Sent& s : sent)
        EXPECT_EQ(ServerNotificationType::refreshTiles, s.type);
}

TEST_F(RoomBuildSellTest, ASeatThatCannotPayBuildsNothing)
{
    // One short of the 300 for three tiles. Nothing is built at all, not even the two tiles the
    // gold would cover.
    setGold(299);
    BDPacket packet = buildRequest(rect(1, 1, 3, 1));
    EXPECT_FALSE(RoomManager::buildRoom(&mMap, RoomType::library, player(1), packet));
    EXPECT_TRUE(libraries().empty());
    EXPECT_EQ(299, mBank->mGold);
    EXPECT_EQ(nullptr, tile(1, 1)->getCoveringBuilding());
}

TEST_F(RoomBuildSellTest, MalformedRequestsBuildNothing)
{
    BDPacket empty;
    EXPECT_FALSE(RoomManager::buildRoom(&mMap, RoomType::library, player(1), empty));
    EXPECT_EQ(std::vector<std::string>{"packet >> nbTiles"}, mLog.critical());

    mLog.clear();
    BDPacket outside;
    // The literal types matter, since they select what is written: an unsigned count, then signed
    // coordinates. (50, 1) lies outside the map, and that refuses the whole request, although (1,
    // 1) is a proper tile.
    outside << 2u << 1 << 1 << 50 << 1;
    EXPECT_FALSE(RoomManager::buildRoom(&mMap, RoomType::library, player(1), outside));
    EXPECT_TRUE(logged(LogLevel::critical, "unexpected null tile"));

    // A count far beyond the data stops at the data.
    mLog.clear();
    BDPacket huge;
    // Only one tile follows the count. Reading has to end when the data does, and the tile that
    // could be read is not built either.
    huge << 4000000000u << 1 << 1;
    EXPECT_FALSE(RoomManager::buildRoom(&mMap, RoomType::library, player(1), huge));
    EXPECT_TRUE(libraries().empty());
    EXPECT_EQ(500, mBank->mGold);
}

TEST_F(RoomBuildSellTest, BuildingNextToARoomOfTheSameKindAndSeatMergesIntoTheNewRoom)
{
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(&mMap, RoomType::library, player(1), {tile(1, 1)}, true));
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(&mMap, RoomType::library, player(1), {tile(2, 1)}, false));
    // 500 - 100: only one of the two builds is paid for, and the last argument is what sets them
    // apart.
    EXPECT_EQ(400, mBank->mGold);
    std::vector<Room*> rooms = libraries();
    ASSERT_EQ(1u, rooms.size());
    // The newer room survives and takes over the tile of the older one, so anyone holding on to
    // the first room by name or pointer has to look it up again.
    EXPECT_EQ("Library_2", rooms[0]->getName());
    EXPECT_EQ(rect(1, 1, 2, 1), rooms[0]->getCoveredTiles());
}

TEST_F(RoomBuildSellTest, SellingRefundsHalfThePriceRoundedDown)
{
    // Takes the place of the fixture's library price for this test. An odd price is needed to see
    // the rounding.
    ScopedTestFactory pricey(RoomType::library, 75);
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(&mMap, RoomType::library, player(1), rect(0, 0, 5, 0), true));
    TestRoom* other = makeRoom(RoomType::hatchery, seat(2), {tile(7, 7)}, "Enemy");
    // Emptied after the build, so that the bank holds nothing but the refund.
    setGold(0);
    mLog.clear();

    // Five of the six library tiles, then another seat's room and a tile without a room. The last
    // two are passed over without a critical message.
    BDPacket packet = buildRequest({tile(0, 0), tile(1, 0), tile(2, 0), tile(3, 0), tile(4, 0), tile(7, 7), tile(8, 8)});
    RoomManager::sellRoomTiles(&mMap, player(1), packet);

    // The rounding is done per tile: half of 75 is 37 after rounding down, and five times that is
    // 185. Halving the sum of 375 would give 187.
    EXPECT_EQ(5 * 37, mBank->mGold);
    Room* room = libraries().at(0);
    EXPECT_EQ(std::vector<Tile*>{tile(5, 0)}, room->getCoveredTiles());
    // Sold tiles stay on the room's list of destroyed tiles, which is what a later repair can
    // bring back.
    EXPECT_EQ(rect(0, 0, 4, 0), room->getCoveredTilesDestroyed());
    EXPECT_EQ(nullptr, tile(0, 0)->getCoveringBuilding());
    EXPECT_EQ(1u, other->numCoveredTiles());
    EXPECT_TRUE(mLog.critical().empty());

    // A sold tile still claimed by the team can be repaired.
    EXPECT_TRUE(room->canBeRepaired());
}

// A computer keeper repairs a room whose tiles were sold: the tiles come back under the
// room with its floor, and that floor is what the seat's player is shown, not plain claimed
// ground.
TEST_F(RoomBuildSellTest, RepairedTilesShowTheRoomFloorAgain)
{
    ASSERT_TRUE(RoomManager::buildRoomOnTiles(&mMap, RoomType::library, player(1), rect(1, 1, 3, 1), true));
    Room* room = libraries().at(0);
    BDPacket packet = buildRequest({tile(2, 1), tile(3, 1)});
    RoomManager::sellRoomTiles(&mMap, player(1), packet);
    // The sale uncovers plain claimed ground. Without this check, the floor found after the repair
    // would prove little.
    EXPECT_EQ(TileVisual::claimedGround, tile(2, 1)->getTileVisual());
    EXPECT_EQ(TileVisual::claimedGround, tile(3, 1)->getTileVisual());

    ASSERT_TRUE(room->repairRoom());
    for (Tile* t : rect(1, 1, 3, 1))
    {
        EXPECT_EQ(room, t->getCoveringBuilding()) << Tile::displayAsString(t);
        EXPECT_EQ(TileVisual::libraryRoom, t->getTileVisual()) << Tile::displayAsString(t);
        // What the player knows is a record apart from the tile, so it is refreshed and then
        // checked on its own.
        seat(1)->updateTileStateForSeat(t, false);
        const TileStateNotified* known = seat(1)->getTileState(t);
        ASSERT_NE(nullptr, known);
        EXPECT_EQ(TileVisual::libraryRoom, known->mTileVisual) << Tile::displayAsString(t);
    }
}

TEST_F(RoomBuildSellTest, EditorBuildClaimsWallsAndSkipsTilesWithABuilding)
{
    // An unclaimed full wall. The editor digs it out and claims it for the seat, and it keeps its
    // gold type, whereas the rock next to it becomes dirt.
    Tile* goldWall = tile(1, 1);
    goldWall->setType(TileType::gold);
    goldWall->setFullness(100.0);
    goldWall->unclaimTile();
    Tile* rock = tile(2, 1);
    rock->setType(TileType::rock);
    rock->setFullness(100.0);
    entitytest::TestBuilding trap(&mMap, GameEntityType::trap);
    trap.coverTile(tile(3, 1), 10.0);
    mLog.clear();

    BDPacket packet;
    // The seat id goes ahead of the tiles, as a signed number.
    packet << 2;
    writeTiles(packet, rect(1, 1, 3, 1));
    ASSERT_TRUE(RoomManager::buildRoomEditor(&mMap, RoomType::library, packet));
    EXPECT_EQ(std::vector<std::string>{"tile=[3,1], seatId=2"}, mLog.critical());
    Room* room = libraries().at(0);
    EXPECT_EQ(seat(2), room->getSeat());
    EXPECT_EQ(rect(1, 1, 2, 1), room->getCoveredTiles());
    EXPECT_EQ(TileType::gold, goldWall->getType());
    EXPECT_EQ(TileType::dirt, rock->getType());
    EXPECT_DOUBLE_EQ(0.0, goldWall->getFullness());
    EXPECT_TRUE(goldWall->isClaimedForSeat(seat(2)));
    // The trap is a local object that ends with this test, so the tile must let go of it first.
    tile(3, 1)->setCoveringBuilding(nullptr);

    mLog.clear();
    BDPacket noSeat;
    // There is no seat 9, so the request is refused on the seat id.
    noSeat << 9 << 0u;
    EXPECT_FALSE(RoomManager::buildRoomEditor(&mMap, RoomType::library, noSeat));
    EXPECT_EQ(std::vector<std::string>{"seatId=9"}, mLog.critical());
}

TEST_F(RoomBuildSellTest, ClientBuildCheckShowsThePriceAndSendsOnlyWhatTheSeatCanPay)
{
    tile(4, 1)->claimTile(seat(2));
    ActionCheckInput input;
    input.mMouseX = 1;
    input.mMouseY = 1;
    // The drag runs from right to left, yet the tiles are expected from left to right. Of x =
    // 1..5, the enemy's (4, 1) and the wall at (5, 1) drop out, leaving three tiles for 300.
    input.mDragStartX = 5;
    input.mDragStartY = 1;
    tile(5, 1)->setFullness(100.0); // a wall: not buildable either

    struct Case
    {
        int32_t gold;
        InputCommandState command;
        bool red;
        bool request;
    };
    // Exactly 300 is enough. A request needs both the validated command and enough gold, so the
    // first row sends nothing although the seat could pay.
    const Case cases[] = {
        {300, InputCommandState::building, false, false},
        {300, InputCommandState::validated, false, true},
        {299, InputCommandState::validated, true, false},
    };
    for (const Case& c : cases)
    {
        seat(1)->mGold = c.gold;
        input.mCommand = c.command;
        ActionCheckResult selection;
        RoomManager::checkBuildRoom(&mMap, RoomType::library, input, selection);
        EXPECT_EQ("Build Library readable [300 gold]", selection.mText);
        EXPECT_EQ(c.red, selection.mTextRed);
        EXPECT_EQ(c.request, selection.mRequest != nullptr);
        if (c.command == InputCommandState::building)
        {
            EXPECT_EQ(rect(1, 1, 3, 1), selection.mTiles);
        }
        if (selection.mRequest == nullptr)
            continue;
        BDPacket& p = selection.mRequest->mPacket;
        EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::askBuildRoom), readField<int32_t>(p));
        EXPECT_EQ(7u, readField<uint32_t>(p));
        EXPECT_EQ(3u, readField<uint32_t>(p));
    }

    // No buildable tile: price 0, nothing sent.
    input.mMouseX = 4;
    input.mDragStartX = 4;
    input.mCommand = InputCommandState::validated;
    ActionCheckResult none;
    RoomManager::checkBuildRoom(&mMap, RoomType::library, input, none);
    EXPECT_EQ("Build Library readable [0 gold]", none.mText);
    EXPECT_EQ(nullptr, none.mRequest);

    // Hovering: the price of one tile, red below it.
    seat(1)->mGold = 99;
    input.mCommand = InputCommandState::infoOnly;
    ActionCheckResult hover;
    RoomManager::checkBuildRoom(&mMap, RoomType::library, input, hover);
    EXPECT_EQ("Build Library readable [100 gold]", hover.mText);
    EXPECT_TRUE(hover.mTextRed);
}

TEST_F(RoomBuildSellTest, ClientSellCheckSendsTheSeatsRoomTiles)
{
    makeRoom(RoomType::library, seat(1), rect(1, 1, 2, 1), "Mine");
    makeRoom(RoomType::library, seat(2), {tile(3, 1)}, "Theirs");
    ActionCheckInput input;
    // The drag covers x = 0..4: two tiles of seat 1's room, one of seat 2's and two without a
    // room. The player's request carries only the first two.
    input.mMouseX = 0;
    input.mMouseY = 1;
    input.mDragStartX = 4;
    input.mDragStartY = 1;
    input.mCommand = InputCommandState::validated;
    ActionCheckResult selection;
    RoomManager::checkSellRoomTiles(&mMap, input, selection);
    EXPECT_EQ(ActionCheckResult::Select::clear, selection.mSelect);
    ASSERT_NE(nullptr, selection.mRequest);
    BDPacket& p = selection.mRequest->mPacket;
    EXPECT_EQ(static_cast<int32_t>(ClientNotificationType::askSellRoomTiles), readField<int32_t>(p));
    EXPECT_EQ(2u, readField<uint32_t>(p));

    ActionCheckResult editor;
    input.mCommand = InputCommandState::building;
    RoomManager::checkSellRoomTilesEditor(&mMap, input, editor);
    EXPECT_EQ("Remove tiles", editor.mText);
    // The editor ignores who owns a room, so seat 2's tile is selected as well.
    EXPECT_EQ(rect(1, 1, 3, 1), editor.mTiles);
}

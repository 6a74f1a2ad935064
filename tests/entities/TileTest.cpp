// Tile data: names and texts, level lines, per-seat records, entities on a tile, the
// visual table, flood-fill colours, culling and the stats text.

#include "TileTestSupport.h"

#include "entities/ChickenEntity.h"
#include "entities/TileLava.h"
#include "entities/TreasuryObject.h"
#include "network/BDPacket.h"

#include <gtest/gtest.h>

#include <sstream>

using TileTest::World;

TEST(TileTest, namesAndTexts)
{
    EXPECT_EQ("Tile_3_17", Tile::buildName(3, 17));
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // as a literal.
    EXPECT_EQ(Tile::TILE_PREFIX + "-1_-2147483648", Tile::buildName(-1, -2147483647 - 1));
    EXPECT_EQ(Tile::TILE_PREFIX + "2147483647_0", Tile::buildName(2147483647, 0));
    EXPECT_EQ("nullptr", Tile::displayAsString(nullptr));
    World world;
    world.makeGrid(4, 18);
    EXPECT_EQ("[3,17]", Tile::displayAsString(world.tile(3, 17)));
    EXPECT_EQ("Tile_3_17", world.tile(3, 17)->getName());
    EXPECT_EQ(GameEntityType::tile, world.tile(3, 17)->getObjectType());

    // The fullness toggles between two states: 0 becomes 100, and a full or partly dug tile
    // becomes 0.
    EXPECT_EQ(100, Tile::nextTileFullness(0));
    EXPECT_EQ(0, Tile::nextTileFullness(100));
    EXPECT_EQ(0, Tile::nextTileFullness(37));

    EXPECT_EQ("Dirt", tileTypeToString(TileType::dirt));
    EXPECT_EQ("Gem", tileTypeToString(TileType::gem));
    // Values outside the known types still give a readable text with the number in it, so such a
    // tile can be logged.
    EXPECT_EQ("Unknown tile type=0", tileTypeToString(TileType::nullTileType));
    EXPECT_EQ("Unknown tile type=9", tileTypeToString(static_cast<TileType>(9)));
    EXPECT_EQ("groundWaterLava", floodFillTypeToString(FloodFillType::groundWaterLava));
    EXPECT_EQ("Unknown FloodFillType type=4", floodFillTypeToString(static_cast<FloodFillType>(4)));
    // The lookup is case-sensitive. A name that does not match exactly gives 0, the null visual,
    // instead of an error.
    EXPECT_EQ(8, static_cast<int32_t>(tileVisualFromString("lavaGround")));
    EXPECT_EQ(0, static_cast<int32_t>(tileVisualFromString("LavaGround")));
    EXPECT_EQ(TileVisual::workshopRoom, Tile::tileVisualForRoomType(RoomType::workshop));
    EXPECT_EQ(TileVisual::tortureRoom, Tile::tileVisualForRoomType(RoomType::torture));
    // A bridge has no tile visual of its own here, so the mapping answers with the null visual.
    EXPECT_EQ(TileVisual::nullTileVisual, Tile::tileVisualForRoomType(RoomType::bridgeStone));
}

TEST(TileTest, levelLinesReadAsTheTypeAllows)
{
    World world;
    world.addSeat(1, 1);
    // One level line and the state expected after reading it. A seatId of -1 stands for a tile
    // without an owner.
    struct Case
    {
        std::string line;
        TileType type;
        double fullness;
        int32_t seatId;
        double claim;
    };
    // Water drops the written fullness of 100, and lava may leave the field out. Gold takes its
    // seat at fullness 0 but not at 50, dirt takes it at 100, and rock ignores it. Seat 7 is not
    // on the map, so that tile stays without an owner. The trailing carriage return does no harm
    // to the last field. Where the seat is accepted, the claim is complete at 1.0.
    const std::vector<Case> cases{
        {"4\t5\t4\t100", TileType::water, 0.0, -1, 0.0},
        {"4\t5\t5", TileType::lava, 0.0, -1, 0.0},
        {"2\t2\t2\t50\t1", TileType::gold, 50.0, -1, 0.0},
        {"2\t2\t2\t0\t1", TileType::gold, 0.0, 1, 1.0},
        {"2\t2\t1\t100\t1", TileType::dirt, 100.0, 1, 1.0},
        {"2\t2\t1\t37.5\t7", TileType::dirt, 37.5, -1, 0.0},
        {"2\t2\t3\t100\t1", TileType::rock, 100.0, -1, 0.0},
        {"3\t1\t6\t0\r", TileType::gem, 0.0, -1, 0.0},
        {"3\t1\t6\t100\t1", TileType::gem, 100.0, 1, 1.0},
    };
    for (const Case& c : cases)
    {
        // A fresh tile for each line keeps the seat or claim of one row from leaking into the
        // next.
        Tile tile(&world.map(), 0, 0);
        ASSERT_TRUE(Tile::loadFromLine(c.line, &tile)) << c.line;
        EXPECT_EQ(c.type, Tile::tileTypeFromLine(c.line)) << c.line;
        EXPECT_EQ(c.type, tile.getType()) << c.line;
        EXPECT_DOUBLE_EQ(c.fullness, tile.getFullness()) << c.line;
        EXPECT_EQ(c.seatId, tile.getSeat() == nullptr ? -1 : tile.getSeat()->getId()) << c.line;
        EXPECT_DOUBLE_EQ(c.claim, tile.getClaimedPercentage()) << c.line;
    }
    Tile tile(&world.map(), 0, 0);
    // The tile was built at 0,0: its name, coordinates and position all have to follow the line.
    ASSERT_TRUE(Tile::loadFromLine("4\t5\t4\t100", &tile));
    EXPECT_EQ("Tile_4_5", tile.getName());
    EXPECT_EQ(4, tile.getX());
    EXPECT_EQ(5, tile.getY());
    EXPECT_EQ(Ogre::Vector3(4, 5, 0), tile.getPosition());
}

TEST(TileTest, levelLinesTooShortOrOfUnknownTypeAreRefused)
{
    World world;
    // The first three lines lack fields, and dirt cannot do without its fullness the way lava can.
    // The others carry a type outside 1 to 6 or one that is no number.
    for (const char* line : {"", "1\t2", "1\t2\t1", "1\t2\t0\t100", "1\t2\t7\t100", "1\t2\tx\t100",
             "1\t2\t-3\t100"})
    {
        // Rock at 9,9 matches none of the lines, so a partial read would show in the checks below.
        Tile tile(&world.map(), 9, 9, TileType::rock, 100.0);
        world.log().clear();
        EXPECT_FALSE(Tile::loadFromLine(line, &tile)) << line;
        EXPECT_FALSE(world.log().messages(LogLevel::critical).empty()) << line;
        EXPECT_EQ(9, tile.getX()) << "a refused line changes nothing";
        EXPECT_EQ(TileType::rock, tile.getType());
    }
    // Reading only the type also needs the third field, and without it the answer is the null
    // type.
    EXPECT_EQ(TileType::nullTileType, Tile::tileTypeFromLine("1\t2"));
}

TEST(TileTest, levelLinesRoundTrip)
{
    World world;
    world.addSeat(1, 1);
    Seat* seat = world.map().getSeatById(1);
    std::ostringstream header;
    header << Tile::getTileStreamFormat();
    EXPECT_EQ("posX\tposY\ttype\tfullness\tseatId(optional)", header.str());

    struct Case
    {
        TileType type;
        double fullness;
        bool claimed;
        std::string line;
    };
    // The seat column is written only for a claimed tile, and whole numbers come without decimals,
    // so 100.0 is written as 100 and 37.5 stays as it is.
    const std::vector<Case> cases{
        {TileType::dirt, 100.0, true, "3\t4\t1\t100\t1"},
        {TileType::dirt, 100.0, false, "3\t4\t1\t100"},
        {TileType::gold, 37.5, false, "3\t4\t2\t37.5"},
        {TileType::gold, 0.0, true, "3\t4\t2\t0\t1"},
        {TileType::water, 0.0, false, "3\t4\t4\t0"},
        {TileType::gem, 12.25, false, "3\t4\t6\t12.25"},
        {TileType::gem, 100.0, true, "3\t4\t6\t100\t1"},
    };
    for (const Case& c : cases)
    {
        Tile tile(&world.map(), 3, 4, c.type, c.fullness);
        if (c.claimed)
            tile.claimTile(seat);
        std::ostringstream os;
        tile.exportTileToStream(os);
        EXPECT_EQ(c.line, os.str());

        Tile read(&world.map(), 0, 0);
        // The exported text is read into a blank tile at 0,0, which shows that the line alone
        // carries type, fullness and claim.
        ASSERT_TRUE(Tile::loadFromLine(os.str(), &read));
        EXPECT_EQ(c.type, read.getType());
        EXPECT_DOUBLE_EQ(c.fullness, read.getFullness());
        // Both tiles belong to the same map, so the seat id has to resolve to the very same seat
        // object.
        EXPECT_EQ(tile.getSeat(), read.getSeat());
        EXPECT_EQ(tile.isClaimed(), read.isClaimed());
    }
    std::istringstream empty("whatever");
    Tile tile(&world.map(), 3, 4);
    // The text is no level line, yet the import answers true: a true result here says nothing
    // about the content.
    EXPECT_TRUE(tile.importFromStream(empty));
}

TEST(TileTest, perSeatRecordsRoundTripAndRefuseUnknownVisuals)
{
    TileSeatRecord record;
    record.mIsRoom = true;
    record.mIsTrap = false;
    record.mRefundPriceRoom = 75;
    // This is above 2147483647, so a refund price that went through a signed 32-bit integer would
    // not survive the trip.
    record.mRefundPriceTrap = 4000000000u;
    record.mDisplayTileMesh = false;
    record.mColorCustomMesh = true;
    record.mHasBridge = true;
    record.mSeatId = 2;
    record.mMeshName = "Bridge.mesh";
    record.mTileVisual = static_cast<uint32_t>(TileVisual::waterGround);

    BDPacket packet;
    // The record is written and read without field names, so export and import must keep the same
    // field order.
    record.exportToPacket(packet);
    TileSeatRecord read;
    EXPECT_TRUE(read.importFromPacket(packet));
    EXPECT_TRUE(read == record);

    // The client tile takes the record after the entity part (no particle effects).
    World world(false);
    world.makeGrid(3, 3);
    world.addSeat(2, 2);
    Tile* tile = world.tile(1, 1);
    BDPacket update;
    // The update starts with the entity part, here just a zero count. Without it the import would
    // take the first bytes of the record for that count.
    update << uint32_t(0);
    record.exportToPacket(update);
    tile->importFromPacketForUpdate(update);
    EXPECT_TRUE(tile->getIsRoom());
    EXPECT_FALSE(tile->getIsTrap());
    EXPECT_EQ(75u, tile->getRefundPriceRoom());
    EXPECT_EQ(4000000000u, tile->getRefundPriceTrap());
    EXPECT_FALSE(tile->getDisplayTileMesh());
    EXPECT_TRUE(tile->getColorCustomMesh());
    EXPECT_TRUE(tile->getHasBridge());
    // The packet carries the seat id, which the client resolves to a seat of its own map.
    EXPECT_EQ(world.map().getSeatById(2), tile->getSeat());
    EXPECT_EQ("Bridge.mesh", tile->getMeshName());
    EXPECT_EQ(TileVisual::waterGround, tile->getTileVisual());
    // The name is not part of the record and stays as the tile built it.
    EXPECT_EQ("Tile_1_1", tile->getName());

    // An unknown seat id keeps the seat; -1 clears it; a visual outside the table is refused.
    record.mSeatId = 9;
    record.mTileVisual = 27;
    BDPacket second;
    second << uint32_t(0);
    record.exportToPacket(second);
    tile->importFromPacketForUpdate(second);
    EXPECT_EQ(world.map().getSeatById(2), tile->getSeat());
    EXPECT_EQ(TileVisual::waterGround, tile->getTileVisual());
    EXPECT_FALSE(world.log().messages(LogLevel::critical).empty());

    // -1 is the id for no owner, unlike an id that is merely unknown, so here the seat is cleared.
    record.mSeatId = -1;
    record.mTileVisual = static_cast<uint32_t>(TileVisual::dirtFull);
    BDPacket third;
    third << uint32_t(0);
    record.exportToPacket(third);
    tile->importFromPacketForUpdate(third);
    EXPECT_EQ(nullptr, tile->getSeat());
    EXPECT_EQ(TileVisual::dirtFull, tile->getTileVisual());
}

TEST(TileTest, aSeatsViewTravelsFromTheServerTileToTheClientTile)
{
    // Two separate worlds stand for the two sides, and the packet is the only thing that passes
    // between them.
    World server;
    server.makeGrid(3, 3);
    Seat* seat = server.addSeat(1, 1);
    server.startGame();
    World client(false);
    client.makeGrid(3, 3);
    client.addSeat(1, 1);

    Tile* tile = server.tile(1, 2);
    tile->claimTile(seat);
    // The claimed wall loses 1000 times 0.5, more than its 100, and becomes claimed ground.
    tile->digOut(1000.0);
    // The seat's record of the tile is brought up to date before the export, so that the packet
    // shows the tile as it is after the dig.
    seat->updateTileStateForSeat(tile, false);
    BDPacket packet;
    tile->exportToPacketForUpdate(packet, seat);

    Tile* copy = client.tile(1, 2);
    copy->importFromPacketForUpdate(packet);
    // The packet stays valid only if the import never read past what the export wrote.
    EXPECT_TRUE(static_cast<bool>(packet));
    EXPECT_EQ(TileVisual::claimedGround, copy->getTileVisual());
    // The seat is compared with the client's own object. The two worlds share the id, not the
    // pointer.
    EXPECT_EQ(client.map().getSeatById(1), copy->getSeat());
    EXPECT_TRUE(copy->isClaimed());
    EXPECT_FALSE(copy->isFullTile());
    EXPECT_FALSE(copy->getIsRoom());
    EXPECT_TRUE(copy->getDisplayTileMesh());
    EXPECT_EQ("", copy->getMeshName());

    // The portal's reveal hides the owner.
    BDPacket hidden;
    // With the last argument true the seat is withheld, and the client then clears the owner it
    // had.
    tile->exportToPacketForSeat(hidden, seat, true);
    copy->importFromPacketForUpdate(hidden);
    EXPECT_EQ(nullptr, copy->getSeat());
}

TEST(TileTest, aShortRecordNamesEachMissingField)
{
    ConfigTest::ScopedLog log;
    BDPacket packet;
    // Only the first three of the ten fields are present: room, trap and the refund price of the
    // room.
    packet << true << false << uint32_t(5);
    TileSeatRecord record;
    // The import does not stop at the first failed read. Fields read before it keep their values,
    // and each of the seven missing ones leaves its own log line, in packet order.
    EXPECT_FALSE(record.importFromPacket(packet));
    EXPECT_TRUE(record.mIsRoom);
    EXPECT_EQ(5u, record.mRefundPriceRoom);
    EXPECT_EQ((std::vector<std::string>{"is >> mRefundPriceTrap", "is >> mDisplayTileMesh", "is >> mColorCustomMesh",
                  "is >> mHasBridge", "is >> seatId", "is >> meshName", "is >> mTileVisual"}),
        log.messages(LogLevel::critical));
}

TEST(TileTest, entitiesAreListedOnceAndGoldPilesMerge)
{
    World world;
    world.makeGrid(3, 3, TileType::dirt, 0.0);
    Tile* tile = world.tile(1, 1);
    ChickenEntity chicken(&world.map(), "Chicken");
    EXPECT_TRUE(tile->addEntity(&chicken));
    EXPECT_FALSE(tile->addEntity(&chicken));
    EXPECT_EQ(1u, tile->numEntitiesInTile());
    EXPECT_TRUE(tile->hasEntity(&chicken));
    EXPECT_FALSE(tile->hasEntity(nullptr));
    EXPECT_EQ(1u, tile->numEntitiesByType(GameEntityType::chickenEntity));
    EXPECT_EQ(0u, chicken.getHiddenMask()) << "nothing is hidden on the server";

    std::vector<GameEntity*> found;
    // Results are added to the same vector across calls. The chicken matches both selections but
    // is listed once, so callers can combine selections without getting duplicates.
    tile->fillWithEntities(found, SelectionEntityWanted::chicken, nullptr);
    tile->fillWithEntities(found, SelectionEntityWanted::any, nullptr);
    EXPECT_EQ((std::vector<GameEntity*>{&chicken}), found);
    tile->fillWithEntities(found, SelectionEntityWanted::treasuryObject, nullptr);
    EXPECT_EQ(1u, found.size());

    world.log().clear();
    tile->removeEntity(&chicken);
    // The second remove finds nothing and logs one critical line, leaving the tile empty.
    tile->removeEntity(&chicken);
    EXPECT_EQ(1u, world.log().messages(LogLevel::critical).size());
    EXPECT_EQ(0u, tile->numEntitiesInTile());

    // The piles are created on the heap because merging may hand one of them over for deletion.
    TreasuryObject* first = new TreasuryObject(&world.map(), 100);
    TreasuryObject* second = new TreasuryObject(&world.map(), 50);
    EXPECT_TRUE(tile->addTreasuryObject(first));
    EXPECT_FALSE(tile->addTreasuryObject(first));
    // The tile keeps a single pile: the 50 of the second goes into the first, which then holds
    // 150. The call still answers true, as the gold was taken in, whereas adding the same pile
    // again is refused.
    EXPECT_TRUE(tile->addTreasuryObject(second));
    EXPECT_EQ(1u, tile->numEntitiesByType(GameEntityType::treasuryObject));
    EXPECT_EQ(150, first->getGoldValue());
    // The pile leaves the tile before it is deleted, otherwise the tile would keep a dangling
    // pointer.
    tile->removeEntity(first);
    delete first;
    // If the merge has queued the second pile for deletion, the map takes care of it and deleting
    // it here would free it twice.
    if (!second->getIsQueuedForDeletion())
        delete second;
}

TEST(TileTest, unknownSelectionsAreReportedOnce)
{
    World world;
    world.makeGrid(2, 2);
    std::vector<GameEntity*> found;
    world.log().clear();
    // The casts give values that are no known selection. Both calls must leave the result list
    // empty.
    world.tile(0, 0)->fillWithEntities(found, static_cast<SelectionEntityWanted>(2), nullptr);
    world.tile(0, 0)->fillWithEntities(found, static_cast<SelectionEntityWanted>(13), nullptr);
    const std::vector<std::string> lines = world.log().messages(LogLevel::critical);
    // The upper bound shows that the second unknown value adds no further line. No line at all is
    // accepted too.
    EXPECT_LE(lines.size(), 1u);
    EXPECT_TRUE(found.empty());
}

TEST(TileTest, visualsFollowTypeFullnessAndClaim)
{
    World world;
    world.makeGrid(2, 2);
    world.addSeat(1, 1);
    world.startGame();
    Seat* seat = world.map().getSeatById(1);
    struct Case
    {
        TileType type;
        double fullness;
        bool claimed;
        TileVisual visual;
    };
    // A complete claim replaces the look of dirt and gold, both as wall and as ground. Water and
    // lava have one look each: neither a fullness of 100 nor a claim changes it. The null type
    // ends at the null visual and causes the log line checked after the loop.
    const std::vector<Case> cases{
        {TileType::dirt, 100.0, false, TileVisual::dirtFull},
        {TileType::dirt, 100.0, true, TileVisual::claimedFull},
        {TileType::dirt, 0.0, false, TileVisual::dirtGround},
        {TileType::dirt, 0.0, true, TileVisual::claimedGround},
        {TileType::gold, 100.0, false, TileVisual::goldFull},
        {TileType::gold, 100.0, true, TileVisual::claimedFull},
        {TileType::gold, 0.0, false, TileVisual::goldGround},
        {TileType::gold, 0.0, true, TileVisual::claimedGround},
        {TileType::rock, 100.0, false, TileVisual::rockFull},
        {TileType::rock, 0.0, false, TileVisual::rockGround},
        {TileType::water, 100.0, false, TileVisual::waterGround},
        {TileType::lava, 0.0, true, TileVisual::lavaGround},
        {TileType::gem, 100.0, false, TileVisual::gemFull},
        {TileType::gem, 0.0, false, TileVisual::gemGround},
        {TileType::nullTileType, 0.0, false, TileVisual::nullTileVisual},
    };
    for (const Case& c : cases)
    {
        Tile tile(&world.map(), 1, 1, c.type, c.fullness);
        if (c.claimed)
            tile.claimTile(seat);
        tile.computeTileVisual();
        EXPECT_EQ(c.visual, tile.getTileVisual()) << tileTypeToString(c.type) << " " << c.fullness << " " << c.claimed;
    }
    EXPECT_TRUE(world.log().contains(LogLevel::critical,
        "Computing tile visual for unknown tile type tile=[1,1], TileType=Unknown tile type=0"));

    // A claim still in progress keeps the unclaimed look.
    Tile partly(&world.map(), 1, 1, TileType::dirt, 0.0);
    // Half a claim sets the owner but not the look. The second step brings 0.5 + 0.5 to 1.0, and
    // only then does the visual change.
    partly.claimForSeat(seat, 0.5);
    EXPECT_EQ(TileVisual::dirtGround, partly.getTileVisual());
    partly.claimForSeat(seat, 0.5);
    EXPECT_EQ(TileVisual::claimedGround, partly.getTileVisual());
    EXPECT_TRUE(partly.isClaimedVisual());
}

TEST(TileTest, floodFillTable)
{
    World world;
    // The tiles tested below are built by hand, outside this grid, so their colours are the ones
    // this test writes.
    world.makeGrid(3, 1, TileType::dirt, 0.0);
    Seat* seats[3] = {world.addSeat(1, 1), world.addSeat(2, 2), world.addSeat(3, 3)};
    world.startGame();
    // Team index 0 is the rogue team's: the teams of seats 1 and 2 come next.
    ASSERT_EQ(1u, seats[0]->getTeamIndex());
    ASSERT_EQ(2u, seats[1]->getTeamIndex());

    Tile dirt(&world.map(), 0, 0, TileType::dirt, 0.0);
    Tile wall(&world.map(), 0, 0, TileType::dirt, 100.0);
    Tile water(&world.map(), 0, 0, TileType::water, 0.0);
    Tile lava(&world.map(), 0, 0, TileType::lava, 0.0);
    Tile gem(&world.map(), 0, 0, TileType::gem, 0.0);
    Tile rock(&world.map(), 0, 0, TileType::rock, 0.0);
    // The order matters: k indexes both this array and the expected columns, and colours are also
    // logged by that index.
    const FloodFillType kinds[4] = {FloodFillType::ground, FloodFillType::groundWater, FloodFillType::groundLava,
        FloodFillType::groundWaterLava};
    struct Row
    {
        const Tile* tile;
        bool possible[4];
    };
    // Columns follow the order of kinds. Water and lava are open only to kinds that name them. A
    // gem tile is closed to all four even at fullness 0, just like a wall.
    const Row rows[] = {
        {&dirt, {true, true, true, true}},
        {&rock, {true, true, true, true}},
        {&water, {false, true, false, true}},
        {&lava, {false, false, true, true}},
        {&gem, {false, false, false, false}},
        {&wall, {false, false, false, false}},
    };
    for (const Row& row : rows)
    {
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_EQ(row.possible[k], row.tile->isFloodFillPossible(seats[0], kinds[k])) << k;
    }

    // Two teams give the indexes 0 and 1, so seat 1 fits and seat 2, at index 2, does not. The
    // checks on a too small table depend on this.
    dirt.allocateFloodFill(2);
    wall.allocateFloodFill(2);
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(0u, dirt.getFloodFillValue(seats[0], kinds[k]));
    // The ground tile still waits for its colours. The wall can take none, so it already counts as
    // filled.
    EXPECT_FALSE(dirt.isFloodFillFilled(seats[0]));
    EXPECT_TRUE(wall.isFloodFillFilled(seats[0]));

    // A team index past the table answers 0 and is reported once in the program's life.
    static bool firstRun = true;
    world.log().clear();
    EXPECT_EQ(0u, dirt.getFloodFillValue(seats[1], FloodFillType::ground));
    // Seat 3 is out of range as well but adds no line. The read and the write report separately,
    // once each, which makes two lines, both for seat 2.
    EXPECT_EQ(0u, dirt.getFloodFillValue(seats[2], FloodFillType::ground));
    dirt.setFloodFillValue(seats[1], FloodFillType::ground, 5);
    const std::vector<std::string> reported = {
        "Wrong floodfill seat index seatId=2, tile=[0,0], seatIndex=2, floodfillsize=2, fullness=0",
        "Wrong floodfill seat index seatId=2, tile=[0,0], seatIndex=2, floodfillsize=2"};
    // When the tests are repeated in one process, the reports are already spent, so a later run
    // expects an empty log.
    EXPECT_EQ(firstRun ? reported : std::vector<std::string>(), world.log().messages(LogLevel::critical));
    firstRun = false;

    // Propagation takes a colour only into an empty one.
    Tile other(&world.map(), 1, 0, TileType::dirt, 0.0);
    other.allocateFloodFill(2);
    // The neighbour's colour is still 0, so there is nothing to take over and the answer is false.
    EXPECT_FALSE(dirt.updateFloodFillFromTile(seats[0], FloodFillType::ground, &other));
    other.setFloodFillValue(seats[0], FloodFillType::ground, 7);
    // The own colour is 0 and the neighbour's is 7: the tile takes 7, and true tells the caller
    // that something changed.
    EXPECT_TRUE(dirt.updateFloodFillFromTile(seats[0], FloodFillType::ground, &other));
    EXPECT_EQ(7u, dirt.getFloodFillValue(seats[0], FloodFillType::ground));
    other.setFloodFillValue(seats[0], FloodFillType::ground, 9);
    // The tile already holds 7, so the neighbour's 9 is not taken. A region keeps its first colour
    // when it meets another one.
    EXPECT_FALSE(dirt.updateFloodFillFromTile(seats[0], FloodFillType::ground, &other));
    EXPECT_EQ(7u, dirt.getFloodFillValue(seats[0], FloodFillType::ground));
    EXPECT_FALSE(dirt.isSameFloodFill(seats[0], FloodFillType::ground, &other));
    other.setFloodFillValue(seats[0], FloodFillType::ground, 7);
    EXPECT_TRUE(dirt.isSameFloodFill(seats[0], FloodFillType::ground, &other));

    // Copy from team 1 of 3.
    Tile three(&world.map(), 2, 0, TileType::dirt, 0.0);
    three.allocateFloodFill(3);
    // Gives the four kinds the distinct colours 10 to 13, so a mix-up between kinds would show
    // after the copy.
    for (int32_t k = 0; k < 4; ++k)
        three.setFloodFillValue(seats[0], kinds[k], 10 + k);
    // Seat 1 has team index 1, so its row is copied to the teams 0 and 2.
    three.copyFloodFillToOtherSeats(seats[0]);
    for (int32_t team = 0; team < 3; ++team)
        EXPECT_EQ((std::vector<uint32_t>{10, 11, 12, 13}), three.floodFillColorsOfTeam(team));
    // The reset sets the colours to 0 but keeps the table at three teams, so it can be filled
    // again without a new allocation.
    three.resetFloodFill();
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 0, 0}), three.floodFillColorsOfTeam(1));
    EXPECT_EQ(3u, three.floodFillTeamCount());
    // The valid indexes are 0 to 2. Index 3 gives an empty list, not four zeros.
    EXPECT_TRUE(three.floodFillColorsOfTeam(3).empty());

    // A table never sized answers 0.
    Tile unsized(&world.map(), 2, 0, TileType::dirt, 0.0);
    EXPECT_EQ(0u, unsized.getFloodFillValue(seats[0], FloodFillType::ground));

    world.log().clear();
    // In the log line the colours run team by team and the bracket index restarts for each. The 4
    // therefore appears as [2] in the second group: team index 1, kind groundLava.
    three.setFloodFillValue(seats[0], FloodFillType::groundLava, 4);
    three.logFloodFill();
    EXPECT_TRUE(world.log().contains(LogLevel::normal,
        "Floodfill : [2,0] - type=dirtGround - fullness=0 - seatId=-1, [0]=0, [1]=0, [2]=0, [3]=0, [0]=0, [1]=0, "
        "[2]=4, [3]=0, [0]=0, [1]=0, [2]=0, [3]=0"));
}

TEST(TileTest, statsTextListsTheTileAndItsColours)
{
    World world;
    world.makeGrid(3, 3, TileType::dirt, 0.0);
    Seat* seat = world.addSeat(1, 1);
    world.startGame();
    Tile* tile = world.tile(2, 1);
    // Without an owner the text ends at the seat line, as there is no team whose colours could be
    // listed.
    EXPECT_EQ("PosX: 2 PosY: 1\nType : Dirt\nTileVisual : dirtGround\nFulness : 0\nSeatID :  NULL \n",
        tile->getStatsText());
    tile->claimTile(seat);
    // A known colour is written for one kind, so the text can be checked for 3 behind groundWater.
    tile->setFloodFillValue(seat, FloodFillType::groundWater, 3);
    EXPECT_EQ(0u, tile->getFloodFillValue(seat, FloodFillType::groundLava));
    const std::string text = tile->getStatsText();
    // The value behind ground is left out of the match. Only the seat line and the label that
    // follows it are compared.
    EXPECT_NE(std::string::npos, text.find("SeatID : 1\nground: "));
    EXPECT_NE(std::string::npos, text.find("\ngroundWater: 3 \ngroundLava: "));
}

TEST(TileTest, clientTestsReadTheVisual)
{
    World world(false);
    world.makeGrid(3, 3, TileType::gem, 100.0);
    Tile* gem = world.tile(1, 1);
    ASSERT_EQ(TileVisual::gemFull, gem->getTileVisual());
    EXPECT_FALSE(gem->isFullTile()) << "a client counts a gem wall as ground";
    EXPECT_TRUE(gem->permitsVision());
    // The null seat is accepted, and the gem wall counts as diggable even though isFullTile says
    // no.
    EXPECT_TRUE(gem->isDiggable(nullptr));

    BDPacket packet;
    packet << uint32_t(0);
    // Only the visual differs from a default record. The tile keeps its gem type, so every change
    // seen below comes from the visual alone.
    TileSeatRecord record;
    record.mTileVisual = static_cast<uint32_t>(TileVisual::claimedFull);
    record.exportToPacket(packet);
    gem->importFromPacketForUpdate(packet);
    EXPECT_TRUE(gem->isFullTile());
    EXPECT_TRUE(gem->isClaimed());
    EXPECT_FALSE(gem->permitsVision());
    // On a client a full tile still gives the ground speed, here 2.0. The server tiles in
    // speedsByTerrain give 0 when full.
    EXPECT_DOUBLE_EQ(2.0, gem->getCreatureSpeedDefault(2.0, 3.0, 4.0));

    // Selection and placeholder instance without a renderer: only the tile's own state.
    gem->setSelected(true, nullptr);
    EXPECT_TRUE(gem->getSelected());
    gem->setSelected(false, nullptr);
    EXPECT_FALSE(gem->getSelected());
    // With a null instance the flag has nothing to act on, and the tile must go on reporting no
    // instance.
    gem->setInstancedEntity(nullptr, true);
    EXPECT_EQ(nullptr, gem->getTileInstance());
    // No check follows: the call only has to return when there is no renderer.
    gem->refreshMesh(EntityNotificationReason::gameMap);
}

TEST(TileTest, speedsByTerrain)
{
    World world;
    struct Case
    {
        TileType type;
        double fullness;
        double speed;
    };
    // The speeds passed in are 1, 2 and 3 for ground, water and lava, so each result tells which
    // one was picked. 0 means impassable: full tiles, and gem even at fullness 0.
    const std::vector<Case> cases{
        {TileType::dirt, 0.0, 1.0},
        {TileType::gold, 0.0, 1.0},
        {TileType::rock, 0.0, 1.0},
        {TileType::water, 0.0, 2.0},
        {TileType::lava, 0.0, 3.0},
        {TileType::gem, 0.0, 0.0},
        {TileType::dirt, 100.0, 0.0},
        {TileType::gem, 100.0, 0.0},
    };
    for (const Case& c : cases)
    {
        Tile tile(&world.map(), 0, 0, c.type, c.fullness);
        EXPECT_DOUBLE_EQ(c.speed, tile.getCreatureSpeedDefault(1.0, 2.0, 3.0)) << tileTypeToString(c.type);
    }
}

TEST(TileTest, cullingHidesTheTileAndItsEntitiesOnlyWhenNoCullerShowsIt)
{
    World world(false);
    world.makeGrid(2, 2, TileType::dirt, 0.0);
    Tile* tile = world.tile(0, 1);
    ChickenEntity chicken(&world.map(), "Chicken");
    // A new client tile is not shown by any culler yet, so the chicken is hidden the moment it is
    // added. Only the lowest bit of the mask is checked here.
    tile->addEntity(&chicken);
    EXPECT_EQ(1u, chicken.getHiddenMask() & 1u) << "put on a culled tile";

    // 1 and 2 are separate bits, one for each culler. Either of them is enough to show the tile.
    tile->setTileCullingFlags(1, true, true);
    tile->setTileCullingFlags(2, true, true);
    EXPECT_EQ(0u, chicken.getHiddenMask() & 1u);
    // Culler 1 lets go while bit 2 is still set, so tile and chicken stay visible.
    tile->setTileCullingFlags(1, false, true);
    EXPECT_EQ(0u, tile->getHiddenMask() & 1u);
    EXPECT_EQ(0u, chicken.getHiddenMask() & 1u);
    // The last bit is gone, and now the tile and the entity on it are hidden together.
    tile->setTileCullingFlags(2, false, true);
    EXPECT_EQ(1u, tile->getHiddenMask() & 1u);
    EXPECT_EQ(1u, chicken.getHiddenMask() & 1u);
    // The chicken is destroyed before the world, so it must leave the tile while both still exist.
    tile->removeEntity(&chicken);
}

TEST(TileTest, firstSightOfTheLocalSeatIsKept)
{
    World world(false);
    world.makeGrid(2, 2);
    Tile* tile = world.tile(1, 0);
    // Saying that there is no vision does not count as a first sight.
    tile->setLocalPlayerHasVision(false);
    EXPECT_FALSE(tile->getLocalPlayerRevealed());
    tile->setLocalPlayerHasVision(true);
    tile->setLocalPlayerHasVision(true);
    EXPECT_TRUE(tile->getLocalPlayerRevealed());
    EXPECT_TRUE(tile->getLocalPlayerHasVision());
    // Losing sight resets the current vision only. The revealed state is never taken back by this
    // call.
    tile->setLocalPlayerHasVision(false);
    EXPECT_TRUE(tile->getLocalPlayerRevealed());
    EXPECT_FALSE(tile->getLocalPlayerHasVision());
}

TEST(TileTest, copyTileDataTakesTheStoredStateOnly)
{
    World world;
    world.makeGrid(3, 3);
    Seat* seat = world.addSeat(1, 1);
    world.startGame();
    Tile* source = world.tile(0, 0);
    source->claimTile(seat);
    // A distinct mesh name shows whether the copy takes it along.
    source->setMeshName("Claimed");
    Tile* target = world.tile(2, 2);
    // Owner, claim, mesh name and visual are taken over. Position and name stay with the target,
    // since they identify its place in the grid.
    target->copyTileData(*source);
    EXPECT_EQ(seat, target->getSeat());
    EXPECT_EQ("Claimed", target->getMeshName());
    EXPECT_EQ(TileVisual::claimedFull, target->getTileVisual());
    EXPECT_DOUBLE_EQ(1.0, target->getClaimedPercentage());
    EXPECT_EQ(2, target->getX());
    EXPECT_EQ("Tile_2_2", target->getName());
}

TEST(TileTest, listenersHearEntitiesAndClaims)
{
    // Counts the calls without looking at the tile, so an extra notification fails the test as
    // surely as a missing one.
    struct Counter : public TileStateListener
    {
        int calls = 0;
        void tileStateChanged(Tile&) override { ++calls; }
    };
    World world;
    world.makeGrid(2, 2, TileType::dirt, 0.0);
    Seat* seat = world.addSeat(1, 1);
    world.startGame();
    Tile* tile = world.tile(1, 1);
    Counter counter;
    tile->addTileStateListener(counter);
    ChickenEntity chicken(&world.map(), "Chicken");
    tile->addEntity(&chicken);
    tile->removeEntity(&chicken);
    tile->claimTile(seat);
    tile->unclaimTile();
    // The two entity changes and the two claim changes make up the 4 calls. Nothing has changed
    // since the unclaim, so this recompute adds none.
    tile->computeTileVisual();
    EXPECT_EQ(4, counter.calls);
    // The tile holds a reference to a local listener, so it is removed before it goes out of
    // scope. A second removal finds nothing and answers false.
    EXPECT_TRUE(tile->removeTileStateListener(counter));
    EXPECT_FALSE(tile->removeTileStateListener(counter));
}

TEST(TileTest, aReplacedOrRefusedLavaTileLeavesNoActiveObjectBehind)
{
    World world;
    // Only the memory is allocated, so the active list is filled by nothing but the tiles added
    // below.
    ASSERT_TRUE(world.map().allocateMapMemory(3, 3));
    // This is a reference to the live list, so each later check sees its current content.
    const std::vector<GameEntity*>& active = world.map().getActiveObjects();

    TileLava* lava = new TileLava(&world.map(), 1, 1);
    // Once the tile is accepted it belongs to the map, and lava is registered as an active object
    // exactly once.
    ASSERT_TRUE(world.map().addTile(lava));
    EXPECT_EQ(1, std::count(active.begin(), active.end(), lava));

    // The replaced lava tile leaves the active objects before it is deleted.
    Tile* dirt = new Tile(&world.map(), 1, 1);
    // The new tile takes the same cell and the map deletes the old one. The lava pointer must not
    // be used from here on, so the check below asks only whether the list is empty.
    ASSERT_TRUE(world.map().addTile(dirt));
    EXPECT_EQ(dirt, world.map().getTile(1, 1));
    EXPECT_TRUE(active.empty());

    // A lava tile the grid refuses is not registered (its caller deletes it).
    TileLava* outside = new TileLava(&world.map(), 5, 1);
    EXPECT_FALSE(world.map().addTile(outside));
    EXPECT_TRUE(active.empty());
    delete outside;
}

/*
 * Checks what a room does whatever its kind: covering and losing tiles, level lines, absorbing
 * neighbours, repair, sorting and restoring vision. A room keeps covered and destroyed tiles in
 * two lists, with hit points and the seats that know the tile in its tile data, and each covered
 * tile points back to its room. Most tests build rooms with makeRoom(), change a tile or two and
 * compare both lists. Log lines and sent messages pile up in the fixture, so they are cleared
 * before the step under test where older ones could interfere.
 */
#include "RoomTestSupport.h"

#include <sstream>

using namespace roomtest;

namespace
{
// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class RoomBaseTest : public RoomMapTest
{
};
}

TEST_F(RoomBaseTest, SetupCoversTheTilesWithFullHitPoints)
{
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 2, 1), "Library_1");
    ASSERT_EQ(2u, room->numCoveredTiles());
    for (Tile* t : rect(1, 1, 2, 1))
    {
        EXPECT_EQ(room, t->getCoveringBuilding());
        EXPECT_TRUE(t->getIsRoom());
        EXPECT_DOUBLE_EQ(10.0, room->getHP(t));
    }
    EXPECT_EQ(GameEntityType::room, room->getObjectType());
    // Nobody uses the room yet, so index 0 is already past the end and yields null.
    EXPECT_EQ(nullptr, room->getCreatureUsingRoom(0));
    EXPECT_FALSE(room->canBeRepaired());
}

TEST_F(RoomBaseTest, LevelLinesKeepHitPointsAndOnlyNonAlliedSeats)
{
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 2, 1), "Library_1");
    ASSERT_TRUE(room->removeCoveredTile(tile(2, 1)));
    TileData* data = room->getTileData(tile(1, 1));
    data->mHP = 7.5;
    data->mSeatsKnowing = {seat(1), seat(3), seat(2)};

    std::ostringstream os;
    room->exportToStreamWithHeaders(os);
    // The header counts 2 tiles because the destroyed one is written too, with 0 hit points and no
    // seats. Of the three seats knowing (1, 1) only seat 2 is left, as "1" (how many) and "2" (its
    // id): seat 1 is the owner and seat 3 its ally.
    EXPECT_EQ("7\tLibrary_1\t1\t2\n1\t1\t7.5\t1\t2\n2\t1\t0\t0\n", os.str());

    // Read back: the type first (the table's part), then the room itself.
    std::istringstream is(os.str());
    uint32_t type = 0;
    is >> type;
    TestRoom copy(&mMap, RoomType::library);
    ASSERT_TRUE(copy.importFromStream(is));
    EXPECT_EQ(std::vector<Tile*>{tile(1, 1)}, copy.getCoveredTiles());
    EXPECT_EQ(std::vector<Tile*>{tile(2, 1)}, copy.getCoveredTilesDestroyed());
    EXPECT_DOUBLE_EQ(7.5, copy.getHP(tile(1, 1)));
    const std::vector<Seat*>& knowing = copy.getTileData(tile(1, 1))->mSeatsKnowing;
    // Looks for seat 2 only, so the import may put other seats in the list as well.
    EXPECT_NE(knowing.end(), std::find(knowing.begin(), knowing.end(), seat(2)));
}

TEST_F(RoomBaseTest, TileLinesOfALevel)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::size_t covered;
        std::size_t destroyed;
    };
    // In the last case the line promises two seats and names one. The import fails, but by then
    // the tile is covered, hence 1 covered tile; with the trailing tab it fails before covering
    // anything.
    const Case cases[] = {
        {"7\tA\t1\t1\n3\t3\n", true, 1, 0},        // x and y only: a sound tile
        {"7\tA\t1\t1\n3\t3\t0\t0\n", true, 0, 1},  // no hit points left: destroyed
        {"7\tA\t1\t1\n3\t3\t\n", false, 0, 0},      // a trailing tab and nothing after it
        {"7\tA\t1\t1\n3\t3\t5\t2\t2\n", false, 1, 0}, // a seat id missing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::istringstream is(c.text);
        uint32_t type = 0;
        is >> type;
        TestRoom room(&mMap, RoomType::library);
        EXPECT_EQ(c.ok, room.importFromStream(is));
        EXPECT_EQ(c.covered, room.getCoveredTiles().size());
        EXPECT_EQ(c.destroyed, room.getCoveredTilesDestroyed().size());
        // The failing case also covers one tile but with 5 hit points, so c.ok is needed here.
        // Full hit points are expected where the line gives none.
        if (c.covered == 1 && c.ok)
        {
            EXPECT_DOUBLE_EQ(10.0, room.getHP(tile(3, 3)));
        }
        // The room is a local while the tile lives on in the map: the link is cut before the room
        // goes, and the next case finds the tile free.
        tile(3, 3)->setCoveringBuilding(nullptr);
    }

    mLog.clear();
    // Two seats are listed, 2 and 9. The unknown one is logged and does not make the import fail.
    std::istringstream unknownSeat("7\tA\t1\t1\n3\t3\t5\t2\t2\t9\n");
    uint32_t type = 0;
    unknownSeat >> type;
    TestRoom room(&mMap, RoomType::library);
    EXPECT_TRUE(room.importFromStream(unknownSeat));
    EXPECT_TRUE(logged(LogLevel::critical, "room=A, seatId=9"));
    tile(3, 3)->setCoveringBuilding(nullptr);
}

TEST_F(RoomBaseTest, InTheEditorTileLinesHoldOnlyCoordinatesAndNoDestroyedTile)
{
    mServer.setEditor(true);
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 2, 1), "Library_1");
    ASSERT_TRUE(room->removeCoveredTile(tile(2, 1)));
    std::ostringstream os;
    room->exportToStreamWithHeaders(os);
    // The tile count is 1 here, not 2 as in a game, since it must match the lines that follow.
    EXPECT_EQ("7\tLibrary_1\t1\t1\n1\t1\n", os.str());
}

TEST_F(RoomBaseTest, NeighboursOfTheSameSeatAndKindAreAbsorbed)
{
    TestRoom* a = makeRoom(RoomType::library, seat(1), rect(0, 0, 1, 1), "Library_1");
    TestRoom* b = makeRoom(RoomType::library, seat(1), rect(2, 0, 2, 1), "Library_2");
    TestRoom* otherKind = makeRoom(RoomType::hatchery, seat(1), {tile(0, 2)}, "Hatchery_1");
    // Seat 3 is an ally of seat 1, and its room touches the first one at (1, 1); being allied is
    // not enough to be absorbed.
    TestRoom* otherSeat = makeRoom(RoomType::library, seat(3), {tile(1, 2)}, "Library_3");
    b->getTileData(tile(2, 0))->mHP = 4.0;
    mLog.clear();

    a->absorbNeighbourRooms();

    EXPECT_TRUE(logged(LogLevel::normal, "SERVER - Room=Library_1 is absorbing room=Library_2"));
    std::vector<Tile*> expected = rect(0, 0, 2, 1);
    EXPECT_EQ(expected, a->getCoveredTiles()); // sorted by x, then y
    EXPECT_DOUBLE_EQ(4.0, a->getHP(tile(2, 0)));
    EXPECT_EQ(a, tile(2, 1)->getCoveringBuilding());
    EXPECT_EQ(0u, b->numCoveredTiles());
    // The absorbed room is not deleted: it keeps its former tiles as destroyed ones with 0 hit
    // points, while the 4.0 of (2, 0) has moved to the other room.
    EXPECT_EQ(rect(2, 0, 2, 1), b->getCoveredTilesDestroyed());
    EXPECT_DOUBLE_EQ(0.0, b->getHP(tile(2, 0)));
    EXPECT_EQ(1u, otherKind->numCoveredTiles());
    EXPECT_EQ(1u, otherSeat->numCoveredTiles());
}

TEST_F(RoomBaseTest, AbsorbingATileTheRoomOnceLostLeavesItOnlyAmongTheCoveredTiles)
{
    TestRoom* a = makeRoom(RoomType::library, seat(1), rect(0, 0, 1, 0), "Library_1");
    ASSERT_TRUE(a->removeCoveredTile(tile(1, 0)));
    TestRoom* b = makeRoom(RoomType::library, seat(1), {tile(1, 0)}, "Library_2");
    // (1, 0) is in the destroyed list of the first room at this point. Left there, it would stand
    // in both lists at once.
    a->absorbRoom(b);
    EXPECT_EQ(rect(0, 0, 1, 0), a->getCoveredTiles());
    EXPECT_TRUE(a->getCoveredTilesDestroyed().empty());
    EXPECT_DOUBLE_EQ(10.0, a->getHP(tile(1, 0)));
}

TEST_F(RoomBaseTest, RepairCountsAndBringsBackOnlyTilesStillBuildable)
{
    ScopedTestFactory factory(RoomType::library, 30);
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(0, 0, 3, 0), "Library_1");
    for (int32_t x = 1; x <= 3; ++x)
        ASSERT_TRUE(room->removeCoveredTile(tile(x, 0)));
    tile(3, 0)->claimTile(seat(2)); // now an enemy tile

    EXPECT_TRUE(room->canBeRepaired());
    // Three tiles are destroyed, but (3, 0) is now claimed by seat 2, so two are paid for at 30
    // each.
    EXPECT_EQ(2 * 30, room->getRepairCost());
    EXPECT_TRUE(room->repairRoom());
    EXPECT_EQ(3u, room->numCoveredTiles());
    // The lost enemy tile leaves the list as well, although it is not rebuilt; otherwise the room
    // would go on having a destroyed tile.
    EXPECT_TRUE(room->getCoveredTilesDestroyed().empty());
    EXPECT_NE(nullptr, tile(2, 0)->getCoveringBuilding());
    EXPECT_EQ(nullptr, tile(3, 0)->getCoveringBuilding());
    EXPECT_TRUE(logged(LogLevel::normal, "Repairing room=Library_1, tile=[1,0]"));
    EXPECT_FALSE(room->canBeRepaired());

    TestRoom* temple = makeRoom(RoomType::dungeonTemple, seat(1), {tile(5, 5)}, "Temple");
    ASSERT_TRUE(temple->removeCoveredTile(tile(5, 5)));
    // A destroyed tile alone does not make a room repairable; this kind refuses and costs nothing.
    EXPECT_FALSE(temple->canBeRepaired());
    EXPECT_EQ(0, temple->getRepairCost());
}

TEST_F(RoomBaseTest, LevelOrderIsSeatThenKindThenName)
{
    TestRoom a(&mMap, RoomType::library);
    a.setupRoom("B", seat(1), {});
    TestRoom b(&mMap, RoomType::dormitory);
    b.setupRoom("Z", seat(1), {});
    TestRoom c(&mMap, RoomType::dormitory);
    c.setupRoom("A", seat(2), {});
    TestRoom d(&mMap, RoomType::library);
    d.setupRoom("A", seat(1), {});
    std::vector<Room*> rooms = {&c, &a, &b, &d};
    std::sort(rooms.begin(), rooms.end(), Room::compareRooms);
    // The room of seat 2 comes last despite its name "A". Within seat 1 the dormitory "Z" precedes
    // both libraries, as the kind counts before the name, and only the libraries are sorted by
    // name.
    EXPECT_EQ((std::vector<Room*>{&b, &d, &a, &c}), rooms);
    EXPECT_EQ("typeRoom\tname\tseatId\tnumTiles\t\tSubsequent Lines: tileX\ttileY", Room::getRoomStreamFormat());
}

TEST_F(RoomBaseTest, RestoringVisionSendsEachHumanSeatTheTilesItKnew)
{
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 2, 1), "Library_1");
    room->getTileData(tile(1, 1))->mSeatsKnowing = {seat(1), seat(2), seat(3)};
    room->getTileData(tile(2, 1))->mSeatsKnowing = {seat(2)};
    // Drops whatever was sent while the room was set up, so that the count below covers the
    // restored vision only.
    mServer.flush();

    room->restoreSeatsVision();
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(2u, sent.size()); // seat 3 has no human player
    for (RecordingServer::Sent& s : sent)
    {
        EXPECT_EQ(ServerNotificationType::refreshTiles, s.type);
        uint32_t nbTiles = readField<uint32_t>(s.fields);
        EXPECT_EQ(1u, readField<uint32_t>(s.fields));
        // Seat 2 knew both tiles and seat 1 only (1, 1). The player is looked up in each message,
        // so the order of sending does not matter.
        EXPECT_EQ(s.player == player(2) ? 2u : 1u, nbTiles);
    }
}

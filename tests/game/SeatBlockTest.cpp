/*
 * Checks the text block that stores a seat in a level or saved game: its keys, three skill lists
 * and, for a human player in a game, what it knows of the tiles. Seats are written with
 * exportToStream, compared with the exact text and read back through importFromStream. The reader
 * goes by a fixed order of keys and blocks; the tests separate errors that reject the block from
 * bad entries that are skipped. Ever-visited tiles are kept in the map, which is why its flags are
 * allocated before they are used.
 */
#include "GameWorld.h"

#include <gtest/gtest.h>

#include <sstream>

using GameTest::skills;
using GameTest::values;
using GameTest::World;

namespace
{
// The skill blocks in the order the reader expects; even an empty list keeps its opening and
// closing tag.
const std::string SKILL_BLOCKS_EMPTY = "[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n[/SkillNotAllowed]\n"
                                       "[SkillPending]\n[/SkillPending]\n";

// The ids are passed as text so that a case can also give a list of teams such as 0/2.
std::string header(const std::string& seatId, const std::string& teamId)
{
    return "seatId\t" + seatId + "\nteamId\t" + teamId
        + "\nplayer\tAI\nfaction\tKeeper\nstartingX\t3\nstartingY\t5\ncolorId\t2\ngold\t100\ngoldMined\t7\n"
          "mana\t1500.5\n";
}

std::string exported(const Seat& seat)
{
    std::ostringstream os;
    EXPECT_TRUE(seat.exportToStream(os));
    return os.str();
}

//! The 23 tile-visual blocks, with the given lines inside the claimedFull one.
std::string tileLists(const std::string& claimedFullLines)
{
    std::string out;
    // 26 values less the three skipped ones (2, 4 and 6) make the 23 blocks, written in the order
    // of their values. Value 10 is claimedFull, the block that takes the given lines.
    for (int32_t value = 1; value <= 26; ++value)
    {
        if (value == 2 || value == 4 || value == 6)
            continue;
        std::string name = tileVisualToString(static_cast<TileVisual>(value));
        out += "[" + name + "]\n" + (value == 10 ? claimedFullLines : "") + "[/" + name + "]\n";
    }
    return out;
}
}

TEST(SeatBlockTest, PlainSeatWritesItsKeysAndReadsBack)
{
    GameTest::buildSkillTree();
    World world(3, 3, {});
    Seat seat(&world.mMap);
    seat.mId = 4;
    // mTeamId is left at -1, meaning not chosen yet, so the whole list is written as 1/2/3.
    seat.mAvailableTeamIds = { 1, 2, 3 };
    seat.mPlayerType = "Choice";
    seat.mFaction = "Keeper";
    seat.mStartingX = 3;
    seat.mStartingY = 5;
    seat.mColorId = "2";
    seat.mGold = 100;
    seat.mGoldMined = 7;
    seat.mMana = 1500.5;
    seat.mSkillNotAllowed = skills({ 22 });
    ASSERT_TRUE(seat.setSkillsDone(skills({ 11 })));
    ASSERT_TRUE(seat.setSkillTree(skills({ 8 })));

    const std::string text = exported(seat);
    // This seat has no player in a game, so the player type is written as stored and no tile lists
    // follow. Skills 11, 22 and 8 appear under their names roomTreasury, spellCreatureHeal and
    // roomLibrary.
    EXPECT_EQ(text, "seatId\t4\nteamId\t1/2/3\nplayer\tChoice\nfaction\tKeeper\nstartingX\t3\nstartingY\t5\n"
                    "colorId\t2\ngold\t100\ngoldMined\t7\nmana\t1500.5\n[SkillDone]\nroomTreasury\n[/SkillDone]\n"
                    "[SkillNotAllowed]\nspellCreatureHeal\n[/SkillNotAllowed]\n[SkillPending]\nroomLibrary\n"
                    "[/SkillPending]\n");

    // The export stops before the closing tag, but the reader needs it, so it is added by hand.
    std::istringstream is(text + "[/Seat]\n");
    Seat read(&world.mMap);
    ASSERT_TRUE(read.importFromStream(is));
    EXPECT_EQ(read.mId, 4);
    EXPECT_EQ(read.mTeamId, -1);
    EXPECT_EQ(read.mAvailableTeamIds, (std::vector<int32_t>{ 1, 2, 3 }));
    EXPECT_EQ(read.mPlayerType, "Choice");
    EXPECT_EQ(read.mStartingY, 5);
    EXPECT_EQ(read.mGoldMined, 7);
    EXPECT_EQ(read.mMana, 1500.5);
    EXPECT_EQ(values(read.getSkillDone()), (std::vector<int32_t>{ 11 }));
    EXPECT_EQ(values(read.getSkillNotAllowed()), (std::vector<int32_t>{ 22 }));
    EXPECT_EQ(values(read.getSkillPending()), (std::vector<int32_t>{ 8 }));
    EXPECT_TRUE(read.getLoadedTilesStates().empty());
    // Writing the seat it has read must give the same text, which also covers the fields not
    // compared one by one.
    EXPECT_EQ(exported(read), text);

    // A chosen team is written alone and reads back as the only available team.
    seat.mTeamId = 2;
    std::istringstream chosen(exported(seat) + "[/Seat]\n");
    Seat readChosen(&world.mMap);
    ASSERT_TRUE(readChosen.importFromStream(chosen));
    EXPECT_EQ(readChosen.mAvailableTeamIds, (std::vector<int32_t>{ 2 }));
}

TEST(SeatBlockTest, PlayersInAGameAreWrittenAsHumanOrAI)
{
    World world(3, 3, { { 1, 1 }, { 2, 2 } });
    world.player(2)->setIsHuman(false);
    world.seat(1)->mPlayerType = "Choice";
    world.seat(2)->mPlayerType = "Choice";
    // Once a seat has a player, whether that player is human decides the word, and the stored
    // "Choice" is not written.
    EXPECT_NE(exported(*world.seat(1)).find("player\tHuman\n"), std::string::npos);
    EXPECT_NE(exported(*world.seat(2)).find("player\tAI\n"), std::string::npos);
    // A computer seat keeps no knowledge and writes no tile lists.
    EXPECT_EQ(exported(*world.seat(2)).find("[markedTiles]"), std::string::npos);
}

TEST(SeatBlockTest, HumanSeatKnowledgeRoundTripsThroughASavedGame)
{
    GameTest::buildSkillTree();
    World world(5, 4, { { 1, 1 }, { 2, 2 } });
    ASSERT_TRUE(world.mMap.allocateSeatTileFlags(5, 4, 3));
    Seat* seat = world.seat(1);
    seat->mFaction = "Keeper";
    seat->mColorId = "1";
    seat->initTileKnowledge(&world.mMap, 5, 4);
    Tile* wall = world.tile(2, 3);
    // Seat 2 owns the wall, but seat 1 knows this only after the update. The tile then appears in
    // the claimedFull block as x, y and owner: 2, 3, 2.
    wall->claimTile(world.seat(2));
    seat->updateTileStateForSeat(wall, false);
    seat->setTileMarkedForDigging(world.tile(1, 1), true);
    ASSERT_TRUE(world.mMap.setTileEverVisited(1, 0, 1));
    ASSERT_TRUE(world.mMap.setTileEverVisited(1, 4, 3));

    const std::string text = exported(*seat);
    // Tile lists separate their numbers with tabs, the ever-visited list with a space; since the
    // text is compared exactly, the difference matters.
    const std::string expectedTail = tileLists("2\t3\t2\n") + "[markedTiles]\n1\t1\n[/markedTiles]\n"
        + "[EverVisitedTiles]\n0 1\n4 3\n[/EverVisitedTiles]\n";
    ASSERT_GE(text.size(), expectedTail.size());
    // Just the end of the text is compared, as the keys and skill lists are covered by the test of
    // the plain seat.
    EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);

    // Read into a fresh seat of the same map: the lists wait for the game start.
    world.mMap.allocateSeatTileFlags(5, 4, 3);
    std::istringstream is(text + "[/Seat]\n");
    Seat read(&world.mMap);
    ASSERT_TRUE(read.importFromStream(is));
    const auto& loaded = read.getLoadedTilesStates();
    // One state comes from the claimedFull block and one from the marked tiles, both keyed by x
    // and y.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.at({ 2, 3 }).mTileVisual, TileVisual::claimedFull);
    EXPECT_EQ(loaded.at({ 2, 3 }).mSeatIdOwner, 2);
    EXPECT_TRUE(loaded.at({ 1, 1 }).mMarkedForDigging);
    EXPECT_TRUE(world.mMap.isTileEverVisited(1, 4, 3));
    // (3, 4) is the visited tile (4, 3) with x and y swapped, which would show up if the reader
    // mixed them.
    EXPECT_FALSE(world.mMap.isTileEverVisited(1, 3, 4));
}

TEST(SeatBlockTest, BlockReaderRefusesBadBlocksAndSkipsBadEntries)
{
    World world(4, 4, {});
    ASSERT_TRUE(world.mMap.allocateSeatTileFlags(4, 4, 2));
    struct Case
    {
        const char* name;
        std::string text;
        bool ok;
        const char* logged; // empty: not checked
    };
    // A forbidden seat id, a wrong key, a cut text, a bad number or a block out of order rejects
    // the seat. A forbidden team in a list or a visited tile outside the map is logged and
    // skipped, and reading goes on, so those two cases expect true.
    const Case cases[] = {
        { "rogue seat id", header("0", "1") + SKILL_BLOCKS_EMPTY + "[/Seat]", false, "WARNING: Forbidden seatId used" },
        { "negative seat id", header("-3", "1") + SKILL_BLOCKS_EMPTY + "[/Seat]", false,
            "WARNING: Forbidden seatId used" },
        { "rogue team among others", header("2", "0/2") + SKILL_BLOCKS_EMPTY + "[/Seat]", true,
            "WARNING: forbidden teamId in seat id=2" },
        { "wrong key", "seatId\t2\nteamId\t1\nplayer\tAI\nfactio\tKeeper\n", false,
            "WARNING: expected faction and read factio" },
        { "cut short", header("2", "1") + "[SkillDone]\nroomArena\n", false, "is >> str" },
        { "bad number", "seatId\tx2\n", false, "is >> mId" },
        { "tile lists out of order", header("2", "1") + SKILL_BLOCKS_EMPTY + "[goldGround]\n[/goldGround]\n", false,
            "WARNING: expected [dirtGround] and read [goldGround]" },
        { "tile lists without marked tiles", header("2", "1") + SKILL_BLOCKS_EMPTY + tileLists("") + "[/Seat]", false,
            "WARNING: expected [markedTiles] and read [/Seat]" },
        { "ever-visited tile outside the map", header("2", "1") + SKILL_BLOCKS_EMPTY + tileLists("")
              + "[markedTiles]\n[/markedTiles]\n[EverVisitedTiles]\n9 9\n1 1\n-1 0\n[/EverVisitedTiles]\n[/Seat]",
            true, "Ever visited tile refused seatId=2, x=9, y=9" },
        { "unknown token after the lists", header("2", "1") + SKILL_BLOCKS_EMPTY + tileLists("")
              + "[markedTiles]\n[/markedTiles]\n[Other]\n", false, "WARNING: expected [/Seat] and read [Other]" },
    };
    for (const Case& c : cases)
    {
        // A new log per case keeps a message from an earlier text from satisfying the check.
        ConfigTest::ScopedLog log;
        std::istringstream is(c.text);
        Seat seat(&world.mMap);
        EXPECT_EQ(seat.importFromStream(is), c.ok) << c.name;
        // The messages are not all written at the same level, so either one is accepted.
        EXPECT_TRUE(log.contains(LogLevel::critical, c.logged) || log.contains(LogLevel::normal, c.logged))
            << c.name;
    }
    // The good entry 1 1 stands between the refused 9 9 and -1 0 and must still be stored.
    EXPECT_TRUE(world.mMap.isTileEverVisited(2, 1, 1));
}

TEST(SeatBlockTest, SkillListsIgnoreUnknownNamesAndRepeats)
{
    World world(3, 3, {});
    // Names are case-sensitive, so roomarena is unknown. An earlier list wins over a later one:
    // trapSpike is already done and drops out of the forbidden list, and from the pending list
    // roomArena (done) and spellEyeEvil (forbidden) drop out, which leaves roomCrypt once.
    std::istringstream is(header("2", "1")
        + "[SkillDone]\nroomArena\nroomarena\nnullSkillType\nroomArena\ntrapSpike\n[/SkillDone]\n"
          "[SkillNotAllowed]\ntrapSpike\nspellEyeEvil\n[/SkillNotAllowed]\n"
          "[SkillPending]\nroomArena\nspellEyeEvil\nroomCrypt\nroomCrypt\n[/SkillPending]\n[/Seat]");
    Seat seat(&world.mMap);
    ASSERT_TRUE(seat.importFromStream(is));
    EXPECT_EQ(values(seat.getSkillDone()), (std::vector<int32_t>{ 1, 17 }));
    EXPECT_EQ(values(seat.getSkillNotAllowed()), (std::vector<int32_t>{ 27 }));
    EXPECT_EQ(values(seat.getSkillPending()), (std::vector<int32_t>{ 5 }));
}

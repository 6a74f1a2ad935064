/*
 * Exercises the reading, summarising and writing of level files, mainly through GameMap::loadLevel
 * and MapHandler. Most tests take the empty but valid level of minimalLevel, swap one part of it
 * with replaced, write it to the test's temporary folder and load it into a new server map. They
 * then look at the map, at the captured log lines and at the refusal text given to the player.
 * Round trips compare one written file with the file written after reading it back, since a
 * hand-written source may be laid out differently. Tests that need configured classes create a
 * ConfigManager first, so that it outlives the maps using it.
 */
#include "../fixtures/defs/LogCapture.h"
#include "ForgedLogText.h"
#include "TestSupport.h"

#include "entities/ChickenEntity.h"
#include "entities/CraftedTrap.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/GameEntityType.h"
#include "entities/MapLight.h"
#include "entities/MissileOneHit.h"
#include "entities/SkillEntity.h"
#include "entities/Tile.h"
#include "entities/TileLava.h"
#include "entities/TreasuryObject.h"
#include "entities/Weapon.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "giftboxes/GiftBoxSkill.h"
#include "goals/Goal.h"
#include "utils/ConfigManager.h"
#include "utils/ResourceManager.h"

#include <boost/filesystem.hpp>
#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>

#include <unistd.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace
{
const std::string LEVELS = std::string(BD_TEST_FIXTURES) + "levels/";

bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    // The whole line has to be equal; a line that merely contains the text does not count. An
    // expected message must therefore be given in full.
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool hasLine(const std::string& text, const std::string& line)
{
    // Matching whole lines matters for tile lines: "6\t4\t1\t99" must not be found inside a longer
    // line with more columns.
    return contains(TestSupport::splitLines(text), line);
}

//! The frame of a valid level with nothing in it; the error cases break one part of it.
std::string minimalLevel()
{
    // Several tests replace an opening tag together with the closing tag right after it, so the
    // sections must stay empty and adjacent. The map is 3 by 3 with no tile listed, and the
    // definition and script sections are left out because a level may lack them.
    return "Barrowdeep_Version:0.7.1\n[Info]\nName\tM\n[/Info]\n[Seats]\n[/Seats]\n[Goals]\n[/Goals]\n"
           "[Tiles]\n3 3\n[/Tiles]\n[Rooms]\n[/Rooms]\n[Traps]\n[/Traps]\n[Lights]\n[/Lights]\n"
           "[Creatures]\n[/Creatures]\n[Spells]\n[/Spells]\n[CraftedTraps]\n[/CraftedTraps]\n"
           "[SkillEntity]\n[/SkillEntity]\n[GiftBoxEntity]\n[/GiftBoxEntity]\n[Missiles]\n[/Missiles]\n"
           "[TreasuryObject]\n[/TreasuryObject]\n[Chickens]\n[/Chickens]\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Just the first occurrence is replaced. A pattern that is not found fails the test at once;
    // otherwise a changed frame would leave the level intact and a refusal case would be testing a
    // valid file.
    size_t pos = text.find(from);
    EXPECT_NE(std::string::npos, pos) << from;
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

class MapHandlerTest : public ::testing::Test
{
protected:
    //! Loads the file into a fresh server map and writes it again; returns the written text.
    std::string loadAndWrite(const std::string& levelFile, const std::string& outFile, GameMap& gameMap)
    {
        // These are EXPECT checks because GoogleTest allows the ASSERT forms only in functions
        // returning void. After a failed load the function still goes on and returns whatever was
        // written.
        EXPECT_TRUE(gameMap.loadLevel(levelFile)) << levelFile;
        gameMap.createAllEntities();
        EXPECT_TRUE(MapHandler::writeGameMapToFile(outFile, gameMap));
        return readFile(outFile);
    }

    std::map<GameEntityType, int> countKinds(const GameMap& gameMap)
    {
        std::map<GameEntityType, int> counts;
        // A kind without entities has no entry in the map, so the size of the result is the number
        // of different kinds present.
        for (RenderedMovableEntity* entity : gameMap.getRenderedMovableEntities())
            ++counts[entity->getObjectType()];
        return counts;
    }

    // GoogleTest makes a new fixture object for each test, so the log and the folder start empty
    // every time. Within one test the log keeps growing, which is why loops over cases clear it
    // before each load.
    LogCapture mLog;
    TestSupport::TempDir mDir;
};

TEST_F(MapHandlerTest, SummaryOfAFourSeatLevel)
{
    LevelInfo info;
    // The expected slot line adds up to the four seats: one for a player, two for computer keepers
    // and one open to choice. The description keeps the trailing blank that the level's text has.
    ASSERT_TRUE(MapHandler::getMapInfo(LEVELS + "four_seats.level", info));
    EXPECT_EQ("Four Seats", info.mLevelName);
    EXPECT_EQ("Four Seats\n\nTwo computer keepers \n\nPlayer slot(s): 1 / AI: 2 / Configurable: 1\n\nSize: 12x7\n\n",
        info.mLevelDescription);

    // In this second summary the level name is followed directly by the size, with neither a
    // description nor a slot line in between.
    LevelInfo choice;
    ASSERT_TRUE(MapHandler::getMapInfo(LEVELS + "choice_only.level", choice));
    EXPECT_EQ("Open Choice\n\nSize: 5x5\n\n", choice.mLevelDescription);

    // End of data inside a seat block, a wrong version or no [Info] refuse the summary.
    const std::string broken[] = {
        "Barrowdeep_Version:0.7.1\n[Info]\nName\tX\n[/Info]\n[Seats]\n[Seat]\nplayer\tHuman\n",
        "Barrowdeep_Version:0.7.0\n[Info]\nName\tX\n[/Info]\n",
        "Barrowdeep_Version:0.7.1\n[Seats]\n",
        "Barrowdeep_Version:0.7.1\n[Info]\nName\tX\n",
    };
    // The last of the four texts opens [Info] and never closes it. One file name is reused for all
    // of them, while each gets a LevelInfo of its own, so no value of an earlier summary can be
    // mistaken for this one's.
    for (const std::string& text : broken)
    {
        writeFile(mDir.path() + "broken.level", text);
        LevelInfo refused;
        EXPECT_FALSE(MapHandler::getMapInfo(mDir.path() + "broken.level", refused)) << text;
    }
}

// The summary says whether a level has something to play: a seat (not the rogue one) with a
// dungeon temple or a creature. A new level, a bare seat, a temple of the rogue seat or
// only other rooms have nothing.
TEST_F(MapHandlerTest, SummaryTellsWhetherASeatHasATempleOrACreature)
{
    // One temple tile at (1, 1): the room line holds the type, the name, the seat and the number
    // of tiles. The rogue case below changes the seat column from 1 to 0, with the line break in
    // its pattern to pin down the right column.
    const std::string temple = "[Room]\n1\tDungeonTemple_1\t1\t1\n1\t1\n[/Room]\n";
    struct Case
    {
        const char* what;
        std::string rooms;
        std::string creatures;
        bool playable;
    };
    // The creature lines stop after "max", well short of a full line. The summary is expected to
    // judge them all the same, from the seat in the first column.
    const Case cases[] = {
        {"nothing", "", "", false},
        {"temple of seat 1", temple, "", true},
        {"temple of the rogue seat", replaced(temple, "\t1\t1\n1", "\t0\t1\n1"), "", false},
        {"treasury only", "[Room]\n3\tTreasury_1\t1\t1\n1\t1\n[/Room]\n", "", false},
        {"creature of seat 2",  "", "2\tDelver1\tCreature_Delver.mesh\t1\t1\t0\tDelver\t1\t0\tmax\n", true},
        {"rogue creature", "", "0\tDelver1\tCreature_Delver.mesh\t1\t1\t0\tDelver\t1\t0\tmax\n", false},
    };
    for (const Case& c : cases)
    {
        // The two sections are filled one after the other. A case with empty text replaces a
        // section by itself, so the first row checks the plain frame.
        std::string level = replaced(minimalLevel(), "[Rooms]\n[/Rooms]", "[Rooms]\n" + c.rooms + "[/Rooms]");
        level = replaced(level, "[Creatures]\n[/Creatures]", "[Creatures]\n" + c.creatures + "[/Creatures]");
        writeFile(mDir.path() + "l.level", level);
        LevelInfo info;
        // A refused summary would leave the flag without meaning, so the test stops here instead
        // of comparing it.
        ASSERT_TRUE(MapHandler::getMapInfo(mDir.path() + "l.level", info)) << c.what;
        EXPECT_EQ(c.playable, info.mHasSomethingToPlay) << c.what;
    }
    // The shipped levels all have something to play.
    LevelInfo shipped;
    ASSERT_TRUE(MapHandler::getMapInfo(std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level", shipped));
    EXPECT_TRUE(shipped.mHasSomethingToPlay);
}

// A seat whose level never set its start (0, 0, as the editor writes a new level) starts
// over its temple, else over its first creature; a start the level sets stays. The level
// file keeps its own value.
TEST_F(MapHandlerTest, UnsetStartsArePlacedOverTheSeatsDungeons)
{
    boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
    // The manager is created before any map and, as a local, destroyed after them, so configured
    // classes stay valid while a map uses them. The sounds folder it is given is made first.
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path() + "sounds/");
    const std::string shipped = readFile(std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level");
    // Seat 1 alone loses its start here. Seat 2 keeps 26, 11, which lets the first case check both
    // rules in a single load.
    const std::string seat1Unset = replaced(shipped, "startingX\t5\nstartingY\t11", "startingX\t0\nstartingY\t0");
    std::string noRooms = replaced(seat1Unset, "startingX\t26\nstartingY\t11", "startingX\t0\nstartingY\t0");
    // Everything from the first room block up to the closing tag is erased, leaving an empty but
    // valid section. The text for the last case is then cut in the same way from the first
    // creature line on, so no seat has anything left to start from.
    noRooms.erase(noRooms.find("[Room]\n"), noRooms.find("[/Rooms]") - noRooms.find("[Room]\n"));
    std::string nothing = noRooms;
    nothing.erase(nothing.find("1\tDelver1"), nothing.find("[/Creatures]") - nothing.find("1\tDelver1"));

    struct Case
    {
        const char* what;
        std::string level;
        // Seats 1 and 2: x, y, placed.
        int32_t x1, y1;
        bool placed1;
        int32_t x2, y2;
        bool placed2;
    };
    // In the first case the middle of the temple, (5, 11), is also the start the level shipped
    // with, so the placed flag is what shows that the value was worked out. With nothing to go by,
    // the start stays at 0, 0 and is not marked as placed.
    const Case cases[] = {
        // Seat 1's temple covers 4..6 x 10..12.
        {"seat 1 unset", seat1Unset, 5, 11, true, 26, 11, false},
        // Without rooms: the first creature of each seat.
        {"no rooms", noRooms, 4, 8, true, 27, 8, true},
        {"nothing", nothing, 0, 0, false, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        writeFile(mDir.path() + "start.level", c.level);
        GameMap gameMap(true, GameMapType::gameMap);
        ASSERT_TRUE(gameMap.loadLevel(mDir.path() + "start.level")) << c.what;
        const Seat* seat1 = gameMap.getSeatById(1);
        const Seat* seat2 = gameMap.getSeatById(2);
        // Comparing the coordinates as pairs prints both values when either differs.
        EXPECT_EQ(std::make_pair(c.x1, c.y1), std::make_pair(seat1->mStartingX, seat1->mStartingY)) << c.what;
        EXPECT_EQ(std::make_pair(c.x2, c.y2), std::make_pair(seat2->mStartingX, seat2->mStartingY)) << c.what;
        EXPECT_EQ(c.placed1, seat1->isStartPlaced()) << c.what;
        EXPECT_EQ(c.placed2, seat2->isStartPlaced()) << c.what;
        // The rogue seat has no start of its own and must not be given one, whatever the case.
        EXPECT_EQ(0u, gameMap.getSeatById(0)->mStartingX + gameMap.getSeatById(0)->mStartingY) << c.what;

        // Written back as the level had it.
        ASSERT_TRUE(MapHandler::writeGameMapToFile(mDir.path() + "again.level", gameMap)) << c.what;
        const std::string again = readFile(mDir.path() + "again.level");
        const std::size_t seat2Block = again.find("seatId\t2");
        ASSERT_NE(std::string::npos, seat2Block);
        // The first start in the file belongs to seat 1, as seat 0 is not written. The second
        // search begins at seat 2's id line, which stands before that seat's start.
        const std::size_t x1 = again.find("startingX\t");
        const std::size_t x2 = again.find("startingX\t", seat2Block);
        // The text cut out runs from startingX up to colorId and so covers both coordinate lines.
        // A placed start must be written as 0, 0: saving the worked-out position would turn it
        // into a fixed one, and it would no longer follow the temple when the level is edited.
        EXPECT_EQ(c.placed1 ? "startingX\t0\nstartingY\t0" : "startingX\t" + std::to_string(c.x1) + "\nstartingY\t"
                + std::to_string(c.y1), again.substr(x1, again.find("\ncolorId", x1) - x1)) << c.what;
        EXPECT_EQ(c.placed2 ? "startingX\t0\nstartingY\t0" : "startingX\t" + std::to_string(c.x2) + "\nstartingY\t"
                + std::to_string(c.y2), again.substr(x2, again.find("\ncolorId", x2) - x2)) << c.what;
        // The map is emptied while the configuration still exists.
        gameMap.clearAll();
    }
}

TEST_F(MapHandlerTest, HandWrittenLevelLoadsAndRoundTrips)
{
    GameMap first(true, GameMapType::gameMap);
    std::string written = loadAndWrite(LEVELS + "small.level", mDir.path() + "w1.level", first);

    EXPECT_EQ("Small Cave", first.getLevelName());
    EXPECT_EQ("A cave ", first.getLevelDescription());
    EXPECT_EQ("Cave.ogg", first.getLevelMusicFile());
    EXPECT_EQ("Fight.ogg", first.getLevelFightMusicFile());
    EXPECT_EQ("Default", first.getTileSetName());
    EXPECT_EQ(LEVELS + "small.level", first.getLevelFileName());
    ASSERT_NE(nullptr, first.getSeatById(1));
    ASSERT_NE(nullptr, first.getSeatById(2));
    // Seat 0 comes first in the list though the level does not describe it. Indexes into getSeats
    // are therefore not the level's own seat order.
    EXPECT_EQ(0, first.getSeats().front()->getId());
    ASSERT_EQ(2u, first.getGoalsForAllSeats().size());
    EXPECT_EQ(1u, first.getGoalsForAllSeats()[0]->numSuccessSubGoals());
    // A lava tile has a class of its own, so its type value alone would not prove that the right
    // object was made.
    EXPECT_NE(nullptr, dynamic_cast<TileLava*>(first.getTile(5, 3)));
    EXPECT_EQ(TileType::gold, first.getTile(3, 3)->getType());
    EXPECT_EQ(99.0, first.getTile(6, 4)->getFullness());
    EXPECT_TRUE(first.getTile(1, 1)->isClaimed());
    ASSERT_EQ(1u, first.getMapLights().size());
    EXPECT_EQ("Map_light_1", first.getMapLights()[0]->getName());

    // Only tiles that differ from a full unclaimed dirt tile are written.
    EXPECT_TRUE(hasLine(written, "Name\tSmall Cave"));
    EXPECT_TRUE(hasLine(written, "TileSet\tDefault"));
    EXPECT_TRUE(hasLine(written, "8 # MapSizeX"));
    EXPECT_TRUE(hasLine(written, "6 # MapSizeY"));
    EXPECT_TRUE(hasLine(written, "6\t4\t1\t99"));
    EXPECT_TRUE(hasLine(written, "1\t1\t1\t0\t1"));
    // A full, unowned dirt tile is what the reader assumes for a place not listed, so writing it
    // would only make the file longer.
    EXPECT_FALSE(hasLine(written, "0\t0\t1\t100"));
    EXPECT_TRUE(hasLine(written, "[CreatureDefinitions]"));
    EXPECT_TRUE(hasLine(written, "[EquipmentDefinitions]"));
    // Seat 0 must stay out of the file, because a seat block with id 0 makes the reader refuse the
    // whole level.
    EXPECT_EQ(std::string::npos, written.find("seatId\t0"));

    GameMap second(true, GameMapType::gameMap);
    // The comparison is between the two written files and not with the source, whose comments and
    // number formats need not survive. Equal texts show that reading back lost nothing the writer
    // puts down.
    std::string rewritten = loadAndWrite(mDir.path() + "w1.level", mDir.path() + "w2.level", second);
    EXPECT_EQ(written, rewritten);
}

// Every map object kind, lights, goals with both sub-goal blocks, seats and tiles survive a
// write, a read into a fresh server map and a second write unchanged.
TEST_F(MapHandlerTest, WrittenLevelReadsBackByteIdentical)
{
    GameMap source(true, GameMapType::gameMap);
    ASSERT_TRUE(source.createNewMap(6, 5));
    source.setLevelName("Built");
    source.setLevelDescription("Every kind");
    for (int32_t id : {1, 2})
    {
        Seat* seat = new Seat(&source);
        seat->mId = id;
        seat->mTeamId = id;
        seat->mPlayerType = id == 1 ? "Human" : "AI";
        seat->mFaction = "Keeper";
        seat->mColorId = std::to_string(id);
        seat->mGold = 100 * id;
        ASSERT_TRUE(source.addSeat(seat));
    }
    // The goals are nested two deep: the success sub-goal has a fail sub-goal itself. A reader
    // that handled a single level of sub-goals would lose the innermost one, which the last check
    // of the test looks for.
    Goal* goal = new GoalClaimNTiles("ClaimNTiles", "10");
    Goal* success = new GoalMineNGold("MineNGold", "50");
    success->addFailSubGoal(new GoalProtectCreature("ProtectCreature", "Bob"));
    goal->addSuccessSubGoal(success);
    goal->addFailSubGoal(new GoalProtectDungeonTemple("ProtectDungeonTemple", ""));
    source.addGoalForAllSeats(goal);

    // The lines cover an owned dug tile, full gold, lava, water and half-dug dirt, each differing
    // from the default tile in another way, so the writer has to list them all.
    const char* tileLines[] = {"1\t1\t1\t0\t1", "2\t1\t2\t100", "3\t1\t5\t0", "4\t1\t4\t0", "1\t3\t1\t40"};
    for (const char* line : tileLines)
    {
        // The class has to be chosen before the object is made, so the type is read from the line
        // first. The 0, 0 position is a placeholder that loadFromLine replaces with the line's
        // own.
        Tile* tile = Tile::tileTypeFromLine(line) == TileType::lava ? new TileLava(&source, 0, 0)
                                                                     : new Tile(&source, 0, 0);
        ASSERT_TRUE(Tile::loadFromLine(line, tile));
        ASSERT_TRUE(source.addTile(tile));
    }
    // Neighbours are linked after the last addTile, so that the links lead to the tiles now in the
    // grid and not to those they replaced.
    source.setAllNeighbors();

    MapLight* light = new MapLight(&source, 1.0f, 0.5f, 0.25f, 0.1f, 0.2f, 0.3f, 12.0f, 1.0f, 0.5f, 0.25f);
    light->setName(source.nextUniqueNameMapLight());
    light->setPosition(Ogre::Vector3(2.0f, 3.0f, 2.5f));
    light->addToGameMap();

    CraftedTrap* craftedTrap = new CraftedTrap(&source, "Cannon", static_cast<TrapType>(1));
    craftedTrap->setMeshName("TrapKit");
    // One object of each of six kinds, which is the number checked at the end. A kind added to the
    // level format needs an entry here and a higher count there.
    std::vector<RenderedMovableEntity*> objects = {
        new ChickenEntity(&source, "Chicken"),
        new TreasuryObject(&source, 250),
        craftedTrap,
        new SkillEntity(&source, "Book", 40),
        new GiftBoxSkill(&source, "GiftBox", SkillType::roomArena),
        new MissileOneHit(&source, source.getSeatById(1), "Sender", "Cannonball", "", Ogre::Vector3(1.0f, 0.0f, 0.0f),
            2.0, 3.0, 4.0, 5.0, nullptr, false, false, false),
    };
    float x = 1.0f;
    for (RenderedMovableEntity* object : objects)
    {
        // Each object gets an x of its own, so a position that was lost or swapped changes the
        // written text.
        object->setPosition(Ogre::Vector3(x, 2.0f, 0.0f));
        object->addToGameMap();
        x += 1.0f;
    }

    ASSERT_TRUE(MapHandler::writeGameMapToFile(mDir.path() + "w1.level", source));
    std::string written = readFile(mDir.path() + "w1.level");

    GameMap first(true, GameMapType::gameMap);
    std::string rewritten = loadAndWrite(mDir.path() + "w1.level", mDir.path() + "w2.level", first);
    EXPECT_EQ(written, rewritten);
    // If the writer left out a kind, both files would lack it and still be equal. Counting the
    // kinds in the source map against those in the map read back closes that gap.
    EXPECT_EQ(countKinds(source), countKinds(first));
    EXPECT_EQ(6u, countKinds(first).size());
    EXPECT_EQ(1u, first.getMapLights().size());
    ASSERT_EQ(1u, first.getGoalsForAllSeats().size());
    const Goal* readGoal = first.getGoalsForAllSeats()[0];
    EXPECT_EQ(1u, readGoal->numSuccessSubGoals());
    EXPECT_EQ(1u, readGoal->numFailSubGoals());
    EXPECT_EQ(1u, readGoal->getSuccessSubGoal(0)->numFailSubGoals());
}

TEST_F(MapHandlerTest, EmptyNameIsWrittenAsNoName)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.createNewMap(4, 4));
    ASSERT_TRUE(MapHandler::writeGameMapToFile(mDir.path() + "noname.level", gameMap));
    std::string written = readFile(mDir.path() + "noname.level");
    EXPECT_TRUE(hasLine(written, "Name\tNo name"));
    EXPECT_FALSE(hasLine(written, "Description\t"));

    GameMap readBack(true, GameMapType::gameMap);
    ASSERT_TRUE(readBack.loadLevel(mDir.path() + "noname.level"));
    EXPECT_EQ("No name", readBack.getLevelName());
    EXPECT_EQ(4, readBack.getMapSizeX());

    // The folder does not exist, and the writer is expected to fail and log it rather than create
    // the folder.
    EXPECT_FALSE(MapHandler::writeGameMapToFile(mDir.path() + "missing/x.level", gameMap));
    EXPECT_TRUE(contains(mLog.problems(), "Couldn't open file for writing: " + mDir.path() + "missing/x.level"));
}

// A level is written whole beside its place and then put there: a link at the place is
// replaced, never written through; the old file goes to the backup only when asked; when a
// step fails the old file stays as it was and no stray file is left.
TEST_F(MapHandlerTest, WriteReplacesTheFileAndNeverFollowsALink)
{
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.createNewMap(4, 4));
    // The name tells new from old: a file holding "Name\tNew" was written by this map, one holding
    // "old" was there before.
    gameMap.setLevelName("New");
    const std::string dir = mDir.path();
    auto filesIn = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : boost::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    };

    // A link at the place: the file it leads to keeps its text; the place holds the level.
    boost::filesystem::create_directories(dir + "elsewhere");
    writeFile(dir + "elsewhere/victim.txt", "keep me");
    boost::filesystem::create_symlink(dir + "elsewhere/victim.txt", dir + "link.level");
    // Opening the link for writing would have overwritten victim.txt. Replacing the directory
    // entry leaves that file alone and turns the link into a regular file, which the three checks
    // confirm one by one.
    ASSERT_TRUE(MapHandler::writeGameMapToFile(dir + "link.level", gameMap));
    EXPECT_EQ("keep me", readFile(dir + "elsewhere/victim.txt"));
    EXPECT_FALSE(boost::filesystem::is_symlink(dir + "link.level"));
    EXPECT_TRUE(hasLine(readFile(dir + "link.level"), "Name\tNew"));

    // The old file to the backup.
    writeFile(dir + "kept.level", "old");
    // The third argument is the path for the backup. The calls without it leave no backup behind,
    // which the folder listing at the end also shows.
    ASSERT_TRUE(MapHandler::writeGameMapToFile(dir + "kept.level", gameMap, dir + "kept.level.bak"));
    EXPECT_EQ("old", readFile(dir + "kept.level.bak"));
    EXPECT_TRUE(hasLine(readFile(dir + "kept.level"), "Name\tNew"));

    // The backup cannot be made (a folder with files holds its name): nothing changes.
    writeFile(dir + "blocked.level", "old");
    boost::filesystem::create_directories(dir + "blocked.level.bak");
    writeFile(dir + "blocked.level.bak/inside", "x");
    EXPECT_FALSE(MapHandler::writeGameMapToFile(dir + "blocked.level", gameMap, dir + "blocked.level.bak"));
    EXPECT_EQ("old", readFile(dir + "blocked.level"));
    EXPECT_TRUE(contains(mLog.problems(), "Couldn't open file for writing: " + dir + "blocked.level"));

    // The place is a folder: refused, the folder as it was.
    boost::filesystem::create_directories(dir + "folder.level");
    writeFile(dir + "folder.level/inside", "x");
    // A folder cannot be replaced by a file, so the write fails at its last step. Its content and
    // the final listing show that nothing was moved aside.
    EXPECT_FALSE(MapHandler::writeGameMapToFile(dir + "folder.level", gameMap));
    EXPECT_EQ("x", readFile(dir + "folder.level/inside"));

    // The complete listing covers all the steps above, failed ones included: a temporary file left
    // by any of them would appear as an extra name. The expected names must be kept in sorted
    // order.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"blocked.level", "blocked.level.bak", "elsewhere",
                                "folder.level", "kept.level", "kept.level.bak", "link.level"}));
}

TEST_F(MapHandlerTest, BrokenFramesAreRefusedWithTheirMessages)
{
    // Each case swaps one piece of the frame and names the full log line expected for it. In a
    // message, %F stands for the path of the level file, which is not known until the test runs.
    struct Case
    {
        std::string from;
        std::string to;
        std::string message;
    };
    const Case cases[] = {
        {"Barrowdeep_Version:0.7.1", "Barrowdeep_Version:0.7.0",
            "Attempting to load a file produced by a different version of Barrowdeep, filename=%F, file "
            "version=Barrowdeep_Version:0.7.0, bdversion=0.7.1"},
        {"[Info]", "[Infos]", "Invalid info start format: [Infos]"},
        {"[Seats]\n[/Seats]", "[Seat]\n", "Invalid seats start format=[Seat]"},
        {"[Seats]\n[/Seats]", "[Seats]\n[Sea]\n[/Seats]", "Expected a Seat tag but got [Sea]"},
        {"[Goals]\n", "[Goal]\n", "Invalid Goals start format=[Goal]"},
        {"[Tiles]\n", "[Tile]\n[Tiles]\n", "Invalid tile start format:[Tile]"},
        {"[Rooms]\n", "[Room]\n", "Invalid Rooms start format:[Room]"},
        {"[Rooms]\n[/Rooms]", "[Rooms]\n[Rom]\n[/Rooms]", "Expected [Room] but got:[Rom]"},
        {"[Traps]\n", "[Trap]\n", "Invalid Traps start format:[Trap]"},
        {"[Lights]\n", "[Light]\n", "Invalid Lights start format:[Light]"},
        {"[Lights]\n[/Lights]", "[Lights]\nnot a light\n[/Lights]", "unexpected null map light"},
        {"[Creatures]\n", "[Creature]\n", "Invalid Creatures start format:[Creature]"},
        {"[Spells]\n", "[Spell]\n", "Invalid Spells section"},
        {"[Chickens]\n", "[Chicken]\n", "Invalid Chickens section"},
        {"[Missiles]\n[/Missiles]", "[Missiles]\n", "Invalid Missiles section"},
        {"3 3", "0 3", "Couldn't find mapSizeX and mapSizeY"},
        {"3 3\n", "3 3\n1\t1\n", "Tile line with too few columns: 1\\u{0009}1"},
        {"3 3\n", "3 3\n1\t1\t9\t0\n", "Tile line with unknown tile type=9: 1\\u{0009}1\\u{0009}9\\u{0009}0"},
    };
    for (const Case& c : cases)
    {
        const std::string file = mDir.path() + "broken.level";
        writeFile(file, replaced(minimalLevel(), c.from, c.to));
        // Without the clear, a message logged for an earlier case could satisfy a later one.
        mLog.clear();
        GameMap gameMap(true, GameMapType::gameMap);
        EXPECT_FALSE(gameMap.loadLevel(file)) << c.to;
        std::string message = c.message;
        if (message.find("%F") != std::string::npos)
            message = replaced(message, "%F", file);
        EXPECT_TRUE(contains(mLog.problems(), message)) << c.to << " / " << c.message;
    }

    // A file that ends inside [Tiles].
    const std::string level = minimalLevel();
    // The text is cut just before [/Tiles] and ends with a complete tile line. Nothing is wrong
    // but the missing end, so the end-of-file message is the one to expect.
    writeFile(mDir.path() + "cut.level", level.substr(0, level.find("[/Tiles]")) + "1\t1\t2\t100\n");
    mLog.clear();
    GameMap cut(true, GameMapType::gameMap);
    EXPECT_FALSE(cut.loadLevel(mDir.path() + "cut.level"));
    EXPECT_TRUE(contains(mLog.problems(), "unexpected EOF reached"));

    // The frame itself reads; the definition sections may be absent; a size larger than the
    // game holds is refused before anything is made.
    writeFile(mDir.path() + "ok.level", replaced(minimalLevel(), "3 3\n", "3 3\n7\t1\t2\t100\n1\t1\t2\t100\n"));
    // Of the two tile lines added, the one at x = 7 lies outside the 3 by 3 grid and must not
    // refuse the level. The one at (1, 1) is still read after it and becomes gold.
    GameMap ok(true, GameMapType::gameMap);
    EXPECT_TRUE(ok.loadLevel(mDir.path() + "ok.level"));
    EXPECT_EQ(TileType::gold, ok.getTile(1, 1)->getType());
    writeFile(mDir.path() + "big.level", replaced(minimalLevel(), "3 3", "100000 100000"));
    GameMap big(true, GameMapType::gameMap);
    EXPECT_FALSE(big.loadLevel(mDir.path() + "big.level"));
    // A width of 0 shows that the map was not sized before the refusal.
    EXPECT_EQ(0, big.getMapSizeX());
    GameMap missing(true, GameMapType::gameMap);
    EXPECT_FALSE(missing.loadLevel(mDir.path() + "none.level"));
}

// A seat's start is read before "[Tiles]" gives the map its size, so it is checked once the
// tiles are read: a start on the 5x4 map loads (each edge just inside, and the "unset" 0 0),
// one just outside an edge or far outside the integers' range refuses the level, with a log
// line and a reason naming the seat, its start and the map's size. A level too large says so
// too, and a file that is no level has a reason of its own.
TEST_F(MapHandlerTest, ASeatStartingOutsideTheMapRefusesTheLevel)
{
    // The start is passed as text so that each case appears in the file, and later in the expected
    // message, exactly as it is spelled here.
    auto seatBlock = [](int32_t id, const std::string& x, const std::string& y) {
        return "[Seat]\nseatId\t" + std::to_string(id) + "\nteamId\t" + std::to_string(id)
            + "\nplayer\tHuman\nfaction\tKeeper\nstartingX\t" + x + "\nstartingY\t" + y
            + "\ncolorId\t1\ngold\t0\ngoldMined\t0\nmana\t0\n[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n"
              "[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n";
    };
    auto level = [&](const std::string& seats) {
        return replaced(replaced(minimalLevel(), "[Seats]\n", "[Seats]\n" + seats), "3 3\n", "5 4\n");
    };
    struct Case
    {
        std::string x;
        std::string y;
        bool loads;
    };
    // On a 5 by 4 map x runs from 0 to 4 and y from 0 to 3, so "4", "3" is the last start inside
    // and "5", "0" the first one outside. The values at the ends of the 32-bit range would
    // overflow a check that adds or subtracts before it compares.
    const Case cases[] = {
        {"0", "0", true},
        {"4", "3", true},
        {"2", "1", true},
        {"0", "3", true},
        {"4", "0", true},
        {"-1", "0", false},
        {"0", "-1", false},
        {"5", "0", false},
        {"0", "4", false},
        {"5", "4", false},
        {"-2147483646", "-2147483646", false},
        {"2147483647", "0", false},
        {"0", "2147483647", false},
        {"-2147483648", "-2147483648", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x + ", " + c.y);
        const std::string file = mDir.path() + "start.level";
        // The seat checked is the second one: the first starts well inside.
        writeFile(file, level(seatBlock(1, "1", "1") + seatBlock(2, c.x, c.y)));
        mLog.clear();
        GameMap gameMap(true, GameMapType::gameMap);
        std::string refusal;
        // The reason is returned through the second argument. It stays empty when the level loads,
        // so a caller can show it after a failure without further checks.
        EXPECT_EQ(c.loads, gameMap.loadLevel(file, &refusal));
        if (c.loads)
        {
            EXPECT_EQ("", refusal);
            EXPECT_TRUE(gameMap.getSeatById(2)->startLiesOnMap(5, 4));
            continue;
        }
        // Player and log get the same reason; the log line merely puts "Level refused: " before
        // it.
        const std::string reason = "seat 2 starts at (" + c.x + ", " + c.y + "), outside the 5x4 map";
        EXPECT_EQ(reason, refusal);
        EXPECT_TRUE(contains(mLog.problems(), "Level refused: " + reason));
    }

    // The other refusals a player can act on, and the general one.
    struct Refused
    {
        std::string text;
        std::string reason;
    };
    std::string manySeats;
    // One seat more than allowed, each starting at 0, 0, so the number of seats is the single
    // thing wrong. The expected text spells out 64 and 63 and has to change along with
    // MAX_LEVEL_SEATS.
    for (int32_t id = 1; id <= MapHandler::MAX_LEVEL_SEATS + 1; ++id)
        manySeats += seatBlock(id, "0", "0");
    // In the first case just the width is too large, as 30 rows would fit, so each side has to be
    // checked on its own. The last case stands for every fault in the format: the player gets one
    // general sentence and the details stay in the log.
    const Refused refused[] = {
        {replaced(minimalLevel(), "3 3", "2000 30"), "its 2000x30 map is larger than 1024x1024"},
        {level(manySeats), "it has 64 seats, more than 63"},
        {replaced(minimalLevel(), "Barrowdeep_Version:0.7.1", "Barrowdeep_Version:0.6.0"),
            "it was written by another version of the game"},
        {replaced(minimalLevel(), "[Rooms]\n", "[Room]\n"), "it is not a valid level file"},
    };
    for (const Refused& r : refused)
    {
        writeFile(mDir.path() + "refused.level", r.text);
        GameMap gameMap(true, GameMapType::gameMap);
        std::string refusal;
        EXPECT_FALSE(gameMap.loadLevel(mDir.path() + "refused.level", &refusal)) << r.reason;
        EXPECT_EQ(r.reason, refusal);
    }
    GameMap missing(true, GameMapType::gameMap);
    std::string refusal;
    EXPECT_FALSE(missing.loadLevel(mDir.path() + "none.level", &refusal));
    EXPECT_EQ("the file can't be read", refusal);
}

// Every shipped level and every fixture level or saved game that is meant to load does, with
// each seat's start on its map.
TEST_F(MapHandlerTest, EveryShippedLevelAndSavedGameLoadsWithItsStartsOnTheMap)
{
    boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path() + "sounds/");
    // The fixtures that are broken on purpose, and those made for the menus' summary alone.
    const std::vector<std::string> broken = {"cut_short.level", "no_info.level", "wrong_version.level",
        "choice_only.level", "four_seats.level"};
    std::vector<std::string> files;
    for (const std::string& folder : {std::string(BD_DATA_DIR) + "levels", std::string(BD_TEST_FIXTURES) + "levels",
             std::string(BD_TEST_FIXTURES) + "saves", std::string(BD_TEST_FIXTURES) + "golden"})
    {
        // The search goes into subfolders, so a level added anywhere below these four places is
        // tested without a change here.
        for (const auto& entry : boost::filesystem::recursive_directory_iterator(folder))
        {
            const boost::filesystem::path& path = entry.path();
            if (path.extension() == ".level"
                && std::find(broken.begin(), broken.end(), path.filename().string()) == broken.end())
                files.push_back(path.string());
        }
    }
    // If a folder were empty or moved, the loop below would have little or nothing to check and
    // would still pass. The lower bound guards against that and allows for more levels.
    ASSERT_GE(files.size(), 17u);
    for (const std::string& file : files)
    {
        GameMap gameMap(true, GameMapType::gameMap);
        std::string refusal;
        EXPECT_TRUE(gameMap.loadLevel(file, &refusal)) << file << ": " << refusal;
        // Seat 0 is always in the list, so more than one entry means that the level brought at
        // least one seat of its own.
        EXPECT_GT(gameMap.getSeats().size(), 1u) << file;
        for (const Seat* seat : gameMap.getSeats())
            EXPECT_TRUE(seat->startLiesOnMap(gameMap.getMapSizeX(), gameMap.getMapSizeY()))
                << file << " seat " << seat->getId();
        gameMap.clearAll();
    }
}

// What a level holds goes into the log as one line of its own: the music named in [Info], a
// refused tile line, a section's wrong tag and an entity's name cannot start a forged line.
TEST_F(MapHandlerTest, LevelTextsStayOnTheirOwnLogLine)
{
    using ForgedLogText::IN_LINE;
    using ForgedLogText::IN_WORD;
    // Each case puts the text at another point where the reader logs what it found: the music
    // name, a refused tile line, a wrong section tag and an entity's name.
    const std::pair<std::string, std::string> cases[] = {
        {"Name\tM\n", "Name\tM\nMusic\t" + IN_LINE + "\n"},
        {"3 3\n", "3 3\n1\t1\t9\t" + IN_LINE + "\n"},
        {"[Rooms]\n[/Rooms]", "[Rooms]\n" + IN_WORD + "\n[/Rooms]"},
        {"[Chickens]\n", "[Chickens]\n-1\t" + IN_WORD + "\tChicken\t1\t1\t0\t1\t90\t1\t1\t0\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.second);
        writeFile(mDir.path() + "forged.level", replaced(minimalLevel(), c.first, c.second));
        mLog.clear();
        GameMap gameMap(true, GameMapType::gameMap);
        // The result is deliberately not checked, since what matters is the log, whether or not
        // the level is accepted.
        gameMap.loadLevel(mDir.path() + "forged.level");
        std::vector<std::string> messages;
        // All captured messages are gathered, not just the problems, because a text from the level
        // may also be logged in an ordinary line.
        for (const LogCapture::Line& line : mLog.lines())
            messages.push_back(line.message);
        EXPECT_TRUE(ForgedLogText::quotedOnOneLine(messages));
    }
}

TEST_F(MapHandlerTest, DuplicateSeatIsSkippedAndUnknownGoalsIgnored)
{
    const std::string seat = "[Seat]\nseatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tKeeper\nstartingX\t0\n"
                             "startingY\t0\ncolorId\t1\ngold\t0\ngoldMined\t0\nmana\t0\n[SkillDone]\n[/SkillDone]\n"
                             "[SkillNotAllowed]\n[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n";
    // The same block is given twice. The second seat is refused and logged, and the load goes on,
    // in contrast to the forbidden id further down, which fails the whole level.
    std::string text = replaced(minimalLevel(), "[Seats]\n[/Seats]", "[Seats]\n" + seat + seat + "[/Seats]");
    text = replaced(text, "[Goals]\n[/Goals]", "[Goals]\nNoSuchGoal\t3\nClaimNTiles\t5\n[/Goals]");
    writeFile(mDir.path() + "dup.level", text);
    GameMap gameMap(true, GameMapType::gameMap);
    EXPECT_TRUE(gameMap.loadLevel(mDir.path() + "dup.level"));
    EXPECT_TRUE(contains(mLog.problems(), "Couldn't add seat id=1"));
    // One goal out of two lines is left: the unknown name is dropped without stopping the reader,
    // and the valid goal after it is still read.
    ASSERT_EQ(1u, gameMap.getGoalsForAllSeats().size());
    EXPECT_EQ("ClaimNTiles", gameMap.getGoalsForAllSeats()[0]->getName());

    // A seat block the seat refuses fails the level.
    writeFile(mDir.path() + "seat0.level",
        replaced(minimalLevel(), "[Seats]\n[/Seats]", "[Seats]\n" + replaced(seat, "seatId\t1", "seatId\t0") + "[/Seats]"));
    // Id 0 belongs to the rogue seat, which the map has by itself, so a level may not describe it.
    GameMap refused(true, GameMapType::gameMap);
    EXPECT_FALSE(refused.loadLevel(mDir.path() + "seat0.level"));
    EXPECT_TRUE(contains(mLog.at(LogLevel::normal), "WARNING: Forbidden seatId used"));
}

TEST_F(MapHandlerTest, LevelOverridesAreCreatedOnce)
{
    // The same class is defined twice with different hit points, so that the last definition
    // winning (20, not 10) can be told from the first being kept.
    const std::string block = "[Creature]\nName\tImp\n[Stats]\nCreatureJob\tWorker\nMeshName\tImp.mesh\n"
                              "MinHP\t%HP\n[/Stats]\n[/Creature]\n";
    // The replacement ends with the [Creatures] tag it takes the place of, which puts both
    // definition sections directly before the creatures.
    std::string definitions = "[CreatureDefinitions]\n" + replaced(block, "%HP", "10") + replaced(block, "%HP", "20")
        + "[/CreatureDefinitions]\n[EquipmentDefinitions]\n[Equipment]\nName\tStick\n[Stats]\nMeshName\tStick.mesh\n"
          "PhysicalDamage\t2\n[/Stats]\n[/Equipment]\n[/EquipmentDefinitions]\n[Creatures]";
    writeFile(mDir.path() + "defs.level", replaced(minimalLevel(), "[Creatures]", definitions));
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.loadLevel(mDir.path() + "defs.level"));
    // No ConfigManager exists in this test, so the counts are those of the level's own
    // definitions. Two blocks for one class must give a single class and not two of the same name.
    ASSERT_EQ(1u, gameMap.numCreatureDefinitions());
    const CreatureDefinition* imp = gameMap.getCreatureDefinitionByName("Imp");
    ASSERT_NE(nullptr, imp);
    EXPECT_EQ(20.0, imp->getMinHp());
    EXPECT_TRUE(imp->isWorker());
    ASSERT_EQ(1u, gameMap.numWeapons());
    EXPECT_EQ(2.0, gameMap.getWeaponByName("Stick")->getPhysicalDamage());

    // Written back, the level carries its overrides and reads to the same definitions.
    ASSERT_TRUE(MapHandler::writeGameMapToFile(mDir.path() + "defs2.level", gameMap));
    GameMap readBack(true, GameMapType::gameMap);
    ASSERT_TRUE(readBack.loadLevel(mDir.path() + "defs2.level"));
    ASSERT_EQ(1u, readBack.numCreatureDefinitions());
    EXPECT_EQ(20.0, readBack.getCreatureDefinitionByName("Imp")->getMinHp());
    EXPECT_EQ(2.0, readBack.getWeaponByName("Stick")->getPhysicalDamage());
}

// Script names from a level are plain file names under the python folder, and every level
// read starts from empty script tables.
TEST_F(MapHandlerTest, LevelScripts)
{
    char cwd[4096];
    // The test changes the working folder of the whole process, so the old one is kept and
    // restored at the end for the tests that follow.
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    writeFile(mDir.path() + "resources.cfg", "");
    ASSERT_EQ(0, system(("mkdir -p " + mDir.path() + "python").c_str()));
    // The text after the # is part of the check: '#' starts a comment in some game files, and a
    // script must come through with it intact.
    writeFile(mDir.path() + "python/moved.py", "print('moved') # kept\n");
    writeFile(mDir.path() + "secret.py", "secret\n");
    ASSERT_EQ(0, chdir(mDir.path().c_str()));
    {
        namespace po = boost::program_options;
        // The inner block ends the life of the ResourceManager and the maps before the working
        // folder is changed back.
        po::options_description desc("options");
        ResourceManager::addCommandLineOptions(desc);
        std::string appData = mDir.path() + "user";
        const char* argv[] = {"barrowdeep", "--appData", appData.c_str()};
        po::variables_map vm;
        po::store(po::command_line_parser(3, argv).options(desc).run(), vm);
        po::notify(vm);
        ResourceManager resources(vm);

        // The four script lines are a valid name, a path that climbs out of the python folder, an
        // absolute path and a file that does not exist. The last is a valid name with nothing
        // behind it, and it is treated differently from the refused paths.
        std::string text = minimalLevel() + "[Scripts]\nCreatureMoved\tmoved.py\t3\t4\nClockTick\t../secret.py\n"
                                            "ClockTick\t/etc/passwd\nCreatureMoved\tnone.py\t1\t1\n[/Scripts]\n";
        writeFile(mDir.path() + "scripts.level", text);
        GameMap gameMap(true, GameMapType::gameMap);
        EXPECT_TRUE(gameMap.loadLevel(mDir.path() + "scripts.level"));
        LevelScriptTable& scripts = MapHandler::getLevelScripts();
        // Both ClockTick lines are refused, so CreatureMoved is the one event in the table. The
        // size is checked before the lookups, because operator[] on a map adds the key it is asked
        // for.
        ASSERT_EQ(1u, scripts.size());
        ASSERT_EQ(2u, scripts["CreatureMoved"].size());
        // The two columns after the file name form the key of the tile, here 3 and 4.
        auto it = scripts["CreatureMoved"].find({3, 4});
        ASSERT_NE(scripts["CreatureMoved"].end(), it);
        EXPECT_EQ(0u, it->second.find("print('moved') # kept\n"));
        // The missing file keeps its entry with an empty script, and a critical log line reports
        // it; the level itself still loads.
        EXPECT_EQ("", scripts["CreatureMoved"].find({1, 1})->second);
        EXPECT_TRUE(contains(mLog.criticals(), "COULD NOT READ THE FILE none.py"));
        // The table of fired tiles has the size of the 3 by 3 map: (2, 2) is the last tile, while
        // x = 3 lies outside and is refused.
        EXPECT_TRUE(MapHandler::getLevelScriptTileFired().setFired(2, 2));
        EXPECT_FALSE(MapHandler::getLevelScriptTileFired().setFired(3, 0));

        // Scripts are never written; a later level starts with empty tables.
        ASSERT_TRUE(MapHandler::writeGameMapToFile(mDir.path() + "saved.level", gameMap));
        EXPECT_EQ(std::string::npos, readFile(mDir.path() + "saved.level").find("[Scripts]"));
        GameMap next(true, GameMapType::gameMap);
        EXPECT_TRUE(next.loadLevel(mDir.path() + "saved.level"));
        EXPECT_TRUE(MapHandler::getLevelScripts().empty());
        // The tile fired above must be unfired after the next load. These tables are reached
        // through static functions of MapHandler, so state left over from one level would
        // otherwise reach the next.
        EXPECT_FALSE(MapHandler::getLevelScriptTileFired().isFired(2, 2));

        writeFile(mDir.path() + "open.level", minimalLevel() + "[Scripts]\nClockTick\tmoved.py\n");
        GameMap open(true, GameMapType::gameMap);
        // A script section without its closing tag refuses the level, although the script line in
        // it is valid.
        EXPECT_FALSE(open.loadLevel(mDir.path() + "open.level"));
    }
    ASSERT_EQ(0, chdir(cwd));

    for (const char* name : {"a.py", "tick_2.py"})
        EXPECT_TRUE(MapHandler::isPlainScriptFileName(name)) << name;
    // Both kinds of slash are refused, as is ".." anywhere, even in "a..py", where it leads
    // nowhere. The rule looks at the characters of the name and needs no file system.
    for (const char* name : {"", "..", "../a.py", "dir/a.py", "/a.py", "a\\b.py", "a..py"})
        EXPECT_FALSE(MapHandler::isPlainScriptFileName(name)) << name;
}

TEST_F(MapHandlerTest, PreScanCountsSeatsAndTakesTheLastSize)
{
    // A seat tag counts wherever it stands, also between two tile sections. Of the two sizes, 5 6
    // is overwritten by 7 8.
    std::istringstream is("[Seat] [Seat] [Tiles] 5 6 [Seat] [Tiles] 7 8");
    int32_t x = 0;
    int32_t y = 0;
    int32_t seats = 0;
    MapHandler::readMapSizeAndSeatCount(is, x, y, seats);
    EXPECT_EQ(7, x);
    EXPECT_EQ(8, y);
    EXPECT_EQ(3, seats);
}

TEST_F(MapHandlerTest, PreScanReadsAwkwardTextsAsTheTokenStreamDoes)
{
    // The pre-scan as first written: every token taken by the stream.
    auto streamed = [](const std::string& text, int32_t& sizeX, int32_t& sizeY, int32_t& seats) {
        // This is the reference the faster text version is measured against, so it should stay
        // simple and not be changed along with that version. The classic locale keeps the user's
        // settings from affecting how numbers are read.
        std::istringstream is(text);
        is.imbue(std::locale::classic());
        seats = 0;
        sizeX = -1;
        sizeY = -1;
        std::string token;
        while (is >> token)
        {
            if (token == "[Seat]")
            {
                ++seats;
                continue;
            }
            if (token != "[Tiles]")
                continue;
            int32_t x = -1;
            int32_t y = -1;
            // After a failed number the stream refuses further reads until it is cleared. Scanning
            // then goes on behind what was consumed: in "[Tiles] 3 [Tiles] 4 5" the second number
            // fails at the bracket, the next token is the second tag, and the size becomes 4 by 5.
            if (!(is >> x >> y))
            {
                is.clear();
                continue;
            }
            // Both numbers are stored together once both were read, so a half-read size does not
            // disturb an earlier one.
            sizeX = x;
            sizeY = y;
        }
    };
    // The texts try what a hand-made scanner easily gets wrong: tags glued to other characters,
    // which are not tags ("x[Seat] [Seat]x [Seat][Seat]" counts none), signs, numbers too large
    // for 32 bits, unusual white space, bytes outside ASCII and a text ending in the middle of a
    // size.
    const char* const texts[] = {"", "[Tiles]", "[Tiles] 5", "[Tiles] 5 6", "[Tiles]\t-3\n+4", "[Tiles]5 6",
        "[Tiles] 5x 6", "[Tiles] abc [Tiles] 9 9", "[Tiles] 99999999999 5 6", "[Tiles] 4 99999999999 [Seat]",
        "[Tiles] 1e3 4", "[Tiles] - 5 6", "[Tiles] 0x10 3", "[Tiles]\v7\f8\r", "x[Seat] [Seat]x [Seat][Seat]",
        "\xc3\xa9[Seat] [Seat]\xc3\xa9 [Seat]", "[Seat]\n[Tiles] 5 6 [Tiles] [Seat] 7 8", "[Tiles] 3 [Tiles] 4 5",
        "[Tiles] 2147483647 -2147483648", "[Tiles] 1.5 2", "[Tiles] [Seat] [Seat]", "  [Seat]  \n\n[Tiles]\n 8\n 9 "};
    for (const std::string text : texts)
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t seats = 0;
        streamed(text, x, y, seats);
        int32_t textX = 0;
        int32_t textY = 0;
        int32_t textSeats = 0;
        // The overload taking a string is the one under test. Its results start at 0 while the
        // reference reports -1 for no size, so a scanner that left them untouched would be
        // noticed.
        MapHandler::readMapSizeAndSeatCount(text, textX, textY, textSeats);
        EXPECT_EQ(x, textX) << '"' << text << '"';
        EXPECT_EQ(y, textY) << '"' << text << '"';
        EXPECT_EQ(seats, textSeats) << '"' << text << '"';
    }
}
}

#include "utils/ConfigManager.h"

#include <boost/filesystem.hpp>

namespace
{
// With the game's own configuration: the level starts from the configured classes in name
// order, its override of a configured class is kept once, written as a difference and read
// back; seats take their colour from the configuration.
TEST_F(MapHandlerTest, OverridesOfConfiguredClasses)
{
    boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path() + "sounds/");
    ASSERT_FALSE(config.getCreatureDefinitions().empty());
    // Any configured class will do. Taking the first one saves naming a class here that the
    // configuration might later drop.
    const std::string className = config.getCreatureDefinitions().begin()->first;
    const std::string weaponName = config.getWeapons().front()->getName();

    // The override gives a single value, the fee. Everything else has to come from the configured
    // class, which the mesh name checks further down.
    const std::string block = "[Creature]\nName\t" + className + "\n[Stats]\nFeeBase\t%FEE\n[/Stats]\n[/Creature]\n";
    std::string definitions = "[CreatureDefinitions]\n" + replaced(block, "%FEE", "77") + replaced(block, "%FEE", "88")
        + "[/CreatureDefinitions]\n[EquipmentDefinitions]\n[Equipment]\nName\t" + weaponName
        + "\n[Stats]\nPhysicalDamage\t99\n[/Stats]\n[/Equipment]\n[/EquipmentDefinitions]\n[Creatures]";
    std::string text = replaced(minimalLevel(), "[Creatures]", definitions);
    text = replaced(text, "[Seats]\n[/Seats]",
        "[Seats]\n[Seat]\nseatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tKeeper\nstartingX\t0\nstartingY\t0\n"
        "colorId\t1\ngold\t0\ngoldMined\t0\nmana\t0\n[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n"
        "[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n[/Seats]");
    writeFile(mDir.path() + "configured.level", text);

    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.loadLevel(mDir.path() + "configured.level"));
    // Equal numbers show that the override took the place of its class and was not appended as an
    // extra one.
    ASSERT_EQ(config.getCreatureDefinitions().size(), gameMap.numCreatureDefinitions());
    size_t index = 0;
    for (const auto& entry : config.getCreatureDefinitions())
    {
        if (entry.first != className)
        {
            // The other classes are compared by address: the map refers to the very objects of the
            // configuration. The index counts the overridden class too, so that both sequences
            // stay in step.
            EXPECT_EQ(entry.second, gameMap.getCreatureDefinition(static_cast<int32_t>(index))) << entry.first;
        }
        ++index;
    }
    const CreatureDefinition* overridden = gameMap.getCreatureDefinitionByName(className);
    // The overridden class must be an object of its own. Writing the level's fee into the
    // configured one would carry it into every later game.
    ASSERT_NE(config.getCreatureDefinitions().at(className), overridden);
    EXPECT_EQ(88, overridden->getFeeBase());
    EXPECT_EQ(config.getCreatureDefinitions().at(className)->getMeshName(), overridden->getMeshName());
    EXPECT_EQ(config.getWeapons().size(), gameMap.numWeapons());
    EXPECT_EQ(99.0, gameMap.getWeaponByName(weaponName)->getPhysicalDamage());
    const Seat* seat = gameMap.getSeatById(1);
    ASSERT_NE(nullptr, seat);
    // The level gives the colour as an id, and the seat looks its value up in the configuration.
    EXPECT_EQ(config.getSeatColor("1"), seat->getColorValue());

    GameMap first(true, GameMapType::gameMap);
    ASSERT_TRUE(MapHandler::writeGameMapToFile(mDir.path() + "w1.level", gameMap));
    std::string written = readFile(mDir.path() + "w1.level");
    EXPECT_TRUE(hasLine(written, "[Creature]"));
    std::string rewritten = loadAndWrite(mDir.path() + "w1.level", mDir.path() + "w2.level", first);
    EXPECT_EQ(written, rewritten);
    // The value is read from the map loaded from the written file, since two equal texts could
    // also both have lost the override.
    EXPECT_EQ(88, first.getCreatureDefinitionByName(className)->getFeeBase());
    EXPECT_EQ(config.getCreatureDefinitions().size(), first.numCreatureDefinitions());
}

// Tiles a level does not list are full dirt; a place listed twice takes its last line; a line
// outside the grid is dropped: the map read is the one a full grid gives when the lines
// replace its tiles one after another. A level refused in its tiles still has a tile in
// every place.
TEST_F(MapHandlerTest, TilesNotListedAreFullDirtAndAPlaceListedTwiceTakesTheLastLine)
{
    // The place (1, 1) is listed as dug dirt and then as gold, with other tiles in between, so the
    // last line has to win across a gap. The lines at x = 7 and x = -1 fall outside on either side
    // and are to be dropped.
    const std::vector<std::string> lines = {"1\t1\t1\t0", "2\t0\t5\t0", "1\t1\t2\t100", "7\t1\t2\t100",
        "0\t2\t3\t40", "-1\t0\t1\t0", "2\t2\t4\t0"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    writeFile(mDir.path() + "sparse.level", replaced(minimalLevel(), "3 3\n", "3 3\n" + text));
    GameMap loaded(true, GameMapType::gameMap);
    ASSERT_TRUE(loaded.loadLevel(mDir.path() + "sparse.level"));

    // This map is the reference: it starts as a full grid, and each line then replaces a tile in
    // it, in the order of the file.
    GameMap built(true, GameMapType::gameMap);
    ASSERT_TRUE(built.createNewMap(3, 3));
    for (const std::string& line : lines)
    {
        Tile* tile = Tile::tileTypeFromLine(line) == TileType::lava ? new TileLava(&built, 0, 0)
                                                                     : new Tile(&built, 0, 0);
        ASSERT_TRUE(Tile::loadFromLine(line, tile));
        // A tile the map accepts belongs to the map. One that lies outside the grid is refused and
        // remains the caller's to delete.
        if (!built.addTile(tile))
            delete tile;
    }
    built.setAllNeighbors();

    for (int32_t y = 0; y < 3; ++y)
    {
        for (int32_t x = 0; x < 3; ++x)
        {
            SCOPED_TRACE(Tile::buildName(x, y));
            const Tile* a = loaded.getTile(x, y);
            const Tile* b = built.getTile(x, y);
            ASSERT_NE(nullptr, a);
            EXPECT_EQ(b->getName(), a->getName());
            EXPECT_EQ(x, a->getX());
            EXPECT_EQ(y, a->getY());
            EXPECT_EQ(b->getType(), a->getType());
            EXPECT_EQ(b->getFullness(), a->getFullness());
            EXPECT_EQ(b->getPosition(), a->getPosition());
            EXPECT_EQ(dynamic_cast<const TileLava*>(b) != nullptr, dynamic_cast<const TileLava*>(a) != nullptr);
            // The number of neighbours shows whether tiles were linked after the whole grid was
            // filled; a tile linked too early would miss some.
            EXPECT_EQ(b->getAllNeighbors().size(), a->getAllNeighbors().size());
        }
    }
    // Comparing the two maps would not notice a mistake they share, so a few tiles are also
    // checked against fixed values.
    EXPECT_EQ(TileType::gold, loaded.getTile(1, 1)->getType());
    EXPECT_EQ(TileType::dirt, loaded.getTile(0, 0)->getType());
    EXPECT_EQ(100.0, loaded.getTile(0, 0)->getFullness());

    for (const char* broken : {"3 3\n1\t1\t2\t100\n1\t1\n", "3 3\n1\t1\t2\t100\n"})
    {
        std::string level = replaced(minimalLevel(), "3 3\n", broken);
        // The first text fails at a line with too few columns. The second has nothing but good
        // lines, so it is told apart by lacking "\t1\n" and cut before [/Tiles], which makes it
        // fail at the end of the file instead.
        if (std::string(broken).find("\t1\n") == std::string::npos)
            level = level.substr(0, level.find("[/Tiles]"));
        writeFile(mDir.path() + "broken.level", level);
        GameMap refused(true, GameMapType::gameMap);
        EXPECT_FALSE(refused.loadLevel(mDir.path() + "broken.level")) << broken;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_NE(nullptr, refused.getTile(x, y)) << broken << x << "," << y;
        // The gold tile stood before the fault and is kept, so a refused map holds what was read
        // so far, with dirt everywhere else.
        EXPECT_EQ(TileType::gold, refused.getTile(1, 1)->getType()) << broken;
    }
}

// Entity lines read one after another give each entity what its line alone gives: nothing of
// a line (an empty mesh column, a number cut short, words after the last column) carries over
// to the next.
TEST_F(MapHandlerTest, EachEntityLineReadsAsItWouldAlone)
{
    boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path() + "sounds/");
    ASSERT_FALSE(config.getCreatureDefinitions().empty());
    const std::string className = config.getCreatureDefinitions().begin()->first;
    // The columns that do not matter here are shared, so the lines differ just where the test
    // wants them to.
    const std::string tail = "\t0\tmax\t50\t10\t0\tnone\tnone\tnullSkillType\tnone\t0";
    // A line with something odd in it is followed by one without: the first has an empty mesh and
    // words after its last column, the third has fractions. Whatever a reader keeps in a reused
    // buffer would turn up in the line after.
    const std::vector<std::string> creatures = {
        "-1\tFirst\t\t1\t1\t0\t" + className + "\t3" + tail + "\tafter the last column",
        "-1\tSecond\tMesh.mesh\t2\t1\t0\t" + className + "\t4" + tail,
        "-1\tThird\tMesh.mesh\t1\t2\t0.5\t" + className + "\t2\t0\t12.5\t50\t10\t0\tnone\tnone"
            "\tnullSkillType\tnone\t0",
        "-1\tFourth\t\t0\t1\t0\t" + className + "\t5" + tail,
    };
    const std::vector<std::string> chickens = {"-1\tChickenA\tChicken\t1\t1\t0\t1\t90\t1\t1\t0\textra words",
        "-1\tChickenB\t\t2\t2\t0\t0.5\t45\t2\t2\t0",
        "-1\tChickenC\tChicken\t0\t2\t0\t1\t0\t0\t2\t0"};
    // The written "[Creatures]" and "[Chickens]" sections of a level holding the lines given.
    const auto sections = [&](const std::vector<std::string>& creatureLines,
                              const std::vector<std::string>& chickenLines) {
        // The helper builds a level from the lines, loads it, writes it out and cuts the two
        // sections from the result. Comparing written text covers every column without naming them
        // one by one.
        std::string creatureText;
        for (const std::string& line : creatureLines)
            creatureText += line + "\n";
        std::string chickenText;
        for (const std::string& line : chickenLines)
            chickenText += line + "\n";
        std::string text = replaced(minimalLevel(), "[Creatures]\n", "[Creatures]\n" + creatureText);
        text = replaced(text, "[Chickens]\n", "[Chickens]\n" + chickenText);
        writeFile(mDir.path() + "lines.level", text);
        GameMap gameMap(true, GameMapType::gameMap);
        const std::string written = loadAndWrite(mDir.path() + "lines.level", mDir.path() + "written.level", gameMap);
        std::string out;
        for (const char* section : {"Creatures", "Chickens"})
        {
            const std::string open = std::string("[") + section + "]\n";
            const size_t begin = written.find(open);
            const size_t end = written.find(std::string("[/") + section + "]");
            // The lambda returns a string and so cannot use ASSERT. It reports a missing section
            // as text, which the caller looks for.
            if (begin == std::string::npos || end == std::string::npos || end < begin)
                return std::string("no section ") + section;
            std::string body = written.substr(begin + open.size(), end - begin - open.size());
            // The column header, written before the entity lines.
            if (!body.empty() && body[0] == '#')
                body = body.substr(body.find('\n') + 1);
            out += std::string(section) + ":\n" + body;
        }
        return out;
    };
    std::string alone;
    // The creature and the chicken with the same index share a level, as they are read in separate
    // sections. There is one creature more than chickens, so the last round has an empty chicken
    // section.
    for (size_t i = 0; i < std::max(creatures.size(), chickens.size()); ++i)
    {
        const std::string one = sections(i < creatures.size() ? std::vector<std::string>{creatures[i]}
                                                              : std::vector<std::string>{},
            i < chickens.size() ? std::vector<std::string>{chickens[i]} : std::vector<std::string>{});
        ASSERT_EQ(std::string::npos, one.find("no section")) << one;
        alone += one;
    }
    const std::string together = sections(creatures, chickens);
    for (const std::string name : {"First", "Second", "Third", "Fourth", "ChickenA", "ChickenB", "ChickenC"})
    {
        // The tabs on both sides make the search match a whole column, so a name cannot be found
        // inside another word.
        const size_t atTogether = together.find("\t" + name + "\t");
        const size_t atAlone = alone.find("\t" + name + "\t");
        ASSERT_NE(std::string::npos, atTogether) << name << "\n" << together;
        ASSERT_NE(std::string::npos, atAlone) << name;
        const auto lineAt = [](const std::string& text, size_t pos) {
            // For the first line there is no line break before the position; rfind then returns
            // npos, and adding 1 wraps it to 0, the start of the text.
            const size_t begin = text.rfind('\n', pos) + 1;
            return text.substr(begin, text.find('\n', pos) - begin);
        };
        EXPECT_EQ(lineAt(alone, atAlone), lineAt(together, atTogether)) << name;
    }
}
}

namespace
{
// Amounts a level gives at any size, which the game then adds to, end at the largest amount
// rather than wrap (or overflow): two piles of gold on one tile merge, a creature's purse and
// a seat's mined gold grow, a creature's fee set by the level's class definition falls due.
TEST_F(MapHandlerTest, AmountsALevelGivesSaturateWhereTheGameAddsToThem)
{
    boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
    ConfigManager config(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path() + "sounds/");
    ASSERT_FALSE(config.getCreatureDefinitions().empty());
    const std::string className = config.getCreatureDefinitions().begin()->first;
    // The limit of the 32-bit amounts. The level text below spells the same number out as
    // 2147483647.
    const int32_t most = std::numeric_limits<int32_t>::max();

    std::string text = replaced(minimalLevel(), "[Seats]\n[/Seats]",
        "[Seats]\n[Seat]\nseatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tKeeper\nstartingX\t0\nstartingY\t0\n"
        "colorId\t1\ngold\t0\ngoldMined\t2147483647\nmana\t0\n[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n"
        "[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n[/Seats]");
    // The class definition goes in front of the creature section and sets a fee of 2000000000,
    // which fits once but not twice. The creature is given the largest possible purse.
    text = replaced(text, "[Creatures]\n",
        "[CreatureDefinitions]\n[Creature]\nName\t" + className + "\n[Stats]\nFeeBase\t2000000000\n[/Stats]\n"
            "[/Creature]\n[/CreatureDefinitions]\n[Creatures]\n1\tRich\t\t1\t1\t0\t" + className
            + "\t1\t0\tmax\t50\t10\t2147483647\tnone\tnone\tnullSkillType\tnone\t0\n");
    // Both piles lie on tile (1, 2) with 2147483000 each. Their sum of 4294966000 needs more than
    // 31 bits and would come out negative if it wrapped.
    text = replaced(text, "[TreasuryObject]\n",
        "[TreasuryObject]\n-1\tPileA\tGoldstackLv4\t1\t2\t0\t1\t0\t2147483000\n"
        "-1\tPileB\tGoldstackLv4\t1\t2\t0\t1\t0\t2147483000\n");
    writeFile(mDir.path() + "amounts.level", text);
    GameMap gameMap(true, GameMapType::gameMap);
    ASSERT_TRUE(gameMap.loadLevel(mDir.path() + "amounts.level")) << ::testing::PrintToString(mLog.problems());
    // The entities are created before the tile is examined, which is expected to leave a single
    // merged pile there.
    gameMap.createAllEntities();

    std::vector<int32_t> piles;
    for (GameEntity* entity : gameMap.getTile(1, 2)->getEntitiesInTile())
        if (entity->getObjectType() == GameEntityType::treasuryObject)
            piles.push_back(static_cast<TreasuryObject*>(entity)->getGoldValue());
    // Comparing the whole list checks two things at once: that one pile is left, and that it holds
    // the largest amount and not a wrapped one.
    EXPECT_EQ(std::vector<int32_t>{most}, piles);

    Seat* seat = gameMap.getSeatById(1);
    ASSERT_NE(nullptr, seat);
    seat->addGoldMined(100);
    EXPECT_EQ(most, seat->getGoldMined());

    Creature* rich = gameMap.getCreature("Rich");
    ASSERT_NE(nullptr, rich);
    rich->addGoldCarried(50);
    EXPECT_EQ(most, rich->getGoldCarried());
    rich->increaseGoldFee();
    // The first increase starts from no fee and gives exactly one payment of at least 2000000000.
    // The second would reach 4000000000 or more and has to stop at the limit.
    EXPECT_EQ(rich->getDefinition()->getFee(rich->getLevel()), rich->getGoldFee());
    EXPECT_GE(rich->getGoldFee(), 2000000000);
    rich->increaseGoldFee();
    EXPECT_EQ(most, rich->getGoldFee());
    gameMap.clearAll();
}
}

namespace
{
// Every gold amount a level or saved game gives (a seat's gold and mined gold, a creature's
// purse, a pile's value) is a whole number from 0 to the most an amount holds, as the game
// itself writes them: such values load as written; anything else refuses the level, with a
// line naming the entity, the column and the value.
TEST_F(MapHandlerTest, GoldALevelGivesIsAWholeNumberFromZeroToTheMost)
{
    // The markers %G and %M are filled in for each case. They stand on different lines, so the
    // seat's gold and its mined gold can be tested apart.
    const std::string seatBlock = "[Seat]\nseatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tKeeper\nstartingX\t0\n"
                                  "startingY\t0\ncolorId\t1\ngold\t%G\ngoldMined\t%M\nmana\t0\n[SkillDone]\n"
                                  "[/SkillDone]\n[SkillNotAllowed]\n[/SkillNotAllowed]\n[SkillPending]\n"
                                  "[/SkillPending]\n[/Seat]\n";
    // The level with one field given the value and the three others 0.
    enum class Field { seatGold, goldMined, purse, pile };
    auto level = [&](Field field, const std::string& value) {
        // Just one field gets the value under test. The others hold 0, which is valid, so a
        // refusal can be traced to that field.
        auto given = [&](Field f) { return f == field ? value : std::string("0"); };
        std::string seat = replaced(replaced(seatBlock, "%G", given(Field::seatGold)), "%M", given(Field::goldMined));
        std::string text = replaced(minimalLevel(), "[Seats]\n", "[Seats]\n" + seat);
        text = replaced(text, "[Creatures]\n",
            "[Creatures]\n1\tRich\t\t1\t1\t0\tFighter\t1\t0\tmax\t50\t10\t" + given(Field::purse)
                + "\tnone\tnone\tnullSkillType\tnone\t0\n");
        return replaced(text, "[TreasuryObject]\n",
            "[TreasuryObject]\n-1\tPile\tGoldstackLv4\t1\t2\t0\t1\t0\t" + given(Field::pile) + "\n");
    };
    // The result is wider than the amounts themselves, so it can be compared with the table's
    // values without narrowing. A pile that is missing gives -1, which matches no amount a level
    // may load.
    auto goldOf = [](Field field, GameMap& gameMap) -> int64_t {
        switch (field)
        {
        case Field::seatGold:
            return gameMap.getSeatById(1)->getGold();
        case Field::goldMined:
            return gameMap.getSeatById(1)->getGoldMined();
        case Field::purse:
            return gameMap.getCreature("Rich")->getGoldCarried();
        case Field::pile:
            for (RenderedMovableEntity* entity : gameMap.getRenderedMovableEntities())
                if (entity->getObjectType() == GameEntityType::treasuryObject)
                    return static_cast<TreasuryObject*>(entity)->getGoldValue();
        }
        return -1;
    };
    struct FieldCase
    {
        Field field;
        std::string owner;
    };
    // These are the beginnings of the log lines, naming the entity and its column; the value and
    // the rule are added when a case is checked.
    const FieldCase fields[] = {
        {Field::seatGold, "seatId=1, gold="},
        {Field::goldMined, "seatId=1, goldMined="},
        {Field::purse, "creature=Rich, GoldToDeposit="},
        {Field::pile, "treasury=Pile, value="},
    };
    struct ValueCase
    {
        std::string text;
        int64_t loaded; // -1: the level is refused
    };
    // The sign in "+5" and the zeros in "0007" are accepted. 2147483648 is one too many, and
    // 4294967296 would become 0 if it were cut to 32 bits. "12abc" and "1e3" would pass as 12 and
    // 1 if reading stopped at the first character that is not a digit.
    const ValueCase values[] = {
        {"0", 0},
        {"1000", 1000},
        {"2147483647", 2147483647},
        {"+5", 5},
        {"0007", 7},
        {"-1", -1},
        {"-2147483648", -1},
        {"2147483648", -1},
        {"4294967296", -1},
        {"99999999999999999999", -1},
        {"12abc", -1},
        {"1e3", -1},
        {"gold", -1},
    };
    for (const FieldCase& f : fields)
    {
        // Every value is tried in every field, 52 levels in all, because the seat, the creature
        // and the pile are read from different sections and each must keep the same rule.
        for (const ValueCase& v : values)
        {
            SCOPED_TRACE(f.owner + v.text);
            writeFile(mDir.path() + "gold.level", level(f.field, v.text));
            mLog.clear();
            GameMap gameMap(true, GameMapType::gameMap);
            std::string refusal;
            const bool loaded = gameMap.loadLevel(mDir.path() + "gold.level", &refusal);
            EXPECT_EQ(v.loaded >= 0, loaded) << ::testing::PrintToString(mLog.problems());
            if (loaded)
            {
                EXPECT_EQ(v.loaded, goldOf(f.field, gameMap));
                // An accepted level must also leave no problem in the log, so a value that was
                // quietly corrected with a warning would fail here.
                EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());
            }
            else
            {
                EXPECT_TRUE(contains(mLog.problems(), f.owner + v.text + ": gold is a whole number from 0 to 2147483647"))
                    << ::testing::PrintToString(mLog.problems());
                // The player is given the general reason, while the entity, the column and the
                // value appear in the log alone.
                EXPECT_EQ("it is not a valid level file", refusal);
            }
            gameMap.clearAll();
        }
    }
}
}

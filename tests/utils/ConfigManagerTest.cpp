/*
 * Runs ConfigManager against small configuration folders and checks what it reads, what it logs
 * and how a start-up ends on bad input. Tests usually edit a working ConfigFolder, open a
 * ScopedLog, build the manager and then compare getter results and logged lines. Broken files are
 * driven by a table in which a case holds one edit and the CRITICAL lines it must cause; a
 * ScopedFatalHandler lets the test catch the fatal exit as a FatalExit exception. ConfigManager is
 * a singleton, so an instance has to be gone before the next is built, and the tests rely on
 * scopes for that.
 */
#include "ConfigManagerTestSupport.h"

#include "utils/ConfigManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

using ConfigTest::ConfigFolder;
using ConfigTest::FatalExit;
using ConfigTest::ScopedFatalHandler;
using ConfigTest::ScopedLog;

namespace
{
// Builds a manager with an empty second argument. Callers hold the result in a local declared
// after the folder and the log, so it is destroyed first and frees the singleton for the next
// test.
std::unique_ptr<ConfigManager> load(const ConfigFolder& folder)
{
    return std::make_unique<ConfigManager>(folder.configPath(), std::string(), folder.soundsPath());
}

// Replaces from left to right and hands back the changed copy. The text to look for must not be
// empty: find would then match at every position and the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement may contain the text it
    // replaces. The "[/ConfigFiles]" edit further down needs this; searching again from pos would
    // find the same tag without end.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    // Text without a match comes back unchanged and no failure is reported, so a mistyped search
    // text shows up only in later checks.
    return text;
}
}

// ---------------------------------------------------------------------------------------
// Broken files: each ends the start-up through the fatal path with the reader's reason and
// the constructor's fatal line, and nothing else at CRITICAL.
// ---------------------------------------------------------------------------------------

namespace
{
// Marker compared by content, not by address, so a case cannot use this same text as real file
// content.
const char* const REMOVE_FILE = "<remove>";
const char* const WHOLE_FILE = "";

// One edit to one file of an otherwise working folder, together with the log it must produce. The
// other files stay valid, so the expected lines can be put down to that edit.
struct BrokenCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // characters GoogleTest accepts there: letters, digits and underscores.
    const char* name;
    // Name relative to the configuration folder.
    const char* file;
    //! Text to replace; WHOLE_FILE replaces the whole content.
    const char* from;
    //! Replacement; REMOVE_FILE deletes the file.
    const char* to;
    //! Every CRITICAL line, in order; "{path}" stands for the configuration folder.
    std::vector<std::string> critical;
};

// A std::string, like NOT_ENOUGH, so the table can join texts with +. Both must stay above
// BROKEN_CASES: objects of one source file are initialised in order of definition, and the table
// copies them while it is being built.
const std::string FATAL_GLOBAL = "Couldn't read loadGlobalConfig";
// The number appended in the table is a bit set of the sections read so far: 1 for the seat
// colours, 2 for the file types, 4 for the game constants. A failure in the colours gives 0, in
// the file types 1, in the game constants 3, and 7 means that all three had been read before
// something failed.
const std::string NOT_ENOUGH = "Not enough parameters for config file paramsOk=";

const BrokenCase BROKEN_CASES[] = {
    // global.cfg
    { "GlobalMissing", "global.cfg", WHOLE_FILE, REMOVE_FILE, { "Couldn't read {path}global.cfg", FATAL_GLOBAL } },
    { "NoGameConfig", "global.cfg", "[GameConfig]\nNetworkPort 4242\n[/GameConfig]\n", "",
        { NOT_ENOUGH + "3", FATAL_GLOBAL } },
    { "NoNetworkPort", "global.cfg", "NetworkPort 4242", "ClientConnectionTimeout 10",
        { "Missing parameters paramsOk=0", NOT_ENOUGH + "3", FATAL_GLOBAL } },
    { "NineFileTypes", "global.cfg", "Type Creatures", "Type Monsters",
        { "Missing parameter file filesOk=1022", NOT_ENOUGH + "1", FATAL_GLOBAL } },
    { "TypeWithoutFilename", "global.cfg", "Filename rooms.cfg", "",
        { "Missing parameters paramsOk=1", NOT_ENOUGH + "1", FATAL_GLOBAL } },
    { "ColourAboveOne", "global.cfg", "ColorG 0.25", "ColorG 1.5",
        { "Wrong parameter read nextParam=1.5", NOT_ENOUGH + "0", FATAL_GLOBAL } },
    { "ColourBelowZero", "global.cfg", "ColorG 0.25", "ColorG -0.1",
        { "Wrong parameter read nextParam=-0.1", NOT_ENOUGH + "0", FATAL_GLOBAL } },
    { "ColourMissingBlue", "global.cfg", "ColorB 0.5", "", { "Missing parameters paramsOk=7", NOT_ENOUGH + "0", FATAL_GLOBAL } },
    { "SeatColorsWrongBlock", "global.cfg", "[SeatColor]\nID 1", "[Colour]\nID 1",
        { "Wrong parameter read nextParam=[Colour]", NOT_ENOUGH + "0", FATAL_GLOBAL } },
    // A section that fails once the three were read still fails the file.
    { "BrokenSectionRepeated", "global.cfg", "[/GameConfig]\n", "[/GameConfig]\n[SeatColors]\n[SeatColor]\nID 3\nColorR 2\n",
        { "Wrong parameter read nextParam=2", NOT_ENOUGH + "7", FATAL_GLOBAL } },

    // room, trap, spell and skill files
    { "RoomsStartFormat", "rooms.cfg", WHOLE_FILE, "[Room]\n[/Rooms]\n",
        { "Invalid Rooms start format. Line was [Room]", "Couldn't read loadRooms" } },
    { "TrapsMissing", "traps.cfg", WHOLE_FILE, REMOVE_FILE, { "Couldn't read {path}traps.cfg", "Couldn't read loadTraps" } },
    { "SpellsStartFormat", "spells.cfg", WHOLE_FILE, "Spells\n",
        { "Invalid Spells start format. Line was Spells", "Couldn't read loadSpellConfig" } },
    { "SkillsEmpty", "skills.cfg", WHOLE_FILE, "", { "Invalid Skills start format. Line was ", "Couldn't read loadSkills" } },
    { "SkillNotANumber", "skills.cfg", WHOLE_FILE, "[Skills]\nroomArena 3000\nroomCasino many\nroomCrypt 10\n[/Skills]\n",
        { "Invalid value in Skills file for key=roomCasino, value=many", "Couldn't read loadSkills" } },
    { "SkillNumberAndLetters", "skills.cfg", WHOLE_FILE, "[Skills]\nroomArena 30x0\n[/Skills]\n",
        { "Invalid value in Skills file for key=roomArena, value=30x0", "Couldn't read loadSkills" } },
    { "SkillTooLarge", "skills.cfg", WHOLE_FILE, "[Skills]\nroomArena 2147483648\n[/Skills]\n",
        { "Invalid value in Skills file for key=roomArena, value=2147483648", "Couldn't read loadSkills" } },
    { "SkillWithoutValue", "skills.cfg", WHOLE_FILE, "[Skills]\nroomArena\n",
        { "Missing value in Skills file for key=roomArena", "Couldn't read loadSkills" } },

    // tilesets
    { "TilesetsStartFormat", "tilesets.cfg", "[Tilesets]\n[Tileset]", "[Tileset]",
        { "Invalid Tilesets start format. Line was [Tileset]", "Couldn't read loadTilesets" } },
    { "TilesetsNoEnd", "tilesets.cfg", "[/Tilesets]", "",
        { "Unexpected end of Tilesets file, expecting [/Tilesets]", "Couldn't read loadTilesets" } },
    { "TilesetEndsInBlock", "tilesets.cfg", WHOLE_FILE,
        "[Tilesets]\n[Tileset]\nName Default\n[TileLink]\n[/TileLink]\n[nullTileVisual]\n0 Ground.mesh x\t0\t0\t0\n",
        { "Unexpected end of Tilesets file in tileset=Default, expecting [/nullTileVisual]",
            "Couldn't read loadTilesets" } },
    // A block left open runs into the next one, which then fails as a mesh line.
    { "TilesetBlockNotClosed", "tilesets.cfg", "[/dirtFull]", "",
        { "Invalid mesh line in tileset=Default, mesh=[/rockGround] (expecting the rotations X, Y and Z separated by "
          "tabs), line=",
            "Couldn't read loadTilesets" } },
    { "TilesetEndsInLinks", "tilesets.cfg", WHOLE_FILE, "[Tilesets]\n[Tileset]\nName Default\n[TileLink]\ndirtFull\n",
        { "Unexpected end of Tilesets file in tileset=Default, expecting a TileVisual", "Couldn't read loadTilesets" } },
    { "TilesetEndsInOneOf", "tilesets.cfg", WHOLE_FILE,
        "[Tilesets]\n[Tileset]\nName Default\n[TileLink]\n[/TileLink]\n[nullTileVisual]\n0 [oneOf]\nGround.mesh x\t0\t0\t0\n",
        { "Unexpected end of Tilesets file in tileset=Default, expecting a mesh name or [/oneOf]",
            "Couldn't read loadTilesets" } },
    { "TilesetEndsAfterMesh", "tilesets.cfg", WHOLE_FILE,
        "[Tilesets]\n[Tileset]\nName Default\n[TileLink]\n[/TileLink]\n[nullTileVisual]\n0 Ground.mesh",
        { "Unexpected end of Tilesets file in tileset=Default, expecting a material name", "Couldn't read loadTilesets" } },
    { "MeshLineTwoNumbers", "tilesets.cfg", "Wall_Isolated.mesh Dirt\t0\t0\t0", "Wall_Isolated.mesh Dirt\t0\t0",
        { "Invalid mesh line in tileset=Default, mesh=Wall_Isolated.mesh (expecting the rotations X, Y and Z "
          "separated by tabs), line=\\u{0009}0\\u{0009}0",
            "Couldn't read loadTilesets" } },
    { "MeshLineBlanks", "tilesets.cfg", "Wall_Isolated.mesh Dirt\t0\t0\t0", "Wall_Isolated.mesh Dirt 0 0 0",
        { "Invalid mesh line in tileset=Default, mesh=Wall_Isolated.mesh (expecting the rotations X, Y and Z "
          "separated by tabs), line= 0 0 0",
            "Couldn't read loadTilesets" } },
    { "MeshLineNotANumber", "tilesets.cfg", "Wall_Isolated.mesh Dirt\t0\t0\t0", "Wall_Isolated.mesh Dirt\tx\t0\t0",
        { "Invalid mesh line in tileset=Default, mesh=Wall_Isolated.mesh (expecting the rotations X, Y and Z "
          "separated by tabs), line=\\u{0009}x\\u{0009}0\\u{0009}0",
            "Couldn't read loadTilesets" } },
    { "IndexTooHigh", "tilesets.cfg", "0000 Wall_Isolated.mesh", "10000 Wall_Isolated.mesh",
        { "Tileset index too high in tileset=[/dirtFull], index=10000", "Couldn't read loadTilesets" } },
    { "IndexBeyond32Digits", "tilesets.cfg", "0000 Wall_Isolated.mesh", "100000000000000000000000000000000 Wall_Isolated.mesh",
        { "Tileset index too high in tileset=[/dirtFull], index=100000000000000000000000000000000",
            "Couldn't read loadTilesets" } },
    { "NumericBlockOrder", "tilesets.cfg", "[goldGround]\n[/goldGround]", "[dirtGround]\n[/dirtGround]",
        { "Expecting [goldGround] tag but got=[dirtGround]", "Couldn't read loadTilesets" } },
    { "WrongVisual2", "tilesets.cfg", "dirtFull rockFull", "dirtFull stone",
        { "Wrong TileVisual2 in tileset=stone", "Couldn't read loadTilesets" } },
    { "NullVisualLinked", "tilesets.cfg", "dirtFull rockFull", "nullTileVisual rockFull",
        { "Wrong TileVisual1 in tileset=nullTileVisual", "Couldn't read loadTilesets" } },
    { "NoDefault", "tilesets.cfg", "Name Default", "Name default",
        { "No tileset defined with name=Default", "Couldn't read loadTilesets" } },
    { "NoNameTag", "tilesets.cfg", "Name Default", "Title Default",
        { "Expecting Name tag but got=Title", "Couldn't read loadTilesets" } },
    { "NoTileLinkTag", "tilesets.cfg", "[TileLink]", "[Links]",
        { "Expecting TileLink tag but got=[Links]", "Couldn't read loadTilesets" } },
    { "StrayToken", "tilesets.cfg", "[/Tileset]\n", "[/Tileset]\nExtra\n",
        { "Expecting TileSet tag but got=Extra", "Couldn't read loadTilesets" } },
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Only ties the parameter type to the test name. Folder, log and handler are locals of the test
// body, so cases share no state through the fixture.
class ConfigManagerBrokenFileTest : public ::testing::TestWithParam<BrokenCase>
{
};
}

// Applies the edit of the case, builds the manager and checks three results: the exit status, the
// exact CRITICAL lines and a freed singleton.
TEST_P(ConfigManagerBrokenFileTest, EndsTheStartUpWithTheReasonAndStatus1)
{
    const BrokenCase& c = GetParam();
    ConfigFolder folder;
    // Removal has to be tested first. GlobalMissing and TrapsMissing also carry WHOLE_FILE in
    // from, so with the order swapped the marker text would be written as the file's content
    // instead of the file being deleted.
    if (std::string(c.to) == REMOVE_FILE)
        folder.remove(c.file);
    else if (std::string(c.from).empty())
        folder.write(c.file, c.to);
    else
        ASSERT_TRUE(folder.replace(c.file, c.from, c.to)) << c.from;

    // Both helpers must be in place before the constructor runs, since reading, logging and the
    // fatal exit all happen inside it.
    ScopedLog log;
    ScopedFatalHandler fatal;
    // Stays at -1 if the constructor returns normally, so a broken file that is accepted fails the
    // status check below.
    int status = -1;
    try
    {
        // When the exception leaves the constructor, the destructor of ConfigManager does not run;
        // only its finished bases and members are destroyed. The null check at the end of the test
        // covers whether that is enough to free the singleton.
        ConfigManager config(folder.configPath(), std::string(), folder.soundsPath());
    }
    catch (const FatalExit& e)
    {
        status = e.status;
    }
    EXPECT_EQ(1, status);

    // The folder's path is known only at run time, so the "{path}" tag of the table is filled in
    // here.
    std::vector<std::string> expected;
    for (const std::string& line : c.critical)
        expected.push_back(replaceAll(line, "{path}", folder.configPath()));
    // Comparing whole vectors checks order and number too: an extra, missing or repeated CRITICAL
    // line fails the case.
    EXPECT_EQ(expected, log.messages(LogLevel::critical));
    // The process would have ended: the single instance is free again.
    EXPECT_EQ(nullptr, ConfigManager::getSingletonPtr());
}

// Names the tests after the cases, for example
// Table/ConfigManagerBrokenFileTest.EndsTheStartUpWithTheReasonAndStatus1/GlobalMissing, so one
// case can be picked with a filter and keeps its name when rows are added above it.
INSTANTIATE_TEST_SUITE_P(Table, ConfigManagerBrokenFileTest, ::testing::ValuesIn(BROKEN_CASES),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

// Checks the fatal path with no ScopedFatalHandler installed, where the process really ends
// instead of throwing FatalExit.
TEST(ConfigManagerTest, WithoutTheTestHandlerTheProcessEndsWithStatus1)
{
    ConfigFolder folder;
    // The opening tag is wrong, which the RoomsStartFormat case shows to be fatal; global.cfg
    // stays valid.
    folder.write("rooms.cfg", "[Room]\n");
    // A death test runs the block in a child process, so the exit does not take the other tests
    // with it, and the singleton of this process is not touched.
    EXPECT_EXIT(
        {
            ConfigManager config(folder.configPath(), std::string(), folder.soundsPath());
        },
        ::testing::ExitedWithCode(1), "");
}

// ---------------------------------------------------------------------------------------
// global.cfg
// ---------------------------------------------------------------------------------------

TEST(ConfigManagerTest, OnlyNetworkPortKeepsEveryOtherDefault)
{
    // The folder is used as it comes. Its [GameConfig] section holds just the port, so the values
    // after the first check are the built-in defaults.
    ConfigFolder folder;
    ScopedLog log;
    std::unique_ptr<ConfigManager> config = load(folder);

    EXPECT_EQ(4242u, config->getNetworkPort());
    EXPECT_EQ(5000u, config->getClientConnectionTimeout());
    EXPECT_EQ(10u, config->getCreatureDeathCounter());
    EXPECT_EQ(30u, config->getMaxCreaturesPerSeatAbsolute());
    EXPECT_EQ(10u, config->getMaxCreaturesPerSeatDefault());
    EXPECT_EQ(1000, config->getCreatureBaseMood());
    EXPECT_EQ(1200, config->getCreatureMoodHappy());
    EXPECT_EQ(0, config->getCreatureMoodUpset());
    EXPECT_EQ(-1000, config->getCreatureMoodAngry());
    EXPECT_EQ(-2000, config->getCreatureMoodFurious());
    EXPECT_DOUBLE_EQ(15.0, config->getSlapDamagePercent());
    EXPECT_EQ(15u, config->getSlapEffectDuration());
    EXPECT_EQ(300, config->getTimePayDay());
    EXPECT_EQ(120, config->getNbTurnsFuriousMax());
    EXPECT_DOUBLE_EQ(250000.0, config->getMaxManaPerSeat());
    EXPECT_DOUBLE_EQ(0.8, config->getClaimingWallPenalty());
    EXPECT_DOUBLE_EQ(5.0, config->getDigCoefGold());
    EXPECT_DOUBLE_EQ(1.0, config->getDigCoefGem());
    EXPECT_DOUBLE_EQ(0.5, config->getDigCoefClaimedWall());
    EXPECT_EQ(10, config->getNbTurnsKoCreatureAttacked());
    EXPECT_EQ(2u, config->getNbWorkersDigSameFaceTile());
    EXPECT_EQ(1u, config->getNbWorkersClaimSameTile());
    EXPECT_EQ("", config->getMainMenuMusic());
    EXPECT_EQ("", config->getMasterServerUrl());
    EXPECT_EQ(10u, config->getBaseSpawnPoint());
    // Leaving out an optional key must not be reported. NetworkPort is different: the
    // NoNetworkPort case shows that a file without it is fatal.
    EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
}

// Rebuilds global.cfg with the sections in another order and a value for the keys of [GameConfig],
// then reads them back through the getters.
TEST(ConfigManagerTest, GameConfigKeysSectionOrderAndSeatColours)
{
    ConfigFolder folder;
    // The game constants first, a comment after a value, an unknown key with its value, a
    // music name with blanks after a tab, a duplicated colour id, an eleventh file type.
    std::string global = folder.read("global.cfg");
    // When changing a number here, keep it different from the default in the test above, or a key
    // that is no longer read could go unnoticed. The keys after UnknownKey also prove that an
    // unknown key is skipped together with its value and does not shift the reading.
    const std::string gameConfig = "[GameConfig]\n"
                                   "NetworkPort 4000 # the port\n"
                                   "ClientConnectionTimeout 7000\n"
                                   "UnknownKey 12\n"
                                   "CreatureDeathCounter 7\n"
                                   "MaxCreaturesPerSeatAbsolute 40\n"
                                   "MaxCreaturesPerSeatDefault 12\n"
                                   "CreatureBaseMood 900\n"
                                   "CreatureMoodHappy 1100\n"
                                   "CreatureMoodUpset -10\n"
                                   "CreatureMoodAngry -900\n"
                                   "CreatureMoodFurious -1900\n"
                                   "SlapDamagePercent 12.5\n"
                                   "SlapEffectDuration 15.9\n"
                                   "TimePayDay 240\n"
                                   "NbTurnsFuriousMax 100\n"
                                   "MaxManaPerSeat 100000\n"
                                   "ClaimingWallPenalty 0.7\n"
                                   "DigCoefGold 4\n"
                                   "DigCoefGem 0.5\n"
                                   "DigCoefClaimedWall 0.25\n"
                                   "NbTurnsKoCreatureAttacked 8\n"
                                   "NbWorkersDigSameFaceTile 3\n"
                                   "NbWorkersClaimSameTile 2\n"
                                   "MainMenuMusic\tInto the Deep.ogg\tignored\n"
                                   "MasterServerUrl master.example.org\n"
                                   "[/GameConfig]\n";
    // The shared file is cut here, so its own [GameConfig] block with port 4242, and whatever
    // follows it, is dropped.
    const std::size_t pos = global.find("[GameConfig]");
    // The order becomes game constants, first seat colours, file types, and then a second
    // [SeatColors] section that gives id 1 again, now pure green.
    global = gameConfig + global.substr(0, pos)
        + "[SeatColors]\n[SeatColor]\nID 1\nColorR 0\nColorG 1\nColorB 0\n[/SeatColor]\n[/SeatColors]\n";
    // The closing tag is part of its own replacement, so the new entry lands just before the end
    // of the section.
    global = replaceAll(global, "[/ConfigFiles]", "[ConfigFile]\nType Music\nFilename music.cfg\n[/ConfigFile]\n[/ConfigFiles]");
    folder.write("global.cfg", global);

    ScopedLog log;
    std::unique_ptr<ConfigManager> config = load(folder);
    EXPECT_EQ(4000u, config->getNetworkPort());
    EXPECT_EQ(7000u, config->getClientConnectionTimeout());
    EXPECT_EQ(7u, config->getCreatureDeathCounter());
    EXPECT_EQ(40u, config->getMaxCreaturesPerSeatAbsolute());
    EXPECT_EQ(12u, config->getMaxCreaturesPerSeatDefault());
    EXPECT_EQ(900, config->getCreatureBaseMood());
    EXPECT_EQ(1100, config->getCreatureMoodHappy());
    EXPECT_EQ(-10, config->getCreatureMoodUpset());
    EXPECT_EQ(-900, config->getCreatureMoodAngry());
    EXPECT_EQ(-1900, config->getCreatureMoodFurious());
    EXPECT_DOUBLE_EQ(12.5, config->getSlapDamagePercent());
    // The file says 15.9: the fraction is cut off, not rounded up to 16.
    EXPECT_EQ(15u, config->getSlapEffectDuration());
    EXPECT_EQ(int64_t(240), config->getTimePayDay());
    EXPECT_EQ(100, config->getNbTurnsFuriousMax());
    EXPECT_DOUBLE_EQ(100000.0, config->getMaxManaPerSeat());
    EXPECT_DOUBLE_EQ(0.7, config->getClaimingWallPenalty());
    EXPECT_DOUBLE_EQ(4.0, config->getDigCoefGold());
    EXPECT_DOUBLE_EQ(0.5, config->getDigCoefGem());
    EXPECT_DOUBLE_EQ(0.25, config->getDigCoefClaimedWall());
    EXPECT_EQ(8, config->getNbTurnsKoCreatureAttacked());
    EXPECT_EQ(3u, config->getNbWorkersDigSameFaceTile());
    EXPECT_EQ(2u, config->getNbWorkersClaimSameTile());
    // The name starts after the tab and ends at the next one, so its blanks survive and "ignored"
    // is dropped.
    EXPECT_EQ("Into the Deep.ogg", config->getMainMenuMusic());
    EXPECT_EQ("master.example.org", config->getMasterServerUrl());

    // The later block of an id wins; the comment after a value is cut; unknown ids are white.
    EXPECT_EQ(Ogre::ColourValue(0, 1, 0, 1), config->getSeatColor("1"));
    // Id 2 is not part of the appended section and keeps its first colour, so a second section
    // adds to the first instead of clearing it. The file has no alpha key; 1 is the expected
    // value.
    EXPECT_EQ(Ogre::ColourValue(0, 0.25f, 1, 1), config->getSeatColor("2"));
    EXPECT_EQ(Ogre::ColourValue(1, 1, 1, 1), config->getSeatColor("7"));
    EXPECT_EQ(Ogre::ColourValue(1, 1, 1, 1), config->getSeatColor(""));
    EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
}

TEST(ConfigManagerTest, MainMenuMusicAfterABlankOrMissing)
{
    {
        ConfigFolder folder;
        // The key goes on a line of its own after the port, inside [GameConfig].
        ASSERT_TRUE(folder.replace("global.cfg", "NetworkPort 4242", "NetworkPort 4242\nMainMenuMusic Quiet Halls.ogg"));
        ScopedLog log;
        std::unique_ptr<ConfigManager> config = load(folder);
        // A tab after the key is taken as a separator, but a blank is kept as part of the name.
        EXPECT_EQ(" Quiet Halls.ogg", config->getMainMenuMusic());
    }
    {
        // The separate blocks matter: the first manager is destroyed at the closing brace above,
        // otherwise this one would be refused as a second instance.
        ConfigFolder folder;
        // Two tabs and nothing else, so there is a key but no name between the separators.
        ASSERT_TRUE(folder.replace("global.cfg", "NetworkPort 4242", "NetworkPort 4242\nMainMenuMusic\t\t"));
        ScopedLog log;
        std::unique_ptr<ConfigManager> config = load(folder);
        EXPECT_EQ("", config->getMainMenuMusic());
        // Only a warning: the manager is still built and the music stays empty. The log shows the
        // tabs in escaped form.
        EXPECT_EQ(std::vector<std::string>{ "Invalid MainMenuMusic : \\u{0009}\\u{0009}" }, log.messages(LogLevel::warning));
    }
}

// No fatal handler is needed here, because the refusal arrives as an ordinary std::runtime_error.
TEST(ConfigManagerTest, SecondInstanceIsRefused)
{
    ConfigFolder folder;
    ScopedLog log;
    std::unique_ptr<ConfigManager> config = load(folder);
    try
    {
        ConfigManager second(folder.configPath(), std::string(), folder.soundsPath());
        // Reached only if the second constructor returns; without it the test would pass when
        // nothing is thrown.
        FAIL() << "a second instance was built";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ("!msSingleton failed. There can be only one singleton", e.what());
    }
    // The failed attempt must not clear or redirect the pointer while the first instance is still
    // alive.
    EXPECT_EQ(config.get(), ConfigManager::getSingletonPtr());
}

// ---------------------------------------------------------------------------------------
// Room, trap, spell and skill look-ups
// ---------------------------------------------------------------------------------------

TEST(ConfigManagerTest, ParameterLookUpsConvertAtEachCallAndLogMissingKeys)
{
    // The four files mix odd values, repeated keys and text after the closing tags. Room, trap and
    // spell values are kept as text and converted by the getter that is called, while skill values
    // must already be whole numbers when the file is loaded.
    ConfigFolder folder;
    // There is no [/Rooms] tag: the end of the file closes the section without a complaint, which
    // also lets PrisonSpawnClass be the last word.
    folder.write("rooms.cfg", "[Rooms]\n"
                              "CasinoFee 0.1\n"
                              "CasinoFee 0.3\n"
                              "CasinoBet 25gold\n"
                              "CryptRotNbTurns abc\n"
                              "PortalCooldownSpawnMin -1\n"
                              "CryptSpawnClass Skeleton # the risen\n"
                              "PrisonSpawnClass\n");
    folder.write("traps.cfg", "[Traps]\nCannonRange 6\nCannonPhyDef 2.5\nSpikeDamagePerHitMin 4.5\n[/Traps]\n");
    folder.write("spells.cfg", "[Spells]\nEyeEvilPrice 600\nEyeEvilRadiusTiles 5\nCreatureHealValue 3.5\n[/Spells]\n"
                               "NotAKey\nCallToWarPrice 10\n");
    // The second roomArena replaces the first, and a negative number is accepted. roomCrypt comes
    // after the closing tag and must stay unknown.
    folder.write("skills.cfg", "[Skills]\nroomArena 3000\nroomArena -20\nroomCasino 0\n[/Skills]\nroomCrypt 10\n");

    ScopedLog log;
    std::unique_ptr<ConfigManager> config = load(folder);
    // Values such as "abc" or "25gold" pass the loading of rooms.cfg unnoticed, whereas the
    // SkillNotANumber case shows that skills.cfg is refused for the like.
    EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());

    // CasinoFee is given as 0.1 and then 0.3; the later line wins.
    EXPECT_DOUBLE_EQ(0.3, config->getRoomConfigDouble("CasinoFee"));
    // Conversion takes the leading digits of "25gold" and ignores the rest.
    EXPECT_EQ(25, config->getRoomConfigInt32("CasinoBet"));
    // Text without leading digits gives 0 and no log line, so this 0 differs from that of a
    // missing key only in the log.
    EXPECT_EQ(0, config->getRoomConfigInt32("CryptRotNbTurns"));
    // -1 read as an unsigned 32-bit number wraps to 2^32 - 1.
    EXPECT_EQ(4294967295u, config->getRoomConfigUInt32("PortalCooldownSpawnMin"));
    EXPECT_EQ("Skeleton", config->getRoomConfigString("CryptSpawnClass"));
    // A key at the very end without a value is stored empty.
    EXPECT_EQ("", config->getRoomConfigString("PrisonSpawnClass"));
    EXPECT_EQ(0u, config->getRoomConfigUInt32("PrisonSpawnClass"));
    EXPECT_EQ(6u, config->getTrapConfigUInt32("CannonRange"));
    EXPECT_EQ(2u, config->getTrapConfigUInt32("CannonPhyDef"));
    // The same stored text "4.5" gives 4 here and 4.5 in the next check, depending on the getter.
    EXPECT_EQ(4, config->getTrapConfigInt32("SpikeDamagePerHitMin"));
    EXPECT_DOUBLE_EQ(4.5, config->getTrapConfigDouble("SpikeDamagePerHitMin"));
    EXPECT_EQ(600, config->getSpellConfigInt32("EyeEvilPrice"));
    EXPECT_EQ(5u, config->getSpellConfigUInt32("EyeEvilRadiusTiles"));
    EXPECT_DOUBLE_EQ(3.5, config->getSpellConfigDouble("CreatureHealValue"));
    EXPECT_EQ(-20, config->getSkillPoints("roomArena"));
    EXPECT_EQ(0, config->getSkillPoints("roomCasino"));
    // None of the lossy conversions above may be reported; only a missing key is.
    EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());

    // Missing keys: one CRITICAL line per look-up and a zero or empty answer. What follows a
    // closing tag is not read, and each table has its own keys.
    EXPECT_DOUBLE_EQ(0.0, config->getRoomConfigDouble("ArenaCostPerTile"));
    EXPECT_EQ(0, config->getRoomConfigInt32("ArenaCostPerTile"));
    EXPECT_EQ(0u, config->getRoomConfigUInt32("ArenaCostPerTile"));
    EXPECT_EQ("", config->getRoomConfigString("ArenaCostPerTile"));
    // CasinoFee exists in the room table, so an answer other than 0 would mean that the tables
    // share their keys.
    EXPECT_EQ(0, config->getTrapConfigInt32("CasinoFee"));
    EXPECT_EQ(0u, config->getTrapConfigUInt32("CannonReloadTurns"));
    EXPECT_DOUBLE_EQ(0.0, config->getTrapConfigDouble("CannonSpeed"));
    EXPECT_EQ(0, config->getSpellConfigInt32("CallToWarPrice"));
    EXPECT_EQ(0u, config->getSpellConfigUInt32("NotAKey"));
    EXPECT_DOUBLE_EQ(0.0, config->getSpellConfigDouble("CreatureHasteValue"));
    EXPECT_EQ(0, config->getSkillPoints("roomCrypt"));
    // Eleven look-ups, eleven lines, in the order of the calls: an unknown key is reported again
    // each time it is asked for. The skill message says "res=" where the others say "param=".
    const std::vector<std::string> expected = { "Unknown parameter param=ArenaCostPerTile",
        "Unknown parameter param=ArenaCostPerTile", "Unknown parameter param=ArenaCostPerTile",
        "Unknown parameter param=ArenaCostPerTile", "Unknown parameter param=CasinoFee",
        "Unknown parameter param=CannonReloadTurns", "Unknown parameter param=CannonSpeed",
        "Unknown parameter param=CallToWarPrice", "Unknown parameter param=NotAKey",
        "Unknown parameter param=CreatureHasteValue", "Unknown parameter res=roomCrypt" };
    EXPECT_EQ(expected, log.messages(LogLevel::critical));
}

// ---------------------------------------------------------------------------------------
// Tilesets
// ---------------------------------------------------------------------------------------

TEST(ConfigManagerTest, TilesetEntriesHeightsAndLinks)
{
    // Uses the folder's own tilesets.cfg, so the numbers below have to follow any change to that
    // file.
    ConfigFolder folder;
    ScopedLog log;
    std::unique_ptr<ConfigManager> config = load(folder);
    EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());

    const TileSet* tileSet = config->getTileSet("Default");
    ASSERT_NE(nullptr, tileSet);
    // One list of alternatives per link index; the index is the binary number at the start of a
    // mesh line, so 3 stands for 0011.
    const TileSet::LinkLists& dirt = tileSet->getTileValues(TileVisual::dirtFull);
    // ASSERT rather than EXPECT, because the next lines read element 0 and would run past an empty
    // list.
    ASSERT_EQ(1u, dirt[0].size());
    EXPECT_EQ("Wall_Isolated.mesh", dirt[0][0].getMeshName());
    EXPECT_EQ("Dirt", dirt[0][0].getMaterialName());
    ASSERT_EQ(2u, dirt[3].size());
    EXPECT_EQ("Wall_Corner.mesh", dirt[3][1].getMeshName());
    EXPECT_EQ("", dirt[3][1].getMaterialName());
    EXPECT_FLOAT_EQ(10.0f, dirt[3][1].getRotationX());
    EXPECT_FLOAT_EQ(20.0f, dirt[3][1].getRotationY());
    EXPECT_FLOAT_EQ(90.0f, dirt[3][1].getRotationZ());
    // An index without a mesh line gives an empty list, not an error; 15 is the highest index
    // there is.
    for (uint32_t index : { 1u, 2u, 4u, 15u })
        EXPECT_TRUE(dirt[index].empty()) << index;
    EXPECT_EQ(1u, tileSet->getTileValues(TileVisual::waterGround)[0].size());

    // A link is looked up in both directions, and a visual does not count as linked to itself.
    EXPECT_TRUE(tileSet->hasLink(TileVisual::dirtFull, TileVisual::rockFull));
    EXPECT_TRUE(tileSet->hasLink(TileVisual::rockFull, TileVisual::dirtFull));
    EXPECT_FALSE(tileSet->hasLink(TileVisual::dirtFull, TileVisual::dirtFull));

    // Heights only for the listed pairs; the last line of an index gives it; three numbers give 0.
    const TileSetHighMap* highMap = config->getTileSetHighMap("Default");
    ASSERT_NE(nullptr, highMap);
    // The map goes from visual to index to height. Comparing it as a whole also proves that no
    // other visual got an entry. Exact comparison of floats is fine here because 0.75 and -0.25
    // have exact binary forms.
    const TileSetHighMap expected = { { static_cast<int32_t>(TileVisual::dirtFull), { { 0, 0.0f }, { 3, 0.75f } } },
        { static_cast<int32_t>(TileVisual::waterGround), { { 0, -0.25f } } } };
    EXPECT_EQ(expected, *highMap);

    // An empty name gives the default silently, an unknown one with a CRITICAL line.
    EXPECT_EQ(tileSet, config->getTileSet(""));
    EXPECT_EQ(highMap, config->getTileSetHighMap(""));
    EXPECT_TRUE(log.problems().empty());
    // The fallback is the very same object as the default, so callers get a usable tileset for an
    // unknown name. The tileset and its heights are looked up separately, hence two log lines.
    EXPECT_EQ(tileSet, config->getTileSet("Cavern"));
    EXPECT_EQ(highMap, config->getTileSetHighMap("Cavern"));
    const std::vector<std::string> messages = { "Cannot find requested tileset name=Cavern",
        "Cannot find requested highMap for a given tileset name=Cavern" };
    EXPECT_EQ(messages, log.messages(LogLevel::critical));
}

// Edits the rockFull block first and then builds three tilesets from the edited text, so all three
// contain the additions.
TEST(ConfigManagerTest, TilesetAlternativesIndexesAndRepeatedNames)
{
    ConfigFolder folder;
    std::string tilesets = folder.read("tilesets.cfg");
    // Indexes 1, 01 and 0001 are one index; an index given twice and a group of two give
    // four alternatives, in file order; an empty group adds nothing.
    tilesets = replaceAll(tilesets, "[/rockFull]",
        "1 Wall_End.mesh Rock\t0\t0\t0\t1\n"
        "01 [oneOf]\nWall_End.mesh A\t0\t0\t90\t2\nWall_End.mesh B\t0\t0\t180\t3\n[/oneOf]\n"
        "0001 Wall_End.mesh C\t0\t0\t270\t4\t9\t9\n"
        "0010 [oneOf]\n[/oneOf]\n"
        "[/rockFull]");
    // A second tileset of the same name replaces the first; "[/Tileset]" may be left out
    // before the next one, or stand alone.
    const std::size_t begin = tilesets.find("[Tileset]");
    // The cut runs from the first [Tileset] up to, but not including, [/Tilesets], so block
    // carries its own closing tag.
    const std::size_t end = tilesets.find("[/Tilesets]");
    const std::string block = tilesets.substr(begin, end - begin);
    std::string other = replaceAll(block, "Name Default", "Name Cavern");
    // Without its closing tag, Cavern has to be ended by the [Tileset] line that follows it.
    other = replaceAll(other, "[/Tileset]\n", "");
    std::string replacement = replaceAll(block, "Wall_Isolated.mesh", "Pillar.mesh");
    // The order is Cavern, Default, a lone closing tag and a second Default. The replacement has
    // to come last, since the later tileset of a name is the one that is kept.
    tilesets = tilesets.substr(0, begin) + other + block + "[/Tileset]\n" + replacement + "[/Tilesets]\n";
    folder.write("tilesets.cfg", tilesets);

    ScopedLog log;
    std::unique_ptr<ConfigManager> config = load(folder);
    EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());

    const TileSet* tileSet = config->getTileSet("Default");
    const TileSet::LinkLists& rock = tileSet->getTileValues(TileVisual::rockFull);
    // One from the plain line, two from the group and one from the line with index 0001.
    ASSERT_EQ(4u, rock[1].size());
    const char* const materials[] = { "Rock", "A", "B", "C" };
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(materials[i], rock[1][i].getMaterialName());
        // The rotations in the file are 0, 90, 180 and 270, so material and angle together prove
        // that file order is kept.
        EXPECT_FLOAT_EQ(90.0f * i, rock[1][i].getRotationZ());
    }
    // The empty group at 0010 leaves its list empty.
    EXPECT_TRUE(rock[2].empty());
    const TileSetHighMap& highMap = *config->getTileSetHighMap("Default");
    // The last line of index 1 gives height 4; the two nines behind it are ignored. Index 2 is
    // absent, so an empty group leaves no height either.
    const std::map<int32_t, float> rockHeights = { { 1, 4.0f } };
    EXPECT_EQ(rockHeights, highMap.at(static_cast<int32_t>(TileVisual::rockFull)));

    // If the second Default were merged into the first, Wall_Isolated.mesh would still be the
    // first entry here.
    EXPECT_EQ("Pillar.mesh", tileSet->getTileValues(TileVisual::dirtFull)[0][0].getMeshName());
    const TileSet* cavern = config->getTileSet("Cavern");
    ASSERT_NE(nullptr, cavern);
    // Rules out the fallback: an unknown name would have returned the default tileset itself.
    EXPECT_NE(tileSet, cavern);
    EXPECT_EQ("Wall_Isolated.mesh", cavern->getTileValues(TileVisual::dirtFull)[0][0].getMeshName());
}

// The smallest usable tileset: every block in the list is present but holds no mesh lines.
TEST(ConfigManagerTest, TilesetWithEmptyBlocksOnly)
{
    ConfigFolder folder;
    std::string tilesets = "[Tilesets]\n[Tileset]\nName Default\n[TileLink]\n[/TileLink]\n";
    // The order matters: the reader expects a given tag at each place, as the NumericBlockOrder
    // case shows, so a new visual has to be added here at its position in that sequence.
    for (const char* name : { "nullTileVisual", "goldGround", "goldFull", "dirtGround", "dirtFull", "rockGround",
             "rockFull", "waterGround", "lavaGround", "claimedGround", "claimedFull", "gemGround", "gemFull",
             "dungeonTempleRoom", "dormitoryRoom", "treasuryRoom", "portalRoom", "workshopRoom", "trainingHallRoom",
             "libraryRoom", "hatcheryRoom", "cryptRoom", "portalWaveRoom", "prisonRoom", "arenaRoom", "casinoRoom",
             "tortureRoom" })
        tilesets += std::string("[") + name + "]\n[/" + name + "]\n";
    // Neither a [/Tileset] tag nor a line break at the end of the file is written, and both must
    // be accepted.
    folder.write("tilesets.cfg", tilesets + "[/Tilesets]");

    ScopedLog log;
    std::unique_ptr<ConfigManager> config = load(folder);
    const TileSet* tileSet = config->getTileSet("Default");
    ASSERT_NE(nullptr, tileSet);
    // Walks the visuals by number, so one added later is checked without changing this loop.
    for (uint32_t visual = 0; visual < TileSet::NB_TILE_VISUALS; ++visual)
    {
        for (const std::vector<TileSetValue>& list : tileSet->getTileValues(visual))
            EXPECT_TRUE(list.empty());
    }
    // The height map exists but has no keys: a visual without mesh lines gets no entry at all, not
    // an empty one.
    EXPECT_TRUE(config->getTileSetHighMap("Default")->empty());
    EXPECT_TRUE(log.problems().empty()) << ::testing::PrintToString(log.problems());
}

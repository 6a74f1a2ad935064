// A new level as the new-level screen and the editor make it: the form's checks in their
// order (nothing is written while one fails), the file it writes into the user's folder of
// its kind, that the written level reads back equal (write, read, write: same bytes), and
// that making it logs no CRITICAL line and leaves the client's map empty for the server's
// level message (a seat left there was refused as a duplicate of the level's own).

#include "modes/NewLevel.h"

#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "utils/ConfigManager.h"
#include "utils/LevelFolders.h"
#include "utils/ResourceManager.h"

#include "../utils/ConfigManagerTestSupport.h"
#include "TestSupport.h"

#include <boost/filesystem.hpp>
#include <boost/program_options/variables_map.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace fs = boost::filesystem;

namespace
{
boost::program_options::variables_map userOptions(const std::string& userFolder)
{
    namespace po = boost::program_options;
    po::variables_map options;
    options.insert({"appData", po::variable_value(userFolder, false)});
    po::notify(options);
    return options;
}

class NewLevelTest : public ::testing::Test
{
protected:
    NewLevelTest()
        : mResources(userOptions(mDir.path() + "user/"))
        , mConfig(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", soundsFolder())
    {
        mForm.mFileName = "Fresh";
        mForm.mWidth = "12";
        mForm.mHeight = "9";
        mForm.mTitle = "A fresh cave";
        mForm.mDescription = "Dug by a test.";
    }

    std::string soundsFolder()
    {
        fs::create_directories(mDir.path() + "sounds/Relative/Default");
        return mDir.path() + "sounds/";
    }

    std::string skirmishFolder() const { return mResources.getUserLevelPathSkirmish(); }

    ConfigTest::ScopedLog mLog;
    TestSupport::TempDir mDir;
    ResourceManager mResources;
    ConfigManager mConfig;
    NewLevelForm mForm;
};
} // namespace

TEST_F(NewLevelTest, FormIsRefusedWithTheFirstFailingCheck)
{
    TestSupport::writeFile(skirmishFolder() + "Taken.level", "keep me");
    struct Case
    {
        std::string fileName, width, height, title;
        std::string shown;
    };
    const Case cases[] = {
        {"", "12", "9", "T", NewLevel::NO_FILE_NAME},
        {"   \t ", "12", "9", "T", NewLevel::NO_FILE_NAME},
        {"../Out", "12", "9", "T", LevelFolders::BAD_FILE_NAME},
        {"/tmp/Out", "12", "9", "T", LevelFolders::BAD_FILE_NAME},
        // An existing level, named with or without its extension.
        {"Taken", "12", "9", "T", NewLevel::FILE_EXISTS},
        {" Taken.level ", "12", "9", "", NewLevel::FILE_EXISTS},
        {"New", "0", "9", "T", NewLevel::INVALID_SIZE},
        {"New", "", "9", "T", NewLevel::INVALID_SIZE},
        {"New", "wide", "9", "T", NewLevel::INVALID_SIZE},
        {"New", "12", "-3", "T", NewLevel::INVALID_SIZE},
        {"New", "12", "2147483648", "T", NewLevel::INVALID_SIZE},
        {"New", "1025", "9", "T", NewLevel::INVALID_SIZE},
        {"New", "12", "9", "", NewLevel::NO_TITLE},
    };
    for (const Case& c : cases)
    {
        NewLevelForm form = mForm;
        form.mFileName = c.fileName;
        form.mWidth = c.width;
        form.mHeight = c.height;
        form.mTitle = c.title;
        NewLevelTarget target;
        EXPECT_EQ(c.shown, NewLevel::check(form, target)) << "'" << c.fileName << "' " << c.width << "x" << c.height;
    }
    EXPECT_EQ("keep me", TestSupport::readFile(skirmishFolder() + "Taken.level"));
    EXPECT_FALSE(fs::exists(skirmishFolder() + "New.level"));
}

TEST_F(NewLevelTest, NameGetsTheLevelExtensionOnceAndTheFolderOfItsKind)
{
    struct Case
    {
        int32_t type;
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {0, "Fresh", mResources.getUserLevelPathSkirmish() + "Fresh.level"},
        {0, " Fresh.level ", mResources.getUserLevelPathSkirmish() + "Fresh.level"},
        // Another letter case is another extension.
        {0, "Fresh.LEVEL", mResources.getUserLevelPathSkirmish() + "Fresh.LEVEL.level"},
        {1, "Fresh", mResources.getUserLevelPathMultiplayer() + "Fresh.level"},
        {7, "Fresh", mResources.getUserLevelPathSkirmish() + "Fresh.level"},
    };
    for (const Case& c : cases)
    {
        NewLevelForm form = mForm;
        form.mLevelType = c.type;
        form.mFileName = c.name;
        NewLevelTarget target;
        ASSERT_EQ("", NewLevel::check(form, target)) << c.name;
        EXPECT_EQ(fs::path(c.path), fs::path(target.mPath)) << c.name;
        EXPECT_EQ(12, target.mWidth);
        EXPECT_EQ(9, target.mHeight);
    }
}

TEST_F(NewLevelTest, WrittenLevelHasOneSeatAndReadsBackEqual)
{
    NewLevelTarget target;
    ASSERT_EQ("", NewLevel::check(mForm, target));
    GameMap clientMap(false, GameMapType::gameMap);
    mLog.clear();
    ASSERT_EQ("", NewLevel::build(clientMap, mForm, target));
    ASSERT_TRUE(fs::exists(target.mPath));
    EXPECT_EQ(std::vector<std::string>(), mLog.messages(LogLevel::critical));

    // The client map is left empty: the server's level message fills it.
    EXPECT_TRUE(clientMap.getSeats().empty());
    EXPECT_EQ(0, clientMap.getMapSizeX());

    const std::string written = TestSupport::readFile(target.mPath);
    const std::vector<std::string> lines = TestSupport::splitLines(written);
    auto has = [&lines](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Name\tA fresh cave"));
    EXPECT_TRUE(has("Description\tDug by a test."));
    EXPECT_TRUE(has("Music\t" + NewLevel::MUSIC));
    EXPECT_TRUE(has("FightMusic\t" + NewLevel::FIGHT_MUSIC));
    EXPECT_TRUE(has("seatId\t1"));
    EXPECT_TRUE(has("teamId\t1"));
    EXPECT_TRUE(has("player\tHuman"));
    // The first faction of the configuration.
    ASSERT_FALSE(mConfig.getFactions().empty());
    EXPECT_TRUE(has("faction\t" + mConfig.getFactions().front()));
    EXPECT_TRUE(has("colorId\t1"));

    // Read as the server reads a level, written again: the same bytes.
    GameMap serverMap(true, GameMapType::gameMap);
    ASSERT_TRUE(serverMap.loadLevel(target.mPath));
    EXPECT_EQ(12, serverMap.getMapSizeX());
    EXPECT_EQ(9, serverMap.getMapSizeY());
    // The rogue seat and the level's one seat, offered to team 1.
    ASSERT_EQ(2u, serverMap.getSeats().size());
    const Seat* seat = serverMap.getSeatById(1);
    ASSERT_NE(nullptr, seat);
    EXPECT_EQ(std::vector<int32_t>{1}, seat->getAvailableTeamIds());
    const std::string again = mDir.path() + "again.level";
    ASSERT_TRUE(MapHandler::writeGameMapToFile(again, serverMap));
    EXPECT_EQ(written, TestSupport::readFile(again));

    // A second new level of another name on the same map.
    NewLevelForm second = mForm;
    second.mFileName = "Second";
    // What an empty multi-line edit box holds.
    second.mDescription = "\n";
    ASSERT_EQ("", NewLevel::check(second, target));
    ASSERT_EQ("", NewLevel::build(clientMap, second, target));
    // An empty description writes no line.
    EXPECT_EQ(std::string::npos, TestSupport::readFile(target.mPath).find("Description"));
}

// The server's map serves one level after the other. A new level read after a level that set
// every text holds only its own: its name and music, no description and no tile set, and the
// editor's save of it writes no Description line (the same bytes as the new level's file).
TEST_F(NewLevelTest, NewLevelOnTheServersMapHoldsNoTextOfTheLevelBefore)
{
    GameMap serverMap(true, GameMapType::gameMap);
    ASSERT_TRUE(serverMap.loadLevel(std::string(BD_TEST_FIXTURES) + "levels/small.level"));
    ASSERT_EQ("A cave ", serverMap.getLevelDescription());
    ASSERT_EQ("Default", serverMap.getTileSetName());
    // As the server stops.
    serverMap.clearAll();

    NewLevelForm form = mForm;
    form.mDescription = "\n";
    NewLevelTarget target;
    ASSERT_EQ("", NewLevel::check(form, target));
    GameMap clientMap(false, GameMapType::gameMap);
    ASSERT_EQ("", NewLevel::build(clientMap, form, target));

    ASSERT_TRUE(serverMap.loadLevel(target.mPath));
    EXPECT_EQ("A fresh cave", serverMap.getLevelName());
    EXPECT_EQ("", serverMap.getLevelDescription());
    EXPECT_EQ(NewLevel::MUSIC, serverMap.getLevelMusicFile());
    EXPECT_EQ(NewLevel::FIGHT_MUSIC, serverMap.getLevelFightMusicFile());
    EXPECT_EQ("", serverMap.getTileSetName());
    EXPECT_EQ(target.mPath, serverMap.getLevelFileName());

    const std::string saved = mDir.path() + "saved.level";
    ASSERT_TRUE(MapHandler::writeGameMapToFile(saved, serverMap));
    const std::string savedText = TestSupport::readFile(saved);
    EXPECT_EQ(std::string::npos, savedText.find("Description")) << savedText.substr(0, 200);
    EXPECT_EQ(TestSupport::readFile(target.mPath), savedText);
}

// Where the editor may write a level under a new name: straight into one of the user's
// level folders, under a plain file name. Everything else is refused with its reason.

#include "utils/LevelFolders.h"

#include "TestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

namespace fs = boost::filesystem;

TEST(LevelFolders, SaveAsOnlyIntoTheUserLevelFoldersUnderAPlainName)
{
    TestSupport::TempDir dir;
    const std::string skirmish = dir.path() + "user/levels/skirmish/";
    const std::string multiplayer = dir.path() + "user/levels/multiplayer/";
    fs::create_directories(skirmish);
    fs::create_directories(multiplayer);
    fs::create_directories(dir.path() + "elsewhere");
    const std::vector<std::string> allowed = {skirmish, multiplayer};

    struct Case
    {
        std::string folder;
        std::string name;
        std::string refusal;
    };
    const Case cases[] = {
        {skirmish, "Mine.level", ""},
        {multiplayer, "Mine.level", ""},
        // The folder as typed, without its last slash or through "..", is the same folder.
        {dir.path() + "user/levels/skirmish", "Mine", ""},
        {dir.path() + "user/levels/multiplayer/../skirmish", "Mine.level", ""},
        // A name without the exact extension gets it (the level menus list no other file).
        {skirmish, "Mine.LEVEL", ""},
        {skirmish, "Mine.txt", ""},
        {skirmish, "", LevelFolders::NO_FILE_NAME},
        {skirmish, "sub/Mine.level", LevelFolders::BAD_FILE_NAME},
        {skirmish, "../Mine.level", LevelFolders::BAD_FILE_NAME},
        {skirmish, "..", LevelFolders::BAD_FILE_NAME},
        {skirmish, "/tmp/Mine.level", LevelFolders::BAD_FILE_NAME},
        {skirmish, "a\\b.level", LevelFolders::BAD_FILE_NAME},
        {dir.path() + "elsewhere", "Mine.level", LevelFolders::BAD_FOLDER},
        {dir.path() + "user/levels", "Mine.level", LevelFolders::BAD_FOLDER},
        {dir.path() + "missing", "Mine.level", LevelFolders::BAD_FOLDER},
        {"", "Mine.level", LevelFolders::BAD_FOLDER},
    };
    for (const Case& c : cases)
    {
        std::string path;
        EXPECT_EQ(c.refusal, LevelFolders::checkSaveAsTarget(c.folder, c.name, allowed, path))
            << c.folder << " + " << c.name;
        if (c.refusal.empty())
        {
            const std::string file = fs::path(c.name).extension() == ".level" ? c.name : c.name + ".level";
            EXPECT_EQ(fs::canonical(fs::path(c.folder)) / file, fs::path(path));
        }
    }

    // A link inside the level folder that leads elsewhere is elsewhere.
    fs::create_directory_symlink(dir.path() + "elsewhere", skirmish + "link");
    std::string path;
    EXPECT_EQ(LevelFolders::BAD_FOLDER, LevelFolders::checkSaveAsTarget(skirmish + "link", "Mine.level", allowed, path));
    // Without a resource manager there is no folder to write into.
    EXPECT_EQ(LevelFolders::BAD_FOLDER,
        LevelFolders::checkSaveAsTarget(skirmish, "Mine.level", LevelFolders::userLevelFolders(), path));
}

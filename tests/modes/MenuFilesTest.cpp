// The screens that list what lies in the user's folders or at the master server: saved games
// (described, deleted, loaded), replays (their heads read, deleted, played back) and the
// master server's game list (refreshed without losing the selection, joined, and a clear
// message when the master server cannot be asked).

#include "MasterServerStub.h"
#include "MenuTestStack.h"

#include "modes/MenuModeConfigureSeats.h"
#include "modes/MenuModeLoad.h"
#include "modes/MenuModeMasterServerJoin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace menutest;

namespace
{
const std::string FIXTURES = std::string(BD_TEST_FIXTURES);
const std::string DESCRIPTION = "LevelWindowFrame/MapDescriptionText";

// Puts one fixture file into a user folder under a name of the test's choice. The folder is
// created first because the copy fails without it; a folder that already exists is left alone.
// Folder and name are joined as they stand, so the folder must end with a slash. An earlier copy
// of the same name is replaced.
void copyInto(const std::string& from, const std::string& folder, const std::string& name)
{
    boost::filesystem::create_directories(folder);
    boost::filesystem::copy_file(from, folder + name, boost::filesystem::copy_option::overwrite_if_exists);
}

// Lets two lists be compared without regard to their order, so the checks don't depend on the
// order in which a menu lists a folder. A multiset still counts duplicates: {"a", "a"} differs
// from {"a"}, so a row listed twice fails the check.
std::multiset<std::string> asSet(const std::vector<std::string>& v)
{
    return std::multiset<std::string>(v.begin(), v.end());
}
}

// Calls the header reader directly, with no menu open, once for each kind of recording. Its return
// value decides which of its two output strings is compared with the expected text: the
// description for a valid file, the message for a refused one.
TEST(ReplayHeadTable, FirstLevelRecordDecides)
{
    servertest::SharedLog log;
    const struct
    {
        std::string file;
        bool valid;
        std::string text;
    } cases[] = {
        {"valid.bdr", true, "A small cave recorded for the tests."},
        {"wrong_version.bdr", false, "Barrowdeep V 0.6.0 (Wrong version)\n\nAn old recording."},
        {"no_level.bdr", false, "Invalid replay file"},
        {"cut_short.bdr", false, "Invalid replay file"},
        {"missing.bdr", false, "Invalid replay file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Both outputs start with a marker text, so that an output the reader leaves alone can be
        // told from one it sets to empty.
        std::string description = "unchanged";
        std::string message = "unchanged";
        EXPECT_EQ(MenuModeReplay::readReplayHeader(FIXTURES + "replays/" + c.file, description, message), c.valid);
        EXPECT_EQ(c.valid ? description : message, c.text);
        if (c.valid)
        {
            // A valid header must not touch the message.
            EXPECT_EQ(message, "unchanged");
        }
    }
}

// Takes one menu through its whole use in order: no selection, a recording that can't be launched,
// deletion, then playback. The steps build on each other, since each deletion shortens the list
// the later steps select from, and valid.bdr must survive until the end.
TEST_F(MenuTest, ReplayMenuDescribesDeletesAndPlaysBack)
{
    const std::string folder = s.mResources.getReplayDataPath();
    for (const char* name : {"valid.bdr", "wrong_version.bdr", "no_level.bdr"})
        copyInto(FIXTURES + "replays/" + name, folder, name);
    // A playable recording whose extension is in capitals. It is absent from the list expected
    // below, which pins that the menu matches ".bdr" case-sensitively.
    copyInto(FIXTURES + "replays/valid.bdr", folder, "Loud.BDR");

    auto* menu = s.open<MenuModeReplay>(ModeType::menuReplay);
    ASSERT_NE(menu, nullptr);
    const std::string list = "LevelWindowFrame/ReplaySelect";
    EXPECT_EQ(asSet(s.listEntries(list)), asSet({"valid.bdr", "wrong_version.bdr", "no_level.bdr"}));
    EXPECT_EQ(s.status(), "");

    s.click("LevelWindowFrame/LaunchReplayButton");
    EXPECT_EQ(s.status(), "Please select a replay first.");
    s.click("LevelWindowFrame/DeleteReplayButton");
    EXPECT_EQ(s.status(), "Please select a replay first.");

    // A recording of another version can still be selected and described; only launching it is
    // refused.
    ASSERT_TRUE(s.selectListEntry(list, "wrong_version.bdr"));
    s.mouseClick(list);
    EXPECT_EQ(s.text(DESCRIPTION), "Barrowdeep V 0.6.0 (Wrong version)\n\nAn old recording.");
    s.click("LevelWindowFrame/LaunchReplayButton");
    EXPECT_EQ(s.status(), "Error: trying to launch invalid replay!");

    // Deleting rebuilds the list and hides the status line; a file gone meanwhile is reported.
    s.click("LevelWindowFrame/DeleteReplayButton");
    EXPECT_EQ(asSet(s.listEntries(list)), asSet({"valid.bdr", "no_level.bdr"}));
    EXPECT_EQ(s.status(), "");
    ASSERT_TRUE(s.selectListEntry(list, "no_level.bdr"));
    // The file is removed behind the menu's back while its row is still listed and selected, so
    // the button passes the selection check and the deletion itself fails.
    boost::filesystem::remove(folder + "no_level.bdr");
    s.click("LevelWindowFrame/DeleteReplayButton");
    EXPECT_EQ(s.status(), "Error: Couldn't delete replay!");
    EXPECT_TRUE(s.mLog.contains(LogLevel::critical, "Could not delete replay !!!"));

    // Playback: the client reads the file instead of a socket and builds the recorded map.
    ASSERT_TRUE(s.selectListEntry(list, "valid.bdr"));
    s.mouseClick(list);
    EXPECT_EQ(s.text(DESCRIPTION), "A small cave recorded for the tests.");
    // The extra argument makes this click start playback by itself, without the launch button.
    s.mouseClick(list, true);
    EXPECT_EQ(s.status(), "Loading...");
    EXPECT_TRUE(s.mClient.isConnected());
    // The map is built while frames run, not within the click, so the test waits for the recorded
    // width of 12 before it reads the height.
    ASSERT_TRUE(s.framesUntil([&] { return s.clientMap().getMapSizeX() == 12; }));
    EXPECT_EQ(s.clientMap().getMapSizeY(), 9);

    // A second launch while one plays is refused.
    s.click("LevelWindowFrame/LaunchReplayButton");
    // This message, and not "Please select a replay first.", shows that the row is still selected
    // and that the launch itself was refused.
    EXPECT_EQ(s.status(), "Error: Couldn't launch replay!");
    EXPECT_TRUE(s.mLog.contains(LogLevel::critical, "Could not launch replay !!!"));
}

// Runs the load menu from an empty selection to a running lobby. The refused launches come before
// the good one because each must leave the server stopped, and the last step needs a screen that
// still works after them.
TEST_F(MenuTest, SavedGamesAreDescribedDeletedAndLoaded)
{
    const std::string folder = s.mResources.getSaveGamePath();
    for (const char* name : {"valid.level", "wrong_version.level", "cut_short.level", "no_info.level"})
        copyInto(FIXTURES + "saves/" + name, folder, name);
    // A second copy of the good save to be deleted, so that valid.level is still there to be
    // loaded at the end.
    copyInto(FIXTURES + "saves/valid.level", folder, "spare.level");

    auto* menu = s.open<MenuModeLoad>(ModeType::menuLoadSavedGame);
    ASSERT_NE(menu, nullptr);
    const std::string list = "LevelWindowFrame/SaveGameSelect";
    EXPECT_EQ(asSet(s.listEntries(list)),
        asSet({"valid.level", "wrong_version.level", "cut_short.level", "no_info.level", "spare.level"}));
    EXPECT_EQ(s.status(), "");
    s.click("LevelWindowFrame/LaunchButton");
    EXPECT_EQ(s.status(), "Please select a saved game first.");

    // Only the start of each description is given, so what follows the title in the good save is
    // free to change.
    const struct
    {
        std::string file;
        std::string descriptionStart;
    } descriptions[] = {
        {"valid.level", "Twin Barrows\n\n"},
        {"wrong_version.level", "invalid map"},
        {"no_info.level", "invalid map"},
    };
    for (const auto& d : descriptions)
    {
        SCOPED_TRACE(d.file);
        ASSERT_TRUE(s.selectListEntry(list, d.file));
        s.mouseClick(list);
        // A prefix check: compare looks at no more than the expected length, and a shown text
        // shorter than that gives a non-zero result, not an exception.
        EXPECT_EQ(s.text(DESCRIPTION).compare(0, d.descriptionStart.size(), d.descriptionStart), 0)
            << s.text(DESCRIPTION);
    }

    // Deleting asks nothing; a file gone meanwhile is reported.
    ASSERT_TRUE(s.selectListEntry(list, "spare.level"));
    s.click("LevelWindowFrame/DeleteButton");
    // Five saves were listed, so four rows remain.
    EXPECT_EQ(s.listEntries(list).size(), 4u);
    EXPECT_FALSE(TestSupport::fileExists(folder + "spare.level"));
    ASSERT_TRUE(s.selectListEntry(list, "no_info.level"));
    boost::filesystem::remove(folder + "no_info.level");
    s.click("LevelWindowFrame/DeleteButton");
    EXPECT_EQ(s.status(), "Error: Couldn't delete saved game!");
    EXPECT_TRUE(s.mLog.contains(LogLevel::critical, "Could not delete saved game !!!"));

    // A save cut short does not load, and one whose seat starts outside its map neither: the
    // status says why, the server stays stopped and the screen usable.
    ASSERT_TRUE(s.selectListEntry(list, "cut_short.level"));
    s.click("LevelWindowFrame/LaunchButton");
    EXPECT_EQ(s.status(), "ERROR: The level can't be loaded: it is not a valid level file.");
    EXPECT_TRUE(s.mLog.contains(LogLevel::critical, "Could not start server for single player game !!!"));
    EXPECT_FALSE(s.mServer.isConnected());
    std::string farStart = TestSupport::readFile(FIXTURES + "saves/valid.level");
    const std::string seat2Start = "startingX\t26";
    // The value is two above the lowest 32-bit integer, so it still fits an int32_t and reaches
    // the check against the map's bounds as a number. Should the fixture no longer hold the
    // searched text, find gives npos and replace throws, so the test can't pass on an unchanged
    // save.
    farStart.replace(farStart.find(seat2Start), seat2Start.size(), "startingX\t-2147483646");
    TestSupport::writeFile(folder + "far_start.level", farStart);
    // The new file was written after the menu had filled its list. Going to the main menu and
    // opening the load menu again makes it appear.
    s.modes().requestMode(ModeType::menuMain, true);
    s.frame();
    s.open<MenuModeLoad>(ModeType::menuLoadSavedGame);
    ASSERT_TRUE(s.selectListEntry(list, "far_start.level"));
    s.click("LevelWindowFrame/LaunchButton");
    EXPECT_EQ(s.status(),
        "ERROR: The level can't be loaded: seat 2 starts at (-2147483646, 11), outside the 32x24 map.");
    EXPECT_FALSE(s.mServer.isConnected());
    ASSERT_TRUE(s.selectListEntry(list, "far_start.level"));
    s.click("LevelWindowFrame/DeleteButton");

    // The good one loads into the lobby, at the turn it was saved.
    s.mConfig.setUserSetting(UserConfig::Category::game, UserConfig::NICKNAME, "Loader");
    ASSERT_TRUE(s.selectListEntry(list, "valid.level"));
    s.mouseClick(list, true);
    EXPECT_EQ(s.mServer.getServerMode(), ServerMode::loadedGame);
    // The server is in its mode as soon as the click returns, but the client reaches the lobby
    // only over later frames. Until then the current mode is not the lobby and the pointer is
    // null.
    ASSERT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && lobby->canConfigure();
    })) << s.mLog.problems();
    EXPECT_EQ(s.clientMap().getLocalPlayerNick(), "Loader");
}

namespace
{
//! A configuration folder like the game's with the master server's address set.
std::string configWithMasterServer(const std::string& folder, uint16_t port)
{
    // The port comes from the running stub, so the stub must exist before the configuration is
    // written.
    return TestSupport::writeConfigFolder(folder, "MasterServerUrl\t127.0.0.1:" + std::to_string(port) + "\n");
}

std::string gameLine(const std::string& uuid, const std::string& creator, int32_t port, const std::string& label)
{
    // The version has to be the one the menu accepts, since games of other versions are left out
    // of the list.
    return "0.7.1;" + uuid + ";" + creator + ";127.0.0.1;" + std::to_string(port) + ";" + label
        + ";About " + label + "\n";
}

// Gives the ID of the first selected item, which the test uses as an index into the menu's
// getGames(), or -1 when there is no list or no selection. Check for -1 before converting it to an
// unsigned index.
int32_t selectedGame(MenuStack& s)
{
    auto* list = dynamic_cast<CEGUI::MultiColumnList*>(s.window("LevelWindowFrame/LevelSelect"));
    if (list == nullptr || list->getFirstSelectedItem() == nullptr)
        return -1;
    return static_cast<int32_t>(list->getFirstSelectedItem()->getID());
}
}

TEST(MasterServerListTest, ListKeepsTheSelectionByUuidAndJoins)
{
    MasterServerStub master;
    TestSupport::TempDir dir;
    MenuStack s(configWithMasterServer(dir.path() + "config/", master.port()));
    // One game of another version is never listed.
    master.setGames(gameLine("uuid-a", "Alma", s.mPort, "Four Hollows") + gameLine("uuid-b", "Bren", s.mPort, "Six Halls")
        + "0.1.0;uuid-old;Old;127.0.0.1;1;Old Level;Old\n");

    auto* menu = s.open<MenuModeMasterServerJoin>(ModeType::menuMasterServerJoin);
    ASSERT_NE(menu, nullptr);
    // The reply arrives while frames run. Three lines were announced and two are expected, so the
    // count also shows that the old version was dropped.
    ASSERT_TRUE(s.framesUntil([&] { return menu->getGames().size() == 2u; }));
    EXPECT_EQ(s.status(), "");
    auto* list = dynamic_cast<CEGUI::MultiColumnList*>(s.window("LevelWindowFrame/LevelSelect"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getColumnCount(), 2u);
    EXPECT_EQ(list->getRowCount(), 2u);

    // The player picks Bren's game; the master server then lists it elsewhere among others.
    list->setItemSelectState(CEGUI::MCLGridRef(1, 0), true);
    // Selecting the item through the widget only marks it; the click makes the menu act on the
    // selection and show the description.
    s.mouseClick("LevelWindowFrame/LevelSelect");
    EXPECT_EQ(s.text(DESCRIPTION), "About Six Halls");
    master.setGames(gameLine("uuid-c", "Cato", s.mPort, "Sunken Crossing") + gameLine("uuid-b", "Bren", s.mPort, "Six Halls")
        + gameLine("uuid-a", "Alma", s.mPort, "Four Hollows"));
    // Taken before the refresh starts. Waiting for isRefreshing() to end is not enough by itself,
    // so the wait also needs a request beyond this count, which proves that the stub was asked
    // again.
    const int before = master.requests();
    menu->refreshGameList();
    ASSERT_TRUE(s.framesUntil([&] { return !menu->isRefreshing() && master.requests() > before; }));
    ASSERT_EQ(menu->getGames().size(), 3u);
    // Guards the next line, where -1 cast to std::size_t would index far past the end.
    ASSERT_GE(selectedGame(s), 0);
    EXPECT_EQ(menu->getGames()[static_cast<std::size_t>(selectedGame(s))].mUuid, "uuid-b");
    EXPECT_EQ(std::string(list->getItemAtGridReference(CEGUI::MCLGridRef(1, 0))->getText().c_str()), "Bren");

    // Join: the nickname is checked, then the client connects to the listed address and port.
    ASSERT_TRUE(s.mServer.startServer("Bren", std::string(BD_DATA_DIR) + "levels/multiplayer/SixHalls.level",
        ServerMode::multiPlayer, false));
    s.window("LevelWindowFrame/NickEdit")->setText("");
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), "Please enter a nickname.");
    s.window("LevelWindowFrame/NickEdit")->setText("Visitor");
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), "Loading...");
    ASSERT_TRUE(s.framesUntil([&] { return s.current<MenuModeConfigureSeats>() != nullptr; })) << s.mLog.problems();
    EXPECT_EQ(s.clientMap().getLevelName(), "Six Halls");
}

// A master server that lists thousands of games (as many as its reply's bytes allow): the screen
// shows the first rows, as many as it lists at most, and draws on; the rows it shows are the
// list's first.
TEST(MasterServerListTest, AListOfThousandsShowsItsFirstRows)
{
    MasterServerStub master;
    TestSupport::TempDir dir;
    MenuStack s(configWithMasterServer(dir.path() + "config/", master.port()));
    std::string lines;
    // Adds lines until the next one would leave less than 1024 bytes below the client's reply
    // limit. The check comes before the line is added, so the reply stays within the limit and is
    // long without being refused for its size.
    for (int i = 0;; ++i)
    {
        const std::string line = gameLine("uuid-" + std::to_string(i), "Host" + std::to_string(i), s.mPort, "Six Halls");
        // Room for the reply's head.
        if (lines.size() + line.size() > MasterServer::Limits().mMaxReplyBytes - 1024)
            break;
        lines += line;
    }
    // Keeps the test meaningful: with a much lower reply limit the loop would stop early and the
    // list would no longer be a long one.
    ASSERT_GT(lines.size(), 512u * 1024u);
    master.setGames(lines);

    auto* menu = s.open<MenuModeMasterServerJoin>(ModeType::menuMasterServerJoin);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(s.framesUntil([&] { return !menu->isRefreshing() && !menu->getGames().empty(); }, 20000));
    // The cap holds for the menu's own games as well as for the widget's rows, so a row's index
    // stays valid in both.
    EXPECT_EQ(menu->getGames().size(), MasterServer::MAX_LISTED_GAMES);
    auto* list = dynamic_cast<CEGUI::MultiColumnList*>(s.window("LevelWindowFrame/LevelSelect"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getRowCount(), MasterServer::MAX_LISTED_GAMES);
    EXPECT_EQ(std::string(list->getItemAtGridReference(CEGUI::MCLGridRef(0, 0))->getText().c_str()), "Host0");
    EXPECT_EQ(s.status(), "");
    // One log line for the whole reply, not one for each row left out.
    EXPECT_EQ(s.mLog.containing("more rows left out").size(), 1u) << s.mLog.problems();
    // The screen draws on.
    for (int i = 0; i < 5; ++i)
        s.frame();
}

TEST(MasterServerListTest, UnreachableOrMalformedMasterGivesAMessageWithoutHanging)
{
    MasterServerStub master;
    TestSupport::TempDir dir;
    MenuStack s(configWithMasterServer(dir.path() + "config/", master.port()));
    master.setGarbage();
    auto* menu = s.open<MenuModeMasterServerJoin>(ModeType::menuMasterServerJoin);
    ASSERT_NE(menu, nullptr);
    // Runs across both failures, so the bound at the end covers the malformed reply and the
    // refused connection together.
    sf::Clock clock;
    ASSERT_TRUE(s.framesUntil([&] { return !menu->isRefreshing(); }));
    EXPECT_EQ(s.status(), "Could not get the game list from the master server.");
    EXPECT_TRUE(menu->getGames().empty());
    // With no games there is nothing to select, so joining stops at the selection check. This also
    // replaces the failure message in the status line, so finding that message again after the
    // next refresh shows that the second failure set it.
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), "Please select a level first.");

    // The master server goes away: refused at once, the same message.
    master.stop();
    menu->refreshGameList();
    ASSERT_TRUE(s.framesUntil([&] { return !menu->isRefreshing(); }));
    EXPECT_EQ(s.status(), "Could not get the game list from the master server.");
    EXPECT_LT(clock.getElapsedTime().asSeconds(), 10.0f);
}

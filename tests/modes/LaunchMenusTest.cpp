// The launch menus on the real GUI: the level lists with their titles and descriptions, the
// nickname check, the editor's marks for levels the user has copied, the skirmish launch
// into the seat lobby, joining by address and hosting, each with the messages a player
// gets when something is missing or fails.

#include "MenuTestStack.h"

#include "modes/LaunchMenu.h"
#include "modes/MenuModeConfigureSeats.h"
#include "modes/MenuModeMultiplayerClient.h"
#include "modes/MenuModeMultiplayerServer.h"
#include "modes/MenuModeSkirmish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace menutest;

namespace
{
const std::string LEVEL_SELECT = "LevelWindowFrame/LevelSelect";
const std::string LEVEL_TYPE_SELECT = "LevelWindowFrame/LevelTypeSelect";
const std::string DESCRIPTION = "LevelWindowFrame/MapDescriptionText";

std::string shipped(const std::string& relative)
{
    return std::string(BD_DATA_DIR) + "levels/" + relative;
}

void copyFile(const std::string& from, const std::string& to)
{
    boost::filesystem::create_directories(boost::filesystem::path(to).parent_path());
    boost::filesystem::copy_file(from, to, boost::filesystem::copy_option::overwrite_if_exists);
}

std::multiset<std::string> asSet(const std::vector<std::string>& v)
{
    return std::multiset<std::string>(v.begin(), v.end());
}

//! A shipped level with its rooms and creatures taken out: a level with nothing to play, as
//! the new-level screen writes one, under the shipped level's title.
std::string emptied(const std::string& relative)
{
    std::string text = TestSupport::readFile(shipped(relative));
    for (const std::string section : {"Rooms", "Creatures"})
    {
        const std::size_t from = text.find("[" + section + "]\n");
        const std::size_t to = text.find("[/" + section + "]");
        if (from == std::string::npos || to == std::string::npos)
            return std::string();
        text.erase(from + section.size() + 3, to - (from + section.size() + 3));
    }
    return text;
}
}

// The join screens check a nickname by the server's own rules, with its bound, before they
// connect, and take it as the server takes it (its ends trimmed).
TEST(LaunchMenuTable, NicknameCheck)
{
    const std::size_t bound = BDServer::MAX_NICKNAME_CHARACTERS;
    const std::string longest(bound, 'a');
    std::string longestWide;
    for (std::size_t i = 0; i < bound; ++i)
        longestWide += "\xC3\xA9"; // é, two bytes each
    const std::string tooLong = "Nickname refused: it has more than 32 letters.";
    const std::string nothing = "Nickname refused: it has no visible character.";
    const struct
    {
        std::string nickname;
        std::string problem;
        std::string taken;
    } cases[] = {
        {"", "Please enter a nickname.", ""},
        {"a", "", "a"},
        {" ", nothing, ""},
        {"   ", nothing, ""},
        {"\xE2\x80\x8B\xEF\xBB\xBF", nothing, ""},
        {"  Joiner  ", "", "Joiner"},
        {longest, "", longest},
        {" " + longest + " ", "", longest},
        {longest + "a", tooLong, ""},
        {longestWide, "", longestWide},
        {longestWide + "\xC3\xA9", tooLong, ""},
        {"Mal\a", "Nickname refused: it has control characters.", ""},
        {"Mal\xC3(", "Nickname refused: it is not UTF-8 text.", ""},
        {"\xCC\x81\xCC\x81\xCC\x81", "Nickname refused: it has no base letter.", ""}, // accents alone
        {"\xEE\x80\x80", "Nickname refused: it has no base letter.", ""},         // private use
        {"\xEF\xBF\xBF", "Nickname refused: it has noncharacters.", ""},
        {"\xE2\x80\xAEHost", "Nickname refused: it has direction controls.", ""},
        {" \xC3\x88ve ", "", "\xC3\x88ve"},
    };
    for (const auto& c : cases)
    {
        std::string taken;
        EXPECT_EQ(LaunchMenu::checkNickname(c.nickname, &taken), c.problem) << "'" << c.nickname << "'";
        EXPECT_EQ(taken, c.taken) << "'" << c.nickname << "'";
    }
}

// The address typed to join: "host" on the program's own port, or "host:port"; a port that is
// no number from 1 to 65535 is refused before anything is tried.
TEST(LaunchMenuTable, JoinAddressTakesAPortAfterItsColon)
{
    const std::string& bad = MenuModeMultiplayerClient::BAD_PORT;
    const struct
    {
        std::string address;
        std::string problem;
        std::string host;
        int32_t port;
    } cases[] = {
        {"127.0.0.1", "", "127.0.0.1", 32222},
        {"127.0.0.1:32290", "", "127.0.0.1", 32290},
        {"localhost:1", "", "localhost", 1},
        {"lair-host:65535", "", "lair-host", 65535},
        {"127.0.0.1:00080", "", "127.0.0.1", 80},
        {"", MenuModeMultiplayerClient::NO_ADDRESS, "", 0},
        {":32290", MenuModeMultiplayerClient::NO_ADDRESS, "", 0},
        {"127.0.0.1:", bad, "", 0},
        {"127.0.0.1:0", bad, "", 0},
        {"127.0.0.1:65536", bad, "", 0},
        {"127.0.0.1:999999", bad, "", 0},
        {"127.0.0.1:port", bad, "", 0},
        {"127.0.0.1:-80", bad, "", 0},
        {"127.0.0.1:+80", bad, "", 0},
        {"127.0.0.1: 80", bad, "", 0},
        {"127.0.0.1:80 ", bad, "", 0},
        {"127.0.0.1:80:81", bad, "", 0},
    };
    for (const auto& c : cases)
    {
        std::string host;
        int32_t port = 0;
        EXPECT_EQ(MenuModeMultiplayerClient::parseAddress(c.address, 32222, host, port), c.problem) << c.address;
        if (!c.problem.empty())
            continue;
        EXPECT_EQ(host, c.host) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
}

TEST(LaunchMenuTable, LevelListsTakeExactExtensionsAndReadEachHead)
{
    servertest::SharedLog log;
    TestSupport::TempDir dir;
    const std::string official = dir.path() + "official/";
    const std::string custom = dir.path() + "custom/";
    copyFile(shipped("skirmish/TwinBarrows.level"), official + "TwinBarrows.level");
    copyFile(shipped("skirmish/EmberRift.level"), official + "EmberRift.level");
    copyFile(shipped("skirmish/TwinBarrows.level"), official + "TwinBarrows.level.bak");
    copyFile(shipped("skirmish/TwinBarrows.level"), official + "LOUD.LEVEL");
    boost::filesystem::create_directories(official + "sub.level");
    std::string old = TestSupport::readFile(shipped("skirmish/TwinBarrows.level"));
    old.replace(0, std::string("Barrowdeep_Version:0.7.1").size(), "Barrowdeep_Version:0.6.0");
    TestSupport::writeFile(official + "Old.level", old);
    // The user's copies: one of the same file name, one differing only in letter case.
    copyFile(shipped("skirmish/TwinBarrows.level"), custom + "TwinBarrows.level");
    copyFile(shipped("skirmish/EmberRift.level"), custom + "emberrift.level");

    struct Expect
    {
        std::string fileName;
        std::string text;
        bool marked;
    };
    const std::vector<Expect> expected = {
        {"TwinBarrows.level", "Twin Barrows", true},
        {"EmberRift.level", "Ember Rift", false},
        {"Old.level", "invalid map", false},
    };

    for (bool withCustom : {false, true})
    {
        const std::vector<LevelListEntry> entries = LaunchMenu::listLevels(official, withCustom ? custom : "");
        ASSERT_EQ(entries.size(), expected.size());
        for (const Expect& e : expected)
        {
            SCOPED_TRACE(e.fileName + (withCustom ? " with custom folder" : ""));
            auto it = std::find_if(entries.begin(), entries.end(),
                [&](const LevelListEntry& entry) { return entry.mPath == official + e.fileName; });
            ASSERT_NE(it, entries.end());
            const bool marked = withCustom && e.marked;
            const std::string cog
                = "[image-size='w:16 h:16'][image='BarrowdeepIcons/CogIcon'][vert-alignment='centre'] ";
            EXPECT_EQ(it->mText, (marked ? cog : "") + e.text);
            if (e.text == "invalid map")
            {
                EXPECT_EQ(it->mDescription, "invalid map");
                continue;
            }
            // The title, then the description, the seat counts and the size.
            EXPECT_EQ(it->mDescription.compare(0, e.text.size() + 2, e.text + "\n\n"), 0) << it->mDescription;
            EXPECT_NE(it->mDescription.find("Player slot(s): 1 / AI: 1\n\n"), std::string::npos) << it->mDescription;
            const std::string mark = "\n(A custom map exists for this level.)";
            const bool hasMark = it->mDescription.size() > mark.size()
                && it->mDescription.compare(it->mDescription.size() - mark.size(), mark.size(), mark) == 0;
            EXPECT_EQ(hasMark, marked);
        }
    }
    EXPECT_TRUE(LaunchMenu::listLevels(dir.path() + "missing/", custom).empty());
}

// Levels that share a title (a draft and the copy saved under another name) show their file
// names; a level where no seat has a temple or a creature is marked as having nothing to
// play.
TEST(LaunchMenuTable, LevelsOfOneTitleShowTheirFilesAndEmptyOnesAreMarked)
{
    servertest::SharedLog log;
    TestSupport::TempDir dir;
    const std::string folder = dir.path() + "levels/";
    copyFile(shipped("skirmish/TwinBarrows.level"), folder + "TwinBarrows.level");
    copyFile(shipped("skirmish/TwinBarrows.level"), folder + "Crossing.level");
    TestSupport::writeFile(folder + "Draft.level", emptied("skirmish/TwinBarrows.level"));
    copyFile(shipped("skirmish/EmberRift.level"), folder + "EmberRift.level");

    std::map<std::string, std::pair<std::string, bool>> listed;
    for (const LevelListEntry& entry : LaunchMenu::listLevels(folder, ""))
        listed[boost::filesystem::path(entry.mPath).filename().string()] = {entry.mText, entry.mPlayable};
    const std::map<std::string, std::pair<std::string, bool>> expected = {
        {"TwinBarrows.level", {"Twin Barrows (TwinBarrows.level)", true}},
        {"Crossing.level", {"Twin Barrows (Crossing.level)", true}},
        {"Draft.level", {"Twin Barrows (Draft.level)", false}},
        {"EmberRift.level", {"Ember Rift", true}},
    };
    EXPECT_EQ(listed, expected);
}

// The skirmish list marks an empty level in its line, says why it cannot be played and does
// not start it; the editor's list offers it for editing, unmarked.
TEST_F(MenuTest, ALevelWithNothingToPlayIsNotStarted)
{
    TestSupport::writeFile(s.mResources.getUserLevelPathSkirmish() + "Draft.level",
        emptied("skirmish/TwinBarrows.level"));
    copyFile(shipped("skirmish/EmberRift.level"), s.mResources.getUserLevelPathSkirmish() + "EmberRift.level");
    auto* menu = s.open<MenuModeSkirmish>(ModeType::menuSkirmish);
    ASSERT_NE(menu, nullptr);
    s.chooseComboEntry(dynamic_cast<CEGUI::Combobox*>(s.window(LEVEL_TYPE_SELECT)), 2);
    EXPECT_EQ(asSet(s.listEntries(LEVEL_SELECT)), asSet({"Twin Barrows (nothing to play)", "Ember Rift"}));
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Twin Barrows" + LaunchMenu::NOTHING_TO_PLAY_MARK));
    s.mouseClick(LEVEL_SELECT);
    const std::string description = s.text(DESCRIPTION);
    ASSERT_GE(description.size(), LaunchMenu::NOTHING_TO_PLAY_DESCRIPTION.size());
    EXPECT_EQ(description.substr(description.size() - LaunchMenu::NOTHING_TO_PLAY_DESCRIPTION.size()),
        LaunchMenu::NOTHING_TO_PLAY_DESCRIPTION);
    s.click("LevelWindowFrame/LaunchGameButton");
    EXPECT_EQ(s.status(), LaunchMenu::NOTHING_TO_PLAY);
    s.mouseClick(LEVEL_SELECT, true);
    EXPECT_EQ(s.status(), LaunchMenu::NOTHING_TO_PLAY);
    EXPECT_FALSE(s.mServer.isConnected());
    EXPECT_FALSE(s.mClient.isConnected());
    EXPECT_EQ(s.currentMode(), ModeType::menuSkirmish);

    s.click("LevelWindowFrame/BackButton");
    s.frame();
    s.open<MenuModeEditorLoad>(ModeType::menuEditorLoad);
    s.chooseComboEntry(dynamic_cast<CEGUI::Combobox*>(s.window(LEVEL_TYPE_SELECT)), 2);
    EXPECT_EQ(asSet(s.listEntries(LEVEL_SELECT)), asSet({"Twin Barrows", "Ember Rift"}));
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Twin Barrows"));
    s.mouseClick(LEVEL_SELECT);
    EXPECT_EQ(s.text(DESCRIPTION).find(LaunchMenu::NOTHING_TO_PLAY_DESCRIPTION), std::string::npos);
}

TEST_F(MenuTest, SkirmishListsTheOfficialLevelsByTitle)
{
    auto* menu = s.open<MenuModeSkirmish>(ModeType::menuSkirmish);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(s.text(LEVEL_TYPE_SELECT), "Official Skirmish Levels");
    EXPECT_EQ(asSet(s.listEntries(LEVEL_SELECT)),
        asSet({"Twin Barrows", "Ember Rift", "Three Crowns", "The Great Deep"}));
    EXPECT_EQ(s.text(DESCRIPTION), "");
    EXPECT_EQ(s.status(), "");

    // Launching with nothing selected says so and starts nothing.
    s.click("LevelWindowFrame/LaunchGameButton");
    EXPECT_EQ(s.status(), "Please select a level first.");
    EXPECT_FALSE(s.mServer.isConnected());

    // A click on an entry shows its description.
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "The Great Deep"));
    s.mouseClick(LEVEL_SELECT);
    EXPECT_NE(s.text(DESCRIPTION).find("Size: 256x256"), std::string::npos) << s.text(DESCRIPTION);
    EXPECT_NE(s.text(DESCRIPTION).find("Player slot(s): 1 / AI: 3"), std::string::npos) << s.text(DESCRIPTION);

    // The user's multiplayer levels; an unreadable one stays in the list as "invalid map".
    const std::string user = s.mResources.getUserLevelPathMultiplayer();
    copyFile(shipped("multiplayer/SunkenCrossing.level"), user + "Mine.level");
    TestSupport::writeFile(user + "Broken.level", "not a level\n");
    s.chooseComboEntry(dynamic_cast<CEGUI::Combobox*>(s.window(LEVEL_TYPE_SELECT)), 3);
    EXPECT_EQ(asSet(s.listEntries(LEVEL_SELECT)), asSet({"Sunken Crossing", "invalid map"}));
    EXPECT_EQ(s.text(DESCRIPTION), "");
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "invalid map"));
    s.mouseClick(LEVEL_SELECT);
    EXPECT_EQ(s.text(DESCRIPTION), "invalid map");

    // Back returns to the screen that opened the menu.
    s.click("LevelWindowFrame/BackButton");
    s.frame();
    EXPECT_NE(s.currentMode(), ModeType::menuSkirmish);
    EXPECT_TRUE(s.modes().getPreviousModes().empty());
}

TEST_F(MenuTest, EditorLoadMarksOfficialLevelsTheUserHasCopied)
{
    copyFile(shipped("skirmish/TwinBarrows.level"), s.mResources.getUserLevelPathSkirmish() + "TwinBarrows.level");
    auto* menu = s.open<MenuModeEditorLoad>(ModeType::menuEditorLoad);
    ASSERT_NE(menu, nullptr);
    const std::string cog = "[image-size='w:16 h:16'][image='BarrowdeepIcons/CogIcon'][vert-alignment='centre'] ";
    const std::vector<std::string> official = s.listEntries(LEVEL_SELECT);
    EXPECT_NE(std::find(official.begin(), official.end(), cog + "Twin Barrows"), official.end());
    EXPECT_NE(std::find(official.begin(), official.end(), "Ember Rift"), official.end());
    s.frame(); // the marked entry draws its icon

    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, cog + "Twin Barrows"));
    s.mouseClick(LEVEL_SELECT);
    const std::string description = s.text(DESCRIPTION);
    const std::string mark = "\n(A custom map exists for this level.)";
    ASSERT_GT(description.size(), mark.size());
    EXPECT_EQ(description.substr(description.size() - mark.size()), mark);

    // The same level listed among the custom ones has no mark.
    s.chooseComboEntry(dynamic_cast<CEGUI::Combobox*>(s.window(LEVEL_TYPE_SELECT)), 2);
    EXPECT_EQ(s.listEntries(LEVEL_SELECT), std::vector<std::string>{"Twin Barrows"});
}

TEST_F(MenuTest, SkirmishLaunchReachesTheLobbyWithAComputerKeeperAndStarts)
{
    s.mConfig.setUserSetting(UserConfig::Category::game, UserConfig::NICKNAME, "Tester");
    auto* menu = s.open<MenuModeSkirmish>(ModeType::menuSkirmish);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(s.clientMap().getLocalPlayerNick(), "Tester");
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Twin Barrows"));
    s.mouseClick(LEVEL_SELECT, true);
    EXPECT_TRUE(s.mServer.isConnected());
    EXPECT_TRUE(s.mClient.isConnected());

    ASSERT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && lobby->canConfigure() && lobby->getPlayerCombo(1) != nullptr
            && lobby->getPlayerCombo(1)->getSelectedItem() != nullptr;
    })) << s.mLog.problems();
    auto* lobby = s.current<MenuModeConfigureSeats>();
    EXPECT_EQ(lobby->getSeatIds(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(s.text("ListPlayers"), "Please configure map : Twin Barrows");
    EXPECT_EQ(std::string(lobby->getPlayerCombo(1)->getText().c_str()), "Tester");
    EXPECT_EQ(std::string(lobby->getPlayerCombo(2)->getText().c_str()), "AI Normal");
    EXPECT_EQ(std::string(lobby->getFactionCombo(1)->getText().c_str()), "Barrowfolk");
    EXPECT_EQ(std::string(lobby->getFactionCombo(2)->getText().c_str()), "Emberhost");
    EXPECT_TRUE(lobby->getFactionCombo(1)->isDisabled());
    EXPECT_EQ(std::string(lobby->getTeamCombo(2)->getText().c_str()), "2");
    EXPECT_FALSE(s.window("ListPlayers/LaunchGameButton")->isDisabled());
    s.frame(); // the picture of a frame shows the state before its network step
    s.mStack.screenshot("modes_lobby_skirmish");

    // The host launches and the server starts the game (the in-game screen is another test's:
    // this client sends its request and stops there).
    s.click("ListPlayers/LaunchGameButton");
    s.mClient.sendClientNotifications();
    EXPECT_TRUE(s.mLog.waitFor(LogLevel::normal, "Server ready, starting game")) << s.mLog.problems();
}

TEST_F(MenuTest, JoinByAddressChecksItsFieldsAndReportsAFailedConnection)
{
    auto* menu = s.open<MenuModeMultiplayerClient>(ModeType::menuMultiplayerClient);
    ASSERT_NE(menu, nullptr);
    auto setText = [&](const std::string& path, const std::string& text) { s.window(path)->setText(text); };

    setText("LevelWindowFrame/IpEdit", "");
    setText("LevelWindowFrame/NickEdit", "");
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), "Please enter a server IP.");

    setText("LevelWindowFrame/IpEdit", "127.0.0.1");
    setText("LevelWindowFrame/NickEdit", std::string(BDServer::MAX_NICKNAME_CHARACTERS + 1, 'n'));
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), "Nickname refused: it has more than 32 letters.");
    EXPECT_EQ(s.clientMap().getLocalPlayerNick(), "You");
    setText("LevelWindowFrame/NickEdit", "   ");
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), "Nickname refused: it has no visible character.");
    EXPECT_EQ(s.clientMap().getLocalPlayerNick(), "You");

    // Nothing listens on the port: the connection is refused. The name is taken as the
    // server takes it.
    setText("LevelWindowFrame/NickEdit", " Joiner ");
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), "Could not connect to: 127.0.0.1");
    EXPECT_FALSE(s.mClient.isConnected());
    EXPECT_EQ(s.clientMap().getLocalPlayerNick(), "Joiner");

    // A port out of range is refused before the nickname is even read.
    setText("LevelWindowFrame/IpEdit", "127.0.0.1:70000");
    setText("LevelWindowFrame/NickEdit", "");
    s.click("LevelWindowFrame/ClientButton");
    EXPECT_EQ(s.status(), MenuModeMultiplayerClient::BAD_PORT);
    EXPECT_FALSE(s.mClient.isConnected());
}

TEST_F(MenuTest, JoinByAddressToAServerThatHangsUpSaysSoAndCanJoinAgain)
{
    // A server that takes the connection and closes it at once (as one of another version does).
    sf::TcpListener listener;
    ASSERT_EQ(listener.listen(static_cast<unsigned short>(s.mPort), sf::IpAddress::LocalHost), sf::Socket::Done);
    s.open<MenuModeMultiplayerClient>(ModeType::menuMultiplayerClient);
    s.window("LevelWindowFrame/IpEdit")->setText("127.0.0.1");
    s.window("LevelWindowFrame/NickEdit")->setText("Joiner");
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE(attempt);
        s.click("LevelWindowFrame/ClientButton");
        EXPECT_EQ(s.status(), "Loading...");
        sf::TcpSocket peer;
        ASSERT_EQ(listener.accept(peer), sf::Socket::Done);
        peer.disconnect();
        ASSERT_TRUE(s.framesUntil([&] { return s.status() == "The server closed the connection."; })) << s.status();
        EXPECT_FALSE(s.mClient.isConnected());
        EXPECT_EQ(s.currentMode(), ModeType::menuMultiplayerClient);
    }
}

TEST_F(MenuTest, HostingChecksTheNicknameAndFailsWhenTheMasterServerCannotBeReached)
{
    // No master server is set: the announcement fails and so does the start.
    s.mConfig.setUserSetting(UserConfig::Category::game, UserConfig::NICKNAME, "Hoster");
    for (ModeType type : {ModeType::menuMultiplayerServer, ModeType::menuMasterServerHost})
    {
        auto* menu = s.open<MenuModeMultiplayerServer>(type);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(s.text("LevelWindowFrame/NickEdit"), "Hoster");
        EXPECT_EQ(asSet(s.listEntries(LEVEL_SELECT)), asSet({"Four Hollows", "Sunken Crossing", "Six Halls"}));
        s.click("LevelWindowFrame/ServerButton");
        EXPECT_EQ(s.status(), "Please select a level first.");
        ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Sunken Crossing"));
        s.window("LevelWindowFrame/NickEdit")->setText("");
        s.click("LevelWindowFrame/ServerButton");
        EXPECT_EQ(s.status(), "Please enter a nickname.");
        s.window("LevelWindowFrame/NickEdit")->setText("Hoster");
        s.modes().requestMode(ModeType::menuMain, true);
        s.frame();
    }

    auto* masterHost = s.open<MenuModeMultiplayerServer>(ModeType::menuMasterServerHost);
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Sunken Crossing"));
    s.click("LevelWindowFrame/ServerButton");
    EXPECT_EQ(s.status(), "ERROR: Could not start server for multi player game !!!");
    EXPECT_FALSE(s.mServer.isConnected());
    EXPECT_EQ(masterHost->getModeType(), ModeType::menuMasterServerHost);

    // Plain hosting starts the server and joins it as the host.
    s.modes().requestMode(ModeType::menuMain, true);
    s.frame();
    s.open<MenuModeMultiplayerServer>(ModeType::menuMultiplayerServer);
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Sunken Crossing"));
    s.click("LevelWindowFrame/ServerButton");
    EXPECT_EQ(s.clientMap().getLocalPlayerNick(), "Hoster");
    ASSERT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && lobby->canConfigure();
    })) << s.mLog.problems();
    EXPECT_EQ(s.mServer.getServerMode(), ServerMode::multiPlayer);

    // Leaving the lobby disconnects and stops the local server.
    s.click("ListPlayers/BackButton");
    s.frame();
    EXPECT_FALSE(s.mClient.isConnected());
    EXPECT_FALSE(s.mServer.isConnected());
    EXPECT_EQ(s.currentMode(), ModeType::menuMultiplayerServer);
}

// Another program listens on the configured port. Hosting, which the other players must reach
// on that port, fails and says which port is in use; a skirmish, reached by its own client
// alone, takes another port and goes on to its lobby.
TEST_F(MenuTest, APortInUseStopsHostingWithItsNumberAndMovesTheSkirmish)
{
    sf::TcpListener other;
    ASSERT_EQ(other.listen(static_cast<unsigned short>(s.mPort)), sf::Socket::Done);
    s.mConfig.setUserSetting(UserConfig::Category::game, UserConfig::NICKNAME, "Tester");

    s.open<MenuModeMultiplayerServer>(ModeType::menuMultiplayerServer);
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Sunken Crossing"));
    s.click("LevelWindowFrame/ServerButton");
    EXPECT_EQ(s.status(), "ERROR: Network port " + std::to_string(s.mPort) + " is in use.");
    EXPECT_TRUE(s.mLog.contains(LogLevel::critical, "Could not start server for multi player game !!!"));
    EXPECT_FALSE(s.mServer.isConnected());
    EXPECT_FALSE(s.mClient.isConnected());
    s.frame();
    s.mStack.screenshot("modes_hosting_port_in_use");

    s.modes().requestMode(ModeType::menuMain, true);
    s.frame();
    s.open<MenuModeSkirmish>(ModeType::menuSkirmish);
    ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Twin Barrows"));
    s.mouseClick(LEVEL_SELECT, true);
    EXPECT_TRUE(s.mServer.isConnected());
    EXPECT_TRUE(s.mClient.isConnected());
    EXPECT_NE(s.mServer.getListeningPort(), s.mPort);
    EXPECT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && lobby->canConfigure();
    })) << s.mLog.problems();
}

// A level whose seat starts outside its map is refused by its server on every road that
// starts one from a level list (skirmish, hosting, the editor): the status line names the
// seat, its start and the map's size; nothing runs and the screen stays usable.
TEST_F(MenuTest, ALevelWhoseSeatStartsOutsideItsMapIsRefusedWithTheReason)
{
    s.mConfig.setUserSetting(UserConfig::Category::game, UserConfig::NICKNAME, "Tester");
    std::string text = TestSupport::readFile(shipped("multiplayer/SunkenCrossing.level"));
    const std::string seat2Start = "startingX\t42\nstartingY\t15";
    text.replace(text.find(seat2Start), seat2Start.size(), "startingX\t2147483647\nstartingY\t0");
    const std::string name = "Name\tSunken Crossing";
    text.replace(text.find(name), name.size(), "Name\tFar Start");
    boost::filesystem::create_directories(s.mResources.getUserLevelPathMultiplayer());
    TestSupport::writeFile(s.mResources.getUserLevelPathMultiplayer() + "FarStart.level", text);
    const std::string shown =
        "ERROR: The level can't be loaded: seat 2 starts at (2147483647, 0), outside the 56x30 map.";

    struct Case
    {
        const char* what;
        ModeType mode;
        CEGUI::uint customMultiplayer;
        std::string button;
    };
    const Case cases[] = {
        {"skirmish", ModeType::menuSkirmish, 3, "LevelWindowFrame/LaunchGameButton"},
        {"host", ModeType::menuMultiplayerServer, 1, "LevelWindowFrame/ServerButton"},
        {"editor", ModeType::menuEditorLoad, 3, "LevelWindowFrame/LaunchEditorButton"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s.modes().requestMode(ModeType::menuMain, true);
        s.frame();
        s.open<LaunchMenu>(c.mode);
        s.chooseComboEntry(dynamic_cast<CEGUI::Combobox*>(s.window(LEVEL_TYPE_SELECT)), c.customMultiplayer);
        ASSERT_TRUE(s.selectListEntry(LEVEL_SELECT, "Far Start"));
        s.click(c.button);
        EXPECT_EQ(s.status(), shown);
        EXPECT_TRUE(s.mLog.contains(
            LogLevel::critical, "Level refused: seat 2 starts at (2147483647, 0), outside the 56x30 map"));
        EXPECT_FALSE(s.mServer.isConnected());
        EXPECT_FALSE(s.mClient.isConnected());
        EXPECT_EQ(s.currentMode(), c.mode);
    }
}

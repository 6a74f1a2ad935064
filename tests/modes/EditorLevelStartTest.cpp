// The editor opens levels by starting the local server on them and joining it. When the
// server started but the client could not join, the editor stops that server again, as the
// launch menus do: a server left running would refuse every later start, and the editor
// could open no level any more; and a new level it could not open leaves no file behind. A
// new level opens with the seat its file holds, also while another program holds the port.

#include "MenuTestStack.h"

#include "game/Seat.h"
#include "modes/EditorMode.h"
#include "modes/MenuModeEditorNew.h"
#include "modes/MenuModeSkirmish.h"
#include "modes/NewLevel.h"
#include "render/Gui.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreResourceGroupManager.h>

#include <gtest/gtest.h>

using namespace menutest;

namespace
{
//! The program's client, whose connections a test can make fail.
class RefusingClient : public BDClient
{
public:
    bool connect(const std::string& host, int32_t port, int32_t timeout, const std::string& replayFilePath) override
    {
        if (mRefuse)
            return false;
        return BDClient::connect(host, port, timeout, replayFilePath);
    }
    bool mRefuse = false;
};

std::string shipped(const std::string& relative)
{
    return std::string(BD_DATA_DIR) + "levels/" + relative;
}

class EditorLevelStartTest : public ::testing::Test
{
protected:
    EditorLevelStartTest()
        : s(std::string(BD_DATA_DIR) + "config/", [] { return std::make_unique<RefusingClient>(); })
    {
        // The meshes of the level's tiles and creatures (the menus alone need none).
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(std::string(BD_DATA_DIR) + "models", "FileSystem", "Graphics");
        if (boost::filesystem::exists("generated/models"))
            groups.addResourceLocation("generated/models", "FileSystem", "Graphics");
        // The creatures' overlay squares (plain stand-ins of the generated materials).
        for (int bucket = 0; bucket < 8; ++bucket)
            Ogre::MaterialManager::getSingleton().create("CreatureOverlay" + std::to_string(bucket), "Graphics");
        for (int bit = 0; bit < 10; ++bit)
            Ogre::MaterialManager::getSingleton().create(
                "CreatureOverlayStatus_" + std::to_string(1u << bit), "Graphics");
        // The clouds over a level: a pass with a texture unit for the clouds' texture.
        Ogre::MaterialPtr fog = Ogre::MaterialManager::getSingleton().create("Fog", "Graphics");
        if (fog->getNumTechniques() == 0)
            fog->createTechnique();
        if (fog->getTechnique(0)->getNumPasses() == 0)
            fog->getTechnique(0)->createPass();
        fog->getTechnique(0)->getPass(0)->createTextureUnitState();
    }

    RefusingClient& client() { return static_cast<RefusingClient&>(s.mClient); }

    //! The editor on a shipped level, opened from the editor-load menu.
    EditorMode* openEditor()
    {
        auto* menu = s.open<MenuModeEditorLoad>(ModeType::menuEditorLoad);
        if (menu == nullptr || !s.selectListEntry("LevelWindowFrame/LevelSelect", "Twin Barrows"))
            return nullptr;
        s.click("LevelWindowFrame/LaunchEditorButton");
        s.framesUntil([this] { return s.current<EditorMode>() != nullptr && s.clientMap().getMapSizeX() > 0; });
        return s.current<EditorMode>();
    }

    MenuStack s;
};
} // namespace

TEST_F(EditorLevelStartTest, AServerTheEditorCouldNotJoinIsStoppedAgain)
{
    EditorMode* editor = openEditor();
    ASSERT_NE(editor, nullptr) << s.mLog.problems();
    ASSERT_TRUE(s.mServer.isConnected());
    CEGUI::Window* root = editor->getRootWindow();

    // Both ways the editor opens a level: another level, and a new one from its window.
    struct Case
    {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"load", [&] { editor->requestLevelLoad(shipped("skirmish/EmberRift.level")); }},
        {"new level", [&] {
             root->getChild("LevelWindowFrame/LevelFilenameEdit")->setText("Fresh");
             root->getChild("LevelWindowFrame/LevelWidthEdit")->setText("12");
             root->getChild("LevelWindowFrame/LevelHeightEdit")->setText("10");
             root->getChild("LevelWindowFrame/LevelTitleEdit")->setText("Fresh Cave");
             editor->createNewLevel();
             EXPECT_EQ(Gui::fromGuiString(root->getChild("LevelWindowFrame/LevelTypeText")->getText()),
                 "Error: Couldn't connect to local server!");
             // The level the editor never opened is not kept.
             EXPECT_FALSE(boost::filesystem::exists(NewLevel::targetFolder(0) + "Fresh.level"));
         }},
    };
    for (const Case& c : cases)
    {
        client().mRefuse = true;
        c.open();
        EXPECT_FALSE(s.mClient.isConnected()) << c.what;
        EXPECT_FALSE(s.mServer.isConnected()) << c.what;

        // The next try opens the level.
        client().mRefuse = false;
        ASSERT_TRUE(editor->restartLocalServer(shipped("skirmish/EmberRift.level"))) << c.what << s.mLog.problems();
        EXPECT_TRUE(s.mServer.isConnected());
        EXPECT_TRUE(s.framesUntil([this] { return s.clientMap().getLevelName() == "Ember Rift"; }))
            << c.what << ": " << s.clientMap().getLevelName();
        EXPECT_EQ(s.current<EditorMode>(), editor);
    }
}

// File > Load of a level whose seat starts outside its map: the server refuses it, and the
// load dialog comes up with the reason in place of the description; the next level opens.
TEST_F(EditorLevelStartTest, ALevelWhoseSeatStartsOutsideItsMapIsRefusedInTheLoadDialog)
{
    EditorMode* editor = openEditor();
    ASSERT_NE(editor, nullptr) << s.mLog.problems();
    std::string text = TestSupport::readFile(shipped("skirmish/TwinBarrows.level"));
    const std::string seat1Start = "startingX\t5\nstartingY\t11";
    text.replace(text.find(seat1Start), seat1Start.size(), "startingX\t5\nstartingY\t24");
    const std::string file = s.mResources.getUserLevelPathSkirmish() + "FarStart.level";
    boost::filesystem::create_directories(s.mResources.getUserLevelPathSkirmish());
    TestSupport::writeFile(file, text);

    editor->requestLevelLoad(file);
    CEGUI::Window* root = editor->getRootWindow();
    EXPECT_TRUE(root->getChild(EditorMode::LoadDialog)->isVisible());
    EXPECT_EQ(Gui::fromGuiString(root->getChild(EditorMode::LoadDialog + "/LevelWindowFrame/MapDescriptionText")->getText()),
        "ERROR: The level can't be loaded: seat 1 starts at (5, 24), outside the 32x24 map.");
    EXPECT_FALSE(s.mServer.isConnected());
    EXPECT_EQ(s.current<EditorMode>(), editor);

    ASSERT_TRUE(editor->restartLocalServer(shipped("skirmish/EmberRift.level"))) << s.mLog.problems();
    EXPECT_TRUE(s.framesUntil([this] { return s.clientMap().getLevelName() == "Ember Rift"; }));
}

// A new level, made from the new-level menu and from the editor's own window, opens with the
// one seat its file holds, offered to team 1, and logs no CRITICAL line. (The seat made for
// the file stayed on the client's map without a team list, and the level's own seat was
// refused there as a duplicate.)
TEST_F(EditorLevelStartTest, ANewLevelOpensWithItsOneSeatAndNoCriticalLine)
{
    ASSERT_NE(s.open<MenuModeEditorNew>(ModeType::menuEditorNew), nullptr);
    // The CRITICAL lines logged since the menu opened.
    const std::size_t before = s.mLog.startingWith(LogLevel::critical, "").size();
    const auto critical = [&] {
        const std::vector<std::string> lines = s.mLog.startingWith(LogLevel::critical, "");
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    };
    const auto fill = [](CEGUI::Window* root, const std::string& name, const std::string& width) {
        root->getChild("LevelWindowFrame/LevelFilenameEdit")->setText(name);
        root->getChild("LevelWindowFrame/LevelWidthEdit")->setText(width);
        root->getChild("LevelWindowFrame/LevelHeightEdit")->setText("10");
        root->getChild("LevelWindowFrame/LevelTitleEdit")->setText(name + " Cave");
    };
    const auto opened = [this](int32_t width) {
        if (!s.framesUntil([&] { return s.current<EditorMode>() != nullptr && s.clientMap().getMapSizeX() == width; }))
            return testing::AssertionFailure() << "no level of width " << width << s.mLog.problems();
        std::vector<int32_t> ids;
        for (const Seat* seat : s.clientMap().getSeats())
            ids.push_back(seat->getId());
        const Seat* seat = s.clientMap().getSeatById(1);
        if (ids != std::vector<int32_t>{0, 1} || seat == nullptr || seat->getAvailableTeamIds() != std::vector<int32_t>{1})
            return testing::AssertionFailure() << "seats " << ids.size() << ", seat 1 teams "
                                               << (seat != nullptr ? seat->getAvailableTeamIds().size() : 0u);
        return testing::AssertionSuccess();
    };

    // Map editor > New level.
    fill(s.current<MenuModeEditorNew>()->getRootWindow(), "Fresh", "12");
    s.click("LevelWindowFrame/LaunchEditorButton");
    EXPECT_TRUE(opened(12));
    EXPECT_EQ(std::vector<std::string>(), critical());

    // File > New in the editor.
    EditorMode* editor = s.current<EditorMode>();
    ASSERT_NE(editor, nullptr);
    fill(editor->getRootWindow(), "Second", "14");
    editor->createNewLevel();
    EXPECT_TRUE(opened(14));
    EXPECT_EQ(std::vector<std::string>(), critical());
}

// Another program listens on the configured port (a skirmish in another window, a dedicated
// server). Map editor > New level > Edit level opens the editor all the same: its server,
// reached by the program's own client alone, takes another port, and nothing CRITICAL is
// logged. Before that, starts that fail (the editor's client cannot join; a server runs
// already) say so and keep no level file: the name is free for the next try, and no
// half-made level is listed.
TEST_F(EditorLevelStartTest, ANewLevelOpensWhileThePortIsTakenAndAFailedStartKeepsNoFile)
{
    sf::TcpListener other;
    ASSERT_EQ(other.listen(static_cast<unsigned short>(s.mPort)), sf::Socket::Done);
    ASSERT_NE(s.open<MenuModeEditorNew>(ModeType::menuEditorNew), nullptr);
    CEGUI::Window* root = s.current<MenuModeEditorNew>()->getRootWindow();
    root->getChild("LevelWindowFrame/LevelFilenameEdit")->setText("Fresh");
    root->getChild("LevelWindowFrame/LevelWidthEdit")->setText("12");
    root->getChild("LevelWindowFrame/LevelHeightEdit")->setText("10");
    root->getChild("LevelWindowFrame/LevelTitleEdit")->setText("Fresh Cave");
    const std::string file = NewLevel::targetFolder(0) + "Fresh.level";

    struct Case
    {
        const char* what;
        std::function<void()> fault;
        std::function<void()> mend;
        std::string shown;
    };
    const Case cases[] = {
        {"the client cannot join", [&] { client().mRefuse = true; }, [&] { client().mRefuse = false; },
            "Error: Couldn't connect to local server!"},
        {"a server runs already",
            [&] { ASSERT_TRUE(s.mServer.startServer("", shipped("skirmish/EmberRift.level"), ServerMode::singlePlayer, false)); },
            [&] { s.mServer.stopServer(); }, "ERROR: Could not start server for editor!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.fault());
        s.click("LevelWindowFrame/LaunchEditorButton");
        EXPECT_EQ(s.status(), c.shown);
        EXPECT_EQ(s.currentMode(), ModeType::menuEditorNew);
        EXPECT_FALSE(boost::filesystem::exists(file));
        c.mend();
        EXPECT_FALSE(s.mServer.isConnected());
        EXPECT_FALSE(s.mClient.isConnected());
    }

    // The same name again: the editor opens on another port, without a CRITICAL line.
    const std::size_t criticalBefore = s.mLog.startingWith(LogLevel::critical, "").size();
    s.click("LevelWindowFrame/LaunchEditorButton");
    EXPECT_EQ(s.status(), "The level was created successfully.");
    ASSERT_TRUE(s.framesUntil([this] { return s.current<EditorMode>() != nullptr && s.clientMap().getMapSizeX() == 12; }))
        << s.status() << s.mLog.problems();
    EXPECT_TRUE(s.mServer.isConnected());
    EXPECT_EQ(s.mServer.getServerMode(), ServerMode::editor);
    EXPECT_NE(static_cast<int32_t>(s.mServer.getListeningPort()), s.mPort);
    EXPECT_TRUE(boost::filesystem::exists(file));
    const std::vector<std::string> critical = s.mLog.startingWith(LogLevel::critical, "");
    EXPECT_EQ(std::vector<std::string>(critical.begin() + static_cast<std::ptrdiff_t>(criticalBefore), critical.end()),
        std::vector<std::string>());
}

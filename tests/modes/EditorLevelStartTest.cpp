// The editor opens levels by starting the local server on them and joining it. When the
// server started but the client could not join, the editor stops that server again, as the
// launch menus do: a server left running would refuse every later start, and the editor
// could open no level any more.

#include "MenuTestStack.h"

#include "modes/EditorMode.h"
#include "modes/MenuModeSkirmish.h"
#include "render/Gui.h"

#include <OgreMaterialManager.h>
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

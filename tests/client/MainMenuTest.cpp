// The main menu and the exit screen in the client's own frame loop, clicked through the GUI's
// input: entering the menu resets the client, the sub-menus show one at a time, each button
// asks for its screen, and the exit screen ends the program (opening its link without a shell).

#include "../sound/SoundTestSupport.h"
#include "../utils/ConfigManagerTestSupport.h"
#include "ClientStack.h"

#include "BDApplication.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "modes/AdvertMode.h"
#include "modes/MenuModeMain.h"
#include "modes/ModeManager.h"
#include "platform/Platform.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/TextRenderer.h"
#include "sound/MusicPlayer.h"
#include "utils/ConfigManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreFrameListener.h>
#include <Overlay/OgreOverlayElement.h>
#include <Overlay/OgreOverlayManager.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using ConfigTest::ConfigFolder;
using ConfigTest::ScopedLog;

namespace
{
const char* const MenuTrack = "Menu.ogg";

class MainMenuTest : public ::testing::Test
{
protected:
    MainMenuTest()
    {
        EXPECT_TRUE(mFolder.replace("global.cfg", "[GameConfig]\n", std::string("[GameConfig]\nMainMenuMusic\t") + MenuTrack + "\n"));
        mConfig = std::make_unique<ConfigManager>(mFolder.configPath(), mFolder.userPath() + "config.cfg", mFolder.soundsPath());
        EXPECT_TRUE(writeToneFile(mFolder.userPath() + MenuTrack));
        mMusic = std::make_unique<MusicPlayer>(mFolder.userPath(), std::make_shared<std::vector<std::string>>(1, MenuTrack));
        mGui = std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window());
        mText.addTextBox(BDApplication::pointerInfoBox, "old cursor text", 0, 0, 200, 50, Ogre::ColourValue::White);
        // No scene behind the menu: these tests have no meshes to show.
        mFolder.write("mainmenuscene.cfg", "# empty\n");
        mFrameListener = std::make_unique<BDFrameListener>(mFolder.configPath() + "mainmenuscene.cfg", mStack.window(),
                                                           mGui.get());
    }

    ~MainMenuTest() override
    {
        Platform::setUrlOpener("");
        mFrameListener.reset();
        mGui.reset();
    }

    //! One frame of the client; false once the program ends.
    bool frame() { return mFrameListener->frameRenderingQueued(Ogre::FrameEvent { 0.016f, 0.016f }); }
    ModeManager& modes() { return *mFrameListener->getModeManager(); }
    CEGUI::GUIContext& context() { return CEGUI::System::getSingleton().getDefaultGUIContext(); }
    CEGUI::Window* sheet(GuiSheet which) { return mGui->getGuiSheet(which); }
    CEGUI::Window* menu(const std::string& path) { return sheet(GuiSheet::menuMain)->getChild(path); }

    //! Moves the pointer into the middle of the window; every other time a little to the
    //! side, so that two clicks in a row are two presses and never one double click.
    void pointAt(CEGUI::Window* window)
    {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float side = (mMoves++ % 2 == 0) ? -10.0f : 10.0f;
        context().injectMousePosition(area.left() + area.getWidth() / 2 + side, area.top() + area.getHeight() / 2);
    }
    //! A left click in the middle of the window, as the input road hands it to the GUI.
    void click(CEGUI::Window* window)
    {
        pointAt(window);
        context().injectMouseButtonDown(CEGUI::LeftButton);
        context().injectMouseButtonUp(CEGUI::LeftButton);
    }
    std::vector<bool> subMenusShown()
    {
        return { menu("SkirmishSubMenuWindow")->isVisible(), menu("MultiplayerSubMenuWindow")->isVisible(),
            menu("EditorSubMenuWindow")->isVisible() };
    }
    std::string pointerInfo() const
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement(BDApplication::pointerInfoBox)->getCaption();
    }
    void toExitScreen()
    {
        ASSERT_TRUE(frame());
        click(menu("QuitButton"));
        ASSERT_TRUE(frame());
        ASSERT_EQ(ModeType::advert, modes().getCurrentModeType());
    }

    int mMoves = 0;
    ScopedLog mLog;
    ClientStack mStack;
    ConfigFolder mFolder;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<MusicPlayer> mMusic;
    std::unique_ptr<Gui> mGui;
    TextRenderer mText;
    std::unique_ptr<BDFrameListener> mFrameListener;
};
}

TEST_F(MainMenuTest, EnteringTheMenuBringsTheClientBackToACleanState)
{
    // What a game left behind on the client.
    GameMap* map = mFrameListener->getClientGameMap();
    map->addSeat(new Seat(map));
    map->addPlayer(new Player(map, 1));
    menu("EditorSubMenuWindow")->show();
    EXPECT_FALSE(mFrameListener->isMainMenuSceneActive());

    ASSERT_TRUE(frame());
    ASSERT_EQ(ModeType::menuMain, modes().getCurrentModeType());
    EXPECT_NE(nullptr, dynamic_cast<MenuModeMain*>(modes().getCurrentMode()));
    EXPECT_EQ(sheet(GuiSheet::menuMain), context().getRootWindow());
    EXPECT_EQ(modes().getCurrentMode(), modes().getInputManager().getCurrentListener());
    EXPECT_EQ((std::vector<bool> { false, false, false }), subMenusShown());
    EXPECT_TRUE(map->getSeats().empty());
    EXPECT_TRUE(map->getPlayers().empty());
    EXPECT_TRUE(map->getGamePaused());
    EXPECT_EQ("", pointerInfo());
    EXPECT_EQ(MenuTrack, mMusic->getCurrentTrack());
    EXPECT_TRUE(mMusic->isPlaying());
    EXPECT_TRUE(mFrameListener->isMainMenuSceneActive());
    EXPECT_TRUE(mLog.messages(LogLevel::critical).empty()) << ::testing::PrintToString(mLog.messages(LogLevel::critical));
}

TEST_F(MainMenuTest, SubMenusShowOneAtATime)
{
    ASSERT_TRUE(frame());
    click(menu("StartSkirmishButton"));
    EXPECT_EQ((std::vector<bool> { true, false, false }), subMenusShown());
    click(menu("MultiplayerModeButton"));
    EXPECT_EQ((std::vector<bool> { false, true, false }), subMenusShown());
    click(menu("MultiplayerModeButton"));
    EXPECT_EQ((std::vector<bool> { false, false, false }), subMenusShown());
    click(menu("MapEditorButton"));
    EXPECT_EQ((std::vector<bool> { false, false, true }), subMenusShown());

    // Leaving with a sub-menu open and coming back shows none.
    click(menu("QuitButton"));
    ASSERT_TRUE(frame());
    modes().requestMode(ModeType::menuMain, false);
    ASSERT_TRUE(frame());
    EXPECT_EQ(ModeType::menuMain, modes().getCurrentModeType());
    EXPECT_EQ((std::vector<bool> { false, false, false }), subMenusShown());
}

TEST_F(MainMenuTest, EveryButtonAsksForItsScreenAndIsRemembered)
{
    struct Choice
    {
        const char* toggle;
        const char* button;
        ModeType mode;
    };
    const Choice choices[] = {
        { nullptr, "StartReplayButton", ModeType::menuReplay },
        { "StartSkirmishButton", "SkirmishSubMenuWindow/StartSkirmishButton", ModeType::menuSkirmish },
        { "StartSkirmishButton", "SkirmishSubMenuWindow/LoadSkirmishButton", ModeType::menuLoadSavedGame },
        { "MultiplayerModeButton", "MultiplayerSubMenuWindow/MasterServerJoinButton", ModeType::menuMasterServerJoin },
        { "MultiplayerModeButton", "MultiplayerSubMenuWindow/MasterServerHostButton", ModeType::menuMasterServerHost },
        { "MultiplayerModeButton", "MultiplayerSubMenuWindow/MultiplayerServerJoinButton", ModeType::menuMultiplayerClient },
        { "MultiplayerModeButton", "MultiplayerSubMenuWindow/MultiplayerServerHostButton", ModeType::menuMultiplayerServer },
        { "MapEditorButton", "EditorSubMenuWindow/EditorNewButton", ModeType::menuEditorNew },
        { "MapEditorButton", "EditorSubMenuWindow/EditorLoadButton", ModeType::menuEditorLoad },
        { nullptr, "QuitButton", ModeType::advert },
    };
    ASSERT_TRUE(frame());
    for (const Choice& choice : choices)
    {
        if (choice.toggle != nullptr)
            click(menu(choice.toggle));
        click(menu(choice.button));
        EXPECT_EQ(choice.mode, modes().getRequestedModeType()) << choice.button;
        modes().requestMode(ModeType::none, false);
        // Close the sub-menu again.
        if (choice.toggle != nullptr)
            click(menu(choice.toggle));
    }

    // The switch happens at the next frame, with the main menu kept for "back".
    click(menu("QuitButton"));
    EXPECT_EQ(ModeType::menuMain, modes().getCurrentModeType());
    ASSERT_TRUE(frame());
    EXPECT_EQ(ModeType::advert, modes().getCurrentModeType());
    EXPECT_EQ(std::vector<ModeType> { ModeType::menuMain }, modes().getPreviousModes());
}

TEST_F(MainMenuTest, SettingsButtonOpensTheSettingsWindowAndClosesItUnsaved)
{
    ASSERT_TRUE(frame());
    auto* mode = dynamic_cast<MenuModeMain*>(modes().getCurrentMode());
    ASSERT_NE(nullptr, mode);
    SettingsWindow& settings = mode->getSettingsWindow();
    ASSERT_NE(nullptr, settings.getSettingsWindow());
    EXPECT_EQ(sheet(GuiSheet::menuMain), settings.getSettingsWindow()->getParent());

    click(menu("SettingsButton"));
    EXPECT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.getSettingsWindow(), context().getModalWindow());

    // While it is shown the menu behind takes no clicks.
    click(menu("QuitButton"));
    EXPECT_EQ(ModeType::none, modes().getRequestedModeType());

    // The settings button's second press (the window shown) drops the changes and hides it.
    settings.getWidget("MainTabControl/Game/GameSP/NicknameEdit")->setText("Changed");
    mode->toggleSettingsWindow(CEGUI::EventArgs());
    EXPECT_FALSE(settings.isVisible());
    EXPECT_EQ(nullptr, context().getModalWindow());
    EXPECT_EQ("Player", std::string(settings.getWidget("MainTabControl/Game/GameSP/NicknameEdit")->getText().c_str()));
}

TEST_F(MainMenuTest, ExitScreenEndsTheProgramOnAnyClick)
{
    toExitScreen();
    EXPECT_EQ(sheet(GuiSheet::advertisment), context().getRootWindow());
    // The menu scene goes on behind the exit screen.
    EXPECT_TRUE(mFrameListener->isMainMenuSceneActive());

    CEGUI::Window* link = sheet(GuiSheet::advertisment)->getChild("AdvertismentLink");
    pointAt(link);
    EXPECT_EQ("tl:00000000 tr:00000000 bl:00000000 br:00000000", std::string(link->getProperty("FrameColours").c_str()));
    pointAt(sheet(GuiSheet::advertisment)->getChild("AdvertismentPanel"));
    EXPECT_EQ("tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF", std::string(link->getProperty("FrameColours").c_str()));

    // A click on the panel (not the link) ends the program at the end of the frame.
    Platform::setUrlOpener("/nonexistent/opener");
    click(sheet(GuiSheet::advertisment)->getChild("AdvertismentPanel"));
    EXPECT_TRUE(mFrameListener->isExitRequested());
    EXPECT_FALSE(frame());
    EXPECT_FALSE(mLog.contains(LogLevel::critical, "Could not start /nonexistent/opener for the link " + AdvertMode::LinkAddress
        + ": No such file or directory"));
}

TEST_F(MainMenuTest, TheLinkOpensInTheDesktopsBrowserWithoutAShell)
{
    // The opener here writes its arguments, one per line, into a file.
    const std::string opener = mFolder.userPath() + "opener.sh";
    const std::string record = mFolder.userPath() + "opened.txt";
    TestSupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".part'\nmv '" + record + ".part' '" + record + "'\n");
    boost::filesystem::permissions(opener, boost::filesystem::owner_all);
    Platform::setUrlOpener(opener);

    toExitScreen();
    click(sheet(GuiSheet::advertisment)->getChild("AdvertismentLink"));
    EXPECT_TRUE(mFrameListener->isExitRequested());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!TestSupport::fileExists(record) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(AdvertMode::LinkAddress + "\n", TestSupport::readFile(record));

    // A link full of shell syntax reaches the opener as one argument and runs nothing.
    boost::filesystem::remove(record);
    const std::string hostile = "https://example.org/?a=1&b=2'; touch '" + mFolder.userPath() + "pwned' #$(id)";
    EXPECT_TRUE(Platform::openUrl(hostile));
    const auto end2 = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!TestSupport::fileExists(record) && std::chrono::steady_clock::now() < end2)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(hostile + "\n", TestSupport::readFile(record));
    EXPECT_FALSE(TestSupport::fileExists(mFolder.userPath() + "pwned"));

    // An opener that cannot start is reported, not fatal.
    Platform::setUrlOpener("/nonexistent/opener");
    EXPECT_FALSE(Platform::openUrl("https://example.org/"));
    EXPECT_TRUE(mLog.contains(LogLevel::critical,
        "Could not start /nonexistent/opener for the link https://example.org/: No such file or directory"));
}

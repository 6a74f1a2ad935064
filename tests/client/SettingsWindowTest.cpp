// The settings window on the real GUI and render system: it shows the stored settings and the
// render system's options, previews the sliders, throws changes away on Cancel, stores and
// writes them on Apply, and asks for a restart (ending the program) only when one is needed.

#include "../utils/ConfigManagerTestSupport.h"
#include "ClientStack.h"
#include "RenderSystemStep.h"

#include "modes/SettingsWindow.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/RenderManager.h"
#include "utils/ConfigManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreConfigOptionMap.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <SFML/Audio/Listener.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ConfigTest::ConfigFolder;
using ConfigTest::ScopedLog;

namespace
{
// These must match the names Ogre gives the render systems. GL goes into the stored settings and
// is compared with the renderer combo, and GL3 is also looked up in the Root by name.
const std::string GL = "OpenGL Rendering Subsystem";
const std::string GL3 = "OpenGL 3+ Rendering Subsystem";
// Path of the scrolling pane below the settings window's root. An option's combo is reached as
// this path, a slash and the option's name.
const std::string VideoPane = "MainTabControl/Video/VideoSP";

// Fixture that puts the settings window on top of a running client stack, with a settings file in
// a folder of its own. The constructor prepares everything but the window. A test calls build()
// when its own preparations are done, then works the widgets through the helpers and checks the
// file, the log, the scene light, the sound volume and the frame listener.
class SettingsWindowTest : public ::testing::Test
{
protected:
    // The order matters: the file must exist before ConfigManager is given its path, and the frame
    // listener takes the Gui's pointer. The menu sheet is loaded last and becomes the parent of
    // the window that build() makes.
    SettingsWindowTest()
    {
        // A tab separates each key from its value. The tests count on these values: 37.9 for the
        // light and 40 for the music are what Cancel must bring back.
        TestSupport::writeFile(userFile(),
            "[Configuration]\n[Audio]\nDynamic Shadows\tNo\nMusic Volume\t40\n[/Audio]\n"
            "[Video]\nRenderer\t" + GL + "\n[/Video]\n"
            "[Input]\nAutoscroll\tYes\nKeyboard Grab\tYes\nMouse Grab\tNo\n[/Input]\n"
            "[Game]\nKeeperVoice\tDefault\nLightFactor\t37.9\nMinimapType\tMiniMapDrawnFull\nNickname\tTester\n[/Game]\n"
            "[/Configuration]\n");
        // SettingsWindow is not handed this object but works on its settings, so it has to exist
        // before build() and outlive the window.
        mConfig = std::make_unique<ConfigManager>(mFolder.configPath(), userFile(), mFolder.soundsPath());
        mGui = std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window());
        mFrameListener = std::make_unique<BDFrameListener>("mainmenuscene.cfg", mStack.window(), mGui.get());
        mGui->loadGuiSheet(GuiSheet::menuMain);
    }

    // Takes things down in reverse order of their making: the window hangs in the Gui's sheet, and
    // the frame listener was given the Gui's pointer. SFML's listener volume is global to the
    // process, so it goes back to SFML's default of 100 for the tests that follow.
    ~SettingsWindowTest() override
    {
        mWindow.reset();
        mFrameListener.reset();
        mGui.reset();
        sf::Listener::setGlobalVolume(100.0f);
    }

    // Clearing the log after construction means that later log checks see what the test's own
    // steps caused, not what building the window wrote.
    void build()
    {
        mWindow = std::make_unique<SettingsWindow>(mGui->getGuiSheet(GuiSheet::menuMain));
        mLog.clear();
    }

    std::string userFile() const { return mFolder.userPath() + "config.cfg"; }
    // Needs build() first, as do the helpers below that go through mWindow. Paths start below the
    // settings window's root.
    std::string text(const std::string& path) const { return mWindow->getWidget(path)->getText().c_str(); }
    // The cast in slider(), box() and combo() is unchecked, so the path must name a widget of
    // exactly that kind.
    CEGUI::Slider* slider(const std::string& path) const
    {
        return static_cast<CEGUI::Slider*>(mWindow->getWidget(path));
    }
    CEGUI::ToggleButton* box(const std::string& path) const
    {
        return static_cast<CEGUI::ToggleButton*>(mWindow->getWidget(path));
    }
    CEGUI::Combobox* combo(const std::string& path) const
    {
        return static_cast<CEGUI::Combobox*>(mWindow->getWidget(path));
    }
    void select(const std::string& path, const std::string& value)
    {
        CEGUI::Combobox* c = combo(path);
        // A null start item makes CEGUI search the list from its beginning.
        CEGUI::ListboxItem* item = c->findItemWithText(value, nullptr);
        // A failed ASSERT leaves this helper alone: the failure is recorded, but the calling test
        // runs on with the old selection.
        ASSERT_NE(nullptr, item) << path << " has no " << value;
        c->setItemSelectState(item, true);
    }
    //! A click on a push button, as CEGUI reports it to its subscribers.
    static void click(CEGUI::Window* button)
    {
        ASSERT_NE(nullptr, button);
        CEGUI::WindowEventArgs args(button);
        // The event is fired directly, without mouse input, so the button's position and the modal
        // window play no part. The subscribers run before this call returns, so a test can check
        // the effects on its next line.
        button->fireEvent(CEGUI::PushButton::EventClicked, args, CEGUI::PushButton::EventNamespace);
    }
    float lightFactor() const
    {
        // The base ambient light is 0.3, scaled by the light factor. A stored 37.9 gives 0.3 *
        // 1.379 = 0.4137, and the division returns 1.379.
        return RenderManager::getSingleton().getSceneManager()->getAmbientLight().r / 0.3f;
    }
    // Null when no window is modal, which is how the tests see that a dialog has let go of the
    // input.
    CEGUI::Window* modalWindow() const
    {
        return CEGUI::System::getSingleton().getDefaultGUIContext().getModalWindow();
    }
    //! The names of the option labels in the Video pane, in order of their height.
    std::vector<std::string> optionLabels() const
    {
        std::vector<std::pair<float, std::string>> found;
        CEGUI::Window* pane = mWindow->getWidget(VideoPane);
        // CEGUI's scrollable pane keeps its content in this inner window, so the option widgets
        // are listed from there and not from the pane itself.
        CEGUI::Window* content = pane->getChild("__auto_container__");
        for (std::size_t i = 0; i < content->getChildCount(); ++i)
        {
            CEGUI::Window* child = content->getChildAtIdx(i);
            const std::string name = child->getName().c_str();
            // The length check comes first so that the subtraction cannot wrap around, and it also
            // leaves out a bare "_Text".
            if (name.size() > 5 && name.compare(name.size() - 5, 5, "_Text") == 0)
                found.emplace_back(child->getYPosition().d_offset, name);
        }
        // Pairs sort by height first and by name second, so labels at the same height still come
        // out in a fixed order.
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (const auto& entry : found)
            names.push_back(entry.second);
        return names;
    }

    // Members are destroyed from the last to the first, so the log outlives the rest, and the
    // stack outlives the folder, the settings and the GUI objects. Keep this order when adding
    // members.
    ScopedLog mLog;
    ClientStack mStack;
    ConfigFolder mFolder;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<Gui> mGui;
    std::unique_ptr<BDFrameListener> mFrameListener;
    std::unique_ptr<SettingsWindow> mWindow;
};
}

TEST_F(SettingsWindowTest, ShowsTheStoredSettingsAndTheRenderSystemsOptions)
{
    build();
    ASSERT_NE(nullptr, mWindow->getSettingsWindow());
    EXPECT_FALSE(mWindow->getSettingsWindow()->isVisible());
    EXPECT_FALSE(mWindow->getApplyWindow()->isVisible());

    EXPECT_EQ("Tester", text("MainTabControl/Game/GameSP/NicknameEdit"));
    EXPECT_EQ("Default", text("MainTabControl/Game/GameSP/KeeperVoice"));
    // The stored kind "MiniMapDrawnFull", in words; every kind has its words.
    EXPECT_EQ("Drawn, whole map", text("MainTabControl/Game/GameSP/MiniMapType"));
    CEGUI::Combobox* miniMaps = combo("MainTabControl/Game/GameSP/MiniMapType");
    ASSERT_EQ(3u, miniMaps->getItemCount());
    for (size_t i = 0; i < miniMaps->getItemCount(); ++i)
    {
        const std::string shown = miniMaps->getListboxItemFromIndex(i)->getText().c_str();
        // A stored kind such as "MiniMapDrawnFull" is one word containing "MiniMap". Lacking that
        // and having a space shows that the entry is a description and not the raw name.
        EXPECT_EQ(std::string::npos, shown.find("MiniMap")) << shown;
        EXPECT_NE(std::string::npos, shown.find(' ')) << shown;
    }
    // 37.9 shows as 37; the scene's light factor is 1.379.
    EXPECT_EQ("Ambient Light: +37%", text("MainTabControl/Game/GameSP/LightText"));
    // The label drops the fraction, but the scene gets the full value: 1 + 37.9 / 100 = 1.379.
    EXPECT_NEAR(1.379f, lightFactor(), 1e-4f);
    EXPECT_TRUE(box("MainTabControl/Input/InputSP/KeyboardGrabCheckbox")->isSelected());
    EXPECT_FALSE(box("MainTabControl/Input/InputSP/MouseGrabCheckbox")->isSelected());
    EXPECT_TRUE(box("MainTabControl/Input/InputSP/AutoscrollCheckbox")->isSelected());
    EXPECT_EQ("Music: 40%", text("MainTabControl/Audio/AudioSP/MusicText"));
    EXPECT_FLOAT_EQ(40.0f, sf::Listener::getGlobalVolume());
    EXPECT_FALSE(box("MainTabControl/Video/VideoSP/DynamicShadowsCheckbox")->isSelected());

    // The Video tab shows what the render system uses.
    Ogre::RenderSystem* rs = Ogre::Root::getSingleton().getRenderSystem();
    const Ogre::ConfigOptionMap& options = rs->getConfigOptions();
    EXPECT_EQ(GL, text("MainTabControl/Video/VideoSP/RendererCombobox"));
    EXPECT_EQ(options.at("Video Mode").currentValue, text("MainTabControl/Video/VideoSP/ResolutionCombobox"));
    EXPECT_EQ(options.at("Video Mode").possibleValues.size(),
        combo("MainTabControl/Video/VideoSP/ResolutionCombobox")->getItemCount());
    EXPECT_EQ(options.at("VSync").currentValue == "Yes", box("MainTabControl/Video/VideoSP/VSyncCheckbox")->isSelected());

    // Every further option that can change has a label and a combo, by name, 30 pixels
    // apart from 155 (label) and 160 (combo); the immutable one has none, nor has one whose
    // only value is "N/A" (the display frequency on a virtual display).
    std::vector<std::string> expected;
    for (const auto& option : options)
    {
        // These three have fixed widgets of their own in the tab, so they get no generated label
        // and combo.
        if (option.first != "Video Mode" && option.first != "VSync" && option.first != "Full Screen"
            && !option.second.immutable && !option.second.possibleValues.empty()
            && option.second.possibleValues != std::vector<std::string>{ "N/A" })
            expected.push_back(option.first + "_Text");
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(options.at("RTT Preferred Mode").immutable);
    if (options.count("Display Frequency") != 0
        && options.at("Display Frequency").possibleValues == std::vector<std::string>{ "N/A" })
    {
        EXPECT_FALSE(mWindow->getWidget(VideoPane)->isChild("Display Frequency"));
    }
    // Each shown option's combo holds its value.
    for (const std::string& label : expected)
    {
        // The label's name is the option's name plus five characters: "Display Frequency_Text"
        // gives "Display Frequency", which names both the option and its combo.
        const std::string name = label.substr(0, label.size() - 5);
        EXPECT_EQ(options.at(name).currentValue, text(VideoPane + "/" + name)) << name;
    }
    // The expected names are in the order of the option map and the found ones in order of height,
    // so this checks the layout's order as well as the set of labels.
    EXPECT_EQ(expected, optionLabels());
    CEGUI::Window* pane = mWindow->getWidget(VideoPane);
    const std::string first = expected.front().substr(0, expected.front().size() - 5);
    EXPECT_FLOAT_EQ(155.0f, pane->getChild(first + "_Text")->getYPosition().d_offset);
    EXPECT_FLOAT_EQ(160.0f, pane->getChild(first)->getYPosition().d_offset);
    const std::string second = expected[1].substr(0, expected[1].size() - 5);
    // One row further down: the second combo stands at 160 + 30 = 190.
    EXPECT_FLOAT_EQ(190.0f, pane->getChild(second)->getYPosition().d_offset);
    EXPECT_EQ(options.at(first).currentValue, std::string(pane->getChild(first)->getText().c_str()));

    // Loading again leaves one set of option widgets.
    mWindow->loadSettings();
    // The whole list is compared, so a label left over from the first load would fail here, as
    // would a missing one.
    EXPECT_EQ(expected, optionLabels());
    EXPECT_TRUE(mLog.problems().empty()) << ::testing::PrintToString(mLog.problems());
}

// What the Video tab offers of a render-system option: its values without "N/A", nothing of
// an immutable one.
TEST(SettingsWindowOptionsTest, OfferedValuesLeaveOutUnknownOnesAndImmutableOptions)
{
    // One option as a render system might report it, and the values the tab should offer for it.
    struct Case
    {
        std::vector<std::string> possible;
        bool immutable;
        std::vector<std::string> offered;
    };
    // An empty result comes about in three ways: no values, nothing but "N/A", or an immutable
    // option, whatever its values. In the mixed case "N/A" drops out from the middle and the
    // others keep their order.
    const Case cases[] = {
        { { "N/A" }, false, {} },
        { {}, false, {} },
        { { "0", "4" }, false, { "0", "4" } },
        { { "FBO" }, true, {} },
        { { "60 Hz", "N/A", "75 Hz" }, false, { "60 Hz", "75 Hz" } },
        { { "Yes", "No" }, true, {} },
    };
    for (const Case& c : cases)
    {
        Ogre::ConfigOption option;
        option.name = "Option";
        option.possibleValues = c.possible;
        option.immutable = c.immutable;
        // offeredValues is called on the class, so this test needs neither a window nor the
        // fixture.
        EXPECT_EQ(c.offered, SettingsWindow::offeredValues(option)) << ::testing::PrintToString(c.possible);
    }
}

TEST_F(SettingsWindowTest, SlidersPreviewAtOnceAndCancelRestoresTheStoredValues)
{
    build();
    mWindow->show();
    EXPECT_TRUE(mWindow->getSettingsWindow()->isVisible());
    // show() also makes the window modal, and Cancel must undo both.
    EXPECT_EQ(mWindow->getSettingsWindow(), modalWindow());

    slider("MainTabControl/Game/GameSP/LightSlider")->setCurrentValue(50.0f);
    EXPECT_EQ("Ambient Light: +50%", text("MainTabControl/Game/GameSP/LightText"));
    // A slider at 50 gives 1 + 50 / 100 = 1.5 in the scene before anything is applied.
    EXPECT_NEAR(1.5f, lightFactor(), 1e-4f);
    slider("MainTabControl/Audio/AudioSP/MusicSlider")->setCurrentValue(75.0f);
    EXPECT_EQ("Music: 75%", text("MainTabControl/Audio/AudioSP/MusicText"));
    EXPECT_FLOAT_EQ(75.0f, sf::Listener::getGlobalVolume());
    // The box is changed too, so that Cancel has to restore a widget as well as the previewed
    // light and volume.
    box("MainTabControl/Input/InputSP/MouseGrabCheckbox")->setSelected(true);

    click(mWindow->getSettingsWindow()->getChild("CancelButton"));
    EXPECT_FALSE(mWindow->getSettingsWindow()->isVisible());
    EXPECT_EQ(nullptr, modalWindow());
    EXPECT_EQ("Ambient Light: +37%", text("MainTabControl/Game/GameSP/LightText"));
    EXPECT_NEAR(1.379f, lightFactor(), 1e-4f);
    EXPECT_FLOAT_EQ(40.0f, sf::Listener::getGlobalVolume());
    EXPECT_FALSE(box("MainTabControl/Input/InputSP/MouseGrabCheckbox")->isSelected());
    // The volume of 75 was heard in the preview but must not have reached the file.
    EXPECT_EQ(std::string::npos, TestSupport::readFile(userFile()).find("Music Volume\t75"));
}

TEST_F(SettingsWindowTest, ApplyStoresEverySettingWritesTheFileAndKeepsRunning)
{
    build();
    mWindow->show();
    mWindow->getWidget("MainTabControl/Game/GameSP/NicknameEdit")->setText("Hero");
    // The combo takes the words shown to the player; the file below must hold the kind behind
    // them, "MiniMapCamera".
    select("MainTabControl/Game/GameSP/MiniMapType", "Camera view");
    slider("MainTabControl/Game/GameSP/LightSlider")->setCurrentValue(62.5f);
    box("MainTabControl/Input/InputSP/KeyboardGrabCheckbox")->setSelected(false);
    slider("MainTabControl/Audio/AudioSP/MusicSlider")->setCurrentValue(20.0f);
    // The starting value depends on the render system, so the test reads it and flips it instead
    // of assuming one.
    const bool vsync = box("MainTabControl/Video/VideoSP/VSyncCheckbox")->isSelected();
    box("MainTabControl/Video/VideoSP/VSyncCheckbox")->setSelected(!vsync);
    // Ticking and unticking the shadows box is no change.
    box("MainTabControl/Video/VideoSP/DynamicShadowsCheckbox")->setSelected(true);
    box("MainTabControl/Video/VideoSP/DynamicShadowsCheckbox")->setSelected(false);
    // What counts is the difference from the stored value, not whether the box was touched.
    EXPECT_FALSE(mWindow->getDynamicShadowsChanged());

    click(mWindow->getSettingsWindow()->getChild("ApplyButton"));
    EXPECT_FALSE(mWindow->getSettingsWindow()->isVisible());
    EXPECT_FALSE(mWindow->getApplyWindow()->isVisible());
    // The vertical sync did change, but that alone must not end the program.
    EXPECT_FALSE(mFrameListener->isExitRequested());

    const std::string saved = TestSupport::readFile(userFile());
    const std::string videoMode = text("MainTabControl/Video/VideoSP/ResolutionCombobox");
    // Unchanged settings are in the list too, since Apply writes them along with the changed ones.
    // The closing newline makes the match exact: "Music Volume\t20\n" would not be found in a line
    // that says 200.
    for (const std::string& line : std::vector<std::string> { "Nickname\tHero\n", "MinimapType\tMiniMapCamera\n", "LightFactor\t62.5\n",
             "Keyboard Grab\tNo\n", "Autoscroll\tYes\n", "Music Volume\t20\n", "Dynamic Shadows\tNo\n",
             "KeeperVoice\tDefault\n", "Renderer\t" + GL + "\n", "Full Screen\tNo\n",
             std::string("VSync\t") + (vsync ? "No" : "Yes") + "\n", "Video Mode\t" + videoMode + "\n" })
        EXPECT_NE(std::string::npos, saved.find(line)) << line << " not in\n" << saved;
    // The render system took the options too.
    EXPECT_EQ(vsync ? "No" : "Yes", Ogre::Root::getSingleton().getRenderSystem()->getConfigOptions().at("VSync").currentValue);
    EXPECT_TRUE(mLog.contains(LogLevel::warning,
        "Changing window options when using sfml is not implemented yet! Please restart for the changes to have an effect."));
}

TEST_F(SettingsWindowTest, ChangedShadowsAreSavedAndEndTheProgramWithoutAPrompt)
{
    build();
    mWindow->show();
    box("MainTabControl/Video/VideoSP/DynamicShadowsCheckbox")->setSelected(true);
    EXPECT_TRUE(mWindow->getDynamicShadowsChanged());
    click(mWindow->getSettingsWindow()->getChild("ApplyButton"));

    EXPECT_FALSE(mWindow->getApplyWindow()->isVisible());
    // The program is not ended on the spot: the request is left with the frame listener, so the
    // test can go on and read the file.
    EXPECT_TRUE(mFrameListener->isExitRequested());
    const std::string saved = TestSupport::readFile(userFile());
    EXPECT_NE(std::string::npos, saved.find("Dynamic Shadows\tYes\n")) << saved;
    EXPECT_NE(std::string::npos, saved.find("Renderer\t" + GL + "\n")) << saved;
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "Changed Ogre dynamic shadows. We need to restart."));
}

TEST_F(SettingsWindowTest, AnotherRendererAsksBeforeSavingAndEnding)
{
    // Loading the plugin registers a second render system with the Root. It comes before build()
    // so that the renderer combo can list it; without that entry select() below fails.
    renderSystemStep([&] { mStack.root().loadPlugin(BD_OGRE_PLUGIN_DIR "/RenderSystem_GL3Plus"); });
    ASSERT_NE(nullptr, Ogre::Root::getSingleton().getRenderSystemByName(GL3));
    build();
    mWindow->show();
    select("MainTabControl/Video/VideoSP/RendererCombobox", GL3);
    // Taken after the choice and before Apply, so the comparison below shows that the file stays
    // as it was while the question is open.
    const std::string before = TestSupport::readFile(userFile());

    click(mWindow->getSettingsWindow()->getChild("ApplyButton"));
    EXPECT_TRUE(mWindow->getApplyWindow()->isVisible());
    EXPECT_EQ(mWindow->getApplyWindow(), modalWindow());
    EXPECT_TRUE(mWindow->getSettingsWindow()->isVisible());
    EXPECT_EQ(before, TestSupport::readFile(userFile()));

    // Cancel: back to the dialog, the other renderer still chosen.
    click(mWindow->getApplyWindow()->getChild("CancelButton"));
    EXPECT_FALSE(mWindow->getApplyWindow()->isVisible());
    // The prompt had taken over as the modal window, so closing it must hand that role back to the
    // dialog behind it.
    EXPECT_EQ(mWindow->getSettingsWindow(), modalWindow());
    EXPECT_EQ(GL3, text("MainTabControl/Video/VideoSP/RendererCombobox"));

    click(mWindow->getSettingsWindow()->getChild("ApplyButton"));
    // Both windows have a button named "ApplyButton": the first click brings up the prompt again,
    // and this one confirms it.
    click(mWindow->getApplyWindow()->getChild("ApplyButton"));
    EXPECT_FALSE(mWindow->getApplyWindow()->isVisible());
    EXPECT_FALSE(mWindow->getSettingsWindow()->isVisible());
    EXPECT_TRUE(mFrameListener->isExitRequested());
    EXPECT_NE(std::string::npos, TestSupport::readFile(userFile()).find("Renderer\t" + GL3 + "\n"));
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "Changed Ogre renderer to " + GL3 + ". We need to restart"));
}

TEST_F(SettingsWindowTest, AVoiceThatIsGoneShowsNoneAndIsStoredEmpty)
{
    // Must come before build(), because the window reads the stored voice when it is built.
    mConfig->setUserSetting(UserConfig::game, UserConfig::KEEPER_VOICE, "Vanished");
    build();
    EXPECT_EQ("", text("MainTabControl/Game/GameSP/KeeperVoice"));
    EXPECT_EQ(nullptr, combo("MainTabControl/Game/GameSP/KeeperVoice")->getSelectedItem());
    mWindow->applySettings();
    EXPECT_EQ("", mConfig->getUserSetting(UserConfig::game, UserConfig::KEEPER_VOICE, "<none>", false));
}

TEST_F(SettingsWindowTest, WithoutAParentThereIsNoWindow)
{
    // Built on the spot and not through build(), so mWindow stays null, the helpers cannot be
    // used, and the log still holds whatever the constructor writes.
    SettingsWindow window(nullptr);
    EXPECT_EQ(nullptr, window.getSettingsWindow());
    // Must do nothing, as there is no window to show.
    window.show();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mLog.contains(LogLevel::critical, "Settings Window loaded without any main CEGUI window!!"));
}

namespace
{
// The Video tab shows the size of the game's window, and a video change applied is said on
// screen to take effect at the next start; other changes apply at once and say nothing. (A
// window of a size the display does not list: the window-size test of tests/e2e.)
TEST_F(SettingsWindowTest, TheVideoTabShowsTheWindowInUseAndAChangeWaitsForTheNextStart)
{
    build();
    const std::string inUse = text("MainTabControl/Video/VideoSP/ResolutionCombobox");
    uint32_t width = 0;
    uint32_t height = 0;
    // The text is parsed so that the sizes are compared as numbers. A failure stops the test here,
    // since width and height would mean nothing afterwards.
    ASSERT_TRUE(ConfigManager::parseVideoMode(inUse, width, height)) << inUse;
    EXPECT_EQ(ClientStack::Width, width);
    EXPECT_EQ(ClientStack::Height, height);
    EXPECT_FALSE(box("MainTabControl/Video/VideoSP/FullscreenCheckbox")->isSelected());
    ASSERT_NE(nullptr, mWindow->getNoticeWindow());
    EXPECT_FALSE(mWindow->getNoticeWindow()->isVisible());

    // No video change: nothing to say.
    mWindow->show();
    slider("MainTabControl/Audio/AudioSP/MusicSlider")->setCurrentValue(20.0f);
    click(mWindow->getSettingsWindow()->getChild("ApplyButton"));
    EXPECT_FALSE(mWindow->getNoticeWindow()->isVisible());
    // Apply writes the video mode even when it did not change, and it must be the size in use.
    EXPECT_NE(std::string::npos, TestSupport::readFile(userFile()).find("Video Mode\t" + inUse + "\n"));

    // A change of the vertical sync: saved, and the notice says when it takes effect; OK
    // closes it.
    mWindow->show();
    // The same window object is shown a second time after an Apply, so this also covers reopening
    // it.
    const bool vsync = box("MainTabControl/Video/VideoSP/VSyncCheckbox")->isSelected();
    box("MainTabControl/Video/VideoSP/VSyncCheckbox")->setSelected(!vsync);
    click(mWindow->getSettingsWindow()->getChild("ApplyButton"));
    EXPECT_FALSE(mWindow->getSettingsWindow()->isVisible());
    EXPECT_TRUE(mWindow->getNoticeWindow()->isVisible());
    // Looks for the two words that matter and leaves the rest of the notice free to be reworded.
    EXPECT_NE(std::string::npos,
        std::string(mWindow->getNoticeWindow()->getChild("NoticeText")->getText().c_str()).find("next start"));
    EXPECT_NE(std::string::npos,
        TestSupport::readFile(userFile()).find(std::string("VSync\t") + (vsync ? "No" : "Yes") + "\n"));
    click(mWindow->getNoticeWindow()->getChild("OkButton"));
    EXPECT_FALSE(mWindow->getNoticeWindow()->isVisible());
}
} // namespace

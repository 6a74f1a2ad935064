// The GUI start-up: every sheet loads from its layout with the windows the screens look up,
// one sheet shows at a time, and a sheet's picture carries the skin's colours.

#include "ClientStack.h"

#include "BDApplication.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/TextRenderer.h"
#include "sound/SoundEffectsManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>

#include <SFML/Audio/SoundBuffer.hpp>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs the real Gui on a ClientStack window and checks its sheets by three roads: looking windows
// up by path, injecting mouse input into the CEGUI context, and reading pixels back from rendered
// frames. The fixture builds a fresh stack and Gui for each of its tests, and CEGUI's singletons
// are shared by both. Tests that need a picture register a BDFrameListener with the Ogre root,
// render a few frames, unregister it and then take the screenshot. The button mapping test needs
// no stack, and the click test builds its own because its Gui gets a sound manager.
class GuiTest : public ::testing::Test
{
protected:
    // The first argument is the sound manager that the click test passes. It is null here, as no
    // test of this fixture listens for sounds.
    GuiTest() : mGui(std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window())) {}

    // Keeps CEGUI's log outside the temporary folder. Every file operation reports into ec, which
    // nobody reads, so a failed copy does not fail a test.
    ~GuiTest() override
    {
        // The Gui goes before the copy, so that the log also holds what is written while it shuts
        // down.
        mGui.reset();
        boost::system::error_code ec;
        boost::filesystem::create_directories("test-output", ec);
        // Each test overwrites the same target, so after a run the file holds the log of the last
        // test that copied it.
        boost::filesystem::copy_file(mStack.tempPath() + "CEGUI.log", "test-output/client_cegui.log",
                                     boost::filesystem::copy_option::overwrite_if_exists, ec);
    }

    // The default context belongs to the CEGUI system singleton, so call this only while the GUI
    // is up.
    CEGUI::GUIContext& context() { return CEGUI::System::getSingleton().getDefaultGUIContext(); }

    // Must stay declared before mGui: members are built in this order, and the Gui is given the
    // stack's window and temporary path. The stack also outlives the Gui.
    ClientStack mStack;
    std::unique_ptr<Gui> mGui;
};

// One lookup to try: a sheet and the path of a window below its root, with the names along the way
// joined by slashes.
struct NamedWindow
{
    GuiSheet sheet;
    std::string path;
};

TEST_F(GuiTest, EverySheetHoldsTheWindowsTheScreensLookUp)
{
    // The same Gui constant may stand under several sheets, as the editor and the game share
    // button paths. Each pair is a lookup of its own, so a window renamed in one layout fails for
    // that sheet alone.
    const std::vector<NamedWindow> windows = {
        {GuiSheet::modeGame, Gui::fighterButton}, {GuiSheet::modeGame, Gui::workerButton},
        {GuiSheet::modeGame, Gui::destroyRoomButton}, {GuiSheet::modeGame, Gui::destroyTrapButton},
        {GuiSheet::modeGame, Gui::miniMap}, {GuiSheet::modeGame, Gui::gameMainTabControl},
        {GuiSheet::modeGame, Gui::gameCreaturesDisplay}, {GuiSheet::modeGame, Gui::gameGoldDisplay},
        {GuiSheet::modeGame, Gui::gameManaDisplay}, {GuiSheet::modeGame, Gui::gameTerritoryDisplay},
        {GuiSheet::modeGame, Gui::gameObjectivesText}, {GuiSheet::modeGame, Gui::gameConfirmExit},
        {GuiSheet::modeGame, Gui::gameConfirmExitYes}, {GuiSheet::modeGame, Gui::gameConfirmExitNo},
        {GuiSheet::modeGame, "GameChatWindow/GameChatText"}, {GuiSheet::modeGame, "GameEventText"},
        {GuiSheet::modeGame, "MainTabControl/Spells/SummonWorkerButton/SummonWorkerButtonProgressBar"},
        {GuiSheet::modeGame, "SkillTreeWindow/Skills/AttackSkills/TrainingHallButton"},

        {GuiSheet::modeEditor, Gui::fighterButton}, {GuiSheet::modeEditor, Gui::workerButton},
        {GuiSheet::modeEditor, Gui::destroyRoomButton}, {GuiSheet::modeEditor, Gui::destroyTrapButton},
        {GuiSheet::modeEditor, Gui::miniMap}, {GuiSheet::modeEditor, Gui::editorMainTabControl},
        {GuiSheet::modeEditor, Gui::editorPortalButton}, {GuiSheet::modeEditor, Gui::editorTempleButton},
        {GuiSheet::modeEditor, Gui::editorClaimedButton}, {GuiSheet::modeEditor, Gui::editorDirtButton},
        {GuiSheet::modeEditor, Gui::editorGemButton}, {GuiSheet::modeEditor, Gui::editorGoldButton},
        {GuiSheet::modeEditor, Gui::editorLavaButton}, {GuiSheet::modeEditor, Gui::editorRockButton},
        {GuiSheet::modeEditor, Gui::editorWaterButton}, {GuiSheet::modeEditor, Gui::editorMapLightButton},
        {GuiSheet::modeEditor, Gui::editorCreatureSpawnDisplay}, {GuiSheet::modeEditor, Gui::editorPositionDisplay},
        {GuiSheet::modeEditor, Gui::editorFullnessDisplay}, {GuiSheet::modeEditor, Gui::editorSeatIdDisplay},
        {GuiSheet::modeEditor, "Menubar/File/PopupMenu1/RecentlyUsed/PopupMenu2"},

        {GuiSheet::menuEditorLoad, Gui::editorMenuBackButton}, {GuiSheet::menuEditorLoad, Gui::editorMenuLaunchButton},
        {GuiSheet::menuEditorLoad, Gui::editorMenuLevelSelect},
        {GuiSheet::menuEditorLoad, Gui::editorMenuLevelTypeSelect},
        {GuiSheet::menuEditorLoad, Gui::editorMenuLoadingText},
        {GuiSheet::menuEditorNew, Gui::editorMenuBackButton}, {GuiSheet::menuEditorNew, Gui::editorMenuLaunchButton},
        {GuiSheet::menuEditorNew, Gui::editorMenuLevelTypeSelect},
        {GuiSheet::menuEditorNew, Gui::editorMenuLoadingText},

        {GuiSheet::menuMultiplayerClient, Gui::multiplayerBackButton},
        {GuiSheet::menuMultiplayerClient, Gui::multiplayerClientButton},
        {GuiSheet::menuMultiplayerClient, Gui::multiplayerIpEdit},
        {GuiSheet::menuMultiplayerClient, Gui::multiplayerNickEdit},
        {GuiSheet::menuMultiplayerClient, Gui::multiplayerLoadingText},
        {GuiSheet::menuMultiplayerServer, Gui::multiplayerBackButton},
        {GuiSheet::menuMultiplayerServer, Gui::multiplayerServerButton},
        {GuiSheet::menuMultiplayerServer, Gui::multiplayerNickEdit},
        {GuiSheet::menuMultiplayerServer, Gui::multiplayerLevelSelect},
        {GuiSheet::menuMultiplayerServer, Gui::multiplayerLoadingText},

        {GuiSheet::menuReplay, Gui::replayBackButton}, {GuiSheet::menuReplay, Gui::replayDeleteButton},
        {GuiSheet::menuReplay, Gui::replayLaunchButton}, {GuiSheet::menuReplay, Gui::replaySelect},
        {GuiSheet::menuReplay, Gui::replayLoadingText},

        {GuiSheet::menuSkirmish, Gui::skirmishBackButton}, {GuiSheet::menuSkirmish, Gui::skirmishLaunchButton},
        {GuiSheet::menuSkirmish, Gui::skirmishLevelSelect}, {GuiSheet::menuSkirmish, Gui::skirmishLevelTypeSelect},
        {GuiSheet::menuSkirmish, Gui::skirmishLoadingText},

        {GuiSheet::menuMain, "SkirmishSubMenuWindow/StartSkirmishButton"},
        {GuiSheet::menuMain, "MultiplayerSubMenuWindow/MasterServerJoinButton"},
        {GuiSheet::menuMain, "EditorSubMenuWindow/EditorLoadButton"},
        {GuiSheet::menuMasterServerJoin, "LevelWindowFrame/LevelSelect"},
        {GuiSheet::menuLoad, "LevelWindowFrame/SaveGameSelect"},
        {GuiSheet::menuConfigureSeats, "ListPlayers/GameChatEditBox"},
        {GuiSheet::windowConsole, "ConsoleHistoryWindow"},
        {GuiSheet::advertisment, "AdvertismentLink"},
    };

    for (const NamedWindow& named : windows)
    {
        CEGUI::Window* sheet = mGui->getGuiSheet(named.sheet);
        // Stops the test here, because the next line goes through the pointer.
        ASSERT_NE(sheet, nullptr) << "sheet " << static_cast<int>(named.sheet);
        // getChild throws when a part of the path is unknown. As an expectation it lets the loop
        // go on, so one run lists every missing window.
        EXPECT_NO_THROW(sheet->getChild(named.path))
            << Gui::layoutFileName(named.sheet) << " has no window " << named.path;
    }

    // The root names tell that a value leads to its own layout and not merely to some sheet. The
    // value 10 has no sheet and must give null instead of an exception or a neighbour's window.
    EXPECT_EQ(mGui->getGuiSheet(GuiSheet::dummyWindow)->getName(), "DummyWindow");
    EXPECT_EQ(mGui->getGuiSheet(GuiSheet::modeEditor)->getName(), "EDITORGUI");
    EXPECT_EQ(mGui->getGuiSheet(GuiSheet(10)), nullptr);
}

TEST_F(GuiTest, VersionShowsOnTheMenusOnly)
{
    for (GuiSheet sheet : {GuiSheet::menuMain, GuiSheet::menuSkirmish, GuiSheet::menuMultiplayerServer,
                           GuiSheet::menuMultiplayerClient, GuiSheet::menuEditorNew, GuiSheet::menuEditorLoad,
                           GuiSheet::menuReplay, GuiSheet::menuLoad, GuiSheet::menuMasterServerJoin})
    {
        // getChild finds VersionText only directly below the sheet's root; if it stood deeper in
        // the layout, this would throw.
        EXPECT_EQ(mGui->getGuiSheet(sheet)->getChild("VersionText")->getText(), BDApplication::version)
            << Gui::layoutFileName(sheet);
    }
    for (GuiSheet sheet : {GuiSheet::menuConfigureSeats, GuiSheet::modeGame, GuiSheet::modeEditor,
                           GuiSheet::windowConsole, GuiSheet::advertisment})
    {
        // The recursive search returns null where getChild would throw. A sheet thus passes in two
        // ways: it has no such window at any depth, or it has one whose text is empty.
        CEGUI::Window* version = mGui->getGuiSheet(sheet)->getChildRecursive("VersionText");
        EXPECT_TRUE(version == nullptr || version->getText().empty()) << Gui::layoutFileName(sheet);
    }
}

TEST_F(GuiTest, OneSheetShowsAtATimeAndKeepsItsState)
{
    // Start-up leaves the root to the first mode.
    EXPECT_EQ(context().getRootWindow(), nullptr);

    mGui->loadGuiSheet(GuiSheet::menuSkirmish);
    EXPECT_EQ(context().getRootWindow(), mGui->getGuiSheet(GuiSheet::menuSkirmish));
    // This text serves as a mark on the window, looked for again after two other sheet changes.
    mGui->getGuiSheet(GuiSheet::menuSkirmish)->getChild(Gui::skirmishLoadingText)->setText("Loading...");

    mGui->loadGuiSheet(GuiSheet::menuMain);
    EXPECT_EQ(context().getRootWindow(), mGui->getGuiSheet(GuiSheet::menuMain));

    // A value without a sheet shows an empty root.
    mGui->loadGuiSheet(GuiSheet(10));
    EXPECT_EQ(context().getRootWindow(), nullptr);
    EXPECT_EQ(mGui->getGuiSheet(GuiSheet(10)), nullptr);

    // Had the switch rebuilt the sheet from its layout, the mark set above would be gone.
    mGui->loadGuiSheet(GuiSheet::menuSkirmish);
    EXPECT_EQ(mGui->getGuiSheet(GuiSheet::menuSkirmish)->getChild(Gui::skirmishLoadingText)->getText(),
              "Loading...");
}

// convertButton is called without an object, so neither a window nor CEGUI's system has to be
// started.
TEST(GuiButtons, OisButtonsMapToGuiButtons)
{
    // The first five OIS numbers have a CEGUI button each. Higher ones, tried with 5 and 7, have
    // none and become NoButton.
    const std::vector<std::pair<int, CEGUI::MouseButton>> cases = {{0, CEGUI::LeftButton},
        {1, CEGUI::RightButton}, {2, CEGUI::MiddleButton}, {3, CEGUI::X1Button}, {4, CEGUI::X2Button},
        {5, CEGUI::NoButton}, {7, CEGUI::NoButton}};
    for (const auto& c : cases)
        EXPECT_EQ(Gui::convertButton(static_cast<OIS::MouseButtonID>(c.first)), c.second) << "button " << c.first;
    // CEGUI counts X2Button as 4, MouseButtonCount as 5 and NoButton as 6. A plain cast of
    // MB_Button5 would give 5, the count, which is no button at all.
    EXPECT_EQ(static_cast<int>(Gui::convertButton(OIS::MB_Button5)), 6);
}

TEST_F(GuiTest, FrameListenerKeepsTheGuiAtTheWindowSize)
{
    BDFrameListener frameListener("mainmenuscene.cfg", mStack.window(), mGui.get());
    CEGUI::System& system = CEGUI::System::getSingleton();
    // Starts from a wrong size on purpose: without it the sizes could agree already and the check
    // would pass even if windowResized did nothing.
    system.notifyDisplaySizeChanged(CEGUI::Sizef(320, 200));
    frameListener.windowResized(mStack.window());
    EXPECT_EQ(system.getRenderer()->getDisplaySize(), CEGUI::Sizef(ClientStack::Width, ClientStack::Height));
}

// Any push button of any sheet plays the interface click once; other windows do not.
TEST(GuiClick, EveryPushButtonPlaysTheClickOnce)
{
    // The order of these locals matters: the Gui comes last and is destroyed first, while the
    // sound manager it points to and the stack's window still exist.
    ClientStack stack;
    TestSupport::TempDir sounds;
    const std::string clickFolder = sounds.path() + "Relative/Default/Interface/Click/";
    boost::filesystem::create_directories(clickFolder);
    // 2205 samples on one channel at 44100 a second make a click of 0.05 seconds. Its content is
    // silent, since the test counts queued sounds and hears none.
    const std::vector<sf::Int16> silence(2205, 0);
    sf::SoundBuffer buffer;
    ASSERT_TRUE(buffer.loadFromSamples(silence.data(), silence.size(), 1, 44100));
    ASSERT_TRUE(buffer.saveToFile(clickFolder + "click.ogg"));
    SoundEffectsManager soundEffects(sounds.path(), {"Default"});

    Gui gui(&soundEffects, stack.tempPath() + "CEGUI.log", stack.window());
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();

    struct Click
    {
        GuiSheet sheet;
        std::string path;
        // The length of the sound queue once this click is done. It is a running total, as the
        // queue is not emptied in between: three buttons bring it to 3, and the text leaves it
        // there.
        size_t queuedAfter;
    };
    const Click clicks[] = {
        {GuiSheet::menuMain, "QuitButton", 1},
        {GuiSheet::menuSkirmish, Gui::skirmishBackButton, 2},
        {GuiSheet::modeGame, Gui::fighterButton, 3},
        {GuiSheet::menuSkirmish, "LevelWindowFrame/Title", 3}, // a text, not a button
    };
    for (const Click& click : clicks)
    {
        // The sheet has to be the root first, because injected input goes to the windows below the
        // root.
        gui.loadGuiSheet(click.sheet);
        const CEGUI::Rectf area = gui.getGuiSheet(click.sheet)->getChild(click.path)->getUnclippedOuterRect().get();
        // The pointer moves before the press, as CEGUI hands a button event to the window under
        // the pointer. The middle is the left edge plus half the width, and likewise downwards.
        context.injectMousePosition(area.left() + area.getWidth() / 2, area.top() + area.getHeight() / 2);
        context.injectMouseButtonDown(CEGUI::LeftButton);
        context.injectMouseButtonUp(CEGUI::LeftButton);
        // Used for the failure message only: it names the window that lay under the pointer if
        // another one covered the target.
        const CEGUI::Window* hit = context.getWindowContainingMouse();
        EXPECT_EQ(soundEffects.getRelativeQueue().size(), click.queuedAfter)
            << click.path << " (pointer over " << (hit != nullptr ? hit->getNamePath() : CEGUI::String("nothing")) << ")";
    }
}

// The GUI is drawn by the frame listener from the render queue: a frame of the skirmish menu
// shows our skin's colours where its windows stand, and the debug text box its green text.
TEST_F(GuiTest, ScreenshotOfASheetShowsTheSkin)
{
    TextRenderer textRenderer;
    // The box starts at pixel (840, 30), the corner from which the green pixels are counted at the
    // end.
    textRenderer.addTextBox("DebugMessages", BDApplication::welcomeText, 840, 30, 50, 70, Ogre::ColourValue::Green);
    {
        // The inner block ends the listener's life before the picture is read. It is unregistered
        // first, so the root keeps no pointer to a destroyed object.
        BDFrameListener frameListener("mainmenuscene.cfg", mStack.window(), mGui.get());
        frameListener.setShowDebugInfo(true);
        mStack.root().addFrameListener(&frameListener);
        // The first frame brings up the main menu, whose sheet the skirmish menu replaces.
        ASSERT_TRUE(mStack.root().renderOneFrame());
        mGui->loadGuiSheet(GuiSheet::menuSkirmish);
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(mStack.root().renderOneFrame());
        mStack.root().removeFrameListener(&frameListener);
    }

    const Ogre::Image image = mStack.screenshot("gui_menu_skirmish");
    // The probes are fixed pixel positions, so they mean something only in a picture of exactly
    // the window's size.
    ASSERT_EQ(image.getWidth(), ClientStack::Width);
    ASSERT_EQ(image.getHeight(), ClientStack::Height);

    // A pixel and the colour expected there. With the panel's left edge at x 320, the rim is
    // probed on the edge itself and the fill 15 pixels further in. The button face is taken 8
    // pixels right of and 6 below the button's corner, clear of its border and caption.
    struct Probe
    {
        const char* what;
        size_t x;
        size_t y;
        Ogre::ColourValue colour;
    };
    // The level panel spans x 320..960 and y 86..619; its back button x 358..550, y 550..598.
    const Probe probes[] = {
        {"background", 100, 300, ClientStack::Background},
        {"panel fill", 335, 400, colourFromArgb(0xFF3B2A1E)},
        {"panel rim", 320, 400, colourFromArgb(0xFFB08D3C)},
        {"button face", 366, 556, colourFromArgb(0xFF5A3A22)},
    };
    for (const Probe& probe : probes)
    {
        const Ogre::ColourValue seen = image.getColourAt(probe.x, probe.y, 0);
        // The limit is two and a half of the 255 steps of a colour channel: room for rounding, not
        // for another colour.
        EXPECT_LE(colourDistance(seen, probe.colour), 2.5f / 255)
            << probe.what << " at (" << probe.x << ", " << probe.y << "): " << describeColour(seen) << " instead of "
            << describeColour(probe.colour);
    }

    // The frame statistics in green, in the overlay font.
    int greenPixels = 0;
    for (size_t y = 30; y < 110; ++y)
    {
        for (size_t x = 840; x < 1000; ++x)
        {
            const Ogre::ColourValue c = image.getColourAt(x, y, 0);
            // Green has to stand out clearly, so the faint edge pixels of a glyph do not count.
            // More than 50 of the 160 by 80 pixels searched must pass.
            if (c.g > 0.5f && c.r < 0.3f && c.b < 0.3f)
                ++greenPixels;
        }
    }
    EXPECT_GT(greenPixels, 50);
}
} // namespace

namespace
{
// The fonts that the text markup names and every icon of the game's image set load through
// the GUI, and draw: each icon shows its white shape, the text its light glyphs.
TEST_F(GuiTest, MarkupFontsAndIconsLoadAndDraw)
{
    CEGUI::FontManager& fonts = CEGUI::FontManager::getSingleton();
    for (const char* name : {"MedievalSharp-10", "MedievalSharp-12"})
    {
        // Ends the test for an unknown name, since get would throw on it.
        ASSERT_TRUE(fonts.isDefined(name)) << name;
        const CEGUI::Font& font = fonts.get(name);
        EXPECT_GT(font.getFontHeight(), 8.0f) << name;
        EXPECT_NE(font.getGlyphData('M'), nullptr) << name;
    }
    // Tells the two sizes apart: one font loaded under both names would pass the checks above.
    EXPECT_GT(fonts.get("MedievalSharp-12").getFontHeight(), fonts.get("MedievalSharp-10").getFontHeight());

    const std::vector<std::string> icons = {"HelpIcon", "SeatIcon", "CreaturesIcon", "SkillIcon", "ObjectivesIcon",
                                            "CheckIcon", "AbortIcon", "CogIcon", "HourglassIcon"};
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    // This tree is built by hand and belongs to no sheet, so the test has to destroy it itself.
    CEGUI::Window* root = windows.createWindow("DefaultWindow", "IconsRoot");
    for (size_t i = 0; i < icons.size(); ++i)
    {
        const std::string image = "BarrowdeepIcons/" + icons[i];
        ASSERT_TRUE(CEGUI::ImageManager::getSingleton().isDefined(image)) << image;
        EXPECT_EQ(CEGUI::ImageManager::getSingleton().get(image).getRenderedSize(), CEGUI::Sizef(32, 32)) << image;
        CEGUI::Window* w = windows.createWindow("BD/StaticImage", icons[i]);
        // Each UDim is a share of the parent plus pixels; the share is 0, so positions are plain
        // pixels. Icon i starts at x 40 + 48 * i, the third at 136, which leaves 16 pixels between
        // icons. The counting below uses the same formula, so change both together.
        w->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 40.0f + 48.0f * static_cast<float>(i)), CEGUI::UDim(0, 40)));
        w->setSize(CEGUI::USize(CEGUI::UDim(0, 32), CEGUI::UDim(0, 32)));
        // Without frame and background, the light pixels counted later can come only from the
        // icon.
        w->setProperty("FrameEnabled", "False");
        w->setProperty("BackgroundEnabled", "False");
        w->setProperty("Image", image);
        root->addChild(w);
    }
    CEGUI::Window* text = windows.createWindow("BD/StaticText", "MarkupText");
    text->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 40), CEGUI::UDim(0, 120)));
    text->setSize(CEGUI::USize(CEGUI::UDim(0, 400), CEGUI::UDim(0, 80)));
    text->setProperty("FrameEnabled", "False");
    text->setProperty("BackgroundEnabled", "False");
    // The colour tag holds until another one comes, so the second line is white too. The image
    // size tag shrinks the 32 pixel icon to 16 to fit the line.
    text->setText("[font='MedievalSharp-12'][colour='FFFFFFFF']Characteristics\n"
                  "[font='MedievalSharp-10'][image-size='w:16 h:16'][image='BarrowdeepIcons/HelpIcon'] Level: 3");
    root->addChild(text);
    context().setRootWindow(root);
    {
        // Without the Gui, the screens show no sheet of their own over these windows.
        BDFrameListener frameListener("mainmenuscene.cfg", mStack.window(), nullptr);
        mStack.root().addFrameListener(&frameListener);
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(mStack.root().renderOneFrame());
        mStack.root().removeFrameListener(&frameListener);
    }
    const Ogre::Image image = mStack.screenshot("gui_fonts_and_icons");
    // The tree leaves the context before it is destroyed. Destroying the root also destroys the
    // icons and the text attached to it.
    context().setRootWindow(nullptr);
    windows.destroyWindow(root);

    // Counts the pixels of a rectangle that are nearly white: all three channels above 0.8, or 204
    // of 255. The right and lower bounds are excluded, so neighbouring rectangles share no pixel.
    auto lightPixels = [&image](size_t x0, size_t y0, size_t w, size_t h) {
        int n = 0;
        for (size_t y = y0; y < y0 + h; ++y)
            for (size_t x = x0; x < x0 + w; ++x)
            {
                const Ogre::ColourValue c = image.getColourAt(x, y, 0);
                n += (c.r > 0.8f && c.g > 0.8f && c.b > 0.8f) ? 1 : 0;
            }
        return n;
    };
    // More than 60 of an icon's 1024 pixels must be light, which an empty or unloaded image cannot
    // reach.
    for (size_t i = 0; i < icons.size(); ++i)
        EXPECT_GT(lightPixels(40 + 48 * i, 40, 32, 32), 60) << icons[i];
    EXPECT_GT(lightPixels(40, 120, 300, 40), 100) << "the markup text";
    // Nothing else is drawn white: around the pointer at the window's centre only the small
    // arrow shows (the stand-in keeper hand that follows it draws nothing).
    EXPECT_LT(lightPixels(600, 240, 180, 160), 300) << "something white at the pointer";
}
} // namespace

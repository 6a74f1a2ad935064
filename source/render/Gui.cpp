/*
 * Starts CEGUI on top of Ogre, loads the window sheets and switches between them, and converts
 * text between the game's UTF-8 strings and CEGUI's. The constructor sets up the library in a
 * fixed order and fills mSheets, from which getGuiSheet() and loadGuiSheet() serve the rest of the
 * program; the windows belong to CEGUI and go with it in the destructor. Text panes are bounded:
 * newestLinesStart() decides which lines stay, appendToTextPane() applies that while keeping the
 * reader's place, and PaneLines holds text back under the same limits until it is taken.
 */
#include "render/Gui.h"

#include "BDApplication.h"
#include "sound/SoundEffectsManager.h"
#include "utils/GuiMarkup.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/NameConstants.h"

#include <CEGUI/CEGUI.h>
#include <CEGUI/RendererModules/Ogre/ImageCodec.h>
#include <CEGUI/RendererModules/Ogre/Renderer.h>
#include <CEGUI/RendererModules/Ogre/ResourceProvider.h>

#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>

#include <algorithm>

// Game and editor screens
const std::string Gui::fighterButton = "MainTabControl/Creatures/FighterButton";
// These names are child paths with "/" between the levels, counted from the root of a sheet. That
// is why different menus can share a path such as "LevelWindowFrame/BackButton" and still mean
// different windows.
const std::string Gui::workerButton = "MainTabControl/Creatures/WorkerButton";
const std::string Gui::destroyRoomButton = "MainTabControl/Rooms/DestroyRoomButton";
const std::string Gui::destroyTrapButton = "MainTabControl/Traps/DestroyTrapButton";
const std::string Gui::miniMap = "MiniMap";

// Game screen
const std::string Gui::gameMainTabControl = "MainTabControl";
const std::string Gui::gameCreaturesDisplay = "HorizontalPipe/CreaturesDisplay";
const std::string Gui::gameGoldDisplay = "HorizontalPipe/GoldDisplay";
const std::string Gui::gameManaDisplay = "HorizontalPipe/ManaDisplay";
const std::string Gui::gameTerritoryDisplay = "HorizontalPipe/TerritoryDisplay";
const std::string Gui::gameObjectivesText = "ObjectivesWindow/ObjectivesText";
const std::string Gui::gameConfirmExit = "ConfirmExit";
const std::string Gui::gameConfirmExitYes = "ConfirmExit/YesOption";
const std::string Gui::gameConfirmExitNo = "ConfirmExit/NoOption";

// Editor screen
const std::string Gui::editorMainTabControl = "MainTabControl";
const std::string Gui::editorPortalButton = "MainTabControl/Rooms/PortalButton";
const std::string Gui::editorTempleButton = "MainTabControl/Rooms/TempleButton";
const std::string Gui::editorClaimedButton = "MainTabControl/Tiles/ClaimedButton";
const std::string Gui::editorDirtButton = "MainTabControl/Tiles/DirtButton";
const std::string Gui::editorGemButton = "MainTabControl/Tiles/GemButton";
const std::string Gui::editorGoldButton = "MainTabControl/Tiles/GoldButton";
const std::string Gui::editorLavaButton = "MainTabControl/Tiles/LavaButton";
const std::string Gui::editorRockButton = "MainTabControl/Tiles/RockButton";
const std::string Gui::editorWaterButton = "MainTabControl/Tiles/WaterButton";
const std::string Gui::editorMapLightButton = "MainTabControl/Lights/MapLightButton";
const std::string Gui::editorCreatureSpawnDisplay = "HorizontalPipe/CreatureSpawnDisplay";
const std::string Gui::editorPositionDisplay = "HorizontalPipe/PositionDisplay";
const std::string Gui::editorFullnessDisplay = "HorizontalPipe/FullnessDisplay";
const std::string Gui::editorSeatIdDisplay = "HorizontalPipe/SeatIdDisplay";

// Editor level menus
const std::string Gui::editorMenuBackButton = "LevelWindowFrame/BackButton";
const std::string Gui::editorMenuLaunchButton = "LevelWindowFrame/LaunchEditorButton";
const std::string Gui::editorMenuLevelSelect = "LevelWindowFrame/LevelSelect";
const std::string Gui::editorMenuLevelTypeSelect = "LevelWindowFrame/LevelTypeSelect";
const std::string Gui::editorMenuLoadingText = "LoadingText";

// Multiplayer menus
const std::string Gui::multiplayerBackButton = "LevelWindowFrame/BackButton";
const std::string Gui::multiplayerClientButton = "LevelWindowFrame/ClientButton";
const std::string Gui::multiplayerServerButton = "LevelWindowFrame/ServerButton";
const std::string Gui::multiplayerIpEdit = "LevelWindowFrame/IpEdit";
const std::string Gui::multiplayerNickEdit = "LevelWindowFrame/NickEdit";
const std::string Gui::multiplayerLevelSelect = "LevelWindowFrame/LevelSelect";
const std::string Gui::multiplayerLoadingText = "LoadingText";

// Replay menu
const std::string Gui::replayBackButton = "LevelWindowFrame/BackButton";
const std::string Gui::replayDeleteButton = "LevelWindowFrame/DeleteReplayButton";
const std::string Gui::replayLaunchButton = "LevelWindowFrame/LaunchReplayButton";
const std::string Gui::replaySelect = "LevelWindowFrame/ReplaySelect";
const std::string Gui::replayLoadingText = "LoadingText";

// Skirmish menu
const std::string Gui::skirmishBackButton = "LevelWindowFrame/BackButton";
const std::string Gui::skirmishLaunchButton = "LevelWindowFrame/LaunchGameButton";
const std::string Gui::skirmishLevelSelect = "LevelWindowFrame/LevelSelect";
const std::string Gui::skirmishLevelTypeSelect = "LevelWindowFrame/LevelTypeSelect";
const std::string Gui::skirmishLoadingText = "LoadingText";

namespace
{
//! Our skin builds on the base skin shipped with CEGUI: its imagesets, fonts and looks are
//! found beside our own GUI files.
const char* const GuiResourceGroup = "GUI";

// Has to run before the scheme is loaded, because CEGUI finds its files through Ogre's resource
// groups here. A location that is already registered is skipped, so a second Gui in the same
// process does not add it twice.
void addBaseSkinLocations()
{
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string base = BD_CEGUI_DATADIR;
    for (const char* dir : {"/imagesets", "/fonts", "/looknfeel"})
    {
        const std::string path = base + dir;
        if (!groups.resourceLocationExists(path, GuiResourceGroup))
            groups.addResourceLocation(path, "FileSystem", GuiResourceGroup);
    }
}

// Sheets in the order they are loaded.
const GuiSheet LayoutSheets[] = {GuiSheet::modeGame, GuiSheet::advertisment, GuiSheet::menuMain,
    GuiSheet::menuSkirmish, GuiSheet::menuMultiplayerClient, GuiSheet::menuMultiplayerServer,
    GuiSheet::menuMasterServerJoin, GuiSheet::modeEditor, GuiSheet::menuEditorNew, GuiSheet::menuEditorLoad,
    GuiSheet::menuConfigureSeats, GuiSheet::menuReplay, GuiSheet::menuLoad, GuiSheet::windowConsole};

// Sheets whose "VersionText" shows the program's version, in this order.
const GuiSheet VersionSheets[] = {GuiSheet::menuMain, GuiSheet::menuSkirmish, GuiSheet::menuMultiplayerServer,
    GuiSheet::menuMultiplayerClient, GuiSheet::menuEditorNew, GuiSheet::menuEditorLoad, GuiSheet::menuReplay,
    GuiSheet::menuLoad, GuiSheet::menuMasterServerJoin};
}

// The switch has no default, so a compiler can warn when a new sheet lacks a case. dummyWindow has
// no file, as the constructor creates that window itself, and gives an empty string like any value
// without a case.
std::string Gui::layoutFileName(GuiSheet sheet)
{
    switch (sheet)
    {
    case GuiSheet::advertisment:
        return "Advertisment.layout";
    case GuiSheet::menuMain:
        return "MenuMain.layout";
    case GuiSheet::menuSkirmish:
        return "MenuSkirmish.layout";
    case GuiSheet::menuMultiplayerClient:
        return "MenuMultiplayerClient.layout";
    case GuiSheet::menuMultiplayerServer:
        return "MenuMultiplayerServer.layout";
    case GuiSheet::menuMasterServerJoin:
        return "MenuMasterServerJoin.layout";
    case GuiSheet::menuEditorNew:
        return "MenuEditorNew.layout";
    case GuiSheet::menuEditorLoad:
        return "MenuEditorLoad.layout";
    case GuiSheet::modeEditor:
        return "ModeEditor.layout";
    case GuiSheet::modeGame:
        return "ModeGame.layout";
    case GuiSheet::menuReplay:
        return "MenuReplay.layout";
    case GuiSheet::menuLoad:
        return "MenuLoad.layout";
    case GuiSheet::menuConfigureSeats:
        return "MenuConfigureSeats.layout";
    case GuiSheet::windowConsole:
        return "WindowConsole.layout";
    case GuiSheet::dummyWindow:
        break;
    }
    return std::string();
}

Gui::Gui(SoundEffectsManager* soundEffectsManager, const std::string& ceguiLogFile, Ogre::RenderWindow* renderWindow) :
    mSoundEffectsManager(soundEffectsManager)
{
    BD_LOG_INF("*** Initializing CEGUI ***");

    // The renderer, resource provider and image codec must exist before System::create(), which
    // takes all three.
    CEGUI::OgreRenderer& renderer = CEGUI::OgreRenderer::create(*renderWindow);
    BD_LOG_INF("OgreRenderer created");

    CEGUI::OgreResourceProvider& resourceProvider = CEGUI::OgreRenderer::createOgreResourceProvider();
    BD_LOG_INF("OgreResourceProvider created");

    CEGUI::OgreImageCodec& imageCodec = CEGUI::OgreRenderer::createOgreImageCodec();
    BD_LOG_INF("OgreImageCodec created");

    // The two null arguments leave the XML parser to CEGUI's default and set no script module.
    CEGUI::System::create(renderer, &resourceProvider, nullptr, &imageCodec, nullptr, "", ceguiLogFile);
    BD_LOG_INF("CEGUI::System created");

    addBaseSkinLocations();
    // Comes before the cursor image and the layouts, since CEGUI looks up images and window types
    // by name among those already loaded.
    CEGUI::SchemeManager::getSingleton().createFromFile("BDSkin.scheme", "");
    BD_LOG_INF("CEGUI::SchemeManager created");

    // The frame listener draws the GUI from the render queue, not the renderer's own hook.
    renderer.setFrameControlExecutionEnabled(false);

    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    context.getMouseCursor().setDefaultImage("BarrowdeepSkin/MouseArrow");
    context.getMouseCursor().show();
    context.setDefaultTooltipType("BD/Tooltip");

    CEGUI::WindowManager& windowManager = CEGUI::WindowManager::getSingleton();
    // An empty window made in code, so there is a sheet to show that has no content.
    mSheets[GuiSheet::dummyWindow] = windowManager.createWindow("DefaultWindow", "DummyWindow");
    for (GuiSheet sheet : LayoutSheets)
        mSheets[sheet] = windowManager.loadLayoutFromFile(layoutFileName(sheet), "");

    // getChild() throws when the child is missing, so the layout of each sheet in this list must
    // contain a "VersionText" window. The sheets must also be loaded by now: operator[] would give
    // a null pointer for one that is not.
    for (GuiSheet sheet : VersionSheets)
        mSheets[sheet]->getChild("VersionText")->setText(BDApplication::version);

    // Every push button of every sheet plays the click, besides its own handlers.
    CEGUI::GlobalEventSet::getSingleton().subscribeEvent(
        CEGUI::PushButton::EventNamespace + "/" + CEGUI::PushButton::EventClicked,
        CEGUI::Event::Subscriber(&Gui::playButtonClickSound, this));
}

// Destroying the system also destroys the windows that mSheets points to, so the map is cleared
// right after it. The renderer's switch has to be set back before that, while the renderer still
// exists.
Gui::~Gui()
{
    // The library keeps its frame hook's switch across renderers: leave it as we found it.
    if (CEGUI::System* system = CEGUI::System::getSingletonPtr())
        static_cast<CEGUI::OgreRenderer*>(system->getRenderer())->setFrameControlExecutionEnabled(true);
    CEGUI::OgreRenderer::destroySystem();
    mSheets.clear();
}

// Looks the sheet up without adding an entry. Callers must expect null, both for an unknown sheet
// and for an empty entry left by loadGuiSheet().
CEGUI::Window* Gui::getGuiSheet(GuiSheet sheet)
{
    auto it = mSheets.find(sheet);
    return it == mSheets.end() ? nullptr : it->second;
}

void Gui::loadGuiSheet(GuiSheet sheet)
{
    // operator[] leaves an empty entry for a value without a sheet: nothing is shown then.
    CEGUI::GUIContext& context = CEGUI::System::getSingleton().getDefaultGUIContext();
    // Only the root changes: the sheet shown before stays loaded and keeps the state of its
    // widgets for the next time.
    context.setRootWindow(mSheets[sheet]);
    context.markAsDirty();
}

// The two extra buttons OIS numbers 3 and 4 become CEGUI's X1 and X2; buttons beyond those become
// NoButton.
CEGUI::MouseButton Gui::convertButton(OIS::MouseButtonID buttonId)
{
    switch (buttonId)
    {
    case OIS::MB_Left:
        return CEGUI::LeftButton;
    case OIS::MB_Right:
        return CEGUI::RightButton;
    case OIS::MB_Middle:
        return CEGUI::MiddleButton;
    case OIS::MB_Button3:
        return CEGUI::X1Button;
    case OIS::MB_Button4:
        return CEGUI::X2Button;
    default:
        return CEGUI::NoButton;
    }
}

// The cast to utf8 makes CEGUI decode the bytes; from plain chars it would take each byte as a
// character of its own. The length counts bytes, so "é" passes 2 and yields one character. Invalid
// sequences are dealt with first, since the decoder expects well-formed input.
CEGUI::String Gui::toGuiString(const std::string& utf8)
{
    const std::string clean = Helper::sanitizeUtf8(utf8);
    return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(clean.c_str()), clean.size());
}

// For text whose markup should take effect. The filter is given a test of which fonts are defined
// at the moment of the call, so fonts loaded later count only for later calls.
CEGUI::String Gui::toGuiMarkup(const std::string& text)
{
    const CEGUI::FontManager& fonts = CEGUI::FontManager::getSingleton();
    return toGuiString(GuiMarkup::filter(text, [&fonts](const std::string& font) { return fonts.isDefined(font); }));
}

// For text that goes into a window with markup parsing on but should be read literally; the
// escaping is done before the conversion.
CEGUI::String Gui::toGuiText(const std::string& text)
{
    return toGuiString(Helper::escapeGuiMarkup(text));
}

void Gui::showTextAsItStands(CEGUI::Window& window)
{
    // The title bar and a combo box's edit field are child windows with a parsing switch of their
    // own, so turning it off on the parent is not enough. isChild() is asked first because
    // getChild() throws for a part the window does not have.
    window.setTextParsingEnabled(false);
    for (const CEGUI::String& part : {CEGUI::FrameWindow::TitlebarName, CEGUI::Combobox::EditboxName})
        if (window.isChild(part))
            window.getChild(part)->setTextParsingEnabled(false);
}

// Returns null when the window has no such child or the child is not a scroll bar. Otherwise the
// bar's sizes match the current text, which appendToTextPane() depends on.
CEGUI::Scrollbar* Gui::textScrollbar(CEGUI::Window& text)
{
    static const CEGUI::String ScrollbarName = "__auto_vscrollbar__";
    static const CEGUI::String ExtentProperty = "VertExtent";
    if (!text.isChild(ScrollbarName))
        return nullptr;
    // A static text lays out its text when it is next drawn, and its scroll bar keeps the old
    // sizes until then; asking for the text's extent lays it out now.
    if (text.isPropertyPresent(ExtentProperty))
        text.getProperty(ExtentProperty);
    return dynamic_cast<CEGUI::Scrollbar*>(text.getChild(ScrollbarName));
}

namespace
{
//! Lines in a text: each "\n" ends one, and a last one without it counts too.
template<typename Text>
std::size_t countLines(const Text& text)
{
    std::size_t lines = 0;
    for (auto c : text)
        lines += c == '\n' ? 1 : 0;
    // "a\nb" counts 1 + 1 = 2 lines, "a\n" counts 1 and an empty text 0.
    return lines + (!text.empty() && text[text.size() - 1] != '\n' ? 1 : 0);
}

//! Where the newest lines of the text begin that stay within the pane's bounds (the newest
//! line is kept whatever its length). Walks back from the end over the lines kept only.
template<typename Text>
std::size_t newestLinesStart(const Text& text)
{
    std::size_t start = text.size();
    std::size_t lines = 0;
    // For "a\nbb\n", start goes from 5 to 2 and then to 0, one line a turn, until a limit or the
    // beginning is reached.
    while (start > 0 && lines < Gui::TEXT_PANE_MAX_LINES)
    {
        // The line that ends just before start (with its "\n", when it has one) begins after
        // the "\n" before that.
        std::size_t lineStart = 0;
        if (start >= 2)
        {
            // Searching from start - 2 steps over the line's own "\n" at start - 1; from there the
            // search would find that one and the line would seem empty.
            const std::size_t before = text.rfind('\n', start - 2);
            lineStart = before == Text::npos ? 0 : before + 1;
        }
        // Measures from this line to the end of the text, line ends included. The test on lines
        // lets the newest line through at any length.
        if (lines > 0 && text.size() - lineStart > Gui::TEXT_PANE_MAX_CHARACTERS)
            break;
        start = lineStart;
        ++lines;
    }
    return start;
}
}

// Counts the limit in bytes, where appendToTextPane() counts CEGUI characters, so text beyond
// ASCII reaches it sooner here. A result of 0 means that nothing has to go.
std::size_t Gui::newestPaneLinesStart(const std::string& text)
{
    return newestLinesStart(text);
}

// Adds text at the end of the pane, drops the oldest lines over the limits and sets the scroll
// position again. A pane that is hidden, has no scroll bar or stands at its end follows the new
// text; otherwise the reader stays at the same lines.
void Gui::appendToTextPane(CEGUI::Window& pane, const CEGUI::String& text)
{
    // Position and sizes are read before the text changes, as they must describe what the reader
    // sees now. With a document of 500 and a page of 100 the end is at 400, and from 399 on the
    // pane follows.
    CEGUI::Scrollbar* scrollbar = textScrollbar(pane);
    // Within a pixel of the end counts as the end.
    const bool follows = scrollbar == nullptr || !pane.isEffectiveVisible()
        || scrollbar->getScrollPosition() >= scrollbar->getDocumentSize() - scrollbar->getPageSize() - 1.0f;
    const float position = scrollbar != nullptr ? scrollbar->getScrollPosition() : 0.0f;

    CEGUI::String all = pane.getText();
    all += text;
    const std::size_t start = newestLinesStart(all);
    // A reader's lines move up by the height of the lines that go: the text is measured with
    // them first.
    float fullHeight = 0.0f;
    // This extra layout pass is made only when a reader has scrolled up and lines are about to go;
    // the other cases do not need the height.
    if (!follows && start > 0)
    {
        pane.setText(all);
        if (CEGUI::Scrollbar* full = textScrollbar(pane))
            fullHeight = full->getDocumentSize();
    }
    if (start > 0)
        all.erase(0, start);
    pane.setText(all);

    // Asked for again so that the new text is laid out before its document size is used.
    scrollbar = textScrollbar(pane);
    if (scrollbar == nullptr)
        return;
    // The scroll bar limits the position to its last page, so the full document size means the
    // end. For a reader at 150, a height that falls from 520 to 500 gives 150 - 20 = 130; at 10
    // the result would be negative and becomes 0, as the lines being read are gone. If nothing was
    // dropped, the old position still fits, since new text only comes below.
    if (follows)
        scrollbar->setScrollPosition(scrollbar->getDocumentSize());
    else if (start > 0)
        scrollbar->setScrollPosition(std::max(0.0f, position - (fullHeight - scrollbar->getDocumentSize())));
    else
        scrollbar->setScrollPosition(position);
}

// Queues a piece of text and keeps running totals, so the limits can be checked without going
// through the whole queue. Empty text is ignored.
void PaneLines::add(const std::string& text)
{
    if (text.empty())
        return;
    mParts.push_back(text);
    mLines += countLines(text);
    mBytes += text.size();
    // The oldest go once the pane would drop them anyway.
    while (mParts.size() > 1 && (mLines > Gui::TEXT_PANE_MAX_LINES || mBytes > Gui::TEXT_PANE_MAX_CHARACTERS))
    {
        // The totals are lowered before pop_front(), while the part can still be read, and by the
        // same counts that were added for it, so they cannot fall below zero. Parts go whole, and
        // the newest one stays even if it alone exceeds the limits.
        mLines -= countLines(mParts.front());
        mBytes -= mParts.front().size();
        mParts.pop_front();
    }
}

// Joins the parts in the order they were added and leaves the queue empty. mBytes is the exact
// total length, so the reserve covers all the appends.
std::string PaneLines::take()
{
    std::string text;
    text.reserve(mBytes);
    for (const std::string& part : mParts)
        text += part;
    clear();
    return text;
}

void PaneLines::clear()
{
    // The totals must be reset with the parts, or add() would start dropping new text too early.
    mParts.clear();
    mLines = 0;
    mBytes = 0;
}

// CEGUI's c_str() gives UTF-8, so this is the way back from toGuiString(). The copy ends at the
// first zero character.
std::string Gui::fromGuiString(const CEGUI::String& text)
{
    return std::string(text.c_str());
}

bool Gui::playButtonClickSound(const CEGUI::EventArgs&)
{
    // Without a sound manager the click is silent, yet it is still reported to CEGUI as handled.
    if (mSoundEffectsManager != nullptr)
        mSoundEffectsManager->playRelativeSound(SoundFamily::InterfaceClick);
    return true;
}

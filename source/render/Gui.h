#ifndef BD_GUI_H
#define BD_GUI_H

#include <CEGUI/InputEvent.h>
#include <OISMouse.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

class SoundEffectsManager;

namespace CEGUI
{
class Scrollbar;
class String;
class Window;
}

namespace Ogre
{
class RenderWindow;
}

//! The screens of the GUI: one root window (sheet) each, loaded at start-up. Value 10 has
//! no sheet.
enum class GuiSheet : int32_t
{
    dummyWindow = 0,
    advertisment = 1,
    menuMain = 2,
    menuSkirmish = 3,
    menuMultiplayerClient = 4,
    menuMultiplayerServer = 5,
    menuMasterServerJoin = 6,
    menuEditorNew = 7,
    menuEditorLoad = 8,
    modeEditor = 9,
    modeGame = 11,
    menuReplay = 12,
    menuLoad = 13,
    menuConfigureSeats = 14,
    windowConsole = 15
};

//! Starts CEGUI on the game's render window with the game's skin, loads every screen's
//! layout into its sheet and shows one sheet at a time. Main thread only.
class Gui
{
public:
    //! Initialises CEGUI (its log goes to ceguiLogFile), loads "BDSkin.scheme" and every
    //! layout. The GUI library's exceptions (a missing scheme or layout) go to the caller.
    //! Without a sound effects manager the buttons click silently.
    Gui(SoundEffectsManager* soundEffectsManager, const std::string& ceguiLogFile, Ogre::RenderWindow* renderWindow);
    //! Destroys the whole CEGUI system (every window with it).
    ~Gui();

    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    //! The sheet's root window, null when the sheet has none.
    CEGUI::Window* getGuiSheet(GuiSheet sheet);
    //! Makes the sheet the root of the default GUI context (an empty root for a value
    //! without a sheet).
    void loadGuiSheet(GuiSheet sheet);

    //! OIS ids 0 to 4 map to CEGUI's left, right, middle, X1 and X2; others to no button.
    static CEGUI::MouseButton convertButton(OIS::MouseButtonID buttonId);

    //! A UTF-8 text (from a file, a player or the network) as the GUI's text; malformed
    //! sequences become "?" first.
    static CEGUI::String toGuiString(const std::string& utf8);
    //! The GUI's text as UTF-8.
    static std::string fromGuiString(const CEGUI::String& text);
    //! Marked-up text (the server's objectives and stats, the help) as the GUI can draw it:
    //! the font tags naming a font the GUI lacks (which would stop the frame that draws
    //! them, however spaced) go, and so does any markup but colours and fonts. Escaped
    //! brackets stay as they are.
    static CEGUI::String toGuiMarkup(const std::string& text);
    //! Text from a player, a level or a server, placed in marked-up text or in a window
    //! that reads markup: shown as it stands ("[" and "\\" escaped, malformed UTF-8 as "?").
    static CEGUI::String toGuiText(const std::string& text);
    //! A window that shows only such text reads none of it as markup, nor does what draws
    //! or copies its text: a frame window's title bar, a combo box's edit box (a combo box
    //! takes the text of the item it shows, and reads it when drawn).
    static void showTextAsItStands(CEGUI::Window& window);

    //! What a text pane that takes outside lines (the chat and event panes) keeps: its newest
    //! lines, no more of them than this and no more characters (the newest line stays whole).
    //! The GUI lays out and draws a pane's whole text whenever it changes: this bound keeps
    //! that cost the same however much came.
    static constexpr std::size_t TEXT_PANE_MAX_LINES = 200;
    static constexpr std::size_t TEXT_PANE_MAX_CHARACTERS = 32768;
    //! Where the newest lines of the text begin ("\n" ends a line) that stay within
    //! TEXT_PANE_MAX_LINES and TEXT_PANE_MAX_CHARACTERS (bytes, for a UTF-8 text); 0 when all fit.
    static std::size_t newestPaneLinesStart(const std::string& text);
    //! Appends text to a multi-line text pane (the chat and event panes), drops its oldest lines
    //! beyond the bound and keeps its newest line in view: a pane at its end, or not on display,
    //! shows the new end; a pane that the player scrolled up to read older lines keeps those
    //! lines where they are while some remain.
    static void appendToTextPane(CEGUI::Window& pane, const CEGUI::String& text);
    //! The vertical scroll bar of a multi-line text, its sizes brought up to date with the
    //! text; null when the window has none.
    static CEGUI::Scrollbar* textScrollbar(CEGUI::Window& text);

    //! Shared handler of every push button: plays the interface click. Returns true.
    bool playButtonClickSound(const CEGUI::EventArgs& e);

    //! The layout file of a sheet ("" for the dummy sheet and for values without one).
    static std::string layoutFileName(GuiSheet sheet);

    // Window paths relative to their sheet's root window.

    // Game and editor screens
    static const std::string fighterButton;
    static const std::string workerButton;
    static const std::string destroyRoomButton;
    static const std::string destroyTrapButton;
    static const std::string miniMap;

    // Game screen
    static const std::string gameMainTabControl;
    static const std::string gameCreaturesDisplay;
    static const std::string gameGoldDisplay;
    static const std::string gameManaDisplay;
    static const std::string gameTerritoryDisplay;
    static const std::string gameObjectivesText;
    static const std::string gameConfirmExit;
    static const std::string gameConfirmExitYes;
    static const std::string gameConfirmExitNo;

    // Editor screen
    static const std::string editorMainTabControl;
    static const std::string editorPortalButton;
    static const std::string editorTempleButton;
    static const std::string editorClaimedButton;
    static const std::string editorDirtButton;
    static const std::string editorGemButton;
    static const std::string editorGoldButton;
    static const std::string editorLavaButton;
    static const std::string editorRockButton;
    static const std::string editorWaterButton;
    static const std::string editorMapLightButton;
    static const std::string editorCreatureSpawnDisplay;
    static const std::string editorPositionDisplay;
    static const std::string editorFullnessDisplay;
    static const std::string editorSeatIdDisplay;

    // Editor level menus
    static const std::string editorMenuBackButton;
    static const std::string editorMenuLaunchButton;
    static const std::string editorMenuLevelSelect;
    static const std::string editorMenuLevelTypeSelect;
    static const std::string editorMenuLoadingText;

    // Multiplayer menus
    static const std::string multiplayerBackButton;
    static const std::string multiplayerClientButton;
    static const std::string multiplayerServerButton;
    static const std::string multiplayerIpEdit;
    static const std::string multiplayerNickEdit;
    static const std::string multiplayerLevelSelect;
    static const std::string multiplayerLoadingText;

    // Replay menu
    static const std::string replayBackButton;
    static const std::string replayDeleteButton;
    static const std::string replayLaunchButton;
    static const std::string replaySelect;
    static const std::string replayLoadingText;

    // Skirmish menu
    static const std::string skirmishBackButton;
    static const std::string skirmishLaunchButton;
    static const std::string skirmishLevelSelect;
    static const std::string skirmishLevelTypeSelect;
    static const std::string skirmishLoadingText;

private:
    std::map<GuiSheet, CEGUI::Window*> mSheets;
    SoundEffectsManager* mSoundEffectsManager;
};

//! Lines for a text pane that came and are not shown yet: a screen keeps what arrives during a
//! frame and appends it once at the frame's end (one layout of the pane a frame, however many
//! lines came). Only the newest lines that the pane would keep are held.
class PaneLines
{
public:
    //! A formatted line (or several, each ending with "\n").
    void add(const std::string& text);
    bool empty() const { return mParts.empty(); }
    //! The lines held, oldest first; the holder is empty after.
    std::string take();
    void clear();

private:
    std::deque<std::string> mParts;
    //! The lines and bytes of mParts.
    std::size_t mLines = 0;
    std::size_t mBytes = 0;
};

#endif // BD_GUI_H

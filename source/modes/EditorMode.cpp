/*
 * Runs the level editor's screen: it wires the widgets of the editor sheet to methods, turns keys
 * and mouse events into tile selections, brushes and requests, and opens or saves levels through a
 * server the program starts itself. Changes to the level are queued as client notifications for
 * that server. A mouse move or release sets the command state in InputManager, and
 * applyActionToSelection reads it to choose between a preview and the final request. Opening a
 * level follows a fixed order: leaveLevel takes down the view, client and server, LaunchMenu
 * starts the new game, and afterRestart takes the first messages and rebuilds the view.
 * mKeyboardRouting decides whether a key reaches the editor's shortcuts, while mLevelModified and
 * mSavesPending track unsaved work and the answers still awaited.
 */
#include "modes/EditorMode.h"

#include "BDApplication.h"
#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/TileVisual.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillManager.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "modes/ActionChecks.h"
#include "modes/EditorTools.h"
#include "modes/GameEditorModeConsole.h"
#include "modes/InputManager.h"
#include "modes/LaunchMenu.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "modes/NewLevel.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "network/ClientNotification.h"
#include "network/EventMessage.h"
#include "camera/CullingManager.h"
#include "render/MiniMap.h"
#include "render/BDFrameListener.h"
#include "render/DebugDrawer.h"
#include "render/Gui.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "rooms/RoomType.h"
#include "sound/MusicPlayer.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LevelFolders.h"
#include "utils/LogManager.h"
#include "utils/ResourceManager.h"

#include <CEGUI/CEGUI.h>

#include <OgreFrameListener.h>
#include <OgreRenderWindow.h>
#include <OgreSceneNode.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>

namespace
{
// Nothing else here reads this object. It exists for its constructor, which runs while the globals
// are initialised and ties the class to its mode type.
const ModeRegistration<EditorMode, ModeType::editor> registration;

// List entries get this brush by hand wherever they are created, because a CEGUI text item without
// a selection brush shows no highlight when it is selected.
const std::string SelectionBrush = "BarrowdeepSkin/SelectionBrush";
// The menu paths are relative to the editor's sheet and are looked up at each use. A widget that
// is not found gives null, and the code using it then skips its work.
const std::string CreaturesMenu = "Menubar/Creatures/PopupMenu4";
const std::string SeatsMenu = "Menubar/Seats/PopupMenu5";
const std::string RecentlyUsedMenu = "Menubar/File/PopupMenu1/RecentlyUsed/PopupMenu2";
const std::string LevelTypeSelect = "LevelWindowFrame/LevelTypeSelect";
const std::string NewLevelStatus = "LevelWindowFrame/LevelTypeText";
const std::string SeatIcon = "HorizontalPipe/SeatIdDisplay/Icon";
// The leading slash is there because these three are appended to a dialog's name: LoadDialog +
// FilePath gives "MenuEditorLoad/LevelWindowFrame/FilePath", and SaveDialog gives the same widget
// of the other dialog. One set of list functions can so serve both.
const std::string FilePath = "/LevelWindowFrame/FilePath";
const std::string LevelSelect = "/LevelWindowFrame/LevelSelect";
const std::string OnlyLevel = "/LevelWindowFrame/OnlyLevel";

// Camera commands of the mouse wheel (CameraDirection values).
constexpr int32_t RaiseCamera = 4;
// moveCamera casts these numbers to CameraDirection, so they have to change together with that
// enum. A positive wheel step sends this one.
constexpr int32_t LowerCamera = 5;

// Short on purpose: the server's full answer is already shown as an event message when
// addEventMessage writes this into the save dialog.
const std::string SaveFailedStatus = "The level was not saved (see the event messages).";

//! Milliseconds of the server's first messages that a restart takes at once.
constexpr int32_t FirstMessagesMs = 75;

// A free function, because the constructor needs the sheet while it is still initialising its base
// class, when no member can be used yet. Without a mode manager or a Gui the result is null.
CEGUI::Window* sheetOf(ModeManager* modeManager)
{
    Gui* gui = modeManager != nullptr ? modeManager->getGui() : nullptr;
    return gui != nullptr ? gui->getGuiSheet(GuiSheet::modeEditor) : nullptr;
}

// Asks for the singleton's pointer rather than its reference, so that key and mouse handlers can
// skip the GUI when no CEGUI system exists.
CEGUI::GUIContext* guiContext()
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    return system != nullptr ? &system->getDefaultGUIContext() : nullptr;
}

// Folds "no client" and "client without a connection" into one null result, so a caller needs a
// single check before it queues something. Code that is content with a client that merely exists
// asks BDClient directly.
BDClient* connectedClient()
{
    BDClient* client = BDClient::getSingletonPtr();
    return client != nullptr && client->isConnected() ? client : nullptr;
}

//! The colour of a list entry of the file dialogs.
CEGUI::Colour entryColour(EditorTools::FolderEntryKind kind)
{
    // The components are red, green, blue and alpha: levels come out orange, other files green,
    // folders blue, and an entry of another kind red.
    switch (kind)
    {
    case EditorTools::FolderEntryKind::level:
        return CEGUI::Colour(1.0f, 0.64f, 0.0f, 1.0f);
    case EditorTools::FolderEntryKind::otherFile:
        return CEGUI::Colour(0.0f, 1.0f, 0.0f, 1.0f);
    case EditorTools::FolderEntryKind::folder:
        return CEGUI::Colour(0.0f, 0.0f, 1.0f, 1.0f);
    default:
        return CEGUI::Colour(1.0f, 0.0f, 0.0f, 1.0f);
    }
}

bool hasLevelExtension(const std::string& name)
{
    // Only the last extension counts and the case matters: "cave.level" passes, while "cave.LEVEL"
    // and "cave.level.bak" do not. The test looks at the name alone, so it also holds for a folder
    // named that way.
    return boost::filesystem::path(name).extension().string() == ".level";
}

// A widget that is missing reads as an empty field, so the forms can be collected without a check
// for each box.
std::string textOf(const CEGUI::Window* window)
{
    return window != nullptr ? Gui::fromGuiString(window->getText()) : std::string();
}
}

const std::string EditorMode::ConfirmExitWindow = "ConfirmExit";
const std::string EditorMode::ConfirmLoadWindow = "ConfirmLoad";
const std::string EditorMode::ConfirmOverwriteWindow = "ConfirmOverwrite";
const std::string EditorMode::OptionsWindow = "EditorOptionsWindow";
const std::string EditorMode::NewLevelWindow = "LevelWindowFrame";
// This name and SaveDialog serve both as the window to show or hide and as the prefix of the paths
// inside that dialog. hideDialog also compares against SaveDialog to know which dialog it closes.
const std::string EditorMode::LoadDialog = "MenuEditorLoad";
const std::string EditorMode::SaveDialog = "MenuEditorSave";

// ---------------------------------------------------------------------------------------
// Life

EditorMode::EditorMode(ModeManager* modeManager)
    : GameEditorModeBase(modeManager, ModeType::editor, sheetOf(modeManager))
    , mSelectionBox(-0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 2.0f)
    , mSelectionCurrent(Ogre::Vector2::ZERO)
    , mSelectionStart(Ogre::Vector2::ZERO)
    , mSelectionBoxShown(false)
    , mSelectionBoxFollows(false)
    , mBrushVisual(TileVisual::nullTileVisual)
    , mBrushFullness(100.0)
    , mCurrentCreatureIndex(0)
    , mCursorX(0)
    , mCursorY(0)
    , mSettingsWindow(sheetOf(modeManager))
    , mLevelModified(false)
    , mSavesPending(0)
    , mSeatsInMenu(0)
    , mMapSizeShown(mGameMap != nullptr ? mGameMap->getMapSizeX() : 0, mGameMap != nullptr ? mGameMap->getMapSizeY() : 0)
{
    // mouseReleased returns early while this flag is set. Left over from a click on an earlier
    // screen, it would keep the first release in the editor from ending a drag.
    getInputManager().mMouseDownOnCEGUIWindow = false;
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        if (CameraManager* cameraManager = frameListener->getCameraManager())
            cameraManager->rotateToDefaultView();

    using CEGUI::Editbox;
    using CEGUI::FrameWindow;
    using CEGUI::PushButton;
    using CEGUI::Window;
    // Wraps a body without arguments into a CEGUI subscriber that reports the event as handled.
    // The body is stored by value, but the editor it points to through the captured this is not,
    // so a connection must not outlive the editor.
    auto handler = [](auto body) {
        return CEGUI::Event::Subscriber([body](const CEGUI::EventArgs&) {
            body();
            return true;
        });
    };
    const std::string file = "Menubar/File/PopupMenu1/";
    const std::string edit = "Menubar/Edit/PopupMenu3/";
    const std::string load = LoadDialog + "/LevelWindowFrame/";
    const std::string save = SaveDialog + "/LevelWindowFrame/";
    subscribe(ConfirmExitWindow, FrameWindow::EventCloseClicked,
        handler([this] { setWidgetVisible(ConfirmExitWindow, false); }));
    subscribe(ConfirmExitWindow + "/NoOption", Window::EventMouseClick,
        handler([this] { setWidgetVisible(ConfirmExitWindow, false); }));
    // Yes is the answer to a question that two places ask: the confirmExit key and the quit button
    // of the options window both only show ConfirmExitWindow.
    subscribe(ConfirmExitWindow + "/YesOption", Window::EventMouseClick, handler([this] { quitEditor(); }));
    subscribe(ConfirmLoadWindow + "/NoOption", Window::EventMouseClick,
        handler([this] { setWidgetVisible(ConfirmLoadWindow, false); }));
    subscribe(ConfirmLoadWindow + "/YesOption", Window::EventMouseClick, handler([this] { confirmLoad(); }));
    subscribe(NewLevelWindow + "/LaunchNewLevel", PushButton::EventClicked, handler([this] { createNewLevel(); }));
    subscribe(file + "New", Window::EventMouseClick, handler([this] { showNewLevelWindow(); }));
    // This item leaves at once, without going through ConfirmExitWindow.
    subscribe(file + "Quit", Window::EventMouseClick, handler([this] { quitEditor(); }));
    subscribe(file + "Load", Window::EventMouseClick, handler([this] { showLoadDialog(); }));
    subscribe(file + "Save", Window::EventMouseClick, handler([this] { saveLevel(); }));
    subscribe(file + "SaveAs", Window::EventMouseClick, handler([this] { showSaveDialog(); }));
    subscribe(edit + "Copy", Window::EventMouseClick, handler([this] { copySelection(); }));
    subscribe(edit + "Paste", Window::EventMouseClick, handler([this] { pasteDraggableTileContainer(); }));
    subscribe(edit + "Delete", Window::EventMouseClick, handler([this] { deleteDraggableTileContainer(); }));
    // The protocol has no mirroring: the item takes the copy away as Delete does.
    subscribe(edit + "MirrorX", Window::EventMouseClick, handler([this] { deleteDraggableTileContainer(); }));
    subscribe(NewLevelWindow, FrameWindow::EventCloseClicked, handler([this] { hideDialog(NewLevelWindow); }));
    subscribe(load + "BackButton", Window::EventMouseClick, handler([this] { hideDialog(LoadDialog); }));
    subscribe(load + "", FrameWindow::EventCloseClicked, handler([this] { hideDialog(LoadDialog); }));
    subscribe(load + "FilePath", Editbox::EventTextAccepted, handler([this] { refreshLoadList(); }));
    subscribe(load + "LevelSelect", Window::EventMouseClick, handler([this] { onLoadListClicked(); }));
    // A double click on a folder loads nothing, since loadSelectedLevel accepts only names with
    // the level extension. The plain click handler above is what enters folders.
    subscribe(load + "LevelSelect", Window::EventMouseDoubleClick, handler([this] { loadSelectedLevel(); }));
    subscribe(save + "BackButton", Window::EventMouseClick, handler([this] { hideDialog(SaveDialog); }));
    subscribe(save + "SaveButton", Window::EventMouseClick, handler([this] { saveLevelAs(); }));
    subscribe(load + "LoadButton", Window::EventMouseClick, handler([this] { loadSelectedLevel(); }));
    subscribe(save + "", FrameWindow::EventCloseClicked, handler([this] { hideDialog(SaveDialog); }));
    subscribe(save + "FilePath", Editbox::EventTextAccepted, handler([this] { refreshSaveList(); }));
    // Accepting the name saves nothing: saveLevelAs reads the text from the box when it runs. The
    // empty body only marks the event as handled, also when onListClicked fires it after filling
    // in a name.
    subscribe(save + "FileName", Editbox::EventTextAccepted, handler([] {}));
    subscribe(save + "LevelSelect", Window::EventMouseClick, handler([this] { onSaveListClicked(); }));
    // Works because the first click of the pair has already put the chosen level's name into the
    // FileName box, which is where saveLevelAs looks. The list's selection itself is not read
    // there.
    subscribe(save + "LevelSelect", Window::EventMouseDoubleClick, handler([this] { saveLevelAs(); }));
    subscribe(ConfirmOverwriteWindow + "/YesOption", Window::EventMouseClick, handler([this] { confirmOverwrite(); }));
    subscribe(ConfirmOverwriteWindow + "/NoOption", Window::EventMouseClick,
        handler([this] { setWidgetVisible(ConfirmOverwriteWindow, false); }));

    // The creatures menu: one item per creature class, made once.
    if (CEGUI::Window* menu = findWidget(CreaturesMenu))
    {
        // Without a map the count is 0 and the menu stays empty.
        const uint32_t count = mGameMap != nullptr ? mGameMap->numCreatureDefinitions() : 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            // A null definition still gets an item, shown as "?". Choosing it ends in
            // chooseCreature, which logs the missing definition and asks the server for nothing.
            const CreatureDefinition* definition = mGameMap->getCreatureDefinition(static_cast<int32_t>(i));
            CEGUI::Window* item = CEGUI::WindowManager::getSingleton().createWindow("BD/MenuItem");
            // Class names come from the level: text, never markup.
            item->setText(Gui::toGuiText(definition != nullptr ? definition->getClassName() : std::string("?")));
            menu->addChild(item);
            // The handler keeps the index and looks the definition up again when clicked, so it
            // holds no pointer into the map, which can be cleared when another level is opened.
            const int32_t index = static_cast<int32_t>(i);
            // The item goes with the screen, and its connection with it.
            item->subscribeEvent(Window::EventMouseClick, handler([this, index] { chooseCreature(index); }));
        }
    }

    fillRecentlyUsedMenu();
    fillSeatsMenu();

    subscribe("OptionsButton", Window::EventMouseClick, handler([this] { toggleOptionsWindow(); }));
    subscribe(OptionsWindow, FrameWindow::EventCloseClicked, handler([this] { setWidgetVisible(OptionsWindow, false); }));
    subscribe(OptionsWindow + "/SaveLevelButton", Window::EventMouseClick, handler([this] { saveLevel(); }));
    // The options window is closed before the settings open, so the two are not on screen
    // together.
    subscribe(OptionsWindow + "/SettingsButton", PushButton::EventClicked, handler([this] {
        setWidgetVisible(OptionsWindow, false);
        mSettingsWindow.show();
    }));
    subscribe(OptionsWindow + "/QuitEditorButton", Window::EventMouseClick, handler([this] {
        setWidgetVisible(ConfirmExitWindow, true);
        setWidgetVisible(OptionsWindow, false);
    }));
    // Both boxes exist in each dialog under the same name. A click lists the dialog's current
    // folder again, and refreshList reads the state of OnlyLevel at that moment.
    for (const std::string& box : {std::string("OnlyLevel"), std::string("HiddenFiles")})
    {
        subscribe(save + box, Window::EventMouseClick, handler([this] { refreshSaveList(); }));
        subscribe(load + box, Window::EventMouseClick, handler([this] { refreshLoadList(); }));
    }

    // The brushes, the light and the editor-only rooms.
    subscribe(Gui::editorMapLightButton, PushButton::EventClicked, GuiNotifier(HudButton::mapLight, *this));
    // The table pairs pointers to the button names with the tile each one paints. It lives only as
    // long as the constructor, so the handlers must not refer to it.
    const std::pair<const std::string*, TileVisual> brushes[] = {
        {&Gui::editorClaimedButton, TileVisual::claimedGround},
        {&Gui::editorGemButton, TileVisual::gemGround},
        {&Gui::editorDirtButton, TileVisual::dirtGround},
        {&Gui::editorGoldButton, TileVisual::goldGround},
        {&Gui::editorLavaButton, TileVisual::lavaGround},
        {&Gui::editorRockButton, TileVisual::rockGround},
        {&Gui::editorWaterButton, TileVisual::waterGround},
    };
    for (const auto& brush : brushes)
    {
        // Copied out of the table so that the handler holds its own value after the array is gone.
        const TileVisual visual = brush.second;
        subscribe(*brush.first, PushButton::EventClicked, handler([this, visual] { selectBrush(visual); }));
    }
    subscribe(Gui::editorTempleButton, PushButton::EventClicked, RoomSelector(RoomType::dungeonTemple, mPlayerSelection));
    subscribe(Gui::editorPortalButton, PushButton::EventClicked, RoomSelector(RoomType::portal, mPlayerSelection));

    if (auto* combo = dynamic_cast<CEGUI::Combobox*>(findWidget(LevelTypeSelect)))
    {
        // Emptied before it is filled, so that entries already in the box are not listed twice.
        combo->resetList();
        // The order is a rule: createNewLevel takes the position of the chosen entry as the level
        // type, so 0 is skirmish and 1 is multiplayer. activate relies on the same 0 when it asks
        // NewLevel for the skirmish folder.
        const char* const types[] = {"Skirmish Level", "Multiplayer Level"};
        for (CEGUI::uint i = 0; i < 2; ++i)
        {
            // Created with new and never deleted here: the combo box owns the items added to it
            // and frees them when its list is reset.
            auto* item = new CEGUI::ListboxTextItem(types[i], i);
            item->setSelectionBrushImage(SelectionBrush);
            combo->addItem(item);
        }
    }
    // The status and the dialogs quote file names and level texts: never markup.
    for (const std::string& path : {NewLevelStatus, save + "StatusText", load + "MapDescriptionText"})
        if (CEGUI::Window* window = findWidget(path))
            Gui::showTextAsItStands(*window);

    refreshSeatIcon();
    setupTabTooltips(Gui::editorMainTabControl);
}

EditorMode::~EditorMode()
{
    // The editor's settings are written as the screen goes, so leaving by any route that destroys
    // the editor stores them.
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        config->saveEditorSettings();
    if (BDClient* client = BDClient::getSingletonPtr())
        client->deleteEditorContainer();
    // The selection box leaves the scene with the editor (the drawer stays for the next screens).
    if (DebugDrawer* drawer = DebugDrawer::getSingletonPtr())
    {
        // clear alone only forgets the lines. The build after it hands the empty set to the scene,
        // without which the box built for the last frame would stay visible.
        drawer->clear();
        drawer->build();
    }
    // The items of both menus have click handlers that capture this editor, so they have to be
    // gone before it is.
    clearSeatsMenu();
    clearRecentlyUsedMenu();
    // The creatures menu is made anew by the next editor screen.
    if (CEGUI::Window* menu = findWidget(CreaturesMenu))
        while (menu->getChildCount() > 0)
            CEGUI::WindowManager::getSingleton().destroyWindow(menu->getChildAtIdx(0));
}

void EditorMode::activate()
{
    // The sheet is loaded first, since the rest of the method hides, fills and shows widgets of
    // it.
    if (Gui* gui = mModeManager->getGui())
        gui->loadGuiSheet(GuiSheet::modeEditor);
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        frameListener->stopMainMenuScene();

    // Windows left open by an earlier use of the sheet are closed here, confirmations included, so
    // the editor starts with the map alone.
    for (const std::string& path : {NewLevelWindow, OptionsWindow, ConfirmExitWindow, ConfirmLoadWindow,
             ConfirmExitWindow + "/SaveReplayCheckbox", std::string("GameChatWindow/GameChatEditBox"), LoadDialog,
             ConfirmOverwriteWindow, SaveDialog})
        setWidgetVisible(path, false);

    // The load dialog starts in the home folder; the save dialog in the user's skirmish
    // levels, the only kind of folder a level may be saved into besides the multiplayer one.
    const char* home = std::getenv("HOME");
    // setDialogFolder also fires the box's accept event, so these two calls fill the file lists as
    // well as the paths. getenv gives null when HOME is not set, and a std::string must not be
    // built from null, hence the empty text.
    setDialogFolder(LoadDialog, home != nullptr ? home : "");
    setDialogFolder(SaveDialog, NewLevel::targetFolder(0));
    setSaveStatus("");

    if (auto* combo = dynamic_cast<CEGUI::Combobox*>(findWidget(LevelTypeSelect)))
        if (combo->getItemCount() > 0)
        {
            // The cast picks the overload that takes a position. A bare 0 could also mean a null
            // item pointer, and the call would be ambiguous.
            combo->setItemSelectState(static_cast<size_t>(0), true);
            // Shows the selected entry's text in the closed box, so that what the user reads is
            // what createNewLevel will take.
            combo->setText(combo->getListboxItemFromIndex(0)->getText());
        }

    takeInputFocus();
    if (MusicPlayer* music = MusicPlayer::getSingletonPtr())
        music->stop();

    // The editor starts out working for the local player's own seat. When there is no map, player
    // or seat yet, the seat id already held by InputManager stays.
    const Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    if (player != nullptr && player->getSeat() != nullptr)
        getInputManager().mSeatIdSelected = player->getSeat()->getId();

    // Every room, trap and spell is at hand in the editor, whatever the research.
    CEGUI::Window* root = mRootWindow;
    // Only the main tab button's name is used from the callback's arguments. isChild is asked
    // first because getChild throws when there is no such widget, and an empty name is skipped.
    SkillManager::resetSkillTreeWindow([root](const std::string&, const std::string& mainTabButton,
                                           const std::string&, SkillType) {
        if (root != nullptr && !mainTabButton.empty() && root->isChild(mainTabButton))
            root->getChild(mainTabButton)->show();
    });
    setWidgetVisible(Gui::editorTempleButton, true);
    setWidgetVisible(Gui::editorPortalButton, true);
    refreshStatusText();
    refreshSeatIcon();
}

void EditorMode::onFrameStarted(const Ogre::FrameEvent& evt)
{
    // Built every frame: a hidden box leaves the scene.
    if (DebugDrawer* drawer = DebugDrawer::getSingletonPtr())
    {
        // The box is handed to the drawer anew in each frame while it is shown, as onFrameEnded
        // empties the drawer. Hiding it therefore takes no more than setting mSelectionBoxShown to
        // false.
        if (mSelectionBoxShown)
        {
            Ogre::ColourValue colour;
            colour.setAsRGBA(0x77333300);
            drawer->drawCuboid(mSelectionBox.getAllCorners(), colour, true);
        }
        drawer->build();
    }
    GameEditorModeBase::onFrameStarted(evt);
    if (mGameMap == nullptr)
        return;
    // Seats that reach the client after a restart join the seats menu; a level that arrives
    // after it gets its minimap and culling.
    if (mGameMap->getSeats().size() != mSeatsInMenu)
    {
        // The trigger is a difference in number: with 2 seats in the menu and 4 on the map, the
        // menu is emptied and refilled once. fillSeatsMenu then notes 4, and nothing more happens
        // until the number changes again.
        clearSeatsMenu();
        fillSeatsMenu();
        refreshSeatIcon();
    }
    const std::pair<int32_t, int32_t> size(mGameMap->getMapSizeX(), mGameMap->getMapSizeY());
    if (size != mMapSizeShown)
    {
        // Noted before the rebuild, so that one change of size leads to one restart and not to one
        // in each following frame.
        mMapSizeShown = size;
        restartMiniMapAndCulling();
    }
}

void EditorMode::onFrameEnded(const Ogre::FrameEvent& evt)
{
    // The base class finishes its frame first. The drawer is emptied last, so the next frame
    // starts without this frame's lines.
    GameEditorModeBase::onFrameEnded(evt);
    if (DebugDrawer* drawer = DebugDrawer::getSingletonPtr())
        drawer->clear();
}

// ---------------------------------------------------------------------------------------
// Keys

bool EditorMode::keyPressed(const OIS::KeyEvent& arg)
{
    // The GUI gets the key before the routing is looked at. Edit boxes in the dialogs and the
    // console depend on it, since the branches below return early for them.
    if (CEGUI::GUIContext* context = guiContext())
    {
        // The cast is valid because OIS key codes and CEGUI scan codes use the same keyboard
        // numbering.
        context->injectKeyDown(static_cast<CEGUI::Key::Scan>(arg.key));
        // The character of the key that opened the console is not typed into it.
        if (arg.text != 0 && (mConsole == nullptr || !mConsole->isSwallowingCharacter()))
            context->injectChar(arg.text);
    }
    // With the console open the key ends here, whatever the console makes of it, so typing a
    // command never triggers an editor shortcut.
    if (mKeyboardRouting == KeyboardRouting::console)
        return mConsole == nullptr || mConsole->handleKey(arg);
    // Covers the chat and the file and new level dialogs. Their boxes already got the key above;
    // without this return, typing a T in a file name would also switch the tile fullness.
    if (mKeyboardRouting != KeyboardRouting::normal)
        return true;

    // Camera keys are tried before the shortcuts, so a key found in both would move the camera and
    // never reach the switch.
    if (const EditorTools::CameraKey* cameraKey = EditorTools::findCameraKey(arg.key))
    {
        // Sends the press half of the pair. keyReleased sends mRelease for the same key, and that
        // ends the movement.
        moveCamera(cameraKey->mPress);
        return true;
    }

    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    // The state of Ctrl goes into the lookup, so one key can stand for different commands with and
    // without it.
    const bool ctrl = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Ctrl);
    switch (EditorTools::editorKey(arg.key, ctrl))
    {
    case EditorTools::EditorKey::confirmExit:
        setWidgetVisible(ConfirmExitWindow, true);
        break;
    case EditorTools::EditorKey::cameraBookmark:
        handleCameraBookmarkKey(arg.key);
        break;
    case EditorTools::EditorKey::toggleFullness:
        mBrushFullness = EditorTools::toggledFullness(mBrushFullness);
        refreshStatusText();
        break;
    case EditorTools::EditorKey::nextSeat:
        // Goes through setEditorSeatId rather than writing the id, because the status text and the
        // coloured icon have to follow.
        if (mGameMap != nullptr)
            setEditorSeatId(mGameMap->nextSeatId(getEditorSeatId()));
        break;
    case EditorTools::EditorKey::console:
        enterConsole();
        break;
    case EditorTools::EditorKey::copySelection:
        copySelection();
        refreshStatusText();
        break;
    case EditorTools::EditorKey::nextCreature:
    {
        // Steps through the definitions and wraps around: with 3 of them the index runs 0, 1, 2,
        // 0. Without a map or definitions the count is 0 and the index always falls back to 0.
        const int32_t count = mGameMap != nullptr ? static_cast<int32_t>(mGameMap->numCreatureDefinitions()) : 0;
        ++mCurrentCreatureIndex;
        if (mCurrentCreatureIndex >= count)
            mCurrentCreatureIndex = 0;
        refreshStatusText();
        break;
    }
    case EditorTools::EditorKey::paste:
        pasteDraggableTileContainer();
        break;
    case EditorTools::EditorKey::quickSave:
        saveLevel();
        break;
    case EditorTools::EditorKey::toggleOptions:
        toggleOptionsWindow();
        break;
    case EditorTools::EditorKey::frameStatistics:
        if (frameListener != nullptr)
            frameListener->toggleShowDebugInfo();
        break;
    case EditorTools::EditorKey::screenshot:
        if (frameListener != nullptr && frameListener->getRenderWindow() != nullptr)
            if (ResourceManager* resources = ResourceManager::getSingletonPtr())
                resources->saveScreenshot(*frameListener->getRenderWindow());
        break;
    case EditorTools::EditorKey::deleteCopy:
        deleteDraggableTileContainer();
        break;
    // A key without a meaning in the editor is still reported as handled.
    case EditorTools::EditorKey::none:
        break;
    }
    return true;
}

bool EditorMode::keyReleased(const OIS::KeyEvent& arg)
{
    // The GUI is told of the release in each routing, matching the injectKeyDown of keyPressed.
    // Otherwise it would go on treating the key as held.
    if (CEGUI::GUIContext* context = guiContext())
        context->injectKeyUp(static_cast<CEGUI::Key::Scan>(arg.key));
    if (mKeyboardRouting == KeyboardRouting::chat || mKeyboardRouting == KeyboardRouting::console)
        return true;
    // Also behind a dialog, so that a camera move started before it stops.
    if (const EditorTools::CameraKey* cameraKey = EditorTools::findCameraKey(arg.key))
        moveCamera(cameraKey->mRelease);
    return true;
}

void EditorMode::moveCamera(int32_t direction) const
{
    // Takes a plain number because the camera key table and the two wheel constants store the
    // direction that way. Without a frame listener the request is dropped.
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        frameListener->moveCamera(static_cast<CameraDirection>(direction), 0.0);
}

// ---------------------------------------------------------------------------------------
// Mouse

bool EditorMode::mouseMoved(const OIS::MouseEvent& arg)
{
    AbstractApplicationMode::mouseMoved(arg);
    // The base class has seen the move by now. With a dialog or the chat open, or without a
    // connection, the map must not react, so the hover, the drag and the command state stay as
    // they are.
    if (!isConnected() || mKeyboardRouting == KeyboardRouting::chat || mKeyboardRouting == KeyboardRouting::editorLoad
        || mKeyboardRouting == KeyboardRouting::editorSave || mKeyboardRouting == KeyboardRouting::editorNew)
        return true;

    InputManager& input = getInputManager();
    // The state is derived again on each move: building while the left button is held, infoOnly
    // otherwise. mouseReleased sets validated for its one call of applyActionToSelection, and the
    // next move that gets here replaces it.
    input.mCommandState = input.mLMouseDown ? InputCommandState::building : InputCommandState::infoOnly;
    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();

    BDClient* client = BDClient::getSingletonPtr();
    if (input.mContainerDragged && frameListener != nullptr && client != nullptr)
    {
        // The pointer is projected onto the horizontal plane at the height where the copy was
        // grabbed. With the floor's height instead, the copy would slip away from the pointer in a
        // tilted view.
        Ogre::Vector3 hit;
        if (frameListener->findWorldPositionFromMouse(arg, hit, input.mGrabPoint.z))
        {
            ClientNotification* notification =
                new ClientNotification(ClientNotificationType::editorAskSetRoundedPositionDraggableTileContainer);
            // The new point comes first and the offset stored by mousePressed second. The receiver
            // reads the values in this order, and the first two are cast so that floats are
            // written whatever precision Ogre was built with.
            notification->mPacket << static_cast<float>(hit.x) << static_cast<float>(hit.y) << input.mGrabOffsetX
                                  << input.mGrabOffsetY;
            // Queuing gives the notification away. It must not be used or deleted here afterwards.
            client->queueClientNotification(notification);
        }
    }

    if (TextRenderer* textRenderer = TextRenderer::getSingletonPtr())
        textRenderer->moveText(BDApplication::pointerInfoBox, static_cast<float>(arg.state.X.abs + 30),
            static_cast<float>(arg.state.Y.abs));

    // Over a window of the GUI the wheel scrolls that window instead.
    if (arg.state.Z.rel != 0 && wheelReachesMap())
    {
        // The wheel has two uses: with Ctrl it turns the order of what the local player's hand
        // holds, without it it raises or lowers the camera. The two are never combined in one
        // step.
        const bool ctrl = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Ctrl);
        Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
        if (ctrl)
        {
            if (player != nullptr)
                player->rotateHand(arg.state.Z.rel > 0 ? -1 : 1);
        }
        else
        {
            moveCamera(arg.state.Z.rel > 0 ? LowerCamera : RaiseCamera);
        }
    }

    // The action follows the tile found now (over no tile: the last one). Over a GUI window
    // the map has no hover.
    if (!followPointer())
        return true;
    // The order matters: this stores the tile under the pointer in InputManager, and
    // applyActionToSelection reads it from there.
    updateTileUnderMouse(arg);
    applyActionToSelection();
    return true;
}

void EditorMode::updateTileUnderMouse(const OIS::MouseEvent& arg)
{
    InputManager& input = getInputManager();
    Tile* tile = findTileUnderMouse(arg);
    // Leaving without touching the stored position is what makes the action keep to the last tile
    // found.
    if (tile == nullptr)
        return;
    const Ogre::Vector3& ground = input.mMouseGroundPosition;

    // The cast covers both an entity that is no creature and a null result, so the overlay appears
    // only for a living creature. Each move over the creature asks for it again.
    if (auto* creature = dynamic_cast<Creature*>(tile->getClosestEntity(SelectionEntityWanted::creatureAlive,
            ground.x, ground.y)))
        RenderManager::rrTemporaryDisplayCreatureOverlay(creature, 0.5f);

    input.setTileUnderMouse(tile->getX(), tile->getY());
    // The pointer moves many times within one tile. The status line is rewritten only when the
    // tile changes.
    if (input.mXPos != mCursorX || input.mYPos != mCursorY)
    {
        mCursorX = input.mXPos;
        mCursorY = input.mYPos;
        refreshStatusText();
    }
    // True only between a left press on the map and its release, so that hovering afterwards does
    // not drag a finished box along.
    if (mSelectionBoxFollows)
        updateSelectionBox(Ogre::Vector2(static_cast<Ogre::Real>(input.mXPos), static_cast<Ogre::Real>(input.mYPos)));
}

bool EditorMode::mousePressed(const OIS::MouseEvent& arg, OIS::MouseButtonID id)
{
    CEGUI::GUIContext* context = guiContext();
    // Comes before the checks on connection and map, because the menus and buttons have to work in
    // either case.
    if (context != nullptr)
        context->injectMouseButtonDown(Gui::convertButton(id));
    if (!isConnected())
        return true;

    InputManager& input = getInputManager();
    if (!pressReachesMap(arg))
        return true;
    Player* player = mGameMap->getLocalPlayer();
    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();

    // The tile drawn under the pointer, the one the hover shows. (The plane of the copy of a
    // region lies three units above the floor: a point there is over another tile. The copy
    // is grabbed by its own box below.)
    Ogre::Vector3 point;
    if (frameListener == nullptr || !frameListener->findMapSurfaceFromMouse(arg, point))
        return true;
    if (RenderManager* renderManager = RenderManager::getSingletonPtr())
        renderManager->moveMouseLight(point.x, point.y);
    Tile* tile = tileAt(point);
    if (tile == nullptr)
        return true;

    // The seat is handed to the entity tests below, which decide for the local player's seat and
    // not for the one chosen in the editor.
    Seat* seat = player->getSeat();
    BDClient* client = BDClient::getSingletonPtr();
    // Looks for the nearest entity on the tile that can show a statistics window and opens it. No
    // request is sent and the chosen tool stays.
    if (id == OIS::MB_Middle)
    {
        mSelectionBoxShown = false;
        if (GameEntity* entity =
                nearestEntity(tile, point, [seat](GameEntity* e) { return e->canDisplayStatsWindow(seat); }))
            entity->createStatsWindow();
        return true;
    }

    if (id == OIS::MB_Right)
    {
        // From here the right button first clears the box, the tile selection and the brush. After
        // that it does one thing per click: drop the tool, else put down what the hand holds, else
        // slap an entity.
        mSelectionBoxShown = false;
        input.mRMouseDown = true;
        input.mRStartDragX = tile->getX();
        input.mRStartDragY = tile->getY();
        clearTileSelection();
        mBrushVisual = TileVisual::nullTileVisual;
        showText(Ogre::ColourValue::White, "");
        // A tool still chosen uses up this click. Someone with a room tool and a full hand
        // therefore needs two right clicks, the first for the tool and the second for the drop.
        if (mPlayerSelection.getCurrentAction() != SelectedAction::none)
        {
            mPlayerSelection.setCurrentAction(SelectedAction::none);
            return true;
        }
        if (player->numObjectsInHand() != 0)
        {
            // Only a drop that was really asked for marks the level as changed, so a refused one
            // does not lead to a question about unsaved work.
            if (askHandDrop(tile))
                mLevelModified = true;
            return true;
        }
        if (GameEntity* entity = nearestEntity(tile, point, [seat](GameEntity* e) { return e->canSlap(seat); }))
        {
            // The entity is named by its type and its name, in that order; the pick-up request
            // below uses the same layout.
            ClientNotification* notification = new ClientNotification(ClientNotificationType::askSlapEntity);
            notification->mPacket << static_cast<int32_t>(entity->getObjectType()) << entity->getName();
            queueRequest(notification, false);
        }
        return true;
    }

    if (id != OIS::MB_Left)
        return true;

    DraggableTileContainer* container = client != nullptr ? client->getEditorContainer() : nullptr;
    // The test runs against the copy's own box and also fills mGrabPoint, whose height mouseMoved
    // later uses for the drag plane.
    if (container != nullptr && frameListener->findWorldPositionFromMouseOnBox(arg, input.mGrabPoint, container))
    {
        // Returning from here leaves mLMouseDown and the selection box untouched, so dragging the
        // copy neither paints tiles nor starts a new selection.
        input.mContainerDragged = true;
        const Ogre::Vector2 position = container->getPositionOffset();
        // The distance from the grabbed point to the copy's position, so that point plus offset
        // gives the position back. A copy at (10, 6) grabbed at (10.5, 6.25) stores (-0.5, -0.25),
        // and with the pointer at (14.5, 8.25) the sum is (14, 8).
        input.mGrabOffsetX = position.x - input.mGrabPoint.x;
        input.mGrabOffsetY = position.y - input.mGrabPoint.y;
        return true;
    }

    input.mLMouseDown = true;
    // The press fixes one corner of the rectangle. mXPos and mYPos move on with the pointer as the
    // other corner.
    input.mLStartDragX = tile->getX();
    input.mLStartDragY = tile->getY();
    mSelectionBoxShown = true;
    mSelectionBoxFollows = true;
    mSelectionStart = Ogre::Vector2(static_cast<Ogre::Real>(tile->getX()), static_cast<Ogre::Real>(tile->getY()));
    updateSelectionBox(mSelectionStart);

    // With a tool chosen the press belongs to that tool, and entities under the pointer are left
    // alone.
    if (mPlayerSelection.getCurrentAction() == SelectedAction::none)
    {
        // The test for slapping also decides what may be picked up. After a pick-up the action
        // stays none, so a drag with the button held marks just the tile under the pointer instead
        // of stretching a rectangle.
        if (GameEntity* entity = nearestEntity(tile, point, [seat](GameEntity* e) { return e->canSlap(seat); }))
        {
            ClientNotification* notification = new ClientNotification(ClientNotificationType::askEntityPickUp);
            notification->mPacket << static_cast<int32_t>(entity->getObjectType()) << entity->getName();
            queueRequest(notification, false);
            return true;
        }
        // No entity was hit, so the press begins a selection. The action lasts for this press only
        // and is reset when the release is applied.
        mPlayerSelection.setCurrentAction(SelectedAction::selectTile);
    }
    return true;
}

bool EditorMode::mouseReleased(const OIS::MouseEvent&, OIS::MouseButtonID id)
{
    if (CEGUI::GUIContext* context = guiContext())
        context->injectMouseButtonUp(Gui::convertButton(id));
    InputManager& input = getInputManager();
    input.mCommandState = InputCommandState::validated;
    // While this flag is set the release is the GUI's affair: the button states stay and no action
    // is applied to the map.
    if (input.mMouseDownOnCEGUIWindow)
        return true;

    if (id == OIS::MB_Right)
    {
        input.mRMouseDown = false;
    }
    else if (id == OIS::MB_Left)
    {
        // Both flags go down before the action is applied. The start tile is not cleared, as the
        // action still needs it for its rectangle.
        input.mLMouseDown = false;
        input.mContainerDragged = false;
        applyActionToSelection();
        // Only the following stops. The box stays visible with its corners kept, and copySelection
        // takes its region from them later, after the button is up.
        mSelectionBoxFollows = false;
    }
    return true;
}

// Runs on mouse moves over the map and once on a left release. The chosen action picks the branch,
// and the command state tells whether to show a preview or to carry the action out.
void EditorMode::applyActionToSelection()
{
    const InputManager& input = getInputManager();
    switch (mPlayerSelection.getCurrentAction())
    {
    case SelectedAction::buildRoom:
    case SelectedAction::buildTrap:
    case SelectedAction::destroyRoom:
    case SelectedAction::destroyTrap:
        // The editor passes itself along, so that the check can answer through it. The tool stays
        // chosen afterwards and can be used again.
        ActionChecks::applyEditorAction(mGameMap, mPlayerSelection, input, *this);
        mLevelModified = true;
        return;
    case SelectedAction::changeTile:
        applyTileBrush();
        mLevelModified = true;
        return;
    case SelectedAction::none:
        // Without a tool just the hovered tile is marked: both corners of the rectangle are the
        // same tile. A release takes the mark away.
        if (input.mCommandState == InputCommandState::validated)
            clearTileSelection();
        else
            selectTileRectangle(input.mXPos, input.mYPos, input.mXPos, input.mYPos);
        return;
    case SelectedAction::selectTile:
        switch (input.mCommandState)
        {
        case InputCommandState::infoOnly:
            selectTileRectangle(input.mXPos, input.mYPos, input.mXPos, input.mYPos);
            return;
        case InputCommandState::building:
            // The rectangle runs from the tile under the pointer to the tile of the press, and the
            // drag may go in any direction: pressed at (3, 4) and now over (1, 6), it is called
            // with 1, 6, 3, 4.
            selectTileRectangle(input.mXPos, input.mYPos, input.mLStartDragX, input.mLStartDragY);
            return;
        case InputCommandState::validated:
            // The selection was the press's own: it ends with the release, so that the next
            // right click drops what the hand holds instead of only ending it.
            clearTileSelection();
            mPlayerSelection.setCurrentAction(SelectedAction::none);
            return;
        }
        return;
    // Spells do nothing on the map here; the case keeps the switch complete.
    case SelectedAction::castSpell:
        return;
    }
}

// Shows the brush's name beside the pointer and marks the tiles until the button is released, then
// sends one request for the whole rectangle. The map is not changed here, so the tiles change when
// the server answers.
void EditorMode::applyTileBrush()
{
    const InputManager& input = getInputManager();
    switch (input.mCommandState)
    {
    case InputCommandState::infoOnly:
        selectTileRectangle(input.mXPos, input.mYPos, input.mXPos, input.mYPos);
        showText(Ogre::ColourValue::White, EditorTools::brushName(mBrushVisual));
        return;
    case InputCommandState::building:
        selectTileRectangle(input.mXPos, input.mYPos, input.mLStartDragX, input.mLStartDragY);
        showText(Ogre::ColourValue::White, EditorTools::brushName(mBrushVisual));
        return;
    case InputCommandState::validated:
    {
        // The preview goes first, whether or not a request follows.
        clearTileSelection();
        showText(Ogre::ColourValue::White, "");
        EditorTools::BrushRequest request;
        // brushRequest translates brush, fullness and seat into the request and says whether there
        // is one to send. When it returns false the drag ends without any effect.
        if (EditorTools::brushRequest(mBrushVisual, mBrushFullness, input.mSeatIdSelected, request))
            queueRequest(EditorTools::makeChangeTilesRequest(input.mXPos, input.mYPos, input.mLStartDragX,
                             input.mLStartDragY, request),
                false);
        return;
    }
    }
}

void EditorMode::updateSelectionBox(const Ogre::Vector2& current)
{
    // The corner is kept apart from the box, since copySelection needs the two corners and not the
    // drawn shape.
    mSelectionCurrent = current;
    mSelectionBox = EditorTools::selectionBox(mSelectionStart, mSelectionCurrent);
}

void EditorMode::selectBrush(TileVisual visual)
{
    // The action forgets the room, trap and spell chosen before.
    mPlayerSelection.setCurrentAction(SelectedAction::changeTile);
    // The brush stays chosen after a stroke, so several can follow. A right click on the map or
    // dropTools sets it back to nullTileVisual.
    mBrushVisual = visual;
}

// Takes over the notification in each case: it is queued, or deleted when there is no client for
// it. Callers can therefore write new in the argument and must not touch the pointer afterwards.
// With onlyWhenConnected a client without a connection counts as none.
void EditorMode::queueRequest(ClientNotification* notification, bool onlyWhenConnected) const
{
    BDClient* client = onlyWhenConnected ? connectedClient() : BDClient::getSingletonPtr();
    if (client != nullptr)
        client->queueClientNotification(notification);
    else
        delete notification;
}

// ---------------------------------------------------------------------------------------
// HUD, status line, seats and creatures

void EditorMode::dropTools()
{
    mPlayerSelection.setCurrentAction(SelectedAction::none);
    // The brush is reset apart from the action, because applyTileBrush names and sends whatever
    // this member holds.
    mBrushVisual = TileVisual::nullTileVisual;
    clearTileSelection();
    showText(Ogre::ColourValue::White, "");
}

void EditorMode::handleHudButton(int hudButton)
{
    // Checked before the tools are dropped, so a button pressed without a connection changes
    // nothing at all.
    BDClient* client = connectedClient();
    if (client == nullptr)
        return;
    // What comes into the hand is put down with the next right click, which a room, trap or
    // brush tool still chosen would take for itself.
    dropTools();
    switch (static_cast<HudButton>(hudButton))
    {
    case HudButton::worker:
    {
        // The new worker belongs to the seat chosen in the editor, which need not be the local
        // player's own.
        ClientNotification* notification = new ClientNotification(ClientNotificationType::editorCreateWorker);
        notification->mPacket << getEditorSeatId();
        client->queueClientNotification(notification);
        return;
    }
    case HudButton::fighter:
    {
        const CreatureDefinition* definition =
            mGameMap != nullptr ? mGameMap->getCreatureDefinition(mCurrentCreatureIndex) : nullptr;
        // The index can lack a definition, for example on a map with no creature classes. The
        // button then only logs and sends nothing.
        if (definition == nullptr)
        {
            BD_LOG_ERR("unexpected null CreatureDefinition mCurrentCreatureIndex="
                + Helper::toString(mCurrentCreatureIndex));
            return;
        }
        ClientNotification* notification = new ClientNotification(ClientNotificationType::editorCreateFighter);
        notification->mPacket << getEditorSeatId() << definition->getClassName();
        client->queueClientNotification(notification);
        return;
    }
    case HudButton::mapLight:
        client->queueClientNotification(ClientNotificationType::editorAskCreateMapLight);
        return;
    }
}

void EditorMode::chooseCreature(int32_t index)
{
    // Done for the same reason as in handleHudButton: the creature arrives in the hand, and the
    // next right click has to put it down.
    dropTools();
    // Remembered as the current creature too, so the fighter button of the HUD makes the same
    // class again and the creature key goes on from here.
    mCurrentCreatureIndex = index;
    refreshStatusText();
    const CreatureDefinition* definition = mGameMap != nullptr ? mGameMap->getCreatureDefinition(index) : nullptr;
    if (definition == nullptr)
    {
        BD_LOG_ERR("unexpected null CreatureDefinition mCurrentCreatureIndex=" + Helper::toString(index));
        return;
    }
    ClientNotification* notification = new ClientNotification(ClientNotificationType::editorCreateFighter);
    notification->mPacket << getEditorSeatId() << definition->getClassName();
    queueRequest(notification, false);
}

// The id lives in InputManager and not in a member here. The tile brush, the creature requests and
// the displays all read that one value.
int32_t EditorMode::getEditorSeatId() const
{
    return getInputManager().mSeatIdSelected;
}

void EditorMode::setEditorSeatId(int32_t seatId)
{
    // Stored first, because both refreshes read the id back through getEditorSeatId.
    getInputManager().mSeatIdSelected = seatId;
    refreshStatusText();
    refreshSeatIcon();
}

// Rewrites all four displays from the current members, whichever of them changed. Whatever changes
// the fullness, the cursor, the seat or the creature has to call it, as nothing refreshes the
// texts by itself.
void EditorMode::refreshStatusText()
{
    std::ostringstream fullness;
    fullness << "Tile Fullness (T): " << mBrushFullness << "%";
    if (CEGUI::Window* window = findWidget(Gui::editorFullnessDisplay))
        window->setText(fullness.str());
    if (CEGUI::Window* window = findWidget(Gui::editorPositionDisplay))
        window->setText("Cursor: x: " + Helper::toString(mCursorX) + ", y: " + Helper::toString(mCursorY));
    if (CEGUI::Window* window = findWidget(Gui::editorSeatIdDisplay))
        window->setText("Seat id (Y): " + Helper::toString(getEditorSeatId()));
    const CreatureDefinition* definition =
        mGameMap != nullptr ? mGameMap->getCreatureDefinition(mCurrentCreatureIndex) : nullptr;
    // The class name comes from the level's data and goes through toGuiText, while the label
    // before it is fixed text. Without a definition a "?" is shown.
    if (CEGUI::Window* window = findWidget(Gui::editorCreatureSpawnDisplay))
        window->setText("Creature (C): " + Gui::toGuiText(definition != nullptr ? definition->getClassName() : "?"));
}

void EditorMode::refreshSeatIcon()
{
    const Seat* seat = mGameMap != nullptr ? mGameMap->getSeatById(getEditorSeatId()) : nullptr;
    // A level without the seat keeps the icon's colour.
    if (seat == nullptr)
        return;
    if (CEGUI::Window* icon = findWidget(SeatIcon))
        icon->setProperty("ImageColours", Helper::colourToColourRect(seat->getColorValue()));
}

void EditorMode::fillSeatsMenu()
{
    CEGUI::Window* menu = findWidget(SeatsMenu);
    if (menu == nullptr || mGameMap == nullptr)
        return;
    // Items are added to what the menu already holds, so clearSeatsMenu has to run before a second
    // fill or each seat would be listed twice.
    for (Seat* seat : mGameMap->getSeats())
    {
        std::ostringstream text;
        // The colour tag is markup the menu item is meant to read. std::dec switches the stream
        // back before the id: an opaque red seat 10 gives "[colour='ffff0000']Seat10", while in
        // hexadecimal it would end in "Seata".
        text << "[colour='" << std::hex << seat->getColorValue().getAsARGB() << std::dec << "']Seat" << seat->getId();
        CEGUI::Window* item = CEGUI::WindowManager::getSingleton().createWindow("BD/MenuItem");
        item->setText(text.str());
        menu->addChild(item);
        // The handler keeps the id and not the Seat pointer, since the seats may go with their map
        // while the item is still on screen.
        const int32_t seatId = seat->getId();
        item->subscribeEvent(CEGUI::Window::EventMouseClick, [this, seatId](const CEGUI::EventArgs&) {
            setEditorSeatId(seatId);
            return true;
        });
    }
    // The number onFrameStarted compares with. It is set only after a real fill, so a fill that
    // found no menu or map is tried again.
    mSeatsInMenu = mGameMap->getSeats().size();
}

void EditorMode::clearSeatsMenu()
{
    // Zero makes onFrameStarted fill the menu again as soon as the map has seats.
    mSeatsInMenu = 0;
    // Destroying a child takes it out of the menu and moves the others up, so the loop always
    // takes position 0 until none is left.
    if (CEGUI::Window* menu = findWidget(SeatsMenu))
        while (menu->getChildCount() > 0)
            CEGUI::WindowManager::getSingleton().destroyWindow(menu->getChildAtIdx(0));
}

// ---------------------------------------------------------------------------------------
// Saving, leaving, windows

void EditorMode::saveLevel()
{
    // The level counts as saved when the server says so (addEventMessage).
    if (BDClient* client = connectedClient())
    {
        // Sent without a folder and a name, unlike the request of sendSaveAs, which writes both
        // into the packet.
        client->queueClientNotification(ClientNotificationType::askSaveMap);
        // One more answer to wait for. addEventMessage takes one off for each answer it
        // recognises.
        ++mSavesPending;
    }
}

void EditorMode::addEventMessage(EventMessage* message)
{
    // Copied before the message is handed to the base class, so that the pointer is not read after
    // it has been given away. A null message counts as empty text.
    const std::string text = message != nullptr ? message->getText() : std::string();
    GameEditorModeBase::addEventMessage(message);
    // With no save of this editor outstanding, a text that looks like an answer changes neither
    // the save status nor mLevelModified.
    if (mSavesPending <= 0)
        return;
    // The server's answers to a save (success to every player, a refusal to the asker).
    const auto startsWith = [&text](const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; };
    // Only the beginning is compared, because the saved path follows the fixed text. These
    // constants belong to the server, and both sides have to use the same ones.
    const bool saved = startsWith(BDServer::MAP_SAVED_TEXT);
    // Any other event message leaves the count alone, so the editor goes on waiting for the real
    // answer.
    if (!saved && !startsWith(BDServer::MAP_NOT_WRITTEN_TEXT) && !startsWith(BDServer::MAP_NOT_SAVED_TEXT))
        return;
    --mSavesPending;
    // The event line says it whole; the dialog's short line names the file.
    if (!saved)
    {
        setSaveStatus(SaveFailedStatus);
        return;
    }
    // What follows the fixed text is the path, and only its last part is shown:
    // "/home/me/levels/cave.level" becomes "Saved as cave.level".
    setSaveStatus("Saved as " + boost::filesystem::path(text.substr(BDServer::MAP_SAVED_TEXT.size())).filename().string());
    mLevelModified = false;
    // The file may be new in the folders on display, so both lists are read again.
    refreshSaveList();
    refreshLoadList();
}

void EditorMode::quitEditor()
{
    mModeManager->requestMode(ModeType::menuMain, true);
}

void EditorMode::toggleOptionsWindow()
{
    if (CEGUI::Window* window = findWidget(OptionsWindow))
        window->setVisible(!window->isVisible());
}

void EditorMode::showNewLevelWindow()
{
    setWidgetVisible(NewLevelWindow, true);
    if (CEGUI::Window* window = findWidget(NewLevelWindow))
        window->activate();
    // From now on keyPressed stops after feeding the GUI, and mouseMoved leaves the map alone.
    // hideDialog sets the routing back to normal; without that the shortcuts would stay dead.
    mKeyboardRouting = KeyboardRouting::editorNew;
}

void EditorMode::showLoadDialog()
{
    setWidgetVisible(LoadDialog, true);
    if (CEGUI::Window* path = findWidget(LoadDialog + FilePath))
        path->activate();
    mKeyboardRouting = KeyboardRouting::editorLoad;
}

void EditorMode::showSaveDialog()
{
    // Removes the result of an earlier save, which would otherwise look like the state of the
    // coming one.
    setSaveStatus("");
    setWidgetVisible(SaveDialog, true);
    if (CEGUI::Window* path = findWidget(SaveDialog + FilePath))
        path->activate();
    mKeyboardRouting = KeyboardRouting::editorSave;
}

void EditorMode::hideDialog(const std::string& path)
{
    setWidgetVisible(path, false);
    // The question about overwriting belongs to the save dialog. Left open, its Yes would still
    // send the remembered file after the dialog was closed.
    if (path == SaveDialog)
        setWidgetVisible(ConfirmOverwriteWindow, false);
    mKeyboardRouting = KeyboardRouting::normal;
}

// ---------------------------------------------------------------------------------------
// Opening levels

void EditorMode::leaveLevel()
{
    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    // Culling and minimap go before the map they look at.
    if (mCullingManager != nullptr && frameListener != nullptr && frameListener->getActiveCamera() != nullptr)
        mCullingManager->stopTileCulling(frameListener->getActiveCamera(), mViewCorners);
    // Both are rebuilt by restartMiniMapAndCulling once a new level is there.
    mCullingManager.reset();
    mMiniMap.reset();
    if (frameListener != nullptr)
        frameListener->clearGameRenderer();
    mEventMessages.clear();
    // The answers of the server that goes now never come.
    mSavesPending = 0;
    if (BDClient* client = BDClient::getSingletonPtr())
    {
        // The client leaves before the server is stopped below, so it is not cut off by its own
        // server going away.
        if (client->isConnected())
            client->disconnect(mKeepReplay);
        client->deleteEditorContainer();
    }
    BDServer* server = BDServer::getSingletonPtr();
    if (server != nullptr && server->isConnected())
        server->stopServer();
    // The hovered entity belongs to the level that is being left, and the pointer would dangle
    // once its map is cleared.
    if (InputManager* input = InputManager::getSingletonPtr())
        input->mEntityHovered = nullptr;
}

void EditorMode::afterRestart()
{
    if (BDClient* client = BDClient::getSingletonPtr())
    {
        // Takes what the new server has sent so far and then sends the client's replies, so the
        // exchange gets going before the first frame of the new level.
        client->processClientSocketMessages(FirstMessagesMs);
        client->sendClientNotifications();
    }
    clearSeatsMenu();
    fillSeatsMenu();
    if (const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        mGameMap = frameListener->getClientGameMap();
    restartMiniMapAndCulling();
    // Records the size that the minimap and the culling were just built for. If the level has not
    // arrived yet the size differs later, and onFrameStarted then builds them once more.
    mMapSizeShown = mGameMap != nullptr ? std::make_pair(mGameMap->getMapSizeX(), mGameMap->getMapSizeY())
                                        : std::make_pair(0, 0);
}

void EditorMode::createNewLevel()
{
    CEGUI::Window* status = findWidget(NewLevelStatus);
    // Every outcome is reported in the window's status line; a missing line is simply passed over.
    auto show = [status](const std::string& text) {
        if (status != nullptr)
            status->setText(Gui::toGuiString(text));
    };

    // Width and height are collected as the text typed. Turning them into numbers and judging them
    // is left to NewLevel::check, so a bad entry comes back as a message.
    NewLevelForm form;
    if (const auto* combo = dynamic_cast<const CEGUI::Combobox*>(findWidget(LevelTypeSelect)))
        if (const CEGUI::ListboxItem* item = combo->getSelectedItem())
            form.mLevelType = static_cast<int32_t>(combo->getItemIndex(item));
    form.mFileName = textOf(findWidget(NewLevelWindow + "/LevelFilenameEdit"));
    form.mWidth = textOf(findWidget(NewLevelWindow + "/LevelWidthEdit"));
    form.mHeight = textOf(findWidget(NewLevelWindow + "/LevelHeightEdit"));
    form.mTitle = textOf(findWidget(NewLevelWindow + "/LevelTitleEdit"));
    form.mDescription = textOf(findWidget(NewLevelWindow + "/LevelDescriptionEdit"));

    // The whole form is checked before the open level is left.
    NewLevelTarget target;
    // Forgotten before anything can fail, so that showServerLost cannot discard the level of an
    // earlier attempt.
    mStartedNewLevel.clear();
    // An empty text means the form was accepted and target is filled in. A refusal returns before
    // leaveLevel, so the open level stays as it was.
    const std::string refused = NewLevel::check(form, target);
    if (!refused.empty())
    {
        show(refused);
        return;
    }

    // From here there is no way back to the old level: client and server are gone, and a failure
    // below leaves the editor with its message only.
    leaveLevel();
    if (mGameMap == nullptr)
        return;
    // Lays out the new level on the client's map, now that nothing displays it, and reports
    // trouble by a text as check does. The server is then started with target.mPath.
    const std::string failed = NewLevel::build(*mGameMap, form, target);
    if (!failed.empty())
    {
        show(failed);
        return;
    }
    show("Loading...");

    // A start that fails keeps no level the editor never opened.
    const std::string notStarted = LaunchMenu::startOwnGame(LaunchMenu::getNicknameSetting(), target.mPath,
        ServerMode::editor, false,
        {"Could not start server for editor!", "ERROR: Could not start server for editor!",
            "Could not connect to server for editor!"});
    if (!notStarted.empty())
    {
        show(notStarted);
        NewLevel::discard(target);
        return;
    }
    show("The level was created successfully.");
    // The start succeeded, but the client may still be turned away before it is let in.
    // showServerLost uses this path to remove the level in that case.
    mStartedNewLevel = target.mPath;
    afterRestart();
}

void EditorMode::showServerLost(const std::string& text)
{
    const BDClient* client = BDClient::getSingletonPtr();
    // Only a failure during the start is dealt with here. Once the client has been let in the
    // level was open, and it must not be discarded.
    if (client == nullptr || client->isLetIn())
        return;
    BD_LOG_ERR("The editor could not start. " + text);
    leaveLevel();
    if (!mStartedNewLevel.empty())
    {
        // Only the path is filled in, as the target made by createNewLevel is long gone.
        NewLevelTarget started;
        started.mPath = mStartedNewLevel;
        NewLevel::discard(started);
        mStartedNewLevel.clear();
    }
    // Leads back to the new level window with the reason in its status line, so the user can try
    // again from there.
    showNewLevelWindow();
    if (CEGUI::Window* status = findWidget(NewLevelStatus))
        status->setText(Gui::toGuiString("ERROR: The editor could not start. " + text));
}

bool EditorMode::restartLocalServer(const std::string& path)
{
    // Essential before opening an existing file: if the start fails later, showServerLost discards
    // the level named here, and that must never be one the user merely opened.
    mStartedNewLevel.clear();
    leaveLevel();
    // The old level's contents go before the new server sends its own, or the two would mix on the
    // same map.
    if (mGameMap != nullptr)
        mGameMap->clearAll();

    // The load dialog shows why (a level the server refuses, say), so that another can be chosen.
    const std::string failed = LaunchMenu::startOwnGame(LaunchMenu::getNicknameSetting(), path, ServerMode::editor,
        false,
        {"Could not start server for editor !!!", "ERROR: Could not start server for editor!",
            "Could not connect to server for editor !!!"});
    if (!failed.empty())
    {
        showLoadFailure(failed);
        return false;
    }
    afterRestart();
    setWidgetVisible(ConfirmLoadWindow, false);
    // Cleared only after the new level has started. A failed start returns above, leaves the flag
    // as it was and keeps the path out of the recent list.
    mLevelModified = false;
    addRecentlyUsedLevel(path);
    clearRecentlyUsedMenu();
    fillRecentlyUsedMenu();
    return true;
}

void EditorMode::showLoadFailure(const std::string& text)
{
    // Closes the confirmation here because restartLocalServer hides it itself only on success.
    setWidgetVisible(ConfirmLoadWindow, false);
    // The dialog is opened before its text is set, and the reason takes the place of the level
    // description.
    showLoadDialog();
    if (CEGUI::Window* description = findWidget(LoadDialog + "/LevelWindowFrame/MapDescriptionText"))
        description->setText(Gui::toGuiString(text));
}

void EditorMode::requestLevelLoad(const std::string& path)
{
    // Stored and not just passed on, because with unsaved changes the loading happens later, in
    // confirmLoad, after the user has said yes. A No leaves the path unused until the next request
    // replaces it.
    mPendingLevelPath = path;
    if (mLevelModified)
        setWidgetVisible(ConfirmLoadWindow, true);
    else
        restartLocalServer(mPendingLevelPath);
}

void EditorMode::confirmLoad()
{
    clearRecentlyUsedMenu();
    fillRecentlyUsedMenu();
    // Hiding the question is left to this call: it closes ConfirmLoadWindow on success and through
    // showLoadFailure otherwise.
    restartLocalServer(mPendingLevelPath);
}

// ---------------------------------------------------------------------------------------
// File dialogs

std::string EditorMode::dialogFolder(const std::string& dialog) const
{
    // The path box itself holds the current folder; there is no second copy in a member. What the
    // user types there is therefore used at once by the next load, save or listing.
    return textOf(findWidget(dialog + FilePath));
}

void EditorMode::setDialogFolder(const std::string& dialog, const std::string& folder)
{
    CEGUI::Window* path = findWidget(dialog + FilePath);
    if (path == nullptr)
        return;
    path->setText(Gui::toGuiString(folder));
    // Setting the text from code does not count as accepting it. The event is fired by hand so
    // that the subscribed handler lists the new folder, just as if Enter had been pressed.
    CEGUI::WindowEventArgs args(path);
    path->fireEvent(CEGUI::Editbox::EventTextAccepted, args);
}

void EditorMode::refreshLoadList()
{
    refreshList(LoadDialog);
}

void EditorMode::refreshSaveList()
{
    refreshList(SaveDialog);
}

// Serves both dialogs, which have the same widgets under different prefixes. The list is rebuilt
// from the folder in the path box, with the way up as its first entry.
void EditorMode::refreshList(const std::string& dialog)
{
    auto* list = dynamic_cast<CEGUI::Listbox*>(findWidget(dialog + LevelSelect));
    if (list == nullptr)
        return;
    const auto* onlyLevel = dynamic_cast<const CEGUI::ToggleButton*>(findWidget(dialog + OnlyLevel));
    std::vector<EditorTools::FolderEntry> entries;
    std::string error;
    // When the folder cannot be listed the method leaves before resetList, so the previous entries
    // stay on display.
    if (!EditorTools::listFolder(dialogFolder(dialog), onlyLevel != nullptr && onlyLevel->isSelected(), entries, error))
        return;
    // An error text can come along with a usable result. It is only printed, and the entries found
    // are still shown.
    if (!error.empty())
        std::cerr << error << "\n";

    list->resetList();
    // The id 0 marks the way up, and onListClicked recognises it by that id and not by its text.
    // The real entries therefore count from 1.
    auto* parent = new CEGUI::ListboxTextItem("../", 0);
    parent->setSelectionBrushImage(SelectionBrush);
    list->addItem(parent);
    CEGUI::uint id = 1;
    for (const EditorTools::FolderEntry& entry : entries)
    {
        auto* item = new CEGUI::ListboxTextItem(Gui::toGuiString(entry.mName), id++);
        item->setTextColours(entryColour(entry.mKind));
        // File names may contain square brackets, which CEGUI would otherwise read as formatting
        // tags and not display.
        item->setTextParsingEnabled(false);
        item->setSelectionBrushImage(SelectionBrush);
        list->addItem(item);
    }
}

void EditorMode::onListClicked(const std::string& dialog, bool forSave)
{
    // Handles a click in either list: the way up, a level or a folder. For a level forSave decides
    // whether its name goes into the save box or its description is shown.
    const auto* list = dynamic_cast<const CEGUI::Listbox*>(findWidget(dialog + LevelSelect));
    const CEGUI::ListboxItem* selected = list != nullptr ? list->getFirstSelectedItem() : nullptr;
    if (selected == nullptr)
        return;
    const std::string folder = dialogFolder(dialog);
    if (selected->getID() == 0)
    {
        // "/a/b/" goes up to "/a" as "/a/b" does.
        std::string trimmed = folder;
        // At least one character is kept, so that the root folder "/" is not trimmed to an empty
        // path.
        while (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        setDialogFolder(dialog, boost::filesystem::path(trimmed).parent_path().generic_string());
        return;
    }
    const std::string name = Gui::fromGuiString(selected->getText());
    // Tested before the folder check, so an entry with the level extension is taken as a level and
    // never entered.
    if (hasLevelExtension(name))
    {
        if (forSave)
        {
            if (CEGUI::Window* fileName = findWidget(SaveDialog + "/LevelWindowFrame/FileName"))
            {
                fileName->setText(Gui::toGuiString(name));
                CEGUI::WindowEventArgs args(fileName);
                fileName->fireEvent(CEGUI::Editbox::EventTextAccepted, args);
            }
            return;
        }
        LevelInfo info;
        // Only reads the level's information for the description. A file that cannot be read as a
        // level shows "Invalid map" and can still be chosen.
        const bool read = MapHandler::getMapInfo(folder + "/" + name, info);
        if (CEGUI::Window* description = findWidget(LoadDialog + "/LevelWindowFrame/MapDescriptionText"))
            description->setText(Gui::toGuiString(read ? info.mLevelDescription : std::string("Invalid map")));
        return;
    }
    // With an error code the check does not throw: an entry that has vanished or cannot be
    // examined counts as no folder, and the click has no effect.
    boost::system::error_code code;
    if (boost::filesystem::is_directory(folder + "/" + name, code))
        setDialogFolder(dialog, (boost::filesystem::path(folder) / name).generic_string());
}

void EditorMode::onLoadListClicked()
{
    onListClicked(LoadDialog, false);
}

void EditorMode::onSaveListClicked()
{
    onListClicked(SaveDialog, true);
}

void EditorMode::loadSelectedLevel()
{
    const auto* list = dynamic_cast<const CEGUI::Listbox*>(findWidget(LoadDialog + LevelSelect));
    const CEGUI::ListboxItem* selected = list != nullptr ? list->getFirstSelectedItem() : nullptr;
    if (selected == nullptr)
        return;
    const std::string name = Gui::fromGuiString(selected->getText());
    // Ignores folders and other files, so the button and the double click need no check of their
    // own. The rest is decided by requestLevelLoad, which may ask about unsaved changes first.
    if (hasLevelExtension(name))
        requestLevelLoad(dialogFolder(LoadDialog) + "/" + name);
}

void EditorMode::setSaveStatus(const std::string& text)
{
    if (CEGUI::Window* status = findWidget(SaveDialog + "/LevelWindowFrame/StatusText"))
        status->setText(Gui::toGuiString(text));
}

void EditorMode::saveLevelAs()
{
    const std::string folder = dialogFolder(SaveDialog);
    const std::string fileName = textOf(findWidget(SaveDialog + "/LevelWindowFrame/FileName"));

    // Only a plain name into one of the user's level folders; the server checks again.
    std::string path;
    // An empty text means accepted, and only then is path used below. Otherwise the reason goes
    // straight into the status line.
    const std::string refused =
        LevelFolders::checkSaveAsTarget(folder, fileName, LevelFolders::userLevelFolders(), path);
    if (!refused.empty())
    {
        setSaveStatus(refused);
        return;
    }
    boost::system::error_code code;
    // symlink_status looks at the entry itself and does not follow links, so a link whose target
    // is missing also counts as existing and leads to the question.
    if (boost::filesystem::exists(boost::filesystem::symlink_status(path, code)))
    {
        // Folder and name are remembered, since the boxes can be changed while the question is
        // open. Yes then saves to the file that was asked about.
        mOverwriteFolder = folder;
        mOverwriteFileName = fileName;
        setWidgetVisible(ConfirmOverwriteWindow, true);
        return;
    }
    sendSaveAs(folder, fileName);
}

void EditorMode::confirmOverwrite()
{
    setWidgetVisible(ConfirmOverwriteWindow, false);
    // Uses the remembered values, not the boxes, and does not test for the file again.
    sendSaveAs(mOverwriteFolder, mOverwriteFileName);
}

void EditorMode::sendSaveAs(const std::string& folder, const std::string& fileName)
{
    BDClient* client = connectedClient();
    // Reported instead of silently dropped, because the user is looking at the dialog and would
    // wait for an answer that never comes.
    if (client == nullptr)
    {
        setSaveStatus("Not connected to the level's server: nothing was saved.");
        return;
    }
    ClientNotification* notification = new ClientNotification(ClientNotificationType::askSaveMap);
    // Folder and file name are written as two values in this order. The path joined by
    // checkSaveAsTarget is not sent.
    notification->mPacket << folder << fileName;
    client->queueClientNotification(notification);
    // Counted as in saveLevel. The status stays at "Saving" until addEventMessage sees the
    // server's answer.
    ++mSavesPending;
    setSaveStatus("Saving " + fileName + "...");
}

// ---------------------------------------------------------------------------------------
// Recently used levels

void EditorMode::fillRecentlyUsedMenu()
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    CEGUI::Window* menu = findWidget(RecentlyUsedMenu);
    if (config == nullptr || menu == nullptr)
        return;
    // Shows the paths in the order the configuration holds them, so the most recently chosen one
    // is the last item.
    for (const std::string& path : config->getRecentlyUsedLevels())
    {
        const std::string shown = boost::filesystem::path(path).generic_string();
        CEGUI::Window* item = CEGUI::WindowManager::getSingleton().createWindow("BD/MenuItem");
        // Paths are free text and must not be read as formatting tags.
        item->setTextParsingEnabled(false);
        item->setText(Gui::toGuiString(shown));
        menu->addChild(item);
        // path is captured by value: the handler itself moves entries about in the configuration's
        // list, and a reference into it would not survive that.
        item->subscribeEvent(CEGUI::Window::EventMouseClick, [this, path](const CEGUI::EventArgs&) {
            ConfigManager* configManager = ConfigManager::getSingletonPtr();
            if (configManager != nullptr)
            {
                // Moves the chosen path to the end: from A, B, C the choice of A makes B, C, A. It
                // is taken out first so that it is not listed twice.
                auto& levels = configManager->getRecentlyUsedLevels();
                auto found = std::find(levels.begin(), levels.end(), path);
                if (found != levels.end())
                    levels.erase(found);
                levels.push_back(path);
            }
            // A local copy, because a successful load already rebuilds this menu inside
            // requestLevelLoad and destroys the item whose handler is running.
            const std::string chosen = boost::filesystem::path(path).generic_string();
            // The menu's items go with the refill: the slot's own item among them.
            requestLevelLoad(chosen);
            clearRecentlyUsedMenu();
            fillRecentlyUsedMenu();
            return true;
        });
    }
}

void EditorMode::clearRecentlyUsedMenu()
{
    if (CEGUI::Window* menu = findWidget(RecentlyUsedMenu))
        while (menu->getChildCount() > 0)
            CEGUI::WindowManager::getSingleton().destroyWindow(menu->getChildAtIdx(0));
}

void EditorMode::addRecentlyUsedLevel(const std::string& path)
{
    ConfigManager* config = ConfigManager::getSingletonPtr();
    if (config == nullptr)
        return;
    auto& levels = config->getRecentlyUsedLevels();
    // A path already in the list keeps its place. Moving it to the end is done by the menu item's
    // own handler.
    if (std::find(levels.begin(), levels.end(), path) != levels.end())
        return;
    if (levels.capacity() > 0)
        levels.push_back(path);
}

// ---------------------------------------------------------------------------------------
// Copying regions

void EditorMode::copySelection()
{
    // Sends the region between the two corners last dragged, also after the button was released.
    // The copy itself is made by the server, and the client then holds it as its editor container.
    queueRequest(EditorTools::makeCopyRequest(EditorTools::copyRegion(mSelectionStart, mSelectionCurrent)), false);
}

void EditorMode::pasteDraggableTileContainer()
{
    BDClient* client = BDClient::getSingletonPtr();
    DraggableTileContainer* container = client != nullptr ? client->getEditorContainer() : nullptr;
    // Nothing to paste until a copy has reached the client.
    if (container == nullptr || mGameMap == nullptr)
        return;
    // The whole copy is pasted: the source region starts at 0, 0 and has the container's full
    // size.
    const uint32_t width = static_cast<uint32_t>(container->getMapSizeX());
    const uint32_t height = static_cast<uint32_t>(container->getMapSizeY());
    const Ogre::Vector2 position = container->getPositionOffset();
    // The cast drops the fraction, so a copy at 12.0 and one at 12.9 are both pasted at tile 12.
    const int32_t x = static_cast<int32_t>(position.x);
    const int32_t y = static_cast<int32_t>(position.y);
    // Three separate requests for the same region and target: tiles first, then rooms, then traps.
    // The copy is not deleted, so it can be pasted again elsewhere.
    mGameMap->sendEditorAskCopyTiles(*container, 0, 0, width, height, x, y);
    mGameMap->sendEditorAskCopyRoom(*container, 0, 0, width, height, x, y);
    mGameMap->sendEditorAskCopyTrap(*container, 0, 0, width, height, x, y);
    mLevelModified = true;
}

void EditorMode::deleteDraggableTileContainer()
{
    // Only asks the server. The client's own copy is not touched here; leaveLevel and the
    // destructor are where this class deletes it directly.
    queueRequest(new ClientNotification(ClientNotificationType::editorAskDeleteDraggableTileContainer), false);
}

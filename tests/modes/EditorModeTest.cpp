// The map editor in a real client window, driven by window events: the tile brush from its
// button to the request a drag sends, the editing keys with the status line they change,
// the selection box and the copy of its region, the HUD's creation requests, the dialogs
// that keep the keys away from the map, and save-as, which writes only a plain name into
// the user's level folders and asks before it replaces a file.

#include "GameScreenFixture.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/GameEntityType.h"
#include "entities/TileVisual.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "modes/EditorMode.h"
#include "modes/ModeManager.h"
#include "modes/InputManager.h"
#include "network/ClientNotification.h"
#include "game/PlayerSelection.h"
#include "rooms/RoomType.h"
#include "network/ServerNotificationType.h"
#include "network/EventMessage.h"
#include "render/BDFrameListener.h"
#include "render/DebugDrawer.h"
#include "render/Gui.h"
#include "utils/LevelFolders.h"
#include "utils/ResourceManager.h"

#include <CEGUI/CEGUI.h>

#include <OgreFrameListener.h>
#include <OgreManualObject.h>

#include <boost/filesystem.hpp>
#include <boost/program_options/variables_map.hpp>

using namespace gamescreen;

namespace
{
boost::program_options::variables_map userOptions(const std::string& userFolder)
{
    namespace po = boost::program_options;
    po::variables_map options;
    options.insert({"appData", po::variable_value(userFolder, false)});
    po::notify(options);
    return options;
}

//! editorAskChangeTiles as "x1 y1 x2 y2 type fullness seat".
std::string describeChangeTiles(const Request& request)
{
    BDPacket fields = request.fields;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, seat = 0;
    uint32_t type = 0;
    double fullness = 0.0;
    fields >> x1 >> y1 >> x2 >> y2 >> type >> fullness >> seat;
    return std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " + std::to_string(y2) + " "
        + std::to_string(type) + " " + std::to_string(static_cast<int>(fullness)) + " " + std::to_string(seat);
}

class EditorModeTest : public GameScreenTest
{
protected:
    EditorModeTest()
        : GameScreenTest(ModeType::editor)
        , mResources(userOptions(mDir.path() + "user/"))
    {
        boost::filesystem::create_directories(mResources.getUserLevelPathSkirmish());
        boost::filesystem::create_directories(mResources.getUserLevelPathMultiplayer());
    }

    EditorMode& editor() { return static_cast<EditorMode&>(screen()); }

    void drag(int x1, int y1, int x2, int y2)
    {
        moveToTile(x1, y1);
        pressButton(sf::Mouse::Left);
        moveToTile(x2, y2);
        releaseButton(sf::Mouse::Left);
    }

    void setEditText(const std::string& path, const std::string& text)
    {
        screen().getRootWindow()->getChild(path)->setText(Gui::toGuiString(text));
    }

    //! Opens a tab of the editor's tool tabs and clicks a button on it.
    void clickTool(const std::string& tab, const std::string& button)
    {
        clickWidget("MainTabControl/__auto_TabPane__Buttons/__auto_btn" + tab);
        clickWidget("MainTabControl/" + tab + "/" + button);
    }

    //! An event line of the server (its answers to saves come so).
    void serverSays(const std::string& text)
    {
        BDPacket event;
        event << text << EventMessageType::help;
        mClient->handle(ServerNotificationType::chatServer, event);
    }

    ResourceManager mResources;
};
} // namespace

TEST_F(EditorModeTest, BrushButtonsAndDragsSendTheBrushTable)
{
    struct Case
    {
        const char* button;
        bool toggleFullness;
        const char* expected; // x1 y1 x2 y2 type fullness seat
        const char* pointerWords; // what the player reads beside the pointer
    };
    // A drag from (2, 3) released over (5, 1): the tile under the mouse first.
    const Case cases[] = {
        {"MainTabControl/Tiles/RockButton", false, "5 1 2 3 3 100 -1", "Rock"},
        {"MainTabControl/Tiles/GoldButton", false, "5 1 2 3 2 100 -1", "Gold"},
        {"MainTabControl/Tiles/DirtButton", true, "5 1 2 3 1 0 -1", "Dirt"},
        // Lava and water are always ground.
        {"MainTabControl/Tiles/LavaButton", false, "5 1 2 3 5 0 -1", "Lava"},
        {"MainTabControl/Tiles/WaterButton", false, "5 1 2 3 4 0 -1", "Water"},
        {"MainTabControl/Tiles/GemButton", false, "5 1 2 3 6 100 -1", "Gem"},
        // Claimed ground for the editor's seat.
        {"MainTabControl/Tiles/ClaimedButton", true, "5 1 2 3 1 0 1", "Claimed ground"},
    };
    for (const Case& c : cases)
    {
        if (c.toggleFullness)
            pressKey(sf::Keyboard::T);
        clickWidget(c.button);
        EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::changeTile) << c.button;
        clearRequests();
        moveToTile(2, 3);
        EXPECT_EQ(pointerText(), c.pointerWords) << c.button;
        drag(2, 3, 5, 1);
        const std::vector<Request> sent = requests();
        ASSERT_EQ(sent.size(), 1u) << c.button;
        EXPECT_EQ(sent[0].type, ClientNotificationType::editorAskChangeTiles);
        EXPECT_EQ(describeChangeTiles(sent[0]), c.expected) << c.button;
        EXPECT_TRUE(editor().isLevelModified());
        EXPECT_TRUE(selectedTiles().empty()) << c.button;
        if (c.toggleFullness)
            pressKey(sf::Keyboard::T);
    }

    // While dragging, the rectangle is selected and the pointer names the brush.
    clickWidget("MainTabControl/Tiles/RockButton");
    moveToTile(2, 3);
    pressButton(sf::Mouse::Left);
    moveToTile(3, 2);
    EXPECT_EQ(selectedTiles(), (std::vector<std::string>{"2,2", "3,2", "2,3", "3,3"}));
    EXPECT_EQ(pointerText(), "Rock");
    releaseButton(sf::Mouse::Left);

    // A right click drops the brush: a drag then only selects.
    clickTile(4, 4, sf::Mouse::Right);
    EXPECT_EQ(editor().getBrushVisual(), TileVisual::nullTileVisual);
    EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::none);
    clearRequests();
    drag(2, 3, 5, 1);
    EXPECT_TRUE(requests().empty());
}

TEST_F(EditorModeTest, EditingKeysChangeTheBrushSeatCreatureAndWindows)
{
    const std::string fullness = "HorizontalPipe/FullnessDisplay";
    const std::string seat = "HorizontalPipe/SeatIdDisplay";
    const std::string creature = "HorizontalPipe/CreatureSpawnDisplay";
    EXPECT_EQ(widgetText(fullness), "Tile Fullness (T): 100%");
    EXPECT_EQ(widgetText(seat), "Seat id (Y): 1");

    pressKey(sf::Keyboard::T);
    EXPECT_EQ(editor().getBrushFullness(), 0.0);
    EXPECT_EQ(widgetText(fullness), "Tile Fullness (T): 0%");
    pressKey(sf::Keyboard::T);
    EXPECT_EQ(widgetText(fullness), "Tile Fullness (T): 100%");

    // Y walks the seats in the map's order and wraps.
    pressKey(sf::Keyboard::Y);
    EXPECT_EQ(widgetText(seat), "Seat id (Y): 2");
    pressKey(sf::Keyboard::Y);
    EXPECT_EQ(widgetText(seat), "Seat id (Y): 1");

    // C walks the creature classes and wraps.
    const int32_t classes = static_cast<int32_t>(map().numCreatureDefinitions());
    ASSERT_GT(classes, 1);
    const std::string first = widgetText(creature);
    EXPECT_EQ(first.rfind("Creature (C): ", 0), 0u);
    for (int32_t i = 1; i < classes; ++i)
        pressKey(sf::Keyboard::C);
    EXPECT_EQ(editor().getCurrentCreatureIndex(), classes - 1);
    pressKey(sf::Keyboard::C);
    EXPECT_EQ(editor().getCurrentCreatureIndex(), 0);
    EXPECT_EQ(widgetText(creature), first);

    // Delete asks the server to drop the copy; F5 asks it to save, and the level counts as
    // saved when it says so.
    clearRequests();
    clickWidget("MainTabControl/Tiles/RockButton");
    drag(2, 2, 2, 2);
    ASSERT_TRUE(editor().isLevelModified());
    clearRequests();
    pressKey(sf::Keyboard::Delete);
    pressKey(sf::Keyboard::F5);
    EXPECT_EQ(requestTypes(), (std::vector<ClientNotificationType>{
                                  ClientNotificationType::editorAskDeleteDraggableTileContainer,
                                  ClientNotificationType::askSaveMap}));
    EXPECT_TRUE(editor().isLevelModified());
    serverSays("Map saved successfully as: " + map().getLevelFileName());
    EXPECT_FALSE(editor().isLevelModified());

    // F10 toggles the options window; Escape asks before leaving.
    pressKey(sf::Keyboard::F10);
    EXPECT_TRUE(isVisible(EditorMode::OptionsWindow));
    pressKey(sf::Keyboard::F10);
    EXPECT_FALSE(isVisible(EditorMode::OptionsWindow));
    pressKey(sf::Keyboard::Escape);
    EXPECT_TRUE(isVisible(EditorMode::ConfirmExitWindow));
    clickWidget("ConfirmExit/NoOption");
    EXPECT_FALSE(isVisible(EditorMode::ConfirmExitWindow));

    // Behind a dialog the keys reach the GUI only.
    editor().showSaveDialog();
    EXPECT_EQ(editor().getKeyboardRouting(), KeyboardRouting::editorSave);
    pressKey(sf::Keyboard::Escape);
    pressKey(sf::Keyboard::T);
    EXPECT_FALSE(isVisible(EditorMode::ConfirmExitWindow));
    EXPECT_EQ(editor().getBrushFullness(), 100.0);
    clickWidget("MenuEditorSave/LevelWindowFrame/BackButton");
    EXPECT_EQ(editor().getKeyboardRouting(), KeyboardRouting::normal);
    EXPECT_FALSE(isVisible(EditorMode::SaveDialog));
}

TEST_F(EditorModeTest, SelectionBoxCoversTheDragAndItsRegionIsCopied)
{
    drag(7, 2, 4, 4);
    EXPECT_TRUE(editor().isSelectionBoxShown());
    const Ogre::AxisAlignedBox& box = editor().getSelectionBox();
    EXPECT_EQ(box.getMinimum(), Ogre::Vector3(3.5f, 1.5f, 0.0f));
    EXPECT_EQ(box.getMaximum(), Ogre::Vector3(7.5f, 4.5f, 2.0f));
    // A drag without an action only selects: nothing leaves.
    EXPECT_TRUE(requests().empty());

    // Edit > Copy takes the box's region, also after a right click hid the box.
    clickTile(9, 5, sf::Mouse::Right);
    EXPECT_FALSE(editor().isSelectionBoxShown());
    clearRequests();
    editor().copySelection();
    const std::vector<Request> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(describeInts(sent[0], 8, false), "editorAskCreateDraggableTileContainer 4 3 4 2 4 2 7 4");

    // Paste without a copy sends nothing.
    clearRequests();
    editor().pasteDraggableTileContainer();
    EXPECT_TRUE(requests().empty());
}

// With no action, a left click on a tile picks up the creature nearest to the pointer (in the
// editor any seat's); on a tile without one it starts selecting tiles. Either way the box
// shows that one tile.
TEST_F(EditorModeTest, LeftClickPicksUpTheNearestCreatureOrStartsASelection)
{
    map().setClientEditorMode(true);
    Creature* own = creature("Delver1");
    Creature* foreign = creature("Stoker1");
    struct Case
    {
        Ogre::Vector3 own;
        Ogre::Vector3 foreign;
        const char* expected;
    };
    // Both on tile (3, 3), the pointer over its middle.
    const Case cases[] = {
        {{3.0f, 3.0f, 0.0f}, {3.35f, 3.3f, 0.0f}, "Delver1"},
        {{2.65f, 3.35f, 0.0f}, {3.05f, 2.95f, 0.0f}, "Stoker1"},
    };
    for (const Case& c : cases)
    {
        own->setPosition(c.own);
        foreign->setPosition(c.foreign);
        clearRequests();
        clickTile(3, 3);
        const std::vector<Request> sent = requests();
        ASSERT_EQ(sent.size(), 1u) << c.expected;
        EXPECT_EQ(sent[0].type, ClientNotificationType::askEntityPickUp);
        BDPacket fields = sent[0].fields;
        int32_t type = 0;
        std::string name;
        fields >> type >> name;
        EXPECT_EQ(type, static_cast<int32_t>(GameEntityType::creature));
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::none);
        EXPECT_TRUE(editor().isSelectionBoxShown());
        EXPECT_EQ(editor().getSelectionBox().getMinimum(), Ogre::Vector3(2.5f, 2.5f, 0.0f));
    }

    // The selection lasts as long as the press: the release ends it (a right click then acts
    // as without it).
    clearRequests();
    moveToTile(4, 4);
    pressButton(sf::Mouse::Left);
    EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::selectTile);
    releaseButton(sf::Mouse::Left);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::none);
    EXPECT_EQ(editor().getSelectionBox().getMinimum(), Ogre::Vector3(3.5f, 3.5f, 0.0f));
    EXPECT_EQ(editor().getSelectionBox().getMaximum(), Ogre::Vector3(4.5f, 4.5f, 2.0f));
}

// With a creature in the hand, one right click puts it down, also right after a left click
// or a drag on the map (the selection those began is over with their release).
TEST_F(EditorModeTest, ARightClickDropsTheHandAfterALeftClickOrADrag)
{
    map().setClientEditorMode(true);
    Creature* worker = creature("Delver1");
    ASSERT_NE(worker, nullptr);
    struct Case
    {
        const char* what;
        int fromX;
        int fromY;
        int toX;
        int toY;
    };
    const Case cases[] = {
        {"a click", 4, 4, 4, 4},
        {"a drag", 2, 2, 5, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        localPlayer().pickUpEntity(worker);
        drag(c.fromX, c.fromY, c.toX, c.toY);
        clearRequests();
        clickTile(5, 2, sf::Mouse::Right);
        ASSERT_EQ(requests().size(), 1u);
        EXPECT_EQ(describeDrop(requests()[0]), "askHandDrop 5 2 1 Delver1");
        localPlayer().dropHand(map().getTile(3, 3), 0);
    }
}

namespace
{
//! How many line corners of debug geometry (the selection box) the scene holds.
size_t debugLineVertices()
{
    const Ogre::ManualObject* mesh = DebugDrawer::getSingleton().getManualObject();
    return mesh->getSections().at(0)->getRenderOperation()->vertexData->vertexCount;
}
}

// The red selection box is drawn while it is shown: a right click takes it out of the scene,
// and so does leaving the editor (the next screens share the scene's debug drawer).
TEST_F(EditorModeTest, TheSelectionBoxIsDrawnOnlyWhileShownAndNotAfterTheEditor)
{
    drag(2, 2, 4, 3);
    frame(0.02f);
    ASSERT_TRUE(editor().isSelectionBoxShown());
    EXPECT_GE(debugLineVertices(), 8u);
    clickTile(5, 2, sf::Mouse::Right);
    ASSERT_FALSE(editor().isSelectionBoxShown());
    frame(0.02f);
    EXPECT_LT(debugLineVertices(), 8u);

    drag(2, 2, 4, 3);
    frame(0.02f);
    ASSERT_GE(debugLineVertices(), 8u);
    mListener->getModeManager()->requestMode(ModeType::menuMain, false);
    mListener->getModeManager()->update(Ogre::FrameEvent{0.0f, 0.0f});
    ASSERT_EQ(mListener->getModeManager()->getCurrentModeType(), ModeType::menuMain);
    mScreen = nullptr;
    EXPECT_LT(debugLineVertices(), 8u);
}

// The Options button stays clickable after a menu of the menu bar was opened (an opened menu
// brings the bar to the front).
TEST_F(EditorModeTest, TheOptionsButtonWorksAfterAMenuWasOpened)
{
    clickWidget("Menubar/File");
    clickWidget("Menubar/File");
    clickWidget("OptionsButton");
    EXPECT_TRUE(isVisible("EditorOptionsWindow"));
    const CEGUI::Rectf bar = editor().getRootWindow()->getChild("Menubar")->getOuterRectClipper();
    const CEGUI::Rectf options = editor().getRootWindow()->getChild("OptionsButton")->getOuterRectClipper();
    EXPECT_LE(bar.right(), options.left()) << "the menu bar reaches under the Options button";
}

TEST_F(EditorModeTest, HudButtonsCreateForTheEditorSeat)
{
    pressKey(sf::Keyboard::Y);
    ASSERT_EQ(editor().getEditorSeatId(), 2);
    clearRequests();
    editor().handleHudButton(static_cast<int>(HudButton::worker));
    editor().handleHudButton(static_cast<int>(HudButton::fighter));
    editor().handleHudButton(static_cast<int>(HudButton::mapLight));
    const std::vector<Request> sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(describeInts(sent[0], 1, false), "editorCreateWorker 2");
    EXPECT_EQ(sent[1].type, ClientNotificationType::editorCreateFighter);
    BDPacket fighter = sent[1].fields;
    int32_t seatId = 0;
    std::string className;
    fighter >> seatId >> className;
    EXPECT_EQ(seatId, 2);
    EXPECT_EQ(className, map().getCreatureDefinition(0)->getClassName());
    EXPECT_EQ(sent[2].type, ClientNotificationType::editorAskCreateMapLight);
}

// A creature or a light comes into the hand and is put down with a right click: choosing one
// drops the room, trap or brush tool chosen before, which would take the click for itself.
TEST_F(EditorModeTest, ChoosingACreatureOrALightDropsTheOtherTools)
{
    struct Tool
    {
        const char* tab;
        const char* button;
        SelectedAction action;
    };
    const Tool tools[] = {
        {"Rooms", "TreasuryButton", SelectedAction::buildRoom},
        {"Traps", "CannonButton", SelectedAction::buildTrap},
        {"Tiles", "RockButton", SelectedAction::changeTile},
    };
    struct Maker
    {
        const char* tab;
        const char* button;
        ClientNotificationType request;
    };
    const Maker makers[] = {
        {"Creatures", "WorkerButton", ClientNotificationType::editorCreateWorker},
        {"Creatures", "FighterButton", ClientNotificationType::editorCreateFighter},
        {"Lights", "MapLightButton", ClientNotificationType::editorAskCreateMapLight},
    };
    for (const Tool& tool : tools)
    {
        for (const Maker& maker : makers)
        {
            clickTool(tool.tab, tool.button);
            ASSERT_EQ(editor().getPlayerSelection().getCurrentAction(), tool.action) << tool.button;
            clearRequests();
            clickTool(maker.tab, maker.button);
            EXPECT_EQ(requestTypes(), std::vector<ClientNotificationType>{maker.request}) << maker.button;
            EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::none)
                << tool.button << " then " << maker.button;
            EXPECT_EQ(editor().getBrushVisual(), TileVisual::nullTileVisual) << tool.button << " then " << maker.button;
        }
        // A class from the creatures menu too.
        clickTool(tool.tab, tool.button);
        editor().chooseCreature(0);
        EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::none) << tool.button;
    }

    // A tool of one kind replaces a tool of another.
    clickTool("Rooms", "TreasuryButton");
    clickTool("Tiles", "GoldButton");
    EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::changeTile);
    EXPECT_EQ(editor().getBrushVisual(), TileVisual::goldGround);
    clickTool("Traps", "CannonButton");
    EXPECT_EQ(editor().getPlayerSelection().getCurrentAction(), SelectedAction::buildTrap);
    EXPECT_EQ(editor().getPlayerSelection().getNewRoomType(), RoomType::nullRoomType);
}

// The level counts as saved only when the server says it saved it: after a refused save a
// load still asks first (a saved level opens at once: the flag decides). A name typed without ".level" is saved as a level file, and the save
// dialog then lists the new file.
TEST_F(EditorModeTest, OnlyASaveTheServerConfirmsClearsTheModifiedFlag)
{
    const std::string skirmish = mResources.getUserLevelPathSkirmish();
    clickWidget("MainTabControl/Tiles/RockButton");
    drag(2, 2, 2, 2);
    ASSERT_TRUE(editor().isLevelModified());

    // The quick save, refused: still modified, and a load asks.
    clearRequests();
    pressKey(sf::Keyboard::F5);
    EXPECT_EQ(requestTypes(), std::vector<ClientNotificationType>{ClientNotificationType::askSaveMap});
    EXPECT_EQ(editor().getSavesPending(), 1);
    serverSays("Map could not be saved because player hand is not empty");
    EXPECT_EQ(editor().getSavesPending(), 0);
    EXPECT_TRUE(editor().isLevelModified());
    editor().requestLevelLoad(skirmish + "Other.level");
    EXPECT_TRUE(isVisible(EditorMode::ConfirmLoadWindow));
    clickWidget("ConfirmLoad/NoOption");

    // Save as under a bare name: the request as typed, then a failure, then a success.
    editor().showSaveDialog();
    setEditText("MenuEditorSave/LevelWindowFrame/FilePath", skirmish);
    editor().refreshSaveList();
    setEditText("MenuEditorSave/LevelWindowFrame/FileName", "Fresh");
    const std::string status = "MenuEditorSave/LevelWindowFrame/StatusText";
    for (const bool succeeds : {false, true})
    {
        clearRequests();
        clickWidget("MenuEditorSave/LevelWindowFrame/SaveButton");
        std::vector<Request> sent = requests();
        ASSERT_EQ(sent.size(), 1u);
        std::string folder;
        std::string name;
        sent[0].fields >> folder >> name;
        EXPECT_EQ(name, "Fresh");
        EXPECT_TRUE(editor().isLevelModified());
        const std::string path = boost::filesystem::canonical(skirmish).string() + "/Fresh.level";
        if (!succeeds)
        {
            serverSays("Couldn't not save map file as: " + path + "\nPlease check logs.");
            EXPECT_TRUE(editor().isLevelModified());
            EXPECT_EQ(widgetText(status), "The level was not saved (see the event messages).");
            continue;
        }
        TestSupport::writeFile(path, "written by the server");
        serverSays("Map saved successfully as: " + path);
        EXPECT_FALSE(editor().isLevelModified());
        EXPECT_EQ(widgetText(status), "Saved as Fresh.level");
    }
    auto* list = static_cast<CEGUI::Listbox*>(
        screen().getRootWindow()->getChild("MenuEditorSave/LevelWindowFrame/LevelSelect"));
    EXPECT_NE(list->findItemWithText("Fresh.level", nullptr), nullptr);
}

TEST_F(EditorModeTest, SaveAsOnlyIntoTheUserLevelFoldersAndAsksBeforeReplacing)
{
    const std::string status = "MenuEditorSave/LevelWindowFrame/StatusText";
    const std::string skirmish = mResources.getUserLevelPathSkirmish();
    editor().showSaveDialog();

    struct Case
    {
        std::string folder;
        std::string name;
        std::string shown;
    };
    const Case refused[] = {
        {skirmish, "", LevelFolders::NO_FILE_NAME},
        {skirmish, "../escape.level", LevelFolders::BAD_FILE_NAME},
        {skirmish, "/tmp/escape.level", LevelFolders::BAD_FILE_NAME},
        {skirmish, "..", LevelFolders::BAD_FILE_NAME},
        {mDir.path(), "elsewhere.level", LevelFolders::BAD_FOLDER},
        {skirmish + "../", "up.level", LevelFolders::BAD_FOLDER},
    };
    for (const Case& c : refused)
    {
        clearRequests();
        setEditText("MenuEditorSave/LevelWindowFrame/FilePath", c.folder);
        setEditText("MenuEditorSave/LevelWindowFrame/FileName", c.name);
        clickWidget("MenuEditorSave/LevelWindowFrame/SaveButton");
        EXPECT_EQ(widgetText(status), c.shown) << c.folder << " " << c.name;
        EXPECT_TRUE(requests().empty()) << c.name;
    }

    // A new name in the user's skirmish folder: the folder and the name go to the server.
    clearRequests();
    setEditText("MenuEditorSave/LevelWindowFrame/FilePath", skirmish);
    setEditText("MenuEditorSave/LevelWindowFrame/FileName", "Fresh.level");
    clickWidget("MenuEditorSave/LevelWindowFrame/SaveButton");
    std::vector<Request> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, ClientNotificationType::askSaveMap);
    std::string folder;
    std::string name;
    sent[0].fields >> folder >> name;
    EXPECT_EQ(folder, skirmish);
    EXPECT_EQ(name, "Fresh.level");

    // An existing file: nothing leaves until the player says yes.
    TestSupport::writeFile(skirmish + "Fresh.level", "old");
    clearRequests();
    clickWidget("MenuEditorSave/LevelWindowFrame/SaveButton");
    EXPECT_TRUE(requests().empty());
    ASSERT_TRUE(isVisible(EditorMode::ConfirmOverwriteWindow));
    clickWidget("ConfirmOverwrite/NoOption");
    EXPECT_FALSE(isVisible(EditorMode::ConfirmOverwriteWindow));
    EXPECT_TRUE(requests().empty());
    clickWidget("MenuEditorSave/LevelWindowFrame/SaveButton");
    clickWidget("ConfirmOverwrite/YesOption");
    EXPECT_EQ(requestTypes(), std::vector<ClientNotificationType>{ClientNotificationType::askSaveMap});
    EXPECT_EQ(TestSupport::readFile(skirmish + "Fresh.level"), "old");
}

TEST_F(EditorModeTest, FileDialogListsTheFolderAndWalksIt)
{
    const std::string skirmish = mResources.getUserLevelPathSkirmish();
    TestSupport::writeFile(skirmish + "Cave.level", "not a level");
    TestSupport::writeFile(skirmish + "notes.txt", "text");
    boost::filesystem::create_directories(skirmish + "Drafts");
    editor().showLoadDialog();
    setEditText("MenuEditorLoad/LevelWindowFrame/FilePath", skirmish);
    editor().refreshLoadList();

    auto* list = static_cast<CEGUI::Listbox*>(screen().getRootWindow()->getChild("MenuEditorLoad/LevelWindowFrame/LevelSelect"));
    auto listed = [list] {
        std::vector<std::string> names;
        for (size_t i = 0; i < list->getItemCount(); ++i)
            names.push_back(Gui::fromGuiString(list->getListboxItemFromIndex(i)->getText()));
        if (!names.empty())
            std::sort(names.begin() + 1, names.end());
        return names;
    };
    // "Only levels" starts ticked: the other file is left out; unticked, it shows.
    EXPECT_EQ(listed(), (std::vector<std::string>{"../", "Cave.level", "Drafts"}));
    clickWidget("MenuEditorLoad/LevelWindowFrame/OnlyLevel");
    EXPECT_EQ(listed(), (std::vector<std::string>{"../", "Cave.level", "Drafts", "notes.txt"}));

    // One click on a level shows its description; a broken file says so.
    for (size_t i = 0; i < list->getItemCount(); ++i)
        if (Gui::fromGuiString(list->getListboxItemFromIndex(i)->getText()) == "Cave.level")
            list->setItemSelectState(i, true);
    editor().onLoadListClicked();
    EXPECT_EQ(widgetText("MenuEditorLoad/LevelWindowFrame/MapDescriptionText"), "Invalid map");

    // "../" lists the parent folder.
    list->clearAllSelections();
    list->setItemSelectState(static_cast<size_t>(0), true);
    editor().onLoadListClicked();
    EXPECT_EQ(widgetText("MenuEditorLoad/LevelWindowFrame/FilePath"),
        boost::filesystem::path(skirmish.substr(0, skirmish.size() - 1)).parent_path().generic_string());
}

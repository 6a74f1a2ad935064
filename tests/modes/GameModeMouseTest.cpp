// The in-game screen under the mouse: the dig click and drag, hovering, picking up,
// dropping and slapping creatures, presses that go to the GUI, and the pause.

#include "GameScreenFixture.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "modes/InputManager.h"
#include "network/ClientNotification.h"
#include "rooms/RoomType.h"

#include <CEGUI/CEGUI.h>

using namespace gamescreen;

namespace
{
std::vector<std::string> described(const std::vector<Request>& requests, int count, bool endsWithBool)
{
    std::vector<std::string> out;
    for (const Request& request : requests)
        out.push_back(describeInts(request, count, endsWithBool));
    return out;
}
}

TEST_F(GameScreenTest, TheFixtureMapsTilesToPixelsAndBack)
{
    for (const auto& tile : std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {8, 2}, {10, 5}})
    {
        moveToTile(tile.first, tile.second);
        EXPECT_EQ(input().mXPos, tile.first);
        EXPECT_EQ(input().mYPos, tile.second);
    }
}

TEST_F(GameScreenTest, AClickMarksOneTileAndADragMarksTheRectangle)
{
    // Hovering with no action shows nothing and queues nothing.
    moveToTile(8, 2);
    EXPECT_TRUE(selectedTiles().empty());

    clickTile(8, 2);
    EXPECT_EQ(described(requests(), 4, true), std::vector<std::string>{"askMarkTiles 8 2 8 2 true"});
    EXPECT_EQ(mode().getPlayerSelection().getCurrentAction(), SelectedAction::none);
    EXPECT_TRUE(selectedTiles().empty());
    clearRequests();

    // Press on (7, 3), drag over (8, 2) to (10, 1): the rectangle follows the mouse.
    moveToTile(7, 3);
    pressButton(sf::Mouse::Left);
    EXPECT_EQ(mode().getPlayerSelection().getCurrentAction(), SelectedAction::selectTile);
    moveToTile(8, 2);
    EXPECT_EQ(selectedTiles(), (std::vector<std::string>{"7,2", "8,2", "7,3", "8,3"}));
    moveToTile(10, 1);
    EXPECT_EQ(selectedTiles().size(), 12u);
    EXPECT_TRUE(requests().empty());
    releaseButton(sf::Mouse::Left);
    EXPECT_EQ(described(requests(), 4, true), std::vector<std::string>{"askMarkTiles 10 1 7 3 true"});
    EXPECT_TRUE(selectedTiles().empty());
    clearRequests();

    // A press on a tile the player has marked unmarks.
    map().getTile(9, 2)->setMarkedForDigging(true, &localPlayer());
    clickTile(9, 2);
    EXPECT_EQ(described(requests(), 4, true), std::vector<std::string>{"askMarkTiles 9 2 9 2 false"});
}

TEST_F(GameScreenTest, HoverPicksOutTheSelectionsKindOfCreature)
{
    Creature* worker = creature("Delver1");
    Creature* enemy = creature("Stoker1");
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(enemy, nullptr);

    // No action: allied creatures.
    moveToTile(3, 3);
    EXPECT_EQ(input().mEntityHovered, worker);
    moveToTile(9, 5);
    EXPECT_EQ(input().mEntityHovered, nullptr);

    // A spell against enemies: the enemy worker, not our own.
    mode().getPlayerSelection().setCurrentAction(SelectedAction::castSpell);
    mode().getPlayerSelection().setNewSpellType(static_cast<SpellType>(7));
    moveToTile(9, 5);
    EXPECT_EQ(input().mEntityHovered, enemy);
    moveToTile(3, 3);
    EXPECT_EQ(input().mEntityHovered, nullptr);
}

TEST_F(GameScreenTest, TheHighlightFollowsCreaturesAndLetsGoOfOneThatLeaves)
{
    Creature* worker = creature("Delver1");
    ASSERT_NE(worker, nullptr);
    const Ogre::Vector3 home = worker->getPosition();
    moveToTile(5, 3);
    ASSERT_EQ(input().mEntityHovered, nullptr);

    // The pointer stays; the worker walks under it and lights up, walks away and goes dark.
    worker->setPosition(Ogre::Vector3(5.0f, 3.0f, home.z));
    EXPECT_EQ(input().mEntityHovered, worker);
    worker->setPosition(home);
    EXPECT_EQ(input().mEntityHovered, nullptr);

    // Highlighted, it goes out of sight: the server's removeEntity takes it off the map and
    // the map deletes it; the mouse moves on over its tile and beyond.
    worker->setPosition(Ogre::Vector3(5.0f, 3.0f, home.z));
    ASSERT_EQ(input().mEntityHovered, worker);
    BDPacket removal;
    removal << static_cast<int32_t>(GameEntityType::creature) << std::string("Delver1")
            << static_cast<uint32_t>(GameMapType::gameMap);
    ASSERT_TRUE(mClient->handle(ServerNotificationType::removeEntity, removal));
    EXPECT_EQ(input().mEntityHovered, nullptr);
    map().processDeletionQueue();
    ASSERT_EQ(creature("Delver1"), nullptr);
    moveToTile(4, 3);
    moveToTile(5, 3);
    EXPECT_EQ(input().mEntityHovered, nullptr);
}

TEST_F(GameScreenTest, TheHandPicksUpDropsAndSlaps)
{
    // The fields: the entity's kind and name, the drop tile.
    clickTile(3, 3, sf::Mouse::Left);
    clickTile(3, 3, sf::Mouse::Right);
    std::vector<Request> sent = requests();
    ASSERT_EQ(requestTypes(), (std::vector<ClientNotificationType>{
                                  ClientNotificationType::askEntityPickUp, ClientNotificationType::askSlapEntity}));
    for (Request& request : sent)
    {
        int32_t type = 0;
        std::string name;
        request.fields >> type >> name;
        EXPECT_EQ(type, static_cast<int32_t>(GameEntityType::creature));
        EXPECT_EQ(name, "Delver1");
    }
    clearRequests();
    Creature* worker = creature("Delver1");
    localPlayer().pickUpEntity(worker);
    clickTile(5, 2, sf::Mouse::Right);
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(describeDrop(requests()[0]), "askHandDrop 5 2 1 Delver1");
    localPlayer().dropHand(map().getTile(3, 3), 0);

    struct Row
    {
        const char* what;
        sf::Mouse::Button button;
        int x;
        int y;
        bool holding;
        SelectedAction action;
        std::vector<ClientNotificationType> expected;
    };
    using T = ClientNotificationType;
    const Row rows[] = {
        {"left on the enemy: a dig click", sf::Mouse::Left, 9, 5, false, SelectedAction::none, {T::askMarkTiles}},
        {"right on the enemy", sf::Mouse::Right, 9, 5, false, SelectedAction::none, {}},
        {"right with an action: only the action goes", sf::Mouse::Right, 3, 3, false, SelectedAction::buildRoom, {}},
        {"right holding, on our ground", sf::Mouse::Right, 4, 4, true, SelectedAction::none, {T::askHandDrop}},
        {"right holding, on dirt ground (a worker)", sf::Mouse::Right, 3, 5, true, SelectedAction::none, {T::askHandDrop}},
        {"right holding, on the enemy's ground", sf::Mouse::Right, 8, 5, true, SelectedAction::none, {}},
        {"right holding, on a wall", sf::Mouse::Right, 8, 1, true, SelectedAction::none, {}},
    };
    for (const Row& row : rows)
    {
        clearRequests();
        if (row.holding)
            localPlayer().pickUpEntity(worker);
        mode().getPlayerSelection().setCurrentAction(row.action);
        clickTile(row.x, row.y, row.button);
        EXPECT_EQ(requestTypes(), row.expected) << row.what;
        if (row.button == sf::Mouse::Right)
        {
            EXPECT_EQ(mode().getPlayerSelection().getCurrentAction(), SelectedAction::none) << row.what;
        }
        if (row.holding)
            localPlayer().dropHand(map().getTile(3, 3), 0);
    }
}

TEST_F(GameScreenTest, PressesOnTheGuiAndOnAPausedMapDoNothingOnTheMap)
{
    // A press on the HUD's tab control: the release does not apply the action either.
    const sf::Vector2i tabs = pixelOfWidget("MainTabControl");
    moveMouse(tabs.x, tabs.y);
    pressButton(sf::Mouse::Left);
    EXPECT_TRUE(input().mMouseDownOnCEGUIWindow);
    EXPECT_FALSE(input().mLMouseDown);
    releaseButton(sf::Mouse::Left);
    EXPECT_TRUE(requests().empty());

    // The quit confirmation pauses the map; presses on it do nothing.
    pressKey(sf::Keyboard::Escape);
    EXPECT_TRUE(map().getGamePaused());
    EXPECT_TRUE(isVisible(GameMode::ConfirmExitWindow));
    // A tile beside the confirmation (a press on the window itself would answer it).
    clickTile(2, 2);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(mode().getPlayerSelection().getCurrentAction(), SelectedAction::none);
    pressKey(sf::Keyboard::Escape);
    EXPECT_FALSE(map().getGamePaused());
    EXPECT_FALSE(isVisible(GameMode::ConfirmExitWindow));
    clickTile(8, 2);
    EXPECT_EQ(requestTypes(), std::vector<ClientNotificationType>{ClientNotificationType::askMarkTiles});

    // A press on the window's very border is ignored.
    clearRequests();
    moveMouse(0, 300);
    pressButton(sf::Mouse::Left);
    releaseButton(sf::Mouse::Left);
    EXPECT_TRUE(requests().empty());
}

// Over any window of the GUI the map has no hover: the creature lit up under the pointer goes
// dark and none lights up on the last tile, the tiles picked out under the pointer and the
// hover text go (it would cover the buttons' tooltips), and the keeper hand hides. Back over
// the map all of it returns. Also when a window opens under a pointer that stays still.
TEST_F(GameScreenTest, OverAnyGuiWindowTheMapHasNoHoverNoHoverTextAndNoHand)
{
    Creature* worker = creature("Delver1");
    ASSERT_NE(worker, nullptr);
    const Ogre::Vector3 home = worker->getPosition();
    CEGUI::GUIContext& gui = CEGUI::System::getSingleton().getDefaultGUIContext();
    CEGUI::Window* notice = mode().getRootWindow()->getChild(GameMode::WaitingText);
    CEGUI::Window* objectives = mode().getRootWindow()->getChild(GameMode::ObjectivesWindow);
    const CEGUI::Rectf tabArea = mode().getRootWindow()->getChild("MainTabControl")->getOuterRectClipper();
    const sf::Vector2i emptyPanel(static_cast<int>(tabArea.right()) - 12, static_cast<int>(tabArea.bottom()) - 12);
    moveMouse(emptyPanel.x, emptyPanel.y);
    ASSERT_EQ(gui.getWindowContainingMouse()->getType(), "DefaultWindow") << "not the panel's empty part";

    struct Place
    {
        const char* what;
        sf::Vector2i pixel;
        //! Shown for the place only (it lies over the tiles used).
        CEGUI::Window* window;
    };
    const Place places[] = {
        {"the top bar", pixelOfWidget("HorizontalPipe"), nullptr},
        {"the build panel's empty part", emptyPanel, nullptr},
        {"a button of the build panel", pixelOfWidget("MainTabControl/Creatures/WorkerButton"), nullptr},
        {"the Options button", pixelOfWidget("OptionsButton"), nullptr},
        {"the pause notice", pixelOfWidget(GameMode::WaitingText), notice},
        {"a window", pixelOfWidget(GameMode::ObjectivesWindow), objectives},
    };
    for (const Place& place : places)
    {
        SCOPED_TRACE(place.what);
        if (place.window != nullptr)
            place.window->hide();
        // The worker under the pointer lights up.
        mode().getPlayerSelection().setCurrentAction(SelectedAction::none);
        moveToTile(3, 3);
        ASSERT_EQ(input().mEntityHovered, worker);
        ASSERT_FALSE(mode().isPointerOverGui());
        if (place.window != nullptr)
            place.window->show();
        moveMouse(place.pixel.x, place.pixel.y);
        EXPECT_EQ(input().mEntityHovered, nullptr);
        EXPECT_FALSE(input().isPointerOnMap());
        EXPECT_TRUE(mode().isPointerOverGui()) << "the hand shows";
        // It walks off the tile and back under where the pointer was: it stays dark.
        worker->setPosition(Ogre::Vector3(4.0f, 3.0f, home.z));
        worker->setPosition(home);
        EXPECT_EQ(input().mEntityHovered, nullptr);

        // A room to build: its tile and price follow the pointer over the map only.
        if (place.window != nullptr)
            place.window->hide();
        mode().getPlayerSelection().setCurrentAction(SelectedAction::buildRoom);
        mode().getPlayerSelection().setNewRoomType(RoomType::dormitory);
        moveToTile(4, 2);
        ASSERT_EQ(pointerText().rfind("Build ", 0), 0u) << pointerText();
        ASSERT_FALSE(selectedTiles().empty());
        if (place.window != nullptr)
            place.window->show();
        moveMouse(place.pixel.x, place.pixel.y);
        EXPECT_EQ(pointerText(), "");
        EXPECT_TRUE(selectedTiles().empty());
        // Moves over the window leave the map alone.
        moveMouse(place.pixel.x + 1, place.pixel.y);
        EXPECT_EQ(pointerText(), "");
        EXPECT_TRUE(selectedTiles().empty());

        // Back over the map.
        if (place.window != nullptr)
            place.window->hide();
        moveToTile(4, 2);
        EXPECT_EQ(pointerText().rfind("Build ", 0), 0u) << pointerText();
        EXPECT_FALSE(selectedTiles().empty());
        EXPECT_FALSE(mode().isPointerOverGui());
        EXPECT_TRUE(input().isPointerOnMap());
    }
    worker->setPosition(home);

    // The pause notice comes up under a pointer that stays on the worker.
    mode().getPlayerSelection().setCurrentAction(SelectedAction::none);
    const sf::Vector2i noticePixel = pixelOfWidget(GameMode::WaitingText);
    worker->setPosition(Ogre::Vector3(6.0f, 3.0f, home.z));
    moveMouse(noticePixel.x, noticePixel.y);
    ASSERT_TRUE(input().isPointerOnMap()) << "no tile under the notice";
    const int32_t x = input().mXPos;
    const int32_t y = input().mYPos;
    worker->setPosition(Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), home.z));
    ASSERT_EQ(input().mEntityHovered, worker);
    notice->show();
    frame(0.02f);
    EXPECT_EQ(input().mEntityHovered, nullptr);
    EXPECT_TRUE(mode().isPointerOverGui());
    worker->setPosition(Ogre::Vector3(static_cast<float>(x) + 0.1f, static_cast<float>(y), home.z));
    EXPECT_EQ(input().mEntityHovered, nullptr);
    // A click on the notice goes to it, not to the tile behind.
    pressButton(sf::Mouse::Left);
    releaseButton(sf::Mouse::Left);
    EXPECT_TRUE(requests().empty());
    worker->setPosition(home);
}

TEST_F(GameScreenTest, HudButtonsAndARoomBuiltThroughItsCheck)
{
    // The creature buttons put a creature of the kind into the hand (on the server).
    clickWidget("MainTabControl/Creatures/WorkerButton");
    clickWidget("MainTabControl/Creatures/FighterButton");
    EXPECT_EQ(requestTypes(), (std::vector<ClientNotificationType>{
                                  ClientNotificationType::askPickupWorker, ClientNotificationType::askPickupFighter}));
    clearRequests();

    // A dormitory over our ground: the price follows the pointer, the release asks for it.
    mode().getPlayerSelection().setCurrentAction(SelectedAction::buildRoom);
    mode().getPlayerSelection().setNewRoomType(RoomType::dormitory);
    moveToTile(4, 2);
    EXPECT_EQ(pointerText().rfind("Build ", 0), 0u) << pointerText();
    moveToTile(4, 2);
    pressButton(sf::Mouse::Left);
    moveToTile(5, 3);
    EXPECT_EQ(selectedTiles(), (std::vector<std::string>{"4,2", "5,2", "4,3", "5,3"}));
    releaseButton(sf::Mouse::Left);
    ASSERT_EQ(requestTypes(), std::vector<ClientNotificationType>{ClientNotificationType::askBuildRoom});
    Request request = requests()[0];
    uint32_t roomType = 0;
    uint32_t count = 0;
    request.fields >> roomType >> count;
    EXPECT_EQ(roomType, static_cast<uint32_t>(RoomType::dormitory));
    EXPECT_EQ(count, 4u);
    clearRequests();

    // The sell button of the rooms tab, then a click on the treasury.
    auto* tabs = dynamic_cast<CEGUI::TabControl*>(mode().getRootWindow()->getChild("MainTabControl"));
    ASSERT_NE(tabs, nullptr);
    tabs->setSelectedTab("Rooms");
    clickWidget("MainTabControl/Rooms/DestroyRoomButton");
    EXPECT_EQ(mode().getPlayerSelection().getCurrentAction(), SelectedAction::destroyRoom);
    clickTile(1, 1);
    EXPECT_EQ(requestTypes(), std::vector<ClientNotificationType>{ClientNotificationType::askSellRoomTiles});
}

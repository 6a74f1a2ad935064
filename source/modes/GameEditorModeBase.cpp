/*
 * Carries what the map screens have in common: the console, the chat and event panes, the minimap,
 * tile culling and the way from the pointer to a tile. The constructor looks up the client's map
 * and connects the widgets, and the destructor ends the connection and empties the map. In
 * between, each frame start follows the pointer, ages the texts and passes fresh view corners to
 * culling and minimap, while the frame end writes the queued chat and event lines to their panes.
 * Map, root window and singletons may be null, so the methods test them before use.
 */
#include "modes/GameEditorModeBase.h"

#include "BDApplication.h"
#include "camera/CameraManager.h"
#include "camera/CullingManager.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/SkillManager.h"
#include "gamemap/GameMap.h"
#include "modes/GameEditorModeConsole.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "network/ChatMessage.h"
#include "network/ClientNotification.h"
#include "network/EventMessage.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/MiniMap.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <CEGUI/CEGUI.h>

#include <OgreFrameListener.h>
#include <OgreRenderWindow.h>

#include <algorithm>
#include <exception>
#include <limits>

namespace
{
const std::string ChatText = "GameChatWindow/GameChatText";
const std::string EventText = "GameEventText";
}

// ---------------------------------------------------------------------------------------
// GUI slots

bool ActionSelector::operator()(const CEGUI::EventArgs&) const
{
    // The selectors change the player's selection only; the true they return tells CEGUI that the
    // event is handled.
    mSelection->setCurrentAction(mAction);
    return true;
}

// Sets the action together with the room type, so that the type is not left beside the action of
// an earlier button.
bool RoomSelector::operator()(const CEGUI::EventArgs&) const
{
    mSelection->setCurrentAction(SelectedAction::buildRoom);
    mSelection->setNewRoomType(mType);
    return true;
}

bool TrapSelector::operator()(const CEGUI::EventArgs&) const
{
    mSelection->setCurrentAction(SelectedAction::buildTrap);
    mSelection->setNewTrapType(mType);
    return true;
}

bool SpellSelector::operator()(const CEGUI::EventArgs&) const
{
    mSelection->setCurrentAction(SelectedAction::castSpell);
    mSelection->setNewSpellType(mType);
    return true;
}

// Passes the button on as a plain number, so one slot type serves several HUD buttons and the mode
// decides what each does.
bool GuiNotifier::operator()(const CEGUI::EventArgs&) const
{
    mMode->handleHudButton(static_cast<int>(mButton));
    return true;
}

// ---------------------------------------------------------------------------------------
// Life

GameEditorModeBase::GameEditorModeBase(ModeManager* modeManager, ModeType modeType, CEGUI::Window* rootWindow)
    : AbstractApplicationMode(modeManager, modeType)
    , mKeyboardRouting(KeyboardRouting::normal)
    , mRootWindow(rootWindow)
    , mGameMap(nullptr)
    , mChatDisplayTime(0.0f)
    , mChatFlags(0)
    , mKeepReplay(false)
    , mViewCorners(4, Ogre::Vector3::ZERO)
{
    // Without a frame listener the map stays null, and the methods that need it return early.
    if (const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        mGameMap = frameListener->getClientGameMap();

    // One console at a time: the previous screen and its console are gone already.
    try
    {
        mConsole = std::make_unique<GameEditorModeConsole>(modeManager);
        // The handler captures this, which is sound because the screen owns the console and
        // destroys it in its own destructor.
        mConsole->setLeaveHandler([this]() { leaveConsole(); });
    }
    catch (const std::exception& e)
    {
        // The screen works without its console.
        BD_LOG_ERR(std::string("The console could not start: ") + e.what());
        mConsole.reset();
    }

    subscribe(Gui::miniMap, CEGUI::Window::EventMouseClick,
        CEGUI::Event::Subscriber(&GameEditorModeBase::onMiniMapClick, this));
    subscribe(Gui::destroyRoomButton, CEGUI::Window::EventMouseClick,
        ActionSelector(SelectedAction::destroyRoom, mPlayerSelection));
    subscribe(Gui::destroyTrapButton, CEGUI::Window::EventMouseClick,
        ActionSelector(SelectedAction::destroyTrap, mPlayerSelection));
    // The skill buttons are connected by SkillManager, which gets this mode, the root window and
    // the selection that the buttons change.
    SkillManager::connectGuiButtons(*this, mRootWindow, mPlayerSelection);
    subscribe(Gui::workerButton, CEGUI::PushButton::EventClicked, GuiNotifier(HudButton::worker, *this));
    subscribe(Gui::fighterButton, CEGUI::PushButton::EventClicked, GuiNotifier(HudButton::fighter, *this));

    if (CEGUI::Window* chatText = findWidget(ChatText))
    {
        chatText->setText("");
        chatText->hide();
    }
    // The event pane shows while it holds events only (empty, it would be a dark box over the map).
    if (CEGUI::Window* eventText = findWidget(EventText))
    {
        eventText->setText("");
        eventText->hide();
    }

    // Comes last because it needs both the map and the minimap widget found through the root
    // window.
    startMiniMapAndCulling();
}

// The order matters. Culling and minimap go first, since culling was built on the map, then the
// client leaves before the local server stops. The pointer to the hovered entity is dropped before
// clearAll() empties the map, so that it cannot dangle.
GameEditorModeBase::~GameEditorModeBase()
{
    mCullingManager.reset();
    mMiniMap.reset();
    mEventMessages.clear();

    // The game ends with the screen.
    BDClient* client = BDClient::getSingletonPtr();
    // mKeepReplay is read at this moment, so it has to be set before the screen is destroyed.
    if (client != nullptr && client->isConnected())
        client->disconnect(mKeepReplay);
    BDServer* server = BDServer::getSingletonPtr();
    if (server != nullptr && server->isConnected())
        server->stopServer();
    // The hovered creature goes with the map, and nothing is under the pointer until the next
    // screen's map is. (At shut-down the mode manager destroys the input manager before the
    // screen.)
    if (InputManager* inputManager = InputManager::getSingletonPtr())
    {
        inputManager->mEntityHovered = nullptr;
        inputManager->leaveMap();
    }
    if (mGameMap != nullptr)
        mGameMap->clearAll();
    mConsole.reset();
}

// ---------------------------------------------------------------------------------------
// Minimap and culling

Ogre::Camera* GameEditorModeBase::updateViewCorners()
{
    // With no active camera the result is null and mViewCorners keeps its last values, at first
    // four zero vectors. Callers use the result to tell whether the corners are fresh.
    const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    Ogre::Camera* camera = frameListener != nullptr ? frameListener->getActiveCamera() : nullptr;
    if (camera != nullptr)
        CullingManager::computeIntersectionPoints(camera, mViewCorners);
    return camera;
}

void GameEditorModeBase::startMiniMapAndCulling()
{
    if (mGameMap == nullptr)
        return;
    // A layout without the minimap widget still gets culling.
    if (CEGUI::Window* window = findWidget(Gui::miniMap))
        mMiniMap.reset(MiniMap::createMiniMap(window));
    mCullingManager = std::make_unique<CullingManager>(mGameMap, CullingManager::SCREEN_CULLING_MASK);
    // Without a camera the manager exists but tile culling has not been started.
    if (Ogre::Camera* camera = updateViewCorners())
        mCullingManager->startTileCulling(camera, mViewCorners);
}

// Rebuilds both on the current map. Tile culling is stopped with the corners of the present view
// before its manager is released, and the start then computes them again.
void GameEditorModeBase::restartMiniMapAndCulling()
{
    if (mCullingManager != nullptr)
    {
        if (Ogre::Camera* camera = updateViewCorners())
            mCullingManager->stopTileCulling(camera, mViewCorners);
    }
    mCullingManager.reset();
    mMiniMap.reset();
    startMiniMapAndCulling();
}

bool GameEditorModeBase::onMiniMapClick(const CEGUI::EventArgs& e)
{
    // The cast holds because this slot is subscribed to EventMouseClick, which CEGUI fires with
    // MouseEventArgs.
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(e);
    const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    // The click counts as handled even when there is nowhere to fly to.
    if (mMiniMap == nullptr || frameListener == nullptr || frameListener->getCameraManager() == nullptr)
        return true;
    const Ogre::Vector2 position = mMiniMap->getWorldPositionFromClick(
        static_cast<int32_t>(mouse.position.d_x), static_cast<int32_t>(mouse.position.d_y));
    frameListener->getCameraManager()->flyToPosition(position);
    return true;
}

void GameEditorModeBase::deactivate()
{
    mEventMessages.clear();
    // The waiting lines go with their messages; otherwise showReceivedLines() would still append
    // them at the frame end.
    mPendingEvents.clear();
    setWidgetVisible(EventText, false);
}

void GameEditorModeBase::onFrameStarted(const Ogre::FrameEvent& evt)
{
    followPointer();
    refreshEventTexts(evt.timeSinceLastFrame);
    // Computed once per frame, ahead of both users, so that culling and minimap work from the same
    // view. Without a camera the minimap still updates, from the last corners.
    Ogre::Camera* camera = updateViewCorners();
    if (mCullingManager != nullptr && camera != nullptr)
        mCullingManager->update(camera, mViewCorners);
    if (mMiniMap != nullptr)
        mMiniMap->update(evt.timeSinceLastFrame, mViewCorners);
}

// ---------------------------------------------------------------------------------------
// Chat and events

void GameEditorModeBase::applyChatVisibility()
{
    // mChatFlags is a set of bits, and the pane stays up while any reason to show it is left.
    setWidgetVisible(ChatText, mChatFlags != 0);
}

void GameEditorModeBase::onFrameEnded(const Ogre::FrameEvent&)
{
    // Lines gathered during the frame reach each pane in one append instead of one per message.
    showReceivedLines();
}

void GameEditorModeBase::addChatMessage(const ChatMessage& message)
{
    mPendingChat.add(message.getFormattedText());
    // Each message starts the countdown anew, so the pane stays for the full time after the latest
    // one. The text itself waits in mPendingChat until the frame end.
    mChatDisplayTime = CHAT_DISPLAY_SECONDS;
    mChatFlags |= CHAT_FLAG_RECEIVED;
    applyChatVisibility();
}

// Takes ownership of the message. It is kept in mEventMessages for a later rebuild of the pane,
// and its text is queued separately for the next append.
void GameEditorModeBase::addEventMessage(EventMessage* message)
{
    if (message == nullptr)
        return;
    mEventMessages.emplace_back(message);
    // The pane keeps no more: the oldest go with their lines.
    if (mEventMessages.size() > Gui::TEXT_PANE_MAX_LINES)
        mEventMessages.erase(mEventMessages.begin(),
            mEventMessages.end() - static_cast<std::ptrdiff_t>(Gui::TEXT_PANE_MAX_LINES));
    // The raw pointer is still good here: the trim above removes from the front, and the new
    // message is at the back.
    mPendingEvents.add(message->getFormattedText());
    setWidgetVisible(EventText, true);
}

void GameEditorModeBase::showReceivedLines()
{
    if (!mPendingChat.empty())
        if (CEGUI::Window* chatText = findWidget(ChatText))
            Gui::appendToTextPane(*chatText, Gui::toGuiString(mPendingChat.take()));
    if (!mPendingEvents.empty())
        if (CEGUI::Window* eventText = findWidget(EventText))
            Gui::appendToTextPane(*eventText, Gui::toGuiString(mPendingEvents.take()));
    // Lines whose widget was not found are dropped here, so that the queues do not grow from frame
    // to frame.
    mPendingChat.clear();
    mPendingEvents.clear();
}

// Drops events that are too old, then counts the chat pane down. The event pane is rewritten only
// if a message went, since plain additions are handled by showReceivedLines().
void GameEditorModeBase::refreshEventTexts(float dt)
{
    // The age limit used when there is no frame listener to ask.
    float maxAge = 20.0f;
    if (const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        maxAge = frameListener->getEventMaxTimeDisplay();

    const std::size_t before = mEventMessages.size();
    mEventMessages.erase(std::remove_if(mEventMessages.begin(), mEventMessages.end(),
                             [maxAge](const std::unique_ptr<EventMessage>& message) {
                                 return message->isOlderThan(maxAge);
                             }),
        mEventMessages.end());
    if (mEventMessages.size() != before)
    {
        // The pane is written anew from the lines that stay, those not shown yet among them.
        mPendingEvents.clear();
        std::string texts;
        for (const std::unique_ptr<EventMessage>& message : mEventMessages)
            texts += message->getFormattedText();
        // Cuts the older lines off the front, so that the text starts with the newest ones the
        // pane may hold.
        texts.erase(0, Gui::newestPaneLinesStart(texts));
        if (CEGUI::Window* eventText = findWidget(EventText))
        {
            CEGUI::Scrollbar* scrollbar = Gui::textScrollbar(*eventText);
            // Read before the text is replaced and put back afterwards, so that a player who has
            // scrolled keeps the place.
            const float position = scrollbar != nullptr ? scrollbar->getScrollPosition() : 0.0f;
            eventText->setText(Gui::toGuiString(texts));
            if (scrollbar != nullptr)
                scrollbar->setScrollPosition(position);
            // Hides the pane once the last event has gone.
            eventText->setVisible(!mEventMessages.empty());
        }
    }

    if (mChatDisplayTime > 0.0f)
    {
        // A frame longer than the time left ends the countdown at exactly zero: with 0.05 left and
        // a dt of 0.1 the time becomes 0, not -0.05, and the block is not entered again until the
        // next message.
        if (dt >= mChatDisplayTime)
        {
            mChatDisplayTime = 0.0f;
            // Clears this one reason only; another flag keeps the chat on screen.
            mChatFlags &= ~CHAT_FLAG_RECEIVED;
            applyChatVisibility();
        }
        else
        {
            mChatDisplayTime -= dt;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Console

void GameEditorModeBase::enterConsole()
{
    // Without a console the keys stay on the map.
    if (mConsole == nullptr)
        return;
    // The routing changes here and is set back in leaveConsole(), which the console calls through
    // the handler given to it in the constructor.
    mKeyboardRouting = KeyboardRouting::console;
    mConsole->show();
}

void GameEditorModeBase::leaveConsole()
{
    // Set first, so that activate() runs with the keys already back on the map.
    mKeyboardRouting = KeyboardRouting::normal;
    activate();
}

// ---------------------------------------------------------------------------------------
// Widgets

CEGUI::Window* GameEditorModeBase::findWidget(const std::string& path) const
{
    if (mRootWindow == nullptr)
        return nullptr;
    // Asked first because CEGUI's getChild() throws for an unknown path; this way a missing widget
    // costs a log entry and callers get null.
    if (!mRootWindow->isChild(path))
    {
        BD_LOG_ERR("No widget " + path);
        return nullptr;
    }
    return mRootWindow->getChild(path);
}

void GameEditorModeBase::setWidgetVisible(const std::string& path, bool visible) const
{
    if (CEGUI::Window* window = findWidget(path))
        window->setVisible(visible);
}

void GameEditorModeBase::subscribe(const std::string& path, const CEGUI::String& eventName,
    const CEGUI::Event::Subscriber& slot)
{
    // The connection is handed to addEventConnection() for keeping. If the widget is missing, the
    // slot is simply left unconnected.
    if (CEGUI::Window* window = findWidget(path))
        addEventConnection(window->subscribeEvent(eventName, slot));
}

void GameEditorModeBase::handleCameraBookmarkKey(OIS::KeyCode key)
{
    const BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    if (frameListener == nullptr || frameListener->getCameraManager() == nullptr)
        return;
    // Shift held means storing the view under the key.
    const bool store = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Shift);
    getInputManager().handleCameraBookmarkKey(key, store, frameListener->getCameraManager()->getActiveCameraNode());
}

// Copies each page's tooltip to its tab button, which CEGUI creates itself under a generated name.
// Paths are tested with isChild() rather than findWidget(), so a missing pane or button is passed
// over without a log entry.
void GameEditorModeBase::setupTabTooltips(const std::string& path)
{
    if (mRootWindow == nullptr || !mRootWindow->isChild(path + "/__auto_TabPane__"))
        return;
    CEGUI::Window* tabPane = mRootWindow->getChild(path + "/__auto_TabPane__");
    for (size_t i = 0; i < tabPane->getChildCount(); ++i)
    {
        CEGUI::Window* page = tabPane->getChildAtIdx(i);
        // For a path "Tabs" and a page "Rooms" this gives
        // "Tabs/__auto_TabPane__Buttons/__auto_btnRooms".
        const CEGUI::String buttonPath = path + "/__auto_TabPane__Buttons/__auto_btn" + page->getName();
        if (!mRootWindow->isChild(buttonPath))
            continue;
        mRootWindow->getChild(buttonPath)->setTooltipText(page->getProperty("TooltipText"));
    }
}

InputManager& GameEditorModeBase::getInputManager() const
{
    return mModeManager->getInputManager();
}

// The base lets no window through; isPointerOverMap() asks this for windows other than the root.
bool GameEditorModeBase::letsPointerThrough(const CEGUI::Window&) const
{
    return false;
}

bool GameEditorModeBase::isPointerOverMap() const
{
    const CEGUI::Window* window = windowUnderPointer();
    return window == nullptr || window == mRootWindow || letsPointerThrough(*window);
}

// Stricter than isPointerOverMap(): a window that lets the pointer through still keeps the wheel
// for itself.
bool GameEditorModeBase::wheelReachesMap() const
{
    const CEGUI::Window* window = windowUnderPointer();
    return window == nullptr || window == mRootWindow;
}

bool GameEditorModeBase::isPointerOverGui() const
{
    return !isPointerOverMap() || AbstractApplicationMode::isPointerOverGui();
}

// Returns whether the pointer is over the map. When it has moved onto a window, the pointer text
// and the tile marks are cleared, and isPointerOnMap() keeps that from being repeated each frame.
bool GameEditorModeBase::followPointer()
{
    if (isPointerOverMap())
        return true;
    InputManager& input = getInputManager();
    if (!input.isPointerOnMap())
        return false;
    input.leaveMap();
    showText(Ogre::ColourValue::White, "");
    // A drag that passes over a window keeps its marked tiles while the left button is down or a
    // container is being dragged.
    if (!input.mLMouseDown && !input.mContainerDragged)
        clearTileSelection();
    return false;
}

bool GameEditorModeBase::pressReachesMap(const OIS::MouseEvent& arg)
{
    const bool overMap = isPointerOverMap();
    InputManager& input = getInputManager();
    // Recorded before the other checks, so it tells where the press landed even if the press is
    // refused further down.
    input.mMouseDownOnCEGUIWindow = !overMap;
    if (!overMap)
        return false;

    Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    if (player == nullptr)
    {
        // Static, so the message is logged once per program run, however many presses or screens
        // follow.
        static bool logged = false;
        if (!logged)
            BD_LOG_ERR("LOCAL PLAYER DOES NOT EXIST!!");
        logged = true;
        return false;
    }

    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    const Ogre::RenderWindow* renderWindow = frameListener != nullptr ? frameListener->getRenderWindow() : nullptr;
    if (renderWindow != nullptr && !renderWindow->isFullScreen())
    {
        // In a window, presses on the outermost coordinates are refused: at a width of 800 these
        // are x 0 and x 800. Full screen skips the test.
        const int32_t x = arg.state.X.abs;
        const int32_t y = arg.state.Y.abs;
        if (x == 0 || y == 0 || x == static_cast<int32_t>(renderWindow->getWidth())
            || y == static_cast<int32_t>(renderWindow->getHeight()))
            return false;
    }
    return true;
}

// Besides finding the tile, this stores the ground position and moves the mouse light there, also
// when the point has no tile. If the pointer misses the map surface, both stay as they were.
Tile* GameEditorModeBase::findTileUnderMouse(const OIS::MouseEvent& arg)
{
    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    Ogre::Vector3 ground;
    if (frameListener == nullptr || !frameListener->findMapSurfaceFromMouse(arg, ground))
        return nullptr;
    getInputManager().mMouseGroundPosition = ground;
    if (RenderManager* renderManager = RenderManager::getSingletonPtr())
        renderManager->moveMouseLight(ground.x, ground.y);
    return tileAt(ground);
}

Tile* GameEditorModeBase::tileAt(const Ogre::Vector3& point) const
{
    if (mGameMap == nullptr)
        return nullptr;
    // Tiles are centred on whole coordinates, so rounding finds the right one: x 3.6 lies on tile
    // 4, which spans 3.5 to 4.5.
    return mGameMap->getTile(Helper::roundFloat(point.x), Helper::roundFloat(point.y));
}

// Finds the entity on the tile that passes the test and lies closest to the point in the x and y
// plane; height is ignored. The test is not called with a null entity.
GameEntity* GameEditorModeBase::nearestEntity(const Tile* tile, const Ogre::Vector3& point,
    const std::function<bool(GameEntity*)>& test)
{
    if (tile == nullptr)
        return nullptr;
    GameEntity* nearest = nullptr;
    Ogre::Real nearestDistance = std::numeric_limits<Ogre::Real>::max();
    for (GameEntity* entity : tile->getEntitiesInTile())
    {
        if (entity == nullptr || !test(entity))
            continue;
        const Ogre::Real dx = entity->getPosition().x - point.x;
        const Ogre::Real dy = entity->getPosition().y - point.y;
        // The square is enough for comparing: offsets of 3 and 4 give 25, and no root is needed.
        const Ogre::Real distance = dx * dx + dy * dy;
        // At equal distance the entity met first stays.
        if (nearest != nullptr && distance >= nearestDistance)
            continue;
        nearest = entity;
        nearestDistance = distance;
    }
    return nearest;
}

// True means that the server was asked, not that the drop has happened. The cheap checks come
// first, and the test for an empty hand also protects the front() call below.
bool GameEditorModeBase::askHandDrop(Tile* tile) const
{
    Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    BDClient* client = BDClient::getSingletonPtr();
    if (player == nullptr || tile == nullptr || player->numObjectsInHand() == 0 || client == nullptr
        || !client->isConnected() || !player->isDropHandPossible(tile, 0))
        return false;
    ClientNotification* notification = new ClientNotification(ClientNotificationType::askHandDrop);
    // Tile position first, then the entity at the front of the hand, the same one that
    // isDropHandPossible() was asked about by index 0.
    notification->mPacket << tile->getX() << tile->getY();
    Player::writeDroppedEntity(notification->mPacket, *player->getObjectsInHand().front());
    client->queueClientNotification(notification);
    return true;
}

// ---------------------------------------------------------------------------------------
// InputCommand

void GameEditorModeBase::selectTileRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Clearing first makes the rectangle replace the old marks instead of adding to them.
    clearTileSelection();
    if (mGameMap == nullptr)
        return;
    const Player* player = mGameMap->getLocalPlayer();
    for (Tile* tile : mGameMap->rectangularRegion(x1, y1, x2, y2))
        tile->setSelected(true, player);
}

void GameEditorModeBase::selectTileList(const std::vector<Tile*>& tiles)
{
    clearTileSelection();
    if (mGameMap == nullptr)
        return;
    const Player* player = mGameMap->getLocalPlayer();
    // Null entries in the list are skipped.
    for (Tile* tile : tiles)
        if (tile != nullptr)
            tile->setSelected(true, player);
}

// Visits the whole map, since no list of marked tiles is kept: a map of 100 by 100 means 10,000
// tiles per call. Marks are removed for the local player, the same one the select methods set them
// for.
void GameEditorModeBase::clearTileSelection()
{
    if (mGameMap == nullptr)
        return;
    const Player* player = mGameMap->getLocalPlayer();
    for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
        for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
            if (Tile* tile = mGameMap->getTile(x, y))
                tile->setSelected(false, player);
}

void GameEditorModeBase::showText(const Ogre::ColourValue& colour, const std::string& text)
{
    TextRenderer* textRenderer = TextRenderer::getSingletonPtr();
    if (textRenderer == nullptr)
        return;
    // Colour and text belong to the one box beside the pointer, so each call replaces the last; an
    // empty text blanks it, as followPointer() does.
    textRenderer->setColor(BDApplication::pointerInfoBox, colour);
    textRenderer->setText(BDApplication::pointerInfoBox, text);
}

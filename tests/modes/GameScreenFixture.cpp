/*
 * Builds a client screen on a small hand-made map, then lets tests drive it and read what it did.
 * levelText turns MapRows into a level file, which is loaded into the listener's map; the
 * constructor then fills in the teams, tile visuals and local player that a server would supply,
 * and starts the requested mode near the end. Input helpers wrap actions as SFML events for the
 * input manager, and results are read back from the client's queue, the map or the widgets.
 * Presses and wheel turns take their position from the CEGUI cursor, so the mouse has to be moved
 * first.
 */
#include "GameScreenFixture.h"

#include "BDApplication.h"
#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/MapHandler.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "rooms/Room.h"
#include "network/ClientNotification.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/TextRenderer.h"
#include "utils/ConfigManager.h"

#include <CEGUI/CEGUI.h>
#include <OgreCamera.h>
#include <OgreFrameListener.h>
#include <OgreRoot.h>
#include <Overlay/OgreOverlayElement.h>
#include <Overlay/OgreOverlayManager.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>

namespace gamescreen
{
// The row index is y and the character index is x, so the G in the fourth row is tile (8, 3). The
// first row's length becomes the map width, so all rows must be equally long. Moving the claimed
// ground also means checking the seat starts, the room tiles and the creature positions in the
// texts below, which are written out separately.
const std::vector<std::string> GameScreenTest::MapRows = {
    "RRRRRRRRRRRR",
    "R111111DDDDR",
    "R111111DDDDR",
    "R111111DGDDR",
    "R111111....R",
    "R......2222R",
    "RRRRRRRRRRRR",
};

namespace
{
// First part of the level file, ahead of the tiles. The text starts directly after the opening
// parenthesis, so the version is on the file's first line with no blank line before it.
const char* const SeatsAndGoals = R"(Barrowdeep_Version:0.7.1
[Info]
Name	Game screen test
Description	A small cave for the screen's tests.
TileSet	Default
Music	Deep Halls.ogg
FightMusic	Clash in the Dark.ogg
[/Info]
[Seats]
[Seat]
seatId	1
teamId	1
player	Human
faction	Barrowfolk
startingX	3
startingY	2
colorId	1
gold	3000
goldMined	0
mana	1000
[SkillDone]
roomTreasury
roomDormitory
spellSummonWorker
[/SkillDone]
[SkillNotAllowed]
[/SkillNotAllowed]
[SkillPending]
[/SkillPending]
[/Seat]
[Seat]
seatId	2
teamId	2
player	AI
faction	Emberhost
startingX	9
startingY	5
colorId	2
gold	3000
goldMined	0
mana	1000
[SkillDone]
[/SkillDone]
[SkillNotAllowed]
[/SkillNotAllowed]
[SkillPending]
[/SkillPending]
[/Seat]
[/Seats]
[Goals]
KillAllEnemies	nullptr
[/Goals]
)";

// Last part of the level file, after the tiles. The treasury tiles (1, 1) and (2, 1) and the
// worker at (3, 3) lie on ground of seat 1, the worker at (9, 5) on ground of seat 2.
const char* const Entities = R"([Rooms]
[Room]
3	Treasury_1	1	2
1	1
2	1
[/Room]
[/Rooms]
[Traps]
[/Traps]
[Lights]
[/Lights]
[Creatures]
1	Delver1	Creature_Delver.mesh	3	3	0	Delver	1	0	max	100	0	0	none	none	nullSkillType	none	0
2	Stoker1	Creature_Stoker.mesh	9	5	0	Stoker	1	0	max	100	0	0	none	none	nullSkillType	none	0
[/Creatures]
[Spells]
[/Spells]
[CraftedTraps]
[/CraftedTraps]
[SkillEntity]
[/SkillEntity]
[GiftBoxEntity]
[/GiftBoxEntity]
[Missiles]
[/Missiles]
[TreasuryObject]
[/TreasuryObject]
[Chickens]
[/Chickens]
)";

//! The level file of the rows.
std::string levelText(const std::vector<std::string>& rows)
{
    std::ostringstream tiles;
    // The size line is width, then height: 12 and 7 for MapRows. It reads rows[0], so rows must
    // not be empty.
    tiles << "[Tiles]\n" << rows[0].size() << " " << rows.size() << "\n";
    for (size_t y = 0; y < rows.size(); ++y)
    {
        for (size_t x = 0; x < rows[y].size(); ++x)
        {
            tiles << x << "\t" << y << "\t";
            // Each tile line is x, y, type, fullness and, for claimed ground only, the seat. The G
            // at (8, 3) becomes 8, 3, 2, 100, and the 1 at (1, 1) becomes 1, 1, 1, 0, 1. Any
            // character without its own case is written as unclaimed open ground.
            switch (rows[y][x])
            {
            case 'R':
                tiles << "3\t100\n";
                break;
            case 'D':
                tiles << "1\t100\n";
                break;
            case 'G':
                tiles << "2\t100\n";
                break;
            case '1':
            case '2':
                tiles << "1\t0\t" << rows[y][x] << "\n";
                break;
            default:
                tiles << "1\t0\n";
                break;
            }
        }
    }
    tiles << "[/Tiles]\n";
    return SeatsAndGoals + tiles.str() + Entities;
}

sf::Event mouseMoveEvent(int x, int y)
{
    sf::Event event;
    // sf::Event holds its data in a union, so the type set here has to match the member filled
    // next.
    event.type = sf::Event::MouseMoved;
    event.mouseMove = sf::Event::MouseMoveEvent{x, y};
    return event;
}
}

QueuingClient::QueuingClient()
{
    setSource(SocketClientSource::socket);
}

QueuingClient::~QueuingClient()
{
    // The queue is emptied first because clearRequests puts back the source it found; the source
    // can only be set to none after that. Both happen before the BDClient destructor runs.
    clearRequests();
    setSource(SocketClientSource::none);
}

void QueuingClient::clearRequests()
{
    // A replay deletes what is queued instead of sending it.
    const SocketClientSource source = getSource();
    // The replay source is only borrowed for this one call. Restoring the saved source afterwards
    // lets later requests queue up as before.
    setSource(SocketClientSource::replay);
    sendClientNotifications();
    setSource(source);
}

GameScreenTest::GameScreenTest() : GameScreenTest(ModeType::game)
{
}

GameScreenTest::GameScreenTest(ModeType screenType)
{
    // The sounds folder is created before its path goes to the ConfigManager. It and the
    // configuration file path both lie under the temporary directory.
    boost::filesystem::create_directories(mDir.path() + "sounds");
    mConfig = std::make_unique<ConfigManager>(
        std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg", mDir.path() + "sounds/");
    mGui = std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window());
    mTextRenderer = std::make_unique<TextRenderer>();
    // pointerText() looks this box up by the same name, so it must exist before a test asks for
    // the pointer's text.
    mTextRenderer->addTextBox(BDApplication::pointerInfoBox, "", 0, 0, 200, 50, Ogre::ColourValue::White);
    mClient = std::make_unique<QueuingClient>();
    mListener = std::make_unique<BDFrameListener>("mainmenuscene.cfg", mStack.window(), mGui.get());

    // The map belongs to the listener; mMap is a borrowed pointer that is valid only as long as
    // mListener lives.
    mMap = mListener->getClientGameMap();
    const std::string levelPath = mDir.path() + "game_screen.level";
    {
        // The inner block closes the stream, so the whole text is on disk before the level is read
        // back.
        std::ofstream level(levelPath);
        level << levelText(MapRows);
    }
    // The creature classes, as the level message brings them (the configuration keeps them).
    for (const auto& definition : mConfig->getCreatureDefinitions())
        mMap->addCreatureDefinition(new CreatureDefinition(*definition.second));
    // Failures throw because googletest's fatal assertions cannot be used in a constructor. The
    // throw makes the test fail instead of letting it run on a half-loaded map.
    if (!MapHandler::readGameMapFromFile(levelPath, *mMap))
        throw std::runtime_error("the test level does not load");
    mMap->setAllNeighbors();
    // As the client's entity messages place them (without meshes: the test has none).
    for (Creature* creature : mMap->getCreatures())
    {
        // Relies on the definitions having been added to the map above, before the level was read.
        creature->setupDefinition(*mMap, mConfig->getCreatureDefinitionDefaultWorker());
        // The value passed is the one the creature already has, so what counts here is the rest of
        // the work setPosition does.
        creature->setPosition(creature->getPosition());
    }

    // The seat lobby's outcome: each seat on its own team; the local seat sees the whole map.
    mMap->getSeatById(1)->setTeamId(1);
    mMap->getSeatById(2)->setTeamId(2);
    for (int32_t y = 0; y < mMap->getMapSizeY(); ++y)
        for (int32_t x = 0; x < mMap->getMapSizeX(); ++x)
        {
            // What the server's tile messages would show: claimed floors and room floors.
            Tile* tile = mMap->getTile(x, y);
            // The computed visual comes first so that the override below has the last word. Tile
            // (1, 1) gets the treasury's visual, (3, 3) the claimed ground, while the unclaimed
            // (1, 5) and all walls keep the computed one.
            tile->computeTileVisual();
            if (tile->getSeat() != nullptr && tile->getFullness() == 0.0)
                tile->setTileVisual(tile->getCoveringRoom() != nullptr
                        ? Tile::tileVisualForRoomType(tile->getCoveringRoom()->getType())
                        : TileVisual::claimedGround);
            mMap->getTile(x, y)->setLocalPlayerHasVision(true);
        }

    // The player has to be known in four places: the map's player list, seat 1, the map's local
    // player and the client. The fixture keeps a bare pointer and does not delete it.
    mLocalPlayer = new Player(mMap, 1);
    mLocalPlayer->setNickname("Tester");
    mMap->addPlayer(mLocalPlayer);
    mMap->getSeatById(1)->setPlayer(mLocalPlayer);
    mMap->setLocalPlayer(mLocalPlayer);
    mClient->setPlayer(mLocalPlayer);
    mMap->setTurnNumber(5);

    // The request takes effect in the update call, so the current mode is read only after it. The
    // map, the seats and the local player are set up before this point, ready for the screen when
    // it starts.
    mListener->getModeManager()->requestMode(screenType, true);
    mListener->getModeManager()->update(Ogre::FrameEvent{0.0f, 0.0f});
    mScreen = dynamic_cast<GameEditorModeBase*>(mListener->getModeManager()->getCurrentMode());
    mMode = dynamic_cast<GameMode*>(mScreen);
    if (mScreen == nullptr || mScreen->getModeType() != screenType)
        throw std::runtime_error("no game or editor screen");
    // The view of the game start, over the middle of the map.
    mListener->resetCamera(Ogre::Vector3(6.0f, -4.0f, 16.0f));
    // Drops whatever was queued during the setup, so a test finds only the requests it caused
    // itself.
    clearRequests();
}

GameScreenTest::~GameScreenTest()
{
    // Takes the parts down in the reverse of their creation, while the window in mStack still
    // exists. The members are declared in creation order, so a throw in the constructor unwinds
    // them in the same sequence.
    mListener.reset();
    mClient.reset();
    mTextRenderer.reset();
    mGui.reset();
    mConfig.reset();
}

InputManager& GameScreenTest::input()
{
    return mListener->getModeManager()->getInputManager();
}

Creature* GameScreenTest::creature(const std::string& name)
{
    return mMap->getCreature(name);
}

void GameScreenTest::moveMouse(int x, int y)
{
    input().handleEvent(mouseMoveEvent(x, y));
}

void GameScreenTest::moveToTile(int x, int y)
{
    const sf::Vector2i pixel = pixelOfTile(x, y);
    moveMouse(pixel.x, pixel.y);
}

void GameScreenTest::wheel(float delta)
{
    // The event carries the cursor's current position, so turning the wheel does not move the
    // pointer. Call moveMouse or moveToTile first to choose where it acts.
    const CEGUI::Vector2f cursor = CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().getPosition();
    sf::Event event;
    event.type = sf::Event::MouseWheelScrolled;
    event.mouseWheelScroll = sf::Event::MouseWheelScrollEvent{sf::Mouse::VerticalWheel, delta,
        static_cast<int>(cursor.d_x), static_cast<int>(cursor.d_y)};
    input().handleEvent(event);
}

void GameScreenTest::buttonEvent(sf::Event::EventType type, sf::Mouse::Button button)
{
    const CEGUI::Vector2f cursor = CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().getPosition();
    sf::Event event;
    event.type = type;
    event.mouseButton = sf::Event::MouseButtonEvent{button, static_cast<int>(cursor.d_x), static_cast<int>(cursor.d_y)};
    input().handleEvent(event);
}

void GameScreenTest::pressButton(sf::Mouse::Button button)
{
    buttonEvent(sf::Event::MouseButtonPressed, button);
}

void GameScreenTest::releaseButton(sf::Mouse::Button button)
{
    buttonEvent(sf::Event::MouseButtonReleased, button);
}

void GameScreenTest::clickTile(int x, int y, sf::Mouse::Button button)
{
    // The move must come first, since both button events read their position from the cursor.
    moveToTile(x, y);
    pressButton(button);
    releaseButton(button);
}

void GameScreenTest::keyEvent(sf::Event::EventType type, sf::Keyboard::Key key)
{
    sf::Event event;
    event.type = type;
    // All four modifier flags are false. Pressing LShift and then Num1 through this helper
    // therefore sends a Num1 event that carries no Shift.
    event.key = sf::Event::KeyEvent{key, false, false, false, false};
    input().handleEvent(event);
}

void GameScreenTest::pressKey(sf::Keyboard::Key key)
{
    keyEvent(sf::Event::KeyPressed, key);
}

void GameScreenTest::releaseKey(sf::Keyboard::Key key)
{
    keyEvent(sf::Event::KeyReleased, key);
}

void GameScreenTest::typeText(const std::string& text)
{
    for (char c : text)
    {
        sf::Event event;
        event.type = sf::Event::TextEntered;
        // Each byte becomes one event and no key events are sent. The cast keeps bytes above 127
        // small: 0xE9 arrives as 233, where a signed char would turn into a huge code. A
        // multi-byte UTF-8 character would arrive as several characters.
        event.text.unicode = static_cast<unsigned char>(c);
        input().handleEvent(event);
    }
}

void GameScreenTest::frame(float seconds)
{
    const Ogre::FrameEvent event{seconds, seconds};
    mScreen->onFrameStarted(event);
    mListener->getModeManager()->update(event);
    // The update may have switched modes, so the end of the frame goes to whichever mode is
    // current now, if there is one.
    if (AbstractApplicationMode* current = mListener->getModeManager()->getCurrentMode())
        current->onFrameEnded(event);
}

sf::Vector2i GameScreenTest::pixelOfTile(int x, int y) const
{
    const Ogre::Camera* camera = mListener->getActiveCamera();
    // The middle of the tile's drawn surface, where the screen finds the tile under the pointer.
    const GameMap* map = mListener->getClientGameMap();
    const Tile* tile = map != nullptr ? map->getTile(x, y) : nullptr;
    const Ogre::Real height = tile != nullptr ? BDFrameListener::tileSurfaceHeight(*tile) : 0.0f;
    const Ogre::Vector3 world(static_cast<Ogre::Real>(x), static_cast<Ogre::Real>(y), height);
    // Ogre divides by w when it multiplies a Matrix4 with a Vector3, so x and y come out between
    // -1 and 1 for points inside the view.
    const Ogre::Vector3 clip = camera->getProjectionMatrix() * (camera->getViewMatrix() * world);
    // The y axis is flipped because pixel rows count downwards: 0.5, 0.5 lands at three quarters
    // of the width and one quarter of the height. Nothing is clamped, so a tile out of view gives
    // a pixel outside the window.
    return sf::Vector2i(static_cast<int>((clip.x + 1.0f) * 0.5f * ClientStack::Width),
        static_cast<int>((1.0f - clip.y) * 0.5f * ClientStack::Height));
}

sf::Vector2i GameScreenTest::pixelOfWidget(const std::string& path) const
{
    // CEGUI throws when no widget has this path, so a misspelt name ends the test. The clipped
    // area is used, which puts the point on the part its parents leave showing.
    const CEGUI::Window* window = mScreen->getRootWindow()->getChild(path);
    const CEGUI::Rectf area = window->getOuterRectClipper();
    return sf::Vector2i(static_cast<int>((area.left() + area.right()) * 0.5f),
        static_cast<int>((area.top() + area.bottom()) * 0.5f));
}

void GameScreenTest::clickWidget(const std::string& path)
{
    const sf::Vector2i pixel = pixelOfWidget(path);
    moveMouse(pixel.x, pixel.y);
    pressButton(sf::Mouse::Left);
    releaseButton(sf::Mouse::Left);
}

std::vector<Request> GameScreenTest::requests() const
{
    std::vector<Request> out;
    for (const ClientNotification* notification : mClient->getQueuedNotifications())
    {
        // The packet is copied, so reading from the request leaves the queued notification
        // untouched and requests() can be called repeatedly.
        Request request{notification->mType, notification->mPacket};
        int32_t type = 0;
        // The packet begins with its own type. Reading it here leaves the copy positioned at the
        // first real field.
        request.fields >> type;
        out.push_back(std::move(request));
    }
    return out;
}

std::vector<ClientNotificationType> GameScreenTest::requestTypes() const
{
    std::vector<ClientNotificationType> types;
    for (const Request& request : requests())
        types.push_back(request.type);
    return types;
}

std::vector<std::string> GameScreenTest::selectedTiles() const
{
    std::vector<std::string> tiles;
    for (int32_t y = 0; y < mMap->getMapSizeY(); ++y)
        for (int32_t x = 0; x < mMap->getMapSizeX(); ++x)
            if (mMap->getTile(x, y)->getSelected())
                tiles.push_back(std::to_string(x) + "," + std::to_string(y));
    return tiles;
}

bool GameScreenTest::isVisible(const std::string& path) const
{
    // This is the widget's own flag; a widget inside a hidden parent can still report true.
    return mScreen->getRootWindow()->getChild(path)->isVisible();
}

std::string GameScreenTest::widgetText(const std::string& path) const
{
    return Gui::fromGuiString(mScreen->getRootWindow()->getChild(path)->getText());
}

std::string GameScreenTest::pointerText() const
{
    return Ogre::OverlayManager::getSingleton().getOverlayElement(BDApplication::pointerInfoBox)->getCaption();
}

void GameScreenTest::draw()
{
    mStack.root().renderOneFrame();
}

GameScreenTest::TextScroll GameScreenTest::textScroll(const std::string& path) const
{
    // Looks for the scroll bar that CEGUI creates inside the text widget. If the child is of
    // another type, all values stay 0, which reads as at the end and not overflowing.
    const auto* bar = dynamic_cast<const CEGUI::Scrollbar*>(
        mScreen->getRootWindow()->getChild(path + "/__auto_vscrollbar__"));
    TextScroll scroll;
    if (bar != nullptr)
    {
        scroll.position = bar->getScrollPosition();
        scroll.document = bar->getDocumentSize();
        scroll.page = bar->getPageSize();
    }
    return scroll;
}

float GameScreenTest::restingCameraHeight()
{
    CameraManager* camera = mListener->getCameraManager();
    // Advances the camera by 100 steps of 0.05, five seconds in all, without drawing. The count is
    // fixed and rest is not checked, so a longer movement would need more steps.
    for (int i = 0; i < 100; ++i)
        camera->updateCameraFrameTime(0.05f);
    return camera->getActiveCameraNodePosition().z;
}

std::string describeDrop(const Request& request)
{
    // Reading moves a packet's position, so the const request is read through a copy. Fields 4, 2,
    // 0 and Delver1 give the type's name followed by "4 2 0 Delver1".
    BDPacket fields = request.fields;
    int32_t x = 0;
    int32_t y = 0;
    int32_t kind = 0;
    std::string name;
    fields >> x >> y >> kind >> name;
    if (!fields)
        return ClientNotification::typeToString(request.type) + " (cut short)";
    return ClientNotification::typeToString(request.type) + " " + std::to_string(x) + " " + std::to_string(y) + " "
        + std::to_string(kind) + " " + name;
}

// The count covers only the integers; the bool comes on top. With count 2 and endsWithBool, the
// fields 5, 7 and true give the type's name and "5 7 true". The reads are not checked as in
// describeDrop, so count must match the packet.
std::string describeInts(const Request& request, int count, bool endsWithBool)
{
    BDPacket fields = request.fields;
    std::string text = ClientNotification::typeToString(request.type);
    for (int i = 0; i < count; ++i)
    {
        int32_t value = 0;
        fields >> value;
        text += " " + std::to_string(value);
    }
    if (endsWithBool)
    {
        bool flag = false;
        fields >> flag;
        text += flag ? " true" : " false";
    }
    return text;
}
}

#ifndef BD_TESTS_MODES_GAMESCREENFIXTURE_H
#define BD_TESTS_MODES_GAMESCREENFIXTURE_H

// The in-game screen (or the editor) in a real client window, on a small map drawn as text, with a client
// that counts as connected but never sends: the requests that the screen queues stay in the
// client's queue for the test to read. Input goes in as window events through the input
// manager, as the main loop hands them on; the camera is the game's, placed as at game start.

#include "../client/ClientStack.h"
#include "../client/LogCapture.h"

#include "gamemap/GameMap.h"
#include "modes/GameMode.h"
#include "network/BDClient.h"
#include "network/BDPacket.h"
#include "network/ClientNotificationType.h"
#include "network/ServerNotificationType.h"

#include <SFML/Window/Event.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class BDFrameListener;
class ConfigManager;
class Creature;
class Gui;
class Player;
class TextRenderer;

namespace gamescreen
{
//! A client whose requests stay queued; it counts as connected to a socket.
class QueuingClient : public BDClient
{
public:
    QueuingClient();
    ~QueuingClient() override;
    //! Deletes the queued requests unsent.
    void clearRequests();
    //! Hands one server message (its fields, after the type) to the client.
    bool handle(ServerNotificationType type, BDPacket& packet) { return processMessage(type, packet); }
};

//! One queued request: its type and its fields, readable in order.
struct Request
{
    ClientNotificationType type;
    BDPacket fields;
};

class GameScreenTest : public ::testing::Test
{
protected:
    //! The map, one row per line from y = 0 up: R rock, D dirt wall, G gold wall, . dirt
    //! ground, 1 and 2 ground claimed by that seat. Seat 1 (the local player, gold 3000)
    //! has a treasury on (1, 1) and (2, 1) and a worker on (3, 3); seat 2 a worker on (9, 5).
    static const std::vector<std::string> MapRows;

    GameScreenTest();
    //! The screen of that kind (the game or the editor) on the same map.
    explicit GameScreenTest(ModeType screenType);
    ~GameScreenTest() override;

    GameMode& mode() { return *mMode; }
    GameEditorModeBase& screen() { return *mScreen; }
    GameMap& map() { return *mMap; }
    Player& localPlayer() { return *mLocalPlayer; }
    InputManager& input();
    Creature* creature(const std::string& name);

    // ---- input, as window events
    void moveMouse(int x, int y);
    void moveToTile(int x, int y);
    void wheel(float delta);
    void buttonEvent(sf::Event::EventType type, sf::Mouse::Button button);
    void keyEvent(sf::Event::EventType type, sf::Keyboard::Key key);
    void pressButton(sf::Mouse::Button button);
    void releaseButton(sf::Mouse::Button button);
    void clickTile(int x, int y, sf::Mouse::Button button = sf::Mouse::Left);
    void pressKey(sf::Keyboard::Key key);
    void releaseKey(sf::Keyboard::Key key);
    void typeText(const std::string& text);
    //! Runs one frame of the screen (both onFrameStarted calls of a frame, then onFrameEnded).
    void frame(float seconds);
    //! The window pixel over the tile's centre (at the height the screen picks at).
    sf::Vector2i pixelOfTile(int x, int y) const;
    //! The centre of a widget of the sheet, in window pixels.
    sf::Vector2i pixelOfWidget(const std::string& path) const;
    //! Clicks a widget with the mouse.
    void clickWidget(const std::string& path);

    // ---- what the screen did
    std::vector<Request> requests() const;
    std::vector<ClientNotificationType> requestTypes() const;
    void clearRequests() { mClient->clearRequests(); }
    //! The tiles selected for the local player, as "x,y" in row order.
    std::vector<std::string> selectedTiles() const;
    bool isVisible(const std::string& path) const;
    std::string widgetText(const std::string& path) const;
    std::string pointerText() const;

    //! Draws one frame of the window as the main loop does (the GUI lays its texts out).
    void draw();
    //! A multi-line text's vertical scroll bar (pixels): where it stands, the document's and
    //! the page's sizes; the view shows the document's end when the position is the
    //! document less the page.
    struct TextScroll
    {
        float position = 0.0f;
        float document = 0.0f;
        float page = 0.0f;
        bool atEnd() const { return position >= document - page - 1.0f; }
        bool overflows() const { return document > page; }
    };
    //! The scroll bar of the text at path as the last drawn frame left it.
    TextScroll textScroll(const std::string& path) const;
    //! The camera's height once it came to rest (a wheel's zoom or a turn to the view ends).
    float restingCameraHeight();

    LogCapture mLog;
    ClientStack mStack;
    TestSupport::TempDir mDir;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<Gui> mGui;
    std::unique_ptr<TextRenderer> mTextRenderer;
    std::unique_ptr<QueuingClient> mClient;
    std::unique_ptr<BDFrameListener> mListener;
    GameMap* mMap = nullptr;
    Player* mLocalPlayer = nullptr;
    //! The game screen (null when the test runs the editor).
    GameMode* mMode = nullptr;
    GameEditorModeBase* mScreen = nullptr;
};

//! "type f1 f2 ..." of a request whose fields are int32 values (the last may be a bool).
std::string describeInts(const Request& request, int count, bool endsWithBool);
//! A drop request as "askHandDrop x y kind name": the tile, then the entity it names.
std::string describeDrop(const Request& request);
}

#endif // BD_TESTS_MODES_GAMESCREENFIXTURE_H

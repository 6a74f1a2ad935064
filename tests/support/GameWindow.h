#ifndef BD_TESTS_GAMEWINDOW_H
#define BD_TESTS_GAMEWINDOW_H

#include "ChildProcess.h"
#include "TestSupport.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

//! The real game in its window, driven as a player drives it: real X input through xdotool
//! (pointer moves, clicks, keys), under the Xvfb display the client tests run in. The game
//! runs with its own user folder and its state probe on (BD_PROBE_DIR): what the client
//! shows (screen mode, widgets with their pixel rectangles and texts, list rows) and what
//! the local server holds (turn, seats, tiles, rooms, traps, creatures) are read from the
//! probe files, which the game rewrites a few times a second. Every wait is bounded.
//!
//! Widgets are named by their CEGUI name path, e.g. "MenuMain/SkirmishButton" (the sheet's
//! root window first). Screenshots go to screenshots/ in the working folder (the build
//! folder under ctest).
class GameWindow
{
public:
    struct Rect
    {
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        bool enabled = true;
        int cx() const { return (x1 + x2) / 2; }
        int cy() const { return (y1 + y2) / 2; }
        bool empty() const { return x2 <= x1 || y2 <= y1; }
    };

    //! One row of a list box (or of a combo box's open drop list), or one cell of a
    //! multi-column list (index: its row).
    struct ListItem
    {
        std::string list;
        int index = 0;
        Rect rect;
        bool selected = false;
        std::string text;
    };

    //! The client's frames between two probe writes: their count, summed and longest time.
    struct FrameInterval
    {
        int64_t sequence = 0;
        int mode = -1; //!< the screen they were drawn on
        int64_t frames = 0;
        double sumMs = 0.0;
        double worstMs = 0.0;
    };

    //! What the client showed when it last wrote its probe.
    struct Client
    {
        int64_t probe = -1; //!< grows with each write; -1: no probe yet
        std::string xwindow; //!< the game window's X id
        int mode = -1; //!< ModeType of the current screen (0 none)
        int width = 0;
        int height = 0;
        int64_t turn = -1; //!< the client map's turn
        bool paused = false;
        int mapX = 0;
        int mapY = 0;
        int localSeat = -1;
        int64_t gold = 0;
        int64_t mana = 0;
        int cursorX = 0;
        int cursorY = 0;
        //! The render window's frame rates (last, average) and its longest frame (ms).
        float lastFps = 0.0f;
        float averageFps = 0.0f;
        float worstFrameMs = 0.0f;
        //! The game or editor screen's tile under the mouse (-1 elsewhere).
        int hoverX = -1;
        int hoverY = -1;
        //! Window pixels of the tiles in view, by (x, y).
        std::map<std::pair<int, int>, std::pair<int, int>> tilePixels;
        //! The camera's projection times its view, row by row (all zero: not shown).
        std::array<double, 16> viewProjection{};
        //! The map editor's copy of a region as the client draws it (size 0 x 0: none): the
        //! world position of its first tile and its size in tiles.
        struct Copy
        {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            int sizeX = 0;
            int sizeY = 0;
        } copy;
        std::map<std::string, Rect> widgets; //!< visible windows only
        std::map<std::string, std::string> texts; //!< newlines as "\n" (two characters)
        std::vector<ListItem> items;
        std::map<std::string, bool> checked; //!< check boxes: ticked or not
        //! A visible scroll bar: where it stands and the sizes of its document and of its page
        //! (pixels); the view shows the document's end when the position is the document less
        //! the page.
        struct Scroll
        {
            float position = 0.0f;
            float document = 0.0f;
            float page = 0.0f;
            bool atEnd() const { return position >= document - page - 1.0f; }
        };
        std::map<std::string, Scroll> scrolls; //!< by the scroll bar's path

        //! Lines of the probe that this reader does not take apart, by their first word: the
        //! rest of the line (the last line of a word repeated).
        std::map<std::string, std::string> others;

        //! Whether the check box at the path is ticked (false when it is not shown).
        bool isChecked(const std::string& path) const;
        //! The last few intervals of frames, oldest first.
        std::vector<FrameInterval> frameIntervals;

        bool has(const std::string& path) const { return widgets.count(path) != 0; }
        //! The window pixel over the tile; false when it is not in view.
        bool tilePixel(int x, int y, int& px, int& py) const;
        //! The window pixel of a point of the world; false when it is behind the camera or
        //! outside the window.
        bool worldPixel(double x, double y, double z, int& px, int& py) const;
        std::string text(const std::string& path) const;
        //! The widget whose path ends with the suffix (the first in path order), or null.
        const Rect* find(const std::string& pathSuffix, std::string* fullPath = nullptr) const;
    };

    //! What the local server held when it last wrote its probe (server thread).
    struct Server
    {
        struct Seat
        {
            int id = 0;
            int team = 0;
            int64_t gold = 0;
            int64_t mana = 0;
            int64_t claimed = 0;
            int64_t goldMined = 0;
            int researching = 0; //!< the SkillType in progress, 0 none
            std::vector<int> researchQueue; //!< SkillType values
            std::vector<std::string> hand; //!< names of the entities in its player's hand
        };
        struct Building
        {
            std::string name;
            std::string type; //!< "Treasury", "Dormitory", ... / "Cannon", ...
            int seat = -1;
            int tiles = 0;
        };
        struct Creature
        {
            std::string name;
            std::string className;
            int seat = -1;
            double x = 0.0;
            double y = 0.0;
            int64_t hp = 0;
            int level = 0;
            std::string action;
        };
        struct PlayerEntry
        {
            int id = 0;
            bool human = false;
            int seat = -1;
            std::string nick;
        };

        //! The editor's copy of a region on the server (size 0 x 0: none).
        struct Container
        {
            int sizeX = 0;
            int sizeY = 0;
            double x = 0.0;
            double y = 0.0;
        };

        bool present = false;
        //! The nickname of the seat lobby's host (empty: none yet).
        std::string host;
        Container container;
        int state = -1; //!< 0 stopped, 1 seat configuration, 2 in game
        int mode = -1; //!< ServerMode
        int64_t turn = -1;
        bool paused = false;
        int mapX = 0;
        int mapY = 0;
        std::map<int, Seat> seats;
        std::vector<PlayerEntry> players;
        std::vector<Building> rooms;
        std::vector<Building> traps;
        std::vector<Creature> creatures;
        //! Per row: one letter per tile: d dirt, g gold, r rock, w water, l lava, m gem;
        //! upper case when the tile is full (a wall).
        std::vector<std::string> tiles;
        //! Per row: the claiming seat's digit, '.' unclaimed.
        std::vector<std::string> claims;
        //! Per row: 'x' where the first human player marked the tile for digging.
        std::vector<std::string> marks;
        //! What the clients' stats windows asked the server to send every turn: creatures by
        //! name, tiles by (x, y).
        std::vector<std::string> creatureSubscriptions;
        std::vector<std::pair<int, int>> tileSubscriptions;

        char tile(int x, int y) const;
        char claim(int x, int y) const;
        bool marked(int x, int y) const;
        int countRooms(const std::string& type, int seat = -1) const;
        int countTraps(const std::string& type, int seat = -1) const;
        int countCreatures(int seat = -1) const;
    };

    //! Starts barrowdeep with its own user folder (a fresh temporary folder, with
    //! cfg/config.cfg holding userConfig when it is not empty), a free port unless the
    //! arguments name one ("--port"), and the given arguments, then waits (bounded) for its
    //! window. started() tells whether it came up. With game constants, the game runs on a
    //! copy of its data folder (links to the data and to this build's generated content, a
    //! configuration folder of its own) whose global.cfg holds those lines too, e.g.
    //! "MasterServerUrl\t127.0.0.1:4000\n". A program path starts that build's game instead
    //! of this build's (a probe comparing builds).
    explicit GameWindow(const std::vector<std::string>& args = {}, const std::string& userConfig = std::string(),
        const std::vector<std::string>& env = {}, const std::string& gameConstants = std::string(),
        const std::string& program = std::string());
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    bool started() const { return !mWindowId.empty(); }
    //! Why the start failed, with the program's error output and log tail.
    std::string startFailure() const;
    const std::string& userDir() const { return mUserDir; }
    std::string log() const;
    ChildProcess& process() { return *mProcess; }

    Client client() const;
    Server server() const;
    //! Every interval of frames that a read of the client probe has seen, by sequence.
    const std::map<int64_t, FrameInterval>& frameIntervals() const { return mFrameIntervals; }

    //! Polls the probe until the condition holds or the time is over; its last answer.
    bool waitClient(const std::function<bool(const Client&)>& condition,
        std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    bool waitServer(const std::function<bool(const Server&)>& condition,
        std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    bool waitForMode(int mode, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    bool waitForWidget(const std::string& path, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    //! Waits until a client probe written after this call is there (the screen settled).
    Client freshClient(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

    // ---- real input ----
    //! Waits for the widget to be visible and enabled, then clicks its centre. False when
    //! it never showed.
    bool click(const std::string& path, int button = 1);
    //! Waits for the widget as click does, then double-clicks its centre (two clicks 40 ms
    //! apart, as one xdotool command sends them).
    bool doubleClick(const std::string& path, int button = 1);
    //! Clicks the row of the list whose text is exactly the given text.
    bool clickItem(const std::string& listPath, const std::string& text);
    //! Window coordinates; the window comes up above the others first.
    void moveTo(int x, int y);
    void clickAt(int x, int y, int button = 1);
    void press(int button = 1);
    void release(int button = 1);
    //! Press at the first point, move in steps to the second, release.
    void drag(int x1, int y1, int x2, int y2, int button = 1);
    //! A key by its X name ("Escape", "Return", "F11", "ctrl+s", "shift+3").
    void key(const std::string& keys);
    void keyDown(const std::string& keyName);
    void keyUp(const std::string& keyName);
    void type(const std::string& text);

    //! Saves what the player sees as screenshots/<name>.png; returns the path ("" on failure).
    std::string screenshot(const std::string& name) const;

    //! A screenshot's pixels, for checks on what the player sees.
    struct Image
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgb; //!< row by row, three bytes a pixel
        bool valid() const { return width > 0 && height > 0; }
        //! Red, green and blue at (x, y); zeros outside the picture.
        std::array<int, 3> pixel(int x, int y) const;
        //! How many pixels of the rectangle differ from black by more than the threshold
        //! (sum of the three channels).
        int countNonBlack(int x1, int y1, int x2, int y2, int threshold = 30) const;
    };
    static Image loadImage(const std::string& pngPath);

    //! Asks the program to end (SIGTERM) and waits.
    bool quit(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(30));
    int exitStatus() const { return mProcess->status(); }

private:
    void xdotool(const std::vector<std::string>& args) const;
    void focus();
    //! Puts the window above the other windows of the display.
    void raise() const;

    TestSupport::TempDir mDir;
    std::string mUserDir;
    std::string mProbeDir;
    std::unique_ptr<ChildProcess> mProcess;
    std::string mWindowId;
    std::string mStartFailure;
    mutable std::map<int64_t, FrameInterval> mFrameIntervals;
};

#endif // BD_TESTS_GAMEWINDOW_H

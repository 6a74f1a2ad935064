/*
 * Runs the game as a child process, reads the state it writes to two text files and sends it X
 * input through xdotool. The constructor prepares the folders, starts the process and waits for
 * the first client probe, which names the window that pointer moves, focus and screenshots then
 * aim at. client() and server() parse their file afresh into a new snapshot at each call; what
 * client() keeps between calls is the frame intervals. The wait methods poll such snapshots, and
 * the widget and list clicks use them to turn a path or a row's text into window pixels. Check
 * started() before sending input, as the window id stays empty after a failed start.
 */
#include "GameWindow.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace
{
const char* const Xdotool = "/usr/bin/xdotool";

// Takes what is left of a line once its leading words are extracted. Extraction stops before the
// separating space, so exactly one space is dropped and further ones belong to the value. An
// exhausted line gives an empty string.
std::string rest(std::istringstream& in)
{
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ')
        text.erase(0, 1);
    return text;
}

// The stream's state after the four reads is the result, so a truncated or garbled line gives
// false and the callers drop it.
bool readRect(std::istringstream& in, GameWindow::Rect& rect)
{
    return static_cast<bool>(in >> rect.x1 >> rect.y1 >> rect.x2 >> rect.y2);
}

// Returns an empty row for a y outside the list, so callers need to check just x against the row's
// length.
std::string row(const std::vector<std::string>& rows, int y)
{
    return (y >= 0 && y < static_cast<int>(rows.size())) ? rows[static_cast<std::size_t>(y)] : std::string();
}

// Rows may come in any order: the list grows to reach y and the gaps stay empty. Row 5 put into an
// empty list makes six rows, the first five empty.
void setRow(std::vector<std::string>& rows, int y, const std::string& text)
{
    // A line that ends after its key leaves y at the -1 server() starts with and is dropped here.
    // The upper bound keeps a garbled number from growing the list without limit.
    if (y < 0 || y > 100000)
        return;
    if (rows.size() <= static_cast<std::size_t>(y))
        rows.resize(static_cast<std::size_t>(y) + 1);
    rows[static_cast<std::size_t>(y)] = text;
}

// Seat -1 means any seat, so buildings whose own seat is -1 cannot be counted apart. The type must
// match exactly.
int countBuildings(const std::vector<GameWindow::Server::Building>& list, const std::string& type, int seat)
{
    int n = 0;
    for (const GameWindow::Server::Building& b : list)
        if (b.type == type && (seat == -1 || b.seat == seat))
            ++n;
    return n;
}
}

// An unlisted path and a listed but empty text give the same result; look into texts to tell them
// apart.
std::string GameWindow::Client::text(const std::string& path) const
{
    auto it = texts.find(path);
    return it == texts.end() ? std::string() : it->second;
}

bool GameWindow::Client::isChecked(const std::string& path) const
{
    auto it = checked.find(path);
    return it != checked.end() && it->second;
}

// Multiplies (x, y, z, 1) by the row-by-row matrix and divides by w. The third row, m[8] to m[11],
// gives depth and is not needed for a pixel.
bool GameWindow::Client::worldPixel(double x, double y, double z, int& px, int& py) const
{
    const std::array<double, 16>& m = viewProjection;
    const double clipX = m[0] * x + m[1] * y + m[2] * z + m[3];
    const double clipY = m[4] * x + m[5] * y + m[6] * z + m[7];
    const double clipW = m[12] * x + m[13] * y + m[14] * z + m[15];
    // Dividing by a negative w would mirror a point behind the camera into the view. The all-zero
    // matrix of a probe without a projection gives w = 0 and ends here too.
    if (clipW <= 0.0)
        return false;
    // Maps -1..1 to the window's pixels. In an 800 x 600 window, 0.5 across gives (0.5 + 1) * 0.5
    // * 800 = 600, and 0.5 up gives (1 - 0.5) * 0.5 * 600 = 150: y is flipped because window rows
    // count downwards.
    px = static_cast<int>((clipX / clipW + 1.0) * 0.5 * width);
    py = static_cast<int>((1.0 - clipY / clipW) * 0.5 * height);
    // px and py are already written when this is false, so use them only after true.
    return px >= 0 && py >= 0 && px < width && py < height;
}

// Answers from the tiles the probe listed, without any projection; px and py stay untouched when
// it returns false.
bool GameWindow::Client::tilePixel(int x, int y, int& px, int& py) const
{
    auto it = tilePixels.find({x, y});
    if (it == tilePixels.end())
        return false;
    px = it->second.first;
    py = it->second.second;
    return true;
}

// Walks the map in path order and compares plain characters, not whole path segments: "Button"
// matches "MenuMain/SkirmishButton". The returned pointer leads into this snapshot's widgets, so
// the Client must outlive it; do not keep the result of a call on a temporary.
const GameWindow::Rect* GameWindow::Client::find(const std::string& pathSuffix, std::string* fullPath) const
{
    for (const auto& entry : widgets)
    {
        const std::string& path = entry.first;
        // The length check comes first because the subtraction would wrap around for a path
        // shorter than the suffix, and compare would throw.
        if (path.size() >= pathSuffix.size() && path.compare(path.size() - pathSuffix.size(), pathSuffix.size(), pathSuffix) == 0)
        {
            if (fullPath != nullptr)
                *fullPath = path;
            return &entry.second;
        }
    }
    return nullptr;
}

// A position outside the known rows gives a space, which is none of the tile letters.
char GameWindow::Server::tile(int x, int y) const
{
    const std::string r = row(tiles, y);
    return (x >= 0 && x < static_cast<int>(r.size())) ? r[static_cast<std::size_t>(x)] : ' ';
}

// Outside the known rows the answer is '.', the same as for an unclaimed tile.
char GameWindow::Server::claim(int x, int y) const
{
    const std::string r = row(claims, y);
    return (x >= 0 && x < static_cast<int>(r.size())) ? r[static_cast<std::size_t>(x)] : '.';
}

bool GameWindow::Server::marked(int x, int y) const
{
    const std::string r = row(marks, y);
    return x >= 0 && x < static_cast<int>(r.size()) && r[static_cast<std::size_t>(x)] == 'x';
}

int GameWindow::Server::countRooms(const std::string& type, int seat) const
{
    return countBuildings(rooms, type, seat);
}

int GameWindow::Server::countTraps(const std::string& type, int seat) const
{
    return countBuildings(traps, type, seat);
}

int GameWindow::Server::countCreatures(int seat) const
{
    int n = 0;
    for (const Creature& c : creatures)
        if (seat == -1 || c.seat == seat)
            ++n;
    return n;
}

// The folders and configuration are written before the process starts, since it learns of them
// through its arguments and environment. A game that does not come up causes no exception:
// mWindowId stays empty and mStartFailure holds the reason.
GameWindow::GameWindow(const std::vector<std::string>& args, const std::string& userConfig,
    const std::vector<std::string>& env, const std::string& gameConstants, const std::string& program)
{
    if (!gameConstants.empty())
    {
        // The game takes its working folder as its data folder when "resources.cfg" lies
        // there: every entry of the data folder is linked, but the configuration is its own.
        for (boost::filesystem::directory_iterator it(BD_DATA_DIR), end; it != end; ++it)
        {
            const std::string name = it->path().filename().string();
            // A link named "config" would lead the configuration written below into the shared
            // data folder.
            if (name != "config")
                boost::filesystem::create_symlink(it->path(), mDir.path() + name);
        }
        TestSupport::writeConfigFolder(mDir.path() + "config/", gameConstants);
        // The content this build generated, which a program of another build (one built
        // without its content) then takes too.
        const boost::filesystem::path generated
            = boost::filesystem::path(BD_BARROWDEEP_EXE).parent_path() / "generated";
        if (boost::filesystem::is_directory(generated))
            boost::filesystem::create_symlink(generated, mDir.path() + "generated");
    }

    // The closing slashes matter, as file names are appended directly to these strings.
    mUserDir = mDir.path() + "user/";
    mProbeDir = mDir.path() + "probe/";
    ::mkdir(mUserDir.c_str(), 0755);
    ::mkdir(mProbeDir.c_str(), 0755);
    if (!userConfig.empty())
    {
        ::mkdir((mUserDir + "cfg").c_str(), 0755);
        TestSupport::writeFile(mUserDir + "cfg/config.cfg", userConfig);
    }

    std::vector<std::string> allArgs { "--appData", mUserDir };
    allArgs.insert(allArgs.end(), args.begin(), args.end());
    // The game's own server listens on every interface: a port of its own keeps it clear of
    // the games that other tests run at the same time.
    if (std::find(args.begin(), args.end(), "--port") == args.end())
    {
        // Only "--port" as a word of its own is recognised above, so a caller passes the port as
        // two arguments.
        allArgs.push_back("--port");
        allArgs.push_back(std::to_string(TestSupport::freePort()));
    }
    // With the null driver OpenAL Soft plays nothing and needs no sound device.
    std::vector<std::string> allEnv { "BD_PROBE_DIR=" + mProbeDir, "ALSOFT_DRIVERS=null" };
    allEnv.insert(allEnv.end(), env.begin(), env.end());
    mProcess = std::make_unique<ChildProcess>(program.empty() ? std::string(BD_BARROWDEEP_EXE) : program, allArgs,
        mDir.path(), allEnv);

    // The window is up once the first client probe exists; then find its X window.
    const bool probed = ChildProcess::waitUntil(std::chrono::seconds(60),
        [this] { return !mProcess->running() || client().probe >= 0; });
    // The wait also ends when the process dies, so a true result alone does not mean that the game
    // is up.
    if (!probed || !mProcess->running())
    {
        mStartFailure = "the game did not come up (status " + std::to_string(mProcess->status()) + ")";
        return;
    }
    mWindowId = client().xwindow;
    // "0" stands for no window as well; clearing it keeps started() false.
    if (mWindowId.empty() || mWindowId == "0")
    {
        mWindowId.clear();
        mStartFailure = "the game's probe named no window";
    }
}

// Can take up to 25 seconds: 20 for an orderly end after SIGTERM, then 5 after SIGKILL. Members
// are destroyed afterwards in reverse order, so the process object goes before the object of the
// folder it ran in.
GameWindow::~GameWindow()
{
    if (mProcess != nullptr && mProcess->running())
    {
        mProcess->signal(SIGTERM);
        if (!mProcess->waitForExit(std::chrono::seconds(20)))
            mProcess->signal(SIGKILL);
        mProcess->waitForExit(std::chrono::seconds(5));
    }
}

std::string GameWindow::startFailure() const
{
    std::string tail = log();
    // Keeps the last 4000 characters, so the tail may begin in the middle of a line.
    if (tail.size() > 4000)
        tail = tail.substr(tail.size() - 4000);
    return mStartFailure + "\n--- stderr:\n" + mProcess->err() + "\n--- log tail:\n" + tail;
}

std::string GameWindow::log() const
{
    return TestSupport::readFile(mUserDir + "barrowdeep.log");
}

// The first word of a line chooses how the rest is read, and an unknown word goes to others. With
// nothing to read the defaults remain, above all probe = -1, which the constructor's wait relies
// on.
GameWindow::Client GameWindow::client() const
{
    Client c;
    std::istringstream file(TestSupport::readFile(mProbeDir + "client.txt"));
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "probe")
            in >> c.probe;
        else if (key == "mode")
            in >> c.mode;
        else if (key == "xwindow")
            in >> c.xwindow;
        else if (key == "size")
            in >> c.width >> c.height;
        else if (key == "turn")
            in >> c.turn;
        else if (key == "paused")
            in >> c.paused;
        else if (key == "map")
            in >> c.mapX >> c.mapY;
        else if (key == "local")
        {
            // Swallows the label before each of the two amounts: a line "local 1 a 500 b 200"
            // gives seat 1, gold 500 and mana 200.
            std::string word;
            in >> c.localSeat >> word >> c.gold >> word >> c.mana;
        }
        else if (key == "cursor")
            in >> c.cursorX >> c.cursorY;
        else if (key == "frames")
            in >> c.lastFps >> c.averageFps >> c.worstFrameMs;
        else if (key == "frametime")
        {
            FrameInterval interval;
            if (in >> interval.sequence >> interval.mode >> interval.frames >> interval.sumMs >> interval.worstMs)
            {
                c.frameIntervals.push_back(interval);
                // Keyed by sequence, so reading the same interval again overwrites it instead of
                // counting it twice. An interval stays here after it has left the file, but one
                // that came and went between two reads is not seen.
                mFrameIntervals[interval.sequence] = interval;
            }
        }
        else if (key == "hover")
            in >> c.hoverX >> c.hoverY;
        else if (key == "tilepx")
        {
            int x = 0;
            int y = 0;
            int px = 0;
            int py = 0;
            if (in >> x >> y >> px >> py)
                c.tilePixels[{x, y}] = {px, py};
        }
        else if (key == "viewproj")
        {
            std::array<double, 16> matrix{};
            // One failed number stops the reading of the rest, and the matrix is taken only when
            // all sixteen are there. Otherwise it stays zero and worldPixel answers false.
            bool complete = true;
            for (double& value : matrix)
                complete = complete && static_cast<bool>(in >> value);
            if (complete)
                c.viewProjection = matrix;
        }
        else if (key == "copy")
        {
            Client::Copy copy;
            if (in >> copy.x >> copy.y >> copy.z >> copy.sizeX >> copy.sizeY)
                c.copy = copy;
        }
        else if (key == "widget")
        {
            // The path ends at the first space. "widget A/B 10 20 110 60 1" gives an enabled
            // rectangle with its centre at (60, 40).
            std::string path;
            Rect rect;
            int enabled = 1;
            in >> path;
            if (readRect(in, rect) && in >> enabled)
            {
                rect.enabled = enabled != 0;
                c.widgets[path] = rect;
            }
        }
        else if (key == "text")
        {
            std::string path;
            in >> path;
            c.texts[path] = rest(in);
        }
        else if (key == "checked")
        {
            std::string path;
            int ticked = 0;
            if (in >> path >> ticked)
                c.checked[path] = ticked != 0;
        }
        else if (key == "scroll")
        {
            std::string path;
            Client::Scroll scroll;
            if (in >> path >> scroll.position >> scroll.document >> scroll.page)
                c.scrolls[path] = scroll;
        }
        else if (key == "item")
        {
            // The text stands last so that it may hold spaces: "item A/L 2 10 40 210 60 1 Level
            // one" is row 2, selected, with the text "Level one" and its centre at (110, 50).
            ListItem item;
            int selected = 0;
            in >> item.list >> item.index;
            if (readRect(in, item.rect) && in >> selected)
            {
                item.selected = selected != 0;
                item.text = rest(in);
                c.items.push_back(item);
            }
        }
        else if (!key.empty())
            c.others[key] = rest(in);
    }
    return c;
}

// Works as client() does, with two differences: lines with an unknown first word are ignored, and
// nothing is kept in the GameWindow.
GameWindow::Server GameWindow::server() const
{
    Server s;
    const std::string text = TestSupport::readFile(mProbeDir + "server.txt");
    // Tells a missing or empty probe from a server whose values happen to equal the defaults.
    s.present = !text.empty();
    std::istringstream file(text);
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "state")
            in >> s.state;
        else if (key == "mode")
            in >> s.mode;
        else if (key == "turn")
            in >> s.turn;
        else if (key == "paused")
            in >> s.paused;
        else if (key == "map")
            in >> s.mapX >> s.mapY;
        else if (key == "container")
            in >> s.container.sizeX >> s.container.sizeY >> s.container.x >> s.container.y;
        else if (key == "host")
            s.host = rest(in);
        else if (key == "player")
        {
            Server::PlayerEntry p;
            int human = 0;
            in >> p.id >> human >> p.seat;
            p.human = human != 0;
            p.nick = rest(in);
            s.players.push_back(p);
        }
        else if (key == "seat")
        {
            Server::Seat seat;
            std::string word;
            in >> seat.id >> word >> seat.team >> word >> seat.gold >> word >> seat.mana >> word >> seat.claimed
                >> word >> seat.goldMined;
            // The research and hand lines of a seat may precede its seat line. What they stored is
            // carried over before the entry is overwritten, or it would be lost.
            Server::Seat& entry = s.seats[seat.id];
            seat.researching = entry.researching;
            seat.researchQueue = entry.researchQueue;
            seat.hand = entry.hand;
            entry = seat;
        }
        else if (key == "research")
        {
            int id = 0;
            int skill = 0;
            in >> id >> s.seats[id].researching;
            // Cleared first so that a second line for the same seat replaces the queue instead of
            // adding to it.
            s.seats[id].researchQueue.clear();
            while (in >> skill)
                s.seats[id].researchQueue.push_back(skill);
        }
        else if (key == "hand")
        {
            int id = 0;
            std::string name;
            in >> id;
            s.seats[id].hand.clear();
            while (in >> name)
                s.seats[id].hand.push_back(name);
        }
        else if (key == "room" || key == "trap")
        {
            Server::Building b;
            in >> b.name >> b.type >> b.seat >> b.tiles;
            (key == "room" ? s.rooms : s.traps).push_back(b);
        }
        else if (key == "creature")
        {
            Server::Creature c;
            in >> c.name >> c.className >> c.seat >> c.x >> c.y >> c.hp >> c.level >> c.action;
            s.creatures.push_back(c);
        }
        else if (key == "subscription")
        {
            std::string kind;
            in >> kind;
            if (kind == "creature")
                s.creatureSubscriptions.push_back(rest(in));
            else if (kind == "tile")
            {
                int x = -1;
                int y = -1;
                in >> x >> y;
                s.tileSubscriptions.emplace_back(x, y);
            }
        }
        else if (key == "tiles" || key == "claims" || key == "marks")
        {
            int y = -1;
            // A row is one unbroken word, so a character's index is its x: after "tiles 3 ddG",
            // tile(2, 3) is 'G'.
            std::string cells;
            in >> y >> cells;
            setRow(key == "tiles" ? s.tiles : key == "claims" ? s.claims : s.marks, y, cells);
        }
    }
    return s;
}

// The condition gets a new temporary snapshot at each poll, so it must copy whatever is needed
// after the call, not keep references or pointers.
bool GameWindow::waitClient(const std::function<bool(const Client&)>& condition, std::chrono::milliseconds limit) const
{
    return ChildProcess::waitUntil(limit, [&] { return condition(client()); });
}

bool GameWindow::waitServer(const std::function<bool(const Server&)>& condition, std::chrono::milliseconds limit) const
{
    return ChildProcess::waitUntil(limit, [&] { return condition(server()); });
}

bool GameWindow::waitForMode(int mode, std::chrono::milliseconds limit) const
{
    return waitClient([mode](const Client& c) { return c.mode == mode; }, limit);
}

// Needs the full path, unlike find(). A rectangle without area is refused because its centre would
// not be a point on the widget.
bool GameWindow::waitForWidget(const std::string& path, std::chrono::milliseconds limit) const
{
    return waitClient([&path](const Client& c) {
        auto it = c.widgets.find(path);
        return it != c.widgets.end() && it->second.enabled && !it->second.empty();
    }, limit);
}

// Returns the last snapshot polled even when the time runs out; a caller who must know compares
// probe numbers.
GameWindow::Client GameWindow::freshClient(std::chrono::milliseconds limit) const
{
    const int64_t before = client().probe;
    Client latest;
    waitClient([&](const Client& c) {
        latest = c;
        // The next write may already have been under way when the call was made, so one more is
        // awaited: with 10 before, 11 is passed over and 12 accepted.
        return c.probe > before + 1;
    }, limit);
    return latest;
}

// The command's result is dropped, so failed input shows only in the probe not changing as
// expected.
void GameWindow::xdotool(const std::vector<std::string>& args) const
{
    TestSupport::runProgram(Xdotool, args);
}

void GameWindow::raise() const
{
    xdotool({ "windowraise", mWindowId });
}

// --sync makes xdotool return once the window has the focus, so that the keys of the next command
// reach it.
void GameWindow::focus()
{
    xdotool({ "windowfocus", "--sync", mWindowId });
}

bool GameWindow::click(const std::string& path, int button)
{
    if (!waitForWidget(path))
        return false;
    // The wait yields just a bool, so the probe is read again for the rectangle, which is copied
    // because the snapshot is a temporary.
    const Rect rect = client().widgets[path];
    clickAt(rect.cx(), rect.cy(), button);
    return true;
}

bool GameWindow::doubleClick(const std::string& path, int button)
{
    if (!waitForWidget(path))
        return false;
    const Rect rect = client().widgets[path];
    raise();
    moveTo(rect.cx(), rect.cy());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One command sends both clicks; two commands would add a program start to the gap and could
    // turn it into two single clicks.
    xdotool({ "click", "--repeat", "2", "--delay", "40", std::to_string(button) });
    return true;
}

bool GameWindow::clickItem(const std::string& listPath, const std::string& text)
{
    ListItem found;
    const bool ok = waitClient([&](const Client& c) {
        for (const ListItem& item : c.items)
        {
            if (item.list == listPath && item.text == text)
            {
                // Keeps the row from the very snapshot that met the condition, so no second read
                // is needed. With equal texts in a list, the first one wins.
                found = item;
                return true;
            }
        }
        return false;
    });
    if (!ok)
        return false;
    clickAt(found.rect.cx(), found.rect.cy());
    return true;
}

void GameWindow::moveTo(int x, int y)
{
    // With two games on one display, the pointer's events go to the one on top.
    raise();
    xdotool({ "mousemove", "--window", mWindowId, std::to_string(x), std::to_string(y) });
}

void GameWindow::clickAt(int x, int y, int button)
{
    // The pointer's events go to the topmost window: with two games on one display, the one
    // clicked comes up first (moveTo raises it).
    moveTo(x, y);
    // Let a frame see the pointer over the target before the button goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    xdotool({ "click", std::to_string(button) });
}

// Acts wherever the pointer stands, so moveTo comes first. The button stays down until release()
// is called with the same number.
void GameWindow::press(int button)
{
    xdotool({ "mousedown", std::to_string(button) });
}

void GameWindow::release(int button)
{
    xdotool({ "mouseup", std::to_string(button) });
}

// Moves in eight steps with pauses between them, so the game can see the pointer travel with the
// button held rather than jump.
void GameWindow::drag(int x1, int y1, int x2, int y2, int button)
{
    raise();
    moveTo(x1, y1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    press(button);
    const int steps = 8;
    for (int i = 1; i <= steps; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Multiplying before dividing makes the last step land exactly: from 100 to 150 the first
        // step is 100 + 50 / 8 = 106 and the eighth 100 + 400 / 8 = 150, where dividing first
        // would end at 148.
        moveTo(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    }
    // Gives the game time to see the final position before the button goes up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release(button);
}

// The key goes to whichever window has the focus, hence focus() first. --clearmodifiers lifts
// modifiers that are held, such as a Shift from keyDown(), while the key is sent.
void GameWindow::key(const std::string& keys)
{
    focus();
    xdotool({ "key", "--clearmodifiers", keys });
}

// The key stays down until keyUp() gets the same name.
void GameWindow::keyDown(const std::string& keyName)
{
    focus();
    xdotool({ "keydown", keyName });
}

void GameWindow::keyUp(const std::string& keyName)
{
    focus();
    xdotool({ "keyup", keyName });
}

void GameWindow::type(const std::string& text)
{
    focus();
    xdotool({ "type", "--delay", "30", text });
}

std::string GameWindow::screenshot(const std::string& name) const
{
    ::mkdir("screenshots", 0755);
    // A window under another one would show the other's pixels.
    raise();
    // The path is relative to the test's own working folder, not the game's, and a repeated name
    // replaces the earlier picture.
    const std::string path = "screenshots/" + name + ".png";
    TestSupport::RunResult result = TestSupport::runProgram("/usr/bin/import", { "-window", mWindowId, path });
    return result.status == 0 ? path : std::string();
}

// False means the program still runs after the limit; it is not killed here but in the destructor.
bool GameWindow::quit(std::chrono::milliseconds limit)
{
    mProcess->signal(SIGTERM);
    return mProcess->waitForExit(limit);
}

bool GameWindow::waitForExit(std::chrono::milliseconds limit)
{
    return mProcess->waitForExit(limit);
}

std::array<int, 3> GameWindow::Image::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return { 0, 0, 0 };
    // Three bytes a pixel, row by row: in a picture 100 wide, (5, 2) starts at (2 * 100 + 5) * 3 =
    // 615.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    return { rgb[i], rgb[i + 1], rgb[i + 2] };
}

// The right and bottom edges are excluded, and points outside the picture count as black. With the
// default threshold (10, 10, 10) is not counted, since its sum is just 30, but (11, 10, 10) is.
int GameWindow::Image::countNonBlack(int x1, int y1, int x2, int y2, int threshold) const
{
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
        {
            const std::array<int, 3> p = pixel(x, y);
            if (p[0] + p[1] + p[2] > threshold)
                ++n;
        }
    return n;
}

// Uses ImageMagick twice: identify for the size, then convert for the raw bytes. Any failure gives
// an empty Image, so check valid() first.
GameWindow::Image GameWindow::loadImage(const std::string& pngPath)
{
    Image image;
    TestSupport::RunResult size = TestSupport::runProgram("/usr/bin/identify", { "-format", "%w %h", pngPath });
    std::istringstream in(size.out);
    if (size.status != 0 || !(in >> image.width >> image.height))
        return Image();
    TestSupport::RunResult raw = TestSupport::runProgram("/usr/bin/convert", { pngPath, "-depth", "8", "rgb:-" });
    // Raw RGB carries no header, so the byte count is checked against the size: 4 x 2 pixels must
    // give 24 bytes. pixel() relies on this when it indexes.
    if (raw.status != 0 || raw.out.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        return Image();
    image.rgb.assign(raw.out.begin(), raw.out.end());
    return image;
}

// The map editor's camera bookmarks and its hand, with real X input in the real window. A
// view stored with Shift and a digit comes back, place and angle, when the digit alone is
// pressed after the camera went elsewhere (as in a game). A fighter put down on a temple tile
// is taken up again by a left click, as a worker is. Outcomes are read from the game's state
// probe (the camera rig's numbers, the server's hands); screenshots go to
// build/screenshots/editor_camera_*.png and editor_hand_*.png.

#include "EditorSteps.h"
#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

namespace
{
using namespace editorsteps;
using std::chrono::seconds;
using Client = GameWindow::Client;
using Server = GameWindow::Server;

const std::chrono::seconds Long(90);

//! The camera rig as the probe tells it: the outer node's position and orientation and its
//! child's orientation (w x y z).
struct Rig
{
    bool known = false;
    std::array<double, 11> values{};
    double x() const { return values[0]; }
    double y() const { return values[1]; }
    double z() const { return values[2]; }
};

Rig rig(const Client& c)
{
    Rig r;
    auto it = c.others.find("camera");
    if (it == c.others.end())
        return r;
    std::istringstream in(it->second);
    for (double& v : r.values)
        in >> v;
    r.known = !in.fail();
    return r;
}

//! The largest difference between two rigs' numbers.
double distance(const Rig& a, const Rig& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.values.size(); ++i)
        d = std::max(d, std::fabs(a.values[i] - b.values[i]));
    return d;
}

std::string str(const Rig& r)
{
    std::ostringstream out;
    out << "(" << r.x() << ", " << r.y() << ", " << r.z() << ") node q(" << r.values[3] << " " << r.values[4] << " "
        << r.values[5] << " " << r.values[6] << ") child q(" << r.values[7] << " " << r.values[8] << " "
        << r.values[9] << " " << r.values[10] << ")";
    return out.str();
}

//! Waits until the camera stands still: three probes written one after the other show the
//! same rig. The rig it stands at (unknown when it never stood still).
Rig settledRig(GameWindow& game)
{
    Rig last;
    int64_t lastProbe = -1;
    int same = 0;
    Rig still;
    game.waitClient([&](const Client& c) {
        if (c.probe == lastProbe)
            return false;
        lastProbe = c.probe;
        const Rig now = rig(c);
        same = now.known && last.known && distance(now, last) < 1e-5 ? same + 1 : 0;
        last = now;
        if (same >= 2)
            still = now;
        return same >= 2;
    }, seconds(30));
    return still;
}

//! A new level opened in the map editor (its camera settled).
void openNewLevel(GameWindow& game, const std::string& file, int width, int height)
{
    ASSERT_NO_FATAL_FAILURE(launchNewLevel(game, file, width, height, file + " Cave"));
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.mapX == width && rig(c).known; }, Long))
        << game.log();
}
} // namespace

// Shift+digit stores the view; the camera is panned and turned or tilted away by holding two
// keys; the digit alone puts the stored view back, place and angle. With 1, 3, 4 and 0 (the
// tenth bookmark).
TEST(EditorCameraTest, ADigitPutsBackTheViewThatShiftAndTheDigitStored)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(openNewLevel(game, "Bookmarks", 40, 40));

    // The editor opens over the map's corner: into the level first, D and W held.
    game.keyDown("d");
    game.keyDown("w");
    const bool inside = game.waitClient([](const Client& c) {
        const Rig now = rig(c);
        return now.known && now.x() > 8.0 && now.y() > 8.0;
    }, seconds(30));
    game.keyUp("d");
    game.keyUp("w");
    ASSERT_TRUE(inside) << "D and W did not take the camera into the level: " << str(rig(game.client()));

    // Each case pans along one axis of the map, toward its middle (the views stored look along
    // y), and turns or tilts.
    struct Case
    {
        const char* digit;
        bool alongX;
        const char* turnKey;
    };
    const Case cases[] = {{"1", true, "q"}, {"3", false, "e"}, {"4", true, "Page_Up"}, {"0", false, "Page_Down"}};
    for (const Case& one : cases)
    {
        const Rig stored = settledRig(game);
        ASSERT_TRUE(stored.known);
        const std::string panKey = one.alongX ? (stored.x() < 20.0 ? "d" : "a") : (stored.y() < 20.0 ? "w" : "s");
        SCOPED_TRACE(std::string("bookmark ") + one.digit + ", keys " + panKey + " and " + one.turnKey);
        game.key(std::string("shift+") + one.digit);
        // Held until the camera is a tile away and looks elsewhere.
        game.keyDown(panKey);
        game.keyDown(one.turnKey);
        const bool moved = game.waitClient([&](const Client& c) {
            const Rig now = rig(c);
            double turned = 0.0;
            for (std::size_t i = 3; i < now.values.size(); ++i)
                turned = std::max(turned, std::fabs(now.values[i] - stored.values[i]));
            return now.known && std::hypot(now.x() - stored.x(), now.y() - stored.y()) > 1.0 && turned > 0.02;
        }, seconds(20));
        game.keyUp(one.turnKey);
        game.keyUp(panKey);
        ASSERT_TRUE(moved) << "the keys did not move the camera from " << str(stored) << "\nnow "
                           << str(rig(game.client()));
        const Rig away = settledRig(game);
        ASSERT_TRUE(away.known) << "the camera did not come to rest";
        ASSERT_GT(distance(away, stored), 0.02) << str(away);
        game.screenshot(std::string("editor_camera_away_") + one.digit);

        game.key(one.digit);
        EXPECT_TRUE(game.waitClient([&](const Client& c) { return distance(rig(c), stored) < 1e-3; }, seconds(10)))
            << "stored " << str(stored) << "\naway " << str(away) << "\nafter " << one.digit << ": "
            << str(rig(game.client()));
        // And it stays there.
        const Rig back = settledRig(game);
        ASSERT_TRUE(back.known) << "the camera did not come to rest";
        EXPECT_LT(distance(back, stored), 1e-3) << "stored " << str(stored) << "\nnow " << str(back);
        game.screenshot(std::string("editor_camera_back_") + one.digit);
    }
    ASSERT_TRUE(game.quit());
}

// Map editor > New level (Multiplayer, 20 x 20); Y for seat 1; a 3 x 3 temple; a fighter from
// the Creatures tab put down with a right click on a temple tile: each left click on it takes
// it up (5 of 5), and so for a worker. (A creature just put down is left alone by the hand for
// two turns, in a game too: the clicks come after them.)
TEST(EditorHandTest, AFighterPutDownOnATempleIsTakenUpByALeftClickAsAWorkerIs)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();
    ASSERT_NO_FATAL_FAILURE(fillNewLevelForm(game, "Hand", 20, 20, "Hand Cave"));
    const std::string type = "MenuEditorNew/LevelWindowFrame/LevelTypeSelect";
    ASSERT_TRUE(game.click(type + "/__auto_button__"));
    ASSERT_TRUE(game.clickItem(type + "/__auto_droplist__", "Multiplayer Level"));
    ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.text(type) == "Multiplayer Level"; }));
    ASSERT_TRUE(game.click("MenuEditorNew/LevelWindowFrame/LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, Long)) << game.log();
    ASSERT_TRUE(game.waitServer([](const Server& s) { return s.mapX == 20 && s.mapY == 20; }, Long)) << game.log();

    // The block of 3 x 3 tiles in view and clear of the windows nearest to the window's middle,
    // for the temple.
    int bx = -1;
    int by = -1;
    ASSERT_TRUE(game.waitClient([&](const Client& c) {
        const auto free = [&](int x, int y) {
            int px = -1;
            int py = -1;
            return c.tilePixel(x, y, px, py) && onEditorMap(c, px, py);
        };
        long best = -1;
        for (int y = 1; y + 2 < 19; ++y)
            for (int x = 1; x + 2 < 19; ++x)
            {
                bool all = true;
                for (int j = 0; j < 3 && all; ++j)
                    for (int i = 0; i < 3 && all; ++i)
                        all = free(x + i, y + j);
                int px = -1;
                int py = -1;
                if (!all || !c.tilePixel(x + 1, y + 1, px, py))
                    continue;
                const long d = static_cast<long>(px - c.width / 2) * (px - c.width / 2)
                    + static_cast<long>(py - c.height / 2) * (py - c.height / 2);
                if (best < 0 || d < best)
                {
                    best = d;
                    bx = x;
                    by = y;
                }
            }
        return best >= 0;
    }, Long)) << "no 3 x 3 tiles in view";
    game.freshClient();

    game.key("y");
    ASSERT_TRUE(game.waitClient([](const Client& c) {
        return c.text("EDITORGUI/HorizontalPipe/SeatIdDisplay") == "Seat id (Y): 1";
    })) << game.client().text("EDITORGUI/HorizontalPipe/SeatIdDisplay");
    ASSERT_NO_FATAL_FAILURE(tabButton(game, "Rooms", "TempleButton"));
    const std::pair<int, int> from = pixelOf(game, bx, by);
    const std::pair<int, int> to = pixelOf(game, bx + 2, by + 2);
    ASSERT_GE(from.first, 0);
    ASSERT_GE(to.first, 0);
    game.drag(from.first, from.second, to.first, to.second);
    ASSERT_TRUE(game.waitServer([](const Server& s) { return s.countRooms("DungeonTemple", 1) == 1; }, Long))
        << game.log();

    struct Kind
    {
        const char* button;
        int x;
        int y;
    };
    // Two corners of the temple, one for each creature.
    const Kind kinds[] = {{"FighterButton", bx, by}, {"WorkerButton", bx + 2, by + 2}};
    int onTheMap = 0;
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.button);
        ASSERT_NO_FATAL_FAILURE(tabButton(game, "Creatures", kind.button));
        ASSERT_TRUE(game.waitServer([](const Server& s) { return inHands(s) == 1; }, Long)) << game.log();
        std::string name;
        for (const auto& seat : game.server().seats)
            if (!seat.second.hand.empty())
                name = seat.second.hand.front();
        const std::pair<int, int> tile = pixelOf(game, kind.x, kind.y);
        ASSERT_GE(tile.first, 0);
        game.moveTo(tile.first, tile.second);
        // Five times put down with a right click on the temple tile and taken up with a left
        // click on it; a click that takes nothing is counted and clicked again.
        int taken = 0;
        for (int round = 0; round <= 5; ++round)
        {
            game.clickAt(tile.first, tile.second, 3);
            int64_t droppedAt = -1;
            ASSERT_TRUE(game.waitServer([&](const Server& s) {
                droppedAt = s.turn;
                return inHands(s) == 0 && s.countCreatures() == onTheMap + 1;
            }, seconds(20))) << "the creature was not put down";
            if (round == 5)
                break;
            // The hand leaves a creature just put down alone for two turns.
            ASSERT_TRUE(game.waitClient([&](const Client& c) { return c.turn >= droppedAt + 3; }, seconds(20)));
            if (round == 0)
            {
                // The pointer aside, so that the hand does not cover the creature.
                game.moveTo(tile.first + 150, tile.second);
                game.freshClient();
                game.screenshot(std::string("editor_hand_put_down_") + kind.button);
            }
            bool inHand = false;
            for (int click = 0; click < 3 && !inHand; ++click)
            {
                game.clickAt(tile.first, tile.second, 1);
                inHand = game.waitServer([](const Server& s) { return inHands(s) == 1; }, seconds(8));
                if (inHand && click == 0)
                    ++taken;
            }
            ASSERT_TRUE(inHand) << "three clicks did not take " << name << " up";
        }
        EXPECT_EQ(5, taken) << name;
        ++onTheMap;
        game.screenshot(std::string("editor_hand_down_again_") + kind.button);
    }
    EXPECT_EQ(std::string::npos, game.log().find("could not pickup entity")) << game.log();
    ASSERT_TRUE(game.quit());
}

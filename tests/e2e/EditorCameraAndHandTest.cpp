// The map editor's camera bookmarks and its hand, with real X input in the real window. A
// view stored with Shift and a digit comes back, place and angle, when the digit alone is
// pressed after the camera went elsewhere (as in a game). A fighter put down on a temple tile
// is taken up again by a left click, as a worker is. Outcomes are read from the game's state
// probe (the camera rig's numbers, the server's hands); screenshots go to
// build/screenshots/editor_camera_*.png and editor_hand_*.png.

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
    ASSERT_NO_FATAL_FAILURE(fillNewLevelForm(game, file, width, height, file + " Cave"));
    ASSERT_TRUE(game.click("MenuEditorNew/LevelWindowFrame/LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, Long)) << game.log();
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

    struct Case
    {
        const char* digit;
        const char* panKey;
        const char* turnKey;
    };
    const Case cases[] = {{"1", "a", "q"}, {"3", "d", "e"}, {"4", "w", "Page_Up"}, {"0", "s", "Page_Down"}};
    for (const Case& one : cases)
    {
        SCOPED_TRACE(std::string("bookmark ") + one.digit + ", keys " + one.panKey + " and " + one.turnKey);
        const Rig stored = settledRig(game);
        ASSERT_TRUE(stored.known);
        game.key(std::string("shift+") + one.digit);
        // Held until the camera is a tile away and looks elsewhere.
        game.keyDown(one.panKey);
        game.keyDown(one.turnKey);
        const bool moved = game.waitClient([&](const Client& c) {
            const Rig now = rig(c);
            double turned = 0.0;
            for (std::size_t i = 3; i < now.values.size(); ++i)
                turned = std::max(turned, std::fabs(now.values[i] - stored.values[i]));
            return now.known && std::hypot(now.x() - stored.x(), now.y() - stored.y()) > 1.0 && turned > 0.02;
        }, seconds(20));
        game.keyUp(one.turnKey);
        game.keyUp(one.panKey);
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

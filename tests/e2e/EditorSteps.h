#ifndef BD_TESTS_E2E_EDITORSTEPS_H
#define BD_TESTS_E2E_EDITORSTEPS_H

// Steps of a level author in the map editor's window, shared by the end-to-end tests: a new
// level opened, the pixels where a click reaches the map, the tabs' buttons, the hands the
// server holds.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>

namespace editorsteps
{
//! From the main menu, Map editor > New level filled in and launched, up to the editor.
inline void launchNewLevel(GameWindow& game, const std::string& file, int width, int height, const std::string& title)
{
    ASSERT_NO_FATAL_FAILURE(fillNewLevelForm(game, file, width, height, title));
    ASSERT_TRUE(game.click("MenuEditorNew/LevelWindowFrame/LaunchEditorButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR, std::chrono::seconds(90))) << game.log();
}

//! Whether no window but the editor's sheet covers the window pixel (a click there reaches the
//! map).
inline bool onEditorMap(const GameWindow::Client& c, int px, int py)
{
    if (px < 8 || py < 8 || px > c.width - 8 || py > c.height - 8)
        return false;
    for (const auto& widget : c.widgets)
    {
        if (widget.first == "EDITORGUI" || widget.first == "EDITORGUI/GameChatWindow")
            continue;
        const GameWindow::Rect& r = widget.second;
        if (px >= r.x1 - 6 && px <= r.x2 + 6 && py >= r.y1 - 6 && py <= r.y2 + 6)
            return false;
    }
    return true;
}

//! The pixel of the tile in the client's latest view, (-1, -1) when it is not in view.
inline std::pair<int, int> pixelOf(const GameWindow& game, int x, int y)
{
    int px = -1;
    int py = -1;
    game.client().tilePixel(x, y, px, py);
    return {px, py};
}

//! Clicks a tab of the editor's main tab control and then a button on it.
inline void tabButton(GameWindow& game, const std::string& tab, const std::string& button)
{
    ASSERT_TRUE(game.click("EDITORGUI/MainTabControl/__auto_TabPane__Buttons/__auto_btn" + tab)) << tab;
    const std::string path = "EDITORGUI/MainTabControl/__auto_TabPane__/" + tab + "/" + button;
    ASSERT_TRUE(game.click(path)) << path;
}

//! What the seats' hands hold on the server, together.
inline std::size_t inHands(const GameWindow::Server& s)
{
    std::size_t n = 0;
    for (const auto& seat : s.seats)
        n += seat.second.hand.size();
    return n;
}
}

#endif // BD_TESTS_E2E_EDITORSTEPS_H

// Chat between two real programs in one game (a host and a joiner by address), typed with real
// keys: the players say more lines than the chat box holds, and after each line both windows
// show the newest one without any scrolling. The mouse wheel over the box then scrolls it back
// to older lines and leaves the camera where it was.
// Screenshots: build/screenshots/chat_*.png.

#include "GameWindow.h"
#include "PlayerSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
using Client = GameWindow::Client;

const std::string ChatText = "Root/GameChatWindow/GameChatText";
const std::string ChatScrollbar = ChatText + "/__auto_vscrollbar__";
const std::string ChatEdit = "Root/GameChatWindow/GameChatEditBox";

//! The chat box is on display and shows its end: its scroll bar stands at the end, or it has
//! none (everything fits).
bool showsNewestLine(const Client& c)
{
    const auto bar = c.scrolls.find(ChatScrollbar);
    return c.has(ChatText) && (bar == c.scrolls.end() || bar->second.atEnd());
}

std::string describeScroll(const Client& c)
{
    const auto bar = c.scrolls.find(ChatScrollbar);
    if (bar == c.scrolls.end())
        return "no scroll bar";
    return "scroll bar at " + std::to_string(bar->second.position) + " of " + std::to_string(bar->second.document)
        + ", page " + std::to_string(bar->second.page);
}

//! Opens the chat box with Return, types the line and sends it with Return (the keys reach the
//! box in the order typed).
void say(GameWindow& game, const std::string& line)
{
    game.key("Return");
    ASSERT_TRUE(game.waitForWidget(ChatEdit));
    game.type(line);
    game.key("Return");
}

//! A screenshot of what the player sees in this window, drawn anew after it came up above the
//! other program's window.
void screenshot(GameWindow& game, const std::string& name)
{
    game.screenshot(name);
    game.freshClient();
    game.freshClient();
    game.screenshot(name);
}

double largestDifference(const std::array<double, 16>& a, const std::array<double, 16>& b)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}
}

TEST(ChatPlayerTest, BothWindowsShowTheNewestLineAndTheWheelScrollsTheBoxBack)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostAndJoinerPlay(host, guest));

    // The players take turns; the box holds seven lines. Each line waits for the last to reach
    // both windows (the server's chat pace is never reached).
    const int lines = 10;
    for (int i = 1; i <= lines; ++i)
    {
        GameWindow& speaker = i % 2 == 1 ? host : guest;
        char line[64];
        std::snprintf(line, sizeof(line), "word %02d", i);
        ASSERT_NO_FATAL_FAILURE(say(speaker, line)) << line;
        for (GameWindow* game : {&host, &guest})
        {
            const char* who = game == &host ? "host" : "joiner";
            ASSERT_TRUE(game->waitClient([&](const Client& c) { return c.text(ChatText).find(line) != std::string::npos; }))
                << who << " never got: " << line << "\n" << game->client().text(ChatText);
            // As it is drawn, with nothing scrolled.
            const Client shown = game->freshClient();
            EXPECT_TRUE(showsNewestLine(shown)) << who << " hides: " << line << " (" << describeScroll(shown) << ")";
        }
    }
    // The lines filled more than the box: it scrolls.
    for (GameWindow* game : {&host, &guest})
    {
        const Client shown = game->client();
        ASSERT_EQ(shown.scrolls.count(ChatScrollbar), 1u) << "the box never overflowed";
        EXPECT_GT(shown.scrolls.at(ChatScrollbar).document, shown.scrolls.at(ChatScrollbar).page);
    }

    // The joiner opens the chat box, so that the lines stay on display while it reads back,
    // and turns the wheel up over them: the box scrolls to older lines, the camera stays.
    guest.key("Return");
    ASSERT_TRUE(guest.waitForWidget(ChatEdit));
    const Client before = guest.freshClient();
    EXPECT_TRUE(showsNewestLine(before)) << describeScroll(before);
    ASSERT_EQ(before.scrolls.count(ChatScrollbar), 1u);
    for (int notch = 0; notch < 3; ++notch)
        ASSERT_TRUE(guest.click(ChatText, 4));
    const float end = before.scrolls.at(ChatScrollbar).position;
    EXPECT_TRUE(guest.waitClient([&](const Client& c) {
        return c.scrolls.count(ChatScrollbar) != 0 && c.scrolls.at(ChatScrollbar).position < end - 10.0f;
    })) << describeScroll(guest.client());
    const Client after = guest.freshClient();
    EXPECT_LT(largestDifference(before.viewProjection, after.viewProjection), 1e-6) << "the wheel moved the camera";

    screenshot(host, "chat_host_newest_line");
    screenshot(guest, "chat_joiner_scrolled_back");
}

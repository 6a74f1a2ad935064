#ifndef BD_TESTS_E2E_PLAYERSTEPS_H
#define BD_TESTS_E2E_PLAYERSTEPS_H

// Steps a player takes on the way into a game, shared by the end-to-end tests, and the
// screens' numbers as the probe reports them.
#include "GameWindow.h"

#include "modes/AbstractModeManager.h"
#include "utils/Helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

constexpr int MODE_MAIN = static_cast<int>(ModeType::menuMain);
constexpr int MODE_SKIRMISH = static_cast<int>(ModeType::menuSkirmish);
constexpr int MODE_JOIN = static_cast<int>(ModeType::menuMultiplayerClient);
constexpr int MODE_HOST = static_cast<int>(ModeType::menuMultiplayerServer);
constexpr int MODE_MASTER_JOIN = static_cast<int>(ModeType::menuMasterServerJoin);
constexpr int MODE_MASTER_HOST = static_cast<int>(ModeType::menuMasterServerHost);
constexpr int MODE_EDITOR_NEW = static_cast<int>(ModeType::menuEditorNew);
constexpr int MODE_EDITOR_LOAD = static_cast<int>(ModeType::menuEditorLoad);
constexpr int MODE_LOBBY = static_cast<int>(ModeType::menuConfigureSeats);
constexpr int MODE_REPLAY = static_cast<int>(ModeType::menuReplay);
constexpr int MODE_LOAD = static_cast<int>(ModeType::menuLoadSavedGame);
constexpr int MODE_GAME = static_cast<int>(ModeType::game);
constexpr int MODE_EDITOR = static_cast<int>(ModeType::editor);

//! The files of a folder with the extension, full paths (none when there is no folder).
inline std::vector<std::string> filesIn(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> files;
    Helper::listFilesWithExtension(folder, files, extension);
    return files;
}

//! How often the part stands in the text.
inline std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

//! The names of what the local player's hand holds, in the order the window shows them (the
//! first beside the hand), one blank between two.
inline std::string heldInWindow(const GameWindow::Client& c)
{
    const auto it = c.others.find("held");
    return it != c.others.end() ? it->second : "(no hand shown)";
}

//! Ctrl held down while the mouse wheel turns one notch (X button 4 up, 5 down) with the
//! pointer at the window pixel.
inline void ctrlWheel(GameWindow& game, int px, int py, int button)
{
    game.moveTo(px, py);
    game.keyDown("ctrl");
    game.clickAt(px, py, button);
    game.keyUp("ctrl");
}

//! The game's CRITICAL log lines, from the given one on.
inline std::vector<std::string> criticalLines(const GameWindow& game, std::size_t from = 0)
{
    std::vector<std::string> lines;
    std::istringstream log(game.log());
    std::string line;
    while (std::getline(log, line))
        if (line.find("[CRITICAL]") != std::string::npos)
            lines.push_back(line);
    if (from >= lines.size())
        return {};
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

//! Opens a sub-menu of the main menu and clicks one of its buttons.
inline void fromMainMenu(GameWindow& game, const std::string& subMenuButton, const std::string& subMenu,
    const std::string& button)
{
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/" + subMenuButton));
    ASSERT_TRUE(game.waitForWidget("MenuMain/" + subMenu + "/" + button));
    ASSERT_TRUE(game.click("MenuMain/" + subMenu + "/" + button));
}

//! Empties an edit box and types the text into it.
inline void typeInto(GameWindow& game, const std::string& path, const std::string& text)
{
    ASSERT_TRUE(game.click(path)) << path;
    game.key("End");
    for (int i = 0; i < 40; ++i)
        game.key("BackSpace");
    game.type(text);
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.text(path) == text; }))
        << path << ": '" << game.client().text(path) << "'";
}

//! From the main menu through a host menu (its button in the multiplayer sub-menu and its
//! screen): the level hosted under the nickname, up to the seat lobby.
inline void hostGame(GameWindow& host, const std::string& hostButton, int hostMode, const std::string& nick,
    const std::string& level)
{
    fromMainMenu(host, "MultiplayerModeButton", "MultiplayerSubMenuWindow", hostButton);
    ASSERT_TRUE(host.waitForMode(hostMode));
    typeInto(host, "MenuMultiplayerServer/LevelWindowFrame/NickEdit", nick);
    ASSERT_TRUE(host.clickItem("MenuMultiplayerServer/LevelWindowFrame/LevelSelect", level));
    ASSERT_TRUE(host.click("MenuMultiplayerServer/LevelWindowFrame/ServerButton"));
    ASSERT_TRUE(host.waitForMode(MODE_LOBBY)) << host.log();
}

//! The host's program, started, hosts Sunken Crossing as "Hoster" and waits in its seat lobby
//! until it holds the first seat.
inline void hostSunkenCrossing(GameWindow& host)
{
    ASSERT_TRUE(host.started()) << host.startFailure();
    ASSERT_NO_FATAL_FAILURE(hostGame(host, "MultiplayerServerHostButton", MODE_HOST, "Hoster", "Sunken Crossing"));
    ASSERT_TRUE(host.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat1") == "Hoster";
    }));
}

//! From the main menu, asks to join the game hosted on this machine by its address (the
//! program's own port unless the address names one): the join screen's Join clicked.
inline void askToJoinByAddress(GameWindow& guest, const std::string& nick, const std::string& address = "127.0.0.1")
{
    fromMainMenu(guest, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MultiplayerServerJoinButton");
    ASSERT_TRUE(guest.waitForMode(MODE_JOIN));
    typeInto(guest, "MenuMultiplayerClient/LevelWindowFrame/IpEdit", address);
    typeInto(guest, "MenuMultiplayerClient/LevelWindowFrame/NickEdit", nick);
    ASSERT_TRUE(guest.click("MenuMultiplayerClient/LevelWindowFrame/ClientButton"));
}

//! As askToJoinByAddress, up to the seat lobby.
inline void joinByAddress(GameWindow& guest, const std::string& nick, const std::string& address = "127.0.0.1")
{
    ASSERT_NO_FATAL_FAILURE(askToJoinByAddress(guest, nick, address));
    ASSERT_TRUE(guest.waitForMode(MODE_LOBBY)) << guest.log();
}

//! A dedicated server (the program without a window) on a multiplayer level and a port, with
//! its own user folder, once it listens; a failure says why it did not come up.
inline std::unique_ptr<ChildProcess> startDedicatedServer(const std::string& userDir, const std::string& level,
    int port)
{
    auto server = std::make_unique<ChildProcess>(BD_BARROWDEEP_EXE,
        std::vector<std::string>{"--appData", userDir, "--server", level, "--port", std::to_string(port)}, userDir);
    const bool listening = ChildProcess::waitUntil(std::chrono::seconds(60), [&] {
        return !server->running()
            || TestSupport::readFile(userDir + "barrowdeep.log").find("Server listening on port") != std::string::npos;
    });
    EXPECT_TRUE(listening && server->running()) << server->err() << TestSupport::readFile(userDir + "barrowdeep.log");
    return server;
}

//! The joiner takes the hosted game's second seat by the host's address; the host, in its
//! seat lobby, starts the game once the joiner is listed, and both play until the turns run.
inline void joinAndStartGame(GameWindow& host, GameWindow& guest, const std::string& nick)
{
    ASSERT_NO_FATAL_FAILURE(joinByAddress(guest, nick));
    ASSERT_TRUE(host.waitClient([&](const GameWindow::Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat2") == nick;
    }));
    ASSERT_TRUE(host.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));
    for (GameWindow* game : {&host, &guest})
        ASSERT_TRUE(game->waitClient([](const GameWindow::Client& c) { return c.mode == MODE_GAME && c.turn >= 3; },
            std::chrono::seconds(90)))
            << game->log();
}

//! The host hosts Sunken Crossing and a joiner ("Joiner") takes its second seat by address;
//! the game starts and its turns run.
inline void hostAndJoinerPlay(GameWindow& host, GameWindow& guest)
{
    ASSERT_NO_FATAL_FAILURE(hostSunkenCrossing(host));
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    ASSERT_NO_FATAL_FAILURE(joinAndStartGame(host, guest, "Joiner"));
}

//! From the main menu to the map editor's new-level form, filled in with the file name, the
//! size and the title (not launched yet).
inline void fillNewLevelForm(GameWindow& game, const std::string& file, int width, int height, const std::string& title)
{
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/MapEditorButton"));
    ASSERT_TRUE(game.click("MenuMain/EditorSubMenuWindow/EditorNewButton"));
    ASSERT_TRUE(game.waitForMode(MODE_EDITOR_NEW));
    const std::string form = "MenuEditorNew/LevelWindowFrame/";
    ASSERT_NO_FATAL_FAILURE(typeInto(game, form + "LevelFilenameEdit", file));
    ASSERT_NO_FATAL_FAILURE(typeInto(game, form + "LevelWidthEdit", std::to_string(width)));
    ASSERT_NO_FATAL_FAILURE(typeInto(game, form + "LevelHeightEdit", std::to_string(height)));
    ASSERT_NO_FATAL_FAILURE(typeInto(game, form + "LevelTitleEdit", title));
}

//! From the main menu into the seat lobby of a skirmish on the level, the computer keeper on
//! the other seat.
inline void openSkirmishLobby(GameWindow& game, const std::string& level)
{
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
    ASSERT_TRUE(game.click("MenuMain/StartSkirmishButton"));
    ASSERT_TRUE(game.waitForWidget("MenuMain/SkirmishSubMenuWindow/StartSkirmishButton"));
    ASSERT_TRUE(game.click("MenuMain/SkirmishSubMenuWindow/StartSkirmishButton"));
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    ASSERT_TRUE(game.clickItem("MenuSkirmish/LevelWindowFrame/LevelSelect", level));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuSkirmish/LevelWindowFrame/MapDescriptionText").find("Size: ") != std::string::npos;
    }));
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat2") == "AI Normal";
    }));
}

//! From the main menu into a skirmish on the level (the computer keeper on the other seat),
//! until the game's turns run.
inline void startSkirmish(GameWindow& game, const std::string& level)
{
    ASSERT_NO_FATAL_FAILURE(openSkirmishLobby(game, level));
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));
    ASSERT_TRUE(game.waitForMode(MODE_GAME, std::chrono::seconds(60))) << game.log();
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) { return c.turn >= 3; }, std::chrono::seconds(90)))
        << game.log();
}

//! The console's output list.
const std::string ConsoleHistory = "WindowConsole/ConsoleHistoryWindow";

//! How many items of the console's output hold the text (an item is one line, its line
//! breaks written as \n).
inline int countConsoleItems(const GameWindow::Client& c, const std::string& text)
{
    int count = 0;
    for (const GameWindow::ListItem& item : c.items)
        if (item.list == ConsoleHistory && item.text.find(text) != std::string::npos)
            ++count;
    return count;
}

//! The console's output, an item a line (for failure messages).
inline std::string consoleItems(const GameWindow::Client& c)
{
    std::string out;
    for (const GameWindow::ListItem& item : c.items)
        if (item.list == ConsoleHistory)
            out += item.text + "\n";
    return out;
}

//! The game screen's windows that let clicks through to the map.
inline bool passesToMap(const std::string& path)
{
    return path == "Root" || path == "Root/GameChatWindow" || path == "Root/GameChatWindow/GameChatText"
        || path == "Root/GameEventText";
}

//! The window pixel over the tile's drawn surface, when it is in view and no window covers it.
inline bool mapPixel(const GameWindow::Client& c, int x, int y, int& px, int& py)
{
    if (!c.tilePixel(x, y, px, py))
        return false;
    for (const auto& widget : c.widgets)
    {
        const GameWindow::Rect& r = widget.second;
        if (!passesToMap(widget.first) && px >= r.x1 && px < r.x2 && py >= r.y1 && py < r.y2)
            return false;
    }
    return px > 2 && py > 2 && px < c.width - 2 && py < c.height - 2;
}

#endif // BD_TESTS_E2E_PLAYERSTEPS_H

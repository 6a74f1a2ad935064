#ifndef BD_TESTS_E2E_PLAYERSTEPS_H
#define BD_TESTS_E2E_PLAYERSTEPS_H

// Steps a player takes on the way into a game, shared by the end-to-end tests, and the
// screens' numbers as the probe reports them.
#include "GameWindow.h"

#include "modes/AbstractModeManager.h"

#include <gtest/gtest.h>

#include <string>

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

#endif // BD_TESTS_E2E_PLAYERSTEPS_H

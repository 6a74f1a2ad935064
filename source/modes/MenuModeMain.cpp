/*
 * Connects the main menu's buttons to other screens and to three sub-menu windows, and resets the
 * client whenever the menu is entered. The constructor looks up each button by its path in the
 * sheet and subscribes either a ModeChanger or a member handler, so an incomplete layout costs
 * only the buttons it lacks. activate() closes the sub-menus, starts the music and empties the
 * client map before the menu scene begins. Opening one sub-menu closes the other two.
 */
#include "modes/MenuModeMain.h"

#include "BDApplication.h"
#include "gamemap/GameMap.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/TextRenderer.h"
#include "sound/MusicPlayer.h"
#include "utils/ConfigManager.h"
#include "utils/LogManager.h"

#include <CEGUI/CEGUI.h>

namespace
{
const ModeRegistration<MenuModeMain, ModeType::menuMain> registration;

const char* const SkirmishSubMenu = "SkirmishSubMenuWindow";
const char* const MultiplayerSubMenu = "MultiplayerSubMenuWindow";
const char* const EditorSubMenu = "EditorSubMenuWindow";

//! A button's click asks the mode machine for another screen, remembering this one.
class ModeChanger
{
public:
    ModeChanger(AbstractApplicationMode* mode, ModeType newMode) :
        mMode(mode),
        mNewMode(newMode)
    {
    }

    bool operator()(const CEGUI::EventArgs&)
    {
        mMode->getModeManager()->requestMode(mNewMode, true);
        return true;
    }

private:
    // A bare pointer, copied along with the functor into the event subscription. The mode must
    // therefore outlive the connection, which is why a new use should also hand its connection to
    // addEventConnection().
    AbstractApplicationMode* mMode;
    ModeType mNewMode;
};

// Null when there is no Gui, so callers have to check the result or pass it to childOf(), which
// accepts a null parent.
CEGUI::Window* mainMenuSheet(ModeManager* modeManager)
{
    Gui* gui = modeManager->getGui();
    return gui == nullptr ? nullptr : gui->getGuiSheet(GuiSheet::menuMain);
}

//! A child by its path, null when the layout lacks it.
CEGUI::Window* childOf(CEGUI::Window* parent, const std::string& path)
{
    // CEGUI's getChild() throws for an unknown name, so the path is tested first and a gap in the
    // layout becomes a null result.
    if (parent == nullptr || !parent->isChild(path))
        return nullptr;
    return parent->getChild(path);
}

void setVisible(CEGUI::Window* parent, const char* name, bool visible)
{
    if (CEGUI::Window* window = childOf(parent, name))
        window->setVisible(visible);
}
}

MenuModeMain::MenuModeMain(ModeManager* modeManager) :
    AbstractApplicationMode(modeManager, ModeType::menuMain),
    mSettingsWindow(mainMenuSheet(modeManager))
{
    CEGUI::Window* rootWin = mainMenuSheet(modeManager);
    // Without the sheet no button is connected at all, but the object is still constructed.
    if (rootWin == nullptr)
    {
        BD_LOG_ERR("rootWin != nullptr");
        return;
    }

    // A missing button is passed over silently here, whereas the mode-change variant below logs
    // it.
    auto subscribeClick = [this](CEGUI::Window* button, bool (MenuModeMain::*handler)(const CEGUI::EventArgs&)) {
        if (button != nullptr)
            addEventConnection(button->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(handler, this)));
    };
    auto subscribeModeChange = [this](CEGUI::Window* button, ModeType mode) {
        if (button == nullptr)
        {
            BD_LOG_ERR("button != nullptr");
            return;
        }
        addEventConnection(button->subscribeEvent(CEGUI::PushButton::EventClicked, ModeChanger(this, mode)));
    };

    connectModeChangeEvent("StartReplayButton", ModeType::menuReplay);
    // Quit is an ordinary change of screen, to the advert mode; nothing here ends the program.
    subscribeModeChange(childOf(rootWin, "QuitButton"), ModeType::advert);
    subscribeClick(childOf(rootWin, "SettingsButton"), &MenuModeMain::toggleSettingsWindow);

    subscribeClick(childOf(rootWin, "StartSkirmishButton"), &MenuModeMain::toggleSkirmishSubMenu);
    CEGUI::Window* skirmishWin = childOf(rootWin, SkirmishSubMenu);
    if (skirmishWin == nullptr)
        BD_LOG_ERR("skirmishWin != nullptr");
    // The same button name is used twice. Under the root window it opens the sub-menu, under the
    // sub-menu it leads to the skirmish screen, so the parent given to childOf() decides which one
    // is meant.
    subscribeModeChange(childOf(skirmishWin, "StartSkirmishButton"), ModeType::menuSkirmish);
    subscribeModeChange(childOf(skirmishWin, "LoadSkirmishButton"), ModeType::menuLoadSavedGame);

    subscribeClick(childOf(rootWin, "MultiplayerModeButton"), &MenuModeMain::toggleMultiplayerSubMenu);
    CEGUI::Window* multiplayerWin = childOf(rootWin, MultiplayerSubMenu);
    // Logged without returning, because childOf() gives null for a null parent. If this window is
    // missing, five errors appear: this one and one for each of its four buttons.
    if (multiplayerWin == nullptr)
        BD_LOG_ERR("multiplayerWin != nullptr");
    subscribeModeChange(childOf(multiplayerWin, "MasterServerJoinButton"), ModeType::menuMasterServerJoin);
    subscribeModeChange(childOf(multiplayerWin, "MasterServerHostButton"), ModeType::menuMasterServerHost);
    subscribeModeChange(childOf(multiplayerWin, "MultiplayerServerJoinButton"), ModeType::menuMultiplayerClient);
    subscribeModeChange(childOf(multiplayerWin, "MultiplayerServerHostButton"), ModeType::menuMultiplayerServer);

    subscribeClick(childOf(rootWin, "MapEditorButton"), &MenuModeMain::toggleEditorSubMenu);
    CEGUI::Window* editorWin = childOf(rootWin, EditorSubMenu);
    if (editorWin == nullptr)
        BD_LOG_ERR("editorWin != nullptr");
    subscribeModeChange(childOf(editorWin, "EditorNewButton"), ModeType::menuEditorNew);
    subscribeModeChange(childOf(editorWin, "EditorLoadButton"), ModeType::menuEditorLoad);
}

MenuModeMain::~MenuModeMain() = default;

void MenuModeMain::connectModeChangeEvent(const std::string& buttonName, ModeType mode)
{
    // Looks the sheet up again instead of relying on the constructor's local, so it can also be
    // called from outside later on.
    CEGUI::Window* button = childOf(mainMenuSheet(mModeManager), buttonName);
    if (button == nullptr)
    {
        BD_LOG_ERR("button != nullptr");
        return;
    }
    addEventConnection(button->subscribeEvent(CEGUI::PushButton::EventClicked, ModeChanger(this, mode)));
}

void MenuModeMain::activate()
{
    CEGUI::Window* window = nullptr;
    if (Gui* gui = mModeManager->getGui())
    {
        gui->loadGuiSheet(GuiSheet::menuMain);
        window = gui->getGuiSheet(GuiSheet::menuMain);
    }
    // A missing sheet is only logged: setVisible() ignores a null parent, and the rest of the
    // reset still has to run.
    if (window == nullptr)
        BD_LOG_ERR("window != nullptr");

    // Closed on every entry, so a sub-menu left open on the way to another screen is not still
    // open on return.
    for (const char* subMenu : { SkirmishSubMenu, MultiplayerSubMenu, EditorSubMenu })
        setVisible(window, subMenu, false);

    takeInputFocus();

    if (TextRenderer* textRenderer = TextRenderer::getSingletonPtr())
        textRenderer->setText(BDApplication::pointerInfoBox, "");

    MusicPlayer* music = MusicPlayer::getSingletonPtr();
    ConfigManager* config = ConfigManager::getSingletonPtr();
    // The track name comes from the configuration, so music starts only when both services exist.
    if (music != nullptr && config != nullptr)
        music->play(config->getMainMenuMusic());

    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    if (frameListener == nullptr)
        return;
    GameMap* gameMap = frameListener->getClientGameMap();
    // The old game is cleared away first and the menu scene started last, so that the scene does
    // not begin among the objects of the game just left.
    gameMap->clearAll();
    gameMap->setGamePaused(true);
    frameListener->clearGameRenderer();
    frameListener->startMainMenuScene();
}

void MenuModeMain::toggleSubMenu(const std::string& windowName)
{
    CEGUI::Window* mainWin = mainMenuSheet(mModeManager);
    if (mainWin == nullptr)
    {
        BD_LOG_ERR("mainWin");
        return;
    }
    CEGUI::Window* window = childOf(mainWin, windowName);
    // Returns before touching the other sub-menus, so an unknown name changes nothing on screen.
    if (window == nullptr)
    {
        BD_LOG_ERR("window");
        return;
    }
    // Flipping, not just showing, lets the same button close its sub-menu. With skirmish open, a
    // click on the editor button shows the editor window and hides skirmish; a second click leaves
    // all three hidden.
    window->setVisible(!window->isVisible());
    for (const char* other : { SkirmishSubMenu, MultiplayerSubMenu, EditorSubMenu })
    {
        // One side is a std::string, so this compares the characters and not two pointers.
        if (windowName != other)
            setVisible(mainWin, other, false);
    }
}

bool MenuModeMain::toggleSkirmishSubMenu(const CEGUI::EventArgs&)
{
    toggleSubMenu(SkirmishSubMenu);
    // Returning true tells CEGUI that the click has been handled; the other handlers here do the
    // same.
    return true;
}

bool MenuModeMain::toggleMultiplayerSubMenu(const CEGUI::EventArgs&)
{
    toggleSubMenu(MultiplayerSubMenu);
    return true;
}

bool MenuModeMain::toggleEditorSubMenu(const CEGUI::EventArgs&)
{
    toggleSubMenu(EditorSubMenu);
    return true;
}

bool MenuModeMain::toggleSettingsWindow(const CEGUI::EventArgs& e)
{
    // Closing takes the cancel path, so clicking the button a second time never applies half-made
    // changes.
    if (mSettingsWindow.isVisible())
        mSettingsWindow.onCancelSettings(e);
    else
        mSettingsWindow.show();
    return true;
}

/*
 * Drives the screen shown while a game is played. The constructor binds the sheet's buttons to
 * lambdas, and activate() puts the windows, music and pause state in order when the screen comes
 * up. Keys and mouse events go to CEGUI first and then, by mKeyboardRouting and the button flags
 * in InputManager, to the camera, the windows or the tile selection. Orders to the game are not
 * carried out here: they are queued on BDClient as ClientNotification packets. onFrameStarted()
 * closes the loop by copying skill, cooldown and waiting state from the local player's seat and
 * the client back into the widgets.
 */
#include "modes/GameMode.h"

#include "BDApplication.h"
#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/Skill.h"
#include "game/SkillManager.h"
#include "game/SkillType.h"
#include "gamemap/GameMap.h"
#include "modes/ActionChecks.h"
#include "modes/GameEditorModeConsole.h"
#include "modes/InputManager.h"
#include "modes/ModeFactory.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "network/ClientNotification.h"
#include "network/EventMessage.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "sound/MusicPlayer.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/ResourceManager.h"

#include <CEGUI/CEGUI.h>

#include <OgreFrameListener.h>
#include <OgreRenderWindow.h>

#include <algorithm>
#include <limits>

namespace
{
// Nothing below reads this object. It matters for its construction during static initialisation,
// with the class and its ModeType given as template arguments.
const ModeRegistration<GameMode, ModeType::game> registration;

// Returns null when no CEGUI system exists, so the input handlers can skip the injection and still
// do the game's part.
CEGUI::GUIContext* guiContext()
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    return system != nullptr ? &system->getDefaultGUIContext() : nullptr;
}

// A free function because the constructor needs the sheet for its base class, before any member of
// this object exists. A null manager or GUI gives a null sheet.
CEGUI::Window* sheetOf(ModeManager* modeManager)
{
    Gui* gui = modeManager != nullptr ? modeManager->getGui() : nullptr;
    return gui != nullptr ? gui->getGuiSheet(GuiSheet::modeGame) : nullptr;
}

// Camera commands of the keys and the mouse (CameraDirection values).
enum Camera : int32_t
{
    // These numbers travel as plain int32_t and are cast to CameraDirection in moveCamera(). They
    // have to stay equal to that enum's values; a reordering here would still compile and send the
    // wrong command.
    panLeft = 0,
    panRight = 1,
    panForward = 2,
    panBackward = 3,
    raiseCamera = 4,
    lowerCamera = 5,
    turnLeft = 6,
    turnRight = 7,
    tiltUp = 8,
    tiltDown = 9,
    // For the ten moves above, the stop command is the start command plus 10: turnLeft is 6 and
    // stopTurnLeft is 16. Roll and pitch below do not follow this, so CameraKey names both
    // commands instead of computing one.
    stopPanLeft = 10,
    stopPanRight = 11,
    stopPanForward = 12,
    stopPanBackward = 13,
    stopRaise = 14,
    stopLower = 15,
    stopTurnLeft = 16,
    stopTurnRight = 17,
    stopTiltUp = 18,
    stopTiltDown = 19,
    // Roll and pitch are sent with an amount, the pixels the mouse moved while the middle button
    // is held; mouseReleased() sends their stops.
    roll = 20,
    stopRoll = 21,
    pitch = 22,
    stopPitch = 23
};

//! The camera command of a held key and the one that stops it; movement keys hold the
//! keyboard camera flag while down.
struct CameraKey
{
    OIS::KeyCode key;
    int32_t press;
    int32_t release;
    // True for the keys that pan. mouseMoved() leaves edge scrolling alone while such a key is
    // down, because its stop commands would cancel the pan of the key.
    bool movement;
};

// The pan directions have two keys, a letter and an arrow. The lookup returns the first match, so
// a second entry for the same key would have no effect.
const CameraKey CameraKeys[] = {
    {OIS::KC_Q, turnLeft, stopTurnLeft, false},
    {OIS::KC_E, turnRight, stopTurnRight, false},
    {OIS::KC_W, panForward, stopPanForward, true},
    {OIS::KC_UP, panForward, stopPanForward, true},
    {OIS::KC_A, panLeft, stopPanLeft, true},
    {OIS::KC_LEFT, panLeft, stopPanLeft, true},
    {OIS::KC_S, panBackward, stopPanBackward, true},
    {OIS::KC_DOWN, panBackward, stopPanBackward, true},
    {OIS::KC_D, panRight, stopPanRight, true},
    {OIS::KC_RIGHT, panRight, stopPanRight, true},
    // Home zooms out and End in, as the help window tells the player: the camera rises and
    // sinks.
    {OIS::KC_HOME, raiseCamera, stopRaise, false},
    {OIS::KC_PGUP, tiltUp, stopTiltUp, false},
    {OIS::KC_END, lowerCamera, stopLower, false},
    {OIS::KC_PGDOWN, tiltDown, stopTiltDown, false},
};

bool contains(const std::vector<SkillType>& list, SkillType type)
{
    return std::find(list.begin(), list.end(), type) != list.end();
}

//! A research-window button's text (its place in the queue) and state icon; an icon that
//! the GUI does not know is left out, a null colour leaves the tint as it is.
void setStateImage(CEGUI::Window* button, const std::string& text, const std::string& image, const char* colour)
{
    // The text is set even when empty, which clears a queue number left by an earlier state of the
    // button.
    button->setText(text);
    // CEGUI throws when a property unknown to the window is set, so its presence is tested first.
    // The emptiness test comes before the lookup in the image manager, and an empty value removes
    // the old icon.
    if (button->isPropertyPresent("StateImage"))
        button->setProperty("StateImage",
            image.empty() || !CEGUI::ImageManager::getSingleton().isDefined(image) ? std::string() : image);
    if (colour != nullptr && button->isPropertyPresent("StateImageColour"))
        button->setProperty("StateImageColour", colour);
}

// The pointer refers to the static table and stays valid for the whole run. Null means the key is
// not a camera key, and the key handlers then go on to their other cases.
const CameraKey* findCameraKey(OIS::KeyCode key)
{
    for (const CameraKey& cameraKey : CameraKeys)
        if (cameraKey.key == key)
            return &cameraKey;
    return nullptr;
}
}

// Widget paths below the game sheet's root window, with a slash between parent and child. They
// have to match the names in the GUI layout; a mismatch makes the lookup come back empty, and most
// users of these paths then skip their work.
const std::string GameMode::HelpWindow = "GameHelpWindow";
const std::string GameMode::ObjectivesWindow = "ObjectivesWindow";
const std::string GameMode::PlayerSettingsWindow = "PlayerSettingsWindow";
const std::string GameMode::SkillTreeWindow = "SkillTreeWindow";
const std::string GameMode::OptionsWindow = "GameOptionsWindow";
const std::string GameMode::ConfirmExitWindow = "ConfirmExit";
const std::string GameMode::ChatEditBox = "GameChatWindow/GameChatEditBox";
const std::string GameMode::ServerLostWindow = "ServerLostWindow";
const std::string GameMode::ConfirmExitReplayBox = "ConfirmExit/SaveReplayCheckbox";
const std::string GameMode::ServerLostReplayBox = "ServerLostWindow/SaveReplayCheckbox";
const std::string GameMode::WaitingText = "WaitingText";
const std::string GameMode::WaitingForPlayerText = "The game is paused: waiting for another player.";

// ---------------------------------------------------------------------------------------
// Life

GameMode::GameMode(ModeManager* modeManager)
    : GameEditorModeBase(modeManager, ModeType::game, sheetOf(modeManager))
    , mDigSetBool(false)
    , mIndexEvent(0)
    , mSettingsWindow(sheetOf(modeManager))
    , mCurrentSkillProgressBar(nullptr)
    , mCurrentSkillProgressBarTarget(0.0f)
    , mCurrentSkillProgressBarShown(0.0f)
    , mIsEditingSkillTree(false)
    , mMouseX(0)
    , mMouseY(0)
    , mCameraMovingWithKeys(false)
    , mTileInformationEnabled(false)
    , mWaitTurn(-1)
    , mWaitSinceMs(0)
    , mWaitingShown(false)
    , mConfirmExitShown(false)
    , mServerLostShown(false)
    , mConfigManager(ConfigManager::getSingletonPtr())
{
    // mouseReleased() returns early while this flag is set. Clearing it keeps a press made on a
    // window of the previous screen from swallowing the first release in the game.
    getInputManager().mMouseDownOnCEGUIWindow = false;
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        if (CameraManager* cameraManager = frameListener->getCameraManager())
            cameraManager->rotateToDefaultView();

    using CEGUI::FrameWindow;
    using CEGUI::PushButton;
    // Wraps a body without parameters into a CEGUI subscriber. The body is copied into the
    // subscriber, and returning true tells CEGUI the event is handled. The bodies hold this as a
    // raw pointer, so no subscription may fire after the object is gone.
    auto handler = [](auto body) {
        return CEGUI::Event::Subscriber([body](const CEGUI::EventArgs&) {
            body();
            return true;
        });
    };
    subscribe("HelpButton", PushButton::EventClicked, handler([this] { toggleWindow(HelpWindow); }));
    subscribe("ObjectivesButton", PushButton::EventClicked, handler([this] { toggleWindow(ObjectivesWindow); }));
    subscribe(ObjectivesWindow, FrameWindow::EventCloseClicked,
        handler([this] { setWidgetVisible(ObjectivesWindow, false); }));
    subscribe("PlayerSettingsButton", PushButton::EventClicked,
        handler([this] { toggleWindow(PlayerSettingsWindow); }));
    subscribe(PlayerSettingsWindow, FrameWindow::EventCloseClicked,
        handler([this] { setWidgetVisible(PlayerSettingsWindow, false); }));
    // Cancel just hides the window. A tick changed but not applied is dropped the next time
    // toggleWindow() opens it, since refreshKoCheckbox() then reads the seat again.
    subscribe(PlayerSettingsWindow + "/CancelButton", PushButton::EventClicked,
        handler([this] { setWidgetVisible(PlayerSettingsWindow, false); }));
    // Reading the checkbox after hiding the window works because hiding does not change its
    // selection. A missing checkbox sends false. The queue takes the notification over, so it is
    // deleted here only when there is no client to take it.
    subscribe(PlayerSettingsWindow + "/ApplyButton", PushButton::EventClicked, handler([this] {
        setWidgetVisible(PlayerSettingsWindow, false);
        const auto* checkbox = dynamic_cast<const CEGUI::ToggleButton*>(findWidget(PlayerSettingsWindow + "/KOCreatureCheckbox"));
        ClientNotification* notification = new ClientNotification(ClientNotificationType::askSetPlayerSettings);
        notification->mPacket << (checkbox != nullptr && checkbox->isSelected());
        if (BDClient* client = BDClient::getSingletonPtr())
            client->queueClientNotification(notification);
        else
            delete notification;
    }));
    subscribe("SkillButton", PushButton::EventClicked, handler([this] { toggleWindow(SkillTreeWindow); }));
    subscribe(SkillTreeWindow, FrameWindow::EventCloseClicked, handler([this] { closeSkillTreeWindow(false); }));
    // Fills the local list for the player's seat; the seat's own queue is left as it is until
    // Apply sends the list. The forced refresh shows the new queue numbers at once.
    subscribe(SkillTreeWindow + "/AutoFill", PushButton::EventClicked, handler([this] {
        const Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
        if (player != nullptr && player->getSeat() != nullptr)
            SkillManager::buildPendingSkillsForSeat(mPendingSkills, player->getSeat());
        refreshSkillTree(true);
    }));
    // Forgetting the bar makes the refresh that follows adopt it anew, so the animation of the
    // skill being researched starts again from zero.
    subscribe(SkillTreeWindow + "/UnselectAll", PushButton::EventClicked, handler([this] {
        mPendingSkills.clear();
        forgetResearchBar();
        refreshSkillTree(true);
    }));
    // The first callback adds or removes a skill in mPendingSkills. The second redraws the whole
    // tree and not just one button, because taking a skill out shifts the numbers of those queued
    // behind it.
    SkillManager::connectSkillTreeWindow(*this, getRootWindow(), [this](SkillType type) { return selectSkill(type); },
        [this] { refreshSkillTree(true); });
    subscribe(SkillTreeWindow + "/CancelButton", PushButton::EventClicked,
        handler([this] { closeSkillTreeWindow(false); }));
    subscribe(SkillTreeWindow + "/ApplyButton", PushButton::EventClicked,
        handler([this] { closeSkillTreeWindow(true); }));
    subscribe("OptionsButton", PushButton::EventClicked, handler([this] { toggleWindow(OptionsWindow); }));
    subscribe(OptionsWindow, FrameWindow::EventCloseClicked, handler([this] { setWidgetVisible(OptionsWindow, false); }));
    subscribe(OptionsWindow + "/ObjectivesButton", PushButton::EventClicked, handler([this] {
        setWidgetVisible(OptionsWindow, false);
        setWidgetVisible(ObjectivesWindow, true);
    }));
    // Opens and does not toggle: if the skill window is already up, its edits are replaced by the
    // seat's queue.
    subscribe(OptionsWindow + "/SkillButton", PushButton::EventClicked, handler([this] {
        setWidgetVisible(OptionsWindow, false);
        openSkillTreeWindow();
    }));
    subscribe(OptionsWindow + "/SaveGameButton", PushButton::EventClicked, handler([this] { saveGame(); }));
    subscribe(OptionsWindow + "/SettingsButton", PushButton::EventClicked, handler([this] {
        setWidgetVisible(OptionsWindow, false);
        mSettingsWindow.show();
    }));
    subscribe(OptionsWindow + "/QuitGameButton", PushButton::EventClicked, handler([this] {
        setWidgetVisible(OptionsWindow, false);
        showConfirmExit(!isConfirmExitVisible());
    }));
    subscribe(Gui::gameConfirmExitYes, PushButton::EventClicked,
        handler([this] { mModeManager->requestMode(ModeType::menuMain, true); }));
    subscribe(Gui::gameConfirmExitNo, PushButton::EventClicked, handler([this] { showConfirmExit(false); }));
    subscribe(ConfirmExitWindow, FrameWindow::EventCloseClicked, handler([this] { showConfirmExit(false); }));
    subscribe(HelpWindow, FrameWindow::EventCloseClicked, handler([this] { setWidgetVisible(HelpWindow, false); }));
    subscribe(ServerLostWindow + "/MainMenuButton", PushButton::EventClicked,
        handler([this] { mModeManager->requestMode(ModeType::menuMain, true); }));

    showHelpText();
    setupTabTooltips(Gui::gameMainTabControl);

    // The sheet outlives the screen: each game starts with the quit confirmation's box as the
    // layout has it (unticked), not as the last game left it.
    if (auto* box = dynamic_cast<CEGUI::ToggleButton*>(findWidget(ConfirmExitReplayBox)))
        box->setSelected(false);
}

// Takes down what fillPlayerSettingsWindow() added to a sheet that lives on. Row names are rebuilt
// from the same three prefixes and the seat id, so seat 2 gives TextSeat2, TextSeatPlayerNick2 and
// TextSeatTeam2. Rows left behind would clash with those of the next game, as CEGUI refuses two
// children of one name.
GameMode::~GameMode()
{
    mKeepReplay = keepsReplay();

    // The rows of the player settings window are made for this game only.
    CEGUI::Window* seats = findWidget(PlayerSettingsWindow + "/Seats/SeatsSP");
    for (int32_t seatId : mSeatIds)
    {
        for (const char* prefix : {"TextSeat", "TextSeatPlayerNick", "TextSeatTeam"})
        {
            const std::string name = prefix + Helper::toString(seatId);
            // getChild() throws for an unknown name, hence the isChild() test; a row that was not
            // created is passed over.
            if (seats != nullptr && seats->isChild(name))
                CEGUI::WindowManager::getSingleton().destroyWindow(seats->getChild(name));
        }
    }
}

// Two windows can end a game and each has its own checkbox. Once the server-lost notice has been
// shown its box decides, otherwise the one of the quit confirmation. When the widget cannot be
// found or is no toggle button, the stored mKeepReplay is the answer.
bool GameMode::keepsReplay() const
{
    const std::string& path = mServerLostShown ? ServerLostReplayBox : ConfirmExitReplayBox;
    if (const auto* checkbox = dynamic_cast<const CEGUI::ToggleButton*>(findWidget(path)))
        return checkbox->isSelected();
    return mKeepReplay;
}

void GameMode::activate()
{
    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    // The sheet is loaded first; the steps below show, hide and fill its widgets.
    if (Gui* gui = mModeManager->getGui())
        gui->loadGuiSheet(GuiSheet::modeGame);
    if (frameListener != nullptr)
        frameListener->stopMainMenuScene();
    fillPlayerSettingsWindow();

    // This runs again on a return from another mode, so windows left open are closed here. Those
    // that must stay up are shown again further down, which is why the loop has to come before
    // them.
    for (const std::string& path : {ConfirmExitWindow, ObjectivesWindow, PlayerSettingsWindow, SkillTreeWindow,
             std::string("SettingsWindow"), OptionsWindow, ChatEditBox, HelpWindow, ServerLostWindow, WaitingText})
        if (mRootWindow != nullptr && mRootWindow->isChild(path))
            mRootWindow->getChild(path)->hide();
    // The loop has just hidden the notice. refreshWaitingNotice() acts only when this flag differs
    // from the new state, so a stale true would keep the notice hidden while the game still waits.
    mWaitingShown = false;
    // Back from the console after the server went: the way out stays on screen.
    const BDClient* client = BDClient::getSingletonPtr();
    if (client != nullptr && client->isServerLost())
        setWidgetVisible(ServerLostWindow, true);

    takeInputFocus();

    if (mGameMap == nullptr)
        return;
    if (MusicPlayer* music = MusicPlayer::getSingletonPtr())
        music->play(mGameMap->getLevelMusicFile());

    // Tints the pipe with the colour of the local seat. Without a seat, or with a widget that
    // lacks the property, it keeps the look of the layout.
    const Player* player = mGameMap->getLocalPlayer();
    if (player != nullptr && player->getSeat() != nullptr)
        if (CEGUI::Window* pipe = findWidget("HorizontalPipe"))
            if (pipe->isPropertyPresent("ImageColours"))
                pipe->setProperty("ImageColours", Helper::colourToColourRect(player->getSeat()->getColorValue()));

    const BDServer* server = BDServer::getSingletonPtr();
    // The same condition as in saveGame(): saving needs the server to run in this process. Here it
    // greys the button out, there it answers the F5 key, which does not pass through the button.
    if (CEGUI::Window* saveButton = findWidget(OptionsWindow + "/SaveGameButton"))
        saveButton->setEnabled(server != nullptr && server->isConnected());

    // At turn -1 the pause is simply lifted. Later, the quit confirmation goes back to the state
    // it had before the loop hid it, and showConfirmExit() works out the pause from that again.
    if (mGameMap->getTurnNumber() == -1)
        mGameMap->setGamePaused(false);
    else
        showConfirmExit(mConfirmExitShown);

    // Forced, because without a changed tree or running research the refresh would return early
    // and leave the buttons as the sheet had them.
    refreshSkillTree(true);
    refreshKoCheckbox();
}

void GameMode::onFrameStarted(const Ogre::FrameEvent& evt)
{
    // The base class does its frame work first. The waiting notice and the skill tree are
    // refreshed before the player is looked up, as both cope with a missing map or player
    // themselves.
    GameEditorModeBase::onFrameStarted(evt);
    refreshWaitingNotice();
    refreshSkillTree(false);

    Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    // Spell bars and cooldowns need the player, so the rest of the frame is skipped without one.
    // The flag limits the message to one per screen instead of one per frame.
    if (player == nullptr)
    {
        // Every frame finds it so until the game ends.
        if (!mNoLocalPlayerLogged)
            BD_LOG_ERR("No local player");
        mNoLocalPlayerLogged = true;
        return;
    }
    // The bars are drawn before the cooldowns are lowered by this frame's time, so they show the
    // state at the start of the frame.
    refreshSpellCooldowns(*player);
    player->decreaseSpellCooldowns(evt.timeSinceLastFrame);

    // Lets the research bar glide to its target by a third of its length per second instead of
    // jumping. A frame of 0.1 s adds about 0.033, and a target of 0.5 is reached from zero in 1.5
    // s. std::min() stops it exactly at the target, after which this block is skipped.
    if (mCurrentSkillProgressBar != nullptr && mCurrentSkillProgressBarShown < mCurrentSkillProgressBarTarget)
    {
        mCurrentSkillProgressBarShown = std::min(mCurrentSkillProgressBarTarget,
            mCurrentSkillProgressBarShown + evt.timeSinceLastFrame * 0.33333334f);
        mCurrentSkillProgressBar->setProgress(mCurrentSkillProgressBarShown);
    }
}

// ---------------------------------------------------------------------------------------
// Keys

bool GameMode::keyPressed(const OIS::KeyEvent& arg)
{
    if (CEGUI::GUIContext* context = guiContext())
    {
        // OIS key codes and CEGUI scan codes use the same numbering, so a cast is enough.
        context->injectKeyDown(static_cast<CEGUI::Key::Scan>(arg.key));
        // The character of the key that opened the console is not typed into it.
        if (arg.text != 0 && (mConsole == nullptr || !mConsole->isSwallowingCharacter()))
            context->injectChar(arg.text);
    }
    // CEGUI has the key by now whatever the routing. The routing decides who else may act on it,
    // which keeps letters typed into the chat or the console from moving the camera or opening
    // windows.
    switch (mKeyboardRouting)
    {
    case KeyboardRouting::chat:
        return keyPressedChat(arg);
    case KeyboardRouting::console:
        // A routing to the console without a console object counts the key as handled and does
        // nothing with it.
        return mConsole == nullptr || mConsole->handleKey(arg);
    default:
        return keyPressedNormal(arg);
    }
}

bool GameMode::keyReleased(const OIS::KeyEvent& arg)
{
    if (CEGUI::GUIContext* context = guiContext())
        context->injectKeyUp(static_cast<CEGUI::Key::Scan>(arg.key));
    if (mKeyboardRouting == KeyboardRouting::chat || mKeyboardRouting == KeyboardRouting::console)
        return true;
    return keyReleasedNormal(arg);
}

bool GameMode::keyPressedNormal(const OIS::KeyEvent& arg)
{
    // Camera keys are tried first, so a key added to CameraKeys takes precedence over any case in
    // the switch below.
    if (const CameraKey* cameraKey = findCameraKey(arg.key))
    {
        moveCamera(cameraKey->press);
        if (cameraKey->movement)
            mCameraMovingWithKeys = true;
        return true;
    }

    // The table holds pointers to the static path strings, so building it for a key press copies
    // no text. toggleWindow() gives the skill tree and the player settings their special
    // treatment.
    const std::pair<OIS::KeyCode, const std::string*> windowKeys[] = {{OIS::KC_F1, &HelpWindow},
        {OIS::KC_F2, &PlayerSettingsWindow}, {OIS::KC_F3, &ObjectivesWindow}, {OIS::KC_F4, &SkillTreeWindow},
        {OIS::KC_F10, &OptionsWindow}};
    for (const auto& windowKey : windowKeys)
    {
        if (windowKey.first != arg.key)
            continue;
        toggleWindow(*windowKey.second);
        return true;
    }

    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    switch (arg.key)
    {
    // Escape toggles by the stored flag, which activate() also uses to bring the question back
    // after a change of mode.
    case OIS::KC_ESCAPE:
        if (mGameMap != nullptr)
            showConfirmExit(!mConfirmExitShown);
        break;
    case OIS::KC_1:
    case OIS::KC_2:
    case OIS::KC_3:
    case OIS::KC_4:
    case OIS::KC_5:
    case OIS::KC_6:
    case OIS::KC_7:
    case OIS::KC_8:
    case OIS::KC_9:
    case OIS::KC_0:
        handleCameraBookmarkKey(arg.key);
        break;
    // Flies to the starting position of the player's own seat, at ground height. It needs a
    // connected client as well as a seat, and otherwise the key does nothing.
    case OIS::KC_T:
    {
        BDClient* client = BDClient::getSingletonPtr();
        const Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
        if (client != nullptr && client->isConnected() && player != nullptr && player->getSeat() != nullptr
            && frameListener != nullptr)
        {
            const Seat* seat = player->getSeat();
            frameListener->cameraFlyTo(Ogre::Vector3(static_cast<Ogre::Real>(seat->mStartingX),
                static_cast<Ogre::Real>(seat->mStartingY), 0.0f));
        }
        break;
    }
    case OIS::KC_RETURN:
    case OIS::KC_NUMPADENTER:
        openChat();
        break;
    case OIS::KC_GRAVE:
    case OIS::KC_F12:
        enterConsole();
        break;
    case OIS::KC_V:
        if (frameListener != nullptr && frameListener->getCameraManager() != nullptr)
            frameListener->getCameraManager()->rotateToNextView();
        break;
    // The overlays stay on while the left Alt key is held; keyReleasedNormal() turns them off
    // again.
    case OIS::KC_LMENU:
        if (renderManager != nullptr)
            renderManager->setCreatureOverlaysAlwaysDisplayed(mGameMap, true);
        break;
    // Jumps to the tile of the event that the player returns for mIndexEvent. With no event, or
    // one without a tile, the camera stays where it is.
    case OIS::KC_SPACE:
    {
        const Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
        const PlayerEvent* event = player != nullptr ? player->getNextEvent(mIndexEvent) : nullptr;
        if (event != nullptr && event->getTile() != nullptr && frameListener != nullptr)
            frameListener->cameraFlyTo(Ogre::Vector3(static_cast<Ogre::Real>(event->getTile()->getX()),
                static_cast<Ogre::Real>(event->getTile()->getY()), 0.0f));
        break;
    }
    case OIS::KC_F5:
        saveGame();
        break;
    case OIS::KC_F9:
        if (renderManager != nullptr)
            renderManager->toggleHandVisibility();
        break;
    case OIS::KC_F11:
        if (frameListener != nullptr)
            frameListener->toggleShowDebugInfo();
        break;
    case ScreenshotKey:
        if (frameListener != nullptr && frameListener->getRenderWindow() != nullptr)
            if (ResourceManager* resources = ResourceManager::getSingletonPtr())
                resources->saveScreenshot(*frameListener->getRenderWindow());
        break;
    default:
        break;
    }
    // Keys without a function are reported as handled too.
    return true;
}

bool GameMode::keyReleasedNormal(const OIS::KeyEvent& arg)
{
    if (const CameraKey* cameraKey = findCameraKey(arg.key))
    {
        moveCamera(cameraKey->release);
        if (cameraKey->movement)
            mCameraMovingWithKeys = false;
        return true;
    }
    if (arg.key == OIS::KC_LMENU)
        if (RenderManager* renderManager = RenderManager::getSingletonPtr())
            renderManager->setCreatureOverlaysAlwaysDisplayed(mGameMap, false);
    return true;
}

// The characters themselves were given to the edit box by keyPressed(), through CEGUI. What is
// left here is ending the input: Escape discards the text, either Enter key sends it, and other
// keys are just reported as handled.
bool GameMode::keyPressedChat(const OIS::KeyEvent& arg)
{
    if (arg.key == OIS::KC_ESCAPE)
    {
        // The box is emptied before it is hidden, or the abandoned text would be there when the
        // chat is opened next.
        if (CEGUI::Window* editBox = findWidget(ChatEditBox))
            editBox->setText("");
        closeChat();
        return true;
    }
    if (arg.key != OIS::KC_RETURN && arg.key != OIS::KC_NUMPADENTER)
        return true;

    // Closing hides the box and returns the keys to the game but keeps the text, which is
    // therefore still there to read. Empty text closes the chat without sending anything.
    closeChat();
    CEGUI::Window* editBox = findWidget(ChatEditBox);
    if (editBox == nullptr || editBox->getText().empty())
        return true;
    ClientNotification* notification = new ClientNotification(ClientNotificationType::chat);
    notification->mPacket << Gui::fromGuiString(editBox->getText());
    editBox->setText("");
    if (BDClient* client = BDClient::getSingletonPtr())
        client->queueClientNotification(notification);
    else
        delete notification;
    return true;
}

// From here on keyPressed() sends keys to keyPressedChat(). The edit box has to be activated as
// well, because CEGUI delivers characters to the window with the focus.
void GameMode::openChat()
{
    mKeyboardRouting = KeyboardRouting::chat;
    if (CEGUI::Window* editBox = findWidget(ChatEditBox))
    {
        editBox->show();
        editBox->activate();
    }
    // The flag is changed before applyChatVisibility() so that the call works with the new state;
    // closeChat() keeps the same order.
    mChatFlags |= CHAT_FLAG_EDITING;
    applyChatVisibility();
}

void GameMode::closeChat()
{
    mKeyboardRouting = KeyboardRouting::normal;
    setWidgetVisible(ChatEditBox, false);
    mChatFlags &= ~CHAT_FLAG_EDITING;
    applyChatVisibility();
}

// The single way from this class to the camera's movement commands, and the place where the local
// numbers become CameraDirection. Without a frame listener the command is dropped.
void GameMode::moveCamera(int32_t direction, double amount) const
{
    if (BDFrameListener* frameListener = BDFrameListener::getSingletonPtr())
        frameListener->moveCamera(static_cast<CameraDirection>(direction), amount);
}

// ---------------------------------------------------------------------------------------
// Mouse

bool GameMode::mouseMoved(const OIS::MouseEvent& arg)
{
    AbstractApplicationMode::mouseMoved(arg);
    // The old position is kept until the middle-button drag below has used it: the camera is
    // turned by the difference, so a move from x 100 to x 110 gives a roll of -10.
    const int32_t previousX = mMouseX;
    const int32_t previousY = mMouseY;
    mMouseX = arg.state.X.abs;
    mMouseY = arg.state.Y.abs;
    if (!isConnected())
        return true;

    InputManager& input = getInputManager();
    // With the left button down a move extends a selection, without it the move only shows the
    // tile under the pointer. applyActionToSelection() reads this state at the end, and
    // mouseReleased() sets the third one, validated.
    input.mCommandState = input.mLMouseDown ? InputCommandState::building : InputCommandState::infoOnly;

    if (input.mMMouseDown)
    {
        moveCamera(roll, static_cast<double>(previousX - mMouseX));
        moveCamera(pitch, static_cast<double>(previousY - mMouseY));
    }

    // Edge scrolling, unless a movement key holds the camera.
    if (!mCameraMovingWithKeys && mConfigManager != nullptr
        && mConfigManager->getUserSetting(UserConfig::input, UserConfig::AUTOSCROLL, "No", false) == "Yes")
    {
        // The outer 2 percent on a side scrolls. In a window 1000 pixels wide that is x up to 20
        // and x from 980 on.
        const float width = static_cast<float>(arg.state.width);
        const float height = static_cast<float>(arg.state.height);
        const float x = static_cast<float>(mMouseX);
        const float y = static_cast<float>(mMouseY);
        // Each direction gets a start or a stop on every move, so leaving the edge ends the pan
        // without remembering that it had begun. The price is a stream of stops, which is why a
        // held movement key switches this block off.
        moveCamera(x <= width * 0.02f ? panLeft : stopPanLeft);
        moveCamera(x >= width * 0.98f ? panRight : stopPanRight);
        moveCamera(y <= height * 0.02f ? panForward : stopPanForward);
        moveCamera(y >= height * 0.98f ? panBackward : stopPanBackward);
    }

    // The text sits 30 pixels to the right of the pointer so that the pointer does not cover it.
    if (TextRenderer* textRenderer = TextRenderer::getSingletonPtr())
        textRenderer->moveText(BDApplication::pointerInfoBox, static_cast<float>(mMouseX + 30),
            static_cast<float>(mMouseY));
    const bool overMap = followPointer();

    // The wheel zooms, or turns what the hand holds with Ctrl, over the map only.
    if (arg.state.Z.rel != 0 && wheelReachesMap())
    {
        // With Ctrl the wheel changes the order of the things in the hand, by one step per event
        // whatever the wheel's distance. Without it, turning the wheel forward lowers the camera,
        // which zooms in.
        const bool ctrl = InputManager::isModifierDown(getKeyboardState(), OIS::Keyboard::Ctrl);
        Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
        if (ctrl && player != nullptr)
            player->rotateHand(arg.state.Z.rel > 0 ? -1 : 1);
        else if (!ctrl)
            moveCamera(arg.state.Z.rel > 0 ? lowerCamera : raiseCamera);
    }

    // The selection follows the tile under the mouse found now (over no tile: the last one).
    // Over a GUI window the map has no hover.
    if (!overMap)
        return true;
    // The tile has to be updated first, since the selection is drawn from the position it stores
    // in InputManager.
    updateTileUnderMouse(arg);
    applyActionToSelection();
    return true;
}

bool GameMode::letsPointerThrough(const CEGUI::Window& window) const
{
    // The chat and the event lines lie over the map without taking its clicks.
    const CEGUI::String& name = window.getName();
    return name == "GameChatWindow" || name == "GameChatText" || name == "GameEventText";
}

// Moves the hover to the tile under the pointer. Off the map it changes nothing, so a drag that
// leaves the map keeps its last valid corner.
void GameMode::updateTileUnderMouse(const OIS::MouseEvent& arg)
{
    InputManager& input = getInputManager();
    Tile* tile = findTileUnderMouse(arg);
    if (tile == nullptr)
        return;

    input.setTileUnderMouse(tile->getX(), tile->getY());
    input.hoverTile(tile);
    // While the button is up, the start of the drag follows the pointer; once it is down the start
    // stays put. Pressing at (4,5) and moving to (7,5) thus leaves 4,5 as one corner and makes the
    // selection four tiles wide.
    if (!input.mLMouseDown)
    {
        input.mLStartDragX = input.mXPos;
        input.mLStartDragY = input.mYPos;
    }
}

bool GameMode::mousePressed(const OIS::MouseEvent& arg, OIS::MouseButtonID id)
{
    CEGUI::GUIContext* context = guiContext();
    // CEGUI gets the press before any test, so the windows work even without a connection or while
    // the game is paused.
    if (context != nullptr)
        context->injectMouseButtonDown(Gui::convertButton(id));
    if (!isConnected())
        return true;

    InputManager& input = getInputManager();
    if (!pressReachesMap(arg))
        return true;
    Player* player = mGameMap->getLocalPlayer();
    BDFrameListener* frameListener = BDFrameListener::getSingletonPtr();

    // A paused game takes no orders from the map. The return comes before any button flag is set,
    // so no drag can start during the pause.
    if (mGameMap->getGamePaused())
        return true;

    Ogre::Vector3 ground;
    if (frameListener == nullptr || !frameListener->findMapSurfaceFromMouse(arg, ground))
        return true;
    input.mMouseGroundPosition = ground;
    if (RenderManager* renderManager = RenderManager::getSingletonPtr())
        renderManager->moveMouseLight(ground.x, ground.y);
    // Set before the tile is looked up: turning the camera needs a point on the map surface but no
    // tile under it.
    if (id == OIS::MB_Middle)
        input.mMMouseDown = true;
    Tile* tile = tileAt(ground);
    if (tile == nullptr)
        return true;

    Seat* seat = player->getSeat();
    BDClient* client = BDClient::getSingletonPtr();
    // The middle button shows information on the nearest entity that has a stats window for this
    // seat. The tile's own window is the fallback, and just when tile information is switched on.
    if (id == OIS::MB_Middle)
    {
        GameEntity* entity = nearestEntity(tile, ground, [seat](GameEntity* e) { return e->canDisplayStatsWindow(seat); });
        if (entity != nullptr)
            entity->createStatsWindow();
        else if (mTileInformationEnabled)
            tile->createStatsWindow();
        return true;
    }

    // The right button does one thing per press, in this order: give up the chosen action, drop
    // from the hand, slap. A player with an action selected and a full hand therefore needs two
    // presses to drop something.
    if (id == OIS::MB_Right)
    {
        input.mRMouseDown = true;
        input.mLStartDragX = tile->getX();
        input.mLStartDragY = tile->getY();
        clearTileSelection();
        showText(Ogre::ColourValue::White, "");
        if (mPlayerSelection.getCurrentAction() != SelectedAction::none)
        {
            mPlayerSelection.setCurrentAction(SelectedAction::none);
        }
        else if (!player->getObjectsInHand().empty())
        {
            askHandDrop(tile);
        }
        else if (GameEntity* entity = nearestEntity(tile, ground, [seat](GameEntity* e) { return e->canSlap(seat); }))
        {
            ClientNotification* notification = new ClientNotification(ClientNotificationType::askSlapEntity);
            // Entities are named to the server by type and name, not by pointer. The pick-up
            // request below writes the same two values in the same order.
            notification->mPacket << static_cast<int32_t>(entity->getObjectType()) << entity->getName();
            if (client != nullptr)
                client->queueClientNotification(notification);
            else
                delete notification;
        }
        return true;
    }

    if (id != OIS::MB_Left)
        return true;

    input.mLMouseDown = true;
    input.mLStartDragX = tile->getX();
    input.mLStartDragY = tile->getY();
    // With no action chosen, picking up goes before marking tiles. After a pick-up request the
    // action stays at none, so releasing the button clears the selection and marks nothing.
    if (mPlayerSelection.getCurrentAction() == SelectedAction::none)
    {
        GameEntity* entity = nearestEntity(tile, ground, [seat](GameEntity* e) { return e->tryPickup(seat); });
        if (entity != nullptr)
        {
            ClientNotification* notification = new ClientNotification(ClientNotificationType::askEntityPickUp);
            notification->mPacket << static_cast<int32_t>(entity->getObjectType()) << entity->getName();
            if (client != nullptr)
                client->queueClientNotification(notification);
            else
                delete notification;
            return true;
        }
        mPlayerSelection.setCurrentAction(SelectedAction::selectTile);
    }
    // The first tile decides for the whole drag. Starting on an unmarked tile gives true and marks
    // the rectangle; starting on a marked one gives false and unmarks it, whatever state the other
    // tiles are in. The value is sent on release.
    mDigSetBool = !tile->getMarkedForDigging(player);
    return true;
}

bool GameMode::mouseReleased(const OIS::MouseEvent&, OIS::MouseButtonID id)
{
    if (CEGUI::GUIContext* context = guiContext())
        context->injectMouseButtonUp(Gui::convertButton(id));
    InputManager& input = getInputManager();
    // Tells applyActionToSelection() to carry the action out and not just to show it. The next
    // mouse move made while connected sets the state back.
    input.mCommandState = InputCommandState::validated;

    // Handled before the early return below, so that a camera drag also ends when the button comes
    // up over a window or after the connection has gone.
    if (id == OIS::MB_Middle)
    {
        input.mMMouseDown = false;
        moveCamera(stopRoll);
        moveCamera(stopPitch);
    }
    // A release belongs to the place of its press. One that began on a window must not finish an
    // action on the map.
    if (input.mMouseDownOnCEGUIWindow || !isConnected())
        return true;

    if (id == OIS::MB_Right)
    {
        input.mRMouseDown = false;
    }
    else if (id == OIS::MB_Left)
    {
        input.mLMouseDown = false;
        applyActionToSelection();
    }
    return true;
}

// Runs on mouse moves over the map and on the left release, with mCommandState telling preview
// from execution. Actions with a check of their own are taken by ActionChecks, which returns true
// for them; the switch handles plain tile marking and the case of no action.
void GameMode::applyActionToSelection()
{
    const InputManager& input = getInputManager();
    // Building, casting and selling run their kind's check.
    if (ActionChecks::applyGameAction(mGameMap, mPlayerSelection, input, *this))
        return;

    switch (mPlayerSelection.getCurrentAction())
    {
    case SelectedAction::none:
        if (input.mCommandState == InputCommandState::validated)
            clearTileSelection();
        return;
    case SelectedAction::selectTile:
        switch (input.mCommandState)
        {
        case InputCommandState::infoOnly:
            // Both corners are the current tile, so a single tile is highlighted.
            selectTileRectangle(input.mXPos, input.mYPos, input.mXPos, input.mYPos);
            return;
        case InputCommandState::building:
            selectTileRectangle(input.mXPos, input.mYPos, input.mLStartDragX, input.mLStartDragY);
            return;
        case InputCommandState::validated:
        {
            // The highlight goes at once, but the digging marks are not touched here: the server
            // is asked for them. The packet holds the current corner, the start corner and the
            // flag fixed at the press, and the reader needs that order.
            clearTileSelection();
            ClientNotification* notification = new ClientNotification(ClientNotificationType::askMarkTiles);
            notification->mPacket << input.mXPos << input.mYPos << input.mLStartDragX << input.mLStartDragY
                                  << mDigSetBool;
            if (BDClient* client = BDClient::getSingletonPtr())
                client->queueClientNotification(notification);
            else
                delete notification;
            // Back to none, so that the next left press can pick something up again.
            mPlayerSelection.setCurrentAction(SelectedAction::none);
            return;
        }
        }
        return;
    default:
        return;
    }
}

// Takes the button as a plain int and compares it with the HudButton values handled here; other
// numbers are ignored.
void GameMode::handleHudButton(int hudButton)
{
    if (hudButton == static_cast<int>(HudButton::worker))
        queueWhenConnected(static_cast<int32_t>(ClientNotificationType::askPickupWorker));
    else if (hudButton == static_cast<int>(HudButton::fighter))
        queueWhenConnected(static_cast<int32_t>(ClientNotificationType::askPickupFighter));
}

// For requests that consist of their type alone. Without a connection the request is dropped, not
// kept for later.
void GameMode::queueWhenConnected(int32_t type) const
{
    BDClient* client = BDClient::getSingletonPtr();
    if (client != nullptr && client->isConnected())
        client->queueClientNotification(static_cast<ClientNotificationType>(type));
}

// The request goes through the client even when the server runs in this process, so saving takes
// the same road as other orders. It returns true in both cases, with a help message in place of
// the request when there is no local server.
bool GameMode::saveGame()
{
    const BDServer* server = BDServer::getSingletonPtr();
    if (server == nullptr || !server->isConnected())
    {
        addEventMessage(new EventMessage("You cannot save the game when not launching in server mode",
            EventMessageType::help));
        return true;
    }
    queueWhenConnected(static_cast<int32_t>(ClientNotificationType::askSaveMap));
    return true;
}

// ---------------------------------------------------------------------------------------
// HUD texts and windows

void GameMode::refreshResourceTexts()
{
    const Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    const Seat* seat = player != nullptr ? player->getSeat() : nullptr;
    if (seat == nullptr)
        return;
    // A missing widget skips its own text and leaves the others working.
    auto setText = [this](const std::string& path, const std::string& text) {
        if (CEGUI::Window* window = findWidget(path))
            window->setText(text);
    };
    setText(Gui::gameTerritoryDisplay, Helper::toString(seat->mNumClaimedTiles));
    setText(Gui::gameCreaturesDisplay,
        Helper::toString(seat->mNumCreaturesFighters) + "/" + Helper::toString(seat->mNumCreaturesFightersMax));
    setText(Gui::gameGoldDisplay, Helper::toString(seat->mGold) + "/" + Helper::toString(seat->mGoldMax));
    // A negative number brings its own minus sign, so a sign is added for zero and above only: 120
    // mana reads "120 +5", "120 +0" or "120 -3".
    setText(Gui::gameManaDisplay, Helper::toString(seat->mMana) + " "
            + (seat->mManaDelta >= 0 ? "+" : "") + Helper::toString(seat->mManaDelta));
}

void GameMode::setObjectivesText(const std::string& text)
{
    if (CEGUI::Window* window = findWidget(Gui::gameObjectivesText))
        window->setText(Gui::toGuiMarkup(text));
}

// Keeps the flag, the window and the pause in step. Hiding the question lifts the pause in any
// case; showing it pauses only when confirmExitPauses() agrees.
void GameMode::showConfirmExit(bool show)
{
    mConfirmExitShown = show;
    setWidgetVisible(ConfirmExitWindow, show);
    if (mGameMap != nullptr)
        mGameMap->setGamePaused(show && confirmExitPauses());
}

// Decides whether the quit question may stop the game. It may not when another human plays in a
// live network game, since their game would stand still too. Against computer players alone, in a
// replay, or after the server has gone, nobody is disturbed and the answer is true.
bool GameMode::confirmExitPauses() const
{
    const BDClient* client = BDClient::getSingletonPtr();
    if (mGameMap == nullptr || client == nullptr || client->getSource() != SocketClientSource::socket
        || client->isServerLost())
        return true;
    const Player* local = mGameMap->getLocalPlayer();
    for (const Player* player : mGameMap->getPlayers())
    {
        if (player != local && Player::isHumanId(player->getId()))
            return false;
    }
    return true;
}

// May be called more than once. The text is replaced each time, but the box is ticked on the first
// call only, so that a player's own choice survives a second message.
void GameMode::showServerLost(const std::string& text)
{
    if (CEGUI::Window* label = findWidget(ServerLostWindow + "/ServerLostText"))
        label->setText(Gui::toGuiString(text));
    // Someone else ended the game: its replay is kept unless the player says otherwise.
    if (!mServerLostShown)
        if (auto* box = dynamic_cast<CEGUI::ToggleButton*>(findWidget(ServerLostReplayBox)))
            box->setSelected(true);
    // A replay being played has no replay of its own to keep.
    const BDClient* client = BDClient::getSingletonPtr();
    setWidgetVisible(ServerLostReplayBox, client == nullptr || client->getSource() != SocketClientSource::replay);
    mServerLostShown = true;
    setWidgetVisible(ServerLostWindow, true);
    // With the server marked as lost the game no longer counts as waiting, so this takes a waiting
    // notice off the screen without a frame's delay.
    refreshWaitingNotice();
}

// Detects a stalled game by watching the turn number: if it stays the same for too long, the
// others are not keeping up. The clock is the client's game time, and the notice goes away once a
// new turn arrives.
void GameMode::refreshWaitingNotice()
{
    const BDClient* client = BDClient::getSingletonPtr();
    bool waiting = false;
    // Only a game with other players over the network waits on them; a replay never waits.
    if (client != nullptr && client->getSource() == SocketClientSource::socket && !client->isServerLost()
        && client->getServerMode() == ServerMode::multiPlayer && mGameMap != nullptr
        && mGameMap->getTurnNumber() >= 0 && !mGameMap->getGamePaused())
    {
        const int32_t now = client->getGameTimeMs();
        // A new turn restarts the measurement. After the reset to -1 further down this holds for
        // whatever turn comes next, as the outer test lets in turns from 0 up.
        if (mGameMap->getTurnNumber() != mWaitTurn)
        {
            mWaitTurn = mGameMap->getTurnNumber();
            mWaitSinceMs = now;
        }
        // The limit is four turns or WAITING_NOTICE_MIN_MS, whichever is longer. At 2 turns a
        // second a turn lasts 500 ms and four last 2000 ms. With a rate of zero the division is
        // avoided and the minimum applies.
        const double turnMs = BDApplication::turnsPerSecond > 0.0 ? 1000.0 / BDApplication::turnsPerSecond : 0.0;
        const double limitMs = std::max(static_cast<double>(WAITING_NOTICE_MIN_MS), 4.0 * turnMs);
        waiting = now - mWaitSinceMs > limitMs;
    }
    else if (mGameMap != nullptr)
    {
        // While the local player pauses, the wait starts again from the resume.
        mWaitTurn = -1;
    }
    // The widgets are touched only when the state changes, although this runs each frame.
    if (waiting == mWaitingShown)
        return;
    mWaitingShown = waiting;
    if (waiting)
        if (CEGUI::Window* notice = findWidget(WaitingText))
            notice->setText(Gui::toGuiString(WaitingForPlayerText));
    setWidgetVisible(WaitingText, waiting);
}

bool GameMode::isConfirmExitVisible() const
{
    const CEGUI::Window* window = findWidget(ConfirmExitWindow);
    return window != nullptr && window->isVisible();
}

// Shows a hidden window and hides a visible one. The skill tree cannot simply be flipped: opening
// it copies the seat's queue and closing it throws the edits away, so both go through their own
// methods.
void GameMode::toggleWindow(const std::string& path)
{
    CEGUI::Window* window = findWidget(path);
    if (window == nullptr)
        return;
    if (path == SkillTreeWindow)
    {
        if (window->isVisible())
            closeSkillTreeWindow(false);
        else
            openSkillTreeWindow();
        return;
    }
    // Brings the checkbox in line with the seat before the window appears, which drops a tick that
    // was not applied last time.
    if (path == PlayerSettingsWindow && !window->isVisible())
        refreshKoCheckbox();
    window->setVisible(!window->isVisible());
}

// Starts an edit on a copy of the seat's queue, so that Cancel has nothing to undo. The editing
// flag must be set before the refresh, which takes the numbers from mPendingSkills only while it
// is on.
void GameMode::openSkillTreeWindow()
{
    const Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    mPendingSkills.clear();
    if (player != nullptr && player->getSeat() != nullptr)
        mPendingSkills = player->getSeat()->getSkillPending();
    forgetResearchBar();
    mIsEditingSkillTree = true;
    refreshSkillTree(true);
    setWidgetVisible(SkillTreeWindow, true);
}

// Ends the edit, sending the list first when apply is true, because it is cleared right after. The
// packet is the count followed by the skills in queue order, so two skills make three values. An
// empty list is sent as well, as a count of 0.
void GameMode::closeSkillTreeWindow(bool apply)
{
    if (apply)
    {
        ClientNotification* notification = new ClientNotification(ClientNotificationType::askSetSkillTree);
        notification->mPacket << static_cast<uint32_t>(mPendingSkills.size());
        for (SkillType skill : mPendingSkills)
            notification->mPacket << static_cast<int32_t>(skill);
        if (BDClient* client = BDClient::getSingletonPtr())
            client->queueClientNotification(notification);
        else
            delete notification;
    }
    mPendingSkills.clear();
    forgetResearchBar();
    mIsEditingSkillTree = false;
    // With the editing flag off, this refresh shows the seat's own queue again. After Apply, that
    // is the queue as the seat holds it at this moment, not the list just sent.
    refreshSkillTree(true);
    setWidgetVisible(SkillTreeWindow, false);
}

// ---------------------------------------------------------------------------------------
// Skill tree

Seat* GameMode::localSeat() const
{
    Player* player = mGameMap != nullptr ? mGameMap->getLocalPlayer() : nullptr;
    return player != nullptr ? player->getSeat() : nullptr;
}

bool GameMode::selectSkill(SkillType skill)
{
    return SkillManager::toggleSkillInQueue(mPendingSkills, skill, localSeat());
}

// A null bar also stops the animation in onFrameStarted(). The next refresh that finds a skill
// being researched sees a different bar, adopts it and fills it from zero.
void GameMode::forgetResearchBar()
{
    mCurrentSkillProgressBar = nullptr;
    mCurrentSkillProgressBarTarget = 0.0f;
    mCurrentSkillProgressBarShown = 0.0f;
}

// Redraws the state of the skills from the seat and, during an edit, from mPendingSkills. Unforced
// calls come each frame, so they return at once unless the tree has changed or research is
// running.
void GameMode::refreshSkillTree(bool forced)
{
    Seat* seat = localSeat();
    if (seat == nullptr)
        return;
    SkillType researched = SkillType::nullSkillType;
    float progress = 0.0f;
    const bool researching = seat->getCurrentSkillProgress(researched, progress);
    if (!forced && !seat->getSkillTreeChanged() && !researching)
        return;

    // Skills finished during the edit leave the list, and the rest keep their order: when the
    // first of three is done, the others become 1 and 2. This has to happen before the changed
    // flag is cleared on the next line.
    if (mIsEditingSkillTree && seat->getSkillTreeChanged())
        mPendingSkills.erase(std::remove_if(mPendingSkills.begin(), mPendingSkills.end(),
                                 [seat](SkillType type) { return seat->isSkillDone(type); }),
            mPendingSkills.end());
    seat->setSkillTreeChanged(false);

    CEGUI::Window* skills = findWidget(SkillTreeWindow + "/Skills");
    // The callback receives the widget paths and the type of a skill. Tree button and main button
    // are both required; the progress bar is optional and checked where it is used.
    SkillManager::resetSkillTreeWindow([&](const std::string& treeButtonPath, const std::string& mainButtonPath,
                                           const std::string& barPath, SkillType type) {
        CEGUI::Window* treeButton = findWidget(treeButtonPath);
        CEGUI::Window* mainButton = findWidget(mainButtonPath);
        auto* bar = skills != nullptr && skills->isChild(barPath)
            ? dynamic_cast<CEGUI::ProgressBar*>(skills->getChild(barPath)) : nullptr;
        if (treeButton == nullptr || mainButton == nullptr)
            return;

        // Positions count from 1 and 0 means not queued, so the third entry, at index 2, shows 3.
        // While no edit is going on the number comes from the seat, read with the same meaning of
        // 0.
        uint32_t position = 0;
        if (mIsEditingSkillTree)
        {
            auto it = std::find(mPendingSkills.begin(), mPendingSkills.end(), type);
            position = it == mPendingSkills.end() ? 0 : static_cast<uint32_t>(it - mPendingSkills.begin()) + 1;
        }
        else
            position = seat->getSkillIndexInQueue(type);
        const std::string positionText = position > 0 ? Helper::toString(position) : std::string();

        // The states exclude one another in this order: done, not allowed, being researched,
        // queued, plain. A finished skill counts as done even if the list of forbidden ones
        // contains it.
        const bool done = seat->isSkillDone(type);
        const bool notAllowed = !done && contains(seat->getSkillNotAllowed(), type);
        const bool beingResearched = !done && !notAllowed && researching && type == researched;
        mainButton->setVisible(done || notAllowed);
        // Finished and forbidden skills cannot be clicked, which keeps them from being toggled
        // into the queue by hand.
        treeButton->setEnabled(!done && !notAllowed);
        bool showBar = false;
        if (done)
            setStateImage(treeButton, "", "BarrowdeepIcons/CheckIcon", "FF00BB00");
        else if (notAllowed)
            setStateImage(treeButton, "", "BarrowdeepIcons/AbortIcon", "FFBB0000");
        else if (beingResearched)
        {
            setStateImage(treeButton, positionText, "BarrowdeepIcons/CogIcon", "FF888800");
            showBar = progress > 0.0f;
            // Another bar or another progress value starts the fill again from zero. If progress
            // goes from 0.4 to 0.5, the bar drops to empty and climbs to 0.5 in onFrameStarted().
            // With both unchanged the running animation is left alone, which matters as this code
            // runs each frame during research.
            if (bar != nullptr && (bar != mCurrentSkillProgressBar || progress != mCurrentSkillProgressBarTarget))
            {
                mCurrentSkillProgressBar = bar;
                mCurrentSkillProgressBarTarget = progress;
                mCurrentSkillProgressBarShown = 0.0f;
                bar->setProgress(0.0f);
            }
        }
        else if (position > 0)
            setStateImage(treeButton, positionText, "BarrowdeepIcons/HourglassIcon", "FFFFFFFF");
        else
            setStateImage(treeButton, "", "", nullptr);
        // Hides the bars of skills that are not being researched, including the one that has just
        // finished.
        if (bar != nullptr)
            bar->setVisible(showBar);
    });
}

// Shows a bar for each spell still cooling down and hides it when nothing is left. The remaining
// value is the progress itself, so the bar shrinks towards empty as the spell becomes ready.
void GameMode::refreshSpellCooldowns(const Player& player)
{
    SkillManager::updateSkillProgressBar([&](SpellType spell, const std::string& barPath) {
        auto* bar = dynamic_cast<CEGUI::ProgressBar*>(findWidget(barPath));
        if (bar == nullptr)
            return;
        const float left = player.getSpellCooldownSmooth(spell);
        bar->setVisible(left > 0.0f);
        if (left > 0.0f)
            bar->setProgress(left);
    });
}

// ---------------------------------------------------------------------------------------
// Player settings and help

void GameMode::fillPlayerSettingsWindow()
{
    // activate() calls this each time the screen comes up, and rows made earlier must not be made
    // twice. If there was no map or no usable seat before, the list is still empty and the next
    // call tries again.
    if (!mSeatIds.empty() || mGameMap == nullptr)
        return;
    CEGUI::Window* seats = findWidget(PlayerSettingsWindow + "/Seats/SeatsSP");
    if (seats == nullptr)
        return;
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    for (const Seat* seat : mGameMap->getSeats())
    {
        // Seats without a player get no row, nor does the seat with id 0.
        if (seat == nullptr || seat->getId() == 0 || seat->getPlayer() == nullptr)
            continue;
        // The id is stored before the row's position is computed from the count, so the first row
        // lies at 15 pixels and the third at 45. The destructor later uses the same ids to find
        // the rows.
        mSeatIds.push_back(seat->getId());
        // One row a seat, 15 pixels apart; each row as tall as the pitch (the texts of
        // taller rows would overlap their neighbours).
        const float y = 15.0f * static_cast<float>(mSeatIds.size());
        Ogre::ColourValue colour = seat->getColorValue();
        // The alpha becomes part of the colour tag, and a seat colour with a low one would make
        // the text faint or invisible.
        colour.a = 1.0f;
        const std::string tag = "[colour='" + Helper::colourToHexString(colour) + "']";
        const std::string id = Helper::toString(seat->getId());
        struct Column
        {
            const char* prefix;
            float left;
            float width;
            std::string text;
        };
        // The nickname is the player's own text: shown literally, never as markup.
        const Column columns[] = {{"TextSeat", 0.0f, 0.2f, id},
            {"TextSeatPlayerNick", 0.2f, 0.6f, Helper::escapeGuiMarkup(seat->getPlayer()->getNickname())},
            {"TextSeatTeam", 0.8f, 0.2f, Helper::toString(seat->getTeamId())}};
        for (const Column& column : columns)
        {
            CEGUI::Window* text = windows.createWindow("BD/StaticText", column.prefix + id);
            // A UDim is a share of the parent plus pixels. The 20 pixels added on the left are
            // taken off the width, which leaves a gap between columns: in a parent 400 pixels wide
            // the nickname runs from 100 to 320 and the team starts at 340.
            text->setArea(CEGUI::UDim(column.left, 20.0f), CEGUI::UDim(0.0f, y), CEGUI::UDim(column.width, -20.0f),
                CEGUI::UDim(0.0f, 15.0f));
            text->setText(Gui::toGuiString(tag + column.text));
            text->setProperty("FrameEnabled", "False");
            text->setProperty("BackgroundEnabled", "False");
            seats->addChild(text);
        }
    }
}

// Without a local seat the box is shown unticked.
void GameMode::refreshKoCheckbox()
{
    const Seat* seat = localSeat();
    if (auto* checkbox = dynamic_cast<CEGUI::ToggleButton*>(findWidget(PlayerSettingsWindow + "/KOCreatureCheckbox")))
        checkbox->setSelected(seat != nullptr && seat->getKoCreatures());
}

void GameMode::showHelpText()
{
    // A tag stays in force until the next one replaces it. title() therefore puts the body tags
    // behind the heading, so that the lines after it return to the smaller white text.
    const std::string heading = "[font='MedievalSharp-12'][colour='CCBBBBFF']";
    const std::string body = "[font='MedievalSharp-10'][colour='FFFFFFFF']";
    std::string text;
    auto line = [&text](const std::string& content) { text += content + "\n"; };
    auto title = [&](const std::string& content) { line(heading + content + body); };

    line("Always skipping classes to play with kobolds in the torture room, were you?");
    line("Well, at least you don't seem as dumb as a pit demon, so let's cover the basics again.");
    line("");
    // The key names in this text are written by hand and not taken from CameraKeys or
    // keyPressedNormal(), so a changed key has to be changed here as well.
    title("Camera controls");
    line("The camera is your eyes - be watchful! Take the time to learn how to use it efficiently:");
    line("  - Camera translation: Arrow keys or WASD.");
    line("  - Camera zooming: Mouse wheel, Home (zoom out) or End (zoom in).");
    line("  - Camera tilting: Page Up (look up), Page Down (look down).");
    line("  - Cycle through camera modes: V.");
    line("");
    title("Keeper hand controls");
    line("Use your hand wisely to keep all minions under control and let your dungeon thrive!");
    line("  - Mouse left click: Select an action, Confirm an action.");
    line("  - Mouse left click with no action selected, on one of your creatures, a chicken or gold lying on your "
         "ground: Pick it up into your hand. The hand holds several things at once.");
    line("  - Mouse right click: Unselect an action. With no action selected: Drop what your hand holds on the tile "
         "under the pointer (the last thing picked up first), or, with an empty hand, Slap a creature (grin).");
    line("  - Ctrl + mouse wheel: Choose which of the things in your hand is dropped first.");
    line("  - F9: Hide or show the hand.");
    line("  - Mouse middle click (on a creature): Show debugging information.");
    line("You can select multiple tiles for some actions by left clicking and dragging the mouse.");
    line("");
    title("Basic workflow");
    line("As an overlord of the underworld, your evil plan is to build a strong dungeon and to crush your neighbours."
         "To do so, you need to deploy your shadow arts to their full extent:");
    line("  - Summon workers to do the dirty job: dirt digging and gold mining. Workers will also claim ground "
         "and wall tiles for your glory when they have nothing better to do. You can order workers around by marking "
         "dirt and gold tiles for digging and mining.");
    line("  - Build rooms on claimed tiles. Building rooms costs gold, so make sure to have at least one treasury tile "
         "in place (thanks to your evil tricks, the first tile is free!) so that your workers can store the gold they mine.");
    line("Be sure to build a dormitory and a hatchery to fulfill your creatures' lowest needs, and a library to skill "
         "new buildings, spells and traps. Varied buildings, wealth and great dungeons will attract more powerful creatures.");
    line("  - Use the Skill Manager (F4) to set the priority for the various skills that can be uncovered at the library."
         "Make sure to have intelligent creatures always at work at your library - if you can find any among your dumb minions!");
    line("  - Once you have a workshop, set traps to protect your dungeon - your creatures will then craft them at the workshop.");
    line("  - Use spells to macro-manage your creatures more efficiently.");
    line("");
    title("Tips and tricks");
    line("You can left-click on one of your creatures to pick it up and right click somewhere else to put it back. "
         "Very useful to help a creature in battle or force a worker to do a specific task...");
    line("Note that you can place workers on any of your claimed tiles and unclaimed dirt tiles, "
         "but you can only place fighters on allied claimed tiles and nothing at all on enemy claimed tiles.");
    line("Your workers will fortify walls, turning them into your color. Those cannot be broken by enemies until no more "
         "claimed tiles around are of your color.");
    line("");
    line("");
    line("Be evil, be cunning, your opponents will do the same... and have fun! ;)");

    if (CEGUI::Window* display = findWidget(HelpWindow + "/TextDisplay"))
        display->setText(Gui::toGuiMarkup(text));
}

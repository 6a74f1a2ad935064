#ifndef BD_GAMEMODE_H
#define BD_GAMEMODE_H

#include "modes/GameEditorModeBase.h"
#include "modes/SettingsWindow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI
{
class ProgressBar;
class Window;
}

class ConfigManager;
class GameEntity;
class Player;
class Seat;
enum class SkillType : int32_t;

//! The screen on which a player plays a match. Keys move the camera, open the chat box,
//! the console and the windows; the mouse picks creatures up, drops and slaps them, and
//! drags the selected action (dig, build, cast, sell) over the map. Every change of the
//! game leaves as a request to the server; the answers come back through the client,
//! which calls the refresh operations below.
class GameMode : public GameEditorModeBase
{
public:
    explicit GameMode(ModeManager* modeManager);
    //! Keeps the replay when the player's keep-the-replay box is ticked, then ends the game
    //! (the base).
    ~GameMode() override;
    //! The keep-the-replay box as it stands: the quit confirmation's, or once the server is
    //! gone the server-lost window's. The program's shut-down reads it before it
    //! disconnects, while this screen is still there.
    bool keepsReplay() const override;

    bool mouseMoved(const OIS::MouseEvent& arg) override;
    bool mousePressed(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override;
    bool mouseReleased(const OIS::MouseEvent& arg, OIS::MouseButtonID id) override;
    //! Worker and fighter buttons: the server puts one of the player's creatures into
    //! the hand.
    void handleHudButton(int hudButton) override;
    void activate() override;
    void onFrameStarted(const Ogre::FrameEvent& evt) override;

    //! The key's row of the key table (routing normal).
    virtual bool keyPressedNormal(const OIS::KeyEvent& arg);
    //! Escape closes the chat box, Enter sends its line.
    virtual bool keyPressedChat(const OIS::KeyEvent& arg);
    virtual bool keyReleasedNormal(const OIS::KeyEvent& arg);

    //! Injects the key into the GUI, then dispatches on the keyboard routing.
    bool keyPressed(const OIS::KeyEvent& arg) override;
    bool keyReleased(const OIS::KeyEvent& arg) override;

    //! The selected action on the tiles under the mouse: shows the selection and the
    //! price text while the pointer moves, queues the request on the left release.
    void applyActionToSelection();

    //! Asks the local server to save the game (an event line when there is none). True.
    bool saveGame();

    // ---- HUD texts and windows
    //! The local seat's territory, creatures, gold and mana in the top bar.
    void refreshResourceTexts();
    //! The objectives window's text (the goals string of the server).
    void setObjectivesText(const std::string& text);
    //! Shows the quit confirmation, or hides it. It pauses the game while it shows, unless
    //! other humans play it through the server (confirmExitPauses).
    void showConfirmExit(bool show);
    //! False in a game that other humans play through the server: their turns would wait
    //! for this player while it reads the question, so the game goes on behind it. A
    //! skirmish, a game of one human and a replay pause.
    bool confirmExitPauses() const;
    //! The server is gone: a window says so, with its button to the main menu and the
    //! keep-the-replay box, ticked (the player did not choose to end this game).
    void showServerLost(const std::string& text);
    bool isConfirmExitVisible() const;
    //! Hides the window at path when it is visible, shows it otherwise.
    void toggleWindow(const std::string& path);
    void openSkillTreeWindow();
    //! With apply, the pending skills become the research queue (askSetSkillTree).
    void closeSkillTreeWindow(bool apply);
    //! Toggles the skill in the queue being composed: taken back with every queued skill
    //! that needs it, or queued after its missing prerequisites. False, and nothing changes,
    //! for a skill that is done or forbidden or that needs a forbidden one.
    bool selectSkill(SkillType skill);
    //! Shows each skill's state on its buttons (done, forbidden, researched, its place in
    //! the queue) and the research's progress. Unforced, only while something changed or a
    //! research runs.
    void refreshSkillTree(bool forced);
    //! The knock-out box of the player settings window follows the local seat.
    void refreshKoCheckbox();

    bool getDigSetBool() const { return mDigSetBool; }
    bool isTileInformationEnabled() const { return mTileInformationEnabled; }
    void setTileInformationEnabled(bool enabled) { mTileInformationEnabled = enabled; }
    const std::vector<SkillType>& getPendingSkills() const { return mPendingSkills; }

    //! Window paths of the screen's sheet.
    static const std::string HelpWindow;
    static const std::string ObjectivesWindow;
    static const std::string PlayerSettingsWindow;
    static const std::string SkillTreeWindow;
    static const std::string OptionsWindow;
    static const std::string ConfirmExitWindow;
    static const std::string ChatEditBox;
    static const std::string ServerLostWindow;
    static const std::string WaitingText;
    //! The keep-the-replay boxes of the quit confirmation and of the server-lost window.
    static const std::string ConfirmExitReplayBox;
    static const std::string ServerLostReplayBox;

    //! What the other players see while the turns wait on someone (a player who paused the
    //! game, or a slow one): the server tells nobody who it waits for.
    static const std::string WaitingForPlayerText;
    //! How long no turn may come, in game time (the local player's own pauses left out),
    //! before the waiting notice shows: at least this, and four turns.
    static constexpr int32_t WAITING_NOTICE_MIN_MS = 3000;

protected:
    //! The chat and event lines let the pointer through to the map.
    bool letsPointerThrough(const CEGUI::Window& window) const override;

private:
    void moveCamera(int32_t direction, double amount = 0.0) const;
    //! The ground point, the mouse light, the hovered creature and the tile under the mouse
    //! (with the drag start while the left button is up); nothing over no tile.
    void updateTileUnderMouse(const OIS::MouseEvent& arg);
    //! The chat box: opened with routing chat, closed back to normal.
    void openChat();
    void closeChat();
    void queueWhenConnected(int32_t type) const;
    //! The local player's seat, null without one.
    Seat* localSeat() const;
    void forgetResearchBar();
    //! One row a seat with a player: its id, the player's name and the team, in the seat's
    //! colour. Made once per game.
    void fillPlayerSettingsWindow();
    //! The spells' cool-down bars on their main-tab buttons.
    void refreshSpellCooldowns(const Player& player);
    //! The keys and the basics, in the help window.
    void showHelpText();
    //! Shows the waiting notice while a multiplayer game gets no new turn for too long, and
    //! hides it once a turn comes (or the local player pauses, or the server is gone).
    void refreshWaitingNotice();

    bool mDigSetBool;
    //! Position in the local player's event list (Space goes to the next).
    uint32_t mIndexEvent;
    SettingsWindow mSettingsWindow;
    std::vector<SkillType> mPendingSkills;
    //! The research bar being animated, its target and the progress it shows.
    CEGUI::ProgressBar* mCurrentSkillProgressBar;
    float mCurrentSkillProgressBarTarget;
    float mCurrentSkillProgressBarShown;
    bool mIsEditingSkillTree;
    std::vector<int32_t> mSeatIds;
    int32_t mMouseX;
    int32_t mMouseY;
    //! A movement key holds the camera moving: no edge scrolling meanwhile.
    bool mCameraMovingWithKeys;
    //! The middle button may open a tile's information window.
    bool mTileInformationEnabled;
    //! The last turn seen and the game time when it was first seen; whether the waiting
    //! notice shows.
    int64_t mWaitTurn;
    int32_t mWaitSinceMs;
    bool mWaitingShown;
    //! The quit confirmation is open (kept while the console is shown instead of this screen).
    bool mConfirmExitShown;
    //! The server-lost window was shown: its box decides whether the replay is kept.
    bool mServerLostShown;
    //! The screen found no local player (the server emptied the map): said once.
    bool mNoLocalPlayerLogged = false;
    ConfigManager* mConfigManager;
};

#endif // BD_GAMEMODE_H

#ifndef BD_LAUNCHMENU_H
#define BD_LAUNCHMENU_H

#include "modes/AbstractApplicationMode.h"

#include <CEGUI/String.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CEGUI
{
class EventArgs;
class Window;
}

class GameMap;
enum class GuiSheet : int32_t;
enum class ServerMode : int32_t;

//! One listed level: the file, what the list shows, and the description text.
struct LevelListEntry
{
    std::string mPath;
    std::string mText;
    std::string mDescription;
    //! False for a level whose head reads but where no seat has a temple or a creature (an
    //! unreadable level is left to the server's reader).
    bool mPlayable = true;
};

//! What a local launch writes when it fails: the log line and the status line of a failed
//! server start, and the log line of a failed connection to it.
struct LaunchTexts
{
    std::string mStartFailedLog;
    std::string mStartFailedShown;
    std::string mConnectFailedLog;
};

//! Base of the screens that start or join a game (and of the seat lobby): each has one GUI
//! sheet with a status line "LoadingText", subscribes its widgets by path, and ends in the
//! same launch: the local server started on a file and the client connected to a server.
class LaunchMenu : public AbstractApplicationMode
{
public:
    LaunchMenu(ModeManager* modeManager, ModeType modeType, GuiSheet sheet);

    //! The sheet's root window (null without a GUI).
    CEGUI::Window* getRootWindow() const { return mRootWindow; }
    //! The widget at a path below the root; null (and a CRITICAL line) when missing.
    CEGUI::Window* getWidget(const std::string& path) const;
    //! The status line's text; empty while nothing is shown.
    std::string getStatusText() const;

    //! Empty when the nickname is usable, else what to tell the player: the server's rules
    //! (BDServer::nicknameProblem), and "Please enter a nickname." for an empty one. When it
    //! is usable, `taken` (when given) holds the name the server takes (its ends trimmed).
    static std::string checkNickname(const std::string& nickname, std::string* taken = nullptr);
    //! The ".level" files of a folder in listing order with their titles and descriptions;
    //! an unreadable head gives "invalid map" for both. Levels that share a title show their
    //! file names after it. With a custom folder, a level whose file name also lies there
    //! gets the cog mark and a line saying so.
    static std::vector<LevelListEntry> listLevels(const std::string& folder, const std::string& customFolder);
    //! Why a level with nothing to play is not started: the status line, the line that ends
    //! its description in the lists of levels to play, and the mark after its list text there.
    static const std::string NOTHING_TO_PLAY;
    static const std::string NOTHING_TO_PLAY_DESCRIPTION;
    static const std::string NOTHING_TO_PLAY_MARK;

    //! The client lost its server while this menu waited for it (a refused version or
    //! nickname, a server that stopped or never answered): the client is disconnected, a
    //! local server stopped, the client's map emptied of what the server sent, and the status
    //! line says it; what the player typed stays, so that the player can try again. After
    //! this screen's own start, the line says that the editor or the game could not start,
    //! and the start is undone.
    virtual void showServerLost(const std::string& text);
    //! Back to the screen before, ending first what this screen started or joined (it has not
    //! reached the seat lobby): the player gave up on it.
    bool goBack() override;

    //! The client's map (the frame listener's), null without one.
    static GameMap* getClientGameMap();
    //! The user setting "Nickname" as the server takes it (its ends trimmed); empty when
    //! unset or when the server would refuse it.
    static std::string getNicknameSetting();
    //! Connects the client to a server with the configured timeout, recording a new replay.
    static bool connectClient(const std::string& host, int32_t port);
    //! Joins another program's server as connectClient; a server that sends no level within
    //! the hand-shake's time (HandshakeTimeout) is left. What this screen joined or started
    //! before and is still on its way ends first.
    bool joinServer(const std::string& host, int32_t port);
    //! Connects the client to the program's own server on the port, as connectClient, marked
    //! as its own (the one server that may open the map editor); the server must answer
    //! within the same timeout, else it counts as lost (also the editor's, which restarts the
    //! local server on the level it opens).
    static bool connectOwnClient(int32_t port);
    //! Starts the program's own server on the file and connects its client to it: empty when
    //! both did, else what the player is shown (the server's reason when it gives one, else
    //! texts.mStartFailedShown); the log says which step failed, and a failed connection stops
    //! the server again.
    static std::string startOwnGame(const std::string& creator, const std::string& path, ServerMode mode,
        bool registerInMasterServer, const LaunchTexts& texts);

protected:
    //! What every launch menu does first when it becomes current: its sheet, the input
    //! focus, the menu music, an emptied, paused client map and no game view.
    void activateMenu();
    //! Loads the sheet and takes the input focus only.
    void showSheet();
    //! Back from a server the client left from the seat lobby (BDClient::leaveServer): the
    //! status line says why, and the nickname box at the path (when given) holds the nickname
    //! used there. Called last in activation; false (nothing shown) when the client left no
    //! note for this screen.
    bool showLeaveNote(const std::string& nickEditPath = std::string());

    //! Subscribes a handler of this screen to an event of the widget at a path; the
    //! connection is released with the screen.
    template<typename T>
    void subscribe(const std::string& path, const CEGUI::String& event, bool (T::*handler)(const CEGUI::EventArgs&));
    //! Subscribes the back button and the frame's close button to goBack.
    void subscribeBack(const std::string& backButtonPath, const std::string& framePath);

    //! Shows the text on the status line (hidden while the text is empty).
    void setStatus(const std::string& text);
    void setWidgetText(const std::string& path, const std::string& text);
    //! Makes a window show its text as it stands (texts of files and of other players).
    void disableMarkup(const std::string& path);
    std::string getWidgetText(const std::string& path) const;

    //! Reads the nickname the player typed into the edit box at a path; when it passes the
    //! check it becomes, as the server takes it, the local player's nickname (and nickname);
    //! else the status line says what is wrong.
    bool acceptNickname(const std::string& editPath, std::string& nickname);
    //! Removes a listed file and lists again (activate); when it cannot be removed, the log
    //! and the status line say so.
    void deleteFileAndRelist(const std::string& path, const std::string& failedLog, const std::string& failedShown);

    //! Starts the local server on the file and connects the client to it. On a failure
    //! the status line and the log say which step failed, the server is stopped again and
    //! undo runs (it removes what was made for this start); so too when the started server
    //! is lost before the next screen comes.
    bool launchLocalGame(const std::string& creator, const std::string& path, ServerMode mode,
        bool registerInMasterServer, const LaunchTexts& texts, const std::function<void()>& undo = {});
    //! Plays the menus' click.
    void playClickSound(const CEGUI::EventArgs& args);

    bool onBackClicked(const CEGUI::EventArgs& args);

private:
    //! Ends the client's connection (its replay not kept) and the program's own server (any
    //! that runs, or only this screen's own start), undoes this screen's own start, and empties
    //! the client map of what the server sent.
    void endConnection(bool anyServer);
    //! Ends what this screen joined or started and has not reached the seat lobby, if any.
    void endStartOnItsWay();

    void subscribeWindow(const std::string& path, const CEGUI::String& event,
        const std::function<bool(const CEGUI::EventArgs&)>& handler);

    //! A start of the program's own server made by this screen, waiting for the next screen.
    struct OwnStart
    {
        //! "The editor" or "The game".
        std::string mWhat;
        std::function<void()> mUndo;
    };

    GuiSheet mSheet;
    CEGUI::Window* mRootWindow;
    std::unique_ptr<OwnStart> mOwnStart;
};

//! A launch menu with a level-source combobox and a level list with descriptions
//! (skirmish, editor load, hosting). The list entries carry the index of their level as
//! item ID.
class LevelListMenu : public LaunchMenu
{
public:
    //! One entry of the level-source combobox and the folder it lists.
    struct LevelSource
    {
        std::string mText;
        std::string mFolder;
        //! The user's folder of the same kind, for the editor's override marks; empty else.
        std::string mCustomFolder;
    };

    LevelListMenu(ModeManager* modeManager, ModeType modeType, GuiSheet sheet, std::vector<LevelSource> sources);

    const std::vector<std::string>& getLevelPaths() const { return mLevelPaths; }
    const std::vector<std::string>& getLevelDescriptions() const { return mLevelDescriptions; }

    //! Rebuilds the level list from the selected source.
    bool fillLevelLists(const CEGUI::EventArgs& args);
    //! Shows the selected level's description (with the click), or nothing.
    bool updateDescription(const CEGUI::EventArgs& args);

protected:
    //! Selects the first source and fills the list.
    void selectFirstSource();
    //! The selected entry's item ID; -1 when nothing is selected.
    int32_t getSelectedLevelIndex() const;
    //! The path of the level with that item ID; false (and a CRITICAL line) when there is none.
    bool getLevelPath(int32_t index, std::string& path) const;
    //! False (and "Please select a level first.") when no level is selected; in the lists of
    //! levels to play (not the editor's), false (and NOTHING_TO_PLAY) for a level where no
    //! seat has a temple or a creature: its game would end at its first turn.
    bool checkLevelSelected();
    //! "Loading...", then the selected level started on the local server and joined.
    void launchSelected(const std::string& creator, ServerMode mode, bool registerInMasterServer,
        const LaunchTexts& texts);
    //! Subscribes the list's clicks, the source combobox, and back.
    void subscribeLevelList();
    //! Whether the list offers levels to play (skirmish, hosting) rather than to edit.
    bool listsLevelsToPlay() const;

    static const std::string LEVEL_TYPE_SELECT;
    static const std::string LEVEL_SELECT;
    static const std::string DESCRIPTION_TEXT;

private:
    std::vector<LevelSource> mSources;
    std::vector<std::string> mLevelPaths;
    std::vector<std::string> mLevelDescriptions;
    std::vector<bool> mLevelPlayable;
};

template<typename T>
void LaunchMenu::subscribe(const std::string& path, const CEGUI::String& event,
    bool (T::*handler)(const CEGUI::EventArgs&))
{
    T* self = static_cast<T*>(this);
    subscribeWindow(path, event, [self, handler](const CEGUI::EventArgs& args) {
        return (self->*handler)(args);
    });
}

#endif // BD_LAUNCHMENU_H

#ifndef BD_GAMEEDITORMODECONSOLE_H
#define BD_GAMEEDITORMODECONSOLE_H

#include "modes/ConsoleInterface.h"
#include "utils/EventHandler.h"
#include "utils/Singleton.h"

#include <OgreFrameListener.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ModeManager;
class PythonConsole;

namespace CEGUI
{
class EventArgs;
class FrameWindow;
class Listbox;
class MultiLineEditbox;
class Window;
}
namespace OIS
{
class KeyEvent;
}

//! The developer console of the in-game and editor screens: a translucent window with an
//! output list and a multi-line input box in front of the embedded Python interpreter,
//! whose module "cheats" runs the console commands. Level event scripts (a creature
//! entering a tile, the game clock reaching a time) of a level that this program's server
//! read run in the same interpreter, until the screen ends. Python runs on worker threads
//! (one for the texts, one for the scripts); what it prints and the commands it calls
//! reach the window, the history and the game's objects on the main thread, once a frame.
//! One at a time; it lives as long as its screen.
class GameEditorModeConsole : public EventHandler,
                              public Ogre::FrameListener,
                              public Singleton<GameEditorModeConsole>
{
public:
    //! The window stays hidden; the interpreter starts, the level's event scripts are bound.
    //! When a text that an earlier console left behind holds the interpreter, the console
    //! starts at once all the same and its output says so (BusyText); what is sent or
    //! fired meanwhile runs once the interpreter is free.
    explicit GameEditorModeConsole(ModeManager* modeManager);
    ~GameEditorModeConsole() override;

    //! The output's first item while the interpreter is not free for this console.
    static const std::string BusyText;

    //! Makes the console's sheet the GUI root and gives the input box the keyboard.
    void show();
    //! What Escape, the grave key, F12 and the close button do; by default the sheet that
    //! was the root before show() comes back.
    void setLeaveHandler(std::function<void()> leave) { mLeave = std::move(leave); }
    //! The console's keys (after the screen gave the key to the GUI). Always true.
    bool handleKey(const OIS::KeyEvent& arg);
    //! Set by show(): the character of the key that opened the console is not typed.
    bool isSwallowingCharacter() const { return mSwallowNextCharacter; }

    //! Appends one item to the output list (any thread; other threads' items show at the
    //! next frame).
    void print(const std::string& text);
    //! Brings what the worker thread produced to the window, the history and the game:
    //! output items, texts that ran, and console commands called from Python. Called every
    //! frame; main thread.
    void update();
    bool frameStarted(const Ogre::FrameEvent& evt) override;

    //! Forgets the scripts of the level read last (they fire nowhere any more).
    static void unbindLevelScripts();

    ConsoleInterface& getConsoleInterface() { return mConsoleInterface; }
    PythonConsole& getPython() { return *mPython; }
    //! The output list's items, oldest first.
    std::vector<std::string> getOutputItems() const;

private:
    enum class PendingKind
    {
        print,
        history,
        command
    };
    struct Pending
    {
        PendingKind mKind;
        std::string mText;
    };

    bool isMainThread() const { return std::this_thread::get_id() == mMainThread; }
    //! Main thread, or the worker's entry into the mailbox.
    void post(PendingKind kind, const std::string& text);
    void handle(const Pending& pending);
    void addItem(const std::string& text);
    void runCommand(const std::string& line);
    void leaveConsole();
    bool onCloseClicked(const CEGUI::EventArgs& e);
    void bindEventScripts();

    ModeManager* mModeManager;
    const std::thread::id mMainThread;
    ConsoleInterface mConsoleInterface;
    std::function<void()> mLeave;
    CEGUI::Window* mPreviousRoot = nullptr;
    CEGUI::FrameWindow* mConsoleWindow = nullptr;
    CEGUI::Listbox* mHistoryList = nullptr;
    CEGUI::MultiLineEditbox* mEditbox = nullptr;
    bool mSwallowNextCharacter = false;
    //! Output kept when there is no window (a console without a GUI).
    std::vector<std::string> mItems;

    std::mutex mMailboxMutex;
    std::vector<Pending> mMailbox;

    std::vector<std::function<void()>> mDisconnects;
    bool mObservingFrameListener = false;
    bool mListeningToFrames = false;
    std::unique_ptr<PythonConsole> mPython;
};

#endif // BD_GAMEEDITORMODECONSOLE_H

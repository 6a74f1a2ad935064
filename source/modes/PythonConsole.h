#ifndef BD_PYTHONCONSOLE_H
#define BD_PYTHONCONSOLE_H

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

//! The developer console's embedded Python interpreter: it runs the texts the player sends
//! one at a time on a worker thread of its own, and level event scripts one at a time on a
//! second one, so that a long or endless text or script never holds the frame. What Python
//! writes, the value of an expression and the text of an error go to the output callback;
//! the module "cheats" turns its calls into console command lines for the command
//! callback. The callbacks are called on the worker thread or the main thread; the owner
//! hands them over to its main-thread objects. At most one exists (one interpreter).
//!
//! Python cannot stop a thread that will not stop (a blocking call, a loop that swallows
//! every interruption, a computation in C that holds the interpreter lock): the end waits a
//! bounded time, then leaves such a worker behind with the state it uses and keeps the
//! interpreter (never finalized while it may run); the next console takes that interpreter
//! over with an emptied main namespace. The calling thread never waits without bound for
//! the interpreter lock: the takeover, which needs the lock that a worker left behind may
//! hold for good, happens on the new console's worker, and the console is not ready until
//! then.
class PythonConsole
{
public:
    using TextCallback = std::function<void(const std::string&)>;

    struct Callbacks
    {
        //! One item of output (a stream write, a displayed value, an error).
        TextCallback mPrint;
        //! A text that ran without error, for the history.
        TextCallback mRanText;
        //! A console command line made by a function of "cheats".
        TextCallback mCommand;
    };

    //! How long the end waits for a running text or script to stop, and for the
    //! interpreter lock before it finalizes the interpreter.
    static constexpr std::chrono::milliseconds StopWait{2000};
    //! How long the construction waits for a kept interpreter's lock.
    static constexpr std::chrono::milliseconds StartWait{250};

    //! Starts the interpreter (throws std::runtime_error when one runs already), hooks the
    //! standard streams, imports "cheats" into the main namespace, releases the interpreter
    //! lock and starts the workers. An interpreter that a console left behind is taken over
    //! by the texts' worker instead: the construction waits at most StartWait for it, and
    //! returns a console that is not ready yet when a text left behind holds the lock.
    explicit PythonConsole(Callbacks callbacks);
    //! Stops both workers (a running text or script is interrupted, a waiting input() gets
    //! an end of file; what still waits is dropped) and finalizes the interpreter; a worker
    //! still running after StopWait is left behind (see above). No callback is called once
    //! it returned.
    ~PythonConsole();

    PythonConsole(const PythonConsole&) = delete;
    PythonConsole& operator=(const PythonConsole&) = delete;

    static PythonConsole* getSingletonPtr() { return msInstance; }
    //! True once a console left a worker behind: a thread may still run Python, so the
    //! process should end without destroying its static objects.
    static bool isWorkerLeftBehind();

    //! False while the console waits for an interpreter that a text left behind holds; the
    //! welcome text is printed once it is ready. Texts and scripts sent meanwhile wait and
    //! run then.
    bool isReady() const;

    //! A text from the input box: the answer of a text waiting in input(), else a new text
    //! to run after those already sent.
    void sendText(const std::string& text);
    bool isWaitingForInput() const;
    //! True while the worker runs a text (or takes the interpreter over) or texts wait.
    bool isBusy() const;

    //! Queues an event script to run in the main namespace after the scripts queued before
    //! it, beside the sent texts; returns at once. An error is printed like a sent text's.
    //! A script has no console input: its input() meets an end of file at once.
    void queueEventScript(const std::string& script);
    //! True while an event script runs or scripts wait.
    bool isRunningEventScripts() const;

    //! What the workers and the embedded modules use; it outlives a console whose worker
    //! would not stop.
    struct Shared;

private:
    static PythonConsole* msInstance;

    std::shared_ptr<Shared> mShared;
    //! The main thread's interpreter state while it does not hold the interpreter lock.
    void* mMainThreadState = nullptr;
    std::thread mTextsThread;
    std::thread mScriptsThread;
};

#endif // BD_PYTHONCONSOLE_H

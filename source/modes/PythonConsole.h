#ifndef BD_PYTHONCONSOLE_H
#define BD_PYTHONCONSOLE_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <thread>

//! The developer console's embedded Python interpreter: it runs the texts the player sends
//! one at a time on a worker thread of its own, and level event scripts one at a time on a
//! second one, so that a long or endless text or script never holds the frame. What Python
//! writes, the value of an expression and the text of an error go to the output callback;
//! the module "cheats" turns its calls into console command lines for the command
//! callback. The callbacks are called on the worker thread or the main thread; the owner
//! hands them over to its main-thread objects. At most one exists (one interpreter).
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

    //! Starts the interpreter (throws std::runtime_error when one runs already), hooks the
    //! standard streams, imports "cheats" into the main namespace, releases the interpreter
    //! lock and starts the worker.
    explicit PythonConsole(Callbacks callbacks);
    //! Stops both workers (a running text or script is interrupted, a waiting input() gets
    //! an end of file; what still waits is dropped), then finalizes the interpreter.
    ~PythonConsole();

    PythonConsole(const PythonConsole&) = delete;
    PythonConsole& operator=(const PythonConsole&) = delete;

    static PythonConsole* getSingletonPtr() { return msInstance; }

    //! A text from the input box: the answer of a waiting input(), else a new text to run
    //! after those already sent.
    void sendText(const std::string& text);
    bool isWaitingForInput() const { return mInputWaiters > 0; }
    //! True while the worker runs a text or texts wait.
    bool isBusy() const;

    //! Queues an event script to run in the main namespace after the scripts queued before
    //! it, beside the sent texts; returns at once. An error is printed like a sent text's.
    void queueEventScript(const std::string& script);
    //! True while an event script runs or scripts wait.
    bool isRunningEventScripts() const;

    // For the embedded modules.
    void print(const std::string& text) { mCallbacks.mPrint(text); }
    void command(const std::string& text) { mCallbacks.mCommand(text); }
    //! Waits (without the interpreter lock) for the answer of input(); "" when stopping.
    std::string readLine();

private:
    //! A thread that runs queued texts one at a time.
    struct Worker
    {
        std::thread mThread;
        mutable std::mutex mMutex;
        std::condition_variable mCondition;
        std::queue<std::string> mQueue;
        std::atomic<bool> mRunningText{false};
        std::atomic<unsigned long> mThreadId{0};
    };

    //! The body of a worker; the texts' worker reports the texts that ran for the history.
    void runWorker(Worker& worker, bool reportRanTexts);
    static void queueText(Worker& worker, const std::string& text);
    static bool isBusy(const Worker& worker);
    //! Runs the text as an expression (its value displayed) or else as statements.
    static void executeLine(const std::string& text);
    void printError(const std::string& what);

    static PythonConsole* msInstance;

    Callbacks mCallbacks;
    bool mInterpreterStarted = false;
    //! The main thread's interpreter state while it does not hold the interpreter lock.
    void* mMainThreadState = nullptr;
    std::atomic<bool> mRunning{false};
    //! The player's texts, and the level's event scripts.
    Worker mTexts;
    Worker mScripts;

    std::mutex mInputMutex;
    std::condition_variable mInputCondition;
    std::queue<std::string> mInputQueue;
    //! Texts or scripts waiting in input().
    std::atomic<int> mInputWaiters{0};
};

#endif // BD_PYTHONCONSOLE_H

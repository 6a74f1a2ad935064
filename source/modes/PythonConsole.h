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
//! one at a time on a worker thread of its own, so that a long or endless text never holds
//! the frame, and runs level event scripts on the calling (main) thread. What Python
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
    //! Stops the worker (a running text is interrupted, a waiting input() gets an end of
    //! file), then finalizes the interpreter.
    ~PythonConsole();

    PythonConsole(const PythonConsole&) = delete;
    PythonConsole& operator=(const PythonConsole&) = delete;

    static PythonConsole* getSingletonPtr() { return msInstance; }

    //! A text from the input box: the answer of a waiting input(), else a new text to run
    //! after those already sent.
    void sendText(const std::string& text);
    bool isWaitingForInput() const { return mWaitingForInput; }
    //! True while the worker runs a text or texts wait.
    bool isBusy() const;

    //! Runs an event script in the main namespace on the calling thread (waiting for the
    //! interpreter while a sent text runs). An error is printed like a sent text's.
    void runEventScript(const std::string& script);

    // For the embedded modules.
    void print(const std::string& text) { mCallbacks.mPrint(text); }
    void command(const std::string& text) { mCallbacks.mCommand(text); }
    //! Waits (without the interpreter lock) for the answer of input(); "" when stopping.
    std::string readLine();

private:
    void runWorker();
    //! Runs the text as an expression (its value displayed) or else as statements.
    static void executeLine(const std::string& text);
    void printError(const std::string& what);

    static PythonConsole* msInstance;

    Callbacks mCallbacks;
    bool mInterpreterStarted = false;
    //! The main thread's interpreter state while it does not hold the interpreter lock.
    void* mMainThreadState = nullptr;
    std::thread mWorkerThread;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mRunningText{false};
    std::atomic<unsigned long> mWorkerThreadId{0};

    mutable std::mutex mLineMutex;
    std::condition_variable mLineCondition;
    std::queue<std::string> mLineQueue;

    std::mutex mInputMutex;
    std::condition_variable mInputCondition;
    std::queue<std::string> mInputQueue;
    std::atomic<bool> mWaitingForInput{false};
};

#endif // BD_PYTHONCONSOLE_H

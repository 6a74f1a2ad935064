#include "modes/PythonConsole.h"

#include "modes/ConsoleInterface.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <queue>
#include <stdexcept>

namespace py = pybind11;

PythonConsole* PythonConsole::msInstance = nullptr;

//! A thread that runs queued texts one at a time.
struct PythonConsoleWorker
{
    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    std::queue<std::string> mQueue;
    std::atomic<bool> mRunningText{false};
    std::atomic<unsigned long> mThreadId{0};
};

struct PythonConsole::Shared : std::enable_shared_from_this<Shared>
{
    explicit Shared(Callbacks callbacks) :
        mCallbacks(std::move(callbacks))
    {
    }

    //! The callbacks, emptied when the console goes.
    std::mutex mCallbacksMutex;
    Callbacks mCallbacks;

    std::atomic<bool> mRunning{false};
    //! The player's texts, and the level's event scripts.
    PythonConsoleWorker mTexts;
    PythonConsoleWorker mScripts;

    std::mutex mInputMutex;
    std::condition_variable mInputCondition;
    std::queue<std::string> mInputQueue;
    //! Texts waiting in input().
    std::atomic<int> mInputWaiters{0};

    void call(TextCallback Callbacks::*callback, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mCallbacksMutex);
        if (mCallbacks.*callback)
            (mCallbacks.*callback)(text);
    }
    void print(const std::string& text) { call(&Callbacks::mPrint, text); }
    void command(const std::string& text) { call(&Callbacks::mCommand, text); }
    void printError(const std::string& what) { print("[Python exception] " + what + "\n"); }
    bool workersRunTexts() const { return mTexts.mRunningText || mScripts.mRunningText; }

    //! Set once the interpreter is set up for this console; the workers run nothing before.
    std::atomic<bool> mReady{false};
    std::mutex mReadyMutex;
    std::condition_variable mReadyCondition;

    void setReady()
    {
        {
            std::lock_guard<std::mutex> lock(mReadyMutex);
            mReady = true;
        }
        mReadyCondition.notify_all();
        // The scripts' worker waits for it with scripts in its queue.
        {
            std::lock_guard<std::mutex> lock(mScripts.mMutex);
        }
        mScripts.mCondition.notify_all();
    }

    //! Waits at most the time for the console to be ready; true when it is.
    bool waitReady(std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> lock(mReadyMutex);
        return mReadyCondition.wait_for(lock, time, [this]() { return mReady.load(); });
    }

    //! Wakes every thread that waits for a text or an answer.
    void stop()
    {
        mRunning = false;
        // A thread between its look at mRunning and its wait holds the wait's mutex: taking
        // each here makes sure the wake-ups below are not lost.
        for (PythonConsoleWorker* worker : {&mTexts, &mScripts})
        {
            {
                std::lock_guard<std::mutex> lock(worker->mMutex);
            }
            worker->mCondition.notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(mInputMutex);
        }
        mInputCondition.notify_all();
    }

    std::string readLine();
};

namespace
{
//! The state and worker of the thread, when it is a console's worker.
thread_local PythonConsole::Shared* tShared = nullptr;
thread_local const PythonConsoleWorker* tWorker = nullptr;

//! The console that the threads Python starts itself write to. Never destroyed: a thread
//! left behind may still look at it while the process ends.
std::mutex& currentMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
std::weak_ptr<PythonConsole::Shared>& current()
{
    static auto* shared = new std::weak_ptr<PythonConsole::Shared>;
    return *shared;
}

//! Whom the calling thread's Python speaks to; null when no console is there for it.
std::shared_ptr<PythonConsole::Shared> owner()
{
    if (tShared != nullptr)
        return tShared->shared_from_this();
    std::lock_guard<std::mutex> lock(currentMutex());
    return current().lock();
}

//! The main thread's interpreter state of an interpreter that a console left running (a
//! worker would not stop), for the next console; null when there is none.
PyThreadState* gKeptMainThreadState = nullptr;
//! Set once a worker was left behind: the interpreter is never finalized after that.
bool gInterpreterKept = false;

//! The object that stands for the three standard streams.
struct ConsoleStream
{
};

void print(const std::string& text)
{
    if (std::shared_ptr<PythonConsole::Shared> shared = owner())
        shared->print(text);
}

void queueText(PythonConsoleWorker& worker, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(worker.mMutex);
        worker.mQueue.push(text);
    }
    worker.mCondition.notify_one();
}

bool hasWork(const PythonConsoleWorker& worker)
{
    std::lock_guard<std::mutex> lock(worker.mMutex);
    return worker.mRunningText || !worker.mQueue.empty();
}

std::string readLine()
{
    std::shared_ptr<PythonConsole::Shared> shared = owner();
    return shared != nullptr ? shared->readLine() : std::string();
}

//! Runs the text as an expression (its value displayed) or else as statements.
void executeLine(const std::string& text)
{
    py::object globals = py::module_::import("__main__").attr("__dict__");
    py::object builtins = py::module_::import("builtins");
    py::object code;
    try
    {
        code = builtins.attr("compile")(text, "<input>", "eval");
    }
    catch (const py::error_already_set& e)
    {
        // Not one expression: run it as statements. Only a failed compile falls back, so
        // that an expression that raised is never run a second time.
        if (!e.matches(PyExc_SyntaxError))
            throw;
        py::exec(text, globals);
        return;
    }
    py::object result = builtins.attr("eval")(code, globals);
    if (!result.is_none())
        py::module_::import("sys").attr("displayhook")(result);
}

//! Empties the main namespace of what earlier texts and scripts bound (a console that takes
//! over a kept interpreter starts like a fresh one).
void emptyMainNamespace()
{
    py::dict globals = py::module_::import("__main__").attr("__dict__");
    py::list names;
    for (const auto& item : globals)
    {
        const std::string name = py::str(item.first);
        if (name.rfind("__", 0) != 0)
            names.append(item.first);
    }
    for (const auto& name : names)
        PyDict_DelItem(globals.ptr(), name.ptr());
    py::module_::import("builtins").attr("__dict__").attr("pop")("_", py::none());
}

const char* const WelcomeText = "The up to now console commands are in the package cheats. \n For example to call "
                                "command fps with argument 30 type cheats.fps(30) \n For more type help('cheats') ";

//! Sets the interpreter up for a console: the standard streams, help's pager and "cheats" in
//! the main namespace; a kept interpreter first loses what earlier texts bound there. Needs
//! the interpreter lock.
void setUpInterpreter(bool takenOver)
{
    if (takenOver)
        emptyMainNamespace();
    py::module_::import("my_sys").attr("hook_streams")();
    // The streams say they are a terminal: help() would pipe its text through an outside
    // pager program and wait for it. The console shows the text itself.
    py::module_ pydoc = py::module_::import("pydoc");
    pydoc.attr("pager") = pydoc.attr("plainpager");
    py::exec("import cheats", py::module_::import("__main__").attr("__dict__"));
}

//! Takes a kept interpreter over for the console (texts' worker): waits for its lock, which
//! a text left behind may hold long or for good, and sets it up, unless the console has
//! ended meanwhile. A Python error is printed; the interpreter serves the console anyway.
void takeOver(PythonConsole::Shared& shared)
{
    {
        py::gil_scoped_acquire lock;
        if (!shared.mRunning)
            return;
        try
        {
            setUpInterpreter(true);
        }
        catch (const std::exception& e)
        {
            shared.printError(e.what());
        }
        shared.print(WelcomeText);
    }
    shared.setReady();
}

//! The body of a worker; the texts' worker reports the texts that ran for the history, and
//! first takes a kept interpreter over when it is to. The thread keeps the shared state
//! alive for as long as it runs.
void runWorker(std::shared_ptr<PythonConsole::Shared> shared, PythonConsoleWorker& worker, bool reportRanTexts,
    bool takingOver)
{
    tShared = shared.get();
    tWorker = &worker;
    if (takingOver)
    {
        // The constructor set mRunningText: the end must not wait for this thread.
        takeOver(*shared);
        worker.mRunningText = false;
    }
    while (true)
    {
        std::string text;
        {
            std::unique_lock<std::mutex> lock(worker.mMutex);
            worker.mCondition.wait(lock, [&shared, &worker]() {
                return (!worker.mQueue.empty() && shared->mReady) || !shared->mRunning;
            });
            if (!shared->mRunning)
                return;
            text = worker.mQueue.front();
            worker.mQueue.pop();
            worker.mRunningText = true;
        }

        bool ran = false;
        {
            py::gil_scoped_acquire lock;
            worker.mThreadId = PyThread_get_thread_ident();
            try
            {
                executeLine(text);
                ran = true;
            }
            catch (const py::error_already_set& e)
            {
                shared->printError(e.what());
            }
            catch (const std::exception& e)
            {
                shared->printError(e.what());
            }
            // An interruption that came too late for the text must not hit the next one.
            PyThreadState_SetAsyncExc(worker.mThreadId, nullptr);
        }
        if (ran && reportRanTexts)
            shared->call(&PythonConsole::Callbacks::mRanText, text);
        worker.mRunningText = false;
    }
}

//! Asks the running texts and scripts to stop, again while they swallow the interruption,
//! until none runs or stopping is true. It may wait long for the interpreter lock (a long
//! computation holds it), so it has a thread of its own that the console's end need not
//! wait for.
void interruptWorkers(std::shared_ptr<PythonConsole::Shared> shared, std::shared_ptr<std::atomic<bool>> stopping)
{
    while (!*stopping && shared->workersRunTexts())
    {
        {
            py::gil_scoped_acquire lock;
            if (*stopping)
                return;
            for (PythonConsoleWorker* worker : {&shared->mTexts, &shared->mScripts})
            {
                const unsigned long threadId = worker->mThreadId;
                if (worker->mRunningText && threadId != 0)
                    PyThreadState_SetAsyncExc(threadId, PyExc_KeyboardInterrupt);
            }
        }
        for (int i = 0; i < 20 && !*stopping && shared->workersRunTexts(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

//! True while a thread that Python started runs (daemon or not): the end of the interpreter
//! would wait for it, or it may take the interpreter lock between two looks at it. Needs the
//! interpreter lock.
bool pythonThreadsRun()
{
    try
    {
        return py::module_::import("_thread").attr("_count")().cast<int>() > 0;
    }
    catch (const std::exception&)
    {
        // The player's texts may have broken the module: better keep the interpreter.
        return true;
    }
}

//! True when the interpreter lock is free and no thread but the caller will want it: it is
//! taken on a thread of its own (a thread that Python started may hold it in a long
//! computation), for a bounded time. The caller, holding no lock, may then take it at once.
bool interpreterIsFree(std::chrono::milliseconds time)
{
    struct Look
    {
        std::mutex mMutex;
        std::condition_variable mCondition;
        bool mDone = false;
        bool mFree = false;
    };
    auto look = std::make_shared<Look>();
    std::thread thread([look]() {
        bool free = false;
        {
            py::gil_scoped_acquire lock;
            free = !pythonThreadsRun();
        }
        {
            std::lock_guard<std::mutex> lock(look->mMutex);
            look->mDone = true;
            look->mFree = free;
        }
        look->mCondition.notify_all();
    });
    bool done = false;
    bool free = false;
    {
        std::unique_lock<std::mutex> lock(look->mMutex);
        done = look->mCondition.wait_for(lock, time, [&look]() { return look->mDone; });
        free = look->mFree;
    }
    if (done)
        thread.join();
    else
        thread.detach();
    return done && free;
}

std::string realText(float value)
{
    return Helper::toStringWithPrecision(value, 6);
}

std::string realText(double value)
{
    return Helper::toStringWithPrecision(value, 6);
}

//! Sends "name " + the arguments' text as a console command line.
void sendCommand(const char* name, const std::string& arguments)
{
    if (std::shared_ptr<PythonConsole::Shared> shared = owner())
        shared->command(std::string(name) + " " + arguments);
}

//! The docstring of a function: the console's description of the command.
const char* description(const char* name)
{
    return ConsoleInterface::getCommandDescription().at(name).c_str();
}

void defineNone(py::module_& m, const char* name)
{
    m.def(name, [name]() { sendCommand(name, ""); }, description(name));
}

void defineInt(py::module_& m, const char* name)
{
    m.def(name, [name](int32_t a) { sendCommand(name, Helper::toString(a)); }, description(name));
}

void defineFloat(py::module_& m, const char* name)
{
    m.def(name, [name](float a) { sendCommand(name, realText(a)); }, description(name));
}

void defineDouble(py::module_& m, const char* name)
{
    m.def(name, [name](double a) { sendCommand(name, realText(a)); }, description(name));
}

void defineStr(py::module_& m, const char* name)
{
    m.def(name, [name](const std::string& a) { sendCommand(name, a); }, description(name));
}
} // namespace

PYBIND11_EMBEDDED_MODULE(my_sys, m)
{
    py::class_<ConsoleStream>(m, "my_stream")
        .def(py::init<>())
        .def("write", [](ConsoleStream&, const std::string& text) { print(text); })
        .def("flush", [](ConsoleStream&) {})
        .def("readline", [](ConsoleStream&) { return readLine(); })
        .def("read", [](ConsoleStream&) { return readLine(); })
        .def("isatty", [](ConsoleStream&) { return true; });

    m.def("hook_streams", []() {
        py::module_ sys = py::module_::import("sys");
        py::module_ mySys = py::module_::import("my_sys");
        py::object stream = mySys.attr("my_stream")();
        sys.attr("stdout") = stream;
        sys.attr("stderr") = stream;
        sys.attr("stdin") = stream;
        sys.attr("displayhook") = py::cpp_function(
            [](py::object obj) {
                if (obj.is_none())
                    return;
                py::module_::import("builtins").attr("_") = obj;
                print(py::repr(obj).cast<std::string>() + "\n");
            },
            py::arg("obj"));
    });
}

PYBIND11_EMBEDDED_MODULE(cheats, m)
{
    m.def(
        "addcreature",
        [](int32_t a1, const std::string& a2, const std::string& a3, float a4, float a5, float a6,
            const std::string& a7, int32_t a8, int32_t a9, const std::string& a10, int32_t a11, int32_t a12,
            int32_t a13, const std::string& a14, const std::string& a15, const std::string& a16, int32_t a17) {
            using Helper::toString;
            sendCommand("addcreature",
                toString(a1) + " " + a2 + " " + a3 + " " + realText(a4) + " " + realText(a5) + " " + realText(a6) + " "
                    + a7 + " " + toString(a8) + " " + toString(a9) + " " + a10 + " " + toString(a11) + " "
                    + toString(a12) + " " + toString(a13) + " " + a14 + " " + a15 + " " + a16 + " " + toString(a17));
        },
        description("addcreature"));
    for (const char* name : {"addgold", "addmana"})
    {
        m.def(
            name,
            [name](int32_t a, int32_t b) { sendCommand(name, Helper::toString(a) + " " + Helper::toString(b)); },
            description(name));
    }
    m.def(
        "catmullspline",
        [](const std::vector<double>& values) { sendCommand("catmullspline", Helper::toString(values)); },
        description("catmullspline"));
    m.def(
        "circlearound",
        [](double a, double b, double c) {
            sendCommand("circlearound", realText(a) + " " + realText(b) + " " + realText(c));
        },
        description("circlearound"));
    defineStr(m, "creaturevisdebug");
    defineNone(m, "enableZPrePass");
    defineFloat(m, "farclip");
    defineInt(m, "fps");
    defineNone(m, "getposition");
    defineNone(m, "getshadowtexturecount");
    defineNone(m, "helpmessage");
    defineNone(m, "keys");
    m.def(
        "light",
        [](float a, float b, float c) { sendCommand("light", realText(a) + " " + realText(b) + " " + realText(c)); },
        description("light"));
    defineStr(m, "list");
    defineStr(m, "listmeshanims");
    defineNone(m, "logfloodfill");
    defineInt(m, "maxtime");
    defineFloat(m, "nearclip");
    defineNone(m, "printentities");
    defineNone(m, "printnodes");
    defineInt(m, "seatvisdebug");
    defineFloat(m, "setShadowFarClipDistance");
    defineFloat(m, "setShadowNearClipDistance");
    defineDouble(m, "setcamerafovy");
    defineDouble(m, "setcameralightdirectionthreshold");
    m.def(
        "setcreaturedest",
        [](const std::string& name, int32_t x, int32_t y) {
            sendCommand("setcreaturedest", name + " " + Helper::toString(x) + " " + Helper::toString(y));
        },
        description("setcreaturedest"));
    m.def(
        "setcreaturelevel",
        [](const std::string& name, int32_t level) {
            sendCommand("setcreaturelevel", name + " " + Helper::toString(level));
        },
        description("setcreaturelevel"));
    defineInt(m, "setloglevel");
    defineFloat(m, "setoptimaladjustfactor");
    defineDouble(m, "setshadowcamerafovy");
    defineInt(m, "termwidth");
    defineNone(m, "togglefow");
    defineStr(m, "triggercompositor");
    defineNone(m, "unlockskills");
}


std::string PythonConsole::Shared::readLine()
{
    // An event script has no console input: the player's lines are for the texts.
    if (tWorker == &mScripts)
        return std::string();
    std::string text;
    {
        py::gil_scoped_release release;
        std::unique_lock<std::mutex> lock(mInputMutex);
        ++mInputWaiters;
        mInputCondition.wait(lock, [this]() { return !mInputQueue.empty() || !mRunning; });
        --mInputWaiters;
        if (!mInputQueue.empty())
        {
            text = mInputQueue.front();
            mInputQueue.pop();
        }
    }
    // "" is an end of file for input().
    return text.empty() ? std::string() : text + "\n";
}

PythonConsole::PythonConsole(Callbacks callbacks) :
    mShared(std::make_shared<Shared>(std::move(callbacks)))
{
    if (msInstance != nullptr || (Py_IsInitialized() && gKeptMainThreadState == nullptr))
        throw std::runtime_error("The interpreter is already running");
    msInstance = this;
    // A kept interpreter's lock may be held for good by a text left behind: this thread never
    // takes it, the texts' worker does. A new interpreter has no other thread yet.
    const bool takingOver = gKeptMainThreadState != nullptr;
    if (takingOver)
    {
        mMainThreadState = gKeptMainThreadState;
        gKeptMainThreadState = nullptr;
        mShared->mTexts.mRunningText = true;
    }
    else
    {
        bool started = false;
        try
        {
            // The game keeps its own Ctrl+C handling: the interpreter installs no signal handler.
            py::initialize_interpreter(false);
            started = true;
            setUpInterpreter(false);
        }
        catch (...)
        {
            if (started)
                py::finalize_interpreter();
            msInstance = nullptr;
            throw;
        }
        mShared->print(WelcomeText);
        // The main thread lets go of the interpreter for the console's life.
        mMainThreadState = PyEval_SaveThread();
        mShared->mReady = true;
    }

    mShared->mRunning = true;
    {
        std::lock_guard<std::mutex> lock(currentMutex());
        current() = mShared;
    }
    try
    {
        mTextsThread = std::thread(&runWorker, mShared, std::ref(mShared->mTexts), true, takingOver);
        mScriptsThread = std::thread(&runWorker, mShared, std::ref(mShared->mScripts), false, false);
    }
    catch (...)
    {
        mShared->stop();
        if (mTextsThread.joinable())
        {
            // Taking over, it may wait long for the interpreter lock; it ends once it has it.
            if (takingOver)
                mTextsThread.detach();
            else
                mTextsThread.join();
        }
        {
            std::lock_guard<std::mutex> lock(currentMutex());
            current().reset();
        }
        if (gInterpreterKept)
            gKeptMainThreadState = static_cast<PyThreadState*>(mMainThreadState);
        else
        {
            PyEval_RestoreThread(static_cast<PyThreadState*>(mMainThreadState));
            py::finalize_interpreter();
        }
        msInstance = nullptr;
        throw;
    }

    // An interpreter that is free is taken over at once; one that a text left behind holds
    // leaves the console waiting.
    if (takingOver && !mShared->waitReady(StartWait))
        BD_LOG_WRN("The console's Python is busy with an earlier text: the console starts when it ends");
}

PythonConsole::~PythonConsole()
{
    Shared& shared = *mShared;
    shared.stop();

    // A text or script that runs is interrupted, for a bounded time: Python cannot stop one
    // that blocks or swallows every interruption. A console that is not ready runs nothing:
    // its worker still waits for the interpreter that an earlier text holds.
    bool leftBehind = false;
    const bool ready = shared.mReady;
    const auto end = std::chrono::steady_clock::now() + StopWait;
    if (ready && shared.workersRunTexts())
    {
        auto stopping = std::make_shared<std::atomic<bool>>(false);
        auto interrupterDone = std::make_shared<std::atomic<bool>>(false);
        std::thread interrupter([shared = mShared, stopping, interrupterDone]() {
            interruptWorkers(shared, stopping);
            *interrupterDone = true;
        });
        while (shared.workersRunTexts() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        *stopping = true;
        // It may wait for the interpreter lock that a stuck text holds.
        for (int i = 0; i < 100 && !*interrupterDone; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (*interrupterDone)
            interrupter.join();
        else
        {
            interrupter.detach();
            leftBehind = true;
        }
    }

    // From here on nothing reaches the owner.
    {
        std::lock_guard<std::mutex> lock(shared.mCallbacksMutex);
        shared.mCallbacks = Callbacks();
    }
    {
        std::lock_guard<std::mutex> lock(currentMutex());
        current().reset();
    }
    msInstance = nullptr;

    for (auto worker : {std::make_pair(&mTextsThread, &shared.mTexts), std::make_pair(&mScriptsThread, &shared.mScripts)})
    {
        if (!worker.second->mRunningText)
            worker.first->join();
        else
        {
            // It keeps the shared state alive and ends on its own, if ever.
            worker.first->detach();
            leftBehind = true;
        }
    }
    // Finalizing waits for the threads that Python started itself, and the lock may be held
    // by one of them: the interpreter is kept unless its lock is free with none running.
    if (!leftBehind && !gInterpreterKept)
    {
        if (interpreterIsFree(StopWait))
        {
            PyEval_RestoreThread(static_cast<PyThreadState*>(mMainThreadState));
            py::finalize_interpreter();
            return;
        }
        leftBehind = true;
    }
    if (leftBehind && !ready)
        BD_LOG_WRN("The console's Python is still busy with an earlier text: it is left running on its own");
    else if (leftBehind)
        BD_LOG_WRN("The console's Python did not stop within "
            + Helper::toString(static_cast<int32_t>(StopWait.count())) + " ms: it is left running on its own");
    if (leftBehind)
        gInterpreterKept = true;
    gKeptMainThreadState = static_cast<PyThreadState*>(mMainThreadState);
}

bool PythonConsole::isWorkerLeftBehind()
{
    return gInterpreterKept;
}

bool PythonConsole::isReady() const
{
    return mShared->mReady;
}

void PythonConsole::sendText(const std::string& text)
{
    Shared& shared = *mShared;
    if (shared.mInputWaiters > 0)
    {
        {
            std::lock_guard<std::mutex> lock(shared.mInputMutex);
            shared.mInputQueue.push(text);
        }
        shared.mInputCondition.notify_one();
        return;
    }
    queueText(shared.mTexts, text);
}

bool PythonConsole::isWaitingForInput() const
{
    return mShared->mInputWaiters > 0;
}

bool PythonConsole::isBusy() const
{
    return hasWork(mShared->mTexts);
}

void PythonConsole::queueEventScript(const std::string& script)
{
    queueText(mShared->mScripts, script);
}

bool PythonConsole::isRunningEventScripts() const
{
    return hasWork(mShared->mScripts);
}

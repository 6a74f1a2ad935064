#include "modes/PythonConsole.h"

#include "modes/ConsoleInterface.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <pybind11/embed.h>
#include <pybind11/stl.h>

#include <stdexcept>

namespace py = pybind11;

PythonConsole* PythonConsole::msInstance = nullptr;

namespace
{
//! The object that stands for the three standard streams.
struct ConsoleStream
{
};

PythonConsole& console()
{
    PythonConsole* instance = PythonConsole::getSingletonPtr();
    if (instance == nullptr)
        throw std::runtime_error("The console is gone");
    return *instance;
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
    console().command(std::string(name) + " " + arguments);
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
        .def("write", [](ConsoleStream&, const std::string& text) { console().print(text); })
        .def("flush", [](ConsoleStream&) {})
        .def("readline", [](ConsoleStream&) { return console().readLine(); })
        .def("read", [](ConsoleStream&) { return console().readLine(); })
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
                console().print(py::repr(obj).cast<std::string>() + "\n");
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

PythonConsole::PythonConsole(Callbacks callbacks) :
    mCallbacks(std::move(callbacks))
{
    if (msInstance != nullptr || Py_IsInitialized())
        throw std::runtime_error("The interpreter is already running");
    msInstance = this;
    try
    {
        // The game keeps its own Ctrl+C handling: the interpreter installs no signal handler.
        py::initialize_interpreter(false);
        mInterpreterStarted = true;
        py::module_::import("my_sys").attr("hook_streams")();
        // The streams say they are a terminal: help() would pipe its text through an outside
        // pager program and wait for it. The console shows the text itself.
        py::module_ pydoc = py::module_::import("pydoc");
        pydoc.attr("pager") = pydoc.attr("plainpager");
        py::exec("import cheats", py::module_::import("__main__").attr("__dict__"));
    }
    catch (...)
    {
        if (mInterpreterStarted)
            py::finalize_interpreter();
        mInterpreterStarted = false;
        msInstance = nullptr;
        throw;
    }
    print("The up to now console commands are in the package cheats. \n For example to call command fps with "
          "argument 30 type cheats.fps(30) \n For more type help('cheats') ");

    // The main thread lets go of the interpreter for the console's life.
    mMainThreadState = PyEval_SaveThread();
    mRunning = true;
    try
    {
        mTexts.mThread = std::thread(&PythonConsole::runWorker, this, std::ref(mTexts), true);
        mScripts.mThread = std::thread(&PythonConsole::runWorker, this, std::ref(mScripts), false);
    }
    catch (...)
    {
        mRunning = false;
        {
            std::lock_guard<std::mutex> lock(mTexts.mMutex);
        }
        mTexts.mCondition.notify_all();
        if (mTexts.mThread.joinable())
            mTexts.mThread.join();
        PyEval_RestoreThread(static_cast<PyThreadState*>(mMainThreadState));
        py::finalize_interpreter();
        msInstance = nullptr;
        throw;
    }
}

PythonConsole::~PythonConsole()
{
    if (mRunning)
    {
        mRunning = false;
        // A thread between its look at mRunning and its wait holds the wait's mutex: taking
        // each here makes sure the wake-ups below are not lost.
        for (Worker* worker : {&mTexts, &mScripts})
        {
            std::lock_guard<std::mutex> lock(worker->mMutex);
        }
        {
            std::lock_guard<std::mutex> lock(mInputMutex);
        }
        mTexts.mCondition.notify_all();
        mScripts.mCondition.notify_all();
        mInputCondition.notify_all();
    }

    // A text or script that never ends must not hold the exit: it is interrupted (again
    // while it swallows the interruption) until its worker is done.
    while (mTexts.mRunningText || mScripts.mRunningText)
    {
        for (Worker* worker : {&mTexts, &mScripts})
        {
            const unsigned long threadId = worker->mThreadId;
            if (worker->mRunningText && threadId != 0)
            {
                py::gil_scoped_acquire lock;
                PyThreadState_SetAsyncExc(threadId, PyExc_KeyboardInterrupt);
            }
        }
        for (int i = 0; i < 20 && (mTexts.mRunningText || mScripts.mRunningText); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (Worker* worker : {&mTexts, &mScripts})
    {
        if (worker->mThread.joinable())
            worker->mThread.join();
    }

    PyEval_RestoreThread(static_cast<PyThreadState*>(mMainThreadState));
    py::finalize_interpreter();
    msInstance = nullptr;
}

void PythonConsole::queueText(Worker& worker, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(worker.mMutex);
        worker.mQueue.push(text);
    }
    worker.mCondition.notify_one();
}

bool PythonConsole::isBusy(const Worker& worker)
{
    std::lock_guard<std::mutex> lock(worker.mMutex);
    return worker.mRunningText || !worker.mQueue.empty();
}

void PythonConsole::sendText(const std::string& text)
{
    if (mInputWaiters > 0)
    {
        {
            std::lock_guard<std::mutex> lock(mInputMutex);
            mInputQueue.push(text);
        }
        mInputCondition.notify_one();
        return;
    }
    queueText(mTexts, text);
}

bool PythonConsole::isBusy() const
{
    return isBusy(mTexts);
}

void PythonConsole::queueEventScript(const std::string& script)
{
    queueText(mScripts, script);
}

bool PythonConsole::isRunningEventScripts() const
{
    return isBusy(mScripts);
}

void PythonConsole::runWorker(Worker& worker, bool reportRanTexts)
{
    while (true)
    {
        std::string text;
        {
            std::unique_lock<std::mutex> lock(worker.mMutex);
            worker.mCondition.wait(lock, [this, &worker]() { return !worker.mQueue.empty() || !mRunning; });
            if (!mRunning)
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
                printError(e.what());
            }
            catch (const std::exception& e)
            {
                printError(e.what());
            }
            // An interruption that came too late for the text must not hit the next one.
            PyThreadState_SetAsyncExc(worker.mThreadId, nullptr);
        }
        if (ran && reportRanTexts)
            mCallbacks.mRanText(text);
        worker.mRunningText = false;
    }
}

void PythonConsole::executeLine(const std::string& text)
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

void PythonConsole::printError(const std::string& what)
{
    print("[Python exception] " + what + "\n");
}

std::string PythonConsole::readLine()
{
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
    return text.empty() ? std::string() : text + "\n";
}


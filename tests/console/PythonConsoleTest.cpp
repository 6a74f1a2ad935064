// The console's Python interpreter without a window: sent texts run one at a time on the
// worker thread as expressions or statements, with their output, values and errors as
// items; input() is answered by the next sent text; the functions of "cheats" become the
// console command lines; event scripts run in order beside the sent texts, even while a
// sent text loops for ever, and have no input of their own; the console's end stops such a
// text, and leaves behind in a bounded time one that will not stop; a new console does not
// wait for an interpreter that a text left behind holds, and starts once it is free.
#include "modes/PythonConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Items = std::vector<std::string>;

class PythonConsoleTest : public ::testing::Test
{
protected:
    //! How long the texts that hold the interpreter hold it: longer than any wait of a
    //! console, yet they end, so that the tests after them (in the same process) find it free.
    static constexpr int HoldSeconds = 8;

    PythonConsoleTest() { mConsole = makeConsole(); }

    //! A console whose callbacks fill the test's lists.
    std::unique_ptr<PythonConsole> makeConsole()
    {
        PythonConsole::Callbacks callbacks;
        callbacks.mPrint = [this](const std::string& text) { add(mPrinted, text); };
        callbacks.mRanText = [this](const std::string& text) { add(mRan, text); };
        callbacks.mCommand = [this](const std::string& text) { add(mCommands, text); };
        return std::make_unique<PythonConsole>(std::move(callbacks));
    }

    //! Polls (bounded) until the condition holds; returns whether it does.
    template <typename Condition>
    static bool waitFor(Condition condition, std::chrono::seconds time = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (!condition() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return condition();
    }

    bool printed(const std::string& item)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return std::count(mPrinted.begin(), mPrinted.end(), item) > 0;
    }

    void add(Items& items, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        items.push_back(text);
    }

    //! Waits (bounded) until the worker is idle.
    void waitIdle()
    {
        for (int i = 0; i < 1000 && mConsole->isBusy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(mConsole->isBusy());
    }

    //! Sends the text, waits for it, and returns what it printed.
    Items run(const std::string& text)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mPrinted.clear();
        }
        mConsole->sendText(text);
        waitIdle();
        std::lock_guard<std::mutex> lock(mMutex);
        return mPrinted;
    }

    //! Ends the console and waits (bounded) until a new one is ready: a computation that a
    //! test left holding the interpreter has ended, and the next test finds it free.
    void waitUntilTheInterpreterIsFree()
    {
        mConsole.reset();
        mConsole = makeConsole();
        ASSERT_TRUE(waitFor([this]() { return mConsole->isReady(); }, std::chrono::seconds(HoldSeconds + 30)));
    }

    Items taken(Items& items)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Items out;
        out.swap(items);
        return out;
    }

    std::mutex mMutex;
    Items mPrinted;
    Items mRan;
    Items mCommands;
    std::unique_ptr<PythonConsole> mConsole;
};
}

TEST_F(PythonConsoleTest, ExpressionsStatementsAndTheirOutput)
{
    ASSERT_EQ(taken(mPrinted), (Items{"The up to now console commands are in the package cheats. \n For example to "
                                      "call command fps with argument 30 type cheats.fps(30) \n For more type "
                                      "help('cheats') "}));
    EXPECT_THROW(PythonConsole({}), std::runtime_error);

    EXPECT_EQ(run("1+2"), Items{"3\n"});
    EXPECT_EQ(run("_"), Items{"3\n"});
    EXPECT_EQ(run("x = 5"), Items{});
    EXPECT_EQ(run("x"), Items{"5\n"});
    EXPECT_EQ(run("'a' * 2"), Items{"'aa'\n"});
    EXPECT_EQ(run("None"), Items{});
    EXPECT_EQ(run("print('a')"), (Items{"a", "\n"}));
    EXPECT_EQ(run("import sys; sys.stderr.write('oops')"), Items{"oops"});
    // Lines sent together run as statements when they are not one expression.
    EXPECT_EQ(run("def twice(v):\n    return 2 * v\nfor i in range(2):\n    print(twice(i))"),
        (Items{"0", "\n", "2", "\n"}));
    EXPECT_EQ(taken(mRan), (Items{"1+2", "_", "x = 5", "x", "'a' * 2", "None", "print('a')",
                               "import sys; sys.stderr.write('oops')",
                               "def twice(v):\n    return 2 * v\nfor i in range(2):\n    print(twice(i))"}));

    // An error is one item with its type, message and where it happened; the text stays out
    // of the history and the interpreter goes on.
    const Items error = run("def fail():\n    return 1 / 0\nfail()");
    ASSERT_EQ(error.size(), 1u);
    EXPECT_EQ(error[0].rfind("[Python exception] ZeroDivisionError: division by zero", 0), 0u) << error[0];
    EXPECT_NE(error[0].find("fail"), std::string::npos) << error[0];
    EXPECT_EQ(error[0].back(), '\n');
    const Items syntax = run("x x");
    ASSERT_EQ(syntax.size(), 1u);
    EXPECT_EQ(syntax[0].rfind("[Python exception] SyntaxError", 0), 0u) << syntax[0];
    EXPECT_EQ(taken(mRan), Items{});
    EXPECT_EQ(run("x + 1"), Items{"6\n"});

    // An expression that raises runs once: it is not tried again as statements.
    EXPECT_EQ(run("counter = []"), Items{});
    EXPECT_EQ(run("counter.append(1) or 1 / 0").size(), 1u);
    EXPECT_EQ(run("len(counter)"), Items{"1\n"});
}

TEST_F(PythonConsoleTest, CheatsTurnTheirArgumentsIntoCommandLines)
{
    taken(mPrinted);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cheats.fps(30)", "fps 30"},
        {"cheats.keys()", "keys "},
        {"cheats.addgold(1, 5000)", "addgold 1 5000"},
        {"cheats.addmana(2, -3)", "addmana 2 -3"},
        {"cheats.light(0.5, 1, 1.0 / 3)", "light 0.5 1 0.333333"},
        {"cheats.circlearound(6, 4.25, 8)", "circlearound 6 4.25 8"},
        {"cheats.farclip(1234567.0)", "farclip 1.23457e+06"},
        {"cheats.setcamerafovy(45)", "setcamerafovy 45"},
        {"cheats.catmullspline([4, 5, 4.5, 6])", "catmullspline 4 5 4.5 6 "},
        {"cheats.list('creatures')", "list creatures"},
        {"cheats.seatvisdebug(1)", "seatvisdebug 1"},
        {"cheats.setcreaturedest('Bob', 3, 4)", "setcreaturedest Bob 3 4"},
        {"cheats.setcreaturelevel('Bob', 10)", "setcreaturelevel Bob 10"},
        {"cheats.termwidth(80)", "termwidth 80"},
        {"cheats.addcreature(1, 'Troll', 'Bob', 3.5, 4, 0, 'none', 1, 0, '100', 50, 50, 0, 'none', 'none', 'none', 0)",
            "addcreature 1 Troll Bob 3.5 4 0 none 1 0 100 50 50 0 none none none 0"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(run(c.first), Items{}) << c.first;
        EXPECT_EQ(taken(mCommands), Items{c.second}) << c.first;
    }

    // Arguments that do not fit: the binding's type error, no command.
    for (const char* text : {"cheats.fps('x')", "cheats.addgold(1)", "cheats.keys(1)"})
    {
        const Items printed = run(text);
        ASSERT_EQ(printed.size(), 1u) << text;
        EXPECT_EQ(printed[0].rfind("[Python exception] TypeError", 0), 0u) << printed[0];
    }
    EXPECT_EQ(taken(mCommands), Items{});

    // help() lists the functions with the console's own texts, shown in the console.
    std::string help;
    for (const std::string& item : run("help('cheats')"))
        help += item;
    EXPECT_NE(help.find("addgold(...)"), std::string::npos);
    EXPECT_NE(help.find("Adjusts the parameter n to produce optimal shadows."), std::string::npos);
    EXPECT_EQ(run("len([n for n in dir(cheats) if not n.startswith('_')])"), Items{"35\n"});
}

TEST_F(PythonConsoleTest, InputIsAnsweredByTheNextSentText)
{
    taken(mPrinted);
    mConsole->sendText("name = input('Name? ')");
    for (int i = 0; i < 1000 && !mConsole->isWaitingForInput(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(mConsole->isWaitingForInput());
    EXPECT_EQ(taken(mPrinted), Items{"Name? "});
    // An event script has no console input: its reads meet an end of file at once, also
    // while a sent text waits for its answer.
    mConsole->queueEventScript("import sys\nprint(repr(sys.stdin.readline()))\ninput('Script? ')");
    for (int i = 0; i < 1000 && mConsole->isRunningEventScripts(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(mConsole->isRunningEventScripts());
    const Items script = taken(mPrinted);
    ASSERT_EQ(script.size(), 4u) << ::testing::PrintToString(script);
    EXPECT_EQ(script[0], "''");
    EXPECT_EQ(script[2], "Script? ");
    EXPECT_EQ(script[3].rfind("[Python exception] EOFError: EOF when reading a line", 0), 0u) << script[3];
    EXPECT_TRUE(mConsole->isWaitingForInput());

    mConsole->sendText("Bob");
    waitIdle();
    EXPECT_EQ(run("name"), Items{"'Bob'\n"});
    EXPECT_EQ(taken(mRan), (Items{"name = input('Name? ')", "name"}));
}

TEST_F(PythonConsoleTest, AnEndlessTextNeitherHoldsTheCallerNorTheEnd)
{
    taken(mPrinted);
    // Texts run one at a time in the order sent.
    mConsole->sendText("import time\norder = []\nfor i in range(3):\n    time.sleep(0.02)\n    order.append(i)");
    mConsole->sendText("order.append('next')");
    waitIdle();
    EXPECT_EQ(run("order"), Items{"[0, 1, 2, 'next']\n"});
    taken(mPrinted);

    mConsole->sendText("spins = 0\nwhile True:\n    spins += 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(mConsole->isBusy());
    // Event scripts still run, in order, between the loop's turns.
    mConsole->queueEventScript("flag = spins > 0");
    mConsole->queueEventScript("print('event ' + str(flag))");
    mConsole->queueEventScript("1 / 0");
    for (int i = 0; i < 1000 && mConsole->isRunningEventScripts(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(mConsole->isRunningEventScripts());
    const Items printed = taken(mPrinted);
    ASSERT_EQ(printed.size(), 3u) << ::testing::PrintToString(printed);
    EXPECT_EQ(printed[0], "event True");
    EXPECT_EQ(printed[1], "\n");
    EXPECT_EQ(printed[2].rfind("[Python exception] ZeroDivisionError", 0), 0u);

    // Another text waits behind the loop; the end interrupts the loop and drops it.
    mConsole->sendText("print('never')");
    const auto start = std::chrono::steady_clock::now();
    mConsole.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (const std::string& item : taken(mPrinted))
        EXPECT_EQ(item.find("never"), std::string::npos);

    // A new console starts a fresh interpreter.
    PythonConsole::Callbacks callbacks;
    callbacks.mPrint = [this](const std::string& text) { add(mPrinted, text); };
    callbacks.mRanText = [](const std::string&) {};
    callbacks.mCommand = [](const std::string&) {};
    mConsole = std::make_unique<PythonConsole>(std::move(callbacks));
    taken(mPrinted);
    const Items fresh = run("spins");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].rfind("[Python exception] NameError", 0), 0u);
}

TEST_F(PythonConsoleTest, TheEndLeavesBehindWhatWillNotStop)
{
    // A text and an event script that do not stop when asked; each says first that it runs.
    struct Case
    {
        std::string text;
        std::string script;
    };
    const Case cases[] = {
        // Swallows every interruption for a few seconds, printing all along; sleeps for ever.
        {"import time\nleft = 1\nstop = time.monotonic() + 4\nwhile time.monotonic() < stop:\n    try:\n"
         "        time.sleep(0.05)\n        print('text')\n    except BaseException:\n        pass",
            "import time\nprint('script')\ntime.sleep(10**7)"},
        // Blocks in a read that nothing answers; swallows every interruption while it sleeps.
        {"import os\nleft = 1\nr, w = os.pipe()\nprint('text')\nos.read(r, 1)",
            "import time\nprint('script')\nwhile True:\n    try:\n        time.sleep(10**7)\n"
            "    except BaseException:\n        pass"},
    };
    for (const Case& c : cases)
    {
        taken(mPrinted);
        mConsole->sendText(c.text);
        mConsole->queueEventScript(c.script);
        auto both = [&]() {
            std::lock_guard<std::mutex> lock(mMutex);
            return std::count(mPrinted.begin(), mPrinted.end(), "text") > 0
                && std::count(mPrinted.begin(), mPrinted.end(), "script") > 0;
        };
        for (int i = 0; i < 1000 && !both(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(both()) << c.text;

        // The end waits a bounded time, then leaves them to their threads.
        const auto start = std::chrono::steady_clock::now();
        mConsole.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, PythonConsole::StopWait);
        EXPECT_LT(took, PythonConsole::StopWait + std::chrono::seconds(2));
        EXPECT_TRUE(PythonConsole::isWorkerLeftBehind());

        // What they print after the end (and the text's end, for the history) reaches nobody.
        taken(mPrinted);
        taken(mRan);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_EQ(taken(mPrinted), Items{}) << c.text;
        EXPECT_EQ(taken(mRan), Items{}) << c.text;

        // The next console takes the interpreter over, with nothing typed before.
        mConsole = makeConsole();
        ASSERT_TRUE(waitFor([this]() { return mConsole->isReady(); }));
        EXPECT_EQ(taken(mPrinted).size(), 1u); // the welcome text
        const Items fresh = run("left");
        ASSERT_EQ(fresh.size(), 1u);
        EXPECT_EQ(fresh[0].rfind("[Python exception] NameError", 0), 0u) << fresh[0];
        EXPECT_EQ(run("1+2"), Items{"3\n"});
        EXPECT_EQ(run("cheats.fps(30)"), Items{});
        EXPECT_EQ(taken(mCommands), Items{"fps 30"});
        mConsole->queueEventScript("print('event')");
        for (int i = 0; i < 1000 && mConsole->isRunningEventScripts(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(taken(mPrinted), (Items{"event", "\n"}));
    }
    // An end with nothing running is quick, also with threads left behind in the interpreter.
    const auto again = std::chrono::steady_clock::now();
    mConsole.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - again, PythonConsole::StopWait);
}

TEST_F(PythonConsoleTest, AThreadThatPythonStartedDoesNotHoldTheEnd)
{
    // The interpreter's end would wait for the thread: the console leaves it running.
    EXPECT_EQ(run("import threading, time\nthreading.Thread(target=time.sleep, args=(10**7,)).start()"), Items{});
    const auto start = std::chrono::steady_clock::now();
    mConsole.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, PythonConsole::StopWait);
    EXPECT_TRUE(PythonConsole::isWorkerLeftBehind());
}

TEST_F(PythonConsoleTest, AThreadThatPythonStartedHoldingTheInterpreterDoesNotHoldTheEnd)
{
    // The sent text ends; the daemon thread it started sleeps in C with the interpreter lock
    // held, far longer than the end may take.
    EXPECT_EQ(run("import ctypes, threading, time\n"
                  "def compute():\n    time.sleep(0.2)\n    print('computing')\n"
                  "    ctypes.PyDLL(None).sleep(" + std::to_string(HoldSeconds) + ")\n"
                  "threading.Thread(target=compute, daemon=True).start()"),
        Items{});
    ASSERT_TRUE(waitFor([this]() { return printed("computing"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = std::chrono::steady_clock::now();
    mConsole.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, PythonConsole::StopWait + std::chrono::seconds(2));
    EXPECT_TRUE(PythonConsole::isWorkerLeftBehind());
    ASSERT_NO_FATAL_FAILURE(waitUntilTheInterpreterIsFree());
}

TEST_F(PythonConsoleTest, ANewConsoleDoesNotWaitForTheInterpreterThatATextLeftBehindHolds)
{
    // Texts that sleep in C with the interpreter lock held, where no interruption reaches
    // them: one that ends after six seconds, while the next console waits for it, and one that
    // outlasts every wait of the consoles. Each says first that it runs.
    struct Case
    {
        std::string text;
        bool ends;
    };
    const Case cases[] = {
        {"import ctypes\nprint('holding')\nctypes.PyDLL(None).sleep(6)", true},
        {"import ctypes\nprint('holding')\nctypes.PyDLL(None).sleep(" + std::to_string(HoldSeconds) + ")", false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(waitFor([this]() { return mConsole->isReady(); })) << c.text;
        taken(mPrinted);
        mConsole->sendText(c.text);
        ASSERT_TRUE(waitFor([this]() { return printed("holding"); })) << c.text;
        // A moment for the text to enter the computation.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        mConsole.reset();
        taken(mPrinted);
        ASSERT_TRUE(PythonConsole::isWorkerLeftBehind());

        // The next console comes at once, not ready; what is sent or fired meanwhile waits.
        auto start = std::chrono::steady_clock::now();
        mConsole = makeConsole();
        EXPECT_LT(std::chrono::steady_clock::now() - start, PythonConsole::StartWait + std::chrono::seconds(1));
        EXPECT_FALSE(mConsole->isReady()) << c.text;
        mConsole->sendText("sent = 1");
        mConsole->queueEventScript("print('event')");
        EXPECT_TRUE(mConsole->isBusy());
        EXPECT_TRUE(mConsole->isRunningEventScripts());
        EXPECT_EQ(taken(mPrinted), Items{}) << c.text;

        if (c.ends)
        {
            // Once the computation ends the console starts: the welcome text, then what
            // waited; the interpreter serves as before.
            ASSERT_TRUE(waitFor([this]() { return mConsole->isReady(); }, std::chrono::seconds(60)));
            ASSERT_TRUE(waitFor([this]() { return !mConsole->isBusy() && !mConsole->isRunningEventScripts(); }));
            const Items started = taken(mPrinted);
            ASSERT_EQ(started.size(), 3u) << ::testing::PrintToString(started);
            EXPECT_EQ(started[0].rfind("The up to now console commands", 0), 0u) << started[0];
            EXPECT_EQ(started[1], "event");
            EXPECT_EQ(run("sent"), Items{"1\n"});
            EXPECT_EQ(run("cheats.fps(30)"), Items{});
            EXPECT_EQ(taken(mCommands), Items{"fps 30"});
            continue;
        }

        // A computation that outlasts the consoles' waits: the console's end does not wait
        // for it, nor does the next console's start.
        start = std::chrono::steady_clock::now();
        mConsole.reset();
        mConsole = makeConsole();
        EXPECT_LT(std::chrono::steady_clock::now() - start, PythonConsole::StartWait + std::chrono::seconds(1));
        EXPECT_FALSE(mConsole->isReady());
        EXPECT_EQ(taken(mPrinted), Items{});
    }
    ASSERT_NO_FATAL_FAILURE(waitUntilTheInterpreterIsFree());
}

/*
 * Checks which messages LogManager lets through, how it lays out a line and where its sinks write
 * it. Each test builds its own manager inside a scope, because a second one cannot be built while
 * the first lives. Console output is caught by swapping the stream buffers, and file output is
 * read back after the manager's scope has ended. One test logs from two threads while a third
 * changes the levels, and the last one covers the logging macros with and without a manager.
 */
#include "utils/LogManager.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

namespace
{
// Swaps std::cout and std::cerr for string streams while it lives.
class CaptureConsole
{
public:
    // Calling rdbuf with a new buffer returns the old one, so the swap and the backup are one
    // step. Members are initialised in the order of their declaration, so mOut and mErr must stay
    // declared before the two pointers; otherwise their buffers would be used before they exist.
    CaptureConsole() :
        mOldOut(std::cout.rdbuf(mOut.rdbuf())),
        mOldErr(std::cerr.rdbuf(mErr.rdbuf()))
    {
    }
    // The old buffers go back before mOut and mErr are destroyed. Without this the console streams
    // would keep pointing at freed buffers and fail on their next write or flush.
    ~CaptureConsole()
    {
        std::cout.rdbuf(mOldOut);
        std::cerr.rdbuf(mOldErr);
    }
    std::string out() const { return mOut.str(); }
    std::string err() const { return mErr.str(); }

private:
    std::ostringstream mOut;
    std::ostringstream mErr;
    std::streambuf* mOldOut;
    std::streambuf* mOldErr;
};

// The two paths cover both separators, since the module and file names must come out the same for
// "/" and "\\".
const char* const TILE_SOURCE = "/home/dev/barrowdeep/source/entities/Tile.cpp";
const char* const OTHER_SOURCE = "C:\\dev\\source\\utils\\Helper.cpp";
}

TEST(LogManagerTest, ModuleAndFileNames)
{
    EXPECT_EQ("Tile", LogManager::moduleName(TILE_SOURCE));
    EXPECT_EQ("Tile.cpp", LogManager::fileName(TILE_SOURCE));
    EXPECT_EQ("Helper", LogManager::moduleName(OTHER_SOURCE));
    EXPECT_EQ("Helper.cpp", LogManager::fileName(OTHER_SOURCE));
    // Only the last extension is cut, and a name without a dot stays whole.
    EXPECT_EQ("archive.tar", LogManager::moduleName("x/archive.tar.gz"));
    EXPECT_EQ("Makefile", LogManager::moduleName("Makefile"));
}

TEST(LogManagerTest, FilterByGlobalAndModuleLevels)
{
    struct Case
    {
        int32_t global;
        const char* module; // nullptr: no module entry
        int32_t moduleLevel;
        const char* source;
        int32_t level;
        bool passes;
    };
    // A message passes when its level reaches the global level or the level set for its own
    // module, so the lower of the two decides. With global 1 and Tile at 3, level 1 still passes
    // for Tile.
    const Case cases[] = {
        { 1, nullptr, 0, TILE_SOURCE, 0, false },
        { 1, nullptr, 0, TILE_SOURCE, 1, true },
        { 1, "Tile", 0, TILE_SOURCE, 0, true },     // module lowered: passes
        { 1, "Tile", 0, OTHER_SOURCE, 0, false },   // other modules unaffected
        { 1, "Tile", 3, TILE_SOURCE, 1, true },     // a module entry never holds back
        { 1, "tile", 0, TILE_SOURCE, 0, false },    // names match exactly
        { 3, nullptr, 0, TILE_SOURCE, 2, false },
        { 3, nullptr, 0, TILE_SOURCE, 5, true },    // invalid levels filter by value
        { 1, nullptr, 0, TILE_SOURCE, -1, false },
        { -1, nullptr, 0, TILE_SOURCE, -1, true },
        { 1, "Tile", -1, TILE_SOURCE, -1, true },
    };
    for (const Case& c : cases)
    {
        // The manager is local to the loop body, so it is gone before the next case builds its
        // own.
        LogManager logManager;
        logManager.addSink(std::make_unique<LogSinkConsole>());
        logManager.setLevel(c.global);
        if (c.module != nullptr)
            logManager.setModuleLevel(c.module, c.moduleLevel);
        CaptureConsole capture;
        logManager.logMessage(c.level, c.source, 7, "probe");
        // Both streams are joined because the level decides which of them gets the line.
        const bool written = !(capture.out() + capture.err()).empty();
        EXPECT_EQ(c.passes, written) << "global=" << c.global << " module=" << (c.module ? c.module : "-")
                                     << " source=" << c.source << " level=" << c.level;
    }
}

TEST(LogManagerTest, LineFormatAndConsoleStream)
{
    struct Case
    {
        int32_t level;
        bool toErr;
        const char* expectedTail;
    };
    // Levels from 2 up go to std::cerr and carry the file name and line number; lower ones go to
    // std::cout without them. Numbers outside 0 to 3 follow the same split and are labelled
    // "<Invalid>".
    const Case cases[] = {
        { 0, false, " (Tile) [TRIVIAL] hello\n" },
        { 1, false, " (Tile) [NORMAL] hello\n" },
        { 2, true, " (Tile) [WARNING] (Tile.cpp:42) hello\n" },
        { 3, true, " (Tile) [CRITICAL] (Tile.cpp:42) hello\n" },
        { 5, true, " (Tile) [<Invalid>] (Tile.cpp:42) hello\n" },
        { -1, false, " (Tile) [<Invalid>] hello\n" },
    };
    const std::regex stamp(R"(^\(\d\d:\d\d:\d\d\)$)");
    for (const Case& c : cases)
    {
        LogManager logManager;
        // The threshold lies below every level in the table, so that even -1 is written.
        logManager.setLevel(-5);
        logManager.addSink(std::make_unique<LogSinkConsole>());
        CaptureConsole capture;
        logManager.logMessage(c.level, TILE_SOURCE, 42, "hello");
        const std::string line = c.toErr ? capture.err() : capture.out();
        // The other stream must stay empty, which shows that a line is not sent to both.
        EXPECT_TRUE((c.toErr ? capture.out() : capture.err()).empty()) << c.level;
        // The time stamp "(hh:mm:ss)" is ten characters long. It changes from run to run, so only
        // its shape is matched, and the exact comparison starts at character 10. The length is
        // asserted first because substr throws when it starts past the end.
        ASSERT_GT(line.size(), 10u) << c.level;
        EXPECT_TRUE(std::regex_match(line.substr(0, 10), stamp)) << line;
        EXPECT_EQ(c.expectedTail, line.substr(10)) << c.level;
    }
}

TEST(LogManagerTest, EmptyMessageEndsAfterTheLastPiece)
{
    TestSupport::TempDir dir;
    {
        // The inner scope ends the manager before the file is read, so the log is complete by
        // then. The other tests with a file sink do the same.
        LogManager logManager;
        logManager.addSink(std::make_unique<LogSinkFile>(dir.path() + "a.log"));
        logManager.logMessage(1, TILE_SOURCE, 3, "");
        logManager.logMessage(3, TILE_SOURCE, 3, "");
    }
    const std::vector<std::string> lines = TestSupport::splitLines(TestSupport::readFile(dir.path() + "a.log"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(" (Tile) [NORMAL] ", lines[0].substr(10));
    EXPECT_EQ(" (Tile) [CRITICAL] (Tile.cpp:3) ", lines[1].substr(10));
}

TEST(LogManagerTest, FileSinkTruncatesAndToleratesMissingFolder)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "game.log";
    TestSupport::writeFile(path, "old content\n");
    {
        LogManager logManager;
        logManager.addSink(std::make_unique<LogSinkFile>(path));
        // A sink whose file cannot be opened must neither throw nor stop the other sink from
        // getting the message, and it must not create the missing folders.
        logManager.addSink(std::make_unique<LogSinkFile>(dir.path() + "no/such/folder/x.log"));
        logManager.logMessage(1, TILE_SOURCE, 1, "new");
    }
    const std::string content = TestSupport::readFile(path);
    EXPECT_EQ(std::string::npos, content.find("old content"));
    EXPECT_NE(std::string::npos, content.find("[NORMAL] new"));
    EXPECT_FALSE(TestSupport::fileExists(dir.path() + "no/such/folder/x.log"));
}

TEST(LogManagerTest, SecondInstanceIsRefused)
{
    LogManager first;
    try
    {
        LogManager second;
        FAIL() << "a second LogManager was built";
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ("!msSingleton failed. There can be only one singleton", e.what());
    }
    // The failed construction must leave the registered instance alone. The destructor of second
    // does not run, as its constructor never finished.
    EXPECT_EQ(&first, LogManager::getSingletonPtr());
}

TEST(LogManagerTest, ThreadsNeverInterleaveLines)
{
    TestSupport::TempDir dir;
    const std::string path = dir.path() + "threads.log";
    const int perThread = 2000;
    {
        LogManager logManager;
        logManager.addSink(std::make_unique<LogSinkFile>(path));
        // The tag stands at both ends of a long filler, so a line put together from two threads
        // shows up as different tags or a wrong length.
        auto writer = [&](const std::string& tag) {
            for (int i = 0; i < perThread; ++i)
                logManager.logMessage(2, TILE_SOURCE, i, tag + std::string(60, 'x') + tag);
        };
        // The console changes levels while both threads log.
        auto changer = [&]() {
            for (int i = 0; i < perThread; ++i)
            {
                // Fifty module names are added and then overwritten while the writers look up
                // levels. None of them is "Tile" and the global level switches between 1 and 2, so
                // every message of level 2 must still pass.
                logManager.setModuleLevel(("Module" + std::to_string(i % 50)).c_str(), i % 4);
                logManager.setLevel(i % 2 == 0 ? 1 : 2);
            }
        };
        std::thread a(writer, "A");
        std::thread b(writer, "B");
        std::thread c(changer);
        // All threads must be joined inside this scope because they use logManager by reference.
        a.join();
        b.join();
        c.join();
    }
    const std::vector<std::string> lines = TestSupport::splitLines(TestSupport::readFile(path));
    // A lost or broken line changes the count of 4000. In the pattern below, \1 demands the same
    // tag at the end as at the start.
    ASSERT_EQ(static_cast<size_t>(2 * perThread), lines.size());
    const std::regex whole(R"(^\(\d\d:\d\d:\d\d\) \(Tile\) \[WARNING\] \(Tile\.cpp:\d+\) (A|B)x{60}\1$)");
    for (const std::string& line : lines)
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

TEST(LogManagerTest, MacrosAreSilentWithoutManagerAndAssertLogsCondition)
{
    BD_LOG_ERR("nobody listens"); // no manager: must not crash
    TestSupport::TempDir dir;
    {
        LogManager logManager;
        logManager.addSink(std::make_unique<LogSinkFile>(dir.path() + "m.log"));
        int* rootWin = nullptr;
        // A failed assertion is logged with the text of its condition, and the program goes on.
        BD_ASSERT(rootWin != nullptr);
        // This form also returns the value of its condition. It logs only when that is false, so
        // the three checks here leave two lines.
        EXPECT_FALSE(BD_ASSERT_TRUE(1 + 1 == 3));
        EXPECT_TRUE(BD_ASSERT_TRUE(2 > 1));
    }
    const std::vector<std::string> lines = TestSupport::splitLines(TestSupport::readFile(dir.path() + "m.log"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("(LogManagerTest) [CRITICAL] (LogManagerTest.cpp:"));
    EXPECT_NE(std::string::npos, lines[0].find(") rootWin != nullptr"));
    EXPECT_NE(std::string::npos, lines[1].find(") 1 + 1 == 3"));
}

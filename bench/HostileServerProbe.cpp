// What a hostile server costs a real game window that joined it (as a player joins one from
// the master-server list): the window runs as its own process under Xvfb, joins a server of
// the probe's own (tests/e2e/HostileServer.h) by address, and one case at a time the server
// floods it. Each case reports, from the window's state probe and its process: the frames it
// drew (before, during, after; the flood's first and last seconds apart, so that a pane that
// costs more as it fills shows), the turns it acknowledged in a game, how fast its log and its
// replay grew, its memory, whether a chat line said after the flood showed and how late, and
// what became of the connection. The whole run ends with one markdown table.
//
// Run by hand (cmake -DBD_BUILD_BENCH=ON), under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./build/bench/bench_hostile_server [--case NAME]...
//       [--program PATH] [--list]
// --program: another build's barrowdeep as the window (the same probe measures both builds).

#include "BenchStats.h"
#include "GameWindow.h"
#include "HostileServer.h"
#include "PlayerSteps.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace
{
using Clock = std::chrono::steady_clock;
using Client = GameWindow::Client;

std::atomic<bool> gInterrupted{false};
//! The program the windows run (--program), through a starter that gives it this build's
//! generated content (a build made for the game alone has none); empty: this build's game.
std::string gProgram;
std::string gStarter;

void onInterrupt(int)
{
    gInterrupted = true;
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

std::string byteRate(double bytesPerSecond)
{
    if (bytesPerSecond >= 1024.0 * 1024.0)
        return fixed(bytesPerSecond / (1024.0 * 1024.0), 2) + " MB/s";
    return fixed(bytesPerSecond / 1024.0, 1) + " KB/s";
}

uint64_t fileSizeOf(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<uint64_t>(size);
}

//! The bytes of the files below a folder.
uint64_t folderSizeOf(const std::string& path)
{
    uint64_t total = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error))
            total += static_cast<uint64_t>(it->file_size(error));
    return total;
}

//! The process's resident memory, in KB (0 once it is gone).
uint64_t residentKbOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

//! Runs player steps (whose checks are the end-to-end tests' own); false when one failed.
bool stepsPassed(const std::function<void()>& steps)
{
    const ::testing::TestResult& result = ::testing::UnitTest::GetInstance()->ad_hoc_test_result();
    const int before = result.total_part_count();
    steps();
    for (int i = before; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).failed())
            return false;
    return true;
}

const std::string LOBBY_CHAT = "MenuConfigureSeats/ListPlayers/GameChatText";
const std::string GAME_CHAT = "Root/GameChatWindow/GameChatText";

//! Watches the window through its state probe every quarter second: when it rewrote the
//! probe (once at the end of a frame, at most five times a second) and the frames it drew.
class Watch
{
public:
    struct Mark
    {
        Clock::time_point mAt;
        int64_t mSequence = 0;
    };

    explicit Watch(const GameWindow& window) : mWindow(window) {}

    void look()
    {
        const Client client = mWindow.client();
        mLast = client;
        if (client.probe >= 0 && client.probe != mLastProbe)
        {
            mLastProbe = client.probe;
            mRewrites.push_back(Clock::now());
        }
    }
    void watchFor(double seconds)
    {
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(seconds));
        while (Clock::now() < end && !gInterrupted)
        {
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    //! Watches until the condition holds or the time is over; whether it held.
    bool watchUntil(const std::function<bool()>& condition, double seconds)
    {
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(seconds));
        while (!condition())
        {
            if (Clock::now() >= end || gInterrupted)
                return condition();
            look();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return true;
    }
    Mark mark()
    {
        look();
        const auto& intervals = mWindow.frameIntervals();
        return {Clock::now(), intervals.empty() ? 0 : intervals.rbegin()->first};
    }
    //! Frames a second between two marks.
    double frames(const Mark& from, const Mark& to) const
    {
        int64_t count = 0;
        for (const auto& entry : mWindow.frameIntervals())
            if (entry.first > from.mSequence && entry.first <= to.mSequence)
                count += entry.second.frames;
        return static_cast<double>(count) / std::max(1e-3, secondsBetween(from.mAt, to.mAt));
    }
    //! Probe rewrites a second between two marks.
    double rewrites(const Mark& from, const Mark& to) const
    {
        int64_t count = 0;
        for (const Clock::time_point& at : mRewrites)
            if (at > from.mAt && at <= to.mAt)
                ++count;
        return static_cast<double>(count) / std::max(1e-3, secondsBetween(from.mAt, to.mAt));
    }
    std::string rates(const Mark& from, const Mark& to) const
    {
        return fixed(frames(from, to), 1) + " (" + fixed(rewrites(from, to), 1) + ")";
    }
    const Client& last() const { return mLast; }

private:
    const GameWindow& mWindow;
    int64_t mLastProbe = -1;
    std::vector<Clock::time_point> mRewrites;
    Client mLast;
};

//! Turns acknowledged a second between two times, and the longest wait between two.
std::string turnRate(const std::vector<Clock::time_point>& acks, Clock::time_point from, Clock::time_point to)
{
    int64_t count = 0;
    double gap = 0.0;
    Clock::time_point previous = from;
    for (const Clock::time_point& at : acks)
    {
        if (at <= from || at > to)
            continue;
        ++count;
        gap = std::max(gap, secondsBetween(previous, at));
        previous = at;
    }
    gap = std::max(gap, secondsBetween(previous, to));
    return fixed(static_cast<double>(count) / std::max(1e-3, secondsBetween(from, to)), 2) + " (gap " + fixed(gap, 1)
        + " s)";
}

std::string shownText(const Client& c, const std::string& suffix)
{
    std::string path;
    return c.find(suffix, &path) != nullptr ? c.text(path) : std::string();
}

enum class Stage
{
    lobby,
    game
};

//! One hostile server: where the window stands, what floods it and how.
struct Case
{
    std::string mName;
    std::string mWhat;
    Stage mStage;
    //! The flood: its messages, its pace (0: as fast as the window takes them) and its length
    //! (seconds; a flood whose generator ends first ends then).
    std::function<HostileServer::Generator()> mGenerator;
    double mPerSecond;
    double mSeconds;
    //! The server reads nothing of the window during the flood.
    bool mDeaf = false;
};

struct Row
{
    std::string mWhat;
    std::string mFrames;
    std::string mFill;
    std::string mTurns;
    std::string mLog;
    std::string mReplay;
    std::string mMemory;
    std::string mChat;
    std::string mOutcome;
};

Row runCase(const Case& c)
{
    Row row;
    row.mWhat = c.mWhat;
    std::cerr << "== " << c.mName << ": " << c.mWhat << std::endl;
    HostileServer server;
    // Another build runs in a folder of its own that links the data (a setting given makes
    // the window's folder so): the starter links this build's generated content there.
    GameWindow window({}, "", {}, gStarter.empty() ? "" : "NetworkPort\t32221", gStarter);
    if (!window.started())
    {
        row.mOutcome = "not run: the window did not start: " + window.startFailure().substr(0, 400);
        return row;
    }
    if (!stepsPassed([&] { joinByAddress(window, "Visitor", server.address()); }))
    {
        row.mOutcome = "not run: the window did not join";
        return row;
    }
    Watch watch(window);
    if (!watch.watchUntil([&] { return server.inLobby(); }, 30.0))
    {
        row.mOutcome = "not run: the window never said it was ready";
        return row;
    }
    const std::string chatPath = c.mStage == Stage::game ? GAME_CHAT : LOBBY_CHAT;
    if (c.mStage == Stage::game)
    {
        server.startGame();
        if (!watch.watchUntil([&] { return server.lastAcknowledgedTurn() >= 3; }, 60.0))
        {
            row.mOutcome = "not run: the game did not start";
            return row;
        }
    }
    const pid_t pid = window.process().pid();
    const std::string logPath = window.userDir() + "barrowdeep.log";
    const std::string replayPath = window.userDir() + "replay";

    watch.watchFor(1.0);
    const Watch::Mark calm = watch.mark();
    watch.watchFor(8.0);
    const Watch::Mark start = watch.mark();
    const uint64_t memoryBefore = residentKbOf(pid);
    const uint64_t logBefore = fileSizeOf(logPath);
    const uint64_t replayBefore = folderSizeOf(replayPath);
    if (c.mDeaf)
        server.stopReading();
    server.flood(c.mGenerator(), c.mPerSecond);
    uint64_t memoryPeak = memoryBefore;
    bool windowLeft = false;
    // A mark a second, to tell the flood's first seconds from its last.
    std::vector<Watch::Mark> marks{start};
    watch.watchUntil(
        [&] {
            if (secondsBetween(marks.back().mAt, Clock::now()) >= 1.0)
                marks.push_back(watch.mark());
            memoryPeak = std::max(memoryPeak, residentKbOf(pid));
            windowLeft = server.windowLeft();
            return server.floodDone() || windowLeft || secondsBetween(start.mAt, Clock::now()) >= c.mSeconds;
        },
        c.mSeconds + 1.0);
    server.stopFlood();
    const Watch::Mark end = watch.mark();
    const double span = secondsBetween(start.mAt, end.mAt);
    const uint64_t logGrown = fileSizeOf(logPath) - std::min(fileSizeOf(logPath), logBefore);
    const uint64_t replayGrown = folderSizeOf(replayPath) - std::min(folderSizeOf(replayPath), replayBefore);

    // A chat line after the flood (the server still sends what it queued before it).
    const bool stillIn = !server.windowLeft();
    const std::string after = "after the flood";
    const Clock::time_point said = Clock::now();
    if (stillIn)
        server.send(HostileServer::chat("Flooder", after));
    const bool shown = stillIn
        && watch.watchUntil([&] { return watch.last().text(chatPath).find(after) != std::string::npos; }, 60.0);
    const double delay = secondsBetween(said, Clock::now());
    watch.watchFor(std::max(0.0, 10.0 - delay));
    const Watch::Mark last = watch.mark();
    const uint64_t memoryAfter = residentKbOf(pid);

    row.mFrames = watch.rates(calm, start) + " → " + watch.rates(start, end) + " → " + watch.rates(end, last);
    // The flood's first and last 3 s, when it lasted 8 s at least: a pane that costs more as
    // it fills draws fewer frames at the end.
    if (marks.size() >= 9)
        row.mFill = fixed(watch.frames(marks[0], marks[3]), 1) + " / " + fixed(watch.frames(marks[marks.size() - 4], end), 1);
    if (c.mStage == Stage::game)
    {
        const std::vector<Clock::time_point> acks = server.acknowledgements();
        row.mTurns = turnRate(acks, calm.mAt, start.mAt) + " → " + turnRate(acks, start.mAt, end.mAt) + " → "
            + turnRate(acks, end.mAt, last.mAt);
    }
    row.mLog = byteRate(static_cast<double>(logGrown) / std::max(1e-3, span)) + " ("
        + fixed(static_cast<double>(logGrown) / 1024.0, 1) + " KB)";
    row.mReplay = byteRate(static_cast<double>(replayGrown) / std::max(1e-3, span)) + " ("
        + fixed(static_cast<double>(replayGrown) / (1024.0 * 1024.0), 1) + " MB)";
    row.mMemory = fixed(static_cast<double>(memoryBefore) / 1024.0, 0) + " → peak "
        + fixed(static_cast<double>(memoryPeak) / 1024.0, 0) + " → " + fixed(static_cast<double>(memoryAfter) / 1024.0, 0)
        + " MB";
    row.mChat = !stillIn ? "(left)" : shown ? fixed(delay, 1) + " s" : "not shown in " + fixed(delay, 0) + " s";
    const std::string lost = shownText(watch.last(), "ServerLostWindow/ServerLostText");
    row.mOutcome = std::to_string(server.floodSent()) + " messages in " + fixed(span, 1) + " s";
    if (c.mStage == Stage::game)
        row.mOutcome += "; turns " + std::to_string(server.lastAcknowledgedTurn()) + " of " + std::to_string(server.turnsSent())
            + " acknowledged";
    const auto entities = watch.last().others.find("entities");
    if (entities != watch.last().others.end())
        row.mOutcome += "; the map holds " + entities->second + " entities";
    const std::string pane = watch.last().text(chatPath);
    if (!pane.empty())
        row.mOutcome += "; the chat pane holds " + std::to_string(lineCount(pane)) + " lines";
    if (windowLeft || server.windowLeft())
        row.mOutcome += "; the window left: \"" + lost + "\"";
    if (!window.process().running())
        row.mOutcome += "; the window's process ended";
    window.screenshot("hostile-probe-" + c.mName);
    std::cerr << "   " << row.mFrames << " | " << row.mFill << " | " << row.mTurns << " | log " << row.mLog << " | replay " << row.mReplay
              << " | " << row.mMemory << " | chat " << row.mChat << " | " << row.mOutcome << std::endl;
    return row;
}

std::vector<Case> allCases()
{
    BDPacket unknown;
    unknown << int32_t(9999) << int32_t(1);
    BDPacket announced = HostileServer::message(ServerNotificationType::addPlayers);
    announced << uint32_t(1000000);
    BDPacket wrongSeats = HostileServer::message(ServerNotificationType::seatConfigurationRefresh);
    for (int32_t id = 7; id <= 8; ++id)
        wrongSeats << id << false << false << false;
    auto crowd = [] {
        auto sent = std::make_shared<bool>(false);
        return HostileServer::Generator([sent](BDPacket& packet) {
            if (*sent)
                return false;
            *sent = true;
            packet = HostileServer::message(ServerNotificationType::addPlayers);
            packet << uint32_t(20000);
            for (int32_t i = 0; i < 20000; ++i)
                packet << ("Crowd" + std::to_string(i)) << (100 + i);
            return true;
        });
    };
    // Piles of gold over every tile, again and again, for as long as the flood runs.
    auto objects = [] { return goldPiles(); };
    // 2,000 objects (what the level takes), then one refresh of 30 MB that names the last of
    // them again and again: the entity a search through the map's list finds last.
    auto craftedRefresh = [] {
        auto piles = goldPiles(2000);
        auto done = std::make_shared<bool>(false);
        return HostileServer::Generator([piles, done](BDPacket& packet) {
            if (piles(packet))
                return true;
            if (*done)
                return false;
            *done = true;
            const std::string last = "Gold1999";
            const uint32_t entries = static_cast<uint32_t>((30u * 1024u * 1024u) / (4u + 4u + last.size() + 4u));
            packet = HostileServer::message(ServerNotificationType::entitiesRefresh);
            packet << entries;
            for (uint32_t i = 0; i < entries; ++i)
                packet << GameEntityType::buildingObject << last << uint32_t(0);
            return true;
        });
    };
    auto turns = [] {
        auto turn = std::make_shared<int64_t>(1000000);
        return HostileServer::Generator([turn](BDPacket& packet) {
            packet = HostileServer::turnStarted(++*turn);
            return true;
        });
    };
    return {
        {"lobby-chat", "lobby: 1,500 chat lines of 256 characters at 150/s", Stage::lobby, [] { return chatLines(1500); },
            150.0, 30.0},
        {"game-chat", "game: 1,500 chat lines of 256 characters at 150/s", Stage::game, [] { return chatLines(1500); },
            150.0, 30.0},
        {"chat-38400", "lobby: 38,400 chat lines of 256 characters in 11 s", Stage::lobby,
            [] { return chatLines(38400); }, 38400.0 / 11.0, 40.0},
        {"log-unknown", "lobby: unknown message types, as fast as read, 15 s", Stage::lobby,
            [unknown] { return repeat(unknown); }, 0.0, 15.0},
        {"log-addplayers", "lobby: addPlayers announcing 1,000,000 players and holding none, 15 s", Stage::lobby,
            [announced] { return repeat(announced); }, 0.0, 15.0},
        {"log-seats", "lobby: seat tables naming the wrong first seat, 15 s", Stage::lobby,
            [wrongSeats] { return repeat(wrongSeats); }, 0.0, 15.0},
        {"addplayers-20000", "lobby: one addPlayers of 20,000 players (0.3 MB)", Stage::lobby, crowd, 0.0, 10.0},
        {"reads-nothing", "game: the server reads nothing and starts turns as fast as read, 60 s", Stage::game, turns,
            0.0, 60.0, true},
        {"entity-flood", "game: objects added without end (piles of gold over the map), as fast as read, 30 s",
            Stage::game, objects, 0.0, 30.0},
        {"refresh-30mb", "game: 2,000 objects, then one entitiesRefresh of 30 MB naming the last of them", Stage::game,
            craftedRefresh, 0.0, 90.0},
    };
}

void printTable(const std::vector<Row>& rows, std::ostream& out)
{
    out << "| hostile server | frames/s (probe rewrites/s): before → during → after | frames/s in the flood's first / "
           "last 3 s | turns/s acknowledged (longest gap) | log growth during | replay growth during | window memory | a "
           "chat line after it shown | outcome |\n";
    out << "| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    for (const Row& row : rows)
        out << "| " << escapeCell(row.mWhat) << " | " << escapeCell(row.mFrames) << " | " << escapeCell(row.mFill)
            << " | " << escapeCell(row.mTurns)
            << " | " << escapeCell(row.mLog) << " | " << escapeCell(row.mReplay) << " | " << escapeCell(row.mMemory)
            << " | " << escapeCell(row.mChat) << " | " << escapeCell(row.mOutcome) << " |\n";
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> wanted;
    const std::vector<Case> cases = allCases();
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--case" && i + 1 < argc)
            wanted.push_back(argv[++i]);
        else if (arg == "--program" && i + 1 < argc)
            gProgram = argv[++i];
        else if (arg == "--list")
        {
            for (const Case& c : cases)
                std::cout << c.mName << "\t" << c.mWhat << "\n";
            return 0;
        }
        else
        {
            std::cerr << "usage: " << argv[0] << " [--case NAME]... [--program PATH] [--list]\n";
            return 2;
        }
    }
    for (const std::string& name : wanted)
        if (std::none_of(cases.begin(), cases.end(), [&](const Case& c) { return c.mName == name; }))
        {
            std::cerr << "no case " << name << " (see --list)\n";
            return 2;
        }
    if (std::getenv("DISPLAY") == nullptr)
    {
        std::cerr << "needs an X display: run under xvfb-run\n";
        return 2;
    }
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::signal(SIGPIPE, SIG_IGN);

    TestSupport::TempDir starterDir;
    if (!gProgram.empty())
    {
        const std::string exe = TestSupport::barrowdeepExe();
        const std::string generated = exe.substr(0, exe.rfind('/') + 1) + "generated";
        gStarter = starterDir.path() + "start-window.sh";
        TestSupport::writeFile(gStarter,
            "#!/bin/sh\n[ -e generated ] || ln -s '" + generated + "' generated\nexec '" + gProgram + "' \"$@\"\n");
        ::chmod(gStarter.c_str(), 0755);
    }

    std::vector<Row> rows;
    for (const Case& c : cases)
    {
        if (gInterrupted || (!wanted.empty() && std::find(wanted.begin(), wanted.end(), c.mName) == wanted.end()))
            continue;
        rows.push_back(runCase(c));
    }
    const std::string program = gProgram.empty() ? TestSupport::barrowdeepExe() : gProgram;
    std::cout << "\nWindow " << program << ", default log level; load average " << loadAverage() << "\n\n";
    printTable(rows, std::cout);
    return gInterrupted ? 1 : 0;
}

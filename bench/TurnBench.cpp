// Server turn time on big maps: four computer keepers (normal), fighters spread over their
// dungeons, every turn in the server's own order (BDServer::doTurn), measured as the thread's
// CPU time. Also the level load and write of a 256 x 256 level and the heap growth over the
// turns. Run by hand: ./build/bench/bench_turn [--turns N] [--quick] [--times] [--case SIZE COUNT]
#include "HeadlessGame.h"

#include "TestSupport.h"

#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "network/BDServer.h"
#include "utils/LogManager.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
double threadMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Figures
{
    double mMean = 0.0;
    double mP95 = 0.0;
    double mBytesPerCreature = 0.0;
    size_t mCreatures = 0;
    //! The game's start (level load, flood fill, seats, turn 0), thread CPU.
    double mStartMs = 0.0;
};

//! Plays turns on the level and times each after the first few.
Figures playLevel(const std::string& path, int32_t turns, uint32_t added, bool listTimes)
{
    Figures figures;
    HeadlessGame::Server server;
    const double startBegin = threadMs();
    if (!server.startGame(path, 1))
    {
        std::fprintf(stderr, "cannot start %s\n", path.c_str());
        std::exit(1);
    }
    figures.mStartMs = threadMs() - startBegin;
    figures.mCreatures = server.map().getCreatures().size();
    const size_t heapStart = heapInUse();
    std::vector<double> times;
    const int32_t warmUp = std::min(10, turns / 10);
    for (int32_t turn = 0; turn < turns; ++turn)
    {
        const double start = threadMs();
        server.playTurn();
        const double elapsed = threadMs() - start;
        if (listTimes)
            std::fprintf(stderr, "turn %d %.2f ms\n", turn, elapsed);
        if (turn >= warmUp)
            times.push_back(elapsed);
    }
    const size_t heapEnd = heapInUse();
    double sum = 0.0;
    for (double t : times)
        sum += t;
    figures.mMean = sum / static_cast<double>(times.size());
    std::sort(times.begin(), times.end());
    figures.mP95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    if (added > 0)
        figures.mBytesPerCreature = (static_cast<double>(heapEnd) - static_cast<double>(heapStart)) / added;
    return figures;
}

//! The generated level with its full dirt scattered with dug floor, water, lava, gold and rock
//! (a quarter floor): thousands of small caves, the worst case of the game start's flood fill.
std::string scatteredLevel(int32_t size)
{
    HeadlessGame::LevelPlan plan;
    plan.mSize = size;
    const std::string text = HeadlessGame::generateLevel(plan);
    const size_t tilesEnd = text.find("[/Tiles]");
    const size_t bodyStart = text.find('\n', text.find("[Tiles]") + 8) + 1;
    std::set<std::pair<int32_t, int32_t>> given;
    std::istringstream lines(text.substr(bodyStart, tilesEnd - bodyStart));
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        int32_t x = -1;
        int32_t y = -1;
        if (fields >> x >> y)
            given.insert({x, y});
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> kind(0, 99);
    std::string body;
    for (int32_t x = 0; x < size; ++x)
        for (int32_t y = 0; y < size; ++y)
        {
            if (given.count({x, y}) != 0)
                continue;
            const int32_t k = kind(random);
            const char* line = k < 6 ? "\t2\t100\n" : k < 10 ? "\t3\t100\n" : k < 13 ? "\t4\t0\n"
                : k < 15 ? "\t5\t0\n" : k < 40 ? "\t1\t0\n" : nullptr;
            if (line != nullptr)
                body += std::to_string(x) + "\t" + std::to_string(y) + line;
        }
    return text.substr(0, tilesEnd) + body + text.substr(tilesEnd);
}
} // namespace

int main(int argc, char** argv)
{
    int32_t turns = 200;
    bool quick = false;
    bool listTimes = false;
    // --case SIZE COUNT: only that map (0: FourHollows) and creature count, for profiling;
    // --case 1 0: only the level load and write; --case 2 0: only the start of the scattered map;
    // --times: each turn's CPU time on stderr.
    int32_t onlySize = -1;
    uint32_t onlyCount = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--turns") == 0 && i + 1 < argc)
            turns = std::max(20, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--times") == 0)
            listTimes = true;
        else if (std::strcmp(argv[i], "--case") == 0 && i + 2 < argc)
        {
            onlySize = std::max(0, std::atoi(argv[++i]));
            onlyCount = static_cast<uint32_t>(std::max(0, std::atoi(argv[++i])));
        }
        else
        {
            std::fprintf(stderr, "usage: %s [--turns N] [--quick] [--times] [--case SIZE COUNT]\n", argv[0]);
            return 2;
        }
    }

    HeadlessGame::GameConfig config;
    const std::string folder =
        (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("bd-bench-%%%%%%%%")).string()
        + "/";
    boost::filesystem::create_directories(folder);
    // The server's log at its default level, written to a file as a server writes it.
    LogManager log;
    log.addSink(std::make_unique<LogSinkFile>(folder + "server.log"));

    // Level load and write of a 256 x 256 level with 2,000 creatures, and without creatures.
    if (onlySize < 0 || onlySize == 1)
    {
        for (uint32_t perSeat : {500u, 0u})
        {
            HeadlessGame::LevelPlan plan;
            plan.mSize = 256;
            plan.mFightersPerSeat = perSeat;
            writeText(folder + "load.level", HeadlessGame::generateLevel(plan));
            double loadMs = 1e9;
            double writeMs = 1e9;
            for (int32_t i = 0; i < 5; ++i)
            {
                HeadlessGame::Server server;
                double start = threadMs();
                if (!server.map().loadLevel(folder + "load.level"))
                {
                    std::fprintf(stderr, "cannot load the level\n");
                    return 1;
                }
                loadMs = std::min(loadMs, threadMs() - start);
                server.map().createAllEntities();
                start = threadMs();
                MapHandler::writeGameMapToFile(folder + "written.level", server.map());
                writeMs = std::min(writeMs, threadMs() - start);
            }
            std::printf("level 256x256 with %u creatures: load %.1f ms, write %.1f ms (best of 5)\n",
                perSeat * 4 + 16, loadMs, writeMs);
            std::fflush(stdout);
        }
        if (onlySize == 1)
            return 0;
    }
    if (onlySize < 0 || onlySize == 2)
    {
        writeText(folder + "scattered.level", scatteredLevel(256));
        HeadlessGame::Server server;
        const double start = threadMs();
        if (!server.startGame(folder + "scattered.level", 1))
        {
            std::fprintf(stderr, "cannot start the scattered level\n");
            return 1;
        }
        std::printf("scattered 256x256: game start %.0f ms\n", threadMs() - start);
        std::fflush(stdout);
        if (onlySize == 2)
            return 0;
    }

    struct Map
    {
        const char* mName;
        int32_t mSize; // 0: the shipped FourHollows
    };
    const std::vector<Map> maps{{"generated 256x256", 256}, {"generated 128x128", 128}, {"FourHollows 40x40", 0}};
    const std::vector<uint32_t> counts = quick ? std::vector<uint32_t>{0, 500} : std::vector<uint32_t>{0, 500, 1000, 2000};

    std::printf("\nCPU per turn over %d turns (mean / p95 ms), heap growth per added creature\n", turns);
    std::printf("| map | creatures added | mean ms | p95 ms | creatures | heap B/creature | start ms |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const Map& map : maps)
    {
        for (uint32_t count : counts)
        {
            if (onlySize >= 0 && (onlySize != map.mSize || onlyCount != count))
                continue;
            std::string text;
            if (map.mSize > 0)
            {
                HeadlessGame::LevelPlan plan;
                plan.mSize = map.mSize;
                plan.mFightersPerSeat = count / 4;
                text = HeadlessGame::generateLevel(plan);
            }
            else
            {
                text = HeadlessGame::addFighters(
                    readText(std::string(BD_DATA_DIR) + "levels/multiplayer/FourHollows.level"), count / 4);
            }
            const std::string path = folder + "bench.level";
            writeText(path, text);
            const Figures figures = playLevel(path, turns, count, listTimes);
            std::printf("| %s | %u | %.1f | %.1f | %zu | %.0f | %.0f |\n", map.mName, count, figures.mMean,
                figures.mP95, figures.mCreatures, figures.mBytesPerCreature, figures.mStartMs);
            std::fflush(stdout);
        }
    }
    boost::system::error_code error;
    boost::filesystem::remove_all(folder, error);
    return 0;
}

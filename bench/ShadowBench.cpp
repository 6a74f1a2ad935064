// The cost of the "Dynamic Shadows" setting on a whole client: a shipped level (Four Hollows
// by default: the keeper's start lies under a map light) loaded through a local server and
// seen from the starting camera with the hand's light beside the temple, drawn with shadows
// off and on, twice each in turn so that a change of the machine's load touches both alike.
// Prints the median of the blocks' mean frame times per setting, as wall time and as the
// process's CPU time (all threads, the software rasteriser's among them: steadier on a
// loaded machine), and the load average.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./build/bench/bench_shadows [level file]

#include "BenchStats.h"
#include "GameClientStack.h"

#include "gamemap/GameMap.h"
#include "render/RenderManager.h"
#include "utils/LogManager.h"

#include <OgreImage.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const int FRAMES = 40;
const int BLOCKS = 4;

struct Blocks
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

//! Block means (ms per frame) of the level drawn with the setting; empty when it did not start.
Blocks measure(const std::string& level, const std::string& folder, bool shadows)
{
    boost::filesystem::create_directories(folder + "cfg/");
    std::ofstream(folder + "cfg/config.cfg", std::ios::binary)
        << "[Configuration]\n[Audio]\nDynamic Shadows\t" << (shadows ? "Yes" : "No") << "\n[/Audio]\n[/Configuration]\n";
    GameClientStack stack(folder);
    if (!stack.startGame(level, 3, 300.0))
        return {};
    stack.clientMap()->setGamePaused(true);
    stack.startCulling();
    // The hand's light a little off the middle of the view, as a player's pointer would be.
    stack.renderManager()->moveMouseLight(10.0f, 9.0f);
    for (int frame = 0; frame < 10; ++frame)
        stack.renderFrame();
    Blocks blocks;
    for (int block = 0; block < BLOCKS; ++block)
    {
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = processCpuMs();
        for (int frame = 0; frame < FRAMES; ++frame)
            stack.renderFrame();
        blocks.cpu.push_back((processCpuMs() - cpuBegin) / FRAMES);
        const auto end = std::chrono::steady_clock::now();
        blocks.wall.push_back(std::chrono::duration<double, std::milli>(end - begin).count() / FRAMES);
    }
    stack.screenshot(std::string("shadow_bench_") + (shadows ? "on" : "off"));
    return blocks;
}
}

int main(int argc, char** argv)
{
    const std::string level = argc > 1 ? argv[1] : std::string(BD_DATA_DIR) + "levels/multiplayer/FourHollows.level";
    LogManager log;
    const std::string folder = boost::filesystem::temp_directory_path().string() + "/bd_shadow_bench/";
    boost::filesystem::remove_all(folder);
    boost::filesystem::create_directories(folder);
    log.addSink(std::make_unique<LogSinkFile>(folder + "bench.log"));
    Blocks off;
    Blocks on;
    for (int round = 0; round < 2; ++round)
        for (const bool shadows : {false, true})
        {
            const Blocks blocks =
                measure(level, folder + (shadows ? "on" : "off") + std::to_string(round) + "/", shadows);
            if (blocks.wall.empty())
            {
                std::printf("The level did not start; the logs stay in %s\n", folder.c_str());
                return 1;
            }
            Blocks& all = shadows ? on : off;
            all.wall.insert(all.wall.end(), blocks.wall.begin(), blocks.wall.end());
            all.cpu.insert(all.cpu.end(), blocks.cpu.begin(), blocks.cpu.end());
        }
    std::printf("%s\nper frame, median of %d blocks of %d frames: shadows off %.2f ms wall, %.2f ms CPU; "
                "on %.2f ms wall, %.2f ms CPU (load %s)\n",
                level.c_str(), static_cast<int>(off.wall.size()), FRAMES, median(off.wall), median(off.cpu),
                median(on.wall), median(on.cpu), loadAverage().c_str());
    boost::filesystem::remove_all(folder);
    return 0;
}

// Tile culling on a whole client: the largest shipped level and a generated 256 x 256 map,
// each loaded through a local server and seen from the game's default camera (the local
// seat's start, height 16, tilted 25 degrees). Prints, per map, the tiles shown with culling
// against all tiles and against the view's footprint (the run fails when a tile outside the
// footprint and its ring stays shown), and the cost of a frame with culling off and on,
// camera still and panning, in alternating blocks (medians), all in one run; then the same
// frames with nothing drawn, which leaves the scene-graph work that culling saves without the
// software rasteriser's share. Each cost is given as wall time, CPU time of the process (the
// renderer's threads and the local server's included) and CPU time of the main thread (scene
// graph, culling, draw calls). Each map's view is saved as screenshots/culling_bench_<level>.png.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1280x720x24 -noreset" ./build/bench/bench_culling [largest|generated]
// A second argument, "on" or "off", instead runs that culling state only, first as drawn (for
// a profiler to attach to) and then with one part of the drawing left out at a time.

#include "BenchStats.h"
#include "GameClientStack.h"

#include "camera/CameraManager.h"
#include "camera/CullingManager.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "render/BDFrameListener.h"
#include "render/RenderManager.h"
#include "utils/LogManager.h"

#include <OgreCamera.h>
#include <OgreImage.h>
#include <OgreInstanceBatch.h>
#include <OgreInstanceManager.h>
#include <OgreRenderTarget.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace
{
//! Frames per block, blocks per culling state.
const int FRAMES = 40;
const int ROUNDS = 5;
//! A local server on a 256 x 256 map with many separate caves takes minutes to start on a
//! loaded machine (it colours every cave for the route checks).
const double START_LIMIT_SECONDS = 900.0;

//! TwinBarrows' dungeons in the corner of a 256 x 256 map of dirt with rock, gold, water and
//! lava veins; rock all round.
std::string generatedLevel(const std::string& folder)
{
    std::ifstream in(std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    const size_t tilesStart = text.find("[Tiles]");
    const size_t tilesEnd = text.find("[/Tiles]");
    std::istringstream tiles(text.substr(tilesStart + 7, tilesEnd - tilesStart - 7));
    int32_t w = 0;
    int32_t h = 0;
    tiles >> w >> h;
    std::string line;
    std::getline(tiles, line);
    std::set<std::pair<int32_t, int32_t>> given;
    std::string body;
    while (std::getline(tiles, line))
    {
        std::istringstream fields(line);
        int32_t x = -1;
        int32_t y = -1;
        if (!(fields >> x >> y))
            continue;
        given.insert({x, y});
        body += line + "\n";
    }
    const int32_t size = 256;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> kind(0, 99);
    for (int32_t x = 0; x < size; ++x)
        for (int32_t y = 0; y < size; ++y)
        {
            if (given.count({x, y}) != 0)
                continue;
            if (x == 0 || y == 0 || x == size - 1 || y == size - 1)
            {
                body += std::to_string(x) + "\t" + std::to_string(y) + "\t3\t100\n";
                continue;
            }
            if (x < w && y < h)
                continue;
            const int32_t k = kind(random);
            if (k < 6)
                body += std::to_string(x) + "\t" + std::to_string(y) + "\t2\t100\n";
            else if (k < 10)
                body += std::to_string(x) + "\t" + std::to_string(y) + "\t3\t100\n";
            else if (k < 13)
                body += std::to_string(x) + "\t" + std::to_string(y) + "\t4\t0\n";
            else if (k < 15)
                body += std::to_string(x) + "\t" + std::to_string(y) + "\t5\t0\n";
            else if (k < 40)
                body += std::to_string(x) + "\t" + std::to_string(y) + "\t1\t0\n";
        }
    const std::string path = folder + "Generated256.level";
    std::ofstream out(path);
    out << text.substr(0, tilesStart) << "[Tiles]\n" << size << " " << size << "\n" << body << text.substr(tilesEnd);
    return path;
}

//! The width and height a level file gives in its tile section (comments after "#"); 0 x 0
//! when it has none.
std::pair<int32_t, int32_t> levelSize(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line.rfind("[Tiles]", 0) != 0)
    {
    }
    std::vector<int32_t> numbers;
    while (numbers.size() < 2 && std::getline(in, line))
    {
        std::istringstream fields(line.substr(0, line.find('#')));
        int32_t n = 0;
        while (numbers.size() < 2 && fields >> n)
            numbers.push_back(n);
    }
    return numbers.size() == 2 ? std::make_pair(numbers[0], numbers[1]) : std::make_pair(0, 0);
}

//! The shipped level with the most tiles.
std::string largestShippedLevel()
{
    std::string largest;
    int64_t most = 0;
    for (const auto& entry :
         boost::filesystem::recursive_directory_iterator(std::string(BD_DATA_DIR) + "levels"))
    {
        if (entry.path().extension() != ".level")
            continue;
        const std::pair<int32_t, int32_t> size = levelSize(entry.path().string());
        const int64_t tiles = static_cast<int64_t>(size.first) * size.second;
        if (tiles > most)
        {
            most = tiles;
            largest = entry.path().string();
        }
    }
    return largest;
}

int32_t tilesShown(GameMap* map)
{
    int32_t n = 0;
    for (int32_t x = 0; x < map->getMapSizeX(); ++x)
        for (int32_t y = 0; y < map->getMapSizeY(); ++y)
            n += map->getTile(x, y)->getTileCullingMask() != 0 ? 1 : 0;
    return n;
}

//! Tiles whose square meets the quadrilateral of the view's ground points (convex, any
//! order), then the same grown by one ring of neighbours.
std::pair<std::set<std::pair<int32_t, int32_t>>, std::set<std::pair<int32_t, int32_t>>> footprint(
    GameMap* map, std::vector<Ogre::Vector3> quad)
{
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    for (const Ogre::Vector3& p : quad)
        centre += p / 4.0f;
    std::sort(quad.begin(), quad.end(), [&](const Ogre::Vector3& a, const Ogre::Vector3& b) {
        return std::atan2(a.y - centre.y, a.x - centre.x) < std::atan2(b.y - centre.y, b.x - centre.x);
    });
    auto inside = [&](float x, float y) {
        for (size_t i = 0; i < 4; ++i)
        {
            const Ogre::Vector3& a = quad[i];
            const Ogre::Vector3& b = quad[(i + 1) % 4];
            if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0.0f)
                return false;
        }
        return true;
    };
    std::set<std::pair<int32_t, int32_t>> tiles;
    for (int32_t x = 0; x < map->getMapSizeX(); ++x)
        for (int32_t y = 0; y < map->getMapSizeY(); ++y)
        {
            // The tile's square, sampled finely: it meets the view when a sample lies inside.
            bool meets = false;
            for (int i = 0; i <= 4 && !meets; ++i)
                for (int j = 0; j <= 4 && !meets; ++j)
                    meets = inside(static_cast<float>(x) - 0.5f + 0.25f * static_cast<float>(i),
                                   static_cast<float>(y) - 0.5f + 0.25f * static_cast<float>(j));
            if (meets)
                tiles.insert({x, y});
        }
    std::set<std::pair<int32_t, int32_t>> ring = tiles;
    for (const auto& t : tiles)
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                ring.insert({t.first + dx, t.second + dy});
    return {tiles, ring};
}

//! Wall, process CPU and main-thread CPU milliseconds per frame over the given seconds.
struct Cost
{
    int frames = 0;
    double wall = 0.0;
    double process = 0.0;
    double thread = 0.0;
};

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

//! Milliseconds per frame over the given frames; the camera pans when asked (from the start
//! position, the same path every time).
Cost frameTime(GameClientStack& stack, int frames, bool pan)
{
    Ogre::SceneNode* node = stack.cameras()->getActiveCameraNode();
    const Ogre::Vector3 start = node->getPosition();
    const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto begin = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
    {
        if (pan)
            node->setPosition(start + Ogre::Vector3(6.0f * std::sin(frame * 0.02f), 0.05f * frame, 0.0f));
        stack.renderFrame();
    }
    const auto end = std::chrono::steady_clock::now();
    Cost c;
    c.frames = frames;
    c.wall = std::chrono::duration<double, std::milli>(end - begin).count() / frames;
    c.process = 1000.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) / frames;
    c.thread = 1000.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread) / frames;
    node->setPosition(start);
    stack.renderFrame();
    return c;
}

//! Frame times with culling off and on, in alternating blocks so that a change of the
//! machine's load touches both alike: the median of the blocks' means for each, as wall
//! time, CPU time of the whole process (the renderer's threads and the local server
//! included) and CPU time of the main thread (the scene graph, the culling, the draw calls).
struct Comparison
{
    Cost off;
    Cost on;
};

Comparison compare(GameClientStack& stack, bool pan)
{
    GameMap* map = stack.clientMap();
    std::vector<Cost> off;
    std::vector<Cost> on;
    for (int round = 0; round < ROUNDS; ++round)
    {
        // Culling off: every tile and what stands on it in the scene.
        stack.stopCulling();
        CullingManager all(map, CullingManager::SCREEN_CULLING_MASK);
        all.showAllTiles(map);
        frameTime(stack, 3, false);
        off.push_back(frameTime(stack, FRAMES, pan));
        // Culling on, as the game screen runs it.
        stack.startCulling();
        frameTime(stack, 3, false);
        on.push_back(frameTime(stack, FRAMES, pan));
    }
    auto medians = [](const std::vector<Cost>& costs) {
        std::vector<double> wall;
        std::vector<double> process;
        std::vector<double> thread;
        for (const Cost& c : costs)
        {
            wall.push_back(c.wall);
            process.push_back(c.process);
            thread.push_back(c.thread);
        }
        Cost m;
        m.frames = static_cast<int>(costs.size()) * FRAMES;
        m.wall = median(wall);
        m.process = median(process);
        m.thread = median(thread);
        return m;
    };
    return { medians(off), medians(on) };
}

void printComparison(const char* what, const Comparison& c)
{
    auto percent = [](double on, double off) { return off > 0.0 ? 100.0 * on / off : 0.0; };
    std::printf("  %s culling off -> on, ms per frame:\n"
                "    wall %7.2f -> %7.2f (%3.0f %%), process CPU %7.2f -> %7.2f (%3.0f %%), "
                "main thread CPU %7.2f -> %7.2f (%3.0f %%); load %s\n",
                what, c.off.wall, c.on.wall, percent(c.on.wall, c.off.wall), c.off.process, c.on.process,
                percent(c.on.process, c.off.process), c.off.thread, c.on.thread, percent(c.on.thread, c.off.thread),
                loadAverage().c_str());
    std::fflush(stdout);
}

//! Frames for about the given seconds, camera still: the mean per frame.
Cost run(GameClientStack& stack, double seconds)
{
    frameTime(stack, 3, false);
    Cost total;
    while (total.wall < 1000.0 * seconds)
    {
        const Cost c = frameTime(stack, 10, false);
        total.frames += c.frames;
        total.wall += c.wall * c.frames;
        total.process += c.process * c.frames;
        total.thread += c.thread * c.frames;
    }
    total.wall /= total.frames;
    total.process /= total.frames;
    total.thread /= total.frames;
    return total;
}

void printCost(const char* what, const Cost& c)
{
    std::printf("  %-24s %4d frames: wall %7.2f ms, process CPU %7.2f ms, main thread CPU %7.2f ms; load %s\n",
                what, c.frames, c.wall, c.process, c.thread, loadAverage().c_str());
    std::fflush(stdout);
}

//! For a profiler and for finding where a frame goes: frames in one culling state only
//! ("on" or "off"), the camera still, as the game draws them and with one part of the
//! drawing left out, in alternating blocks.
void profile(GameClientStack& stack, const std::string& state, double seconds)
{
    GameMap* map = stack.clientMap();
    if (state == "off")
    {
        CullingManager all(map, CullingManager::SCREEN_CULLING_MASK);
        all.showAllTiles(map);
    }
    else
        stack.startCulling();
    std::printf("  profiling culling %s\n", state.c_str());
    printCost("as drawn:", run(stack, seconds));
    Ogre::Viewport* mainView = stack.renderWindow()->getViewport(0);
    Ogre::RenderTarget* smokeTarget = stack.renderManager()->getSmokeRenderTarget();
    Ogre::Viewport* smokeView = smokeTarget != nullptr ? smokeTarget->getViewport(0) : nullptr;
    {
        const Ogre::RenderTarget::FrameStats& stats = stack.renderWindow()->getStatistics();
        std::printf("  window: %zu batches, %zu triangles\n", stats.batchCount, stats.triangleCount);
        if (smokeTarget != nullptr)
            std::printf("  smoke texture: %zu batches, %zu triangles\n", smokeTarget->getStatistics().batchCount,
                        smokeTarget->getStatistics().triangleCount);
    }
    auto fogVisible = [&](bool visible) {
        for (Ogre::InstanceManager* m :
             {stack.renderManager()->getInstanceManagerDirt(), stack.renderManager()->getInstanceManagerCloud()})
        {
            if (m == nullptr)
                continue;
            auto it = m->getInstanceBatchMapIterator();
            while (it.hasMoreElements())
            {
                for (Ogre::InstanceBatch* batch : it.getNext())
                    batch->setVisible(visible);
            }
        }
    };
    struct Variant
    {
        const char* name;
        std::function<void(bool)> apply;
    };
    const std::vector<Variant> variants = {
        {"smoke texture empty:",
         [&](bool on) {
             if (smokeView != nullptr)
                 smokeView->setVisibilityMask(on ? 0 : 0xFFFFFFFF);
         }},
        {"smoke texture untouched:",
         [&](bool on) {
             if (smokeView != nullptr)
             {
                 smokeView->setVisibilityMask(on ? 0 : 0xFFFFFFFF);
                 smokeView->setClearEveryFrame(!on, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
             }
         }},
        {"fog hidden:", [&](bool on) { fogVisible(!on); }},
        {"quarter of the pixels:",
         [&](bool on) { mainView->setDimensions(0.0f, 0.0f, on ? 0.5f : 1.0f, on ? 0.5f : 1.0f); }},
        {"main view empty:", [&](bool on) { mainView->setVisibilityMask(on ? 0 : 0xFFFFFFFF); }},
    };
    for (const Variant& v : variants)
    {
        // Wall, process and main-thread times without and with the part left out.
        std::vector<double> base[3];
        std::vector<double> with[3];
        for (int round = 0; round < 3; ++round)
        {
            const Cost b = run(stack, seconds / 6);
            v.apply(true);
            const Cost w = run(stack, seconds / 6);
            v.apply(false);
            const double bs[3] = {b.wall, b.process, b.thread};
            const double ws[3] = {w.wall, w.process, w.thread};
            for (int i = 0; i < 3; ++i)
            {
                base[i].push_back(bs[i]);
                with[i].push_back(ws[i]);
            }
        }
        std::printf("  %-24s wall %6.1f -> %6.1f, process CPU %6.1f -> %6.1f, main thread CPU %6.1f -> %6.1f ms; "
                    "load %s\n",
                    v.name, median(base[0]), median(with[0]), median(base[1]), median(with[1]), median(base[2]),
                    median(with[2]), loadAverage().c_str());
        std::fflush(stdout);
    }
    stack.stopCulling();
}

//! False when the level did not start or tiles outside the view's footprint and its ring
//! stay shown. With a profiling state, only that state's frames are run.
bool measure(const std::string& name, const std::string& level, const std::string& userFolder,
             const std::string& profileState)
{
    boost::filesystem::create_directories(userFolder);
    GameClientStack stack(userFolder);
    if (!stack.startGame(level, 1, START_LIMIT_SECONDS))
    {
        std::printf("%s: the level did not start within %.0f s\n", name.c_str(), START_LIMIT_SECONDS);
        return false;
    }
    stack.frameListener()->getFrameRateCap().setMaxFrameRate(FrameRateCap::MAX_FRAME_RATE);
    if (!profileState.empty())
    {
        profile(stack, profileState, 12.0);
        return true;
    }
    GameMap* map = stack.clientMap();
    const int32_t all = map->getMapSizeX() * map->getMapSizeY();
    const Ogre::Vector3 camera = stack.cameras()->getActiveCameraNodePosition();
    std::printf("%s: %d x %d = %d tiles, camera at (%.0f, %.0f, %.0f); load average %s\n", name.c_str(),
                map->getMapSizeX(), map->getMapSizeY(), all, camera.x, camera.y, camera.z, loadAverage().c_str());

    stack.startCulling();
    for (int i = 0; i < 20; ++i)
        stack.renderFrame();
    std::vector<Ogre::Vector3> points(4, Ogre::Vector3::ZERO);
    CullingManager::computeIntersectionPoints(stack.cameras()->getActiveCamera(), points);
    const auto view = footprint(map, points);
    int32_t outside = 0;
    for (int32_t x = 0; x < map->getMapSizeX(); ++x)
        for (int32_t y = 0; y < map->getMapSizeY(); ++y)
            if (map->getTile(x, y)->getTileCullingMask() != 0 && view.second.count({x, y}) == 0)
                ++outside;
    std::printf("  tiles shown with culling: %d of %d (view footprint %zu, with one ring %zu, shown outside it %d)\n",
                tilesShown(map), all, view.first.size(), view.second.size(), outside);
    stack.screenshot("culling_bench_" + boost::filesystem::path(level).stem().string());

    printComparison("frame time, camera still:", compare(stack, false));
    printComparison("frame time, camera panning:", compare(stack, true));
    // The same frames with nothing drawn (both views' visibility masks cleared): what is left
    // is the work on the scene graph, the culling and the rest of the frame, without the
    // software rasteriser's share.
    Ogre::Viewport* mainView = stack.renderWindow()->getViewport(0);
    Ogre::Viewport* smokeView = stack.renderManager()->getSmokeRenderTarget() != nullptr
        ? stack.renderManager()->getSmokeRenderTarget()->getViewport(0)
        : nullptr;
    mainView->setVisibilityMask(0);
    if (smokeView != nullptr)
        smokeView->setVisibilityMask(0);
    printComparison("nothing drawn, camera still:", compare(stack, false));
    printComparison("nothing drawn, camera panning:", compare(stack, true));
    mainView->setVisibilityMask(0xFFFFFFFF);
    if (smokeView != nullptr)
        smokeView->setVisibilityMask(0xFFFFFFFF);
    std::printf("  load average at the end %s\n", loadAverage().c_str());
    stack.stopCulling();
    return outside == 0;
}
} // namespace

int main(int argc, char** argv)
{
    // "largest" or "generated" measures one map only; both by default. A second argument,
    // "on" or "off", only renders frames in that culling state for a profiler.
    const std::string only = argc > 1 ? argv[1] : "";
    const std::string profileState = argc > 2 ? argv[2] : "";
    LogManager log;
    // One folder per run, so that runs side by side leave each other's files alone.
    const std::string folder
        = boost::filesystem::temp_directory_path().string() + "/bd_culling_bench_" + std::to_string(getpid()) + "/";
    boost::filesystem::remove_all(folder);
    boost::filesystem::create_directories(folder);
    log.addSink(std::make_unique<LogSinkFile>(folder + "bench.log"));
    bool ok = true;
    if (only.empty() || only == "largest")
    {
        const std::string largest = largestShippedLevel();
        ok = measure(boost::filesystem::path(largest).stem().string() + " (largest shipped level)", largest,
                     folder + "largest/", profileState) && ok;
    }
    if (only.empty() || only == "generated")
        ok = measure("Generated 256 x 256", generatedLevel(folder), folder + "generated/", profileState) && ok;
    if (!ok)
    {
        std::printf("The logs stay in %s\n", folder.c_str());
        return 1;
    }
    boost::filesystem::remove_all(folder);
    return 0;
}

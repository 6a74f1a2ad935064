// Tile culling on a whole client: the largest shipped level and a generated 256 x 256 map,
// each loaded through a local server and seen from the game's default camera (the local
// seat's start, height 16, tilted 25 degrees). Prints, per map, the tiles shown with culling
// against all tiles and against the view's footprint (the run fails when a tile outside the
// footprint and its ring stays shown), and the frame time with culling off and on, camera
// still and panning, in alternating blocks (medians), all in one run; then the same frames
// with nothing drawn, which leaves the scene-graph work that culling saves without the
// software rasteriser's share. Each map's view is saved as screenshots/culling_bench_<level>.png.
// Run under Xvfb: xvfb-run -a -s "-screen 0 1280x720x24" ./build/bench/bench_culling [largest|generated]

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
#include <OgreRenderTarget.h>
#include <OgreRenderWindow.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

//! Mean milliseconds of a frame over the given frames; the camera pans when asked (from the
//! start position, the same path every time).
double frameTime(GameClientStack& stack, int frames, bool pan)
{
    Ogre::SceneNode* node = stack.cameras()->getActiveCameraNode();
    const Ogre::Vector3 start = node->getPosition();
    const auto begin = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame)
    {
        if (pan)
            node->setPosition(start + Ogre::Vector3(6.0f * std::sin(frame * 0.02f), 0.05f * frame, 0.0f));
        stack.renderFrame();
    }
    const auto end = std::chrono::steady_clock::now();
    node->setPosition(start);
    stack.renderFrame();
    return std::chrono::duration<double, std::milli>(end - begin).count() / frames;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    in >> one >> five;
    return one + " " + five;
}

//! Frame times with culling off and on, in alternating blocks so that a change of the
//! machine's load touches both alike: the median of the blocks' means for each.
struct Comparison
{
    double off = 0.0;
    double on = 0.0;
};

Comparison compare(GameClientStack& stack, bool pan)
{
    GameMap* map = stack.clientMap();
    std::vector<double> off;
    std::vector<double> on;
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
    return { median(off), median(on) };
}

void printComparison(const char* what, const Comparison& c)
{
    std::printf("  %-42s culling off %7.2f ms, on %7.2f ms (%3.0f %%)\n", what, c.off, c.on,
                c.off > 0.0 ? 100.0 * c.on / c.off : 0.0);
}

//! False when the level did not start or tiles outside the view's footprint and its ring
//! stay shown.
bool measure(const std::string& name, const std::string& level, const std::string& userFolder)
{
    boost::filesystem::create_directories(userFolder);
    GameClientStack stack(userFolder);
    if (!stack.startGame(level, 1, START_LIMIT_SECONDS))
    {
        std::printf("%s: the level did not start within %.0f s\n", name.c_str(), START_LIMIT_SECONDS);
        return false;
    }
    stack.frameListener()->getFrameRateCap().setMaxFrameRate(FrameRateCap::MAX_FRAME_RATE);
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
    // "largest" or "generated" measures one map only; both by default.
    const std::string only = argc > 1 ? argv[1] : "";
    LogManager log;
    const std::string folder = boost::filesystem::temp_directory_path().string() + "/bd_culling_bench/";
    boost::filesystem::remove_all(folder);
    boost::filesystem::create_directories(folder);
    log.addSink(std::make_unique<LogSinkFile>(folder + "bench.log"));
    bool ok = true;
    if (only.empty() || only == "largest")
    {
        const std::string largest = largestShippedLevel();
        ok = measure(boost::filesystem::path(largest).stem().string() + " (largest shipped level)", largest,
                     folder + "largest/") && ok;
    }
    if (only.empty() || only == "generated")
        ok = measure("Generated 256 x 256", generatedLevel(folder), folder + "generated/") && ok;
    if (!ok)
    {
        std::printf("The logs stay in %s\n", folder.c_str());
        return 1;
    }
    boost::filesystem::remove_all(folder);
    return 0;
}

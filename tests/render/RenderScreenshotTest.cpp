// A frame of a small client map read back from the window: tiles in their material
// variants, the fog of war drawn by instances, and a creature outlined in its seat colour.
#include "RenderTestFixture.h"

#include <boost/filesystem.hpp>

#include <fstream>

using namespace rendertest;

namespace
{
// Screenshot for a person to look at; the tests run in the build folder.
const std::string OutputDir = "test-output/";

class RenderScreenshotTest : public RenderTest
{
};
} // namespace

TEST_F(RenderScreenshotTest, MapTilesFogAndCreatureShowInTheirColours)
{
    createMap(4, 3);
    mRenderManager->createScene(mViewport);
    mRenderManager->toggleHandVisibility(); // the hand would sit in the middle of this view

    // Row 1: seen; marked for digging; never seen; seen once but out of sight now.
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 3; ++y)
            if (x != 2 || y != 1)
                reveal(tile(x, y));
    tile(1, 1)->setMarkedForDigging(true, mPlayer);
    tile(3, 1)->setLocalPlayerHasVision(false);
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t y = 0; y < 3; ++y)
            tile(x, y)->createMesh(EntityNotificationReason::gameMap);
    Creature* creature = createCreature("Imp1", 1, 0, mSeat);
    creature->createMesh(EntityNotificationReason::gameMap);

    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(mRoot->renderOneFrame());
    const std::string shot = mTemp.path() + "render_tiles.png";
    mRenderWindow->writeContentsToFile(shot);
    ASSERT_TRUE(TestSupport::fileExists(shot));
    boost::system::error_code ec;
    boost::filesystem::create_directories(OutputDir, ec);
    boost::filesystem::copy_file(shot, OutputDir + "render_tiles.png",
                                 boost::filesystem::copy_option::overwrite_if_exists, ec);

    std::ifstream file(shot, std::ios::binary);
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
    Ogre::Image image;
    image.load(stream, "png");
    ASSERT_EQ(image.getWidth(), WindowWidth);
    ASSERT_EQ(image.getHeight(), WindowHeight);

    struct Probe
    {
        const char* what;
        float x;
        float y;
        Ogre::ColourValue expected;
    };
    const Ogre::ColourValue green(0.0f, 1.0f, 0.0f);
    const Ogre::ColourValue dark(33 / 255.0f, 33 / 255.0f, 33 / 255.0f);
    const Probe probes[] = {
        {"seen tile", 0.0f, 1.0f, Blue},
        {"tile marked for digging", 1.0f, 1.0f, Yellow},
        {"never seen tile under its cloud", 2.0f, 1.0f, Magenta},
        {"tile out of sight", 3.0f, 1.0f, dark},
        {"creature", 1.0f, 0.0f, Red},
        // The creature's mesh is half a tile wide; its outline a quarter wider.
        {"creature's outline in its seat colour", 1.28f, 0.0f, green},
        {"beside the map", 5.0f, 1.0f, Background},
    };
    for (const Probe& probe : probes)
    {
        const Ogre::ColourValue pixel = image.getColourAt(pixelX(probe.x), pixelY(probe.y), 0);
        EXPECT_LE(colourDistance(pixel, probe.expected), 6.0f / 255) << probe.what << ": " << describe(pixel);
    }
}

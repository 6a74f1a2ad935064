// The game's own main-menu scene (data/config/mainmenuscene.cfg) on the generated content,
// played by the render manager on a fake clock as the frame listener plays it: pictures
// taken after 2 and 6 seconds are saved in the build's "screenshots" folder for a person to
// look at, and checked to show a lit scene that moves. The script runs without a single
// WARNING or CRITICAL line, also through a stop and a restart and over several laps of its
// loops.
#include "../render/RenderTestFixture.h"

#include "camera/CameraManager.h"
#include "renderscene/RenderSceneGroup.h"
#include "renderscene/RenderSceneMenu.h"

#include <boost/filesystem.hpp>

#include <fstream>

using namespace rendertest;

namespace
{
const std::string ScreenshotDir = "screenshots/";
const float FrameTime = 1.0f / 30.0f;

class RenderMenuSceneTest : public RenderTest
{
protected:
    bool useGeneratedContent() const override { return true; }

    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        mCameras = std::make_unique<CameraManager>(scene(), &mCameraMap, mRenderWindow);
        mRenderManager->createScene(mCameras->getViewport());
        // The keeper hand follows the pointer in the game; here it would only hide the view.
        mRenderManager->toggleHandVisibility();
        mLog.clear();
    }

    void TearDown() override
    {
        mMenu.reset();
        mCameras.reset();
        RenderTest::TearDown();
    }

    //! Frames of the scene and the engine on the same clock, for that many seconds.
    void play(float seconds, bool render = true)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += FrameTime)
        {
            mMenu->updateMenu(mCameras.get(), mRenderManager.get(), FrameTime);
            if (render)
            {
                ASSERT_TRUE(mRoot->renderOneFrame(FrameTime));
            }
        }
    }

    Ogre::Image screenshot(const std::string& name)
    {
        boost::system::error_code ec;
        boost::filesystem::create_directories(ScreenshotDir, ec);
        const std::string path = ScreenshotDir + name + ".png";
        mRenderWindow->writeContentsToFile(path);
        std::ifstream file(path, std::ios::binary);
        Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
        Ogre::Image image;
        image.load(stream, "png");
        return image;
    }

    void expectNoWarnings()
    {
        for (const LogCapture::Line& line : mLog.lines())
            EXPECT_LT(line.level, static_cast<int32_t>(LogLevel::warning)) << line.module << ": " << line.message;
    }

    GameMap mCameraMap{false, GameMapType::gameMap};
    std::unique_ptr<CameraManager> mCameras;
    std::unique_ptr<RenderSceneMenu> mMenu = std::make_unique<RenderSceneMenu>();
};

float luminance(const Ogre::ColourValue& c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}
} // namespace

TEST_F(RenderMenuSceneTest, TheLairIsLitAndMoves)
{
    mMenu->readSceneMenu(std::string(BD_DATA_DIR) + "config/mainmenuscene.cfg");
    ASSERT_GE(mMenu->getGroups().size(), 3u);
    mMenu->resetMenu(mCameras.get(), mRenderManager.get());
    ASSERT_TRUE(scene()->hasLight("LairLight"));
    ASSERT_GT(mRenderManager->getMainMenuSceneNode()->numChildren(), 40u);

    play(2.0f);
    const Ogre::Image early = screenshot("mainmenuscene_2s");
    play(4.0f);
    const Ogre::Image late = screenshot("mainmenuscene_6s");
    ASSERT_EQ(early.getWidth(), WindowWidth);
    ASSERT_EQ(late.getWidth(), WindowWidth);

    // Drawn: most of the view shows the lair, not the black background; the middle, by the
    // temple's light, is brighter than the average and warm (red over blue).
    std::size_t drawn = 0;
    std::size_t changed = 0;
    float sum = 0.0f;
    float middle = 0.0f;
    float middleRed = 0.0f;
    float middleBlue = 0.0f;
    std::size_t middleCount = 0;
    for (std::size_t y = 0; y < WindowHeight; y += 2)
        for (std::size_t x = 0; x < WindowWidth; x += 2)
        {
            const Ogre::ColourValue a = early.getColourAt(x, y, 0);
            const Ogre::ColourValue b = late.getColourAt(x, y, 0);
            if (luminance(b) > 8.0f / 255)
                ++drawn;
            if (colourDistance(a, b) > 24.0f / 255)
                ++changed;
            sum += luminance(b);
            if (x > WindowWidth / 3 && x < 2 * WindowWidth / 3 && y > WindowHeight / 3 && y < 2 * WindowHeight / 3)
            {
                middle += luminance(b);
                middleRed += b.r;
                middleBlue += b.b;
                ++middleCount;
            }
        }
    const std::size_t samples = (WindowWidth / 2) * (WindowHeight / 2);
    EXPECT_GT(drawn, samples * 3 / 4) << "drawn " << drawn << " of " << samples;
    const float average = sum / samples;
    EXPECT_GT(middle / middleCount, average * 1.1f) << "middle " << middle / middleCount << ", average " << average;
    EXPECT_GT(middleRed, middleBlue * 1.2f);
    // Moving creatures and particles: a part of the picture changed, most of it did not.
    EXPECT_GT(changed, samples / 200) << "changed " << changed << " of " << samples;
    EXPECT_LT(changed, samples / 3) << "changed " << changed << " of " << samples;
    expectNoWarnings();
}

TEST_F(RenderMenuSceneTest, StopAndRestartAndLongRunsStayClean)
{
    mMenu->readSceneMenu(std::string(BD_DATA_DIR) + "config/mainmenuscene.cfg");
    mMenu->resetMenu(mCameras.get(), mRenderManager.get());
    play(1.0f);
    // Several laps of the longest loop, without drawing.
    play(90.0f, false);
    play(0.5f);

    // Stopped (a game starts): everything the steps made is gone, but for the objects
    // that loop steps past the current one made (none in this script).
    mMenu->freeMenu(mCameras.get(), mRenderManager.get());
    EXPECT_EQ(mRenderManager->getMainMenuSceneNode()->numChildren(), 0u);
    EXPECT_FALSE(scene()->hasSceneNode("PointLightMenuSceneNode"));
    EXPECT_TRUE(scene()->getMovableObjects("ParticleSystem").empty());
    EXPECT_TRUE(scene()->getMovableObjects("Entity").size() <= 1u); // the keeper hand

    // Back to the menu: the scene starts again from its beginning.
    mMenu->resetMenu(mCameras.get(), mRenderManager.get());
    EXPECT_TRUE(scene()->hasLight("LairLight"));
    play(1.0f);
    expectNoWarnings();
}

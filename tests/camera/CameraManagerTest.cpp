// The window and engine of the client tests, shared without a second copy.
#include "../client/ClientStack.cpp"

#include "camera/CameraManager.h"
#include "gamemap/GameMap.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test its own engine and window, a map of 40 by 30 tiles and a camera manager on both.
// Members are built in the order of their declaration, so the stack has to stay first: the
// manager's construction needs its window and the scene.
class CameraManagerTest : public ::testing::Test
{
protected:
    CameraManagerTest() : mMap(false, GameMapType::gameMap)
    {
        mMap.createNewMap(40, 30);
        mCameras = std::make_unique<CameraManager>(
            RenderManager::getSingleton().getSceneManager(), &mMap, mStack.window());
    }

    ~CameraManagerTest() override
    {
        // The manager was given a pointer to the map, so it goes before the map is cleared. Left
        // to the members' own destruction, it would still be alive during clearAll.
        mCameras.reset();
        mMap.clearAll();
    }

    void run(float seconds, float dt)
    {
        // The small margin keeps rounding in the summed float from adding an update: one second in
        // steps of 0.05 gives 20 updates, and 10 * dt gives ten.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            mCameras->updateCameraFrameTime(dt);
    }

    Ogre::Vector3 position() const { return mCameras->getActiveCameraNodePosition(); }

    ClientStack mStack;
    GameMap mMap;
    std::unique_ptr<CameraManager> mCameras;
};

TEST_F(CameraManagerTest, BuildsTheRtsRigOnTheWindowViewport)
{
    Ogre::Camera* camera = mCameras->getActiveCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getName(), "RTS");
    EXPECT_EQ(mCameras->getViewport()->getCamera(), camera);
    EXPECT_FLOAT_EQ(camera->getNearClipDistance(), 0.02f);
    EXPECT_FLOAT_EQ(camera->getFarClipDistance(), 300.0f);
    // The camera hangs on an inner node whose parent is the active camera node. position() reads
    // that outer node, not the camera's own.
    EXPECT_EQ(camera->getParentSceneNode()->getName(), "RTS_node2");
    EXPECT_EQ(camera->getParentSceneNode()->getParent(), mCameras->getActiveCameraNode());
    EXPECT_EQ(mCameras->getActiveCameraNode()->getName(), "RTS_node");
}

TEST_F(CameraManagerTest, ResetPlacesTheRigAndTiltsTwentyFiveDegrees)
{
    mCameras->resetCamera(Ogre::Vector3(10, 12, 8));
    EXPECT_EQ(position(), Ogre::Vector3(10, 12, 8));
    EXPECT_NEAR(mCameras->getTiltDegrees(), 25.0f, 1e-3f);
    EXPECT_NEAR(mCameras->getHeadingDegrees(), 0.0f, 1e-3f);
    // Looking forward (+y) and down: the view target lies ahead on the ground.
    const Ogre::Vector3 target = mCameras->getCameraViewTarget();
    EXPECT_NEAR(target.x, 10.0f, 1e-3f);
    // Tilt counts from straight down, so from height 8 the view meets the ground 8 * tan(25°),
    // about 3.73, ahead: y is near 15.73. The long factor turns degrees into radians.
    EXPECT_NEAR(target.y, 12.0f + 8.0f * std::tan(25.0f * 0.017453292f), 1e-3f);
    EXPECT_FLOAT_EQ(target.z, 0.0f);
}

TEST_F(CameraManagerTest, RaiseStepsCountPerUpdate)
{
    // One raise: (2 + 1) steps x 4 x dt over two updates.
    for (float dt : {1.0f / 60, 1.0f / 30})
    {
        mCameras->resetCamera(Ogre::Vector3(10, 10, 8));
        mCameras->move(CameraDirection::raiseCamera);
        run(10 * dt, dt);
        // At 1/60 the rise is 0.2 and at 1/30 it is 0.4. The run lasts ten updates, so the eight
        // after the second must add no height.
        EXPECT_NEAR(position().z, 8.0f + 12.0f * dt, 1e-4f) << "dt " << dt;
    }
}

TEST_F(CameraManagerTest, HeightAndMapEdgesAreClamped)
{
    // The expected positions show the bounds: x from 0 to 40 and y from 0 to 30, the size of the
    // map, and a height from 3 to 16.
    struct Case { Ogre::Vector3 start; CameraDirection direction; Ogre::Vector3 expected; };
    // Pending height steps outlive a reset, so the height cases come last.
    const Case cases[] = {
        {{-5, 35, 8}, CameraDirection::stopRaise, {0, 30, 8}},
        {{45, -1, 8}, CameraDirection::stopRaise, {40, 0, 8}},
        {{10, 10, 15.5f}, CameraDirection::raiseCamera, {10, 10, 16}},
        {{10, 10, 3.2f}, CameraDirection::lowerCamera, {10, 10, 3}},
    };
    for (const Case& c : cases)
    {
        mCameras->resetCamera(c.start);
        mCameras->move(c.direction);
        mCameras->flyTo(mCameras->getCameraViewTarget());  // ends at once, keeps the update going
        // One height command only works for two updates, so it is given again before each of the
        // sixty; the rig is then pushed against its bound and must stay there.
        for (int i = 0; i < 60; ++i)
            mCameras->move(c.direction), mCameras->updateCameraFrameTime(0.1f);
        EXPECT_NEAR(position().x, c.expected.x, 1e-3f) << c.start;
        EXPECT_NEAR(position().y, c.expected.y, 1e-3f) << c.start;
        EXPECT_NEAR(position().z, c.expected.z, 1e-3f) << c.start;
    }
}

TEST_F(CameraManagerTest, PanFromRestSettlesAtHeightOverSixteenThenCoastsToAStop)
{
    // Starting at y 5 leaves room: 21 updates of at most 1 reach no further than 26, short of the
    // map's edge at 30, where clamping would spoil the measured speed.
    mCameras->resetCamera(Ogre::Vector3(20, 5, 16));
    mCameras->move(CameraDirection::panForward);
    Ogre::Vector3 before = position();
    run(1.0f, 0.05f);
    Ogre::Vector3 after = position();
    // One more update after the twenty of run() measures the settled speed by itself, without the
    // slower steps from rest.
    mCameras->updateCameraFrameTime(0.05f);
    // Top speed 16 / 16 = 1, applied once per update, straight ahead (+y), at the same height.
    EXPECT_NEAR(position().y - after.y, 1.0f, 1e-3f);
    EXPECT_NEAR(position().x, 20.0f, 1e-3f);
    EXPECT_GT(after.y, before.y);

    mCameras->move(CameraDirection::stopPanForward);
    run(5.0f, 0.05f);
    const Ogre::Vector3 stopped = position();
    mCameras->updateCameraFrameTime(0.05f);
    // Exact equality is meant: the coasting has to come to a real stop, not to ever smaller steps.
    EXPECT_EQ(position(), stopped);
}

TEST_F(CameraManagerTest, LeftAndRightTogetherThenReleasingLeftStaysStill)
{
    mCameras->resetCamera(Ogre::Vector3(20, 10, 8));
    mCameras->move(CameraDirection::panLeft);
    mCameras->move(CameraDirection::panRight);
    // Right has not been released here, yet the rig must not set off to that side; the exact
    // comparison below allows no drift.
    mCameras->move(CameraDirection::stopPanLeft);
    run(1.0f, 0.05f);
    EXPECT_EQ(position(), Ogre::Vector3(20, 10, 8));
}

TEST_F(CameraManagerTest, FlyToEndsWithTheViewTargetOnTheDestination)
{
    mCameras->resetCamera(Ogre::Vector3(5, 5, 8));
    mCameras->flyTo(Ogre::Vector3(30, 20, 0));
    // The cap of 200 updates, four seconds of camera time, ends the loop if the flight never does,
    // and the ASSERT then reports it.
    for (int i = 0; i < 200 && mCameras->isFlyingToTarget(); ++i)
        mCameras->updateCameraFrameTime(0.02f);
    ASSERT_FALSE(mCameras->isFlyingToTarget());
    const Ogre::Vector3 target = mCameras->getCameraViewTarget();
    // The destination is where the camera looks, not where the rig stands: with the tilt of 25
    // degrees at height 8, the rig stops about 3.73 short of it, near y 16.27.
    EXPECT_LE(target.distance(Ogre::Vector3(30, 20, 0)), 0.25f);
    EXPECT_NEAR(position().z, 8.0f, 1e-3f);
}

TEST_F(CameraManagerTest, ViewPresetsCycleBackToTheDefault)
{
    mCameras->resetCamera(Ogre::Vector3(20, 15, 8));
    // Tilt first, then heading. The third step is back at the 25 and 0 degrees that resetCamera
    // sets.
    const std::pair<float, float> expected[] = {{40, 45}, {0, 0}, {25, 0}};
    for (const auto& preset : expected)
    {
        mCameras->rotateToNextView();
        for (int i = 0; i < 500 && mCameras->isRotatingToView(); ++i)
            mCameras->updateCameraFrameTime(0.02f);
        ASSERT_FALSE(mCameras->isRotatingToView());
        EXPECT_NEAR(mCameras->getTiltDegrees(), preset.first, 2.0f);
        EXPECT_NEAR(mCameras->getHeadingDegrees(), preset.second, 2.5f);
    }
}

TEST(HermiteSplineTest, PassesThroughItsNodesAndRefusesExtraPoints)
{
    // Three nodes spread evenly over 0 to 1, so they lie at 0, 0.5 and 1. The refused fourth point
    // must leave these values as they are.
    HermiteSpline spline(3);
    EXPECT_TRUE(spline.addPoint(20));
    EXPECT_TRUE(spline.addPoint(30));
    EXPECT_TRUE(spline.addPoint(10));
    EXPECT_FALSE(spline.addPoint(99));
    EXPECT_DOUBLE_EQ(spline.evaluate(0.0), 20);
    EXPECT_DOUBLE_EQ(spline.evaluate(0.5), 30);
    EXPECT_DOUBLE_EQ(spline.evaluate(1.0), 10);
    // A single node gives its value instead of reading past the arrays.
    HermiteSpline single(1);
    single.addPoint(7);
    EXPECT_DOUBLE_EQ(single.evaluate(0.3), 7);
}
} // namespace

namespace
{
// The background rectangle covers the whole view behind the world with the material
// "Background"; without that material it stays hidden rather than paint the view white.
TEST(CameraManagerBackground, FullScreenRectangleDrawsTheBackgroundMaterial)
{
    ClientStack stack;
    Ogre::SceneManager* scene = RenderManager::getSingleton().getSceneManager();
    GameMap map(false, GameMapType::gameMap);
    {
        CameraManager cameras(scene, &map, stack.window());
        ASSERT_TRUE(scene->hasSceneNode("Background"));
        Ogre::SceneNode* node = scene->getSceneNode("Background");
        ASSERT_EQ(node->numAttachedObjects(), 1u);
        EXPECT_EQ(node->getAttachedObject(0)->getName(), "BackgroundRect");
        EXPECT_FALSE(node->getAttachedObject(0)->getVisible()) << "no material Background here";
        // Ogre refuses a second camera or node of the same name in a scene, so these are removed
        // before another manager builds its rig on this scene.
        cameras.destroyCameraNode("RTS");
        cameras.destroyCamera("RTS");
    }
    EXPECT_EQ(scene->getSceneNode("Background")->numAttachedObjects(), 0u) << "deleted with the manager";
    // The node outlives the manager and only its rectangle is gone, so it is removed by hand for
    // the next manager to start afresh.
    scene->destroySceneNode("Background");

    const Ogre::ColourValue colour(0.8f, 0.2f, 0.6f);
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Background", "Graphics");
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setAmbient(Ogre::ColourValue::Black);
    pass->setDiffuse(Ogre::ColourValue::Black);
    pass->setSpecular(Ogre::ColourValue::Black);
    // With the other colours black, only the self-illumination is left, so the drawn colour does
    // not depend on the scene's lights.
    pass->setSelfIllumination(colour);
    pass->setDepthCheckEnabled(false);
    material.reset();
    CameraManager cameras(scene, &map, stack.window());
    EXPECT_TRUE(scene->getSceneNode("Background")->getAttachedObject(0)->getVisible());
    cameras.resetCamera(Ogre::Vector3(0, 0, 10));
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_TRUE(stack.root().renderOneFrame());
    const Ogre::Image image = stack.screenshot("camera_background");
    // Three columns far apart show that the rectangle spans the width of the view; the tolerance
    // is two steps of an 8-bit channel.
    for (size_t x : {10u, 640u, 1270u})
        EXPECT_LE(colourDistance(image.getColourAt(x, 360, 0), colour), 2.0f / 255)
            << x << ": " << describeColour(image.getColourAt(x, 360, 0));
}
} // namespace

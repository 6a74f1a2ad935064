// The frame listener with the services that exist: its start-up and shut-down, the game
// clock, the debug text, the pause, the ray from the camera into the world, and the
// main-menu scene it plays while the main menu shows.

#include "ClientStack.h"
#include "LogCapture.h"

#include "camera/CameraManager.h"
#include "gamemap/GameMap.h"
#include "network/BDClient.h"
#include "network/ClientNotification.h"
#include "render/BDFrameListener.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "utils/Event.h"
#include "utils/Observer.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <Overlay/OgreOverlayElement.h>
#include <Overlay/OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
class ClockRecorder : public Observer
{
public:
    int32_t onNotify(Subject&, const Event& event) override
    {
        if (dynamic_cast<const ClockTick*>(&event) != nullptr)
            ticks.emplace_back(event.getKeys().at(0), event.getKeys().at(1));
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> ticks;
};

class BDFrameListenerTest : public ::testing::Test
{
protected:
    BDFrameListenerTest()
    {
        mTextRenderer.addTextBox("DebugMessages", "Welcome", 840, 30, 50, 70, Ogre::ColourValue::Green);
        mListener = std::make_unique<BDFrameListener>("mainmenuscene.cfg", mStack.window(), nullptr);
    }

    std::string debugText() const
    {
        return Ogre::OverlayManager::getSingleton().getOverlayElement("DebugMessages")->getCaption();
    }

    LogCapture mLog;
    ClientStack mStack;
    TextRenderer mTextRenderer;
    std::unique_ptr<BDFrameListener> mListener;
    Ogre::FrameEvent mFrame{0.016f, 0.016f};
};

TEST_F(BDFrameListenerTest, StartsOnceWithAClientMap)
{
    EXPECT_EQ(BDFrameListener::getSingletonPtr(), mListener.get());
    EXPECT_TRUE(mListener->isInitialized());
    ASSERT_NE(mListener->getClientGameMap(), nullptr);
    EXPECT_FALSE(mListener->getClientGameMap()->isServerGameMap());
    EXPECT_FLOAT_EQ(mListener->getEventMaxTimeDisplay(), 20.0f);
    EXPECT_EQ(mLog.count("Creating frame listener..."), 1);
    EXPECT_EQ(mLog.count("Load main scene file: mainmenuscene.cfg"), 1);

    EXPECT_THROW(BDFrameListener("other.cfg", mStack.window(), nullptr), std::runtime_error);
    EXPECT_EQ(BDFrameListener::getSingletonPtr(), mListener.get());

    mListener.reset();
    EXPECT_EQ(BDFrameListener::getSingletonPtr(), nullptr);
}

TEST_F(BDFrameListenerTest, ClockTicksOnEveryChangeOfTheSecond)
{
    ClockRecorder recorder;
    mListener->addObserver(&recorder);

    // Game time in milliseconds -> the tick expected, if any.
    const std::vector<std::pair<int32_t, std::vector<std::pair<int32_t, int32_t>>>> steps = {
        {0, {}}, {999, {}}, {1000, {{0, 1}}}, {1999, {}}, {62000, {{1, 2}}}, {62500, {}},
        {5000, {{0, 5}}}, // the clock jumped back (a replay)
        {65000, {}},      // same seconds value in another minute: no tick
        {3723000, {{62, 3}}},
    };
    for (const auto& step : steps)
    {
        recorder.ticks.clear();
        mListener->updateGameClock(step.first);
        EXPECT_EQ(recorder.ticks, step.second) << "at " << step.first << " ms";
    }
    EXPECT_EQ(mListener->getGameTimeMinutes(), 62);
    EXPECT_EQ(mListener->getGameTimeSeconds(), 3);
    mListener->removeObserver(&recorder);
}

TEST(BDFrameListenerText, ElapsedTimeIsHoursMinutesSecondsWithoutPadding)
{
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "0:0:0"}, {59999, "0:0:59"}, {3723000, "1:2:3"}, {3600000, "1:0:0"}, {86399000, "23:59:59"}};
    for (const auto& c : cases)
        EXPECT_EQ(BDFrameListener::formatElapsedTime(c.first), c.second) << c.first;
}

TEST_F(BDFrameListenerTest, DebugTextIsEmptyInTheMenusUnlessAskedFor)
{
    // The welcome text goes with the first frame.
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(debugText(), "");

    mListener->setShowDebugInfo(true);
    mListener->printDebugInfo();
    const std::string text = debugText();
    EXPECT_EQ(text.rfind("last FPS: ", 0), 0u) << text;
    for (const char* part : {"\naverage FPS: ", "\nbest FPS: ", "\nworse FPS: ", "\ntriangleCount: ", "\nBatches: ",
                             "\nTurn number:  -1"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST_F(BDFrameListenerTest, PausedGameSkipsTheDebugTextAndNetworkStep)
{
    // The first frame builds the main menu, which empties and pauses the client map.
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    mTextRenderer.setText("DebugMessages", "Welcome");
    GameMap* map = mListener->getClientGameMap();
    map->setTurnNumber(5);
    map->setGamePaused(true);
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(debugText(), "Welcome");

    map->setGamePaused(false);
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(debugText(), "");

    // Before the game starts (turn -1) a paused map does not stop the frame.
    mTextRenderer.setText("DebugMessages", "Welcome");
    map->setTurnNumber(-1);
    map->setGamePaused(true);
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(debugText(), "");
}

// While a started game is paused the client neither reads nor sends: its queued requests
// stay until the pause ends. (A replay is the client's message source here; its requests
// are dropped by the network step instead of sent.)
TEST_F(BDFrameListenerTest, PauseHoldsTheClientsRequests)
{
    BDClient client;
    client.setGameMap(mListener->getClientGameMap());
    const std::string replayFile = mStack.tempPath() + "empty.bdr";
    TestSupport::writeFile(replayFile, "");
    ASSERT_TRUE(client.replay(replayFile));
    // The first frame builds the main menu, which empties and pauses the client map.
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));

    GameMap* map = mListener->getClientGameMap();
    map->setTurnNumber(3);
    map->setGamePaused(true);
    client.queueClientNotification(ClientNotificationType::askPickupWorker);
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(client.getQueuedNotifications().size(), 1u);

    map->setGamePaused(false);
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(client.getQueuedNotifications().size(), 0u);

    client.setGameMap(nullptr);
}

TEST_F(BDFrameListenerTest, ExitRunsTheShutDownOnceAndEndsTheLoop)
{
    EXPECT_TRUE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(mLog.count("Closing down."), 0);

    mListener->requestExit();
    EXPECT_FALSE(mListener->frameRenderingQueued(mFrame));
    EXPECT_EQ(mLog.count("Closing down."), 1);
    EXPECT_EQ(mLog.count("Frame listener uninitialization done."), 1);
    EXPECT_FALSE(mListener->isInitialized());

    mListener.reset();
    EXPECT_EQ(mLog.count("destructor of BDFrameListener"), 1);
    EXPECT_EQ(mLog.count("Closing down."), 1);
}

TEST_F(BDFrameListenerTest, DestructorShutsDownWhenNoFrameDid)
{
    mListener.reset();
    EXPECT_EQ(mLog.count("Closing down."), 1);
}

// The game starts where the level puts the local seat: the client places the camera there.
TEST_F(BDFrameListenerTest, StartingTheGameViewPlacesTheCamera)
{
    class ViewClient : public BDClient
    {
    public:
        using BDClient::startGameView;
    } client;
    client.startGameView(Ogre::Vector3(12, 5, 16));
    ASSERT_NE(mListener->getCameraManager(), nullptr);
    EXPECT_EQ(mListener->getCameraManager()->getActiveCameraNodePosition(), Ogre::Vector3(12, 5, 16));
    EXPECT_NEAR(mListener->getCameraManager()->getTiltDegrees(), 25.0f, 1e-3f);
    mListener->clearGameRenderer();
}

TEST_F(BDFrameListenerTest, RayFromTheCameraMeetsTheGroundPlane)
{
    // The listener's camera looks straight down from (0, 0, 10).
    Ogre::Camera* camera = mListener->getActiveCamera();
    ASSERT_NE(camera, nullptr);
    Ogre::Node* rig = camera->getParentSceneNode()->getParent();
    rig->setPosition(0, 0, 10);
    rig->_update(true, false);
    Ogre::Vector3 point;
    ASSERT_TRUE(mListener->findWorldPositionFromViewport(0.5f, 0.5f, point, 0.0f));
    EXPECT_LT(point.distance(Ogre::Vector3(0, 0, 0)), 1e-4f);
    ASSERT_TRUE(mListener->findWorldPositionFromViewport(0.5f, 0.5f, point, 3.0f));
    EXPECT_LT(point.distance(Ogre::Vector3(0, 0, 3)), 1e-4f);

    rig->setPosition(4, 7, 10);
    rig->_update(true, false);
    ASSERT_TRUE(mListener->findWorldPositionFromViewport(0.5f, 0.5f, point, 0.0f));
    EXPECT_LT(point.distance(Ogre::Vector3(4, 7, 0)), 1e-3f);
    // Left of the centre is -x, above it +y.
    ASSERT_TRUE(mListener->findWorldPositionFromViewport(0.25f, 0.25f, point, 0.0f));
    EXPECT_LT(point.x, 4.0f);
    EXPECT_GT(point.y, 7.0f);

    // A plane above the camera is behind it.
    EXPECT_FALSE(mListener->findWorldPositionFromViewport(0.5f, 0.5f, point, 20.0f));

    camera->setNearClipDistance(0.25f);
    EXPECT_FLOAT_EQ(mListener->getActiveCameraNearClipDistance(), 0.25f);
    mListener->setActiveCameraFarClipDistance(250.0f);
    EXPECT_FLOAT_EQ(camera->getFarClipDistance(), 250.0f);
}
} // namespace

namespace
{
//! A frame listener whose main-menu scene script is written by the test.
class BDFrameListenerSceneTest : public ::testing::Test
{
protected:
    BDFrameListenerSceneTest()
    {
        TestSupport::writeFile(mScript, "[RenderSceneGroup]\n"
                                        "AddEntity MenuHand Keeperhand.mesh 1 2 0\n"
                                        "Wait 0.5\n"
                                        "AddEntity LaterHand Keeperhand.mesh 0 0 0\n"
                                        "[/RenderSceneGroup]\n");
        mListener = std::make_unique<BDFrameListener>(mScript, mStack.window(), nullptr);
    }

    LogCapture mLog;
    ClientStack mStack;
    const std::string mScript = mStack.tempPath() + "mainmenuscene.cfg";
    std::unique_ptr<BDFrameListener> mListener;
};
} // namespace

TEST_F(BDFrameListenerSceneTest, MainMenuScenePlaysWhileStartedAndIsFreedWhenStopped)
{
    EXPECT_EQ(mLog.count("Load main scene file: " + mScript), 1);
    Ogre::SceneManager* scene = RenderManager::getSingleton().getSceneManager();
    const Ogre::FrameEvent frame{0.3f, 0.3f};

    // Read at start-up, played only once started (the main menu starts it when it shows).
    EXPECT_FALSE(mListener->isMainMenuSceneActive());
    EXPECT_FALSE(scene->hasEntity("MenuHand"));

    mListener->startMainMenuScene();
    EXPECT_TRUE(mListener->isMainMenuSceneActive());
    ASSERT_TRUE(scene->hasEntity("MenuHand"));
    EXPECT_FALSE(scene->hasEntity("LaterHand"));
    // Starting again (back from another menu screen) lets it play on.
    scene->getSceneNode("MenuHand_node")->setPosition(5, 5, 5);
    mListener->startMainMenuScene();
    EXPECT_EQ(scene->getSceneNode("MenuHand_node")->getPosition(), Ogre::Vector3(5, 5, 5));
    // Each frame advances it by the frame's time.
    EXPECT_TRUE(mListener->frameRenderingQueued(frame));
    EXPECT_FALSE(scene->hasEntity("LaterHand"));
    EXPECT_TRUE(mListener->frameRenderingQueued(frame));
    EXPECT_TRUE(scene->hasEntity("LaterHand"));

    // A game starts: what the scene made goes.
    mListener->stopMainMenuScene();
    EXPECT_FALSE(mListener->isMainMenuSceneActive());
    EXPECT_FALSE(scene->hasEntity("MenuHand"));
    EXPECT_FALSE(scene->hasEntity("LaterHand"));
    EXPECT_FALSE(scene->hasSceneNode("MenuHand_node"));
    mListener->stopMainMenuScene();
    EXPECT_TRUE(mListener->frameRenderingQueued(frame));
    EXPECT_FALSE(scene->hasEntity("MenuHand"));

    // Back to the main menu: the scene starts from its beginning.
    mListener->startMainMenuScene();
    EXPECT_EQ(scene->getSceneNode("MenuHand_node")->getPosition(), Ogre::Vector3(1, 2, 0));
    EXPECT_FALSE(scene->hasEntity("LaterHand"));
    mListener->stopMainMenuScene();
}

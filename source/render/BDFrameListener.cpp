#include "render/BDFrameListener.h"

#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "render/Gui.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "utils/Event.h"
#include "utils/LogManager.h"

#include <CEGUI/CEGUI.h>
#include <OISMouse.h>

#include <OgreCamera.h>
#include <OgreRay.h>
#include <OgreRenderQueue.h>
#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>

#include <sstream>

namespace
{
const char* const DebugTextBox = "DebugMessages";

//! Render queue of the keeper hand and what it holds: drawn after the GUI, over it.
const Ogre::uint8 HandQueueGroup = 101;
//! Render queue of the main scene: nothing drawn before it may hide it.
const Ogre::uint8 SceneQueueGroup = 50;

void clearDepthBuffer()
{
    Ogre::Root::getSingleton().getRenderSystem()->clearFrameBuffer(
        Ogre::FBT_DEPTH, Ogre::ColourValue::Black, 1.0f, 0);
}
}

BDFrameListener::BDFrameListener(const std::string& mainMenuSceneFile, Ogre::RenderWindow* renderWindow, Gui* gui) :
    mRenderManager(RenderManager::getSingletonPtr()),
    mRenderWindow(renderWindow),
    mGui(gui),
    mFrameRateCap(60)
{
    mGameMap = new GameMap(false, GameMapType::gameMap);

    BD_LOG_INF("Creating frame listener...");

    if (mRenderManager != nullptr)
    {
        Ogre::SceneManager* sceneManager = mRenderManager->getSceneManager();
        sceneManager->addRenderQueueListener(this);
        // The GUI is drawn when group 101 starts: make sure the group exists even while
        // nothing is put into it, or the GUI would never be drawn.
        sceneManager->getRenderQueue()->getQueueGroup(HandQueueGroup);
    }

    notifyDisplaySize(mRenderWindow);
    OgreBites::WindowEventUtilities::addWindowEventListener(mRenderWindow, this);

    loadMainMenuScene(mainMenuSceneFile);

    mInitialized = true;
}

BDFrameListener::~BDFrameListener()
{
    BD_LOG_INF("destructor of BDFrameListener");
    if (mInitialized)
        exitApplication();

    mGameMap->clearAll();
    if (mRenderManager != nullptr && mRenderManager->getSceneManager() != nullptr)
        mRenderManager->getSceneManager()->removeRenderQueueListener(this);
    delete mGameMap;
    mGameMap = nullptr;
    mOverlayWasVisible.clear();
}

void BDFrameListener::notifyDisplaySize(Ogre::RenderWindow* renderWindow)
{
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    if (system == nullptr || renderWindow == nullptr)
        return;
    system->notifyDisplaySizeChanged(
        CEGUI::Sizef(static_cast<float>(renderWindow->getWidth()), static_cast<float>(renderWindow->getHeight())));
}

bool BDFrameListener::frameStarted(const Ogre::FrameEvent&)
{
    return true;
}

bool BDFrameListener::frameRenderingQueued(const Ogre::FrameEvent& evt)
{
    if (mRenderWindow->isClosed())
        return false;

    mFrameRateCap.sleepUntilNextFrame();

    if (CEGUI::System* system = CEGUI::System::getSingletonPtr())
    {
        system->injectTimePulse(evt.timeSinceLastFrame);
        system->getDefaultGUIContext().injectTimePulse(evt.timeSinceLastFrame);
    }

    const int64_t turn = mGameMap->getTurnNumber();

    if (!mExitRequested)
    {
        mGameMap->processDeletionQueue();
        mGameMap->updateAnimations(evt.timeSinceLastFrame);
    }

    updateGameClock(0);

    if (turn != -1 && mGameMap->getGamePaused() && !mExitRequested)
        return true;

    if (!mExitRequested && mContinue)
    {
        printDebugInfo();
        mGameMap->processDeletionQueue();
        return mContinue;
    }

    exitApplication();
    mContinue = false;
    return false;
}

bool BDFrameListener::frameEnded(const Ogre::FrameEvent&)
{
    return true;
}

void BDFrameListener::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool&)
{
    if (queueGroupId == HandQueueGroup && invocation.empty())
    {
        clearDepthBuffer();
        if (CEGUI::System* system = CEGUI::System::getSingletonPtr())
            system->renderAllGUIContexts();
    }
    else if (queueGroupId == SceneQueueGroup)
    {
        clearDepthBuffer();
    }
}

void BDFrameListener::windowResized(Ogre::RenderWindow* renderWindow)
{
    notifyDisplaySize(renderWindow);
}

void BDFrameListener::exitApplication()
{
    BD_LOG_INF("Closing down.");

    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueExitNotification();

    mGameMap->clearAll();

    BD_LOG_INF("Remove listener registration");
    OgreBites::WindowEventUtilities::removeWindowEventListener(mRenderWindow, this);

    BD_LOG_INF("Frame listener uninitialization done.");
    mInitialized = false;
}

void BDFrameListener::loadMainMenuScene(const std::string& sceneFile)
{
    BD_LOG_INF("Load main scene file: " + sceneFile);
}

void BDFrameListener::startMainMenuScene()
{
    if (mIsMainMenuSceneActive)
        return;
    mIsMainMenuSceneActive = true;
}

void BDFrameListener::stopMainMenuScene()
{
    if (!mIsMainMenuSceneActive)
        return;
    mIsMainMenuSceneActive = false;
}

void BDFrameListener::initGameRenderer()
{
}

void BDFrameListener::clearGameRenderer()
{
}

Ogre::Camera* BDFrameListener::getActiveCamera() const
{
    if (mRenderWindow == nullptr || mRenderWindow->getNumViewports() == 0)
        return nullptr;
    return mRenderWindow->getViewport(0)->getCamera();
}

float BDFrameListener::getActiveCameraNearClipDistance() const
{
    Ogre::Camera* camera = getActiveCamera();
    return camera == nullptr ? 0.0f : camera->getNearClipDistance();
}

float BDFrameListener::getActiveCameraFarClipDistance() const
{
    Ogre::Camera* camera = getActiveCamera();
    return camera == nullptr ? 0.0f : camera->getFarClipDistance();
}

void BDFrameListener::setActiveCameraNearClipDistance(float distance)
{
    if (Ogre::Camera* camera = getActiveCamera())
        camera->setNearClipDistance(distance);
}

void BDFrameListener::setActiveCameraFarClipDistance(float distance)
{
    if (Ogre::Camera* camera = getActiveCamera())
        camera->setFarClipDistance(distance);
}

bool BDFrameListener::findWorldPositionFromViewport(float viewportX, float viewportY, Ogre::Vector3& point,
                                                    Ogre::Real height) const
{
    Ogre::Camera* camera = getActiveCamera();
    if (camera == nullptr)
        return false;
    const Ogre::Ray ray = camera->getCameraToViewportRay(viewportX, viewportY);
    const std::pair<bool, Ogre::Real> hit = ray.intersects(Ogre::Plane(Ogre::Vector3::UNIT_Z, height));
    if (!hit.first)
        return false;
    point = ray.getPoint(hit.second);
    return true;
}

bool BDFrameListener::findWorldPositionFromMouse(const OIS::MouseEvent& arg, Ogre::Vector3& point, Ogre::Real height)
{
    // A mouse state without a size gives no viewport position.
    if (arg.state.width <= 0 || arg.state.height <= 0 || CEGUI::System::getSingletonPtr() == nullptr)
        return false;
    const CEGUI::Vector2f cursor
        = CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().getPosition();
    return findWorldPositionFromViewport(cursor.d_x / static_cast<float>(arg.state.width),
                                         cursor.d_y / static_cast<float>(arg.state.height), point, height);
}

bool BDFrameListener::findWorldPositionFromMouseOnBox(const OIS::MouseEvent& arg, Ogre::Vector3& point,
                                                      const DraggableTileContainer* container)
{
    Ogre::Camera* camera = getActiveCamera();
    if (camera == nullptr || container == nullptr || arg.state.width <= 0 || arg.state.height <= 0
        || CEGUI::System::getSingletonPtr() == nullptr)
        return false;
    const CEGUI::Vector2f cursor
        = CEGUI::System::getSingleton().getDefaultGUIContext().getMouseCursor().getPosition();
    const Ogre::Ray ray = camera->getCameraToViewportRay(cursor.d_x / static_cast<float>(arg.state.width),
                                                         cursor.d_y / static_cast<float>(arg.state.height));
    const std::pair<bool, Ogre::Real> hit = ray.intersects(container->computeBoundingBox());
    if (!hit.first)
        return false;
    point = ray.getPoint(hit.second);
    return true;
}

std::string BDFrameListener::formatElapsedTime(int32_t gameTimeMs)
{
    const int32_t hours = gameTimeMs / 3600000;
    const int32_t minutes = gameTimeMs / 60000 - hours * 60;
    const int32_t seconds = gameTimeMs / 1000 - (gameTimeMs / 60000) * 60;
    return std::to_string(hours) + ":" + std::to_string(minutes) + ":" + std::to_string(seconds);
}

std::string BDFrameListener::buildDebugText() const
{
    std::ostringstream text;
    if (mShowDebugInfo)
    {
        const Ogre::RenderTarget::FrameStats& stats = mRenderWindow->getStatistics();
        text << "last FPS: " << stats.lastFPS << "\naverage FPS: " << stats.avgFPS << "\nbest FPS: " << stats.bestFPS
             << "\nworse FPS: " << stats.worstFPS << "\ntriangleCount: " << stats.triangleCount
             << "\nBatches: " << stats.batchCount << "\nTurn number:  " << mGameMap->getTurnNumber();
    }
    return text.str();
}

void BDFrameListener::printDebugInfo()
{
    if (TextRenderer* textRenderer = TextRenderer::getSingletonPtr())
        textRenderer->setText(DebugTextBox, buildDebugText());
}

void BDFrameListener::updateGameClock(int32_t gameTimeMs)
{
    mGameTimeMinutes = gameTimeMs / 60000;
    mGameTimeSeconds = (gameTimeMs % 60000) / 1000;
    if (mGameTimeSeconds != mLastClockSecond)
        notify(ClockTick(mGameTimeMinutes, mGameTimeSeconds));
    mLastClockSecond = mGameTimeSeconds;
}

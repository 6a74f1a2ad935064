#include "render/BDFrameListener.h"

#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "modes/AbstractApplicationMode.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "render/CreatureOverlayStatus.h"
#include "render/DebugDrawer.h"
#include "render/MovableTextOverlay.h"
#include "render/Gui.h"
#include "render/GuiGuard.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "renderscene/RenderSceneMenu.h"
#include "sound/MusicPlayer.h"
#include "sound/SoundEffectsManager.h"
#include "utils/Event.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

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

#include <algorithm>
#include <chrono>
#include <sstream>

namespace
{
const char* const DebugTextBox = "DebugMessages";
//! The room the frame statistics take on the screen, in pixels.
const float DebugTextWidth = 200.0f;

//! Milliseconds per frame for reading the server's messages: the longest wait for the first
//! one, and the least time in all.
const int32_t NetworkBudgetMs = 5;
//! The network step takes no longer than the rest of the frame took (within the budget and
//! this bound): whatever the server sends, the window keeps half its frame rate, and the game's
//! own messages may take half the frame when they need it.
const int32_t NetworkStepMaxMs = 50;

//! Mode type of the game screen.
const ModeType GameModeType = ModeType::game;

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
    mModeManager = new ModeManager(mRenderWindow, mGui);
    mMainMenuScene = std::make_unique<RenderSceneMenu>();

    BD_LOG_INF("Creating frame listener...");

    if (mRenderManager != nullptr)
    {
        mCameraManager = std::make_unique<CameraManager>(mRenderManager->getSceneManager(), mGameMap, mRenderWindow);
        mRenderManager->createScene(mCameraManager->getViewport());
        // The scene set-up brings the editor's debug drawer; make one only if it did not.
        if (DebugDrawer::getSingletonPtr() == nullptr)
            mDebugDrawer = std::make_unique<DebugDrawer>(mRenderManager->getSceneManager(), 0.1f);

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
    mDebugDrawer.reset();
    if (mRenderManager != nullptr && mRenderManager->getSceneManager() != nullptr)
        mRenderManager->getSceneManager()->removeRenderQueueListener(this);
    delete mModeManager;
    mModeManager = nullptr;
    mCameraManager.reset();
    mMainMenuScene.reset();
    delete mGameMap;
    mGameMap = nullptr;
    mOverlayWasVisible.clear();
}

void BDFrameListener::notifyDisplaySize(Ogre::RenderWindow* renderWindow)
{
    // The frame statistics stand at the top right, inside a narrow window too.
    if (TextRenderer* textRenderer = TextRenderer::getSingletonPtr())
    {
        if (renderWindow != nullptr)
            textRenderer->moveText(DebugTextBox,
                std::min(840.0f, static_cast<float>(renderWindow->getWidth()) - DebugTextWidth), 30.0f);
    }
    CEGUI::System* system = CEGUI::System::getSingletonPtr();
    if (system == nullptr || renderWindow == nullptr)
        return;
    system->notifyDisplaySizeChanged(
        CEGUI::Sizef(static_cast<float>(renderWindow->getWidth()), static_cast<float>(renderWindow->getHeight())));
}

bool BDFrameListener::frameStarted(const Ogre::FrameEvent& evt)
{
    if (AbstractApplicationMode* mode = mModeManager->getCurrentMode())
        mode->onFrameStarted(evt);

    // The smoke picture is rendered by hand once a frame, with the creatures' status
    // overlays hidden so that it never shows them. (It exists once a level is loaded.)
    if (mRenderManager == nullptr || mRenderManager->getSmokeRenderTarget() == nullptr)
        return true;
    const std::vector<Creature*>& creatures = mGameMap->getCreatures();
    for (Creature* creature : creatures)
    {
        CreatureOverlayStatus* overlay = creature->getOverlayStatus();
        mOverlayWasVisible.push_back(overlay != nullptr && overlay->getMovableTextOverlay().isVisible());
        if (overlay != nullptr)
            overlay->getMovableTextOverlay().setVisible(false);
    }
    mRenderManager->updateSmokeTexture();
    for (size_t i = 0; i < creatures.size() && i < mOverlayWasVisible.size(); ++i)
    {
        if (CreatureOverlayStatus* overlay = creatures[i]->getOverlayStatus())
            overlay->getMovableTextOverlay().setVisible(mOverlayWasVisible[i]);
    }
    mOverlayWasVisible.clear();
    return true;
}

bool BDFrameListener::frameRenderingQueued(const Ogre::FrameEvent& evt)
{
    // The keeper hand follows the GUI cursor; over a GUI window (as the screen tells) only the
    // GUI's pointer shows.
    CEGUI::System* gui = CEGUI::System::getSingletonPtr();
    if (mRenderManager != nullptr && gui != nullptr)
    {
        const CEGUI::Vector2f cursor = gui->getDefaultGUIContext().getMouseCursor().getDisplayIndependantPosition();
        mRenderManager->moveCursor(cursor.d_x, cursor.d_y);
        const AbstractApplicationMode* mode = mModeManager != nullptr ? mModeManager->getCurrentMode() : nullptr;
        if (mode != nullptr)
            mRenderManager->setHandOverGui(mode->isPointerOverGui());
    }

    if (mRenderWindow->isClosed())
        return false;

    mFrameRateCap.sleepUntilNextFrame();

    if (gui != nullptr)
    {
        GuiGuard::run("the GUI's time pulse", [&] {
            gui->injectTimePulse(evt.timeSinceLastFrame);
            gui->getDefaultGUIContext().injectTimePulse(evt.timeSinceLastFrame);
        });
    }

    mModeManager->update(evt);

    const int64_t turn = mGameMap->getTurnNumber();

    if (!mExitRequested)
    {
        if (mIsMainMenuSceneActive && mRenderManager != nullptr && mCameraManager != nullptr)
            mMainMenuScene->updateMenu(mCameraManager.get(), mRenderManager, evt.timeSinceLastFrame);
        if (MusicPlayer* music = MusicPlayer::getSingletonPtr())
            music->update(evt.timeSinceLastFrame);
        if (mRenderManager != nullptr)
            mRenderManager->updateHandAnimation(evt.timeSinceLastFrame);
        mGameMap->processDeletionQueue();
        mGameMap->updateAnimations(evt.timeSinceLastFrame);
    }

    if (mCameraManager != nullptr)
        mCameraManager->updateCameraFrameTime(evt.timeSinceLastFrame);

    if (SoundEffectsManager* sounds = SoundEffectsManager::getSingletonPtr())
    {
        if (mCameraManager != nullptr)
            sounds->setListenerPosition(mCameraManager->getActiveCameraNodePosition(),
                                        mCameraManager->getActiveCameraNodeOrientation());
    }

    BDClient* client = BDClient::getSingletonPtr();
    updateGameClock(client != nullptr ? client->getGameTimeMs() : 0);

    // A paused game stops the whole network step: nothing is read and nothing (no turn
    // acknowledgement either) is sent, so the server waits.
    if (turn != -1 && mGameMap->getGamePaused() && !mExitRequested)
        return true;

    if (!mExitRequested && mContinue)
    {
        printDebugInfo();
        mGameMap->processDeletionQueue();
        if (client != nullptr)
        {
            const std::chrono::steady_clock::time_point stepStart = std::chrono::steady_clock::now();
            const int64_t restOfFrameMs
                = std::chrono::duration_cast<std::chrono::milliseconds>(stepStart - mNetworkStepEnded).count();
            client->processClientSocketMessages(NetworkBudgetMs,
                static_cast<int32_t>(std::clamp<int64_t>(restOfFrameMs, NetworkBudgetMs, NetworkStepMaxMs)));
            client->sendClientNotifications();
            mNetworkStepEnded = std::chrono::steady_clock::now();
        }
        return mContinue;
    }

    exitApplication();
    mContinue = false;
    return false;
}

bool BDFrameListener::frameEnded(const Ogre::FrameEvent& evt)
{
    if (AbstractApplicationMode* mode = mModeManager->getCurrentMode())
        mode->onFrameEnded(evt);
    writeStateProbe();
    return true;
}

void BDFrameListener::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation, bool&)
{
    if (queueGroupId == HandQueueGroup && invocation.empty())
    {
        clearDepthBuffer();
        // The GUI goes into the game window only, once a frame. The scene's textures (the
        // smoke picture, the minimap) are drawn by the same scene manager, and a GUI drawn
        // during theirs would land on the window after its own pass: over the hand and the
        // text boxes drawn after it. A GUI fault is caught here, in the middle of the scene's
        // drawing, so that the frame still ends.
        const Ogre::Viewport* viewport = Ogre::Root::getSingleton().getRenderSystem()->_getViewport();
        CEGUI::System* system = CEGUI::System::getSingletonPtr();
        if (system != nullptr && viewport != nullptr && viewport->getTarget() == mRenderWindow)
            GuiGuard::run("the GUI's drawing", [system] { system->renderAllGUIContexts(); });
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

    if (BDClient* client = BDClient::getSingletonPtr())
        client->disconnect(keepsReplay());
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueExitNotification();

    mGameMap->clearAll();

    BD_LOG_INF("Remove listener registration");
    OgreBites::WindowEventUtilities::removeWindowEventListener(mRenderWindow, this);

    BD_LOG_INF("Frame listener uninitialization done.");
    mInitialized = false;
}

bool BDFrameListener::keepsReplay() const
{
    const AbstractApplicationMode* mode = mModeManager != nullptr ? mModeManager->getCurrentMode() : nullptr;
    return mode != nullptr && mode->keepsReplay();
}

void BDFrameListener::loadMainMenuScene(const std::string& sceneFile)
{
    BD_LOG_INF("Load main scene file: " + logText(sceneFile));
    mMainMenuScene->readSceneMenu(sceneFile);
}

void BDFrameListener::startMainMenuScene()
{
    if (mIsMainMenuSceneActive)
        return;
    mIsMainMenuSceneActive = true;
    // Without a renderer (headless tests) there is no scene to play.
    if (mRenderManager != nullptr && mCameraManager != nullptr)
        mMainMenuScene->resetMenu(mCameraManager.get(), mRenderManager);
}

void BDFrameListener::stopMainMenuScene()
{
    if (!mIsMainMenuSceneActive)
        return;
    mIsMainMenuSceneActive = false;
    if (mRenderManager != nullptr && mCameraManager != nullptr)
        mMainMenuScene->freeMenu(mCameraManager.get(), mRenderManager);
}

void BDFrameListener::initGameRenderer()
{
    if (mRenderManager != nullptr)
        mRenderManager->initRendererForNewGame(mGameMap);
}

void BDFrameListener::clearGameRenderer()
{
    if (mRenderManager != nullptr)
        mRenderManager->clearRendererForNewGame(mGameMap);
}

Ogre::Camera* BDFrameListener::getActiveCamera() const
{
    return mCameraManager != nullptr ? mCameraManager->getActiveCamera() : nullptr;
}

void BDFrameListener::cameraFlyTo(const Ogre::Vector3& destination)
{
    if (mCameraManager != nullptr)
        mCameraManager->flyTo(destination);
}

void BDFrameListener::moveCamera(CameraDirection direction, double amount)
{
    if (mCameraManager != nullptr)
        mCameraManager->move(direction, amount);
}

void BDFrameListener::resetCamera(const Ogre::Vector3& position)
{
    if (mCameraManager != nullptr)
        mCameraManager->resetCamera(position);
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

Ogre::Real BDFrameListener::tileSurfaceHeight(const Tile& tile)
{
    // The wall blocks of the tile set are one unit tall; floors, rooms and creatures stand at 0.
    return tile.isFullTile() ? 1.0f : 0.0f;
}

bool BDFrameListener::findMapSurfaceFromMouse(const OIS::MouseEvent& arg, Ogre::Vector3& point)
{
    // Seen from above, the ray reaches the height of the wall tops first: a wall block there
    // is what the pointer is on; otherwise the ray goes on down to the floor.
    Ogre::Vector3 top;
    if (findWorldPositionFromMouse(arg, top, 1.0f) && mGameMap != nullptr)
    {
        const Tile* tile = mGameMap->getTile(Helper::roundFloat(top.x), Helper::roundFloat(top.y));
        if (tile != nullptr && tileSurfaceHeight(*tile) > 0.0f)
        {
            point = top;
            return true;
        }
    }
    return findWorldPositionFromMouse(arg, point, 0.0f);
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
    if (mModeManager->getCurrentModeType() == GameModeType && mGameMap->getTurnNumber() == -1)
        text << "Waiting for players...\n";

    if (mShowDebugInfo)
    {
        const Ogre::RenderTarget::FrameStats& stats = mRenderWindow->getStatistics();
        text << "last FPS: " << stats.lastFPS << "\naverage FPS: " << stats.avgFPS << "\nbest FPS: " << stats.bestFPS
             << "\nworse FPS: " << stats.worstFPS << "\ntriangleCount: " << stats.triangleCount
             << "\nBatches: " << stats.batchCount << "\nTurn number:  " << mGameMap->getTurnNumber();
        const InputManager& input = mModeManager->getInputManager();
        text << "\nCursor:  " << input.mXPos << ", " << input.mYPos;
        BDClient* client = BDClient::getSingletonPtr();
        if (client != nullptr && client->isConnected())
            text << "\nElapsed time:  " << formatElapsedTime(client->getGameTimeMs());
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

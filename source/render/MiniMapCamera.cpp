/*
 * Renders the scene from above the main camera into a texture that the GUI window shows, and turns
 * clicks on that window into world positions. The constructor sets up the texture, the camera on
 * its node, the culler and the viewport. When a refresh is due, update() places the camera,
 * computes its intersection points, culls and renders, in that order. The rounded position stored
 * by placeCamera() is also the origin for clicks.
 */
#include "render/MiniMapCamera.h"

#include "camera/CameraManager.h"
#include "camera/CullingManager.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <CEGUI/CEGUI.h>

#include <OgreCamera.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreRenderTexture.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cmath>

namespace
{
const float FieldOfViewY = static_cast<float>(M_PI) / 2.0f;
//! Half the side of the ground square the camera sees, in tiles.
const float HalfView = 15.0f;
}

// Half the view over the tangent of half the angle: 15 / tan(45 degrees) = 15, so the camera hangs
// 15 above the ground to see 15 tiles to either side.
const float MiniMapCamera::MINIMAP_CAMERA_HEIGHT = HalfView / std::tan(FieldOfViewY / 2.0f);
const std::string MiniMapCamera::CAMERA_NAME = "miniMapCam";
const std::string MiniMapCamera::CAMERA_NODE_NAME = "minimapCameraNode";

// The window must exist and already have its final place and size: its rectangle is read once
// here, and clicks are measured against it.
MiniMapCamera::MiniMapCamera(CEGUI::Window* miniMapWindow, GameMap* gameMap, CameraManager* cameraManager) :
    mMiniMapWindow(miniMapWindow),
    mGameMap(gameMap),
    mCameraManager(cameraManager),
    mCornerTiles(4, Ogre::Vector3::ZERO)
{
    mTexture = Ogre::TextureManager::getSingleton().createManual(OGRE_TEXTURE_NAME, Ogre::RGN_DEFAULT,
        Ogre::TEX_TYPE_2D, TEXTURE_SIZE, TEXTURE_SIZE, 0, Ogre::PF_A8R8G8B8, Ogre::TU_RENDERTARGET);

    Ogre::SceneManager* scene = RenderManager::getSingleton().getSceneManager();
    mMiniMapCamera = scene->createCamera(CAMERA_NAME);
    // The destructor destroys the camera but leaves this node in the scene, so a later minimap
    // takes it over instead of creating the same name twice.
    mMiniMapCameraNode = scene->hasSceneNode(CAMERA_NODE_NAME) ? scene->getSceneNode(CAMERA_NODE_NAME)
                                                                : scene->createSceneNode(CAMERA_NODE_NAME);
    mMiniMapCameraNode->attachObject(mMiniMapCamera);
    mMiniMapCamera->setNearClipDistance(0.02f);
    mMiniMapCamera->setFarClipDistance(300.0f);
    mMiniMapCamera->setFOVy(Ogre::Radian(FieldOfViewY));
    mMiniMapCamera->setAspectRatio(1.0f);
    mMiniMapCamera->setProjectionType(Ogre::PT_PERSPECTIVE);

    mCullingManager = std::make_unique<CullingManager>(mGameMap, CullingManager::MINIMAP_CULLING_MASK);

    Ogre::RenderTarget* target = mTexture->getBuffer()->getRenderTarget();
    target->addListener(this);
    // Keeps Ogre from rendering this target along with the others each frame; update() renders it
    // by hand.
    target->setAutoUpdated(false);
    Ogre::Viewport* viewport = target->addViewport(mMiniMapCamera, 0);
    viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
    viewport->setBackgroundColour(Ogre::ColourValue::Black);
    viewport->setOverlaysEnabled(false);

    attachTextureToWindow(miniMapWindow, *mTexture, static_cast<float>(TEXTURE_SIZE),
                          static_cast<float>(TEXTURE_SIZE));
    const CEGUI::Rectf area = miniMapWindow->getUnclippedOuterRect().get();
    mWindowLeft = static_cast<int32_t>(area.left());
    mWindowTop = static_cast<int32_t>(area.top());
    mWindowWidth = area.getWidth();
    mWindowHeight = area.getHeight();

    // The intersection points depend on where the camera stands and the culler starts from them,
    // so the camera is placed first.
    placeCamera();
    CullingManager::computeIntersectionPoints(mMiniMapCamera, mCornerTiles);
    mCullingManager->startTileCulling(mMiniMapCamera, mCornerTiles);
}

MiniMapCamera::~MiniMapCamera()
{
    // The culler goes without a stop: its bit stays on the tiles as last set.
    mCullingManager.reset();
    if (mMiniMapWindow != nullptr)
        mMiniMapWindow->setProperty("Image", "");
    // The render target belongs to the texture, so it is cleaned up while mTexture still holds it.
    Ogre::RenderTarget* target = mTexture->getBuffer()->getRenderTarget();
    target->removeListener(this);
    // The viewport refers to the camera: it goes first.
    target->removeAllViewports();
    RenderManager::getSingleton().getSceneManager()->destroyCamera(mMiniMapCamera);
    mMiniMapCamera = nullptr;
    detachTextureFromWindow(mMiniMapWindow);
    mTexture.reset();
}

float MiniMapCamera::mainCameraHeadingRadians() const
{
    return mCameraManager != nullptr ? mCameraManager->getHeadingDegrees() * static_cast<float>(M_PI) / 180.0f : 0.0f;
}

// Without a main camera to follow, the last position stays; until one is found, mCameraX and
// mCameraY remain -1. An Ogre camera looks along its negative z axis, so a turn about z alone
// keeps it facing straight down.
void MiniMapCamera::placeCamera()
{
    if (mCameraManager == nullptr || mCameraManager->getActiveCameraNode() == nullptr)
        return;
    const Ogre::Vector3 position = mCameraManager->getActiveCameraNodePosition();
    mCameraX = Helper::roundFloat(position.x);
    mCameraY = Helper::roundFloat(position.y);
    mMiniMapCameraNode->setPosition(static_cast<float>(mCameraX), static_cast<float>(mCameraY),
                                    MINIMAP_CAMERA_HEIGHT);
    mMiniMapCameraNode->setOrientation(
        Ogre::Quaternion(Ogre::Radian(mainCameraHeadingRadians()), Ogre::Vector3::UNIT_Z));
}

void MiniMapCamera::update(float timeSinceLastFrame, const std::vector<Ogre::Vector3>&)
{
    // mElapsed starts at a full period, so the first call renders at once. Time beyond the period
    // is dropped: 0.4 s plus 0.2 s renders and counts again from 0.
    mElapsed += timeSinceLastFrame;
    if (mElapsed < REFRESH_PERIOD)
        return;
    mElapsed = 0.0f;
    placeCamera();
    CullingManager::computeIntersectionPoints(mMiniMapCamera, mCornerTiles);
    mCullingManager->update(mMiniMapCamera, mCornerTiles);
    mTexture->getBuffer()->getRenderTarget()->update(true);
    ++mRenderCount;
}

// Ogre calls this and the next method around the target's update, so the map lights are hidden for
// the minimap's rendering only.
void MiniMapCamera::preRenderTargetUpdate(const Ogre::RenderTargetEvent&)
{
    RenderManager::getSingleton().setMapLightsVisible(false);
}

void MiniMapCamera::postRenderTargetUpdate(const Ogre::RenderTargetEvent&)
{
    RenderManager::getSingleton().setMapLightsVisible(true);
}

Ogre::Vector2 MiniMapCamera::getWorldPositionFromClick(int32_t mouseX, int32_t mouseY)
{
    if (mCameraX == -1 || mCameraY == -1 || mWindowWidth <= 0.0f || mWindowHeight <= 0.0f)
        return Ogre::Vector2::ZERO;
    const float heading = mainCameraHeadingRadians();
    // Tiles to the right of the centre, from -15 to 15. In a window 200 wide that starts at 100, a
    // click at 250 gives (0.75 - 0.5) * 30 = 7.5.
    const float e = (static_cast<float>(mouseX - mWindowLeft) / mWindowWidth - 0.5f) * 2.0f * HalfView;
    // Tiles above the centre. Screen y grows downwards, so the top edge gives 15 and the bottom
    // edge -30 + 15 = -15.
    const float d = static_cast<float>(mWindowTop - mouseY) / mWindowHeight * 2.0f * HalfView + HalfView;
    // Turns the offset by the heading, as the camera is turned. At 90 degrees a click at the
    // middle of the top edge (e = 0, d = 15) lands 15 tiles towards negative x.
    const float x = e * std::cos(heading) - d * std::sin(heading) + static_cast<float>(mCameraX);
    const float y = d * std::cos(heading) + e * std::sin(heading) + static_cast<float>(mCameraY);
    BD_LOG_INF("Clicked minimap pos=" + Helper::toStringWithPrecision(x, 6) + ", "
               + Helper::toStringWithPrecision(y, 6));
    return Ogre::Vector2(x, y);
}

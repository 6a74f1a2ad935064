/*
 * Drives the view of the game world: a camera on a two-node rig, its viewport, a background
 * rectangle and the splines for path flights. Requests such as move, flyTo or startPathFlight
 * store speeds, targets and flags; updateCameraFrameTime, run once per frame, turns them into
 * motion. It works on a local copy of the rig position, lets each kind of motion change it in a
 * fixed order and writes it back at the end, while rotations go straight to the nodes. A viewport,
 * a camera and its nodes must exist before the camera can be made active.
 */
#include "camera/CameraManager.h"

#include "gamemap/GameMap.h"
#include "utils/LogManager.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreRectangle2D.h>
#include <OgreRenderQueue.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <algorithm>
#include <cmath>

namespace
{
const float DegToRad = 0.017453292f;
const std::string BACKGROUND_RECT_NAME = "BackgroundRect";
const std::string BACKGROUND_NODE_NAME = "Background";
const std::string BACKGROUND_MATERIAL = "Background";
}

HermiteSpline::HermiteSpline(int32_t capacity)
{
    resetNodes(capacity);
}

// Empties the curve and fixes how many points it takes. A negative capacity becomes 0, since the
// cast to size_t would otherwise ask for a huge array.
void HermiteSpline::resetNodes(int32_t capacity)
{
    mCapacity = std::max<int32_t>(capacity, 0);
    mSlopes.assign(static_cast<size_t>(mCapacity), 0.0);
    mTimes.assign(static_cast<size_t>(mCapacity), 0.0);
    mValues.assign(static_cast<size_t>(mCapacity), 0.0);
    mCount = 0;
}

// Nodes lie 0.5 apart, so three points get the times 0, 0.5 and 1. Slopes are worked out when the
// last slot is filled; after that further points are refused until resetNodes.
bool HermiteSpline::addPoint(double value)
{
    if (mCount >= mCapacity)
        return false;
    mValues[static_cast<size_t>(mCount)] = value;
    mTimes[static_cast<size_t>(mCount)] = mCount * 0.5;
    ++mCount;
    if (mCount == mCapacity)
        computeSlopes();
    return true;
}

// An inner slope is the rise between both neighbours over their time gap: values 10, 20, 40 at
// times 0, 0.5, 1 give (40 - 10) / 1 = 30 in the middle. The end nodes lack a neighbour and get a
// fixed 0.5.
void HermiteSpline::computeSlopes()
{
    if (mCapacity == 0)
        return;
    mSlopes[0] = 0.5;
    for (int32_t i = 1; i <= mCapacity - 2; ++i)
        mSlopes[i] = (mValues[i + 1] - mValues[i - 1]) / (mTimes[i + 1] - mTimes[i - 1]);
    mSlopes[mCapacity - 1] = 0.5;
}

double HermiteSpline::evaluate(double u) const
{
    // A curve needs two nodes; with fewer there is no segment to follow.
    if (mCapacity < 2)
        return mCapacity == 1 ? mValues[0] : 0.0;
    // Finds the segment holding u, stopping at the last one so that i + 1 stays a valid index.
    // With times 0, 0.5, 1 and u = 0.6, i becomes 1 and s is (0.6 - 0.5) / 0.5 = 0.2.
    int32_t i = 0;
    while (i < mCapacity - 2 && u >= mTimes[i + 1])
        ++i;
    double h = mTimes[i + 1] - mTimes[i];
    double s = (u - mTimes[i]) / h;
    double s2 = s * s;
    double s3 = s2 * s;
    // Cubic Hermite basis: the curve meets both end values, and the slopes are scaled by h because
    // s runs from 0 to 1 while they are per unit of u.
    return (2 * s3 - 3 * s2 + 1) * mValues[i] + (s3 - 2 * s2 + s) * h * mSlopes[i]
        + (-2 * s3 + 3 * s2) * mValues[i + 1] + (s3 - s2) * h * mSlopes[i + 1];
}

// The order matters: setActiveCamera needs the viewport, and createCameraNode attaches a camera
// that must already be registered under the same name.
CameraManager::CameraManager(Ogre::SceneManager* sceneManager, GameMap* gameMap, Ogre::RenderTarget* renderTarget) :
    mGameMap(gameMap),
    mSceneManager(sceneManager)
{
    createViewport(renderTarget);
    createCamera("RTS", 0.02, 300.0);
    createCameraNode("RTS");
    setActiveCamera("RTS");
    setActiveCameraNode("RTS");
    createBackground();
    BD_LOG_INF("Created camera manager");
}

// The rectangle was made with new rather than by the scene manager, so it is deleted here. The
// early returns cover a scene whose background node is already gone or empty. The scene manager
// must still be alive at this point.
CameraManager::~CameraManager()
{
    if (!mSceneManager->hasSceneNode(BACKGROUND_NODE_NAME))
        return;
    Ogre::SceneNode* node = mSceneManager->getSceneNode(BACKGROUND_NODE_NAME);
    if (node->numAttachedObjects() == 0)
        return;
    Ogre::MovableObject* rect = node->detachObject(static_cast<unsigned short>(0));
    BD_ASSERT(rect->getName() == BACKGROUND_RECT_NAME);
    delete rect;
}

void CameraManager::createBackground()
{
    // A full-screen rectangle drawn before the world (the early sky queue), never culled.
    auto* rect = new Ogre::Rectangle2D(BACKGROUND_RECT_NAME, true);
    rect->setCorners(-1.0f, 1.0f, 1.0f, -1.0f);
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(BACKGROUND_MATERIAL,
                                                                                 Ogre::RGN_AUTODETECT);
    if (material)
        rect->setMaterial(material);
    else
    {
        // Without its material the rectangle would paint the screen white.
        BD_LOG_WRN("No material " + BACKGROUND_MATERIAL + ": the view has no background");
        rect->setVisible(false);
    }
    rect->setRenderQueueGroup(Ogre::RENDER_QUEUE_SKIES_EARLY);
    rect->setBoundingBox(Ogre::AxisAlignedBox(-100000.0f * Ogre::Vector3::UNIT_SCALE,
                                              100000.0f * Ogre::Vector3::UNIT_SCALE));
    Ogre::SceneNode* node = mSceneManager->getRootSceneNode()->createChildSceneNode(BACKGROUND_NODE_NAME);
    node->attachObject(rect);
}

void CameraManager::createViewport(Ogre::RenderTarget* renderTarget)
{
    BD_LOG_INF("Creating viewport...");
    // A target may already carry a viewport at z-order 0 (a second one would be refused):
    // take that one over.
    for (unsigned short i = 0; i < renderTarget->getNumViewports(); ++i)
    {
        Ogre::Viewport* viewport = renderTarget->getViewport(i);
        if (viewport->getZOrder() == 0)
        {
            mViewport = viewport;
            return;
        }
    }
    // Created without a camera, which setActiveCamera supplies later. The sizes are fractions of
    // the target, so the viewport covers all of it.
    mViewport = renderTarget->addViewport(nullptr, 0, 0.0f, 0.0f, 1.0f, 1.0f);
    mViewport->setBackgroundColour(Ogre::ColourValue(0, 0, 0, 1));
}

void CameraManager::createCamera(const std::string& name, double nearClip, double farClip)
{
    Ogre::Camera* camera = mSceneManager->createCamera(name);
    camera->setNearClipDistance(static_cast<float>(nearClip));
    camera->setFarClipDistance(static_cast<float>(farClip));
    mCameraNames.insert(name);
    BD_LOG_INF("Creating " + name + " camera...");
}

// Builds the rig: the outer node carries position and heading, the inner one tilt, and the camera
// hangs on the inner node. Keeping the two rotations apart lets the heading turn about the world's
// vertical whatever the tilt. Other methods reach the inner node as child 0, so it must stay the
// outer node's first child.
void CameraManager::createCameraNode(const std::string& name)
{
    Ogre::SceneNode* root = mSceneManager->getRootSceneNode();
    Ogre::SceneNode* node = root->createChildSceneNode(name + "_node");
    BD_ASSERT(node != nullptr);
    Ogre::SceneNode* node2 = node->createChildSceneNode(name + "_node2");
    BD_ASSERT(node2 != nullptr);
    node2->attachObject(mSceneManager->getCamera(name));
    Ogre::SceneNode* cameraTargetNode = root->createChildSceneNode("CameraTarget_" + name);
    BD_ASSERT(cameraTargetNode != nullptr);
    mCameraNodeNames.insert(name);
    BD_LOG_INF("Creating " + name + "_node camera node...");
}

void CameraManager::destroyCamera(const std::string& name)
{
    mCameraNames.erase(name);
    mSceneManager->destroyCamera(name);
    BD_LOG_INF("Destroying " + name + "camera ...");
}

// Clears the active pointer if it refers to this rig, which makes updateCameraFrameTime return at
// once until another node is made active. The inner node is destroyed before its parent.
void CameraManager::destroyCameraNode(const std::string& name)
{
    mCameraNodeNames.erase(name);
    Ogre::Node* node = mSceneManager->getRootSceneNode()->getChild(name + "_node");
    if (node == mActiveCameraNode)
        mActiveCameraNode = nullptr;
    mSceneManager->destroySceneNode(name + "_node2");
    mSceneManager->destroySceneNode(static_cast<Ogre::SceneNode*>(node));
    mSceneManager->destroySceneNode("CameraTarget_" + name);
    BD_LOG_INF("Destroying " + name + "_node camera node...");
}

void CameraManager::setActiveCamera(const std::string& name)
{
    mActiveCamera = mSceneManager->getCamera(name);
    mViewport->setCamera(mActiveCamera);
    // The casts keep this from being an integer division, which would turn 1920 / 1080 into 1. The
    // ratio is taken from the viewport's size at the time of the call.
    mActiveCamera->setAspectRatio(static_cast<float>(mViewport->getActualWidth())
        / static_cast<float>(mViewport->getActualHeight()));
    BD_LOG_INF("Setting Active Camera to " + name + " ...");
}

Ogre::SceneNode* CameraManager::setActiveCameraNode(const std::string& name)
{
    BD_LOG_INF("Setting active camera node to " + name + "_node ...");
    mActiveCameraNode = mSceneManager->getSceneNode(name + "_node");
    return mActiveCameraNode;
}

Ogre::Camera* CameraManager::getCamera(const std::string& name)
{
    return mSceneManager->getCamera(name);
}

Ogre::Vector3 CameraManager::getActiveCameraNodePosition() const
{
    return mActiveCameraNode->getPosition();
}

Ogre::Quaternion CameraManager::getActiveCameraNodeOrientation() const
{
    return mActiveCameraNode->getOrientation();
}

// Follows the line of sight down to the ground plane z = 0. From height 10 with direction (0, 0.6,
// -0.8) the factor is 12.5, so the target lies 7.5 further along y. The camera must look
// downwards, as direction.z is the divisor.
Ogre::Vector3 CameraManager::getCameraViewTarget() const
{
    // The rig may have moved since the scene graph was last updated.
    mActiveCameraNode->_update(true, false);
    Ogre::Vector3 position = mActiveCamera->getRealPosition();
    Ogre::Vector3 direction = mActiveCamera->getRealDirection();
    direction.normalise();
    float factor = position.z / std::fabs(direction.z);
    return Ogre::Vector3(position.x + direction.x * factor, position.y + direction.y * factor, 0.0f);
}

void CameraManager::move(CameraDirection direction, double amount)
{
    // The pan step follows the height; take it now, or a pan from rest would add nothing
    // (the per-frame update skips its work while the camera is still).
    if (direction <= CameraDirection::panBackward && mActiveCameraNode != nullptr)
        mAccelerationStep = 2.0f * mActiveCameraNode->getPosition().z * 0.0625f;
    // Starting cases add up, so opposite commands cancel out. A pan stop clears the acceleration
    // only when it does not point the other way: stopPanLeft leaves a push to the right alone.
    switch (direction)
    {
    case CameraDirection::panLeft: mAcceleration.x -= mAccelerationStep; break;
    case CameraDirection::panRight: mAcceleration.x += mAccelerationStep; break;
    case CameraDirection::panForward: mAcceleration.y += mAccelerationStep; break;
    case CameraDirection::panBackward: mAcceleration.y -= mAccelerationStep; break;
    // The update uses up one zoom step per frame. From rest, one call gives two frames, rising 2 *
    // 4 * dt and then 1 * 4 * dt, which is why stopRaise and stopLower have nothing to do.
    case CameraDirection::raiseCamera: mZoomSteps += 2; break;
    case CameraDirection::lowerCamera: mZoomSteps -= 2; break;
    case CameraDirection::turnLeft: mTurnSpeed += TURN_SPEED * 1.3f; break;
    case CameraDirection::turnRight: mTurnSpeed -= TURN_SPEED * 1.3f; break;
    case CameraDirection::tiltUp: mPitchSpeed += TURN_SPEED; break;
    case CameraDirection::tiltDown: mPitchSpeed -= TURN_SPEED; break;
    case CameraDirection::stopPanLeft: if (mAcceleration.x <= 0) mAcceleration.x = 0; break;
    case CameraDirection::stopPanRight: if (mAcceleration.x >= 0) mAcceleration.x = 0; break;
    case CameraDirection::stopPanForward: if (mAcceleration.y >= 0) mAcceleration.y = 0; break;
    case CameraDirection::stopPanBackward: if (mAcceleration.y <= 0) mAcceleration.y = 0; break;
    case CameraDirection::stopRaise:
    case CameraDirection::stopLower: break;
    case CameraDirection::stopTurnLeft:
    case CameraDirection::stopTurnRight: mTurnSpeed = 0; break;
    case CameraDirection::stopTiltUp:
    case CameraDirection::stopTiltDown: mPitchSpeed = 0; break;
    // Replaces the speed instead of adding to it; an amount of 1.5 gives 12 degrees per unit of
    // dt.
    case CameraDirection::setRollSpeed: mRollSpeed = static_cast<float>(amount * 8); break;
    case CameraDirection::stopRoll: mRollSpeed = 0; break;
    case CameraDirection::setPitchSpeed: mPitchSpeed = static_cast<float>(amount * 8); break;
    case CameraDirection::stopPitch: mPitchSpeed = 0; break;
    }
}

// The destination is the ground point to look at, not the place of the camera. With z = 0, as
// flyToPosition passes, the flight leaves the height unchanged.
void CameraManager::flyTo(const Ogre::Vector3& destination)
{
    mFlyingToTarget = true;
    mFlyTarget = destination;
}

void CameraManager::flyToPosition(const Ogre::Vector2& position)
{
    flyTo(Ogre::Vector3(position.x, position.y, 0.0f));
}

void CameraManager::resetCamera(const Ogre::Vector3& position)
{
    setCameraPositionAndRotation(position, Ogre::Vector3(25.0f, 0.0f, 0.0f));
}

// Rotation is in degrees and goes entirely to the inner node, while the outer node's heading is
// reset.
void CameraManager::setCameraPositionAndRotation(const Ogre::Vector3& position, const Ogre::Vector3& rotation)
{
    Ogre::SceneNode* inner = static_cast<Ogre::SceneNode*>(mActiveCameraNode->getChild(0));
    mActiveCameraNode->resetOrientation();
    inner->resetOrientation();
    mActiveCameraNode->setPosition(position);
    inner->pitch(Ogre::Radian(rotation.x * DegToRad));
    inner->yaw(Ogre::Radian(rotation.y * DegToRad));
    inner->roll(Ogre::Radian(rotation.z * DegToRad));
}

void CameraManager::rotateToDefaultView()
{
    mRotatingToView = true;
    mViewPresetIndex = 0;
    mTargetPitch = 25.0f;
    mTargetRoll = 0.0f;
}

// Steps through tilt and heading pairs: from 25/0 to 40/45, then 0/0, then back to 25/0. Only
// targets are set here; the frame update does the turning.
void CameraManager::rotateToNextView()
{
    mRotatingToView = true;
    switch (mViewPresetIndex)
    {
    case 0: mTargetPitch = 40.0f; mTargetRoll = 45.0f; mViewPresetIndex = 1; break;
    case 1: mTargetPitch = 0.0f; mTargetRoll = 0.0f; mViewPresetIndex = 2; break;
    default: mTargetPitch = 25.0f; mTargetRoll = 0.0f; mViewPresetIndex = 0; break;
    }
}

// Shares mFlightParameter with path flights, and the update prefers the circle when both are
// active. The angle starts at 0, so a centre x of 50 and radius 10 begin near x = 60.
void CameraManager::startCircleFlight(int32_t centreX, int32_t centreY, double radius)
{
    mCircleCentreX = centreX;
    mCircleCentreY = centreY;
    mCircleRadius = radius;
    mCircling = true;
    mFlightParameter = 0.0;
}

// The capacity equals the number of points, so the last addPoint triggers the slopes. An empty
// list evaluates to 0, which the update's range check rejects, and the camera stays put.
void CameraManager::startPathFlight(const std::vector<Ogre::Vector2>& points)
{
    const int32_t count = static_cast<int32_t>(points.size());
    mFlightPathX.resetNodes(count);
    mFlightPathY.resetNodes(count);
    for (const Ogre::Vector2& point : points)
    {
        mFlightPathX.addPoint(point.x);
        mFlightPathY.addPoint(point.y);
    }
    mFollowingPath = true;
    mFlightParameter = 0.0;
}

float CameraManager::getTiltDegrees() const
{
    const Ogre::Node* inner = mActiveCameraNode->getChild(0);
    return inner->getOrientation().getPitch().valueDegrees();
}

// Heading is a turn around the z axis, which Ogre calls roll.
float CameraManager::getHeadingDegrees() const
{
    return mActiveCameraNode->getOrientation().getRoll().valueDegrees();
}

void CameraManager::updateCameraFrameTime(float dt)
{
    if (mActiveCameraNode == nullptr)
        return;
    // At rest the frame costs nothing. A new kind of motion must be added to this test, or it
    // would be ignored while the camera is still.
    if (mVelocity == Ogre::Vector3::ZERO && mAcceleration == Ogre::Vector3::ZERO && mZoomSteps == 0
        && mTurnSpeed == 0 && mPitchSpeed == 0 && mRollSpeed == 0 && !mFlyingToTarget && !mRotatingToView
        && !mCircling && !mFollowingPath)
        return;

    Ogre::Vector3 p = mActiveCameraNode->getPosition();
    // Pan speed grows with height: the limit is 1 at z = 16 and 0.1875 at z = 3.
    mMaxSpeed = p.z * 0.0625f;
    mAccelerationStep = 2.0f * mMaxSpeed;

    // Damping, then the commanded acceleration, under the speed limit.
    float speed = mVelocity.length();
    if (speed > 0.0f)
    {
        // With limit 1, step 2, speed 1 and dt 0.1 this leaves 1 - 1.75 * 2 * 0.1 = 0.65. The
        // constant 0.75 brings slow motion to a full stop, and the max keeps damping from
        // reversing it.
        float reduced = mMaxSpeed > 0.0f
            ? std::max(0.0f, speed - (speed / mMaxSpeed + 0.75f) * mAccelerationStep * dt)
            : 0.0f;
        mVelocity *= reduced / speed;
    }
    mVelocity += mAcceleration * 2.0f * dt;
    if (mVelocity.squaredLength() > mMaxSpeed * mMaxSpeed)
    {
        mVelocity.normalise();
        mVelocity *= mMaxSpeed;
    }

    const Ogre::Vector3 target = getCameraViewTarget();
    // Velocity is kept relative to the view, with y as forward; this rotation maps it onto the
    // ground direction the camera faces.
    const Ogre::Quaternion viewFrame =
        Ogre::Vector3::UNIT_Y.getRotationTo(Ogre::Vector3(target.x - p.x, target.y - p.y, 0.0f));

    // The steps must stay whole numbers: counting by one then lands exactly on 0, which the rest
    // test above relies on.
    if (mZoomSteps != 0)
    {
        p.z += mZoomSteps * dt * 4.0f;
        mZoomSteps += mZoomSteps > 0 ? -1.0f : 1.0f;
    }

    p += viewFrame * mVelocity;

    const float sizeX = mGameMap != nullptr ? static_cast<float>(mGameMap->getMapSizeX()) : 0.0f;
    const float sizeY = mGameMap != nullptr ? static_cast<float>(mGameMap->getMapSizeY()) : 0.0f;
    // The negated comparisons also catch NaN, which fails p.z > 3 and so becomes 3.
    if (!(p.z > 3.0f))
        p.z = 3.0f;
    else if (p.z >= 16.0f)
        p.z = 16.0f;
    if (!(p.x > 0.0f))
        p.x = 0.0f;
    else if (p.x >= sizeX)
        p.x = sizeX;
    if (!(p.y > 0.0f))
        p.y = 0.0f;
    else if (p.y >= sizeY)
        p.y = sizeY;

    Ogre::Node* inner = mActiveCameraNode->getChild(0);
    if (mPitchSpeed != 0)
    {
        float tilt = inner->getOrientation().getPitch().valueDegrees();
        // The limit is checked per direction, so a tilt slightly past 50 can still be brought
        // back.
        if ((mPitchSpeed > 0 && tilt <= 50.0f) || (mPitchSpeed < 0 && tilt >= 0.0f))
            inner->pitch(Ogre::Degree(mPitchSpeed * dt));
    }

    if (mRollSpeed != 0)
        mActiveCameraNode->roll(Ogre::Degree(mRollSpeed * dt));

    // Turn around the view target: the camera keeps looking at it.
    {
        // From 5 units south of the target, a turn of 90 degrees moves the rig 5 units east of it;
        // the equal rotation of the node then makes it face west, towards the target again.
        float dx = p.x - target.x;
        float dy = p.y - target.y;
        float r = std::sqrt(dx * dx + dy * dy);
        float a = std::atan2(dy, dx) + mTurnSpeed * dt * DegToRad;
        p.x = target.x + r * std::cos(a);
        p.y = target.y + r * std::sin(a);
        mActiveCameraNode->rotate(Ogre::Vector3::UNIT_Z, Ogre::Degree(mTurnSpeed * dt), Ogre::Node::TS_WORLD);
    }

    if (mFlyingToTarget)
    {
        // A frame covers at most 70 * dt, 1.4 units at dt 0.02, and never more than the remaining
        // distance.
        Ogre::Vector3 d = mFlyTarget - Ogre::Vector3(target.x, target.y, 0.0f);
        float distance = d.length();
        if (distance > 0.25f)
            p += d / distance * std::min(70.0f * dt, distance);
        else
            mFlyingToTarget = false;
    }

    if (mRotatingToView && dt > 0)
    {
        float tilt = inner->getOrientation().getPitch().valueDegrees();
        float e = std::fabs(tilt - mTargetPitch);
        // Slows the last step to land on the target: 2 degrees left at dt 0.1 gives a speed of 20
        // if TURN_SPEED is higher. The speeds set here take effect in the next frame, through the
        // tilt and turn code above.
        float v = TURN_SPEED * dt > e ? e / dt : TURN_SPEED;
        bool tiltDone = e < 0.5f;
        if (tiltDone)
            mPitchSpeed = 0;
        else
            mPitchSpeed = tilt > mTargetPitch ? -v : v;

        float heading = mActiveCameraNode->getOrientation().getRoll().valueDegrees();
        e = std::fabs(heading - mTargetRoll);
        const float turn = TURN_SPEED * 1.3f;
        v = turn * dt > e ? e / dt : turn;
        bool headingDone = e < 0.5f;
        if (headingDone)
            mTurnSpeed = 0;
        else
            mTurnSpeed = heading < mTargetRoll ? v : -v;

        if (tiltDone && headingDone)
            mRotatingToView = false;
    }

    if (mCircling)
    {
        // The flight overrides x and y from panning, turning and flying, but keeps the height. It
        // ends just past 2 pi, after one round.
        mFlightParameter += dt * 0.1;
        p.x = static_cast<float>(mCircleCentreX + mCircleRadius * std::cos(mFlightParameter));
        p.y = static_cast<float>(mCircleCentreY + mCircleRadius * std::sin(mFlightParameter));
        if (mFlightParameter > 6.29)
            mCircling = false;
    }
    else if (mFollowingPath)
    {
        mFlightParameter += dt * 0.1;
        double x = mFlightPathX.evaluate(mFlightParameter);
        double y = mFlightPathY.evaluate(mFlightParameter);
        // Points near or beyond the map's edge are skipped: the camera holds its place while the
        // parameter runs on.
        if (x > 10 && x < 0.9 * sizeX && y > 10 && y < 0.9 * sizeY)
        {
            p.x = static_cast<float>(x);
            p.y = static_cast<float>(y);
        }
        if (mFlightPathX.getCapacity() < mFlightParameter)
            mFollowingPath = false;
    }

    mActiveCameraNode->setPosition(p);
}

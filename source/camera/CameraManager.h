/*
 * Declares the client's camera control and the small spline class that its path flights use.
 * CameraManager tracks cameras and nodes by name, points at one active camera and one active node,
 * and keeps one set of motion state: velocity, a fly target, target angles and a flight parameter.
 * The time step comes in through updateCameraFrameTime, while the two frame hooks do nothing but
 * return true. The active pointers and the viewport start as null, and their getters hand them out
 * unchecked, so a caller must expect null until they are set.
 */
#ifndef BD_CAMERAMANAGER_H
#define BD_CAMERAMANAGER_H

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Forward declarations are enough for classes used here only through pointers; a source file that
// dereferences one must include its full definition.
class GameMap;

namespace Ogre
{
class Camera;
class RenderTarget;
class SceneManager;
class SceneNode;
class Viewport;
}

//! One-dimensional cubic Hermite curve through values placed at 0, 0.5, 1.0, ...
class HermiteSpline
{
public:
    explicit HermiteSpline(int32_t capacity);
    bool addPoint(double value);
    void computeSlopes();
    double evaluate(double u) const;
    void resetNodes(int32_t capacity);
    int32_t getCapacity() const { return mCapacity; }

private:
    int32_t mCapacity = 0;
    std::vector<double> mSlopes;
    std::vector<double> mTimes;
    std::vector<double> mValues;
    int32_t mCount = 0;
};

// Values run on from panLeft = 0, and the first ten directions pair with their stops at a distance
// of ten: panLeft 0 with stopPanLeft 10, tiltDown 9 with stopTiltDown 19. An entry inserted in the
// middle shifts the values after it.
enum class CameraDirection : int32_t
{
    panLeft = 0, panRight, panForward, panBackward,
    raiseCamera, lowerCamera, turnLeft, turnRight, tiltUp, tiltDown,
    stopPanLeft, stopPanRight, stopPanForward, stopPanBackward,
    stopRaise, stopLower, stopTurnLeft, stopTurnRight, stopTiltUp, stopTiltDown,
    setRollSpeed, stopRoll, setPitchSpeed, stopPitch
};

//! The client's view of the world: the cameras, their two-node rigs, the window's viewport
//! and the per-frame movement of the active camera.
class CameraManager
{
public:
    static constexpr float TURN_SPEED = 90.0f;

    CameraManager(Ogre::SceneManager* sceneManager, GameMap* gameMap, Ogre::RenderTarget* renderTarget);
    virtual ~CameraManager();

    void createViewport(Ogre::RenderTarget* renderTarget);
    void createCamera(const std::string& name, double nearClip, double farClip);
    void createCameraNode(const std::string& name);
    void destroyCamera(const std::string& name);
    void destroyCameraNode(const std::string& name);
    void setActiveCamera(const std::string& name);
    Ogre::SceneNode* setActiveCameraNode(const std::string& name);
    Ogre::Camera* getCamera(const std::string& name);

    Ogre::Camera* getActiveCamera() const { return mActiveCamera; }
    Ogre::SceneNode* getActiveCameraNode() const { return mActiveCameraNode; }
    Ogre::Viewport* getViewport() const { return mViewport; }
    Ogre::Vector3 getActiveCameraNodePosition() const;
    Ogre::Quaternion getActiveCameraNodeOrientation() const;
    Ogre::Vector3 getCameraViewTarget() const;

    void move(CameraDirection direction, double amount = 0.0);
    void flyTo(const Ogre::Vector3& destination);
    void flyToPosition(const Ogre::Vector2& position);
    bool isFlyingToTarget() const { return mFlyingToTarget; }
    void resetCamera(const Ogre::Vector3& position);
    void setCameraPositionAndRotation(const Ogre::Vector3& position, const Ogre::Vector3& rotation);
    void rotateToDefaultView();
    void rotateToNextView();
    bool isRotatingToView() const { return mRotatingToView; }

    //! Developer flights: a circle around a centre, or a path through (x, y) pairs.
    void startCircleFlight(int32_t centreX, int32_t centreY, double radius);
    void startPathFlight(const std::vector<Ogre::Vector2>& points);

    void updateCameraFrameTime(float dt);
    bool onFrameStarted() { return true; }
    bool onFrameEnded() { return true; }

    //! Tilt of the active camera's inner node and heading of its outer node, in degrees.
    float getTiltDegrees() const;
    float getHeadingDegrees() const;

private:
    //! The full-screen rectangle "BackgroundRect" with the material "Background".
    void createBackground();

    // The splines need an initialiser because HermiteSpline has no default constructor. One spline
    // holds x and the other y, so a flight path is two curves read at the same parameter.
    HermiteSpline mFlightPathX{1};
    HermiteSpline mFlightPathY{1};
    std::set<std::string> mCameraNames;
    std::set<std::string> mCameraNodeNames;
    bool mCircling = false;
    bool mFollowingPath = false;
    double mCircleRadius = 0.0;
    int32_t mCircleCentreX = 0;
    int32_t mCircleCentreY = 0;
    double mFlightParameter = 0.0;
    Ogre::Camera* mActiveCamera = nullptr;
    Ogre::SceneNode* mActiveCameraNode = nullptr;
    GameMap* mGameMap;
    // The flag, not the vector, tells whether a flight is under way: mFlyTarget starts at zero,
    // which is also a valid destination.
    bool mFlyingToTarget = false;
    Ogre::Vector3 mFlyTarget = Ogre::Vector3::ZERO;
    bool mRotatingToView = false;
    float mTargetPitch = 0.0f;
    float mTargetRoll = 0.0f;
    int16_t mViewPresetIndex = 0;
    float mZoomSteps = 0.0f;
    float mTurnSpeed = 0.0f;
    Ogre::Vector3 mVelocity = Ogre::Vector3::ZERO;
    Ogre::Vector3 mAcceleration = Ogre::Vector3::ZERO;
    float mPitchSpeed = 0.0f;
    float mRollSpeed = 0.0f;
    // Like mGameMap, this pointer has no default value, so every constructor must set it.
    Ogre::SceneManager* mSceneManager;
    Ogre::Viewport* mViewport = nullptr;
    float mMaxSpeed = 0.0f;
    float mAccelerationStep = 0.0f;
};

#endif // BD_CAMERAMANAGER_H

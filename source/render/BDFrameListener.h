#ifndef BD_BDFRAMELISTENER_H
#define BD_BDFRAMELISTENER_H

#include "utils/FrameRateCap.h"
#include "utils/Singleton.h"
#include "utils/Subject.h"

#include <Bites/OgreWindowEventUtilities.h>
#include <OgreFrameListener.h>
#include <OgreRenderQueueListener.h>
#include <OgreVector.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CameraManager;
enum class CameraDirection : int32_t;
class DebugDrawer;
class DraggableTileContainer;
class GameMap;
class Gui;
class ModeManager;
class RenderManager;
class RenderSceneMenu;
class Tile;

namespace OIS
{
class MouseEvent;
}

namespace Ogre
{
class Camera;
class RenderWindow;
}

//! The client's per-frame driver: Ogre calls it around every rendered frame, and it runs
//! the GUI, the current mode, music, animations, the client map, the game clock, the debug
//! text and the network step in a fixed order. It owns the client's GameMap and the
//! ModeManager, fires a ClockTick (minutes, seconds) once per second of game time, and
//! draws the GUI from the render queue. Main thread only.
class BDFrameListener : public Ogre::FrameListener,
                        public OgreBites::WindowEventListener,
                        public Ogre::RenderQueueListener,
                        public Subject,
                        public Singleton<BDFrameListener>
{
public:
    //! Needs the RenderManager; creates the client map and the mode manager, sets the
    //! scene up and loads the main-menu scene file.
    BDFrameListener(const std::string& mainMenuSceneFile, Ogre::RenderWindow* renderWindow, Gui* gui);
    ~BDFrameListener() override;

    // ---- Ogre callbacks ----

    //! The current mode's frame-start hook; refreshes the smoke picture without overlays.
    bool frameStarted(const Ogre::FrameEvent& evt) override;
    //! The per-frame order; false ends the rendering loop.
    bool frameRenderingQueued(const Ogre::FrameEvent& evt) override;
    //! The current mode's frame-end hook.
    bool frameEnded(const Ogre::FrameEvent& evt) override;
    //! Clears the depth buffer before groups 50 and 101 and draws the GUI before 101.
    void renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& invocation,
                            bool& skipThisInvocation) override;
    //! Tells the GUI the new display size.
    void windowResized(Ogre::RenderWindow* renderWindow) override;

    // ---- for the rest of the client ----

    //! The next frame runs the shut-down and ends the loop.
    void requestExit() { mExitRequested = true; }
    bool isExitRequested() const { return mExitRequested; }
    //! The shut-down: disconnects the client (keeping the replay when the screen does),
    //! stops the local server's messages, empties the client map and leaves the window's
    //! listeners.
    void exitApplication();
    //! Whether the current screen keeps the replay being recorded (the player ticked it):
    //! whatever ends the program, its disconnect follows the player's choice.
    bool keepsReplay() const;

    //! Reads the main-menu scene script (once per run).
    void loadMainMenuScene(const std::string& sceneFile);
    //! The main menu shows: an inactive scene starts from its beginning; an active one
    //! plays on.
    void startMainMenuScene();
    //! A game or the editor starts: the scene stops and frees what it made.
    void stopMainMenuScene();
    bool isMainMenuSceneActive() const { return mIsMainMenuSceneActive; }
    RenderSceneMenu* getMainMenuScene() const { return mMainMenuScene.get(); }

    //! Scene objects of a game (the level has been loaded on the client).
    void initGameRenderer();
    //! Removes them again (back to the main menu).
    void clearGameRenderer();

    //! The camera manager's active camera, null when there is no camera manager.
    Ogre::Camera* getActiveCamera() const;
    //! Null when no RenderManager existed at construction.
    CameraManager* getCameraManager() const { return mCameraManager.get(); }
    //! Pass-throughs to the camera manager (nothing without one).
    void cameraFlyTo(const Ogre::Vector3& destination);
    void moveCamera(CameraDirection direction, double amount = 0.0);
    void resetCamera(const Ogre::Vector3& position);
    float getActiveCameraNearClipDistance() const;
    float getActiveCameraFarClipDistance() const;
    void setActiveCameraNearClipDistance(float distance);
    void setActiveCameraFarClipDistance(float distance);

    //! Where the ray from the active camera through the GUI cursor meets the plane
    //! z = height; false when it does not.
    bool findWorldPositionFromMouse(const OIS::MouseEvent& arg, Ogre::Vector3& point, Ogre::Real height = 0.0);
    //! Where the ray through the GUI cursor first meets the map as it is drawn: the top of a
    //! full tile (a wall block) or else the floor; false when it meets neither.
    bool findMapSurfaceFromMouse(const OIS::MouseEvent& arg, Ogre::Vector3& point);
    //! The height of a tile's drawn surface: the top of its wall block when full, else the floor.
    static Ogre::Real tileSurfaceHeight(const Tile& tile);
    //! Where that ray meets the container's bounding box; false when it does not.
    bool findWorldPositionFromMouseOnBox(const OIS::MouseEvent& arg, Ogre::Vector3& point,
                                         const DraggableTileContainer* container);
    //! The same ray through the viewport point (x, y), each in 0 .. 1 from the top-left.
    bool findWorldPositionFromViewport(float viewportX, float viewportY, Ogre::Vector3& point,
                                       Ogre::Real height) const;

    //! The end-to-end tests' view of the screen and the client (utils/StateProbe.h).
    void writeStateProbe();

    //! Writes the debug text into the text box "DebugMessages".
    void printDebugInfo();
    //! The debug text for the current state.
    std::string buildDebugText() const;
    //! "h:m:s" of a game time in milliseconds, plain decimals ("1:2:3" for 3723000).
    static std::string formatElapsedTime(int32_t gameTimeMs);

    //! Sets the game clock from the client's game time and fires ClockTick when the
    //! seconds value changed since the last call.
    void updateGameClock(int32_t gameTimeMs);
    int32_t getGameTimeMinutes() const { return mGameTimeMinutes; }
    int32_t getGameTimeSeconds() const { return mGameTimeSeconds; }

    GameMap* getClientGameMap() const { return mGameMap; }
    ModeManager* getModeManager() const { return mModeManager; }
    RenderManager* getRenderManager() const { return mRenderManager; }
    Ogre::RenderWindow* getRenderWindow() const { return mRenderWindow; }
    Gui* getGui() const { return mGui; }
    FrameRateCap& getFrameRateCap() { return mFrameRateCap; }

    bool getShowDebugInfo() const { return mShowDebugInfo; }
    void setShowDebugInfo(bool show) { mShowDebugInfo = show; }
    void toggleShowDebugInfo() { mShowDebugInfo = !mShowDebugInfo; }

    //! Seconds that an event message stays in the game screen's event text.
    float getEventMaxTimeDisplay() const { return mEventMaxTimeDisplay; }
    void setEventMaxTimeDisplay(float seconds) { mEventMaxTimeDisplay = seconds; }

    bool isInitialized() const { return mInitialized; }

private:
    void notifyDisplaySize(Ogre::RenderWindow* renderWindow);

    RenderManager* mRenderManager;
    int32_t mLastClockSecond = 0;
    bool mInitialized = false;
    //! Scratch list of frameStarted: which creature overlays were visible.
    std::vector<bool> mOverlayWasVisible;
    Ogre::RenderWindow* mRenderWindow;
    Gui* mGui;
    GameMap* mGameMap = nullptr;
    ModeManager* mModeManager = nullptr;
    int64_t mProbeCount = 0;
    //! When the last network step ended: the time since is the rest of the frame.
    std::chrono::steady_clock::time_point mNetworkStepEnded;
    bool mShowDebugInfo = false;
    bool mContinue = true;
    float mEventMaxTimeDisplay = 20.0f;
    bool mExitRequested = false;
    FrameRateCap mFrameRateCap;
    bool mIsMainMenuSceneActive = false;
    int32_t mGameTimeSeconds = 0;
    int32_t mGameTimeMinutes = 0;
    std::unique_ptr<DebugDrawer> mDebugDrawer;
    std::unique_ptr<CameraManager> mCameraManager;
    std::unique_ptr<RenderSceneMenu> mMainMenuScene;
};

#endif // BD_BDFRAMELISTENER_H

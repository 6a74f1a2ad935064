#ifndef BD_TESTS_GAMECLIENTSTACK_H
#define BD_TESTS_GAMECLIENTSTACK_H

// The client as the program sets it up (window, engine, the build's generated content, the
// shader generator, render manager, frame listener; no GUI, as no screen is shown) with a
// local server playing a shipped level: the level is loaded on the client through the real
// hand-shake and seat lobby, and the game runs its turns. The caller plays the screen's
// part: it drives the culling (as the screens do) and renders the frames. Used by the
// drawing tests and by the culling benchmark; needs no test framework.

#include <OgreVector.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BDClient;
class BDFrameListener;
class BDServer;
class CameraManager;
class ConfigManager;
class CullingManager;
class GameMap;
class RenderManager;
class ResourceManager;
class TextRenderer;

namespace sf
{
class Window;
}

namespace Ogre
{
class Image;
class LogManager;
class OverlaySystem;
class RenderWindow;
class Root;
}

namespace OgreBites
{
class SGTechniqueResolverListener;
}

class GameClientStack
{
public:
    static constexpr unsigned int Width = 1280;
    static constexpr unsigned int Height = 720;

    //! Everything up to the frame listener; userFolder (ending with "/") takes the logs and
    //! settings. Throws std::runtime_error when a step fails.
    explicit GameClientStack(const std::string& userFolder);
    ~GameClientStack();

    //! Starts a local single-player server on the level file, connects, joins the lobby
    //! with the server's seats and waits (rendering frames) until the client's map has run
    //! minTurn turns. False when that takes longer than limitSeconds.
    bool startGame(const std::string& levelPath, int64_t minTurn, double limitSeconds);

    //! One frame as the main loop runs it.
    bool renderFrame();
    //! Frames until the condition holds (true) or the time passes (false).
    bool renderUntil(const std::function<bool()>& condition, double limitSeconds);

    //! Starts culling for the active camera as a game screen does (mask 1), and keeps it up
    //! to date in every later frame; stopCulling ends it and shows every tile.
    void startCulling();
    void stopCulling();
    CullingManager* getCullingManager() const { return mCulling.get(); }

    //! The window's picture, saved as a PNG into build/screenshots/ under name.
    Ogre::Image screenshot(const std::string& name);

    GameMap* clientMap() const;
    CameraManager* cameras() const;
    BDFrameListener* frameListener() const { return mFrameListener.get(); }
    RenderManager* renderManager() const { return mRenderManager.get(); }
    Ogre::RenderWindow* renderWindow() const { return mRenderWindow; }
    Ogre::Root& root() { return *mRoot; }
    BDClient& client() { return *mClient; }

private:
    std::string mUserFolder;
    std::unique_ptr<ResourceManager> mResources;
    std::unique_ptr<Ogre::LogManager> mOgreLog;
    std::unique_ptr<Ogre::Root> mRoot;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<Ogre::OverlaySystem> mOverlaySystem;
    std::unique_ptr<sf::Window> mWindow;
    Ogre::RenderWindow* mRenderWindow = nullptr;
    std::unique_ptr<OgreBites::SGTechniqueResolverListener> mResolver;
    std::unique_ptr<BDServer> mServer;
    std::unique_ptr<BDClient> mClient;
    std::unique_ptr<RenderManager> mRenderManager;
    std::unique_ptr<TextRenderer> mTextRenderer;
    std::unique_ptr<BDFrameListener> mFrameListener;
    std::unique_ptr<CullingManager> mCulling;
    std::vector<Ogre::Vector3> mViewPoints;
};

#endif // BD_TESTS_GAMECLIENTSTACK_H

#ifndef BD_TESTS_CLIENTSTACK_H
#define BD_TESTS_CLIENTSTACK_H

#include "TestSupport.h"

#include <OgreColourValue.h>
#include <OgreImage.h>

#include <memory>
#include <string>

class RenderManager;

namespace sf
{
class Window;
}

namespace Ogre
{
class Camera;
class LogManager;
class OverlaySystem;
class RenderWindow;
class Root;
class Viewport;
}

//! The client's window and engine as the application sets them up, for the tests of the
//! frame listener, the GUI and the overlays: an SFML window at (0, 0) owning the GL context,
//! Ogre drawing into it with the legacy GL render system, the overlay system, the game's
//! "GUI" and "Graphics" resource groups, the RenderManager, and a camera looking straight
//! down on the origin from (0, 0, 10) with its viewport. Throws when a step fails.
class ClientStack
{
public:
    static constexpr unsigned int Width = 1280;
    static constexpr unsigned int Height = 720;
    static const Ogre::ColourValue Background;

    ClientStack();
    ~ClientStack();

    Ogre::Root& root() { return *mRoot; }
    Ogre::RenderWindow* window() { return mRenderWindow; }
    Ogre::OverlaySystem* overlaySystem() { return mOverlaySystem.get(); }
    Ogre::Camera* camera() { return mCamera; }
    const std::string& tempPath() const { return mTemp.path(); }

    //! Writes the window's picture to a PNG (also copied to the build's test-output folder
    //! for a person to look at) and reads it back.
    Ogre::Image screenshot(const std::string& name);

    //! Everything below the window goes now (the GUI and the frame listener must be gone).
    void shutdown();

private:
    TestSupport::TempDir mTemp;
    std::unique_ptr<sf::Window> mSfmlWindow;
    std::unique_ptr<Ogre::LogManager> mOgreLog;
    std::unique_ptr<Ogre::Root> mRoot;
    std::unique_ptr<Ogre::OverlaySystem> mOverlaySystem;
    std::unique_ptr<RenderManager> mRenderManager;
    Ogre::RenderWindow* mRenderWindow = nullptr;
    Ogre::Camera* mCamera = nullptr;
};

//! The largest difference over the three colour channels.
float colourDistance(const Ogre::ColourValue& a, const Ogre::ColourValue& b);
//! "(r, g, b)" in 0..255, for failure messages.
std::string describeColour(const Ogre::ColourValue& c);
//! An opaque colour from a CEGUI-style "AARRGGBB" number.
Ogre::ColourValue colourFromArgb(unsigned int argb);

#endif // BD_TESTS_CLIENTSTACK_H

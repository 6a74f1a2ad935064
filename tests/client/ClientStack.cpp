#include "ClientStack.h"

#include "render/RenderManager.h"
#include "RenderSystemStep.h"
#include "TestSupport.h"

#include <Ogre.h>
#include <Overlay/OgreOverlaySystem.h>

#include <SFML/Window.hpp>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

const Ogre::ColourValue ClientStack::Background(51 / 255.0f, 102 / 255.0f, 153 / 255.0f);

ClientStack::ClientStack()
{
    requireWindowDisplay();
    // 24 depth bits, 8 stencil bits, no antialiasing, GL 3.3.
    sf::ContextSettings settings(24, 8, 0, 3, 3);
    mSfmlWindow = std::make_unique<sf::Window>(
        sf::VideoMode(Width, Height), "Barrowdeep client test", sf::Style::Titlebar, settings);
    mSfmlWindow->setPosition(sf::Vector2i(0, 0));
    // The context must be current on this thread before Ogre starts, because the render window
    // below adopts it instead of creating its own.
    if (!mSfmlWindow->setActive(true))
        throw std::runtime_error("no GL context");

    // Made before the Root, which uses an existing LogManager and would otherwise create one
    // itself. It therefore has to outlive the Root.
    mOgreLog = std::make_unique<Ogre::LogManager>();
    mOgreLog->createLog(mTemp.path() + "ogre.log", true, false, false);

    renderSystemStep([&] {
        mRoot = std::make_unique<Ogre::Root>("", "", "");
        const std::string pluginDir = BD_OGRE_PLUGIN_DIR "/";
        for (const char* plugin : {"RenderSystem_GL", "Plugin_OctreeSceneManager", "Codec_STBI"})
            mRoot->loadPlugin(pluginDir + plugin);
        Ogre::RenderSystem* renderSystem = mRoot->getRenderSystemByName("OpenGL Rendering Subsystem");
        if (renderSystem == nullptr)
            throw std::runtime_error("no GL render system");
        mRoot->setRenderSystem(renderSystem);
        // False: Ogre opens no window of its own; createRenderWindow below supplies it.
        mRoot->initialise(false);
        // Needs a living Root, and must exist before the resource groups are initialised, since it
        // registers the managers that parse font and overlay scripts.
        mOverlaySystem = std::make_unique<Ogre::OverlaySystem>();

        Ogre::NameValuePairList params;
        params["currentGLContext"] = "true";
        mRenderWindow = mRoot->createRenderWindow("ClientStack", Width, Height, false, &params);
    });
    mRenderWindow->setVisible(true);

    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string data = BD_DATA_DIR;
    groups.addResourceLocation(data + "gui", "FileSystem", "GUI");
    groups.addResourceLocation(data + "gui/fonts", "FileSystem", "GUI");
    // The icons' picture is generated into the build folder, where the tests run.
    if (boost::filesystem::exists("generated/gui"))
        groups.addResourceLocation("generated/gui", "FileSystem", "GUI");
    groups.createResourceGroup("Graphics");
    groups.initialiseAllResourceGroups();

    // The debug drawer's material, as the generated content has it: unlit vertex colours.
    Ogre::MaterialPtr debugDraw = Ogre::MaterialManager::getSingleton().create("debug_draw", "Graphics");
    // A newly created material already has one technique with one pass, so both indices are valid.
    Ogre::Pass* pass = debugDraw->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    pass->setVertexColourTracking(Ogre::TVC_DIFFUSE | Ogre::TVC_AMBIENT);
    pass->setSceneBlending(Ogre::SBT_TRANSPARENT_ALPHA);
    pass->setDepthWriteEnabled(false);

    mRenderManager = std::make_unique<RenderManager>(mOverlaySystem.get());
    Ogre::SceneManager* sceneManager = mRenderManager->getSceneManager();
    mCamera = sceneManager->createCamera("TestCamera");
    mCamera->setNearClipDistance(0.5f);
    mCamera->setFarClipDistance(100.0f);
    mCamera->setAutoAspectRatio(true);
    Ogre::SceneNode* cameraNode = sceneManager->getRootSceneNode()->createChildSceneNode("TestCamera_node");
    cameraNode->setPosition(0, 0, 10);
    cameraNode->attachObject(mCamera);
    Ogre::Viewport* viewport = mRenderWindow->addViewport(mCamera);
    viewport->setBackgroundColour(Background);

    // The keeper hand's mesh, which the scene set-up asks for: one triangle of no area, so
    // that it draws nothing. The hand follows the pointer and is drawn over the GUI: a
    // visible stand-in showed as a white triangle at the pointer in the pictures of windows.
    Ogre::ManualObject* hand = sceneManager->createManualObject("TestKeeperHand");
    hand->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST);
    hand->position(0, 0, 0);
    hand->position(0, 0, 0);
    hand->position(0, 0, 0);
    hand->triangle(0, 1, 2);
    hand->end();
    // The mesh is registered under this name with its own copy of the geometry, so the manual
    // object can go right after.
    hand->convertToMesh("Keeperhand.mesh", "Graphics");
    sceneManager->destroyManualObject(hand);
}

// The log goes after the Root that writes to it, and the window last because it owns the GL
// context. If the constructor throws, this body does not run, but the members' reverse declaration
// order gives the same sequence.
ClientStack::~ClientStack()
{
    shutdown();
    mOgreLog.reset();
    mSfmlWindow.reset();
}

void ClientStack::shutdown()
{
    // Makes a second call harmless, such as the destructor's after a test has shut down by itself.
    if (!mRoot)
        return;
    mRenderManager.reset();
    // Fonts free their textures when the overlay system goes: before the Root shuts down.
    mOverlaySystem.reset();
    mRoot->shutdown();
    mRoot.reset();

    // Keeping the log is best effort: errors land in ec and are ignored, so nothing is thrown
    // while the destructor runs.
    boost::system::error_code ec;
    boost::filesystem::create_directories("test-output", ec);
    boost::filesystem::copy_file(mTemp.path() + "ogre.log", "test-output/client_ogre.log",
                                 boost::filesystem::copy_option::overwrite_if_exists, ec);
}

// Captures what was last rendered and draws nothing itself, so render a frame first. A failed copy
// to test-output is ignored, as the image is read from the temporary file.
Ogre::Image ClientStack::screenshot(const std::string& name)
{
    const std::string shot = mTemp.path() + name + ".png";
    mRenderWindow->writeContentsToFile(shot);

    boost::system::error_code ec;
    boost::filesystem::create_directories("test-output", ec);
    boost::filesystem::copy_file(shot, "test-output/" + name + ".png",
                                 boost::filesystem::copy_option::overwrite_if_exists, ec);

    std::ifstream file(shot, std::ios::binary);
    if (!file)
        throw std::runtime_error("no screenshot " + shot);
    // False leaves the ifstream to this function, which owns it as a local variable.
    Ogre::DataStreamPtr stream(new Ogre::FileStreamDataStream(&file, false));
    Ogre::Image image;
    image.load(stream, "png");
    return image;
}

// Alpha is ignored. For (51, 102, 153) against (51, 112, 150) the result is 10 / 255, about 0.039.
float colourDistance(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

std::string describeColour(const Ogre::ColourValue& c)
{
    // Rounds instead of truncating, so a channel stored as 51 / 255 prints as 51 even if the float
    // falls slightly short.
    return "(" + std::to_string(std::lround(c.r * 255)) + ", " + std::to_string(std::lround(c.g * 255)) + ", "
        + std::to_string(std::lround(c.b * 255)) + ")";
}

Ogre::ColourValue colourFromArgb(unsigned int argb)
{
    // The top byte is dropped and alpha stays at its default of 1: 0x00336699 and 0xFF336699 both
    // give (51, 102, 153), the Background colour.
    return Ogre::ColourValue(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f);
}

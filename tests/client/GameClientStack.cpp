/*
 * Brings up engine, window, server and client together, so that a caller can play a level and look
 * at the picture without any screens. The constructor builds the parts in the order they depend on
 * each other, and the destructor takes them down explicitly, step by step. startGame answers the
 * server's lobby messages as StackClient records their arrival, with renderUntil drawing frames
 * between its checks. renderFrame is the usual path for a frame, and screenshot draws its own.
 * startCulling, renderFrame and stopCulling share mCulling and mViewPoints; a null mCulling means
 * that culling is off.
 */
#include "GameClientStack.h"
#include "RenderSystemStep.h"

#include "BDApplication.h"
#include "camera/CameraManager.h"
#include "camera/CullingManager.h"
#include "gamemap/GameMap.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "network/ClientNotification.h"
#include "platform/Platform.h"
#include "render/BDFrameListener.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"
#include "utils/ConfigManager.h"
#include "utils/ResourceManager.h"

#include <Ogre.h>
#include <OgreOverlaySystem.h>
#include <OgreRTShaderSystem.h>
#include <OgreSGTechniqueResolverListener.h>

#include <SFML/Network/TcpListener.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/Window.hpp>

#include <boost/filesystem.hpp>
#include <boost/program_options/variables_map.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace
{
//! The client without screens: it keeps the message types it handled and the screens it was
//! asked for, and shows nothing of the lobby.
class StackClient : public BDClient
{
public:
    // The list is never cleared, so a type that arrived once stays handled for the client's whole
    // life.
    bool handled(ServerNotificationType type) const
    {
        return std::find(mHandled.begin(), mHandled.end(), type) != mHandled.end();
    }

protected:
    bool processMessage(ServerNotificationType type, BDPacket& packet) override
    {
        // Recorded before the base class runs, so a type counts as handled whatever result the
        // base class returns.
        mHandled.push_back(type);
        return BDClient::processMessage(type, packet);
    }
    int32_t getCurrentModeType() const override { return mMode; }
    // The mode asked for counts as current at once, as there is no screen to switch; until the
    // first request it is -1.
    void requestMode(int32_t modeType) override { mMode = modeType; }

private:
    std::vector<ServerNotificationType> mHandled;
    int32_t mMode = -1;
};

int32_t freePort()
{
    // Listening on AnyPort lets the system pick an unused port. The listener closes as the
    // function returns, which leaves the number for the server to bind.
    sf::TcpListener listener;
    if (listener.listen(sf::Socket::AnyPort, sf::IpAddress::LocalHost) != sf::Socket::Done)
        throw std::runtime_error("no free port");
    return static_cast<int32_t>(listener.getLocalPort());
}

void require(bool condition, const std::string& what)
{
    if (!condition)
        throw std::runtime_error("game client stack: " + what);
}
}

GameClientStack::GameClientStack(const std::string& userFolder) : mUserFolder(userFolder)
{
    Platform::keepFreedMemoryForReuse();
    namespace po = boost::program_options;
    po::variables_map options;
    options.insert({"appData", po::variable_value(userFolder, false)});
    // The value is stored as int32_t, and boost hands it back only to a reader that asks for that
    // very type. The false marks it as given, not defaulted.
    options.insert({"port", po::variable_value(freePort(), false)});
    po::notify(options);
    mResources = std::make_unique<ResourceManager>(options);

    // Made before Root, which would otherwise create a log manager of its own; for the same reason
    // it is released after Root.
    mOgreLog = std::make_unique<Ogre::LogManager>();
    mOgreLog->createLog(userFolder + "Ogre.log", true, false, false);
    // The render system opens the display as its plug-in loads.
    mRoot = renderSystemStep([&] { return std::make_unique<Ogre::Root>(mResources->getPluginsPath(), "", ""); });
    mConfig = std::make_unique<ConfigManager>(mResources->getConfigPath(), mResources->getUserCfgFile(),
                                              mResources->getSoundPath());
    require(mConfig->setupRenderSystem(*mRoot), "no render system");
    // Needs an existing Root, and has to be there before the resource groups are initialised, so
    // that overlay and font scripts find their loader.
    mOverlaySystem = std::make_unique<Ogre::OverlaySystem>();

    requireWindowDisplay();
    // 24 depth bits, 8 stencil bits, no antialiasing, OpenGL 3.3.
    sf::ContextSettings context(24, 8, 0, 3, 3);
    mWindow = std::make_unique<sf::Window>(sf::VideoMode(Width, Height), "Barrowdeep game test", sf::Style::Titlebar,
                                           context);
    mWindow->setPosition(sf::Vector2i(0, 0));
    renderSystemStep([&] {
        // False keeps Ogre from opening a window itself; createRenderWindow below wraps the SFML
        // one, whose context must be current by then.
        mRoot->initialise(false);
        // As the program does: Ogre draws with the SFML window's context, SFML swaps.
        mWindow->setActive(true);
        Ogre::NameValuePairList params;
        params["currentGLContext"] = "true";
        params["externalGLControl"] = "true";
        mRenderWindow = mRoot->createRenderWindow("Barrowdeep game test", Width, Height, false, &params);
    });
    require(mRenderWindow != nullptr, "no render window");
    mRenderWindow->setVisible(true);

    mResources->addOgreResourceLocations();
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string media = BD_OGRE_MEDIA_DIR;
    for (const char* folder : {"/ShadowVolume", "/RTShaderLib/materials", "/RTShaderLib/GLSL"})
        groups.addResourceLocation(media + folder, "FileSystem", Ogre::RGN_INTERNAL);
    require(Ogre::RTShader::ShaderGenerator::initialize(), "no shader generator");
    mResolver = std::make_unique<OgreBites::SGTechniqueResolverListener>(
        Ogre::RTShader::ShaderGenerator::getSingletonPtr());
    // Ogre asks this listener when a material has no technique for the active scheme, and the
    // shader generator then makes one. The manager keeps a plain pointer, so the destructor
    // removes the listener before freeing it.
    Ogre::MaterialManager::getSingleton().addListener(mResolver.get());
    groups.initialiseAllResourceGroups();
    // The face behind the overlay font, which the GUI's start-up would otherwise add.
    groups.addResourceLocation(std::string(BD_CEGUI_DATADIR) + "/fonts", "FileSystem", "GUI");

    mServer = std::make_unique<BDServer>();
    mClient = std::make_unique<StackClient>();
    mRenderManager = std::make_unique<RenderManager>(mOverlaySystem.get());
    // Materials are now looked up under the shader generator's scheme, which is what brings the
    // resolver into play.
    Ogre::MaterialManager::getSingleton().setActiveScheme(Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);
    mTextRenderer = std::make_unique<TextRenderer>();
    mTextRenderer->addTextBox("DebugMessages", BDApplication::welcomeText, 840, 30, 50, 70, Ogre::ColourValue::Green);
    // No GUI: with no screen there is no sheet to show over the world.
    mFrameListener = std::make_unique<BDFrameListener>(mResources->getConfigPath() + "mainmenuscene.cfg",
                                                       mRenderWindow, nullptr);
    mRoot->addFrameListener(mFrameListener.get());
}

GameClientStack::~GameClientStack()
{
    // Culling goes first because it was built on the client's map, which is reached through the
    // frame listener.
    mCulling.reset();
    if (mClient)
        mClient->disconnect(false);
    if (mServer)
        mServer->stopServer();
    // Root holds only a plain pointer to the listener, so it must let go before the listener is
    // deleted.
    if (mFrameListener)
        mRoot->removeFrameListener(mFrameListener.get());
    mFrameListener.reset();
    mTextRenderer.reset();
    mRenderManager.reset();
    mClient.reset();
    mServer.reset();
    Ogre::MaterialManager::getSingleton().setActiveScheme(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
    Ogre::MaterialManager::getSingleton().removeListener(mResolver.get());
    mResolver.reset();
    Ogre::RTShader::ShaderGenerator::destroy();
    mOverlaySystem.reset();
    mConfig.reset();
    // Root goes before the window, as its render system frees its objects in the window's OpenGL
    // context.
    mRoot.reset();
    mWindow.reset();
    mOgreLog.reset();
    mResources.reset();
}

GameMap* GameClientStack::clientMap() const
{
    return mFrameListener->getClientGameMap();
}

CameraManager* GameClientStack::cameras() const
{
    return mFrameListener->getCameraManager();
}

bool GameClientStack::renderFrame()
{
    sf::Event event;
    // Events are taken off the queue and dropped, which keeps the window responsive to the system
    // without acting on input.
    while (mWindow->pollEvent(event))
    {
    }
    if (mCulling)
    {
        // The camera may have moved since the last frame, so its view points are worked out anew
        // before the tiles are updated and drawn.
        CullingManager::computeIntersectionPoints(cameras()->getActiveCamera(), mViewPoints);
        mCulling->update(cameras()->getActiveCamera(), mViewPoints);
    }
    const bool running = mRoot->renderOneFrame();
    mWindow->display();
    return running;
}

// The condition is tested before the clock, so one that already holds returns true without
// drawing. The limit is checked only between frames: with 2 seconds and frames of 0.3, the frame
// begun at 1.8 still runs, and at 2.1 the condition gets a last test before false is returned. A
// frame that reports the end of rendering also gives false.
bool GameClientStack::renderUntil(const std::function<bool()>& condition, double limitSeconds)
{
    sf::Clock clock;
    while (!condition())
    {
        if (clock.getElapsedTime().asSeconds() > limitSeconds || !renderFrame())
            return false;
    }
    return true;
}

// Each of the three waits has its own limitSeconds, so with 10 they can take about 30 seconds
// together, besides the time to connect. A server that does not start or a failed connection
// returns false at once.
bool GameClientStack::startGame(const std::string& levelPath, int64_t minTurn, double limitSeconds)
{
    // The cast holds because the constructor puts a StackClient into mClient and nothing replaces
    // it.
    auto* client = static_cast<StackClient*>(mClient.get());
    clientMap()->setLocalPlayerNick("Tester");
    if (!mServer->startServer("", levelPath, ServerMode::singlePlayer, false))
        return false;
    if (!client->connect("127.0.0.1", BDServer::getNetworkPort(), 5000, mUserFolder + "replay_test.bdr"))
        return false;

    // What the seat lobby screen sends: join, then start with the server's configuration.
    if (!renderUntil([&] { return client->handled(ServerNotificationType::pickNick); }, limitSeconds))
        return false;
    client->queueClientNotification(ClientNotificationType::readyForSeatConfiguration);
    // The configuration is sent back only after the server's refresh has been handled, so the
    // client answers with seats it has received.
    if (!renderUntil([&] { return client->handled(ServerNotificationType::seatConfigurationRefresh); }, limitSeconds))
        return false;
    client->queueClientNotification(ClientNotificationType::seatConfigurationSet);
    // The game screen stops the main menu's scene (its lights, creatures and camera path).
    mFrameListener->stopMainMenuScene();
    return renderUntil([&] { return clientMap()->getTurnNumber() >= minTurn; }, limitSeconds);
}

void GameClientStack::startCulling()
{
    mCulling = std::make_unique<CullingManager>(clientMap(), CullingManager::SCREEN_CULLING_MASK);
    mViewPoints.assign(4, Ogre::Vector3::ZERO);
    CullingManager::computeIntersectionPoints(cameras()->getActiveCamera(), mViewPoints);
    mCulling->startTileCulling(cameras()->getActiveCamera(), mViewPoints);
}

void GameClientStack::stopCulling()
{
    // Without a running culling this does nothing, so it may be called at any time. Once mCulling
    // is null, renderFrame leaves the tiles alone.
    if (!mCulling)
        return;
    CullingManager::computeIntersectionPoints(cameras()->getActiveCamera(), mViewPoints);
    mCulling->stopTileCulling(cameras()->getActiveCamera(), mViewPoints);
    mCulling.reset();
}

// Draws with Root directly, because renderFrame would swap the buffers before the picture is read.
// Culling is therefore not updated here and stays as the last renderFrame left it.
Ogre::Image GameClientStack::screenshot(const std::string& name)
{
    boost::system::error_code ec;
    // The error code keeps this call from throwing; the check on the opened file below catches a
    // picture that was not written. The path is relative to the working directory.
    boost::filesystem::create_directories("screenshots", ec);
    const std::string file = "screenshots/" + name + ".png";
    // Read from the frame just drawn, before the window swaps it away.
    mRoot->renderOneFrame();
    mRenderWindow->writeContentsToFile(file);
    mWindow->display();
    std::ifstream stream(file, std::ios::binary);
    require(static_cast<bool>(stream), "no screenshot " + file);
    // False tells Ogre not to delete the stream, which is a local variable here.
    Ogre::DataStreamPtr data(new Ogre::FileStreamDataStream(&stream, false));
    Ogre::Image image;
    image.load(data, "png");
    return image;
}

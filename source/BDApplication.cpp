#include "BDApplication.h"

#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/BDClient.h"
#include "network/BDServer.h"
#include "platform/Platform.h"
#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/GuiGuard.h"
#include "render/TextRenderer.h"
#include "render/RenderManager.h"
#include "sound/MusicPlayer.h"
#include "sound/SoundEffectsManager.h"
#include "utils/ConfigManager.h"
#include "utils/ExitSignal.h"
#include "utils/Fatal.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/StateProbe.h"
#include "utils/Random.h"
#include "utils/ResourceManager.h"
#include "utils/StackTracePrint.h"

#include <Bites/OgreSGTechniqueResolverListener.h>
#include <CEGUI/Exceptions.h>
#include <OgreException.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreOverlaySystem.h>
#include <OgreRTShaderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OISException.h>
#include <SFML/Audio/Music.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/VideoMode.hpp>
#include <SFML/Window/Window.hpp>

#include <boost/exception/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

const std::string BDApplication::version = "0.7.1";
const std::string BDApplication::versionKey = "Barrowdeep_Version:" + BDApplication::version;
const std::string BDApplication::welcomeText = "Welcome to Barrowdeep\tVersion:  " + BDApplication::version;
const std::string BDApplication::pointerInfoBox = "pointerInfo";
double BDApplication::turnsPerSecond = 1.4;

namespace
{
//! Runs a clean-up when the scope ends, also when an exception leaves it; release()
//! runs it earlier.
class ScopeExit
{
public:
    explicit ScopeExit(std::function<void()> action)
        : mAction(std::move(action))
    {
    }
    ~ScopeExit() { release(); }
    void release()
    {
        if (mAction)
        {
            std::function<void()> action = std::move(mAction);
            mAction = nullptr;
            action();
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> mAction;
};

//! An exception's text may quote a name from a level or a peer; a line that reports one keeps
//! more of it than a name needs, since it is all the report there is.
constexpr std::size_t EXCEPTION_LOG_CHARACTERS = 512;

//! Logs the exception being handled as the one that ended the main loop.
void logMainLoopException()
{
    BD_LOG_ERR(BDApplication::currentExceptionText() + " has broken the main sfml loop");
}

//! Ends the start-up when the game window cannot open on the display, with one line that
//! says why.
[[noreturn]] void windowCannotOpen(const std::string& display, const std::string& reason)
{
    BD_LOG_ERR("The game window cannot open on display " + display + ": " + reason);
    Fatal::exitProcess(1);
}
}

std::string BDApplication::ogreErrorText(const Ogre::Exception& error)
{
    return error.getDescription() + " (" + error.getSource() + ")";
}

std::string BDApplication::currentExceptionText()
{
    try
    {
        throw;
    }
    catch (const CEGUI::Exception& e)
    {
        return "a CEGUI exception " + logText(e.what(), EXCEPTION_LOG_CHARACTERS);
    }
    catch (const Ogre::Exception& e)
    {
        return "an Ogre exception " + logText(e.what(), EXCEPTION_LOG_CHARACTERS);
    }
    catch (const OIS::Exception& e)
    {
        return "an OIS exception " + logText(e.what(), EXCEPTION_LOG_CHARACTERS) + " "
            + Helper::toString(static_cast<int32_t>(e.eType)) + " " + Helper::toString(static_cast<int32_t>(e.eLine))
            + " " + (e.eFile != nullptr ? e.eFile : "") + " "
            + logText(e.eText != nullptr ? e.eText : "", EXCEPTION_LOG_CHARACTERS);
    }
    catch (const boost::exception& e)
    {
        const std::exception* standard = dynamic_cast<const std::exception*>(&e);
        return "a boost exception " + logText(standard != nullptr ? standard->what() : "", EXCEPTION_LOG_CHARACTERS);
    }
    catch (const std::exception& e)
    {
        return "a std exception " + logText(e.what(), EXCEPTION_LOG_CHARACTERS);
    }
    catch (...)
    {
        return "an unkown exception";
    }
}

int BDApplication::run(const boost::program_options::variables_map& options)
{
    ResourceManager resourceManager(options);

    LogManager logManager;
    logManager.setLevel(resourceManager.getLogLevel());
    logManager.addSink(std::make_unique<LogSinkConsole>());
    logManager.addSink(std::make_unique<LogSinkFile>(resourceManager.getLogFile()));
    BD_LOG_INF("Barrowdeep version " + version);

    // The crash report goes to the user folder and into the log from now on.
    StackTracePrint::setCrashFile(resourceManager.getUserDataPath() + "crash.log");
    StackTracePrint::setLogFile(resourceManager.getLogFile());
    ScopeExit crashLog([] { StackTracePrint::setLogFile(std::string()); });

    ExitSignal::install();
    ScopeExit signals([] { ExitSignal::uninstall(); });

    if (resourceManager.isServerMode())
    {
        if (!boost::filesystem::exists(resourceManager.getServerModeLevel()))
        {
            BD_LOG_ERR("Wanted level not found: " + logText(resourceManager.getServerModeLevel()));
            return 1;
        }
        return runDedicatedServer();
    }
    return runClient();
}

std::pair<uint32_t, uint32_t> BDApplication::windowSizeFromSetting(const std::string& videoMode)
{
    std::istringstream stream(videoMode);
    stream.imbue(std::locale::classic());
    uint32_t width = 0;
    uint32_t height = 0;
    char separator = 0;
    stream >> width;
    if (stream)
        stream >> separator >> height;
    if (!stream)
        height = 0;
    if (width < 800)
        width = 800;
    if (height < 600)
        height = 600;
    return { width, height };
}

BDApplication::WindowPlan BDApplication::planWindow(std::pair<uint32_t, uint32_t> asked,
    const std::string& fullScreenSetting, std::pair<uint32_t, uint32_t> screen,
    const std::vector<std::pair<uint32_t, uint32_t>>& fullScreenModes)
{
    WindowPlan plan;
    if (fullScreenSetting == "Yes" && !fullScreenModes.empty())
    {
        // The closest mode by the sum of the differences; of two as close, the larger.
        auto distance = [&asked](const std::pair<uint32_t, uint32_t>& mode) {
            const int64_t dw = static_cast<int64_t>(mode.first) - static_cast<int64_t>(asked.first);
            const int64_t dh = static_cast<int64_t>(mode.second) - static_cast<int64_t>(asked.second);
            return (dw < 0 ? -dw : dw) + (dh < 0 ? -dh : dh);
        };
        const std::pair<uint32_t, uint32_t>* best = nullptr;
        for (const std::pair<uint32_t, uint32_t>& mode : fullScreenModes)
        {
            if (best == nullptr || distance(mode) < distance(*best)
                || (distance(mode) == distance(*best)
                    && static_cast<uint64_t>(mode.first) * mode.second > static_cast<uint64_t>(best->first) * best->second))
                best = &mode;
        }
        plan.width = best->first;
        plan.height = best->second;
        plan.fullScreen = true;
        return plan;
    }
    plan.width = asked.first;
    plan.height = asked.second;
    if (screen.first > 0 && plan.width > screen.first)
        plan.width = std::max<uint32_t>(screen.first, 800);
    if (screen.second > 0 && plan.height > screen.second)
        plan.height = std::max<uint32_t>(screen.second, 600);
    return plan;
}

int BDApplication::runDedicatedServer()
{
    // The operator waits for the server's lines (the port to give the players above all),
    // also through a pipe or a service's journal, where standard output is not flushed line
    // by line on its own: each line goes out as it is written.
    std::cout << std::unitbuf;
    ScopeExit lineByLine([] { std::cout << std::nounitbuf; });

    BD_LOG_INF("Initializing");
    Random::seedFromTime();
    ResourceManager& resources = ResourceManager::getSingleton();
    ConfigManager configManager(resources.getConfigPath(), std::string(), resources.getSoundPath());

    BD_LOG_INF("Launching server");
    BDServer server;
    const std::string& creator = resources.getServerModeCreator();
    if (!server.startServer(creator, resources.getServerModeLevel(), ServerMode::multiPlayer, !creator.empty()))
    {
        BD_LOG_ERR("Could not start server !!!");
        return 1;
    }
    // The operator needs the port to give the players (also when the log level hides it).
    const std::string listening = "Server listening on port " + Helper::toString(static_cast<int32_t>(server.getListeningPort()));
    BD_LOG_INF(listening);
    if (LogManager::getSingleton().getLevel() > static_cast<int32_t>(LogLevel::normal))
        std::cout << listening << std::endl;

    // The game runs on the server thread until it ends. A signal (Ctrl+C, a service
    // manager's stop) asks the server thread to end the game; the watcher leaves once the
    // wait is over either way.
    std::atomic<bool> gameOver(false);
    std::thread watcher([&server, &gameOver] {
        while (!gameOver.load())
        {
            if (ExitSignal::wait(-1))
            {
                BD_LOG_INF("Stop requested by signal");
                server.requestStop();
                return;
            }
        }
    });
    const bool waited = server.waitForGameEnd();
    gameOver.store(true);
    ExitSignal::wake();
    watcher.join();

    if (!waited)
    {
        BD_LOG_ERR("Could not wait for end of game !!!");
        return 1;
    }
    BD_LOG_INF("Stopping server...");
    server.stopServer();
    return 0;
}

Ogre::RenderWindow* BDApplication::createRenderWindow(sf::Window& window, Ogre::Root& root, const std::string& title,
    uint32_t width, uint32_t height, bool fullScreen)
{
    // Ogre draws with the SFML window's GL context, which is current on this thread; the
    // SFML window keeps the buffer swap.
    window.setActive(true);
    Ogre::NameValuePairList params;
    params["currentGLContext"] = "true";
    params["externalGLControl"] = "true";
    return root.createRenderWindow(title, width, height, fullScreen, &params);
}

int BDApplication::runClient()
{
    // The window system is X11: without a display the window cannot open.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
    {
        BD_LOG_WRN("No display: the game window cannot open. Run a dedicated server with --server <level>");
        return 1;
    }

    {
        // Starts the audio device before anything else uses it.
        sf::Music warmUp;
    }
    Random::seedFromTime();
    Platform::keepFreedMemoryForReuse();
    ResourceManager& resources = ResourceManager::getSingleton();

    // Ogre's own log goes to a file only, not to the console.
    auto ogreLog = std::make_unique<Ogre::LogManager>();
    ogreLog->createLog(resources.getUserDataPath() + "Ogre.log", true, false, false);

    BD_LOG_INF("Creating OGRE::Root instance; Plugins path: " + resources.getPluginsPath());
    // The render system opens the display as its plug-in loads.
    std::unique_ptr<Ogre::Root> root;
    try
    {
        root = std::make_unique<Ogre::Root>(resources.getPluginsPath(), "", "");
    }
    catch (const Ogre::Exception& e)
    {
        windowCannotOpen(display, ogreErrorText(e));
    }
    auto configManager
        = std::make_unique<ConfigManager>(resources.getConfigPath(), resources.getUserCfgFile(), resources.getSoundPath());
    if (!configManager->setupRenderSystem(*root))
        return 1;

    // The window library does not survive a display that cannot give it a GL window.
    const std::string displayProblem = Platform::displayProblem(display);
    if (!displayProblem.empty())
        windowCannotOpen(display, displayProblem);

    auto overlaySystem = std::make_unique<Ogre::OverlaySystem>();
    const std::string title = "Barrowdeep " + version;

    BD_LOG_INF("Creating window...");
    const std::pair<uint32_t, uint32_t> asked
        = windowSizeFromSetting(configManager->getUserSetting(1, "Video Mode", "800 x 600", false));
    const sf::VideoMode desktop = sf::VideoMode::getDesktopMode();
    std::vector<std::pair<uint32_t, uint32_t>> fullScreenModes;
    for (const sf::VideoMode& mode : sf::VideoMode::getFullscreenModes())
        fullScreenModes.emplace_back(mode.width, mode.height);
    const WindowPlan plan = planWindow(asked, configManager->getUserSetting(1, "Full Screen", "No", false),
        { desktop.width, desktop.height }, fullScreenModes);
    const std::pair<uint32_t, uint32_t> size(plan.width, plan.height);
    const bool fullScreen = plan.fullScreen;
    if (size != asked)
        BD_LOG_INF("Video mode " + Helper::toString(asked.first) + " x " + Helper::toString(asked.second)
            + (fullScreen ? " is not a mode of the display" : " does not fit the screen") + ": the window opens at "
            + Helper::toString(size.first) + " x " + Helper::toString(size.second));
    sf::ContextSettings context;
    context.depthBits = 24;
    context.stencilBits = 8;
    context.majorVersion = 3;
    context.minorVersion = 3;
    auto window = std::make_unique<sf::Window>(sf::VideoMode(size.first, size.second, sf::VideoMode::getDesktopMode().bitsPerPixel),
        title, fullScreen ? sf::Style::Fullscreen : sf::Style::Default, context);
    window->setPosition(sf::Vector2i(0, 0));
    window->setMouseCursorVisible(false);
    StateProbe::setWindowHandle(static_cast<uint64_t>(window->getSystemHandle()));

    Ogre::RenderWindow* renderWindow = nullptr;
    try
    {
        root->initialise(false, "OGRE Render Window");
        renderWindow = createRenderWindow(*window, *root, title, size.first, size.second, fullScreen);
    }
    catch (const Ogre::Exception& e)
    {
        windowCannotOpen(display, ogreErrorText(e));
    }
    ScopeExit renderTarget([&] { root->destroyRenderTarget(renderWindow); });
    renderWindow->setVisible(true);

    resources.addOgreResourceLocations();
    Platform::setWindowIcon(*window, resources.getGeneratedDataPath() + "gui/BarrowdeepIcon.png");

    // The shader generator's own library, from Ogre's media folder.
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string media = BD_OGRE_MEDIA_DIR;
    for (const char* folder : { "/ShadowVolume", "/RTShaderLib/materials", "/RTShaderLib/GLSL" })
        groups.addResourceLocation(media + folder, "FileSystem", Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME);

    if (!Ogre::RTShader::ShaderGenerator::initialize())
    {
        BD_LOG_ERR("FATAL:Failed to initialize the Real Time Shader System, exiting");
        return 1;
    }
    ScopeExit shaderGenerator([] { Ogre::RTShader::ShaderGenerator::destroy(); });
    auto techniqueResolver
        = std::make_unique<OgreBites::SGTechniqueResolverListener>(Ogre::RTShader::ShaderGenerator::getSingletonPtr());
    Ogre::MaterialManager::getSingleton().addListener(techniqueResolver.get());
    ScopeExit resolver([&] {
        Ogre::MaterialManager::getSingleton().removeListener(techniqueResolver.get());
        techniqueResolver.reset();
    });

    groups.initialiseAllResourceGroups();

    auto musicPlayer = std::make_unique<MusicPlayer>(resources.getMusicPath(), resources.listMusicResources());
    auto soundEffects = std::make_unique<SoundEffectsManager>();
    auto server = std::make_unique<BDServer>();
    auto client = std::make_unique<BDClient>();
    auto renderManager = std::make_unique<RenderManager>(overlaySystem.get());

    Ogre::MaterialManager::getSingleton().setActiveScheme(Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);

    auto gui = std::make_unique<Gui>(soundEffects.get(), resources.getCeguiLogFile(), renderWindow);
    auto textRenderer = std::make_unique<TextRenderer>();
    textRenderer->addTextBox("DebugMessages", welcomeText, 840, 30, 50, 70, Ogre::ColourValue::Green);
    textRenderer->addTextBox(pointerInfoBox, "", 0, 0, 200, 50, Ogre::ColourValue::White);

    auto frameListener
        = std::make_unique<BDFrameListener>(resources.getConfigPath() + "mainmenuscene.cfg", renderWindow, gui.get());
    root->addFrameListener(frameListener.get());
    ScopeExit frameListenerRegistration([&] { root->removeFrameListener(frameListener.get()); });

    // Main loop: every pending window event, then one frame.
    BD_LOG_INF("Entering the main loop");
    uint64_t frames = 0;
    try
    {
        bool running = true;
        while (running)
        {
            sf::Event event;
            while (window->pollEvent(event))
            {
                if (event.type == sf::Event::Closed)
                {
                    BD_LOG_INF("Requested window close ....");
                    frameListener->requestExit();
                    break;
                }
                if (event.type == sf::Event::Resized)
                {
                    renderWindow->resize(event.size.width, event.size.height);
                    frameListener->windowResized(renderWindow);
                }
                ModeManager* modeManager = frameListener->getModeManager();
                if (modeManager != nullptr)
                    GuiGuard::run("an input event", [&] { modeManager->getInputManager().handleEvent(event); });
            }
            if (ExitSignal::requested() && !frameListener->isExitRequested())
            {
                BD_LOG_INF("Exit requested by signal");
                frameListener->requestExit();
            }
            // A GUI fault ends the frame early, never the game: the next frame goes on.
            GuiGuard::run("a frame", [&] { running = root->renderOneFrame(); });
            window->display();
            ++frames;
        }
    }
    catch (...)
    {
        logMainLoopException();
        throw;
    }

    BD_LOG_INF("Main loop ended after " + Helper::toString(frames) + " frames");
    BD_LOG_INF("Disconnecting client...");
    // The screen is still there: a replay the player chose to keep is kept.
    client->disconnect(frameListener->keepsReplay());
    BD_LOG_INF("Stopping server...");
    server->stopServer();
    frameListenerRegistration.release();
    // The screens and the GUI still draw while they go (a closing window repaints): the
    // render window and the shader system outlive them.
    frameListener.reset();
    textRenderer.reset();
    gui.reset();
    resolver.release();
    shaderGenerator.release();
    renderTarget.release();
    renderManager.reset();
    client.reset();
    server.reset();
    soundEffects.reset();
    musicPlayer.reset();
    window.reset();
    overlaySystem.reset();
    configManager.reset();
    root.reset();
    return 0;
}

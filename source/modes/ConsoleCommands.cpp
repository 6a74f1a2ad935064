// The console's command table and its handlers. Commands that change the game send their
// words to the server (client handler sendConsoleCommandToServer) and act there on the
// server's map; the others act at once on the client's own view and do nothing on the
// server. Numbers are read leniently (a word that is no number reads as 0); the services a
// client handler needs are the running client's singletons, and a handler run without them
// reports it and fails.
#include "modes/ConsoleCommands.h"

#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "goals/Goal.h"
#include "modes/AbstractModeManager.h"
#include "modes/ConsoleHelpTexts.h"
#include "modes/ConsoleInterface.h"
#include "modes/GameMode.h"
#include "modes/InputManager.h"
#include "modes/ModeManager.h"
#include "network/BDServer.h"
#include "render/BDFrameListener.h"
#include "render/RenderManager.h"
#include "rooms/Room.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreCamera.h>
#include <OgreLight.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreShadowCameraSetupLiSPSM.h>
#include <OgreViewport.h>

#include <algorithm>
#include <limits>
#include <locale>
#include <sstream>

namespace
{
using Args = Command::ArgumentList;
using Result = Command::Result;

// The mode lists that registerConsoleCommands hands to addCommand. They are built during static
// initialisation, so registration has to run after that and not from another static object's
// constructor.
const std::vector<ModeType> GAME_AND_EDITOR = {ModeType::game, ModeType::editor};
const std::vector<ModeType> GAME_ONLY = {ModeType::game};

std::string sixDigits(double value)
{
    return Helper::toStringWithPrecision(value, 6);
}

// ---- services of the running client ----

BDFrameListener* frameListener(ConsoleInterface& console)
{
    // A missing listener is reported here, so callers only test the pointer and return failure
    // without a second message. The singleton is asked for on each run instead of being kept
    // between commands.
    BDFrameListener* listener = BDFrameListener::getSingletonPtr();
    if (listener == nullptr)
        console.print("This command needs the game's view");
    return listener;
}

Ogre::SceneManager* sceneManager(ConsoleInterface& console)
{
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    // Both the manager and its scene have to exist. One message covers the two cases, because the
    // command can do nothing in either.
    if (renderManager == nullptr || renderManager->getSceneManager() == nullptr)
    {
        console.print("This command needs the game's view");
        return nullptr;
    }
    return renderManager->getSceneManager();
}

Ogre::Camera* activeCamera(ConsoleInterface& console)
{
    BDFrameListener* listener = frameListener(console);
    // frameListener has already printed the reason here. The other message below is for a view
    // that exists but has no active camera.
    if (listener == nullptr)
        return nullptr;
    Ogre::Camera* camera = listener->getActiveCamera();
    if (camera == nullptr)
        console.print("This command needs the game's camera");
    return camera;
}

Ogre::Light* mouseLight(ConsoleInterface& console)
{
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    // A light returned from here also proves that the RenderManager singleton exists.
    // clientSetShadowCameraFovy relies on this when it uses the manager after testing only the
    // light.
    if (renderManager == nullptr || renderManager->getMouseLight() == nullptr)
    {
        console.print("This command needs the game's view");
        return nullptr;
    }
    return renderManager->getMouseLight();
}

GameMap* clientGameMap(ConsoleInterface& console)
{
    BDFrameListener* listener = frameListener(console);
    // When the listener is missing, frameListener has printed the reason by now, so clientList can
    // simply fail on null.
    return listener != nullptr ? listener->getClientGameMap() : nullptr;
}

//! The scene's shadow camera set-up when it is a LiSPSM one; null (reported) otherwise.
Ogre::LiSPSMShadowCameraSetup* lispsmSetup(ConsoleInterface& console)
{
    Ogre::SceneManager* scene = sceneManager(console);
    if (scene == nullptr)
        return nullptr;
    // The raw pointer is only borrowed, as the scene keeps the set-up alive through its shared
    // pointer. A dynamic_cast of null gives null, so a scene without any set-up ends in the same
    // message as one with another kind.
    auto* setup = dynamic_cast<Ogre::LiSPSMShadowCameraSetup*>(scene->getShadowCameraSetup().get());
    if (setup == nullptr)
        console.print("The scene's shadow camera set-up is not a LiSPSM set-up");
    return setup;
}

// ---- server-side commands ----

Result serverAddCreature(const Args& args, ConsoleInterface& console, GameMap& gameMap)
{
    // The command's own word is args[0], so six entries mean five words of creature data. With
    // "addcreature a b c d" the size is 5 and the line is refused.
    if (args.size() < 6)
    {
        console.print("Invalid number of arguments\n");
        return Result::invalidArgument;
    }
    std::string joined;
    for (size_t i = 1; i < args.size(); ++i)
    {
        // The console has split the line into words; they are joined again with tabs to give the
        // creature reader one stream. The words "a", "b" and "c" become "a", tab, "b", tab, "c",
        // with no tab at either end.
        if (i > 1)
            joined += "\t";
        joined += args[i];
    }
    std::stringstream is(joined);
    // The classic locale keeps the dot as decimal separator, whatever locale the server process
    // runs with.
    is.imbue(std::locale::classic());
    // From here until addToGameMap this function owns the creature, so a refusal in between has to
    // delete it. A null result leaves nothing to free.
    Creature* creature = Creature::getCreatureFromStream(&gameMap, is);
    if (creature == nullptr)
    {
        BD_LOG_INF("Cannot creature proper creature from string=" + logText(joined));
        return Result::failure;
    }

    // The line comes from a client: a creature off the map, of an unknown class or under a
    // name already in use would break the map, so it is refused.
    const std::string& className = creature->getDefinitionString();
    // An empty class name and "DefaultWorker" pass without a lookup, since they need not be in the
    // map's class list. Any other name must be found there.
    const bool knownClass = className.empty() || className == "DefaultWorker"
        || gameMap.getCreatureDefinitionByName(className) != nullptr;
    // The name "autoname" is exempt from the duplicate test, so it may be used in any number of
    // lines. Other names must be free on the server's map at this moment.
    if (creature->getPositionTile(&gameMap) == nullptr || !knownClass
        || (creature->getName() != "autoname" && gameMap.getCreature(creature->getName()) != nullptr))
    {
        BD_LOG_INF("Cannot creature proper creature from string=" + logText(joined));
        // The delete comes after the log line and after the last use of className, which may refer
        // to text inside the creature.
        delete creature;
        return Result::failure;
    }

    // All tests are done before this call, because from here on the creature belongs to the map
    // and is no longer deleted here. The definition is set up only after the creature has been
    // added.
    creature->addToGameMap(&gameMap);
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    // Without a ConfigManager the default worker definition is passed as null instead of being
    // read through a null pointer.
    creature->setupDefinition(gameMap, config != nullptr ? config->getCreatureDefinitionDefaultWorker() : nullptr);
    // The coordinates do not change. The call is made last, when the creature is on the map and
    // has its definition.
    creature->setPosition(creature->getPosition());
    return Result::success;
}

Result serverAddGold(const Args& args, ConsoleInterface&, GameMap& gameMap)
{
    // The words are typed in the reverse order of the call's arguments: "addgold 1 500" calls
    // addGoldToSeat(500, 1). Words after the third are ignored.
    if (args.size() < 3)
        return Result::invalidArgument;
    gameMap.addGoldToSeat(Helper::toInt(args[2]), Helper::toInt(args[1]));
    return Result::success;
}

Result serverAddMana(const Args& args, ConsoleInterface&, GameMap& gameMap)
{
    // Same order as in serverAddGold: "addmana 2 300" calls addManaToSeat(300, 2).
    if (args.size() < 3)
        return Result::invalidArgument;
    gameMap.addManaToSeat(Helper::toInt(args[2]), Helper::toInt(args[1]));
    return Result::success;
}

Result serverCreatureVisDebug(const Args& args, ConsoleInterface&, GameMap& gameMap)
{
    if (args.size() < 2)
        return Result::invalidArgument;
    gameMap.consoleToggleCreatureVisualDebug(args[1]);
    return Result::success;
}

Result serverLogFloodFill(const Args&, ConsoleInterface&, GameMap& gameMap)
{
    gameMap.logFloodFill();
    return Result::success;
}

Result serverSeatVisualDebug(const Args& args, ConsoleInterface&, GameMap& gameMap)
{
    if (args.size() < 2)
        return Result::invalidArgument;
    gameMap.consoleToggleSeatVisualDebug(Helper::toInt(args[1]));
    return Result::success;
}

Result serverSetCreatureDest(const Args& args, ConsoleInterface&, GameMap& gameMap)
{
    // Four entries are the command word, the creature's name and two whole numbers, which are
    // passed on in the order typed: "setcreaturedest Imp3 4 7" calls the map with Imp3, 4 and 7.
    if (args.size() < 4)
        return Result::invalidArgument;
    gameMap.consoleSetCreatureDestination(args[1], Helper::toInt(args[2]), Helper::toInt(args[3]));
    return Result::success;
}

Result serverSetCreatureLevel(const Args& args, ConsoleInterface&, GameMap& gameMap)
{
    if (args.size() < 3)
        return Result::invalidArgument;
    // The level is read as unsigned and capped at the largest int32_t before the cast, which would
    // otherwise make large values negative. For example, 3000000000 becomes 2147483647, while 12
    // stays 12.
    const uint32_t level = std::min<uint32_t>(Helper::toUInt(args[2]), std::numeric_limits<int32_t>::max());
    gameMap.consoleSetCreatureLevel(args[1], static_cast<int32_t>(level));
    return Result::success;
}

Result serverToggleFow(const Args&, ConsoleInterface&, GameMap& gameMap)
{
    gameMap.toggleFogOfWar();
    return Result::success;
}

Result serverUnlockSkills(const Args&, ConsoleInterface&, GameMap& gameMap)
{
    gameMap.unlockAllSkills();
    return Result::success;
}

// ---- camera flights ----

Result clientCatmullSpline(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    // Five entries are the command word and two coordinate pairs, the least that makes a path.
    if (args.size() < 5)
    {
        console.print("\nERROR:  You need to specify at least two coordinate's pair.\n");
        return Result::invalidArgument;
    }
    BDFrameListener* listener = frameListener(console);
    if (listener == nullptr || listener->getCameraManager() == nullptr)
        return Result::failure;

    std::vector<Ogre::Vector2> points;
    // Takes the words two at a time and drops a last word without a partner. For "catmullspline 1
    // 2 3 4 5" the size is 6: i = 1 gives (1, 2), i = 3 gives (3, 4), and i = 5 stops the loop
    // because 5 + 1 is not below 6.
    for (size_t i = 1; i + 1 < args.size(); i += 2)
    {
        console.print("Adding nodes: " + args[i] + ", " + args[i + 1]);
        // Coordinates are read as whole numbers and only then turned into floats for the vector.
        points.emplace_back(static_cast<float>(Helper::toInt(args[i])), static_cast<float>(Helper::toInt(args[i + 1])));
    }
    listener->getCameraManager()->startPathFlight(points);
    return Result::success;
}

Result clientCircleAround(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    if (args.size() < 4)
    {
        console.print("\nERROR:  You need to specify an circle center (two coordinates) and circle radius\n");
        return Result::invalidArgument;
    }
    BDFrameListener* listener = frameListener(console);
    if (listener == nullptr || listener->getCameraManager() == nullptr)
        return Result::failure;
    const double x = Helper::toDouble(args[1]);
    const double y = Helper::toDouble(args[2]);
    // The radius is read as an unsigned number, so a negative one cannot reach the flight; the
    // centre may be negative.
    const double radius = static_cast<double>(Helper::toUInt(args[3]));
    // A level script's numbers may be any size: the centre is brought into range, not cast.
    listener->getCameraManager()->startCircleFlight(Helper::truncateToInt32(x), Helper::truncateToInt32(y), radius);
    return Result::success;
}

// ---- scene and rendering ----

Result clientLight(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    // One or two colour values are refused before the scene is looked up. What remains is size 1,
    // which shows the light, and size 4 or more, which sets it, so args[1] to args[3] exist
    // further down.
    if (args.size() == 2 || args.size() == 3)
    {
        console.print("To set a colour value, 3 colour values are needed");
        return Result::invalidArgument;
    }
    Ogre::SceneManager* scene = sceneManager(console);
    if (scene == nullptr)
        return Result::failure;
    if (args.size() == 1)
    {
        console.print("Current ambient light is:" + Helper::toString(scene->getAmbientLight()));
        return Result::success;
    }
    // Alpha is fixed at 1, as only red, green and blue are typed. The values are passed on without
    // limiting them: "light 0.5 0.5 0.5" gives a medium grey.
    Ogre::ColourValue colour(Helper::toFloat(args[1]), Helper::toFloat(args[2]), Helper::toFloat(args[3]), 1.0f);
    scene->setAmbientLight(colour);
    // The answer is read back from the scene, so it shows the light now in force and not the typed
    // words.
    console.print("\nAmbient light set to:\n" + Helper::toString(scene->getAmbientLight()));
    return Result::success;
}

Result clientEnableZPrePass(const Args&, ConsoleInterface& console, AbstractModeManager&)
{
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    if (renderManager == nullptr)
    {
        console.print("This command needs the game's view");
        return Result::failure;
    }
    renderManager->setup();
    renderManager->setZPrePassEnabled(true);
    console.print("\nsetting up mRenderManager setup() \n ZPreePass enabled, to see it press CapsLock");
    return Result::success;
}

Result clientShadowTextureCount(const Args&, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::SceneManager* scene = sceneManager(console);
    if (scene == nullptr)
        return Result::failure;
    // The scene keeps one configuration entry for each shadow texture, so the length of the list
    // is the number of textures.
    console.print("Current shadow texture's number is  " + Helper::toString(static_cast<uint64_t>(scene->getShadowTextureConfigList().size())));
    return Result::success;
}

//! Depth first from the node, the node before its children.
template <typename Visit>
void walkNodes(Ogre::SceneNode* node, const Visit& visit)
{
    // Visiting the node before the loop gives parents before children, so in the printed list a
    // node's whole subtree follows it directly. The recursion goes as deep as the scene tree.
    visit(node);
    for (unsigned short i = 0; i < node->numChildren(); ++i)
    {
        // getChild returns the base type Node, while the visitors need a SceneNode. A child of
        // another type is left out together with everything below it.
        auto* child = dynamic_cast<Ogre::SceneNode*>(node->getChild(i));
        if (child != nullptr)
            walkNodes(child, visit);
    }
}

Result clientPrintNodes(const Args&, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::SceneManager* scene = sceneManager(console);
    if (scene == nullptr)
        return Result::failure;
    // The root node is part of the walk, so its name is the first line printed.
    walkNodes(scene->getRootSceneNode(), [&console](Ogre::SceneNode* node) { console.print(node->getName()); });
    return Result::success;
}

Result clientPrintEntities(const Args&, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::SceneManager* scene = sceneManager(console);
    if (scene == nullptr)
        return Result::failure;
    walkNodes(scene->getRootSceneNode(), [&console](Ogre::SceneNode* node) {
        // Everything attached to a node is listed, which includes lights and cameras as well as
        // entities. A node without attached objects prints nothing.
        for (unsigned short i = 0; i < node->numAttachedObjects(); ++i)
            console.print(node->getAttachedObject(i)->getName());
    });
    return Result::success;
}

Result clientListMeshAnims(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    if (args.size() < 2)
    {
        console.print("\nERROR : Need to specify name of mesh");
        return Result::invalidArgument;
    }
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    if (renderManager == nullptr)
    {
        console.print("This command needs the game's view");
        return Result::failure;
    }
    console.print("\nAnimations for " + args[1] + ": " + renderManager->consoleListAnimationsForMesh(args[1]));
    return Result::success;
}

Result clientTriggerCompositor(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    if (args.size() < 2)
    {
        console.print("ERROR: Needs name of compositor");
        return Result::invalidArgument;
    }
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    if (renderManager == nullptr)
    {
        console.print("This command needs the game's view");
        return Result::failure;
    }
    renderManager->enableCompositor(args[1]);
    return Result::success;
}

Result clientSetCameraFovy(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::Camera* camera = activeCamera(console);
    if (camera == nullptr)
        return Result::failure;
    // The console works in degrees and the camera in radians: the first factor is pi / 180 and the
    // second is 180 / pi. Typing 45 stores about 0.7854, and the query form turns that back into
    // about 45.
    if (args.size() >= 2)
        camera->setFOVy(Ogre::Radian(Helper::toFloat(args[1]) * 0.017453292f));
    else
        console.print("Camera FOVy :" + sixDigits(camera->getFOVy().valueRadians() * 57.29578f));
    return Result::success;
}

Result clientShadowClip(const Args& args, ConsoleInterface& console, bool far)
{
    Ogre::Light* light = mouseLight(console);
    if (light == nullptr)
        return Result::failure;
    // One body serves setShadowFarClipDistance and setShadowNearClipDistance. The flag selects the
    // light's property and this word for the text, and it has to select the same side in each
    // branch below.
    const std::string which = far ? "far" : "near";
    if (args.size() >= 2)
    {
        const float value = Helper::toFloat(args[1]);
        if (far)
            light->setShadowFarClipDistance(value);
        else
            light->setShadowNearClipDistance(value);
        // Reads the distance back from the light, so the message shows what the light holds after
        // the setter ran.
        const float stored = far ? light->getShadowFarClipDistance() : light->getShadowNearClipDistance();
        console.print("Shadow " + which + " clip distance is equal to " + sixDigits(stored));
    }
    else
    {
        const float stored = far ? light->getShadowFarClipDistance() : light->getShadowNearClipDistance();
        console.print("Current shadow " + which + " clip distance is" + sixDigits(stored));
    }
    return Result::success;
}

Result clientSetShadowCameraFovy(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::SceneManager* scene = sceneManager(console);
    // The light is looked up only when the scene was found, so a missing view is reported once and
    // not twice.
    Ogre::Light* light = scene != nullptr ? mouseLight(console) : nullptr;
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    // The order of these tests matters: a light that is not null implies a RenderManager that is
    // not null, and only then is the manager used. The viewport's camera is needed by the shadow
    // set-up below.
    if (light == nullptr || renderManager->getViewport() == nullptr
        || renderManager->getViewport()->getCamera() == nullptr)
    {
        return Result::failure;
    }

    // A second run reuses the camera that the first one made.
    const std::string cameraName = "mShadowCam";
    Ogre::Camera* shadowCamera = scene->hasCamera(cameraName) ? scene->getCamera(cameraName)
                                                               : scene->createCamera(cameraName);
    // The set-up places the camera through its node.
    if (shadowCamera->getParentSceneNode() == nullptr)
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(shadowCamera);
    // 2.5307274 radians is 145 degrees. With equal inner and outer angles the cone has no soft
    // edge. The light keeps this range after the command, in the query form too.
    light->setSpotlightRange(Ogre::Radian(2.5307274f), Ogre::Radian(2.5307274f), 1.0f);
    Ogre::Viewport* viewport = renderManager->getViewport();
    // The scene's own set-up fills in shadowCamera from the view camera and the light, for shadow
    // texture 0.
    scene->getShadowCameraSetup()->getShadowCamera(scene, viewport->getCamera(), viewport, light, shadowCamera, 0);
    // This has to follow getShadowCamera, which configures the same camera and could replace an
    // angle set earlier. For the same reason the query form shows the angle that the set-up chose.
    if (args.size() >= 2)
        shadowCamera->setFOVy(Ogre::Degree(Helper::toFloat(args[1])));
    else
        console.print("Current shadow light camera FOVy is " + sixDigits(shadowCamera->getFOVy().valueDegrees()));
    return Result::success;
}

Result clientSetOptimalAdjustFactor(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::LiSPSMShadowCameraSetup* setup = lispsmSetup(console);
    if (setup == nullptr)
        return Result::failure;
    // With a value the factor is set without any answer in the console; without one the current
    // factor is printed. The next two handlers follow the same pattern.
    if (args.size() >= 2)
        setup->setOptimalAdjustFactor(Helper::toFloat(args[1]));
    else
        console.print("Current optimal adjust factor parameter n is " + sixDigits(setup->getOptimalAdjustFactor()));
    return Result::success;
}

Result clientSetUseOptimalAdjust(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::LiSPSMShadowCameraSetup* setup = lispsmSetup(console);
    if (setup == nullptr)
        return Result::failure;
    // The query prints the flag as 1 or 0 and not as a word.
    if (args.size() >= 2)
        setup->setUseSimpleOptimalAdjust(Helper::toBool(args[1]));
    else
        console.print(std::string("Current usage of simple optimal adjust is ")
            + (setup->getUseSimpleOptimalAdjust() ? "1" : "0"));
    return Result::success;
}

Result clientSetCameraLightDirectionThreshold(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    Ogre::LiSPSMShadowCameraSetup* setup = lispsmSetup(console);
    if (setup == nullptr)
        return Result::failure;
    // The threshold is typed in whole degrees. It is wrapped in Ogre::Degree because the setter
    // takes a Radian, and Ogre converts between the two; a bare number would count as radians.
    if (args.size() >= 2)
        setup->setCameraLightDirectionThreshold(Ogre::Degree(static_cast<float>(Helper::toInt(args[1]))));
    else
        console.print("Current camera light direction threshold is "
            + sixDigits(setup->getCameraLightDirectionThreshold().valueDegrees()));
    return Result::success;
}

// ---- information and settings ----

Result clientFps(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    BDFrameListener* listener = frameListener(console);
    if (listener == nullptr)
        return Result::failure;
    FrameRateCap& cap = listener->getFrameRateCap();
    if (args.size() >= 2)
    {
        // The cap divides by the rate: 0 and negative rates are refused, the cap stays.
        const int32_t rate = Helper::toInt(args[1]);
        // The minimum is tested on the signed number, before the cast to unsigned. A rate that the
        // cap itself turns down takes the same path, so the confirmation below is printed only for
        // a rate that the cap accepted.
        if (rate < FrameRateCap::MIN_FRAME_RATE || !cap.setMaxFrameRate(static_cast<uint32_t>(rate)))
        {
            console.print("\nThe maximum framerate must be between " + Helper::toString(FrameRateCap::MIN_FRAME_RATE)
                + " and " + Helper::toString(FrameRateCap::MAX_FRAME_RATE));
            return Result::invalidArgument;
        }
        console.print("\nMaximum framerate set to: " + Helper::toString(rate));
    }
    else
        console.print("\nCurrent maximum framerate is " + Helper::toString(cap.getMaxFrameRate()) + "\n");
    return Result::success;
}

Result clientGetPosition(const Args&, ConsoleInterface& console, AbstractModeManager&)
{
    InputManager* input = InputManager::getSingletonPtr();
    if (input == nullptr)
    {
        console.print("This command needs the game's view");
        return Result::failure;
    }
    console.print("X: " + Helper::toString(input->mXPos) + " Y: " + Helper::toString(input->mYPos));
    return Result::success;
}

Result clientSetLogLevel(const Args& args, ConsoleInterface& console, AbstractModeManager&)
{
    if (args.size() < 2)
    {
        console.print("\nERROR : Need to specify log level or module + log level");
        return Result::invalidArgument;
    }
    LogManager* logManager = LogManager::getSingletonPtr();
    // Two entries set the global level, with the level in args[1]. With three or more, args[1] is
    // the module and the level moves to args[2], so "setloglevel 2" is global and "setloglevel
    // Room 2" concerns the module Room only.
    if (args.size() == 2)
    {
        const uint32_t level = Helper::toUInt(args[1]);
        console.print("\nSetting global log level to " + ConsoleCommands::logLevelName(level));
        if (logManager != nullptr)
            logManager->setLevel(static_cast<int32_t>(level));
        return Result::success;
    }
    const uint32_t level = Helper::toUInt(args[2]);
    console.print("\nSetting log for module '" + args[1] + "' to " + ConsoleCommands::logLevelName(level));
    if (logManager != nullptr)
        logManager->setModuleLevel(args[1].c_str(), static_cast<int32_t>(level));
    return Result::success;
}

std::string listCreatures(const GameMap& gameMap)
{
    std::stringstream buffer;
    // Without the classic locale, numbers in the table could get digit grouping or a decimal comma
    // from the user's settings.
    buffer.imbue(std::locale::classic());
    buffer << "Class:\tCreature name:\tLocation:\tColor:\tLHand:\tRHand\n\n";
    // Each creature writes its own row into the stream, so the column titles above have to match
    // what exportToStreamWithHeaders writes.
    for (Creature* creature : gameMap.getCreatures())
    {
        creature->exportToStreamWithHeaders(buffer);
        buffer << "\n";
    }
    return buffer.str();
}

std::string listClasses(const GameMap& gameMap)
{
    std::string buffer = "Class:\tMesh:\tHP:\tMana:\tSightRadius:\tDigRate:\tMovespeed:\n\n";
    for (uint32_t i = 0; i < gameMap.numCreatureDefinitions(); ++i)
    {
        // Definitions are fetched by index and an empty entry is skipped, so the table can have
        // fewer rows than numCreatureDefinitions reports.
        const CreatureDefinition* def = gameMap.getCreatureDefinition(static_cast<int32_t>(i));
        if (def == nullptr)
            continue;
        // Classes have no mana of their own: the column shows 0.
        buffer += def->getClassName() + "\t" + def->getMeshName() + "\t" + Helper::toString(def->getMinHp()) + "\t0\t"
            + Helper::toString(def->getTileSightRadius()) + "\t" + Helper::toString(def->getDigRate()) + "\t"
            + Helper::toString(def->getMoveSpeedGround()) + "\n";
    }
    return buffer;
}

std::string seatIdText(const Player* player)
{
    // A player without a seat shows as -1 instead of ending the listing; teamIdText does the same
    // for the team.
    return Helper::toString(player->getSeat() != nullptr ? player->getSeat()->getId() : -1);
}

std::string teamIdText(const Player* player)
{
    return Helper::toString(player->getSeat() != nullptr ? player->getSeat()->getTeamId() : -1);
}

std::string listPlayers(const GameMap& gameMap)
{
    std::string buffer = "Local player:\tNick:\tSeatId\tTeamId:\n\n";
    const Player* local = gameMap.getLocalPlayer();
    // The local player gets a section of its own, with "me" in place of an id. If there is none,
    // its titles stand without a row and the list of players still follows.
    if (local != nullptr)
        buffer += "me\t\t" + local->getNickname() + "\t" + seatIdText(local) + "\t" + teamIdText(local) + "\n\n";
    buffer += "Player:\tNick:\tSeatId\tTeamId:\n\n";
    for (const Player* player : gameMap.getPlayers())
    {
        buffer += Helper::toString(player->getId()) + "\t\t" + player->getNickname() + "\t" + seatIdText(player) + "\t"
            + teamIdText(player) + "\n\n";
    }
    return buffer;
}

std::string listNetwork(ModeType modeType)
{
    // The editor is tested first, so its answer wins even when a server is connected in the same
    // process.
    if (modeType == ModeType::editor)
        return "You are currently in the map editor.";
    BDServer* server = BDServer::getSingletonPtr();
    // A running server in this process means that this player hosts the game. Any other state
    // counts as being a client, without a look at the connection itself.
    if (server != nullptr && server->isConnected())
        return "You are currently acting as a server.";
    return "You are currently connected to a server.";
}

std::string listRooms(const GameMap& gameMap)
{
    std::string buffer = "Name:\tSeat Id:\tNum tiles:\n\n";
    for (const Room* room : gameMap.getRooms())
    {
        // Rooms without a seat are listed with -1, as players are.
        buffer += room->getName() + "\t" + Helper::toString(room->getSeat() != nullptr ? room->getSeat()->getId() : -1)
            + "\t" + Helper::toString(room->numCoveredTiles()) + "\n";
    }
    return buffer;
}

std::string listColours(const GameMap& gameMap)
{
    std::string buffer = "Number:\tRed:\tGreen:\tBlue:\n";
    for (const Seat* seat : gameMap.getSeats())
    {
        const Ogre::ColourValue& colour = seat->getColorValue();
        // The line break comes before each row here, not after it, so this table ends without one.
        buffer += "\n" + Helper::toString(seat->getId()) + "\t\t" + Helper::toString(colour.r) + "\t\t"
            + Helper::toString(colour.g) + "\t\t" + Helper::toString(colour.b);
    }
    return buffer;
}

std::string listGoals(const GameMap& gameMap)
{
    std::string buffer = "Unfinished Goals:\nGoal Name:\tDescription\n----------\t-----------\n";
    const Player* local = gameMap.getLocalPlayer();
    // Goals belong to the seat, so a missing local player or a player without a seat leads to null
    // here. Both headings are then printed with nothing below them.
    const Seat* seat = local != nullptr ? local->getSeat() : nullptr;
    if (seat != nullptr)
    {
        for (uint32_t i = 0; i < seat->numUncompleteGoals(); ++i)
        {
            const Goal* goal = seat->getUncompleteGoal(i);
            // Open goals show their description and completed ones, in the second loop, their
            // success message. Both texts are made for this seat, which is why it is passed along.
            if (goal != nullptr)
                buffer += goal->getName() + ":\t" + goal->getDescription(*seat) + "\n";
        }
    }
    buffer += "\n\nCompleted Goals:\nGoal Name:\tDescription\n----------\t-----------\n";
    if (seat != nullptr)
    {
        for (uint32_t i = 0; i < seat->numCompletedGoals(); ++i)
        {
            const Goal* goal = seat->getCompletedGoal(i);
            if (goal != nullptr)
                buffer += goal->getName() + ":\t" + goal->getSuccessMessage(*seat) + "\n";
        }
    }
    return buffer;
}

Result clientList(const Args& args, ConsoleInterface& console, AbstractModeManager& modeManager)
{
    // The bare command is a request for help and not an error, so it returns success.
    if (args.size() < 2)
    {
        console.print("lists available:\n\t\tclasses\tcreatures\tplayers\n\t\tnetwork\trooms\tcolors\n\t\tgoals\n");
        return Result::success;
    }
    const std::string& which = args[1];
    std::string buffer;
    // The network answer needs only the current mode and the server singleton. It is chosen before
    // the map lookup, so it also works where there is no client map.
    if (which == "network")
        buffer = listNetwork(modeManager.getCurrentModeType());
    else if (which == "creatures" || which == "classes" || which == "players" || which == "rooms"
        || which == "colors" || which == "colours" || which == "goals")
    {
        // The map is fetched only for a known list name, so a mistyped name gets the
        // unrecognised-list text and not a message about the view. A new list has to be added to
        // the condition above as well as to the chain below.
        GameMap* gameMap = clientGameMap(console);
        if (gameMap == nullptr)
            return Result::failure;
        if (which == "creatures")
            buffer = listCreatures(*gameMap);
        else if (which == "classes")
            buffer = listClasses(*gameMap);
        else if (which == "players")
            buffer = listPlayers(*gameMap);
        else if (which == "rooms")
            buffer = listRooms(*gameMap);
        else if (which == "goals")
            buffer = listGoals(*gameMap);
        else
            buffer = listColours(*gameMap);
    }
    else
        buffer = "ERROR:  Unrecognized list.  Type \"list\" with no arguments to see available lists.";
    // The text for an unrecognised name is printed here too, by the same path as a real list.
    console.print("+\n" + buffer + "\n");
    return Result::success;
}

Result clientTileVisualDebug(const Args&, ConsoleInterface& console, AbstractModeManager& modes)
{
    // The middle button opens a tile's information window while the flag is on.
    auto* modeManager = dynamic_cast<ModeManager*>(&modes);
    // Both casts can give null: the manager may be of another kind, and its current mode may not
    // be the in-game screen. In either case the flag is left alone and the message below is
    // printed.
    auto* gameMode = modeManager != nullptr ? dynamic_cast<GameMode*>(modeManager->getCurrentMode()) : nullptr;
    if (gameMode == nullptr)
    {
        console.print("This command needs the in-game screen");
        return Result::failure;
    }
    // The flag belongs to the current GameMode object, so it is read from there and inverted;
    // running the command twice restores the first state.
    gameMode->setTileInformationEnabled(!gameMode->isTileInformationEnabled());
    return Result::success;
}

// Builds a client handler from a getter and setter pair of the frame listener, so that commands
// such as farclip, nearclip and maxtime share one body. Called without a value, such a command
// prints the current one; with a value it sets it.
Command::ClientHandler valueCommand(float (BDFrameListener::*getter)() const, void (BDFrameListener::*setter)(float),
    const std::string& name)
{
    // The member pointers and the name are copied into the handler, which is stored by the console
    // and runs long after this call has returned. The listener is looked up at each run, so
    // registration does not need one to exist.
    return [getter, setter, name](const Args& args, ConsoleInterface& console, AbstractModeManager&) {
        BDFrameListener* listener = frameListener(console);
        if (listener == nullptr)
            return Result::failure;
        // The two small lambdas bind the listener for this one call only; floatValueCommand uses
        // them before it returns and does not keep them.
        return ConsoleCommands::floatValueCommand(
            args, console, [listener, getter]() { return (listener->*getter)(); },
            [listener, setter](float value) { (listener->*setter)(value); }, name);
    };
}

Command::ClientHandler printText(const std::string& text)
{
    return [&text](const Args&, ConsoleInterface& console, AbstractModeManager&) {
        console.print(text);
        return Result::success;
    };
}
} // namespace

// Exactly one of the two functions runs: the setter when a value was typed, the getter otherwise.
// As both come in from outside, the read-or-set behaviour does not depend on the frame listener.
Command::Result ConsoleCommands::floatValueCommand(const Command::ArgumentList& args, ConsoleInterface& console,
    const std::function<float()>& getter, const std::function<void(float)>& setter, const std::string& name)
{
    if (args.size() >= 2)
    {
        const float value = Helper::toFloat(args[1]);
        setter(value);
        // Shows the number as it was parsed and does not read it back through the getter. With
        // lenient reading, a word that is no number sets 0 and is reported as such.
        console.print("Value " + name + " set to " + sixDigits(value));
    }
    else
        console.print("Value " + name + " is: " + sixDigits(getter()));
    return Result::success;
}

// Names for the levels 0 to 3, used in the answers of clientSetLogLevel. A larger number gives
// "<Invalid>", so the function has a text for each input.
std::string ConsoleCommands::logLevelName(uint32_t level)
{
    switch (level)
    {
        case 0:
            return "TRIVIAL";
        case 1:
            return "NORMAL";
        case 2:
            return "WARNING";
        case 3:
            return "CRITICAL";
        default:
            return "<Invalid>";
    }
}

// Fills the console's table; each entry gives the name, the client handler, the server handler,
// the allowed modes and the aliases. The handlers are only stored here, and the client services
// are looked up later, when a command is typed.
void registerConsoleCommands(ConsoleInterface& cl)
{
    // The handlers come in two pairings: send with a server handler for commands that change the
    // server's map, and a client handler with none for those that stay local. A new command that
    // changes the game needs the first pairing, or its effect would remain on the client.
    const auto send = &ConsoleInterface::sendConsoleCommandToServer;
    const auto none = &ConsoleInterface::serverNoOp;
    const auto& GE = GAME_AND_EDITOR;
    const auto& G = GAME_ONLY;

    cl.addCommand("addcreature", send, serverAddCreature, GE, {});
    cl.addCommand("addgold", send, serverAddGold, GE, {});
    cl.addCommand("addmana", send, serverAddMana, GE, {});
    cl.addCommand("catmullspline", clientCatmullSpline, none, GE, {"hermitecatmullspline"});
    cl.addCommand("circlearound", clientCircleAround, none, GE, {});
    // The alias repeats the name: the first entry stays.
    cl.addCommand("creaturevisdebug", send, serverCreatureVisDebug, GE, {"creaturevisdebug"});
    cl.addCommand("enableZPrePass", clientEnableZPrePass, none, GE, {});
    cl.addCommand("farclip",
        valueCommand(&BDFrameListener::getActiveCameraFarClipDistance, &BDFrameListener::setActiveCameraFarClipDistance,
            "far clip distance"),
        none, GE, {});
    cl.addCommand("fps", clientFps, none, GE, {});
    cl.addCommand("getposition", clientGetPosition, none, GE, {});
    cl.addCommand("getshadowtexturecount", clientShadowTextureCount, none, GE, {});
    cl.addCommand("helpmessage", printText(ConsoleHelpTexts::HELP_MESSAGE), none, GE, {});
    cl.addCommand("keys", printText(ConsoleHelpTexts::getKeyTable()), none, GE, {});
    cl.addCommand("light", clientLight, none, GE, {});
    cl.addCommand("list", clientList, none, GE, {"ls"});
    cl.addCommand("listmeshanims", clientListMeshAnims, none, GE, {"listmeshanimations"});
    // Commands registered with G are refused in the editor: Command::executeClient returns
    // wrongMode before the words would be sent to the server.
    cl.addCommand("logfloodfill", send, serverLogFloodFill, G, {});
    cl.addCommand("maxtime",
        valueCommand(&BDFrameListener::getEventMaxTimeDisplay, &BDFrameListener::setEventMaxTimeDisplay,
            "event max time display"),
        none, GE, {});
    cl.addCommand("nearclip",
        valueCommand(&BDFrameListener::getActiveCameraNearClipDistance,
            &BDFrameListener::setActiveCameraNearClipDistance, "near clip distance"),
        none, GE, {});
    cl.addCommand("printentities", clientPrintEntities, none, GE, {});
    cl.addCommand("printnodes", clientPrintNodes, none, GE, {});
    cl.addCommand("seatvisualdebug", send, serverSeatVisualDebug, GE, {"seatvisdebug"});
    // The lambda only fixes the far flag, because clientShadowClip takes a bool where a client
    // handler takes the mode manager. The near command below passes false.
    cl.addCommand("setShadowFarClipDistance",
        [](const Args& args, ConsoleInterface& console, AbstractModeManager&) {
            return clientShadowClip(args, console, true);
        },
        none, GE, {});
    cl.addCommand("setShadowNearClipDistance",
        [](const Args& args, ConsoleInterface& console, AbstractModeManager&) {
            return clientShadowClip(args, console, false);
        },
        none, GE, {});
    cl.addCommand("setcamerafovy", clientSetCameraFovy, none, GE, {});
    cl.addCommand("setcameralightdirectionthreshold", clientSetCameraLightDirectionThreshold, none, GE, {});
    cl.addCommand("setcreaturedest", send, serverSetCreatureDest, GE, {"setcreaturedestination"});
    cl.addCommand("setcreaturelevel", send, serverSetCreatureLevel, GE, {});
    cl.addCommand("setloglevel", clientSetLogLevel, none, GE, {});
    cl.addCommand("setoptimaladjustfactor", clientSetOptimalAdjustFactor, none, GE, {});
    cl.addCommand("setuseoptimaladjust", clientSetUseOptimalAdjust, none, GE, {});
    cl.addCommand("setshadowcamerafovy", clientSetShadowCameraFovy, none, GE, {});
    // Needs the in-game screen, so only that mode is allowed; the handler still checks the current
    // mode object itself.
    cl.addCommand("tilevisualdebug", clientTileVisualDebug, none, G, {});
    cl.addCommand("togglefow", send, serverToggleFow, G, {"icanseedeadpeople"});
    cl.addCommand("triggercompositor", clientTriggerCompositor, none, GE, {});
    cl.addCommand("unlockskills", send, serverUnlockSkills, G, {});
}

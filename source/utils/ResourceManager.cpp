/*
 * Works out, once at start-up, each folder and file path the game uses, then registers the
 * resource folders with Ogre and names replays and screenshots. The constructor first settles the
 * read-only data paths, then checks the command line, creates the user's folders and moves the old
 * logs aside; the later steps build on the paths of the earlier ones. A bad option or a folder
 * that cannot be created ends the process with code 1 and a line on the standard error stream.
 * Folder paths are kept with a trailing slash, since file names are appended to them as plain
 * text.
 */
#include "utils/ResourceManager.h"

#include "platform/Platform.h"
#include "utils/Fatal.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreConfigFile.h>
#include <OgreFileSystemLayer.h>
#include <OgreRenderTarget.h>
#include <OgreResourceGroupManager.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/program_options.hpp>

#include <iostream>
#include <locale>
#include <sstream>

namespace po = boost::program_options;
namespace fs = boost::filesystem;

namespace
{
// Fixed when the program is built; initDataPaths prefers the working directory when the matching
// file or folder lies there.
const std::string DEFAULT_DATA_PATH = BD_DATA_DIR;
const std::string DEFAULT_PLUGINS_FOLDER = BD_PLUGINS_DIR;
#ifdef BD_GENERATED_DIR
const std::string DEFAULT_GENERATED_PATH = BD_GENERATED_DIR;
#else
const std::string DEFAULT_GENERATED_PATH = "generated/";
#endif
const std::string GRAPHICS_GROUP = "Graphics";
const std::string GUI_GROUP = "GUI";
const std::string RESOURCES_CFG = "resources.cfg";
const std::string PLUGINS_CFG = "plugins.cfg";
const std::string CONFIG_CFG = "config.cfg";
const std::string CEGUI_LOG = "CEGUI.log";
const std::string DEFAULT_LOG = "barrowdeep.log";
// addOgreResourceLocations registers the generated music under this name and listMusicResources
// lists the same group, so both have to use this one constant.
const std::string MUSIC_GROUP = "Music";

// Shared by the whole process and starting from 0 in each run; it keeps apart the names of
// screenshots taken within one second.
int32_t screenshotCounter = 0;

// Anything other than "not found" counts as present, folders included. Links are followed, so a
// link whose target is gone counts as absent.
bool pathExists(const std::string& path)
{
    return fs::status(path).type() != fs::file_not_found;
}

// A locale that writes Boost date-times in the given format; built once per run and reused.
std::locale timeLocale(const char* format)
{
    // The locale owns the facet and deletes it together with its last copy, so the bare new needs
    // no delete.
    return std::locale(std::locale::classic(), new boost::posix_time::time_facet(format));
}

// Local time of the system clock, to the second, in the locale's format.
std::string localTimeText(const std::locale& locale)
{
    std::ostringstream ss;
    // The facet inside the locale does the formatting; without this step the text would come out
    // in Boost's default form, not in the one the file names need.
    ss.imbue(locale);
    ss << boost::posix_time::second_clock::local_time();
    return ss.str();
}

// Ends the process, so callers need no return after it and the code below a check can rely on the
// value being valid. The text goes to the standard error stream because the log is not open yet at
// this point.
[[noreturn]] void refuseOption(const std::string& text)
{
    std::cerr << text << std::endl;
    Fatal::exitProcess(1);
}

// Creates the folder with its missing parents and does nothing when it is already there. The calls
// that fill an error code are used so that a failure ends in the given message and exit code 1,
// not in an exception.
void createFolder(const std::string& path, const char* errorText)
{
    boost::system::error_code ec;
    // Boost refuses a path that ends in "." or a separator ("./"); the folder is the same without it.
    fs::path folder = fs::path(path).lexically_normal();
    // Strips trailing "." and "/" parts one at a time: "./" is reduced to an empty path, which
    // means the working directory and needs no creation, while "./cfg/" is reduced to "cfg".
    while (!folder.empty() && (folder.filename() == "." || folder.filename() == "/"))
        folder = folder.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        fs::create_directories(folder, ec);
    if (ec)
    {
        std::cerr << errorText << ec.message() << std::endl;
        Fatal::exitProcess(1);
    }
}
}

// The data paths have to come first: initUserFolders builds the level path of --server from
// mGameDataPath. The port value -1 stays when no port option is given.
ResourceManager::ResourceManager(const po::variables_map& options) :
    mServerMode(false),
    mForcedNetworkPort(-1),
    mLogLevel(1),
    mGameDataPath("./"),
    mUserDataPath("./"),
    mUserConfigPath("./")
{
    initDataPaths();
    initUserFolders(options);
}

ResourceManager::~ResourceManager() = default;

// No option has a default value, so count() is 0 unless the user wrote the option; initUserFolders
// relies on this, for instance to decide on server mode. The type given here must match the as<>()
// call that reads the option, which throws on any other type.
void ResourceManager::addCommandLineOptions(po::options_description& desc)
{
    desc.add_options()
        ("log", po::value<std::string>(), "log file to use")
        ("server", po::value<std::string>(), "Launches the game on server mode and opens the given level from official levels path")
        ("servercustom", po::value<std::string>(), "Launches the game on server mode and opens the given level from custom levels path")
        ("serversave", po::value<std::string>(), "Launches the game on server mode and opens the given saved game")
        ("appData", po::value<std::string>(), "Sets appData to the given path (where logs, replays, ... are saved)")
        ("mscreator", po::value<std::string>(), "Sets the creator for this map to connect to the master server. server/servercustom/serversave option needs to be on")
        ("port", po::value<int32_t>(), "Sets the port used. Note that the port is used for both single and multi player")
        ("loglevel", po::value<int32_t>(), "Sets the log level (between 0=Trivial and 3=Critical)");
}

// Splits the value at both kinds of slash and compares whole components, so "a/../b" is refused
// while "a..b" passes. An empty value is refused too, since appending it would name the folder
// itself.
bool ResourceManager::isSafeRelativePath(const std::string& value)
{
    if (value.empty() || value[0] == '/' || value[0] == '\\')
        return false;
    std::string component;
    // Runs one step past the last character so that the final component is checked as well: in
    // "x/.." the ".." is complete only at i == 4, the size.
    for (std::size_t i = 0; i <= value.size(); ++i)
    {
        if (i == value.size() || value[i] == '/' || value[i] == '\\')
        {
            if (component == "..")
                return false;
            component.clear();
        }
        else
            component += value[i];
    }
    return true;
}

std::string ResourceManager::optionTakenAsValue(const std::string& name, const std::string& value)
{
    // Compares at most two characters, so an empty value or a single "-" is simply different and
    // gives the empty result.
    if (value.compare(0, 2, "--") != 0)
        return std::string();
    return "Missing value for option " + name + ": \"" + value + "\" is the next option (write the value right after --"
        + name + ")";
}

void ResourceManager::initDataPaths()
{
    mGameDataPath = DEFAULT_DATA_PATH;
    if (mGameDataPath.empty() || mGameDataPath.back() != '/')
        mGameDataPath += "/";
    // A "resources.cfg" in the working directory wins over the built-in path, so the game can run
    // straight from a data folder.
    if (pathExists("./" + RESOURCES_CFG))
        mGameDataPath = "./";
    std::cout << "Game data path is: " << mGameDataPath << std::endl;

    // Chosen separately from the data path: "plugins.cfg" may come from the working directory
    // while the data does not, and the reverse.
    mPluginsPath = DEFAULT_PLUGINS_FOLDER + "/" + PLUGINS_CFG;
    if (pathExists("./" + PLUGINS_CFG))
        mPluginsPath = "./" + PLUGINS_CFG;
    std::cout << PLUGINS_CFG << " path is: " << mPluginsPath << std::endl;

    // Generated content: next to an installed "resources.cfg" when it lies there, else in
    // the build folder.
    mGeneratedDataPath = DEFAULT_GENERATED_PATH;
    // Taken only when the data path is the working directory as well, so that a stray "generated"
    // folder is not mixed with data from elsewhere.
    if (mGameDataPath == "./" && pathExists("./generated/"))
        mGeneratedDataPath = "./generated/";
    if (mGeneratedDataPath.empty() || mGeneratedDataPath.back() != '/')
        mGeneratedDataPath += "/";

    mScriptPath = mGameDataPath + "scripts/";
    mConfigPath = mGameDataPath + "config/";
    // Sound effects and music are generated.
    mSoundPath = mGeneratedDataPath + "sounds/";
    mMusicPath = mGeneratedDataPath + "music/";
    mLanguagePath = mGameDataPath + "lang/";
}

// Runs in a fixed order: derive the user paths, check the option values, create the folders, then
// set the log, server mode and remaining files. The value checks stand before the first
// createFolder, so a command line they refuse leaves no folder behind.
void ResourceManager::initUserFolders(const po::variables_map& options)
{
    mUserDataPath.clear();
    mUserConfigPath.clear();
    if (options.count("appData") == 0)
    {
        // An empty root leaves both paths empty, and the fallback below then uses the working
        // directory.
        const std::string root = Platform::userAppDataFolder();
        if (!root.empty())
        {
            mUserDataPath = root + "/barrowdeep/";
            mUserConfigPath = mUserDataPath + "cfg/";
        }
    }
    else
    {
        mUserDataPath = options["appData"].as<std::string>();
        if (!mUserDataPath.empty())
        {
            // Either slash is accepted as an ending: "/tmp/x" becomes "/tmp/x/", with the settings
            // in "/tmp/x/cfg/".
            if (mUserDataPath.back() != '/' && mUserDataPath.back() != '\\')
                mUserDataPath += "/";
            mUserConfigPath = mUserDataPath + "cfg/";
        }
    }
    if (mUserDataPath.empty())
        mUserDataPath = "./";
    if (mUserConfigPath.empty())
        mUserConfigPath = "./cfg/";

    // An option written without its value takes the next option as the value
    // ("--server --appData x"): refused rather than read as a file or folder name.
    for (const char* name : { "log", "server", "servercustom", "serversave", "appData", "mscreator" })
    {
        // An option that was not given has to be skipped, as reading a value from it would throw.
        if (options.count(name) == 0)
            continue;
        const std::string refusal = optionTakenAsValue(name, options[name].as<std::string>());
        if (!refusal.empty())
            refuseOption(refusal);
    }
    // Values that are appended to a folder must stay inside it.
    for (const char* name : { "log", "server", "servercustom", "serversave" })
    {
        if (options.count(name) == 0)
            continue;
        const std::string& value = options[name].as<std::string>();
        // appData is not in this list because it names a folder of its own and may be absolute;
        // the four values here are appended to known folders.
        if (!isSafeRelativePath(value))
            refuseOption(std::string("Invalid value for option ") + name + ": \"" + value
                + "\" (expected a file name inside its folder, without \"..\" or a leading \"/\")");
    }
    if (options.count("port") != 0)
    {
        const int32_t port = options["port"].as<int32_t>();
        // -1 is let through because it equals the value mForcedNetworkPort has without the option;
        // 0 is refused.
        if (port != -1 && (port < 1 || port > 65535))
            refuseOption("Invalid value for option port: " + std::to_string(port)
                + " (expected a number between 1 and 65535)");
    }
    // A level above CRITICAL would hide every line, the reason of a failed start included.
    if (options.count("loglevel") != 0)
    {
        const int32_t level = options["loglevel"].as<int32_t>();
        if (level < static_cast<int32_t>(LogLevel::trivial) || level > static_cast<int32_t>(LogLevel::critical))
            refuseOption("Invalid value for option loglevel: " + std::to_string(level)
                + " (expected a number between 0=Trivial and 3=Critical)");
    }

    createFolder(mUserDataPath, "Fatal error creating user data folder: ");
    std::cout << "User data path is: " << mUserDataPath << std::endl;
    createFolder(mUserConfigPath, "Fatal error creating user config folder: ");
    std::cout << "User config path is: " << mUserConfigPath << std::endl;
    createFolder(mUserDataPath + "shaderCache/", "Fatal error creating shader cache folder: ");
    mReplayPath = mUserDataPath + "replay/";
    createFolder(mReplayPath, "Fatal error creating replay folder: ");
    mSaveGamePath = mUserDataPath + "saves/";
    createFolder(mSaveGamePath, "Fatal error creating saved games folder: ");
    mUserLevelPathSkirmish = mUserDataPath + "levels/skirmish/";
    createFolder(mUserLevelPathSkirmish, "Fatal error creating user skirmish levels folder: ");
    mUserLevelPathMultiplayer = mUserDataPath + "levels/multiplayer/";
    createFolder(mUserLevelPathMultiplayer, "Fatal error creating user multiplayer levels folder: ");

    mLogFile = mUserDataPath + (options.count("log") != 0 ? options["log"].as<std::string>() : DEFAULT_LOG);
    // The log may lie in a sub-folder of the user folder ("--log logs/x.log"); a folder
    // given as the log would be renamed away by the rotation of the logs.
    if (fs::is_directory(mLogFile))
        refuseOption("Invalid value for option log: \"" + options["log"].as<std::string>() + "\" is a folder");
    // With the default log in "./" the parent is ".", which createFolder reduces to nothing and
    // leaves alone.
    createFolder(fs::path(mLogFile).parent_path().string(), "Fatal error creating the log folder: ");

    // Whether the level exists is checked once the log is open (BDApplication), so that a
    // missing level is written to the log as well.
    if (options.count("server") != 0)
        mServerModeLevel = getGameLevelPathMultiplayer() + options["server"].as<std::string>();
    else if (options.count("servercustom") != 0)
        mServerModeLevel = mUserLevelPathMultiplayer + options["servercustom"].as<std::string>();
    else if (options.count("serversave") != 0)
        mServerModeLevel = mSaveGamePath + options["serversave"].as<std::string>();
    // One level at most is taken, --server before --servercustom before --serversave. Server mode
    // follows from having a level, so --mscreator alone has no effect.
    if (!mServerModeLevel.empty())
    {
        mServerMode = true;
        if (options.count("mscreator") != 0)
            mServerModeCreator = options["mscreator"].as<std::string>();
    }

    if (options.count("port") != 0)
        mForcedNetworkPort = options["port"].as<int32_t>();
    if (options.count("loglevel") != 0)
        mLogLevel = options["loglevel"].as<int32_t>();

    mUserCfgFile = mUserConfigPath + CONFIG_CFG;
    mCeguiLogFile = mUserDataPath + CEGUI_LOG;
    mShaderCachePath = mUserDataPath + "shaderCache/";

    // Comes last because it needs the final mLogFile, and before the log is opened, so that the
    // new run starts a fresh file.
    rotateLogs();
}

// Moves the oldest log first, so each name is free before the next file takes it: ".2" to ".3",
// ".1" to ".2", then the log to ".1". The former ".3" is replaced, which leaves three old logs. In
// the opposite order each rename would overwrite a log not yet moved.
void ResourceManager::rotateLogs()
{
    const std::string& log = mLogFile;
    try
    {
        if (pathExists(log + ".2"))
            fs::rename(log + ".2", log + ".3");
        if (pathExists(log + ".1"))
            fs::rename(log + ".1", log + ".2");
        if (pathExists(log))
            fs::rename(log, log + ".1");
    }
    catch (const fs::filesystem_error& e)
    {
        // The first failure skips the remaining renames, so no later step overwrites the file that
        // could not be moved. The start goes on regardless.
        std::cerr << "ERROR: couldn't rename logs " << e.what() << std::endl;
    }
}

// Needs Ogre's resource group manager to exist already. A section name of "resources.cfg" becomes
// the resource group, each key the location type and each value the path; one type may appear
// several times in a section.
void ResourceManager::addOgreResourceLocations()
{
    Ogre::ConfigFile cf;
    cf.load(mGameDataPath + RESOURCES_CFG, "\t:=", true);
    Ogre::ResourceGroupManager& rgm = Ogre::ResourceGroupManager::getSingleton();
    for (const auto& section : cf.getSettingsBySection())
    {
        for (const auto& setting : section.second)
        {
            const std::string& type = setting.first;
            std::string path = setting.second;
            // Relative paths are meant from the data folder, not from the working directory: "gui"
            // under "/data/" becomes "/data/gui".
            if (!path.empty() && path[0] != '/')
                path = mGameDataPath + path;
            else
                path = Ogre::FileSystemLayer::resolveBundlePath(path);
            BD_LOG_INF("Resource in section: " + logText(section.first) + " Type: " + logText(type) + " Path: "
                + logText(path));
            // The last two arguments mean not recursive and read-only: sub-folders need lines of
            // their own, and Ogre does not write there.
            rgm.addResourceLocation(path, type, section.first, false, true);
        }
    }
    // Generated meshes, materials, music and GUI images.
    const std::pair<const char*, const std::string*> generated[] = {
        {"models", &GRAPHICS_GROUP}, {"materials", &GRAPHICS_GROUP}, {"music", &MUSIC_GROUP}, {"gui", &GUI_GROUP}};
    for (const auto& location : generated)
    {
        const std::string path = mGeneratedDataPath + location.first;
        // A missing folder costs only its own content; the loop goes on to register the others.
        if (!pathExists(path))
        {
            BD_LOG_WRN("Generated content missing: " + path);
            continue;
        }
        BD_LOG_INF("Resource in section: " + *location.second + " Type: FileSystem Path: " + path);
        rgm.addResourceLocation(path, "FileSystem", *location.second, false, true);
    }
}

// Call it after addOgreResourceLocations, which fills the group. The false asks for files and not
// folders. The result is a copy in a standard vector and is never null, only empty when Ogre
// returns no list.
std::shared_ptr<std::vector<std::string>> ResourceManager::listMusicResources()
{
    auto names = std::make_shared<std::vector<std::string>>();
    Ogre::StringVectorPtr list = Ogre::ResourceGroupManager::getSingleton().listResourceNames(MUSIC_GROUP, false);
    if (list)
        names->assign(list->begin(), list->end());
    return names;
}

// The year comes first and each part has a fixed width, so sorting replays by name also sorts them
// by time. The locale is built on the first call and then kept.
std::string ResourceManager::makeReplayFileName()
{
    static const std::locale replayLocale = timeLocale("%Y%m%d_%H%M%S");
    return "replay_" + localTimeText(replayLocale) + ".bdr";
}

std::string ResourceManager::saveScreenshot(Ogre::RenderTarget& renderTarget)
{
    static const std::locale screenshotLocale = timeLocale("%Y-%m-%d_%H%M%S");
    // Takes the value before the increment, so the first shot of a run ends in "_0.png".
    const int32_t counter = screenshotCounter++;
    const std::string path = mUserDataPath + "BDscreenshot_" + localTimeText(screenshotLocale) + "_"
        + std::to_string(counter) + ".png";
    // Ogre picks the image format from the file extension, so ".png" in the path is what makes
    // this a PNG.
    renderTarget.writeContentsToFile(path);
    return path;
}

/*
 * Checks how ResourceManager turns command-line options and environment variables into folders,
 * file names and server settings. The tests build option lists, pass them through the real option
 * parser and construct a ResourceManager from the result; its constructor creates folders and
 * rotates logs, so what is on disk is checked as well as the getters. The fixture moves the
 * process into a temporary folder, because some cases resolve to "./", and puts the folder and
 * environment back afterwards. Two instances may not overlap, so tests that need several give each
 * its own block.
 */
#include "utils/ResourceManager.h"

#include "FatalGuard.h"
#include "TestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include <unistd.h>

namespace po = boost::program_options;
using TestSupport::fileExists;

namespace
{
po::variables_map parseOptions(const std::vector<std::string>& args)
{
    po::options_description desc("Allowed options");
    desc.add_options()("help", "produce help message");
    ResourceManager::addCommandLineOptions(desc);
    // The parser skips the first element as the program name, so without this entry the first real
    // option would be lost. The pointers added next borrow from args, which outlives the parse.
    std::vector<const char*> argv { "barrowdeep" };
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    po::variables_map vm;
    po::store(po::command_line_parser(static_cast<int>(argv.size()), argv.data()).options(desc).run(), vm);
    po::notify(vm);
    return vm;
}

// Runs the test body in a temporary working folder, with a controlled environment.
class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char buf[4096];
        // An ASSERT here keeps the test body from running in the wrong folder, where relative
        // paths would create files outside the temporary one.
        ASSERT_NE(nullptr, getcwd(buf, sizeof(buf)));
        mOldCwd = buf;
        ASSERT_EQ(0, chdir(mWork.path().c_str()));
        saveEnv("XDG_DATA_HOME", mOldXdg);
        saveEnv("HOME", mOldHome);
    }
    // Runs before the members are destroyed, so the process has already left the temporary folder
    // when mWork goes.
    void TearDown() override
    {
        restoreEnv("XDG_DATA_HOME", mOldXdg);
        restoreEnv("HOME", mOldHome);
        EXPECT_EQ(0, chdir(mOldCwd.c_str()));
    }
    static void saveEnv(const char* name, std::pair<bool, std::string>& slot)
    {
        const char* v = std::getenv(name);
        // The flag keeps an unset variable apart from one set to an empty string. The value is
        // copied because a later setenv may invalidate the pointer from getenv, and a std::string
        // must not be built from null.
        slot = { v != nullptr, v != nullptr ? v : "" };
    }
    static void restoreEnv(const char* name, const std::pair<bool, std::string>& slot)
    {
        if (slot.first)
            setenv(name, slot.second.c_str(), 1);
        else
            unsetenv(name);
    }

    TestSupport::TempDir mWork;
    std::string mOldCwd;
    std::pair<bool, std::string> mOldXdg;
    std::pair<bool, std::string> mOldHome;
};

// userData must end in a separator, since the names are simply appended; the empty name checks the
// root folder itself.
void expectUserFolders(const std::string& userData)
{
    for (const char* sub : { "", "cfg/", "shaderCache/", "replay/", "saves/", "levels/skirmish/", "levels/multiplayer/" })
        EXPECT_TRUE(fileExists(userData + sub)) << userData + sub;
}
}

TEST_F(ResourceManagerTest, AppDataOptionSetsEveryUserPath)
{
    // Given without a trailing slash on purpose: the expected paths below show that one is added.
    const std::string root = mWork.path() + "user";
    ResourceManager rm(parseOptions({ "--appData", root }));
    const std::string ud = root + "/";
    EXPECT_EQ(ud, rm.getUserDataPath());
    EXPECT_EQ(ud + "cfg/", rm.getUserConfigPath());
    EXPECT_EQ(ud + "cfg/config.cfg", rm.getUserCfgFile());
    EXPECT_EQ(ud + "barrowdeep.log", rm.getLogFile());
    EXPECT_EQ(ud + "CEGUI.log", rm.getCeguiLogFile());
    EXPECT_EQ(ud + "shaderCache/", rm.getShaderCachePath());
    EXPECT_EQ(ud + "replay/", rm.getReplayDataPath());
    EXPECT_EQ(ud + "saves/", rm.getSaveGamePath());
    EXPECT_EQ(ud + "levels/skirmish/", rm.getUserLevelPathSkirmish());
    EXPECT_EQ(ud + "levels/multiplayer/", rm.getUserLevelPathMultiplayer());
    expectUserFolders(ud);
    EXPECT_FALSE(rm.isServerMode());
    EXPECT_EQ(-1, rm.getForcedNetworkPort());
    EXPECT_EQ(1, rm.getLogLevel());

    // The game data folder holds the shipped config; derived folders hang off it.
    const std::string& data = rm.getGameDataPath();
    // Stops the test here if the path is empty, because calling back() on an empty string is
    // undefined.
    ASSERT_FALSE(data.empty());
    EXPECT_EQ('/', data.back());
    EXPECT_EQ(data + "config/", rm.getConfigPath());
    // Sound effects and music are generated at build time into their own folder.
    const std::string& generated = rm.getGeneratedDataPath();
    ASSERT_FALSE(generated.empty());
    EXPECT_EQ('/', generated.back());
    EXPECT_EQ(generated + "sounds/", rm.getSoundPath());
    EXPECT_EQ(generated + "music/", rm.getMusicPath());
    EXPECT_EQ(data + "scripts/", rm.getScriptPath());
    EXPECT_EQ(data + "lang/", rm.getLanguagePath());
    EXPECT_EQ(data + "python/", rm.getPythonPath());
    EXPECT_EQ(data + "levels/multiplayer/", rm.getGameLevelPathMultiplayer());
    EXPECT_EQ(data + "levels/skirmish/", rm.getGameLevelPathSkirmish());
}

// Walks down the fallbacks when no --appData is given: XDG_DATA_HOME, then HOME, then the current
// folder.
TEST_F(ResourceManagerTest, UserDataRootFromEnvironment)
{
    const std::string w = mWork.path();

    setenv("XDG_DATA_HOME", (w + "xdg").c_str(), 1);
    setenv("HOME", (w + "home").c_str(), 1);
    {
        ResourceManager rm(parseOptions({}));
        EXPECT_EQ(w + "xdg/barrowdeep/", rm.getUserDataPath());
        EXPECT_EQ(w + "xdg/barrowdeep/cfg/", rm.getUserConfigPath());
        expectUserFolders(rm.getUserDataPath());
    }
    // A relative XDG_DATA_HOME is skipped even though it is set, so the root comes from HOME with
    // .local/share added.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    {
        ResourceManager rm(parseOptions({}));
        EXPECT_EQ(w + "home/.local/share/barrowdeep/", rm.getUserDataPath());
    }
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    {
        ResourceManager rm(parseOptions({}));
        EXPECT_EQ("./", rm.getUserDataPath());
        EXPECT_EQ("./cfg/", rm.getUserConfigPath());
        // The path reads "./", but SetUp made the temporary folder current, so the folders must
        // appear directly under w.
        expectUserFolders(w);
    }
}

TEST_F(ResourceManagerTest, AppDataEdgeValues)
{
    {
        ResourceManager rm(parseOptions({ "--appData", mWork.path() + "back\\" }));
        EXPECT_EQ(mWork.path() + "back\\", rm.getUserDataPath());
        EXPECT_EQ(mWork.path() + "back\\cfg/", rm.getUserConfigPath());
    }
    {
        // An empty value gives the current folder; it is not refused and does not fall back to the
        // environment.
        ResourceManager rm(parseOptions({ "--appData", "" }));
        EXPECT_EQ("./", rm.getUserDataPath());
        EXPECT_EQ("./cfg/", rm.getUserConfigPath());
    }
}

TEST_F(ResourceManagerTest, LogRotationKeepsThreePreviousLogs)
{
    const std::string ud = mWork.path() + "u/";
    const std::string log = ud + "game.log";
    {
        // The first instance creates the user folder, so that the logs can be written into it
        // below.
        ResourceManager rm(parseOptions({ "--appData", ud, "--log", "game.log" }));
        EXPECT_EQ(log, rm.getLogFile());
    }
    TestSupport::writeFile(log, "run4");
    TestSupport::writeFile(log + ".1", "run3");
    TestSupport::writeFile(log + ".2", "run2");
    TestSupport::writeFile(log + ".3", "run1");
    {
        // Construction alone rotates: .3 (run1) is dropped, .2 moves to .3, .1 to .2 and the
        // current log to .1. Nothing has opened a new log yet, so the plain name is free
        // afterwards.
        ResourceManager rm(parseOptions({ "--appData", ud, "--log", "game.log" }));
    }
    EXPECT_FALSE(fileExists(log));
    EXPECT_EQ("run4", TestSupport::readFile(log + ".1"));
    EXPECT_EQ("run3", TestSupport::readFile(log + ".2"));
    EXPECT_EQ("run2", TestSupport::readFile(log + ".3"));

    // The default log name rotates too, and gaps in the series are fine: with no .1 or .2 present,
    // just the current log moves.
    TestSupport::writeFile(ud + "barrowdeep.log", "only");
    {
        ResourceManager rm(parseOptions({ "--appData", ud }));
    }
    EXPECT_EQ("only", TestSupport::readFile(ud + "barrowdeep.log.1"));
    EXPECT_FALSE(fileExists(ud + "barrowdeep.log.2"));
}

TEST_F(ResourceManagerTest, ServerOptions)
{
    TestSupport::FatalGuard guard;
    const std::string ud = mWork.path() + "u/";
    {
        // Created so that the saved game exists.
        ResourceManager rm(parseOptions({ "--appData", ud }));
    }
    TestSupport::writeFile(ud + "saves/mine.level", "x");
    TestSupport::writeFile(ud + "levels/multiplayer/custom.level", "x");
    {
        // A bare file name is looked up in the folder that belongs to the option: saves/ here, the
        // user's levels/multiplayer/ for --servercustom, and the game data's for --server.
        ResourceManager rm(parseOptions({ "--appData", ud, "--serversave", "mine.level", "--mscreator", "Ann" }));
        EXPECT_TRUE(rm.isServerMode());
        EXPECT_EQ(ud + "saves/mine.level", rm.getServerModeLevel());
        EXPECT_EQ("Ann", rm.getServerModeCreator());
    }
    {
        // "servercustom" wins over "serversave".
        ResourceManager rm(parseOptions({ "--appData", ud, "--serversave", "mine.level", "--servercustom", "custom.level" }));
        EXPECT_EQ(ud + "levels/multiplayer/custom.level", rm.getServerModeLevel());
        EXPECT_EQ("", rm.getServerModeCreator());
    }
    {
        // A creator without a level option does not start server mode, and the name given is
        // dropped.
        ResourceManager rm(parseOptions({ "--appData", ud, "--mscreator", "Ann" }));
        EXPECT_FALSE(rm.isServerMode());
        EXPECT_EQ("", rm.getServerModeCreator());
    }
    {
        // "server" wins; whether the level exists is checked once the log is open.
        ResourceManager rm(parseOptions({ "--appData", ud, "--server", "missing.level", "--serversave", "mine.level" }));
        EXPECT_TRUE(rm.isServerMode());
        EXPECT_EQ(rm.getGameLevelPathMultiplayer() + "missing.level", rm.getServerModeLevel());
    }
}

TEST_F(ResourceManagerTest, RefusesUnsafeOrOutOfRangeValues)
{
    TestSupport::FatalGuard guard;
    const std::string ud = mWork.path() + "u/";
    // Each entry is an option and its value. The numbers sit just outside the accepted ranges or
    // well beyond them, and the paths are absolute or climb out with "..".
    const std::vector<std::vector<std::string>> refused = {
        { "--port", "0" },
        { "--port", "65536" },
        { "--port", "-7" },
        { "--log", "../outside.log" },
        { "--log", "/tmp/abs.log" },
        { "--server", "../../etc/passwd" },
        { "--servercustom", "a/../../b.level" },
        { "--serversave", "/etc/hosts" },
        { "--loglevel", "4" },
        { "--loglevel", "-1" },
        // A folder of the user folder: the rotation of the logs would rename it.
        { "--log", "saves" },
        // The next option taken as the value.
        { "--server", "--port" },
        { "--mscreator", "--log" },
    };
    // Copied per round because the insertion changes it: afterwards args[0] and args[1] hold
    // --appData and its folder, args[2] the option and args[3] its value.
    for (std::vector<std::string> args : refused)
    {
        args.insert(args.begin(), { "--appData", ud });
        if (args[3] == "saves")
        {
            // Puts a real folder with a file in the way, so that a rotation that ran before the
            // check would visibly move it.
            boost::filesystem::create_directories(ud + "saves");
            TestSupport::writeFile(ud + "saves/keep.level", "x");
        }
        testing::internal::CaptureStderr();
        bool fatal = false;
        try
        {
            ResourceManager rm(parseOptions(args));
        }
        catch (const TestSupport::FatalExit& e)
        {
            // Only exit status 1 counts as a refusal; any other leaves fatal false and fails the
            // check below.
            fatal = e.status == 1;
        }
        // Ends the capture before the checks, so that the next round can start its own.
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fatal) << args[2] << " " << args[3];
        // Mirrors the two messages: "--server" followed by "--port" must report "Missing value for
        // option server", while "--port" with "-7" has a single dash and must report "Invalid
        // value for option port".
        const std::string problem = args[3].compare(0, 2, "--") == 0 ? "Missing value for option " : "Invalid value for option ";
        EXPECT_NE(std::string::npos, err.find(problem + args[2].substr(2))) << err;
    }
    // The refusal must come before any rotation: the folder keeps its name and its file.
    EXPECT_TRUE(fileExists(ud + "saves/keep.level"));
    EXPECT_FALSE(fileExists(ud + "saves.1"));
    {
        // -1 is accepted although -7 and 0 are not, as it equals the default for no forced port.
        // Levels 0 and 3 are the two ends of the accepted range.
        ResourceManager rm(parseOptions({ "--appData", ud, "--port", "-1", "--loglevel", "0" }));
        EXPECT_EQ(-1, rm.getForcedNetworkPort());
        EXPECT_EQ(0, rm.getLogLevel());
    }
    {
        ResourceManager rm(parseOptions({ "--appData", ud, "--port", "65535", "--log", "logs/sub.log", "--loglevel", "3" }));
        EXPECT_EQ(65535, rm.getForcedNetworkPort());
        EXPECT_EQ(3, rm.getLogLevel());
        EXPECT_EQ(ud + "logs/sub.log", rm.getLogFile());
        // The log's folder is made inside the user folder.
        EXPECT_TRUE(boost::filesystem::is_directory(ud + "logs"));
    }
}

TEST_F(ResourceManagerTest, ReplayNameAndSingleInstance)
{
    ResourceManager rm(parseOptions({ "--appData", mWork.path() + "u" }));
    // regex_match must cover the whole name, so extra text before or after the pattern fails too.
    EXPECT_TRUE(std::regex_match(rm.makeReplayFileName(), std::regex(R"(replay_\d{8}_\d{6}\.bdr)")))
        << rm.makeReplayFileName();
    // The same options have just worked for rm, so the exception comes from rm still being alive.
    EXPECT_THROW(ResourceManager second(parseOptions({ "--appData", mWork.path() + "u" })), std::runtime_error);
}

#ifndef BD_RESOURCEMANAGER_H
#define BD_RESOURCEMANAGER_H

#include "utils/Singleton.h"

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class RenderTarget;
}

//! The folder service: where the game reads its data and writes the user's files, and the
//! command-line options that set the log, the port and the dedicated-server mode. Everything
//! is computed in the constructor, before any other service exists.
class ResourceManager : public Singleton<ResourceManager>
{
public:
    explicit ResourceManager(const boost::program_options::variables_map& options);
    ~ResourceManager();

    //! Adds the game's options to a command-line description (after "help").
    static void addCommandLineOptions(boost::program_options::options_description& desc);

    bool isServerMode() const { return mServerMode; }
    const std::string& getServerModeLevel() const { return mServerModeLevel; }
    const std::string& getServerModeCreator() const { return mServerModeCreator; }
    int32_t getForcedNetworkPort() const { return mForcedNetworkPort; }
    int32_t getLogLevel() const { return mLogLevel; }
    const std::string& getGameDataPath() const { return mGameDataPath; }
    //! Folder of the content generated at build time (meshes, materials, sounds, music).
    const std::string& getGeneratedDataPath() const { return mGeneratedDataPath; }
    const std::string& getUserDataPath() const { return mUserDataPath; }
    const std::string& getUserConfigPath() const { return mUserConfigPath; }
    const std::string& getUserCfgFile() const { return mUserCfgFile; }
    const std::string& getLogFile() const { return mLogFile; }
    const std::string& getCeguiLogFile() const { return mCeguiLogFile; }
    const std::string& getShaderCachePath() const { return mShaderCachePath; }
    const std::string& getConfigPath() const { return mConfigPath; }
    const std::string& getPluginsPath() const { return mPluginsPath; }
    const std::string& getMusicPath() const { return mMusicPath; }
    const std::string& getSoundPath() const { return mSoundPath; }
    const std::string& getScriptPath() const { return mScriptPath; }
    const std::string& getLanguagePath() const { return mLanguagePath; }
    const std::string& getReplayDataPath() const { return mReplayPath; }
    const std::string& getSaveGamePath() const { return mSaveGamePath; }
    const std::string& getUserLevelPathSkirmish() const { return mUserLevelPathSkirmish; }
    const std::string& getUserLevelPathMultiplayer() const { return mUserLevelPathMultiplayer; }

    std::string getGameLevelPathSkirmish() const { return mGameDataPath + "levels/skirmish/"; }
    std::string getGameLevelPathMultiplayer() const { return mGameDataPath + "levels/multiplayer/"; }
    std::string getPythonPath() const { return mGameDataPath + "python/"; }

    //! Registers the locations of "resources.cfg" with Ogre's resource groups (client only).
    void addOgreResourceLocations();
    //! Names of the resources of the "Music" group.
    std::shared_ptr<std::vector<std::string>> listMusicResources();
    //! "replay_" + local time + ".bdr", without folder.
    std::string makeReplayFileName();
    //! Writes the target's contents to a new, uniquely named PNG in the user data folder;
    //! returns the path written.
    std::string saveScreenshot(Ogre::RenderTarget& renderTarget);

    //! True when a command-line value may be appended to a game or user folder: not
    //! absolute and without a ".." component.
    static bool isSafeRelativePath(const std::string& value);
    //! The refusal of a value that is the next option ("--server --appData x" gives server
    //! the value "--appData"); empty for any other value.
    static std::string optionTakenAsValue(const std::string& name, const std::string& value);

private:
    void initDataPaths();
    void initUserFolders(const boost::program_options::variables_map& options);
    void rotateLogs();

    bool mServerMode;
    std::string mServerModeLevel;
    std::string mServerModeCreator;
    int32_t mForcedNetworkPort;
    int32_t mLogLevel;
    std::string mGameDataPath;
    std::string mGeneratedDataPath;
    std::string mUserDataPath;
    std::string mUserConfigPath;
    std::string mUserCfgFile;
    std::string mLogFile;
    std::string mCeguiLogFile;
    std::string mShaderCachePath;
    std::string mConfigPath;
    std::string mPluginsPath;
    std::string mMusicPath;
    std::string mSoundPath;
    std::string mScriptPath;
    std::string mLanguagePath;
    std::string mReplayPath;
    std::string mSaveGamePath;
    std::string mUserLevelPathSkirmish;
    std::string mUserLevelPathMultiplayer;
};

#endif // BD_RESOURCEMANAGER_H

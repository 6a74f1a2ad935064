#ifndef BD_TESTS_GAMEDATA_H
#define BD_TESTS_GAMEDATA_H

// The game's own data for a test program (which links the game's code): its configuration, its
// folder service with a user folder of the test's, and the levels it ships.

#include "TestSupport.h"

#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/ResourceManager.h"

#include <boost/filesystem.hpp>
#include <boost/program_options.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace TestSupport
{
//! The folder service with its user folder in `folder` ("user/").
inline std::unique_ptr<ResourceManager> userResources(const std::string& folder)
{
    namespace po = boost::program_options;
    po::variables_map options;
    options.insert({"appData", po::variable_value(folder + "user/", false)});
    po::notify(options);
    return std::make_unique<ResourceManager>(options);
}

//! The game's configuration (data/config/) and folder service, with a user folder and a
//! configuration file of a fresh folder.
struct GameData
{
    GameData() :
        mConfig(std::string(dataDir()) + "config/", mDir.path() + "config.cfg", soundsIn(mDir.path())),
        mResources(userResources(mDir.path()))
    {
    }

    TempDir mDir;
    ConfigManager mConfig;
    std::unique_ptr<ResourceManager> mResources;

private:
    //! The folder's sounds folder, made with the sub-folder the configuration looks into.
    static std::string soundsIn(const std::string& folder)
    {
        boost::filesystem::create_directories(folder + "sounds/Relative/Default");
        return folder + "sounds/";
    }
};

//! The levels the game ships (skirmish and multiplayer), in the order of their paths.
inline std::vector<std::string> shippedLevels()
{
    std::vector<std::string> levels;
    for (const char* folder : {"levels/skirmish/", "levels/multiplayer/"})
        Helper::listFilesWithExtension(std::string(dataDir()) + folder, levels, ".level");
    std::sort(levels.begin(), levels.end());
    return levels;
}
}

#endif // BD_TESTS_GAMEDATA_H

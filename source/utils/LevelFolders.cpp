/*
 * Decides whether a level may be saved under a given folder and file name, and builds the full
 * path. checkSaveAsTarget tests the name first, then looks for the folder among the allowed ones.
 * An empty result means success; otherwise it is a message, and path is left untouched.
 */
#include "utils/LevelFolders.h"

#include "utils/ResourceManager.h"

#include <boost/filesystem.hpp>

namespace LevelFolders
{
const std::string NO_FILE_NAME = "Please type a file name.";
const std::string BAD_FILE_NAME = "The file name must be a plain name: no folder, no \"..\", no absolute path.";
const std::string BAD_FOLDER = "Levels can only be saved in your skirmish or multiplayer level folder.";

namespace
{
//! The folder as the file system names it (links and "." or ".." resolved); empty when it
//! is no folder.
boost::filesystem::path canonicalFolder(const std::string& folder)
{
    boost::system::error_code error;
    boost::filesystem::path canonical = boost::filesystem::canonical(folder, error);
    // canonical fails for a path that does not exist, so a missing folder also ends up empty.
    if (error || !boost::filesystem::is_directory(canonical, error))
        return boost::filesystem::path();
    return canonical;
}
} // namespace

bool isPlainFileName(const std::string& fileName)
{
    // Both separators are refused on every platform, and so is a null character, which would cut
    // the name short in C file functions.
    return !fileName.empty() && fileName.find('/') == std::string::npos && fileName.find('\\') == std::string::npos
        && fileName.find('\0') == std::string::npos && fileName != "." && fileName != "..";
}

std::string checkSaveAsTarget(const std::string& folder, const std::string& fileName,
    const std::vector<std::string>& allowedFolders, std::string& path)
{
    if (fileName.empty())
        return NO_FILE_NAME;
    if (!isPlainFileName(fileName))
        return BAD_FILE_NAME;

    const boost::filesystem::path target = canonicalFolder(folder);
    if (target.empty())
        return BAD_FOLDER;
    for (const std::string& allowed : allowedFolders)
    {
        const boost::filesystem::path allowedPath = canonicalFolder(allowed);
        // Both sides are resolved, so a link to an allowed folder matches it. Allowed folders that
        // do not exist are passed over.
        if (allowedPath.empty() || allowedPath != target)
            continue;
        // A file without the extension would be listed by no level menu.
        boost::filesystem::path file = target / fileName;
        // The extension is appended and replaces nothing: "map.v2" becomes "map.v2.level".
        if (file.extension().string() != ".level")
            file += ".level";
        path = file.string();
        return std::string();
    }
    return BAD_FOLDER;
}

std::vector<std::string> userLevelFolders()
{
    const ResourceManager* resources = ResourceManager::getSingletonPtr();
    // With an empty list checkSaveAsTarget finds no match and answers BAD_FOLDER.
    if (resources == nullptr)
        return {};
    return {resources->getUserLevelPathSkirmish(), resources->getUserLevelPathMultiplayer()};
}
} // namespace LevelFolders

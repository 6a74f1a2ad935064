#ifndef BD_LEVELFOLDERS_H
#define BD_LEVELFOLDERS_H

// Where the editor may write levels: only straight into the user's own level folders, under
// a plain file name. The editor screen checks a name before it asks the server to save, and
// the server checks it again before it writes.

#include <string>
#include <vector>

namespace LevelFolders
{
//! A name of a file inside a folder: not empty, no folder part, not "." or "..".
bool isPlainFileName(const std::string& fileName);
//! Why fileName may not be written into folder, or empty when it may; path is then the file
//! to write. The folder must be one of the allowed folders (compared as the file system
//! resolves them). A name whose extension is not exactly ".level" gets it.
std::string checkSaveAsTarget(const std::string& folder, const std::string& fileName,
    const std::vector<std::string>& allowedFolders, std::string& path);
//! The user's skirmish and multiplayer level folders (none without a resource manager).
std::vector<std::string> userLevelFolders();

extern const std::string NO_FILE_NAME;
extern const std::string BAD_FILE_NAME;
extern const std::string BAD_FOLDER;
} // namespace LevelFolders

#endif // BD_LEVELFOLDERS_H

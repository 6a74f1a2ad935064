#ifndef BD_NEWLEVEL_H
#define BD_NEWLEVEL_H

// A new, empty level as the new-level screen and the editor's new-level window make it:
// the form is checked first (nothing changes while it is wrong), then the map is built on
// the client's map and written into the user's level folder of its kind.

#include <cstdint>
#include <string>

class GameMap;

struct NewLevelForm
{
    //! 1 a multiplayer level, anything else a skirmish level.
    int32_t mLevelType = 0;
    std::string mFileName;
    std::string mWidth;
    std::string mHeight;
    std::string mTitle;
    std::string mDescription;
};

//! The level file and the size a checked form asks for.
struct NewLevelTarget
{
    std::string mPath;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

namespace NewLevel
{
//! Empty when the form can make a level (target filled), else the text to show. The file
//! name is trimmed and gets ".level" when it has another extension; an existing file is
//! never overwritten; each side must be 1 to GameMap::MAX_MAP_SIZE tiles; a title is needed.
std::string check(const NewLevelForm& form, NewLevelTarget& target);
//! Empties the map and builds the level on it: full dirt, one human seat (id 1, offered to
//! and on team 1, the first faction of the configuration), the default music; then writes
//! it and empties the map again for the server's level message. Empty on success, else the
//! text to show (the failure is logged).
std::string build(GameMap& map, const NewLevelForm& form, const NewLevelTarget& target);

//! Removes the level file that build wrote, for a start of the editor on it that failed:
//! no half-made level is listed, and its name may be used again. (check refuses a name
//! whose file exists, so the file is the one build wrote.)
void discard(const NewLevelTarget& target);

//! The user's level folder for a level type.
std::string targetFolder(int32_t levelType);

extern const std::string NO_FILE_NAME;
extern const std::string FILE_EXISTS;
extern const std::string INVALID_SIZE;
extern const std::string NO_TITLE;
extern const std::string INVALID_SEAT;
extern const std::string WRITE_FAILED;
extern const std::string MUSIC;
extern const std::string FIGHT_MUSIC;
} // namespace NewLevel

#endif // BD_NEWLEVEL_H

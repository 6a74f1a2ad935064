#ifndef BD_MAPHANDLER_H
#define BD_MAPHANDLER_H

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class GameMap;
enum class GameEntityType : int32_t;

//! A level's summary for the menus: its name and the description text shown beside it.
struct LevelInfo
{
    std::string mLevelName;
    std::string mLevelDescription;
    //! Some seat (not the rogue one) has a dungeon temple or a creature: there is something
    //! to play. A level without (a new level not yet furnished) would end at its first turn.
    bool mHasSomethingToPlay = false;
};

//! The scripts of the level being played: event name -> ordered (integer key -> script text).
using LevelScriptTable = std::map<std::string, std::multimap<std::vector<int32_t>, std::string>>;

//! Which tiles' "CreatureMoved" script has run: bit y * width + x.
struct LevelScriptTileFired
{
    std::vector<bool> mBits;
    int32_t mWidth = 0;

    bool isFired(int32_t x, int32_t y) const;
    //! False (nothing set) outside the table.
    bool setFired(int32_t x, int32_t y);
};

//! Reading and writing of level files (levels and saved games share the format), the pre-scan
//! of a level's size and seat count, and the summary the menus show.
namespace MapHandler
{
//! Most seat blocks a level may hold.
constexpr int32_t MAX_LEVEL_SEATS = 63;
//! Most integers in the key of one script line.
constexpr size_t MAX_SCRIPT_KEY_SIZE = 16;

//! Fills a freshly cleared server map from the file; true when every required section was read.
//! When the file is refused and refusal is given, it gets the reason in words a player or an
//! operator can act on ("seat 2 starts at (40, 3), outside the 32x32 map"; a general one when
//! the file is not a readable level).
bool readGameMapFromFile(const std::string& fileName, GameMap& gameMap, std::string* refusal = nullptr);
//! Writes the map into a new file that then takes the place of fileName (a link there is
//! replaced, not followed; a failure leaves the old file). With a backup path, an existing
//! file is first moved there. False (logged) when a step failed.
bool writeGameMapToFile(const std::string& fileName, GameMap& gameMap, const std::string& backupPath = std::string());
//! The level's name and description text; false for a file that is not a level.
bool getMapInfo(const std::string& fileName, LevelInfo& levelInfo);
//! Counts the "[Seat]" tokens and reads the size after the last "[Tiles]"; sizes stay -1
//! when none is found.
void readMapSizeAndSeatCount(std::istream& is, int32_t& mapSizeX, int32_t& mapSizeY, int32_t& nbSeats);
//! The same over a level's whole text, its tokens compared in place.
void readMapSizeAndSeatCount(const std::string& text, int32_t& mapSizeX, int32_t& mapSizeY, int32_t& nbSeats);
//! One entity section ("[" + name + "]" ... "[/" + name + "]") of entities of one kind.
bool readGameEntities(GameMap& gameMap, const std::string& sectionName, GameEntityType type, std::istream& is);

//! The process-wide level script tables; a level read empties them first.
LevelScriptTable& getLevelScripts();
LevelScriptTileFired& getLevelScriptTileFired();
//! Whether a script file name from a level is a plain file name (no folder, no "..").
bool isPlainScriptFileName(const std::string& fileName);
} // namespace MapHandler

#endif // BD_MAPHANDLER_H

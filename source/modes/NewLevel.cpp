#include "modes/NewLevel.h"

#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "utils/LevelFolders.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/ResourceManager.h"

#include <boost/filesystem.hpp>

namespace NewLevel
{
const std::string NO_FILE_NAME = "Please set a level filename.";
const std::string FILE_EXISTS = "The level filename already exists.\nPlease set a different filename.";
const std::string INVALID_SIZE = "Invalid map size.";
const std::string NO_TITLE = "Please set a level title.";
const std::string INVALID_SEAT = "Invalid seat data...";
const std::string WRITE_FAILED = "Couldn't write new map before loading.\nPlease check logs.";
// Tracks that the content tool makes for every build.
const std::string MUSIC = "Deep Halls.ogg";
const std::string FIGHT_MUSIC = "Clash in the Dark.ogg";

std::string targetFolder(int32_t levelType)
{
    const ResourceManager* resources = ResourceManager::getSingletonPtr();
    if (resources == nullptr)
        return std::string();
    return levelType == 1 ? resources->getUserLevelPathMultiplayer() : resources->getUserLevelPathSkirmish();
}

namespace
{
//! A side of the map from its text; 0 for text that is no number or a size the map cannot
//! take.
int32_t mapSide(const std::string& text)
{
    const uint32_t value = Helper::toUInt(text);
    if (value > static_cast<uint32_t>(GameMap::MAX_MAP_SIZE))
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

std::string check(const NewLevelForm& form, NewLevelTarget& target)
{
    std::string name = form.mFileName;
    Helper::trim(name);
    if (name.empty())
        return NO_FILE_NAME;
    // New levels stay inside the user's level folder.
    if (!LevelFolders::isPlainFileName(name))
        return LevelFolders::BAD_FILE_NAME;

    boost::filesystem::path path = boost::filesystem::path(targetFolder(form.mLevelType)) / name;
    if (path.extension().string() != ".level")
        path += ".level";
    boost::system::error_code error;
    if (boost::filesystem::exists(boost::filesystem::symlink_status(path, error)))
        return FILE_EXISTS;

    const int32_t width = mapSide(form.mWidth);
    const int32_t height = mapSide(form.mHeight);
    if (width == 0 || height == 0)
        return INVALID_SIZE;
    // Checked before anything changes, so that a missing title loses nothing.
    if (form.mTitle.empty())
        return NO_TITLE;

    target.mPath = path.string();
    target.mWidth = width;
    target.mHeight = height;
    return std::string();
}

std::string build(GameMap& map, const NewLevelForm& form, const NewLevelTarget& target)
{
    map.clearAll();
    map.setGamePaused(true);
    if (!map.createNewMap(target.mWidth, target.mHeight))
        return INVALID_SIZE;
    map.setLevelFileName(target.mPath);
    map.setLevelName(form.mTitle);
    // The level file keeps the description on one line; the line end that a multi-line
    // edit box always holds is no part of it.
    std::string description = form.mDescription;
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
        description.pop_back();
    for (char& c : description)
        if (c == '\n' || c == '\r')
            c = ' ';
    map.setLevelDescription(description);
    map.setTileSetName(std::string());
    map.setLevelMusic(MUSIC);
    map.setLevelFightMusic(FIGHT_MUSIC);

    Seat* seat = new Seat(&map);
    seat->mId = 1;
    // The seat is offered to team 1 and is on it, as a level file's seat block says.
    seat->mAvailableTeamIds.push_back(1);
    seat->setTeamId(1);
    seat->mPlayerType = "Human";
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    seat->mFaction = config != nullptr && !config->getFactions().empty() ? config->getFactions().front() : "Keeper";
    seat->mColorId = "1";
    if (!map.addSeat(seat))
    {
        BD_LOG_WRN("Couldn't add seat id=" + Helper::toString(seat->getId()));
        delete seat;
        return INVALID_SEAT;
    }

    if (!MapHandler::writeGameMapToFile(target.mPath, map))
    {
        BD_LOG_WRN("Couldn't write new map before loading: " + logText(target.mPath));
        return WRITE_FAILED;
    }
    // The level is its file now. The client's map is rebuilt from the server's level
    // message, which must find it empty: a seat left here would be a duplicate of the
    // level's own.
    map.clearAll();
    return std::string();
}

void discard(const NewLevelTarget& target)
{
    boost::system::error_code error;
    boost::filesystem::remove(target.mPath, error);
    if (error)
        BD_LOG_WRN("Couldn't remove the new level " + logText(target.mPath) + ": " + error.message());
}
} // namespace NewLevel

/*
 * Loads, saves and previews level files: text made of bracketed sections in a fixed order. Loading
 * reads the whole file into memory, scans it once for the map size and seat count, then hands each
 * section in turn to a reader that fills the GameMap. Saving writes the same sections in the same
 * order, so a change to a section's layout or place has to be made on both sides. The level's
 * scripts and the record of fired tiles live in two process-wide tables, which are reset at each
 * load. The preview reads the early sections itself and builds no map.
 */
#include "gamemap/MapHandler.h"

#include "BDApplication.h"
#include "entities/ChickenEntity.h"
#include "entities/CraftedTrap.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/EntityLoading.h"
#include "entities/GameEntity.h"
#include "entities/GameEntityType.h"
#include "entities/GiftBoxEntity.h"
#include "entities/MapLight.h"
#include "entities/MissileObject.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/SkillEntity.h"
#include "entities/Tile.h"
#include "entities/TileLava.h"
#include "entities/TreasuryObject.h"
#include "entities/Weapon.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "goals/Goal.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "spells/Spell.h"
#include "traps/Trap.h"
#include "traps/TrapManager.h"
#include "utils/ConfigManager.h"
#include "utils/FileReplace.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

namespace
{
//! The map-object sections read and written by the generic routine, in file order.
struct EntitySection
{
    // Section tag without its brackets: "Chickens" is read and written as "[Chickens]" up to
    // "[/Chickens]".
    const char* name;
    // Tells the loader which kind of entity to build from each line, and the writer which entities
    // belong in this section.
    GameEntityType type;
    // Gives the text of the "# ..." line that the writer puts under the opening tag.
    std::string (*format)();
};

// The loader walks this table in order and expects each section exactly where it stands here, so
// swapping two rows makes the levels already saved unreadable. A new row likewise becomes a
// section every level file must have.
const EntitySection OBJECT_SECTIONS[] = {
    {"CraftedTraps", GameEntityType::craftedTrap, &CraftedTrap::getCraftedTrapStreamFormat},
    {"SkillEntity", GameEntityType::skillEntity, &SkillEntity::getSkillEntityStreamFormat},
    {"GiftBoxEntity", GameEntityType::giftBoxEntity, &GiftBoxEntity::getGiftBoxEntityStreamFormat},
    {"Missiles", GameEntityType::missileObject, &MissileObject::getMissileObjectStreamFormat},
    {"TreasuryObject", GameEntityType::treasuryObject, &TreasuryObject::getTreasuryObjectStreamFormat},
    {"Chickens", GameEntityType::chickenEntity, &ChickenEntity::getChickenEntityStreamFormat},
};

//! Reads the rest of the current line after a token already taken and gives back the whole
//! entry line (token, then the rest).
std::string entryLine(const std::string& token, std::istream& is)
{
    std::string rest;
    // The token stopped at its separator, so the rest begins with that separator and the columns
    // stay apart: token "5" and rest "\t6\t1" give "5\t6\t1".
    std::getline(is, rest);
    return token + rest;
}

//! One stream over the current entry line (the token taken, then the rest of its line), reused
//! from line to line: a stream and its locale built for each line cost more than reading the
//! line. Each line starts in the state a new stream over it would have.
class EntryLineStream
{
public:
    // Setting the locale once is enough, because replacing the text of a stream keeps its locale.
    // The classic locale reads a number such as "1.5" the same way whatever the system's settings.
    EntryLineStream() { mStream.imbue(std::locale::classic()); }

    // Hands back the inner stream, not a copy: it is valid until the next call, which replaces its
    // text. A caller must finish with one entry before asking for another.
    std::istream& next(const std::string& token, std::istream& is)
    {
        std::getline(is, mRest);
        mText.assign(token);
        mText += mRest;
        mStream.str(mText);
        // Reading the last field of the previous line usually leaves the end-of-file flag set, and
        // str() does not reset it. Without this the reads on the new line would fail at once.
        mStream.clear();
        // An entry's reader may have changed the number base or other flags. These three calls put
        // back the defaults of a new stream, so that one line can't alter how the next is read.
        mStream.flags(std::ios_base::skipws | std::ios_base::dec);
        mStream.width(0);
        mStream.precision(6);
        return mStream;
    }

private:
    // Both strings are members so that the memory they have grown to is used again for the
    // following lines.
    std::string mRest;
    std::string mText;
    std::stringstream mStream;
};

//! Cuts a trailing "\r" (files written on other systems).
void stripCarriageReturn(std::string& line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

// A text shorter than the prefix compares as different, so short or empty lines give false without
// a separate length check.
bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

//! The "[Scripts]" section: event name, script file name, then the integers of the key.
bool readScripts(std::istream& levelFile)
{
    // This is the process-wide table that readLevelFile has already emptied, so the entries added
    // here belong to the level being loaded.
    LevelScriptTable& scripts = MapHandler::getLevelScripts();
    std::string token;
    EntryLineStream lineStream;
    while (levelFile >> token)
    {
        if (token == "[/Scripts]")
            return true;

        std::istream& line = lineStream.next(token, levelFile);
        std::string eventName;
        std::string fileName;
        line >> eventName >> fileName;
        std::vector<int32_t> key;
        int32_t value = 0;
        // The size is tested before the read, so at most MAX_SCRIPT_KEY_SIZE integers are taken.
        // Whatever follows them is dropped with the line, because the stream holds just this one
        // entry. The first field that is not an integer also ends the key.
        while (key.size() < MapHandler::MAX_SCRIPT_KEY_SIZE && line >> value)
            key.push_back(value);

        // The name is appended directly to the script folder's path below, so it must not be able
        // to name a place outside that folder. A refused entry is skipped and the rest of the
        // section is still read.
        if (!MapHandler::isPlainScriptFileName(fileName))
        {
            BD_LOG_ERR("Refused script file name " + logText(fileName));
            continue;
        }

        std::string scriptText;
        ResourceManager* resources = ResourceManager::getSingletonPtr();
        std::stringstream script;
        if (resources == nullptr)
        {
            // A tool or test without the game's folders: there is no script folder to read.
            BD_LOG_INF("No game data folder: script " + logText(fileName) + " not read");
        }
        else if (!Helper::readFileToStream(resources->getPythonPath() + fileName, script, false))
            BD_LOG_ERR("COULD NOT READ THE FILE " + logText(fileName));
        else
            scriptText = script.str();

        // A script that could not be read is still entered, with an empty text: its absence is
        // logged but does not fail the level.
        scripts[eventName].emplace(key, scriptText);
    }
    // The input ended before "[/Scripts]", so the level counts as cut short.
    return false;
}

//! One "[CreatureDefinitions]" or "[EquipmentDefinitions]" section: "[<block>] Name <name> ..."
//! records up to endTag, each handed to updateNamed(name), which reads the rest of the record.
template<typename UpdateNamed>
bool readNamedDefinitions(std::istream& levelFile, const std::string& endTag, const std::string& blockName,
    const std::string& kindForLog, UpdateNamed updateNamed)
{
    const std::string startTag = "[" + blockName + "]";
    const std::string closeTag = "[/" + blockName + "]";
    std::string token;
    // Each pass takes one record. The callback reads from the same stream, so the loop carries on
    // wherever the callback stopped.
    while (levelFile >> token)
    {
        if (token == endTag)
            return true;
        // A closing tag is accepted between records, so the loop works when updateNamed leaves
        // that tag unread.
        if (token == closeTag)
            continue;
        if (token != startTag)
        {
            BD_LOG_WRN("Invalid " + kindForLog + " start format:" + logText(token));
            return false;
        }
        if (!(levelFile >> token))
            break;
        // A block with no name is passed over: for "[Creature] [/Creature]" the closing tag is
        // taken here and dropped, and the next pass looks for a new record. Any other stray word
        // is dropped too, but what follows it must then be a tag the loop knows.
        if (token != "Name")
            continue;
        std::string name;
        if (!(levelFile >> name))
            break;
        // A record that can't be read fails the whole section, since the position in the stream is
        // no longer known to be at a record's start.
        if (!updateNamed(name))
            return false;
    }
    return false;
}

//! "[CreatureDefinitions]" or "[EquipmentDefinitions]" blocks into the map's overrides.
bool readCreatureDefinitions(std::istream& levelFile, GameMap& gameMap)
{
    const ConfigManager* config = ConfigManager::getSingletonPtr();
    // Stands in when there is no ConfigManager. It is static so that the reference below always
    // has a living object to bind to.
    static const CreatureDefinitionTable noDefinitions;
    const CreatureDefinitionTable& configured = config != nullptr ? config->getCreatureDefinitions() : noDefinitions;
    return readNamedDefinitions(levelFile, "[/CreatureDefinitions]", "Creature", "Creature",
        [&](const std::string& className) {
            // The map supplies the definition to change, and the configured table is passed along
            // as a separate argument for the reader's use.
            CreatureDefinition* def = gameMap.getCreatureDefinitionForEdit(className);
            return CreatureDefinition::update(def, levelFile, configured);
        });
}

// Works as readCreatureDefinitions does, but Weapon::update takes no table of configured values.
// The opening tag has already been taken by the caller.
bool readWeapons(std::istream& levelFile, GameMap& gameMap)
{
    return readNamedDefinitions(levelFile, "[/EquipmentDefinitions]", "Equipment", "Weapon",
        [&](const std::string& weaponName) {
            Weapon* weapon = gameMap.getWeaponForEdit(weaponName);
            return Weapon::update(weapon, levelFile);
        });
}

//! Reads the stream up to and including "[/Seats]"; each block through the seat's reader.
bool readSeats(std::istream& levelFile, GameMap& gameMap)
{
    std::string token;
    while (levelFile >> token)
    {
        if (token == "[/Seats]")
            return true;
        if (token != "[Seat]")
        {
            BD_LOG_WRN("Expected a Seat tag but got " + logText(token));
            return false;
        }
        // The seat belongs to this function until addSeat accepts it, so both the failed import
        // and the refusal delete it.
        Seat* seat = new Seat(&gameMap);
        if (!seat->importFromStream(levelFile))
        {
            delete seat;
            return false;
        }
        // A seat the map refuses is logged and dropped while loading goes on, unlike a seat whose
        // block can't be read, which fails the level.
        if (!gameMap.addSeat(seat))
        {
            BD_LOG_WRN("Couldn't add seat id=" + Helper::toString(seat->getId()));
            delete seat;
        }
    }
    return false;
}

// Reads the two sizes, creates the grid, then replaces tiles one line at a time up to "[/Tiles]".
// Tiles without a line keep what createNewMap gave them, which matters because the writer leaves
// plain full dirt out of the file.
bool readTiles(std::istream& levelFile, GameMap& gameMap)
{
    int32_t mapSizeX = 0;
    int32_t mapSizeY = 0;
    if (!(levelFile >> mapSizeX >> mapSizeY))
    {
        BD_LOG_ERR("levelFile >> mapSizeX >> mapSizeY");
        return false;
    }
    if (!gameMap.createNewMap(mapSizeX, mapSizeY))
        return false;

    // Turned off before the first tile is added, while the grid is still incomplete and its tiles
    // have not been given their neighbours.
    gameMap.setFloodFillEnabled(false);
    gameMap.setAllTilesPosition();

    std::string token;
    while (true)
    {
        if (!(levelFile >> token))
        {
            BD_LOG_WRN("unexpected EOF reached");
            return false;
        }
        if (token == "[/Tiles]")
            break;

        std::string line = entryLine(token, levelFile);
        // The line is split once, and the columns serve both to choose the class and to load the
        // values.
        const std::vector<std::string> columns = Tile::tileLineColumns(line);
        Tile* tile = nullptr;
        // The class of an object can't change after construction, so the type has to be known
        // before the tile is created. The position 0, 0 and the full dirt passed here are starting
        // values that loadFromColumns is then given to fill in.
        if (Tile::tileTypeFromColumns(columns) == TileType::lava)
            tile = new TileLava(&gameMap, 0, 0);
        else
            tile = new Tile(&gameMap, 0, 0, TileType::dirt, 100.0);

        // A line that cannot be read fails the level; one outside the grid is dropped.
        if (!Tile::loadFromColumns(columns, line, tile))
        {
            delete tile;
            return false;
        }
        // addTile takes the tile over when it returns true; otherwise it is still ours to delete.
        if (!gameMap.addTile(tile))
            delete tile;
    }

    // Done after the loop because lines may replace any tile of the grid: links made earlier could
    // point to a tile that has since been replaced.
    gameMap.setAllNeighbors();
    return true;
}

//! "[Rooms]" or "[Traps]": "[Room]" entry "[/Room]" blocks, each read by the kind's reader and
//! added to the map.
bool readBuildings(std::istream& levelFile, GameMap& gameMap, const std::string& kind, const std::string& nullMessage,
    Building* (*reader)(GameMap*, std::istream&))
{
    std::string token;
    // Unlike the other section readers, this one takes the opening tag itself. For kind "Room" the
    // tags are "[Rooms]", "[Room]", "[/Room]" and "[/Rooms]".
    if (!(levelFile >> token) || token != "[" + kind + "s]")
    {
        BD_LOG_WRN("Invalid " + kind + "s start format:" + logText(token));
        return false;
    }
    while (levelFile >> token)
    {
        if (token == "[/" + kind + "s]")
            return true;
        if (token != "[" + kind + "]")
        {
            BD_LOG_WRN("Expected [" + kind + "] but got:" + logText(token));
            return false;
        }
        Building* building = reader(&gameMap, levelFile);
        if (building == nullptr)
        {
            BD_LOG_ERR(nullMessage);
            return false;
        }
        // The building joins the map before its closing tag is checked, so a failure just below
        // leaves it in the map along with everything read earlier.
        building->addToGameMap(&gameMap);
        if (!(levelFile >> token) || token != "[/" + kind + "]")
        {
            BD_LOG_WRN("Expected [/" + kind + "] but got:" + logText(token));
            return false;
        }
    }
    BD_LOG_WRN("unexpected EOF reached");
    return false;
}

// Reads one light a line up to "[/Lights]". A line that gives no light fails the level.
bool readLights(std::istream& levelFile, GameMap& gameMap)
{
    std::string token;
    EntryLineStream lineStream;
    while (levelFile >> token)
    {
        if (token == "[/Lights]")
            return true;
        std::istream& line = lineStream.next(token, levelFile);
        MapLight* mapLight = MapLight::getMapLightFromStream(&gameMap, line);
        if (mapLight == nullptr)
        {
            BD_LOG_ERR("unexpected null map light");
            return false;
        }
        // The name is generated by the map instead of being taken from the file, and is set before
        // the light is added so that the map receives it already named.
        mapLight->setName(gameMap.nextUniqueNameMapLight());
        mapLight->addToGameMap(&gameMap);
    }
    return false;
}

//! "[Creatures]": one creature a line.
bool readCreatures(std::istream& levelFile, GameMap& gameMap)
{
    std::string token;
    EntryLineStream lineStream;
    uint32_t nbCreatures = 0;
    while (levelFile >> token)
    {
        if (token == "[/Creatures]")
        {
            BD_LOG_INF("Loaded " + Helper::toString(nbCreatures) + " creatures in level");
            return true;
        }
        std::istream& line = lineStream.next(token, levelFile);
        Creature* creature = Creature::getCreatureFromStream(&gameMap, line);
        if (creature == nullptr)
        {
            BD_LOG_ERR("unexpected null creature");
            return false;
        }
        // From here on the creature is the map's concern; this function keeps no pointer to it.
        creature->addToGameMap(&gameMap);
        ++nbCreatures;
    }
    return false;
}

// Ends each entity with a newline, because the matching readers take exactly one line per entity.
void writeEntity(std::ostream& levelFile, GameEntity& entity)
{
    entity.exportToStreamWithHeaders(levelFile);
    levelFile << "\n";
}

//! "[Rooms]" or "[Traps]" in the kind's order; in the editor a building without tiles is left out.
template<typename T>
void writeBuildings(std::ostream& levelFile, const GameMap& gameMap, const std::string& kind, const std::string& format,
    std::vector<T*> buildings, bool (*compare)(const T*, const T*))
{
    // The vector was passed by value, so sorting it leaves the map's own order alone. A fixed
    // order keeps the output independent of the order in which buildings were added.
    std::sort(buildings.begin(), buildings.end(), compare);
    levelFile << "\n[" << kind << "s]\n";
    levelFile << "# " << format << "\n";
    const bool inEditor = gameMap.isInEditorMode();
    for (T* building : buildings)
    {
        if (inEditor && building->numCoveredTiles() == 0)
            continue;
        levelFile << "[" << kind << "]\n";
        building->exportToStreamWithHeaders(levelFile);
        levelFile << "[/" << kind << "]\n";
    }
    levelFile << "[/" << kind << "s]\n";
}
} // namespace

// The bits lie row after row, so tile (3, 2) of a map 10 wide is bit 23. Anything outside the map,
// or asked before a level has set the size, answers false.
bool LevelScriptTileFired::isFired(int32_t x, int32_t y) const
{
    // x needs its own upper limit: on a map 10 wide, (12, 0) would otherwise be taken for (2, 1).
    // For y the limit is the size of the bit array, tested below: with 8 rows there are 80 bits,
    // and (3, 8) gives 83.
    if (x < 0 || y < 0 || x >= mWidth || mWidth <= 0)
        return false;
    size_t index = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
    return index < mBits.size() && mBits[index];
}

// Returns whether the mark was stored. It applies the same limits as isFired, so a false result
// means that the position has no bit. A tile marked twice stays marked and gives true again.
bool LevelScriptTileFired::setFired(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= mWidth || mWidth <= 0)
        return false;
    size_t index = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
    if (index >= mBits.size())
        return false;
    mBits[index] = true;
    return true;
}

namespace MapHandler
{
// One table for the whole process, built on first use. Callers get a reference to it, so what they
// change is seen by everyone, and entries found in it do not outlive the next load.
LevelScriptTable& getLevelScripts()
{
    static LevelScriptTable scripts;
    return scripts;
}

// Also a single shared object. readLevelFile resets it and then gives it one bit per tile once the
// map's size is known, so positions are meaningful for the level loaded last.
LevelScriptTileFired& getLevelScriptTileFired()
{
    static LevelScriptTileFired tileFired;
    return tileFired;
}

// Accepts a name with no folder part. Separators of both styles and the colon of a drive are
// refused on every platform, so a level behaves the same wherever it is loaded. Two dots in a row
// are refused anywhere, so "a..b.py" fails while "intro.py" passes.
bool isPlainScriptFileName(const std::string& fileName)
{
    if (fileName.empty() || fileName == "." || fileName == "..")
        return false;
    if (fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos
        || fileName.find(':') != std::string::npos || fileName.find("..") != std::string::npos)
        return false;
    return true;
}

void readMapSizeAndSeatCount(std::istream& is, int32_t& mapSizeX, int32_t& mapSizeY, int32_t& nbSeats)
{
    // Reads from the stream's current position to its end, keeping the whitespace. The extra
    // parentheses around the first argument stop the line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    readMapSizeAndSeatCount(text, mapSizeX, mapSizeY, nbSeats);
}

// Scans the text without building anything, so that the limits can be checked before the map is
// allocated. Both sizes stay -1 when no "[Tiles]" tag is followed by two numbers; if several are,
// the last one counts.
void readMapSizeAndSeatCount(const std::string& text, int32_t& mapSizeX, int32_t& mapSizeY, int32_t& nbSeats)
{
    nbSeats = 0;
    mapSizeX = -1;
    mapSizeY = -1;
    // Tokens as a classic-locale stream splits them; the two numbers after "[Tiles]" read by a
    // stream over the text in place, so that they read as a stream reads them.
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const char* const end = text.data() + text.size();
    const char* pos = text.data();
    while (true)
    {
        while (pos != end && isSpace(*pos))
            ++pos;
        if (pos == end)
            break;
        const char* tokenStart = pos;
        while (pos != end && !isSpace(*pos))
            ++pos;
        const std::size_t length = static_cast<std::size_t>(pos - tokenStart);
        // The length is compared as well, so "[Seats]" with its 7 characters is not counted as a
        // seat. Two "[Seat]" blocks give nbSeats 2.
        if (length == 6 && std::memcmp(tokenStart, "[Seat]", 6) == 0)
        {
            ++nbSeats;
            continue;
        }
        if (length != 7 || std::memcmp(tokenStart, "[Tiles]", 7) != 0)
            continue;
        // Covers the text from just after the tag, without copying it. With "[Tiles] 40 30" the
        // stream reads 40 and 30 and the scan continues behind the 30.
        Helper::TextStreamBuffer buffer(pos, end);
        std::istream is(&buffer);
        is.imbue(std::locale::classic());
        // Read into locals first, because a failed extraction may overwrite its target; the
        // results change only when both numbers were read.
        int32_t sizeX = -1;
        int32_t sizeY = -1;
        const bool read = static_cast<bool>(is >> sizeX >> sizeY);
        // Not two numbers: go on with the tokens after what the stream took.
        pos = buffer.position();
        if (!read)
            continue;
        mapSizeX = sizeX;
        mapSizeY = sizeY;
    }
    if (mapSizeX <= 0 || mapSizeY <= 0)
        BD_LOG_ERR("Couldn't find mapSizeX and mapSizeY");
}

// Reads one whole section, opening tag included, with one entity per line. It returns true only on
// reaching the end tag: a missing opening tag, a line that gives no entity or an early end of
// input gives false. Entities added before such a failure stay in the map.
bool readGameEntities(GameMap& gameMap, const std::string& sectionName, GameEntityType type, std::istream& is)
{
    std::string token;
    if (!(is >> token) || token != "[" + sectionName + "]")
        return false;

    const std::string endTag = "[/" + sectionName + "]";
    uint32_t nbEntities = 0;
    EntryLineStream lineStream;
    while (is.good())
    {
        if (!(is >> token))
            break;
        if (token == endTag)
        {
            BD_LOG_INF("Loaded " + Helper::toString(nbEntities) + " " + sectionName + " in level");
            return true;
        }
        std::istream& line = lineStream.next(token, is);
        GameEntity* entity = EntityLoading::getGameEntityFromStream(&gameMap, type, line);
        if (entity == nullptr)
        {
            BD_LOG_ERR("unexpected null entity type=" + Helper::toString(static_cast<int32_t>(type)));
            return false;
        }
        entity->addToGameMap(&gameMap);
        ++nbEntities;
    }
    return false;
}

namespace
{
//! The reason a level whose seat (not the rogue one) starts outside its map is refused, or
//! empty when every seat's start lies on the map.
std::string checkSeatStarts(const GameMap& gameMap)
{
    const int32_t sizeX = gameMap.getMapSizeX();
    const int32_t sizeY = gameMap.getMapSizeY();
    for (const Seat* seat : gameMap.getSeats())
    {
        // Seat id 0 is the rogue seat, which needs no start on the map. The message returned is
        // about the first other seat that fails the test.
        if (seat->getId() == 0 || seat->startLiesOnMap(sizeX, sizeY))
            continue;
        return "seat " + Helper::toString(seat->getId()) + " starts at (" + Helper::toString(seat->mStartingX) + ", "
            + Helper::toString(seat->mStartingY) + "), outside the " + Helper::toString(sizeX) + "x"
            + Helper::toString(sizeY) + " map";
    }
    return std::string();
}

//! The reader behind readGameMapFromFile: reason is set for the refusals a player or an
//! operator can act on.
bool readLevelFile(const std::string& fileName, GameMap& gameMap, std::string& reason)
{
    std::stringstream levelFile;
    levelFile.imbue(std::locale::classic());
    if (!Helper::readFileToStream(fileName, levelFile, true))
    {
        reason = "the file can't be read";
        return false;
    }

    // Scripts of an earlier level never fire in this one.
    getLevelScripts().clear();
    // Replaced by a fresh object before any check can return, so a refused level leaves no marks
    // of the previous one behind.
    getLevelScriptTileFired() = LevelScriptTileFired();

    int32_t mapSizeX = -1;
    int32_t mapSizeY = -1;
    int32_t nbSeats = 0;
    // Takes a copy of the whole text, so the stream's own read position is not moved by this scan.
    readMapSizeAndSeatCount(levelFile.str(), mapSizeX, mapSizeY, nbSeats);
    // The scan has already logged this. With reason left empty, the caller gives its general
    // message.
    if (mapSizeX <= 0 || mapSizeY <= 0)
        return false;
    // Checked before anything is allocated from these numbers, so a file can't ask for an enormous
    // grid. When both the seats and the size are too large, the reason names the seats.
    if (mapSizeX > GameMap::MAX_MAP_SIZE || mapSizeY > GameMap::MAX_MAP_SIZE || nbSeats > MAX_LEVEL_SEATS)
    {
        BD_LOG_ERR("Level too large, mapSizeX=" + Helper::toString(mapSizeX) + ", mapSizeY="
            + Helper::toString(mapSizeY) + ", nbSeats=" + Helper::toString(nbSeats));
        if (nbSeats > MAX_LEVEL_SEATS)
            reason = "it has " + Helper::toString(nbSeats) + " seats, more than "
                + Helper::toString(MAX_LEVEL_SEATS);
        else
            reason = "its " + Helper::toString(mapSizeX) + "x" + Helper::toString(mapSizeY)
                + " map is larger than " + Helper::toString(GameMap::MAX_MAP_SIZE) + "x"
                + Helper::toString(GameMap::MAX_MAP_SIZE);
        return false;
    }
    levelFile.clear();
    levelFile.seekg(0, std::ios::beg);

    // One more than the number of blocks, because the writer leaves the seat with id 0 out of the
    // file: a level with 4 "[Seat]" blocks gets flags for 5 seats.
    if (!gameMap.allocateSeatTileFlags(mapSizeX, mapSizeY, static_cast<uint32_t>(nbSeats) + 1))
        return false;
    LevelScriptTileFired& tileFired = getLevelScriptTileFired();
    tileFired.mWidth = mapSizeX;
    // Both factors are widened before multiplying. A map of 40x30 gets 1200 bits, none of them
    // set.
    tileFired.mBits.assign(static_cast<size_t>(mapSizeX) * static_cast<size_t>(mapSizeY), false);

    std::string token;
    levelFile >> token;
    if (token != BDApplication::versionKey)
    {
        BD_LOG_WRN("Attempting to load a file produced by a different version of Barrowdeep, filename="
            + logText(fileName)
            + ", file version=" + logText(token) + ", bdversion=" + BDApplication::version);
        reason = "it was written by another version of the game";
        return false;
    }

    // A read at the end of the input leaves the string as it was, so without clearing it the
    // previous tag could be mistaken for a new one. The same is done before each section tag
    // below.
    token.clear();
    levelFile >> token;
    if (token != "[Info]")
    {
        BD_LOG_WRN("Invalid info start format: " + logText(token));
        return false;
    }
    // The "TileSet" line is optional, and the writer omits it when the name is empty. Clearing the
    // name first keeps the value of an earlier level from remaining.
    gameMap.setTileSetName(std::string());
    std::string line;
    // The rest of the "[Info]" line.
    std::getline(levelFile, line);
    bool infoEnded = false;
    // This section is read by whole lines, not by tokens, because names and descriptions contain
    // spaces.
    while (std::getline(levelFile, line))
    {
        stripCarriageReturn(line);
        if (line == "[/Info]")
        {
            infoEnded = true;
            break;
        }
        // Each substr length is the key plus its tab: 5 for "Name\t", 12 for "Description\t". The
        // tab keeps keys that begin alike apart, and a line with an unknown key is ignored.
        if (startsWith(line, "Name\t"))
            gameMap.setLevelName(line.substr(5));
        else if (startsWith(line, "Description\t"))
            gameMap.setLevelDescription(line.substr(12));
        else if (startsWith(line, "Music\t"))
        {
            gameMap.setLevelMusic(line.substr(6));
            BD_LOG_INF("Level Music: " + logText(gameMap.getLevelMusicFile()));
        }
        else if (startsWith(line, "FightMusic\t"))
        {
            gameMap.setLevelFightMusic(line.substr(11));
            BD_LOG_INF("Level Fight Music: " + logText(gameMap.getLevelFightMusicFile()));
        }
        else if (startsWith(line, "TileSet\t"))
        {
            gameMap.setTileSetName(line.substr(8));
            BD_LOG_INF("TileSet: " + logText(gameMap.getTileSetName()));
        }
    }
    if (!infoEnded)
        return false;

    token.clear();
    levelFile >> token;
    if (token != "[Seats]")
    {
        BD_LOG_WRN("Invalid seats start format=" + logText(token));
        return false;
    }
    if (!readSeats(levelFile, gameMap))
        return false;

    token.clear();
    levelFile >> token;
    if (token != "[Goals]")
    {
        BD_LOG_WRN("Invalid Goals start format=" + logText(token));
        return false;
    }
    bool goalsEnded = false;
    while (levelFile >> token)
    {
        if (token == "[/Goals]")
        {
            goalsEnded = true;
            break;
        }
        Goal* goal = Goal::instantiateFromStream(token, levelFile);
        // A goal that can't be created is skipped, and the level still loads without it.
        if (goal != nullptr)
            gameMap.addGoalForAllSeats(goal);
    }
    if (!goalsEnded)
        return false;

    token.clear();
    levelFile >> token;
    if (token != "[Tiles]")
    {
        BD_LOG_WRN("Invalid tile start format:" + logText(token));
        return false;
    }
    if (!readTiles(levelFile, gameMap))
        return false;
    // The seats came before the size: their starts are checked now that the map has one.
    reason = checkSeatStarts(gameMap);
    // When every start is on the map, reason is empty again, so a failure in a later section gets
    // the general message.
    if (!reason.empty())
    {
        BD_LOG_ERR("Level refused: " + reason);
        return false;
    }

    // The lambda captures nothing, so it converts to the plain function pointer that readBuildings
    // takes, with the result given back as a Building*.
    if (!readBuildings(levelFile, gameMap, "Room", "unexpected null room",
            [](GameMap* map, std::istream& is) -> Building* { return RoomManager::getRoomFromStream(map, is); }))
        return false;
    if (!readBuildings(levelFile, gameMap, "Trap", "unexpected null trap",
            [](GameMap* map, std::istream& is) -> Building* { return TrapManager::getTrapFromStream(map, is); }))
        return false;

    // Runs after the rooms and traps have been added and the neighbours linked, so each tile's
    // look is worked out from the finished grid and not from a half-loaded one.
    for (int32_t ii = 0; ii < gameMap.getMapSizeX(); ++ii)
    {
        for (int32_t jj = 0; jj < gameMap.getMapSizeY(); ++jj)
        {
            Tile* tile = gameMap.getTile(ii, jj);
            if (tile != nullptr)
                tile->computeTileVisual();
        }
    }

    token.clear();
    levelFile >> token;
    if (token != "[Lights]")
    {
        BD_LOG_WRN("Invalid Lights start format:" + logText(token));
        return false;
    }
    if (!readLights(levelFile, gameMap))
        return false;

    token.clear();
    levelFile >> token;
    // Both definition sections are optional. The token is read ahead: a section that is present
    // consumes it and reads the next tag, and an absent one leaves it for the following test. They
    // must come in this order, since creature definitions after the equipment would fail the
    // "[Creatures]" check. They also come before the creatures, so the map's overrides are in
    // place when those are read.
    if (token == "[CreatureDefinitions]")
    {
        if (!readCreatureDefinitions(levelFile, gameMap))
            return false;
        token.clear();
        levelFile >> token;
    }
    if (token == "[EquipmentDefinitions]")
    {
        if (!readWeapons(levelFile, gameMap))
            return false;
        token.clear();
        levelFile >> token;
    }

    if (token != "[Creatures]")
    {
        BD_LOG_WRN("Invalid Creatures start format:" + logText(token));
        return false;
    }
    if (!readCreatures(levelFile, gameMap))
        return false;

    if (!readGameEntities(gameMap, "Spells", GameEntityType::spell, levelFile))
    {
        BD_LOG_WRN("Invalid Spells section");
        return false;
    }
    // Unlike the definitions, these sections are required even when they hold nothing, which is
    // why the writer puts out an empty pair of tags.
    for (const EntitySection& section : OBJECT_SECTIONS)
    {
        if (!readGameEntities(gameMap, section.name, section.type, levelFile))
        {
            BD_LOG_WRN("Invalid " + std::string(section.name) + " section");
            return false;
        }
    }

    token.clear();
    // A level may end without scripts and is then complete. Once "[Scripts]" is opened, though,
    // its end tag is required.
    if (!(levelFile >> token) || token != "[Scripts]")
        return true;
    return readScripts(levelFile);
}
} // namespace

// Returns false when any part of the load fails, and the map then still holds whatever was read up
// to that point. The refusal text is written only on failure and may be left out by passing null.
bool readGameMapFromFile(const std::string& fileName, GameMap& gameMap, std::string* refusal)
{
    std::string reason;
    const bool read = readLevelFile(fileName, gameMap, reason);
    if (!read && refusal != nullptr)
        *refusal = reason.empty() ? std::string("it is not a valid level file") : reason;
    return read;
}

// Builds the level in memory section by section and passes it to FileReplace in one piece. Returns
// false when the text could not be built or the file could not be replaced; both cases are logged.
bool writeGameMapToFile(const std::string& fileName, GameMap& gameMap, const std::string& backupPath)
{
    std::ostringstream levelFile;
    // Keeps numbers in the form the loader expects: another locale could write 1000 as "1,000".
    levelFile.imbue(std::locale::classic());

    levelFile << BDApplication::versionKey
              << "  # The version of Barrowdeep which created this file (for compatibility reasons).\n";

    levelFile << "\n[Info]\n";
    // The optional lines below are omitted when empty, but the name is always written, with "No
    // name" in place of an empty one.
    levelFile << "Name\t" << (gameMap.getLevelName().empty() ? std::string("No name") : gameMap.getLevelName())
              << "\n";
    if (!gameMap.getLevelDescription().empty())
        levelFile << "Description\t" << gameMap.getLevelDescription() << "\n";
    if (!gameMap.getLevelMusicFile().empty())
        levelFile << "Music\t" << gameMap.getLevelMusicFile() << "\n";
    if (!gameMap.getLevelFightMusicFile().empty())
        levelFile << "FightMusic\t" << gameMap.getLevelFightMusicFile() << "\n";
    if (!gameMap.getTileSetName().empty())
        levelFile << "TileSet\t" << gameMap.getTileSetName() << "\n";
    levelFile << "[/Info]\n";

    levelFile << "\n[Seats]\n";
    for (Seat* seat : gameMap.getSeats())
    {
        // Seat 0 is left out, and the loader allows for it when it counts the seats.
        if (seat->getId() == 0)
            continue;
        levelFile << "[Seat]\n";
        seat->exportToStream(levelFile);
        levelFile << "[/Seat]\n";
    }
    levelFile << "[/Seats]\n";

    levelFile << "\n[Goals]\n";
    levelFile << "# " << Goal::getFormat() << "\n";
    for (const Goal* goal : gameMap.getGoalsForAllSeats())
        Goal::exportToStream(levelFile, *goal);
    levelFile << "[/Goals]\n";

    levelFile << "\n[Tiles]\n";
    levelFile << "# Map Size\n";
    levelFile << gameMap.getMapSizeX() << " # MapSizeX\n";
    levelFile << gameMap.getMapSizeY() << " # MapSizeY\n";
    levelFile << "# " << Tile::getTileStreamFormat() << "\n";
    for (int32_t ii = 0; ii < gameMap.getMapSizeX(); ++ii)
    {
        for (int32_t jj = 0; jj < gameMap.getMapSizeY(); ++jj)
        {
            Tile* tile = gameMap.getTile(ii, jj);
            if (tile == nullptr)
                continue;
            // Unclaimed dirt of full fullness is the ordinary tile and is not written, which keeps
            // files small. A claimed tile, or dirt dug down to 50, gets its line.
            if (!tile->isClaimed() && tile->getType() == TileType::dirt && tile->getFullness() >= 100.0)
                continue;
            tile->exportTileToStream(levelFile);
            levelFile << "\n";
        }
    }
    levelFile << "[/Tiles]\n";

    writeBuildings(levelFile, gameMap, "Room", Room::getRoomStreamFormat(), gameMap.getRooms(), &Room::compareRooms);
    writeBuildings(levelFile, gameMap, "Trap", Trap::getTrapStreamFormat(), gameMap.getTraps(), &Trap::compareTraps);

    levelFile << "\n[Lights]\n";
    levelFile << "# " << MapLight::getMapLightStreamFormat() << "\n";
    for (MapLight* mapLight : gameMap.getMapLights())
        writeEntity(levelFile, *mapLight);
    levelFile << "[/Lights]\n";

    levelFile << "\n[CreatureDefinitions]\n";
    // The tags around the overrides are written even when there are none; the loader accepts an
    // empty pair as well as a missing one.
    gameMap.exportCreatureDefinitionOverrides(levelFile);
    levelFile << "[/CreatureDefinitions]\n";
    levelFile << "\n[EquipmentDefinitions]\n";
    gameMap.exportWeaponOverrides(levelFile);
    levelFile << "[/EquipmentDefinitions]\n";

    levelFile << "\n[Creatures]\n";
    levelFile << "# " << Creature::getCreatureStreamFormat() << "\n";
    for (Creature* creature : gameMap.getCreatures())
        writeEntity(levelFile, *creature);
    levelFile << "[/Creatures]\n";
    levelFile << "\n[Spells]\n";
    levelFile << "# " << Spell::getSpellStreamFormat() << "\n";
    for (Spell* spell : gameMap.getSpells())
        writeEntity(levelFile, *spell);
    levelFile << "[/Spells]\n";

    for (const EntitySection& section : OBJECT_SECTIONS)
    {
        levelFile << "\n[" << section.name << "]\n";
        levelFile << "# " << section.format() << "\n";
        // Entities of all these kinds share one list, so it is walked once per section and
        // filtered by type. An entity whose type has no row in OBJECT_SECTIONS is not saved.
        for (RenderedMovableEntity* entity : gameMap.getRenderedMovableEntities())
        {
            if (entity->getObjectType() != section.type)
                continue;
            writeEntity(levelFile, *entity);
        }
        levelFile << "[/" << section.name << "]\n";
    }

    // Checked before the file is touched: if building the text failed, the existing level stays as
    // it is.
    if (!levelFile.good())
    {
        BD_LOG_WRN("Unexpected failure on file: " + logText(fileName));
        return false;
    }
    // The whole text first, then the file: a failure or a crash never leaves half a level.
    std::string error;
    // The backup path is passed on unchanged, and error receives the details that are logged as a
    // second line.
    if (!FileReplace::write(fileName, levelFile.str(), backupPath, error))
    {
        BD_LOG_WRN("Couldn't open file for writing: " + logText(fileName));
        BD_LOG_WRN(logText(error));
        return false;
    }
    return true;
}

namespace
{
//! Whether a room line or a creature line of the level names a seat other than the rogue one
//! for a dungeon temple or a creature (the first fields of those lines: room type, name, seat
//! id; creature seat id).
bool hasSomethingToPlay(std::istream& levelFile)
{
    enum class Section
    {
        other,
        rooms,
        creatures
    };
    Section section = Section::other;
    // True from a "[Room]" tag until the next line that is not blank. That line alone holds the
    // type, name and seat; the lines after it in the block are passed over.
    bool roomHead = false;
    std::string line;
    while (std::getline(levelFile, line))
    {
        stripCarriageReturn(line);
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string first;
        if (!(fields >> first))
            continue;
        if (first == "[Rooms]" || first == "[Creatures]")
        {
            section = first == "[Rooms]" ? Section::rooms : Section::creatures;
            continue;
        }
        if (first == "[/Rooms]" || first == "[/Creatures]")
        {
            section = Section::other;
            continue;
        }
        if (section == Section::rooms)
        {
            if (first == "[Room]")
            {
                roomHead = true;
                continue;
            }
            if (!roomHead)
                continue;
            roomHead = false;
            // The first field has already been taken from the line, so it gets a stream of its
            // own, while fields goes on with the name and the seat id. For a dungeon temple line
            // ending its head with seat 1 the answer is true; with seat 0 the search goes on.
            std::istringstream typeField(first);
            int32_t type = 0;
            std::string name;
            int32_t seatId = 0;
            if ((typeField >> type) && type == static_cast<int32_t>(RoomType::dungeonTemple) && (fields >> name >> seatId)
                && seatId > 0)
                return true;
        }
        else if (section == Section::creatures)
        {
            int32_t seatId = 0;
            std::istringstream seatField(first);
            // Reaching the end of the field shows that it was a number throughout: "1" passes,
            // while "1x" leaves the x unread and is rejected. A line starting with "#" fails at
            // the number itself.
            if ((seatField >> seatId) && seatField.eof() && seatId > 0)
                return true;
        }
    }
    return false;
}
} // namespace

// Fills the name, description and playable flag for showing a level before it is loaded. False
// means that the file can't be read, has another version key, or breaks off or goes wrong in a
// section the preview needs; the name may already have been set by then. None of the loader's
// limits on size or seats are applied here.
bool getMapInfo(const std::string& fileName, LevelInfo& levelInfo)
{
    std::stringstream levelFile;
    levelFile.imbue(std::locale::classic());
    if (!Helper::readFileToStream(fileName, levelFile, true))
        return false;

    std::stringstream description;
    std::string token;
    levelFile >> token;
    if (token != BDApplication::versionKey)
        return false;
    token.clear();
    levelFile >> token;
    if (token != "[Info]")
        return false;

    std::string line;
    std::getline(levelFile, line);
    bool infoEnded = false;
    while (std::getline(levelFile, line))
    {
        stripCarriageReturn(line);
        if (line == "[/Info]")
        {
            infoEnded = true;
            break;
        }
        if (startsWith(line, "Name\t"))
        {
            levelInfo.mLevelName = line.substr(5);
            // The description is put together from parts in file order, each followed by a blank
            // line: name, description, seats, then size.
            description << levelInfo.mLevelName << "\n\n";
        }
        else if (startsWith(line, "Description\t"))
        {
            description << line.substr(12) << "\n\n";
        }
    }
    if (!infoEnded)
        return false;

    token.clear();
    levelFile >> token;
    // Without a seats section the preview still succeeds, with only the texts of "[Info]" and the
    // playable flag.
    if (token != "[Seats]")
    {
        levelInfo.mLevelDescription = description.str();
        // The stream may have hit its end, and seekg does nothing while the failure flag is set,
        // so the flags are cleared before going back to the start.
        levelFile.clear();
        levelFile.seekg(0);
        levelInfo.mHasSomethingToPlay = hasSomethingToPlay(levelFile);
        return true;
    }

    uint32_t nbPlayerSlots = 0;
    uint32_t nbAIs = 0;
    uint32_t nbConfigurable = 0;
    while (true)
    {
        if (!(levelFile >> token))
            return false;
        if (token == "[/Seats]")
            break;
        if (token != "[Seat]")
            return false;
        bool seatEnded = false;
        // The first line taken here is the rest of the "[Seat]" line. Carriage returns need no
        // stripping, because reading by fields treats them as whitespace.
        while (std::getline(levelFile, line))
        {
            std::stringstream lineStream(line);
            std::string first;
            lineStream >> first;
            if (first == "[/Seat]")
            {
                seatEnded = true;
                break;
            }
            if (first != "player")
                continue;
            std::string value;
            lineStream >> value;
            // Counts the seat by the word after "player"; any other word is counted nowhere.
            if (value == "Human")
                ++nbPlayerSlots;
            else if (value == "AI")
                ++nbAIs;
            else if (value == "Choice")
                ++nbConfigurable;
        }
        if (!seatEnded)
            return false;
    }

    if (nbPlayerSlots > 0 || nbAIs > 0)
    {
        std::string seatLine;
        // Puts the separator between parts but not before the first, so 2 human and 1 AI seats
        // give "Player slot(s): 2 / AI: 1".
        auto addPart = [&seatLine](const std::string& part) {
            if (!seatLine.empty())
                seatLine += " / ";
            seatLine += part;
        };
        if (nbPlayerSlots > 0)
            addPart("Player slot(s): " + Helper::toString(nbPlayerSlots));
        if (nbAIs > 0)
            addPart("AI: " + Helper::toString(nbAIs));
        if (nbConfigurable > 0)
            addPart("Configurable: " + Helper::toString(nbConfigurable));
        description << seatLine << "\n\n";
    }

    token.clear();
    levelFile >> token;
    if (token == "[Goals]")
    {
        bool goalsEnded = false;
        // The goals themselves are not shown, so their tokens are skipped up to the end tag; a
        // section that never ends makes the preview fail.
        while (levelFile >> token)
        {
            if (token == "[/Goals]")
            {
                goalsEnded = true;
                break;
            }
        }
        if (!goalsEnded)
            return false;
        token.clear();
        levelFile >> token;
    }
    if (token == "[Tiles]")
    {
        int32_t width = 0;
        int32_t height = 0;
        // Gives for example "Size: 40x30". If the two numbers can't be read the size is left out,
        // and the preview still succeeds.
        if (levelFile >> width >> height)
            description << "Size: " << width << "x" << height << "\n\n";
    }

    levelInfo.mLevelDescription = description.str();
    // The search for something to play needs the whole file again, from the first line, after the
    // reads above have moved on or failed.
    levelFile.clear();
    levelFile.seekg(0);
    levelInfo.mHasSomethingToPlay = hasSomethingToPlay(levelFile);
    return true;
}
} // namespace MapHandler

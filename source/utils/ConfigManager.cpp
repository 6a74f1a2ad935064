/*
 * Reads the game's configuration files into memory, answers typed lookups from them and keeps the
 * user's own settings. The constructor drives the loading: global.cfg comes first because it names
 * the other files, then each loader fills its own table, and a failed one ends in fatalLoadError.
 * The readers work on blank-separated tokens, turning to whole lines only where a value may hold
 * blanks or tabs. User settings are handled more gently: a bad line is logged and skipped, and a
 * missing file is written with defaults. setupRenderSystem later hands the video settings to Ogre
 * and trims them to what was accepted.
 */
#include "utils/ConfigManager.h"

#include "utils/Fatal.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreException.h>
#include <OgreRenderSystem.h>
#include <OgreRoot.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>

// loadTilesets refuses a file that has no tileset of this name, because getTileSet and
// getTileSetHighMap fall back to it when asked for an empty or unknown name.
const std::string ConfigManager::DEFAULT_TILESET_NAME = "Default";

namespace
{
// getRoomConfigString returns a reference, so the result for an unknown parameter has to be an
// object that outlives the call; a local string would leave the caller with a dangling reference.
const std::string EMPTY_STRING;
// Opaque white, returned by reference from getSeatColor for an id that was not read. It lives as
// long as the program for the same reason as the string above.
const Ogre::ColourValue DEFAULT_SEAT_COLOR(1.0f, 1.0f, 1.0f, 1.0f);

// Joined to the configuration path as it stands, with no separator added, so a non-empty path
// given to the constructor must end with one.
const std::string GLOBAL_CONFIG_FILE = "global.cfg";

// The 27 visual blocks of a tileset come in this order (not the numeric one).
const TileVisual TILESET_BLOCK_ORDER[] = { TileVisual::nullTileVisual, TileVisual::goldGround, TileVisual::goldFull,
    TileVisual::dirtGround, TileVisual::dirtFull, TileVisual::rockGround, TileVisual::rockFull,
    TileVisual::waterGround, TileVisual::lavaGround, TileVisual::claimedGround, TileVisual::claimedFull,
    TileVisual::gemGround, TileVisual::gemFull, TileVisual::dungeonTempleRoom, TileVisual::dormitoryRoom,
    TileVisual::treasuryRoom, TileVisual::portalRoom, TileVisual::workshopRoom, TileVisual::trainingHallRoom,
    TileVisual::libraryRoom, TileVisual::hatcheryRoom, TileVisual::cryptRoom, TileVisual::portalWaveRoom,
    TileVisual::prisonRoom, TileVisual::arenaRoom, TileVisual::casinoRoom, TileVisual::tortureRoom };
// Only the number of entries is checked here. A repeated or swapped entry would still compile, and
// loadTileset would then expect the blocks of the file in the wrong order.
static_assert(sizeof(TILESET_BLOCK_ORDER) / sizeof(TILESET_BLOCK_ORDER[0]) == TileSet::NB_TILE_VISUALS,
    "every visual has its block");

// A double truncated toward zero into a uint32, saturating instead of overflowing.
uint32_t truncateToUInt32(double value)
{
    // Written as a negated comparison so that NaN lands here too, along with zero and the negative
    // numbers: NaN > 0.0 is false, which gives 0.
    if (!(value > 0.0))
        return 0;
    // Converting a double that does not fit the target integer is undefined behaviour, so large
    // values stop here: 5000000000.0 gives 4294967295, while 2.9 goes on to the cast and gives 2.
    if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);
}

// A whole token read as a signed 32-bit number (sign allowed, nothing after the digits).
bool parseInt32(const std::string& text, int32_t& value)
{
    // The classic locale keeps the parsing independent of the global one, whose digit grouping
    // could otherwise change how the same file is read.
    std::istringstream ss(text);
    ss.imbue(std::locale::classic());
    int64_t v = 0;
    if (!(ss >> v))
        return false;
    // Reading one more character skips blanks first, so "12 " is accepted while "12a" and "3.5"
    // are refused: the "a" and the "." are what is left after the digits.
    char extra;
    if (ss >> extra)
        return false;
    // The number was read into 64 bits so that this range test can work: 3000000000 is read
    // without trouble above and refused here, and the caller's value stays as it was.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// A number at the start of a text, read as a double (the rest of the text is ignored).
bool parseLeadingDouble(const std::string& text, double& value)
{
    // The classic locale fixes "." as the decimal mark whatever the global locale says. "90
    // degrees" gives 90, and a text that starts with no number fails without touching the caller's
    // value.
    std::istringstream ss(text);
    ss.imbue(std::locale::classic());
    double v = 0.0;
    if (!(ss >> v))
        return false;
    value = v;
    return true;
}

// Tells whether a text would break the line format of the user settings file: "#" starts a comment
// there, a tab parts the name from the value and a line end closes the setting.
bool hasForbiddenSettingChar(const std::string& text)
{
    return text.find_first_of("#\t\r\n") != std::string::npos;
}

//! The offered value of an option equal to the wanted one; for "Video Mode" the offered
//! mode of the same size, since render systems pad the numbers in their own way ("1280 x  720").
//! Null when nothing matches.
const std::string* findOfferedValue(const std::string& option, const Ogre::StringVector& values,
    const std::string& wanted)
{
    // The exact text is tried first, so the looser comparison by size is used only when the render
    // system spells the mode differently. The pointer returned leads into the given list and is
    // good only while that list is unchanged.
    auto it = std::find(values.begin(), values.end(), wanted);
    if (it != values.end())
        return &*it;
    uint32_t width = 0;
    uint32_t height = 0;
    if (option != UserConfig::VIDEO_MODE || !ConfigManager::parseVideoMode(wanted, width, height))
        return nullptr;
    // Both texts are compared as numbers: a wanted "1280 x 720" and an offered "1280 x  720" both
    // give 1280 and 720, so the offered spelling is returned. The first mode of that size wins.
    for (const std::string& value : values)
    {
        uint32_t w = 0;
        uint32_t h = 0;
        if (ConfigManager::parseVideoMode(value, w, h) && w == width && h == height)
            return &value;
    }
    return nullptr;
}
}

// Reads a width, an "x" and a height, with any blanks between them, and ignores what follows the
// height. The two outputs are written only on success, so on failure the caller keeps its own
// values.
bool ConfigManager::parseVideoMode(const std::string& text, uint32_t& width, uint32_t& height)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    int64_t w = 0;
    int64_t h = 0;
    char separator = 0;
    // The sides are read as signed 64-bit numbers so that a negative or too large one can be seen
    // and refused, instead of wrapping into a plausible size. The accepted range is 1 to
    // 2147483647.
    if (!(stream >> w >> separator >> h) || separator != 'x' || w <= 0 || h <= 0
        || w > std::numeric_limits<int32_t>::max() || h > std::numeric_limits<int32_t>::max())
        return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    return true;
}

// Runs the whole loading in a fixed order, so an object whose construction ends normally holds
// every table. Only the game's own files are compulsory; the user file is optional, and trouble
// with it does not stop the start.
ConfigManager::ConfigManager(const std::string& configPath, const std::string& userCfgFile,
    const std::string& soundsPath) :
    mConfigPath(configPath)
{
    createDefaultWorker();

    // Has to come before the steps below: it fills the mFilename members that they use to find
    // their files.
    if (!loadGlobalConfig(mConfigPath))
        fatalLoadError("Couldn't read loadGlobalConfig");

    // Creature classes first: spawn conditions and factions name them.
    struct LoadStep
    {
        const std::string& fileName;
        bool (ConfigManager::*loader)(const std::string&);
        const char* fatalText;
    };
    // Each row ties a file name read from global.cfg to its loader and to the message for its
    // failure. The names are held by reference, and the rows run from top to bottom, so a new file
    // that refers to another one's content must stand after it.
    const LoadStep steps[] = {
        { mFilenameCreatureDefinition, &ConfigManager::loadCreatureDefinitions,
            "Couldn't read loadCreatureDefinitions" },
        { mFilenameEquipmentDefinition, &ConfigManager::loadEquipements, "Couldn't read loadEquipements" },
        { mFilenameSpawnConditions, &ConfigManager::loadSpawnConditions, "Couldn't read loadSpawnConditions" },
        { mFilenameFactions, &ConfigManager::loadFactions, "Couldn't read loadFactions" },
        { mFilenameRooms, &ConfigManager::loadRooms, "Couldn't read loadRooms" },
        { mFilenameTraps, &ConfigManager::loadTraps, "Couldn't read loadTraps" },
        { mFilenameSpells, &ConfigManager::loadSpellConfig, "Couldn't read loadSpellConfig" },
        { mFilenameSkills, &ConfigManager::loadSkills, "Couldn't read loadSkills" },
        { mFilenameTilesets, &ConfigManager::loadTilesets, "Couldn't read loadTilesets" },
        { mFilenameEditorSettings, &ConfigManager::loadEditorSettings, "Couldn't read loadEditorSettings" },
    };
    for (const LoadStep& step : steps)
    {
        if (!(this->*step.loader)(mConfigPath + step.fileName))
            fatalLoadError(step.fatalText);
    }

    // One empty map per category is made even when no user file is given. Lookups then find a
    // valid category and return the caller's default, instead of reporting that the categories are
    // uninitialized.
    mUserConfig.assign(UserConfig::count, std::map<std::string, std::string>());
    if (!userCfgFile.empty())
        loadUserConfig(userCfgFile);

    findKeeperVoices(soundsPath);
}

ConfigManager::~ConfigManager()
{
    deleteDefinitions();
    mTileSets.clear();
    mTileSetsHighMap.clear();
    mRecentlyUsedLevels.clear();
}

// Logs the reason, frees the definitions and ends the process with code 1. The freeing cannot be
// left to the destructor, since C++ does not run it for an object whose constructor is left by an
// exception.
void ConfigManager::fatalLoadError(const std::string& text)
{
    BD_LOG_ERR(text);
    // What was read is of no use any more; free it before the process ends (or, in tests,
    // before the replaced handler unwinds the constructor).
    deleteDefinitions();
    Fatal::exitProcess(1);
}

// ---------------------------------------------------------------------------------------
// global.cfg
// ---------------------------------------------------------------------------------------

bool ConfigManager::loadGlobalConfig(const std::string& configPath)
{
    const std::string fileName = configPath + GLOBAL_CONFIG_FILE;
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + fileName);
        return false;
    }

    // One bit per compulsory section: 1 for the seat colours, 2 for the file index and 4 for the
    // game values. A file without [GameConfig] ends with 3 and is refused, since 7 is needed.
    uint32_t paramsOk = 0;
    bool sectionFailed = false;
    std::string nextParam;
    // Each section reader takes the stream just after its opening tag and consumes its closing
    // tag, so this loop goes on with whatever follows. Words outside the known sections are
    // skipped one token at a time.
    while (!sectionFailed && defFile >> nextParam)
    {
        if (nextParam == "[SeatColors]")
        {
            if (loadSeatColors(defFile))
                paramsOk |= 1;
            else
                sectionFailed = true;
        }
        else if (nextParam == "[ConfigFiles]")
        {
            if (loadConfigFileIndex(defFile))
                paramsOk |= 2;
            else
                sectionFailed = true;
        }
        else if (nextParam == "[GameConfig]")
        {
            if (loadGameConfig(defFile))
                paramsOk |= 4;
            else
                sectionFailed = true;
        }
    }

    // A section that failed fails the file, also when an earlier copy of it was read.
    if (sectionFailed || paramsOk != 7)
    {
        BD_LOG_ERR("Not enough parameters for config file paramsOk=" + Helper::toString(paramsOk));
        return false;
    }
    return true;
}

// Reads [SeatColor] blocks up to the closing tag of the section. The end of the text is accepted
// in its place, but a foreign token between two blocks fails the section, and the whole file with
// it.
bool ConfigManager::loadSeatColors(std::istream& is)
{
    std::string nextParam;
    while (true)
    {
        if (!(is >> nextParam) || nextParam == "[/SeatColors]")
            return true;
        if (nextParam != "[SeatColor]")
        {
            BD_LOG_ERR("Wrong parameter read nextParam=" + logText(nextParam));
            return false;
        }

        std::string id;
        Ogre::ColourValue colour(1.0f, 1.0f, 1.0f, 1.0f);
        uint32_t paramsOk = 0;
        while (is.good())
        {
            if (!(is >> nextParam) || nextParam == "[/SeatColor]")
                break;

            // The id is kept as text, since mSeatColors is looked up by string. It is a single
            // token and so cannot hold blanks.
            if (nextParam == "ID")
            {
                if (is >> id)
                    paramsOk |= 1;
                continue;
            }

            // Points at the channel that the key names, so that the three channels share one
            // reading and one range check. It stays null for an unknown key, which is then
            // skipped.
            float* component = nullptr;
            uint32_t bit = 0;
            if (nextParam == "ColorR")
            {
                component = &colour.r;
                bit = 2;
            }
            else if (nextParam == "ColorG")
            {
                component = &colour.g;
                bit = 4;
            }
            else if (nextParam == "ColorB")
            {
                component = &colour.b;
                bit = 8;
            }
            if (component == nullptr)
                continue;

            std::string valueText;
            if (!(is >> valueText))
                break;
            const float value = Helper::toFloat(valueText);
            // The range is tested in its negated form so that NaN is refused as well. The channels
            // run from 0 to 1, so a colour given as 255 fails the section.
            if (!(value >= 0.0f && value <= 1.0f))
            {
                BD_LOG_ERR("Wrong parameter read nextParam=" + logText(valueText));
                return false;
            }
            *component = value;
            paramsOk |= bit;
        }

        // 15 is 1 + 2 + 4 + 8, the id and the three channels. A block without ColorG gives 11 and
        // is refused, so no colour is stored half read.
        if (paramsOk != 15)
        {
            BD_LOG_ERR("Missing parameters paramsOk=" + Helper::toString(paramsOk));
            return false;
        }
        // A later block with the same id replaces the earlier colour.
        mSeatColors[id] = colour;

        if (!is.good())
            return true;
    }
}

// Fills the mFilename members from [ConfigFile] blocks, each holding a Type and a Filename. The
// ten types below must all appear, in any order. A file name is one token, so it cannot hold
// blanks.
bool ConfigManager::loadConfigFileIndex(std::istream& is)
{
    struct FileType
    {
        const char* type;
        std::string ConfigManager::*member;
        uint32_t bit;
    };
    // Each type has its own bit, and the ten of them add up to the 1023 tested at the end. A new
    // row needs the next power of two, and that total has to grow with it.
    static const FileType FILE_TYPES[] = {
        { "Creatures", &ConfigManager::mFilenameCreatureDefinition, 1 },
        { "Equipments", &ConfigManager::mFilenameEquipmentDefinition, 2 },
        { "SpawnConditions", &ConfigManager::mFilenameSpawnConditions, 4 },
        { "Factions", &ConfigManager::mFilenameFactions, 8 },
        { "Rooms", &ConfigManager::mFilenameRooms, 16 },
        { "Traps", &ConfigManager::mFilenameTraps, 32 },
        { "Spells", &ConfigManager::mFilenameSpells, 64 },
        { "Skills", &ConfigManager::mFilenameSkills, 128 },
        { "Tilesets", &ConfigManager::mFilenameTilesets, 256 },
        { "EditorSettings", &ConfigManager::mFilenameEditorSettings, 512 },
    };

    uint32_t filesOk = 0;
    std::string nextParam;
    while (true)
    {
        if (!(is >> nextParam) || nextParam == "[/ConfigFiles]")
            break;
        if (nextParam != "[ConfigFile]")
        {
            BD_LOG_ERR("Wrong parameter read nextParam=" + logText(nextParam));
            return false;
        }

        std::string type;
        std::string fileName;
        uint32_t paramsOk = 0;
        while (is.good())
        {
            if (!(is >> nextParam) || nextParam == "[/ConfigFile]")
                break;
            if (nextParam == "Type")
            {
                if (is >> type)
                    paramsOk |= 1;
            }
            else if (nextParam == "Filename")
            {
                if (is >> fileName)
                    paramsOk |= 2;
            }
        }

        if (paramsOk != 3)
        {
            BD_LOG_ERR("Missing parameters paramsOk=" + Helper::toString(paramsOk));
            return false;
        }

        // A type that is not in the table sets no bit and is passed over without an error. A type
        // given twice keeps the last file name.
        for (const FileType& fileType : FILE_TYPES)
        {
            if (type == fileType.type)
            {
                this->*fileType.member = fileName;
                filesOk |= fileType.bit;
                break;
            }
        }

        if (!is.good())
            break;
    }

    // The logged number shows which type is missing: without the "Skills" entry, for example, it
    // is 1023 - 128 = 895.
    if (filesOk != 1023)
    {
        BD_LOG_ERR("Missing parameter file filesOk=" + Helper::toString(filesOk));
        return false;
    }
    return true;
}

// Reads key and value pairs up to the closing tag or the end of the text. Only NetworkPort is
// compulsory; a member whose key is absent keeps the value it had before the call.
bool ConfigManager::loadGameConfig(std::istream& is)
{
    struct UIntKey
    {
        const char* key;
        uint32_t ConfigManager::*member;
    };
    struct IntKey
    {
        const char* key;
        int32_t ConfigManager::*member;
    };
    struct DoubleKey
    {
        const char* key;
        double ConfigManager::*member;
    };
    // The keys are grouped by the type of their member, because a pointer to member can only name
    // members of one type. A new plain value needs just a row in the table of its type.
    static const UIntKey UINT_KEYS[] = {
        { "NetworkPort", &ConfigManager::mNetworkPort },
        { "ClientConnectionTimeout", &ConfigManager::mClientConnectionTimeout },
        { "ClientAnswerTimeout", &ConfigManager::mClientAnswerTimeout },
        { "HandshakeTimeout", &ConfigManager::mHandshakeTimeout },
        { "LobbySeatTimeout", &ConfigManager::mLobbySeatTimeout },
        { "CreatureDeathCounter", &ConfigManager::mCreatureDeathCounter },
        { "MaxCreaturesPerSeatAbsolute", &ConfigManager::mMaxCreaturesPerSeatAbsolute },
        { "MaxCreaturesPerSeatDefault", &ConfigManager::mMaxCreaturesPerSeatDefault },
        { "NbWorkersDigSameFaceTile", &ConfigManager::mNbWorkersDigSameFaceTile },
        { "NbWorkersClaimSameTile", &ConfigManager::mNbWorkersClaimSameTile },
    };
    static const IntKey INT_KEYS[] = {
        { "CreatureBaseMood", &ConfigManager::mCreatureBaseMood },
        { "CreatureMoodHappy", &ConfigManager::mCreatureMoodHappy },
        { "CreatureMoodUpset", &ConfigManager::mCreatureMoodUpset },
        { "CreatureMoodAngry", &ConfigManager::mCreatureMoodAngry },
        { "CreatureMoodFurious", &ConfigManager::mCreatureMoodFurious },
        { "NbTurnsFuriousMax", &ConfigManager::mNbTurnsFuriousMax },
        { "NbTurnsKoCreatureAttacked", &ConfigManager::mNbTurnsKoCreatureAttacked },
    };
    static const DoubleKey DOUBLE_KEYS[] = {
        { "SlapDamagePercent", &ConfigManager::mSlapDamagePercent },
        { "MaxManaPerSeat", &ConfigManager::mMaxManaPerSeat },
        { "ClaimingWallPenalty", &ConfigManager::mClaimingWallPenalty },
        { "DigCoefGold", &ConfigManager::mDigCoefGold },
        { "DigCoefGem", &ConfigManager::mDigCoefGem },
        { "DigCoefClaimedWall", &ConfigManager::mDigCoefClaimedWall },
    };

    uint32_t paramsOk = 0;
    std::string nextParam;
    while (is >> nextParam)
    {
        if (nextParam == "[/GameConfig]")
            break;

        if (nextParam == "MainMenuMusic")
        {
            // The rest of the line, up to the next tab: a music name may hold blanks.
            std::string line;
            // Takes the rest of the line from the stream at once, so nothing of it is taken for
            // the next key, even when the line turns out to hold no name.
            std::getline(is, line);
            const std::vector<std::string> pieces = Helper::split(line, '\t', true);
            if (pieces.empty())
            {
                BD_LOG_WRN("Invalid MainMenuMusic : " + logText(line));
                continue;
            }
            mMainMenuMusic = pieces[0];
            continue;
        }

        if (nextParam == "MasterServerUrl")
        {
            std::string url;
            if (is >> url)
                mMasterServerUrl = url;
            continue;
        }

        // The break in the loops below leaves only the inner loop. This flag then tells the outer
        // one that the key was handled, so that it is not tried against the other tables.
        bool isKey = false;
        std::string value;
        for (const UIntKey& k : UINT_KEYS)
        {
            if (nextParam != k.key)
                continue;
            isKey = true;
            if (is >> value)
            {
                this->*k.member = Helper::toUInt(value);
                // Comparing the member pointer singles out the one compulsory key without a second
                // test of its name.
                if (k.member == &ConfigManager::mNetworkPort)
                    paramsOk |= 1;
            }
            break;
        }
        if (isKey)
            continue;
        for (const IntKey& k : INT_KEYS)
        {
            if (nextParam != k.key)
                continue;
            isKey = true;
            if (is >> value)
                this->*k.member = Helper::toInt(value);
            break;
        }
        if (isKey)
            continue;
        for (const DoubleKey& k : DOUBLE_KEYS)
        {
            if (nextParam != k.key)
                continue;
            isKey = true;
            if (is >> value)
                this->*k.member = Helper::toDouble(value);
            break;
        }
        if (isKey)
            continue;
        if (nextParam == "TimePayDay")
        {
            if (is >> value)
                mTimePayDay = Helper::toInt(value);
        }
        else if (nextParam == "SlapEffectDuration")
        {
            // The duration may be written with a fraction, which is dropped: 2.7 is kept as 2, and
            // a negative duration becomes 0.
            if (is >> value)
                mSlapEffectDuration = truncateToUInt32(Helper::toDouble(value));
        }
        // Anything else is skipped, one token at a time.
    }

    if ((paramsOk & 1) == 0)
    {
        BD_LOG_ERR("Missing parameters paramsOk=" + Helper::toString(paramsOk));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Room, trap, spell and skill parameters
// ---------------------------------------------------------------------------------------

namespace
{
// Reads "[Open]" key value ... "[/Open]" into a text table (values are single tokens).
bool loadParameterTable(const std::string& fileName, const std::string& startLogText, const std::string& openTag,
    const std::string& closeTag, const std::string& kindName, std::map<std::string, std::string>& table)
{
    BD_LOG_INF(startLogText + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    // The opening tag must be the very first token. When the file is empty the token stays empty,
    // which fails here as well.
    if (nextParam != openTag)
    {
        BD_LOG_ERR("Invalid " + kindName + " start format. Line was " + logText(nextParam));
        return false;
    }

    // Tokens are taken strictly in pairs, so each key needs its value: a key left without one
    // would take the next key as its value. The end of the text is accepted in place of the
    // closing tag.
    while (defFile >> nextParam)
    {
        if (nextParam == closeTag)
            return true;
        std::string value;
        if (!(defFile >> value))
            value.clear();
        // The text is kept as read and converted only by the getters, on each call. A key listed
        // twice keeps its last value, and a key that ends the text gets an empty one.
        table[nextParam] = value;
    }
    return true;
}
}

bool ConfigManager::loadRooms(const std::string& fileName)
{
    return loadParameterTable(fileName, "Load Rooms file: ", "[Rooms]", "[/Rooms]", "Rooms", mRoomsConfig);
}

bool ConfigManager::loadTraps(const std::string& fileName)
{
    return loadParameterTable(fileName, "Load traps file: ", "[Traps]", "[/Traps]", "Traps", mTrapsConfig);
}

bool ConfigManager::loadSpellConfig(const std::string& fileName)
{
    return loadParameterTable(fileName, "Load Spell config file: ", "[Spells]", "[/Spells]", "Spells", mSpellConfig);
}

// Works like loadParameterTable, but converts each value while loading, so that a wrong number
// stops the start instead of showing up at the first lookup.
bool ConfigManager::loadSkills(const std::string& fileName)
{
    BD_LOG_INF("Load Skills file: " + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    if (nextParam != "[Skills]")
    {
        BD_LOG_ERR("Invalid Skills start format. Line was " + logText(nextParam));
        return false;
    }

    while (defFile >> nextParam)
    {
        if (nextParam == "[/Skills]")
            return true;
        // A value that is not a whole number would silently end the reading with the rest
        // of the skills unknown; it is a format error like any other.
        std::string valueText;
        if (!(defFile >> valueText))
        {
            BD_LOG_ERR("Missing value in Skills file for key=" + logText(nextParam));
            return false;
        }
        int32_t value = 0;
        // The whole token has to be a number that fits 32 bits: "50" is stored as 50, while "50x"
        // and "2.5" fail the file.
        if (!parseInt32(valueText, value))
        {
            BD_LOG_ERR("Invalid value in Skills file for key=" + logText(nextParam) + ", value=" + logText(valueText));
            return false;
        }
        mSkillsPoints[nextParam] = value;
    }
    return true;
}

namespace
{
// Shared by the getters of the room, trap and spell tables: it logs an unknown name and returns
// null, which they turn into 0 or an empty text. The pointer leads into the table itself, so
// nothing is copied.
const std::string* findParam(const std::map<std::string, std::string>& table, const std::string& param)
{
    auto it = table.find(param);
    if (it == table.end())
    {
        BD_LOG_ERR("Unknown parameter param=" + param);
        return nullptr;
    }
    return &it->second;
}
}

// An unknown parameter gives 0.0 after the error is logged, so a caller cannot tell it from a
// parameter that is really 0. The other numeric getters below behave the same way.
double ConfigManager::getRoomConfigDouble(const std::string& param) const
{
    const std::string* value = findParam(mRoomsConfig, param);
    return value != nullptr ? Helper::toDouble(*value) : 0.0;
}

int32_t ConfigManager::getRoomConfigInt32(const std::string& param) const
{
    const std::string* value = findParam(mRoomsConfig, param);
    return value != nullptr ? Helper::toInt(*value) : 0;
}

uint32_t ConfigManager::getRoomConfigUInt32(const std::string& param) const
{
    const std::string* value = findParam(mRoomsConfig, param);
    return value != nullptr ? Helper::toUInt(*value) : 0;
}

// The reference leads into the table, or to the shared empty string for an unknown name. It stays
// good while the entry exists, so a caller that keeps the text longer than the manager has to copy
// it.
const std::string& ConfigManager::getRoomConfigString(const std::string& param) const
{
    const std::string* value = findParam(mRoomsConfig, param);
    return value != nullptr ? *value : EMPTY_STRING;
}

double ConfigManager::getTrapConfigDouble(const std::string& param) const
{
    const std::string* value = findParam(mTrapsConfig, param);
    return value != nullptr ? Helper::toDouble(*value) : 0.0;
}

int32_t ConfigManager::getTrapConfigInt32(const std::string& param) const
{
    const std::string* value = findParam(mTrapsConfig, param);
    return value != nullptr ? Helper::toInt(*value) : 0;
}

uint32_t ConfigManager::getTrapConfigUInt32(const std::string& param) const
{
    const std::string* value = findParam(mTrapsConfig, param);
    return value != nullptr ? Helper::toUInt(*value) : 0;
}

double ConfigManager::getSpellConfigDouble(const std::string& param) const
{
    const std::string* value = findParam(mSpellConfig, param);
    return value != nullptr ? Helper::toDouble(*value) : 0.0;
}

int32_t ConfigManager::getSpellConfigInt32(const std::string& param) const
{
    const std::string* value = findParam(mSpellConfig, param);
    return value != nullptr ? Helper::toInt(*value) : 0;
}

uint32_t ConfigManager::getSpellConfigUInt32(const std::string& param) const
{
    const std::string* value = findParam(mSpellConfig, param);
    return value != nullptr ? Helper::toUInt(*value) : 0;
}

// No conversion is needed here, since loadSkills has already stored numbers. An unknown name is
// logged and gives 0.
int32_t ConfigManager::getSkillPoints(const std::string& res) const
{
    auto it = mSkillsPoints.find(res);
    if (it == mSkillsPoints.end())
    {
        BD_LOG_ERR("Unknown parameter res=" + res);
        return 0;
    }
    return it->second;
}

// Unlike the parameter getters, an unknown id is not logged; it simply gives white.
const Ogre::ColourValue& ConfigManager::getSeatColor(const std::string& seatColorId) const
{
    auto it = mSeatColors.find(seatColorId);
    if (it == mSeatColors.end())
        return DEFAULT_SEAT_COLOR;
    return it->second;
}

// ---------------------------------------------------------------------------------------
// Tilesets
// ---------------------------------------------------------------------------------------

namespace
{
// Reads the tokens of one tileset. Every read that finds the end of the text fails the
// file: the data always closes its blocks, so an early end is a broken file.
class TilesetReader
{
public:
    // Both arguments are kept as references, so the stream and the name must outlive the reader.
    // loadTilesets relies on this: it makes a reader on a name that is still empty and fills that
    // same string through it.
    TilesetReader(std::istream& is, const std::string& tileSetName) : mIs(is), mTileSetName(tileSetName) {}

    // The other methods take their tokens through here, so an early end of the text is reported in
    // one way, with the name of the tileset and what was expected at that point.
    bool readToken(std::string& token, const std::string& expected)
    {
        if (mIs >> token)
            return true;
        BD_LOG_ERR("Unexpected end of Tilesets file in tileset=" + logText(mTileSetName) + ", expecting " + expected);
        return false;
    }

    // Reads the [TileLink] block, pairs of visual names up to the closing tag. The tag is looked
    // for only where a pair starts, so a name without its partner fails as a wrong second visual.
    bool readTileLinks(TileSet& tileSet)
    {
        std::string token;
        if (!readToken(token, "[TileLink]"))
            return false;
        if (token != "[TileLink]")
        {
            BD_LOG_ERR("Expecting TileLink tag but got=" + logText(token));
            return false;
        }
        while (true)
        {
            if (!readToken(token, "[/TileLink]"))
                return false;
            if (token == "[/TileLink]")
                return true;
            TileVisual visual1 = TileVisual::nullTileVisual;
            // nullTileVisual is a known name with a block of its own further on, but it cannot be
            // linked, so it is refused here just like an unknown name.
            if (!tileVisualFromName(token, visual1) || visual1 == TileVisual::nullTileVisual)
            {
                BD_LOG_ERR("Wrong TileVisual1 in tileset=" + logText(token));
                return false;
            }
            if (!readToken(token, "a TileVisual"))
                return false;
            TileVisual visual2 = TileVisual::nullTileVisual;
            if (!tileVisualFromName(token, visual2) || visual2 == TileVisual::nullTileVisual)
            {
                BD_LOG_ERR("Wrong TileVisual2 in tileset=" + logText(token));
                return false;
            }
            tileSet.addTileLink(visual1, visual2);
        }
    }

    // Reads the block of one visual, a series of link indexes each followed by one mesh line or by
    // a [oneOf] group. The meshes go to the tileset and the heights to highMap, both under the
    // same visual and index.
    bool readVisualBlock(TileVisual visual, TileSet& tileSet, TileSetHighMap& highMap)
    {
        // The tags are built from the visual's name, so the names returned by tileVisualToString
        // are part of the file format; changing one makes existing tileset files unreadable.
        const std::string visualName = tileVisualToString(visual);
        const std::string openTag = "[" + visualName + "]";
        const std::string closeTag = "[/" + visualName + "]";
        std::string token;
        if (!readToken(token, openTag))
            return false;
        if (token != openTag)
        {
            BD_LOG_ERR("Expecting " + openTag + " tag but got=" + logText(token));
            return false;
        }

        TileSet::LinkLists& lists = tileSet.getTileValues(visual);
        // Indexing the map creates the entry for this visual even when its block turns out to be
        // empty; the end of the method takes such an entry out again.
        std::map<int32_t, float>& heights = highMap[static_cast<int32_t>(visual)];
        while (true)
        {
            if (!readToken(token, closeTag))
                return false;
            if (token == closeTag)
                break;

            // The link index is written in base 2, its last character being bit 0.
            const std::string indexText = token;
            uint32_t index = 0;
            bool tooHigh = false;
            const std::size_t nbDigits = indexText.size();
            // Walks from the last character to the first, so "0110" sets bits 1 and 2 and gives 6.
            // Any character other than "1" counts as 0. A "1" beyond bit 31 is only flagged,
            // because shifting a 32-bit number by 32 or more is undefined.
            for (std::size_t i = 0; i < nbDigits; ++i)
            {
                if (indexText[nbDigits - 1 - i] != '1')
                    continue;
                if (i >= 32)
                    tooHigh = true;
                else
                    index |= (1u << i);
            }
            // Must stay ahead of the uses of lists[index] below, for which the index has to be
            // under NB_LINK_INDEXES.
            if (tooHigh || index >= TileSet::NB_LINK_INDEXES)
            {
                BD_LOG_ERR("Tileset index too high in tileset=" + closeTag + ", index=" + logText(indexText));
                return false;
            }

            if (!readToken(token, "a mesh name or [oneOf]"))
                return false;
            // A plain line adds one mesh to the list of its index. An index that appears again
            // adds to that list; it does not replace what was read before.
            if (token != "[oneOf]")
            {
                if (!readMeshLine(token, lists[index], heights, index))
                    return false;
                continue;
            }
            // Every mesh line of the group goes to the same index, which leaves several candidates
            // in one list. An empty group adds nothing.
            while (true)
            {
                if (!readToken(token, "a mesh name or [/oneOf]"))
                    return false;
                if (token == "[/oneOf]")
                    break;
                if (!readMeshLine(token, lists[index], heights, index))
                    return false;
            }
        }
        // Only the pairs that the file lists have a height.
        if (heights.empty())
            highMap.erase(static_cast<int32_t>(visual));
        return true;
    }

private:
    // meshName material then, on the rest of the line, tab-separated rotations X, Y, Z and
    // an optional height (0 without one); the last line of an index gives its height.
    bool readMeshLine(const std::string& meshName, std::vector<TileSetValue>& list, std::map<int32_t, float>& heights,
        uint32_t index)
    {
        std::string materialName;
        if (!readToken(materialName, "a material name"))
            return false;
        // Two single quotes stand for "no material". The field cannot be left out, as the next
        // token would then be taken for the material name.
        if (materialName == "''")
            materialName.clear();

        std::string line;
        // The rotations are read as a line and not as tokens, so that an absent height is seen as
        // a shorter line and does not swallow the first token of the next one.
        std::getline(mIs, line);
        const std::vector<std::string> pieces = Helper::split(line, '\t', true);
        double numbers[4] = { 0.0, 0.0, 0.0, 0.0 };
        const std::size_t nbNumbers = std::min<std::size_t>(pieces.size(), 4);
        bool valid = (pieces.size() >= 3);
        // Stops at the first piece that does not start with a number. Pieces after the fourth are
        // not looked at, and an absent fourth leaves the height at 0.
        for (std::size_t i = 0; valid && i < nbNumbers; ++i)
            valid = parseLeadingDouble(pieces[i], numbers[i]);
        if (!valid)
        {
            BD_LOG_ERR("Invalid mesh line in tileset=" + logText(mTileSetName) + ", mesh=" + logText(meshName)
                + " (expecting the rotations X, Y and Z separated by tabs), line=" + logText(line));
            return false;
        }

        // Rotations of 0, 90 and 0 alone store height 0 for the index, and a fourth piece of 0.5
        // stores 0.5. In a [oneOf] group the meshes share one height, so the last line decides.
        heights[static_cast<int32_t>(index)] = static_cast<float>(numbers[3]);
        list.emplace_back(meshName, materialName, static_cast<float>(numbers[0]), static_cast<float>(numbers[1]),
            static_cast<float>(numbers[2]));
        return true;
    }

    std::istream& mIs;
    const std::string& mTileSetName;
};
}

// Checks the outer tags and the name of each tileset, and leaves the content to loadTileset.
// Unlike the parameter tables, a file that ends before [/Tilesets] is refused.
bool ConfigManager::loadTilesets(const std::string& fileName)
{
    BD_LOG_INF("Load Tilesets file: " + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    if (nextParam != "[Tilesets]")
    {
        BD_LOG_ERR("Invalid Tilesets start format. Line was " + logText(nextParam));
        return false;
    }

    while (true)
    {
        if (!(defFile >> nextParam))
        {
            BD_LOG_ERR("Unexpected end of Tilesets file, expecting [/Tilesets]");
            return false;
        }
        if (nextParam == "[/Tilesets]")
            break;
        // loadTileset stops after the last visual block without reading this closing tag, so it is
        // passed over here.
        if (nextParam == "[/Tileset]")
            continue;
        if (nextParam != "[Tileset]")
        {
            BD_LOG_ERR("Expecting TileSet tag but got=" + logText(nextParam));
            return false;
        }

        std::string tileSetName;
        TilesetReader header(defFile, tileSetName);
        if (!header.readToken(nextParam, "Name"))
            return false;
        if (nextParam != "Name")
        {
            BD_LOG_ERR("Expecting Name tag but got=" + logText(nextParam));
            return false;
        }
        if (!header.readToken(tileSetName, "the tileset name"))
            return false;

        if (!loadTileset(defFile, tileSetName))
            return false;
    }

    // Checked once at the end, as the default tileset may stand anywhere in the file. Past this
    // point the getters have something to fall back on.
    if (mTileSets.count(DEFAULT_TILESET_NAME) == 0)
    {
        BD_LOG_ERR("No tileset defined with name=" + DEFAULT_TILESET_NAME);
        return false;
    }
    return true;
}

// Fills a new tileset and its height map together, under the same name. A failure leaves both
// partly filled in the maps; the constructor treats that as fatal, so they are not put to use.
bool ConfigManager::loadTileset(std::istream& is, const std::string& tileSetName)
{
    // A later tileset of the same name replaces the earlier one.
    std::unique_ptr<TileSet>& tileSet = mTileSets[tileSetName];
    // Assigning the new object frees an earlier tileset of that name, and pointers that getTileSet
    // returned for it then dangle.
    tileSet = std::make_unique<TileSet>();
    std::unique_ptr<TileSetHighMap>& highMap = mTileSetsHighMap[tileSetName];
    highMap = std::make_unique<TileSetHighMap>();

    TilesetReader reader(is, tileSetName);
    if (!reader.readTileLinks(*tileSet))
        return false;
    // The blocks must follow the links and come in exactly this order, each of them present even
    // if empty, because readVisualBlock fails on any opening tag but the one it expects.
    for (TileVisual visual : TILESET_BLOCK_ORDER)
    {
        if (!reader.readVisualBlock(visual, *tileSet, *highMap))
            return false;
    }
    return true;
}

// An empty name asks for the default tileset and is not logged; an unknown name is logged and gets
// the default too. The manager keeps ownership of the result, which is null only when there is no
// default tileset.
const TileSet* ConfigManager::getTileSet(const std::string& tileSetName) const
{
    if (!tileSetName.empty())
    {
        auto it = mTileSets.find(tileSetName);
        if (it != mTileSets.end())
            return it->second.get();
        BD_LOG_ERR("Cannot find requested tileset name=" + logText(tileSetName));
    }
    auto it = mTileSets.find(DEFAULT_TILESET_NAME);
    return it != mTileSets.end() ? it->second.get() : nullptr;
}

// Follows the same fallback as getTileSet, so the same name gives meshes and heights that belong
// together.
const TileSetHighMap* ConfigManager::getTileSetHighMap(const std::string& tileSetName) const
{
    if (!tileSetName.empty())
    {
        auto it = mTileSetsHighMap.find(tileSetName);
        if (it != mTileSetsHighMap.end())
            return it->second.get();
        BD_LOG_ERR("Cannot find requested highMap for a given tileset name=" + logText(tileSetName));
    }
    auto it = mTileSetsHighMap.find(DEFAULT_TILESET_NAME);
    return it != mTileSetsHighMap.end() ? it->second.get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// User settings
// ---------------------------------------------------------------------------------------

std::string ConfigManager::getUserSetting(std::size_t category, const std::string& name,
    const std::string& defaultValue, bool logIfMissing) const
{
    // Happens when the category is out of range, for instance while the list of categories has not
    // been sized yet. The caller still gets its default.
    if (category >= mUserConfig.size())
    {
        BD_LOG_ERR("User configuration categories uninitialized!");
        return defaultValue;
    }
    const std::map<std::string, std::string>& settings = mUserConfig[category];
    auto it = settings.find(name);
    if (it != settings.end())
        return it->second;
    if (logIfMissing)
        BD_LOG_ERR("Unknown parameter param=" + name);
    return defaultValue;
}

bool ConfigManager::setUserSetting(std::size_t category, const std::string& name, const std::string& value)
{
    // The none category is refused because saveUserConfig has no block for it: a setting stored
    // there would be lost at the next start.
    if (category == UserConfig::none || category >= mUserConfig.size())
    {
        BD_LOG_ERR("Invalid user configuration category=" + Helper::toString(static_cast<uint64_t>(category))
            + ", name=" + logText(name));
        return false;
    }
    // The file holds one "name<tab>value" line per setting and cuts comments at "#".
    if (name.empty() || hasForbiddenSettingChar(name) || hasForbiddenSettingChar(value))
    {
        BD_LOG_ERR("Refused user setting (no '#', tab or line end allowed) name=" + logText(name) + ", value="
            + logText(value));
        return false;
    }
    mUserConfig[category][name] = value;
    return true;
}

// Sets the listed names to their first-start values and leaves other names in the maps alone.
// Video options that the chosen render system does not offer do no harm, since setupRenderSystem
// removes them.
void ConfigManager::setUserSettingDefaults()
{
    if (mUserConfig.size() < UserConfig::count)
        mUserConfig.resize(UserConfig::count);

    std::map<std::string, std::string>& audio = mUserConfig[UserConfig::audio];
    audio[UserConfig::DYNAMIC_SHADOWS] = "No";
    audio[UserConfig::MUSIC_VOLUME] = "100";

    std::map<std::string, std::string>& video = mUserConfig[UserConfig::video];
    video["Debug Layer"] = "Off";
    video["FSAA"] = "0";
    video[UserConfig::FULL_SCREEN] = "No";
    video[UserConfig::RENDERER] = UserConfig::DEFAULT_RENDERER;
    video["Reversed Z-Buffer"] = "No";
    video["Separate Shader Objects"] = "Yes";
    video[UserConfig::VSYNC] = "Yes";
    video["VSync Interval"] = "1";
    video[UserConfig::VIDEO_MODE] = "1024 x 768";
    video["sRGB Gamma Conversion"] = "No";

    std::map<std::string, std::string>& input = mUserConfig[UserConfig::input];
    input[UserConfig::AUTOSCROLL] = "Yes";
    input[UserConfig::KEYBOARD_GRAB] = "Yes";
    input[UserConfig::MOUSE_GRAB] = "Yes";

    std::map<std::string, std::string>& game = mUserConfig[UserConfig::game];
    game[UserConfig::KEEPER_VOICE] = "Default";
    game[UserConfig::LIGHT_FACTOR] = "100";
    game[UserConfig::MINIMAP_TYPE] = "MiniMapDrawn";
    game[UserConfig::NICKNAME] = "Player";
}

// Replaces the settings in memory with those of the file. A missing file is created from the
// defaults. One that exists but cannot be read is not overwritten, and the settings stay as they
// were.
void ConfigManager::loadUserConfig(const std::string& fileName)
{
    if (fileName.empty())
        return;

    // Remembered before anything is read, since saveUserConfig writes to this path, both for the
    // first file just below and for later saves.
    mFilenameUserCfg = fileName;
    BD_LOG_INF("Load user config file: " + fileName);

    if (mUserConfig.size() < UserConfig::count)
        mUserConfig.resize(UserConfig::count);

    boost::system::error_code ec;
    // The overload with an error code does not throw. Only a file known to be absent leads to the
    // defaults; any other trouble falls through to the reading attempt.
    if (boost::filesystem::status(fileName, ec).type() == boost::filesystem::file_not_found)
    {
        setUserSettingDefaults();
        saveUserConfig();
        return;
    }

    std::stringstream configFile;
    if (!Helper::readFileToStream(fileName, configFile, true))
    {
        BD_LOG_INF("Couldn't read " + fileName);
        return;
    }

    // Cleared so that nothing from an earlier load survives. Settings that the file leaves out are
    // not given defaults here; getUserSetting returns the caller's default for them.
    for (std::map<std::string, std::string>& settings : mUserConfig)
        settings.clear();

    std::string nextParam;
    configFile >> nextParam;
    // The maps are already empty at this point, so a file with a wrong start leaves the user with
    // no settings rather than with the previous ones.
    if (nextParam != "[Configuration]")
    {
        BD_LOG_WRN("Invalid User configuration start format. Line was " + logText(nextParam));
        return;
    }

    // The category is a state that opening tags set and closing tags put back to none. A setting
    // between two blocks therefore has no category and is dropped with a warning.
    std::size_t category = UserConfig::none;
    while (configFile.good())
    {
        if (!(configFile >> nextParam) || nextParam == "[/Configuration]")
            break;

        if (nextParam.empty())
            continue;
        if (nextParam == "[Audio]")
        {
            category = UserConfig::audio;
            continue;
        }
        if (nextParam == "[Video]")
        {
            category = UserConfig::video;
            continue;
        }
        if (nextParam == "[Input]")
        {
            category = UserConfig::input;
            continue;
        }
        if (nextParam == "[Game]")
        {
            category = UserConfig::game;
            continue;
        }
        if (nextParam == "[/Audio]" || nextParam == "[/Video]" || nextParam == "[/Input]" || nextParam == "[/Game]")
        {
            category = UserConfig::none;
            continue;
        }

        // A name may hold blanks, so the first token is only its start. For "Video Mode", a tab
        // and "1024 x 768", the token is "Video"; joining the rest of the line and splitting at
        // the tab gives the name "Video Mode" and its value.
        std::string rest;
        std::getline(configFile, rest);
        const std::string line = nextParam + rest;
        const std::vector<std::string> pieces = Helper::split(line, '\t', false);
        if (pieces.size() != 2)
        {
            BD_LOG_WRN("Invalid parameter line: " + logText(line));
            continue;
        }
        const std::string& name = pieces[0];
        const std::string& value = pieces[1];
        if (category == UserConfig::none)
        {
            BD_LOG_WRN("Parameter set in unknown category. Will be ignored: " + logText(name) + ": " + logText(value));
            continue;
        }
        mUserConfig[category][name] = value;
        // A valid setting read: no fault.
        BD_LOG_INF("Parameter set in " + Helper::toString(static_cast<uint64_t>(category)) + " KNOWN category. "
            + logText(name) + ": " + logText(value));
    }
}

// Writes the settings in the format that loadUserConfig reads and returns false when any of it
// could not be written. It needs the path that loadUserConfig stored.
bool ConfigManager::saveUserConfig()
{
    if (mFilenameUserCfg.empty())
    {
        BD_LOG_ERR("Can't save config. The user config file isn't set.");
        return false;
    }

    // Opening truncates the file at once, so a write that fails later does not leave the previous
    // settings on disk.
    std::ofstream userFile(mFilenameUserCfg.c_str(), std::ios_base::out | std::ios_base::trunc);
    if (!userFile.is_open())
    {
        BD_LOG_ERR("Couldn't open user config for writing: " + mFilenameUserCfg);
        return false;
    }
    userFile.imbue(std::locale::classic());

    struct Block
    {
        UserConfig::Category category;
        const char* openTag;
        const char* closeTag;
    };
    static const Block BLOCKS[] = {
        { UserConfig::audio, "[Audio]", "[/Audio]" },
        { UserConfig::video, "[Video]", "[/Video]" },
        { UserConfig::input, "[Input]", "[/Input]" },
        { UserConfig::game, "[Game]", "[/Game]" },
    };

    userFile << "[Configuration]\n";
    for (const Block& block : BLOCKS)
    {
        userFile << block.openTag << "\n";
        // The list may be shorter than the number of categories if it was never sized. The tags
        // are written all the same, so the file keeps its full structure.
        if (block.category < mUserConfig.size())
        {
            for (const auto& setting : mUserConfig[block.category])
                userFile << setting.first << "\t" << setting.second << "\n";
        }
        userFile << block.closeTag << "\n";
    }
    userFile << "[/Configuration]\n";
    // Closed before the test, because the stream buffers its output: an error in the last part may
    // show only when it is flushed here.
    userFile.close();

    // A full disk must not pass for a saved file.
    if (userFile.fail())
    {
        BD_LOG_ERR("Couldn't write user config: " + mFilenameUserCfg);
        return false;
    }
    return true;
}

// Chooses the render system, gives it the video settings and brings those settings in line with
// what it took. Returns false only when Ogre has no render system at all. The caller has to have
// the render systems registered in root beforehand.
bool ConfigManager::setupRenderSystem(Ogre::Root& root)
{
    if (mUserConfig.size() < UserConfig::count)
        mUserConfig.resize(UserConfig::count);
    std::map<std::string, std::string>& video = mUserConfig[UserConfig::video];

    // Not logged when absent, since a user file without a renderer is an ordinary case that the
    // default below covers.
    std::string wanted = getUserSetting(UserConfig::video, UserConfig::RENDERER, std::string(), false);
    if (wanted.empty())
    {
        wanted = UserConfig::DEFAULT_RENDERER;
        if (Ogre::RenderSystem* rs = root.getRenderSystemByName(wanted))
        {
            // Only a render system that offers the option takes it (setting an unknown
            // option raises an engine error).
            const Ogre::ConfigOptionMap& options = rs->getConfigOptions();
            auto it = options.find("Separate Shader Objects");
            if (it != options.end())
            {
                // Render systems spell their switches differently, so both forms are tried and the
                // first one offered is set. This happens before the user's settings are applied,
                // so a value of the same option among them still has the last word.
                for (const char* on : { "true", "Yes" })
                {
                    const Ogre::StringVector& values = it->second.possibleValues;
                    if (std::find(values.begin(), values.end(), on) != values.end())
                    {
                        rs->setConfigOption(it->first, on);
                        break;
                    }
                }
            }
        }
    }

    if (Ogre::RenderSystem* rs = root.getRenderSystemByName(wanted))
    {
        root.setRenderSystem(rs);
        // The names to drop are collected first, because erasing from the map inside the loop that
        // walks it would invalidate the loop's iterator.
        std::vector<std::string> refused;
        for (auto& setting : video)
        {
            // Looked up anew for each setting, as setting one option can make a render system
            // change the values it offers for others.
            const Ogre::ConfigOptionMap& options = rs->getConfigOptions();
            auto it = options.find(setting.first);
            bool accepted = false;
            const std::string* offered = it == options.end()
                ? nullptr : findOfferedValue(setting.first, it->second.possibleValues, setting.second);
            if (offered != nullptr)
            {
                try
                {
                    // Kept in the render system's own spelling, which the settings window
                    // shows and writes back.
                    const std::string value = *offered;
                    // Copied before the call because offered points into the render system's own
                    // option list, which may be rebuilt while the option is being set.
                    rs->setConfigOption(setting.first, value);
                    setting.second = value;
                    accepted = true;
                }
                catch (const Ogre::Exception& e)
                {
                    BD_LOG_ERR("Render system refused option " + logText(setting.first) + "="
                        + logText(setting.second) + ": "
                        + logText(e.getDescription()));
                }
            }
            uint32_t width = 0;
            uint32_t height = 0;
            // A size that the display does not offer is kept instead of being dropped, rewritten
            // in one spelling: "1000 x  700" is stored as "1000 x 700". Text that is no size at
            // all stays refused.
            if (!accepted && setting.first == UserConfig::VIDEO_MODE && parseVideoMode(setting.second, width, height))
            {
                // A window of any size opens; only full screen needs one of the display's
                // modes, and the start-up picks the closest one then.
                setting.second = Helper::toString(width) + " x " + Helper::toString(height);
                accepted = true;
            }
            if (!accepted)
                refused.push_back(setting.first);
        }
        // After this, video holds only options that the render system took, plus possibly a window
        // size of the user's own, so a later save does not bring back refused values.
        for (const std::string& name : refused)
            video.erase(name);
        return true;
    }

    // Reached when Ogre has no render system of the wanted name, whether that name came from the
    // user's settings or was the default.
    const Ogre::RenderSystemList& renderers = root.getAvailableRenderers();
    if (renderers.empty())
    {
        BD_LOG_ERR("No valid renderer found. Exiting...");
        return false;
    }

    Ogre::RenderSystem* rs = renderers.front();
    BD_LOG_INF("No OpenGL renderer found. Using the first available: " + rs->getName());
    root.setRenderSystem(rs);
    // The old settings were meant for another render system, so they are replaced by the current
    // values of this one. Nothing is set on it; its own defaults stand.
    video.clear();
    for (const auto& option : rs->getConfigOptions())
    {
        // Options that cannot be changed, or that offer no choice, are left out, so the settings
        // hold only what a user could really pick.
        if (option.second.immutable || option.second.possibleValues.empty())
            continue;
        video[option.first] = option.second.currentValue;
    }
    return true;
}

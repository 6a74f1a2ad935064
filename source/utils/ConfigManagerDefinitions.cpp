// The definition files of ConfigManager: creature classes, equipment, spawn conditions,
// factions, the editor settings and the keeper voices.

#include "utils/ConfigManager.h"

#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "spawnconditions/SpawnCondition.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/ResourceManager.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <memory>
#include <sstream>

namespace
{
// Shared results for the getters that return references and find nothing. They live as long as the
// program, whereas a reference to a temporary empty string or list would dangle as soon as the
// getter returned.
const std::string EMPTY_STRING;
const std::vector<std::string> EMPTY_STRING_VECTOR;
const std::vector<const SpawnCondition*> EMPTY_SPAWN_CONDITIONS;

//! A number made only of decimal digits, at most the given maximum (larger ones are kept
//! as maximum + 1 so that the caller can tell). False when the text is not such a number.
bool parseUnsigned(const std::string& text, uint64_t maximum, uint64_t& value)
{
    // The loop below would let an empty text through without meeting a bad character, so it is
    // refused here. In this case the caller's value is left as it was.
    if (text.empty())
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        // Accumulation stops once the value has passed the maximum, so a long row of digits cannot
        // overflow, while the loop still checks the remaining characters. With maximum 100,
        // "1000000" goes 1, 10, 100, 1000 and then stays at 1000. This relies on maximum * 10 + 9
        // fitting into 64 bits.
        if (value <= maximum)
            value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Brings every too large number to the same mark: with maximum 100, both "101" and "1000000"
    // end as 101, which the caller tests with a plain "greater than maximum".
    if (value > maximum)
        value = maximum + 1;
    return true;
}

//! A path the editor settings file can hold on one line of its own and read back.
bool isWritableLevelPath(const std::string& path)
{
    // The settings file is read back line by line, so a line end inside a path would split it into
    // two entries.
    if (path.find_first_of("#\r\n") != std::string::npos)
        return false;
    // readEditorSettings() trims the lines it reads and skips blank ones. A path with blanks at
    // either end would come back changed and an empty one not at all, so the path must equal its
    // trimmed form.
    std::string trimmed = path;
    Helper::trim(trimmed);
    return !trimmed.empty() && trimmed == path;
}
}

// Compared exactly, case included, with the names of the voice folders in findKeeperVoices().
const std::string ConfigManager::DEFAULT_KEEPER_VOICE = "Default";

// ---------------------------------------------------------------------------------------
// Built-in worker class and clean-up
// ---------------------------------------------------------------------------------------

void ConfigManager::createDefaultWorker()
{
    // Frees the worker of an earlier call, so a repeated call does not leak; on the first call the
    // pointer is null and the delete does nothing.
    delete mCreatureDefinitionDefaultWorker;
    // The arguments are matched by position, so their order must follow the CreatureDefinition
    // constructor. The object is kept outside mCreatureDefs: getCreatureDefinition() does not find
    // it by name, and it has its own getter and its own delete.
    mCreatureDefinitionDefaultWorker = new CreatureDefinition("DefaultWorker", CreatureJob::Worker, "Kobold.mesh",
        "", 1, 1, 1, 1, 0.0, -1.0, 15, 0, 10.0, 2.1, 0.35, 0.06, 1.0, 5.0, 0.1, 0.1, 0.1, 1.0, 0.0, 0.0, 0.02, 0.0,
        0.0, 3.0, 0.2, 1.5, 0.1, 1.5, 0.1, 1, 0, 0, 1.0, 0);
}

// The containers hold plain owning pointers, so each object is deleted by hand before its
// container is cleared. Pointers handed out earlier by the getters are invalid after this call.
void ConfigManager::deleteDefinitions()
{
    for (auto& entry : mCreatureDefs)
        delete entry.second;
    mCreatureDefs.clear();

    delete mCreatureDefinitionDefaultWorker;
    mCreatureDefinitionDefaultWorker = nullptr;

    for (Weapon* weapon : mWeapons)
        delete weapon;
    mWeapons.clear();

    // The keys point to creature classes that were deleted above. The loop touches just the
    // values, and it must stay that way unless this block moves ahead of the deletion of the
    // classes.
    for (auto& entry : mCreatureSpawningConditions)
    {
        for (const SpawnCondition* condition : entry.second)
            delete condition;
    }
    mCreatureSpawningConditions.clear();
}

// ---------------------------------------------------------------------------------------
// Creature classes
// ---------------------------------------------------------------------------------------

bool ConfigManager::loadCreatureDefinitions(const std::string& fileName)
{
    BD_LOG_INF("Load creature definition file: " + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    // This test also covers an empty file: the read above then fails, nextParam stays empty and
    // does not match the tag.
    if (nextParam != "[CreatureDefinitions]")
    {
        BD_LOG_ERR("Invalid Creature classes start format. Line was " + logText(nextParam));
        return false;
    }

    while (defFile.good())
    {
        // Running out of text between two classes leaves the loop and counts as success, so the
        // closing "[/CreatureDefinitions]" tag is not required.
        if (!(defFile >> nextParam))
            break;

        if (nextParam == "[/CreatureDefinitions]")
            return true;

        if (nextParam == "[/Creature]")
            continue;

        if (nextParam != "[Creature]")
        {
            BD_LOG_ERR("Invalid Creature classes start format. Line was " + logText(nextParam));
            return false;
        }

        // The loader receives the classes stored so far, so the map it sees holds those that come
        // earlier in the file. The order of the classes in the file therefore matters to a
        // definition that refers to another one. The unique_ptr owns the new class until it is
        // stored.
        std::unique_ptr<CreatureDefinition> def(CreatureDefinition::load(defFile, mCreatureDefs));
        if (def == nullptr)
        {
            BD_LOG_ERR("Invalid Creature classes start format");
            return false;
        }

        // A class read a second time is dropped: the first one stays.
        const std::string& className = def->getClassName();
        // release() passes ownership to the map, and deleteDefinitions() frees the object later. A
        // duplicate is not released, so the unique_ptr destroys it at the end of this pass.
        if (mCreatureDefs.count(className) == 0)
            mCreatureDefs[className] = def.release();
    }

    return true;
}

// Gives null for an unknown name. The spawn condition and faction loaders rely on this to detect
// class names that were not loaded, so the creature file has to be loaded before theirs.
const CreatureDefinition* ConfigManager::getCreatureDefinition(const std::string& name) const
{
    auto it = mCreatureDefs.find(name);
    return it == mCreatureDefs.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------
// Equipment
// ---------------------------------------------------------------------------------------

bool ConfigManager::loadEquipements(const std::string& fileName)
{
    BD_LOG_INF("Load weapon definition file: " + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    if (nextParam != "[EquipmentDefinitions]")
    {
        BD_LOG_ERR("Invalid weapon start format. Line was " + logText(nextParam));
        return false;
    }

    // Lets the weapon loader look up other weapons by name. The list grows during this loop, so a
    // look-up finds the weapons that stand earlier in the file.
    auto findWeapon = [this](const std::string& name) { return getWeapon(name); };
    while (defFile.good())
    {
        if (!(defFile >> nextParam))
            break;

        if (nextParam == "[/EquipmentDefinitions]")
            return true;

        if (nextParam == "[/Equipment]")
            continue;

        if (nextParam != "[Equipment]")
        {
            BD_LOG_ERR("Invalid Weapon definition format. Line was " + logText(nextParam));
            return false;
        }

        Weapon* weapon = Weapon::load(defFile, findWeapon);
        if (weapon == nullptr)
        {
            BD_LOG_ERR("Invalid Weapon definition format");
            return false;
        }
        // The list takes ownership of the raw pointer; deleteDefinitions() frees it.
        mWeapons.push_back(weapon);
    }

    return true;
}

// Searches the list from the front and gives the first weapon of that name, or null when there is
// none. The cost grows with the number of weapons, so a caller in a hot path does better to keep
// the pointer.
const Weapon* ConfigManager::getWeapon(const std::string& name) const
{
    for (const Weapon* weapon : mWeapons)
    {
        if (weapon->getName() == name)
            return weapon;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Spawn conditions
// ---------------------------------------------------------------------------------------

bool ConfigManager::loadSpawnConditions(const std::string& fileName)
{
    BD_LOG_INF("Load creature spawn conditions file: " + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    if (nextParam != "[SpawnConditions]")
    {
        BD_LOG_ERR("Invalid creature spawn condition start format. Line was " + logText(nextParam));
        return false;
    }

    // Hands the condition loader a look-up into the creature classes, which must be complete by
    // now because the conditions are tied to class objects, not to names.
    auto findClass = [this](const std::string& name) { return getCreatureDefinition(name); };
    while (defFile.good())
    {
        if (!(defFile >> nextParam))
            break;

        if (nextParam == "[/SpawnConditions]")
            return true;

        if (nextParam == "[/SpawnCondition]")
            continue;

        // This setting stands between the blocks, not inside one. When it is repeated the last
        // value wins, and without it the initial value of mBaseSpawnPoint stays.
        if (nextParam == "BaseSpawnPoint")
        {
            if (!(defFile >> nextParam))
                break;
            mBaseSpawnPoint = Helper::toUInt(nextParam);
            continue;
        }

        if (nextParam != "[SpawnCondition]")
        {
            BD_LOG_ERR("Invalid creature spawn condition format. Line was " + logText(nextParam));
            return false;
        }

        if (!(defFile >> nextParam))
            return true;
        if (nextParam != "CreatureClass")
        {
            BD_LOG_ERR("Invalid creature spawn condition format. Line was " + logText(nextParam));
            return false;
        }

        std::string className;
        defFile >> className;
        // An unknown class fails the whole file here, unlike in a faction's spawn pool, where such
        // a name is logged and skipped.
        const CreatureDefinition* def = getCreatureDefinition(className);
        if (def == nullptr)
        {
            BD_LOG_ERR("nextParam=" + logText(className));
            return false;
        }

        // Reads the conditions of one class. After a condition the next word must be "[Condition]"
        // or "[/SpawnCondition]", so SpawnCondition::load() has to consume the closing tag of its
        // own block; a leftover tag would be reported as a format error.
        while (defFile.good())
        {
            if (!(defFile >> nextParam))
                break;
            if (nextParam == "[/SpawnCondition]")
                break;
            if (nextParam != "[Condition]")
            {
                BD_LOG_ERR("Invalid creature spawn condition format. nextParam=" + logText(nextParam));
                return false;
            }

            SpawnCondition* condition = SpawnCondition::load(defFile, findClass);
            if (condition == nullptr)
            {
                BD_LOG_ERR("Invalid creature spawn condition format");
                return false;
            }
            // The map is keyed by the class object and creates the list on first use. A second
            // block for the same class adds to the same list, so the file order is kept. The map
            // owns the condition from here on.
            mCreatureSpawningConditions[def].push_back(condition);
        }
    }

    return true;
}

// Looks up the class object itself first and then the loaded class of the same name. The returned
// reference points into the map or to the shared empty list, so it must not be used after
// deleteDefinitions().
const std::vector<const SpawnCondition*>& ConfigManager::getCreatureSpawnConditions(
    const CreatureDefinition* def) const
{
    if (def == nullptr)
        return EMPTY_SPAWN_CONDITIONS;

    auto it = mCreatureSpawningConditions.find(def);
    if (it != mCreatureSpawningConditions.end())
        return it->second;

    // A level's own version of a class is a copy: it keeps the conditions of its class.
    const CreatureDefinition* global = getCreatureDefinition(def->getClassName());
    // Without a loaded class of that name there is nothing to fall back on, and when the class
    // found is def itself, its search has already failed above.
    if (global == nullptr || global == def)
        return EMPTY_SPAWN_CONDITIONS;
    it = mCreatureSpawningConditions.find(global);
    return it != mCreatureSpawningConditions.end() ? it->second : EMPTY_SPAWN_CONDITIONS;
}

// ---------------------------------------------------------------------------------------
// Factions
// ---------------------------------------------------------------------------------------

bool ConfigManager::loadFactions(const std::string& fileName)
{
    BD_LOG_INF("Load factions file: " + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    if (nextParam != "[Factions]")
    {
        BD_LOG_ERR("Invalid factions start format. Line was " + logText(nextParam));
        return false;
    }

    while (defFile.good())
    {
        if (!(defFile >> nextParam))
            return true;

        if (nextParam == "[/Factions]")
            return true;

        if (nextParam != "[Faction]")
        {
            BD_LOG_ERR("Invalid faction. Line was " + logText(nextParam));
            return false;
        }

        // Both names start empty for each faction, so the checks below cannot be satisfied by
        // values left over from the previous one.
        std::string factionName;
        std::string workerClass;
        while (defFile.good())
        {
            if (!(defFile >> nextParam))
                break;

            if (nextParam == "[/Faction]" || nextParam == "[/Factions]")
                break;

            if (nextParam == "Name")
            {
                defFile >> factionName;
                continue;
            }

            // Together with the WorkerClass check below, this enforces the order Name,
            // WorkerClass, [SpawnPool]. A block that opens with "WorkerClass" stops here, because
            // no name has been read yet.
            if (factionName.empty())
            {
                BD_LOG_ERR("Empty or missing faction name is not allowed");
                return false;
            }

            if (nextParam == "WorkerClass")
            {
                defFile >> workerClass;
                continue;
            }

            if (workerClass.empty())
            {
                BD_LOG_ERR("Empty or missing WorkerClass name is not allowed");
                return false;
            }

            if (nextParam != "[SpawnPool]")
            {
                BD_LOG_ERR("Invalid faction. Line was " + logText(nextParam));
                return false;
            }

            // A faction is registered when its "[SpawnPool]" tag is reached, with both names
            // known; a block without that tag adds nothing to the lists. The first faction
            // registered also supplies the default worker class.
            mFactions.push_back(factionName);
            mFactionDefaultWorkerClass[factionName] = workerClass;
            if (mDefaultWorkerClass.empty())
                mDefaultWorkerClass = workerClass;

            // Creates the pool even if no class follows, so a faction with an empty pool is still
            // a known key. The reference stays valid while the loop fills the list.
            std::vector<std::string>& spawnPool = mFactionSpawnPool[factionName];
            while (defFile.good())
            {
                if (!(defFile >> nextParam))
                    break;
                if (nextParam == "[/SpawnPool]" || nextParam == "[/Faction]" || nextParam == "[/Factions]")
                    break;
                // An unknown class costs the pool one entry, not the whole file: a pool naming
                // three classes of which one was not loaded ends up with the other two, in file
                // order.
                if (getCreatureDefinition(nextParam) == nullptr)
                {
                    BD_LOG_ERR("factionName=" + logText(factionName) + ", class=" + logText(nextParam));
                    continue;
                }
                spawnPool.push_back(nextParam);
            }
        }
    }

    return true;
}

const std::string& ConfigManager::getFactionWorkerClass(const std::string& faction) const
{
    auto it = mFactionDefaultWorkerClass.find(faction);
    return it == mFactionDefaultWorkerClass.end() ? EMPTY_STRING : it->second;
}

const std::vector<std::string>& ConfigManager::getFactionSpawnPool(const std::string& faction) const
{
    auto it = mFactionSpawnPool.find(faction);
    return it == mFactionSpawnPool.end() ? EMPTY_STRING_VECTOR : it->second;
}

// ---------------------------------------------------------------------------------------
// Editor settings
// ---------------------------------------------------------------------------------------

std::string ConfigManager::getEditorSettingsUserFile() const
{
    // Three things must be in place: the resource manager, its user configuration path and the
    // file name of the editor settings. If one is missing, the empty result makes loading use the
    // game data's copy and makes saving fail.
    ResourceManager* resourceManager = ResourceManager::getSingletonPtr();
    if (resourceManager == nullptr || resourceManager->getUserConfigPath().empty()
        || mFilenameEditorSettings.empty())
        return std::string();
    // The two parts are joined as they are, so the user configuration path has to end with its
    // separator.
    return resourceManager->getUserConfigPath() + mFilenameEditorSettings;
}

// The two copies are not merged: the first one that reads correctly supplies the whole list. The
// result is false just when the copy at fileName fails as well.
bool ConfigManager::loadEditorSettings(const std::string& fileName)
{
    // The user's own copy (what the editor saved) comes first; the game data's copy is the
    // starting point while there is none, or when the user's copy cannot be read.
    const std::string userFile = getEditorSettingsUserFile();
    // With the error code overload, a path that cannot be examined gives false instead of
    // throwing, and loading goes on with the game data's copy.
    boost::system::error_code ec;
    if (!userFile.empty() && boost::filesystem::is_regular_file(userFile, ec))
    {
        if (readEditorSettings(userFile))
            return true;
        BD_LOG_WRN("Ignoring unreadable editor settings file=" + logText(userFile) + ", using " + logText(fileName));
    }
    return readEditorSettings(fileName);
}

// Expects "[Capacity]", a number, "[/Capacity]" and "[FilePath]", read word by word, then the
// paths, read line by line up to "[/FilePath]". saveEditorSettings() writes the same layout, so a
// change here needs its counterpart there.
bool ConfigManager::readEditorSettings(const std::string& fileName)
{
    BD_LOG_INF("Load EditorSettings file:" + logText(fileName));
    std::stringstream defFile;
    if (!Helper::readFileToStream(fileName, defFile, true))
    {
        BD_LOG_ERR("Couldn't read " + logText(fileName));
        return false;
    }

    std::string nextParam;
    defFile >> nextParam;
    if (nextParam != "[Capacity]")
    {
        BD_LOG_ERR("Invalid EditorSettings start format. Expected [Capacity] Line was " + logText(nextParam));
        return false;
    }

    // A capacity that is not a number leaves nothing to read after it, as a failed number
    // read would.
    std::string capacityText;
    defFile >> capacityText;
    uint64_t capacity = 0;
    nextParam.clear();
    if (parseUnsigned(capacityText, MAX_RECENTLY_USED_LEVELS, capacity))
        defFile >> nextParam;
    if (nextParam != "[/Capacity]")
    {
        BD_LOG_ERR("Invalid EditorSettings start format. Expected [/Capacity] Line was " + logText(nextParam));
        return false;
    }
    // parseUnsigned() reports an excess as 101, so "250" arrives here as 101 and becomes 100,
    // while "100" passes unchanged. The warning prints the original text because the number no
    // longer holds what the file asked for.
    if (capacity > MAX_RECENTLY_USED_LEVELS)
    {
        BD_LOG_WRN("EditorSettings capacity=" + logText(capacityText) + " is more than the editor keeps, using "
            + std::to_string(MAX_RECENTLY_USED_LEVELS));
        capacity = MAX_RECENTLY_USED_LEVELS;
    }

    // At the end of the text a failed read leaves the string as it was. Clearing it first keeps
    // the previous tag out of the error message.
    nextParam.clear();
    defFile >> nextParam;
    if (nextParam != "[FilePath]")
    {
        BD_LOG_ERR("Invalid EditorSettings start format. Expected [FilePath] Line was " + logText(nextParam));
        return false;
    }

    // The failing returns all lie above this point, so a rejected file leaves the list untouched
    // and the fallback to the other copy starts from an unchanged state. A capacity of 0 is
    // accepted and gives a list that holds nothing.
    mRecentlyUsedLevels.clear();
    mRecentlyUsedLevels.set_capacity(static_cast<size_t>(capacity));

    // One path per line, so that a path may hold blanks. The file lists the newest first;
    // each is added at the oldest end, which restores the order.
    std::string line;
    // The word-by-word read stopped right behind "[FilePath]", so this takes the rest of that
    // line. It is normally empty and skipped below; a path written on the same line as the tag is
    // accepted too.
    std::getline(defFile, line);
    Helper::trim(line);
    while (true)
    {
        if (!line.empty())
        {
            if (line == "[/FilePath]")
                break;
            mRecentlyUsedLevels.push_front(line);
        }
        // The end of the text finishes the list as the closing tag does, and the result is still
        // true.
        if (!Helper::readNextNonBlankLine(defFile, line))
            break;
    }
    return true;
}

bool ConfigManager::saveEditorSettings()
{
    const std::string userFile = getEditorSettingsUserFile();
    if (userFile.empty())
    {
        BD_LOG_ERR("No user configuration folder to save the editor settings into");
        return false;
    }

    // Opening empties an existing file. The stream does not create missing folders, so a
    // configuration folder that does not exist ends in the error below.
    std::ofstream file(userFile, std::ios::out | std::ios::trunc);
    if (!file.is_open())
    {
        BD_LOG_ERR("Couldn't write editor settings file=" + logText(userFile));
        return false;
    }

    // Writes the capacity, not the number of entries: a list with room for 20 that holds 3 paths
    // stores 20, so it has the same room after the next load.
    file << "[Capacity]\n" << std::to_string(mRecentlyUsedLevels.capacity()) << "\n[/Capacity]\n[FilePath]\n";
    // Goes from the newest entry to the oldest, the reverse of the order in memory. With A oldest
    // and C newest the file lists C, B, A; reading adds each at the front and gives A, B, C again.
    for (auto it = mRecentlyUsedLevels.rbegin(); it != mRecentlyUsedLevels.rend(); ++it)
    {
        // One path that cannot be stored is left out with a warning; the others are still written
        // and the save can still succeed.
        if (!isWritableLevelPath(*it))
        {
            BD_LOG_WRN("Recently used level not saved, path=" + logText(*it));
            continue;
        }
        file << *it << "\n";
    }
    file << "[/FilePath]";
    // Output is buffered, so a write error such as a full disk may show up no earlier than the
    // flush done by close(). Checking before this call could report success for an incomplete
    // file.
    file.close();
    if (file.fail())
    {
        BD_LOG_ERR("Couldn't write editor settings file=" + logText(userFile));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Keeper voices
// ---------------------------------------------------------------------------------------

void ConfigManager::findKeeperVoices(const std::string& soundsPath)
{
    // soundsPath is used as a plain prefix and has to end with its separator. Each folder directly
    // under "Relative" counts as one voice, and the folder's name is the voice's name.
    const std::string folder = soundsPath + "Relative";
    std::vector<std::string> voices;
    if (!Helper::listSubdirectories(folder, voices, false))
    {
        BD_LOG_ERR("Error while loading sounds in directory=" + folder);
        return;
    }

    for (const std::string& voice : voices)
    {
        BD_LOG_INF("Keeper voice found=" + voice);
        mKeeperVoices.push_back(voice);
    }

    if (mKeeperVoices.empty())
    {
        BD_LOG_ERR("No keeper voice found. Relative sounds will not work");
        return;
    }
    // A missing default voice is logged and nothing more: the voices found stay in the list, and
    // the method has no result through which the caller could notice.
    for (const std::string& voice : mKeeperVoices)
    {
        if (voice == DEFAULT_KEEPER_VOICE)
            return;
    }
    BD_LOG_ERR("No default keeper voice found");
}

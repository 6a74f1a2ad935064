// Placeholder until the creature, equipment, spawn-condition, faction and editor-settings
// readers exist: every loader reports failure, so start-up cannot pass for complete.

#include "utils/ConfigManager.h"

#include "utils/LogManager.h"

namespace
{
const std::string EMPTY_STRING;
const std::vector<std::string> EMPTY_STRING_VECTOR;
const std::vector<const SpawnCondition*> EMPTY_SPAWN_CONDITIONS;

bool notAvailable(const char* what, const std::string& fileName)
{
    BD_LOG_ERR(std::string(what) + " is not available yet, cannot read " + fileName);
    return false;
}
}

const std::string ConfigManager::DEFAULT_KEEPER_VOICE = "Default";

bool ConfigManager::loadCreatureDefinitions(const std::string& fileName)
{
    return notAvailable("loadCreatureDefinitions", fileName);
}

bool ConfigManager::loadEquipements(const std::string& fileName)
{
    return notAvailable("loadEquipements", fileName);
}

bool ConfigManager::loadSpawnConditions(const std::string& fileName)
{
    return notAvailable("loadSpawnConditions", fileName);
}

bool ConfigManager::loadFactions(const std::string& fileName)
{
    return notAvailable("loadFactions", fileName);
}

bool ConfigManager::loadEditorSettings(const std::string& fileName)
{
    return notAvailable("loadEditorSettings", fileName);
}

bool ConfigManager::saveEditorSettings()
{
    return notAvailable("saveEditorSettings", mFilenameEditorSettings);
}

void ConfigManager::findKeeperVoices(const std::string& soundsPath)
{
    notAvailable("findKeeperVoices", soundsPath);
}

void ConfigManager::createDefaultWorker()
{
}

void ConfigManager::deleteDefinitions()
{
}

const CreatureDefinition* ConfigManager::getCreatureDefinition(const std::string&) const
{
    return nullptr;
}

const Weapon* ConfigManager::getWeapon(const std::string&) const
{
    return nullptr;
}

const std::vector<const SpawnCondition*>& ConfigManager::getCreatureSpawnConditions(const CreatureDefinition*) const
{
    return EMPTY_SPAWN_CONDITIONS;
}

const std::string& ConfigManager::getFactionWorkerClass(const std::string&) const
{
    return EMPTY_STRING;
}

const std::vector<std::string>& ConfigManager::getFactionSpawnPool(const std::string&) const
{
    return EMPTY_STRING_VECTOR;
}

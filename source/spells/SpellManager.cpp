#include "spells/SpellManager.h"

#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "spells/Spell.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <istream>
#include <vector>

namespace
{
std::vector<const SpellFactory*>& getFactories()
{
    static std::vector<const SpellFactory*> factories(NB_SPELL_TYPES, nullptr);
    return factories;
}

const std::string EMPTY_STRING;
}

const SpellFactory* SpellManager::getFactory(SpellType type)
{
    const std::vector<const SpellFactory*>& factories = getFactories();
    uint32_t index = static_cast<uint32_t>(type);
    if (index >= factories.size() || factories[index] == nullptr)
    {
        BD_LOG_ERR("type=" + Helper::toString(index) + ", factories.size="
                   + Helper::toString(static_cast<uint32_t>(factories.size())));
        return nullptr;
    }
    return factories[index];
}

void SpellManager::registerFactory(const SpellFactory* factory)
{
    std::vector<const SpellFactory*>& factories = getFactories();
    uint32_t index = static_cast<uint32_t>(factory->getSpellType());
    if (index >= factories.size())
    {
        BD_LOG_ERR("type=" + Helper::toString(index) + ", factories.size="
                   + Helper::toString(static_cast<uint32_t>(factories.size())));
        return;
    }
    factories[index] = factory;
}

void SpellManager::unregisterFactory(const SpellFactory* factory)
{
    std::vector<const SpellFactory*>& factories = getFactories();
    auto it = std::find(factories.begin(), factories.end(), factory);
    if (it == factories.end())
    {
        BD_LOG_ERR("Trying to unregister unknown factory=" + factory->getName());
        return;
    }
    // The slot empties; the other kinds keep their indexes.
    *it = nullptr;
}

bool SpellManager::castSpell(GameMap* gameMap, SpellType type, Player* player, BDPacket& packet)
{
    const SpellFactory* factory = getFactory(type);
    return factory != nullptr && factory->castSpell(gameMap, player, packet);
}

ClientNotification* SpellManager::createSpellClientNotification(SpellType type)
{
    ClientNotification* notification = new ClientNotification(ClientNotificationType::askCastSpell);
    notification->mPacket << static_cast<int32_t>(type);
    return notification;
}

uint32_t SpellManager::getSpellCooldown(SpellType type)
{
    const SpellFactory* factory = getFactory(type);
    if (factory == nullptr)
        return 0;
    return ConfigManager::getSingleton().getSpellConfigUInt32(factory->getCooldownKey());
}

Spell* SpellManager::getSpellFromPacket(GameMap* gameMap, BDPacket& is)
{
    uint32_t type = 0;
    if (!(is >> type))
        return nullptr;
    const SpellFactory* factory = getFactory(static_cast<SpellType>(type));
    return factory != nullptr ? factory->getSpellFromPacket(gameMap, is) : nullptr;
}

Spell* SpellManager::getSpellFromStream(GameMap* gameMap, std::istream& is)
{
    uint32_t type = 0;
    if (!(is >> type))
        return nullptr;
    const SpellFactory* factory = getFactory(static_cast<SpellType>(type));
    return factory != nullptr ? factory->getSpellFromStream(gameMap, is) : nullptr;
}

const std::string& SpellManager::getSpellNameFromSpellType(SpellType type)
{
    const SpellFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getName() : EMPTY_STRING;
}

const std::string& SpellManager::getSpellReadableName(SpellType type)
{
    const SpellFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getNameReadable() : EMPTY_STRING;
}

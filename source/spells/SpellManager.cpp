/*
 * Routes each spell request to the factory registered for its SpellType, so callers need not know
 * the concrete spell classes. A cast starts on the client in checkSpellCast, travels as a message
 * begun by createSpellClientNotification, and ends on the server in castSpell. The lookups share
 * one table, which the registration objects must have filled beforehand.
 */
#include "spells/SpellManager.h"

#include "game/Player.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "spells/Spell.h"
#include "utils/ConfigManager.h"
#include "utils/FactoryTable.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <istream>
#include <vector>

namespace
{
// A local static is built on first use, so a registration object in another source file can add
// its factory whatever the order in which static objects are constructed.
FactoryTable<SpellFactory, SpellType>& getFactories()
{
    static FactoryTable<SpellFactory, SpellType> factories(NB_SPELL_TYPES, __FILE__);
    return factories;
}

// The name getters return references, so their fallback must be an object that outlives the call.
const std::string EMPTY_STRING;
}

const SpellFactory* SpellManager::getFactory(SpellType type)
{
    return getFactories().get(type);
}

void SpellManager::registerFactory(const SpellFactory* factory)
{
    getFactories().add(factory, factory->getSpellType());
}

void SpellManager::unregisterFactory(const SpellFactory* factory)
{
    getFactories().remove(factory);
}

void SpellManager::checkSpellCast(GameMap* gameMap, SpellType type, const ActionCheckInput& input,
    ActionCheckResult& result)
{
    const SpellFactory* factory = getFactory(type);
    if (factory == nullptr)
        return;
    const Player* player = gameMap->getLocalPlayer();
    // Without a local player the cool-down counts as 0 and the kind's own check runs.
    const float cooldown = player != nullptr ? player->getSpellCooldownSmoothTime(type) : 0.0f;
    if (cooldown > 0.0f)
    {
        result.showText(factory->getNameReadable() + " (" + Helper::toStringWithPrecision(cooldown, 2) + " s)", true);
        return;
    }
    factory->checkSpellCast(gameMap, input, result);
}

bool SpellManager::castSpell(GameMap* gameMap, SpellType type, Player* player, BDPacket& packet)
{
    const SpellFactory* factory = getFactory(type);
    return factory != nullptr && factory->castSpell(gameMap, player, packet);
}

ClientNotification* SpellManager::createSpellClientNotification(SpellType type)
{
    ClientNotification* notification = new ClientNotification(ClientNotificationType::askCastSpell);
    // The type goes first because the kind's target data is appended after it; castSpell gets the
    // packet with the type already read.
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
    // The number is cast unchecked and left to getFactory, which has no kind for values such as 0
    // or 11.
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

/*
 * Turns a kind into the right concrete entity by handing the input on to that kind's own reader.
 * The packet route takes the kind from the packet itself, while the stream route is told it by the
 * caller and finds only the entity's own fields in the stream. Both routes end alike: a reader's
 * entity goes straight back to the caller, and a null result is logged with the number of the
 * kind. The two switches do not cover the same kinds, so a new kind has to be considered in each
 * of them.
 */
#include "entities/EntityLoading.h"

#include "entities/BuildingObject.h"
#include "entities/ChickenEntity.h"
#include "entities/CraftedTrap.h"
#include "entities/Creature.h"
#include "entities/GameEntity.h"
#include "entities/GameEntityType.h"
#include "entities/GiftBoxEntity.h"
#include "entities/MapLight.h"
#include "entities/MissileObject.h"
#include "entities/PersistentObject.h"
#include "entities/RockLava.h"
#include "entities/SkillEntity.h"
#include "entities/SmallSpiderEntity.h"
#include "entities/TrapEntity.h"
#include "entities/TreasuryObject.h"
#include "network/BDPacket.h"
#include "spells/Spell.h"
#include "spells/SpellManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <istream>

namespace EntityLoading
{
// The kind is taken off the packet first, which leaves the packet at the first field the chosen
// reader expects. GameEntity::exportHeadersToPacket is the writing side of that kind.
GameEntity* getGameEntityFromPacket(GameMap* gameMap, BDPacket& is)
{
    GameEntity* entity = nullptr;
    GameEntityType type = GameEntityType::none;
    // Without a kind no reader can be chosen, so the switch is skipped and the null entity falls
    // through to the error lines at the end.
    if (!(is >> type))
    {
        BD_LOG_ERR("is >> type");
    }
    else
    {
        switch (type)
        {
            case GameEntityType::mapLight:
                entity = MapLight::getMapLightFromPacket(gameMap, is);
                break;
            case GameEntityType::buildingObject:
                entity = BuildingObject::getBuildingObjectFromPacket(gameMap, is);
                break;
            case GameEntityType::treasuryObject:
                entity = TreasuryObject::getTreasuryObjectFromPacket(gameMap, is);
                break;
            case GameEntityType::chickenEntity:
                entity = ChickenEntity::getChickenEntityFromPacket(gameMap, is);
                break;
            case GameEntityType::smallSpiderEntity:
                entity = SmallSpiderEntity::getSmallSpiderEntityFromPacket(gameMap, is);
                break;
            case GameEntityType::craftedTrap:
                entity = CraftedTrap::getCraftedTrapFromPacket(gameMap, is);
                break;
            case GameEntityType::missileObject:
                entity = MissileObject::getMissileObjectFromPacket(gameMap, is);
                break;
            case GameEntityType::persistentObject:
                entity = PersistentObject::getPersistentObjectFromPacket(gameMap, is);
                break;
            case GameEntityType::trapEntity:
                entity = TrapEntity::getTrapEntityFromPacket(gameMap, is);
                break;
            case GameEntityType::skillEntity:
                entity = SkillEntity::getSkillEntityFromPacket(gameMap, is);
                break;
            case GameEntityType::giftBoxEntity:
                entity = GiftBoxEntity::getGiftBoxEntityFromPacket(gameMap, is);
                break;
            case GameEntityType::rockLava:
                entity = RockLava::getRockLavaFromPacket(gameMap, is);
                break;
            case GameEntityType::creature:
                entity = Creature::getCreatureFromPacket(gameMap, is);
                break;
            case GameEntityType::spell:
                entity = SpellManager::getSpellFromPacket(gameMap, is);
                break;
            // A number with no case here leaves the entity null, so this line is followed by the
            // two error lines below.
            default:
                BD_LOG_ERR("Unknown enum value : " + Helper::toString(static_cast<int32_t>(type)));
                break;
        }
    }

    if (entity != nullptr)
        return entity;

    // Reached for a kind that could not be read, a kind without a case and a reader that returned
    // null; the number helps to tell them apart.
    BD_LOG_ERR("entity != nullptr");
    BD_LOG_ERR("null entity type=" + Helper::toString(static_cast<int32_t>(type)));
    return nullptr;
}

// Nothing is read from the stream here: the kind's reader gets it untouched, and a refused or
// unknown kind leaves it unread.
GameEntity* getGameEntityFromStream(GameMap* gameMap, GameEntityType type, std::istream& is)
{
    GameEntity* entity = nullptr;
    switch (type)
    {
        case GameEntityType::mapLight:
            entity = MapLight::getMapLightFromStream(gameMap, is);
            break;
        case GameEntityType::treasuryObject:
            entity = TreasuryObject::getTreasuryObjectFromStream(gameMap, is);
            break;
        case GameEntityType::chickenEntity:
            entity = ChickenEntity::getChickenEntityFromStream(gameMap, is);
            break;
        case GameEntityType::craftedTrap:
            entity = CraftedTrap::getCraftedTrapFromStream(gameMap, is);
            break;
        case GameEntityType::missileObject:
            entity = MissileObject::getMissileObjectFromStream(gameMap, is);
            break;
        case GameEntityType::skillEntity:
            entity = SkillEntity::getSkillEntityFromStream(gameMap, is);
            break;
        case GameEntityType::giftBoxEntity:
            entity = GiftBoxEntity::getGiftBoxEntityFromStream(gameMap, is);
            break;
        // These four kinds can come from a packet but not from a level line, so they are refused
        // by name instead of being reported as unknown. The null result then adds the second error
        // line below.
        case GameEntityType::buildingObject:
        case GameEntityType::smallSpiderEntity:
        case GameEntityType::persistentObject:
        case GameEntityType::trapEntity:
            BD_LOG_ERR("Cannot create entity from stream");
            break;
        case GameEntityType::creature:
            entity = Creature::getCreatureFromStream(gameMap, is);
            break;
        case GameEntityType::spell:
            entity = SpellManager::getSpellFromStream(gameMap, is);
            break;
        default:
            BD_LOG_ERR("Unknown enum value : " + Helper::toString(static_cast<int32_t>(type)));
            break;
    }

    if (entity != nullptr)
        return entity;

    BD_LOG_ERR("null entity type=" + Helper::toString(static_cast<int32_t>(type)));
    return nullptr;
}
}

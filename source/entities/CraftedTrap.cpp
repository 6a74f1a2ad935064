/*
 * Defines the carry steps shared by carried map objects and the trap kit that uses them. Carrying
 * on takes an entity off its tile and gives it the carrier's seat; carrying off moves it and puts
 * it back on a tile. The level line of a kit is the base class's fields followed by trap type and
 * position, and the export, import and format methods must agree on that order.
 */
#include "entities/CraftedTrap.h"

#include "entities/Creature.h"
#include "network/BDPacket.h"
#include "traps/TrapManager.h"

#include <istream>
#include <ostream>

void carriedObjectCarryOn(GameEntity* entity, Creature* carrier)
{
    entity->removeEntityFromPositionTile();
    // Without a carrier the entity keeps the seat it had.
    if (carrier != nullptr)
        entity->setSeat(carrier->getSeat());
}

void carriedObjectCarryOff(GameEntity* entity, const Ogre::Vector3& position)
{
    // The position must be set first, because the next call looks up the tile from it.
    entity->notifyCarryMove(position);
    entity->addEntityToPositionTile();
}

CraftedTrap::CraftedTrap(GameMap* gameMap, const std::string& baseName, TrapType trapType) :
    RenderedMovableEntity(gameMap, baseName, TrapManager::getMeshFromTrapType(trapType), 0.0f, false, 1.0f),
    mTrapType(trapType)
{
}

CraftedTrap::CraftedTrap(GameMap* gameMap) :
    RenderedMovableEntity(gameMap),
    mTrapType(static_cast<TrapType>(0))
{
}

GameEntityType CraftedTrap::getObjectType() const
{
    return GameEntityType::craftedTrap;
}

EntityCarryType CraftedTrap::getEntityCarryType(Creature* /*carrier*/)
{
    return EntityCarryType::craftedTrap;
}

void CraftedTrap::notifyEntityCarryOn(Creature* carrier)
{
    carriedObjectCarryOn(this, carrier);
}

void CraftedTrap::notifyEntityCarryOff(const Ogre::Vector3& position)
{
    carriedObjectCarryOff(this, position);
}

void CraftedTrap::exportToStream(std::ostream& os) const
{
    RenderedMovableEntity::exportToStream(os);
    const Ogre::Vector3& pos = getPosition();
    // The type is written as a plain number, since an enum class has no stream output of its own.
    os << static_cast<uint32_t>(mTrapType) << "\t";
    os << pos.x << "\t" << pos.y << "\t" << pos.z << "\t";
}

bool CraftedTrap::importFromStream(std::istream& is)
{
    if (!RenderedMovableEntity::importFromStream(is))
        return false;
    // Type and position are stored only after all four values were read, so a short line changes
    // neither.
    uint32_t trapType = 0;
    Ogre::Vector3 pos;
    if (!(is >> trapType >> pos.x >> pos.y >> pos.z))
        return false;
    mTrapType = static_cast<TrapType>(trapType);
    mPosition = pos;
    return true;
}

CraftedTrap* CraftedTrap::getCraftedTrapFromPacket(GameMap* gameMap, BDPacket& is)
{
    return newFromPacket<CraftedTrap>(gameMap, is);
}

CraftedTrap* CraftedTrap::getCraftedTrapFromStream(GameMap* gameMap, std::istream& is)
{
    return newFromStream<CraftedTrap>(gameMap, is);
}

std::string CraftedTrap::getCraftedTrapStreamFormat()
{
    return streamFormatFollowedBy("trapType\tPosX\tPosY\tPosZ");
}

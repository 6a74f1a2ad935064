/*
 * Provides a book that creatures can carry and that holds a number of skill points. The carry
 * hooks pass on to helpers shared by carried objects, and the factories to shared templates. In a
 * level line the points and the position follow the base class's columns, so exportToStream,
 * importFromStream and the format text have to keep the same order.
 */
#include "entities/SkillEntity.h"

#include "entities/CraftedTrap.h"
#include "network/BDPacket.h"

#include <istream>
#include <ostream>

SkillEntity::SkillEntity(GameMap* gameMap, const std::string& baseName, int32_t skillPoints) :
    RenderedMovableEntity(gameMap, baseName, "Grimoire", 0.0f, false, 1.0f),
    mSkillPoints(skillPoints)
{
    // The book plays its animation in a loop on every client.
    mPrevAnimationState = "Loop";
    mPrevAnimationStateLoop = true;
}

SkillEntity::SkillEntity(GameMap* gameMap) :
    RenderedMovableEntity(gameMap),
    mSkillPoints(0)
{
}

GameEntityType SkillEntity::getObjectType() const
{
    return GameEntityType::skillEntity;
}

EntityCarryType SkillEntity::getEntityCarryType(Creature* /*carrier*/)
{
    return EntityCarryType::skillEntity;
}

void SkillEntity::notifyEntityCarryOn(Creature* carrier)
{
    carriedObjectCarryOn(this, carrier);
}

void SkillEntity::notifyEntityCarryOff(const Ogre::Vector3& position)
{
    carriedObjectCarryOff(this, position);
}

void SkillEntity::exportToStream(std::ostream& os) const
{
    RenderedMovableEntity::exportToStream(os);
    const Ogre::Vector3& pos = getPosition();
    os << mSkillPoints << "\t";
    os << pos.x << "\t" << pos.y << "\t" << pos.z << "\t";
}

bool SkillEntity::importFromStream(std::istream& is)
{
    if (!RenderedMovableEntity::importFromStream(is))
        return false;
    if (!(is >> mSkillPoints))
        return false;
    // Read into a local first: a line that breaks off within the coordinates leaves mPosition as
    // it was, though mSkillPoints has been overwritten by then.
    Ogre::Vector3 pos;
    if (!(is >> pos.x >> pos.y >> pos.z))
        return false;
    // Assigned directly, so setPosition does not run while loading.
    mPosition = pos;
    return true;
}

SkillEntity* SkillEntity::getSkillEntityFromPacket(GameMap* gameMap, BDPacket& is)
{
    return newFromPacket<SkillEntity>(gameMap, is);
}

SkillEntity* SkillEntity::getSkillEntityFromStream(GameMap* gameMap, std::istream& is)
{
    return newFromStream<SkillEntity>(gameMap, is);
}

std::string SkillEntity::getSkillEntityStreamFormat()
{
    return streamFormatFollowedBy("skillPoints\tPosX\tPosY\tPosZ");
}

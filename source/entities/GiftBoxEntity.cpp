/*
 * Handles a carryable box of the map and loads it from a level line or from a packet. In a level
 * line the kind comes first and decides which class is built, which then reads the rest of the
 * line itself. A packet gives a plain box of kind nbGiftBoxType, whose applyEffect does nothing.
 */
#include "entities/GiftBoxEntity.h"

#include "entities/CraftedTrap.h"
#include "giftboxes/GiftBoxSkill.h"
#include "network/BDPacket.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <istream>
#include <ostream>

GiftBoxEntity::GiftBoxEntity(GameMap* gameMap, const std::string& baseName,
    const std::string& meshName, GiftBoxType type) :
    RenderedMovableEntity(gameMap, baseName, meshName, 0.0f, false, 1.0f),
    mGiftBoxType(type)
{
}

GiftBoxEntity::GiftBoxEntity(GameMap* gameMap) :
    RenderedMovableEntity(gameMap),
    mGiftBoxType(GiftBoxType::nbGiftBoxType)
{
}

GiftBoxEntity::GiftBoxEntity(GameMap* gameMap, GiftBoxType type) :
    RenderedMovableEntity(gameMap),
    mGiftBoxType(type)
{
}

GameEntityType GiftBoxEntity::getObjectType() const
{
    return GameEntityType::giftBoxEntity;
}

EntityCarryType GiftBoxEntity::getEntityCarryType(Creature* /*carrier*/)
{
    return EntityCarryType::giftBox;
}

void GiftBoxEntity::notifyEntityCarryOn(Creature* carrier)
{
    carriedObjectCarryOn(this, carrier);
}

void GiftBoxEntity::notifyEntityCarryOff(const Ogre::Vector3& position)
{
    carriedObjectCarryOff(this, position);
}

void GiftBoxEntity::exportHeadersToStream(std::ostream& os) const
{
    // The kind has to be the first column, because getGiftBoxEntityFromStream reads it before it
    // knows which class to build.
    os << static_cast<int32_t>(mGiftBoxType) << "\t";
}

void GiftBoxEntity::applyEffect()
{
}

GiftBoxEntity* GiftBoxEntity::getGiftBoxEntityFromPacket(GameMap* gameMap, BDPacket& is)
{
    GiftBoxEntity* box = new GiftBoxEntity(gameMap);
    box->importFromPacket(is);
    return box;
}

GiftBoxEntity* GiftBoxEntity::getGiftBoxEntityFromStream(GameMap* gameMap, std::istream& is)
{
    int32_t kind = 0;
    if (!(is >> kind))
    {
        BD_LOG_ERR("is >> tmp");
        // Kind 0 is the skill kind, so a failed read goes on into the branch below, where
        // formatted reads from the failed stream fail too.
        kind = 0;
    }

    if (kind == static_cast<int32_t>(GiftBoxType::skill))
    {
        GiftBoxSkill* box = new GiftBoxSkill(gameMap);
        if (!box->importFromStream(is))
        {
            // No box with an unreadable or unknown skill enters the map.
            delete box;
            return nullptr;
        }
        // The caller owns the box and has to test for null.
        return box;
    }

    // Any kind but 0 ends here, nbGiftBoxType (1) included.
    BD_LOG_ERR("Unknown GiftBoxType=" + Helper::toString(static_cast<uint32_t>(kind)));
    return nullptr;
}

std::string GiftBoxEntity::getGiftBoxEntityStreamFormat()
{
    // The tab is added only behind a non-empty base format, so no empty column appears: a base of
    // "a\tb" gives "GiftBoxType\ta\tb\toptionalData".
    std::string format = RenderedMovableEntity::getRenderedMovableEntityStreamFormat();
    if (!format.empty())
        format += "\t";
    return "GiftBoxType\t" + format + "optionalData";
}

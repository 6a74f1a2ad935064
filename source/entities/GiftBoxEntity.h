#ifndef BD_GIFTBOXENTITY_H
#define BD_GIFTBOXENTITY_H

#include "entities/RenderedMovableEntity.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class BDPacket;
class Creature;
class GameMap;

enum class GiftBoxType : int32_t
{
    skill = 0,
    //! The number of kinds; a box built from a packet carries it (packets do not say the kind).
    nbGiftBoxType = 1
};

//! A mystery box that workers bring to the dungeon temple, which applies its effect.
class GiftBoxEntity : public RenderedMovableEntity
{
public:
    GiftBoxEntity(GameMap* gameMap, const std::string& baseName, const std::string& meshName,
        GiftBoxType type);
    //! For loading from a packet: a plain box of kind nbGiftBoxType.
    explicit GiftBoxEntity(GameMap* gameMap);

    GameEntityType getObjectType() const override;
    EntityCarryType getEntityCarryType(Creature* carrier) override;
    void notifyEntityCarryOn(Creature* carrier) override;
    void notifyEntityCarryOff(const Ogre::Vector3& position) override;
    void exportHeadersToStream(std::ostream& os) const override;

    //! What the box gives when delivered; nothing for a plain box.
    virtual void applyEffect();

    GiftBoxType getGiftBoxType() const { return mGiftBoxType; }

    static GiftBoxEntity* getGiftBoxEntityFromPacket(GameMap* gameMap, BDPacket& is);
    static GiftBoxEntity* getGiftBoxEntityFromStream(GameMap* gameMap, std::istream& is);
    static std::string getGiftBoxEntityStreamFormat();

protected:
    //! For loading a box of a known kind.
    GiftBoxEntity(GameMap* gameMap, GiftBoxType type);

private:
    GiftBoxType mGiftBoxType;
};

#endif // BD_GIFTBOXENTITY_H

#ifndef BD_CRAFTEDTRAP_H
#define BD_CRAFTEDTRAP_H

#include "entities/RenderedMovableEntity.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class BDPacket;
class Creature;
class GameMap;

// Defined with the traps; a crafted trap only stores and compares the value.
enum class TrapType : uint32_t;

//! Carry protocol of the carried-only map objects (kits, books, boxes): leave the tile and
//! take the carrier's seat; put down at the carrier's position.
void carriedObjectCarryOn(GameEntity* entity, Creature* carrier);
void carriedObjectCarryOff(GameEntity* entity, const Ogre::Vector3& position);

//! A trap kit made by a workshop; workers bring it to a trap of its type.
class CraftedTrap : public RenderedMovableEntity
{
public:
    CraftedTrap(GameMap* gameMap, const std::string& baseName, TrapType trapType);
    //! For loading; the trap type comes from the level line (packets do not carry it).
    explicit CraftedTrap(GameMap* gameMap);

    GameEntityType getObjectType() const override;
    EntityCarryType getEntityCarryType(Creature* carrier) override;
    void notifyEntityCarryOn(Creature* carrier) override;
    void notifyEntityCarryOff(const Ogre::Vector3& position) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    TrapType getTrapType() const { return mTrapType; }

    static CraftedTrap* getCraftedTrapFromPacket(GameMap* gameMap, BDPacket& is);
    static CraftedTrap* getCraftedTrapFromStream(GameMap* gameMap, std::istream& is);
    static std::string getCraftedTrapStreamFormat();

private:
    TrapType mTrapType;
};

#endif // BD_CRAFTEDTRAP_H

#ifndef BD_SKILLENTITY_H
#define BD_SKILLENTITY_H

#include "entities/RenderedMovableEntity.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class BDPacket;
class Creature;
class GameMap;

//! A book of research points made by a library; workers bring it to the dungeon temple.
class SkillEntity : public RenderedMovableEntity
{
public:
    SkillEntity(GameMap* gameMap, const std::string& baseName, int32_t skillPoints);
    //! For loading; the points come from the level line (packets do not carry them).
    explicit SkillEntity(GameMap* gameMap);

    GameEntityType getObjectType() const override;
    EntityCarryType getEntityCarryType(Creature* carrier) override;
    void notifyEntityCarryOn(Creature* carrier) override;
    void notifyEntityCarryOff(const Ogre::Vector3& position) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    int32_t getSkillPoints() const { return mSkillPoints; }

    static SkillEntity* getSkillEntityFromPacket(GameMap* gameMap, BDPacket& is);
    static SkillEntity* getSkillEntityFromStream(GameMap* gameMap, std::istream& is);
    static std::string getSkillEntityStreamFormat();

private:
    int32_t mSkillPoints;
};

#endif // BD_SKILLENTITY_H

#ifndef BD_MISSILEBOULDER_H
#define BD_MISSILEBOULDER_H

#include "entities/MissileObject.h"

//! The boulder of the boulder trap: rolls through creatures (allies too), may hit several
//! of them and bounces off walls at random.
class MissileBoulder : public MissileObject
{
public:
    static constexpr int32_t MAX_HITS = 10;

    MissileBoulder(GameMap* gameMap, Seat* seat, const std::string& senderName,
        const std::string& meshName, const Ogre::Vector3& direction, double speed,
        double damage, GameEntity* targetEntity, bool fireFightingEvent);
    //! For loading.
    explicit MissileBoulder(GameMap* gameMap);

    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    bool wallHitNextDirection(const Ogre::Vector3& direction, Tile* lastTile,
        Ogre::Vector3& newDirection) override;
    bool hitCreature(Tile* tile, GameEntity* creature) override;
    MissileObjectType getMissileType() const override;

    double getDamage() const { return mDamage; }
    int32_t getNbHits() const { return mNbHits; }

private:
    double mDamage;
    int32_t mNbHits;
    bool mFireFightingEvent;
};

#endif // BD_MISSILEBOULDER_H

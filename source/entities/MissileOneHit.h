/*
 * Adds three kinds of damage and a fight-event flag to a missile that ends at its first victim.
 * MissileObject does the flying and calls the two hit methods, which share one private method for
 * the blow.
 */
#ifndef BD_MISSILEONEHIT_H
#define BD_MISSILEONEHIT_H

#include "entities/MissileObject.h"

//! A single-hit projectile (cannonball, creature missiles): stops at the first creature.
class MissileOneHit : public MissileObject
{
public:
    // Three flags close the list and are easily swapped. The first two go on to MissileObject; the
    // last is kept here.
    MissileOneHit(GameMap* gameMap, Seat* seat, const std::string& senderName,
        const std::string& meshName, const std::string& particleScript,
        const Ogre::Vector3& direction, double speed, double physicalDamage,
        double magicalDamage, double elementDamage, GameEntity* targetEntity,
        bool damageAllies, bool koOnHit, bool fireFightingEvent);
    //! For loading.
    explicit MissileOneHit(GameMap* gameMap);

    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    bool hitCreature(Tile* tile, GameEntity* creature) override;
    void hitTargetEntity(Tile* tile, GameEntity* target) override;
    MissileObjectType getMissileType() const override;

    double getPhysicalDamage() const { return mPhysicalDamage; }
    double getMagicalDamage() const { return mMagicalDamage; }
    double getElementDamage() const { return mElementDamage; }

private:
    double mPhysicalDamage;
    double mMagicalDamage;
    double mElementDamage;
    bool mFireFightingEvent;

    // Shared by hitCreature and hitTargetEntity, so a change here affects target and chance
    // victims alike.
    void damage(Tile* tile, GameEntity* victim);
};

#endif // BD_MISSILEONEHIT_H

/*
 * Deals one blow and ends. MissileObject::doUpkeep calls hitTargetEntity when the missile reaches
 * its target and hitCreature when another creature is in the way; both go through damage, so the
 * victim suffers the same either way. The particle scripts given at creation are saved with the
 * missile and made into effects again on loading.
 */
#include "entities/MissileOneHit.h"

#include <istream>
#include <ostream>

MissileOneHit::MissileOneHit(GameMap* gameMap, Seat* seat, const std::string& senderName,
    const std::string& meshName, const std::string& particleScript,
    const Ogre::Vector3& direction, double speed, double physicalDamage, double magicalDamage,
    double elementDamage, GameEntity* targetEntity, bool damageAllies, bool koOnHit,
    bool fireFightingEvent) :
    MissileObject(gameMap, seat, senderName, meshName, direction, speed, targetEntity,
        damageAllies, koOnHit),
    mPhysicalDamage(physicalDamage),
    mMagicalDamage(magicalDamage),
    mElementDamage(elementDamage),
    mFireFightingEvent(fireFightingEvent)
{
    // The trail every client shows, for the whole flight.
    if (!particleScript.empty())
        mEntityParticleEffects.push_back(new EntityParticleEffect(nextParticleSystemName(), particleScript, -1));
}

MissileOneHit::MissileOneHit(GameMap* gameMap) :
    MissileObject(gameMap),
    mPhysicalDamage(0.0),
    mMagicalDamage(0.0),
    mElementDamage(0.0),
    mFireFightingEvent(false)
{
}

MissileObjectType MissileOneHit::getMissileType() const
{
    return MissileObjectType::oneHit;
}

// The missile names itself as the attacker. Damage comes first, so fireFightingEvent meets a
// victim that has already taken it.
void MissileOneHit::damage(Tile* tile, GameEntity* victim)
{
    victim->takeDamage(this, 0.0, mPhysicalDamage, mMagicalDamage, mElementDamage, tile, mKoOnHit);
    if (mFireFightingEvent)
        victim->fireFightingEvent(tile);
}

bool MissileOneHit::hitCreature(Tile* tile, GameEntity* creature)
{
    damage(tile, creature);
    // False stops the flight, so further creatures on the same tile are left alone.
    return false;
}

void MissileOneHit::hitTargetEntity(Tile* tile, GameEntity* target)
{
    damage(tile, target);
}

void MissileOneHit::exportToStream(std::ostream& os) const
{
    MissileObject::exportToStream(os);
    os << mPhysicalDamage << "\t" << mMagicalDamage << "\t" << mElementDamage << "\t";
    // The count goes ahead of the names because importFromStream needs it for its loop. Reading
    // skips blanks, so two tabs in a row do no harm, but a script name must not contain any.
    os << "\t" << mEntityParticleEffects.size();
    for (const EntityParticleEffect* effect : mEntityParticleEffects)
        os << "\t" << effect->mScript;
}

bool MissileOneHit::importFromStream(std::istream& is)
{
    if (!MissileObject::importFromStream(is))
        return false;
    uint32_t nbEffects = 0;
    if (!(is >> mPhysicalDamage >> mMagicalDamage >> mElementDamage >> nbEffects))
        return false;
    // Effects are made one by one as their names are read: a count larger than the line
    // ends at the first missing name.
    for (uint32_t i = 0; i < nbEffects; ++i)
    {
        std::string script;
        if (!(is >> script))
            return false;
        // Only the script was saved; the particle system gets a new name here.
        mEntityParticleEffects.push_back(new EntityParticleEffect(nextParticleSystemName(), script, -1));
    }
    return true;
}

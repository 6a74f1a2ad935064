/*
 * Decides by chance how long a rolling missile survives. MissileObject::doUpkeep calls hitCreature
 * for a creature in the way and wallHitNextDirection for a wall, and goes on only when they answer
 * true. The hit count grows over the whole flight and is saved with the missile, so its odds carry
 * over from turn to turn.
 */
#include "entities/MissileBoulder.h"

#include "utils/Random.h"

#include <istream>
#include <ostream>

MissileBoulder::MissileBoulder(GameMap* gameMap, Seat* seat, const std::string& senderName,
    const std::string& meshName, const Ogre::Vector3& direction, double speed, double damage,
    GameEntity* targetEntity, bool fireFightingEvent) :
    MissileObject(gameMap, seat, senderName, meshName, direction, speed, targetEntity, true, false),
    mDamage(damage),
    mNbHits(0),
    mFireFightingEvent(fireFightingEvent)
{
}

MissileBoulder::MissileBoulder(GameMap* gameMap) :
    MissileObject(gameMap),
    mDamage(0.0),
    mNbHits(0),
    mFireFightingEvent(false)
{
}

MissileObjectType MissileBoulder::getMissileType() const
{
    return MissileObjectType::boulder;
}

bool MissileBoulder::hitCreature(Tile* tile, GameEntity* creature)
{
    creature->takeDamage(this, 0.0, mDamage, 0.0, 0.0, tile, false);
    if (mFireFightingEvent)
        creature->fireFightingEvent(tile);
    ++mNbHits;
    // Each hit may stop it, the tenth always does (also a count read beyond it).
    if (mNbHits > MAX_HITS)
        return false;
    // The first hit draws from 0 to 9 and stops one time in ten, the ninth draws 0 or 1, the tenth
    // can draw only 0. The test above also keeps a negative difference from wrapping to a huge
    // bound.
    return Random::uniformUInt(0, static_cast<uint32_t>(MAX_HITS - mNbHits)) != 0;
}

bool MissileBoulder::wallHitNextDirection(const Ogre::Vector3& direction, Tile* /*lastTile*/,
    Ogre::Vector3& newDirection)
{
    // Half of the wall hits end the flight; newDirection stays unset then, and the caller does not
    // read it.
    if (Random::uniformUInt(1, 2) == 1)
        return false;

    // Swapping x and y keeps the length, hence the speed: (1, 0) turns into (0, 1) or (0, -1).
    if (Random::uniformUInt(1, 2) == 1)
        newDirection = Ogre::Vector3(direction.y, direction.x, direction.z);
    else
        newDirection = Ogre::Vector3(-direction.y, -direction.x, direction.z);
    return true;
}

void MissileBoulder::exportToStream(std::ostream& os) const
{
    MissileObject::exportToStream(os);
    os << mDamage << "\t" << mNbHits << "\t";
}

bool MissileBoulder::importFromStream(std::istream& is)
{
    if (!MissileObject::importFromStream(is))
        return false;
    if (!(is >> mDamage >> mNbHits))
        return false;
    return true;
}

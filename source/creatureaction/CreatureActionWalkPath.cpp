/*
 * Turns a tile route into positions and starts the walk before pushing the waiting action, which
 * would pop itself at once for a creature that is not moving.
 */
#include "creatureaction/CreatureActionWalkPath.h"

#include "creatureaction/CreatureActionWalkToTile.h"
#include "entities/Creature.h"

#include <vector>
#include <memory>

void walkCreatureAlongPath(Creature& creature, const std::list<Tile*>& path)
{
    std::vector<Ogre::Vector2> positions;
    MovableGameEntity::tilePathToPositions(path, positions, true);
    creature.setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, true);
    creature.pushAction(std::make_unique<CreatureActionWalkToTile>(creature));
}

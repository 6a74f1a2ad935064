#ifndef BD_CREATUREACTIONWALKPATH_H
#define BD_CREATUREACTIONWALKPATH_H

#include <list>

class Creature;
class Tile;

//! Starts the creature's walk along a route of tiles (its own first tile skipped, "Walk"
//! then "Idle") and pushes the walking action that waits for the end of the walk.
void walkCreatureAlongPath(Creature& creature, const std::list<Tile*>& path);

#endif // BD_CREATUREACTIONWALKPATH_H

#ifndef BD_ENTITYORDER_H
#define BD_ENTITYORDER_H

// Orders for containers keyed by entity pointers. Walking a container in address order would
// make the game's course depend on where the allocator put things; these orders give the same
// course on every run of the same seed.

class GameEntity;
class Tile;

//! By position: x, then y (identity last, for tiles of different maps).
struct TilePositionOrder
{
    bool operator()(const Tile* a, const Tile* b) const;
};

//! By name (names are unique among the entities of a kind on a map), identity last.
struct EntityNameOrder
{
    bool operator()(const GameEntity* a, const GameEntity* b) const;
};

#endif // BD_ENTITYORDER_H

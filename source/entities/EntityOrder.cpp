/*
 * Compares by content first and falls back to the address for ties, so that two distinct objects
 * with equal content both fit in one container.
 */
#include "entities/EntityOrder.h"

#include "entities/GameEntity.h"
#include "entities/Tile.h"

#include <functional>

bool TilePositionOrder::operator()(const Tile* a, const Tile* b) const
{
    // A null pointer has no position to read, so the address decides.
    if (a == nullptr || b == nullptr)
        return std::less<const Tile*>()(a, b);
    if (a->getX() != b->getX())
        return a->getX() < b->getX();
    if (a->getY() != b->getY())
        return a->getY() < b->getY();
    return std::less<const Tile*>()(a, b);
}

bool EntityNameOrder::operator()(const GameEntity* a, const GameEntity* b) const
{
    if (a == nullptr || b == nullptr)
        return std::less<const GameEntity*>()(a, b);
    const int order = a->getName().compare(b->getName());
    if (order != 0)
        return order < 0;
    return std::less<const GameEntity*>()(a, b);
}

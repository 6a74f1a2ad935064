#include "rooms/FencedRoom.h"

#include "entities/Tile.h"
#include "utils/LogManager.h"

#include <algorithm>

FencedRoom::FencedRoom(GameMap* gameMap) : Room(gameMap)
{
}

double FencedRoom::getCreatureSpeed(const Creature* creature, Tile* tile) const
{
    (void)creature;
    (void)tile;
    BD_LOG_ERR("not implemented");
    return 0.0;
}

void FencedRoom::creatureDropped(Creature* creature)
{
    (void)creature;
    BD_LOG_ERR("not implemented");
}

void FencedRoom::setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    Room::setupRoom(name, seat, tiles);
}

void FencedRoom::updateFenceTiles()
{
    BD_LOG_ERR("not implemented");
}

Tile* FencedRoom::getGateTile() const
{
    BD_LOG_ERR("not implemented");
    return nullptr;
}

bool FencedRoom::isInnerTile(const Tile* tile) const
{
    return std::binary_search(mInnerTiles.begin(), mInnerTiles.end(), tile, compareTileIdentity);
}

bool FencedRoom::compareTileIdentity(const Tile* a, const Tile* b)
{
    return Room::compareTilesByPosition(a, b);
}

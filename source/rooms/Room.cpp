#include "rooms/Room.h"

#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <istream>
#include <ostream>

Room::Room(GameMap* gameMap) : Building(gameMap), mNumActiveSpots(0)
{
}

Room::~Room() = default;

void Room::addToGameMap(GameMap* gameMap)
{
    (void)gameMap;
    BD_LOG_ERR("not implemented");
}

void Room::removeFromGameMap(GameMap* gameMap)
{
    (void)gameMap;
    BD_LOG_ERR("not implemented");
}

void Room::restoreSeatsVision()
{
    BD_LOG_ERR("not implemented");
}

void Room::exportHeadersToStream(std::ostream& os) const
{
    os << static_cast<uint32_t>(getType()) << "\t";
}

void Room::updateLayout(GameMap* gameMap)
{
    (void)gameMap;
    BD_LOG_ERR("not implemented");
}

void Room::creatureDropped(Creature* creature)
{
    (void)creature;
    BD_LOG_ERR("not implemented");
}

void Room::exportTileDataToStream(std::ostream& os, Tile* tile, TileData* tileData) const
{
    (void)os;
    (void)tile;
    (void)tileData;
    BD_LOG_ERR("not implemented");
}

bool Room::importTileDataFromStream(std::istream& is, Tile* tile, TileData* tileData)
{
    (void)is;
    (void)tile;
    (void)tileData;
    BD_LOG_ERR("not implemented");
    return false;
}

void Room::absorbRoom(Room* room)
{
    (void)room;
    BD_LOG_ERR("not implemented");
}

void Room::releaseCreature(Creature* creature)
{
    (void)creature;
    BD_LOG_ERR("not implemented");
}

bool Room::addCreatureUsingRoom(Creature* creature)
{
    if (!canAcceptCreature(creature))
        return false;
    mCreaturesUsingRoom.push_back(creature);
    return true;
}

void Room::removeCreatureUsingRoom(Creature* creature)
{
    auto it = std::find(mCreaturesUsingRoom.begin(), mCreaturesUsingRoom.end(), creature);
    if (it != mCreaturesUsingRoom.end())
        mCreaturesUsingRoom.erase(it);
}

Creature* Room::getCreatureUsingRoom(uint32_t index)
{
    return index < mCreaturesUsingRoom.size() ? mCreaturesUsingRoom[index] : nullptr;
}

void Room::setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    (void)name;
    (void)seat;
    (void)tiles;
    BD_LOG_ERR("not implemented");
}

int32_t Room::getRepairCost() const
{
    BD_LOG_ERR("not implemented");
    return 0;
}

bool Room::repairRoom()
{
    BD_LOG_ERR("not implemented");
    return false;
}

void Room::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    (void)place;
    removeBuildingObjectOnTile(tile);
}

void Room::absorbNeighbourRooms()
{
    BD_LOG_ERR("not implemented");
}

bool Room::canBeRepaired() const
{
    BD_LOG_ERR("not implemented");
    return false;
}

void Room::updateSpotObjects(ActiveSpotPlace place, const std::vector<Tile*>& oldSpots,
                             const std::vector<Tile*>& newSpots, GameMap* gameMap)
{
    (void)place;
    (void)oldSpots;
    (void)newSpots;
    (void)gameMap;
    BD_LOG_ERR("not implemented");
}

bool Room::compareTilesByPosition(const Tile* a, const Tile* b)
{
    if (a->getX() != b->getX())
        return a->getX() < b->getX();
    return a->getY() < b->getY();
}

bool Room::compareRooms(const Room* a, const Room* b)
{
    int32_t seatA = a->getSeat() != nullptr ? a->getSeat()->getId() : -1;
    int32_t seatB = b->getSeat() != nullptr ? b->getSeat()->getId() : -1;
    if (seatA != seatB)
        return seatA < seatB;
    if (a->getType() != b->getType())
        return static_cast<uint32_t>(a->getType()) < static_cast<uint32_t>(b->getType());
    return a->getName() < b->getName();
}

std::string Room::getRoomStreamFormat()
{
    return "typeRoom\tname\tseatId\tnumTiles\t\tSubsequent Lines: tileX\ttileY";
}

void Room::playSpatialSound(Tile* tile, const std::string& family)
{
    (void)tile;
    (void)family;
    BD_LOG_ERR("not implemented");
}

const std::vector<Tile*>& Room::getActiveSpots(ActiveSpotPlace place) const
{
    static const std::vector<Tile*> empty;
    const std::vector<Tile*>* list = const_cast<Room*>(this)->activeSpotList(place);
    return list != nullptr ? *list : empty;
}

std::vector<Tile*>* Room::activeSpotList(ActiveSpotPlace place)
{
    switch (place)
    {
        case ActiveSpotPlace::central:
            return &mActiveSpotsCentral;
        case ActiveSpotPlace::wallPlusY:
            return &mActiveSpotsPlusY;
        case ActiveSpotPlace::wallMinusY:
            return &mActiveSpotsMinusY;
        case ActiveSpotPlace::wallMinusX:
            return &mActiveSpotsMinusX;
        case ActiveSpotPlace::wallPlusX:
            return &mActiveSpotsPlusX;
    }
    return nullptr;
}

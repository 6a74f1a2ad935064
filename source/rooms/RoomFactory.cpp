#include "rooms/RoomManager.h"

#include "rooms/Room.h"
#include "utils/LogManager.h"

#include <istream>

void RoomFactory::checkBuildRoom(GameMap* gameMap, const RoomInputState& input, RoomSelection& selection) const
{
    checkBuildRoomCommon(*this, gameMap, getRoomType(), input, selection);
}

void RoomFactory::checkBuildRoomEditor(GameMap* gameMap, const RoomInputState& input, RoomSelection& selection) const
{
    checkBuildRoomEditorCommon(gameMap, getRoomType(), input, selection);
}

bool RoomFactory::buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const
{
    (void)gameMap;
    (void)player;
    (void)packet;
    BD_LOG_ERR("not implemented");
    return false;
}

bool RoomFactory::buildRoomEditor(GameMap* gameMap, BDPacket& packet) const
{
    return buildRoomFromEditorPacket(*this, gameMap, createRoom(gameMap), packet);
}

Room* RoomFactory::getRoomFromStream(GameMap* gameMap, std::istream& is) const
{
    Room* room = createRoom(gameMap);
    if (!room->importFromStream(is))
        BD_LOG_ERR("Error while building a room from the stream");
    return room;
}

bool RoomFactory::buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
                                   bool free) const
{
    (void)gameMap;
    (void)player;
    (void)tiles;
    (void)free;
    BD_LOG_ERR("not implemented");
    return false;
}

void RoomFactory::checkBuildRoomCommon(const RoomFactory& factory, GameMap* gameMap, RoomType type,
                                       const RoomInputState& input, RoomSelection& selection)
{
    (void)factory;
    (void)gameMap;
    (void)type;
    (void)input;
    (void)selection;
    BD_LOG_ERR("not implemented");
}

void RoomFactory::checkBuildRoomEditorCommon(GameMap* gameMap, RoomType type, const RoomInputState& input,
                                             RoomSelection& selection)
{
    (void)gameMap;
    (void)type;
    (void)input;
    (void)selection;
    BD_LOG_ERR("not implemented");
}

bool RoomFactory::readTilesFromPacket(std::vector<Tile*>& tiles, GameMap* gameMap, Player* player, BDPacket& packet)
{
    (void)tiles;
    (void)gameMap;
    (void)player;
    (void)packet;
    BD_LOG_ERR("not implemented");
    return false;
}

bool RoomFactory::placeRoomOnTiles(const RoomFactory& factory, GameMap* gameMap, Room* room, Seat* seat,
                                   const std::vector<Tile*>& tiles)
{
    (void)factory;
    (void)gameMap;
    (void)room;
    (void)seat;
    (void)tiles;
    BD_LOG_ERR("not implemented");
    return false;
}

bool RoomFactory::buildRoomFromEditorPacket(const RoomFactory& factory, GameMap* gameMap, Room* room, BDPacket& packet)
{
    (void)factory;
    (void)gameMap;
    (void)packet;
    delete room;
    BD_LOG_ERR("not implemented");
    return false;
}

bool RoomFactory::createAndPlaceRoom(const RoomFactory& factory, GameMap* gameMap, Seat* seat,
                                     const std::vector<Tile*>& tiles)
{
    Room* room = factory.createRoom(gameMap);
    if (placeRoomOnTiles(factory, gameMap, room, seat, tiles))
        return true;
    delete room;
    return false;
}

bool RoomFactory::chargeTiles(const RoomFactory& factory, GameMap* gameMap, Seat* seat, std::size_t nbTiles)
{
    (void)factory;
    (void)gameMap;
    (void)seat;
    (void)nbTiles;
    BD_LOG_ERR("not implemented");
    return false;
}

/*
 * Turns build requests into placed rooms through shared steps that a factory can reuse or
 * override. A player's request runs through readTilesFromPacket, chargeTiles and
 * createAndPlaceRoom in that order, so gold is asked only for accepted tiles; buildRoomOnTiles
 * starts from a ready list and can skip the charge. The editor path takes the seat from the
 * packet, prepares the ground itself and charges nothing. Both ways end in placeRoomOnTiles, which
 * puts the room on the map, lets it absorb its neighbours and lays it out. When placement fails,
 * the step that called it deletes the room.
 */
#include "rooms/RoomManager.h"

#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/ClientNotification.h"
#include "rooms/Room.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <limits>

namespace
{
bool containsTile(const std::vector<Tile*>& tiles, const Tile* tile)
{
    return std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}
}

void RoomFactory::checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const
{
    checkBuildRoomCommon(*this, gameMap, getRoomType(), input, selection);
}

void RoomFactory::checkBuildRoomEditor(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const
{
    checkBuildRoomEditorCommon(gameMap, getRoomType(), input, selection);
}

bool RoomFactory::buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const
{
    std::vector<Tile*> tiles;
    if (!readTilesFromPacket(tiles, gameMap, player, packet))
        return false;
    // This also covers a missing player or seat: readTilesFromPacket then accepts no tile, so the
    // list is empty and player is not dereferenced below.
    if (tiles.empty())
        return false;
    if (!chargeTiles(*this, gameMap, player->getSeat(), tiles.size()))
        return false;
    // Placement refuses only an empty list, which was ruled out above, so gold already withdrawn
    // is not lost to a failed placement.
    return createAndPlaceRoom(*this, gameMap, player->getSeat(), tiles);
}

bool RoomFactory::buildRoomEditor(GameMap* gameMap, BDPacket& packet) const
{
    // The new room is handed over with its ownership: buildRoomFromEditorPacket deletes it on each
    // failing path.
    return buildRoomFromEditorPacket(*this, gameMap, createRoom(gameMap), packet);
}

// The room is returned even when its import fails; the failure is only logged.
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
    if (player == nullptr || player->getSeat() == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + " built without a seat");
        return false;
    }
    if (tiles.empty())
        return false;
    // A free build skips the price and the treasuries but is placed in the same way as a paid one.
    if (!free && !chargeTiles(*this, gameMap, player->getSeat(), tiles.size()))
        return false;
    return createAndPlaceRoom(*this, gameMap, player->getSeat(), tiles);
}

// ---- client checks ----

void RoomFactory::checkBuildRoomCommon(const RoomFactory& factory, GameMap* gameMap, RoomType type,
                                       const ActionCheckInput& input, ActionCheckResult& selection)
{
    (void)factory;
    // Name and price are looked up by type, not through the factory argument. The lambda copies
    // the type, so it does not depend on this call's locals.
    ActionCheck::checkBuildOnTiles(gameMap, input, selection, RoomManager::getRoomReadableName(type),
        RoomManager::costPerTile(type), [type]() { return RoomManager::createRoomClientNotification(type); });
}

void RoomFactory::checkBuildRoomEditorCommon(GameMap* gameMap, RoomType type, const ActionCheckInput& input,
                                             ActionCheckResult& selection)
{
    ActionCheck::checkBuildEditorOnTiles(gameMap, input, selection, RoomManager::getRoomReadableName(type),
        [type]() { return RoomManager::createRoomClientNotificationEditor(type); });
}

// ---- server steps ----

bool RoomFactory::readTilesFromPacket(std::vector<Tile*>& tiles, GameMap* gameMap, Player* player, BDPacket& packet)
{
    // A missing player or seat does not stop the reading; it makes each tile fail the test below.
    Seat* seat = player != nullptr ? player->getSeat() : nullptr;
    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
    {
        BD_LOG_ERR("packet >> nbTiles");
        return false;
    }
    // Each tile must still be read from the packet: the count cannot make the loop run
    // past the data.
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
        {
            BD_LOG_ERR("unexpected null tile");
            return false;
        }
        // A tile listed twice would be covered twice and charged twice.
        if (seat == nullptr || !tile->isBuildableGroundForSeat(seat) || containsTile(tiles, tile))
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(tile) + ", seatId="
                       + Helper::toString(seat != nullptr ? seat->getId() : -1));
            // A refused tile is skipped and the rest still count: with 5 tiles sent and 2 refused,
            // the room gets 3 and the seat pays for 3.
            continue;
        }
        tiles.push_back(tile);
    }
    return true;
}

// Returns false only for an empty list, before anything is changed; the caller then still owns the
// room. After true the room is on the map and the caller must not delete it.
bool RoomFactory::placeRoomOnTiles(const RoomFactory& factory, GameMap* gameMap, Room* room, Seat* seat,
                                   const std::vector<Tile*>& tiles)
{
    if (tiles.empty())
        return false;

    TileVisual visual = factory.getTileVisual();
    // A factory with nullTileVisual leaves the look of the ground as it is.
    if (visual != TileVisual::nullTileVisual)
    {
        for (Tile* tile : tiles)
            tile->setTileVisual(visual);
    }

    std::string name = gameMap->nextUniqueNameRoom(factory.getRoomType());
    // The room gets its name, seat and tiles before it joins the map and its mesh is created.
    room->setupRoom(name, seat, tiles);
    room->addToGameMap(gameMap);
    room->createMesh(EntityNotificationReason::gameMap);

    if (seat != nullptr && seat->isHumanSeat())
        RoomManager::sendRefreshTilesNow(gameMap, tiles);

    // Absorbing comes before the layout, so the layout is worked out once for the merged room.
    room->absorbNeighbourRooms();
    room->updateLayout(gameMap);
    return true;
}

bool RoomFactory::buildRoomFromEditorPacket(const RoomFactory& factory, GameMap* gameMap, Room* room, BDPacket& packet)
{
    int32_t seatId = 0;
    if (!(packet >> seatId))
    {
        BD_LOG_ERR("packet >> seatId");
        delete room;
        return false;
    }
    Seat* seat = gameMap->getSeatById(seatId);
    if (seat == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId));
        delete room;
        return false;
    }

    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
    {
        BD_LOG_ERR("packet >> nbTiles");
        // With a count of zero the loop is skipped, the tile list stays empty, and the refused
        // placement below leads to the room's deletion.
        nbTiles = 0;
    }
    std::vector<Tile*> tiles;
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
        {
            BD_LOG_ERR("unexpected null tile room=" + logText(room->getName()));
            delete room;
            return false;
        }
        // Covered tiles and repeats are skipped before the ground is altered, so a tile under
        // another building keeps its type and owner.
        if (tile->getCoveringBuilding() != nullptr || containsTile(tiles, tile))
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(tile) + ", seatId=" + Helper::toString(seatId));
            continue;
        }
        // Dirt and gold keep their type; other ground becomes dirt. The visual is computed last,
        // once type, fullness and claim are settled.
        if (tile->getType() != TileType::dirt && tile->getType() != TileType::gold)
            tile->setType(TileType::dirt);
        tile->setFullness(0.0);
        tile->claimTile(seat);
        tile->computeTileVisual();
        tiles.push_back(tile);
    }

    if (placeRoomOnTiles(factory, gameMap, room, seat, tiles))
        return true;
    delete room;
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

// Returns true when the price is covered or there is nothing to pay; a factory with cost 0 never
// touches the treasuries.
bool RoomFactory::chargeTiles(const RoomFactory& factory, GameMap* gameMap, Seat* seat, std::size_t nbTiles)
{
    // Multiplied in 64 bits so that a large request cannot wrap around: 100000 per tile for 30000
    // tiles gives 3000000000, which is above the int32 limit of 2147483647 and is refused below.
    int64_t price = static_cast<int64_t>(factory.getCostPerTile()) * static_cast<int64_t>(nbTiles);
    if (price <= 0)
        return true;
    // No seat holds more gold than an int32.
    if (price > std::numeric_limits<int32_t>::max())
        return false;
    return gameMap->withdrawFromTreasuries(static_cast<int32_t>(price), seat);
}

/*
 * Sends each room request to the factory of its kind and handles the sale of room tiles. Factories
 * enter one shared table while static objects are built, and the forwarding methods look them up
 * there by RoomType, answering with false, null, 0 or an empty name when the kind has none.
 * Selling does not go through a factory's own methods except for the price: it takes tiles off
 * their rooms, refunds gold in game mode, refreshes the human seats and lets each changed room lay
 * itself out again.
 */
#include "rooms/RoomManager.h"

#include "entities/GameEntityType.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ClientNotification.h"
#include "network/ServerNotification.h"
#include "rooms/Room.h"
#include "utils/FactoryTable.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <limits>

namespace
{
//! Created on first use, so that it exists whatever order the kinds' files register in.
FactoryTable<RoomFactory, RoomType>& factories()
{
    // A registration that creates the table from its constructor finishes being built after it, so
    // at exit the table outlives that registration and can still take its unregistering.
    static FactoryTable<RoomFactory, RoomType> table(NB_ROOM_TYPES, __FILE__);
    return table;
}
}

// ---- the table ----

void RoomManager::registerFactory(const RoomFactory* factory)
{
    factories().add(factory, factory->getRoomType());
}

void RoomManager::unregisterFactory(const RoomFactory* factory)
{
    factories().remove(factory);
}

const RoomFactory* RoomManager::getFactory(RoomType type)
{
    return factories().get(type);
}

// The look-ups return references, so the empty answer needs a string that lives as long as the
// program rather than a temporary.
const std::string& RoomManager::emptyName()
{
    static const std::string empty;
    return empty;
}

void RoomManager::checkBuildRoom(GameMap* gameMap, RoomType type, const ActionCheckInput& input,
                                 ActionCheckResult& selection)
{
    // A kind without a factory leaves the selection untouched.
    if (const RoomFactory* factory = getFactory(type))
        factory->checkBuildRoom(gameMap, input, selection);
}

void RoomManager::checkBuildRoomEditor(GameMap* gameMap, RoomType type, const ActionCheckInput& input,
                                       ActionCheckResult& selection)
{
    if (const RoomFactory* factory = getFactory(type))
        factory->checkBuildRoomEditor(gameMap, input, selection);
}

bool RoomManager::buildRoom(GameMap* gameMap, RoomType type, Player* player, BDPacket& packet)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildRoom(gameMap, player, packet);
}

bool RoomManager::buildRoomEditor(GameMap* gameMap, RoomType type, BDPacket& packet)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildRoomEditor(gameMap, packet);
}

bool RoomManager::buildRoomOnTiles(GameMap* gameMap, RoomType type, Player* player,
                                   const std::vector<Tile*>& tiles, bool free)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildRoomOnTiles(gameMap, player, tiles, free);
}

Room* RoomManager::getRoomFromStream(GameMap* gameMap, std::istream& is)
{
    // The kind is consumed here, so the factory's reader starts at the data after it. A failed
    // read and an unknown kind both give null.
    RoomType type = RoomType::nullRoomType;
    if (!(is >> type))
        return nullptr;
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getRoomFromStream(gameMap, is) : nullptr;
}

const std::string& RoomManager::getRoomNameFromRoomType(RoomType type)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getName() : emptyName();
}

const std::string& RoomManager::getRoomReadableName(RoomType type)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getNameReadable() : emptyName();
}

int32_t RoomManager::costPerTile(RoomType type)
{
    const RoomFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getCostPerTile() : 0;
}

// Compares the internal name, not the readable one, and the match must be exact, including case.
// Empty table entries are skipped.
RoomType RoomManager::getRoomTypeFromRoomName(const std::string& name)
{
    for (const RoomFactory* factory : factories().entries())
    {
        if (factory != nullptr && factory->getName() == name)
            return factory->getRoomType();
    }
    BD_LOG_ERR("Cannot find Room name=" + logText(name));
    return RoomType::nullRoomType;
}

std::string RoomManager::formatBuildRoom(RoomType type, uint32_t price)
{
    return ActionCheck::formatBuild(getRoomReadableName(type), price);
}

std::string RoomManager::formatSellRoom(int32_t gold)
{
    return ActionCheck::formatSell(gold);
}

ClientNotification* RoomManager::createRoomClientNotification(RoomType type)
{
    ClientNotification* notif = new ClientNotification(ClientNotificationType::askBuildRoom);
    // The cast fixes the kind at 32 bits in the packet; whoever reads the request must take the
    // same width.
    notif->mPacket << static_cast<uint32_t>(type);
    return notif;
}

ClientNotification* RoomManager::createRoomClientNotificationEditor(RoomType type)
{
    // Differs from the game version only in the request type, which selects the editor handling.
    ClientNotification* notif = new ClientNotification(ClientNotificationType::editorAskBuildRoom);
    notif->mPacket << static_cast<uint32_t>(type);
    return notif;
}

namespace
{
//! Reads the tiles of a sell request and takes each qualifying one off its room. A read
//! that fails ends the list (the count alone never drives the loop past the data).
void sellTiles(GameMap* gameMap, Seat* seat, bool editor, BDPacket& packet, std::vector<Tile*>& soldTiles,
               std::vector<Room*>& changedRooms, int64_t& refund)
{
    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
    {
        BD_LOG_ERR("packet >> nbTiles");
        return;
    }
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        // The stream is tested before the tile: a failed read ends the request, while a readable
        // position without a tile is only logged and skipped.
        if (!packet)
            return;
        if (tile == nullptr)
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(nullptr));
            continue;
        }
        Room* room = tile->getCoveringRoom();
        // In game mode a tile counts only if its room lets this seat sell it; the editor may take
        // tiles from any seat. Tiles that fail are dropped silently and the rest of the request
        // goes on.
        if (room == nullptr || (!editor && !room->canSeatSellBuilding(seat)))
            continue;
        if (!room->removeCoveredTile(tile))
        {
            std::string text = "room=" + logText(room->getName()) + ", tile=" + Tile::displayAsString(tile);
            if (!editor)
                text += ", seatId=" + Helper::toString(seat != nullptr ? seat->getId() : -1);
            BD_LOG_ERR(text);
            continue;
        }
        soldTiles.push_back(tile);
        // Halved per tile, so odd prices lose their half each time: at 75 gold, three tiles give 3
        // * 37 = 111, not 112. The price is added only after the tile has really left its room.
        if (!editor)
            refund += RoomManager::costPerTile(room->getType()) / 2;
        // Each room is listed once, however many of its tiles were sold, so its layout is redone
        // once per request.
        if (std::find(changedRooms.begin(), changedRooms.end(), room) == changedRooms.end())
            changedRooms.push_back(room);
    }
}
}

void RoomManager::checkSellRoomTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection)
{
    ActionCheck::checkSellTiles(gameMap, input, selection, GameEntityType::room);
}

void RoomManager::checkSellRoomTilesEditor(GameMap* gameMap, const ActionCheckInput& input,
                                           ActionCheckResult& selection)
{
    ActionCheck::checkRemoveTilesEditor(gameMap, input, selection, GameEntityType::room);
}

void RoomManager::sellRoomTiles(GameMap* gameMap, Player* player, BDPacket& packet)
{
    // The seat stays null without a player, and the refund below is then not paid.
    Seat* seat = player != nullptr ? player->getSeat() : nullptr;
    std::vector<Tile*> soldTiles;
    std::vector<Room*> changedRooms;
    int64_t refund = 0;
    sellTiles(gameMap, seat, false, packet, soldTiles, changedRooms, refund);

    // Gold that finds no room to hold it is lost.
    if (refund > 0 && seat != nullptr)
        gameMap->addGoldToSeat(static_cast<int32_t>(std::min<int64_t>(refund, std::numeric_limits<int32_t>::max())),
                               seat->getId());

    // The refresh goes out before the layouts are redone, so clients hear that the tiles are bare
    // before anything updateLayout causes.
    sendRefreshTilesNow(gameMap, soldTiles);
    for (Room* room : changedRooms)
        room->updateLayout(gameMap);
}

// Passes a null seat, which is fine because the editor flag skips the ownership check. The same
// flag keeps the refund at 0, so it is not used afterwards.
void RoomManager::sellRoomTilesEditor(GameMap* gameMap, BDPacket& packet)
{
    std::vector<Tile*> soldTiles;
    std::vector<Room*> changedRooms;
    int64_t refund = 0;
    sellTiles(gameMap, nullptr, true, packet, soldTiles, changedRooms, refund);
    sendRefreshTilesNow(gameMap, soldTiles);
    for (Room* room : changedRooms)
        room->updateLayout(gameMap);
}

// Builds a separate packet for each human seat, as vision and known tile states differ between
// seats. A seat that sees none of the tiles still gets a packet, with a count of 0.
void RoomManager::sendRefreshTilesNow(GameMap* gameMap, const std::vector<Tile*>& tiles)
{
    BDServer* server = BDServer::getSingletonPtr();
    for (Seat* seat : gameMap->getSeats())
    {
        if (!seat->isHumanSeat())
            continue;
        // The count stands before the tiles in the packet, so the visible ones are collected
        // first. If 3 of 5 sold tiles are in sight, 3 is written, followed by exactly those tiles.
        std::vector<Tile*> seen;
        for (Tile* tile : tiles)
        {
            if (!seat->hasVisionOnTile(tile))
                continue;
            tile->changeNotifiedForSeat(seat);
            seen.push_back(tile);
        }
        ServerNotification notif(ServerNotificationType::refreshTiles, seat->getPlayer());
        notif.mPacket << static_cast<uint32_t>(seen.size()) << static_cast<uint32_t>(gameMap->getGameMapType());
        for (Tile* tile : seen)
        {
            gameMap->tileToPacket(notif.mPacket, tile);
            // The seat's knowledge is brought up to date before the export, which writes the tile
            // for that seat; the other way round, the old state could be sent.
            seat->updateTileStateForSeat(tile, false);
            tile->exportToPacketForUpdate(notif.mPacket, seat);
        }
        // Without a server instance the packet is dropped, but the seats' tile states have still
        // been updated.
        if (server != nullptr)
            server->sendNotificationNow(notif);
    }
}

/*
 * Builds and sells traps by kind. Each kind's factory sits in one table indexed by TrapType;
 * TrapManager looks the factory up and forwards the call, and the base TrapFactory supplies the
 * steps kinds share. A game build reads the tiles, takes the gold, then creates and places the
 * trap; an editor build converts the tiles to claimed ground instead of charging. Every build that
 * gets as far as placement ends in placeTrapOnTiles. Both sales share one walk over the message
 * and differ in which traps they accept and whether gold is paid back.
 */
#include "traps/TrapManager.h"

#include "entities/GameEntityType.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ClientNotification.h"
#include "network/ServerNotification.h"
#include "traps/Trap.h"
#include "utils/ConfigManager.h"
#include "utils/FactoryTable.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <limits>

namespace
{
// The table is a local static, built on the first call. Factories register from other source files
// while static objects are constructed, in an order the language does not fix across files, so a
// plain global here might not exist yet when the first one arrives.
FactoryTable<TrapFactory, TrapType>& getFactories()
{
    static FactoryTable<TrapFactory, TrapType> factories(NB_TRAP_TYPES, __FILE__);
    return factories;
}

//! Gold for nbTiles tiles at the price; false when it does not fit the gold counter.
bool totalPrice(int32_t costPerTile, std::size_t nbTiles, int32_t& total)
{
    // The product is formed in 64 bits because 32 would overflow: 50000 tiles at 50000 gold give
    // 2500000000, above the int32 maximum of 2147483647, so the build is refused rather than
    // charged a wrapped amount. On false, total keeps its old value.
    int64_t price = static_cast<int64_t>(costPerTile) * static_cast<int64_t>(nbTiles);
    if (price > std::numeric_limits<int32_t>::max() || price < std::numeric_limits<int32_t>::min())
        return false;
    total = static_cast<int32_t>(price);
    return true;
}

bool containsTile(const std::vector<Tile*>& tiles, const Tile* tile)
{
    return std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}
}

// ---- TrapFactory: client checks ----

void TrapFactory::checkBuildTrap(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result) const
{
    checkBuildTrapCommon(*this, gameMap, getTrapType(), input, result);
}

void TrapFactory::checkBuildTrapEditor(GameMap* gameMap, const ActionCheckInput& input,
    ActionCheckResult& result) const
{
    checkBuildTrapEditorCommon(*this, gameMap, getTrapType(), input, result);
}

void TrapFactory::checkBuildTrapCommon(const TrapFactory& factory, GameMap* gameMap, TrapType type,
    const ActionCheckInput& input, ActionCheckResult& result)
{
    // The callback captures the type by value and creates the request only when the check asks for
    // it, so moving the selection about allocates no notification.
    ActionCheck::checkBuildOnTiles(gameMap, input, result, factory.getNameReadable(), factory.getCostPerTile(),
        [type]() { return TrapManager::createTrapClientNotification(type); });
}

void TrapFactory::checkBuildTrapEditorCommon(const TrapFactory& factory, GameMap* gameMap, TrapType type,
    const ActionCheckInput& input, ActionCheckResult& result)
{
    // Unlike the game check, no price is passed, since editor builds cost nothing.
    ActionCheck::checkBuildEditorOnTiles(gameMap, input, result, factory.getNameReadable(),
        [type]() { return TrapManager::createTrapClientNotificationEditor(type); });
}

// ---- TrapFactory: shared steps ----

bool TrapFactory::buildTrap(GameMap* gameMap, Player* player, BDPacket& packet) const
{
    // Each check comes before the payment, and the trap is created only after it, so an early
    // return leaves neither gold taken nor a trap to delete. The price covers the accepted tiles:
    // a request naming five tiles, one of them twice, pays for four.
    std::vector<Tile*> tiles;
    if (!readTilesFromPacket(tiles, gameMap, player, packet))
        return false;
    if (tiles.empty())
        return false;

    Seat* seat = player->getSeat();
    int32_t price = 0;
    if (!totalPrice(TrapManager::costPerTile(getTrapType()), tiles.size(), price))
        return false;
    if (!gameMap->withdrawFromTreasuries(price, seat))
        return false;

    return placeTrapOnTiles(*this, gameMap, createTrap(gameMap), seat, tiles);
}

bool TrapFactory::buildTrapEditor(GameMap* gameMap, BDPacket& packet) const
{
    // The trap is created before the message is read and handed over with its ownership; the
    // callee deletes it on each of its failure paths.
    return buildTrapFromEditorPacket(*this, gameMap, createTrap(gameMap), packet);
}

Trap* TrapFactory::getTrapFromStream(GameMap* gameMap, std::istream& is) const
{
    // The caller receives ownership of the trap, whether or not the import succeeded.
    Trap* trap = createTrap(gameMap);
    if (!trap->importFromStream(is))
        BD_LOG_ERR("Error while building a trap from the stream");
    return trap;
}

// Works on tiles the caller has already chosen: nothing here tests that they are buildable, free
// or listed once, so that must hold beforehand. The price counts each entry of the list.
bool TrapFactory::buildTrapOnTiles(GameMap* gameMap, Seat* seat, const std::vector<Tile*>& tiles,
    bool noGoldCheck) const
{
    if (tiles.empty() || seat == nullptr)
        return false;
    if (!noGoldCheck)
    {
        int32_t price = 0;
        if (!totalPrice(getCostPerTile(), tiles.size(), price))
            return false;
        if (!gameMap->withdrawFromTreasuries(price, seat))
            return false;
    }
    return placeTrapOnTiles(*this, gameMap, createTrap(gameMap), seat, tiles);
}

bool TrapFactory::buildTrapOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
    bool noGoldCheck) const
{
    // A player without a seat is turned away by the null check of the seat form.
    return buildTrapOnTiles(gameMap, player->getSeat(), tiles, noGoldCheck);
}

bool TrapFactory::readTilesFromPacket(std::vector<Tile*>& tiles, GameMap* gameMap, Player* player,
    BDPacket& packet)
{
    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
        BD_LOG_ERR("packet >> nbTiles");

    Seat* seat = player->getSeat();
    // Serves the log line below; -1 stands for a player without a seat.
    int32_t seatId = seat != nullptr ? seat->getId() : -1;
    // The count only bounds the loop: a read past the message's end gives no tile and ends it.
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        // A tile that cannot be resolved rejects the whole request, whereas a tile that is merely
        // not buildable or repeated is logged and skipped. A true result can therefore come with
        // an empty list, which buildTrap tests for separately.
        if (tile == nullptr)
        {
            BD_LOG_ERR("unexpected null tile");
            return false;
        }
        // A tile listed twice would be covered and paid twice.
        if (!tile->isBuildableGroundForSeat(seat) || containsTile(tiles, tile))
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(tile) + ", seatId=" + Helper::toString(seatId));
            continue;
        }
        tiles.push_back(tile);
    }
    return true;
}

bool TrapFactory::placeTrapOnTiles(const TrapFactory& factory, GameMap* gameMap, Trap* trap, Seat* seat,
    const std::vector<Tile*>& tiles)
{
    (void)factory;
    // This function owns the trap from the call on, so the refusal has to delete it. Once past
    // this point the trap is registered with the map.
    if (tiles.empty())
    {
        delete trap;
        return false;
    }

    // The name is drawn from the map's counter for this kind and must be set, with seat and tiles,
    // before the trap is added to the map.
    std::string name = gameMap->nextUniqueNameTrap(trap->getType());
    trap->setupTrap(name, seat, tiles);
    trap->addToGameMap(gameMap);
    trap->createMesh(gameMap->getGameMapType());

    // The human seats get the new state of the tiles before updateLayout creates the entities that
    // stand on them.
    sendTilesToSeats(gameMap, tiles);

    trap->updateLayout(gameMap);
    return true;
}

bool TrapFactory::buildTrapFromEditorPacket(const TrapFactory& factory, GameMap* gameMap, Trap* trap,
    BDPacket& packet)
{
    int32_t seatId = 0;
    if (!(packet >> seatId))
        BD_LOG_ERR("packet >> seatId");
    // The owner comes from the message, not from a player, so an id matching no seat ends the
    // build and the trap is freed.
    Seat* seat = gameMap->getSeatById(seatId);
    if (seat == nullptr)
    {
        BD_LOG_ERR("seatId=" + Helper::toString(seatId));
        delete trap;
        return false;
    }

    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
        BD_LOG_ERR("packet >> nbTiles");

    std::vector<Tile*> tiles;
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
        {
            BD_LOG_ERR("unexpected null tile");
            delete trap;
            return false;
        }
        // The two tests catch different cases. The new trap covers no tile until placeTrapOnTiles
        // runs, so a tile repeated in this message still has no covering building and is found
        // only by searching the list.
        if (tile->getCoveringBuilding() != nullptr || containsTile(tiles, tile))
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(tile) + ", seatId=" + Helper::toString(seatId));
            continue;
        }
        // Converted before placement, so the trap is set up on ground that already belongs to the
        // seat.
        convertTileForEditorBuild(tile, seat);
        tiles.push_back(tile);
    }

    return placeTrapOnTiles(factory, gameMap, trap, seat, tiles);
}

void TrapFactory::convertTileForEditorBuild(Tile* tile, Seat* seat)
{
    // Gold and dirt keep their type; any other type becomes dirt. For example, a gold tile stays
    // gold but loses its fullness and becomes the seat's.
    if (tile->getType() != TileType::gold && tile->getType() != TileType::dirt)
        tile->setType(TileType::dirt);
    tile->setFullness(0.0);
    tile->claimTile(seat);
    // Comes last, so the visual is computed from the new type, fullness and owner.
    tile->computeTileVisual();
}

void TrapFactory::sendTilesToSeats(GameMap* gameMap, const std::vector<Tile*>& tiles)
{
    BDServer* server = BDServer::getSingletonPtr();
    // Client maps have nobody to inform, so the call does nothing there and build code may call it
    // on either side.
    if (!gameMap->isServerGameMap())
        return;

    for (Seat* seat : gameMap->getSeats())
    {
        if (!seat->isHumanSeat())
            continue;

        // The visible tiles are gathered first because the message states their number ahead of
        // them. Of four changed tiles, a seat that sees three gets a count of 3 followed by three
        // entries; a seat that sees none gets no message.
        std::vector<Tile*> seen;
        for (Tile* tile : tiles)
        {
            if (!seat->hasVisionOnTile(tile))
                continue;
            tile->changeNotifiedForSeat(seat);
            seen.push_back(tile);
        }
        if (seen.empty())
            continue;

        ServerNotification notification(ServerNotificationType::refreshTiles, seat->getPlayer());
        // Layout: tile count, map type, then for each tile its x, its y and the state exported for
        // this seat. The reader depends on this order, so a change here needs the same change on
        // the client.
        notification.mPacket << static_cast<uint32_t>(seen.size())
                             << static_cast<uint32_t>(gameMap->getGameMapType());
        for (Tile* tile : seen)
        {
            notification.mPacket << tile->getX() << tile->getY();
            // The seat's own record of the tile is refreshed before the export, which writes the
            // tile as this seat is to see it.
            seat->updateTileStateForSeat(tile, false);
            tile->exportToPacketForUpdate(notification.mPacket, seat);
        }
        if (server != nullptr)
            server->sendNotificationNow(notification);
    }
}

// ---- TrapManager ----

const TrapFactory* TrapManager::getFactory(TrapType type)
{
    return getFactories().get(type);
}

void TrapManager::registerFactory(const TrapFactory* factory)
{
    // The factory itself names its slot, so a kind's getTrapType must be usable during static
    // construction.
    getFactories().add(factory, factory->getTrapType());
}

void TrapManager::unregisterFactory(const TrapFactory* factory)
{
    getFactories().remove(factory);
}

void TrapManager::checkBuildTrap(GameMap* gameMap, TrapType type, const ActionCheckInput& input,
    ActionCheckResult& result)
{
    // For a type without a factory the result is left as the caller passed it.
    if (const TrapFactory* factory = getFactory(type))
        factory->checkBuildTrap(gameMap, input, result);
}

void TrapManager::checkBuildTrapEditor(GameMap* gameMap, TrapType type, const ActionCheckInput& input,
    ActionCheckResult& result)
{
    if (const TrapFactory* factory = getFactory(type))
        factory->checkBuildTrapEditor(gameMap, input, result);
}

void TrapManager::checkSellTrapTiles(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result)
{
    ActionCheck::checkSellTiles(gameMap, input, result, GameEntityType::trap);
}

void TrapManager::checkSellTrapTilesEditor(GameMap* gameMap, const ActionCheckInput& input,
    ActionCheckResult& result)
{
    ActionCheck::checkRemoveTilesEditor(gameMap, input, result, GameEntityType::trap);
}

bool TrapManager::buildTrap(GameMap* gameMap, TrapType type, Player* player, BDPacket& packet)
{
    const TrapFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildTrap(gameMap, player, packet);
}

bool TrapManager::buildTrapEditor(GameMap* gameMap, TrapType type, BDPacket& packet)
{
    const TrapFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildTrapEditor(gameMap, packet);
}

bool TrapManager::buildTrapOnTiles(GameMap* gameMap, TrapType type, Seat* seat, const std::vector<Tile*>& tiles,
    bool noGoldCheck)
{
    const TrapFactory* factory = getFactory(type);
    return factory != nullptr && factory->buildTrapOnTiles(gameMap, seat, tiles, noGoldCheck);
}

Trap* TrapManager::getTrapFromStream(GameMap* gameMap, std::istream& is)
{
    // The type number precedes the trap's own data and is consumed here, so the factory's import
    // starts right behind it. The caller owns the returned trap.
    uint32_t type = 0;
    if (!(is >> type))
        return nullptr;
    const TrapFactory* factory = getFactory(static_cast<TrapType>(type));
    if (factory == nullptr)
        return nullptr;
    return factory->getTrapFromStream(gameMap, is);
}

int32_t TrapManager::costPerTile(TrapType type)
{
    const TrapFactory* factory = getFactory(type);
    // An unknown type costs 0, which also makes its refund 0.
    return factory != nullptr ? factory->getCostPerTile() : 0;
}

std::string TrapManager::getMeshFromTrapType(TrapType type)
{
    const TrapFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getMeshName() : std::string();
}

std::string TrapManager::getTrapNameFromTrapType(TrapType type)
{
    const TrapFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getName() : std::string();
}

std::string TrapManager::getTrapReadableName(TrapType type)
{
    const TrapFactory* factory = getFactory(type);
    return factory != nullptr ? factory->getNameReadable() : std::string();
}

int32_t TrapManager::getNeededWorkshopPointsPerTrap(TrapType type)
{
    // The switch picks only the configuration key; the value is looked up at each call. A new trap
    // kind needs its own case here, otherwise it ends in the default branch, logs an error and
    // needs 0 points.
    const char* key = nullptr;
    switch (type)
    {
        case TrapType::nullTrapType:
            // The empty type is a legal question and gives 0 without a log line.
            return 0;
        case TrapType::cannon:
            key = "CannonWorkshopPointsPerTile";
            break;
        case TrapType::spike:
            key = "SpikeWorkshopPointsPerTile";
            break;
        case TrapType::boulder:
            key = "BoulderWorkshopPointsPerTile";
            break;
        case TrapType::doorWooden:
            key = "WoodenDoorPointsPerTile";
            break;
        default:
            BD_LOG_ERR("Asked for wrong trap type=" + getTrapNameFromTrapType(type));
            return 0;
    }
    return ConfigManager::getSingleton().getTrapConfigInt32(key);
}

ClientNotification* TrapManager::createTrapClientNotification(TrapType type)
{
    // The type is written first; whoever completes the request appends the tiles behind it, as the
    // server's build reads a tile count and then the tiles.
    ClientNotification* notification = new ClientNotification(ClientNotificationType::askBuildTrap);
    notification->mPacket << static_cast<uint32_t>(type);
    return notification;
}

ClientNotification* TrapManager::createTrapClientNotificationEditor(TrapType type)
{
    ClientNotification* notification = new ClientNotification(ClientNotificationType::editorAskBuildTrap);
    notification->mPacket << static_cast<uint32_t>(type);
    return notification;
}

std::string TrapManager::formatBuildTrap(TrapType type, uint32_t price)
{
    return ActionCheck::formatBuild(getTrapReadableName(type), price);
}

namespace
{
// What a sale leaves for its caller to finish. The trap pointers are borrowed, not owned, and each
// trap appears once.
struct TrapSale
{
    std::vector<Tile*> mSoldTiles;
    std::vector<Trap*> mTraps;
    int32_t mRefund = 0;
};

//! The shared walk of a sale: each listed trap tile that the filter lets go leaves its trap.
//! The refund is half the kind's price per tile, rounded down.
template<typename Accept, typename OnFailure>
TrapSale removeListedTrapTiles(GameMap* gameMap, BDPacket& packet, Accept accept, OnFailure onFailure)
{
    uint32_t nbTiles = 0;
    if (!(packet >> nbTiles))
        BD_LOG_ERR("packet >> nbTiles");

    std::vector<Tile*> soldTiles;
    std::vector<Trap*> traps;
    // Summed in 64 bits so that a long list cannot overflow before the total is capped below.
    int64_t refund = 0;
    for (uint32_t i = 0; i < nbTiles; ++i)
    {
        Tile* tile = gameMap->tileFromPacket(packet);
        if (tile == nullptr)
        {
            BD_LOG_ERR("tile=" + Tile::displayAsString(nullptr));
            // Past the message's end nothing more can be read.
            if (!packet)
                break;
            continue;
        }
        Trap* trap = static_cast<Trap*>(tile->getCoveringTrap());
        // Tiles without a trap, or with one the filter refuses, are passed over silently; the rest
        // of the list is still handled.
        if (trap == nullptr || !accept(*trap))
            continue;
        // Only a tile that really left its trap is counted, so a failed removal yields neither a
        // refund nor a tile update.
        if (!trap->removeCoveredTile(tile))
        {
            onFailure(*trap, tile);
            continue;
        }
        soldTiles.push_back(tile);
        // Several sold tiles may belong to one trap, and its layout needs updating only once.
        if (std::find(traps.begin(), traps.end(), trap) == traps.end())
            traps.push_back(trap);
        // Halved per tile, not on the total: at a price of 75 each tile gives 37, so three tiles
        // return 111 rather than the 112 that half of 225 would give.
        refund += TrapManager::costPerTile(trap->getType()) / 2;
    }

    TrapSale sale;
    sale.mSoldTiles.swap(soldTiles);
    sale.mTraps.swap(traps);
    // A sum beyond the gold counter is cut to its maximum instead of wrapping to a negative
    // amount.
    sale.mRefund = static_cast<int32_t>(std::min<int64_t>(refund, std::numeric_limits<int32_t>::max()));
    return sale;
}

//! The human seats learn of the sold tiles; the traps drop the entities of those tiles.
void finishSale(GameMap* gameMap, const TrapSale& sale)
{
    // Runs after all removals, so each trap rebuilds its layout once, from its final set of tiles.
    TrapFactory::sendTilesToSeats(gameMap, sale.mSoldTiles);
    for (Trap* trap : sale.mTraps)
        trap->updateLayout(gameMap);
}
}

void TrapManager::sellTrapTiles(GameMap* gameMap, Seat* seat, BDPacket& packet)
{
    int32_t seatId = seat->getId();
    TrapSale sale = removeListedTrapTiles(gameMap, packet,
        [seat](const Trap& trap) { return trap.canSeatSellBuilding(seat); },
        [seatId](const Trap& trap, Tile* tile) {
            BD_LOG_ERR("trap=" + logText(trap.getName()) + ", tile=" + Tile::displayAsString(tile)
                       + ", seatId=" + Helper::toString(seatId));
        });
    // A sale that removed nothing, or only traps too cheap to halve, has no gold to hand out.
    if (sale.mRefund > 0)
        gameMap->addGoldToSeat(sale.mRefund, seatId);
    finishSale(gameMap, sale);
}

void TrapManager::sellTrapTilesEditor(GameMap* gameMap, BDPacket& packet)
{
    // Accepts the traps of any owner, and the refund that the shared walk computes is left unused.
    TrapSale sale = removeListedTrapTiles(gameMap, packet, [](const Trap&) { return true; },
        [](const Trap& trap, Tile* tile) {
            BD_LOG_ERR("trap=" + logText(trap.getName()) + ", tile=" + Tile::displayAsString(tile));
        });
    finishSale(gameMap, sale);
}

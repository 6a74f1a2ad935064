/*
 * Keeps a seat's gold in piles on the tiles of a room, and lets players buy such rooms. The gold
 * lives in the per-tile data: deposits and withdrawals change those numbers and raise a shared
 * flag, and the next upkeep redraws the piles and lowers the flag. Removing a tile or absorbing
 * another treasury has to zero the amounts left behind, because the total adds up every data
 * entry. The factory prices a selection for the local player, packs the tiles into a request, and
 * prices them again when the request is carried out.
 */
#include "rooms/RoomTreasury.h"

#include "entities/BuildingObject.h"
#include "entities/Tile.h"
#include "entities/TreasuryObject.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/ClientNotification.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomParams.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <memory>

namespace
{
// Both names stay at namespace scope because the factory hands them out by reference.
const std::string TREASURY_NAME = "Treasury";
const std::string TREASURY_NAME_READABLE = "Treasury room";

class RoomTreasuryFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::treasury; }
    TileVisual getTileVisual() const override { return TileVisual::treasuryRoom; }
    const std::string& getName() const override { return TREASURY_NAME; }
    const std::string& getNameReadable() const override { return TREASURY_NAME_READABLE; }
    int32_t getCostPerTile() const override
    {
        return RoomParams::getInt32("TreasuryCostPerTile");
    }

    //! As the common check, but the first treasury tile of a seat is free and the tiles stay
    //! selected when the drag is released.
    void checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const override
    {
        Player* player = gameMap->getLocalPlayer();
        Seat* seat = player != nullptr ? player->getSeat() : nullptr;
        if (seat == nullptr)
            return;

        const int64_t nbTreasuries = seat->getNbRooms(RoomType::treasury);
        const int64_t costPerTile = getCostPerTile();
        const int64_t gold = seat->getGold();

        // Before a drag starts there is only the tile under the mouse, so the price shown is that
        // of one tile: 0 for a seat without a treasury.
        if (input.mCommand == InputCommandState::infoOnly)
        {
            const int64_t price = nbTreasuries <= 0 ? 0 : costPerTile;
            selection.showText(RoomManager::formatBuildRoom(RoomType::treasury, static_cast<uint32_t>(price)),
                gold < price);
            selection.selectRectangle(input.mMouseX, input.mMouseY, input.mMouseX, input.mMouseY);
            return;
        }

        std::vector<Tile*> tiles = gameMap->getBuildableTilesForPlayerInArea(input.mMouseX, input.mMouseY,
            input.mDragStartX, input.mDragStartY, player);
        selection.selectList(tiles);
        if (tiles.empty())
        {
            selection.showText(RoomManager::formatBuildRoom(RoomType::treasury, 0), false);
            return;
        }

        // The sum is done in 64 bits so that a large area cannot overflow. At a cost of 100, four
        // tiles come to 400, or 300 when they are the seat's first treasury.
        int64_t price = costPerTile * static_cast<int64_t>(tiles.size());
        if (nbTreasuries <= 0)
            price -= costPerTile;
        const bool tooExpensive = gold < price;
        selection.showText(RoomManager::formatBuildRoom(RoomType::treasury, static_cast<uint32_t>(price)),
            tooExpensive);
        // The selection and the price text are already set here, so they show during the drag too;
        // only a validated and affordable selection goes on to make a request.
        if (tooExpensive || input.mCommand != InputCommandState::validated)
            return;

        std::unique_ptr<ClientNotification> request(RoomManager::createRoomClientNotification(RoomType::treasury));
        // The count goes first and the tiles follow; the code that reads the packet for buildRoom
        // relies on this order.
        request->mPacket << static_cast<uint32_t>(tiles.size());
        for (Tile* tile : tiles)
            gameMap->tileToPacket(request->mPacket, tile);
        selection.mRequest = std::move(request);
    }

    bool buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const override
    {
        std::vector<Tile*> tiles;
        if (!readTilesFromPacket(tiles, gameMap, player, packet))
            return false;
        return buildTreasury(gameMap, player, tiles, false);
    }

    bool buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
                          bool free) const override
    {
        return buildTreasury(gameMap, player, tiles, free);
    }

    Room* createRoom(GameMap* gameMap) const override { return new RoomTreasury(gameMap); }

private:
    // Common end of both build paths. The price is worked out anew from the tiles, so nothing
    // depends on what checkBuildRoom showed.
    bool buildTreasury(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles, bool free) const
    {
        if (player == nullptr || player->getSeat() == nullptr || tiles.empty())
            return false;
        if (!free)
        {
            // This must run before the room is placed: once the seat has a treasury, the free
            // first tile is gone. A cost of 0, such as a single first tile, skips the withdrawal,
            // which a seat with no treasury to draw from needs.
            const int32_t cost = RoomTreasury::getTreasuryBuildCost(gameMap, player, tiles);
            if (cost > 0 && !gameMap->withdrawFromTreasuries(cost, player->getSeat()))
                return false;
        }
        return createAndPlaceRoom(*this, gameMap, player->getSeat(), tiles);
    }
};

RoomFactoryRegistration<RoomTreasuryFactory> registration;
}

// Copies field by field, the inherited mHP included. A field added to the type must be added here
// as well, or clones will carry its default value.
TileData* RoomTreasuryTileData::cloneTileData() const
{
    RoomTreasuryTileData* data = new RoomTreasuryTileData();
    data->mHP = mHP;
    data->mGoldAmount = mGoldAmount;
    data->mPileMeshName = mPileMeshName;
    return data;
}

RoomTreasury::RoomTreasury(GameMap* gameMap) :
    Room(gameMap),
    mGoldChanged(false)
{
    setMeshName("Treasury");
}

void RoomTreasury::doUpkeep()
{
    Room::doUpkeep();
    // However many deposits and withdrawals came since the last upkeep, the piles are refreshed
    // once. With no covered tile the flag stays raised.
    if (numCoveredTiles() == 0 || !mGoldChanged)
        return;

    for (const auto& entry : mTileData)
        updateGoldPileObject(entry.first, static_cast<RoomTreasuryTileData*>(entry.second));
    mGoldChanged = false;
}

void RoomTreasury::updateGoldPileObject(Tile* tile, RoomTreasuryTileData* tileData)
{
    const int32_t gold = tileData->mGoldAmount;
    if (gold > MAX_GOLD_PER_TILE)
        BD_LOG_ERR("room=" + logText(getName()) + ", gold=" + Helper::toString(gold));

    if (gold <= 0)
    {
        // An empty mesh name means that no pile object stands on the tile, so there is nothing to
        // remove. The name and the object must change together everywhere.
        if (tileData->mPileMeshName.empty())
            return;
        tileData->mPileMeshName.clear();
        removeBuildingObjectOnTile(tile);
        return;
    }

    const std::string meshName = TreasuryObject::getMeshNameForGold(gold);
    // The pile is rebuilt only when the gold calls for another mesh; otherwise it keeps the random
    // place and rotation it was given.
    if (meshName == tileData->mPileMeshName)
        return;

    if (!tileData->mPileMeshName.empty())
        removeBuildingObjectOnTile(tile);

    // Shifts the pile by up to 0.2 on each axis, so on a tile at x = 5 it lies between 4.8 and
    // 5.2.
    const float dx = static_cast<float>(Random::uniformDouble(-0.2, 0.2));
    const float dy = static_cast<float>(Random::uniformDouble(-0.2, 0.2));
    const float rotation = static_cast<float>(Random::uniformDouble(0.0, 360.0));
    BuildingObject* pile = new BuildingObject(getGameMap(), *this, meshName, tile,
        static_cast<float>(tile->getX()) + dx, static_cast<float>(tile->getY()) + dy, 0.0f, rotation,
        false, 1.0f, std::string(), true);
    addBuildingObject(tile, pile);
    tileData->mPileMeshName = meshName;
}

bool RoomTreasury::removeCoveredTile(Tile* tile)
{
    RoomTreasuryTileData* tileData = static_cast<RoomTreasuryTileData*>(getTileData(tile));
    if (tileData != nullptr)
    {
        if (!tileData->mPileMeshName.empty())
            removeBuildingObjectOnTile(tile);

        const int32_t gold = tileData->mGoldAmount;
        if (gold > 0)
        {
            BD_LOG_INF("Room " + logText(getName()) + ", tile=" + Tile::displayAsString(tile)
                + " releases gold amount = "
                + Helper::toString(gold));
            TreasuryObject* pile = new TreasuryObject(getGameMap(), gold);
            pile->addToGameMap();
            pile->createMesh(EntityNotificationReason::gameMap);
            pile->setPosition(Ogre::Vector3(static_cast<float>(tile->getX()), static_cast<float>(tile->getY()), 0.0f));
        }
        // Cleared before the base removal, as the gold is now in the dropped object: if the tile's
        // data outlives its removal, getTotalGold must not count that gold again.
        tileData->mPileMeshName.clear();
        tileData->mGoldAmount = 0;
    }
    return Room::removeCoveredTile(tile);
}

void RoomTreasury::absorbRoom(Room* room)
{
    // The base call has to come first, since it takes over the tile data with the gold in it;
    // zeroing the other room earlier would lose that gold.
    Room::absorbRoom(room);
    // Guards the cast below, which is valid for a treasury only.
    if (room == nullptr || room->getType() != RoomType::treasury)
        return;

    // The absorbed tiles' gold now lives in this room's copy of their tile data: the emptied
    // room must not count (or hand out) it a second time.
    RoomTreasury* other = static_cast<RoomTreasury*>(room);
    for (const auto& entry : other->mTileData)
    {
        RoomTreasuryTileData* data = static_cast<RoomTreasuryTileData*>(entry.second);
        data->mGoldAmount = 0;
        data->mPileMeshName.clear();
    }
}

bool RoomTreasury::hasCarryEntitySpot(GameEntity* carried)
{
    if (carried == nullptr || carried->getObjectType() != GameEntityType::treasuryObject)
        return false;
    // Room for a single coin is enough: two tiles holding 1999 of 2000 still accept a carried pile
    // of any size.
    return getTotalGold() < getTotalGoldStorage();
}

Tile* RoomTreasury::askSpotForCarriedEntity(GameEntity* carried)
{
    if (!hasCarryEntitySpot(carried) || mCoveredTiles.empty())
        return nullptr;
    // The first covered tile is named even when it is full, because depositGold spills over to the
    // other tiles.
    return mCoveredTiles.front();
}

TileData* RoomTreasury::createTileData(Tile* tile)
{
    (void)tile;
    return new RoomTreasuryTileData();
}

int32_t RoomTreasury::getTotalGoldStorage() const
{
    return MAX_GOLD_PER_TILE * static_cast<int32_t>(numCoveredTiles());
}

int32_t RoomTreasury::getTotalGold() const
{
    // Added up in 64 bits and capped at INT32_MAX, so the narrowing cast cannot wrap to a negative
    // amount.
    int64_t total = 0;
    for (const auto& entry : mTileData)
        total += static_cast<const RoomTreasuryTileData*>(entry.second)->mGoldAmount;
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// Fills the given tile up to its limit, then the others in map order. With 1500 gold, a target
// holding 800 and empty tiles elsewhere, the target takes 200, the next tile 1000 and a third 300.
// Whatever does not fit is left out of the result and remains the caller's to deal with.
int32_t RoomTreasury::depositGold(int32_t gold, Tile* tile)
{
    if (gold <= 0)
        return 0;

    int32_t stored = 0;
    RoomTreasuryTileData* target = static_cast<RoomTreasuryTileData*>(getTileData(tile));
    if (target != nullptr)
    {
        const int32_t part = std::min(gold, MAX_GOLD_PER_TILE - target->mGoldAmount);
        if (part > 0)
        {
            target->mGoldAmount += part;
            stored += part;
        }
    }
    else
    {
        // A tile without data here is logged, but the gold is still offered to the other tiles
        // below.
        BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
    }

    // The target comes round again in this loop, harmlessly: either all the gold is stored by then
    // or the target has no space left.
    for (const auto& entry : mTileData)
    {
        if (stored >= gold)
            break;
        RoomTreasuryTileData* data = static_cast<RoomTreasuryTileData*>(entry.second);
        // Tiles with no hit points left can still have an entry in the map; they get no overflow.
        if (data->mHP <= 0.0)
            continue;
        const int32_t part = std::min(gold - stored, MAX_GOLD_PER_TILE - data->mGoldAmount);
        if (part <= 0)
            continue;
        data->mGoldAmount += part;
        stored += part;
    }

    if (stored == 0)
        return 0;

    mGoldChanged = true;
    if (tile != nullptr)
        playSpatialSound(tile, "Treasury/DepositGold");
    return stored;
}

// Empties tiles in map order until the amount is met. Asking for 500 from tiles holding 300 and
// 1000 takes all 300, then the missing 200, leaving 0 and 800. If the gold runs out, what was
// found is already gone from the tiles, so the caller must go by the returned amount and not by
// the one it asked for.
int32_t RoomTreasury::withdrawGold(int32_t gold)
{
    mGoldChanged = true;
    if (gold <= 0)
        return 0;

    int32_t taken = 0;
    for (const auto& entry : mTileData)
    {
        RoomTreasuryTileData* data = static_cast<RoomTreasuryTileData*>(entry.second);
        const int32_t missing = gold - taken;
        if (data->mGoldAmount >= missing)
        {
            data->mGoldAmount -= missing;
            return gold;
        }
        taken += data->mGoldAmount;
        data->mGoldAmount = 0;
    }
    return taken;
}

void RoomTreasury::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    // The piles are the treasury's only objects and follow the gold, not the spots.
    (void)place;
    (void)tile;
}

// With three tiles at a cost of 100, a seat without a treasury pays 200 and any other pays 300.
// The result is held between 0 and INT32_MAX, so an empty tile list gives 0 and not a negative
// price.
int32_t RoomTreasury::getTreasuryBuildCost(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles)
{
    const int64_t costPerTile = RoomManager::costPerTile(RoomType::treasury);
    int64_t cost = costPerTile * static_cast<int64_t>(tiles.size());
    Seat* seat = player != nullptr ? player->getSeat() : nullptr;
    if (gameMap->getRoomsByTypeAndSeat(RoomType::treasury, seat).empty())
        cost -= costPerTile;
    return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(cost, INT32_MAX)));
}

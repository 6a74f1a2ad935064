#ifndef BD_ROOMTREASURY_H
#define BD_ROOMTREASURY_H

#include "rooms/Room.h"

#include <string>
#include <vector>

class Player;

//! Gold kept on one treasury tile and the gold-pile mesh shown for it.
class RoomTreasuryTileData : public TileData
{
public:
    RoomTreasuryTileData() : mGoldAmount(0) {}
    TileData* cloneTileData() const override;

    int32_t mGoldAmount;
    //! Mesh of the pile object now on the tile; empty when none.
    std::string mPileMeshName;
};

//! Where a seat keeps its gold: up to 1000 per covered tile. The seat's gold is the sum over
//! its treasuries.
class RoomTreasury : public Room
{
public:
    static constexpr int32_t MAX_GOLD_PER_TILE = 1000;

    explicit RoomTreasury(GameMap* gameMap);

    RoomType getType() const override { return RoomType::treasury; }

    //! Base upkeep, then the gold piles follow the gold when it moved.
    void doUpkeep() override;
    //! The tile's gold falls to the floor as a gold pile, then the base removal.
    bool removeCoveredTile(Tile* tile) override;
    //! The base absorb; the emptied treasury keeps no gold of the tiles it gave up.
    void absorbRoom(Room* room) override;
    bool hasCarryEntitySpot(GameEntity* carried) override;
    Tile* askSpotForCarriedEntity(GameEntity* carried) override;
    TileData* createTileData(Tile* tile) override;

    int32_t getTotalGoldStorage() const override;
    int32_t getTotalGold() const override;
    //! Stores what fits, the given tile first; answers the gold stored.
    int32_t depositGold(int32_t gold, Tile* tile) override;
    //! Takes the amount, or all there is; answers the gold taken.
    int32_t withdrawGold(int32_t gold) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    //! Price of treasury tiles for a player: one tile free while its seat has no treasury.
    static int32_t getTreasuryBuildCost(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles);

    bool getGoldChanged() const { return mGoldChanged; }

private:
    //! Shows the pile mesh matching the tile's gold (none for 0).
    void updateGoldPileObject(Tile* tile, RoomTreasuryTileData* tileData);

    bool mGoldChanged;
};

#endif // BD_ROOMTREASURY_H

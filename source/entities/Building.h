#ifndef BD_BUILDING_H
#define BD_BUILDING_H

#include "entities/EntityOrder.h"
#include "entities/GameEntity.h"

#include <iosfwd>
#include <map>
#include <vector>

class BuildingObject;

//! Per-tile data of a building: hit points and the seats that know the building there.
//! Room and trap kinds derive their own.
class TileData
{
public:
    TileData() : mHP(0.0) {}
    virtual ~TileData() = default;
    //! Same kind and hit points, no seats.
    virtual TileData* cloneTileData() const { TileData* data = new TileData(); data->mHP = mHP; return data; }

    double mHP;
    std::vector<Seat*> mSeatsKnowing;
};

//! Common base of rooms and traps: an entity covering a set of tiles of one seat, with
//! per-tile data, at most one building object per tile, and destroyed tiles remembered
//! until every human seat that knew them has seen them gone. Buildings have messages of
//! their own: fireAddEntity and fireRemoveEntity send nothing.
class Building : public GameEntity
{
public:
    explicit Building(GameMap* gameMap);
    ~Building() override;

    bool isAttackable(Tile* tile, Seat* seat) const override;
    void doUpkeep() override;
    std::vector<Tile*> getCoveredTiles() override { return mCoveredTiles; }
    //! Null with a log line for an index outside [0, size).
    Tile* getCoveredTile(int32_t index) override;
    uint32_t numCoveredTiles() const override { return static_cast<uint32_t>(mCoveredTiles.size()); }
    //! The tile's hit points; for null the sum over every tile data.
    double getHP(Tile* tile) const override;
    double takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage,
                      double magicalDamage, double elementDamage, Tile* tileTakingDamage,
                      bool ko) override;
    //! Name, seat id and tile count on one line, then one line per tile.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason) override;
    void fireRemoveEntity(Seat* seat, EntityNotificationReason reason) override;

    // ---- added virtual operations, in order ----

    virtual bool shouldDisplayTileMesh() const { return false; }
    virtual bool shouldColorCustomMesh() const { return false; }
    virtual void updateLayout(GameMap* gameMap = nullptr) = 0;
    virtual bool isClaimable(Seat* seat) const { (void)seat; return false; }
    virtual void claimForSeat(Seat* seat, Tile* tile, double amount) { (void)seat; (void)tile; (void)amount; }
    virtual bool canSeatSellBuilding(Seat* seat) const { return seat == mSeat; }
    //! The one way a tile leaves the building: into the destroyed tiles, hit points 0.
    virtual bool removeCoveredTile(Tile* tile);
    virtual double getPhysicalDefense() const { return 0.0; }
    virtual double getMagicalDefense() const { return 0.0; }
    virtual double getElementDefense() const { return 0.0; }
    virtual void clearCoveredTiles() { mCoveredTiles.clear(); }
    virtual bool shouldRestoreTileMesh() const { return false; }
    virtual bool hasCarryEntitySpot(GameEntity* carried) { (void)carried; return false; }
    virtual Tile* askSpotForCarriedEntity(GameEntity* carried) { (void)carried; return nullptr; }
    virtual void notifyCarryingStateChanged(Creature* carrier, GameEntity* carried) { (void)carrier; (void)carried; }
    virtual bool isTileVisibleForSeat(Seat* seat, Tile* tile) const { (void)seat; (void)tile; return true; }
    virtual bool canSeatKnowTile(Tile* tile, Seat* seat) const { (void)tile; (void)seat; return true; }
    //! The seat's recorded building on the tile changed: it knows the tile while the tile
    //! has hit points and forgets it once they are gone.
    virtual void notifySeatKnowledge(Tile* tile, Seat* seat);
    virtual double getCreatureSpeed(const Creature* creature, Tile* tile) const;
    virtual bool permitsVision(Tile* tile) { (void)tile; return true; }
    virtual void creatureDropped(Creature* creature) { (void)creature; }
    virtual void exportTileDataToStream(std::ostream& os, Tile* tile, TileData* tileData) const
    {
        (void)os; (void)tile; (void)tileData;
    }
    virtual bool importTileDataFromStream(std::istream& is, Tile* tile, TileData* tileData)
    {
        (void)is; (void)tile; (void)tileData;
        return true;
    }
    virtual TileData* createTileData(Tile* tile) { (void)tile; return new TileData(); }

    // ---- building objects ----

    void addBuildingObject(Tile* targetTile, BuildingObject* obj, GameMap* gameMap = nullptr);
    BuildingObject* getBuildingObjectFromTile(Tile* tile) const;
    void removeBuildingObjectOnTile(Tile* tile);
    void removeBuildingObject(BuildingObject* obj);
    void removeAllBuildingObjects(GameMap* gameMap = nullptr);

    //! The tile at the middle of the bounding box of the tiles (destroyed ones too,
    //! outside the editor), or null.
    Tile* getCentralTile() const;

    const std::vector<Tile*>& getCoveredTilesDestroyed() const { return mCoveredTilesDestroyed; }
    const std::map<Tile*, TileData*, TilePositionOrder>& getTileData() const { return mTileData; }
    TileData* getTileData(Tile* tile) const;
    const std::map<Tile*, BuildingObject*, TilePositionOrder>& getBuildingObjects() const { return mBuildingObjects; }

protected:
    std::map<Tile*, BuildingObject*, TilePositionOrder> mBuildingObjects;
    std::vector<Tile*> mCoveredTiles;
    std::vector<Tile*> mCoveredTilesDestroyed;
    std::map<Tile*, TileData*, TilePositionOrder> mTileData;
};

#endif // BD_BUILDING_H

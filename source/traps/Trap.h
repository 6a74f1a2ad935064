#ifndef BD_TRAP_H
#define BD_TRAP_H

#include "entities/Building.h"
#include "traps/TrapType.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class GameEntity;
class RenderedMovableEntity;
class TrapEntity;

//! Per-tile state of a trap: each covered tile is armed, reloads and fires on its own.
class TrapTileData : public TileData
{
public:
    TrapTileData() = default;

    //! Every field but the knowing seats, which the copy starts without.
    TileData* cloneTileData() const override;

    //! Adds the seat once; when it is new and the tile shows a trap entity, the entity
    //! learns that the seat knows the trap.
    void addSeat(Seat* seat);
    void addSeats(const std::vector<Seat*>& seats);

    //! Claim amount an enemy seat still has to spend to take the tile.
    double mClaimPointsLeft = 1.0;
    bool mIsActivated = false;
    //! Turns until the tile may fire again.
    uint32_t mReloadCountdown = 0;
    //! The crafted trap a worker is bringing to this (unarmed) tile.
    GameEntity* mCarriedTrap = nullptr;
    //! Shots before the tile goes back to unarmed; negative: unlimited.
    int32_t mNbShootsLeft = 0;
    TrapEntity* mTrapEntity = nullptr;
    //! The tile left the trap: its entity goes at the next layout update.
    bool mRemoveTrapEntity = false;
};

//! Common base of the trap kinds: a building of one seat whose covered tiles each carry
//! a TrapTileData. Tiles placed during a game start unarmed; workers arm them with crafted
//! traps; an armed tile fires when its kind finds a target, reloads, and is unarmed again
//! once its shots are spent. Enemy seats learn of a tile only when it fires in their sight.
class Trap : public Building
{
public:
    explicit Trap(GameMap* gameMap);
    ~Trap() override;

    // ---- GameEntity and Building operations ----

    GameEntityType getObjectType() const override { return GameEntityType::trap; }
    //! The tile has hit points and the seat knows the trap there.
    bool isAttackable(Tile* tile, Seat* seat) const override;
    //! Building upkeep, pending entity removals, then each armed tile may fire.
    void doUpkeep() override;
    void addToGameMap(GameMap* gameMap = nullptr) override;
    void removeFromGameMap(GameMap* gameMap = nullptr) override;
    void restoreSeatsVision() override;
    //! The TrapType as an unsigned number and a tab.
    void exportHeadersToStream(std::ostream& os) const override;
    //! Creates the missing trap entities and removes those of tiles that left the trap.
    void updateLayout(GameMap* gameMap = nullptr) override;
    //! Seats not allied with the owner may claim trap tiles.
    bool isClaimable(Seat* seat) const override;
    void claimForSeat(Seat* seat, Tile* tile, double amount) override;
    bool removeCoveredTile(Tile* tile) override;
    bool hasCarryEntitySpot(GameEntity* carried) override;
    Tile* askSpotForCarriedEntity(GameEntity* carried) override;
    void notifyCarryingStateChanged(Creature* carrier, GameEntity* carried) override;
    bool isTileVisibleForSeat(Seat* seat, Tile* tile) const override;
    bool canSeatKnowTile(Tile* tile, Seat* seat) const override;
    void exportTileDataToStream(std::ostream& os, Tile* tile, TileData* tileData) const override;
    bool importTileDataFromStream(std::istream& is, Tile* tile, TileData* tileData) override;
    TileData* createTileData(Tile* tile) override;

    // ---- added virtual operations, in order ----

    virtual TrapType getType() const = 0;
    //! Fires from the tile; true when a shot was fired. The base fires nothing and says yes.
    virtual bool shoot(Tile* tile) { (void)tile; return true; }
    virtual bool isDoor() const { return false; }
    //! Puts the trap on the map: name, seat, and one new tile data per tile.
    virtual void setupTrap(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles);
    //! Covered tiles that are unarmed and that no worker is bringing a crafted trap to.
    virtual uint32_t getNbNeededCraftedTrap() const;
    virtual void deactivate(Tile* tile);
    //! The tile's entity (made by makeTrapEntity), known to the tile's knowing seats.
    virtual TrapEntity* createTrapObject(Tile* tile);
    virtual TrapEntity* makeTrapEntity(Tile* tile) = 0;
    virtual void removeTrapObject(Tile* tile);

    // ---- non-virtual operations ----

    //! Arms the tile: full shot count, may fire next turn, entity fully opaque.
    void activate(Tile* tile);
    //! False for a tile without data.
    bool isActivated(Tile* tile) const;

    int32_t getNbShootsBeforeDeactivation() const { return mNbShootsBeforeDeactivation; }
    uint32_t getReloadTurns() const { return mReloadTurns; }
    double getMinDamage() const { return mMinDamage; }
    double getMaxDamage() const { return mMaxDamage; }
    //! The tile's data as a TrapTileData, or null.
    TrapTileData* getTrapTileData(Tile* tile) const;

    //! Server: "Traps/" + family at the tile for every human seat that sees the tile.
    static void playSpatialSound(Tile* tile, const std::string& family);
    //! Column header of the level file's trap section.
    static std::string getTrapStreamFormat();
    //! Level-file order: owner seat id, then TrapType, then name.
    static bool compareTraps(const Trap* a, const Trap* b);

protected:
    int32_t mNbShootsBeforeDeactivation;
    uint32_t mReloadTurns;
    double mMinDamage;
    double mMaxDamage;
    //! Entities taken off their tile that were not removable yet.
    std::vector<RenderedMovableEntity*> mObjectsToRemove;
};

#endif // BD_TRAP_H

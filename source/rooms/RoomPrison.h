#ifndef BD_ROOMPRISON_H
#define BD_ROOMPRISON_H

#include "rooms/FencedRoom.h"
#include "rooms/RoomManager.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class BuildingObject;
class Creature;

//! A fenced room where knocked-out enemies (carried in) and dropped creatures are held
//! captive: they shuffle between the inner tiles and lose hit points every turn; a
//! captive that dies there is replaced by a creature of the configured class for the
//! prison's seat. It holds as many captives as it has central spots.
class RoomPrison : public FencedRoom
{
public:
    //! By position, as the fenced room's tile lists.
    struct TileOrder
    {
        bool operator()(const Tile* a, const Tile* b) const { return FencedRoom::compareTileIdentity(a, b); }
    };

    explicit RoomPrison(GameMap* gameMap);
    ~RoomPrison() override;

    //! The building upkeep, then the captives' damage, deaths and risings.
    void doUpkeep() override;
    //! Post-load: binds the captives named in the level file.
    void restoreSeatsVision() override;
    //! The room's lines, then the captives line (count, then tab and name of each).
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    //! Fence objects, inner/fence/unused tiles, then the room's layout.
    void updateLayout(GameMap* gameMap = nullptr) override;
    //! A knocked-out creature of a seat not allied with the prison's, while there is room.
    bool hasCarryEntitySpot(GameEntity* carried) override;
    //! Reserves a place; the captive is brought to the gate tile.
    Tile* askSpotForCarriedEntity(GameEntity* carried) override;
    //! A reserved creature let go by its carrier becomes a captive.
    void notifyCarryingStateChanged(Creature* carrier, GameEntity* carried) override;
    //! 0 on inner tiles for every creature, else its ground speed.
    double getCreatureSpeed(const Creature* creature, Tile* tile) const override;
    void absorbRoom(Room* room) override;
    RoomType getType() const override { return RoomType::prison; }
    //! The base admission; an admitted creature is held for the prison's seat.
    bool addCreatureUsingRoom(Creature* creature) override;
    void removeCreatureUsingRoom(Creature* creature) override;
    //! Captives plus reservations below the number of central spots.
    bool canAcceptCreature(Creature* creature) override;
    //! Sometimes walks the captive to a side-neighbouring inner tile. Always false.
    bool useRoom(Creature* creature, bool forced) override;
    bool holdsCaptive(Creature* creature) override;
    //! A skull on each wall spot.
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;

    //! The creatures on the prison's tiles held for its seat, in tile order.
    std::vector<Creature*> getCaptives() const;
    const std::vector<Creature*>& getPendingPrisoners() const { return mPendingPrisoners; }
    const std::map<Tile*, BuildingObject*, TileOrder>& getFenceObjects() const { return mFenceObjects; }

    //! The fence object kind of a fence tile from its side neighbours (0-7), -1 for none.
    static int32_t fenceKindForTile(const Tile* tile, const std::vector<Tile*>& fenceTiles,
                                    const std::vector<Tile*>& innerTiles, GameMap* gameMap);

private:
    //! A fence object of that kind on the tile; null for a kind outside 0-7.
    BuildingObject* createFenceObject(Tile* tile, int32_t kind);
    //! Drops reservations of creatures that are no longer creatures of the game map.
    void forgetVanishedPending();

    std::vector<Creature*> mPendingPrisoners;
    std::map<Tile*, BuildingObject*, TileOrder> mFenceObjects;
    std::vector<std::string> mLoadedCaptiveNames;
};

class RoomPrisonFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::prison; }
    TileVisual getTileVisual() const override { return TileVisual::prisonRoom; }
    const std::string& getName() const override;
    const std::string& getNameReadable() const override;
    //! "PrisonCostPerTile".
    int32_t getCostPerTile() const override;
    //! Refuses a selection holding a creature; else the common check.
    void checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const override;
    bool buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const override;
    bool buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
                          bool free) const override;
    Room* createRoom(GameMap* gameMap) const override;

    //! False when a prison touching the new tiles has a creature on a fence or unused tile.
    static bool canExtendPrison(const std::vector<Tile*>& tiles, GameMap* gameMap);

private:
    //! The placement rule, the charge and the build shared by the two server builds.
    bool buildOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles, bool free) const;
};

#endif // BD_ROOMPRISON_H

#ifndef BD_ROOMTORTURE_H
#define BD_ROOMTORTURE_H

#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class Creature;

//! One torture device (a central spot) and the creature assigned to it.
struct TortureSpot
{
    Creature* mCreature = nullptr;
    //! The creature has reached the spot: it takes damage.
    bool mInSession = false;
    //! 0: the next session burns; 1: the next session rests.
    int32_t mSessionPhase = 0;
};

//! A room where dropped creatures (enemies and the room's own) are held captive, one per
//! device: sessions of random length alternate burning and resting, the creature in
//! session loses hit points, and an enemy may change sides when a session starts.
class RoomTorture : public Room
{
public:
    //! By position, the same fixed order as the fenced rooms' lists.
    struct TileOrder
    {
        bool operator()(const Tile* a, const Tile* b) const { return Room::compareTilesByPosition(a, b); }
    };
    using TortureSpots = std::map<Tile*, TortureSpot, TileOrder>;

    explicit RoomTorture(GameMap* gameMap);
    ~RoomTorture() override;

    //! The building upkeep, then damage to the first creature in session.
    void doUpkeep() override;
    //! Post-load: binds the captives named in the level file.
    void restoreSeatsVision() override;
    //! The room's lines, then the captives line (count, then tab and name of each).
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    //! An own or non-allied creature is taken in while a device is free.
    void creatureDropped(Creature* creature) override;
    void absorbRoom(Room* room) override;
    RoomType getType() const override { return RoomType::torture; }
    //! Assigns the first free device.
    bool addCreatureUsingRoom(Creature* creature) override;
    //! Frees the creature's device.
    void removeCreatureUsingRoom(Creature* creature) override;
    bool canAcceptCreature(Creature* creature) override;
    //! One session step. Always false.
    bool useRoom(Creature* creature, bool forced) override;
    bool yieldsToNeeds(Creature* creature, bool forced) override { (void)creature; (void)forced; return false; }
    bool yieldsToBadMood(Creature* creature, bool forced) override { (void)creature; (void)forced; return false; }
    bool holdsCaptive(Creature* creature) override;
    //! A device on a central spot, a chimney on a wall spot.
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;
    //! The base removal; a vanished device hands its creature to a free one, or lets it go.
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    const TortureSpots& getTortureSpots() const { return mTortureSpots; }
    //! The creatures held for the room's seat on its tiles, in tile order.
    std::vector<Creature*> getCaptives() const;

private:
    TortureSpots mTortureSpots;
    std::vector<std::string> mLoadedCaptiveNames;
};

class RoomTortureFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::torture; }
    TileVisual getTileVisual() const override { return TileVisual::tortureRoom; }
    const std::string& getName() const override;
    const std::string& getNameReadable() const override;
    //! "TortureCostPerTile".
    int32_t getCostPerTile() const override;
    Room* createRoom(GameMap* gameMap) const override;
};

#endif // BD_ROOMTORTURE_H

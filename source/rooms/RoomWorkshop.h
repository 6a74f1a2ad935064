#ifndef BD_ROOMWORKSHOP_H
#define BD_ROOMWORKSHOP_H

#include "rooms/Room.h"

#include <map>
#include <vector>

enum class TrapType : uint32_t;

//! Whether a crafted trap may be put on a workshop tile (not while furniture stands on it).
class RoomWorkshopTileData : public TileData
{
public:
    RoomWorkshopTileData() : mCanHaveCraftedTrap(true) {}
    TileData* cloneTileData() const override;

    bool mCanHaveCraftedTrap;
};

//! Crafts trap kits of a type the seat's reachable traps still need; creatures work at its
//! central spots and the upkeep turns their points into kits.
class RoomWorkshop : public Room
{
public:
    explicit RoomWorkshop(GameMap* gameMap);
    ~RoomWorkshop() override;

    RoomType getType() const override { return RoomType::workshop; }

    //! Base upkeep, choice of the trap type, limit of kits, crafting.
    void doUpkeep() override;
    //! The room's columns, then the points and the trap type on a line of their own.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    TileData* createTileData(Tile* tile) override;
    void absorbRoom(Room* room) override;
    bool addCreatureUsingRoom(Creature* creature) override;
    void removeCreatureUsingRoom(Creature* creature) override;
    bool canAcceptCreature(Creature* creature) override;
    //! One work; always false.
    bool useRoom(Creature* creature, bool forced) override;
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    //! The crafted traps lying on the covered tiles.
    uint32_t countCraftedTraps() const;

    int32_t getWorkshopPoints() const { return mWorkshopPoints; }
    TrapType getTrapType() const { return mTrapType; }
    const std::vector<Tile*>& getUnusedSpots() const { return mUnusedSpots; }
    const std::map<Creature*, Tile*, EntityNameOrder>& getCreaturesSpots() const { return mCreaturesSpots; }

private:
    //! Picks a trap type that reachable traps of the seat still need kits of.
    void chooseTrapType();

    int32_t mWorkshopPoints;
    TrapType mTrapType;
    std::vector<Tile*> mUnusedSpots;
    std::map<Creature*, Tile*, EntityNameOrder> mCreaturesSpots;
};

#endif // BD_ROOMWORKSHOP_H

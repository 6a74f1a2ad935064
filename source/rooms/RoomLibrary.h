#ifndef BD_ROOMLIBRARY_H
#define BD_ROOMLIBRARY_H

#include "rooms/Room.h"

#include <map>
#include <vector>

//! Whether a book may be put on a library tile (never on a tile that once held furniture).
class RoomLibraryTileData : public TileData
{
public:
    RoomLibraryTileData() : mCanHaveSkillEntity(true) {}
    TileData* cloneTileData() const override;

    bool mCanHaveSkillEntity;
};

//! Creatures work at its central spots; the points they gather become books that workers
//! carry to the temple.
class RoomLibrary : public Room
{
public:
    explicit RoomLibrary(GameMap* gameMap);
    ~RoomLibrary() override;

    RoomType getType() const override { return RoomType::library; }

    //! Base upkeep, then sends workers away when books pile up or nothing is researched.
    void doUpkeep() override;
    //! The room's columns, then the gathered points on a line of their own.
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

    //! The books lying on the covered tiles.
    uint32_t countSkillEntities() const;

    int32_t getSkillPoints() const { return mSkillPoints; }
    const std::vector<Tile*>& getUnusedSpots() const { return mUnusedSpots; }
    const std::map<Creature*, Tile*, EntityNameOrder>& getCreaturesSpots() const { return mCreaturesSpots; }

private:
    std::vector<Tile*> mUnusedSpots;
    std::map<Creature*, Tile*, EntityNameOrder> mCreaturesSpots;
    int32_t mSkillPoints;
};

#endif // BD_ROOMLIBRARY_H

#ifndef BD_ROOMDORMITORY_H
#define BD_ROOMDORMITORY_H

#include "rooms/Room.h"

#include <OgreVector.h>

#include <string>
#include <vector>

//! The creature whose bed covers a dormitory tile, if any.
class RoomDormitoryTileData : public TileData
{
public:
    RoomDormitoryTileData() : mCreature(nullptr) {}
    TileData* cloneTileData() const override;

    Creature* mCreature;
};

//! One bed: a rectangle of dormitory tiles with its owner and the tile where it sleeps.
struct DormitoryBed
{
    int32_t mCornerX = 0;
    int32_t mCornerY = 0;
    //! 0.0, or 90.0 for a turned bed.
    double mRotation = 0.0;
    Creature* mCreature = nullptr;
    //! The owner's home tile; the bed object stands registered on it.
    Tile* mSleepTile = nullptr;
    //! Column by column from the corner.
    std::vector<Tile*> mTiles;
    Ogre::Vector3 mSleepDirection = Ogre::Vector3::UNIT_X;
};

//! A bed read from a level file, linked to its owner after every entity exists.
struct PendingBed
{
    std::string mCreatureName;
    int32_t mCornerX = 0;
    int32_t mCornerY = 0;
    double mRotation = 0.0;
};

//! Where creatures own a bed and sleep.
class RoomDormitory : public Room
{
public:
    explicit RoomDormitory(GameMap* gameMap);
    ~RoomDormitory() override;

    RoomType getType() const override { return RoomType::dormitory; }

    //! Links the beds read from the level file to their owners.
    void restoreSeatsVision() override;
    //! The room's columns, then the number of beds and one line per bed.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    //! Releases the bed on the tile, then the base removal.
    bool removeCoveredTile(Tile* tile) override;
    bool hasCarryEntitySpot(GameEntity* carried) override;
    Tile* askSpotForCarriedEntity(GameEntity* carried) override;
    void notifyCarryingStateChanged(Creature* carrier, GameEntity* carried) override;
    //! The creature looks for a bed here, then sleeps.
    void creatureDropped(Creature* creature) override;
    TileData* createTileData(Tile* tile) override;
    //! Takes over the other dormitory's beds, then the base absorb.
    void absorbRoom(Room* room) override;
    bool yieldsToNeeds(Creature* creature, bool forced) override { (void)creature; (void)forced; return false; }
    bool yieldsToBadMood(Creature* creature, bool forced) override { (void)creature; (void)forced; return false; }
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    // ---- beds (server) ----

    //! Tiles with hit points and no bed, in tile-data order.
    std::vector<Tile*> getFreeBedTiles() const;
    //! Whether a bed of that extent fits with its corner on the tile, among the given free tiles.
    bool checkBedFits(Tile* corner, int32_t extentX, int32_t extentY, const std::vector<Tile*>& freeTiles) const;
    //! A corner tile where the creature's bed fits (unturned first), or null. Changes nothing.
    Tile* findBedTileForCreature(Creature* creature) const;
    //! Creates the creature's bed with its corner on the tile; the sleep tile, or null.
    Tile* claimBedOnTile(Tile* tile, Creature* creature);
    //! Gives the creature's bed up; true when it had a home tile.
    bool releaseBed(Creature* creature);
    //! The direction the creature faces in its bed here (+x when it has none).
    Ogre::Vector3 getSleepDirection(Creature* creature) const;

    const std::vector<DormitoryBed>& getBeds() const { return mBeds; }
    const std::vector<PendingBed>& getPendingBeds() const { return mPendingBeds; }

private:
    void createBed(Tile* sleepTile, int32_t cornerX, int32_t cornerY, int32_t extentX, int32_t extentY,
        double rotation, Creature* creature, const Ogre::Vector3& sleepDirection);

    std::vector<DormitoryBed> mBeds;
    std::vector<PendingBed> mPendingBeds;
};

#endif // BD_ROOMDORMITORY_H

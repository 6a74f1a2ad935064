#ifndef BD_ROOMCRYPT_H
#define BD_ROOMCRYPT_H

#include "rooms/Room.h"
#include "rooms/RoomManager.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class Creature;

//! Where the dead rot and new creatures rise. Each central spot is a rot spot: workers
//! lay a body in front of a free one, it rots for some turns, then it is gone and gives
//! spawn points; enough points raise a creature of the configured class. The rot spots
//! also breed small spiders now and then.
class RoomCrypt : public Room
{
public:
    //! A rot spot: free (no body, -1), reserved (body, -1) or rotting (body, turns >= 0).
    struct RotSpot
    {
        Creature* mBody = nullptr;
        int32_t mRotTurns = -1;
    };
    //! By position: a fixed order of the spots for the life of the crypt.
    struct TileOrder
    {
        bool operator()(const Tile* a, const Tile* b) const { return Room::compareTilesByPosition(a, b); }
    };
    using RotSpots = std::map<Tile*, RotSpot, TileOrder>;

    explicit RoomCrypt(GameMap* gameMap);
    ~RoomCrypt() override;

    //! Spiders, rotting bodies and rising creatures.
    void doUpkeep() override;
    //! The room's lines, then the spawn points.
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    //! A dead creature while a rot spot is free.
    bool hasCarryEntitySpot(GameEntity* carried) override;
    //! Reserves a free rot spot; the body goes to the tile in front of it (y - 1).
    Tile* askSpotForCarriedEntity(GameEntity* carried) override;
    //! A body put down in front of its reserved spot starts to rot.
    void notifyCarryingStateChanged(Creature* carrier, GameEntity* carried) override;
    void absorbRoom(Room* room) override;
    RoomType getType() const override { return RoomType::crypt; }
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    int32_t getSpawnPoints() const { return mSpawnPoints; }
    void setSpawnPoints(int32_t points) { mSpawnPoints = points; }
    const RotSpots& getRotSpots() const { return mRotSpots; }

private:
    //! Forgets bodies that are no longer creatures of the game map.
    void forgetVanishedBodies();

    RotSpots mRotSpots;
    int32_t mSpawnPoints;
};

class RoomCryptFactory : public RoomFactory
{
public:
    RoomType getRoomType() const override { return RoomType::crypt; }
    TileVisual getTileVisual() const override { return TileVisual::cryptRoom; }
    const std::string& getName() const override;
    const std::string& getNameReadable() const override;
    //! "CryptCostPerTile".
    int32_t getCostPerTile() const override;
    Room* createRoom(GameMap* gameMap) const override;
};

#endif // BD_ROOMCRYPT_H

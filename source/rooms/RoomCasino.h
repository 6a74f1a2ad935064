#ifndef BD_ROOMCASINO_H
#define BD_ROOMCASINO_H

#include "rooms/Room.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>

class BuildingObject;
class Creature;
class GameMap;
class Tile;

//! One of the two places at a gaming table.
struct CasinoSeat
{
    //! The creature given this place, not owned.
    Creature* mCreature = nullptr;
    //! It reached its place while a partner was there.
    bool mIsSeated = false;
};

//! A gaming table on a central spot of the casino.
struct CasinoTable
{
    //! The player on the +y side of the table.
    CasinoSeat mFirstSeat;
    //! The player on the -y side.
    CasinoSeat mSecondSeat;
    //! Turns before the table plays again.
    int32_t mCooldown = 0;
};

//! Orders the tables by the position of their tile (x, then y).
struct CasinoTileOrder
{
    bool operator()(const Tile* a, const Tile* b) const;
};

//! Creatures that carry gold sit down in pairs at the gaming tables; every few turns a full
//! table plays one game: equal stakes, the owner's cut, the rest to a winner drawn with odds
//! that follow each class's liking for casinos.
class RoomCasino : public Room
{
public:
    //! How far a player stands from its table along y (+ first seat, - second seat).
    static constexpr float SEAT_OFFSET = 0.3f;

    explicit RoomCasino(GameMap* gameMap);
    ~RoomCasino() override;

    void doUpkeep() override;
    void absorbRoom(Room* r) override;
    RoomType getType() const override { return RoomType::casino; }
    bool addCreatureUsingRoom(Creature* creature) override;
    void removeCreatureUsingRoom(Creature* creature) override;
    bool canAcceptCreature(Creature* creature) override;
    bool useRoom(Creature* creature, bool forced) override;
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    const std::map<Tile*, CasinoTable, CasinoTileOrder>& getTables() const { return mTables; }

    //! The creature turns toward the point and plays "Idle" once.
    static void playIdleFacing(Creature& creature, const Ogre::Vector3& point);
    //! The creature turns toward the point and plays "Attack1" once.
    static void playAttackFacing(Creature& creature, const Ogre::Vector3& point);

private:
    std::map<Tile*, CasinoTable, CasinoTileOrder> mTables;

    //! Where a creature sits: the first table, in table order, with the creature in its first
    //! seat or else in its second seat. False when it has no seat.
    bool findSeat(const Creature* creature, Tile*& tableTile, CasinoSeat*& seat, CasinoSeat*& partnerSeat,
        bool& isFirstSeat);
    //! Plays one game at a full table; false when the table has no object.
    bool playGame(Tile* tableTile, CasinoTable& table);
};

#endif // BD_ROOMCASINO_H

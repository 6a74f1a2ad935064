#ifndef BD_KEEPERAI_H
#define BD_KEEPERAI_H

#include "ai/BaseAI.h"
#include "rooms/RoomType.h"

#include <cstdint>
#include <vector>

class Creature;
class Room;
class Seat;
class Tile;

//! The rule-based computer keeper. It acts only through what a human keeper's requests reach:
//! the hand, dig marks, paid rooms, the summon-worker spell, room repair and research.
//! Each turn: fleeing creatures home, a reinforcement to a fight, then at most one piece of
//! building work; when none acted, a repair and one tired or hungry creature moved.
class KeeperAI : public BaseAI
{
public:
    KeeperAI(GameMap& gameMap, Player& player, int32_t cooldownDefenseMin, int32_t cooldownDefenseMax,
        int32_t cooldownFleeingMin, int32_t cooldownFleeingMax, int32_t cooldownLookForRoomToBuildMin,
        int32_t cooldownLookForRoomToBuildMax);

    //! False (nothing done) when the seat has no dungeon temple.
    bool doTurn(double timeSinceLastTurn) override;

    //! The room kinds the keeper builds, in the order it wants them.
    static const std::vector<RoomType>& roomTypesToBuild();

    //! Scores the n x n square that starts at the tile and grows towards larger (growUp) or
    //! smaller coordinates. False when a tile is missing or the square may not hold a room of
    //! the seat; the score counts the wall segments along its sides (50 each).
    bool getSquareScore(Tile* tile, const Seat* seat, int32_t size, bool growUp, bool scoring, int32_t& score) const;
    //! The lowest corner of the best-scored square of the size around the centre; false when
    //! none scores above 0.
    bool findBestRoomPosition(Tile* centre, const Seat* seat, int32_t size, bool scoring, int32_t& x,
        int32_t& y) const;
    //! Marks the diggable tiles of a way from the dungeon side (from) to the target; false
    //! without a worker or a way.
    bool digPathToTile(Tile* from, Tile* to);
    bool buildRoom(RoomType type, int32_t x, int32_t y, int32_t size);
    bool canBuildRoomType(RoomType type) const;

    // The steps of a turn (public for the tests that drive one step at a time).
    Room* getDungeonTemple() const;
    void bringFleeingCreaturesHome();
    void sendReinforcements();
    bool checkNeedNewWorker();
    bool checkTreasury();
    bool lookForRoomToBuild();
    bool digTiles();
    void repairRooms();
    bool handleTiredCreatures();
    bool handleHungryCreatures();

    int32_t getRoomPosX() const { return mRoomPosX; }
    int32_t getRoomPosY() const { return mRoomPosY; }
    int32_t getRoomSize() const { return mRoomSize; }
    bool getNoMoreReachableGold() const { return mNoMoreReachableGold; }
    bool getResearchQueued() const { return mResearchQueued; }
    int32_t getCooldownNewWorker() const { return mCooldownNewWorker; }
    int32_t getCooldownCheckTreasury() const { return mCooldownCheckTreasury; }

private:
    //! The cool-down rule: at 0 or below a new countdown is drawn and the step acts (true);
    //! otherwise the countdown goes down by one.
    static bool cooldownElapsed(int32_t& countdown, int32_t min, int32_t max);
    //! Tiles around the centre in rings; fn gets the tiles of one (i, j) step (those on the
    //! map) and returns true to stop.
    template<typename Fn>
    void forEachRingStep(const Tile* centre, Fn fn) const;
    Tile* getTempleTile() const;
    Seat* getSeat() const;
    //! Into the hand and onto the tile, as a keeper does.
    void dropCreatureOnTile(Creature* creature, Tile* tile);

    int32_t mCooldownDefenseMin;
    int32_t mCooldownDefenseMax;
    int32_t mCooldownFleeingMin;
    int32_t mCooldownFleeingMax;
    int32_t mCooldownLookForRoomToBuildMin;
    int32_t mCooldownLookForRoomToBuildMax;
    int32_t mCooldownDefense = 0;
    int32_t mCooldownFleeing = 0;
    int32_t mCooldownLookForRoomToBuild = 0;
    int32_t mCooldownCheckTreasury = 0;
    int32_t mCooldownNewWorker = 0;
    int32_t mCooldownRepair = 0;
    int32_t mCooldownDigTiles = 0;
    int32_t mRoomPosX = -1;
    int32_t mRoomPosY = -1;
    int32_t mRoomSize = -1;
    bool mNoMoreReachableGold = false;
    bool mResearchQueued = false;
};

#endif // BD_KEEPERAI_H

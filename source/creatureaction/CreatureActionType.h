#ifndef BD_CREATUREACTIONTYPE_H
#define BD_CREATUREACTIONTYPE_H

#include <cstdint>

//! The kinds of action a creature can have on its stack. The numbers are fixed: the
//! players' worker counters and the log lines use them.
enum class CreatureActionType : uint32_t
{
    parkToTile = 0,
    walkToTile = 1,
    fight = 2,
    fightFriendly = 3,
    searchTileToDig = 4,
    digTile = 5,
    searchGroundTileToClaim = 6,
    claimGroundTile = 7,
    searchWallTileToClaim = 8,
    claimWallTile = 9,
    findHome = 10,
    sleep = 11,
    searchJob = 12,
    useRoom = 13,
    searchFood = 14,
    eatChicken = 15,
    flee = 16,
    searchEntityToCarry = 17,
    grabEntity = 18,
    carryEntity = 19,
    getFee = 20,
    leaveDungeon = 21,
    stealFreeGold = 22,
    goCallToWar = 23
};

//! Number of action kinds (one past the last value).
constexpr uint32_t NB_CREATURE_ACTION_TYPES = 24;

#endif // BD_CREATUREACTIONTYPE_H

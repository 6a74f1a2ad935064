#include "creatureaction/CreatureAction.h"

#include "utils/Helper.h"

#include <array>

namespace
{
const std::array<const char*, NB_CREATURE_ACTION_TYPES> ACTION_NAMES = {
    "parkToTile", "walkToTile", "fight", "fightFriendly", "searchTileToDig", "digTile",
    "searchGroundTileToClaim", "claimGroundTile", "searchWallTileToClaim", "claimWallTile",
    "findHome", "sleep", "searchJob", "useRoom", "searchFood", "eatChicken", "flee",
    "searchEntityToCarry", "grabEntity", "carryEntity", "getFee", "leaveDungeon",
    "stealFreeGold", "goCallToWar"};
}

std::string CreatureAction::typeToString(CreatureActionType type)
{
    const uint32_t value = static_cast<uint32_t>(type);
    if (value < ACTION_NAMES.size())
        return ACTION_NAMES[value];
    return "unhandledAct=" + Helper::toString(value);
}

/*
 * Builds the texts that name a creature's action in listener names and log lines, all from one
 * table of names.
 */
#include "creatureaction/CreatureAction.h"

#include "entities/Creature.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <array>

namespace
{
// Indexed by the enum's numeric value, so the order must match CreatureActionType. A missing entry
// would leave a null pointer, which std::string must not be built from.
const std::array<const char*, NB_CREATURE_ACTION_TYPES> ACTION_NAMES = {
    "parkToTile", "walkToTile", "fight", "fightFriendly", "searchTileToDig", "digTile",
    "searchGroundTileToClaim", "claimGroundTile", "searchWallTileToClaim", "claimWallTile",
    "findHome", "sleep", "searchJob", "useRoom", "searchFood", "eatChicken", "flee",
    "searchEntityToCarry", "grabEntity", "carryEntity", "getFee", "leaveDungeon",
    "stealFreeGold", "goCallToWar"};
}

std::string CreatureAction::typeToString(CreatureActionType type)
{
    // As an unsigned number, a negative value becomes large, so one comparison catches both ends.
    const uint32_t value = static_cast<uint32_t>(type);
    if (value < ACTION_NAMES.size())
        return ACTION_NAMES[value];
    return "unhandledAct=" + Helper::toString(value);
}

std::string CreatureAction::listenerNameFor(CreatureActionType type) const
{
    return typeToString(type) + ", creature=" + mCreature.getName();
}

void CreatureAction::logUnexpectedDrop(const char* sourcePath, const std::string& label, GameEntity* entity) const
{
    // A null entity is logged as "nullptr" instead of being dereferenced.
    BD_LOG_AS(sourcePath, LogLevel::critical,
              typeToString(getType()) + ", creature=" + logText(mCreature.getName()) + label
                  + (entity != nullptr ? logText(entity->getName()) : std::string("nullptr")));
}

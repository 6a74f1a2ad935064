/*
 * Makes a furious creature leave its dungeon. Below that mood the rule does nothing and lets the
 * later behaviours run; from there on it stops them every turn, whether the departure starts now
 * or is already under way. The registration object makes the kind available by name when class
 * lines are loaded.
 */
#include "creaturebehaviour/CreatureBehaviourLeaveDungeonWhenFurious.h"

#include "creaturebehaviour/CreatureBehaviourManager.h"
#include "creaturemood/CreatureMood.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include "creatureaction/CreatureActionType.h"

#include <istream>
#include <ostream>

namespace
{
// The word that selects this kind in a class line; load compares it exactly, including case.
const std::string BEHAVIOUR_NAME = "LeaveDungeonWhenFurious";

class CreatureBehaviourLeaveDungeonWhenFuriousFactory : public CreatureBehaviourFactory
{
    CreatureBehaviour* createNewCreatureBehaviour() const override { return new CreatureBehaviourLeaveDungeonWhenFurious; }
    const std::string& getCreatureBehaviourName() const override { return BEHAVIOUR_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureBehaviourLeaveDungeonWhenFuriousRegistration
{
    CreatureBehaviourLeaveDungeonWhenFuriousFactory mFactory;
    CreatureBehaviourLeaveDungeonWhenFuriousRegistration() { CreatureBehaviourManager::registerFactory(&mFactory); }
    ~CreatureBehaviourLeaveDungeonWhenFuriousRegistration() { CreatureBehaviourManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureBehaviourLeaveDungeonWhenFurious::getName() const
{
    return BEHAVIOUR_NAME;
}

bool CreatureBehaviourLeaveDungeonWhenFurious::processBehaviour(Creature& creature) const
{
    if (creature.getMoodLevel() < CreatureMoodLevel::Furious)
        return true;

    // The departure is already on the stack, so it is neither logged nor started again, but the
    // other behaviours stay blocked.
    if (creature.isActionInList(CreatureActionType::leaveDungeon))
        return false;

    BD_LOG_INF("creature=" + logText(creature.getName()) + " wants to leave its dungeon");
    creature.leaveDungeon();
    return false;
}

/*
 * Sends a creature whose HP has fallen to a set share of its maximum to bed, or makes it flee.
 * With an enemy in view it flees; without one it first tries to sleep, and only when that was
 * already tried this turn may it flee instead. Starting either one stops the behaviours after it,
 * while a creature that needs nothing lets them run. The share is the one value read from and
 * written to the class line.
 */
#include "creaturebehaviour/CreatureBehaviourFleeWhenWeak.h"

#include "creaturebehaviour/CreatureBehaviourManager.h"
#include "creaturemood/CreatureMood.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "utils/LogManager.h"
#include "utils/Random.h"

#include "creatureaction/CreatureActionType.h"

#include <istream>
#include <ostream>

namespace
{
const std::string BEHAVIOUR_NAME = "FleeWhenWeak";

class CreatureBehaviourFleeWhenWeakFactory : public CreatureBehaviourFactory
{
    CreatureBehaviour* createNewCreatureBehaviour() const override { return new CreatureBehaviourFleeWhenWeak; }
    const std::string& getCreatureBehaviourName() const override { return BEHAVIOUR_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureBehaviourFleeWhenWeakRegistration
{
    CreatureBehaviourFleeWhenWeakFactory mFactory;
    CreatureBehaviourFleeWhenWeakRegistration() { CreatureBehaviourManager::registerFactory(&mFactory); }
    ~CreatureBehaviourFleeWhenWeakRegistration() { CreatureBehaviourManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureBehaviourFleeWhenWeak::getName() const
{
    return BEHAVIOUR_NAME;
}

bool CreatureBehaviourFleeWhenWeak::processBehaviour(Creature& creature) const
{
    // The limit itself counts as weak: with 200 maximum HP and a coefficient of 0.25, a creature
    // at 50 HP goes on and one at 51 does not. A friendly fight exempts the creature at any HP.
    if (creature.getHP(nullptr) > creature.getMaxHp() * mWeakCoef
        || creature.isActionInList(CreatureActionType::fightFriendly))
        return true;

    if (!creature.hasVisibleEnemy())
    {
        const CreatureDefinition* definition = creature.getDefinition();
        // Workers and creatures already sleeping are spared only here, where no enemy is in view;
        // with an enemy in view they flee like the others.
        if ((definition != nullptr && definition->isWorker()) || creature.isActionInList(CreatureActionType::sleep))
            return true;

        // Sleep is started only if it was not tried this turn, so the rule does not ask for it
        // again after a try in the same turn.
        if (!creature.isActionTriedThisTurn(CreatureActionType::sleep))
        {
            creature.goToSleep();
            return false;
        }

        // About four times in five nothing happens; otherwise the creature falls through to the
        // flight below.
        if (Random::uniformUInt(0, 100) >= 20)
            return true;
    }

    if (creature.isActionInList(CreatureActionType::flee))
        return true;

    creature.flee();
    return false;
}

bool CreatureBehaviourFleeWhenWeak::isEqual(const CreatureBehaviour& other) const
{
    // Settles that both are of the same kind, which the cast below needs.
    if (!CreatureBehaviour::isEqual(other))
        return false;
    return mWeakCoef == static_cast<const CreatureBehaviourFleeWhenWeak&>(other).mWeakCoef;
}

void CreatureBehaviourFleeWhenWeak::getFormatString(std::string& format) const
{
    if (!format.empty())
        format += "\t";
    format += "WeakCoef";
}

void CreatureBehaviourFleeWhenWeak::exportToStream(std::ostream& os) const
{
    os << "\t" << mWeakCoef;
}

bool CreatureBehaviourFleeWhenWeak::importFromStream(std::istream& is)
{
    // The stream's conversion to bool is explicit, hence the cast; it is false when no number
    // could be read.
    return static_cast<bool>(is >> mWeakCoef);
}

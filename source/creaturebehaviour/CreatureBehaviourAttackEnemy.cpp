/*
 * Makes a creature that sees an enemy fight it or, when in a bad mood, sometimes flee. A creature
 * already fighting or fleeing is left to it, and the behaviours after this one are held back in
 * that case too. The file-level registration object makes the kind known by its name, so that
 * class lines can create it.
 */
#include "creaturebehaviour/CreatureBehaviourAttackEnemy.h"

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
const std::string BEHAVIOUR_NAME = "AttackEnemy";

class CreatureBehaviourAttackEnemyFactory : public CreatureBehaviourFactory
{
    CreatureBehaviour* createNewCreatureBehaviour() const override { return new CreatureBehaviourAttackEnemy; }
    const std::string& getCreatureBehaviourName() const override { return BEHAVIOUR_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureBehaviourAttackEnemyRegistration
{
    CreatureBehaviourAttackEnemyFactory mFactory;
    CreatureBehaviourAttackEnemyRegistration() { CreatureBehaviourManager::registerFactory(&mFactory); }
    ~CreatureBehaviourAttackEnemyRegistration() { CreatureBehaviourManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureBehaviourAttackEnemy::getName() const
{
    return BEHAVIOUR_NAME;
}

bool CreatureBehaviourAttackEnemy::processBehaviour(Creature& creature) const
{
    // Checked before looking for enemies, so a running fight or flight blocks the later behaviours
    // even when no enemy is in view.
    if (creature.isActionInList(CreatureActionType::fight) || creature.isActionInList(CreatureActionType::flee))
        return false;

    if (!creature.hasVisibleEnemy())
        return true;

    // An angry creature sometimes runs away instead of fighting.
    bool fight = true;
    // A roll of up to 80 out of 100 means fighting, so about one time in five the creature flees;
    // in other moods it always fights.
    if (creature.getMoodLevel() == CreatureMoodLevel::Angry || creature.getMoodLevel() == CreatureMoodLevel::Furious)
        fight = Random::uniformInt(0, 100) <= 80;

    if (fight)
        creature.fight();
    else
        creature.flee();
    return false;
}

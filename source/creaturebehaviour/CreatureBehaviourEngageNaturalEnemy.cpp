/*
 * Now and then makes a creature in a bad mood start a fight with a reachable ally of a class it
 * dislikes. The disliked class names come from the behaviour's line in the class file, as a count
 * followed by the names, and are written back in the same form. One matching ally is drawn at
 * random and both creatures are set against each other, which ends the behaviours for that turn.
 * In every other case the later behaviours still run.
 */
#include "creaturebehaviour/CreatureBehaviourEngageNaturalEnemy.h"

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
const std::string BEHAVIOUR_NAME = "EngageNaturalEnemy";

class CreatureBehaviourFactoryEngageNaturalEnemy : public CreatureBehaviourFactory
{
    CreatureBehaviour* createNewCreatureBehaviour() const override { return new CreatureBehaviourEngageNaturalEnemy; }
    const std::string& getCreatureBehaviourName() const override { return BEHAVIOUR_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureBehaviourEngageNaturalEnemyRegistration
{
    CreatureBehaviourFactoryEngageNaturalEnemy mFactory;
    CreatureBehaviourEngageNaturalEnemyRegistration() { CreatureBehaviourManager::registerFactory(&mFactory); }
    ~CreatureBehaviourEngageNaturalEnemyRegistration() { CreatureBehaviourManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureBehaviourEngageNaturalEnemy::getName() const
{
    return BEHAVIOUR_NAME;
}

bool CreatureBehaviourEngageNaturalEnemy::processBehaviour(Creature& creature) const
{
    // The test relies on the mood levels being ordered from better to worse: Upset and whatever
    // comes after it pass.
    if (creature.getMoodLevel() < CreatureMoodLevel::Upset)
        return true;

    // The rule goes on about one turn in five.
    if (Random::uniformInt(0, 100) < 80)
        return true;

    if (creature.isActionInList(CreatureActionType::fight))
        return true;

    std::vector<Creature*> enemies;
    for (GameEntity* entity : creature.getReachableAllies())
    {
        // The list can hold other kinds of entity, so the type is checked before the cast below.
        if (entity->getObjectType() != GameEntityType::creature)
            continue;
        Creature* ally = static_cast<Creature*>(entity);
        if (ally->getDefinition() == nullptr)
            continue;
        // The loop does not stop at a match: a class name listed twice adds the ally twice and
        // doubles its weight in the draw.
        for (const std::string& className : mEnemyClassNames)
        {
            if (ally->getDefinition()->getClassName() == className)
                enemies.push_back(ally);
        }
    }

    // Needed before the draw: with an empty list, size() - 1 would wrap round to a huge index.
    if (enemies.empty())
        return true;

    // Three candidates give an index from 0 to 2.
    uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(enemies.size() - 1));
    Creature* enemy = enemies[index];
    creature.fightNaturalEnemy(enemy);
    // The opponent is set on the creature as well, so the fight does not depend on the opponent's
    // own mood or behaviours.
    enemy->fightNaturalEnemy(&creature);
    return false;
}

bool CreatureBehaviourEngageNaturalEnemy::isEqual(const CreatureBehaviour& other) const
{
    // The base check must come first, since the cast below is valid only for an object of the same
    // kind.
    if (!CreatureBehaviour::isEqual(other))
        return false;
    // The order of the names counts: the same names listed in another order are not equal.
    return mEnemyClassNames == static_cast<const CreatureBehaviourEngageNaturalEnemy&>(other).mEnemyClassNames;
}

void CreatureBehaviourEngageNaturalEnemy::getFormatString(std::string& format) const
{
    if (!format.empty())
        format += "\t";
    format += "nbEnemy\tN*EnemyClassName";
}

// Two names A and B are written as tab, 2, tab, A, tab, B. The names are read back word by word,
// so a name must not contain white space.
void CreatureBehaviourEngageNaturalEnemy::exportToStream(std::ostream& os) const
{
    os << "\t" << mEnemyClassNames.size();
    for (const std::string& className : mEnemyClassNames)
        os << "\t" << className;
}

// Names are appended to those already held, so this is meant for a new behaviour. A failed read
// can leave part of the list filled; the manager's load then deletes the object. A count of 0 is
// accepted and gives a rule that never finds an opponent.
bool CreatureBehaviourEngageNaturalEnemy::importFromStream(std::istream& is)
{
    int32_t nbEnemies = 0;
    if (!(is >> nbEnemies))
        return false;
    // A negative count reads on until the stream ends, so the line is refused; a count is
    // otherwise bounded by the words the line really holds.
    for (int32_t i = 0; nbEnemies < 0 || i < nbEnemies; ++i)
    {
        std::string className;
        if (!(is >> className))
            return false;
        mEnemyClassNames.push_back(className);
    }
    return true;
}

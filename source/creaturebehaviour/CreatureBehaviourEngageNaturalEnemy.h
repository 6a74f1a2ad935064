/*
 * Declares the rule for quarrels between allies, whose list of class names takes part in
 * comparing, copying, reading and writing.
 */
#ifndef BD_CREATUREBEHAVIOURENGAGENATURALENEMY_H
#define BD_CREATUREBEHAVIOURENGAGENATURALENEMY_H

#include "creaturebehaviour/CreatureBehaviour.h"

#include <string>
#include <vector>

class CreatureBehaviourEngageNaturalEnemy : public CreatureBehaviour
{
public:
    const std::string& getName() const override;
    bool processBehaviour(Creature& creature) const override;
    CreatureBehaviour* clone() const override { return new CreatureBehaviourEngageNaturalEnemy(*this); }
    bool isEqual(const CreatureBehaviour& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // Compared exactly with the class names of allies. Empty until importFromStream fills it, and
    // an empty list means no fight is started.
    std::vector<std::string> mEnemyClassNames;
};

#endif // BD_CREATUREBEHAVIOURENGAGENATURALENEMY_H

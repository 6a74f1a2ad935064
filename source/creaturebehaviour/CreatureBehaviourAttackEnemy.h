/*
 * Declares the rule for meeting enemies; it has no values of its own, so the inherited comparison
 * and stream methods are enough.
 */
#ifndef BD_CREATUREBEHAVIOURATTACKENEMY_H
#define BD_CREATUREBEHAVIOURATTACKENEMY_H

#include "creaturebehaviour/CreatureBehaviour.h"


class CreatureBehaviourAttackEnemy : public CreatureBehaviour
{
public:
    const std::string& getName() const override;
    bool processBehaviour(Creature& creature) const override;
    CreatureBehaviour* clone() const override { return new CreatureBehaviourAttackEnemy(*this); }
};

#endif // BD_CREATUREBEHAVIOURATTACKENEMY_H

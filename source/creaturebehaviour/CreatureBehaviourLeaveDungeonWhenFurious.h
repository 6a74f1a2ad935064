/*
 * Declares the rule for furious creatures; having no values, it keeps the inherited comparison and
 * reads nothing beyond its name.
 */
#ifndef BD_CREATUREBEHAVIOURLEAVEDUNGEONWHENFURIOUS_H
#define BD_CREATUREBEHAVIOURLEAVEDUNGEONWHENFURIOUS_H

#include "creaturebehaviour/CreatureBehaviour.h"


class CreatureBehaviourLeaveDungeonWhenFurious : public CreatureBehaviour
{
public:
    const std::string& getName() const override;
    bool processBehaviour(Creature& creature) const override;
    CreatureBehaviour* clone() const override { return new CreatureBehaviourLeaveDungeonWhenFurious(*this); }
};

#endif // BD_CREATUREBEHAVIOURLEAVEDUNGEONWHENFURIOUS_H

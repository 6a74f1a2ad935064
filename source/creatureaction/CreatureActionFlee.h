#ifndef BD_CREATUREACTIONFLEE_H
#define BD_CREATUREACTIONFLEE_H

#include "creatureaction/CreatureAction.h"

//! Runs toward a reachable dungeon temple of the creature's seat, or anywhere in sight,
//! while enemies are visible; gives up after 6 turns on the stack.
class CreatureActionFlee : public CreatureAction
{
public:
    explicit CreatureActionFlee(Creature& creature);

    CreatureActionType getType() const override { return CreatureActionType::flee; }
    std::function<bool()> action() override;

    static bool handleFlee(Creature& creature, int32_t nbTurns);
};

#endif // BD_CREATUREACTIONFLEE_H

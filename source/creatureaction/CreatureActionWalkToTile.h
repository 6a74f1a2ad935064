#ifndef BD_CREATUREACTIONWALKTOTILE_H
#define BD_CREATUREACTIONWALKTOTILE_H

#include "creatureaction/CreatureAction.h"

//! Pushed after a walk was started: waits while the creature moves, then pops so that the action below goes on in the same turn.
class CreatureActionWalkToTile : public CreatureAction
{
public:
    explicit CreatureActionWalkToTile(Creature& creature);

    CreatureActionType getType() const override { return CreatureActionType::walkToTile; }
    std::function<bool()> action() override;

    static bool handleWalkToTile(Creature& creature);
};

#endif // BD_CREATUREACTIONWALKTOTILE_H

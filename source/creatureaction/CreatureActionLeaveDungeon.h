#ifndef BD_CREATUREACTIONLEAVEDUNGEON_H
#define BD_CREATUREACTIONLEAVEDUNGEON_H

#include "creatureaction/CreatureAction.h"

//! Walks the creature to the central tile of a reachable portal of its own seat and takes it out of the game there.
class CreatureActionLeaveDungeon : public CreatureAction
{
public:
    explicit CreatureActionLeaveDungeon(Creature& creature);

    CreatureActionType getType() const override { return CreatureActionType::leaveDungeon; }
    std::function<bool()> action() override;
    uint32_t getCreatureStatusFlags() const override { return 8; }
    static bool handleLeaveDungeon(Creature& creature);
};

#endif // BD_CREATUREACTIONLEAVEDUNGEON_H

#ifndef BD_CREATUREACTIONGOCALLTOWAR_H
#define BD_CREATUREACTIONGOCALLTOWAR_H

#include "creatureaction/CreatureAction.h"

//! A fighter's walk toward its seat's call to war; the same step as the plain walk, with the overlay bit 0x200 while on the stack.
class CreatureActionGoCallToWar : public CreatureAction
{
public:
    explicit CreatureActionGoCallToWar(Creature& creature);

    CreatureActionType getType() const override { return CreatureActionType::goCallToWar; }
    std::function<bool()> action() override;
    uint32_t getCreatureStatusFlags() const override { return 0x200; }
    static bool handleGoCallToWar(Creature& creature);
};

#endif // BD_CREATUREACTIONGOCALLTOWAR_H

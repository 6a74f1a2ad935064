#ifndef BD_CREATUREACTIONSLEEP_H
#define BD_CREATUREACTIONSLEEP_H

#include "creatureaction/CreatureAction.h"

class Creature;

//! The creature walks to its bed and sleeps there until it is rested and healed; without a
//! bed it looks for one first.
class CreatureActionSleep : public CreatureAction
{
public:
    //! Wakefulness a sleeping creature regains per turn.
    static constexpr double WAKEFULNESS_PER_TURN = 1.5;

    explicit CreatureActionSleep(Creature& creature);

    CreatureActionType getType() const override { return CreatureActionType::sleep; }
    std::function<bool()> action() override;

    static bool handleSleep(Creature& creature, int32_t nbTurnsActive);
};

#endif // BD_CREATUREACTIONSLEEP_H

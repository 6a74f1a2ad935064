#ifndef BD_CREATUREACTIONSEARCHENTITYTOCARRY_H
#define BD_CREATUREACTIONSEARCHENTITYTOCARRY_H

#include "creatureaction/CreatureAction.h"

#include <cstdint>

class Creature;

//! The worker picks, among the entities in sight that a building of its seat can take, one of the highest carry value and goes to grab it. Forced
//! The worker counts with its player for as long as the search lives.
class CreatureActionSearchEntityToCarry : public CreatureAction
{
public:
    CreatureActionSearchEntityToCarry(Creature& creature, bool forced);
    ~CreatureActionSearchEntityToCarry() override;

    CreatureActionType getType() const override { return CreatureActionType::searchEntityToCarry; }
    std::function<bool()> action() override;

    bool getForced() const { return mForced; }

    static bool handleSearchEntityToCarry(Creature& creature, bool forced);

private:
    bool mForced;
};

#endif // BD_CREATUREACTIONSEARCHENTITYTOCARRY_H

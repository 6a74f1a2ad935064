#ifndef BD_CREATUREACTIONSEARCHFOOD_H
#define BD_CREATUREACTIONSEARCHFOOD_H

#include "creatureaction/CreatureAction.h"

class Creature;

//! A hungry creature goes for a free chicken in sight, else for the nearest reachable
//! hatchery of its seat that accepts it. Forced (dropped on a hatchery): it eats even when
//! it is not hungry.
class CreatureActionSearchFood : public CreatureAction
{
public:
    CreatureActionSearchFood(Creature& creature, bool forced);

    CreatureActionType getType() const override { return CreatureActionType::searchFood; }
    std::function<bool()> action() override;

    bool getForced() const { return mForced; }

    static bool handleSearchFood(Creature& creature, bool forced);

private:
    bool mForced;
};

#endif // BD_CREATUREACTIONSEARCHFOOD_H

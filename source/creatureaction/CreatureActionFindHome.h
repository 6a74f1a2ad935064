#ifndef BD_CREATUREACTIONFINDHOME_H
#define BD_CREATUREACTIONFINDHOME_H

#include "creatureaction/CreatureAction.h"

class Creature;

//! Gives the creature a bed in a dormitory of its seat: where it stands, or in the nearest
//! reachable dormitory with room. Forced (dropped on a dormitory by its keeper): only in
//! the dormitory where it stands.
class CreatureActionFindHome : public CreatureAction
{
public:
    CreatureActionFindHome(Creature& creature, bool forced);

    CreatureActionType getType() const override { return CreatureActionType::findHome; }
    std::function<bool()> action() override;

    bool getForced() const { return mForced; }

    static bool handleFindHome(Creature& creature, bool forced);

private:
    bool mForced;
};

#endif // BD_CREATUREACTIONFINDHOME_H

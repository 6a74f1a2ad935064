#ifndef BD_CREATUREACTIONSEARCHJOB_H
#define BD_CREATUREACTIONSEARCHJOB_H

#include "creatureaction/CreatureAction.h"

class Creature;

//! A fighter looks for a room of its seat that its class likes, walks there and starts
//! using it. Forced: the creature was put into a room and may only use that room.
class CreatureActionSearchJob : public CreatureAction
{
public:
    CreatureActionSearchJob(Creature& creature, bool forced);

    CreatureActionType getType() const override { return CreatureActionType::searchJob; }
    std::function<bool()> action() override;

    bool getForced() const { return mForced; }

    static bool handleSearchJob(Creature& creature, bool forced);

    //! Shared with the room use: an Upset creature gives up in about one run in five, an
    //! Angry or Furious one always.
    static bool givesUpForBadMood(const Creature& creature);

    //! Shared with the room use: the fee (a getFee pushed on top), sleep, then food (the
    //! current action replaced). True when a need took over the creature.
    static bool handleNeeds(Creature& creature);

private:
    bool mForced;
};

#endif // BD_CREATUREACTIONSEARCHJOB_H

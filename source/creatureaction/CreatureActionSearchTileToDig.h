#ifndef BD_CREATUREACTIONSEARCHTILETODIG_H
#define BD_CREATUREACTIONSEARCHTILETODIG_H

#include "creatureaction/CreatureAction.h"

#include <cstdint>

class Creature;

//! The worker digs the marked tile next to it, or the nearest reachable one in sight; with nothing to dig it puts down the gold it carries for a treasury.
//! The worker counts with its player for as long as the search lives.
class CreatureActionSearchTileToDig : public CreatureAction
{
public:
    CreatureActionSearchTileToDig(Creature& creature, bool forced);
    ~CreatureActionSearchTileToDig() override;

    CreatureActionType getType() const override { return CreatureActionType::searchTileToDig; }
    std::function<bool()> action() override;

    bool getForced() const { return mForced; }

    static bool handleSearchTileToDig(Creature& creature, int32_t nbTurns, bool forced);

    //! Turns on the stack after which an unforced dig or claim search gives up.
    static constexpr int32_t NB_TURNS_MAX_SEARCH = 15;

    //! The opening shared by the dig and claim searches (the creature's rate for the job, its
    //! tile, the turn limit): true when it ended the step, with the step's result in result.
    static bool tileSearchOpening(Creature& creature, double rate, int32_t nbTurns, bool forced, bool& result);

private:
    bool mForced;
};

#endif // BD_CREATUREACTIONSEARCHTILETODIG_H

#ifndef BD_CREATUREACTIONSTEALFREEGOLD_H
#define BD_CREATUREACTIONSTEALFREEGOLD_H

#include "creatureaction/CreatureAction.h"

#include <cstdint>

class Creature;

//! The creature pockets gold lying free on the ground within its view.
class CreatureActionStealFreeGold : public CreatureAction
{
public:
    //! Most gold taken from one pile.
    static constexpr int32_t MAX_GOLD_PER_PILE = 500;

    explicit CreatureActionStealFreeGold(Creature& creature);

    CreatureActionType getType() const override { return CreatureActionType::stealFreeGold; }
    std::function<bool()> action() override;

    static bool handleStealFreeGold(Creature& creature);
};

#endif // BD_CREATUREACTIONSTEALFREEGOLD_H

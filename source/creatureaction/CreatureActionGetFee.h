#ifndef BD_CREATUREACTIONGETFEE_H
#define BD_CREATUREACTIONGETFEE_H

#include "creatureaction/CreatureAction.h"

class Creature;

//! The creature collects the fee it is still owed from the rooms of its seat that hold
//! gold, walking from one to the next until it is paid in full or none is left.
class CreatureActionGetFee : public CreatureAction
{
public:
    explicit CreatureActionGetFee(Creature& creature);

    CreatureActionType getType() const override { return CreatureActionType::getFee; }
    std::function<bool()> action() override;
    //! The overlay shows that the creature is collecting its pay.
    uint32_t getCreatureStatusFlags() const override { return 0x4; }

    static bool handleGetFee(Creature& creature);
};

#endif // BD_CREATUREACTIONGETFEE_H

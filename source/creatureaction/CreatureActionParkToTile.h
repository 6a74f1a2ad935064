#ifndef BD_CREATUREACTIONPARKTOTILE_H
#define BD_CREATUREACTIONPARKTOTILE_H

#include "creatureaction/CreatureAction.h"

//! Waits until a walk that ends off a tile centre is over. Construction asks the creature to park (mParkRequested set, mParked cleared); destruction, whatever ended the action, clears the request and marks the creature parked.
class CreatureActionParkToTile : public CreatureAction
{
public:
    explicit CreatureActionParkToTile(Creature& creature);
    ~CreatureActionParkToTile() override;

    CreatureActionType getType() const override { return CreatureActionType::parkToTile; }
    std::function<bool()> action() override;

    static bool handleParkToTile(Creature& creature);
};

#endif // BD_CREATUREACTIONPARKTOTILE_H

#ifndef BD_CREATUREACTIONUSEROOM_H
#define BD_CREATUREACTIONUSEROOM_H

#include "creatureaction/CreatureAction.h"
#include "entities/GameEntity.h"

class Creature;
class Room;

//! The creature uses a room turn after turn through the room's own useRoom. It is one of
//! the room's users from its construction to its destruction or the room's death.
class CreatureActionUseRoom : public CreatureAction, public GameEntityListener
{
public:
    CreatureActionUseRoom(Creature& creature, Room& room, bool forced);
    ~CreatureActionUseRoom() override;

    CreatureActionType getType() const override { return CreatureActionType::useRoom; }
    std::function<bool()> action() override;

    std::string getListenerName() const override;
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    //! Null once the room died or left the map.
    Room* getRoom() const { return mRoom; }
    bool getForced() const { return mForced; }

    static bool handleUseRoom(Creature& creature, Room* room, bool forced);

private:
    Room* mRoom;
    bool mForced;

    bool forgetRoom(GameEntity* entity, const std::string& why);
};

#endif // BD_CREATUREACTIONUSEROOM_H

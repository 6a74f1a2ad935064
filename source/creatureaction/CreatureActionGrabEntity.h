#ifndef BD_CREATUREACTIONGRABENTITY_H
#define BD_CREATUREACTIONGRABENTITY_H

#include "creatureaction/CreatureAction.h"

//! A worker walks to a loose entity and, standing on its tile, replaces itself by a carry
//! toward the nearest reachable building of its seat that accepts the entity. While held,
//! the entity's carry lock is set, so that no other worker goes for it.
class CreatureActionGrabEntity : public CreatureAction, public GameEntityListener
{
public:
    CreatureActionGrabEntity(Creature& creature, GameEntity& entityToCarry);
    ~CreatureActionGrabEntity() override;

    CreatureActionType getType() const override { return CreatureActionType::grabEntity; }
    std::function<bool()> action() override;

    std::string getListenerName() const override;
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    //! Null once the entity was lost.
    GameEntity* getEntityToCarry() const { return mEntityToCarry; }

    //! entityToCarry refers to the action's own field (it may be nulled while held).
    static bool handleGrabEntity(Creature& creature, GameEntity*& entityToCarry);

private:
    bool forgetEntity(GameEntity* entity);

    GameEntity* mEntityToCarry;
};

#endif // BD_CREATUREACTIONGRABENTITY_H

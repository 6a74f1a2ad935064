#ifndef BD_CREATUREACTIONEATCHICKEN_H
#define BD_CREATUREACTIONEATCHICKEN_H

#include "creatureaction/CreatureAction.h"
#include "entities/GameEntity.h"

class ChickenEntity;
class Creature;

//! The creature walks to a chicken and eats it, then stays in the action while the
//! cool-down of the bite runs. It holds the chicken's eat lock while it holds the chicken.
class CreatureActionEatChicken : public CreatureAction, public GameEntityListener
{
public:
    CreatureActionEatChicken(Creature& creature, ChickenEntity& chicken);
    ~CreatureActionEatChicken() override;

    CreatureActionType getType() const override { return CreatureActionType::eatChicken; }
    std::function<bool()> action() override;

    std::string getListenerName() const override;
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    //! Null once the chicken was lost (eaten, removed or picked up).
    ChickenEntity* getChicken() const { return mChicken; }

    static bool handleEatChicken(Creature& creature, ChickenEntity* chicken);

private:
    ChickenEntity* mChicken;

    bool forgetChicken(GameEntity* entity);
};

#endif // BD_CREATUREACTIONEATCHICKEN_H

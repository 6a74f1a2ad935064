#ifndef BD_CREATUREACTIONFIGHT_H
#define BD_CREATUREACTIONFIGHT_H

#include "creatureaction/CreatureAction.h"

#include <vector>

class Tile;

//! Attacks one given entity or, without one (or once it is lost), the best target among
//! the enemies the creature sees; walks at most two tiles between two choices of target
//! and attacks at most once per turn.
class CreatureActionFight : public CreatureAction, public GameEntityListener
{
public:
    //! attackedEntity may be null. koEnemy: attacks knock creatures out instead of killing;
    //! notifyFight: each hit tells the victim's allied players about the fight.
    CreatureActionFight(Creature& creature, GameEntity* attackedEntity, bool koEnemy, bool notifyFight);
    ~CreatureActionFight() override;

    CreatureActionType getType() const override { return CreatureActionType::fight; }
    std::function<bool()> action() override;

    std::string getListenerName() const override;
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    GameEntity* getAttackedEntity() const { return mAttackedEntity; }
    bool getKoEnemy() const { return mKoEnemy; }
    bool getNotifyFight() const { return mNotifyFight; }

    static bool handleFight(Creature& creature, GameEntity* attackedEntity, bool koEnemy, bool notifyFight);

    //! The fight step shared with CreatureActionFightFriendly: allowedTiles restricts the
    //! tiles to attack from (empty: none); log lines are written as from logSourcePath.
    static bool fightStep(Creature& creature, GameEntity* attackedEntity, bool koEnemy,
                          const std::vector<Tile*>& allowedTiles, bool notifyFight, const char* logSourcePath);

private:
    bool forgetEntity(GameEntity* entity);

    GameEntity* mAttackedEntity;
    bool mKoEnemy;
    bool mNotifyFight;
};

#endif // BD_CREATUREACTIONFIGHT_H

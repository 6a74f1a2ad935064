#ifndef BD_CREATUREACTIONFIGHTFRIENDLY_H
#define BD_CREATUREACTIONFIGHTFRIENDLY_H

#include "creatureaction/CreatureAction.h"

#include <vector>

class Tile;

//! The fight of CreatureActionFight confined to a set of tiles (duels in an arena or a
//! casino): when the target is out of range the creature attacks only from those tiles
//! (an empty list allows any tile within range).
class CreatureActionFightFriendly : public CreatureAction, public GameEntityListener
{
public:
    CreatureActionFightFriendly(Creature& creature, GameEntity* attackedEntity, bool koEnemy,
                                const std::vector<Tile*>& tiles, bool notifyFight);
    ~CreatureActionFightFriendly() override;

    CreatureActionType getType() const override { return CreatureActionType::fightFriendly; }
    std::function<bool()> action() override;

    std::string getListenerName() const override;
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    GameEntity* getAttackedEntity() const { return mAttackedEntity; }
    bool getKoEnemy() const { return mKoEnemy; }
    bool getNotifyFight() const { return mNotifyFight; }
    const std::vector<Tile*>& getTiles() const { return mTiles; }

    static bool handleFightFriendly(Creature& creature, GameEntity* attackedEntity, bool koEnemy,
                                    const std::vector<Tile*>& tiles, bool notifyFight);

private:
    bool forgetEntity(GameEntity* entity);

    GameEntity* mAttackedEntity;
    bool mKoEnemy;
    bool mNotifyFight;
    std::vector<Tile*> mTiles;
};

#endif // BD_CREATUREACTIONFIGHTFRIENDLY_H

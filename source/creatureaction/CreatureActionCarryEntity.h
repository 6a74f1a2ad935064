#ifndef BD_CREATUREACTIONCARRYENTITY_H
#define BD_CREATUREACTIONCARRYENTITY_H

#include "creatureaction/CreatureAction.h"

class Building;
class Tile;

//! A worker carries an entity to the tile its destination building names and puts it down
//! there. Construction lifts the entity; destruction (whatever ends the action) puts it
//! down where the worker stands and tells the building.
class CreatureActionCarryEntity : public CreatureAction, public GameEntityListener
{
public:
    CreatureActionCarryEntity(Creature& creature, GameEntity& carriedEntity, Building& building);
    ~CreatureActionCarryEntity() override;

    CreatureActionType getType() const override { return CreatureActionType::carryEntity; }
    std::function<bool()> action() override;

    std::string getListenerName() const override;
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    GameEntity* getCarriedEntity() const { return mCarriedEntity; }
    Tile* getTileDest() const { return mTileDest; }
    Building* getBuilding() const { return mBuilding; }

    static bool handleCarryEntity(Creature& creature, GameEntity* carriedEntity, Tile* tileDest);

private:
    //! The carried entity is let go where the creature stands (text tells why in the log).
    void releaseEntity(const std::string& reasonText);

    GameEntity* mCarriedEntity;
    Tile* mTileDest;
    Building* mBuilding;
};

#endif // BD_CREATUREACTIONCARRYENTITY_H

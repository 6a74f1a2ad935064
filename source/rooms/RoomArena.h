#ifndef BD_ROOMARENA_H
#define BD_ROOMARENA_H

#include "entities/GameEntity.h"
#include "rooms/FencedRoom.h"

#include <vector>

class BuildingObject;
class Creature;
class GameMap;
class Tile;

//! A fenced ring where creatures below a configured level fight each other friendly, each
//! against the nearest other fighter, knock-out only. The arena follows each fighter so
//! that one that dies, leaves the map or is picked up drops out of the ring at once.
class RoomArena : public FencedRoom, public GameEntityListener
{
public:
    explicit RoomArena(GameMap* gameMap);
    ~RoomArena() override;

    void doUpkeep() override;
    void updateLayout(GameMap* gameMap = nullptr) override;
    void absorbRoom(Room* r) override;
    RoomType getType() const override { return RoomType::arena; }
    bool addCreatureUsingRoom(Creature* creature) override;
    void removeCreatureUsingRoom(Creature* creature) override;
    bool canAcceptCreature(Creature* creature) override;
    bool useRoom(Creature* creature, bool forced) override;
    bool yieldsToNeeds(Creature* creature, bool forced) override { (void)creature; (void)forced; return false; }
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;

    std::string getListenerName() const override { return getName(); }
    bool notifyDead(GameEntity* entity) override;
    bool notifyRemovedFromGameMap(GameEntity* entity) override;
    bool notifyPickedUp(GameEntity* entity) override;
    bool notifyDropped(GameEntity* entity) override;

    //! The creatures in the ring, in the order they were admitted.
    const std::vector<Creature*>& getFighters() const { return mFighters; }

private:
    std::vector<Creature*> mFighters;

    //! Drops the entity from the ring: false when it was there (the entity forgets us).
    bool dropFighter(GameEntity* entity);
};

#endif // BD_ROOMARENA_H

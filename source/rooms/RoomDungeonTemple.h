#ifndef BD_ROOMDUNGEONTEMPLE_H
#define BD_ROOMDUNGEONTEMPLE_H

#include "rooms/Room.h"

class PersistentObject;

//! The heart of a keeper's dungeon. Only the editor and level files make one. Workers bring
//! it books (research points for its seat) and gift boxes (their effect for its seat); one
//! temple object stands on its central tile.
class RoomDungeonTemple : public Room
{
public:
    explicit RoomDungeonTemple(GameMap* gameMap);

    RoomType getType() const override { return RoomType::dungeonTemple; }

    //! After a level load: the temple object learns which seats see it, then the room's own step.
    void restoreSeatsVision() override;
    //! Creates or relinks the temple object (moved to the central tile in the editor); no spots.
    void updateLayout(GameMap* gameMap = nullptr) override;
    bool hasCarryEntitySpot(GameEntity* carried) override;
    Tile* askSpotForCarriedEntity(GameEntity* carried) override;
    //! Consumes a book or gift box let go on the central tile.
    void notifyCarryingStateChanged(Creature* carrier, GameEntity* carried) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;
    //! Client: the base step; the next layout step takes the object up again.
    void destroyMeshLocal(EntityNotificationReason reason) override;

    PersistentObject* getTempleObject() const { return mTempleObject; }

private:
    //! Server only: replaces every building object by one temple object on the central tile.
    void createTempleObject();

    PersistentObject* mTempleObject;
};

#endif // BD_ROOMDUNGEONTEMPLE_H

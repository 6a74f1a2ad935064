#ifndef BD_ROOMHATCHERY_H
#define BD_ROOMHATCHERY_H

#include "rooms/Room.h"

//! Feeds creatures: a coop on each central spot, new chickens every few turns up to one per
//! active spot; hungry creatures eat the chickens they see on its tiles.
class RoomHatchery : public Room
{
public:
    explicit RoomHatchery(GameMap* gameMap);

    RoomType getType() const override { return RoomType::hatchery; }

    //! Base upkeep, then chicken spawning.
    void doUpkeep() override;
    //! The creature looks for food here.
    void creatureDropped(Creature* creature) override;
    void releaseCreature(Creature* creature) override;
    bool canAcceptCreature(Creature* creature) override;
    //! Pushes the eat-chicken action for a chicken in sight; false when there is none.
    bool useRoom(Creature* creature, bool forced) override;
    bool yieldsToNeeds(Creature* creature, bool forced) override { (void)creature; (void)forced; return false; }
    bool yieldsToBadMood(Creature* creature, bool forced) override { (void)creature; (void)forced; return false; }
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    uint32_t getChickenSpawnCounter() const { return mChickenSpawnCounter; }
    //! The chickens standing on the covered tiles, each once.
    uint32_t countChickens() const;

private:
    uint32_t mChickenSpawnCounter;
};

#endif // BD_ROOMHATCHERY_H

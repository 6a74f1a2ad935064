#ifndef BD_ROOMTRAININGHALL_H
#define BD_ROOMTRAININGHALL_H

#include "rooms/Room.h"

#include <map>
#include <vector>

//! Creatures below the maximum training level hit a dummy of their own for experience;
//! each wall spot makes every hit worth more.
class RoomTrainingHall : public Room
{
public:
    explicit RoomTrainingHall(GameMap* gameMap);
    ~RoomTrainingHall() override;

    RoomType getType() const override { return RoomType::trainingHall; }

    //! Base upkeep, then from time to time the dummies are dealt anew.
    void doUpkeep() override;
    void absorbRoom(Room* room) override;
    bool addCreatureUsingRoom(Creature* creature) override;
    void removeCreatureUsingRoom(Creature* creature) override;
    bool canAcceptCreature(Creature* creature) override;
    //! One hit; always false.
    bool useRoom(Creature* creature, bool forced) override;
    BuildingObject* createSpotObject(ActiveSpotPlace place, Tile* tile) override;
    void removeSpotObject(ActiveSpotPlace place, Tile* tile) override;

    //! Deals the dummies out anew among the creatures training here.
    void assignDummies();

    int32_t getNbTurnsSinceAssign() const { return mNbTurnsSinceAssign; }
    const std::vector<Tile*>& getUnusedDummies() const { return mUnusedDummies; }
    const std::map<Creature*, Tile*, EntityNameOrder>& getCreaturesDummies() const { return mCreaturesDummies; }

private:
    //! Takes a random free dummy for the creature and walks it there.
    void giveDummyTo(Creature* creature);

    int32_t mNbTurnsSinceAssign;
    std::vector<Tile*> mUnusedDummies;
    std::map<Creature*, Tile*, EntityNameOrder> mCreaturesDummies;
};

#endif // BD_ROOMTRAININGHALL_H

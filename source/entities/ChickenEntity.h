#ifndef BD_CHICKENENTITY_H
#define BD_CHICKENENTITY_H

#include "entities/RenderedMovableEntity.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class BDPacket;
class Creature;
class GameMap;
class Seat;
class Tile;

enum class ChickenState : uint32_t
{
    free = 0,
    eaten = 1,
    dying = 2
};

//! Food of the hatchery: wanders and pecks; dies when slapped or after too long away
//! from a hatchery.
class ChickenEntity : public RenderedMovableEntity
{
public:
    //! Consecutive upkeeps outside a hatchery after which a chicken starts dying.
    static constexpr int32_t MAX_TURNS_OUTSIDE_HATCHERY = 30;
    //! Upkeeps counted while dying before the chicken is removed.
    static constexpr int32_t NB_TURNS_DIE_BEFORE_REMOVE = 5;

    ChickenEntity(GameMap* gameMap, const std::string& baseName);
    //! For loading.
    explicit ChickenEntity(GameMap* gameMap);

    GameEntityType getObjectType() const override;

    bool canSlap(Seat* seat) override;
    void slap() override;
    bool tryPickup(Seat* seat) override;
    void pickup() override;
    bool tryDrop(Seat* seat, Tile* tile) override;
    void doUpkeep() override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;
    void correctDestination(Ogre::Vector2& destination) override;
    double getMoveSpeed() const override;

    //! A creature eats the chicken; false when it is not free.
    bool eatChicken(GameEntity* eater);

    ChickenState getChickenState() const { return mChickenState; }
    int32_t getNbTurnOutsideHatchery() const { return mNbTurnOutsideHatchery; }
    int32_t getNbTurnDie() const { return mNbTurnDie; }
    bool isSlapped() const { return mIsSlapped; }
    bool getLockEat() const { return mLockedEat; }
    void setLockEat(bool lock) { mLockedEat = lock; }

    //! The jitter shared by chickens, spiders and creatures.
    static void jitterDestination(Ogre::Vector2& destination);

    static ChickenEntity* getChickenEntityFromPacket(GameMap* gameMap, BDPacket& is);
    static ChickenEntity* getChickenEntityFromStream(GameMap* gameMap, std::istream& is);
    static std::string getChickenEntityStreamFormat();

private:
    ChickenState mChickenState;
    int32_t mNbTurnOutsideHatchery;
    int32_t mNbTurnDie;
    bool mIsSlapped;
    bool mLockedEat;

    //! Common preconditions of slap and pick-up; sets tile when they hold.
    bool canBeHandled(Seat* seat, Tile*& tile);
};

#endif // BD_CHICKENENTITY_H

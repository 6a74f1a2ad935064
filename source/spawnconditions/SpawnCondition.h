#ifndef BD_SPAWNCONDITION_H
#define BD_SPAWNCONDITION_H

#include "rooms/RoomType.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class CreatureDefinition;

//! What a spawn condition looks at in one seat's dungeon. The seat side provides it over its
//! game map (rooms of the seat that still cover a tile, its living creatures, its gold).
class SpawnSeatView
{
public:
    virtual ~SpawnSeatView() = default;
    //! Active spots of all the seat's rooms of that kind, added up.
    virtual int32_t countActiveSpots(RoomType roomType) const = 0;
    //! The seat's living creatures of that class (by class name, so that a level's own version
    //! of a class counts as the class).
    virtual int32_t countCreaturesOfClass(const std::string& className) const = 0;
    //! The seat's gold.
    virtual int32_t getGold() const = 0;
};

//! Finds a known creature class by name; null when none.
using SpawnClassLookup = std::function<const CreatureDefinition*(const std::string&)>;

//! One condition under which a portal may bring a creature class, and the points a seat
//! earns toward that class beyond the condition's minimum.
class SpawnCondition
{
public:
    virtual ~SpawnCondition() = default;

    //! True when the seat meets the condition; only then are the points written.
    virtual bool computePointsForSeat(const SpawnSeatView& seat, int32_t& points) const = 0;

    //! Writes the condition as the file holds it, between "[Condition]" and "[/Condition]"
    //! (keyword and values, tab separated, no line end).
    virtual void exportToStream(std::ostream& os) const = 0;

    //! Reads one condition from just after its "[Condition]" tag up to and including its
    //! closing tag; null after a CRITICAL line. Classes are looked up in ConfigManager, or
    //! with the given look-up.
    static SpawnCondition* load(std::istream& is);
    static SpawnCondition* load(std::istream& is, const SpawnClassLookup& findClass);
};

class SpawnConditionRoom : public SpawnCondition
{
public:
    SpawnConditionRoom(RoomType roomType, int32_t nbActiveSpotsMin, int32_t pointsPerAdditionalActiveSpot) :
        mRoomType(roomType), mNbActiveSpotsMin(nbActiveSpotsMin),
        mPointsPerAdditionalActiveSpot(pointsPerAdditionalActiveSpot)
    {
    }

    bool computePointsForSeat(const SpawnSeatView& seat, int32_t& points) const override;
    void exportToStream(std::ostream& os) const override;

    RoomType getRoomType() const { return mRoomType; }
    int32_t getNbActiveSpotsMin() const { return mNbActiveSpotsMin; }
    int32_t getPointsPerAdditionalActiveSpot() const { return mPointsPerAdditionalActiveSpot; }

private:
    RoomType mRoomType;
    int32_t mNbActiveSpotsMin;
    int32_t mPointsPerAdditionalActiveSpot;
};

class SpawnConditionCreature : public SpawnCondition
{
public:
    SpawnConditionCreature(const CreatureDefinition* creatureDefinition, int32_t nbCreatureMin,
        int32_t pointsPerAdditionalCreature) :
        mCreatureDefinition(creatureDefinition), mNbCreatureMin(nbCreatureMin),
        mPointsPerAdditionalCreature(pointsPerAdditionalCreature)
    {
    }

    bool computePointsForSeat(const SpawnSeatView& seat, int32_t& points) const override;
    void exportToStream(std::ostream& os) const override;

    const CreatureDefinition* getCreatureDefinition() const { return mCreatureDefinition; }
    int32_t getNbCreatureMin() const { return mNbCreatureMin; }
    int32_t getPointsPerAdditionalCreature() const { return mPointsPerAdditionalCreature; }

private:
    const CreatureDefinition* mCreatureDefinition;
    int32_t mNbCreatureMin;
    int32_t mPointsPerAdditionalCreature;
};

class SpawnConditionGold : public SpawnCondition
{
public:
    SpawnConditionGold(int32_t goldMin, int32_t pointsPerAdditional100Gold) :
        mGoldMin(goldMin), mPointsPerAdditional100Gold(pointsPerAdditional100Gold)
    {
    }

    bool computePointsForSeat(const SpawnSeatView& seat, int32_t& points) const override;
    void exportToStream(std::ostream& os) const override;

    int32_t getGoldMin() const { return mGoldMin; }
    int32_t getPointsPerAdditional100Gold() const { return mPointsPerAdditional100Gold; }

private:
    int32_t mGoldMin;
    int32_t mPointsPerAdditional100Gold;
};

//! The choice of the class a seat's portal brings next.
namespace SpawnChoice
{
//! One entry of a seat's spawn pool: the class and whether it has come once already.
using SpawnPool = std::vector<std::pair<const CreatureDefinition*, bool>>;
//! The spawn conditions stored for a class (an empty list when it has none).
using ConditionsLookup = std::function<const std::vector<const SpawnCondition*>&(const CreatureDefinition&)>;
//! Uniform integer in [a, b], both ends included.
using DrawInt = std::function<int32_t(int32_t, int32_t)>;

struct Result
{
    //! The class to bring, or null when none qualifies.
    const CreatureDefinition* mDefinition = nullptr;
    //! True when the class comes for the first time because all its conditions are met: the
    //! caller plays the new-creature announcement to the seat.
    bool mAnnounce = false;
};

//! Walks the pool in order: workers and empty entries are skipped; a class qualifies when
//! all its conditions hold and their points add up to 0 or more. A qualifying class with
//! conditions that never came is taken at once (marked in the pool, announced). Otherwise
//! the qualifying classes are drawn by weight (points + base spawn point); a class whose
//! weight is 0 or less is never drawn, and no draw is made when no weight is above 0.
Result chooseNextFighterClass(SpawnPool& pool, const SpawnSeatView& seat, const ConditionsLookup& conditions,
    uint32_t baseSpawnPoint, int32_t seatId, const DrawInt& drawInt);
//! The same with ConfigManager's conditions and base spawn point and the game's generator.
Result chooseNextFighterClass(SpawnPool& pool, const SpawnSeatView& seat, int32_t seatId);
}

#endif // BD_SPAWNCONDITION_H

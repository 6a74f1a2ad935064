/*
 * Trains creatures on dummies, one creature to a dummy, and pays experience for each hit. A
 * central spot's tile moves between two containers: mUnusedDummies while free, mCreaturesDummies
 * while a creature has it. createSpotObject adds the tile as free, addCreatureUsingRoom assigns
 * it, useRoom works on it and removeCreatureUsingRoom gives it back. From time to time doUpkeep
 * has assignDummies deal all the dummies out afresh. Steps such as walking, animations and costs
 * are left to the RoomWorkSpots helpers, which log through logCritical.
 */
#include "rooms/RoomTrainingHall.h"

#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomParams.h"
#include "rooms/RoomWorkSpots.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>

namespace
{
//! Where a creature stands to hit its dummy: just in front of it.
constexpr float WORK_OFFSET_X = 0.0f;
// The dummy is placed 0.3 above its tile's y, so the two stand 0.6 apart: on a tile with y 10 the
// dummy is at 10.3 and the creature at 9.7. Change one offset and the other has to follow.
constexpr float WORK_OFFSET_Y = -0.3f;

class RoomTrainingHallFactory : public ParamPricedRoomFactory<RoomTrainingHall>
{
public:
    RoomTrainingHallFactory() : ParamPricedRoomFactory(RoomType::trainingHall, TileVisual::trainingHallRoom,
        "TrainingHall", "Training hall room", "TrainHallCostPerTile")
    {
    }
};

// Nothing refers to this object by name; constructing it during static initialisation is its whole
// purpose.
RoomFactoryRegistration<RoomTrainingHallFactory> registration;

//! CRITICAL lines of the shared work-spot steps, under this kind\'s log module.
void logCritical(const std::string& text)
{
    BD_LOG_ERR(text);
}
}

RoomTrainingHall::RoomTrainingHall(GameMap* gameMap) :
    Room(gameMap),
    mNbTurnsSinceAssign(0)
{
    setMeshName("Dojo");
}

RoomTrainingHall::~RoomTrainingHall() = default;

BuildingObject* RoomTrainingHall::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    const float x = static_cast<float>(tile->getX());
    const float y = static_cast<float>(tile->getY());
    float posX = x;
    float posY = y;
    float rotation = 0.0f;
    std::string meshName;
    switch (place)
    {
        case ActiveSpotPlace::central:
            // Listing the tile as free makes the new dummy available to the next creature
            // admitted.
            mUnusedDummies.push_back(tile);
            // The drawn number only picks the look: a 3 gives the mesh TrainingDummy3.
            meshName = "TrainingDummy" + Helper::toString(Random::uniformInt(1, 4));
            posY = y + 0.3f;
            break;
        case ActiveSpotPlace::wallPlusY:
            meshName = "WeaponShield" + Helper::toString(Random::uniformInt(1, 2));
            posY = y + 0.3f;
            break;
        case ActiveSpotPlace::wallMinusY:
            meshName = "WeaponShield" + Helper::toString(Random::uniformInt(1, 2));
            posY = y - 0.3f;
            rotation = 180.0f;
            break;
        case ActiveSpotPlace::wallMinusX:
            meshName = "WeaponShield" + Helper::toString(Random::uniformInt(1, 2));
            posX = x - 0.3f;
            rotation = 90.0f;
            break;
        case ActiveSpotPlace::wallPlusX:
            meshName = "WeaponShield" + Helper::toString(Random::uniformInt(1, 2));
            posX = x + 0.3f;
            rotation = 270.0f;
            break;
        default:
            return nullptr;
    }
    return new BuildingObject(getGameMap(), *this, meshName, tile, posX, posY, 0.0f, rotation, false, 1.0f,
        std::string(), true);
}

void RoomTrainingHall::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    Room::removeSpotObject(place, tile);

    // Runs for wall spots too, with the flag telling them from central ones. Both containers are
    // passed because the dummy may be free or in use when its spot goes.
    RoomWorkSpots::dropSpot(*this, tile, mCreaturesDummies, mUnusedDummies, place == ActiveSpotPlace::central,
        logCritical);
}

bool RoomTrainingHall::canAcceptCreature(Creature* creature)
{
    if (creature == nullptr || mUnusedDummies.empty())
        return false;
    // The limit itself is excluded: with a maximum of 10, a creature of level 9 may train and one
    // of level 10 may not.
    return creature->getLevel() < RoomParams::getUInt32("TrainHallMaxTrainingLevel");
}

// Relies on takeRandomSpot to take the chosen tile out of mUnusedDummies, so no second creature
// can get it. With no free dummy it does nothing and the creature stays without an entry.
void RoomTrainingHall::giveDummyTo(Creature* creature)
{
    Tile* dummy = RoomWorkSpots::takeRandomSpot(mUnusedDummies);
    if (dummy == nullptr)
        return;
    mCreaturesDummies[creature] = dummy;
    RoomWorkSpots::walkToWorkPosition(*creature, *dummy, WORK_OFFSET_X, WORK_OFFSET_Y, "unexpected empty pathToDummy",
        logCritical);
}

bool RoomTrainingHall::addCreatureUsingRoom(Creature* creature)
{
    if (!Room::addCreatureUsingRoom(creature))
        return false;
    if (mUnusedDummies.empty())
    {
        BD_LOG_ERR("creature=" + logText(creature->getName()) + ", room=" + logText(getName()));
        // Undoes the admission through the base class on purpose: this class's own removal looks
        // for a dummy entry, which has not been made yet, and would log an error.
        Room::removeCreatureUsingRoom(creature);
        return false;
    }
    giveDummyTo(creature);
    return true;
}

void RoomTrainingHall::removeCreatureUsingRoom(Creature* creature)
{
    Room::removeCreatureUsingRoom(creature);
    auto it = mCreaturesDummies.find(creature);
    if (it == mCreaturesDummies.end())
    {
        BD_LOG_ERR("creature=" + (creature != nullptr ? logText(creature->getName()) : std::string("nullptr"))
            + ", room="
            + logText(getName()));
        return;
    }
    if (it->second == nullptr)
    {
        BD_LOG_ERR("unexpected null tileDummy room=" + logText(getName()));
        return;
    }
    // The tile is put back before the entry is erased, since erasing invalidates the iterator it
    // is read from.
    mUnusedDummies.push_back(it->second);
    mCreaturesDummies.erase(it);
}

bool RoomTrainingHall::useRoom(Creature* creature, bool forced)
{
    (void)forced;
    auto it = mCreaturesDummies.find(creature);
    if (it == mCreaturesDummies.end() || it->second == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature->getName()) + ", room=" + logText(getName()));
        return false;
    }
    Tile* dummyTile = it->second;

    BuildingObject* dummy = nullptr;
    // Fills in dummy as well as checking the position, so the pointer may be used only once this
    // has returned true.
    if (!RoomWorkSpots::reachWorkTile(*this, *creature, *dummyTile, WORK_OFFSET_X, WORK_OFFSET_Y, dummy, logCritical))
        return false;

    const Ogre::Vector3& dummyPos = dummy->getPosition();
    const Ogre::Vector3& creaturePos = creature->getPosition();
    // Dummy minus creature gives the direction to face: 10.3 against 9.7 in y is 0.6, towards the
    // dummy.
    RoomWorkSpots::playWorkAnimations(*creature, *dummy, dummyPos.x - creaturePos.x, dummyPos.y - creaturePos.y);

    const double efficiency = RoomWorkSpots::workEfficiency(*this, *creature, logCritical);
    // Wall spots are whatever active spots are not central. Both counts become doubles before the
    // subtraction, so it cannot wrap round as unsigned values would.
    const double nbWallSpots = static_cast<double>(mNumActiveSpots) - static_cast<double>(mActiveSpotsCentral.size());
    const double wallBonus = RoomParams::getDouble("TrainHallBonusWallActiveSpot") * nbWallSpots + 1.0;
    // The wall bonus is a factor that starts at 1. With 12 active spots, 4 of them central, and
    // 0.05 per wall spot it is 8 * 0.05 + 1 = 1.4; 5 points per attack at efficiency 0.8 then give
    // 5.6.
    creature->receiveExp(RoomParams::getDouble("TrainHallXpPerAttack") * efficiency * wallBonus);
    RoomWorkSpots::applyWorkCosts(*creature, RoomParams::getDouble("TrainHallWakefulnessPerAttack"),
        RoomParams::getUInt32("TrainHallCooldownHitMin"), RoomParams::getUInt32("TrainHallCooldownHitMax"));
    return false;
}

void RoomTrainingHall::doUpkeep()
{
    Room::doUpkeep();
    if (numCoveredTiles() == 0 || mCreaturesDummies.empty())
        return;

    ++mNbTurnsSinceAssign;
    // The chance grows with the turns counted. The lowest draw is 50, so nothing happens before
    // the count reaches 51, and at 151 every draw is below it. Turns without an assigned dummy are
    // not counted.
    if (Random::uniformInt(50, 150) < mNbTurnsSinceAssign)
        assignDummies();
}

// Rebuilds both containers from mActiveSpotsCentral instead of swapping entries, so each central
// spot is free once before the dealing starts and earlier assignments are forgotten.
void RoomTrainingHall::assignDummies()
{
    mCreaturesDummies.clear();
    mUnusedDummies.clear();
    mNbTurnsSinceAssign = 0;
    mUnusedDummies = mActiveSpotsCentral;
    if (mUnusedDummies.empty() || mCreaturesUsingRoom.empty())
        return;

    if (mUnusedDummies.size() < mCreaturesUsingRoom.size())
    {
        BD_LOG_ERR("mUnusedDummies.size()=" + Helper::toString(mUnusedDummies.size()) + "mCreaturesUsingRoom.size()="
            + Helper::toString(mCreaturesUsingRoom.size()));
    }

    // Collected first and dealt with after the loop, because ending a creature's action can take
    // it out of mCreaturesUsingRoom, which must not change while it is being walked.
    std::vector<Creature*> leftOver;
    for (Creature* creature : mCreaturesUsingRoom)
    {
        if (mUnusedDummies.empty())
            leftOver.push_back(creature);
        else
            giveDummyTo(creature);
    }
    // Creatures that found no dummy stop training here (their use-room action ends).
    for (Creature* creature : leftOver)
        creature->clearActionQueue();
}

void RoomTrainingHall::absorbRoom(Room* room)
{
    // canAbsorb has to pass before the cast below, which is unchecked. The dummies follow once the
    // base class has merged the rooms.
    if (room == nullptr || !RoomWorkSpots::canAbsorb(*this, *room, logCritical))
        return;

    Room::absorbRoom(room);
    RoomTrainingHall* other = static_cast<RoomTrainingHall*>(room);
    RoomWorkSpots::takeOverSpots(*this, *other, mUnusedDummies, other->mUnusedDummies, other->mCreaturesDummies,
        logCritical);
}

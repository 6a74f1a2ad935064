/*
 * Keeps chickens on a room's tiles and feeds hungry creatures with them. Upkeep compares the
 * chickens standing on the covered tiles with the number of active spots and, after enough turns
 * below that number, spawns new ones on the central spots. A creature dropped or released here
 * gets a search-food action, while useRoom turns an unlocked chicken in sight into an eat action.
 * A static registration object makes the kind known to RoomManager.
 */
#include "rooms/RoomHatchery.h"

#include "creatureaction/CreatureActionEatChicken.h"
#include "creatureaction/CreatureActionSearchFood.h"
#include "entities/BuildingObject.h"
#include "entities/ChickenEntity.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomManager.h"
#include "rooms/RoomParams.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <memory>

namespace
{
class RoomHatcheryFactory : public ParamPricedRoomFactory<RoomHatchery>
{
public:
    RoomHatcheryFactory() : ParamPricedRoomFactory(RoomType::hatchery, TileVisual::hatcheryRoom,
        "Hatchery", "Hatchery room", "HatcheryCostPerTile")
    {
    }
};

RoomFactoryRegistration<RoomHatcheryFactory> registration;

void pushSearchFood(Creature& creature)
{
    creature.pushAction(std::make_unique<CreatureActionSearchFood>(creature, true));
}

void pushEatChicken(Creature& creature, ChickenEntity& chicken)
{
    creature.pushAction(std::make_unique<CreatureActionEatChicken>(creature, chicken));
}
}

RoomHatchery::RoomHatchery(GameMap* gameMap) :
    Room(gameMap),
    mChickenSpawnCounter(0)
{
    setMeshName("Farm");
}

uint32_t RoomHatchery::countChickens() const
{
    // An entity stands on one tile only, so counting per covered tile counts each once.
    uint32_t nbChickens = 0;
    for (Tile* tile : mCoveredTiles)
        nbChickens += tile->numEntitiesByType(GameEntityType::chickenEntity);
    return nbChickens;
}

void RoomHatchery::doUpkeep()
{
    Room::doUpkeep();
    if (numCoveredTiles() == 0)
        return;

    // A negative spot count becomes 0 before the cast, which would otherwise wrap it to a huge
    // cap.
    const uint32_t nbSpots = static_cast<uint32_t>(std::max(0, mNumActiveSpots));
    uint32_t nbChickens = countChickens();
    if (nbChickens >= nbSpots)
        return;

    // The counter moves only on turns that are short of chickens and keeps its value while the
    // room is full. With a rate of 10, nine short turns only count and the tenth spawns.
    ++mChickenSpawnCounter;
    if (mChickenSpawnCounter < RoomParams::getUInt32("HatcheryChickenSpawnRate"))
        return;

    // A batch adds at most one chicken per central spot, while the cap counts all active spots.
    // With 5 active spots, 4 of them central, and 2 chickens, three are added and the loop stops.
    for (Tile* spot : mActiveSpotsCentral)
    {
        if (nbChickens >= nbSpots)
            break;
        ChickenEntity* chicken = new ChickenEntity(getGameMap(), getName());
        chicken->addToGameMap();
        chicken->createMesh(EntityNotificationReason::gameMap);
        chicken->setPosition(Ogre::Vector3(static_cast<float>(spot->getX()), static_cast<float>(spot->getY()), 0.0f));
        ++nbChickens;
    }
    mChickenSpawnCounter = 0;
}

bool RoomHatchery::canAcceptCreature(Creature* creature)
{
    (void)creature;
    // Compared as signed values, so a negative spot count refuses everyone.
    return static_cast<int64_t>(mCreaturesUsingRoom.size()) < static_cast<int64_t>(mNumActiveSpots);
}

BuildingObject* RoomHatchery::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    if (place != ActiveSpotPlace::central)
        return nullptr;
    return new BuildingObject(getGameMap(), *this, "ChickenCoop", tile, 0.0f, false, 1.0f, std::string(), true);
}

void RoomHatchery::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    if (place != ActiveSpotPlace::central)
        return;
    removeBuildingObjectOnTile(tile);
}

bool RoomHatchery::useRoom(Creature* creature, bool forced)
{
    (void)forced;
    // At a hunger of 5.0 or less the current action ends before any chicken is looked for.
    if (creature->getHunger() <= 5.0)
    {
        creature->popAction();
        return true;
    }

    for (Tile* tile : creature->getTilesWithinSightRadius())
    {
        // Sight may reach past the room, so tiles it does not cover are skipped.
        if (tile == nullptr || tile->getCoveringRoom() != this)
            continue;
        for (GameEntity* entity : tile->getEntitiesInTile())
        {
            if (entity->getObjectType() != GameEntityType::chickenEntity)
                continue;
            ChickenEntity* chicken = static_cast<ChickenEntity*>(entity);
            if (chicken->getLockEat())
                continue;
            pushEatChicken(*creature, *chicken);
            return true;
        }
    }
    return false;
}

void RoomHatchery::creatureDropped(Creature* creature)
{
    pushSearchFood(*creature);
}

void RoomHatchery::releaseCreature(Creature* creature)
{
    // Clearing comes first: a search pushed earlier would be wiped with the rest of the queue.
    creature->clearDestinations(EntityAnimation::idleAnim, true, true);
    creature->clearActionQueue();
    pushSearchFood(*creature);
}

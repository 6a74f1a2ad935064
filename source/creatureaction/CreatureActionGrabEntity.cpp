/*
 * Brings a worker to a loose entity and then hands over to a carry action. Each call walks toward
 * the entity until both share a tile, then looks for a building that accepts it and replaces this
 * action by CreatureActionCarryEntity. The carry lock and the listener are held from construction
 * until the entity is lost or the action is destroyed, and mEntityToCarry is null once they no
 * longer apply.
 */
#include "creatureaction/CreatureActionGrabEntity.h"

#include "creatureaction/CreatureActionCarryEntity.h"
#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

CreatureActionGrabEntity::CreatureActionGrabEntity(Creature& creature, GameEntity& entityToCarry) :
    CreatureAction(creature), mEntityToCarry(&entityToCarry)
{
    mEntityToCarry->addGameEntityListener(this);
    mEntityToCarry->setCarryLock(true);
}

CreatureActionGrabEntity::~CreatureActionGrabEntity()
{
    // Null means forgetEntity has already cleared the lock, so there is nothing left to undo.
    if (mEntityToCarry == nullptr)
        return;
    mEntityToCarry->removeGameEntityListener(this);
    mEntityToCarry->setCarryLock(false);
}

std::function<bool()> CreatureActionGrabEntity::action()
{
    Creature& creature = mCreature;
    // Taken by reference, unlike the usual copies, so that an entity lost after action() returned
    // is seen as null. The closure must therefore not be called once this action is gone.
    GameEntity*& entity = mEntityToCarry;
    return [&creature, &entity]() { return handleGrabEntity(creature, entity); };
}

bool CreatureActionGrabEntity::handleGrabEntity(Creature& creature, GameEntity*& entityToCarry)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    if (entityToCarry == nullptr)
    {
        creature.popAction();
        return false;
    }

    // From here on the entity is used by value: popping the action ends its field.
    GameEntity* entity = entityToCarry;
    Tile* entityTile = entity->getPositionTile();
    if (entityTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", entityToCarry=" + logText(entity->getName())
                   + ", entityToCarry pos=" + Helper::toString(entity->getPosition()));
        creature.popAction();
        return false;
    }

    // The entity's tile is read anew on each call, so the worker follows an entity that has moved
    // meanwhile.
    if (entityTile != myTile)
    {
        creature.setDestination(entityTile);
        return false;
    }

    GameMap* gameMap = creature.getGameMap();
    std::vector<Tile*> candidates;
    for (Building* building : gameMap->getReachableBuildingsPerSeat(creature.getSeat(), myTile, &creature))
    {
        // Buildings without a spot for this entity are dropped before the path search, so the
        // nearest one that can take it wins, not the nearest of all.
        if (!building->hasCarryEntitySpot(entity))
            continue;
        Tile* tile = building->getCoveredTile(0);
        if (tile != nullptr)
            candidates.push_back(tile);
    }
    if (candidates.empty())
    {
        creature.popAction();
        return true;
    }

    Tile* chosen = nullptr;
    // The path itself is not used; the call serves to pick the closest candidate tile, from which
    // the building is found again below.
    gameMap->findBestPath(&creature, myTile, candidates, chosen);
    if (chosen == nullptr)
    {
        creature.popAction();
        return true;
    }

    Building* building = chosen->getCoveringBuilding();
    if (building == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", entityToCarry=" + logText(entity->getName())
                   + ", tileBuilding=" + Tile::displayAsString(chosen));
        creature.popAction();
        return false;
    }

    // The pop must come first: it ends this action, whose destructor clears the carry lock and the
    // listener, and it would otherwise hit the new carry on top of the stack. The entity and the
    // building are locals, so they outlast it.
    creature.popAction();
    creature.pushAction(std::make_unique<CreatureActionCarryEntity>(creature, *entity, *building));
    return true;
}

std::string CreatureActionGrabEntity::getListenerName() const
{
    return listenerNameFor(getType());
}

bool CreatureActionGrabEntity::forgetEntity(GameEntity* entity)
{
    if (entity != mEntityToCarry)
        return true;
    // The lock is cleared while the pointer is still at hand, because the destructor does nothing
    // once the field is null.
    mEntityToCarry->setCarryLock(false);
    mEntityToCarry = nullptr;
    return false;
}

bool CreatureActionGrabEntity::notifyDead(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionGrabEntity::notifyRemovedFromGameMap(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionGrabEntity::notifyPickedUp(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionGrabEntity::notifyDropped(GameEntity* entity)
{
    logUnexpectedDrop(__FILE__, ", entity=", entity);
    return true;
}

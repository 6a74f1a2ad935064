/*
 * Lifts an entity in the constructor, walks the creature to a tile fixed at that moment, and sets
 * the entity down in the destructor, so ending the action also ends the carry. action() hands the
 * current pointers to the static handleCarryEntity, which only starts walks or pops the action.
 * The notify methods clear a pointer when its entity goes away; the handler and the destructor
 * both read null as already lost.
 */
#include "creatureaction/CreatureActionCarryEntity.h"

#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

// The building is asked for its spot once, after the creature holds the entity. A null answer is
// kept: the first handleCarryEntity call then logs and pops, and the destructor undoes the lift.
CreatureActionCarryEntity::CreatureActionCarryEntity(Creature& creature, GameEntity& carriedEntity,
                                                     Building& building) :
    CreatureAction(creature), mCarriedEntity(&carriedEntity), mTileDest(nullptr), mBuilding(&building)
{
    mCarriedEntity->addGameEntityListener(this);
    mBuilding->addGameEntityListener(this);
    mCarriedEntity->setCarryLock(true);
    mCarriedEntity->notifyEntityCarryOn(&mCreature);
    mCreature.carryEntity(mCarriedEntity);
    mTileDest = mBuilding->askSpotForCarriedEntity(mCarriedEntity);
    BD_LOG_INF("creature=" + logText(mCreature.getName()) + " is carrying " + logText(mCarriedEntity->getName())
        + " to tile="
               + Tile::displayAsString(mTileDest));
}

CreatureActionCarryEntity::~CreatureActionCarryEntity()
{
    if (mCarriedEntity != nullptr)
    {
        // Listening ends before the unlock and the carry-off, so a notice raised by those steps
        // cannot come back into an object that is being destroyed.
        mCarriedEntity->removeGameEntityListener(this);
        mCarriedEntity->setCarryLock(false);
        BD_LOG_INF("creature=" + logText(mCreature.getName()) + " is releasing carried "
            + logText(mCarriedEntity->getName())
                   + ", pos=" + Helper::toString(mCreature.getPosition()));
        mCarriedEntity->notifyEntityCarryOff(mCreature.getPosition());
        mCreature.releaseCarriedEntity();
    }
    if (mBuilding != nullptr)
    {
        mBuilding->removeGameEntityListener(this);
        // The entity argument is null when releaseEntity let the load go earlier, so the building
        // must accept a delivery that failed.
        mBuilding->notifyCarryingStateChanged(&mCreature, mCarriedEntity);
    }
}

std::function<bool()> CreatureActionCarryEntity::action()
{
    Creature& creature = mCreature;
    GameEntity* entity = mCarriedEntity;
    Tile* tileDest = mTileDest;
    return [&creature, entity, tileDest]() { return handleCarryEntity(creature, entity, tileDest); };
}

bool CreatureActionCarryEntity::handleCarryEntity(Creature& creature, GameEntity* carriedEntity, Tile* tileDest)
{
    if (tileDest == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()));
        creature.popAction();
        return false;
    }

    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    // Null after releaseEntity has run: action() then passes the cleared pointer, and the creature
    // stops walking with nothing to deliver.
    if (carriedEntity == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()));
        creature.popAction();
        return false;
    }

    if (myTile != tileDest)
    {
        if (creature.setDestination(tileDest))
            return true;
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", myTile=" + Tile::displayAsString(myTile)
                   + ", tileDest=" + Tile::displayAsString(tileDest));
        creature.popAction();
        return true;
    }

    // Arrived: the destructor puts the entity down and hands it to the building.
    creature.popAction();
    return false;
}

std::string CreatureActionCarryEntity::getListenerName() const
{
    return listenerNameFor(getType());
}

// Needs a non-null mCarriedEntity; the callers match it against the notified entity first. The
// pointer is cleared last because the steps before use it, and once cleared it keeps the
// destructor from reporting the carry-off a second time.
void CreatureActionCarryEntity::releaseEntity(const std::string& reasonText)
{
    mCarriedEntity->setCarryLock(false);
    BD_LOG_INF("creature=" + logText(mCreature.getName()) + reasonText + logText(mCarriedEntity->getName()) + ", pos="
               + Helper::toString(mCreature.getPosition()));
    mCarriedEntity->notifyEntityCarryOff(mCreature.getPosition());
    mCreature.releaseCarriedEntity();
    mCarriedEntity = nullptr;
}

bool CreatureActionCarryEntity::notifyDead(GameEntity* entity)
{
    if (entity == mCarriedEntity)
    {
        releaseEntity(" is releasing dead carried ");
        return false;
    }
    if (entity == mBuilding)
    {
        // mTileDest stays set, so the creature still brings the entity to the chosen tile, but the
        // destructor no longer tells a building.
        mBuilding = nullptr;
        return false;
    }
    return true;
}

bool CreatureActionCarryEntity::notifyRemovedFromGameMap(GameEntity* entity)
{
    if (entity == mCarriedEntity)
    {
        releaseEntity(" is releasing removed carried ");
        return false;
    }
    if (entity == mBuilding)
    {
        mBuilding = nullptr;
        return false;
    }
    return true;
}

bool CreatureActionCarryEntity::notifyPickedUp(GameEntity* entity)
{
    if (entity == mCarriedEntity)
    {
        releaseEntity(" is releasing picked carried ");
        return false;
    }
    return true;
}

bool CreatureActionCarryEntity::notifyDropped(GameEntity* entity)
{
    logUnexpectedDrop(__FILE__, ", entity=", entity);
    return true;
}

/*
 * Runs a duel step by step through the same fight logic as CreatureActionFight, handing it a list
 * of tiles as well. action() packs the fields into a closure that ends in handleFightFriendly,
 * which forwards to the shared fightStep. Between steps the action listens to its target: the
 * constructor registers, the destructor unregisters, and a death, removal or pick-up clears the
 * pointer so that later closures carry a null target.
 */
#include "creatureaction/CreatureActionFightFriendly.h"

#include "creatureaction/CreatureActionFight.h"
#include "entities/Creature.h"

CreatureActionFightFriendly::CreatureActionFightFriendly(Creature& creature, GameEntity* attackedEntity,
                                                         bool koEnemy, const std::vector<Tile*>& tiles,
                                                         bool notifyFight) :
    CreatureAction(creature),
    mAttackedEntity(attackedEntity),
    mKoEnemy(koEnemy),
    mNotifyFight(notifyFight),
    mTiles(tiles)
{
    if (mAttackedEntity != nullptr)
        mAttackedEntity->addGameEntityListener(this);
}

CreatureActionFightFriendly::~CreatureActionFightFriendly()
{
    if (mAttackedEntity != nullptr)
        mAttackedEntity->removeGameEntityListener(this);
}

std::function<bool()> CreatureActionFightFriendly::action()
{
    Creature& creature = mCreature;
    GameEntity* entity = mAttackedEntity;
    const bool ko = mKoEnemy;
    const bool notify = mNotifyFight;
    std::vector<Tile*> tiles = mTiles;
    // The closure holds its own copies, tile list included, so it stays usable if the step pops
    // this action while running.
    return [&creature, entity, ko, tiles, notify]() {
        return handleFightFriendly(creature, entity, ko, tiles, notify);
    };
}

bool CreatureActionFightFriendly::handleFightFriendly(Creature& creature, GameEntity* attackedEntity, bool koEnemy,
                                                      const std::vector<Tile*>& tiles, bool notifyFight)
{
    return CreatureActionFight::fightStep(creature, attackedEntity, koEnemy, tiles, notifyFight, __FILE__);
}

std::string CreatureActionFightFriendly::getListenerName() const
{
    return listenerNameFor(getType());
}

bool CreatureActionFightFriendly::forgetEntity(GameEntity* entity)
{
    if (entity != mAttackedEntity)
        return true;
    // With the field null the destructor skips removeGameEntityListener, so this action does not
    // touch the lost entity again.
    mAttackedEntity = nullptr;
    return false;
}

bool CreatureActionFightFriendly::notifyDead(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionFightFriendly::notifyRemovedFromGameMap(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionFightFriendly::notifyPickedUp(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionFightFriendly::notifyDropped(GameEntity* entity)
{
    // A pick-up has already cleared the target through forgetEntity, so no drop is expected here;
    // it is logged and the target stays as it is.
    logUnexpectedDrop(__FILE__, ", entity=", entity);
    return true;
}

/*
 * Runs a fight one decision at a time, either against one given entity or, when that is null,
 * against whatever enemy the creature sees. Each fightStep gathers candidates, lets
 * searchBestTargetInList choose a target, a skill and a tile to attack from, then strikes if the
 * creature stands there or walks a short way if not. No choice is kept between calls, so the
 * creature follows moving enemies. The listener methods clear the given entity when it is lost,
 * which turns the fight into the open kind.
 */
#include "creatureaction/CreatureActionFight.h"

#include "creatureaction/CreatureActionWalkToTile.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <iterator>

namespace
{
//! Path tiles (the creature's own included) walked before the target is chosen again.
constexpr std::size_t FIGHT_WALK_TILES = 3;
}

// A null attackedEntity is allowed and means any visible enemy; there is then nothing to listen
// to.
CreatureActionFight::CreatureActionFight(Creature& creature, GameEntity* attackedEntity, bool koEnemy,
                                         bool notifyFight) :
    CreatureAction(creature), mAttackedEntity(attackedEntity), mKoEnemy(koEnemy), mNotifyFight(notifyFight)
{
    if (mAttackedEntity != nullptr)
        mAttackedEntity->addGameEntityListener(this);
}

CreatureActionFight::~CreatureActionFight()
{
    if (mAttackedEntity != nullptr)
        mAttackedEntity->removeGameEntityListener(this);
}

// Copies of the members are captured, so the static handler touches no member after popAction has
// ended the action. A lost entity shows up as null in the next function built here.
std::function<bool()> CreatureActionFight::action()
{
    Creature& creature = mCreature;
    GameEntity* entity = mAttackedEntity;
    const bool ko = mKoEnemy;
    const bool notify = mNotifyFight;
    return [&creature, entity, ko, notify]() { return handleFight(creature, entity, ko, notify); };
}

bool CreatureActionFight::handleFight(Creature& creature, GameEntity* attackedEntity, bool koEnemy, bool notifyFight)
{
    return fightStep(creature, attackedEntity, koEnemy, std::vector<Tile*>(), notifyFight, __FILE__);
}

// Holds the fight logic apart from any action object. allowedTiles goes unchanged to both target
// searches, and handleFight passes it empty; logSourcePath only names the source in log messages.
bool CreatureActionFight::fightStep(Creature& creature, GameEntity* attackedEntity, bool koEnemy,
                                    const std::vector<Tile*>& allowedTiles, bool notifyFight,
                                    const char* logSourcePath)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_AS(logSourcePath, LogLevel::critical,
                  "name=" + logText(creature.getName()) + ", position=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    std::vector<GameEntity*> creatures;
    std::vector<GameEntity*> others;
    if (attackedEntity != nullptr)
    {
        // Health is checked before the tile, so a target that has just been beaten ends the fight
        // quietly instead of logging a missing position.
        if (attackedEntity->getHP(nullptr) <= 0.0)
        {
            creature.popAction();
            return true;
        }
        Tile* enemyTile = attackedEntity->getPositionTile();
        if (enemyTile == nullptr)
        {
            BD_LOG_AS(logSourcePath, LogLevel::critical,
                      "name=" + logText(creature.getName()) + ", enemy=" + logText(attackedEntity->getName())
                          + ", enemyPos=" + Helper::toString(attackedEntity->getPosition()));
            creature.popAction();
            return true;
        }
        if (!attackedEntity->isAttackable(enemyTile, creature.getSeat()))
        {
            creature.popAction();
            return true;
        }
        // The given entity goes into this list whatever its type. The other list then stays empty,
        // so a failed search ends the action instead of turning to a different enemy.
        creatures.push_back(attackedEntity);
    }
    else
    {
        std::vector<GameEntity*> enemies = creature.getVisibleEnemyObjects();
        if (enemies.empty())
        {
            creature.popAction();
            return true;
        }
        // A worker fights enemy workers only.
        const bool workerAttacker = creature.isWorker();
        for (GameEntity* enemy : enemies)
        {
            // The type test is what makes the static_cast valid. Other objects are kept apart for
            // fighters and ignored for workers, so a worker that sees only buildings ends its
            // fight.
            if (enemy->getObjectType() == GameEntityType::creature)
            {
                Creature* enemyCreature = static_cast<Creature*>(enemy);
                if (!enemyCreature->isAlive())
                    continue;
                if (workerAttacker && !enemyCreature->isWorker())
                    continue;
                creatures.push_back(enemy);
            }
            else if (!workerAttacker)
            {
                others.push_back(enemy);
            }
        }
    }

    GameEntity* target = nullptr;
    Tile* attackedTile = nullptr;
    Tile* attackFromTile = nullptr;
    CreatureSkillData* skillData = nullptr;
    // Creatures come first: other objects are searched only when no creature can be attacked, even
    // if one of those objects is nearer. The emptiness test skips a search without candidates.
    bool found = !creatures.empty()
                 && creature.searchBestTargetInList(creatures, allowedTiles, target, attackedTile, attackFromTile,
                                                    skillData);
    if (!found)
    {
        if (others.empty()
            || !creature.searchBestTargetInList(others, allowedTiles, target, attackedTile, attackFromTile,
                                                skillData))
        {
            creature.popAction();
            return true;
        }
    }

    // A strike needs all four results of the search, because the skill, target and tile are passed
    // on by reference and must not be null.
    if (myTile == attackFromTile && target != nullptr && attackedTile != nullptr && skillData != nullptr)
    {
        creature.useAttack(*skillData, *target, *attackedTile, koEnemy, notifyFight);
        return false;
    }

    // Walk at most two tiles toward the tile to attack from, then choose again.
    std::list<Tile*> path;
    if (attackFromTile != nullptr)
        path = creature.getGameMap()->pathFromEntity(&creature, attackFromTile, false);
    if (path.empty())
    {
        BD_LOG_AS(logSourcePath, LogLevel::critical,
                  "name=" + logText(creature.getName()) + ", myTile=" + Tile::displayAsString(myTile)
                      + ", dest=" + Tile::displayAsString(attackFromTile));
        return false;
    }
    // Cutting the path short keeps the creature from walking to a place its enemy has left. A path
    // of 7 tiles keeps its first 3, the creature's own and two more; the size test keeps std::next
    // within the list.
    if (path.size() > FIGHT_WALK_TILES)
        path.erase(std::next(path.begin(), FIGHT_WALK_TILES), path.end());
    std::vector<Ogre::Vector2> positions;
    Creature::tilePathToPositions(path, positions, true);
    creature.setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, false);
    // The walk is put on top while this action stays queued beneath it, so the target is chosen
    // again once the walk is done.
    creature.pushAction(std::make_unique<CreatureActionWalkToTile>(creature));
    return false;
}

std::string CreatureActionFight::getListenerName() const
{
    return listenerNameFor(getType());
}

// True leaves things as they are for an entity that is not the target. After a match the pointer
// is null, so the destructor does not touch the lost entity, and the next step looks for any
// visible enemy instead of ending the fight.
bool CreatureActionFight::forgetEntity(GameEntity* entity)
{
    if (entity != mAttackedEntity)
        return true;
    mAttackedEntity = nullptr;
    return false;
}

bool CreatureActionFight::notifyDead(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionFight::notifyRemovedFromGameMap(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionFight::notifyPickedUp(GameEntity* entity)
{
    return forgetEntity(entity);
}

bool CreatureActionFight::notifyDropped(GameEntity* entity)
{
    // A pick-up already made the action forget its target, so a drop of it is not expected here;
    // it is logged and no state changes.
    logUnexpectedDrop(__FILE__, ", entity=", entity);
    return true;
}

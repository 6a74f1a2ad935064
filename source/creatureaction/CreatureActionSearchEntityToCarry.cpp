/*
 * Picks the next entity for a worker to carry and pushes a grab action for it. Of the visible,
 * reachable entities that some reachable building of the seat accepts, those with the highest
 * carry type are kept; one on the worker's own tile is preferred, otherwise chance decides. This
 * action stays below the grab and searches again afterwards, until a search finds nothing. The
 * seat's player, if any, is told when the action begins and ends.
 */
#include "creatureaction/CreatureActionSearchEntityToCarry.h"

#include "creatureaction/CreatureActionGrabEntity.h"
#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "gamemap/GameMap.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <memory>

CreatureActionSearchEntityToCarry::CreatureActionSearchEntityToCarry(Creature& creature, bool forced) :
    CreatureAction(creature),
    mForced(forced)
{
    if (Player* player = creature.getGameMap()->getPlayerBySeat(creature.getSeat()))
        player->notifyWorkerAction(&creature, getType());
}

CreatureActionSearchEntityToCarry::~CreatureActionSearchEntityToCarry()
{
    if (Player* player = mCreature.getGameMap()->getPlayerBySeat(mCreature.getSeat()))
        player->notifyWorkerStopsAction(&mCreature, getType());
}

std::function<bool()> CreatureActionSearchEntityToCarry::action()
{
    Creature& creature = mCreature;
    bool forced = mForced;
    return [&creature, forced]() { return handleSearchEntityToCarry(creature, forced); };
}

bool CreatureActionSearchEntityToCarry::handleSearchEntityToCarry(Creature& creature, bool forced)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()));
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    std::vector<Building*> destinations = gameMap->getReachableBuildingsPerSeat(creature.getSeat(), myTile, &creature);
    std::vector<GameEntity*> entities
        = gameMap->getVisibleCarryableEntities(&creature, creature.getTilesWithinSightRadius().toVector());

    int32_t bestValue = 0;
    std::vector<GameEntity*> candidates;
    GameEntity* preferred = nullptr;
    for (GameEntity* entity : entities)
    {
        Tile* tile = entity->getPositionTile();
        if (tile == nullptr || !gameMap->pathExists(&creature, myTile, tile))
            continue;
        // A forced search considers only what lies on the worker's own tile.
        if (forced && tile != myTile)
            continue;

        // The enum's numeric order serves as the priority, so reordering its values changes what
        // workers fetch first; zero or less means not to be carried.
        const int32_t value = static_cast<int32_t>(entity->getEntityCarryType(&creature));
        if (value <= 0 || value < bestValue)
            continue;

        bool deliverable = false;
        for (Building* building : destinations)
        {
            if (building->hasCarryEntitySpot(entity))
            {
                deliverable = true;
                break;
            }
        }

        // bestValue rises only for an entity that can be delivered. With values 2, 5, 3, 3 where
        // only the 5 has no destination, the list becomes the 2, skips the 5, restarts with the
        // first 3 and then holds both.
        if (value > bestValue)
        {
            if (!deliverable)
                continue;
            candidates.assign(1, entity);
            bestValue = value;
            // Reset together with the list, so that a preferred entity of a lower value cannot
            // survive.
            preferred = (tile == myTile) ? entity : nullptr;
        }
        else if (deliverable)
        {
            // Only an entity that can be delivered may be preferred.
            candidates.push_back(entity);
            if (tile == myTile && preferred == nullptr)
                preferred = entity;
        }
    }

    if (candidates.empty())
    {
        creature.popAction();
        return true;
    }

    GameEntity* target = preferred;
    if (target == nullptr)
    {
        // The list is not empty here, so the unsigned subtraction cannot wrap around.
        uint32_t index = Random::uniformUInt(0, static_cast<uint32_t>(candidates.size()) - 1);
        target = candidates[index];
    }
    // Constructing the grab sets the entity's carry lock at once, before the worker has taken a
    // step.
    creature.pushAction(std::make_unique<CreatureActionGrabEntity>(creature, *target));
    return true;
}

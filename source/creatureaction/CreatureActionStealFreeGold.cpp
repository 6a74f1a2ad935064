/*
 * Sends a creature to free gold on the tiles it sees and lets it pocket some when it stands there.
 * Each turn the whole search is run again from the creature's current tile, so nothing about a
 * chosen pile is remembered between turns. The first unlocked pile on a reachable tile decides the
 * turn: it is taken, walked to, or the action is dropped. The action stays on the stack only while
 * a walk to a pile has been started.
 */
#include "creatureaction/CreatureActionStealFreeGold.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "entities/TreasuryObject.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>

CreatureActionStealFreeGold::CreatureActionStealFreeGold(Creature& creature) :
    CreatureAction(creature)
{
}

std::function<bool()> CreatureActionStealFreeGold::action()
{
    Creature& creature = mCreature;
    // Captures the creature and not the action itself, so the function does not depend on this
    // object once popAction has been called.
    return [&creature]() { return handleStealFreeGold(creature); };
}

bool CreatureActionStealFreeGold::handleStealFreeGold(Creature& creature)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(creature.getName()) + ", position=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    // A slapped creature gives up the search, and true lets the action below go on in the same
    // turn.
    if (creature.getNbSlapEffects() > 0)
    {
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    Player* player = gameMap->getPlayerBySeat(creature.getSeat());
    const GameMap::Reach reach(*gameMap, &creature, myTile);
    std::vector<GameEntity*> piles;
    for (Tile* tile : creature.getVisibleTiles())
    {
        // Most tiles hold nothing: the piles are looked for before the reach, which answers
        // the same either way.
        if (tile == nullptr || tile->numEntitiesInTile() == 0)
            continue;
        piles.clear();
        tile->fillWithEntities(piles, SelectionEntityWanted::treasuryObject, player);
        // all_of is also true for an empty list, so this one test skips tiles without piles and
        // tiles whose piles are all locked.
        if (std::all_of(piles.begin(), piles.end(), [](GameEntity* pile) { return pile->getCarryLock(); }))
            continue;
        if (!reach.to(tile))
            continue;

        // Every path for an unlocked pile ends in the return below, so at most one pile is handled
        // per turn.
        for (GameEntity* entity : piles)
        {
            if (entity->getCarryLock())
                continue;

            TreasuryObject* pile = static_cast<TreasuryObject*>(entity);
            Tile* pileTile = pile->getPositionTile();
            if (pileTile == nullptr)
            {
                BD_LOG_ERR("name=" + logText(creature.getName()) + ", position="
                    + Helper::toString(creature.getPosition()));
                creature.popAction();
            }
            else if (pileTile == myTile)
            {
                // The creature gets what removeGold hands back for a request of 500, and the
                // action ends after this single take.
                creature.addGoldCarried(pile->removeGold(MAX_GOLD_PER_PILE));
                creature.popAction();
            }
            else if (!creature.setDestination(pileTile))
            {
                BD_LOG_ERR("creature=" + logText(creature.getName()) + ", myTile=" + Tile::displayAsString(myTile)
                    + ", treasuryTile=" + Tile::displayAsString(pileTile));
                creature.popAction();
            }
            return false;
        }
    }

    creature.popAction();
    return true;
}

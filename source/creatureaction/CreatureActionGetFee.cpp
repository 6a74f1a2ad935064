/*
 * Pays the creature out of its seat's rooms, one room at a time. Each call first withdraws what
 * the room underfoot can give, then ends if the debt is settled, and otherwise walks to the best
 * of the reachable rooms that hold gold. The outstanding fee is kept in the creature, not in the
 * action, so a search that ends early leaves the rest owed.
 */
#include "creatureaction/CreatureActionGetFee.h"

#include "creatureaction/CreatureActionWalkPath.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>

CreatureActionGetFee::CreatureActionGetFee(Creature& creature) :
    CreatureAction(creature)
{
}

std::function<bool()> CreatureActionGetFee::action()
{
    Creature& creature = mCreature;
    return [&creature]() { return handleGetFee(creature); };
}

bool CreatureActionGetFee::handleGetFee(Creature& creature)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(creature.getName()) + ", position=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    Seat* seat = creature.getSeat();
    if (seat == nullptr || seat->getGold() <= 0)
    {
        creature.popAction();
        return false;
    }

    Room* roomHere = myTile->getCoveringRoom();
    if (roomHere != nullptr && roomHere->getSeat() == seat)
    {
        // A room may hand out less than asked: with a fee of 100 and 60 withdrawn, 60 is added to
        // the gold carried and 40 stays owed for the next room.
        int32_t taken = roomHere->withdrawGold(creature.getGoldFee());
        if (taken > 0)
        {
            creature.setGoldFee(std::max(0, creature.getGoldFee() - taken));
            creature.addGoldCarried(taken);
            creature.fireChatMsgTookFee(taken);
        }
    }
    // Nothing (more) owed: done, wherever the creature stands.
    if (creature.getGoldFee() <= 0)
    {
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    std::vector<Tile*> candidates;
    for (Room* room : gameMap->getRooms())
    {
        // Only rooms of this very seat count, not those of allies; the tile count is checked
        // because tile 0 is used as the destination.
        if (room->getSeat() != seat || room->getTotalGold() <= 0 || room->numCoveredTiles() == 0)
            continue;
        Tile* tile = room->getCoveredTile(0);
        if (tile != nullptr && gameMap->pathExists(&creature, myTile, tile))
            candidates.push_back(tile);
    }
    if (candidates.empty())
    {
        creature.popAction();
        return true;
    }

    Tile* chosen = nullptr;
    std::list<Tile*> path = gameMap->findBestPath(&creature, myTile, candidates, chosen);
    if (path.empty() || chosen == nullptr)
    {
        creature.popAction();
        return true;
    }

    // The action stays on the stack, so the withdrawal happens in a later call, on arrival.
    walkCreatureAlongPath(creature, path);
    return false;
}

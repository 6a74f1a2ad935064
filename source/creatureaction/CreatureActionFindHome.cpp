/*
 * Gets the creature a bed over one or more calls: each either claims a bed under the creature,
 * sends it walking toward one, or pops the action. The dormitory under the creature comes first;
 * only an unforced search goes on to the seat's other dormitories. While the creature walks the
 * action stays on the stack, so that a later call can make the claim at the new position.
 */
#include "creatureaction/CreatureActionFindHome.h"

#include "creatureaction/CreatureActionWalkPath.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/RoomDormitory.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

CreatureActionFindHome::CreatureActionFindHome(Creature& creature, bool forced) :
    CreatureAction(creature),
    mForced(forced)
{
}

std::function<bool()> CreatureActionFindHome::action()
{
    Creature& creature = mCreature;
    bool forced = mForced;
    return [&creature, forced]() { return handleFindHome(creature, forced); };
}

bool CreatureActionFindHome::handleFindHome(Creature& creature, bool forced)
{
    Tile* myTile = creature.getPositionTile();
    // An existing home ends an unforced search at once, while a forced one goes on, since it may
    // move the creature to another dormitory.
    if (myTile == nullptr || (creature.getHomeTile() != nullptr && !forced))
    {
        creature.popAction();
        return false;
    }

    Seat* seat = creature.getSeat();
    Room* roomHere = myTile->getCoveringRoom();
    if (roomHere != nullptr && roomHere->getSeat() != nullptr && roomHere->getSeat()->isSameSeat(seat)
        && roomHere->getType() == RoomType::dormitory)
    {
        Tile* oldHome = creature.getHomeTile();
        // A creature that already lives in this dormitory keeps its bed, even when forced.
        if (oldHome != nullptr && oldHome->getCoveringRoom() == roomHere)
        {
            creature.popAction();
            return true;
        }

        // The new bed is claimed before the old one is given up, so a failed claim leaves the
        // creature with its former home.
        Tile* bedTile = static_cast<RoomDormitory*>(roomHere)->claimBedOnTile(myTile, &creature);
        if (bedTile != nullptr)
        {
            if (oldHome != nullptr)
            {
                Room* oldRoom = oldHome->getCoveringRoom();
                // The old home tile may no longer lie in a dormitory, so the type is checked
                // before the cast.
                if (oldRoom != nullptr && oldRoom->getType() == RoomType::dormitory)
                    static_cast<RoomDormitory*>(oldRoom)->releaseBed(&creature);
            }
            // Set after releaseBed, so that the home ends up as the new bed whatever the release
            // does to it.
            creature.setHomeTile(bedTile);
            creature.popAction();
            return true;
        }

        // No bed could be claimed on this very tile, so another spot in the same dormitory is
        // tried; the claim waits for a later call.
        Tile* freeTile = static_cast<RoomDormitory*>(roomHere)->findBedTileForCreature(&creature);
        if (freeTile != nullptr && creature.setDestination(freeTile))
            return false;
    }

    if (forced || creature.getHomeTile() != nullptr)
    {
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    std::vector<Tile*> candidates;
    for (Room* room : gameMap->getRoomsByTypeAndSeat(RoomType::dormitory, seat))
    {
        if (room->getType() != RoomType::dormitory)
        {
            BD_LOG_ERR("room=" + logText(room->getName()));
            continue;
        }
        // Each dormitory offers at most one tile, and those without a path from here are left out.
        Tile* tile = static_cast<RoomDormitory*>(room)->findBedTileForCreature(&creature);
        if (tile != nullptr && gameMap->pathExists(&creature, myTile, tile))
            candidates.push_back(tile);
    }

    if (candidates.empty())
    {
        Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
        if (player != nullptr && player->getIsHuman() && !player->getHasLost())
            player->notifyNoBed(&creature);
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
    walkCreatureAlongPath(creature, path);
    return false;
}

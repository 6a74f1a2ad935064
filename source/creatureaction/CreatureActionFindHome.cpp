#include "creatureaction/CreatureActionFindHome.h"

#include "creatureaction/CreatureActionWalkPath.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#if __has_include("rooms/RoomDormitory.h")
#include "rooms/RoomDormitory.h"
#define BD_HAS_DORMITORY 1
#endif
#include "rooms/Room.h"
#include "utils/LogManager.h"

namespace
{
#ifdef BD_HAS_DORMITORY
Tile* claimBedOnTile(Room* room, Tile* tile, Creature& creature)
{
    return static_cast<RoomDormitory*>(room)->claimBedOnTile(tile, &creature);
}
Tile* claimBedForCreature(Room* room, Creature& creature)
{
    return claimBedForCreature(room, creature);
}
void releaseBed(Room* room, Tile* tile, Creature& creature)
{
    static_cast<RoomDormitory*>(room)->releaseBed(tile, &creature);
}
#else
Tile* claimBedOnTile(Room*, Tile*, Creature&)
{
    BD_LOG_ERR("not implemented");
    return nullptr;
}
Tile* claimBedForCreature(Room*, Creature&)
{
    BD_LOG_ERR("not implemented");
    return nullptr;
}
void releaseBed(Room*, Tile*, Creature&)
{
    BD_LOG_ERR("not implemented");
}
#endif
}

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
    if (myTile == nullptr || (creature.getHomeTile() != nullptr && !forced))
    {
        creature.popAction();
        return false;
    }

    Seat* seat = creature.getSeat();
    Room* roomHere = static_cast<Room*>(myTile->getCoveringRoom());
    if (roomHere != nullptr && roomHere->getSeat() != nullptr && roomHere->getSeat()->isSameSeat(seat)
        && roomHere->getType() == RoomType::dormitory)
    {
        Tile* oldHome = creature.getHomeTile();
        if (oldHome != nullptr && oldHome->getCoveringRoom() == roomHere)
        {
            creature.popAction();
            return true;
        }

        Tile* bedTile = claimBedOnTile(roomHere, myTile, creature);
        if (bedTile != nullptr)
        {
            if (oldHome != nullptr)
            {
                Room* oldRoom = static_cast<Room*>(oldHome->getCoveringRoom());
                if (oldRoom != nullptr && oldRoom->getType() == RoomType::dormitory)
                    releaseBed(oldRoom, oldHome, creature);
            }
            creature.setHomeTile(bedTile);
            creature.popAction();
            return true;
        }

        Tile* freeTile = claimBedForCreature(roomHere, creature);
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
            BD_LOG_ERR("room=" + room->getName());
            continue;
        }
        Tile* tile = claimBedForCreature(room, creature);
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

/*
 * Sends a creature out of the game through a portal. Each call first checks whether it stands on
 * the centre of a portal of its seat; if so it is taken off the map and queued for deletion, and
 * if not it is sent to the centre of a randomly chosen reachable portal. Without such a portal the
 * action gives up and the creature stays.
 */
#include "creatureaction/CreatureActionLeaveDungeon.h"

#include "entities/Building.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

CreatureActionLeaveDungeon::CreatureActionLeaveDungeon(Creature& creature) : CreatureAction(creature)
{
}

std::function<bool()> CreatureActionLeaveDungeon::action()
{
    Creature& creature = mCreature;
    return [&creature]() { return handleLeaveDungeon(creature); };
}

bool CreatureActionLeaveDungeon::handleLeaveDungeon(Creature& creature)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        return false;
    }

    Seat* seat = creature.getSeat();
    Building* building = myTile->getCoveringRoom();
    // Any other tile of the portal is not enough: the creature walks on until it stands on the
    // central one.
    if (building != nullptr && myTile->checkCoveringRoomType(RoomType::portal) && seat != nullptr
        && seat->isSameSeat(building->getSeat()) && building->getCentralTile() == myTile)
    {
        // The messages come while the creature is still on the map, and the deletion is queued
        // last. The action is not popped, since its creature is about to go.
        creature.fireChatMsgLeftDungeon();
        BD_LOG_INF("creature=" + logText(creature.getName()) + " left its dungeon");
        creature.clearDestinations(EntityAnimation::idleAnim, true, true);
        creature.removeFromGameMap();
        creature.queueForDeletion();
        return false;
    }

    GameMap* gameMap = creature.getGameMap();
    std::vector<Building*> portals;
    for (Room* room : gameMap->getRoomsByTypeAndSeat(RoomType::portal, seat))
        portals.push_back(room);
    std::vector<Building*> reachable = gameMap->getReachableBuildings(portals, myTile, &creature);
    if (reachable.empty())
    {
        creature.popAction();
        return true;
    }

    creature.fireChatMsgLeavingDungeon();
    // The empty case has returned above, so the range is valid: two portals give index 0 or 1.
    const int32_t index = Random::uniformInt(0, static_cast<int32_t>(reachable.size()) - 1);
    Tile* target = reachable[static_cast<std::size_t>(index)]->getCentralTile();
    // The portal was found reachable just before, so a refusal is logged as an error, and the pop
    // keeps the creature from trying again on each call.
    if (!creature.setDestination(target))
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", myTile=" + Tile::displayAsString(myTile)
            + " cannot reach "
                   + Tile::displayAsString(target));
        creature.popAction();
    }
    return false;
}

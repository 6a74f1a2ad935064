/*
 * Leads a creature to something it can eat. Each run drops the search when the creature is neither
 * forced nor hungry, then tries the chickens in sight, and only after that the hatcheries of its
 * seat. Eating a chicken is pushed on top of the search, which stays below it and can run again,
 * while all other outcomes take the search off the stack.
 */
#include "creatureaction/CreatureActionSearchFood.h"

#include "creatureaction/CreatureActionEatChicken.h"
#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/ChickenEntity.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <memory>

namespace
{
// Only a human player still in the game gets the notice; a seat without a player is passed over.
void notifyNoFood(Creature& creature)
{
    Seat* seat = creature.getSeat();
    Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    if (player != nullptr && player->getIsHuman() && !player->getHasLost())
        player->notifyNoFood(&creature);
}
}

CreatureActionSearchFood::CreatureActionSearchFood(Creature& creature, bool forced) :
    CreatureAction(creature),
    mForced(forced)
{
}

std::function<bool()> CreatureActionSearchFood::action()
{
    Creature& creature = mCreature;
    bool forced = mForced;
    return [&creature, forced]() { return handleSearchFood(creature, forced); };
}

bool CreatureActionSearchFood::handleSearchFood(Creature& creature, bool forced)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()));
        creature.popAction();
        return true;
    }

    // A forced search skips this test on each run, so a full stomach does not end it.
    if (!forced && !creature.isHungry())
    {
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    Seat* seat = creature.getSeat();
    Player* player = gameMap->getPlayerBySeat(seat);

    // Free chickens first; those in hatcheries are reached through the room. A chicken the
    // creature cannot walk to is left alone: the eating would end on its empty path and the
    // next search would choose the same chicken again.
    const GameMap::Reach reach(*gameMap, &creature, myTile);
    for (Tile* tile : creature.getTilesWithinSightRadius())
    {
        if (tile->checkCoveringRoomType(RoomType::hatchery))
            continue;
        std::vector<GameEntity*> chickens;
        tile->fillWithEntities(chickens, SelectionEntityWanted::chicken, player);
        // The emptiness test comes first, so reach is only asked about tiles that hold a chicken.
        if (chickens.empty() || !reach.to(tile))
            continue;
        for (GameEntity* entity : chickens)
        {
            ChickenEntity* chicken = static_cast<ChickenEntity*>(entity);
            // A locked chicken does not rule out its tile: the next one on it may be free.
            if (chicken->getLockEat())
                continue;
            // The first free chicken in the order of the sight tiles is taken; distances are not
            // compared.
            creature.pushAction(std::make_unique<CreatureActionEatChicken>(creature, *chicken));
            return true;
        }
    }

    std::vector<Room*> hatcheries = gameMap->getRoomsByTypeAndSeat(RoomType::hatchery, seat);
    if (hatcheries.empty())
    {
        notifyNoFood(creature);
        creature.popAction();
        return true;
    }

    std::vector<Tile*> candidates;
    for (Room* hatchery : hatcheries)
    {
        // The count is tested before tile 0 is asked for, as a hatchery may cover no tile.
        if (hatchery->numCoveredTiles() == 0 || !hatchery->canAcceptCreature(&creature))
            continue;
        Tile* tile = hatchery->getCoveredTile(0);
        if (tile == nullptr)
        {
            BD_LOG_ERR("creature=" + logText(creature.getName()) + ", hatchery=" + logText(hatchery->getName()));
            continue;
        }
        // Tile 0 stands for the whole hatchery, so a room whose first tile is out of reach is
        // dropped even if another of its tiles could be reached.
        if (gameMap->pathExists(&creature, myTile, tile))
            candidates.push_back(tile);
    }

    if (candidates.empty())
    {
        notifyNoFood(creature);
        creature.popAction();
        return true;
    }

    Tile* chosen = nullptr;
    // Only the target, filled in through chosen, is needed here; the returned path is not used.
    gameMap->findBestPath(&creature, myTile, candidates, chosen);
    if (chosen == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()));
        creature.popAction();
        return true;
    }

    Room* room = chosen->getCoveringRoom();
    if (room == nullptr || room->getType() != RoomType::hatchery)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", tile=" + Tile::displayAsString(chosen));
        creature.popAction();
        return true;
    }

    // The room use takes the place of the search.
    creature.popAction();
    // The pop has to come first, since it removes the top action and would otherwise take the room
    // use away again.
    creature.pushAction(std::make_unique<CreatureActionUseRoom>(creature, *room, forced));
    return true;
}

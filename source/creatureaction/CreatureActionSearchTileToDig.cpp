/*
 * Finds a marked tile for a worker to dig, together with the tile to stand on while digging.
 * Neighbours that can be dug from the worker's own tile come first, then the nearest reachable
 * digging position in sight. With nothing to dig, the search leaves the stack and any carried gold
 * is put down as a pile. The opening checks are shared with the ground and wall claim searches,
 * which pass their claim rate in place of the dig rate.
 */
#include "creatureaction/CreatureActionSearchTileToDig.h"

#include "creatureaction/CreatureActionDigTile.h"
#include "creatureaction/CreatureActionGrabEntity.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "entities/TreasuryObject.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <memory>

CreatureActionSearchTileToDig::CreatureActionSearchTileToDig(Creature& creature, bool forced) :
    CreatureAction(creature),
    mForced(forced)
{
    if (Player* player = creature.getGameMap()->getPlayerBySeat(creature.getSeat()))
        player->notifyWorkerAction(&creature, getType());
}

// getType() is virtual, but inside this destructor it still gives this class's type, so the player
// is told of the same action as at the start.
CreatureActionSearchTileToDig::~CreatureActionSearchTileToDig()
{
    if (Player* player = mCreature.getGameMap()->getPlayerBySeat(mCreature.getSeat()))
        player->notifyWorkerStopsAction(&mCreature, getType());
}

std::function<bool()> CreatureActionSearchTileToDig::action()
{
    Creature& creature = mCreature;
    int32_t nbTurns = mNbTurns;
    bool forced = mForced;
    // The step captures copies and the creature, not the action itself, so the handler can pop the
    // search and still use its values.
    return [&creature, nbTurns, forced]() { return handleSearchTileToDig(creature, nbTurns, forced); };
}

// On true the caller must return result at once; on false it may rely on a position tile that is
// not null. A rate of zero or less ends the step but leaves the search on the stack, while the
// other two endings pop it.
bool CreatureActionSearchTileToDig::tileSearchOpening(Creature& creature, double rate, int32_t nbTurns, bool forced,
    bool& result)
{
    if (rate <= 0.0)
    {
        result = false;
        return true;
    }
    if (creature.getPositionTile() == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", pos=" + Helper::toString(creature.getPosition()));
        creature.popAction();
        result = false;
        return true;
    }
    // An unforced search still runs at 14 turns and gives up at 15; a forced one has no limit.
    if (!forced && nbTurns >= NB_TURNS_MAX_SEARCH)
    {
        creature.popAction();
        result = true;
        return true;
    }
    return false;
}

namespace
{
float squaredDistance(const Tile* a, const Tile* b)
{
    const int32_t dx = a->getX() - b->getX();
    const int32_t dy = a->getY() - b->getY();
    return static_cast<float>(dx * dx + dy * dy);
}

//! Puts the carried gold down on the worker's tile and sends the worker to grab it again
//! when a treasury of its seat has room for it.
void dropCarriedGold(Creature& creature, Tile* myTile)
{
    GameMap* gameMap = creature.getGameMap();
    // The pile takes the amount before the next line clears it; in the other order it would be
    // empty.
    TreasuryObject* pile = new TreasuryObject(gameMap, creature.getGoldCarried());
    creature.setGoldCarried(0);
    pile->addToGameMap();
    pile->createMesh(EntityNotificationReason::gameMap);
    pile->setPosition(Ogre::Vector3(static_cast<float>(myTile->getX()), static_cast<float>(myTile->getY()), 0.0f));

    Seat* seat = creature.getSeat();
    for (Room* room : gameMap->getRooms())
    {
        // A room counts as a treasury by its storage, not its type. One holding 999 of 1000 still
        // passes, whatever the size of the pile.
        if (room->getSeat() != seat || room->getTotalGoldStorage() <= 0
            || room->getTotalGold() >= room->getTotalGoldStorage() || room->numCoveredTiles() == 0)
        {
            continue;
        }
        Tile* tile = room->getCoveredTile(0);
        if (tile == nullptr || !gameMap->pathExists(&creature, myTile, tile))
            continue;
        // One treasury with room and a path is enough to make the grab worthwhile; which one it
        // was is not passed on.
        creature.pushAction(std::make_unique<CreatureActionGrabEntity>(creature, *pile));
        return;
    }

    // Reached only when no treasury could take gold: the pile stays on the ground and a human
    // player still in the game is told.
    Player* player = seat != nullptr ? seat->getPlayer() : nullptr;
    if (player != nullptr && player->getIsHuman() && !player->getHasLost())
        player->notifyNoTreasuryAvailable();
}
}

bool CreatureActionSearchTileToDig::handleSearchTileToDig(Creature& creature, int32_t nbTurns, bool forced)
{
    bool result = false;
    if (tileSearchOpening(creature, creature.getDigRate(), nbTurns, forced, result))
        return result;

    Tile* myTile = creature.getPositionTile();
    GameMap* gameMap = creature.getGameMap();
    Player* player = gameMap->getPlayerBySeat(creature.getSeat());

    if (player != nullptr)
    {
        // Digging from where it stands.
        for (Tile* neighbour : myTile->getAllNeighbors())
        {
            if (!neighbour->getMarkedForDigging(player))
                continue;
            std::vector<Tile*> positions;
            neighbour->getPossibleDigPositions(creature, &creature, positions);
            // Standing next to a marked tile is not enough; the worker's tile must be among the
            // positions the marked tile allows.
            if (std::find(positions.begin(), positions.end(), myTile) == positions.end())
                continue;
            creature.pushAction(std::make_unique<CreatureActionDigTile>(creature, *neighbour, *myTile));
            return true;
        }
    }

    Tile* tileToDig = nullptr;
    Tile* tileToStand = nullptr;
    float bestDistance = -1.0f;
    for (Tile* tile : creature.getTilesWithinSightRadius())
    {
        if (!tile->getMarkedForDigging(player))
            continue;
        std::vector<Tile*> positions;
        tile->getPossibleDigPositions(creature, &creature, positions);
        for (Tile* position : positions)
        {
            if (!gameMap->pathExists(&creature, myTile, position))
                continue;
            float distance = squaredDistance(myTile, position);
            // The null test lets the first candidate in, since no squared distance is below the
            // starting -1. With positions at squared distances 9 and 4, the second replaces the
            // first, and the tile and its position change together.
            if (tileToDig == nullptr || distance < bestDistance)
            {
                tileToDig = tile;
                tileToStand = position;
                bestDistance = distance;
            }
        }
    }

    if (tileToDig != nullptr)
    {
        creature.pushAction(std::make_unique<CreatureActionDigTile>(creature, *tileToDig, *tileToStand));
        return true;
    }

    // The search is popped before the gold is dropped, because that may push a grab, which a later
    // pop would remove.
    creature.popAction();
    if (creature.getGoldCarried() >= 1)
        dropCarriedGold(creature, myTile);
    return true;
}

/*
 * Finds a creature a room to work or idle in. Mood is tested first and may end the search, then
 * fee, sleep and food may take over, and only then are rooms looked at. A forced search considers
 * just the room the creature stands in. An unforced one goes through the room affinities of its
 * class, using the room it is in or walking to another, and the search stays below that walk so
 * that a later run can start the work.
 */
#include "creatureaction/CreatureActionSearchJob.h"

#include "creatureaction/CreatureActionGetFee.h"
#include "creatureaction/CreatureActionSearchFood.h"
#include "creatureaction/CreatureActionSleep.h"
#include "creatureaction/CreatureActionUseRoom.h"
#include "creatureaction/CreatureActionWalkToTile.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "utils/Random.h"

#include <memory>

CreatureActionSearchJob::CreatureActionSearchJob(Creature& creature, bool forced) :
    CreatureAction(creature),
    mForced(forced)
{
}

std::function<bool()> CreatureActionSearchJob::action()
{
    Creature& creature = mCreature;
    bool forced = mForced;
    return [&creature, forced]() { return handleSearchJob(creature, forced); };
}

bool CreatureActionSearchJob::givesUpForBadMood(const Creature& creature)
{
    // Mood levels: 0 Happy, 1 Neutral, 2 Upset, 3 Angry, 4 Furious.
    const int32_t mood = static_cast<int32_t>(creature.getMoodLevel());
    // The draw includes both ends, so 20 of 101 values (0 to 19) give up. The numbers compared
    // here depend on the order of the mood levels.
    if (mood == 2)
        return Random::uniformInt(0, 100) < 20;
    return mood == 3 || mood == 4;
}

// The caller must be the top action of the stack, because sleep and food pop the top before they
// push themselves.
bool CreatureActionSearchJob::handleNeeds(Creature& creature)
{
    Seat* seat = creature.getSeat();
    // The check for an earlier try this turn keeps an unpaid fee from being pushed again and
    // again; the creature then goes on to its other needs.
    if (creature.getGoldFee() >= 1 && !creature.isActionTriedThisTurn(CreatureActionType::getFee)
        && seat != nullptr && seat->getGold() >= 1)
    {
        creature.pushAction(std::make_unique<CreatureActionGetFee>(creature));
        return true;
    }

    if (creature.isTired())
    {
        creature.popAction();
        creature.pushAction(std::make_unique<CreatureActionSleep>(creature));
        return true;
    }

    if (creature.isHungry())
    {
        creature.popAction();
        creature.pushAction(std::make_unique<CreatureActionSearchFood>(creature, false));
        return true;
    }

    return false;
}

bool CreatureActionSearchJob::handleSearchJob(Creature& creature, bool forced)
{
    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        creature.popAction();
        return false;
    }

    if (givesUpForBadMood(creature))
    {
        creature.popAction();
        return true;
    }

    // While a slap still has effect the needs are passed over, so a tired or hungry creature goes
    // on looking for work. The mood test above still applies.
    if (creature.getNbSlapEffects() <= 0 && handleNeeds(creature))
        return true;

    const CreatureDefinition* def = creature.getDefinition();
    if (def == nullptr)
    {
        creature.popAction();
        return true;
    }

    Seat* seat = creature.getSeat();
    if (forced)
    {
        // Put into a room: only that room, and only when the class works there.
        Room* room = myTile->getCoveringRoom();
        for (const CreatureRoomAffinity& affinity : def->getRoomAffinities())
        {
            // Only efficiency counts here, not likeness: a forced creature may be put to work in a
            // room it does not like. Outside a room no affinity matches and the search ends below.
            if (room == nullptr || room->getType() != affinity.mRoomType || affinity.mEfficiency <= 0.0
                || room->getSeat() == nullptr || !room->getSeat()->isSameSeat(seat))
            {
                continue;
            }

            // A refusal ends the search at once, as a forced creature may not try another room.
            if (!room->canAcceptCreature(&creature))
            {
                creature.popAction();
                return true;
            }
            creature.pushAction(std::make_unique<CreatureActionUseRoom>(creature, *room, true));
            return false;
        }
        creature.popAction();
        return true;
    }

    GameMap* gameMap = creature.getGameMap();
    for (const CreatureRoomAffinity& affinity : def->getRoomAffinities())
    {
        // Affinities are tried in the order of the list, and the first that yields a room wins; a
        // later one with a higher likeness is not compared.
        if (affinity.mLikeness <= 0)
            continue;

        Room* here = myTile->getCoveringRoom();
        if (here != nullptr && here->getType() == affinity.mRoomType && here->getSeat() != nullptr
            && here->getSeat()->isSameSeat(seat))
        {
            if (affinity.mEfficiency <= 0.0 || here->getType() == RoomType::hatchery)
            {
                // A room it likes but cannot work in: it idles inside.
                std::vector<Tile*> tiles = here->getCoveredTiles();
                // Both ends of the range can be drawn, so 9 tiles give an index from 0 to 8.
                int32_t index = Random::uniformInt(0, static_cast<int32_t>(tiles.size()) - 1);
                creature.setDestination(tiles[static_cast<std::size_t>(index)]);
                return false;
            }
            // When this room refuses the creature, the search goes on to other rooms of the same
            // type; the same test below keeps this one out.
            if (here->canAcceptCreature(&creature))
            {
                creature.pushAction(std::make_unique<CreatureActionUseRoom>(creature, *here, false));
                return true;
            }
        }

        std::vector<Tile*> candidates;
        for (Room* room : gameMap->getRooms())
        {
            if (room->getSeat() == nullptr || !room->getSeat()->isSameSeat(seat) || room->numCoveredTiles() == 0
                || room->getType() != affinity.mRoomType)
            {
                continue;
            }
            // A place is only needed for work, so a room the creature would merely idle in is not
            // asked.
            if (affinity.mEfficiency > 0.0 && !room->canAcceptCreature(&creature))
                continue;
            Tile* tile = room->getCoveredTile(0);
            if (tile != nullptr && gameMap->pathExists(&creature, myTile, tile))
                candidates.push_back(tile);
        }
        if (candidates.empty())
            continue;

        Tile* chosen = nullptr;
        std::list<Tile*> path = gameMap->findBestPath(&creature, myTile, candidates, chosen);
        // Without a path the next affinity gets its turn; the search does not end yet.
        if (path.empty() || chosen == nullptr)
            continue;

        std::vector<Ogre::Vector2> positions;
        MovableGameEntity::tilePathToPositions(path, positions, true);
        creature.setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, true);
        // No room use is pushed yet: after the walk the search runs again and takes the branch
        // above for the room the creature stands in.
        creature.pushAction(std::make_unique<CreatureActionWalkToTile>(creature));
        return false;
    }

    creature.popAction();
    return true;
}

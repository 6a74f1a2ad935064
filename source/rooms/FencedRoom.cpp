/*
 * Divides the covered tiles of a room into inner, fence and unused tiles and uses the inner ones
 * to decide who can walk in and who is put to use when dropped. The three lists share no tile and
 * are sorted by position, which the lookups rely on. They do not follow changes of the covered
 * tiles by themselves: updateFenceTiles has to run again after each change.
 */
#include "rooms/FencedRoom.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "utils/LogManager.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

FencedRoom::FencedRoom(GameMap* gameMap) : Room(gameMap)
{
}

void FencedRoom::updateFenceTiles()
{
    // Inner: all eight neighbours covered by rooms of this kind and of the seat of the room
    // covering the tile itself.
    mInnerTiles.clear();
    // A lone 3x3 room has one inner tile, its centre, and eight fence tiles. A strip two tiles
    // wide has no inner tile, so it gets no fence and all its tiles are unused.
    for (Tile* tile : mCoveredTiles)
    {
        if (tile->countNeighboursOfBuilding(getType()) == 8)
            mInnerTiles.push_back(tile);
    }
    std::sort(mInnerTiles.begin(), mInnerTiles.end(), compareTileIdentity);

    // set_difference needs both inputs sorted by the same comparison, so a copy is sorted and the
    // room's own tile order stays as it is.
    std::vector<Tile*> covered = mCoveredTiles;
    std::sort(covered.begin(), covered.end(), compareTileIdentity);
    std::vector<Tile*> nonInner;
    std::set_difference(covered.begin(), covered.end(), mInnerTiles.begin(), mInnerTiles.end(),
                        std::back_inserter(nonInner), compareTileIdentity);

    mFenceTiles.clear();
    for (Tile* tile : nonInner)
    {
        // Diagonal contact counts too, so the ring is closed at its corners.
        bool touches = std::any_of(mInnerTiles.begin(), mInnerTiles.end(), [tile](const Tile* inner) {
            return std::abs(inner->getX() - tile->getX()) <= 1 && std::abs(inner->getY() - tile->getY()) <= 1;
        });
        if (touches)
            mFenceTiles.push_back(tile);
    }
    std::sort(mFenceTiles.begin(), mFenceTiles.end(), compareTileIdentity);

    mUnusedTiles.clear();
    std::set_difference(nonInner.begin(), nonInner.end(), mFenceTiles.begin(), mFenceTiles.end(),
                        std::back_inserter(mUnusedTiles), compareTileIdentity);
}

Tile* FencedRoom::getGateTile() const
{
    // The fence list is sorted, so the choice is stable: the lowest x wins, then the lowest y.
    for (Tile* tile : mFenceTiles)
    {
        for (Tile* neighbour : tile->getAllNeighbors())
        {
            if (isInnerTile(neighbour))
                return tile;
        }
    }
    return nullptr;
}

bool FencedRoom::isInnerTile(const Tile* tile) const
{
    // The binary search is valid only while mInnerTiles is sorted by compareTileIdentity.
    return tile != nullptr && std::binary_search(mInnerTiles.begin(), mInnerTiles.end(), tile, compareTileIdentity);
}

double FencedRoom::getCreatureSpeed(const Creature* creature, Tile* tile) const
{
    if (creature == nullptr)
        return 0.0;
    // Only entering is blocked. A creature already inside moves freely between inner tiles, and
    // any creature gets its normal speed on the other tiles, so it can also walk out.
    if (isInnerTile(tile))
    {
        Tile* position = creature->getPositionTile();
        if (position == nullptr || !creature->getIsOnMap() || !isInnerTile(position))
            return 0.0;
    }
    return creature->getGroundSpeed();
}

void FencedRoom::creatureDropped(Creature* creature)
{
    Seat* seat = creature->getSeat();
    // The creature's own seat is let through before the alliance is asked about, so the result
    // does not depend on whether a seat counts as its own ally.
    if (seat != mSeat && mSeat != nullptr && mSeat->isAlliedSeat(seat))
        return;
    if (!canAcceptCreature(creature))
        return;
    if (!isInnerTile(creature->getPositionTile()))
        return;
    // Clearing first matters: done after the push, it would drop the new action as well.
    creature->clearActionQueue();
    pushUseRoomAction(creature, true);
}

void FencedRoom::setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    Room::setupRoom(name, seat, tiles);
    if (mInnerTiles.empty())
        return;
    for (Creature* creature : mGameMap->getCreatures())
    {
        Tile* position = creature->getPositionTile();
        if (position == nullptr)
            continue;
        bool reaches = std::any_of(mInnerTiles.begin(), mInnerTiles.end(), [&](Tile* inner) {
            return mGameMap->pathExists(creature, inner, position);
        });
        if (reaches)
            creature->checkWalkPathValid();
    }
}

bool FencedRoom::compareTileIdentity(const Tile* a, const Tile* b)
{
    return Room::compareTilesByPosition(a, b);
}

/*
 * Keeps a building object known to clients whose seat has lost sight of it, by means of two seat
 * lists: the inherited one holds the seats that see it now, mSeatsAlreadyNotified the human seats
 * whose client still has a copy. isRemovable clears mIsPresent, and from then on
 * notifySeatsWithVision sends removals instead of additions and takes seats off both lists.
 */
#include "entities/PersistentObject.h"

#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>

namespace
{
bool contains(const std::vector<Seat*>& seats, const Seat* seat)
{
    return std::find(seats.begin(), seats.end(), seat) != seats.end();
}

// A seat that is not in the list is ignored, so callers need not check first.
void removeSeat(std::vector<Seat*>& seats, const Seat* seat)
{
    auto it = std::find(seats.begin(), seats.end(), seat);
    if (it != seats.end())
        seats.erase(it);
}
}

PersistentObject::PersistentObject(GameMap* gameMap) : BuildingObject(gameMap), mTile(nullptr), mIsPresent(true)
{
}

PersistentObject::PersistentObject(GameMap* gameMap, Building& building, const std::string& meshName, Tile* tile,
                                   float rotationAngle, bool hideCoveredTile, float opacity,
                                   const std::string& initialAnimationState, bool initialAnimationLoop) :
    BuildingObject(gameMap, building, meshName, tile, rotationAngle, hideCoveredTile, opacity, initialAnimationState,
                   initialAnimationLoop),
    mTile(tile),
    mIsPresent(true)
{
}

void PersistentObject::notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason)
{
    // Seats that lost sight are forgotten silently: their clients keep showing the object.
    for (auto it = mSeatsWithVisionNotified.begin(); it != mSeatsWithVisionNotified.end();)
    {
        // Pruning before the loop below makes a seat that regains sight count as new, so it gets a
        // fresh copy.
        if (contains(seats, *it))
            ++it;
        else
            it = mSeatsWithVisionNotified.erase(it);
    }

    for (Seat* seat : seats)
    {
        if (mIsPresent)
        {
            if (contains(mSeatsWithVisionNotified, seat))
                continue;
            mSeatsWithVisionNotified.push_back(seat);
            // Seats without a human player stay out of mSeatsAlreadyNotified, so they never delay
            // removal.
            if (!seatHasHumanPlayer(seat))
                continue;
            if (!contains(mSeatsAlreadyNotified, seat))
                mSeatsAlreadyNotified.push_back(seat);
            else
                fireRemoveEntity(seat, EntityNotificationReason::gameMap); // drops the stale copy
            fireAddEntity(seat, false, reason);
            continue;
        }

        removeSeat(mSeatsWithVisionNotified, seat);
        if (seatHasHumanPlayer(seat) && contains(mSeatsAlreadyNotified, seat))
        {
            removeSeat(mSeatsAlreadyNotified, seat);
            fireRemoveEntity(seat, EntityNotificationReason::gameMap);
        }
    }
}

// Example: seats A and B were told and only A sees the object, so this gives false. A and later B
// are taken off the list as they see the place, and the next call gives true.
bool PersistentObject::isRemovable()
{
    mIsPresent = false;
    for (Seat* seat : mSeatsAlreadyNotified)
    {
        if (!contains(mSeatsWithVisionNotified, seat))
            return false;
    }
    return true;
}

void PersistentObject::fireRemoveEntityToSeatsWithVision(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    // The cast relies on the reason values matching the map type values.
    EntityNotificationReason reason = map != nullptr ? static_cast<EntityNotificationReason>(map->getGameMapType()) : EntityNotificationReason::gameMap;
    for (Seat* seat : mSeatsAlreadyNotified)
    {
        if (seatHasHumanPlayer(seat))
            fireRemoveEntity(seat, reason);
    }
}

void PersistentObject::exportToPacket(BDPacket& os, const Seat* seat) const
{
    BuildingObject::exportToPacket(os, seat);
    // The tile goes last, and importFromPacket must read it in that same place.
    mGameMap->tileToPacket(os, mTile);
}

void PersistentObject::importFromPacket(BDPacket& is)
{
    BuildingObject::importFromPacket(is);
    mTile = mGameMap->tileFromPacket(is);
    if (mTile == nullptr)
        BD_LOG_ERR("name=" + logText(mName));
}

// The caller owns the returned object and must handle nullptr.
PersistentObject* PersistentObject::getPersistentObjectFromPacket(GameMap* gameMap, BDPacket& is)
{
    PersistentObject* obj = new PersistentObject(gameMap);
    obj->importFromPacket(is);
    // A half-read object, or one standing on no tile of the map, is not handed out.
    if (!is || obj->getTile() == nullptr)
    {
        delete obj;
        return nullptr;
    }
    return obj;
}

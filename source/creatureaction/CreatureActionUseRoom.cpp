/*
 * Ties a creature to a room for as long as the action exists and runs the room's work turn by
 * turn. Construction makes the action a listener of the room and the creature one of its users;
 * destruction undoes both. If the room dies or leaves the map first, the notification clears
 * mRoom, and the destructor then has nothing left to undo. The per-turn work is a static function
 * that gets the room pointer as it was when action() was called, possibly null.
 */
#include "creatureaction/CreatureActionUseRoom.h"

#include "creatureaction/CreatureActionSearchJob.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "rooms/Room.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <memory>

CreatureActionUseRoom::CreatureActionUseRoom(Creature& creature, Room& room, bool forced) :
    CreatureAction(creature),
    mRoom(&room),
    mForced(forced)
{
    room.addGameEntityListener(this);
    if (room.addCreatureUsingRoom(&creature))
        BD_LOG_INF("creature=" + logText(creature.getName()) + " starts using room=" + logText(room.getName()));
    else
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", cannot work in room=" + logText(room.getName()));
}

CreatureActionUseRoom::~CreatureActionUseRoom()
{
    BD_LOG_INF("creature=" + logText(mCreature.getName()) + " stops using room="
        + (mRoom != nullptr ? logText(mRoom->getName()) : std::string("unknown")));
    if (mRoom == nullptr)
        return;

    // The pointer is cleared before the room is called, so a notification arriving during these
    // calls would find no room to forget.
    Room* room = mRoom;
    mRoom = nullptr;
    room->removeGameEntityListener(this);
    room->removeCreatureUsingRoom(&mCreature);
}

std::function<bool()> CreatureActionUseRoom::action()
{
    Creature& creature = mCreature;
    Room* room = mRoom;
    bool forced = mForced;
    return [&creature, room, forced]() { return handleUseRoom(creature, room, forced); };
}

std::string CreatureActionUseRoom::getListenerName() const
{
    return listenerNameFor(getType());
}

// Common end for a dead and a removed room. Returns false only when the entity is the room held
// here, after giving up the creature's place in it; any other entity, or a second notification,
// gives true and changes nothing.
bool CreatureActionUseRoom::forgetRoom(GameEntity* entity, const std::string& why)
{
    if (mRoom == nullptr || entity != mRoom)
        return true;

    Room* room = mRoom;
    mRoom = nullptr;
    BD_LOG_INF("creature=" + logText(mCreature.getName()) + why + logText(room->getName()));
    room->removeCreatureUsingRoom(&mCreature);
    return false;
}

bool CreatureActionUseRoom::notifyDead(GameEntity* entity)
{
    return forgetRoom(entity, " removed from dead room=");
}

bool CreatureActionUseRoom::notifyRemovedFromGameMap(GameEntity* entity)
{
    return forgetRoom(entity, " removed from removed from gamemap room=");
}

// A room is not expected to be picked up or dropped: both notifications only log an error and keep
// the room.
bool CreatureActionUseRoom::notifyPickedUp(GameEntity* entity)
{
    BD_LOG_ERR(logText(getListenerName()) + ", entity=" + logText(entity->getName()));
    return true;
}

bool CreatureActionUseRoom::notifyDropped(GameEntity* entity)
{
    BD_LOG_ERR(logText(getListenerName()) + ", entity=" + logText(entity->getName()));
    return true;
}

bool CreatureActionUseRoom::handleUseRoom(Creature& creature, Room* room, bool forced)
{
    // The cooldown comes before all other checks, so even a lost room or a bad mood is noticed
    // only once it has fallen below 1.
    if (creature.getJobCooldown() >= 1)
    {
        creature.decreaseJobCooldown();
        return false;
    }

    Tile* myTile = creature.getPositionTile();
    if (myTile == nullptr)
    {
        creature.popAction();
        return false;
    }

    if (room == nullptr)
    {
        creature.popAction();
        return true;
    }

    // The creature's mood is asked about only if the room yields to it for this creature and this
    // forced flag.
    if (room->yieldsToBadMood(&creature, forced) && CreatureActionSearchJob::givesUpForBadMood(creature))
    {
        creature.popAction();
        return true;
    }

    if (myTile->getCoveringRoom() == room)
    {
        // A slapped creature works on without its needs being looked at, as does one whose room
        // does not yield to needs.
        if (!room->yieldsToNeeds(&creature, forced) || creature.getNbSlapEffects() > 0)
            return room->useRoom(&creature, forced);

        // When needs are handled the room is not used now, but this action is not popped here.
        if (CreatureActionSearchJob::handleNeeds(creature))
            return true;
        return room->useRoom(&creature, forced);
    }

    Tile* roomTile = room->numCoveredTiles() > 0 ? room->getCoveredTile(0) : nullptr;
    if (roomTile == nullptr)
    {
        BD_LOG_ERR("creature=" + logText(creature.getName()) + ", room=" + logText(room->getName()));
        creature.popAction();
        return true;
    }

    // Any tile covered by the room is good enough to work from; the first one merely serves as the
    // target. On success the action stays on the stack, so the work can start once the creature
    // stands in the room.
    if (!creature.setDestination(roomTile))
        creature.popAction();
    return true;
}

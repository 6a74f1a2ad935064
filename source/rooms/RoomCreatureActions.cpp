/*
 * Builds a job search or a use of this room and hands it to the creature by unique_ptr, leaving
 * its earlier actions in place, unlike holdInRoom.
 */
#include "rooms/Room.h"

#include "creatureaction/CreatureActionSearchJob.h"
#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/Creature.h"

#include <memory>

// The actions a room pushes on a creature's stack.

void Room::pushSearchJobAction(Creature* creature, bool forced)
{
    creature->pushAction(std::make_unique<CreatureActionSearchJob>(*creature, forced));
}

void Room::pushUseRoomAction(Creature* creature, bool forced)
{
    creature->pushAction(std::make_unique<CreatureActionUseRoom>(*creature, *this, forced));
}

#include "rooms/Room.h"

#include "entities/Creature.h"
#include "utils/LogManager.h"

// The actions a room pushes on a creature's stack.

void Room::pushSearchJobAction(Creature* creature, bool forced)
{
    (void)creature;
    (void)forced;
    BD_LOG_ERR("not implemented");
}

void Room::pushUseRoomAction(Creature* creature, bool forced)
{
    (void)creature;
    (void)forced;
    BD_LOG_ERR("not implemented");
}

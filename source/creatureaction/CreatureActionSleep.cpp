/*
 * Takes a creature to its bed and restores it there. Each run looks at the present state: without
 * a home it pushes a search for one, away from the bed it heads there, and in the bed it gains
 * wakefulness and health. The action ends when both are full, or when no bed can be found or
 * reached.
 */
#include "creatureaction/CreatureActionSleep.h"

#include "creatureaction/CreatureActionFindHome.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "rooms/RoomDormitory.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <memory>

CreatureActionSleep::CreatureActionSleep(Creature& creature) :
    CreatureAction(creature)
{
}

std::function<bool()> CreatureActionSleep::action()
{
    Creature& creature = mCreature;
    int32_t nbTurnsActive = mNbTurnsActive;
    return [&creature, nbTurnsActive]() { return handleSleep(creature, nbTurnsActive); };
}

bool CreatureActionSleep::handleSleep(Creature& creature, int32_t nbTurnsActive)
{
    Tile* homeTile = creature.getHomeTile();
    if (homeTile == nullptr)
    {
        // A home search already tried this turn has failed if there is still no home; pushing
        // another would repeat it within the same turn.
        if (creature.isActionTriedThisTurn(CreatureActionType::findHome))
        {
            creature.popAction();
            return false;
        }
        creature.pushAction(std::make_unique<CreatureActionFindHome>(creature, false));
        return true;
    }

    if (creature.getPositionTile() != homeTile)
    {
        // A bed it cannot reach any more is no place to sleep.
        if (!creature.setDestination(homeTile))
            creature.popAction();
        return false;
    }

    // The room check and the sleep pose belong to the first active turn; later turns go straight
    // to the recovery.
    if (nbTurnsActive == 0)
    {
        Room* room = homeTile->getCoveringRoom();
        if (room == nullptr || room->getType() != RoomType::dormitory)
        {
            BD_LOG_ERR("creature=" + logText(creature.getName()) + ", wrong sleep tile on "
                + Tile::displayAsString(homeTile));
            creature.popAction();
            return false;
        }
        // The cast relies on the dormitory check just above.
        Ogre::Vector3 direction = static_cast<RoomDormitory*>(room)->getSleepDirection(&creature);
        creature.setAnimationState(EntityAnimation::sleepAnim, false, direction, false);
    }

    // The cap lets wakefulness stop at exactly 100, the value the end test below waits for.
    creature.setWakefulness(std::min(100.0, creature.getWakefulness() + WAKEFULNESS_PER_TURN));
    const CreatureDefinition* def = creature.getDefinition();
    creature.setHP(creature.getHP(nullptr) + (def != nullptr ? def->getSleepHeal() : 0.0));
    creature.updateOverlayHealthValue();

    // Both must be full: a rested but wounded creature sleeps on.
    if (creature.getWakefulness() < 100.0 || creature.getHP(nullptr) < creature.getMaxHp())
        return false;

    creature.popAction();
    return false;
}

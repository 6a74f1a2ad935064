/*
 * Holds the local player's pending action and keeps the cursor's entity filter in step with it.
 * Changing the action resets the chosen kinds and the filter, and choosing a spell then replaces
 * the filter, so the action has to be set before the spell. Both setters push the filter through
 * publishWantedEntity.
 */
#include "game/PlayerSelection.h"

#include "utils/LogManager.h"

namespace
{
constexpr uint32_t LAST_SPELL_TYPE = 10;
}

// Publishes nothing, unlike setCurrentAction.
PlayerSelection::PlayerSelection() :
    mNewRoomType(RoomType::nullRoomType),
    mNewTrapType(static_cast<TrapType>(0)),
    mNewSpellType(static_cast<SpellType>(0)),
    mCurrentAction(SelectedAction::none),
    mWantedEntity(WANTED_ENTITY_AFTER_ACTION)
{
}

void PlayerSelection::setCurrentAction(SelectedAction action)
{
    mCurrentAction = action;
    mNewRoomType = RoomType::nullRoomType;
    mNewTrapType = static_cast<TrapType>(0);
    mNewSpellType = static_cast<SpellType>(0);
    mWantedEntity = WANTED_ENTITY_AFTER_ACTION;
    publishWantedEntity(mWantedEntity);
}

int32_t PlayerSelection::wantedEntityForSpell(SpellType spellType)
{
    switch (static_cast<uint32_t>(spellType))
    {
        case 3: // creature heal: own hurt creatures
            return 6;
        case 5: // haste
        case 6: // defense
        case 8: // strength
            return 7;
        case 7: // slow
        case 9: // weak
            return 8;
        case 0:
        case 1: // summon worker
        case 2: // call to war
        case 4: // creature explosion
        case 10: // eye of evil
            return 0;
        // Not reached through setNewSpellType, which refuses values above 10 first; direct callers
        // get -1.
        default:
            return -1;
    }
}

void PlayerSelection::setNewSpellType(SpellType spellType)
{
    if (static_cast<uint32_t>(spellType) > LAST_SPELL_TYPE)
    {
        BD_LOG_ERR("Unkown enum SpellType Choosen ");
        return;
    }
    mWantedEntity = wantedEntityForSpell(spellType);
    publishWantedEntity(mWantedEntity);
    mNewSpellType = spellType;
}

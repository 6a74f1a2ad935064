#ifndef BD_PLAYERSELECTION_H
#define BD_PLAYERSELECTION_H

#include "rooms/RoomType.h"

#include <cstdint>

enum class SpellType : uint32_t;
enum class TrapType : uint32_t;

//! What the local player has chosen to do next.
enum class SelectedAction : int32_t
{
    none = 0,
    buildRoom = 1,
    buildTrap = 2,
    castSpell = 3,
    changeTile = 4,
    selectTile = 5,
    destroyRoom = 6,
    destroyTrap = 7
};

//! The local player's current choice in the game or editor mode.
class PlayerSelection
{
public:
    PlayerSelection();

    //! Stores the action and forgets the room, trap and spell kinds chosen before.
    void setCurrentAction(SelectedAction action);
    //! Refuses (log, nothing changed) a value above the last spell kind.
    void setNewSpellType(SpellType spellType);

    //! The kind of entity the cursor picks out for a spell (SelectionEntityWanted value):
    //! 6 own hurt creatures, 7 allied creatures, 8 enemy creatures, 0 nothing. -1 for a
    //! value above the last spell kind.
    static int32_t wantedEntityForSpell(SpellType spellType);
    //! The kind of entity the cursor picks out after an action change (allied creatures).
    static constexpr int32_t WANTED_ENTITY_AFTER_ACTION = 7;

    SelectedAction getCurrentAction() const { return mCurrentAction; }
    RoomType getNewRoomType() const { return mNewRoomType; }
    void setNewRoomType(RoomType type) { mNewRoomType = type; }
    TrapType getNewTrapType() const { return mNewTrapType; }
    void setNewTrapType(TrapType type) { mNewTrapType = type; }
    SpellType getNewSpellType() const { return mNewSpellType; }
    //! The entity kind last given to the input manager by this selection.
    int32_t getWantedEntity() const { return mWantedEntity; }

private:
    //! Tells the input manager, when there is one (a client with screens), which kind of
    //! entity the cursor picks out from now on.
    static void publishWantedEntity(int32_t wanted);

    RoomType mNewRoomType;
    TrapType mNewTrapType;
    SpellType mNewSpellType;
    SelectedAction mCurrentAction;
    int32_t mWantedEntity;
};

#endif // BD_PLAYERSELECTION_H

/*
 * Checks how a player's choices (an action, then a room, trap or spell kind) decide which kind of
 * entity is wanted. Choosing an action wipes the kinds picked before it, so the order of calls is
 * action first, kind second. The wanted entity is compared as a plain number in the first two
 * tests, and the last one follows it into the input manager's hover kind.
 */
#include "../utils/ConfigManagerTestSupport.h"

#include "entities/Tile.h"
#include "game/PlayerSelection.h"
#include "modes/InputManager.h"

#include <gtest/gtest.h>

TEST(PlayerSelectionTest, ActionsForgetTheKindsChosenBefore)
{
    PlayerSelection selection;
    EXPECT_EQ(selection.getCurrentAction(), SelectedAction::none);
    EXPECT_EQ(selection.getNewRoomType(), RoomType::nullRoomType);

    selection.setCurrentAction(SelectedAction::buildRoom);
    selection.setNewRoomType(RoomType::library);
    selection.setCurrentAction(SelectedAction::buildTrap);
    selection.setNewTrapType(static_cast<TrapType>(2));
    // The heal spell button: castSpell first, then the spell.
    selection.setCurrentAction(SelectedAction::castSpell);
    // With no spell chosen yet, castSpell falls back to 7, the same value selectTile gives further
    // down; spell 3 then changes it to 6.
    EXPECT_EQ(selection.getWantedEntity(), 7);
    selection.setNewSpellType(static_cast<SpellType>(3));
    EXPECT_EQ(selection.getCurrentAction(), SelectedAction::castSpell);
    EXPECT_EQ(static_cast<uint32_t>(selection.getNewSpellType()), 3u);
    EXPECT_EQ(selection.getNewRoomType(), RoomType::nullRoomType);
    EXPECT_EQ(static_cast<uint32_t>(selection.getNewTrapType()), 0u);
    EXPECT_EQ(selection.getWantedEntity(), 6);

    selection.setCurrentAction(SelectedAction::selectTile);
    EXPECT_EQ(static_cast<uint32_t>(selection.getNewSpellType()), 0u);
    EXPECT_EQ(selection.getWantedEntity(), 7);
}

TEST(PlayerSelectionTest, EachSpellPicksItsKindOfEntity)
{
    // Indexed by spell number. No action is set, so the result comes from the spell alone, and a
    // new selection per pass keeps one spell from affecting the next.
    const int32_t expected[] = { 0, 0, 0, 6, 0, 7, 7, 8, 7, 8, 0 };
    for (uint32_t spell = 0; spell <= 10; ++spell)
    {
        PlayerSelection selection;
        selection.setNewSpellType(static_cast<SpellType>(spell));
        EXPECT_EQ(selection.getWantedEntity(), expected[spell]) << spell;
    }

    ConfigTest::ScopedLog log;
    PlayerSelection selection;
    selection.setCurrentAction(SelectedAction::castSpell);
    selection.setNewSpellType(static_cast<SpellType>(5));
    // The table above ends at spell 10, so 11 is refused: it is logged, and spell 5 with its
    // wanted kind 7 stays in force.
    selection.setNewSpellType(static_cast<SpellType>(11));
    EXPECT_EQ(static_cast<uint32_t>(selection.getNewSpellType()), 5u);
    EXPECT_EQ(selection.getWantedEntity(), 7);
    EXPECT_TRUE(log.contains(LogLevel::critical, "Unkown enum SpellType Choosen "));
}

TEST(PlayerSelectionTest, TheInputManagerPicksOutTheKindOfTheSelection)
{
    // Neither object is handed to the other here; a change in the selection is expected to reach
    // mHoverKind on its own.
    InputManager input(nullptr);
    PlayerSelection selection;
    selection.setCurrentAction(SelectedAction::castSpell);
    EXPECT_EQ(input.mHoverKind, SelectionEntityWanted::creatureAliveAllied);
    selection.setNewSpellType(static_cast<SpellType>(7)); // slow: enemies
    EXPECT_EQ(input.mHoverKind, SelectionEntityWanted::creatureAliveEnemy);
    selection.setNewSpellType(static_cast<SpellType>(1)); // summon worker: no entity
    EXPECT_EQ(input.mHoverKind, SelectionEntityWanted::none);
    {
        ConfigTest::ScopedLog log;
        selection.setNewSpellType(static_cast<SpellType>(11));
    }
    EXPECT_EQ(input.mHoverKind, SelectionEntityWanted::none);
    selection.setCurrentAction(SelectedAction::none);
    EXPECT_EQ(input.mHoverKind, SelectionEntityWanted::creatureAliveAllied);
}

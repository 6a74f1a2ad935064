// The skills' buttons on the in-game screen: every HUD button of a room, trap or spell
// selects its own kind, once, and every skill-tree button toggles its own skill and
// redraws the window only when the queue changed.

#include "GameScreenFixture.h"

#include "entities/Tile.h"
#include "game/PlayerSelection.h"
#include "game/SkillManager.h"
#include "game/SkillType.h"
#include "modes/InputManager.h"
#include "rooms/RoomType.h"

#include <CEGUI/CEGUI.h>

using namespace gamescreen;

namespace
{
void click(CEGUI::Window* root, const std::string& path)
{
    CEGUI::WindowEventArgs args(root->getChild(path));
    root->getChild(path)->fireEvent(CEGUI::PushButton::EventClicked, args);
}
}

TEST_F(GameScreenTest, EveryHudSkillButtonSelectsItsOwnKind)
{
    CEGUI::Window* root = mode().getRootWindow();
    PlayerSelection& selection = mode().getPlayerSelection();
    int buttons = 0;
    SkillManager::resetSkillTreeWindow([&](const std::string&, const std::string& mainTabButton, const std::string&,
        SkillType type) {
        const SkillDef* def = SkillManager::getSkillDef(type);
        ASSERT_NE(def, nullptr);
        ASSERT_TRUE(root->isChild(mainTabButton)) << mainTabButton;
        selection.setCurrentAction(SelectedAction::none);
        click(root, mainTabButton);
        ++buttons;
        const uint32_t unlocked = static_cast<uint32_t>(def->getUnlockedType());
        switch (def->getKindIndex())
        {
            case 0:
                EXPECT_EQ(selection.getCurrentAction(), SelectedAction::buildRoom) << mainTabButton;
                EXPECT_EQ(static_cast<uint32_t>(selection.getNewRoomType()), unlocked) << mainTabButton;
                break;
            case 1:
                EXPECT_EQ(selection.getCurrentAction(), SelectedAction::buildTrap) << mainTabButton;
                EXPECT_EQ(static_cast<uint32_t>(selection.getNewTrapType()), unlocked) << mainTabButton;
                break;
            default:
                EXPECT_EQ(selection.getCurrentAction(), SelectedAction::castSpell) << mainTabButton;
                EXPECT_EQ(static_cast<uint32_t>(selection.getNewSpellType()), unlocked) << mainTabButton;
                EXPECT_EQ(static_cast<int32_t>(input().mHoverKind), PlayerSelection::wantedEntityForSpell(
                    static_cast<SpellType>(unlocked))) << mainTabButton;
                break;
        }
    });
    EXPECT_EQ(buttons, 27);

    // The heal button: its spell, no room or trap, and the player's own hurt creatures.
    click(root, "MainTabControl/Spells/CreatureHealButton");
    EXPECT_EQ(selection.getCurrentAction(), SelectedAction::castSpell);
    EXPECT_EQ(static_cast<uint32_t>(selection.getNewSpellType()), 3u);
    EXPECT_EQ(selection.getNewRoomType(), RoomType::nullRoomType);
    EXPECT_EQ(static_cast<uint32_t>(selection.getNewTrapType()), 0u);
    EXPECT_EQ(input().mHoverKind, SelectionEntityWanted::creatureAliveOwnedHurt);
}

TEST_F(GameScreenTest, SkillTreeButtonsToggleTheirSkillAndRedrawOnlyOnAChange)
{
    CEGUI::Window* root = mode().getRootWindow();
    std::vector<int32_t> toggled;
    int refreshes = 0;
    // Odd skills change the queue, even ones (done or not allowed) do not.
    SkillManager::connectSkillTreeWindow(mode(), root,
        [&](SkillType type) {
            toggled.push_back(static_cast<int32_t>(type));
            return static_cast<int32_t>(type) % 2 == 1;
        },
        [&] { ++refreshes; });

    std::vector<int32_t> expected;
    SkillManager::resetSkillTreeWindow([&](const std::string& treeButton, const std::string&, const std::string& bar,
        SkillType type) {
        ASSERT_TRUE(root->isChild(treeButton)) << treeButton;
        EXPECT_TRUE(root->getChild("SkillTreeWindow/Skills")->isChild(bar)) << bar;
        // The screen's own connection of the button (if any) runs too; this test counts
        // only the calls of its own.
        const size_t before = toggled.size();
        click(root, treeButton);
        ASSERT_EQ(toggled.size(), before + 1) << treeButton;
        EXPECT_EQ(toggled.back(), static_cast<int32_t>(type)) << treeButton;
        expected.push_back(static_cast<int32_t>(type));
    });
    EXPECT_EQ(toggled, expected);
    EXPECT_EQ(toggled.size(), 27u);
    EXPECT_EQ(refreshes, 14);
}

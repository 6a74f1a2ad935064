// The in-game screen's windows: the resource texts of the top bar, the research window in
// which the player orders the research queue (clicked as a player clicks it), the player
// settings rows and the help text, which the wheel scrolls.

#include "GameScreenFixture.h"

#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillType.h"

#include <CEGUI/CEGUI.h>

using namespace gamescreen;

namespace
{
class GameModeWindowsTest : public GameScreenTest
{
protected:
    Seat& seat() { return *localPlayer().getSeat(); }

    //! What a click on the skill's button of the research window does.
    bool selectSkill(SkillType type)
    {
        const bool changed = mode().selectSkill(type);
        if (changed)
            mode().refreshSkillTree(true);
        return changed;
    }

    std::vector<SkillType> pending() const { return mMode->getPendingSkills(); }

    CEGUI::Window* widget(const std::string& path) { return mode().getRootWindow()->getChild(path); }
};
}

TEST_F(GameModeWindowsTest, TheTopBarShowsTheSeatsResources)
{
    struct Row
    {
        double mana;
        double manaDelta;
        const char* manaText;
    };
    const Row rows[] = {{1000.0, -3.0, "1000 -3"}, {250.5, 0.0, "250.5 +0"}, {12.0, 7.0, "12 +7"}};
    for (const Row& row : rows)
    {
        seat().mMana = row.mana;
        seat().mManaDelta = row.manaDelta;
        seat().mGold = 1234;
        seat().mGoldMax = 5000;
        seat().mNumClaimedTiles = 17;
        seat().mNumCreaturesFighters = 2;
        seat().mNumCreaturesFightersMax = 15;
        mode().refreshResourceTexts();
        EXPECT_EQ(widgetText("HorizontalPipe/ManaDisplay"), row.manaText);
        EXPECT_EQ(widgetText("HorizontalPipe/GoldDisplay"), "1234/5000");
        EXPECT_EQ(widgetText("HorizontalPipe/TerritoryDisplay"), "17");
        EXPECT_EQ(widgetText("HorizontalPipe/CreaturesDisplay"), "2/15");
    }
}

TEST_F(GameModeWindowsTest, ObjectivesKeepOnlyTheFontsTheGuiHas)
{
    // A font the GUI lacks would stop the frame that draws it: its tag goes, the text stays.
    const std::pair<std::string, std::string> rows[] = {
        {"[font='NoSuchFont-12'][colour='CCBBBBFF']Goals", "[colour='CCBBBBFF']Goals"},
        {"[font='DejaVuSans-10']a[font='Nope']b", "[font='DejaVuSans-10']ab"},
        {"\\[font='Nope'] literal", "\\[font='Nope'] literal"},
        {"cut [font='Nope", "cut [font='Nope"},
        // The GUI reads a font tag however it is spaced, and other tags besides.
        {"Protect [font = 'NoSuchFont']Warden.", "Protect Warden."},
        {"[ font='Nope']a[font='Nope' ]b[\tfont=\t'Nope']c", "abc"},
        {"[window='Root'][image='Nope']x", "\\[window='Root']\\[image='Nope']x"},
    };
    CEGUI::BasicRenderedStringParser parser;
    for (const auto& row : rows)
    {
        mode().setObjectivesText(row.first);
        EXPECT_EQ(widgetText("ObjectivesWindow/ObjectivesText"), row.second) << row.first;
        // What the GUI draws from it.
        EXPECT_NO_THROW(parser.parse(widget("ObjectivesWindow/ObjectivesText")->getText(), nullptr, nullptr))
            << row.first;
    }
}

TEST_F(GameModeWindowsTest, TheResearchWindowComposesTheQueueAndApplyAloneSendsIt)
{
    // The seat knows the treasury, the dormitory and summoning workers.
    pressKey(sf::Keyboard::F4);
    ASSERT_TRUE(isVisible(GameMode::SkillTreeWindow));
    EXPECT_TRUE(pending().empty());

    // The workshop needs the hatchery (not known yet): the hatchery comes first.
    EXPECT_TRUE(selectSkill(SkillType::roomWorkshop));
    EXPECT_EQ(pending(), (std::vector<SkillType>{SkillType::roomHatchery, SkillType::roomWorkshop}));
    EXPECT_EQ(widget("SkillTreeWindow/Skills/TacticSkills/HatcheryButton")->getText(), "1");
    EXPECT_EQ(widget("SkillTreeWindow/Skills/TacticSkills/WorkshopButton")->getText(), "2");
    // The cannon needs the door too.
    EXPECT_TRUE(selectSkill(SkillType::trapCannon));
    EXPECT_EQ(pending(), (std::vector<SkillType>{SkillType::roomHatchery, SkillType::roomWorkshop,
                             SkillType::trapDoorWooden, SkillType::trapCannon}));
    // Taking the workshop back takes the cannon with it; the door needs no workshop.
    EXPECT_TRUE(selectSkill(SkillType::roomWorkshop));
    EXPECT_EQ(pending(), (std::vector<SkillType>{SkillType::roomHatchery, SkillType::trapDoorWooden}));
    EXPECT_EQ(widget("SkillTreeWindow/Skills/TacticSkills/WorkshopButton")->getText(), "");
    EXPECT_EQ(widget("SkillTreeWindow/Skills/TacticSkills/WoodenDoorTrapButton")->getText(), "2");
    // A known skill's button is disabled and its main-tab button shown; unknown ones hidden.
    EXPECT_TRUE(widget("SkillTreeWindow/Skills/TacticSkills/TreasuryButton")->isDisabled());
    EXPECT_TRUE(widget("MainTabControl/Rooms/TreasuryButton")->isVisible());
    EXPECT_FALSE(widget("MainTabControl/Rooms/WorkshopButton")->isVisible());

    // Cancel sends nothing and forgets the list.
    clickWidget("SkillTreeWindow/CancelButton");
    EXPECT_FALSE(isVisible(GameMode::SkillTreeWindow));
    EXPECT_TRUE(requests().empty());
    EXPECT_TRUE(pending().empty());

    // Apply sends the count and the list.
    pressKey(sf::Keyboard::F4);
    EXPECT_TRUE(selectSkill(SkillType::roomCrypt));
    clickWidget("SkillTreeWindow/ApplyButton");
    EXPECT_FALSE(isVisible(GameMode::SkillTreeWindow));
    ASSERT_EQ(requestTypes(), std::vector<ClientNotificationType>{ClientNotificationType::askSetSkillTree});
    Request request = requests()[0];
    uint32_t count = 0;
    int32_t first = 0;
    int32_t second = 0;
    request.fields >> count >> first >> second;
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(first, static_cast<int32_t>(SkillType::roomLibrary));
    EXPECT_EQ(second, static_cast<int32_t>(SkillType::roomCrypt));
}

TEST_F(GameModeWindowsTest, ForbiddenSkillsAndTheirDependentsCannotBeQueued)
{
    seat().mSkillNotAllowed.push_back(SkillType::roomLibrary);
    mode().refreshSkillTree(true);
    pressKey(sf::Keyboard::F4);
    EXPECT_TRUE(widget("SkillTreeWindow/Skills/MagicSkills/LibraryButton")->isDisabled());
    EXPECT_TRUE(widget("MainTabControl/Rooms/LibraryButton")->isVisible());
    EXPECT_FALSE(selectSkill(SkillType::roomLibrary));
    // The crypt needs the library.
    EXPECT_FALSE(selectSkill(SkillType::roomCrypt));
    EXPECT_TRUE(pending().empty());
    // A done skill changes nothing either.
    EXPECT_FALSE(selectSkill(SkillType::roomTreasury));
    // AutoFill queues every skill that the seat may still research, none of the forbidden.
    clickWidget("SkillTreeWindow/AutoFill");
    EXPECT_FALSE(pending().empty());
    for (SkillType type : pending())
        EXPECT_TRUE(type != SkillType::roomLibrary && type != SkillType::roomCrypt) << static_cast<int>(type);
    clickWidget("SkillTreeWindow/UnselectAll");
    EXPECT_TRUE(pending().empty());
}

TEST_F(GameModeWindowsTest, TheQueueAndTheResearchShowOnTheButtons)
{
    ASSERT_TRUE(seat().setSkillTree({SkillType::roomHatchery, SkillType::roomLibrary}));
    mode().refreshSkillTree(true);
    CEGUI::Window* hatchery = widget("SkillTreeWindow/Skills/TacticSkills/HatcheryButton");
    CEGUI::Window* library = widget("SkillTreeWindow/Skills/MagicSkills/LibraryButton");
    EXPECT_EQ(library->getText(), "2");
    EXPECT_EQ(hatchery->getText(), "1");
    EXPECT_EQ(library->getProperty("StateImageColour"), "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF");
    EXPECT_FALSE(hatchery->isDisabled());
}

TEST_F(GameModeWindowsTest, PlayerRowsListSeatsWithPlayersAndShowNamesLiterally)
{
    // The fixture's seat 2 has no player: one row, seat 1's.
    CEGUI::Window* seats = widget("PlayerSettingsWindow/Seats/SeatsSP");
    EXPECT_TRUE(seats->isChild("TextSeat1"));
    EXPECT_FALSE(seats->isChild("TextSeat2"));
    EXPECT_EQ(seats->getChild("TextSeatPlayerNick1")->getText().rfind("[colour='", 0), 0u);
    EXPECT_NE(seats->getChild("TextSeatPlayerNick1")->getText().find("Tester"), CEGUI::String::npos);

    // The knock-out box follows the seat; Apply hides the window and sends it.
    pressKey(sf::Keyboard::F2);
    auto* box = dynamic_cast<CEGUI::ToggleButton*>(widget("PlayerSettingsWindow/KOCreatureCheckbox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->isSelected(), seat().getKoCreatures());
    clickWidget("PlayerSettingsWindow/KOCreatureCheckbox");
    clickWidget("PlayerSettingsWindow/ApplyButton");
    EXPECT_FALSE(isVisible(GameMode::PlayerSettingsWindow));
    ASSERT_EQ(requestTypes(), std::vector<ClientNotificationType>{ClientNotificationType::askSetPlayerSettings});
    bool ko = false;
    Request request = requests()[0];
    request.fields >> ko;
    EXPECT_EQ(ko, !seat().getKoCreatures());

    // The help window tells the keys.
    const std::string help = widgetText("GameHelpWindow/TextDisplay");
    EXPECT_NE(help.find("Camera controls"), std::string::npos);
    EXPECT_NE(help.find("have fun! ;)"), std::string::npos);
}

// The help is longer than its window: the wheel over it scrolls the text, down and back up,
// and zooms nothing.
TEST_F(GameModeWindowsTest, TheWheelScrollsTheHelpText)
{
    const std::string text = "GameHelpWindow/TextDisplay";
    pressKey(sf::Keyboard::F1);
    ASSERT_TRUE(isVisible("GameHelpWindow"));
    draw();
    ASSERT_TRUE(textScroll(text).overflows());
    EXPECT_FLOAT_EQ(textScroll(text).position, 0.0f);
    const float height = restingCameraHeight();

    const sf::Vector2i pixel = pixelOfWidget(text);
    moveMouse(pixel.x, pixel.y);
    for (int notch = 0; notch < 3; ++notch)
        wheel(-1.0f);
    draw();
    const float down = textScroll(text).position;
    EXPECT_GT(down, 10.0f);
    mStack.screenshot("modes_game_help_scrolled");
    wheel(1.0f);
    draw();
    EXPECT_LT(textScroll(text).position, down);
    EXPECT_GT(textScroll(text).position, 0.0f);
    EXPECT_FLOAT_EQ(restingCameraHeight(), height) << "the wheel zoomed";
}

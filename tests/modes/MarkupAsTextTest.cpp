// Text that another player, a level or a server chose reaches every widget that shows it as
// the text it is, never as the GUI's markup: an unknown font or picture (which would stop
// the GUI's drawing every frame), a colour, an unbalanced "[" and a backslash. The launch
// lists (a level's title and description, a saved game's and a replay's file name, a game
// the master server lists), the seat lobby (the level's name, the nicknames in the seat
// boxes, chat and event lines) and the game screen (its chat and event panes, the objectives,
// a creature's stats window) and the editor (its file dialog and event pane) are filled
// with such texts; the screen still draws, and each
// widget shows the text as typed.

#include "GameScreenFixture.h"
#include "MasterServerStub.h"
#include "MenuTestStack.h"

#include "BDApplication.h"
#include "modes/EditorMode.h"
#include "modes/MenuModeConfigureSeats.h"
#include "modes/MenuModeLoad.h"
#include "modes/MenuModeMasterServerJoin.h"
#include "modes/MenuModeSkirmish.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "network/ChatMessage.h"
#include "network/EventMessage.h"
#include "utils/Helper.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace menutest;

namespace
{
// One a player: the lobby has six seats, the menu's client takes one of them.
const std::vector<std::string> Samples
    = {"[font='NoSuchFont']Mal", "[colour='FFFF0000']x", "[image='nothing']", "open [ bracket", "back\\slash"};
const std::string DESCRIPTION = "LevelWindowFrame/MapDescriptionText";

std::string allSamples()
{
    std::string text;
    for (const std::string& sample : Samples)
        text += (text.empty() ? "" : " ") + sample;
    return text;
}

//! What the GUI shows of a text: the text itself when it is not read as markup, else the
//! text less its tags, each escaped character as itself (an unclosed tag stays as text).
std::string shown(const CEGUI::String& guiText, bool readsMarkup)
{
    const std::string text = guiText.c_str();
    if (!readsMarkup)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size())
            out += text[++i];
        else if (text[i] == '[' && text.find(']', i) != std::string::npos)
            i = text.find(']', i);
        else
            out += text[i];
    }
    return out;
}

std::string shown(const CEGUI::Window* window)
{
    return window != nullptr ? shown(window->getText(), window->isTextParsingEnabled()) : "<no window>";
}

//! The rows of a list as shown.
std::vector<std::string> shownItems(CEGUI::Window* window)
{
    std::vector<std::string> out;
    if (auto* list = dynamic_cast<CEGUI::Listbox*>(window))
        for (std::size_t i = 0; i < list->getItemCount(); ++i)
        {
            auto* item = static_cast<CEGUI::ListboxTextItem*>(list->getListboxItemFromIndex(i));
            out.push_back(shown(item->getText(), item->isTextParsingEnabled()));
        }
    if (auto* list = dynamic_cast<CEGUI::MultiColumnList*>(window))
        for (CEGUI::uint row = 0; row < list->getRowCount(); ++row)
            for (CEGUI::uint column = 0; column < list->getColumnCount(); ++column)
            {
                auto* item = static_cast<CEGUI::ListboxTextItem*>(
                    list->getItemAtGridReference(CEGUI::MCLGridRef(row, column)));
                out.push_back(shown(item->getText(), item->isTextParsingEnabled()));
            }
    return out;
}

bool contains(const std::vector<std::string>& items, const std::string& text)
{
    return std::find(items.begin(), items.end(), text) != items.end();
}

//! The GUI drawn as a frame draws it: a text the GUI cannot draw throws here.
::testing::AssertionResult guiDraws()
{
    try
    {
        CEGUI::System::getSingleton().renderAllGUIContexts();
    }
    catch (const CEGUI::Exception& e)
    {
        return ::testing::AssertionFailure() << e.what();
    }
    return ::testing::AssertionSuccess();
}

//! The current menu drew in its frames (whose guard logs a fault) and draws now.
::testing::AssertionResult draws(MenuStack& s, const std::string& what)
{
    s.frame();
    const ::testing::AssertionResult drawn = guiDraws();
    s.mStack.screenshot("markup_" + what);
    if (!drawn)
        return ::testing::AssertionFailure() << what << ": " << drawn.message();
    if (s.mLog.contains(LogLevel::critical, "a CEGUI exception"))
        return ::testing::AssertionFailure() << what << ": " << s.mLog.problems();
    return ::testing::AssertionSuccess();
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t pos = text.find(from);
    if (pos != std::string::npos)
        text.replace(pos, from.size(), to);
    return text;
}

//! A shipped level with its title and description changed.
std::string levelTitled(const std::string& file, const std::string& name, const std::string& title,
    const std::string& description)
{
    std::string level = TestSupport::readFile(std::string(BD_DATA_DIR) + "levels/" + file);
    level = replaced(level, "Name\t" + name + "\n", "Name\t" + title + "\n");
    const std::size_t start = level.find("Description\t");
    const std::size_t end = level.find('\n', start);
    return level.replace(start, end - start, "Description\t" + description);
}
}

TEST(MarkupAsTextTest, LaunchListsAndTheSeatLobbyShowOthersTextsAsTyped)
{
    MasterServerStub master;
    TestSupport::TempDir dir;
    MenuStack s(TestSupport::writeConfigFolder(dir.path() + "config/", "MasterServerUrl\t" + master.url() + "\n"));
    const std::string typed = allSamples();

    // The user's custom skirmish level: its title and description in the skirmish list.
    const std::string title = Samples[0] + " Barrows";
    TestSupport::writeFile(s.mResources.getUserLevelPathSkirmish() + "Custom.level",
        levelTitled("skirmish/TwinBarrows.level", "Twin Barrows", title, typed));
    s.open<MenuModeSkirmish>(ModeType::menuSkirmish);
    s.chooseComboEntry(dynamic_cast<CEGUI::Combobox*>(s.window("LevelWindowFrame/LevelTypeSelect")), 2);
    ASSERT_TRUE(s.selectListEntry("LevelWindowFrame/LevelSelect", title))
        << ::testing::PrintToString(s.listEntries("LevelWindowFrame/LevelSelect"));
    s.mouseClick("LevelWindowFrame/LevelSelect");
    EXPECT_EQ(shownItems(s.window("LevelWindowFrame/LevelSelect")), std::vector<std::string>{title});
    EXPECT_NE(shown(s.window(DESCRIPTION)).find(typed), std::string::npos) << shown(s.window(DESCRIPTION));
    EXPECT_TRUE(draws(s, "skirmish_list"));

    // A saved game and a replay named so.
    const std::string fileName = Samples[0] + " (" + Samples[1] + ")";
    TestSupport::writeFile(s.mResources.getSaveGamePath() + fileName + ".level",
        levelTitled("skirmish/TwinBarrows.level", "Twin Barrows", title, typed));
    s.open<MenuModeLoad>(ModeType::menuLoadSavedGame);
    ASSERT_TRUE(s.selectListEntry("LevelWindowFrame/SaveGameSelect", fileName + ".level"));
    s.mouseClick("LevelWindowFrame/SaveGameSelect");
    EXPECT_TRUE(contains(shownItems(s.window("LevelWindowFrame/SaveGameSelect")), fileName + ".level"));
    EXPECT_NE(shown(s.window(DESCRIPTION)).find(typed), std::string::npos) << shown(s.window(DESCRIPTION));
    EXPECT_TRUE(draws(s, "load_list"));

    boost::filesystem::create_directories(s.mResources.getReplayDataPath());
    boost::filesystem::copy_file(std::string(BD_TEST_FIXTURES) + "replays/valid.bdr",
        s.mResources.getReplayDataPath() + fileName + ".bdr");
    s.open<MenuModeReplay>(ModeType::menuReplay);
    EXPECT_TRUE(contains(shownItems(s.window("LevelWindowFrame/ReplaySelect")), fileName + ".bdr"));
    EXPECT_TRUE(draws(s, "replay_list"));

    // A game the master server lists: its creator, level and description as announced.
    master.setGames(BDApplication::version + ";uuid-m;" + Samples[0] + ";127.0.0.1;" + std::to_string(s.mPort) + ";"
        + Samples[1] + ";" + Samples[2] + " " + Samples[3] + "\n");
    auto* masterList = s.open<MenuModeMasterServerJoin>(ModeType::menuMasterServerJoin);
    ASSERT_NE(masterList, nullptr);
    ASSERT_TRUE(s.framesUntil([&] { return masterList->getGames().size() == 1u; }));
    auto* games = dynamic_cast<CEGUI::MultiColumnList*>(s.window("LevelWindowFrame/LevelSelect"));
    ASSERT_NE(games, nullptr);
    games->setItemSelectState(CEGUI::MCLGridRef(0, 0), true);
    s.mouseClick("LevelWindowFrame/LevelSelect");
    EXPECT_EQ(shownItems(games), (std::vector<std::string>{Samples[0], Samples[1]}));
    EXPECT_EQ(shown(s.window(DESCRIPTION)), Samples[2] + " " + Samples[3]);
    EXPECT_TRUE(draws(s, "master_list"));

    // The seat lobby of a level so named, hosted by a player so named; the menu's client and
    // four more such players join. Each seat box shows its player as typed.
    const std::string levelName = Samples[0] + " Halls";
    const std::string levelPath = dir.path() + "Halls.level";
    TestSupport::writeFile(levelPath, levelTitled("multiplayer/SixHalls.level", "Six Halls", levelName, typed));
    ASSERT_TRUE(s.mServer.startServer(Samples[0], levelPath, ServerMode::multiPlayer, false));
    std::vector<std::unique_ptr<servertest::RawClient>> players;
    // Each from a machine of its own: one address holds only a few places.
    auto join = [&](const std::string& nick) {
        players.push_back(std::make_unique<servertest::RawClient>());
        ASSERT_TRUE(players.back()->connect(
            static_cast<uint16_t>(s.mPort), "127.0.0." + std::to_string(1 + players.size())));
        players.back()->handshake(nick, ServerMode::multiPlayer);
        players.back()->sendType(ClientNotificationType::readyForSeatConfiguration);
    };
    join(Samples[0]);
    ASSERT_NO_FATAL_FAILURE(s.joinByAddress("Guest"));
    ASSERT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && lobby->getPlayers().size() == 2u;
    })) << s.mLog.problems();
    auto* lobby = s.current<MenuModeConfigureSeats>();
    // One after the other: the lobby's messages go to players still in their hand-shake too.
    for (std::size_t i = 1; i < Samples.size(); ++i)
    {
        join(Samples[i]);
        ASSERT_TRUE(s.framesUntil([&] { return lobby->getPlayers().size() == i + 2; })) << s.mLog.problems();
    }
    const std::vector<std::pair<int32_t, std::string>> seated = {
        {1, Samples[0]}, {2, "Guest"}, {3, Samples[1]}, {4, Samples[2]}, {5, Samples[3]}, {6, Samples[4]}};
    ASSERT_TRUE(s.framesUntil([&] {
        for (const auto& seat : seated)
            if (lobby->getPlayerCombo(seat.first) == nullptr
                || std::string(lobby->getPlayerCombo(seat.first)->getText().c_str()) != seat.second)
                return false;
        return true;
    })) << s.mLog.problems();

    // A player's chat line and a line of the server, both with the texts.
    BDPacket chat;
    chat << ClientNotificationType::chat << typed;
    players.front()->send(chat);
    const std::string chatBox = "ListPlayers/GameChatText";
    ASSERT_TRUE(s.framesUntil([&] { return shown(s.window(chatBox)).find(typed) != std::string::npos; }))
        << shown(s.window(chatBox));
    lobby->addEventMessage(EventMessage(typed, EventMessageType::help));

    EXPECT_TRUE(draws(s, "lobby"));
    EXPECT_EQ(shown(s.window("ListPlayers")), "Configure map : " + levelName);
    for (const auto& seat : seated)
    {
        CEGUI::Combobox* combo = lobby->getPlayerCombo(seat.first);
        EXPECT_EQ(shown(combo), seat.second) << seat.first;
        EXPECT_EQ(shown(combo->getEditbox()), seat.second) << seat.first;
        std::vector<std::string> items;
        for (std::size_t i = 0; i < combo->getItemCount(); ++i)
        {
            auto* item = static_cast<CEGUI::ListboxTextItem*>(combo->getListboxItemFromIndex(i));
            items.push_back(shown(item->getText(), item->isTextParsingEnabled()));
        }
        for (const std::string& sample : Samples)
            EXPECT_TRUE(contains(items, sample)) << seat.first << " lacks " << sample;
    }
    const std::string chatShown = shown(s.window(chatBox));
    // The event line comes after the chat line.
    const std::size_t chatLine = chatShown.find(Samples[0] + ": " + typed + "\n");
    EXPECT_NE(chatLine, std::string::npos) << chatShown;
    EXPECT_NE(chatShown.find(" " + typed + "\n", chatLine + Samples[0].size() + 2), std::string::npos) << chatShown;
}

namespace
{
class MarkupAsTextScreenTest : public gamescreen::GameScreenTest
{
protected:
    explicit MarkupAsTextScreenTest(ModeType screenType) : GameScreenTest(screenType) {}

    //! The screen drew in its frame (whose guard logs a fault) and draws now.
    void expectDrawn(const std::string& screenshot)
    {
        frame(0.05f);
        EXPECT_TRUE(guiDraws());
        for (const std::string& line : mLog.lines())
            EXPECT_EQ(line.find("a CEGUI exception"), std::string::npos) << line;
        mStack.screenshot(screenshot);
    }
};

class MarkupAsTextGameTest : public MarkupAsTextScreenTest
{
protected:
    MarkupAsTextGameTest() : MarkupAsTextScreenTest(ModeType::game) {}
};

class MarkupAsTextEditorTest : public MarkupAsTextScreenTest
{
protected:
    MarkupAsTextEditorTest() : MarkupAsTextScreenTest(ModeType::editor) {}
};
}

TEST_F(MarkupAsTextGameTest, TheGameScreensPanesAndWindowsShowOthersTextsAsTyped)
{
    const std::string typed = allSamples();
    auto shownAt = [this](const std::string& path) { return shown(mode().getRootWindow()->getChild(path)); };

    // A player's chat line, the server's event line.
    mode().addChatMessage(ChatMessage(Samples[0], typed, map().getSeatById(2)));
    mode().addEventMessage(new EventMessage(typed, EventMessageType::seat));
    frame(0.0f);
    EXPECT_EQ(shownAt("GameChatWindow/GameChatText"), Samples[0] + ": " + typed + "\n");
    EXPECT_EQ(shownAt("GameEventText"), " " + typed + "\n");

    // The objectives as the server writes them (the level's words escaped, its own tags
    // kept), and a font tag no server of the game writes.
    mode().setObjectivesText(
        "[font='NoSuchFont'][colour='FFFF0000']Protect the creature named " + Helper::escapeGuiMarkup(typed) + ".\n");
    EXPECT_EQ(shownAt(Gui::gameObjectivesText), "Protect the creature named " + typed + ".\n");

    // A creature the level named so, and its stats window with the server's text.
    Creature* named = new Creature(&map(), creature("Delver1")->getDefinition(), map().getSeatById(2),
        Ogre::Vector3(9.0f, 5.0f, 0.0f));
    named->setName(Samples[0]);
    map().addCreature(named);
    named->createStatsWindow();
    ASSERT_NE(named->getStatsWindow(), nullptr);
    BDPacket stats;
    stats << Samples[0] << ("[colour='FFFFFFFF']Name: " + Helper::escapeGuiMarkup(typed));
    mClient->handle(ServerNotificationType::notifyCreatureInfo, stats);
    EXPECT_EQ(shown(named->getStatsWindow()),
        Samples[0] + " (" + named->getDefinition()->getClassName() + ")");
    EXPECT_EQ(shown(named->getStatsWindow()->getChild("TextDisplay")), "Name: " + typed);

    for (const std::string& path : {GameMode::ObjectivesWindow, std::string("GameChatWindow")})
        mode().getRootWindow()->getChild(path)->show();
    expectDrawn("markup_game");
}

TEST_F(MarkupAsTextEditorTest, TheEditorsFileDialogAndEventPaneShowOthersTextsAsTyped)
{
    const std::string typed = allSamples();
    auto& editor = static_cast<EditorMode&>(screen());
    CEGUI::Window* root = screen().getRootWindow();

    // A level file so named, with such a description, in the load dialog's folder.
    const std::string folder = mDir.path() + "levels/";
    const std::string fileName = Samples[0] + " (" + Samples[1] + ").level";
    boost::filesystem::create_directories(folder);
    TestSupport::writeFile(
        folder + fileName, levelTitled("skirmish/TwinBarrows.level", "Twin Barrows", Samples[0], typed));
    editor.showLoadDialog();
    root->getChild("MenuEditorLoad/LevelWindowFrame/FilePath")->setText(Gui::toGuiString(folder));
    editor.refreshLoadList();
    auto* list = static_cast<CEGUI::Listbox*>(root->getChild("MenuEditorLoad/LevelWindowFrame/LevelSelect"));
    const std::vector<std::string> listed = shownItems(list);
    ASSERT_TRUE(contains(listed, fileName)) << ::testing::PrintToString(listed);
    const auto row = std::find(listed.begin(), listed.end(), fileName) - listed.begin();
    list->setItemSelectState(static_cast<std::size_t>(row), true);
    editor.onLoadListClicked();
    const std::string description = shown(root->getChild("MenuEditorLoad/LevelWindowFrame/MapDescriptionText"));
    EXPECT_NE(description.find(typed), std::string::npos) << description;

    // A line of the server in the event pane.
    BDPacket event;
    event << typed << EventMessageType::help;
    mClient->handle(ServerNotificationType::chatServer, event);
    frame(0.0f);
    EXPECT_EQ(shown(root->getChild("GameEventText")), " " + typed + "\n");

    expectDrawn("markup_editor");
}

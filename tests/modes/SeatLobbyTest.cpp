// The seat lobby on the real GUI with the real server: the rows and choices each seat offers,
// the host's choices going through the server to every client, a human on one seat at most,
// players arriving and leaving, a crowd of strangers coming and going that never stops the
// frames, the server refusing an unconfigured start, a guest's locked lobby, chat shown as
// typed and following its newest line, the guest turned away when the host gives it no seat,
// a lobby whose server stops, and a joiner whose nickname the server refuses; a guest turned
// away is back at the join screen, told why, its nickname kept.

#include "MenuTestStack.h"

#include "game/Player.h"
#include "game/Seat.h"
#include "modes/MenuModeConfigureSeats.h"
#include "modes/MenuModeMultiplayerServer.h"
#include "network/BDPacket.h"
#include "network/ChatMessage.h"
#include "network/ClientNotification.h"
#include "render/Gui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

using namespace menutest;

namespace
{
std::string comboText(CEGUI::Combobox* combo)
{
    return combo != nullptr ? std::string(combo->getText().c_str()) : "<no combo>";
}

std::vector<std::string> comboItems(CEGUI::Combobox* combo)
{
    std::vector<std::string> items;
    if (combo != nullptr)
        for (std::size_t i = 0; i < combo->getItemCount(); ++i)
            items.push_back(combo->getListboxItemFromIndex(i)->getText().c_str());
    return items;
}

void chooseByText(MenuStack& s, CEGUI::Combobox* combo, const std::string& text)
{
    ASSERT_NE(combo, nullptr);
    for (std::size_t i = 0; i < combo->getItemCount(); ++i)
    {
        if (combo->getListboxItemFromIndex(i)->getText() == text)
        {
            s.chooseComboEntry(combo, i);
            return;
        }
    }
    FAIL() << "no item " << text;
}

//! Whether a multi-line text, as the last frame drew it, shows its end; with whether it holds
//! more than it shows.
bool showsEnd(CEGUI::Window* text, bool& overflows)
{
    const auto* bar = text != nullptr ? dynamic_cast<CEGUI::Scrollbar*>(text->getChild("__auto_vscrollbar__")) : nullptr;
    if (bar == nullptr)
        return false;
    overflows = bar->getDocumentSize() > bar->getPageSize();
    return bar->getScrollPosition() >= bar->getDocumentSize() - bar->getPageSize() - 1.0f;
}

//! A raw client through the hand-shake and into the lobby.
void joinLobby(servertest::RawClient& raw, uint16_t port, const std::string& nick, ServerMode mode)
{
    ASSERT_TRUE(raw.connect(port));
    raw.handshake(nick, mode);
    raw.sendType(ClientNotificationType::readyForSeatConfiguration);
}

//! "Host" hosts the level from the hosting screen, up to its own lobby, where it may configure
//! the seats and sits on the first.
void hostUpToTheLobby(MenuStack& s, const std::string& level)
{
    s.mConfig.setUserSetting(UserConfig::Category::game, UserConfig::NICKNAME, "Host");
    s.open<MenuModeMultiplayerServer>(ModeType::menuMultiplayerServer);
    ASSERT_TRUE(s.selectListEntry("LevelWindowFrame/LevelSelect", level));
    s.click("LevelWindowFrame/ServerButton");
    ASSERT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && lobby->canConfigure() && comboText(lobby->getPlayerCombo(1)) == "Host";
    })) << s.mLog.problems();
}
}

TEST_F(MenuTest, HostChoosesSeatsThroughTheServerWhichRefusesAnUnconfiguredStart)
{
    ASSERT_NO_FATAL_FAILURE(hostUpToTheLobby(s, "Six Halls"));
    auto* lobby = s.current<MenuModeConfigureSeats>();

    // Six rows, 30 pixels apart, each seat's name in its colour.
    ASSERT_EQ(lobby->getSeatIds(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    CEGUI::Window* text3 = s.window("ListPlayers/TextSeat3");
    ASSERT_NE(text3, nullptr);
    EXPECT_FLOAT_EQ(text3->getArea().d_min.d_y.d_offset, 65.0f + 60.0f);
    EXPECT_EQ(std::string(text3->getText().c_str()),
        MenuModeConfigureSeats::seatColourMarkup(*s.clientMap().getSeatById(3)) + "Seat 3");

    // What each kind of seat offers: "Human" seats humans only, "Choice" seats keepers too;
    // the level's factions are fixed; three teams to choose from, none chosen yet.
    const struct
    {
        int32_t seat;
        std::vector<std::string> players;
    } seats[] = {{1, {"Host"}}, {2, {"Host"}}, {3, {"AI Easy", "AI Normal", "Host"}}, {6, {"AI Easy", "AI Normal", "Host"}}};
    for (const auto& seat : seats)
    {
        SCOPED_TRACE(seat.seat);
        EXPECT_EQ(comboItems(lobby->getPlayerCombo(seat.seat)), seat.players);
        EXPECT_FALSE(lobby->getPlayerCombo(seat.seat)->isDisabled());
        EXPECT_EQ(comboItems(lobby->getFactionCombo(seat.seat)).size(), 1u);
        EXPECT_TRUE(lobby->getFactionCombo(seat.seat)->isDisabled());
        EXPECT_EQ(comboItems(lobby->getTeamCombo(seat.seat)), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_FALSE(lobby->getTeamCombo(seat.seat)->isDisabled());
        EXPECT_EQ(comboText(lobby->getTeamCombo(seat.seat)), "");
    }

    // A guest arrives: every lobby learns of it, the server puts it on the free "Human" seat.
    servertest::RawClient guest;
    joinLobby(guest, static_cast<uint16_t>(s.mPort), "Guest", ServerMode::multiPlayer);
    ASSERT_TRUE(s.framesUntil([&] { return comboText(lobby->getPlayerCombo(2)) == "Guest"; })) << s.mLog.problems();
    ASSERT_EQ(lobby->getPlayers().size(), 2u);
    EXPECT_EQ(comboItems(lobby->getPlayerCombo(4)), (std::vector<std::string>{"AI Easy", "AI Normal", "Guest", "Host"}));

    // The host moves the guest to seat 3: seat 2 loses it, and the server's table says the same.
    chooseByText(s, lobby->getPlayerCombo(3), "Guest");
    EXPECT_EQ(comboText(lobby->getPlayerCombo(2)), "");
    ASSERT_TRUE(s.framesUntil([&] {
        return comboText(lobby->getPlayerCombo(3)) == "Guest" && comboText(lobby->getPlayerCombo(2)).empty();
    }));
    s.frame();
    EXPECT_EQ(comboText(lobby->getPlayerCombo(3)), "Guest");

    // Another player comes and goes: it appears in the choices and leaves them again.
    {
        servertest::RawClient passer;
        joinLobby(passer, static_cast<uint16_t>(s.mPort), "Passer", ServerMode::multiPlayer);
        ASSERT_TRUE(s.framesUntil([&] { return lobby->getPlayers().size() == 3u; }));
        EXPECT_EQ(comboText(lobby->getPlayerCombo(2)), "Passer");
        passer.close();
    }
    ASSERT_TRUE(s.framesUntil([&] { return lobby->getPlayers().size() == 2u; }));
    EXPECT_EQ(comboItems(lobby->getPlayerCombo(5)), (std::vector<std::string>{"AI Easy", "AI Normal", "Guest", "Host"}));
    ASSERT_TRUE(s.framesUntil([&] { return comboText(lobby->getPlayerCombo(2)).empty(); }));

    // Seats without a team or a player: the server refuses to start, the lobby stays and its
    // chat box tells the host what is missing.
    auto launchRefused = [&](const std::string& line, const std::string& shown) {
        s.click("ListPlayers/LaunchGameButton");
        s.mClient.sendClientNotifications();
        EXPECT_TRUE(s.mLog.waitFor(LogLevel::critical, line)) << s.mLog.problems();
        EXPECT_TRUE(s.framesUntil([&] { return s.text("ListPlayers/GameChatText").find(shown) != std::string::npos; }))
            << s.text("ListPlayers/GameChatText");
        EXPECT_EQ(s.currentMode(), ModeType::menuConfigureSeats);
    };
    launchRefused("player not configured seatId=1, ConfigTeamId=-1", "The game cannot start: choose a team for seat 1.");
    for (int32_t seat = 1; seat <= 6; ++seat)
        chooseByText(s, lobby->getTeamCombo(seat), seat <= 3 ? "1" : "2");
    ASSERT_TRUE(s.framesUntil([&] { return comboText(lobby->getTeamCombo(6)) == "2"; }));
    launchRefused("player not configured seatId=2, ConfigPlayerId=-1", "The game cannot start: choose a player for seat 2.");

    // A "Human" seat takes humans only: the guest goes back to seat 2, keepers play the rest.
    chooseByText(s, lobby->getPlayerCombo(2), "Guest");
    for (int32_t seat : {3, 4, 5, 6})
        chooseByText(s, lobby->getPlayerCombo(seat), "AI Normal");
    ASSERT_TRUE(s.framesUntil([&] { return comboText(lobby->getPlayerCombo(6)) == "AI Normal"; }));
    s.click("ListPlayers/LaunchGameButton");
    s.mClient.sendClientNotifications();

    // The game starts with the seats as chosen: every client learns who plays which seat in
    // which team (the in-game screen is another test's: this client stops here).
    BDPacket packet;
    ASSERT_TRUE(guest.expect(ServerNotificationType::clientAccepted, packet)) << s.mLog.problems();
    double turnsPerSecond = 0.0;
    int32_t count = 0;
    packet >> turnsPerSecond >> count;
    std::map<int32_t, std::pair<std::string, int32_t>> bySeat;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string nick;
        int32_t playerId = 0;
        int32_t seatId = 0;
        int32_t teamId = 0;
        ASSERT_TRUE(packet >> nick >> playerId >> seatId >> teamId);
        bySeat[seatId] = {nick, teamId};
    }
    EXPECT_EQ(bySeat[1], std::make_pair(std::string("Host"), 1));
    EXPECT_EQ(bySeat[2], std::make_pair(std::string("Guest"), 1));
    EXPECT_EQ(bySeat[3], std::make_pair(std::string("Keeper AI normal 3"), 1));
    EXPECT_EQ(bySeat[6], std::make_pair(std::string("Keeper AI normal 6"), 2));
    ASSERT_TRUE(guest.expect(ServerNotificationType::startGameMode, packet));
    int32_t guestSeat = 0;
    packet >> guestSeat;
    EXPECT_EQ(guestSeat, 2);
}

// Strangers join the host's lobby and leave again as fast as they can, from three addresses
// (each round brings every member the newcomer, a seat table and its leave): the lobby draws
// frame after frame while they still come, shows a guest's chat line while they still come,
// and, once they stop, offers the players who stayed and no one else: its network step takes a
// bounded time a frame whatever comes.
TEST_F(MenuTest, TheLobbyKeepsDrawingAndShowsChatWhileStrangersComeAndGo)
{
    ASSERT_NO_FATAL_FAILURE(hostUpToTheLobby(s, "Four Hollows"));
    auto* lobby = s.current<MenuModeConfigureSeats>();
    const uint16_t port = static_cast<uint16_t>(s.mPort);
    servertest::RawClient guest;
    BDPacket packet;
    ASSERT_NO_FATAL_FAILURE(guest.joinLobby(port, "Guest", packet, "127.0.0.2"));
    ASSERT_TRUE(s.framesUntil([&] { return comboText(lobby->getPlayerCombo(2)) == "Guest"; })) << s.mLog.problems();

    // Each stranger: hello, levelOK, its nickname and the lobby's join in one write, then the
    // seat table, then it goes. For 20 s at most.
    std::atomic<bool> stop(false);
    std::atomic<bool> over(false);
    std::atomic<uint64_t> rounds(0);
    std::vector<std::thread> strangers;
    for (int t = 0; t < 3; ++t)
        strangers.emplace_back([&, t] {
            sf::Clock clock;
            for (uint64_t round = 0; !stop && clock.getElapsedTime().asSeconds() < 20.0f; ++round)
            {
                servertest::RawClient stranger;
                if (!stranger.connect(port, "127.0.0.1" + std::to_string(t)))
                    continue;
                BDPacket hello;
                hello << ClientNotificationType::hello << servertest::RawClient::goodVersion();
                BDPacket levelOk;
                levelOk << ClientNotificationType::levelOK;
                BDPacket nick;
                nick << ClientNotificationType::setNick << ("s" + std::to_string(t) + "x" + std::to_string(round));
                BDPacket ready;
                ready << ClientNotificationType::readyForSeatConfiguration;
                std::vector<char> bytes;
                for (const BDPacket* message : {&hello, &levelOk, &nick, &ready})
                {
                    const std::vector<char> framed = servertest::RawClient::frame(*message);
                    bytes.insert(bytes.end(), framed.begin(), framed.end());
                }
                stranger.sendRaw(bytes.data(), bytes.size());
                BDPacket table;
                if (stranger.expect(ServerNotificationType::seatConfigurationRefresh, table))
                    ++rounds;
                stranger.close();
            }
            over = true;
        });
    const auto stopStrangers = [&] {
        stop = true;
        for (std::thread& stranger : strangers)
            stranger.join();
    };
    sf::Clock clock;
    while (rounds < 100 && clock.getElapsedTime().asSeconds() < 10.0f)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Frames while they come, and the guest's line shown while they still come.
    int frames = 0;
    for (; frames < 30 && !over; ++frames)
        s.frame();
    BDPacket chat;
    chat << ClientNotificationType::chat << std::string("said in the crowd");
    guest.send(chat);
    const bool shown = s.framesUntil(
        [&] { return over || s.text("ListPlayers/GameChatText").find("said in the crowd") != std::string::npos; });
    const bool stillComing = !over;
    const uint64_t roundsSeen = rounds;
    stopStrangers();
    EXPECT_EQ(frames, 30) << roundsSeen << " rounds";
    EXPECT_TRUE(shown && stillComing) << roundsSeen << " rounds\n" << s.text("ListPlayers/GameChatText");

    // Once they stopped, every row offers the host and the guest, and no stranger.
    ASSERT_TRUE(s.framesUntil([&] {
        return lobby->getPlayers().size() == 2u
            && comboItems(lobby->getPlayerCombo(4)) == std::vector<std::string>{"AI Easy", "AI Normal", "Guest", "Host"};
    })) << s.mLog.problems();
    EXPECT_EQ(comboText(lobby->getPlayerCombo(2)), "Guest");
}

TEST_F(MenuTest, GuestLobbyIsLockedShowsChatAsTypedAndIsLeftWhenTheHostGivesNoSeat)
{
    ASSERT_TRUE(s.mServer.startServer("Boss", std::string(BD_DATA_DIR) + "levels/multiplayer/FourHollows.level",
        ServerMode::multiPlayer, false));
    servertest::RawClient host;
    joinLobby(host, static_cast<uint16_t>(s.mPort), "Boss", ServerMode::multiPlayer);
    BDPacket packet;
    ASSERT_TRUE(host.expect(ServerNotificationType::playerConfigChange, packet));

    ASSERT_NO_FATAL_FAILURE(s.joinByAddress("Guest"));
    EXPECT_EQ(s.status(), "Loading...");
    ASSERT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && lobby->getPlayers().size() == 2u && comboText(lobby->getPlayerCombo(2)) == "Guest";
    })) << s.mLog.problems();
    auto* lobby = s.current<MenuModeConfigureSeats>();

    // Not the host: everything is shown, nothing can be changed, launching sends nothing.
    EXPECT_FALSE(lobby->canConfigure());
    EXPECT_EQ(s.text("ListPlayers"), "Configure map : Four Hollows");
    EXPECT_EQ(comboText(lobby->getPlayerCombo(1)), "Boss");
    for (int32_t seat : lobby->getSeatIds())
    {
        EXPECT_TRUE(lobby->getFactionCombo(seat)->isDisabled());
        EXPECT_TRUE(lobby->getPlayerCombo(seat)->isDisabled());
        EXPECT_TRUE(lobby->getTeamCombo(seat)->isDisabled());
    }
    EXPECT_TRUE(s.window("ListPlayers/LaunchGameButton")->isDisabled());
    s.click("ListPlayers/LaunchGameButton");
    EXPECT_TRUE(s.mClient.getQueuedNotifications().empty());

    // Chat: what a player types is shown as typed, markup included, and the frame draws it.
    s.window("ListPlayers/GameChatEditBox")->setText("hi [image='Nowhere/Nothing'] \\o/");
    CEGUI::WindowEventArgs accepted(s.window("ListPlayers/GameChatEditBox"));
    s.window("ListPlayers/GameChatEditBox")->fireEvent(CEGUI::Editbox::EventTextAccepted, accepted,
        CEGUI::Editbox::EventNamespace);
    EXPECT_EQ(s.text("ListPlayers/GameChatEditBox"), "");
    s.mClient.sendClientNotifications();
    ASSERT_TRUE(host.expect(ServerNotificationType::chat, packet));
    ASSERT_TRUE(s.framesUntil([&] { return s.text("ListPlayers/GameChatText").find("hi") != std::string::npos; }));
    const std::string chat = s.text("ListPlayers/GameChatText");
    EXPECT_NE(chat.find("Guest[colour='FFFFFFFF']: hi \\[image='Nowhere/Nothing'] \\\\o/\n"), std::string::npos) << chat;
    s.frame();
    s.mStack.screenshot("modes_lobby_guest_chat");

    // More lines than the box holds: each newest one shows as the frame draws it.
    bool overflows = false;
    for (int n = 1; n <= 14; ++n)
    {
        lobby->addChatMessage(ChatMessage("Boss", "line " + std::to_string(n), nullptr));
        s.frame();
        EXPECT_TRUE(showsEnd(s.window("ListPlayers/GameChatText"), overflows)) << "line " << n << " hidden";
    }
    EXPECT_TRUE(overflows);
    s.mStack.screenshot("modes_lobby_chat_newest_line");

    // A flood within one frame: the box keeps its newest lines, the oldest go, the newest shows.
    for (int n = 1; n <= 1500; ++n)
        lobby->addChatMessage(ChatMessage("Boss", "flood " + std::to_string(10000 + n) + std::string(240, '.'), nullptr));
    s.frame();
    const std::string flooded = s.text("ListPlayers/GameChatText");
    EXPECT_LE(static_cast<std::size_t>(std::count(flooded.begin(), flooded.end(), '\n')), Gui::TEXT_PANE_MAX_LINES);
    EXPECT_NE(flooded.find("flood 11500"), std::string::npos);
    EXPECT_EQ(flooded.find("flood 10001"), std::string::npos);
    EXPECT_EQ(flooded.find("line 1\n"), std::string::npos);
    EXPECT_TRUE(showsEnd(s.window("ListPlayers/GameChatText"), overflows));

    // A damaged table from the server: logged, nothing breaks.
    {
        BDPacket shortTable;
        shortTable << int32_t(1) << true;
        lobby->refreshSeatConfiguration(shortTable);
        EXPECT_TRUE(s.mLog.contains(LogLevel::critical, "packet >> factionIndex"));
        BDPacket wrongSeat;
        wrongSeat << int32_t(7) << false << false << false;
        lobby->refreshSeatConfiguration(wrongSeat);
        EXPECT_TRUE(s.mLog.contains(LogLevel::critical, "seatId=1, seatIdPacket=7"));
    }

    // The host plays every seat with its own player and the computer: the guest is turned away.
    BDPacket table;
    table << ClientNotificationType::seatConfigurationRefresh;
    for (int32_t seat = 1; seat <= 4; ++seat)
    {
        const int32_t player = seat == 1 ? 3 : 2; // the host's id is the first human id (3)
        table << seat << true << int32_t(0) << true << player << true << seat;
    }
    host.send(table);
    host.sendType(ClientNotificationType::seatConfigurationSet);
    ASSERT_TRUE(s.framesUntil([&] { return s.currentMode() == ModeType::menuMultiplayerClient; }))
        << s.mLog.problems();
    EXPECT_FALSE(s.mClient.isConnected());
    EXPECT_TRUE(s.mLog.contains(LogLevel::normal, "Rejecting player id=4, nick=Guest"));
    // Back where it joined: told why, with the nickname it typed (not the setting's "Player").
    EXPECT_EQ(s.status(), BDServer::NO_SEAT_AT_START_TEXT);
    EXPECT_EQ(s.text("LevelWindowFrame/NickEdit"), "Guest");
    s.frame();
    s.mStack.screenshot("modes_join_started_without_a_seat");
}

TEST_F(MenuTest, GuestLobbyWhoseServerStopsIsLockedSaysSoAndLeadsToTheMainMenu)
{
    ASSERT_TRUE(s.mServer.startServer("Boss", std::string(BD_DATA_DIR) + "levels/multiplayer/FourHollows.level",
        ServerMode::multiPlayer, false));
    servertest::RawClient host;
    joinLobby(host, static_cast<uint16_t>(s.mPort), "Boss", ServerMode::multiPlayer);
    ASSERT_NO_FATAL_FAILURE(s.joinByAddress("Guest"));
    ASSERT_TRUE(s.framesUntil([&] {
        auto* lobby = s.current<MenuModeConfigureSeats>();
        return lobby != nullptr && comboText(lobby->getPlayerCombo(2)) == "Guest";
    })) << s.mLog.problems();
    CEGUI::Window* lost = s.window("ServerLostWindow");
    ASSERT_NE(lost, nullptr);
    EXPECT_FALSE(lost->isVisible());

    s.mServer.stopServer();
    ASSERT_TRUE(s.framesUntil([&] { return lost->isVisible(); })) << s.mLog.problems();
    for (int i = 0; i < 10; ++i)
        s.frame();
    EXPECT_EQ(s.text("ServerLostWindow/ServerLostText"), "The server closed the game.");
    EXPECT_TRUE(s.window("ListPlayers/LaunchGameButton")->isEffectiveDisabled());
    EXPECT_TRUE(s.window("ListPlayers/BackButton")->isEffectiveDisabled());
    EXPECT_FALSE(s.window("ServerLostWindow/MainMenuButton")->isEffectiveDisabled());
    // Said once in the chat box, whatever the frames after.
    const std::string chat = s.text("ListPlayers/GameChatText");
    EXPECT_EQ(chat.find("The server closed the game."), chat.rfind("The server closed the game.")) << chat;
    EXPECT_NE(chat.find("The server closed the game."), std::string::npos) << chat;
    EXPECT_TRUE(s.mClient.isServerLost());
    s.frame();
    s.mStack.screenshot("modes_lobby_server_lost");

    s.click("ServerLostWindow/MainMenuButton");
    ASSERT_TRUE(s.framesUntil([&] { return s.currentMode() == ModeType::menuMain; }));
    EXPECT_FALSE(s.mClient.isConnected());
}

// A joiner's nickname that the server refuses (another player's, which the join screen's own
// check cannot know): the player is told the server's reason where it stands, never that the
// server closed the game, and is led out; the server's lobby keeps no place for it.
TEST_F(MenuTest, AJoinerWhoseNicknameTheServerRefusesIsToldWhy)
{
    ASSERT_TRUE(s.mServer.startServer("Boss", std::string(BD_DATA_DIR) + "levels/multiplayer/FourHollows.level",
        ServerMode::multiPlayer, false));
    servertest::RawClient first;
    BDPacket joined;
    ASSERT_NO_FATAL_FAILURE(first.joinLobby(static_cast<uint16_t>(s.mPort), "Mal", joined));
    const std::string reason = "Nickname refused: another player has that name.";
    ASSERT_NO_FATAL_FAILURE(s.joinByAddress("mal"));
    const auto told = [&] {
        return s.status() == reason
            || (s.current<MenuModeConfigureSeats>() != nullptr && s.window("ServerLostWindow")->isVisible());
    };
    ASSERT_TRUE(s.framesUntil(told)) << s.mLog.problems();
    for (int i = 0; i < 10; ++i)
        s.frame();
    ASSERT_TRUE(told()) << "screen " << static_cast<int>(s.currentMode()) << ", status '" << s.status() << "'";

    // Whichever screen it reached first, the reason is on it once.
    if (auto* lobby = s.current<MenuModeConfigureSeats>())
    {
        (void)lobby;
        EXPECT_TRUE(s.window("ServerLostWindow")->isVisible());
        EXPECT_EQ(s.text("ServerLostWindow/ServerLostText"), reason);
        const std::string chat = s.text("ListPlayers/GameChatText");
        EXPECT_EQ(chat.find("refused"), chat.rfind("refused")) << chat;
        s.frame();
        s.mStack.screenshot("modes_lobby_nickname_refused");
        s.click("ServerLostWindow/MainMenuButton");
        ASSERT_TRUE(s.framesUntil([&] { return s.currentMode() == ModeType::menuMain; }));
    }
    else
    {
        EXPECT_EQ(s.currentMode(), ModeType::menuMultiplayerClient);
        EXPECT_EQ(s.status(), reason);
        s.frame();
        s.mStack.screenshot("modes_join_nickname_refused");
    }
    EXPECT_FALSE(s.mClient.isConnected());
    EXPECT_FALSE(s.mLog.contains(LogLevel::warning, "Lost the server: The server closed the game."));
}

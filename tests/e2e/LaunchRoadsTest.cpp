// The roads from the main menu into a game and back, driven with real input in the real
// window: a skirmish against a computer keeper through the seat lobby until turns run, saved,
// left for the main menu, loaded again from the load screen and watched as a replay; and a
// multiplayer game that one program hosts through the hosting menu and another joins by
// address, both reaching the lobby and then the same turns; a dedicated server on a port of
// its own joined by "address:port"; a join refused for its nickname, then made to another
// server, whose lobby shows that server's level.

#include "GameWindow.h"
#include "PlayerSteps.h"
#include "MasterServerStub.h"

#include "../network/ServerTestSupport.h"

#include "BDApplication.h"
#include "network/BDPacket.h"
#include "network/ClientNotificationType.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool lobbyShows(const GameWindow::Client& c, int seat, const std::string& player)
{
    return c.text("MenuConfigureSeats/ListPlayers/ComboPlayerSeat" + std::to_string(seat)) == player;
}

//! What the lobby shows, for the failure messages.
std::string lobbyTexts(const GameWindow::Client& c)
{
    std::string out = "mode " + std::to_string(c.mode) + "\n";
    for (const auto& text : c.texts)
        if (text.first.rfind("MenuConfigureSeats/", 0) == 0)
            out += text.first + ": '" + text.second + "'\n";
    return out;
}

//! The creatures of a level file, by name: their seat and position.
struct SavedCreature
{
    int seat = -1;
    double x = 0.0;
    double y = 0.0;
};
std::map<std::string, SavedCreature> creaturesOfLevelFile(const std::string& path)
{
    std::map<std::string, SavedCreature> creatures;
    std::istringstream file(TestSupport::readFile(path));
    std::string line;
    bool inside = false;
    while (std::getline(file, line))
    {
        if (line.rfind("[Creatures]", 0) == 0)
            inside = true;
        else if (line.rfind("[/Creatures]", 0) == 0)
            inside = false;
        else if (inside)
        {
            std::istringstream in(line);
            SavedCreature c;
            std::string name;
            std::string mesh;
            if (in >> c.seat >> name >> mesh >> c.x >> c.y)
                creatures[name] = c;
        }
    }
    return creatures;
}

//! Waits until this client is the lobby's host and the lobby shows the players on their
//! seats (the server has stored them), then takes the launch and waits until the game
//! screen shows turns of the level.
void launchFromLobbyAndPlay(GameWindow& game, const std::map<int, std::string>& seated, const std::string& level,
    int turns, const std::string& screenshot)
{
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        for (const auto& seat : seated)
            if (!lobbyShows(c, seat.first, seat.second))
                return false;
        return c.text("MenuConfigureSeats/ListPlayers") == "Please configure map : " + level;
    })) << lobbyTexts(game.client());
    game.screenshot(screenshot);
    ASSERT_TRUE(game.click("MenuConfigureSeats/ListPlayers/LaunchGameButton")) << lobbyTexts(game.client());
    ASSERT_TRUE(game.waitForMode(MODE_GAME, std::chrono::seconds(60))) << game.log();
    ASSERT_TRUE(game.waitClient([turns](const GameWindow::Client& c) { return c.turn >= turns; },
        std::chrono::seconds(90)))
        << game.log();
}

//! From the game screen back to the main menu through the exit question, keeping the replay.
//! Every game asks with the box unticked, whatever the last game of the window left in it:
//! the player ticks it.
void leaveGameForMainMenu(GameWindow& game)
{
    game.key("Escape");
    std::string yes;
    std::string keepReplay;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        return c.find("ConfirmExit/YesOption", &yes) != nullptr && c.find("ConfirmExit/SaveReplayCheckbox", &keepReplay);
    })) << game.log();
    game.screenshot("launch_confirm_exit");
    EXPECT_FALSE(game.client().isChecked(keepReplay));
    ASSERT_TRUE(game.click(keepReplay));
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.isChecked(keepReplay); }));
    ASSERT_TRUE(game.click(yes));
    ASSERT_TRUE(game.waitForMode(MODE_MAIN)) << game.log();
}
//! Both lobbies show both players on their seats and only the host may launch; the host
//! launches, and both programs then receive the same turns of the same map.
void hostLaunchesAndBothPlayTheSameTurns(GameWindow& host, GameWindow& guest, const std::string& shots)
{
    // Both lobbies show both players on their seats; only the host may launch.
    const auto bothSeated = [](const GameWindow::Client& c) {
        return lobbyShows(c, 1, "Hoster") && lobbyShows(c, 2, "Joiner");
    };
    ASSERT_TRUE(host.waitClient(bothSeated)) << lobbyTexts(host.client());
    ASSERT_TRUE(guest.waitClient(bothSeated)) << lobbyTexts(guest.client());
    EXPECT_FALSE(guest.client().widgets.at("MenuConfigureSeats/ListPlayers/LaunchGameButton").enabled);
    host.screenshot(shots + "_host_lobby");
    guest.screenshot(shots + "_guest_lobby");
    ASSERT_TRUE(host.click("MenuConfigureSeats/ListPlayers/LaunchGameButton"));

    // The lock-step: each client is never ahead of the server, and both reach the same turns.
    for (int turn : {3, 8})
    {
        const auto reached = [turn](const GameWindow::Client& c) { return c.turn >= turn; };
        ASSERT_TRUE(host.waitClient(reached, std::chrono::seconds(60))) << host.log();
        ASSERT_TRUE(guest.waitClient(reached, std::chrono::seconds(60))) << guest.log();
        const int64_t ahead = std::max(host.client().turn, guest.client().turn);
        EXPECT_TRUE(host.waitServer([ahead](const GameWindow::Server& s) { return s.turn >= ahead; }));
    }
    const GameWindow::Client h = host.client();
    const GameWindow::Client g = guest.client();
    EXPECT_EQ(h.localSeat, 1);
    EXPECT_EQ(g.localSeat, 2);
    EXPECT_EQ(h.mapX, g.mapX);
    EXPECT_EQ(h.mapY, g.mapY);
    EXPECT_FALSE(guest.server().present);
}

//! The row of the list's cell with the text; -1 when no cell shows it.
int rowOf(const GameWindow::Client& c, const std::string& list, const std::string& text)
{
    for (const GameWindow::ListItem& item : c.items)
        if (item.list == list && item.text == text)
            return item.index;
    return -1;
}

bool isRowSelected(const GameWindow::Client& c, const std::string& list, const std::string& text)
{
    for (const GameWindow::ListItem& item : c.items)
        if (item.list == list && item.text == text)
            return item.selected;
    return false;
}
}

TEST(LaunchRoadsTest, SkirmishPlayedSavedLoadedAndReplayed)
{
    GameWindow game;
    ASSERT_TRUE(game.started()) << game.startFailure();

    // Main menu -> Skirmish -> a level -> the lobby with a computer keeper -> the game.
    fromMainMenu(game, "StartSkirmishButton", "SkirmishSubMenuWindow", "StartSkirmishButton");
    ASSERT_TRUE(game.waitForMode(MODE_SKIRMISH));
    const std::string list = "MenuSkirmish/LevelWindowFrame/LevelSelect";
    ASSERT_TRUE(game.clickItem(list, "Twin Barrows"));
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        return c.text("MenuSkirmish/LevelWindowFrame/MapDescriptionText").find("Size: 32x24") != std::string::npos;
    }));
    game.screenshot("launch_skirmish_menu");
    ASSERT_TRUE(game.click("MenuSkirmish/LevelWindowFrame/LaunchGameButton"));
    const std::map<int, std::string> seated = {{1, "Player"}, {2, "AI Normal"}};
    launchFromLobbyAndPlay(game, seated, "Twin Barrows", 12, "launch_skirmish_lobby");
    if (HasFatalFailure())
        return;

    // Turns run on the server and reach the client, which plays seat 1 on the level's map.
    const GameWindow::Client playing = game.client();
    EXPECT_EQ(playing.mapX, 32);
    EXPECT_EQ(playing.mapY, 24);
    EXPECT_EQ(playing.localSeat, 1);
    EXPECT_FALSE(playing.paused);
    // The server, which writes its probe apart from the client, is never behind it.
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) { return s.state == 2 && s.turn >= playing.turn; }))
        << game.server().turn;
    game.screenshot("launch_skirmish_game");

    // F5 saves the game into the user's saved games.
    const std::string saves = game.userDir() + "saves/";
    game.key("F5");
    std::vector<std::string> saved;
    ASSERT_TRUE(ChildProcess::waitUntil(std::chrono::seconds(30), [&] {
        saved = filesIn(saves, ".level");
        return saved.size() == 1 && TestSupport::readFile(saved[0]).find("[/Creatures]") != std::string::npos;
    })) << game.log();
    const std::string savedName = boost::filesystem::path(saved[0]).filename().string();
    EXPECT_NE(savedName.find("-SK-TwinBarrows.level"), std::string::npos) << savedName;
    const std::map<std::string, SavedCreature> savedCreatures = creaturesOfLevelFile(saved[0]);
    EXPECT_FALSE(savedCreatures.empty());

    leaveGameForMainMenu(game);
    if (HasFatalFailure())
        return;
    const std::vector<std::string> replays = filesIn(game.userDir() + "replay/", ".bdr");
    ASSERT_EQ(replays.size(), 1u);

    // The load screen lists the save; loading it brings the saved creatures back where they
    // stood, and the game runs on from there.
    fromMainMenu(game, "StartSkirmishButton", "SkirmishSubMenuWindow", "LoadSkirmishButton");
    ASSERT_TRUE(game.waitForMode(MODE_LOAD)) << game.log();
    ASSERT_TRUE(game.clickItem("MenuLoad/LevelWindowFrame/SaveGameSelect", savedName));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuLoad/LevelWindowFrame/MapDescriptionText").find("gold seam") != std::string::npos;
    })) << game.client().text("MenuLoad/LevelWindowFrame/MapDescriptionText");
    game.screenshot("launch_load_menu");
    ASSERT_TRUE(game.click("MenuLoad/LevelWindowFrame/LaunchButton"));
    ASSERT_TRUE(game.waitForMode(MODE_LOBBY)) << game.log();
    ASSERT_TRUE(game.waitServer([&](const GameWindow::Server& s) {
        return s.state == 1 && s.countCreatures() == static_cast<int>(savedCreatures.size());
    })) << game.log();
    for (const GameWindow::Server::Creature& c : game.server().creatures)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(savedCreatures.count(c.name), 1u);
        EXPECT_EQ(savedCreatures.at(c.name).seat, c.seat);
        EXPECT_NEAR(savedCreatures.at(c.name).x, c.x, 0.01);
        EXPECT_NEAR(savedCreatures.at(c.name).y, c.y, 0.01);
    }
    launchFromLobbyAndPlay(game, seated, "Twin Barrows", 3, "launch_loaded_lobby");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(game.client().mapX, 32);
    EXPECT_EQ(game.client().localSeat, 1);
    EXPECT_EQ(game.server().mode, 3); // a loaded game
    game.screenshot("launch_loaded_game");
    leaveGameForMainMenu(game);
    if (HasFatalFailure())
        return;

    // Both games' replays are kept and listed; the first game's plays back without a server
    // up to the turns it recorded.
    std::vector<std::string> bothReplays = filesIn(game.userDir() + "replay/", ".bdr");
    ASSERT_EQ(bothReplays.size(), 2u);
    ASSERT_TRUE(game.click("MenuMain/StartReplayButton"));
    ASSERT_TRUE(game.waitForMode(MODE_REPLAY)) << game.log();
    std::vector<std::string> listed;
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) {
        listed.clear();
        for (const GameWindow::ListItem& item : c.items)
            if (item.list == "MenuReplay/LevelWindowFrame/ReplaySelect")
                listed.push_back(item.text);
        return listed.size() == 2u;
    })) << listed.size();
    for (std::string& path : bothReplays)
        path = boost::filesystem::path(path).filename().string();
    std::sort(listed.begin(), listed.end());
    std::sort(bothReplays.begin(), bothReplays.end());
    EXPECT_EQ(listed, bothReplays);
    const std::string replayName = boost::filesystem::path(replays[0]).filename().string();
    ASSERT_TRUE(game.clickItem("MenuReplay/LevelWindowFrame/ReplaySelect", replayName));
    ASSERT_TRUE(game.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuReplay/LevelWindowFrame/MapDescriptionText").find("gold seam") != std::string::npos;
    })) << game.client().text("MenuReplay/LevelWindowFrame/MapDescriptionText");
    game.screenshot("launch_replay_menu");
    const GameWindow::Server before = game.server();
    ASSERT_TRUE(game.click("MenuReplay/LevelWindowFrame/LaunchReplayButton"));
    ASSERT_TRUE(game.waitForMode(MODE_GAME, std::chrono::seconds(60))) << game.log();
    ASSERT_TRUE(game.waitClient([&](const GameWindow::Client& c) { return c.turn >= playing.turn; },
        std::chrono::seconds(90)))
        << game.log();
    EXPECT_EQ(game.client().mapX, 32);
    EXPECT_EQ(game.client().mapY, 24);
    EXPECT_EQ(game.server().turn, before.turn); // no server plays the replay
    game.screenshot("launch_replay_game");
}

TEST(LaunchRoadsTest, OneProgramHostsAnotherJoinsByAddressAndBothPlayTheSameTurns)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostSunkenCrossing(host));

    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    ASSERT_NO_FATAL_FAILURE(joinByAddress(guest, "Joiner"));

    hostLaunchesAndBothPlayTheSameTurns(host, guest, "launch_address");
}

// A join that the server refuses for its nickname leaves nothing of that server's level in the
// player's program: the address and the nickname stay typed, the map is empty, and the next
// try, on another server with another level, reaches a lobby that shows that level's seats,
// with no CRITICAL line on the way. (Two dedicated servers: Six Halls, whose lobby holds a
// player named "Taken", and Four Hollows.)
TEST(LaunchRoadsTest, AJoinAfterARefusedNicknameShowsTheNextServersLevel)
{
    const int sixHallsPort = TestSupport::freePort();
    const int fourHollowsPort = TestSupport::freePort();
    ASSERT_GT(sixHallsPort, 0);
    ASSERT_GT(fourHollowsPort, 0);
    ASSERT_NE(sixHallsPort, fourHollowsPort);
    TestSupport::TempDir sixHallsDir;
    TestSupport::TempDir fourHollowsDir;
    const std::unique_ptr<ChildProcess> sixHalls
        = startDedicatedServer(sixHallsDir.path(), "SixHalls.level", sixHallsPort);
    const std::unique_ptr<ChildProcess> fourHollows
        = startDedicatedServer(fourHollowsDir.path(), "FourHollows.level", fourHollowsPort);
    ASSERT_TRUE(sixHalls->running() && fourHollows->running());
    servertest::RawClient taken;
    ASSERT_TRUE(servertest::tryJoinLobby(taken, static_cast<uint16_t>(sixHallsPort), "Taken"));

    GameWindow guest;
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    fromMainMenu(guest, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MultiplayerServerJoinButton");
    ASSERT_TRUE(guest.waitForMode(MODE_JOIN));
    const std::string form = "MenuMultiplayerClient/LevelWindowFrame/";
    const std::string status = "MenuMultiplayerClient/LoadingText";
    const std::string sixHallsAddress = "127.0.0.1:" + std::to_string(sixHallsPort);
    typeInto(guest, form + "IpEdit", sixHallsAddress);
    typeInto(guest, form + "NickEdit", "Taken");
    ASSERT_TRUE(guest.click(form + "ClientButton"));
    const std::string refused = BDServer::nicknameRefusal("another player has that name");
    ASSERT_TRUE(guest.waitClient([&](const GameWindow::Client& c) { return c.text(status) == refused; }))
        << guest.client().text(status);
    const GameWindow::Client told = guest.freshClient();
    guest.screenshot("launch_join_nickname_taken");
    EXPECT_EQ(told.mode, MODE_JOIN);
    EXPECT_EQ(told.text(form + "IpEdit"), sixHallsAddress);
    EXPECT_EQ(told.text(form + "NickEdit"), "Taken");
    EXPECT_EQ(told.mapX, 0) << "the refusing server's level stays in the client's map";
    EXPECT_EQ(told.mapY, 0);

    typeInto(guest, form + "IpEdit", "127.0.0.1:" + std::to_string(fourHollowsPort));
    typeInto(guest, form + "NickEdit", "Joiner");
    ASSERT_TRUE(guest.click(form + "ClientButton"));
    ASSERT_TRUE(guest.waitForMode(MODE_LOBBY)) << guest.client().text(status) << guest.log();
    ASSERT_TRUE(guest.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers") == "Please configure map : Four Hollows"
            && lobbyShows(c, 1, "Joiner");
    })) << lobbyTexts(guest.client());
    const GameWindow::Client lobby = guest.freshClient();
    guest.screenshot("launch_join_after_refusal_lobby");
    for (int seat = 1; seat <= 6; ++seat)
        EXPECT_EQ(lobby.has("MenuConfigureSeats/ListPlayers/ComboPlayerSeat" + std::to_string(seat)), seat <= 4)
            << "seat " << seat << "\n" << lobbyTexts(lobby);
    EXPECT_EQ(criticalLines(guest), std::vector<std::string>());
}

// A dedicated server listens on a port of its own; the player's program would use another
// one. Typed as "address:port" the address reaches the server's lobby; a port that is no
// number from 1 to 65535 is refused with a clear message, and no connection is tried.
TEST(LaunchRoadsTest, ADedicatedServerOnAnotherPortIsJoinedByAddressAndPort)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    TestSupport::TempDir serverDir;
    const std::unique_ptr<ChildProcess> server = startDedicatedServer(serverDir.path(), "FourHollows.level", port);
    ASSERT_TRUE(server->running());

    GameWindow guest;
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    fromMainMenu(guest, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MultiplayerServerJoinButton");
    ASSERT_TRUE(guest.waitForMode(MODE_JOIN));
    const std::string form = "MenuMultiplayerClient/LevelWindowFrame/";
    typeInto(guest, form + "NickEdit", "Joiner");
    typeInto(guest, form + "IpEdit", "127.0.0.1:99999");
    ASSERT_TRUE(guest.click(form + "ClientButton"));
    ASSERT_TRUE(guest.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuMultiplayerClient/LoadingText") == "Port must be a number from 1 to 65535.";
    })) << guest.client().text("MenuMultiplayerClient/LoadingText");
    guest.screenshot("launch_join_bad_port");
    EXPECT_EQ(guest.client().mode, MODE_JOIN);
    EXPECT_EQ(guest.log().find("Could not connect to distant server"), std::string::npos);

    typeInto(guest, form + "IpEdit", "127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(guest.click(form + "ClientButton"));
    ASSERT_TRUE(guest.waitForMode(MODE_LOBBY)) << guest.client().text("MenuMultiplayerClient/LoadingText");
    ASSERT_TRUE(guest.waitClient([](const GameWindow::Client& c) {
        return c.text("MenuConfigureSeats/ListPlayers") == "Please configure map : Four Hollows"
            && lobbyShows(c, 1, "Joiner");
    })) << lobbyTexts(guest.client());
    guest.screenshot("launch_join_other_port_lobby");
}

namespace
{
//! A stranger at 127.0.0.2 that holds a dozen connections to the host's port and opens a new
//! one whenever the server closes one: half say nothing, half stop after their nickname.
class ConnectionHolder
{
public:
    explicit ConnectionHolder(int port) : mThread([this, port]() { run(port); }) {}
    ~ConnectionHolder()
    {
        mOver = true;
        mThread.join();
    }
    int opened() const { return mOpened; }

private:
    static int connectFromStranger(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(0x7f000002);
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0
            || ::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof(server)) != 0)
        {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd;
    }

    static void sendFramed(int fd, const BDPacket& packet)
    {
        const std::string bytes = TestSupport::framed(packet);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    //! Whether the server closed it (what it sent is read and dropped).
    static bool closedByServer(int fd)
    {
        char buffer[4096];
        while (true)
        {
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (got > 0)
                continue;
            return got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

    void run(int port)
    {
        std::vector<int> fds(12, -1);
        for (std::size_t round = 0; !mOver; ++round)
        {
            for (std::size_t i = 0; i < fds.size(); ++i)
            {
                if (fds[i] >= 0 && !closedByServer(fds[i]))
                    continue;
                if (fds[i] >= 0)
                    ::close(fds[i]);
                fds[i] = connectFromStranger(port);
                if (fds[i] < 0)
                    continue;
                ++mOpened;
                if (i % 2 == 0)
                    continue;
                BDPacket hello;
                hello << ClientNotificationType::hello << ("Barrowdeep V " + BDApplication::version);
                sendFramed(fds[i], hello);
                BDPacket levelOK;
                levelOK << ClientNotificationType::levelOK;
                sendFramed(fds[i], levelOK);
                BDPacket nick;
                nick << ClientNotificationType::setNick << ("stranger" + std::to_string(round));
                sendFramed(fds[i], nick);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (int fd : fds)
        {
            if (fd >= 0)
                ::close(fd);
        }
    }

    std::atomic<bool> mOver{false};
    std::atomic<int> mOpened{0};
    std::thread mThread;
};
}

// A stranger's address holds as many connections to the hosted game as it can and renews
// each one the server closes, some idle, some parked after their nickname: the guest, typing
// the address and nickname in the join menu, reaches the lobby all the same, and both
// programs play the same turns. (The server bounds the places on the way to the lobby that
// one address holds, so the stranger cannot take them all.)
TEST(LaunchRoadsTest, AGuestJoinsWhileAStrangersAddressHoldsConnectionsOpen)
{
    const int port = TestSupport::freePort();
    ASSERT_GT(port, 0);
    GameWindow host({"--port", std::to_string(port)});
    ASSERT_NO_FATAL_FAILURE(hostSunkenCrossing(host));

    auto stranger = std::make_unique<ConnectionHolder>(port);
    for (int waited = 0; stranger->opened() < 24 && waited < 500; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(stranger->opened(), 24);

    GameWindow guest({"--port", std::to_string(port)});
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    ASSERT_NO_FATAL_FAILURE(joinByAddress(guest, "Joiner"));
    hostLaunchesAndBothPlayTheSameTurns(host, guest, "launch_stranger");
    stranger.reset();
}

TEST(LaunchRoadsTest, OneProgramHostsThroughTheMasterServerAnotherJoinsFromItsListAndBothPlayTheSameTurns)
{
    MasterServerStub master;
    ASSERT_GT(master.port(), 0);
    const std::string constants = "MasterServerUrl\t" + master.url() + "\n";
    GameWindow host({}, std::string(), {}, constants);
    ASSERT_TRUE(host.started()) << host.startFailure();

    // Hosting with the master-server option announces the game when the server starts.
    ASSERT_NO_FATAL_FAILURE(
        hostGame(host, "MasterServerHostButton", MODE_MASTER_HOST, "Hoster", "Sunken Crossing"));
    ASSERT_TRUE(host.waitClient([](const GameWindow::Client& c) { return lobbyShows(c, 1, "Hoster"); }));
    ASSERT_EQ(master.announced(), 1);

    // The other program lists the game; the player picks its row.
    GameWindow guest({}, std::string(), {}, constants);
    ASSERT_TRUE(guest.started()) << guest.startFailure();
    fromMainMenu(guest, "MultiplayerModeButton", "MultiplayerSubMenuWindow", "MasterServerJoinButton");
    ASSERT_TRUE(guest.waitForMode(MODE_MASTER_JOIN));
    const std::string list = "MenuMasterServerJoin/LevelWindowFrame/LevelSelect";
    const std::string description = "MenuMasterServerJoin/LevelWindowFrame/MapDescriptionText";
    ASSERT_TRUE(guest.clickItem(list, "Hoster")) << guest.log();
    ASSERT_TRUE(guest.waitClient([&](const GameWindow::Client& c) {
        return c.text(description).find("Sunken Crossing") != std::string::npos;
    })) << guest.client().text(description);
    EXPECT_EQ(rowOf(guest.client(), list, "Hoster"), 0);
    guest.screenshot("launch_master_list");

    // Another game comes first in the master's list: after the next refresh the picked game
    // is still the selected one, one row further down.
    master.setGames(master.version() + ";uuid-other;Other;127.0.0.1;1;Far Level;Far away\n");
    ASSERT_TRUE(guest.waitClient([&](const GameWindow::Client& c) { return rowOf(c, list, "Other") == 0; },
        std::chrono::seconds(60)));
    const GameWindow::Client refreshed = guest.client();
    EXPECT_EQ(rowOf(refreshed, list, "Hoster"), 1);
    EXPECT_TRUE(isRowSelected(refreshed, list, "Hoster"));
    EXPECT_FALSE(isRowSelected(refreshed, list, "Other"));
    EXPECT_NE(refreshed.text(description).find("Sunken Crossing"), std::string::npos);

    typeInto(guest, "MenuMasterServerJoin/LevelWindowFrame/NickEdit", "Joiner");
    ASSERT_TRUE(guest.click("MenuMasterServerJoin/LevelWindowFrame/ClientButton"));
    ASSERT_TRUE(guest.waitForMode(MODE_LOBBY)) << guest.log();
    hostLaunchesAndBothPlayTheSameTurns(host, guest, "launch_master");
}

#include "ServerTestSupport.h"

#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"

#include <SFML/Network/TcpListener.hpp>

#include <future>
#include <map>
#include <tuple>

using servertest::RawClient;
using servertest::ServerFixture;

namespace
{
//! One seat of a seatConfigurationRefresh: id, then faction, player and team (-1 unset).
using SeatConfig = std::tuple<int32_t, int32_t, int32_t, int32_t>;

std::vector<SeatConfig> readSeatConfiguration(BDPacket& packet, std::size_t nbSeats)
{
    std::vector<SeatConfig> seats;
    for (std::size_t i = 0; i < nbSeats; ++i)
    {
        int32_t id = 0;
        int32_t values[3] = {-1, -1, -1};
        packet >> id;
        for (int32_t& value : values)
        {
            bool isSet = false;
            packet >> isSet;
            if (isSet)
                packet >> value;
        }
        seats.emplace_back(id, values[0], values[1], values[2]);
    }
    EXPECT_TRUE(static_cast<bool>(packet));
    return seats;
}

int64_t readTurn(BDPacket& packet)
{
    int64_t turn = -99;
    packet >> turn;
    return turn;
}

//! Reads the addPlayers list: nick -> id.
std::map<std::string, int32_t> readPlayers(BDPacket& packet)
{
    std::map<std::string, int32_t> players;
    uint32_t count = 0;
    packet >> count;
    for (uint32_t i = 0; i < count && packet; ++i)
    {
        std::string nick;
        int32_t id = 0;
        packet >> nick >> id;
        players[nick] = id;
    }
    return players;
}
}

// The whole road of one player: level, nick, lobby, start, turn 0 and lock-stepped turns.
TEST_F(ServerFixture, HandshakeLobbyAndLockStepTurns)
{
    start(level("small.level"), ServerMode::multiPlayer);
    RawClient client;
    ASSERT_TRUE(client.connect(mPort));

    BDPacket packet;
    client.sendHello(RawClient::goodVersion());
    ASSERT_TRUE(client.expectNext(ServerNotificationType::loadLevel, packet));
    {
        // The level as the client rebuilds it: texts, seats, definitions, then the tiles
        // by material (dirt is not listed).
        std::string version, name, description, music, fightMusic, tileSet;
        int32_t sizeX = 0, sizeY = 0, nbSeats = 0;
        packet >> version >> sizeX >> sizeY >> name >> description >> music >> fightMusic >> tileSet >> nbSeats;
        ASSERT_TRUE(static_cast<bool>(packet));
        EXPECT_EQ(version, RawClient::goodVersion());
        EXPECT_EQ(sizeX, 8);
        EXPECT_EQ(sizeY, 6);
        EXPECT_EQ(name, "Small Cave");
        EXPECT_EQ(music, "Cave.ogg");
        EXPECT_EQ(fightMusic, "Fight.ogg");
        ASSERT_EQ(nbSeats, 3); // the rogue seat and the level's two

        GameMap clientMap(false, GameMapType::gameMap);
        for (int32_t i = 0; i < nbSeats; ++i)
        {
            Seat seat(&clientMap);
            ASSERT_TRUE(seat.importFromPacket(packet));
            EXPECT_EQ(seat.getId(), i);
        }
        int32_t nbDefinitions = 0;
        packet >> nbDefinitions;
        ASSERT_GE(nbDefinitions, 0);
        for (int32_t i = 0; i < nbDefinitions; ++i)
        {
            CreatureDefinition def;
            CreatureDefinition::importFromPacket(packet, def);
        }
        int32_t nbWeapons = 0;
        packet >> nbWeapons;
        for (int32_t i = 0; i < nbWeapons; ++i)
        {
            Weapon weapon;
            Weapon::importFromPacket(packet, weapon);
        }
        // gold, rock, gem, water, lava
        const std::vector<std::vector<std::pair<int32_t, int32_t>>> expected = {
            {{3, 3}}, {{6, 5}}, {{7, 0}}, {{4, 3}}, {{5, 3}}};
        for (const auto& group : expected)
        {
            int32_t count = -1;
            packet >> count;
            ASSERT_TRUE(static_cast<bool>(packet));
            std::vector<std::pair<int32_t, int32_t>> tiles;
            for (int32_t i = 0; i < count; ++i)
            {
                int32_t x = 0, y = 0;
                packet >> x >> y;
                tiles.emplace_back(x, y);
            }
            EXPECT_EQ(tiles, group);
        }
        ASSERT_TRUE(static_cast<bool>(packet));
        EXPECT_TRUE(packet.getPacket().endOfPacket());
    }

    client.sendType(ClientNotificationType::levelOK);
    ASSERT_TRUE(client.expectNext(ServerNotificationType::pickNick, packet));
    ServerMode mode = ServerMode::none;
    packet >> mode;
    EXPECT_EQ(mode, ServerMode::multiPlayer);

    client.sendNick("alice");
    client.sendType(ClientNotificationType::readyForSeatConfiguration);
    // The first player to join is the host, then learns who is there, then the seats.
    ASSERT_TRUE(client.expectNext(ServerNotificationType::playerConfigChange, packet));
    ASSERT_TRUE(client.expectNext(ServerNotificationType::addPlayers, packet));
    EXPECT_EQ(readPlayers(packet), (std::map<std::string, int32_t>{{"alice", 3}}));
    ASSERT_TRUE(client.expectNext(ServerNotificationType::seatConfigurationRefresh, packet));
    // Seat 1 (Human) goes to alice; seat 2 (AI) is a normal computer keeper. The fixture
    // knows no faction, so both get index 0.
    EXPECT_EQ(readSeatConfiguration(packet, 2),
        (std::vector<SeatConfig>{SeatConfig(1, 0, 3, 1), SeatConfig(2, 0, 2, 2)}));

    client.sendType(ClientNotificationType::seatConfigurationSet);
    ASSERT_TRUE(client.expectNext(ServerNotificationType::clientAccepted, packet));
    {
        double turnsPerSecond = 0.0;
        int32_t nbPlayers = 0;
        packet >> turnsPerSecond >> nbPlayers;
        EXPECT_DOUBLE_EQ(turnsPerSecond, BDApplication::turnsPerSecond);
        std::map<std::string, std::tuple<int32_t, int32_t, int32_t>> players;
        for (int32_t i = 0; i < nbPlayers; ++i)
        {
            std::string nick;
            int32_t playerId = 0, seatId = 0, teamId = 0;
            packet >> nick >> playerId >> seatId >> teamId;
            players[nick] = std::make_tuple(playerId, seatId, teamId);
        }
        ASSERT_TRUE(static_cast<bool>(packet));
        EXPECT_EQ(players["alice"], std::make_tuple(3, 1, 1));
        EXPECT_EQ(players["Keeper AI normal 2"], std::make_tuple(0, 2, 2));
    }
    ASSERT_TRUE(client.expectNext(ServerNotificationType::startGameMode, packet));
    {
        int32_t seatId = 0;
        packet >> seatId >> mode;
        EXPECT_EQ(seatId, 1);
        EXPECT_EQ(mode, ServerMode::multiPlayer);
    }

    // Queued during start: the seen tiles of alice's seat come before turn 0.
    ASSERT_TRUE(client.expectNext(ServerNotificationType::restoreEverVisitedTiles, packet)) << mLog.problems();
    ASSERT_TRUE(client.expect(ServerNotificationType::turnStarted, packet));
    EXPECT_EQ(readTurn(packet), 0);

    for (int64_t turn = 0; turn < 3; ++turn)
    {
        client.sendAck(turn);
        ASSERT_TRUE(client.expect(ServerNotificationType::turnStarted, packet)) << turn;
        EXPECT_EQ(readTurn(packet), turn + 1);
        // Each turn tells alice her seat's values and goals.
        ASSERT_TRUE(client.expect(ServerNotificationType::refreshPlayerSeat, packet));
    }

    // The last client leaving a running game ends the server thread.
    client.close();
    auto ended = std::async(std::launch::async, [this]() { return mServer->waitForGameEnd(); });
    if (ended.wait_for(std::chrono::milliseconds(servertest::WAIT_LIMIT_MS)) != std::future_status::ready)
    {
        mServer->requestStop();
        FAIL() << "the server kept running without clients";
    }
    EXPECT_TRUE(ended.get());
}

// Messages that break the hand-shake: the server closes the connection.
TEST_F(ServerFixture, HandshakeRefusals)
{
    start(level("small.level"), ServerMode::multiPlayer);

    struct Case
    {
        const char* what;
        std::function<void(RawClient&)> send;
    };
    const std::vector<Case> cases = {
        {"wrong version", [](RawClient& c) { c.sendHello("Barrowdeep V 0.0.1"); }},
        {"levelOK before hello", [](RawClient& c) { c.sendType(ClientNotificationType::levelOK); }},
        {"nick before the level", [](RawClient& c) { c.sendNick("early"); }},
        {"lobby before the nick", [](RawClient& c) { c.sendType(ClientNotificationType::readyForSeatConfiguration); }},
        {"a message without a type", [](RawClient& c) {
             BDPacket packet;
             packet << true; // one byte: no int32 type to read
             c.send(packet);
         }},
        {"second hello", [](RawClient& c) {
             BDPacket packet;
             c.sendHello(RawClient::goodVersion());
             ASSERT_TRUE(c.expectNext(ServerNotificationType::loadLevel, packet));
             c.sendHello(RawClient::goodVersion());
         }},
    };

    for (const Case& c : cases)
    {
        RawClient client;
        ASSERT_TRUE(client.connect(mPort)) << c.what;
        c.send(client);
        EXPECT_TRUE(client.waitForClose()) << c.what;
    }
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "Server rejected client. Application version mismatch: required= "
        + BDApplication::version + ", received=Barrowdeep V 0.0.1"));
    EXPECT_TRUE(mLog.contains(LogLevel::critical, "packetReceived >> clientCommand"));

    // The server still serves a well-behaved client.
    RawClient good;
    ASSERT_TRUE(good.connect(mPort));
    good.handshake("bob", ServerMode::multiPlayer);
}

// A nickname no player would choose is refused: the joiner is told why, then the connection
// closes, so that it keeps no place (more of them come than the lobby holds connections) and
// the name is never logged. Names of up to 32 characters, wide ones and markup too, are taken,
// without the blanks at their ends. A name that shows nothing, or that reads as the name of a
// player there, is refused too.
TEST_F(ServerFixture, NicknamesNoPlayerWouldChooseAreRefusedWithTheReason)
{
    start(level("small.level"), ServerMode::multiPlayer);
    std::string wide32;
    for (std::size_t i = 0; i < BDServer::MAX_NICKNAME_CHARACTERS; ++i)
        wide32 += "\xC3\xA9"; // é, two bytes
    const std::string controls = "it has control characters";
    const std::string notText = "it is not UTF-8 text";
    const std::string tooLong = "it has more than 32 letters";
    const std::string nothingShows = "it has no visible character";
    const std::string inUse = "another player has that name";
    // The joiner is told why, then its connection closes. Each comes from an address of its
    // own: one address connects only so often.
    std::size_t joiners = 0;
    const auto expectRefused = [this, &joiners](const std::string& nick, const std::string& reason) {
        RawClient client;
        ASSERT_TRUE(client.connect(mPort, "127.0.3." + std::to_string(1 + joiners++)));
        ASSERT_NO_FATAL_FAILURE(client.handshake(nick, ServerMode::multiPlayer));
        EXPECT_TRUE(client.expectChat(BDServer::nicknameRefusal(reason))) << reason << ": '" << nick << "'";
        EXPECT_TRUE(client.waitForClose()) << reason << ": '" << nick << "'";
    };
    const struct
    {
        std::string nick;
        std::string reason;
    } refused[] = {
        {"", "it is empty"},
        {"Mal\a", controls},
        {"Mal\nPlayer id: 3 nickname is: Host", controls},
        {"Mal\x1B[31m", controls},
        {"Mal\xC2\x85", controls},                 // a C1 control
        {"Mal\xE2\x80\xA8", controls},             // a line separator
        {"Mal\xC3(", notText},                      // a cut sequence
        {"Mal\x85", notText},                       // a C1 control's byte alone
        {std::string(33, 'a'), tooLong},
        {wide32 + "\xC3\xA9", tooLong},
    };
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& c : refused)
            ASSERT_NO_FATAL_FAILURE(expectRefused(c.nick, c.reason));
    }
    EXPECT_EQ(mLog.startingWith(LogLevel::warning, "Nickname refused for 127.0.3.").size(), 2 * std::size(refused))
        << mLog.problems();
    EXPECT_TRUE(mLog.startingWith(LogLevel::normal, "Player id: ").empty());
    EXPECT_TRUE(mLog.startingWith(LogLevel::trivial, "Player id: ").empty());

    // They stay: a leave would be told to the next one in its hand-shake. Each comes from a
    // machine of its own (one address holds only a few places).
    const std::string zeroWidth = "\xE2\x80\x8B";
    const struct
    {
        std::string nick;
        std::string taken;
    } accepted[] = {
        {std::string(32, 'a'), std::string(32, 'a')},
        {wide32, wide32},
        {"[font='NoSuchFont']Mal", "[font='NoSuchFont']Mal"},
        {"  Host  ", "Host"},
        {zeroWidth + "\xC2\xA0" + std::string(32, 'z') + " ", std::string(32, 'z')},
        {"Big Al", "Big Al"},
    };
    std::vector<std::unique_ptr<RawClient>> players;
    for (const auto& c : accepted)
    {
        players.push_back(std::make_unique<RawClient>());
        RawClient& client = *players.back();
        ASSERT_TRUE(client.connect(mPort, "127.0.0." + std::to_string(1 + players.size())));
        ASSERT_NO_FATAL_FAILURE(client.handshake(c.nick, ServerMode::multiPlayer));
        client.sendType(ClientNotificationType::readyForSeatConfiguration);
        BDPacket packet;
        ASSERT_TRUE(client.expect(ServerNotificationType::addPlayers, packet)) << c.nick << mLog.problems();
        const std::map<std::string, int32_t> listed = readPlayers(packet);
        EXPECT_EQ(listed.count(c.taken), 1u) << c.nick;
        EXPECT_EQ(listed.count(c.nick), c.nick == c.taken ? 1u : 0u) << c.nick;
    }

    // Names that show nothing, or read as another player's: the joiner is told why.
    const struct
    {
        std::string nick;
        std::string reason;
    } refusedLater[] = {
        {" ", nothingShows},
        {"   ", nothingShows},
        {zeroWidth, nothingShows},
        {zeroWidth + "\xE2\x80\x8C\xEF\xBB\xBF\xC2\xAD", nothingShows}, // joiners, a byte order mark, a soft hyphen
        {"\xC2\xA0\xE3\x80\x80", nothingShows},                        // a no-break and an ideographic space
        {"host", inUse},
        {" HOST" + zeroWidth, inUse},
        {"Ho" + zeroWidth + "st", inUse},
        {std::string(32, 'A'), inUse},
        {"big\xC2\xA0" "al", inUse},
        {" " + std::string(33, 'b') + " ", tooLong},
    };
    for (const auto& c : refusedLater)
        ASSERT_NO_FATAL_FAILURE(expectRefused(c.nick, c.reason));

    // A name is free again once its player left.
    players[3]->close();
    BDPacket packet;
    ASSERT_TRUE(players[0]->expect(ServerNotificationType::removePlayers, packet)) << mLog.problems();
    RawClient again;
    ASSERT_TRUE(again.connect(mPort));
    ASSERT_NO_FATAL_FAILURE(again.handshake("host", ServerMode::multiPlayer));
    again.sendType(ClientNotificationType::readyForSeatConfiguration);
    ASSERT_TRUE(again.expect(ServerNotificationType::addPlayers, packet)) << mLog.problems();
    EXPECT_EQ(readPlayers(packet).count("host"), 1u);
}

// A name needs a character that shows by itself: accents alone, a noncharacter or a
// private-use character are no name, and what turns or tags the text has no place in one. Two
// names that differ in case only, in any script, or in the way their accents are written, are
// one name: "ève" plays, "Ève" is refused. Each connection comes from a machine of its own.
TEST_F(ServerFixture, NamesNeedAVisibleLetterAndCompareCaselessInEveryScript)
{
    start(level("small.level"), ServerMode::multiPlayer);
    int32_t machine = 10;
    const auto nextAddress = [&machine]() { return "127.0.0." + std::to_string(machine++); };
    const auto expectRefused = [&](const std::string& nick, const std::string& reason) {
        RawClient client;
        ASSERT_TRUE(client.connect(mPort, nextAddress()));
        ASSERT_NO_FATAL_FAILURE(client.handshake(nick, ServerMode::multiPlayer));
        EXPECT_TRUE(client.expectChat(BDServer::nicknameRefusal(reason))) << reason << ": '" << nick << "'";
        EXPECT_TRUE(client.waitForClose()) << reason << ": '" << nick << "'";
    };
    const auto expectJoins = [&](const std::string& nick, RawClient& client) {
        ASSERT_TRUE(client.connect(mPort, nextAddress()));
        ASSERT_NO_FATAL_FAILURE(client.handshake(nick, ServerMode::multiPlayer));
        client.sendType(ClientNotificationType::readyForSeatConfiguration);
        BDPacket packet;
        ASSERT_TRUE(client.expect(ServerNotificationType::addPlayers, packet)) << nick << "\n" << mLog.problems();
        EXPECT_EQ(readPlayers(packet).count(nick), 1u) << nick;
    };
    const auto repeat = [](const std::string& text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string acute = "\xCC\x81";
    const std::string noLetter = "it has no base letter";
    const std::string direction = "it has direction controls";
    const std::string tags = "it has tag characters";
    const std::string noncharacters = "it has noncharacters";
    const std::string pile = "it has too many accents on one letter";
    const std::string inUse = "another player has that name";
    const struct
    {
        std::string nick;
        std::string reason;
    } refused[] = {
        {repeat(acute, 5), noLetter},
        {repeat(acute, BDServer::MAX_NICKNAME_CHARACTERS), noLetter},
        {" " + repeat(acute, 3) + " ", noLetter},
        {"\xEE\x80\x80", noLetter},                          // U+E000, private use
        {"\xEE\x80\x80" + acute, noLetter},
        {"\xE2\x80\x8B\xCC\x81\xE2\x81\xA0", noLetter},      // an accent between format characters
        {"\xEF\xBF\xBF", noncharacters},                     // U+FFFF
        {"Mal\xEF\xB7\x90", noncharacters},                  // U+FDD0
        {"\xE2\x80\xAEHost", direction},                     // a right-to-left override
        {"Mal\xE2\x81\xA6x\xE2\x81\xA9", direction},          // an isolate
        {"Mal\xF3\xA0\x80\x81\xF3\xA0\x81\xA7", tags},        // a language tag, tag "g"
        {"a" + repeat(acute, 7), pile},
    };
    for (const auto& c : refused)
        ASSERT_NO_FATAL_FAILURE(expectRefused(c.nick, c.reason));

    // Names that show: real writing with its accents and joiners.
    const std::string eve = "\xC3\xA8ve";                                // ève
    const std::string dz = "\xC7\x86x";                                  // ǆx
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"; // man, joiner, woman
    const std::string vietnamese = "Vie\xCC\xA3\xCC\x82t";              // two accents on one letter
    RawClient players[4];
    ASSERT_NO_FATAL_FAILURE(expectJoins(eve, players[0]));
    ASSERT_NO_FATAL_FAILURE(expectJoins(dz, players[1]));
    ASSERT_NO_FATAL_FAILURE(expectJoins(family, players[2]));
    ASSERT_NO_FATAL_FAILURE(expectJoins(vietnamese, players[3]));

    const std::string taken[] = {
        "\xC3\x88ve",        // Ève
        "\xC3\x88VE",        // ÈVE
        "e\xCC\x80ve",       // e, a combining grave, ve
        "E\xCC\x80VE",
        "\xC7\x84x",         // Ǆx
        "\xC7\x85X",         // ǅX
        "VIE\xCC\xA3\xCC\x82T",
        "vi\xE1\xBB\x87t",   // the same letter written whole
    };
    for (const std::string& nick : taken)
        ASSERT_NO_FATAL_FAILURE(expectRefused(nick, inUse));
    EXPECT_TRUE(mLog.startingWith(LogLevel::normal, "Player id: 7").empty()) << mLog.problems();
}

// Half a message must not hold the server thread; an out-of-range type is logged and kept.
TEST_F(ServerFixture, PartialAndUnknownMessagesDoNotStopTheServer)
{
    start(level("small.level"), ServerMode::multiPlayer);

    RawClient slow;
    ASSERT_TRUE(slow.connect(mPort));
    // SFML's frame: a 32-bit big-endian length, then the body. Promise 100 bytes, send 4.
    const unsigned char partial[] = {0, 0, 0, 100, 0, 0, 0, 0};
    slow.sendRaw(partial, sizeof(partial));

    RawClient odd;
    ASSERT_TRUE(odd.connect(mPort));
    BDPacket unknown;
    unknown << int32_t(4711);
    odd.send(unknown);
    EXPECT_TRUE(mLog.waitFor(LogLevel::critical, "Unhandled command received from client:4711"));

    RawClient good;
    ASSERT_TRUE(good.connect(mPort));
    good.handshake("carol", ServerMode::multiPlayer);

    // The unknown type did not cost the client its connection.
    odd.handshake("dave", ServerMode::multiPlayer);
}

// The lobby: a second player joins, the host leaves, the remaining player becomes host.
TEST_F(ServerFixture, LobbyJoinLeaveAndHostChange)
{
    start(fourSeats(), ServerMode::multiPlayer);
    BDPacket packet;

    RawClient alice;
    ASSERT_TRUE(alice.connect(mPort));
    alice.handshake("alice", ServerMode::multiPlayer);
    alice.sendType(ClientNotificationType::readyForSeatConfiguration);
    ASSERT_TRUE(alice.expectNext(ServerNotificationType::playerConfigChange, packet));
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));

    RawClient bob;
    ASSERT_TRUE(bob.connect(mPort));
    bob.handshake("bob", ServerMode::multiPlayer);
    bob.sendType(ClientNotificationType::readyForSeatConfiguration);
    // bob is not host: his first message is the player list.
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::addPlayers, packet));
    EXPECT_EQ(readPlayers(packet), (std::map<std::string, int32_t>{{"alice", 3}, {"bob", 4}}));
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::seatConfigurationRefresh, packet));
    // Seat 1 is "Human" (alice); seat 4 is "Choice" and goes to bob; seat 2 is a computer
    // keeper, seat 3 inactive.
    std::vector<SeatConfig> seats = readSeatConfiguration(packet, 4);
    EXPECT_EQ(std::get<2>(seats[0]), 3);
    EXPECT_EQ(std::get<2>(seats[1]), 2);
    EXPECT_EQ(std::get<2>(seats[2]), 0);
    EXPECT_EQ(std::get<2>(seats[3]), 4);

    ASSERT_TRUE(alice.expectNext(ServerNotificationType::addPlayers, packet));
    EXPECT_EQ(readPlayers(packet), (std::map<std::string, int32_t>{{"bob", 4}}));

    alice.close();
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::removePlayers, packet));
    uint32_t count = 0;
    int32_t id = 0;
    packet >> count >> id;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(id, 3);
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::playerConfigChange, packet));
    EXPECT_TRUE(mLog.waitFor(LogLevel::normal, "Changing game host to bob"));

    // Seat 1 lost its player: the start is refused, the host is told why, and the lobby stays.
    bob.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_TRUE(mLog.waitFor(LogLevel::critical, "player not configured seatId=1, ConfigPlayerId=-1"));
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::chatServer, packet));
    {
        std::string text;
        int32_t eventType = -1;
        packet >> text >> eventType;
        EXPECT_EQ(text, "The game cannot start: choose a player for seat 1.");
        EXPECT_EQ(eventType, 0);
    }

    // bob puts himself on seat 1 with every value set, the AI seats stay, seat 4 becomes
    // inactive on team 1; the game then starts.
    BDPacket refresh;
    refresh << ClientNotificationType::seatConfigurationRefresh;
    const int32_t values[4][4] = {{1, 0, 4, 1}, {2, 0, 2, 2}, {3, 0, 1, 3}, {4, 0, 0, 1}};
    for (const auto& seat : values)
    {
        refresh << seat[0];
        // The fixture knows no faction: index 0 is refused and comes back unset.
        refresh << true << seat[1] << true << seat[2] << true << seat[3];
    }
    bob.send(refresh);
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::seatConfigurationRefresh, packet));
    seats = readSeatConfiguration(packet, 4);
    EXPECT_EQ(seats[0], SeatConfig(1, -1, 4, 1));
    EXPECT_EQ(seats[2], SeatConfig(3, -1, 1, 3));
}

// Seat defaults and the skirmish completion, read from the server's map after start.
TEST_F(ServerFixture, SkirmishSeatCompletion)
{
    struct Case
    {
        std::string level;
        std::vector<int32_t> configPlayerIds; // seats 1.. in map order
        std::vector<int32_t> configTeamIds;
    };
    const std::vector<Case> cases = {
        // No "Human" seat: the first "Choice" seat stays free for the player.
        {writeLevel("choice.level", seatBlock(1, "1/2", "Choice", "Choice") + seatBlock(2, "1/2", "Choice", "Choice")),
            {-1, 2}, {1, 1}},
        // A "Human" seat exists: every "Choice" seat is a computer keeper, team the first offered.
        {fourSeats(), {-1, 2, 0, 2}, {1, 2, 3, 1}},
    };
    for (const Case& c : cases)
    {
        start(c.level, ServerMode::singlePlayer);
        std::vector<int32_t> playerIds;
        std::vector<int32_t> teamIds;
        for (const Seat* seat : mServer->getGameMap()->getSeats())
        {
            if (seat->getId() == 0)
                continue;
            playerIds.push_back(seat->mConfigPlayerId);
            teamIds.push_back(seat->mConfigTeamId);
            EXPECT_EQ(seat->mConfigFactionIndex, 0) << c.level;
        }
        EXPECT_EQ(playerIds, c.configPlayerIds) << c.level;
        EXPECT_EQ(teamIds, c.configTeamIds) << c.level;
        mServer->stopServer();
    }
}

// Start refusals leave the server stopped; a stopped server can start again.
TEST_F(ServerFixture, StartRefusals)
{
    EXPECT_FALSE(mServer->waitForGameEnd());

    EXPECT_FALSE(mServer->startServer("", level("missing.level"), ServerMode::multiPlayer, false));
    EXPECT_EQ(mServer->getServerMode(), ServerMode::none);
    EXPECT_EQ(mServer->getServerState(), ServerState::stopped);
    EXPECT_FALSE(mServer->isConnected());
    EXPECT_TRUE(mServer->getGameMap()->getSeats().empty());

    // A port in use.
    sf::TcpListener blocker;
    ASSERT_EQ(blocker.listen(0), sf::Socket::Done);
    mServer->mListenPort = blocker.getLocalPort();
    EXPECT_FALSE(mServer->startServer("", level("small.level"), ServerMode::multiPlayer, false));
    EXPECT_EQ(mServer->getServerState(), ServerState::stopped);
    EXPECT_FALSE(mServer->isConnected());
    EXPECT_TRUE(mLog.contains(LogLevel::critical, "Server could not create server socket!"));
    EXPECT_TRUE(mLog.contains(LogLevel::critical, "Network port " + std::to_string(blocker.getLocalPort()) + " is in use."));
    // The port in use is the server's to judge: the socket's own line is no fault.
    EXPECT_EQ(mLog.startingWith(LogLevel::normal, "Could not listen to server port status=").size(), 1u);
    EXPECT_TRUE(mLog.startingWith(LogLevel::critical, "Could not listen to server port status=").empty());

    mServer->mListenPort = 0;
    start(level("small.level"), ServerMode::multiPlayer);
    EXPECT_FALSE(mServer->startServer("", level("small.level"), ServerMode::editor, false));
    EXPECT_TRUE(mLog.contains(LogLevel::normal, "Couldn't start server: The server is already connected"));
    EXPECT_EQ(mServer->getServerMode(), ServerMode::multiPlayer);
    EXPECT_EQ(mServer->getServerState(), ServerState::seatConfiguration);
}

// The editor starts on the first nickname; a later connection is refused while in game.
TEST_F(ServerFixture, EditorStartsOnNickAndRefusesLateClients)
{
    start(level("small.level"), ServerMode::editor);
    BDPacket packet;

    RawClient editor;
    ASSERT_TRUE(editor.connect(mPort));
    editor.handshake("maker", ServerMode::editor);
    ASSERT_TRUE(editor.expectNext(ServerNotificationType::playerConfigChange, packet));
    ASSERT_TRUE(editor.expectNext(ServerNotificationType::clientAccepted, packet));
    double turnsPerSecond = 0.0;
    int32_t nbPlayers = 0, playerId = 0, seatId = -1, teamId = -1;
    std::string nick;
    packet >> turnsPerSecond >> nbPlayers >> nick >> playerId >> seatId >> teamId;
    EXPECT_EQ(nbPlayers, 1);
    EXPECT_EQ(nick, "maker");
    EXPECT_EQ(playerId, 3);
    EXPECT_EQ(seatId, 0); // the rogue seat
    ASSERT_TRUE(editor.expectNext(ServerNotificationType::startGameMode, packet));
    ASSERT_TRUE(editor.expect(ServerNotificationType::turnStarted, packet));
    EXPECT_EQ(readTurn(packet), 0);

    RawClient late;
    ASSERT_TRUE(late.connect(mPort));
    EXPECT_TRUE(late.waitForClose());
    EXPECT_EQ(mLog.startingWith(LogLevel::warning, "Received a reconnexion from a client while in game state (127.0.0.1:")
                  .size(),
        1u)
        << mLog.problems();

    // Editor turns run on acknowledgements like game turns.
    editor.sendAck(0);
    ASSERT_TRUE(editor.expect(ServerNotificationType::turnStarted, packet)) << mLog.problems();
    EXPECT_EQ(readTurn(packet), 1);
}

// Two players: a turn waits for every acknowledgement; the one who leaves is announced and
// no longer holds the game. Console commands of a client are answered on every client.
TEST_F(ServerFixture, TurnsWaitForEveryClientUntilItLeaves)
{
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer);
    BDPacket packet;

    RawClient alice;
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet));
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));

    alice.sendType(ClientNotificationType::seatConfigurationSet);
    for (RawClient* client : {&alice, &bob})
    {
        ASSERT_TRUE(client->expect(ServerNotificationType::startGameMode, packet));
        ASSERT_TRUE(client->expect(ServerNotificationType::turnStarted, packet));
        EXPECT_EQ(readTurn(packet), 0);
    }

    // Only alice acknowledges: turn 1 waits for bob. When bob leaves, alice hears of it,
    // and only then does turn 1 come (a turn run before would have arrived first).
    alice.sendAck(0);
    ASSERT_TRUE(mLog.waitFor(LogLevel::trivial, "processClientNotifications type=ackNewTurn"));
    bob.close();
    ServerNotificationType type;
    bool sawChat = false;
    while (alice.receive(packet, type) && type != ServerNotificationType::turnStarted)
    {
        if (type != ServerNotificationType::chatServer)
            continue;
        std::string text;
        int32_t eventType = -1;
        packet >> text >> eventType;
        if (text != "bob disconnected.")
            continue;
        EXPECT_EQ(eventType, 0);
        sawChat = true;
    }
    ASSERT_EQ(type, ServerNotificationType::turnStarted);
    EXPECT_TRUE(sawChat);
    EXPECT_EQ(readTurn(packet), 1);

    BDPacket command;
    command << ClientNotificationType::askExecuteConsoleCommand << uint32_t(1) << std::string("help");
    alice.send(command);
    alice.sendAck(1);
    // The game itself talks too (the fixture level has no temple): look for the answer.
    bool answered = false;
    while (!answered && alice.expect(ServerNotificationType::chatServer, packet))
    {
        std::string text;
        packet >> text;
        answered = (text == "Console cmd launched: help");
    }
    EXPECT_TRUE(answered);
}

// A peer that connected but never said hello sends console commands: each is refused with
// an answer and a warning, the map stays as it was, and the peer stays connected.
TEST_F(ServerFixture, ConsoleCommandFromAPeerWithoutAPlayerIsRefused)
{
    start(level("small.level"), ServerMode::multiPlayer);
    const Seat* seat = mServer->getGameMap()->getSeatById(1);
    ASSERT_NE(seat, nullptr);
    const int32_t gold = seat->getGold();
    const double mana = seat->getMana();
    const bool fog = mServer->getGameMap()->getIsFOWActivated();

    RawClient peer;
    ASSERT_TRUE(peer.connect(mPort));
    for (const std::vector<std::string>& words :
        {std::vector<std::string>{"addgold", "1", "5000"}, {"addmana", "1", "5000"}, {"togglefow"}})
    {
        BDPacket command;
        command << ClientNotificationType::askExecuteConsoleCommand << static_cast<uint32_t>(words.size());
        for (const std::string& word : words)
            command << word;
        peer.send(command);
        BDPacket answer;
        ASSERT_TRUE(peer.expect(ServerNotificationType::chatServer, answer)) << words.front();
        std::string text;
        int32_t eventType = -1;
        answer >> text >> eventType;
        EXPECT_EQ(text, "Console command refused: you are not a player of this game");
        EXPECT_EQ(eventType, 0);
    }
    EXPECT_EQ(mLog.startingWith(LogLevel::warning, "Console command refused: the client has not completed its hand-shake")
                  .size(),
        3u);
    EXPECT_TRUE(mLog.startingWith(LogLevel::normal, "Console cmd launched").empty());
    EXPECT_EQ(seat->getGold(), gold);
    EXPECT_EQ(seat->getMana(), mana);
    EXPECT_EQ(mServer->getGameMap()->getIsFOWActivated(), fog);

    // It may still become a player.
    peer.handshake("carol", ServerMode::multiPlayer);
}

// A second start while the server runs is refused before anything is cleared: the host and
// the lobby's players stay.
TEST_F(ServerFixture, SecondStartLeavesTheRunningServerAsItWas)
{
    start(level("small.level"), ServerMode::multiPlayer);
    RawClient alice;
    ASSERT_TRUE(alice.connect(mPort));
    alice.handshake("alice", ServerMode::multiPlayer);
    alice.sendType(ClientNotificationType::readyForSeatConfiguration);
    ASSERT_TRUE(mLog.waitFor(LogLevel::normal, "New player host: alice"));
    Player* host = mServer->getHostPlayer();
    ASSERT_NE(host, nullptr);

    EXPECT_FALSE(mServer->startServer("", level("small.level"), ServerMode::editor, false));
    EXPECT_EQ(mServer->getHostPlayer(), host);
    EXPECT_EQ(mServer->getServerMode(), ServerMode::multiPlayer);
    EXPECT_EQ(mServer->getServerState(), ServerState::seatConfiguration);
}

namespace
{
//! A seatConfigurationRefresh of every seat: id, then faction, player and team (-1 unset).
BDPacket seatRefresh(const std::vector<SeatConfig>& seats)
{
    BDPacket refresh;
    refresh << ClientNotificationType::seatConfigurationRefresh;
    for (const SeatConfig& seat : seats)
    {
        refresh << std::get<0>(seat);
        for (int32_t value : {std::get<1>(seat), std::get<2>(seat), std::get<3>(seat)})
        {
            refresh << (value != -1);
            if (value != -1)
                refresh << value;
        }
    }
    return refresh;
}

std::string chatText(BDPacket& packet)
{
    std::string text;
    packet >> text;
    return text;
}
}

// Only the host configures the seats and starts the game. A stranger that never said hello,
// a player that did not join the lobby and a guest are each answered with a refusal line,
// and the seats stay as they were; then the host starts the game with them. The host's
// start again after that (Start clicked twice) is a repeat: no answer, no critical line.
TEST_F(ServerFixture, LobbyMessagesAreTheHostsAlone)
{
    start(writeLevel("two.level", seatBlock(1, "1", "Human", "Keeper") + seatBlock(2, "2", "Human", "Keeper")),
        ServerMode::multiPlayer);
    BDPacket packet;

    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet));
    std::vector<SeatConfig> seats = readSeatConfiguration(packet, 2);
    ASSERT_EQ(std::get<2>(seats[0]), 3); // alice on seat 1
    ASSERT_EQ(std::get<2>(seats[1]), 4); // bob on seat 2
    RawClient carol;
    ASSERT_TRUE(carol.connect(mPort));
    carol.handshake("carol", ServerMode::multiPlayer);
    // Of another machine (one address holds only a few places).
    RawClient stranger;
    ASSERT_TRUE(stranger.connect(mPort, "127.0.0.2"));

    // The guest's attempt: bob on the host's seat, alice nowhere.
    const std::vector<SeatConfig> taken = {SeatConfig(1, 0, 4, 1), SeatConfig(2, 0, 0, 2)};
    struct Case
    {
        const char* what;
        RawClient* sender;
        bool start;
        const char* answer;
    };
    const std::vector<Case> cases = {
        {"stranger configures", &stranger, false, "Seat configuration refused: you are not a player of this game"},
        {"stranger starts", &stranger, true, "Game start refused: you are not a player of this game"},
        {"player out of the lobby configures", &carol, false,
            "Seat configuration refused: only the host may configure the seats"},
        {"guest configures", &bob, false, "Seat configuration refused: only the host may configure the seats"},
        {"guest starts", &bob, true, "Game start refused: only the host may start the game"},
    };
    for (const Case& c : cases)
    {
        if (c.start)
        {
            c.sender->sendType(ClientNotificationType::seatConfigurationSet);
        }
        else
        {
            BDPacket refresh = seatRefresh(taken);
            c.sender->send(refresh);
        }
        ASSERT_TRUE(c.sender->expectNext(ServerNotificationType::chatServer, packet)) << c.what;
        EXPECT_EQ(chatText(packet), c.answer) << c.what;
    }

    EXPECT_EQ(mServer->getServerState(), ServerState::seatConfiguration);
    std::vector<int32_t> players;
    for (const Seat* seat : mServer->getGameMap()->getSeats())
        players.push_back(seat->mConfigPlayerId);
    EXPECT_EQ(players, (std::vector<int32_t>{-1, 3, 4}));

    // The host's start: alice on seat 1, bob on seat 2; carol, without a seat, is turned away.
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    int32_t seatId = 0;
    ASSERT_TRUE(alice.expect(ServerNotificationType::startGameMode, packet)) << mLog.problems();
    packet >> seatId;
    EXPECT_EQ(seatId, 1);
    ASSERT_TRUE(bob.expect(ServerNotificationType::startGameMode, packet));
    packet >> seatId;
    EXPECT_EQ(seatId, 2);
    EXPECT_TRUE(carol.expect(ServerNotificationType::clientRejected, packet));

    alice.sendType(ClientNotificationType::seatConfigurationSet);
    alice.sendType(ClientNotificationType::seatConfigurationSet);
    EXPECT_TRUE(mLog.waitFor(LogLevel::normal, "Game start repeated by the host alice: the game has already started"));
    EXPECT_FALSE(alice.expectChat("Game start refused: the game has already started", 1000));
    EXPECT_FALSE(mLog.contains(LogLevel::critical, "Wrong server state=2")) << mLog.problems();
    EXPECT_EQ(mServer->getServerState(), ServerState::inGame);
}

// The host decides the start; a seat it left without a player, a team or a faction is named
// to it, and the lobby stays.
TEST_F(ServerFixture, AStartRefusedForAnOpenSeatTellsTheHostWhy)
{
    start(fourSeats(), ServerMode::multiPlayer);
    RawClient alice;
    ASSERT_TRUE(alice.connect(mPort));
    alice.handshake("alice", ServerMode::multiPlayer);
    alice.sendType(ClientNotificationType::readyForSeatConfiguration);
    BDPacket packet;
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));

    // The fixture knows no faction: after a refresh every faction is unset.
    struct Case
    {
        std::vector<SeatConfig> seats; // empty: the defaults
        const char* answer;
    };
    const std::vector<Case> cases = {
        {{}, "The game cannot start: choose a player for seat 4."},
        {{SeatConfig(1, -1, 3, -1), SeatConfig(2, -1, 2, 2), SeatConfig(3, -1, 0, 3), SeatConfig(4, -1, 0, 1)},
            "The game cannot start: choose a team for seat 1."},
        {{SeatConfig(1, -1, 3, 1), SeatConfig(2, -1, 2, 2), SeatConfig(3, -1, 0, 3), SeatConfig(4, -1, 0, 1)},
            "The game cannot start: choose a faction for seat 1."},
    };
    for (const Case& c : cases)
    {
        if (!c.seats.empty())
        {
            BDPacket refresh = seatRefresh(c.seats);
            alice.send(refresh);
            ASSERT_TRUE(alice.expectNext(ServerNotificationType::seatConfigurationRefresh, packet)) << c.answer;
        }
        alice.sendType(ClientNotificationType::seatConfigurationSet);
        ASSERT_TRUE(alice.expectNext(ServerNotificationType::chatServer, packet)) << c.answer;
        EXPECT_EQ(chatText(packet), c.answer);
        EXPECT_EQ(mServer->getServerState(), ServerState::seatConfiguration);
    }
}

// A lobby player dropped for a message out of turn leaves the lobby as one who went: the
// others learn it and the host passes on. A second join gives no second seat.
TEST_F(ServerFixture, ALobbyPlayerDroppedLeavesTheLobby)
{
    start(fourSeats(), ServerMode::multiPlayer);
    BDPacket packet;

    RawClient alice;
    ASSERT_NO_FATAL_FAILURE(alice.joinLobby(mPort, "alice", packet));
    RawClient bob;
    ASSERT_NO_FATAL_FAILURE(bob.joinLobby(mPort, "bob", packet));
    ASSERT_TRUE(alice.expect(ServerNotificationType::seatConfigurationRefresh, packet));

    bob.sendType(ClientNotificationType::readyForSeatConfiguration);
    EXPECT_TRUE(mLog.waitFor(LogLevel::warning, "Lobby join refused: bob is already in the lobby"));

    // alice says hello again: she is dropped.
    alice.sendHello(RawClient::goodVersion());
    EXPECT_TRUE(alice.waitForClose());
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::removePlayers, packet)) << mLog.problems();
    uint32_t count = 0;
    int32_t id = 0;
    packet >> count >> id;
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(id, 3);
    ASSERT_TRUE(bob.expectNext(ServerNotificationType::playerConfigChange, packet));
    EXPECT_TRUE(mLog.waitFor(LogLevel::normal, "Changing game host to bob"));
    std::vector<int32_t> players;
    for (const Seat* seat : mServer->getGameMap()->getSeats())
        players.push_back(seat->mConfigPlayerId);
    EXPECT_EQ(players, (std::vector<int32_t>{-1, -1, 2, 0, 4}));
}

// The editor has one user: a second connection that reaches its nickname after the editor
// started is dropped, and the rogue seat keeps its player.
TEST_F(ServerFixture, TheEditorHasOneUser)
{
    start(level("small.level"), ServerMode::editor);
    BDPacket packet;

    RawClient second;
    ASSERT_TRUE(second.connect(mPort));
    ASSERT_NO_FATAL_FAILURE(second.handshakeUntilNick(ServerMode::editor));

    RawClient editor;
    ASSERT_TRUE(editor.connect(mPort));
    editor.handshake("maker", ServerMode::editor);
    ASSERT_TRUE(editor.expect(ServerNotificationType::startGameMode, packet));

    second.sendNick("intruder");
    EXPECT_TRUE(second.waitForClose());
    EXPECT_EQ(mLog.startingWith(LogLevel::warning, "Editor start refused: ").size(), 1u);
    const Seat* rogue = mServer->getGameMap()->getSeats().front();
    ASSERT_NE(rogue->getPlayer(), nullptr);
    EXPECT_EQ(rogue->getPlayer()->getNickname(), "maker");

    // The editor's user goes on.
    editor.sendAck(0);
    EXPECT_TRUE(editor.expect(ServerNotificationType::turnStarted, packet)) << mLog.problems();
}

// The level message is built once for the level and served to every joiner, the same bytes
// to each; a server started again builds it for its new level.
TEST_F(ServerFixture, TheLevelMessageIsBuiltOnceAndServedToEveryJoiner)
{
    const std::string built = "Level message built: ";
    for (const std::string& path : {level("small.level"), fourSeats()})
    {
        start(path, ServerMode::multiPlayer);
        std::vector<std::string> received;
        for (int32_t i = 0; i < 4; ++i)
        {
            // Each from its own address: one address holds only a few places on the way.
            RawClient client;
            ASSERT_TRUE(client.connect(mPort, "127.0.0." + std::to_string(2 + i)));
            client.sendHello(RawClient::goodVersion());
            BDPacket packet;
            ASSERT_TRUE(client.expectNext(ServerNotificationType::loadLevel, packet)) << mLog.problems();
            received.emplace_back(static_cast<const char*>(packet.getData()), packet.getDataSize());
        }
        for (const std::string& bytes : received)
            EXPECT_EQ(bytes, received.front()) << path;
        const std::vector<std::string> lines = mLog.startingWith(LogLevel::normal, built);
        ASSERT_FALSE(lines.empty()) << path;
        EXPECT_EQ(lines.back(), built + std::to_string(received.front().size()) + " bytes") << path;
        mServer->stopServer();
    }
    EXPECT_EQ(mLog.startingWith(LogLevel::normal, built).size(), 2u);
}

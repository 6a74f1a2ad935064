// The server's handling of the game and editor requests on the shipped skirmish level: the
// main requests change the world and answer as the client expects; malformed or foreign
// requests are refused with their log line and change nothing.
#include "../ai/AITestWorld.h"
#include "LogCapture.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/MapLight.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "game/SkillType.h"
#include "gamemap/DraggableTileContainer.h"
#include "gamemap/GameMap.h"
#include "gamemap/MapHandler.h"
#include "modes/ConsoleInterface.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/BDSocketClient.h"
#include "network/ClientNotificationType.h"
#include "network/ServerNotification.h"
#include "rooms/Room.h"
#include "rooms/RoomType.h"
#include "spells/SpellType.h"
#include "traps/Trap.h"
#include "traps/TrapType.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LevelFolders.h"
#include "utils/ResourceManager.h"
#include "TestSupport.h"

#include <boost/filesystem.hpp>
#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <locale>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
//! A connected server without sockets: replies sent at once are kept, queued ones stay queued.
class RequestServer : public BDServer
{
public:
    RequestServer() { setConnected(true); }

    struct Sent
    {
        Player* mPlayer;
        BDPacket mPacket;
    };
    std::vector<Sent> mSent;
    bool mOwnClientConnected = true;

    GameMap& map() { return *mGameMap; }
    void setMode(ServerMode mode) { setServerMode(mode); }
    void setHost(Player* player) { mHostPlayer = player; }
    DraggableTileContainer* container() const { return mEditorContainer; }
    const std::vector<std::string>& creatureSubscriptions(BDSocketClient* socket)
    {
        return mCreatureInfoSubscriptions[socket];
    }
    const std::vector<std::pair<int32_t, int32_t>>& tileSubscriptions(BDSocketClient* socket)
    {
        return mTileInfoSubscriptions[socket];
    }
    //! One of the server's turns, as its loop runs it (no client holds it back).
    void turn() { doTurn(1.0 / 1.4); }
    //! What a turn queues for the client's subscriptions.
    void refreshSubscriptionsOf(BDSocketClient& socket) { refreshSubscriptions(&socket, socket.getPlayer()); }

    //! The types of the replies sent at once, in order.
    std::vector<int32_t> sentTypes() const
    {
        std::vector<int32_t> types;
        for (const Sent& sent : mSent)
        {
            BDPacket packet = sent.mPacket;
            int32_t type = -1;
            packet >> type;
            types.push_back(type);
        }
        return types;
    }

protected:
    bool sendPacketToPlayer(Player* player, const BDPacket& packet) override
    {
        mSent.push_back({player, packet});
        return true;
    }
    bool isOwnClientConnected() const override { return mOwnClientConnected; }
};

//! The body of a request after its type.
struct Body
{
    BDPacket mPacket;
    template<typename T>
    Body& operator<<(const T& value)
    {
        mPacket << value;
        return *this;
    }
};

bool isEditorType(ClientNotificationType type)
{
    return static_cast<int32_t>(type) >= static_cast<int32_t>(ClientNotificationType::createAllEntities);
}

int32_t typeOf(ServerNotificationType type)
{
    return static_cast<int32_t>(type);
}

class ServerRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        boost::filesystem::create_directories(mDir.path() + "sounds/Relative/Default");
        mConfig = std::make_unique<ConfigManager>(std::string(BD_DATA_DIR) + "config/", mDir.path() + "config.cfg",
            mDir.path() + "sounds/");
        mServer = std::make_unique<RequestServer>();
        mServer->setMode(ServerMode::singlePlayer);
        ASSERT_TRUE(aitest::startSkirmish(mServer->map(), {}, KeeperAIType::normal));
        // One turn, so that the seats see their dungeons.
        map().setTurnNumber(1);
        map().updateTilesForNewTurn(true);
        map().doTurn(1.0 / 1.4);
        map().processDeletionQueue();
        mSocket1.setPlayer(player(1));
        mSocket2.setPlayer(player(2));
        mSocket1.setState(BDServer::STATE_READY);
        mSocket2.setState(BDServer::STATE_READY);
        mServer->clearNotificationQueue();
        mServer->mSent.clear();
        mLog.clear();
    }

    void TearDown() override
    {
        // As the server stops: the copy (which shares the map's seats) goes before the map.
        request(mSocket1, ClientNotificationType::editorAskDeleteDraggableTileContainer);
        mServer->map().clearAll();
        mServer.reset();
    }

    GameMap& map() { return mServer->map(); }
    Seat* seat(int32_t id) { return map().getSeatById(id); }
    Player* player(int32_t id) { return seat(id)->getPlayer(); }

    void request(BDSocketClient& socket, ClientNotificationType type, Body body = Body())
    {
        const bool kept = isEditorType(type) ? mServer->processEditorRequest(&socket, type, body.mPacket)
                                             : mServer->processGameRequest(&socket, type, body.mPacket);
        EXPECT_TRUE(kept);
    }

    Creature* firstCreatureOf(int32_t seatId, bool worker)
    {
        for (Creature* creature : map().getCreatures())
            if (creature->getSeat() == seat(seatId) && creature->getDefinition()->isWorker() == worker)
                return creature;
        return nullptr;
    }

    //! Claimed ground of the seat where a room may go, in map order.
    std::vector<Tile*> buildable(int32_t seatId)
    {
        return map().getBuildableTilesForPlayerInArea(0, 0, map().getMapSizeX() - 1, map().getMapSizeY() - 1,
            player(seatId));
    }

    //! The resources of a user folder in the test's own folder (its level and save folders).
    std::unique_ptr<ResourceManager> userResources() const
    {
        namespace po = boost::program_options;
        po::variables_map options;
        options.insert({"appData", po::variable_value(mDir.path() + "user/", false)});
        po::notify(options);
        return std::make_unique<ResourceManager>(options);
    }

    bool logged(const std::string& text) const { return mLog.has(text); }
    //! The captured lines, one a line (for failure messages).
    std::string logText() const
    {
        std::string out;
        for (const networktest::LogCapture::Line& line : mLog.lines())
            out += line.message + "\n";
        return out;
    }

    networktest::LogCapture mLog;
    TestSupport::TempDir mDir;
    std::unique_ptr<ConfigManager> mConfig;
    std::unique_ptr<RequestServer> mServer;
    BDSocketClient mSocket1;
    BDSocketClient mSocket2;
    BDSocketClient mNoPlayer;
};

//! What a refused request must leave as it was.
struct WorldState
{
    size_t creatures;
    size_t rooms;
    size_t traps;
    size_t hand1;
    size_t lights;
    int32_t gold1;
    double mana1;
    uint32_t marked;
    std::vector<int32_t> pending1;

    static WorldState of(GameMap& map)
    {
        WorldState s;
        s.creatures = map.getCreatures().size();
        s.rooms = map.getRooms().size();
        s.traps = map.getTraps().size();
        Seat* seat = map.getSeatById(1);
        s.hand1 = seat->getPlayer()->numObjectsInHand();
        s.lights = map.getMapLights().size();
        s.gold1 = seat->mGold;
        s.mana1 = seat->mMana;
        s.marked = 0;
        for (int32_t x = 0; x < map.getMapSizeX(); ++x)
            for (int32_t y = 0; y < map.getMapSizeY(); ++y)
                s.marked += map.getTile(x, y)->getPlayersMarkingTile().size();
        for (SkillType skill : seat->getSkillPending())
            s.pending1.push_back(static_cast<int32_t>(skill));
        return s;
    }
    bool operator==(const WorldState& o) const
    {
        return creatures == o.creatures && rooms == o.rooms && traps == o.traps && hand1 == o.hand1 && lights == o.lights
            && gold1 == o.gold1 && mana1 == o.mana1 && marked == o.marked && pending1 == o.pending1;
    }
};
} // namespace

// Each malformed, unknown or foreign request is refused with its line; nothing changes and
// nothing is sent or queued.
TEST_F(ServerRequestsTest, RefusedRequestsChangeNothing)
{
    Creature* enemyWorker = firstCreatureOf(2, true);
    ASSERT_NE(nullptr, enemyWorker);
    Room* enemyRoom = nullptr;
    for (Room* room : map().getRooms())
        if (room->getSeat() == seat(2))
            enemyRoom = room;
    ASSERT_NE(nullptr, enemyRoom);
    Tile* enemyRoomTile = enemyRoom->getCoveredTile(0);

    struct Case
    {
        const char* name;
        ClientNotificationType type;
        std::function<Body()> body;
        const char* logLine;
        bool fromNoPlayer;
        ServerMode mode;
        //! The room code answers a sale with a refresh of the sold tiles, even of none.
        bool silent = true;
    };
    using T = ClientNotificationType;
    const ServerMode sk = ServerMode::singlePlayer;
    const std::vector<Case> cases = {
        {"short mark", T::askMarkTiles, [] { return Body() << 1 << 2 << 3; },
            "packetReceived >> x1 >> y1 >> x2 >> y2 >> isDigSet", false, sk},
        {"mark without a seat", T::askMarkTiles, [] { return Body() << 1 << 2 << 3 << 4 << true; },
            "refused: the client has no player with a seat", true, sk},
        {"room without type", T::askBuildRoom, [] { return Body(); }, "packetReceived >> type", false, sk},
        {"unknown room type", T::askBuildRoom, [] { return Body() << 77u << 0u; }, "asked to build a room not available",
            false, sk},
        {"room tile count beyond the packet", T::askBuildRoom,
            [] { return Body() << static_cast<uint32_t>(RoomType::treasury) << 4000000000u << 5 << 5; },
            "couldn't build room", false, sk},
        {"unknown trap type", T::askBuildTrap, [] { return Body() << 99u; }, "asked to build a trap not available",
            false, sk},
        {"skill count beyond the packet", T::askSetSkillTree,
            [] { return Body() << 4000000000u << static_cast<int32_t>(SkillType::roomDormitory); },
            "packetReceived >> skill", false, sk},
        {"console words beyond the packet", T::askExecuteConsoleCommand,
            [] { return Body() << 4000000000u << std::string("help"); }, "packetReceived >> str", false, sk},
        {"unknown entity", T::askEntityPickUp, [] { return Body() << 1 << std::string("Nobody"); },
            "entityType=1, entityName=Nobody", false, sk},
        {"enemy creature", T::askEntityPickUp, [&] { return Body() << 1 << enemyWorker->getName(); },
            "could not pickup entity entityType=1", false, sk},
        {"slap an enemy", T::askSlapEntity, [&] { return Body() << 1 << enemyWorker->getName(); },
            "could not slap entity entityType=1", false, sk},
        {"drop off the map", T::askHandDrop, [] { return Body() << 500 << -3; }, "send wrong tile", false, sk},
        {"drop an empty hand", T::askHandDrop, [] { return Body() << 5 << 11; }, "could not drop entity in hand", false,
            sk},
        {"unknown spell", T::askCastSpell, [] { return Body() << 99u; }, "asked to cast a spell not available", false,
            sk},
        {"sell an enemy room", T::askSellRoomTiles,
            [&] { return Body() << 1u << enemyRoomTile->getX() << enemyRoomTile->getY(); }, "", false, sk, false},
        {"short turn", T::ackNewTurn, [] { return Body() << 3; }, "packetReceived >> turn", false, sk},
        {"editor request in a skirmish", T::editorAskChangeTile,
            [] { return Body() << 5 << 5 << 1u << 0.0 << 1; }, "Received editor command while wrong mode mode1", false,
            sk},
        {"editor fighter in a skirmish", T::editorCreateFighter, [] { return Body() << 1 << std::string("Troll"); },
            "Received editor command while wrong mode=1", false, sk},
        {"editor light in a skirmish", T::editorAskCreateMapLight, [] { return Body(); },
            "Received editor command while wrong mode mode1", false, sk},
        {"editor tile from a peer without a player", T::editorAskChangeTile,
            [] { return Body() << 5 << 5 << 1u << 0.0 << 1; }, "refused: the client has no player with a seat", true,
            ServerMode::editor},
        {"editor light from a peer without a player", T::editorAskCreateMapLight, [] { return Body(); },
            "refused: the client has no player with a seat", true, ServerMode::editor},
        {"turn acknowledged by a peer without a player", T::ackNewTurn, [] { return Body() << int64_t(5); },
            "refused: the client has no player with a seat", true, sk},
        {"editor tile of no kind", T::editorAskChangeTile, [] { return Body() << 5 << 5 << 42u << 0.0 << 1; },
            "editor tile change refused", false, ServerMode::editor},
        // A number that is not finite is refused where the request is read; one out of range
        // where it is checked.
        {"editor tile of fullness NaN", T::editorAskChangeTile,
            [] { return Body() << 5 << 5 << 1u << std::numeric_limits<double>::quiet_NaN() << 1; },
            "packetReceived >> x1 >> y1 >> tileType >> tileFullness >> seatId", false, ServerMode::editor},
        {"editor tiles of fullness -inf", T::editorAskChangeTiles,
            [] { return Body() << 5 << 5 << 6 << 6 << 1u << -std::numeric_limits<double>::infinity() << 1; },
            "packetReceived >> x1 >> y1 >> x2 >> y2 >> tileType >> tileFullness >> seatId", false, ServerMode::editor},
        {"editor tile of fullness 1e30", T::editorAskChangeTile, [] { return Body() << 5 << 5 << 1u << 1e30 << 1; },
            "editor tile change refused", false, ServerMode::editor},
        {"editor copy larger than the map", T::editorAskCreateDraggableTileContainer,
            [] { return Body() << 100000 << 100000 << 0 << 0 << 0 << 0 << 1 << 1; }, "editor copy refused", false,
            ServerMode::editor},
        {"editor copy placed beyond any map", T::editorAskCreateDraggableTileContainer,
            [] { return Body() << 2 << 2 << 2147483647 << 0 << 0 << 0 << 1 << 1; }, "editor copy refused", false,
            ServerMode::editor},
        {"editor worker of no seat", T::editorCreateWorker, [] { return Body() << 7; }, "seatId=7", false,
            ServerMode::editor},
        {"editor fighter of no class", T::editorCreateFighter, [] { return Body() << 1 << std::string("NoSuch"); },
            "Couldn't spawn creature class=NoSuch", false, ServerMode::editor},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mServer->setMode(c.mode);
        const WorldState before = WorldState::of(map());
        const int64_t ack = mSocket1.getLastTurnAck();
        mLog.clear();
        mServer->mSent.clear();
        request(c.fromNoPlayer ? mNoPlayer : mSocket1, c.type, c.body());
        EXPECT_TRUE(WorldState::of(map()) == before);
        EXPECT_EQ(ack, mSocket1.getLastTurnAck());
        EXPECT_EQ(-1, mNoPlayer.getLastTurnAck());
        if (c.silent)
        {
            EXPECT_EQ(std::vector<int32_t>(), mServer->sentTypes());
        }
        EXPECT_TRUE(mServer->getQueuedNotifications().empty());
        EXPECT_EQ(nullptr, mServer->container());
        EXPECT_EQ(enemyRoom, enemyRoomTile->getCoveringRoom());
        if (c.logLine[0] != '\0')
        {
            EXPECT_TRUE(logged(c.logLine)) << ::testing::PrintToString(mLog.critical());
        }
    }
}

TEST_F(ServerRequestsTest, MarkTilesAnswersAtOnce)
{
    // The rectangle's corners in any order; the seat's player gets the marked tiles back.
    request(mSocket1, ClientNotificationType::askMarkTiles, Body() << 12 << 14 << 0 << 0 << true);
    uint32_t marked = 0;
    for (Tile* tile : map().rectangularRegion(0, 0, 12, 14))
        marked += tile->getMarkedForDigging(player(1)) ? 1 : 0;
    EXPECT_GT(marked, 0u);
    ASSERT_EQ(1u, mServer->mSent.size());
    EXPECT_EQ(player(1), mServer->mSent[0].mPlayer);
    EXPECT_EQ(std::vector<int32_t>{typeOf(ServerNotificationType::markTiles)}, mServer->sentTypes());

    request(mSocket1, ClientNotificationType::askMarkTiles, Body() << 0 << 0 << 12 << 14 << false);
    for (Tile* tile : map().rectangularRegion(0, 0, 12, 14))
        EXPECT_FALSE(tile->getMarkedForDigging(player(1)));
}

TEST_F(ServerRequestsTest, BuildAndSellRoom)
{
    std::vector<Tile*> tiles = buildable(1);
    ASSERT_FALSE(tiles.empty());
    Tile* tile = tiles.front();
    auto storedGold = [&] {
        int32_t gold = 0;
        for (Room* room : map().getRooms())
            gold += room->getSeat() == seat(1) ? room->getTotalGold() : 0;
        return gold;
    };
    const int32_t goldBefore = storedGold();
    request(mSocket1, ClientNotificationType::askBuildRoom,
        Body() << static_cast<uint32_t>(RoomType::treasury) << 1u << tile->getX() << tile->getY());
    ASSERT_NE(nullptr, tile->getCoveringRoom());
    EXPECT_EQ(seat(1), tile->getCoveringRoom()->getSeat());
    const int32_t goldBuilt = storedGold();
    EXPECT_LT(goldBuilt, goldBefore);

    request(mSocket1, ClientNotificationType::askSellRoomTiles, Body() << 1u << tile->getX() << tile->getY());
    map().processDeletionQueue();
    EXPECT_EQ(nullptr, tile->getCoveringRoom());
    EXPECT_GT(storedGold(), goldBuilt);
}

TEST_F(ServerRequestsTest, BuildTrapWithoutWorkshopWarnsThePlayer)
{
    ASSERT_TRUE(seat(1)->addSkill(SkillType::trapSpike));
    std::vector<Tile*> tiles = buildable(1);
    ASSERT_FALSE(tiles.empty());
    Tile* tile = tiles.front();
    request(mSocket1, ClientNotificationType::askBuildTrap,
        Body() << static_cast<uint32_t>(TrapType::spike) << 1u << tile->getX() << tile->getY());
    ASSERT_NE(nullptr, tile->getCoveringTrap());
    const auto chats = mServer->getQueuedNotifications();
    bool warned = false;
    for (const ServerNotification* n : chats)
    {
        if (n->mType != ServerNotificationType::chatServer || n->mTargetPlayer != player(1))
            continue;
        BDPacket packet = n->mPacket;
        int32_t type = 0;
        std::string text;
        packet >> type >> text;
        warned = warned || text == "You need a workshop to craft the trap!";
    }
    EXPECT_TRUE(warned);
}

TEST_F(ServerRequestsTest, CastSpellThenCooldown)
{
    Room* temple = map().getRoomsByTypeAndSeat(RoomType::dungeonTemple, seat(1)).front();
    Tile* tile = temple->getCoveredTile(0);
    const size_t creatures = map().getCreatures().size();
    auto cast = [&] {
        request(mSocket1, ClientNotificationType::askCastSpell,
            Body() << static_cast<uint32_t>(SpellType::summonWorker) << 1u << tile->getX() << tile->getY());
    };
    cast();
    EXPECT_EQ(creatures + 1, map().getCreatures().size());
    EXPECT_GT(player(1)->getSpellCooldownTurns(SpellType::summonWorker), 0u);
    mLog.clear();
    cast();
    EXPECT_EQ(creatures + 1, map().getCreatures().size());
    EXPECT_TRUE(logged("asked to cast a spell summonWorker before end of cooldown: ")
        || logged("before end of cooldown: "));
}

TEST_F(ServerRequestsTest, PickUpAndDropOwnWorker)
{
    Creature* worker = firstCreatureOf(1, true);
    ASSERT_NE(nullptr, worker);
    request(mSocket1, ClientNotificationType::askEntityPickUp, Body() << 1 << worker->getName());
    ASSERT_EQ(1u, player(1)->numObjectsInHand());
    // Onto claimed ground of the seat.
    Tile* to = buildable(1).front();
    request(mSocket1, ClientNotificationType::askHandDrop, Body() << to->getX() << to->getY());
    EXPECT_EQ(0u, player(1)->numObjectsInHand()) << ::testing::PrintToString(mLog.critical());
    EXPECT_EQ(to, worker->getPositionTile());

    request(mSocket1, ClientNotificationType::askPickupWorker);
    EXPECT_EQ(1u, player(1)->numObjectsInHand());
}

namespace
{
//! A drop as the server tells the dropping player of it: seat, tile, and the entity named.
struct Dropped
{
    int32_t seatId = -1;
    int32_t x = -1;
    int32_t y = -1;
    int32_t entityType = -1;
    std::string entityName;
    bool named = false;
};

//! The entityDropped messages sent at once, in order.
std::vector<Dropped> droppedMessages(const RequestServer& server)
{
    std::vector<Dropped> drops;
    for (const RequestServer::Sent& sent : server.mSent)
    {
        BDPacket packet = sent.mPacket;
        int32_t type = -1;
        packet >> type;
        if (type != typeOf(ServerNotificationType::entityDropped))
            continue;
        Dropped d;
        packet >> d.seatId >> d.x >> d.y;
        d.named = !packet.getPacket().endOfPacket();
        if (d.named)
            packet >> d.entityType >> d.entityName;
        EXPECT_TRUE(packet);
        drops.push_back(d);
    }
    return drops;
}

std::vector<std::string> handNames(const Player& player)
{
    std::vector<std::string> names;
    for (const GameEntity* entity : player.getObjectsInHand())
        names.push_back(entity->getName());
    return names;
}
} // namespace

// The window may show the hand in another order than the server holds it (the wheel turns the
// window's hand only): a drop that names its entity drops that one, anywhere in the hand, and
// the player's client is told which; a drop that names none (an older client) drops the hand's
// first, as it always did.
TEST_F(ServerRequestsTest, ADropDropsTheEntityItNames)
{
    Creature* first = map().getCreature("Delver1");
    Creature* second = map().getCreature("Delver2");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    const std::vector<Tile*> ground = buildable(1);
    ASSERT_GE(ground.size(), 2u);
    Tile* to = ground.front();
    Tile* other = ground.back();
    const int32_t creatureType = static_cast<int32_t>(GameEntityType::creature);
    auto pickUp = [&](Creature* creature) {
        request(mSocket1, ClientNotificationType::askEntityPickUp, Body() << creatureType << creature->getName());
    };
    pickUp(first);
    pickUp(second);
    ASSERT_EQ((std::vector<std::string>{"Delver2", "Delver1"}), handNames(*player(1)));

    // Named: the one picked up first, behind the other in the server's hand.
    mServer->mSent.clear();
    request(mSocket1, ClientNotificationType::askHandDrop, Body() << to->getX() << to->getY() << creatureType
        << std::string("Delver1"));
    EXPECT_EQ(to, first->getPositionTile()) << ::testing::PrintToString(mLog.critical());
    EXPECT_TRUE(first->getIsOnMap());
    EXPECT_FALSE(second->getIsOnMap());
    EXPECT_EQ(std::vector<std::string>{"Delver2"}, handNames(*player(1)));
    std::vector<Dropped> drops = droppedMessages(*mServer);
    ASSERT_EQ(1u, drops.size());
    EXPECT_EQ(1, drops[0].seatId);
    EXPECT_EQ(to->getX(), drops[0].x);
    EXPECT_EQ(to->getY(), drops[0].y);
    EXPECT_TRUE(drops[0].named);
    EXPECT_EQ(creatureType, drops[0].entityType);
    EXPECT_EQ("Delver1", drops[0].entityName);

    // Tile only: the hand's first; the client is told its name all the same.
    Creature* third = map().getCreature("Delver3");
    ASSERT_NE(nullptr, third);
    pickUp(third);
    ASSERT_EQ((std::vector<std::string>{"Delver3", "Delver2"}), handNames(*player(1)));
    mServer->mSent.clear();
    request(mSocket1, ClientNotificationType::askHandDrop, Body() << other->getX() << other->getY());
    EXPECT_EQ(other, third->getPositionTile());
    EXPECT_TRUE(third->getIsOnMap());
    EXPECT_EQ(std::vector<std::string>{"Delver2"}, handNames(*player(1)));
    drops = droppedMessages(*mServer);
    ASSERT_EQ(1u, drops.size());
    EXPECT_TRUE(drops[0].named);
    EXPECT_EQ("Delver3", drops[0].entityName);
}

// A drop naming what the hand does not hold, or whose name cannot be read, is refused with its
// line: the hand keeps its entities in their order, nothing lands on the map and nothing is
// sent. The named entity must be one that may go on the tile, whatever the hand's first is.
TEST_F(ServerRequestsTest, ADropOfAnEntityNotInTheHandIsRefused)
{
    Creature* enemy = map().getCreature("Stoker1");
    ASSERT_NE(nullptr, enemy);
    const int32_t creatureType = static_cast<int32_t>(GameEntityType::creature);
    for (const char* name : {"Delver1", "Delver2"})
        request(mSocket1, ClientNotificationType::askEntityPickUp, Body() << creatureType << std::string(name));
    request(mSocket2, ClientNotificationType::askEntityPickUp, Body() << creatureType << std::string("Stoker2"));
    ASSERT_EQ((std::vector<std::string>{"Delver2", "Delver1"}), handNames(*player(1)));
    ASSERT_EQ(std::vector<std::string>{"Stoker2"}, handNames(*player(2)));
    Tile* to = buildable(1).front();
    const int32_t x = to->getX();
    const int32_t y = to->getY();

    struct Case
    {
        const char* name;
        std::function<Body()> body;
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"a creature on the map", [&] { return Body() << x << y << creatureType << std::string("Delver3"); },
            "entityType=1, entityName=Delver3 is not in the hand"},
        {"an enemy on the map", [&] { return Body() << x << y << creatureType << enemy->getName(); },
            "entityName=Stoker1 is not in the hand"},
        {"what another keeper holds", [&] { return Body() << x << y << creatureType << std::string("Stoker2"); },
            "entityName=Stoker2 is not in the hand"},
        {"a held name of another kind",
            [&] { return Body() << x << y << static_cast<int32_t>(GameEntityType::treasuryObject)
                                << std::string("Delver1"); },
            "entityType=8, entityName=Delver1 is not in the hand"},
        {"no entity of that name", [&] { return Body() << x << y << creatureType << std::string("Nobody\n[x]"); },
            "is not in the hand"},
        {"a kind without a name", [&] { return Body() << x << y << creatureType; },
            "packetReceived >> entityType >> entityName"},
        {"a name longer than the message", [&] { return Body() << x << y << creatureType << 4000000000u << 5; },
            "packetReceived >> entityType >> entityName"},
        {"a byte where the kind goes", [&] { return Body() << x << y << true; },
            "packetReceived >> entityType >> entityName"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mLog.clear();
        mServer->mSent.clear();
        request(mSocket1, ClientNotificationType::askHandDrop, c.body());
        EXPECT_EQ((std::vector<std::string>{"Delver2", "Delver1"}), handNames(*player(1)));
        EXPECT_EQ(std::vector<std::string>{"Stoker2"}, handNames(*player(2)));
        EXPECT_FALSE(map().getCreature("Delver1")->getIsOnMap());
        EXPECT_FALSE(map().getCreature("Delver2")->getIsOnMap());
        EXPECT_EQ(std::vector<int32_t>(), mServer->sentTypes());
        EXPECT_TRUE(mServer->getQueuedNotifications().empty());
        EXPECT_TRUE(logged(c.logLine)) << ::testing::PrintToString(mLog.critical());
    }
}

// In the editor a light goes on any tile and a worker only where it can walk: the entity a drop
// names is the one tested on the tile, not the hand's first.
TEST_F(ServerRequestsTest, TheEditorTestsTheNamedEntityOnTheTile)
{
    mServer->setMode(ServerMode::editor);
    Tile* lava = nullptr;
    for (int32_t x = 0; x < map().getMapSizeX() && lava == nullptr; ++x)
        for (int32_t y = 0; y < map().getMapSizeY() && lava == nullptr; ++y)
        {
            Tile* t = map().getTile(x, y);
            if (t->getType() == TileType::dirt && t->getFullness() == 0.0 && t->numEntitiesInTile() == 0
                && t->getCoveringBuilding() == nullptr)
                lava = t;
        }
    ASSERT_NE(nullptr, lava);
    request(mSocket1, ClientNotificationType::editorAskChangeTile,
        Body() << lava->getX() << lava->getY() << static_cast<uint32_t>(TileType::lava) << 0.0 << 0);
    ASSERT_EQ(TileType::lava, lava->getType());
    request(mSocket1, ClientNotificationType::editorCreateWorker, Body() << 1);
    request(mSocket1, ClientNotificationType::editorAskCreateMapLight);
    ASSERT_EQ(2u, player(1)->numObjectsInHand());
    GameEntity* light = player(1)->getObjectsInHand()[0];
    GameEntity* worker = player(1)->getObjectsInHand()[1];
    ASSERT_EQ(GameEntityType::mapLight, light->getObjectType());
    ASSERT_EQ(GameEntityType::creature, worker->getObjectType());

    mServer->mSent.clear();
    mLog.clear();
    request(mSocket1, ClientNotificationType::askHandDrop, Body() << lava->getX() << lava->getY()
        << static_cast<int32_t>(GameEntityType::creature) << worker->getName());
    EXPECT_EQ(2u, player(1)->numObjectsInHand());
    EXPECT_TRUE(logged("could not drop entity in hand on tile")) << ::testing::PrintToString(mLog.critical());
    EXPECT_EQ(std::vector<int32_t>(), mServer->sentTypes());

    request(mSocket1, ClientNotificationType::askHandDrop, Body() << lava->getX() << lava->getY()
        << static_cast<int32_t>(GameEntityType::mapLight) << light->getName());
    EXPECT_EQ(std::vector<GameEntity*>{worker}, player(1)->getObjectsInHand());
    EXPECT_EQ(lava, light->getPositionTile());
}

TEST_F(ServerRequestsTest, ResearchSettingsChatAndSubscriptions)
{
    // The seat has done the first tier: the next one may be queued, a skill two tiers up not.
    request(mSocket1, ClientNotificationType::askSetSkillTree,
        Body() << 2u << static_cast<int32_t>(SkillType::roomWorkshop) << static_cast<int32_t>(SkillType::trapDoorWooden));
    const std::vector<SkillType> queued = {SkillType::roomWorkshop, SkillType::trapDoorWooden};
    EXPECT_EQ(queued, seat(1)->getSkillPending());
    request(mSocket1, ClientNotificationType::askSetSkillTree,
        Body() << 1u << static_cast<int32_t>(SkillType::roomTorture));
    EXPECT_EQ(queued, seat(1)->getSkillPending());

    request(mSocket1, ClientNotificationType::askSetPlayerSettings, Body() << true);
    EXPECT_TRUE(seat(1)->getKoCreatures());

    request(mSocket2, ClientNotificationType::chat, Body() << std::string("hello"));
    ASSERT_EQ(1u, mServer->mSent.size());
    EXPECT_EQ(nullptr, mServer->mSent[0].mPlayer);
    BDPacket chat = mServer->mSent[0].mPacket;
    int32_t type = 0;
    std::string nick;
    std::string text;
    int32_t seatId = 0;
    chat >> type >> nick >> text >> seatId;
    EXPECT_EQ(typeOf(ServerNotificationType::chat), type);
    EXPECT_EQ("player2", nick);
    EXPECT_EQ("hello", text);
    EXPECT_EQ(2, seatId);

    // The turn sent last is acknowledged.
    request(mSocket1, ClientNotificationType::ackNewTurn, Body() << map().getTurnNumber());
    EXPECT_EQ(1, mSocket1.getLastTurnAck());

    // One entry per creature however often asked; names of no creature are never kept.
    const std::string name = firstCreatureOf(1, true)->getName();
    for (bool refresh : {true, true})
        request(mSocket1, ClientNotificationType::askCreatureInfos, Body() << name << refresh);
    request(mSocket1, ClientNotificationType::askCreatureInfos, Body() << std::string("NoSuchCreature") << true);
    EXPECT_EQ(std::vector<std::string>{name}, mServer->creatureSubscriptions(&mSocket1));
    request(mSocket1, ClientNotificationType::askCreatureInfos, Body() << std::string("Other") << false);
    request(mSocket1, ClientNotificationType::askCreatureInfos, Body() << name << false);
    EXPECT_TRUE(mServer->creatureSubscriptions(&mSocket1).empty());
    request(mSocket1, ClientNotificationType::askTileInfos, Body() << 3 << 4 << true);
    request(mSocket1, ClientNotificationType::askTileInfos, Body() << 3000 << 4 << true);
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{3, 4}}), mServer->tileSubscriptions(&mSocket1));

    request(mSocket1, ClientNotificationType::notifyTileRevealed, Body() << 30 << 20);
    EXPECT_TRUE(map().isTileEverVisited(1, 30, 20));
    request(mSocket1, ClientNotificationType::notifyTileRevealed, Body() << 300 << 20);
}

// A client follows the stats of the last few creatures and tiles it asked for, however many it
// asks: the oldest of each kind ends, and each turn queues that few for it.
TEST_F(ServerRequestsTest, StatsSubscriptionsKeepTheNewestFew)
{
    const CreatureDefinition* worker = firstCreatureOf(1, true)->getDefinition();
    for (int32_t i = 0; i < 20; ++i)
    {
        Creature* creature = new Creature(&map(), worker, seat(1), Ogre::Vector3(6.0f, 10.0f, 0.0f));
        creature->setName("Follower" + std::to_string(i));
        map().addCreature(creature);
    }
    std::vector<std::string> names;
    for (Creature* creature : map().getCreatures())
    {
        names.push_back(creature->getName());
        request(mSocket1, ClientNotificationType::askCreatureInfos, Body() << creature->getName() << true);
    }
    ASSERT_GT(names.size(), BDServer::MAX_INFO_SUBSCRIPTIONS);
    const std::vector<std::string> newest(names.end() - BDServer::MAX_INFO_SUBSCRIPTIONS, names.end());
    EXPECT_EQ(newest, mServer->creatureSubscriptions(&mSocket1));
    // One already followed is asked again: nothing changes.
    request(mSocket1, ClientNotificationType::askCreatureInfos, Body() << names.back() << true);
    EXPECT_EQ(newest, mServer->creatureSubscriptions(&mSocket1));

    std::vector<std::pair<int32_t, int32_t>> tiles;
    for (int32_t x = 0; x < 20; ++x)
    {
        tiles.emplace_back(x, 3);
        request(mSocket1, ClientNotificationType::askTileInfos, Body() << x << 3 << true);
    }
    const std::vector<std::pair<int32_t, int32_t>> newestTiles(tiles.end() - BDServer::MAX_INFO_SUBSCRIPTIONS, tiles.end());
    EXPECT_EQ(newestTiles, mServer->tileSubscriptions(&mSocket1));
    // Ending one leaves room for another without ending more.
    request(mSocket1, ClientNotificationType::askTileInfos, Body() << 19 << 3 << false);
    request(mSocket1, ClientNotificationType::askTileInfos, Body() << 0 << 4 << true);
    EXPECT_EQ(mServer->tileSubscriptions(&mSocket1).front(), newestTiles.front());
    EXPECT_EQ(mServer->tileSubscriptions(&mSocket1).back(), std::make_pair(0, 4));

    mServer->clearNotificationQueue();
    mServer->refreshSubscriptionsOf(mSocket1);
    std::size_t creatureInfos = 0;
    std::size_t tileInfos = 0;
    for (const ServerNotification* notification : mServer->getQueuedNotifications())
    {
        creatureInfos += notification->mType == ServerNotificationType::notifyCreatureInfo ? 1 : 0;
        tileInfos += notification->mType == ServerNotificationType::notifyTileInfo ? 1 : 0;
    }
    EXPECT_EQ(creatureInfos, BDServer::MAX_INFO_SUBSCRIPTIONS);
    EXPECT_EQ(tileInfos, BDServer::MAX_INFO_SUBSCRIPTIONS);
    mServer->clearNotificationQueue();
}

TEST_F(ServerRequestsTest, SaveMapOnlyForTheHost)
{
    request(mSocket2, ClientNotificationType::askSaveMap, Body() << std::string() << std::string());
    EXPECT_TRUE(mServer->mSent.empty());

    const std::unique_ptr<ResourceManager> resources = userResources();
    const std::string folder = resources->getUserLevelPathSkirmish();
    auto replyText = [this](size_t index) {
        BDPacket reply = mServer->mSent.at(index).mPacket;
        int32_t type = 0;
        std::string text;
        reply >> type >> text;
        return text;
    };

    mServer->setMode(ServerMode::editor);
    mServer->setHost(player(1));
    const std::string target = boost::filesystem::canonical(folder).string() + "/saved.level";
    TestSupport::writeFile(target, "old");
    request(mSocket1, ClientNotificationType::askSaveMap, Body() << folder << std::string("saved.level"));
    EXPECT_EQ("old", TestSupport::readFile(target + ".bak"));
    EXPECT_NE(std::string::npos, TestSupport::readFile(target).find("[Tiles]"));
    ASSERT_EQ(1u, mServer->mSent.size());
    EXPECT_EQ("Map saved successfully as: " + target, replyText(0));

    // Outside the user's level folders, or with a folder in the name: refused, nothing written.
    mServer->mSent.clear();
    request(mSocket1, ClientNotificationType::askSaveMap, Body() << mDir.path() << std::string("out.level"));
    request(mSocket1, ClientNotificationType::askSaveMap, Body() << folder << std::string("../out.level"));
    EXPECT_FALSE(boost::filesystem::exists(mDir.path() + "out.level"));
    EXPECT_FALSE(boost::filesystem::exists(folder + "../out.level"));
    ASSERT_EQ(2u, mServer->mSent.size());
    EXPECT_EQ("Map could not be saved: " + LevelFolders::BAD_FOLDER, replyText(0));
    EXPECT_EQ("Map could not be saved: " + LevelFolders::BAD_FILE_NAME, replyText(1));

    // The quick save comes without fields and writes the level's own file.
    mServer->mSent.clear();
    const std::string own = folder + "own.level";
    map().setLevelFileName(own);
    request(mSocket1, ClientNotificationType::askSaveMap);
    EXPECT_NE(std::string::npos, TestSupport::readFile(own).find("[Tiles]"));
    ASSERT_EQ(1u, mServer->mSent.size());
    EXPECT_EQ("Map saved successfully as: " + own, replyText(0));

    // A game's save (the game screen sends no fields) goes into the user's saved games,
    // named by the time and the level.
    mServer->mSent.clear();
    mServer->setMode(ServerMode::singlePlayer);
    request(mSocket1, ClientNotificationType::askSaveMap);
    EXPECT_FALSE(logged("packetReceived >>receivedFilePath"));
    std::vector<std::string> saves;
    Helper::listFilesWithExtension(resources->getSaveGamePath(), saves, ".level");
    ASSERT_EQ(1u, saves.size());
    const std::string level = boost::filesystem::path(map().getLevelFileName()).filename().string();
    EXPECT_EQ(saves[0].size() - level.size() - 3, saves[0].rfind("SK-" + level)) << saves[0];
    EXPECT_NE(std::string::npos, TestSupport::readFile(saves[0]).find("[Tiles]"));
    ASSERT_EQ(1u, mServer->mSent.size());
    EXPECT_EQ("Map saved successfully as: " + saves[0], replyText(0));
}

// Save as never writes through a link, also when the old file cannot be moved aside; a file
// that cannot be moved aside stays as it was; a name without ".level" gets it, so that the
// level menus list the file.
TEST_F(ServerRequestsTest, SaveAsRefusesLinksAndKeepsTheOldFileWhenItCannotBeMovedAside)
{
    const std::unique_ptr<ResourceManager> resources = userResources();
    const std::string folder = boost::filesystem::canonical(resources->getUserLevelPathSkirmish()).string() + "/";
    mServer->setMode(ServerMode::editor);
    mServer->setHost(player(1));
    auto lastReply = [this]() {
        BDPacket reply = mServer->mSent.back().mPacket;
        int32_t type = 0;
        std::string text;
        reply >> type >> text;
        return text;
    };

    struct Case
    {
        const char* name;
        bool link;
    };
    // The old file's ".bak" place is taken by a folder with a file in it: the move fails.
    for (const Case& c : {Case{"linked.level", true}, Case{"plain.level", false}})
    {
        const std::string target = folder + c.name;
        const std::string outside = mDir.path() + "outside-" + c.name;
        TestSupport::writeFile(outside, "outside");
        if (c.link)
            boost::filesystem::create_symlink(outside, target);
        else
            TestSupport::writeFile(target, "old");
        boost::filesystem::create_directories(target + ".bak");
        TestSupport::writeFile(target + ".bak/inside", "x");
        mServer->mSent.clear();
        request(mSocket1, ClientNotificationType::askSaveMap, Body() << folder << std::string(c.name));
        EXPECT_EQ("outside", TestSupport::readFile(outside)) << c.name;
        if (c.link)
            EXPECT_TRUE(boost::filesystem::is_symlink(target));
        else
            EXPECT_EQ("old", TestSupport::readFile(target));
        ASSERT_EQ(1u, mServer->mSent.size()) << c.name;
        EXPECT_EQ("Couldn't not save map file as: " + target + "\nPlease check logs.", lastReply()) << c.name;
    }

    // A plain name: written as a level file.
    mServer->mSent.clear();
    request(mSocket1, ClientNotificationType::askSaveMap, Body() << folder << std::string("Bare"));
    EXPECT_FALSE(boost::filesystem::exists(folder + "Bare"));
    EXPECT_NE(std::string::npos, TestSupport::readFile(folder + "Bare.level").find("[Tiles]"));
    ASSERT_EQ(1u, mServer->mSent.size());
    EXPECT_EQ("Map saved successfully as: " + folder + "Bare.level", lastReply());
}

TEST_F(ServerRequestsTest, EditorEditsTilesAndEntities)
{
    mServer->setMode(ServerMode::editor);
    // A wall becomes claimed floor of seat 1; every human seat hears of it at once.
    Tile* wall = nullptr;
    for (int32_t x = 0; x < map().getMapSizeX() && wall == nullptr; ++x)
        for (int32_t y = 0; y < map().getMapSizeY() && wall == nullptr; ++y)
        {
            Tile* t = map().getTile(x, y);
            if (t->getType() == TileType::dirt && t->getFullness() > 0.0 && t->numEntitiesInTile() == 0
                && t->getCoveringBuilding() == nullptr)
                wall = t;
        }
    ASSERT_NE(nullptr, wall);
    request(mSocket1, ClientNotificationType::editorAskChangeTile,
        Body() << wall->getX() << wall->getY() << static_cast<uint32_t>(TileType::dirt) << 0.0 << 1);
    EXPECT_EQ(0.0, wall->getFullness());
    EXPECT_EQ(seat(1), wall->getSeat());
    EXPECT_EQ(2u, mServer->mSent.size());

    // Lava under a creature is refused; empty ground with seat 7 (none) unclaims.
    Creature* worker = firstCreatureOf(1, true);
    Tile* under = worker->getPositionTile();
    mServer->mSent.clear();
    request(mSocket1, ClientNotificationType::editorAskChangeTile,
        Body() << under->getX() << under->getY() << static_cast<uint32_t>(TileType::lava) << 0.0 << 1);
    EXPECT_NE(TileType::lava, under->getType());
    EXPECT_TRUE(mServer->mSent.empty());
    request(mSocket1, ClientNotificationType::editorAskChangeTile,
        Body() << wall->getX() << wall->getY() << static_cast<uint32_t>(TileType::dirt) << 0.0 << 7);
    EXPECT_EQ(nullptr, wall->getSeat());

    // A worker and a light land in the sender's hand.
    request(mSocket1, ClientNotificationType::editorCreateWorker, Body() << 2);
    ASSERT_EQ(1u, player(1)->numObjectsInHand());
    Creature* created = dynamic_cast<Creature*>(player(1)->getObjectsInHand().front());
    ASSERT_NE(nullptr, created);
    EXPECT_EQ(seat(2), created->getSeat());
    request(mSocket1, ClientNotificationType::editorAskCreateMapLight);
    EXPECT_EQ(2u, player(1)->numObjectsInHand());
    EXPECT_NE(nullptr, dynamic_cast<MapLight*>(player(1)->getObjectsInHand().front()));

    // The copy container: created once, answered at once, deleted with a queued answer.
    mServer->mSent.clear();
    mServer->clearNotificationQueue();
    request(mSocket1, ClientNotificationType::editorAskCreateDraggableTileContainer,
        Body() << 4 << 3 << 2 << 2 << 0 << 0 << 3 << 2);
    ASSERT_NE(nullptr, mServer->container());
    EXPECT_EQ(4, mServer->container()->getMapSizeX());
    request(mSocket1, ClientNotificationType::editorAskCreateDraggableTileContainer,
        Body() << 5 << 5 << 2 << 2 << 0 << 0 << 4 << 4);
    EXPECT_EQ(4, mServer->container()->getMapSizeX());
    const std::vector<int32_t> sent = mServer->sentTypes();
    EXPECT_EQ(1, std::count(sent.begin(), sent.end(), typeOf(ServerNotificationType::pingCreateDraggableTileContainer)));
    request(mSocket1, ClientNotificationType::editorAskRevealTiles, Body() << 0u << 0u);
    EXPECT_EQ(map().getTile(2, 2)->getType(), mServer->container()->getTile(0, 0)->getType());
    EXPECT_EQ(map().getTile(5, 4)->getFullness(), mServer->container()->getTile(3, 2)->getFullness());
    mServer->clearNotificationQueue();
    request(mSocket1, ClientNotificationType::editorAskDeleteDraggableTileContainer);
    EXPECT_EQ(nullptr, mServer->container());
    ASSERT_EQ(1u, mServer->getQueuedNotifications().size());
    EXPECT_EQ(ServerNotificationType::pingDeleteDraggableTileContainer, mServer->getQueuedNotifications()[0]->mType);
    request(mSocket1, ClientNotificationType::editorAskDeleteDraggableTileContainer);
    EXPECT_EQ(1u, mServer->getQueuedNotifications().size());
}

// In the editor the hand takes up every creature it put down, at once and in the turns
// after: each class of the level (every fighter class is stunned for a few turns when dropped
// in a game, and the editor runs no turns that would count that down) and the editor's
// worker, put down on a tile of seat 1's temple.
TEST_F(ServerRequestsTest, EditorHandTakesUpEveryCreatureItPutDownOnATemple)
{
    mServer->setMode(ServerMode::editor);
    Tile* temple = nullptr;
    for (Tile* tile : buildable(1))
    {
        Room* room = tile->getCoveringRoom();
        if (room == nullptr)
            continue;
        if (room->getType() == RoomType::dungeonTemple && room->getSeat() == seat(1) && tile->numEntitiesInTile() == 0)
            temple = tile;
    }
    if (temple == nullptr)
    {
        Tile* ground = buildable(1).front();
        request(mSocket1, ClientNotificationType::editorAskBuildRoom,
            Body() << static_cast<uint32_t>(RoomType::dungeonTemple) << 1 << 1u << ground->getX() << ground->getY());
        temple = ground;
    }
    ASSERT_NE(nullptr, temple->getCoveringRoom());
    ASSERT_EQ(RoomType::dungeonTemple, temple->getCoveringRoom()->getType());

    Player& hand = *player(1);
    int stunnedInAGame = 0;
    for (uint32_t index = 0; index <= map().numCreatureDefinitions(); ++index)
    {
        // The last round is the editor's worker.
        const bool worker = index == map().numCreatureDefinitions();
        const CreatureDefinition* definition = worker ? nullptr : map().getCreatureDefinition(static_cast<int32_t>(index));
        if (!worker && (definition == nullptr || definition->isWorker()))
            continue;
        const std::string className = worker ? std::string("the editor's worker") : definition->getClassName();
        SCOPED_TRACE(className);
        if (!worker && definition->getTurnsStunDropped() > 0)
            ++stunnedInAGame;
        if (worker)
            request(mSocket1, ClientNotificationType::editorCreateWorker, Body() << 1);
        else
            request(mSocket1, ClientNotificationType::editorCreateFighter, Body() << 1 << definition->getClassName());
        ASSERT_EQ(1u, hand.numObjectsInHand());
        Creature* creature = dynamic_cast<Creature*>(hand.getObjectsInHand().front());
        ASSERT_NE(nullptr, creature);
        for (int turns : {0, 1, 3})
        {
            SCOPED_TRACE(std::to_string(turns) + " turns after the drop");
            request(mSocket1, ClientNotificationType::askHandDrop, Body() << temple->getX() << temple->getY());
            ASSERT_EQ(0u, hand.numObjectsInHand()) << ::testing::PrintToString(mLog.critical());
            ASSERT_EQ(temple, creature->getPositionTile());
            for (int i = 0; i < turns; ++i)
            {
                mServer->turn();
                map().processDeletionQueue();
            }
            EXPECT_EQ(0, creature->getKoTurnCounter());
            mLog.clear();
            request(mSocket1, ClientNotificationType::askEntityPickUp, Body() << 1 << creature->getName());
            ASSERT_EQ(1u, hand.numObjectsInHand()) << logText();
            EXPECT_EQ(creature, hand.getObjectsInHand().front());
            EXPECT_FALSE(logged("could not pickup entity"));
        }
        // Out of the hand for the next class: a slap in the editor removes it.
        request(mSocket1, ClientNotificationType::askHandDrop, Body() << temple->getX() << temple->getY());
        request(mSocket1, ClientNotificationType::askSlapEntity, Body() << 1 << creature->getName());
        map().processDeletionQueue();
        mServer->clearNotificationQueue();
    }
    // The shipped classes stun a creature dropped in a game.
    EXPECT_GT(stunnedInAGame, 0);
}

// The copy container is moved and placed by the client's numbers: a move or a place that would
// take it beyond any map (a huge step, steps that add up, an infinite or undefined place) is
// refused and leaves it where it was, unanswered; a place within bounds is taken and echoed.
// Its tiles are then revealed and pasted from where it stands (the offset added to each tile's
// place stays within 32 bits).
TEST_F(ServerRequestsTest, EditorCopyMovesOnlyWithinBounds)
{
    mServer->setMode(ServerMode::editor);
    request(mSocket1, ClientNotificationType::editorAskCreateDraggableTileContainer,
        Body() << 3 << 3 << 2 << 2 << 0 << 0 << 2 << 2);
    ASSERT_NE(nullptr, mServer->container());
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using T = ClientNotificationType;
    struct Case
    {
        const char* what;
        ClientNotificationType type;
        Body body;
        Ogre::Vector2 after;
        bool echoed;
    };
    const Case cases[] = {
        {"a step", T::editorAskMoveDeltaDraggableTileContainer, Body() << 1 << -1, {3.0f, 1.0f}, false},
        {"a huge step", T::editorAskMoveDeltaDraggableTileContainer, Body() << 2147483647 << 0, {3.0f, 1.0f}, false},
        {"a step to the bound", T::editorAskMoveDeltaDraggableTileContainer, Body() << 4093 << 0, {4096.0f, 1.0f}, false},
        {"a step past it", T::editorAskMoveDeltaDraggableTileContainer, Body() << 1 << 0, {4096.0f, 1.0f}, false},
        {"a place", T::editorAskSetRoundedPositionDraggableTileContainer, Body() << 4.4f << 5.6f << 0.5f << 0.0f,
            {5.0f, 6.0f}, true},
        {"a huge place", T::editorAskSetRoundedPositionDraggableTileContainer, Body() << 3.0e9f << 1.0f << 0.0f << 0.0f,
            {5.0f, 6.0f}, false},
        {"an infinite place", T::editorAskSetRoundedPositionDraggableTileContainer,
            Body() << inf << 1.0f << 0.0f << 0.0f, {5.0f, 6.0f}, false},
        {"an undefined offset", T::editorAskSetRoundedPositionDraggableTileContainer,
            Body() << 1.0f << 1.0f << 0.0f << nan, {5.0f, 6.0f}, false},
        {"huge terms that cancel", T::editorAskSetRoundedPositionDraggableTileContainer,
            Body() << 3.0e38f << 1.0f << -3.0e38f << 0.0f, {5.0f, 6.0f}, false},
        {"back near the map", T::editorAskSetRoundedPositionDraggableTileContainer,
            Body() << 1.0f << 2.0f << 0.0f << 0.0f, {1.0f, 2.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mServer->mSent.clear();
        request(mSocket1, c.type, c.body);
        EXPECT_EQ(c.after, mServer->container()->getPositionOffset());
        const std::vector<int32_t> sent = mServer->sentTypes();
        EXPECT_EQ(c.echoed ? 1 : 0, std::count(sent.begin(), sent.end(),
            typeOf(ServerNotificationType::pingEditorAskSetRoundedPositionDraggableTileContainer)));
    }

    // Revealed from where it stands now: the map's tiles from (1, 2).
    request(mSocket1, ClientNotificationType::editorAskRevealTiles, Body() << 0u << 0u);
    EXPECT_EQ(map().getTile(1, 2)->getType(), mServer->container()->getTile(0, 0)->getType());
    EXPECT_EQ(map().getTile(3, 4)->getFullness(), mServer->container()->getTile(2, 2)->getFullness());
}

// A room goes into the copy container and back: built by the editor, revealed into the copy,
// removed from the map, then pasted from the copy one tile further along x.
TEST_F(ServerRequestsTest, EditorCopiesRoomsThroughTheContainer)
{
    mServer->setMode(ServerMode::editor);
    Tile* tile = buildable(1).front();
    const int32_t x = tile->getX();
    const int32_t y = tile->getY();
    request(mSocket1, ClientNotificationType::editorAskBuildRoom,
        Body() << static_cast<uint32_t>(RoomType::treasury) << 1 << 1u << x << y);
    ASSERT_NE(nullptr, tile->getCoveringRoom());

    request(mSocket1, ClientNotificationType::editorAskCreateDraggableTileContainer,
        Body() << 3 << 3 << (x - 1) << (y - 1) << 0 << 0 << 2 << 2);
    ASSERT_NE(nullptr, mServer->container());
    request(mSocket1, ClientNotificationType::editorAskRevealRooms,
        Body() << static_cast<uint32_t>(x) << static_cast<uint32_t>(y) << static_cast<uint32_t>(x)
               << static_cast<uint32_t>(y));
    ASSERT_EQ(1u, mServer->container()->getRooms().size());
    EXPECT_NE(nullptr, mServer->container()->getTile(1, 1)->getCoveringRoom());

    request(mSocket1, ClientNotificationType::editorAskDestroyRoomTiles, Body() << 1u << x << y);
    map().processDeletionQueue();
    EXPECT_EQ(nullptr, tile->getCoveringRoom());

    request(mSocket1, ClientNotificationType::editorAskMoveDeltaDraggableTileContainer, Body() << 1 << 0);
    request(mSocket1, ClientNotificationType::editorAskCopyRoom);
    EXPECT_EQ(nullptr, tile->getCoveringRoom());
    Room* pasted = map().getTile(x + 1, y)->getCoveringRoom();
    ASSERT_NE(nullptr, pasted);
    EXPECT_EQ(RoomType::treasury, pasted->getType());
    EXPECT_EQ(seat(1), pasted->getSeat());

    // Emptied, the container lets its copy of the room go with its tiles (the sanitizer
    // build's leak check sees the copy deleted); the pasted room stays on the map.
    mServer->container()->clearAll();
    EXPECT_TRUE(mServer->container()->getRooms().empty());
    EXPECT_EQ(pasted, map().getTile(x + 1, y)->getCoveringRoom());
}

// What the editor saves reads back as it was: a level edited through the editor's requests
// (a tile painted, a room and a trap for each seat, a creature and a light put down) is saved,
// read into a fresh map and written again: the same bytes, with every edit in the map read.
TEST_F(ServerRequestsTest, EditedLevelSavedReadsBackByteIdentical)
{
    mServer->setMode(ServerMode::editor);
    mServer->setHost(player(1));

    // A gold wall where a dirt wall was.
    Tile* wall = nullptr;
    for (int32_t x = 0; x < map().getMapSizeX() && wall == nullptr; ++x)
        for (int32_t y = 0; y < map().getMapSizeY() && wall == nullptr; ++y)
        {
            Tile* t = map().getTile(x, y);
            if (t->getType() == TileType::dirt && t->getFullness() > 0.0 && t->getCoveringBuilding() == nullptr)
                wall = t;
        }
    ASSERT_NE(nullptr, wall);
    request(mSocket1, ClientNotificationType::editorAskChangeTiles,
        Body() << wall->getX() << wall->getY() << wall->getX() << wall->getY()
               << static_cast<uint32_t>(TileType::gold) << 100.0 << -1);
    ASSERT_EQ(TileType::gold, wall->getType());

    // A temple and a cannon for each seat, on its own free claimed ground.
    std::vector<Tile*> furnished;
    for (int32_t seatId : {1, 2})
    {
        const size_t rooms = map().getRooms().size();
        const size_t traps = map().getTraps().size();
        std::vector<Tile*> free = buildable(seatId);
        ASSERT_GE(free.size(), 2u) << seatId;
        request(mSocket1, ClientNotificationType::editorAskBuildRoom,
            Body() << static_cast<uint32_t>(RoomType::dungeonTemple) << seatId << 1u << free[0]->getX()
                   << free[0]->getY());
        request(mSocket1, ClientNotificationType::editorAskBuildTrap,
            Body() << static_cast<uint32_t>(TrapType::cannon) << seatId << 1u << free[1]->getX() << free[1]->getY());
        ASSERT_EQ(rooms + 1, map().getRooms().size()) << seatId;
        ASSERT_EQ(traps + 1, map().getTraps().size()) << seatId;
        furnished.push_back(free[0]);
        furnished.push_back(free[1]);
    }

    // A fighter of seat 2 and a light, created into the hand and put down on seat 1's ground.
    std::string fighterClass;
    for (const auto& definition : mConfig->getCreatureDefinitions())
        if (!definition.second->isWorker())
            fighterClass = definition.first;
    ASSERT_FALSE(fighterClass.empty());
    Tile* floor = buildable(1).front();
    const size_t creatures = map().getCreatures().size();
    const size_t lights = map().getMapLights().size();
    request(mSocket1, ClientNotificationType::editorCreateFighter, Body() << 2 << fighterClass);
    request(mSocket1, ClientNotificationType::askHandDrop, Body() << floor->getX() << floor->getY());
    request(mSocket1, ClientNotificationType::editorAskCreateMapLight);
    request(mSocket1, ClientNotificationType::askHandDrop, Body() << floor->getX() << floor->getY());
    map().processDeletionQueue();
    ASSERT_EQ(0u, player(1)->numObjectsInHand());
    ASSERT_EQ(creatures + 1, map().getCreatures().size());
    ASSERT_EQ(lights + 1, map().getMapLights().size());

    const std::unique_ptr<ResourceManager> resources = userResources();
    const std::string folder = resources->getUserLevelPathSkirmish();
    request(mSocket1, ClientNotificationType::askSaveMap, Body() << folder << std::string("edited.level"));
    const std::string saved = boost::filesystem::canonical(folder).string() + "/edited.level";
    const std::string written = TestSupport::readFile(saved);
    ASSERT_NE(std::string::npos, written.find("[/Creatures]")) << ::testing::PrintToString(mLog.critical());

    GameMap reread(true, GameMapType::gameMap);
    ASSERT_TRUE(reread.loadLevel(saved));
    reread.createAllEntities();
    const std::string again = mDir.path() + "again.level";
    ASSERT_TRUE(MapHandler::writeGameMapToFile(again, reread));
    EXPECT_EQ(written, TestSupport::readFile(again));

    EXPECT_EQ(map().getSeats().size(), reread.getSeats().size());
    EXPECT_EQ(map().getRooms().size(), reread.getRooms().size());
    EXPECT_EQ(map().getTraps().size(), reread.getTraps().size());
    EXPECT_EQ(map().getCreatures().size(), reread.getCreatures().size());
    EXPECT_EQ(map().getMapLights().size(), reread.getMapLights().size());
    EXPECT_EQ(TileType::gold, reread.getTile(wall->getX(), wall->getY())->getType());
    for (size_t i = 0; i < furnished.size(); ++i)
    {
        const Tile* tile = reread.getTile(furnished[i]->getX(), furnished[i]->getY());
        const int32_t seatId = i < 2 ? 1 : 2;
        if (i % 2 == 0)
        {
            ASSERT_NE(nullptr, tile->getCoveringRoom()) << i;
            EXPECT_EQ(RoomType::dungeonTemple, tile->getCoveringRoom()->getType());
            EXPECT_EQ(seatId, tile->getCoveringRoom()->getSeat()->getId());
        }
        else
        {
            ASSERT_NE(nullptr, tile->getCoveringTrap()) << i;
            EXPECT_EQ(TrapType::cannon, tile->getCoveringTrap()->getType());
            EXPECT_EQ(seatId, tile->getCoveringTrap()->getSeat()->getId());
        }
    }
    reread.clearAll();
}

namespace
{
Body consoleWords(const std::vector<std::string>& words)
{
    Body body;
    body << static_cast<uint32_t>(words.size());
    for (const std::string& word : words)
        body << word;
    return body;
}

//! The text of a chatServer message.
std::string chatText(const BDPacket& message)
{
    BDPacket packet = message;
    ServerNotificationType type;
    std::string text;
    packet >> type >> text;
    return type == ServerNotificationType::chatServer ? text : std::string();
}

//! The queued chatServer texts of the console with their targets.
std::vector<std::pair<Player*, std::string>> queuedChats(const BDServer& server)
{
    std::vector<std::pair<Player*, std::string>> chats;
    for (const ServerNotification* notification : server.getQueuedNotifications())
    {
        std::string text = chatText(notification->mPacket);
        if (text.compare(0, 8, "Console ") == 0)
            chats.emplace_back(notification->mTargetPlayer, text);
    }
    return chats;
}
} // namespace

// The server's half of the command table, run on the server's map as a client's words
// arrive: each name and alias, its arguments (good, missing, malformed) and its result.
TEST_F(ServerRequestsTest, ConsoleCommandTableOnTheServersMap)
{
    ConsoleInterface& console = mServer->getConsoleInterface();
    Creature* worker = firstCreatureOf(1, true);
    ASSERT_NE(nullptr, worker);

    // A creature line as the level writer writes it, under a new name.
    std::stringstream line;
    line.imbue(std::locale::classic());
    worker->exportToStream(line);
    std::vector<std::string> creatureWords = {"addcreature"};
    std::string field;
    while (std::getline(line, field, '\t'))
        creatureWords.push_back(field);
    ASSERT_GE(creatureWords.size(), 6u);
    ASSERT_EQ(creatureWords[2], worker->getName());
    creatureWords[2] = "ConsoleMade";

    seat(1)->mMana = 0.0;
    const auto storedGold = [this]() {
        int32_t total = 0;
        for (Room* room : map().getRooms())
            total += room->getSeat() == seat(1) ? room->getTotalGold() : 0;
        return total;
    };
    const int32_t gold = storedGold();
    const double mana = seat(1)->getMana();
    const size_t creatures = map().getCreatures().size();
    const bool fog = map().getIsFOWActivated();

    struct Case
    {
        std::vector<std::string> words;
        Command::Result result;
        const char* printed; // the log line of the server's console output, "" for none
    };
    using R = Command::Result;
    std::vector<std::string> duplicate = creatureWords;
    duplicate[2] = worker->getName();
    std::vector<std::string> offMap = creatureWords;
    offMap[4] = "-40";
    const std::vector<Case> cases = {
        {{}, R::invalidArgument, "Console:Invalid empty command"},
        {{"nosuch", "1"}, R::unknownCommand, "Console:Unknown command: \"nosuch\""},
        {{"addgold", "1"}, R::invalidArgument, ""},
        {{"addgold", "1", "500"}, R::success, ""},
        {{"addmana", "1"}, R::invalidArgument, ""},
        {{"addmana", "1", "1000"}, R::success, ""},
        {{"addmana", "x", "1000"}, R::success, ""}, // seat 0 reads from "x": nothing for seat 1
        {{"creaturevisdebug"}, R::invalidArgument, ""},
        {{"creaturevisdebug", "Nobody"}, R::success, ""},
        {{"seatvisualdebug"}, R::invalidArgument, ""},
        {{"seatvisdebug", "1"}, R::success, ""},
        {{"seatvisdebug", "1"}, R::success, ""},
        {{"setcreaturelevel", worker->getName()}, R::invalidArgument, ""},
        {{"setcreaturelevel", worker->getName(), "5"}, R::success, ""},
        {{"setcreaturedestination", worker->getName(), "3"}, R::invalidArgument, ""},
        {{"setcreaturedest", "Nobody", "3", "4"}, R::success, ""},
        {{"icanseedeadpeople"}, R::success, ""},
        {{"unlockskills"}, R::success, ""},
        {{"logfloodfill", "ignored"}, R::success, ""},
        {{"addcreature", "1", "2", "3", "4"}, R::invalidArgument, "Console:Invalid number of arguments\\u{000A}"},
        {{"addcreature", "1", "Nothing", "a", "b", "c"}, R::failure, ""},
        {duplicate, R::failure, ""},
        {offMap, R::failure, ""},
        {creatureWords, R::success, ""},
        // Commands of the client's view do nothing on the server.
        {{"fps", "0"}, R::success, ""},
        {{"help"}, R::success, ""},
        {{"tilevisualdebug"}, R::success, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.words.empty() ? std::string("(no words)") : c.words.front());
        mLog.clear();
        EXPECT_EQ(console.dispatchServerCommand(c.words, map()), c.result);
        std::vector<std::string> printed;
        for (const auto& logLine : mLog.lines())
            if (logLine.message.compare(0, 8, "Console:") == 0)
                printed.push_back(logLine.message);
        EXPECT_EQ(printed, c.printed[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.printed});
    }

    EXPECT_GT(storedGold(), gold);
    EXPECT_GT(seat(1)->getMana(), mana);
    EXPECT_EQ(worker->getLevel(), 5u);
    EXPECT_NE(map().getIsFOWActivated(), fog);
    EXPECT_EQ(map().getCreatures().size(), creatures + 1);
    Creature* made = map().getCreature("ConsoleMade");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(made->getDefinition(), worker->getDefinition());
    EXPECT_EQ(made->getPositionTile(), worker->getPositionTile());
    mLog.clear();
    console.dispatchServerCommand({"addcreature", "1", "Nothing", "a", "b", "c"}, map());
    EXPECT_TRUE(logged("Cannot creature proper creature from string=1\\u{0009}Nothing\\u{0009}a\\u{0009}b\\u{0009}c"));
}

// A console command changes the game: it runs only for a player whose hand-shake is
// complete and, in a multiplayer game, for the host or when the host opened the console.
// A refused command is answered, logged as a warning and changes nothing.
TEST_F(ServerRequestsTest, ConsoleCommandsOnlyForPlayersAndInMultiplayerTheHost)
{
    const std::vector<std::string> addGold = {"addgold", "1", "500"};

    // Accepted: the player of a skirmish. Every player hears that it ran.
    request(mSocket1, ClientNotificationType::askExecuteConsoleCommand, consoleWords(addGold));
    const int32_t goldAfterFirst = seat(1)->getGold();
    using Chats = std::vector<std::pair<Player*, std::string>>;
    EXPECT_EQ(queuedChats(*mServer), (Chats{{nullptr, "Console cmd launched: addgold"}}));
    mServer->clearNotificationQueue();

    // A command that fails: a warning, nothing for the players.
    request(mSocket1, ClientNotificationType::askExecuteConsoleCommand, consoleWords({"addgold", "1"}));
    EXPECT_TRUE(queuedChats(*mServer).empty());
    EXPECT_TRUE(logged("Cannot execute console command addgold 1"));

    struct Case
    {
        const char* name;
        BDSocketClient* socket;
        ServerMode mode;
        const char* warning;
        const char* answer; // sent to the player at once; "" when the peer has no player
    };
    BDSocketClient notReady;
    notReady.setPlayer(nullptr);
    notReady.setState(BDServer::STATE_CONNECTED);
    BDSocketClient nickOnly;
    nickOnly.setState(BDServer::STATE_NICK);
    const std::vector<Case> cases = {
        {"no player", &mNoPlayer, ServerMode::singlePlayer,
            "Console command refused: the client has not completed its hand-shake", ""},
        {"hand-shake under way", &notReady, ServerMode::multiPlayer,
            "Console command refused: the client has not completed its hand-shake", ""},
        {"not the host", &mSocket2, ServerMode::multiPlayer,
            "Console command refused: player2 is not the host",
            "Console command refused: only the host may run console commands"},
    };
    mServer->setHost(player(1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mServer->setMode(c.mode);
        mLog.clear();
        mServer->mSent.clear();
        const WorldState before = WorldState::of(map());
        request(*c.socket, ClientNotificationType::askExecuteConsoleCommand, consoleWords(addGold));
        EXPECT_TRUE(WorldState::of(map()) == before);
        EXPECT_TRUE(mServer->getQueuedNotifications().empty());
        bool warned = false;
        for (const auto& logLine : mLog.lines())
            warned = warned || (logLine.level == static_cast<int32_t>(LogLevel::warning) && logLine.message == c.warning);
        EXPECT_TRUE(warned) << c.warning;
        if (c.answer[0] != '\0')
        {
            ASSERT_EQ(mServer->mSent.size(), 1u);
            EXPECT_EQ(mServer->mSent[0].mPlayer, c.socket->getPlayer());
            EXPECT_EQ(chatText(mServer->mSent[0].mPacket), c.answer);
        }
    }
    EXPECT_EQ(seat(1)->getGold(), goldAfterFirst);

    // The host runs commands in a multiplayer game, and opens them to every player.
    mServer->setMode(ServerMode::multiPlayer);
    request(mSocket1, ClientNotificationType::askExecuteConsoleCommand, consoleWords({"unlockskills"}));
    EXPECT_EQ(queuedChats(*mServer), (Chats{{nullptr, "Console cmd launched: unlockskills"}}));
    mServer->clearNotificationQueue();
    mServer->setConsoleOpenToAllPlayers(true);
    request(mSocket2, ClientNotificationType::askExecuteConsoleCommand, consoleWords({"addgold", "2", "500"}));
    EXPECT_EQ(queuedChats(*mServer), (Chats{{nullptr, "Console cmd launched: addgold"}}));
}

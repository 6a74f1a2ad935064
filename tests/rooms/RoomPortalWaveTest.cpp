// The wave portal: wave windows, spawn steps and the creature bound, claiming, the level
// block, and the attack planning (search circle, seats in range, warnings, the dig path
// and the target temple it follows).

#include "RoomCaptureTestWorld.h"

#include "entities/PersistentObject.h"
#include "rooms/RoomPortalWave.h"
#include "spells/Spell.h"
#include "spells/SpellType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace roomcapture;

namespace
{
//! A dungeon temple for the planning: a room of the temple kind and nothing more.
class TestTemple : public Room
{
public:
    using Room::Room;
    RoomType getType() const override { return RoomType::dungeonTemple; }
};

// One string per y and one character per x, so rows[13][10] in a caller is tile (10,13).
std::vector<std::string> floorRows(int32_t width, int32_t height, char c = '_')
{
    return std::vector<std::string>(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), c));
}

// Creates a wave on the heap. Callers hand it to addWave and do not delete it; some keep the
// pointer for comparing. A max of -1 means that the window has no end.
PortalWaveData* wave(int64_t min, int64_t max, const std::vector<std::pair<std::string, uint32_t>>& creatures = {})
{
    PortalWaveData* data = new PortalWaveData();
    data->mSpawnTurnMin = min;
    data->mSpawnTurnMax = max;
    data->mCreatures = creatures;
    return data;
}

bool contains(const std::vector<PortalWaveData*>& waves, const PortalWaveData* data)
{
    // Compares addresses, so a copy with equal contents would not be found.
    return std::find(waves.begin(), waves.end(), data) != waves.end();
}

class RoomPortalWaveTest : public ::testing::Test
{
protected:
    QueueingServer mServer;
};
} // namespace

TEST_F(RoomPortalWaveTest, WavesAreActiveExactlyWithinTheirWindow)
{
    CaptureWorld world(floorRows(5, 5, ','), "");
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 1, 1, 3, 3);
    PortalWaveData* late = wave(100, -1);
    PortalWaveData* window = wave(50, 60);
    portal->addWave(late);
    portal->addWave(window);

    // Both ends of a window are included: 50 and 60 are active, 49 and 61 are not. The turns rise
    // because one portal goes through all cases, so 61 also checks that a wave already active
    // returns to the waiting list.
    const struct
    {
        int64_t turn;
        bool lateActive;
        bool windowActive;
    } cases[] = {{49, false, false}, {50, false, true}, {60, false, true}, {61, false, false}, {100, true, false},
        {100000, true, false}};
    for (const auto& c : cases)
    {
        world.map().setTurnNumber(c.turn);
        portal->spawnDueWaves();
        EXPECT_EQ(c.lateActive, contains(portal->getActiveWaves(), late)) << c.turn;
        EXPECT_EQ(!c.lateActive, contains(portal->getWaitingWaves(), late)) << c.turn;
        EXPECT_EQ(c.windowActive, contains(portal->getActiveWaves(), window)) << c.turn;
        EXPECT_EQ(!c.windowActive, contains(portal->getWaitingWaves(), window)) << c.turn;
    }
}

TEST_F(RoomPortalWaveTest, SpawnStepsComeEveryPeriodPlusOneTurns)
{
    // A period of n means a step every n + 1 upkeeps: 0 spawns on each of the 30 turns, 9 on turns
    // 10, 20 and 30. The first step waits out the period as well.
    for (uint32_t period : {0u, 9u})
    {
        CaptureWorld world(floorRows(5, 5, ','), "");
        world.map().setTurnNumber(1);
        RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 1, 1, 3, 3);
        world.seat(2)->mNumCreaturesFighters = 0;
        portal->setSpawnPeriod(period);
        portal->addWave(wave(0, -1, {{"Knight", 1}}));
        ASSERT_NE(nullptr, portal->getPortalObject());
        EXPECT_EQ("KnightCoffin", portal->getPortalObject()->getMeshName());

        std::vector<int32_t> spawnTurns;
        // This counter numbers the upkeeps; the map's turn was set to 1 above and the loop does
        // not set it again, which the wave's open window from 0 tolerates.
        for (int32_t turn = 1; turn <= 30; ++turn)
        {
            std::size_t before = world.creaturesOf("Knight", world.seat(2)).size();
            portal->doUpkeep();
            if (world.creaturesOf("Knight", world.seat(2)).size() != before)
            {
                spawnTurns.push_back(turn);
            }
            else
            {
                // An upkeep without an arrival must leave the object in its Idle animation;
                // Triggered belongs to a step that spawns.
                EXPECT_EQ("Idle", portal->getPortalObject()->getPrevAnimationState()) << turn;
            }
        }
        if (period == 0)
        {
            EXPECT_EQ(30u, spawnTurns.size());
        }
        else
        {
            EXPECT_EQ((std::vector<int32_t>{10, 20, 30}), spawnTurns);
        }
    }
}

TEST_F(RoomPortalWaveTest, WaveBringsWhatTheAbsoluteLimitLeavesAndSkipsUnknownClasses)
{
    // The absolute limit of 20 and the 18 fighters set below leave two places. Nobody is unknown
    // and uses none, so Knight 3 and Wight 4 come, while Knight 5 and Knight 6 are dropped.
    CaptureWorld world(floorRows(5, 5, ','), "", {1, 2}, "MaxCreaturesPerSeatAbsolute 20");
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 1, 1, 3, 3);
    world.seat(2)->mNumCreaturesFighters = 18;
    world.seat(2)->mNumCreaturesFightersMax = 5; // the seat's own limit plays no part
    world.map().setTurnNumber(5);
    // The number in each pair is the creature's level, and the list order decides who gets the
    // places left.
    portal->addWave(wave(0, -1, {{"Nobody", 1}, {"Knight", 3}, {"Wight", 4}, {"Knight", 5}, {"Knight", 6}}));
    portal->spawnDueWaves();

    EXPECT_TRUE(world.loggedCritical("RoomPortalWave=" + portal->getName() + ", wrong creature class=Nobody"));
    const std::vector<Creature*> knights = world.creaturesOf("Knight", world.seat(2));
    const std::vector<Creature*> wights = world.creaturesOf("Wight", world.seat(2));
    ASSERT_EQ(1u, knights.size());
    ASSERT_EQ(1u, wights.size());
    EXPECT_EQ(3u, knights.front()->getLevel());
    EXPECT_EQ(4u, wights.front()->getLevel());
    EXPECT_DOUBLE_EQ(wights.front()->getMaxHp(), wights.front()->getHpRaw());
    EXPECT_EQ(world.tile(2, 2), knights.front()->getPositionTile());
    EXPECT_EQ("Triggered", portal->getPortalObject()->getPrevAnimationState());
    EXPECT_TRUE(world.log().contains(LogLevel::normal, "RoomPortalWave name=" + portal->getName()
        + "spawns a creature class=Knight, name=" + knights.front()->getName() + ", seatId=2"));

    // At the limit nothing comes.
    world.seat(2)->mNumCreaturesFighters = 20;
    portal->spawnDueWaves();
    EXPECT_EQ(1u, world.creaturesOf("Knight", world.seat(2)).size());
}

TEST_F(RoomPortalWaveTest, ClaimedOutWavePortalLosesItsTilesButKeepsItsSeat)
{
    CaptureWorld world(floorRows(5, 5, ','), "");
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 1, 1, 3, 3);
    EXPECT_DOUBLE_EQ(9.0, portal->getClaimPointsLeft());
    EXPECT_FALSE(portal->isAttackable(world.tile(2, 2), world.seat(1)));
    EXPECT_FALSE(portal->canSeatSellBuilding(world.seat(2)));
    EXPECT_TRUE(portal->isClaimable(world.seat(1)));
    EXPECT_FALSE(portal->isClaimable(world.seat(2)));

    portal->claimForSeat(world.seat(1), world.tile(2, 2), 8.5);
    EXPECT_DOUBLE_EQ(0.5, portal->getClaimPointsLeft());
    // 0.5 left is not more than 1.0, so the portal counts as claimed out: instead of changing
    // hands it has the HP of its tiles set to 0.
    portal->claimForSeat(world.seat(1), world.tile(2, 2), 1.0);
    for (const auto& pair : portal->getTileData())
        EXPECT_DOUBLE_EQ(0.0, pair.second->mHP);
    // Tiles with no HP left are dropped by the upkeep, so the portal ends with none while its seat
    // stays 2.
    portal->doUpkeep();
    EXPECT_EQ(0u, portal->numCoveredTiles());
    EXPECT_EQ(world.seat(2), portal->getSeat());
}

TEST_F(RoomPortalWaveTest, LevelBlockIsWrittenAndReadBack)
{
    CaptureWorld world(floorRows(5, 5, ','), "");
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 1, 1, 3, 3);
    std::ostringstream empty;
    portal->exportToStream(empty);
    const std::string emptyText = empty.str();
    // A new portal writes 9 claim points, period 0, strategy 0, search range -1 and a dash for an
    // empty team list, followed by the wave block.
    const std::string emptyTail = "\n9\t0\t0\t-1\t-\n[Waves]\n[/Waves]\n";
    ASSERT_GE(emptyText.size(), emptyTail.size());
    EXPECT_EQ(emptyTail, emptyText.substr(emptyText.size() - emptyTail.size()));
    // The + 1 keeps the line break that starts the tail, so the cases further down can begin
    // straight with the claim points.
    const std::string common = emptyText.substr(0, emptyText.size() - emptyTail.size() + 1);

    portal->setSpawnPeriod(7);
    portal->setStrategy(2);
    portal->setSearchRange(12);
    portal->setTargetTeams({2, 3});
    portal->addWave(wave(100, -1, {{"Knight", 3}, {"Ghost", 1}}));
    std::ostringstream os;
    portal->exportToStream(os);
    const std::string full = os.str();
    EXPECT_NE(std::string::npos,
        full.find("\n9\t7\t2\t12\t2/3\n[Waves]\n[Wave]\nSpawnTurnMin\t100\nSpawnTurnMax\t-1\n[Creatures]\n"
                  "Knight\t3\nGhost\t1\n[/Creatures]\n[/Wave]\n[/Waves]\n"));

    std::unique_ptr<TestGameMap> other = makeReadMap(5, 5);
    {
        // The block ends the life of this portal, which was read into the shared map, before the
        // cases read the same tiles again.
        RoomPortalWave read(other.get());
        std::istringstream is(full);
        ASSERT_TRUE(read.importFromStream(is));
        EXPECT_EQ(7u, read.getSpawnPeriod());
        EXPECT_EQ(2, read.getStrategy());
        EXPECT_EQ(12, read.getSearchRange());
        EXPECT_EQ((std::vector<int32_t>{2, 3}), read.getTargetTeams());
        // A loaded wave may sit in either list, so the check adds up both and then takes the one
        // that is filled.
        ASSERT_EQ(1u, read.getWaitingWaves().size() + read.getActiveWaves().size());
        const PortalWaveData* data
            = read.getWaitingWaves().empty() ? read.getActiveWaves().front() : read.getWaitingWaves().front();
        EXPECT_EQ(100, data->mSpawnTurnMin);
        EXPECT_EQ(-1, data->mSpawnTurnMax);
        ASSERT_EQ(2u, data->mCreatures.size());
        EXPECT_EQ("Ghost", data->mCreatures[1].first);
    }

    // Team 0 is reported and left out, an empty item between slashes is skipped, and both keep the
    // line valid. The failing tails have a word for the strategy, a wrong block header, a missing
    // SpawnTurnMin, a level that is no number, an end before the closing tag and a negative
    // period.
    const struct
    {
        std::string tail;
        bool ok;
        std::vector<int32_t> teams;
        std::string critical;
    } cases[] = {
        {"9\t0\t0\t-1\t-\n[Waves]\n[/Waves]\n", true, {}, ""},
        {"9\t0\t0\t-1\t2/0/3\n[Waves]\n[/Waves]\n", true, {2, 3}, "Cannot use team 0 as a target for portal wave="},
        {"9\t0\t0\t-1\t2//3\n[Waves]\n[/Waves]\n", true, {2, 3}, ""},
        {"9\t0\tx\t-1\t-\n[Waves]\n[/Waves]\n", false, {}, "is >> tmp"},
        {"9\t0\t0\t-1\t-\n[Wave]\n[/Waves]\n", false, {}, "str=[Wave]"},
        {"9\t0\t0\t-1\t-\n[Waves]\n[Wave]\nSpawnTurnMax\t3\n", false, {}, "str=SpawnTurnMax"},
        {"9\t0\t0\t-1\t-\n[Waves]\n[Wave]\nSpawnTurnMin\t1\nSpawnTurnMax\t3\n[Creatures]\nKnight\tx\n", false, {}, ""},
        {"9\t0\t0\t-1\t-\n[Waves]\n", false, {}, ""},
        {"9\t-4\t0\t-1\t-\n[Waves]\n[/Waves]\n", false, {}, ""},
    };
    for (const auto& c : cases)
    {
        // Without this a message from an earlier case could satisfy the search below.
        world.log().clear();
        RoomPortalWave read(other.get());
        std::istringstream is(common + c.tail);
        EXPECT_EQ(c.ok, read.importFromStream(is)) << c.tail;
        if (c.ok)
        {
            EXPECT_EQ(c.teams, read.getTargetTeams()) << c.tail;
        }
        // An empty expectation means that the log is not examined, not that it must be empty.
        if (c.critical.empty())
            continue;
        bool found = false;
        for (const std::string& line : world.log().messages(LogLevel::critical))
            found = found || line.find(c.critical) != std::string::npos;
        EXPECT_TRUE(found) << c.tail;
    }
}

TEST_F(RoomPortalWaveTest, SearchCircleAndTemplesInRange)
{
    CaptureWorld world(floorRows(21, 21), "", {1, 2, 3});
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 9, 9, 11, 11);
    portal->setSearchRange(3);
    // Temples: seat 1 at distance 3 along x, seat 3 at distance 4 along y.
    world.buildRoom<TestTemple>(world.seat(1), 13, 10, 13, 10);
    world.buildRoom<TestTemple>(world.seat(3), 10, 14, 10, 14);
    // Distances count from the central tile (10,10): the temple at x 13 is exactly 3 away and
    // counts, the one at y 14 is 4 away and does not.
    portal->searchEnemySeatsInRange();
    EXPECT_EQ(std::vector<Seat*>{world.seat(1)}, portal->getSeatsInRange());

    // The order is compared too: first the four points on the axes, then the eight mirrored
    // positions of offset (1,3), then the four of (2,2), where swapping x and y would give
    // duplicates. That makes 16 distinct tiles.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{10, 13}, {10, 7}, {7, 10}, {13, 10}, {11, 13},
        {9, 13}, {11, 7}, {9, 7}, {7, 11}, {7, 9}, {13, 11}, {13, 9}, {12, 12}, {8, 12}, {12, 8}, {8, 8}};
    std::vector<std::pair<int32_t, int32_t>> circle;
    for (const Tile* tile : portal->getSearchCircleTiles())
        circle.emplace_back(tile->getX(), tile->getY());
    EXPECT_EQ(expected, circle);

    portal->pickSeatsToAttack();
    EXPECT_EQ(std::vector<Seat*>{world.seat(1)}, portal->getSeatsToAttack());
}

TEST_F(RoomPortalWaveTest, StrategyChoosesTheSeatsToAttack)
{
    // Strategy 0 attacks both seats found, strategy 1 just one of them, and strategy 2 looks for
    // the target teams, of which none are set here.
    for (int32_t strategy : {0, 1, 2})
    {
        CaptureWorld world(floorRows(21, 21), "", {1, 2, 3});
        RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 9, 9, 11, 11);
        // The temples stand near opposite corners, far from the portal; with the range left at its
        // default of -1 both are found.
        world.buildRoom<TestTemple>(world.seat(1), 1, 1, 1, 1);
        world.buildRoom<TestTemple>(world.seat(3), 19, 19, 19, 19);
        portal->setStrategy(strategy);
        portal->searchEnemySeatsInRange();
        portal->pickSeatsToAttack();
        if (strategy == 2)
        {
            // No target teams: nothing is ever found.
            EXPECT_TRUE(portal->getSeatsInRange().empty());
            EXPECT_TRUE(portal->getSeatsToAttack().empty());
        }
        else
        {
            EXPECT_EQ(2u, portal->getSeatsInRange().size());
            EXPECT_EQ(strategy == 1 ? 1u : 2u, portal->getSeatsToAttack().size());
        }
    }
}

TEST_F(RoomPortalWaveTest, KeepersWhoseGroundReachesTheCircleAreWarnedOnce)
{
    std::vector<std::string> rows = floorRows(21, 21);
    rows[13][10] = '.'; // seat 1, human
    rows[7][10] = ';';  // seat 3, computer
    // Both changed tiles lie on the circle of radius 3 around the central tile (10,10): (10,13)
    // and (10,7).
    CaptureWorld world(rows, "", {1, 2, 3});
    Player* human = world.addPlayer(world.seat(1), true);
    Player* computer = world.addPlayer(world.seat(3), false);
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 9, 9, 11, 11);
    portal->setSearchRange(3);
    // There is no temple on this map, so the search finds no seat and the two counted later come
    // from detectEnemyDungeons.
    portal->searchEnemySeatsInRange();
    mServer.clearNotificationQueue();

    portal->detectEnemyDungeons();
    // The repeated call checks that a seat already in range is neither added nor warned again.
    portal->detectEnemyDungeons();
    EXPECT_EQ(2u, portal->getSeatsInRange().size());
    const auto chats = world.chatsFor(human);
    ASSERT_EQ(1u, chats.size());
    EXPECT_EQ("Your evil presence has soiled this holy land for too long. You shall be crushed by our blessed swords !",
        chats.front().first);
    EXPECT_EQ(1, chats.front().second);
    EXPECT_TRUE(world.chatsFor(computer).empty());
}

TEST_F(RoomPortalWaveTest, AttackPathListsTheTilesToDigAndWalksAroundObstacles)
{
    {
        CaptureWorld world({"#########", "#_DD_D__#", "#########"}, "");
        Creature* worker = world.addCreature("Digger", world.seat(2), 1, 1);
        RoomPortalWave portal(&world.map());
        std::vector<Tile*> path;
        EXPECT_TRUE(portal.findAttackPath(world.tile(1, 1), world.tile(7, 1), worker, path));
        // Just the tiles to dig are listed; the open floor at x 4 and 6 is passed without an
        // entry.
        EXPECT_EQ((std::vector<Tile*>{world.tile(2, 1), world.tile(3, 1), world.tile(5, 1)}), path);
    }
    {
        // The side toward the target leaves the map: the walk comes back and takes the other.
        CaptureWorld world({"_______", "___#___", "___#___"}, "");
        Creature* walker = world.addCreature("Digger", world.seat(2), 1, 2);
        RoomPortalWave portal(&world.map());
        std::vector<Tile*> path;
        world.log().clear();
        EXPECT_TRUE(portal.findAttackPath(world.tile(1, 2), world.tile(5, 2), walker, path));
        // Success with an empty list means that the way is open: it runs over the top row, where
        // the rock at x 3 leaves a gap. The return value, not the list, tells whether a path
        // exists.
        EXPECT_TRUE(path.empty());
        EXPECT_TRUE(world.log().messages(LogLevel::critical).empty());
    }
    {
        // Shut in by water and rock: the walk ends, unsuccessful.
        CaptureWorld world({"~~~~~", "~~~~~", "~~_~~", "~~~~~", "~~~~#"}, "");
        Creature* castaway = world.addCreature("Digger", world.seat(2), 2, 2);
        RoomPortalWave portal(&world.map());
        std::vector<Tile*> path;
        EXPECT_FALSE(portal.findAttackPath(world.tile(2, 2), world.tile(4, 4), castaway, path));
        EXPECT_TRUE(path.empty());
    }
}

TEST_F(RoomPortalWaveTest, WorkersAreGivenThePathToTheNearestTempleAndItIsKeptWhileWorkIsLeft)
{
    // Rows 1 and 3 are open floor between the two dungeons, yet the expected path digs straight
    // along row 2 through x 5, 6 and 8.
    CaptureWorld world({"#############", "#,,,______..#", "#,,,_DD_D_..#", "#,,,______..#", "#############"}, "");
    Player* attacker = world.addPlayer(world.seat(2), false);
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 1, 1, 3, 3);
    TestTemple* temple = world.buildRoom<TestTemple>(world.seat(1), 10, 1, 11, 3);
    world.addCreature("Digger", world.seat(2), 2, 2);
    // The order matters: the search fills the seats in range, the pick chooses the seats to attack
    // from them, and the choice of a temple builds on those.
    portal->searchEnemySeatsInRange();
    portal->pickSeatsToAttack();

    ASSERT_TRUE(portal->chooseDungeonToAttack());
    EXPECT_EQ(temple, portal->getTargetTemple());
    const std::vector<Tile*> dig = {world.tile(5, 2), world.tile(6, 2), world.tile(8, 2)};
    EXPECT_EQ(dig, portal->getAttackPath());
    for (Tile* tile : dig)
        EXPECT_TRUE(tile->getMarkedForDigging(attacker)) << Tile::displayAsString(tile);
    EXPECT_TRUE(world.log().contains(LogLevel::normal, "PortalWave=" + portal->getName()
        + " wants to attack dungeon=" + temple->getName()));

    world.log().clear();
    // The marked tiles are not dug yet, so the second call keeps target and path and reports
    // success without announcing a new attack.
    EXPECT_TRUE(portal->chooseDungeonToAttack());
    EXPECT_FALSE(world.log().contains(LogLevel::normal, "PortalWave=" + portal->getName()
        + " wants to attack dungeon=" + temple->getName()));

    // The temple leaves the map: the wave portal forgets it and is no longer its listener.
    temple->removeFromGameMap();
    EXPECT_EQ(nullptr, portal->getTargetTemple());
    const auto& listeners = temple->getGameEntityListeners();
    EXPECT_EQ(listeners.end(), std::find(listeners.begin(), listeners.end(), portal));
    // Deletion is queued last, since the test still reads the temple's listeners after its removal
    // from the map.
    temple->queueForDeletion();
}

TEST_F(RoomPortalWaveTest, CallToWarGoesToTheNearestReachableTempleOnceOnTheMap)
{
    CaptureWorld world(floorRows(15, 5), "");
    RoomPortalWave* portal = world.buildRoom<RoomPortalWave>(world.seat(2), 1, 1, 3, 3);
    world.buildRoom<TestTemple>(world.seat(1), 12, 1, 13, 3);
    // The nearer temple is built second, so simply taking the first one built would fail the
    // position check below.
    TestTemple* nearest = world.buildRoom<TestTemple>(world.seat(1), 7, 1, 8, 3);
    portal->searchEnemySeatsInRange();
    portal->pickSeatsToAttack();

    // No creature of the seat: nothing to lead.
    EXPECT_FALSE(portal->placeCallToWarOnTarget());
    EXPECT_TRUE(world.map().getSpells().empty());

    world.addCreature("Knight", world.seat(2), 2, 2);
    EXPECT_TRUE(portal->placeCallToWarOnTarget());
    ASSERT_EQ(1u, world.map().getSpells().size());
    Spell* spell = world.map().getSpells().front();
    EXPECT_EQ(SpellType::callToWar, spell->getSpellType());
    EXPECT_EQ(world.seat(2), spell->getSeat());
    EXPECT_EQ(nearest->getCentralTile(), spell->getPositionTile());

    // One banner on the map is enough.
    EXPECT_TRUE(portal->placeCallToWarOnTarget());
    // The second call returned true without casting: true means that a call to war stands on the
    // map, not that a new one was made.
    EXPECT_EQ(1u, world.map().getSpells().size());
}

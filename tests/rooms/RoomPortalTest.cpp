// The portal: spawn countdown and the conditions of an attempt, claiming, merging, the
// portal object and the post-load step, the level line, the editor-only factory.

#include "RoomCaptureTestWorld.h"

#include "entities/PersistentObject.h"
#include "rooms/RoomPortal.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace roomcapture;

namespace
{
// Five by five tiles of '.', the ground of seat 1; a 3x3 room from (1,1) to (3,3) on it has (2,2)
// as its central tile.
const std::vector<std::string> FLOOR5 = {".....", ".....", ".....", ".....", "....."};

class RoomPortalTest : public ::testing::Test
{
protected:
    // As a fixture member the server exists before the test body creates its CaptureWorld and
    // outlives it.
    QueueingServer mServer;
};

//! Turns (1-based) at which the portal brought a creature, over nbTurns upkeeps.
std::vector<int32_t> spawnTurns(CaptureWorld& world, RoomPortal& portal, Seat* seat, int32_t nbTurns)
{
    std::vector<int32_t> turns;
    std::size_t count = world.creaturesOf("Knight", seat).size();
    for (int32_t turn = 1; turn <= nbTurns; ++turn)
    {
        portal.doUpkeep();
        std::size_t now = world.creaturesOf("Knight", seat).size();
        // A turn is recorded when the number of Knights differs from the turn before, so two
        // arrivals in one upkeep would count once.
        if (now != count)
            turns.push_back(turn);
        count = now;
    }
    return turns;
}
} // namespace

TEST_F(RoomPortalTest, AttemptsFollowTheCountdownAndBringOneKnightOnTheCentralTile)
{
    // The minimum is larger than the maximum on purpose. A countdown of 3 to 5 gives gaps of 4 to
    // 6 turns, because the next attempt falls on the turn after the countdown has run out.
    CaptureWorld world(FLOOR5, "PortalCooldownSpawnMin 5\nPortalCooldownSpawnMax 3");
    Seat* seat = world.seat(1);
    world.addPlayer(seat, true);
    seat->mNumCreaturesFighters = 0;
    // A limit of 100 stays out of reach in 40 upkeeps, so the gaps between arrivals show the
    // countdown alone.
    seat->mNumCreaturesFightersMax = 100;
    RoomPortal* portal = world.buildRoom<RoomPortal>(seat, 1, 1, 3, 3);

    std::vector<int32_t> turns = spawnTurns(world, *portal, seat, 40);
    // Even with the longest gap of 6, spawns fall on turns 1, 7, 13, 19, 25, 31 and 37, so at
    // least 6 holds whatever the random draws are.
    ASSERT_GE(turns.size(), 6u);
    // The first upkeep tries at once; the bounds work in either order: 4 to 6 turns apart.
    EXPECT_EQ(1, turns.front());
    for (std::size_t i = 1; i < turns.size(); ++i)
    {
        EXPECT_GE(turns[i] - turns[i - 1], 4);
        EXPECT_LE(turns[i] - turns[i - 1], 6);
    }

    Creature* knight = world.creaturesOf("Knight", seat).front();
    EXPECT_EQ(world.tile(2, 2), knight->getPositionTile());
    EXPECT_TRUE(world.log().contains(LogLevel::normal, "RoomPortal name=" + portal->getName()
        + " spawns a creature class=Knight, name=" + knight->getName() + ", seatId=1"));
}

TEST_F(RoomPortalTest, NoCreatureForTheRogueSeatALostPlayerNoPlayerOrAFullSeat)
{
    enum class Case
    {
        rogueSeat,
        lostPlayer,
        noPlayer,
        atLimit,
        belowLimit
    };
    for (Case c : {Case::rogueSeat, Case::lostPlayer, Case::noPlayer, Case::atLimit, Case::belowLimit})
    {
        CaptureWorld world(FLOOR5, "PortalCooldownSpawnMin 0\nPortalCooldownSpawnMax 0");
        Seat* seat = world.seat(c == Case::rogueSeat ? 0 : 1);
        if (c != Case::noPlayer && c != Case::rogueSeat)
        {
            Player* player = world.addPlayer(seat, true);
            if (c == Case::lostPlayer)
                player->notifyDefeat();
        }
        seat->mNumCreaturesFighters = 7;
        // 7 of 7 is full, 7 of 8 leaves one place. Three arrivals are still expected below the
        // limit, so the test relies on the fighter count staying at 7 during these upkeeps.
        seat->mNumCreaturesFightersMax = c == Case::atLimit ? 7 : 8;
        RoomPortal* portal = world.buildRoom<RoomPortal>(seat, 1, 1, 3, 3);

        // With both keys at 0 every upkeep is an attempt.
        std::vector<int32_t> turns = spawnTurns(world, *portal, seat, 3);
        EXPECT_EQ(c == Case::belowLimit ? 3u : 0u, turns.size()) << static_cast<int>(c);
    }
}

TEST_F(RoomPortalTest, ClaimPointsHandThePortalAndAllItsTilesOver)
{
    // The list gives the teams of seats 1, 2 and 3; seats 1 and 3 share team 1, which makes seat 3
    // an ally that cannot claim.
    CaptureWorld world(FLOOR5, "", {1, 2, 1});
    RoomPortal* portal = world.buildRoom<RoomPortal>(world.seat(1), 1, 1, 3, 3);
    // One claim point per covered tile: 3 x 3 gives 9.
    EXPECT_DOUBLE_EQ(9.0, portal->getClaimPointsLeft());
    EXPECT_EQ(5u, portal->getCreatureLimitBonus());
    EXPECT_FALSE(portal->isAttackable(world.tile(2, 2), world.seat(2)));
    EXPECT_FALSE(portal->canSeatSellBuilding(world.seat(1)));
    EXPECT_TRUE(portal->isClaimable(world.seat(2)));
    EXPECT_FALSE(portal->isClaimable(world.seat(3))); // allied (same team)
    EXPECT_FALSE(portal->isClaimable(world.seat(1)));

    // Eight claims of 1.0 bring 9 down to 1.0, and the portal still belongs to seat 1 at that
    // point.
    for (int32_t i = 0; i < 8; ++i)
        portal->claimForSeat(world.seat(2), world.tile(2, 2), 1.0);
    EXPECT_DOUBLE_EQ(1.0, portal->getClaimPointsLeft());
    EXPECT_EQ(world.seat(1), portal->getSeat());

    // 1.0 left is not more than the amount: the portal changes hands.
    portal->claimForSeat(world.seat(2), world.tile(2, 2), 1.0);
    EXPECT_EQ(world.seat(2), portal->getSeat());
    // The new owner starts with the full 9 points again, so one more small claim cannot take the
    // portal back.
    EXPECT_DOUBLE_EQ(9.0, portal->getClaimPointsLeft());
    EXPECT_EQ(5u, portal->getCreatureLimitBonus());
    for (Tile* tile : portal->getCoveredTiles())
        EXPECT_EQ(world.seat(2), tile->getSeat()) << Tile::displayAsString(tile);
}

TEST_F(RoomPortalTest, LostTilesTakeClaimPointsAndMergingKeepsOneBonus)
{
    CaptureWorld world({"......", "......", "......", "......"}, "");
    // The small one covers 2 x 2 = 4 tiles, the large one 2 x 3 = 6. Merging adds up tiles and
    // points to 10 but leaves the bonus at 5, not 10.
    RoomPortal* small = world.buildRoom<RoomPortal>(world.seat(1), 0, 0, 1, 1);
    RoomPortal* large = world.buildRoom<RoomPortal>(world.seat(1), 2, 0, 3, 2);
    EXPECT_DOUBLE_EQ(4.0, small->getClaimPointsLeft());
    EXPECT_DOUBLE_EQ(6.0, large->getClaimPointsLeft());

    large->absorbRoom(small);
    EXPECT_DOUBLE_EQ(10.0, large->getClaimPointsLeft());
    EXPECT_EQ(5u, large->getCreatureLimitBonus());
    EXPECT_EQ(10u, large->numCoveredTiles());

    // A lost tile takes one point only while more than 1.0 are left.
    RoomPortal* single = world.buildRoom<RoomPortal>(world.seat(2), 5, 3, 5, 3);
    world.tile(4, 3)->claimTile(world.seat(2));
    RoomPortal* pair = world.buildRoom<RoomPortal>(world.seat(2), 4, 3, 4, 3);
    pair->absorbRoom(single);
    EXPECT_DOUBLE_EQ(2.0, pair->getClaimPointsLeft());
    // 2.0 is more than 1.0, so this tile costs a point; at exactly 1.0 the next removal leaves the
    // points alone, even though no tile remains.
    EXPECT_TRUE(pair->removeCoveredTile(world.tile(4, 3)));
    EXPECT_DOUBLE_EQ(1.0, pair->getClaimPointsLeft());
    EXPECT_TRUE(pair->removeCoveredTile(world.tile(5, 3)));
    EXPECT_DOUBLE_EQ(1.0, pair->getClaimPointsLeft());

    // Another kind is refused.
    class OtherRoom : public Room
    {
    public:
        using Room::Room;
        RoomType getType() const override { return RoomType::crypt; }
    };
    OtherRoom other(&world.map());
    other.setName("Other_1");
    large->absorbRoom(&other);
    EXPECT_TRUE(world.loggedCritical("Trying to merge incompatible rooms: " + large->getName()
        + ", type=Portal, with Other_1, type=Crypt"));
    EXPECT_DOUBLE_EQ(10.0, large->getClaimPointsLeft());
}

TEST_F(RoomPortalTest, PortalObjectStandsOnTheCentralTileAndEverySeatLearnsThePortalAfterLoading)
{
    CaptureWorld world(FLOOR5, "");
    Player* human = world.addPlayer(world.seat(2), true);
    world.addPlayer(world.seat(1), false);
    RoomPortal* portal = world.buildRoom<RoomPortal>(world.seat(1), 1, 1, 3, 3);
    PersistentObject* object = portal->getPortalObject();
    ASSERT_NE(nullptr, object);
    EXPECT_EQ("PortalObject", object->getMeshName());
    EXPECT_EQ(world.tile(2, 2), object->getPositionTile());
    EXPECT_EQ(object, portal->getBuildingObjectFromTile(world.tile(2, 2)));
    EXPECT_EQ(0, portal->getNumActiveSpots());

    // A later layout keeps the object.
    portal->updateLayout();
    EXPECT_EQ(object, portal->getPortalObject());

    // Building may have queued notifications already; they are dropped so that the loop sees just
    // what restoreSeatsVision sends.
    mServer.clearNotificationQueue();
    portal->restoreSeatsVision();
    // The human seat is sent every tile of the portal, seen or not; the computer nothing.
    bool refreshed = false;
    for (ReadNotification& n : readQueuedNotifications())
    {
        if (n.mType != ServerNotificationType::refreshTiles)
            continue;
        EXPECT_EQ(human, n.mTarget);
        uint32_t nbTiles = 0;
        uint32_t mapKind = 0;
        n.mPacket >> nbTiles >> mapKind;
        refreshed = refreshed || (nbTiles == 9 && mapKind == 1);
    }
    EXPECT_TRUE(refreshed);
}

TEST_F(RoomPortalTest, LevelLineHoldsClaimPointsAndBonus)
{
    CaptureWorld world(FLOOR5, "");
    RoomPortal* portal = world.buildRoom<RoomPortal>(world.seat(1), 1, 1, 3, 3);
    std::ostringstream os;
    portal->exportToStream(os);
    const std::string text = os.str();
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ("\n9\t5\n", text.substr(text.size() - 5));

    // A missing bonus and text in place of the points must fail, and so must -5, which could
    // otherwise wrap to a huge unsigned number. Fractional points such as 2.5 and a bonus of 0 are
    // valid.
    struct Case
    {
        std::string extra;
        bool ok;
        double points;
        uint32_t bonus;
    } cases[] = {{"12\t5\n", true, 12.0, 5}, {"2.5\t0\n", true, 2.5, 0}, {"12\n", false, 0.0, 0},
        {"12\t-5\n", false, 0.0, 0}, {"x\t5\n", false, 0.0, 0}};
    // Cutting the 4 characters of the last line (9, tab, 5, line break) keeps the line break
    // before them, so each case supplies the last line from its start.
    const std::string common = text.substr(0, text.size() - 4);
    // Read into a map of its own: reading takes the tiles.
    std::unique_ptr<TestGameMap> other = makeReadMap(5, 5);
    for (const Case& c : cases)
    {
        RoomPortal read(other.get());
        std::istringstream is(common + c.extra);
        EXPECT_EQ(c.ok, read.importFromStream(is)) << c.extra;
        if (!c.ok)
            continue;
        EXPECT_DOUBLE_EQ(c.points, read.getClaimPointsLeft());
        EXPECT_EQ(c.bonus, read.getCreatureLimitBonus());
        EXPECT_EQ(9u, read.numCoveredTiles());
        // The countdown is no part of the level line, so a loaded portal starts at 0 and is due
        // for an attempt on its first upkeep.
        EXPECT_EQ(0, read.getSpawnCountdown());
    }
}

TEST_F(RoomPortalTest, FactoryIsEditorOnly)
{
    CaptureWorld world(FLOOR5, "");
    Player* player = world.addPlayer(world.seat(1), true);
    EXPECT_EQ("Portal", RoomManager::getRoomNameFromRoomType(RoomType::portal));
    EXPECT_EQ("Portal room", RoomManager::getRoomReadableName(RoomType::portal));
    EXPECT_EQ(0, RoomManager::costPerTile(RoomType::portal));
    BDPacket packet;
    // Both builds refuse a portal even with a valid player, and the empty room list below shows
    // that no room was left behind on the map.
    EXPECT_FALSE(RoomManager::buildRoom(&world.map(), RoomType::portal, player, packet));
    EXPECT_FALSE(RoomManager::buildRoomOnTiles(&world.map(), RoomType::portal, player, {world.tile(0, 0)}, true));
    EXPECT_TRUE(world.map().getRooms().empty());
    ActionCheckResult selection;
    // The check leaves the result without a text to show and without a request to send.
    RoomManager::checkBuildRoom(&world.map(), RoomType::portal, ActionCheckInput(), selection);
    EXPECT_FALSE(selection.mHasText);
    EXPECT_EQ(nullptr, selection.mRequest);
}

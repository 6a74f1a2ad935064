// Digging, claiming, workers, dig marks, vision and the per-seat change flags of tiles.

#include "TileTestSupport.h"

#include "entities/ChickenEntity.h"

#include <gtest/gtest.h>

using TileTest::World;

namespace
{
//! A walker on foot only, for the reachability test of dig positions.
class Walker : public GameMap::PathMover
{
public:
    // The seat is only borrowed, so it must outlive the walker. It is the seat getSeat hands to
    // the path search.
    explicit Walker(Seat* seat) : mSeat(seat) {}
    double getGroundSpeed() const override { return 1.0; }
    double getWaterSpeed() const override { return 0.0; }
    double getLavaSpeed() const override { return 0.0; }
    bool isWorker() const override { return true; }
    Seat* getSeat() const override { return mSeat; }
    // Passes the same three speeds as the getters above. Ground gives 1.0 and water and lava give
    // 0, so no path of this walker can cross them.
    double getMoveSpeedOnTile(Tile* tile) const override { return tile->getCreatureSpeedDefault(1.0, 0.0, 0.0); }

private:
    Seat* mSeat;
};

//! Seats 1 and 3 share team 1, seat 2 is team 2; each has a human player.
class TileClaimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a type and fullness the grid consists of full dirt walls: the dig test takes 30
        // from one of them and reads 70. Tests that need open floor make it with ground().
        world.makeGrid(5, 5);
        seat1 = world.addSeat(1, 1);
        seat2 = world.addSeat(2, 2);
        seat3 = world.addSeat(3, 1);
        // All three seats are on the map before the game starts, and the players are fetched from
        // them only afterwards.
        world.startGame();
        player1 = seat1->getPlayer();
        player2 = seat2->getPlayer();
        player3 = seat3->getPlayer();
    }

    //! Makes a tile ground without the dig path (no sound, no flood fill).
    Tile* ground(int32_t x, int32_t y)
    {
        Tile* tile = world.tile(x, y);
        tile->setFullness(0.0);
        // The visual is derived from the fullness, so it is recomputed after the fullness is set.
        // Without this the tile would have fullness 0 and still look like a wall to the code that
        // reads the visual.
        tile->computeTileVisual();
        return tile;
    }

    // True when the change flag of every listed seat is raised.
    bool allFlagsSet(const Tile* tile) const
    {
        for (const auto& flag : tile->getSeatChangeFlags())
        {
            if (!flag.second)
                return false;
        }
        // A tile without flags passes the loop untouched, so an empty list has to count as a
        // failure.
        return !tile->getSeatChangeFlags().empty();
    }

    // Takes down the flag of each seat on the map, so that a later allFlagsSet can only be the
    // result of the action under test.
    void clearFlags(Tile* tile)
    {
        for (Seat* seat : world.map().getSeats())
            tile->changeNotifiedForSeat(seat);
    }

    World world;
    // takeSounds hands over what was collected since the previous call. A test can therefore call
    // it once to discard the sounds of its set-up.
    TileTest::CaptureServer server;
    Seat* seat1 = nullptr;
    Seat* seat2 = nullptr;
    Seat* seat3 = nullptr;
    Player* player1 = nullptr;
    Player* player2 = nullptr;
    Player* player3 = nullptr;
};
}

TEST_F(TileClaimTest, claimingUnclaimedGroundTakesFourTurnsAtPointThree)
{
    Tile* tile = ground(2, 2);
    clearFlags(tile);
    // The first step already makes the seat the owner of a tile nobody holds, but isClaimed stays
    // false until the percentage reaches 1.0.
    tile->claimForSeat(seat1, 0.3);
    EXPECT_EQ(seat1, tile->getSeat());
    EXPECT_NEAR(0.3, tile->getClaimedPercentage(), 1e-9);
    EXPECT_FALSE(tile->isClaimed());
    EXPECT_EQ(TileVisual::dirtGround, tile->getTileVisual());
    EXPECT_TRUE(allFlagsSet(tile)) << "the tile changed hands";

    // 0.3 three times is 0.9, just short of a full claim.
    tile->claimForSeat(seat1, 0.3);
    tile->claimForSeat(seat1, 0.3);
    EXPECT_FALSE(tile->isClaimed());
    world.log().clear();
    clearFlags(tile);
    // 0.9 + 0.3 would be 1.2, but the percentage stops at 1.0. The log and flags were cleared just
    // before, so the log line and raised flags below belong to this completing step.
    tile->claimForSeat(seat1, 0.3);
    EXPECT_TRUE(tile->isClaimed());
    EXPECT_DOUBLE_EQ(1.0, tile->getClaimedPercentage());
    EXPECT_EQ(TileVisual::claimedGround, tile->getTileVisual());
    EXPECT_TRUE(world.log().contains(LogLevel::normal, "SERVER - Tile=[2,2] claimed by seat=[id=1]"));
    EXPECT_TRUE(allFlagsSet(tile));
    EXPECT_TRUE(tile->isClaimedForSeat(seat3)) << "an ally's claim counts";
    EXPECT_FALSE(tile->isClaimedForSeat(seat2));
    EXPECT_TRUE(tile->isBuildableGroundForSeat(seat1));
    EXPECT_FALSE(tile->isBuildableGroundForSeat(seat2));
    // Ground held by the own team leaves nothing to claim for an ally, while an enemy may start to
    // wear it down.
    EXPECT_FALSE(tile->isGroundClaimable(seat3));
    EXPECT_TRUE(tile->isGroundClaimable(seat2));
}

TEST_F(TileClaimTest, anEnemyWearsAClaimDownThenTakesTheTile)
{
    Tile* tile = ground(2, 2);
    tile->claimTile(seat1);
    // The claim starts at 1.0 and each step takes 0.4: 0.6, then 0.2. The third step would give
    // -0.2, so the tile goes to the attacking seat with the remainder as its own 0.2, and the
    // fourth raises that to 0.6.
    const double expected[] = {0.6, 0.2, 0.2, 0.6};
    const Seat* owners[] = {seat1, seat1, seat2, seat2};
    for (int32_t i = 0; i < 4; ++i)
    {
        tile->claimForSeat(seat2, 0.4);
        EXPECT_NEAR(expected[i], tile->getClaimedPercentage(), 1e-9) << i;
        EXPECT_EQ(owners[i], tile->getSeat()) << i;
        // The first enemy step is enough to end the full claim, although the old owner keeps the
        // tile for two turns.
        EXPECT_FALSE(tile->isClaimed()) << i;
    }
    tile->claimForSeat(seat2, 0.4);
    EXPECT_TRUE(tile->isClaimed());
    EXPECT_EQ(seat2, tile->getSeat());
    EXPECT_DOUBLE_EQ(1.0, tile->getClaimedPercentage());
}

TEST_F(TileClaimTest, claimingAWallCountsLessAndNeedsClaimedGroundNextToIt)
{
    Tile* wall = world.tile(2, 2);
    EXPECT_FALSE(wall->isWallClaimable(seat1)) << "no claimed ground next to it";
    // The ground at 2,1 touches the wall at 2,2. Claimed by seat 1, it opens the wall to the whole
    // of team 1 but not to seat 2.
    ground(2, 1)->claimTile(seat1);
    EXPECT_TRUE(wall->isWallClaimable(seat1));
    EXPECT_TRUE(wall->isWallClaimable(seat3));
    EXPECT_FALSE(wall->isWallClaimable(seat2));

    wall->claimForSeat(seat1, 1.0);
    // A step of 1.0 counts only 0.8 on a wall. The second step would reach 1.6 and is held at 1.0,
    // which completes the claim.
    EXPECT_NEAR(0.8, wall->getClaimedPercentage(), 1e-9);
    wall->claimForSeat(seat1, 1.0);
    EXPECT_TRUE(wall->isClaimed());
    EXPECT_EQ(TileVisual::claimedFull, wall->getTileVisual());
    EXPECT_TRUE(wall->isWallClaimedForSeat(seat3));
    EXPECT_FALSE(wall->isWallClaimable(seat1)) << "already held by the team";

    // An enemy cannot take it while it touches its owner's claimed ground.
    ground(1, 2)->claimTile(seat2);
    // Seat 2 now has claimed ground of its own beside the wall at 1,2, so the refusal comes from
    // the owner's ground at 2,1. Once that is unclaimed, the same question is answered with yes.
    EXPECT_FALSE(wall->isWallClaimable(seat2));
    world.tile(2, 1)->unclaimTile();
    EXPECT_TRUE(wall->isWallClaimable(seat2));

    Tile gold(&world.map(), 0, 0, TileType::gold, 100.0);
    EXPECT_FALSE(gold.isWallClaimable(seat1));
    EXPECT_FALSE(ground(4, 4)->isWallClaimable(seat1));
}

TEST_F(TileClaimTest, digSequenceTakesFullnessAndDropsMarks)
{
    Tile* wall = world.tile(2, 2);
    // Nobody has claimed this wall, so players of opposing teams can both mark it.
    wall->setMarkedForDigging(true, player1);
    wall->setMarkedForDigging(true, player2);
    clearFlags(wall);

    // digOut returns the fullness it really took. The wall still stands at 70, so it keeps its
    // visual and its marks.
    EXPECT_DOUBLE_EQ(30.0, wall->digOut(30.0));
    EXPECT_DOUBLE_EQ(70.0, wall->getFullness());
    EXPECT_EQ(TileVisual::dirtFull, wall->getTileVisual());
    EXPECT_TRUE(wall->getMarkedForDigging(player1));

    // 80 is asked for but only 70 is left, so 70 is returned. Reaching 0 turns the wall into
    // ground, drops the marks of both players and raises the change flags.
    EXPECT_DOUBLE_EQ(70.0, wall->digOut(80.0));
    EXPECT_DOUBLE_EQ(0.0, wall->getFullness());
    EXPECT_EQ(TileVisual::dirtGround, wall->getTileVisual());
    EXPECT_TRUE(wall->getPlayersMarkingTile().empty());
    EXPECT_TRUE(allFlagsSet(wall));

    world.log().clear();
    // Ground has nothing to dig: the answer is 0 with a critical log line, and the fullness does
    // not go below 0.
    EXPECT_DOUBLE_EQ(0.0, wall->digOut(10.0));
    EXPECT_TRUE(world.log().contains(LogLevel::critical,
        "Wrong tile visual for digging tile=[2,2], visual=dirtGround"));
}

TEST_F(TileClaimTest, claimedGemAndRockWallsDigDifferently)
{
    Tile* claimed = world.tile(1, 1);
    claimed->claimTile(seat1);
    EXPECT_DOUBLE_EQ(5.0, claimed->digOut(10.0)) << "DigCoefClaimedWall 0.5";
    EXPECT_DOUBLE_EQ(95.0, claimed->getFullness());
    // 500 times 0.5 is 250, more than the 95 left, so the result is capped at 95. The claim
    // survives the dig: the wall becomes claimed ground of the same seat.
    EXPECT_DOUBLE_EQ(95.0, claimed->digOut(500.0));
    EXPECT_EQ(TileVisual::claimedGround, claimed->getTileVisual());
    EXPECT_EQ(seat1, claimed->getSeat());
    EXPECT_TRUE(claimed->isClaimed());

    Tile gem(&world.map(), 3, 3, TileType::gem, 100.0);
    // A gem wall yields the full amount asked for and keeps its fullness, so it never runs out.
    EXPECT_DOUBLE_EQ(7.0, gem.digOut(7.0));
    EXPECT_DOUBLE_EQ(100.0, gem.getFullness());

    // Nothing calls computeTileVisual here, yet the log line names rockFull: the constructor
    // already works out the visual from type and fullness.
    Tile rock(&world.map(), 3, 3, TileType::rock, 100.0);
    world.log().clear();
    EXPECT_DOUBLE_EQ(0.0, rock.digOut(7.0));
    EXPECT_TRUE(world.log().contains(LogLevel::critical, "Wrong tile visual for digging tile=[3,3], visual=rockFull"));
}

TEST_F(TileClaimTest, marksFollowWhatTheSeatMayDig)
{
    Tile rock(&world.map(), 3, 3, TileType::rock, 100.0);
    // Marking rock is refused without an error, so the caller has to read the mark back to learn
    // the outcome. A null player simply has no mark.
    rock.setMarkedForDigging(true, player1);
    EXPECT_FALSE(rock.getMarkedForDigging(player1));
    EXPECT_FALSE(rock.getMarkedForDigging(nullptr));

    Tile* wall = world.tile(2, 2);
    wall->setMarkedForDigging(true, player1);
    // Repeating a mark adds no second entry, which is why the list holds 2 players after three
    // calls.
    wall->setMarkedForDigging(true, player1);
    wall->setMarkedForDigging(true, player2);
    EXPECT_EQ(2u, wall->getPlayersMarkingTile().size());

    // Claimed by team 1: the other team loses its mark, the claiming team keeps its own.
    wall->claimTile(seat3);
    EXPECT_TRUE(wall->getMarkedForDigging(player1));
    EXPECT_FALSE(wall->getMarkedForDigging(player2));
    wall->setMarkedForDigging(true, player2);
    EXPECT_FALSE(wall->getMarkedForDigging(player2)) << "an enemy team's claimed wall";
    wall->setMarkedForDigging(true, player3);
    EXPECT_TRUE(wall->getMarkedForDigging(player3)) << "a claimed wall of the player's team";
    // Removing a mark affects the named player only.
    wall->setMarkedForDigging(false, player1);
    EXPECT_FALSE(wall->getMarkedForDigging(player1));
}

TEST_F(TileClaimTest, claimingWorkersAreCountedAndNeverWrap)
{
    Tile* tile = ground(2, 2);
    ChickenEntity worker(&world.map(), "Worker");
    EXPECT_TRUE(tile->canWorkerClaim());
    EXPECT_TRUE(tile->addWorkerClaiming(worker));
    EXPECT_FALSE(tile->addWorkerClaiming(worker)) << "NbWorkersClaimSameTile 1";
    EXPECT_FALSE(tile->canWorkerClaim());
    // Each successful add needs one matching remove, which frees the place again.
    EXPECT_TRUE(tile->removeWorkerClaiming(worker));
    world.log().clear();
    // With the counter at 0 the remove is refused and logged. An unsigned counter going below 0
    // would become huge, and the tile would then look full to every later worker.
    EXPECT_FALSE(tile->removeWorkerClaiming(worker));
    EXPECT_EQ(1u, world.log().messages(LogLevel::critical).size());
    EXPECT_EQ(0u, tile->getNbWorkersClaiming());
    EXPECT_TRUE(tile->addWorkerClaiming(worker));
}

TEST_F(TileClaimTest, diggingWorkersAreCountedPerSideAndNeverWrap)
{
    Tile* wall = world.tile(2, 2);
    Tile* side = ground(2, 1);
    Tile* far = world.tile(4, 4);
    ChickenEntity worker(&world.map(), "Worker");
    // The worker stands on the only ground tile beside the wall. The other three neighbours of 2,2
    // are still full walls.
    worker.setPosition(Ogre::Vector3(2, 1, 0));
    Walker walker(seat1);

    std::vector<Tile*> positions;
    wall->getPossibleDigPositions(worker, &walker, positions);
    EXPECT_EQ((std::vector<Tile*>{side}), positions) << "walls are no dig positions";

    // Registering does not check the limit of 2 per side, so the third add succeeds. The limit
    // takes effect in getPossibleDigPositions, which stops offering the side.
    EXPECT_TRUE(wall->addWorkerDigging(worker, *side));
    EXPECT_TRUE(wall->addWorkerDigging(worker, *side));
    EXPECT_TRUE(wall->addWorkerDigging(worker, *side)) << "no cap when registering";
    positions.clear();
    wall->getPossibleDigPositions(worker, &walker, positions);
    EXPECT_TRUE(positions.empty()) << "NbWorkersDigSameFaceTile 2";
    EXPECT_FALSE(wall->addWorkerDigging(worker, *far)) << "not a neighbour";

    // Three removes balance the three adds above. The fourth finds the counter at 0 and must leave
    // it there.
    EXPECT_TRUE(wall->removeWorkerDigging(worker, *side));
    EXPECT_TRUE(wall->removeWorkerDigging(worker, *side));
    EXPECT_TRUE(wall->removeWorkerDigging(worker, *side));
    world.log().clear();
    EXPECT_FALSE(wall->removeWorkerDigging(worker, *side)) << "never added";
    EXPECT_EQ(1u, world.log().messages(LogLevel::critical).size());
    positions.clear();
    wall->getPossibleDigPositions(worker, &walker, positions);
    EXPECT_EQ((std::vector<Tile*>{side}), positions) << "the counter did not wrap";
    // The worker is a local and dies with this test body while the tile lives on in the fixture's
    // world, so it has to leave the tile first.
    worker.removeEntityFromPositionTile();
}

TEST_F(TileClaimTest, soundsGoToTheSeatsThatSeeTheTile)
{
    Tile* tile = ground(2, 2);
    Tile* wall = world.tile(2, 3);
    // Both tiles are seen through seat 1 alone. Vision is shared within the team, so the sounds
    // below go to seats 1 and 3 and none to seat 2.
    for (Tile* t : {tile, wall})
    {
        t->clearVision();
        t->notifyVision(seat1, GameMapType::gameMap);
    }
    // Drops whatever the set-up caused.
    server.takeSounds();

    for (int32_t i = 0; i < 3; ++i)
        tile->claimForSeat(seat1, 0.3);
    EXPECT_TRUE(server.takeSounds().empty()) << "no sound while the claim is in progress";
    tile->claimForSeat(seat1, 0.3);
    // Each entry reads as sound name, tile position and, after the arrow, the id of the seat that
    // hears it.
    EXPECT_EQ((std::vector<std::string>{"Game/ClaimTile 2,2>1", "Game/ClaimTile 2,2>3"}), server.takeSounds());

    wall->claimTile(seat1);
    EXPECT_EQ((std::vector<std::string>{"Game/ClaimTile 2,3>1", "Game/ClaimTile 2,3>3"}), server.takeSounds());
    // The wall is claimed, so 40 takes only 20 and it stands at 80. The falling sound comes only
    // when the wall is gone.
    wall->digOut(40.0);
    EXPECT_TRUE(server.takeSounds().empty());
    wall->digOut(1000.0);
    EXPECT_EQ((std::vector<std::string>{"Game/RocksFalling 2,3>1", "Game/RocksFalling 2,3>3"}), server.takeSounds());

    world.log().clear();
    // A value outside the enum plays nothing and leaves a critical log line.
    wall->fireTileSound(static_cast<TileSound>(5));
    EXPECT_TRUE(server.takeSounds().empty());
    EXPECT_TRUE(world.log().contains(LogLevel::critical, "Wrong TileSound value=5"));
}

TEST_F(TileClaimTest, changeFlagsPerSeat)
{
    Tile* tile = ground(3, 3);
    for (Seat* seat : {seat1, seat2, seat3})
        EXPECT_TRUE(tile->hasChangedForSeat(seat));
    // Acknowledging a change lowers the flag of that seat only. The next real change raises it
    // again.
    tile->changeNotifiedForSeat(seat2);
    EXPECT_FALSE(tile->hasChangedForSeat(seat2));
    EXPECT_TRUE(tile->hasChangedForSeat(seat1));
    tile->claimTile(seat1);
    EXPECT_TRUE(tile->hasChangedForSeat(seat2));

    // This seat is never added to the map, so the tile holds no flag for it. Asking answers false
    // and logs the id.
    Seat stranger(&world.map());
    stranger.mId = 9;
    world.log().clear();
    EXPECT_FALSE(tile->hasChangedForSeat(&stranger));
    EXPECT_TRUE(world.log().contains(LogLevel::critical, "tile=[3,3], unknown seat id=9"));
    // Nothing is checked afterwards: the call only has to cope with a seat the tile does not know.
    tile->changeNotifiedForSeat(&stranger);

    clearFlags(tile);
    tile->markChangedForAllSeats();
    EXPECT_TRUE(allFlagsSet(tile));
}

TEST_F(TileClaimTest, alliesShareVisionWithFogOfWar)
{
    Tile* claimed = ground(2, 2);
    claimed->claimTile(seat1);
    ground(0, 0);
    // All tiles are cleared before the first is computed, because computing one also gives vision
    // to its neighbours. In a single loop, 3,2 would be cleared after 2,2 had already made it
    // visible.
    for (int32_t x = 0; x < 5; ++x)
    {
        for (int32_t y = 0; y < 5; ++y)
            world.tile(x, y)->clearVision();
    }
    for (int32_t x = 0; x < 5; ++x)
    {
        for (int32_t y = 0; y < 5; ++y)
            world.tile(x, y)->computeVision();
    }
    const std::vector<Seat*> team1{seat1, seat3};
    // The claimed tile and its four direct neighbours. The diagonal 3,3 is checked below and stays
    // dark.
    for (const auto& pos : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}})
    {
        const std::vector<Seat*>& seeing = world.tile(pos.first, pos.second)->getSeatsWithVision();
        EXPECT_EQ(team1, seeing) << pos.first << "," << pos.second;
    }
    EXPECT_TRUE(world.tile(0, 0)->getSeatsWithVision().empty()) << "an unclaimed tile gives no vision";
    EXPECT_TRUE(world.tile(3, 3)->getSeatsWithVision().empty());

    // Told again within the same turn: nothing new.
    claimed->notifyVision(seat3, GameMapType::gameMap);
    EXPECT_EQ(team1, claimed->getSeatsWithVision());
    // Seat 2 has no ally, so it is the only one added.
    world.tile(4, 4)->notifyVision(seat2, GameMapType::gameMap);
    EXPECT_EQ((std::vector<Seat*>{seat2}), world.tile(4, 4)->getSeatsWithVision());
}

TEST_F(TileClaimTest, withoutFogOfWarEverySeatSeesEveryTileOnce)
{
    // Fog of war is on by default, so one toggle turns it off.
    world.map().toggleFogOfWar();
    ASSERT_FALSE(world.map().getIsFOWActivated());
    Tile* tile = world.tile(4, 0);
    tile->clearVision();
    tile->computeVision();
    std::vector<Seat*> seeing = tile->getSeatsWithVision();
    EXPECT_EQ(3u, seeing.size());
    // Sorting brings equal pointers next to each other, so adjacent_find reaching the end proves
    // that no seat is listed twice.
    std::sort(seeing.begin(), seeing.end());
    EXPECT_EQ(seeing.end(), std::adjacent_find(seeing.begin(), seeing.end()));
    for (Seat* seat : {seat1, seat2, seat3})
        EXPECT_NE(seeing.end(), std::find(seeing.begin(), seeing.end(), seat));
}

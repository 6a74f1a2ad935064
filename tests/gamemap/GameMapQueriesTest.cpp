// Selection rule, ground heights and mesh variants from the tile set, the objectives text,
// the notifications, and the editor's draggable container.

#include "GameMapWorld.h"

#include "rooms/RoomDungeonTemple.h"

#include "gamemap/DraggableTileContainer.h"
#include "goals/Goal.h"

#include <OgreAxisAlignedBox.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Joins the texts in selection order, so one string comparison checks which tiles were kept, their
// order and that none came twice. An entity that is not a tile shows as "?" and fails the
// comparison.
std::string tilesText(const std::vector<GameEntity*>& entities)
{
    std::string out;
    for (GameEntity* e : entities)
    {
        const Tile* t = dynamic_cast<const Tile*>(e);
        out += t != nullptr ? Tile::displayAsString(t) : std::string("?");
    }
    return out;
}

// A goal whose outcome is fixed at construction and ignores the seat and the map, so a test
// decides which of the seat's lists it lands in.
class FixedGoal : public Goal
{
public:
    FixedGoal(const std::string& name, bool met, bool failed) : Goal(name, ""), mMet(met), mFailed(failed) {}
    bool isMet(const Seat&, const GameMap&) const override { return mMet; }
    bool isFailed(const Seat&, const GameMap&) const override { return mFailed; }
    std::string getDescription(const Seat&) const override { return getName() + " to do"; }
    std::string getSuccessMessage(const Seat&) const override { return getName() + " done"; }
    std::string getFailedMessage(const Seat&) const override { return getName() + " failed"; }

private:
    bool mMet;
    bool mFailed;
};

// Heading and body formatting as getGoalsStringForPlayer writes them. The texts are compared
// whole, so a changed font or colour there needs the same change here.
const std::string H = "[font='MedievalSharp-12'][colour='CCBBBBFF']";
const std::string B = "[font='MedievalSharp-10'][colour='FFFFFFFF']";
} // namespace

TEST(GameMapQueries, SelectionRuleKeepsTheTilesAPlayerMayActOn)
{
    // Seat 1 (the player's) and seat 2 share team 1; seat 3 is an enemy.
    GameMapWorld world({"......#"}, {1, 1, 2});
    Seat* own = world.seat(1);
    Seat* ally = world.seat(2);
    Seat* enemy = world.seat(3);
    Player* player = world.addPlayer(own, true);
    world.tile(0, 0)->claimTile(own);
    world.tile(1, 0)->claimTile(ally);
    world.tile(2, 0)->claimTile(enemy);
    world.tile(3, 0)->claimForSeat(enemy, 0.3); // the enemy is still claiming it
    world.tile(6, 0)->claimTile(own);           // a claimed wall
    // The table below needs a tile that has a seat but is not yet claimed; these two checks fail
    // first if 0.3 no longer gives one.
    ASSERT_EQ(enemy, world.tile(3, 0)->getSeat());
    ASSERT_FALSE(world.tile(3, 0)->isClaimed());

    const SelectionEntityWanted tiles = static_cast<SelectionEntityWanted>(2);
    struct Case
    {
        SelectionTileAllowed rule;
        const char* kept;
    };
    // Tile 3 separates the rules: only partly claimed, it is neither owned nor allied, yet it
    // passes the not-enemy rule, while tiles 4 and 5, with no claim at all, do not. The claimed
    // wall at 6 is in no row, since each of these rules wants ground.
    const Case cases[] = {
        {SelectionTileAllowed::groundClaimedOwned, "[0,0]"},
        {SelectionTileAllowed::groundClaimedAllied, "[0,0][1,0]"},
        {SelectionTileAllowed::groundClaimedNotEnemy, "[0,0][1,0][3,0]"},
        {SelectionTileAllowed::groundTiles, "[0,0][1,0][2,0][3,0][4,0][5,0]"},
    };
    for (const Case& c : cases)
    {
        std::vector<GameEntity*> selected;
        // The corners go from x = 6 down to 0, but the expected texts run up from 0: the direction
        // of the drag must not change the order.
        world.map().getTilesForSelection(selected, 6, 0, 0, 0, c.rule, tiles, player);
        EXPECT_EQ(c.kept, tilesText(selected)) << static_cast<int32_t>(c.rule);
    }

    // An unknown rule selects nothing and is reported once per process: in this test's first
    // round, not again when the test program repeats it.
    static bool firstRound = true;
    for (int i = 0; i < 2; ++i)
    {
        std::vector<GameEntity*> selected;
        world.map().getTilesForSelection(selected, 0, 0, 6, 0, static_cast<SelectionTileAllowed>(7), tiles, player);
        EXPECT_TRUE(selected.empty());
    }
    const std::vector<std::string> critical = world.log().messages(LogLevel::critical);
    EXPECT_EQ(firstRound ? 1 : 0, std::count(critical.begin(), critical.end(), "Wrong SelectionTileAllowed int=7"));
    firstRound = false;
}

TEST(GameMapQueries, GroundHeightAndMeshComeFromTheTileSetByVisualAndNeighbourMask)
{
    GameMapWorld world({"DD."}, {1});
    TileSet tileSet;
    // Neighbour bits are set only for linked visuals. In "DD." tile 0 has a linked tile on its
    // right (2), tile 1 has one on its left (8) and tile 2 has none (0), so each tile reads a
    // different height entry.
    tileSet.addTileLink(TileVisual::dirtFull, TileVisual::dirtFull);
    TileSetHighMap heights;
    heights[static_cast<int32_t>(TileVisual::dirtFull)][2] = 0.5f; // right neighbour linked
    heights[static_cast<int32_t>(TileVisual::dirtFull)][8] = 0.25f; // left neighbour linked
    heights[static_cast<int32_t>(TileVisual::dirtGround)][0] = -0.125f;
    std::vector<TileSetValue>& variants = tileSet.getTileValues(TileVisual::dirtFull)[2];
    for (const char* mesh : {"A.mesh", "B.mesh", "C.mesh"})
        variants.emplace_back(mesh, "", 0.0f, 0.0f, 0.0f);
    tileSet.getTileValues(TileVisual::dirtFull)[0].emplace_back("Default.mesh", "", 0.0f, 0.0f, 0.0f);
    world.testMap().bindTileSet(&tileSet, &heights);

    ASSERT_EQ(TileVisual::dirtFull, world.tile(0, 0)->getTileVisual());
    EXPECT_EQ(2, world.map().getNeighbourMask(world.tile(0, 0)));
    EXPECT_FLOAT_EQ(0.5f, world.map().getGroundHeight(world.tile(0, 0)));
    EXPECT_FLOAT_EQ(0.25f, world.map().getGroundHeight(world.tile(1, 0)));
    EXPECT_FLOAT_EQ(-0.125f, world.map().getGroundHeight(world.tile(2, 0)));
    // The default tile takes its mesh from full dirt with mask 0, which holds one variant. This
    // call must not use up a random number, or the loop below would be one draw behind.
    EXPECT_EQ("Default.mesh", world.map().getMeshForDefaultTile().getMeshName());

    // The variant is the upper half of n x d for the map's generator seeded with 42.
    std::mt19937 reference(42);
    for (int i = 0; i < 20; ++i)
    {
        // Multiplying a 32-bit draw by 3 puts an index from 0 to 2 in the upper half: 0x80000000
        // gives 0x180000000, so index 1. The cast is needed because the generator's result type
        // may be wider than 32 bits.
        uint64_t product = 3ull * static_cast<uint32_t>(reference());
        // 2^32 mod 3 is 1, so only a low half of 0 is drawn again, which keeps the three variants
        // equally likely. The map must reject the same draws, or the two sequences drift apart.
        while (static_cast<uint32_t>(product) < (0x100000000ull % 3))
            product = 3ull * static_cast<uint32_t>(reference());
        EXPECT_EQ(variants[product >> 32].getMeshName(), world.map().getMeshForTile(world.tile(0, 0)).getMeshName());
    }
}

TEST(GameMapQueries, ObjectivesTextListsFailedUnfinishedAndCompletedGoals)
{
    GameMapWorld world({"..."}, {1});
    Seat* seat = world.seat(1);
    Player* player = world.addPlayer(seat, true);
    world.map().addGoalForAllSeats(new FixedGoal("Gold", true, false));
    world.map().addGoalForAllSeats(new FixedGoal("Claim", false, false));
    world.map().addGoalForAllSeats(new FixedGoal("Protect", false, true));
    seat->checkAllGoals();
    seat->checkAllCompletedGoals();
    ASSERT_EQ(1u, seat->numFailedGoals());
    ASSERT_EQ(1u, seat->numUncompleteGoals());
    ASSERT_EQ(1u, seat->numCompletedGoals());

    // Set by hand, so that the check after the call proves that building the text resets it.
    seat->mHasGoalsChanged = true;
    EXPECT_EQ(H + "Failed Goals:\n" + B + "(You cannot complete this level!)\n\nProtect failed\n" + H
            + "Unfinished Goals:" + B + "\n\nClaim to do\n\n" + H + "Completed Goals:" + B + "\n\nGold done\n",
        world.map().getGoalsStringForPlayer(player));
    EXPECT_FALSE(seat->mHasGoalsChanged);

    // A winner (a seat with its temple) is congratulated; its other goals are still listed.
    QueueingServer server;
    RoomDungeonTemple* temple = new RoomDungeonTemple(&world.map());
    temple->setupRoom(world.map().nextUniqueNameRoom(RoomType::dungeonTemple), seat, {world.tile(0, 0)});
    temple->addToGameMap();
    // Once the seat has won, the congratulation takes the place of the failed section: Protect is
    // no longer in the expected text.
    world.map().playerWon(seat);
    EXPECT_EQ("Congratulations, you have completed this level." + H + "Unfinished Goals:" + B
            + "\n\nClaim to do\n\n" + H + "Completed Goals:" + B + "\n\nGold done\n",
        world.map().getGoalsStringForPlayer(player));
}

TEST(GameMapQueries, SoundsGoOnlyToHumanPlayers)
{
    QueueingServer server;
    GameMapWorld world({"..."}, {1, 2, 3});
    Player* human = world.addPlayer(world.seat(1), true);
    world.addPlayer(world.seat(2), false);
    // Seat 1 has a human player, seat 2 one that is not human and seat 3 none, so three seats must
    // give a single message.
    world.map().playRelativeSoundForSeats({world.seat(1), world.seat(2), world.seat(3)}, "Keeper/Fight");
    std::vector<ReadNotification> queued = readQueuedNotifications();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(ServerNotificationType::playRelativeSound, queued[0].mType);
    EXPECT_EQ(human, queued[0].mTarget);
    std::string sound;
    queued[0].mPacket >> sound;
    EXPECT_EQ("Keeper/Fight", sound);

    // Nobody sees the tile before vision is computed: no spatial sound.
    world.map().playSpatialSound(world.tile(1, 0), "Dig");
    // Reading does not empty the queue, so the one entry is still the relative sound from above; a
    // spatial sound would make it 2.
    EXPECT_EQ(1u, readQueuedNotifications().size());
}

TEST(GameMapQueries, RefreshingAnAreaReportsCellsWithoutTile)
{
    GameMapWorld world({"...", "..."}, {1});
    // Upper bounds are excluded: an empty area refreshes nothing.
    EXPECT_FALSE(world.map().refreshTilesInArea(2, 2, 2, 5, EntityNotificationReason::gameMap));
    EXPECT_FALSE(world.map().refreshTilesInArea(0, 0, 3, 2, EntityNotificationReason::gameMap));
    // The range covers x = 1 to 4 in a map 3 wide: cells 3 and 4 have no tile, and that makes the
    // result true.
    EXPECT_TRUE(world.map().refreshTilesInArea(1, 0, 5, 1, EntityNotificationReason::gameMap));
}

TEST(GameMapQueries, LookUpsBySeat)
{
    GameMapWorld world({"..."}, {1, 2});
    Player* player = world.addPlayer(world.seat(2), true);
    EXPECT_EQ(world.seat(2), world.map().getSeatById(2));
    EXPECT_EQ(nullptr, world.map().getSeatById(5));
    EXPECT_EQ(player, world.map().getPlayerBySeat(world.seat(2)));
    EXPECT_EQ(player, world.map().getPlayerBySeatId(2));
    EXPECT_EQ(nullptr, world.map().getPlayerBySeatId(1));
}

// ---- Draggable tile container --------------------------------------------------------------

TEST(DraggableTileContainer, ServerOffsetMovesAndSnapsToWholeTiles)
{
    DraggableTileContainer container(true);
    EXPECT_EQ(Ogre::Vector2(0.0f, 0.0f), container.getPositionOffset());
    // The position is set, then each move adds to it: 1 + 0.25 + 0.25 = 1.5. These values are
    // exact in binary, so they can be compared for equality.
    container.setPosition(1.0f, 1.0f);
    container.moveDelta(0.25f, 0.25f);
    container.moveDelta(0.25f, 0.25f);
    EXPECT_EQ(Ogre::Vector2(1.5f, 1.5f), container.getPositionOffset());

    struct Case
    {
        Ogre::Vector2 a;
        Ogre::Vector2 b;
        Ogre::Vector2 rounded;
    };
    // The sum is rounded, not the parts: 4.6 - 0.2 = 4.4 gives 4, where rounding first would give
    // 5. Halves go away from zero, so -1.5 becomes -2 and 2.5 becomes 3.
    const Case cases[] = {
        {{2.3f, 4.6f}, {0.4f, -0.2f}, {3.0f, 4.0f}},
        {{-1.0f, 2.0f}, {-0.5f, 0.5f}, {-2.0f, 3.0f}},
        {{0.49f, -0.49f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        container.setRoundedPosition(c.a, c.b);
        EXPECT_EQ(c.rounded, container.getPositionOffset()) << c.a << " + " << c.b;
    }
}

TEST(DraggableTileContainer, BoundingBoxReachesHalfATileAroundTheTiles)
{
    // In x the box runs from 10 - 0.5 = 9.5 to 10 + 3 + 0.5 = 13.5.
    Ogre::AxisAlignedBox box = DraggableTileContainer::boundingBoxAt(Ogre::Vector3(10.0f, 20.0f, 0.0f), 3, 2);
    EXPECT_EQ(Ogre::Vector3(9.5f, 19.5f, 0.0f), box.getMinimum());
    EXPECT_EQ(Ogre::Vector3(13.5f, 22.5f, 2.0f), box.getMaximum());
}

TEST(DraggableTileContainer, EmptyingKeepsTheSharedSeats)
{
    GameMapWorld world({"...", "..."}, {1});
    {
        // The inner scope makes the container's destructor run before the last checks, so both
        // clearAll and the destructor are shown to leave the world's seats alone.
        DraggableTileContainer container(true);
        ASSERT_TRUE(container.createNewMap(3, 2));
        for (Seat* seat : world.map().getSeats())
            ASSERT_TRUE(container.addSeat(seat));
        // Copying a region that reaches past the map's edge copies the overlap and says so.
        EXPECT_TRUE(world.map().copyTilesToContainer(container, 0, 0, 3, 2, 1, 0));
        EXPECT_EQ(TileType::dirt, container.getTile(0, 0)->getType());
        EXPECT_EQ(0.0, container.getTile(0, 0)->getFullness());
        // The copy reports the region that was cut off, so the log is emptied to leave only what
        // clearAll writes.
        world.log().clear();
        container.clearAll();
        EXPECT_EQ(0, container.getMapSizeX());
        EXPECT_TRUE(world.log().messages(LogLevel::critical).empty());
    }
    ASSERT_EQ(2u, world.map().getSeats().size());
    EXPECT_EQ(1, world.map().getSeats()[1]->getId());
}

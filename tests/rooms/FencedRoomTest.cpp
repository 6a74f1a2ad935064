/*
 * Checks how a fenced room divides its tiles, who may walk on the inner ones and which dropped
 * creatures start to use it. fenced() sets a room up, puts it on the map and lays it out;
 * creatureOn() registers a creature on its tile, since the room's answers depend on where the
 * creature stands. All share the fixture's one map, so tiles are given back before another room
 * takes them and creatures leave their tiles before they are destroyed.
 */
#include "RoomTestSupport.h"

#include "creatureaction/CreatureAction.h"
#include "creatureaction/CreatureActionType.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "rooms/FencedRoom.h"

using namespace roomtest;

namespace
{
//! A fenced kind that takes every creature.
class TestFencedRoom : public FencedRoom
{
public:
    explicit TestFencedRoom(GameMap* gameMap) : FencedRoom(gameMap) {}
    RoomType getType() const override { return RoomType::arena; }
    bool canAcceptCreature(Creature*) override { return true; }
    // The split comes first, so that the base layout works on the current inner and fence tiles.
    void updateLayout(GameMap* gameMap) override
    {
        updateFenceTiles();
        FencedRoom::updateLayout(gameMap);
    }
};

class FencedRoomTest : public RoomMapTest
{
protected:
    void SetUp() override
    {
        RoomMapTest::SetUp();
        mFighter.reset(new CreatureDefinition("Knight", CreatureJob::Fighter, "Knight.mesh", "", 1, 1, 1, 1, 0.0,
            -1.0, 3, 0, 1.5, 0.25, 0.5, 0.125, 10.0, 2.0, 0.1, 0.1, 0.1, 1.25, 0.5, 0.25, 0.125, 0.0625, 0.03125, 4.0,
            0.5, 2.0, 0.25, 1.0, 0.125, 1, 30, 6, 1.0, 0));
    }

    // The owner defaults to seat 1. The counter is shared with creatureOn(), so no number repeats
    // within a test.
    TestFencedRoom* fenced(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Seat* owner = nullptr)
    {
        TestFencedRoom* room = new TestFencedRoom(&mMap);
        room->setupRoom("Arena_" + std::to_string(++mCount), owner != nullptr ? owner : seat(1), rect(x1, y1, x2, y2));
        room->addToGameMap();
        room->updateLayout(&mMap);
        return room;
    }

    //! A fighter standing (registered) on the tile.
    std::unique_ptr<Creature> creatureOn(Seat* owner, int32_t x, int32_t y)
    {
        auto creature = std::make_unique<Creature>(&mMap, mFighter.get(), owner,
            Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
        creature->setName("Knight" + std::to_string(++mCount));
        creature->addEntityToPositionTile();
        return creature;
    }

    std::unique_ptr<CreatureDefinition> mFighter;
    int32_t mCount = 0;
};
}

TEST_F(FencedRoomTest, TilesSplitIntoInnerFenceAndUnused)
{
    struct Case
    {
        int32_t x2;
        int32_t y2;
        std::size_t inner;
        std::size_t fence;
        std::size_t unused;
        std::string gate;
    };
    // An inner tile needs covered tiles all round, corners included: in 3 x 3 only (2, 2) has
    // them, and the other 8 form the fence. A strip two tiles wide has no such tile, so all 10 are
    // unused and there is no gate.
    const Case cases[] = {
        {3, 3, 1, 8, 0, "[1,2]"},   // 3 x 3 from (1, 1)
        {2, 5, 0, 0, 10, "nullptr"}, // 2 x 5
        {5, 5, 9, 16, 0, "[1,2]"},  // 5 x 5
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x2 * 10 + c.y2);
        TestFencedRoom* room = fenced(1, 1, c.x2, c.y2);
        EXPECT_EQ(c.inner, room->getInnerTiles().size());
        EXPECT_EQ(c.fence, room->getFenceTiles().size());
        EXPECT_EQ(c.unused, room->getUnusedTiles().size());
        EXPECT_EQ(c.gate, Tile::displayAsString(room->getGateTile()));
        // Every case starts at (1, 1), so the tiles must be free for the next room.
        for (Tile* t : rect(1, 1, c.x2, c.y2))
            ASSERT_TRUE(room->removeCoveredTile(t));
    }

    // Neighbours covered by a room of the kind close the area only when it is of the same seat.
    TestFencedRoom* left = fenced(1, 1, 2, 3);
    TestFencedRoom* enemy = fenced(3, 1, 4, 3, seat(2));
    left->updateFenceTiles();
    EXPECT_TRUE(left->getInnerTiles().empty());
    for (Tile* t : rect(3, 1, 4, 3))
        ASSERT_TRUE(enemy->removeCoveredTile(t));
    fenced(3, 1, 4, 3, seat(1));
    // With x = 3 now on the same seat, (2, 2) is surrounded. (1, 2) still lacks neighbours at x =
    // 0.
    left->updateFenceTiles();
    EXPECT_EQ(std::vector<std::string>{"[2,2]"}, tileTexts(left->getInnerTiles()));
}

TEST_F(FencedRoomTest, OnlyCreaturesAlreadyInsideWalkOnTheInnerArea)
{
    TestFencedRoom* room = fenced(1, 1, 3, 3);
    auto outside = creatureOn(seat(1), 1, 1);
    auto inside = creatureOn(seat(1), 2, 2);
    // A speed of 0 bars the way: from the fence at (1, 1) the inner tile is closed, while another
    // fence tile keeps the normal speed.
    EXPECT_DOUBLE_EQ(0.0, room->getCreatureSpeed(outside.get(), tile(2, 2)));
    EXPECT_DOUBLE_EQ(1.25, room->getCreatureSpeed(outside.get(), tile(1, 2)));
    EXPECT_DOUBLE_EQ(1.25, room->getCreatureSpeed(inside.get(), tile(2, 2)));
    outside->removeEntityFromPositionTile();
    inside->removeEntityFromPositionTile();
}

TEST_F(FencedRoomTest, ADropOnTheInnerAreaTakesOwnAndEnemyCreaturesButNotAllies)
{
    TestFencedRoom* room = fenced(1, 1, 3, 3);
    struct Case
    {
        int32_t seatId;
        int32_t x;
        bool uses;
    };
    // Seat 1 owns the room, seat 2 is an enemy and seat 3 an ally. The last case is the owner's
    // creature on the fence tile (1, 2), where a drop starts nothing.
    const Case cases[] = {{1, 2, true}, {2, 2, true}, {3, 2, false}, {1, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seatId * 10 + c.x);
        auto creature = creatureOn(seat(c.seatId), c.x, 2);
        room->creatureDropped(creature.get());
        if (c.uses)
        {
            EXPECT_EQ(1u, creature->getActions().size());
            if (!creature->getActions().empty())
            {
                EXPECT_EQ(CreatureActionType::useRoom, creature->getActions().back()->getType());
            }
            EXPECT_EQ(1u, room->numCreaturesUsingRoom());
        }
        else
        {
            EXPECT_TRUE(creature->getActions().empty());
        }
        // Clearing the queue also signs the creature off from the room, so the next case starts
        // with no user.
        creature->clearActionQueue();
        EXPECT_EQ(0u, room->numCreaturesUsingRoom());
        creature->removeEntityFromPositionTile();
    }
}

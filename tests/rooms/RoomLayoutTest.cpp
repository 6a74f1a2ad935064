#include "RoomTestSupport.h"

using namespace roomtest;

namespace
{
class RoomLayoutTest : public RoomMapTest
{
protected:
    //! A claimed wall of the seat at (x, y).
    void wall(int32_t x, int32_t y, Seat* owner)
    {
        Tile* t = tile(x, y);
        t->setFullness(100.0);
        t->claimTile(owner);
    }
};
}

TEST_F(RoomLayoutTest, CentralSpotsNeverTouch)
{
    struct Case
    {
        int32_t size;
        std::vector<std::string> central;
    };
    const Case cases[] = {
        {3, {"[1,1]"}},
        {4, {"[1,1]"}},
        {5, {"[1,1]", "[1,3]", "[3,1]", "[3,3]"}},
        {2, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        TestRoom room(&mMap, RoomType::library);
        room.setupRoom("R", seat(1), rect(0, 0, c.size - 1, c.size - 1));
        room.updateLayout();
        EXPECT_EQ(c.central, tileTexts(room.getActiveSpotsCentral()));
        EXPECT_EQ(static_cast<int32_t>(c.central.size()), room.getNumActiveSpots());
        for (Tile* t : rect(0, 0, c.size - 1, c.size - 1))
            t->setCoveringBuilding(nullptr);
    }
}

TEST_F(RoomLayoutTest, WallSpotsNeedAWallOfTheOwnersTeamTwoTilesAway)
{
    // A 3 x 3 room at (1..3, 1..3): middle (2, 2); the row y = 4 above it is a wall.
    for (int32_t x = 0; x <= 4; ++x)
        wall(x, 4, seat(3)); // an ally's walls
    wall(0, 2, seat(2));     // an enemy's wall toward -x
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 3, 3), "R");
    room->updateLayout();
    EXPECT_EQ(std::vector<std::string>{"[2,3]"}, tileTexts(room->getActiveSpots(ActiveSpotPlace::wallPlusY)));
    EXPECT_TRUE(room->getActiveSpots(ActiveSpotPlace::wallMinusX).empty());
    EXPECT_EQ(2, room->getNumActiveSpots());
}

TEST_F(RoomLayoutTest, DeepWallSpotNeedsTheWholeRowInTheRoom)
{
    // 3 x 4 room (1..3, 1..4): middle spot (2, 2); the wall row y = 5 is three tiles up.
    for (int32_t x = 0; x <= 4; ++x)
        wall(x, 5, seat(1));
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 3, 4), "R");
    room->updateLayout();
    EXPECT_EQ(std::vector<std::string>{"[2,4]"}, tileTexts(room->getActiveSpots(ActiveSpotPlace::wallPlusY)));
}

TEST_F(RoomLayoutTest, ObjectsFollowTheSpots)
{
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 3, 3), "R");
    room->mPutObjects = true;
    room->updateLayout();
    EXPECT_EQ(std::vector<std::string>{"create 0 [2,2]"}, room->mSpotEvents);
    ASSERT_NE(nullptr, room->getBuildingObjectFromTile(tile(2, 2)));

    // Selling the middle takes the spot and its object away.
    room->mSpotEvents.clear();
    ASSERT_TRUE(room->removeCoveredTile(tile(2, 2)));
    room->updateLayout();
    EXPECT_EQ(std::vector<std::string>{"remove 0 [2,2]"}, room->mSpotEvents);
    EXPECT_EQ(nullptr, room->getBuildingObjectFromTile(tile(2, 2)));
    EXPECT_EQ(0, room->getNumActiveSpots());
}

TEST_F(RoomLayoutTest, ATileMovingToAnotherPlaceKeepsOnlyItsNewObject)
{
    // 3 x 3 room (1..3, 1..3) below a wall at (2, 4): (2, 3) is a +y wall spot.
    wall(2, 4, seat(1));
    TestRoom* room = makeRoom(RoomType::library, seat(1), rect(1, 1, 3, 3), "R");
    room->mPutObjects = true;
    room->updateLayout();
    ASSERT_EQ(std::vector<std::string>{"[2,3]"}, tileTexts(room->getActiveSpots(ActiveSpotPlace::wallPlusY)));

    // The wall is dug and the room moves up one row: (2, 3) becomes the central spot.
    tile(2, 4)->setFullness(0.0);
    TestRoom* grown = makeRoom(RoomType::library, seat(1), rect(1, 4, 3, 4), "R2");
    room->absorbRoom(grown);
    for (Tile* t : rect(1, 1, 3, 1))
        ASSERT_TRUE(room->removeCoveredTile(t));
    room->mSpotEvents.clear();
    room->updateLayout();

    EXPECT_EQ(std::vector<std::string>{"[2,3]"}, tileTexts(room->getActiveSpotsCentral()));
    // The old object of (2, 3) went before the new one came, and the new one stays.
    EXPECT_EQ((std::vector<std::string>{"remove 1 [2,3]", "create 0 [2,3]", "remove 0 [2,2]"}), room->mSpotEvents);
    EXPECT_NE(nullptr, room->getBuildingObjectFromTile(tile(2, 3)));
    std::size_t spotObjects = 0;
    for (RenderedMovableEntity* entity : mMap.getRenderedMovableEntities())
        if (entity->getMeshName() == "Spot")
            ++spotObjects;
    EXPECT_EQ(1u, spotObjects);
}

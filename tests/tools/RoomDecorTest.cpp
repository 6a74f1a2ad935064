// Which furniture the client draws on a room floor tile and how it turns it: from the tile's
// visual, position and open sides alone.
#include "render/RoomDecor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// One bit for each open side of a tile, as roomDecorFor takes them; 15 means open all round. The
// values must stay in step with the bit order used there.
const unsigned MinusY = 1, PlusX = 2, PlusY = 4, MinusX = 8;

// The length test comes first: for a text shorter than the ending, the subtraction would wrap
// around and compare() would throw.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

//! The sides that the cluster's corner touches after the turn: (+X, +Y) turned by 90 * k.
unsigned cornerSides(float rotation)
{
    // The four turns are whole numbers, so the cast loses nothing. A quarter turn takes +X to +Y
    // and +Y to -X, hence PlusY and MinusX at 90. Another angle such as 45 or 360 gives 0, which
    // the caller reports as a bad turn.
    switch (static_cast<int>(rotation))
    {
        case 0: return PlusX | PlusY;
        case 90: return PlusY | MinusX;
        case 180: return MinusX | MinusY;
        case 270: return MinusY | PlusX;
        default: return 0;
    }
}
} // namespace

TEST(RoomDecor, OnlyRoomFloorsShowFurniture)
{
    // The last values lie outside the enum's real range: the count itself, a negative number and
    // 99. They must give an empty mesh name, not an access past the end of a table.
    for (TileVisual visual : {TileVisual::nullTileVisual, TileVisual::dirtFull, TileVisual::claimedGround,
             TileVisual::claimedFull, TileVisual::waterGround, TileVisual::lavaGround, TileVisual::goldGround,
             TileVisual::countTileVisual, static_cast<TileVisual>(-3), static_cast<TileVisual>(99)})
    {
        EXPECT_TRUE(roomDecorFor(visual, 4, 7, 0).mMesh.empty()) << static_cast<int>(visual);
        EXPECT_TRUE(roomDecorFor(visual, 4, 7, 15).mMesh.empty()) << static_cast<int>(visual);
    }
    EXPECT_EQ(roomDecorFor(TileVisual::libraryRoom, 4, 7, 0).mMesh, "Decor_LibraryRoom_Floor");
    EXPECT_EQ(roomDecorFor(TileVisual::dungeonTempleRoom, 1, 1, 0).mMesh, "Decor_DungeonTempleRoom_Floor");
    EXPECT_TRUE(roomDecorIsInlay(roomDecorFor(TileVisual::libraryRoom, 4, 7, 0)));
    // One open side is enough to turn a tile from the flat inlay to an edge prop. An empty decor
    // counts as no inlay either.
    EXPECT_FALSE(roomDecorIsInlay(roomDecorFor(TileVisual::libraryRoom, 4, 7, 1)));
    EXPECT_FALSE(roomDecorIsInlay(RoomDecor()));
}

TEST(RoomDecor, EdgePropsStandInACornerOnTheRoomsEdge)
{
    struct Case
    {
        const char* what;
        unsigned open;
        unsigned mustTouchBoth; // 0: any corner touching an open side will do
    };
    const Case cases[] = {
        {"room corner -X -Y", MinusX | MinusY, MinusX | MinusY},
        {"room corner +X -Y", PlusX | MinusY, PlusX | MinusY},
        {"room corner +X +Y", PlusX | PlusY, PlusX | PlusY},
        {"room corner -X +Y", MinusX | PlusY, MinusX | PlusY},
        {"edge +Y", PlusY, 0},
        {"edge -X", MinusX, 0},
        {"a corridor along X", PlusY | MinusY, 0},
        {"an end open on three sides", PlusY | MinusY | MinusX, 0},
        {"a lone tile", 15, 0},
    };
    for (const Case& c : cases)
    {
        std::set<float> turns;
        std::set<std::string> meshes;
        // The 144 positions matter because the mesh and the turn are chosen from x and y; a single
        // tile would show just one of the possible choices.
        for (int32_t x = 0; x < 12; ++x)
            for (int32_t y = 0; y < 12; ++y)
            {
                const RoomDecor decor = roomDecorFor(TileVisual::workshopRoom, x, y, c.open);
                ASSERT_TRUE(decor.mMesh == "Decor_WorkshopRoom_Edge1" || decor.mMesh == "Decor_WorkshopRoom_Edge2")
                    << c.what << ": " << decor.mMesh;
                const unsigned touched = cornerSides(decor.mRotationZ);
                ASSERT_NE(touched, 0u) << c.what << ": turn " << decor.mRotationZ;
                // The prop must touch at least one open side. For an edge open at +Y, the turns 0
                // and 90 pass, while 180 touches -X and -Y and fails.
                EXPECT_NE(touched & c.open, 0u) << c.what << " at " << x << "," << y << ": turn " << decor.mRotationZ;
                if (c.mustTouchBoth != 0)
                {
                    // In a room corner just one turn fits: with -X and -Y open (8 + 1 = 9) it has
                    // to be 180.
                    EXPECT_EQ(touched, c.mustTouchBoth) << c.what << ": turn " << decor.mRotationZ;
                }
                turns.insert(decor.mRotationZ);
                meshes.insert(decor.mMesh);
            }
        // Both clusters show along a room's edge; where two corners would do, both are used.
        EXPECT_EQ(meshes.size(), 2u) << c.what;
        // Room corners are left out because their single valid turn can put only one value into
        // the set.
        if (c.mustTouchBoth == 0)
        {
            EXPECT_GE(turns.size(), 2u) << c.what;
        }
    }
}

TEST(RoomDecor, TheSameTileAlwaysGetsTheSameAndInlaysTurnEveryWay)
{
    std::set<float> turns;
    // Starts below zero so that negative coordinates must also give one of the four valid turns.
    for (int32_t x = -3; x < 9; ++x)
        for (int32_t y = 0; y < 9; ++y)
        {
            const RoomDecor first = roomDecorFor(TileVisual::casinoRoom, x, y, 0);
            const RoomDecor again = roomDecorFor(TileVisual::casinoRoom, x, y, 0);
            EXPECT_EQ(first.mMesh, again.mMesh);
            EXPECT_EQ(first.mRotationZ, again.mRotationZ);
            turns.insert(first.mRotationZ);
            // Bits above the four sides are ignored.
            EXPECT_EQ(roomDecorFor(TileVisual::casinoRoom, x, y, 16).mMesh, first.mMesh);
        }
    // Comparing the whole set proves two things at once: each quarter turn occurs among these
    // tiles, and no other angle does.
    EXPECT_EQ(turns, (std::set<float>{0.0f, 90.0f, 180.0f, 270.0f}));
}

TEST(RoomDecor, EveryNameItGivesIsListedOnceForTheGenerator)
{
    // These are the names whose mesh files GeneratedContentTest looks for, so a name returned by
    // roomDecorFor but absent here would have no such check.
    const std::vector<std::string> names = roomDecorMeshes();
    const std::set<std::string> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size());
    // Tries each visual with all 16 combinations of open sides, at one fixed position. Visuals
    // without furniture return an empty name and are skipped.
    for (int v = 0; v < static_cast<int>(TileVisual::countTileVisual); ++v)
        for (unsigned open = 0; open < 16; ++open)
        {
            const RoomDecor decor = roomDecorFor(static_cast<TileVisual>(v), 5, 2, open);
            if (!decor.mMesh.empty())
            {
                EXPECT_EQ(unique.count(decor.mMesh), 1u) << decor.mMesh;
            }
        }
    for (const std::string& name : names)
        EXPECT_TRUE(endsWith(name, "_Edge1") || endsWith(name, "_Edge2") || endsWith(name, "_Floor")) << name;
}

/*
 * Pins down the table that tells which tile visuals join their neighbours and which mesh lists a
 * visual has. linkIndex asks hasLink about the four neighbours of a tile in a small hand-written
 * grid and packs the answers into a number from 0 to 15. The tests go from an empty table through
 * symmetric links and worked grids to visuals beyond the table, where the fallback and the logged
 * lines are compared, and end with the names.
 */
#include "../utils/ConfigManagerTestSupport.h"

#include "gamemap/TileSet.h"

#include <gtest/gtest.h>

using ConfigTest::ScopedLog;

namespace
{
using Grid = std::vector<std::vector<TileVisual>>; // [y][x]

// The link index the game map computes: one bit per orthogonal neighbour inside the grid
// that links with the tile.
uint32_t linkIndex(const TileSet& tileSet, const Grid& grid, int x, int y)
{
    // The position in these arrays is the bit number, so the expected values below depend on the
    // order: (x, y - 1) gives 1, (x + 1, y) gives 2, (x, y + 1) gives 4 and (x - 1, y) gives 8.
    const int dx[] = { 0, 1, 0, -1 };
    const int dy[] = { -1, 0, 1, 0 };
    uint32_t index = 0;
    for (int bit = 0; bit < 4; ++bit)
    {
        const int nx = x + dx[bit];
        const int ny = y + dy[bit];
        // The row is checked before grid[ny] is read for its width, so a neighbour above or below
        // the grid never indexes a missing row.
        if (ny < 0 || ny >= static_cast<int>(grid.size()) || nx < 0 || nx >= static_cast<int>(grid[ny].size()))
            continue;
        if (tileSet.hasLink(grid[y][x], grid[ny][nx]))
            index |= 1u << bit;
    }
    return index;
}
}

TEST(TileSetTest, NewTableIsEmptyAndLinksNothing)
{
    const TileSet tileSet;
    for (uint32_t visual = 0; visual < TileSet::NB_TILE_VISUALS; ++visual)
    {
        const TileSet::LinkLists& lists = tileSet.getTileValues(visual);
        ASSERT_EQ(TileSet::NB_LINK_INDEXES, lists.size());
        for (const std::vector<TileSetValue>& list : lists)
            EXPECT_TRUE(list.empty());
        for (uint32_t other = 0; other < TileSet::NB_TILE_VISUALS; ++other)
            EXPECT_FALSE(tileSet.hasLink(visual, other));
    }
}

TEST(TileSetTest, LinksAreSymmetric)
{
    TileSet tileSet;
    tileSet.addTileLink(TileVisual::dirtFull, TileVisual::rockFull);
    // Adding the same link twice must change nothing.
    tileSet.addTileLink(TileVisual::dirtFull, TileVisual::rockFull);
    tileSet.addTileLink(TileVisual::claimedFull, TileVisual::claimedFull);
    for (uint32_t a = 0; a < TileSet::NB_TILE_VISUALS; ++a)
    {
        for (uint32_t b = 0; b < TileSet::NB_TILE_VISUALS; ++b)
        {
            // Ordering the pair lets (a, b) and (b, a) share one expectation; the expected pairs
            // must therefore name the lower enum value first, or they would never match.
            const auto pair = std::make_pair(static_cast<TileVisual>(std::min(a, b)), static_cast<TileVisual>(std::max(a, b)));
            const bool expected = pair == std::make_pair(TileVisual::dirtFull, TileVisual::rockFull)
                || pair == std::make_pair(TileVisual::claimedFull, TileVisual::claimedFull);
            EXPECT_EQ(expected, tileSet.hasLink(a, b)) << a << " " << b;
        }
    }
}

TEST(TileSetTest, LinkIndexOfHandMadeNeighbourhoods)
{
    TileSet tileSet;
    tileSet.addTileLink(TileVisual::dirtFull, TileVisual::rockFull);
    tileSet.addTileLink(TileVisual::dirtFull, TileVisual::dirtFull);
    tileSet.addTileLink(TileVisual::claimedFull, TileVisual::claimedFull);
    const TileVisual D = TileVisual::dirtFull;
    const TileVisual R = TileVisual::rockFull;
    const TileVisual C = TileVisual::claimedFull;
    const TileVisual G = TileVisual::dirtGround;

    // A dirt wall surrounded by walls that link links on all four sides.
    const Grid cross = { { G, R, G }, { D, D, R }, { G, D, G } };
    EXPECT_EQ(15u, linkIndex(tileSet, cross, 1, 1));
    // Only the neighbour at (x - 1, y) links: 8. Rock links with dirt, not with rock.
    const Grid west = { { G, C, G }, { D, R, R }, { G, G, G } };
    EXPECT_EQ(8u, linkIndex(tileSet, west, 1, 1));
    // (x, y - 1) and (x + 1, y): 3; claimed walls link with each other only.
    const Grid corner = { { G, C, G }, { D, C, C }, { G, D, G } };
    EXPECT_EQ(3u, linkIndex(tileSet, corner, 1, 1));
    // Neighbours outside the map count as not linked; ground links with nothing.
    const Grid edge = { { D, D }, { D, G } };
    // At (0, 0) the right neighbour gives 2 and the one below gives 4; the other two lie outside.
    EXPECT_EQ(6u, linkIndex(tileSet, edge, 0, 0));
    EXPECT_EQ(0u, linkIndex(tileSet, edge, 1, 1));
}

TEST(TileSetTest, VisualsOutsideTheTableAreRefused)
{
    ScopedLog log;
    TileSet tileSet;
    tileSet.getTileValues(TileVisual::nullTileVisual)[2].emplace_back("Ground.mesh", "", 0.0f, 0.0f, 0.0f);
    const TileSet& constTileSet = tileSet;

    // Addresses are compared: 27 yields the very lists of visual 0, not an equal copy, and so also
    // the mesh added above.
    EXPECT_EQ(&tileSet.getTileValues(0), &tileSet.getTileValues(27));
    EXPECT_EQ(&constTileSet.getTileValues(0u), &constTileSet.getTileValues(27));
    EXPECT_EQ(1u, constTileSet.getTileValues(27)[2].size());

    tileSet.addTileLink(27, 2);
    tileSet.addTileLink(2, 32);
    EXPECT_FALSE(tileSet.hasLink(27, 2));
    EXPECT_FALSE(tileSet.hasLink(2, 27));
    EXPECT_FALSE(tileSet.hasLink(2, 40));
    EXPECT_FALSE(tileSet.hasLink(0xFFFFFFFFu, 0));
    // The refused links must have left no trace on visual 2, the valid end of both.
    for (uint32_t visual = 0; visual < TileSet::NB_TILE_VISUALS; ++visual)
        EXPECT_FALSE(tileSet.hasLink(2, visual));

    // One line per refused call, in call order: three from getTileValues(27), two from
    // addTileLink, four from hasLink. The calls with valid visuals add none.
    const std::vector<std::string> expected = { "Trying to get unknow tileType=Unknown tile type=27",
        "Trying to get unknow tileType=Unknown tile type=27", "Trying to get unknow tileType=Unknown tile type=27",
        "TileVisual=Unknown tile type=27", "TileVisual=Unknown tile type=32", "TileVisual=Unknown tile type=27",
        "TileVisual=Unknown tile type=27", "TileVisual=Unknown tile type=40",
        "TileVisual=Unknown tile type=4294967295" };
    EXPECT_EQ(expected, log.messages(LogLevel::critical));
}

TEST(TileSetTest, VisualNames)
{
    EXPECT_EQ("nullTileVisual", tileVisualToString(TileVisual::nullTileVisual));
    EXPECT_EQ("tortureRoom", tileVisualToString(TileVisual::tortureRoom));
    EXPECT_EQ("Unknown tile type=27", tileVisualToString(TileVisual::countTileVisual));
    EXPECT_EQ("Unknown tile type=-1", tileVisualToString(int64_t(-1)));
    for (int32_t v = 0; v < 27; ++v)
        EXPECT_EQ(static_cast<TileVisual>(v), tileVisualFromString(tileVisualToString(static_cast<TileVisual>(v))));
    // Names are case-sensitive. tileVisualFromString falls back to the null visual, while
    // tileVisualFromName returns false and leaves its output as it was.
    EXPECT_EQ(TileVisual::nullTileVisual, tileVisualFromString("DirtFull"));
    TileVisual visual = TileVisual::dirtFull;
    EXPECT_FALSE(tileVisualFromName("DirtFull", visual));
    EXPECT_EQ(TileVisual::dirtFull, visual);
}

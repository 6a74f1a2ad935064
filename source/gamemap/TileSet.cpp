/*
 * Keeps two tables indexed by tile visual: the mesh alternatives for each link index, and a bit
 * mask of the visuals it links with. The constructor gives both their full size, so later calls
 * only fill or read entries. Lookups check the visual against that size first.
 */
#include "gamemap/TileSet.h"

#include "utils/LogManager.h"

// Visual 31 takes the top bit of a uint32_t mask; shifting 1u by 32 or more would be undefined.
static_assert(TileSet::NB_TILE_VISUALS <= 32, "the link masks hold one bit per visual");

TileSet::TileSet() :
    mTileValues(NB_TILE_VISUALS, LinkLists(NB_LINK_INDEXES)),
    mTileLinks(NB_TILE_VISUALS, 0)
{
}

TileSet::LinkLists& TileSet::getTileValues(uint32_t tileVisual)
{
    if (tileVisual < mTileValues.size())
        return mTileValues[tileVisual];

    BD_LOG_ERR("Trying to get unknow tileType=" + tileVisualToString(static_cast<int64_t>(tileVisual)));
    // This is the null visual's own entry, not a copy, so writes through it stay there.
    return mTileValues[static_cast<uint32_t>(TileVisual::nullTileVisual)];
}

const TileSet::LinkLists& TileSet::getTileValues(uint32_t tileVisual) const
{
    if (tileVisual < mTileValues.size())
        return mTileValues[tileVisual];

    BD_LOG_ERR("Trying to get unknow tileType=" + tileVisualToString(static_cast<int64_t>(tileVisual)));
    return mTileValues[static_cast<uint32_t>(TileVisual::nullTileVisual)];
}

void TileSet::addTileLink(uint32_t tileVisual1, uint32_t tileVisual2)
{
    if (tileVisual1 >= mTileLinks.size())
    {
        BD_LOG_ERR("TileVisual=" + tileVisualToString(static_cast<int64_t>(tileVisual1)));
        return;
    }
    if (tileVisual2 >= mTileLinks.size())
    {
        BD_LOG_ERR("TileVisual=" + tileVisualToString(static_cast<int64_t>(tileVisual2)));
        return;
    }
    // Linking visuals 2 and 5 sets bit 5 in mask 2 and bit 2 in mask 5, so hasLink answers alike
    // in either order.
    mTileLinks[tileVisual1] |= (1u << tileVisual2);
    mTileLinks[tileVisual2] |= (1u << tileVisual1);
}

bool TileSet::hasLink(uint32_t tileVisual, uint32_t neighbourVisual) const
{
    // The visuals come from tiles, which a client takes from the network: a value outside
    // the table must not index past it or shift past the mask.
    if (tileVisual >= mTileLinks.size())
    {
        BD_LOG_ERR("TileVisual=" + tileVisualToString(static_cast<int64_t>(tileVisual)));
        return false;
    }
    if (neighbourVisual >= mTileLinks.size())
    {
        BD_LOG_ERR("TileVisual=" + tileVisualToString(static_cast<int64_t>(neighbourVisual)));
        return false;
    }
    return (mTileLinks[tileVisual] & (1u << neighbourVisual)) != 0;
}

/*
 * Converts between tile visuals and their names through one table indexed by the enum's numeric
 * value. Number to name is a range-checked array access; name to number is a linear search for an
 * exact match. The other two functions only forward to these.
 */
#include "entities/TileVisual.h"

namespace
{
// Entry i names the value i, so lavaGround (8) is the ninth entry. The assert below checks the
// number of entries, not their order.
const char* const TILE_VISUAL_NAMES[] = { "nullTileVisual", "dirtGround", "dirtFull", "goldGround", "goldFull",
    "rockGround", "rockFull", "waterGround", "lavaGround", "claimedGround", "claimedFull", "gemGround", "gemFull",
    "dungeonTempleRoom", "dormitoryRoom", "treasuryRoom", "portalRoom", "workshopRoom", "trainingHallRoom",
    "libraryRoom", "hatcheryRoom", "cryptRoom", "portalWaveRoom", "prisonRoom", "arenaRoom", "casinoRoom",
    "tortureRoom" };

constexpr int32_t COUNT = static_cast<int32_t>(TileVisual::countTileVisual);
static_assert(sizeof(TILE_VISUAL_NAMES) / sizeof(TILE_VISUAL_NAMES[0]) == COUNT, "one name per visual");
}

std::string tileVisualToString(int64_t tileVisual)
{
    if (tileVisual < 0 || tileVisual >= COUNT)
        return "Unknown tile type=" + std::to_string(tileVisual);
    return TILE_VISUAL_NAMES[tileVisual];
}

std::string tileVisualToString(TileVisual tileVisual)
{
    return tileVisualToString(static_cast<int64_t>(tileVisual));
}

bool tileVisualFromName(const std::string& text, TileVisual& tileVisual)
{
    for (int32_t i = 0; i < COUNT; ++i)
    {
        if (text == TILE_VISUAL_NAMES[i])
        {
            tileVisual = static_cast<TileVisual>(i);
            return true;
        }
    }
    return false;
}

TileVisual tileVisualFromString(const std::string& text)
{
    // Preset, because a failed search leaves the output argument untouched.
    TileVisual tileVisual = TileVisual::nullTileVisual;
    tileVisualFromName(text, tileVisual);
    return tileVisual;
}

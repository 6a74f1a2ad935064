#include "render/RoomDecor.h"

#include <cctype>

namespace
{
//! The floor visuals that show furniture of their own.
const TileVisual DecoratedVisuals[] = {TileVisual::dungeonTempleRoom, TileVisual::dormitoryRoom,
    TileVisual::treasuryRoom, TileVisual::portalRoom, TileVisual::workshopRoom, TileVisual::trainingHallRoom,
    TileVisual::libraryRoom, TileVisual::hatcheryRoom, TileVisual::cryptRoom, TileVisual::portalWaveRoom,
    TileVisual::prisonRoom, TileVisual::arenaRoom, TileVisual::casinoRoom, TileVisual::tortureRoom};

bool decorated(TileVisual visual)
{
    for (TileVisual v : DecoratedVisuals)
    {
        if (v == visual)
            return true;
    }
    return false;
}

//! The floor material of the visual: its name with the first letter in upper case.
std::string materialOf(TileVisual visual)
{
    std::string name = tileVisualToString(visual);
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

//! A well-mixed number from the tile's coordinates.
uint32_t mix(int32_t x, int32_t y, uint32_t salt)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ (static_cast<uint32_t>(y) + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

//! The sides that the corner of a turn by 90 * c degrees touches: (+X, +Y), (-X, +Y), (-X, -Y), (+X, -Y).
const unsigned CornerSides[4] = {2u | 4u, 4u | 8u, 8u | 1u, 1u | 2u};
} // namespace

RoomDecor roomDecorFor(TileVisual visual, int32_t x, int32_t y, unsigned open)
{
    RoomDecor decor;
    if (!decorated(visual))
        return decor;
    open &= 15u;
    const std::string base = "Decor_" + materialOf(visual) + "_";
    const uint32_t h = mix(x, y, 1u);
    if (open == 0)
    {
        decor.mMesh = base + "Floor";
        decor.mRotationZ = 90.0f * static_cast<float>(h & 3u);
        return decor;
    }
    // The corners on the room's edge: those with both sides open first (the room's corner).
    unsigned candidates[4];
    unsigned count = 0;
    for (unsigned c = 0; c < 4; ++c)
    {
        if ((CornerSides[c] & open) == CornerSides[c])
            candidates[count++] = c;
    }
    if (count == 0)
    {
        for (unsigned c = 0; c < 4; ++c)
        {
            if ((CornerSides[c] & open) != 0)
                candidates[count++] = c;
        }
    }
    const unsigned corner = candidates[(h >> 2) % count];
    decor.mMesh = base + (((h >> 5) & 1u) != 0 ? "Edge2" : "Edge1");
    decor.mRotationZ = 90.0f * static_cast<float>(corner);
    return decor;
}

bool roomDecorIsInlay(const RoomDecor& decor)
{
    const std::string suffix = "_Floor";
    return decor.mMesh.size() > suffix.size()
        && decor.mMesh.compare(decor.mMesh.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> roomDecorMeshes()
{
    std::vector<std::string> names;
    for (TileVisual visual : DecoratedVisuals)
    {
        const std::string base = "Decor_" + materialOf(visual) + "_";
        for (const char* kind : {"Edge1", "Edge2", "Floor"})
            names.push_back(base + kind);
    }
    return names;
}

#ifndef BD_TILEVISUAL_H
#define BD_TILEVISUAL_H

#include <cstdint>
#include <string>

//! What a tile looks like: its material and whether it is ground, wall or a room floor.
//! The names are those of the tilesets file and of log lines.
enum class TileVisual : int32_t
{
    nullTileVisual = 0,
    dirtGround = 1,
    dirtFull = 2,
    goldGround = 3,
    goldFull = 4,
    rockGround = 5,
    rockFull = 6,
    waterGround = 7,
    lavaGround = 8,
    claimedGround = 9,
    claimedFull = 10,
    gemGround = 11,
    gemFull = 12,
    dungeonTempleRoom = 13,
    dormitoryRoom = 14,
    treasuryRoom = 15,
    portalRoom = 16,
    workshopRoom = 17,
    trainingHallRoom = 18,
    libraryRoom = 19,
    hatcheryRoom = 20,
    cryptRoom = 21,
    portalWaveRoom = 22,
    prisonRoom = 23,
    arenaRoom = 24,
    casinoRoom = 25,
    tortureRoom = 26,
    countTileVisual = 27
};

//! The visual's name; "Unknown tile type=" + the number for a value outside 0..26.
std::string tileVisualToString(TileVisual tileVisual);
std::string tileVisualToString(int64_t tileVisual);

//! The visual whose name equals the text exactly; nullTileVisual when none does.
TileVisual tileVisualFromString(const std::string& text);

//! Like tileVisualFromString, but tells a miss apart from "nullTileVisual" itself.
bool tileVisualFromName(const std::string& text, TileVisual& tileVisual);

#endif // BD_TILEVISUAL_H

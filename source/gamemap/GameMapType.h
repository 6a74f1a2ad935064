#ifndef BD_GAMEMAPTYPE_H
#define BD_GAMEMAPTYPE_H

#include <cstdint>

//! What a GameMap object is, fixed at construction: the server's and the client's world, or
//! the editor's movable copy of a tile region. Tile messages carry it as uint32 so that a
//! client applies them to the right grid.
enum class GameMapType : uint32_t
{
    draggableTileContainer = 0,
    gameMap = 1
};

#endif // BD_GAMEMAPTYPE_H

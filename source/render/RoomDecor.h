#ifndef BD_ROOMDECOR_H
#define BD_ROOMDECOR_H

#include "entities/TileVisual.h"

#include <cstdint>
#include <string>
#include <vector>

//! Furniture of a room's floor that only the client draws, so that every room kind reads at
//! a glance besides the few objects the game places. It is chosen from the tile's visual, its
//! coordinates and which of its sides run on into the same room kind: never from the game's
//! random numbers, so every client draws the same and the game's state is untouched.
//!
//! A tile on the room's edge gets one of two clusters of props, standing in a corner of the
//! tile that touches the room's edge (the room's own corner when the tile is one); a tile
//! inside the room gets a flat inlay, so that the middle stays clear for the game's objects
//! and the creatures. Mesh names: "Decor_<material>_Edge1", "..._Edge2" and "..._Floor",
//! where the material is the floor's (data/README.md), e.g. "Decor_LibraryRoom_Edge1".
struct RoomDecor
{
    std::string mMesh;       //!< without ".mesh"; empty for a tile that shows none
    float mRotationZ = 0.0f; //!< degrees, counter-clockwise seen from above
};

//! The decoration of a tile of the visual at (x, y). open holds the bits of the sides whose
//! neighbour is not of the same visual: 1 -Y, 2 +X, 4 +Y, 8 -X (the link bits of the tile set).
//! The canonical edge cluster stands in the (+X, +Y) corner; a turn of 90 degrees moves it
//! to (-X, +Y).
RoomDecor roomDecorFor(TileVisual visual, int32_t x, int32_t y, unsigned open);

//! True for the flat inlay of a tile inside a room (it casts no shadow).
bool roomDecorIsInlay(const RoomDecor& decor);

//! Every decoration mesh name that roomDecorFor can give (the generator writes them all).
std::vector<std::string> roomDecorMeshes();

#endif // BD_ROOMDECOR_H

#ifndef BD_TOOLS_FURNITURE_H
#define BD_TOOLS_FURNITURE_H

#include "MeshBuilder.h"

#include <functional>
#include <string>
#include <vector>

//! A mesh of the furniture that room floors show on the client (source/render/RoomDecor.h):
//! "Decor_<floor material>_Edge1", "_Edge2" (props in the tile's (+X, +Y) corner, at most
//! knee-high) and "_Floor" (a flat inlay for the tiles inside the room).
struct DecorModel
{
    std::string mName;
    std::function<void(MeshBuilder&)> mBuild;
};

std::vector<DecorModel> roomDecorModels();

//! The objects that the game puts in workshops, torture rooms, casinos and training halls,
//! built in parts so that each reads as what it is: "WorkshopMachine1" (a forge with a
//! flywheel and a trip hammer), "WorkshopMachine2" (a saw bench), "TortureObject" (a rack),
//! "CasinoPokerTable", "Roulette" and "TrainingDummy1" to "TrainingDummy4" (a straw man, an
//! armoured dummy, a pell and a quintain). They wear the objects' skeleton (bone "Root").
std::vector<DecorModel> roomObjectModels();

#endif // BD_TOOLS_FURNITURE_H

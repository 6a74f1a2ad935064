#ifndef BD_ENTITYLOADING_H
#define BD_ENTITYLOADING_H

#include "entities/GameEntityType.h"

#include <iosfwd>

class BDPacket;
class GameEntity;
class GameMap;

//! Builds an entity of the right kind from an addEntity packet or a level line. The
//! caller owns the result and adds it to its map.
namespace EntityLoading
{
//! Reads the kind, then the entity; null (logged) for an unknown kind or a failed reader.
GameEntity* getGameEntityFromPacket(GameMap* gameMap, BDPacket& is);
//! The kind comes from the level section; the stream holds one line.
GameEntity* getGameEntityFromStream(GameMap* gameMap, GameEntityType type, std::istream& is);
}

#endif // BD_ENTITYLOADING_H

/*
 * Gives map objects with a single mesh their registration, serialization and client messages. On
 * the server map, changes go out as notifications to human players, while on a client map the same
 * calls reach the RenderManager. The level stream and the packet each have a write and a read
 * method that must keep the same field order, and each calls its MovableGameEntity counterpart
 * first.
 */
#include "entities/RenderedMovableEntity.h"

#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <cmath>
#include <istream>
#include <ostream>

RenderedMovableEntity::RenderedMovableEntity(GameMap* gameMap) :
    MovableGameEntity(gameMap), mRotationAngle(0.0f), mHideCoveredTile(false), mOpacity(1.0f)
{
}

// Needs a non-null gameMap, since the map supplies the unique name that later identifies the
// object in removal and opacity messages.
RenderedMovableEntity::RenderedMovableEntity(GameMap* gameMap, const std::string& baseName,
                                             const std::string& meshName, float rotationAngle,
                                             bool hideCoveredTile, float opacity) :
    MovableGameEntity(gameMap), mRotationAngle(rotationAngle), mHideCoveredTile(hideCoveredTile), mOpacity(opacity)
{
    mMeshName = meshName;
    mName = gameMap->nextUniqueNameRenderedMovableEntity(baseName);
}

// The column order must match exportToStream and importFromStream: opacity first, then rotation.
// The tab is added only after a non-empty base format, so the line never starts with an empty
// column.
std::string RenderedMovableEntity::getRenderedMovableEntityStreamFormat()
{
    std::string format = MovableGameEntity::getMovableGameEntityStreamFormat();
    if (!format.empty())
        format += "\t";
    return format + "opacity\trotationAngle";
}

std::string RenderedMovableEntity::streamFormatFollowedBy(const std::string& ownColumns)
{
    std::string format = getRenderedMovableEntityStreamFormat();
    if (!format.empty())
        format += "\t";
    return format + ownColumns;
}

// Each registration here has its counterpart in removeFromGameMap, so a list added to one must be
// added to the other. Only the server map keeps the object among its active objects.
void RenderedMovableEntity::addToGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    map->addRenderedMovableEntity(this);
    map->addAnimatedObject(this);
    map->addClientUpkeepEntity(this);
    if (map->isServerGameMap())
        map->addActiveObject(this);
}

// Takes the object off its tile and out of the map's lists but does not delete it. The removal
// message goes through a virtual call, so PersistentObject can also reach seats that were told
// earlier and no longer see the object.
void RenderedMovableEntity::removeFromGameMap(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    fireEntityRemoveFromGameMap();
    removeEntityFromPositionTile(nullptr);
    map->removeRenderedMovableEntity(this);
    map->removeAnimatedObject(this);
    map->removeClientUpkeepEntity(this);
    if (map->isServerGameMap())
    {
        fireRemoveEntityToSeatsWithVision(map);
        map->removeActiveObject(this);
    }
}

// The base step runs on both sides; only a client goes on to build something to draw.
void RenderedMovableEntity::createMeshLocal(EntityNotificationReason reason)
{
    GameEntity::createMeshLocal(reason);
    if (isOnServerMap())
        return;
    RenderManager::rrCreateRenderedMovableEntity(this, reason);
}

void RenderedMovableEntity::destroyMeshLocal(EntityNotificationReason reason)
{
    GameEntity::destroyMeshLocal(reason);
    if (isOnServerMap())
        return;
    RenderManager::rrDestroyRenderedMovableEntity(this, reason);
}

// Leaving the tile and emptying the walk queue go together: a held object must neither count as
// lying on a tile nor keep walking.
void RenderedMovableEntity::pickup()
{
    removeEntityFromPositionTile(nullptr);
    clearDestinations(EntityAnimation::idleAnim, true, true);
}

void RenderedMovableEntity::drop(const Ogre::Vector3& v)
{
    setPosition(v, nullptr);
}

std::vector<Tile*> RenderedMovableEntity::getCoveredTiles()
{
    std::vector<Tile*> tiles;
    Tile* tile = getPositionTile();
    if (tile != nullptr)
        tiles.push_back(tile);
    return tiles;
}

// The object covers at most its position tile, so index 1 is logged and gives nullptr. Index 0 can
// also give nullptr, when the object stands on no tile.
Tile* RenderedMovableEntity::getCoveredTile(int32_t index)
{
    if (index > 0)
    {
        BD_LOG_ERR("name=" + logText(mName) + ", index=" + Helper::toString(index));
        return nullptr;
    }
    return getPositionTile();
}

uint32_t RenderedMovableEntity::numCoveredTiles() const
{
    return getPositionTile() != nullptr ? 1 : 0;
}

// Damage has no effect on these objects: every argument is ignored and 0 is reported.
double RenderedMovableEntity::takeDamage(GameEntity* attacker, double absoluteDamage, double physicalDamage,
                                         double magicalDamage, double elementDamage, Tile* tileTakingDamage,
                                         bool ko)
{
    (void)attacker;
    (void)absoluteDamage;
    (void)physicalDamage;
    (void)magicalDamage;
    (void)elementDamage;
    (void)tileTakingDamage;
    (void)ko;
    return 0.0;
}

// The reason and the headers come before the entity's own data, so the receiver must read them in
// that order. The notification is deleted here when there is no server or when it was sent at
// once; a queued one is handed over to the server and must not be touched afterwards.
void RenderedMovableEntity::fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason)
{
    ServerNotification* notif = new ServerNotification(ServerNotificationType::addEntity, seat->getPlayer());
    notif->mPacket << reason;
    exportHeadersToPacket(notif->mPacket);
    exportToPacket(notif->mPacket, seat);

    BDServer* server = BDServer::getSingletonPtr();
    if (server == nullptr)
    {
        delete notif;
        return;
    }
    if (async)
    {
        server->sendNotificationNow(*notif);
        delete notif;
        return;
    }
    server->queueServerNotification(notif);
}

// The client gets only kind, name and reason, so the name must still be the one sent when the
// object was added.
void RenderedMovableEntity::fireRemoveEntity(Seat* seat, EntityNotificationReason reason)
{
    ServerNotification* notif = new ServerNotification(ServerNotificationType::removeEntity, seat->getPlayer());
    notif->mPacket << getObjectType() << mName << reason;
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notif);
    else
        delete notif;
}

void RenderedMovableEntity::setMeshOpacity(float opacity)
{
    // NaN needs its own test because both comparisons are false for it. The bounds 0 and 1
    // themselves are accepted.
    if (std::isnan(opacity) || opacity < 0.0f || opacity > 1.0f)
        return;

    // Stored before any message goes out, so a seat that gains sight later receives this value
    // through exportToPacket.
    mOpacity = opacity;

    if (isOnServerMap())
    {
        for (Seat* seat : mSeatsWithVisionNotified)
        {
            if (!seatHasHumanPlayer(seat))
                continue;
            ServerNotification* notif
                = new ServerNotification(ServerNotificationType::setEntityOpacity, seat->getPlayer());
            notif->mPacket << mName << opacity;
            if (BDServer* server = BDServer::getSingletonPtr())
                server->queueServerNotification(notif);
            else
                delete notif;
        }
        return;
    }

    RenderManager::rrUpdateEntityOpacity(this);
}

// A tab follows each value, so a subclass can append its own columns directly. mHideCoveredTile is
// not part of the level line; it travels only in the packet.
void RenderedMovableEntity::exportToStream(std::ostream& os) const
{
    MovableGameEntity::exportToStream(os);
    os << mOpacity << "\t";
    os << mRotationAngle << "\t";
}

// Stops at the first value that does not read and returns false, on which newFromStream deletes
// the entity. Fields read before that point keep their new values.
bool RenderedMovableEntity::importFromStream(std::istream& is)
{
    if (!MovableGameEntity::importFromStream(is))
        return false;
    if (!(is >> mOpacity))
        return false;
    if (!(is >> mRotationAngle))
        return false;
    return true;
}

void RenderedMovableEntity::exportToPacket(BDPacket& os, const Seat* seat) const
{
    MovableGameEntity::exportToPacket(os, seat);
    os << mOpacity;
    os << mRotationAngle;
    os << mHideCoveredTile;
}

// Unlike the stream reader, this one only logs a failed read and returns nothing. A caller that
// must reject a partial object has to test the packet afterwards, as getPersistentObjectFromPacket
// does.
void RenderedMovableEntity::importFromPacket(BDPacket& is)
{
    MovableGameEntity::importFromPacket(is);
    if (!(is >> mOpacity))
        BD_LOG_ERR("is >> mOpacity");
    if (!(is >> mRotationAngle))
        BD_LOG_ERR("is >> mRotationAngle");
    if (!(is >> mHideCoveredTile))
        BD_LOG_ERR("is >> mHideCoveredTile");
}

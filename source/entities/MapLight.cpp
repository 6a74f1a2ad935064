/*
 * Keeps a coloured light of the map, with its attenuation values, from level file to screen. A
 * light read from a level line is announced by the server to the human players, whose clients
 * rebuild it from the packet and hand it to RenderManager. Slapping, picking up and dropping it
 * are allowed in editor mode only. The stream and packet functions come in pairs that must keep
 * the same field order, and the packet carries the name while the level line does not.
 */
#include "entities/MapLight.h"

#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <ostream>

MapLight::MapLight(GameMap* gameMap, float diffRed, float diffGreen, float diffBlue,
    float specRed, float specGreen, float specBlue, float attenRange, float attenConst,
    float attenLin, float attenQuad) :
    MovableGameEntity(gameMap),
    mDiffuseColor(diffRed, diffGreen, diffBlue, 1.0f),
    mSpecularColor(specRed, specGreen, specBlue, 1.0f),
    mAttenuationRange(attenRange),
    mAttenuationConstant(attenConst),
    mAttenuationLinear(attenLin),
    mAttenuationQuadratic(attenQuad),
    mFlickerNode(nullptr)
{
}

MapLight::~MapLight()
{
}

GameEntityType MapLight::getObjectType() const
{
    return GameEntityType::mapLight;
}

bool MapLight::canSlap(Seat* /*seat*/)
{
    // A light held in the hand is off its tile, so it can be neither slapped nor picked up a
    // second time.
    return getIsOnPositionTile() && getGameMap()->isInEditorMode();
}

void MapLight::slap()
{
    if (!getGameMap()->isInEditorMode() || !getIsOnPositionTile())
        return;

    // The editor's delete.
    removeFromGameMap();
    // Queued only after it has left the map's lists, so that they no longer point to an entity
    // waiting for deletion.
    queueForDeletion();
}

bool MapLight::tryPickup(Seat* /*seat*/)
{
    return getIsOnPositionTile() && getGameMap()->isInEditorMode();
}

void MapLight::pickup()
{
    removeEntityFromPositionTile();
}

bool MapLight::tryDrop(Seat* /*seat*/, Tile* /*tile*/)
{
    // The tile is not looked at: in editor mode a light may be dropped anywhere.
    return getGameMap()->isInEditorMode();
}

void MapLight::drop(const Ogre::Vector3& v)
{
    setPosition(v);
}

void MapLight::doUpkeep()
{
}

std::vector<Tile*> MapLight::getCoveredTiles()
{
    std::vector<Tile*> tiles;
    // Outside the map there is no tile and the result is empty, in step with numCoveredTiles
    // giving 0.
    Tile* tile = getPositionTile();
    if (tile != nullptr)
        tiles.push_back(tile);
    return tiles;
}

Tile* MapLight::getCoveredTile(int32_t index)
{
    // A light covers at most the tile under its position, so an index above 0 is an error. Index 0
    // can still give null, when the light stands outside the map.
    if (index > 0)
    {
        BD_LOG_ERR("name=" + logText(getName()) + ", index=" + Helper::toString(index));
        return nullptr;
    }
    return getPositionTile();
}

uint32_t MapLight::numCoveredTiles() const
{
    return getPositionTile() != nullptr ? 1 : 0;
}

double MapLight::getHP(Tile* /*tile*/) const
{
    return 0.0;
}

double MapLight::takeDamage(GameEntity* /*attacker*/, double /*absoluteDamage*/,
    double /*physicalDamage*/, double /*magicalDamage*/, double /*elementDamage*/,
    Tile* /*tileTakingDamage*/, bool /*ko*/)
{
    // A light has no hit points: damage changes nothing and 0 is returned whatever the arguments.
    return 0.0;
}

void MapLight::addToGameMap(GameMap* gameMap)
{
    // The three registrations here are undone one by one in removeFromGameMap; a list added in one
    // place has to be added in the other.
    GameMap* map = gameMap != nullptr ? gameMap : getGameMap();
    map->addMapLight(this);
    map->addAnimatedObject(this);
    map->addClientUpkeepEntity(this);
}

void MapLight::removeFromGameMap(GameMap* gameMap)
{
    GameMap* map = gameMap != nullptr ? gameMap : getGameMap();
    // Listeners are told first, while the light is still on its tile and in the map's lists.
    fireEntityRemoveFromGameMap();
    removeEntityFromPositionTile();
    map->removeMapLight(this);
    map->removeAnimatedObject(this);
    map->removeClientUpkeepEntity(this);
    // Only the server tells seats about entities, so a client's map just drops the light.
    if (isOnServerMap())
        fireRemoveEntityToSeatsWithVision(map);
}

// The given seats are ignored. The list of notified seats also serves as the "already done" mark:
// once it holds a seat, later calls return at once.
void MapLight::notifySeatsWithVision(const std::vector<Seat*>& /*seats*/, EntityNotificationReason reason)
{
    // Every seat sees a light, from the first pass on.
    if (!mSeatsWithVisionNotified.empty())
        return;

    for (Seat* seat : getGameMap()->getSeats())
    {
        // Seats without a human player are recorded too but get no message: with four seats and
        // one human, four are recorded and one message is queued.
        mSeatsWithVisionNotified.push_back(seat);
        if (seatHasHumanPlayer(seat))
            fireAddEntity(seat, false, reason);
    }
}

void MapLight::fireAddEntity(Seat* seat, bool async, EntityNotificationReason reason)
{
    Player* player = getGameMap()->getPlayerBySeat(seat);
    if (player == nullptr)
        return;

    ServerNotification* notif = new ServerNotification(ServerNotificationType::addEntity, player);
    // The receiver has to read in this order: reason, kind, then the fields of exportToPacket.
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
        // An immediate send leaves the notification with this method, which deletes it; a queued
        // one must outlive the call and is left to the queue.
        server->sendNotificationNow(*notif);
        delete notif;
    }
    else
        server->queueServerNotification(notif);
}

void MapLight::fireRemoveEntity(Seat* seat, EntityNotificationReason reason)
{
    Player* player = getGameMap()->getPlayerBySeat(seat);
    if (player == nullptr)
        return;

    ServerNotification* notif = new ServerNotification(ServerNotificationType::removeEntity, player);
    // Kind and name are what identifies the light to the client, which is why exportToPacket sends
    // the name. The reason comes last here, but first in the add message.
    notif->mPacket << getObjectType() << getName() << reason;
    BDServer* server = BDServer::getSingletonPtr();
    if (server == nullptr)
    {
        delete notif;
        return;
    }
    server->queueServerNotification(notif);
}

void MapLight::exportToStream(std::ostream& os) const
{
    // Thirteen columns in the order of getMapLightStreamFormat, with no tab after the last. The
    // alpha of both colours is not written; the constructor sets it to 1.
    const Ogre::Vector3& pos = getPosition();
    os << pos.x << "\t" << pos.y << "\t" << pos.z << "\t";
    os << mDiffuseColor.r << "\t" << mDiffuseColor.g << "\t" << mDiffuseColor.b << "\t";
    os << mSpecularColor.r << "\t" << mSpecularColor.g << "\t" << mSpecularColor.b << "\t";
    os << mAttenuationRange << "\t" << mAttenuationConstant << "\t";
    os << mAttenuationLinear << "\t" << mAttenuationQuadratic;
}

bool MapLight::importFromStream(std::istream& is)
{
    // The position is stored only once all three numbers are read. The later values go straight
    // into the members, so a light whose import returned false may be half filled and should be
    // discarded, as getMapLightFromStream does.
    Ogre::Vector3 pos;
    if (!(is >> pos.x >> pos.y >> pos.z))
        return false;
    mPosition = pos;
    if (!(is >> mDiffuseColor.r >> mDiffuseColor.g >> mDiffuseColor.b))
        return false;
    if (!(is >> mSpecularColor.r >> mSpecularColor.g >> mSpecularColor.b))
        return false;
    if (!(is >> mAttenuationRange >> mAttenuationConstant))
        return false;
    if (!(is >> mAttenuationLinear >> mAttenuationQuadratic))
        return false;
    return true;
}

void MapLight::exportToPacket(BDPacket& os, const Seat* /*seat*/) const
{
    const Ogre::Vector3& pos = getPosition();
    // The seat plays no part: each player is sent the same fields.
    os << getName();
    os << pos.x << pos.y << pos.z;
    os << mDiffuseColor.r << mDiffuseColor.g << mDiffuseColor.b;
    os << mSpecularColor.r << mSpecularColor.g << mSpecularColor.b;
    os << mAttenuationRange << mAttenuationConstant << mAttenuationLinear << mAttenuationQuadratic;
}

void MapLight::importFromPacket(BDPacket& is)
{
    std::string name;
    if (!(is >> name))
        BD_LOG_ERR("is >> name");
    // Goes through setName rather than the member, so that a map already listing the light can
    // follow the new name.
    setName(name);
    // A failed read is logged and reading goes on. Nothing is returned, so a caller that needs to
    // know has to test the packet.
    if (!(is >> mPosition.x >> mPosition.y >> mPosition.z))
        BD_LOG_ERR("is >> mPosition.x >> mPosition.y >> mPosition.z");
    if (!(is >> mDiffuseColor.r >> mDiffuseColor.g >> mDiffuseColor.b))
        BD_LOG_ERR("is >> mDiffuseColor.r >> mDiffuseColor.g >> mDiffuseColor.b");
    if (!(is >> mSpecularColor.r >> mSpecularColor.g >> mSpecularColor.b))
        BD_LOG_ERR("is >> mSpecularColor.r >> mSpecularColor.g >> mSpecularColor.b");
    if (!(is >> mAttenuationRange >> mAttenuationConstant))
        BD_LOG_ERR("is >> mAttenuationRange >> mAttenuationConstant");
    if (!(is >> mAttenuationLinear >> mAttenuationQuadratic))
        BD_LOG_ERR("is >> mAttenuationLinear >> mAttenuationQuadratic");
}

void MapLight::createMeshLocal(EntityNotificationReason /*reason*/)
{
    if (isOnServerMap())
        return;
    // The lamp model shows where the light stands, in the editor only.
    RenderManager::rrCreateMapLight(this, getGameMap()->isInEditorMode());
}

void MapLight::destroyMeshLocal(EntityNotificationReason reason)
{
    // The base part runs on both sides; the rendering calls below are for the client only, as in
    // createMeshLocal.
    GameEntity::destroyMeshLocal(reason);
    if (isOnServerMap())
        return;
    // Called outside the editor as well, where createMeshLocal asked for no lamp model.
    RenderManager::rrDestroyMapLightVisualIndicator(this);
    RenderManager::rrDestroyMapLight(this);
}

void MapLight::update(float /*timeSinceLastFrame*/)
{
}

MapLight* MapLight::getMapLightFromPacket(GameMap* gameMap, BDPacket& is)
{
    // The zeros only fill the constructor's parameters until the import overwrites them. The
    // caller owns the light, which is returned even if a read failed.
    MapLight* light = new MapLight(gameMap, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    light->importFromPacket(is);
    return light;
}

MapLight* MapLight::getMapLightFromStream(GameMap* gameMap, std::istream& is)
{
    MapLight* light = new MapLight(gameMap, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // A line that does not read gives no entity: the level reader refuses it.
    if (!light->importFromStream(is))
    {
        delete light;
        return nullptr;
    }
    return light;
}

std::string MapLight::getMapLightStreamFormat()
{
    // These names must follow the column order of exportToStream and importFromStream.
    return "posX\tposY\tposZ\tdiffuseR\tdiffuseG\tdiffuseB\tspecularR\tspecularG\tspecularB\t"
           "attenRange\tattenConst\tattenLin\tattenQuad";
}

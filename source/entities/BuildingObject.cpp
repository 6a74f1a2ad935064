/*
 * Builds the objects a building sets on its tiles, ages their particle effects once per upkeep and
 * sends their changes to the seats that see them. The two constructors that take a building differ
 * in where the position comes from, while both derive the name through buildBaseName before the
 * base class is built. Effects appended by addParticleEffect stay in the list until doUpkeep has
 * counted them down.
 */
#include "entities/BuildingObject.h"

#include "entities/Building.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "network/BDPacket.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"

BuildingObject::BuildingObject(GameMap* gameMap) : RenderedMovableEntity(gameMap)
{
}

BuildingObject::BuildingObject(GameMap* gameMap, Building& building, const std::string& meshName, Tile* targetTile,
                               float rotationAngle, bool hideCoveredTile, float opacity,
                               const std::string& initialAnimationState, bool initialAnimationLoop) :
    RenderedMovableEntity(gameMap, buildBaseName(building, targetTile), meshName, rotationAngle, hideCoveredTile,
                          opacity)
{
    // A null tile leaves the position as the base class set it, because there are no coordinates
    // to take.
    if (targetTile != nullptr)
        mPosition = Ogre::Vector3(static_cast<float>(targetTile->getX()), static_cast<float>(targetTile->getY()), 0.0f);
    mPrevAnimationState = initialAnimationState;
    mPrevAnimationStateLoop = initialAnimationLoop;
}

BuildingObject::BuildingObject(GameMap* gameMap, Building& building, const std::string& meshName, Tile* targetTile,
                               float x, float y, float z, float rotationAngle, bool hideCoveredTile, float opacity,
                               const std::string& initialAnimationState, bool initialAnimationLoop) :
    RenderedMovableEntity(gameMap, buildBaseName(building, targetTile), meshName, rotationAngle, hideCoveredTile,
                          opacity)
{
    mPosition = Ogre::Vector3(x, y, z);
    mPrevAnimationState = initialAnimationState;
    mPrevAnimationStateLoop = initialAnimationLoop;
}

std::string BuildingObject::buildBaseName(const Building& building, const Tile* tile)
{
    if (tile == nullptr)
        return building.getName();
    return building.getName() + "_" + Tile::displayAsString(tile);
}

void BuildingObject::doUpkeep()
{
    // An effect added with 2 turns goes to 1, then to 0, and is deleted on the third upkeep.
    // Negative counts match neither test and stay. The iterator moves on by hand because erase
    // already returns the next element.
    for (auto it = mEntityParticleEffects.begin(); it != mEntityParticleEffects.end();)
    {
        EntityParticleEffect* effect = *it;
        if (effect->mNbTurns == 0)
        {
            delete effect;
            it = mEntityParticleEffects.erase(it);
            continue;
        }
        if (effect->mNbTurns > 0)
            --effect->mNbTurns;
        ++it;
    }
}

void BuildingObject::addParticleEffect(const std::string& effectScript, int32_t nbTurns)
{
    mEntityParticleEffects.push_back(new EntityParticleEffect(nextParticleSystemName(), effectScript, nbTurns));
}

void BuildingObject::fireObjectUpdate()
{
    BDServer* server = BDServer::getSingletonPtr();
    for (Seat* seat : mSeatsWithVisionNotified)
    {
        if (!seatHasHumanPlayer(seat))
            continue;
        // Each seat needs its own message, since the exported state is written for that particular
        // seat.
        ServerNotification* notif = new ServerNotification(ServerNotificationType::entitiesRefresh, seat->getPlayer());
        notif->mPacket << static_cast<uint32_t>(1);
        notif->mPacket << getObjectType();
        notif->mPacket << mName;
        exportToPacketForUpdate(notif->mPacket, seat);
        // The queue takes over the message; with no server nobody else would free it.
        if (server != nullptr)
            server->queueServerNotification(notif);
        else
            delete notif;
    }
}

BuildingObject* BuildingObject::getBuildingObjectFromPacket(GameMap* gameMap, BDPacket& is)
{
    BuildingObject* obj = new BuildingObject(gameMap);
    obj->importFromPacket(is);
    // A half-read object is not handed out.
    if (!is)
    {
        delete obj;
        return nullptr;
    }
    return obj;
}

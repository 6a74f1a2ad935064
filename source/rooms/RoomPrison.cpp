/*
 * Runs a room that holds enemy creatures on its inner tiles, behind a ring of fence tiles, and
 * wears them down turn by turn. A carried creature passes through three calls in order:
 * hasCarryEntitySpot tests it, askSpotForCarriedEntity reserves a place and gives the gate tile,
 * and notifyCarryingStateChanged turns the reservation into a held captive. Captives and
 * reservations share one capacity, the number of central active spots. The upkeep damages the
 * captives and replaces those that die with a new creature of the prison's seat. The factory
 * refuses to build while creatures stand on the chosen tiles' neighbouring prison fences, because
 * building changes the fence layout.
 */
#include "rooms/RoomPrison.h"

#include "rooms/RoomCommon.h"

#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

namespace
{
// At namespace scope because the factory hands both names out by reference.
const std::string PRISON_NAME = "Prison";
const std::string PRISON_NAME_READABLE = "Prison room";

RoomFactoryRegistration<RoomPrisonFactory> registration;

// Takes ownership of the notification: the server's queue receives it, or it is deleted here when
// no server exists.
void queueNotification(ServerNotification* notification)
{
    if (BDServer* server = BDServer::getSingletonPtr())
        server->queueServerNotification(notification);
    else
        delete notification;
}

// A null tile counts as not contained, so the result of a map lookup can be passed without a
// check.
bool contains(const std::vector<Tile*>& tiles, const Tile* tile)
{
    return tile != nullptr && std::find(tiles.begin(), tiles.end(), tile) != tiles.end();
}

bool hasCreatureOn(const std::vector<Tile*>& tiles)
{
    for (const Tile* tile : tiles)
    {
        if (tile->numEntitiesByType(GameEntityType::creature) > 0)
            return true;
    }
    return false;
}
} // namespace

using namespace RoomCommon;

RoomPrison::RoomPrison(GameMap* gameMap) : FencedRoom(gameMap)
{
    setMeshName("PrisonGround");
}

RoomPrison::~RoomPrison() = default;

std::vector<Creature*> RoomPrison::getCaptives() const
{
    return RoomCommon::getCaptives(mCoveredTiles, getSeat());
}

// Compares pointers only and never reads through a pending one, so an entry whose creature has
// already been destroyed can still be dropped.
void RoomPrison::forgetVanishedPending()
{
    const std::vector<Creature*>& creatures = getGameMap()->getCreatures();
    mPendingPrisoners.erase(std::remove_if(mPendingPrisoners.begin(), mPendingPrisoners.end(),
        [&creatures](const Creature* pending) {
            return std::find(creatures.begin(), creatures.end(), pending) == creatures.end();
        }), mPendingPrisoners.end());
}

void RoomPrison::doUpkeep()
{
    Room::doUpkeep();
    // A reservation whose creature left the map would hold its place for ever.
    forgetVanishedPending();

    GameMap* gameMap = getGameMap();
    // A copy of the list, so creatures can leave the room or the map during the loop without
    // disturbing the iteration.
    const std::vector<Creature*> captives = getCaptives();
    const std::size_t capacity = mActiveSpotsCentral.size();
    // Counts the captives damaged this turn, including those that die from it. With a capacity of
    // 3 and 5 living captives, the first three are damaged and the last two are let go.
    std::size_t nbDamaged = 0;
    for (Creature* creature : captives)
    {
        Tile* tile = creature->getPositionTile();
        if (tile == nullptr)
        {
            BD_LOG_ERR("creatureName=" + logText(creature->getName()) + ", position="
                + Helper::toString(creature->getPosition()));
            continue;
        }
        // Beyond the capacity, and when dead, the captive is let go.
        if (nbDamaged == capacity || !creature->isAlive())
        {
            creature->clearActionQueue();
            continue;
        }
        ++nbDamaged;
        // The tile was read before the damage because the replacement creature is placed on it
        // after the captive has left the map.
        creature->takeDamage(this, roomConfigDouble("PrisonDamagePerTurn"), 0.0, 0.0, 0.0, tile, false);
        if (creature->isAlive())
            continue;

        BD_LOG_INF("creature=" + logText(creature->getName()) + " died in prison=" + logText(getName()));
        sendCreatureChat(getSeat(), "A creature died starving in your prison");
        creature->clearActionQueue();
        creature->removeFromGameMap();
        creature->queueForDeletion();

        std::string className = roomConfigString("PrisonSpawnClass");
        const CreatureDefinition* classToSpawn = gameMap->getCreatureDefinitionByName(className);
        // With an unknown class in the configuration the dead captive is still gone; only the
        // replacement is missed, and the loop goes on with the next captive.
        if (classToSpawn == nullptr)
        {
            BD_LOG_ERR("className=" + logText(className));
            continue;
        }
        // The new creature belongs to the prison's seat, not to the captive's. It is created at
        // the origin, joins the map, and only then is moved to the tile where the captive died.
        Creature* risen = new Creature(gameMap, classToSpawn, getSeat(), Ogre::Vector3::ZERO);
        risen->addToGameMap();
        risen->setPosition(Ogre::Vector3(static_cast<Ogre::Real>(tile->getX()),
            static_cast<Ogre::Real>(tile->getY()), 0.0f));
        risen->createMesh(EntityNotificationReason::gameMap);
    }
}

// Later step of loading: importFromStream passes mLoadedCaptiveNames to be read, and the same list
// is used here to restore the captives.
void RoomPrison::restoreSeatsVision()
{
    RoomCommon::restoreCaptives(*this, mLoadedCaptiveNames, __FILE__);
}

// The captives follow the common room lines; importFromStream reads the two parts in this same
// order.
void RoomPrison::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    RoomCommon::exportCaptives(os, getCaptives());
}

bool RoomPrison::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;
    return RoomCommon::importCaptives(is, *this, mLoadedCaptiveNames, __FILE__);
}

// Picks the row of the FENCES table in createFenceObject: 0 to 3 are straight pieces, 4 to 7
// corners, -1 means no object. Example: for tile (5,5) with fence at (4,5) and (6,5), an inner
// tile at (5,4) gives 1, otherwise the answer is 3.
int32_t RoomPrison::fenceKindForTile(const Tile* tile, const std::vector<Tile*>& fenceTiles,
    const std::vector<Tile*>& innerTiles, GameMap* gameMap)
{
    const int32_t x = tile->getX();
    const int32_t y = tile->getY();
    auto fence = [&](int32_t dx, int32_t dy) { return contains(fenceTiles, gameMap->getTile(x + dx, y + dy)); };
    auto inner = [&](int32_t dx, int32_t dy) { return contains(innerTiles, gameMap->getTile(x + dx, y + dy)); };

    const bool plusX = fence(1, 0);
    const bool minusX = fence(-1, 0);
    // Fence on both x sides is tested before the y sides, so a tile with fence neighbours in both
    // directions becomes a straight piece along x.
    if (plusX && minusX)
        return inner(0, -1) ? 1 : 3;
    if (fence(0, -1) && fence(0, 1))
        return inner(-1, 0) ? 2 : 0;
    if (plusX)
    {
        // A corner needs inner tiles on the two sides opposite its fence neighbours, which happens
        // where the inner area bends around the tile. The outer corner of a plain rectangle fails
        // this: at (2,2), with fence at (3,2) and (2,3) and the inner area starting at (3,3), the
        // tile at (1,2) is not inner and the result is -1.
        if (fence(0, -1) && inner(-1, 0) && inner(0, 1))
            return 4;
        if (fence(0, 1) && inner(-1, 0) && inner(0, -1))
            return 6;
        return -1;
    }
    if (minusX)
    {
        if (fence(0, -1) && inner(1, 0) && inner(0, 1))
            return 5;
        if (fence(0, 1) && inner(1, 0) && inner(0, -1))
            return 7;
        return -1;
    }
    // Touching the inner area only diagonally: no object.
    return -1;
}

// Returns null for a kind outside the table, -1 included. The object returned is not on the map
// yet; updateLayout adds it.
BuildingObject* RoomPrison::createFenceObject(Tile* tile, int32_t kind)
{
    static const struct
    {
        const char* mMesh;
        float mRotation;
    } FENCES[] = {{"FenceStraight", 90.0f}, {"FenceStraight", 0.0f}, {"FenceStraight", 270.0f},
        {"FenceStraight", 180.0f}, {"FenceCorner", 270.0f}, {"FenceCorner", 180.0f}, {"FenceCorner", 0.0f},
        {"FenceCorner", 90.0f}};
    if (kind < 0 || kind >= static_cast<int32_t>(sizeof(FENCES) / sizeof(FENCES[0])))
        return nullptr;
    return new BuildingObject(getGameMap(), *this, FENCES[kind].mMesh, tile, FENCES[kind].mRotation, false, 1.0f,
        "", true);
}

// Rebuilds all fence objects, even where the fence has not moved, since the piece on a tile
// depends on its neighbours.
void RoomPrison::updateLayout(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    // Must run before updateFenceTiles: the old tile list is the key to the old objects, and an
    // object whose tile had dropped out of the list would be left standing.
    for (Tile* tile : mFenceTiles)
    {
        auto it = mFenceObjects.find(tile);
        if (it == mFenceObjects.end())
            continue;
        it->second->removeFromGameMap(map);
        it->second->queueForDeletion(map);
        mFenceObjects.erase(it);
    }

    updateFenceTiles();

    // A separate loop after the update, because fenceKindForTile needs the complete new fence and
    // inner lists.
    for (Tile* tile : mFenceTiles)
    {
        BuildingObject* fence = createFenceObject(tile, fenceKindForTile(tile, mFenceTiles, mInnerTiles, map));
        if (fence == nullptr)
            continue;
        mFenceObjects[tile] = fence;
        fence->addToGameMap(map);
        fence->setPosition(fence->getPosition());
        fence->createMesh(EntityNotificationReason::gameMap);
    }

    FencedRoom::updateLayout(gameMap);
}

// Accepts only a knocked-out creature (negative counter) that is not allied with the prison's
// seat, while a place is left. It reserves nothing; that is done by askSpotForCarriedEntity.
bool RoomPrison::hasCarryEntitySpot(GameEntity* carried)
{
    if (carried == nullptr || carried->getObjectType() != GameEntityType::creature)
        return false;
    Creature* creature = static_cast<Creature*>(carried);
    // Knocked out, not merely stunned.
    if (creature->getKoTurnCounter() >= 0)
        return false;
    if (getSeat() == nullptr || getSeat()->isAlliedSeat(creature->getSeat()))
        return false;
    return canAcceptCreature(creature);
}

// Does not test the capacity again, so hasCarryEntitySpot has to be asked first. The reservation
// lasts until notifyCarryingStateChanged consumes it or the upkeep finds that the creature has
// left the map.
Tile* RoomPrison::askSpotForCarriedEntity(GameEntity* carried)
{
    if (carried == nullptr || carried->getObjectType() != GameEntityType::creature)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", entity=" + logText(nameOf(carried)));
        return nullptr;
    }
    mPendingPrisoners.push_back(static_cast<Creature*>(carried));
    return getGateTile();
}

void RoomPrison::notifyCarryingStateChanged(Creature* carrier, GameEntity* carried)
{
    (void)carrier;
    if (carried == nullptr)
        return;
    if (carried->getObjectType() != GameEntityType::creature)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", entity=" + logText(carried->getName()));
        return;
    }
    Creature* creature = static_cast<Creature*>(carried);
    auto it = std::find(mPendingPrisoners.begin(), mPendingPrisoners.end(), creature);
    if (it == mPendingPrisoners.end())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", unexpected creature=" + logText(creature->getName()));
        return;
    }
    // The reservation goes before the creature is held; if it stayed, the same creature would
    // count twice against the capacity.
    mPendingPrisoners.erase(it);
    holdInRoom(creature, *this);
    // The captive wakes up at once.
    creature->resetKoTurns();
}

// Inner tiles have speed 0 for every creature, the prison's own side included, while the fence
// tiles are walked at ground speed.
double RoomPrison::getCreatureSpeed(const Creature* creature, Tile* tile) const
{
    if (creature == nullptr || isInnerTile(tile))
        return 0.0;
    return creature->getGroundSpeed();
}

void RoomPrison::absorbRoom(Room* room)
{
    if (room == nullptr)
        return;
    if (room->getType() != getType())
    {
        BD_LOG_ERR("Trying to merge incompatible rooms: " + logText(getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(getType()) + ", with " + logText(room->getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(room->getType()));
        return;
    }
    RoomPrison* other = static_cast<RoomPrison*>(room);
    // Reservations move along, so creatures still being carried to the other prison are recognised
    // when they arrive at the merged one.
    mPendingPrisoners.insert(mPendingPrisoners.end(), other->mPendingPrisoners.begin(),
        other->mPendingPrisoners.end());
    other->mPendingPrisoners.clear();
    // The next layout removes the other prison's fence objects with this one's.
    mFenceTiles.insert(mFenceTiles.end(), other->mFenceTiles.begin(), other->mFenceTiles.end());
    // The other prison's lists are emptied after copying, so that each fence object is removed
    // through one room only.
    other->mFenceTiles.clear();
    for (const auto& pair : other->mFenceObjects)
        mFenceObjects.insert(pair);
    other->mFenceObjects.clear();
    Room::absorbRoom(room);
}

// The creature is marked as a prisoner only once the base class has accepted it;
// removeCreatureUsingRoom clears the mark.
bool RoomPrison::addCreatureUsingRoom(Creature* creature)
{
    if (!FencedRoom::addCreatureUsingRoom(creature))
        return false;
    creature->setSeatPrison(this);
    return true;
}

void RoomPrison::removeCreatureUsingRoom(Creature* creature)
{
    FencedRoom::removeCreatureUsingRoom(creature);
    if (creature != nullptr)
        creature->setSeatPrison(nullptr);
}

// The creature itself plays no part. With 4 central spots, 3 captives and 1 creature on its way, 4
// < 4 fails and the prison is full; without central spots it accepts nobody.
bool RoomPrison::canAcceptCreature(Creature* creature)
{
    (void)creature;
    return getCaptives().size() + mPendingPrisoners.size() < mActiveSpotsCentral.size();
}

// Makes a captive wander: on one call in four it walks to a random neighbouring inner tile. The
// result is false in every case, whether it moved or not.
bool RoomPrison::useRoom(Creature* creature, bool forced)
{
    (void)forced;
    if (creature == nullptr)
        return false;
    if (Random::uniformUInt(1, 4) != 1)
        return false;
    Tile* tile = creature->getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creatureName=" + logText(creature->getName()) + ", position="
            + Helper::toString(creature->getPosition()));
        return false;
    }
    std::vector<Tile*> innerNeighbours;
    for (Tile* neighbour : tile->getAllNeighbors())
    {
        if (isInnerTile(neighbour))
            innerNeighbours.push_back(neighbour);
    }
    // Also protects the draw below: with an empty list, size() - 1 would wrap around to a huge
    // index.
    if (innerNeighbours.empty())
        return false;

    Tile* destination = innerNeighbours[Random::uniformUInt(0, static_cast<uint32_t>(innerNeighbours.size() - 1))];
    // The single step is given as a ready path, as inner tiles have speed 0 and could not be
    // planned through.
    std::vector<Ogre::Vector2> path{Ogre::Vector2(static_cast<Ogre::Real>(destination->getX()),
        static_cast<Ogre::Real>(destination->getY()))};
    creature->setWalkPath("Flee", "Idle", true, true, path, true);
    creature->setJobCooldown(static_cast<int32_t>(Random::uniformUInt(3, 6)));
    return false;
}

// Compares seats, not rooms: what counts is whose prisoner the creature is.
bool RoomPrison::holdsCaptive(Creature* creature)
{
    return creature != nullptr && getSeat() != nullptr && creature->getSeatPrison() == getSeat();
}

// Turns the skull according to the wall it hangs on. Other places get no object, although the
// central spots still set the capacity.
BuildingObject* RoomPrison::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    float rotation = 0.0f;
    switch (place)
    {
    case ActiveSpotPlace::wallPlusY:
        rotation = 0.0f;
        break;
    case ActiveSpotPlace::wallMinusY:
        rotation = 180.0f;
        break;
    case ActiveSpotPlace::wallMinusX:
        rotation = 90.0f;
        break;
    case ActiveSpotPlace::wallPlusX:
        rotation = 270.0f;
        break;
    default:
        return nullptr;
    }
    return new BuildingObject(getGameMap(), *this, "Skull", tile, rotation, false, 1.0f, "", true);
}

// ---- factory --------------------------------------------------------------------------------

const std::string& RoomPrisonFactory::getName() const
{
    return PRISON_NAME;
}

const std::string& RoomPrisonFactory::getNameReadable() const
{
    return PRISON_NAME_READABLE;
}

int32_t RoomPrisonFactory::getCostPerTile() const
{
    return roomConfigInt32("PrisonCostPerTile");
}

// Refuses an area with creatures before the common check reports on it. Fences of neighbouring
// prisons are not looked at here but in buildOnTiles.
void RoomPrisonFactory::checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const
{
    if (gameMap == nullptr)
        return;
    std::vector<Tile*> tiles = gameMap->getBuildableTilesForPlayerInArea(input.mDragStartX, input.mDragStartY,
        input.mMouseX, input.mMouseY, gameMap->getLocalPlayer());
    if (hasCreatureOn(tiles))
    {
        selection.showText("Prison Room can only be placed on empty tiles, without Creatures  ", true);
        return;
    }
    RoomFactory::checkBuildRoomCommon(*this, gameMap, RoomType::prison, input, selection);
}

bool RoomPrisonFactory::buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const
{
    std::vector<Tile*> tiles;
    if (!RoomFactory::readTilesFromPacket(tiles, gameMap, player, packet))
        return false;
    return buildOnTiles(gameMap, player, tiles, false);
}

bool RoomPrisonFactory::buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
    bool free) const
{
    return buildOnTiles(gameMap, player, tiles, free);
}

// Shared by both build paths; the one from a player's packet always pays. The extension test comes
// before the charge, so a refused build costs nothing.
bool RoomPrisonFactory::buildOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
    bool free) const
{
    if (gameMap == nullptr || player == nullptr || player->getSeat() == nullptr)
        return false;
    if (!canExtendPrison(tiles, gameMap))
    {
        ServerNotification* notification = new ServerNotification(ServerNotificationType::displayText, player);
        notification->mPacket
            << std::string("Prison can be extended when there are \n no creatures at prison's fence and unusued tiles");
        queueNotification(notification);
        return false;
    }
    if (!free && !RoomFactory::chargeTiles(*this, gameMap, player->getSeat(), tiles.size()))
        return false;
    return RoomFactory::createAndPlaceRoom(*this, gameMap, player->getSeat(), tiles);
}

// Extending a prison recomputes its fence and inner tiles, and a creature on the old fence could
// end up on an inner tile, where its speed is 0. Any prison bordering the new tiles is checked,
// whichever seat owns it.
bool RoomPrisonFactory::canExtendPrison(const std::vector<Tile*>& tiles, GameMap* gameMap)
{
    if (gameMap == nullptr)
        return false;
    for (Tile* tile : gameMap->tilesBorderingRegion(tiles))
    {
        // The cast gives null both for a bare tile and for a covering building that is not a room.
        Room* room = dynamic_cast<Room*>(tile->getCoveringRoom());
        if (room == nullptr || room->getType() != RoomType::prison)
            continue;
        const RoomPrison* prison = static_cast<const RoomPrison*>(room);
        // Captives on the inner tiles do not block an extension.
        if (hasCreatureOn(prison->getUnusedTiles()) || hasCreatureOn(prison->getFenceTiles()))
            return false;
    }
    return true;
}

Room* RoomPrisonFactory::createRoom(GameMap* gameMap) const
{
    return new RoomPrison(gameMap);
}

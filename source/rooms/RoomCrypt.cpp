/*
 * Turns dead creatures into spawn points and spawn points into new creatures. A carrier asks
 * askSpotForCarriedEntity for a place, which reserves a rot spot; notifyCarryingStateChanged then
 * either starts the rot or frees the spot, and doUpkeep counts the turns, pays the points and may
 * raise a creature. All these steps share mRotSpots, whose entries come and go with the central
 * spot objects. Bodies are plain pointers that the crypt does not own, so they are checked against
 * the game map's creatures before upkeep uses them.
 */
#include "rooms/RoomCrypt.h"

#include "rooms/RoomCommon.h"

#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/SmallSpiderEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "utils/ConfigManager.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>

namespace
{
// The factory returns references to these strings, so they must outlive every use of its names.
const std::string CRYPT_NAME = "Crypt";
const std::string CRYPT_NAME_READABLE = "Crypt room";

RoomFactoryRegistration<RoomCryptFactory> registration;

//! Turns a small spider bred on a rot spot lives.
constexpr int32_t SPIDER_NB_TURNS_TO_LIVE = 10;
//! The death counter a rotting body is held at, so that it does not leave the map while
//! it rots (a corpse leaves once the counter reaches the game's limit; a worker's at 1).
constexpr uint32_t ROTTING_BODY_DEATH_COUNTER = 2;

//! Whether the creature is still one of the map's creatures (the pointer is only compared).
bool isCreatureOfMap(const GameMap* gameMap, const Creature* creature)
{
    const std::vector<Creature*>& creatures = gameMap->getCreatures();
    return std::find(creatures.begin(), creatures.end(), creature) != creatures.end();
}

//! a + b, held within [0, INT32_MAX].
int32_t addPoints(int32_t points, double gain)
{
    // Summed as double, so that two large int32_t values cannot overflow: 2147483600 + 100 gives
    // 2147483647. Below the limit the fraction is cut off, so 10 + 2.7 gives 12.
    double sum = static_cast<double>(points) + gain;
    if (sum >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (sum <= 0.0)
        return 0;
    return static_cast<int32_t>(sum);
}
} // namespace

using namespace RoomCommon;

RoomCrypt::RoomCrypt(GameMap* gameMap) : Room(gameMap), mSpawnPoints(0)
{
    setMeshName("Crypt");
}

RoomCrypt::~RoomCrypt() = default;

// Must run before the rot loop of doUpkeep, which calls methods on the bodies. The search through
// the map's creatures comes first in the test because a pointer not found there may be dangling,
// and isAlive is then not called on it.
void RoomCrypt::forgetVanishedBodies()
{
    GameMap* gameMap = getGameMap();
    for (auto& pair : mRotSpots)
    {
        RotSpot& spot = pair.second;
        if (spot.mBody == nullptr)
            continue;
        // A body that left the map (or came back to life) no longer holds the spot.
        if (!isCreatureOfMap(gameMap, spot.mBody) || spot.mBody->isAlive())
        {
            spot.mBody = nullptr;
            spot.mRotTurns = -1;
        }
    }
}

void RoomCrypt::doUpkeep()
{
    Room::doUpkeep();
    if (numCoveredTiles() == 0)
        return;

    GameMap* gameMap = getGameMap();
    forgetVanishedBodies();

    for (Tile* tile : mActiveSpotsCentral)
    {
        // Each central spot draws for itself, one chance in ten per upkeep, so ten spots breed
        // about one spider a turn.
        if (Random::uniformInt(1, 10) != 1)
            continue;
        SmallSpiderEntity* spider = new SmallSpiderEntity(gameMap, getName(), SPIDER_NB_TURNS_TO_LIVE);
        spider->addToGameMap();
        spider->createMesh(EntityNotificationReason::gameMap);
        spider->setPosition(Ogre::Vector3(static_cast<Ogre::Real>(tile->getX()),
            static_cast<Ogre::Real>(tile->getY()), 0.0f));
    }

    for (auto& pair : mRotSpots)
    {
        Tile* spotTile = pair.first;
        RotSpot& spot = pair.second;
        // A spot that is only reserved stays at -1: its body is still on the way and must not age.
        if (spot.mBody == nullptr || spot.mRotTurns == -1)
            continue;

        // The count starts at 0 when the body is put down. With a rot time of 5, four upkeeps hold
        // the body and the fifth reaches 5 < 5, which is false, and ends the rot.
        ++spot.mRotTurns;
        if (spot.mRotTurns < roomConfigInt32("CryptRotNbTurns"))
        {
            spot.mBody->setDeathCounter(ROTTING_BODY_DEATH_COUNTER);
            continue;
        }

        // The body has rotted: its points, more with more wall spots.
        Creature* body = spot.mBody;
        // mNumActiveSpots counts the wall spots along with the central ones, so the central ones
        // are taken off.
        int32_t nbWallSpots = mNumActiveSpots - static_cast<int32_t>(mActiveSpotsCentral.size());
        // With a bonus of 0.25 and 4 wall spots the multiplier is 2, and a body of 100 max HP
        // gives 200 points. Without wall spots it is 1.
        double multiplier = roomConfigDouble("CryptBonusWallActiveSpot") * nbWallSpots + 1.0;
        mSpawnPoints = addPoints(mSpawnPoints, multiplier * body->getMaxHp());
        // The spot is freed before the body leaves the map, so no spot still names it once it is
        // queued for deletion. Its max HP had to be read before that.
        spot.mBody = nullptr;
        spot.mRotTurns = -1;
        body->removeFromGameMap();
        body->queueForDeletion();

        Seat* seat = getSeat();
        const std::size_t nbLiving = gameMap->getCreaturesBySeat(seat).size();
        int32_t pointsForSpawn = roomConfigInt32("CryptPointsForSpawn");
        // The points are kept when the seat is full or they do not suffice. This test is only
        // reached when a body has finished rotting, so saved points wait for the next one, and
        // each body raises at most one creature.
        if (nbLiving >= maxCreaturesPerSeatAbsolute() || mSpawnPoints < pointsForSpawn)
            continue;

        mSpawnPoints -= pointsForSpawn;
        std::string className = roomConfigString("CryptSpawnClass");
        const CreatureDefinition* classToSpawn = gameMap->getCreatureDefinitionByName(className);
        if (classToSpawn == nullptr)
        {
            BD_LOG_ERR("className=" + logText(className));
            continue;
        }
        sendCreatureChat(seat,
            "A creature has raised in your crypt thanks to the blood of the creatures rotting there");
        Creature* creature = new Creature(gameMap, classToSpawn, seat, Ogre::Vector3::ZERO);
        creature->addToGameMap();
        // The newcomer appears on the rot spot itself, not on the tile in front where the body was
        // laid.
        creature->setPosition(Ogre::Vector3(static_cast<Ogre::Real>(spotTile->getX()),
            static_cast<Ogre::Real>(spotTile->getY()), 0.0f));
        creature->createMesh(EntityNotificationReason::gameMap);
    }
}

void RoomCrypt::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    os << mSpawnPoints << "\n";
}

bool RoomCrypt::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;
    // Read into a local first: a failed extraction can write 0 to its target, and mSpawnPoints
    // must keep its value then.
    int32_t points = 0;
    if (!(is >> points))
    {
        BD_LOG_ERR("is >> mSpawnPoints room=" + logText(getName()));
        return false;
    }
    mSpawnPoints = points;
    return true;
}

// Only asks and reserves nothing; the spot is taken in askSpotForCarriedEntity.
bool RoomCrypt::hasCarryEntitySpot(GameEntity* carried)
{
    if (carried == nullptr || carried->getObjectType() != GameEntityType::creature)
        return false;
    if (static_cast<Creature*>(carried)->isAlive())
        return false;
    for (const auto& pair : mRotSpots)
    {
        if (pair.second.mBody == nullptr)
            return true;
    }
    return false;
}

Tile* RoomCrypt::askSpotForCarriedEntity(GameEntity* carried)
{
    if (carried == nullptr || carried->getObjectType() != GameEntityType::creature)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", entity="
            + (carried != nullptr ? logText(carried->getName()) : "nullptr"));
        return nullptr;
    }
    for (auto& pair : mRotSpots)
    {
        RotSpot& spot = pair.second;
        if (spot.mBody != nullptr)
            continue;
        // Storing the body is the reservation: the next carrier skips this spot, and
        // notifyCarryingStateChanged finds it again by this pointer.
        spot.mBody = static_cast<Creature*>(carried);
        spot.mRotTurns = -1;
        // For a spot at (10, 7) the carrier is sent to (10, 6). notifyCarryingStateChanged works
        // out the same tile again, so both places must change together.
        Tile* front = getGameMap()->getTile(pair.first->getX(), pair.first->getY() - 1);
        if (front == nullptr)
            BD_LOG_ERR("room=" + logText(getName()) + ", spot=" + Tile::displayAsString(pair.first));
        return front;
    }
    return nullptr;
}

void RoomCrypt::notifyCarryingStateChanged(Creature* carrier, GameEntity* carried)
{
    if (carried == nullptr)
        return;
    auto it = mRotSpots.begin();
    for (; it != mRotSpots.end(); ++it)
    {
        if (it->second.mBody == carried)
            break;
    }
    // No spot was reserved for this entity, so there is nothing to start or free.
    if (it == mRotSpots.end())
        return;
    RotSpot& spot = it->second;

    // Without a carrier on a tile nobody can tell where the body ended up, so the reservation is
    // given up.
    Tile* carrierTile = carrier != nullptr ? carrier->getPositionTile() : nullptr;
    if (carrierTile == nullptr)
    {
        BD_LOG_ERR("carrier=" + (carrier != nullptr ? logText(carrier->getName()) : std::string("nullptr")));
        spot.mBody = nullptr;
        spot.mRotTurns = -1;
        return;
    }
    Tile* front = getGameMap()->getTile(it->first->getX(), it->first->getY() - 1);
    if (front == nullptr || carrierTile != front)
    {
        // Dropped elsewhere: the spot is free again.
        spot.mBody = nullptr;
        spot.mRotTurns = -1;
        return;
    }
    if (carried->getObjectType() != GameEntityType::creature)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", entity=" + logText(carried->getName()));
        return;
    }
    if (carried->getPositionTile() == nullptr)
    {
        BD_LOG_ERR("deadCreature=" + logText(carried->getName()));
        return;
    }
    // Nobody picks the body up any more while it rots.
    carried->removeEntityFromPositionTile();
    // Leaving -1 turns the reservation into rotting, and the next upkeep counts this to 1.
    spot.mRotTurns = 0;
    spot.mBody->setDeathCounter(ROTTING_BODY_DEATH_COUNTER);
}

void RoomCrypt::absorbRoom(Room* room)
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
    RoomCrypt* other = static_cast<RoomCrypt*>(room);
    // insert keeps an existing entry when both crypts know the same tile.
    for (const auto& pair : other->mRotSpots)
        mRotSpots.insert(pair);
    // Once emptied, the other crypt finds no entry in removeSpotObject, so it cannot put a body
    // back on its tile while that body rots here.
    other->mRotSpots.clear();
    mSpawnPoints = addPoints(mSpawnPoints, static_cast<double>(other->mSpawnPoints));
    Room::absorbRoom(room);
}

BuildingObject* RoomCrypt::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    std::string meshName;
    float rotation = 0.0f;
    switch (place)
    {
    case ActiveSpotPlace::central:
    {
        // Only central places get a rot spot; the wall statues count through the bonus in
        // doUpkeep. An entry already present for the tile is reset to free.
        mRotSpots[tile] = RotSpot();
        // Draws up to 32 give the first mesh, 33 to 65 the second and the rest the third, which
        // makes them about equally frequent.
        int32_t draw = Random::uniformInt(0, 100);
        if (draw <= 32)
            meshName = "KnightCoffin";
        else if (draw <= 65)
            meshName = "CelticCross";
        else
            meshName = "StoneCoffin";
        break;
    }
    case ActiveSpotPlace::wallPlusY:
        meshName = "KnightStatue2";
        break;
    case ActiveSpotPlace::wallMinusY:
        meshName = "KnightStatue2";
        rotation = 180.0f;
        break;
    case ActiveSpotPlace::wallMinusX:
        meshName = "KnightStatue";
        rotation = 90.0f;
        break;
    case ActiveSpotPlace::wallPlusX:
        meshName = "KnightStatue";
        rotation = 270.0f;
        break;
    default:
        return nullptr;
    }
    return new BuildingObject(getGameMap(), *this, meshName, tile, rotation, false, 1.0f, "", true);
}

void RoomCrypt::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    Room::removeSpotObject(place, tile);
    if (place != ActiveSpotPlace::central)
        return;
    auto it = mRotSpots.find(tile);
    if (it == mRotSpots.end())
        return;
    // Copied because erase destroys the entry, while the body is still needed afterwards.
    RotSpot spot = it->second;
    mRotSpots.erase(it);
    // A rotting body lies on the floor again; a body only reserved is simply forgotten.
    if (spot.mBody != nullptr && spot.mRotTurns != -1 && isCreatureOfMap(getGameMap(), spot.mBody))
        spot.mBody->addEntityToPositionTile();
}

// ---- factory --------------------------------------------------------------------------------

const std::string& RoomCryptFactory::getName() const
{
    return CRYPT_NAME;
}

const std::string& RoomCryptFactory::getNameReadable() const
{
    return CRYPT_NAME_READABLE;
}

int32_t RoomCryptFactory::getCostPerTile() const
{
    return roomConfigInt32("CryptCostPerTile");
}

Room* RoomCryptFactory::createRoom(GameMap* gameMap) const
{
    return new RoomCrypt(gameMap);
}

/*
 * Runs a gate room that brings fighters to its seat and changes owner as a whole when its claim
 * points run out. Each upkeep counts down; at zero a new delay is drawn and, if owner, player and
 * creature limit allow, the seat picks a class, asking PortalSpawnView about its dungeon.
 * updateLayout keeps mPortalObject linked to one of the room's building objects, which the spawn
 * animation and the vision code rely on. Claim points and limit bonus are set by setupRoom or
 * importFromStream and then change through claiming, tile loss and merging. The factory creates
 * such rooms but refuses to build them for a player.
 */
#include "rooms/RoomPortal.h"

#include "rooms/RoomCommon.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/PersistentObject.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDServer.h"
#include "network/ServerNotification.h"
#include "spawnconditions/SpawnCondition.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <istream>
#include <limits>
#include <ostream>

namespace
{
const std::string PORTAL_NAME = "Portal";
const std::string PORTAL_NAME_READABLE = "Portal room";

// Its constructor runs during static initialisation, with no call from elsewhere. Objects of one
// source file are constructed in order, so the name strings above already exist by then.
RoomFactoryRegistration<RoomPortalFactory> registration;

//! What the spawn conditions ask of a seat's dungeon, answered from the game map.
class PortalSpawnView : public SpawnSeatView
{
public:
    // Keeps references only, so it must not outlive the map or the seat. spawnCreature passes a
    // temporary that lasts for the one call to getNextFighterClassToSpawn.
    PortalSpawnView(const GameMap& gameMap, const Seat& seat) : mGameMap(gameMap), mSeat(seat) {}

    int32_t countActiveSpots(RoomType roomType) const override
    {
        int32_t count = 0;
        for (const Room* room : mGameMap.getRoomsByTypeAndSeat(roomType, &mSeat))
            count += room->getNumActiveSpots();
        return count;
    }

    int32_t countCreaturesOfClass(const std::string& className) const override
    {
        int32_t count = 0;
        for (const Creature* creature : mGameMap.getCreaturesBySeat(&mSeat))
        {
            // Creatures without a definition have no class name to compare and are not counted.
            if (creature->getDefinition() != nullptr && creature->getDefinition()->getClassName() == className)
                ++count;
        }
        return count;
    }

    int32_t getGold() const override { return mSeat.getGold(); }

private:
    const GameMap& mGameMap;
    const Seat& mSeat;
};
} // namespace

using namespace RoomCommon;

RoomPortal::RoomPortal(GameMap* gameMap) :
    Room(gameMap),
    mSpawnCountdown(0),
    mPortalObject(nullptr),
    mClaimPointsLeft(0.0),
    mCreatureLimitBonus(0)
{
    setMeshName("");
}

RoomPortal::~RoomPortal() = default;

bool RoomPortal::isAttackable(Tile* tile, Seat* seat) const
{
    (void)tile;
    (void)seat;
    return false;
}

void RoomPortal::doUpkeep()
{
    Room::doUpkeep();

    // A draw of 3 gives three upkeeps that only count (to 2, 1 and 0) and an attempt on the
    // fourth. The constructor leaves 0 here, so the first upkeep is already an attempt.
    if (mSpawnCountdown > 0)
    {
        --mSpawnCountdown;
        return;
    }

    // Drawn before the checks below, so an attempt that they stop also waits a full delay before
    // the next one.
    mSpawnCountdown = static_cast<int32_t>(Random::uniformUInt(roomConfigUInt32("PortalCooldownSpawnMin"),
        roomConfigUInt32("PortalCooldownSpawnMax")));

    if (numCoveredTiles() == 0)
        return;
    Seat* seat = getSeat();
    // The rogue seat's portals never bring creatures.
    if (seat == nullptr || seat->getId() == 0)
        return;
    Player* player = seat->getPlayer();
    if (player == nullptr || player->getHasLost())
        return;
    if (seat->mNumCreaturesFighters >= seat->mNumCreaturesFightersMax)
        return;

    spawnCreature();
}

void RoomPortal::spawnCreature()
{
    GameMap* gameMap = getGameMap();
    Seat* seat = getSeat();
    if (gameMap == nullptr || seat == nullptr)
        return;

    // The class is chosen before the animation starts: if the seat offers none, the portal stays
    // still.
    const CreatureDefinition* classToSpawn = seat->getNextFighterClassToSpawn(PortalSpawnView(*gameMap, *seat));
    if (classToSpawn == nullptr)
        return;

    Tile* centralTile = getCentralTile();
    if (centralTile == nullptr)
        return;

    if (mPortalObject != nullptr)
        mPortalObject->setAnimationState("Triggered", false, Ogre::Vector3::ZERO, true);

    Ogre::Vector3 position(static_cast<Ogre::Real>(centralTile->getX()),
        static_cast<Ogre::Real>(centralTile->getY()), 0.0f);
    Creature* creature = new Creature(gameMap, classToSpawn, seat, position);
    BD_LOG_INF("RoomPortal name=" + logText(getName()) + " spawns a creature class="
        + logText(classToSpawn->getClassName())
        + ", name=" + logText(creature->getName()) + ", seatId=" + Helper::toString(seat->getId()));
    creature->addToGameMap();
    creature->createMesh(EntityNotificationReason::gameMap);
    // Registers the creature on the central tile.
    creature->setPosition(position);
}

// Each early return also skips Room::restoreSeatsVision at the end, so updateLayout must have
// linked the object before this is called.
void RoomPortal::restoreSeatsVision()
{
    if (mPortalObject == nullptr)
    {
        BD_LOG_ERR("roomPortal=" + logText(getName()));
        return;
    }
    Tile* tile = mPortalObject->getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("roomPortal=" + logText(getName()) + ", mPortalObject=" + logText(mPortalObject->getName()));
        return;
    }
    if (getTileData(tile) == nullptr)
    {
        BD_LOG_ERR("roomPortal=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
        return;
    }

    GameMap* gameMap = getGameMap();
    // Every seat knows the portals, not only those that see them.
    mPortalObject->notifySeatsWithVision(gameMap->getSeats(), EntityNotificationReason::gameMap);
    if (numCoveredTiles() == 0)
        mPortalObject->isRemovable();

    for (Seat* seat : gameMap->getSeats())
    {
        if (!seat->isHumanSeat())
            continue;
        // One packet per human seat, because each tile is updated and written as that seat knows
        // it. The tile count in front must match the number of entries the loop writes.
        ServerNotification* notification = new ServerNotification(ServerNotificationType::refreshTiles,
            seat->getPlayer());
        notification->mPacket << static_cast<uint32_t>(mCoveredTiles.size())
            << static_cast<uint32_t>(gameMap->getGameMapType());
        for (Tile* coveredTile : mCoveredTiles)
        {
            notification->mPacket << coveredTile->getX() << coveredTile->getY();
            seat->updateTileStateForSeat(coveredTile, false);
            coveredTile->exportToPacketForUpdate(notification->mPacket, seat);
        }
        // Queueing hands the notification to the server; without a server it has to be deleted
        // here.
        if (BDServer* server = BDServer::getSingletonPtr())
            server->queueServerNotification(notification);
        else
            delete notification;
    }

    Room::restoreSeatsVision();
}

void RoomPortal::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    os << mClaimPointsLeft << "\t" << mCreatureLimitBonus << "\n";
}

// Reads into locals and sets the fields only once both values are accepted, so a failed read
// leaves claim points and bonus as they were. The base lines come first, in the order
// exportToStream writes them.
bool RoomPortal::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;
    double claimPoints = 0.0;
    int64_t bonus = 0;
    if (!(is >> claimPoints >> bonus))
    {
        BD_LOG_ERR("is >> mClaimPointsLeft >> mCreatureLimitBonus room=" + logText(getName()));
        return false;
    }
    // A negative or oversized bonus would wrap in the seat's creature limit.
    if (bonus < 0 || bonus > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", mCreatureLimitBonus=" + std::to_string(bonus));
        return false;
    }
    mClaimPointsLeft = claimPoints;
    mCreatureLimitBonus = static_cast<uint32_t>(bonus);
    return true;
}

void RoomPortal::destroyMeshLocal(EntityNotificationReason reason)
{
    Room::destroyMeshLocal(reason);
    mPortalObject = nullptr;
}

// In the editor, or with no map, the object is rebuilt at every call, so it follows the central
// tile when the room changes shape. Otherwise a linked object is kept, and a new one is made only
// if the room holds none.
void RoomPortal::updateLayout(GameMap* gameMap)
{
    GameMap* map = mapOrOwn(gameMap);
    if (map != nullptr && !map->isInEditorMode())
    {
        if (mPortalObject != nullptr)
            return;
        // A portal object that already exists (sent by the server, or kept over a layout
        // change) is linked again.
        for (const auto& pair : mBuildingObjects)
        {
            PersistentObject* object = dynamic_cast<PersistentObject*>(pair.second);
            if (object != nullptr)
            {
                mPortalObject = object;
                return;
            }
        }
    }
    createPortalObject();
}

void RoomPortal::createPortalObject()
{
    // The old objects go first, so repeated calls leave a single portal object. Without a central
    // tile the room ends with no object and a null pointer.
    removeAllBuildingObjects();
    mPortalObject = nullptr;
    Tile* centralTile = getCentralTile();
    if (centralTile == nullptr)
        return;
    mPortalObject = new PersistentObject(getGameMap(), *this, "PortalObject", centralTile, 0.0f, false, 1.0f,
        "Idle", true);
    addBuildingObject(centralTile, mPortalObject);
}

bool RoomPortal::isClaimable(Seat* seat) const
{
    return seat != nullptr && (getSeat() == nullptr || !getSeat()->isAlliedSeat(seat));
}

// The comparison is strict: with 9 points and claims of 3, the first two leave 6 and 3, and the
// third takes the portal since 3 is not above 3.
void RoomPortal::claimForSeat(Seat* seat, Tile* tile, double amount)
{
    (void)tile;
    if (mClaimPointsLeft > amount)
    {
        mClaimPointsLeft -= amount;
        return;
    }

    // The portal changes hands with all its tiles; the bonus counts for the new owner.
    setSeat(seat);
    // The new owner starts with one point per covered tile, as after setupRoom.
    mClaimPointsLeft = static_cast<double>(numCoveredTiles());
    for (Tile* coveredTile : mCoveredTiles)
        coveredTile->claimTile(seat);
}

bool RoomPortal::canSeatSellBuilding(Seat* seat) const
{
    (void)seat;
    return false;
}

bool RoomPortal::removeCoveredTile(Tile* tile)
{
    // A lost tile costs one point, but a value of 1.0 or less is left alone, so tile loss does not
    // use the points up: 1.5 becomes 0.5 and stays there.
    if (mClaimPointsLeft > 1.0)
        mClaimPointsLeft -= 1.0;
    return Room::removeCoveredTile(tile);
}

void RoomPortal::absorbRoom(Room* room)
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
    RoomPortal* other = static_cast<RoomPortal*>(room);
    // Points add up: portals with 9 and 4 left merge into one with 13.
    mClaimPointsLeft += other->mClaimPointsLeft;
    // A merged portal grants one bonus, not the sum.
    mCreatureLimitBonus = other->mCreatureLimitBonus;
    Room::absorbRoom(room);
    // Its objects now belong to this room.
    other->mPortalObject = nullptr;
}

// The base call must come first, because the claim points are counted from the tiles the room
// covers. The default bonus is given here; a portal that is only constructed has 0.
void RoomPortal::setupRoom(const std::string& name, Seat* seat, const std::vector<Tile*>& tiles)
{
    Room::setupRoom(name, seat, tiles);
    mClaimPointsLeft = static_cast<double>(numCoveredTiles());
    mCreatureLimitBonus = DEFAULT_CREATURE_LIMIT_BONUS;
}

void RoomPortal::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    (void)place;
    (void)tile;
}

// ---- factory --------------------------------------------------------------------------------

const std::string& RoomPortalFactory::getName() const
{
    return PORTAL_NAME;
}

const std::string& RoomPortalFactory::getNameReadable() const
{
    return PORTAL_NAME_READABLE;
}

void RoomPortalFactory::checkBuildRoom(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& selection) const
{
    (void)gameMap;
    (void)input;
    (void)selection;
}

bool RoomPortalFactory::buildRoom(GameMap* gameMap, Player* player, BDPacket& packet) const
{
    (void)gameMap;
    (void)player;
    (void)packet;
    return false;
}

bool RoomPortalFactory::buildRoomOnTiles(GameMap* gameMap, Player* player, const std::vector<Tile*>& tiles,
    bool free) const
{
    (void)gameMap;
    (void)player;
    (void)tiles;
    (void)free;
    return false;
}

Room* RoomPortalFactory::createRoom(GameMap* gameMap) const
{
    return new RoomPortal(gameMap);
}

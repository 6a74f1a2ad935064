/*
 * Puts the visible part of a trap on a tile and limits who is told about it: outside the editor,
 * both visibility and vision notices depend on the list of seats that know the trap. In packets a
 * type number follows the base header, and the reader uses it to choose the class to build before
 * that object reads its own data. The door variant also points to its trap, listens to it, and
 * drops the pointer when the trap dies or leaves the map. A slap on the server map is passed on to
 * the trap, which does the toggling.
 */
#include "entities/TrapEntity.h"

#include "entities/Tile.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "network/BDPacket.h"
#include "traps/Trap.h"
#include "traps/TrapDoor.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>

// ---- TrapEntity ----

TrapEntity::TrapEntity(GameMap* gameMap) : PersistentObject(gameMap)
{
}

TrapEntity::TrapEntity(GameMap* gameMap, Trap& trap, const std::string& meshName, Tile* tile, float rotationAngle,
                       bool hideCoveredTile, float opacity) :
    PersistentObject(gameMap, trap, meshName, tile, rotationAngle, hideCoveredTile, opacity, std::string(), true)
{
}

TrapEntity::TrapEntity(GameMap* gameMap, Trap& trap, const std::string& meshName, Tile* tile, float rotationAngle,
                       bool hideCoveredTile, float opacity, const std::string& initialAnimationState,
                       bool initialAnimationLoop) :
    PersistentObject(gameMap, trap, meshName, tile, rotationAngle, hideCoveredTile, opacity, initialAnimationState,
                     initialAnimationLoop)
{
}

void TrapEntity::addSeatKnowingTrap(Seat* seat)
{
    // Keeps the list free of duplicates, so the same seat may be reported again and again.
    if (std::find(mSeatsKnowingTrap.begin(), mSeatsKnowingTrap.end(), seat) != mSeatsKnowingTrap.end())
        return;
    mSeatsKnowingTrap.push_back(seat);
}

bool TrapEntity::isVisibleToSeat(Seat* seat)
{
    if (mGameMap->isInEditorMode())
        return true;
    return std::find(mSeatsKnowingTrap.begin(), mSeatsKnowingTrap.end(), seat) != mSeatsKnowingTrap.end();
}

void TrapEntity::notifySeatsWithVision(const std::vector<Seat*>& seats, EntityNotificationReason reason)
{
    if (mGameMap->isInEditorMode())
    {
        PersistentObject::notifySeatsWithVision(seats, reason);
        return;
    }

    // A seat that sees the tile but does not know the trap does not see the entity.
    std::vector<Seat*> knowing;
    // With seats A, B and C, of which only B knows the trap, the list becomes just B. An empty
    // result is still passed to the base class.
    for (Seat* seat : seats)
    {
        if (std::find(mSeatsKnowingTrap.begin(), mSeatsKnowingTrap.end(), seat) != mSeatsKnowingTrap.end())
            knowing.push_back(seat);
    }
    PersistentObject::notifySeatsWithVision(knowing, reason);
}

void TrapEntity::exportHeadersToPacket(BDPacket& os) const
{
    PersistentObject::exportHeadersToPacket(os);
    os << static_cast<int32_t>(getTrapEntityType());
}

// Expects the stream to stand at the type number, so the caller must already have consumed the
// base header. The caller receives a new object, or null after a failed read.
TrapEntity* TrapEntity::getTrapEntityFromPacket(GameMap* gameMap, BDPacket& is)
{
    int32_t tmp = 0;
    if (!(is >> tmp))
    {
        BD_LOG_ERR("is >> tmp");
        return nullptr;
    }

    TrapEntity* entity = nullptr;
    // The number comes from the packet and may be anything; the enum has a fixed underlying type,
    // so the cast is valid and unknown values reach the default case.
    switch (static_cast<TrapEntityType>(tmp))
    {
        case TrapEntityType::trapEntity:
            entity = new TrapEntity(gameMap);
            break;
        case TrapEntityType::doorEntity:
            entity = new DoorEntity(gameMap);
            break;
        default:
            BD_LOG_ERR("Unknown TrapEntityType=" + Helper::toString(static_cast<uint32_t>(tmp)));
            return nullptr;
    }

    // A virtual call: for a door it also reads the seat id that follows the common data.
    entity->importFromPacket(is);
    // A half-read entity, or one standing on no tile of the map, is not handed out.
    if (!is || entity->getTile() == nullptr)
    {
        delete entity;
        return nullptr;
    }
    return entity;
}

// ---- DoorEntity ----

DoorEntity::DoorEntity(GameMap* gameMap) : TrapEntity(gameMap), mTrap(nullptr)
{
}

DoorEntity::DoorEntity(GameMap* gameMap, Trap& trap, const std::string& meshName, Tile* tile, float rotationAngle,
                       bool hideCoveredTile, float opacity, const std::string& initialAnimationState,
                       bool initialAnimationLoop) :
    TrapEntity(gameMap, trap, meshName, tile, rotationAngle, hideCoveredTile, opacity, initialAnimationState,
               initialAnimationLoop),
    mTrap(&trap)
{
    // The door takes the seat of its trap; canSlap compares against it and exportToPacket sends
    // its id.
    mSeat = trap.getSeat();
    // Being a listener is what lets the door clear mTrap when the trap goes away. The destructor
    // undoes the registration.
    mTrap->addGameEntityListener(this);
}

DoorEntity::~DoorEntity()
{
    // Null for a door built from a packet, and once the trap has died or left the map; there is
    // then nothing to unregister from.
    if (mTrap != nullptr)
        mTrap->removeGameEntityListener(this);
}

bool DoorEntity::canSlap(Seat* seat)
{
    if (getPositionTile() == nullptr)
    {
        BD_LOG_ERR("entityName=" + logText(mName));
        return false;
    }
    if (mGameMap->isInEditorMode())
        return true;
    return seat == mSeat;
}

void DoorEntity::slap()
{
    // Doors read from a packet have no trap to toggle, so only the server's door goes further.
    if (!isOnServerMap())
        return;

    if (mTrap == nullptr)
    {
        BD_LOG_ERR("name=" + logText(mName));
        return;
    }
    TrapDoor* door = mTrap->isDoor() ? dynamic_cast<TrapDoor*>(mTrap) : nullptr;
    if (door == nullptr)
    {
        BD_LOG_ERR("name=" + logText(mName) + ", trap=" + logText(mTrap->getName()));
        return;
    }
    Tile* tile = getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("name=" + logText(mName));
        return;
    }
    door->toggleDoor(this, tile);
}

void DoorEntity::exportToPacket(BDPacket& os, const Seat* seat) const
{
    TrapEntity::exportToPacket(os, seat);
    // -1 stands for a door without a seat.
    int32_t seatId = mSeat != nullptr ? mSeat->getId() : -1;
    os << seatId;
}

void DoorEntity::importFromPacket(BDPacket& is)
{
    TrapEntity::importFromPacket(is);
    int32_t seatId = -1;
    if (!(is >> seatId))
    {
        BD_LOG_ERR("is >> seatId");
        return;
    }
    // The id is resolved against this map's own seats. When it is unknown, mSeat keeps the value
    // it had.
    Seat* seat = mGameMap->getSeatById(seatId);
    if (seat == nullptr)
    {
        BD_LOG_ERR("Couldn't get seat id=" + Helper::toString(seatId) + ", name=" + logText(mName));
        return;
    }
    mSeat = seat;
}

// Forgets the trap so that neither slap nor the destructor uses a pointer to a dead object. The
// answer is false only for the door's own trap; news about another entity changes nothing.
bool DoorEntity::notifyDead(GameEntity* entity)
{
    if (entity != mTrap)
        return true;
    mTrap = nullptr;
    return false;
}

// Same handling as a death: off the map, the trap can no longer be toggled through this door.
bool DoorEntity::notifyRemovedFromGameMap(GameEntity* entity)
{
    if (entity != mTrap)
        return true;
    mTrap = nullptr;
    return false;
}

// Not expected from a trap, so it is only logged and the trap pointer stays.
bool DoorEntity::notifyPickedUp(GameEntity* entity)
{
    BD_LOG_ERR(logText(mName) + ", entity=" + logText(entity->getName()));
    return true;
}

bool DoorEntity::notifyDropped(GameEntity* entity)
{
    BD_LOG_ERR(logText(mName) + ", entity=" + logText(entity->getName()));
    return true;
}

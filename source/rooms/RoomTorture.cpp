/*
 * Holds creatures captive on devices, one to a device, hurts them turn by turn and may win enemies
 * over to the room's seat. The map mTortureSpots ties the steps together: createSpotObject adds a
 * record for a central spot, addCreatureUsingRoom puts a creature in a free record, useRoom walks
 * it there and runs its sessions, and doUpkeep reads the session flag to deal damage. Captivity
 * itself is stored on the creature through setSeatPrison, set on admission and cleared on removal,
 * so record and creature must change together. On loading, importFromStream gathers names that
 * restoreSeatsVision binds to creatures later.
 */
#include "rooms/RoomTorture.h"

#include "rooms/RoomCommon.h"

#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/BuildingObject.h"
#include "entities/Creature.h"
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

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>

namespace
{
// The factory hands these strings out by reference, so they need static storage and cannot be
// locals of the getters.
const std::string TORTURE_NAME = "Torture";
const std::string TORTURE_NAME_READABLE = "Torture room";

// Must stay below the two names: objects in one source file are initialised in order of
// definition, so the strings exist by the time the factory is registered.
RoomFactoryRegistration<RoomTortureFactory> registration;
} // namespace

using namespace RoomCommon;

RoomTorture::RoomTorture(GameMap* gameMap) : Room(gameMap)
{
    setMeshName("TortureGround");
}

RoomTorture::~RoomTorture() = default;

// The base upkeep runs first, and a room with no covered tiles does nothing more. Records are
// visited in tile order, so with three captives in session the one on the earliest tile takes the
// damage and the other two take none.
void RoomTorture::doUpkeep()
{
    Room::doUpkeep();
    if (numCoveredTiles() == 0)
        return;

    // Only the first creature in session suffers this turn.
    for (auto& pair : mTortureSpots)
    {
        TortureSpot& spot = pair.second;
        if (spot.mCreature == nullptr || !spot.mInSession)
            continue;
        Creature* creature = spot.mCreature;
        Tile* tile = creature->getPositionTile();
        if (tile == nullptr)
        {
            BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature->getName()) + ", pos="
                + Helper::toString(creature->getPosition()));
            return;
        }
        creature->takeDamage(this, roomConfigDouble("TortureDamagePerTurn"), 0.0, 0.0, 0.0, tile, false);
        // Leaving at once also means the map is not walked any further after takeDamage, whatever
        // the damage sets off.
        return;
    }
}

// Works from the covered tiles and the creatures' captivity, not from mTortureSpots, so a captive
// still walking to its device inside the room is listed, and exported, as well.
std::vector<Creature*> RoomTorture::getCaptives() const
{
    return RoomCommon::getCaptives(mCoveredTiles, getSeat());
}

void RoomTorture::restoreSeatsVision()
{
    RoomCommon::restoreCaptives(*this, mLoadedCaptiveNames, __FILE__);
}

void RoomTorture::exportToStream(std::ostream& os) const
{
    Room::exportToStream(os);
    RoomCommon::exportCaptives(os, getCaptives());
}

bool RoomTorture::importFromStream(std::istream& is)
{
    if (!Room::importFromStream(is))
        return false;
    // Reads in the order exportToStream writes: the base must have consumed the room's own lines
    // before the captives line is reached.
    return RoomCommon::importCaptives(is, *this, mLoadedCaptiveNames, __FILE__);
}

void RoomTorture::creatureDropped(Creature* creature)
{
    if (creature == nullptr)
        return;
    Seat* seat = getSeat();
    // With a seat set, this refuses just the creatures of other seats allied with it: the seat's
    // own creature passes, an enemy passes, an ally's does not. A room without a seat lets every
    // creature through to the free-device test.
    bool ownOrEnemy = creature->getSeat() == seat || seat == nullptr || !seat->isAlliedSeat(creature->getSeat());
    if (!ownOrEnemy || !canAcceptCreature(creature))
        return;
    holdInRoom(creature, *this);
}

void RoomTorture::absorbRoom(Room* room)
{
    if (room == nullptr)
        return;
    // The type has to be compared before the static_cast below, which does no check at run time.
    if (room->getType() != getType())
    {
        BD_LOG_ERR("Trying to merge incompatible rooms: " + logText(getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(getType()) + ", with " + logText(room->getName()) + ", type="
            + RoomManager::getRoomNameFromRoomType(room->getType()));
        return;
    }
    Room::absorbRoom(room);
    // The absorbed room's devices come over without their records: they take no creature.
    RoomTorture* other = static_cast<RoomTorture*>(room);
    if (!other->mTortureSpots.empty())
        BD_LOG_ERR("room=" + logText(getName()) + ", roomAbs=" + logText(other->getName()));
}

// Looks for a free device before asking the base class, so a full room refuses without having
// registered the creature as a user.
bool RoomTorture::addCreatureUsingRoom(Creature* creature)
{
    auto freeSpot = mTortureSpots.end();
    for (auto it = mTortureSpots.begin(); it != mTortureSpots.end(); ++it)
    {
        if (it->second.mCreature == nullptr)
        {
            freeSpot = it;
            break;
        }
    }
    if (freeSpot == mTortureSpots.end())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(nameOf(creature)));
        return false;
    }
    if (!Room::addCreatureUsingRoom(creature))
        return false;
    creature->setSeatPrison(this);
    // Starting from a fresh record drops any session flag and phase left behind: the newcomer
    // takes no damage until useRoom finds it on the spot, and its first session is a burning one.
    freeSpot->second = TortureSpot();
    freeSpot->second.mCreature = creature;
    return true;
}

void RoomTorture::removeCreatureUsingRoom(Creature* creature)
{
    Room::removeCreatureUsingRoom(creature);
    bool found = false;
    for (auto& pair : mTortureSpots)
    {
        if (pair.second.mCreature == creature)
        {
            // Only the value is reset. The key stays, because an entry stands for a device that
            // still exists; a record is erased in removeSpotObject alone. This also keeps
            // iterators and references into the map valid for callers further up the stack.
            pair.second = TortureSpot();
            found = true;
            break;
        }
    }
    if (!found)
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(nameOf(creature)));
    // A creature that no longer uses the room is held no longer, with or without a device.
    if (creature != nullptr)
        creature->setSeatPrison(nullptr);
}

// Answers for the devices only and ignores who is asking; the seat rule is applied in
// creatureDropped.
bool RoomTorture::canAcceptCreature(Creature* creature)
{
    (void)creature;
    for (const auto& pair : mTortureSpots)
    {
        if (pair.second.mCreature == nullptr)
            return true;
    }
    return false;
}

// Works in two stages over repeated calls: while the creature is off its device's tile it is only
// sent there, and once it stands on the tile a session starts.
bool RoomTorture::useRoom(Creature* creature, bool forced)
{
    (void)forced;
    if (creature == nullptr)
        return false;
    Tile* tile = creature->getPositionTile();
    if (tile == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature->getName()) + ", pos="
            + Helper::toString(creature->getPosition()));
        return false;
    }

    auto it = mTortureSpots.begin();
    for (; it != mTortureSpots.end(); ++it)
    {
        if (it->second.mCreature == creature)
            break;
    }
    if (it == mTortureSpots.end())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", creature=" + logText(creature->getName()));
        // Without a record there is no device to walk to, so its actions are dropped rather than
        // tried again.
        creature->clearActionQueue();
        return false;
    }

    Tile* spotTile = it->first;
    TortureSpot& spot = it->second;
    if (tile != spotTile)
    {
        creature->setDestination(spotTile);
        return false;
    }

    // Set on arrival and kept through burning and resting alike, so doUpkeep can hurt the creature
    // in both phases.
    spot.mInSession = true;
    Seat* seat = getSeat();
    if (creature->getSeat() != seat)
    {
        // The setting is a fraction, not a number out of 100: 0.05 gives about one chance in
        // twenty at each session start. Creatures already of the room's seat skip the draw.
        if (Random::uniformDouble(0.0, 1.0) <= roomConfigDouble("TortureRallyPercent"))
        {
            // Changing seats clears the actions, which frees the device.
            creature->changeSeat(seat);
            creature->clearActionQueue();
            sendCreatureChat(seat,
                "Your tormentors have convinced another creature how sweet it is to live under your rule");
            // Must leave here: the record behind spot has been given up with the change of seat,
            // and going on would start a session on a freed device.
            return false;
        }
    }

    // The drawn length becomes the job cooldown, which spaces out the sessions.
    uint32_t length = Random::uniformUInt(roomConfigUInt32("TortureSessionLengthMin"),
        roomConfigUInt32("TortureSessionLengthMax"));
    creature->setJobCooldown(static_cast<int32_t>(length));

    BuildingObject* device = getBuildingObjectFromTile(tile);
    if (device == nullptr)
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
        return false;
    }

    // The phase is read before it is advanced, so the record already names the next session: 0
    // burns and leaves 1, then 1 rests and goes back to 0. Any other value falls back to 0.
    int32_t phase = spot.mSessionPhase;
    ++spot.mSessionPhase;
    if (phase == 0)
    {
        // The flame gets half the session in whole turns, so a length of 9 gives 4 and a length of
        // 1 gives 0.
        device->addParticleEffect("Flame", static_cast<int32_t>(length / 2));
        device->fireObjectUpdate();
        creature->setAnimationState("Flee", true, Ogre::Vector3::ZERO, true);
    }
    else if (phase == 1)
    {
        creature->setAnimationState("Idle", true, Ogre::Vector3::ZERO, true);
        spot.mSessionPhase = 0;
    }
    else
    {
        spot.mSessionPhase = 0;
    }
    return false;
}

bool RoomTorture::holdsCaptive(Creature* creature)
{
    // Tests the creature's captivity and not the records, so one that has no device here still
    // counts if it is held for this seat. The null test on the seat keeps a free creature from
    // matching a room without one.
    return creature != nullptr && getSeat() != nullptr && creature->getSeatPrison() == getSeat();
}

BuildingObject* RoomTorture::createSpotObject(ActiveSpotPlace place, Tile* tile)
{
    float rotation = 0.0f;
    switch (place)
    {
    case ActiveSpotPlace::central:
        // An existing record is left alone, since overwriting it would lose the creature assigned
        // to that device.
        if (mTortureSpots.find(tile) == mTortureSpots.end())
            mTortureSpots[tile] = TortureSpot();
        return new BuildingObject(getGameMap(), *this, "TortureObject", tile, static_cast<float>(tile->getX()),
            static_cast<float>(tile->getY()), 0.0f, 0.0f, false, 1.0f, "", true);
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
    return new BuildingObject(getGameMap(), *this, "Chimney", tile, rotation, false, 1.0f, "", true);
}

void RoomTorture::removeSpotObject(ActiveSpotPlace place, Tile* tile)
{
    Room::removeSpotObject(place, tile);
    if (place != ActiveSpotPlace::central)
        return;

    // Wall spots have no record, so only a central spot gets this far.
    auto vanishing = mTortureSpots.find(tile);
    if (vanishing == mTortureSpots.end())
    {
        BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile));
        return;
    }

    Creature* creature = vanishing->second.mCreature;
    if (creature != nullptr)
    {
        bool handedOver = false;
        for (auto& pair : mTortureSpots)
        {
            // The vanishing record is still in the map but holds the creature, so this test skips
            // it too and the creature cannot be handed back to the device being removed.
            if (pair.second.mCreature != nullptr)
                continue;
            pair.second = TortureSpot();
            if (!handedOver)
            {
                // It keeps its captivity and walks to the new device at its next step.
                pair.second.mCreature = creature;
                handedOver = true;
            }
        }
        if (!handedOver)
        {
            // Clearing the actions is expected to free the record through removeCreatureUsingRoom;
            // the test that follows logs the case where the creature is still in it.
            creature->clearActionQueue();
            if (vanishing->second.mCreature == creature)
                BD_LOG_ERR("room=" + logText(getName()) + ", tile=" + Tile::displayAsString(tile) + ", creature="
                    + logText(creature->getName()));
        }
    }
    // Erased last, because the code above still reads the creature through this iterator.
    mTortureSpots.erase(vanishing);
}

// ---- factory --------------------------------------------------------------------------------

const std::string& RoomTortureFactory::getName() const
{
    return TORTURE_NAME;
}

const std::string& RoomTortureFactory::getNameReadable() const
{
    return TORTURE_NAME_READABLE;
}

int32_t RoomTortureFactory::getCostPerTile() const
{
    return roomConfigInt32("TortureCostPerTile");
}

Room* RoomTortureFactory::createRoom(GameMap* gameMap) const
{
    return new RoomTorture(gameMap);
}

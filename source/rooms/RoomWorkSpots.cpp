/*
 * Moves work spots between a room's free list and its map from creature to spot, and carries out
 * the steps of working at one. assignSpot draws a spot from the list into the map and releaseSpot
 * puts it back, so a spot belongs in one of the two at a time. In between, reachWorkTile tells
 * whether the creature stands where it has to, while animations, efficiency and costs are separate
 * steps for the caller. The lists belong to the calling room, and failures go to the log function
 * it passes in.
 */
#include "rooms/RoomWorkSpots.h"

#include "entities/BuildingObject.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "rooms/Room.h"
#include "rooms/RoomManager.h"
#include "utils/Helper.h"
#include "utils/LogText.h"
#include "utils/Random.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace RoomWorkSpots
{
Tile* takeRandomSpot(std::vector<Tile*>& spots)
{
    if (spots.empty())
        return nullptr;
    // Both bounds can be drawn, hence the - 1; the empty list is ruled out above, as it would give
    // the range 0 to -1.
    const int32_t index = Random::uniformInt(0, static_cast<int32_t>(spots.size()) - 1);
    Tile* spot = spots[static_cast<size_t>(index)];
    spots.erase(spots.begin() + index);
    return spot;
}

void walkToWorkPosition(Creature& creature, Tile& spot, float offsetX, float offsetY, const std::string& emptyPathText,
    const CriticalLog& log)
{
    const Ogre::Vector2 workPosition(static_cast<float>(spot.getX()) + offsetX, static_cast<float>(spot.getY()) + offsetY);
    const Ogre::Vector3& position = creature.getPosition();
    // An exact comparison is enough, because the last point of the walk below is this same
    // position.
    if (position.x == workPosition.x && position.y == workPosition.y)
        return;

    GameMap* gameMap = creature.getGameMap();
    std::list<Tile*> path = gameMap->pathBetweenTiles(creature.getPositionTile(), &spot, &creature, creature.getSeat(),
        false);
    if (path.empty())
    {
        log(emptyPathText);
        return;
    }

    std::vector<Ogre::Vector2> positions;
    MovableGameEntity::tilePathToPositions(path, positions, true);
    // The path leads only to the spot's tile; this last point brings the creature to its offset
    // beside or on it.
    positions.push_back(workPosition);
    creature.setWalkPath(EntityAnimation::walkAnim, EntityAnimation::idleAnim, true, true, positions, false);
}

bool reachWorkTile(Room& room, Creature& creature, Tile& spot, float offsetX, float offsetY,
    BuildingObject*& object, const CriticalLog& log)
{
    // Reset first, so that the caller never keeps an old object after a false result.
    object = nullptr;
    Tile* positionTile = creature.getPositionTile();
    if (positionTile == nullptr)
    {
        log("room=" + logText(room.getName()) + ", creature=" + logText(creature.getName()) + ", pos="
            + Helper::toString(creature.getPosition()));
        return false;
    }

    BuildingObject* spotObject = room.getBuildingObjectFromTile(&spot);
    if (spotObject == nullptr)
    {
        log("unexpected null building object");
        return false;
    }

    // The offset may carry the work position onto a neighbouring tile: a spot at x = 10 with an
    // offset of 1 is worked from x = 11. The creature is therefore compared with this tile and not
    // with the spot's own.
    const int32_t workX = Helper::roundFloat(static_cast<float>(spot.getX()) + offsetX);
    const int32_t workY = Helper::roundFloat(static_cast<float>(spot.getY()) + offsetY);
    Tile* workTile = room.getGameMap()->getTile(workX, workY);
    if (workTile == nullptr)
    {
        log("room=" + logText(room.getName()) + ", creature=" + logText(creature.getName()));
        return false;
    }
    // Being on the way is no failure: nothing is logged, and the caller can try again once the
    // creature has arrived.
    if (positionTile != workTile)
    {
        creature.setDestination(workTile);
        return false;
    }

    object = spotObject;
    return true;
}

void playWorkAnimations(Creature& creature, BuildingObject& object, float dirX, float dirY)
{
    Ogre::Vector3 direction(dirX, dirY, 0.0f);
    // Only the direction counts, not the length: (3, 4) becomes (0.6, 0.8).
    direction.normalise();
    creature.setAnimationState(EntityAnimation::attack1Anim, false, direction, true);
    object.setAnimationState("Triggered", false, Ogre::Vector3::ZERO, true);
}

double workEfficiency(const Room& room, const Creature& creature, const CriticalLog& log)
{
    const CreatureDefinition* def = creature.getDefinition();
    if (def == nullptr)
        return 0.0;
    const CreatureRoomAffinity& affinity = def->getRoomAffinity(room.getType());
    if (affinity.mRoomType != room.getType())
    {
        log("name=" + logText(room.getName()) + ", creature=" + logText(creature.getName())
            + ", creatureRoomAffinityType="
            + Helper::toString(static_cast<uint32_t>(affinity.mRoomType)));
    }
    return affinity.mEfficiency;
}

void applyWorkCosts(Creature& creature, double wakefulnessLoss, uint32_t cooldownMin, uint32_t cooldownMax)
{
    creature.setWakefulness(std::max(0.0, creature.getWakefulness() - wakefulnessLoss));
    const uint32_t cooldown = Random::uniformUInt(cooldownMin, cooldownMax);
    // Capped before the cast, since an unsigned value above INT32_MAX would turn into a negative
    // cooldown.
    creature.setJobCooldown(static_cast<int32_t>(std::min<uint32_t>(cooldown, INT32_MAX)));
}

int32_t truncateToInt32(double value)
{
    // NaN and both infinities give 0; only finite values are clamped. So 2.9 gives 2, -2.9 gives
    // -2 and 3e9 gives INT32_MAX. The range is checked before the cast because converting a double
    // that does not fit is undefined behaviour.
    if (!std::isfinite(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (truncated <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(truncated);
}

uint32_t placesLeft(int32_t nbActiveSpots, std::size_t nbUsed)
{
    // Subtracted as signed 64-bit numbers: 3 spots with 5 users give -2 and so 0, where unsigned
    // arithmetic would wrap to a huge count.
    const int64_t left = static_cast<int64_t>(nbActiveSpots) - static_cast<int64_t>(nbUsed);
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

void dropSpot(const Room& room, Tile* tile, const std::map<Creature*, Tile*, EntityNameOrder>& creaturesSpots,
    std::vector<Tile*>& unusedSpots, bool logMissing, const CriticalLog& log)
{
    for (const auto& entry : creaturesSpots)
    {
        if (entry.second == tile)
        {
            Creature* user = entry.first;
            // Ending the user's action can put the spot back on the free list and take its entry
            // out of the map being walked. The loop must therefore stop right after it, and the
            // search of the free list must come later, or the removed spot would remain on offer.
            user->clearActionQueue();
            break;
        }
    }

    auto it = std::find(unusedSpots.begin(), unusedSpots.end(), tile);
    if (it != unusedSpots.end())
        unusedSpots.erase(it);
    else if (logMissing)
        log("name=" + logText(room.getName()) + ", tile=" + Tile::displayAsString(tile));
}

bool assignSpot(const Room& room, Creature& creature, std::vector<Tile*>& unusedSpots,
    std::map<Creature*, Tile*, EntityNameOrder>& creaturesSpots, float offsetX, float offsetY, const CriticalLog& log)
{
    Tile* spot = takeRandomSpot(unusedSpots);
    if (spot == nullptr)
    {
        log("room=" + logText(room.getName()) + ", creature=" + logText(creature.getName()));
        return false;
    }
    // Replaces any entry the creature already has, so an earlier spot must be released first or it
    // would be in neither collection. The entry stays even if no path is found: true means that a
    // spot was taken, not that the creature is on its way.
    creaturesSpots[&creature] = spot;
    walkToWorkPosition(creature, *spot, offsetX, offsetY, "unexpected empty pathToSpot", log);
    return true;
}

void releaseSpot(const Room& room, Creature* creature, std::vector<Tile*>& unusedSpots,
    std::map<Creature*, Tile*, EntityNameOrder>& creaturesSpots, const CriticalLog& log)
{
    auto it = creaturesSpots.find(creature);
    if (it == creaturesSpots.end() || it->second == nullptr)
    {
        log("room=" + logText(room.getName()) + ", creature="
            + (creature != nullptr ? logText(creature->getName()) : std::string("nullptr")));
        return;
    }
    // The spot is read through the iterator, so it is put back before the entry is erased.
    unusedSpots.push_back(it->second);
    creaturesSpots.erase(it);
}

bool canAbsorb(const Room& room, const Room& other, const CriticalLog& log)
{
    if (other.getType() == room.getType())
        return true;
    log("Trying to merge incompatible rooms: " + logText(room.getName()) + ", type="
        + RoomManager::getRoomNameFromRoomType(room.getType()) + ", with " + logText(other.getName()) + ", type="
        + RoomManager::getRoomNameFromRoomType(other.getType()));
    return false;
}

void takeOverSpots(const Room& room, const Room& other, std::vector<Tile*>& unusedSpots,
    std::vector<Tile*>& otherUnusedSpots, const std::map<Creature*, Tile*, EntityNameOrder>& otherCreaturesSpots,
    const CriticalLog& log)
{
    unusedSpots.insert(unusedSpots.end(), otherUnusedSpots.begin(), otherUnusedSpots.end());
    otherUnusedSpots.clear();
    // Users are only reported, not moved: their entries remain in the other room's map.
    if (!otherCreaturesSpots.empty())
        log("room=" + logText(room.getName()) + ", roomAbs=" + logText(other.getName()));
}
}

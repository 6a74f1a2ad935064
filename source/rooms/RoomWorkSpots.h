#ifndef BD_ROOMWORKSPOTS_H
#define BD_ROOMWORKSPOTS_H

// Steps shared by the rooms whose users work at a spot of their own (library, workshop,
// training hall): taking a free spot, walking there, the work animation and its costs.

#include "entities/EntityOrder.h"
#include "rooms/RoomType.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class BuildingObject;
class Creature;
class Room;
class Tile;

namespace RoomWorkSpots
{
//! Writes a CRITICAL line from the calling kind's own source file (its log module).
using CriticalLog = std::function<void(const std::string&)>;

//! Takes a uniformly drawn tile out of the list (the others keep their order); null when empty.
Tile* takeRandomSpot(std::vector<Tile*>& spots);

//! Walks the creature to (spot x + offsetX, spot y + offsetY) along a path to the spot tile,
//! unless it stands there already; logs emptyPathText when no path leads there.
void walkToWorkPosition(Creature& creature, Tile& spot, float offsetX, float offsetY, const std::string& emptyPathText,
    const CriticalLog& log);

//! The work step of a creature at its spot: the creature's position tile, the spot's object
//! and the work tile at the rounded work position are checked (each failure logged as the
//! kinds' texts say); a creature away from the work tile is sent there. True when it stands
//! on the work tile; the object is then set.
bool reachWorkTile(Room& room, Creature& creature, Tile& spot, float offsetX, float offsetY,
    BuildingObject*& object, const CriticalLog& log);

//! The creature strikes toward the direction (normalised) and the object shows its reaction.
void playWorkAnimations(Creature& creature, BuildingObject& object, float dirX, float dirY);

//! The efficiency of the creature's class in the room's kind; a class whose affinity is not
//! of that kind works at the efficiency it has (0 without one), after a CRITICAL line.
double workEfficiency(const Room& room, const Creature& creature, const CriticalLog& log);

//! Lowers the wakefulness (not below 0) and sets a job cooldown drawn between the bounds.
void applyWorkCosts(Creature& creature, double wakefulnessLoss, uint32_t cooldownMin, uint32_t cooldownMax);

//! A double truncated toward zero, clamped to the int32 range.
int32_t truncateToInt32(double value);

//! The spot of a removed object: its user is sent away (ending its use-room action gives the
//! spot back) and the spot leaves the free list; a spot not found there is logged when
//! logMissing.
void dropSpot(const Room& room, Tile* tile, const std::map<Creature*, Tile*, EntityNameOrder>& creaturesSpots,
    std::vector<Tile*>& unusedSpots, bool logMissing, const CriticalLog& log);

//! Gives the creature a random free spot and walks it there; false (logged) when none is free.
bool assignSpot(const Room& room, Creature& creature, std::vector<Tile*>& unusedSpots,
    std::map<Creature*, Tile*, EntityNameOrder>& creaturesSpots, float offsetX, float offsetY, const CriticalLog& log);

//! Puts the creature's spot back among the free ones; logged when it holds none.
void releaseSpot(const Room& room, Creature* creature, std::vector<Tile*>& unusedSpots,
    std::map<Creature*, Tile*, EntityNameOrder>& creaturesSpots, const CriticalLog& log);

//! False (logged) when the other room is of another kind and cannot be absorbed.
bool canAbsorb(const Room& room, const Room& other, const CriticalLog& log);

//! Moves the absorbed room's free spots over; its users, which it should have none of, are logged.
void takeOverSpots(const Room& room, const Room& other, std::vector<Tile*>& unusedSpots,
    std::vector<Tile*>& otherUnusedSpots, const std::map<Creature*, Tile*, EntityNameOrder>& otherCreaturesSpots,
    const CriticalLog& log);

//! a - b without sign going below 0 (the free places of a room).
uint32_t placesLeft(int32_t nbActiveSpots, std::size_t nbUsed);
}

#endif // BD_ROOMWORKSPOTS_H

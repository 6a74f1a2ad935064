#ifndef BD_ROOMCOMMON_H
#define BD_ROOMCOMMON_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class Creature;
class GameEntity;
class Room;
class Seat;
class Tile;

//! Small pieces several room kinds share: room config reads (0 or empty without a config),
//! creature chat lines and the captives of the rooms that hold creatures.
namespace RoomCommon
{
int32_t roomConfigInt32(const std::string& key);
uint32_t roomConfigUInt32(const std::string& key);
double roomConfigDouble(const std::string& key);
std::string roomConfigString(const std::string& key);
//! The configured absolute creature limit of a seat.
uint32_t maxCreaturesPerSeatAbsolute();

//! A creature event chat line to the seat's player, when it is a human still in the game.
void sendCreatureChat(Seat* seat, const std::string& text);
//! The creature's stack is replaced by a forced use of the room (which admits it).
void holdInRoom(Creature* creature, Room& room);
//! The entity's name, "nullptr" for none.
std::string nameOf(const GameEntity* entity);

//! The creatures on the tiles held for the seat, in tile order; none for no seat.
std::vector<Creature*> getCaptives(const std::vector<Tile*>& tiles, const Seat* seat);
//! Post-load: holds each named creature in the room; the names are cleared. Errors are
//! logged under the module of sourcePath.
void restoreCaptives(Room& room, std::vector<std::string>& names, const char* sourcePath);
//! The captives line: count, then tab and name of each.
void exportCaptives(std::ostream& os, const std::vector<Creature*>& captives);
//! Reads the captives line alone (a wrong count cannot swallow the lines after it) and
//! appends its names. Errors are logged under the module of sourcePath.
bool importCaptives(std::istream& is, const Room& room, std::vector<std::string>& names, const char* sourcePath);
} // namespace RoomCommon

#endif // BD_ROOMCOMMON_H

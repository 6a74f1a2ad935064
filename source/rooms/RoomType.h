#ifndef BD_ROOMTYPE_H
#define BD_ROOMTYPE_H

#include <cstdint>
#include <iosfwd>
#include <string>

//! The closed numbering of the room kinds, written to files and packets as its number.
enum class RoomType : uint32_t
{
    nullRoomType = 0,
    dungeonTemple = 1,
    dormitory = 2,
    treasury = 3,
    portal = 4,
    workshop = 5,
    trainingHall = 6,
    library = 7,
    hatchery = 8,
    crypt = 9,
    portalWave = 10,
    prison = 11,
    bridgeWooden = 12,
    bridgeStone = 13,
    arena = 14,
    casino = 15,
    torture = 16
};

constexpr uint32_t NB_ROOM_TYPES = 17;

namespace RoomTypeNames
{
//! The kind's name in files ("Dormitory", "TrainingHall", ...); empty for nullRoomType and
//! for a number outside the numbering.
inline const std::string& name(RoomType type)
{
    static const std::string names[NB_ROOM_TYPES] = {"", "DungeonTemple", "Dormitory", "Treasury",
        "Portal", "Workshop", "TrainingHall", "Library", "Hatchery", "Crypt", "PortalWave", "Prison",
        "WoodenBridge", "StoneBridge", "Arena", "Casino", "Torture"};
    uint32_t index = static_cast<uint32_t>(type);
    return index < NB_ROOM_TYPES ? names[index] : names[0];
}

//! The kind of a name in files (exact match); nullRoomType when no kind bears it.
inline RoomType fromName(const std::string& roomName)
{
    for (uint32_t i = 1; i < NB_ROOM_TYPES; ++i)
    {
        if (name(static_cast<RoomType>(i)) == roomName)
            return static_cast<RoomType>(i);
    }
    return RoomType::nullRoomType;
}
}

//! Reads an unsigned decimal number into the type (no range check: callers check it
//! through the factory table).
std::istream& operator>>(std::istream& is, RoomType& type);
//! Writes the number as an unsigned decimal.
std::ostream& operator<<(std::ostream& os, RoomType type);
//! The number as decimal text.
std::string toString(RoomType type);

#endif // BD_ROOMTYPE_H

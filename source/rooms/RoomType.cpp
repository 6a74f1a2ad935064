/*
 * Streams and prints a room kind as its plain decimal number; a failed read leaves the caller's
 * value as it was.
 */
#include "rooms/RoomType.h"

#include <istream>
#include <ostream>

std::istream& operator>>(std::istream& is, RoomType& type)
{
    uint32_t value = 0;
    if (is >> value)
        type = static_cast<RoomType>(value);
    return is;
}

std::ostream& operator<<(std::ostream& os, RoomType type)
{
    return os << static_cast<uint32_t>(type);
}

std::string toString(RoomType type)
{
    return std::to_string(static_cast<uint32_t>(type));
}

/*
 * Reads and writes the kind of an entity and the reason of a notification as plain numbers, for
 * packets and level files; a number read is not checked against the enum's values.
 */
#include "entities/GameEntityType.h"

#include "network/BDPacket.h"
#include "utils/LogManager.h"

#include <istream>
#include <ostream>

BDPacket& operator<<(BDPacket& os, GameEntityType type)
{
    os << static_cast<int32_t>(type);
    return os;
}

BDPacket& operator>>(BDPacket& is, GameEntityType& type)
{
    int32_t tmp = 0;
    if (is >> tmp)
        type = static_cast<GameEntityType>(tmp);
    else
        BD_LOG_ERR("is >> tmp");
    return is;
}

std::ostream& operator<<(std::ostream& os, GameEntityType type)
{
    os << static_cast<int32_t>(type);
    return os;
}

std::istream& operator>>(std::istream& is, GameEntityType& type)
{
    int32_t tmp = 0;
    if (is >> tmp)
        type = static_cast<GameEntityType>(tmp);
    return is;
}

BDPacket& operator<<(BDPacket& os, EntityNotificationReason reason)
{
    os << static_cast<uint32_t>(reason);
    return os;
}

BDPacket& operator>>(BDPacket& is, EntityNotificationReason& reason)
{
    // Starting at 0 gives the reason a defined value even if the read stores nothing, since tmp is
    // assigned without a test.
    uint32_t tmp = 0;
    is >> tmp;
    reason = static_cast<EntityNotificationReason>(tmp);
    return is;
}

/*
 * Gives server notifications their form in a packet and their names for logs. The constructor
 * writes the type first, so a receiver reads it before anything else and knows what follows. The
 * two stream operators must agree on the width, an int32_t.
 */
#include "network/ServerNotification.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <array>

namespace
{
// Indexed by the enum's value, so the order must match the enum's. Too many names won't compile,
// but too few leave null pointers at the end, which typeToString would turn into a string.
const std::array<const char*, nbServerNotificationTypes> serverNotificationNames = {
    "loadLevel",
    "pickNick",
    "addPlayers",
    "removePlayers",
    "startGameMode",
    "newMap",
    "addClass",
    "clientAccepted",
    "clientRejected",
    "seatConfigurationRefresh",
    "playerConfigChange",
    "chat",
    "chatServer",
    "turnStarted",
    "animatedObjectSetWalkPath",
    "setObjectAnimationState",
    "entityPickedUp",
    "entityDropped",
    "entityTeleported",
    "entitySlapped",
    "playerFighting",
    "playerNoMoreFighting",
    "addEntity",
    "removeEntity",
    "entitiesRefresh",
    "orientEntity",
    "refreshPlayerSeat",
    "setEntityOpacity",
    "notifyCreatureInfo",
    "notifyTileInfo",
    "refreshCreatureVisDebug",
    "restoreEverVisitedTiles",
    "refreshSeatVisDebug",
    "playSpatialSound",
    "playRelativeSound",
    "pingCreateAllEntities",
    "pingCreateDraggableTileContainer",
    "pingDeleteDraggableTileContainer",
    "pingEditorAskSetRoundedPositionDraggableTileContainer",
    "markTiles",
    "refreshTiles",
    "refreshVisibleTiles",
    "revealTiles",
    "revealTraps",
    "carryEntity",
    "releaseCarriedEntity",
    "skillTree",
    "skillsDone",
    "setPlayerSettings",
    "setSpellCooldown",
    "playerEvents",
    "displayText",
    "exit",
};
}

BDPacket& operator<<(BDPacket& os, ServerNotificationType type)
{
    os << static_cast<int32_t>(type);
    return os;
}

BDPacket& operator>>(BDPacket& is, ServerNotificationType& type)
{
    int32_t tmp = 0;
    is >> tmp;
    type = static_cast<ServerNotificationType>(tmp);
    return is;
}

ServerNotification::ServerNotification(ServerNotificationType type, Player* targetPlayer) :
    mType(type), mTargetPlayer(targetPlayer)
{
    mPacket << type;
}

std::string ServerNotification::typeToString(ServerNotificationType type)
{
    int32_t value = static_cast<int32_t>(type);
    // A type read from a packet is cast unchecked and may hold any int32_t, so both ends are
    // tested: -1 as a size_t would index far past the table. Unknown values give an empty string.
    if (value < 0 || value >= nbServerNotificationTypes)
    {
        BD_LOG_ERR("Unknown enum for ServerNotificationType=" + Helper::toString(value));
        return std::string();
    }
    return serverNotificationNames[static_cast<std::size_t>(value)];
}

/*
 * Starts client messages with their type, moves that type through packets as an int32, and names
 * it for the log. The names are found by the type's numeric value, so the table and the enum must
 * change together.
 */
#include "network/ClientNotification.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <array>

namespace
{
// Same order as ClientNotificationType, with no gap: value 6 is chat, so the seventh entry must be
// "chat". An extra entry does not compile, but a missing one leaves a null pointer at the end,
// which typeToString would turn into a std::string.
const std::array<const char*, nbClientNotificationTypes> clientNotificationNames = {
    "hello",
    "levelOK",
    "setNick",
    "readyForSeatConfiguration",
    "seatConfigurationSet",
    "seatConfigurationRefresh",
    "chat",
    "askEntityPickUp",
    "askHandDrop",
    "askMarkTiles",
    "askBuildRoom",
    "askSellRoomTiles",
    "askBuildTrap",
    "askSellTrapTiles",
    "ackNewTurn",
    "askCreatureInfos",
    "askTileInfos",
    "askPickupWorker",
    "askPickupFighter",
    "askSlapEntity",
    "askCastSpell",
    "askSetSkillTree",
    "askSetPlayerSettings",
    "askSaveMap",
    "askExecuteConsoleCommand",
    "notifyTileRevealed",
    "createAllEntities",
    "editorAskChangeTile",
    "editorAskChangeTiles",
    "editorAskCreateDraggableTileContainer",
    "editorAskDeleteDraggableTileContainer",
    "editorAskMoveDeltaDraggableTileContainer",
    "editorAskSetRoundedPositionDraggableTileContainer",
    "editorAskCopyRoom",
    "editorAskBuildRoom",
    "editorAskCopyTrap",
    "editorAskBuildTrap",
    "editorAskBuildTrapWithActivation",
    "editorAskDestroyRoomTiles",
    "editorAskDestroyTrapTiles",
    "editorAskRevealTiles",
    "editorAskRevealRooms",
    "editorAskRevealTraps",
    "editorCreateWorker",
    "editorCreateFighter",
    "editorAskCreateMapLight",
};
}

BDPacket& operator<<(BDPacket& os, ClientNotificationType type)
{
    os << static_cast<int32_t>(type);
    return os;
}

BDPacket& operator>>(BDPacket& is, ClientNotificationType& type)
{
    int32_t tmp = 0;
    is >> tmp;
    // The enum's underlying type is int32_t, so the cast keeps a number outside the list, such as
    // 46, unchanged.
    type = static_cast<ClientNotificationType>(tmp);
    return is;
}

ClientNotification::ClientNotification(ClientNotificationType type) : mType(type)
{
    // Written before any field, so the receiver can read the type first and know how to read the
    // rest.
    mPacket << type;
}

std::string ClientNotification::typeToString(ClientNotificationType type)
{
    int32_t value = static_cast<int32_t>(type);
    // Tested while still signed: as a size_t, -1 would become a huge index.
    if (value < 0 || value >= nbClientNotificationTypes)
    {
        BD_LOG_ERR("Unknown enum for ClientNotificationType=" + Helper::toString(value));
        return std::string();
    }
    return clientNotificationNames[static_cast<std::size_t>(value)];
}

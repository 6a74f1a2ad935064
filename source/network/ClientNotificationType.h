#ifndef BD_CLIENTNOTIFICATIONTYPE_H
#define BD_CLIENTNOTIFICATIONTYPE_H

#include <cstdint>

class BDPacket;

//! Client-to-server message types, written as int32. Numbered apart from the server's list.
enum class ClientNotificationType : int32_t
{
    hello = 0,
    levelOK,
    setNick,
    readyForSeatConfiguration,
    seatConfigurationSet,
    seatConfigurationRefresh,
    chat,
    askEntityPickUp,
    askHandDrop,
    askMarkTiles,
    askBuildRoom, // 10
    askSellRoomTiles,
    askBuildTrap,
    askSellTrapTiles,
    ackNewTurn,
    askCreatureInfos,
    askTileInfos,
    askPickupWorker,
    askPickupFighter,
    askSlapEntity,
    askCastSpell, // 20
    askSetSkillTree,
    askSetPlayerSettings,
    askSaveMap,
    askExecuteConsoleCommand,
    notifyTileRevealed,
    createAllEntities,
    editorAskChangeTile,
    editorAskChangeTiles,
    editorAskCreateDraggableTileContainer,
    editorAskDeleteDraggableTileContainer, // 30
    editorAskMoveDeltaDraggableTileContainer,
    editorAskSetRoundedPositionDraggableTileContainer,
    editorAskCopyRoom,
    editorAskBuildRoom,
    editorAskCopyTrap,
    editorAskBuildTrap,
    editorAskBuildTrapWithActivation,
    editorAskDestroyRoomTiles,
    editorAskDestroyTrapTiles,
    editorAskRevealTiles, // 40
    editorAskRevealRooms,
    editorAskRevealTraps,
    editorCreateWorker,
    editorCreateFighter,
    editorAskCreateMapLight // 45
};

//! Number of values (0 to 45).
constexpr int32_t nbClientNotificationTypes = 46;

//! Written as an int32.
BDPacket& operator<<(BDPacket& os, ClientNotificationType type);
//! Reads an int32 and stores it unchecked (the handler's switch catches unknown values).
BDPacket& operator>>(BDPacket& is, ClientNotificationType& type);

#endif // BD_CLIENTNOTIFICATIONTYPE_H

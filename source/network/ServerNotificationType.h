#ifndef BD_SERVERNOTIFICATIONTYPE_H
#define BD_SERVERNOTIFICATIONTYPE_H

#include <cstdint>

class BDPacket;

//! Server-to-client message types, written as int32. Numbered apart from the client's list.
//! exit is never sent: it is the server's own stop marker in its outgoing queue.
enum class ServerNotificationType : int32_t
{
    loadLevel = 0,
    pickNick,
    addPlayers,
    removePlayers,
    startGameMode,
    newMap,
    addClass,
    clientAccepted,
    clientRejected,
    seatConfigurationRefresh,
    playerConfigChange, // 10
    chat,
    chatServer,
    turnStarted,
    animatedObjectSetWalkPath,
    setObjectAnimationState,
    entityPickedUp,
    entityDropped,
    entityTeleported,
    entitySlapped,
    playerFighting, // 20
    playerNoMoreFighting,
    addEntity,
    removeEntity,
    entitiesRefresh,
    orientEntity,
    refreshPlayerSeat,
    setEntityOpacity,
    notifyCreatureInfo,
    notifyTileInfo,
    refreshCreatureVisDebug, // 30
    restoreEverVisitedTiles,
    refreshSeatVisDebug,
    playSpatialSound,
    playRelativeSound,
    pingCreateAllEntities,
    pingCreateDraggableTileContainer,
    pingDeleteDraggableTileContainer,
    pingEditorAskSetRoundedPositionDraggableTileContainer,
    markTiles,
    refreshTiles, // 40
    refreshVisibleTiles,
    revealTiles,
    revealTraps,
    carryEntity,
    releaseCarriedEntity,
    skillTree,
    skillsDone,
    setPlayerSettings,
    setSpellCooldown,
    playerEvents, // 50
    displayText,
    exit // 52
};

//! Number of values (0 to 52).
constexpr int32_t nbServerNotificationTypes = 53;

//! Written as an int32.
BDPacket& operator<<(BDPacket& os, ServerNotificationType type);
//! Reads an int32 and stores it unchecked (the handler's switch catches unknown values).
BDPacket& operator>>(BDPacket& is, ServerNotificationType& type);

#endif // BD_SERVERNOTIFICATIONTYPE_H

#ifndef BD_ACTIONCHECKS_H
#define BD_ACTIONCHECKS_H

// The in-game and editor screens run the client-side checks of the local player's actions
// through these calls: each reads the input manager, runs the room, trap or spell check on
// the client map, shows its text and selection through the screen's InputCommand and queues
// its request with the client. The checks themselves live with their kinds
// (game/ActionCheck.h).

#include "game/ActionCheck.h"

#include <cstdint>

class BDClient;
class GameMap;
class InputCommand;
class InputManager;
class PlayerSelection;
enum class RoomType : uint32_t;
enum class SpellType : uint32_t;
enum class TrapType : uint32_t;

namespace ActionChecks
{
//! The pointer state a check reads: tile under the pointer, drag start, command state,
//! ground point and the editor's chosen seat.
ActionCheckInput inputFrom(const InputManager& inputManager);

//! Applies a check's answer: the selection (rectangle, list or cleared) and the text
//! (white or red) through the screen, and the request queued with the client (dropped
//! without one).
void apply(ActionCheckResult& result, InputCommand& command, BDClient* client);

// ---- in-game screen ----
void buildRoom(GameMap* gameMap, RoomType type, const InputManager& inputManager, InputCommand& command);
void sellRoomTiles(GameMap* gameMap, const InputManager& inputManager, InputCommand& command);
void buildTrap(GameMap* gameMap, TrapType type, const InputManager& inputManager, InputCommand& command);
void sellTrapTiles(GameMap* gameMap, const InputManager& inputManager, InputCommand& command);
void castSpell(GameMap* gameMap, SpellType type, const InputManager& inputManager, InputCommand& command);

//! The check of the selection's action: build room (1), build trap (2), cast spell (3),
//! sell room (6) or sell trap (7). False, with nothing done, for the other actions (none,
//! dig, ...), which the screen handles itself.
bool applyGameAction(GameMap* gameMap, const PlayerSelection& selection, const InputManager& inputManager,
    InputCommand& command);

// ---- editor ----
void buildRoomEditor(GameMap* gameMap, RoomType type, const InputManager& inputManager, InputCommand& command);
void removeRoomTilesEditor(GameMap* gameMap, const InputManager& inputManager, InputCommand& command);
void buildTrapEditor(GameMap* gameMap, TrapType type, const InputManager& inputManager, InputCommand& command);
void removeTrapTilesEditor(GameMap* gameMap, const InputManager& inputManager, InputCommand& command);

//! The editor's checks of the selection's action: build room (1), build trap (2), remove
//! room tiles (6) or remove trap tiles (7). False for the other actions.
bool applyEditorAction(GameMap* gameMap, const PlayerSelection& selection, const InputManager& inputManager,
    InputCommand& command);
}

#endif // BD_ACTIONCHECKS_H

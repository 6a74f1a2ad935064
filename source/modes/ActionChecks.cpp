/*
 * Connects the player's current action with the check that belongs to it. applyGameAction and
 * applyEditorAction choose a wrapper from the selection; the wrapper binds the map and type to a
 * check of the room, trap or spell manager; run feeds it a snapshot of the input and passes its
 * result to apply. The checks receive neither the InputCommand nor the client: what they want
 * selected, shown or sent goes through the ActionCheckResult.
 */
#include "modes/ActionChecks.h"

#include "game/PlayerSelection.h"
#include "modes/InputCommand.h"
#include "modes/InputManager.h"
#include "network/BDClient.h"
#include "network/ClientNotification.h"
#include "rooms/RoomManager.h"
#include "spells/SpellManager.h"
#include "traps/TrapManager.h"

#include <OgreColourValue.h>

#include <functional>

namespace
{
using Check = std::function<void(const ActionCheckInput&, ActionCheckResult&)>;

// The check is called before this returns, which is why the wrappers below can capture their
// arguments by reference. Each run starts with a fresh result, so nothing is carried over from an
// earlier action.
void run(const InputManager& inputManager, InputCommand& command, const Check& check)
{
    ActionCheckResult result;
    check(ActionChecks::inputFrom(inputManager), result);
    ActionChecks::apply(result, command, BDClient::getSingletonPtr());
}
}

// Copies the values, so that a check depends on this snapshot and not on the input manager itself.
// Of the pointer's ground position only x and y are taken.
ActionCheckInput ActionChecks::inputFrom(const InputManager& inputManager)
{
    ActionCheckInput input;
    input.mMouseX = inputManager.mXPos;
    input.mMouseY = inputManager.mYPos;
    input.mDragStartX = inputManager.mLStartDragX;
    input.mDragStartY = inputManager.mLStartDragY;
    input.mCommand = inputManager.mCommandState;
    input.mMouseWorldX = inputManager.mMouseGroundPosition.x;
    input.mMouseWorldY = inputManager.mMouseGroundPosition.y;
    input.mEditorSeatId = inputManager.mSeatIdSelected;
    return input;
}

// Carries out a result in a fixed order: tile selection, text, then request. The result is changed
// on the way, as its request is used up, so applying it again would send nothing.
void ActionChecks::apply(ActionCheckResult& result, InputCommand& command, BDClient* client)
{
    switch (result.mSelect)
    {
    // None leaves the present selection as it is; a check that wants it gone has to say clear.
    case ActionCheckResult::Select::none:
        break;
    case ActionCheckResult::Select::rectangle:
        command.selectTileRectangle(result.mX1, result.mY1, result.mX2, result.mY2);
        break;
    case ActionCheckResult::Select::list:
        command.selectTileList(result.mTiles);
        break;
    case ActionCheckResult::Select::clear:
        command.clearTileSelection();
        break;
    }
    if (result.mHasText)
        command.showText(result.mTextRed ? Ogre::ColourValue::Red : Ogre::ColourValue::White, result.mText);
    // release() hands the raw pointer to the client's queue, so the result no longer owns the
    // request.
    if (result.mRequest != nullptr && client != nullptr)
        client->queueClientNotification(result.mRequest.release());
    // Without a client the request is still held here and is destroyed unsent. After release()
    // this does nothing.
    result.mRequest.reset();
}

void ActionChecks::buildRoom(GameMap* gameMap, RoomType type, const InputManager& inputManager, InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        RoomManager::checkBuildRoom(gameMap, type, input, result);
    });
}

// Takes no room type: the check gets only the map and the input to go by.
void ActionChecks::sellRoomTiles(GameMap* gameMap, const InputManager& inputManager, InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        RoomManager::checkSellRoomTiles(gameMap, input, result);
    });
}

void ActionChecks::buildTrap(GameMap* gameMap, TrapType type, const InputManager& inputManager, InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        TrapManager::checkBuildTrap(gameMap, type, input, result);
    });
}

void ActionChecks::sellTrapTiles(GameMap* gameMap, const InputManager& inputManager, InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        TrapManager::checkSellTrapTiles(gameMap, input, result);
    });
}

void ActionChecks::castSpell(GameMap* gameMap, SpellType type, const InputManager& inputManager,
    InputCommand& command)
{
    // The type is bound in the lambda because run knows only checks that take an input and a
    // result.
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        SpellManager::checkSpellCast(gameMap, type, input, result);
    });
}

// True means that the selected action has a check and that it ran, not that the check allowed
// anything; a refusal is visible only through the command.
bool ActionChecks::applyGameAction(GameMap* gameMap, const PlayerSelection& selection,
    const InputManager& inputManager, InputCommand& command)
{
    switch (selection.getCurrentAction())
    {
    case SelectedAction::buildRoom:
        buildRoom(gameMap, selection.getNewRoomType(), inputManager, command);
        return true;
    case SelectedAction::buildTrap:
        buildTrap(gameMap, selection.getNewTrapType(), inputManager, command);
        return true;
    case SelectedAction::castSpell:
        castSpell(gameMap, selection.getNewSpellType(), inputManager, command);
        return true;
    case SelectedAction::destroyRoom:
        sellRoomTiles(gameMap, inputManager, command);
        return true;
    case SelectedAction::destroyTrap:
        sellTrapTiles(gameMap, inputManager, command);
        return true;
    // With any other selection the command is left untouched, and false tells the caller that
    // nothing was checked.
    default:
        return false;
    }
}

// The editor's wrappers use the same snapshot and the same apply as the game's. Only the manager
// function called differs, so a change to run or apply affects both.
void ActionChecks::buildRoomEditor(GameMap* gameMap, RoomType type, const InputManager& inputManager,
    InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        RoomManager::checkBuildRoomEditor(gameMap, type, input, result);
    });
}

void ActionChecks::removeRoomTilesEditor(GameMap* gameMap, const InputManager& inputManager, InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        RoomManager::checkSellRoomTilesEditor(gameMap, input, result);
    });
}

void ActionChecks::buildTrapEditor(GameMap* gameMap, TrapType type, const InputManager& inputManager,
    InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        TrapManager::checkBuildTrapEditor(gameMap, type, input, result);
    });
}

void ActionChecks::removeTrapTilesEditor(GameMap* gameMap, const InputManager& inputManager, InputCommand& command)
{
    run(inputManager, command, [&](const ActionCheckInput& input, ActionCheckResult& result) {
        TrapManager::checkSellTrapTilesEditor(gameMap, input, result);
    });
}

// The editor's counterpart of applyGameAction, with the same meaning of the result. Spells have no
// case here: castSpell falls to the default and returns false.
bool ActionChecks::applyEditorAction(GameMap* gameMap, const PlayerSelection& selection,
    const InputManager& inputManager, InputCommand& command)
{
    switch (selection.getCurrentAction())
    {
    case SelectedAction::buildRoom:
        buildRoomEditor(gameMap, selection.getNewRoomType(), inputManager, command);
        return true;
    case SelectedAction::buildTrap:
        buildTrapEditor(gameMap, selection.getNewTrapType(), inputManager, command);
        return true;
    case SelectedAction::destroyRoom:
        removeRoomTilesEditor(gameMap, inputManager, command);
        return true;
    case SelectedAction::destroyTrap:
        removeTrapTilesEditor(gameMap, inputManager, command);
        return true;
    default:
        return false;
    }
}

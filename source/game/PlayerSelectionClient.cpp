// The client half of PlayerSelection: the input manager lives with the screens.

#include "game/PlayerSelection.h"

#include "entities/Tile.h"
#include "modes/InputManager.h"

void PlayerSelection::publishWantedEntity(int32_t wanted)
{
    if (InputManager* inputManager = InputManager::getSingletonPtr())
        inputManager->mHoverKind = static_cast<SelectionEntityWanted>(wanted);
}

#ifndef BD_INPUTCOMMAND_H
#define BD_INPUTCOMMAND_H

#include <cstdint>
#include <string>
#include <vector>

namespace Ogre
{
class ColourValue;
}

class Tile;

//! What the in-game and editor screens offer the client-side checks of rooms, traps and
//! spells and the client's message handler: marking the local player's selected tiles and
//! writing the text that follows the mouse pointer.
class InputCommand
{
public:
    virtual ~InputCommand() = default;
    //! Clears the selection, then selects every tile of the rectangle between the corners.
    virtual void selectTileRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    //! Clears the selection, then selects the listed tiles.
    virtual void selectTileList(const std::vector<Tile*>& tiles) = 0;
    //! Unselects every tile of the client map.
    virtual void clearTileSelection() = 0;
    //! Sets the pointer text and its colour.
    virtual void showText(const Ogre::ColourValue& colour, const std::string& text) = 0;
};

#endif // BD_INPUTCOMMAND_H

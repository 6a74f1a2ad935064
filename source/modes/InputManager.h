#ifndef BD_INPUTMANAGER_H
#define BD_INPUTMANAGER_H

#include "game/ActionCheck.h"
#include "utils/Singleton.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>
#include <OISKeyboard.h>

#include <cstdint>
#include <memory>

namespace Ogre
{
class RenderWindow;
class SceneNode;
}
namespace sf
{
class Event;
}

class AbstractApplicationMode;
class Creature;
class SFMLToOISListener;
class Tile;
enum class SelectionEntityWanted : int32_t;

//! Stands for the keyboard. While a key event is handled it holds the modifiers that the
//! event carries, the ones held when the key went down: a quick Shift+1 is over on the live
//! keyboard before a slow frame reads its events. Outside key events the live state is read.
class KeyboardHandle
{
public:
    bool mInKeyEvent = false;
    bool mShift = false;
    bool mCtrl = false;
    bool mAlt = false;
};

//! The client's input state shared by the in-game and editor screens, and the entry of
//! window events into the input road. One instance, held by the ModeManager.
class InputManager : public Singleton<InputManager>
{
public:
    static constexpr int NB_BOOKMARKS = 10;

    //! The window's size starts the mouse state (0 x 0 without a window).
    explicit InputManager(Ogre::RenderWindow* renderWindow);
    ~InputManager();

    //! Hands one window event to the listener; its answer.
    bool handleEvent(const sf::Event& event);

    //! True when the modifier's key is down: Shift (1), Ctrl (16) or Alt (256), either side;
    //! false for any other value. During a key event, as that event carries it; otherwise (or
    //! without a keyboard) on the live keyboard.
    static bool isModifierDown(const KeyboardHandle* keyboard, OIS::Keyboard::Modifier modifier);

    //! Camera bookmark of a digit key (KC_1 is bookmark 0 ... KC_0 bookmark 9): with
    //! store, keeps the node's position and orientation and its first child's
    //! orientation; otherwise puts back a kept bookmark. False when nothing was done.
    bool handleCameraBookmarkKey(OIS::KeyCode key, bool store, Ogre::SceneNode* cameraNode);

    SFMLToOISListener& getListener() { return *mListener; }
    KeyboardHandle* getKeyboard() const { return mKeyboard.get(); }
    //! Makes the mode the receiver of every following event.
    void setInputFocus(AbstractApplicationMode* mode);
    AbstractApplicationMode* getCurrentListener() const { return mCurrentListener; }

    //! The mouse moved over the tile: the creature of the hover kind nearest to the mouse's
    //! ground point there is drawn brighter, the one before loses its highlight.
    void hoverTile(const Tile* tile);
    //! A creature of the client's map moved: when it stands on the tile under the mouse and
    //! is now the nearest one there, it lights up; when it left that tile while highlighted,
    //! it goes dark.
    void notifyCreatureMoved(Creature* creature);
    //! A creature leaves the client's map (out of sight, dead and gone, the map cleared): it
    //! is hovered no more, so that nothing uses it once it is deleted.
    void notifyCreatureRemoved(const Creature* creature);
    //! The pointer is over the map, above the tile: the tile under the mouse from now on.
    void setTileUnderMouse(int32_t x, int32_t y);
    //! The pointer went from the map onto a window of the GUI: no creature is hovered, and none
    //! lights up under it, until it is over a tile of the map again. (The tile under the mouse
    //! stays the last one: a drag begun on the map ends there.)
    void leaveMap();
    //! Whether the pointer is over a tile of the map (not a GUI window) since its last move there.
    bool isPointerOnMap() const { return mPointerOnMap; }

    // The state below is read and written directly by the screens.
    bool mBookmarkSet[NB_BOOKMARKS];
    Ogre::Vector3 mBookmarkPosition[NB_BOOKMARKS];
    Ogre::Quaternion mBookmarkOrientation[NB_BOOKMARKS];
    Ogre::Quaternion mBookmarkChildOrientation[NB_BOOKMARKS];

    //! Left or right button held over the map; middle button held (the camera follows).
    bool mLMouseDown;
    bool mRMouseDown;
    bool mMMouseDown;
    //! The last press went to a GUI window: its release is not applied to the map.
    bool mMouseDownOnCEGUIWindow;
    //! Editor: a grabbed tile container is being dragged.
    bool mContainerDragged;
    //! Where the ray through the cursor meets the ground (x and y are map coordinates).
    Ogre::Vector3 mMouseGroundPosition;
    //! Editor: where the ray met the container's box at the press.
    Ogre::Vector3 mGrabPoint;
    //! Tile under the mouse.
    int32_t mXPos;
    int32_t mYPos;
    //! Drag start tile: follows the tile under the mouse while the left button is up.
    int32_t mLStartDragX;
    int32_t mLStartDragY;
    //! Editor: drag start of the right button, seat of the brushes, grab offset.
    int32_t mRStartDragX;
    int32_t mRStartDragY;
    int32_t mSeatIdSelected;
    float mGrabOffsetX;
    float mGrabOffsetY;
    InputCommandState mCommandState;
    //! Creature drawn brighter under the mouse (not owned, may be null; cleared when it
    //! leaves the client's map).
    Creature* mEntityHovered;
    //! The kind of entity the cursor picks out (7 at start).
    SelectionEntityWanted mHoverKind;

private:
    //! Moves the highlight to the creature (or to none).
    void setHovered(Creature* creature);
    //! The creature of the hover kind on the tile nearest to the mouse's ground point.
    Creature* nearestUnderMouse(const Tile& tile) const;

    std::unique_ptr<KeyboardHandle> mKeyboard;
    bool mPointerOnMap;
    AbstractApplicationMode* mCurrentListener;
    std::unique_ptr<SFMLToOISListener> mListener;
};

#endif // BD_INPUTMANAGER_H

/*
 * Passes window events to a listener that feeds the focused mode, and keeps the mouse, drag,
 * camera bookmark and hover state that the screens share. The hover part rests on the ground
 * point, the tile coordinates and the on-map flag: a mode must bring these up to date before it
 * asks for a hover, because the nearest creature is worked out from them. Mouse moves, creature
 * moves and creature removals all change the highlight through one private setter, so at most one
 * creature is held as hovered.
 */
#include "modes/InputManager.h"

#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "modes/SFMLToOISListener.h"
#include "utils/LogManager.h"

#include <OgreRenderWindow.h>
#include <OgreSceneNode.h>
#include <SFML/Window/Keyboard.hpp>

InputManager::InputManager(Ogre::RenderWindow* renderWindow)
    : mLMouseDown(false)
    , mRMouseDown(false)
    , mMMouseDown(false)
    , mMouseDownOnCEGUIWindow(false)
    , mContainerDragged(false)
    , mMouseGroundPosition(Ogre::Vector3::ZERO)
    , mGrabPoint(Ogre::Vector3::ZERO)
    , mXPos(0)
    , mYPos(0)
    , mLStartDragX(0)
    , mLStartDragY(0)
    , mRStartDragX(0)
    , mRStartDragY(0)
    , mSeatIdSelected(0)
    , mGrabOffsetX(0.0f)
    , mGrabOffsetY(0.0f)
    , mCommandState(InputCommandState::infoOnly)
    , mEntityHovered(nullptr)
    , mHoverKind(static_cast<SelectionEntityWanted>(7))
    , mPointerOnMap(false)
    , mCurrentListener(nullptr)
{
    unsigned int width = 0;
    unsigned int height = 0;
    if (renderWindow != nullptr)
    {
        width = renderWindow->getWidth();
        height = renderWindow->getHeight();
    }
    mListener = std::make_unique<SFMLToOISListener>(nullptr, width, height);
    BD_LOG_INF("*** Initializing OIS - Input Manager ***");
    // The arrays are absent from the initializer list, so they are filled here; the false flags
    // are what make a recall of an unused slot do nothing.
    for (int i = 0; i < NB_BOOKMARKS; ++i)
    {
        mBookmarkSet[i] = false;
        mBookmarkPosition[i] = Ogre::Vector3::ZERO;
        mBookmarkOrientation[i] = Ogre::Quaternion::IDENTITY;
        mBookmarkChildOrientation[i] = Ogre::Quaternion::IDENTITY;
    }
    mKeyboard = std::make_unique<KeyboardHandle>();
    mListener->setKeyboard(mKeyboard.get());
}

InputManager::~InputManager()
{
    BD_LOG_INF("*** Destroying Input Manager ***");
    // The listener holds a raw pointer to the keyboard handle, so it goes first.
    mListener.reset();
    mKeyboard.reset();
}

bool InputManager::handleEvent(const sf::Event& event)
{
    return mListener->handleEvent(event);
}

bool InputManager::isModifierDown(const KeyboardHandle* keyboard, OIS::Keyboard::Modifier modifier)
{
    // Inside a key event the stored flags decide alone: a false flag is the answer even if the key
    // is down by now.
    if (keyboard != nullptr && keyboard->mInKeyEvent)
    {
        switch (modifier)
        {
        case OIS::Keyboard::Shift:
            return keyboard->mShift;
        case OIS::Keyboard::Ctrl:
            return keyboard->mCtrl;
        case OIS::Keyboard::Alt:
            return keyboard->mAlt;
        default:
            return false;
        }
    }
    switch (modifier)
    {
    case OIS::Keyboard::Shift:
        return sf::Keyboard::isKeyPressed(sf::Keyboard::LShift) || sf::Keyboard::isKeyPressed(sf::Keyboard::RShift);
    case OIS::Keyboard::Ctrl:
        return sf::Keyboard::isKeyPressed(sf::Keyboard::LControl) || sf::Keyboard::isKeyPressed(sf::Keyboard::RControl);
    case OIS::Keyboard::Alt:
        return sf::Keyboard::isKeyPressed(sf::Keyboard::LAlt) || sf::Keyboard::isKeyPressed(sf::Keyboard::RAlt);
    default:
        return false;
    }
}

bool InputManager::handleCameraBookmarkKey(OIS::KeyCode key, bool store, Ogre::SceneNode* cameraNode)
{
    // OIS numbers the digit row consecutively from KC_1 = 2 to KC_0 = 11, so KC_5 gives 4 and KC_0
    // gives 9. Escape (1) gives -1 and minus (12) gives 10, and both are refused.
    const int index = static_cast<int>(key) - static_cast<int>(OIS::KC_1);
    if (index < 0 || index >= NB_BOOKMARKS || cameraNode == nullptr)
        return false;

    Ogre::Node* child = cameraNode->numChildren() > 0 ? cameraNode->getChild(0) : nullptr;
    if (store)
    {
        mBookmarkSet[index] = true;
        mBookmarkPosition[index] = cameraNode->getPosition();
        mBookmarkOrientation[index] = cameraNode->getOrientation();
        // Without a child the identity is stored, and a later recall on a node that has a child
        // resets that child to it.
        mBookmarkChildOrientation[index] = child != nullptr ? child->getOrientation() : Ogre::Quaternion::IDENTITY;
        return true;
    }
    if (!mBookmarkSet[index])
        return false;
    cameraNode->setPosition(mBookmarkPosition[index]);
    cameraNode->setOrientation(mBookmarkOrientation[index]);
    if (child != nullptr)
        child->setOrientation(mBookmarkChildOrientation[index]);
    return true;
}

void InputManager::setInputFocus(AbstractApplicationMode* mode)
{
    mCurrentListener = mode;
    mListener->setReceiver(mode);
}

void InputManager::setHovered(Creature* creature)
{
    // Leaving early when nothing changes keeps each addBrighter paired with one removeBrighter.
    // The old creature is called below, so it must still exist at this point.
    if (creature == mEntityHovered)
        return;
    if (mEntityHovered != nullptr)
        mEntityHovered->removeBrighter();
    if (creature != nullptr)
        creature->addBrighter();
    mEntityHovered = creature;
}

// A null tile leaves the highlight as it was, while a tile without a matching creature clears it.
void InputManager::hoverTile(const Tile* tile)
{
    if (tile == nullptr)
        return;
    setHovered(nearestUnderMouse(*tile));
}

Creature* InputManager::nearestUnderMouse(const Tile& tile) const
{
    // The cast turns a closest entity that is not a creature into null, the same result as finding
    // none.
    return dynamic_cast<Creature*>(tile.getClosestEntity(mHoverKind, mMouseGroundPosition.x, mMouseGroundPosition.y));
}

void InputManager::setTileUnderMouse(int32_t x, int32_t y)
{
    mXPos = x;
    mYPos = y;
    mPointerOnMap = true;
}

void InputManager::leaveMap()
{
    mPointerOnMap = false;
    setHovered(nullptr);
}

void InputManager::notifyCreatureMoved(Creature* creature)
{
    // Only the client's world lies under the mouse (not the editor's copy of a region).
    const GameMap* map = creature != nullptr ? creature->getGameMap() : nullptr;
    if (map == nullptr || map->isServerGameMap() || map->getGameMapType() != GameMapType::gameMap)
        return;
    const Tile* tile = creature->getPositionTile();
    if (mPointerOnMap && tile != nullptr && tile->getX() == mXPos && tile->getY() == mYPos)
    {
        // The nearest may be another creature than the one that moved, for instance when the mover
        // stepped away from the pointer within the tile. Unlike in hoverTile, finding none keeps
        // the current highlight.
        if (Creature* nearest = nearestUnderMouse(*tile))
            setHovered(nearest);
        return;
    }
    // Reached when the creature is off the tile under the mouse or the pointer is off the map.
    // With the mouse on tile (4, 7), a highlighted creature stepping to (5, 7) goes dark here;
    // another one left on (4, 7) lights up only at the next hover or move there.
    if (creature == mEntityHovered)
        setHovered(nullptr);
}

void InputManager::notifyCreatureRemoved(const Creature* creature)
{
    // Clearing the highlight calls the creature once more, so this has to run before it is
    // deleted.
    if (creature != nullptr && creature == mEntityHovered)
        setHovered(nullptr);
}

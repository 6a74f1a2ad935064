#include "gamemap/DraggableTileContainer.h"

#include "entities/GameEntity.h"
#include "entities/MovableGameEntity.h"
#include "game/Seat.h"
#include "render/RenderManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <OgreAxisAlignedBox.h>
#include <OgreSceneNode.h>

#include <cmath>

DraggableTileContainer::DraggableTileContainer(bool isServerGameMap) :
    GameMap(isServerGameMap, GameMapType::draggableTileContainer),
    mPosition(0.0f, 0.0f)
{
}

DraggableTileContainer::~DraggableTileContainer()
{
    clearAll();
}

namespace
{
//! The node that carries the container's tiles on a client, or null without a renderer.
Ogre::SceneNode* draggableNode()
{
    RenderManager* renderManager = RenderManager::getSingletonPtr();
    if (renderManager == nullptr)
        return nullptr;
    return renderManager->getDraggableSceneNode();
}

template<typename List>
void reportLeftovers(List& list, const char* listName)
{
    if (list.empty())
        return;
    BD_LOG_ERR(std::string(listName) + " not empty size=" + Helper::toString(static_cast<uint32_t>(list.size())));
    for (const auto* entity : list)
        BD_LOG_ERR("entity not removed=" + logText(entity->getName()));
    list.clear();
}
} // namespace

void DraggableTileContainer::clearAll()
{
    // The tiles are about to disappear: no seat may keep them as changed tiles.
    for (Seat* seat : mSeats)
        seat->clearDraggableTilesStates();

    // The copied rooms and traps go with the container, before the tiles they stand on.
    removeAllRooms();
    removeAllTraps(false);
    removeAllRenderedMovableEntities(false);

    processDeletionQueue();
    freeMapMemory(EntityNotificationReason::draggableTileContainer);
    processDeletionQueue();

    reportLeftovers(mActiveObjects, "mActiveObjects");
    reportLeftovers(mAnimatedObjects, "mAnimatedObjects");
    reportLeftovers(mEntitiesToDelete, "mEntitiesToDelete");
    reportLeftovers(mGameEntityClientUpkeep, "mGameEntityClientUpkeep");
}

Ogre::Vector2 DraggableTileContainer::getPositionOffset() const
{
    if (isServerGameMap())
        return mPosition;
    Ogre::SceneNode* node = draggableNode();
    if (node == nullptr)
        return Ogre::Vector2(0.0f, 0.0f);
    const Ogre::Vector3& pos = node->getPosition();
    return Ogre::Vector2(pos.x, pos.y);
}

bool DraggableTileContainer::isPlaceable(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= MAX_POSITION && std::fabs(y) <= MAX_POSITION;
}

namespace
{
bool refused(float x, float y)
{
    BD_LOG_ERR("Copy of tiles refused at x=" + Helper::toString(x) + ", y=" + Helper::toString(y));
    return false;
}
} // namespace

bool DraggableTileContainer::setPosition(float x, float y)
{
    if (!isPlaceable(x, y))
        return refused(x, y);
    if (isServerGameMap())
    {
        mPosition = Ogre::Vector2(x, y);
        return true;
    }
    Ogre::SceneNode* node = draggableNode();
    if (node == nullptr)
        return true;
    node->setPosition(x, y, node->getPosition().z);
    return true;
}

bool DraggableTileContainer::moveDelta(float dx, float dy)
{
    // The copy stands within bounds already: a step that is not finite or too long leaves them.
    const Ogre::Vector2 from = getPositionOffset();
    return setPosition(from.x + dx, from.y + dy);
}

bool DraggableTileContainer::setRoundedPosition(const Ogre::Vector2& a, const Ogre::Vector2& b)
{
    // Each term is checked: two huge ones of opposite signs could add up to a place in range.
    if (!isPlaceable(a.x, a.y) || !isPlaceable(b.x, b.y))
        return refused(a.x + b.x, a.y + b.y);
    // std::round rounds halves away from zero.
    return setPosition(std::round(a.x + b.x), std::round(a.y + b.y));
}

Ogre::AxisAlignedBox DraggableTileContainer::computeBoundingBox() const
{
    Ogre::Vector3 nodePosition(0.0f, 0.0f, 0.0f);
    if (Ogre::SceneNode* node = draggableNode())
        nodePosition = node->getPosition();
    return boundingBoxAt(nodePosition, getMapSizeX(), getMapSizeY());
}

Ogre::AxisAlignedBox DraggableTileContainer::boundingBoxAt(const Ogre::Vector3& nodePosition, int32_t width,
    int32_t height)
{
    return Ogre::AxisAlignedBox(nodePosition.x - 0.5f, nodePosition.y - 0.5f, nodePosition.z,
        nodePosition.x + static_cast<float>(width) + 0.5f, nodePosition.y + static_cast<float>(height) + 0.5f,
        nodePosition.z + 2.0f);
}

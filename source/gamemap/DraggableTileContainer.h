#ifndef BD_DRAGGABLETILECONTAINER_H
#define BD_DRAGGABLETILECONTAINER_H

#include "gamemap/GameMap.h"

#include <OgreVector.h>

#include <cstdint>

namespace Ogre
{
class AxisAlignedBox;
}

//! The editor's movable copy of a tile region: a map of its own size whose whole content is
//! shifted by an offset. The server keeps the offset in mPosition; a client keeps it in the
//! scene node that holds the container's tiles ("Draggable_scene_node"). The container shares
//! the seats of the map it was made for and never deletes them.
class DraggableTileContainer : public GameMap
{
public:
    explicit DraggableTileContainer(bool isServerGameMap);
    ~DraggableTileContainer() override;

    //! Empties the container: tiles, rooms, traps and map objects; seats and players stay.
    void clearAll() override;
    //! Server: mPosition; client: x and y of the container's scene node.
    Ogre::Vector2 getPositionOffset() const override;

    //! Farthest the copy may stand from the map's origin on either axis: beyond any map, and
    //! near enough that a tile's place plus the offset stays exact in a float and in 32 bits.
    static constexpr float MAX_POSITION = 4.0f * static_cast<float>(MAX_MAP_SIZE);
    //! Both finite and within MAX_POSITION of the origin.
    static bool isPlaceable(float x, float y);

    //! The setters refuse (log, position unchanged, false) a place that is not placeable:
    //! the numbers come from a peer's request or a server's message.
    bool setPosition(float x, float y);
    bool moveDelta(float dx, float dy);
    //! a + b rounded per component to the nearest whole number, halves away from zero.
    bool setRoundedPosition(const Ogre::Vector2& a, const Ogre::Vector2& b);
    //! Client: the box around the container's tiles, from the scene node's position.
    Ogre::AxisAlignedBox computeBoundingBox() const;

    //! The box of a width x height container whose node stands at nodePosition: half a tile
    //! around the tiles, 2 high.
    static Ogre::AxisAlignedBox boundingBoxAt(const Ogre::Vector3& nodePosition, int32_t width, int32_t height);

private:
    Ogre::Vector2 mPosition;
};

#endif // BD_DRAGGABLETILECONTAINER_H

#ifndef BD_CULLINGMANAGER_H
#define BD_CULLINGMANAGER_H

// Keeps only the tiles under a camera's view in the scene graph. The view's ground
// quadrilateral is walked row by row in 20-bit fixed point; each update touches only the
// tiles that entered or left the view. Every manager owns one bit of the tiles' culling mask
// (1 for the screen's camera, 2 for the minimap's), so several can cull one map.

#include "utils/FixedPointVector3.h"

#include <OgreVector.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class GameMap;

namespace Ogre
{
class Camera;
}

//! One view quadrilateral and the state of a walk down it, top row first. After
//! prepareWalk the vertices run clockwise seen from above; the right chain runs down the
//! right-hand side, the left chain down the left-hand side; a horizontal top or bottom edge
//! belongs to neither chain.
class ViewQuadWalker
{
public:
    //! The four vertices, in any order (prepareWalk sorts them).
    void setVertices(const std::vector<FixedPointVector3>& vertices) { mVertices = vertices; }
    const std::vector<FixedPointVector3>& getVertices() const { return mVertices; }

    //! Moves each vertex away from the previous vertex's new position (the first from the
    //! mean) by the factor: the quadrilateral grows and loses equal y values.
    void enlarge(double factor);
    //! Clockwise from above, starting near +y from the centre.
    void sortVertices();
    //! Sorts the vertices and builds both chains.
    void prepareWalk();
    //! Both chains back to their first element.
    void resetWalk();
    //! Moves both chains down to the edges that cross the row y (rows only go down).
    void advanceTo(int64_t y);
    int64_t leftBoundAt(int64_t y) const;
    int64_t rightBoundAt(int64_t y) const;

    //! Indices taken modulo 4 (negative ones after adding 4).
    const FixedPointVector3& vertexAt(int32_t index) const;
    const FixedPointVector3& getTopLeft() const { return vertexAt(mTopLeftIndex); }
    const FixedPointVector3& getTopRight() const { return vertexAt(mTopRightIndex); }
    const FixedPointVector3& getDownLeft() const { return vertexAt(mDownLeftIndex); }
    const FixedPointVector3& getDownRight() const { return vertexAt(mDownRightIndex); }

    std::string debug() const;

private:
    //! x per unit of y in fixed point from a to b; 0 for a horizontal edge.
    static int64_t slope(const FixedPointVector3& a, const FixedPointVector3& b);
    static int64_t boundAt(int64_t y, const std::deque<int64_t>& slopes, size_t slopePosition,
                           const std::deque<int32_t>& vertices, size_t vertexPosition,
                           const std::vector<FixedPointVector3>& points);

    std::deque<int64_t> mRightSlopes;
    std::deque<int64_t> mLeftSlopes;
    size_t mRightSlopePosition = 0;
    size_t mLeftSlopePosition = 0;
    std::deque<int32_t> mRightVertices;
    std::deque<int32_t> mLeftVertices;
    size_t mRightVertexPosition = 0;
    size_t mLeftVertexPosition = 0;
    int32_t mDownRightIndex = 0;
    int32_t mTopRightIndex = 0;
    int32_t mDownLeftIndex = 0;
    int32_t mTopLeftIndex = 0;
    std::vector<FixedPointVector3> mVertices;
};

class CullingManager
{
public:
    //! What updateVisibleTiles does with the two views.
    static constexpr uint32_t HIDE_PREVIOUS = 1;
    static constexpr uint32_t SHOW_CURRENT = 2;
    //! The bits of the screens' manager and of the minimap camera's.
    static constexpr int32_t SCREEN_CULLING_MASK = 1;
    static constexpr int32_t MINIMAP_CULLING_MASK = 2;
    //! How much a view quadrilateral is enlarged before it is walked.
    static constexpr double ENLARGE_FACTOR = 1.0565;
    //! View points are kept within this many tiles of the origin: a camera near the
    //! horizon meets the ground very far away, and the walk must stay in 64 bits.
    static constexpr float MAX_VIEW_DISTANCE = 65536.0f;

    CullingManager(GameMap* gameMap, int32_t cullingMask);
    ~CullingManager();

    //! The four ground points of the camera's view (the corner rays of its frustum) into
    //! points, which must hold four elements; for a ray that misses the ground (at or above
    //! the horizon) the point on the ground under the far end of the ray.
    static bool computeIntersectionPoints(Ogre::Camera* camera, std::vector<Ogre::Vector3>& points);

    //! Shows every tile for this manager, then keeps only those under the view.
    void startTileCulling(Ogre::Camera* camera, const std::vector<Ogre::Vector3>& points);
    //! Shows the tiles that entered the view and hides those that left it (culling on).
    void update(Ogre::Camera* camera, const std::vector<Ogre::Vector3>& points);
    //! Culling off; every tile shown for this manager.
    void stopTileCulling(Ogre::Camera* camera, const std::vector<Ogre::Vector3>& points);

    //! Sets this manager's bit on every tile of the map.
    void showAllTiles(GameMap* gameMap);
    //! Takes every tile node off the scene in one call and clears this manager's bit.
    void hideAllTiles();
    //! The walk over both views (HIDE_PREVIOUS and/or SHOW_CURRENT).
    void updateVisibleTiles(uint32_t flags);

    bool isCullingEnabled() const { return mCullingEnabled; }
    int32_t getCullingMask() const { return mCullingMask; }
    const ViewQuadWalker& getCurrentWalk() const { return mCurrentWalk; }

private:
    //! The current view from the points: fixed point, enlarged, ready to walk.
    void buildCurrentWalk(const std::vector<Ogre::Vector3>& points);

    ViewQuadWalker mCurrentWalk;
    ViewQuadWalker mPreviousWalk;
    GameMap* mGameMap;
    int32_t mCullingMask;
    bool mCullingEnabled = false;
};

#endif // BD_CULLINGMANAGER_H

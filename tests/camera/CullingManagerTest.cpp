// Culling: the view's ground quadrilateral walked over the tile grid. Each case places a
// camera (height, tilt from straight down, heading) over a small map and compares the tiles
// the manager shows with the tiles whose grid point lies inside the enlarged view, computed
// here by exact cross products; the tile nodes must be in the scene exactly for those tiles.
// (The stack's window and engine come with CameraManagerTest.cpp of this program.)

#include "../client/ClientStack.h"
#include "../client/LogCapture.h"

#include "camera/CullingManager.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "render/RenderManager.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{
const int64_t UNIT = FixedPointVector3::ONE;

struct View
{
    float x;
    float y;
    float height;
    float tiltDegrees;    //!< 0 looks straight down; the view leans toward its heading
    float headingDegrees; //!< 0 looks toward +y, 90 toward -x (counter-clockwise from above)
};

std::ostream& operator<<(std::ostream& os, const View& v)
{
    return os << "camera (" << v.x << ", " << v.y << ", " << v.height << ") tilt " << v.tiltDegrees << " heading "
              << v.headingDegrees;
}

//! Inside the convex quadrilateral (clockwise vertices), boundary included.
bool insideQuad(const std::vector<FixedPointVector3>& quad, int64_t x, int64_t y)
{
    for (size_t i = 0; i < quad.size(); ++i)
    {
        const FixedPointVector3& a = quad[i];
        const FixedPointVector3& b = quad[(i + 1) % quad.size()];
        const __int128 cross = static_cast<__int128>(b.mX - a.mX) * (y - a.mY)
            - static_cast<__int128>(b.mY - a.mY) * (x - a.mX);
        if (cross > 0) // left of a clockwise edge: outside
            return false;
    }
    return true;
}

class CullingManagerTest : public ::testing::Test
{
protected:
    CullingManagerTest() : mMap(false, GameMapType::gameMap)
    {
        Ogre::SceneManager* scene = RenderManager::getSingleton().getSceneManager();
        mCamera = scene->createCamera("CullingCamera");
        mCamera->setNearClipDistance(0.02f);
        mCamera->setFarClipDistance(300.0f);
        mCamera->setAspectRatio(16.0f / 9.0f);
        mCameraNode = scene->getRootSceneNode()->createChildSceneNode("CullingCamera_node");
        mCameraNode->attachObject(mCamera);
    }

    ~CullingManagerTest() override { mMap.clearAll(); }

    //! A map whose tiles carry a node under the renderer's tile node, as meshes give them.
    void createMap(int32_t width, int32_t height)
    {
        ASSERT_TRUE(mMap.createNewMap(width, height));
        Ogre::SceneNode* parent = RenderManager::getSingleton().getTileSceneNode();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                Tile* tile = mMap.getTile(x, y);
                Ogre::SceneNode* node = parent->createChildSceneNode(tile->getName() + "_node");
                tile->setEntityNode(node);
                tile->setParentSceneNode(parent);
            }
    }

    std::vector<Ogre::Vector3> look(const View& v)
    {
        mCameraNode->setPosition(v.x, v.y, v.height);
        mCameraNode->setOrientation(Ogre::Quaternion(Ogre::Degree(v.headingDegrees), Ogre::Vector3::UNIT_Z)
            * Ogre::Quaternion(Ogre::Degree(v.tiltDegrees), Ogre::Vector3::UNIT_X));
        std::vector<Ogre::Vector3> points(4, Ogre::Vector3::ZERO);
        EXPECT_TRUE(CullingManager::computeIntersectionPoints(mCamera, points));
        return points;
    }

    //! Every tile shown by the mask bit exactly when its grid point lies in the manager's
    //! current (enlarged) view, and its node in the scene exactly when some bit shows it.
    ::testing::AssertionResult showsExactlyTheView(const CullingManager& manager, uint32_t bit)
    {
        const std::vector<FixedPointVector3>& quad = manager.getCurrentWalk().getVertices();
        std::ostringstream wrong;
        int32_t shown = 0;
        for (int32_t y = 0; y < mMap.getMapSizeY(); ++y)
            for (int32_t x = 0; x < mMap.getMapSizeX(); ++x)
            {
                const Tile* tile = mMap.getTile(x, y);
                const bool expected = insideQuad(quad, x * UNIT, y * UNIT);
                const bool hasBit = (tile->getTileCullingMask() & bit) != 0;
                const bool attached = tile->getEntityNode()->getParentSceneNode() != nullptr;
                shown += hasBit ? 1 : 0;
                if (hasBit != expected)
                    wrong << " tile " << x << "," << y << (expected ? " hidden" : " shown");
                if (attached != (tile->getTileCullingMask() != 0))
                    wrong << " tile " << x << "," << y << " node " << (attached ? "attached" : "detached");
            }
        if (!wrong.str().empty())
            return ::testing::AssertionFailure() << wrong.str();
        return ::testing::AssertionSuccess() << shown << " tiles shown";
    }

    LogCapture mLog;
    ClientStack mStack;
    GameMap mMap;
    Ogre::Camera* mCamera = nullptr;
    Ogre::SceneNode* mCameraNode = nullptr;
};

TEST_F(CullingManagerTest, ShowsExactlyTheTilesUnderTheView)
{
    createMap(40, 30);
    const View views[] = {
        {20, 15, 16, 0, 0},    // straight down: a rectangle
        {20, 8, 16, 25, 0},    // the game's default tilt: a trapezoid with equal top and bottom y
        {20, 8, 16, 25, 45},   // turned: no two edges parallel to the grid
        {20, 15, 5, 40, 90},
        {20, 15, 10, 25, 180},
        {20, 15, 10, 60, 270},
        {12.3f, 7.7f, 3, 10, 33},
        {0, 0, 16, 25, 0},     // across the map's lower-left corner: negative coordinates
        {39.5f, 29.5f, 16, 25, 135},
        {-10, -10, 8, 25, 0},  // beside the map: nothing shown
        {20, 15, 16, 70, 0},   // far toward the horizon: the view reaches past the map's top
    };
    for (const View& view : views)
    {
        CullingManager manager(&mMap, 1);
        manager.startTileCulling(mCamera, look(view));
        EXPECT_TRUE(manager.isCullingEnabled());
        EXPECT_TRUE(showsExactlyTheView(manager, 1)) << view;
        manager.stopTileCulling(mCamera, look(view));
    }
}

TEST_F(CullingManagerTest, MovingTheCameraShowsWhatEntersAndHidesWhatLeaves)
{
    createMap(40, 30);
    const View path[] = {
        {20, 8, 16, 25, 0}, {21, 8, 16, 25, 0}, {21.4f, 9.1f, 16, 25, 0}, {21.4f, 9.1f, 16, 25, 30},
        {21.4f, 9.1f, 12, 40, 90}, {5, 5, 16, 25, 200}, {35, 25, 4, 10, 300}, {20, 8, 16, 25, 0},
    };
    CullingManager manager(&mMap, 1);
    manager.startTileCulling(mCamera, look(path[0]));
    for (const View& view : path)
    {
        manager.update(mCamera, look(view));
        EXPECT_TRUE(showsExactlyTheView(manager, 1)) << "after moving to " << view;
    }
}

TEST_F(CullingManagerTest, AnUnchangedViewTouchesNoTile)
{
    createMap(40, 30);
    const View view{20, 8, 16, 25, 10};
    CullingManager manager(&mMap, 1);
    manager.startTileCulling(mCamera, look(view));
    Tile* inView = mMap.getTile(20, 12);
    ASSERT_NE(inView->getTileCullingMask(), 0u);
    // Cleared behind the manager's back: an update of the same view does not visit it.
    inView->setTileCullingFlags(1, false, true);
    manager.update(mCamera, look(view));
    EXPECT_EQ(inView->getTileCullingMask(), 0u);
}

TEST_F(CullingManagerTest, EachManagerOwnsItsBitAndAStopShowsEverything)
{
    createMap(40, 30);
    // The minimap's manager starts first (as the screens build them), then the screen's.
    CullingManager minimap(&mMap, 2);
    CullingManager screen(&mMap, 1);
    const View minimapView{10, 10, 15, 0, 0};
    const View screenView{30, 20, 8, 25, 0};
    minimap.startTileCulling(mCamera, look(minimapView));
    screen.startTileCulling(mCamera, look(screenView));
    EXPECT_TRUE(showsExactlyTheView(screen, 1));
    EXPECT_TRUE(showsExactlyTheView(minimap, 2)) << "the minimap's tiles stay in the scene through the screen's start";

    screen.stopTileCulling(mCamera, look(screenView));
    EXPECT_FALSE(screen.isCullingEnabled());
    int32_t withoutBit = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            const Tile* tile = mMap.getTile(x, y);
            withoutBit += (tile->getTileCullingMask() & 1) == 0 ? 1 : 0;
            EXPECT_NE(tile->getEntityNode()->getParentSceneNode(), nullptr) << x << "," << y;
        }
    EXPECT_EQ(withoutBit, 0);
    // An update after the stop changes nothing.
    screen.update(mCamera, look(View{1, 1, 3, 0, 0}));
    EXPECT_EQ(mMap.getTile(30, 20)->getTileCullingMask() & 1, 1u);
}

TEST_F(CullingManagerTest, ViewPointsNeedFourSlotsAndARayAboveTheHorizonEndsUnderTheFarPlane)
{
    std::vector<Ogre::Vector3> three(3);
    EXPECT_FALSE(CullingManager::computeIntersectionPoints(mCamera, three));
    EXPECT_EQ(mLog.count("Unexpected size for ogreVectors size=3"), 1);

    // Looking level: the upper rays never reach the ground; their points are on the ground
    // under the far ends of the rays (right and left of the view, at the far clip distance),
    // never the points of an earlier view.
    std::vector<Ogre::Vector3> points(4, Ogre::Vector3(7, 7, 0));
    mCameraNode->setPosition(5, 5, 4);
    mCameraNode->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_X));
    EXPECT_TRUE(CullingManager::computeIntersectionPoints(mCamera, points));
    EXPECT_EQ(mLog.count("I didn't find the intersection point for 0th ray "), 1);
    EXPECT_EQ(mLog.count("I didn't find the intersection point for 1th ray "), 1);
    for (int i : {0, 1})
    {
        EXPECT_EQ(points[i].z, 0.0f);
        EXPECT_NEAR(points[i].y, 5.0f + mCamera->getFarClipDistance(), 1.0f);
    }
    EXPECT_GT(points[0].x, 5.0f);
    EXPECT_LT(points[1].x, 5.0f);
    EXPECT_NEAR(points[2].z, 0.0f, 1e-4f);
    EXPECT_GT(points[2].y, 5.0f);
}

TEST(ViewQuadWalker, EnlargementSeparatesEqualRowsAndTheSortRunsClockwise)
{
    // The trapezoid of a camera looking toward +y: top and bottom edges level.
    ViewQuadWalker walker;
    walker.setVertices({FixedPointVector3(-2 * UNIT, 0, 0), FixedPointVector3(2 * UNIT, 0, 0),
                        FixedPointVector3(4 * UNIT, 6 * UNIT, 0), FixedPointVector3(-4 * UNIT, 6 * UNIT, 0)});
    walker.enlarge(CullingManager::ENLARGE_FACTOR);
    std::vector<int64_t> ys;
    for (const FixedPointVector3& v : walker.getVertices())
        ys.push_back(v.mY);
    std::sort(ys.begin(), ys.end());
    EXPECT_EQ(std::unique(ys.begin(), ys.end()), ys.end()) << "four different y after the enlargement";

    walker.prepareWalk();
    const std::vector<FixedPointVector3>& v = walker.getVertices();
    // Clockwise seen from above: every turn is to the right.
    for (size_t i = 0; i < 4; ++i)
    {
        const FixedPointVector3& a = v[i];
        const FixedPointVector3& b = v[(i + 1) % 4];
        const FixedPointVector3& c = v[(i + 2) % 4];
        const __int128 cross = static_cast<__int128>(b.mX - a.mX) * (c.mY - b.mY)
            - static_cast<__int128>(b.mY - a.mY) * (c.mX - b.mX);
        EXPECT_LT(cross, 0) << "turn at vertex " << (i + 1) % 4;
    }
    // One vertex alone is the highest (and one the lowest): both chains start (end) there.
    EXPECT_GT(walker.getTopLeft().mY, walker.getDownLeft().mY);
    EXPECT_EQ(walker.getTopLeft(), walker.getTopRight());
    EXPECT_EQ(walker.getDownLeft(), walker.getDownRight());
}

TEST(ViewQuadWalker, LevelTopAndBottomEdgesBelongToNoChain)
{
    // A square with grid points on its boundary: all of them count, the walk divides by no 0.
    ViewQuadWalker walker;
    walker.setVertices({FixedPointVector3(UNIT, UNIT, 0), FixedPointVector3(3 * UNIT, UNIT, 0),
                        FixedPointVector3(3 * UNIT, 3 * UNIT, 0), FixedPointVector3(UNIT, 3 * UNIT, 0)});
    walker.prepareWalk();
    walker.resetWalk();
    for (int64_t row = 3; row >= 1; --row)
    {
        walker.advanceTo(row * UNIT);
        EXPECT_EQ(walker.leftBoundAt(row * UNIT), UNIT) << row;
        EXPECT_EQ(walker.rightBoundAt(row * UNIT), 3 * UNIT) << row;
    }
    EXPECT_EQ(walker.getTopLeft().mX, UNIT);
    EXPECT_EQ(walker.getTopRight().mX, 3 * UNIT);
    EXPECT_EQ(walker.getDownLeft().mX, UNIT);
    EXPECT_EQ(walker.getDownRight().mX, 3 * UNIT);
    EXPECT_NE(walker.debug().find(" mTopLeftIndex "), std::string::npos);
}
} // namespace

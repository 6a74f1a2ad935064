/*
 * Finds the ground area a camera sees and switches one culling bit on the map's tiles to match.
 * The four corner rays of the frustum give ground points; these are clamped, converted to fixed
 * point, enlarged and sorted into a left and a right chain of edges. updateVisibleTiles then goes
 * down the map rows, asks both the previous and the current walk for their x bounds, and changes
 * tiles according to its flags. A walk only moves downwards, so it must be reset before each pass,
 * and startTileCulling must run before update has any effect.
 */
#include "camera/CullingManager.h"

#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "render/RenderManager.h"
#include "utils/LogManager.h"

#include <OgreCamera.h>
#include <OgrePlane.h>
#include <OgreRay.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{
// One tile in fixed point, 2^20 = 1048576, which is why a shift by 20 bits turns a coordinate into
// a tile index.
const int64_t UNIT = FixedPointVector3::ONE;
const Ogre::Plane GROUND_PLANE(Ogre::Vector3::UNIT_Z, 0.0f);

//! The row or column of a fixed-point value: its low 20 bits cleared (toward minus infinity).
int64_t floorUnit(int64_t v)
{
    // Masking rounds negative values down as well, where a division would round toward zero: -0.5
    // tiles (-524288) becomes -1 tile (-1048576), not 0.
    return v & ~(UNIT - 1);
}

// The vertices must not be empty, since their number is the divisor; both callers return early in
// that case.
FixedPointVector3 meanOf(const std::vector<FixedPointVector3>& vertices)
{
    FixedPointVector3 mean;
    for (const FixedPointVector3& v : vertices)
        mean += v;
    mean /= static_cast<int32_t>(vertices.size());
    return mean;
}

float clampViewCoordinate(float v)
{
    // NaN needs its own test because comparisons with it are false: std::min would return the
    // limit, and the point would land 65536 tiles away. Infinities need no such test and end at
    // the limits.
    if (std::isnan(v))
        return 0.0f;
    return std::max(-CullingManager::MAX_VIEW_DISTANCE, std::min(CullingManager::MAX_VIEW_DISTANCE, v));
}
}

// ---------------------------------------------------------------------------------------------
// ViewQuadWalker

void ViewQuadWalker::enlarge(double factor)
{
    if (mVertices.empty())
        return;
    // The reference starts at the mean and then follows the moved vertices, so the result depends
    // on vertex order. With factor 1.1 and the square (0,0), (10,0), (10,10), (0,10), the first
    // vertex goes to (-0.5,-0.5) and the second to (11.05,0.05): their equal y values now differ.
    FixedPointVector3 reference = meanOf(mVertices);
    for (FixedPointVector3& v : mVertices)
    {
        FixedPointVector3 d = v;
        d -= reference;
        d *= factor;
        reference += d;
        v = reference;
    }
}

void ViewQuadWalker::sortVertices()
{
    if (mVertices.empty())
        return;
    // Clockwise angle from +y around the mean: the groups (x > cx, y > cy), (x > cx, y <= cy),
    // (x <= cx, y <= cy), (x <= cx, y > cy) in this order, each from its steepest vertex on.
    // A vertex straight above the mean closes the turn; one at the mean goes last.
    const FixedPointVector3 centre = meanOf(mVertices);
    // Passing dx before dy makes atan2 measure clockwise from +y. Adding a full turn to results of
    // zero or less gives the range (0, 2π]: offset (1,1) yields π/4, (1,-1) 3π/4, (-1,-1) 5π/4 and
    // (-1,1) 7π/4.
    auto clockwiseAngle = [&centre](const FixedPointVector3& v) {
        const double dx = static_cast<double>(v.mX - centre.mX);
        const double dy = static_cast<double>(v.mY - centre.mY);
        double angle = std::atan2(dx, dy);
        if (angle <= 0.0)
            angle += 2.0 * M_PI;
        return angle;
    };
    std::stable_sort(mVertices.begin(), mVertices.end(),
        [&](const FixedPointVector3& a, const FixedPointVector3& b) { return clockwiseAngle(a) < clockwiseAngle(b); });
}

int64_t ViewQuadWalker::slope(const FixedPointVector3& a, const FixedPointVector3& b)
{
    const int64_t dy = b.mY - a.mY;
    if (dy == 0)
        return 0;
    // Multiplying before dividing keeps the fraction. Points at opposite view limits are 2^17
    // tiles apart, or 2^37 in fixed point, so the product is about 2^57 and fits in 64 bits.
    return ((b.mX - a.mX) * UNIT) / dy;
}

void ViewQuadWalker::prepareWalk()
{
    sortVertices();
    mRightSlopes.clear();
    mLeftSlopes.clear();
    mRightVertices.clear();
    mLeftVertices.clear();
    // The positions are reset before the empty check, so a walk without vertices is also left at
    // its start.
    resetWalk();
    const int32_t n = static_cast<int32_t>(mVertices.size());
    if (n == 0)
        return;

    int64_t minY = mVertices[0].mY;
    int64_t maxY = mVertices[0].mY;
    for (const FixedPointVector3& v : mVertices)
    {
        minY = std::min(minY, v.mY);
        maxY = std::max(maxY, v.mY);
    }
    auto next = [n](int32_t i) { return (i + 1) % n; };
    auto previous = [n](int32_t i) { return (i + n - 1) % n; };

    if (minY == maxY)
    {
        // A flat quadrilateral: one row from the leftmost to the rightmost vertex.
        int32_t left = 0;
        int32_t right = 0;
        for (int32_t i = 1; i < n; ++i)
        {
            if (mVertices[i].mX < mVertices[left].mX)
                left = i;
            if (mVertices[i].mX > mVertices[right].mX)
                right = i;
        }
        mTopLeftIndex = mDownLeftIndex = left;
        mTopRightIndex = mDownRightIndex = right;
    }
    else
    {
        // A horizontal top or bottom edge belongs to neither chain: the top right vertex
        // is the one of largest y whose clockwise successor lies lower, and so on.
        mTopRightIndex = mTopLeftIndex = mDownRightIndex = mDownLeftIndex = -1;
        // As the y values differ, each of the four searches finds a vertex, and the chain loops
        // below therefore end. For the sorted square (1,1), (1,0), (0,0), (0,1) the result is top
        // right 0, down right 1, down left 2 and top left 3. The right chain is then 0, 1 and the
        // left chain 3, 2.
        for (int32_t i = 0; i < n; ++i)
        {
            const int64_t y = mVertices[i].mY;
            if (y == maxY && mVertices[next(i)].mY < maxY && mTopRightIndex < 0)
                mTopRightIndex = i;
            if (y == maxY && mVertices[previous(i)].mY < maxY && mTopLeftIndex < 0)
                mTopLeftIndex = i;
            if (y == minY && mVertices[previous(i)].mY > minY && mDownRightIndex < 0)
                mDownRightIndex = i;
            if (y == minY && mVertices[next(i)].mY > minY && mDownLeftIndex < 0)
                mDownLeftIndex = i;
        }
    }

    // The zero slopes at both ends stand for the space above and below the chain. A chain of m
    // vertices thus has m + 1 slopes, and slope k belongs to the edge that ends at chain vertex k.
    mRightSlopes.push_back(0);
    for (int32_t i = mTopRightIndex; i != mDownRightIndex; i = next(i))
    {
        mRightSlopes.push_back(slope(mVertices[i], mVertices[next(i)]));
        mRightVertices.push_back(i);
    }
    mRightSlopes.push_back(0);
    mRightVertices.push_back(mDownRightIndex);

    mLeftSlopes.push_back(0);
    for (int32_t i = mTopLeftIndex; i != mDownLeftIndex; i = previous(i))
    {
        // The lower vertex comes first here, unlike in the right chain, but the quotient is the
        // same because both differences change sign.
        mLeftSlopes.push_back(slope(mVertices[previous(i)], mVertices[i]));
        mLeftVertices.push_back(i);
    }
    mLeftSlopes.push_back(0);
    mLeftVertices.push_back(mDownLeftIndex);
}

// Needed before every new pass from the top, also after copying a walk, because the copy takes
// over the positions the last pass reached.
void ViewQuadWalker::resetWalk()
{
    mRightSlopePosition = 0;
    mLeftSlopePosition = 0;
    mRightVertexPosition = 0;
    mLeftVertexPosition = 0;
}

// Rows must not increase between two resets, as the positions never go back. The loops pass
// several vertices at once when an edge is shorter than a row. A vertex exactly on the row is not
// passed, so that row still uses the edge ending there. Slope and vertex positions advance
// together and stay equal.
void ViewQuadWalker::advanceTo(int64_t y)
{
    while (mRightVertexPosition < mRightVertices.size() && mVertices[mRightVertices[mRightVertexPosition]].mY > y)
    {
        ++mRightVertexPosition;
        ++mRightSlopePosition;
    }
    while (mLeftVertexPosition < mLeftVertices.size() && mVertices[mLeftVertices[mLeftVertexPosition]].mY > y)
    {
        ++mLeftVertexPosition;
        ++mLeftSlopePosition;
    }
}

int64_t ViewQuadWalker::boundAt(int64_t y, const std::deque<int64_t>& slopes, size_t slopePosition,
                                const std::deque<int32_t>& vertices, size_t vertexPosition,
                                const std::vector<FixedPointVector3>& points)
{
    if (vertices.empty())
        return 0;
    // At position 0 the row is at or above the chain's top, so the top vertex gives the bound.
    if (slopePosition == 0)
        return points[vertices[vertexPosition]].mX;
    // Interpolates from the upper end of the current edge. From (2,10) to (6,2) the slope is -0.5,
    // so row 6 gives 2 + (6 - 10) * -0.5 = 4. Below the chain the closing zero slope keeps the
    // last vertex's x.
    const FixedPointVector3& top = points[vertices[vertexPosition - 1]];
    return top.mX + ((y - top.mY) * slopes[slopePosition]) / UNIT;
}

int64_t ViewQuadWalker::leftBoundAt(int64_t y) const
{
    return boundAt(y, mLeftSlopes, mLeftSlopePosition, mLeftVertices, mLeftVertexPosition, mVertices);
}

int64_t ViewQuadWalker::rightBoundAt(int64_t y) const
{
    return boundAt(y, mRightSlopes, mRightSlopePosition, mRightVertices, mRightVertexPosition, mVertices);
}

const FixedPointVector3& ViewQuadWalker::vertexAt(int32_t index) const
{
    static const FixedPointVector3 none;
    if (mVertices.empty())
        return none;
    const int32_t n = static_cast<int32_t>(mVertices.size());
    // The remainder of a negative number is negative in C++, hence the second step: with four
    // vertices, -1 becomes 3 and 5 becomes 1.
    return mVertices[static_cast<size_t>(((index % n) + n) % n)];
}

std::string ViewQuadWalker::debug() const
{
    std::ostringstream ss;
    // The classic locale keeps the decimal point and omits digit grouping, whatever the global
    // locale is.
    ss.imbue(std::locale::classic());
    const double unit = static_cast<double>(UNIT);
    ss << " mTopLeftIndex " << mTopLeftIndex << " mTopRightIndex " << mTopRightIndex << " mDownLeftIndex "
       << mDownLeftIndex << " mDownRightIndex" << mDownRightIndex << "\n";
    for (size_t i = 0; i < mVertices.size(); ++i)
        ss << i << " " << mVertices[i].mX / unit << " " << mVertices[i].mY / unit << "\n";
    ss << "mLeftVertices\n";
    for (int32_t index : mLeftVertices)
        ss << index << " \n";
    ss << "mRightVertices\n";
    for (int32_t index : mRightVertices)
        ss << index << " \n";
    ss << "mRightSlopes \n";
    for (int64_t s : mRightSlopes)
        ss << s / unit << "\n";
    ss << "\n";
    ss << "mLeftSlopes \n";
    for (int64_t s : mLeftSlopes)
        ss << s / unit << "\n";
    return ss.str();
}

// ---------------------------------------------------------------------------------------------
// CullingManager

CullingManager::CullingManager(GameMap* gameMap, int32_t cullingMask) :
    mGameMap(gameMap),
    mCullingMask(cullingMask)
{
}

CullingManager::~CullingManager() = default;

bool CullingManager::computeIntersectionPoints(Ogre::Camera* camera, std::vector<Ogre::Vector3>& points)
{
    if (points.size() != 4)
    {
        BD_LOG_ERR("Unexpected size for ogreVectors size=" + std::to_string(points.size()));
        return false;
    }
    if (camera == nullptr)
        return false;
    // Near plane top-right, top-left, bottom-left, bottom-right, then the far plane.
    const Ogre::Vector3* corners = camera->getWorldSpaceCorners();
    for (int32_t i = 0; i < 4; ++i)
    {
        // The direction runs from near to far corner without being normalised, so a distance of 1
        // is the far corner. Larger distances also count as hits, which means the ground point may
        // lie beyond the far plane.
        const Ogre::Ray ray(corners[i], corners[i + 4] - corners[i]);
        const std::pair<bool, Ogre::Real> hit = ray.intersects(GROUND_PLANE);
        if (hit.first)
        {
            points[static_cast<size_t>(i)] = ray.getPoint(hit.second);
            continue;
        }
        BD_LOG_ERR("I didn't find the intersection point for " + std::to_string(i) + "th ray ");
        // A ray at or above the horizon: the ground seen along it ends under the far end of
        // the frustum. (A point kept from an earlier view would make a twisted quadrilateral
        // that the walk cannot follow.)
        points[static_cast<size_t>(i)] = Ogre::Vector3(corners[i + 4].x, corners[i + 4].y, 0.0f);
    }
    return true;
}

void CullingManager::buildCurrentWalk(const std::vector<Ogre::Vector3>& points)
{
    std::vector<FixedPointVector3> vertices;
    vertices.reserve(points.size());
    for (const Ogre::Vector3& p : points)
    {
        vertices.emplace_back(
            Ogre::Vector3(clampViewCoordinate(p.x), clampViewCoordinate(p.y), clampViewCoordinate(p.z)));
    }
    mCurrentWalk.setVertices(vertices);
    // Enlarging moves the vertices and changes their y values, so it has to come before the
    // sorting and chain building.
    mCurrentWalk.enlarge(ENLARGE_FACTOR);
    mCurrentWalk.prepareWalk();
}

void CullingManager::startTileCulling(Ogre::Camera*, const std::vector<Ogre::Vector3>& points)
{
    showAllTiles(mGameMap);
    buildCurrentWalk(points);
    // The row and column range spans both walks, so the previous one is set to the same view; an
    // old view would only widen the search.
    mPreviousWalk = mCurrentWalk;
    mPreviousWalk.resetWalk();
    mCurrentWalk.resetWalk();
    hideAllTiles();
    updateVisibleTiles(SHOW_CURRENT);
    mCullingEnabled = true;
}

void CullingManager::update(Ogre::Camera*, const std::vector<Ogre::Vector3>& points)
{
    if (!mCullingEnabled)
        return;
    // The old view must be saved before buildCurrentWalk overwrites it, since the difference
    // between the two decides which tiles change.
    mPreviousWalk = mCurrentWalk;
    buildCurrentWalk(points);
    mPreviousWalk.resetWalk();
    mCurrentWalk.resetWalk();
    updateVisibleTiles(HIDE_PREVIOUS | SHOW_CURRENT);
}

void CullingManager::stopTileCulling(Ogre::Camera*, const std::vector<Ogre::Vector3>& points)
{
    // Clearing the flag turns later update calls into no-ops. The closing showAllTiles sets the
    // bit on every tile, including those the walk has just hidden.
    mCullingEnabled = false;
    mPreviousWalk = mCurrentWalk;
    buildCurrentWalk(points);
    BD_LOG_TRIVIAL(mPreviousWalk.debug());
    BD_LOG_TRIVIAL(mCurrentWalk.debug());
    mPreviousWalk.resetWalk();
    mCurrentWalk.resetWalk();
    updateVisibleTiles(HIDE_PREVIOUS);
    showAllTiles(mGameMap);
}

void CullingManager::showAllTiles(GameMap* gameMap)
{
    if (gameMap == nullptr)
        return;
    for (int32_t y = 0; y < gameMap->getMapSizeY(); ++y)
    {
        for (int32_t x = 0; x < gameMap->getMapSizeX(); ++x)
        {
            if (Tile* tile = gameMap->getTile(x, y))
                tile->setTileCullingFlags(static_cast<uint32_t>(mCullingMask), true, true);
        }
    }
}

void CullingManager::hideAllTiles()
{
    BD_LOG_INF("starting to hide all game tiles");
    if (mGameMap == nullptr)
        return;
    // Every tile node hangs under one parent: one call takes them all off the scene.
    if (Tile* first = mGameMap->getTile(0, 0))
    {
        if (Ogre::SceneNode* parent = first->getParentSceneNode())
            parent->removeAllChildren();
    }
    for (int32_t y = 0; y < mGameMap->getMapSizeY(); ++y)
    {
        for (int32_t x = 0; x < mGameMap->getMapSizeX(); ++x)
        {
            Tile* tile = mGameMap->getTile(x, y);
            if (tile == nullptr)
                continue;
            // This manager's bit has to go before the mask is read. For mask bit 1, a tile with
            // mask 3 drops to 2 and gets its node back, while a tile with mask 1 drops to 0 and
            // stays detached.
            tile->setTileCullingFlags(static_cast<uint32_t>(mCullingMask), false, false);
            // Another manager (the minimap's) still shows the tile: its node goes back.
            if (tile->getTileCullingMask() != 0 && tile->getEntityNode() != nullptr)
                RenderManager::rrAttachEntity(tile);
        }
    }
    BD_LOG_INF("done hiding all game tiles");
}

void CullingManager::updateVisibleTiles(uint32_t flags)
{
    if (mGameMap == nullptr)
        return;
    ViewQuadWalker& previous = mPreviousWalk;
    ViewQuadWalker& current = mCurrentWalk;

    const int64_t yLow = floorUnit(std::min(previous.getDownRight().mY, current.getDownLeft().mY)) - 2 * UNIT;
    const int64_t yHigh = floorUnit(std::max(previous.getTopRight().mY, current.getTopLeft().mY)) + 2 * UNIT;
    if (yHigh < yLow)
        return;

    // Rows and columns outside the map hold no tile: the walk keeps to the map.
    const int64_t mapTop = (static_cast<int64_t>(mGameMap->getMapSizeY()) - 1) * UNIT;
    const int64_t mapRight = (static_cast<int64_t>(mGameMap->getMapSizeX()) - 1) * UNIT;
    // Both ends are whole rows, so y stays a multiple of UNIT throughout. A map of height 0 gives
    // a first row of -1 and the loop does not run.
    const int64_t rowFirst = std::min(yHigh, mapTop);
    const int64_t rowLast = std::max(yLow, int64_t(0));

    const int64_t pBottom = previous.getDownLeft().mY;
    const int64_t pTop = previous.getTopLeft().mY;
    const int64_t cBottom = current.getDownLeft().mY;
    const int64_t cTop = current.getTopLeft().mY;
    // With both flags set, a tile inside both views keeps its state. With a single flag it is
    // treated like any other tile of the chosen view.
    const bool both = (flags & HIDE_PREVIOUS) != 0 && (flags & SHOW_CURRENT) != 0;
    const uint32_t bit = static_cast<uint32_t>(mCullingMask);

    for (int64_t y = rowFirst; y >= rowLast; y -= UNIT)
    {
        previous.advanceTo(y);
        current.advanceTo(y);
        const int64_t cl = current.leftBoundAt(y);
        const int64_t pl = previous.leftBoundAt(y);
        const int64_t cr = current.rightBoundAt(y);
        const int64_t pr = previous.rightBoundAt(y);
        const int64_t xStart = std::min(cl, pl);
        const int64_t xEnd = std::min(std::max(cr, pr), mapRight);
        // A row that the view touches in one point only still shows that point.
        if (xStart > xEnd)
            continue;
        // The row tests are needed because the bounds above and below a view still return the x of
        // its end vertex.
        const bool rowInP = pBottom <= y && y <= pTop;
        const bool rowInC = cBottom <= y && y <= cTop;
        const int32_t tileY = static_cast<int32_t>(y >> 20);
        // Rounding down may start one column left of the view, and the exact tests below drop it.
        // With previous bounds 2.2 to 5.7, current bounds 3.2 to 6.7 and both flags, column 2 is
        // skipped, 3 is hidden, 4 and 5 are left alone, and 6 is shown.
        for (int64_t x = std::max(floorUnit(xStart), int64_t(0)); x <= xEnd; x += UNIT)
        {
            const bool inP = rowInP && pl <= x && x <= pr;
            const bool inC = rowInC && cl <= x && x <= cr;
            if (!inP && !inC)
                continue;
            Tile* tile = mGameMap->getTile(static_cast<int32_t>(x >> 20), tileY);
            if (tile == nullptr)
                continue;
            if (inP)
            {
                if (inC && both)
                    continue;
                if ((flags & HIDE_PREVIOUS) != 0)
                {
                    tile->setTileCullingFlags(bit, false, true);
                    continue;
                }
            }
            if (inC && (flags & SHOW_CURRENT) != 0)
                tile->setTileCullingFlags(bit, true, true);
        }
    }
}

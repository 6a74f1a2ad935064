/*
 * Paints the whole map into a picture in memory whose cells pair a block of pixels with a block of
 * tiles, and copies that picture to a texture shown in a CEGUI window. The constructor computes
 * the cells, registers each with its tiles as a listener and paints it; from then on a tile change
 * repaints the cell in memory. After the constructor's first upload, update() is what sends
 * changes to the texture, and it also moves the black outline of the camera's view from cell to
 * cell. The tiles hold the cells by address, so the destructor unregisters them before freeing
 * them.
 */
#include "render/MiniMapDrawnFull.h"

#include "entities/GameEntity.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"

#include <CEGUI/CEGUI.h>

#include <OgreHardwarePixelBuffer.h>
#include <OgreTextureManager.h>

#include <cmath>

namespace
{
//! Rounds to the nearest integer, halves away from zero.
int32_t nearest(float v)
{
    return static_cast<int32_t>(std::round(v));
}

const MiniMapColour ViewOutline = {0, 0, 0};
}

void MiniMapDrawnFullTileStateListener::tileStateChanged(Tile&)
{
    // Repaints in memory only; the texture follows at the next update(), so several tile changes
    // in one frame share one upload.
    mMiniMap->refreshCell(*this);
}

MiniMapDrawnFull::MiniMapDrawnFull(CEGUI::Window* miniMapWindow, GameMap* gameMap, CameraManager* cameraManager) :
    mMiniMapWindow(miniMapWindow),
    mGameMap(gameMap),
    mCameraManager(cameraManager)
{
    // Read once: the picture, the cells and the click conversion keep this size and place, so a
    // window moved or resized later needs a new object.
    const CEGUI::Rectf area = miniMapWindow->getUnclippedOuterRect().get();
    mWidth = static_cast<int32_t>(area.getWidth());
    mHeight = static_cast<int32_t>(area.getHeight());
    mPicture.resize(mWidth, mHeight);
    // A collapsed window can give a size of 0, for which computeCells() returns no cells; the
    // texture still gets at least 1 x 1 pixel.
    mTexture = Ogre::TextureManager::getSingleton().createManual(OGRE_TEXTURE_NAME, Ogre::RGN_DEFAULT,
        Ogre::TEX_TYPE_2D, static_cast<uint32_t>(std::max(mWidth, 1)), static_cast<uint32_t>(std::max(mHeight, 1)), 0,
        Ogre::PF_A8R8G8B8, Ogre::TU_DYNAMIC_WRITE_ONLY);

    if (mGameMap != nullptr)
    {
        mCells = computeCells(mWidth, mHeight, mGameMap->getMapSizeX(), mGameMap->getMapSizeY(), this);
        for (const std::unique_ptr<MiniMapDrawnFullTileStateListener>& cell : mCells)
        {
            for (int32_t x = cell->mTileXBegin; x < cell->mTileXEnd; ++x)
                for (int32_t y = cell->mTileYBegin; y < cell->mTileYEnd; ++y)
                    if (Tile* tile = mGameMap->getTile(x, y))
                        tile->addTileStateListener(*cell);
            refreshCell(*cell);
        }
    }
    uploadIfChanged();

    attachTextureToWindow(miniMapWindow, *mTexture, static_cast<float>(mWidth), static_cast<float>(mHeight));
    mWindowLeft = static_cast<int32_t>(area.left());
    mWindowTop = static_cast<int32_t>(area.top());
}

MiniMapDrawnFull::~MiniMapDrawnFull()
{
    if (mGameMap != nullptr)
    {
        // Unregisters over the same ranges as the constructor. A tile left with a cell's address
        // would call into freed memory at its next change, so the map must still exist here.
        for (const std::unique_ptr<MiniMapDrawnFullTileStateListener>& cell : mCells)
        {
            for (int32_t x = cell->mTileXBegin; x < cell->mTileXEnd; ++x)
                for (int32_t y = cell->mTileYBegin; y < cell->mTileYEnd; ++y)
                    if (Tile* tile = mGameMap->getTile(x, y))
                        tile->removeTileStateListener(*cell);
        }
    }
    mMarkedCells.clear();
    mCells.clear();
    detachTextureFromWindow(mMiniMapWindow);
    mTexture.reset();
}

std::vector<std::unique_ptr<MiniMapDrawnFullTileStateListener>> MiniMapDrawnFull::computeCells(int32_t width,
    int32_t height, int32_t sizeX, int32_t sizeY, MiniMapDrawnFull* miniMap)
{
    std::vector<std::unique_ptr<MiniMapDrawnFullTileStateListener>> cells;
    if (width <= 0 || height <= 0 || sizeX <= 0 || sizeY <= 0)
        return cells;
    const float sx = static_cast<float>(width) / static_cast<float>(sizeX);
    const float sy = static_cast<float>(height) / static_cast<float>(sizeY);
    int32_t px0 = 0;
    int32_t py0 = 0;
    int32_t tx0 = 0;
    int32_t ty0 = 0;
    while (py0 < height && tx0 < sizeX && ty0 < sizeY)
    {
        // a and b are the tile ends matching the next pixel, c and d the pixel ends matching the
        // next tile. With 200 pixels for 50 tiles sx is 4: a = nearest(0.25) = 0 is raised to 1
        // and c is 4, so tile 0 gets pixels 0 to 3. With 50 pixels for 200 tiles sx is 0.25: a is
        // 4 and c = 0 is raised to 1, so pixel 0 stands for tiles 0 to 3.
        const int32_t a = nearest(static_cast<float>(px0 + 1) / sx);
        const int32_t b = nearest(static_cast<float>(py0 + 1) / sy);
        const int32_t c = nearest(static_cast<float>(tx0 + 1) * sx);
        const int32_t d = nearest(static_cast<float>(ty0 + 1) * sy);
        // Each end lies at least 1 past its begin, so no cell is empty and the loop makes
        // progress.
        const int32_t tx1 = (a <= tx0) ? tx0 + 1 : a;
        const int32_t ty1 = (b <= ty0) ? ty0 + 1 : b;
        const int32_t px1 = (c <= px0) ? px0 + 1 : c;
        const int32_t py1 = (d <= py0) ? py0 + 1 : d;
        cells.push_back(std::make_unique<MiniMapDrawnFullTileStateListener>(
            px0, px1, py0, py1, tx0, tx1, ty0, ty1, miniMap));
        px0 = px1;
        tx0 = tx1;
        if (tx0 >= sizeX)
        {
            py0 = py1;
            ty0 = ty1;
            px0 = 0;
            tx0 = 0;
        }
        if (px0 >= width)
            break;
    }
    return cells;
}

int32_t MiniMapDrawnFull::tileCode(const Tile& tile, Seat* localSeat)
{
    int32_t code = 0;
    for (GameEntity* entity : tile.getEntitiesInTile())
    {
        if (entity == nullptr)
            continue;
        if (entity->getObjectType() == GameEntityType::creature)
        {
            // Without a local seat every creature counts as an enemy.
            const bool allied = localSeat != nullptr && localSeat->isAlliedSeat(entity->getSeat());
            code = std::max(code, allied ? CODE_ALLIED_CREATURE : CODE_ENEMY_CREATURE);
        }
        else if (entity->tryPickup(localSeat))
            code = std::max(code, CODE_PICKUP);
    }
    if (code != 0)
        return code;
    // Reached when nothing on the tile gave a code. Open ground has a code one above the full
    // block of the same material, so it wins in a cell that holds both.
    switch (tile.getTileVisual())
    {
    case TileVisual::dirtGround: return 1;
    case TileVisual::dirtFull: return 0;
    case TileVisual::goldGround: return 9;
    case TileVisual::goldFull: return 8;
    case TileVisual::rockGround: return 3;
    case TileVisual::rockFull: return 2;
    case TileVisual::waterGround: return 7;
    case TileVisual::lavaGround: return 6;
    case TileVisual::claimedGround: return 5;
    case TileVisual::claimedFull: return 4;
    case TileVisual::gemGround: return 11;
    case TileVisual::gemFull: return 10;
    default: return 0;
    }
}

MiniMapColour MiniMapDrawnFull::codeColour(int32_t code, const Seat* seat)
{
    switch (code)
    {
    case 1: return {59, 29, 8};
    case 2: return {65, 65, 65};
    case 3: return {48, 48, 48};
    case 4: return miniMapSeatColour(seat, 255.0f, {134, 80, 40});
    case 5: return miniMapSeatColour(seat, 200.0f, {92, 55, 27});
    case 6: return {178, 34, 34};
    case 7: return {33, 54, 122};
    case 8: return {181, 179, 47};
    case 9: return {59, 29, 8};
    case 10:
    case 11: return {0, 0, 255};
    case CODE_PICKUP: return {221, 221, 18};
    case CODE_ALLIED_CREATURE: return {0, 0, 255};
    case CODE_ENEMY_CREATURE: return {255, 0, 0};
    default: return {91, 45, 12};
    }
}

void MiniMapDrawnFull::refreshCell(const MiniMapDrawnFullTileStateListener& cell)
{
    if (mGameMap == nullptr)
        return;
    Seat* localSeat = mGameMap->getLocalPlayer() != nullptr ? mGameMap->getLocalPlayer()->getSeat() : nullptr;
    int32_t code = 0;
    const Seat* seat = nullptr;
    for (int32_t x = cell.mTileXBegin; x < cell.mTileXEnd; ++x)
    {
        for (int32_t y = cell.mTileYBegin; y < cell.mTileYEnd; ++y)
        {
            const Tile* tile = mGameMap->getTile(x, y);
            if (tile == nullptr)
                continue;
            const int32_t tileValue = tileCode(*tile, localSeat);
            // The first tile with the highest code wins, and a tie keeps the earlier tile and its
            // seat. Codes 0, 2, 5 and 13 in one cell end at 13; the seat taken at 5 is then
            // ignored by codeColour().
            if (tileValue <= code)
                continue;
            code = tileValue;
            if (code == 4 || code == 5)
                seat = tile->getSeat();
        }
    }
    fillCell(cell, codeColour(code, seat));
}

void MiniMapDrawnFull::fillCell(const MiniMapDrawnFullTileStateListener& cell, const MiniMapColour& colour)
{
    // Cells count rows from the bottom, the picture from the top: with a height of 100, row 0 of a
    // cell goes to picture row 99.
    for (int32_t x = cell.mPixelXBegin; x < cell.mPixelXEnd; ++x)
        for (int32_t j = cell.mPixelYBegin; j < cell.mPixelYEnd; ++j)
            mPicture.set(x, mHeight - 1 - j, colour);
    mPictureChanged = true;
}

bool MiniMapDrawnFull::edgeTouchesCell(const Ogre::Vector3& a, const Ogre::Vector3& b, int32_t x0, int32_t x1,
                                       int32_t y0, int32_t y1)
{
    const float fx0 = static_cast<float>(x0);
    const float fx1 = static_cast<float>(x1);
    const float fy0 = static_cast<float>(y0);
    const float fy1 = static_cast<float>(y1);
    // Both ends beyond the same side of the rectangle: the edge cannot reach it.
    if ((a.x < fx0 && b.x < fx0) || (a.x > fx1 && b.x > fx1) || (a.y < fy0 && b.y < fy0) || (a.y > fy1 && b.y > fy1))
        return false;
    // Cross products of the edge with the corners (x0, y0) and (x1, y1); equal signs put both
    // corners on one side of the line. For a = (0, 0), b = (20, 20) and the cell 2..3 by 15..16
    // both are -260, so it is not touched. The value is edge length times distance, so the
    // tolerance of 5 means 0.1 tiles for an edge of 50.
    const float l = (b.y - fy0) * (b.x - a.x) - (b.x - fx0) * (b.y - a.y);
    const float o = (b.y - fy1) * (b.x - a.x) - (b.x - fx1) * (b.y - a.y);
    if (l >= 5.0f && o >= 5.0f)
        return false;
    if (l < -5.0f && o < -5.0f)
        return false;
    return true;
}

void MiniMapDrawnFull::update(float, const std::vector<Ogre::Vector3>& viewPoints)
{
    bool moved = mViewCorners.size() != viewPoints.size();
    // Compared with the corners last drawn, not with those of the last frame, so a slow drift adds
    // up until it passes the threshold of about 0.7 units.
    for (size_t i = 0; !moved && i < viewPoints.size(); ++i)
        moved = viewPoints[i].squaredDistance(mViewCorners[i]) > 0.5f;
    if (!moved)
    {
        uploadIfChanged();
        return;
    }

    mViewCorners = viewPoints;
    // The old outline is painted over from the tiles before the new one is drawn; otherwise cells
    // the view has left would stay black.
    for (MiniMapDrawnFullTileStateListener* cell : mMarkedCells)
        refreshCell(*cell);
    mMarkedCells.clear();

    if (viewPoints.size() == 4)
    {
        for (const std::unique_ptr<MiniMapDrawnFullTileStateListener>& cell : mCells)
        {
            bool touched = false;
            for (size_t i = 0; i < 4 && !touched; ++i)
            {
                touched = edgeTouchesCell(viewPoints[i], viewPoints[(i + 1) % 4], cell->mTileXBegin, cell->mTileXEnd,
                                          cell->mTileYBegin, cell->mTileYEnd);
            }
            if (!touched)
                continue;
            mMarkedCells.push_back(cell.get());
            fillCell(*cell, ViewOutline);
        }
    }
    uploadIfChanged();
}

void MiniMapDrawnFull::uploadIfChanged()
{
    if (!mPictureChanged || !mTexture)
        return;
    mPicture.upload(*mTexture->getBuffer());
    mPictureChanged = false;
}

Ogre::Vector2 MiniMapDrawnFull::getWorldPositionFromClick(int32_t mouseX, int32_t mouseY)
{
    if (mGameMap == nullptr || mWidth <= 0 || mHeight <= 0)
        return Ogre::Vector2::ZERO;
    const float mapX = static_cast<float>(mGameMap->getMapSizeX());
    const float mapY = static_cast<float>(mGameMap->getMapSizeY());
    // With 100 tiles on 200 pixels, a click 100 pixels from the left edge gives 50. The y axis is
    // turned over, and the result is not clamped: the top edge gives the map's full height.
    const float x = static_cast<float>(nearest(mapX / static_cast<float>(mWidth) * static_cast<float>(mouseX - mWindowLeft)));
    const float y = static_cast<float>(
        nearest(mapY / static_cast<float>(mHeight) * static_cast<float>(mWindowTop + mHeight - mouseY)));
    return Ogre::Vector2(x, y);
}

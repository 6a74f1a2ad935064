/*
 * Paints the tiles around the main camera's view target, turned with the camera, and uploads the
 * picture to the texture shown in the GUI window. The constructor sizes picture and texture alike
 * from the window. On update() a tile is looked up for each square block of pixels, coloured by
 * tileColour() and written to the picture, which is uploaded whole at the end. The centre and
 * heading stored there also serve the click conversion, so a click is judged by the last picture
 * painted, not by a camera that has moved since.
 */
#include "render/MiniMapDrawn.h"

#include "camera/CameraManager.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"

#include <CEGUI/CEGUI.h>

#include <OgreHardwarePixelBuffer.h>
#include <OgreTextureManager.h>

#include <cmath>

namespace
{
const MiniMapColour Black = {0, 0, 0};

}

MiniMapColour miniMapSeatColour(const Seat* seat, float factor, const MiniMapColour& withoutSeat)
{
    if (seat == nullptr)
        return withoutSeat;
    const Ogre::ColourValue& c = seat->getColorValue();
    auto channel = [factor](float v) { return static_cast<uint8_t>(std::min(255.0f, std::max(0.0f, v * factor))); };
    return {channel(c.r), channel(c.g), channel(c.b)};
}

// ---------------------------------------------------------------------------------------------
// MiniMapPicture

void MiniMapPicture::resize(int32_t width, int32_t height)
{
    // A negative size counts as 0. The old content is not kept: the whole picture is black
    // afterwards.
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    mPixels.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), Black);
}

void MiniMapPicture::set(int32_t x, int32_t y, const MiniMapColour& colour)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)] = colour;
}

// Outside the picture the result refers to the constant Black. A reference to a pixel inside it is
// good only until the next resize().
const MiniMapColour& MiniMapPicture::at(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return Black;
    return mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
}

void MiniMapPicture::upload(Ogre::HardwarePixelBuffer& buffer) const
{
    if (mWidth == 0 || mHeight == 0)
        return;
    // Discarding gives up the texture's old content, so the loops must write the whole picture,
    // not just the pixels that changed. The buffer has to be at least as large as the picture.
    Ogre::PixelBox box = buffer.lock(Ogre::Box(0, 0, static_cast<uint32_t>(mWidth),
                                                      static_cast<uint32_t>(mHeight)),
                                            Ogre::HardwareBuffer::HBL_DISCARD);
    for (int32_t y = 0; y < mHeight; ++y)
    {
        for (int32_t x = 0; x < mWidth; ++x)
        {
            const MiniMapColour& c = at(x, y);
            // setColourAt() converts to the buffer's pixel format and allows for its row pitch, so
            // the picture can stay a plain array of byte triples.
            box.setColourAt(Ogre::ColourValue(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f),
                            static_cast<size_t>(x), static_cast<size_t>(y), 0);
        }
    }
    buffer.unlock();
}

// ---------------------------------------------------------------------------------------------
// MiniMapDrawn

MiniMapDrawn::MiniMapDrawn(CEGUI::Window* miniMapWindow, GameMap* gameMap, CameraManager* cameraManager) :
    mMiniMapWindow(miniMapWindow),
    mGameMap(gameMap),
    mCameraManager(cameraManager)
{
    const CEGUI::Rectf area = miniMapWindow->getUnclippedOuterRect().get();
    // A whole number of tiles and one more, so that the picture always covers the window.
    mWidth = (static_cast<int32_t>(area.getWidth()) / PIXELS_PER_TILE) * PIXELS_PER_TILE + PIXELS_PER_TILE;
    // With 4 pixels to a tile, a window 150 high gives 37 * 4 + 4 = 152.
    mHeight = (static_cast<int32_t>(area.getHeight()) / PIXELS_PER_TILE) * PIXELS_PER_TILE + PIXELS_PER_TILE;
    mPicture.resize(mWidth, mHeight);
    mTexture = Ogre::TextureManager::getSingleton().createManual(OGRE_TEXTURE_NAME, Ogre::RGN_DEFAULT,
        Ogre::TEX_TYPE_2D, static_cast<uint32_t>(mWidth), static_cast<uint32_t>(mHeight), 0, Ogre::PF_A8R8G8B8,
        Ogre::TU_DYNAMIC_WRITE_ONLY);
    attachTextureToWindow(miniMapWindow, *mTexture, static_cast<float>(mWidth), static_cast<float>(mHeight));
    mWindowLeft = static_cast<int32_t>(area.left());
    mWindowTop = static_cast<int32_t>(area.top());
}

MiniMapDrawn::~MiniMapDrawn()
{
    detachTextureFromWindow(mMiniMapWindow);
    // The GUI has let go of the texture by now; this drops the minimap's own hold on it.
    mTexture.reset();
}

// The order of the checks is the precedence: getInstancedMeshShown() gives grey even on a tile
// marked for digging, and a mark by the local player hides the tile's visual. Without a local
// player, marks are not looked at.
MiniMapColour MiniMapDrawn::tileColour(const Tile* tile, const Player* localPlayer)
{
    if (tile == nullptr)
        return Black;
    if (tile->getInstancedMeshShown())
        return {100, 100, 100};
    if (localPlayer != nullptr && tile->getMarkedForDigging(localPlayer))
        return {255, 168, 0};
    switch (tile->getTileVisual())
    {
    case TileVisual::nullTileVisual: return {0, 0, 0};
    case TileVisual::dirtGround: return {59, 29, 8};
    case TileVisual::dirtFull: return {91, 45, 12};
    case TileVisual::goldGround: return {59, 29, 8};
    case TileVisual::goldFull: return {181, 179, 47};
    case TileVisual::rockGround: return {48, 48, 48};
    case TileVisual::rockFull: return {65, 65, 65};
    case TileVisual::waterGround: return {33, 54, 122};
    case TileVisual::lavaGround: return {178, 34, 34};
    case TileVisual::claimedGround: return miniMapSeatColour(tile->getSeat(), 200.0f, {92, 55, 27});
    case TileVisual::claimedFull: return miniMapSeatColour(tile->getSeat(), 255.0f, {134, 80, 40});
    default: return {0, 255, 127};
    }
}

void MiniMapDrawn::update(float, const std::vector<Ogre::Vector3>&)
{
    // Without a camera or a map, the last picture, centre and heading stay as they are.
    if (mCameraManager == nullptr || mGameMap == nullptr)
        return;
    const Ogre::Vector3 target = mCameraManager->getCameraViewTarget();
    mCentreX = target.x;
    mCentreY = target.y;
    const double heading = mCameraManager->getActiveCameraNodeOrientation().getRoll().valueRadians();
    mCosHeading = std::cos(heading);
    mSinHeading = std::sin(heading);

    const Player* localPlayer = mGameMap->getLocalPlayer();
    // The 8 yields half the number of columns only while a tile is 4 pixels wide, so it has to
    // change along with PIXELS_PER_TILE. For a picture 204 wide, 204 / 8 = 25: with the centre at
    // 40.3 the first column is 15, and column 25 of the 51 is tile 40.
    const int32_t firstColumn = static_cast<int32_t>(mCentreX - static_cast<float>(static_cast<uint32_t>(mWidth) / 8));
    const int32_t firstRow = static_cast<int32_t>(mCentreY - static_cast<float>(static_cast<uint32_t>(mHeight) / 8));
    for (int32_t c = 0; PIXELS_PER_TILE * c < mWidth; ++c)
    {
        const float dx = static_cast<float>(firstColumn + c) - mCentreX;
        // Row 0 is the lowest block: world y grows upwards but picture y downwards, so the block's
        // top starts at mHeight - PIXELS_PER_TILE and falls to 0.
        for (int32_t r = 0; mHeight - PIXELS_PER_TILE - PIXELS_PER_TILE * r >= 0; ++r)
        {
            // The offset from the centre is turned by the heading before the lookup: at 90
            // degrees, the block 3 columns to the right of the centre shows the tile 3 further
            // along y.
            const float dy = static_cast<float>(firstRow + r) - mCentreY;
            // The tile whose square holds the turned point (tiles are centred on whole
            // coordinates): rounded, so that no column or row is drawn twice.
            const int32_t x = static_cast<int32_t>(std::lround(mCosHeading * dx - mSinHeading * dy + mCentreX));
            const int32_t y = static_cast<int32_t>(std::lround(mCosHeading * dy + mSinHeading * dx + mCentreY));
            const MiniMapColour colour = tileColour(mGameMap->getTile(x, y), localPlayer);
            const int32_t top = mHeight - PIXELS_PER_TILE - PIXELS_PER_TILE * r;
            for (int32_t i = 0; i < PIXELS_PER_TILE; ++i)
                for (int32_t j = 0; j < PIXELS_PER_TILE; ++j)
                    mPicture.set(PIXELS_PER_TILE * c + i, top + j, colour);
        }
    }
    mPicture.upload(*mTexture->getBuffer());
}

Ogre::Vector2 MiniMapDrawn::getWorldPositionFromClick(int32_t mouseX, int32_t mouseY)
{
    // The click's offset from the middle as a fraction of the picture: -0.5 at the left or top
    // edge, 0.5 at the right or bottom one.
    const float gx = static_cast<float>(static_cast<double>(mouseX - mWindowLeft) / mWidth - 0.5);
    const float gy = static_cast<float>(static_cast<double>(mouseY - mWindowTop) / mHeight - 0.5);
    const float c = static_cast<float>(mCosHeading);
    const float s = static_cast<float>(mSinHeading);
    // Fractions become tiles through the picture's size. With heading 0, a width of 200 and 4
    // pixels to a tile, gx = 0.25 is 0.25 * 200 / 4 = 12.5 tiles along x. The y part is subtracted
    // because gy grows downwards.
    return Ogre::Vector2(mCentreX + (gx * c + gy * s) * static_cast<float>(mWidth) / PIXELS_PER_TILE,
                         mCentreY - (gy * c - gx * s) * static_cast<float>(mHeight) / PIXELS_PER_TILE);
}

#ifndef BD_MINIMAPDRAWN_H
#define BD_MINIMAPDRAWN_H

#include "render/MiniMap.h"

#include <OgreSharedPtr.h>

#include <array>

class CameraManager;
class GameMap;
class Player;
class Seat;
class Tile;

namespace Ogre
{
class HardwarePixelBuffer;
}

//! A colour of the minimap pictures, 0..255 a channel.
using MiniMapColour = std::array<uint8_t, 3>;

//! A seat's colour times the factor (each channel of 0..1 truncated), the fallback without
//! a seat: claimed ground and walls on both drawn kinds.
MiniMapColour miniMapSeatColour(const Seat* seat, float factor, const MiniMapColour& withoutSeat);

//! Shared by the drawn kinds: the picture in memory (rows from the top) and its upload.
class MiniMapPicture
{
public:
    void resize(int32_t width, int32_t height);
    void set(int32_t x, int32_t y, const MiniMapColour& colour);
    const MiniMapColour& at(int32_t x, int32_t y) const;
    int32_t getWidth() const { return mWidth; }
    int32_t getHeight() const { return mHeight; }
    //! Copies the picture into the buffer, converting to its pixel format.
    void upload(Ogre::HardwarePixelBuffer& buffer) const;

private:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::vector<MiniMapColour> mPixels;
};

//! The tiles around the camera's view target, 4 x 4 pixels a tile, turned so that the
//! camera's forward direction points up; redrawn every frame.
class MiniMapDrawn : public MiniMap
{
public:
    static constexpr int32_t PIXELS_PER_TILE = 4;

    MiniMapDrawn(CEGUI::Window* miniMapWindow, GameMap* gameMap, CameraManager* cameraManager);
    ~MiniMapDrawn() override;

    Ogre::Vector2 getWorldPositionFromClick(int32_t mouseX, int32_t mouseY) override;
    void update(float timeSinceLastFrame, const std::vector<Ogre::Vector3>& viewPoints) override;

    //! The colour of a tile (null: outside the map) for the local player.
    static MiniMapColour tileColour(const Tile* tile, const Player* localPlayer);

    int32_t getWidth() const { return mWidth; }
    int32_t getHeight() const { return mHeight; }
    const MiniMapPicture& getPicture() const { return mPicture; }

private:
    CEGUI::Window* mMiniMapWindow;
    int32_t mWindowLeft = 0;
    int32_t mWindowTop = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    float mCentreX = 0.0f;
    float mCentreY = 0.0f;
    double mCosHeading = 1.0;
    double mSinHeading = 0.0;
    MiniMapPicture mPicture;
    Ogre::SharedPtr<Ogre::Texture> mTexture;
    GameMap* mGameMap;
    CameraManager* mCameraManager;
};

#endif // BD_MINIMAPDRAWN_H

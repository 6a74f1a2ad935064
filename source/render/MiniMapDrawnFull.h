#ifndef BD_MINIMAPDRAWNFULL_H
#define BD_MINIMAPDRAWNFULL_H

#include "entities/Tile.h"
#include "render/MiniMapDrawn.h"

#include <memory>

class MiniMapDrawnFull;
class Seat;

//! One cell of the whole-map picture: a rectangle of pixels (y counted up from the bottom)
//! and the rectangle of tiles it stands for, every end exclusive. It listens to its tiles
//! and repaints itself when one of them changes.
class MiniMapDrawnFullTileStateListener : public TileStateListener
{
public:
    MiniMapDrawnFullTileStateListener(int32_t pixelXBegin, int32_t pixelXEnd, int32_t pixelYBegin,
        int32_t pixelYEnd, int32_t tileXBegin, int32_t tileXEnd, int32_t tileYBegin, int32_t tileYEnd,
        MiniMapDrawnFull* miniMap) :
        mPixelXBegin(pixelXBegin), mPixelXEnd(pixelXEnd), mPixelYBegin(pixelYBegin), mPixelYEnd(pixelYEnd),
        mTileXBegin(tileXBegin), mTileXEnd(tileXEnd), mTileYBegin(tileYBegin), mTileYEnd(tileYEnd),
        mMiniMap(miniMap)
    {
    }

    void tileStateChanged(Tile& tile) override;

    int32_t mPixelXBegin;
    int32_t mPixelXEnd;
    int32_t mPixelYBegin;
    int32_t mPixelYEnd;
    int32_t mTileXBegin;
    int32_t mTileXEnd;
    int32_t mTileYBegin;
    int32_t mTileYEnd;
    MiniMapDrawnFull* mMiniMap;
};

//! The whole map in the window: painted once, then a cell again when one of its tiles
//! changes; the main camera's view is outlined in black.
class MiniMapDrawnFull : public MiniMap
{
public:
    //! Colour codes of a cell, the larger winning: ground and walls, then pick-ups and creatures.
    static constexpr int32_t CODE_PICKUP = 12;
    static constexpr int32_t CODE_ALLIED_CREATURE = 13;
    static constexpr int32_t CODE_ENEMY_CREATURE = 14;

    MiniMapDrawnFull(CEGUI::Window* miniMapWindow, GameMap* gameMap, CameraManager* cameraManager);
    ~MiniMapDrawnFull() override;

    Ogre::Vector2 getWorldPositionFromClick(int32_t mouseX, int32_t mouseY) override;
    void update(float timeSinceLastFrame, const std::vector<Ogre::Vector3>& viewPoints) override;

    //! Paints the cell from its tiles.
    void refreshCell(const MiniMapDrawnFullTileStateListener& cell);

    //! The cells that share a picture of width x height among a map of sizeX x sizeY: one
    //! tile and a block of pixels each, or one pixel and a block of tiles.
    static std::vector<std::unique_ptr<MiniMapDrawnFullTileStateListener>> computeCells(int32_t width,
        int32_t height, int32_t sizeX, int32_t sizeY, MiniMapDrawnFull* miniMap);
    //! The code of a tile for the local seat.
    static int32_t tileCode(const Tile& tile, Seat* localSeat);
    static MiniMapColour codeColour(int32_t code, const Seat* seat);
    //! Whether the segment a-b crosses or touches the rectangle [x0, x1] x [y0, y1].
    static bool edgeTouchesCell(const Ogre::Vector3& a, const Ogre::Vector3& b, int32_t x0, int32_t x1, int32_t y0,
                                int32_t y1);

    int32_t getWidth() const { return mWidth; }
    int32_t getHeight() const { return mHeight; }
    const std::vector<std::unique_ptr<MiniMapDrawnFullTileStateListener>>& getCells() const { return mCells; }
    //! The picture, rows from the top.
    const MiniMapPicture& getPicture() const { return mPicture; }

private:
    void fillCell(const MiniMapDrawnFullTileStateListener& cell, const MiniMapColour& colour);
    //! Sends the picture to the texture when it changed.
    void uploadIfChanged();

    CEGUI::Window* mMiniMapWindow;
    GameMap* mGameMap;
    CameraManager* mCameraManager;
    std::vector<std::unique_ptr<MiniMapDrawnFullTileStateListener>> mCells;
    std::vector<MiniMapDrawnFullTileStateListener*> mMarkedCells;
    std::vector<Ogre::Vector3> mViewCorners;
    int32_t mWindowLeft = 0;
    int32_t mWindowTop = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    MiniMapPicture mPicture;
    bool mPictureChanged = true;
    Ogre::SharedPtr<Ogre::Texture> mTexture;
};

#endif // BD_MINIMAPDRAWNFULL_H

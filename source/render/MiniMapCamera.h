#ifndef BD_MINIMAPCAMERA_H
#define BD_MINIMAPCAMERA_H

#include "render/MiniMap.h"

#include <OgreRenderTargetListener.h>
#include <OgreSharedPtr.h>

#include <memory>

class CameraManager;
class CullingManager;
class GameMap;

namespace Ogre
{
class Camera;
class SceneNode;
}

//! The scene seen straight down from above the main camera, turned with it, rendered into a
//! 512 x 512 texture twice a second; it culls the tiles for its own view (mask 2).
class MiniMapCamera : public MiniMap, public Ogre::RenderTargetListener
{
public:
    static constexpr int32_t TEXTURE_SIZE = 512;
    //! Seconds between two renderings.
    static constexpr float REFRESH_PERIOD = 0.5f;
    //! The camera's height: with a 90 degree field of view it sees 30 x 30 tiles.
    static const float MINIMAP_CAMERA_HEIGHT;
    static const std::string CAMERA_NAME;
    static const std::string CAMERA_NODE_NAME;

    MiniMapCamera(CEGUI::Window* miniMapWindow, GameMap* gameMap, CameraManager* cameraManager);
    ~MiniMapCamera() override;

    Ogre::Vector2 getWorldPositionFromClick(int32_t mouseX, int32_t mouseY) override;
    void update(float timeSinceLastFrame, const std::vector<Ogre::Vector3>& viewPoints) override;

    void preRenderTargetUpdate(const Ogre::RenderTargetEvent& evt) override;
    void postRenderTargetUpdate(const Ogre::RenderTargetEvent& evt) override;

    Ogre::Camera* getCamera() const { return mMiniMapCamera; }
    CullingManager* getCullingManager() const { return mCullingManager.get(); }
    int32_t getCameraX() const { return mCameraX; }
    int32_t getCameraY() const { return mCameraY; }
    //! Times the texture was rendered.
    uint32_t getRenderCount() const { return mRenderCount; }

private:
    //! Above the main camera's node (rounded to a tile), turned with its heading.
    void placeCamera();
    float mainCameraHeadingRadians() const;

    CEGUI::Window* mMiniMapWindow;
    GameMap* mGameMap;
    CameraManager* mCameraManager;
    int32_t mWindowLeft = 0;
    int32_t mWindowTop = 0;
    float mWindowWidth = 0.0f;
    float mWindowHeight = 0.0f;
    float mElapsed = REFRESH_PERIOD;
    Ogre::SharedPtr<Ogre::Texture> mTexture;
    int32_t mCameraX = -1;
    int32_t mCameraY = -1;
    Ogre::Camera* mMiniMapCamera = nullptr;
    Ogre::SceneNode* mMiniMapCameraNode = nullptr;
    std::unique_ptr<CullingManager> mCullingManager;
    std::vector<Ogre::Vector3> mCornerTiles;
    uint32_t mRenderCount = 0;
};

#endif // BD_MINIMAPCAMERA_H

#ifndef BD_MINIMAP_H
#define BD_MINIMAP_H

// The small map of the game and editor screens, shown in their GUI window "MiniMap". Three
// kinds, chosen by the user setting "MinimapType": MiniMapDrawn paints the tiles around the
// camera every frame, turned with it; MiniMapDrawnFull shows the whole map, repaints only
// what changed and outlines the view; MiniMapCamera renders the scene from above twice a
// second. A click on the window gives the world position the camera should fly to.

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CEGUI
{
class Window;
}

namespace Ogre
{
class Texture;
}

class MiniMap
{
public:
    //! The Ogre texture, the GUI texture made from it and the GUI image shown in the window.
    static const std::string OGRE_TEXTURE_NAME;
    static const std::string GUI_TEXTURE_NAME;
    static const std::string GUI_IMAGE_NAME;

    virtual ~MiniMap() = default;

    //! The world position (x, y) under a click at the screen pixel (x, y).
    virtual Ogre::Vector2 getWorldPositionFromClick(int32_t mouseX, int32_t mouseY) = 0;
    //! Once a frame, after culling, with the ground points of the main camera's view.
    virtual void update(float timeSinceLastFrame, const std::vector<Ogre::Vector3>& viewPoints) = 0;

    //! The kind named by the user setting "MinimapType" (the camera kind for an unknown name),
    //! on the frame listener's map and camera.
    static MiniMap* createMiniMap(CEGUI::Window* miniMapWindow);
    //! "MiniMapCamera", "MiniMapDrawn", "MiniMapDrawnFull".
    static const std::vector<std::string>& getMiniMapTypes();

protected:
    //! Puts the texture into the window as the image "MiniMapImageset" (the area from the
    //! origin to width x height).
    static void attachTextureToWindow(CEGUI::Window* window, Ogre::Texture& texture, float width, float height);
    //! Takes the image out of the window and frees the GUI's and Ogre's textures.
    static void detachTextureFromWindow(CEGUI::Window* window);
};

#endif // BD_MINIMAP_H

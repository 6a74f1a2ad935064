#ifndef BD_MOVABLETEXTOVERLAY_H
#define BD_MOVABLETEXTOVERLAY_H

// A 2-D display that hangs above a scene object on the screen: one Ogre overlay with any
// number of children (a panel with a text area inside), stacked upwards from the object's
// projected top. Each child is shown for a time, always, or not at all; hidden children
// take no room. Client only, main thread.

#include <OgreColourValue.h>
#include <OgreSharedPtr.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Ogre
{
class Camera;
class Font;
class MovableObject;
class Overlay;
class OverlayContainer;
class OverlayElement;
}

class MovableTextOverlay
{
public:
    //! A child's display time: shown always, or hidden.
    static constexpr float ALWAYS = -1.0f;
    static constexpr float HIDDEN = 0.0f;

    struct ChildOverlay
    {
        Ogre::OverlayContainer* mContainer = nullptr;
        Ogre::OverlayElement* mTextArea = nullptr;
        std::string mMaterialName;
        std::string mCaption;
        float mTextWidth = 0.0f;
        float mTextHeight = 0.0f;
        float mForcedWidth = -1.0f;
        float mForcedHeight = -1.0f;
        float mCharHeight = 0.0f;
        float mDisplayTime = HIDDEN;
        Ogre::SharedPtr<Ogre::Font> mFont;
    };

    //! Creates and shows the overlay name + "_Ov", without children.
    MovableTextOverlay(const std::string& name, const Ogre::MovableObject* movable, Ogre::Camera* camera);
    virtual ~MovableTextOverlay();

    MovableTextOverlay(const MovableTextOverlay&) = delete;
    MovableTextOverlay& operator=(const MovableTextOverlay&) = delete;

    //! A hidden child; its id is the number of children before the call.
    uint32_t createChildOverlay(const std::string& fontName, float charHeight, const Ogre::ColourValue& colour,
                                const std::string& materialName);
    void setCaption(uint32_t childOverlayId, const std::string& caption);
    //! -1 gives back the caption's size.
    void setChildOverlaySize(uint32_t childOverlayId, float width, float height);
    void setChildOverlayMaterialName(uint32_t childOverlayId, const std::string& materialName);
    //! Shows the child for that long (ALWAYS, HIDDEN or seconds); a timed display never
    //! shortens an always-shown child.
    void displayOverlay(uint32_t childOverlayId, float seconds);

    void setVisible(bool visible);
    bool isVisible() const;

    //! Once a frame: counts the times down and places the shown children.
    void update(float timeSinceLastFrame);
    //! Where the object's top centre is on the viewport (0..1 from the top left); false
    //! when the camera does not see it.
    bool getScreenCoordinates(float& x, float& y) const;

    const std::string& getName() const { return mName; }
    uint32_t getNbChildOverlays() const { return static_cast<uint32_t>(mChildOverlays.size()); }
    //! Null for an id outside the children.
    const ChildOverlay* getChildOverlay(uint32_t childOverlayId) const;

private:
    ChildOverlay* child(uint32_t childOverlayId);

    std::string mName;
    const Ogre::MovableObject* mMovable;
    Ogre::Overlay* mOverlay;
    Ogre::Camera* mCamera;
    std::vector<ChildOverlay> mChildOverlays;
};

#endif // BD_MOVABLETEXTOVERLAY_H

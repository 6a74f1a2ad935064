#ifndef BD_TEXTRENDERER_H
#define BD_TEXTRENDERER_H

#include "utils/Singleton.h"

#include <OgreColourValue.h>

#include <cstdint>

#include <string>

namespace Ogre
{
class Overlay;
class OverlayContainer;
class OverlayManager;
}

//! Plain text boxes in screen space, above the scene and apart from the GUI, addressed by
//! id. The boxes belong to Ogre's overlay manager; this object only places and fills them.
//! They are drawn last, over the GUI and the keeper hand (the frame statistics must not
//! hide behind the HUD). Needs the Ogre overlay system. Main thread only.
class TextRenderer : public Singleton<TextRenderer>
{
public:
    //! The render queue group of the boxes: after the GUI's and the hand's (101).
    static constexpr uint8_t RENDER_QUEUE_GROUP = 102;

    //! Creates and shows the overlay "overlay1" with its full-screen panel "container1".
    TextRenderer();
    //! Leaves the overlay and its boxes to the overlay manager.
    ~TextRenderer() = default;

    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    //! A text area named id at (x, y) pixels from the top-left corner, in the font
    //! "MedievalSharp" of height 16. The id must name no other overlay element.
    void addTextBox(const std::string& id, const std::string& text, float x, float y, float width, float height,
                    const Ogre::ColourValue& colour);
    //! Moves the panel's box of that id; nothing when the panel has none.
    void moveText(const std::string& id, float x, float y);
    //! Nothing when no element has that id.
    void setColor(const std::string& id, const Ogre::ColourValue& colour);
    //! Nothing when no element has that id.
    void setText(const std::string& id, const std::string& text);

    Ogre::Overlay* getOverlay() const { return mOverlay; }
    Ogre::OverlayContainer* getPanel() const { return mPanel; }

private:
    Ogre::OverlayManager* mOverlayManager;
    Ogre::Overlay* mOverlay;
    Ogre::OverlayContainer* mPanel;
};

#endif // BD_TEXTRENDERER_H

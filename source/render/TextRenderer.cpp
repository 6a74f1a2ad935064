/*
 * Shows text boxes as Ogre text areas under one full-screen panel in an overlay of their own. The
 * constructor builds the overlay and the panel, addTextBox hangs new boxes on the panel, and the
 * other calls find a box again by its id. When Ogre fills the render queue it asks the panel, and
 * the panel class here sends its visible children to a later group, which decides what they are
 * drawn over.
 */
#include "render/TextRenderer.h"

#include <Overlay/OgreOverlay.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayElementFactory.h>
#include <Overlay/OgreOverlayManager.h>
#include <Overlay/OgrePanelOverlayElement.h>
#include <OgreRenderQueue.h>

namespace
{
const char* const OverlayName = "overlay1";
const char* const PanelName = "container1";
const char* const FontName = "MedievalSharp";
const char* const CharHeight = "16";
//! The factory's own type name; the panel itself still says "Panel".
const char* const TopPanelType = "BDTopPanel";

//! A transparent panel whose boxes go to their own render queue group, drawn after the GUI
//! and the keeper hand: other overlays (the creatures' labels) stay under the GUI.
class TopPanel : public Ogre::PanelOverlayElement
{
public:
    explicit TopPanel(const Ogre::String& name) : Ogre::PanelOverlayElement(name) {}

    void _updateRenderQueue(Ogre::RenderQueue* queue) override
    {
        if (!isVisible())
            return;
        // The panel never queues itself, only its children. They are added directly, since their
        // own _updateRenderQueue would put them in Ogre's usual overlay group; elements nested
        // inside a child are not queued.
        for (const auto& child : getChildren())
        {
            if (child.second->isVisible())
                queue->addRenderable(child.second, TextRenderer::RENDER_QUEUE_GROUP, child.second->getZOrder());
        }
    }
};

class TopPanelFactory : public Ogre::OverlayElementFactory
{
public:
    Ogre::OverlayElement* createOverlayElement(const Ogre::String& instanceName) override
    {
        return new TopPanel(instanceName);
    }
    const Ogre::String& getTypeName() const override
    {
        static const Ogre::String name = TopPanelType;
        return name;
    }
};

Ogre::OverlayContainer* createTopPanel(Ogre::OverlayManager& overlays)
{
    // The overlay manager deletes its factories when it goes.
    if (overlays.getOverlayElementFactoryMap().count(TopPanelType) == 0)
        overlays.addOverlayElementFactory(new TopPanelFactory);
    // The cast holds because TopPanel derives from Ogre's panel, which is a container. Ogre throws
    // when the name is already taken.
    return static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement(TopPanelType, PanelName));
}
}

// The overlay and the panel are made through the manager pointer set first, so the Ogre overlay
// system must exist by now.
TextRenderer::TextRenderer() :
    mOverlayManager(Ogre::OverlayManager::getSingletonPtr()),
    mOverlay(mOverlayManager->create(OverlayName)),
    mPanel(createTopPanel(*mOverlayManager))
{
    // A new panel uses relative metrics, so 1 by 1 covers the whole viewport.
    mPanel->setDimensions(1, 1);
    mPanel->setPosition(0, 0);
    mOverlay->add2D(mPanel);
    mOverlay->show();
}

void TextRenderer::addTextBox(const std::string& id, const std::string& text, float x, float y, float width,
                              float height, const Ogre::ColourValue& colour)
{
    Ogre::OverlayElement* textBox = mOverlayManager->createOverlayElement("TextArea", id);
    textBox->setDimensions(width, height);
    // Set before the position, so that x and y count as pixels and not as fractions of the screen.
    textBox->setMetricsMode(Ogre::GMM_PIXELS);
    textBox->setPosition(x, y);
    textBox->setParameter("font_name", FontName);
    textBox->setParameter("char_height", CharHeight);
    textBox->setColour(colour);
    textBox->setCaption(text);
    mPanel->addChild(textBox);
}

void TextRenderer::moveText(const std::string& id, float x, float y)
{
    // Only a box of this renderer's panel moves, whatever else carries the name.
    const Ogre::OverlayContainer::ChildMap& children = mPanel->getChildren();
    auto it = children.find(id);
    if (it == children.end())
        return;
    it->second->setPosition(x, y);
}

void TextRenderer::setColor(const std::string& id, const Ogre::ColourValue& colour)
{
    // Searches all overlay elements, not just the panel's; asked first because getOverlayElement
    // throws on an unknown name.
    if (!mOverlayManager->hasOverlayElement(id))
        return;
    mOverlayManager->getOverlayElement(id)->setColour(colour);
}

void TextRenderer::setText(const std::string& id, const std::string& text)
{
    if (!mOverlayManager->hasOverlayElement(id))
        return;
    mOverlayManager->getOverlayElement(id)->setCaption(text);
}

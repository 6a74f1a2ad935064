#include "render/TextRenderer.h"

#include <Overlay/OgreOverlay.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayManager.h>

namespace
{
const char* const OverlayName = "overlay1";
const char* const PanelName = "container1";
const char* const FontName = "MedievalSharp";
const char* const CharHeight = "16";
}

TextRenderer::TextRenderer() :
    mOverlayManager(Ogre::OverlayManager::getSingletonPtr()),
    mOverlay(mOverlayManager->create(OverlayName)),
    mPanel(static_cast<Ogre::OverlayContainer*>(mOverlayManager->createOverlayElement("Panel", PanelName)))
{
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

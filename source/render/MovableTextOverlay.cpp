/*
 * Hangs text panels above a scene object by projecting the top of its bounding box to the screen
 * and stacking the panels upwards from there. createChildOverlay() returns an index that the
 * setters take as id; they store sizes in pixels, which update() turns into fractions of the
 * viewport. The display time steers a child: negative keeps it shown, positive is counted down by
 * update(), and zero hides it. Children are not removed before the destructor, so an id stays
 * valid for the object's lifetime.
 */
#include "render/MovableTextOverlay.h"

#include "utils/Helper.h"
#include "utils/LogManager.h"

#include <OgreCamera.h>
#include <OgreMovableObject.h>
#include <OgrePlane.h>
#include <Overlay/OgreFont.h>
#include <Overlay/OgreFontManager.h>
#include <Overlay/OgreOverlay.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayManager.h>

namespace
{
const char* const FontGroup = "GUI";
}

// The name must be unique among the overlays, since the overlay and its elements are registered in
// Ogre under names built from it, and Ogre refuses duplicates.
MovableTextOverlay::MovableTextOverlay(const std::string& name, const Ogre::MovableObject* movable,
                                       Ogre::Camera* camera) :
    mName(name),
    mMovable(movable),
    mOverlay(Ogre::OverlayManager::getSingleton().create(name + "_Ov")),
    mCamera(camera)
{
    mOverlay->show();
}

MovableTextOverlay::~MovableTextOverlay()
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    mOverlay->hide();
    // Takes the elements apart in the reverse order of their creation, so that no parent is left
    // holding a destroyed child; the overlay goes last.
    for (ChildOverlay& childOverlay : mChildOverlays)
    {
        childOverlay.mContainer->removeChild(childOverlay.mTextArea->getName());
        mOverlay->remove2D(childOverlay.mContainer);
        overlays.destroyOverlayElement(childOverlay.mTextArea);
        overlays.destroyOverlayElement(childOverlay.mContainer);
    }
    mChildOverlays.clear();
    overlays.destroy(mOverlay);
}

uint32_t MovableTextOverlay::createChildOverlay(const std::string& fontName, float charHeight,
                                                const Ogre::ColourValue& colour, const std::string& materialName)
{
    ChildOverlay childOverlay;
    childOverlay.mCharHeight = charHeight;
    childOverlay.mFont = Ogre::FontManager::getSingleton().getByName(fontName, FontGroup);
    // A missing font is logged but the child is still made. setCaption() then measures a width of
    // 0 for it.
    if (childOverlay.mFont)
        childOverlay.mFont->load();
    else
        BD_LOG_ERR("fontName=" + fontName);

    const uint32_t id = static_cast<uint32_t>(mChildOverlays.size());
    const std::string idText = Helper::toString(id);
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();

    childOverlay.mContainer
        = static_cast<Ogre::OverlayContainer*>(overlays.createOverlayElement("Panel", mName + idText + "_OvC"));
    childOverlay.mContainer->setDimensions(0.0f, 0.0f);
    mOverlay->add2D(childOverlay.mContainer);

    childOverlay.mTextArea = overlays.createOverlayElement("TextArea", mName + idText + "_OvTxt");
    childOverlay.mContainer->addChild(childOverlay.mTextArea);
    childOverlay.mTextArea->setDimensions(1.0f, 1.0f);
    // Pixel mode is set before the position and char_height, so both are read as pixels. The panel
    // around the text stays in fractions of the viewport.
    childOverlay.mTextArea->setMetricsMode(Ogre::GMM_PIXELS);
    childOverlay.mTextArea->setPosition(0.0f, 0.0f);

    if (!materialName.empty() && materialName != childOverlay.mMaterialName)
    {
        childOverlay.mMaterialName = materialName;
        childOverlay.mContainer->setMaterialName(materialName, Ogre::RGN_AUTODETECT);
    }

    childOverlay.mTextArea->setColour(colour);
    if (childOverlay.mFont)
        childOverlay.mTextArea->setParameter("font_name", fontName);
    childOverlay.mTextArea->setParameter("char_height", Helper::toString(charHeight));
    childOverlay.mTextArea->setParameter("horz_align", "center");
    childOverlay.mTextArea->setParameter("vert_align", "top");

    // Hidden until it is given a display time.
    childOverlay.mContainer->hide();
    // The vector may reallocate here, so a pointer from getChildOverlay() must not be kept across
    // this call.
    mChildOverlays.push_back(childOverlay);
    return id;
}

MovableTextOverlay::ChildOverlay* MovableTextOverlay::child(uint32_t childOverlayId)
{
    // Used by the setters: a bad id is logged and the call has no effect, whereas
    // getChildOverlay() returns null silently.
    if (childOverlayId >= mChildOverlays.size())
    {
        BD_LOG_ERR("childOverlayId=" + Helper::toString(childOverlayId));
        return nullptr;
    }
    return &mChildOverlays[childOverlayId];
}

const MovableTextOverlay::ChildOverlay* MovableTextOverlay::getChildOverlay(uint32_t childOverlayId) const
{
    return childOverlayId < mChildOverlays.size() ? &mChildOverlays[childOverlayId] : nullptr;
}

void MovableTextOverlay::setCaption(uint32_t childOverlayId, const std::string& caption)
{
    ChildOverlay* childOverlay = child(childOverlayId);
    if (childOverlay == nullptr || childOverlay->mCaption == caption)
        return;
    childOverlay->mCaption = caption;
    childOverlay->mTextArea->setCaption(caption);

    // Measured once per change: each glyph's aspect ratio, a blank counted as a "0".
    float width = 0.0f;
    if (childOverlay->mFont)
    {
        for (const char c : caption)
        {
            // The cast keeps bytes above 127 from turning into negative code points. Text is
            // measured byte by byte.
            const Ogre::Font::CodePoint codePoint = (c == ' ') ? '0' : static_cast<unsigned char>(c);
            width += childOverlay->mFont->getGlyphAspectRatio(codePoint);
        }
    }
    // The ratios are relative to the height: two glyphs of 0.6 and 0.5 at a height of 16 give 17.6
    // pixels.
    childOverlay->mTextWidth = width * childOverlay->mCharHeight;
    childOverlay->mTextHeight = childOverlay->mCharHeight;
}

void MovableTextOverlay::setChildOverlaySize(uint32_t childOverlayId, float width, float height)
{
    ChildOverlay* childOverlay = child(childOverlayId);
    if (childOverlay == nullptr)
        return;
    // Width and height are overridden separately; -1 in one of them leaves that one to the
    // caption.
    childOverlay->mForcedWidth = width;
    childOverlay->mForcedHeight = height;
}

void MovableTextOverlay::setChildOverlayMaterialName(uint32_t childOverlayId, const std::string& materialName)
{
    ChildOverlay* childOverlay = child(childOverlayId);
    if (childOverlay == nullptr || childOverlay->mMaterialName == materialName)
        return;
    childOverlay->mMaterialName = materialName;
    childOverlay->mContainer->setMaterialName(materialName, Ogre::RGN_AUTODETECT);
}

void MovableTextOverlay::displayOverlay(uint32_t childOverlayId, float seconds)
{
    ChildOverlay* childOverlay = child(childOverlayId);
    if (childOverlay == nullptr)
        return;
    // An always-shown child ignores a request for some seconds, but HIDDEN still ends it. A timed
    // child takes the new time even when it is shorter: 5 seconds left and a call with 2 gives 2.
    if (childOverlay->mDisplayTime < 0.0f && seconds > 0.0f)
        return;
    if (childOverlay->mDisplayTime != HIDDEN && seconds == HIDDEN)
        childOverlay->mContainer->hide();
    else if (childOverlay->mDisplayTime == HIDDEN && seconds != HIDDEN)
        childOverlay->mContainer->show();
    childOverlay->mDisplayTime = seconds;
}

void MovableTextOverlay::setVisible(bool visible)
{
    // Switches the overlay as a whole and leaves the children's display times alone; update() goes
    // on counting them down while it is hidden.
    if (visible == mOverlay->isVisible())
        return;
    if (visible)
        mOverlay->show();
    else
        mOverlay->hide();
}

bool MovableTextOverlay::isVisible() const
{
    return mOverlay->isVisible();
}

bool MovableTextOverlay::getScreenCoordinates(float& x, float& y) const
{
    if (mMovable == nullptr || mCamera == nullptr)
        return false;
    const Ogre::AxisAlignedBox& box = mMovable->getWorldBoundingBox(false);
    if (!mCamera->isVisible(box))
        return false;
    // The centre of the box's top face (z is up).
    const Ogre::Vector3 anchor = (box.getCorner(Ogre::AxisAlignedBox::NEAR_RIGHT_TOP)
        + box.getCorner(Ogre::AxisAlignedBox::NEAR_LEFT_BOTTOM)) * 0.5f;
    // The camera looks along its negative z axis, so points in front are on the plane's negative
    // side. A large box can be visible while its top centre lies behind the camera, where the
    // projection would give a mirrored position.
    const Ogre::Plane cameraPlane(mCamera->getDerivedOrientation().zAxis(), mCamera->getDerivedPosition());
    if (cameraPlane.getSide(anchor) != Ogre::Plane::NEGATIVE_SIDE)
        return false;
    const Ogre::Vector3 ndc = mCamera->getProjectionMatrix() * (mCamera->getViewMatrix() * anchor);
    // Maps -1..1 to 0..1 and turns y over: (0.5, 0.5) becomes (0.75, 0.25).
    x = (ndc.x + 1.0f) * 0.5f;
    y = 0.5f - ndc.y * 0.5f;
    return true;
}

void MovableTextOverlay::update(float timeSinceLastFrame)
{
    if (mChildOverlays.empty())
        return;

    bool anyShown = false;
    // Runs through all children without stopping early, since each timed one has to be counted
    // down. This happens before the visibility test, so time also passes off screen.
    for (ChildOverlay& childOverlay : mChildOverlays)
    {
        if (childOverlay.mDisplayTime > 0.0f)
        {
            if (timeSinceLastFrame < childOverlay.mDisplayTime)
                childOverlay.mDisplayTime -= timeSinceLastFrame;
            else
            {
                childOverlay.mDisplayTime = HIDDEN;
                childOverlay.mContainer->hide();
            }
        }
        anyShown = anyShown || childOverlay.mDisplayTime != HIDDEN;
    }
    if (!anyShown)
        return;

    float x = 0.0f;
    float y = 0.0f;
    if (!getScreenCoordinates(x, y))
    {
        // The panels are hidden but the display times stay, so the children come back when the
        // object is in view again.
        for (ChildOverlay& childOverlay : mChildOverlays)
            childOverlay.mContainer->hide();
        return;
    }

    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    const float viewportWidth = static_cast<float>(overlays.getViewportWidth());
    const float viewportHeight = static_cast<float>(overlays.getViewportHeight());
    if (viewportWidth <= 0.0f || viewportHeight <= 0.0f)
        return;
    for (ChildOverlay& childOverlay : mChildOverlays)
    {
        if (childOverlay.mDisplayTime == HIDDEN)
        {
            childOverlay.mContainer->hide();
            continue;
        }
        childOverlay.mContainer->show();
        const float w = childOverlay.mForcedWidth != -1.0f ? childOverlay.mForcedWidth : childOverlay.mTextWidth;
        const float h = childOverlay.mForcedHeight != -1.0f ? childOverlay.mForcedHeight : childOverlay.mTextHeight;
        // y carries over from child to child, so the first one sits lowest. At y = 0.4 in a
        // viewport 500 high, two children of 20 pixels land at 0.36 and 0.32.
        y -= h / viewportHeight;
        childOverlay.mContainer->setPosition(x - (w / viewportWidth) * 0.5f, y);
        childOverlay.mContainer->setDimensions(w / viewportWidth, h / viewportHeight);
        // The caption is centred across its panel by its alignment; down it by this offset.
        childOverlay.mTextArea->setPosition(0.0f, (h - childOverlay.mCharHeight) * 0.5f);
    }
}

// The overlay text boxes: created in the overlay "overlay1" under the panel "container1",
// addressed by id, and left alone when an id names no box of ours.

#include "ClientStack.h"

#include "render/TextRenderer.h"

#include <Overlay/OgreOverlay.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayElement.h>
#include <Overlay/OgreOverlayManager.h>

#include <gtest/gtest.h>

namespace
{
// Members are built in declaration order and destroyed in reverse. The stack comes first because
// the renderer's constructor and getSingleton() both need Ogre's overlay manager to exist by then.
class TextRendererTest : public ::testing::Test
{
protected:
    ClientStack mStack;
    TextRenderer mRenderer;
    Ogre::OverlayManager& mOverlays = Ogre::OverlayManager::getSingleton();
};

TEST_F(TextRendererTest, ShowsItsOverlayAndPanelAtOnce)
{
    // The test calls nothing on mRenderer before this, so the constructor alone must have created
    // and shown the overlay.
    Ogre::Overlay* overlay = mOverlays.getByName("overlay1");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    Ogre::OverlayElement* panel = mOverlays.getOverlayElement("container1");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTypeName(), "Panel");
    EXPECT_FLOAT_EQ(panel->getWidth(), 1.0f);
    EXPECT_FLOAT_EQ(panel->getHeight(), 1.0f);
    EXPECT_EQ(overlay->getChild("container1"), panel);

    // The fixture's renderer is still alive and holds the names "overlay1" and "container1", so a
    // second one cannot be built beside it.
    EXPECT_THROW(TextRenderer second, std::runtime_error);
}

TEST_F(TextRendererTest, BoxTakesItsSettingsAndKeepsTextAndColourApart)
{
    // The numbers are left, top, width and height, as the checks below read them back.
    mRenderer.addTextBox("DebugMessages", "Welcome", 840, 30, 50, 70, Ogre::ColourValue::Green);

    Ogre::OverlayElement* box = mOverlays.getOverlayElement("DebugMessages");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTypeName(), "TextArea");
    EXPECT_EQ(box->getParent(), mRenderer.getPanel());
    // In pixel metrics the getters return the values as given, 840 for the left edge, and not a
    // fraction of the screen.
    EXPECT_EQ(box->getMetricsMode(), Ogre::GMM_PIXELS);
    EXPECT_FLOAT_EQ(box->getLeft(), 840.0f);
    EXPECT_FLOAT_EQ(box->getTop(), 30.0f);
    EXPECT_FLOAT_EQ(box->getWidth(), 50.0f);
    EXPECT_FLOAT_EQ(box->getHeight(), 70.0f);
    EXPECT_EQ(box->getParameter("font_name"), "MedievalSharp");
    EXPECT_EQ(box->getParameter("char_height"), "16");
    EXPECT_EQ(box->getCaption(), "Welcome");
    EXPECT_EQ(box->getColour(), Ogre::ColourValue::Green);

    // An empty string is a text like another: it replaces "Welcome", and the green given at
    // creation must survive it.
    mRenderer.setText("DebugMessages", "");
    EXPECT_EQ(box->getCaption(), "");
    EXPECT_EQ(box->getColour(), Ogre::ColourValue::Green);
    mRenderer.setText("DebugMessages", "Turn 3");
    // The colour is set after the text, so the caption check that follows shows that setColor left
    // "Turn 3" in place.
    mRenderer.setColor("DebugMessages", Ogre::ColourValue::Red);
    EXPECT_EQ(box->getCaption(), "Turn 3");
    EXPECT_EQ(box->getColour(), Ogre::ColourValue::Red);

    mRenderer.moveText("DebugMessages", 100, 200);
    EXPECT_FLOAT_EQ(box->getLeft(), 100.0f);
    EXPECT_FLOAT_EQ(box->getTop(), 200.0f);
}

TEST_F(TextRendererTest, UnknownIdsChangeNothing)
{
    // The one real box starts with an empty caption, so the last check of the test can tell if a
    // call for an unknown id landed on it.
    mRenderer.addTextBox("pointerInfo", "", 0, 0, 200, 50, Ogre::ColourValue::White);

    // An element of that name outside our panel is not moved.
    Ogre::OverlayElement* stray = mOverlays.createOverlayElement("TextArea", "Stray");
    // Pixel metrics again, so that 5 and 6 read back unchanged unless moveText reaches the
    // element. The manager knows it by name, but it was never attached to the renderer's panel.
    stray->setMetricsMode(Ogre::GMM_PIXELS);
    stray->setPosition(5, 6);
    mRenderer.moveText("Stray", 300, 400);
    EXPECT_FLOAT_EQ(stray->getLeft(), 5.0f);
    EXPECT_FLOAT_EQ(stray->getTop(), 6.0f);

    EXPECT_NO_THROW(mRenderer.setText("NoSuchBox", "x"));
    EXPECT_NO_THROW(mRenderer.setColor("NoSuchBox", Ogre::ColourValue::Red));
    EXPECT_NO_THROW(mRenderer.moveText("NoSuchBox", 1, 2));
    EXPECT_EQ(mOverlays.getOverlayElement("pointerInfo")->getCaption(), "");
}
} // namespace

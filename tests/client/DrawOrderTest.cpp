// What is drawn over what on the client's screen: the text boxes (the frame statistics) over
// the GUI's windows, and the keeper hand hidden while the GUI pointer is over a window, so
// that a dialog's text ("Leave the game?") is never covered by it.

#include "ClientStack.h"

#include "render/BDFrameListener.h"
#include "render/Gui.h"
#include "render/RenderManager.h"
#include "render/TextRenderer.h"

#include <CEGUI/CEGUI.h>
#include <OgreImage.h>
#include <OgreRoot.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
class DrawOrderTest : public ::testing::Test
{
protected:
    DrawOrderTest() : mGui(std::make_unique<Gui>(nullptr, mStack.tempPath() + "CEGUI.log", mStack.window()))
    {
        mFrameListener = std::make_unique<BDFrameListener>("mainmenuscene.cfg", mStack.window(), mGui.get());
        mStack.root().addFrameListener(mFrameListener.get());
        // The first frame brings up the main menu; the game's sheet replaces it.
        mStack.root().renderOneFrame();
        mGui->loadGuiSheet(GuiSheet::modeGame);
    }

    ~DrawOrderTest() override
    {
        mStack.root().removeFrameListener(mFrameListener.get());
        mFrameListener.reset();
        mGui.reset();
    }

    CEGUI::GUIContext& context() { return CEGUI::System::getSingleton().getDefaultGUIContext(); }
    CEGUI::Window* sheet() { return mGui->getGuiSheet(GuiSheet::modeGame); }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(mStack.root().renderOneFrame());
    }

    ClientStack mStack;
    TextRenderer mTextRenderer;
    std::unique_ptr<Gui> mGui;
    std::unique_ptr<BDFrameListener> mFrameListener;
};

TEST_F(DrawOrderTest, TextBoxesAreDrawnOverTheGuisWindows)
{
    // The quit dialog in the middle of the screen, a green text box across it.
    CEGUI::Window* dialog = sheet()->getChild("ConfirmExit");
    dialog->show();
    const CEGUI::Rectf area = dialog->getUnclippedOuterRect().get();
    mTextRenderer.addTextBox("Statistics", "MMMMMMMMMMMMMMMMMMMM", area.left() + 10, area.top() + 10, 50, 70,
        Ogre::ColourValue::Green);
    frames(3);
    const Ogre::Image image = mStack.screenshot("draw_order_text_over_gui");

    int green = 0;
    for (size_t y = static_cast<size_t>(area.top()) + 10; y < static_cast<size_t>(area.top()) + 30; ++y)
    {
        for (size_t x = static_cast<size_t>(area.left()) + 10; x < static_cast<size_t>(area.right()); ++x)
        {
            const Ogre::ColourValue c = image.getColourAt(x, y, 0);
            if (c.g > 0.6f && c.r < 0.35f && c.b < 0.35f)
                ++green;
        }
    }
    EXPECT_GT(green, 100) << "the text box is hidden behind the dialog";
}

TEST_F(DrawOrderTest, TheHandHidesWhileThePointerIsOverAGuiWindow)
{
    RenderManager& renderManager = RenderManager::getSingleton();
    CEGUI::Window* dialog = sheet()->getChild("ConfirmExit");
    dialog->show();
    const CEGUI::Rectf text = dialog->getChild("ConfirmText")->getUnclippedOuterRect().get();

    struct Place
    {
        const char* what;
        float x;
        float y;
        bool handShown;
    };
    // The map (the sheet's root), the dialog's text, a HUD button, the map again.
    const Place places[] = {
        { "map", 640.0f, 200.0f, true },
        { "dialog text", text.left() + text.getWidth() / 2, text.top() + text.getHeight() / 2, false },
        { "Options button", 1200.0f, 50.0f, false },
        { "map", 640.0f, 200.0f, true },
    };
    for (const Place& place : places)
    {
        context().injectMousePosition(place.x, place.y);
        frames(2);
        EXPECT_EQ(place.handShown, renderManager.getHandKeeperHideMask() == 0) << place.what;
        EXPECT_EQ(place.handShown, renderManager.getHandKeeperNode()->getAttachedObject(0)->isVisible()) << place.what;
        EXPECT_TRUE(context().getMouseCursor().isVisible()) << place.what;
    }

    // The hand's own switch (F9) holds apart from the pointer: hidden stays hidden over the map.
    renderManager.toggleHandVisibility();
    frames(2);
    EXPECT_FALSE(renderManager.getHandKeeperNode()->getAttachedObject(0)->isVisible());
    context().injectMousePosition(text.left() + 5, text.top() + 5);
    frames(2);
    context().injectMousePosition(640.0f, 200.0f);
    frames(2);
    EXPECT_FALSE(renderManager.getHandKeeperNode()->getAttachedObject(0)->isVisible());
    renderManager.toggleHandVisibility();
    frames(2);
    EXPECT_TRUE(renderManager.getHandKeeperNode()->getAttachedObject(0)->isVisible());
}
} // namespace

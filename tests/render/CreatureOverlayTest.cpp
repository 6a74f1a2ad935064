// The creature overlays: the children's display times, their stacking above the creature,
// the state icon cycling one second per state, health material and level, and the whole
// overlay following whether the creature stands on the map. The creature stands in the
// middle of the fixture's top-down view.

#include "RenderTestFixture.h"

#include "network/BDPacket.h"
#include "render/CreatureOverlayStatus.h"
#include "render/MovableTextOverlay.h"

#include <Overlay/OgreFont.h>
#include <Overlay/OgreOverlayContainer.h>
#include <Overlay/OgreOverlayManager.h>

using namespace rendertest;

namespace
{
// Two single bits, so a creature can carry both at once. The icon's material name ends in the
// bit's decimal value: 0x20 gives CreatureOverlayStatus_32.
const uint32_t Hungry = 0x20;
const uint32_t Tired = 0x40;

// Each test starts with one meshed creature at tile (2, 1) of a 4 by 3 map, its overlay present
// and the log empty. The helpers look the overlay up again on each call, so they must not be used
// once destroyMesh has run: getOverlayStatus() is null from then on.
class CreatureOverlayTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        createMap(4, 3);
        mRenderManager->createScene(mViewport);
        mCreature = createCreature("Imp1", 2, 1, mSeat);
        mCreature->createMesh(EntityNotificationReason::gameMap);
        // The overlay as a whole shows only while its creature stands on a tile, so without this
        // step the visibility checks would have nothing to see.
        mCreature->addEntityToPositionTile();
        ASSERT_NE(mCreature->getOverlayStatus(), nullptr);
        // A rendered frame tells the overlays the viewport's size.
        ASSERT_TRUE(mRoot->renderOneFrame());
        // Several tests compare the critical lines as a whole, so whatever the setup logged has to
        // go first.
        mLog.clear();
    }

    CreatureOverlayStatus& status() { return *mCreature->getOverlayStatus(); }
    MovableTextOverlay& overlay() { return status().getMovableTextOverlay(); }
    const MovableTextOverlay::ChildOverlay& child(uint32_t id) { return *overlay().getChildOverlay(id); }

    //! The creature's update as the server sends it to this client: its level, seat, health
    //! bucket and state bits.
    void receive(uint32_t level, uint32_t health, uint32_t bits)
    {
        BDPacket packet;
        // The values carry no names in the packet: their order and types must match what
        // importFromPacketForUpdate reads. The asserts below notice a shift that reaches the
        // health or the bits, but they end only this helper, not the calling test.
        packet << uint32_t(0) << level << mSeat->getId() << health << bits << 1.0 << 0.0 << 0.0 << 1.0 << int32_t(-1);
        mCreature->importFromPacketForUpdate(packet);
        ASSERT_EQ(mCreature->getOverlayMoodValue(), bits);
        ASSERT_EQ(mCreature->getOverlayHealthValue(), health);
    }
    void setStates(uint32_t bits) { receive(1, 0, bits); }

    Creature* mCreature = nullptr;
};

TEST_F(CreatureOverlayTest, MadeWithTheCreatureHiddenUntilAskedFor)
{
    EXPECT_EQ(overlay().getName(), "Imp1");
    EXPECT_NE(Ogre::OverlayManager::getSingleton().getByName("Imp1_Ov"), nullptr);
    ASSERT_EQ(overlay().getNbChildOverlays(), 2u);
    EXPECT_EQ(child(status().getHealthChildId()).mCaption, "1") << "the level";
    EXPECT_EQ(child(status().getHealthChildId()).mForcedWidth, 42.0f);
    EXPECT_EQ(child(status().getStatusChildId()).mForcedWidth, 32.0f);
    EXPECT_EQ(child(status().getStatusChildId()).mMaterialName, "CreatureOverlayStatus_1");
    // rfind with position 0 is a "starts with" test. The digit is the health value, 0 here, and
    // what follows the underscore is left open.
    EXPECT_EQ(child(status().getHealthChildId()).mMaterialName.rfind("CreatureOverlay0_", 0), 0u)
        << child(status().getHealthChildId()).mMaterialName;
    EXPECT_EQ(child(0).mDisplayTime, MovableTextOverlay::HIDDEN);
    EXPECT_FALSE(child(0).mContainer->isVisible());
    EXPECT_TRUE(mLog.critical().empty()) << mLog.critical()[0];

    // The overlay goes with the mesh, and its elements must leave Ogre's manager too: their names
    // are global, so a leftover would clash when a creature of the same name is meshed again.
    mCreature->destroyMesh(EntityNotificationReason::gameMap);
    EXPECT_EQ(mCreature->getOverlayStatus(), nullptr);
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement("Imp10_OvC"));
}

TEST_F(CreatureOverlayTest, DisplayTimesCountDownAndAlwaysIsNeverShortened)
{
    // A time of -1 means always, 0 hidden, and a positive value the seconds left. A positive time
    // does not replace always, but 0 does. The fourth case must stop at 0: 0.3 - 0.5 would
    // otherwise leave -0.2, a negative time.
    struct Case
    {
        const char* what;
        float before;   //!< display time given first
        float display;  //!< then displayOverlay with this
        float frame;    //!< then one frame of this length
        float expected; //!< display time after it
    };
    const Case cases[] = {
        {"always, given 5 s", -1.0f, 5.0f, 0.5f, -1.0f},
        {"always, given 0", -1.0f, 0.0f, 0.5f, 0.0f},
        {"hidden, given 2 s", 0.0f, 2.0f, 0.5f, 1.5f},
        {"0.3 s left, a frame of 0.5 s", 0.0f, 0.3f, 0.5f, 0.0f},
        {"timed, made always", 3.0f, -1.0f, 0.5f, -1.0f},
        {"timed, given 0", 3.0f, 0.0f, 0.5f, 0.0f},
    };
    const uint32_t id = status().getHealthChildId();
    for (const Case& c : cases)
    {
        // Clears what the previous case left. The fifth case ends at -1, and without this 0 the
        // sixth could not set its 3 seconds, since always is not shortened.
        overlay().displayOverlay(id, 0.0f);
        overlay().displayOverlay(id, c.before);
        overlay().displayOverlay(id, c.display);
        overlay().update(c.frame);
        EXPECT_FLOAT_EQ(child(id).mDisplayTime, c.expected) << c.what;
        EXPECT_EQ(child(id).mContainer->isVisible(), c.expected != 0.0f) << c.what;
    }
}

TEST_F(CreatureOverlayTest, ShownChildrenStackUpFromTheCreaturesTop)
{
    const uint32_t health = status().getHealthChildId();
    const uint32_t icon = status().getStatusChildId();
    overlay().displayOverlay(health, -1.0f);
    overlay().displayOverlay(icon, -1.0f);
    overlay().update(0.016f);
    float x = 0.0f;
    float y = 0.0f;
    // The coordinates are fractions of the viewport, so they are multiplied by its size before
    // being compared with pixels. The containers' own positions and sizes below are fractions as
    // well.
    ASSERT_TRUE(overlay().getScreenCoordinates(x, y));
    const float width = static_cast<float>(Ogre::OverlayManager::getSingleton().getViewportWidth());
    const float height = static_cast<float>(Ogre::OverlayManager::getSingleton().getViewportHeight());
    // Looking straight down, the creature's top centre is its tile's centre on the screen.
    EXPECT_NEAR(x * width, static_cast<float>(pixelX(2.0f)), 1.0f);
    EXPECT_NEAR(y * height, static_cast<float>(pixelY(1.0f)), 1.0f);

    const Ogre::OverlayContainer* first = child(health).mContainer;
    const Ogre::OverlayContainer* second = child(icon).mContainer;
    // Vertical positions grow downwards, so top plus height is the lower edge. That edge lies on
    // the anchor, and the second child's lower edge lies on the first one's top.
    EXPECT_NEAR(first->getTop() + first->getHeight(), y, 1e-5f) << "the first sits on the anchor";
    EXPECT_NEAR(first->getLeft() + first->getWidth() / 2.0f, x, 1e-5f) << "centred";
    EXPECT_NEAR(first->getHeight() * height, 42.0f, 1e-3f);
    EXPECT_NEAR(second->getTop() + second->getHeight(), first->getTop(), 1e-5f) << "the second right above it";

    // Hiding the first moves the second down to the anchor.
    overlay().displayOverlay(health, 0.0f);
    overlay().update(0.016f);
    EXPECT_FALSE(first->isVisible());
    EXPECT_NEAR(second->getTop() + second->getHeight(), y, 1e-5f);
}

TEST_F(CreatureOverlayTest, OutOfViewNothingShowsAndTimesKeepCounting)
{
    const uint32_t health = status().getHealthChildId();
    overlay().displayOverlay(health, 2.0f);
    overlay().update(0.5f);
    ASSERT_TRUE(child(health).mContainer->isVisible());

    // Far beside the view.
    mCreature->getEntityNode()->setPosition(60.0f, 40.0f, 0.0f);
    // No frame is rendered after the move, so the node's derived position has to be refreshed by
    // hand before it is projected to the screen.
    mCreature->getEntityNode()->_update(true, false);
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_FALSE(overlay().getScreenCoordinates(x, y));
    overlay().update(0.5f);
    EXPECT_FALSE(child(health).mContainer->isVisible());
    // Two updates of 0.5 s ran, one in view and one out of it: 2.0 - 0.5 - 0.5 = 1.0. Only the
    // container was hidden; the child keeps its remaining second.
    EXPECT_FLOAT_EQ(child(health).mDisplayTime, 1.0f);
}

TEST_F(CreatureOverlayTest, CaptionWidthCountsABlankAsAZero)
{
    const uint32_t id = overlay().createChildOverlay("MedievalSharp", 16.0f, Ogre::ColourValue::White, "");
    ASSERT_TRUE(child(id).mFont);
    overlay().setCaption(id, "1 2");
    const Ogre::FontPtr& font = child(id).mFont;
    // A glyph's width is its aspect ratio times the character height of 16. The blank in the
    // middle is measured with the ratio of '0', so "1 2" is as wide as "102".
    const float expected = 16.0f * (font->getGlyphAspectRatio('1') + font->getGlyphAspectRatio('0')
        + font->getGlyphAspectRatio('2'));
    EXPECT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(child(id).mTextWidth, expected);
    EXPECT_FLOAT_EQ(child(id).mTextHeight, 16.0f);

    // The overlay has three children by now, so 7 names none of them. Both calls must log the id
    // and carry on, one line each.
    overlay().setCaption(7, "x");
    overlay().displayOverlay(7, 1.0f);
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"childOverlayId=7", "childOverlayId=7"}));
    overlay().createChildOverlay("NoSuchFont", 16.0f, Ogre::ColourValue::White, "");
    EXPECT_EQ(mLog.critical().back(), "fontName=NoSuchFont");
}

TEST_F(CreatureOverlayTest, StateIconCyclesOneSecondPerState)
{
    struct Step
    {
        uint32_t bits;  //!< the creature's states before the frame
        float frame;    //!< the frame's length
        uint32_t shown; //!< the state whose icon shows after it (0: no icon)
    };
    // The steps share one running overlay, so their order matters. Hungry gives way after 0.5 +
    // 0.5 s. Tired survives the next 0.9 s and ends with the 0.2 s after it, 1.1 s in all.
    const Step steps[] = {
        {0, 0.1f, 0},
        {Hungry | Tired, 0.1f, Hungry},
        {Hungry | Tired, 0.5f, Hungry},
        {Hungry | Tired, 0.5f, Tired},  // one second has passed
        {Hungry | Tired, 0.9f, Tired},
        {Hungry | Tired, 0.2f, Hungry}, // past the highest state: from the lowest again
        {Tired, 0.01f, Tired},          // the one shown cleared: the next shows at once
        {Tired, 5.0f, Tired},           // a single state stays
        {0, 0.1f, 0},
    };
    const uint32_t icon = status().getStatusChildId();
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const Step& step = steps[i];
        // The states go into the creature first, because the overlay's update picks the icon from
        // them.
        setStates(step.bits);
        status().update(step.frame);
        EXPECT_EQ(status().getStatus(), step.shown) << "step " << i;
        if (step.shown == 0)
        {
            // With no state left only the display time counts; the material of the hidden icon is
            // not checked.
            EXPECT_EQ(child(icon).mDisplayTime, 0.0f) << "step " << i;
        }
        else
        {
            EXPECT_EQ(child(icon).mMaterialName, "CreatureOverlayStatus_" + std::to_string(step.shown)) << "step " << i;
            EXPECT_EQ(child(icon).mDisplayTime, -1.0f) << "step " << i;
            EXPECT_TRUE(child(icon).mContainer->isVisible()) << "step " << i;
        }
    }
}

TEST_F(CreatureOverlayTest, HealthLevelAndTheHandFollowTheCreature)
{
    const uint32_t health = status().getHealthChildId();
    receive(1, 4, 0);
    status().update(0.016f);
    EXPECT_EQ(child(health).mMaterialName.rfind("CreatureOverlay4_", 0), 0u) << child(health).mMaterialName;
    receive(3, 4, 0);
    status().update(0.016f);
    EXPECT_EQ(child(health).mCaption, "3");

    // Into the hand: the whole overlay hides; dropped, it shows with its children unchanged.
    overlay().displayOverlay(health, -1.0f);
    // Leaving the tile stands in for being picked up. The overlay is hidden as a whole rather than
    // child by child, which is why the health child still has its -1 when the creature returns.
    mCreature->removeEntityFromPositionTile();
    status().update(0.016f);
    EXPECT_FALSE(overlay().isVisible());
    mCreature->addEntityToPositionTile();
    status().update(0.016f);
    EXPECT_TRUE(overlay().isVisible());
    EXPECT_EQ(child(health).mDisplayTime, -1.0f);
}

TEST_F(CreatureOverlayTest, AlwaysDisplayedFlagReachesEveryCreatureAndNewOnes)
{
    const uint32_t health = status().getHealthChildId();
    // In the map's list (the fixture deletes the creatures itself).
    mMap->addCreature(mCreature);
    mRenderManager->setCreatureOverlaysAlwaysDisplayed(mMap.get(), true);
    EXPECT_EQ(child(health).mDisplayTime, -1.0f);
    // This creature is not put in the map's list, so the call above cannot have reached it: its -1
    // comes from the setting being applied when the mesh is made. The child id of the first
    // creature serves for it too.
    Creature* later = createCreature("Imp2", 1, 1, mSeat);
    later->createMesh(EntityNotificationReason::gameMap);
    EXPECT_EQ(later->getOverlayStatus()->getMovableTextOverlay().getChildOverlay(health)->mDisplayTime, -1.0f);

    mRenderManager->setCreatureOverlaysAlwaysDisplayed(mMap.get(), false);
    EXPECT_EQ(child(health).mDisplayTime, 0.0f);
    // Works as a timed display only because the flag was switched off just before: a child shown
    // always would have stayed at -1.
    RenderManager::rrTemporaryDisplayCreatureOverlay(mCreature, 0.5f);
    EXPECT_FLOAT_EQ(child(health).mDisplayTime, 0.5f);
    // Taken out of the list before the fixture deletes the creature, so the map is not left with a
    // pointer to it.
    mMap->removeCreature(mCreature);
}
} // namespace

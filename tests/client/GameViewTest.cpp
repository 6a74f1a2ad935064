// A shipped level played on the client as the program runs it: the local server sends
// TwinBarrows, the client loads it through the hand-shake and lobby, the camera starts where
// the level puts the local seat, and with the tiles culled as the game screen culls them the
// frame shows the dungeon: ground kinds told apart, and the creatures, temple, portal and the
// treasury's gold on their tiles, with the creatures' overlays above them. The pictures are
// saved under build/screenshots/ for review.

#include "../network/LogCapture.h"
#include "CriticalLines.h"
#include "GameClientStack.h"
#include "PictureProbes.h"

#include "TestSupport.h"
#include "camera/CameraManager.h"
#include "camera/CullingManager.h"
#include "entities/Creature.h"
#include "entities/RenderedMovableEntity.h"
#include "entities/Tile.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "render/CreatureOverlayStatus.h"
#include "render/MovableTextOverlay.h"
#include "render/RenderManager.h"

#include <Ogre.h>

#include <gtest/gtest.h>


namespace
{
const std::string TwinBarrows = std::string(BD_DATA_DIR) + "levels/skirmish/TwinBarrows.level";

using picture::describe;
using picture::distance;
using picture::meanAround;

bool project(Ogre::Camera* camera, const Ogre::Vector3& world, int& x, int& y)
{
    return picture::project(camera, world, x, y, GameClientStack::Width, GameClientStack::Height);
}

int changedPixels(const Ogre::Image& a, const Ogre::Image& b, int x, int y, int r)
{
    return picture::changedPixels(a, b, x, y, r).count;
}

class GameViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mStack = std::make_unique<GameClientStack>(mDir.path() + "user/");
        ASSERT_TRUE(mStack->startGame(TwinBarrows, 3, 60.0)) << "the level did not start on the client";
        // Frozen from here (the client reads no more turns), so that pictures compare.
        map()->setGamePaused(true);
    }

    void TearDown() override { mStack.reset(); }

    Ogre::Camera* camera() { return mStack->cameras()->getActiveCamera(); }
    GameMap* map() { return mStack->clientMap(); }

    //! Renders a picture, again without the node: how many pixels around its place it changes.
    int pixelsOf(Ogre::SceneNode* node, const Ogre::Vector3& place, int radius, const std::string& name)
    {
        int x = 0;
        int y = 0;
        if (node == nullptr || !project(camera(), place, x, y))
            return -1;
        const Ogre::Image with = mStack->screenshot("twinbarrows_with_" + name);
        node->setVisible(false, true);
        const Ogre::Image without = mStack->screenshot("twinbarrows_without_" + name);
        node->setVisible(true, true);
        return changedPixels(with, without, x, y, radius);
    }

    networktest::LogCapture mLog;
    TestSupport::TempDir mDir;
    std::unique_ptr<GameClientStack> mStack;
};

TEST_F(GameViewTest, TwinBarrowsShowsFromTheStartingCamera)
{
    // The camera starts where the level puts the local seat: (5, 11 - 7) at height 16.
    const Seat* seat = map()->getLocalPlayer()->getSeat();
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(seat->getId(), 1);
    EXPECT_EQ(mStack->cameras()->getActiveCameraNodePosition(), Ogre::Vector3(5, 4, 16));

    // Every floor tile of the local seat's rooms carries its room's visual, as the server
    // sent it: the temple, the treasury and the portal of seat 1.
    struct Room
    {
        int32_t x0, y0, x1, y1;
        TileVisual visual;
    };
    for (const Room& room : {Room{4, 10, 6, 12, TileVisual::dungeonTempleRoom},
                             Room{8, 13, 9, 14, TileVisual::treasuryRoom},
                             Room{10, 10, 12, 12, TileVisual::portalRoom}})
        for (int32_t x = room.x0; x <= room.x1; ++x)
            for (int32_t y = room.y0; y <= room.y1; ++y)
                EXPECT_EQ(tileVisualToString(map()->getTile(x, y)->getTileVisual()), tileVisualToString(room.visual))
                    << Tile::displayAsString(map()->getTile(x, y));

    // The keeper hand follows the pointer, which no one moves here: out of the way.
    mStack->renderManager()->toggleHandVisibility();
    mStack->startCulling();
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(mStack->renderFrame());

    // Culled as the screen culls: the tiles under the view are in the scene, and so is
    // everything standing on them.
    const CullingManager* culling = mStack->getCullingManager();
    ASSERT_NE(culling, nullptr);
    int32_t shown = 0;
    for (int32_t x = 0; x < map()->getMapSizeX(); ++x)
        for (int32_t y = 0; y < map()->getMapSizeY(); ++y)
            shown += map()->getTile(x, y)->getTileCullingMask() != 0 ? 1 : 0;
    EXPECT_GT(shown, 100);
    EXPECT_LT(shown, map()->getMapSizeX() * map()->getMapSizeY());
    for (Creature* creature : map()->getCreatures())
    {
        if (creature->getSeat() == seat)
        {
            EXPECT_TRUE(creature->getEntityNode()->isInSceneGraph()) << creature->getName();
        }
    }

    const Ogre::Image image = mStack->screenshot("twinbarrows_start");

    // Ground kinds told apart: a claimed floor, a room floor, a dirt wall, gold, water and
    // a tile the seat has never seen (under the fog).
    struct Probe
    {
        const char* what;
        int32_t x;
        int32_t y;
        float z;
    };
    const Probe probes[] = {
        {"claimed floor", 7, 9, 0.0f},
        {"temple floor", 4, 10, 0.0f},
        {"portal floor", 12, 12, 0.0f},
        {"dirt wall", 7, 15, 1.0f},
        {"water", 14, 11, 0.0f},
        {"fog", 8, 19, 1.0f},
    };
    std::vector<Ogre::ColourValue> seen;
    for (const Probe& probe : probes)
    {
        int px = 0;
        int py = 0;
        ASSERT_TRUE(project(camera(), Ogre::Vector3(static_cast<float>(probe.x), static_cast<float>(probe.y), probe.z),
                            px, py))
            << probe.what;
        seen.push_back(meanAround(image, px, py, 3));
    }
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_GT(distance(seen[i], seen[j]), 10.0f / 255)
                << probes[i].what << " " << describe(seen[i]) << " and " << probes[j].what << " " << describe(seen[j])
                << " look alike";

    // The creatures, the temple, the portal and the treasury's gold are drawn on their tiles.
    for (Creature* creature : map()->getCreatures())
    {
        if (creature->getSeat() != seat)
            continue;
        const Ogre::Vector3 top = creature->getPosition() + Ogre::Vector3(0, 0, 0.3f);
        EXPECT_GT(pixelsOf(creature->getEntityNode(), top, 12, creature->getName()), 20) << creature->getName();
    }
    bool temple = false;
    bool portal = false;
    int goldPiles = 0;
    for (RenderedMovableEntity* entity : map()->getRenderedMovableEntities())
    {
        const std::string& mesh = entity->getMeshName();
        const bool isTemple = mesh.find("DungeonTempleObject") != std::string::npos && entity->getPosition().x < 10;
        const bool isPortal = mesh.find("PortalObject") != std::string::npos && entity->getPosition().x < 16;
        const bool isGold = mesh.find("Goldstack") != std::string::npos && entity->getPosition().x < 16;
        if (!isTemple && !isPortal && !isGold)
            continue;
        const int pixels = pixelsOf(entity->getEntityNode(), entity->getPosition() + Ogre::Vector3(0, 0, 0.2f), 20,
                                    entity->getName());
        EXPECT_GT(pixels, 20) << entity->getName() << " (" << mesh << ")";
        temple = temple || isTemple;
        portal = portal || isPortal;
        goldPiles += isGold ? 1 : 0;
    }
    EXPECT_TRUE(temple);
    EXPECT_TRUE(portal);
    EXPECT_GT(goldPiles, 0);

    // (The mode machine opens the main menu, whose sheets this stack without a GUI lacks.)
    expectNoCriticalLinesButTheMenus(mLog);
}

TEST_F(GameViewTest, CreaturesShowTheirOverlaysAboveThem)
{
    // The overlays follow their creatures in the frame's animation step, which a pause stops.
    map()->setGamePaused(false);
    mStack->renderManager()->toggleHandVisibility();
    mStack->startCulling();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(mStack->renderFrame());
    const Ogre::Image without = mStack->screenshot("twinbarrows_no_overlays");
    mStack->renderManager()->setCreatureOverlaysAlwaysDisplayed(map(), true);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(mStack->renderFrame());
    const Ogre::Image with = mStack->screenshot("twinbarrows_overlays");

    int creaturesWithOverlay = 0;
    for (Creature* creature : map()->getCreatures())
    {
        CreatureOverlayStatus* overlay = creature->getOverlayStatus();
        ASSERT_NE(overlay, nullptr) << creature->getName();
        float x = 0.0f;
        float y = 0.0f;
        if (!overlay->getMovableTextOverlay().getScreenCoordinates(x, y))
            continue;
        // The health square stands right above the creature's top: 42 pixels high.
        const int px = static_cast<int>(x * GameClientStack::Width);
        const int py = static_cast<int>(y * GameClientStack::Height) - 21;
        const int changed = changedPixels(with, without, px, py, 18);
        EXPECT_GT(changed, 300) << creature->getName() << " at " << px << "," << py;
        creaturesWithOverlay += changed > 300 ? 1 : 0;
    }
    EXPECT_GE(creaturesWithOverlay, 3);

    // The smoke picture is drawn with every overlay hidden, and they show again after it.
    struct OverlaysDuringSmoke : Ogre::RenderTargetListener
    {
        GameMap* gameMap = nullptr;
        int updates = 0;
        int visible = 0;
        void preRenderTargetUpdate(const Ogre::RenderTargetEvent&) override
        {
            ++updates;
            for (Creature* creature : gameMap->getCreatures())
                visible += creature->getOverlayStatus()->getMovableTextOverlay().isVisible() ? 1 : 0;
        }
    } spy;
    spy.gameMap = map();
    Ogre::RenderTarget* smoke = mStack->renderManager()->getSmokeRenderTarget();
    ASSERT_NE(smoke, nullptr);
    smoke->addListener(&spy);
    const bool rendered = mStack->renderFrame();
    smoke->removeListener(&spy);
    ASSERT_TRUE(rendered);
    EXPECT_EQ(spy.updates, 1);
    EXPECT_EQ(spy.visible, 0);
    for (Creature* creature : map()->getCreatures())
        EXPECT_EQ(creature->getOverlayStatus()->getMovableTextOverlay().isVisible(), creature->getIsOnMap())
            << creature->getName();
}
} // namespace

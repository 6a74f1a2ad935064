// The scene set-up: roots, keeper hand, per-game objects and their clean-up, lights and the
// renderer's services.
#include "RenderTestFixture.h"

#include "entities/MapLight.h"

#include <OgreOverlayManager.h>
#include <OgreOverlay.h>

using namespace rendertest;

namespace
{
// Calls the render manager's scene services and then asks Ogre's scene, material, texture and
// overlay managers what is there, mostly by name. The tests of the hand and of a new game call
// createScene first, while the others need only what the fixture and the constructor have made.
// Objects of one game come with initRendererForNewGame and go with clearRendererForNewGame, and
// the pre-loaded meshes outlive both. Creation and removal are checked together, because Ogre
// refuses a second object under a name still in use.
class RenderSceneTest : public RenderTest
{
};

// Compares with a tolerance of 0.0001 for each coordinate, since positions worked out through a
// tangent and a division seldom match to the last bit.
bool near(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    return a.positionEquals(b, 1e-4f);
}
} // namespace

TEST_F(RenderSceneTest, ConstructorMakesTheScenesRootsAndTheFogInstanceManagers)
{
    struct Root
    {
        const char* name;
        Ogre::SceneNode* node;
    };
    const Root roots[] = {{"Draggable_scene_node", mRenderManager->getDraggableSceneNode()},
                          {"Creature_scene_node", mRenderManager->getCreatureSceneNode()},
                          {"Tile_scene_node", mRenderManager->getTileSceneNode()},
                          {"Room_scene_node", mRenderManager->getRoomSceneNode()},
                          {"Light_scene_node", mRenderManager->getLightSceneNode()},
                          {"MainMenu_scene_node", mRenderManager->getMainMenuSceneNode()}};
    for (const Root& root : roots)
    {
        // Stops the test on a null root, as the next lines read through the pointer.
        ASSERT_NE(root.node, nullptr) << root.name;
        EXPECT_EQ(root.node->getName(), root.name);
        EXPECT_EQ(root.node->getParentSceneNode(), scene()->getRootSceneNode());
    }
    EXPECT_EQ(mRenderManager->getDraggableSceneNode()->getPosition(), Ogre::Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_EQ(scene()->getName(), "SceneManager");
    ASSERT_NE(mRenderManager->getInstanceManagerDirt(), nullptr);
    ASSERT_NE(mRenderManager->getInstanceManagerCloud(), nullptr);
    // Ogre lets this count be set only before a manager has made its first instances, so it must
    // already be right after construction.
    EXPECT_EQ(mRenderManager->getInstanceManagerDirt()->getNumCustomParams(), 1u);
    EXPECT_EQ(scene()->getShadowTechnique(), Ogre::SHADOWTYPE_NONE);
}

TEST_F(RenderSceneTest, KeeperHandFollowsTheCursorAnimatesAndHides)
{
    mRenderManager->createScene(mViewport);
    EXPECT_EQ(scene()->getAmbientLight(), RenderManager::BASE_AMBIENT_LIGHT);
    Ogre::SceneNode* hand = mRenderManager->getHandKeeperNode();
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->getName(), "keeperHandEnt_node");
    // Drawn through its overlay, outside the scene graph.
    EXPECT_NE(hand->getParentSceneNode(), scene()->getRootSceneNode());
    EXPECT_TRUE(Ogre::OverlayManager::getSingleton().getByName("keeperHandEnt_Ov")->isVisible());
    EXPECT_EQ(hand->getScale(), Ogre::Vector3(20.0f, 20.0f, 20.0f));
    Ogre::Entity* handEntity = scene()->getEntity("keeperHandEnt");
    // One past Ogre's overlay queue, which is 100, so the hand is drawn after what lies in that
    // queue.
    EXPECT_EQ(handEntity->getRenderQueueGroup(), 101);
    ASSERT_NE(mRenderManager->getHandAnimationState(), nullptr);
    EXPECT_EQ(mRenderManager->getHandAnimationState()->getAnimationName(), "Idle");
    EXPECT_TRUE(mRenderManager->getHandAnimationState()->getLoop());

    // The view plane at the hand's depth: 40 x tan(fovY / 2) high, wider by the aspect ratio.
    mRenderManager->moveCursor(0.5f, 0.5f);
    // The middle of the window, (0.5, 0.5), maps to the middle of the view plane, so only the
    // depth of -20 is left.
    EXPECT_TRUE(near(hand->getPosition(), Ogre::Vector3(0.0f, 0.0f, -20.0f)));
    mRenderManager->moveCursor(0.0f, 0.0f);
    // The hand is 20 away, so the plane is 2 x 20 x tan(fovY / 2) high. A fovY of 90 degrees, for
    // example, would give 40.
    const float height = 40.0f * std::tan(mCamera->getFOVy().valueRadians() / 2.0f);
    // Multiplying the float height first keeps the whole sum in floats. WindowWidth / WindowHeight
    // on its own would drop the fraction if both are integers.
    const float width = height * WindowWidth / WindowHeight;
    // Cursor y grows downwards and the plane's y upwards, so the cursor's (0, 0) is the top left
    // corner: x negative, y positive.
    EXPECT_TRUE(near(hand->getPosition(), Ogre::Vector3(-width / 2.0f, height / 2.0f, -20.0f))) << hand->getPosition();

    // A one-shot slap plays once, then the hand idles again.
    RenderManager::rrPlayHandSlapAnimation();
    ASSERT_EQ(mRenderManager->getHandAnimationState()->getAnimationName(), "Slap");
    EXPECT_FALSE(mRenderManager->getHandAnimationState()->getLoop());
    // Idle must be off during the slap, since Ogre blends all the enabled animations of an entity.
    EXPECT_FALSE(handEntity->getAnimationState("Idle")->getEnabled());
    mRenderManager->updateHandAnimation(0.5f);
    EXPECT_EQ(mRenderManager->getHandAnimationState()->getAnimationName(), "Slap");
    // The slap has now had 0.5 + 0.6 = 1.1 seconds, past its end, and this same update must
    // already switch back to Idle.
    mRenderManager->updateHandAnimation(0.6f);
    EXPECT_EQ(mRenderManager->getHandAnimationState()->getAnimationName(), "Idle");
    EXPECT_TRUE(mRenderManager->getHandAnimationState()->getEnabled());

    mRenderManager->toggleHandVisibility();
    EXPECT_FALSE(handEntity->isVisible());
    mRenderManager->toggleHandVisibility();
    EXPECT_TRUE(handEntity->isVisible());
}

TEST_F(RenderSceneTest, NewGamePreparesItsObjectsAndLeavingRemovesThemForTheNextGame)
{
    createMap(3, 3);
    // This class is named differently from its mesh, which shows below that its dummy is named
    // after the class, whereas the tile's is named after the mesh file.
    mMap->addCreatureDefinition(new CreatureDefinition("Other", CreatureJob::Worker, "TestCreature.mesh"));
    mRenderManager->createScene(mViewport);

    // Before the first game there is no mouse light to move.
    mRenderManager->moveMouseLight(1.0f, 2.0f);
    EXPECT_FALSE(scene()->hasLight("MouseLight"));

    mRenderManager->initRendererForNewGame(mMap.get());
    ASSERT_TRUE(scene()->hasLight("MouseLight"));
    mRenderManager->moveMouseLight(1.0f, 2.0f);
    // The light takes x and y from the call and keeps a height of 2.
    EXPECT_EQ(scene()->getLight("MouseLight")->getParentSceneNode()->getPosition(), Ogre::Vector3(1.0f, 2.0f, 2.0f));
    EXPECT_TRUE(hasMaterial("LiftedGold"));
    EXPECT_TRUE(Ogre::TextureManager::getSingleton().resourceExists("smokeTexture", Ogre::RGN_DEFAULT));
    EXPECT_TRUE(Ogre::TextureManager::getSingleton().resourceExists("freshPerlinTexture", Ogre::RGN_DEFAULT));
    EXPECT_TRUE(scene()->hasCamera("RenderToTexture"));
    // The default tile's mesh and every class mesh are pre-loaded, invisibly small.
    for (const char* dummy : {"TestGround.mesh_dummyEnt", "Other_dummyEnt"})
        EXPECT_TRUE(scene()->hasEntity(dummy)) << dummy;
    Ogre::SceneNode* dummyNode = scene()->getSceneNode("Other_dummyNode");
    // The dummies are children of the hand's node, so counting that node's children further down
    // shows whether any was made twice.
    EXPECT_EQ(dummyNode->getParentSceneNode(), mRenderManager->getHandKeeperNode());
    EXPECT_FLOAT_EQ(dummyNode->getScale().x, 1e-8f);
    // The cloud texture went to the fog material.
    Ogre::MaterialPtr fog = Ogre::MaterialManager::getSingleton().getByName("Fog", "Graphics");
    EXPECT_EQ(fog->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_getTexturePtr()->getName(),
              "freshPerlinTexture");
    // Dropping the handle leaves the test without a hold on the material when the renderer is
    // cleared below.
    fog.reset();
    // Smoke takes the render-to-texture result in its second unit.
    Ogre::MaterialPtr smoke = Ogre::MaterialManager::getSingleton().getByName("Examples/Smoke", "Graphics");
    EXPECT_EQ(smoke->getTechnique(0)->getPass(0)->getTextureUnitState(1)->_getTexturePtr()->getName(), "smokeTexture");
    smoke.reset();

    // The second round clears a renderer that has nothing of the game left and must pass just the
    // same. The pre-loaded creature has to survive both rounds.
    for (int round = 0; round < 2; ++round)
    {
        mRenderManager->clearRendererForNewGame(mMap.get());
        EXPECT_FALSE(scene()->hasLight("MouseLight"));
        EXPECT_FALSE(hasMaterial("LiftedGold"));
        EXPECT_FALSE(scene()->hasCamera("RenderToTexture"));
        for (const char* texture : {"smokeTexture", "PerlinNoiseTexture", "freshPerlinTexture"})
            EXPECT_FALSE(Ogre::TextureManager::getSingleton().resourceExists(texture, Ogre::RGN_DEFAULT)) << texture;
        EXPECT_TRUE(scene()->hasEntity("Other_dummyEnt"));
    }

    // The next game makes them again; pre-loaded meshes are not made twice.
    const size_t dummies = mRenderManager->getHandKeeperNode()->numChildren();
    mRenderManager->initRendererForNewGame(mMap.get());
    EXPECT_TRUE(scene()->hasLight("MouseLight"));
    EXPECT_TRUE(hasMaterial("LiftedGold"));
    EXPECT_EQ(mRenderManager->getHandKeeperNode()->numChildren(), dummies);
    mRenderManager->clearRendererForNewGame(mMap.get());
}

TEST_F(RenderSceneTest, LightFactorScalesTheBaseAmbientLight)
{
    mRenderManager->setLightFactor(1.5f);
    const Ogre::ColourValue ambient = scene()->getAmbientLight();
    // The factor scales all four parts, alpha included: 0.3 x 1.5 = 0.45 for the colours and 1 x
    // 1.5 = 1.5 for alpha.
    EXPECT_FLOAT_EQ(ambient.r, 0.45f);
    EXPECT_FLOAT_EQ(ambient.b, 0.45f);
    EXPECT_FLOAT_EQ(ambient.a, 1.5f);
    // The factor applies to the base and not to the current light: after 1.5, a factor of 1 gives
    // the base back exactly.
    mRenderManager->setLightFactor(1.0f);
    EXPECT_EQ(scene()->getAmbientLight(), RenderManager::BASE_AMBIENT_LIGHT);
}

TEST_F(RenderSceneTest, MapLightHasItsNodesAndALampOnlyInTheEditor)
{
    createMap(3, 3);
    // Both passes use the same light name, so the second one also needs the first to have freed
    // every name in the scene.
    for (bool editor : {false, true})
    {
        MapLight light(mMap.get(), 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 10.0f, 1.0f, 0.1f, 0.01f);
        light.setName("Light_1");
        light.setPosition(Ogre::Vector3(1.0f, 2.0f, 3.0f));
        RenderManager::rrCreateMapLight(&light, editor);
        ASSERT_TRUE(scene()->hasLight("5-Light_1_light"));
        Ogre::SceneNode* node = scene()->getSceneNode("5-Light_1_node");
        EXPECT_EQ(node->getParentSceneNode(), mRenderManager->getLightSceneNode());
        EXPECT_EQ(node->getPosition(), light.getPosition());
        EXPECT_EQ(light.getFlickerNode(), scene()->getSceneNode("5-Light_1_flicker_node"));
        // The light hangs from the flicker node and not from the node that holds the map position,
        // so it can be moved about without changing that position.
        EXPECT_EQ(scene()->getLight("5-Light_1_light")->getParentSceneNode(), light.getFlickerNode());
        EXPECT_EQ(scene()->hasEntity("5-Light_1"), editor);

        // Called in both passes. Outside the editor there is no lamp entity, and the call must
        // cope with that.
        RenderManager::rrDestroyMapLightVisualIndicator(&light);
        RenderManager::rrDestroyMapLight(&light);
        EXPECT_FALSE(scene()->hasLight("5-Light_1_light"));
        EXPECT_FALSE(scene()->hasEntity("5-Light_1"));
        EXPECT_FALSE(scene()->hasSceneNode("5-Light_1_node"));
        EXPECT_FALSE(scene()->hasSceneNode("5-Light_1_flicker_node"));
        // A light whose mesh was never made: nothing to destroy.
        RenderManager::rrDestroyMapLight(&light);
        // The light is a local that ends with this pass, so it is taken off its tile before it
        // goes.
        light.removeEntityFromPositionTile();
    }
}

TEST_F(RenderSceneTest, ConsoleListsAnimationsAndBonesOfAMesh)
{
    EXPECT_EQ(mRenderManager->consoleListAnimationsForMesh("NoSuchThing"), "\nmesh not available for NoSuchThing");
    // Asked twice, because whatever the first query leaves behind must not change the answer to
    // the second.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(mRenderManager->consoleListAnimationsForMesh("Barrel"), "\nNo skeleton for Barrel");
    // Animations come sorted by name, then the bones in an order of their own: sorted by character
    // code, Weapon_R would stand before root.
    EXPECT_EQ(mRenderManager->consoleListAnimationsForMesh("TestCreature"),
              "\nAnimation: Attack1\nAnimation: Die\nAnimation: Idle\nAnimation: Walk\nBone: root\nBone: Weapon_R");
}

TEST_F(RenderSceneTest, SceneStepServices)
{
    // Slerp takes the short way: from 0 to 270 degrees about Z passes through -45.
    Ogre::SceneNode* node = scene()->getRootSceneNode()->createChildSceneNode("Step_node");
    const Ogre::Quaternion to(Ogre::Degree(270.0f), Ogre::Vector3::UNIT_Z);
    // 270 degrees is the same turn as -90, and half of that is -45. The long way round would end
    // at 135.
    RenderManager::orientNodeSlerp(node, 0.5f, Ogre::Quaternion::IDENTITY, to);
    EXPECT_TRUE(node->getOrientation().equals(Ogre::Quaternion(Ogre::Degree(-45.0f), Ogre::Vector3::UNIT_Z),
                                              Ogre::Degree(0.01f)));

    Ogre::Entity* ent = scene()->createEntity("MenuCreature", "TestCreature.mesh");
    node->attachObject(ent);
    EXPECT_EQ(mRenderManager->setMenuEntityAnimation("Nobody", "Idle", true), nullptr);
    EXPECT_EQ(mRenderManager->setMenuEntityAnimation("MenuCreature", "Dance", true), nullptr);
    // The whole list is compared, so these two misses must log one line each and nothing else
    // CRITICAL may have been logged before them.
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"There is no entity=Nobody",
                                                          "Entity=MenuCreature, has no animation=Dance"}));
    Ogre::AnimationState* die = mRenderManager->setMenuEntityAnimation("MenuCreature", "Die", false);
    ASSERT_NE(die, nullptr);
    EXPECT_FALSE(RenderManager::updateMenuAnimation(die, 0.5f));
    // True means the one-shot animation has ended: 0.5 seconds are not enough, 0.5 + 0.6 = 1.1
    // are.
    EXPECT_TRUE(RenderManager::updateMenuAnimation(die, 0.6f));
    Ogre::AnimationState* idle = mRenderManager->setMenuEntityAnimation("MenuCreature", "Idle", true);
    // A looped animation does not report an end, even after 10 seconds in one step.
    EXPECT_FALSE(RenderManager::updateMenuAnimation(idle, 10.0f));
}

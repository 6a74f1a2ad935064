// Creatures, their weapons and animations, derived materials, the keeper hand's contents,
// carried entities and the vision markers.
#include "RenderTestFixture.h"

#include "entities/BuildingObject.h"

#include <cmath>
#include <limits>

using namespace rendertest;

namespace
{
// The test mesh's material name, the outline suffix, and the seat's colour as Ogre prints it. The
// colour is part of the name, so seats of different colours get different materials.
const std::string GreenOutline = "TestRed##_Outliner_ColourValue(0, 1, 0, 1)";

// Sets up a map but no scene extras: tests that use the keeper's hand call createScene themselves.
// Barrels made by a test live in mObjects until TearDown.
class RenderEntitiesTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        createMap(4, 3);
    }

    void TearDown() override
    {
        // Meshes and tile entries must go while the map and the renderer still exist, so this runs
        // before the base TearDown. Only then may the objects be deleted, or a tile could keep a
        // pointer to a dead one.
        for (auto& object : mObjects)
        {
            object->destroyMesh(EntityNotificationReason::gameMap);
            object->removeEntityFromPositionTile();
        }
        mObjects.clear();
        RenderTest::TearDown();
    }

    Creature* meshedCreature(const std::string& name, int32_t x, int32_t y, Seat* seat)
    {
        Creature* creature = createCreature(name, x, y, seat);
        creature->createMesh(EntityNotificationReason::gameMap);
        return creature;
    }

    // The name must be new within the test, since the scene entity is named after it. The returned
    // pointer stays valid when mObjects grows, because the vector moves only the unique_ptrs, not
    // the objects.
    BuildingObject* meshedObject(const std::string& name, float x, float y)
    {
        mObjects.push_back(std::make_unique<BuildingObject>(mMap.get()));
        BuildingObject* object = mObjects.back().get();
        object->setName(name);
        object->setMeshName("Barrel");
        object->setPosition(Ogre::Vector3(x, y, 0.0f));
        object->createMesh(EntityNotificationReason::gameMap);
        return object;
    }

    // The scene name is the type's prefix plus the entity's name, such as "1-" and "Imp1". Ogre
    // throws if there is no such entity, so a missing mesh fails the test here.
    Ogre::Entity* ogreEntity(const GameEntity* entity)
    {
        return scene()->getEntity(entity->getNodeNamePrefix() + entity->getName());
    }
    // Looks at the first submesh only.
    std::string material(const GameEntity* entity) { return ogreEntity(entity)->getSubEntity(0)->getMaterialName(); }

    std::vector<std::unique_ptr<BuildingObject>> mObjects;
};
} // namespace

TEST_F(RenderEntitiesTest, CreatureIsOutlinedInItsSeatsColourWithItsWeaponAndIdle)
{
    Weapon* sword = makeWeapon("Sword", "TestSword.mesh");
    Creature* creature = createCreature("Imp1", 1, 2, mSeat);
    creature->setWeaponR(sword);
    // One weapon is given to both hands, so a single mesh covers both outcomes: the right one is
    // attached, the left one is skipped with a warning and no entity is left for it.
    creature->setWeaponL(sword); // the mesh has no left-hand bone
    creature->createMesh(EntityNotificationReason::gameMap);

    ASSERT_TRUE(scene()->hasEntity("1-Imp1"));
    Ogre::SceneNode* node = creature->getEntityNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "1-Imp1_node");
    EXPECT_EQ(node->getParentSceneNode(), mRenderManager->getCreatureSceneNode());
    EXPECT_EQ(creature->getParentSceneNode(), mRenderManager->getCreatureSceneNode());
    EXPECT_EQ(node->getPosition(), creature->getPosition());
    EXPECT_EQ(material(creature), GreenOutline);
    ASSERT_NE(creature->getAnimationState(), nullptr);
    EXPECT_EQ(creature->getAnimationState()->getAnimationName(), "Idle");

    ASSERT_TRUE(scene()->hasEntity("Weapon_R_Imp1"));
    EXPECT_TRUE(scene()->getEntity("Weapon_R_Imp1")->isAttached());
    EXPECT_FALSE(scene()->hasEntity("Weapon_L_Imp1"));
    bool warned = false;
    // The whole log is searched for the exact text, including the space after the entity's name,
    // because other lines may come before the warning.
    for (const LogCapture::Line& line : mLog.lines())
        warned = warned
            || line.message
                == "Tried to add weapons to entity \"1-Imp1 \" using model \"TestCreature.mesh\" that is missing "
                   "the required bone \"Weapon_L\"";
    EXPECT_TRUE(warned);

    RenderManager::rrScaleCreature(creature);
    EXPECT_FLOAT_EQ(node->getScale().x, 1.02f);

    // The weapon has an entity of its own in the scene, so destroying the creature's mesh has to
    // remove it along with the body and the node.
    creature->destroyMesh(EntityNotificationReason::gameMap);
    EXPECT_FALSE(scene()->hasEntity("1-Imp1"));
    EXPECT_FALSE(scene()->hasEntity("Weapon_R_Imp1"));
    EXPECT_FALSE(scene()->hasSceneNode("1-Imp1_node"));
    EXPECT_EQ(creature->getEntityNode(), nullptr);
}

TEST_F(RenderEntitiesTest, MissingAnimationsFallBackToRelatedOnesAndLoopsKeepTheirTime)
{
    Creature* creature = meshedCreature("Imp1", 1, 1, mSeat);
    struct Case
    {
        const char* asked;
        const char* played;
    };
    // The mesh has Idle, Walk, Die and Attack1.
    const Case cases[] = {{"Sleep", "Die"},   {"Flee", "Walk"},   {"Dig", "Attack1"},
                          {"Claim", "Attack1"}, {"Dance", "Idle"}, {"Walk", "Walk"}};
    for (const Case& c : cases)
    {
        RenderManager::rrSetObjectAnimationState(creature, c.asked, true);
        ASSERT_NE(creature->getAnimationState(), nullptr);
        EXPECT_EQ(creature->getAnimationState()->getAnimationName(), c.played) << c.asked;
        EXPECT_TRUE(creature->getAnimationState()->getEnabled());
    }
    // Only one animation plays at a time.
    Ogre::AnimationStateSet* states = ogreEntity(creature)->getAllAnimationStates();
    int enabled = 0;
    for (const auto& pair : states->getAnimationStates())
        enabled += pair.second->getEnabled() ? 1 : 0;
    // Each of the six requests enabled an animation. If the one before were not switched off, more
    // than one would still be enabled here and the poses would blend.
    EXPECT_EQ(enabled, 1);

    // Walking again continues; a one-shot always starts over.
    creature->getAnimationState()->addTime(0.3f);
    RenderManager::rrSetObjectAnimationState(creature, "Walk", true);
    EXPECT_FLOAT_EQ(creature->getAnimationState()->getTimePosition(), 0.3f);
    RenderManager::rrSetObjectAnimationState(creature, "Die", false);
    creature->getAnimationState()->addTime(0.4f);
    // Asking for Die again at 0.4 s puts it back to 0, while the looping Walk above kept its 0.3 s
    // when asked for again.
    RenderManager::rrSetObjectAnimationState(creature, "Die", false);
    EXPECT_FLOAT_EQ(creature->getAnimationState()->getTimePosition(), 0.0f);
    EXPECT_FALSE(creature->getAnimationState()->getLoop());
}

TEST_F(RenderEntitiesTest, OrientationTurnsTheFacingAndHalfTurnsWhenOpposite)
{
    Creature* creature = meshedCreature("Imp1", 1, 1, mSeat);
    Ogre::SceneNode* node = creature->getEntityNode();
    // An unturned mesh looks along negative Y, so turning that vector by the node's orientation
    // gives the direction the creature faces.
    auto facing = [node]() { return node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y; };

    RenderManager::rrOrientEntityToward(creature, Ogre::Vector3::UNIT_X);
    EXPECT_TRUE(facing().positionEquals(Ogre::Vector3::UNIT_X, 1e-4f)) << facing();
    // The creature faces +X now, so this is an exact half turn, for which the shortest rotation
    // has no single axis. A turn about a horizontal axis would also end up facing -X, but with the
    // creature upside down.
    RenderManager::rrOrientEntityToward(creature, Ogre::Vector3::NEGATIVE_UNIT_X);
    EXPECT_TRUE(facing().positionEquals(Ogre::Vector3::NEGATIVE_UNIT_X, 1e-4f)) << facing();
    // The half turn is about the vertical axis: the creature stays upright.
    EXPECT_TRUE((node->getOrientation() * Ogre::Vector3::UNIT_Z).positionEquals(Ogre::Vector3::UNIT_Z, 1e-4f));
}

TEST_F(RenderEntitiesTest, OutlineVariantsAreMadeOncePerMaterialAndSeatColour)
{
    // A second seat with its own colour, so that two creatures can share a variant while the third
    // needs another.
    Seat* other = new Seat(mMap.get());
    other->mId = 2;
    other->mColorId = "2";
    other->setColorValue(Ogre::ColourValue(1.0f, 0.5f, 0.0f, 1.0f));
    ASSERT_TRUE(mMap->addSeat(other));

    Creature* first = meshedCreature("Imp1", 1, 1, mSeat);
    Creature* second = meshedCreature("Imp2", 2, 1, mSeat);
    Creature* enemy = meshedCreature("Imp3", 3, 1, other);
    EXPECT_EQ(material(first), GreenOutline);
    EXPECT_EQ(material(second), GreenOutline);
    EXPECT_EQ(material(enemy), "TestRed##_Outliner_ColourValue(1, 0.5, 0, 1)");

    // The variant keeps the material's pass and adds the outline pass with its programs.
    Ogre::MaterialPtr outline = Ogre::MaterialManager::getSingleton().getByName(GreenOutline, "Graphics");
    ASSERT_TRUE(outline);
    // The outline is looked up in the last technique: pass 0 is the material's own, pass 1 the
    // added one.
    Ogre::Technique* technique = outline->getTechnique(outline->getNumTechniques() - 1);
    ASSERT_EQ(technique->getNumPasses(), 2u);
    Ogre::Pass* pass = technique->getPass(1);
    EXPECT_EQ(pass->getVertexProgramName(), "Enlarge");
    EXPECT_EQ(pass->getFragmentProgramName(), "Custom_color");
    // A negative bias pushes the enlarged outline pass away from the viewer in Ogre, so the body
    // covers it and only the rim shows.
    EXPECT_FLOAT_EQ(pass->getDepthBiasConstant(), -4.0f);
    EXPECT_FLOAT_EQ(pass->getDepthBiasSlopeScale(), -32.0f);
    outline.reset();

    // Outlining again changes nothing.
    RenderManager::rrSetEntityOutline(first);
    EXPECT_EQ(material(first), GreenOutline);
}

TEST_F(RenderEntitiesTest, BrighterHighlightIsRemovedBackToTheMaterialItCameFrom)
{
    Creature* creature = meshedCreature("Imp1", 1, 1, mSeat);
    // The highlight goes on top of the outline by appending a suffix, so removing it leads back to
    // the outlined material and not to plain TestRed. A repeated call must not append twice, or
    // one removal would not be enough.
    RenderManager::rrAddBrighter(creature);
    EXPECT_EQ(material(creature), GreenOutline + "##_Brighter");
    RenderManager::rrAddBrighter(creature); // already bright
    EXPECT_EQ(material(creature), GreenOutline + "##_Brighter");
    RenderManager::rrRemoveBrighter(creature);
    EXPECT_EQ(material(creature), GreenOutline);
    EXPECT_TRUE(mLog.critical().empty());

    // Nothing is highlighted any more: the call logs one critical line and leaves the material as
    // it is.
    RenderManager::rrRemoveBrighter(creature);
    EXPECT_EQ(mLog.critical(),
              std::vector<std::string>{"Called rrRemoveBrighter on creature, which has currently no Brighter=: "
                                       "1-Imp1with material " + GreenOutline});
    EXPECT_EQ(material(creature), GreenOutline);

    // Seat colouring never builds on a highlight: it starts from the base name.
    makeMaterial("TestBlue##_Brighter", Blue);
    // Put on directly, past rrAddBrighter. Colouring cuts the name at the "##" and gives
    // "TestBlueColor_1_", with no trace of the highlight.
    ogreEntity(creature)->setMaterialName("TestBlue##_Brighter");
    mRenderManager->colorizeEntity(ogreEntity(creature), mSeat, false, true);
    EXPECT_EQ(material(creature), "TestBlueColor_1_");
}

TEST_F(RenderEntitiesTest, OpacityVariantsAreQuantisedAndNamedFromTheBaseMaterial)
{
    makeMaterial("Stone", Ogre::ColourValue::White);
    struct Case
    {
        const char* from;
        float opacity;
        const char* result;
    };
    // The number is the opacity times 255, cut off: 0.5 gives 127.5 and so 127, 0.25 gives 63.75
    // and so 63. An old suffix is replaced, not extended, and 1.0 leads back to the base. Values
    // outside 0 to 1, and NaN, return the name unchanged. The cases run in order, since the later
    // ones start from variants made earlier.
    const Case cases[] = {
        {"Stone", 0.5f, "Stone_alpha_127"},
        {"Stone_alpha_127", 0.25f, "Stone_alpha_63"},
        {"Stone_alpha_63", 1.0f, "Stone"},
        {"Stone_alpha_63", 1.2f, "Stone_alpha_63"},
        {"Stone", -0.5f, "Stone"},
        {"Stone", std::numeric_limits<float>::quiet_NaN(), "Stone"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderManager::setMaterialOpacity(c.from, c.opacity), c.result) << c.from << " " << c.opacity;

    Ogre::MaterialPtr half = Ogre::MaterialManager::getSingleton().getByName("Stone_alpha_127", "Graphics");
    ASSERT_TRUE(half);
    Ogre::Pass* pass = half->getTechnique(0)->getPass(0);
    // The pass keeps the opacity as asked for, 0.5, not 127/255, which is about 0.498. Depth
    // writing is off so that what lies behind is not hidden.
    EXPECT_FLOAT_EQ(pass->getDiffuse().a, 0.5f);
    EXPECT_FALSE(pass->getDepthWriteEnabled());
    EXPECT_TRUE(pass->isTransparent());
    half.reset();

    // Objects made half transparent wear the variant from the start.
    BuildingObject* object = mObjects.emplace_back(std::make_unique<BuildingObject>(mMap.get())).get();
    object->setName("Ghost");
    object->setMeshName("Barrel");
    object->setMeshOpacity(0.5f);
    object->createMesh(EntityNotificationReason::gameMap);
    EXPECT_EQ(material(object), "TestRed_alpha_127");
    object->setMeshOpacity(1.0f);
    EXPECT_EQ(material(object), "TestRed");
}

TEST_F(RenderEntitiesTest, OverlayColourVariantModulatesTheFirstTextureUnit)
{
    // Clears the name first, so that it stands for the test's own material. That one needs a
    // texture unit, because the colour is set on unit 0.
    Ogre::MaterialManager::getSingleton().remove("CreatureOverlay3", "Graphics");
    Ogre::MaterialPtr bar = makeMaterial("CreatureOverlay3", Ogre::ColourValue::White);
    bar->getTechnique(0)->getPass(0)->createTextureUnitState();
    bar.reset();
    const Ogre::ColourValue colour(1.0f, 0.5f, 0.0f, 1.0f);
    const std::string name = RenderManager::setOverlayMaterialColor("CreatureOverlay3", colour);
    EXPECT_EQ(name, "CreatureOverlay3_[1,0.5,0,1]");
    EXPECT_EQ(RenderManager::setOverlayMaterialColor("CreatureOverlay3", colour), name);
    Ogre::MaterialPtr variant = Ogre::MaterialManager::getSingleton().getByName(name, "Graphics");
    ASSERT_TRUE(variant);
    // The texture is multiplied by a fixed colour: a white texel comes out as (1, 0.5, 0), a black
    // one stays black.
    const Ogre::LayerBlendModeEx& blend = variant->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getColourBlendMode();
    EXPECT_EQ(blend.operation, Ogre::LBX_MODULATE);
    EXPECT_EQ(blend.source1, Ogre::LBS_TEXTURE);
    EXPECT_EQ(blend.source2, Ogre::LBS_MANUAL);
    EXPECT_EQ(blend.colourArg2, colour);
}

TEST_F(RenderEntitiesTest, SeatColouringWithNothingToShowKeepsTheMaterial)
{
    // With no seat and the third argument false there is nothing to tint, so the name comes back
    // and no variant is created. A true third argument adds "dig_" to the variant's name.
    EXPECT_EQ(mRenderManager->colorizeMaterial("TestBlue", nullptr, false, true), "TestBlue");
    EXPECT_FALSE(hasMaterial("TestBlueColor_null_"));
    const std::string variant = mRenderManager->colorizeMaterial("TestBlue", mSeat, true, false);
    EXPECT_EQ(variant, "TestBlueColor_1_dig_");
    Ogre::MaterialPtr first = Ogre::MaterialManager::getSingleton().getByName(variant, "Graphics");
    EXPECT_EQ(mRenderManager->colorizeMaterial("TestBlue", mSeat, true, false), variant);
    // The same pointer, not just the same name: the second call reused the material instead of
    // making it anew.
    EXPECT_EQ(Ogre::MaterialManager::getSingleton().getByName(variant, "Graphics"), first);
}

TEST_F(RenderEntitiesTest, HandHoldsEntitiesInRowsOfSixAndDropsThemBackAtTheirSize)
{
    mRenderManager->createScene(mViewport);
    Ogre::SceneNode* hand = mRenderManager->getHandKeeperNode();
    std::vector<BuildingObject*> held;
    for (int i = 0; i < 7; ++i)
    {
        BuildingObject* object = meshedObject("Barrel_" + std::to_string(i), 1.0f, 1.0f);
        // The object joins the player's hand before its node is moved there, as its place in the
        // grid follows from its index in the hand.
        mPlayer->addEntityToHand(object);
        RenderManager::rrPickUpEntity(object, mPlayer);
        held.push_back(object);
    }
    EXPECT_EQ(mRenderManager->getHandAnimationState()->getAnimationName(), "Pickup");
    // Index 0 is the last one picked up.
    BuildingObject* first = held.front();
    Ogre::SceneNode* node = first->getEntityNode();
    EXPECT_EQ(node->getParentSceneNode(), hand);
    EXPECT_EQ(first->getHiddenMask(), 4u);
    // Ogre draws render queue groups in ascending order, so 101 comes after the main group 50 and
    // the held things are drawn over the map. Dropping must restore 50.
    EXPECT_EQ(ogreEntity(first)->getRenderQueueGroup(), 101);
    EXPECT_FLOAT_EQ(node->getScale().x, 0.05f);
    // The first of seven has index 6: row 1, column 0. Columns start at x = 0.05 and rows at y =
    // 0, both 0.05 apart, which gives (0.05, 0.05). The second one has index 5, the last column of
    // row 0, so it lies at (0.30, 0).
    EXPECT_TRUE(node->getPosition().positionEquals(Ogre::Vector3(0.05f, 0.05f, 0.0f))) << node->getPosition();
    EXPECT_TRUE(held[1]->getEntityNode()->getPosition().positionEquals(Ogre::Vector3(0.30f, 0.0f, 0.0f)));

    // Turning the hand keeps the grid, in the new order.
    mPlayer->rotateHand(-1);
    EXPECT_TRUE(mPlayer->getObjectsInHand().back()->getEntityNode()->getPosition().positionEquals(
        Ogre::Vector3(0.05f, 0.05f, 0.0f)));
    // Turns the hand back, so that the first barrel is at the last index again for the drop below.
    mPlayer->rotateHand(1);

    // Hiding the hand hides what it holds.
    mRenderManager->toggleHandVisibility();
    EXPECT_FALSE(ogreEntity(first)->isVisible());
    mRenderManager->toggleHandVisibility();
    EXPECT_TRUE(ogreEntity(first)->isVisible());

    // The last index is the first barrel picked up. Everything the pickup changed has to be
    // undone: parent node, hidden mask, render queue, scale and position.
    mPlayer->dropHand(tile(2, 1), mPlayer->numObjectsInHand() - 1);
    EXPECT_EQ(mRenderManager->getHandAnimationState()->getAnimationName(), "Drop");
    EXPECT_EQ(node->getParentSceneNode(), mRenderManager->getRoomSceneNode());
    EXPECT_EQ(first->getHiddenMask(), 0u);
    EXPECT_EQ(ogreEntity(first)->getRenderQueueGroup(), 50);
    EXPECT_FLOAT_EQ(node->getScale().x, 1.0f);
    EXPECT_EQ(node->getPosition(), first->getPosition());
}

TEST_F(RenderEntitiesTest, DroppedCreatureTakesItsLevelScale)
{
    mRenderManager->createScene(mViewport);
    Creature* creature = meshedCreature("Imp1", 1, 1, mSeat);
    mPlayer->addEntityToHand(creature);
    RenderManager::rrPickUpEntity(creature, mPlayer);
    EXPECT_EQ(creature->getEntityNode()->getParentSceneNode(), mRenderManager->getHandKeeperNode());
    mPlayer->dropHand(tile(2, 2), 0);
    EXPECT_EQ(creature->getEntityNode()->getParentSceneNode(), mRenderManager->getCreatureSceneNode());
    // The hand shrinks what it holds, so the drop has to set the size anew. For a creature that is
    // 1.02 from its level, not the plain 1.0 a barrel gets.
    EXPECT_FLOAT_EQ(creature->getEntityNode()->getScale().x, 1.02f);
}

TEST_F(RenderEntitiesTest, CarriedEntityRidesOnItsCarrierAtItsOwnSize)
{
    Creature* carrier = meshedCreature("Imp1", 1, 1, mSeat);
    // The carrier is scaled to 1.02 so that the size check means something: if the gold inherited
    // the scale, its derived scale would be 1.02 instead of 1.0.
    RenderManager::rrScaleCreature(carrier);
    BuildingObject* gold = meshedObject("Gold_1", 2.0f, 2.0f);
    Ogre::SceneNode* node = gold->getEntityNode();

    RenderManager::rrCarryEntity(carrier, gold);
    EXPECT_EQ(node->getParentSceneNode(), carrier->getEntityNode());
    EXPECT_EQ(node->getPosition(), Ogre::Vector3(0.0f, 0.0f, 0.5f));
    EXPECT_FALSE(node->getInheritScale());
    EXPECT_EQ(gold->getHiddenMask(), 2u);
    EXPECT_FLOAT_EQ(node->_getDerivedScale().x, 1.0f);

    // The gold returns to the node for its own kind, not to the carrier's parent, and inherits
    // scale again as before.
    RenderManager::rrReleaseCarriedEntity(carrier, gold);
    EXPECT_EQ(node->getParentSceneNode(), mRenderManager->getRoomSceneNode());
    EXPECT_TRUE(node->getInheritScale());
    EXPECT_EQ(gold->getHiddenMask(), 0u);
}

TEST_F(RenderEntitiesTest, VisionMarkersAreNamedByCreatureOrSeatAndTile)
{
    // The creature has no mesh here: the markers hang directly under the creatures' scene node and
    // need only its name and the tile.
    Creature* creature = createCreature("C5", 1, 1, mSeat);
    Tile* t = tile(3, 2);
    RenderManager::rrCreateCreatureVisualDebug(creature, t);
    RenderManager::rrCreateSeatVisualDebug(2, t);
    for (const char* name : {"Vision_indicator_C5_3_2", "Seat_Vision_indicator2_3_2"})
    {
        ASSERT_TRUE(scene()->hasEntity(name)) << name;
        Ogre::SceneNode* node = scene()->getEntity(name)->getParentSceneNode();
        EXPECT_EQ(node->getName(), std::string(name) + "_node");
        EXPECT_EQ(node->getParentSceneNode(), mRenderManager->getCreatureSceneNode());
        EXPECT_EQ(node->getPosition(), Ogre::Vector3(3.0f, 2.0f, 0.0f));
    }
    // The second round finds the markers already gone and must pass without a fault.
    for (int i = 0; i < 2; ++i)
    {
        RenderManager::rrDestroyCreatureVisualDebug(creature, t);
        RenderManager::rrDestroySeatVisualDebug(2, t);
    }
    EXPECT_FALSE(scene()->hasEntity("Vision_indicator_C5_3_2"));
    EXPECT_FALSE(scene()->hasSceneNode("Seat_Vision_indicator2_3_2_node"));
    RenderManager::rrCreateCreatureVisualDebug(creature, nullptr);
}

TEST_F(RenderEntitiesTest, ParticleEffectsNeedAScript)
{
    BuildingObject* object = meshedObject("Torch", 1.0f, 1.0f);
    EXPECT_EQ(RenderManager::rrEntityAddParticleEffect(object, "Torch_Particle1", ""), nullptr);
    // The one attached object is the barrel's own mesh. The count stays at 1 after both calls, so
    // nothing was attached by the first and nothing detached by removing a null effect.
    EXPECT_EQ(object->getEntityNode()->numAttachedObjects(), 1u);
    RenderManager::rrEntityRemoveParticleEffect(object, nullptr);
    EXPECT_EQ(object->getEntityNode()->numAttachedObjects(), 1u);
}

// The render requests on the content the build generates: the names the renderer asks for
// exist, the materials and shaders load, and a frame with them draws.
#include "RenderTestFixture.h"

#include "render/RoomDecor.h"

#include <OgreParticleSystem.h>

#include <boost/filesystem.hpp>

using namespace rendertest;

namespace
{
// Loads the generated assets through the fixture by way of one override, then drives the renderer
// as a game would. Each test sets up the scene first and makes meshes, room furniture or particle
// effects in it. It then looks them up in the Ogre scene by the names the renderer builds and
// draws a few frames. Each test ends by turning the CRITICAL lines of the log into failures, so
// trouble that throws nothing still fails the test.
class RenderGeneratedContentTest : public RenderTest
{
protected:
    bool useGeneratedContent() const override { return true; }
};
} // namespace

TEST_F(RenderGeneratedContentTest, HandCreatureWeaponsFogAndNewGameWorkOnTheGeneratedContent)
{
    ASSERT_NE(mRenderManager->getInstanceManagerDirt(), nullptr);
    ASSERT_NE(mRenderManager->getInstanceManagerCloud(), nullptr);
    mRenderManager->createScene(mViewport);
    Ogre::Entity* hand = scene()->getEntity("keeperHandEnt");
    for (const char* animation : {"Idle", "Pickup", "Drop", "Slap"})
        EXPECT_TRUE(hand->getAllAnimationStates()->hasAnimationState(animation)) << animation;

    createMap(3, 3);
    mCreatureDefinition = std::make_unique<CreatureDefinition>("Delver", CreatureJob::Worker, "Creature_Delver.mesh");
    Weapon* pickaxe = makeWeapon("Pickaxe", "Weapon_Pickaxe.mesh");
    Creature* creature = createCreature("Delver1", 1, 1, mSeat);
    // One Weapon object serves both hands. The entity names carry the hand and the creature's
    // name, so the two do not clash in the scene.
    creature->setWeaponL(pickaxe);
    creature->setWeaponR(pickaxe);
    creature->createMesh(EntityNotificationReason::gameMap);
    EXPECT_TRUE(scene()->hasEntity("Weapon_L_Delver1"));
    EXPECT_TRUE(scene()->hasEntity("Weapon_R_Delver1"));
    // Idle comes last, so the creature is left idling for the frames drawn further down.
    for (const char* animation : {"Sleep", "Flee", "Dig", "Claim", "Walk", "Die", "Attack1", "Idle"})
    {
        RenderManager::rrSetObjectAnimationState(creature, animation, true);
        ASSERT_NE(creature->getAnimationState(), nullptr);
        EXPECT_EQ(creature->getAnimationState()->getAnimationName(), animation);
    }
    // The sub-entity no longer carries a plain material name but one with the outliner mark in it.
    // Only that part is looked for, so the rest of the name may change.
    const std::string outlined = scene()->getEntity("1-Delver1")->getSubEntity(0)->getMaterialName();
    EXPECT_NE(outlined.find("##_Outliner_"), std::string::npos) << outlined;

    // A never-seen tile under its cloud, a seen one with its mesh.
    mTileSet->getTileValues(TileVisual::dirtFull)[0].clear();
    // The list was emptied first, so this mesh is the only choice at index 0 for a full dirt tile.
    mTileSet->getTileValues(TileVisual::dirtFull)[0].emplace_back("Ground.mesh", "Dirt", 0.0f, 0.0f, 0.0f);
    // Only this tile is revealed. Tile (2, 2) goes through the same createMesh call unseen and
    // must come out with a fog instance.
    reveal(tile(0, 0));
    tile(0, 0)->createMesh(EntityNotificationReason::gameMap);
    tile(2, 2)->createMesh(EntityNotificationReason::gameMap);
    EXPECT_TRUE(scene()->hasEntity("4-" + tile(0, 0)->getName() + "_tileMesh"));
    EXPECT_NE(tile(2, 2)->getFogInstance(), nullptr);

    mRenderManager->initRendererForNewGame(mMap.get());
    EXPECT_TRUE(hasMaterial("LiftedGold"));
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_TRUE(mRoot->renderOneFrame());
    // The log is read after the clean-up, so CRITICAL lines from drawing and from clearing both
    // count.
    mRenderManager->clearRendererForNewGame(mMap.get());
    for (const std::string& line : mLog.critical())
        ADD_FAILURE() << "CRITICAL: " << line;
}

TEST_F(RenderGeneratedContentTest, RoomFloorsShowTheirFurnitureUntilTheRoomGoes)
{
    mRenderManager->createScene(mViewport);
    createMap(3, 3);
    mTileSet->getTileValues(TileVisual::libraryRoom)[0].emplace_back("Floor_Cross.mesh", "LibraryRoom", 0.0f, 0.0f,
                                                                      0.0f);
    mTileSet->getTileValues(TileVisual::claimedGround)[0].clear();
    mTileSet->getTileValues(TileVisual::claimedGround)[0].emplace_back("Ground.mesh", "ClaimedGround", 0.0f, 0.0f,
                                                                        0.0f);
    // All nine visuals are set before the first mesh is made. Furniture depends on the neighbours,
    // so a tile meshed too early would take a side that is not yet library for the room's edge.
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 3; ++y)
        {
            tile(x, y)->setTileVisual(TileVisual::libraryRoom);
            // Tile (2, 2) stays unseen here, for the check further down that it shows no
            // furniture.
            if (x != 2 || y != 2)
                reveal(tile(x, y));
        }
    for (int32_t x = 0; x < 3; ++x)
        for (int32_t y = 0; y < 3; ++y)
            tile(x, y)->createMesh(EntityNotificationReason::gameMap);
    auto decorName = [&](int32_t x, int32_t y) { return "4-" + tile(x, y)->getName() + "_decor"; };
    // Looks the entity up afresh on each call, because a refresh can remove or replace it and a
    // kept pointer would dangle. The hasEntity test comes first since Ogre's getEntity throws on
    // an unknown name.
    auto decor = [&](int32_t x, int32_t y) {
        return scene()->hasEntity(decorName(x, y)) ? scene()->getEntity(decorName(x, y)) : nullptr;
    };

    // The middle gets the inlay, the room's corner its props turned into that corner.
    ASSERT_NE(decor(1, 1), nullptr);
    EXPECT_EQ(decor(1, 1)->getMesh()->getName(), "Decor_LibraryRoom_Floor.mesh");
    // The furniture hangs from a node of its own under the tile's node, hence the two steps up.
    EXPECT_EQ(decor(1, 1)->getParentSceneNode()->getParentSceneNode(), tile(1, 1)->getEntityNode());
    EXPECT_FALSE(decor(1, 1)->getCastShadows());
    ASSERT_NE(decor(0, 0), nullptr);
    // The expected mesh comes from the same function with the corner's mask, 1 | 8 = 9, so a new
    // choice of props needs no change here. The rotation is pinned to a number of its own below.
    const RoomDecor corner = roomDecorFor(TileVisual::libraryRoom, 0, 0, 1 | 8);
    EXPECT_EQ(decor(0, 0)->getMesh()->getName(), corner.mMesh + ".mesh");
    EXPECT_EQ(corner.mRotationZ, 180.0f);
    EXPECT_TRUE(decor(0, 0)->getParentSceneNode()->getOrientation().equals(
        Ogre::Quaternion(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Z), Ogre::Degree(0.01f)));
    EXPECT_FALSE(decor(0, 0)->getSubEntity(0)->getMaterialName().empty());
    EXPECT_TRUE(decor(0, 0)->getCastShadows());

    // A tile never seen shows none until it is seen.
    EXPECT_EQ(decor(2, 2), nullptr);
    reveal(tile(2, 2));
    tile(2, 2)->refreshMesh(EntityNotificationReason::gameMap);
    ASSERT_NE(decor(2, 2), nullptr);
    // Out of sight it darkens with the floor.
    tile(2, 2)->setLocalPlayerHasVision(false);
    tile(2, 2)->refreshMesh(EntityNotificationReason::gameMap);
    EXPECT_NE(decor(2, 2)->getSubEntity(0)->getMaterialName().find("novision"), std::string::npos)
        << decor(2, 2)->getSubEntity(0)->getMaterialName();

    // The middle sold: its furniture and node go, and its neighbour now stands on the edge.
    tile(1, 1)->setTileVisual(TileVisual::claimedGround);
    // The neighbour is refreshed too: its own visual is unchanged, but one of its sides is no
    // longer library, and that decides its furniture.
    tile(1, 1)->refreshMesh(EntityNotificationReason::gameMap);
    tile(1, 0)->refreshMesh(EntityNotificationReason::gameMap);
    EXPECT_EQ(decor(1, 1), nullptr);
    // The node is checked as well as the entity. Ogre throws on a second node of the same name, so
    // one left behind would break the next furniture on this tile.
    EXPECT_FALSE(scene()->hasSceneNode(decorName(1, 1) + "_node"));
    ASSERT_NE(decor(1, 0), nullptr);
    // With library left only at (0, 0) and (2, 0) beside it, tile (1, 0) has the mask 1 | 4 = 5
    // instead of a corner's 9.
    EXPECT_EQ(decor(1, 0)->getMesh()->getName(), roomDecorFor(TileVisual::libraryRoom, 1, 0, 1 | 4).mMesh + ".mesh");

    for (int frame = 0; frame < 2; ++frame)
        ASSERT_TRUE(mRoot->renderOneFrame());
    tile(0, 0)->destroyMesh(EntityNotificationReason::gameMap);
    EXPECT_FALSE(scene()->hasEntity(decorName(0, 0)));
    EXPECT_FALSE(scene()->hasSceneNode(decorName(0, 0) + "_node"));
    for (const std::string& line : mLog.critical())
        ADD_FAILURE() << "CRITICAL: " << line;
}

TEST_F(RenderGeneratedContentTest, TheTortureRoomsFlameBurnsOnItsMaterial)
{
    mRenderManager->createScene(mViewport);
    Ogre::ParticleSystem* flame = scene()->createParticleSystem("FlameTest", "Flame");
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->getMaterialName(), "BD/FlameParticle");
    EXPECT_TRUE(hasMaterial("BD/FlameParticle"));
    // An Ogre particle system moves on in time only while it is attached to a node, so without
    // this line the count below would stay at zero.
    scene()->getRootSceneNode()->createChildSceneNode()->attachObject(flame);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(mRoot->renderOneFrame());
    EXPECT_GT(flame->getNumParticles(), 0u);
    for (const std::string& line : mLog.critical())
        ADD_FAILURE() << "CRITICAL: " << line;
}

// Every particle script the game names: the digging smoke and the creature spells and skills.
// Each starts on a creature without a CRITICAL line, draws on its material and emits.
TEST_F(RenderGeneratedContentTest, EveryEffectScriptStartsOnACreatureAndEmits)
{
    const std::vector<std::string> scripts = {"Examples/Smoke", "SpellCreatureHeal", "SpellCreatureHaste",
        "SpellCreatureStrength", "SpellCreatureDefense", "SpellCreatureExplosion", "SpellCreatureSlow",
        "SpellCreatureWeak"};
    mRenderManager->createScene(mViewport);
    // createScene leaves the keeper hand shown. This hides it, which keeps it out of the picture
    // taken below.
    mRenderManager->toggleHandVisibility();
    createMap(4, 3);
    mCreatureDefinition = std::make_unique<CreatureDefinition>("Delver", CreatureJob::Worker, "Creature_Delver.mesh");
    std::vector<std::pair<Creature*, Ogre::ParticleSystem*>> effects;
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        // Eight creatures stand in two rows of four: i = 5 gives x = 5 % 4 = 1 and y = 2. A ninth
        // script would put its creature at (0, 2), on top of the fifth.
        Creature* creature = createCreature("Delver" + std::to_string(i), static_cast<int32_t>(i % 4),
                                            i < 4 ? 0 : 2, mSeat);
        creature->createMesh(EntityNotificationReason::gameMap);
        Ogre::ParticleSystem* system = RenderManager::rrEntityAddParticleEffect(creature, "Effect" + std::to_string(i),
                                                                               scripts[i]);
        ASSERT_NE(system, nullptr) << scripts[i];
        EXPECT_TRUE(hasMaterial(system->getMaterialName())) << scripts[i] << ": " << system->getMaterialName();
        // The pairs keep the order of the scripts, so the same index finds the script's name in
        // the messages below. They are also needed to remove the effects at the end.
        effects.emplace_back(creature, system);
    }
    // Twenty steps of 0.05 give the creatures one second of their own time, while Ogre times the
    // particles by its frames.
    for (int frame = 0; frame < 20; ++frame)
    {
        ASSERT_TRUE(mRoot->renderOneFrame());
        for (Creature* creature : mCreatures)
            creature->update(0.05f);
    }
    // The number is of particles alive now, not of all emitted so far.
    for (size_t i = 0; i < effects.size(); ++i)
        EXPECT_GT(effects[i].second->getNumParticles(), 0u) << scripts[i];

    // For a person to look at: the effects seen from the side, as the game's camera sees them.
    mCamera->setProjectionType(Ogre::PT_PERSPECTIVE);
    mCamera->setNearClipDistance(0.1f);
    // The camera hangs from a node, so the node is moved and turned. It looks at x = 1.5, the
    // middle of columns 0 to 3, and y = 1, midway between the rows at 0 and 2.
    mCamera->getParentSceneNode()->setPosition(1.5f, -3.0f, 2.5f);
    mCamera->getParentSceneNode()->lookAt(Ogre::Vector3(1.5f, 1.0f, 0.4f), Ogre::Node::TS_WORLD);
    for (int frame = 0; frame < 10; ++frame)
    {
        ASSERT_TRUE(mRoot->renderOneFrame());
        for (Creature* creature : mCreatures)
            creature->update(0.05f);
    }
    const std::string shot = mTemp.path() + "effects.png";
    mRenderWindow->writeContentsToFile(shot);
    // The copy is only for looking at. Errors go into ec instead of being thrown, so a folder that
    // cannot be written does not fail the test, and a picture from an earlier run is replaced.
    boost::system::error_code ec;
    boost::filesystem::create_directories("screenshots", ec);
    boost::filesystem::copy_file(shot, "screenshots/render_effects.png",
                                 boost::filesystem::copy_option::overwrite_if_exists, ec);

    // Effects are removed before the log is read, so a CRITICAL line from the removal counts too.
    for (const auto& effect : effects)
        RenderManager::rrEntityRemoveParticleEffect(effect.first, effect.second);
    for (const std::string& line : mLog.critical())
        ADD_FAILURE() << "CRITICAL: " << line;
}

// The render requests on the content the build generates: the names the renderer asks for
// exist, the materials and shaders load, and a frame with them draws.
#include "RenderTestFixture.h"

#include <OgreParticleSystem.h>

#include <boost/filesystem.hpp>

using namespace rendertest;

namespace
{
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
    creature->setWeaponL(pickaxe);
    creature->setWeaponR(pickaxe);
    creature->createMesh(EntityNotificationReason::gameMap);
    EXPECT_TRUE(scene()->hasEntity("Weapon_L_Delver1"));
    EXPECT_TRUE(scene()->hasEntity("Weapon_R_Delver1"));
    for (const char* animation : {"Sleep", "Flee", "Dig", "Claim", "Walk", "Die", "Attack1", "Idle"})
    {
        RenderManager::rrSetObjectAnimationState(creature, animation, true);
        ASSERT_NE(creature->getAnimationState(), nullptr);
        EXPECT_EQ(creature->getAnimationState()->getAnimationName(), animation);
    }
    const std::string outlined = scene()->getEntity("1-Delver1")->getSubEntity(0)->getMaterialName();
    EXPECT_NE(outlined.find("##_Outliner_"), std::string::npos) << outlined;

    // A never-seen tile under its cloud, a seen one with its mesh.
    mTileSet->getTileValues(TileVisual::dirtFull)[0].clear();
    mTileSet->getTileValues(TileVisual::dirtFull)[0].emplace_back("Ground.mesh", "Dirt", 0.0f, 0.0f, 0.0f);
    reveal(tile(0, 0));
    tile(0, 0)->createMesh(EntityNotificationReason::gameMap);
    tile(2, 2)->createMesh(EntityNotificationReason::gameMap);
    EXPECT_TRUE(scene()->hasEntity("4-" + tile(0, 0)->getName() + "_tileMesh"));
    EXPECT_NE(tile(2, 2)->getFogInstance(), nullptr);

    mRenderManager->initRendererForNewGame(mMap.get());
    EXPECT_TRUE(hasMaterial("LiftedGold"));
    for (int frame = 0; frame < 2; ++frame)
        ASSERT_TRUE(mRoot->renderOneFrame());
    mRenderManager->clearRendererForNewGame(mMap.get());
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
    mRenderManager->toggleHandVisibility();
    createMap(4, 3);
    mCreatureDefinition = std::make_unique<CreatureDefinition>("Delver", CreatureJob::Worker, "Creature_Delver.mesh");
    std::vector<std::pair<Creature*, Ogre::ParticleSystem*>> effects;
    for (size_t i = 0; i < scripts.size(); ++i)
    {
        Creature* creature = createCreature("Delver" + std::to_string(i), static_cast<int32_t>(i % 4),
                                            i < 4 ? 0 : 2, mSeat);
        creature->createMesh(EntityNotificationReason::gameMap);
        Ogre::ParticleSystem* system = RenderManager::rrEntityAddParticleEffect(creature, "Effect" + std::to_string(i),
                                                                               scripts[i]);
        ASSERT_NE(system, nullptr) << scripts[i];
        EXPECT_TRUE(hasMaterial(system->getMaterialName())) << scripts[i] << ": " << system->getMaterialName();
        effects.emplace_back(creature, system);
    }
    for (int frame = 0; frame < 20; ++frame)
    {
        ASSERT_TRUE(mRoot->renderOneFrame());
        for (Creature* creature : mCreatures)
            creature->update(0.05f);
    }
    for (size_t i = 0; i < effects.size(); ++i)
        EXPECT_GT(effects[i].second->getNumParticles(), 0u) << scripts[i];

    // For a person to look at: the effects seen from the side, as the game's camera sees them.
    mCamera->setProjectionType(Ogre::PT_PERSPECTIVE);
    mCamera->setNearClipDistance(0.1f);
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
    boost::system::error_code ec;
    boost::filesystem::create_directories("screenshots", ec);
    boost::filesystem::copy_file(shot, "screenshots/render_effects.png",
                                 boost::filesystem::copy_option::overwrite_if_exists, ec);

    for (const auto& effect : effects)
        RenderManager::rrEntityRemoveParticleEffect(effect.first, effect.second);
    for (const std::string& line : mLog.critical())
        ADD_FAILURE() << "CRITICAL: " << line;
}

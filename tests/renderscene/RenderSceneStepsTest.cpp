// Each of the fifteen step kinds on the real scene: what its activation makes or starts and
// whether it finishes at once, how its update advances on a fake clock, and what freeing it
// gives back (and that a second activation makes nothing twice). Meshes are the render
// tests' code-made ones: "TestCreature.mesh" has the bone "Weapon_R" and the animations
// "Idle" (2 s), "Walk", "Die" and "Attack1" (1 s each).
#include "../render/RenderTestFixture.h"

#include "camera/CameraManager.h"
#include "renderscene/RenderScene.h"
#include "renderscene/RenderSceneManager.h"

#include <OgreParticleSystemManager.h>
#include <OgreTagPoint.h>

#include <gmock/gmock.h>

#include <sstream>

using namespace rendertest;

namespace
{
class EventRecorder : public RenderSceneListener
{
public:
    void notifySyncPost(const std::string& event) override { events.push_back(event); }
    std::vector<std::string> events;
};

class RenderSceneStepsTest : public RenderTest
{
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        mCameras = std::make_unique<CameraManager>(scene(), &mCameraMap, mRenderWindow);
        // A spark template for the particle kinds.
        Ogre::ParticleSystem* spark = Ogre::ParticleSystemManager::getSingleton().createTemplate("TestSpark", "Graphics");
        spark->setParticleQuota(10);
        spark->addEmitter("Point");
    }

    void TearDown() override
    {
        mSteps.clear();
        mCameras.reset();
        RenderTest::TearDown();
    }

    //! A step of the line, owned by the fixture.
    RenderScene* step(const std::string& line)
    {
        std::istringstream is(line);
        std::unique_ptr<RenderScene> made = RenderSceneManager::getRenderSceneFromStream(is);
        EXPECT_NE(made, nullptr) << line;
        if (made == nullptr)
            return nullptr;
        made->setListener(&mRecorder);
        mSteps.push_back(std::move(made));
        return mSteps.back().get();
    }

    bool activate(RenderScene* s) { return s->activate(mCameras.get(), mRenderManager.get()); }
    bool update(RenderScene* s, float dt) { return s->update(mCameras.get(), mRenderManager.get(), dt); }
    void release(RenderScene* s) { s->freeResources(mCameras.get(), mRenderManager.get()); }

    //! The creature "Imp" at (1, 2, 0), facing -Y.
    Ogre::SceneNode* addImp()
    {
        activate(step("AddEntity Imp TestCreature.mesh 1 2 0"));
        return scene()->getSceneNode("Imp_node");
    }
    Ogre::AnimationState* impAnimation(const std::string& name)
    {
        return scene()->getEntity("Imp")->getAnimationState(name);
    }
    static Ogre::Vector3 facing(const Ogre::SceneNode* node)
    {
        return node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Y;
    }

    GameMap mCameraMap{false, GameMapType::gameMap};
    std::unique_ptr<CameraManager> mCameras;
    EventRecorder mRecorder;
    std::vector<std::unique_ptr<RenderScene>> mSteps;
};

MATCHER_P(Near, expected, "")
{
    return arg.positionEquals(expected, 1e-4f);
}
} // namespace

TEST_F(RenderSceneStepsTest, AddEntityMakesItsEntityOnceAndFreesIt)
{
    RenderScene* add = step("AddEntity Imp TestCreature.mesh 1 2 0.5");
    EXPECT_TRUE(activate(add));
    ASSERT_TRUE(scene()->hasEntity("Imp"));
    Ogre::SceneNode* node = scene()->getSceneNode("Imp_node");
    EXPECT_EQ(node->getParentSceneNode(), mRenderManager->getMainMenuSceneNode());
    EXPECT_EQ(node->getAttachedObject(0), scene()->getEntity("Imp"));
    EXPECT_THAT(node->getPosition(), Near(Ogre::Vector3(1, 2, 0.5f)));

    // A loop's second activation keeps the entity it has.
    node->setPosition(4, 4, 0);
    EXPECT_TRUE(activate(add));
    EXPECT_THAT(node->getPosition(), Near(Ogre::Vector3(4, 4, 0)));
    EXPECT_TRUE(mLog.critical().empty());

    // A second step of the same name gets nothing and frees nothing.
    RenderScene* twin = step("AddEntity Imp Barrel.mesh 0 0 0");
    EXPECT_TRUE(activate(twin));
    release(twin);
    EXPECT_TRUE(scene()->hasEntity("Imp"));
    EXPECT_EQ(mLog.critical(), std::vector<std::string>{"There is already an entity=Imp"});

    release(add);
    EXPECT_FALSE(scene()->hasEntity("Imp"));
    EXPECT_FALSE(scene()->hasSceneNode("Imp_node"));
    release(add);
    // Made anew after a free.
    EXPECT_TRUE(activate(add));
    EXPECT_TRUE(scene()->hasEntity("Imp"));
    EXPECT_THAT(scene()->getSceneNode("Imp_node")->getPosition(), Near(Ogre::Vector3(1, 2, 0.5f)));

    // A mesh the data does not have: logged, no entity, no exception.
    mLog.clear();
    RenderScene* missing = step("AddEntity Ghost NoSuchMesh.mesh 0 0 0");
    EXPECT_TRUE(activate(missing));
    EXPECT_FALSE(scene()->hasEntity("Ghost"));
    EXPECT_FALSE(scene()->hasSceneNode("Ghost_node"));
    ASSERT_EQ(mLog.critical().size(), 1u);
    EXPECT_EQ(mLog.critical()[0].rfind("Cannot create entity=Ghost from mesh=NoSuchMesh.mesh", 0), 0u);
}

TEST_F(RenderSceneStepsTest, ParticleEffectsGetUniqueNamesAndGoWithTheirStep)
{
    Ogre::SceneNode* node = addImp();
    RenderScene* first = step("AddParticleEffect Imp TestSpark");
    RenderScene* second = step("AddParticleEffect Imp TestSpark");
    RenderScene* bone = step("AddParticleEffectBone Imp TestSpark Weapon_R");
    EXPECT_TRUE(activate(first));
    EXPECT_TRUE(activate(second));
    EXPECT_TRUE(activate(bone));
    // Systems are named entity-template-number; the two kinds draw from one count, so that a
    // node's and a bone's system of one entity and template never clash.
    std::vector<std::string> onNode;
    for (const Ogre::MovableObject* object : node->getAttachedObjects())
        if (object->getMovableType() == "ParticleSystem")
            onNode.push_back(object->getName());
    ASSERT_EQ(onNode.size(), 2u);
    EXPECT_EQ(onNode[0].rfind("Imp-TestSpark", 0), 0u);
    const uint32_t n = static_cast<uint32_t>(std::stoul(onNode[0].substr(13)));
    EXPECT_EQ(onNode[1], "Imp-TestSpark" + std::to_string(n + 1));
    Ogre::Entity* imp = scene()->getEntity("Imp");
    ASSERT_EQ(imp->getAttachedObjects().size(), 1u);
    Ogre::MovableObject* onBone = imp->getAttachedObjects().front();
    EXPECT_TRUE(onBone->isParentTagPoint());
    EXPECT_EQ(static_cast<Ogre::TagPoint*>(onBone->getParentNode())->getParent()->getName(), "Weapon_R");
    const std::string boneName = onBone->getName();
    EXPECT_EQ(boneName, "Imp-TestSpark" + std::to_string(n + 2));

    // Activating again makes nothing more.
    activate(first);
    activate(bone);
    EXPECT_EQ(node->numAttachedObjects(), 3u);
    EXPECT_EQ(imp->getAttachedObjects().size(), 1u);

    // Freed, then made again: fresh names from the counters.
    for (RenderScene* s : {first, second, bone})
        release(s);
    EXPECT_FALSE(scene()->hasParticleSystem(onNode[0]));
    EXPECT_FALSE(scene()->hasParticleSystem(onNode[1]));
    EXPECT_FALSE(scene()->hasParticleSystem(boneName));
    EXPECT_EQ(node->numAttachedObjects(), 1u);
    EXPECT_EQ(imp->getAttachedObjects().size(), 0u);
    activate(first);
    EXPECT_TRUE(scene()->hasParticleSystem("Imp-TestSpark" + std::to_string(n + 3)));
    EXPECT_TRUE(mLog.critical().empty());

    // The entity goes first (another group's step): freeing the effects after it is safe.
    activate(bone);
    mSteps.front()->freeResources(mCameras.get(), mRenderManager.get());
    EXPECT_FALSE(scene()->hasEntity("Imp"));
    release(first);
    release(bone);
    EXPECT_EQ(mLog.critical(), std::vector<std::string>{"Cannot find entityName=Imp"});
    EXPECT_EQ(scene()->getMovableObjects("ParticleSystem").size(), 0u);

    // No entity, no bone, no template: nothing made, each logged, no exception.
    mLog.clear();
    addImp();
    RenderScene* noEntity = step("AddParticleEffect Nobody TestSpark");
    RenderScene* noEntityBone = step("AddParticleEffectBone Nobody TestSpark Weapon_R");
    RenderScene* noBone = step("AddParticleEffectBone Imp TestSpark Tail");
    RenderScene* noTemplate = step("AddParticleEffect Imp NoSuchSpark");
    for (RenderScene* s : {noEntity, noEntityBone, noBone, noTemplate})
    {
        EXPECT_TRUE(activate(s));
        release(s);
    }
    EXPECT_EQ(scene()->getMovableObjects("ParticleSystem").size(), 0u);
    const std::vector<std::string> critical = mLog.critical();
    ASSERT_EQ(critical.size(), 4u);
    EXPECT_EQ(critical[0], "No node for entityName=Nobody, node name=Nobody_node");
    EXPECT_EQ(critical[1], "Cannot find entityName=Nobody");
    EXPECT_EQ(critical[2].rfind("Cannot attach particle system=Imp-TestSpark", 0), 0u) << critical[2];
    EXPECT_EQ(critical[3].rfind("Cannot create particle system=Imp-NoSuchSpark", 0), 0u) << critical[3];
}

TEST_F(RenderSceneStepsTest, OnePointLightAtATime)
{
    RenderScene* torch = step("AddPointLight Torch 1 2 3 1 0.5 0.25 0.5 0.5 0.5 20 1 0.1 0.01");
    EXPECT_TRUE(activate(torch));
    ASSERT_TRUE(scene()->hasLight("Torch"));
    Ogre::Light* light = scene()->getLight("Torch");
    EXPECT_EQ(light->getType(), Ogre::Light::LT_POINT);
    EXPECT_EQ(light->getDiffuseColour(), Ogre::ColourValue(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(light->getSpecularColour(), Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(light->getAttenuationRange(), 20.0f);
    EXPECT_FLOAT_EQ(light->getAttenuationConstant(), 1.0f);
    EXPECT_FLOAT_EQ(light->getAttenuationLinear(), 0.1f);
    EXPECT_FLOAT_EQ(light->getAttenuationQuadric(), 0.01f);
    Ogre::SceneNode* node = light->getParentSceneNode();
    EXPECT_EQ(node->getName(), "PointLightMenuSceneNode");
    EXPECT_EQ(node->getParentSceneNode(), scene()->getRootSceneNode());
    EXPECT_THAT(node->getPosition(), Near(Ogre::Vector3(1, 2, 3)));
    EXPECT_TRUE(activate(torch));
    EXPECT_TRUE(mLog.critical().empty());

    // A second light while the first is there: refused, and its free leaves the first.
    RenderScene* other = step("AddPointLight Moon 0 0 5 1 1 1 1 1 1 10 1 0 0");
    RenderScene* sameName = step("AddPointLight Torch 0 0 5 1 1 1 1 1 1 10 1 0 0");
    EXPECT_TRUE(activate(other));
    EXPECT_TRUE(activate(sameName));
    release(other);
    release(sameName);
    EXPECT_TRUE(scene()->hasLight("Torch"));
    EXPECT_FALSE(scene()->hasLight("Moon"));
    EXPECT_EQ(mLog.critical(), (std::vector<std::string>{"There is already a menu point light, cannot add light=Moon",
                                                          "There is already a light=Torch"}));

    release(torch);
    EXPECT_FALSE(scene()->hasLight("Torch"));
    EXPECT_FALSE(scene()->hasSceneNode("PointLightMenuSceneNode"));
    // After the free another light may come.
    EXPECT_TRUE(activate(other));
    EXPECT_TRUE(scene()->hasLight("Moon"));
    release(other);
    EXPECT_FALSE(scene()->hasSceneNode("PointLightMenuSceneNode"));
}

TEST_F(RenderSceneStepsTest, CameraMovePlacesTheActiveCamera)
{
    RenderScene* move = step("CameraMove 3 -6 8 60 10 5");
    EXPECT_TRUE(activate(move));
    Ogre::SceneNode* rig = mCameras->getActiveCameraNode();
    EXPECT_THAT(rig->getPosition(), Near(Ogre::Vector3(3, -6, 8)));
    EXPECT_TRUE(rig->getOrientation().equals(Ogre::Quaternion::IDENTITY, Ogre::Degree(0.01f)));
    Ogre::Quaternion expected = Ogre::Quaternion(Ogre::Degree(60), Ogre::Vector3::UNIT_X)
        * Ogre::Quaternion(Ogre::Degree(10), Ogre::Vector3::UNIT_Y) * Ogre::Quaternion(Ogre::Degree(5), Ogre::Vector3::UNIT_Z);
    EXPECT_TRUE(static_cast<Ogre::SceneNode*>(rig->getChild(0))->getOrientation().equals(expected, Ogre::Degree(0.01f)));
    release(move);
    EXPECT_THAT(rig->getPosition(), Near(Ogre::Vector3(3, -6, 8)));
}

TEST_F(RenderSceneStepsTest, AnimationOncePlaysToItsEnd)
{
    addImp();
    impAnimation("Die")->setEnabled(true);
    impAnimation("Die")->setTimePosition(0.7f);
    RenderScene* die = step("AnimationOnce Imp Die");
    EXPECT_FALSE(activate(die));
    Ogre::AnimationState* state = impAnimation("Die");
    EXPECT_TRUE(state->getEnabled());
    EXPECT_FALSE(state->getLoop());
    EXPECT_FLOAT_EQ(state->getTimePosition(), 0.0f);
    EXPECT_FALSE(impAnimation("Idle")->getEnabled());
    EXPECT_FALSE(update(die, 0.5f));
    EXPECT_TRUE(update(die, 0.6f));
    release(die);
    EXPECT_TRUE(state->getEnabled());

    // An animation that cannot start: finished at once.
    EXPECT_TRUE(activate(step("AnimationOnce Imp Dance")));
    EXPECT_TRUE(activate(step("AnimationOnce Nobody Die")));
    EXPECT_EQ(mLog.critical(),
              (std::vector<std::string>{"Entity=Imp, has no animation=Dance", "There is no entity=Nobody"}));
}

TEST_F(RenderSceneStepsTest, AnimationTimeLoopsForItsDuration)
{
    addImp();
    RenderScene* walk = step("AnimationTime Imp Walk 1");
    EXPECT_FALSE(activate(walk));
    Ogre::AnimationState* state = impAnimation("Walk");
    EXPECT_TRUE(state->getLoop());
    EXPECT_FALSE(update(walk, 0.4f));
    EXPECT_FALSE(update(walk, 0.4f));
    // The finishing frame does not advance the animation.
    EXPECT_TRUE(update(walk, 0.4f));
    EXPECT_NEAR(state->getTimePosition(), 0.8f, 1e-5f);
    // A running animation keeps its time position; the elapsed time starts again.
    EXPECT_FALSE(activate(walk));
    EXPECT_NEAR(state->getTimePosition(), 0.8f, 1e-5f);
    EXPECT_FALSE(update(walk, 0.9f));
    release(walk);

    // Duration 0: started and finished at once; negative: never finishes.
    EXPECT_TRUE(activate(step("AnimationTime Imp Idle 0")));
    EXPECT_TRUE(impAnimation("Idle")->getEnabled());
    RenderScene* forever = step("AnimationTime Imp Attack1 -1");
    EXPECT_FALSE(activate(forever));
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(update(forever, 0.3f));
    EXPECT_TRUE(impAnimation("Attack1")->getEnabled());
    EXPECT_TRUE(activate(step("AnimationTime Imp Dance 5")));
}

TEST_F(RenderSceneStepsTest, MoveEntityWalksAtItsSpeedAndLandsOnTheDestination)
{
    Ogre::SceneNode* node = addImp();
    RenderScene* move = step("MoveEntity Imp Walk 2 1 3 0");
    EXPECT_FALSE(activate(move));
    EXPECT_TRUE(impAnimation("Walk")->getEnabled());
    // Facing the destination (+Y from (1, 2, 0)).
    EXPECT_THAT(facing(node), Near(Ogre::Vector3::UNIT_Y));
    // Frames of 1/8 s at 2 units a second: a quarter a frame (exact in binary).
    for (int frame = 1; frame <= 3; ++frame)
    {
        EXPECT_FALSE(update(move, 0.125f)) << frame;
        EXPECT_EQ(node->getPosition(), Ogre::Vector3(1, 2 + 0.25f * frame, 0)) << frame;
    }
    // Remaining 0.25 is not above the step: exactly on the destination.
    EXPECT_TRUE(update(move, 0.125f));
    EXPECT_EQ(node->getPosition(), Ogre::Vector3(1, 3, 0));
    EXPECT_NEAR(impAnimation("Walk")->getTimePosition(), 0.5f, 1e-5f);

    // Toward where it stands: the first update finishes; "none" leaves the animation alone.
    RenderScene* stay = step("MoveEntity Imp none 1 1 3 0");
    EXPECT_FALSE(activate(stay));
    EXPECT_TRUE(update(stay, 0.1f));
    EXPECT_EQ(node->getPosition(), Ogre::Vector3(1, 3, 0));
    EXPECT_NEAR(impAnimation("Walk")->getTimePosition(), 0.5f, 1e-5f);

    // Its own copy of the position wins over another step's move.
    RenderScene* back = step("MoveEntity Imp none 1 1 2 0");
    EXPECT_FALSE(activate(back));
    EXPECT_THAT(facing(node), Near(Ogre::Vector3::NEGATIVE_UNIT_Y));
    node->setPosition(5, 5, 5);
    EXPECT_FALSE(update(back, 0.5f));
    EXPECT_THAT(node->getPosition(), Near(Ogre::Vector3(1, 2.5f, 0)));
    release(back);

    EXPECT_TRUE(mLog.critical().empty());
    EXPECT_TRUE(activate(step("MoveEntity Nobody none 1 0 0 0")));
}

TEST_F(RenderSceneStepsTest, PosEntityPlacesAndTurnsAtOnce)
{
    Ogre::SceneNode* node = addImp();
    RenderScene* pos = step("PosEntity Imp 4 5 0.5 1 0 0");
    EXPECT_TRUE(activate(pos));
    EXPECT_THAT(node->getPosition(), Near(Ogre::Vector3(4, 5, 0.5f)));
    EXPECT_THAT(facing(node), Near(Ogre::Vector3::UNIT_X));
    release(pos);
    EXPECT_THAT(node->getPosition(), Near(Ogre::Vector3(4, 5, 0.5f)));
    EXPECT_TRUE(activate(step("PosEntity Nobody 0 0 0 1 0 0")));
    EXPECT_EQ(mLog.critical(), std::vector<std::string>{"No node for entityName=Nobody, node name=Nobody_node"});
}

TEST_F(RenderSceneStepsTest, ResizeEntityGrowsOverItsDuration)
{
    Ogre::SceneNode* node = addImp();
    RenderScene* grow = step("ResizeEntity Imp 2 1");
    EXPECT_FALSE(activate(grow));
    // f = 0.5 / (1 - 0.5) = 1: the target at the first update.
    EXPECT_FALSE(update(grow, 0.5f));
    EXPECT_THAT(node->getScale(), Near(Ogre::Vector3(2, 2, 2)));
    EXPECT_TRUE(update(grow, 0.5f));
    EXPECT_THAT(node->getScale(), Near(Ogre::Vector3(2, 2, 2)));

    RenderScene* shrink = step("ResizeEntity Imp 1 2");
    EXPECT_FALSE(activate(shrink));
    // f = 0.5 / 1.5 of the way from 2 to 1.
    EXPECT_FALSE(update(shrink, 0.5f));
    EXPECT_NEAR(node->getScale().x, 2.0f - 1.0f / 3.0f, 1e-5f);
    // A long frame near the end goes no further than the target.
    EXPECT_FALSE(update(shrink, 1.4f));
    EXPECT_NEAR(node->getScale().x, 1.0f, 1e-5f);
    EXPECT_TRUE(update(shrink, 0.5f));
    EXPECT_THAT(node->getScale(), Near(Ogre::Vector3(1, 1, 1)));

    EXPECT_TRUE(activate(step("ResizeEntity Imp 3 0")));
    EXPECT_THAT(node->getScale(), Near(Ogre::Vector3(3, 3, 3)));
    EXPECT_TRUE(activate(step("ResizeEntity Imp 0.5 -1")));
    EXPECT_THAT(node->getScale(), Near(Ogre::Vector3(0.5f, 0.5f, 0.5f)));
    EXPECT_TRUE(activate(step("ResizeEntity Nobody 2 1")));
}

TEST_F(RenderSceneStepsTest, SyncStepsPostAndWait)
{
    addImp();
    RenderScene* wait = step("SyncWait go");
    RenderScene* waitWalking = step("SyncWaitAnimation Imp Walk go");
    RenderScene* post = step("SyncPost go");

    // A post before the activation does not count.
    EXPECT_TRUE(activate(post));
    EXPECT_EQ(mRecorder.events, std::vector<std::string>{"go"});
    wait->notifySyncPost("go");
    waitWalking->notifySyncPost("go");
    EXPECT_FALSE(activate(wait));
    EXPECT_FALSE(activate(waitWalking));
    Ogre::AnimationState* walk = impAnimation("Walk");
    EXPECT_TRUE(walk->getEnabled() && walk->getLoop());
    EXPECT_FALSE(update(wait, 0.25f));
    EXPECT_FALSE(update(waitWalking, 0.25f));
    EXPECT_NEAR(walk->getTimePosition(), 0.25f, 1e-5f);

    // Another name does nothing; the right one releases at the next update, which does not
    // advance the animation; the waiter is armed again afterwards.
    wait->notifySyncPost("Go");
    waitWalking->notifySyncPost("gone");
    EXPECT_FALSE(update(wait, 0.25f));
    EXPECT_FALSE(update(waitWalking, 0.25f));
    wait->notifySyncPost("go");
    waitWalking->notifySyncPost("go");
    EXPECT_TRUE(update(wait, 0.25f));
    EXPECT_TRUE(update(waitWalking, 0.25f));
    EXPECT_NEAR(walk->getTimePosition(), 0.5f, 1e-5f);
    EXPECT_FALSE(update(wait, 0.25f));
    release(wait);
    release(waitWalking);

    // Without its animation the animated waiter finishes at once.
    EXPECT_TRUE(activate(step("SyncWaitAnimation Imp Dance go")));
    // Without a listener a post goes nowhere.
    std::istringstream is("SyncPost go");
    std::unique_ptr<RenderScene> lonely = RenderSceneManager::getRenderSceneFromStream(is);
    EXPECT_TRUE(lonely->activate(nullptr, nullptr));
    EXPECT_EQ(mRecorder.events, std::vector<std::string>{"go"});
}

TEST_F(RenderSceneStepsTest, TurnEntityTurnsTheShortWayOverItsDuration)
{
    Ogre::SceneNode* node = addImp();
    RenderScene* turn = step("TurnEntity Imp Walk 1 0 0 1");
    EXPECT_FALSE(activate(turn));
    EXPECT_TRUE(impAnimation("Walk")->getEnabled());
    EXPECT_FALSE(update(turn, 0.5f));
    // Half way from -Y to +X: the short way, through (1, -1)/sqrt(2).
    EXPECT_THAT(facing(node), Near(Ogre::Vector3(1, -1, 0).normalisedCopy()));
    EXPECT_NEAR(impAnimation("Walk")->getTimePosition(), 0.5f, 1e-5f);
    EXPECT_TRUE(update(turn, 0.5f));
    EXPECT_THAT(facing(node), Near(Ogre::Vector3::UNIT_X));
    release(turn);

    // At once for a duration of 0; "none" starts no animation.
    impAnimation("Walk")->setEnabled(false);
    EXPECT_TRUE(activate(step("TurnEntity Imp Walk 0 1 0 0")));
    EXPECT_THAT(facing(node), Near(Ogre::Vector3::UNIT_Y));
    EXPECT_FALSE(impAnimation("Walk")->getEnabled());
    RenderScene* quiet = step("TurnEntity Imp none 0 -1 0 0.5");
    EXPECT_FALSE(activate(quiet));
    EXPECT_TRUE(update(quiet, 0.6f));
    EXPECT_THAT(facing(node), Near(Ogre::Vector3::NEGATIVE_UNIT_Y));
    EXPECT_FALSE(impAnimation("Walk")->getEnabled());
    EXPECT_TRUE(activate(step("TurnEntity Nobody none 1 0 0 1")));
}

TEST_F(RenderSceneStepsTest, WaitFinishesWhenItsTimeHasPassed)
{
    RenderScene* wait = step("Wait 1");
    EXPECT_FALSE(activate(wait));
    EXPECT_FALSE(update(wait, 0.4f));
    EXPECT_FALSE(update(wait, 0.4f));
    EXPECT_TRUE(update(wait, 0.4f));
    // The time starts again at each activation.
    EXPECT_FALSE(activate(wait));
    EXPECT_FALSE(update(wait, 0.9f));
    release(wait);
    EXPECT_FALSE(activate(wait));
    EXPECT_FALSE(update(wait, 0.9f));

    RenderScene* zero = step("Wait 0");
    EXPECT_FALSE(activate(zero));
    EXPECT_TRUE(update(zero, 0.0f));
    EXPECT_TRUE(activate(step("Wait -0.5")));
}

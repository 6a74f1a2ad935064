// The render manager's scene: set-up at start-up, per-game preparation and clean-up, the
// keeper hand, the mouse light, the smoke and cloud textures, seat colouring and the small
// services of the console, the settings window and the menu scene.
#include "render/RenderManager.h"

#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/MovableGameEntity.h"
#include "game/Player.h"
#include "render/CreatureOverlayStatus.h"
#include "render/MovableTextOverlay.h"
#include "render/ShadowSetup.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "gamemap/TileSet.h"
#include "utils/ConfigManager.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"
#include "utils/ResourceManager.h"

#include <OgreAnimationState.h>
#include <OgreBone.h>
#include <OgreCamera.h>
#include <OgreCompositorManager.h>
#include <OgreEntity.h>
#include <OgreHardwarePixelBuffer.h>
#include <OgreInstanceManager.h>
#include <OgreLight.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>
#include <OgreParticleSystem.h>
#include <OgrePass.h>
#include <OgreRenderTexture.h>
#include <OgreRoot.h>
#include <OgreRTShaderSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSkeletonInstance.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>
#include <OgreViewport.h>

#include <cmath>

// The ambient light at factor 1. setLightFactor() scales this constant and not the current light,
// so repeated calls do not build up.
const Ogre::ColourValue RenderManager::BASE_AMBIENT_LIGHT(0.3f, 0.3f, 0.3f, 1.0f);

namespace
{
const std::string HAND_ENTITY = "keeperHandEnt";
const std::string HAND_MESH = "Keeperhand.mesh";
const std::string GROUP_GRAPHICS = "Graphics";
// Serves as both technique name and scheme name: the scheme selects the techniques for the smoke
// viewport, the name lets other code recognise and skip them.
const std::string ZPREPASS_SCHEME = "ZPrePassScheme";
const std::string SMOKE_TEXTURE = "smokeTexture";
const std::string SMOKE_CAMERA = "RenderToTexture";
const std::string PERLIN_TEXTURE = "PerlinNoiseTexture";
const std::string FRESH_PERLIN_TEXTURE = "freshPerlinTexture";
const std::string LIFTED_GOLD = "LiftedGold";
const std::string MOUSE_LIGHT = "MouseLight";
const uint32_t PERLIN_SIZE = 4096;
// The fog samples its clouds from a copy at a quarter of that size: the noise's finest detail
// spans 32 texels of the original, so the copy gives the same colours (within one level in
// 255), and the renderer reads 4 MB for the fog of a frame instead of 64 MB (without
// mipmaps a cloud quad samples the whole texture sparsely, one cache miss per pixel).
const uint32_t CLOUD_COPY_SIZE = 1024;

// Depth of the hand in view space; the view plane there is twice that deep wide per tan.
const float HAND_DEPTH = 20.0f;

//! Sets a named constant only when the program declares it (a missing one would throw).
template<typename T>
void setNamedConstantIfDeclared(const Ogre::GpuProgramParametersSharedPtr& params, const std::string& name,
                                const T& value)
{
    if (!params || params->_findNamedConstantDefinition(name) == nullptr)
        return;
    params->setNamedConstant(name, value);
}
//! What marks the colour variant of a material for ground out of sight.
const char* const NoVisionMark = "novision_";
} // namespace

// Builds the scene manager, the shadow set-up, the parent nodes and the instance managers, so
// Ogre::Root must exist already. The hand and viewport stay null until createScene(), the mouse
// light and smoke target until initRendererForNewGame(), which is why the per-frame methods test
// for null.
RenderManager::RenderManager(Ogre::OverlaySystem* overlaySystem) :
    mSceneManager(nullptr),
    mShaderGenerator(nullptr),
    mViewport(nullptr),
    mDraggableSceneNode(nullptr),
    mCreatureSceneNode(nullptr),
    mTileSceneNode(nullptr),
    mRoomSceneNode(nullptr),
    mLightSceneNode(nullptr),
    mMainMenuSceneNode(nullptr),
    mInstanceManagerDirt(nullptr),
    mInstanceManagerCloud(nullptr),
    mHandKeeperNode(nullptr),
    mHandAnimationState(nullptr),
    mHandKeeperHideMask(0),
    mHandViewFovY(0.0f),
    mHandViewWidth(0.0f),
    mHandViewHeight(0.0f),
    mMouseLight(nullptr),
    mMouseLightNode(nullptr),
    mSmokeRenderTarget(nullptr),
    mZPrePassEnabled(false),
    mCreatureOverlaysAlwaysDisplayed(false)
{
    // Meshes and the derived materials live in "Graphics"; look-ups there need the group.
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    if (!groups.resourceGroupExists(GROUP_GRAPHICS))
        groups.createResourceGroup(GROUP_GRAPHICS);

    mSceneManager = Ogre::Root::getSingleton().createSceneManager("DefaultSceneManager", "SceneManager");

    // The generator is optional: without it the later steps that register scene managers or clone
    // shader techniques are skipped.
    mShaderGenerator = Ogre::RTShader::ShaderGenerator::getSingletonPtr();
    if (mShaderGenerator != nullptr)
    {
        if (ResourceManager* resources = ResourceManager::getSingletonPtr())
            mShaderGenerator->setShaderCachePath(resources->getShaderCachePath());
        mShaderGenerator->addSceneManager(mSceneManager);
    }

    std::string shadows;
    // Without a ConfigManager the setting stays empty, which means no shadows.
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
        shadows = config->getUserSetting(UserConfig::audio, UserConfig::DYNAMIC_SHADOWS, "", false);
    if (shadows == "Yes")
    {
        // Texture shadows, additive and read by the game's own materials (integrated), so
        // each material draws all its lights, pools and shadows in its one pass.
        mShadowSetup = std::make_unique<ShadowSetup>(mSceneManager);
        // Tells the materials registered at this moment that shadows are on. A clone made later
        // copies the value along with the program parameters.
        Ogre::ResourceManager::ResourceMapIterator it = Ogre::MaterialManager::getSingleton().getResourceIterator();
        while (it.hasMoreElements())
        {
            Ogre::MaterialPtr material = Ogre::static_pointer_cast<Ogre::Material>(it.getNext());
            Ogre::Technique* technique = material->getNumTechniques() > 0 ? material->getTechnique(0) : nullptr;
            if (technique == nullptr || technique->getNumPasses() == 0)
                continue;
            // The constant is set in the last pass of the first technique, the same choice of pass
            // that the seat colour uses in colorizeMaterial().
            Ogre::Pass* pass = technique->getPass(technique->getNumPasses() - 1);
            if (!pass->hasFragmentProgram())
                continue;
            Ogre::GpuProgramParametersSharedPtr params = pass->getFragmentProgramParameters();
            if (params->hasNamedParameters())
                setNamedConstantIfDeclared(params, "shadowingEnabled", 1);
        }
    }
    else
        mSceneManager->setShadowTechnique(Ogre::SHADOWTYPE_NONE);

    // Ogre draws overlays through this listener; without it the hand, which hangs in an overlay,
    // would not appear.
    if (overlaySystem != nullptr)
        mSceneManager->addRenderQueueListener(overlaySystem);

    Ogre::SceneNode* root = mSceneManager->getRootSceneNode();
    mDraggableSceneNode = root->createChildSceneNode("Draggable_scene_node");
    mCreatureSceneNode = root->createChildSceneNode("Creature_scene_node");
    mTileSceneNode = root->createChildSceneNode("Tile_scene_node");
    mRoomSceneNode = root->createChildSceneNode("Room_scene_node");
    mLightSceneNode = root->createChildSceneNode("Light_scene_node");
    mMainMenuSceneNode = root->createChildSceneNode("MainMenu_scene_node");
    mDraggableSceneNode->setPosition(0.0f, 0.0f, 3.0f);

    // Comes last because it needs the scene manager.
    createInstanceManagers();
}

void RenderManager::createInstanceManagers()
{
    // Instancing needs a render system; without one (tools, headless tests) never-seen
    // tiles are simply not drawn.
    if (Ogre::Root::getSingleton().getRenderSystem() == nullptr)
        return;

    const uint16_t flags = Ogre::IM_USE16BIT | Ogre::IM_VTFBESTFIT | Ogre::IM_USEONEWEIGHT;
    struct FogManager
    {
        const char* name;
        const char* mesh;
        size_t perBatch;
        Ogre::InstanceManager** target;
    };
    for (const FogManager& fog : {FogManager{"InstanceManagerMeshDirt", "FogOfWarDirt.mesh", 128, &mInstanceManagerDirt},
                             FogManager{"InstanceManagerMeshCloud2", "FogOfWarCloud2.mesh", 64, &mInstanceManagerCloud}})
    {
        // A mesh counts as present when it is already loaded or when a resource group can supply
        // it. Otherwise its manager pointer stays null, where creating the manager would throw.
        bool exists = Ogre::MeshManager::getSingleton().getByName(fog.mesh, Ogre::RGN_AUTODETECT)
            || Ogre::ResourceGroupManager::getSingleton().resourceExistsInAnyGroup(fog.mesh);
        if (!exists)
        {
            BD_LOG_WRN(std::string("Fog of war mesh not found: ") + fog.mesh);
            continue;
        }
        Ogre::InstanceManager* manager = mSceneManager->createInstanceManager(fog.name, fog.mesh, GROUP_GRAPHICS,
            Ogre::InstanceManager::HWInstancingBasic, fog.perBatch, flags, 0);
        // The number of custom parameters has to be fixed before the first batch is built; Ogre
        // rejects a later change. The cloud manager has none.
        if (fog.target == &mInstanceManagerDirt)
            manager->setNumCustomParams(1);
        // Unexplored ground lies under the cloud: it throws no shadow.
        manager->setSetting(Ogre::InstanceManager::CAST_SHADOWS, false,
            fog.target == &mInstanceManagerDirt ? "DirtInstanced" : "Fog");
        manager->defragmentBatches(true);
        *fog.target = manager;
    }
}

RenderManager::~RenderManager()
{
    // The target would otherwise keep a pointer to this object as its listener. After
    // clearRendererForNewGame() the pointer is null and there is nothing left to undo.
    if (mSmokeRenderTarget != nullptr)
        mSmokeRenderTarget->removeListener(this);
    if (mInstanceManagerDirt != nullptr)
        mSceneManager->destroyInstanceManager(mInstanceManagerDirt);
    if (mInstanceManagerCloud != nullptr)
        mSceneManager->destroyInstanceManager(mInstanceManagerCloud);
    // Drops just the pointers; the nodes belong to the scene manager.
    mDummyEntityNodes.clear();
    mShadowSetup.reset();
    mSmokeTexture.reset();
    // The scene manager itself goes with the engine root.
}

// ---- scene set-up ----

void RenderManager::createScene(Ogre::Viewport* viewport)
{
    // Called once the viewport exists and before the first game: initRendererForNewGame() needs
    // both the viewport and the hand node made here. Ogre refuses a second entity or overlay of
    // the same name, so a second call on the same scene would throw.
    BD_LOG_INF("Creating scene...");
    mViewport = viewport;

    if (ResourceManager* resources = ResourceManager::getSingletonPtr())
    {
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(
            resources->getShaderCachePath(), "FileSystem", GROUP_GRAPHICS, false, true);
    }

    // Selects the generator's scheme, so that materials without shaders of their own are drawn
    // with generated ones.
    if (mViewport != nullptr)
        mViewport->setMaterialScheme(Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);
    mSceneManager->setAmbientLight(BASE_AMBIENT_LIGHT);
    // A particle system that has been out of view for 5 seconds stops being updated.
    Ogre::ParticleSystem::setDefaultNonVisibleUpdateTimeout(5.0f);

    Ogre::Entity* hand = mSceneManager->createEntity(HAND_ENTITY, HAND_MESH);
    // With an empty light mask no scene light reaches the hand, so it looks the same wherever the
    // map is lit or dark.
    hand->setLightMask(0);
    hand->setCastShadows(false);
    mHandAnimationState = nullptr;
    // A mesh without a skeleton has no animation states at all, hence the null test before the
    // name. The hand is then drawn without moving.
    if (hand->getAllAnimationStates() != nullptr && hand->getAllAnimationStates()->hasAnimationState("Idle"))
    {
        mHandAnimationState = hand->getAnimationState("Idle");
        mHandAnimationState->setTimePosition(0.0f);
        mHandAnimationState->setLoop(true);
        mHandAnimationState->setEnabled(true);
    }
    hand->setRenderQueueGroup(101);

    // Created without a parent: an overlay takes a 3D node that is not part of the scene graph.
    // Its position is thus in view space, and moveCursor() places it relative to the camera.
    mHandKeeperNode = mSceneManager->createSceneNode(HAND_ENTITY + "_node");
    mHandKeeperNode->attachObject(hand);
    mHandKeeperNode->setScale(20.0f, 20.0f, 20.0f);
    mHandKeeperNode->setPosition(0.0f, 0.0f, -HAND_DEPTH);
    if (Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr())
    {
        Ogre::Overlay* overlay = overlays->create(HAND_ENTITY + "_Ov");
        overlay->add3D(mHandKeeperNode);
        overlay->show();
    }
    // The mask may have been changed before the hand existed, so it is applied here. The second
    // argument passes the state on to child nodes.
    mHandKeeperNode->setVisible(mHandKeeperHideMask == 0, true);

    // The scene's DebugDrawer is made right after this by the frame listener, which owns it.
}

void RenderManager::initRendererForNewGame(GameMap* gameMap)
{
    // Missing arguments are logged and do not end the call; the parts below that need them test
    // again.
    if (gameMap == nullptr)
        BD_LOG_ERR("gameMap");
    if (mHandKeeperNode == nullptr)
        BD_LOG_ERR("mHandKeeperNode");

    mCreatureOverlaysAlwaysDisplayed = false;

    // The guard lets a repeated call keep the existing light. The node outlives a game, since
    // clearRendererForNewGame() destroys only the light, and is reused here.
    if (mMouseLight == nullptr)
    {
        mMouseLight = mSceneManager->createLight(MOUSE_LIGHT);
        mMouseLight->setType(Ogre::Light::LT_POINT);
        const Ogre::ColourValue colour(0.65f, 0.65f, 0.45f, 1.0f);
        mMouseLight->setDiffuseColour(colour);
        mMouseLight->setSpecularColour(colour);
        // Range 500, then the constant, linear and quadratic terms. By the usual formula the light
        // at distance 10 is 1 / (1 + 0.9 + 3.2), about 0.2 of its full strength.
        mMouseLight->setAttenuation(500.0f, 1.0f, 0.09f, 0.032f);
        if (mMouseLightNode == nullptr)
            mMouseLightNode = mLightSceneNode->createChildSceneNode(MOUSE_LIGHT + "_node");
        mMouseLightNode->attachObject(mMouseLight);
        if (mShadowSetup != nullptr)
            mShadowSetup->setHandLight(mMouseLight);
    }

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    Ogre::MaterialPtr gold = materials.getByName("Gold", Ogre::RGN_AUTODETECT);
    // Creating a clone under a name that is taken would throw, so it is made when absent;
    // clearRendererForNewGame() removes it.
    if (gold && !materials.resourceExists(LIFTED_GOLD, gold->getGroup()))
    {
        Ogre::MaterialPtr lifted = gold->clone(LIFTED_GOLD);
        Ogre::Technique* technique = lifted->getNumTechniques() > 0 ? lifted->getTechnique(0) : nullptr;
        if (technique != nullptr && technique->getNumPasses() > 0)
        {
            // The clone has its own copy of the parameters, so the height set here does not affect
            // the Gold material.
            Ogre::Pass* pass = technique->getPass(technique->getNumPasses() - 1);
            if (pass->hasVertexProgram())
                setNamedConstantIfDeclared(pass->getVertexProgramParameters(), "height", 3.0f);
        }
    }
    else if (!gold)
        BD_LOG_WRN("Material not found: Gold");

    // Makes one tiny entity for the default tile and one for each creature class, which loads
    // their meshes now and not when the first such creature appears in play.
    if (gameMap != nullptr && mHandKeeperNode != nullptr)
    {
        const std::string& tileMesh = gameMap->getMeshForDefaultTile().getMeshName();
        if (!tileMesh.empty())
            createDummyEntity(tileMesh, tileMesh);
        for (uint32_t i = 0; i < gameMap->numCreatureDefinitions(); ++i)
        {
            const CreatureDefinition* def = gameMap->getCreatureDefinition(static_cast<int32_t>(i));
            if (def == nullptr)
            {
                BD_LOG_WRN("Class description not found!");
                continue;
            }
            createDummyEntity(def->getClassName(), def->getMeshName());
        }
    }

    if (mViewport != nullptr)
    {
        // The viewport must have a camera here, as it is used without a test. The smoke texture
        // takes the viewport's size at this moment and keeps it until the next game.
        Ogre::Camera* gameCamera = mViewport->getCamera();
        mSmokeTexture = Ogre::TextureManager::getSingleton().createManual(SMOKE_TEXTURE, Ogre::RGN_DEFAULT,
            Ogre::TEX_TYPE_2D, static_cast<uint32_t>(mViewport->getActualWidth()),
            static_cast<uint32_t>(mViewport->getActualHeight()), 0, Ogre::PF_FLOAT32_RGB, Ogre::TU_RENDERTARGET);
        mSmokeRenderTarget = mSmokeTexture->getBuffer()->getRenderTarget();

        // Cameras and manual textures have unique names, so clearRendererForNewGame() has to run
        // between two calls of this method; otherwise the second creation throws. The node is
        // looked up first and may be left from before.
        Ogre::Camera* smokeCamera = mSceneManager->createCamera(SMOKE_CAMERA);
        smokeCamera->setNearClipDistance(gameCamera->getNearClipDistance());
        smokeCamera->setFarClipDistance(gameCamera->getFarClipDistance());
        Ogre::SceneNode* smokeNode = mSceneManager->hasSceneNode(SMOKE_CAMERA + "_node")
            ? mSceneManager->getSceneNode(SMOKE_CAMERA + "_node")
            : mSceneManager->getRootSceneNode()->createChildSceneNode(SMOKE_CAMERA + "_node");
        smokeNode->attachObject(smokeCamera);

        Ogre::Viewport* smokeViewport = mSmokeRenderTarget->addViewport(smokeCamera, 0);
        // White is what the smoke material reads where nothing is drawn.
        smokeViewport->setBackgroundColour(Ogre::ColourValue(1.0f, 1.0f, 1.0f, 1.0f));
        smokeViewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
        smokeViewport->setOverlaysEnabled(false);
        smokeViewport->setShadowsEnabled(false);
        mSmokeRenderTarget->addListener(this);
        // The engine does not redraw this target by itself; updateSmokeTexture() does. The
        // listener is added first, so preRenderTargetUpdate() also runs for the update just below.
        mSmokeRenderTarget->setAutoUpdated(false);
        updateSmokeTexture();

        Ogre::MaterialPtr smoke = materials.getByName("Examples/Smoke", Ogre::RGN_AUTODETECT);
        Ogre::Technique* technique = smoke && smoke->getNumTechniques() > 0 ? smoke->getTechnique(0) : nullptr;
        Ogre::Pass* pass = technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
        // The texture goes into the second unit of the first pass, so a material with fewer units
        // is left as it is.
        if (pass != nullptr && pass->getNumTextureUnitStates() > 1)
            pass->getTextureUnitState(1)->setTexture(mSmokeTexture);
    }
    else
        BD_LOG_ERR("mViewport");

    // Without a render system the generator returns null, which setFogCloudTexture() logs while
    // leaving the material unchanged.
    setFogCloudTexture(generatePerlinCloudTexture());
}

void RenderManager::createDummyEntity(const std::string& name, const std::string& meshName)
{
    // The name is the key for making an entity once. The dummies survive
    // clearRendererForNewGame(), so a second game with the same classes adds nothing. The caller
    // makes sure that the hand node exists.
    const std::string entityName = name + "_dummyEnt";
    if (mSceneManager->hasEntity(entityName))
        return;
    Ogre::SceneNode* node = mHandKeeperNode->createChildSceneNode(name + "_dummyNode");
    // Too small to be seen, yet not 0, which would make the node's transform impossible to invert.
    node->setScale(1e-8f, 1e-8f, 1e-8f);
    Ogre::Entity* ent = mSceneManager->createEntity(entityName, meshName);
    ent->setLightMask(0);
    ent->setCastShadows(false);
    node->attachObject(ent);
    mDummyEntityNodes.push_back(node);
}

void RenderManager::clearRendererForNewGame(GameMap* gameMap)
{
    (void)gameMap;
    if (mMouseLight != nullptr)
    {
        // The shadow set-up is told first, since it would otherwise be left with a pointer to a
        // destroyed light.
        if (mShadowSetup != nullptr)
            mShadowSetup->setHandLight(nullptr);
        mSceneManager->destroyLight(mMouseLight);
        mMouseLight = nullptr;
    }

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // A clone lands in the group of its original, so the two groups in which Gold may live are
    // tried in turn.
    if (materials.resourceExists(LIFTED_GOLD, GROUP_GRAPHICS))
        materials.remove(LIFTED_GOLD, GROUP_GRAPHICS);
    else if (materials.resourceExists(LIFTED_GOLD, Ogre::RGN_DEFAULT))
        materials.remove(LIFTED_GOLD, Ogre::RGN_DEFAULT);

    if (mSmokeRenderTarget != nullptr)
    {
        // The render target belongs to the smoke texture, so the listener is removed and the
        // pointer cleared before the texture goes.
        mSmokeRenderTarget->removeListener(this);
        mSmokeRenderTarget = nullptr;
    }
    removeTextureIfExists(SMOKE_TEXTURE, Ogre::RGN_DEFAULT);
    // The manager gave up its reference just above; this drops the one held here. Other holders
    // keep the texture alive until they let go.
    mSmokeTexture.reset();

    // The camera is destroyed before the node that carries it. Both names are then free for the
    // next game.
    if (mSceneManager->hasCamera(SMOKE_CAMERA))
        mSceneManager->destroyCamera(SMOKE_CAMERA);
    if (mSceneManager->hasSceneNode(SMOKE_CAMERA + "_node"))
        mSceneManager->destroySceneNode(SMOKE_CAMERA + "_node");

    removeTextureIfExists(PERLIN_TEXTURE, Ogre::RGN_DEFAULT);
    removeTextureIfExists(FRESH_PERLIN_TEXTURE, Ogre::RGN_DEFAULT);
}

bool RenderManager::removeTextureIfExists(const std::string& name, const std::string& group)
{
    Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
    // Tested first so that a clean-up without a preceding game is harmless; the result tells
    // whether there was something to remove.
    if (!textures.resourceExists(name, group))
        return false;
    textures.remove(name, group);
    return true;
}

// ---- per frame ----

void RenderManager::moveCursor(float relX, float relY)
{
    if (mHandKeeperNode == nullptr || mViewport == nullptr || mViewport->getCamera() == nullptr)
        return;
    const float fovY = mViewport->getCamera()->getFOVy().valueRadians();
    // The size of the view plane is worked out again when the field of view changes. The cached
    // angle starts at 0, so the first call computes it.
    if (fovY != mHandViewFovY)
    {
        mHandViewFovY = fovY;
        // The extent of the view plane at the hand's depth. At 90 degrees the tangent is 1 and t
        // is 40; a viewport of 1600 x 900 then gives a height of 40 and a width of 71.1. In an
        // upright or square viewport t is taken as the width.
        const float t = 2.0f * HAND_DEPTH * std::tan(fovY / 2.0f);
        const float width = static_cast<float>(mViewport->getActualWidth());
        const float height = static_cast<float>(mViewport->getActualHeight());
        if (width > height)
        {
            mHandViewHeight = t;
            mHandViewWidth = t * width / height;
        }
        else
        {
            mHandViewWidth = t;
            mHandViewHeight = t * height / width;
        }
    }
    // Takes 0..1 from the top left to view space around the centre: relX = 0.5 gives 0, and relY =
    // 0 gives plus half the height, since y points up.
    mHandKeeperNode->setPosition((relX - 0.5f) * mHandViewWidth, (0.5f - relY) * mHandViewHeight, -HAND_DEPTH);
}

void RenderManager::updateHandAnimation(float timeSinceLastFrame)
{
    if (mHandAnimationState == nullptr)
        return;
    mHandAnimationState->addTime(timeSinceLastFrame);
    // A looping state does not report an end, so this lets Idle run on and passes once a slap is
    // over.
    if (!mHandAnimationState->hasEnded())
        return;
    // Goes back to Idle. If the mesh has no such animation the result is null, and later calls
    // return at the top.
    if (mSceneManager->hasEntity(HAND_ENTITY))
        mHandAnimationState = setEntityAnimation(mSceneManager->getEntity(HAND_ENTITY), "Idle", true);
}

void RenderManager::moveMouseLight(float x, float y)
{
    if (mMouseLightNode != nullptr)
        mMouseLightNode->setPosition(x, y, 2.0f);
}

void RenderManager::setMapLightsVisible(bool visible)
{
    if (mMouseLight != nullptr)
        mMouseLight->setVisible(visible);
    mLightSceneNode->setVisible(visible, true);
}

void RenderManager::preRenderTargetUpdate(const Ogre::RenderTargetEvent& evt)
{
    (void)evt;
    // Ogre calls this before the smoke target is drawn. While the pre-pass is switched off, the
    // smoke camera keeps the pose and lens it has.
    if (!mZPrePassEnabled || mViewport == nullptr || !mSceneManager->hasCamera(SMOKE_CAMERA))
        return;
    Ogre::Camera* gameCamera = mViewport->getCamera();
    Ogre::Camera* smokeCamera = mSceneManager->getCamera(SMOKE_CAMERA);
    if (Ogre::SceneNode* node = smokeCamera->getParentSceneNode())
    {
        // World values can be written straight into the node because it hangs directly under the
        // root node, which this class leaves untransformed.
        node->setPosition(gameCamera->getDerivedPosition());
        node->setOrientation(gameCamera->getDerivedOrientation());
    }
    smokeCamera->setFOVy(gameCamera->getFOVy());
    smokeCamera->setAspectRatio(gameCamera->getAspectRatio());
    smokeCamera->setNearClipDistance(gameCamera->getNearClipDistance());
    smokeCamera->setFarClipDistance(gameCamera->getFarClipDistance());
    // Makes the target draw with the techniques that addZPrePassTechniques() added, not with the
    // normal ones.
    if (smokeCamera->getViewport() != nullptr)
        smokeCamera->getViewport()->setMaterialScheme(ZPREPASS_SCHEME);
}

void RenderManager::updateSmokeTexture()
{
    // Does nothing between games, when the target is null.
    if (mSmokeRenderTarget != nullptr)
        mSmokeRenderTarget->update();
}

// ---- keeper hand ----

void RenderManager::rrPlayHandSlapAnimation()
{
    // A static method, so it finds the instance itself and returns quietly when there is none or
    // the hand has not been created.
    RenderManager* rm = getSingletonPtr();
    if (rm == nullptr || !rm->mSceneManager->hasEntity(HAND_ENTITY))
        return;
    Ogre::Entity* hand = rm->mSceneManager->getEntity(HAND_ENTITY);
    if (hand->getAllAnimationStates() == nullptr || !hand->getAllAnimationStates()->hasAnimationState("Slap"))
        return;
    // Played once. updateHandAnimation() advances the state stored here and switches back to Idle
    // at its end; a new slap during a running one starts again from the beginning.
    rm->mHandAnimationState = setEntityAnimation(hand, "Slap", false);
}

void RenderManager::toggleHandVisibility()
{
    // Bit 1 is the toggle and bit 2 is set by setHandOverGui(); the hand shows when both are
    // clear. Toggled off over the GUI the mask is 3, and leaving the GUI makes it 1, so the hand
    // stays hidden.
    mHandKeeperHideMask ^= 1u;
    if (mHandKeeperNode != nullptr)
        mHandKeeperNode->setVisible(mHandKeeperHideMask == 0, true);
}

void RenderManager::setHandOverGui(bool overGui)
{
    const uint32_t before = mHandKeeperHideMask;
    if (overGui)
        mHandKeeperHideMask |= 2u;
    else
        mHandKeeperHideMask &= ~2u;
    // Visibility is passed down the whole node tree, including the dummy entities, so it is
    // touched only on a real change.
    if (before != mHandKeeperHideMask && mHandKeeperNode != nullptr)
        mHandKeeperNode->setVisible(mHandKeeperHideMask == 0, true);
}

// ---- textures ----

void RenderManager::setFogCloudTexture(const Ogre::TexturePtr& texture)
{
    Ogre::MaterialPtr fog = Ogre::MaterialManager::getSingleton().getByName("Fog", Ogre::RGN_AUTODETECT);
    if (!fog)
    {
        BD_LOG_ERR("Error: Cloud material 'Fog' is null.");
        return;
    }
    Ogre::Technique* technique = fog->getNumTechniques() > 0 ? fog->getTechnique(0) : nullptr;
    Ogre::Pass* pass = technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
    Ogre::TextureUnitState* unit
        = pass != nullptr && pass->getNumTextureUnitStates() > 0 ? pass->getTextureUnitState(0) : nullptr;
    // A missing unit and a null texture end the same way: logged, with the material left as it
    // was.
    if (unit == nullptr || !texture)
    {
        BD_LOG_ERR("Error: TextureUnitState or myTexture is null.");
        return;
    }
    unit->setTexture(texture);
}

Ogre::TexturePtr RenderManager::generatePerlinCloudTexture()
{
    Ogre::Root& root = Ogre::Root::getSingleton();
    if (root.getRenderSystem() == nullptr)
        return Ogre::TexturePtr();

    // A scene of its own keeps the game's objects and lights out of the picture. It is torn down
    // at the end of this method, while the textures stay until clearRendererForNewGame().
    Ogre::SceneManager* perlinScene = root.createSceneManager("OctreeSceneManager", "perlinSceneManager");
    if (mShaderGenerator != nullptr)
        mShaderGenerator->addSceneManager(perlinScene);

    Ogre::TexturePtr noise = Ogre::TextureManager::getSingleton().createManual(PERLIN_TEXTURE, Ogre::RGN_DEFAULT,
        Ogre::TEX_TYPE_2D, PERLIN_SIZE, PERLIN_SIZE, 0, Ogre::PF_X8B8G8R8, Ogre::TU_RENDERTARGET);
    Ogre::RenderTexture* target = noise->getBuffer()->getRenderTarget();

    Ogre::Camera* camera = perlinScene->createCamera("PerlinNoiseCam");
    camera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
    // One unit per texel: the plane below has the same size as this window, so it fills the target
    // exactly.
    camera->setOrthoWindow(static_cast<float>(PERLIN_SIZE), static_cast<float>(PERLIN_SIZE));
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(2000.0f);
    Ogre::SceneNode* cameraNode = perlinScene->getRootSceneNode()->createChildSceneNode();
    // The camera looks down the negative z axis at the plane in z = 0, a distance of 1000, which
    // lies between the clip distances 1 and 2000.
    cameraNode->setPosition(0.0f, 0.0f, 1000.0f);
    cameraNode->attachObject(camera);

    Ogre::Viewport* viewport = target->addViewport(camera);
    viewport->setClearEveryFrame(true, Ogre::FBT_COLOUR | Ogre::FBT_DEPTH);
    viewport->setBackgroundColour(Ogre::ColourValue::Black);
    viewport->setOverlaysEnabled(false);
    if (mShaderGenerator != nullptr)
        viewport->setMaterialScheme(Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);

    Ogre::MeshPtr plane = Ogre::MeshManager::getSingleton().createPlane("Plane", Ogre::RGN_DEFAULT,
        Ogre::Plane(Ogre::Vector3::UNIT_Z, 0.0f), static_cast<float>(PERLIN_SIZE), static_cast<float>(PERLIN_SIZE),
        1, 1, true, 1, 1.0f, 1.0f, Ogre::Vector3::UNIT_Y);
    Ogre::Entity* planeEntity = perlinScene->createEntity(plane);
    planeEntity->setMaterialName("CloudGenerate", GROUP_GRAPHICS);
    Ogre::SceneNode* planeNode = perlinScene->getRootSceneNode()->createChildSceneNode();
    planeNode->attachObject(planeEntity);
    perlinScene->setAmbientLight(Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1.0f));

    // The noise is drawn this once; the copy made next reads the result, so the order of the two
    // matters.
    target->update();

    Ogre::TexturePtr result = setTextureAlphaFromBlue(createFreshPerlinTexture(noise));

    // Taken apart from the outside in: the viewport refers to the camera, and the nodes carry the
    // camera and the plane.
    target->removeAllViewports();
    planeNode->detachObject(planeEntity);
    perlinScene->destroyEntity(planeEntity);
    perlinScene->destroySceneNode(planeNode);
    perlinScene->destroyCamera(camera);
    perlinScene->destroySceneNode(cameraNode);
    plane.reset();
    // Frees the name, since the next game creates a plane called the same and a duplicate would
    // throw.
    Ogre::MeshManager::getSingleton().remove("Plane", Ogre::RGN_DEFAULT);
    // The render target belongs to the noise texture's buffer and goes with the texture
    // (clearRendererForNewGame); destroying it here as well would free it twice.
    if (mShaderGenerator != nullptr)
        mShaderGenerator->removeSceneManager(perlinScene);
    // The generator has let go of the scene by now; otherwise it would keep a pointer to a
    // destroyed scene manager.
    root.destroySceneManager(perlinScene);
    return result;
}

Ogre::TexturePtr RenderManager::createFreshPerlinTexture(const Ogre::TexturePtr& source)
{
    Ogre::TexturePtr fresh = Ogre::TextureManager::getSingleton().createManual(FRESH_PERLIN_TEXTURE,
        Ogre::RGN_DEFAULT, Ogre::TEX_TYPE_2D, CLOUD_COPY_SIZE, CLOUD_COPY_SIZE, 0, Ogre::PF_X8B8G8R8, Ogre::TU_DYNAMIC);
    Ogre::HardwarePixelBufferSharedPtr sourceBuffer = source->getBuffer(0, 0);
    Ogre::HardwarePixelBufferSharedPtr freshBuffer = fresh->getBuffer(0, 0);
    // The boxes describe locked memory and are valid until the unlock calls below. The source is
    // read back from the graphics card, while the discard lock is enough for the copy because
    // every texel of it is written.
    const Ogre::PixelBox& from = sourceBuffer->lock(Ogre::Box(0, 0, sourceBuffer->getWidth(), sourceBuffer->getHeight()),
        Ogre::HardwareBuffer::HBL_READ_ONLY);
    const Ogre::PixelBox& to = freshBuffer->lock(Ogre::Box(0, 0, freshBuffer->getWidth(), freshBuffer->getHeight()),
        Ogre::HardwareBuffer::HBL_DISCARD);
    // Equal sizes are copied; the smaller copy is scaled (bilinear).
    if (from.getWidth() == to.getWidth() && from.getHeight() == to.getHeight())
        Ogre::PixelUtil::bulkPixelConversion(from, to);
    else
        Ogre::Image::scale(from, to);
    freshBuffer->unlock();
    sourceBuffer->unlock();
    return fresh;
}

Ogre::TexturePtr RenderManager::setTextureAlphaFromBlue(const Ogre::TexturePtr& texture)
{
    if (!texture)
    {
        Ogre::LogManager::getSingleton().logMessage("Texture not found: ");
        return texture;
    }
    // Formats without alpha (the cloud copy is X8B8G8R8) keep nothing that this pass could
    // change: skip the 16 million pixels.
    if (!Ogre::PixelUtil::hasAlpha(texture->getFormat()))
        return texture;
    Ogre::HardwarePixelBufferSharedPtr buffer = texture->getBuffer(0, 0);
    // A normal lock reads back what the texture holds; a discard lock's contents are
    // undefined by the engine's contract.
    const Ogre::PixelBox& box
        = buffer->lock(Ogre::Box(0, 0, buffer->getWidth(), buffer->getHeight()), Ogre::HardwareBuffer::HBL_NORMAL);
    const size_t pixelSize = Ogre::PixelUtil::getNumElemBytes(box.format);
    uint8_t* data = box.data;
    for (size_t row = 0; row < box.getHeight(); ++row)
    {
        // rowPitch counts pixels, not bytes, and can be larger than the width, so the start of
        // each row is computed anew instead of running on from the last.
        uint8_t* pixel = data + ((box.top + row) * box.rowPitch + box.left) * pixelSize;
        for (size_t column = 0; column < box.getWidth(); ++column, pixel += pixelSize)
        {
            Ogre::uint8 r = 0, g = 0, b = 0, a = 0;
            Ogre::PixelUtil::unpackColour(&r, &g, &b, &a, box.format, pixel);
            // Alpha becomes a third of blue: 255 gives 85 and 90 gives 30. The colour itself is
            // written back unchanged.
            Ogre::PixelUtil::packColour(r, g, b, static_cast<Ogre::uint8>(b / 3), box.format, pixel);
        }
    }
    buffer->unlock();
    return texture;
}

// ---- services ----

void RenderManager::setLightFactor(float factor)
{
    mSceneManager->setAmbientLight(BASE_AMBIENT_LIGHT * factor);
}

void RenderManager::setup()
{
    BD_LOG_INF("TEST from setup()");
    std::vector<Ogre::MaterialPtr> all;
    Ogre::ResourceManager::ResourceMapIterator it = Ogre::MaterialManager::getSingleton().getResourceIterator();
    // The materials are collected before they are altered, so that no iterator of the manager is
    // open while techniques are added.
    while (it.hasMoreElements())
        all.push_back(Ogre::static_pointer_cast<Ogre::Material>(it.getNext()));
    for (const Ogre::MaterialPtr& material : all)
    {
        if (material->getNumTechniques() > 0)
            material->getTechnique(0)->setSchemeName("Normal");
        addZPrePassTechniques(material);
    }
}

void RenderManager::addZPrePassTechniques(const Ogre::MaterialPtr& material)
{
    // A material that already has the technique is skipped, so setup() can run again. Transparent
    // ones are left out because a depth pass would make them hide what lies behind them.
    if (!material || material->getTechnique(ZPREPASS_SCHEME) != nullptr || material->isTransparent())
        return;
    const std::string& name = material->getName();
    for (const char* excluded : {"Background", "CreatureOverlay", "Examples/Smoke"})
    {
        // A match anywhere in the name is enough, so variants derived from an excluded material
        // are left out too.
        if (name.find(excluded) != std::string::npos)
            return;
    }
    Ogre::MaterialPtr prePass = Ogre::MaterialManager::getSingleton().getByName("ZPrePass", Ogre::RGN_AUTODETECT);
    if (!prePass || prePass->getNumTechniques() == 0 || prePass->getTechnique(0)->getNumPasses() == 0)
    {
        BD_LOG_WRN("Material not found: ZPrePass");
        return;
    }
    // A new technique is appended, so index 0 remains the normal one that the rest of this class
    // asks for.
    Ogre::Technique* technique = material->createTechnique();
    technique->setName(ZPREPASS_SCHEME);
    technique->setSchemeName(ZPREPASS_SCHEME);
    Ogre::Pass* pass = technique->createPass();
    *pass = *prePass->getTechnique(0)->getPass(0);
}

void RenderManager::enableCompositor(const std::string& compositorName)
{
    if (mViewport == nullptr)
        return;
    Ogre::CompositorManager& compositors = Ogre::CompositorManager::getSingleton();
    if (compositors.addCompositor(mViewport, compositorName) == nullptr)
    {
        BD_LOG_WRN("Compositor not found: " + logText(compositorName));
        return;
    }
    // A compositor is disabled when it is added to a viewport, so it has to be switched on.
    compositors.setCompositorEnabled(mViewport, compositorName, true);
}

std::string RenderManager::consoleListAnimationsForMesh(const std::string& meshName)
{
    const std::string file = meshName + ".mesh";
    // Accepts a mesh file that a group can find as well as a mesh that is merely loaded. The name
    // comes without its extension: Dragon looks for Dragon.mesh.
    if (!Ogre::ResourceGroupManager::getSingleton().resourceExistsInAnyGroup(file)
        && !Ogre::MeshManager::getSingleton().getByName(file, Ogre::RGN_AUTODETECT))
        return "\nmesh not available for " + meshName;

    // A temporary entity gives access to the skeleton. It is never attached to a node, so it is
    // not drawn, and it is destroyed below so that the same command can be repeated.
    Ogre::Entity* ent = mSceneManager->createEntity(meshName + "consoleListAnimationsForMesh", file);
    std::string text;
    if (!ent->hasSkeleton())
        text = "\nNo skeleton for " + meshName;
    else
    {
        // A skeleton without animations still gets its bones listed.
        if (Ogre::AnimationStateSet* states = ent->getAllAnimationStates())
        {
            for (const auto& pair : states->getAnimationStates())
                text += "\nAnimation: " + pair.second->getAnimationName();
        }
        Ogre::SkeletonInstance* skeleton = ent->getSkeleton();
        for (unsigned short i = 0; i < skeleton->getNumBones(); ++i)
            text += "\nBone: " + skeleton->getBone(i)->getName();
    }
    mSceneManager->destroyEntity(ent);
    return text;
}

void RenderManager::setCreatureOverlaysAlwaysDisplayed(GameMap* gameMap, bool always)
{
    // The flag is stored even without a map; with one, the creatures present are switched at once.
    mCreatureOverlaysAlwaysDisplayed = always;
    if (gameMap == nullptr)
        return;
    for (Creature* creature : gameMap->getCreatures())
    {
        if (CreatureOverlayStatus* overlay = creature->getOverlayStatus())
            overlay->displayHealthOverlay(always ? MovableTextOverlay::ALWAYS : MovableTextOverlay::HIDDEN);
    }
}

// ---- scene-step services ----

Ogre::AnimationState* RenderManager::setMenuEntityAnimation(const std::string& entityName,
                                                            const std::string& animation, bool loop)
{
    // Both failures are logged and give null, which updateMenuAnimation() reports as ended, so a
    // menu step waiting for the animation moves on.
    if (!mSceneManager->hasEntity(entityName))
    {
        BD_LOG_ERR("There is no entity=" + logText(entityName));
        return nullptr;
    }
    Ogre::Entity* ent = mSceneManager->getEntity(entityName);
    if (ent->getAllAnimationStates() == nullptr || !ent->getAllAnimationStates()->hasAnimationState(animation))
    {
        BD_LOG_ERR("Entity=" + logText(ent->getName()) + ", has no animation=" + logText(animation));
        return nullptr;
    }
    return setEntityAnimation(ent, animation, loop);
}

bool RenderManager::updateMenuAnimation(Ogre::AnimationState* animState, float timeSinceLastFrame)
{
    if (animState == nullptr)
        return true;
    animState->addTime(timeSinceLastFrame);
    // Does not become true for a looping animation, so a caller must not wait for the end of one.
    return animState->hasEnded();
}

void RenderManager::orientNodeSlerp(Ogre::SceneNode* node, float progress, const Ogre::Quaternion& from,
                                    const Ogre::Quaternion& to)
{
    // The last argument takes the shorter way round. Progress 0 gives from and 1 gives to; it is
    // not clamped here.
    node->setOrientation(Ogre::Quaternion::Slerp(progress, from, to, true));
}

void RenderManager::setNodeScale(Ogre::SceneNode* node, const Ogre::Vector3& scale)
{
    node->setScale(scale);
}

void RenderManager::setNodePosition(Ogre::SceneNode* node, const Ogre::Vector3& position)
{
    node->setPosition(position);
}

// ---- animation ----

Ogre::AnimationState* RenderManager::setEntityAnimation(Ogre::Entity* ent, const std::string& animation, bool loop)
{
    Ogre::AnimationStateSet* states = ent->getAllAnimationStates();
    if (states == nullptr)
        return nullptr;
    Ogre::AnimationState* found = nullptr;
    for (const auto& pair : states->getAnimationStates())
    {
        Ogre::AnimationState* state = pair.second;
        if (state->getAnimationName() != animation)
        {
            // The others are switched off, since Ogre would blend all enabled states together.
            // This also happens when the wanted name is not found, in which case the entity stands
            // still and null is returned.
            state->setEnabled(false);
            continue;
        }
        // Asking again for a loop that is already running lets it go on without a jump; an
        // animation played once restarts from 0 each time.
        if (!state->getEnabled() || !loop)
            state->setTimePosition(0.0f);
        state->setLoop(loop);
        state->setEnabled(true);
        found = state;
    }
    return found;
}

// ---- seat colouring ----

void RenderManager::colorizeEntity(Ogre::Entity* ent, const Seat* seat, bool markedForDigging, bool playerHasVision)
{
    for (unsigned int i = 0; i < ent->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity* sub = ent->getSubEntity(i);
        std::string name = sub->getMaterialName();
        // Cuts the name at the first ## so that the variant is derived from the plain material:
        // Wall##x is looked up as Wall.
        std::string::size_type cut = name.find("##");
        if (name.size() > 1 && cut != std::string::npos)
            name = name.substr(0, cut);
        sub->setMaterialName(colorizeMaterial(name, seat, markedForDigging, playerHasVision), Ogre::RGN_AUTODETECT);
    }
}

bool RenderManager::isNoVisionMaterial(const std::string& materialName)
{
    // Relies on colorizeMaterial() putting the mark into the name. A material marked for digging
    // has none even without vision, because digging takes precedence there.
    return materialName.find(NoVisionMark) != std::string::npos;
}

std::string RenderManager::colorizeMaterial(const std::string& materialName, const Seat* seat, bool markedForDigging,
                                            bool playerHasVision)
{
    // Nothing to change, so the shared original is used without a clone.
    if (seat == nullptr && !markedForDigging && playerHasVision)
        return materialName;

    std::string variantName = materialName;
    // The name doubles as the cache key, so whatever changes the look has to be part of it. Rock
    // without a seat and out of sight becomes RockColor_null_novision_; with a seat of colour id 2
    // and marked it is RockColor_2_dig_.
    variantName += seat != nullptr ? "Color_" + seat->getColorId() + "_" : std::string("Color_null_");
    if (markedForDigging)
        variantName += "dig_";
    else if (!playerHasVision)
        variantName += NoVisionMark;

    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // An existing variant is returned as it is, so a seat colour that changes under the same id
    // does not reach it.
    if (materials.getByName(variantName, Ogre::RGN_AUTODETECT))
        return variantName;

    Ogre::MaterialPtr base = materials.getByName(materialName, Ogre::RGN_AUTODETECT);
    if (!base)
    {
        BD_LOG_WRN("Material not found: " + logText(materialName));
        // Falls back to the name passed in, so the caller still has something to set.
        return materialName;
    }
    // From here on the work is done on the clone; the base material stays as it was for other
    // entities.
    Ogre::MaterialPtr variant = base->clone(variantName);
    if (mShaderGenerator != nullptr
        && !mShaderGenerator->cloneShaderBasedTechniques(base->getName(), base->getGroup(), variant->getName(),
                                                         variant->getGroup()))
        BD_LOG_ERR("Failed to clone rtss for material: " + logText(materialName));

    for (Ogre::Technique* technique : variant->getTechniques())
    {
        // The pre-pass techniques are left as cloned. The test for passes guards the getPass()
        // calls below, which take the first and the last one.
        if (technique->getNumPasses() == 0 || technique->getName().find(ZPREPASS_SCHEME) != std::string::npos)
            continue;
        if (markedForDigging)
        {
            const Ogre::ColourValue yellow(1.0f, 1.0f, 0.0f, 1.0f);
            // Yellow goes into every pass, self-illumination included, so a marked tile shows even
            // where no light falls.
            for (Ogre::Pass* pass : technique->getPasses())
            {
                pass->setAmbient(yellow);
                pass->setDiffuse(yellow);
                pass->setSpecular(yellow);
                pass->setSelfIllumination(yellow);
            }
        }
        else if (!playerHasVision)
        {
            Ogre::Pass* pass = technique->getPass(0);
            // Sets the colours to a dark grey but keeps their alpha. Only the first pass is
            // darkened.
            auto darken = [](const Ogre::ColourValue& c) { return Ogre::ColourValue(0.1f, 0.1f, 0.1f, c.a); };
            pass->setDiffuse(darken(pass->getDiffuse()));
            pass->setSpecular(darken(pass->getSpecular()));
            pass->setAmbient(darken(pass->getAmbient()));
            pass->setSelfIllumination(darken(pass->getSelfIllumination()));
        }
        if (seat != nullptr)
        {
            // The seat colour goes to the shader of the last pass, in addition to the digging or
            // darkening above. Programs without a seatColor constant are left alone.
            Ogre::Pass* last = technique->getPass(static_cast<unsigned short>(technique->getNumPasses() - 1));
            if (last->hasFragmentProgram())
            {
                Ogre::ColourValue colour = seat->getColorValue();
                colour.a = 1.0f;
                setNamedConstantIfDeclared(last->getFragmentProgramParameters(), "seatColor", colour);
            }
        }
    }
    return variantName;
}

void RenderManager::setRenderQueueGroupRecursive(Ogre::SceneNode* node, uint8_t renderQueueGroup)
{
    if (node == nullptr)
        return;
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        object->setRenderQueueGroup(renderQueueGroup);
    for (Ogre::Node* child : node->getChildren())
    {
        // Children are stored as plain nodes; those that are not scene nodes carry no objects and
        // are skipped.
        if (Ogre::SceneNode* childNode = dynamic_cast<Ogre::SceneNode*>(child))
            setRenderQueueGroupRecursive(childNode, renderQueueGroup);
    }
}

std::string RenderManager::entitySceneName(const GameEntity* entity, EntityNotificationReason reason)
{
    std::string name = entity->getNodeNamePrefix() + entity->getName();
    // The suffix keeps an entity shown for another reason apart from the one on the map: P_Rat1
    // and P_Rat1_dtc can exist side by side. Creating and looking up must pass the same reason to
    // arrive at the same name.
    if (reason != EntityNotificationReason::gameMap)
        name += "_dtc";
    return name;
}

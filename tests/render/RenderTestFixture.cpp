/*
 * Gives every test its own window, Ogre root, resources, render manager and camera, and takes them
 * down again afterwards. SetUp runs three steps in a fixed order: the SFML window makes a GL
 * context current, Ogre starts on that context and registers its resource locations, and then the
 * content, render manager and camera are made. The map, seat, player, creatures and weapons come
 * later, when a test calls the helpers for them. TearDown releases things roughly in reverse,
 * because the later objects hold plain pointers to the earlier ones.
 */
#include "RenderTestFixture.h"
#include "RenderSystemStep.h"
#include "TestSupport.h"

#include <OgreHighLevelGpuProgramManager.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace rendertest
{
namespace
{
// Resource group shared by the materials, programs, meshes and skeletons made here. Tests that
// look a material up by group must use this same name.
const std::string Graphics = "Graphics";

// The build's generated content; the tests run in the build folder.
#ifdef BD_GENERATED_DIR
const std::string GeneratedDir = BD_GENERATED_DIR;
#else
// Directory names are appended directly, so the value must end in a slash, whichever branch
// supplies it.
const std::string GeneratedDir = "generated/";
#endif

// Hardware-instanced blocks: the world matrix rows follow the mesh's own uv set, the
// custom parameter comes after them.
const char* const InstancedVertex = R"(#version 120
attribute vec4 vertex;
attribute vec4 uv1;
attribute vec4 uv2;
attribute vec4 uv3;
attribute vec4 uv4;
uniform mat4 viewProjMatrix;
varying vec4 param;
void main()
{
    mat4 world;
    world[0] = uv1;
    world[1] = uv2;
    world[2] = uv3;
    world[3] = vec4(0.0, 0.0, 0.0, 1.0);
    gl_Position = viewProjMatrix * (vertex * world);
    param = uv4;
}
)";
// Dirt: brown, yellow when the dig mark (w of the custom parameter) is set.
const char* const DirtFragment = R"(#version 120
varying vec4 param;
void main()
{
    gl_FragColor = param.w > 0.5 ? vec4(1.0, 1.0, 0.0, 1.0) : vec4(0.5, 0.25, 0.0, 1.0);
}
)";
// The zero term leaves the colour at pure magenta while still reading the varying that the shared
// vertex shader writes.
const char* const FogFragment = R"(#version 120
varying vec4 param;
void main()
{
    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0) + 0.0 * param;
}
)";
// Pushes each vertex a quarter further from the centre. A mesh 0.5 wide reaches 0.25 from its
// centre and its shell 0.3125, so a probe 0.28 away lands on the outline and not on the mesh.
const char* const EnlargeVertex = R"(#version 120
attribute vec4 vertex;
uniform mat4 worldViewProj;
uniform vec3 center;
void main()
{
    gl_Position = worldViewProj * vec4(center + (vertex.xyz - center) * 1.25, 1.0);
}
)";
// An even mix of both inputs: when they hold the same colour, the output is exactly that colour.
const char* const CustomColorFragment = R"(#version 120
uniform vec4 color;
uniform vec4 ambient;
void main()
{
    gl_FragColor = 0.5 * color + 0.5 * ambient;
}
)";

// Builds a material whose colour comes entirely from the given GLSL sources. The programs are
// named after the material with "/vs" and "/fs" added, so a material name can be used only once
// per Ogre root.
void makeShaderMaterial(const std::string& name, const std::string& vertexSource,
                        const std::string& fragmentSource, bool withTextureUnit)
{
    Ogre::HighLevelGpuProgramManager& programs = Ogre::HighLevelGpuProgramManager::getSingleton();
    Ogre::HighLevelGpuProgramPtr vertex
        = programs.createProgram(name + "/vs", Graphics, "glsl", Ogre::GPT_VERTEX_PROGRAM);
    vertex->setSource(vertexSource);
    Ogre::HighLevelGpuProgramPtr fragment
        = programs.createProgram(name + "/fs", Graphics, "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
    fragment->setSource(fragmentSource);

    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, Graphics);
    // A newly created material already has one technique with one pass, so both can be fetched
    // without creating them.
    Ogre::Technique* technique = material->getTechnique(0);
    // Already in the viewport's scheme: the shader system leaves it as it is.
    technique->setSchemeName(Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);
    Ogre::Pass* pass = technique->getPass(0);
    pass->setVertexProgram(vertex->getName());
    // The vertex program must be set before its parameters can be asked for. As an auto constant
    // the matrix is filled in by Ogre at draw time, so it follows the camera.
    pass->getVertexProgramParameters()->setNamedAutoConstant(
        "viewProjMatrix", Ogre::GpuProgramParameters::ACT_VIEWPROJ_MATRIX);
    pass->setFragmentProgram(fragment->getName());
    // The fragment sources sample no texture, so the empty unit does not change the colour drawn.
    if (withTextureUnit)
        pass->createTextureUnitState();
}
} // namespace

void RenderTest::SetUp()
{
    // An ASSERT inside a step returns only from that step, so the loop checks for a fatal failure
    // itself. Without the check, a failed createWindow would still lead into createOgre with no
    // usable context.
    for (void (RenderTest::*step)() : {&RenderTest::createWindow, &RenderTest::createOgre, &RenderTest::createContent})
    {
        (this->*step)();
        if (HasFatalFailure())
            return;
    }
}

void RenderTest::TearDown()
{
    // Creatures go first: they were built with pointers to the map and the creature definition,
    // and their meshes live in the render manager's scene. The fixture owns them through plain
    // pointers, so each one is deleted here.
    for (Creature* creature : mCreatures)
    {
        creature->destroyMesh(EntityNotificationReason::gameMap);
        delete creature;
    }
    mCreatures.clear();
    // Null when the test never called createMap or when SetUp stopped early; googletest runs
    // TearDown in both cases.
    if (mMap)
    {
        // Runs over the whole map, including tiles whose mesh was never made or was already
        // destroyed by the test, so destroyMesh has to accept a tile without one.
        for (int32_t x = 0; x < mMap->getMapSizeX(); ++x)
            for (int32_t y = 0; y < mMap->getMapSizeY(); ++y)
                mMap->getTile(x, y)->destroyMesh(EntityNotificationReason::gameMap);
    }
    mMap.reset();
    // The render manager was given a plain pointer to the overlay system, so it has to go before
    // that.
    mRenderManager.reset();
    mOverlaySystem.reset();
    // Still null if createOgre stopped before the shader system came up; then there is no listener
    // to remove either.
    if (mShaderGenerator != nullptr)
    {
        Ogre::MaterialManager::getSingleton().setActiveScheme(Ogre::MaterialManager::DEFAULT_SCHEME_NAME);
        // The material manager keeps only a pointer to the listener, so it is unregistered before
        // the resolver is freed, and the resolver goes before the generator it refers to.
        Ogre::MaterialManager::getSingleton().removeListener(mResolver.get());
        mResolver.reset();
        Ogre::RTShader::ShaderGenerator::destroy();
    }
    // The root goes while its log manager still exists, since Ogre writes to the log as it shuts
    // down. The SFML window is last because it owns the GL context that Ogre releases its
    // resources in.
    mRoot.reset();
    mOgreLog.reset();
    mSfmlWindow.reset();
}

void RenderTest::createWindow()
{
    requireWindowDisplay();
    // 24 depth bits, 8 stencil bits, no antialiasing and GL 3.3. Without multisampling, pixels at
    // an edge are not blended, which keeps colour probes exact. The default attributes ask for a
    // compatibility context, which the GLSL 1.20 shaders need.
    sf::ContextSettings settings(24, 8, 0, 3, 3);
    mSfmlWindow = std::make_unique<sf::Window>(
        sf::VideoMode(WindowWidth, WindowHeight), "Barrowdeep render", sf::Style::Titlebar, settings);
    mSfmlWindow->setPosition(sf::Vector2i(0, 0));
    // Ogre attaches to whichever context is current on this thread, so this must succeed before
    // createOgre runs.
    ASSERT_TRUE(mSfmlWindow->setActive(true));
}

void RenderTest::createOgre()
{
    // Made before the root, which would otherwise create a log manager of its own. The log goes to
    // a file in the temporary folder and not to the debugger output.
    mOgreLog = std::make_unique<Ogre::LogManager>();
    mOgreLog->createLog(mTemp.path() + "ogre.log", true, false, false);

    mRenderWindow = openCurrentContextWindow(
        mRoot, {"RenderSystem_GL", "Plugin_OctreeSceneManager", "Plugin_ParticleFX", "Codec_STBI"}, "RenderTest", WindowWidth, WindowHeight);
    ASSERT_NE(mRenderWindow, nullptr);
    mRenderWindow->setVisible(true);

    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    const std::string media = BD_OGRE_MEDIA_DIR;
    // Registered before the groups are initialised below, so that scripts in these folders are
    // parsed in that pass.
    for (const char* dir : {"/ShadowVolume", "/RTShaderLib/materials", "/RTShaderLib/GLSL"})
        groups.addResourceLocation(media + dir, "FileSystem", Ogre::RGN_INTERNAL);
    if (useGeneratedContent())
    {
        for (const char* dir : {"models", "materials"})
            groups.addResourceLocation(GeneratedDir + dir, "FileSystem", Graphics);
        // The hand-written scripts beside them, as the game's resources list has them.
        for (const char* dir : {"materials", "particles"})
            groups.addResourceLocation(std::string(BD_DATA_DIR) + dir, "FileSystem", Graphics);
    }
    else
    {
        // The files are written before their folder is added, because Ogre lists a location's
        // files at the moment it is added.
        writeShaderFiles();
        groups.addResourceLocation(mTemp.path(), "FileSystem", Graphics);
    }

    // The generator singleton exists only after this call, so fetching it and building the
    // resolver have to follow.
    ASSERT_TRUE(Ogre::RTShader::ShaderGenerator::initialize());
    groups.initialiseAllResourceGroups();
    mShaderGenerator = Ogre::RTShader::ShaderGenerator::getSingletonPtr();
    // When a material has no technique for the active scheme, Ogre asks this listener, which has
    // the shader system generate one. The plain emissive materials depend on it; those from
    // makeShaderMaterial already name the scheme.
    mResolver = std::make_unique<OgreBites::SGTechniqueResolverListener>(mShaderGenerator);
    Ogre::MaterialManager::getSingleton().addListener(mResolver.get());

    mOverlaySystem = std::make_unique<Ogre::OverlaySystem>();
    // The creature overlays' font and the face behind it, as the game's GUI resources hold
    // them (font scripts are read once the overlay system exists).
    groups.addResourceLocation(std::string(BD_DATA_DIR) + "gui/fonts", "FileSystem", "GUI");
    groups.addResourceLocation(std::string(BD_CEGUI_DATADIR) + "/fonts", "FileSystem", "GUI");
    // The pass over all groups ran earlier, before this group had any locations, so it needs its
    // own initialisation.
    groups.initialiseResourceGroup("GUI");
}

void RenderTest::writeShaderFiles()
{
    TestSupport::writeFile(mTemp.path() + "Enlarge.vert", EnlargeVertex);
    TestSupport::writeFile(mTemp.path() + "Custom_color.frag", CustomColorFragment);
}

// With generated content only the render manager and camera are made. Otherwise every material and
// mesh is created first, so in both modes the content is available by the time the render manager
// is constructed.
void RenderTest::createContent()
{
    if (useGeneratedContent())
    {
        createRenderManagerAndCamera();
        return;
    }
    // Materials first: a sub-mesh silently drops a material name that does not exist yet.
    makeMaterial("TestBlue", Blue);
    makeMaterial("TestRed", Red);
    makeMaterial("TestWhite", Ogre::ColourValue::White);
    makeMaterial("TestHand", Ogre::ColourValue(0.5f, 0.5f, 0.5f));
    makeMaterial("Gold", Yellow);
    makeMaterial("CloudGenerate", Ogre::ColourValue(0.0f, 0.0f, 0.6f));
    makeMaterial("ZPrePass", Ogre::ColourValue::Black);
    Ogre::MaterialPtr smoke = makeMaterial("Examples/Smoke", Ogre::ColourValue::White);
    smoke->getTechnique(0)->getPass(0)->createTextureUnitState();
    smoke->getTechnique(0)->getPass(0)->createTextureUnitState();
    // The creature overlays' squares: blue health, white state icons.
    for (int bucket = 0; bucket < 8; ++bucket)
        makeMaterial("CreatureOverlay" + std::to_string(bucket), Blue);
    // The names end in single-bit values: bit 0 gives "CreatureOverlayStatus_1", bit 3 gives "_8"
    // and bit 9 gives "_512".
    for (int bit = 0; bit < 10; ++bit)
        makeMaterial("CreatureOverlayStatus_" + std::to_string(1u << bit), Ogre::ColourValue::White);
    makeShaderMaterial("DirtInstanced", InstancedVertex, DirtFragment, false);
    makeShaderMaterial("Fog", InstancedVertex, FogFragment, true);

    makeQuadMesh("TestGround.mesh", "TestBlue", 1.0f, 0.0f);
    makeQuadMesh("TestWall.mesh", "TestBlue", 1.0f, 0.0f);
    makeQuadMesh("TestBridge.mesh", "TestWhite", 0.5f, 0.1f);
    // Heights decide what the camera above sees. The dirt block at 0.5 covers the ground at 0, and
    // the cloud at 1.0 covers both, so a tile that was never seen reads as the fog's magenta.
    makeQuadMesh("FogOfWarDirt.mesh", "DirtInstanced", 1.0f, 0.5f);
    makeQuadMesh("FogOfWarCloud2.mesh", "Fog", 1.0f, 1.0f);
    makeQuadMesh("SquareSelector.mesh", "TestWhite", 1.0f, 0.05f);
    makeQuadMesh("Cre_vision_indicator.mesh", "TestWhite", 0.2f, 0.2f);
    makeQuadMesh("Lamp.mesh", "TestWhite", 0.2f, 0.5f);
    makeQuadMesh("Barrel.mesh", "TestRed", 0.5f, 0.3f);
    makeQuadMesh("TestSword.mesh", "TestWhite", 0.1f, 0.0f);
    makeSkinnedMesh("Keeperhand.mesh", "TestHand", 0.05f, 0.0f, {}, {"Idle", "Pickup", "Drop", "Slap"});
    makeSkinnedMesh("TestCreature.mesh", "TestRed", 0.5f, 0.5f, {"Weapon_R"}, {"Idle", "Walk", "Die", "Attack1"});

    createRenderManagerAndCamera();
}

void RenderTest::createRenderManagerAndCamera()
{
    // Comes first because scene() returns the scene manager that belongs to the render manager.
    mRenderManager = std::make_unique<RenderManager>(mOverlaySystem.get());

    mCamera = scene()->createCamera("TestCamera");
    mCamera->setProjectionType(Ogre::PT_ORTHOGRAPHIC);
    // pixelX and pixelY use the same scale and centre, so all three must change together. World
    // point (3, 1) maps to pixel (400, 280): 320 + 1 * 80 and 240 + 0.5 * 80.
    mCamera->setOrthoWindow(WindowWidth / PixelsPerUnit, WindowHeight / PixelsPerUnit);
    mCamera->setNearClipDistance(1.0f);
    mCamera->setFarClipDistance(100.0f);
    Ogre::SceneNode* cameraNode = scene()->getRootSceneNode()->createChildSceneNode("TestCamera_node");
    // An Ogre camera looks along negative z with y up by default, so placing it above the map
    // gives the top-down view without a rotation. At height 50, the clip distances keep everything
    // between z = -50 and z = 49.
    cameraNode->setPosition(CameraCentre.x, CameraCentre.y, 50.0f);
    cameraNode->attachObject(mCamera);
    mViewport = mRenderWindow->addViewport(mCamera);
    mViewport->setBackgroundColour(Background);
}

Ogre::MaterialPtr RenderTest::makeMaterial(const std::string& name, const Ogre::ColourValue& emissive)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(name, Graphics);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    // Black ambient, diffuse and specular take the scene's lights out of the result and leave only
    // the emissive term.
    pass->setAmbient(Ogre::ColourValue::Black);
    pass->setDiffuse(Ogre::ColourValue::Black);
    pass->setSpecular(Ogre::ColourValue::Black);
    pass->setSelfIllumination(emissive);
    return material;
}

Ogre::MeshPtr RenderTest::makeQuadMesh(const std::string& name, const std::string& material, float size, float z,
                                       bool twoSided)
{
    Ogre::ManualObject quad(name + "/builder");
    quad.begin(material, Ogre::RenderOperation::OT_TRIANGLE_LIST, Graphics);
    const float h = size / 2.0f;
    // Counter-clockwise as seen from above, so the front face points at the camera.
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (const auto& corner : corners)
    {
        quad.position(corner[0], corner[1], z);
        quad.normal(0.0f, 0.0f, 1.0f);
        // Texture v runs downwards while y runs upwards, so the corner (-h, -h) gets (0, 1) and
        // (h, h) gets (1, 0).
        quad.textureCoord(corner[0] > 0.0f ? 1.0f : 0.0f, corner[1] > 0.0f ? 0.0f : 1.0f);
    }
    quad.quad(0, 1, 2, 3);
    // The same four vertices in reverse order form a face that points down; the normals still
    // point up.
    if (twoSided)
        quad.quad(0, 3, 2, 1);
    quad.end();
    return quad.convertToMesh(name, Graphics);
}

Ogre::MeshPtr RenderTest::makeSkinnedMesh(const std::string& name, const std::string& material, float size, float z,
                                          const std::vector<std::string>& bones,
                                          const std::vector<std::string>& animations)
{
    Ogre::MeshPtr mesh = makeQuadMesh(name, material, size, z, true);
    const std::string skeletonName = name + ".skeleton";
    // Marked as manual, so Ogre does not look for a skeleton file of that name.
    Ogre::SkeletonPtr skeleton = Ogre::SkeletonManager::getSingleton().create(skeletonName, Graphics, true);
    // The first bone created gets handle 0, which the animation tracks and vertex assignments
    // below rely on.
    Ogre::Bone* root = skeleton->createBone("root");
    for (const std::string& boneName : bones)
        root->addChild(skeleton->createBone(boneName));
    for (const std::string& animationName : animations)
    {
        const float length = animationName == "Idle" ? 2.0f : 1.0f;
        Ogre::Animation* animation = skeleton->createAnimation(animationName, length);
        Ogre::NodeAnimationTrack* track = animation->createNodeTrack(0, root);
        // Two default key frames give the animation its length without moving anything, so the
        // mesh keeps its shape at any time position.
        track->createNodeKeyFrame(0.0f);
        track->createNodeKeyFrame(length);
    }
    skeleton->setBindingPose();
    // The skeleton is found by name, so it must already exist in the mesh's group.
    mesh->setSkeletonName(skeletonName);
    Ogre::SubMesh* sub = mesh->getSubMesh(0);
    // The quad's vertices belong to the sub-mesh, so the assignments go there too. Every vertex
    // follows the root alone; the extra bones carry no vertices and serve only as named points on
    // the skeleton.
    for (size_t v = 0; v < sub->vertexData->vertexCount; ++v)
    {
        Ogre::VertexBoneAssignment assignment;
        assignment.vertexIndex = static_cast<unsigned int>(v);
        assignment.boneIndex = 0;
        assignment.weight = 1.0f;
        sub->addBoneAssignment(assignment);
    }
    mesh->_compileBoneAssignments();
    return mesh;
}

// Call this once per test, before createCreature. The map keeps a plain pointer to the tile set,
// which is a fixture member and therefore outlives the reset of the map in TearDown.
void RenderTest::createMap(int32_t width, int32_t height)
{
    mTileSet = std::make_unique<TileSet>();
    for (TileVisual visual : {TileVisual::dirtFull, TileVisual::dirtGround, TileVisual::claimedGround,
                              TileVisual::waterGround})
        mTileSet->getTileValues(visual)[0].emplace_back("TestGround.mesh", "TestBlue", 0.0f, 0.0f, 0.0f);
    mTileSet->getTileValues(TileVisual::goldFull)[0].emplace_back("TestGround.mesh", "Gold", 0.0f, 0.0f, 0.0f);
    // The last number is a turn about z in degrees. It is the only entry with one, so switching a
    // tile to rockFull changes both its mesh and its orientation.
    mTileSet->getTileValues(TileVisual::rockFull)[0].emplace_back("TestWall.mesh", "TestBlue", 0.0f, 0.0f, 90.0f);

    mMap = std::make_unique<RenderTestMap>();
    ASSERT_TRUE(mMap->createNewMap(width, height));
    mMap->bindTileSet(mTileSet.get());
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
        {
            // In view of the main camera: entities on the tile are not culled.
            mMap->getTile(x, y)->setTileCullingFlags(1, true, true);
            mMap->getTile(x, y)->setTileVisual(TileVisual::dirtFull);
        }

    mSeat = new Seat(mMap.get());
    mSeat->mId = 1;
    // Ends up in the names of coloured material variants, as in "TestBlueColor_1_".
    mSeat->mColorId = "1";
    mSeat->setColorValue(Ogre::ColourValue(0.0f, 1.0f, 0.0f, 1.0f));
    // The map receives the seat and the player as plain pointers, and the fixture never deletes
    // them itself.
    ASSERT_TRUE(mMap->addSeat(mSeat));
    mPlayer = new Player(mMap.get(), 1);
    mPlayer->setSeat(mSeat);
    mMap->addPlayer(mPlayer);
    mMap->setLocalPlayer(mPlayer);

    mCreatureDefinition = std::make_unique<CreatureDefinition>("TestClass", CreatureJob::Fighter, "TestCreature.mesh");
}

Creature* RenderTest::createCreature(const std::string& name, int32_t x, int32_t y, Seat* seat)
{
    // The definition is shared by all creatures and held by the fixture, so createMap must have
    // run.
    Creature* creature = new Creature(mMap.get(), mCreatureDefinition.get(), seat,
                                      Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
    creature->setName(name);
    // Recorded so that TearDown destroys the mesh and deletes the creature; a test must not delete
    // it as well.
    mCreatures.push_back(creature);
    return creature;
}

Weapon* RenderTest::makeWeapon(const std::string& name, const std::string& mesh)
{
    // Writes a minimal equipment entry as text and has the game's own parser read it. The lookup
    // passed along finds no other weapon, so the entry has to be complete in itself.
    std::istringstream is("Name " + name + " [Stats] MeshName " + mesh + " PhysicalDamage 1 [/Stats] [/Equipment]");
    mWeapons.emplace_back(Weapon::load(is, [](const std::string&) -> const Weapon* { return nullptr; }));
    // Stays valid while more weapons are added, since the vector moves only the owning pointers.
    return mWeapons.back().get();
}

float RenderTest::colourDistance(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    // The largest difference in any one channel; alpha is ignored. Blue against (0, 0, 0.98) gives
    // 0.02, which is within a tolerance of 6/255, about 0.0235.
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

std::string RenderTest::describe(const Ogre::ColourValue& c)
{
    // Rounds to 8-bit values for failure messages, so 0.5 is printed as 128.
    return "(" + std::to_string(std::lround(c.r * 255)) + ", " + std::to_string(std::lround(c.g * 255)) + ", "
        + std::to_string(std::lround(c.b * 255)) + ")";
}
} // namespace rendertest

// Checks the content that the build generates: every mesh loads with sane bounds and known
// materials, skeletons carry the bones and animations the renderer asks for, and every mesh,
// material, sound and music name that the data files and the code use exists.
#include "entities/CreatureDefinition.h"
#include "entities/Weapon.h"
#include "gamemap/TileSet.h"
#include "render/RoomDecor.h"
#include "sound/SoundEffectsManager.h"
#include "utils/ConfigManager.h"
#include "utils/ResourceManager.h"

#include "TestSupport.h"

#include <OgreAnimation.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreLogManager.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreRoot.h>
#include <OgreSkeleton.h>
#include <OgreSubMesh.h>

#include <SFML/Graphics/Image.hpp>

#include <boost/filesystem.hpp>
#include <boost/program_options.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace fs = boost::filesystem;

namespace
{
// The value must end in a path separator, because the tests append folder names such as
// "materials" and "config/" straight onto it.
const std::string DATA = BD_DATA_DIR;

// The folder the game itself reads the generated content from.
std::string generatedFolder()
{
    // The parser takes argv[0] as the program name, so only the --appData pair is read. It points
    // at a temporary folder that is gone once this function returns; only the path string outlives
    // it.
    TestSupport::TempDir user;
    boost::program_options::options_description desc;
    ResourceManager::addCommandLineOptions(desc);
    boost::program_options::variables_map options;
    const char* argv[] = {"barrowdeep", "--appData", user.path().c_str()};
    boost::program_options::store(boost::program_options::parse_command_line(3, argv, desc), options);
    ResourceManager resources(options);
    return resources.getGeneratedDataPath();
}
// Set when the suite starts.
std::string GENERATED;
const std::string GROUP = "ContentTest";

// Splits a line at white space after cutting it at the first '#'. Without a '#', find() gives npos
// and substr() keeps the whole line; a blank line or one that is only a comment gives an empty
// vector, so callers check the size before they index.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream s(line.substr(0, line.find('#')));
    std::vector<std::string> result;
    std::string w;
    while (s >> w)
        result.push_back(w);
    return result;
}

// Names of the materials that the scripts of a folder define.
std::set<std::string> scriptMaterials(const std::string& folder)
{
    // Walks the folder with its subfolders and reads the scripts as plain text, so no Ogre object
    // is needed. A missing folder makes the iterator throw, which fails the calling test instead
    // of passing with an empty set.
    std::set<std::string> names;
    for (fs::recursive_directory_iterator it(folder); it != fs::recursive_directory_iterator(); ++it)
    {
        if (it->path().extension() != ".material")
            continue;
        std::ifstream file(it->path().string());
        std::string line;
        while (std::getline(file, line))
        {
            const auto w = words(line);
            // Only a line of exactly two words counts: "material Gold" adds "Gold", while
            // "material Gold : Base" has four words and adds nothing. The opening brace therefore
            // has to stand on a line of its own.
            if (w.size() == 2 && w[0] == "material")
                names.insert(w[1]);
        }
    }
    return names;
}

// Reads GENERATED, which is empty until SetUpTestSuite has filled it, so this overload must not be
// called from a static initialiser.
std::set<std::string> scriptMaterials()
{
    return scriptMaterials(GENERATED + "materials");
}

// Looks at the files directly inside the folder, not at subfolders, and stops at the first that
// has the game's sound extension and more than 100 bytes.
bool hasSounds(const std::string& folder)
{
    boost::system::error_code ec;
    // The error code keeps a missing folder from throwing: the constructor sets ec, the loop does
    // not run and the result is false, so the caller can report the family's name.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    {
        if (it->path().extension() == SoundEffectsManager::SOUND_FILE_EXTENSION && fs::file_size(it->path()) > 100)
            return true;
    }
    return false;
}

// Ogre without a render system: meshes and skeletons load into system memory.
class GeneratedContentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GENERATED = generatedFolder();
        ASSERT_TRUE(fs::exists(GENERATED + "content.stamp")) << "content not generated into " << GENERATED;
        // Ogre's Root makes its own log manager unless one exists, so this one is created before
        // it. The flags make the log the default one, keep it off the console and suppress its
        // file.
        msLog = new Ogre::LogManager();
        msLog->createLog("content-test.log", true, false, true);
        // With empty names for the plugin, configuration and log files, Root loads no plugins, and
        // so no render system.
        msRoot = new Ogre::Root("", "", "");
        // A render system would normally supply the buffer manager. Mesh loading needs one for its
        // vertices and indices, and this one keeps them in system memory.
        msBuffers = new Ogre::DefaultHardwareBufferManager();
        // Ogre normally does this when the first window is created. No window is opened here, so
        // the call is made by hand before materials are created.
        Ogre::MaterialManager::getSingleton().initialise();
        // A sub-mesh keeps its material name only when such a material exists: stand-ins for
        // the scripted materials (their programs need a render system).
        Ogre::ResourceGroupManager::getSingleton().createResourceGroup(GROUP);
        for (const std::string& material : scriptMaterials())
            Ogre::MaterialManager::getSingleton().create(material, GROUP);
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(GENERATED + "models", "FileSystem", GROUP);
        Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup(GROUP);
    }

    // The order matters: meshes give back their buffers while the buffer manager still exists,
    // Root goes next with the managers it owns, and the log manager goes last because Root still
    // logs during its shutdown.
    static void TearDownTestSuite()
    {
        Ogre::MeshManager::getSingleton().removeAll();
        delete msRoot;
        delete msBuffers;
        delete msLog;
        msRoot = nullptr;
    }

    // Takes the file name with its extension. A mesh stays in the manager after its first load, so
    // later calls with the same name, even from another test, get the same object; tests should
    // not modify it. A missing file throws.
    static Ogre::MeshPtr load(const std::string& name)
    {
        return Ogre::MeshManager::getSingleton().load(name, GROUP);
    }

    // The three pointers are static because Ogre's managers are singletons: they are built once
    // for the suite, not once for each test.
    static inline Ogre::LogManager* msLog = nullptr;
    static inline Ogre::Root* msRoot = nullptr;
    static inline Ogre::DefaultHardwareBufferManager* msBuffers = nullptr;
};

TEST_F(GeneratedContentTest, EveryMeshLoadsWithSaneBoundsAndKnownMaterials)
{
    const std::set<std::string> materials = scriptMaterials();
    size_t count = 0;
    for (fs::directory_iterator it(GENERATED + "models"); it != fs::directory_iterator(); ++it)
    {
        if (it->path().extension() != ".mesh")
            continue;
        const std::string name = it->path().filename().string();
        SCOPED_TRACE(name);
        Ogre::MeshPtr mesh = load(name);
        ASSERT_TRUE(mesh);
        ++count;
        const Ogre::AxisAlignedBox& box = mesh->getBounds();
        ASSERT_TRUE(box.isFinite());
        const Ogre::Vector3 size = box.getSize();
        // The three sides are added up so that a flat tile passes although its height is zero: 1 +
        // 1 + 0 is well above 0.01. A mesh shrunk to a point fails.
        EXPECT_GT(size.x + size.y + size.z, 0.01f);
        EXPECT_LT(std::max({size.x, size.y, size.z}), 2.0f);
        // Stops the test here, since a mesh without sub-meshes would skip the loop below and pass
        // unchecked.
        ASSERT_GT(mesh->getNumSubMeshes(), 0u);
        for (unsigned i = 0; i < mesh->getNumSubMeshes(); ++i)
        {
            const Ogre::SubMesh* sub = mesh->getSubMesh(i);
            EXPECT_EQ(1u, materials.count(sub->getMaterialName())) << sub->getMaterialName();
            EXPECT_GT(sub->indexData->indexCount, 0u);
        }
        if (mesh->hasSkeleton())
        {
            EXPECT_TRUE(mesh->getSkeleton()) << mesh->getSkeletonName();
        }
    }
    // Guards against a folder with few or no meshes, for which the loop above would pass without
    // checking much.
    EXPECT_GT(count, 100u);
}

TEST_F(GeneratedContentTest, NoGeneratedMaterialClashesWithOneOfTheDataFolder)
{
    // Both folders are in one resource group: a name defined twice stops the game's start.
    const std::set<std::string> generated = scriptMaterials();
    const std::set<std::string> data = scriptMaterials(DATA + "materials");
    // Going through one set is enough, because a clashing name is in both.
    for (const std::string& name : data)
        EXPECT_EQ(0u, generated.count(name)) << name;
}

TEST_F(GeneratedContentTest, TilesFitTheirSquareAndWallsStandOneHigh)
{
    struct Case
    {
        const char* mMesh;
        // mMinZ is only a lower limit, while the top has to reach mMaxZ within 0.05. Liquid.mesh
        // may go down to -0.35 but need not, and its top must lie between -0.05 and 0.05.
        float mMinZ, mMaxZ;
    };
    const Case cases[] = {{"Ground.mesh", 0.0f, 0.0f}, {"Liquid.mesh", -0.3f, 0.0f}, {"Wall_Isolated.mesh", 0.0f, 1.0f},
        {"Wall_Cross.mesh", 0.0f, 1.0f}, {"Floor_Isolated.mesh", 0.0f, 0.1f}, {"Floor_Cross.mesh", 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMesh);
        // The box is copied because the mesh pointer that load() returns is a temporary that ends
        // with this statement.
        const Ogre::AxisAlignedBox box = load(c.mMesh)->getBounds();
        // Rough rock faces may stand a little out of the square, never far.
        EXPECT_NEAR(-0.5f, box.getMinimum().x, 0.1f);
        EXPECT_NEAR(0.5f, box.getMaximum().y, 0.1f);
        EXPECT_GE(box.getMinimum().z, c.mMinZ - 0.05f);
        EXPECT_LE(box.getMaximum().z, c.mMaxZ + 0.05f);
        EXPECT_GE(box.getMaximum().z, c.mMaxZ - 0.05f);
    }
    // A linked side is open: the cross has no faces on its sides, so fewer triangles than a
    // lone block.
    EXPECT_LT(load("Wall_Cross.mesh")->getSubMesh(0)->indexData->indexCount,
        load("Wall_Isolated.mesh")->getSubMesh(0)->indexData->indexCount);
}

TEST_F(GeneratedContentTest, RoomFurnitureStaysInItsCornerAndBelowTheCreatures)
{
    // The client draws it on room tiles that also hold the game's objects and creatures: the
    // props of the edge stay in the tile's (+X, +Y) quarter and below a worker's knee, the
    // inlays flat on the floor inside the tile.
    const std::vector<std::string> names = roomDecorMeshes();
    // The 42 names come in threes, which fits the endings _Edge1, _Edge2 and _Floor that
    // RoomDecorTest accepts. A new kind of room or cluster has to change this number too.
    EXPECT_EQ(names.size(), 14u * 3u);
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // Checked before loading, because load() throws on a missing file and the message would be
        // less direct than this one.
        ASSERT_TRUE(fs::exists(GENERATED + "models/" + name + ".mesh"));
        Ogre::MeshPtr mesh = load(name + ".mesh");
        ASSERT_TRUE(mesh);
        // The furniture has to be static: no skeleton means no animation to run for it.
        EXPECT_FALSE(mesh->hasSkeleton());
        const Ogre::AxisAlignedBox& box = mesh->getBounds();
        // Compares the last five characters, so "Decor_LibraryRoom_Floor" is an inlay and
        // "Decor_WorkshopRoom_Edge1" is not. Names must have at least five characters, or the
        // start position would wrap around.
        const bool inlay = name.compare(name.size() - 5, 5, "Floor") == 0;
        // A round thing may sink a little into the floor, which hides that part.
        EXPECT_GE(box.getMinimum().z, -0.08f);
        if (inlay)
        {
            EXPECT_LE(box.getMaximum().z, 0.03f);
            // The limits are the same on all four sides, so an inlay keeps its margin of 0.05 to
            // the tile's edge at any quarter turn.
            EXPECT_GE(box.getMinimum().x, -0.45f);
            EXPECT_GE(box.getMinimum().y, -0.45f);
            EXPECT_LE(box.getMaximum().x, 0.45f);
            EXPECT_LE(box.getMaximum().y, 0.45f);
        }
        else
        {
            EXPECT_LE(box.getMaximum().z, 0.65f);
            EXPECT_GT(box.getMaximum().z, 0.1f) << "props that stand up";
            // The props are modelled in one quarter and turned by multiples of 90 degrees into the
            // corner that roomDecorFor picks. A prop reaching below zero would stick into a
            // neighbouring quarter after the turn.
            EXPECT_GE(box.getMinimum().x, 0.0f);
            EXPECT_GE(box.getMinimum().y, 0.0f);
            EXPECT_LE(box.getMaximum().x, 0.5f);
            EXPECT_LE(box.getMaximum().y, 0.5f);
        }
    }
}

TEST_F(GeneratedContentTest, SkeletonsCarryTheBonesAndAnimationsTheRendererAsksFor)
{
    const std::vector<std::string> creatureAnims = {"Idle", "Walk", "Attack1", "Die", "Sleep", "Dig", "Claim", "Flee"};
    // The Kobold is listed by hand and the rest comes from the creature definitions. A mesh named
    // twice is just checked twice, as the second load returns the same object.
    std::vector<std::string> creatures = {"Kobold.mesh"};
    {
        // The inner scope ends the configuration and its temporary folder as soon as the mesh
        // names have been copied out.
        TestSupport::TempDir dir;
        fs::create_directories(dir.path() + "Relative/Default");
        ConfigManager config(DATA + "config/", "", dir.path());
        for (const auto& def : config.getCreatureDefinitions())
            creatures.push_back(def.second->getMeshName());
    }
    struct Case
    {
        std::string mMesh;
        std::vector<std::string> mAnimations;
        std::vector<std::string> mBones;
    };
    std::vector<Case> cases = {{"Keeperhand.mesh", {"Idle", "Pickup", "Drop", "Slap"}, {}},
        {"Spiketrap.mesh", {"Triggered"}, {}}, {"WoodenDoor.mesh", {"Open", "Close"}, {}},
        {"Chicken.mesh", {"Walk", "Idle", "Pick"}, {}}, {"MysteryBox.mesh", {"Loop"}, {}},
        {"PortalObject.mesh", {"Idle", "Triggered"}, {}}};
    // Each creature must have the whole animation list and both weapon bones, even if its own
    // definition carries no weapon. The objects above have no bone requirements.
    for (const std::string& creature : creatures)
        cases.push_back({creature, creatureAnims, {"Weapon_L", "Weapon_R"}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMesh);
        Ogre::MeshPtr mesh = load(c.mMesh);
        ASSERT_TRUE(mesh->hasSkeleton());
        const Ogre::SkeletonPtr& skeleton = mesh->getSkeleton();
        ASSERT_TRUE(skeleton);
        for (const std::string& anim : c.mAnimations)
        {
            // Fatal on purpose: getAnimation() throws for an unknown name, so the two lines below
            // may only run once the animation is known to exist.
            ASSERT_TRUE(skeleton->hasAnimation(anim)) << anim;
            EXPECT_GT(skeleton->getAnimation(anim)->getLength(), 0.0f);
            // An animation with a length but no node tracks would play without moving a bone.
            EXPECT_GT(skeleton->getAnimation(anim)->getNumNodeTracks(), 0u);
        }
        for (const std::string& bone : c.mBones)
            EXPECT_TRUE(skeleton->hasBone(bone)) << bone;
        // Every vertex hangs on a bone of the skeleton.
        for (unsigned i = 0; i < mesh->getNumSubMeshes(); ++i)
        {
            const Ogre::SubMesh* sub = mesh->getSubMesh(i);
            // The counts match when each vertex has exactly one assignment: 100 vertices need 100
            // entries. A vertex blended between two bones adds a second entry and fails here.
            EXPECT_EQ(sub->vertexData->vertexCount, sub->getBoneAssignments().size());
            // Bone indices start at zero, so a skeleton of 20 bones accepts 0 to 19.
            for (const auto& assignment : sub->getBoneAssignments())
                ASSERT_LT(assignment.second.boneIndex, skeleton->getNumBones());
        }
    }
}

TEST_F(GeneratedContentTest, EveryNameOfTheDataFilesExists)
{
    TestSupport::TempDir dir;
    fs::create_directories(dir.path() + "Relative/Default");
    // The configuration stays alive for the whole test, because the tile set, the creature
    // definitions and the weapons are used through pointers it hands out.
    ConfigManager config(DATA + "config/", "", dir.path());
    const std::set<std::string> materials = scriptMaterials();
    // Expects the file name with its extension. Creatures, weapons and tiles store it that way;
    // bed and missile names come without it, so those callers add ".mesh".
    auto meshExists = [](const std::string& name) { return fs::exists(GENERATED + "models/" + name); };

    // Tiles: every mesh and material of every visual and link index of the tileset.
    const TileSet* tileSet = config.getTileSet("Default");
    ASSERT_NE(nullptr, tileSet);
    for (uint32_t visual = 0; visual < TileSet::NB_TILE_VISUALS; ++visual)
    {
        for (const auto& list : tileSet->getTileValues(visual))
        {
            for (const TileSetValue& value : list)
            {
                EXPECT_TRUE(meshExists(value.getMeshName())) << value.getMeshName();
                // A tile may leave its material name empty, and then there is no name to look up.
                if (!value.getMaterialName().empty())
                {
                    EXPECT_EQ(1u, materials.count(value.getMaterialName())) << value.getMaterialName();
                }
            }
        }
    }

    // Creatures, their beds and sounds, and the equipment.
    for (const auto& entry : config.getCreatureDefinitions())
    {
        const CreatureDefinition& def = *entry.second;
        SCOPED_TRACE(def.getClassName());
        EXPECT_TRUE(meshExists(def.getMeshName()));
        EXPECT_TRUE(meshExists(def.getBedMeshName() + ".mesh"));
        for (const std::string& family : {def.getSoundFamilyPickup(), def.getSoundFamilyDrop(),
                 def.getSoundFamilyAttack(), def.getSoundFamilyDie(), def.getSoundFamilySlap()})
            EXPECT_TRUE(hasSounds(GENERATED + "sounds/Spatial/Creatures/" + family)) << family;
    }
    EXPECT_TRUE(meshExists(config.getCreatureDefinitionDefaultWorker()->getMeshName()));
    for (const Weapon* weapon : config.getWeapons())
        EXPECT_TRUE(meshExists(weapon->getMeshName())) << weapon->getName();

    // Missiles of the creature skills (column 7 of "MissileLaunch").
    std::ifstream creatures(DATA + "config/creatures.cfg");
    std::string line;
    size_t missiles = 0;
    while (std::getline(creatures, line))
    {
        const auto w = words(line);
        // Words are counted from zero, so column 7 is w[6], and the size check has to come before
        // that access. "none" in this column stands for no mesh and is skipped.
        if (w.size() >= 7 && w[0] == "MissileLaunch" && w[6] != "none")
        {
            ++missiles;
            EXPECT_TRUE(meshExists(w[6] + ".mesh")) << w[6];
        }
    }
    // Without this, a changed keyword or column layout would match no line and the missile check
    // would pass unseen.
    EXPECT_GT(missiles, 0u);

    // Music: the menu track and the tracks of the shipped levels.
    EXPECT_TRUE(fs::exists(GENERATED + "music/" + config.getMainMenuMusic())) << config.getMainMenuMusic();
    for (const char* folder : {"levels/skirmish", "levels/multiplayer"})
    {
        for (fs::directory_iterator it(DATA + folder); it != fs::directory_iterator(); ++it)
        {
            std::ifstream level(it->path().string());
            while (std::getline(level, line))
            {
                // Each key includes its tab and is compared at the start of the line, so "Music\t"
                // does not match a FightMusic line. For "FightMusic\tbattle.ogg" the key is 11
                // characters long and the rest, "battle.ogg", is the file to find.
                for (const std::string key : {"Music\t", "FightMusic\t"})
                {
                    if (line.compare(0, key.size(), key) == 0)
                    {
                        EXPECT_TRUE(fs::exists(GENERATED + "music/" + line.substr(key.size()))) << line;
                    }
                }
            }
        }
    }
}

// These lists are kept by hand, as the names are written in the code and not in a data file. A new
// mesh, material or sound family used there has to be added here to be covered.
TEST_F(GeneratedContentTest, EveryNameOfTheCodeExists)
{
    // Meshes of the map objects, rooms, traps, spells and the renderer's own objects.
    const char* const meshes[] = {"Keeperhand", "Kobold", "FogOfWarDirt", "FogOfWarCloud2", "SquareSelector", "Lamp",
        "Cube", "Cre_vision_indicator", "DungeonTempleObject", "PortalObject", "KnightCoffin", "WorkshopMachine1",
        "WorkshopMachine2", "Grindstone", "Anvil", "Chimney", "CasinoPokerTable", "Roulette", "CasinoWallBeer",
        "TortureObject", "Bookcase", "Podium", "Bookshelf", "FenceStraight", "FenceCorner", "Skull", "WeaponShield1",
        "WeaponShield2", "TrainingDummy1", "TrainingDummy4", "GoldstackLv1", "GoldstackLv4", "CelticCross",
        "StoneCoffin", "KnightStatue", "KnightStatue2", "ChickenCoop", "Chicken", "SmallSpider", "Grimoire",
        "MysteryBox", "Rocklava", "WarBanner", "FlyingSkull", "Spiketrap", "Boulder", "WoodenDoor", "Cannon",
        "Cannonball", "WoodBridge", "StoneBridge"};
    for (const char* mesh : meshes)
        EXPECT_TRUE(fs::exists(GENERATED + "models/" + mesh + ".mesh")) << mesh;

    const std::set<std::string> materials = scriptMaterials();
    std::vector<std::string> wanted = {"Gold", "DirtInstanced", "Fog", "CloudGenerate", "ZPrePass", "Examples/Smoke",
        "Background", "debug_draw"};
    // Builds CreatureOverlay0 to CreatureOverlay7.
    for (int bucket = 0; bucket < 8; ++bucket)
        wanted.push_back("CreatureOverlay" + std::to_string(bucket));
    // The suffix is the value of a single bit, not its index: the ten names run from
    // CreatureOverlayStatus_1 over _2 and _4 up to _512.
    for (unsigned bit = 0; bit < 10; ++bit)
        wanted.push_back("CreatureOverlayStatus_" + std::to_string(1u << bit));
    for (const std::string& material : wanted)
        EXPECT_EQ(1u, materials.count(material)) << material;
    for (const char* program : {"Enlarge.vert", "Custom_color.frag"})
        EXPECT_TRUE(fs::exists(GENERATED + "materials/" + program)) << program;

    // Sounds: the families the server sends and the ones the client plays itself.
    const char* const spatial[] = {"Game/ClaimTile", "Game/RocksFalling", "Game/BuildRoom", "Game/BuildTrap",
        "Creatures/Default/Dig", "Rooms/Treasury/DepositGold", "Spells/Heal", "Spells/Defense", "Spells/Haste",
        "Traps/Cannon/Fire"};
    for (const char* family : spatial)
        EXPECT_TRUE(hasSounds(GENERATED + "sounds/Spatial/" + family)) << family;
    // The client's own sounds are named through the SoundRelative constants, so a changed constant
    // is followed here, and its folder must then exist under the Default voice set.
    for (const std::string& family : {SoundRelative::INTERFACE_CLICK, SoundRelative::INTERFACE_PICK_SELECTOR,
             SoundRelative::KEEPER_CREATURE_NEW, SoundRelative::KEEPER_CREATURE_NO_BED,
             SoundRelative::KEEPER_CREATURE_NO_FOOD, SoundRelative::KEEPER_WE_ARE_UNDER_ATTACK,
             SoundRelative::KEEPER_GOAL_MET, SoundRelative::KEEPER_GOAL_FAILED, SoundRelative::KEEPER_VICTORY,
             SoundRelative::KEEPER_DEFEAT, SoundRelative::KEEPER_ALLY_DEFEATED, SoundRelative::KEEPER_LOST})
        EXPECT_TRUE(hasSounds(GENERATED + "sounds/Relative/Default/" + family)) << family;
}
}

TEST_F(GeneratedContentTest, WindowIconIsASmallRoundPicture)
{
    sf::Image icon;
    ASSERT_TRUE(icon.loadFromFile(GENERATED + "gui/BarrowdeepIcon.png"));
    // The size checks are fatal because SFML's getPixel() does not check its coordinates, and the
    // lines below read up to (31, 31).
    ASSERT_EQ(32u, icon.getSize().x);
    ASSERT_EQ(32u, icon.getSize().y);
    // Clear corners around an opaque middle that is not one flat colour.
    for (const auto& corner : {sf::Vector2u(0, 0), sf::Vector2u(31, 0), sf::Vector2u(0, 31), sf::Vector2u(31, 31)})
        EXPECT_EQ(0, icon.getPixel(corner.x, corner.y).a) << corner.x << ", " << corner.y;
    EXPECT_EQ(255, icon.getPixel(16, 16).a);
    // Compares a pixel below the middle with one above it in the same column; a disc of one colour
    // would give the same value twice.
    EXPECT_NE(icon.getPixel(16, 22), icon.getPixel(16, 6));
}

/*
 * Makes the procedural game content: the list of material recipes, and the meshes and skeletons of
 * tiles, objects, creatures, weapons and the keeper hand. gameMaterials turns the look tables into
 * recipes, while writeModels runs the build functions on a fresh MeshBuilder for each model and
 * saves it. Both sides meet only through material names, so a name used by a builder needs a
 * recipe under the same spelling. Creature proportions come from rigFor, which feeds the skeleton
 * and the mesh alike so that the joints match. A skeleton must be created before the meshes that
 * use it are saved, and released after them.
 */
#include "Models.h"

#include "Furniture.h"
#include "MeshBuilder.h"

#include <OgreAnimation.h>
#include <OgreAnimationTrack.h>
#include <OgreBone.h>
#include <OgreKeyFrame.h>
#include <OgreSkeleton.h>
#include <OgreSkeletonManager.h>
#include <OgreSkeletonSerializer.h>

#include <functional>
#include <map>

namespace
{
using V3 = Ogre::Vector3;
// Must be the same group that MeshBuilder::save uses, since it looks up there the skeletons that
// are created here.
const std::string GROUP = Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;

// ---------------------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------------------

struct TileLook
{
    // Also the name of the finished material: gameMaterials copies it unchanged, and buildWall,
    // buildFloor and buildLiquid refer to it as a plain string.
    const char* mName;
    Rgb mBase;
    Rgb mDetail;
    Pattern mPattern;
    float mEmissive;
};

// The order of this table is the order of the first recipes. An entry here takes precedence over
// the colour that gameMaterials would otherwise derive for a tile material of that name.
const TileLook TILE_LOOKS[] = {
    {"Dirt", {0.56f, 0.39f, 0.23f}, {0.36f, 0.24f, 0.13f}, Pattern::noise, 0.0f},
    {"Gold", {0.40f, 0.28f, 0.16f}, {1.0f, 0.82f, 0.2f}, Pattern::nuggets, 0.05f},
    {"Rock", {0.33f, 0.32f, 0.34f}, {0.16f, 0.16f, 0.18f}, Pattern::rock, 0.0f},
    {"Gem", {0.3f, 0.2f, 0.42f}, {0.85f, 0.45f, 1.0f}, Pattern::crystals, 0.15f},
    {"Claimed", {0.50f, 0.50f, 0.55f}, {0.22f, 0.22f, 0.26f}, Pattern::bricks, 0.0f},
    {"DirtGround", {0.36f, 0.26f, 0.17f}, {0.27f, 0.19f, 0.12f}, Pattern::noise, 0.0f},
    {"GoldGround", {0.38f, 0.29f, 0.17f}, {0.8f, 0.65f, 0.2f}, Pattern::nuggets, 0.0f},
    {"RockGround", {0.30f, 0.30f, 0.31f}, {0.2f, 0.2f, 0.21f}, Pattern::rock, 0.0f},
    {"GemGround", {0.22f, 0.19f, 0.25f}, {0.55f, 0.3f, 0.7f}, Pattern::crystals, 0.0f},
    {"ClaimedGround", {0.47f, 0.46f, 0.5f}, {0.24f, 0.23f, 0.26f}, Pattern::flagstones, 0.0f},
    {"WaterGround", {0.10f, 0.25f, 0.45f}, {0.3f, 0.55f, 0.75f}, Pattern::waves, 0.05f},
    {"LavaGround", {0.55f, 0.1f, 0.02f}, {1.0f, 0.65f, 0.1f}, Pattern::lava, 0.8f},
    {"DungeonTempleRoom", {0.45f, 0.12f, 0.12f}, {0.85f, 0.7f, 0.3f}, Pattern::tiles, 0.0f},
    {"DormitoryRoom", {0.12f, 0.46f, 0.44f}, {0.08f, 0.3f, 0.28f}, Pattern::cloth, 0.0f},
    {"TreasuryRoom", {0.5f, 0.42f, 0.18f}, {0.9f, 0.75f, 0.25f}, Pattern::tiles, 0.0f},
    {"PortalRoom", {0.25f, 0.15f, 0.35f}, {0.6f, 0.4f, 0.85f}, Pattern::tiles, 0.1f},
    // Iron plates, rusty: apart from the training hall's wooden planks at a glance.
    {"WorkshopRoom", {0.74f, 0.3f, 0.06f}, {0.3f, 0.12f, 0.04f}, Pattern::metal, 0.0f},
    {"TrainingHallRoom", {0.62f, 0.42f, 0.2f}, {0.4f, 0.26f, 0.12f}, Pattern::planks, 0.0f},
    {"LibraryRoom", {0.2f, 0.25f, 0.4f}, {0.55f, 0.5f, 0.7f}, Pattern::tiles, 0.0f},
    {"HatcheryRoom", {0.45f, 0.42f, 0.2f}, {0.7f, 0.65f, 0.3f}, Pattern::noise, 0.0f},
    {"CryptRoom", {0.26f, 0.38f, 0.16f}, {0.12f, 0.18f, 0.08f}, Pattern::flagstones, 0.0f},
    {"PortalWaveRoom", {0.3f, 0.12f, 0.3f}, {0.8f, 0.3f, 0.6f}, Pattern::tiles, 0.1f},
    {"PrisonRoom", {0.3f, 0.3f, 0.3f}, {0.15f, 0.15f, 0.15f}, Pattern::checker, 0.0f},
    {"ArenaRoom", {0.72f, 0.58f, 0.34f}, {0.55f, 0.42f, 0.24f}, Pattern::noise, 0.0f},
    {"CasinoRoom", {0.1f, 0.4f, 0.2f}, {0.8f, 0.2f, 0.2f}, Pattern::tiles, 0.0f},
    // Blackened bricks in blood-red mortar: darker than the temple's red.
    {"TortureRoom", {0.24f, 0.16f, 0.16f}, {0.45f, 0.06f, 0.05f}, Pattern::bricks, 0.0f},
    {"NullTileVisual", {1.0f, 0.0f, 1.0f}, {0.1f, 0.1f, 0.1f}, Pattern::checker, 0.6f},
};

struct PaletteEntry
{
    // The builders below select their materials by this string, so renaming an entry means
    // changing every setMaterial call that uses it.
    const char* mName;
    Rgb mBase;
    Rgb mDetail;
    Pattern mPattern;
    float mEmissive;
};

// Materials of objects, weapons and bridges; names start with "BD/".
const PaletteEntry PALETTE[] = {
    {"BD/Wood", {0.5f, 0.33f, 0.18f}, {0.32f, 0.2f, 0.1f}, Pattern::planks, 0.0f},
    {"BD/DarkWood", {0.3f, 0.19f, 0.1f}, {0.18f, 0.1f, 0.05f}, Pattern::planks, 0.0f},
    {"BD/Stone", {0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.32f}, Pattern::rock, 0.0f},
    {"BD/Marble", {0.8f, 0.8f, 0.78f}, {0.6f, 0.6f, 0.65f}, Pattern::noise, 0.0f},
    {"BD/Iron", {0.42f, 0.43f, 0.46f}, {0.7f, 0.72f, 0.75f}, Pattern::metal, 0.0f},
    {"BD/Brass", {0.7f, 0.5f, 0.2f}, {0.9f, 0.75f, 0.4f}, Pattern::metal, 0.0f},
    {"BD/GoldMetal", {0.95f, 0.75f, 0.2f}, {1.0f, 0.95f, 0.6f}, Pattern::metal, 0.15f},
    {"BD/Bone", {0.85f, 0.82f, 0.7f}, {0.65f, 0.6f, 0.5f}, Pattern::noise, 0.0f},
    {"BD/RedCloth", {0.65f, 0.1f, 0.1f}, {0.4f, 0.05f, 0.05f}, Pattern::cloth, 0.0f},
    {"BD/BlueCloth", {0.15f, 0.25f, 0.6f}, {0.08f, 0.12f, 0.35f}, Pattern::cloth, 0.0f},
    {"BD/GreenCloth", {0.1f, 0.45f, 0.2f}, {0.05f, 0.25f, 0.1f}, Pattern::cloth, 0.0f},
    {"BD/PurpleCloth", {0.45f, 0.15f, 0.55f}, {0.25f, 0.08f, 0.3f}, Pattern::cloth, 0.0f},
    {"BD/Straw", {0.8f, 0.7f, 0.35f}, {0.6f, 0.5f, 0.2f}, Pattern::noise, 0.0f},
    {"BD/Paper", {0.9f, 0.87f, 0.75f}, {0.7f, 0.65f, 0.5f}, Pattern::flat, 0.0f},
    {"BD/Flesh", {0.75f, 0.55f, 0.45f}, {0.6f, 0.4f, 0.35f}, Pattern::noise, 0.0f},
    {"BD/Fire", {1.0f, 0.5f, 0.1f}, {1.0f, 0.9f, 0.3f}, Pattern::lava, 1.0f},
    {"BD/Crystal", {0.3f, 0.85f, 1.0f}, {0.8f, 1.0f, 1.0f}, Pattern::crystals, 0.6f},
    {"BD/Shadow", {0.15f, 0.1f, 0.2f}, {0.35f, 0.2f, 0.45f}, Pattern::noise, 0.2f},
    {"BD/Feather", {0.95f, 0.93f, 0.88f}, {0.8f, 0.75f, 0.7f}, Pattern::scales, 0.0f},
    {"BD/Leather", {0.4f, 0.25f, 0.15f}, {0.28f, 0.17f, 0.1f}, Pattern::noise, 0.0f},
    {"BD/Eyes", {1.0f, 0.9f, 0.3f}, {1.0f, 1.0f, 0.8f}, Pattern::flat, 1.0f},
    {"BD/Hand", {0.62f, 0.66f, 0.5f}, {0.45f, 0.5f, 0.36f}, Pattern::scales, 0.05f},
    {"BD/HandNail", {0.22f, 0.18f, 0.16f}, {0.1f, 0.08f, 0.07f}, Pattern::flat, 0.0f},
    {"BD/Lamp", {1.0f, 0.85f, 0.45f}, {1.0f, 1.0f, 0.8f}, Pattern::flat, 1.0f},
    {"BD/DirtBlock", {0.3f, 0.21f, 0.13f}, {0.2f, 0.14f, 0.08f}, Pattern::noise, 0.0f},
    // Furniture of the room floors
    {"BD/Wax", {0.92f, 0.88f, 0.72f}, {0.8f, 0.75f, 0.6f}, Pattern::flat, 0.1f},
    {"BD/Ebony", {0.09f, 0.08f, 0.09f}, {0.16f, 0.15f, 0.16f}, Pattern::metal, 0.0f},
    {"BD/Rune", {0.9f, 0.3f, 0.85f}, {1.0f, 0.75f, 1.0f}, Pattern::crystals, 0.6f},
    {"BD/Blood", {0.36f, 0.03f, 0.03f}, {0.22f, 0.01f, 0.01f}, Pattern::noise, 0.0f},
    {"BD/Sand", {0.8f, 0.68f, 0.46f}, {0.66f, 0.54f, 0.34f}, Pattern::noise, 0.0f},
    {"BD/Chalk", {0.92f, 0.9f, 0.84f}, {0.8f, 0.78f, 0.72f}, Pattern::noise, 0.05f},
};

// How a creature class is built: its frame, its head and what it wears.
enum class Frame
{
    biped,    // upright on two legs
    hunched,  // bent forward, long arms
    golem,    // a heap of boulders, huge fists, small head
    robed,    // a robe to the ground
    floating, // a body that thins into a wisp above the ground
    lizard    // crouched low, long tail
};

enum class HeadKind
{
    round,
    miner,   // helmet with a lamp and a beard
    snout,
    skull,
    hood,    // a dark face in a hood, glowing eyes
    helmet,  // closed helmet with a visor slit
    witchHat
};

// Look of a creature class: skin colours, build and extras.
struct CreatureLook
{
    // Not owned: it points to a literal of the table, or to a string that must outlive the look
    // (see the beds in objectModels). It is empty for a class that has no table entry.
    const char* mClass;
    Rgb mSkin;
    Rgb mDetail;
    Pattern mPattern;
    float mHeight;   // to the top of the head
    float mBulk;     // width factor
    float mHeadSize; // head radius as a share of the height
    Frame mFrame;
    HeadKind mHead;
    const char* mGarb; // material of clothes, armour or robe; empty: the skin
    bool mHorns;
    bool mTail;
    bool mGlow; // glowing belly or cracks
};

// Heights and builds so that every class stands about 40 pixels tall at the game's usual
// camera (16 above the ground) and reads by its outline alone.
const CreatureLook CREATURE_LOOKS[] = {
    {"DefaultWorker", {0.55f, 0.45f, 0.3f}, {0.4f, 0.3f, 0.2f}, Pattern::scales, 0.78f, 1.0f, 0.2f, Frame::hunched,
        HeadKind::snout, "BD/Leather", false, true, false},
    {"Delver", {0.72f, 0.55f, 0.42f}, {0.55f, 0.4f, 0.3f}, Pattern::noise, 0.82f, 1.2f, 0.19f, Frame::biped,
        HeadKind::miner, "BD/Leather", false, false, false},
    {"Stoker", {0.35f, 0.3f, 0.3f}, {0.2f, 0.17f, 0.17f}, Pattern::rock, 0.86f, 1.25f, 0.16f, Frame::hunched,
        HeadKind::round, "BD/Iron", false, false, true},
    {"Cinderblade", {0.75f, 0.22f, 0.12f}, {0.4f, 0.1f, 0.05f}, Pattern::scales, 1.12f, 1.15f, 0.13f, Frame::biped,
        HeadKind::round, "BD/Iron", true, false, false},
    {"Ashslinger", {0.55f, 0.52f, 0.5f}, {0.35f, 0.33f, 0.32f}, Pattern::noise, 1.0f, 0.9f, 0.14f, Frame::biped,
        HeadKind::snout, "BD/Leather", false, true, false},
    {"Basaltguard", {0.42f, 0.4f, 0.42f}, {0.22f, 0.21f, 0.23f}, Pattern::rock, 1.12f, 1.75f, 0.1f, Frame::golem,
        HeadKind::round, "", false, false, true},
    {"Emberwitch", {0.78f, 0.6f, 0.5f}, {0.6f, 0.42f, 0.35f}, Pattern::noise, 1.08f, 0.95f, 0.12f, Frame::robed,
        HeadKind::witchHat, "BD/PurpleCloth", false, false, false},
    {"Bonecaster", {0.86f, 0.83f, 0.72f}, {0.55f, 0.52f, 0.45f}, Pattern::noise, 1.04f, 0.8f, 0.13f, Frame::robed,
        HeadKind::skull, "BD/DarkWood", false, false, false},
    {"Gravewarden", {0.45f, 0.5f, 0.45f}, {0.25f, 0.28f, 0.25f}, Pattern::metal, 1.12f, 1.45f, 0.12f, Frame::biped,
        HeadKind::helmet, "BD/Iron", true, false, false},
    {"Fenstalker", {0.28f, 0.55f, 0.32f}, {0.16f, 0.33f, 0.2f}, Pattern::scales, 0.98f, 1.15f, 0.16f, Frame::lizard,
        HeadKind::snout, "", false, true, false},
    {"Barrowwight", {0.62f, 0.72f, 0.78f}, {0.35f, 0.42f, 0.5f}, Pattern::noise, 1.14f, 1.0f, 0.12f, Frame::floating,
        HeadKind::hood, "", true, false, false},
    {"Shade", {0.22f, 0.14f, 0.32f}, {0.45f, 0.25f, 0.62f}, Pattern::noise, 1.1f, 0.9f, 0.12f, Frame::floating,
        HeadKind::hood, "", false, false, false},
};

// Finds the look of a class by its exact name, with a fallback that depends on the name alone.
// gameMaterials and writeModels call it separately and still agree on colours and build, because
// equal names give equal looks.
CreatureLook lookFor(const std::string& className)
{
    for (const CreatureLook& look : CREATURE_LOOKS)
    {
        if (className == look.mClass)
            return look;
    }
    // A class added to the data later: a colour of its own from its name.
    uint32_t h = 2166136261u;
    // The 32-bit FNV-1a hash. The cast to uint8_t keeps characters above 127 from being
    // sign-extended, so the result does not depend on whether char is signed.
    for (char c : className)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    // Each channel draws its own number through the second argument and lands between 0.25 and
    // 0.85, so that no class comes out nearly black or white. A draw of 0.5, for example, gives
    // 0.55.
    const Rgb skin = {0.25f + hashUnit(h, 1) * 0.6f, 0.25f + hashUnit(h, 2) * 0.6f, 0.25f + hashUnit(h, 3) * 0.6f};
    // The class name stays empty instead of pointing into className, which may be gone when the
    // look is used. Horns and tail are two more draws from the hash, each present for about half
    // of all names.
    return {"", skin, {skin.r * 0.6f, skin.g * 0.6f, skin.b * 0.6f}, Pattern::noise, 1.0f, 1.0f, 0.14f, Frame::biped,
        HeadKind::round, "", hashUnit(h, 4) > 0.5f, hashUnit(h, 5) > 0.5f, false};
}

// The one place that forms this name: the recipes, the creature meshes and the beds all go through
// it, so they cannot drift apart.
std::string creatureMaterial(const std::string& className)
{
    return "BD/Creature_" + className;
}

// ---------------------------------------------------------------------------------------
// Skeletons
// ---------------------------------------------------------------------------------------

struct Key
{
    // Seconds from the start of the animation. The keys of a track are listed in rising time, from
    // 0 to the length of the animation.
    float mTime;
    // Creatures face -Y, so a positive pitch tips an upright part forwards, but swings a hanging
    // arm or leg backwards. An arm at -90 points straight ahead.
    float mPitch; // degrees about X
    float mRoll;  // degrees about Z
    V3 mMove;
};

// The right-hand factor acts first: the part is pitched about X, then the pitched part is turned
// about the Z axis of its parent.
Ogre::Quaternion keyRotation(const Key& k)
{
    return Ogre::Quaternion(Ogre::Degree(k.mRoll), V3::UNIT_Z) * Ogre::Quaternion(Ogre::Degree(k.mPitch), V3::UNIT_X);
}

// Adds the movement of one bone to an animation. Rotation and shift are relative to the binding
// pose, so a key of zeros means the rest position, and setBindingPose must have been called
// before.
void addTrack(Ogre::Animation* anim, Ogre::Bone* bone, const std::vector<Key>& keys)
{
    // The track takes the handle of the bone as its own, so a bone can have only one track in each
    // animation: put all its keys into one call.
    Ogre::NodeAnimationTrack* track = anim->createNodeTrack(bone->getHandle(), bone);
    for (const Key& k : keys)
    {
        Ogre::TransformKeyFrame* frame = track->createNodeKeyFrame(k.mTime);
        frame->setRotation(keyRotation(k));
        frame->setTranslate(k.mMove);
    }
}

// The name of the skeleton doubles as its file name, so it carries the ending itself and folder
// must end with a separator.
bool saveSkeleton(const Ogre::SkeletonPtr& skeleton, const std::string& folder)
{
    Ogre::SkeletonSerializer serializer;
    serializer.exportSkeleton(skeleton.get(), folder + skeleton->getName());
    return true;
}

//! Drops a skeleton made here. One made by hand and never loaded keeps its bones and
//! animations past its destruction (the unload step that frees them is skipped): loading
//! it first (nothing to read) lets the manager's removal free them.
void releaseSkeleton(const Ogre::SkeletonPtr& skeleton)
{
    skeleton->load();
    Ogre::SkeletonManager::getSingleton().remove(skeleton);
}

Ogre::Bone* addBone(const Ogre::SkeletonPtr& skeleton, const std::string& name, Ogre::Bone* parent, const V3& offset)
{
    // Handles are given out in order of creation, starting at 0. The enums CreatureBone and
    // HandBone rely on this: their order must be the order of the addBone calls.
    Ogre::Bone* bone = skeleton->createBone(name, static_cast<unsigned short>(skeleton->getNumBones()));
    if (parent != nullptr)
        parent->addChild(bone);
    // The offset is relative to the parent, or to the mesh origin for a root bone.
    bone->setPosition(offset);
    return bone;
}

// ---------------------------------------------------------------------------------------
// Tiles
// ---------------------------------------------------------------------------------------

struct Shape
{
    // Becomes part of the mesh names, such as Wall_Corner.mesh and Floor_Corner.mesh.
    const char* mName;
    unsigned mLinked; // bits: 1 -Y, 2 +X, 4 +Y, 8 -X
};
// Six shapes are enough for all 16 combinations of linked sides, because the others are quarter
// turns of these: one single side stands for four, Straight for two, Corner and Tee for four each.
// Corner is 3 = 1 + 2, so its links are at -Y and +X.
const Shape SHAPES[] = {{"Isolated", 0}, {"End", 1}, {"Straight", 5}, {"Corner", 3}, {"Tee", 7}, {"Cross", 15}};

// Outward side faces: origin, u edge, v edge (u x v points out of the tile).
struct Side
{
    // Same bit values as Shape::mLinked, so that the two can be tested against each other.
    unsigned mBit;
    V3 mOrigin;
    V3 mU;
};
// Each u edge runs so that its cross product with +Z points outwards: for the first side, +X cross
// +Z is -Y. Turning a u edge round would make that wall face inwards.
const Side SIDES[] = {{1, V3(-0.5f, -0.5f, 0), V3(1, 0, 0)}, {2, V3(0.5f, -0.5f, 0), V3(0, 1, 0)},
    {4, V3(0.5f, 0.5f, 0), V3(-1, 0, 0)}, {8, V3(-0.5f, 0.5f, 0), V3(0, -1, 0)}};

// Builds a block one unit wide and high. A linked side gets no face, since the next block covers
// it; the top is present in every shape, and there is no underside.
void buildWall(MeshBuilder& b, unsigned linked)
{
    b.setMaterial("Dirt");
    // The rim of the grid is not displaced, so the rough top still closes without a gap against
    // the side faces and the tops of other blocks.
    b.addGrid(V3(-0.5f, -0.5f, 1.0f), V3(1, 0, 0), V3(0, 1, 0), 4, 4, 0.04f, 3u);
    for (const Side& side : SIDES)
    {
        // Isolated (0) gets all four sides, Tee (7) only the one at -X, Cross (15) none. With a
        // roughness of 0.12 the inner points bulge out by at most 0.078 and sink in by at most
        // 0.042.
        if ((linked & side.mBit) == 0)
            b.addGrid(side.mOrigin, side.mU, V3(0, 0, 1), 5, 5, 0.12f, 7u);
    }
}

// A flat tile with a low kerb along each side that is not linked, so the kerbs of joined tiles
// form an outline around the whole area.
void buildFloor(MeshBuilder& b, unsigned linked)
{
    b.setMaterial("DungeonTempleRoom");
    b.addGrid(V3(-0.5f, -0.5f, 0.0f), V3(1, 0, 0), V3(0, 1, 0), 2, 2, 0.0f, 0u);
    // Width and height of the kerb. It lies within the tile, so it never reaches into the
    // neighbour.
    const float w = 0.07f, h = 0.06f;
    if ((linked & 1) == 0)
        b.addBox(V3(-0.5f, -0.5f, 0), V3(0.5f, -0.5f + w, h));
    if ((linked & 2) == 0)
        b.addBox(V3(0.5f - w, -0.5f, 0), V3(0.5f, 0.5f, h));
    if ((linked & 4) == 0)
        b.addBox(V3(-0.5f, 0.5f - w, 0), V3(0.5f, 0.5f, h));
    if ((linked & 8) == 0)
        b.addBox(V3(-0.5f, -0.5f, 0), V3(-0.5f + w, 0.5f, h));
}

void buildLiquid(MeshBuilder& b)
{
    // The surface lies below floor level, which makes room for the banks between z = -0.2 and 0.
    const float depth = -0.2f;
    b.setMaterial("WaterGround");
    b.addGrid(V3(-0.5f, -0.5f, depth), V3(1, 0, 0), V3(0, 1, 0), 2, 2, 0.0f, 0u);
    // Banks down to the surface, facing the middle of the tile.
    b.setMaterial("DirtGround");
    // Each bank runs opposite to the outward order used in SIDES, and therefore faces the middle
    // of the tile. Here -X cross +Z gives +Y for the bank at -Y.
    b.addQuad(V3(0.5f, -0.5f, depth), V3(-0.5f, -0.5f, depth), V3(-0.5f, -0.5f, 0), V3(0.5f, -0.5f, 0));
    b.addQuad(V3(0.5f, 0.5f, depth), V3(0.5f, -0.5f, depth), V3(0.5f, -0.5f, 0), V3(0.5f, 0.5f, 0));
    b.addQuad(V3(-0.5f, 0.5f, depth), V3(0.5f, 0.5f, depth), V3(0.5f, 0.5f, 0), V3(-0.5f, 0.5f, 0));
    b.addQuad(V3(-0.5f, -0.5f, depth), V3(-0.5f, 0.5f, depth), V3(-0.5f, 0.5f, 0), V3(-0.5f, -0.5f, 0));
}

// ---------------------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------------------

using Build = std::function<void(MeshBuilder&)>;

struct ObjectModel
{
    // Without the ending: writeModels adds ".mesh".
    std::string mName;
    // Whether the mesh is bound to the shared object skeleton. Its vertices keep bone 0, the
    // builder's default, which is the root bone there, so the object moves as one rigid piece.
    bool mAnimated;
    Build mBuild;
    bool mTangents = true; // false: the renderer builds them when it loads the mesh (keeps big meshes small)
};

// A mound of coins that grows with the level: a few coins flat on the floor at 1, a heap
// knee-high to a worker at 4, so that a player tells the piles apart by size.
void goldPile(MeshBuilder& b, int level)
{
    b.setMaterial("BD/GoldMetal");
    // Grows with the square of the level: 7, 16, 31 and 52 coins for levels 1 to 4, while the
    // radius below only goes from 0.16 to 0.34.
    const int coins = 4 + 3 * level * level;
    const float spread = 0.1f + 0.06f * static_cast<float>(level);
    const float top = 0.03f + 0.07f * static_cast<float>(level - 1);
    for (int i = 0; i < coins; ++i)
    {
        // The golden angle in radians, about 137.5 degrees. Successive coins never line up in
        // spokes, whatever their number.
        const float a = static_cast<float>(i) * 2.39996f;
        // The square root spreads the coins evenly over the area; a plain share would crowd them
        // in the middle. The first coin has share 0 and stands in the centre, at level 4 with a
        // height of 0.24 + 0.02 = 0.26.
        const float share = std::sqrt(static_cast<float>(i) / static_cast<float>(coins));
        const float r = spread * share;
        // Coins near the middle sit higher: a mound, each coin a short stack down to the floor.
        const float z = top * (1.0f - share * share) + 0.02f;
        b.addCylinder(V3(std::cos(a) * r, std::sin(a) * r, 0.0f), 0.055f, 0.055f, z, 8);
    }
}

// Stacks boxes on a plinth: legs from 0.1 to 0.5, the torso up to 0.8, the head above. The
// material is for the figure alone; the plinth stays stone and the blade iron.
void humanoidStatue(MeshBuilder& b, const std::string& material, bool armed)
{
    b.setMaterial("BD/Stone");
    b.addBoxCentred(V3(0, 0, 0.05f), V3(0.22f, 0.22f, 0.05f));
    b.setMaterial(material);
    b.addBoxCentred(V3(0.06f, 0, 0.3f), V3(0.05f, 0.05f, 0.2f));
    b.addBoxCentred(V3(-0.06f, 0, 0.3f), V3(0.05f, 0.05f, 0.2f));
    b.addBoxCentred(V3(0, 0, 0.65f), V3(0.13f, 0.08f, 0.15f));
    b.addSphere(V3(0, 0, 0.88f), V3(0.08f, 0.08f, 0.09f), 6, 8);
    b.addBoxCentred(V3(0.17f, 0, 0.62f), V3(0.04f, 0.04f, 0.16f));
    b.addBoxCentred(V3(-0.17f, 0, 0.62f), V3(0.04f, 0.04f, 0.16f));
    if (armed)
    {
        b.setMaterial("BD/Iron");
        b.addBoxCentred(V3(-0.17f, -0.05f, 0.65f), V3(0.015f, 0.015f, 0.3f));
    }
}

// The lid starts at 0.24, where the body ends, and is a little wider on all sides. For a knight
// two bars on top of it, from 0.28 to 0.32, form a sword with its crossguard near the -Y end.
void coffin(MeshBuilder& b, const std::string& material, bool knight)
{
    b.setMaterial(material);
    b.addBoxCentred(V3(0, 0, 0.12f), V3(0.18f, 0.38f, 0.12f));
    b.setMaterial(knight ? "BD/Iron" : "BD/Stone");
    b.addBoxCentred(V3(0, 0, 0.26f), V3(0.2f, 0.4f, 0.02f));
    if (knight)
    {
        b.setMaterial("BD/Iron");
        b.addBoxCentred(V3(0, 0.05f, 0.3f), V3(0.02f, 0.28f, 0.02f));
        b.addBoxCentred(V3(0, -0.18f, 0.3f), V3(0.09f, 0.02f, 0.02f));
    }
}

// Posts and two rails between two points. The rails are axis-aligned boxes, so the segment must
// run along X or Y; a slanted one would get broad slabs instead of rails.
void fenceSegment(MeshBuilder& b, const V3& from, const V3& to)
{
    b.setMaterial("BD/Iron");
    const V3 d = to - from;
    const int posts = 4;
    // The limit is inclusive: four gaps need five posts, with one on each end.
    for (int i = 0; i <= posts; ++i)
    {
        const V3 p = from + d * (static_cast<float>(i) / posts);
        b.addCylinder(p, 0.02f, 0.02f, 0.6f, 6);
    }
    // Taking the smaller and larger coordinate lets the segment run in either direction, as the
    // second half of FenceCorner does with its falling y. The margin of 0.015 gives the rail its
    // thickness.
    const V3 lo(std::min(from.x, to.x) - 0.015f, std::min(from.y, to.y) - 0.015f, 0.5f);
    const V3 hi(std::max(from.x, to.x) + 0.015f, std::max(from.y, to.y) + 0.015f, 0.54f);
    b.addBox(lo, hi);
    b.addBox(V3(lo.x, lo.y, 0.12f), V3(hi.x, hi.y, 0.16f));
}

// The scale s applies to sizes and offsets alike, while the position is not scaled. The face looks
// towards -Y, and at is the point under the jaw.
void skull(MeshBuilder& b, float s, const V3& at)
{
    b.setMaterial("BD/Bone");
    b.addSphere(at + V3(0, 0, 0.09f * s), V3(0.08f, 0.09f, 0.08f) * s, 6, 8);
    b.addBoxCentred(at + V3(0, -0.03f * s, 0.025f * s), V3(0.05f, 0.05f, 0.025f) * s);
    b.setMaterial("BD/Shadow");
    b.addBoxCentred(at + V3(0.03f * s, -0.085f * s, 0.1f * s), V3(0.018f, 0.01f, 0.018f) * s);
    b.addBoxCentred(at + V3(-0.03f * s, -0.085f * s, 0.1f * s), V3(0.018f, 0.01f, 0.018f) * s);
}

void bed(MeshBuilder& b, const CreatureLook& look)
{
    // Half sizes that grow with the creature: a height of 0.78 and a bulk of 1 give 0.623 by 0.3.
    // The look's own height is used here, without CREATURE_SCALE.
    const float len = 0.35f + look.mHeight * 0.35f, w = 0.2f + 0.1f * look.mBulk;
    b.setMaterial("BD/Wood");
    b.addBoxCentred(V3(0, 0, 0.06f), V3(w, len, 0.06f));
    b.setMaterial("BD/Straw");
    b.addBoxCentred(V3(0, 0.03f, 0.14f), V3(w * 0.9f, len * 0.85f, 0.03f));
    // The pillow takes the skin material of the class. An empty class name falls back to
    // "Default", for which gameMaterials makes a recipe in every case.
    b.setMaterial(creatureMaterial(look.mClass[0] != 0 ? look.mClass : "Default"));
    b.addBoxCentred(V3(0, -len * 0.7f, 0.16f), V3(w * 0.6f, 0.08f, 0.04f));
}

// Lists the objects with functions that build them later. These run after this function has
// returned, so they must capture local values by copy, as level, i, missile and look are; a
// reference would dangle.
std::vector<ObjectModel> objectModels(const DataNames& names)
{
    std::vector<ObjectModel> m;
    auto add = [&](const std::string& name, bool animated, Build build) { m.push_back({name, animated, build}); };

    // Room markers and bridges
    for (const char* room : {"DungeonTemple", "Dormitory", "Treasury", "Workshop", "Library", "Dojo", "Farm", "Crypt",
             "PrisonGround", "TortureGround", "Casino", "Room"})
    {
        add(room, false, [](MeshBuilder& b) {
            b.setMaterial("BD/Stone");
            b.addBoxCentred(V3(0, 0, 0.03f), V3(0.3f, 0.3f, 0.03f));
        });
    }
    add("WoodBridge", false, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        // Five planks at a spacing of 0.2 and 0.18 wide, which leaves gaps of 0.02. Their tops
        // stand 0.01 above floor level, and the beams run below them.
        for (int i = 0; i < 5; ++i)
            b.addBoxCentred(V3(0, -0.4f + i * 0.2f, -0.02f), V3(0.5f, 0.09f, 0.03f));
        b.setMaterial("BD/DarkWood");
        b.addBoxCentred(V3(0.45f, 0, -0.08f), V3(0.04f, 0.5f, 0.04f));
        b.addBoxCentred(V3(-0.45f, 0, -0.08f), V3(0.04f, 0.5f, 0.04f));
    });
    add("StoneBridge", false, [](MeshBuilder& b) {
        b.setMaterial("BD/Stone");
        b.addBoxCentred(V3(0, 0, -0.04f), V3(0.5f, 0.5f, 0.04f));
        b.addBoxCentred(V3(0, 0, -0.14f), V3(0.3f, 0.5f, 0.06f));
    });

    // Room objects
    add("DungeonTempleObject", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Stone");
        b.addBoxCentred(V3(0, 0, 0.1f), V3(0.45f, 0.45f, 0.1f));
        b.addCylinder(V3(0, 0, 0.2f), 0.25f, 0.18f, 0.5f, 12);
        b.setMaterial("BD/Fire");
        b.addSphere(V3(0, 0, 0.85f), V3(0.15f, 0.15f, 0.18f), 6, 10);
        b.setMaterial("BD/GoldMetal");
        for (int i = 0; i < 4; ++i)
        {
            // 0.785 is an eighth of a turn, so the four spikes stand towards the corners of the
            // plinth, about 0.27 from the middle on each axis.
            const float a = Ogre::Math::HALF_PI * i + 0.785f;
            b.addCylinder(V3(std::cos(a) * 0.38f, std::sin(a) * 0.38f, 0.2f), 0.04f, 0.0f, 0.45f, 6);
        }
    });
    add("PortalObject", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Stone");
        b.addBoxCentred(V3(0.55f, 0, 0.6f), V3(0.12f, 0.12f, 0.6f));
        b.addBoxCentred(V3(-0.55f, 0, 0.6f), V3(0.12f, 0.12f, 0.6f));
        b.addBoxCentred(V3(0, 0, 1.25f), V3(0.7f, 0.14f, 0.1f));
        b.setMaterial("BD/Shadow");
        // A quad has only one visible side, so the same area is added twice, the second time with
        // its corners in reverse to face the other way.
        b.addQuad(V3(-0.43f, 0, 0.02f), V3(0.43f, 0, 0.02f), V3(0.43f, 0, 1.15f), V3(-0.43f, 0, 1.15f));
        b.addQuad(V3(0.43f, 0, 0.02f), V3(-0.43f, 0, 0.02f), V3(-0.43f, 0, 1.15f), V3(0.43f, 0, 1.15f));
    });
    add("KnightCoffin", true, [](MeshBuilder& b) { coffin(b, "BD/DarkWood", true); });
    add("StoneCoffin", false, [](MeshBuilder& b) { coffin(b, "BD/Stone", false); });
    add("CelticCross", false, [](MeshBuilder& b) {
        b.setMaterial("BD/Stone");
        b.addBoxCentred(V3(0, 0, 0.06f), V3(0.15f, 0.1f, 0.06f));
        b.addBoxCentred(V3(0, 0, 0.45f), V3(0.05f, 0.04f, 0.4f));
        b.addBoxCentred(V3(0, 0, 0.62f), V3(0.2f, 0.04f, 0.05f));
        b.addCylinder(V3(0, 0.04f, 0.62f), 0.12f, 0.12f, 0.02f, 12);
    });
    add("KnightStatue", false, [](MeshBuilder& b) { humanoidStatue(b, "BD/Iron", true); });
    add("KnightStatue2", false, [](MeshBuilder& b) { humanoidStatue(b, "BD/Marble", false); });
    add("Grindstone", false, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        b.addBoxCentred(V3(0.12f, 0, 0.2f), V3(0.03f, 0.05f, 0.2f));
        b.addBoxCentred(V3(-0.12f, 0, 0.2f), V3(0.03f, 0.05f, 0.2f));
        b.setMaterial("BD/Stone");
        // The turn about Y maps local x to -z and local z to x. The wheel given at x = -0.35, z =
        // -0.08 therefore has its axle 0.35 above the floor and reaches from x = -0.08 to 0.08,
        // between the two supports.
        b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(90), V3::UNIT_Y)));
        b.addCylinder(V3(-0.35f, 0, -0.08f), 0.22f, 0.22f, 0.16f, 14);
        b.resetTransform();
    });
    add("Anvil", false, [](MeshBuilder& b) {
        b.setMaterial("BD/DarkWood");
        b.addCylinder(V3(0, 0, 0), 0.15f, 0.15f, 0.25f, 10);
        b.setMaterial("BD/Iron");
        b.addBoxCentred(V3(0, 0, 0.3f), V3(0.08f, 0.06f, 0.05f));
        b.addBoxCentred(V3(0, 0, 0.38f), V3(0.18f, 0.08f, 0.04f));
    });
    add("Chimney", false, [](MeshBuilder& b) {
        b.setMaterial("BD/Stone");
        b.addBoxCentred(V3(0, 0.3f, 0.6f), V3(0.3f, 0.18f, 0.6f));
        b.setMaterial("BD/Fire");
        b.addBoxCentred(V3(0, 0.11f, 0.18f), V3(0.15f, 0.01f, 0.12f));
    });
    add("CasinoWallBeer", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        for (int i = 0; i < 2; ++i)
        {
            b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(90), V3::UNIT_Y)));
            // Lying barrels: under this turn the local x of -0.2 and -0.55 become the heights of
            // the two axles, and the length of 0.6 runs along X from -0.3 to 0.3.
            b.addCylinder(V3(-0.2f - i * 0.35f, 0.25f, -0.3f), 0.16f, 0.16f, 0.6f, 10);
        }
        b.resetTransform();
        b.setMaterial("BD/Iron");
        b.addBoxCentred(V3(0, 0.25f, 0.02f), V3(0.35f, 0.2f, 0.02f));
    });
    add("Bookcase", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        b.addBoxCentred(V3(0, 0, 0.45f), V3(0.25f, 0.12f, 0.45f));
        const char* books[] = {"BD/RedCloth", "BD/BlueCloth", "BD/GreenCloth", "BD/PurpleCloth"};
        for (int shelf = 0; shelf < 3; ++shelf)
        {
            for (int i = 0; i < 4; ++i)
            {
                // Adding the shelf number shifts the row of colours by one on each shelf, so equal
                // books do not stand above each other.
                b.setMaterial(books[(i + shelf) % 4]);
                b.addBoxCentred(V3(-0.17f + i * 0.11f, -0.13f, 0.2f + shelf * 0.27f), V3(0.045f, 0.01f, 0.09f));
            }
        }
    });
    add("Podium", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        b.addCylinder(V3(0, 0, 0), 0.12f, 0.06f, 0.5f, 8);
        // Tilts the desk about the origin of the mesh, not about its own middle, so the board also
        // moves: from (0, 0, 0.55) to roughly y = 0.19, z = 0.52.
        b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(-20), V3::UNIT_X)));
        b.addBoxCentred(V3(0, 0, 0.55f), V3(0.2f, 0.15f, 0.02f));
        b.setMaterial("BD/Paper");
        b.addBoxCentred(V3(0, 0, 0.58f), V3(0.15f, 0.1f, 0.01f));
        b.resetTransform();
    });
    add("Bookshelf", false, [](MeshBuilder& b) {
        b.setMaterial("BD/DarkWood");
        b.addBoxCentred(V3(0, 0.35f, 0.5f), V3(0.45f, 0.12f, 0.5f));
        const char* books[] = {"BD/RedCloth", "BD/BlueCloth", "BD/GreenCloth", "BD/Leather"};
        for (int shelf = 0; shelf < 3; ++shelf)
        {
            for (int i = 0; i < 7; ++i)
            {
                // Stepping by 3 through four materials gives 0, 3, 2, 1 and again 0, so neighbours
                // always differ; the shelf number shifts the start of the row.
                b.setMaterial(books[(i * 3 + shelf) % 4]);
                b.addBoxCentred(V3(-0.36f + i * 0.12f, 0.22f, 0.22f + shelf * 0.3f), V3(0.05f, 0.01f, 0.1f));
            }
        }
    });
    // The fence stands at y = 0.45, near the +Y edge of the tile, and spans its full width so that
    // segments of adjacent tiles join.
    add("FenceStraight", false, [](MeshBuilder& b) { fenceSegment(b, V3(-0.5f, 0.45f, 0), V3(0.5f, 0.45f, 0)); });
    add("FenceCorner", false, [](MeshBuilder& b) {
        // Ends at x = 0.45 rather than at the tile edge, where the second segment starts and leads
        // on to -Y.
        fenceSegment(b, V3(-0.5f, 0.45f, 0), V3(0.45f, 0.45f, 0));
        fenceSegment(b, V3(0.45f, 0.45f, 0), V3(0.45f, -0.5f, 0));
    });
    add("Skull", false, [](MeshBuilder& b) { skull(b, 1.0f, V3::ZERO); });
    for (int i = 1; i <= 2; ++i)
    {
        // The function captures i by copy, since the loop variable is gone by the time it is
        // called.
        add("WeaponShield" + std::to_string(i), false, [i](MeshBuilder& b) {
            b.setMaterial("BD/DarkWood");
            b.addBoxCentred(V3(0, 0.4f, 0.5f), V3(0.3f, 0.03f, 0.35f));
            b.setMaterial(i == 1 ? "BD/RedCloth" : "BD/BlueCloth");
            b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(90), V3::UNIT_X)));
            // The turn about X maps local y to z and local z to -y: the disc lands at height 0.5
            // and reaches from y = 0.37, the front of the board, forward to 0.34.
            b.addCylinder(V3(0, 0.5f, -0.37f), 0.2f, 0.2f, 0.03f, 12);
            b.resetTransform();
            b.setMaterial("BD/Iron");
            b.addBoxCentred(V3(0.0f, 0.35f, 0.5f), V3(0.3f, 0.01f, 0.015f));
        });
    }
    for (int level = 1; level <= 4; ++level)
        add("GoldstackLv" + std::to_string(level), false, [level](MeshBuilder& b) { goldPile(b, level); });
    // Workshop machines, the rack, gaming tables and training posts
    for (const DecorModel& model : roomObjectModels())
    {
        // These models come from another list and share the animated path; their build functions
        // are taken over unchanged.
        add(model.mName, true, model.mBuild);
        // add() has no argument for the tangents, so the flag is set on the entry it has just
        // appended.
        m.back().mTangents = false;
    }
    add("ChickenCoop", false, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        b.addBoxCentred(V3(0, 0, 0.2f), V3(0.3f, 0.25f, 0.2f));
        b.setMaterial("BD/Straw");
        // A cylinder of four segments is a pyramid whose corners lie on the axes. An eighth of a
        // turn lines its edges up with the walls; the radius of 0.45 then gives a half side of
        // about 0.32, which overhangs the box of 0.3 by 0.25.
        b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(45), V3::UNIT_Z)));
        b.addCylinder(V3(0, 0, 0.4f), 0.45f, 0.0f, 0.25f, 4);
        b.resetTransform();
        b.setMaterial("BD/Shadow");
        b.addBoxCentred(V3(0, -0.255f, 0.15f), V3(0.08f, 0.01f, 0.1f));
    });

    // Creatures of the map that are not fighters
    add("Chicken", true, [](MeshBuilder& b) {
        // A plump white hen facing -Y: body, breast, head with comb, wattle and beak, a
        // raised tail, folded wings and yellow legs; large enough to read from the usual camera.
        b.setMaterial("BD/Feather");
        b.addSphere(V3(0, 0.02f, 0.2f), V3(0.12f, 0.16f, 0.11f), 7, 10);
        b.addSphere(V3(0, -0.1f, 0.24f), V3(0.09f, 0.08f, 0.09f), 6, 8);
        b.addSphere(V3(0, -0.15f, 0.37f), V3(0.06f, 0.06f, 0.07f), 6, 8);
        b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(-35), V3::UNIT_X)));
        b.addSphere(V3(0, 0.26f, 0.2f), V3(0.05f, 0.03f, 0.1f), 5, 8);
        b.resetTransform();
        b.addSphere(V3(0.1f, 0.03f, 0.22f), V3(0.03f, 0.11f, 0.07f), 5, 8);
        b.addSphere(V3(-0.1f, 0.03f, 0.22f), V3(0.03f, 0.11f, 0.07f), 5, 8);
        b.setMaterial("BD/RedCloth");
        b.addBoxCentred(V3(0, -0.15f, 0.45f), V3(0.012f, 0.05f, 0.03f));
        b.addSphere(V3(0, -0.2f, 0.32f), V3(0.015f, 0.015f, 0.03f), 4, 6);
        b.setMaterial("BD/Brass");
        b.addBoxCentred(V3(0, -0.22f, 0.37f), V3(0.018f, 0.03f, 0.012f));
        b.addBoxCentred(V3(0.045f, 0.02f, 0.05f), V3(0.012f, 0.012f, 0.06f));
        b.addBoxCentred(V3(-0.045f, 0.02f, 0.05f), V3(0.012f, 0.012f, 0.06f));
        b.addBoxCentred(V3(0.045f, -0.02f, 0.006f), V3(0.02f, 0.04f, 0.006f));
        b.addBoxCentred(V3(-0.045f, -0.02f, 0.006f), V3(0.02f, 0.04f, 0.006f));
        b.setMaterial("BD/Eyes");
        b.addBoxCentred(V3(0.04f, -0.19f, 0.39f), V3(0.01f, 0.008f, 0.01f));
        b.addBoxCentred(V3(-0.04f, -0.19f, 0.39f), V3(0.01f, 0.008f, 0.01f));
    });
    add("SmallSpider", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Shadow");
        b.addSphere(V3(0, 0.04f, 0.07f), V3(0.07f, 0.08f, 0.05f), 5, 8);
        b.addSphere(V3(0, -0.06f, 0.06f), V3(0.04f, 0.04f, 0.035f), 5, 8);
        // Four pairs of legs at y = -0.06, -0.02, 0.02 and 0.06, each pair mirrored in x.
        for (int i = 0; i < 4; ++i)
        {
            const float y = -0.06f + i * 0.04f;
            b.addBoxCentred(V3(0.09f, y, 0.04f), V3(0.06f, 0.006f, 0.006f));
            b.addBoxCentred(V3(-0.09f, y, 0.04f), V3(0.06f, 0.006f, 0.006f));
        }
        b.setMaterial("BD/Eyes");
        b.addBoxCentred(V3(0.015f, -0.1f, 0.07f), V3(0.008f, 0.004f, 0.008f));
        b.addBoxCentred(V3(-0.015f, -0.1f, 0.07f), V3(0.008f, 0.004f, 0.008f));
    });

    // Carried things, gift boxes, lava rocks
    add("Grimoire", true, [](MeshBuilder& b) {
        b.setMaterial("BD/PurpleCloth");
        b.addBoxCentred(V3(0, 0, 0.2f), V3(0.14f, 0.1f, 0.04f));
        b.setMaterial("BD/Paper");
        b.addBoxCentred(V3(0.005f, 0, 0.2f), V3(0.135f, 0.09f, 0.03f));
        b.setMaterial("BD/GoldMetal");
        b.addBoxCentred(V3(0, 0, 0.242f), V3(0.04f, 0.04f, 0.004f));
    });
    add("MysteryBox", true, [](MeshBuilder& b) {
        b.setMaterial("BD/BlueCloth");
        b.addBoxCentred(V3(0, 0, 0.15f), V3(0.15f, 0.15f, 0.15f));
        b.setMaterial("BD/GoldMetal");
        // The ribbons are 0.005 larger than the box, so that their faces do not lie in the same
        // plane as its sides and flicker.
        b.addBoxCentred(V3(0, 0, 0.15f), V3(0.155f, 0.03f, 0.155f));
        b.addBoxCentred(V3(0, 0, 0.15f), V3(0.03f, 0.155f, 0.155f));
        b.addSphere(V3(0, 0, 0.33f), V3(0.05f, 0.05f, 0.04f), 4, 8);
    });
    add("Rocklava", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Fire");
        b.addSphere(V3(0, 0, 0.1f), V3(0.12f, 0.1f, 0.09f), 5, 7);
        b.setMaterial("BD/Stone");
        b.addSphere(V3(0.04f, 0.02f, 0.13f), V3(0.08f, 0.07f, 0.06f), 4, 6);
    });

    // Spells
    add("WarBanner", true, [](MeshBuilder& b) {
        b.setMaterial("BD/DarkWood");
        b.addCylinder(V3(0, 0, 0), 0.025f, 0.02f, 1.2f, 8);
        b.setMaterial("BD/RedCloth");
        // The cloth is one quad and its reverse, so that it shows from both sides. The lower outer
        // corner is at 0.75 instead of 0.7, which slants the bottom edge.
        b.addQuad(V3(0, 0, 1.15f), V3(0, 0, 0.7f), V3(0.4f, 0, 0.75f), V3(0.4f, 0, 1.15f));
        b.addQuad(V3(0.4f, 0, 1.15f), V3(0.4f, 0, 0.75f), V3(0, 0, 0.7f), V3(0, 0, 1.15f));
        b.setMaterial("BD/GoldMetal");
        b.addCylinder(V3(0, 0, 1.2f), 0.04f, 0.0f, 0.1f, 6);
    });
    add("FlyingSkull", true, [](MeshBuilder& b) {
        skull(b, 1.6f, V3(0, 0, 0.8f));
        b.setMaterial("BD/Eyes");
        b.addBoxCentred(V3(0.05f, -0.14f, 0.96f), V3(0.02f, 0.01f, 0.02f));
        b.addBoxCentred(V3(-0.05f, -0.14f, 0.96f), V3(0.02f, 0.01f, 0.02f));
    });

    // Traps and their missiles
    add("Spiketrap", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Iron");
        b.addBoxCentred(V3(0, 0, 0.02f), V3(0.4f, 0.4f, 0.02f));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                b.addCylinder(V3(-0.25f + i * 0.25f, -0.25f + j * 0.25f, 0.04f), 0.04f, 0.0f, 0.25f, 5);
    });
    add("Boulder", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Stone");
        b.addSphere(V3(0, 0, 0.35f), V3(0.35f, 0.35f, 0.35f), 8, 12);
    });
    add("WoodenDoor", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        b.addBoxCentred(V3(0, 0, 0.5f), V3(0.45f, 0.05f, 0.5f));
        b.setMaterial("BD/Iron");
        b.addBoxCentred(V3(0, 0, 0.25f), V3(0.46f, 0.06f, 0.03f));
        b.addBoxCentred(V3(0, 0, 0.75f), V3(0.46f, 0.06f, 0.03f));
        b.addBoxCentred(V3(0.3f, -0.07f, 0.5f), V3(0.03f, 0.02f, 0.03f));
    });
    add("Cannon", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Wood");
        b.addBoxCentred(V3(0, 0, 0.1f), V3(0.2f, 0.3f, 0.07f));
        b.setMaterial("BD/DarkWood");
        // Turned about Y, the wheels have their axles at height 0.12 (local x = -0.12), and local
        // z becomes the position across the carriage: -0.25 to -0.21 on one side, 0.21 to 0.25 on
        // the other.
        b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(90), V3::UNIT_Y)));
        b.addCylinder(V3(-0.12f, 0.18f, -0.25f), 0.1f, 0.1f, 0.04f, 10);
        b.addCylinder(V3(-0.12f, -0.18f, -0.25f), 0.1f, 0.1f, 0.04f, 10);
        b.addCylinder(V3(-0.12f, 0.18f, 0.21f), 0.1f, 0.1f, 0.04f, 10);
        b.addCylinder(V3(-0.12f, -0.18f, 0.21f), 0.1f, 0.1f, 0.04f, 10);
        // setTransform replaces the turn of the wheels instead of adding to it. Now local +Z
        // points to -Y: the barrel lies at height 0.25 from y = 0.35 to -0.35, with its thin end
        // in front.
        b.setTransform(Ogre::Matrix4(Ogre::Quaternion(Ogre::Degree(90), V3::UNIT_X)));
        b.setMaterial("BD/Iron");
        b.addCylinder(V3(0, 0.25f, -0.35f), 0.1f, 0.08f, 0.7f, 12);
        b.resetTransform();
    });
    add("Cannonball", true, [](MeshBuilder& b) {
        b.setMaterial("BD/Iron");
        b.addSphere(V3(0, 0, 0), V3(0.08f, 0.08f, 0.08f), 6, 8);
    });
    // The names come from the game data, so a new missile gets a mesh without a change here.
    for (const std::string& missile : names.mMissileMeshes)
    {
        add(missile, true, [missile](MeshBuilder& b) {
            // The words are matched anywhere in the name and with their case. A name with none of
            // them gets the crystal look.
            const bool fiery = missile.find("Ember") != std::string::npos || missile.find("Cinder") != std::string::npos
                || missile.find("Fire") != std::string::npos;
            b.setMaterial(fiery ? "BD/Fire" : "BD/Crystal");
            // Centred on the origin, unlike the objects that stand on the floor, and longest along
            // Y.
            b.addSphere(V3(0, 0, 0), V3(0.07f, 0.11f, 0.07f), 5, 8);
            b.setMaterial(fiery ? "BD/Stone" : "BD/Shadow");
            b.addCylinder(V3(0, 0, -0.03f), 0.03f, 0.0f, 0.06f, 6);
        });
    }

    // Beds of the creature classes
    for (const DataNames::CreatureClass& c : names.mCreatures)
    {
        // A class that names no bed mesh is left out.
        if (c.mBedMesh.empty())
            continue;
        CreatureLook look = lookFor(c.mName);
        const std::string cls = c.mName;
        // The look's class pointer may be empty for a class without a table entry, so the name
        // travels along as a string of its own. The pointer is set only when the function runs,
        // because a copy of the function holds its string at another address.
        add(c.mBedMesh, false, [look, cls](MeshBuilder& b) {
            CreatureLook l = look;
            l.mClass = cls.c_str();
            bed(b, l);
        });
    }

    // Markers and the fog of war
    add("SquareSelector", false, [](MeshBuilder& b) {
        b.setMaterial("SquareSelector");
        // o is the outer edge and i the inner one, so the frame is 0.08 wide. The first two strips
        // take the full width and the other two fit between them without overlap; z keeps the
        // frame just above the floor.
        const float z = 0.03f, o = 0.5f, i = 0.42f;
        b.addQuad(V3(-o, -o, z), V3(o, -o, z), V3(o, -i, z), V3(-o, -i, z));
        b.addQuad(V3(-o, i, z), V3(o, i, z), V3(o, o, z), V3(-o, o, z));
        b.addQuad(V3(-o, -i, z), V3(-i, -i, z), V3(-i, i, z), V3(-o, i, z));
        b.addQuad(V3(i, -i, z), V3(o, -i, z), V3(o, i, z), V3(i, i, z));
    });
    add("Lamp", false, [](MeshBuilder& b) {
        b.setMaterial("BD/Iron");
        b.addCylinder(V3(0, 0, 0), 0.06f, 0.06f, 0.02f, 8);
        b.addCylinder(V3(0, 0, 0.18f), 0.07f, 0.02f, 0.06f, 8);
        b.setMaterial("LampGlow");
        b.addSphere(V3(0, 0, 0.12f), V3(0.05f, 0.05f, 0.07f), 5, 8);
    });
    add("Cube", false, [](MeshBuilder& b) {
        b.setMaterial("VisionMarker");
        b.addBoxCentred(V3(0, 0, 0), V3(0.5f, 0.5f, 0.5f));
    });
    add("Cre_vision_indicator", false, [](MeshBuilder& b) {
        b.setMaterial("VisionMarker");
        b.addCylinder(V3(0, 0, 0.02f), 0.3f, 0.3f, 0.03f, 4);
    });
    return m;
}

// ---------------------------------------------------------------------------------------
// Creatures, weapons, keeper hand
// ---------------------------------------------------------------------------------------

enum CreatureBone : uint16_t
{
    // The values are bone handles. They must follow the order of the addBone calls in
    // creatureSkeleton, or body parts would hang on the wrong bones. buildCreature puts no
    // vertices on the two weapon bones.
    boneRoot,
    boneBody,
    boneHead,
    boneArmL,
    boneArmR,
    boneLegL,
    boneLegR,
    boneWeaponL,
    boneWeaponR
};

// Creatures are built at this multiple of their looks' heights: big enough to tell apart from
// the usual camera, about as tall as a wall for the largest.
constexpr float CREATURE_SCALE = 1.3f;

// The measures that skeleton and mesh share, in final units. rigFor works them out at the look's
// own height and then scales them, so a new length must also be added to the list in its last
// loop.
struct Rig
{
    float mHip, mTorso, mHeadR, mShoulderX, mArmLen, mHipX, mBodyW, mBodyD, mLimbW, mLean;
};

Rig rigFor(const CreatureLook& look)
{
    Rig r;
    const float h = look.mHeight;
    r.mHeadR = h * look.mHeadSize;
    const bool low = look.mFrame == Frame::lizard || look.mFrame == Frame::golem;
    // A lower hip leaves more of the height to the torso, which makes lizards and golems look
    // squat.
    r.mHip = h * (low ? 0.3f : 0.36f);
    // What remains for the torso below a head whose centre sits 0.8 radii above the neck. For a
    // height of 0.82 and a head share of 0.19 the radius is 0.156 and the hip 0.295, which leaves
    // 0.252; the crown then ends at about 0.83.
    r.mTorso = h - r.mHip - 1.75f * r.mHeadR;
    r.mBodyW = (0.12f + 0.05f * h) * look.mBulk;
    r.mBodyD = r.mBodyW * 0.78f;
    r.mLimbW = 0.034f * look.mBulk + 0.014f;
    // Sets the shoulder near the side of the body, by 92 percent of its half width plus most of a
    // limb radius, so that the arm joins the trunk and does not float beside it.
    r.mShoulderX = r.mBodyW * 0.92f + r.mLimbW * 0.8f;
    r.mArmLen = r.mTorso * (look.mFrame == Frame::hunched || look.mFrame == Frame::golem ? 1.15f : 0.95f);
    r.mHipX = r.mBodyW * 0.5f;
    // How far the shoulders lie forward of the hips. A lean above zero also makes buildCreature
    // tilt the trunk.
    r.mLean = look.mFrame == Frame::hunched ? r.mTorso * 0.3f : (look.mFrame == Frame::lizard ? r.mTorso * 0.45f : 0.0f);
    // Proportions above; the whole creature at the size that reads at the usual camera.
    for (float* length : {&r.mHip, &r.mTorso, &r.mHeadR, &r.mShoulderX, &r.mArmLen, &r.mHipX, &r.mBodyW, &r.mBodyD,
             &r.mLimbW, &r.mLean})
        *length *= CREATURE_SCALE;
    return r;
}


// Makes the nine bones and eight animations of one creature. Distances come from the rig, angles
// are the same for every class, so all creatures move alike at their own size. The animation names
// must match creatureAnimations().
Ogre::SkeletonPtr creatureSkeleton(const std::string& name, const Rig& r)
{
    Ogre::SkeletonPtr s = Ogre::SkeletonManager::getSingleton().create(name, GROUP, true);
    Ogre::Bone* root = addBone(s, "Root", nullptr, V3::ZERO);
    // The body turns about the hip. Its children are placed relative to that point, so the head
    // ends up at the height mHip + mTorso.
    Ogre::Bone* body = addBone(s, "Body", root, V3(0, 0, r.mHip));
    addBone(s, "Head", body, V3(0, -r.mLean, r.mTorso));
    Ogre::Bone* armL = addBone(s, "Arm_L", body, V3(r.mShoulderX, -r.mLean, r.mTorso * 0.92f));
    Ogre::Bone* armR = addBone(s, "Arm_R", body, V3(-r.mShoulderX, -r.mLean, r.mTorso * 0.92f));
    // The legs hang on the root and not on the body, so that bobbing, twisting and leaning of the
    // trunk leave the feet alone.
    addBone(s, "Leg_L", root, V3(r.mHipX, 0, r.mHip));
    addBone(s, "Leg_R", root, V3(-r.mHipX, 0, r.mHip));
    // Placed at the end of the arm, within the fist that buildCreature adds there, and moving with
    // the arm.
    addBone(s, "Weapon_L", armL, V3(0, 0, -r.mArmLen));
    addBone(s, "Weapon_R", armR, V3(0, 0, -r.mArmLen));
    // Has to come after the last bone and before the first animation, because the keys are offsets
    // from this pose.
    s->setBindingPose();

    auto bone = [&](uint16_t h) { return s->getBone(h); };
    const float bob = r.mHip * 0.04f;

    Ogre::Animation* idle = s->createAnimation("Idle", 2.0f);
    // The first and last key are equal, as in every looping animation here, so that the repeat
    // does not jump.
    addTrack(idle, bone(boneBody), {{0, 0, 0, V3::ZERO}, {1, 2, 0, V3(0, 0, -bob)}, {2, 0, 0, V3::ZERO}});
    addTrack(idle, bone(boneHead), {{0, 0, 0, V3::ZERO}, {1, 0, 6, V3::ZERO}, {2, 0, 0, V3::ZERO}});
    addTrack(idle, bone(boneArmL), {{0, 0, 0, V3::ZERO}, {1, -5, 0, V3::ZERO}, {2, 0, 0, V3::ZERO}});
    addTrack(idle, bone(boneArmR), {{0, 0, 0, V3::ZERO}, {1, -5, 0, V3::ZERO}, {2, 0, 0, V3::ZERO}});

    // Shared cycle for walking and fleeing. Each leg moves against the other and against the arm
    // on its own side; armBase is the angle about which the arms swing.
    auto gait = [&](const std::string& animName, float period, float swing, float armBase) {
        Ogre::Animation* a = s->createAnimation(animName, period);
        const float h = period / 2, q = period / 4;
        // Starts with the left leg at the back and the right one in front, halfway through they
        // have changed places, and the end equals the start.
        addTrack(a, bone(boneLegL), {{0, swing, 0, V3::ZERO}, {h, -swing, 0, V3::ZERO}, {period, swing, 0, V3::ZERO}});
        addTrack(a, bone(boneLegR), {{0, -swing, 0, V3::ZERO}, {h, swing, 0, V3::ZERO}, {period, -swing, 0, V3::ZERO}});
        addTrack(a, bone(boneArmL),
            {{0, armBase - swing, 0, V3::ZERO}, {h, armBase + swing, 0, V3::ZERO}, {period, armBase - swing, 0, V3::ZERO}});
        addTrack(a, bone(boneArmR),
            {{0, armBase + swing, 0, V3::ZERO}, {h, armBase - swing, 0, V3::ZERO}, {period, armBase + swing, 0, V3::ZERO}});
        // The body rises twice per cycle, once for each step, at a quarter and three quarters of
        // the period; h + q is the second of these moments.
        addTrack(a, bone(boneBody),
            {{0, -4, 0, V3::ZERO}, {q, -4, 0, V3(0, 0, bob * 2)}, {h, -4, 0, V3::ZERO}, {h + q, -4, 0, V3(0, 0, bob * 2)},
                {period, -4, 0, V3::ZERO}});
    };
    gait("Walk", 0.8f, 28.0f, 0.0f);
    // A shorter period and wider swing than the walk. The base of -150 raises the arms in front,
    // nearly overhead, where they wave between -188 and -112 degrees.
    gait("Flee", 0.45f, 38.0f, -150.0f);

    Ogre::Animation* attack = s->createAnimation("Attack1", 0.8f);
    // The right arm is drawn back to 70 degrees at 0.3 s and has struck to 110 degrees in front at
    // 0.5 s, then takes 0.3 s to return.
    addTrack(attack, bone(boneArmR),
        {{0, 0, 0, V3::ZERO}, {0.3f, 70, 0, V3::ZERO}, {0.5f, -110, 0, V3::ZERO}, {0.8f, 0, 0, V3::ZERO}});
    // Twists to one side with the wind-up and to the other with the blow, at the same times as the
    // right arm.
    addTrack(attack, bone(boneBody),
        {{0, 0, 0, V3::ZERO}, {0.3f, 5, -15, V3::ZERO}, {0.5f, -12, 15, V3::ZERO}, {0.8f, 0, 0, V3::ZERO}});
    addTrack(attack, bone(boneArmL), {{0, 0, 0, V3::ZERO}, {0.4f, -40, 0, V3::ZERO}, {0.8f, 0, 0, V3::ZERO}});

    Ogre::Animation* die = s->createAnimation("Die", 1.2f);
    // Dying, a creature staggers forward, then falls on its back with its arms flung out
    // (asleep it lies face down, curled up: the two never look alike).
    addTrack(die, bone(boneRoot),
        {{0, 0, 0, V3::ZERO}, {0.4f, 20, 0, V3::ZERO}, {1.0f, -88, 0, V3(0, 0, r.mBodyD)},
            {1.2f, -90, 0, V3(0, 0, r.mBodyD)}});
    // These tracks end in a pose that differs from their start: the animation is meant to be
    // played once and held, not repeated.
    addTrack(die, bone(boneArmL), {{0, 0, 0, V3::ZERO}, {1.2f, -150, 40, V3::ZERO}});
    addTrack(die, bone(boneArmR), {{0, 0, 0, V3::ZERO}, {1.2f, -150, -40, V3::ZERO}});
    addTrack(die, bone(boneHead), {{0, 0, 0, V3::ZERO}, {1.2f, -25, 30, V3::ZERO}});

    Ogre::Animation* sleep = s->createAnimation("Sleep", 3.0f);
    // The root turns about a point on the floor, so a lying body would have its axis at floor
    // level and sink in by half. Raising it by the body's half depth puts it on top; dying uses
    // the same shift.
    const V3 lying(0, 0, r.mBodyD);
    // Two equal keys hold a pose for the whole length. Without a key on the root the creature
    // would sleep standing.
    addTrack(sleep, bone(boneRoot), {{0, 90, 0, lying}, {3.0f, 90, 0, lying}});
    addTrack(sleep, bone(boneBody), {{0, 0, 0, V3::ZERO}, {1.5f, 0, 0, V3(0, 0, bob)}, {3.0f, 0, 0, V3::ZERO}});
    addTrack(sleep, bone(boneArmL), {{0, -60, 0, V3::ZERO}, {3.0f, -60, 0, V3::ZERO}});
    addTrack(sleep, bone(boneArmR), {{0, -60, 0, V3::ZERO}, {3.0f, -60, 0, V3::ZERO}});
    addTrack(sleep, bone(boneLegL), {{0, 70, 0, V3::ZERO}, {3.0f, 70, 0, V3::ZERO}});
    addTrack(sleep, bone(boneLegR), {{0, 70, 0, V3::ZERO}, {3.0f, 70, 0, V3::ZERO}});
    addTrack(sleep, bone(boneHead), {{0, 0, 0, V3::ZERO}, {1.5f, 0, 20, V3::ZERO}, {3.0f, 0, 0, V3::ZERO}});

    Ogre::Animation* dig = s->createAnimation("Dig", 0.8f);
    // Both arms have the same keys, as if they held one tool: up at -160, down at 0.35 s, and a
    // slightly slower way back.
    addTrack(dig, bone(boneArmL), {{0, -160, 0, V3::ZERO}, {0.35f, -40, 0, V3::ZERO}, {0.8f, -160, 0, V3::ZERO}});
    addTrack(dig, bone(boneArmR), {{0, -160, 0, V3::ZERO}, {0.35f, -40, 0, V3::ZERO}, {0.8f, -160, 0, V3::ZERO}});
    addTrack(dig, bone(boneBody), {{0, 5, 0, V3::ZERO}, {0.35f, -20, 0, V3::ZERO}, {0.8f, 5, 0, V3::ZERO}});

    Ogre::Animation* claim = s->createAnimation("Claim", 1.5f);
    // The arms are raised and move as mirror images: the pitch is equal, while the roll has the
    // opposite sign on the right.
    addTrack(claim, bone(boneArmL),
        {{0, -150, 20, V3::ZERO}, {0.75f, -170, -10, V3::ZERO}, {1.5f, -150, 20, V3::ZERO}});
    addTrack(claim, bone(boneArmR),
        {{0, -150, -20, V3::ZERO}, {0.75f, -170, 10, V3::ZERO}, {1.5f, -150, -20, V3::ZERO}});
    addTrack(claim, bone(boneBody), {{0, 0, -10, V3::ZERO}, {0.75f, 0, 10, V3::ZERO}, {1.5f, 0, -10, V3::ZERO}});
    return s;
}

// A creature of smooth parts (shared normals, so that the seat outline around it is a clean
// rim): legs, body, arms and head on their bones, the class's head, garb and extras.
void buildCreature(MeshBuilder& b, const CreatureLook& look, const Rig& r, const std::string& skin)
{
    using Q = Ogre::Quaternion;
    // Height of the head bone. All points in this function are in mesh space with the creature in
    // its binding pose, not relative to the bones.
    const float neck = r.mHip + r.mTorso;
    // An empty garb means the class wears nothing, so the skin material takes its place and the
    // parts below need no further test.
    const std::string garb = look.mGarb[0] != 0 ? look.mGarb : skin;
    const float lw = r.mLimbW;
    // The same 0.92 as for the arm bones in creatureSkeleton. Both must change together, or the
    // arms would turn about a point outside their shoulders.
    const float shoulderZ = r.mHip + r.mTorso * 0.92f;
    const bool legs = look.mFrame != Frame::floating;
    const bool robed = look.mFrame == Frame::robed;
    const bool golem = look.mFrame == Frame::golem;

    // Legs: thigh to ankle, a foot pointing forward (-Y).
    if (legs)
    {
        for (int side = 0; side < 2; ++side)
        {
            const float sx = side == 0 ? 1.0f : -1.0f;
            // The hip point below is also where this bone sits, so the thigh turns in its joint.
            b.setBone(side == 0 ? boneLegL : boneLegR);
            b.setMaterial(robed ? "BD/Leather" : (golem ? skin : garb));
            const float legR = golem ? lw * 1.5f : lw * 1.1f;
            const V3 hip(sx * r.mHipX, 0, r.mHip);
            const V3 ankle(sx * r.mHipX * 1.1f, 0, legR * 0.9f);
            // Under a robe the legs are hidden and left out; the feet are still built and show
            // below the hem as it walks.
            if (!robed)
                b.addLimb(hip, ankle, legR * 1.15f, legR * 0.85f, 10);
            b.setMaterial(golem ? skin : "BD/Leather");
            b.addEllipsoid(ankle + V3(0, -legR * 0.7f, -legR * 0.35f), V3(legR * 1.05f, legR * 1.7f, legR * 0.7f),
                Q::IDENTITY, 6, 10);
        }
    }

    // Body
    b.setBone(boneBody);
    const float lean = r.mLean;
    const V3 chest(0, -lean * 0.6f, r.mHip + r.mTorso * 0.55f);
    // Only hunched creatures and lizards have a lean. The turn about +X carries the upper end
    // forward to -Y, where the shoulders are.
    const float tilt = lean > 0.0f ? (look.mFrame == Frame::lizard ? 45.0f : 25.0f) : 0.0f;
    const Q tiltQ(Ogre::Degree(tilt), V3::UNIT_X);
    switch (look.mFrame)
    {
        case Frame::robed:
            b.setMaterial(garb);
            // The skirt narrows from 1.45 to 0.8 of the body width and ends below the shoulders;
            // the ellipsoid after it closes the top.
            b.addCylinder(V3(0, 0, 0.02f), r.mBodyW * 1.45f, r.mBodyW * 0.8f, neck - r.mTorso * 0.3f, 14);
            b.addEllipsoid(chest, V3(r.mBodyW * 0.95f, r.mBodyD, r.mTorso * 0.5f), Q::IDENTITY);
            b.setMaterial("BD/Brass");
            b.addCylinder(V3(0, 0, r.mHip * 0.95f), r.mBodyW * 1.02f, r.mBodyW * 1.0f, r.mTorso * 0.08f, 14);
            break;
        case Frame::floating:
            b.setMaterial(skin);
            b.addEllipsoid(chest, V3(r.mBodyW, r.mBodyD, r.mTorso * 0.55f), Q::IDENTITY);
            // The cone points down, from inside the chest to a tip above the floor and a little
            // behind the body. It replaces the legs, which a floating frame does not have.
            b.addCone(chest - V3(0, 0, r.mTorso * 0.2f), V3(0, r.mBodyD * 0.6f, r.mHip * 0.2f), r.mBodyW * 0.95f, 12);
            // A tattered hem: points hanging from the chest.
            for (int i = 0; i < 6; ++i)
            {
                // The half step puts the points at 30, 90, 150 degrees and so on, so the hem is
                // the same on the left and right.
                const float a = Ogre::Math::TWO_PI * (static_cast<float>(i) + 0.5f) / 6.0f;
                const V3 root = chest + V3(std::cos(a) * r.mBodyW * 0.7f, std::sin(a) * r.mBodyD * 0.7f, -r.mTorso * 0.25f);
                b.addCone(root, root + V3(std::cos(a) * 0.06f, std::sin(a) * 0.06f + 0.04f, -r.mHip * 0.75f),
                    r.mBodyW * 0.28f, 6);
            }
            break;
        case Frame::golem:
            b.setMaterial(skin);
            // Two overlapping ellipsoids, a broad chest with a slight forward tilt and a smaller
            // one at the hips, give the outline of piled boulders.
            b.addEllipsoid(chest + V3(0, 0, r.mTorso * 0.08f), V3(r.mBodyW * 1.15f, r.mBodyD * 1.05f, r.mTorso * 0.62f),
                Q(Ogre::Degree(8), V3::UNIT_X));
            b.addEllipsoid(V3(0, 0, r.mHip), V3(r.mBodyW * 0.8f, r.mBodyD * 0.8f, r.mTorso * 0.3f), Q::IDENTITY);
            break;
        // Biped, hunched and lizard share this trunk and differ only in the tilt and the lean: a
        // skin-coloured chest and a lower part in the garb.
        default:
            b.setMaterial(skin);
            b.addEllipsoid(chest, V3(r.mBodyW, r.mBodyD, r.mTorso * 0.56f), tiltQ);
            b.setMaterial(garb);
            b.addEllipsoid(V3(0, -lean * 0.2f, r.mHip + r.mTorso * 0.05f), V3(r.mBodyW * 0.9f, r.mBodyD * 0.92f, r.mTorso * 0.3f),
                tiltQ);
            break;
    }
    if (look.mGlow)
    {
        b.setMaterial("BD/Fire");
        if (golem)
        {
            for (int i = 0; i < 5; ++i)
            {
                // Five cracks across the front, from -1.2 to 1.2 radians in steps of 0.6; at 0 the
                // point lies straight ahead at -Y.
                const float a = -1.2f + 0.6f * static_cast<float>(i);
                // The hash gives each crack a height that looks random but is the same in every
                // run, between -0.18 and 0.42 of the torso from the chest. Each is also turned 25
                // degrees further than the one before, from -50 to 50.
                b.addEllipsoid(chest + V3(std::sin(a) * r.mBodyW * 0.95f, -std::cos(a) * r.mBodyD * 0.95f,
                                   (hashUnit(static_cast<uint32_t>(i), 7) - 0.3f) * r.mTorso * 0.6f),
                    V3(lw * 0.5f, lw * 0.35f, lw * 0.9f), Q(Ogre::Degree(25.0f * (i - 2)), V3::UNIT_Y), 4, 6);
            }
        }
        else
            b.addEllipsoid(chest + V3(0, -r.mBodyD * 0.82f, -r.mTorso * 0.12f), V3(r.mBodyW * 0.5f, r.mBodyD * 0.3f, r.mTorso * 0.28f),
                tiltQ, 6, 10);
    }
    if (look.mTail)
    {
        b.setMaterial(skin);
        // Three points make a tail of two limbs; the second starts with the radius at which the
        // first ends, so the joint is smooth. It is still on the body bone and has no movement of
        // its own.
        const V3 t0(0, r.mBodyD * 0.7f, r.mHip * 1.05f);
        const V3 t1(0, r.mBodyD + r.mHip * 0.6f, r.mHip * 0.55f);
        const V3 t2(0.04f, r.mBodyD + r.mHip * 1.3f, r.mHip * 0.25f);
        b.addLimb(t0, t1, lw * 1.2f, lw * 0.8f, 8);
        b.addLimb(t1, t2, lw * 0.8f, lw * 0.3f, 8);
    }

    // Arms: shoulder to hand, a fist at the end; pads on an armoured build.
    for (int side = 0; side < 2; ++side)
    {
        // +1 for the left arm and -1 for the right: every x offset and sideways angle is
        // multiplied by it, so one set of numbers makes both sides.
        const float sx = side == 0 ? 1.0f : -1.0f;
        b.setBone(side == 0 ? boneArmL : boneArmR);
        const V3 shoulder(sx * r.mShoulderX, -lean, shoulderZ);
        // Slightly outside and in front of the weapon bone. The offset is about 0.64 limb radii
        // and the fist measures at least 1.35, so the grip of a weapon lies inside the fist.
        const V3 hand(sx * (r.mShoulderX + lw * 0.4f), -lean - lw * 0.5f, shoulderZ - r.mArmLen);
        const float armR = golem ? lw * 1.45f : lw;
        b.setMaterial(robed ? garb : skin);
        b.addLimb(shoulder, hand, armR * 1.1f, armR * 0.85f, 10);
        b.setMaterial(skin);
        b.addSphere(hand, V3(armR * (golem ? 1.6f : 1.35f)), 6, 10);
        // Shoulder pads go by the garb material, so any class in iron without a robe gets them.
        if (std::string(garb) == "BD/Iron" && !robed)
        {
            b.setMaterial("BD/Iron");
            b.addEllipsoid(shoulder + V3(sx * lw * 0.3f, 0, lw * 0.4f), V3(lw * 1.9f, lw * 1.7f, lw * 1.2f),
                Q(Ogre::Degree(sx * -20.0f), V3::UNIT_Y), 6, 10);
        }
    }

    // Head
    b.setBone(boneHead);
    const float hr = r.mHeadR;
    // The head leans further forward than the shoulders, most of all on a lizard. It sits a little
    // into the neck, at 0.8 of its radius, so that no gap shows.
    const V3 head(0, -lean * (look.mFrame == Frame::lizard ? 1.6f : 1.2f), neck + hr * 0.8f);
    const V3 front(0, -1, 0);
    // The eyes are added after the switch for all heads. A head kind that moves its face changes
    // distance, size or material here, and must keep eyeOut large enough for the eyes to show in
    // front of it.
    float eyeOut = hr * 0.9f;
    float eyeSize = hr * 0.2f;
    const char* eyes = "BD/Eyes";
    switch (look.mHead)
    {
        case HeadKind::miner:
            b.setMaterial(skin);
            b.addEllipsoid(head, V3(hr * 1.05f, hr, hr), Q::IDENTITY);
            b.addSphere(head + V3(0, -hr * 0.98f, -hr * 0.15f), V3(hr * 0.28f), 5, 8); // nose
            b.setMaterial("BD/Feather");
            b.addEllipsoid(head + V3(0, -hr * 0.6f, -hr * 0.65f), V3(hr * 0.8f, hr * 0.5f, hr * 0.7f),
                Q(Ogre::Degree(20), V3::UNIT_X), 6, 10); // beard
            b.setMaterial("BD/Brass");
            // The helmet is larger than the head and raised by 0.3 of its radius, so it covers the
            // crown and leaves the face free; the flat cylinder is its brim.
            b.addEllipsoid(head + V3(0, 0, hr * 0.3f), V3(hr * 1.1f, hr * 1.1f, hr * 0.85f), Q::IDENTITY);
            b.addCylinder(head + V3(0, 0, hr * 0.2f), hr * 1.28f, hr * 1.28f, hr * 0.08f, 14);
            b.setMaterial("BD/Lamp");
            b.addSphere(head + V3(0, -hr * 1.08f, hr * 0.62f), V3(hr * 0.24f), 5, 8);
            eyeSize = hr * 0.16f;
            break;
        case HeadKind::snout:
            b.setMaterial(skin);
            b.addEllipsoid(head, V3(hr, hr * 0.95f, hr * 0.92f), Q::IDENTITY);
            b.addEllipsoid(head + V3(0, -hr * 0.9f, -hr * 0.3f), V3(hr * 0.55f, hr * 0.75f, hr * 0.45f),
                Q(Ogre::Degree(-10), V3::UNIT_X), 6, 10);
            b.setMaterial("BD/Shadow");
            b.addSphere(head + V3(hr * 0.2f, -hr * 1.6f, -hr * 0.2f), V3(hr * 0.08f), 4, 6);
            b.addSphere(head + V3(-hr * 0.2f, -hr * 1.6f, -hr * 0.2f), V3(hr * 0.08f), 4, 6);
            b.setMaterial(skin);
            for (int side = 0; side < 2; ++side) // pointed ears
            {
                // Mirrored like the limbs; the ears point outwards, up and slightly back.
                const float sx = side == 0 ? 1.0f : -1.0f;
                b.addCone(head + V3(sx * hr * 0.7f, hr * 0.1f, hr * 0.35f), head + V3(sx * hr * 1.6f, hr * 0.35f, hr * 0.9f),
                    hr * 0.28f, 6);
            }
            eyeSize = hr * 0.24f;
            break;
        case HeadKind::skull:
            b.setMaterial(skin);
            b.addEllipsoid(head, V3(hr * 0.95f, hr, hr * 1.05f), Q::IDENTITY);
            b.addEllipsoid(head + V3(0, -hr * 0.45f, -hr * 0.75f), V3(hr * 0.6f, hr * 0.5f, hr * 0.35f), Q::IDENTITY, 6, 10);
            b.setMaterial(garb);
            // The cowl is bigger than the skull but set back, so the face stays free at the front,
            // and the cone lets it taper behind.
            b.addEllipsoid(head + V3(0, hr * 0.25f, hr * 0.1f), V3(hr * 1.2f, hr * 1.05f, hr * 1.22f), Q::IDENTITY);
            b.addCone(head + V3(0, hr * 0.6f, hr * 0.6f), head + V3(0, hr * 1.6f, hr * 1.4f), hr * 0.55f, 8);
            b.setMaterial("BD/Shadow");
            b.addSphere(head + V3(hr * 0.36f, -hr * 0.78f, hr * 0.1f), V3(hr * 0.26f), 5, 8);
            b.addSphere(head + V3(-hr * 0.36f, -hr * 0.78f, hr * 0.1f), V3(hr * 0.26f), 5, 8);
            // The small eyes lie in the dark sockets just added, as points of light rather than
            // full eyeballs.
            eyeOut = hr * 0.93f;
            eyeSize = hr * 0.12f;
            eyes = "BD/Crystal";
            break;
        case HeadKind::hood:
            b.setMaterial(skin);
            b.addEllipsoid(head + V3(0, hr * 0.1f, 0), V3(hr * 1.15f, hr * 1.1f, hr * 1.2f), Q::IDENTITY);
            b.addCone(head + V3(0, hr * 0.5f, hr * 0.5f), head + V3(0, hr * 1.4f, hr * 1.9f), hr * 0.7f, 8);
            b.setMaterial("BD/Shadow");
            b.addEllipsoid(head + V3(0, -hr * 0.72f, -hr * 0.05f), V3(hr * 0.75f, hr * 0.45f, hr * 0.8f), Q::IDENTITY, 6, 10);
            eyeOut = hr * 1.12f;
            eyeSize = hr * 0.17f;
            // Dark skins get cold blue eyes, others yellow ones: the red share is 0.22 for Shade,
            // which is below the limit, and 0.62 for Barrowwight.
            eyes = look.mSkin.r < 0.3f ? "BD/Crystal" : "BD/Eyes";
            break;
        case HeadKind::helmet:
            b.setMaterial("BD/Iron");
            b.addEllipsoid(head, V3(hr * 1.05f, hr * 1.05f, hr * 1.15f), Q::IDENTITY);
            b.addCone(head + V3(0, 0, hr * 0.8f), head + V3(0, 0, hr * 1.6f), hr * 0.3f, 8);
            b.setMaterial("BD/Shadow");
            // A wide and very flat dark ellipsoid forms the visor slit; the eyes are set at nearly
            // the same height and shine from it.
            b.addEllipsoid(head + V3(0, -hr * 0.95f, hr * 0.05f), V3(hr * 0.7f, hr * 0.18f, hr * 0.16f), Q::IDENTITY, 4, 10);
            eyeOut = hr * 1.06f;
            eyeSize = hr * 0.12f;
            eyes = "BD/Fire";
            break;
        case HeadKind::witchHat:
            b.setMaterial(skin);
            b.addEllipsoid(head, V3(hr, hr * 0.95f, hr), Q::IDENTITY);
            b.addSphere(head + V3(0, -hr * 1.0f, -hr * 0.1f), V3(hr * 0.22f), 5, 8);
            b.setMaterial("BD/Fire"); // hair like embers
            b.addEllipsoid(head + V3(0, hr * 0.35f, -hr * 0.3f), V3(hr * 1.05f, hr * 0.75f, hr * 1.0f), Q::IDENTITY, 6, 10);
            b.setMaterial(garb);
            b.addCylinder(head + V3(0, 0, hr * 0.6f), hr * 2.0f, hr * 1.9f, hr * 0.1f, 16);
            // The tip leans back and ends 3.2 head radii above the centre of the head, so the hat
            // stands well above the height given in the look.
            b.addCone(head + V3(0, 0, hr * 0.65f), head + V3(0, hr * 0.9f, hr * 3.2f), hr * 0.95f, 12);
            eyeSize = hr * 0.18f;
            break;
        case HeadKind::round:
        default:
            b.setMaterial(skin);
            b.addEllipsoid(head, V3(hr * 1.05f, hr, hr), Q::IDENTITY);
            b.setMaterial("BD/Shadow");
            // A flat dark ellipsoid low on the face serves as the mouth.
            b.addEllipsoid(head + V3(0, -hr * 0.85f, -hr * 0.42f), V3(hr * 0.45f, hr * 0.2f, hr * 0.12f), Q::IDENTITY, 4, 8);
            break;
    }
    b.setMaterial(eyes);
    // The same two positions for every head: 0.38 radii to each side and 0.15 up, pushed forward
    // by eyeOut.
    b.addSphere(head + front * eyeOut + V3(hr * 0.38f, 0, hr * 0.15f), V3(eyeSize), 5, 8);
    b.addSphere(head + front * eyeOut + V3(-hr * 0.38f, 0, hr * 0.15f), V3(eyeSize), 5, 8);
    if (look.mHorns)
    {
        b.setMaterial("BD/Bone");
        for (int side = 0; side < 2; ++side)
        {
            const float sx = side == 0 ? 1.0f : -1.0f;
            const V3 base = head + V3(sx * hr * 0.7f, 0, hr * 0.55f);
            // A horn is a limb followed by a cone. Both have the radius 0.18 at the middle point,
            // so the bend has no step.
            const V3 mid = base + V3(sx * hr * 0.55f, -hr * 0.1f, hr * 0.55f);
            b.addLimb(base, mid, hr * 0.26f, hr * 0.18f, 6);
            b.addCone(mid, mid + V3(sx * hr * 0.1f, -hr * 0.25f, hr * 0.75f), hr * 0.18f, 6);
        }
    }
    // Leaves the builder on the root bone, so that later shapes do not stick to the head by
    // accident.
    b.setBone(0);
}

// A weapon in the canonical grip: handle at the origin, the business end towards -Z (the
// renderer turns it a quarter about X, so that it points forward from the hand).
void buildWeapon(MeshBuilder& b, const std::string& name)
{
    // Matches a word anywhere in the name, with its case. The kind of weapon is picked by the
    // first test below that succeeds, so the order decides for a name with several of the words.
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    if (has("Shield"))
    {
        b.setMaterial(has("Basalt") ? "BD/Stone" : "BD/Wood");
        // Stands off the grip towards +X, with the glowing emblem on its outer face.
        b.addBoxCentred(V3(0.04f, 0, -0.02f), V3(0.02f, 0.13f, 0.16f));
        b.setMaterial("BD/Fire");
        b.addBoxCentred(V3(0.062f, 0, -0.02f), V3(0.003f, 0.04f, 0.04f));
        return;
    }
    // Both words are needed: "Pickaxe" has a small a and would not match "Axe".
    if (has("Pickaxe") || has("Axe"))
    {
        b.setMaterial("BD/Wood");
        b.addBoxCentred(V3(0, 0, -0.12f), V3(0.012f, 0.012f, 0.2f));
        b.setMaterial(has("Rusted") ? "BD/Leather" : "BD/Iron");
        if (has("Pickaxe"))
            b.addBoxCentred(V3(0, 0, -0.3f), V3(0.015f, 0.13f, 0.015f));
        else
            b.addBoxCentred(V3(0, 0.05f, -0.28f), V3(0.01f, 0.06f, 0.06f));
        return;
    }
    if (has("Sword") || has("Blade"))
    {
        b.setMaterial("BD/Leather");
        b.addBoxCentred(V3(0, 0, 0.03f), V3(0.012f, 0.012f, 0.05f));
        b.setMaterial("BD/Brass");
        b.addBoxCentred(V3(0, 0, -0.03f), V3(0.012f, 0.05f, 0.01f));
        // Ember is tested before Rusted and wins when a name holds both.
        b.setMaterial(has("Ember") ? "BD/Fire" : (has("Rusted") ? "BD/Leather" : "BD/Iron"));
        b.addBoxCentred(V3(0, 0, -0.2f), V3(0.006f, 0.025f, 0.16f));
        return;
    }
    if (has("Sling"))
    {
        b.setMaterial("BD/Leather");
        b.addBoxCentred(V3(0, 0, -0.1f), V3(0.005f, 0.005f, 0.1f));
        b.addSphere(V3(0, 0, -0.21f), V3(0.03f, 0.03f, 0.02f), 4, 6);
        return;
    }
    if (has("Staff") || has("Wand"))
    {
        const bool staff = has("Staff");
        b.setMaterial(has("Bone") ? "BD/Bone" : "BD/DarkWood");
        // The cylinder starts at the far end and runs back through the grip: a staff from -0.45 to
        // 0.15, a wand from -0.2 to 0.05. The sphere sits on the far end.
        b.addCylinder(V3(0, 0, staff ? -0.45f : -0.2f), 0.01f, 0.012f, staff ? 0.6f : 0.25f, 6);
        b.setMaterial(has("Ember") ? "BD/Fire" : "BD/Crystal");
        b.addSphere(V3(0, 0, staff ? -0.47f : -0.22f), V3(0.03f, 0.03f, 0.03f), 4, 6);
        return;
    }
    // A weapon added to the data later: a plain club.
    b.setMaterial("BD/Wood");
    // The thick end is the far one: the radius falls from 0.03 at z = -0.3 to 0.012 just behind
    // the hand.
    b.addCylinder(V3(0, 0, -0.3f), 0.03f, 0.012f, 0.35f, 6);
}

// One skeleton with a single bone for all animated objects. Any object can thus play any of these
// animations, as a whole; the names must match objectAnimations().
Ogre::SkeletonPtr objectSkeleton()
{
    Ogre::SkeletonPtr s = Ogre::SkeletonManager::getSingleton().create("Object.skeleton", GROUP, true);
    Ogre::Bone* root = addBone(s, "Root", nullptr, V3::ZERO);
    s->setBindingPose();
    addTrack(s->createAnimation("Idle", 2.0f), root,
        {{0, 0, 0, V3::ZERO}, {1.0f, 0, 0, V3(0, 0, 0.02f)}, {2.0f, 0, 0, V3::ZERO}});
    // A full turn in quarter steps. Keys at 0 and 360 degrees alone would be the same orientation,
    // and the object would not turn at all.
    addTrack(s->createAnimation("Loop", 4.0f), root,
        {{0, 0, 0, V3::ZERO}, {1.0f, 0, 90, V3(0, 0, 0.04f)}, {2.0f, 0, 180, V3::ZERO}, {3.0f, 0, 270, V3(0, 0, 0.04f)},
            {4.0f, 0, 360, V3::ZERO}});
    addTrack(s->createAnimation("Triggered", 1.0f), root,
        {{0, 0, 0, V3::ZERO}, {0.25f, 0, 20, V3(0, 0, 0.25f)}, {0.5f, 0, -20, V3(0, 0, 0.3f)}, {0.75f, 0, 10, V3(0, 0, 0.1f)},
            {1.0f, 0, 0, V3::ZERO}});
    // A door is turned about its centre, so the shift is needed to take it out of the passage: it
    // ends lengthwise at x = 0.4, from about y = -0.05 to 0.85. It stays there, as the last key
    // differs from the first.
    addTrack(s->createAnimation("Open", 0.6f), root, {{0, 0, 0, V3::ZERO}, {0.6f, 0, 90, V3(0.4f, 0.4f, 0)}});
    // Starts with exactly the pose in which Open ends, so the two follow each other without a
    // jump.
    addTrack(s->createAnimation("Close", 0.6f), root, {{0, 0, 90, V3(0.4f, 0.4f, 0)}, {0.6f, 0, 0, V3::ZERO}});
    // Waddles from side to side by 6 degrees and hops twice per cycle, each time as it passes the
    // middle.
    addTrack(s->createAnimation("Walk", 0.5f), root,
        {{0, 0, -6, V3::ZERO}, {0.125f, 0, 0, V3(0, 0, 0.04f)}, {0.25f, 0, 6, V3::ZERO}, {0.375f, 0, 0, V3(0, 0, 0.04f)},
            {0.5f, 0, -6, V3::ZERO}});
    addTrack(s->createAnimation("Pick", 0.6f), root,
        {{0, 0, 0, V3::ZERO}, {0.3f, -35, 0, V3(0, -0.03f, 0)}, {0.6f, 0, 0, V3::ZERO}});
    return s;
}

// Bone handles again: the order must be that of the addBone calls in handSkeleton.
enum HandBone : uint16_t
{
    handRoot,
    handPalm,
    handFingers,
    handThumb
};

Ogre::SkeletonPtr handSkeleton()
{
    Ogre::SkeletonPtr s = Ogre::SkeletonManager::getSingleton().create("Keeperhand.skeleton", GROUP, true);
    Ogre::Bone* root = addBone(s, "Root", nullptr, V3::ZERO);
    Ogre::Bone* palm = addBone(s, "Palm", root, V3::ZERO);
    // On the line of the knuckles, y = 0.05 in buildHand. All four fingers share this bone and
    // bend together.
    Ogre::Bone* fingers = addBone(s, "Fingers", palm, V3(0, 0.05f, 0));
    Ogre::Bone* thumb = addBone(s, "Thumb", palm, V3(0.032f, 0.01f, 0));
    s->setBindingPose();
    Ogre::Animation* idle = s->createAnimation("Idle", 2.0f);
    addTrack(idle, fingers, {{0, 0, 0, V3::ZERO}, {1.0f, -10, 0, V3::ZERO}, {2.0f, 0, 0, V3::ZERO}});
    addTrack(idle, root, {{0, 0, 0, V3::ZERO}, {1.0f, 0, 3, V3(0, 0.004f, 0)}, {2.0f, 0, 0, V3::ZERO}});
    Ogre::Animation* pickup = s->createAnimation("Pickup", 0.4f);
    // The fingers point to +Y, so a negative pitch curls them towards -Z, the side of the palm.
    // They close to 80 degrees and relax to 30, as if holding something.
    addTrack(pickup, fingers, {{0, 0, 0, V3::ZERO}, {0.2f, -80, 0, V3::ZERO}, {0.4f, -30, 0, V3::ZERO}});
    addTrack(pickup, thumb, {{0, 0, 0, V3::ZERO}, {0.2f, 0, 50, V3::ZERO}, {0.4f, 0, 20, V3::ZERO}});
    Ogre::Animation* drop = s->createAnimation("Drop", 0.4f);
    // Starts at the -30 degrees in which Pickup leaves the fingers, opens them past straight, and
    // ends at rest.
    addTrack(drop, fingers, {{0, -30, 0, V3::ZERO}, {0.2f, 25, 0, V3::ZERO}, {0.4f, 0, 0, V3::ZERO}});
    addTrack(drop, root, {{0, 0, 0, V3::ZERO}, {0.2f, 0, 0, V3(0, -0.01f, 0)}, {0.4f, 0, 0, V3::ZERO}});
    Ogre::Animation* slap = s->createAnimation("Slap", 0.4f);
    // Moves the root, so palm, fingers and thumb swing as one: back by 40 degrees, through to -60,
    // and back to rest in the second half.
    addTrack(slap, root,
        {{0, 0, 0, V3::ZERO}, {0.1f, 40, 0, V3(0, 0.01f, 0)}, {0.2f, -60, 0, V3(0, -0.02f, 0)}, {0.4f, 0, 0, V3::ZERO}});
    return s;
}

// A clawed hand seen from its back, fingers up, in smooth parts: palm, four jointed fingers,
// the thumb, dark claws and a sleeve.
void buildHand(MeshBuilder& b)
{
    using Q = Ogre::Quaternion;
    b.setBone(handPalm);
    b.setMaterial("BD/Hand");
    b.addEllipsoid(V3(0, 0.02f, 0), V3(0.034f, 0.038f, 0.013f), Q::IDENTITY);
    b.addLimb(V3(0, -0.012f, 0), V3(0, -0.045f, -0.003f), 0.021f, 0.024f, 12);
    b.setMaterial("BD/PurpleCloth");
    b.addLimb(V3(0, -0.05f, -0.003f), V3(0, -0.1f, -0.008f), 0.029f, 0.032f, 12);
    b.setMaterial("BD/GoldMetal");
    b.addCylinder(V3(0, -0.052f, -0.003f), 0.031f, 0.031f, 0.008f, 14);
    b.setBone(handFingers);
    for (int i = 0; i < 4; ++i)
    {
        // Spreads the fingers evenly from x = -0.025 to 0.025. The factors 1.05 and 1.1 below fan
        // them out a little towards the tips.
        const float x = -0.025f + static_cast<float>(i) * 0.0167f;
        // The two middle fingers are longer: their tips reach y = 0.102, those of the outer ones
        // about 0.094.
        const float reach = i == 1 || i == 2 ? 1.0f : 0.85f;
        const V3 knuckle(x, 0.05f, 0.004f);
        const V3 middle(x * 1.05f, 0.05f + 0.03f * reach, 0.006f);
        const V3 tip(x * 1.1f, 0.05f + 0.052f * reach, 0.0f);
        b.setMaterial("BD/Hand");
        // Two limbs per finger with the same radius at the middle joint; the claw then starts at
        // the tip and bends towards the palm.
        b.addLimb(knuckle, middle, 0.0085f, 0.0075f, 8);
        b.addLimb(middle, tip, 0.0075f, 0.006f, 8);
        b.setMaterial("BD/HandNail");
        b.addCone(tip, tip + V3(0, 0.014f, -0.007f), 0.0055f, 6);
    }
    b.setBone(handThumb);
    const V3 t0(0.028f, 0.004f, 0.004f), t1(0.046f, 0.026f, 0.007f), t2(0.054f, 0.046f, 0.005f);
    b.setMaterial("BD/Hand");
    b.addLimb(t0, t1, 0.011f, 0.009f, 8);
    b.addLimb(t1, t2, 0.009f, 0.007f, 8);
    b.setMaterial("BD/HandNail");
    b.addCone(t2, t2 + V3(0.004f, 0.014f, -0.006f), 0.006f, 6);
    b.setBone(0);
}
}

// These lists repeat the names given to createAnimation in the skeleton functions. An animation
// that is added or renamed there has to be changed here too.
const std::vector<std::string>& creatureAnimations()
{
    static const std::vector<std::string> names = {"Idle", "Walk", "Flee", "Attack1", "Die", "Sleep", "Dig", "Claim"};
    return names;
}

const std::vector<std::string>& objectAnimations()
{
    static const std::vector<std::string> names = {"Idle", "Loop", "Triggered", "Open", "Close", "Walk", "Pick"};
    return names;
}

const std::vector<std::string>& handAnimations()
{
    static const std::vector<std::string> names = {"Idle", "Pickup", "Drop", "Slap"};
    return names;
}

// Collects recipes in a fixed order: tile looks, further tile materials from the data, the
// palette, then the creature skins. The set done guards only the tile names against duplicates.
std::vector<MaterialRecipe> gameMaterials(const DataNames& names)
{
    std::vector<MaterialRecipe> recipes;
    std::set<std::string> done;
    for (const TileLook& look : TILE_LOOKS)
    {
        MaterialRecipe recipe{look.mName, look.mBase, look.mDetail, look.mPattern, look.mEmissive, false};
        // Only the tile material "Gold" asks for the height constant; all other recipes keep it
        // off.
        recipe.mHeightParam = std::string(look.mName) == "Gold";
        recipes.push_back(recipe);
        done.insert(look.mName);
    }
    // A tile material that the tileset names but that has no look of its own yet.
    for (const std::string& material : names.mTileMaterials)
    {
        // Skips names that have a look in the table as well as repeats in the data.
        if (done.count(material) != 0)
            continue;
        // Borrows the creature fallback for its colours: the name decides them, so they are stable
        // from run to run. The rest of the look is ignored and the pattern is always tiles.
        const CreatureLook look = lookFor(material);
        recipes.push_back({material, look.mSkin, look.mDetail, Pattern::tiles, 0.0f, false});
        done.insert(material);
    }
    for (const PaletteEntry& p : PALETTE)
    {
        recipes.push_back({p.mName, p.mBase, p.mDetail, p.mPattern, p.mEmissive, false});
        // The keeper hand is lit by no scene light: it shades itself.
        if (std::string(p.mName) == "BD/Hand" || std::string(p.mName) == "BD/HandNail")
            recipes.back().mSelfLight = 0.85f;
    }
    // A set, so a class listed in the data under one of these names gives one recipe only.
    // "Default" is there for beds without a class name, the worker for its built-in mesh.
    std::set<std::string> classes = {"DefaultWorker", "Default"};
    for (const DataNames::CreatureClass& c : names.mCreatures)
        classes.insert(c.mName);
    for (const std::string& c : classes)
    {
        const CreatureLook look = lookFor(c);
        recipes.push_back({creatureMaterial(c), look.mSkin, look.mDetail, look.mPattern, 0.0f, false});
    }
    return recipes;
}

// Writes everything in one pass and does not stop at a failed mesh: the report lists what was
// saved and mOk turns false. Ogre's mesh, material and skeleton managers must be running.
ModelReport writeModels(const std::string& folder, const DataNames& names)
{
    ModelReport report;
    // The mesh name serves both as the resource name in Ogre and as the file name, so it carries
    // its ending and has to be unique.
    auto save = [&](const MeshBuilder& b, const std::string& meshName, const std::string& skeleton, bool tangents) {
        if (b.save(meshName, folder + meshName, skeleton, tangents))
            report.mMeshes.push_back(meshName);
        else
        {
            report.mOk = false;
            fprintf(stderr, "bdcontent: cannot write mesh %s\n", meshName.c_str());
        }
    };

    // Tiles
    for (const Shape& shape : SHAPES)
    {
        // A new builder for each mesh, since save() writes all that a builder holds and never
        // empties it.
        MeshBuilder wall;
        buildWall(wall, shape.mLinked);
        save(wall, std::string("Wall_") + shape.mName + ".mesh", "", true);
        MeshBuilder floor;
        buildFloor(floor, shape.mLinked);
        save(floor, std::string("Floor_") + shape.mName + ".mesh", "", true);
    }
    {
        MeshBuilder ground;
        ground.setMaterial("DirtGround");
        ground.addGrid(V3(-0.5f, -0.5f, 0.0f), V3(1, 0, 0), V3(0, 1, 0), 2, 2, 0.0f, 0u);
        save(ground, "Ground.mesh", "", true);
        MeshBuilder liquid;
        buildLiquid(liquid);
        save(liquid, "Liquid.mesh", "", true);
    }
    // Fog of war: drawn through hardware instancing, so without tangents or skeletons.
    {
        MeshBuilder dirt;
        dirt.setMaterial("DirtInstanced");
        dirt.addBox(V3(-0.5f, -0.5f, 0.0f), V3(0.5f, 0.5f, 1.0f));
        save(dirt, "FogOfWarDirt.mesh", "", false);
        MeshBuilder cloud;
        cloud.setMaterial("Fog");
        // The quad is 1.1 wide, so clouds of neighbouring tiles overlap by 0.1, and it floats 0.08
        // above the top of the dirt block.
        cloud.addQuad(V3(-0.55f, -0.55f, 1.08f), V3(0.55f, -0.55f, 1.08f), V3(0.55f, 0.55f, 1.08f), V3(-0.55f, 0.55f, 1.08f));
        save(cloud, "FogOfWarCloud2.mesh", "", false);
    }

    // Objects (one shared skeleton for the animated ones)
    Ogre::SkeletonPtr objects = objectSkeleton();
    saveSkeleton(objects, folder);
    report.mSkeletons.push_back(objects->getName());
    for (const ObjectModel& model : objectModels(names))
    {
        MeshBuilder b;
        model.mBuild(b);
        // An empty skeleton name makes save() leave out bone assignments and the link to a
        // skeleton.
        save(b, model.mName + ".mesh", model.mAnimated ? objects->getName() : std::string(), model.mTangents);
    }

    // The client's own furniture of the room floors
    for (const DecorModel& model : roomDecorModels())
    {
        MeshBuilder b;
        model.mBuild(b);
        // Small and many: the renderer builds their tangents when it loads them.
        save(b, model.mName + ".mesh", std::string(), false);
    }

    // Creatures: the built-in worker and every class that names a mesh of its own
    std::vector<std::pair<std::string, std::string>> creatures = {{"DefaultWorker", "Kobold.mesh"}};
    // The built-in worker is already first in the list, so it wins if a class names the same mesh.
    for (const DataNames::CreatureClass& c : names.mCreatures)
    {
        if (!c.mMesh.empty())
            creatures.push_back({c.mName, c.mMesh});
    }
    std::set<std::string> meshesDone;
    for (const auto& creature : creatures)
    {
        // insert reports whether the name is new. Classes that share a mesh have it built once,
        // with the look of the first of them.
        if (!meshesDone.insert(creature.second).second)
            continue;
        // Cuts off the five characters of ".mesh", so Kobold.mesh leads to Kobold.skeleton. The
        // names in the data must have that ending.
        const std::string base = creature.second.substr(0, creature.second.size() - 5);
        const CreatureLook look = lookFor(creature.first);
        const Rig rig = rigFor(look);
        // Mesh and skeleton are built from the same rig, which keeps the joints in place. The
        // skeleton must exist before save() and may be released only after it.
        Ogre::SkeletonPtr skeleton = creatureSkeleton(base + ".skeleton", rig);
        saveSkeleton(skeleton, folder);
        report.mSkeletons.push_back(skeleton->getName());
        MeshBuilder b;
        buildCreature(b, look, rig, creatureMaterial(creature.first));
        save(b, creature.second, skeleton->getName(), true);
        releaseSkeleton(skeleton);
    }

    for (const DataNames::WeaponItem& w : names.mWeapons)
    {
        // Shares the set with the creatures, so a weapon never overwrites a creature's mesh, and
        // items with a common mesh take the shape of the first.
        if (w.mMesh.empty() || !meshesDone.insert(w.mMesh).second)
            continue;
        MeshBuilder b;
        // The shape follows from the item's name, not from the name of its mesh.
        buildWeapon(b, w.mName);
        save(b, w.mMesh, "", true);
    }

    Ogre::SkeletonPtr hand = handSkeleton();
    saveSkeleton(hand, folder);
    report.mSkeletons.push_back(hand->getName());
    MeshBuilder handMesh;
    buildHand(handMesh);
    save(handMesh, "Keeperhand.mesh", hand->getName(), true);
    releaseSkeleton(hand);
    // Only now are all objects saved that refer to it by name; releasing it earlier would make
    // their save fail.
    releaseSkeleton(objects);
    return report;
}

// The gallery: pictures of what the dungeon shows, drawn by the client as the program sets it
// up (the build's generated content, the render manager, the level's lights), saved under
// build/screenshots/gallery/ for a person to review. A level written by the test holds a band
// of every tile kind, every room kind, every creature class of the data, every trap, and a
// row of the objects that rooms, spells and the hand show; each shipped level is seen from
// its starting camera. The checks catch a regression of the look: every creature stands tall
// enough on screen from the usual camera, neighbouring tile kinds and a room's floor against
// claimed floor stand apart, every room kind shows furniture of its own and no two kinds look
// alike from the usual camera, the rooms' objects are made of parts rather than plain blocks,
// the map lights and the hand's light leave pools brighter than the floor away from them, and
// nothing is drawn with a missing material or texture.

#include "../network/LogCapture.h"
#include "CreatureClasses.h"
#include "CriticalLines.h"
#include "GameClientStack.h"
#include "PictureProbes.h"

#include "TestSupport.h"
#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "entities/Tile.h"
#include "entities/RenderedMovableEntity.h"
#include "game/Player.h"
#include "game/Seat.h"
#include "gamemap/GameMap.h"
#include "render/RenderManager.h"
#include "rooms/RoomType.h"

#include <Ogre.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace
{
using picture::describe;
using picture::distance;

const std::string Gallery = "gallery/";
constexpr int W = GameClientStack::Width;
constexpr int H = GameClientStack::Height;
//! Rows of pixels a creature covers from the usual camera, at the least.
constexpr int MinCreatureHeight = 30;
//! Mean colours of neighbouring surfaces differ at least so much in one channel.
constexpr float MinContrast = 10.0f / 255;
//! The dig mark tints the top of a wall; it must not outshine it by more than this in a channel.
constexpr float MaxDigMarkContrast = 70.0f / 255;
//! Percent of a room's pixels from the usual camera that its own furniture covers, at the least
//! (4.2 % to 10.7 % measured; lighter or darker light changes how many pixels it changes).
constexpr int MinFurnitureShare = 3;
//! Two room kinds seen at a glance (a grid of mean colours) differ at least so much per cell
//! (the closest pairs, workshop and training hall, crypt and prison, measure 11/255).
constexpr float MinRoomsApart = 8.0f / 255;

// ---- the gallery level ----

constexpr int32_t MapWidth = 32;
constexpr int32_t MapHeight = 38;

//! A tile kind of the band: its level-file fields and the height of its top.
struct TileKind
{
    const char* name;
    const char* fields;
    float top;
};
const TileKind TileKinds[] = {
    {"dirt wall", "1\t100", 1.0f},      {"gold wall", "2\t100", 1.0f},   {"rock", "3\t100", 1.0f},
    {"gem wall", "6\t100", 1.0f},       {"dirt floor", "1\t0", 0.0f},
    {"water", "4\t0", -0.2f},           {"lava", "5\t0", -0.2f},
};
const char* const ClaimedFloor = "1\t0\t1";
//! Band of tile kinds: 2 x 2 blocks from (2 + 3k, 3), claimed floor around them.
constexpr int32_t KindsY = 3;
int32_t kindX(size_t k) { return 2 + 3 * static_cast<int32_t>(k); }

//! The rooms with the extra line their reader wants; bridges need water and are left out.
struct RoomKind
{
    RoomType type;
    const char* extra;
};
const RoomKind RoomKinds[] = {
    {RoomType::dungeonTemple, ""}, {RoomType::portal, "0\t0\n"},      {RoomType::treasury, ""},
    {RoomType::dormitory, "0\n"},  {RoomType::hatchery, ""},          {RoomType::library, "0\n"},
    {RoomType::workshop, "0\t0\n"}, {RoomType::trainingHall, ""},     {RoomType::crypt, "0\n"},
    {RoomType::prison, "0\n"},     {RoomType::torture, "0\n"},        {RoomType::arena, ""},
    {RoomType::casino, ""},
};
//! Rooms are 3 x 3, seven to a band; the lower left tile of room i.
int32_t roomX(size_t i) { return 2 + 4 * static_cast<int32_t>(i % 7); }
int32_t roomY(size_t i) { return i < 7 ? 9 : 15; }

constexpr int32_t CreaturesY = 21;
constexpr int32_t TrapsY = 27;
constexpr int32_t ObjectsY = 31;

Ogre::Vector3 creatureSpot(size_t i)
{
    return Ogre::Vector3(3.0f + 4.0f * static_cast<float>(i % 7), static_cast<float>(CreaturesY + 2 * (i / 7)), 0.0f);
}

//! Writes the gallery level for seat 1 (a human keeper).
void writeGalleryLevel(const std::string& path)
{
    std::vector<std::string> tiles(static_cast<size_t>(MapWidth * MapHeight), "1\t100");
    auto set = [&](int32_t x, int32_t y, const char* fields) {
        if (x >= 0 && y >= 0 && x < MapWidth && y < MapHeight)
            tiles[static_cast<size_t>(y * MapWidth + x)] = fields;
    };
    auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, const char* fields) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                set(x, y, fields);
    };
    fill(1, KindsY - 1, MapWidth - 2, KindsY + 2, ClaimedFloor);
    for (size_t k = 0; k < sizeof(TileKinds) / sizeof(TileKinds[0]); ++k)
        fill(kindX(k), KindsY, kindX(k) + 1, KindsY + 1, TileKinds[k].fields);
    fill(1, 8, MapWidth - 2, 12, ClaimedFloor);
    fill(1, 14, MapWidth - 2, 18, ClaimedFloor);
    fill(1, CreaturesY - 1, MapWidth - 2, CreaturesY + 3, ClaimedFloor);
    fill(1, TrapsY - 1, MapWidth - 2, TrapsY + 1, ClaimedFloor);
    fill(1, ObjectsY - 1, MapWidth - 2, ObjectsY + 5, ClaimedFloor);
    for (int32_t x = 0; x < MapWidth; ++x)
    {
        set(x, 0, "3\t100");
        set(x, MapHeight - 1, "3\t100");
    }
    for (int32_t y = 0; y < MapHeight; ++y)
    {
        set(0, y, "3\t100");
        set(MapWidth - 1, y, "3\t100");
    }
    // The door stands between two walls.
    set(14, TrapsY - 1, "1\t100\t1");
    set(14, TrapsY + 1, "1\t100\t1");

    std::ofstream out(path, std::ios::binary);
    out.imbue(std::locale::classic());
    out << "Barrowdeep_Version:0.7.1\n\n[Info]\nName\tGallery\nDescription\tEvery kind of thing the dungeon shows.\n"
           "TileSet\tDefault\nMusic\tDeep Halls.ogg\nFightMusic\tClash in the Dark.ogg\n[/Info]\n\n"
           "[Seats]\n[Seat]\nseatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tBarrowfolk\nstartingX\t10\n"
           "startingY\t"
        << CreaturesY
        << "\ncolorId\t1\ngold\t2600\ngoldMined\t0\nmana\t1000\n[SkillDone]\n[/SkillDone]\n[SkillNotAllowed]\n"
           "[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n[/Seats]\n\n[Goals]\n[/Goals]\n\n";
    out << "[Tiles]\n" << MapWidth << " " << MapHeight << "\n";
    for (int32_t x = 0; x < MapWidth; ++x)
        for (int32_t y = 0; y < MapHeight; ++y)
            out << x << "\t" << y << "\t" << tiles[static_cast<size_t>(y * MapWidth + x)] << "\n";
    out << "[/Tiles]\n\n[Rooms]\n";
    for (size_t i = 0; i < sizeof(RoomKinds) / sizeof(RoomKinds[0]); ++i)
    {
        const RoomKind& room = RoomKinds[i];
        out << "[Room]\n" << static_cast<uint32_t>(room.type) << "\t" << RoomTypeNames::name(room.type) << "_1\t1\t9\n";
        for (int32_t dx = 0; dx < 3; ++dx)
            for (int32_t dy = 0; dy < 3; ++dy)
                out << roomX(i) + dx << "\t" << roomY(i) + dy << "\n";
        out << room.extra << "[/Room]\n";
    }
    out << "[/Rooms]\n\n[Traps]\n";
    const char* traps[] = {"1\tCannon_1", "2\tSpike_1", "3\tBoulder_1", "4\tDoorWooden_1"};
    const int32_t trapX[] = {3, 7, 11, 14};
    for (int t = 0; t < 4; ++t)
    {
        out << "[Trap]\n" << traps[t] << "\t1\t1\n" << trapX[t] << "\t" << TrapsY << "\t1\n";
        if (t == 3)
            out << "0\n";
        out << "[/Trap]\n";
    }
    out << "[/Traps]\n\n[Lights]\n";
    for (const Ogre::Vector2& light : {Ogre::Vector2(9, 10), Ogre::Vector2(22, 16), Ogre::Vector2(12, 22),
                                       Ogre::Vector2(20, 33)})
        out << light.x << "\t" << light.y << "\t3\t0.6\t0.45\t0.3\t0\t0\t0\t12\t1\t0.1\t0.01\n";
    out << "[/Lights]\n\n[Creatures]\n";
    const auto classes = creatureClasses();
    for (size_t i = 0; i < classes.size(); ++i)
    {
        const Ogre::Vector3 spot = creatureSpot(i);
        out << "1\t" << classes[i].first << "1\t" << classes[i].second << "\t" << spot.x << "\t" << spot.y
            << "\t0\t" << classes[i].first << "\t1\t0\tmax\t100\t0\t0\tnone\tnone\tnullSkillType\tnone\t0\n";
    }
    out << "[/Creatures]\n\n[Spells]\n[/Spells]\n\n[CraftedTraps]\n[/CraftedTraps]\n\n[SkillEntity]\n"
           "[/SkillEntity]\n\n[GiftBoxEntity]\n[/GiftBoxEntity]\n\n[Missiles]\n[/Missiles]\n\n[TreasuryObject]\n"
           "[/TreasuryObject]\n\n[Chickens]\n[/Chickens]\n\n[Scripts]\n[/Scripts]\n";
}

// ---- what every picture must not show ----

//! Entities drawn with a material that does not exist or a texture that failed to load.
std::vector<std::string> entitiesWithMissingLooks(Ogre::SceneManager* scene)
{
    std::vector<std::string> faults;
    for (const auto& object : scene->getMovableObjects("Entity"))
    {
        auto* entity = static_cast<Ogre::Entity*>(object.second);
        for (unsigned i = 0; i < entity->getNumSubEntities(); ++i)
        {
            const Ogre::MaterialPtr& material = entity->getSubEntity(i)->getMaterial();
            if (!material || material->getName() == "BaseWhite")
            {
                faults.push_back(entity->getName() + ": no material");
                continue;
            }
            for (Ogre::Technique* technique : material->getTechniques())
                for (Ogre::Pass* pass : technique->getPasses())
                    for (Ogre::TextureUnitState* unit : pass->getTextureUnitStates())
                        if (unit->isTextureLoadFailing())
                            faults.push_back(entity->getName() + ": texture " + unit->getTextureName()
                                             + " of " + material->getName());
        }
    }
    return faults;
}

//! Pixels in the bright magenta that a tile visual without a look of its own shows.
int errorColourPixels(const Ogre::Image& image)
{
    int n = 0;
    for (size_t y = 0; y < image.getHeight(); ++y)
        for (size_t x = 0; x < image.getWidth(); ++x)
        {
            const Ogre::ColourValue c = image.getColourAt(x, y, 0);
            n += (c.r > 0.6f && c.b > 0.6f && c.g < 0.15f) ? 1 : 0;
        }
    return n;
}

void save(const Ogre::Image& image, const std::string& name)
{
    boost::system::error_code ec;
    boost::filesystem::create_directories("screenshots/" + Gallery, ec);
    const_cast<Ogre::Image&>(image).save("screenshots/" + Gallery + name + ".png");
}

class GalleryTest : public ::testing::Test
{
protected:
    void start(const std::string& levelPath)
    {
        boost::system::error_code ec;
        boost::filesystem::create_directories("screenshots/" + Gallery, ec);
        mStack = std::make_unique<GameClientStack>(mDir.path() + "user/");
        ASSERT_TRUE(mStack->startGame(levelPath, 3, 60.0)) << "the level did not start on the client";
        map()->setGamePaused(true);
        // The hand sits where the pointer is, which no one moves here.
        mStack->renderManager()->toggleHandVisibility();
        // Culled as the game screen culls: what stands on the tiles in view is in the scene.
        mStack->startCulling();
    }

    void startGallery()
    {
        const std::string level = mDir.path() + "Gallery.level";
        writeGalleryLevel(level);
        start(level);
    }

    void TearDown() override
    {
        mStack.reset();
        expectNoCriticalLinesButTheMenus(mLog);
    }

    Ogre::Camera* camera() { return mStack->cameras()->getActiveCamera(); }
    GameMap* map() { return mStack->clientMap(); }
    Ogre::SceneManager* scene() { return mStack->renderManager()->getSceneManager(); }

    //! The game's usual view: tilted 25 degrees from straight down, 16 above the ground,
    //! looking at the point (x, y).
    void usualCamera(float x, float y, float height = 16.0f)
    {
        const float back = height * std::tan(Ogre::Degree(25).valueRadians());
        mStack->cameras()->setCameraPositionAndRotation(Ogre::Vector3(x, y - back, height), Ogre::Vector3(25, 0, 0));
    }
    //! A close view from the front (-Y), the given distance from the point, tilted 55 degrees.
    void closeCamera(const Ogre::Vector3& at, float distanceToIt)
    {
        const Ogre::Radian tilt = Ogre::Degree(55);
        mStack->cameras()->setCameraPositionAndRotation(
            at + Ogre::Vector3(0, -distanceToIt * Ogre::Math::Sin(tilt), distanceToIt * Ogre::Math::Cos(tilt)),
            Ogre::Vector3(55, 0, 0));
    }

    bool project(const Ogre::Vector3& world, int& x, int& y) { return picture::project(camera(), world, x, y, W, H); }

    Ogre::Image shot(const std::string& name)
    {
        for (int frame = 0; frame < 2; ++frame)
            mStack->renderFrame();
        const Ogre::Image image = mStack->screenshot(Gallery + name);
        EXPECT_EQ(errorColourPixels(image), 0) << name << " shows the error colour";
        return image;
    }

    void expectNoMissingLooks()
    {
        for (const std::string& fault : entitiesWithMissingLooks(scene()))
            ADD_FAILURE() << fault;
    }

    networktest::LogCapture mLog;
    TestSupport::TempDir mDir;
    std::unique_ptr<GameClientStack> mStack;
};

//! The creature's pose at a share of its animation.
void pose(Creature* creature, const std::string& animation, float share)
{
    RenderManager::rrSetObjectAnimationState(creature, animation, true);
    if (Ogre::AnimationState* state = creature->getAnimationState())
        state->setTimePosition(state->getLength() * share);
}

TEST_F(GalleryTest, CreaturesCloseUpInThreePosesAndTallEnoughFromTheUsualCamera)
{
    ASSERT_NO_FATAL_FAILURE(startGallery());
    // Every creature in the scene wherever it stands: they are shown one by one elsewhere.
    mStack->stopCulling();
    const auto classes = creatureClasses();
    ASSERT_FALSE(classes.empty());
    std::map<std::string, Creature*> byClass;
    for (Creature* creature : map()->getCreatures())
        if (creature->getDefinition() != nullptr)
            byClass[creature->getDefinition()->getClassName()] = creature;

    Ogre::Image lineUp = picture::blank(W, H);
    size_t index = 0;
    for (const auto& entry : classes)
    {
        const std::string& className = entry.first;
        Creature* creature = byClass[className];
        ASSERT_NE(creature, nullptr) << className;
        Ogre::SceneNode* node = creature->getEntityNode();
        ASSERT_NE(node, nullptr) << className;
        // In the same open spot for every class, facing the camera, the others out of the way.
        const Ogre::Vector3 at(16.0f, CreaturesY + 1.0f, 0.0f);
        const Ogre::Vector3 home = node->getPosition();
        node->setPosition(at);
        RenderManager::rrOrientEntityToward(creature, Ogre::Vector3::NEGATIVE_UNIT_Y);
        for (const auto& other : byClass)
            if (other.second != nullptr && other.second != creature && other.second->getEntityNode() != nullptr)
                other.second->getEntityNode()->setVisible(false, true);

        // Three poses side by side; a worker shows its digging, a fighter its blow.
        const bool worker = creature->getDefinition()->isWorker();
        const std::string poses[] = {"Idle", "Walk", worker ? "Dig" : "Attack1"};
        Ogre::Image sheet = picture::blank(3 * 360, 480);
        for (int p = 0; p < 3; ++p)
        {
            pose(creature, poses[p], 0.3f);
            closeCamera(at + Ogre::Vector3(0, 0, 0.4f), 3.0f);
            const Ogre::Image image = shot("creature_" + className + "_" + poses[p]);
            picture::paste(sheet, picture::crop(image, W / 2 - 180, H / 2 - 260, 360, 480), 360 * p, 0);
        }
        save(sheet, "creature_" + className);
        for (const std::string& p : poses)
            boost::filesystem::remove("screenshots/" + Gallery + "creature_" + className + "_" + p + ".png");

        // From the usual camera, as the player sees it: the rows of pixels it covers.
        pose(creature, "Idle", 0.0f);
        usualCamera(at.x, at.y);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(project(at, x, y)) << className;
        const Ogre::Image with = shot("usual_with");
        node->setVisible(false, true);
        const Ogre::Image without = shot("usual_without");
        node->setVisible(true, true);
        const picture::Changed changed = picture::changedPixels(with, without, x, y - 40, 80);
        EXPECT_GE(changed.height(), MinCreatureHeight) << className << " is " << changed.height()
                                                        << " pixels tall from the usual camera";
        std::cout << "[ gallery  ] " << className << ": " << changed.height() << " x " << changed.width()
                  << " pixels from the usual camera\n";
        picture::paste(lineUp, picture::crop(with, x - 60, y - 100, 120, 140), 10 + 125 * static_cast<int>(index % 10),
                       10 + 150 * static_cast<int>(index / 10));
        node->setPosition(home);
        for (const auto& other : byClass)
            if (other.second != nullptr && other.second->getEntityNode() != nullptr)
                other.second->getEntityNode()->setVisible(true, true);
        ++index;
    }
    save(lineUp, "creatures_usual_camera");
    boost::filesystem::remove("screenshots/" + Gallery + "usual_with.png");
    boost::filesystem::remove("screenshots/" + Gallery + "usual_without.png");
    expectNoMissingLooks();
}

TEST_F(GalleryTest, TileKindsAndRoomFloorsStandApart)
{
    ASSERT_NO_FATAL_FAILURE(startGallery());
    // Creatures wander; the floors are compared without them.
    mStack->renderManager()->getCreatureSceneNode()->setVisible(false, true);

    // Tile kinds side by side, each against the claimed floor beside it and its neighbour.
    const size_t kinds = sizeof(TileKinds) / sizeof(TileKinds[0]);
    usualCamera(static_cast<float>(kindX(kinds / 2)), KindsY + 0.5f, 18.0f);
    const Ogre::Image band = shot("tile_kinds");
    std::vector<Ogre::ColourValue> seen;
    for (size_t k = 0; k < kinds; ++k)
    {
        int x = 0;
        int y = 0;
        ASSERT_TRUE(project(Ogre::Vector3(kindX(k) + 0.5f, KindsY + 0.5f, TileKinds[k].top), x, y))
            << TileKinds[k].name;
        seen.push_back(picture::meanAround(band, x, y, 4));
        // The claimed floor in front of the block, which the camera sees past it.
        ASSERT_TRUE(project(Ogre::Vector3(kindX(k) + 0.5f, KindsY - 1.0f, 0.0f), x, y));
        const Ogre::ColourValue claimed = picture::meanAround(band, x, y, 3);
        EXPECT_GT(distance(seen.back(), claimed), MinContrast)
            << TileKinds[k].name << " " << describe(seen.back()) << " and claimed floor " << describe(claimed);
        if (k > 0)
        {
            EXPECT_GT(distance(seen[k], seen[k - 1]), MinContrast)
                << TileKinds[k].name << " " << describe(seen[k]) << " and " << TileKinds[k - 1].name << " "
                << describe(seen[k - 1]);
        }
    }

    // The dig mark on the dirt and the gold wall (the front row of each block), against the
    // same tiles unmarked: seen at a glance, yet not so loud that marked dirt passes for gold.
    mStack->renderManager()->moveMouseLight(static_cast<float>(MapWidth), static_cast<float>(MapHeight));
    closeCamera(Ogre::Vector3(kindX(1), KindsY + 1.0f, 1.0f), 6.0f);
    const Ogre::Image unmarked = shot("dig_marks_before");
    for (const int32_t x : {kindX(0), kindX(0) + 1, kindX(1), kindX(1) + 1})
    {
        Tile* tile = map()->getTile(x, KindsY);
        ASSERT_NE(tile, nullptr);
        tile->setMarkedForDigging(true, map()->getLocalPlayer());
        tile->refreshMesh(EntityNotificationReason::gameMap);
    }
    const Ogre::Image marks = shot("dig_marks");
    boost::filesystem::remove("screenshots/" + Gallery + "dig_marks_before.png");
    for (size_t k = 0; k < 2; ++k)
    {
        // Tiles are centred on their coordinates: the middle of the tile's top and its rim.
        for (const float across : {0.0f, 0.46f})
        {
            int x = 0;
            int y = 0;
            ASSERT_TRUE(project(Ogre::Vector3(kindX(k) + across, KindsY, 1.0f), x, y));
            const Ogre::ColourValue marked = picture::meanAround(marks, x, y, 3);
            const Ogre::ColourValue plain = picture::meanAround(unmarked, x, y, 3);
            const bool rim = across > 0.0f;
            const std::string where = rim ? " (rim of the top)" : " (middle of the top)";
            std::cout << "[ gallery  ] " << TileKinds[k].name << where << " marked " << describe(marked)
                      << ", unmarked " << describe(plain) << "\n";
            if (rim)
            {
                EXPECT_GT(distance(marked, plain), 3 * MinContrast)
                    << TileKinds[k].name << where << " marked " << describe(marked) << ", unmarked " << describe(plain);
            }
            EXPECT_LT(distance(marked, plain), MaxDigMarkContrast)
                << TileKinds[k].name << where << " marked " << describe(marked) << ", unmarked " << describe(plain);
        }
    }

    // Each room kind with its objects, close; then its floor against claimed floor.
    std::vector<RenderedMovableEntity*> objects(map()->getRenderedMovableEntities().begin(),
                                                map()->getRenderedMovableEntities().end());
    for (size_t i = 0; i < sizeof(RoomKinds) / sizeof(RoomKinds[0]); ++i)
    {
        const std::string name = RoomTypeNames::name(RoomKinds[i].type);
        const Ogre::Vector3 centre(roomX(i) + 1.0f, roomY(i) + 1.0f, 0.0f);
        closeCamera(centre, 6.0f);
        const Ogre::Image room = shot("room_" + name);
        save(picture::crop(room, W / 2 - 360, H / 2 - 250, 720, 500), "room_" + name);

        for (RenderedMovableEntity* object : objects)
        {
            if (object->getEntityNode() != nullptr)
                object->getEntityNode()->setVisible(false, true);
        }
        usualCamera(centre.x, centre.y);
        const Ogre::Image floors = shot("room_floor");
        for (RenderedMovableEntity* object : objects)
        {
            if (object->getEntityNode() != nullptr)
                object->getEntityNode()->setVisible(true, true);
        }
        int x = 0;
        int y = 0;
        ASSERT_TRUE(project(Ogre::Vector3(roomX(i) + 0.5f, roomY(i) + 1.0f, 0.0f), x, y)) << name;
        const Ogre::ColourValue floor = picture::meanAround(floors, x, y, 3);
        ASSERT_TRUE(project(Ogre::Vector3(roomX(i) - 1.0f, roomY(i) + 1.0f, 0.0f), x, y)) << name;
        const Ogre::ColourValue claimed = picture::meanAround(floors, x, y, 3);
        EXPECT_GT(distance(floor, claimed), MinContrast)
            << name << " floor " << describe(floor) << " and claimed floor " << describe(claimed);
    }
    boost::filesystem::remove("screenshots/" + Gallery + "room_floor.png");
    expectNoMissingLooks();
}

//! The client's own furniture of the room floors (render/RoomDecor.h), shown or hidden.
void showRoomFurniture(Ogre::SceneManager* scene, bool shown)
{
    const std::string suffix = "_decor";
    for (const auto& object : scene->getMovableObjects("Entity"))
    {
        const std::string& name = object.first;
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            object.second->setVisible(shown);
    }
}

//! Mean colours of a grid of cells over the rectangle: what a glance at it takes in.
std::vector<Ogre::ColourValue> glance(const Ogre::Image& image, int x0, int y0, int x1, int y1, int cells)
{
    std::vector<Ogre::ColourValue> grid;
    const int cw = std::max(1, (x1 - x0) / cells), ch = std::max(1, (y1 - y0) / cells);
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
            grid.push_back(picture::meanAround(image, x0 + cw * i + cw / 2, y0 + ch * j + ch / 2, std::min(cw, ch) / 2));
    return grid;
}

float meanDistance(const std::vector<Ogre::ColourValue>& a, const std::vector<Ogre::ColourValue>& b)
{
    float sum = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        sum += distance(a[i], b[i]);
    return a.empty() ? 0.0f : sum / static_cast<float>(a.size());
}

TEST_F(GalleryTest, EveryRoomKindReadsAtAGlanceAndItsObjectsAreNoBlocks)
{
    ASSERT_NO_FATAL_FAILURE(startGallery());
    mStack->renderManager()->getCreatureSceneNode()->setVisible(false, true);

    // Each room from the usual camera, as the player sees it: its furniture covers a share of
    // its floor, and no two room kinds look alike.
    const size_t rooms = sizeof(RoomKinds) / sizeof(RoomKinds[0]);
    constexpr int Cells = 6;
    std::vector<std::vector<Ogre::ColourValue>> looks;
    Ogre::Image sheet = picture::blank(5 * 240, 3 * 180);
    for (size_t i = 0; i < rooms; ++i)
    {
        const std::string name = RoomTypeNames::name(RoomKinds[i].type);
        usualCamera(roomX(i) + 1.0f, roomY(i) + 1.0f);
        int x0 = W, y0 = H, x1 = 0, y1 = 0;
        for (const float dx : {-0.5f, 2.5f})
            for (const float dy : {-0.5f, 2.5f})
            {
                int x = 0;
                int y = 0;
                ASSERT_TRUE(project(Ogre::Vector3(roomX(i) + dx, roomY(i) + dy, 0.0f), x, y)) << name;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        const Ogre::Image with = shot("room_glance");
        showRoomFurniture(scene(), false);
        const Ogre::Image without = shot("room_glance_bare");
        showRoomFurniture(scene(), true);
        // The square around the room's middle that holds it; the claimed floor around it
        // changes not.
        const int r = std::max(x1 - x0, y1 - y0) / 2;
        const picture::Changed furniture = picture::changedPixels(with, without, (x0 + x1) / 2, (y0 + y1) / 2, r);
        const int area = (x1 - x0) * (y1 - y0);
        std::cout << "[ gallery  ] " << name << ": furniture on " << furniture.count << " of " << area
                  << " pixels from the usual camera\n";
        EXPECT_GE(furniture.count * 100, area * MinFurnitureShare) << name << " shows little furniture of its own";
        looks.push_back(glance(with, x0, y0, x1, y1, Cells));
        picture::paste(sheet, picture::crop(with, (x0 + x1) / 2 - 115, (y0 + y1) / 2 - 85, 230, 170),
                       5 + 240 * static_cast<int>(i % 5), 5 + 180 * static_cast<int>(i / 5));
    }
    save(sheet, "rooms_usual_camera");
    boost::filesystem::remove("screenshots/" + Gallery + "room_glance.png");
    boost::filesystem::remove("screenshots/" + Gallery + "room_glance_bare.png");
    for (size_t i = 0; i < rooms; ++i)
        for (size_t j = i + 1; j < rooms; ++j)
        {
            const float apart = meanDistance(looks[i], looks[j]);
            EXPECT_GT(apart, MinRoomsApart) << RoomTypeNames::name(RoomKinds[i].type) << " and "
                                            << RoomTypeNames::name(RoomKinds[j].type) << " look alike ("
                                            << apart * 255 << "/255 apart)";
        }

    // The objects the rooms' kinds stand on their spots, each alone and close: made of parts,
    // so that its outline leaves gaps in the box around it, where a plain block fills its box.
    const char* const objects[] = {"Cube", "WorkshopMachine1", "WorkshopMachine2", "TortureObject",
        "CasinoPokerTable", "Roulette", "TrainingDummy1", "TrainingDummy2", "TrainingDummy3", "TrainingDummy4"};
    RenderManager* renderManager = mStack->renderManager();
    const Ogre::Vector3 at(8.0f, ObjectsY + 3.0f, 0.0f);
    closeCamera(at + Ogre::Vector3(0, 0, 0.3f), 3.2f);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(project(at + Ogre::Vector3(0, 0, 0.3f), x, y));
    const Ogre::Image empty = shot("object_alone");
    Ogre::Image objectSheet = picture::blank(5 * 300, 2 * 300);
    float blockFill = 0.0f;
    for (size_t k = 0; k < sizeof(objects) / sizeof(objects[0]); ++k)
    {
        Ogre::Entity* entity = renderManager->addMenuEntity(std::string(objects[k]) + ".mesh",
                                                            std::string("Alone_") + objects[k], at);
        ASSERT_NE(entity, nullptr) << objects[k];
        if (k == 0)
        {
            // The yardstick: a plain block of the objects' size standing on the floor.
            entity->getParentSceneNode()->setScale(0.8f, 0.5f, 0.8f);
            entity->getParentSceneNode()->setPosition(at + Ogre::Vector3(0, 0, 0.4f));
        }
        const Ogre::Image image = shot("object_alone");
        const picture::Changed outline = picture::changedPixels(empty, image, x, y, 260);
        const float fill = static_cast<float>(outline.count) / static_cast<float>(std::max(1, outline.width() * outline.height()));
        std::cout << "[ gallery  ] " << objects[k] << ": " << outline.width() << " x " << outline.height()
                  << " pixels, fills " << static_cast<int>(fill * 100) << " % of its box\n";
        if (k == 0)
            blockFill = fill;
        else
        {
            EXPECT_GE(outline.height(), 60) << objects[k] << " is too small to read";
            EXPECT_LT(fill, blockFill - 0.15f) << objects[k] << " reads as a block: fills " << fill * 100
                                               << " % of its box, a plain block " << blockFill * 100 << " %";
        }
        picture::paste(objectSheet, picture::crop(image, x - 150, y - 170, 300, 300), 300 * static_cast<int>(k % 5),
                       300 * static_cast<int>(k / 5));
        renderManager->removeMenuEntity(entity);
    }
    save(objectSheet, "room_objects");
    boost::filesystem::remove("screenshots/" + Gallery + "object_alone.png");
    expectNoMissingLooks();
}

TEST_F(GalleryTest, TrapsObjectsAndTheKeeperHand)
{
    ASSERT_NO_FATAL_FAILURE(startGallery());
    closeCamera(Ogre::Vector3(9.0f, TrapsY, 0.3f), 8.0f);
    save(picture::crop(shot("traps_full"), 0, 100, W, 520), "traps");

    // Every object mesh the rooms, spells and gold show, in rows on claimed floor.
    std::vector<std::string> meshes = {"GoldstackLv1", "GoldstackLv2", "GoldstackLv3", "GoldstackLv4", "Chicken",
        "ChickenCoop", "Bookcase", "Podium", "Bookshelf", "Grimoire", "WorkshopMachine1", "WorkshopMachine2", "Anvil",
        "Grindstone", "Chimney", "TrainingDummy1", "TrainingDummy2", "WeaponShield1", "KnightCoffin", "StoneCoffin",
        "CelticCross", "KnightStatue", "KnightStatue2", "TortureObject", "CasinoPokerTable", "Roulette",
        "CasinoWallBeer", "FenceStraight", "FenceCorner", "Skull", "MysteryBox", "WarBanner", "FlyingSkull",
        "Rocklava", "SmallSpider", "WoodBridge", "StoneBridge", "Lamp"};
    for (const auto& entry : creatureClasses())
        meshes.push_back("Bed_" + entry.first);
    RenderManager* renderManager = mStack->renderManager();
    std::vector<Ogre::Entity*> shown;
    for (size_t i = 0; i < meshes.size(); ++i)
    {
        const Ogre::Vector3 at(2.0f + 2.0f * static_cast<float>(i % 14), ObjectsY + 2.0f * static_cast<float>(i / 14),
                               0.0f);
        Ogre::Entity* entity = renderManager->addMenuEntity(meshes[i] + ".mesh", "Gallery_" + meshes[i], at);
        EXPECT_NE(entity, nullptr) << meshes[i];
        if (entity != nullptr)
            shown.push_back(entity);
    }
    // Gold piles by size: each level wider and higher than the one below it.
    for (int level = 2; level <= 4; ++level)
    {
        const Ogre::Vector3 smaller =
            scene()->getEntity("Gallery_GoldstackLv" + std::to_string(level - 1))->getBoundingBox().getSize();
        const Ogre::Vector3 larger =
            scene()->getEntity("Gallery_GoldstackLv" + std::to_string(level))->getBoundingBox().getSize();
        EXPECT_GT(larger.x, smaller.x * 1.15f) << "gold pile " << level << " " << larger << ", below " << smaller;
        EXPECT_GT(larger.z, smaller.z * 1.15f) << "gold pile " << level << " " << larger << ", below " << smaller;
    }
    for (int part = 0; part < 2; ++part)
    {
        closeCamera(Ogre::Vector3(part == 0 ? 8.0f : 22.0f, ObjectsY + 2.0f, 0.3f), 9.0f);
        save(picture::crop(shot("objects"), 0, 60, W, 600), "objects_" + std::to_string(part + 1));
    }
    boost::filesystem::remove("screenshots/" + Gallery + "objects.png");
    boost::filesystem::remove("screenshots/" + Gallery + "traps_full.png");
    expectNoMissingLooks();
    for (Ogre::Entity* entity : shown)
        renderManager->removeMenuEntity(entity);

    // The hand in the middle of the window, over the dungeon, in three of its animations.
    renderManager->toggleHandVisibility();
    usualCamera(9.0f, CreaturesY);
    Ogre::Entity* hand = scene()->getEntity("keeperHandEnt");
    Ogre::Image sheet = picture::blank(3 * 320, 320);
    const char* animations[] = {"Idle", "Pickup", "Slap"};
    for (int a = 0; a < 3; ++a)
    {
        renderManager->moveCursor(0.5f, 0.5f);
        Ogre::AnimationState* state = RenderManager::setEntityAnimation(hand, animations[a], true);
        ASSERT_NE(state, nullptr) << animations[a];
        state->setTimePosition(state->getLength() * 0.5f);
        const Ogre::Image image = shot("hand");
        picture::paste(sheet, picture::crop(image, W / 2 - 160, H / 2 - 160, 320, 320), 320 * a, 0);
    }
    save(sheet, "hand");
}

TEST_F(GalleryTest, EveryAnimationOfAWorkerAndAFighterLooksItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(startGallery());
    mStack->stopCulling();
    Creature* worker = nullptr;
    Creature* fighter = nullptr;
    for (Creature* creature : map()->getCreatures())
    {
        if (creature->getDefinition() == nullptr || creature->getEntityNode() == nullptr)
            continue;
        creature->getEntityNode()->setVisible(false, true);
        Creature*& slot = creature->getDefinition()->isWorker() ? worker : fighter;
        if (slot == nullptr)
            slot = creature;
    }
    ASSERT_NE(worker, nullptr);
    ASSERT_NE(fighter, nullptr);
    // Seen three-quarters on, so that swings toward and away from the camera show; each
    // animation part way through, the ones that end lying down at their end.
    const std::pair<const char*, float> animations[] = {{"Idle", 0.5f}, {"Walk", 0.25f}, {"Flee", 0.25f},
        {"Attack1", 0.45f}, {"Dig", 0.4f}, {"Claim", 0.5f}, {"Sleep", 0.5f}, {"Die", 0.99f}};
    const Ogre::Vector3 at(16.0f, CreaturesY + 1.0f, 0.0f);
    for (Creature* creature : {worker, fighter})
    {
        const std::string className = creature->getDefinition()->getClassName();
        Ogre::SceneNode* node = creature->getEntityNode();
        node->setPosition(at);
        node->setVisible(true, true);
        RenderManager::rrOrientEntityToward(creature, Ogre::Vector3(1.0f, -1.0f, 0.0f).normalisedCopy());
        closeCamera(at + Ogre::Vector3(0, 0, 0.3f), 6.0f);
        int x = 0;
        int y = 0;
        ASSERT_TRUE(project(at + Ogre::Vector3(0, 0, 0.3f), x, y));
        Ogre::Image sheet = picture::blank(4 * 320, 2 * 360);
        Ogre::Image idle;
        int index = 0;
        for (const auto& animation : animations)
        {
            pose(creature, animation.first, animation.second);
            const Ogre::Image image = shot("animation");
            picture::paste(sheet, picture::crop(image, x - 160, y - 250, 320, 360), 320 * (index % 4),
                           360 * (index / 4));
            if (index == 0)
                idle = image;
            else
            {
                const picture::Changed changed = picture::changedPixels(idle, image, x, y, 200);
                EXPECT_GE(changed.count, 400) << className << " " << animation.first << " looks like Idle ("
                                              << changed.count << " pixels differ)";
            }
            ++index;
        }
        save(sheet, "animations_" + className);
        node->setVisible(false, true);
    }
    boost::filesystem::remove("screenshots/" + Gallery + "animation.png");
}

TEST_F(GalleryTest, CreaturesSharingASpotAreDrawnApart)
{
    ASSERT_NO_FATAL_FAILURE(startGallery());
    mStack->stopCulling();
    // Every creature sent to one spot, as workers digging one wall from one tile: each is
    // drawn a little off it in a direction its name picks, so most pairs stand apart.
    std::vector<Creature*> creatures(map()->getCreatures().begin(), map()->getCreatures().end());
    ASSERT_GE(creatures.size(), 2u);
    const Ogre::Vector3 spot(16.0f, CreaturesY + 1.0f, 0.0f);
    for (Creature* creature : creatures)
    {
        creature->setPosition(spot);
        ASSERT_NE(creature->getEntityNode(), nullptr);
    }
    int pairs = 0;
    int close = 0;
    for (size_t i = 0; i < creatures.size(); ++i)
        for (size_t j = i + 1; j < creatures.size(); ++j)
        {
            EXPECT_EQ(creatures[i]->getPosition(), creatures[j]->getPosition());
            ++pairs;
            if (creatures[i]->getEntityNode()->getPosition().distance(creatures[j]->getEntityNode()->getPosition())
                < 0.15f)
                ++close;
        }
    EXPECT_LE(close * 4, pairs) << close << " of " << pairs << " pairs drawn inside each other";

    // Two of them in a picture.
    for (size_t i = 0; i < creatures.size(); ++i)
    {
        creatures[i]->getEntityNode()->setVisible(i < 2, true);
        pose(creatures[i], "Idle", 0.0f);
        RenderManager::rrOrientEntityToward(creatures[i], Ogre::Vector3::NEGATIVE_UNIT_Y);
    }
    closeCamera(spot + Ogre::Vector3(0, 0, 0.4f), 3.5f);
    save(picture::crop(shot("creatures_sharing_a_spot_full"), W / 2 - 240, H / 2 - 240, 480, 480),
         "creatures_sharing_a_spot");
    boost::filesystem::remove("screenshots/" + Gallery + "creatures_sharing_a_spot_full.png");
}

//! The brightness of a colour: the mean of its channels.
float brightness(const Ogre::ColourValue& c) { return (c.r + c.g + c.b) / 3.0f; }

TEST_F(GalleryTest, MapLightsAndTheHandsLightLeavePoolsOnADarkFloor)
{
    ASSERT_NO_FATAL_FAILURE(startGallery());
    mStack->renderManager()->getCreatureSceneNode()->setVisible(false, true);
    // The map light at (20, 33) stands over the empty floor of the objects' band; the hand's
    // light is first out of the way, then over the floor of the same band farther west.
    const Ogre::Vector3 lamp(20.0f, ObjectsY + 2.0f, 0.0f);
    const Ogre::Vector3 away(lamp.x + 7.0f, lamp.y, 0.0f);
    const Ogre::Vector3 pointer(8.0f, lamp.y, 0.0f);
    mStack->renderManager()->moveMouseLight(2.0f, 2.0f);
    usualCamera(14.0f, lamp.y);
    const Ogre::Image dark = shot("lights_without_hand");
    int x = 0;
    int y = 0;
    ASSERT_TRUE(project(lamp, x, y));
    const Ogre::ColourValue underLamp = picture::meanAround(dark, x, y, 4);
    ASSERT_TRUE(project(away, x, y));
    const Ogre::ColourValue farFromIt = picture::meanAround(dark, x, y, 4);
    ASSERT_TRUE(project(pointer, x, y));
    const Ogre::ColourValue beforeHand = picture::meanAround(dark, x, y, 4);
    std::cout << "[ gallery  ] floor under a map light " << describe(underLamp) << ", seven tiles away "
              << describe(farFromIt) << "\n";
    EXPECT_GT(brightness(underLamp), 1.6f * brightness(farFromIt))
        << "under the light " << describe(underLamp) << ", away from it " << describe(farFromIt);
    // Dark but readable: the floor away from every light is neither black nor lit.
    EXPECT_GT(brightness(farFromIt), 12.0f / 255) << describe(farFromIt);
    EXPECT_LT(brightness(farFromIt), 0.5f * brightness(underLamp)) << describe(farFromIt);

    mStack->renderManager()->moveMouseLight(pointer.x, pointer.y);
    const Ogre::Image lit = shot("lights");
    const Ogre::ColourValue underHand = picture::meanAround(lit, x, y, 4);
    std::cout << "[ gallery  ] floor under the hand " << describe(underHand) << ", before " << describe(beforeHand)
              << "\n";
    EXPECT_GT(brightness(underHand), 1.6f * brightness(beforeHand))
        << "under the hand " << describe(underHand) << ", without it " << describe(beforeHand);
    boost::filesystem::remove("screenshots/" + Gallery + "lights_without_hand.png");
}

TEST_F(GalleryTest, WithDynamicShadowsTheDungeonStillDraws)
{
    // The settings turn the scene's shadows on (texture shadows that the game's one-pass
    // materials read themselves): the dungeon draws as it does without them rather than
    // black (it did when the engine split the passes into stages and lost their texture).
    // GalleryLightTest checks the shadows themselves.
    boost::filesystem::create_directories(mDir.path() + "user/cfg/");
    std::ofstream(mDir.path() + "user/cfg/config.cfg", std::ios::binary)
        << "[Configuration]\n[Audio]\nDynamic Shadows\tYes\n[/Audio]\n[/Configuration]\n";
    ASSERT_NO_FATAL_FAILURE(startGallery());
    EXPECT_TRUE(scene()->isShadowTechniqueTextureBased() && scene()->isShadowTechniqueAdditive());
    const Ogre::Vector3 lamp(12.0f, CreaturesY + 1.0f, 0.0f);
    mStack->renderManager()->getCreatureSceneNode()->setVisible(false, true);
    mStack->renderManager()->moveMouseLight(lamp.x - 3.0f, lamp.y);
    usualCamera(lamp.x, lamp.y);
    const Ogre::Image image = shot("shadows");
    int x = 0;
    int y = 0;
    ASSERT_TRUE(project(Ogre::Vector3(lamp.x - 3.0f, lamp.y, 0.0f), x, y));
    const Ogre::ColourValue floor = picture::meanAround(image, x, y, 6);
    std::cout << "[ gallery  ] with shadows, the floor under the hand " << describe(floor) << "\n";
    EXPECT_GT(brightness(floor), 20.0f / 255) << describe(floor);
    expectNoMissingLooks();
}

TEST_F(GalleryTest, EveryShippedLevelFromItsStartingCamera)
{
    std::vector<std::string> levels;
    for (const char* folder : {"levels/skirmish/", "levels/multiplayer/"})
        for (const auto& entry : boost::filesystem::directory_iterator(std::string(BD_DATA_DIR) + folder))
            if (entry.path().extension() == ".level")
                levels.push_back(entry.path().string());
    std::sort(levels.begin(), levels.end());
    ASSERT_FALSE(levels.empty());
    for (const std::string& level : levels)
    {
        SCOPED_TRACE(level);
        // The keeper plays the first human seat; the other human seats of a level for several
        // players are played by the computer, as a lobby would set them.
        std::ifstream in(level, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        const std::string human = "player\tHuman";
        size_t at = content.find(human);
        if (at != std::string::npos)
            at = content.find(human, at + human.size());
        while (at != std::string::npos)
        {
            content.replace(at, human.size(), "player\tAI");
            at = content.find(human, at);
        }
        const std::string copy = mDir.path() + boost::filesystem::path(level).filename().string();
        std::ofstream(copy, std::ios::binary) << content;
        ASSERT_NO_FATAL_FAILURE(start(copy));
        shot("level_" + boost::filesystem::path(level).stem().string());
        expectNoMissingLooks();
        mStack.reset();
    }
}
} // namespace

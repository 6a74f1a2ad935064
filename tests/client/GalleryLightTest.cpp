// The gallery's light and shadows: a small hall of claimed floor with one map light, a wall
// block and a creature beside it, drawn by the client as the program sets it up, with the
// "Dynamic Shadows" setting off and on. Proves that with shadows on the wall and the creature
// darken the floor on their far side from the map light, and the creature from the hand's
// light (the same floor is brighter when they throw no shadow), while the light's pool stays
// brighter than the floor away from it; with shadows off nothing is shaded and the pool is
// the same. Pictures under build/screenshots/gallery/.

#include "../network/LogCapture.h"
#include "CreatureClasses.h"
#include "CriticalLines.h"
#include "GameClientStack.h"
#include "PictureProbes.h"

#include "TestSupport.h"
#include "camera/CameraManager.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "gamemap/GameMap.h"
#include "render/RenderManager.h"

#include <Ogre.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace
{
using picture::describe;

constexpr int W = GameClientStack::Width;
constexpr int H = GameClientStack::Height;

// The hall: rock round a 20 x 12 map of claimed floor (the light at its middle hangs 3 above
// it), a 2 x 2 dirt block east of the light, the creature placed west of it.
constexpr int32_t MapWidth = 20;
constexpr int32_t MapHeight = 12;
const Ogre::Vector3 Lamp(8.0f, 6.0f, 0.0f);
//! The block's tiles are (10, 6) to (11, 7); its west face stands 1.5 tiles east of the light.
constexpr int32_t BlockX = 10;
constexpr int32_t BlockY = 6;
const Ogre::Vector3 CreatureSpot(Lamp.x - 1.2f, Lamp.y, 0.0f);

void writeHallLevel(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out.imbue(std::locale::classic());
    out << "Barrowdeep_Version:0.7.1\n\n[Info]\nName\tLightHall\nDescription\tA lamp, a wall and a creature.\n"
           "TileSet\tDefault\nMusic\tDeep Halls.ogg\nFightMusic\tClash in the Dark.ogg\n[/Info]\n\n"
           "[Seats]\n[Seat]\nseatId\t1\nteamId\t1\nplayer\tHuman\nfaction\tBarrowfolk\nstartingX\t8\n"
           "startingY\t6\ncolorId\t1\ngold\t0\ngoldMined\t0\nmana\t1000\n[SkillDone]\n[/SkillDone]\n"
           "[SkillNotAllowed]\n[/SkillNotAllowed]\n[SkillPending]\n[/SkillPending]\n[/Seat]\n[/Seats]\n\n"
           "[Goals]\n[/Goals]\n\n";
    out << "[Tiles]\n" << MapWidth << " " << MapHeight << "\n";
    for (int32_t x = 0; x < MapWidth; ++x)
        for (int32_t y = 0; y < MapHeight; ++y)
        {
            const bool border = x == 0 || y == 0 || x == MapWidth - 1 || y == MapHeight - 1;
            const bool block = x >= BlockX && x <= BlockX + 1 && y >= BlockY && y <= BlockY + 1;
            out << x << "\t" << y << "\t" << (border ? "3\t100" : block ? "1\t100" : "1\t0\t1") << "\n";
        }
    out << "[/Tiles]\n\n[Rooms]\n[/Rooms]\n\n[Traps]\n[/Traps]\n\n[Lights]\n"
        << Lamp.x << "\t" << Lamp.y << "\t3\t0.6\t0.45\t0.3\t0\t0\t0\t12\t1\t0.1\t0.01\n[/Lights]\n\n[Creatures]\n";
    const auto classes = creatureClasses();
    const auto creature = classes.empty() ? std::pair<std::string, std::string>() : classes.front();
    out << "1\t" << creature.first << "1\t" << creature.second << "\t" << CreatureSpot.x << "\t" << CreatureSpot.y
        << "\t0\t" << creature.first << "\t1\t0\tmax\t100\t0\t0\tnone\tnone\tnullSkillType\tnone\t0\n";
    out << "[/Creatures]\n\n[Spells]\n[/Spells]\n\n[CraftedTraps]\n[/CraftedTraps]\n\n[SkillEntity]\n"
           "[/SkillEntity]\n\n[GiftBoxEntity]\n[/GiftBoxEntity]\n\n[Missiles]\n[/Missiles]\n\n[TreasuryObject]\n"
           "[/TreasuryObject]\n\n[Chickens]\n[/Chickens]\n\n[Scripts]\n[/Scripts]\n";
}

//! Whether every entity under the node throws shadows.
void setCastShadows(Ogre::SceneNode* node, bool cast)
{
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        object->setCastShadows(cast);
    for (Ogre::Node* child : node->getChildren())
        if (auto* childNode = dynamic_cast<Ogre::SceneNode*>(child))
            setCastShadows(childNode, cast);
}

float brightness(const Ogre::ColourValue& c) { return (c.r + c.g + c.b) / 3.0f; }

//! A setting of "Dynamic Shadows" and what it must show.
struct ShadowCase
{
    const char* setting;
    bool shadowsDrawn;
    const char* picture;
};

void PrintTo(const ShadowCase& c, std::ostream* out) { *out << "Dynamic Shadows " << c.setting; }

class GalleryLightTest : public ::testing::TestWithParam<ShadowCase>
{
protected:
    void SetUp() override
    {
        boost::system::error_code ec;
        boost::filesystem::create_directories("screenshots/gallery/", ec);
        boost::filesystem::create_directories(mDir.path() + "user/cfg/");
        std::ofstream(mDir.path() + "user/cfg/config.cfg", std::ios::binary)
            << "[Configuration]\n[Audio]\nDynamic Shadows\t" << GetParam().setting << "\n[/Audio]\n[/Configuration]\n";
        const std::string level = mDir.path() + "LightHall.level";
        writeHallLevel(level);
        mStack = std::make_unique<GameClientStack>(mDir.path() + "user/");
        ASSERT_TRUE(mStack->startGame(level, 3, 60.0)) << "the level did not start on the client";
        mStack->clientMap()->setGamePaused(true);
        mStack->renderManager()->toggleHandVisibility();
        mStack->startCulling();
    }

    void TearDown() override
    {
        mStack.reset();
        expectNoCriticalLinesButTheMenus(mLog);
    }

    Ogre::Camera* camera() { return mStack->cameras()->getActiveCamera(); }

    //! The game's usual view: tilted 25 degrees from straight down, 16 above the ground.
    void usualCamera(float x, float y)
    {
        const float height = 16.0f;
        const float back = height * std::tan(Ogre::Degree(25).valueRadians());
        mStack->cameras()->setCameraPositionAndRotation(Ogre::Vector3(x, y - back, height), Ogre::Vector3(25, 0, 0));
    }

    Ogre::Image shot(const std::string& name)
    {
        // The creature stays where the picture wants it, whatever the game did meanwhile.
        mCreatureNode->setPosition(CreatureSpot);
        for (int frame = 0; frame < 2; ++frame)
            mStack->renderFrame();
        return mStack->screenshot("gallery/" + name);
    }

    Ogre::ColourValue floorAt(const Ogre::Image& image, const Ogre::Vector3& at)
    {
        int x = 0;
        int y = 0;
        EXPECT_TRUE(picture::project(camera(), at, x, y, W, H));
        return picture::meanAround(image, x, y, 3);
    }

    networktest::LogCapture mLog;
    TestSupport::TempDir mDir;
    std::unique_ptr<GameClientStack> mStack;
    Ogre::SceneNode* mCreatureNode = nullptr;
};

TEST_P(GalleryLightTest, WallsAndCreaturesShadeTheFloorAndThePoolStays)
{
    const ShadowCase& param = GetParam();
    GameMap* map = mStack->clientMap();
    ASSERT_EQ(map->getCreatures().size(), 1u);
    Creature* creature = *map->getCreatures().begin();
    mCreatureNode = creature->getEntityNode();
    ASSERT_NE(mCreatureNode, nullptr);
    RenderManager::rrOrientEntityToward(creature, Ogre::Vector3::NEGATIVE_UNIT_Y);
    Ogre::SceneManager* scene = mStack->renderManager()->getSceneManager();
    EXPECT_EQ(scene->isShadowTechniqueTextureBased() && scene->isShadowTechniqueAdditive(), param.shadowsDrawn);
    // The creature's lit pass (its material is an outlined copy made after start-up) reads
    // its shadow textures exactly when the setting is on.
    Ogre::Entity* body = nullptr;
    for (Ogre::MovableObject* object : mCreatureNode->getAttachedObjects())
        if (body == nullptr)
            body = dynamic_cast<Ogre::Entity*>(object);
    ASSERT_NE(body, nullptr);
    const std::string material = body->getSubEntity(0)->getMaterialName();
    int litPasses = 0;
    for (Ogre::Pass* pass : body->getSubEntity(0)->getMaterial()->getTechnique(0)->getPasses())
    {
        if (!pass->hasFragmentProgram())
            continue;
        const Ogre::GpuProgramParametersSharedPtr params = pass->getFragmentProgramParameters();
        const Ogre::GpuConstantDefinition* flag = params->_findNamedConstantDefinition("shadowingEnabled");
        if (flag == nullptr)
            continue;
        ++litPasses;
        EXPECT_EQ(*params->getIntPointer(flag->physicalIndex), param.shadowsDrawn ? 1 : 0) << material;
    }
    EXPECT_EQ(litPasses, 1) << material;

    std::vector<Ogre::SceneNode*> casters{mCreatureNode};
    for (int32_t dx = 0; dx < 2; ++dx)
        for (int32_t dy = 0; dy < 2; ++dy)
        {
            Tile* tile = map->getTile(BlockX + dx, BlockY + dy);
            ASSERT_NE(tile, nullptr);
            ASSERT_NE(tile->getEntityNode(), nullptr);
            casters.push_back(tile->getEntityNode());
        }

    // Each scene is drawn, then drawn again while nothing throws a shadow; the floor behind
    // a caster, seen from a light, is compared. First the lamp alone (the hand's light off in
    // a corner): west of the creature, east of the block. Then the hand's light just north of
    // the creature as well: south of it.
    struct Spot
    {
        const char* what;
        Ogre::Vector3 at;
    };
    struct Scene
    {
        std::string picture;
        Ogre::Vector3 handLight;
        std::vector<Spot> behind;
    };
    const std::string name = param.picture;
    const Scene scenes[] = {
        {name, Ogre::Vector3(1.0f, 1.0f, 0.0f),
         {{"behind the creature", Ogre::Vector3(CreatureSpot.x - 0.45f, CreatureSpot.y, 0.0f)},
          {"behind the wall", Ogre::Vector3(BlockX + 2.2f, Lamp.y + 0.5f, 0.0f)}}},
        {name + "_hand", CreatureSpot + Ogre::Vector3(0.0f, 1.2f, 0.0f),
         {{"behind the creature from the hand's light", CreatureSpot + Ogre::Vector3(0.0f, -0.5f, 0.0f)}}},
    };
    usualCamera(Lamp.x, Lamp.y);
    Ogre::Image lampOnly;
    for (const Scene& view : scenes)
    {
        mStack->renderManager()->moveMouseLight(view.handLight.x, view.handLight.y);
        const Ogre::Image image = shot(view.picture);
        if (view.picture == name)
            lampOnly = image;
        for (Ogre::SceneNode* node : casters)
            setCastShadows(node, false);
        const Ogre::Image unshaded = shot(view.picture + "_without_casters");
        for (Ogre::SceneNode* node : casters)
            setCastShadows(node, true);
        boost::filesystem::remove("screenshots/gallery/" + view.picture + "_without_casters.png");

        for (const Spot& spot : view.behind)
        {
            const Ogre::ColourValue shaded = floorAt(image, spot.at);
            const Ogre::ColourValue plain = floorAt(unshaded, spot.at);
            std::cout << "[ gallery  ] " << param.setting << ": floor " << spot.what << " " << describe(shaded)
                      << ", without the shadow " << describe(plain) << "\n";
            if (param.shadowsDrawn)
                EXPECT_LT(brightness(shaded), 0.85f * brightness(plain))
                    << spot.what << " " << describe(shaded) << ", without the shadow " << describe(plain);
            else
                EXPECT_LT(picture::distance(shaded, plain), 3.0f / 255)
                    << spot.what << " " << describe(shaded) << ", without casters " << describe(plain);
        }
    }

    // The pool: the floor under the lamp (beside the creature) against the floor 7.6 tiles off.
    const Ogre::ColourValue pool = floorAt(lampOnly, Lamp + Ogre::Vector3(0.0f, -0.8f, 0.0f));
    const Ogre::ColourValue away = floorAt(lampOnly, Lamp + Ogre::Vector3(7.0f, -3.0f, 0.0f));
    std::cout << "[ gallery  ] " << param.setting << ": pool " << describe(pool) << ", away " << describe(away) << "\n";
    EXPECT_GT(brightness(pool), 1.6f * brightness(away)) << "pool " << describe(pool) << ", away " << describe(away);
    EXPECT_GT(brightness(away), 12.0f / 255) << describe(away);
}

INSTANTIATE_TEST_SUITE_P(DynamicShadows, GalleryLightTest,
    ::testing::Values(ShadowCase{"No", false, "light_hall"}, ShadowCase{"Yes", true, "light_hall_shadows"}),
    [](const ::testing::TestParamInfo<ShadowCase>& info) { return std::string(info.param.shadowsDrawn ? "On" : "Off"); });
} // namespace

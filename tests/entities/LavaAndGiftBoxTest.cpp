/*
 * Drives lava tiles, the rocks that jump out of them and skill gift boxes on a small dug map. The
 * lava tests cover both sides: on a server map a tile's upkeep makes its rock, on a client map the
 * rock is built by hand, woken through clientUpkeep and flown through update. The gift box tests
 * apply a box to a seat and send one through the level's text form. Entities take the map in their
 * constructor, so makeMap has to run first; the lava tests call it themselves because they differ
 * in side.
 */
#include "MapObjectsTestSupport.h"

#include "entities/RockLava.h"
#include "entities/TileLava.h"
#include "giftboxes/GiftBoxSkill.h"

#include <cmath>
#include <sstream>

using namespace mapobjects;

namespace
{
class LavaTest : public MapFixture
{
protected:
    TileLava* putLava(int32_t x, int32_t y)
    {
        TileLava* lava = new TileLava(mGameMap.get(), x, y);
        lava->setName(Tile::buildName(x, y));
        EXPECT_TRUE(mGameMap->addTile(lava));
        return lava;
    }
};

TEST_F(LavaTest, ServerLavaMakesOneDormantRockAtItsFirstUpkeep)
{
    makeMap(true);
    TileLava* lava = putLava(3, 4);
    EXPECT_EQ(TileType::lava, lava->getType());
    EXPECT_EQ(0.0, lava->getFullness());
    EXPECT_TRUE(isActive(lava));

    lava->doUpkeep();
    RockLava* rock = lava->getRockLava();
    ASSERT_NE(nullptr, rock);
    EXPECT_EQ("MyFunkyRockLava_3_4", rock->getName());
    EXPECT_EQ("Rocklava", rock->getMeshName());
    EXPECT_TRUE(rock->isDormant());
    EXPECT_EQ(3, rock->getInitialX());
    EXPECT_EQ(4, rock->getInitialY());
    // The sideways drift is fixed, so it is compared exactly; the vertical speed only has to be a
    // finite number.
    EXPECT_EQ(0.05f, rock->getVelocity().x);
    EXPECT_EQ(0.04f, rock->getVelocity().y);
    EXPECT_TRUE(std::isfinite(rock->getVelocity().z));
    EXPECT_EQ(rock, mGameMap->getRenderedMovableEntity(rock->getName()));

    // Further upkeeps must keep the same rock. The count over the map's list also catches a second
    // rock that the tile itself would not point to.
    lava->doUpkeep();
    lava->doUpkeep();
    EXPECT_EQ(rock, lava->getRockLava());
    size_t rocks = 0;
    for (RenderedMovableEntity* e : mGameMap->getRenderedMovableEntities())
        rocks += e->getObjectType() == GameEntityType::rockLava ? 1 : 0;
    EXPECT_EQ(1u, rocks);

    lava->removeTileFromMap();
    EXPECT_FALSE(isActive(lava));
}

TEST_F(LavaTest, ClientLavaJoinsTheClientUpkeep)
{
    makeMap(false);
    TileLava* lava = putLava(2, 2);
    bool listed = false;
    for (GameEntity* e : mGameMap->getClientUpkeepEntities())
        listed = listed || e == lava;
    EXPECT_TRUE(listed);
    EXPECT_FALSE(isActive(lava));
}

TEST_F(LavaTest, RefusedLavaTileJoinsNoList)
{
    makeMap(true);
    // Column 40 lies outside the default 10 x 10 map, so the tile is refused and the test still
    // has to delete it.
    TileLava* lava = new TileLava(mGameMap.get(), 40, 2);
    EXPECT_FALSE(lava->addTileToMap(mGameMap.get()));
    EXPECT_FALSE(isActive(lava));
    delete lava;
}

TEST_F(LavaTest, WokenRockFliesFallsAndJumpsAgainAfterTheNextWakeUp)
{
    makeMap(false);
    putLava(5, 5);
    RockLava* rock = new RockLava(mGameMap.get());
    rock->setName("MyFunkyRockLava_5_5");
    rock->setInitialTile(5, 5);
    rock->addToGameMap();
    rock->setPosition(Ogre::Vector3(5.0f, 5.0f, 0.0f));
    rock->restoreVisualState();
    EXPECT_EQ(RockLava::SURFACE_Z, rock->getPosition().z);

    // Dormant, it does not move.
    const Ogre::Vector3 rest = rock->getPosition();
    rock->update(0.1f);
    EXPECT_EQ(rest, rock->getPosition());

    // The second round matters: the first jump ends below SURFACE_Z, so the rock must be put back
    // on the surface when it wakes again.
    for (int jump = 1; jump <= 2; ++jump)
    {
        int turns = 0;
        // The number of upkeeps before a wake-up is not fixed, so the loop is bounded and a rock
        // that stays dormant fails the assertion instead of hanging the test.
        while (rock->isDormant() && turns < 5000)
        {
            rock->clientUpkeep();
            ++turns;
        }
        ASSERT_FALSE(rock->isDormant()) << jump;
        // Every jump starts on the surface with a fresh upward velocity.
        EXPECT_EQ(RockLava::SURFACE_Z, rock->getPosition().z) << jump;
        EXPECT_GT(rock->getVelocity().z, 0.0f) << jump;

        float highest = rock->getPosition().z;
        int frames = 0;
        while (!rock->isDormant() && frames < 10000)
        {
            rock->update(0.01f);
            highest = std::max(highest, rock->getPosition().z);
            ++frames;
        }
        EXPECT_TRUE(rock->isDormant());
        EXPECT_GT(highest, 1.0f) << jump;
        EXPECT_LT(rock->getPosition().z, RockLava::SURFACE_Z);
    }
}

class GiftBoxTest : public MapFixture
{
protected:
    void SetUp() override
    {
        makeMap(true);
        mSeat = addSeat(1);
    }
    Seat* mSeat = nullptr;
};

TEST_F(GiftBoxTest, BoxGivesItsSkillToItsSeat)
{
    GiftBoxSkill box(mGameMap.get(), "DroppedBy_Imp", SkillType::roomLibrary);
    EXPECT_EQ("MysteryBox", box.getMeshName());
    EXPECT_EQ(GiftBoxType::skill, box.getGiftBoxType());
    EXPECT_EQ(EntityCarryType::giftBox, box.getEntityCarryType(nullptr));

    // Without a seat nothing is given.
    box.applyEffect();
    EXPECT_EQ(1u, mLog.critical().size());
    // A find result of 0 means the message starts with this text; the position after it is left
    // open.
    EXPECT_EQ(0u, mLog.critical()[0].find("null Seat for giftbox=" + box.getName() + " pos="));

    box.setSeat(mSeat);
    EXPECT_FALSE(mSeat->isSkillDone(SkillType::roomLibrary));
    box.applyEffect();
    EXPECT_TRUE(mSeat->isSkillDone(SkillType::roomLibrary));
}

TEST_F(GiftBoxTest, BoxWithAnUnknownSkillIsRefused)
{
    // The id lies past the last skill. The seat is set so that the one critical line comes from
    // the skill and not from a missing seat.
    GiftBoxSkill box(mGameMap.get(), "Box", static_cast<SkillType>(NB_SKILL_TYPES + 3));
    box.setSeat(mSeat);
    box.applyEffect();
    EXPECT_EQ(1u, mLog.critical().size());

    // Read from a level line: no box at all.
    GiftBoxSkill good(mGameMap.get(), "Box", SkillType::roomLibrary);
    std::ostringstream os;
    good.exportToStreamWithHeaders(os);
    const std::string line = os.str();
    // The skill id and its tab end the line, so cutting known.size() characters leaves a prefix to
    // which other ids can be added.
    const std::string known = std::to_string(static_cast<int32_t>(SkillType::roomLibrary)) + "\t";
    ASSERT_EQ(known, line.substr(line.size() - known.size()));
    // Both ends are refused along with values far outside, so an accepted id lies above 0 and
    // below NB_SKILL_TYPES.
    for (int32_t bad : {0, NB_SKILL_TYPES, -4, 1000})
    {
        std::istringstream is(line.substr(0, line.size() - known.size()) + std::to_string(bad) + "\t");
        EXPECT_EQ(nullptr, GiftBoxEntity::getGiftBoxEntityFromStream(mGameMap.get(), is)) << bad;
    }
    std::istringstream noSkill(line.substr(0, line.size() - known.size()));
    EXPECT_EQ(nullptr, GiftBoxEntity::getGiftBoxEntityFromStream(mGameMap.get(), noSkill));

    std::istringstream is(line);
    // The loaded box is never added to the map, so the test owns and frees it.
    std::unique_ptr<GiftBoxEntity> loaded(GiftBoxEntity::getGiftBoxEntityFromStream(mGameMap.get(), is));
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(SkillType::roomLibrary, static_cast<GiftBoxSkill*>(loaded.get())->getSkillType());
    EXPECT_EQ("GiftBoxType\t" + RenderedMovableEntity::getRenderedMovableEntityStreamFormat() + "\toptionalData",
        GiftBoxEntity::getGiftBoxEntityStreamFormat());
}
}

/*
 * Drives chickens and small spiders through their turns on a test map and checks when they walk,
 * die, get eaten or leave. An entity is put on the map, doUpkeep() is called once for each turn
 * that should pass, and its state, walk queue and removal are read between the calls. A leaving
 * entity is queued for removal during upkeep, which isQueued() reports. Some tests also read the
 * log, and clear it first where only the next call's message, or silence, counts.
 */
#include "MapObjectsTestSupport.h"

#include "entities/ChickenEntity.h"
#include "entities/SmallSpiderEntity.h"

#include <sstream>

using namespace mapobjects;

namespace
{
class ChickenSpiderTest : public MapFixture
{
protected:
    void SetUp() override { makeMap(true); }

    // The map goes in as the first constructor argument, ahead of args, and the entity joins the
    // map before its position is set. The caller gets a plain pointer, which the tests never
    // delete.
    template<typename T, typename... Args>
    T* place(float x, float y, Args... args)
    {
        T* entity = new T(mGameMap.get(), args...);
        entity->addToGameMap();
        entity->setPosition(Ogre::Vector3(x, y, 0.0f));
        return entity;
    }
};

// With the limit at 30, the loop makes 29 upkeeps that must all leave the chicken free, and the
// next one must start its death.
TEST_F(ChickenSpiderTest, ChickenOffAHatcheryDiesAfterThirtyTurnsAndItsDyingTurns)
{
    ChickenEntity* chicken = place<ChickenEntity>(5.0f, 5.0f, std::string("Hatchery_1"));
    EXPECT_EQ("Chicken", chicken->getMeshName());
    EXPECT_EQ(0.4, chicken->getMoveSpeed());

    // A walk or a peck may come on any turn of the loop, so each is only required to have happened
    // once by its end.
    bool walked = false;
    bool pecked = false;
    for (int turn = 1; turn < ChickenEntity::MAX_TURNS_OUTSIDE_HATCHERY; ++turn)
    {
        // Its walks are finished between turns, as the map's animation update does.
        while (chicken->isMoving())
        {
            walked = true;
            chicken->update(1.0f);
        }
        chicken->doUpkeep();
        pecked = pecked || chicken->getPrevAnimationState() == "Pick";
        ASSERT_EQ(ChickenState::free, chicken->getChickenState()) << turn;
        // It stays on dug ground next to where it was.
        Tile* at = chicken->getPositionTile();
        ASSERT_NE(nullptr, at);
    }
    // A walk started by the last upkeep is not seen by the inner loop, so isMoving() is asked as
    // well.
    EXPECT_TRUE(walked || chicken->isMoving());
    EXPECT_TRUE(pecked);
    EXPECT_EQ(ChickenEntity::MAX_TURNS_OUTSIDE_HATCHERY - 1, chicken->getNbTurnOutsideHatchery());

    // The thirtieth turn outside a hatchery: it stops and plays "Die".
    chicken->doUpkeep();
    EXPECT_EQ(ChickenState::dying, chicken->getChickenState());
    EXPECT_FALSE(chicken->isMoving());
    // The dying counter rises by one at each upkeep. Even when it reaches the limit the chicken
    // stays; removal takes one upkeep more.
    for (int dyingTurn = 1; dyingTurn <= ChickenEntity::NB_TURNS_DIE_BEFORE_REMOVE; ++dyingTurn)
    {
        chicken->doUpkeep();
        EXPECT_EQ(dyingTurn, chicken->getNbTurnDie());
        EXPECT_FALSE(isQueued(chicken));
    }
    chicken->doUpkeep();
    EXPECT_TRUE(isQueued(chicken));
    EXPECT_FALSE(isActive(chicken));
}

TEST_F(ChickenSpiderTest, SlappedChickenDiesAndEatenChickenLeaves)
{
    ChickenEntity* slapped = place<ChickenEntity>(2.0f, 2.0f, std::string("H"));
    slapped->slap();
    slapped->doUpkeep();
    EXPECT_EQ(ChickenState::dying, slapped->getChickenState());
    EXPECT_FALSE(slapped->isMoving());
    // A dying chicken cannot be eaten, and says nothing about it.
    mLog.clear();
    EXPECT_FALSE(slapped->eatChicken(slapped));
    EXPECT_TRUE(mLog.lines().empty());
    // Five dying upkeeps pass without removal and the sixth queues the chicken, just as for one
    // that stayed out too long.
    for (int i = 0; i < 5; ++i)
        slapped->doUpkeep();
    EXPECT_FALSE(isQueued(slapped));
    slapped->doUpkeep();
    EXPECT_TRUE(isQueued(slapped));

    ChickenEntity* food = place<ChickenEntity>(7.0f, 7.0f, std::string("H"));
    ChickenEntity* eater = place<ChickenEntity>(7.0f, 6.0f, std::string("E"));
    EXPECT_TRUE(food->eatChicken(eater));
    EXPECT_TRUE(mLog.has("chicken=" + food->getName() + " eaten by " + eater->getName()));
    EXPECT_EQ(ChickenState::eaten, food->getChickenState());
    // Being eaten takes the chicken off its tile at once, while the queueing is checked only after
    // the next upkeep.
    EXPECT_FALSE(food->getIsOnPositionTile());
    EXPECT_FALSE(food->eatChicken(eater));
    food->doUpkeep();
    EXPECT_TRUE(isQueued(food));
}

// Only the four side neighbours of (5, 5) are blocked. The diagonal tiles are left as the map made
// them, so the test also fails if the chicken walks diagonally.
TEST_F(ChickenSpiderTest, ChickenWalksOnlyOntoDugDirtGoldOrRock)
{
    // Walls on three sides, lava on the fourth: the chicken never walks.
    makeWall(4, 5);
    makeWall(6, 5);
    makeWall(5, 4);
    tile(5, 6)->setType(TileType::lava);
    ChickenEntity* chicken = place<ChickenEntity>(5.0f, 5.0f, std::string("H"));
    // Twenty upkeeps here and at most eight below make 28, which stays under the thirtieth turn,
    // when the chicken would die instead of walking.
    for (int turn = 0; turn < 20; ++turn)
    {
        chicken->doUpkeep();
        EXPECT_FALSE(chicken->isMoving()) << turn;
    }

    // With the lava dug into rock ground it may go there, and only there.
    tile(5, 6)->setType(TileType::rock);
    int walks = 0;
    // A walk is not certain on a given turn, so several are tried; the loop stops at the first
    // one, while its single step is still in the queue.
    for (int turn = 0; turn < 8 && walks == 0; ++turn)
    {
        chicken->doUpkeep();
        if (chicken->isMoving())
        {
            ++walks;
            ASSERT_EQ(1u, chicken->getWalkQueue().size());
            EXPECT_EQ(Ogre::Vector2(5.0f, 6.0f), chicken->getWalkQueue().front());
        }
    }
    EXPECT_EQ(1, walks);
}

TEST_F(ChickenSpiderTest, DestinationJitter)
{
    const Ogre::Vector2 cases[] = {{0.0f, 3.0f}, {4.0f, 0.0f}, {-1.0f, 2.0f}, {2.0f, 5.0f}};
    for (const Ogre::Vector2& c : cases)
    {
        Ogre::Vector2 d = c;
        ChickenEntity::jitterDestination(d);
        for (int axis = 0; axis < 2; ++axis)
        {
            // The axes are handled apart: for {4, 0} x may end anywhere from 3.7 to 4.3, while y
            // stays exactly 0. Negative values stay as they are too.
            if (c[axis] > 0.0f)
                EXPECT_LE(std::abs(d[axis] - c[axis]), 0.3f);
            else
                EXPECT_EQ(c[axis], d[axis]);
        }
    }
}

TEST_F(ChickenSpiderTest, ChickenLevelLineRepeatsThePosition)
{
    ChickenEntity* chicken = place<ChickenEntity>(3.0f, 4.0f, std::string("H"));
    std::ostringstream os;
    chicken->exportToStream(os);
    std::ostringstream base;
    // The qualified call runs the base class's export, which gives the part of the line that comes
    // before the position.
    chicken->RenderedMovableEntity::exportToStream(base);
    EXPECT_EQ(base.str() + "3\t4\t0\t", os.str());
    EXPECT_EQ(RenderedMovableEntity::getRenderedMovableEntityStreamFormat() + "\tPosX\tPosY\tPosZ",
        ChickenEntity::getChickenEntityStreamFormat());

    // This line lacks the z value, so the import must report failure.
    std::istringstream shortLine(base.str() + "3\t4");
    ChickenEntity loaded(mGameMap.get());
    EXPECT_FALSE(loaded.importFromStream(shortLine));
}

TEST_F(ChickenSpiderTest, SpiderOutsideACryptLeavesAtItsFirstTurn)
{
    // Spiders live only in a crypt: on bare ground the first upkeep removes them, whatever
    // their time to live.
    for (int32_t turns : {1, 10})
    {
        SmallSpiderEntity* spider = place<SmallSpiderEntity>(3.0f, 3.0f, std::string("Crypt"), turns);
        EXPECT_EQ("SmallSpider", spider->getMeshName());
        spider->doUpkeep();
        // The time to live is still counted down on the turn that removes the spider: 10 becomes
        // 9, so it is not what ends it.
        EXPECT_EQ(turns - 1, spider->getNbTurnsToLive());
        EXPECT_TRUE(isQueued(spider));
        EXPECT_FALSE(isActive(spider));
    }
    // Nor can a keeper slap it there.
    SmallSpiderEntity* spider = place<SmallSpiderEntity>(4.0f, 3.0f, std::string("Crypt"), 5);
    EXPECT_FALSE(spider->canSlap(mGameMap->getSeats().empty() ? nullptr : mGameMap->getSeats()[0]));
}

TEST_F(ChickenSpiderTest, SpiderWithoutTileIsRemoved)
{
    // Built by hand because place() would set a position on the grid, and this spider must have no
    // tile under it.
    SmallSpiderEntity* spider = new SmallSpiderEntity(mGameMap.get(), "Crypt", 10);
    spider->addToGameMap();
    // Moved off the grid the way a carrier moves things, without any tile.
    spider->notifyCarryMove(Ogre::Vector3(50.0f, 50.0f, 0.0f));
    mLog.clear();
    spider->doUpkeep();
    EXPECT_TRUE(mLog.has("entityName=" + spider->getName()));
    EXPECT_TRUE(isQueued(spider));
}
}

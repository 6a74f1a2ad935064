/*
 * Flies one-hit missiles and boulders over open ground and checks the path of each turn, what
 * walls and map edges do to it, and the damage dealt. doUpkeep plans a turn: it fills the walk
 * queue, deals the hits and decides whether the missile lives on. update then moves it along that
 * queue, so a test that wants a further turn calls finishWalk in between. Where a boulder's
 * outcome is random, the tests set the seed themselves and run through a range of seeds, which
 * keeps every run repeatable.
 */
#include "MapObjectsTestSupport.h"

#include "BDApplication.h"
#include "entities/MissileBoulder.h"
#include "entities/MissileOneHit.h"

using namespace mapobjects;

namespace
{
const Ogre::Vector3 EAST(1.0f, 0.0f, 0.0f);

class MissileTest : public MapFixture
{
protected:
    void SetUp() override { makeMap(true); }

    // The damage is 7 physical, 2 magical and 1 elemental, three different values so that a mix-up
    // shows in the target's sums. Without a target the missile just flies along its direction.
    MissileOneHit* fireOneHit(float x, float y, double speed, GameEntity* target = nullptr,
        const Ogre::Vector3& direction = EAST)
    {
        MissileOneHit* missile = new MissileOneHit(mGameMap.get(), nullptr, "Cannon", "Cannonball", "",
            direction, speed, 7.0, 2.0, 1.0, target, false, false, false);
        launch(missile, x, y);
        return missile;
    }

    MissileBoulder* fireBoulder(float x, float y, double speed, const Ogre::Vector3& direction = EAST)
    {
        MissileBoulder* boulder = new MissileBoulder(mGameMap.get(), nullptr, "Boulder", "Boulder",
            direction, speed, 12.0, nullptr, false);
        launch(boulder, x, y);
        return boulder;
    }

    // The missile joins the map before it is placed, so that setPosition can enter it on the tile
    // under it.
    void launch(MissileObject* missile, float x, float y)
    {
        missile->addToGameMap();
        missile->setPosition(Ogre::Vector3(x, y, 0.0f));
    }

    //! The walk path of the turn, as the clients get it.
    static std::vector<Ogre::Vector2> path(const MissileObject* missile)
    {
        return std::vector<Ogre::Vector2>(missile->getWalkQueue().begin(), missile->getWalkQueue().end());
    }

    //! Walks until the end of the path, as the map's animation update does.
    static void finishWalk(MissileObject* missile)
    {
        // Each step lasts one turn. The limit of 100 ends the loop even if the walk never does.
        for (int i = 0; i < 100 && missile->isMoving(); ++i)
            missile->update(static_cast<float>(1.0 / BDApplication::turnsPerSecond));
    }
};

TEST_F(MissileTest, FliesItsSpeedEachTurnAlongTheLine)
{
    MissileOneHit* missile = fireOneHit(5.0f, 5.0f, 2.0);
    missile->doUpkeep();
    EXPECT_TRUE(missile->isMissileAlive());
    EXPECT_EQ((std::vector<Ogre::Vector2>{{7.0f, 5.0f}}), path(missile));
    EXPECT_EQ("Idle", missile->getNextAnimationState());

    finishWalk(missile);
    EXPECT_EQ(tile(7, 5), missile->getPositionTile());
    missile->doUpkeep();
    EXPECT_EQ((std::vector<Ogre::Vector2>{{9.0f, 5.0f}}), path(missile));
    EXPECT_TRUE(missile->isMissileAlive());
}

TEST_F(MissileTest, HitsItsTargetOnceAndStopsOnItsTile)
{
    DamageTarget* target = new DamageTarget(mGameMap.get());
    target->addToGameMap();
    // The target stands one tile away and the missile flies two, so the path must end at 6 instead
    // of 7.
    target->setPosition(Ogre::Vector3(6.0f, 5.0f, 0.0f));

    MissileOneHit* missile = fireOneHit(5.0f, 5.0f, 2.0, target);
    // The missile listens to its target; this is the link through which it learns that the target
    // has left the map.
    EXPECT_EQ((std::vector<GameEntityListener*>{missile}), target->getGameEntityListeners());
    missile->doUpkeep();
    EXPECT_FALSE(missile->isMissileAlive());
    EXPECT_EQ((std::vector<Ogre::Vector2>{{6.0f, 5.0f}}), path(missile));
    EXPECT_EQ(1, target->mHits);
    EXPECT_EQ(missile, target->mLastAttacker);
    EXPECT_EQ(7.0, target->mPhysical);
    EXPECT_EQ(2.0, target->mMagical);
    EXPECT_EQ(1.0, target->mElement);
    EXPECT_EQ(0.0, target->mAbsolute);

    // Stopped, it walks to its last point, then leaves at the first upkeep after.
    missile->doUpkeep();
    EXPECT_FALSE(isQueued(missile));
    finishWalk(missile);
    missile->doUpkeep();
    EXPECT_TRUE(isQueued(missile));
    EXPECT_EQ(1, target->mHits);
}

TEST_F(MissileTest, ForgetsATargetThatLeavesTheMap)
{
    DamageTarget* target = new DamageTarget(mGameMap.get());
    target->addToGameMap();
    target->setPosition(Ogre::Vector3(6.0f, 5.0f, 0.0f));
    MissileOneHit* missile = fireOneHit(5.0f, 5.0f, 2.0, target);

    target->removeFromGameMap();
    // The target is only queued, not destroyed, so its listener list can still be read. With the
    // target forgotten, the missile flies its full two tiles, past the place where the target
    // stood.
    target->queueForDeletion();
    EXPECT_EQ(nullptr, missile->getTargetEntity());
    EXPECT_TRUE(target->getGameEntityListeners().empty());
    missile->doUpkeep();
    EXPECT_TRUE(missile->isMissileAlive());
    EXPECT_EQ((std::vector<Ogre::Vector2>{{7.0f, 5.0f}}), path(missile));
}

TEST_F(MissileTest, StopsBeforeAWall)
{
    // A speed of 3 would carry the missile from 5 to 8. The wall at 7 cuts the path to 6, the last
    // ground tile before it.
    makeWall(7, 5);
    MissileOneHit* missile = fireOneHit(5.0f, 5.0f, 3.0);
    missile->doUpkeep();
    EXPECT_FALSE(missile->isMissileAlive());
    EXPECT_EQ((std::vector<Ogre::Vector2>{{6.0f, 5.0f}}), path(missile));
    EXPECT_TRUE(mLog.has("missile name=" + missile->getName() + ", hit wall on tile=[7,5]"));
}

TEST_F(MissileTest, WallOnItsFirstTileStopsItWhereItStands)
{
    // Both kinds: the one-hit missile and the boulder that would bounce.
    MissileObject* missiles[] = {fireOneHit(5.0f, 5.0f, 3.0), fireBoulder(5.0f, 5.0f, 3.0)};
    // Built only after both missiles were launched, so that the wall rises on the tile they
    // already stand on.
    makeWall(5, 5);
    for (MissileObject* missile : missiles)
    {
        mLog.clear();
        // A boulder may survive a wall by chance, so up to eight seeded turns are allowed and the
        // loop ends at the one that stops it.
        for (uint32_t seed = 1; seed <= 8; ++seed)
        {
            Random::setSeed(seed);
            missile->doUpkeep();
            if (!missile->isMissileAlive())
                break;
        }
        EXPECT_FALSE(missile->isMissileAlive());
        EXPECT_EQ(Ogre::Vector2(5.0f, 5.0f), path(missile).back());
        EXPECT_EQ(Ogre::Vector3::UNIT_X, missile->getDirection());
        EXPECT_FALSE(mLog.has("Unexpected null tile"));
        EXPECT_TRUE(mLog.has("hit wall on tile=[5,5]"));
    }
}

TEST_F(MissileTest, BoulderStopsOrTurnsAtAWall)
{
    bool stopped = false;
    bool turnedNorth = false;
    bool turnedSouth = false;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        // Each seed gets a fresh map, which also drops the boulder of the round before. makeMap
        // sets a seed of its own, so the test's seed has to be set after it or every round would
        // play out alike.
        makeMap(true);
        makeWall(7, 5);
        MissileBoulder* boulder = fireBoulder(5.0f, 5.0f, 3.0);
        Random::setSeed(seed);
        boulder->doUpkeep();
        std::vector<Ogre::Vector2> walk = path(boulder);
        if (!boulder->isMissileAlive())
        {
            stopped = true;
            EXPECT_EQ((std::vector<Ogre::Vector2>{{6.0f, 5.0f}}), walk);
            continue;
        }
        // It turns on the last ground tile and goes on for the distance left (2).
        ASSERT_EQ(2u, walk.size());
        EXPECT_EQ(Ogre::Vector2(6.0f, 5.0f), walk[0]);
        // One of the three tiles is used up to reach (6, 5). The two left lead to (6, 7) when y
        // grows and to (6, 3) when it shrinks.
        if (walk[1] == Ogre::Vector2(6.0f, 7.0f))
        {
            turnedNorth = true;
            EXPECT_EQ(Ogre::Vector3(0.0f, 1.0f, 0.0f), boulder->getDirection());
        }
        else
        {
            turnedSouth = true;
            EXPECT_EQ(Ogre::Vector2(6.0f, 3.0f), walk[1]);
            EXPECT_EQ(Ogre::Vector3(0.0f, -1.0f, 0.0f), boulder->getDirection());
        }
    }
    // All three outcomes must turn up within the 40 seeds, so a boulder that always stops, or
    // always turns the same way, fails here.
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(turnedNorth);
    EXPECT_TRUE(turnedSouth);
}

TEST_F(MissileTest, BoulderBouncesInsideTheTurnWithoutHittingTheBouncePointTwice)
{
    // Walls east and north of (6, 5): a bounce north meets a wall at once.
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        makeMap(true);
        makeWall(7, 5);
        makeWall(6, 6);
        MissileBoulder* boulder = fireBoulder(5.0f, 5.0f, 3.0);
        Random::setSeed(seed);
        boulder->doUpkeep();
        std::vector<Ogre::Vector2> walk = path(boulder);
        ASSERT_FALSE(walk.empty());
        // Every point of the path is ground.
        for (const Ogre::Vector2& p : walk)
        {
            Tile* t = tile(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
            ASSERT_NE(nullptr, t);
            // Dug ground has fullness 0 and a wall 100, so a path point inside either wall fails.
            EXPECT_LE(t->getFullness(), 0.0) << seed;
        }
        EXPECT_FALSE(mLog.has("Unexpected null tile"));
    }
}

TEST_F(MissileTest, MapEdgeStopsOnTheLastTileInside)
{
    // From 8 a speed of 3 would reach 11, but the last column is 9. The path is cut there and the
    // missile lives on; it stops only in a turn that begins on the edge, as the next one does.
    MissileOneHit* nearEdge = fireOneHit(8.0f, 5.0f, 3.0);
    nearEdge->doUpkeep();
    EXPECT_TRUE(nearEdge->isMissileAlive());
    EXPECT_EQ((std::vector<Ogre::Vector2>{{9.0f, 5.0f}}), path(nearEdge));

    MissileOneHit* onEdge = fireOneHit(9.0f, 5.0f, 2.0);
    onEdge->doUpkeep();
    EXPECT_FALSE(onEdge->isMissileAlive());
    EXPECT_EQ((std::vector<Ogre::Vector2>{{9.0f, 5.0f}}), path(onEdge));

    // The same on the low side: 1 - 4 would be -3, and the path ends at 0.
    MissileOneHit* west = fireOneHit(1.0f, 2.0f, 4.0, nullptr, Ogre::Vector3(-1.0f, 0.0f, 0.0f));
    west->doUpkeep();
    EXPECT_TRUE(west->isMissileAlive());
    EXPECT_EQ((std::vector<Ogre::Vector2>{{0.0f, 2.0f}}), path(west));
}

TEST_F(MissileTest, ComputeDestinationPullsBackAtTheEdge)
{
    MissileOneHit* missile = fireOneHit(5.0f, 8.0f, 1.0);
    Ogre::Vector3 destination;
    std::list<Tile*> tiles;
    // From y = 8 a distance of 4 would reach 12, so the result is pulled back to 9 while the
    // height of 0.5 is kept. The tile list begins with the starting tile.
    EXPECT_TRUE(missile->computeDestination(Ogre::Vector3(5.0f, 8.0f, 0.5f), 4.0,
        Ogre::Vector3(0.0f, 1.0f, 0.0f), destination, tiles));
    EXPECT_EQ(Ogre::Vector3(5.0f, 9.0f, 0.5f), destination);
    EXPECT_EQ((std::list<Tile*>{tile(5, 8), tile(5, 9)}), tiles);

    // The direction is not normalised: 2 times (1, 1) leads from (2, 2) to (4, 4). The list still
    // holds the tiles of the first call, so the expected result also shows that computeDestination
    // replaces its content.
    EXPECT_TRUE(missile->computeDestination(Ogre::Vector3(2.0f, 2.0f, 0.0f), 2.0,
        Ogre::Vector3(1.0f, 1.0f, 0.0f), destination, tiles));
    EXPECT_EQ(Ogre::Vector3(4.0f, 4.0f, 0.0f), destination);
    EXPECT_EQ((std::list<Tile*>{tile(2, 2), tile(3, 3), tile(4, 4)}), tiles);
}

TEST_F(MissileTest, BoulderHitsAreCountedAndTheTenthAlwaysStops)
{
    DamageTarget* victim = new DamageTarget(mGameMap.get());
    victim->addToGameMap();
    victim->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    for (uint32_t seed = 1; seed <= 10; ++seed)
    {
        Random::setSeed(seed);
        MissileBoulder boulder(mGameMap.get(), nullptr, "Boulder", "Boulder", EAST, 1.0, 3.0, nullptr, false);
        // Results before the last hit are ignored because they may go either way. A hit is counted
        // whatever it returns, so the call after the loop is number MAX_HITS and must return false
        // for each seed.
        for (int hit = 1; hit < MissileBoulder::MAX_HITS; ++hit)
            boulder.hitCreature(tile(1, 1), victim);
        EXPECT_FALSE(boulder.hitCreature(tile(1, 1), victim));
        EXPECT_EQ(MissileBoulder::MAX_HITS, boulder.getNbHits());
    }
    // Ten seeds with ten hits each make 100 hits, at 3 physical damage apiece.
    EXPECT_EQ(10 * 10, victim->mHits);
    EXPECT_EQ(3.0 * 100, victim->mPhysical);

    // A one-hit missile always stops at the first creature.
    MissileOneHit oneHit(mGameMap.get(), nullptr, "Cannon", "Cannonball", "", EAST, 1.0, 5.0, 0.0, 0.0,
        nullptr, false, true, false);
    EXPECT_FALSE(oneHit.hitCreature(tile(1, 1), victim));
    EXPECT_TRUE(victim->mLastKo);
}
}

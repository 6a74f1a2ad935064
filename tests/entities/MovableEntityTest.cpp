#include "EntityTestFixture.h"

#include "BDApplication.h"
#include "entities/BuildingObject.h"
#include "entities/MovableGameEntity.h"
#include "utils/Helper.h"
#include "utils/Random.h"

#include <algorithm>
#include <limits>
#include <list>

using namespace entitytest;

namespace
{
//! Seconds for which an entity of move speed 1 covers exactly one tile.
float oneTile()
{
    return static_cast<float>(1.0 / BDApplication::turnsPerSecond);
}

//! One turn a second for the test, so that distances are exact in floats.
struct OneTurnPerSecond
{
    OneTurnPerSecond() : mSaved(BDApplication::turnsPerSecond) { BDApplication::turnsPerSecond = 1.0; }
    ~OneTurnPerSecond() { BDApplication::turnsPerSecond = mSaved; }
    double mSaved;
};
}

TEST_F(ServerMapTest, EntityWalksAPathAndTheTileListsFollowIt)
{
    OneTurnPerSecond turns;
    BuildingObject* obj = new BuildingObject(&mMap);
    obj->setName("Walker");
    obj->addToGameMap();
    obj->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    ASSERT_TRUE(tile(1, 1)->hasEntity(obj));
    obj->notifySeatsWithVision({seat(1), seat(3)}, EntityNotificationReason::gameMap);
    mServer.flush();

    std::list<Tile*> tilePath{tile(1, 1), tile(2, 1), tile(3, 1), tile(3, 2)};
    std::vector<Ogre::Vector2> path;
    MovableGameEntity::tilePathToPositions(tilePath, path, true);
    ASSERT_EQ(path, (std::vector<Ogre::Vector2>{{2, 1}, {3, 1}, {3, 2}}));

    obj->setWalkPath("Walk", "Idle", true, true, path, false);
    EXPECT_TRUE(obj->isMoving());

    // The seat that sees it is told the animation, then the path; the computer seat nothing.
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].player, player(1));
    EXPECT_EQ(sent[0].type, ServerNotificationType::setObjectAnimationState);
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Walker");
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Walk");
    EXPECT_TRUE(readField<bool>(sent[0].fields));  // loop
    EXPECT_TRUE(readField<bool>(sent[0].fields));  // play idle
    EXPECT_FALSE(readField<bool>(sent[0].fields)); // no direction yet
    EXPECT_EQ(sent[1].type, ServerNotificationType::animatedObjectSetWalkPath);
    EXPECT_FALSE(readField<bool>(sent[1].fields));
    EXPECT_EQ(readField<std::string>(sent[1].fields), "Walker");
    EXPECT_EQ(readField<std::string>(sent[1].fields), "Walk");
    EXPECT_EQ(readField<std::string>(sent[1].fields), "Idle");
    EXPECT_TRUE(readField<bool>(sent[1].fields));
    EXPECT_TRUE(readField<bool>(sent[1].fields));
    ASSERT_EQ(readField<uint32_t>(sent[1].fields), 3u);
    EXPECT_EQ(readField<float>(sent[1].fields), 2.0f);
    EXPECT_EQ(readField<float>(sent[1].fields), 1.0f);

    // A quarter of a tile: still on (1, 1); then onto (2, 1), reached exactly.
    obj->update(oneTile() / 4);
    EXPECT_TRUE(tile(1, 1)->hasEntity(obj));
    EXPECT_FLOAT_EQ(obj->getPosition().x, 1.25f);
    obj->update(oneTile() * 3 / 4);
    EXPECT_FALSE(tile(1, 1)->hasEntity(obj));
    EXPECT_TRUE(tile(2, 1)->hasEntity(obj));
    EXPECT_EQ(obj->getWalkQueue().size(), 2u);
    EXPECT_EQ(obj->getWalkDirection(), Ogre::Vector3(1, 0, 0));

    obj->update(oneTile());
    EXPECT_TRUE(tile(3, 1)->hasEntity(obj));
    EXPECT_FALSE(tile(2, 1)->hasEntity(obj));

    // Overshooting the last point stops on it and ends the walk once.
    obj->update(oneTile() * 3);
    EXPECT_FALSE(obj->isMoving());
    EXPECT_TRUE(tile(3, 2)->hasEntity(obj));
    EXPECT_FALSE(tile(3, 1)->hasEntity(obj));
    EXPECT_FLOAT_EQ(obj->getPosition().y, 2.0f);
    for (int32_t x = 0; x < 6; ++x)
        for (int32_t y = 0; y < 6; ++y)
            EXPECT_EQ(tile(x, y)->hasEntity(obj), x == 3 && y == 2) << x << "," << y;

    // The end animation follows, facing the last walk direction.
    sent = mServer.flush();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, ServerNotificationType::setObjectAnimationState);
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Walker");
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Idle");
    EXPECT_EQ(obj->getPrevAnimationState(), "Idle");
    EXPECT_TRUE(obj->getNextAnimationState().empty());

    obj->removeFromGameMap();
    EXPECT_FALSE(tile(3, 2)->hasEntity(obj));
    obj->queueForDeletion();
    mMap.processDeletionQueue();
}

TEST_F(ServerMapTest, StoppingAndRepeatingAnimations)
{
    BuildingObject* obj = new BuildingObject(&mMap);
    obj->setName("Stopper");
    obj->addToGameMap();
    obj->setPosition(Ogre::Vector3(0.0f, 0.0f, 0.0f));
    obj->notifySeatsWithVision({seat(2)}, EntityNotificationReason::gameMap);
    mServer.flush();

    // A new entity stopped before any walk plays the initial pending "Idle".
    obj->clearDestinations("Dig", true, false);
    std::vector<RecordingServer::Sent> sent = mServer.flush();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, ServerNotificationType::setObjectAnimationState);
    readField<std::string>(sent[0].fields);
    EXPECT_EQ(readField<std::string>(sent[0].fields), "Idle");
    EXPECT_EQ(sent[1].type, ServerNotificationType::animatedObjectSetWalkPath);
    EXPECT_TRUE(readField<bool>(sent[1].fields));
    EXPECT_EQ(readField<std::string>(sent[1].fields), "Stopper");
    EXPECT_EQ(readField<std::string>(sent[1].fields), "");
    EXPECT_EQ(readField<std::string>(sent[1].fields), "Dig");
    readField<bool>(sent[1].fields);
    readField<bool>(sent[1].fields);
    EXPECT_EQ(readField<uint32_t>(sent[1].fields), 0u);

    // The same looping animation again, without a direction: nothing at all.
    obj->setAnimationState("Sleep", true, Ogre::Vector3::ZERO, true);
    EXPECT_EQ(mServer.flush().size(), 1u);
    obj->update(oneTile());
    double time = obj->getAnimationTime();
    EXPECT_GT(time, 0.0);
    obj->setAnimationState("Sleep", true, Ogre::Vector3::ZERO, true);
    EXPECT_TRUE(mServer.flush().empty());
    EXPECT_EQ(obj->getAnimationTime(), time);

    // A speed-0 style update without a queue leaves the position alone.
    obj->update(oneTile());
    EXPECT_TRUE(tile(0, 0)->hasEntity(obj));

    obj->removeFromGameMap();
    obj->queueForDeletion();
    mMap.processDeletionQueue();
}

// The one test of whether a place lies on the map: a coordinate that is not a number (which
// would round to the first tile) or an infinite or huge one lies on no tile, and a move there is
// refused; the entity stays where it was, on its tile.
TEST_F(ServerMapTest, APlaceThatIsNotANumberOrOffTheMapLiesOnNoTile)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    BuildingObject* obj = new BuildingObject(&mMap);
    obj->setName("Stayer");
    obj->addToGameMap();
    obj->setPosition(Ogre::Vector3(1.0f, 1.0f, 0.0f));
    ASSERT_TRUE(tile(1, 1)->hasEntity(obj));
    const Ogre::Vector3 before = obj->getPosition();

    const Ogre::Vector3 places[] = {{nan, 1.0f, 0.0f}, {1.0f, nan, 0.0f}, {1.0f, 1.0f, nan}, {inf, 1.0f, 0.0f},
        {1.0f, -inf, 0.0f}, {1.0f, 1.0f, inf}, {1e30f, 1e30f, 0.0f}, {-1.6f, 1.0f, 0.0f}};
    for (const Ogre::Vector3& place : places)
    {
        SCOPED_TRACE(Helper::toString(place));
        EXPECT_EQ(mMap.getTileUnder(place), nullptr);
        obj->setPosition(place);
        EXPECT_EQ(obj->getPosition(), before);
        EXPECT_EQ(obj->getPositionTile(), tile(1, 1));
        EXPECT_TRUE(tile(1, 1)->hasEntity(obj));
        EXPECT_FALSE(tile(0, 1)->hasEntity(obj));
    }
    EXPECT_EQ(mMap.getTileUnder(nan, 0.0f), nullptr);
    EXPECT_EQ(mMap.getTileUnder(-1.4f, 0.0f), tile(0, 0));

    // A direction: what can lead from one point of the map to another.
    const float longest = static_cast<float>(std::max(mMap.getMapSizeX(), mMap.getMapSizeY()));
    EXPECT_TRUE(mMap.holdsDirection(Ogre::Vector3::ZERO));
    EXPECT_TRUE(mMap.holdsDirection(Ogre::Vector3(longest, -longest, 0.5f)));
    EXPECT_FALSE(mMap.holdsDirection(Ogre::Vector3(longest + 1.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(mMap.holdsDirection(Ogre::Vector3(0.0f, 0.0f, nan)));
    EXPECT_FALSE(mMap.holdsDirection(Ogre::Vector3(-inf, 0.0f, 0.0f)));
}

TEST(MovableGameEntityDrop, OnlyPositiveCoordinatesAreJittered)
{
    GameMap map(false, GameMapType::gameMap);
    BuildingObject obj(&map);
    Random::setSeed(42);
    Ogre::Vector3 p(2.0f, 0.0f, 0.0f);
    obj.correctDropPosition(p);
    EXPECT_NE(p.x, 2.0f);
    EXPECT_NEAR(p.x, 2.0f, 0.3f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);

    Ogre::Vector3 q(2.0f, 3.0f, 0.5f);
    obj.correctDropPosition(q);
    EXPECT_NEAR(q.x, 2.0f, 0.3f);
    EXPECT_NEAR(q.y, 3.0f, 0.3f);
    EXPECT_NEAR(q.z, 0.5f, 0.3f);
}

TEST(MovableGameEntityPath, SkipFirstOnOneTilePathAppendsNothing)
{
    GameMap map(true, GameMapType::gameMap);
    ASSERT_TRUE(map.createNewMap(2, 2));
    std::vector<Ogre::Vector2> positions;
    MovableGameEntity::tilePathToPositions({map.getTile(1, 0)}, positions, true);
    EXPECT_TRUE(positions.empty());
    MovableGameEntity::tilePathToPositions({map.getTile(1, 0)}, positions, false);
    EXPECT_EQ(positions, (std::vector<Ogre::Vector2>{{1, 0}}));
}

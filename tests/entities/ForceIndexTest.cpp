// The map's force index (which seats' creatures and which buildings are in each block of
// tiles) follows the creatures and buildings, and the forces queries that skip a side by it
// list what the full walk over the tiles lists, in the same order.

#include "CreatureLifeFixture.h"

#include "gamemap/ForceIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace lifetest;

namespace
{
// Checks the index in three ways. One test walks a creature and a building through changes on the
// map and reads each result back with sides(). Another drives a ForceIndex of its own by hand, to
// reach counts and coordinates the map would not give. The last builds a random crowd and compares
// queries given a sight area with the same queries without one. The test buildings are locals that
// the tiles point to, so each tile is uncovered before its building is destroyed.
class ForceIndexTest : public LifeTest
{
protected:
    //! "EA": enemies and allies possible around (x, y) as seat 1 sees them, "-" for none.
    std::string sides(int32_t x, int32_t y, int32_t radius)
    {
        const ForceIndex::Sides found = mMap.forceIndex().sidesNear(x, y, radius, seat(1), seat(1));
        std::string text = found.mEnemies ? "E" : "";
        text += found.mAllies ? "A" : "";
        return text.empty() ? "-" : text;
    }

    static Ogre::Vector3 at(int32_t x, int32_t y) { return Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f); }
};
} // namespace

TEST_F(ForceIndexTest, FollowsCreaturesThatMoveChangeSeatOrLeaveAndTheTilesBuildingsCover)
{
    // The 9 x 9 map has four blocks: x and y 0-7, and 8.
    CreatureDefinition* fighter = makeClass("Fighter", CreatureJob::Fighter);
    EXPECT_EQ("-", sides(1, 1, 1));

    Creature* creature = spawn(fighter, 2, 1, 1);
    EXPECT_EQ("E", sides(1, 1, 1));
    EXPECT_EQ("-", sides(8, 8, 0));

    creature->setPosition(at(8, 8));
    EXPECT_EQ("-", sides(1, 1, 1));
    EXPECT_EQ("E", sides(8, 8, 0));
    // The square runs from 6 - 2 = 4 to 6 + 2 = 8, so it touches the fourth block although its
    // centre lies in the first.
    EXPECT_EQ("E", sides(6, 6, 2)) << "a square reaching into the block";

    creature->setSeat(seat(1));
    EXPECT_EQ("A", sides(8, 8, 0));
    creature->setSeat(nullptr);
    EXPECT_EQ("-", sides(8, 8, 0)) << "an enemy needs a seat";
    creature->setSeat(seat(3));
    EXPECT_EQ("E", sides(8, 8, 0));

    // Leaving the tile takes the creature out of its block's count. The seat given meanwhile is
    // the one it is counted under when it returns, hence "A" and not "E".
    creature->removeEntityFromPositionTile();
    EXPECT_EQ("-", sides(8, 8, 0));
    creature->setSeat(seat(1));
    EXPECT_EQ("-", sides(8, 8, 0)) << "a seat change off the map counts nowhere";
    creature->addEntityToPositionTile();
    EXPECT_EQ("A", sides(8, 8, 0));

    // The building is not added to the map: covering a tile is enough for the index to find it.
    entitytest::TestBuilding building(&mMap);
    building.setSeat(seat(2));
    building.coverTile(tile(2, 2), 10.0);
    EXPECT_EQ("E", sides(2, 2, 0));
    building.setSeat(seat(1));
    EXPECT_EQ("A", sides(2, 2, 0)) << "a building's seat is read when asked";
    building.removeCoveredTile(tile(2, 2));
    EXPECT_EQ("-", sides(2, 2, 0));
}

TEST_F(ForceIndexTest, ANewGenerationStartsEmptyAndKeepsOldCountsOff)
{
    ForceIndex index;
    index.reset(9, 9);
    EXPECT_EQ(-1, index.blockOf(9, 0));
    EXPECT_EQ(-1, index.blockOf(0, -1));
    // Nine tiles in blocks of eight make two blocks each way, so (8, 8) lies in column 1, row 1 of
    // a 2 x 2 grid, the last of the blocks 0 to 3.
    EXPECT_EQ(3, index.blockOf(8, 8));
    const int32_t block = index.blockOf(1, 1);
    index.addCreature(block, seat(2));
    index.addCreature(block, seat(2));
    index.removeCreature(block, seat(2));
    EXPECT_TRUE(index.sidesNear(1, 1, 0, seat(1), seat(1)).mEnemies) << "one of two left";
    index.removeCreature(block, seat(2));
    // This removal meets a count that is already zero and must leave it there; a wrapped count
    // would report an enemy.
    index.removeCreature(block, seat(2));
    EXPECT_FALSE(index.sidesNear(1, 1, 0, seat(1), seat(1)).mEnemies) << "no count below zero";
    // Leaves one creature counted, so that the reset below has something to forget.
    index.addCreature(block, seat(2));
    const uint32_t generation = index.getGeneration();
    index.reset(9, 9);
    EXPECT_NE(generation, index.getGeneration());
    EXPECT_FALSE(index.sidesNear(1, 1, 0, seat(1), seat(1)).mEnemies);
    index.addCreature(index.blockOf(100, 100), seat(2)); // outside the grid: ignored
    // The radius reaches far past the grid and has to be cut to it. As it takes in all four
    // blocks, a creature counted in a wrong block would show up here.
    EXPECT_FALSE(index.sidesNear(8, 8, 1000, seat(1), seat(1)).mEnemies);
}

TEST_F(ForceIndexTest, QueriesGivenTheSightAreaListWhatTheWalkLists)
{
    CreatureDefinition* fighter = makeClass("Fighter", CreatureJob::Fighter);
    // The fixed seed repeats the same crowd and moves on each run with the same library, so a
    // failing round can be replayed.
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> coordinate(0, SIZE - 1);
    std::uniform_int_distribution<int32_t> seatId(0, 3);
    std::vector<Creature*> creatures;
    for (int32_t i = 0; i < 40; ++i)
    {
        Creature* creature = spawn(fighter, seatId(random), coordinate(random), coordinate(random));
        // Creatures 0, 7, 14, 21, 28 and 35 have no hit points but stay on their tiles, so both
        // ways of asking must treat them alike.
        if (i % 7 == 0)
            creature->setHP(0.0);
        creatures.push_back(creature);
    }
    entitytest::TestBuilding enemyRoom(&mMap);
    enemyRoom.setSeat(seat(2));
    enemyRoom.coverTile(tile(7, 7), 10.0);
    enemyRoom.coverTile(tile(8, 7), 10.0);
    entitytest::TestBuilding ownRoom(&mMap);
    ownRoom.setSeat(seat(1));
    ownRoom.coverTile(tile(0, 8), 10.0);

    for (int32_t round = 0; round < 60; ++round)
    {
        const int32_t x = coordinate(random);
        const int32_t y = coordinate(random);
        // Radius 0 to 4 and viewer 1 to 3 make 15 pairs, so 60 rounds try each pair four times.
        const int32_t radius = round % 5;
        Seat* viewer = seat(1 + round % 3);
        std::vector<Tile*> tiles = mMap.circularRegion(x, y, radius);
        tiles.push_back(tiles.front()); // listed twice: its creatures once
        // The area must describe the same circle as the tiles: a smaller one could make the query
        // skip a side that the tiles do hold.
        const GameMap::SightArea area{x, y, radius};

        std::vector<GameEntity*> enemies;
        std::vector<GameEntity*> allies;
        mMap.getVisibleForces(tiles, viewer, &enemies, &allies);
        std::vector<GameEntity*> enemiesByArea;
        std::vector<GameEntity*> alliesByArea;
        mMap.getVisibleForces(tiles, viewer, &enemiesByArea, &alliesByArea, &area);
        EXPECT_EQ(enemies, enemiesByArea) << round;
        EXPECT_EQ(allies, alliesByArea) << round;
        EXPECT_EQ(enemies, mMap.getVisibleForce(tiles, viewer, true, &area)) << round;
        EXPECT_EQ(allies, mMap.getVisibleForce(tiles, viewer, false, &area)) << round;
        EXPECT_EQ(!enemies.empty(), mMap.hasVisibleEnemy(tiles, viewer)) << round;
        EXPECT_EQ(!enemies.empty(), mMap.hasVisibleEnemy(tiles, viewer, &area)) << round;

        // Each entity once, though a tile is listed twice.
        std::vector<GameEntity*> all = enemies;
        all.insert(all.end(), allies.begin(), allies.end());
        // Sorting puts equal pointers side by side, which also catches an entity listed as both
        // enemy and ally.
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end())) << round;

        // Some creatures move on between the rounds.
        Creature* moving = creatures[static_cast<std::size_t>(round) % creatures.size()];
        // The index has to follow this move before the next round asks again. From round 40 on,
        // the first creatures take a second turn.
        moving->setPosition(at(coordinate(random), coordinate(random)));
        if (round % 4 == 0)
            moving->setSeat(seat(seatId(random)));
    }
    enemyRoom.removeCoveredTile(tile(7, 7));
    enemyRoom.removeCoveredTile(tile(8, 7));
    ownRoom.removeCoveredTile(tile(0, 8));
}

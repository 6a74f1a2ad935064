/*
 * Checks how a hatchery ties everything to its active spots: coops stand on the central ones, and
 * the number of spots, wall spots included, limits both the chickens and the creatures admitted.
 * Upkeep hatches the chickens; useRoom then either lets a fed creature go or gives a hungry one a
 * chicken to eat and locks that chicken. Creatures dropped in or released are set to search for
 * food.
 */
#include "RoomUseFixture.h"

#include "creatureaction/CreatureAction.h"
#include "entities/BuildingObject.h"
#include "entities/ChickenEntity.h"
#include "rooms/RoomHatchery.h"

using roomtest::RoomUseTest;

namespace
{
class RoomHatcheryTest : public RoomUseTest
{
protected:
    //! A 3 x 3 hatchery (1..3, 1..3) with a claimed wall at (2, 0): one central spot (2, 2)
    //! and one wall spot (2, 1).
    RoomHatchery* buildHatchery()
    {
        // The wall has to stand before the room is built, because buildRoom already lays the room
        // out; raised later, it would give no spot until the next layout.
        makeClaimedWall(2, 0, seat(1));
        RoomHatchery* hatchery = buildRoom<RoomHatchery>(rect(1, 1, 3, 3));
        EXPECT_EQ(2, hatchery->getNumActiveSpots());
        return hatchery;
    }

    ChickenEntity* addChicken(float x, float y)
    {
        ChickenEntity* chicken = new ChickenEntity(&map(), "Test");
        chicken->addToGameMap();
        chicken->setPosition(Ogre::Vector3(x, y, 0.0f));
        return chicken;
    }
};
}

TEST_F(RoomHatcheryTest, CoopsStandOnCentralSpotsOnly)
{
    RoomHatchery* hatchery = buildHatchery();
    // Two active spots but one object: the wall spot at (2, 1) gets no coop.
    ASSERT_EQ(1u, hatchery->getBuildingObjects().size());
    BuildingObject* coop = hatchery->getBuildingObjectFromTile(tile(2, 2));
    ASSERT_NE(nullptr, coop);
    EXPECT_EQ("ChickenCoop", coop->getMeshName());

    // Selling the middle takes the coop away.
    hatchery->removeCoveredTile(tile(2, 2));
    hatchery->updateLayout();
    EXPECT_TRUE(hatchery->getBuildingObjects().empty());
}

TEST_F(RoomHatcheryTest, ChickensHatchEveryFewTurnsUpToOnePerActiveSpot)
{
    RoomHatchery* hatchery = buildHatchery();
    // One entry per turn. The counter runs 1, 2, then the third turn hatches a chicken and puts it
    // back to 0, so chickens appear on turns 3 and 6. From then on two chickens match the two
    // spots and the counter rests at 0.
    const uint32_t expectedChickens[] = {0, 0, 1, 1, 1, 2, 2, 2, 2};
    const uint32_t expectedCounter[] = {1, 2, 0, 1, 2, 0, 0, 0, 0};
    for (size_t turn = 0; turn < 9; ++turn)
    {
        hatchery->doUpkeep();
        EXPECT_EQ(expectedChickens[turn], hatchery->countChickens()) << "turn " << turn + 1;
        EXPECT_EQ(expectedCounter[turn], hatchery->getChickenSpawnCounter()) << "turn " << turn + 1;
    }
    EXPECT_EQ(2u, count(tile(2, 2), GameEntityType::chickenEntity)); // both on the central spot

    // A chicken that wandered off is not counted: the hatchery replaces it.
    for (GameEntity* entity : std::vector<GameEntity*>(tile(2, 2)->getEntitiesInTile()))
    {
        if (entity->getObjectType() == GameEntityType::chickenEntity)
        {
            // Moving the chicken changes the entity list of the tile, so the loop walks a copy of
            // it and stops after one.
            static_cast<ChickenEntity*>(entity)->setPosition(Ogre::Vector3(7.0f, 7.0f, 0.0f));
            break;
        }
    }
    // Counting starts again from 0, so three turns are exactly enough for the replacement.
    for (int turn = 0; turn < 3; ++turn)
        hatchery->doUpkeep();
    EXPECT_EQ(2u, hatchery->countChickens());
}

TEST_F(RoomHatcheryTest, NarrowHatcheryHasNoCoopAndHatchesNothing)
{
    // Only two tiles wide, so no tile has room tiles on both sides and no central spot arises.
    // With zero spots the limit on chickens is zero as well.
    RoomHatchery* hatchery = buildRoom<RoomHatchery>(rect(1, 1, 2, 5));
    EXPECT_EQ(0, hatchery->getNumActiveSpots());
    for (int turn = 0; turn < 10; ++turn)
        hatchery->doUpkeep();
    EXPECT_EQ(0u, hatchery->countChickens());
    EXPECT_TRUE(hatchery->getBuildingObjects().empty());
}

TEST_F(RoomHatcheryTest, AdmitsAsManyCreaturesAsActiveSpots)
{
    RoomHatchery* hatchery = buildHatchery();
    const CreatureDefinition* def = addClass("Troll", "");
    Creature* a = addCreature(def, seat(1), 1.0f, 1.0f);
    Creature* b = addCreature(def, seat(1), 1.0f, 2.0f);
    Creature* c = addCreature(def, seat(1), 1.0f, 3.0f);
    EXPECT_TRUE(hatchery->addCreatureUsingRoom(a));
    EXPECT_TRUE(hatchery->addCreatureUsingRoom(b));
    EXPECT_FALSE(hatchery->canAcceptCreature(c));
    EXPECT_FALSE(hatchery->addCreatureUsingRoom(c));
    hatchery->removeCreatureUsingRoom(a);
    EXPECT_TRUE(hatchery->canAcceptCreature(c));
    hatchery->removeCreatureUsingRoom(b);
    EXPECT_FALSE(hatchery->yieldsToNeeds(c, false));
    EXPECT_FALSE(hatchery->yieldsToBadMood(c, false));
}

TEST_F(RoomHatcheryTest, FedCreatureLeavesAndHungryOneEatsAFreeChickenInSight)
{
    RoomHatchery* hatchery = buildHatchery();
    const CreatureDefinition* def = addClass("Troll", "");
    Creature* creature = addCreature(def, seat(1), 1.0f, 1.0f);
    // Sight is computed by hand, as no creature upkeep runs here and the hungry creature picks
    // among chickens it can see.
    creature->computeVisibleTiles();
    ChickenEntity* taken = addChicken(3.0f, 3.0f);
    ChickenEntity* free = addChicken(3.0f, 2.0f);
    addChicken(7.0f, 7.0f); // outside the hatchery
    taken->setLockEat(true);

    // Dropped on the hatchery, the creature looks for food (forced).
    hatchery->creatureDropped(creature);
    ASSERT_EQ(1u, creature->getActions().size());
    EXPECT_EQ(CreatureActionType::searchFood, creature->peekAction()->getType());

    // 5.0 still counts as fed: the creature is done, and its pending food search is cleared. At
    // 5.1 below it is hungry.
    creature->setHunger(5.0);
    EXPECT_TRUE(hatchery->useRoom(creature, false));
    EXPECT_TRUE(creature->getActions().empty());

    creature->setHunger(5.1);
    EXPECT_TRUE(hatchery->useRoom(creature, false));
    ASSERT_EQ(1u, creature->getActions().size());
    EXPECT_EQ(CreatureActionType::eatChicken, creature->peekAction()->getType());
    EXPECT_TRUE(free->getLockEat());

    // Every chicken here is taken now: nothing to eat this turn.
    EXPECT_FALSE(hatchery->useRoom(creature, false));
    // Of the three chickens one was locked by the test, one by the call before, and one is
    // outside, so the queue stays as it was.
    EXPECT_EQ(1u, creature->getActions().size());
}

TEST_F(RoomHatcheryTest, AbsorbedUsersLookForFoodAgain)
{
    RoomHatchery* hatchery = buildHatchery();
    const CreatureDefinition* def = addClass("Troll", "");
    Creature* creature = addCreature(def, seat(1), 2.0f, 2.0f);
    creature->goToSleep();
    // Whatever goToSleep queued must not survive: the food search is the one action left.
    hatchery->releaseCreature(creature);
    ASSERT_EQ(1u, creature->getActions().size());
    EXPECT_EQ(CreatureActionType::searchFood, creature->peekAction()->getType());
}

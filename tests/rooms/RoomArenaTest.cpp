/*
 * Checks whom the arena admits, how it pairs its fighters and how they leave the ring. A creature
 * joins when enter() pushes a use action on it; the room then counts it as a user, and as a
 * fighter too if it stands on an inner tile. doUpkeep() puts a friendly fight on top of that
 * action, which opponentOf() reads back. The world object is built anew for each test and the
 * other members point into it.
 */
#include "../creatureaction/JobTestWorld.h"

#include "creatureaction/CreatureActionFightFriendly.h"
#include "creatureaction/CreatureActionUseRoom.h"
#include "entities/BuildingObject.h"
#include "rooms/RoomArena.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

namespace
{
const std::vector<std::string> ROWS = {
    "......",
    "......",
    "......",
    "......",
};

class RoomArenaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Random::setSeed(11);
        mWorld = std::make_unique<JobTestWorld>(ROWS, "ArenaMaxTrainingLevel 5");
        mFighterClass = mWorld->addClass("Brawler", "Arena 5 1.0");
        // A fatal failure in SetUp keeps the test body from running, so no test meets a null
        // mArena.
        ASSERT_TRUE(mWorld->actionStackWorks()) << "the creatures\' action stack must hold what is pushed on it";
        // x 0..4, y 0..2: the inner tiles are (1, 1), (2, 1) and (3, 1).
        mArena = mWorld->addRoom<RoomArena>(mWorld->seat(1), 0, 0, 4, 2);
        mArena->updateLayout();
    }

    // Joins the room by pushing the use action and does not ask canAcceptCreature() first. The
    // tile decides whether the creature also becomes a fighter, so it is placed before the push.
    Creature* enter(int32_t x, int32_t y, uint32_t level = 1)
    {
        Creature* creature = mWorld->addCreature(mFighterClass, mWorld->seat(1), x, y);
        creature->setLevel(level);
        creature->pushAction(std::make_unique<CreatureActionUseRoom>(*creature, *mArena, false));
        return creature;
    }

    // Null unless a friendly fight is the top action; a fight lower in the stack is not seen.
    static GameEntity* opponentOf(const Creature& creature)
    {
        CreatureAction* top = creature.peekAction();
        if (top == nullptr || top->getType() != CreatureActionType::fightFriendly)
            return nullptr;
        return static_cast<CreatureActionFightFriendly*>(top)->getAttackedEntity();
    }

    std::unique_ptr<JobTestWorld> mWorld;
    CreatureDefinition* mFighterClass = nullptr;
    RoomArena* mArena = nullptr;
};

TEST_F(RoomArenaTest, AdmitsLowLevelsOnInnerTilesWhileTheRingHasRoom)
{
    ASSERT_EQ(mArena->getInnerTiles().size(), 3u);
    Creature* tooStrong = mWorld->addCreature(mFighterClass, mWorld->seat(1), 1, 1);
    tooStrong->setLevel(5);
    EXPECT_FALSE(mArena->canAcceptCreature(tooStrong));
    tooStrong->setLevel(4);
    EXPECT_TRUE(mArena->canAcceptCreature(tooStrong));

    // Admitted by the room while standing on the fence: not in the ring, and its leaving
    // is reported.
    Creature* onFence = enter(0, 0);
    EXPECT_TRUE(mArena->getFighters().empty());
    EXPECT_EQ(mArena->numCreaturesUsingRoom(), 1u);
    onFence->clearActionQueue();
    EXPECT_TRUE(mWorld->log().contains(LogLevel::critical, "room=" + mArena->getName() + ", trying to remove "
        + onFence->getName()));

    enter(1, 1);
    enter(2, 1);
    enter(3, 1);
    EXPECT_EQ(mArena->getFighters().size(), 3u);
    // The same creature at level 4 was accepted above; now three fighters fill the ring and it is
    // refused.
    EXPECT_FALSE(mArena->canAcceptCreature(tooStrong));
}

TEST_F(RoomArenaTest, EachFighterTakesTheNearestOtherFighter)
{
    Creature* left = enter(1, 1);
    Creature* middle = enter(2, 1);
    Creature* right = enter(3, 1);

    mArena->doUpkeep();
    EXPECT_EQ(opponentOf(*left), middle);
    EXPECT_EQ(opponentOf(*right), middle);
    // Equally near to both: the one admitted first.
    EXPECT_EQ(opponentOf(*middle), left);

    // Already fighting: no second fight.
    mArena->doUpkeep();
    // The use action lies below and the fight on top; a second fight would make three.
    EXPECT_EQ(left->getActions().size(), 2u);
}

TEST_F(RoomArenaTest, NobodyToFightWhenTheOthersAreKnockedOut)
{
    Creature* left = enter(1, 1);
    Creature* middle = enter(2, 1);
    // Both have entered already, so the third creature has others beside it but none it may
    // choose.
    left->setKoTurnCounter(-5);
    middle->setKoTurnCounter(-5);
    Creature* right = enter(3, 1);

    mArena->doUpkeep();
    EXPECT_EQ(opponentOf(*right), nullptr);
    EXPECT_TRUE(mWorld->log().contains(LogLevel::critical, "room=" + mArena->getName() + ", creature="
        + right->getName()));
}

TEST_F(RoomArenaTest, FightersLeaveTheRingWhenTheyDie)
{
    Creature* first = enter(1, 1);
    Creature* second = enter(2, 1);
    // The death alone takes the fighter out; its action queue is not cleared here.
    first->fireEntityDead();
    ASSERT_EQ(mArena->getFighters().size(), 1u);
    EXPECT_EQ(mArena->getFighters().front(), second);

    // A drop is not expected: logged, the fighter stays.
    EXPECT_TRUE(mArena->notifyDropped(second));
    EXPECT_EQ(mArena->getFighters().size(), 1u);

    // Alone in the ring: a stroll to an inner tile, and the turn ends.
    EXPECT_FALSE(mArena->useRoom(second, false));
    EXPECT_EQ(JobTestWorld::topType(*second), CreatureActionType::walkToTile);
}

TEST_F(RoomArenaTest, ShieldsOnWallSpotsOnly)
{
    EXPECT_EQ(mArena->createSpotObject(ActiveSpotPlace::central, mWorld->tile(2, 1)), nullptr);
    BuildingObject* shield = mArena->createSpotObject(ActiveSpotPlace::wallMinusY, mWorld->tile(2, 1));
    ASSERT_NE(shield, nullptr);
    EXPECT_TRUE(shield->getMeshName() == "WeaponShield1" || shield->getMeshName() == "WeaponShield2");
    // The shield hangs 0.3 off the centre of the tile at y = 1, towards smaller y.
    EXPECT_FLOAT_EQ(shield->getPosition().y, 0.7f);
    EXPECT_FLOAT_EQ(shield->getRotationAngle(), 180.0f);
    // The caller owns what createSpotObject() returns.
    delete shield;
}
}

// The action stack, the action passes, the walking operations and the walking, parking and
// leaving actions.
#include "ActionTestFixture.h"

#include "creatureaction/CreatureActionGetFee.h"
#include "creatureaction/CreatureActionGoCallToWar.h"
#include "creatureaction/CreatureActionLeaveDungeon.h"
#include "creatureaction/CreatureActionParkToTile.h"
#include "creatureaction/CreatureActionWalkToTile.h"
#include "spells/SpellCallToWar.h"

using namespace actiontest;

namespace
{
//! A step that pushes another such action and asks for another pass: a loop without end.
class EndlessAction : public CreatureAction
{
public:
    // Each call pushes a fresh copy of the same action, so the stack grows by one per pass and
    // only the pass limit in runActionPasses can end the turn.
    explicit EndlessAction(Creature& creature) : CreatureAction(creature) {}
    CreatureActionType getType() const override { return CreatureActionType::searchJob; }
    std::function<bool()> action() override
    {
        // The returned function captures the creature and not this, so it does not depend on the
        // action object that made it still being on the stack.
        Creature& creature = mCreature;
        return [&creature]() {
            creature.pushAction(std::make_unique<EndlessAction>(creature));
            return true;
        };
    }
};

//! A step that only ends the turn.
class IdleAction : public CreatureAction
{
public:
    // The type is handed in, so a test can put any kind of action on the stack, and in the list of
    // tried types, without running that kind's real behaviour.
    IdleAction(Creature& creature, CreatureActionType type) : CreatureAction(creature), mType(type) {}
    CreatureActionType getType() const override { return mType; }
    std::function<bool()> action() override
    {
        // False asks for no further pass, and the action does not pop itself, so it is still on
        // the stack after the turn.
        return []() { return false; };
    }

private:
    CreatureActionType mType;
};
}

TEST(CreatureActionType, NamesCoverEveryKindAndMarkUnknownValues)
{
    EXPECT_EQ("parkToTile", CreatureAction::typeToString(CreatureActionType::parkToTile));
    EXPECT_EQ("searchGroundTileToClaim", CreatureAction::typeToString(CreatureActionType::searchGroundTileToClaim));
    EXPECT_EQ("goCallToWar", CreatureAction::typeToString(CreatureActionType::goCallToWar));
    EXPECT_EQ("unhandledAct=24", CreatureAction::typeToString(static_cast<CreatureActionType>(24)));
    // With all 32 bits set the value must print as 4294967295 and not as -1, so the fallback text
    // has to format the number as unsigned.
    EXPECT_EQ("unhandledAct=4294967295", CreatureAction::typeToString(static_cast<CreatureActionType>(0xFFFFFFFFu)));
}

// The stack and the list of tried types are kept apart: the stack takes duplicates and shrinks on
// pop, while the list holds each type once and survives the pops.
TEST_F(ActionTest, PushRecordsEachTypeOnceAndPopOfEmptyStackIsLogged)
{
    auto fighter = make(mFighter, seat(1));
    fighter->pushAction(std::make_unique<IdleAction>(*fighter, CreatureActionType::sleep));
    fighter->pushAction(std::make_unique<IdleAction>(*fighter, CreatureActionType::walkToTile));
    fighter->pushAction(std::make_unique<IdleAction>(*fighter, CreatureActionType::sleep));
    EXPECT_EQ(3u, fighter->getActions().size());
    // Three pushes leave three entries on the stack but only two types, sleep and walkToTile,
    // because the second sleep was already recorded.
    ASSERT_EQ(2u, fighter->getActionTypesTried().size());
    EXPECT_EQ(CreatureActionType::sleep, fighter->getActionTypesTried()[0]);
    EXPECT_TRUE(fighter->isActionInList(CreatureActionType::walkToTile));
    EXPECT_FALSE(fighter->isActionInList(CreatureActionType::fight));

    fighter->popAction();
    fighter->popAction();
    fighter->popAction();
    EXPECT_TRUE(fighter->getActions().empty());
    // Popping does not forget the types tried.
    EXPECT_TRUE(fighter->isActionTriedThisTurn(CreatureActionType::walkToTile));
    // Emptying the log first makes the count of one critical message prove that the extra pop
    // alone wrote it.
    mLog.clear();
    fighter->popAction();
    ASSERT_EQ(1u, mLog.critical().size());
    EXPECT_EQ("name=" + fighter->getName() + ", trying to pop empty action list", mLog.critical()[0]);
}

TEST_F(ActionTest, PassesCountTurnsOnTheStackAndStopAfterTwenty)
{
    auto fighter = make(mFighter, seat(1));
    fighter->pushAction(std::make_unique<CreatureActionGetFee>(*fighter));
    fighter->pushAction(std::make_unique<IdleAction>(*fighter, CreatureActionType::walkToTile));
    // These raw pointers stay valid only while the stack owns the two actions, so they must not be
    // used after clearActionQueue below.
    const CreatureAction* below = fighter->getActions()[0].get();
    const CreatureAction* top = fighter->getActions()[1].get();
    EXPECT_EQ(0, top->getNbTurns());
    EXPECT_EQ(0, top->getNbTurnsActive());
    // A fee action anywhere on the stack shows in the overlay status.
    EXPECT_EQ(4u, fighter->getActionsStatusFlags());

    // The idle action on top returns false, so a single pass runs. Both actions age by a turn, but
    // only the top one counts it as active, which is why the fee action below ends with 1 and 0.
    // The two types recorded by the pushes are gone afterwards, so each can be tried again next
    // turn.
    fighter->runActionPasses();
    EXPECT_EQ(1, top->getNbTurns());
    EXPECT_EQ(1, top->getNbTurnsActive());
    EXPECT_EQ(1, below->getNbTurns());
    EXPECT_EQ(0, below->getNbTurnsActive());
    EXPECT_TRUE(fighter->getActionTypesTried().empty());

    fighter->clearActionQueue();
    fighter->pushAction(std::make_unique<EndlessAction>(*fighter));
    mLog.clear();
    fighter->runActionPasses();
    // The count includes the action pushed by hand before the passes: 1 + 20 = 21.
    EXPECT_EQ(21u, fighter->getActions().size()); // one pushed by each of the 20 passes
    EXPECT_TRUE(logged("> 20 loops in Creature::doUpkeep name:" + fighter->getName() + " seat id: 1. Breaking out.."));
    fighter->clearActionQueue();
}

// A walk action holds the turn while the walk queue has entries. Once the queue is empty it pops
// itself and asks for another pass, so that the action below can go on in the same turn.
TEST_F(ActionTest, WalkingActionWaitsForTheWalkThenLetsTheActionBelowRun)
{
    auto fighter = make(mFighter, seat(1), 0, 0);
    fighter->pushAction(std::make_unique<CreatureActionGetFee>(*fighter));
    // setDestination both fills the walk queue and pushes the walk action, so the fee action is
    // now second on the stack.
    ASSERT_TRUE(fighter->setDestination(tile(3, 0)));
    ASSERT_EQ(CreatureActionType::walkToTile, fighter->peekAction()->getType());
    // The route without the creature's own tile.
    ASSERT_EQ(3u, fighter->getWalkQueue().size());
    EXPECT_EQ(Ogre::Vector2(3, 0), fighter->getWalkQueue().back());

    EXPECT_FALSE(step(*fighter));
    EXPECT_EQ(2u, fighter->getActions().size());
    // Emptying the walk queue by hand stands for arriving. The walk action itself stays on the
    // stack until the next step notices that nothing is left to walk.
    fighter->clearDestinations(EntityAnimation::idleAnim, true, true);
    EXPECT_TRUE(step(*fighter));
    ASSERT_EQ(1u, fighter->getActions().size());
    EXPECT_EQ(CreatureActionType::getFee, fighter->peekAction()->getType());

    // The call-to-war walk is the same step, with its own overlay bit.
    fighter->pushAction(std::make_unique<CreatureActionGoCallToWar>(*fighter));
    // The flags combine over the whole stack: 0x200 for the call-to-war walk and 4 for the fee
    // action still below it.
    EXPECT_EQ(0x200u | 4u, fighter->getActionsStatusFlags());
    // No destination was set for this action, so the walk queue is empty and it pops on its first
    // step.
    EXPECT_TRUE(step(*fighter));
    EXPECT_EQ(CreatureActionType::getFee, fighter->peekAction()->getType());

    // A null tile is refused with false instead of being dereferenced.
    EXPECT_FALSE(fighter->setDestination(nullptr));
    fighter->clearActionQueue();
}

// Parking goes through two flags: the request is set while the creature walks, and parked replaces
// it when the walk ends. The park action leaves the stack one step later.
TEST_F(ActionTest, WalkNextToATileStopsPartWayAndParks)
{
    auto worker = make(mWorker, seat(1), 0, 0);
    ASSERT_TRUE(worker->setDestinationNextToTile(tile(3, 1), tile(2, 1)));
    ASSERT_EQ(CreatureActionType::parkToTile, worker->peekAction()->getType());
    EXPECT_TRUE(worker->getParkRequested());
    EXPECT_FALSE(worker->getParked());
    // Taken by value, since the walk queue is emptied further down.
    const Ogre::Vector2 last = worker->getWalkQueue().back();
    // The walk ends 0.4 of the way from tile (2, 1) towards tile (3, 1): x = 2 + 0.4 * (3 - 2) =
    // 2.4, with y unchanged at 1.
    EXPECT_FLOAT_EQ(2.4f, last.x);
    EXPECT_FLOAT_EQ(1.0f, last.y);

    EXPECT_FALSE(step(*worker));
    // The walk ends: the creature is parked and the park action pops.
    worker->clearDestinations(EntityAnimation::idleAnim, true, true);
    EXPECT_TRUE(worker->getParked());
    EXPECT_TRUE(step(*worker));
    EXPECT_TRUE(worker->getActions().empty());
    EXPECT_FALSE(worker->getParkRequested());
    EXPECT_TRUE(worker->getParked());

    // Whatever removes the park action leaves the creature parked.
    worker->pushAction(std::make_unique<CreatureActionParkToTile>(*worker));
    // The creature was parked a moment ago. A new park action resets that, so parked stays false
    // until this action ends or is removed.
    EXPECT_FALSE(worker->getParked());
    worker->clearActionQueue();
    EXPECT_TRUE(worker->getParked());
}

TEST_F(ActionTest, LeavingCreatureWalksToItsOwnPortalCentreAndLeavesThere)
{
    // The three tiles form a column whose central tile is (4, 4). The fighter starts one tile off
    // it, at (4, 3), and the other seat's portal is there as a wrong choice.
    TestRoom* ownPortal = addRoom(RoomType::portal, seat(1), {tile(4, 3), tile(4, 4), tile(4, 5)});
    addRoom(RoomType::portal, seat(2), {tile(0, 4), tile(0, 5)});
    Creature* fighter = addCreature(mFighter, seat(1), 4, 3);
    fighter->leaveDungeon();
    ASSERT_EQ(CreatureActionType::leaveDungeon, fighter->peekAction()->getType());
    EXPECT_EQ(8u, fighter->getActionsStatusFlags());

    // On its own portal but off the central tile: first a walk to the centre.
    mServer.flush();
    // This step pushes the walk on top of the leave action and ends the turn, so the creature is
    // still in the dungeon.
    EXPECT_FALSE(step(*fighter));
    ASSERT_EQ(CreatureActionType::walkToTile, fighter->peekAction()->getType());
    EXPECT_EQ(Ogre::Vector2(4, 4), fighter->getWalkQueue().back());
    EXPECT_TRUE(chatSent(player(1), fighter->getName() + " is leaving your dungeon"));

    // The walk is skipped: both actions are dropped, a new leave action is pushed and the creature
    // is put on the centre by hand.
    fighter->clearActionQueue();
    fighter->pushAction(std::make_unique<CreatureActionLeaveDungeon>(*fighter));
    fighter->setPosition(Ogre::Vector3(4, 4, 0));
    ASSERT_EQ(ownPortal->getCentralTile(), tile(4, 4));
    EXPECT_FALSE(step(*fighter));
    EXPECT_TRUE(logged("creature=" + fighter->getName() + " left its dungeon"));
    // The creature is already off the map's list but only queued for deletion, which is why the
    // pointer can still be read here.
    EXPECT_TRUE(fighter->getIsQueuedForDeletion());
    EXPECT_TRUE(mMap.getCreatures().empty());
}

TEST_F(ActionTest, LeavingCreatureWithoutAReachablePortalOfItsSeatStays)
{
    // Another seat's portal never lets the creature out.
    addRoom(RoomType::portal, seat(2), {tile(0, 4)});
    // The fighter stands right on the other seat's portal tile, so distance cannot be what keeps
    // it in. The leave action gives up, pops and asks for another pass.
    Creature* fighter = addCreature(mFighter, seat(1), 0, 4);
    fighter->leaveDungeon();
    EXPECT_TRUE(step(*fighter));
    EXPECT_TRUE(fighter->getActions().empty());
    EXPECT_FALSE(fighter->getIsQueuedForDeletion());
}

TEST_F(ActionTest, FighterIdleDecisionTakesItsFeeOncePerTurnWhenTheKeeperCanPay)
{
    seat(1)->mGold = 1;
    auto fighter = make(mFighter, seat(1));
    fighter->setGoldFee(1);
    EXPECT_TRUE(fighter->decideNextAction());
    ASSERT_EQ(CreatureActionType::getFee, fighter->peekAction()->getType());
    // Popping leaves getFee in the list of tried types, and that record stops the next decision
    // from pushing it again.
    fighter->popAction();
    // Tried this turn: the decision goes on to other steps.
    fighter->decideNextAction();
    EXPECT_FALSE(fighter->isActionInList(CreatureActionType::getFee));
    fighter->clearActionQueue();

    auto broke = make(mFighter, seat(1));
    // The keeper still has 1 gold here, so it is the fee of 0 alone that keeps the fee action
    // away.
    broke->setGoldFee(0);
    for (int i = 0; i < 20; ++i)
    {
        broke->decideNextAction();
        EXPECT_FALSE(broke->isActionInList(CreatureActionType::getFee));
        broke->clearActionQueue();
    }

    // Owed pay by a keeper without gold: asking for it would end the fighter's every turn (the
    // fee action gives up at once), so it goes on to its needs and work as the job search does.
    seat(1)->mGold = 0;
    // The opposite case: 50 is owed and the keeper has nothing, so again no fee action may appear.
    auto unpaid = make(mFighter, seat(1));
    unpaid->setGoldFee(50);
    for (int i = 0; i < 20; ++i)
    {
        unpaid->decideNextAction();
        EXPECT_FALSE(unpaid->isActionInList(CreatureActionType::getFee));
        unpaid->clearActionQueue();
    }
}

// A call-to-war banner of the fighter's seat calls it when the path there holds 5 tiles or
// more (its own tile counted); nearer, the fighter is at the banner already and decides as
// if there were none.
TEST_F(ActionTest, CallToWarCallsAFighterWhosePathToTheBannerHoldsFiveTiles)
{
    SpellCallToWar* banner = new SpellCallToWar(&mMap);
    banner->setSeat(seat(1));
    banner->addToGameMap();
    // The fighter starts at x = 0 in the same row, so a banner at x = 4 gives the tiles 0 to 4,
    // which is 5 and just enough. At x = 3 the path holds 4 and the call is not made.
    const struct
    {
        int32_t bannerX;
        std::size_t pathTiles;
        bool called;
    } cases[] = {{1, 2, false}, {3, 4, false}, {4, 5, true}, {5, 6, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("banner at x=" + std::to_string(c.bannerX));
        banner->setPosition(Ogre::Vector3(static_cast<float>(c.bannerX), 2.0f, 0.0f));
        ASSERT_EQ(tile(c.bannerX, 2), banner->getPositionTile());
        for (int i = 0; i < 10; ++i)
        {
            // A new fighter for each try starts without tried types from the round before.
            auto fighter = make(mFighter, seat(1), 0, 2);
            fighter->setGoldFee(0);
            // Pins the path length the case relies on, so a change in path finding fails here and
            // not as a puzzling wrong call.
            ASSERT_EQ(c.pathTiles, mMap.pathFromEntity(fighter.get(), tile(c.bannerX, 2), false).size());
            const bool anotherPass = fighter->decideNextAction();
            EXPECT_EQ(c.called, fighter->isActionInList(CreatureActionType::goCallToWar));
            if (c.called)
            {
                // Unlike the fee and sleep decisions, which return true, a call that has started
                // its walk ends the turn.
                EXPECT_FALSE(anotherPass);
                EXPECT_EQ(CreatureActionType::goCallToWar, fighter->peekAction()->getType());
                ASSERT_FALSE(fighter->getWalkQueue().empty());
                EXPECT_EQ(Ogre::Vector2(static_cast<float>(c.bannerX), 2.0f), fighter->getWalkQueue().back());
            }
            fighter->clearActionQueue();
        }
    }

    // Another seat's banner calls nobody.
    banner->setSeat(seat(2));
    auto fighter = make(mFighter, seat(1), 0, 2);
    fighter->decideNextAction();
    EXPECT_FALSE(fighter->isActionInList(CreatureActionType::goCallToWar));
    fighter->clearActionQueue();
}

TEST_F(ActionTest, FighterNeedsDecideSleepAndFoodByThresholds)
{
    for (int i = 0; i < 30; ++i)
    {
        // Below 20 the sleep step always fires; a fighter with a bed never looks for one.
        auto tired = make(mFighter, seat(1));
        tired->setHomeTile(tile(5, 5));
        // Just under the limit of 20. The hungry fighter below sits exactly on its limits, 30 and
        // 80, so both bounds are checked as inclusive.
        tired->setWakefulness(19.0);
        EXPECT_TRUE(tired->decideNextAction());
        EXPECT_EQ(CreatureActionType::sleep, tired->peekAction()->getType());
        // The list of tried types is checked and not the stack, since it would also show a home
        // search that was pushed and popped again.
        EXPECT_FALSE(tired->isActionTriedThisTurn(CreatureActionType::findHome));
        tired->clearActionQueue();

        // From 30 on it never sleeps; from 80 hunger it always looks for food.
        auto hungry = make(mFighter, seat(1));
        hungry->setHomeTile(tile(5, 5));
        hungry->setWakefulness(30.0);
        hungry->setHunger(80.0);
        EXPECT_TRUE(hungry->decideNextAction());
        EXPECT_EQ(CreatureActionType::searchFood, hungry->peekAction()->getType());
        hungry->clearActionQueue();
    }
}

TEST_F(ActionTest, WorkerWithEveryJobTriedWalksToTheFartherHalfOfItsSight)
{
    for (int i = 0; i < 20; ++i)
    {
        auto worker = make(mWorker, seat(1), 0, 0);
        // The sight list is read on the next line, so it has to be computed first.
        worker->computeVisibleTiles();
        const std::vector<Tile*> sight = worker->getTilesWithinSightRadius().toVector();
        ASSERT_FALSE(sight.empty());
        const std::size_t n = sight.size();
        // Pushing and then clearing marks the four job types as tried while leaving the stack
        // empty, so the decision below has to pass over them.
        for (CreatureActionType type : {CreatureActionType::searchTileToDig, CreatureActionType::searchGroundTileToClaim,
                                        CreatureActionType::searchWallTileToClaim,
                                        CreatureActionType::searchEntityToCarry})
            worker->pushAction(std::make_unique<IdleAction>(*worker, type));
        worker->clearActionQueue();
        EXPECT_FALSE(worker->decideNextAction());
        ASSERT_EQ(CreatureActionType::walkToTile, worker->peekAction()->getType());
        // An empty walk queue is read as a destination on the worker's own tile, (0, 0), since a
        // route leaves out the starting tile.
        const Ogre::Vector2 dest = worker->getWalkQueue().empty() ? Ogre::Vector2(0, 0) : worker->getWalkQueue().back();
        Tile* destTile = tile(static_cast<int32_t>(dest.x), static_cast<int32_t>(dest.y));
        const auto it = std::find(sight.begin(), sight.end(), destTile);
        ASSERT_NE(sight.end(), it);
        // The position in the sight list stands for distance: with 9 tiles, n / 2 is 4, so indices
        // 4 to 8 are accepted.
        EXPECT_GE(static_cast<std::size_t>(it - sight.begin()), n / 2);
        worker->clearActionQueue();
    }
}

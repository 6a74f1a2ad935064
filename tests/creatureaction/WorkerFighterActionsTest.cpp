// Digging, claiming, grabbing, carrying, fighting and fleeing.
#include "ActionTestFixture.h"

#include "creatureaction/CreatureActionCarryEntity.h"
#include "creatureaction/CreatureActionClaimGroundTile.h"
#include "creatureaction/CreatureActionClaimWallTile.h"
#include "creatureaction/CreatureActionDigTile.h"
#include "creatureaction/CreatureActionFight.h"
#include "creatureaction/CreatureActionFlee.h"
#include "creatureaction/CreatureActionGrabEntity.h"
#include "creatureaction/CreatureActionStealFreeGold.h"
#include "entities/TreasuryObject.h"
#include "utils/Helper.h"

#include <limits>

using namespace actiontest;

namespace
{
class DigTest : public ActionTest
{
protected:
    //! A worker of seat 1 parked on (2, 2), digging the marked wall (3, 2) of the given kind.
    Creature* startDig(TileType type, double fullness, const CreatureDefinition* worker = nullptr)
    {
        Tile* wall = tile(3, 2);
        wall->setType(type);
        wall->setFullness(fullness);
        wall->computeTileVisual();
        wall->setMarkedForDigging(true, player(1));
        Creature* digger = addCreature(worker != nullptr ? worker : mWorker, seat(1), 2, 2);
        digger->pushAction(std::make_unique<CreatureActionDigTile>(*digger, *wall, *tile(2, 2)));
        digger->setParked(true);
        return digger;
    }
};
}

TEST_F(DigTest, GoldDugIsCarriedTruncatedAndCountedForTheSeat)
{
    Creature* worker = startDig(TileType::gold, 50.0);
    EXPECT_FALSE(step(*worker));
    // 0.3 fullness x 5 gold = 1.5, truncated.
    EXPECT_EQ(1, worker->getGoldCarried());
    EXPECT_EQ(1, seat(1)->getGoldMined());
    EXPECT_DOUBLE_EQ(0.3 * 0.075 + 0.3 * 0.05, worker->getExp());
    EXPECT_NE(nullptr, worker->getDigEffect());
    EXPECT_EQ(CreatureActionType::digTile, worker->peekAction()->getType());

    // Unmarked: the action gives up and lets the creature act again; the effect goes.
    tile(3, 2)->setMarkedForDigging(false, player(1));
    EXPECT_TRUE(step(*worker));
    EXPECT_TRUE(worker->getActions().empty());
    EXPECT_EQ(nullptr, worker->getDigEffect());
    EXPECT_FALSE(worker->getParked());
}

// A level's class may give a worker any dig rate: what one stroke into gems yields is held to
// the most gold an amount holds, never wrapped below 0, and the seat's mined count with it.
TEST_F(DigTest, AHugeDigRateYieldsTheMostGoldNotANegativeAmount)
{
    const CreatureDefinition* excavator = addClass(new CreatureDefinition("Excavator", CreatureJob::Worker,
        "Digger.mesh", "", 1, 1, 1, 1, 0.0, -1.0, 15, std::numeric_limits<int32_t>::max(), 1e12, 0.0, 0.5, 0.0));
    Creature* worker = startDig(TileType::gem, 100.0, excavator);
    step(*worker);
    const int32_t most = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(most, seat(1)->getGoldMined());
    // The full purse is dropped on the worker's tile as one pile.
    int64_t gold = worker->getGoldCarried();
    for (GameEntity* entity : tile(2, 2)->getEntitiesInTile())
        if (entity->getObjectType() == GameEntityType::treasuryObject)
            gold += static_cast<TreasuryObject*>(entity)->getGoldValue();
    EXPECT_EQ(most, gold);
}

TEST_F(DigTest, DirtGivesNoGoldAndTheLastPortionOpensTheTile)
{
    Creature* worker = startDig(TileType::dirt, 0.2);
    EXPECT_FALSE(step(*worker));
    EXPECT_EQ(0, worker->getGoldCarried());
    EXPECT_DOUBLE_EQ(0.3 * 0.075 + 2.5, worker->getExp());
    EXPECT_FALSE(tile(3, 2)->isFullTile());
    // The dig action is gone and the worker walks onto the opened tile.
    ASSERT_EQ(1u, worker->getActions().size());
    EXPECT_EQ(CreatureActionType::walkToTile, worker->peekAction()->getType());
    EXPECT_EQ(Ogre::Vector2(3, 2), worker->getWalkQueue().back());
}

TEST_F(DigTest, FullPurseIsDroppedAndCarriedToATreasuryWithRoom)
{
    // No treasury: the pile stays and the keeper is told.
    Creature* worker = startDig(TileType::gold, 50.0);
    worker->setGoldCarried(9);
    mServer.flush();
    EXPECT_FALSE(step(*worker));
    EXPECT_EQ(0, worker->getGoldCarried());
    ASSERT_EQ(1u, tile(2, 2)->numEntitiesByType(GameEntityType::treasuryObject));
    EXPECT_TRUE(chatSent(player(1), "No treasury available. You should build a bigger one."));
    EXPECT_EQ(CreatureActionType::digTile, worker->peekAction()->getType());

    // A treasury of the seat with room: the worker goes to carry the pile there.
    TestRoom* treasury = addRoom(RoomType::treasury, seat(1), {tile(0, 0)});
    treasury->mGoldStorage = 100;
    worker->setGoldCarried(9);
    EXPECT_TRUE(step(*worker));
    ASSERT_EQ(CreatureActionType::grabEntity, worker->peekAction()->getType());
    EXPECT_EQ(nullptr, worker->getDigEffect());
    GameEntity* pile = static_cast<CreatureActionGrabEntity*>(worker->peekAction())->getEntityToCarry();
    ASSERT_NE(nullptr, pile);
    // The new gold joined the pile already lying there.
    EXPECT_EQ(20, static_cast<TreasuryObject*>(pile)->getGoldValue());
    EXPECT_TRUE(pile->getCarryLock());
}

// A claim action counts its worker on the tile only when the tile had a place left, and
// gives back only what it took: a worker that found the claimers full leaves the count to
// those really claiming, and the last of them ends without a "Cannot remove worker" line.
TEST_F(ActionTest, ClaimActionsGiveBackOnlyThePlaceTheyGot)
{
    Tile* wall = tile(4, 4);
    wall->setFullness(100.0);
    wall->computeTileVisual();
    const struct
    {
        const char* kind;
        Tile* tile;
        std::function<std::unique_ptr<CreatureAction>(Creature&, Tile&)> make;
    } cases[] = {
        {"ground", tile(1, 1),
            [](Creature& c, Tile& t) { return std::make_unique<CreatureActionClaimGroundTile>(c, t); }},
        {"wall", wall, [](Creature& c, Tile& t) { return std::make_unique<CreatureActionClaimWallTile>(c, t); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        std::vector<std::unique_ptr<Creature>> workers;
        std::vector<std::unique_ptr<CreatureAction>> claiming;
        while (c.tile->canWorkerClaim() && claiming.size() < 10)
        {
            workers.push_back(make(mWorker, seat(1)));
            claiming.push_back(c.make(*workers.back(), *c.tile));
        }
        const uint32_t full = c.tile->getNbWorkersClaiming();
        ASSERT_GE(full, 1u);
        ASSERT_EQ(full, static_cast<uint32_t>(claiming.size()));

        // One more worker finds the tile full; its action ends at once.
        workers.push_back(make(mWorker, seat(1)));
        c.make(*workers.back(), *c.tile).reset();
        EXPECT_EQ(full, c.tile->getNbWorkersClaiming());
        EXPECT_FALSE(c.tile->canWorkerClaim());

        claiming.clear();
        EXPECT_EQ(0u, c.tile->getNbWorkersClaiming());
        EXPECT_TRUE(mLog.critical().empty()) << (mLog.critical().empty() ? "" : mLog.critical()[0]);
    }
}

TEST_F(ActionTest, GrabbedEntityIsCarriedToTheBuildingAndHandedOver)
{
    TestRoom* room = addRoom(RoomType::treasury, seat(1), {tile(0, 0)});
    room->mAcceptsCarried = true;
    TreasuryObject* pile = new TreasuryObject(&mMap, 30);
    pile->addToGameMap();
    pile->setPosition(Ogre::Vector3(4, 4, 0));
    Creature* worker = addCreature(mWorker, seat(1), 4, 4);
    worker->pushAction(std::make_unique<CreatureActionGrabEntity>(*worker, *pile));
    EXPECT_TRUE(pile->getCarryLock());

    // On the pile's tile the grab turns into a carry toward the room.
    EXPECT_TRUE(step(*worker));
    ASSERT_EQ(CreatureActionType::carryEntity, worker->peekAction()->getType());
    EXPECT_EQ(pile, worker->getCarriedEntity());
    EXPECT_TRUE(pile->getCarryLock());
    EXPECT_TRUE(step(*worker));
    EXPECT_EQ(CreatureActionType::walkToTile, worker->peekAction()->getType());

    // Arrived: the pile is put down where the worker stands and the room gets it.
    worker->clearDestinations(EntityAnimation::idleAnim, true, true);
    worker->popAction();
    worker->setPosition(Ogre::Vector3(0, 0, 0));
    EXPECT_FALSE(step(*worker));
    EXPECT_TRUE(worker->getActions().empty());
    EXPECT_EQ(nullptr, worker->getCarriedEntity());
    EXPECT_FALSE(pile->getCarryLock());
    EXPECT_EQ(tile(0, 0), pile->getPositionTile());
    ASSERT_EQ(1u, room->mHandedOver.size());
    EXPECT_EQ(pile, room->mHandedOver[0]);
}

TEST_F(ActionTest, EntityPickedUpDuringTheCarryIsLetGo)
{
    TestRoom* room = addRoom(RoomType::treasury, seat(1), {tile(0, 0)});
    room->mAcceptsCarried = true;
    TreasuryObject* pile = new TreasuryObject(&mMap, 30);
    pile->addToGameMap();
    pile->setPosition(Ogre::Vector3(4, 4, 0));
    Creature* worker = addCreature(mWorker, seat(1), 4, 4);
    worker->pushAction(std::make_unique<CreatureActionCarryEntity>(*worker, *pile, *room));
    ASSERT_EQ(tile(0, 0), static_cast<CreatureActionCarryEntity*>(worker->peekAction())->getTileDest());

    pile->firePickupEntity(player(1));
    EXPECT_TRUE(logged("creature=" + worker->getName() + " is releasing picked carried " + pile->getName()
                       + ", pos=" + Helper::toString(worker->getPosition())));
    EXPECT_EQ(nullptr, worker->getCarriedEntity());
    EXPECT_FALSE(pile->getCarryLock());

    mLog.clear();
    EXPECT_FALSE(step(*worker));
    EXPECT_TRUE(worker->getActions().empty());
    ASSERT_EQ(1u, mLog.critical().size());
    EXPECT_EQ("creature=" + worker->getName(), mLog.critical()[0]);
    // The room is told that nothing arrives.
    ASSERT_EQ(1u, room->mHandedOver.size());
    EXPECT_EQ(nullptr, room->mHandedOver[0]);
}

TEST_F(ActionTest, GrabOfALostEntityPopsWithoutActing)
{
    TreasuryObject* pile = new TreasuryObject(&mMap, 30);
    pile->addToGameMap();
    pile->setPosition(Ogre::Vector3(4, 4, 0));
    Creature* worker = addCreature(mWorker, seat(1), 1, 1);
    worker->pushAction(std::make_unique<CreatureActionGrabEntity>(*worker, *pile));
    // Below another action, the grab still hears that the pile left the map.
    worker->pushAction(std::make_unique<CreatureActionFlee>(*worker));
    pile->removeFromGameMap();
    EXPECT_FALSE(pile->getCarryLock());
    worker->popAction();
    EXPECT_FALSE(step(*worker));
    EXPECT_TRUE(worker->getActions().empty());
    pile->queueForDeletion();
}

TEST_F(ActionTest, FightAgainstADeadTargetEndsAndLetsTheActionBelowRun)
{
    Creature* fighter = addCreature(mFighter, seat(1), 1, 1);
    Creature* enemy = addCreature(mFighter, seat(2), 2, 1);
    fighter->pushAction(std::make_unique<CreatureActionFlee>(*fighter));
    fighter->pushAction(std::make_unique<CreatureActionFight>(*fighter, enemy, false, true));
    enemy->setHP(0.0);
    EXPECT_TRUE(step(*fighter));
    EXPECT_EQ(CreatureActionType::flee, fighter->peekAction()->getType());

    // A lost target is forgotten at once.
    fighter->pushAction(std::make_unique<CreatureActionFight>(*fighter, enemy, false, true));
    enemy->fireEntityDead();
    EXPECT_EQ(nullptr, static_cast<CreatureActionFight*>(fighter->peekAction())->getAttackedEntity());
    fighter->clearActionQueue();
}

TEST_F(ActionTest, FlightWithoutVisibleEnemiesEndsAtOnce)
{
    Creature* fighter = addCreature(mFighter, seat(1), 1, 1);
    fighter->pushAction(std::make_unique<CreatureActionFlee>(*fighter));
    EXPECT_TRUE(step(*fighter));
    EXPECT_TRUE(fighter->getActions().empty());
}

TEST_F(ActionTest, FreeGoldIsTakenFromTheFirstUnlockedPileInSight)
{
    TreasuryObject* far = new TreasuryObject(&mMap, 40);
    far->addToGameMap();
    far->setPosition(Ogre::Vector3(4, 4, 0));
    far->setCarryLock(true);
    Creature* thief = addCreature(mFighter, seat(1), 2, 2);
    thief->computeVisibleTiles();

    // Only a pile someone carries: nothing to steal.
    thief->pushAction(std::make_unique<CreatureActionStealFreeGold>(*thief));
    EXPECT_TRUE(step(*thief));
    EXPECT_TRUE(thief->getActions().empty());

    // A free pile elsewhere is walked to.
    far->setCarryLock(false);
    thief->pushAction(std::make_unique<CreatureActionStealFreeGold>(*thief));
    EXPECT_FALSE(step(*thief));
    ASSERT_EQ(CreatureActionType::walkToTile, thief->peekAction()->getType());
    thief->clearDestinations(EntityAnimation::idleAnim, true, true);
    thief->clearActionQueue();

    // A pile under the thief is pocketed at once.
    TreasuryObject* near = new TreasuryObject(&mMap, 25);
    near->addToGameMap();
    near->setPosition(Ogre::Vector3(2, 2, 0));
    thief->pushAction(std::make_unique<CreatureActionStealFreeGold>(*thief));
    EXPECT_FALSE(step(*thief));
    EXPECT_TRUE(thief->getActions().empty());
    EXPECT_EQ(25, thief->getGoldCarried());
}

#include "GameWorld.h"

#include "entities/CreatureDefinition.h"
#include "goals/Goal.h"
#include "spawnconditions/SpawnCondition.h"
#include "utils/Random.h"

#include <gtest/gtest.h>

using GameTest::World;

namespace
{
using Chat = std::pair<std::string, int32_t>;

//! A goal whose state the test sets.
class TestGoal : public Goal
{
public:
    explicit TestGoal(const std::string& name) : Goal(name, "") {}
    bool isMet(const Seat&, const GameMap&) const override { return mMet; }
    // Met and unmet are exact opposites here, so mMet alone moves a goal back and forth, while
    // mFailed is set independently of it.
    bool isUnmet(const Seat&, const GameMap&) const override { return !mMet; }
    bool isFailed(const Seat&, const GameMap&) const override { return mFailed; }
    std::string getDescription(const Seat&) const override { return getName(); }
    std::string getSuccessMessage(const Seat&) const override { return "ok"; }
    std::string getFailedMessage(const Seat&) const override { return "ko"; }
    bool mMet = false;
    bool mFailed = false;
};

//! A spawn condition with a fixed answer.
class FixedCondition : public SpawnCondition
{
public:
    FixedCondition(bool holds, int32_t points) : mHolds(holds), mPoints(points) {}
    bool computePointsForSeat(const SpawnSeatView&, int32_t& points) const override
    {
        // When the condition does not hold, points is left as the caller passed it.
        if (mHolds)
            points = mPoints;
        return mHolds;
    }
    void exportToStream(std::ostream&) const override {}
    bool mHolds;
    int32_t mPoints;
};

// The view can report nothing because FixedCondition ignores it; it only fills the parameter.
class EmptyView : public SpawnSeatView
{
public:
    int32_t countActiveSpots(RoomType) const override { return 0; }
    int32_t countCreaturesOfClass(const std::string&) const override { return 0; }
    int32_t getGold() const override { return 0; }
};

//! Each class's conditions, by class name.
struct Conditions
{
    std::map<std::string, std::vector<const SpawnCondition*>> mByClass;
    const std::vector<const SpawnCondition*>& operator()(const CreatureDefinition& def) const
    {
        // Static, because a reference to it is returned and must outlive the call. A class without
        // an entry gets this empty list, which means that it has no conditions.
        static const std::vector<const SpawnCondition*> none;
        auto it = mByClass.find(def.getClassName());
        return it == mByClass.end() ? none : it->second;
    }
};
}

TEST(SeatTest, NewAndRogueSeats)
{
    Seat seat(nullptr);
    EXPECT_EQ(seat.mId, -1);
    EXPECT_EQ(seat.mTeamId, -1);
    EXPECT_EQ(seat.mMana, 1000.0);
    EXPECT_TRUE(seat.mHasGoalsChanged);
    EXPECT_TRUE(seat.getKoCreatures());
    EXPECT_EQ(seat.getPlayer(), nullptr);

    // The world starts without seats, so the single player counted at the end is the one that came
    // with the rogue seat.
    World world(3, 3, {});
    Seat* rogue = Seat::createRogueSeat(&world.mMap);
    ASSERT_TRUE(world.mMap.addSeat(rogue));
    EXPECT_EQ(rogue->mId, 0);
    EXPECT_EQ(rogue->mTeamId, 0);
    EXPECT_EQ(rogue->mAvailableTeamIds, (std::vector<int32_t>{ 0 }));
    EXPECT_EQ(rogue->mPlayerType, "Inactive");
    EXPECT_EQ(rogue->mColorId, "0");
    EXPECT_EQ(rogue->mMana, 0.0);
    ASSERT_NE(rogue->getPlayer(), nullptr);
    EXPECT_EQ(rogue->getPlayer()->getId(), 0);
    EXPECT_EQ(rogue->getPlayer()->getNickname(), "Inactive rogue AI");
    EXPECT_EQ(rogue->getPlayer()->getSeat(), rogue);
    EXPECT_EQ(world.mMap.getPlayers().size(), 1u);
}

TEST(SeatTest, AlliancesAreSafeWithAMissingSeat)
{
    // The seats have no map and share the default id -1, so the team ids alone tell them apart.
    Seat a(nullptr), b(nullptr), c(nullptr);
    a.mTeamId = 1;
    b.mTeamId = 1;
    c.mTeamId = 2;
    EXPECT_TRUE(a.isAlliedSeat(&a));
    EXPECT_TRUE(a.isAlliedSeat(&b));
    EXPECT_FALSE(a.isEnemySeat(&b));
    EXPECT_TRUE(a.isEnemySeat(&c));
    // A missing seat is neither ally nor enemy, so a false from one question must not be read as a
    // true for the other.
    EXPECT_FALSE(a.isAlliedSeat(nullptr));
    EXPECT_FALSE(a.isEnemySeat(nullptr));
    EXPECT_FALSE(Seat::areAllied(nullptr, &a));
    EXPECT_FALSE(Seat::areEnemies(&c, nullptr));
    EXPECT_TRUE(Seat::areEnemies(&c, &a));
}

TEST(SeatTest, ManaPlayerBindingAndSettings)
{
    World world(3, 3, { { 1, 1 } });
    Seat* seat = world.seat(1);
    seat->mMana = 50.0;
    // Mana is taken in full or not at all: asking for 50.5 out of 50 leaves the 50 untouched,
    // while asking for exactly 50 succeeds and leaves 0.
    EXPECT_FALSE(seat->takeMana(50.5));
    EXPECT_EQ(seat->mMana, 50.0);
    EXPECT_TRUE(seat->takeMana(50.0));
    EXPECT_EQ(seat->mMana, 0.0);

    // The type is the configured id less one, up to 2: ids 1, 2 and 3 give 0, 1 and 2, and 7 still
    // gives 2.
    EXPECT_EQ(Seat::configPlayerIdToKeeperAIType(1), 0);
    EXPECT_EQ(Seat::configPlayerIdToKeeperAIType(2), 1);
    EXPECT_EQ(Seat::configPlayerIdToKeeperAIType(3), 2);
    EXPECT_EQ(Seat::configPlayerIdToKeeperAIType(7), 2);
    EXPECT_EQ(Seat::keeperAITypeToConfigPlayerId(0), 1);

    seat->setPlayerSettings(false);
    EXPECT_FALSE(seat->getKoCreatures());
    ASSERT_EQ(world.count(ServerNotificationType::setPlayerSettings, world.player(1)), 1u);
    BDPacket packet = GameTest::bodyOf(*world.mServer.queued(ServerNotificationType::setPlayerSettings)[0]);
    // Starts as the opposite of the value sent, so a read that did nothing would show.
    bool ko = true;
    packet >> ko;
    EXPECT_TRUE(packet);
    EXPECT_FALSE(ko);

    ConfigTest::ScopedLog log;
    Player* second = new Player(&world.mMap, 5);
    second->setNickname("second");
    world.mMap.addPlayer(second);
    // Replacing a player is logged as critical but not refused: the seat and the new player end up
    // pointing at each other.
    seat->setPlayer(second);
    EXPECT_EQ(seat->getPlayer(), second);
    EXPECT_EQ(second->getSeat(), seat);
    EXPECT_TRUE(log.contains(LogLevel::critical, "A player=player1 already on seat id=1, newNick=second"));
}

TEST(SeatTest, GoalsMoveBetweenListsAndSpeakOnlyAfterTurnFive)
{
    World world(3, 3, { { 1, 1 } });
    Seat* seat = world.seat(1);
    // The test creates the goals and deletes them itself at the end, since the seat does not own
    // what addGoal receives.
    TestGoal* parent = new TestGoal("parent");
    TestGoal* child = new TestGoal("child");
    TestGoal* other = new TestGoal("other");
    parent->addSuccessSubGoal(child);
    seat->addGoal(parent);
    seat->addGoal(other);

    world.mMap.setTurnNumber(3);
    seat->mHasGoalsChanged = false;
    // Parent and child are both met, but the child only joins the seat's list when the parent
    // succeeds, so it has to wait for the next check.
    parent->mMet = true;
    child->mMet = true;
    EXPECT_EQ(seat->checkAllGoals(), 2u); // other, then the sub-goal, not checked in this pass
    EXPECT_EQ(seat->getUncompleteGoal(0), other);
    EXPECT_EQ(seat->getUncompleteGoal(1), child);
    EXPECT_EQ(seat->getCompletedGoal(0), parent);
    EXPECT_EQ(seat->getCompletedGoal(1), nullptr);
    EXPECT_TRUE(seat->mHasGoalsChanged);
    EXPECT_TRUE(world.chats(world.player(1)).empty());

    world.mMap.setTurnNumber(6);
    // The child completes now, which leaves only the other goal open. The turn is past five, so
    // this time the player is told.
    EXPECT_EQ(seat->checkAllGoals(), 1u);
    EXPECT_EQ(world.chats(world.player(1)), (std::vector<Chat>{ { "You have met an objective.", 4 } }));

    // A completed goal that becomes unmet returns silently; one that fails stays failed.
    world.clearQueue();
    parent->mMet = false;
    // The return value counts the goals still completed. The parent has gone back to the open list
    // beside the other goal, which leaves the child.
    EXPECT_EQ(seat->checkAllCompletedGoals(), 1u);
    EXPECT_EQ(seat->numUncompleteGoals(), 2u);
    child->mFailed = true;
    EXPECT_EQ(seat->checkAllCompletedGoals(), 0u);
    EXPECT_EQ(seat->getFailedGoal(0), child);
    EXPECT_TRUE(world.chats(world.player(1)).empty());

    // Unlike the child, which failed silently from the completed list, this goal fails while still
    // open, and that is announced.
    other->mFailed = true;
    seat->checkAllGoals();
    EXPECT_EQ(world.chats(world.player(1)), (std::vector<Chat>{ { "You have FAILED an objective!", 1 } }));

    seat->clearUncompleteGoals();
    seat->clearCompletedGoals();
    delete parent; // owns child
    delete other;
}

TEST(SeatTest, SpawnDrawPrefersFirstTimeClassesThenDrawsByWeight)
{
    World world(3, 3, { { 1, 1 } });
    Seat* seat = world.seat(1);
    CreatureDefinition worker("Worker", CreatureJob::Worker);
    CreatureDefinition plain("Plain");
    CreatureDefinition rich("Rich");
    CreatureDefinition refused("Refused");
    CreatureDefinition negative("Negative");
    FixedCondition holds(true, 30);
    FixedCondition fails(false, 0);
    // Negative points rule a class out altogether. They are not just subtracted: with a base of 10
    // the class would otherwise weigh 5 and turn up in the draws below.
    FixedCondition below(true, -5);
    Conditions conditions;
    conditions.mByClass["Rich"] = { &holds };
    conditions.mByClass["Refused"] = { &fails };
    conditions.mByClass["Negative"] = { &below };
    conditions.mByClass["Worker"] = {};

    // The pool is set up at game start; the test fills it the way initSeat does.
    auto& pool = const_cast<std::vector<std::pair<const CreatureDefinition*, bool>>&>(seat->getSpawnPool());
    for (const CreatureDefinition* def : { &worker, &plain, &rich, &refused, &negative })
        pool.emplace_back(def, false);
    EmptyView view;

    // A fixed seed makes the series of draws the same on each run.
    Random::setSeed(7);
    EXPECT_EQ(seat->getNextFighterClassToSpawn(view, conditions, 10), &rich);
    // Rich is third in the pool, hence index 2. Its flag now records that it has been drawn once,
    // so later draws go by weight.
    EXPECT_TRUE(pool[2].second);
    EXPECT_EQ(world.count(ServerNotificationType::playRelativeSound, world.player(1)), 1u);

    // Then: plain weighs 10, rich 40; the worker and the refused classes never come.
    int nbRich = 0;
    const int draws = 2000;
    for (int i = 0; i < draws; ++i)
    {
        const CreatureDefinition* def = seat->getNextFighterClassToSpawn(view, conditions, 10);
        ASSERT_TRUE(def == &plain || def == &rich) << (def != nullptr ? def->getClassName() : "null");
        nbRich += def == &rich ? 1 : 0;
    }
    // Rich weighs 10 + 30 = 40 out of 50 in total, so its share is 0.8. Over 2000 draws the
    // standard deviation is about 0.009, which makes 0.04 a wide margin.
    EXPECT_NEAR(static_cast<double>(nbRich) / draws, 0.8, 0.04);

    // With no base points the plain class weighs 0 and is never drawn; nothing left, nothing drawn.
    pool.erase(pool.begin() + 2);
    EXPECT_EQ(seat->getNextFighterClassToSpawn(view, conditions, 0), nullptr);
    pool.clear();
    EXPECT_EQ(seat->getNextFighterClassToSpawn(view, conditions, 10), nullptr);
}

/*
 * Checks how a seat researches skills: how points become finished skills, which queues are
 * accepted, what the player is told and what a game start does with saved lists. The fixture
 * builds the skill tree, then each test makes a small world and calls the seat directly. Results
 * are read both from the seat's own state and from the messages queued on the test server. Those
 * messages pile up until clearQueue, so a test clears them before a step whose messages it
 * compares exactly.
 */
#include "GameWorld.h"

#include <gtest/gtest.h>

#include <sstream>

using GameTest::skills;
using GameTest::values;
using GameTest::World;

namespace
{
using Chat = std::pair<std::string, int32_t>;

class SeatResearchTest : public ::testing::Test
{
protected:
    // GoogleTest runs this before each test body, so the tree already stands when a test sets a
    // queue or completes a skill.
    void SetUp() override { GameTest::buildSkillTree(); }

    //! The skill lists of the skillTree or skillsDone messages queued for the player.
    static std::vector<std::vector<int32_t>> lists(const World& world, ServerNotificationType type)
    {
        // Holds one inner list per message, in queue order, so a comparison covers the number of
        // messages as well as their contents. Messages are not filtered by player: with two seats
        // in play, the queue must be cleared between them.
        std::vector<std::vector<int32_t>> out;
        for (const ServerNotification* notification : world.mServer.queued(type))
        {
            BDPacket packet = GameTest::bodyOf(*notification);
            uint32_t count = 0;
            packet >> count;
            std::vector<int32_t> list;
            // The body is a count followed by that many int32 values. Testing the packet ends the
            // loop after a failed read, so a count larger than the body cannot keep it running.
            for (uint32_t i = 0; i < count && packet; ++i)
            {
                int32_t value = 0;
                packet >> value;
                list.push_back(value);
            }
            out.push_back(list);
        }
        return out;
    }
};
}

TEST_F(SeatResearchTest, PointsCompleteTheSkillAndCarryOverToTheNext)
{
    World world(3, 3, { { 1, 1 } });
    Seat* seat = world.seat(1);

    seat->addResearchPoints(40); // no skill in progress: the points wait
    EXPECT_EQ(seat->getResearchPoints(), 40);
    EXPECT_EQ(seat->mCurrentSkillType, SkillType::nullSkillType);

    // The 40 waiting points go to the first queued skill at once. It costs 100, so its progress is
    // 40 / 100 = 0.4.
    ASSERT_TRUE(seat->setSkillTree(skills({ 10, 3, 18 })));
    EXPECT_EQ(lists(world, ServerNotificationType::skillTree), (std::vector<std::vector<int32_t>>{ { 10, 3, 18 } }));
    ASSERT_NE(seat->getCurrentSkill(), nullptr);
    EXPECT_EQ(seat->mCurrentSkillType, SkillType::roomTrainingHall);
    EXPECT_FLOAT_EQ(seat->mCurrentSkillProgress, 0.4f);
    // Positions count from 1, which leaves 0 to mean that the skill is not queued.
    EXPECT_EQ(seat->getSkillIndexInQueue(SkillType::roomTrainingHall), 1u);
    EXPECT_EQ(seat->getSkillIndexInQueue(SkillType::roomArena), 0u);

    seat->addResearchPoints(50);
    EXPECT_FLOAT_EQ(seat->mCurrentSkillProgress, 0.9f);
    world.clearQueue();
    // 90 + 30 = 120 points pay the 100 for the training hall and leave 20 for the wooden bridge.
    // The bridge also costs 100, hence the progress of 0.2.
    seat->addResearchPoints(30);
    EXPECT_TRUE(seat->isSkillDone(SkillType::roomTrainingHall));
    EXPECT_EQ(seat->getResearchPoints(), 20);
    EXPECT_EQ(seat->mCurrentSkillType, SkillType::roomBridgeWooden);
    EXPECT_FLOAT_EQ(seat->mCurrentSkillProgress, 0.2f);
    EXPECT_EQ(values(seat->getSkillPending()), (std::vector<int32_t>{ 3, 18 }));
    EXPECT_EQ(world.chats(world.player(1)), (std::vector<Chat>{ { "The TrainingHall Room is now available.", 3 } }));
    EXPECT_EQ(lists(world, ServerNotificationType::skillsDone), (std::vector<std::vector<int32_t>>{ { 10 } }));

    // Both variables start with values other than the expected ones, so the checks show that the
    // call really wrote to them.
    SkillType type = SkillType::nullSkillType;
    float progress = 0.0f;
    ASSERT_TRUE(seat->getCurrentSkillProgress(type, progress));
    EXPECT_EQ(type, SkillType::roomBridgeWooden);
    EXPECT_FLOAT_EQ(progress, 0.2f);

    // A carry that reaches the next cost completes it only at the next call.
    seat->addResearchPoints(180);
    // 20 + 180 = 200: the bridge takes 100, and the 100 left over already cover spellCallToWar,
    // which still stays open. Adding 0 points is then enough to finish it.
    EXPECT_TRUE(seat->isSkillDone(SkillType::roomBridgeWooden));
    EXPECT_EQ(seat->mCurrentSkillType, SkillType::spellCallToWar);
    EXPECT_FALSE(seat->isSkillDone(SkillType::spellCallToWar));
    seat->addResearchPoints(0);
    EXPECT_TRUE(seat->isSkillDone(SkillType::spellCallToWar));
}

TEST_F(SeatResearchTest, AQueueWithABadEntryIsRefusedWhole)
{
    World world(3, 3, { { 1, 1 } });
    Seat* seat = world.seat(1);
    seat->mSkillNotAllowed = skills({ 22 });
    // A valid queue is set first, so that each refused queue has something it could wrongly
    // replace.
    ASSERT_TRUE(seat->setSkillTree(skills({ 11 })));
    world.clearQueue();

    struct Case
    {
        std::vector<SkillType> queue;
        const char* logged;
    };
    // A good beginning does not save a queue: 8 and 26 are allowed, but the 22 behind them refuses
    // the whole list, and so does the 40 behind 10.
    const Case cases[] = {
        { skills({ 18, 10, 3 }), "Unallowed skill: spellCallToWar" }, // before its prerequisites
        { skills({ 8, 26, 22 }), "Unallowed skill: spellCreatureHeal" }, // forbidden
        { skills({ 10, 40 }), "Unknown skill: Unknown enum value:40" },
        { skills({ 0 }), "Unknown skill: nullSkillType" },
        { skills({ -1 }), "Unknown skill: Unknown enum value:-1" },
    };
    for (const Case& c : cases)
    {
        // A new log for each case keeps a line written by an earlier case from satisfying this
        // one.
        ConfigTest::ScopedLog log;
        EXPECT_FALSE(seat->setSkillTree(c.queue)) << c.logged;
        EXPECT_TRUE(log.contains(LogLevel::critical, c.logged)) << c.logged;
        EXPECT_EQ(values(seat->getSkillPending()), (std::vector<int32_t>{ 11 }));
        EXPECT_EQ(seat->mCurrentSkillType, SkillType::roomTreasury);
    }
    // The queue was cleared after the valid list went in, so this covers all the refusals above:
    // none of them sends the player a new list.
    EXPECT_TRUE(world.mServer.queued(ServerNotificationType::skillTree).empty());

    // Done prerequisites need not be queued.
    ASSERT_TRUE(seat->setSkillsDone(skills({ 10, 3 })));
    EXPECT_TRUE(seat->setSkillTree(skills({ 18 })));

    // A client takes the server's list as it comes, but no number outside the skills.
    GameMap client(false, GameMapType::gameMap);
    Seat clientSeat(&client);
    EXPECT_TRUE(clientSeat.setSkillTree(skills({ 18, 10 })));
    EXPECT_EQ(values(clientSeat.getSkillPending()), (std::vector<int32_t>{ 18, 10 }));
    EXPECT_TRUE(clientSeat.getSkillTreeChanged());
    // 28 is one past the last skill, 27. It makes the whole list fail although 18 alone would
    // pass, and the earlier list stays in place.
    EXPECT_FALSE(clientSeat.setSkillTree(skills({ 18, 28 })));
    EXPECT_FALSE(clientSeat.setSkillsDone(skills({ 3, 99 })));
    EXPECT_EQ(values(clientSeat.getSkillPending()), (std::vector<int32_t>{ 18, 10 }));
}

TEST_F(SeatResearchTest, AddingSkillsAndTheEmptyQueueNotice)
{
    World world(3, 3, { { 1, 1 }, { 2, 2 } });
    Seat* seat = world.seat(1);
    ASSERT_TRUE(seat->setSkillTree(skills({ 11, 7 })));
    world.clearQueue();

    // A skill given (a gift box, the console) leaves the queue and is told once.
    EXPECT_TRUE(seat->addSkill(SkillType::roomHatchery));
    EXPECT_FALSE(seat->addSkill(SkillType::roomHatchery));
    // 28 lies just past the last skill and 0 is the null skill. Neither is added, and the single
    // chat line expected below shows that refused calls announce nothing.
    EXPECT_FALSE(seat->addSkill(static_cast<SkillType>(28)));
    EXPECT_FALSE(seat->addSkill(SkillType::nullSkillType));
    EXPECT_EQ(values(seat->getSkillPending()), (std::vector<int32_t>{ 11 }));
    EXPECT_EQ(world.chats(world.player(1)), (std::vector<Chat>{ { "The Hatchery Room is now available.", 3 } }));

    // Queue empty, no library: silence. With a library: the notice (once per 60 s).
    world.clearQueue();
    ASSERT_TRUE(seat->setSkillTree({}));
    EXPECT_EQ(seat->getCurrentSkill(), nullptr);
    EXPECT_TRUE(world.chats(world.player(1)).empty());
    // Raising the count is enough for the seat to pass as having a library; no room is built on
    // the map.
    seat->mNbRooms[7] = 1;
    seat->startNextSkill(SkillType::nullSkillType);
    // The second call falls within the 60 seconds, so the expected list still holds one notice.
    seat->startNextSkill(SkillType::nullSkillType);
    const Chat notice{ "Your skill queue is empty, while there are still skills that could be unlocked.", 0 };
    EXPECT_EQ(world.chats(world.player(1)), (std::vector<Chat>{ notice }));

    // Nothing left to research: no notice.
    Seat* other = world.seat(2);
    std::vector<SkillType> all;
    // 1 to 27 is the full range of real skills, since 0 is the null skill.
    for (int32_t value = 1; value <= 27; ++value)
        all.push_back(static_cast<SkillType>(value));
    ASSERT_TRUE(other->setSkillsDone(all));
    // With a library counted here too, the silence comes from the finished skills and not from a
    // missing room.
    other->mNbRooms[7] = 1;
    world.clearQueue();
    other->startNextSkill(SkillType::nullSkillType);
    EXPECT_TRUE(world.chats(world.player(2)).empty());
}

TEST_F(SeatResearchTest, GameStartSendsTheSavedListsAndDropsABadQueue)
{
    World world(3, 3, { { 1, 1 }, { 2, 2 } });
    const std::string head = "seatId 1 teamId 1 player Human faction Keeper startingX 0 startingY 0 colorId 1 gold 0 "
                             "goldMined 0 mana 1000 [SkillDone] roomTreasury [/SkillDone] [SkillNotAllowed] "
                             "[/SkillNotAllowed] ";
    std::istringstream bad(head + "[SkillPending] roomWorkshop [/SkillPending] [/Seat]");
    Seat* seat = world.seat(1);
    seat->mAvailableTeamIds.clear();
    // The import itself succeeds with the unusable queue. After initSeat the done list is kept and
    // announced, while the queue is gone and no skillTree message is sent for it.
    ASSERT_TRUE(seat->importFromStream(bad));
    seat->initSeat();
    EXPECT_EQ(values(seat->getSkillDone()), (std::vector<int32_t>{ 11 }));
    EXPECT_TRUE(seat->getSkillPending().empty()); // the workshop needs the hatchery and the dormitory
    EXPECT_EQ(lists(world, ServerNotificationType::skillsDone), (std::vector<std::vector<int32_t>>{ { 11 } }));
    EXPECT_TRUE(lists(world, ServerNotificationType::skillTree).empty());

    world.clearQueue();
    std::istringstream good(head + "[SkillPending] roomHatchery roomLibrary [/SkillPending] [/Seat]");
    Seat* other = world.seat(2);
    other->mAvailableTeamIds.clear();
    ASSERT_TRUE(other->importFromStream(good));
    // The shared text carries seatId 1, so the id is put back to 2 before the start; otherwise
    // both seats would go by the same id.
    other->mId = 2;
    other->initSeat();
    EXPECT_EQ(lists(world, ServerNotificationType::skillTree), (std::vector<std::vector<int32_t>>{ { 7, 8 } }));
    EXPECT_EQ(other->mCurrentSkillType, SkillType::roomHatchery);
}

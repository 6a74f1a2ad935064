/*
 * Exercises the skill tree reached through SkillManager: lookup by index, prerequisite order,
 * availability for a seat, filling and toggling a research queue, exhaustion, and the widget paths
 * handed to the windows. The fixture builds the tree before each test; the tests on availability,
 * queues and exhaustion then pair it with a Seat whose done and not-allowed lists steer the
 * answers. Skills are written as numbers from 1 to 27, which skills() and values() turn into
 * SkillType and back, so an expected queue reads as a list in research order.
 */
#include "GameTestSupport.h"

#include "game/Seat.h"
#include "game/Skill.h"
#include "game/SkillManager.h"
#include "game/SkillType.h"
#include "rooms/RoomType.h"

#include <gtest/gtest.h>

#include <algorithm>

using GameTest::skills;
using GameTest::values;

namespace
{
class SkillTreeTest : public ::testing::Test
{
protected:
    // Runs before each test, so the tree exists before the first lookup even when a single test is
    // run alone.
    void SetUp() override { GameTest::buildSkillTree(); }
};

// Takes a raw number so that tests can also ask for values outside the list, such as 28 or -3.
// Those and 0 give null, so a caller that dereferences the result unchecked must pass 1 to 27.
const Skill* node(int32_t type)
{
    return SkillManager::getSkill(static_cast<SkillType>(type));
}
}

TEST_F(SkillTreeTest, PendingListOfADeepSkillGivesItsPrerequisitesFirst)
{
    const Skill* torture = node(12);
    ASSERT_NE(torture, nullptr);

    std::vector<SkillType> queue;
    torture->buildPendingSkillsList({}, queue);
    // The skill asked for closes its own list: 12 comes last, after the eight skills it needs.
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 10, 3, 18, 20, 9, 2, 1, 4, 12 }));

    queue.clear();
    // The first argument holds the skills already done. With 10 and 3 in it they drop out, and the
    // other seven keep their order.
    torture->buildPendingSkillsList(skills({ 10, 3 }), queue);
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 18, 20, 9, 2, 1, 4, 12 }));

    // Entries already queued are kept where they are and not added twice.
    queue = skills({ 20 });
    torture->buildPendingSkillsList({}, queue);
    // 20 stays at the front although 10, 3 and 18 stood before it in the first list: existing
    // entries are not reordered.
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 20, 10, 3, 18, 9, 2, 1, 4, 12 }));
}

TEST_F(SkillTreeTest, NodesCarryTheirCostsAndDependencies)
{
    // First-tier tactic and magic skills are free; the others cost what the skills file says.
    for (int32_t free : { 11, 7, 6, 8, 26 })
        EXPECT_EQ(node(free)->getNeededSkillPoints(), 0) << free;
    EXPECT_EQ(node(10)->getNeededSkillPoints(), GameTest::SKILL_POINTS);
    EXPECT_EQ(node(14)->getNeededSkillPoints(), GameTest::SKILL_POINTS);

    EXPECT_TRUE(node(24)->dependsOn(static_cast<SkillType>(8)));
    // A skill counts as depending on itself, so one dependsOn test covers both a skill and what
    // lies behind it.
    EXPECT_TRUE(node(24)->dependsOn(static_cast<SkillType>(24)));
    EXPECT_FALSE(node(24)->dependsOn(static_cast<SkillType>(10)));
    // With an empty list there is nothing to depend on, so the answer is false.
    EXPECT_FALSE(node(24)->dependsOnAny({}));
    // The argument is the done list, and every prerequisite must be in it: 13 and 16 together open
    // 15, 13 alone does not.
    EXPECT_TRUE(node(15)->canBeResearched(skills({ 13, 16 })));
    EXPECT_FALSE(node(15)->canBeResearched(skills({ 13 })));
}

TEST_F(SkillTreeTest, BadIndexesAreLoggedAndGiveNothing)
{
    ConfigTest::ScopedLog log;
    EXPECT_EQ(node(0), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::critical, "null skill index=0"));
    // Slot 0 is the null skill, so 27 skills make a size of 28 and 28 is the first index past the
    // end.
    EXPECT_EQ(node(28), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::critical, "wrong index=28, size=28"));
    EXPECT_EQ(node(-3), nullptr);
}

TEST_F(SkillTreeTest, AvailabilityFollowsTheDoneListOnly)
{
    Seat seat(nullptr);
    // Nothing is done yet, so every room type must be refused, including those that stay refused
    // below.
    for (uint32_t type = 0; type < NB_ROOM_TYPES; ++type)
        EXPECT_FALSE(SkillManager::isRoomAvailable(static_cast<RoomType>(type), &seat)) << type;

    std::vector<SkillType> all;
    for (int32_t value = 1; value <= 27; ++value)
        all.push_back(static_cast<SkillType>(value));
    ASSERT_TRUE(seat.setSkillsDone(all));
    EXPECT_TRUE(SkillManager::isRoomAvailable(RoomType::treasury, &seat));
    EXPECT_TRUE(SkillManager::isRoomAvailable(RoomType::torture, &seat));
    // These four stay unavailable even with all 27 skills done.
    for (RoomType never : { RoomType::nullRoomType, RoomType::dungeonTemple, RoomType::portal, RoomType::portalWave })
        EXPECT_FALSE(SkillManager::isRoomAvailable(never, &seat));
    // With a size of 5, trap type 4 is the last valid index; type 0 is a valid index too but is
    // not made available by any skill.
    EXPECT_TRUE(SkillManager::isTrapAvailable(static_cast<TrapType>(4), &seat));
    EXPECT_FALSE(SkillManager::isTrapAvailable(static_cast<TrapType>(0), &seat));
    EXPECT_TRUE(SkillManager::isSpellAvailable(static_cast<SpellType>(10), &seat));

    ConfigTest::ScopedLog log;
    EXPECT_FALSE(SkillManager::isTrapAvailable(static_cast<TrapType>(5), &seat));
    EXPECT_TRUE(log.contains(LogLevel::critical, "wrong index=5, size=5"));
    EXPECT_FALSE(SkillManager::isSpellAvailable(static_cast<SpellType>(11), &seat));
    EXPECT_TRUE(log.contains(LogLevel::critical, "wrong index=11, size=11"));
}

TEST_F(SkillTreeTest, FillingAQueueSkipsForbiddenBranchesAndKeepsPrerequisitesFirst)
{
    Seat seat(nullptr);
    seat.mSkillNotAllowed = skills({ 22 });
    ASSERT_TRUE(seat.setSkillsDone(skills({ 11 })));

    // 7 is queued beforehand to show that filling appends behind what is already there.
    std::vector<SkillType> queue = skills({ 7 });
    SkillManager::buildPendingSkillsForSeat(queue, &seat);

    std::vector<int32_t> got = values(queue);
    EXPECT_EQ(got.front(), 7);
    // Just 22 is in the not-allowed list; the other five must stay out as well, because they lie
    // on the branch behind it.
    for (int32_t banned : { 22, 21, 19, 23, 24, 25 })
        EXPECT_EQ(std::count(got.begin(), got.end(), banned), 0) << banned;
    for (int32_t value = 1; value <= 27; ++value)
    {
        // Leaving out 11, which is done, and the six banned skills, 20 remain. Each must occur
        // exactly once, 7 included, so filling must not queue it again.
        if (value == 11 || value == 22 || value == 21 || value == 19 || value == 23 || value == 24 || value == 25)
            continue;
        EXPECT_EQ(std::count(got.begin(), got.end(), value), 1) << value;
    }
    // Every queued skill comes after its prerequisites that are not done.
    for (size_t i = 0; i < got.size(); ++i)
    {
        // Checking direct dependencies is enough: if each skill follows its own prerequisites, the
        // whole chain is in order.
        for (const Skill* dependency : node(got[i])->getSkillDependencies())
        {
            int32_t dep = static_cast<int32_t>(dependency->getType());
            if (dep == 11)
                continue;
            auto pos = std::find(got.begin(), got.end(), dep);
            // Stops here if the prerequisite is missing, since the position compared next would
            // then point at no entry.
            ASSERT_NE(pos, got.end()) << dep;
            EXPECT_LT(static_cast<size_t>(pos - got.begin()), i) << got[i] << " before " << dep;
        }
    }
}

TEST_F(SkillTreeTest, ExhaustionLooksAtResearchableSkillsOnly)
{
    Seat seat(nullptr);
    ASSERT_TRUE(seat.setSkillsDone(skills({ 11, 7, 6 })));
    EXPECT_FALSE(seat.isSkillTreeExhausted());

    // A forbidden skill whose prerequisites are done still counts as researchable.
    std::vector<SkillType> allButOne;
    for (int32_t value = 1; value <= 27; ++value)
    {
        // 25 is the single skill left open, so it alone decides the answer below.
        if (value != 25)
            allButOne.push_back(static_cast<SkillType>(value));
    }
    seat.mSkillNotAllowed = skills({ 25 });
    ASSERT_TRUE(seat.setSkillsDone(allButOne));
    EXPECT_FALSE(seat.isSkillTreeExhausted());

    // With 25 done as well nothing is left to research, and its place in the not-allowed list no
    // longer matters.
    allButOne.push_back(static_cast<SkillType>(25));
    ASSERT_TRUE(seat.setSkillsDone(allButOne));
    EXPECT_TRUE(seat.isSkillTreeExhausted());
}

TEST_F(SkillTreeTest, TheWindowsReachEverySkillsButtonsByTheirPaths)
{
    // The skill-tree refresh visits the 27 skills in type order, with the paths that the
    // game screen's layout holds.
    std::vector<int32_t> visited;
    std::vector<std::string> treeButtons;
    // The callback records each visit; the order and the uniqueness of the paths are checked after
    // the call. One room, one trap and one spell are checked in full text, as each kind has its
    // own tab.
    SkillManager::resetSkillTreeWindow([&](const std::string& treeButton, const std::string& mainTabButton,
        const std::string& treeBar, SkillType type) {
        visited.push_back(static_cast<int32_t>(type));
        treeButtons.push_back(treeButton);
        if (type == static_cast<SkillType>(10))
        {
            EXPECT_EQ(treeButton, "SkillTreeWindow/Skills/AttackSkills/TrainingHallButton");
            EXPECT_EQ(mainTabButton, "MainTabControl/Rooms/TrainingHallButton");
            // Unlike the button paths, this one is relative: it starts below
            // SkillTreeWindow/Skills.
            EXPECT_EQ(treeBar, "AttackSkills/TrainingHallButton/TrainingHallButtonProgressBar");
        }
        if (type == static_cast<SkillType>(16))
        {
            EXPECT_EQ(mainTabButton, "MainTabControl/Traps/WoodenDoorTrapButton");
        }
        if (type == static_cast<SkillType>(27))
        {
            EXPECT_EQ(treeButton, "SkillTreeWindow/Skills/MagicSkills/SpellEyeEvilButton");
            EXPECT_EQ(mainTabButton, "MainTabControl/Spells/SpellEyeEvilButton");
        }
    });
    std::vector<int32_t> expected;
    for (int32_t value = 1; value <= 27; ++value)
        expected.push_back(value);
    EXPECT_EQ(visited, expected);
    // adjacent_find compares neighbours only, so the sort must come first for it to find any
    // repeated path.
    std::sort(treeButtons.begin(), treeButtons.end());
    EXPECT_EQ(std::adjacent_find(treeButtons.begin(), treeButtons.end()), treeButtons.end());

    // The cool-down bars: the ten spells a skill unlocks, never spell type 0.
    std::vector<uint32_t> spells;
    SkillManager::updateSkillProgressBar([&](SpellType type, const std::string& bar) {
        spells.push_back(static_cast<uint32_t>(type));
        if (type == static_cast<SpellType>(1))
        {
            EXPECT_EQ(bar, "MainTabControl/Spells/SummonWorkerButton/SummonWorkerButtonProgressBar");
        }
    });
    EXPECT_EQ(spells, (std::vector<uint32_t>{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
}

TEST_F(SkillTreeTest, TheSkillTreeWindowTogglesASkillWithWhatDependsOnIt)
{
    Seat seat(nullptr);
    seat.mSkillNotAllowed = skills({ 25 });
    // With these five done, 5 can be queued alone and 24 needs five others first.
    ASSERT_TRUE(seat.setSkillsDone(skills({ 11, 7, 6, 8, 26 })));

    // Crypt (5) after nothing (its prerequisites 8 and 26 are done); strength (24) brings the
    // heal, eye, haste, defense and slow before it, the crypt kept where it is.
    std::vector<SkillType> queue;
    EXPECT_TRUE(SkillManager::toggleSkillInQueue(queue, static_cast<SkillType>(5), &seat));
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 5 }));
    EXPECT_TRUE(SkillManager::toggleSkillInQueue(queue, static_cast<SkillType>(24), &seat));
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 5, 22, 27, 21, 19, 23, 24 }));

    // Taking the heal out takes what needs it (the second tier and strength) and keeps the
    // crypt and the eye.
    EXPECT_TRUE(SkillManager::toggleSkillInQueue(queue, static_cast<SkillType>(22), &seat));
    // 21, 19, 23 and 24 leave with 22. 27 stays although it was 24 that brought it in, because it
    // does not need 22.
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 5, 27 }));

    // Done, not allowed, or needing what is not allowed: refused, queue unchanged.
    for (int32_t refused : { 11, 25 })
    {
        EXPECT_FALSE(SkillManager::toggleSkillInQueue(queue, static_cast<SkillType>(refused), &seat)) << refused;
        EXPECT_EQ(values(queue), (std::vector<int32_t>{ 5, 27 })) << refused;
    }
    // The assignment replaces the list, so 25 is allowed again and 19 is not. 24 is refused
    // because it needs 19, without being listed itself.
    seat.mSkillNotAllowed = skills({ 19 });
    EXPECT_FALSE(SkillManager::toggleSkillInQueue(queue, static_cast<SkillType>(24), &seat));
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 5, 27 }));

    // An unknown entry in the queue is logged and left alone.
    queue.push_back(static_cast<SkillType>(0));
    ConfigTest::ScopedLog log;
    EXPECT_TRUE(SkillManager::toggleSkillInQueue(queue, static_cast<SkillType>(5), &seat));
    // The queue was 5, 27, 0. The toggle removes 5 and leaves the null entry in place, reporting
    // it in the log.
    EXPECT_EQ(values(queue), (std::vector<int32_t>{ 27, 0 }));
    EXPECT_TRUE(log.contains(LogLevel::critical, "null skill pendingType=0"));
}

/*
 * Checks how spawn conditions are read from text, how they turn a seat's numbers into points, and
 * how those points steer the choice of the next creature class. The fixture supplies a seat made
 * of plain numbers and a class lookup that knows just "Troop", so no game data is needed. A
 * condition gives points for what lies beyond its minimum, and a class's weight is the base spawn
 * point plus its points. The random draw is passed in as a function, so the tests fix its result
 * and can see the range asked for.
 */
#include "entities/CreatureDefinition.h"
#include "spawnconditions/SpawnCondition.h"

#include "../fixtures/defs/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>

namespace
{
//! A seat's dungeon given by numbers.
class FakeSeat : public SpawnSeatView
{
public:
    // A room kind the test did not set counts as 0 spots, so a test names only what matters to it.
    int32_t countActiveSpots(RoomType roomType) const override
    {
        auto it = mActiveSpots.find(roomType);
        return it == mActiveSpots.end() ? 0 : it->second;
    }
    int32_t countCreaturesOfClass(const std::string& className) const override
    {
        auto it = mCreatures.find(className);
        return it == mCreatures.end() ? 0 : it->second;
    }
    int32_t getGold() const override { return mGold; }

    std::map<RoomType, int32_t> mActiveSpots;
    std::map<std::string, int32_t> mCreatures;
    int32_t mGold = 0;
};

class SpawnConditionTest : public ::testing::Test
{
protected:
    // The loader hands over a raw pointer that the caller owns; wrapping it here frees it, and
    // null means the text was refused.
    std::unique_ptr<SpawnCondition> load(const std::string& text)
    {
        std::istringstream is(text);
        return std::unique_ptr<SpawnCondition>(SpawnCondition::load(is, mFindClass));
    }

    //! Points of a condition for the seat, or -1000 when the seat does not qualify.
    int32_t points(const std::string& text)
    {
        std::unique_ptr<SpawnCondition> condition = load(text);
        // A value of its own, so that a text that failed to load is not mistaken for a seat that
        // does not qualify.
        if (condition == nullptr)
            return -2000;
        // An arbitrary start value: if the condition accepted the seat without setting the points,
        // the comparison would fail.
        int32_t result = 12345;
        if (!condition->computePointsForSeat(mSeat, result))
            return -1000;
        return result;
    }

    LogCapture mLog;
    FakeSeat mSeat;
    CreatureDefinition mTroop{"Troop"};
    // Returns the address of mTroop, which is declared earlier and so is already built.
    SpawnClassLookup mFindClass = [this](const std::string& name) -> const CreatureDefinition* {
        return name == "Troop" ? &mTroop : nullptr;
    };
};
}

TEST_F(SpawnConditionTest, PointsBeyondTheMinimum)
{
    // (5 - 4) * 10 = 10; with 3 spots the minimum of 4 is missed and the seat does not qualify.
    mSeat.mActiveSpots[RoomType::dormitory] = 5;
    EXPECT_EQ(10, points("Room Dormitory 4 10 [/Condition]"));
    mSeat.mActiveSpots[RoomType::dormitory] = 3;
    EXPECT_EQ(-1000, points("Room Dormitory 4 10 [/Condition]"));

    struct GoldCase
    {
        int32_t gold;
        int32_t expected;
    };
    // Gold counts by full hundreds beyond the minimum: 199 is one, giving 5, and 200 is two,
    // giving 10. 999 misses the minimum.
    for (const GoldCase& c : {GoldCase{1199, 5}, GoldCase{1200, 10}, GoldCase{999, -1000}})
    {
        mSeat.mGold = c.gold;
        EXPECT_EQ(c.expected, points("Gold 1000 5 [/Condition]")) << c.gold;
    }

    mSeat.mCreatures["Troop"] = 3;
    // 3 * -2 = -6: points may be negative and the seat still qualifies, as it does with exactly
    // the minimum, for 0 points.
    EXPECT_EQ(-6, points("Creature Troop 0 -2 [/Condition]"));
    mSeat.mCreatures["Troop"] = 0;
    EXPECT_EQ(0, points("Creature Troop 0 -2 [/Condition]"));

    // Huge values saturate instead of overflowing.
    mSeat.mGold = 2000000000;
    // 2000000000 / 100 = 20000000 hundreds, whose product with the factor is far beyond 32 bits,
    // so the result stays at the largest int32_t.
    EXPECT_EQ(2147483647, points("Gold 0 2147483647 [/Condition]"));
}

TEST_F(SpawnConditionTest, ConditionTextIsReadAndRefused)
{
    struct Case
    {
        const char* text;
        bool loads;
        std::vector<std::string> criticals;
        const char* next; // the word the loader meets afterwards
    };
    // Words before the condition's name are skipped and either end tag closes it. An extra word is
    // logged but does not refuse the condition, while an unknown room or class does, and reading
    // stops right after that word. An end tag with no condition before it gives null without a log
    // line.
    const Case cases[] = {
        {"Room Library 2 3 [/Condition] after", true, {}, "after"},
        {"junk Gold 1 2 [/SpawnCondition] after", true, {}, "after"},
        {"Gold 1 2 extra [/Condition]", true, {"nextParam=extra"}, "[/Condition]"},
        {"Gold x 2 [/Condition]", true, {}, ""},
        {"Room Kitchen 1 1 [/Condition]", false, {"nextParam=Kitchen", "Couldn't read spawn condition"}, "1"},
        {"Creature Nobody 1 1 [/Condition]", false, {"nextParam=Nobody"}, "1"},
        {"Gold 5", false, {"Couldn't read spawn condition"}, ""},
        {"[/Condition] next", false, {}, "next"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        mLog.clear();
        std::istringstream is(c.text);
        std::unique_ptr<SpawnCondition> condition(SpawnCondition::load(is, mFindClass));
        EXPECT_EQ(c.loads, condition != nullptr);
        EXPECT_EQ(c.criticals, mLog.criticals());
        // Starts empty and stays so when the stream has nothing more to give, which is what an
        // empty expected word stands for.
        std::string next;
        is >> next;
        EXPECT_EQ(c.next, next);
    }

    std::unique_ptr<SpawnCondition> room = load("Room TrainingHall 4 5 [/Condition]");
    ASSERT_NE(nullptr, room);
    std::ostringstream os;
    room->exportToStream(os);
    // The export is separated by tabs and writes no end tag.
    EXPECT_EQ("Room\tTrainingHall\t4\t5", os.str());
}

TEST_F(SpawnConditionTest, ChoiceAnnouncesFirstThenDrawsByWeight)
{
    CreatureDefinition worker("Digger", CreatureJob::Worker);
    CreatureDefinition plain("Plain");
    CreatureDefinition rich("Rich");
    CreatureDefinition poor("Poor");
    std::vector<const SpawnCondition*> richConditions;
    // The condition lists hold raw pointers, so these owners must live as long as the lists are
    // used.
    std::unique_ptr<SpawnCondition> gold = load("Gold 0 10 [/Condition]");
    std::unique_ptr<SpawnCondition> never = load("Gold 999999 1 [/Condition]");
    richConditions.push_back(gold.get());
    std::vector<const SpawnCondition*> poorConditions{never.get()};
    std::vector<const SpawnCondition*> none;
    // The return type is spelled out because a deduced one would be a copy, and the caller would
    // get a reference to a temporary.
    SpawnChoice::ConditionsLookup conditions = [&](const CreatureDefinition& def) -> const std::vector<const SpawnCondition*>& {
        if (&def == &rich)
            return richConditions;
        if (&def == &poor)
            return poorConditions;
        return none;
    };

    mSeat.mGold = 300; // Rich: 30 points
    // The flag records that a class has already been announced. The null entry and the worker must
    // be passed over, and Poor misses its minimum of 999999 gold.
    SpawnChoice::SpawnPool pool{{nullptr, false}, {&worker, false}, {&plain, false}, {&poor, false}, {&rich, false}};
    std::vector<std::pair<int32_t, int32_t>> ranges;
    int32_t nextDraw = 0;
    SpawnChoice::DrawInt draw = [&](int32_t a, int32_t b) {
        ranges.emplace_back(a, b);
        return nextDraw;
    };

    // Rich qualifies with a condition and never came: at once, announced, no draw.
    SpawnChoice::Result result = SpawnChoice::chooseNextFighterClass(pool, mSeat, conditions, 10, 1, draw);
    EXPECT_EQ(&rich, result.mDefinition);
    EXPECT_TRUE(result.mAnnounce);
    // The pool is changed in place, so the next calls see Rich as already announced and go on to
    // the draw.
    EXPECT_TRUE(pool[4].second);
    EXPECT_TRUE(ranges.empty());

    // Afterwards: weights 10 (Plain, base only) and 40 (Rich), drawn from 0..49.
    for (const std::pair<int32_t, const CreatureDefinition*>& c :
        std::vector<std::pair<int32_t, const CreatureDefinition*>>{{0, &plain}, {9, &plain}, {10, &rich}, {49, &rich}})
    {
        // Rich weighs 10 + 30 = 40, which makes 50 in all with Plain: draws 0 to 9 fall to Plain
        // and 10 to 49 to Rich. The four values test both ends of each range.
        nextDraw = c.first;
        ranges.clear();
        result = SpawnChoice::chooseNextFighterClass(pool, mSeat, conditions, 10, 1, draw);
        EXPECT_EQ(c.second, result.mDefinition) << c.first;
        EXPECT_FALSE(result.mAnnounce);
        ASSERT_EQ(1u, ranges.size());
        EXPECT_EQ(std::make_pair(0, 49), ranges.front());
    }
    EXPECT_FALSE(pool[2].second); // a class without conditions is never announced
}

TEST_F(SpawnConditionTest, WeightOfZeroOrLessIsNeverDrawn)
{
    CreatureDefinition zero("Zero");
    CreatureDefinition some("Some");
    std::unique_ptr<SpawnCondition> costly = load("Creature Troop 0 -10 [/Condition]");
    std::vector<const SpawnCondition*> costlyConditions{costly.get()};
    std::vector<const SpawnCondition*> none;
    SpawnChoice::ConditionsLookup conditions = [&](const CreatureDefinition& def) -> const std::vector<const SpawnCondition*>& {
        return &def == &some ? costlyConditions : none;
    };
    int32_t nbDraws = 0;
    SpawnChoice::DrawInt draw = [&](int32_t a, int32_t b) {
        ++nbDraws;
        EXPECT_LE(a, b);
        // Taking the top of the range picks the last class in the pool that has any weight.
        return b;
    };

    // A base spawn point of 0: the only classes have weight 0; no draw from an empty range.
    SpawnChoice::SpawnPool pool{{&zero, false}};
    SpawnChoice::Result result = SpawnChoice::chooseNextFighterClass(pool, mSeat, conditions, 0, 3, draw);
    EXPECT_EQ(nullptr, result.mDefinition);
    EXPECT_EQ(0, nbDraws);

    // Some qualifies with 0 points (no Troop yet) and comes once; then it weighs 0 + 5 and
    // Zero weighs 5; with one Troop it falls below 0 and no longer qualifies.
    SpawnChoice::SpawnPool mixed{{&zero, false}, {&some, false}};
    result = SpawnChoice::chooseNextFighterClass(mixed, mSeat, conditions, 5, 3, draw);
    EXPECT_EQ(&some, result.mDefinition);
    result = SpawnChoice::chooseNextFighterClass(mixed, mSeat, conditions, 5, 3, draw);
    EXPECT_EQ(&some, result.mDefinition); // the draw 9 falls in Some's range 5..9
    // Some would now weigh 5 - 10 = -5, so Zero alone is left to draw from, even though the draw
    // still takes the top of the range.
    mSeat.mCreatures["Troop"] = 1;
    result = SpawnChoice::chooseNextFighterClass(mixed, mSeat, conditions, 5, 3, draw);
    EXPECT_EQ(&zero, result.mDefinition);
    EXPECT_TRUE(mLog.criticals().empty());
}

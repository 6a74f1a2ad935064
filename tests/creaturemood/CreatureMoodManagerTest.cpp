/*
 * Checks the parts of CreatureMoodManager and CreatureMood that need no creature: turning points
 * into a mood level, naming the levels, and reading, writing and comparing mood modifiers. A
 * modifier is loaded from a tab-separated line and must be written back unchanged. Errors show up
 * in two ways together, a null pointer or empty text as the result and a critical message in the
 * LogCapture.
 */
#include "../network/LogCapture.h"

#include "creaturemood/CreatureMoodHunger.h"
#include "creaturemood/CreatureMoodManager.h"
#include "creaturemood/CreatureMoodTurnsWithoutFight.h"
#include "creaturemood/CreatureMoodWakefulness.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using networktest::LogCapture;

namespace
{
// Wraps the result of load in an owner; a refused line gives an empty one.
std::unique_ptr<CreatureMood> loadLine(const std::string& line)
{
    std::istringstream is(line);
    return std::unique_ptr<CreatureMood>(CreatureMoodManager::load(is));
}
}

TEST(CreatureMoodManager, MoodLevelThresholdsWithDefaults)
{
    struct Case
    {
        int32_t points;
        CreatureMoodLevel level;
    };
    // Each pair sits on both sides of a limit. 200 points are needed for Happy, while the lower
    // limits still belong to the better level: -1000 is Neutral and -1001 is Upset. The two ends
    // of the integer range must land in the outermost levels.
    const Case cases[] = {{200, CreatureMoodLevel::Happy}, {199, CreatureMoodLevel::Neutral},
        {-1000, CreatureMoodLevel::Neutral}, {-1001, CreatureMoodLevel::Upset}, {-2000, CreatureMoodLevel::Upset},
        {-2001, CreatureMoodLevel::Angry}, {-3000, CreatureMoodLevel::Angry}, {-3001, CreatureMoodLevel::Furious},
        {INT32_MIN, CreatureMoodLevel::Furious}, {INT32_MAX, CreatureMoodLevel::Happy}};
    for (const Case& c : cases)
        EXPECT_EQ(c.level, CreatureMoodManager::computeCreatureMoodLevel(c.points)) << c.points;
}

TEST(CreatureMoodManager, LevelNames)
{
    LogCapture log;
    EXPECT_EQ("Happy", CreatureMood::toString(CreatureMoodLevel::Happy));
    EXPECT_EQ("Furious", CreatureMood::toString(CreatureMoodLevel::Furious));
    // 7 is no level of the enumeration. The result is an empty text and one critical message, and
    // the count of exactly one also proves that the two valid names logged nothing.
    EXPECT_EQ("", CreatureMood::toString(static_cast<CreatureMoodLevel>(7)));
    ASSERT_EQ(1u, log.critical().size());
    EXPECT_EQ("moodLevel=7", log.critical()[0]);
}

TEST(CreatureMoodManager, LoadWriteRoundTripOfEveryKind)
{
    // The number of columns depends on the kind: Fee and HpLoss take the modifier alone, Creature
    // a class name before it, and TurnsWithoutFight two numbers before it.
    const char* lines[] = {"Wakefulness\t20\t-10", "Creature\tTroll\t30", "Fee\t-20", "Hunger\t70\t-5",
        "HpLoss\t-2", "TurnsWithoutFight\t100\t50\t-1"};
    for (const char* line : lines)
    {
        std::unique_ptr<CreatureMood> mood = loadLine(line);
        ASSERT_NE(nullptr, mood) << line;
        std::ostringstream os;
        CreatureMoodManager::write(*mood, os);
        EXPECT_EQ(line, os.str());
        // A clone is a separate object that must carry the same values; both are freed by their
        // own pointers.
        std::unique_ptr<CreatureMood> copy(mood->clone());
        EXPECT_TRUE(copy->isEqual(*mood));
    }
}

TEST(CreatureMoodManager, FormatLines)
{
    CreatureMoodWakefulness wakefulness;
    std::string format;
    CreatureMoodManager::getFormatString(wakefulness, format);
    EXPECT_EQ("# MoodModifierName\tStartWakefulness\tMoodModifier", format);
    CreatureMoodTurnsWithoutFight turns;
    // Reuses the string of the first call, so the header must be replaced and not extended.
    CreatureMoodManager::getFormatString(turns, format);
    EXPECT_EQ("# MoodModifierName\tTurnsWithoutFightMin\tTurnsWithoutFightMax\tMoodModifier", format);
}

TEST(CreatureMoodManager, RefusedLines)
{
    struct Case
    {
        const char* line;
        const char* critical;
    };
    // A missing column and a word in place of a number are failed loads, while a name in the wrong
    // case is not known at all. The two give different messages.
    const Case cases[] = {{"Wakefulness\t20", "Couldn't load creature mood modifier=Wakefulness"},
        {"hunger\t70\t-5", "Unknown mood modifier=hunger"}, {"Hunger\tseventy\t-5", "Couldn't load creature mood modifier=Hunger"}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, loadLine(c.line)) << c.line;
        ASSERT_FALSE(log.critical().empty()) << c.line;
        // Only the last critical message is compared, so a loader may log others before it.
        EXPECT_EQ(c.critical, log.critical().back());
    }
    // An empty stream is no line at all.
    LogCapture log;
    std::istringstream empty;
    // A new string stream does not carry eofbit until a read reaches the end, so the test sets it
    // by hand. The end of input gives null without a message, which sets it apart from a broken
    // line.
    empty.setstate(std::ios::eofbit);
    EXPECT_EQ(nullptr, CreatureMoodManager::load(empty));
    EXPECT_TRUE(log.critical().empty());
}

TEST(CreatureMoodManager, EqualityComparesKindAndValues)
{
    CreatureMoodHunger a;
    a.mStartHunger = 70;
    a.mMoodModifier = -5;
    // Starts as an exact copy, so the single field changed afterwards is the only possible cause
    // of the inequality.
    CreatureMoodHunger b = a;
    EXPECT_TRUE(a.isEqual(b));
    b.mMoodModifier = -6;
    EXPECT_FALSE(a.isEqual(b));
    CreatureMoodWakefulness other;
    EXPECT_FALSE(a.isEqual(other));
}

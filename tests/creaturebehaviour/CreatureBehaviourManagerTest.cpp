/*
 * Checks how creature behaviours go from text to object and back through CreatureBehaviourManager,
 * with no game map or creature involved. A tab-separated line is loaded into a behaviour, written
 * out again and compared with the line it came from. Refused lines must give a null pointer
 * together with a critical log message, which a LogCapture picks up. The remaining tests cover the
 * column header built for a behaviour and the equality of two loaded ones.
 */
#include "../network/LogCapture.h"

#include "creaturebehaviour/CreatureBehaviour.h"
#include "creaturebehaviour/CreatureBehaviourAttackEnemy.h"
#include "creaturebehaviour/CreatureBehaviourEngageNaturalEnemy.h"
#include "creaturebehaviour/CreatureBehaviourFleeWhenWeak.h"
#include "creaturebehaviour/CreatureBehaviourManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using networktest::LogCapture;

namespace
{
// Takes over the raw pointer that load returns, so the tests never delete by hand. A refused line
// comes back as an empty pointer, which the tests compare with nullptr.
std::unique_ptr<CreatureBehaviour> loadLine(const std::string& line)
{
    std::istringstream is(line);
    return std::unique_ptr<CreatureBehaviour>(CreatureBehaviourManager::load(is));
}
}

TEST(CreatureBehaviourManager, LoadWriteRoundTripOfEveryKind)
{
    const char* lines[] = {"AttackEnemy", "EngageNaturalEnemy\t2\tTroll\tGoblin", "FleeWhenWeak\t0.3",
        "LeaveDungeonWhenFurious"};
    for (const char* line : lines)
    {
        std::unique_ptr<CreatureBehaviour> behaviour = loadLine(line);
        ASSERT_NE(nullptr, behaviour) << line;
        std::ostringstream os;
        CreatureBehaviourManager::write(*behaviour, os);
        EXPECT_EQ(line, os.str());
        std::unique_ptr<CreatureBehaviour> copy(behaviour->clone());
        EXPECT_TRUE(copy->isEqual(*behaviour));
    }
}

TEST(CreatureBehaviourManager, FormatLines)
{
    // The same string is passed to all three calls, so getFormatString has to replace its content;
    // appending would fail the second check.
    std::string format;
    CreatureBehaviourAttackEnemy attack;
    CreatureBehaviourManager::getFormatString(attack, format);
    EXPECT_EQ("# BehaviourName", format);
    CreatureBehaviourFleeWhenWeak flee;
    CreatureBehaviourManager::getFormatString(flee, format);
    EXPECT_EQ("# BehaviourName\tWeakCoef", format);
    CreatureBehaviourEngageNaturalEnemy engage;
    CreatureBehaviourManager::getFormatString(engage, format);
    EXPECT_EQ("# BehaviourName\tnbEnemy\tN*EnemyClassName", format);
}

TEST(CreatureBehaviourManager, RefusedLines)
{
    struct Case
    {
        const char* line;
        const char* critical;
    };
    // The name is case-sensitive, and a missing coefficient refuses the line. The third case
    // announces 2 class names but gives 1, and the last one has a negative count.
    const Case cases[] = {{"attackEnemy", "Unknown behaviour modifier=attackEnemy"},
        {"FleeWhenWeak", "Couldn't load creature behaviour modifier=FleeWhenWeak"},
        {"EngageNaturalEnemy\t2\tTroll", "Couldn't load creature behaviour modifier=EngageNaturalEnemy"},
        {"EngageNaturalEnemy\t-1\tTroll\tGoblin", "Couldn't load creature behaviour modifier=EngageNaturalEnemy"}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, loadLine(c.line)) << c.line;
        ASSERT_FALSE(log.critical().empty()) << c.line;
        EXPECT_EQ(c.critical, log.critical().back());
    }
}

TEST(CreatureBehaviourManager, EqualityComparesValues)
{
    // Same count and same names, but in another order: the list is compared position by position,
    // so these two are different.
    std::unique_ptr<CreatureBehaviour> a = loadLine("EngageNaturalEnemy\t2\tTroll\tGoblin");
    std::unique_ptr<CreatureBehaviour> reordered = loadLine("EngageNaturalEnemy\t2\tGoblin\tTroll");
    std::unique_ptr<CreatureBehaviour> flee1 = loadLine("FleeWhenWeak\t0.3");
    std::unique_ptr<CreatureBehaviour> flee2 = loadLine("FleeWhenWeak\t0.4");
    EXPECT_FALSE(a->isEqual(*reordered));
    EXPECT_FALSE(flee1->isEqual(*flee2));
    // Behaviours of different kinds must compare as unequal, not fail, since isEqual accepts a
    // behaviour of another kind.
    EXPECT_FALSE(flee1->isEqual(*a));
}

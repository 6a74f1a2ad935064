/*
 * Checks how creature skills are read, written, compared and shared by CreatureSkillManager. One
 * set of tests treats a skill as a tab-separated line that must survive loading and writing, or be
 * refused with a critical message. The last test starts from a creature class instead: the class
 * keeps its skill lines as read, and the manager turns them into skill objects on request. Those
 * objects belong to the manager and are shared between classes with equal lines, unlike the ones
 * from load, which the caller owns.
 */
#include "../network/LogCapture.h"

#include "creatureskill/CreatureSkill.h"
#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillMissileLaunch.h"
#include "entities/CreatureDefinition.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using networktest::LogCapture;

namespace
{
// For skills made by load, which the caller has to free. Pointers from getSkillsOfClass must not
// be wrapped like this, as the manager keeps them.
std::unique_ptr<CreatureSkill> loadLine(const std::string& line)
{
    std::istringstream is(line);
    return std::unique_ptr<CreatureSkill>(CreatureSkillManager::load(is));
}

// The first columns after the name are the cooldown and the warmup in turns; what follows depends
// on the kind. Numbers are spelled as the writer prints them, since the texts are compared
// exactly.
const char* const ALL_KINDS[] = {"DefenseSelf\t10\t0\t2\t5\t1.5\t0.5\t0", "Explosion\t5\t1\t4\t3\t6\t2.5",
    "HasteSelf\t20\t0\t1\t4\t1.5", "HealSelf\t20\t0\t1\t4\t2", "Melee\t1\t0\t1\t3\t0.5\t0\t0\t0\t0",
    "MissileLaunch\t4\t1\t3\t0.5\t2\tArrow.mesh\tArrowTrail\t2\t5\t1\t0\t0\t0\t0", "Slow\t5\t1\t4\t3\t6\t0.5",
    "StrengthSelf\t20\t0\t1\t4\t1.5", "Weak\t5\t1\t4\t3\t6\t0.5"};
}

TEST(CreatureSkillManager, LoadWriteRoundTripOfEveryKind)
{
    for (const char* line : ALL_KINDS)
    {
        std::unique_ptr<CreatureSkill> skill = loadLine(line);
        ASSERT_NE(nullptr, skill) << line;
        std::ostringstream os;
        CreatureSkillManager::write(*skill, os);
        EXPECT_EQ(line, os.str());
        // Loads the written text once more, so the comparison covers the values of the objects and
        // not just their text.
        std::unique_ptr<CreatureSkill> again = loadLine(os.str());
        ASSERT_NE(nullptr, again);
        EXPECT_TRUE(CreatureSkillManager::areEqual(*skill, *again));
        std::unique_ptr<CreatureSkill> copy(CreatureSkillManager::clone(*skill));
        EXPECT_TRUE(copy->isEqual(*skill));
    }
}

TEST(CreatureSkillManager, EqualityLooksAtEveryColumn)
{
    std::unique_ptr<CreatureSkill> a = loadLine("Slow\t5\t1\t4\t3\t6\t0.5");
    // Each of the three others differs from the first skill in one column only: the cooldown, the
    // effect value or the name. An equality that skips one of them fails on that line.
    std::unique_ptr<CreatureSkill> cooldown = loadLine("Slow\t6\t1\t4\t3\t6\t0.5");
    std::unique_ptr<CreatureSkill> value = loadLine("Slow\t5\t1\t4\t3\t6\t0.25");
    std::unique_ptr<CreatureSkill> kind = loadLine("Weak\t5\t1\t4\t3\t6\t0.5");
    EXPECT_FALSE(a->isEqual(*cooldown));
    EXPECT_FALSE(a->isEqual(*value));
    EXPECT_FALSE(a->isEqual(*kind));
}

TEST(CreatureSkillManager, EmptyMissileTextsAreWrittenAsNone)
{
    // A missile with nothing filled in also shows the starting values: all numbers are 0 and both
    // texts are empty.
    CreatureSkillMissileLaunch missile;
    std::ostringstream os;
    CreatureSkillManager::write(missile, os);
    EXPECT_EQ("MissileLaunch\t0\t0\t0\t0\t0\tnone\tnone\t0\t0\t0\t0\t0\t0\t0", os.str());
    std::unique_ptr<CreatureSkill> back = loadLine(os.str());
    ASSERT_NE(nullptr, back);
    // The cast is not checked at run time. It relies on the written name MissileLaunch, which
    // makes load create this kind, and on the null check above.
    const CreatureSkillMissileLaunch& read = static_cast<const CreatureSkillMissileLaunch&>(*back);
    EXPECT_TRUE(read.mMissileMesh.empty());
    EXPECT_TRUE(read.mMissilePartScript.empty());
}

TEST(CreatureSkillManager, FormatLine)
{
    std::unique_ptr<CreatureSkill> skill = loadLine("HasteSelf\t20\t0\t1\t4\t1.5");
    std::string format;
    CreatureSkillManager::getFormatString(*skill, format);
    // The header names the shared columns first and then those of the kind, in the order in which
    // the line is read.
    EXPECT_EQ("# SkillName\tCooldownNbTurns\tWarmupNbTurns\tLevelMin\tEffectDuration\tEffectValue", format);
}

TEST(CreatureSkillManager, RefusedLines)
{
    struct Case
    {
        const char* line;
        const char* critical;
    };
    // Names must match in case and in full, so MeleeFight is not taken for Melee. A missing last
    // value and a negative cooldown both count as failed loads.
    const Case cases[] = {{"melee\t1\t0\t1\t3\t0.5\t0\t0\t0\t0", "Unknown Skill=melee"},
        {"MeleeFight\t1\t0\t1\t3\t0.5\t0\t0\t0\t0", "Unknown Skill=MeleeFight"},
        {"HealSelf\t20\t0\t1\t4", "Couldn't load creature Skill=HealSelf"},
        {"HealSelf\t-3\t0\t1\t4\t2", "Couldn't load creature Skill=HealSelf"}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, loadLine(c.line)) << c.line;
        ASSERT_FALSE(log.critical().empty()) << c.line;
        EXPECT_EQ(c.critical, log.critical().back());
    }
}

TEST(CreatureSkillManager, SkillsOfAClassFollowItsLinesAndSkipBrokenOnes)
{
    LogCapture log;
    CreatureDefinition def("Tester");
    // The manager keeps what it read for the program's life: a broken line new to it each run.
    static int run = 0;
    // Two good lines around a broken one, so the test can see that the broken line is skipped
    // without losing the one after it.
    std::istringstream block("[CreatureSkills]\nHealSelf\t20\t0\t1\t4\t2\nBogus" + std::to_string(++run)
        + "\t1\nMelee\t1\t0\t1\t3\t0.5\t0\t0\t0\t0\n[/CreatureSkills]\n");
    std::string tag;
    // Takes the opening tag off the stream, so that loadCreatureSkills starts with the lines
    // inside the block.
    block >> tag;
    CreatureDefinition::loadCreatureSkills(block, &def);
    // The class holds all three lines, the broken one included. It is dropped only when the
    // manager builds the skills, which is why 2 remain below.
    ASSERT_EQ(3u, def.getCreatureSkills().size());

    std::vector<const CreatureSkill*> skills = CreatureSkillManager::getSkillsOfClass(def);
    ASSERT_EQ(2u, skills.size());
    EXPECT_EQ("HealSelf", skills[0]->getSkillName());
    EXPECT_EQ("Melee", skills[1]->getSkillName());
    EXPECT_EQ(1u, log.critical().size());

    // Asking again gives the same objects and reports nothing new.
    EXPECT_EQ(skills, CreatureSkillManager::getSkillsOfClass(def));
    EXPECT_EQ(1u, log.critical().size());

    // Another class with the same line shares the object; it outlives both classes.
    CreatureDefinition other("Other");
    std::istringstream block2("[CreatureSkills]\nMelee\t1\t0\t1\t3\t0.5\t0\t0\t0\t0\n[/CreatureSkills]\n");
    block2 >> tag;
    CreatureDefinition::loadCreatureSkills(block2, &other);
    std::vector<const CreatureSkill*> otherSkills = CreatureSkillManager::getSkillsOfClass(other);
    ASSERT_EQ(1u, otherSkills.size());
    // Again a comparison of addresses: the Melee line of both classes leads to one object.
    // Changing a skill for one class would therefore change it for the other.
    EXPECT_EQ(skills[1], otherSkills[0]);
}

/*
 * Checks the text form of creature effects: CreatureEffectManager reads one from a stream and
 * writes it back with the same columns. A line holds the effect's name, its number of turns, a
 * particle script and then the values of that kind. Bad input must give a null pointer and a
 * critical message.
 */
#include "../network/LogCapture.h"

#include "creatureeffect/CreatureEffect.h"
#include "creatureeffect/CreatureEffectDefense.h"
#include "creatureeffect/CreatureEffectManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using networktest::LogCapture;

namespace
{
// The returned pointer owns the effect, or is empty when load refused the line.
std::unique_ptr<CreatureEffect> loadLine(const std::string& line)
{
    std::istringstream is(line);
    return std::unique_ptr<CreatureEffect>(CreatureEffectManager::load(is));
}
}

TEST(CreatureEffectManager, LoadWriteRoundTripOfEveryKind)
{
    // The numbers are spelled as a stream prints them, 2 and not 2.0, because the written text is
    // compared character by character.
    const char* lines[] = {"Defense\t5\tSpellCreatureDefense\t1.5\t2\t0", "DigTile\t-1\tExamples/Smoke\t1",
        "Explosion\t3\tnone\t4.25", "Heal\t2\tSpellCreatureHeal\t10", "Slap\t7\tnone", "SpeedChange\t4\tnone\t1.5",
        "StrengthChange\t4\tSpellCreatureWeak\t0.5"};
    for (const char* line : lines)
    {
        std::unique_ptr<CreatureEffect> effect = loadLine(line);
        ASSERT_NE(nullptr, effect) << line;
        std::ostringstream os;
        CreatureEffectManager::write(*effect, os);
        EXPECT_EQ(line, os.str());
    }
}

TEST(CreatureEffectManager, NoneScriptReadsBackEmpty)
{
    std::unique_ptr<CreatureEffect> effect = loadLine("Heal\t2\tnone\t10");
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ("", effect->getParticleScript());
    EXPECT_EQ(2, effect->getNbTurnsEffect());

    // The other direction: an effect built in code without a script is written with none, so the
    // script column is filled and the values keep their places.
    CreatureEffectDefense made(3, "", 1.0, 2.0, 3.0);
    std::ostringstream os;
    CreatureEffectManager::write(made, os);
    EXPECT_EQ("Defense\t3\tnone\t1\t2\t3", os.str());
}

TEST(CreatureEffectManager, RefusedEffects)
{
    struct Case
    {
        const char* line;
        const char* critical;
    };
    // A name in the wrong case is unknown, while a known name with a missing value or a turn count
    // that is no number is reported as a failed load.
    const Case cases[] = {{"heal\t2\tnone\t10", "Unknown Effect modifier=heal"},
        {"Heal\t2\tnone", "Couldn't load creature effect modifier=Heal"},
        {"Defense\tx\tnone\t1\t2\t3", "Couldn't load creature effect modifier=Defense"}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(nullptr, loadLine(c.line)) << c.line;
        ASSERT_FALSE(log.critical().empty());
        EXPECT_EQ(c.critical, log.critical().back());
    }
}

TEST(CreatureEffectManager, EffectsReadOneAfterAnotherFromALine)
{
    // Slap has no value of its own, so its load must stop right after the script. Reading one
    // column too many would swallow the name Heal and break the second load.
    std::istringstream is("Slap\t2\tnone\tHeal\t1\tnone\t3");
    std::unique_ptr<CreatureEffect> first(CreatureEffectManager::load(is));
    std::unique_ptr<CreatureEffect> second(CreatureEffectManager::load(is));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ("Slap", first->getEffectName());
    EXPECT_EQ("Heal", second->getEffectName());
}

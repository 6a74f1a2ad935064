/*
 * Supplies what sets the slowing skill apart from other kinds built on CreatureSkillHex: its name,
 * its effect and its log source. The static registration object makes the kind known to the
 * manager.
 */
#include "creatureskill/CreatureSkillSlow.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureeffect/CreatureEffectSpeedChange.h"

namespace
{
const std::string SKILL_NAME = "Slow";

class CreatureSkillSlowFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillSlow; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillSlowRegistration
{
    CreatureSkillSlowFactory mFactory;
    CreatureSkillSlowRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillSlowRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillSlow::getSkillName() const
{
    return SKILL_NAME;
}

CreatureEffect* CreatureSkillSlow::createEffect() const
{
    // Each call allocates a new effect from the inherited duration and value, so no two casts
    // share one.
    return new CreatureEffectSpeedChange(static_cast<int32_t>(mEffectDuration), "SpellCreatureSlow", mEffectValue);
}

const char* CreatureSkillSlow::logSource() const
{
    // Defined here and not in the header, so that __FILE__ names this source file.
    return __FILE__;
}

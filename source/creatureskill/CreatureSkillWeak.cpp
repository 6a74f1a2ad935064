/*
 * Supplies the name, effect and log source of the weakening skill on top of CreatureSkillHex. As
 * with the other kinds, a static object registers its factory before the program entry runs.
 */
#include "creatureskill/CreatureSkillWeak.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureeffect/CreatureEffectStrengthChange.h"

namespace
{
const std::string SKILL_NAME = "Weak";

class CreatureSkillWeakFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillWeak; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillWeakRegistration
{
    CreatureSkillWeakFactory mFactory;
    CreatureSkillWeakRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillWeakRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillWeak::getSkillName() const
{
    return SKILL_NAME;
}

CreatureEffect* CreatureSkillWeak::createEffect() const
{
    // This is the same effect class that StrengthSelf uses; only the effect name and the numbers
    // from the class line differ.
    return new CreatureEffectStrengthChange(static_cast<int32_t>(mEffectDuration), "SpellCreatureWeak", mEffectValue);
}

const char* CreatureSkillWeak::logSource() const
{
    // __FILE__ expands where it is written, so this body must stay in this source file.
    return __FILE__;
}

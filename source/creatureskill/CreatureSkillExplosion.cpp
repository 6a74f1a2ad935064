/*
 * A hex that puts an explosion effect on an enemy creature. Targeting, limits and reading of
 * values come from CreatureSkillHex; this kind supplies its name, its effect and its log source,
 * and registers itself with CreatureSkillManager.
 */
#include "creatureskill/CreatureSkillExplosion.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureeffect/CreatureEffectExplosion.h"

namespace
{
const std::string SKILL_NAME = "Explosion";

class CreatureSkillExplosionFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillExplosion; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillExplosionRegistration
{
    CreatureSkillExplosionFactory mFactory;
    CreatureSkillExplosionRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillExplosionRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillExplosion::getSkillName() const
{
    return SKILL_NAME;
}

CreatureEffect* CreatureSkillExplosion::createEffect() const
{
    // The import accepts durations up to INT32_MAX only, so a loaded value survives the cast.
    return new CreatureEffectExplosion(static_cast<int32_t>(mEffectDuration), "SpellCreatureExplosion", mEffectValue);
}

const char* CreatureSkillExplosion::logSource() const
{
    // Must be expanded in this source file; in the base class it would name the file of
    // CreatureSkillHex.
    return __FILE__;
}

/*
 * A skill that puts a speed change on the creature using it. It registers itself by name with
 * CreatureSkillManager, and its one value and duration come from the base classes, so only the
 * effect and the condition for use are given here.
 */
#include "creatureskill/CreatureSkillHasteSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureeffect/CreatureEffectSpeedChange.h"
#include "entities/Creature.h"

namespace
{
const std::string SKILL_NAME = "HasteSelf";

class CreatureSkillHasteSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillHasteSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillHasteSelfRegistration
{
    CreatureSkillHasteSelfFactory mFactory;
    CreatureSkillHasteSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillHasteSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillHasteSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillHasteSelf::isWorthUsing(const Creature& creature) const
{
    (void)creature;
    // Speed helps outside fights too, so this kind sets no condition of its own, unlike the heal
    // and defence skills.
    return true;
}

CreatureEffect* CreatureSkillHasteSelf::createEffect() const
{
    // The same mEffectValue goes into each new effect, whatever the creature's level.
    return new CreatureEffectSpeedChange(static_cast<int32_t>(mEffectDuration), "SpellCreatureHaste", mEffectValue);
}

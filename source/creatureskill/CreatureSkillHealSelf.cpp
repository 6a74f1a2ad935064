/*
 * A skill that puts a healing effect on the creature using it, worthwhile only while that creature
 * is hurt. Its duration and strength come from the base classes, and the registration object lets
 * CreatureSkillManager create it by name.
 */
#include "creatureskill/CreatureSkillHealSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureeffect/CreatureEffectHeal.h"
#include "entities/Creature.h"

namespace
{
const std::string SKILL_NAME = "HealSelf";

class CreatureSkillHealSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillHealSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillHealSelfRegistration
{
    CreatureSkillHealSelfFactory mFactory;
    CreatureSkillHealSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillHealSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillHealSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillHealSelf::isWorthUsing(const Creature& creature) const
{
    // Keeps a creature at full health from spending the skill on nothing.
    return creature.isHurt();
}

CreatureEffect* CreatureSkillHealSelf::createEffect() const
{
    // Each use gets a new effect object, since the skill is shared by the creatures of its class
    // and keeps no state for them.
    return new CreatureEffectHeal(static_cast<int32_t>(mEffectDuration), "SpellCreatureHeal", mEffectValue);
}

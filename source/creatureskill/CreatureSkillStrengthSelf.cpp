/*
 * Supplies the kind-specific parts of a self-cast strength skill; the casting and the columns come
 * from its base classes. CreatureSkillSelf::tryUseSupport first asks isWorthUsing and only then
 * calls createEffect. The static registration object makes the kind known to the manager.
 */
#include "creatureskill/CreatureSkillStrengthSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureeffect/CreatureEffectStrengthChange.h"
#include "entities/Creature.h"
#include "creatureaction/CreatureActionType.h"

namespace
{
const std::string SKILL_NAME = "StrengthSelf";

class CreatureSkillStrengthSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillStrengthSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillStrengthSelfRegistration
{
    CreatureSkillStrengthSelfFactory mFactory;
    CreatureSkillStrengthSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillStrengthSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillStrengthSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillStrengthSelf::isWorthUsing(const Creature& creature) const
{
    // The strength effect is cast only while a fight is among the creature's actions, so an idle
    // creature does not use it.
    return creature.isActionInList(CreatureActionType::fight);
}

CreatureEffect* CreatureSkillStrengthSelf::createEffect() const
{
    // The creature receives this new object through addCreatureEffect in tryUseSupport.
    return new CreatureEffectStrengthChange(static_cast<int32_t>(mEffectDuration), "SpellCreatureStrength", mEffectValue);
}

/*
 * A skill that puts a defence effect on the creature using it, considered worthwhile only when the
 * creature has a fight action. CreatureSkillSelf handles the leading columns of a skill line, and
 * this kind adds three defence values after them. Format, export and import each call the base
 * first, so the three stay in step as long as all keep the same column order. The registration
 * object makes the kind loadable by name.
 */
#include "creatureskill/CreatureSkillDefenseSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureeffect/CreatureEffectDefense.h"
#include "entities/Creature.h"
#include "creatureaction/CreatureActionType.h"

#include <istream>
#include <ostream>

namespace
{
// Defined before the registration object, which keeps it alive until the factory has been
// unregistered at exit.
const std::string SKILL_NAME = "DefenseSelf";

class CreatureSkillDefenseSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillDefenseSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillDefenseSelfRegistration
{
    CreatureSkillDefenseSelfFactory mFactory;
    CreatureSkillDefenseSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillDefenseSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillDefenseSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillDefenseSelf::isWorthUsing(const Creature& creature) const
{
    // Without a fight action the defence would run out unused, so the skill is held back.
    return creature.isActionInList(CreatureActionType::fight);
}

CreatureEffect* CreatureSkillDefenseSelf::createEffect() const
{
    // Makes a new effect at each call; the skill itself stays unchanged and can serve all
    // creatures of its class.
    return new CreatureEffectDefense(static_cast<int32_t>(mEffectDuration), "SpellCreatureDefense", mPhyDef, mMagDef, mEleDef);
}

bool CreatureSkillDefenseSelf::isEqual(const CreatureSkill& other) const
{
    // The base comparison ends in a check of the dynamic kind, which the cast below depends on.
    if (!CreatureSkillSelf::isEqual(other))
        return false;
    const CreatureSkillDefenseSelf& o = static_cast<const CreatureSkillDefenseSelf&>(other);
    return mPhyDef == o.mPhyDef && mMagDef == o.mMagDef && mEleDef == o.mEleDef;
}

void CreatureSkillDefenseSelf::getFormatString(std::string& format) const
{
    CreatureSkillSelf::getFormatString(format);
    format += "\tPhyDef\tMagDef\tEleDef";
}

void CreatureSkillDefenseSelf::exportToStream(std::ostream& os) const
{
    CreatureSkillSelf::exportToStream(os);
    os << "\t" << mPhyDef;
    os << "\t" << mMagDef;
    os << "\t" << mEleDef;
}

bool CreatureSkillDefenseSelf::importFromStream(std::istream& is)
{
    // The base values stand first in the stream, so they must be consumed before the defence
    // values. A line that ends early gives false, and CreatureSkillManager::load then drops the
    // skill.
    if (!CreatureSkillSelf::importFromStream(is))
        return false;
    if (!(is >> mPhyDef >> mMagDef >> mEleDef))
        return false;
    return true;
}

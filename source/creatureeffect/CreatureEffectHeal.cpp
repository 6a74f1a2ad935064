/*
 * Heals a creature by a fixed value on each counted turn. The registered factory creates the
 * object, importFromStream fills it and the base class calls applyEffect from upkeepEffect. This
 * class sets no modifier that would have to be undone, so the turn count alone limits how often it
 * heals.
 */
#include "creatureeffect/CreatureEffectHeal.h"

#include "creatureeffect/CreatureEffectManager.h"
#include "entities/Creature.h"

#include <istream>
#include <ostream>

namespace
{
const std::string EFFECT_NAME = "Heal";

class CreatureEffectHealFactory : public CreatureEffectFactory
{
    CreatureEffect* createNewCreatureEffect() const override { return new CreatureEffectHeal; }
    const std::string& getCreatureEffectName() const override { return EFFECT_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureEffectHealRegistration
{
    CreatureEffectHealFactory mFactory;
    CreatureEffectHealRegistration() { CreatureEffectManager::registerFactory(&mFactory); }
    ~CreatureEffectHealRegistration() { CreatureEffectManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureEffectHeal::getEffectName() const
{
    return EFFECT_NAME;
}

CreatureEffectHeal::CreatureEffectHeal(int32_t nbTurnsEffect, const std::string& particleScript, double effectValue) :
    CreatureEffect(nbTurnsEffect, particleScript), mEffectValue(effectValue)
{
}

void CreatureEffectHeal::applyEffect(Creature& creature)
{
    // A turn spent on a dead or unhurt creature is still used up, because upkeepEffect lowers the
    // count before it calls this.
    if (!creature.isAlive() || !creature.isHurt())
        return;
    creature.heal(mEffectValue);
}

void CreatureEffectHeal::exportToStream(std::ostream& os) const
{
    CreatureEffect::exportToStream(os);
    os << "\t" << mEffectValue;
}

bool CreatureEffectHeal::importFromStream(std::istream& is)
{
    return CreatureEffect::importFromStream(is) && static_cast<bool>(is >> mEffectValue);
}

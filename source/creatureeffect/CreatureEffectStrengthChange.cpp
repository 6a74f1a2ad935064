/*
 * Changes a creature's strength modifier until the effect is released. The first applyEffect on a
 * living creature sets it and replaces the stored value by 1.0, so further turns do nothing;
 * releaseEffect clears it. The object is made by the registered factory and filled from the stream
 * by load.
 */
#include "creatureeffect/CreatureEffectStrengthChange.h"

#include "creatureeffect/CreatureEffectManager.h"
#include "entities/Creature.h"

#include <istream>
#include <ostream>

namespace
{
const std::string EFFECT_NAME = "StrengthChange";

class CreatureEffectStrengthChangeFactory : public CreatureEffectFactory
{
    CreatureEffect* createNewCreatureEffect() const override { return new CreatureEffectStrengthChange; }
    const std::string& getCreatureEffectName() const override { return EFFECT_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureEffectStrengthChangeRegistration
{
    CreatureEffectStrengthChangeFactory mFactory;
    CreatureEffectStrengthChangeRegistration() { CreatureEffectManager::registerFactory(&mFactory); }
    ~CreatureEffectStrengthChangeRegistration() { CreatureEffectManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureEffectStrengthChange::getEffectName() const
{
    return EFFECT_NAME;
}

CreatureEffectStrengthChange::CreatureEffectStrengthChange(int32_t nbTurnsEffect, const std::string& particleScript, double effectValue) :
    CreatureEffect(nbTurnsEffect, particleScript), mEffectValue(effectValue)
{
}

void CreatureEffectStrengthChange::applyEffect(Creature& creature)
{
    // On a dead creature the value is not consumed and stays pending. A value that is 1.0 from the
    // start never reaches setStrengthModifier.
    if (!creature.isAlive() || mEffectValue == 1.0)
        return;
    creature.setStrengthModifier(mEffectValue);
    mEffectValue = 1.0;
}

void CreatureEffectStrengthChange::releaseEffect(Creature& creature)
{
    // On a dead creature neither the modifier nor the stored value is touched.
    if (!creature.isAlive())
        return;
    creature.clearStrengthModifier();
    mEffectValue = 1.0;
}

void CreatureEffectStrengthChange::exportToStream(std::ostream& os) const
{
    CreatureEffect::exportToStream(os);
    os << "\t" << mEffectValue;
}

bool CreatureEffectStrengthChange::importFromStream(std::istream& is)
{
    return CreatureEffect::importFromStream(is) && static_cast<bool>(is >> mEffectValue);
}

/*
 * Sets a creature's move speed modifier once, on the first counted turn that finds it alive, and
 * clears it on release. The stored value doubles as a flag: 1.0 means that there is nothing left
 * to set. Creation goes through the registered factory and the timing through upkeepEffect in the
 * base class.
 */
#include "creatureeffect/CreatureEffectSpeedChange.h"

#include "creatureeffect/CreatureEffectManager.h"
#include "entities/Creature.h"

#include <istream>
#include <ostream>

namespace
{
const std::string EFFECT_NAME = "SpeedChange";

class CreatureEffectSpeedChangeFactory : public CreatureEffectFactory
{
    CreatureEffect* createNewCreatureEffect() const override { return new CreatureEffectSpeedChange; }
    const std::string& getCreatureEffectName() const override { return EFFECT_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureEffectSpeedChangeRegistration
{
    CreatureEffectSpeedChangeFactory mFactory;
    CreatureEffectSpeedChangeRegistration() { CreatureEffectManager::registerFactory(&mFactory); }
    ~CreatureEffectSpeedChangeRegistration() { CreatureEffectManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureEffectSpeedChange::getEffectName() const
{
    return EFFECT_NAME;
}

CreatureEffectSpeedChange::CreatureEffectSpeedChange(int32_t nbTurnsEffect, const std::string& particleScript, double effectValue) :
    CreatureEffect(nbTurnsEffect, particleScript), mEffectValue(effectValue)
{
}

void CreatureEffectSpeedChange::applyEffect(Creature& creature)
{
    // The exact comparison works because the flag is stored as the literal 1.0.
    if (!creature.isAlive() || mEffectValue == 1.0)
        return;
    creature.setMoveSpeedModifier(mEffectValue);
    // A value of 1.5 is set on the first turn; the later turns see 1.0 and return early.
    mEffectValue = 1.0;
}

void CreatureEffectSpeedChange::releaseEffect(Creature& creature)
{
    if (!creature.isAlive())
        return;
    creature.clearMoveSpeedModifier();
    // Stops a later applyEffect from setting the modifier again.
    mEffectValue = 1.0;
}

void CreatureEffectSpeedChange::exportToStream(std::ostream& os) const
{
    CreatureEffect::exportToStream(os);
    os << "\t" << mEffectValue;
}

bool CreatureEffectSpeedChange::importFromStream(std::istream& is)
{
    return CreatureEffect::importFromStream(is) && static_cast<bool>(is >> mEffectValue);
}

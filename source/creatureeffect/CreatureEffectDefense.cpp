/*
 * Passes three defense values to a creature on each counted turn and clears them on release. A
 * static registration object puts the factory into the manager's list, so load can find the kind
 * by name, build an effect and fill it from the stream. From then on upkeepEffect in the base
 * class counts the turns and calls applyEffect.
 */
#include "creatureeffect/CreatureEffectDefense.h"

#include "creatureeffect/CreatureEffectManager.h"
#include "entities/Creature.h"

#include <istream>
#include <ostream>

namespace
{
const std::string EFFECT_NAME = "Defense";

class CreatureEffectDefenseFactory : public CreatureEffectFactory
{
    CreatureEffect* createNewCreatureEffect() const override { return new CreatureEffectDefense; }
    const std::string& getCreatureEffectName() const override { return EFFECT_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureEffectDefenseRegistration
{
    CreatureEffectDefenseFactory mFactory;
    CreatureEffectDefenseRegistration() { CreatureEffectManager::registerFactory(&mFactory); }
    ~CreatureEffectDefenseRegistration() { CreatureEffectManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureEffectDefense::getEffectName() const
{
    return EFFECT_NAME;
}

CreatureEffectDefense::CreatureEffectDefense(int32_t nbTurnsEffect, const std::string& particleScript, double phyDef,
    double magDef, double eleDef) :
    CreatureEffect(nbTurnsEffect, particleScript), mPhyDef(phyDef), mMagDef(magDef), mEleDef(eleDef)
{
}

// The values are kept after use, so each counted turn passes the same three again; a dead creature
// is left alone.
void CreatureEffectDefense::applyEffect(Creature& creature)
{
    if (!creature.isAlive())
        return;
    creature.setDefenseModifier(mPhyDef, mMagDef, mEleDef);
}

void CreatureEffectDefense::releaseEffect(Creature& creature)
{
    if (!creature.isAlive())
        return;
    creature.clearDefenseModifier();
    // Zeroed so that an applyEffect after the release would not pass the old values.
    mPhyDef = 0.0;
    mMagDef = 0.0;
    mEleDef = 0.0;
}

void CreatureEffectDefense::exportToStream(std::ostream& os) const
{
    CreatureEffect::exportToStream(os);
    // The order must match importFromStream, which reads the columns by position.
    os << "\t" << mPhyDef << "\t" << mMagDef << "\t" << mEleDef;
}

bool CreatureEffectDefense::importFromStream(std::istream& is)
{
    return CreatureEffect::importFromStream(is) && static_cast<bool>(is >> mPhyDef >> mMagDef >> mEleDef);
}

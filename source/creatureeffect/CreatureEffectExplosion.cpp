/*
 * Damages a living creature once on each counted turn. The manager builds the effect through the
 * registered factory, and upkeepEffect in the base class then drives applyEffect until the turns
 * run out. No modifier is set on the creature, so this class has no release step of its own.
 */
#include "creatureeffect/CreatureEffectExplosion.h"

#include "creatureeffect/CreatureEffectManager.h"
#include "entities/Creature.h"

#include <istream>
#include <ostream>

namespace
{
const std::string EFFECT_NAME = "Explosion";

class CreatureEffectExplosionFactory : public CreatureEffectFactory
{
    CreatureEffect* createNewCreatureEffect() const override { return new CreatureEffectExplosion; }
    const std::string& getCreatureEffectName() const override { return EFFECT_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureEffectExplosionRegistration
{
    CreatureEffectExplosionFactory mFactory;
    CreatureEffectExplosionRegistration() { CreatureEffectManager::registerFactory(&mFactory); }
    ~CreatureEffectExplosionRegistration() { CreatureEffectManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureEffectExplosion::getEffectName() const
{
    return EFFECT_NAME;
}

CreatureEffectExplosion::CreatureEffectExplosion(int32_t nbTurnsEffect, const std::string& particleScript, double effectValue) :
    CreatureEffect(nbTurnsEffect, particleScript), mEffectValue(effectValue)
{
}

void CreatureEffectExplosion::applyEffect(Creature& creature)
{
    if (!creature.isAlive())
        return;
    // The value is not used up between turns: with 3 turns and a value of 10, takeDamage gets 10
    // three times, with the tile the creature stands on at that turn.
    creature.takeDamage(nullptr, 0.0, 0.0, mEffectValue, 0.0, creature.getPositionTile(), false);
}

void CreatureEffectExplosion::exportToStream(std::ostream& os) const
{
    CreatureEffect::exportToStream(os);
    os << "\t" << mEffectValue;
}

bool CreatureEffectExplosion::importFromStream(std::istream& is)
{
    return CreatureEffect::importFromStream(is) && static_cast<bool>(is >> mEffectValue);
}

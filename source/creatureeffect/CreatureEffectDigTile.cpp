/*
 * Carries a turn count, a particle script and one number, while its applyEffect leaves the
 * creature as it is. The factory registered here lets the manager build the kind from its name,
 * and the number is then read and written with the other columns. The base class still counts the
 * turns down, which sets how long the effect lasts.
 */
#include "creatureeffect/CreatureEffectDigTile.h"

#include "creatureeffect/CreatureEffectManager.h"
#include "entities/Creature.h"

#include <istream>
#include <ostream>

namespace
{
const std::string EFFECT_NAME = "DigTile";

class CreatureEffectDigTileFactory : public CreatureEffectFactory
{
    CreatureEffect* createNewCreatureEffect() const override { return new CreatureEffectDigTile; }
    const std::string& getCreatureEffectName() const override { return EFFECT_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureEffectDigTileRegistration
{
    CreatureEffectDigTileFactory mFactory;
    CreatureEffectDigTileRegistration() { CreatureEffectManager::registerFactory(&mFactory); }
    ~CreatureEffectDigTileRegistration() { CreatureEffectManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureEffectDigTile::getEffectName() const
{
    return EFFECT_NAME;
}

CreatureEffectDigTile::CreatureEffectDigTile(int32_t nbTurnsEffect, const std::string& particleScript, double effectValue) :
    CreatureEffect(nbTurnsEffect, particleScript), mEffectValue(effectValue)
{
}

void CreatureEffectDigTile::applyEffect(Creature& creature)
{
    // Only shows the dig smoke.
    (void)creature;
}

void CreatureEffectDigTile::exportToStream(std::ostream& os) const
{
    CreatureEffect::exportToStream(os);
    os << "\t" << mEffectValue;
}

bool CreatureEffectDigTile::importFromStream(std::istream& is)
{
    // The base columns come first; if they fail, && skips the value and it keeps what it had.
    return CreatureEffect::importFromStream(is) && static_cast<bool>(is >> mEffectValue);
}

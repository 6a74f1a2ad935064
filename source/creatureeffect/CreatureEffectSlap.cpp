/*
 * Keeps count of the slaps active on a creature: startEffect adds one and releaseEffect takes one
 * away. Each must be called once per effect or the counter drifts. The kind has no columns of its
 * own, so the base class does all its reading and writing.
 */
#include "creatureeffect/CreatureEffectSlap.h"

#include "creatureeffect/CreatureEffectManager.h"
#include "entities/Creature.h"

#include <istream>
#include <ostream>

namespace
{
const std::string EFFECT_NAME = "Slap";

class CreatureEffectSlapFactory : public CreatureEffectFactory
{
    CreatureEffect* createNewCreatureEffect() const override { return new CreatureEffectSlap; }
    const std::string& getCreatureEffectName() const override { return EFFECT_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureEffectSlapRegistration
{
    CreatureEffectSlapFactory mFactory;
    CreatureEffectSlapRegistration() { CreatureEffectManager::registerFactory(&mFactory); }
    ~CreatureEffectSlapRegistration() { CreatureEffectManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureEffectSlap::getEffectName() const
{
    return EFFECT_NAME;
}

CreatureEffectSlap::CreatureEffectSlap(int32_t nbTurnsEffect, const std::string& particleScript) :
    CreatureEffect(nbTurnsEffect, particleScript)
{
}

void CreatureEffectSlap::startEffect(Creature& creature)
{
    creature.setNbSlapEffects(creature.getNbSlapEffects() + 1);
}

void CreatureEffectSlap::releaseEffect(Creature& creature)
{
    // There is no check for a living creature, so the count is taken back after death too.
    creature.setNbSlapEffects(creature.getNbSlapEffects() - 1);
}

// Nothing to do per turn; the turns only set the duration.
void CreatureEffectSlap::applyEffect(Creature& creature)
{
    (void)creature;
}

/*
 * Declares an effect that acts through a counter on the creature, changed at its start and its
 * release rather than on each turn.
 */
#ifndef BD_CREATUREEFFECTSLAP_H
#define BD_CREATUREEFFECTSLAP_H

#include "creatureeffect/CreatureEffect.h"

class CreatureEffectSlap : public CreatureEffect
{
public:
    CreatureEffectSlap(int32_t nbTurnsEffect = 0, const std::string& particleScript = std::string());

    const std::string& getEffectName() const override;
    void startEffect(Creature& creature) override;
    void releaseEffect(Creature& creature) override;

protected:
    void applyEffect(Creature& creature) override;
};

#endif // BD_CREATUREEFFECTSLAP_H

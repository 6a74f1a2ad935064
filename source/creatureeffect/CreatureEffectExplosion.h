/*
 * Declares an effect that repeats the same damage value on each counted turn of a living creature.
 */
#ifndef BD_CREATUREEFFECTEXPLOSION_H
#define BD_CREATUREEFFECTEXPLOSION_H

#include "creatureeffect/CreatureEffect.h"

class CreatureEffectExplosion : public CreatureEffect
{
public:
    CreatureEffectExplosion(int32_t nbTurnsEffect = 0, const std::string& particleScript = std::string(),
        double effectValue = 0.0);

    const std::string& getEffectName() const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // An amount per turn, not the total; applyEffect leaves it unchanged.
    double mEffectValue;

protected:
    void applyEffect(Creature& creature) override;
};

#endif // BD_CREATUREEFFECTEXPLOSION_H

/*
 * Declares a timed effect whose strength modifier is set once and cleared on release.
 */
#ifndef BD_CREATUREEFFECTSTRENGTHCHANGE_H
#define BD_CREATUREEFFECTSTRENGTHCHANGE_H

#include "creatureeffect/CreatureEffect.h"

class CreatureEffectStrengthChange : public CreatureEffect
{
public:
    CreatureEffectStrengthChange(int32_t nbTurnsEffect = 0, const std::string& particleScript = std::string(),
        double effectValue = 0.0);

    const std::string& getEffectName() const override;
    void releaseEffect(Creature& creature) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // Changes during the effect's life: a value of 2.0 becomes 1.0 as soon as it has been set on
    // the creature.
    double mEffectValue;

protected:
    void applyEffect(Creature& creature) override;
};

#endif // BD_CREATUREEFFECTSTRENGTHCHANGE_H

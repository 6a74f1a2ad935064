/*
 * Declares a timed effect that sets the move speed modifier once and clears it on release.
 */
#ifndef BD_CREATUREEFFECTSPEEDCHANGE_H
#define BD_CREATUREEFFECTSPEEDCHANGE_H

#include "creatureeffect/CreatureEffect.h"

class CreatureEffectSpeedChange : public CreatureEffect
{
public:
    CreatureEffectSpeedChange(int32_t nbTurnsEffect = 0, const std::string& particleScript = std::string(),
        double effectValue = 0.0);

    const std::string& getEffectName() const override;
    void releaseEffect(Creature& creature) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // The modifier still to be set; applyEffect and releaseEffect both turn it into 1.0.
    double mEffectValue;

protected:
    void applyEffect(Creature& creature) override;
};

#endif // BD_CREATUREEFFECTSPEEDCHANGE_H

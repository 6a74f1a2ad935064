/*
 * Declares a timed effect that holds three defense values, hands them to the creature on counted
 * turns and clears its modifier on release.
 */
#ifndef BD_CREATUREEFFECTDEFENSE_H
#define BD_CREATUREEFFECTDEFENSE_H

#include "creatureeffect/CreatureEffect.h"

class CreatureEffectDefense : public CreatureEffect
{
public:
    CreatureEffectDefense(int32_t nbTurnsEffect = 0, const std::string& particleScript = std::string(),
        double phyDef = 0.0, double magDef = 0.0, double eleDef = 0.0);

    const std::string& getEffectName() const override;
    void releaseEffect(Creature& creature) override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    double mPhyDef;
    double mMagDef;
    double mEleDef;

protected:
    // Reached through upkeepEffect, which lowers the turn count first.
    void applyEffect(Creature& creature) override;
};

#endif // BD_CREATUREEFFECTDEFENSE_H

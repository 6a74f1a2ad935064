/*
 * Declares an effect whose turns pass without a change to the creature, while its number is kept
 * for the stream columns.
 */
#ifndef BD_CREATUREEFFECTDIGTILE_H
#define BD_CREATUREEFFECTDIGTILE_H

#include "creatureeffect/CreatureEffect.h"

class CreatureEffectDigTile : public CreatureEffect
{
public:
    CreatureEffectDigTile(int32_t nbTurnsEffect = 0, const std::string& particleScript = std::string(),
        double effectValue = 0.0);

    const std::string& getEffectName() const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // Written as the last column, after the turns and the script.
    double mEffectValue;

protected:
    void applyEffect(Creature& creature) override;
};

#endif // BD_CREATUREEFFECTDIGTILE_H

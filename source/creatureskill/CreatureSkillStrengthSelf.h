/*
 * Declares the self-cast strength skill, whose level, duration and value columns are all
 * inherited.
 */
#ifndef BD_CREATURESKILLSTRENGTHSELF_H
#define BD_CREATURESKILLSTRENGTHSELF_H

#include "creatureskill/CreatureSkillSelf.h"

class CreatureSkillStrengthSelf : public CreatureSkillSelfValue
{
public:
    const std::string& getSkillName() const override;
    CreatureSkill* clone() const override { return new CreatureSkillStrengthSelf(*this); }

protected:
    bool isWorthUsing(const Creature& creature) const override;
    CreatureEffect* createEffect() const override;
    // Played once for each tile the creature covers, after the effect has been added.
    const char* soundName() const override { return "Heal"; }
};

#endif // BD_CREATURESKILLSTRENGTHSELF_H

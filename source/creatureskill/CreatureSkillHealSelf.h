/*
 * Declares the healing skill, whose values are all held by its base classes, so that copying it
 * through clone needs nothing beyond the copy constructor.
 */
#ifndef BD_CREATURESKILLHEALSELF_H
#define BD_CREATURESKILLHEALSELF_H

#include "creatureskill/CreatureSkillSelf.h"

class CreatureSkillHealSelf : public CreatureSkillSelfValue
{
public:
    const std::string& getSkillName() const override;
    CreatureSkill* clone() const override { return new CreatureSkillHealSelf(*this); }

protected:
    bool isWorthUsing(const Creature& creature) const override;
    CreatureEffect* createEffect() const override;
    const char* soundName() const override { return "Heal"; }
};

#endif // BD_CREATURESKILLHEALSELF_H

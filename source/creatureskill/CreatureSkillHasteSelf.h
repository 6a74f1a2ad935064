/*
 * Declares the haste skill, which adds no columns to those of CreatureSkillSelfValue and therefore
 * needs no stream or comparison methods of its own.
 */
#ifndef BD_CREATURESKILLHASTESELF_H
#define BD_CREATURESKILLHASTESELF_H

#include "creatureskill/CreatureSkillSelf.h"

class CreatureSkillHasteSelf : public CreatureSkillSelfValue
{
public:
    const std::string& getSkillName() const override;
    CreatureSkill* clone() const override { return new CreatureSkillHasteSelf(*this); }

protected:
    bool isWorthUsing(const Creature& creature) const override;
    CreatureEffect* createEffect() const override;
    const char* soundName() const override { return "Haste"; }
};

#endif // BD_CREATURESKILLHASTESELF_H

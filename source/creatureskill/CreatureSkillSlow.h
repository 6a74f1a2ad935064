/*
 * Declares the slowing skill, which adds no fields of its own, so the inherited columns describe
 * it completely.
 */
#ifndef BD_CREATURESKILLSLOW_H
#define BD_CREATURESKILLSLOW_H

#include "creatureskill/CreatureSkillHex.h"

class CreatureSkillSlow : public CreatureSkillHex
{
public:
    const std::string& getSkillName() const override;
    CreatureSkill* clone() const override { return new CreatureSkillSlow(*this); }

protected:
    CreatureEffect* createEffect() const override;
    const char* logSource() const override;
};

#endif // BD_CREATURESKILLSLOW_H

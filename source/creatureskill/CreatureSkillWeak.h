/*
 * Declares the weakening skill, which adds no fields of its own, so the inherited columns describe
 * it completely.
 */
#ifndef BD_CREATURESKILLWEAK_H
#define BD_CREATURESKILLWEAK_H

#include "creatureskill/CreatureSkillHex.h"

class CreatureSkillWeak : public CreatureSkillHex
{
public:
    const std::string& getSkillName() const override;
    CreatureSkill* clone() const override { return new CreatureSkillWeak(*this); }

protected:
    CreatureEffect* createEffect() const override;
    const char* logSource() const override;
};

#endif // BD_CREATURESKILLWEAK_H

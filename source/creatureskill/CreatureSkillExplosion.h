/*
 * Declares the explosion hex, which has no values of its own and so inherits comparison, import
 * and export from CreatureSkillHex unchanged.
 */
#ifndef BD_CREATURESKILLEXPLOSION_H
#define BD_CREATURESKILLEXPLOSION_H

#include "creatureskill/CreatureSkillHex.h"

class CreatureSkillExplosion : public CreatureSkillHex
{
public:
    const std::string& getSkillName() const override;
    CreatureSkill* clone() const override { return new CreatureSkillExplosion(*this); }

protected:
    CreatureEffect* createEffect() const override;
    const char* logSource() const override;
};

#endif // BD_CREATURESKILLEXPLOSION_H

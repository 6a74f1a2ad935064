/*
 * Declares the self skill that raises a creature's defence, with the values that its effect is
 * built from.
 */
#ifndef BD_CREATURESKILLDEFENSESELF_H
#define BD_CREATURESKILLDEFENSESELF_H

#include "creatureskill/CreatureSkillSelf.h"

class CreatureSkillDefenseSelf : public CreatureSkillSelf
{
public:
    const std::string& getSkillName() const override;
    CreatureSkill* clone() const override { return new CreatureSkillDefenseSelf(*this); }
    bool isEqual(const CreatureSkill& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // The three values are the last columns of the skill line, in this order. A new one has to be
    // added to isEqual, getFormatString, exportToStream, importFromStream and createEffect as
    // well.
    double mPhyDef = 0.0;
    double mMagDef = 0.0;
    double mEleDef = 0.0;

protected:
    bool isWorthUsing(const Creature& creature) const override;
    CreatureEffect* createEffect() const override;
    const char* soundName() const override { return "Defense"; }
};

#endif // BD_CREATURESKILLDEFENSESELF_H

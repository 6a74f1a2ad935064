/*
 * Declares the mood modifier that rewards or punishes a long time without fighting, depending on
 * the sign of its factor.
 */
#ifndef BD_CREATUREMOODTURNSWITHOUTFIGHT_H
#define BD_CREATUREMOODTURNSWITHOUTFIGHT_H

#include "creaturemood/CreatureMood.h"

class CreatureMoodTurnsWithoutFight : public CreatureMood
{
public:
    std::string getModifierName() const override;
    int32_t computeMoodModifier(const Creature& creature) const override;
    CreatureMood* clone() const override { return new CreatureMoodTurnsWithoutFight(*this); }
    bool isEqual(const CreatureMood& other) const override;
    void getFormatString(std::string& format) const override;
    bool importFromStream(std::istream& is) override;
    void exportToStream(std::ostream& os) const override;

    int32_t mTurnsWithoutFightMin = 0;
    // A number of turns past the minimum, not a turn number: minimum 10 and maximum 5 end the
    // growth at turn 15.
    int32_t mTurnsWithoutFightMax = 0;
    int32_t mMoodModifier = 0;
};

#endif // BD_CREATUREMOODTURNSWITHOUTFIGHT_H

/*
 * Declares the rule for weakened creatures, with the one coefficient that sets it apart from
 * others of its kind.
 */
#ifndef BD_CREATUREBEHAVIOURFLEEWHENWEAK_H
#define BD_CREATUREBEHAVIOURFLEEWHENWEAK_H

#include "creaturebehaviour/CreatureBehaviour.h"

#include <string>
#include <vector>

class CreatureBehaviourFleeWhenWeak : public CreatureBehaviour
{
public:
    const std::string& getName() const override;
    bool processBehaviour(Creature& creature) const override;
    CreatureBehaviour* clone() const override { return new CreatureBehaviourFleeWhenWeak(*this); }
    bool isEqual(const CreatureBehaviour& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // Share of the maximum HP at or below which a creature counts as weak. At the initial 0.0 only
    // a creature with no HP left would qualify, until a line is read.
    double mWeakCoef = 0.0;
};

#endif // BD_CREATUREBEHAVIOURFLEEWHENWEAK_H

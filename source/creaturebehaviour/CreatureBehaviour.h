#ifndef BD_CREATUREBEHAVIOUR_H
#define BD_CREATUREBEHAVIOUR_H

#include <iosfwd>
#include <string>

class Creature;

//! A rule of a creature class run at the start of each turn of its creatures, before their
//! action stack. Behaviours belong to their class and keep no per-creature state.
class CreatureBehaviour
{
public:
    virtual ~CreatureBehaviour() = default;

    virtual const std::string& getName() const = 0;
    //! One turn of the rule; false stops the behaviours after it for this turn.
    virtual bool processBehaviour(Creature& creature) const = 0;
    //! A new behaviour of the same kind with the same values, owned by the caller.
    virtual CreatureBehaviour* clone() const = 0;
    //! Same dynamic kind (kinds with values also compare them).
    virtual bool isEqual(const CreatureBehaviour& other) const;
    //! Appends the kind's column header (a tab first when the text is not empty).
    virtual void getFormatString(std::string& format) const { (void)format; }
    //! Writes the kind's values, each after a tab.
    virtual void exportToStream(std::ostream& os) const { (void)os; }
    //! Reads the kind's values; false when a read fails.
    virtual bool importFromStream(std::istream& is) { (void)is; return true; }
};

#endif // BD_CREATUREBEHAVIOUR_H

#ifndef BD_CREATUREMOOD_H
#define BD_CREATUREMOOD_H

#include <cstdint>
#include <iosfwd>
#include <string>

class Creature;

//! How content a creature is; the order matters (worse moods have larger values).
enum class CreatureMoodLevel : int32_t
{
    Happy = 0,
    Neutral = 1,
    Upset = 2,
    Angry = 3,
    Furious = 4
};

//! One mood modifier of a creature class: looks at one aspect of a creature and answers
//! signed mood points. Modifiers belong to their class and keep no per-creature state.
class CreatureMood
{
public:
    virtual ~CreatureMood() = default;

    virtual std::string getModifierName() const = 0;
    virtual int32_t computeMoodModifier(const Creature& creature) const = 0;
    //! A new modifier of the same kind with the same values, owned by the caller.
    virtual CreatureMood* clone() const = 0;
    //! True when the other modifier is of the same kind and holds the same values.
    virtual bool isEqual(const CreatureMood& other) const;
    //! Appends the kind's column header (a tab first when the text is not empty).
    virtual void getFormatString(std::string& format) const { (void)format; }
    //! Reads the kind's values; false as soon as one read fails.
    virtual bool importFromStream(std::istream& is) { (void)is; return true; }
    //! Writes the kind's values, each after a tab.
    virtual void exportToStream(std::ostream& os) const { (void)os; }

    //! The name of a mood level; an empty text and a CRITICAL line for an unknown value.
    static std::string toString(CreatureMoodLevel moodLevel);

protected:
    //! Appends a tab when the text is not empty, then the columns.
    static void appendColumns(std::string& format, const char* columns);
};

#endif // BD_CREATUREMOOD_H

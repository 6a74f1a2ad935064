#ifndef BD_CREATUREMOODMANAGER_H
#define BD_CREATUREMOODMANAGER_H

#include "creaturemood/CreatureMood.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class Creature;
class CreatureDefinition;

//! Makes modifiers of one kind; one instance per kind registers itself at start-up.
class CreatureMoodFactory
{
public:
    virtual ~CreatureMoodFactory() = default;
    //! A new modifier of the kind with every value 0 (and an empty class name).
    virtual CreatureMood* createNewCreatureMood() const = 0;
    virtual const std::string& getCreatureMoodName() const = 0;
};

//! The mood modifier kinds by name, their lines in class files and the mood of a creature.
class CreatureMoodManager
{
public:
    CreatureMoodManager() = delete;

    static void registerFactory(const CreatureMoodFactory* factory);
    static void unregisterFactory(const CreatureMoodFactory* factory);

    //! Reads one modifier line (the kind's name, then its values); null after a CRITICAL line.
    static CreatureMood* load(std::istream& is);
    //! "# MoodModifierName" followed by the modifier's columns.
    static void getFormatString(const CreatureMood& moodModifier, std::string& format);
    //! The modifier's name, then its values (no line end).
    static void write(const CreatureMood& moodModifier, std::ostream& os);

    //! The modifiers of a class, built from the class's "[MoodModifiers]" lines once and shared
    //! by every creature of the class until the program ends (lines that do not load are
    //! reported once and left out).
    static const std::vector<const CreatureMood*>& getMoodModifiersOfClass(const CreatureDefinition& definition);

    //! The sum of the mood points of the modifiers of the creature's class (0 without a class).
    static int32_t computeCreatureMoodModifiers(const Creature& creature);
    //! The mood level of a sum of mood points, with the game's mood thresholds.
    static CreatureMoodLevel computeCreatureMoodLevel(int32_t moodModifiersPoints);
};

#endif // BD_CREATUREMOODMANAGER_H

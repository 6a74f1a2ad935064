#ifndef BD_CREATUREBEHAVIOURMANAGER_H
#define BD_CREATUREBEHAVIOURMANAGER_H

#include <iosfwd>
#include <string>
#include <vector>

class CreatureBehaviour;
class CreatureDefinition;

//! Makes behaviours of one kind; one instance per kind registers itself at start-up.
class CreatureBehaviourFactory
{
public:
    virtual ~CreatureBehaviourFactory() = default;
    virtual CreatureBehaviour* createNewCreatureBehaviour() const = 0;
    virtual const std::string& getCreatureBehaviourName() const = 0;
};

//! The behaviour kinds by name and their lines in class files.
class CreatureBehaviourManager
{
public:
    CreatureBehaviourManager() = delete;

    static void registerFactory(const CreatureBehaviourFactory* factory);
    static void unregisterFactory(const CreatureBehaviourFactory* factory);

    //! Reads one behaviour line; a new behaviour owned by the caller, or null after a CRITICAL line.
    static CreatureBehaviour* load(std::istream& is);
    //! The behaviour's name, then its values (no line end).
    static void write(const CreatureBehaviour& behaviour, std::ostream& os);
    //! "# BehaviourName" followed by the behaviour's columns.
    static void getFormatString(const CreatureBehaviour& behaviour, std::string& format);

    //! The behaviours of a class, built from the class's "[CreatureBehaviours]" lines once and
    //! shared until the program ends (lines that do not load are reported once and left out).
    static const std::vector<const CreatureBehaviour*>& getBehavioursOfClass(const CreatureDefinition& definition);
};

#endif // BD_CREATUREBEHAVIOURMANAGER_H

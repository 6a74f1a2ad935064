#ifndef BD_CREATURESKILLMANAGER_H
#define BD_CREATURESKILLMANAGER_H

#include <iosfwd>
#include <string>
#include <vector>

class CreatureDefinition;
class CreatureSkill;

//! Makes skills of one kind; one instance per kind registers itself at start-up.
class CreatureSkillFactory
{
public:
    virtual ~CreatureSkillFactory() = default;
    //! A new skill of the kind with every number 0 and every text empty.
    virtual CreatureSkill* createNewCreatureSkill() const = 0;
    virtual const std::string& getCreatureSkillName() const = 0;
};

//! The skill kinds by name and their lines in class files.
class CreatureSkillManager
{
public:
    CreatureSkillManager() = delete;

    static void registerFactory(const CreatureSkillFactory* factory);
    static void unregisterFactory(const CreatureSkillFactory* factory);

    //! Reads one skill line; a new skill owned by the caller, or null after a CRITICAL line.
    static CreatureSkill* load(std::istream& is);
    //! The skill's name, then its columns (no line end).
    static void write(const CreatureSkill& skill, std::ostream& os);
    //! "# SkillName" followed by the skill's columns.
    static void getFormatString(const CreatureSkill& skill, std::string& format);
    static bool areEqual(const CreatureSkill& skill1, const CreatureSkill& skill2);
    static CreatureSkill* clone(const CreatureSkill& skill);

    //! The skills of a class, in the class's order, built from its "[CreatureSkills]" lines once
    //! and shared until the program ends (lines that do not load are reported once and left
    //! out). What a creature's CreatureSkillData entries point to.
    static const std::vector<const CreatureSkill*>& getSkillsOfClass(const CreatureDefinition& definition);
};

#endif // BD_CREATURESKILLMANAGER_H

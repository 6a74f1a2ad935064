/*
 * Keeps the registry of skill kinds, loads and writes skill lines, and holds the parts of
 * CreatureSkill that all kinds share. A request for a class's skills goes to the cache, which
 * calls load for each new line; load picks the factory by the first word and the new skill reads
 * the rest. Factories must be registered before that, since a line that failed once is not tried
 * again.
 */
#include "creatureskill/CreatureSkillManager.h"

#include "creatureskill/CreatureKindCache.h"
#include "creatureskill/CreatureSkill.h"
#include "entities/CreatureDefinition.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <ostream>
#include <typeinfo>

namespace
{
// Built at the first call, so factories can register during static initialisation regardless of
// the order of the source files.
std::vector<const CreatureSkillFactory*>& getFactories()
{
    static std::vector<const CreatureSkillFactory*> factories;
    return factories;
}

CreatureKindCache<CreatureSkill>& getCache()
{
    // Loading happens under the cache's lock, so code reached from load must not call
    // getSkillsOfClass.
    static CreatureKindCache<CreatureSkill> cache(&CreatureSkillManager::load);
    return cache;
}
}

std::istream& operator>>(std::istream& is, CreatureSkillCount count)
{
    // Read as signed 64 bits so that out-of-range input is still visible: -1 or 3000000000 arrives
    // unchanged and is refused below.
    int64_t value = 0;
    if (!(is >> value))
        return is;
    if (value < 0 || value > INT32_MAX)
    {
        // Makes the rest of a chained read fail too, and leaves the target field as it was.
        is.setstate(std::ios::failbit);
        return is;
    }
    // The count is passed by value but holds a reference, so this writes to the skill's own field.
    count.mValue = static_cast<uint32_t>(value);
    return is;
}

bool CreatureSkill::isEqual(const CreatureSkill& other) const
{
    // Comparing the dynamic types first is what allows derived kinds to cast the other skill once
    // this returns true.
    return typeid(*this) == typeid(other) && mCooldownNbTurns == other.mCooldownNbTurns
        && mWarmupNbTurns == other.mWarmupNbTurns;
}

void CreatureSkill::getFormatString(std::string& format) const
{
    // After the manager's "# SkillName" this adds the separating tab; an empty text starts
    // directly with the first column.
    if (!format.empty())
        format += "\t";
    format += "CooldownNbTurns\tWarmupNbTurns";
}

void CreatureSkill::exportToStream(std::ostream& os) const
{
    os << "\t" << mCooldownNbTurns << "\t" << mWarmupNbTurns;
}

bool CreatureSkill::importFromStream(std::istream& is)
{
    return static_cast<bool>(is >> CreatureSkillCount{mCooldownNbTurns} >> CreatureSkillCount{mWarmupNbTurns});
}

void CreatureSkillManager::registerFactory(const CreatureSkillFactory* factory)
{
    getFactories().push_back(factory);
}

void CreatureSkillManager::unregisterFactory(const CreatureSkillFactory* factory)
{
    std::vector<const CreatureSkillFactory*>& factories = getFactories();
    auto it = std::find(factories.begin(), factories.end(), factory);
    if (it == factories.end())
    {
        BD_LOG_ERR("Trying to unregister unknown factory=" + factory->getCreatureSkillName());
        return;
    }
    factories.erase(it);
}

CreatureSkill* CreatureSkillManager::load(std::istream& is)
{
    if (!is.good())
        return nullptr;

    std::string nextParam;
    if (!(is >> nextParam))
        BD_LOG_ERR("is >> nextParam");

    const CreatureSkillFactory* factoryToUse = nullptr;
    for (const CreatureSkillFactory* factory : getFactories())
    {
        // The first match wins, so a second factory with the same name would never be used.
        if (factory != nullptr && factory->getCreatureSkillName() == nextParam)
        {
            factoryToUse = factory;
            break;
        }
    }
    if (factoryToUse == nullptr)
    {
        BD_LOG_ERR("Unknown Skill=" + logText(nextParam));
        return nullptr;
    }

    CreatureSkill* skill = factoryToUse->createNewCreatureSkill();
    if (!skill->importFromStream(is))
    {
        BD_LOG_ERR("Couldn't load creature Skill=" + logText(nextParam));
        // A skill that failed to read its values is still owned here and must be freed before
        // returning.
        delete skill;
        return nullptr;
    }
    return skill;
}

void CreatureSkillManager::write(const CreatureSkill& skill, std::ostream& os)
{
    os << skill.getSkillName();
    // Each value brings its own leading tab, so nothing is written between the name and the
    // values.
    skill.exportToStream(os);
}

void CreatureSkillManager::getFormatString(const CreatureSkill& skill, std::string& format)
{
    format = "# SkillName";
    skill.getFormatString(format);
}

bool CreatureSkillManager::areEqual(const CreatureSkill& skill1, const CreatureSkill& skill2)
{
    return skill1.isEqual(skill2);
}

CreatureSkill* CreatureSkillManager::clone(const CreatureSkill& skill)
{
    return skill.clone();
}

const std::vector<const CreatureSkill*>& CreatureSkillManager::getSkillsOfClass(const CreatureDefinition& definition)
{
    // The definition's address is the key, and the cache compares the lines as well, so a class
    // whose lines have changed gets a new list.
    return getCache().get(&definition, definition.getCreatureSkills());
}

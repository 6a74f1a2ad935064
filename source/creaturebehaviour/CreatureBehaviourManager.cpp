/*
 * Turns behaviour lines into objects and back, through a list of factories that each kind joins at
 * start-up. Loading reads a name, finds the factory with that name and lets the new behaviour read
 * its own values from the rest; writing does the reverse. The behaviours of a class come from a
 * cache that is given the same load function for its lines.
 */
#include "creaturebehaviour/CreatureBehaviourManager.h"

#include "creaturebehaviour/CreatureBehaviour.h"
#include "creatureskill/CreatureKindCache.h"
#include "entities/CreatureDefinition.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <typeinfo>

namespace
{
// The list is made at the first call, so registration works in whatever order the files are
// initialised. As that call comes from within a registration's constructor, the list is finished
// first and destroyed after it, and unregistering at exit still finds it.
std::vector<const CreatureBehaviourFactory*>& getFactories()
{
    static std::vector<const CreatureBehaviourFactory*> factories;
    return factories;
}

CreatureKindCache<CreatureBehaviour>& getCache()
{
    static CreatureKindCache<CreatureBehaviour> cache(&CreatureBehaviourManager::load);
    return cache;
}
}

bool CreatureBehaviour::isEqual(const CreatureBehaviour& other) const
{
    // Compares the dynamic types exactly, so a class derived from a kind does not equal that kind.
    return typeid(*this) == typeid(other);
}

void CreatureBehaviourManager::registerFactory(const CreatureBehaviourFactory* factory)
{
    // Only the pointer is kept: the factory must live until it is unregistered. Names are not
    // checked for duplicates, and load takes the first match.
    getFactories().push_back(factory);
}

void CreatureBehaviourManager::unregisterFactory(const CreatureBehaviourFactory* factory)
{
    std::vector<const CreatureBehaviourFactory*>& factories = getFactories();
    auto it = std::find(factories.begin(), factories.end(), factory);
    if (it == factories.end())
    {
        BD_LOG_ERR("Trying to unregister unknown factory=" + factory->getCreatureBehaviourName());
        return;
    }
    factories.erase(it);
}

CreatureBehaviour* CreatureBehaviourManager::load(std::istream& is)
{
    if (!is.good())
        return nullptr;

    std::string nextParam;
    // A failed read is only logged here; the lookup below then finds no factory for the word and
    // null is returned.
    if (!(is >> nextParam))
        BD_LOG_ERR("is >> nextParam");

    const CreatureBehaviourFactory* factoryToUse = nullptr;
    for (const CreatureBehaviourFactory* factory : getFactories())
    {
        if (factory != nullptr && factory->getCreatureBehaviourName() == nextParam)
        {
            factoryToUse = factory;
            break;
        }
    }
    if (factoryToUse == nullptr)
    {
        BD_LOG_ERR("Unknown behaviour modifier=" + logText(nextParam));
        return nullptr;
    }

    CreatureBehaviour* behaviour = factoryToUse->createNewCreatureBehaviour();
    if (!behaviour->importFromStream(is))
    {
        BD_LOG_ERR("Couldn't load creature behaviour modifier=" + logText(nextParam));
        // The object is still owned here until it is returned, so a behaviour with unreadable
        // values must be deleted.
        delete behaviour;
        return nullptr;
    }
    return behaviour;
}

void CreatureBehaviourManager::write(const CreatureBehaviour& behaviour, std::ostream& os)
{
    os << behaviour.getName();
    behaviour.exportToStream(os);
}

void CreatureBehaviourManager::getFormatString(const CreatureBehaviour& behaviour, std::string& format)
{
    // Replaces whatever the text held. As it is then not empty, a kind with values puts a tab
    // before its first column.
    format = "# BehaviourName";
    behaviour.getFormatString(format);
}

const std::vector<const CreatureBehaviour*>& CreatureBehaviourManager::getBehavioursOfClass(
    const CreatureDefinition& definition)
{
    return getCache().get(&definition, definition.getCreatureBehaviours());
}

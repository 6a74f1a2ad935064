/*
 * Holds the list of effect kinds, turns text into effects and back, and runs the turn count they
 * share. Factories are added while static objects are built; load then picks one by name and lets
 * the new effect read its columns in the order write put them out. The list holds plain pointers
 * and does not own the factories.
 */
#include "creatureeffect/CreatureEffectManager.h"

#include "creatureeffect/CreatureEffect.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <vector>

namespace
{
// The local static is built on first use, so registrations from other files work in whatever order
// they run, and the list outlives the objects that registered in their constructors.
std::vector<const CreatureEffectFactory*>& getFactories()
{
    static std::vector<const CreatureEffectFactory*> factories;
    return factories;
}

const std::string NO_SCRIPT = "none";
}

void CreatureEffect::exportToStream(std::ostream& os) const
{
    // An empty script would leave no word for the reader, which would take the next column
    // instead, hence the placeholder: 5 turns without a script are written as 5 and none.
    os << "\t" << mNbTurnsEffect << "\t" << (mParticleScript.empty() ? NO_SCRIPT : mParticleScript);
}

bool CreatureEffect::importFromStream(std::istream& is)
{
    std::string script;
    if (!(is >> mNbTurnsEffect >> script))
        return false;
    mParticleScript = (script == NO_SCRIPT) ? std::string() : script;
    return true;
}

// With a count of 2, two calls apply the effect and return true, and the third returns false. A
// negative count stays as it is and returns true without a call to applyEffect.
bool CreatureEffect::upkeepEffect(Creature& creature)
{
    if (mNbTurnsEffect < 0)
        return true;
    if (mNbTurnsEffect == 0)
        return false;
    --mNbTurnsEffect;
    applyEffect(creature);
    return true;
}

void CreatureEffectManager::registerFactory(const CreatureEffectFactory* factory)
{
    getFactories().push_back(factory);
}

void CreatureEffectManager::unregisterFactory(const CreatureEffectFactory* factory)
{
    std::vector<const CreatureEffectFactory*>& factories = getFactories();
    auto it = std::find(factories.begin(), factories.end(), factory);
    if (it == factories.end())
    {
        BD_LOG_ERR("Trying to unregister unknown factory=" + factory->getCreatureEffectName());
        return;
    }
    factories.erase(it);
}

CreatureEffect* CreatureEffectManager::load(std::istream& is)
{
    if (!is.good())
        return nullptr;

    std::string nextParam;
    if (!(is >> nextParam))
        BD_LOG_ERR("defFile >> nextParam");

    const CreatureEffectFactory* factoryToUse = nullptr;
    for (const CreatureEffectFactory* factory : getFactories())
    {
        if (factory != nullptr && factory->getCreatureEffectName() == nextParam)
        {
            factoryToUse = factory;
            break;
        }
    }
    if (factoryToUse == nullptr)
    {
        BD_LOG_ERR("Unknown Effect modifier=" + logText(nextParam));
        return nullptr;
    }

    CreatureEffect* effect = factoryToUse->createNewCreatureEffect();
    if (!effect->importFromStream(is))
    {
        BD_LOG_ERR("Couldn't load creature effect modifier=" + logText(nextParam));
        // The new effect is still owned here, so it must be deleted before null is returned.
        delete effect;
        return nullptr;
    }
    return effect;
}

void CreatureEffectManager::write(const CreatureEffect& effect, std::ostream& os)
{
    os << effect.getEffectName();
    effect.exportToStream(os);
}

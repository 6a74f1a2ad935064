/*
 * Keeps the registry of mood modifier kinds, turns text lines into modifiers and back, and rates a
 * creature's mood. The lines of a class go through the cache, which calls load for each line it
 * has not met yet; load finds the factory by name and lets the new modifier read its own values.
 * The points of these modifiers are summed for a creature, and the sum is then mapped to a level.
 * Kinds have to be registered before the first request that uses them, because the cache remembers
 * a failed line as empty.
 */
#include "creaturemood/CreatureMoodManager.h"

#include "creatureskill/CreatureKindCache.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "utils/ConfigManager.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace
{
// A function-local static, so a registration object in another source file can use it during
// static initialisation in whatever order the files come. It is complete before that object is, so
// it also outlives it and can still be searched when the kind is unregistered at exit.
std::vector<const CreatureMoodFactory*>& getFactories()
{
    static std::vector<const CreatureMoodFactory*> factories;
    return factories;
}

CreatureKindCache<CreatureMood>& getCache()
{
    // The cache runs load with its mutex held, and that mutex is not recursive: neither load nor
    // an importFromStream may ask for a class's modifiers.
    static CreatureKindCache<CreatureMood> cache(&CreatureMoodManager::load);
    return cache;
}
}

void CreatureMoodManager::registerFactory(const CreatureMoodFactory* factory)
{
    getFactories().push_back(factory);
}

void CreatureMoodManager::unregisterFactory(const CreatureMoodFactory* factory)
{
    std::vector<const CreatureMoodFactory*>& factories = getFactories();
    auto it = std::find(factories.begin(), factories.end(), factory);
    if (it == factories.end())
    {
        BD_LOG_ERR("Trying to unregister unknown factory=" + factory->getCreatureMoodName());
        return;
    }
    factories.erase(it);
}

CreatureMood* CreatureMoodManager::load(std::istream& is)
{
    if (!is.good())
        return nullptr;

    std::string nextParam;
    if (!(is >> nextParam))
        BD_LOG_ERR("defFile >> nextParam");

    const CreatureMoodFactory* factoryToUse = nullptr;
    for (const CreatureMoodFactory* factory : getFactories())
    {
        if (factory != nullptr && factory->getCreatureMoodName() == nextParam)
        {
            factoryToUse = factory;
            break;
        }
    }
    if (factoryToUse == nullptr)
    {
        BD_LOG_ERR("Unknown mood modifier=" + logText(nextParam));
        return nullptr;
    }

    // Nothing else owns the modifier yet, so a failed import has to delete it here. On success the
    // caller takes it over.
    CreatureMood* moodModifier = factoryToUse->createNewCreatureMood();
    if (!moodModifier->importFromStream(is))
    {
        BD_LOG_ERR("Couldn't load creature mood modifier=" + logText(nextParam));
        delete moodModifier;
        return nullptr;
    }
    return moodModifier;
}

void CreatureMoodManager::getFormatString(const CreatureMood& moodModifier, std::string& format)
{
    // Assigns rather than appends, so earlier text of the caller is dropped.
    format = "# MoodModifierName";
    moodModifier.getFormatString(format);
}

void CreatureMoodManager::write(const CreatureMood& moodModifier, std::ostream& os)
{
    os << moodModifier.getModifierName();
    moodModifier.exportToStream(os);
}

const std::vector<const CreatureMood*>& CreatureMoodManager::getMoodModifiersOfClass(const CreatureDefinition& definition)
{
    return getCache().get(&definition, definition.getMoodModifiers());
}

int32_t CreatureMoodManager::computeCreatureMoodModifiers(const Creature& creature)
{
    const CreatureDefinition* definition = creature.getDefinition();
    if (definition == nullptr)
        return 0;
    int32_t moodModifiersPoints = 0;
    for (const CreatureMood* moodModifier : getMoodModifiersOfClass(*definition))
        moodModifiersPoints += moodModifier->computeMoodModifier(creature);
    return moodModifiersPoints;
}

// The tests run from the highest threshold down and expect the thresholds in that order. With the
// defaults, 250 points give 1250 and Happy, while -1500 points give -500 and Upset.
CreatureMoodLevel CreatureMoodManager::computeCreatureMoodLevel(int32_t moodModifiersPoints)
{
    // These values hold only while there is no ConfigManager.
    int32_t baseMood = 1000;
    int32_t moodHappy = 1200;
    int32_t moodUpset = 0;
    int32_t moodAngry = -1000;
    int32_t moodFurious = -2000;
    if (ConfigManager* config = ConfigManager::getSingletonPtr())
    {
        baseMood = config->getCreatureBaseMood();
        moodHappy = config->getCreatureMoodHappy();
        moodUpset = config->getCreatureMoodUpset();
        moodAngry = config->getCreatureMoodAngry();
        moodFurious = config->getCreatureMoodFurious();
    }
    // 64 bits: a sum near the int32 limits must not wrap into the other end of the scale.
    int64_t total = static_cast<int64_t>(moodModifiersPoints) + baseMood;
    if (total >= moodHappy)
        return CreatureMoodLevel::Happy;
    if (total >= moodUpset)
        return CreatureMoodLevel::Neutral;
    if (total >= moodAngry)
        return CreatureMoodLevel::Upset;
    // Strictly below, unlike the tests above: with the defaults a total of -2000 is still Angry
    // and -2001 is Furious.
    if (total < moodFurious)
        return CreatureMoodLevel::Furious;
    return CreatureMoodLevel::Angry;
}

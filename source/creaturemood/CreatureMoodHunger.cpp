/*
 * Gives mood points for hunger above a start value. The excess over mStartHunger is multiplied by
 * the modifier, and hunger below the start gives 0. A static object registers the kind with the
 * mood manager, and the two values that isEqual compares are the same two that the stream methods
 * carry.
 */
#include "creaturemood/CreatureMoodHunger.h"

#include "creaturemood/CreatureMoodManager.h"
#include "entities/Creature.h"
#include "entities/CreatureDefinition.h"
#include "gamemap/GameMap.h"
#include "utils/Helper.h"

#include <algorithm>
#include <istream>
#include <ostream>

namespace
{
const std::string MOOD_NAME = "Hunger";

class CreatureMoodHungerFactory : public CreatureMoodFactory
{
    CreatureMood* createNewCreatureMood() const override { return new CreatureMoodHunger; }
    const std::string& getCreatureMoodName() const override { return MOOD_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureMoodHungerRegistration
{
    CreatureMoodHungerFactory mFactory;
    CreatureMoodHungerRegistration() { CreatureMoodManager::registerFactory(&mFactory); }
    ~CreatureMoodHungerRegistration() { CreatureMoodManager::unregisterFactory(&mFactory); }
} registration;
}

std::string CreatureMoodHunger::getModifierName() const
{
    return MOOD_NAME;
}

int32_t CreatureMoodHunger::computeMoodModifier(const Creature& creature) const
{
    int64_t hunger = Helper::truncateToInt64(creature.getHunger());
    if (hunger < mStartHunger)
        return 0;
    // Hunger 80 with a start of 50 and a modifier of -2 gives 30 * -2 = -60; at exactly 50 the
    // result is 0.
    return Helper::saturateToInt32((hunger - mStartHunger) * mMoodModifier);
}

bool CreatureMoodHunger::isEqual(const CreatureMood& other) const
{
    // Runs before the cast because an object of another kind has no such fields to compare.
    if (!CreatureMood::isEqual(other))
        return false;
    const CreatureMoodHunger& o = static_cast<const CreatureMoodHunger&>(other);
    return mStartHunger == o.mStartHunger && mMoodModifier == o.mMoodModifier;
}

void CreatureMoodHunger::getFormatString(std::string& format) const
{
    appendColumns(format, "StartHunger\tMoodModifier");
}

bool CreatureMoodHunger::importFromStream(std::istream& is)
{
    // Reads in the order exportToStream writes. If the second read fails, mStartHunger has already
    // been replaced.
    return static_cast<bool>(is >> mStartHunger >> mMoodModifier);
}

void CreatureMoodHunger::exportToStream(std::ostream& os) const
{
    os << "\t" << mStartHunger << "\t" << mMoodModifier;
}

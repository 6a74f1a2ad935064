/*
 * Turns the part of a creature's gold fee that exceeds its definition's fee for the level into
 * mood points. The difference is counted in hundreds, and less than 100 gives nothing. The
 * modifier is the only column, handled by the stream methods, and a static registration object
 * makes the kind known to the mood manager.
 */
#include "creaturemood/CreatureMoodFee.h"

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
const std::string MOOD_NAME = "Fee";

class CreatureMoodFeeFactory : public CreatureMoodFactory
{
    CreatureMood* createNewCreatureMood() const override { return new CreatureMoodFee; }
    const std::string& getCreatureMoodName() const override { return MOOD_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureMoodFeeRegistration
{
    CreatureMoodFeeFactory mFactory;
    CreatureMoodFeeRegistration() { CreatureMoodManager::registerFactory(&mFactory); }
    ~CreatureMoodFeeRegistration() { CreatureMoodManager::unregisterFactory(&mFactory); }
} registration;
}

std::string CreatureMoodFee::getModifierName() const
{
    return MOOD_NAME;
}

int32_t CreatureMoodFee::computeMoodModifier(const Creature& creature) const
{
    const CreatureDefinition* definition = creature.getDefinition();
    if (definition == nullptr)
        return 0;
    // The first operand is widened, so the subtraction runs in 64 bits.
    int64_t feeDiff = static_cast<int64_t>(creature.getGoldFee()) - definition->getFee(creature.getLevel());
    // Also covers a gold fee below the definition's fee, where the difference is negative.
    if (feeDiff < 100)
        return 0;
    // A difference of 300 gives 300 * 0.01 = 3 steps; with a modifier of -10 that makes -30.
    return Helper::saturateToInt32(static_cast<int64_t>(Helper::roundDouble(static_cast<double>(feeDiff) * 0.01)) * mMoodModifier);
}

bool CreatureMoodFee::isEqual(const CreatureMood& other) const
{
    if (!CreatureMood::isEqual(other))
        return false;
    const CreatureMoodFee& o = static_cast<const CreatureMoodFee&>(other);
    return mMoodModifier == o.mMoodModifier;
}

void CreatureMoodFee::getFormatString(std::string& format) const
{
    appendColumns(format, "MoodModifier");
}

bool CreatureMoodFee::importFromStream(std::istream& is)
{
    return static_cast<bool>(is >> mMoodModifier);
}

void CreatureMoodFee::exportToStream(std::ostream& os) const
{
    os << "\t" << mMoodModifier;
}

/*
 * A mood modifier that gives points for each unit a creature's wakefulness lies below a starting
 * value, and none above it. CreatureMoodManager creates it through the factory registered here and
 * lets it read its two values from the rest of the line. Export writes them back in the order
 * import reads them.
 */
#include "creaturemood/CreatureMoodWakefulness.h"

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
// Has to stay above the registration object, so that it exists for as long as the factory that
// refers to it is registered.
const std::string MOOD_NAME = "Wakefulness";

class CreatureMoodWakefulnessFactory : public CreatureMoodFactory
{
    CreatureMood* createNewCreatureMood() const override { return new CreatureMoodWakefulness; }
    const std::string& getCreatureMoodName() const override { return MOOD_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureMoodWakefulnessRegistration
{
    CreatureMoodWakefulnessFactory mFactory;
    CreatureMoodWakefulnessRegistration() { CreatureMoodManager::registerFactory(&mFactory); }
    ~CreatureMoodWakefulnessRegistration() { CreatureMoodManager::unregisterFactory(&mFactory); }
} registration;
}

std::string CreatureMoodWakefulness::getModifierName() const
{
    return MOOD_NAME;
}

int32_t CreatureMoodWakefulness::computeMoodModifier(const Creature& creature) const
{
    // Works on whole units, so the points change in steps of mMoodModifier.
    int64_t wakefulness = Helper::truncateToInt64(creature.getWakefulness());
    if (wakefulness > mStartWakefulness)
        return 0;
    // With a start of 40 and a modifier of -2, wakefulness 25 gives 15 * -2 = -30 points, and
    // wakefulness 40 gives 0. The 64-bit operand keeps the product from being cut to 32 bits
    // before it is saturated.
    return Helper::saturateToInt32((mStartWakefulness - wakefulness) * mMoodModifier);
}

bool CreatureMoodWakefulness::isEqual(const CreatureMood& other) const
{
    // Guards the cast below, which needs the other modifier to be of this kind.
    if (!CreatureMood::isEqual(other))
        return false;
    const CreatureMoodWakefulness& o = static_cast<const CreatureMoodWakefulness&>(other);
    return mStartWakefulness == o.mStartWakefulness && mMoodModifier == o.mMoodModifier;
}

void CreatureMoodWakefulness::getFormatString(std::string& format) const
{
    appendColumns(format, "StartWakefulness\tMoodModifier");
}

bool CreatureMoodWakefulness::importFromStream(std::istream& is)
{
    return static_cast<bool>(is >> mStartWakefulness >> mMoodModifier);
}

void CreatureMoodWakefulness::exportToStream(std::ostream& os) const
{
    os << "\t" << mStartWakefulness << "\t" << mMoodModifier;
}

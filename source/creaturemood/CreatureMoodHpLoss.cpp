/*
 * Turns the hit points a creature has lost into mood points. computeMoodModifier takes whole
 * points only and multiplies them by the modifier. A static registration object hands the factory
 * to the mood manager, and the single modifier column goes through importFromStream and
 * exportToStream.
 */
#include "creaturemood/CreatureMoodHpLoss.h"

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
const std::string MOOD_NAME = "HpLoss";

class CreatureMoodHpLossFactory : public CreatureMoodFactory
{
    CreatureMood* createNewCreatureMood() const override { return new CreatureMoodHpLoss; }
    const std::string& getCreatureMoodName() const override { return MOOD_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureMoodHpLossRegistration
{
    CreatureMoodHpLossFactory mFactory;
    CreatureMoodHpLossRegistration() { CreatureMoodManager::registerFactory(&mFactory); }
    ~CreatureMoodHpLossRegistration() { CreatureMoodManager::unregisterFactory(&mFactory); }
} registration;
}

std::string CreatureMoodHpLoss::getModifierName() const
{
    return MOOD_NAME;
}

int32_t CreatureMoodHpLoss::computeMoodModifier(const Creature& creature) const
{
    double lost = creature.getMaxHp() - creature.getHP(nullptr);
    // Written as a negated >= so that a NaN also ends here, not only a loss below 1.
    if (!(lost >= 1.0))
        return 0;
    // Capped before the cast, since casting a double too large for int64_t is undefined. The cast
    // drops the fraction: a loss of 7.9 with a modifier of -2 gives 7 * -2 = -14.
    int64_t hpLost = lost >= 2147483647.0 ? 2147483647 : static_cast<int64_t>(lost);
    return Helper::saturateToInt32(hpLost * mMoodModifier);
}

bool CreatureMoodHpLoss::isEqual(const CreatureMood& other) const
{
    if (!CreatureMood::isEqual(other))
        return false;
    const CreatureMoodHpLoss& o = static_cast<const CreatureMoodHpLoss&>(other);
    return mMoodModifier == o.mMoodModifier;
}

void CreatureMoodHpLoss::getFormatString(std::string& format) const
{
    appendColumns(format, "MoodModifier");
}

bool CreatureMoodHpLoss::importFromStream(std::istream& is)
{
    return static_cast<bool>(is >> mMoodModifier);
}

void CreatureMoodHpLoss::exportToStream(std::ostream& os) const
{
    os << "\t" << mMoodModifier;
}

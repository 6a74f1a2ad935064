/*
 * A mood modifier whose points grow with the turns a creature has spent without a fight, from a
 * minimum on and up to a cap. The registration object makes the kind known to CreatureMoodManager,
 * which creates an empty modifier for a matching line and has it read its three values. Import,
 * export and the column titles share one order, so a change to one needs the same change in the
 * others.
 */
#include "creaturemood/CreatureMoodTurnsWithoutFight.h"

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
// Stands above the registration object so that it is initialised before it and destroyed after it;
// the factory hands out a reference to it.
const std::string MOOD_NAME = "TurnsWithoutFight";

class CreatureMoodTurnsWithoutFightFactory : public CreatureMoodFactory
{
    CreatureMood* createNewCreatureMood() const override { return new CreatureMoodTurnsWithoutFight; }
    const std::string& getCreatureMoodName() const override { return MOOD_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureMoodTurnsWithoutFightRegistration
{
    CreatureMoodTurnsWithoutFightFactory mFactory;
    CreatureMoodTurnsWithoutFightRegistration() { CreatureMoodManager::registerFactory(&mFactory); }
    ~CreatureMoodTurnsWithoutFightRegistration() { CreatureMoodManager::unregisterFactory(&mFactory); }
} registration;
}

std::string CreatureMoodTurnsWithoutFight::getModifierName() const
{
    return MOOD_NAME;
}

int32_t CreatureMoodTurnsWithoutFight::computeMoodModifier(const Creature& creature) const
{
    int64_t nbTurns = creature.getNbTurnsWithoutFight();
    if (nbTurns < mTurnsWithoutFightMin)
        return 0;
    // The cap applies to the turns counted past the minimum. With minimum 10, maximum 5 and
    // modifier 3, turn 12 gives 2 * 3 = 6 points and turn 30 gives 5 * 3 = 15. The product is
    // taken in 64 bits and narrowed afterwards.
    return Helper::saturateToInt32(std::min<int64_t>(mTurnsWithoutFightMax, nbTurns - mTurnsWithoutFightMin) * mMoodModifier);
}

bool CreatureMoodTurnsWithoutFight::isEqual(const CreatureMood& other) const
{
    // Has to come first: the cast below is valid only when the other modifier is of this kind.
    if (!CreatureMood::isEqual(other))
        return false;
    const CreatureMoodTurnsWithoutFight& o = static_cast<const CreatureMoodTurnsWithoutFight&>(other);
    return mTurnsWithoutFightMin == o.mTurnsWithoutFightMin && mTurnsWithoutFightMax == o.mTurnsWithoutFightMax && mMoodModifier == o.mMoodModifier;
}

void CreatureMoodTurnsWithoutFight::getFormatString(std::string& format) const
{
    appendColumns(format, "TurnsWithoutFightMin\tTurnsWithoutFightMax\tMoodModifier");
}

bool CreatureMoodTurnsWithoutFight::importFromStream(std::istream& is)
{
    return static_cast<bool>(is >> mTurnsWithoutFightMin >> mTurnsWithoutFightMax >> mMoodModifier);
}

void CreatureMoodTurnsWithoutFight::exportToStream(std::ostream& os) const
{
    os << "\t" << mTurnsWithoutFightMin << "\t" << mTurnsWithoutFightMax << "\t" << mMoodModifier;
}

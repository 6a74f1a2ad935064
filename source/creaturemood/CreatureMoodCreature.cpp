#include "creaturemood/CreatureMoodCreature.h"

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
const std::string MOOD_NAME = "Creature";

class CreatureMoodCreatureFactory : public CreatureMoodFactory
{
    CreatureMood* createNewCreatureMood() const override { return new CreatureMoodCreature; }
    const std::string& getCreatureMoodName() const override { return MOOD_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureMoodCreatureRegistration
{
    CreatureMoodCreatureFactory mFactory;
    CreatureMoodCreatureRegistration() { CreatureMoodManager::registerFactory(&mFactory); }
    ~CreatureMoodCreatureRegistration() { CreatureMoodManager::unregisterFactory(&mFactory); }
} registration;
}

std::string CreatureMoodCreature::getModifierName() const
{
    return MOOD_NAME;
}

int32_t CreatureMoodCreature::computeMoodModifier(const Creature& creature) const
{
    GameMap* gameMap = creature.getGameMap();
    if (gameMap == nullptr)
        return 0;
    int64_t nbCreatures = 0;
    for (GameEntity* entity : gameMap->getVisibleCreatures(creature.getVisibleTiles(), creature.getSeat(), false))
    {
        if (entity == &creature || entity->getObjectType() != GameEntityType::creature)
            continue;
        const Creature* other = static_cast<const Creature*>(entity);
        if (!other->isAlive() || other->getDefinition() == nullptr)
            continue;
        if (other->getDefinition()->getClassName() == mCreatureClass)
            ++nbCreatures;
    }
    return saturate(nbCreatures * mMoodModifier);
}

bool CreatureMoodCreature::isEqual(const CreatureMood& other) const
{
    if (!CreatureMood::isEqual(other))
        return false;
    const CreatureMoodCreature& o = static_cast<const CreatureMoodCreature&>(other);
    return mCreatureClass == o.mCreatureClass && mMoodModifier == o.mMoodModifier;
}

void CreatureMoodCreature::getFormatString(std::string& format) const
{
    appendColumns(format, "CreatureClass\tMoodModifier");
}

bool CreatureMoodCreature::importFromStream(std::istream& is)
{
    return static_cast<bool>(is >> mCreatureClass >> mMoodModifier);
}

void CreatureMoodCreature::exportToStream(std::ostream& os) const
{
    os << "\t" << mCreatureClass << "\t" << mMoodModifier;
}

#include "creatureskill/CreatureSkillWeak.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillSound.h"
#include "creatureeffect/CreatureEffectStrengthChange.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"

#include <istream>
#include <ostream>

namespace
{
const std::string SKILL_NAME = "Weak";

class CreatureSkillWeakFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillWeak; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillWeakRegistration
{
    CreatureSkillWeakFactory mFactory;
    CreatureSkillWeakRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillWeakRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillWeak::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillWeak::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

double CreatureSkillWeak::getRangeMax(const Creature& creature, const GameEntity& target) const
{
    (void)creature;
    if (target.getObjectType() != GameEntityType::creature)
        return 0.0;
    return mRangeMax;
}

bool CreatureSkillWeak::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    (void)creature;
    return false;
}

bool CreatureSkillWeak::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
    Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const
{
    (void)gameMap;
    (void)range;
    (void)ko;
    (void)notifyPlayerIfHit;
    if (attackedObject.getObjectType() != GameEntityType::creature)
    {
        BD_LOG_ERR("creature=" + creature.getName() + ", attackedObject=" + attackedObject.getName()
            + ", attackedTile=" + Tile::displayAsString(attackedTile));
        return false;
    }
    Creature& target = static_cast<Creature&>(attackedObject);
    target.addCreatureEffect(new CreatureEffectStrengthChange(static_cast<int32_t>(mEffectDuration), "SpellCreatureWeak", mEffectValue));
    return true;
}

bool CreatureSkillWeak::isEqual(const CreatureSkill& other) const
{
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillWeak& o = static_cast<const CreatureSkillWeak&>(other);
    return mRangeMax == o.mRangeMax && mLevelMin == o.mLevelMin && mEffectDuration == o.mEffectDuration && mEffectValue == o.mEffectValue;
}

void CreatureSkillWeak::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tRangeMax\tLevelMin\tEffectDuration\tEffectValue";
}

void CreatureSkillWeak::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mRangeMax;
    os << "\t" << mLevelMin;
    os << "\t" << mEffectDuration;
    os << "\t" << mEffectValue;
}

bool CreatureSkillWeak::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> mRangeMax >> CreatureSkillCount{mLevelMin} >> CreatureSkillCount{mEffectDuration} >> mEffectValue))
        return false;
    return true;
}

#include "creatureskill/CreatureSkillStrengthSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillSound.h"
#include "creatureeffect/CreatureEffectStrengthChange.h"
#include "entities/Creature.h"
#include "spells/Spell.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"

#include "creatureaction/CreatureActionType.h"

#include <istream>
#include <ostream>

namespace
{
const std::string SKILL_NAME = "StrengthSelf";

class CreatureSkillStrengthSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillStrengthSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillStrengthSelfRegistration
{
    CreatureSkillStrengthSelfFactory mFactory;
    CreatureSkillStrengthSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillStrengthSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillStrengthSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillStrengthSelf::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

bool CreatureSkillStrengthSelf::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    if (!(creature.isAlive() && creature.isActionInList(CreatureActionType::fight)))
        return false;

    creature.addCreatureEffect(new CreatureEffectStrengthChange(static_cast<int32_t>(mEffectDuration), "SpellCreatureStrength", mEffectValue));
    for (Tile* tile : creature.getCoveredTiles())
        Spell::playSpatialSound(tile, "Heal");
    return true;
}

bool CreatureSkillStrengthSelf::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
    Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const
{
    (void)gameMap;
    (void)creature;
    (void)range;
    (void)attackedObject;
    (void)attackedTile;
    (void)ko;
    (void)notifyPlayerIfHit;
    return false;
}

bool CreatureSkillStrengthSelf::isEqual(const CreatureSkill& other) const
{
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillStrengthSelf& o = static_cast<const CreatureSkillStrengthSelf&>(other);
    return mLevelMin == o.mLevelMin && mEffectDuration == o.mEffectDuration && mEffectValue == o.mEffectValue;
}

void CreatureSkillStrengthSelf::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tLevelMin\tEffectDuration\tEffectValue";
}

void CreatureSkillStrengthSelf::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mLevelMin;
    os << "\t" << mEffectDuration;
    os << "\t" << mEffectValue;
}

bool CreatureSkillStrengthSelf::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> CreatureSkillCount{mLevelMin} >> CreatureSkillCount{mEffectDuration} >> mEffectValue))
        return false;
    return true;
}

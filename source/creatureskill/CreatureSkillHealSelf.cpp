#include "creatureskill/CreatureSkillHealSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillSound.h"
#include "creatureeffect/CreatureEffectHeal.h"
#include "entities/Creature.h"
#include "spells/Spell.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"

#include "creatureaction/CreatureActionType.h"

#include <istream>
#include <ostream>

namespace
{
const std::string SKILL_NAME = "HealSelf";

class CreatureSkillHealSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillHealSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillHealSelfRegistration
{
    CreatureSkillHealSelfFactory mFactory;
    CreatureSkillHealSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillHealSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillHealSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillHealSelf::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

bool CreatureSkillHealSelf::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    if (!(creature.isAlive() && creature.isHurt()))
        return false;

    creature.addCreatureEffect(new CreatureEffectHeal(static_cast<int32_t>(mEffectDuration), "SpellCreatureHeal", mEffectValue));
    for (Tile* tile : creature.getCoveredTiles())
        Spell::playSpatialSound(tile, "Heal");
    return true;
}

bool CreatureSkillHealSelf::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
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

bool CreatureSkillHealSelf::isEqual(const CreatureSkill& other) const
{
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillHealSelf& o = static_cast<const CreatureSkillHealSelf&>(other);
    return mLevelMin == o.mLevelMin && mEffectDuration == o.mEffectDuration && mEffectValue == o.mEffectValue;
}

void CreatureSkillHealSelf::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tLevelMin\tEffectDuration\tEffectValue";
}

void CreatureSkillHealSelf::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mLevelMin;
    os << "\t" << mEffectDuration;
    os << "\t" << mEffectValue;
}

bool CreatureSkillHealSelf::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> CreatureSkillCount{mLevelMin} >> CreatureSkillCount{mEffectDuration} >> mEffectValue))
        return false;
    return true;
}

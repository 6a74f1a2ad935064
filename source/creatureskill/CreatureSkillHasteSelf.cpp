#include "creatureskill/CreatureSkillHasteSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillSound.h"
#include "creatureeffect/CreatureEffectSpeedChange.h"
#include "entities/Creature.h"
#include "spells/Spell.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"

#include "creatureaction/CreatureActionType.h"

#include <istream>
#include <ostream>

namespace
{
const std::string SKILL_NAME = "HasteSelf";

class CreatureSkillHasteSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillHasteSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillHasteSelfRegistration
{
    CreatureSkillHasteSelfFactory mFactory;
    CreatureSkillHasteSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillHasteSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillHasteSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillHasteSelf::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

bool CreatureSkillHasteSelf::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    if (!(creature.isAlive()))
        return false;

    creature.addCreatureEffect(new CreatureEffectSpeedChange(static_cast<int32_t>(mEffectDuration), "SpellCreatureHaste", mEffectValue));
    for (Tile* tile : creature.getCoveredTiles())
        Spell::playSpatialSound(tile, "Haste");
    return true;
}

bool CreatureSkillHasteSelf::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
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

bool CreatureSkillHasteSelf::isEqual(const CreatureSkill& other) const
{
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillHasteSelf& o = static_cast<const CreatureSkillHasteSelf&>(other);
    return mLevelMin == o.mLevelMin && mEffectDuration == o.mEffectDuration && mEffectValue == o.mEffectValue;
}

void CreatureSkillHasteSelf::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tLevelMin\tEffectDuration\tEffectValue";
}

void CreatureSkillHasteSelf::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mLevelMin;
    os << "\t" << mEffectDuration;
    os << "\t" << mEffectValue;
}

bool CreatureSkillHasteSelf::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> CreatureSkillCount{mLevelMin} >> CreatureSkillCount{mEffectDuration} >> mEffectValue))
        return false;
    return true;
}

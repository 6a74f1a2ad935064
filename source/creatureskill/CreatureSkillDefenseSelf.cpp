#include "creatureskill/CreatureSkillDefenseSelf.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillSound.h"
#include "creatureeffect/CreatureEffectDefense.h"
#include "entities/Creature.h"
#include "spells/Spell.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"

#include "creatureaction/CreatureActionType.h"

#include <istream>
#include <ostream>

namespace
{
const std::string SKILL_NAME = "DefenseSelf";

class CreatureSkillDefenseSelfFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillDefenseSelf; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillDefenseSelfRegistration
{
    CreatureSkillDefenseSelfFactory mFactory;
    CreatureSkillDefenseSelfRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillDefenseSelfRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillDefenseSelf::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillDefenseSelf::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

bool CreatureSkillDefenseSelf::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    if (!(creature.isAlive() && creature.isActionInList(CreatureActionType::fight)))
        return false;

    creature.addCreatureEffect(new CreatureEffectDefense(static_cast<int32_t>(mEffectDuration), "SpellCreatureDefense", mPhyDef, mMagDef, mEleDef));
    for (Tile* tile : creature.getCoveredTiles())
        Spell::playSpatialSound(tile, "Defense");
    return true;
}

bool CreatureSkillDefenseSelf::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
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

bool CreatureSkillDefenseSelf::isEqual(const CreatureSkill& other) const
{
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillDefenseSelf& o = static_cast<const CreatureSkillDefenseSelf&>(other);
    return mLevelMin == o.mLevelMin && mEffectDuration == o.mEffectDuration && mPhyDef == o.mPhyDef && mMagDef == o.mMagDef && mEleDef == o.mEleDef;
}

void CreatureSkillDefenseSelf::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tLevelMin\tEffectDuration\tPhyDef\tMagDef\tEleDef";
}

void CreatureSkillDefenseSelf::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mLevelMin;
    os << "\t" << mEffectDuration;
    os << "\t" << mPhyDef;
    os << "\t" << mMagDef;
    os << "\t" << mEleDef;
}

bool CreatureSkillDefenseSelf::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> CreatureSkillCount{mLevelMin} >> CreatureSkillCount{mEffectDuration} >> mPhyDef >> mMagDef >> mEleDef))
        return false;
    return true;
}

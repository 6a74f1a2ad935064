/*
 * Carries out the close-range attack, which damages its target at once instead of sending a
 * missile. A static object hands the manager a factory at start-up; blank skills from that factory
 * get their numbers from importFromStream. In a fight, tryUseFight works out three damages with
 * computeSkillAttack, scales them by the creature's strength and passes them to the target. The
 * format, export and import methods must keep their columns in the same order, because a value is
 * known only by its position.
 */
#include "creatureskill/CreatureSkillMeleeFight.h"

#include "creatureskill/CreatureSkillManager.h"
#include "creatureskill/CreatureSkillSound.h"
#include "entities/Weapon.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"

#include <istream>
#include <ostream>

namespace
{
// Defined ahead of the registration object, so it is built before the factory is registered and
// destroyed after it is unregistered.
const std::string SKILL_NAME = "Melee";

class CreatureSkillMeleeFightFactory : public CreatureSkillFactory
{
    CreatureSkill* createNewCreatureSkill() const override { return new CreatureSkillMeleeFight; }
    const std::string& getCreatureSkillName() const override { return SKILL_NAME; }
};

// Registers the kind before the program entry runs; unregistered at exit.
struct CreatureSkillMeleeFightRegistration
{
    CreatureSkillMeleeFightFactory mFactory;
    CreatureSkillMeleeFightRegistration() { CreatureSkillManager::registerFactory(&mFactory); }
    ~CreatureSkillMeleeFightRegistration() { CreatureSkillManager::unregisterFactory(&mFactory); }
} registration;
}

const std::string& CreatureSkillMeleeFight::getSkillName() const
{
    return SKILL_NAME;
}

bool CreatureSkillMeleeFight::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

double CreatureSkillMeleeFight::getRangeMax(const Creature& creature, const GameEntity& target) const
{
    (void)creature;
    (void)target;
    // A fixed reach: neither the creature's level nor the target changes it.
    return 1.0;
}

bool CreatureSkillMeleeFight::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    (void)creature;
    return false;
}

bool CreatureSkillMeleeFight::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
    Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const
{
    (void)gameMap;
    (void)range;
    double physicalDamage = 0.0;
    double magicalDamage = 0.0;
    double elementDamage = 0.0;
    // Weapon damage is already included in the results, so the modifier below scales it too: a
    // base of 2, 0.5 per level, level 4 and a weapon of 3 give 7, and a modifier of 1.5 turns that
    // into 10.5.
    computeSkillAttack(creature, mPhyAtk, mPhyAtkPerLvl, mMagAtk, mMagAtkPerLvl, mEleAtk, mEleAtkPerLvl,
        physicalDamage, magicalDamage, elementDamage);
    if (creature.getStrengthModifier() != 1.0)
    {
        physicalDamage *= creature.getStrengthModifier();
        magicalDamage *= creature.getStrengthModifier();
        elementDamage *= creature.getStrengthModifier();
    }
    attackedObject.takeDamage(&creature, 0.0, physicalDamage, magicalDamage, elementDamage, attackedTile, ko);
    if (notifyPlayerIfHit)
        attackedObject.fireFightingEvent(attackedTile);
    return true;
}

bool CreatureSkillMeleeFight::isEqual(const CreatureSkill& other) const
{
    // This must come first, because the cast below is only valid when other is of this same kind.
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillMeleeFight& o = static_cast<const CreatureSkillMeleeFight&>(other);
    return mLevelMin == o.mLevelMin && mPhyAtk == o.mPhyAtk && mPhyAtkPerLvl == o.mPhyAtkPerLvl && mMagAtk == o.mMagAtk && mMagAtkPerLvl == o.mMagAtkPerLvl && mEleAtk == o.mEleAtk && mEleAtkPerLvl == o.mEleAtkPerLvl;
}

void CreatureSkillMeleeFight::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tLevelMin\tPhyAtk\tPhyAtkPerLvl\tMagAtk\tMagAtkPerLvl\tEleAtk\tEleAtkPerLvl";
}

void CreatureSkillMeleeFight::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mLevelMin;
    os << "\t" << mPhyAtk;
    os << "\t" << mPhyAtkPerLvl;
    os << "\t" << mMagAtk;
    os << "\t" << mMagAtkPerLvl;
    os << "\t" << mEleAtk;
    os << "\t" << mEleAtkPerLvl;
}

bool CreatureSkillMeleeFight::importFromStream(std::istream& is)
{
    // The base columns stand first on the line. When a later read fails, the columns already read
    // keep their new values, so a skill that returned false must not be used.
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> CreatureSkillCount{mLevelMin} >> mPhyAtk >> mPhyAtkPerLvl >> mMagAtk >> mMagAtkPerLvl >> mEleAtk >> mEleAtkPerLvl))
        return false;
    return true;
}

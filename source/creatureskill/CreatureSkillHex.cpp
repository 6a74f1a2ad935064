/*
 * The common part of skills that put an effect on an enemy creature. A kind supplies createEffect
 * and logSource, while this class checks the level, gives the reach, applies the effect and
 * handles the four columns that follow the cool-down and warm-up. A use changes only the target,
 * never the skill.
 */
#include "creatureskill/CreatureSkillHex.h"

#include "creatureeffect/CreatureEffect.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <ostream>

bool CreatureSkillHex::canBeUsedBy(const Creature& creature) const
{
    // The minimum is inclusive: with mLevelMin 5, a creature of level 5 may use the skill.
    return creature.getLevel() >= mLevelMin;
}

double CreatureSkillHex::getRangeMax(const Creature& creature, const GameEntity& target) const
{
    (void)creature;
    // Targets other than creatures get reach 0, which marks the skill as unusable on them.
    if (target.getObjectType() != GameEntityType::creature)
        return 0.0;
    return mRangeMax;
}

bool CreatureSkillHex::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    (void)creature;
    // A hex needs a target, so it is never used outside a fight.
    return false;
}

bool CreatureSkillHex::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
    Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const
{
    (void)gameMap;
    (void)range;
    (void)ko;
    (void)notifyPlayerIfHit;
    // The cast below is valid for creatures only. Reach and level are not tested here; that is
    // left to the caller, through getRangeMax and canBeUsedBy.
    if (attackedObject.getObjectType() != GameEntityType::creature)
    {
        BD_LOG_AS(logSource(), LogLevel::critical, "creature=" + logText(creature.getName()) + ", attackedObject="
            + logText(attackedObject.getName()) + ", attackedTile=" + Tile::displayAsString(attackedTile));
        return false;
    }
    Creature& target = static_cast<Creature&>(attackedObject);
    target.addCreatureEffect(createEffect());
    return true;
}

bool CreatureSkillHex::isEqual(const CreatureSkill& other) const
{
    // The base compares the dynamic kinds, so past this point the cast is valid.
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillHex& o = static_cast<const CreatureSkillHex&>(other);
    return mRangeMax == o.mRangeMax && mLevelMin == o.mLevelMin && mEffectDuration == o.mEffectDuration && mEffectValue == o.mEffectValue;
}

void CreatureSkillHex::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tRangeMax\tLevelMin\tEffectDuration\tEffectValue";
}

void CreatureSkillHex::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mRangeMax;
    os << "\t" << mLevelMin;
    os << "\t" << mEffectDuration;
    os << "\t" << mEffectValue;
}

bool CreatureSkillHex::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    // CreatureSkillCount fails the stream on a level or duration that is negative or above
    // INT32_MAX, where a plain unsigned read could wrap a negative number. The order has to match
    // exportToStream.
    if (!(is >> mRangeMax >> CreatureSkillCount{mLevelMin} >> CreatureSkillCount{mEffectDuration} >> mEffectValue))
        return false;
    return true;
}

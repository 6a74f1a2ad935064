/*
 * Holds what self-cast skills share: the level check, the casting itself and the common columns.
 * tryUseSupport is the frame, and a derived kind fills in isWorthUsing, createEffect and
 * soundName. CreatureSkillSelfValue adds one more column by calling the CreatureSkillSelf version
 * of each stream method first, so its value comes last on the line.
 */
#include "creatureskill/CreatureSkillSelf.h"

#include "creatureeffect/CreatureEffect.h"
#include "entities/Creature.h"
#include "entities/Tile.h"
#include "spells/Spell.h"

#include <istream>
#include <ostream>

bool CreatureSkillSelf::canBeUsedBy(const Creature& creature) const
{
    return creature.getLevel() >= mLevelMin;
}

bool CreatureSkillSelf::tryUseSupport(GameMap& gameMap, Creature& creature) const
{
    (void)gameMap;
    // The kind is asked only about a living creature, so isWorthUsing need not check that again.
    if (!(creature.isAlive() && isWorthUsing(creature)))
        return false;

    // A new effect is made for each cast and handed to the creature; the skill itself is shared
    // and const, so it keeps nothing about the cast.
    creature.addCreatureEffect(createEffect());
    for (Tile* tile : creature.getCoveredTiles())
        Spell::playSpatialSound(tile, soundName());
    return true;
}

bool CreatureSkillSelf::tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
    Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const
{
    (void)gameMap;
    (void)creature;
    (void)range;
    (void)attackedObject;
    (void)attackedTile;
    (void)ko;
    (void)notifyPlayerIfHit;
    // False tells the caller that nothing was done, since these skills never attack.
    return false;
}

bool CreatureSkillSelf::isEqual(const CreatureSkill& other) const
{
    // Guards the cast below, which needs other to be of a matching kind.
    if (!CreatureSkill::isEqual(other))
        return false;
    const CreatureSkillSelf& o = static_cast<const CreatureSkillSelf&>(other);
    return mLevelMin == o.mLevelMin && mEffectDuration == o.mEffectDuration;
}

void CreatureSkillSelf::getFormatString(std::string& format) const
{
    CreatureSkill::getFormatString(format);
    format += "\tLevelMin\tEffectDuration";
}

void CreatureSkillSelf::exportToStream(std::ostream& os) const
{
    CreatureSkill::exportToStream(os);
    os << "\t" << mLevelMin;
    os << "\t" << mEffectDuration;
}

bool CreatureSkillSelf::importFromStream(std::istream& is)
{
    if (!CreatureSkill::importFromStream(is))
        return false;
    if (!(is >> CreatureSkillCount{mLevelMin} >> CreatureSkillCount{mEffectDuration}))
        return false;
    return true;
}

bool CreatureSkillSelfValue::isEqual(const CreatureSkill& other) const
{
    if (!CreatureSkillSelf::isEqual(other))
        return false;
    return mEffectValue == static_cast<const CreatureSkillSelfValue&>(other).mEffectValue;
}

void CreatureSkillSelfValue::getFormatString(std::string& format) const
{
    CreatureSkillSelf::getFormatString(format);
    format += "\tEffectValue";
}

void CreatureSkillSelfValue::exportToStream(std::ostream& os) const
{
    CreatureSkillSelf::exportToStream(os);
    os << "\t" << mEffectValue;
}

bool CreatureSkillSelfValue::importFromStream(std::istream& is)
{
    // Reads the level and duration columns first; the stream then stands at the effect value.
    if (!CreatureSkillSelf::importFromStream(is))
        return false;
    if (!(is >> mEffectValue))
        return false;
    return true;
}

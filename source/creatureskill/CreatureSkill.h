#ifndef BD_CREATURESKILL_H
#define BD_CREATURESKILL_H

#include <cstdint>
#include <iosfwd>
#include <string>

class Creature;
class GameEntity;
class GameMap;
class Tile;

//! Reads a turn count or a level of a skill line: a whole number from 0 to INT32_MAX, so that
//! the creature's signed counters never see a wrapped value. Anything else fails the stream.
struct CreatureSkillCount
{
    uint32_t& mValue;
};
std::istream& operator>>(std::istream& is, CreatureSkillCount count);

//! Something a creature class can do: a melee hit, a missile, a hex on an enemy creature or
//! an effect on itself. Skills belong to their class and keep no per-creature state (the
//! counters of each creature live in its CreatureSkillData entries).
class CreatureSkill
{
public:
    virtual ~CreatureSkill() = default;

    virtual const std::string& getSkillName() const = 0;
    virtual bool canBeUsedBy(const Creature& creature) const = 0;
    //! The reach in tiles against the target; 0 when the skill cannot be used on it.
    virtual double getRangeMax(const Creature& creature, const GameEntity& target) const
    {
        (void)creature;
        (void)target;
        return 0.0;
    }
    //! Use outside fights (self skills); true when the skill was used.
    virtual bool tryUseSupport(GameMap& gameMap, Creature& creature) const = 0;
    //! Use against a target; true when the skill was used.
    virtual bool tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
        Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const = 0;
    //! A new copy owned by the caller.
    virtual CreatureSkill* clone() const = 0;
    //! Same dynamic kind, same cool-down and warm-up (kinds also compare their own values).
    virtual bool isEqual(const CreatureSkill& other) const;
    //! Appends a tab when the text is not empty, then "CooldownNbTurns\tWarmupNbTurns"; kinds
    //! then append a tab and their own columns.
    virtual void getFormatString(std::string& format) const;
    //! A tab and the cool-down, a tab and the warm-up; kinds then a tab before each value.
    virtual void exportToStream(std::ostream& os) const;
    //! The cool-down and the warm-up, then the kind's values; false when a read fails.
    virtual bool importFromStream(std::istream& is);

    uint32_t getCooldownNbTurns() const { return mCooldownNbTurns; }
    uint32_t getWarmupNbTurns() const { return mWarmupNbTurns; }

    uint32_t mCooldownNbTurns = 0;
    uint32_t mWarmupNbTurns = 0;
};

#endif // BD_CREATURESKILL_H

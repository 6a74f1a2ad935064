#ifndef BD_CREATURESKILLHEX_H
#define BD_CREATURESKILLHEX_H

#include "creatureskill/CreatureSkill.h"

class CreatureEffect;

//! A skill cast on an enemy creature within reach: puts one effect on it. Kinds give the
//! effect and the source file their log lines are written under.
class CreatureSkillHex : public CreatureSkill
{
public:
    bool canBeUsedBy(const Creature& creature) const override;
    double getRangeMax(const Creature& creature, const GameEntity& target) const override;
    bool tryUseSupport(GameMap& gameMap, Creature& creature) const override;
    bool tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
        Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const override;
    bool isEqual(const CreatureSkill& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    double mRangeMax = 0.0;
    uint32_t mLevelMin = 0;
    uint32_t mEffectDuration = 0;
    double mEffectValue = 0.0;

protected:
    //! A new effect for the target, owned by the caller.
    virtual CreatureEffect* createEffect() const = 0;
    //! Source path of the kind (its stem is the module of its log lines).
    virtual const char* logSource() const = 0;
};

#endif // BD_CREATURESKILLHEX_H

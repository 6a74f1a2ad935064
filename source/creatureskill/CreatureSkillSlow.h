#ifndef BD_CREATURESKILLSLOW_H
#define BD_CREATURESKILLSLOW_H

#include "creatureskill/CreatureSkill.h"

class CreatureSkillSlow : public CreatureSkill
{
public:
    const std::string& getSkillName() const override;
    bool canBeUsedBy(const Creature& creature) const override;
    double getRangeMax(const Creature& creature, const GameEntity& target) const override;
    bool tryUseSupport(GameMap& gameMap, Creature& creature) const override;
    bool tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
        Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const override;
    CreatureSkill* clone() const override { return new CreatureSkillSlow(*this); }
    bool isEqual(const CreatureSkill& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    double mRangeMax = 0.0;
    uint32_t mLevelMin = 0;
    uint32_t mEffectDuration = 0;
    double mEffectValue = 0.0;
};

#endif // BD_CREATURESKILLSLOW_H

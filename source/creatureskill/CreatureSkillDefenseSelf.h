#ifndef BD_CREATURESKILLDEFENSESELF_H
#define BD_CREATURESKILLDEFENSESELF_H

#include "creatureskill/CreatureSkill.h"

class CreatureSkillDefenseSelf : public CreatureSkill
{
public:
    const std::string& getSkillName() const override;
    bool canBeUsedBy(const Creature& creature) const override;
    bool tryUseSupport(GameMap& gameMap, Creature& creature) const override;
    bool tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
        Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const override;
    CreatureSkill* clone() const override { return new CreatureSkillDefenseSelf(*this); }
    bool isEqual(const CreatureSkill& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    uint32_t mLevelMin = 0;
    uint32_t mEffectDuration = 0;
    double mPhyDef = 0.0;
    double mMagDef = 0.0;
    double mEleDef = 0.0;
};

#endif // BD_CREATURESKILLDEFENSESELF_H

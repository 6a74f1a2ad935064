/*
 * Declares the skill that attacks from a distance with a missile; its public fields are the
 * columns of its class line, in the order in which they are read and written.
 */
#ifndef BD_CREATURESKILLMISSILELAUNCH_H
#define BD_CREATURESKILLMISSILELAUNCH_H

#include "creatureskill/CreatureSkill.h"

#include <string>

class CreatureSkillMissileLaunch : public CreatureSkill
{
public:
    const std::string& getSkillName() const override;
    bool canBeUsedBy(const Creature& creature) const override;
    double getRangeMax(const Creature& creature, const GameEntity& target) const override;
    bool tryUseSupport(GameMap& gameMap, Creature& creature) const override;
    bool tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
        Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const override;
    CreatureSkill* clone() const override { return new CreatureSkillMissileLaunch(*this); }
    bool isEqual(const CreatureSkill& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    // Reach before levels count; the creature's level times mRangePerLvl is added to it.
    double mRangeMax = 0.0;
    double mRangePerLvl = 0.0;
    uint32_t mLevelMin = 0;
    // This and the script name may be empty, but neither may contain whitespace, which would split
    // it into two columns.
    std::string mMissileMesh;
    std::string mMissilePartScript;
    double mMissileSpeed = 0.0;
    // Each damage kind has a base and a share per level; weapon damage is added to both.
    double mPhyAtk = 0.0;
    double mPhyAtkPerLvl = 0.0;
    double mMagAtk = 0.0;
    double mMagAtkPerLvl = 0.0;
    double mEleAtk = 0.0;
    double mEleAtkPerLvl = 0.0;
};

#endif // BD_CREATURESKILLMISSILELAUNCH_H

#ifndef BD_CREATURESKILLSELF_H
#define BD_CREATURESKILLSELF_H

#include "creatureskill/CreatureSkill.h"

class CreatureEffect;

//! A skill a living creature casts on itself outside fights: one effect and a sound on each
//! covered tile. Kinds say when it is worth casting and give the effect and the sound.
class CreatureSkillSelf : public CreatureSkill
{
public:
    bool canBeUsedBy(const Creature& creature) const override;
    bool tryUseSupport(GameMap& gameMap, Creature& creature) const override;
    bool tryUseFight(GameMap& gameMap, Creature& creature, float range, GameEntity& attackedObject,
        Tile* attackedTile, bool ko, bool notifyPlayerIfHit) const override;
    bool isEqual(const CreatureSkill& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    uint32_t mLevelMin = 0;
    uint32_t mEffectDuration = 0;

protected:
    //! Besides being alive.
    virtual bool isWorthUsing(const Creature& creature) const = 0;
    //! A new effect for the caster, owned by the caller.
    virtual CreatureEffect* createEffect() const = 0;
    virtual const char* soundName() const = 0;
};

//! A self skill whose effect takes one value.
class CreatureSkillSelfValue : public CreatureSkillSelf
{
public:
    bool isEqual(const CreatureSkill& other) const override;
    void getFormatString(std::string& format) const override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    double mEffectValue = 0.0;
};

#endif // BD_CREATURESKILLSELF_H

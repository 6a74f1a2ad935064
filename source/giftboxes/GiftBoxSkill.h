#ifndef BD_GIFTBOXSKILL_H
#define BD_GIFTBOXSKILL_H

#include "entities/GiftBoxEntity.h"
#include "game/SkillType.h"

#include <iosfwd>
#include <string>

class GameMap;

//! A gift box that gives its seat a skill, as if researched.
class GiftBoxSkill : public GiftBoxEntity
{
public:
    //! For the level reader: the skill comes from the line.
    explicit GiftBoxSkill(GameMap* gameMap);
    GiftBoxSkill(GameMap* gameMap, const std::string& baseName, SkillType skillType);

    void applyEffect() override;
    void exportToStream(std::ostream& os) const override;
    bool importFromStream(std::istream& is) override;

    SkillType getSkillType() const { return mSkillType; }

private:
    SkillType mSkillType;
};

#endif // BD_GIFTBOXSKILL_H

/*
 * Carries one skill from a level line to a seat. importFromStream reads the fields in the order
 * exportToStream writes them, the base's first and the skill number last, and applyEffect adds the
 * skill to the box's seat. Reading and applying both refuse a number that isKnownSkill rejects.
 */
#include "giftboxes/GiftBoxSkill.h"

#include "game/Seat.h"
#include "utils/Helper.h"
#include "utils/LogManager.h"
#include "utils/LogText.h"

#include <istream>
#include <ostream>

namespace
{
//! A research item of the game (the null skill is none).
bool isKnownSkill(int32_t value)
{
    // The range test comes first, so isValidResearchSkill is never called with a number outside
    // it.
    return value >= 0 && value < NB_SKILL_TYPES && isValidResearchSkill(static_cast<SkillType>(value));
}
}

GiftBoxSkill::GiftBoxSkill(GameMap* gameMap) :
    GiftBoxEntity(gameMap, GiftBoxType::skill),
    mSkillType(SkillType::nullSkillType)
{
}

GiftBoxSkill::GiftBoxSkill(GameMap* gameMap, const std::string& baseName, SkillType skillType) :
    GiftBoxEntity(gameMap, baseName, "MysteryBox", GiftBoxType::skill),
    mSkillType(skillType)
{
    mPrevAnimationState = "Loop";
    mPrevAnimationStateLoop = true;
}

void GiftBoxSkill::applyEffect()
{
    Seat* seat = getSeat();
    if (seat == nullptr)
    {
        BD_LOG_ERR("null Seat for giftbox=" + logText(getName()) + " pos=" + Helper::toString(getPosition()));
        return;
    }

    // The constructors don't check the skill, and one leaves it null until importFromStream
    // succeeds.
    if (!isKnownSkill(static_cast<int32_t>(mSkillType)))
    {
        BD_LOG_ERR("Unknown skill type=" + Helper::toString(static_cast<int32_t>(mSkillType))
            + " in giftbox=" + logText(getName()));
        return;
    }

    seat->addSkill(mSkillType);
}

void GiftBoxSkill::exportToStream(std::ostream& os) const
{
    GiftBoxEntity::exportToStream(os);
    os << static_cast<int32_t>(mSkillType) << "\t";
}

bool GiftBoxSkill::importFromStream(std::istream& is)
{
    if (!GiftBoxEntity::importFromStream(is))
        return false;

    int32_t skill = 0;
    if (!(is >> skill))
        return false;

    if (!isKnownSkill(skill))
    {
        BD_LOG_ERR("Unknown skill type=" + Helper::toString(skill) + " in giftbox=" + logText(getName()));
        // The number itself was read without error, so the stream must be failed by hand for
        // callers that test it.
        is.setstate(std::ios::failbit);
        return false;
    }
    mSkillType = static_cast<SkillType>(skill);
    return true;
}

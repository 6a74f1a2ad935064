/*
 * Converts skill types to and from text, streams and packets. One table, indexed by the enum's
 * number, supplies both the key names and the player names, and a range check guards each lookup
 * by type. The two readers extract a plain integer first and store it in the caller's variable
 * only once it proves to lie in the list, so a failed read leaves that variable as it was. The
 * writers send the number without checking it.
 */
#include "game/SkillType.h"

#include "network/BDPacket.h"

#include <istream>
#include <ostream>

namespace
{
struct SkillNames
{
    const char* key;
    const char* display;
};

// The row position is the skill's number: roomCasino is 4 and takes the fifth row. A skill added
// to the enum needs its row at the same place; a row too few still compiles and leaves null
// pointers at the end.
const SkillNames SKILL_NAMES[NB_SKILL_TYPES] = {
    {"nullSkillType", "No Skill type"},
    {"roomArena", "The Arena Room"},
    {"roomBridgeStone", "The Stone Bridge Room"},
    {"roomBridgeWooden", "The Wooden Bridge Room"},
    {"roomCasino", "The Casino Room"},
    {"roomCrypt", "The Crypt Room"},
    {"roomDormitory", "The Dormitory Room"},
    {"roomHatchery", "The Hatchery Room"},
    {"roomLibrary", "The Library Room"},
    {"roomPrison", "The Prison Room"},
    {"roomTrainingHall", "The TrainingHall Room"},
    {"roomTreasury", "The Treasury Room"},
    {"roomTorture", "The Torture Room"},
    {"roomWorkshop", "The Workshop Room"},
    {"trapBoulder", "The Boulder Trap"},
    {"trapCannon", "The Cannon Trap"},
    {"trapDoorWooden", "The Wooden Door"},
    {"trapSpike", "The Spike Trap"},
    {"spellCallToWar", "The 'Call to War' Spell"},
    {"spellCreatureDefense", "The 'Defense' Spell"},
    {"spellCreatureExplosion", "The 'Explosion' Spell"},
    {"spellCreatureHaste", "The 'Haste' Spell"},
    {"spellCreatureHeal", "The 'Heal' Spell"},
    {"spellCreatureSlow", "The 'Slow' Spell"},
    {"spellCreatureStrength", "The 'Strength' Spell"},
    {"spellCreatureWeak", "The 'Weak' Spell"},
    {"spellSummonWorker", "The 'Summon Worker' Spell"},
    {"spellEyeEvil", "The 'Eye of evil' spell"},
};

std::string unknownValue(SkillType type)
{
    return "Unknown enum value:" + std::to_string(static_cast<int32_t>(type));
}
} // namespace

// Guards the table index: 27 (spellEyeEvil) passes, while 28 (countSkill) and negative numbers do
// not.
bool isKnownSkillType(SkillType type)
{
    int32_t value = static_cast<int32_t>(type);
    return value >= 0 && value < NB_SKILL_TYPES;
}

bool isValidResearchSkill(SkillType type)
{
    return isKnownSkillType(type) && type != SkillType::nullSkillType;
}

std::string skillTypeToString(SkillType type)
{
    if (!isKnownSkillType(type))
        return unknownValue(type);
    return SKILL_NAMES[static_cast<int32_t>(type)].key;
}

SkillType skillTypeFromString(const std::string& text)
{
    // The scan includes row 0, so the text "nullSkillType" and an unknown text give the same
    // result.
    for (int32_t i = 0; i < NB_SKILL_TYPES; ++i)
    {
        if (text == SKILL_NAMES[i].key)
            return static_cast<SkillType>(i);
    }
    return SkillType::nullSkillType;
}

std::string skillTypeToPlayerString(SkillType type)
{
    if (!isKnownSkillType(type))
        return unknownValue(type);
    return SKILL_NAMES[static_cast<int32_t>(type)].display;
}

std::istream& operator>>(std::istream& is, SkillType& type)
{
    int32_t value = 0;
    if (!(is >> value))
        return is;
    // A number outside the list is refused like any other bad column.
    if (value < 0 || value >= NB_SKILL_TYPES)
    {
        // The failbit makes later extractions in the same chain fail too, as after text that is no
        // number.
        is.setstate(std::ios::failbit);
        return is;
    }
    type = static_cast<SkillType>(value);
    return is;
}

std::ostream& operator<<(std::ostream& os, const SkillType& type)
{
    return os << static_cast<int32_t>(type);
}

BDPacket& operator>>(BDPacket& packet, SkillType& type)
{
    int32_t value = 0;
    if (!(packet >> value))
        return packet;
    if (value < 0 || value >= NB_SKILL_TYPES)
    {
        // Refuse the message: a packet can only be marked invalid by a failed extraction,
        // so read on until one fails. The target keeps its value.
        int32_t rest = 0;
        // This uses up whatever followed the refused number, so the caller's chain cannot go on
        // with the fields behind it.
        while (packet >> rest)
        {
        }
        return packet;
    }
    type = static_cast<SkillType>(value);
    return packet;
}

BDPacket& operator<<(BDPacket& packet, SkillType type)
{
    return packet << static_cast<int32_t>(type);
}

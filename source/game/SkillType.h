#ifndef BD_SKILLTYPE_H
#define BD_SKILLTYPE_H

#include <cstdint>
#include <iosfwd>
#include <string>

class BDPacket;

//! The research items a seat can unlock: rooms, traps and spells. Level files store them by
//! key name (seat lists) or by number (gift boxes), packets by number.
enum class SkillType : int32_t
{
    nullSkillType = 0,
    roomArena,
    roomBridgeStone,
    roomBridgeWooden,
    roomCasino,
    roomCrypt,
    roomDormitory,
    roomHatchery,
    roomLibrary,
    roomPrison,
    roomTrainingHall,
    roomTreasury,
    roomTorture,
    roomWorkshop,
    trapBoulder,
    trapCannon,
    trapDoorWooden,
    trapSpike,
    spellCallToWar,
    spellCreatureDefense,
    spellCreatureExplosion,
    spellCreatureHaste,
    spellCreatureHeal,
    spellCreatureSlow,
    spellCreatureStrength,
    spellCreatureWeak,
    spellSummonWorker,
    spellEyeEvil,
    countSkill
};

constexpr int32_t NB_SKILL_TYPES = static_cast<int32_t>(SkillType::countSkill);

//! The key name ("roomArena"); "Unknown enum value:" + number for a value outside the list.
std::string skillTypeToString(SkillType type);
//! The value whose key name equals the text exactly; nullSkillType when none does.
SkillType skillTypeFromString(const std::string& text);
//! The name shown to players; "Unknown enum value:" + number outside the list.
std::string skillTypeToPlayerString(SkillType type);
//! Whether the value is one of the research items 1..27 (nullSkillType is not).
bool isValidResearchSkill(SkillType type);
//! Whether the value lies in 0..27.
bool isKnownSkillType(SkillType type);

//! Text streams carry the number; the value read is stored unchanged (users check it).
std::istream& operator>>(std::istream& is, SkillType& type);
std::ostream& operator<<(std::ostream& os, const SkillType& type);
//! Packets carry an int32; the caller tests the packet after its chain of extractions.
BDPacket& operator>>(BDPacket& packet, SkillType& type);
BDPacket& operator<<(BDPacket& packet, SkillType type);

#endif // BD_SKILLTYPE_H

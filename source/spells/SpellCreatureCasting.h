#ifndef BD_SPELLCREATURECASTING_H
#define BD_SPELLCREATURECASTING_H

#include <cstdint>
#include <functional>
#include <string>

struct ActionCheckInput;
struct ActionCheckResult;
class BDPacket;
class CreatureEffect;
class GameMap;
class Player;
enum class SelectionEntityWanted : int32_t;
enum class SpellType : uint32_t;

//! The steps the creature spells share: on the client, the choice of targets at the pointer;
//! on the server, who may be targeted, the payment and the handing over of one effect per
//! target.
namespace SpellCreatureCasting
{
//! Makes one effect for a target from the spell's duration (turns) and value.
using EffectMaker = std::function<CreatureEffect*(int32_t nbTurns, double value)>;

//! Which side a one-target spell is cast on.
enum class TargetSide
{
    allied,
    notAllied
};

//! The spell parameters of a kind: "<prefix>Price", "<prefix>Duration", "<prefix>Value".
struct SpellKeys
{
    std::string mPrice;
    std::string mDuration;
    std::string mValue;
};

SpellKeys keysFor(const std::string& prefix);

//! The creature named in the message, checked, paid for and given the effect. A non-empty
//! sound is played at the creature's tile.
bool castOnOneCreature(GameMap* gameMap, Player* player, BDPacket& packet, TargetSide side, const SpellKeys& keys,
    const EffectMaker& makeEffect, const std::string& sound);

//! Heal: hurt creatures of one side; explosion: creatures not allied with the caster.
enum class AreaKind
{
    heal,
    explosion
};

//! The creatures named in the message, each checked; as many as the mana pays for, in
//! message order, are given the effect.
bool castOnCreatures(GameMap* gameMap, Player* player, BDPacket& packet, AreaKind kind, const SpellKeys& keys,
    const EffectMaker& makeEffect);

//! Client, one target: hovering shows the price (red when the mana is short) on the pointer
//! tile; otherwise, on a tile of the map, the creature of the wanted kind nearest to the
//! pointer: none shows the price 0; one shows the price in white and, on release, is sent
//! by name (the server tests the mana).
void checkOnOneCreature(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result, SpellType type,
    const std::string& priceKey, SelectionEntityWanted wanted);

//! Client, area: the creatures of the kind on the dragged rectangle's ground claimed by the
//! team, in a random order, as many as the mana pays for; their total in white and, on
//! release, their names. Without candidates the price 0 and nothing sent.
void checkOnCreatures(GameMap* gameMap, const ActionCheckInput& input, ActionCheckResult& result, SpellType type,
    const std::string& priceKey, AreaKind kind);
}

#endif // BD_SPELLCREATURECASTING_H

#ifndef BD_SPELLCREATURECASTING_H
#define BD_SPELLCREATURECASTING_H

#include <cstdint>
#include <functional>
#include <string>

class BDPacket;
class CreatureEffect;
class GameMap;
class Player;

//! The server steps the creature spells share: who may be targeted, the payment and the
//! handing over of one effect per target.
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
}

#endif // BD_SPELLCREATURECASTING_H

#ifndef BD_GAMEENTITYTYPE_H
#define BD_GAMEENTITYTYPE_H

#include "gamemap/GameMapType.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class BDPacket;

//! The kind of an entity: the first field ahead of an entity in a packet, the kind named
//! in removal and hand messages, and the level-file section holding the entity's line.
enum class GameEntityType : int32_t
{
    none = 0,
    creature = 1,
    room = 2,
    trap = 3,
    tile = 4,
    mapLight = 5,
    spell = 6,
    buildingObject = 7,
    treasuryObject = 8,
    chickenEntity = 9,
    smallSpiderEntity = 10,
    craftedTrap = 11,
    missileObject = 12,
    persistentObject = 13,
    trapEntity = 14,
    skillEntity = 15,
    giftBoxEntity = 16,
    rockLava = 17
};

//! Written as an int32.
BDPacket& operator<<(BDPacket& os, GameEntityType type);
//! Reads an int32. A failed read logs CRITICAL "is >> tmp" and leaves the target as it
//! was; the caller tests the packet.
BDPacket& operator>>(BDPacket& is, GameEntityType& type);
//! Level files: the number in decimal.
std::ostream& operator<<(std::ostream& os, GameEntityType type);
//! Level files: reads a decimal number; the target is only changed on success.
std::istream& operator>>(std::istream& is, GameEntityType& type);

//! Which client map an entity message or mesh call is about: the map kind of the map the
//! entity belongs to (1 the game map, 0 the editor's draggable tile container). Any other
//! value read from a packet is kept as is (the client treats every value but 1 as the
//! container).
using EntityNotificationReason = GameMapType;

//! Written as a uint32.
BDPacket& operator<<(BDPacket& os, EntityNotificationReason reason);
//! Reads a uint32 and stores the value read (the caller tests the packet).
BDPacket& operator>>(BDPacket& is, EntityNotificationReason& reason);

//! What a carrying creature does with an entity (0: it cannot carry it).
enum class EntityCarryType : int32_t
{
    notCarryable = 0,
    corpse = 1,
    skillEntity = 2,
    craftedTrap = 3,
    giftBox = 4,
    gold = 5,
    koCreature = 6
};

//! Kind of a particle effect: a plain entity effect, or a creature effect.
enum class EntityParticleEffectType : int32_t
{
    entity = 0,
    creature = 1
};

#endif // BD_GAMEENTITYTYPE_H

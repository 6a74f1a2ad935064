#ifndef BD_SPELLTYPE_H
#define BD_SPELLTYPE_H

#include <cstdint>

//! The closed numbering of the spell kinds: an unsigned decimal number in level files, a
//! 32-bit integer in packets. 0 has no kind behind it.
enum class SpellType : uint32_t
{
    nullSpellType = 0,
    summonWorker = 1,
    callToWar = 2,
    creatureHeal = 3,
    creatureExplosion = 4,
    creatureHaste = 5,
    creatureDefense = 6,
    creatureSlow = 7,
    creatureStrength = 8,
    creatureWeak = 9,
    eyeEvil = 10
};

//! Size of the kind table (index 0 included).
constexpr uint32_t NB_SPELL_TYPES = 11;

#endif // BD_SPELLTYPE_H

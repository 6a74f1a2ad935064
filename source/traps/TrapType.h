#ifndef BD_TRAPTYPE_H
#define BD_TRAPTYPE_H

#include <cstdint>

//! The closed numbering of the trap kinds, written to files and packets as an unsigned
//! 32-bit number. 0 has no kind behind it.
enum class TrapType : uint32_t
{
    nullTrapType = 0,
    cannon = 1,
    spike = 2,
    boulder = 3,
    doorWooden = 4
};

//! Size of the kind table (index 0 included).
constexpr uint32_t NB_TRAP_TYPES = 5;

#endif // BD_TRAPTYPE_H

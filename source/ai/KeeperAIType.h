#ifndef BD_KEEPERAITYPE_H
#define BD_KEEPERAITYPE_H

#include <cstdint>
#include <string>

//! Difficulty of a computer keeper. A seat stores it in its set-up as the value + 1.
enum class KeeperAIType : int32_t
{
    easy = 0,
    normal = 1
};

namespace KeeperAITypes
{
//! "easy", "normal"; "Wrong value" (and a CRITICAL line) for anything else.
const std::string& toString(KeeperAIType type);
//! "AI Easy", "AI Normal"; "AI Wrong value" (and two CRITICAL lines) for anything else.
const std::string& toDisplayableString(KeeperAIType type);
}

#endif // BD_KEEPERAITYPE_H
